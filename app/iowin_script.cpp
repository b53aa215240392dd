// Script commands of plug-ins: the numbered requests a script plug-in sends
// a channel window, file sending, node and prompt control, the script
// output window, channel file cloning and raw data.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfwin.h"
#include "chanrec.h"
#include "dispatchseams.h"
#include "iowin.h"
#include "ncbind.h"
#include "pxtrace.h"
#include "scriptform.h"
#include "quiskwin.h"
#include "transmit.h"
#include "viewwin.h"
#include "xmodem.h"

namespace {

// What a request may pass: longer texts are refused, not cut, so that a
// script never acts on a name or a text other than the one it gave.
enum { MaxFileName = 259, MaxWaitTexts = 2047, MaxMessage = 2064, MaxAnswer = 2047 };

bool Fits(const char* text, size_t limit) { return text && strnlen(text, limit + 1) <= limit; }

int Flag(int number) { return number ? 1 : 0; }

bool Exists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A command line split as the C runtime splits it: blanks between
// arguments, double quotes around blanks.
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> parts;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string part;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"')
        quoted = !quoted;
      else
        part += *p;
    }
    parts.push_back(part);
  }
  return parts;
}

class TWaitCursor {
 public:
  TWaitCursor() : old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old); }

 private:
  HCURSOR old;
};

}  // namespace

int TIOWin::ScriptTransmitFile(int code, int number, void* record) {
  if (code != 5 || !record) return 0;
  const char* bytes = (const char*)record;
  char file[260], display[260];
  lstrcpynA(file, bytes + 4, sizeof file);
  lstrcpynA(display, bytes + 264, sizeof display);
  return IncludeFile(file, 1, number, display);
}

int TIOWin::ScriptCommand(int code, int a, void* data) {
  const char* text = (const char*)data;
  char* buffer = (char*)data;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: script command %d (%d)", number, code, a);
  switch (code) {
    case 1:
      if (!Fits(text, MaxFileName)) return 0;
      return OpenLogFile(a, text, 0);
    case 2: {
      if (!buffer || a <= 0 || !buffer[0]) return 0;
      lstrcpynA(buffer, logs.OutputName().c_str(), a);
      return 1;
    }
    case 3:
      return transmission && text ? transmission->DefineLabel(text, a) : 0;
    case 4:
      return transmission && text ? transmission->JumpToLabel(text) : 0;
    case 5:
      if (!Fits(text, MaxFileName)) return 0;
      return IncludeFile(text, 1, Flag(a), nullptr);
    case 6:
      return DispatchCall("SetEchoPrint " + std::to_string(a));
    case 7:
    case 8:
      if (!Fits(text, MaxFileName) || GetXModemState() != 1) return 0;
      if (!StartXModem(text, code == 8, 0)) return 0;
      UpdateTransmitDlg(8, 0, "Paused (X-modem file transfer)");
      waitingForTransfer = 1;
      return 1;
    case 9:
      return SwitchChannel(a);
    case 10:
      ConnectTerminal(0, 512);
      return 1;
    case 11:
      ReleaseTerminal(0);
      return 1;
    case 12:
      BreakTerminal();
      return 1;
    case 13:
      if (text && a > 0) SendRawData(text, a);
      return 1;
    case 14:
      if (output) output->Invalidate();
      if (text) WriteLocalLine(text);
      return 1;
    case 15:
      if (!Fits(text, MaxMessage)) return 0;
      return ScriptMessage(a, text);
    case 16:
      if (!transmission) return 0;
      transmission->StopReading(0);
      return 1;
    case 17:
    case 18:
      if (!transmission) return 0;
      transmission->RemoveLoopLabel(code == 17 ? 'L' : 'W');
      return 1;
    case 19:
      if (!transmission) return 0;
      transmission->RemoveEndWhileLabels();
      return 1;
    case 20:
      ScriptSetEndFlag();
      return 1;
    case 21:
      ScriptPause(a, text);
      return 1;
    case 22:
      ScriptResume(a);
      return 1;
    case 23:
      ScriptConfirm(a, text ? text : "");
      return 1;
    case 24:
      if (!Fits(text, MaxWaitTexts)) return 0;
      return SetWaitTexts(text);
    case 25:
      DelayTransmission(a);
      return 1;
    case 26:
      DelayTransmission(60L * a);
      return 1;
    case 27: {
      if (!data) return 0;
      const LONG* t = (const LONG*)data;
      DelayUntil(t[0], t[1], t[2]);
      return 1;
    }
    case 28: {
      if (!buffer || a <= 0) return 0;
      const char* answer = buffer + strlen(buffer) + 1;
      if (!Fits(answer, MaxAnswer)) return 0;
      AskVariable(buffer, a);
      return 1;
    }
    case 29:
      RoadSeam("warning beep");
      MessageBeep(MB_ICONEXCLAMATION);
      return 1;
    case 30: traffic.pauseError = Flag(a); return 1;
    case 31: traffic.beepError = Flag(a); return 1;
    case 32: breaks.beepReady = Flag(a); return 1;
    case 33: traffic.autoConfirm = Flag(a); return 1;
    case 34: traffic.autoRetry = Flag(a); return 1;
    case 35: breaks.doComments = Flag(a); return 1;
    case 36: traffic.autoRelease = Flag(a); return 1;
    case 37: autoReconnect = Flag(a); return 1;
    case 38:
      breaks.singleStep = Flag(a);
      RoadSeam("drop the pending pause message");
      return 1;
    case 39: ignoreVariables = !Flag(a); return 1;
    case 40: {
      if (!Fits(text, MaxFileName)) return 0;
      char path[260];
      lstrcpynA(path, text, sizeof path);
      if (frame) frame->ExpandFilePath(7, path, sizeof path);
      if (!Exists(path)) return 0;
      RoadSeam("traffic setup: load template");
      return 1;
    }
    case 50:
      if (text && !Fits(text, MaxFileName)) return 0;
      scriptWindow = frame ? frame->OpenScriptWindow(text ? text : "", a) : nullptr;
      return 1;
    case 51:
    case 52:
    case 53: {
      if (!scriptWindow || !IsWindow(scriptWindow)) return 0;
      TCFWin* win = dynamic_cast<TCFWin*>(TWin::GetWin(scriptWindow));
      if (!win) return 0;
      if (code == 53) {
        win->Command(53, 0);
        return 1;
      }
      TViewWin* view = win->GetActiveView();
      if (!view || !view->GetDocument()) return 0;
      if (code == 51) {
        view->GetDocument()->Clear();
        view->GetDocument()->InitEmpty();
        view->Invalidate();
      } else {
        view->AppendLine(text ? text : "");
      }
      win->Modified(1);
      return 1;
    }
    case 54:
      SetWaitPrompt(a, 0);
      return 1;
    case 55:
      SetPrompts((const char*)(INT_PTR)a);
      return 1;
    case 56:
      RestorePrompts();
      return 1;
    case 57:
      if (!Fits(text, MaxFileName)) return 0;
      return SendFile(text, a);
    case 60: {
      if (!text) return 0;
      TWaitCursor wait;
      return WinExec(text, a) > 31;
    }
    case 61: {
      if (!Fits(text, MaxFileName)) return 0;
      if (!DispatchCall(std::string("RunMacro ") + text)) return 0;
      if (DispatchSeams.results.count("MacroRunning") && DispatchAnswer("MacroRunning")) {
        UpdateTransmitDlg(7, 0, nullptr);
        waitingForMacro = 1;
      }
      return 1;
    }
    case 62: {
      if (!text) return 0;
      TWaitCursor wait;
      std::vector<std::string> parts = SplitCommandLine(text);
      if (parts.empty()) return 0;
      std::string program = parts.front();
      parts.erase(parts.begin());
      return RunExternalProgram(program.c_str(), parts);
    }
    case 63:
      return text ? DispatchCall(std::string("SwitchToChannelByName ") + text) : 0;
    case 64:
      return text ? DispatchCall(std::string("CloseChannelByNumber ") + text) : 0;
    case 65: {
      TWaitCursor wait;
      return SwitchNodeByName(text);
    }
    case 66: {
      TWaitCursor wait;
      return CloneChannelFile(buffer, (int*)&a);
    }
    case 70:
      return text ? CreateScriptForm(text) : 0;
    case 71:
      return RunScriptForm();
    case 72:
      return data ? AddFormEdit((const TFormElement*)data) : 0;
    case 73:
      return data ? AddFormSpin((const TFormElement*)data) : 0;
    case 74:
      return data ? AddFormText((const TFormElement*)data) : 0;
    case 75:
      return data ? AddFormChannelList((const TFormElement*)data) : 0;
    case 76:
      return data ? AddFormCheckBox((const TFormElement*)data) : 0;
    case 90:
      if (!Fits(text, MaxFileName)) return 0;
      if (a == 1) {
        logs.CloseScript();
        return 1;
      }
      return OpenScriptLog(text);
  }
  return 0;
}

int TIOWin::ScriptMessage(unsigned flags, const char* text) {
  if (!(flags & 2)) {
    if (output) output->Invalidate();
    WriteLocalLine(("## " + std::string(text ? text : "")).c_str());
  }
  if (flags & 1) RaiseError(text, (flags & 4) ? 4 : 2);
  return 1;
}

// The file's place: as given, then the command-file and log directories,
// then the program's search path.
static std::string FindSendFile(TQuiskWin* frame, const char* name) {
  if (Exists(name)) return name;
  if (frame && !strchr(name, '\\') && !strchr(name, ':')) {
    for (int type : {1, 6}) {
      char dir[260] = "";
      frame->GetDefaultDirectory(type, dir);
      std::string path = std::string(dir) + (dir[0] && dir[strlen(dir) - 1] != '\\' ? "\\" : "") + name;
      if (dir[0] && Exists(path)) return path;
    }
  }
  char found[MAX_PATH];
  char* part = nullptr;
  if (SearchPathA(nullptr, name, nullptr, sizeof found, found, &part) && Exists(found)) return found;
  return "";
}

int TIOWin::SendFile(const char* name, int mode) {
  if (!name || !*name) return 0;
  std::string path = FindSendFile(frame, name);
  if (path.empty()) return 0;
  // Messages are dispatched while the file goes out: another send on this
  // channel waits its turn, and a channel that closes meanwhile ends it.
  if (sendingFile) return 0;
  sendingFile = 1;
  HWND self = hWnd;
  auto pump = [&]() {
    if (frame) frame->PumpMessages();
    return !self || (IsWindow(self) && !shutDown && !(stateFlags & CHS_CLOSING));
  };
  int result = 1;
  FILE* file = fopen(path.c_str(), mode == 1 ? "r+b" : "rb");
  if (file) {
    if (mode == 1) {
      char chunk[1024];
      size_t got;
      while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        LinkWrite(chunk, (int)got);
        if (!pump()) {
          result = 0;
          break;
        }
      }
    } else {
      std::string line;
      int attempts = 0;
      int c = 0;
      while (result && c != EOF) {
        line.clear();
        while ((c = fgetc(file)) != EOF && c != '\n') line += (char)c;
        if (c == EOF && line.empty()) break;
        std::string bytes;
        for (unsigned char ch : line) bytes += (char)(currentSend ? currentSend[ch] : ch);
        bytes += (char)(targetLink ? targetLink->SendCharacter() : GetSendKey());
        for (int failures = 0;;) {
          int written = LinkWrite(bytes.data(), (int)bytes.size());
          if (++attempts % 10 == 0) Sleep(200);
          if (!pump()) {
            result = 0;
            break;
          }
          if (written) break;
          ++failures;
          TPxTrace::instance().Log(QV_TRACE_INFO, "# Transmit file failed %d times. Line: %s", failures, line.c_str());
          if (failures >= SendFileRetries) {
            // The channel stays unwritable: the rest is not sent and the
            // request fails.
            WriteLocalLine(("## Transmit file stopped, line not sent: " + line).c_str());
            result = 0;
            break;
          }
        }
      }
    }
    fclose(file);
  }
  if (self && !IsWindow(self)) return 0;
  sendingFile = 0;
  UpdatePortStateDisplay();
  return result;
}

int TIOWin::SwitchNodeByName(const char* text) {
  if (!text || !*text || !IsConnected()) return 0;
  std::string name = text;
  size_t first = name.find_first_not_of(" \t");
  size_t last = name.find_last_not_of(" \t");
  if (first == std::string::npos) return 0;
  name = name.substr(first, last - first + 1);
  static const char* const names[] = {"ACTIVE", "A", "B"};
  for (int i = 0; i < 3; ++i)
    if (!lstrcmpiA(name.c_str(), names[i])) return SwitchNodeConnection(i + 1);
  return 0;
}

int TIOWin::CloneChannelFile(char* buffer, int* count) {
  if (!buffer) return 0;
  buffer[0] = 0;
  char path[MAX_PATH] = "";
  if (!GetChannelFileName(channel, path, 1) || !path[0]) return 0;
  if (!Nc.CloneChannelFile || !Nc.CloneChannelFile(path, buffer, count)) return 0;
  return (unsigned char)buffer[0];
}

int TIOWin::SendRawData(const char* data, int length) {
  // A command was sent, as SendLine marks it, but no release is armed.
  lastCommand.clear();
  stateFlags &= ~0x200u;
  replyMark |= 0x20000000;
  LinkWrite(data, length);
  UpdatePortStateDisplay();
  return 1;
}

void TIOWin::SetWaitPrompt(int on, int connect) {
  int was = waitPrompt;
  waitPrompt = Flag(on);
  if (connect && !was && waitPrompt) ConnectTerminal(1, 512);
  TPxTrace::instance().Log(QV_TRACE_INFO, "SetWaitPrompt(); %s", waitPrompt ? "@WAITPROMPT ON" : "@WAITPROMPT OFF");
}

void TIOWin::SetPrompts(const char* list) {
  scriptPrompts.clear();
  for (const char* p = list; p && *p; p += strlen(p) + 1) scriptPrompts.push_back(p);
  roadListsLoaded &= ~(1 << 1);
  TPxTrace::instance().Log(QV_TRACE_INFO, "SetPrompts();");
}

void TIOWin::RestorePrompts() {
  scriptPrompts.clear();
  roadListsLoaded &= ~(1 << 1);
  TPxTrace::instance().Log(QV_TRACE_INFO, "RestorePrompts();");
}

void TIOWin::StopWaitTimer(int resume) {
  if (hWnd) ::KillTimer(hWnd, 34);
  RoadSeam("drop the macro's wait text");
  if (!waitingForMacro) return;
  waitingForMacro = 0;
  if (resume) UpdateTransmitDlg(18, 0, nullptr);
}

// ----------------------------------------------------- the frame's side

HWND TQuiskWin::OpenScriptWindow(const char* file, int channel) {
  char path[MAX_PATH] = "";
  if (!GetCmdFilePath(path, sizeof path, file)) lstrcpynA(path, file, sizeof path);
  TCFWin* win = FindCmdFileWin(path);
  if (!win) win = NewWindow(path, nullptr, channel && GetChannel(channel) ? channel : 0);
  return win ? win->Handle() : nullptr;
}

// ------------------------------------------ clock commands of the input window

std::string TViewWin::ClockCommand(int catii, const SYSTEMTIME& now) {
  static const char* const days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  char text[80];
  if (catii)
    sprintf(text, "CATII:DATE=%04d-%02d-%02d,TIME=%02d-%02d;", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute);
  else
    sprintf(text, "CACLS:DATE=%02d%02d%02d,TIME=%02d%02d,DAY=%s;", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
            now.wMinute, days[now.wDayOfWeek % 7]);
  return text;
}

// The local time comes through the transmission's clock, which tests set.
void TViewWin::InsertCaclsCommand(int kind) {
  SYSTEMTIME now;
  TDeadline::Clock(&now);
  std::string text = ClockCommand(0, now);
  PutClockCommand(kind, text.c_str(), (int)text.size());
}

void TViewWin::InsertCatiiCommand(int kind) {
  SYSTEMTIME now;
  TDeadline::Clock(&now);
  std::string text = ClockCommand(1, now);
  PutClockCommand(kind, text.c_str(), (int)text.size());
}

void TViewWin::PutClockCommand(int kind, const char* text, int length) {
  std::string command(text, length);
  if (kind == 11) {
    if (TIOWin* win = dynamic_cast<TIOWin*>(owner)) win->SendCommand(command.c_str(), 11, 1, 0);
    return;
  }
  InsertTextAtCaret(command.c_str());
  RoadSeam("scroll the caret into view");
}
