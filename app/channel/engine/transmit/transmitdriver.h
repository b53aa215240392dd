// The driver of a channel's command-file transmission: it starts the
// levels, sends their lines at the prompts, takes the control dialog's
// codes and hands the transmission to another channel. Its parts keep the
// dialog's side, the error pause, the waits between lines, the breakpoints
// and the events out. It reaches the window only through the view, and the
// frame only through the host.
#pragma once

#include <memory>
#include <string>

#include "breakpointwatch.h"
#include "channelstate.h"
#include "engineparts.h"
#include "errorpause.h"
#include "partsaccess.h"
#include "transmit.h"
#include "transmitdlglink.h"
#include "transmitevents.h"
#include "transmitwaits.h"

class TViewWin;

class TTransmitDriver : private TPartsAccess {
 public:
  explicit TTransmitDriver(TEngineParts& parts);
  // The levels still running are only freed.
  ~TTransmitDriver();
  TTransmitDriver(const TTransmitDriver&) = delete;
  TTransmitDriver& operator=(const TTransmitDriver&) = delete;

  TEngineParts& Parts() { return parts; }
  // The channel's port as the driver reads it (closed without a port part).
  const TChannelPort& Port() const { return PortOf(parts); }

  // ---- its parts
  TTransmitDlgLink& Dialog() { return dialog; }
  TErrorPause& ErrorPause() { return errorPause; }
  TTransmitWaits& Waits() { return waits; }
  TBreakpointWatch& BreakWatch() { return breakWatch; }
  TTransmitEvents& Events() { return events; }

  // ---- starting and stepping
  // Lines handled one after the other in a step without a command for the
  // exchange (script commands, a jump back to a label): past this the
  // file loops, and the step pauses the transmission with a script error.
  enum { MaxHandledInStep = 4096 };
  int TransmitFile(const char* path, int firstLine);
  // The view is only handed on to the level.
  int TransmitView(TViewWin* view, int first, int last);
  void StartTransmission();
  void AttachTransmission(TTransmitState* state, unsigned flags);
  int AutoTransmit(int requireConnection);
  // At the prompt: the error pause, else the next line.
  void ContinueAtPrompt();
  // The end flag: a line of the transmission ends it after that line; a
  // stop asked between lines (waiting, paused) ends it at once.
  void RequestStop();
  int IncludeFile(const char* path, int firstLine, int individually, const char* display);
  void FreeLevels();

  // ---- the control dialog's codes
  void OnTransmitControl(int code);
  void ResumeTransmission(int again);
  void EndTransmission();

  // ---- queries
  TTransmitState* Transmission() const { return transmission; }
  int IsTransmittingFile(const char* path);
  int GetTransmitFileName(char* out);
  int IsCommentLine(const char* line) const;
  int CheckLabelLine(const char* line, const char* wanted, std::string& name);

  // ---- channels
  // Hands the transmission to the channel of that number.
  int SwitchChannel(int to);
  // The stack goes to the other channel with its flags; this channel keeps
  // no pointer to it, so that its end frees nothing of the moved stack.
  // 0 without a transmission.
  int HandOverTransmission(TTransmitDriver& to, unsigned flags);

  // The top-level file of the transmission, kept from its start until
  // the next one (its levels may be gone before the end is reported).
  std::string TopFileName() const;
  void NoteTopFile(const std::string& file) { topFile = file; }
  // The scheduler's report of the top-level transmission.
  void ReportToScheduler(const std::string& file, int code);

 private:
  // The lines of a script report, each to the line path as a local line.
  void WriteLocalLines(const std::string& out);
  // The transmission window says why no line goes (empty: lines go again).
  void ShowWaiting(const char* why);
  // Without a state part the driver keeps its own.
  std::unique_ptr<TChannelState> ownState;
  TChannelState& s;
  TTransmitState* transmission = nullptr;
  std::string transmitLine;
  std::string topFile;
  std::string waitingShown;
  TTransmitEvents events{parts};
  TTransmitDlgLink dialog{parts, s, *this};
  TErrorPause errorPause{parts, s, *this};
  TTransmitWaits waits{parts, s, *this};
  TBreakpointWatch breakWatch{parts, s, *this};
};
