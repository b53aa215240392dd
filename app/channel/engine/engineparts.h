// The wiring of one channel's engine: which object plays each part, and the
// interfaces through which the engines call one another. Every method has a
// neutral answer, so that a part left out does nothing and breaks nothing.
#pragma once

#include <string>
#include <vector>

#include "transmit.h"
#include "transmitdlgview.h"

struct TChannelState;
class TTargetLink;
class TChannelView;
class TChannelHost;
class TChannelLogs;
class TChannelPortView;
class TChannelTraffic;
class TScriptUi;
struct ChannelAppearanceSettings;
struct ChannelOpenModeSettings;
struct ChannelPreferenceSettings;
struct ChannelLoggingOptions;

// The channel's settings records, owned by whoever opened the channel.
struct TChannelSettings {
  const ChannelAppearanceSettings* appearance = nullptr;
  const ChannelOpenModeSettings* link = nullptr;
  const ChannelPreferenceSettings* logging = nullptr;
  const ChannelLoggingOptions* extra = nullptr;
};

// Sending, the queue and the @-commands.
class TSender {
 public:
  virtual ~TSender() {}
  virtual int SendLine(const char*, int kind, unsigned flags, int append) { return 0; }
  virtual int SendNextQueued() { return 0; }
  virtual int QueuedCount() const { return 0; }
  // Empties the queue; refresh: the queue indicator shows it.
  virtual void ClearQueue(int refresh) {}
  virtual int SetSendMode(int) { return 0; }
  virtual void ConnectTerminal(int user, unsigned flags) {}
  virtual void ReleaseTerminal(int deferred) {}
  virtual int IsConfirmation(const char*) { return 0; }
  virtual int IsCommandContinued(const char*) { return 0; }
  virtual int ExecuteAtCommand(char* line, int individually) { return 0; }
  virtual int CheckWaitTexts(const char*) { return 0; }
  virtual void StartDelay(long seconds) {}
  virtual void ReportScriptError(std::string& out, const char* format, ...) {}
};

// The way of a line to the pane, the logs and diverting.
class TLinePath {
 public:
  virtual ~TLinePath() {}
  virtual int WriteLine(const char*, unsigned flags, int complete, int local) { return 0; }
  virtual void ShowMessage(const char*, unsigned flags = 4) {}
  virtual void WriteLocalLine(const char*) {}
  virtual int IsPrintoutHeaderLine(const char*) { return 0; }
  // A command went out: diverting names its printouts after the word.
  virtual void CommandSent(const char* word) {}
};

// The transmission as sending, receiving and the @-commands reach it.
class TTransmitHooks {
 public:
  virtual ~TTransmitHooks() {}
  virtual void RaiseError(const char* cause, unsigned flags) {}
  virtual int ErrorDetected(const char* line, unsigned flags) { return 0; }
  virtual int TakeErrorPause() { return 0; }
  virtual void RequestPause(const char*) {}
  virtual void ContinueAtPrompt() {}
  virtual int AutoTransmit(int requireConnection) { return 0; }
  virtual int CheckReceiveBreakpoint(const char*) { return 0; }
  virtual void UpdateTransmitDlg(int event, int value, const char* message) {}
  virtual TTransmitState* Transmission() const { return nullptr; }
  // Without a transmission part: breakpoints nobody reads.
  virtual TTransmitBreaks& Breakpoints() { return noBreaks; }
  virtual void NoteTransmitMessage(const char*) {}
  virtual int IncludeFile(const char* path, int firstLine, int individually, const char* display) { return 0; }
  virtual int IsTransmittingFile(const char*) { return 0; }

 private:
  TTransmitBreaks noBreaks;
};

// The target's word lists as sending and receiving read them.
class TWordSource {
 public:
  virtual ~TWordSource() {}
  virtual const std::vector<std::string>& LinkStrings(int list) { return noStrings; }
  // The target's own prompts in place of the ones a script set.
  virtual void RestorePrompts() {}

 private:
  std::vector<std::string> noStrings;
};

// The channel's port: its state and the driver's type as the channel's own
// link keeps them, also while another link carries the traffic, and what the
// other engines ask of its operations. Without one the port is closed, has
// no driver, and changes go nowhere.
class TChannelPort {
 public:
  virtual ~TChannelPort() {}
  virtual int PortState() const { return 0; }
  virtual void SetPortState(int state) {}
  virtual int DriverType() const { return 0; }
  // The channel's communication is up and its port not closed: it may take
  // a transmission over.
  virtual int IsConnected() const { return 0; }
  // The channel shows in a window (its input pane can be activated).
  virtual int HasWindow() const { return 0; }
  // The port state display follows the port state.
  virtual void UpdatePortStateDisplay() {}
  // A line is to go out on a closed port: the port opened and its
  // diagnostics told; whether it opened.
  virtual int OpenPortForSend() { return 0; }
  // The channel's diagnostics told: shown, or in the status bar.
  virtual int ShowDiagnostics(int always) { return 0; }
  // An open that is still connecting is given up.
  virtual void AbortOpen() {}
  // The text on whose arrival Buffered mode turns to Setup (read when the
  // port opens); null when the channel has none.
  virtual const char* SetupPromptText() const { return nullptr; }
};

// Who plays each part of one channel. Null parts are left out.
struct TEngineParts {
  TChannelState* state = nullptr;
  TTargetLink* link = nullptr;
  TChannelPort* port = nullptr;
  TWordSource* words = nullptr;
  TChannelView* view = nullptr;
  TChannelPortView* portView = nullptr;
  // The transmission's control dialog on the window side.
  TTransmitDlgView* transmitDlg = nullptr;
  TChannelHost* host = nullptr;
  TSender* send = nullptr;
  TLinePath* lines = nullptr;
  TTransmitHooks* transmit = nullptr;
  TChannelLogs* logs = nullptr;
  const TChannelSettings* settings = nullptr;
  TScriptUi* scriptUi = nullptr;
  // The channel's traffic setup, own or common, where the channel has one.
  TChannelTraffic* traffic = nullptr;
  int number = 0;
};

// The port part, or a closed one when it is left out.
inline TChannelPort& PortOf(const TEngineParts& parts) {
  static TChannelPort closed;
  return parts.port ? *parts.port : closed;
}
// The parts, or neutral ones where they are left out.
TChannelState& StateOf(const TEngineParts& parts);
TChannelView& ViewOf(const TEngineParts& parts);
TChannelHost& HostOf(const TEngineParts& parts);
TChannelPortView& PortViewOf(const TEngineParts& parts);
TSender& SenderOf(const TEngineParts& parts);
TLinePath& LinesOf(const TEngineParts& parts);
TTransmitHooks& TransmitOf(const TEngineParts& parts);
// The control dialog's part, or one that shows nothing when it is left out.
inline TTransmitDlgView& TransmitDlgOf(const TEngineParts& parts) {
  static TTransmitDlgView none;
  return parts.transmitDlg ? *parts.transmitDlg : none;
}
