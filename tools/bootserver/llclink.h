// Type 2 links: one IEEE 802.2 connection-mode link per node, its state
// machine, the modulo-128 send window with retransmission from the
// sender's own buffers, remote busy, frame reject and reset.
//
// Every change to a link is made under the LLC lock: the requests take it,
// the station hands frames over under it, and the timer service runs the
// link timers' expiries under it, always taken before the timer's lock.
// The machine's own frames are built with the lock held twice, so that a
// builder waiting for a slot does not let it go in the middle of a step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>

#include "llcframe.h"
#include "llcstation.h"
#include "llctimer.h"
#include "stationlinks.h"
#include "sysutils.h"

// Link states, numbered as the log and the status show them.
enum LinkState {
  kLinkADM = 0, kLinkSetup = 1, kLinkNormal = 2, kLinkBusy = 3, kLinkReject = 4, kLinkAwait = 5,
  kLinkAwaitBusy = 6, kLinkAwaitReject = 7, kLinkDConn = 8, kLinkReset = 9, kLinkError = 10,
  kLinkConn = 11, kLinkResetCheck = 12, kLinkResetWait = 13
};
AnsiString LinkStateName(int state);

// FRMR flags, as bits of the fifth octet.
enum { kFrmrW = 1, kFrmrX = 2, kFrmrY = 4, kFrmrZ = 8, kFrmrV = 16 };

const int kLinkBuckets = 256;
const int kLinkTable = 64;
const int kAckTimMs = 1000, kAckDelayTimMs = 50, kPollTimMs = 1000, kBusyTimMs = 1200;

class llcConnection;

struct LinkStation {
  FrameHeader header;  // destination remote, source own, DSAP remote, SSAP local
  LlcUserAddress address;
  int state;
  int logged_state;
  uint8_t vr, vs, va;
  uint8_t last_nr_sent;
  // One past the newest N(S) in the retransmit table. V(S) is set back to
  // V(A) ahead of a retransmission; this is where the frames sent end.
  uint8_t send_end;
  bool p_outstanding;
  bool f_owed;
  bool remote_reset_seen;
  bool remote_busy;
  int retry;
  int k;
  int outstanding;
  bool window_full;
  int growth;
  struct Entry {
    const uint8_t* data;
    int data_length;
    uint8_t ns2, nr2;
    const uint8_t* head;
    int head_length;
  } table[kLinkTable];
  llcTimer_c::LinkTimers timers;
  struct TimerUser {
    llcConnection* owner;
    LinkStation* link;
    int which;
  } timer_users[4];
  struct Frmr {
    uint8_t control[2];
    uint8_t vs, vr;
    bool response;
    uint8_t flags;
  } frmr;
  LinkStation* next;
};

// What the links need of the station they run in (StationLinkHost in the
// program).
class LinkHost {
 public:
  virtual ~LinkHost() {}
  virtual bool Enabled() = 0;
  // The station's individual address (null while disabled).
  virtual const uint8_t* OwnMac() = 0;
  virtual bool SapRegistered(uint8_t sap) = 0;
  // An indication to the handler of the SAP. address (and data, a frame's
  // information in the receive ring) is valid only during the call: a host
  // that calls the handler later copies the address.
  virtual void Indicate(uint8_t sap, uint8_t code, const LlcUserAddress& address, const uint8_t* data,
                        int32_t offset, int32_t count) = 0;
};

class llcConnection : public LlcLinks {
 public:
  // lock: the LLC lock; the timer service is made to run expiries under it.
  // stats: the station's counters (7 and 10 are the links').
  llcConnection(CRITICAL_SECTION* lock, TxRing& ring, llcTimer_c& timers, LLCStatistics* stats, LinkHost& host);
  ~llcConnection();

  // The user's requests. The header names the link: the remote address as
  // destination, the own as source, the SAPs.
  uint8_t L_Con_Req(const FrameHeader* header, LinkStation** link);
  uint8_t L_Con_Rsp(const FrameHeader* header, LinkStation** link);
  void L_Disc_Req(const FrameHeader* header, LinkStation** link);
  uint8_t L_Reset_Req(const FrameHeader* header);
  void L_Reset_Rsp(const FrameHeader* header);
  // One I frame: head then data. Both stay the caller's, and alive, until
  // the frame is acknowledged.
  uint8_t L_Data_Req(LinkStation* link, const uint8_t* head, int data_length, const uint8_t* data,
                     int head_length);

  // From the station (LlcLinks).
  void Frame(uint8_t* frame, int length, int offset) override;
  void Unregister(const uint8_t own[6], uint8_t sap) override;

  // The link of the user's header (remote as destination), or null.
  LinkStation* Find(const FrameHeader& header);
  int Count() const { return (int)live_.size(); }

 private:
  friend struct LinkMachine;
  static void OnTimer(void* user);

  CRITICAL_SECTION* lock_;
  TxRing& ring_;
  llcTimer_c& timers_;
  LLCStatistics* stats_;
  LinkHost& host_;
  LinkStation* buckets_[kLinkBuckets] = {};
  std::set<LinkStation*> live_;
};
