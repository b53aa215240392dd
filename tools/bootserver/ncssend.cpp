// NCS sending: the parameter checks, the cutting of a message into
// Complete, or Start, Continue and End packets, to a node's link or to
// every segment's group address; no message is copied.
#include <string.h>

#include <functional>

#include "logadm.h"
#include "ncscore.h"

namespace {

// The values index kSentNames and the error tables, so their order is fixed. DataFrame also relies
// on Continue and End being the two highest.
enum { kComplete = 1, kStart = 2, kContinue = 3, kEnd = 4 };

// A Continue or End packet has this single byte as its whole head, which leaves max_packet_ - 1
// bytes for data.
const uint8_t kDstContinue[1] = {kPktContinue};
const uint8_t kDstEnd[1] = {kPktEnd};
const uint8_t kGlbContinue[1] = {kPktGlobal | kPktContinue};
const uint8_t kGlbEnd[1] = {kPktGlobal | kPktEnd};

// Entries 1 to 4 are for global packets and are indexed by kind; 5 to 8 are for packets to a node
// and are indexed by 4 + kind. An End to a node is 4 + 4, the last entry.
const char* const kSentNames[] = {
    "",
    "NCS SENDING Packet ComplGlbHead 1", "NCS SENDING Packet StartGlbHead 2",
    "NCS SENDING Packet ContGlbHead 3",  "NCS SENDING Packet EndGlbHead 4",
    "NCS SENDING Packet Compl 5",        "NCS SENDING Packet Start 6",
    "NCS SENDING Packet ContDstHead 7",  "NCS SENDING Packet EndDstHead 8",
};

// The LLC errors of a destination packet, by result and packet.
const char* RetryError(uint8_t result, int kind) {
  static const char* const names[3][5] = {
      {"", "WinFull:1", "WinFull:2", "WinFull:3", "WinFull:4"},
      {"", "RemoteBusy:1", "RemoteBusy:2", "RemoteBusy:3", "RemoteBusy:4"},
      {"", "ProtocolErr:1", "ProtocolErr:2", "ProtocolErr:3", "ProtocolErr:4"},
  };
  // DataFrame gets here only with results 1, 4 and 7, so the last row stands for 7. Result 4 on a
  // Start packet, for example, picks row 1, column 2: "RemoteBusy:2".
  return names[result == 1 ? 0 : result == 4 ? 1 : 2][kind];
}
const char* const kDiscErrors[] = {"", "Disc:1", "Disc", "Disc:3", "Disc:4"};
const char* const kOtherErrors[] = {"", "OTHERWISE", "OTHERWISE:2", "OTHERWISE:3", "OTHERWISE:4"};
// Refusals 1 to 30 are each followed by a sleep and another try; the 31st ends the message.
const int kRetries = 30;

// The result is always false, so that each branch of the check in Send can log and clear ok in one
// assignment.
bool ParameterError(const char* text, int32_t value) {
  LogMessage(NcsMsg2, AnsiString("NCS parameter error ") + text, value);
  return false;
}

}  // namespace

// Checks the parameters, completes the address and passes the message on. After a parameter error
// data is unchanged and the caller still owns the buffer; after later results a null data means
// that NCS has taken it.
uint8_t Ncs::Send(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
                  uint8_t address[8], uint8_t node) {
  bool reserved;
  bool return_flag;
  {
    // Type and flag are read under one lock so that both belong to the same reservation. The range
    // test comes first because source_port indexes ports_.
    NcsLocked hold(&ports_lock_);
    reserved = source_port < kNcsPorts && ports_[source_port].type != kPortFree;
    return_flag = source_port < kNcsPorts && ports_[source_port].return_flag;
  }
  bool ok = true;
  if (!data)
    ok = ParameterError("Buffer size", 0);
  else if (destination_port >= kNcsPorts || source_port >= kNcsPorts)
    ok = ParameterError("Port range", destination_port);
  else if (((node < 1 || node > 253) && node != kGlobalNode) || node == kOwnNode || !reserved)
    ok = ParameterError("Port FreePort", node);
  else if (node == kGlobalNode && destination_port != kOwnNode)
    ok = ParameterError("SendADBToOwnNode", destination_port);
  if (!ok) return kNcsFailed;
  // The ports are written into the caller's own array, bytes 4 and 5; the other six bytes go out
  // as the caller set them.
  address[4] = destination_port;
  address[5] = source_port;
  NcsDescriptor d = {tag, destination_port, source_port, length, return_flag};
  return SendMessage(node, d, data, address);
}

// Kind and number travel in address bytes 6 and 7, so the data needs no head of its own for them.
// Send refuses the piece unless kSignalPort has been reserved.
uint8_t Ncs::SendPiece(uint8_t node, uint8_t kind, uint8_t number, uint32_t length, uint8_t*& data) {
  uint8_t address[8] = {0, 0, 0, 0, kSignalPort, kSignalPort, kind, number};
  return Send(kSignalTag, kSignalPort, kSignalPort, length, data, address, node);
}

// The one place where SendFailed is caught. Fail clears up_, so one failed message makes this
// method refuse all further ones until BringUp sets up_ again.
uint8_t Ncs::SendMessage(uint8_t node, const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]) {
  if (!up_) return kNcsFailed;
  try {
    return node == kGlobalNode ? SendGlobal(d, data, address) : SendToNode(node, d, data, address);
  } catch (const SendFailed& failed) {
    Fail(failed.what);
    return kNcsFailed;
  }
}

// Offers one frame to the link until it is accepted or the message must fail. The caller holds the
// pool's lock exactly once: a critical section is recursive, and a second hold would keep it
// closed during the sleep.
void Ncs::DataFrame(uint8_t node, int kind, const uint8_t* head, int head_length, const uint8_t* data,
                    int length) {
  NcsNode& n = nodes_[node];
  bool logged_full = false;
  for (int refusals = 0;;) {
    // Tested before every try, because the node may have been lost while this thread slept.
    if (!n.connected) throw SendFailed{kDiscErrors[kind]};
    uint8_t result = llc_.links.L_Data_Req(n.link, head, length, data, head_length);
    if (result == 0) {
      LogMessage(NcsMsg, kSentNames[4 + kind], node);
      return;
    }
    if (result == 3) throw SendFailed{kDiscErrors[kind]};
    // Only 1, 4 and 7 are worth another try; an unknown result ends the message at once.
    if (result != 1 && result != 4 && result != 7) throw SendFailed{kOtherErrors[kind]};
    // Logged once per frame at most, and only for Continue and End packets, however often the
    // window is found full.
    if (result == 1 && kind >= kContinue && !logged_full) {
      LogMessage(NcsMsg2, "LLCerror.create :WinFull", node);
      logged_full = true;
    }
    if (++refusals > kRetries) throw SendFailed{RetryError(result, kind)};
    // Not under the pool's lock: the acknowledgements that free the window
    // take it.
    LeaveCriticalSection(pool_.Lock());
    LogMessage(SystemMsg, "NCS SLEEP :", BackOff(refusals));
    Sleep(BackOff(refusals));
    // Taken again before the next try, since the caller counts the accepted frame under this lock
    // and then releases it.
    EnterCriticalSection(pool_.Lock());
  }
}

// Cuts a message for one node and keeps a record of it until its frames are acknowledged. The
// node's lock is held for the whole message, so packets of two messages to the same node never
// mix, while other nodes can be served in parallel.
uint8_t Ncs::SendToNode(uint8_t node, const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]) {
  NcsLocked one_message(&node_send_[node]);
  if (!nodes_[node].connected) return kNcsNotConnected;
  const uint32_t p = (uint32_t)max_packet_;
  // From here the record must end up either in the node's list through Append or back in the pool
  // through Give; listed tells which of the two applies.
  PacketRecord* r = pool_.Take();
  r->descriptor = d;
  r->buffer = data;
  bool listed = false;
  // The pool's lock is held from a frame's acceptance until its record
  // counts it, so that its acknowledgement cannot come first; between
  // frames it is free for the acknowledgements of other nodes.
  auto frame = [&](int kind, const uint8_t* head, int head_length, const uint8_t* part, uint32_t part_length,
                   const std::function<void()>& counted) {
    NcsLocked counting(pool_.Lock());
    DataFrame(node, kind, head, head_length, part, (int)part_length);
    counted();
  };
  try {
    // A message goes as one Complete packet if head and data together fit into p bytes, an exact
    // fit included.
    if (d.length + kCompleteHeader <= p) {
      r->complete_header[0] = kPktComplete;
      memcpy(r->complete_header + 2, address, 8);
      // The head lies in the record, not on the stack, so it lives as long as the record does. The
      // count is set before Append, so the list never shows a record without its first frame.
      frame(kComplete, r->complete_header, kCompleteHeader, data, d.length, [&] {
        r->frames = 1;
        r->complete = true;
        pool_.Append(node, r);
        listed = true;
      });
    } else {
      r->start_header[0] = kPktStart;
      memcpy(r->start_header + 2, address, 8);
      PutBig32(r->start_header + 10, d.length);
      // The number of bytes in the Start packet is also the offset of the next piece.
      uint32_t at = p - kStartHeader;
      frame(kStart, r->start_header, kStartHeader, data, at, [&] {
        r->frames = 1;
        pool_.Append(node, r);
        listed = true;
      });
      // The loop runs while the rest is too long for an End packet with its one head byte, so at
      // least one byte is left for End. With p = 1000 and a 14-byte Start head, 2500 bytes would
      // go as 986, 999 and 515.
      for (; d.length - at >= p; at += p - 1)
        frame(kContinue, kDstContinue, 1, data + at, p - 1, [&] { pool_.AddFrames(r, 1, false); });
      frame(kEnd, kDstEnd, 1, data + at, d.length - at, [&] { pool_.AddFrames(r, 1, true); });
    }
  } catch (const SendFailed&) {
    // No frame was accepted, so nothing points to the buffer: the record goes back and data stays
    // with the caller.
    if (!listed) {
      pool_.Give(r);
    } else {
      // The accepted frames point into the buffer: NCS keeps it and frees
      // it with the record, and the caller's pointer says so.
      pool_.AddFrames(r, 0, true);
      data = nullptr;
    }
    // Passed on to SendMessage, which takes NCS down and returns kNcsFailed.
    throw;
  }
  data = nullptr;
  return kNcsSent;
}

// Sends one packet to one segment's group address. The header is copied because byte 1 of the
// destination differs per segment. There is no retry: any result but 0 ends the message.
void Ncs::GlobalFrame(const FrameHeader& base, uint8_t ipb, const uint8_t* head, int head_length, const uint8_t* data,
                      int length) {
  FrameHeader header = base;
  header.destination[1] = ipb;
  uint8_t result = llc_.station.L_UData_Req(&header, head, head_length, data, length);
  if (result == 2) throw SendFailed{"MEM Full"};
  if (result != 0) throw SendFailed{"OTHERWISE"};
}

// Sends each packet to all chosen segments before the next packet. Nothing waits for an
// acknowledgement, so no record is kept and the buffer is returned or freed before the method
// ends. If a frame fails, data is left unchanged and the caller keeps the buffer.
uint8_t Ncs::SendGlobal(const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]) {
  // The segments are read first: a receiver may send from the manager
  // thread, which holds the manager's lock.
  std::vector<uint8_t> segments;
  FrameHeader base;
  {
    // GoDown deletes manager and header under this lock. Copying the header lets the lock go
    // before the first frame is sent.
    NcsLocked hold(&manager_lock_);
    if (!manager_ || !global_header_) return kNcsFailed;
    base = *global_header_;
    for (int i = 0; i < kIpbCount; ++i)
      if (i == own_ipb_ || manager_->SegmentInUse((uint8_t)i)) segments.push_back((uint8_t)i);
  }
  NcsLocked one_message(&global_send_);
  const uint32_t p = (uint32_t)max_packet_;
  auto each = [&](int kind, const uint8_t* head, int head_length, const uint8_t* part, uint32_t length) {
    for (uint8_t ipb : segments) {
      GlobalFrame(base, ipb, head, head_length, part, (int)length);
      LogMessage(NcsMsg, kSentNames[kind], ipb);
    }
  };
  if (d.length + kCompleteHeader <= p) {
    uint8_t head[kCompleteHeader] = {kPktGlobal | kPktComplete};
    memcpy(head + 2, address, 8);
    each(kComplete, head, kCompleteHeader, data, d.length);
  } else {
    uint8_t head[kStartHeader] = {kPktGlobal | kPktStart};
    memcpy(head + 2, address, 8);
    PutBig32(head + 10, d.length);
    uint32_t at = p - kStartHeader;
    each(kStart, head, kStartHeader, data, at);
    for (; d.length - at >= p; at += p - 1) each(kContinue, kGlbContinue, 1, data + at, p - 1);
    each(kEnd, kGlbEnd, 1, data + at, d.length - at);
  }
  TNCSReceiver* receiver = nullptr;
  if (d.return_flag) {
    NcsLocked hold(&ports_lock_);
    receiver = ports_[d.source_port].receiver;
  }
  uint8_t* buffer = data;
  // Cleared before the callback, because the receiver may free or reuse the buffer at once.
  data = nullptr;
  if (receiver)
    receiver->BufferReturned(d.tag, d.source_port, d.length, buffer, 0);
  else
    NcsFree(buffer);
  return kNcsSent;
}

// Ends a record's life: the buffer goes to the port's receiver if the sender asked for it and one
// is set, otherwise it is freed. The record is given back last, as its descriptor is read until
// then. The ports' lock is not held during the callback.
void Ncs::FinishRecord(PacketRecord* r) {
  TNCSReceiver* receiver = nullptr;
  if (r->descriptor.return_flag) {
    NcsLocked hold(&ports_lock_);
    receiver = ports_[r->descriptor.source_port].receiver;
  }
  if (receiver)
    receiver->BufferReturned(r->descriptor.tag, r->descriptor.destination_port, r->descriptor.length, r->buffer, 0);
  else
    NcsFree(r->buffer);
  pool_.Give(r);
}

// Takes count acknowledged frames off the node's records and finishes those the pool returns. The
// result is false for a node number out of range or a node no longer connected.
bool Ncs::Completion(uint8_t node, int count) {
  if (node < 1 || node >= kNcsNodes) return false;
  for (PacketRecord* r : pool_.Acknowledge(node, count)) FinishRecord(r);
  return nodes_[node].connected;
}

// Finishes the records whose acknowledgements will not come. The node should already be marked as
// not connected, since that is what makes a waiting DataFrame give up early and release the lock
// taken here.
void Ncs::LinkGone(uint8_t node) {
  // After a sender of the node's message has seen the node go.
  NcsLocked one_message(&node_send_[node]);
  for (PacketRecord* r : pool_.Drop(node)) FinishRecord(r);
}
