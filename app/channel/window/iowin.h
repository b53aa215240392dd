// The channel window: the MDI child of one open channel, owner of the
// channel's panes, records, translation tables and per-channel state.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "chanlink.h"
#include "chanportview.h"
#include "channelcomm.h"
#include "channelengine.h"
#include "channelhost.h"
#include "channellocks.h"
#include "channellogs.h"
#include "channelports.h"
#include "channelrecords.h"
#include "channeltraffic.h"
#include "chanrec.h"
#include "chanrefs.h"
#include "chanscriptui.h"
#include "chantransmitdlg.h"
#include "cmdmodels.h"
#include "cmdwin.h"
#include "diverge.h"
#include "docwin.h"
#include "editwin.h"
#include "enginelogs.h"
#include "logretrybox.h"
#include "showwin.h"
#include "vt100.h"

class TMdiFrame;
class TTargetLib;
struct QvChannelInfo;

// Parses a translation value: decimal, 0x hex or h' hex. -1 when invalid.
int ParseTranslationValue(const char* text, const char** end);

// The output pane's height for a client of this height and splitter ratio
// (in 1/256 of the client).
int OutputPaneHeight(int clientHeight, int ratio);

// The exchange name of a printout header line; 0 when the line gives none.
int MakeHeaderName(const char* line, int targetType, std::string& name);

// At the program's end: the echo printing's print job ends and goes, with
// its print buffer.
void FreePrintGlobals();
struct PrintOptions;

class TIOWin;
// The channel window held in the channel's local-data slot, or null.
TIOWin* GetChannelWindowOf(HCHANNEL channel);

// The channel's state lives in its TChannelState base and its traffic in
// the engine it owns; the window is the engine's view.
class TIOWin : public TMdiWin,
               public TChannelState,
               public TChannelView {
 public:
  enum { PaneOutput = 2, PaneInput = 1 };
  enum { OpenNoConnect = 1, OpenReadOnly = 0x100, OpenAsync = TChannelComm::OpenAsync };
  enum { MinPaneHeight = 40 };

  // The window owns its host, the frame's side of the channel (null: a
  // host with neutral answers). minimised receives whether the placement
  // asks for a minimised window.
  TIOWin(TMdiFrame* frame, TChannelHost* host, HCHANNEL channel, int number, int* minimised, unsigned openFlags);
  ~TIOWin() override;

  int Create() override;
  using TWin::Create;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int QueryEnd(int ending) override;
  int Other(TMsg& msg) override;
  int Paint() override;
  // Size and activation changes reach the automation clients.
  int Sized(TRect& rect, unsigned type) override;
  void SetActivated(int active) override;

  // The document window's view operations reach the panes.
  int CreateView() override { return CreatePanes(); }
  TViewWin* GetActiveView() override { return GetActivePane(); }
  // Save as of the input pane saves the input.
  int SaveDialogKind() override;
  void LayoutView(const RECT& rect) override { LayoutPanes(rect); }

  virtual int CreatePanes();
  virtual TViewWin* GetActivePane();
  virtual void LayoutPanes(const RECT& client);
  virtual void ShutDown(int savePlacement);
  // Shows the input pane when it is still hidden (it is made hidden).
  void ShowInputPane();
  // Create's steps from the base's creation to the reload of the last logs.
  int CreateAndFillPanes();

  // Queries of other windows.
  int IsConnected() const;
  int IsPortConnected() const { return GetPortState() == PORT_CONNECTED; }
  int IsPortReleased() const { return GetPortState() == PORT_RELEASED; }
  int IsLocked() const override { return locks.IsLocked(); }
  int CanTransmit() const;
  int CanUseChannel() const;
  int CanSend() override;
  // Command forms: the input pane active, no transmission running, not
  // locked, a property context there.
  int CanOpenForm() override;
  int CanSendTyped() const;
  int CanStartTransmission() const;
  int CanLogOutput() const;
  int TransmissionState() const { return transmissionState; }

  // The display name by the title kind; 0 when the kind gives none.
  int GetChannelName(char* name) const override;
  // The channel file's full path, empty when unknown.
  std::string ChannelFile() const { return ChannelFilePath(); }
  void UpdateTitle();
  int UpdateNameFromHeader(const char* line) override;

  // Fonts, colours and translation.
  void BuildFont();
  void BuildColours();
  void BuildTranslationTables();
  const TTranslationTables& Tables() const { return tables; }

  // Identity and channel references.
  char* GetChannelIdentity(unsigned* size) const;
  int SetDivergingPath(const char* path);
  int SetNode(int value);
  int GetNode() const override;
  int SetPropertyByName(const char* keyAndValue, const char* parameters);

  // Locks, plug-ins and scripts.
  int SetLocked(int on) override;
  // An automation or DDE client's lock; each caller keeps its own record
  // of whether it holds one.
  int LockClient(int on);
  int LockByScheduler(int on) override;
  int NotifyPluginsReceived(const char* data, int kind);
  // The channel record of PLGetChannelInfo without its texts.
  void GetPluginChannelInfo(QvChannelInfo* info) const;

  // The splitter.
  int SplitRatio() const { return splitRatio; }
  void SetSplitRatio(int ratio) { splitRatio = ratio; }
  int OutputHeight() const { return outputHeight; }
  int BarHeight() const { return barHeight; }
  int Dragging() const { return dragging; }

  HCHANNEL NcChannel() const { return channel; }
  int Number() const { return number; }
  TViewWin* OutputPane() const { return output; }
  TEditWin* InputPane() const { return input; }
  TShowWin* ShowPane() const { return output; }
  TCmdWin* CmdPane() const { return input; }
  int SendMode() const { return sendMode; }
  unsigned StateFlags() const { return stateFlags; }
  // The channel's settings records.
  TChannelRecords& Records() { return records; }
  int TitleKind() const { return records.appearance.titleSource; }
  const ChannelAppearanceSettings& Appearance() const { return records.appearance; }
  ChannelOpenModeSettings& LinkRecord() { return records.link; }
  ChannelPreferenceSettings& LogRecord() { return records.logging; }
  int IsShutDown() const { return shutDown; }
  int BrowserShutDown() const { return browserShutDown; }
  void SetTransmissionStarted() override { transmissionStarted = 1; }
  // The scheduler starts the transmissions from now on (1) or the
  // operator does (0): the lock message of the input pane names it.
  void SetScheduledTransmission(int on) { scheduledTransmission = on; }
  int TargetType() const;
  const char* WindowTitle() const { return title; }

  // ---- the channel's parts
  // The engine: sending and the queue, receiving, the transmission, the
  // X-modem transfer and the script requests.
  TChannelEngine& Engine() { return engine; }
  // The login engine's interface, the session options, the channel file
  // and the target driver's operations.
  TChannelComm& Comm() { return comm; }
  // Opening and closing the port, node switches, the diagnostics, the port
  // state display and the port and login events.
  TChannelPortOps& Ports() { return ports; }
  // The channel's own link to its target driver.
  TChannelLink& Link() { return channelLink; }
  // The link the traffic goes through; null: the channel's own link.
  void SetTargetLink(TTargetLink* link) {
    targetLink = link ? link : &channelLink;
    engine.SetLink(targetLink);
  }
  TChannelLogs& Logs() { return logs; }
  // Who holds the channel locked and what the lock says.
  TChannelLocks& Locks() { return locks; }
  // The transmission control dialog, its options and place.
  TChannelTransmitDlg& TransmitControl() { return transmitDlg; }
  // The script form, the queue and transfer dialogs and the script output
  // window of the script requests.
  TChannelScriptUi& ScriptUi() { return scriptUi; }
  // The channel's own traffic setup or the common one.
  TChannelTraffic& ChannelTraffic() { return channelTraffic; }
  RoadTraffic& Traffic() { return traffic; }
  // The port state as the channel's link keeps it (the command-road
  // benchmark sets it too).
  int GetPortState() const { return channelLink.PortState(); }
  void SetPortState(int state) { channelLink.SetPortState(state); }
  void BindChannelSlot();

  // ---- events, commands and closing
  int Timer(int id) override;
  int Command(int id, unsigned notifyCode) override;
  void PostClose(int ask);
  void PostCloseQuietly();
  void ActivateSelf();
  // Reading of command 226: the receive engine fills it.
  virtual int Receive();
  // Echo printing of this channel: 2 directly to the port, 1 through the
  // print manager, 0 off; 1 when an echo job runs afterwards.
  int SetEchoPrint(int mode, const char* printer, const PrintOptions& settings);
  // Writes a local "## " line to the channel (comment line of the logs).
  virtual void WriteLocalLine(const char* text);
  int SaveState(int closing);
  // Transmits, schedules or opens each dropped file as the operator chooses.
  void DropFiles(HDROP drop);
  // The box that asks about an output log that cannot be written.
  TLogRetryBox& LogRetry() { return logRetryBox; }
  // While the operator is asked about the output log the output pane keeps
  // its selection (on) and lets it go again (off).
  void HoldFocus(int on);
  // The window's host: the frame's side of the channel.
  TChannelHost& Host() { return host; }
  // Its documentation browser has an icon.
  int HasDocumentation() override;
  // A ready documentation link; the command-file windows of the channel
  // ask it too.
  int HasDocumentLink() override;

  // ---- the command model catalogue
  TChannelModels& CommandModels() { return commandModels; }
  // The catalogue goes and is read again by the background check.
  void ReloadCommandModel();
  void FreeCommandModel();
  // The description title of the loaded model of a line's command code and
  // the code's columns; 0 when none.
  int FindCommandModel(const char* line, char* out, int size, int* startColumn, int* endColumn);
  // The catalogue's command names into a list box; 0 without a catalogue.
  int FillCommandList(HWND listBox);
  // The grammar file of a name (a code with ".pcm", or "filelist.xml").
  int GetGrammarFile(const char* name, char* outPath, int* outFetched);
  // Another automation client may attach: fewer objects are attached than
  // the channel's maximum of COM clients (yes while automation is off).
  int HasFreeAutomationSlot();

  // ---- channel property pages
  // Runs the channel's property sheet on that page and applies what the
  // pages changed; always 1.
  int ShowChannelProperties(int page);
  // What the pages changed while the sheet runs.
  unsigned changeFlags = 0;

  // The local-data slot of the naming module that holds each channel's
  // window; -1 until the frame allocates it.
  static int LocalDataSlot;

  // ---- what the engine asks of the window
  void RefreshQueueIndicator() override;
  // The input pane follows the send mode (TTY or not).
  void ModeToInputPane();
  int AskLogWriteError() override { return logs.AskWriteError(); }
  void DropPartialLine() override;
  int OutputHasFocus() override;
  void SetHiddenInput(int on) override;
  void SendModeChanged(int mode) override;
  void ActivateInput() override;
  int AskConfirm(const char* text) override;
  int AskVariableDlg(const char* prompt, char* answer, int size) override;
  void ReplyBoundary() override;
  void Beep() override;
  void RefreshOutput() override;
  void ShowChannel() override;

  // ---- the VT100 screen
  // The screen of the channel's full-screen output, made with the window.
  TVt100Screen* Vt100Screen() const { return vt100.get(); }
  int Vt100Mode() override { return vt100Mode; }
  int StartVt100(const char* rest, int length) override;
  int Vt100Output(std::string& rest) override;
  // A key message of the input pane: 1 when the screen consumed it.
  int Vt100Key(UINT message, WPARAM wParam, LPARAM lParam);
  // A function key (virtual-key code) from the frame: 1 when the screen
  // sent its sequence.
  int Vt100Command(int virtualKey);
  // The attribute words of an output line that lies on the screen while
  // VT100 mode is on: 1 then, else 0 and the words stay.
  int GetVt100LineAttrs(const char* text, int line, DWORD* words, int capacity);
  // The system's window-frame height changed: the splitter bar takes it.
  void UpdateFrameMetrics();

  // ---- the daily log and the state at close
  // The output log: 0 closes it; 1 opens the path (or the last one),
  // overwriting; 2 the quick toggle (closes an open one, else opens the
  // last one appending, overwriting or asking as the preferences say, or
  // acts as 3 when there was none); 3 asks to close an open one, else runs
  // the log dialog (path: its proposed name); 4 opens the path, asking
  // about an existing file. A relative path is taken in the command-file
  // directory; without a name the dialog runs. 1 when a log was opened.
  int SetOutputLog(int mode, const char* path = nullptr);
  // Asks before it closes the open input log (0 when kept, 1 closed), else
  // opens the path or the file chosen in the log dialog (1 when opened).
  int ToggleInputLog(const char* path = nullptr);
  // Appends to the file or writes it anew as the operator answers about an
  // existing one; 1 when it is open.
  int OpenInputLog(const char* path);
  void CloseInputLog();
  void CloseLogFile();
  // Closes the output or input log while that file is loaded elsewhere
  // (the names stay); 1 when one was closed. ReopenLogs appends to them
  // again.
  int ReleaseLogFile(const char* path);
  void ReopenLogs();
  // The log dialog's proposals: the open log; else the transmitted file,
  // the active window's file or its title (without the channel prefix and
  // the node label) as a name in the log folder with the extension; else
  // that folder's "*" pattern of the log type.
  static std::string ProposeOutputLogName(const std::string& openLog, const std::string& transmitted,
                                          const std::string& activeFile, const std::string& title,
                                          const std::string& logDir, const std::string& extension);
  static std::string ProposeInputLogName(const std::string& folder, int channel);
  // Today's daily log (switched when the date changed); 0 when it cannot
  // be opened. Closing gives 1 without one.
  int OpenDailyLog() { return logs.OpenToday(); }
  int CloseDailyLog() { return logs.CloseDaily(); }
  int IsOutputLogFile(const char* path) const;
  long GetOutputLogPosition() const;
  // The channel's desktop record under its number, deleted when the
  // channel has no identifier.
  int SaveDesktopRecord();
  // The file's name without its extension and "_<kind>.log"; the path with
  // its file part replaced by that name of the channel file.
  static std::string GetLogName(const char* file, const char* kind);
  static std::string MakeLastLogPath(const char* channelFile, const char* path, const char* kind);

  // ---- what follows the channel sheet
  // The panes and the frame's command-file windows of the channel take the
  // comment form of the target's type: "/*" on type 3, else "!".
  void TargetTypeLoaded(int type);

  // ---- port events and transmission
  // The frame was minimised (1) or restored (0): a shown transmission
  // control dialog follows it.
  void FrameMinimised(int minimised);
  // A macro waits for a text of this channel (empty: for its prompt); with
  // a period (ms) timer 34 ends the wait.
  void StartMacroTimer(const char* text, int period);
  void StopMacroTimer();
  // The text the macro waits for; null when none waits.
  const char* MacroWaitText() const override { return macroWaiting ? macroWaitText.c_str() : nullptr; }
  void MacroWaitMet() override;
  // A file window saved the file: the input pane's short commands reload
  // when it is the channel's short command file.
  void OnShortCmdFileSaved(const char* path);
  // The output pane shows the line (an item of the message window): the
  // caret on it, the line before it selected.
  void ShowOutputLine(int line);
  // The channel a script switched from, which takes the transmission back
  // when this channel closes; 0 none.
  int PreviousChannel() const { return previousChannel > 0 ? previousChannel : 0; }
  void SetPreviousChannel(int n) { previousChannel = n; }
  // The script log closed and freed.
  void CloseScriptLog() { logs.CloseScript(); }

  // ---- receiving and sending
  // Whether a received character ends a prompt on this channel's target.
  int IsPromptChar(int c) const;
  // In TTY mode with hidden characters, or when forced, the text is sent;
  // otherwise it becomes the input line.
  void SendOrInsert(const char* text, int kind, int force);
  // The channel comes to the front and the text into its input line.
  void PasteToInput(const char* text);
  // TTY mode that the Tab of a command-line element turned on.
  int IsAutoTty() const { return sendMode == ModeTty && autoTty; }
  int AutoTty() const { return autoTty; }
  void SetAutoTty(int on) { autoTty = on ? 1 : 0; }
  // The line limits of the output and the input pane.
  void SetLineLimits(int outputLines, int inputLines);
  // The documentation for the command whose reply the output shows; a beep
  // when no browser is ready.
  void LookUpDocForInputLine();
  int OutputCanTake() override;

  // ---- look-up, recent channels and the window's own members
  // The output pane's reply document: the lines of the printout being
  // collected for the automation clients.
  TDocument* GetOutputDocument();
  // Brings the output pane to its last line, scrolled fully left (the
  // view's command 4099).
  void ClearOutput();
  // The output pane's selected lines, top line first, into the input
  // pane's history above its typed line; 0 when nothing is selected.
  int CopySelectionToInput();
  // Capability bits of the channel's protocol driver: numbers can be
  // dialled (bit 20), phone macros can run (bit 19), an address can be
  // given when connecting (bit value 4).
  enum { CommCanDial = 0x100000, CommPhoneMacros = 0x80000, CommTakesAddress = 4 };
  int CanDial() { return (comm.GetCommFlags() & CommCanDial) != 0; }
  int CanRunPhoneMacros() { return (comm.GetCommFlags() & CommPhoneMacros) != 0; }
  int AcceptsAddress() { return (comm.GetCommFlags() & CommTakesAddress) != 0; }
  // ---- the phone book's (iowin_phone.cpp)
  // Dials the whole dial string (area code first): a closed port of a
  // driver that dials opens with it as its address; a connected channel
  // gets it as connection data.
  int Dial(const char* dialString);
  int HangUp();
  // Sends the command through the normal send path when connected.
  int SendPhoneBookCommand(const char* command, int autoConnect);
  // The frame hands texts to the active child: the input pane takes them
  // while it is the active pane.
  int InsertText(const char* text) override;
  // Toggles a line breakpoint of the channel's traffic setup for the file,
  // marks the line in the command-file window and writes the breakpoints;
  // 0 when the setup is full.
  int AddBreakpoint(TMdiWin* window, const char* file, int line);
  // The splitter's cursors, loaded once by the frame for every channel.
  static void LoadChannelCursors();

 private:
  void ApplyOpenFlags(unsigned openFlags);
  void SavePlacement();
  // The input pane's short commands from the channel's short command file.
  void LoadShortCommands();
  void DrawDragBar(int y);
  void EndDrag();
  // What the panes ask of the channel window goes through these two.
  class TPaneLink;
  class TCmdLink;
  TPaneLink* paneLink = nullptr;
  TCmdLink* cmdLink = nullptr;
  // The panes end before the links they call.
  void DropPanes();
  void ShowInPane(const char* line, unsigned flags, int complete) override;
  void BeginShownLines() override;
  void EndShownLines() override;
  void TerminalOutput(std::string& rest) override;
  void StatusBarPrompt(const char* text) override;
  int ReceiveXModem() override { return scriptUi.ReceiveXModem(); }
  // The port state as the target driver keeps it.
  int PortNow() const { return channelLink.PortNow(); }
  // The type of the target the traffic goes through.
  int RoadTargetType() const;
  void RaiseError(const char* cause, unsigned flags);
  TDivergingChannel* DivergingHost() const { return engine.receive.Diverting().Context()->Channel(); }
  const char* LastCommandWord() const { return engine.send.LastCommandWord(); }
  // Kind 1 (a pane lost the focus) posts command 224, which refreshes the
  // queue display once the focus has settled; kind 2 makes the focused pane
  // the active one and tells the frame (type 1 input, 2 output).
  void FocusChanged(int kind) override;
  void TellFrameWindowType(int type);
  // Set while the frame is being told: a focus change from within does not
  // tell it again.
  static int tellingFrame;
  // The engine's parts: this window, its host and its records.
  TEngineParts OwnParts();

  // The members are made in this order: the parts take references to the
  // ones after them but call them only later.
  std::unique_ptr<TChannelHost> ownHost;
  TChannelHost& host;
  WINCREATEARGS createArgs;
  HCHANNEL channel;
  int number;
  int previousChannel;
  int closeWithoutAsking;
  int closeQuietly;
  int splitRatio;
  int barHeight;
  int outputHeight;
  int dragY;
  int dragStartY;
  int dragging;
  int browserShutDown;
  int activePane;
  int shutDown;
  TShowWin* output;
  TCmdWin* input;
  char outputName[32];
  char inputName[32];
  HFONT font;
  HBRUSH background;
  WindowColourRecord outputStyle;
  WindowColourRecord inputStyle;
  HANDLE existEvent;
  TChannelLocks locks;
  int ChangeLockCount(LONG& count, int on);
  // The sum of the two lock counts left or reached 0.
  void LockStateChanged(int locked);
  int transmissionStarted;
  int scheduledTransmission = 0;
  char title[300];
  TChannelLink channelLink{channel, number, comm};
  TTargetLink* targetLink = &channelLink;
  // The last timed prompt given to the status bar.
  std::string statusText;
  // The logs ask the engine what belongs to the channel, and the window's
  // box the operator's question.
  TLogRetryBox logRetryBox{host, engine, *this};
  TEngineLogHost logHost{engine, &logRetryBox};
  TChannelLogs logs{logHost, number};
  TChannelTransmitDlg transmitDlg{engine, this};
  TChannelScriptUi scriptUi{*this, host, engine};
  TChannelRecords records;
  TChannelEngine engine;
  TChannelModels commandModels;
  TChannelComm comm{channel, engine.Parts(), channelLink};
  TChannelPortOps ports{channel, engine.Parts(), channelLink, comm};
  TWindowPortView portView{*this, host};
  TChannelTraffic channelTraffic{channel, engine.Parts()};

  // ---- private parts of the sections above, in the same order
  // (the VT100 screen)
  // The screen's way to the panes and the port; made before the screen and
  // gone after it.
  class TVt100Link : public TVt100Channel {
   public:
    explicit TVt100Link(TIOWin& window) : win(window) {}
    int Vt100LineCount() override;
    void Vt100AppendLine(const char* text) override;
    void Vt100SetLine(int line, const char* text) override;
    void Vt100ScrollToBottom() override;
    void Vt100SetCaret(int column, int line) override;
    void Vt100Repaint() override;
    void Vt100TypeChar(char c) override;
    void Vt100TargetWrite(const char* text, int length) override;
    const char* Vt100Prompt() override;
    void Vt100Leave() override;
    void Vt100BlinkTimer(int on) override;
    void Vt100Beep() override;

   private:
    TIOWin& win;
  };
  TVt100Link vt100Link{*this};
  std::unique_ptr<TVt100Screen> vt100;
  int vt100Mode = 0;
  void CreateVt100Screen();

  // (the daily log and the state at close)
  // The panes load the logs saved when the channel last closed.
  void ReloadLastLogs();
  int OpenOutputLogFile(const char* path, int how);
  void CloseOutputLog();
  std::string RememberedOutputLog();
  // The log dialog for TFileLogDlg's kind; name holds the proposal and gets
  // the choice (PX_PATHSIZE bytes).
  int RunLogDialog(int which, char* name);
  // 1 when the file may be opened: missing, or the operator chose to
  // overwrite (append 0) or to append (1).
  int AskExistingLog(const char* full, int* append);
  // The logs that ReleaseLogFile closed.
  unsigned releasedLogs = 0;
  int AskLogQuestion(const char* text, const char* caption);
  void LogRefused(const char* format, const char* path, int helpId);
  std::string ChannelFilePath() const;
  std::string IdentityText() const;

  // (what follows the channel sheet)
  // What every applied sheet ends with, whatever it changed.
  void ApplySheetAlways();

  // (port events and transmission)
  std::string macroWaitText;
  int macroWaiting = 0;

  // (receiving and sending)
  int autoTty = 0;

  // (look-up, recent channels and the window's own members)
  static HCURSOR sizeCursor;
  static HCURSOR arrowCursor;
};

