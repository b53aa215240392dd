// Opening channels into channel windows: by the browser, the wizard, a file
// or directory name, a parameter text, a template or a copy; the channel
// numbers and the shared channel file of launched tools.
#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "cfwin.h"
#include "cmdfileviews.h"
#include "prefs.h"
#include "edithooks.h"
#include "chanhost.h"
#include "chanpages.h"
#include "chanrec.h"
#include "cmdroad.h"
#include "iowin.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "recent.h"
#include "statwin.h"
#include "textutil.h"
#include "traffic.h"
#include "viewwin.h"

namespace {

// Keys of two stored records: the first is looked up in DesktopList by channel number, the second
// is written into a shared channel file.
const GUID kChannelDesktopRecord = {0x24A8AFC2, 0xA138, 0x11D1, {0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const GUID kSharedChannelRecord = {0xF520DD42, 0x97E4, 0x11D1, {0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// The number of bytes before the identity text in a desktop record. AllocateChannelNumber reads
// the text from this offset.
enum { DesktopRecordHead = 376 };

// The editor finds the frame's channel windows by number, sends a
// command-file window's lines through them, and takes the kind of a line
// from the channel's target driver and the completion list from its
// command catalogue; a block of several lines is transmitted from the view.
class TFrameEditChannels : public TEditChannels {
 public:
  // The 1 says that a window took the text, not that the command succeeded; the result of
  // SendOrInsert is not looked at.
  int SendCommand(int number, const char* text, int kind) override {
    TIOWin* win = ChannelWindow(number);
    if (!win || !text) return 0;
    win->SendOrInsert(text, kind, 1);
    return 1;
  }
  // A channel that transmits already refuses, and the view is free again.
  int TransmitView(int number, TViewWin* view, int) override {
    TIOWin* win = ChannelWindow(number);
    if (!view) return 0;
    if (!win || win->Engine().transmit.Transmission() || win->TransmissionState()) {
      view->SetTransmitMark(TCmdFileViews::MarkEnded);
      return 0;
    }
    return win->Engine().transmit.TransmitView(view, view->TransmitFirstLine(), view->TransmitLastLine());
  }
  TIOWin* ChannelWindow(int number) override {
    // Number 0 is refused here because slot 0 of the table stands for the current channel, and an
    // editor window without a channel must not reach it by accident. Negative numbers are stopped
    // before the cast to unsigned would make them large.
    return QuiskFrame && number > 0 && (unsigned)number <= QuiskFrame->ChannelLimit()
               ? QuiskFrame->GetChannel((unsigned)number)
               : nullptr;
  }
  TMdiWin* ChannelMdiWindow(int number) override { return ChannelWindow(number); }
  int ClassifyLine(int number, const char* text) override {
    TIOWin* win = ChannelWindow(number);
    // Without a channel window or a text the line counts as kind 1.
    return win && text ? win->Link().ClassifyPrintoutLine(text) : 1;
  }
  // The completion list takes the codes of the channel's loaded catalogue.
  int HasCommandList(int number) override {
    TIOWin* win = ChannelWindow(number);
    // Both tests are needed: the state must be Loaded and there must be a catalogue to take the
    // codes from.
    return win && win->CommandModels().State() == TChannelModels::Loaded && win->CommandModels().Catalogue();
  }
  int FillCommandList(int number, HWND listBox) override {
    TIOWin* win = ChannelWindow(number);
    return win ? win->FillCommandList(listBox) : 0;
  }
  int FindCommandTitle(int number, const char* line, char* out, int size, int* first, int* last) override {
    TIOWin* win = ChannelWindow(number);
    return win ? win->FindCommandModel(line, out, size, first, last) : 0;
  }
  // A window of a closed channel searches with the program's result words.
  int MatchErrorWord(int number, const char* line) override {
    TIOWin* win = number > 0 ? ChannelWindow(number) : nullptr;
    const char* word = win ? win->Engine().receive.MatchWordList(line) : FindResultWord(line);
    // The editor gets the length of the word found, with 0 for no match.
    return word ? (int)strlen(word) : 0;
  }
};
// Lives as long as the program, since its address is handed to TEditHooks.
TFrameEditChannels frameEditChannels;

// A command-file window's line breakpoints live in the traffic setup of its
// channel (else the common one), which the editor does not know.
TMdiWin* OwnerOf(TViewWin* view) { return view ? view->GetOwner() : nullptr; }

// Needs a channel window: without one it returns 0 and no breakpoint is changed, while
// HasBreakpointHook can still answer from the common setup.
int ToggleBreakpointHook(TViewWin* view, int channel, int line) {
  TMdiWin* window = OwnerOf(view);
  TIOWin* win = QuiskFrame && channel > 0 ? QuiskFrame->GetChannel((unsigned)channel) : nullptr;
  if (!window || !win) return 0;
  int done = win->AddBreakpoint(window, window->FileName(), line);
  // Every channel on the common setup transmits with its own copy.
  if (done && win->ChannelTraffic().UsesCommonTraffic()) QuiskFrame->ReapplyTrafficToAll();
  return done;
}

int HasBreakpointHook(TViewWin* view, int channel, int line) {
  TMdiWin* window = OwnerOf(view);
  if (!window || !QuiskFrame) return 0;
  TIOWin* win = channel > 0 ? QuiskFrame->GetChannel((unsigned)channel) : nullptr;
  const TTrafficSetup* setup = win ? win->ChannelTraffic().GetTrafficSetup() : nullptr;
  // A view without a channel, or a channel without a setup of its own, is judged by the common
  // breakpoints.
  if (!setup) setup = CommonTrafficSetup();
  return setup && setup->HasLineBreakpoint(window->FileName(), line);
}

// The window's breakpoints follow its edited lines; a channel's
// transmission reads its own copy, so it is given the new one.
int BreakpointLinesHook(TViewWin* view, int first, int count) {
  TMdiWin* window = OwnerOf(view);
  if (!window || !QuiskFrame) return 0;
  int channel = window->ChannelNumber();
  TIOWin* win = channel > 0 ? QuiskFrame->GetChannel((unsigned)channel) : nullptr;
  TTrafficSetup* setup = win ? win->ChannelTraffic().GetTrafficSetup() : nullptr;
  // Worked out before the common setup is filled in below, while a null setup still tells that the
  // channel has none. A setup that is not null implies a win that is not null, so the second test
  // cannot meet a null window.
  const bool common = !setup || win->ChannelTraffic().UsesCommonTraffic();
  if (!setup) setup = CommonTrafficSetup();
  // When no breakpoint had to be changed, nothing is saved and no transmission is given a new
  // copy.
  if (!setup || !setup->ShiftLineBreakpoints(window->FileName(), first, count)) return 0;
  // The shifted lines are stored first and then handed to this channel; when the setup is the
  // common one, the other channels get it as well.
  setup->SaveBreakpoints(win ? win->ChannelTraffic().GetSetupOwner(common) : nullptr);
  if (win) win->ChannelTraffic().ApplyTrafficToRoad();
  if (common) QuiskFrame->ReapplyTrafficToAll();
  return 1;
}

// The naming module is loaded with the first channel; the slot that holds
// each channel's window is taken once.
int EnsureNaming() {
  // Runs at the start of each way to open a channel. The editor's hooks are set before the module
  // is loaded, so they are in place even if loading fails and 0 is returned.
  TEditHooks::SetChannels(&frameEditChannels);
  TEditHooks::hooks[TEditHooks::FileSavedNotice] = FileSavedHook;
  if (!Nc.Load()) return 0;
  // A negative slot means none is held. StartCommunication may have taken one already, and taking
  // another here would overwrite its number and lose it.
  if (TIOWin::LocalDataSlot < 0 && Nc.AllocIndex) TIOWin::LocalDataSlot = Nc.AllocIndex();
  RegisterChannelPageProviders(ProgramPagesHost());
  return 1;
}

// Puts the old cursor back when the scope ends, so the early returns of the open methods need no
// code for it.
struct TWaitCursor {
  HCURSOR old;
  TWaitCursor() : old(SetCursor(LoadCursorA((LPCSTR)IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old); }
};

std::string IdentityText(HCHANNEL channel) {
  if (!Nc.GetChannelProp) return std::string();
  // The first call, with no buffer, asks for the size; the second reads the text. A size of 0
  // means there is no identity.
  unsigned size = Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, nullptr, 0);
  if (!size) return std::string();
  std::string text(size, '\0');
  unsigned got = Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, &text[0], size);
  // The second call may report another size than the first, so the smaller one counts. The copy
  // through c_str then cuts the text at its first terminator: ten bytes that begin with "abc" and
  // a zero become "abc".
  text.resize(got < size ? got : size);
  return std::string(text.c_str());
}

std::string FilePathOf(HCHANNEL channel) {
  char path[MAX_PATH] = "";
  if (!Nc.GetChannelProp) return std::string();
  // One byte is held back for the terminator, which the next line sets at the reported length or,
  // if that is too large, in the last byte.
  unsigned got = Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path, sizeof path - 1);
  path[got < sizeof path ? got : sizeof path - 1] = 0;
  return path;
}

// The value of a key in a text of key=value pairs separated by "," or ";".
int FindPairValue(const std::string& text, const std::string& key, std::string& value) {
  // A value is part of the text, so a buffer of the text's length plus a terminator can hold it.
  std::string buffer(text.size() + 1, '\0');
  if (!GetKeyValue(&buffer[0], text.c_str(), key.c_str(), ",;")) return 0;
  value = buffer.c_str();
  return 1;
}

void FramePrompt(const char* text, int timed) {
  TStatWin* bar = QuiskFrame ? QuiskFrame->statusBar : nullptr;
  // Prompts that come before the status bar has its window are dropped.
  if (!bar || !bar->Handle()) return;
  if (timed)
    bar->TimePrompt(text, 0);
  else
    bar->Prompt(text, 1);
}

}  // namespace

// Sets the same channel object as EnsureNaming, so the editor's breakpoint and prompt hooks work
// before a first channel is opened.
void TQuiskWin::InstallBreakpointHooks() {
  TEditHooks::SetChannels(&frameEditChannels);
  TEditHooks::prompt = FramePrompt;
  TEditHooks::hooks[TEditHooks::Breakpoint] = ToggleBreakpointHook;
  TEditHooks::hooks[TEditHooks::HasBreakpoint] = HasBreakpointHook;
  TEditHooks::hooks[TEditHooks::BreakpointLines] = BreakpointLinesHook;
}

// Slot 0 holds the current channel and slots 1 to channelLimit the channels by number, so the
// table needs channelLimit + 1 entries. Before the table exists, or for a number over the limit,
// the result is null.
TIOWin* TQuiskWin::GetChannel(unsigned number) const {
  return channels && number <= channelLimit ? channels[number] : nullptr;
}

int TQuiskWin::OpenChannelCount() const {
  int count = 0;
  // Starts at 1 because slot 0 repeats a channel that has its own slot.
  for (unsigned n = 1; channels && n <= channelLimit; ++n)
    if (channels[n]) ++count;
  return count;
}

void TQuiskWin::RemoveChannel(TIOWin* win) {
  // Starts at 0, so that the window leaves its own slot and, if it was current, slot 0 too. No
  // other channel is made current here.
  for (unsigned n = 0; channels && n <= channelLimit; ++n)
    if (channels[n] == win) channels[n] = nullptr;
}

// Picks a free number in three passes: one whose desktop record has this identity, then one
// without a record, then any free one. With a limit of 3, channel 1 open and a record of another
// channel under 2, the result is 3; if 3 has a foreign record too, it is 2. Returns 0 when all are
// taken. The number is not reserved until OpenChannelInWindow fills the slot.
unsigned TQuiskWin::AllocateChannelNumber(const char* identity) {
  if (!channels) return 0;
  if (identity && *identity && DesktopList) {
    for (unsigned n = 1; n <= channelLimit; ++n) {
      if (channels[n]) continue;
      unsigned size = DesktopList->Get(&kChannelDesktopRecord, n, nullptr, 0);
      // A record no longer than its head holds no identity text, and reading at the offset would
      // go past its end.
      if (size <= DesktopRecordHead) continue;
      std::string record(size, '\0');
      DesktopList->Get(&kChannelDesktopRecord, n, &record[0], size);
      // The string adds its own terminator after the record, so the comparison ends even if the
      // stored text has none.
      if (!strcmp(record.c_str() + DesktopRecordHead, identity)) return n;
    }
  }
  // Leaves the numbers with a record for the channels that stored them, as long as there is
  // another choice.
  for (unsigned n = 1; n <= channelLimit; ++n)
    if (!channels[n] && !(DesktopList && DesktopList->Get(&kChannelDesktopRecord, n, nullptr, 0))) return n;
  for (unsigned n = 1; n <= channelLimit; ++n)
    if (!channels[n]) return n;
  return 0;
}

namespace {

// The number for a selected channel, or 0 after the limit message; the
// reservation is then released.
unsigned TakeNumber(TQuiskWin* frame, HCHANNEL channel, unsigned number, int quiet) {
  // A number of 0 asks for a free one, chosen by the channel's identity. A number given by the
  // caller is used as it is or refused; it is not exchanged for another when it is taken.
  if (!number) number = frame->AllocateChannelNumber(IdentityText(channel).c_str());
  if (number && number <= frame->ChannelLimit() && !frame->GetChannel(number)) return number;
  if (!quiet) {
    char text[160];
    wsprintfA(text, "No more channels can be opened.\nThe limit is currently set to %d channels.",
              (int)frame->ChannelLimit());
    MessageBoxA(frame->Handle(), text, "Tellarc - Error", MB_OK | MB_ICONERROR);
  }
  // From here on the channel handle must not be used. Callers that get 0 simply return and must
  // not release it a second time.
  if (Nc.DeselectChannel) Nc.DeselectChannel(channel);
  return 0;
}

}  // namespace

// The caller must have checked the number: it has to be from 1 to channelLimit and its slot free,
// because the table is written without a test. The new window becomes the current channel. The
// result tells whether the window was made, not whether the connection succeeded.
int TQuiskWin::OpenChannelInWindow(void* channel, unsigned number, const char* address, unsigned openFlags) {
  int minimised = 0;
  TFrameChannelHost* host = new TFrameChannelHost(this, (int)number);
  TIOWin* win = new TIOWin(this, host, channel, (int)number, &minimised, openFlags);
  host->SetWindow(win);
  // Both slots are filled before Create, so a lookup by number during creation finds the window.
  // RemoveChannel undoes both if creation fails.
  channels[number] = win;
  channels[0] = win;
  // Command-file windows without a channel take the new one.
  for (TCFWin* cmd = NextCmdWin(ClientHandle(), nullptr); cmd; cmd = NextCmdWin(ClientHandle(), cmd))
    if (!cmd->ChannelNumber()) cmd->Channel((int)number);
  // Applies while windows are being restored, as told by restore.making.
  if (restore.making) win->HoldViewFocus(1);
  if (!win->Create()) {
    // The window's end releases the channel.
    TPxTrace::instance().Log(QV_TRACE_ERROR, "#%d: channel window not created", (int)number);
    RemoveChannel(win);
    // A window that got its handle has to end through Destroy; one without a handle has no window
    // to destroy and is deleted directly.
    if (win->Handle())
      win->Destroy();
    else
      delete win;
    return 0;
  }
  ChannelNumberChanged((int)number, 1);
  RememberChannel(number);
  UpdateChannelMenus(0);
  RefreshCommandStates();
  // Comes last, when the window is in the table, the recent list and the menus. Callers that pass
  // OpenNoConnect get an open window without a connection.
  if (!(openFlags & TIOWin::OpenNoConnect)) win->Ports().ConnectToAddress(address, openFlags);
  return 1;
}

int TQuiskWin::CmdNewChannel() {
  if (!EnsureNaming() || !Nc.CreateChannel) return 0;
  // The dialogs' property sheet shows the browser library's page.
  Nc.LoadBrowser();
  HCHANNEL channel = Nc.CreateChannel(hWnd, 0, "Tellarc");
  // No channel came back, so there is nothing to release; the channel menus are refreshed and the
  // command ends.
  if (!channel) {
    UpdateChannelMenus(0);
    return 0;
  }
  unsigned number = TakeNumber(this, channel, 0, 0);
  // TakeNumber has already released the channel and shown its message.
  if (!number) return 0;
  if (!OpenChannelInWindow(channel, number, nullptr, 0)) return 0;
  // OpenChannelInWindow has made the new window current, so slot 0 leads to it; the test covers a
  // window that is gone again by now.
  if (TIOWin* current = GetChannel(0)) current->Ports().ShowDiagnostics(0);
  return 1;
}

// Works like CmdNewChannel, but the user picks an existing channel, and the caller may ask for a
// number and for open flags. A number of 0 leaves the choice to AllocateChannelNumber.
int TQuiskWin::CmdSelectChannel(unsigned number, unsigned openFlags) {
  if (!EnsureNaming()) return 0;
  Nc.LoadBrowser();
  HCHANNEL channel = Nc.SelectChannel(hWnd, 0, "Tellarc");
  if (!channel) {
    UpdateChannelMenus(0);
    return 0;
  }
  number = TakeNumber(this, channel, number, 0);
  if (!number) return 0;
  if (!OpenChannelInWindow(channel, number, nullptr, openFlags)) return 0;
  if (TIOWin* current = GetChannel(0)) current->Ports().ShowDiagnostics(0);
  return 1;
}

// With expand set, a bare name is placed in the channel directory: "host" with "C:\chn" becomes
// "C:\chn\host". A name with a backslash or colon is used as given.
int TQuiskWin::OpenChannelFile(const char* reference, int expand, unsigned number, unsigned openFlags) {
  if (!reference || !EnsureNaming()) return 0;
  TWaitCursor wait;
  std::string name(reference);
  if (expand && name.find('\\') == std::string::npos && name.find(':') == std::string::npos) {
    char directory[MAX_PATH] = "";
    unsigned size = sizeof directory;
    // The frame's own directory goes before the module's default. If both are empty, the name
    // stays as it was.
    if (channelDir[0])
      lstrcpynA(directory, channelDir, sizeof directory);
    else if (Nc.GetDefaultChannelDirectory)
      Nc.GetDefaultChannelDirectory(directory, &size);
    if (directory[0]) {
      std::string full(directory);
      // back() needs a string that is not empty, which the test of the first character has made
      // sure of.
      if (full.back() != '\\') full += '\\';
      name = full + name;
    }
  }
  HCHANNEL channel = SelectChannelDirectly(name.c_str(), openFlags);
  if (!channel) return 0;
  number = TakeNumber(this, channel, number, 0);
  if (!number) return 0;
  return OpenChannelInWindow(channel, number, nullptr, openFlags);
}

// Stays silent when no number is free, where the other open methods show the limit message through
// TakeNumber. The channel is released here instead.
int TQuiskWin::OpenChannelFromParamString(const char* text, unsigned number, unsigned openFlags) {
  if (!EnsureNaming()) return 0;
  TWaitCursor wait;
  HCHANNEL channel = SelectChannelParam(text);
  if (!channel) return 0;
  // No identity is passed, so the search for a matching desktop record is skipped.
  if (!number) number = AllocateChannelNumber(nullptr);
  if (!number || number > channelLimit || channels[number]) {
    Nc.DeselectChannel(channel);
    return 0;
  }
  return OpenChannelInWindow(channel, number, nullptr, openFlags);
}

int TQuiskWin::OpenChannelFromParams(const char* text, unsigned number, unsigned openFlags) {
  if (!text || !EnsureNaming()) return 0;
  TWaitCursor wait;
  HCHANNEL channel = Nc.CreateChannelFromTemplate(text, nullptr, openFlags);
  if (!channel) return 0;
  number = TakeNumber(this, channel, number, 0);
  if (!number) return 0;
  if (!OpenChannelInWindow(channel, number, nullptr, openFlags)) return 0;
  std::string protocol, mode;
  // The second key is built from the first value: "protocol=vt;vt.mode=tty" gives the protocol
  // "vt" and then the mode "tty". If either pair is missing, the channel stays open with its
  // settings as they are.
  if (FindPairValue(text, "protocol", protocol) && FindPairValue(text, protocol + ".mode", mode)) {
    TIOWin* win = channels[number];
    if (win) {
      LONG initial = ChannelOpenModeSettings::ModeSetup;
      // "tty" must match exactly, while "buf" is compared by its first three letters in either
      // case, so "Buffered" counts. Other texts leave the mode to the setup.
      if (mode == "tty")
        initial = ChannelOpenModeSettings::ModeTty;
      else if (!_strnicmp(mode.c_str(), "buf", 3))
        initial = ChannelOpenModeSettings::ModeBuffered;
      win->LinkRecord().initialMode = initial;
      win->LinkRecord().Save(win->NcChannel());
      win->Engine().send.SetSendMode(TIOWin::ModeTty);
    }
  }
  return 1;
}

// Copies the channel's file and opens the copy as a channel of its own; number 0 copies the
// current channel. A channel without a file cannot be copied.
int TQuiskWin::OpenChannelCopy(unsigned number) {
  TIOWin* win = GetChannel(number);
  if (!win || !EnsureNaming() || !Nc.CloneChannelFile) return 0;
  std::string source = FilePathOf(win->NcChannel());
  if (source.empty()) return 0;
  char copy[MAX_PATH] = "";
  DWORD size = MAX_PATH;
  if (!Nc.CloneChannelFile(source.c_str(), copy, &size) || !copy[0]) return 0;
  // The copy's path is passed with expand off, so no directory is put before it.
  if (OpenChannelFile(copy, 0, 0, TIOWin::OpenAsync)) return 1;
  // Nothing uses the new file when its channel could not be opened, so it is removed.
  DeleteFileA(copy);
  return 0;
}

// Makes a changed copy of the channel's file in the temporary directory for a launched tool. path
// must hold MAX_PATH bytes; it is emptied first and filled at the very end, so a failure on the
// way leaves it empty.
int TQuiskWin::CreateSharedChannelFile(TIOWin* win, char* path) {
  if (!win || !path || !EnsureNaming()) return 0;
  path[0] = 0;
  std::string source = FilePathOf(win->NcChannel());
  if (source.empty()) return 0;
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  size_t length = strlen(temp);
  // The format below brings its own backslash.
  if (length && temp[length - 1] == '\\') temp[length - 1] = 0;
  char target[MAX_PATH + 32];
  // Channel 3 with the directory "C:\T" gives "C:\T\shared#3.chn". The name depends on the number
  // alone, so a later call for the same number replaces the file, which CopyFileA allows through
  // its FALSE argument.
  _snprintf(target, sizeof target, "%s\\shared#%d.chn", temp, win->Number());
  // _snprintf writes no terminator when the text fills the buffer.
  target[sizeof target - 1] = 0;
  if (!CopyFileA(source.c_str(), target, FALSE)) return 0;
  HCHANNEL shared = Nc.SelectChannelDirectly(target, NCSEL_NORESERVE);
  if (!shared) return 0;

  PreferenceRecord preferences;
  LoadPreferences(preferences);
  // The record is stored as raw bytes, so the order and size of these four values are its format.
  LONG record[4] = {win->Number(), preferences.bShareMinimize, preferences.bShareHideData,
                    preferences.bShareLockChnl};
  Nc.SetChannelProp(shared, &kSharedChannelRecord, 0, record, sizeof record);
  NCDRIVERSEL protocol;
  // Clears the fields that are not set here, so no stray stack bytes are stored with the driver
  // selection.
  memset(&protocol, 0, sizeof protocol);
  lstrcpyA(protocol.DriverFile, "qvshare.prt");
  Nc.SetChannelProp(shared, &GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  DWORD login[8] = {};
  unsigned got = Nc.GetChannelProp(shared, &GUID_NC_LOGIN_SETTINGS, 0, login, sizeof login);
  if (got) {
    // Only these two entries change. The record is written back with the length that was read, and
    // a channel without login settings gets none.
    login[2] = 0;  // automated login
    login[5] = 0;  // automated logout
    Nc.SetChannelProp(shared, &GUID_NC_LOGIN_SETTINGS, 0, login, got);
  }
  // Gives the copy its own path as identity in place of the one copied from the source. The + 1
  // stores the terminator as well.
  Nc.SetChannelProp(shared, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, target, (unsigned)strlen(target) + 1);
  // The release also tells whether the file was written. A result of 0 counts as failure, and the
  // path is not handed out.
  int written = Nc.DeselectChannel(shared);
  if (!written) return 0;
  lstrcpynA(path, target, MAX_PATH);
  return 1;
}

// The channel's display name and the full path of its channel file, as the
// recent-channel list keeps them.
static void RecentEntryOf(TIOWin* win, char (&name)[QV_CHANNEL_TEXT_SIZE], char (&file)[QV_CHANNEL_PATH_SIZE]) {
  // The array references keep the sizes in the types, so sizeof gives the buffer's size here and
  // not that of a pointer.
  name[0] = file[0] = 0;
  win->GetChannelName(name);
  name[sizeof name - 1] = 0;
  GetChannelFileName(win->NcChannel(), file, 1);
}

// OpenChannelInWindow calls this for each window it has made. Without a recent list or a channel
// under the number, nothing happens.
void TQuiskWin::RememberChannel(unsigned number) {
  TIOWin* win = GetChannel(number);
  if (!win || !mruChannels) return;
  char name[QV_CHANNEL_TEXT_SIZE], file[QV_CHANNEL_PATH_SIZE];
  RecentEntryOf(win, name, file);
  mruChannels->AddChannel((int)number, name, file);
}

// Builds the same entry as RememberChannel but passes it to UpdateChannel, for a channel whose
// name or file has changed since it was added.
void TQuiskWin::UpdateRememberedChannel(unsigned number) {
  TIOWin* win = GetChannel(number);
  if (!win || !mruChannels) return;
  char name[QV_CHANNEL_TEXT_SIZE], file[QV_CHANNEL_PATH_SIZE];
  RecentEntryOf(win, name, file);
  mruChannels->UpdateChannel((int)number, name, file);
}
