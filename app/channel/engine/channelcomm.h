// The channel's communication: its part of the login engine (start, open,
// abort, close, queries, modes and session options), its channel file and
// switch text, and the target driver operations over the channel's link.
// It tells the link's events to the channel's state and view.
#pragma once

#include <windows.h>

#include "chanlink.h"
#include "channelfile.h"
#include "engineparts.h"
#include "ncbind.h"
#include "sessionoptions.h"

class TChannelComm : public TChannelLinkHost {
 public:
  // Why the channel's diagnostics have something to tell.
  enum { DiagComm = 1, DiagTargetPending = 4, DiagTarget = 4, DiagBrowser = 8 };
  // The open is answered later by a port event.
  enum { OpenAsync = 0x200 };
  // The interface's state.
  enum { CommStopped = 0, CommStarted = 1, CommOpen = 2, CommOpening = 3 };

  // parts: the channel's state, view, host and settings; link: the
  // channel's own link, which holds the port state and the driver.
  TChannelComm(HCHANNEL channel, TEngineParts& parts, TChannelLink& link);
  TChannelComm(const TChannelComm&) = delete;
  TChannelComm& operator=(const TChannelComm&) = delete;

  // ---- the login engine's interface
  int StartCommInterface();
  int StopCommInterface();
  int OpenComm(const char* address, unsigned flags);
  int AbortOpenComm(int value);
  // notify: the close is the channel's (its dialogs are told).
  int CloseComm(int force, int notify);
  // The interface shut down as the channel goes, without a trace.
  void DropCommInterface();
  int GetCommError(char* text, int length);
  int GetConfigInfo(char* buffer, int length);
  int SetupConnection(int data);
  int GetCommFlags();
  int GetTerminalType(char* text);

  // ---- the login engine's modes and the session options
  TSessionOptions& Session() { return session; }

  // ---- the channel file and its properties
  TChannelFile& File() { return file; }

  // ---- the target driver
  int ReinitTarget();
  int LoadChannelTarget();
  int DescribeTargetProblem(char* text);
  void SetPortReleased();
  int IsCommentStart(const char* text) const;
  int IsCommentEnd(const char* text, int pos) const;
  int IsCommentLine(const char* line) const;

  // ---- state
  int CommState() const { return commState; }
  void SetCommState(int state) { commState = state; }
  unsigned DiagnosticFlags() const { return diagnostics; }
  void AddDiagnostics(unsigned flags) { diagnostics |= flags; }
  void ClearDiagnostics(unsigned flags) { diagnostics &= ~flags; }
  unsigned LoginFlags() const { return loginFlags; }
  void SetLoginFlags(unsigned flags) { loginFlags = flags; }
  int TerminalEmulation() const { return terminalEmulation; }
  void SetTerminalEmulation(int on) { terminalEmulation = on; }

 private:
  // The link's events.
  void LinkPortStateChanged() override;
  void LinkLoginStarts(int flag) override;
  bool LinkReleaseWaits() override;

  HCHANNEL channel;
  TEngineParts& parts;
  TChannelLink& link;
  int commState = CommStopped;
  unsigned diagnostics = 0;
  unsigned loginFlags = 0;
  int terminalEmulation = 0;
  TSessionOptions session{channel, parts};
  TChannelFile file{channel};
};
