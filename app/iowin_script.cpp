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

// The scan stops at limit + 1 characters, so a text without a terminator is not read past that
// point. Null fails. With MaxFileName, 259 characters pass and 260 fail, which leaves room for the
// terminator in the 260-byte path buffers.
bool Fits(const char* text, size_t limit) { return text && strnlen(text, limit + 1) <= limit; }

// A negative number also counts as 1, since the test is just for non-zero.
int Flag(int number) { return number ? 1 : 0; }

// A directory does not count as an existing file, so callers can go on to open the path as a file.
bool Exists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A command line split as the C runtime splits it: blanks between
// arguments, double quotes around blanks.
std::vector<std::string> SplitCommandLine(const char* line) {
  // A quote toggles the quoted state and is not copied, even in the middle of an argument: prog "a
  // b"c gives the two parts prog and a bc. A quote left open runs to the end of the line.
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
    // The part is stored even when it is empty, so a pair of quotes with nothing between them
    // keeps its place as an empty argument.
    parts.push_back(part);
  }
  return parts;
}

// The constructor shows the wait cursor and keeps the one it replaced, and the destructor puts
// that one back. A handler declares a local object, so its early returns restore the cursor too.
class TWaitCursor {
 public:
  TWaitCursor() : old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old); }

 private:
  HCURSOR old;
};

}  // namespace

// The record is read by fixed offsets: the file name starts at byte 4 and the display name at byte
// 264, which is 4 + 260. Both are copied with at most 259 characters and a terminator. Codes other
// than 5 and a null record return 0.
int TIOWin::ScriptTransmitFile(int code, int number, void* record) {
  if (code != 5 || !record) return 0;
  const char* bytes = (const char*)record;
  char file[260], display[260];
  lstrcpynA(file, bytes + 4, sizeof file);
  lstrcpynA(display, bytes + 264, sizeof display);
  return engine.transmit.IncludeFile(file, 1, number, display);
}

// The requests, each a function of the channel window and what the
// request brings; a code without a row is refused.
struct TScriptCommands {
  // The one pointer a script passes is held here as data, as read-only text and as a writable
  // buffer, and a handler uses the view that suits its request. Run does not test the pointer, so
  // a handler has to deal with null itself or pass it to a method that does.
  struct Request {
    TIOWin& win;
    int code;
    int a;
    void* data;
    const char* text;
    char* buffer;
  };
  // The @-command interpreter, whose operations the rows share.
  static TAtCommands& At(Request& r) { return r.win.engine.send.At(); }
  // What a handler returns goes back to the script unchanged through Run and ScriptCommand.
  typedef int (*Handler)(Request& r);
  struct Row {
    int code;
    Handler handler;
  };
  static const Row rows[];
  static int Run(TIOWin& win, int code, int a, void* data);
  // The switches that scripts set: the number counts as 0 or 1.
  static int Set(int& field, int value) {
    // The result is 1 even when the switch is set to 0: it tells that the request was accepted,
    // not the new state.
    field = value;
    return 1;
  }

  static int OpenLog(Request& r) { return Fits(r.text, MaxFileName) ? At(r).OpenLogFile(r.a, r.text, 0) : 0; }
  // The number is the size of the buffer. The buffer must also hold a non-empty string on entry,
  // or the request is refused before anything is written. A longer log name is cut to a - 1
  // characters.
  static int CopyLogName(Request& r) {
    if (!r.buffer || r.a <= 0 || !r.buffer[0]) return 0;
    lstrcpynA(r.buffer, r.win.logs.OutputName().c_str(), r.a);
    return 1;
  }
  // Labels belong to a transmission, so the pointer is tested before use and the request returns 0
  // when there is none.
  static int DefineLabel(Request& r) {
    return r.win.Transmission() && r.text ? r.win.Transmission()->DefineLabel(r.text, r.a) : 0;
  }
  static int JumpToLabel(Request& r) {
    return r.win.Transmission() && r.text ? r.win.Transmission()->JumpToLabel(r.text) : 0;
  }
  // This ends in the same IncludeFile call as ScriptTransmitFile, but the number is reduced to 0
  // or 1 and no display name is given.
  static int Include(Request& r) {
    return Fits(r.text, MaxFileName) ? r.win.engine.transmit.IncludeFile(r.text, 1, Flag(r.a), nullptr) : 0;
  }
  static int EchoPrint(Request& r) { return DispatchCall("SetEchoPrint " + std::to_string(r.a)); }
  // 7 receives, 8 sends.
  static int XModem(Request& r) {
    // The transfer state must be 1 before a transfer is started, and a null or too long name is
    // refused.
    if (!Fits(r.text, MaxFileName) || r.win.GetXModemState() != 1) return 0;
    if (!r.win.StartXModem(r.text, r.code == 8, 0)) return 0;
    // The dialog is told of the pause and the flag is set just after the transfer has started.
    // Done earlier, a failed start would leave the window waiting for a transfer that does not
    // exist.
    r.win.UpdateTransmitDlg(8, 0, "Paused (X-modem file transfer)");
    r.win.waitingForTransfer = 1;
    return 1;
  }
  static int SwitchChannel(Request& r) { return r.win.engine.transmit.SwitchChannel(r.a); }
  static int Connect(Request& r) {
    r.win.ConnectTerminal(0, 512);
    return 1;
  }
  static int Release(Request& r) {
    r.win.engine.send.ReleaseTerminal(0);
    return 1;
  }
  static int Break(Request& r) {
    r.win.engine.send.BreakTerminal();
    return 1;
  }
  // The length comes from the number and not from a terminator, so the data may contain zero
  // bytes. The request returns 1 even when there was nothing to send.
  static int RawData(Request& r) {
    if (r.text && r.a > 0) r.win.SendRawData(r.text, r.a);
    return 1;
  }
  // The output window is invalidated even when no text came with the request.
  static int LocalLine(Request& r) {
    if (r.win.output) r.win.output->Invalidate();
    if (r.text) r.win.WriteLocalLine(r.text);
    return 1;
  }
  static int Message(Request& r) { return Fits(r.text, MaxMessage) ? r.win.ScriptMessage(r.a, r.text) : 0; }
  static int StopReading(Request& r) {
    if (!r.win.Transmission()) return 0;
    r.win.Transmission()->StopReading(0);
    return 1;
  }
  // 17 the newest loop, 18 the newest while.
  static int RemoveLoop(Request& r) {
    if (!r.win.Transmission()) return 0;
    r.win.Transmission()->RemoveLoopLabel(r.code == 17 ? 'L' : 'W');
    return 1;
  }
  static int RemoveEndWhile(Request& r) {
    if (!r.win.Transmission()) return 0;
    r.win.Transmission()->RemoveEndWhileLabels();
    return 1;
  }
  static int End(Request& r) {
    r.win.ScriptSetEndFlag();
    return 1;
  }
  static int Pause(Request& r) {
    At(r).ScriptPause(r.a, r.text);
    return 1;
  }
  static int Resume(Request& r) {
    At(r).ScriptResume(r.a);
    return 1;
  }
  static int Confirm(Request& r) {
    At(r).ScriptConfirm(r.a, r.text ? r.text : "");
    return 1;
  }
  static int WaitTexts(Request& r) { return Fits(r.text, MaxWaitTexts) ? At(r).SetWaitTexts(r.text) : 0; }
  static int DelaySeconds(Request& r) {
    At(r).DelayTransmission(r.a);
    return 1;
  }
  static int DelayMinutes(Request& r) {
    // The engine's delay is in seconds, as in the request above: 5 minutes become 300.
    At(r).DelayTransmission(60L * r.a);
    return 1;
  }
  static int DelayUntil(Request& r) {
    if (!r.data) return 0;
    // The data must point to three consecutive LONG values, 12 bytes in all. Their number cannot
    // be checked here.
    const LONG* t = (const LONG*)r.data;
    At(r).DelayUntil(t[0], t[1], t[2]);
    return 1;
  }
  static int AskVariable(Request& r) {
    if (!r.buffer || r.a <= 0) return 0;
    // The buffer holds two strings back to back, and the second starts after the first one's
    // terminator. For a first string of 5 characters the second begins at offset 6. A script must
    // supply both terminators, as the second string is read even if it is meant to be empty.
    const char* answer = r.buffer + strlen(r.buffer) + 1;
    if (!Fits(answer, MaxAnswer)) return 0;
    At(r).AskVariable(r.buffer, r.a);
    return 1;
  }
  static int Beep(Request&) {
    RoadSeam("warning beep");
    MessageBeep(MB_ICONEXCLAMATION);
    return 1;
  }
  static int PauseError(Request& r) { return Set(r.win.traffic.pauseError, Flag(r.a)); }
  static int BeepError(Request& r) { return Set(r.win.traffic.beepError, Flag(r.a)); }
  static int BeepReady(Request& r) { return Set(r.win.Breakpoints().beepReady, Flag(r.a)); }
  static int AutoConfirm(Request& r) { return Set(r.win.traffic.autoConfirm, Flag(r.a)); }
  static int AutoRetry(Request& r) { return Set(r.win.traffic.autoRetry, Flag(r.a)); }
  static int DoComments(Request& r) { return Set(r.win.Breakpoints().doComments, Flag(r.a)); }
  static int AutoRelease(Request& r) { return Set(r.win.traffic.autoRelease, Flag(r.a)); }
  static int AutoReconnect(Request& r) { return Set(r.win.autoReconnect, Flag(r.a)); }
  static int SingleStep(Request& r) {
    r.win.Breakpoints().singleStep = Flag(r.a);
    RoadSeam("drop the pending pause message");
    return 1;
  }
  // The field has the opposite sense of the request, so number 1 stores 0 and number 0 stores 1.
  static int UseVariables(Request& r) { return Set(r.win.ignoreVariables, !Flag(r.a)); }
  static int LoadTemplate(Request& r) {
    if (!Fits(r.text, MaxFileName)) return 0;
    char path[260];
    // The path is expanded in a local copy because ExpandFilePath gets a writable buffer, and the
    // script's own text must stay as it is. The length test above ensures that this copy cuts
    // nothing.
    lstrcpynA(path, r.text, sizeof path);
    r.win.host.ExpandFilePath(7, path, sizeof path);
    if (!Exists(path)) return 0;
    RoadSeam("traffic setup: load template");
    return 1;
  }
  static int OpenScriptWindow(Request& r) {
    // A missing text is accepted and becomes an empty name, while a text that is too long is
    // refused.
    if (r.text && !Fits(r.text, MaxFileName)) return 0;
    // The handle may be null when no window could be opened, and the request still returns 1.
    // Codes 51 to 53 therefore test the handle again before they use it.
    r.win.scriptWindow = r.win.host.OpenScriptWindow(r.text ? r.text : "", r.a);
    return 1;
  }
  // 51 clears the script window, 52 adds a line, 53 closes it.
  static int ScriptWindow(Request& r) {
    // The handle is kept between requests and the window can be closed in the meantime, so
    // IsWindow is asked as well.
    if (!r.win.scriptWindow || !IsWindow(r.win.scriptWindow)) return 0;
    // The cast gives null when the handle belongs to no known window object or to one of another
    // class, and the request is then refused.
    TCFWin* win = dynamic_cast<TCFWin*>(TWin::GetWin(r.win.scriptWindow));
    if (!win) return 0;
    // Closing comes before the view is looked up, so it works even when the window has no active
    // view or document.
    if (r.code == 53) {
      win->Command(53, 0);
      return 1;
    }
    TViewWin* view = win->GetActiveView();
    if (!view || !view->GetDocument()) return 0;
    if (r.code == 51) {
      view->GetDocument()->Clear();
      view->GetDocument()->InitEmpty();
      view->Invalidate();
    } else {
      view->AppendLine(r.text ? r.text : "");
    }
    // Clearing and adding a line both end here, so either one marks the window as modified.
    win->Modified(1);
    return 1;
  }
  static int WaitPrompt(Request& r) {
    // The second argument is 0, so switching the prompt wait on from a script does not connect the
    // terminal.
    r.win.SetWaitPrompt(r.a, 0);
    return 1;
  }
  static int SetPrompts(Request& r) {
    r.win.engine.words.SetPrompts((const char*)(INT_PTR)r.a);
    return 1;
  }
  static int RestorePrompts(Request& r) {
    r.win.engine.words.RestorePrompts();
    return 1;
  }
  static int SendFile(Request& r) { return Fits(r.text, MaxFileName) ? r.win.SendFile(r.text, r.a) : 0; }
  static int Execute(Request& r) {
    if (!r.text) return 0;
    TWaitCursor wait;
    // WinExec reports success with a value above 31, and the comparison turns that into 1 or 0.
    // The number is its show mode.
    return WinExec(r.text, r.a) > 31;
  }
  static int RunMacro(Request& r) {
    if (!Fits(r.text, MaxFileName)) return 0;
    if (!DispatchCall(std::string("RunMacro ") + r.text)) return 0;
    // The lookup comes first, so DispatchAnswer is asked only when a result is registered under
    // that name. If the macro is still running, the window notes that it waits for it;
    // StopWaitTimer ends that wait.
    if (DispatchSeams.results.count("MacroRunning") && DispatchAnswer("MacroRunning")) {
      r.win.UpdateTransmitDlg(7, 0, nullptr);
      r.win.waitingForMacro = 1;
    }
    return 1;
  }
  static int RunProgram(Request& r) {
    if (!r.text) return 0;
    TWaitCursor wait;
    std::vector<std::string> parts = SplitCommandLine(r.text);
    // A line of blanks splits into no parts, and front() on an empty vector is undefined, so this
    // test must come first.
    if (parts.empty()) return 0;
    std::string program = parts.front();
    // The program name is taken off the list, so what remains are its arguments.
    parts.erase(parts.begin());
    return At(r).RunExternalProgram(program.c_str(), parts);
  }
  static int SwitchByName(Request& r) {
    return r.text ? DispatchCall(std::string("SwitchToChannelByName ") + r.text) : 0;
  }
  static int CloseByNumber(Request& r) {
    return r.text ? DispatchCall(std::string("CloseChannelByNumber ") + r.text) : 0;
  }
  static int SwitchNode(Request& r) {
    TWaitCursor wait;
    // The text may be null here, because SwitchNodeByName tests it.
    return r.win.SwitchNodeByName(r.text);
  }
  static int CloneChannel(Request& r) {
    TWaitCursor wait;
    // The number is the buffer size and is passed on by address. A change made to it stays in this
    // local copy and does not reach the script.
    int count = r.a;
    return r.win.CloneChannelFile(r.buffer, &count);
  }
  // The form requests build on one another: code 70 creates the form, 72 to 76 add elements to it,
  // and 71 shows and then deletes it. Adding or running without a form returns 0.
  static int CreateForm(Request& r) { return r.text ? r.win.CreateScriptForm(r.text) : 0; }
  static int RunForm(Request& r) { return r.win.RunScriptForm(); }
  // The data is taken as a TFormElement without a check of its kind. The script must pass a record
  // laid out for that type, and just null is refused.
  static int FormEdit(Request& r) { return r.data ? r.win.AddFormEdit((const TFormElement*)r.data) : 0; }
  static int FormSpin(Request& r) { return r.data ? r.win.AddFormSpin((const TFormElement*)r.data) : 0; }
  static int FormText(Request& r) { return r.data ? r.win.AddFormText((const TFormElement*)r.data) : 0; }
  static int FormChannels(Request& r) { return r.data ? r.win.AddFormChannelList((const TFormElement*)r.data) : 0; }
  static int FormCheckBox(Request& r) { return r.data ? r.win.AddFormCheckBox((const TFormElement*)r.data) : 0; }
  // Number 1 closes the script log; else it is opened on the file.
  static int ScriptLog(Request& r) {
    // The name is tested before the number, so closing the log needs a text as well: number 1 with
    // a null text returns 0.
    if (!Fits(r.text, MaxFileName)) return 0;
    if (r.a == 1) {
      r.win.logs.CloseScript();
      return 1;
    }
    return r.win.logs.OpenScript(r.text);
  }
};

// Codes 7 and 8, 17 and 18, and 51 to 53 share handlers that tell them apart by r.code, so
// renumbering one of these rows means changing its handler too. The codes have gaps, which is why
// the table is searched and not indexed.
const TScriptCommands::Row TScriptCommands::rows[] = {
    {1, OpenLog},
    {2, CopyLogName},
    {3, DefineLabel},
    {4, JumpToLabel},
    {5, Include},
    {6, EchoPrint},
    {7, XModem},
    {8, XModem},
    {9, SwitchChannel},
    {10, Connect},
    {11, Release},
    {12, Break},
    {13, RawData},
    {14, LocalLine},
    {15, Message},
    {16, StopReading},
    {17, RemoveLoop},
    {18, RemoveLoop},
    {19, RemoveEndWhile},
    {20, End},
    {21, Pause},
    {22, Resume},
    {23, Confirm},
    {24, WaitTexts},
    {25, DelaySeconds},
    {26, DelayMinutes},
    {27, DelayUntil},
    {28, AskVariable},
    {29, Beep},
    {30, PauseError},
    {31, BeepError},
    {32, BeepReady},
    {33, AutoConfirm},
    {34, AutoRetry},
    {35, DoComments},
    {36, AutoRelease},
    {37, AutoReconnect},
    {38, SingleStep},
    {39, UseVariables},
    {40, LoadTemplate},
    {50, OpenScriptWindow},
    {51, ScriptWindow},
    {52, ScriptWindow},
    {53, ScriptWindow},
    {54, WaitPrompt},
    {55, SetPrompts},
    {56, RestorePrompts},
    {57, SendFile},
    {60, Execute},
    {61, RunMacro},
    {62, RunProgram},
    {63, SwitchByName},
    {64, CloseByNumber},
    {65, SwitchNode},
    {66, CloneChannel},
    {70, CreateForm},
    {71, RunForm},
    {72, FormEdit},
    {73, FormSpin},
    {74, FormText},
    {75, FormChannels},
    {76, FormCheckBox},
    {90, ScriptLog},
};

// The first row with the code wins, so a second row for the same code would not be reached. A code
// that no row has returns 0.
int TScriptCommands::Run(TIOWin& win, int code, int a, void* data) {
  Request r{win, code, a, data, (const char*)data, (char*)data};
  for (const Row& row : rows)
    if (row.code == code) return row.handler(r);
  return 0;
}

// The request is logged before the table is searched, so refused codes show up in the trace as
// well.
int TIOWin::ScriptCommand(int code, int a, void* data) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: script command %d (%d)", number, code, a);
  return TScriptCommands::Run(*this, code, a, data);
}

// The flags are bits. Bit 2 leaves out the local line, bit 1 raises an error, and bit 4 makes the
// error's second argument 4 instead of 2. So 0 writes just the line, 3 raises an error with 2 and
// writes nothing locally, and 5 does both, with 4.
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
static std::string FindSendFile(TChannelHost& host, const char* name) {
  if (Exists(name)) return name;
  // A name with a backslash or a colon already says where it belongs, so the default directories
  // are tried for bare names only.
  if (!strchr(name, '\\') && !strchr(name, ':')) {
    for (int type : {1, 6}) {
      char dir[260] = "";
      host.DefaultDirectory(type, dir);
      // A backslash is added unless the directory already ends in one. The test of dir[0] comes
      // first, since an empty string has no last character to look at.
      std::string path = std::string(dir) + (dir[0] && dir[strlen(dir) - 1] != '\\' ? "\\" : "") + name;
      if (dir[0] && Exists(path)) return path;
    }
  }
  char found[MAX_PATH];
  char* part = nullptr;
  if (SearchPathA(nullptr, name, nullptr, sizeof found, found, &part) && Exists(found)) return found;
  return "";
}

// Mode 1 sends the file's bytes as they are in chunks of up to 1024, and other modes send it line
// by line through the translation table with retries. The result is 0 when no file is found, when
// a send is already running, when the channel closes, or when a line uses up its retries.
int TIOWin::SendFile(const char* name, int mode) {
  if (!name || !*name) return 0;
  std::string path = FindSendFile(host, name);
  if (path.empty()) return 0;
  // Messages are dispatched while the file goes out: another send on this
  // channel waits its turn, and a channel that closes meanwhile ends it.
  if (sendingFile) return 0;
  // The mark must be set before the first pump, because a message dispatched there can lead back
  // into this method.
  sendingFile = 1;
  // The handle is copied because the window object may be gone once messages have been dispatched,
  // and the copy can still be tested then.
  HWND self = hWnd;
  auto pump = [&]() {
    host.PumpMessages();
    // IsWindow is asked before the members are read, since they must not be touched once the
    // window is destroyed. A channel that had no window at the start is not checked and keeps
    // sending.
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
        // End of file with nothing collected means the last line ended in a newline, so no extra
        // empty line is sent. A last line without a newline still goes out, and an empty line
        // inside the file is sent as the send character alone.
        if (c == EOF && line.empty()) break;
        std::string bytes;
        // The unsigned type keeps bytes above 127 from becoming negative indexes. Without a table
        // the bytes go out unchanged.
        for (unsigned char ch : line) bytes += (char)(currentSend ? currentSend[ch] : ch);
        // The send character is added after the translation, so the table does not alter it.
        bytes += (char)targetLink->SendCharacter();
        for (int failures = 0;;) {
          int written = LinkWrite(bytes.data(), (int)bytes.size());
          // The counter runs over the whole file, retries included, so writes 10, 20, 30 and so on
          // are followed by a pause of 200 ms.
          if (++attempts % 10 == 0) Sleep(200);
          // Messages are pumped before the result of the write is looked at, so a closed channel
          // ends the send even after a successful write.
          if (!pump()) {
            result = 0;
            break;
          }
          if (written) break;
          // Failures are counted per line and start again at 0 for the next one, unlike attempts.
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
  // When the window was destroyed during the send, the method leaves here without touching
  // members. This must stay ahead of the reset of sendingFile.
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
  // A text of blanks has no first character to keep, and substr would throw with that position.
  if (first == std::string::npos) return 0;
  name = name.substr(first, last - first + 1);
  static const char* const names[] = {"ACTIVE", "A", "B"};
  for (int i = 0; i < 3; ++i)
    if (!lstrcmpiA(name.c_str(), names[i])) return SwitchNodeConnection(i + 1);
  return 0;
}

int TIOWin::CloneChannelFile(char* buffer, int* count) {
  if (!buffer) return 0;
  // The buffer is emptied first, so a script finds an empty string in it when the clone fails.
  buffer[0] = 0;
  char path[MAX_PATH] = "";
  if (!GetChannelFileName(channel, path, 1) || !path[0]) return 0;
  // The function pointer may be null, so it is tested before the call.
  if (!Nc.CloneChannelFile || !Nc.CloneChannelFile(path, buffer, count)) return 0;
  // The result is the first byte of what was written, so an empty buffer counts as failure. The
  // cast keeps a byte above 127 from turning negative.
  return (unsigned char)buffer[0];
}

// The data goes straight to the link, without the send engine or the translation table. The reply
// state is set before the write, and the result is 1 whatever the write returned.
int TIOWin::SendRawData(const char* data, int length) {
  // A command was sent, as SendLine marks it, but no release is armed.
  lastCommand.clear();
  stateFlags &= ~(unsigned)CHS_COMMAND_ERROR;
  replyMark |= ReplyAwaited;
  LinkWrite(data, length);
  UpdatePortStateDisplay();
  return 1;
}

void TIOWin::SetWaitPrompt(int on, int connect) {
  int was = waitPrompt;
  waitPrompt = Flag(on);
  // The terminal is connected just on the change from off to on, so repeating the request while
  // the wait is on does not connect again.
  if (connect && !was && waitPrompt) ConnectTerminal(1, 512);
  TPxTrace::instance().Log(QV_TRACE_INFO, "SetWaitPrompt(); %s", waitPrompt ? "@WAITPROMPT ON" : "@WAITPROMPT OFF");
}

void TIOWin::StopWaitTimer(int resume) {
  if (hWnd) ::KillTimer(hWnd, 34);
  RoadSeam("drop the macro's wait text");
  // The timer is stopped in any case, but the rest runs only while the window waits for a macro.
  // Since the flag is cleared first, a second call does not send the resume event again.
  if (!waitingForMacro) return;
  waitingForMacro = 0;
  if (resume) UpdateTransmitDlg(18, 0, nullptr);
}

// ----------------------------------------------------- the frame's side

HWND TQuiskWin::OpenScriptWindow(const char* file, int channel) {
  char path[MAX_PATH] = "";
  // If no command file path can be made from the name, the name is used as given.
  if (!GetCmdFilePath(path, sizeof path, file)) lstrcpynA(path, file, sizeof path);
  // A window already open on that path is reused, so asking twice for the same file does not open
  // it twice.
  TCFWin* win = FindCmdFileWin(path);
  // An unknown channel number is replaced by 0 before the window is created.
  if (!win) win = NewWindow(path, nullptr, channel && GetChannel(channel) ? channel : 0);
  return win ? win->Handle() : nullptr;
}

// ------------------------------------------ clock commands of the input window

std::string TViewWin::ClockCommand(int catii, const SYSTEMTIME& now) {
  // The order follows wDayOfWeek, where 0 is Sunday. The remainder by 7 below keeps the index
  // inside the table.
  static const char* const days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  char text[80];
  // The two forms differ in their separators: 14:07 becomes TIME=14-07 for CATII and TIME=1407 for
  // CACLS. CACLS also takes the year with two digits and adds the day's name.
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
  // The macro kind sends the command through the channel window that owns the view. If the owner
  // is of another class, nothing is sent and nothing is inserted. Other kinds put the text at the
  // caret and do not send it.
  if (kind == SendKindMacro) {
    if (TIOWin* win = dynamic_cast<TIOWin*>(owner)) win->SendCommand(command.c_str(), SendKindMacro, 1, 0);
    return;
  }
  InsertTextAtCaret(command.c_str());
  RoadSeam("scroll the caret into view");
}
