// The LLC station: its state and SAP table, the station requests with the
// duplicate-address check, the connectionless service (UI, XID, TEST and
// the vendor IfxRdy), the receive path and the indications to the SAP
// users. The frames of links go to the connection component
// (stationlinks.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "llcframe.h"
#include "llcqueue.h"
#include "llcrecv.h"
#include "llctimer.h"
#include "stationlinks.h"

const int kMaxInfo = 1496;  // the largest information field
const int kStationSaps = 9;  // SAPs 0 to 8
const int kXidPeriod = 300;  // ms between the address check's XIDs
const int kXidChecks = 5;

enum StationState { kStationDisabled = 0, kStationChecking = 1, kStationEnabled = 2 };

// Indication codes to the SAP users.
enum {
  kIndUData = 0, kIndData = 1, kIndAck = 2, kIndTest = 3, kIndConnect = 4, kIndConnectCfm = 5,
  kIndDisconnect = 6, kIndResetLocal = 7, kIndResetRemote = 8, kIndResetCfm = 9, kIndBusy = 10,
  kIndNotBusy = 11, kIndXid = 12, kIndFrmrReceived = 13, kIndFrmrSent = 14, kIndNewIpb = 15, kIndUnreg = 16
};

// How the LLC and its user name a link or a received frame: a frame header
// seen from the user's side.
#pragma pack(push, 1)
struct LlcUserAddress {
  uint8_t local[6];
  uint8_t remote[6];
  uint16_t word;  // a received frame's length, or free use
  uint8_t local_sap;
  uint8_t remote_sap;
};
#pragma pack(pop)
static_assert(sizeof(LlcUserAddress) == 16, "the user address is 16 bytes");

// The eleven counters as L_Stat_Req hands them out (counter n at n - 1).
struct LLCStatisticsRecord {
  int32_t counter[11];
};
static_assert(sizeof(LLCStatisticsRecord) == 44, "the statistics record is 44 bytes");

// The XID information field.
extern const uint8_t kXidInfo[3];

class llcStation {
 public:
  // lock: the LLC lock. The timer service is made to run its callbacks
  // under it, so expiries and frames change the station and the links one
  // at a time with the requests.
  llcStation(CRITICAL_SECTION* lock, llcQueues& queues, llcTimer_c& timers);
  ~llcStation();
  llcStation(const llcStation&) = delete;
  llcStation& operator=(const llcStation&) = delete;

  // The connection component; null: frames of links are dropped.
  void SetLinks(LlcLinks* links);

  // The receive path for one frame from the adapter, on the receive
  // thread; takes the LLC lock.
  void Receive(const uint8_t* frame, int length);

  // Station requests, on the user's thread, under the LLC lock; they
  // answer through the station indication queue.
  void ML_Ipb_Req();
  void ML_Enable_Req(const uint8_t mac[6]);
  void ML_Disabl_Req();
  void ML_SetGroupMac(const uint8_t mac[6]);
  void ML_Reg_Req(uint8_t sap, LlcHandler handler, void* value);
  void L_Unreg_Req(uint8_t sap);
  // header: the frame's header as sent (destination the remote, source
  // SSAP the user's SAP); its length field is written, big-endian.
  // 8 bad length, 5 SAP not registered, 2 no transmit slot, 0 queued.
  uint8_t L_UData_Req(FrameHeader* header, const void* head, int head_length, const void* data, int data_length);
  // A TEST command: 8 bad length, 5 SAP not registered, 2 no transmit
  // slot, 0 queued.
  uint8_t L_Test_Req(FrameHeader* header, const void* data, int length);
  LLCStatisticsRecord L_Stat_Req();

  // For the connection component, with the LLC lock held.
  // An indication to the SAP's user, run on the manager thread; dropped
  // for a SAP without a handler.
  void Indicate(uint8_t sap, uint8_t code, void* address, void* data, int32_t offset, int32_t count);
  // The header of a reply to a received frame: MACs and SAPs swapped, bit
  // 0 of each SAP cleared.
  static FrameHeader ReplyHeader(const uint8_t* received);
  CRITICAL_SECTION* Lock() { return lock_; }
  TxRing& Tx() { return tx_; }
  RxRing& Rx() { return rx_; }
  llcTimer_c& Timers() { return timers_; }
  LLCStatistics& Stats() { return stats_; }
  llcQueues& Queues() { return queues_; }
  StationState State() const { return state_; }
  const uint8_t* OwnMac() const { return own_; }
  const uint8_t* Group() const { return view_.group; }
  uint8_t IpbIndex() const { return ipb_; }
  bool Registered(uint8_t sap) const { return sap < kStationSaps && view_.registered[sap]; }

 private:
  struct Sap {
    LlcHandler handler;
    void* value;
    LlcUserAddress unreg;  // indication 16's record: the SAP in its last byte
  };
  static void XidTimer(void* self);
  void XidExpired();
  void SendXid();
  // false: the frame is for the connection component.
  bool Connectionless(uint8_t* frame, int length, int offset);
  void PostIndication(int32_t kind, const StationIndication& payload, const char* name);

  CRITICAL_SECTION* lock_;
  llcQueues& queues_;
  llcTimer_c& timers_;
  LLCStatistics stats_;
  TxRing tx_;
  RxRing rx_;
  NullLlcLinks null_links_;
  LlcLinks* links_;
  StationView view_;  // the group pattern and the registered SAPs
  Sap saps_[kStationSaps];
  StationState state_ = kStationDisabled;
  uint8_t own_[6] = {};
  uint8_t ipb_ = 0;
  int xid_retries_ = 0;
  llcTimer_c::Record* xid_timer_ = nullptr;
};
