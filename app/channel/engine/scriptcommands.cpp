// The script commands of plug-ins: the table of requests and the
// operations only scripts use.
#include "scriptcommands.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "channelhost.h"
#include "channellogs.h"
#include "channeltraffic.h"
#include "channelstate.h"
#include "channelview.h"
#include "cmdroad.h"
#include "ncbind.h"
#include "pxtrace.h"
#include "scriptui.h"
#include "sounds.h"
#include "sendengine.h"
#include "transmitdriver.h"
#include "wordlists.h"
#include "xmodemtransfer.h"

namespace {

// What a request may pass: longer texts are refused, not cut, so that a
// script never acts on a name or a text other than the one it gave.
enum { MaxFileName = 259, MaxWaitTexts = 2047, MaxMessage = 2064, MaxAnswer = 2047 };

// Looks at no more than limit + 1 bytes, so a text without an end near by is not read far past the
// limit. A null text does not fit. With a limit of 259, a 259-character name passes and still has
// room for its terminator in the 260-byte buffers used here; one of 260 characters is refused.
bool Fits(const char* text, size_t limit) { return text && strnlen(text, limit + 1) <= limit; }

// Scripts may pass any number as a switch: 5 and -1 both become 1, only 0 stays 0.
int Flag(int number) { return number ? 1 : 0; }

// A directory of that name does not count as a file, so callers that go on to open or load the
// path do not stop at a folder.
bool Exists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A command line split as the C runtime splits it: blanks between
// arguments, double quotes around blanks.
std::vector<std::string> SplitCommandLine(const char* line) {
  // A quote toggles the quoted state and is dropped, wherever it stands in the argument. The line
  // run "a b"c gives two parts, run and a bc; a pair of quotes with nothing between gives an empty
  // part. A line of blanks gives no parts, which callers must check before taking the first.
  std::vector<std::string> parts;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string part;
    bool quoted = false;
    // A blank ends the argument only outside quotes; a quote left open takes the rest of the line
    // into this argument.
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

// The wait cursor for as long as a request runs.
class TWaitCursor {
 public:
  explicit TWaitCursor(TScriptUi& ui) : ui(ui) { ui.BeginWait(); }
  // Ending the wait in the destructor pairs it with BeginWait on each return path of a handler,
  // including the early refusals.
  ~TWaitCursor() { ui.EndWait(); }

 private:
  TScriptUi& ui;
};

}  // namespace

TScriptUi& TScriptCommands::Ui() const {
  // Channels without a script part share this one default object, so the callers use Ui() without
  // a null check. It must keep no state that belongs to one channel.
  static TScriptUi none;
  return parts.scriptUi ? *parts.scriptUi : none;
}

TChannelState& TScriptCommands::State() const { return StateOf(parts); }

// A sender set in the parts goes before the send engine. Handlers that use the send member
// directly, such as Break, do not go through this choice.
TSender& TScriptCommands::Sender() const { return parts.send ? *parts.send : send; }

TTransmitHooks& TScriptCommands::Hooks() const { return TransmitOf(parts); }

int TScriptCommands::LinkWrite(const char* data, int length) {
  // Without a link the result is 0, the same as a write that failed; SendFile's line mode
  // therefore retries and then gives up.
  return parts.link ? parts.link->Write(data, length) : 0;
}

int TScriptCommands::ScriptTransmitFile(int code, int number, void* record) {
  if (code != 5 || !record) return 0;
  // The record is read by fixed offsets: the file name starts at byte 4 and has 260 bytes, which
  // puts the display name at 4 + 260 = 264. The record must cover both fields, and a change of its
  // layout has to be made here too.
  const char* bytes = (const char*)record;
  char file[260], display[260];
  lstrcpynA(file, bytes + 4, sizeof file);
  lstrcpynA(display, bytes + 264, sizeof display);
  return Hooks().IncludeFile(file, 1, number, display);
}

// The requests, each a function of the channel's script commands and what
// the request brings; a code without a row is refused.
struct TScriptRows {
  struct Request {
    TScriptCommands& s;
    int code;
    int a;
    // data, text and buffer are the same pointer under three types. A handler picks the one that
    // fits its code: text to read, buffer for requests that write back, data for records. A null
    // from the script is null in all three, so each handler does its own check.
    void* data;
    const char* text;
    char* buffer;
  };
  // The @-command interpreter, whose operations the rows share.
  static TAtCommands& At(Request& r) { return r.s.send.At(); }
  static TChannelState& State(Request& r) { return r.s.State(); }
  static TScriptUi& Ui(Request& r) { return r.s.Ui(); }
  static TChannelHost& Host(Request& r) { return HostOf(r.s.parts); }
  // May be null, so the handlers test it before they use the level.
  static TTransmitState* Transmission(Request& r) { return r.s.Hooks().Transmission(); }
  typedef int (*Handler)(Request& r);
  struct Row {
    int code;
    Handler handler;
  };
  static const Row rows[];
  static int Run(TScriptCommands& s, int code, int a, void* data);
  // The switches that scripts set: the number counts as 0 or 1.
  static int Set(int& field, int value) {
    field = value;
    return 1;
  }

  // Number 1 closes, and needs no path.
  static int OpenLog(Request& r) {
    return r.a == 1 || Fits(r.text, MaxFileName) ? At(r).OpenLogFile(r.a, r.text, 0) : 0;
  }
  static int CopyLogName(Request& r) {
    // The number is the buffer's size, and the copy is cut to it with its terminator. The buffer
    // must also arrive with a first byte other than 0, or the request is refused and nothing is
    // written.
    if (!r.buffer || r.a <= 0 || !r.buffer[0] || !r.s.parts.logs) return 0;
    lstrcpynA(r.buffer, r.s.parts.logs->OutputName().c_str(), r.a);
    return 1;
  }
  static int DefineLabel(Request& r) {
    return Transmission(r) && r.text ? Transmission(r)->DefineLabel(r.text, r.a) : 0;
  }
  static int JumpToLabel(Request& r) { return Transmission(r) && r.text ? Transmission(r)->JumpToLabel(r.text) : 0; }
  static int Include(Request& r) {
    return Fits(r.text, MaxFileName) ? r.s.Hooks().IncludeFile(r.text, 1, Flag(r.a), nullptr) : 0;
  }
  static int EchoPrint(Request& r) { return Host(r).SetEchoPrint(r.a); }
  // 7 receives, 8 sends.
  static int XModem(Request& r) {
    // The name and the transfer's state are tested before anything is started, so a refused
    // request leaves the transmission as it was.
    if (!Fits(r.text, MaxFileName) || r.s.xmodem.GetXModemState() != 1) return 0;
    if (!Ui(r).StartXModem(r.text, r.code == 8, 0)) return 0;
    r.s.Hooks().UpdateTransmitDlg(8, 0, "Paused (X-modem file transfer)");
    // Set only once the transfer has started. EndXModemWait clears it and updates the transmit
    // dialog; without the mark it would return without that update.
    r.s.waitingForTransfer = 1;
    return 1;
  }
  static int SwitchChannel(Request& r) { return r.s.transmit.SwitchChannel(r.a); }
  static int Connect(Request& r) {
    r.s.Sender().ConnectTerminal(0, 512);
    return 1;
  }
  static int Release(Request& r) {
    r.s.Sender().ReleaseTerminal(0);
    return 1;
  }
  static int Break(Request& r) {
    r.s.send.BreakTerminal();
    return 1;
  }
  static int RawData(Request& r) {
    // Here the number is the byte count, so the data may hold zero bytes. With no data or a count
    // of 0 or less nothing is sent, and the request still answers 1.
    if (r.text && r.a > 0) r.s.SendRawData(r.text, r.a);
    return 1;
  }
  static int LocalLine(Request& r) {
    Ui(r).RefreshOutput();
    if (r.text) LinesOf(r.s.parts).WriteLocalLine(r.text);
    return 1;
  }
  // The number becomes the flags of ScriptMessage, which choose between a local line, an error, or
  // both.
  static int Message(Request& r) { return Fits(r.text, MaxMessage) ? r.s.ScriptMessage(r.a, r.text) : 0; }
  static int StopReading(Request& r) {
    if (!Transmission(r)) return 0;
    Transmission(r)->StopReading(0);
    return 1;
  }
  // 17 the newest loop, 18 the newest while.
  static int RemoveLoop(Request& r) {
    if (!Transmission(r)) return 0;
    Transmission(r)->RemoveLoopLabel(r.code == 17 ? 'L' : 'W');
    return 1;
  }
  static int RemoveEndWhile(Request& r) {
    if (!Transmission(r)) return 0;
    Transmission(r)->RemoveEndWhileLabels();
    return 1;
  }
  static int End(Request& r) {
    r.s.transmit.RequestStop();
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
    At(r).DelayTransmission(60L * r.a);
    return 1;
  }
  static int DelayUntil(Request& r) {
    if (!r.data) return 0;
    // The record is three LONGs in a row, handed on in that order.
    const LONG* t = (const LONG*)r.data;
    At(r).DelayUntil(t[0], t[1], t[2]);
    return 1;
  }
  static int AskVariable(Request& r) {
    if (!r.buffer || r.a <= 0) return 0;
    // The buffer brings two texts, one behind the other: the second starts just after the first
    // one's terminator. With NAME as the first text it starts at byte 5. Only this second text is
    // measured here; a script must always supply it, even if empty.
    const char* answer = r.buffer + strlen(r.buffer) + 1;
    if (!Fits(answer, MaxAnswer)) return 0;
    At(r).AskVariable(r.buffer, r.a);
    return 1;
  }
  static int Beep(Request& r) {
    PlayWarningBeep(r.text);
    return 1;
  }
  // The traffic switches go into the setup the channel uses, as the
  // @-commands' do: the common one reaches every channel on it.
  static int Switch(Request& r, int which) {
    SetTrafficSwitch(r.s.parts, which, Flag(r.a));
    return 1;
  }
  static int PauseError(Request& r) { return Switch(r, TChannelTraffic::SwPauseError); }
  static int BeepError(Request& r) { return Switch(r, TChannelTraffic::SwBeepError); }
  static int BeepReady(Request& r) { return Switch(r, TChannelTraffic::SwBeepReady); }
  static int AutoConfirm(Request& r) { return Switch(r, TChannelTraffic::SwAutoConfirm); }
  static int AutoRetry(Request& r) { return Switch(r, TChannelTraffic::SwAutoRetry); }
  static int DoComments(Request& r) { return Switch(r, TChannelTraffic::SwComments); }
  static int AutoRelease(Request& r) { return Switch(r, TChannelTraffic::SwAutoRelease); }
  static int AutoReconnect(Request& r) {
    // The choice is kept in two places, the channel's own state and the setup's switch. Both have
    // to change together, or the channel and its setup would disagree.
    Set(State(r).autoReconnect, Flag(r.a));
    return Switch(r, TChannelTraffic::SwAutoReconnect);
  }
  static int SingleStep(Request& r) {
    Switch(r, TChannelTraffic::SwPauseStep);
    // Turning single step on or off also drops a pause that was already pending in the running
    // transmission, if there is one.
    if (TTransmitState* level = Transmission(r)) level->DropPendingPause();
    return 1;
  }
  // OPTION +VAR and -VAR: in the setup, so that the script record's flag,
  // filled from it before each call into the plug-in, keeps the choice.
  static int UseVariables(Request& r) {
    // The switch is stored the other way round: number 1, use variables, writes 0 to
    // SwNoScriptVars, and number 0 writes 1.
    SetTrafficSwitch(r.s.parts, TChannelTraffic::SwNoScriptVars, !Flag(r.a));
    return 1;
  }
  static int LoadTemplate(Request& r) {
    if (!Fits(r.text, MaxFileName)) return 0;
    char path[260];
    // ExpandFilePath works in place, so the script's text is first copied to a local buffer. The
    // file is looked for only after the expansion, since the name as given may lack its directory.
    lstrcpynA(path, r.text, sizeof path);
    Host(r).ExpandFilePath(7, path, sizeof path);
    if (!Exists(path)) return 0;
    if (r.s.parts.traffic) r.s.parts.traffic->LoadTemplate(path);
    return 1;
  }
  static int OpenScriptWindow(Request& r) {
    // No text is allowed and opens the window with an empty name; only a name that is too long is
    // refused.
    if (r.text && !Fits(r.text, MaxFileName)) return 0;
    Ui(r).OpenScriptWindow(r.text ? r.text : "", r.a);
    return 1;
  }
  // 51 clears the script window, 52 adds a line, 53 saves it.
  static int ScriptWindow(Request& r) {
    if (r.code == 51) return Ui(r).ClearScriptWindow();
    if (r.code == 52) return Ui(r).AppendScriptLine(r.text ? r.text : "");
    return Ui(r).SaveScriptWindow();
  }
  static int WaitPrompt(Request& r) {
    // The second argument, 0, means that a script's switch never connects the terminal, unlike a
    // caller of SetWaitPrompt that passes connect.
    r.s.SetWaitPrompt(r.a, 0);
    return 1;
  }
  static int SetPrompts(Request& r) {
    r.s.words.SetPrompts((const char*)(INT_PTR)r.a);
    return 1;
  }
  static int RestorePrompts(Request& r) {
    r.s.words.RestorePrompts();
    return 1;
  }
  static int SendFile(Request& r) { return Fits(r.text, MaxFileName) ? r.s.SendFile(r.text, r.a) : 0; }
  static int Execute(Request& r) {
    if (!r.text) return 0;
    TWaitCursor wait(Ui(r));
    // WinExec reports success by a value above 31; 31 and below are errors. The script's number is
    // the show mode of the new window.
    return WinExec(r.text, r.a) > 31;
  }
  static int RunMacro(Request& r) {
    if (!Fits(r.text, MaxFileName)) return 0;
    if (!Host(r).RunMacro(r.text)) return 0;
    // The macro may be over by the time RunMacro returns. The wait is marked only while one still
    // runs, because StopWaitTimer is what ends it and a wait set after the macro's end could be
    // left standing.
    if (Host(r).IsMacroRunning()) {
      r.s.Hooks().UpdateTransmitDlg(7, 0, nullptr);
      r.s.waitingForMacro = 1;
    }
    return 1;
  }
  static int RunProgram(Request& r) {
    if (!r.text) return 0;
    TWaitCursor wait(Ui(r));
    std::vector<std::string> parts = SplitCommandLine(r.text);
    // A line of blanks splits into nothing; front() on an empty vector would be undefined.
    if (parts.empty()) return 0;
    std::string program = parts.front();
    parts.erase(parts.begin());
    return At(r).RunExternalProgram(program.c_str(), parts);
  }
  static int SwitchByName(Request& r) { return r.buffer ? Host(r).SwitchToChannelByName(r.buffer) : 0; }
  static int CloseByNumber(Request& r) { return r.buffer ? Host(r).CloseChannelByNumber(r.buffer) : 0; }
  static int SwitchNode(Request& r) {
    TWaitCursor wait(Ui(r));
    return r.s.SwitchNodeByName(r.text);
  }
  static int CloneChannel(Request& r) {
    TWaitCursor wait(Ui(r));
    // The count goes on by address, but of this local copy, so a changed count does not get back
    // to the script. What it gets is the name in the buffer and its first character as the result.
    int count = r.a;
    return r.s.CloneChannelFile(r.buffer, &count);
  }
  static int CreateForm(Request& r) { return r.text ? Ui(r).CreateScriptForm(r.text) : 0; }
  static int RunForm(Request& r) { return Ui(r).RunScriptForm(); }
  static int FormEdit(Request& r) { return r.data ? Ui(r).AddFormEdit((const TFormElement*)r.data) : 0; }
  static int FormSpin(Request& r) { return r.data ? Ui(r).AddFormSpin((const TFormElement*)r.data) : 0; }
  static int FormText(Request& r) { return r.data ? Ui(r).AddFormText((const TFormElement*)r.data) : 0; }
  static int FormChannels(Request& r) { return r.data ? Ui(r).AddFormChannelList((const TFormElement*)r.data) : 0; }
  static int FormCheckBox(Request& r) { return r.data ? Ui(r).AddFormCheckBox((const TFormElement*)r.data) : 0; }
  // Number 1 closes the script log, without a path; 2 opens it new, 3
  // appends.
  static int ScriptLog(Request& r) {
    if (!r.s.parts.logs) return 0;
    if (r.a == 1) {
      r.s.parts.logs->CloseScript();
      return 1;
    }
    if (!Fits(r.text, MaxFileName)) return 0;
    // The second argument asks for appending: 2 gives 0 and starts anew, while 3, and any number
    // besides 1 and 2, appends.
    return r.s.parts.logs->OpenScript(r.text, r.a != 2);
  }
};

// The codes have gaps (41 to 49, for example), so the table is searched by code and not indexed.
// Handlers that serve several codes, such as XModem for 7 and 8, tell them apart by the request's
// code; a new row for one of them needs its case in the handler.
const TScriptRows::Row TScriptRows::rows[] = {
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

int TScriptRows::Run(TScriptCommands& s, int code, int a, void* data) {
  Request r{s, code, a, data, (const char*)data, (char*)data};
  // The first row with the code wins, so a second row with the same code would never be reached.
  for (const Row& row : rows)
    if (row.code == code) return row.handler(r);
  return 0;
}

int TScriptCommands::ScriptCommand(int code, int a, void* data) {
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_DETAILED, "#%d: script command %d (%d)", parts.number, code, a);
  return TScriptRows::Run(*this, code, a, data);
}

// Bit 2 suppresses the local line, bit 1 raises an error, and bit 4 makes that error 4 instead of
// 2. So 0 only writes the line, 5 writes it and raises 4, 3 raises 2 without a line, and 2 does
// neither. The output is refreshed before the line is written.
int TScriptCommands::ScriptMessage(unsigned flags, const char* text) {
  if (!(flags & 2)) {
    Ui().RefreshOutput();
    LinesOf(parts).WriteLocalLine(("## " + std::string(text ? text : "")).c_str());
  }
  if (flags & 1) Hooks().RaiseError(text, (flags & 4) ? 4 : 2);
  return 1;
}

// The file's place: as given, then the command-file and log directories,
// then the program's search path.
static std::string FindSendFile(TChannelHost& host, const char* name) {
  if (Exists(name)) return name;
  // A name with a backslash or a colon already says where it belongs, so it is not joined to the
  // default directories.
  if (!strchr(name, '\\') && !strchr(name, ':')) {
    for (int type : {1, 6}) {
      char dir[260] = "";
      host.DefaultDirectory(type, dir);
      std::string path = std::string(dir) + (dir[0] && dir[strlen(dir) - 1] != '\\' ? "\\" : "") + name;
      if (dir[0] && Exists(path)) return path;
    }
  }
  char found[MAX_PATH];
  char* part = nullptr;
  // The search can also match a directory, hence the second test with Exists.
  if (SearchPathA(nullptr, name, nullptr, sizeof found, found, &part) && Exists(found)) return found;
  return "";
}

int TScriptCommands::SendFile(const char* name, int mode) {
  if (!name || !*name) return 0;
  std::string path = FindSendFile(HostOf(parts), name);
  if (path.empty()) return 0;
  // Messages are dispatched while the file goes out: another send on this
  // channel waits its turn, and a channel that closes meanwhile ends it.
  if (sendingFile) return 0;
  sendingFile = 1;
  // Gone: this engine went with its channel; nothing of it is touched.
  bool gone = false;
  // Taken before the loop, so that pump needs only this reference and the local flag, and does not
  // go through the engine once it may be gone.
  TScriptUi& ui = Ui();
  auto pump = [&]() {
    int next = ui.PumpWhileSending();
    // Two ways to stop are kept apart: PumpGone means this object no longer exists, while any
    // other answer except PumpGoOn ends the send with the engine still there to be tidied up.
    gone = next == TScriptUi::PumpGone;
    return next == TScriptUi::PumpGoOn;
  };
  int result = 1;
  FILE* file = fopen(path.c_str(), mode == 1 ? "r+b" : "rb");
  if (file) {
    if (mode == 1) {
      char chunk[1024];
      size_t got;
      // The bytes go out in pieces of up to 1024, with messages dispatched after each: a file of
      // 2500 bytes takes 1024, 1024 and 452.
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
        // A file that ends with a line feed yields no extra empty line, while a last line without
        // one is still sent. Empty lines inside the file do go out, as the send character alone.
        if (c == EOF && line.empty()) break;
        std::string bytes;
        const unsigned char* table = State().currentSend;
        // The characters are taken as unsigned so that those above 127 index the table's upper
        // half and not memory before it. Without a table they go out unchanged.
        for (unsigned char ch : line) bytes += (char)(table ? table[ch] : ch);
        bytes += (char)(parts.link ? parts.link->SendCharacter() : '\r');
        // The failures count anew for each line, so the limit applies to one line that stays
        // unwritten and not to the file as a whole.
        for (int failures = 0;;) {
          int written = LinkWrite(bytes.data(), (int)bytes.size());
          // The attempts count over the whole file, good writes included: every tenth one waits
          // 200 ms. A line that fails 50 times thus meets five waits, about one second in all,
          // before the send gives up.
          if (++attempts % 10 == 0) Sleep(200);
          // Tested before the write's result: after PumpGone neither the link nor the state may be
          // used again, and a stop counts even when this line was written.
          if (!pump()) {
            result = 0;
            break;
          }
          if (written) break;
          ++failures;
          TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_DETAILED, "# Transmit file failed %d times. Line: %s", failures,
                                   line.c_str());
          if (failures >= SendFileRetries) {
            // The channel stays unwritable: the rest is not sent and the
            // request fails.
            LinesOf(parts).WriteLocalLine(("## Transmit file stopped, line not sent: " + line).c_str());
            result = 0;
            break;
          }
        }
      }
    }
    fclose(file);
  }
  // Must come before the mark is cleared, as sendingFile is a member of the engine that has gone.
  // Up to here only locals are touched.
  if (gone) return 0;
  sendingFile = 0;
  PortOf(parts).UpdatePortStateDisplay();
  return result;
}

int TScriptCommands::SwitchNodeByName(const char* text) {
  if (!text || !*text || !PortOf(parts).IsConnected()) return 0;
  std::string name = text;
  // The blanks are cut at both ends only. A name of nothing but blanks has no first character to
  // find and is refused below, before substr would be given an invalid start.
  size_t first = name.find_first_not_of(" \t");
  size_t last = name.find_last_not_of(" \t");
  if (first == std::string::npos) return 0;
  name = name.substr(first, last - first + 1);
  static const char* const names[] = {"ACTIVE", "A", "B"};
  for (int i = 0; i < 3; ++i)
    if (!lstrcmpiA(name.c_str(), names[i])) return Ui().SwitchNodeConnection(i + 1);
  return 0;
}

int TScriptCommands::CloneChannelFile(char* buffer, int* count) {
  if (!buffer) return 0;
  // Cleared first, so that the failures below leave an empty name in the buffer and not the
  // script's old text.
  buffer[0] = 0;
  char path[MAX_PATH] = "";
  if (!Ui().ChannelFilePath(path) || !path[0]) return 0;
  // Nc.CloneChannelFile is a function pointer that may be unset; the request then fails like any
  // other clone that did not work.
  if (!Nc.CloneChannelFile || !Nc.CloneChannelFile(path, buffer, count)) return 0;
  // Through unsigned char, a name that starts with a character above 127 gives a positive result:
  // byte 0xC4 answers 196, not -60.
  return (unsigned char)buffer[0];
}

int TScriptCommands::SendRawData(const char* data, int length) {
  // A command was sent, as SendLine marks it, but no release is armed.
  TChannelState& s = State();
  s.lastCommand.clear();
  s.stateFlags &= ~(unsigned)CHS_COMMAND_ERROR;
  // The old command text and its error mark are cleared, and the reply is marked as awaited,
  // before the bytes go out. The result is 1 whatever the link answers.
  s.replyMark |= ReplyAwaited;
  LinkWrite(data, length);
  PortOf(parts).UpdatePortStateDisplay();
  return 1;
}

void TScriptCommands::SetWaitPrompt(int on, int connect) {
  TChannelState& s = State();
  int was = s.waitPrompt;
  s.waitPrompt = Flag(on);
  // Connects only when the switch goes from off to on; turning it on again while it is on does not
  // connect a second time.
  if (connect && !was && s.waitPrompt) Sender().ConnectTerminal(1, 512);
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_DETAILED, "SetWaitPrompt(); %s",
                           s.waitPrompt ? "@WAITPROMPT ON" : "@WAITPROMPT OFF");
}

int TScriptCommands::WaitPromptOn() const { return State().waitPrompt; }

void TScriptCommands::StopWaitTimer(int resume) {
  // The timer and the macro's wait text go even if no script is waiting; only the dialog update
  // below depends on the wait.
  Ui().KillWaitTimer();
  HostOf(parts).Macros().DropWaitText();
  if (!waitingForMacro) return;
  // Cleared before the dialog is updated, so a call that comes back here from the update finds no
  // wait and does not resume twice.
  waitingForMacro = 0;
  if (resume) Hooks().UpdateTransmitDlg(18, 0, nullptr);
}

void TScriptCommands::EndXModemWait(int ready) {
  Ui().KillWaitTimer();
  if (!waitingForTransfer) return;
  // As in StopWaitTimer, the mark goes first, so the end of one transfer is reported to the dialog
  // once. A transfer that did not finish whole leaves the text Paused there instead of resuming.
  waitingForTransfer = 0;
  if (ready)
    Hooks().UpdateTransmitDlg(18, 0, nullptr);
  else
    Hooks().UpdateTransmitDlg(25, 0, "Paused");
}
