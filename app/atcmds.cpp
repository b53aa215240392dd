// The control lines of command files: the @-command interpreter, its
// argument rules, delays, operator waits, the logs it opens and the
// channel switch of a running transmission.
#include "atcmds.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "apprec.h"
#include "diverge.h"
#include "iowin.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "sabdlg.h"
#include "sounds.h"

namespace {

void Quote(std::string& out, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
      slashes = 0;
    } else {
      out.append(slashes, '\\');
      slashes = 0;
    }
    if (c != '\\') out += c;
  }
  out.append(slashes * 2, '\\');
  out += '"';
}

}  // namespace

std::string BuildCommandLine(const char* program, const std::vector<std::string>& args) {
  std::string out;
  Quote(out, program ? program : "");
  for (const auto& arg : args) {
    out += ' ';
    Quote(out, arg);
  }
  return out;
}

std::string DailyLogFileName(int year, int month, int day, int channel, const char* title) {
  char head[64];
  sprintf(head, "%04d%02d%02d#%d", year, month, day, channel);
  std::string name = head;
  if (title && *title) name += "_" + SafePathPart(title);
  return name + ".log";
}

// ---------------------------------------------------------- argument rules

int TIOWin::ParseCommandSign(const char* line, int* on, int restEmpty) {
  return TAtCommands::ParseCommandSign(line, on, restEmpty);
}

const char* TIOWin::GetCommandArgument(const char* line, char* buffer) {
  return TAtCommands::GetCommandArgument(line, buffer);
}

int TIOWin::ParseCommandNumber(const char* line, long* number) { return TAtCommands::ParseCommandNumber(line, number); }

int TIOWin::ParseCommandTime(const char* line, int* h, int* m, int* s) {
  return TAtCommands::ParseCommandTime(line, h, m, s);
}

int TIOWin::SetWaitTexts(const char* text) { return engine.send.At().SetWaitTexts(text); }

int TIOWin::CheckWaitTexts(const char* line) { return engine.send.At().CheckWaitTexts(line); }

void TIOWin::ReportScriptError(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine.send.At().ReportScriptErrorV(out, format, args);
  va_end(args);
}

// ------------------------------------------------------------ interpreter

int TIOWin::ExecuteAtCommand(char* line, int individually) {
  return engine.send.At().ExecuteAtCommand(line, individually);
}

int TIOWin::ExecuteAtLetter(char letter, char* text, int individually, std::string& out) {
  return engine.send.At().ExecuteAtLetter(letter, text, individually, out);
}

// ---------------------------------------------------------------- include

int TIOWin::IncludeFile(const char* path, int firstLine, int individually, const char* display) {
  return engine.transmit.IncludeFile(path, firstLine, individually, display);
}

// ------------------------------------------------------------------ delays

void TIOWin::DelayTransmission(long seconds) { engine.send.At().DelayTransmission(seconds); }

void TIOWin::StartDelay(long seconds) { engine.send.At().StartDelay(seconds); }

void TIOWin::DelayUntil(int h, int m, int s) { engine.send.At().DelayUntil(h, m, s); }

int TIOWin::RunExternalProgram(const char* program, const std::vector<std::string>& args) {
  return engine.send.At().RunExternalProgram(program, args);
}

void TIOWin::CloseProgramHandle() { engine.send.At().CloseProgramHandle(); }

// ---------------------------------------------------------- operator waits

int TIOWin::ScriptConfirm(unsigned flags, const char* text) { return engine.send.At().ScriptConfirm(flags, text); }

int TIOWin::AskVariable(char* text, int size) { return engine.send.At().AskVariable(text, size); }

int TIOWin::ScriptPause(unsigned flags, const char* message) { return engine.send.At().ScriptPause(flags, message); }

int TIOWin::ScriptResume(unsigned flags) { return engine.send.At().ScriptResume(flags); }

// -------------------------------------------------------------------- logs

int TIOWin::OpenLogFile(int kind, const char* path, int echo) { return engine.send.At().OpenLogFile(kind, path, echo); }

// ------------------------------------------------------- channel switches

int TIOWin::SwitchChannel(int to) { return engine.transmit.SwitchChannel(to); }
