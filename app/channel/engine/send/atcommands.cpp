// The @-commands: the interpreter, its argument rules, wait texts, delays,
// the external program, the operator's waits and the output log.
#include "atcommands.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "atcmds.h"
#include "channellogs.h"
#include "channeltraffic.h"
#include "channelhost.h"
#include "channelview.h"
#include "cmdroad.h"
#include "pxtrace.h"
#include "sendengine.h"
#include "sounds.h"
#include "trmflags.h"

namespace {

// Takes a typed or file line apart, acts on the "@" part and says whether the rest is still to be
// sent. ExecuteAtCommand finds the control text and brings it into the form "@", letter, rest;
// ExecuteAtLetter then branches on the letter, and the Parse functions read fixed places of that
// form. Replies gather in a string as lines ending in a newline and are written to the output at
// the end. Delays, wait texts and the program handle live in the shared channel state, while
// pauses and resumes go through UpdateTransmitDlg.
const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Blanks, a "!" comment or the end: nothing more on the line.
bool RestEmpty(const char* p) {
  // Reads a blank-skipped rest, so "  ! note" counts as empty but "x ! note" does not.
  p = SkipBlanks(p);
  return !*p || *p == '!';
}

}  // namespace


// ---------------------------------------------------------- argument rules

int TAtCommands::ParseCommandSign(const char* line, int* on, int restEmpty) {
  // Needs the "@" and the letter to be there, so that line + 2 is at worst the terminator. Blanks
  // may stand before the sign: "@A +" and "@A+" both give on = 1. With restEmpty set, only blanks
  // or a "!" comment may follow the sign. The value of on is set even when that last test fails.
  if (!line || !line[0] || !line[1]) return 0;
  const char* p = SkipBlanks(line + 2);
  if (*p != '+' && *p != '-') return 0;
  *on = *p == '+';
  return !restEmpty || RestEmpty(p + 1);
}

// The buffer is input as well as output: a "+" in its first place means the argument stands behind
// a sign, as in "@C+ label". It must therefore be initialised by the caller and hold 2048
// characters. The result points into line just past the argument, at the closing quote, a blank or
// the terminator; null means no argument.
const char* TAtCommands::GetCommandArgument(const char* line, char* buffer) {
  const char* p;
  if (buffer[0] == '+') {
    p = line + 2;
    while (*p && *p != '+' && *p != '-') ++p;
    if (!*p) return nullptr;
    ++p;
  } else {
    // Without the sign mode a blank must follow the letter, so "@Jlabel" yields no argument.
    if (line[2] != ' ' && line[2] != '\t') return nullptr;
    p = line + 3;
  }
  p = SkipBlanks(p);
  buffer[0] = 0;
  if (!*p || *p == '!') return nullptr;
  const char* start;
  const char* end;
  if (*p == '"' || *p == '\'') {
    start = p + 1;
    end = strchr(start, *p);
    // An unclosed quote takes the rest of the line as the argument.
    if (!end) end = start + strlen(start);
  } else {
    start = p;
    end = start + strcspn(start, " \t");
  }
  size_t n = (size_t)(end - start);
  // Longer arguments are cut to leave room for the terminator in the 2048 characters of the
  // buffer.
  if (n > 2047) n = 2047;
  memcpy(buffer, start, n);
  buffer[n] = 0;
  return end;
}

// Accepts a run of digits that ends at a blank or at the line's end: "@T 90" gives 90, while "@T
// 9x" and "@T 0" are refused. On refusal number keeps its old value, which lets the caller preset
// a default.
int TAtCommands::ParseCommandNumber(const char* line, long* number) {
  if (line[2] != ' ' && line[2] != '\t') return 0;
  const char* p = SkipBlanks(line + 3);
  size_t n = strcspn(p, " \t");
  // At most 30 digits are taken; a run too big for a long comes back from strtol as LONG_MAX.
  if (n == 0 || n > 30) return 0;
  for (size_t i = 0; i < n; ++i)
    if (!isdigit((unsigned char)p[i])) return 0;
  std::string run(p, n);
  long value = strtol(run.c_str(), nullptr, 10);
  if (value <= 0) return 0;
  *number = value;
  return 1;
}

// Reads hours, minutes and seconds of two digits each with optional colons, so "@K 23:15:00" and
// "@K 231500" mean the same. The outputs may be partly written when 0 is returned, so use them
// only after success.
int TAtCommands::ParseCommandTime(const char* line, int* h, int* m, int* s) {
  if (line[2] != ' ' && line[2] != '\t') return 0;
  const char* p = SkipBlanks(line + 3);
  auto two = [&p](char maxFirst, int* out) {
    // The first digit is tested before the second is read, which keeps a line that ends early from
    // being read past its terminator.
    if (p[0] < '0' || p[0] > maxFirst || !isdigit((unsigned char)p[1])) return false;
    *out = (p[0] - '0') * 10 + (p[1] - '0');
    p += 2;
    return true;
  };
  if (!two('2', h)) return 0;
  if (*p == ':') ++p;
  if (!two('5', m)) return 0;
  if (*p == ':') ++p;
  if (!two('5', s)) return 0;
  if (*p && *p != ' ' && *p != '\t') return 0;
  // The first-digit test lets 24 to 29 through; this catches them.
  return *h <= 23;
}

// The earlier wait is dropped before the new text is checked, so a malformed list leaves no wait
// at all. "/READY,FAIL/" stores "READY" and "FAIL"; empty entries between commas are skipped, and
// anything after the closing "/" is ignored.
int TAtCommands::SetWaitTexts(const char* text) {
  TChannelState& s = S();
  s.waitTexts.clear();
  s.fTrm &= ~TrmWaitText;
  if (!text || *text != '/') return 0;
  const char* p = text + 1;
  // Texts are gathered locally, so a list refused halfway leaves nothing of itself in the channel
  // state.
  std::vector<std::string> texts;
  for (;;) {
    size_t n = strcspn(p, ",/");
    if (!p[n]) {
      if (n) return 0;  // a text without its closing "/"
      break;
    }
    if (n) texts.push_back(std::string(p, n));
    if (p[n] == '/') break;
    p += n + 1;
  }
  s.waitTexts = texts;
  s.fTrm |= TrmWaitText;
  return 1;
}

// One match anywhere in the line, with case respected, ends the whole wait for all texts. The
// transmission then goes on with the same call that ScriptResume makes without flags.
int TAtCommands::CheckWaitTexts(const char* line) {
  TChannelState& s = S();
  if (!(s.fTrm & TrmWaitText) || s.waitTexts.empty() || !line) return 0;
  for (const auto& text : s.waitTexts)
    if (strstr(line, text.c_str())) {
      // Clearing the list ends the life of the text being looped over, so the function must return
      // without another turn of the loop.
      s.waitTexts.clear();
      s.fTrm &= ~TrmWaitText;
      Transmit().UpdateTransmitDlg(18, 0, nullptr);
      return 1;
    }
  return 0;
}

void TAtCommands::ReportScriptError(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportScriptErrorV(out, format, args);
  va_end(args);
}

// The message is noted and raised at once, but only added to out; the caller has to write it to
// the output. The ending newline is part of the contract: ExecuteAtCommand splits on it and
// OpenLogFile cuts it off.
void TAtCommands::ReportScriptErrorV(std::string& out, const char* format, va_list args) {
  char text[2048];
  _vsnprintf(text, sizeof text - 1, format, args);
  // _vsnprintf writes no terminator when the text is cut, so it is set by hand.
  text[sizeof text - 1] = 0;
  Transmit().NoteTransmitMessage(text);
  Transmit().RaiseError(text, 2);
  out += "## ";
  out += text;
  out += '\n';
}

// ------------------------------------------------------------ interpreter

bool TAtCommands::IsActionWord(const char* control) {
  const char* p = SkipBlanks(control);
  if (*p != '@') return false;
  const char* q = SkipBlanks(p + 1);
  // A "/" is exempt because its texts follow it directly: "@/READY/" is no word. "@LOG" is one,
  // "@L+" is not.
  return *q && *q != '/' && q[1] &&
         (isalnum((unsigned char)q[1]) || (ispunct((unsigned char)q[1]) && !strchr("!+-@", q[1])));
}

// Two kinds of line are handled. A line that starts with "@" is a command as a whole and is not
// sent. A line such as "CMD;@/READY/" is cut to "CMD;" in the caller's buffer and goes out with
// result 0, while "@/READY/" sets the wait texts.
int TAtCommands::ExecuteAtCommand(char* line, int individually) {
  const char* p = SkipBlanks(line);
  std::string control;
  int result = 2;
  if (IsControlLine(line)) {
    lastAtCommand = line;
    control = p;
  } else {
    if (send.IsCommentLine(line)) return 0;
    char* semi = strchr(line, ';');
    if (!semi || !semi[1]) return 0;
    char* at = strchr(semi, '@');
    // After a ";" only wait texts are accepted; any other "@" stays in the line and is sent with
    // it.
    if (!at || at[1] != '/') return 0;
    // The control text must be copied before the cut on the next line destroys its start.
    control = at;
    *at = 0;
    lastAtCommand = line;
    // The 0 survives whatever ExecuteAtLetter returns, so the command is still sent if its wait
    // texts are refused.
    result = 0;
  }
  View().RefreshOutput();
  Lines().ShowMessage(control.c_str());
  // "@", blanks, the letter: the letter goes to the third place.
  const char* q = SkipBlanks(control.c_str() + 1);
  char letter = *q;
  std::string out;
  if (!letter) {
    ReportScriptError(out, "No action specified (Ctrl+F1 for help)");
  } else if (IsActionWord(control.c_str())) {
    ReportScriptError(out, "Incorrect script command");
  } else {
    // Blanks between "@" and the letter are removed, so "@  l +" becomes "@l +" and the parsers
    // find the letter in the second place. Only the letter passed separately is made upper case;
    // arguments keep their case.
    std::string text = std::string("@") + q;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    int r = ExecuteAtLetter((char)toupper((unsigned char)letter), buffer.data(), individually, out);
    if (result) result = r;
  }
  size_t start = 0;
  // Every message put into out must end in a newline. Without one find returns npos, end + 1 wraps
  // to 0 and the loop starts over.
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    Lines().WriteLocalLine(out.substr(start, end - start).c_str());
    start = end + 1;
  }
  View().RefreshOutput();
  return result;
}

// Expects text as ExecuteAtCommand builds it, and letter in upper case. Errors do not show in the
// result, which is 2 for them too; they are reported through out. Commands that steer a running
// transmission, such as jumps, labels and delays, are refused when individually is set.
int TAtCommands::ExecuteAtLetter(char letter, char* text, int individually, std::string& out) {
  static const char refusal[] = "Not allowed to send this script command individually";
  // Says just that the letter is not run together with something else; a blank may still be
  // followed by text, so some cases test RestEmpty as well.
  const bool alone = !text[2] || text[2] == ' ' || text[2] == '\t';
  char arg[2048] = "";
  int on = 0;
  long n = 0;
  auto sign = [&]() { return ParseCommandSign(text, &on, 1); };
  auto format = [&]() { ReportScriptError(out, "Format error"); };
  auto jump = [&](const char* name) {
    // A negative result of JumpToLabel counts as an unknown label, and so does having no
    // transmission.
    if (!Transmit().Transmission() || Transmit().Transmission()->JumpToLabel(name) < 0) {
      ReportScriptError(out, "Cannot find label '%s'", name);
      return;
    }
    out += "## Jumped to label '" + std::string(name) + "'\n";
  };
  switch (letter) {
    case '/':
      if (!SetWaitTexts(text + 1)) format();
      break;
    case 'A':
      if (sign())
        SetTrafficSwitch(parts, TChannelTraffic::SwAutoConfirm, on);
      else
        format();
      break;
    case 'B':
      if (sign())
        SetTrafficSwitch(parts, TChannelTraffic::SwBeepError, on);
      else if (alone)
        PlayWarningBeep(nullptr);
      else
        format();
      break;
    case 'C':
      // The rest may be filled here, since a label follows the sign. "@C+ L" jumps after a command
      // error, "@C- L" when there was none.
      if (ParseCommandSign(text, &on, 0)) {
        if (individually) {
          ReportScriptError(out, refusal);
          break;
        }
        // Tells GetCommandArgument to look for the label behind the sign.
        arg[0] = '+';
        if (!GetCommandArgument(text, arg)) {
          ReportScriptError(out, "Missing destination to jump to");
          break;
        }
        const bool error = (S().stateFlags & CHS_COMMAND_ERROR) != 0;
        if (on == (int)error) {
          jump(arg);
        } else if (error) {
          out += "## Error occurred -> no jump\n";
          S().errorCause = "No jump done";
        } else {
          out += "## No error occurred -> no jump\n";
        }
      } else if (alone && RestEmpty(text + 2)) {
        OpenLogFile(1, nullptr, 0);
      } else {
        ReportScriptError(out, individually ? refusal : "Missing sign (+ or -)");
      }
      break;
    case 'D':
      if (individually) {
        ReportScriptError(out, refusal);
      } else if (!GetCommandArgument(text, arg) || !Transmit().Transmission()) {
        format();
      } else if (Transmit().Transmission()->DefineLabel(arg, 0)) {
        out += "## Label '" + std::string(arg) + "' registered\n";
      } else {
        ReportScriptError(out, "Label '%s' already exists", arg);
      }
      break;
    case 'E':
    case 'X':
      if (alone)
        send.ReleaseTerminal(0);
      else
        format();
      break;
    case 'G':
      // The sign is inverted: "@G+" switches SwComments off.
      if (sign())
        SetTrafficSwitch(parts, TChannelTraffic::SwComments, !on);
      else
        format();
      break;
    case 'H':
    case 'N':
      ReportScriptError(out, "Script command not supported by Tellarc");
      break;
    case 'I': {
      const char* end = GetCommandArgument(text, arg);
      if (!end) {
        format();
        break;
      }
      long first = 1;
      const char* after = SkipBlanks(text + 3);
      // A starting line is looked for only behind an unquoted name; otherwise first stays 1.
      if (*after != '"' && *after != '\'' && *end) {
        const char* number = SkipBlanks(end);
        if (*number && *number != '!') {
          std::string numberLine = std::string("@I ") + number;
          if (!ParseCommandNumber(numberLine.c_str(), &first)) {
            format();
            break;
          }
        }
      }
      Transmit().IncludeFile(arg, (int)first, individually, arg);
      break;
    }
    case 'J':
      if (individually)
        ReportScriptError(out, refusal);
      else if (!GetCommandArgument(text, arg))
        ReportScriptError(out, "Missing destination to jump to");
      else
        jump(arg);
      break;
    case 'K': {
      int h, m, s;
      if (individually)
        ReportScriptError(out, refusal);
      else if (ParseCommandTime(text, &h, &m, &s))
        DelayUntil(h, m, s);
      else
        format();
      break;
    }
    case 'L':
      // The sign alone comes first: "@L-" closes the log and "@L+" appends to the previous one.
      // "@L+ name" fails this test because of its rest and is handled below as an append to that
      // file, while "@L name" creates one.
      if (sign()) {
        if (!on) {
          OpenLogFile(1, nullptr, 0);
        } else if (!parts.logs || parts.logs->LastOutputName().empty()) {
          ReportScriptError(out, "No previous log file");
        } else {
          std::string previous = parts.logs->LastOutputName();
          OpenLogFile(3, previous.c_str(), 1);
        }
      } else {
        const char* s = SkipBlanks(text + 2);
        if (*s == '-') {
          format();
        } else if (*s == '+') {
          arg[0] = '+';
          if (GetCommandArgument(text, arg))
            OpenLogFile(3, arg, 1);
          else
            format();
        } else if (GetCommandArgument(text, arg)) {
          OpenLogFile(2, arg, 1);
        } else {
          format();
        }
      }
      break;
    case 'M':
    case 'T':
      if (individually)
        ReportScriptError(out, refusal);
      else if (ParseCommandNumber(text, &n))
        DelayTransmission(letter == 'M' ? n * 60 : n);
      else
        format();
      break;
    case 'O':
    case 'S':
      if (!alone) {
        format();
        break;
      }
      send.ConnectTerminal(0, 512);
      // The only result other than 2, by which the caller can tell that a connection was
      // requested.
      return 1;
    case 'P':
      if (sign())
        Host().SetEchoPrint(on);
      else
        format();
      break;
    case 'R':
      if (sign())
        SetTrafficSwitch(parts, TChannelTraffic::SwPauseError, on);
      else
        format();
      break;
    case 'W':
      if (individually) {
        ReportScriptError(out, refusal);
      } else if (RestEmpty(text + 2) && alone) {
        ScriptConfirm(0, nullptr);
      } else if (GetCommandArgument(text, arg)) {
        ScriptConfirm(0, arg);
      } else {
        format();
      }
      break;
    case 'Z':
      if (sign())
        SetTrafficSwitch(parts, TChannelTraffic::SwPauseSemicolon, on);
      else
        format();
      break;
    default:
      ReportScriptError(out, "Unknown action (Ctrl+F1 for help)");
      break;
  }
  return 2;
}

// ------------------------------------------------------------------ delays

void TAtCommands::DelayTransmission(long seconds) {
  char text[160];
  if (seconds < 60) {
    wsprintfA(text, "## Transmission delayed %d second%s", (int)seconds, seconds == 1 ? "" : "s");
  } else {
    long minutes = seconds / 60, rest = seconds % 60;
    wsprintfA(text, "## Transmission delayed %d minute%s", (int)minutes, minutes == 1 ? "" : "s");
    if (rest) wsprintfA(text + strlen(text), " and %d second%s", (int)rest, rest == 1 ? "" : "s");
  }
  Lines().WriteLocalLine(text);
  StartDelay(seconds);
}

// Only records the deadline and returns at once. The delayKind tells the waits apart: 1 for a
// span, 2 for a time of day, 3 for an external program.
void TAtCommands::StartDelay(long seconds) {
  TChannelState& s = S();
  s.deadline.SetFromNow(seconds);
  s.lastDelayMinute = -1;
  s.delayKind = 1;
}

void TAtCommands::DelayUntil(int h, int m, int s) {
  char text[80];
  wsprintfA(text, "## Transmission delayed until %02d:%02d:%02d", h, m, s);
  Lines().WriteLocalLine(text);
  S().deadline.SetTimeOfDay(h, m, s);
  S().delayKind = 2;
}

// Returns 1 once the program is started, not when it has ended. The process handle then belongs to
// the channel state until CloseProgramHandle releases it.
int TAtCommands::RunExternalProgram(const char* program, const std::vector<std::string>& args) {
  // Gives up the handle of an earlier program first, since the state has room for one; this
  // happens even if the new start fails.
  CloseProgramHandle();
  if (!program || !*program) return 0;
  char found[MAX_PATH];
  char* part = nullptr;
  // A name not found on the search path is tried as given.
  if (!SearchPathA(nullptr, program, ".exe", sizeof found, found, &part)) lstrcpynA(found, program, sizeof found);
  std::string line = BuildCommandLine(program, args);
  char before[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof before, before);
  // The "x" stands in for a file name: the host expands it to a full path, and cutting at the last
  // backslash leaves the directory.
  char directory[MAX_PATH] = "x";
  if (parts.host && parts.host->ExpandFilePath(1, directory, sizeof directory)) {
    if (char* slash = strrchr(directory, '\\')) *slash = 0;
    // The program inherits the current directory, so it is changed before the start and put back
    // afterwards whether or not the start succeeded. It belongs to the whole process, not to this
    // channel.
    SetCurrentDirectoryA(directory);
  }
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION info = {};
  // CreateProcessA takes a writable command line, so it gets a terminated copy; line itself is
  // still needed for the message.
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back(0);
  BOOL ok = CreateProcessA(found, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info);
  SetCurrentDirectoryA(before);
  if (!ok) return 0;
  CloseHandle(info.hThread);
  S().programHandle = info.hProcess;
  S().programSeconds = 0;
  StartDelay(0);
  // Must come after StartDelay, which sets the kind to 1.
  S().delayKind = 3;
  std::string text = "## Running external program: " + line;
  Lines().WriteLocalLine(text.c_str());
  Lines().WriteLocalLine("## Transmission delayed. Waiting for external program to end");
  return 1;
}

// Closing the handle does not end the program; it only stops the channel from waiting for it. A
// delay of kind 1 or 2 is left running.
void TAtCommands::CloseProgramHandle() {
  TChannelState& s = S();
  if (s.programHandle) CloseHandle(s.programHandle);
  s.programHandle = nullptr;
  if (s.delayKind == 3) s.delayKind = 0;
}

// ---------------------------------------------------------- operator waits

int TAtCommands::ScriptConfirm(unsigned flags, const char* text) {
  const char* shown = text && *text ? text : "Press Enter to continue and Stop to stop the transmission";
  View().ShowChannel();
  Transmit().UpdateTransmitDlg(8, 0, "Paused (confirmation needed)");
  if (!(flags & 8) && S().traffic.beepError) PlayTransmitErrorSound();
  // Nobody to ask (0) pauses as a cancel does.
  int answer = parts.view ? parts.view->AskConfirm(shown) : 0;
  if (answer == IDYES)
    Transmit().UpdateTransmitDlg(18, 0, nullptr);
  else if (answer == IDNO)
    Transmit().UpdateTransmitDlg(0, 0, nullptr);
  else
    Transmit().UpdateTransmitDlg(6, 0, "Paused");
  return 1;
}

// On entry text holds two strings in a row, the prompt and the default answer; after a confirmed
// dialog it holds the answer alone, and after a cancel it is unchanged. The result is 1 either
// way.
int TAtCommands::AskVariable(char* text, int size) {
  View().ShowChannel();
  Transmit().UpdateTransmitDlg(8, 0, nullptr);
  // Marks the time the question is open; every path below runs to the line that clears it, so an
  // early return must not be added.
  S().fTrm |= TrmModalQuestion;
  if (text && size > 0) {
    // The default answer follows the prompt's end.
    std::string prompt(text, strnlen(text, size - 1));
    // What is left behind the prompt's terminator. With size 20 and "Name?" it is 14; a prompt
    // that fills the buffer gives 0, and the default is then empty instead of read past the end.
    const int rest = size - (int)prompt.size() - 1;
    std::string answer(rest > 0 ? text + prompt.size() + 1 : "", rest > 0 ? strnlen(text + prompt.size() + 1, rest) : 0);
    if (answer.size() > 2047) answer.resize(2047);
    // At least 2048 characters, so the default, cut to 2047, fits with its terminator even when
    // size is smaller.
    std::vector<char> typed(size > 2048 ? size : 2048, 0);
    memcpy(typed.data(), answer.c_str(), answer.size());
    if (parts.view && parts.view->AskVariableDlg(prompt.c_str(), typed.data(), size)) {
      lstrcpynA(text, typed.data(), size);
      Transmit().UpdateTransmitDlg(18, 0, nullptr);
    } else {
      Transmit().UpdateTransmitDlg(6, 0, nullptr);
    }
  } else {
    Transmit().UpdateTransmitDlg(6, 0, nullptr);
  }
  S().fTrm &= ~TrmModalQuestion;
  return 1;
}

int TAtCommands::ScriptPause(unsigned flags, const char* message) {
  Transmit().UpdateTransmitDlg((flags & 1) ? 6 : 7, 0, message);
  if (!(flags & 8) && S().traffic.beepError) PlayTransmitErrorSound();
  return 1;
}

int TAtCommands::ScriptResume(unsigned flags) {
  // Flag 2 wins over flag 1: flags 3 passes 4, flags 1 passes 3, and neither passes 18.
  Transmit().UpdateTransmitDlg((flags & 2) ? 4 : (flags & 1) ? 3 : 18, 0, nullptr);
  return 1;
}

// -------------------------------------------------------------------- logs

int TAtCommands::OpenLogFile(int kind, const char* path, int echo) {
  std::string out;
  auto close = [this]() {
    if (parts.logs) parts.logs->CloseOutput();
    Host().ShowOutputLog("");
  };
  if (kind == 1) {
    close();
    return 1;
  }
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  if (parts.host) parts.host->ExpandFilePath(6, full, sizeof full);
  // Checked before the current log is touched, so this refusal leaves it open, unlike a failed
  // CreateOutput.
  if (Transmit().IsTransmittingFile(full)) {
    ReportScriptError(out, "Cannot open log file that is being transmitted");
    if (echo) Lines().WriteLocalLine(out.substr(0, out.size() - 1).c_str());
    return 0;
  }
  // Appending to the file that is already the output changes nothing, so it is not reopened.
  if (kind == 3 && parts.logs && parts.logs->IsOutput(full)) return 1;
  if (parts.logs && parts.logs->CreateOutput(full, kind == 3)) {
    Host().ShowOutputLog(full);
    Host().Messages().OutputLogOpened(full, parts.logs->OutputPosition());
    Host().RememberLogName(full);
    return 1;
  }
  // A failed open also closes the output and blanks the shown log name, so the window does not go
  // on naming a log.
  close();
  if (echo) Lines().WriteLocalLine("## Cannot open log file");
  Transmit().RaiseError("Cannot open log file", 2);
  return 0;
}

