// The driver of a channel's command-file transmission: it starts the
// levels, sends their lines at the prompts, keeps the delays' one-second
// step, takes the control dialog's codes, pauses on errors and breakpoints
// and hands the transmission to another channel. It reaches the window
// only through the view, and the frame only through the host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"
#include "pendingexception.h"
#include "traffic.h"
#include "transmit.h"

class TViewWin;

class TTransmitDriver : public TTransmitHooks, private TPartsAccess {
 public:
  // The control dialog's events as the driver sent them.
  struct TransmitDlgEvent {
    int event;
    int value;
    std::string message;
  };

  explicit TTransmitDriver(TEngineParts& parts);
  // The levels still running are only freed.
  ~TTransmitDriver() override;
  TTransmitDriver(const TTransmitDriver&) = delete;
  TTransmitDriver& operator=(const TTransmitDriver&) = delete;

  TEngineParts& Parts() { return parts; }
  // The channel's port as the driver reads it (closed without a port part).
  const TChannelPort& Port() const { return PortOf(parts); }

  // ---- what sending, receiving and the @-commands call
  void RaiseError(const char* cause, unsigned flags) override;
  int ErrorDetected(const char* line, unsigned flags) override;
  int TakeErrorPause() override;
  void RequestPause(const char* reason) override;
  // At the prompt: the error pause, else the next line.
  void ContinueAtPrompt() override;
  int AutoTransmit(int requireConnection) override;
  int CheckReceiveBreakpoint(const char* line) override;
  void UpdateTransmitDlg(int event, int value, const char* message) override;
  TTransmitState* Transmission() const override { return transmission; }
  TTransmitBreaks& Breakpoints() override { return breaks; }
  void NoteTransmitMessage(const char* text) override { transmitMessage = text ? text : ""; }
  int IncludeFile(const char* path, int firstLine, int individually, const char* display) override;
  int IsTransmittingFile(const char* path) override;

  // ---- starting and stepping
  int TransmitFile(const char* path, int firstLine);
  // The view is only handed on to the level.
  int TransmitView(TViewWin* view, int first, int last);
  void StartTransmission();
  void AttachTransmission(TTransmitState* state, unsigned flags);
  void TransmissionTick();
  // The delays and the daily log after a change of the clock.
  void OnTimeChange();
  void FreeLevels();
  void ResumeTransmission(int again);
  void DelayEnded();

  // ---- the control dialog's codes
  void OnTransmitControl(int code);
  // Codes that end the transmission wait for the auto-transmit step.
  void ReportTransmitControl(int code);
  void EndTransmission();

  // ---- the error pause
  void ClearErrorState();
  void SetScheduledSleep(int on);
  void SetBreakpointPause() { s.fTrm |= TrmBreakPause; }

  // ---- queries
  int GetTransmitFileName(char* out);
  int IsCommentLine(const char* line) const;
  int CheckLabelLine(const char* line, std::string& name);

  // ---- events out
  void DdeAdviseEvent(const char* text);
  void CallPluginScriptEvent(int event);
  // Message-window items of the levels (code, depth, line, file).
  void RecordMessageItem(int code, int depth, int line, const char* file);

  // ---- traffic and channels
  // An auto-reset breakpoint fired: the setup drops it too.
  void BreakpointReset(const TTransmitBreaks::Break& fired);
  // Hands the transmission to the channel of that number.
  int SwitchChannel(int to);

  // ---- what the dialog was told, and the last start or @-command message
  const std::vector<TransmitDlgEvent>& TransmitDlgEvents() const { return dlgEvents; }
  void ClearTransmitDlgEvents() { dlgEvents.clear(); }
  const char* TransmitMessage() const { return transmitMessage.c_str(); }

 private:
  void CloseProgram();

  // Without a state part the driver keeps its own.
  std::unique_ptr<TChannelState> ownState;
  TChannelState& s;
  TTransmitState* transmission = nullptr;
  TTransmitBreaks breaks;
  std::string transmitLine;
  int scheduledSleep = 0;
  std::vector<TransmitDlgEvent> dlgEvents;
  std::vector<int> dlgDeferred;
  std::string transmitMessage;
  // The exception that may keep the last command's error from pausing.
  TPendingException exception;
};
