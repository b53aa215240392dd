// The LLC's threads (unit llc): the manager, which owns the adapter, the
// station, the queues and the timer service, runs the SAP users' handlers
// and closes the network as the application ends; and the receive thread.
#pragma once

#include <windows.h>

#include <atomic>

#include "llcframe.h"
#include "llclink.h"
#include "llcqueue.h"
#include "llcstation.h"
#include "llctimer.h"
#include "packet.h"
#include "stationlinkhost.h"

// The receive thread: takes each frame from the adapter and runs the
// station's receive path, until the stop flag.
class llcRcvEng {
 public:
  llcRcvEng(packet_c& packet, llcStation& station, llcQueues& queues);
  ~llcRcvEng();
  // Waits until the thread has ended (the stop flag set, the adapter
  // woken); false when it did not within ms.
  bool Join(DWORD ms);

 private:
  static DWORD WINAPI Run(LPVOID self);
  packet_c& packet_;
  llcStation& station_;
  llcQueues& queues_;
  HANDLE thread_ = nullptr;
};

// What the shutdown shows while the network closes: the close-network
// dialog (TCloseNetworkForm), always on top and centred on the screen.
class CloseNetworkView {
 public:
  virtual ~CloseNetworkView() {}
  virtual void Show() = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void Hide() = 0;
};

class llcManager {
 public:
  // Starts the LLC: the timer period, the locks, the three semaphores, the
  // lists, the adapter (a failed start ends in fatal's box), the station
  // disabled, the timer, receive and send threads; registers Shutdown as a
  // terminate procedure and resumes the manager thread. EAbort when a
  // semaphore cannot be had.
  llcManager(PacketFatal& fatal, CloseNetworkView& close);
  ~llcManager();
  llcManager(const llcManager&) = delete;
  llcManager& operator=(const llcManager&) = delete;

  // The terminate procedure: the close-network dialog while the adapter
  // is stopped and the threads end. At once when already stopped.
  bool Shutdown();
  // The one manager of the process, or null.
  static llcManager* Current() { return current_; }

  // The station requests run on the caller's thread.
  llcStation& Station() { return *station_; }
  // The link requests run on the caller's thread too.
  llcConnection& Links() { return *links_; }
  // The station user's wait for its next indication; the kind, 0 when none.
  int32_t WaitIndication(StationIndication& payload, DWORD ms = INFINITE) { return queues_.WaitIndication(payload, ms); }
  bool Stopped() const { return queues_.Stopping(); }
  // The queues, for the station user that reads them on its own thread.
  llcQueues& Queues() { return queues_; }
  packet_c& Packet() { return packet_; }
  UINT TimerPeriod() const { return period_; }

  // The shutdown's pause between its progress steps.
  DWORD step_ms = 700;

 private:
  static DWORD WINAPI Run(LPVOID self);
  static bool Terminate();
  void DeleteLinks();

  static llcManager* current_;
  CloseNetworkView& close_;
  HANDLE thread_ = nullptr;
  UINT period_ = 0;
  CRITICAL_SECTION lock_;  // the LLC lock
  llcQueues queues_;
  packet_c packet_;
  llcTimer_c timers_;
  llcStation* station_ = nullptr;
  StationLinkHost* link_host_ = nullptr;
  llcConnection* links_ = nullptr;
  llcRcvEng* receiver_ = nullptr;
  llcSndEng* sender_ = nullptr;
};
