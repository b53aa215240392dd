// What the frame does with a command line (its own after start-up, or one
// handed over by a second start) and the four settings-file commands.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "apprec.h"
#include "prefs.h"
#include "barwin.h"
#include "iowin.h"
#include "ncbind.h"
#include "cmdargs.h"
#include "desktoprec.h"
#include "filetypes.h"
#include "msgwin.h"
#include "barwin.h"
#include "macrorunner.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"
#include "setfiles.h"
#include "settingsxml.h"
#include "shellui.h"
#include "startup.h"
#include "statwin.h"
#include "userbut.h"

namespace {

enum { kNewWindowFlag = 0x100, kOpenChannelCommand = 256, kConnectAsSettings = 0x200 };

void Log(int level, const char* format, const std::string& text) {
  TPxTrace::instance().Log(level, format, text.c_str());
}

bool EndsWith(const std::string& text, const char* ending) {
  size_t n = strlen(ending);
  return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

std::string FileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The channel named by /T and /C, or by a first argument that is a channel
// reference.
std::string NamedChannel(const char* commandLine) {
  std::string name;
  if (BuildVorpaReference(commandLine, &name)) return name;
  std::string first = FirstPlainArgument(commandLine);
  if (!first.empty() && IsChannelReference(first.c_str())) return first;
  return std::string();
}

}  // namespace

std::string ProgramCmdLine() { return SkipProgramName(GetCommandLineA()); }

int TQuiskWin::OpenNamedChannel(const char* name, int isFile, unsigned flags) {
  return OpenChannelFile(name, isFile, 0, flags);
}

int TQuiskWin::CreateTemplateChannel(const char* templ, unsigned flags) { return OpenChannelFromParams(templ, 0, flags); }

int TQuiskWin::ReopenDesktopChannel(unsigned number, const char* identity, int* minimised, DWORD* error) {
  *minimised = 0;
  *error = 0;
  SetLastError(0);
  // Its connection starts with the others' once every window is back.
  if (OpenChannelFile(identity, 0, number, TIOWin::OpenNoConnect)) {
    TIOWin* win = GetChannel(number);
    *minimised = win && win->Handle() && ::IsIconic(win->Handle());
    return 1;
  }
  DWORD last = GetLastError();
  // A channel file that is gone; a directory entry or a busy channel keeps
  // its record.
  std::string text = identity ? identity : "";
  bool isFile = text.find('\\') != std::string::npos || EndsWith(text, ".chn");
  if (isFile && !FileExists(text.c_str()))
    *error = ERROR_FILE_NOT_FOUND;
  else
    *error = last && last != ERROR_FILE_NOT_FOUND && last != ERROR_PATH_NOT_FOUND ? last : ERROR_OPEN_FAILED;
  return 0;
}

std::string TQuiskWin::OpenChannelIdentity(unsigned number) {
  TIOWin* win = GetChannel(number);
  if (!win || !win->NcChannel() || !Nc.GetChannelProp) return std::string();
  unsigned size = Nc.GetChannelProp(win->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, nullptr, 0);
  if (!size) return std::string();
  std::string text(size, '\0');
  unsigned got = Nc.GetChannelProp(win->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, &text[0], size);
  text.resize(got < size ? got : size);
  return std::string(text.c_str());
}

int TQuiskWin::OpenChannelOrReport(const char* name, unsigned flags) {
  if (OpenNamedChannel(name, 0, flags)) return 1;
  // The name may carry the login parameters.
  std::string shown = MaskLoginPassword(name);
  Ui().StatusPrompt(("Cannot open channel to \"" + shown + "\"").c_str());
  Log(QV_TRACE_ERROR, "Cannot open channel: %s", shown);
  return 0;
}

int TQuiskWin::CreateChannelOrReport(const char* templ, unsigned flags) {
  if (CreateTemplateChannel(templ, flags)) return 1;
  std::string text = "Cannot create channel from template: \"" + MaskLoginPassword(templ) + "\"";
  Ui().StatusPrompt(text.c_str());
  Log(QV_TRACE_ERROR, "%s", text);
  return 0;
}

int TQuiskWin::OpenCmdLineFile(const char* commandLine) {
  std::string first = FirstPlainArgument(commandLine);
  if (first.empty()) return 0;
  if (!FileExists(first.c_str())) {
    Ui().ReportError(46, first.c_str());
    return 0;
  }
  char path[260];
  if (!MakeFilePath(path, first.c_str(), QV_FT_COMMAND)) strcpy(path, first.c_str());
  std::string name = FileNamePart(path);
  size_t dotAt = name.rfind('.');
  std::string extension = dotAt == std::string::npos ? std::string() : name.substr(dotAt);
  const char* dot = extension.empty() ? nullptr : extension.c_str();
  if (dot && _stricmp(dot, ".chn") == 0) {
    OpenNamedChannel(path, 1, 0);
    return 1;
  }
  if (dot && _stricmp(dot, ".msg") == 0) {
    Ui().OpenMessageWindow(0, path);
    return 1;
  }
  if (dot && _stricmp(dot, ".qvm") == 0) {
    parts.macros->RunMacro(path);
    return 1;
  }
  Ui().OpenCmdFile(path, nullptr);
  return 1;
}

int TQuiskWin::OpenChannelsFromCmdLine() {
  // The command comes once; the desktop's channels may still be coming back.
  if (!startupFlag || restore.active) return 1;
  if (hWnd && !StartedByAutomation) {
    // The document button is set before the first paint, which draws it
    // as it stays: set after, it painted its bar a second time.
    UpdateToolBarForChild();
    ShowWindow(hWnd, SW_SHOW);
    UpdateWindow(hWnd);
  }
  std::string commandLine = ProcessCmdLine();
  const char* line = commandLine.c_str();
  Log(QV_TRACE_ERROR, "CmdLine: %s", MaskCmdLinePassword(commandLine));
  std::string credentials;
  BuildLoginParams(line, &credentials);

  TKavoParser parser(ldapConfig);
  std::wstring wide = AnsiToWide(commandLine);
  CmdLineOptions options;
  bool named = true;
  if (parser.HasSelectionSwitch(wide)) {
    std::vector<std::wstring> names;
    parser.ParseCommandLine(wide, names);
    named = !names.empty();
    TPxTrace::instance().Log(QV_TRACE_INFO, "Started from Kavo. Found search bases: %i", (int)names.size());
    for (const std::wstring& name : names) {
      std::string text = WideToAnsi(name);
      Log(QV_TRACE_INFO, "OpenChannelFromName: %s", text);
      if (!credentials.empty()) text += ";" + credentials;
      if (OpenChannelOrReport(text.c_str(), 0)) break;
    }
  } else if (options.Parse(line) >= 1 && options.Has("target") && options.Has("protocol")) {
    CreateChannelOrReport(BuildChannelTemplate(options).c_str(), 0);
  } else {
    restore = TDesktopRestore();
    restore.active = true;
    restore.line = commandLine;
    restore.named = NamedChannel(line);
    if (restore.named.empty() && !IsDottedElementName(line, &restore.telnet)) restore.telnet.clear();
    restore.keepDesktop = GetCmdLinePrm(line, "B", nullptr);
    if (restore.keepDesktop) {
      EndDesktopRestore();
      return 1;
    }
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Opening channels...");
    // The frame answers between the channels: each window is made in an
    // idle turn of its own, and the rest of the start follows the last.
    restore.next = channelLimit;
    // Each window would wake the syntax check's worker and rewrite the
    // recent-channel list: both wait for the last.
    restore.held = true;
    parts.syntax->HoldWorkerWakes();
    if (mruChannels) mruChannels->HoldSaves();
    // Each window would paint itself and its panes at every step of its
    // making, and again as the next one comes over it: the client draws
    // them once, as they stand after the last.
    HWND client = ClientHandle();
    restore.drawHeld = client && (GetWindowLongA(client, GWL_STYLE) & WS_VISIBLE);
    if (restore.drawHeld) SendMessageA(client, WM_SETREDRAW, FALSE, 0);
    restore.statusHeld = true;
    if (statusBar) statusBar->HoldUpdates(1);
    idleSteps.Add([this] { ReopenNextDesktopChannel(); });
    return 1;
  }
  // Kavo names and channel parts name the channels of the start.
  FinishStartup(commandLine, named);
  return 1;
}

void TQuiskWin::ReopenNextDesktopChannel() {
  while (restore.active && restore.next >= 1) {
    unsigned number = restore.next--;
    char identity[1024];
    if (!TPropPlace::Desktop().GetText(GUID_QV_OPEN_CHANNEL_ID, number, identity, sizeof identity)) continue;
    int minimised = 0;
    DWORD error = 0;
    restore.making = true;
    int reopened = ReopenDesktopChannel(number, identity, &minimised, &error);
    restore.making = false;
    if (reopened) {
      TPxTrace::instance().Log(QV_TRACE_ERROR, "Opened channel #%i : '%s'", (int)number, identity);
      ++restore.reopened;
      restore.lastMade = number;
      restore.opened.push_back(number);
      restore.lowest = number;
      if (!minimised) {
        restore.allMinimised = 0;
        restore.lowestShown = number;
      }
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      // Only a channel that is gone loses its number's record.
      DeleteChannelDesktopRecord(number);
    }
    idleSteps.Add([this] { ReopenNextDesktopChannel(); });
    return;
  }
  if (!restore.active) return;
  TPxTrace::instance().Log(QV_TRACE_ERROR, "Opening channels done.");
  EndDesktopRestore();
}

void TQuiskWin::EndDesktopRestore() {
  // The window made last, the active one, takes the focus into its input
  // pane and then its active view, as each window took it as it came; the
  // client still draws nothing.
  for (unsigned number : restore.opened)
    if (TIOWin* win = GetChannel(number)) win->HoldViewFocus(0);
  TIOWin* last = restore.lastMade ? GetChannel(restore.lastMade) : nullptr;
  if (last && last->Handle()) {
    if (last->InputPane() && last->InputPane()->Handle()) last->InputPane()->SetFocus();
    if (!last->IsIconic()) last->SendCmd(TMdiWin::CmFocusView);
  }
  if (restore.held) {
    restore.held = false;
    if (mruChannels) mruChannels->ReleaseSaves();
    parts.syntax->ReleaseWorkerWakes();
  }
  if (restore.drawHeld) {
    restore.drawHeld = false;
    if (HWND client = ClientHandle()) {
      SendMessageA(client, WM_SETREDRAW, TRUE, 0);
      RedrawWindow(client, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
  }
  if (restore.statusHeld) {
    restore.statusHeld = false;
    if (statusBar) statusBar->HoldUpdates(0);
  }
  const char* line = restore.line.c_str();
  if (restore.reopened) activeChannel = restore.lowestShown ? restore.lowestShown : restore.lowest;
  int noActiveChild = !restore.reopened || restore.allMinimised;
  if (noActiveChild) SetActiveWindowType(1, activeChannel);
  RestoreSession(noActiveChild, restore.keepDesktop, restore.named.empty() && restore.telnet.empty());
  std::vector<bool> before(channelLimit + 1);
  for (unsigned number = 1; number <= channelLimit; ++number) before[number] = GetChannel(number) != nullptr;
  if (!restore.named.empty())
    OpenChannelOrReport(restore.named.c_str(), GetCmdLinePrm(line, "N", nullptr) ? kNewWindowFlag : 0);
  else if (!restore.telnet.empty())
    Ui().OpenTelnetAddress(restore.telnet.c_str());
  for (unsigned number = 1; number <= channelLimit; ++number)
    if (!before[number] && GetChannel(number)) restore.opened.push_back(number);
  // Each channel the start opened connects as its settings ask; one opened
  // meanwhile by somebody else was opened as they asked.
  std::sort(restore.opened.begin(), restore.opened.end());
  for (unsigned number : restore.opened)
    if (TIOWin* win = GetChannel(number)) win->Ports().ConnectToAddress(nullptr, kConnectAsSettings);
  std::string commandLine = restore.line;
  const bool named = !restore.named.empty() || !restore.telnet.empty();
  restore = TDesktopRestore();
  FinishStartup(commandLine, named);
}

void TQuiskWin::FinishStartup(const std::string& commandLine, bool channelsNamed) {
  const char* line = commandLine.c_str();
  char macro[PX_PATHSIZE];
  if (GetCmdLinePrm(line, "M", macro) && macro[0]) parts.macros->RunMacro(macro);
  UpdateChannelMenus(0);
  NotifyPlugins(1);
  CheckLogDiskSpace(0);
  if (TIOWin* current = activeChannel ? GetChannel(activeChannel) : nullptr) current->Ports().ShowDiagnostics(0);
  // A start that named its channels opens those and asks for none, whether
  // or not the new window is active yet.
  if (!activeChannel && !channelsNamed && (desktopState == 2 || desktopState == 3)) {
    // A hidden frame (an automation start) has nobody to answer the browser.
    if (hWnd && IsWindowVisible(hWnd)) PostMessageA(hWnd, WM_COMMAND, kOpenChannelCommand, 0);
  } else {
    if (hWnd) PostMessageA(hWnd, WM_TIMER, TimerLong, 0);
  }
  startupFlag = 0;
  TPxTrace::instance().Log(QV_TRACE_ERROR, "Startup completed.");
  TPxTrace::instance().ShowConsoleAbove(hWnd);
}

void TQuiskWin::CmdLineFromSecondInstance(const char* text) {
  if (!text) return;
  lastSecondInstanceLine = text;
  Log(QV_TRACE_INFO, "Command line passed from second instance: '%s'", MaskCmdLinePassword(text));
  std::string rest = SkipProgramName(text);
  if (rest.empty()) return;
  const char* line = rest.c_str();
  TKavoParser parser(ldapConfig);
  std::wstring wide = AnsiToWide(rest);
  if (parser.HasSelectionSwitch(wide)) {
    std::vector<std::wstring> names;
    parser.ParseCommandLine(wide, names);
    for (const std::wstring& name : names)
      if (OpenChannelOrReport(WideToAnsi(name).c_str(), 0)) break;
    return;
  }
  unsigned flags = GetCmdLinePrm(line, "N", nullptr) ? kNewWindowFlag : 0;
  std::string named = NamedChannel(line);
  std::string telnet;
  if (!named.empty())
    OpenChannelOrReport(named.c_str(), flags);
  else if (IsDottedElementName(line, &telnet))
    Ui().OpenTelnetAddress(telnet.c_str());
  else
    OpenCmdLineFile(line);
  char macro[PX_PATHSIZE];
  if (GetCmdLinePrm(line, "M", macro) && macro[0]) parts.macros->RunMacro(macro);
}

// ------------------------------------------------------- settings files

namespace {

// What every channel window and the message window re-read after new
// settings came in.
void RefreshWindowsAfterSettings(TQuiskWin* frame) {
  TShellUi& ui = frame->Ui();
  for (const TShellChild& child : ui.Children()) {
    if (child.kind != TShellUi::ChildChannel) continue;
    ui.SendToChild(child, WM_FONTCHANGE, 1, 0);
    ui.SendToChild(child, 1541, 1, 0);
  }
  MsgWinOptions messages;
  LoadMsgWinOptions(messages);
  frame->ReapplyTrafficToAll();
}

int Overwrite(TShellUi& ui, const std::string& path) {
  return !FileExists(path.c_str()) || ui.AskOverwrite(FileNamePart(path).c_str()) == IDYES;
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

int OnNetworkDrive(const std::string& path) {
  if (path.size() < 3 || path[1] != ':') return 0;
  return GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_REMOTE;
}

}  // namespace

int TQuiskWin::SaveOptions(int ask) {
  std::string path = DesktopFileName;
  if (ask && !Ui().FileDialog(1, "Tellarc - Save options", QV_FT_DESKTOP, DesktopFileName, 3851, path)) return 0;
  // The endings are compared exactly: "X.DSK" is neither.
  if (EndsWith(path, ".dsk")) {
    SaveFramePlacement();
    if (!DesktopList || !DesktopList->Write(path.c_str(), 0)) {
      Log(QV_TRACE_ERROR, "Could not write desktop file %s", path);
      return 1;
    }
    if (FileEqual(FileNamePart(path).c_str(), QV_DESKTOP_FILE) && path.size() > 2 && path[1] == ':') {
      UINT drive = GetDriveTypeA(path.substr(0, 3).c_str());
      char program[MAX_PATH] = "";
      GetModuleFileNameA(nullptr, program, sizeof program);
      if ((drive == DRIVE_FIXED || drive == DRIVE_REMOTE) && OnNetworkDrive(program))
        WriteDskPath(DirectoryOf(path).c_str(), 0);
    }
    return 1;
  }
  if (EndsWith(path, ".xml")) {
    if (!Overwrite(Ui(), path)) return 0;
    settingsXmlPath = path;
    SaveDesktopState();
    return WriteSettingsXml(path.c_str());
  }
  return 0;
}

int TQuiskWin::LoadOptions() {
  char start[MAX_PATH];
  std::string directory = DirectoryOf(DesktopFileName);
  if (!DirPlusFile(start, sizeof start, directory.c_str(), "*.dsk")) strcpy(start, "*.dsk");
  std::string path;
  if (!Ui().FileDialog(0, "Tellarc - Load options", QV_FT_SETTING_FILES, start, 3850, path)) return 0;
  // Read into a list of its own: a file that cannot be read leaves the
  // settings in force.
  std::unique_ptr<TPropList> fresh(new TPropList("DSK", QV_LIST_VERSION));
  if (fresh->Read(path.c_str(), QV_OLDEST_VERSION)) {
    delete DesktopList;
    DesktopList = fresh.release();
    CheckDesktopVersion();
    FramePlacement placement;
    placement.Load();
    checkPeriod = placement.AutoBackup * 60;
    SetBarLocation(placement.ButBarPos);
    BuildUserButtonIndex();
    BuildToolsMenu();
    PreferenceRecord preferences;
    LoadPreferences(preferences);
    ApplyPreferences(preferences);
    LoadWindowStyles();
    ResetFixedFont();
    RefreshWindowsAfterSettings(this);
    RestoreCalculatorPosition();
    if (ButtonBars) ButtonBars->LoadBands(0);
    return 1;
  }
  settingsXmlPath = path;
  if (!ReadSettingsXml(path.c_str())) return Ui().TellError(3915, "Could not read settings file from disk");
  LoadWindowStyles();
  SendFontChangeToAllWins();
  RefreshWindowsAfterSettings(this);
  return 1;
}

// Where the settings file dialogs start: the file used last, else `name`
// in the settings folder.
static void SettingsDialogStart(TQuiskWin* frame, const std::string& last, const char* name, char (&start)[MAX_PATH]) {
  if (!last.empty()) {
    strncpy(start, last.c_str(), sizeof start - 1);
    start[sizeof start - 1] = 0;
    return;
  }
  char directory[256];
  frame->GetDefaultDirectory(QV_FT_SETTINGS_XML, directory);
  if (!DirPlusFile(start, sizeof start, directory, name)) strcpy(start, name);
}

int TQuiskWin::ExportSettings() {
  char start[MAX_PATH];
  SettingsDialogStart(this, settingsXmlPath, QV_SETTINGS_XML_FILE, start);
  std::string path;
  if (!Ui().FileDialog(1, "Tellarc - Export settings", QV_FT_SETTINGS_XML, start, 0, path)) return 0;
  if (FileNamePart(path).find('.') == std::string::npos && path.size() + 4 < 256) path += ".xml";
  if (!Overwrite(Ui(), path)) return 0;
  settingsXmlPath = path;
  SaveDesktopState();
  return WriteSettingsXml(path.c_str());
}

int TQuiskWin::ImportSettings() {
  char start[MAX_PATH];
  SettingsDialogStart(this, settingsXmlPath, "*.xml", start);
  std::string path;
  if (!Ui().FileDialog(0, "Tellarc - Import settings", QV_FT_SETTINGS_XML, start, 0, path)) return 0;
  settingsXmlPath = path;
  if (!ReadSettingsXml(path.c_str())) return Ui().TellError(3915, "Could not read settings file from disk");
  RefreshWindowsAfterSettings(this);
  return 1;
}
