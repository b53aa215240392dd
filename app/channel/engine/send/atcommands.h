// The @-commands of command files and typed lines: the interpreter, its
// argument rules, wait texts, delays, the external program, the operator's
// waits and the output log they open.
#pragma once

#include <stdarg.h>

#include <string>
#include <vector>

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"

class TSendEngine;

class TAtCommands : private TPartsAccess {
 public:
  TAtCommands(TEngineParts& given, TSendEngine& owner) : TPartsAccess(given), send(owner) {}

  // ---- argument rules
  static int ParseCommandSign(const char* line, int* on, int restEmpty);
  static const char* GetCommandArgument(const char* line, char* buffer);
  static int ParseCommandNumber(const char* line, long* number);
  static int ParseCommandTime(const char* line, int* h, int* m, int* s);

  // Whether the control text (from its "@") names its action with a word
  // rather than one letter: the letter is followed by a letter, a digit or
  // a punctuation character other than "!", "+", "-" and "@".
  static bool IsActionWord(const char* control);
  // ---- the interpreter: 0 send the line (possibly cut), 2 handled, 1 @O or @S
  int ExecuteAtCommand(char* line, int individually);
  int ExecuteAtLetter(char letter, char* text, int individually, std::string& out);
  // "/text1,text2/": the transmission waits for a line holding one of them.
  int SetWaitTexts(const char* text);
  int CheckWaitTexts(const char* line);
  // The error noted, raised and added to out as a "## " line.
  void ReportScriptError(std::string& out, const char* format, ...);
  void ReportScriptErrorV(std::string& out, const char* format, va_list args);
  const std::string& LastAtCommand() const { return lastAtCommand; }

  // ---- delays and the external program
  void DelayTransmission(long seconds);
  void StartDelay(long seconds);
  void DelayUntil(int h, int m, int s);
  // Starts the program with these arguments (no command interpreter).
  int RunExternalProgram(const char* program, const std::vector<std::string>& args);
  void CloseProgramHandle();

  // ---- the operator's waits
  int ScriptConfirm(unsigned flags, const char* text);
  int AskVariable(char* text, int size);
  int ScriptPause(unsigned flags, const char* message);
  int ScriptResume(unsigned flags);

  // ---- the output log: kind 1 closes, 2 creates, 3 appends
  int OpenLogFile(int kind, const char* path, int echo);

 private:
  TChannelState& S() { return *parts.state; }

  TSendEngine& send;
  std::string lastAtCommand;
};
