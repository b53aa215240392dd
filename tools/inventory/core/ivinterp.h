// Printout result interpretation: what the exchange's answer to a database
// or file command says (executed, a fault code, busy, a transaction event,
// ...), the values a printout model takes from it, and the hardware
// collection command EXHWC.
#pragma once

#include <functional>

#include "ivterm.h"
#include "kqstring.h"

// Command kinds, set by the caller before each interpretation.
enum : long {
  kCmdTransactionStart = 0,  // dbtri;
  kCmdRowInsert = 1,         // dbtsi
  kCmdRowChange = 2,         // dbtsc
  kCmdRowDelete = 3,         // dbtse
  kCmdTablePrint = 4,        // DBTSP
  kCmdTransactionEnd = 6,    // dbtre:com;
};

// Result kinds; 0 when nothing was recognised.
enum : long {
  kResultExecuted = 10,
  kResultFaultCode = 11,
  kResultFormatError = 13,
  kResultFunctionBusy = 14,
  kResultPartly = 15,
  kResultUnreasonable = 16,
  kResultRolledBack = 17,
  kResultEvent = 18,
  kResultUnknownCommand = 19,
};

constexpr int kMaxResultValues = 5;
// Only this much of a printout is examined.
constexpr size_t kInterpretedLength = 9999;

struct InterpretationResult {
  KqString faultCode;
  KqString modelDirectory;
  long kind = 0;
  KqString detail;
  long commandKind = 0;
  KqString values[kMaxResultValues];
  long valueCount = 0;
};

// Failures of RunExhwc.
constexpr long kExhwcSendFailed = -6888850;
constexpr long kExhwcReceiveFailed = -6888851;
constexpr long kExhwcUnknown = -6888852;
constexpr long kExhwcBusy = -6888853;
constexpr long kExhwcFormat = -6888854;
constexpr long kExhwcReleaseFailed = -6888855;
constexpr long kExhwcNoResult = -6888856;

// Never fails: an unrecognised printout leaves the kind as it was.
void InterpretResult(const char* printout, InterpretationResult* result);
// Values of the named parameters (at most five) of the last matching set;
// a model or printout the parser refuses leaves the values as they were.
void ExtractValues(const char* printout, const char* modelPath, InterpretationResult* result, const char* const* names,
                   int count);
// Parses the printout with the model and hands every set of the named
// parameters' values to take: 0, -1 when the model cannot be loaded, -2
// when the printout does not parse (the parser's text then goes to the
// error stream).
long ReadParameterSets(const char* printout, const char* modelPath, const char* const* names, int count,
                       const std::function<void(const char* const* values)>& take);
// The model file of the name in the result's model directory.
KqString ModelPath(const InterpretationResult& result, const char* model);
// Runs "exhwc;": a negative failure, or bit 0, 1, 2 set for each of the
// three parts that reads "EXECUTED".
long RunExhwc(ITerminal* terminal);
