/*
 * Runs an LLC station between the adapter's frames and the users of its SAPs. A received frame is
 * filtered, copied into the receive ring and then answered here, turned into an indication or
 * passed to links_. Station requests mostly answer by a posted confirmation, data requests by a
 * return code. A user enables the station, waits for the confirmation, registers a SAP and then
 * sends. State, SAP table and counters are shared by the receive, timer and user threads under one
 * LLC lock.
 */
#include "llcstation.h"

#include <string.h>

#include "logadm.h"

const uint8_t kXidInfo[3] = {0x03, 0x81, 0x00};

namespace {

// Indexed by the kInd codes, so the order must follow that enum; Indicate refuses codes above 16
// to stay inside the array.
const char* const kIndicationNames[] = {
    "Type1 packet received",
    "Type2 packet received",
    "Type2 ack received, no packet",
    "Test packet returned",
    "Remote sap wants to init a connection",
    "Confirm to a connect request",
    "Remote sap has ordered a disconnect",
    "Reset ordered by local LLC.",
    "Reset ordered by remote sap",
    "Confirm to a reset request",
    "Remote llcuser busy",
    "Remote llcuser not busy",
    "Xid \"responses\" from other stations",
    "Frame reject received",
    "Frame reject sent",
    "Fx_Ready indicates a new ipb",
    "Indicates L_Unreg_Req done by another user",
};

const uint8_t kNullMac[6] = {};

uint16_t HostLength(const uint8_t* frame) {
  uint16_t length;
  memcpy(&length, frame + 12, 2);
  return length;
}

// The information bytes a received frame's length field names, never past
// what was received.
int InfoLength(const uint8_t* frame, int length, int control_bytes) {
  // The length field also counts DSAP, SSAP and the control bytes: 303 with one control byte
  // leaves 300. A field too small for them gives a negative number, returned as 0.
  int info = HostLength(frame) - 2 - control_bytes;
  int room = length - kFrameHeaderSize - control_bytes;
  if (info > room) info = room;
  return info < 0 ? 0 : info;
}

}  // namespace

llcStation::llcStation(CRITICAL_SECTION* lock, llcQueues& queues, llcTimer_c& timers)
    : lock_(lock), queues_(queues), timers_(timers), tx_(lock, queues.tx_semaphore(), &stats_), links_(&null_links_) {
  stats_.Clear();
  memset(&view_, 0, sizeof view_);
  const uint8_t group[6] = {0xC1, 0x00, 0xFF, 0x00, 0x00, 0x00};
  memcpy(view_.group, group, 6);
  // ML_Reg_Req and L_Unreg_Req both refuse SAP 0, so this mark stays for the station's life.
  view_.registered[0] = true;  // the null SAP, without a handler
  memset(saps_, 0, sizeof saps_);
  timers_.SetCallbackLock(lock);
}

llcStation::~llcStation() {
  if (xid_timer_) timers_.Delete(xid_timer_);
}

void llcStation::SetLinks(LlcLinks* links) {
  Locked locked(lock_);
  // links_ must not be null, since Receive and L_Unreg_Req call through it without a test.
  links_ = links ? links : &null_links_;
}

FrameHeader llcStation::ReplyHeader(const uint8_t* received) {
  FrameHeader header = {};
  memcpy(header.destination, received + 6, 6);
  memcpy(header.source, received, 6);
  // Bit 0 marks a group in a DSAP and a response in an SSAP. A frame with DSAP 0x04 and SSAP 0x09
  // is answered to DSAP 0x08 from SSAP 0x04.
  header.dsap = received[15] & 0xFE;
  header.ssap = received[14] & 0xFE;
  return header;
}

void llcStation::Receive(const uint8_t* frame, int length) {
  Locked locked(lock_);
  FrameKind kind = FilterFrame(frame, length, view_);
  if (kind == kFrameDropped) return;
  int index = rx_.Put(frame, length);
  RxRing::Slot& slot = rx_.At(index);
  uint8_t* copy = slot.buffer;
  int stored = slot.length;
  int offset = rx_.Offset(index);
  int code = FrameCode(copy, stored);
  LogMessage(LLCMsgTypes, FrameName(code) + "?", code);
  switch (kind) {
    case kFrameUI:
      ++stats_.counter[6];
      stats_.counter[4] += InfoLength(copy, stored, 1);
      // The information starts at byte 17, after twelve address bytes, two of length, two SAPs and
      // one control byte.
      Indicate(copy[14] & 0xFE, kIndUData, copy, copy + 17, offset, 0);
      break;
    case kFrameSU:
      ++stats_.counter[11];
      stats_.counter[5] += HostLength(copy);
      if (!Connectionless(copy, stored, offset)) links_->Frame(copy, stored, offset);
      break;
    default:
      ++stats_.counter[6];
      stats_.counter[4] += InfoLength(copy, stored, 2);
      links_->Frame(copy, stored, offset);
      break;
  }
  slot.free = true;
}

bool llcStation::Connectionless(uint8_t* frame, int length, int offset) {
  // The low eight bits are the control byte without its poll bit, 0x100 is P/F and 0x1000 marks a
  // response. A TEST command with poll is 0x1E3 and is answered with 0xE3 | 0x10 = 0xF3.
  int code = FrameCode(frame, length);
  int control = code & 0xFF;
  bool response = code & 0x1000;
  uint8_t final = (code & 0x100) ? 0x10 : 0;  // a command's P is the reply's F
  uint8_t dsap = frame[14];
  if (dsap == 0) {
    if (code == 0x39) {  // IfxRdy
      // The index is the second byte of the sender's MAC. It is stored in any state, but users
      // hear of it only while the station is enabled.
      ipb_ = frame[7];
      if (state_ == kStationEnabled)
        for (uint8_t sap = 1; sap < kStationSaps; ++sap)
          if (view_.registered[sap]) Indicate(sap, kIndNewIpb, frame, nullptr, offset, 0);
    } else if (control == 0xAF && !response) {
      if (state_ != kStationDisabled) tx_.Build(ReplyHeader(frame), true, 0xAF | final, kXidInfo, 3);
    } else if (control == 0xE3 && !response) {
      if (state_ == kStationEnabled) tx_.Build(ReplyHeader(frame), true, 0xE3 | final, nullptr, 0);
    } else if (control == 0xAF && state_ == kStationChecking) {
      LogMessage(SystemMsg, "Duplicate Adress exist, IndMacAdr := NullMacAdr should be set", code);
    }
    return true;  // nothing else to the null SAP goes further
  }
  if (control == 0xAF) {
    if (response)
      Indicate(dsap & 0xFE, kIndXid, frame, nullptr, offset, 0);
    else
      tx_.Build(ReplyHeader(frame), true, 0xAF | final, kXidInfo, 3);
    return true;
  }
  // A command is answered with its own information bytes without involving the SAP's user; a
  // response is what a user's L_Test_Req brings back.
  if (control == 0xE3) {
    if (response)
      Indicate(dsap & 0xFE, kIndTest, frame, nullptr, offset, 0);
    else
      tx_.Build(ReplyHeader(frame), true, 0xE3 | final, frame + 17, InfoLength(frame, length, 1));
    return true;
  }
  return false;
}

void llcStation::Indicate(uint8_t sap, uint8_t code, void* address, void* data, int32_t offset, int32_t count) {
  if (sap >= kStationSaps || !saps_[sap].handler || code > kIndUnreg) return;
  AnsiString name = kIndicationNames[code];
  // Padding to 42 characters lines up the values that the log prints after the text.
  if (name.size() < 42) name.resize(42, ' ');
  LogMessage(NcsLlcMsg, "CallUser: " + name, code);
  queues_.PostHandlerCall(saps_[sap].handler, code, address, data, count, offset);
}

void llcStation::PostIndication(int32_t kind, const StationIndication& payload, const char* name) {
  LogMessage(NcsLlcMsg, AnsiString("SENDING NCS Message ") + name, kind);
  queues_.PostIndication(kind, payload);
}

void llcStation::ML_Ipb_Req() {
  Locked locked(lock_);
  StationIndication payload;
  payload.ipb_index = ipb_;
  PostIndication(kIpbCfm, payload, "ML_Ipb_Cfm");
}

// Refusals are confirmed at once, an accepted address only by XidExpired when the check ends. The
// state is tested before the address, so an enabled station answers 5 even to a null one.
void llcStation::ML_Enable_Req(const uint8_t mac[6]) {
  Locked locked(lock_);
  LogMessage(NcsLlcMsg, "EnblReq", state_);
  StationIndication payload;
  if (state_ == kStationEnabled) {
    payload.result = 5;
  } else if (state_ == kStationChecking) {
    payload.result = 3;
  } else if (!memcmp(mac, kNullMac, 6) || (mac[0] & 1)) {  // null, broadcast or group
    payload.result = 4;
  } else {
    // The address check: five XIDs to the own address, 300 ms apart; the
    // station comes up at the fifth expiry.
    if (!xid_timer_) xid_timer_ = timers_.Create(XidTimer, this);
    memcpy(own_, mac, 6);
    xid_retries_ = 0;
    SendXid();
    state_ = kStationChecking;
    // 300 ms is stored as 285 and drops below zero on the tenth 30 ms tick, so five waits take
    // about 1.5 seconds.
    timers_.Start(kXidPeriod, xid_timer_);
    return;
  }
  PostIndication(kEnableCfm, payload, "ML_Enable_Cfm");
}

// Both SAPs stay 0, so the command runs from null SAP to null SAP; a response to it arrives in the
// null SAP branch of Connectionless.
void llcStation::SendXid() {
  FrameHeader header = {};
  memcpy(header.destination, own_, 6);
  memcpy(header.source, own_, 6);
  tx_.Build(header, false, 0xAF, kXidInfo, 3);
}

// Tick already holds the LLC lock here; a thread may enter a critical section it owns again.
void llcStation::XidTimer(void* self) {
  llcStation* station = (llcStation*)self;
  Locked locked(station->lock_);
  station->XidExpired();
}

void llcStation::XidExpired() {
  if (state_ != kStationChecking) return;  // disabled since the expiry
  // ML_Enable_Req sent the first XID, so expiries 1 to 4 send the rest and the fifth brings the
  // station up.
  if (++xid_retries_ < kXidChecks) {
    SendXid();
    timers_.Start(kXidPeriod, xid_timer_);
    return;
  }
  stats_.Clear();
  state_ = kStationEnabled;
  StationIndication payload;
  payload.result = 0;
  PostIndication(kEnableCfm, payload, "ML_Enable_Cfm(Up)");
}

void llcStation::ML_Disabl_Req() {
  Locked locked(lock_);
  // A check in progress ends too: the answer says the station is down.
  if (state_ != kStationDisabled) {
    // This must come before own_ is cleared, because L_Unreg_Req passes that address to the links.
    for (uint8_t sap = 1; sap < kStationSaps; ++sap) L_Unreg_Req(sap);
    // Deleting also cancels an expiry whose callback is still waiting, and the null makes the next
    // enable create a new timer.
    if (xid_timer_) timers_.Delete(xid_timer_);
    xid_timer_ = nullptr;
    memset(own_, 0, 6);
    state_ = kStationDisabled;
  }
  PostIndication(kDisablCfm, StationIndication(), "ML_Disabl_Cfm");
}

void llcStation::ML_SetGroupMac(const uint8_t mac[6]) {
  Locked locked(lock_);
  memcpy(view_.group, mac, 6);
}

// Refusals are confirmed too: 1 station not enabled, 3 bad arguments, 2 SAP already taken.
void llcStation::ML_Reg_Req(uint8_t sap, LlcHandler handler, void* value) {
  Locked locked(lock_);
  StationIndication payload;
  payload.sap = sap;
  payload.max_size = kMaxInfo;
  if (state_ != kStationEnabled) {
    payload.result = 1;
  } else if (!handler || !value || sap < 1 || sap >= kStationSaps) {
    payload.result = 3;
  } else if (view_.registered[sap]) {
    payload.result = 2;
  } else {
    Sap& entry = saps_[sap];
    entry.handler = handler;
    entry.value = value;
    // Indication 16 hands out this record's address for a later call, so the record stays in the
    // table after the SAP is released.
    memset(&entry.unreg, 0, sizeof entry.unreg);
    memcpy(entry.unreg.local, own_, 6);
    entry.unreg.local_sap = sap;
    entry.unreg.remote_sap = sap;
    view_.registered[sap] = true;
    payload.result = 0;
  }
  PostIndication(kRegCfm, payload, "ML_Reg_Cfm");
}

void llcStation::L_Unreg_Req(uint8_t sap) {
  Locked locked(lock_);
  LogMessage(NcsLlcMsg, "UnRegReq", sap);
  if (sap < 1 || sap >= kStationSaps || !view_.registered[sap]) return;
  // The handler is cleared last: Indicate drops calls for a SAP without one, and the user would
  // miss indication 16.
  links_->Unregister(own_, sap);
  Indicate(sap, kIndUnreg, &saps_[sap].unreg, nullptr, 0, 0);
  saps_[sap].handler = nullptr;
  saps_[sap].value = nullptr;
  view_.registered[sap] = false;
}

uint8_t llcStation::L_UData_Req(FrameHeader* header, const void* head, int head_length, const void* data,
                                int data_length) {
  {
    Locked locked(lock_);
    if (head_length < 0 || data_length < 0 || head_length + data_length > kMaxInfo) return 8;
    if (!Registered(header->ssap & 0xFE)) return 5;
    // The 3 covers DSAP, SSAP and the control byte. With 300 information bytes the field is 303,
    // written as 0x01 0x2F.
    int length = head_length + data_length + 3;
    uint8_t wire[2] = {(uint8_t)(length >> 8), (uint8_t)length};
    memcpy(&header->length, wire, 2);
  }
  // The builder waits for a slot with the lock let go.
  return tx_.BuildUI(*header, (const uint8_t*)head, head_length, (const uint8_t*)data, data_length) ? 0 : 2;
}

uint8_t llcStation::L_Test_Req(FrameHeader* header, const void* data, int length) {
  {
    Locked locked(lock_);
    if (length < 0 || length > kMaxInfo) return 8;
    if (!Registered(header->ssap & 0xFE)) return 5;
  }
  return tx_.Build(*header, false, 0xE3, (const uint8_t*)data, length) ? 0 : 2;
}

LLCStatisticsRecord llcStation::L_Stat_Req() {
  Locked locked(lock_);
  LogMessage(NcsLlcMsg, "Statistics requested", 0);
  LLCStatisticsRecord record;
  for (int i = 0; i < 11; ++i) record.counter[i] = stats_.counter[i + 1];
  return record;
}
