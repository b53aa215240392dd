// The control lines of command files: the command line of an external
// program, the daily log's name, and the script commands' ways to the
// @-command interpreter and the transmission in the channel's engine.
#include "atcmds.h"

#include <stdio.h>

#include "diverge.h"
#include "iowin.h"

namespace {

// Follows the Microsoft C runtime's argument rules, where backslashes are special only in front of
// a double quote.
void Quote(std::string& out, const std::string& arg) {
  // Plain arguments stay as they are, backslashes included. An empty one must be quoted, or it
  // would vanish from the command line.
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
      // Doubles the pending backslashes and adds one to escape the quote: one backslash before a
      // quote becomes three.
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

// A null program still takes the first place, as an empty quoted argument, so the others keep
// their positions.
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
  // Four ints of at most 11 characters, the # and the zero byte need 46, which fits.
  sprintf(head, "%04d%02d%02d#%d", year, month, day, channel);
  std::string name = head;
  // Only the title goes through SafePathPart. Without one the underscore is left out too, and
  // channel 2 gives the date digits followed by #2.log.
  if (title && *title) name += "_" + SafePathPart(title);
  return name + ".log";
}

// -------------------------------------------------------------- wait texts

int TIOWin::SetWaitTexts(const char* text) { return engine.send.At().SetWaitTexts(text); }

// ---------------------------------------------------------------- include

int TIOWin::IncludeFile(const char* path, int firstLine, int individually, const char* display) {
  // File inclusion and channel switching go to engine.transmit; the other TIOWin methods here go
  // to engine.send.At().
  return engine.transmit.IncludeFile(path, firstLine, individually, display);
}

// ------------------------------------------------------------------ delays

void TIOWin::DelayTransmission(long seconds) { engine.send.At().DelayTransmission(seconds); }

void TIOWin::DelayUntil(int h, int m, int s) { engine.send.At().DelayUntil(h, m, s); }

// Passes the arguments on as separate strings; no quoting happens at this level.
int TIOWin::RunExternalProgram(const char* program, const std::vector<std::string>& args) {
  return engine.send.At().RunExternalProgram(program, args);
}

// ---------------------------------------------------------- operator waits

int TIOWin::ScriptConfirm(unsigned flags, const char* text) { return engine.send.At().ScriptConfirm(flags, text); }

int TIOWin::AskVariable(char* text, int size) { return engine.send.At().AskVariable(text, size); }

int TIOWin::ScriptPause(unsigned flags, const char* message) { return engine.send.At().ScriptPause(flags, message); }

int TIOWin::ScriptResume(unsigned flags) { return engine.send.At().ScriptResume(flags); }

// -------------------------------------------------------------------- logs

int TIOWin::OpenLogFile(int kind, const char* path, int echo) { return engine.send.At().OpenLogFile(kind, path, echo); }

// ------------------------------------------------------- channel switches

int TIOWin::SwitchChannel(int to) { return engine.transmit.SwitchChannel(to); }
