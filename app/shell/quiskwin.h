// The terminal program's main frame: its two-step construction, timers,
// close query, closing of the child windows, emergency save and end.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apprec.h"
#include "chanrec.h"
#include "framelook.h"
#include "framewindows.h"
#include "cmdargs.h"
#include "idlesteps.h"
#include "frameparts.h"
#include "mdiwin.h"
#include "recent.h"

class TTrafficSetup;
class TIOWin;
class TCFWin;
class TMdiWin;
struct CmdWinRecord;
class TStatWin;
class TMRUChannelList;
class TPageSheet;
class TShellUi;
class TFrameUi;
class TFramePluginHost;
class TSplitterWin;
struct TMessageItem;

// The program's command line without the program name.
std::string ProgramCmdLine();

class TQuiskWin : public TMdiFrame {
 public:
  // Frame commands of the start-up.
  enum { CloseTargetWindows = 245, CmSecondInstance = 230, CmStartupDone = 236 };
  enum { TimerRead = 32, TimerSecond = 33, TimerQuarter = 36, TimerLong = 49, TimerIdle = 37 };

  // parts: the program's parts (or a test's); ui: the windows and dialogs of the
  // shell operations (null: the frame's own).
  explicit TQuiskWin(const TFrameParts& parts, TShellUi* ui = nullptr);
  ~TQuiskWin() override;
  const TFrameParts& Parts() const { return parts; }
  // Tests put a recording fake in a part's place on a live frame.
  TFrameParts& Parts() { return parts; }
  TShellUi& Ui() { return *ui; }

  // 1 when the frame is ready, 0 when the communication start failed.
  int DeferredConstructor(int showState, int phoneBookMode);
  int QueryEnd(int ending) override;
  void CloseChildren(int mode) override;
  void SaveDesktopState();
  // Runs after a crash: writes new files and replaces the old ones only when
  // the new ones are complete. 1 when every write succeeded.
  int EmergencySave();
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  // Shift+close: the settings without a dialog, to the current files.
  int SaveOptions(int withDialog);

  void ApplyPreferences(const PreferenceRecord& preferences);
  TTrafficSetup* GetCurrentTrafficSetup();
  void ReapplyTrafficToAll();
  // Fills the frame's channel directory through QueryChannelDirectory.
  void InitChannelDirectory();

  unsigned ChannelLimit() const { return channelLimit; }
  int PhoneBookMode() const { return phoneBookMode; }
  int StartupFlag() const { return startupFlag; }
  // The start-up's work left for the frame's idle turns.
  TIdleSteps& IdleSteps() { return idleSteps; }
  const std::string& SecondInstanceLine() const { return secondInstanceLine; }
  // The last command line a second start handed over, as it was taken.
  const std::string& LastSecondInstanceLine() const { return lastSecondInstanceLine; }
  int TimerTicks(int id) const;
  int ClosingFlag() const { return closingFlag; }

  // How the close query sees the Shift key (the keyboard's state unless
  // given).
  void SetShiftKey(int (*query)()) { shiftDown = query; }
  // Where a launcher selection on the command line finds its directory
  // servers (the naming module's unless given).
  void SetLdapConfig(TKavoParser::TLdapConfig reader) { ldapConfig = reader; }

  // Command-file windows (editor layer): open a file, asking first when it
  // is open already; 1 when shown, 0 after a load error.
  int OpenCmdFile(const char* path, int ask, const CmdWinRecord* record, int quiet, int channel);
  TCFWin* FindCmdFileWin(const char* path);
  // A bare name is taken in the command-file directory; the full path, 0
  // on failure.
  int GetCmdFilePath(char* out, int size, const char* name);
  // 1 when the newer automatic backup is to be loaded; time gets the time
  // of what is loaded (all bits set when there is no file).
  int AskLoadNewerBackup(const char* path, FILETIME* time);
  // The comment switch ('!') of the channel's command-file windows.
  void UpdateChannelCmdWins(int channel, int on);
  // Offers to reload command files changed on disk.
  void CheckChangedFiles();
  // Repaints a line (-1 all) of the channel's command-file windows.
  void RepaintTransmitLine(int channel, void* setup, int line);
  // Activates or creates the message window (maximised when the children
  // are); a message file is not read yet: 0 then.
  int OpenMessageWindow(int maximized, const char* messageFile);
  // The print error's text in the error box; 1 only for id 0.
  int ReportPrintError(int id);
  // The print dialog for the active window, and its print (frameprint.cpp).
  int CmdPrint();
  // Echo printing of the active channel on (by the method set) or off; the
  // state afterwards.
  int SetEchoPrint(int on);
  // Shift+F6: beeps when no channel is active or another one echoes.
  int ToggleEchoPrint();
  // Plug-in host (quiskwin_plugins.cpp).
  // PLNotify of every loaded plug-in in list order, then the automation
  // clients.
  void NotifyPlugins(int code, void* window = nullptr, int channel = 0, WPARAM wParam = 0);
  void LoadPlugins();
  void UnloadPluginsAtEnd();
  // The command forms report to this frame (quiskwin_forms.cpp).
  void BindCommandForms();
  int GetPluginInfoText(int index, char* buffer, int size);
  // A user item for the message window (plug-ins' messages, refused and
  // dropped plug-ins); the message window's answer.
  int AddMessage(const TMessageItem& item);
  // Channel windows and channel opening.
  TIOWin* GetChannel(unsigned number) const;
  // A free number: one whose desktop record names the identity, else one
  // without a record, else any; 0 when all are taken.
  unsigned AllocateChannelNumber(const char* identity);
  int OpenChannelInWindow(void* channel, unsigned number, const char* address, unsigned openFlags);
  int CmdNewChannel();
  int CmdSelectChannel(unsigned number, unsigned openFlags);
  int OpenChannelFile(const char* reference, int expand, unsigned number, unsigned openFlags);
  int OpenChannelFromParamString(const char* text, unsigned number, unsigned openFlags);
  int OpenChannelFromParams(const char* text, unsigned number, unsigned openFlags);
  int OpenChannelCopy(unsigned number);
  int CreateSharedChannelFile(TIOWin* win, char* path);
  // The editor's breakpoint questions reach the channels' traffic setups.
  void InstallBreakpointHooks();
  void RememberChannel(unsigned number);
  void UpdateRememberedChannel(unsigned number);
  void RemoveChannel(TIOWin* win);
  int OpenChannelCount() const;
  // Preferences, status bar, recent channels, frame layout and error reports.
  enum { IconFrame = 1, IconFirstBusy = 33, IconPaused = 37, IconIdle = 38, GripWidth = 12 };
  enum { CmCheckFiles = 231, CmRefreshChildren = 250 };
  void InitPreferences();
  void CreateStatusBar();
  TPromptWin* GetPromptWin() override;
  int Sized(TRect& rect, unsigned type) override;
  // A channel's completion list closes before the frame keeps its place.
  int Moved(int x, int y) override;
  // The size grip in the corner the status bar leaves.
  int Paint() override;
  void PaintSizeGrip(HDC dc);
  void LayoutFrame(TRect& rect);
  // The room a maximised MDI child may take: less the status bar and the
  // button bar.
  void AdjustClientRect(RECT& rect);
  void InvalidateSizeGrip();
  void AnimateIcon();
  // 1 when the caller may go on (no error, or a warning).
  int ReportError(int code, const char* argument);
  void PumpMessages();
  // Opens a feedback mail to the support mailbox; 1 when the shell took it.
  int SendFeedback();
  // The same with the system's texts given: the build date, the Windows
  // version and the default browser (null or empty: left out).
  int SendFeedback(const char* buildDate, const char* windowsVersion, const char* browser);
  TStatWin* statusBar = nullptr;
  int statusHeight = 0;
  int helpWidth = 0;
  HWND barWnd = nullptr;  // the button bar
  int barPos = 0;         // 2: at the bottom
  HWND fileViewWnd = nullptr;
  HWND splitterWnd = nullptr;
  int clientWidth = 0, clientHeight = 0;
  int sizeState = 0;
  int iconIndex = -1;
  TMRUChannelList* mruChannels = nullptr;
  // Splash, about and information dialogs.
  int AboutDlg();
  int ShowInfoDlg(int page);

 private:
  COLORREF colours[18];
  TIOWin** channels;
  unsigned channelLimit;
  int phoneBookMode;
  // The settings files were written at the close: written again once the
  // plug-ins have stopped, which is when they put their own properties.
  bool settingsWritten = false;
  int startupFlag;
  // The desktop's channels reopened one an idle turn, from the highest
  // number down; next is the number looked at next (0: all looked at).
  struct TDesktopRestore {
    bool active = false;
    unsigned next = 0, lowest = 0, lowestShown = 0;
    int reopened = 0, allMinimised = 1, keepDesktop = 0;
    // The syntax check's wakes and the recent list's saves wait for the end.
    bool held = false;
    // The MDI client draws nothing until the last window is back.
    bool drawHeld = false;
    // Nor does the status bar at each move of the focus through the
    // windows' panes: it marks what changed and paints it with the frame.
    bool statusHeld = false;
    std::string line, named, telnet;
    // The windows the start made: only these connect at its end.
    std::vector<unsigned> opened;
    // A window of the desktop is made without the focus in its panes;
    // the one made last, active at the end, takes it then.
    bool making = false;
    unsigned lastMade = 0;
  } restore;
  TIdleSteps idleSteps;
  void ReopenNextDesktopChannel();
  void EndDesktopRestore();
  void FinishStartup(const std::string& line, bool channelsNamed);
  int closingFlag;
  int quietClose;
  int uiDisabled;
  int checkPeriod;
  HMENU menu;
  char channelDir[256];
  char lastCmdDir[256];
  char lastTransmitDir[256];
  char lastLogDir[256];
  std::string secondInstanceLine;
  std::string lastSecondInstanceLine;
  int ticks[4];
  TFrameParts parts;
  TShellUi* ui;
  TFrameUi* ownUi;
  TFramePluginHost* pluginHost;
  int (*shiftDown)();
  TKavoParser::TLdapConfig ldapConfig;

  // ---- shell paths, command line, settings files, session, window operations
 public:
  // File types and directories.
  int GetDefaultDirectory(int type, char* out);
  const char* GetDefaultExtension(int type);
  char* GetDefaultFileSpec(int type, char* out);
  int ExpandFilePath(int type, char* name, int size);
  char* MakeFilePath(char* out, const char* name, int type);
  char GetCmdFileDir(const char* given, char* out);
  void SetDirectoryFromPath(int type, const char* path);
  void GetLogDirPath(char* out);
  int KeepsCmdFileDir() const { return dirRemember & 1; }
  int KeepsTransmitDir() const { return dirRemember & 0x10; }
  int KeepsLogDir() const { return dirRemember & 0x20; }
  int HasCmdFileExt() const { return typeRemember & 1; }
  int HasTransmitFileExt() const { return typeRemember & 0x10; }
  int HasLogFileExt() const { return typeRemember & 0x20; }
  void SetRememberFlags(int directories, int types) { dirRemember = directories, typeRemember = types; }
  const char* LastUsedDir(int type) const;
  // Command line and settings files.
  int OpenChannelsFromCmdLine();
  void CmdLineFromSecondInstance(const char* text);
  int LoadOptions();
  int ExportSettings();
  int ImportSettings();
  int OpenCmdLineFile(const char* commandLine);
  int OpenChannelOrReport(const char* name, unsigned flags);
  int CreateChannelOrReport(const char* templ, unsigned flags);
  const std::string& SettingsXmlPath() const { return settingsXmlPath; }
  // The process command line without the program name; a test gives its
  // own.
  std::function<std::string()> ProcessCmdLine = ProgramCmdLine;
  // Desktop records and session restore.
  int CheckDesktopVersion();
  int DesktopState() const { return desktopState; }
  void SetChannelLimit(unsigned limit) { channelLimit = limit; }
  unsigned ActiveChannel() const { return activeChannel; }
  int HasChannelDesktopRecord(unsigned number);
  int ChannelRecordMatches(unsigned number, const char* name, const char* file);
  void SaveOpenChannelIdentities();
  int LoadClosedFiles();
  void TrimClosedFiles(int first);
  void RestoreSession(int activate, int skipRestore, int openCmdLineFiles);
  // Dialogs and menus take F1 for help again.
  static void ResetHelpFilterKey();
  // Operations over the frame's windows.
  void SendFontChangeToAllWins();
  void ApplyColors(const COLORREF* input);
  int CloseWindowsOfTargetType(int targetType);
  int CheckLogDiskSpace(int skipLogTest);
  unsigned GetFirstChannelNo();
  void RemoveChannel(unsigned number);
  void SaveFramePlacement();
  void LoadWindowStyles();
  COLORREF DefaultColour(int index) const { return look.table.Color(index); }
  // Channel opening for the command line and the desktop: the frame's own
  // opening; a test frame records them instead.
  virtual int OpenNamedChannel(const char* name, int isFile, unsigned flags);
  virtual int CreateTemplateChannel(const char* templ, unsigned flags);
  // The desktop channel under its number; minimised as the window came back,
  // error the reason of a failed selection.
  virtual int ReopenDesktopChannel(unsigned number, const char* identity, int* minimised, DWORD* error);
  // The identity record of the open channel under a number; empty when none.
  virtual std::string OpenChannelIdentity(unsigned number);

  // Button bars: built after the plug-ins; each forwarder does nothing
  // without the bar.
  void BuildButtonBars();
  void ToggleBand(int band);
  void CheckToolButton(int tool, int checked);
  void SaveBandLayout();
  // ---- communication start-up
  int StartCommunication();
  void ShutdownCommunication();
  // The port state of the active channel in the status bar and the tool bar.
  virtual void ShowChannelState(int channel, int state);
  int commStarted = 0;

 public:
  // ---- channel locking
  int CmdLockChannel();
  int LockChannels(int scope, const char* password, const char* user, const char* message);
  int CmdUnlockChannel();
  int UnlockChannels(int scope, const char* typed, const char* stored);

 private:
  int dirRemember = 49;
  int typeRemember = 49;
  std::string currentExt[3];
  std::string settingsXmlPath;
  int desktopState = 0;
  unsigned activeChannel = 0;

  // ---- command dispatcher, channel table, channel menus and menus
 public:
  int DispatchCommand(int id, unsigned param);
  void ClearSecondInstanceLine() { secondInstanceLine.clear(); }
  void TraceCommand(int id);
  int ContextHelp();
  int EnableCommand(int id, int enable);
  void UpdateCommandStates(int type);
  virtual void RefreshCommandStates() { UpdateCommandStates(activeWindowType); }
  int SetActiveWindowType(int type, int channel);
  int ActiveWindowType() const { return activeWindowType; }
  int CommandGate() const { return commandGate; }
  void SetWhatsThisMode(int on);
  int WhatsThisMode() const { return whatsThis; }
  int FindAgain(int repeat);
  // The find text and direction of the next Search again.
  void SetSearch(const char* text, int backward);
  // The channel table: entry 0 the active channel, 1 to the limit by number.
  TIOWin* GetChannelWin(unsigned n) const { return GetChannel(n); }
  int CountChannels() const { return OpenChannelCount(); }
  int GetActiveChannelNo() const;
  void SetChannelWin(unsigned n, TIOWin* win);
  int SendToActiveChannel(const char* text, int mode, int flags);
  int ActivateNextChannel();
  TCFWin* NewWindow(const char* file, const CmdWinRecord* record, int channel);
  void TimerChannels(int id);
  int OtherFrame(TMsg& msg);
  // Channel lookup, channel menus and reopening.
  int FindChannelByName(const char* name, int flag);
  unsigned FindFreeChannel(const char* name, const char* file);
  void CheckActiveChannelItem(HMENU popup, int first);
  void FillChannelMenu(HMENU popup, int first, int more);
  // "#&n name" of a channel window for the menus: its name, else its
  // channel file, else "Unnamed channel".
  void ChannelMenuText(TIOWin* win, char* out, int size);
  void UpdateChannelMenus(int full);
  int RunMoreChannelsDlg(int closed, int firstCommand, int help, const char* title);
  int ReopenChannel(int position, int quiet, const char* address, unsigned flags);
  int ReopenChannelNumber(unsigned channel, int quiet, const char* address, unsigned flags);
  int OpenTelnetAddress(const char* address);
  // The name of a channel: its window's, else its desktop record's; 0 when
  // it has neither.
  int GetChannelNameOf(unsigned channel, char* out, int size);
  // Posts the close to a channel window (0: the active one): quietly, or
  // asking as told. 0 when there is no such window.
  int CloseChannel(unsigned channel, int ask, int quietly);
  // The active channel's property sheet at a page; 0 without a channel.
  int ShowActiveChannelProperties(int page);
  // 1 when a channel's transmission runs or is paused, not taken over.
  int AnyTransmissionRunning() const;
  // 1 when the command-file window of the file transmits it.
  int IsFileWindowTransmitting(const char* path);
  // A text for the active MDI child (the channel window gives it to its
  // input pane); 0 without a child.
  int ForwardToActiveChild(const char* text);
  // The active MDI child, null when there is none.
  TMdiWin* ActiveMdiChild();
  // Menus.
  void AttachAppMenu();
  HMENU FrameMenu() const { return hWnd ? GetMenu(hWnd) : nullptr; }
  int MenuOffset() const;
  int MenuInit(HMENU bar) override;
  int MenuSelected(int id, unsigned flags, HMENU bar) override;
  int PopupMenuSelected(HMENU popup) override;
  void UpdateTransmitCommands();
  void CheckModeItem();
  int IsMenuItemChecked(int id);
  // The windows and dialogs the commands reach, and the windows' missing
  // parts.
  TFrameWindows& Windows() { return *windows; }
  TFrameDialogs& Dialogs() { return *dialogs; }
  TFrameDialogs& OwnDialogs() { return *ownDialogs; }
  // Another in the frame's place (null: the frame's own again); the caller
  // keeps it while the frame lives.
  void SetWindows(TFrameWindows* given) { windows = given ? given : ownWindows.get(); }
  void SetDialogs(TFrameDialogs* given) { dialogs = given ? given : ownDialogs.get(); }

 protected:
  // The MDI frame base's handling of a command.
  virtual int FrameBase(int id, unsigned param);

 private:
  friend struct TFrameCommand;
  friend struct TCommandStates;
  int RunRanges(int id, unsigned param);
  // The enabled states of the table's commands (null ids: all of them), and
  // their check marks.
  void ApplyCommandStates(int type, const int* ids, int count);
  void ApplyCommandChecks(int type);
  std::unique_ptr<TFrameWindows> ownWindows = MakeFrameWindows(*this);
  std::unique_ptr<TFrameDialogs> ownDialogs = MakeFrameDialogs(*this);
  TFrameWindows* windows = ownWindows.get();
  TFrameDialogs* dialogs = ownDialogs.get();
  int backupCount = 0;
  int commandGate = 1;
  int activeWindowType = 0;
  int lastNotifiedChannel = 0;
  int whatsThis = 0;
  HHOOK whatsThisHook = nullptr;
  int commandFormState = 0;
  int newFileCounter = 0;
  int recentInsertPos = -1;
  int menuOpen = 0;
  HMENU modePopup = nullptr, assocPopup = nullptr, sharePopup = nullptr, toolsSub = nullptr, channelPopup = nullptr;
  // ---- dropped files
 public:
  // The shell's drop on the frame; 0 when it was refused.
  int DropFiles(HDROP drop);
  // A dropped or chosen file by what it is: a channel file opens a channel,
  // a message file the message window, a macro runs, anything else opens as
  // a command file. The file's kind, -1 when it was not a valid channel
  // file (after telling the operator).
  int OpenFileByKind(const std::string& file);
  // The Open command: the open dialog for command files, each chosen file
  // opened by its kind; a message file or a macro ends the list.
  int CmdOpenFile();
  // The channel that closed its output or input log because it is that
  // file (it appends again after ReopenLogs), or null.
  TIOWin* ReleaseLogFile(const char* path);
  // File Open's dialog: the command files' filters, the command-file
  // directory for an empty name.
  int RunOpenDlg(TFileOpenDlg& dlg, int helpId) override;
  // A channel was opened under a new number (flag 1) or closed (flag 0).
  void ChannelNumberChanged(int channel, int flag);
  // ---- bar customisation pages and plug-in menu items
 public:
  // The customisation pages on "Buttons", user button n selected (-1:
  // none); the sheet's result.
  int ShowButtonsPrefs(int userButton);
  // The plug-in items of a menu index, greyed by the plug-in menu state.
  void InsertPluginMenus(HMENU menu, DWORD menuIndex);
  // The same for a pane's context menu, the frame as context.
  static void InsertPluginMenusOf(HMENU menu, int menuIndex, void* frame);
  // The state bits of the active window and the current channel that grey
  // the plug-ins' items.
  DWORD GetPluginMenuState() const;
  // Enables or greys the plug-ins' main-menu items and buttons by the state.
  void UpdatePluginMenus();
  // The places of the program's own dynamic items, which plug-in items
  // inserted before them move (target 1 Channel: Mode, Associate with,
  // Share with; 7 Tools: its pop-up, the first tool, the end of the tools;
  // 9 Window: Channel, the listed windows); null for others. -1: not known
  // yet.
  int* PluginMenuCounter(int target, int index);
  int menuCounters[8] = {6, 7, 10, 4, 7, -1, 6, 13};
  // ---- A1 dispatch
 public:
  // Saves every modified command-file window that has a file name; 1.
  int SaveAllCmdFiles();
  // Brings the next command-file window into focus; 0 when there is none.
  int ActivateNextCmdFileWin(int param);
  // The splitter beside the file view, null when there is none.
  TSplitterWin* Splitter() const;
  // Widens the file view by dx (narrows it when negative) and moves the
  // splitter and the MDI client's left edge with it.
  void MoveSplitter(int dx);

 private:
  // (A1 dispatch) The log name the status bar shows: the frame's copy, since
  // the channel may go while the bar still shows it.
  std::string statusLogFile;
  // ---- tools menu and launch tools
 public:
  void BuildToolsMenu();
  int RunToolEntry(int index);
  // Non-zero on success; a failed program start shows a timed prompt with
  // the display name when one is given.
  int RunTool(const char* command, const char* directory, const char* displayName);
  int ShellOpen(const char* file);
  void WriteDefaultTools();
  void AddToolsPage(TPageSheet* sheet, int position, int* changed);
  void BuildLaunchMenu();
  void FreeLaunchTools();
  int TakeLaunchDirtyFlag();
  int RunLaunchTool(int index);
  int CanShareChannel();
  // ---- transmit, queue and window-list dialogs
 public:
  // Transmits (or schedules) a file on the current channel; without a
  // name the transmit dialog asks. 1 when started or scheduled.
  int CmdTransmitFile(const char* file);
  // 1 (refused, with the message while the frame is visible) when another
  // channel logs to the file or transmits it.
  int RefuseActiveLogFile(const char* file, int channel);
  // Another channel than this one logs to the file or transmits it.
  int IsFileUsedByOtherChannel(const char* file, int channel);
  int RunMoreWindowsDlg();
  // ---- script commands of plug-ins
 public:
  // The command-file window of the file (opened when needed), bound to the
  // channel when it exists; its handle, null when none could be opened.
  HWND OpenScriptWindow(const char* file, int channel);
  // ---- port events and transmission
 public:
  // The program became (1) or stopped being (0) the active application:
  // the channel panes' mouse activation follows it.
  void Activated(int flag);
  // An item of the message window: the channel's output pane shows the line.
  void ShowChannelOutputLine(int line, int channel);
  // An event for the transmission control dialog of the current channel.
  void NotifyFirstTransmitDlg(int event);
  // A file window saved the file: every channel's transmission learns that
  // the window now shows it, and the short command files reload.
  void BroadcastFileSaved(TCFWin* window, const char* path);
  void NotifyFileSaved(const char* path);
  // ---- preferences sheet
 public:
  // The sheet on the page remembered last; the value goes to the button-bar
  // pages. 1 when it was confirmed.
  int RunPreferences(int buttonValue);
  // The sheet on a page chosen by name; a directory index outside 0 to 4
  // counts as 0.
  int ShowDirectoryPrefs(int index);
  int ShowFontPrefs();
  int ShowColorPrefs();
  int ShowMenuPrefs();
  int ShowSchedulerPrefs();
  int ShowMessagesPrefs();
  // The checksum of the name of the page shown last.
  DWORD prefPage = 0;
  // ---- frame windows
 public:
  enum { TimerMacro = 35, CmContinueMacro = 229 };
  // Fonts and colours of the command-file windows bound to a channel.
  void SendFontChangeToChannelWins(int channel, const TAppFont* holder);
  void NotifyChannelCmdWins(int channel, LPARAM value);
  // The font holder and colour table of the channel's window; the frame's
  // own for channel 0 or a window that has none.
  const TAppFont* GetChannelEditOptions(int channel);
  const TColorTable* GetChannelViewOptions(int channel);
  // The first command-file window in child order; null when none.
  TCFWin* FindFirstCmdFileWin();
  int HasCmdFileWindow();
  int IsChildMaximized();
  // Frame timer 35 posts the macro's continue command once.
  void SetMacroTimer(unsigned ms);
  void KillMacroTimer();
  // Column blocks on or off in every view, with the menu's and the bars'
  // check mark.
  void SetSquareBlocks(int on);
  static int SquareBlocks();
  // A maximised active child fills the client area again.
  void FitActiveChild();
  // Every child moved by a pixel and back, so that each lays itself out.
  void RefreshChildren();
  // The bar's Undo and Redo captions with the active child's undo names.
  void UpdateUndoRedoText();
  int FileNew() override;
  int Destroy() override;
  // The document windows tell the frame their window type, and ask whether
  // a command-file window is open, through the editor's hooks.
  static void InstallChildHooks();

 private:
  // (frame windows)
  // The frame's own font holder and default colour table.
  TFrameLook look;
  // ---- start-up, exit and desktop
 public:
  // The fixed (terminal) font from the stored record, else the program's
  // own face, whose record is then stored.
  void ResetFixedFont();
  HFONT FixedFont() const { return fixedFont; }
  const WindowFontRecord& FixedFontRecord() const { return fixedFontRecord; }
  // The converter's place as the frame placement keeps it.
  void RestoreCalculatorPosition();
  // The stored printer name, else the system's default printer (then
  // stored); empty when the system names none. Without the spooler the
  // system may name none yet: then 0 when it may not be loaded, and the
  // name waits for ResolvePrinterName.
  int InitPrinterName(int mayLoadSpooler = 1);
  // The name left by the start for an idle turn, decided now if it waits.
  void ResolvePrinterName();
  const std::string& PrinterName() {
    ResolvePrinterName();
    return printerName;
  }
  // The printer text ("device on port") taken and stored.
  void SetPrinterText(const std::string& text);
  // The menu items of parts the program runs without.
  void SetupFrameMenu();
  // A recent file of the File menu opens in a command-file window.
  int OpenRecentFile(void* data, const char* name) override;
  int PrepareOpenDlg(void* data, const char* name);
  // A question of the close query ("Exit Tellarc", Yes and No); IDYES or
  // another answer.
  virtual int AskExit(int helpContext, const char* text);
  // Every channel's transmission control gets the event (7 pause, 0 stop).
  void TellTransmissions(int event);
  // The open command-file windows as desktop records; their number.
  int StoreOpenFileWindows();
  int TransmissionsStopped() const { return transmissionsStopped; }
  void SetQuietClose(int quiet) { quietClose = quiet; }
  // The eight syntax-assistance switches as the program keeps them.
  FrameBarOptions& BarOptions() { return barOptions; }

 private:
  HFONT fixedFont = nullptr;
  WindowFontRecord fixedFontRecord = {};
  std::string printerName;
  int printerPending = 0;
  FrameBarOptions barOptions;
  int transmissionsStopped = 0;

  // ---- traffic setup
 public:
  void ReloadCommonTrafficSetup();
  // The traffic setup sheet; 1.
  int RunTrafficSetup();
  // ---- recent lists and file view
 public:
  // One closed command file into the desktop (index 0 the newest).
  void StoreRecentFile(int index, void* record, const char* name);
  void SaveRecentFile(int index, void* data, const char* name) override;
  void FreeRecentFiles(int count) override;
  // The output logs opened in this run, newest first.
  TRecentNames recentLogNames;
  // ---- bars and user buttons
 public:
  // Places the bar at the top (0), left, bottom (2) or right (3) and lays
  // the frame out again; 1.
  int SetBarLocation(int side);
  int BarLocation() const { return barPos; }
  // The documentation buttons follow the active child.
  void UpdateToolBarForChild();
  // The user buttons of macros take their macro's title again.
  void ReloadUserButtons();
  // A saved file that is a macro file renames the macros' user buttons.
  void MacroFileSaved(const char* path);
  // The drag of the customisation page on the frame's bar (screen points).
  int HitTestButton(int x, int y);
  int TrackButtonDrop(int tool, int x, int y, int phase);
  // The bar's height change lays the frame out again.
  int Notify(int id, NMHDR* hdr, long* result) override;
};

TQuiskWin* CreateMainFrame(const TFrameParts& parts);
// The main frame while it exists; null before and after.
extern TQuiskWin* QuiskFrame;
// The channel window held in the channel's local-data slot, or null.
TIOWin* GetChannelWindowOf(void* channel);
