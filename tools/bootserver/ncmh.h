// The NCS connection manager NCMH: reads the nodes' status maps and keeps
// one link to every node that is up, accepts the nodes' links, follows
// disconnections and resets, keeps the segment table of the global sends,
// and reports the active nodes through the status object.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "llclink.h"
#include "ncs.h"

// Per node; the send path reads the connection status and the IPB index.
struct NcsNode {
  std::atomic<bool> connected{false};
  std::atomic<uint8_t> ipb{0};
  FrameHeader* header = nullptr;  // while a connection is attempted or held
  LinkStation* link = nullptr;
  bool connecting = false, resetting = false;
  uint8_t request_ipb = 0;
  bool test_sent = false;
  int silence = 0;
  std::atomic<int> watchdog{0};
  bool frmr_received = false, frmr_sent = false;
};

// What the manager needs of the NCS it runs in.
class NcmhHost {
 public:
  virtual ~NcmhHost() {}
  virtual llcConnection& Links() = 0;
  virtual llcStation& Station() = 0;
  virtual uint8_t OwnIpb() = 0;
  // An LLC failure: NCS goes down.
  virtual void Fail(const char* what) = 0;
  // The node's message being reassembled, freed.
  virtual void FreeUnfinished(uint8_t node) = 0;
  // The node's link is gone: its sent list with it.
  virtual void LinkGone(uint8_t node) = 0;
};

// How the report loop waits on its event; true when the event fired.
class NcmhWait {
 public:
  virtual ~NcmhWait() {}
  virtual bool Wait(HANDLE event, DWORD ms) = 0;
};

class NCMH {
 public:
  NCMH(NcmhHost& host, NcsNode* nodes, const NCSStatus_c& status, NcmhWait* wait = nullptr);
  ~NCMH();  // stops
  NCMH(const NCMH&) = delete;
  NCMH& operator=(const NCMH&) = delete;

  // The reactions, on the LLC manager thread.
  void StatusMap(const uint8_t* map, uint8_t node, uint8_t ipb);
  void ConnectInd(uint8_t node, uint8_t ipb);
  void ConnectCfm(uint8_t node, uint8_t ipb);
  void DisconnectInd(uint8_t node, uint8_t ipb);
  void ResetLocalInd(uint8_t node, uint8_t ipb);
  void ResetRemoteInd(uint8_t node, uint8_t ipb);
  void ResetCfm(uint8_t node, uint8_t ipb);
  void FrmrReceived(uint8_t node);
  void FrmrSent(uint8_t node);
  void TestAnswer(uint8_t node) { (void)node; }
  void Heard(uint8_t node, bool wake);
  // Every node not connected, every header freed, the report thread ended.
  void Stop();

  // The segment table.
  bool SegmentInUse(uint8_t ipb) const { return ipb < kIpbCount && segments_[ipb] > 0; }
  int SegmentCount(uint8_t ipb) const { return ipb < kIpbCount ? (int)segments_[ipb] : 0; }
  // The report loop's step after one wait (fired: the event came), as the
  // thread runs it.
  void ReportStep(bool fired);
  int Waits() const { return waits_; }

 private:
  struct Failed {
    const char* what;
  };
  static DWORD WINAPI Run(LPVOID self);
  void Report(uint8_t a, uint8_t b);
  void Connect(uint8_t node, uint8_t ipb);
  // Not connected any more: the segment's count (when counted), both flags,
  // the unfinished message.
  void Unconnect(uint8_t node, bool counted);
  void FreeHeader(uint8_t node);
  // Connected on ipb, counted on its segment, heard of.
  void Connected(uint8_t node, uint8_t ipb);
  void Refuse(uint8_t node, uint8_t ipb);
  void Test(uint8_t node);
  void Forget(uint8_t node);
  void Wake() { SetEvent(event_); }
  void Accept(uint8_t node, uint8_t ipb);
  static bool Outstanding(const NcsNode& n) { return n.connecting || n.resetting; }

  NcmhHost& host_;
  NcsNode* nodes_;
  NcsStatusCallback callback_;
  void* owner_;
  NcmhWait* wait_;
  std::atomic<int> segments_[kIpbCount];
  uint8_t last_map_[kStatusMapSize] = {};
  std::atomic<bool> map_received_{false};
  HANDLE event_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  int waits_ = 0;
};
