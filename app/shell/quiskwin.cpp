// The main frame's construction, timers, close query and end.
#include "quiskwin.h"

#include <stdio.h>

#include <algorithm>
#include <string.h>

#include "automationevents.h"
#include "barwin.h"
#include "chanrec.h"
#include "commandforms.h"
#include "comserver.h"
#include "framexml.h"
#include "install.h"
#include "ddeadvise.h"
#include "frameautomation.h"
#include "desktoprec.h"
#include "dociter.h"
#include "docwin.h"
#include "filedlg.h"
#include "filetypes.h"
#include "frameui.h"
#include "iowin.h"
#include "modpath.h"
#include "msgwin.h"
#include "phonebook.h"
#include "pluginlink.h"
#include "propaccess.h"
#include "pxapp.h"
#include "pxtrace.h"
#include "recent.h"
#include "regset.h"
#include "scdwin.h"
#include "schedulerlink.h"
#include "setfiles.h"
#include "splash.h"
#include "startup.h"
#include "syntaxcheck.h"
#include "userbut.h"
#include "viewwin.h"

TQuiskWin* QuiskFrame = nullptr;

namespace {

// The constructor stores this function in shiftDown and QueryEnd calls it through that pointer.
// GetKeyState sets the top bit for a pressed key, which makes the SHORT negative.
int RealShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// Passes one string to the format. Messages without an argument still end in %s, which takes the
// empty default.
void Trace(const char* format, const char* text = "") { TPxTrace::instance().Log(QV_TRACE_INFO, format, text); }

// Gives the slot of a timer in ticks, or -1 for a timer that is not counted, such as TimerIdle.
int TimerIndex(int id) {
  switch (id) {
    case TQuiskWin::TimerRead: return 0;
    case TQuiskWin::TimerSecond: return 1;
    case TQuiskWin::TimerQuarter: return 2;
    case TQuiskWin::TimerLong: return 3;
  }
  return -1;
}

// The lists stay: the start routine frees them after the loop.
int WriteList(TPropList* list, const char* path, const char* failure) {
  // A missing list or an empty path is no error: it returns 0 without a log entry, while a failed
  // write also logs the given text.
  if (!list || !path[0]) return 0;
  if (list->Write(path, 0)) return 1;
  TPxTrace::instance().Log(QV_TRACE_ERROR, failure, path);
  return 0;
}

}  // namespace

// Sets up only the object and the globals that point to it; the window and everything that needs
// its handle follow in DeferredConstructor.
TQuiskWin::TQuiskWin(const TFrameParts& frameParts, TShellUi* shellUi)
    : TMdiFrame(1, 0, 474, 5, 485, QV_FRAME_CLASS, "Tellarc"),
      channels(nullptr),
      channelLimit(0),
      phoneBookMode(0),
      startupFlag(1),
      closingFlag(0),
      quietClose(0),
      uiDisabled(0),
      checkPeriod(0),
      menu(nullptr),
      parts(frameParts),
      ui(shellUi),
      ownUi(nullptr),
      pluginHost(nullptr),
      shiftDown(RealShiftDown),
      ldapConfig(TKavoParser::NamingLdapConfig) {
  // A shell interface passed in remains the caller's. One made here is also kept in ownUi, which
  // the destructor deletes.
  if (!ui) ui = ownUi = new TFrameUi(this);
  static const int kSystemColours[18] = {5, 8, 13, 14, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0};
  for (int i = 0; i < 18; ++i) colours[i] = GetSysColor(kSystemColours[i]);
  channelDir[0] = lastCmdDir[0] = lastTransmitDir[0] = lastLogDir[0] = 0;
  memset(ticks, 0, sizeof ticks);
  // The installation's limit: the list is made before the frame knows its own.
  mruChannels = new TMRUChannelList(HKEY_CURRENT_USER, (std::string(QV_PRODUCT_KEY) + "\\MRU Channels").c_str(), 9,
                                    BoundChannelLimit(GetMaxChannelCount()), [this](int number) {
                                      // The list asks for names through this callback. A number of
                                      // 0 or less, or a channel that is not open, gives an empty
                                      // string.
                                      char name[QV_CHANNEL_TEXT_SIZE] = "";
                                      if (TIOWin* win = number > 0 ? GetChannel((unsigned)number) : nullptr)
                                        win->GetChannelName(name);
                                      name[sizeof name - 1] = 0;
                                      return std::string(name);
                                    });
  QuiskFrame = this;
  ProgramFrame = this;
  RegisterFrameSettingsXml(this);
  // The documents keep the same syntax check's worker out.
  TQvDocument::SetSyntaxCheck(parts.syntax);
}

// Takes things down roughly from the outside in: pending steps, jobs, worker, forms and automation
// go first, then communication and plug-ins, and the channel table they may still look into is
// freed after them.
TQuiskWin::~TQuiskWin() {
  Trace("TQuiskWin::~TQuiskWin() enter%s");
  // What the start left for later does not outlive the frame.
  idleSteps.Clear();
  // The job list is written while the frame still answers.
  parts.scheduler->DestroyJobList();
  // The worker is stopped while the documents still know the syntax check; their pointer to it is
  // cleared only afterwards.
  parts.syntax->StopWorker();
  parts.forms->Unload();
  parts.forms->SetFrame(nullptr);
  TQvDocument::SetSyntaxCheck(nullptr);
  DetachMainAutomationObjects(*parts.automation);
  UnbindFrameAutomation(this);
  if (hWnd) {
    KillTimer(TimerSecond);
    KillTimer(TimerRead);
  }
  FreePrintGlobals();
  ShutdownCommunication();
  UnloadPluginsAtEnd();
  // Only an end that went through CloseChildren(3) has set this. The lists are then written once
  // more, with what the shutdown steps above may have changed.
  if (settingsWritten) {
    WriteList(DesktopList, DesktopFileName, "Could not write desktop file %s");
    WriteList(SystemList, SystemFileName, "Could not write system file %s");
  }
  FreeLaunchTools();
  if (fixedFont) DeleteObject(fixedFont);
  fixedFont = nullptr;
  delete[] channels;
  channels = nullptr;
  delete mruChannels;
  mruChannels = nullptr;
  UnregisterFrameSettingsXml(this);
  delete ownUi;
  // The globals are cleared only if they still name this frame, so a frame created later keeps its
  // own entry.
  if (QuiskFrame == this) QuiskFrame = nullptr;
  if (ProgramFrame == this) ProgramFrame = nullptr;
  Trace("TQuiskWin::~TQuiskWin() exit%s");
}

TQuiskWin* CreateMainFrame(const TFrameParts& parts) { return new TQuiskWin(parts); }

// Builds the frame in an order that matters: the wca fields before Create, then what needs the
// window handle, then communication and timers, and the splash last. A window or communication
// that cannot be started returns 0, and the destructor is left to clean up.
int TQuiskWin::DeferredConstructor(int showState, int mode) {
  channelDir[0] = lastCmdDir[0] = lastTransmitDir[0] = lastLogDir[0] = 0;
  settingsXmlPath.clear();
  CheckDesktopVersion();
  InitAsMain(WS_OVERLAPPEDWINDOW);

  FramePlacement placement;
  placement.Load();
  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) SetRect(&work, 0, 0, 1024, 768);
  // In the stored rectangle right and bottom are used as width and height, not as edges.
  int x = placement.frame.left, y = placement.frame.top;
  int w = placement.frame.right, h = placement.frame.bottom;
  // One missing coordinate makes both default, since Windows places the window by itself only when
  // x is CW_USEDEFAULT.
  if (x == (int)CW_USEDEFAULT || y == (int)CW_USEDEFAULT) {
    x = y = CW_USEDEFAULT;
  } else {
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    // The size shrinks to fit and the position stays: x 1500 and width 800 in a work area that
    // ends at 1920 give a width of 420.
    if (w != (int)CW_USEDEFAULT && x + w > work.right) w = work.right - x;
    if (h != (int)CW_USEDEFAULT && y + h > work.bottom) h = work.bottom - y;
  }
  wca.x = x;
  wca.y = y;
  wca.cx = w;
  wca.cy = h;
  // A minimised start wins over a stored maximised state; a normal start still opens maximised if
  // the frame was left so.
  if (showState == SW_SHOWMINIMIZED || showState == SW_SHOWMINNOACTIVE)
    wca.style |= WS_MINIMIZE;
  else if (showState == SW_SHOWMAXIMIZED || placement.WinMax)
    wca.style |= WS_MAXIMIZE;

  LoadSendCursor();
  TIOWin::LoadChannelCursors();
  InstallBreakpointHooks();
  InstallChildHooks();
  checkPeriod = placement.AutoBackup * 60;
  phoneBookMode = mode;
  channelLimit = BoundChannelLimit(GetMaxChannelCount());
  // One slot more than the limit lets numbers 1 to channelLimit serve as indexes. The parentheses
  // set the slots to null, meaning no channel.
  channels = new TIOWin*[channelLimit + 1]();
  parts.scheduler->CreateJobList();

  wca.wc.style = 0;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.exStyle |= WS_EX_ACCEPTFILES;
  if (!Create()) return 0;
  // Idle steps run from a timer of this window, so they can be bound only once it exists.
  idleSteps.Bind(hWnd, TimerIdle);
  AttachAppMenu();
  if (desktopState == 3) WriteDefaultTools();
  menu = GetMenu(hWnd);
  // The program's help beside it, opened at its contents.
  if (TApp* app = TApp::GetApp()) {
    // Static because the application is given a pointer into the string, which has to stay valid
    // after this function returns.
    static std::string helpFile;
    helpFile = ModuleFolder(GetModuleHandleA(nullptr)) + "tellarc.hlp";
    app->SetHelpFile(&helpFile[0]);
    app->SetHelpId(3);
  }
  BuildToolsMenu();
  BuildLaunchMenu();
  BindCommandForms();
  parts.forms->Load();
  parts.syntax->StartWorker();
  ResetFixedFont();
  CreateStatusBar();
  LoadPlugins();
  BuildButtonBars();
  LoadWindowStyles();
  if (!StartCommunication()) return 0;
  ReloadCommonTrafficSetup();
  RestoreCalculatorPosition();
  // The system file's directories win over the defaults.
  if (!GetDirSetting(lastCmdDir, 1)) GetCmdFilesDir(lastCmdDir, sizeof lastCmdDir);
  if (!GetDirSetting(lastTransmitDir, 2)) GetTransmitDir(lastTransmitDir, sizeof lastTransmitDir);
  if (!GetDirSetting(lastLogDir, 3)) GetLogFilesDir(lastLogDir, sizeof lastLogDir);
  InitChannelDirectory();
  for (int type : {QV_FT_COMMAND, QV_FT_TRANSMIT, QV_FT_LOG}) GetDefaultExtension(type);
  if (ButtonBars)
    for (int command : {TMdiWin::CmdDelete, TMdiWin::CmdCut, TMdiWin::CmdCopy}) ButtonBars->EnableButtons(command, 0);
  // The spooler, when the profile names no printer without it, loads once
  // the frame is idle.
  if (!InitPrinterName(0)) idleSteps.Add([this] { ResolvePrinterName(); });
  barOptions.Load();
  ApplyAssistOptions(barOptions.options, 8);
  InitPreferences();
  LoadClosedFiles();
  BuildUserButtonIndex();
  parts.phoneBook->StartUp(phoneBookMode);

  int timers = SetTimer(TimerRead, (unsigned)GetReadTimerPeriod()) != 0;
  // The &= still calls SetTimer after an earlier failure, so the timers that are available run. A
  // failure is only logged and the start goes on; the quarter-second timer is not part of the
  // test.
  timers &= SetTimer(TimerSecond, 1000) != 0;
  timers &= SetTimer(TimerLong, 10000) != 0;
  if (!timers) Trace("TQuiskWin::DeferredConstructor() No timers available%s");
  SetTimer(TimerQuarter, 250);

  parts.dde->Start(hWnd);
  Trace("InitDDE done.%s");
  BindFrameAutomation(this);
  RegisterAutomationObjects(hWnd);
  Trace("InitATL done.%s");
  SetupFrameMenu();
  Trace("Startup continues...%s");
  // The splash ends by posting the start-up command.
  FinishSplash(this);
  return 1;
}

int TQuiskWin::TimerTicks(int id) const {
  int index = TimerIndex(id);
  return index < 0 ? 0 : ticks[index];
}

// Each idle tick runs one deferred step, so a long list of them does not block the message loop.
// TimerChannels sees the other timers too, even one without a slot, for which the result is 0.
int TQuiskWin::Timer(int id) {
  if (id == TimerIdle) {
    idleSteps.RunOne();
    return 1;
  }
  TimerChannels(id);
  int index = TimerIndex(id);
  if (index < 0) return 0;
  ++ticks[index];
  if (id == TimerQuarter && IsIconic()) AnimateIcon();
  return 1;
}

int TQuiskWin::Other(TMsg& msg) {
  if (OtherFrame(msg)) return 1;
  if (msg.message == WM_COPYDATA) {
    const COPYDATASTRUCT* data = (const COPYDATASTRUCT*)msg.lParam;
    if (!data || data->dwData != QvCopyDataCommandLine) return 0;
    // The sender's count need not include a NUL; stop at the first one.
    const char* text = (const char*)data->lpData;
    // The scan stops at a NUL or at cbData, whichever comes first: five bytes holding "ab", NUL,
    // "cd" give "ab", and two bytes "ab" without a NUL give the same.
    size_t length = 0;
    while (text && length < data->cbData && text[length]) ++length;
    // The sender's memory is valid only while WM_COPYDATA is handled, so the text is copied before
    // the posted command uses it. Posting lets the sender go on without waiting for that command.
    secondInstanceLine.assign(text ? text : "", length);
    PostMessageA(hWnd, WM_COMMAND, CmSecondInstance, 0);
    msg.result = 1;
    return 1;
  }
  if (msg.message == WM_DROPFILES) {
    DropFiles((HDROP)msg.wParam);
    // Frees the memory Windows allocated for the drop, so the handle must not be used after this.
    DragFinish((HDROP)msg.wParam);
    return 1;
  }
  return TMdiFrame::Other(msg);
}

int TQuiskWin::Command(int id, unsigned notifyCode) { return DispatchCommand(id, notifyCode); }

// Returns 1 when the frame may end. A 0 keeps it open, either because something refused or because
// a port is still closing.
int TQuiskWin::QueryEnd(int ending) {
  if (uiDisabled) return 0;
  DesktopOptions options;
  options.Load();
  // Once a port has been asked to close, closingFlag is set and the next call skips all questions,
  // which were answered the first time.
  if (!closingFlag) {
    // Closing with Shift held stores the options and the system file and leaves the program
    // running.
    if (shiftDown()) {
      SaveOptions(0);
      WriteList(SystemList, SystemFileName, "Could not write system file %s");
      return 0;
    }
    const int shown = hWnd && IsWindowVisible(hWnd);
    transmissionsStopped = 0;
    if (!quietClose && shown && !parts.scheduler->MayEnd()) return 0;
    if (AnyTransmissionRunning()) {
      // Paused while the question is open; a No leaves them paused.
      TellTransmissions(7);
      if (!quietClose && shown && AskExit(3963, "Do you want to stop the transmission and exit Tellarc?") != IDYES)
        return 0;
      transmissionsStopped = 1;
      TellTransmissions(0);
    }
    // The document windows only: a channel window's own close query ends
    // its channel, which the questions below may still keep, and the
    // channels' identities are stored last.
    for (TMdiWin* win = NextMdiWin(ClientHandle(), nullptr); win; win = NextMdiWin(ClientHandle(), win))
      if (win->Kind() != TMdiWin::KindChannel && !win->QueryEnd(ending)) return 0;
    unsigned locked = 0, lockedNumber = 0;
    // Counts the locked channels and keeps the last number found, which is used only when the
    // count is 1. Unlike the other questions, the one below is asked even for a quiet close.
    for (unsigned number = 1; number <= channelLimit; ++number)
      if (TIOWin* win = GetChannel(number))
        if (win->IsLocked()) ++locked, lockedNumber = number;
    if (locked && shown) {
      char text[96];
      if (locked == 1)
        snprintf(text, sizeof text, "Channel #%d is locked. Do you still want to exit Tellarc?", (int)lockedNumber);
      else
        snprintf(text, sizeof text, "There are locked channels. Do you still want to exit Tellarc?");
      if (AskExit(3954, text) != IDYES) return 0;
    }
    // Skipped when transmissions were stopped above, so that the user is not asked twice about the
    // same exit.
    if (options.AskQuit && !transmissionsStopped && !quietClose && !StartedByAutomation && shown &&
        AskExit(3954, "Do you want to exit Tellarc?") != IDYES)
      return 0;
    Trace("Closing all communication ports%s");
    // A port that needs time to close ends the program when it has closed.
    for (unsigned number = 1; number <= channelLimit; ++number) {
      TIOWin* win = GetChannel(number);
      if (win && !win->Ports().QueryEndPort()) {
        closingFlag = 1;
        Trace("Communication port closing, waiting%s");
        return 0;
      }
    }
  }
  SaveOpenChannelIdentities();
  Trace("Quitting Tellarc%s");
  NotifyPlugins(2);
  return 1;
}

// Brings the desktop records up to date while the child windows still exist; CloseChildren and
// EmergencySave write the list to disk afterwards.
void TQuiskWin::SaveDesktopState() {
  SaveFramePlacement();
  SaveBandLayout();
  // The record may have changed under the frame (preferences, a settings
  // file): the stored one is kept, the frame's fills a gap.
  WindowFontRecord font;
  // Only a record of the full size is accepted, otherwise the frame keeps its own. It is then
  // stored only if it names a font face.
  if (LoadWindowFont(nullptr, &font) == sizeof font) fixedFontRecord = font;
  if (fixedFontRecord.font.lfFaceName[0]) SaveWindowFont(nullptr, &fixedFontRecord);
  barOptions.Save();
  MsgWinOptions messages;
  LoadMsgWinOptions(messages);
  TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &messages, sizeof messages);
  // An open scheduler window's placement as it is now.
  TMdiWin* schedulerWin = nullptr;
  for (TMdiWin* win = NextMdiWin(ClientHandle(), nullptr); win && !schedulerWin; win = NextMdiWin(ClientHandle(), win))
    if (win->Kind() == TMdiWin::KindScheduler) schedulerWin = win;
  SchedulerOptions scheduler;
  memset(&scheduler, 0, sizeof scheduler);
  LoadSchedulerOptionsFromWindow(scheduler, schedulerWin);
  SaveSchedulerOptions(scheduler);
  // While the start is still bringing the last session back, its windows
  // are not all there: the stored list of them stays for the next start.
  if (restore.active) return;

  DesktopOptions options;
  options.Load();
  // The old count is needed at the end to drop surplus records: with 5 before and 3 now, indexes 3
  // and 4 are deleted. Without ReopenWin the count is 0 and all the old ones go.
  const int previous = options.NumCFWin;
  const int count = options.ReopenWin ? StoreOpenFileWindows() : 0;
  int messageOpen = 0, schedulerOpen = 0;
  for (TMdiWin* win = NextMdiWin(ClientHandle(), nullptr); win; win = NextMdiWin(ClientHandle(), win)) {
    messageOpen |= win->Kind() == TMdiWin::KindMessage;
    schedulerOpen |= win->Kind() == TMdiWin::KindScheduler;
  }
  BOOL maximised = FALSE;
  // WM_MDIGETACTIVE returns the active child and fills maximised through lParam. Without an active
  // child the option is stored as off.
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, (LPARAM)&maximised) : nullptr;
  options.NumCFWin = count;
  options.Maximized = active && maximised;
  options.MsgWin = messageOpen;
  options.ScdWin = schedulerOpen;
  options.FileTree = fileViewWnd && IsWindow(fileViewWnd);
  options.Save();
  for (int index = count; index < previous; ++index) TPropPlace::Desktop().Delete(GUID_QV_OPEN_FILE_WINDOW, index);
}

// Mode 3 is the final close: it saves the desktop first, destroys the children without asking and
// then writes both lists. In other modes each child may refuse through QueryEnd and nothing is
// written.
void TQuiskWin::CloseChildren(int mode) {
  if (mode == 3) SaveDesktopState();
  // A child that survives its close must not stop the walk forever.
  std::vector<HWND> refused;
  for (;;) {
    HWND child = GetWindow(ClientHandle(), GW_CHILD);
    // Passes over windows without a TWin, owned windows such as the titles of minimised children,
    // and those that already refused. The search starts from the first child each time, because
    // closing one window may take others with it.
    while (child && (!TWin::GetWin(child) || GetWindow(child, GW_OWNER) ||
                     std::find(refused.begin(), refused.end(), child) != refused.end()))
      child = GetWindow(child, GW_HWNDNEXT);
    if (!child) break;
    TWin* win = TWin::GetWin(child);
    if (mode == 3 || win->QueryEnd(0)) win->Destroy();
    // A handle that is still a window was refused or survived, and is not tried again.
    if (IsWindow(child)) refused.push_back(child);
  }
  if (mode != 3) return;
  // The plug-ins save before the lists are written, so what they put there gets into the files.
  parts.plugins->SaveData();
  parts.dde->Stop();
  Trace("Writing settings to desktop file %s", DesktopFileName);
  WriteList(DesktopList, DesktopFileName, "Could not write desktop file %s");
  WriteList(SystemList, SystemFileName, "Could not write system file %s");
  settingsWritten = true;
  parts.phoneBook->Close(phoneBookMode);
}

// Saves what it can without asking. Returns 0 if a list could not be written; a list or file name
// that is absent does not count as failure, and a failed desktop file does not keep the system
// file from being tried.
int TQuiskWin::EmergencySave() {
  TPxTrace::instance().Log(QV_TRACE_ERROR, "Attempt to save unsaved data.");
  SaveAllCmdFiles();
  SaveOpenChannelIdentities();
  for (unsigned number = 1; number <= channelLimit; ++number)
    if (TIOWin* win = GetChannel(number)) win->SaveState(1);
  int ok = 1;
  // TPropList::Write writes a new file and replaces the old one only when
  // the new one is complete, so a crashed process cannot leave half a file.
  if (DesktopList && DesktopFileName[0]) {
    // Refreshes the records in memory first, because Write stores only what the list holds at that
    // moment.
    SaveDesktopState();
    FreeRecentFiles(RecentFileCount());
    if (DesktopList->Write(DesktopFileName, 0))
      Trace("Successfully written desktop file %s", DesktopFileName);
    else
      ok = 0;
  }
  if (SystemList && SystemFileName[0]) {
    if (SystemList->Write(SystemFileName, 0))
      Trace("Successfully written system file %s", SystemFileName);
    else
      ok = 0;
  }
  return ok;
}

// A failed query leaves an empty string, so channelDir never keeps a partly filled path.
void TQuiskWin::InitChannelDirectory() {
  if (!QueryChannelDirectory(channelDir, sizeof channelDir)) channelDir[0] = 0;
}
