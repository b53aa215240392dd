/*
 * Keeps the LLC links and carries out the user's connect, reset, data and disconnect requests on
 * them. Requests, received frames and timer expiries all take the LLC lock and then work through a
 * LinkMachine made for the call, while the lasting state stays in the LinkStation. Send numbers
 * run modulo 128 from va, the oldest not acknowledged, to send_end, the next new one; the table
 * keeps the frames between them for resending. Free ends a link, so a pointer kept while the lock
 * was let go has to be checked again before use.
 */
#include "llclink.h"

#include <string.h>

#include "llclinkmachine.h"
#include "logadm.h"

// The state number is the index, so the names must stay in the order of the kLink constants.
AnsiString LinkStateName(int state) {
  static const char* const names[] = {
      "ADM Asynchronous Disconnected Mode        ",  // 0
      "SETUP Remote waiting for reply            ",  // 1
      "NORMAL Connection exist                   ",  // 2
      "BUSY Connection exist but I PDUs ignored  ",  // 3
      "REJECT We request resend od spec. I PDU   ",  // 4
      "AWAIT Waiting for ACK                     ",  // 5
      "AWAIT BUSY Waitnig for ACK                ",  // 6
      "AWAIT REJECT We wait for retransmission   ",  // 7
      "D_CONN We request disconn. Waiting for rep",  // 8
      "RESET We sent reset, waiting for reply    ",  // 9
      "ERROR We detected an error, waiting reply ",  // 10
      "CONN We received connection request       ",  // 11
      "RESET CHECK Remote ordered, we shall reply",  // 12
      "RESET WAIT                                ",  // 13
  };
  return state >= 0 && state <= kLinkResetWait ? names[state] : "";
}

// --- the machine's shared steps ---

LinkStation* LinkMachine::Lookup(const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
                                 uint8_t remote_sap) {
  // The third byte of the remote address picks the chain, as in Create and Free. Bit 0 of a SAP is
  // masked off, so the SSAP of a response, 0x05 say, finds the link of SAP 0x04.
  for (LinkStation* l = c.buckets_[remote[2]]; l; l = l->next)
    if (!memcmp(l->address.local, local, 6) && !memcmp(l->address.remote, remote, 6) &&
        l->address.local_sap == (local_sap & 0xFE) && l->address.remote_sap == (remote_sap & 0xFE))
      return l;
  return nullptr;
}

// Does not look for an existing link with the same addresses; the caller does that first, since
// Lookup would return just the newer of two.
LinkStation* LinkMachine::Create(const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
                                 uint8_t remote_sap) {
  LinkStation* l = new LinkStation();
  memcpy(l->header.destination, remote, 6);
  memcpy(l->header.source, local, 6);
  l->header.dsap = remote_sap & 0xFE;
  l->header.ssap = local_sap & 0xFE;
  memcpy(l->address.local, local, 6);
  memcpy(l->address.remote, remote, 6);
  l->address.local_sap = local_sap & 0xFE;
  l->address.remote_sap = remote_sap & 0xFE;
  l->state = l->logged_state = kLinkADM;
  l->k = kLinkTable;
  // The position in this array is the number OnTimer passes to Expire as which, so the order must
  // not change on one side alone.
  llcTimer_c::Record** records[4] = {&l->timers.ack, &l->timers.ack_delay, &l->timers.poll, &l->timers.busy};
  for (int i = 0; i < 4; ++i) {
    l->timer_users[i] = {&c, l, i};
    *records[i] = c.timers_.Create(llcConnection::OnTimer, &l->timer_users[i]);
  }
  l->next = c.buckets_[remote[2]];
  c.buckets_[remote[2]] = l;
  c.live_.insert(l);
  return l;
}

// The timers go first, because their user pointers lie inside the link. Removal from live_ is what
// lets a later request notice that its pointer is stale.
void LinkMachine::Free(LinkStation* l) {
  c.timers_.Delete(l->timers.ack);
  c.timers_.Delete(l->timers.ack_delay);
  c.timers_.Delete(l->timers.poll);
  c.timers_.Delete(l->timers.busy);
  for (LinkStation** at = &c.buckets_[l->address.remote[2]]; *at; at = &(*at)->next)
    if (*at == l) {
      *at = l->next;
      break;
    }
  c.live_.erase(l);
  delete l;
}

void LinkMachine::NoteState(LinkStation* l) {
  if (l->state == l->logged_state) return;
  l->logged_state = l->state;
  LogMessage(SystemMsg, "NewState: " + LinkStateName(l->state), l->state);
}

void LinkMachine::Indicate(LinkStation* l, uint8_t code, const uint8_t* data, int32_t offset, int32_t count) {
  c.host_.Indicate(l->address.local_sap, code, l->address, data, offset, count);
}

void LinkMachine::IndicateData(LinkStation* l, const LinkFrame& f, int count) {
  // The address's word carries the frame's length field, so the user knows
  // how much information there is.
  LlcUserAddress address = l->address;
  address.word = (uint16_t)f.length_field;
  c.host_.Indicate(l->address.local_sap, kIndData, address, f.bytes + 18, f.offset, count);
}

bool LinkMachine::Send(const FrameHeader& header, bool response, uint8_t control, const uint8_t* rest,
                       int rest_length) {
  // Held once more, so that the builder's pauses do not let go of the lock
  // in the middle of this step.
  EnterCriticalSection(c.lock_);
  // A full ring makes this sleep with the lock still held; the send thread can free slots
  // meanwhile, as it does not take the lock for that.
  bool sent = c.ring_.Build(header, response, control, rest, rest_length);
  LeaveCriticalSection(c.lock_);
  return sent;
}

bool LinkMachine::SendS(LinkStation* l, uint8_t control, bool response, bool pf) {
  // Each S frame also acknowledges: with V(R) 5 and the P/F bit set the byte is 0x0B.
  uint8_t nr = (uint8_t)(l->vr << 1 | (pf ? 1 : 0));
  l->last_nr_sent = l->vr;
  return Send(l->header, response, control, &nr, 1);
}

bool LinkMachine::SendU(LinkStation* l, uint8_t control, bool response, bool pf, const uint8_t* info,
                        int info_length) {
  return Send(l->header, response, control | (pf ? 0x10 : 0), info, info_length);
}

void LinkMachine::Reply(const LinkFrame& f, uint8_t control, bool pf) {
  Send(llcStation::ReplyHeader(f.bytes), true, control | (pf ? 0x10 : 0), nullptr, 0);
}

void LinkMachine::SendFrmr(LinkStation* l, bool f) {
  // Built from the saved record rather than the current variables, so sending it again reports the
  // same rejected frame. A V(S) of 3 goes out as 6, and a V(R) of 5 for a rejected response as 11.
  uint8_t info[5] = {l->frmr.control[0], l->frmr.control[1], (uint8_t)(l->frmr.vs << 1),
                     (uint8_t)(l->frmr.vr << 1 | (l->frmr.response ? 1 : 0)), l->frmr.flags};
  SendU(l, 0x87, true, f, info, sizeof info);
}

// Leaves k, the timers and the P and busy flags alone; a caller that needs those cleared does it
// itself.
void LinkMachine::ResetVariables(LinkStation* l) {
  l->vr = l->vs = l->va = l->last_nr_sent = 0;
  l->retry = 0;
  // Frames not acknowledged before a reset are not resent after it.
  l->send_end = 0;
  l->outstanding = 0;
  l->window_full = false;
}

void LinkMachine::ClearBusy(LinkStation* l) {
  if (!l->remote_busy) return;
  l->remote_busy = false;
  c.timers_.Stop(l->timers.busy);
  // Retransmit works from V(A) to send_end and then puts V(S) back to send_end.
  l->vs = l->va;
  Retransmit(l, false);
  LogMessage(LLCLowMsgR, "Resend I PDU", 0);
  Indicate(l, kIndNotBusy);
}

void LinkMachine::SetBusy(LinkStation* l) {
  // The user hears of the busy state once, on entry; a repeat merely makes sure the timer runs.
  if (l->remote_busy) {
    c.timers_.StartIfIdle(kBusyTimMs, l->timers.busy);
    return;
  }
  Indicate(l, kIndBusy);
  l->remote_busy = true;
  c.timers_.Start(kBusyTimMs, l->timers.busy);
}

void LinkMachine::ClearP(LinkStation* l) {
  l->p_outstanding = false;
  c.timers_.Stop(l->timers.poll);
}

void LinkMachine::StartPoll(LinkStation* l) {
  c.timers_.Start(kPollTimMs, l->timers.poll);
  // Repeating a poll that is still outstanding keeps its retry count, so the retries can add up to
  // a limit.
  if (!l->p_outstanding) {
    l->retry = 0;
    l->p_outstanding = true;
  }
}

void LinkMachine::Retransmit(LinkStation* l, bool first_f) {
  // What was sent ends at send_end, wherever V(S) was set back to.
  uint8_t old = l->send_end;
  // The mask handles the wrap: with V(A) 126 and send_end 2 the amount is 4, for frames 126, 127,
  // 0 and 1.
  int amount = (old - l->va) & 127;
  bool f = first_f;
  for (uint8_t ns = l->va; ns != old; ns = (ns + 1) & 127) {
    LinkStation::Entry& e = l->table[ns % kLinkTable];
    // A table slot is reused every kLinkTable numbers, so the stored number shows whether it still
    // holds this frame. A frame skipped here leaves f set for the next one.
    if (e.ns2 != (uint8_t)(ns << 1)) {
      LogMessage(SystemMsg, "BadReSnd", ns);
      continue;
    }
    // The frame goes out with the present V(R), not that of its first sending, so it acknowledges
    // what has arrived since.
    e.nr2 = (uint8_t)(l->vr << 1);
    uint8_t field[2] = {e.ns2, (uint8_t)(e.nr2 | (f ? 1 : 0))};
    l->last_nr_sent = l->vr;
    EnterCriticalSection(c.lock_);  // held once more, as in Send
    bool sent = c.ring_.BuildI(l->header, f, field, e.head, e.head_length, e.data, e.data_length, true);
    LeaveCriticalSection(c.lock_);
    if (!sent) {
      LogMessage(SystemMsg, "SendFail 1", f ? 0x1100 : 0);
      continue;
    }
    if (c.stats_) ++c.stats_->counter[7];
    f = false;
  }
  // A poll is answered even when nothing is left to resend.
  if (f) SendS(l, 0x01, true, true);
  LogMessage(SystemMsg, "Resend Amount=", amount);
  if (c.stats_) c.stats_->counter[10] += amount;
  // Each resend halves the window, 8 to 4 to 2 to 1, and Acknowledge lets it grow again. A smaller
  // k can make the window full at once, hence the new test.
  if (l->k > 1) {
    l->k /= 2;
    l->growth = 0;
    l->window_full = l->outstanding >= l->k;
    LogMessage(SystemMsg, "ReduceWin", l->k);
  }
  l->vs = old;
  c.timers_.StartIfIdle(kAckTimMs, l->timers.ack);
}

void LinkMachine::FrmrProcedure(LinkStation* l, const LinkFrame& f, uint8_t flags) {
  bool u = (f.control[0] & 3) == 3;
  // The record is filled before SendFrmr, which builds the frame from it. The F bit answers a P
  // bit only if the rejected frame was a command.
  l->frmr.control[0] = f.control[0];
  l->frmr.control[1] = u ? 0 : f.control[1];
  l->frmr.vs = l->vs;
  l->frmr.vr = l->vr;
  l->frmr.response = !f.command;
  l->frmr.flags = flags;
  SendFrmr(l, f.command && f.pf);
  StartAck(l);
  StopOthers(l);
  l->retry = 0;
  l->state = kLinkError;
  Indicate(l, kIndFrmrSent);
}

void LinkMachine::EnterResetWait(LinkStation* l, bool frmr_received) {
  StopAll(l);
  // While this is false, L_Reset_Req starts a reset with a SABME of its own; once it is true, the
  // same request answers the peer's with a UA.
  l->remote_reset_seen = false;
  l->state = kLinkResetWait;
  if (frmr_received) Indicate(l, kIndFrmrReceived);
  Indicate(l, kIndResetLocal);
}

bool LinkMachine::NrValid(LinkStation* l, uint8_t nr) const {
  // Accepts V(A) up to and including send_end, modulo 128. With V(A) 126 and send_end 2, an N(R)
  // of 1 gives 3 against 4 and passes, while 5 gives 7 and fails.
  return ((nr - l->va) & 127) <= ((l->send_end - l->va) & 127);
}

// The N(R) must have passed NrValid, as V(A) moves to it unchecked. Returns how many frames it
// newly acknowledges, 0 for a repeat.
int LinkMachine::Acknowledge(LinkStation* l, uint8_t nr, bool indicate) {
  if (nr == l->va) return 0;
  int acknowledged = (nr - l->va) & 127;
  l->va = nr;
  l->retry = 0;
  l->outstanding -= acknowledged;
  if (l->outstanding < 0) l->outstanding = 0;
  l->window_full = l->outstanding >= l->k;
  if (nr == l->send_end)
    c.timers_.Stop(l->timers.ack);
  else
    StartAck(l);
  // The window grows by one for every 8 frames acknowledged, with the remainder carried over: k 4,
  // growth 6 and 5 new ones make 11, so k becomes 5 and growth 3.
  if (l->k < kLinkTable) {
    l->growth += acknowledged;
    l->k += l->growth / 8;
    l->growth %= 8;
    if (l->k > kLinkTable) {
      l->k = kLinkTable;
      l->growth = 0;
    }
    l->window_full = l->outstanding >= l->k;
  }
  if (indicate) Indicate(l, kIndAck, nullptr, 0, acknowledged);
  return acknowledged;
}

void LinkMachine::Accept(LinkStation* l, const LinkFrame& f, int count) {
  // V(R) moves on first, so whatever is sent from here on acknowledges this frame. The delay timer
  // is not restarted by later frames, which bounds how long the peer waits.
  l->vr = (l->vr + 1) & 127;
  IndicateData(l, f, count);
  c.timers_.StartIfIdle(kAckDelayTimMs, l->timers.ack_delay);
}

// --- the component ---

llcConnection::llcConnection(CRITICAL_SECTION* lock, TxRing& ring, llcTimer_c& timers, LLCStatistics* stats,
                   LinkHost& host)
    : lock_(lock), ring_(ring), timers_(timers), stats_(stats), host_(host) {
  // Expiries change links under the LLC lock, as frames and requests do.
  timers.SetCallbackLock(lock);
}

llcConnection::~llcConnection() {
  Locked hold(lock_);
  // Free takes the link out of live_, which is what ends the loop. The peers are sent nothing
  // here.
  LinkMachine m{*this};
  while (!live_.empty()) m.Free(*live_.begin());
}

LinkStation* llcConnection::Find(const FrameHeader& header) {
  Locked hold(lock_);
  // The header is read as one to be sent: its source is the local side. The lock is let go on
  // return, so the link may be freed after that.
  return LinkMachine{*this}.Lookup(header.source, header.destination, header.ssap, header.dsap);
}

void llcConnection::OnTimer(void* user) {
  LinkStation::TimerUser* u = (LinkStation::TimerUser*)user;
  Locked hold(u->owner->lock_);
  LinkMachine{*u->owner}.Expire(u->link, u->which);
}

uint8_t llcConnection::L_Con_Req(const FrameHeader* header, LinkStation** link) {
  Locked hold(lock_);
  LogMessage(NcsLlcMsg, "ConReq", 0);
  // The caller's link pointer must be null on entry, so a link it already holds is not
  // overwritten.
  if (!header || !link || *link) return 8;
  if (!host_.SapRegistered(header->ssap & 0xFE)) return 5;
  LinkMachine m{*this};
  const uint8_t* own = host_.OwnMac();
  // Answers 6 for a second link between the same addresses and SAPs, and for a source that is not
  // the adapter's own address.
  if (m.Lookup(header->source, header->destination, header->ssap, header->dsap) || !own ||
      memcmp(header->source, own, 6))
    return 6;
  LinkStation* l = m.Create(header->source, header->destination, header->ssap, header->dsap);
  // A result of 0 means that the SABME is under way, not that the peer has accepted; the link
  // stays in SETUP until then.
  l->state = kLinkSetup;
  m.StartAck(l);
  m.SendU(l, 0x6F, false, false);
  m.NoteState(l);
  *link = l;
  return 0;
}

uint8_t llcConnection::L_Con_Rsp(const FrameHeader* header, LinkStation** link) {
  Locked hold(lock_);
  LogMessage(NcsLlcMsg, "ConRsp", 0);
  uint8_t result = 0;
  LinkMachine m{*this};
  LinkStation* l = nullptr;
  if (!header || !host_.SapRegistered(header->ssap & 0xFE))
    result = 5;
  else if (!(l = m.Lookup(header->source, header->destination, header->ssap, header->dsap)))
    result = 3;
  else if (l->state != kLinkConn)
    result = 7;
  if (result) {
    if (link) *link = nullptr;
    return result;
  }
  // Both sides count from 0 once the UA is out, so the variables are cleared before it is sent.
  m.ResetVariables(l);
  l->p_outstanding = l->remote_busy = false;
  l->state = kLinkNormal;
  m.SendU(l, 0x63, true, l->f_owed);
  m.NoteState(l);
  if (link) *link = l;
  return 0;
}

void llcConnection::L_Disc_Req(const FrameHeader* header, LinkStation** link) {
  Locked hold(lock_);
  LogMessage(NcsLlcMsg, "DiscReq", 0);
  if (link) *link = nullptr;
  if (!header) return;
  LinkMachine m{*this};
  LinkStation* l = m.Lookup(header->source, header->destination, header->ssap, header->dsap);
  if (!l) return;
  int s = l->state;
  // In these states the peer is waiting for an answer, so a DM refuses it and the link is freed at
  // once. In the others a DISC goes out and the link remains until that exchange ends; a repeated
  // request then changes nothing.
  if (s == kLinkConn || s == kLinkResetCheck || (s == kLinkResetWait && l->remote_reset_seen)) {
    m.SendU(l, 0x0F, true, l->f_owed);
    m.Free(l);
    return;
  }
  // A link still being set up, reset or rejected is ended as well: the user
  // has let go of it.
  if (s == kLinkDConn) return;
  l->p_outstanding = false;
  m.StopOthers(l);
  l->retry = 0;
  l->state = kLinkDConn;
  m.StartAck(l);
  m.SendU(l, 0x43, false, false);
  m.NoteState(l);
}

uint8_t llcConnection::L_Reset_Req(const FrameHeader* header) {
  Locked hold(lock_);
  LogMessage(NcsLlcMsg, "ResetReq", 0);
  if (!header || !host_.SapRegistered(header->ssap & 0xFE)) return 5;
  LinkMachine m{*this};
  LinkStation* l = m.Lookup(header->source, header->destination, header->ssap, header->dsap);
  if (!l) return 3;
  if (LinkMachine::DataState(l->state)) {
    l->p_outstanding = false;
    m.StopOthers(l);
    l->retry = 0;
    l->remote_reset_seen = false;
    l->state = kLinkReset;
    m.StartAck(l);
    m.SendU(l, 0x6F, false, false);
  } else if (l->state == kLinkResetWait && l->remote_reset_seen) {
    // The peer has already sent its reset, so the UA completes it and the user gets the
    // confirmation here, with no SABME of our own.
    m.ResetVariables(l);
    l->state = kLinkNormal;
    m.SendU(l, 0x63, true, l->f_owed);
    m.Indicate(l, kIndResetCfm);
  } else if (l->state == kLinkResetWait) {
    l->state = kLinkReset;
    m.StartAck(l);
    m.SendU(l, 0x6F, false, false);
  } else {
    return 7;
  }
  m.NoteState(l);
  return 0;
}

void llcConnection::L_Reset_Rsp(const FrameHeader* header) {
  Locked hold(lock_);
  LogMessage(NcsLlcMsg, "ResetRsp", 0);
  if (!header) return;
  LinkMachine m{*this};
  LinkStation* l = m.Lookup(header->source, header->destination, header->ssap, header->dsap);
  // A response without a reset from the peer to answer is dropped silently.
  if (!l || l->state != kLinkResetCheck) return;
  m.ResetVariables(l);
  l->p_outstanding = l->remote_busy = false;
  l->state = kLinkNormal;
  m.SendU(l, 0x63, true, l->f_owed);
  m.NoteState(l);
}

uint8_t llcConnection::L_Data_Req(LinkStation* link, const uint8_t* head, int data_length, const uint8_t* data,
                             int head_length) {
  Locked hold(lock_);
  LinkMachine m{*this};
  // A link freed since the caller had it is no link.
  if (!link || !m.Alive(link)) return 1;
  if (!host_.SapRegistered(link->address.local_sap)) return 5;
  // The lengths are checked before the wait, so a request that could not fit does not hold up the
  // caller.
  if (data_length < 0 || head_length < 0 || data_length + head_length > kMaxInfo) return 8;
  // I frames leave ten slots at most to S and U frames' twelve.
  ring_.WaitForRoom(kTxSlots - 10);
  // The result of the wait is not used: after a timeout the frame still goes if the write slot is
  // free. As the lock is held from here on, BuildI finds that slot free and does not pause.
  if (!m.Alive(link) || !ring_.WriteSlotFree()) return 1;  // the lock was let go while waiting
  LinkStation* l = link;
  if (l->remote_busy) return 4;
  if (l->state != kLinkNormal && l->state != kLinkBusy && l->state != kLinkReject) return 7;
  if (l->window_full) return 1;
  // New frames are numbered from send_end, as V(S) may have been set back for a resend.
  uint8_t ns = l->send_end;
  LinkStation::Entry& e = l->table[ns % kLinkTable];
  // The table keeps pointers, not copies, so the caller's buffers must stay unchanged until
  // kIndAck has counted this frame.
  e = {data, data_length, (uint8_t)(ns << 1), (uint8_t)(l->vr << 1), head, head_length};
  l->last_nr_sent = l->vr;
  timers_.StartIfIdle(kAckTimMs, l->timers.ack);
  uint8_t field[2] = {e.ns2, e.nr2};
  ring_.BuildI(l->header, false, field, head, head_length, data, data_length, false);
  // The frame's N(R) already acknowledges what was received, so no separate acknowledgement is
  // due.
  timers_.Stop(l->timers.ack_delay);
  // Number 127 is followed by 0.
  l->vs = l->send_end = (ns + 1) & 127;
  ++l->outstanding;
  l->window_full = l->outstanding >= l->k;
  return 0;
}

void llcConnection::Frame(uint8_t* frame, int length, int offset) {
  if (!frame || length < kFrameHeaderSize + 1) return;
  LinkFrame f = {};
  f.bytes = frame;
  f.offset = offset;
  uint16_t length_field;
  memcpy(&length_field, frame + 12, 2);
  // Taken as it stands in the frame, without swapping the bytes.
  f.length_field = length_field;
  f.code = FrameCode(frame, length);
  f.control[0] = frame[16];
  bool u = (frame[16] & 3) == 3;
  if (!u && length < 18) return;  // I and S frames have two control bytes
  f.control[1] = u ? 0 : frame[17];
  f.command = !(frame[15] & 1);
  f.pf = (f.code & 0x100) != 0;
  f.ns = frame[16] >> 1;
  f.nr = u ? 0 : frame[17] >> 1;
  Locked hold(lock_);
  // On a received frame the destination and DSAP are the local side, the reverse of the headers
  // the requests take.
  LinkMachine{*this}.Receive(f, frame, frame + 6, frame[14], frame[15]);
}

void llcConnection::Unregister(const uint8_t own[6], uint8_t sap) {
  Locked hold(lock_);
  LinkMachine m{*this};
  // A copy is walked because Free erases from live_, which would invalidate the iterator.
  std::set<LinkStation*> links = live_;
  for (LinkStation* l : links) {
    if (l->address.local_sap != (sap & 0xFE) || !own || memcmp(l->address.local, own, 6)) continue;
    // The DM tells the peer that the link is gone, as its SAP no longer has a user. A null own
    // address matches no link.
    m.SendU(l, 0x0F, true, l->f_owed);
    m.Free(l);
  }
}
