// InterpretResult, ExtractValues and RunExhwc.
#include "ivinterp.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "apdi.h"
#include "iterators.h"
#include "ivbuffers.h"
#include "ivops.h"

namespace {

// The model option of the parser: columns counted from 0.
constexpr int kModelOption = 0;

// Classifies exchange answers by searching them for words, and takes values out of them with
// printout models. InterpretResult picks the tests by the command kind and fills kind, fault code
// and detail; for rollbacks, events and table prints it goes through WithModel to ExtractValues,
// which runs the parser in ReadParameterSets. RunExhwc uses the same word tests and extraction for
// its own two printouts. Words are matched in upper case, anywhere in the text and not necessarily
// side by side.
struct TWords {
  std::string text;
  bool Has(const char* word) const { return text.find(word) != std::string::npos; }
  bool Both(const char* a, const char* b) const { return Has(a) && Has(b); }
  bool NotAccepted() const { return Both("NOT", "ACCEPTED"); }
  std::string From(size_t position) const { return position < text.size() ? text.substr(position) : std::string(); }
};

// The fault code of three characters at an offset from the word, and the
// detail four characters after the code's start.
void FaultFrom(const TWords& words, const char* word, size_t offset, InterpretationResult* result) {
  // The offset counts from the start of the word. In "FAULT CODE A12 TEXT" the offset 11 skips
  // "FAULT CODE ", giving "A12" as code and, four further on, "TEXT" as detail. Without the word
  // the result stays untouched.
  size_t at = words.text.find(word);
  if (at == std::string::npos) return;
  size_t code = at + offset;
  result->faultCode = words.From(code).substr(0, 3).c_str();
  result->detail = words.From(code + 4).c_str();
  result->kind = kResultFaultCode;
}

// The detail is the rest of the text from the offset on: with 6, "VALUE X1" gives "X1".
void Unreasonable(const TWords& words, size_t offset, InterpretationResult* result) {
  size_t at = words.text.find("VALUE");
  result->detail = at == std::string::npos ? "" : words.From(at + offset).c_str();
  result->kind = kResultUnreasonable;
}

void Partly(const TWords& words, InterpretationResult* result) {
  if (words.Has("CODE")) {
    FaultFrom(words, "CODE", 5, result);
  } else {
    result->faultCode = "?";
    result->detail = words.text.c_str();
  }
  // Set last, because FaultFrom has just set the kind to kResultFaultCode.
  result->kind = kResultPartly;
}

// The kind is set before the model is tried, so it holds even if the parser refuses the printout.
// The order of the names fixes the slots: for "dbtsp1_2.ppm" values[0] is prid and values[3] is
// fcode.
void WithModel(const TWords& words, long kind, const char* model, InterpretationResult* result) {
  result->kind = kind;
  static const char* const rollback[] = {"trid", "reason"};
  static const char* const commi[] = {"trid", "action"};
  static const char* const dbtsp[] = {"prid", "event", "file", "fcode"};
  const char* const* names = rollback;
  int count = 2;
  if (strcmp(model, "commi.ppm") == 0) names = commi;
  if (strcmp(model, "dbtsp1_2.ppm") == 0) names = dbtsp, count = 4;
  ExtractValues(words.text.c_str(), ModelPath(*result, model).Text(), result, names, count);
}

// The refusals of a "NOT ACCEPTED" answer for the kinds 4 and 6.
bool RefusedPrintOrEnd(const TWords& words, InterpretationResult* result) {
  if (words.Both("FORMAT", "ERROR")) result->kind = kResultFormatError;
  else if (words.Both("COMMAND", "UNKNOWN")) result->kind = kResultUnknownCommand;
  else if (words.Both("UNREASONABLE", "VALUE")) Unreasonable(words, 6, result);
  else if (words.Has("CODE")) FaultFrom(words, "CODE", 5, result);
  else if (words.Both("FUNCTION", "BUSY")) result->kind = kResultFunctionBusy;
  return true;
}

}  // namespace

// The length is tested first, as an empty directory has no last character to look at.
KqString ModelPath(const InterpretationResult& result, const char* model) {
  KqString path = result.modelDirectory;
  // One backslash between them, whether the directory ends with one or not.
  if (path.Length() == 0 || path.Text()[path.Length() - 1] != '\\') path += "\\";
  path += model;
  return path;
}

// A printout that parses but has no matching set still returns 0, without a call to take.
long ReadParameterSets(const char* printout, const char* modelPath, const char* const* names, int count,
                       const std::function<void(const char* const* values)>& take) {
  Vexa_APDI parser;
  APDI_ParseResult parsed;
  APDI_String text;
  if (parser.loadGrammar(modelPath ? modelPath : "", kModelOption, parsed) != 0 || !parser.hasParser()) {
    std::cerr << "printout model " << (modelPath ? modelPath : "") << ": "
              << Vexa_APDI::getResultText(parsed, text).c_str() << std::endl;
    return -1;
  }
  // Without the terminating zero, which the scanner would take for a
  // character of the printout.
  std::istringstream stream(std::string(printout ? printout : ""));
  if (parser.parse(stream, parsed) != 0 || !parser.hasParseTree()) {
    std::cerr << "printout does not parse with " << modelPath << ": " << Vexa_APDI::getResultText(parsed, text).c_str()
              << std::endl;
    return -2;
  }
  APDI_ParamSetIterator it;
  parser.connectIterator(&it);
  it.setParams(count, names);
  // The array is reused for each set, so take must copy what it wants to keep. Absent values
  // arrive as empty strings, not null.
  std::vector<const char*> values((size_t)count);
  while (it.next()) {
    for (int i = 0; i < count; ++i) {
      const char* value = it.getValue(i);
      values[(size_t)i] = value ? value : "";
    }
    take(values.data());
  }
  return 0;
}

void ExtractValues(const char* printout, const char* modelPath, InterpretationResult* result, const char* const* names,
                   int count) {
  // The limit must come before the reading, as values has only kMaxResultValues slots. Each set
  // overwrites the one before, which leaves the last.
  if (count > kMaxResultValues) count = kMaxResultValues;
  ReadParameterSets(printout, modelPath, names, count, [&](const char* const* values) {
    for (int i = 0; i < count; ++i) result->values[i] = values[i];
    result->valueCount = count;
  });
}

// The order of the tests decides when several words occur, so moving a branch can change the
// result. A command kind without a case does nothing. Since kind may stay as it was, a caller
// reusing a result must reset it first to recognise "nothing found".
void InterpretResult(const char* printout, InterpretationResult* result) {
  TWords words;
  words.text.assign(printout ? printout : "", printout ? strnlen(printout, kInterpretedLength) : 0);
  switch (result->commandKind) {
    case kCmdTransactionStart:
      if (words.NotAccepted()) {
        if (words.Both("FORMAT", "ERROR")) result->kind = kResultFormatError;
        else if (words.Has("FAULT")) FaultFrom(words, "FAULT", 11, result);
        else if (words.Both("FUNCTION", "BUSY")) result->kind = kResultFunctionBusy;
        else if (words.Both("COMMAND", "UNKNOWN")) result->kind = kResultUnknownCommand;
      } else if (words.Has("DATABASE")) {
        // A rollback is tested before an event here; at the end of a transaction the event comes
        // first.
        if (words.Both("TRANSACTION", "ROLLED")) WithModel(words, kResultRolledBack, "rollback.ppm", result);
        else if (words.Has("EVENT")) WithModel(words, kResultEvent, "commi.ppm", result);
      }
      break;
    case kCmdRowInsert:
      if (words.NotAccepted()) {
        if (words.Both("FORMAT", "ERROR")) result->kind = kResultFormatError;
        else if (words.Both("UNREASONABLE", "VALUE")) Unreasonable(words, 6, result);
        else if (words.Has("CODE")) FaultFrom(words, "CODE", 5, result);
        else if (words.Both("FUNCTION", "BUSY")) result->kind = kResultFunctionBusy;
        else if (words.Both("COMMAND", "UNKNOWN")) result->kind = kResultUnknownCommand;
      } else if (words.Has("EXECUTED")) {
        if (words.Has("PARTLY")) Partly(words, result);
        else result->kind = kResultExecuted;
      } else if (words.Both("TRANSACTION", "ROLLED")) {
        WithModel(words, kResultRolledBack, "rollback.ppm", result);
      }
      break;
    case kCmdRowChange:
      // Must precede the plain EXECUTED test, which a partly executed answer would also meet. This
      // kind is examined without asking for NOT ACCEPTED first.
      if (words.Both("PARTLY", "EXECUTED")) Partly(words, result);
      else if (words.Has("EXECUTED")) result->kind = kResultExecuted;
      else if (words.Both("FUNCTION", "BUSY")) result->kind = kResultFunctionBusy;
      else if (words.Both("FORMAT", "ERROR")) result->kind = kResultFormatError;
      else if (words.Both("UNREASONABLE", "VALUE")) Unreasonable(words, 5, result);
      else if (words.Both("TRANSACTION", "ROLLED")) WithModel(words, kResultRolledBack, "rollback.ppm", result);
      else if (words.Both("COMMAND", "UNKNOWN")) result->kind = kResultUnknownCommand;
      else if (words.Has("CODE")) FaultFrom(words, "CODE", 5, result);
      else {
        // Only this command kind reports an unrecognised answer, with "?" and the whole text; kind
        // itself is not touched.
        result->faultCode = "?";
        result->detail = words.text.c_str();
      }
      break;
    case kCmdRowDelete:
      if (words.Both("PARTLY", "EXECUTED")) Partly(words, result);
      else if (words.Has("EXECUTED")) result->kind = kResultExecuted;
      else if (words.NotAccepted()) {
        if (words.Both("FORMAT", "ERROR")) result->kind = kResultFormatError;
        else if (words.Both("UNREASONABLE", "VALUE")) Unreasonable(words, 6, result);
        else if (words.Has("CODE")) FaultFrom(words, "CODE", 5, result);
        else if (words.Both("COMMAND", "UNKNOWN")) result->kind = kResultUnknownCommand;
      } else if (words.Both("TRANSACTION", "ROLLED")) {
        WithModel(words, kResultRolledBack, "rollback.ppm", result);
      }
      break;
    case kCmdTablePrint:
      if (words.NotAccepted()) RefusedPrintOrEnd(words, result);
      else if (words.Has("DATABASE")) WithModel(words, kResultExecuted, "dbtsp1_2.ppm", result);
      break;
    case kCmdTransactionEnd:
      if (words.NotAccepted()) {
        RefusedPrintOrEnd(words, result);
      } else if (words.Has("TRANSACTION")) {
        if (words.Has("EVENT")) WithModel(words, kResultEvent, "commi.ppm", result);
        else if (words.Has("ROLLED")) WithModel(words, kResultRolledBack, "rollback.ppm", result);
      }
      break;
  }
}

namespace {

// Frees the received text on each of RunExhwc's many returns.
struct TCounted {
  char* text = nullptr;
  ~TCounted() { FreeCounted(text); }
};

long ExhwcFailed(const char* printout, long code) {
  SetErrorText("\n%s\n%s", "The command EXHWC failed", printout ? printout : "");
  return code;
}

}  // namespace

// Two printouts are expected: first the answer that the command was ORDERED, then, after the
// channel is released, the listing with the results. An error text is set only for an unknown
// command, a busy function and a format error; the other failures return just their code.
long RunExhwc(ITerminal* terminal) {
  if (terminal->SendCommand("exhwc;") < 0) return kExhwcSendFailed;
  TCounted answer;
  if (terminal->ReceivePrintout(&answer.text, 100000) < 0) return kExhwcReceiveFailed;
  TWords words;
  words.text = answer.text ? answer.text : "";
  if (words.NotAccepted()) {
    if (words.Both("COMMAND", "UNKNOWN")) return ExhwcFailed(answer.text, kExhwcUnknown);
    if (words.Both("FUNCTION", "BUSY")) return ExhwcFailed(answer.text, kExhwcBusy);
    if (words.Both("FORMAT", "ERROR")) return ExhwcFailed(answer.text, kExhwcFormat);
    return kExhwcNoResult;
  }
  if (!words.Has("ORDERED")) return kExhwcNoResult;
  if (terminal->ReleaseChannel() < 0) return kExhwcReleaseFailed;
  TCounted listing;
  if (terminal->ReceivePrintout(&listing.text, 100000) < 0) return kExhwcNoResult;
  TWords list;
  list.text = listing.text ? listing.text : "";
  if (!list.Both("LIST", "RESULT")) return kExhwcNoResult;
  // The values start out empty, so a listing the model refuses ends as 0, no part executed, and
  // not as a failure.
  InterpretationResult result;
  result.modelDirectory = GetProgramDirectory();
  static const char* const names[] = {"result1", "result2", "result3"};
  ExtractValues(listing.text, ModelPath(result, "exhwc.ppm").Text(), &result, names, 3);
  // "EXECUTED" must be the whole value. If the first and third parts read so, the result is 1 | 4
  // = 5.
  long bits = 0;
  for (int i = 0; i < 3; ++i)
    if (strcmp(result.values[i].Text() ? result.values[i].Text() : "", "EXECUTED") == 0) bits |= 1L << i;
  return bits;
}
