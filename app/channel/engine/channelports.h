// The channel's port operations and events: opening and closing the port,
// switching between the nodes of a two-node element, the diagnostics, the
// port state display, the target driver loaded again, and the login
// engine's port and login events. It plays the channel's port for the other
// engines, over the channel's own link and communication.
#pragma once

#include <windows.h>

#include "chanlink.h"
#include "channelcomm.h"
#include "engineparts.h"

class TChannelPortOps : public TChannelPort {
 public:
  // The open is answered later by a port event.
  enum { OpenAsync = TChannelComm::OpenAsync };

  // parts: the channel's state, view, port view, host, lines and settings.
  TChannelPortOps(HCHANNEL channel, TEngineParts& parts, TChannelLink& link, TChannelComm& comm);
  TChannelPortOps(const TChannelPortOps&) = delete;
  TChannelPortOps& operator=(const TChannelPortOps&) = delete;

  // ---- port operations
  // Whether the port is open now; with OpenAsync whether it is open or
  // opening.
  int OpenPort(const char* address, unsigned flags);
  // 1 closed or nothing to close, 0 not closed (a second try while a close
  // runs aborts the login).
  int ClosePort(int abort);
  // As ClosePort, keeping the queue, the transmission and the login.
  int ClosePortForNodeSwitch(int abort);
  int ConnectToAddress(const char* address, unsigned flags);
  // 1 when the port is closed; else the window closes once it is.
  int QueryEndPort();
  // Node 1 active, 2 A, 3 B: 1 switched or there already, 0 not possible.
  int SwitchNodeConnection(int node);
  // The target driver again; without one the port is opened, which loads it.
  int ReloadTargetDriver();

  // ---- diagnostics
  // The failing check (TChannelComm::Diag*) with its text, or 0.
  int Diagnose(char* text);
  int ShowDiagnostics(int always) override;
  // The diagnostics sent the operator to the property sheet: no connect
  // until they were shown again.
  int DiagnosticsPending() const { return diagnosticsPending; }
  // The property sheet opened from the diagnostics is on show now.
  void ClearDiagnosticsPending() { diagnosticsPending = 0; }

  // ---- the login engine's and the target's events
  void OnPortEvent(int code);
  void OnLoginEvent(int code, int step);
  void OnUserLoggedOff();
  int LoggedIn() const { return loggedIn; }
  void SetLoggedIn(int on) { loggedIn = on; }

  // ---- the port as the other engines see it
  void UpdatePortStateDisplay() override;
  int OpenPortForSend() override;
  int PortState() const override { return link.PortNow(); }
  void SetPortState(int state) override { link.SetPortState(state); }
  int DriverType() const override { return link.DriverType(); }
  int IsConnected() const override;
  int HasWindow() const override;
  void AbortOpen() override;
  const char* SetupPromptText() const override;

 private:
  TChannelState& State() const { return StateOf(parts); }
  TChannelHost& Host() const { return HostOf(parts); }
  TChannelPortView& View() const { return PortViewOf(parts); }
  int InitialMode() const;
  void WriteLocalLine(const char* text);
  // The port flags cleared, the port closed, its display refreshed.
  void EndOpen();

  HCHANNEL channel;
  TEngineParts& parts;
  TChannelLink& link;
  TChannelComm& comm;
  // The last port state shown; none yet.
  int lastPortState = -1;
  int diagnosticsPending = 0;
  int loggedIn = 0;
};
