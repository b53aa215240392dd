// The channel window: the MDI child of one open channel, owner of the
// channel's panes, records, translation tables and per-channel state.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "chanhost.h"
#include "chanlink.h"
#include "chanlogs.h"
#include "chanportview.h"
#include "channelcomm.h"
#include "channelengine.h"
#include "channellocks.h"
#include "channellogs.h"
#include "channelports.h"
#include "channelrecords.h"
#include "channeltraffic.h"
#include "chanrec.h"
#include "chanrefs.h"
#include "chanscriptui.h"
#include "chantransmitdlg.h"
#include "cmdroad.h"
#include "cmdwin.h"
#include "diverge.h"
#include "docwin.h"
#include "editwin.h"
#include "enginelogs.h"
#include "linekinds.h"
#include "logretrybox.h"
#include "ncbind.h"
#include "showwin.h"
#include "target.h"
#include "traffic.h"
#include "transmit.h"
#include "trmflags.h"
#include "viewwin.h"

class TQuiskWin;
class TTargetLib;

// Parses a translation value: decimal, 0x hex or h' hex. -1 when invalid.
int ParseTranslationValue(const char* text, const char** end);

// The output pane's height for a client of this height and splitter ratio
// (in 1/256 of the client).
int OutputPaneHeight(int clientHeight, int ratio);

// The exchange name of a printout header line; 0 when the line gives none.
int MakeHeaderName(const char* line, int targetType, std::string& name);

// The channel's state lives in its TChannelState base and its traffic in
// the engine it owns; the window is the engine's view.
class TIOWin : public TMdiWin,
               public TChannelState,
               public TChannelView {
 public:
  enum { PaneOutput = 2, PaneInput = 1 };
  enum { OpenNoConnect = 1, OpenReadOnly = 0x100, OpenAsync = TChannelComm::OpenAsync };
  enum { MinPaneHeight = 40 };

  // minimised receives whether the placement asks for a minimised window.
  TIOWin(TQuiskWin* frame, HCHANNEL channel, int number, int* minimised, unsigned openFlags);
  ~TIOWin() override;

  int Create() override;
  using TWin::Create;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int QueryEnd(int ending) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // The document window's view operations reach the panes.
  int CreateView() override { return CreatePanes(); }
  TViewWin* GetActiveView() override { return GetActivePane(); }
  void LayoutView(const RECT& rect) override { LayoutPanes(rect); }

  virtual int CreatePanes();
  virtual TViewWin* GetActivePane();
  virtual void LayoutPanes(const RECT& client);
  virtual void ShutDown(int savePlacement);

  // Queries of other windows.
  int IsConnected() const;
  int IsPortConnected() const { return GetPortState() == PORT_CONNECTED; }
  int IsPortReleased() const { return GetPortState() == PORT_RELEASED; }
  int IsLocked() const override { return locks.IsLocked(); }
  int CanTransmit() const;
  int CanUseChannel() const;
  int CanSend() override;
  int CanSendTyped() const;
  int CanStartTransmission() const;
  int CanLogOutput() const;
  int TransmissionState() const { return transmissionState; }

  // The display name by the title kind; 0 when the kind gives none.
  int GetChannelName(char* name) const override;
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
  int LockByScheduler(int on) override;
  int NotifyPluginsReceived(const char* data, int kind);
  void GetPluginChannelInfo(PluginChannelInfo* info) const;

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
  HANDLE ExistEvent() const { return existEvent; }
  // The channel's settings records.
  TChannelRecords& Records() { return records; }
  int TitleKind() const { return records.appearance.titleSource; }
  const ChannelAppearanceSettings& Appearance() const { return records.appearance; }
  ChannelOpenModeSettings& LinkRecord() { return records.link; }
  ChannelPreferenceSettings& LogRecord() { return records.logging; }
  int IsShutDown() const { return shutDown; }
  int BrowserShutDown() const { return browserShutDown; }
  void SetTransmissionStarted() override { transmissionStarted = 1; }
  int TargetType() const;
  const char* WindowTitle() const { return title; }

  // ---- channel menus
  // "#&%d %s" with the number and the name cut to fit a menu.
  void GetMenuText(char* out, int size);

  // ---- channel communication, target driver, events and port operations
  // The login engine's interface, the session options, the channel file
  // and the target driver's operations.
  TChannelComm& Comm() { return comm; }
  // Opening and closing the port, node switches, the diagnostics, the port
  // state display and the port and login events.
  TChannelPortOps& Ports() { return ports; }
  void BindChannelSlot();
  // The port state as the channel's link keeps it (the command-road
  // benchmark sets it too).
  int GetPortState() const { return channelLink.PortState(); }
  void SetPortState(int state) { channelLink.SetPortState(state); }
  // The channel's own link to its target driver.
  TChannelLink& Link() { return channelLink; }
  // Events and commands.
  int Timer(int id) override;
  int Command(int id, unsigned notifyCode) override;
  void PostClose(int ask);
  void PostCloseQuietly();
  void ActivateSelf();
  // Reading of command 226: the receive engine fills it.
  virtual int Receive();
  // Writes a local "## " line to the channel (comment line of the logs).
  virtual void WriteLocalLine(const char* text);
  int PromptState() const { return promptState; }
  void SetPromptState(int state) { promptState = state; }
  int IdleSeconds() const { return idleSeconds; }
  void ResetIdleSeconds() { idleSeconds = 0; }
  unsigned TrmFlags() const { return fTrm; }
  void SetTrmFlags(unsigned flags) { fTrm = flags; }

  // ---- channel locking
  // Who holds the channel locked and what the lock says.
  TChannelLocks& Locks() { return locks; }

  // ---- channel property pages
  // Runs the channel's property sheet on that page and applies what the
  // pages changed; always 1.
  int ShowChannelProperties(int page);
  // What the pages changed while the sheet runs.
  unsigned changeFlags = 0;

  // The local-data slot of the naming module that holds each channel's
  // window; -1 until the frame allocates it.
  static int LocalDataSlot;

 private:
  void ApplyOpenFlags(unsigned openFlags);
  void DrawDragBar(int y);
  void EndDrag();
  // What the panes ask of the channel window goes through these two.
  class TPaneLink;
  class TCmdLink;
  TPaneLink* paneLink = nullptr;
  TCmdLink* cmdLink = nullptr;
  // The panes end before the links they call.
  void DropPanes();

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
  int transmissionStarted;
  char title[300];
  // ---- channel communication, target driver, events and port operations
  TChannelLink channelLink{channel, number, comm};

  // Command road: sending, the queue, receiving, logs, diverted printouts.
 public:
  // A password line typed into the input pane: sent as any line, but kept
  // out of the input log.
  int SendHiddenCommand(const char* text, int kind, int append);
  int SendCommand(const char* text, int kind, int append, int connect);
  void ClearQueue(int refresh);
  void RefreshQueueIndicator() override;
  int QueuedCount() const { return engine.send.QueuedCount(); }
  int TypeChar(unsigned char byte);
  int SetSendMode(int mode);
  // The input pane follows the send mode (TTY or not).
  void ModeToInputPane();
  void ConnectTerminal(int user, unsigned flags);
  int IsConfirmation(const char* text);
  void AssembleLines(const char* chunk, int length);
  void ShowMessage(const char* text, unsigned flags = LineLocal);
  int AskLogWriteError() override { return logs.AskWriteError(); }
  int SaveState(int closing);
  // The output, input, daily and script logs closed.
  void CloseLogs() { logs.Close(TChannelLogs::All); }
  TChannelLogs& Logs() { return logs; }
  int IsOutputLogFile(const char* path) const { return logs.IsOutput(path); }
  // Opens a log for appending; 0 when it cannot be opened. The daily log
  // is opened here until its own opening exists.
  int OpenOutputLog(const char* path) { return logs.OpenOutput(path); }
  int HasDailyLog() const { return logs.HasDaily(); }
  // The link to the target; null: the channel's own link.
  void SetTargetLink(TTargetLink* link) {
    targetLink = link ? link : &channelLink;
    engine.SetLink(targetLink);
  }
  RoadTraffic& Traffic() { return traffic; }
  ChannelLoggingOptions& ExtraRecord() { return records.extra; }
  ChannelAppearanceSettings& AppearanceRecord() { return records.appearance; }
  std::string LogDirectory() { return logs.Folder(); }
  void SetStateFlags(unsigned flags) { stateFlags = flags; }
  unsigned ReplyMark() const { return replyMark; }
  const char* LastCommand() const { return lastCommand.c_str(); }
  // Read commands run so far (the command-road benchmark counts them).
  int ReadCommands() const { return engine.receive.ReadCommands(); }
  int IsPrintoutHeaderLine(const char* line);
  // The last timed prompt given to the status bar.
  const char* LastStatusText() const { return statusText.c_str(); }

 private:
  int LinkWrite(const char* data, int length);
  // The port state as the target driver keeps it.
  int PortNow() const { return channelLink.PortNow(); }
  // The type of the target the traffic goes through.
  int RoadTargetType() const;
  void ShowInPane(const char* line, unsigned flags, int complete) override;
  void RaiseError(const char* cause, unsigned flags);
  void TerminalOutput(std::string& rest) override;
  void StatusBarPrompt(const char* text) override;

  TTargetLink* targetLink = &channelLink;
  std::string statusText;
  // The logs ask the engine what belongs to the channel, and the window's
  // box the operator's question.
  TLogRetryBox logRetryBox{host};
  TEngineLogHost logHost{engine, &logRetryBox};
  TChannelLogs logs{logHost, number};

  // ---- dropped files
 public:
  // Transmits, schedules or opens each dropped file as the operator chooses.
  void DropFiles(HDROP drop);
  // ---- command-file transmission and @-commands
 public:
  // The transmission is the engine's driver (Engine().transmit); the script
  // requests and the transmit dialog still take these ways to it.
  int TransmitFile(const char* path, int firstLine) { return engine.transmit.TransmitFile(path, firstLine); }
  TTransmitState* Transmission() const { return engine.transmit.Transmission(); }
  TTransmitBreaks& Breakpoints() { return engine.transmit.Breakpoints(); }
  void UpdateTransmitDlg(int event, int value, const char* message) {
    engine.transmit.UpdateTransmitDlg(event, value, message);
  }
  void ScriptSetEndFlag() { fTrm |= TrmStopAfterLine; }

  // ---- transmission control dialog
 public:
  // The dialog, its options and place, and the way of its codes.
  TChannelTransmitDlg& TransmitControl() { return transmitDlg; }

 private:
  TChannelTransmitDlg transmitDlg{engine, this};

  // ---- focus and the frame's window type
  // Kind 1 (a pane lost the focus) posts command 224, which refreshes the
  // queue display once the focus has settled; kind 2 makes the focused pane
  // the active one and tells the frame (type 1 input, 2 output).
  void FocusChanged(int kind) override;

 private:
  void TellFrameWindowType(int type);
  // Set while the frame is being told: a focus change from within does not
  // tell it again.
  static int tellingFrame;

  // ---- run-time script form, transmit and queue dialogs; X-modem transfer
  // and script commands of plug-ins
 public:
  // The script requests are the engine's (Engine().script); the form, the
  // queue and transfer dialogs and the script output window are these.
  TChannelScriptUi& ScriptUi() { return scriptUi; }

 private:
  int ReceiveXModem() override { return scriptUi.ReceiveXModem(); }
  TChannelScriptUi scriptUi{*this, host, engine};

  // ---- traffic setup
 public:
  // The channel's own traffic setup or the common one.
  TChannelTraffic& ChannelTraffic() { return channelTraffic; }

  // ---- view: receive (A)
 public:
  void DropPartialLine() override;
  int OutputHasFocus() override;
  void SetHiddenInput(int on) override;

 private:

  // ---- view: send (B)
 public:
  void SendModeChanged(int mode) override;
  void ActivateInput() override;
  int AskConfirm(const char* text) override;
  int AskVariableDlg(const char* prompt, char* answer, int size) override;

 private:

  // ---- view: X-modem (D)

 public:
  void ReplyBoundary() override;
  void Beep() override;
  TChannelEngine& Engine() { return engine; }

 private:
  // ---- engine fields: receive (A)
  TDivergingChannel* DivergingHost() const { return engine.receive.Diverting().Context()->Channel(); }

  // ---- engine fields: send (B)
  const char* LastCommandWord() const { return engine.send.LastCommandWord(); }

  // ---- engine fields: transmission (C)

  // ---- engine fields: X-modem (D)

  // The engine's parts: this window, its host and its records.
  TEngineParts OwnParts();
  TChannelRecords records;
  TFrameChannelHost host;
  TChannelEngine engine;
  TChannelComm comm{channel, engine.Parts(), channelLink};
  // The port as the engine sees it: the channel's link keeps its state and
  // driver, also while a test link carries the traffic.
  TChannelPortOps ports{channel, engine.Parts(), channelLink, comm};
  TWindowPortView portView{*this, host};
  TChannelTraffic channelTraffic{channel, engine.Parts()};
};

