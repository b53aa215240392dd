// NCS receiving: the SAP 4 indication handler with its address checks, the
// per-node reassembly of destination and global packets, the status maps
// handed on, and the port table with its dispatch.
#include <string.h>

#include "logadm.h"
#include "ncscore.h"

namespace {

// Indexed by the indication code, so the order must follow the kInd values up to kIndUnreg, the
// highest code Indication lets through. An empty entry is not logged.
const char* const kEventNames[] = {
    "", "", "NCS DataAck  rec  ", "NCS TestInd  rec  ", "NCS ConInd  rec  ", "NCS ConCfm  rec  ",
    "NCS DiscInd  rec  ", "NCS ResetLInd  rec  ", "NCS ResetRInd  rec  ", "NCS ResetCfm  rec  ", "",
    "NCS FlowOnInd  rec  ", "", "NCS FrmrRec  rec  ", "NCS FrmrSent  rec  ", "NCS NewIpb  rec  ",
    "NCS UnRegInd  rec  ",
};

// Keeps node usable as an index into the tables of kNcsNodes entries; 0, 254 and the global node
// 255 fail.
bool ValidNode(uint8_t node) { return node >= 1 && node <= 253; }

}  // namespace

// Returns 0 when reserved, 1 when the port is taken and 2 when it is out of range. The number
// alone decides the type, and with it the way Deliver takes: 127 is reserved, 97 is the PC signal
// port, the others are application ports. A null receiver is accepted; on an application port its
// messages are then freed.
uint8_t Ncs::ReservePort(TNCSReceiver* receiver, int port, bool return_flag) {
  if (port < 0 || port >= kNcsPorts) return 2;
  NcsLocked hold(&ports_lock_);
  NcsPort& p = ports_[port];
  if (p.type != kPortFree) return 1;
  p.receiver = receiver;
  p.return_flag = return_flag;
  p.type = port == kSignalPort ? kPortReserved : port == kPcSignalPort ? kPortPcSignal : kPortApplication;
  if (receiver) receiver->port = port;
  return 0;
}

uint8_t Ncs::ReleasePort(TNCSReceiver* receiver) {
  int port = receiver ? receiver->port : -1;
  LogMessage(NcsMsg2, "NCS Disconnecting", port);
  if (port < 0 || port >= kNcsPorts) return 2;
  NcsLocked hold(&ports_lock_);
  NcsPort& p = ports_[port];
  if (p.type == kPortFree) return 1;
  // A receiver can free only the entry that names it. Its port goes back to -1 below, so a second
  // release returns 2.
  if (p.receiver != receiver) return 2;
  p = NcsPort{nullptr, kPortFree, false};
  receiver->port = -1;
  return 0;
}

void Ncs::Sap4Handler(uint8_t code, void* address, void* data, int32_t offset, int32_t count) {
  if (current_) current_->Indication(code, address, data, offset, count);
}

// Length of the frame stored at a receive offset, which must be the exact start of a slot. Any
// other offset gives 0, which fails the length checks in Indication because those need at least
// the frame header.
int Ncs::StoredLength(int32_t offset) {
  int slot = offset / kRxSlotSize;
  if (offset < 0 || offset % kRxSlotSize || slot >= kRxSlots) return 0;
  return llc_.station.Rx().At(slot).length;
}

// Works on the raw frame: destination MAC at 0, source MAC at 6, the two SAPs at 14 and 15. A
// source of 40 02 05 00 00 00 yields ipb 2 and node 5. The lowest bit of the source SAP is masked
// out, since LLC uses it to tell commands from responses.
bool Ncs::CheckGroup(const uint8_t* frame, uint8_t& node, uint8_t& ipb) {
  const uint8_t* source = frame + 6;
  if (memcmp(frame, own_group_, 6)) return false;                    // "Size DestMac <> OwnGlbMac"
  if (source[0] != 0x40) return false;                               // "DestIndexInMac_c <> DestInMac_c"
  if (source[1] >= kIpbCount) return false;                          // "Range IpbIndex"
  if (!ValidNode(source[2])) return false;                           // "Range Node"
  if (source[3] || source[4] || source[5]) return false;             // "AddrError"
  if (frame[14] != kNcsSap || (frame[15] & 0xFE) != kNcsSap) return false;  // "Illegal SAPno"
  ipb = source[1];
  node = source[2];
  return true;
}

// The same rules as CheckGroup, on the addresses of the link instead of the frame, and against the
// own MAC instead of the group's.
bool Ncs::CheckUnicast(const LlcUserAddress& a, uint8_t& node, uint8_t& ipb) {
  if (memcmp(a.local, own_mac_, 6)) return false;                   // "OwnDstMac <>DestMac"
  if (a.remote[0] != 0x40) return false;                            // "DestInMac <>SrceMac"
  if (a.remote[1] >= kIpbCount) return false;                       // "Illegal IpbIndex"
  if (!ValidNode(a.remote[2])) return false;                        // "Node Range"
  if (a.remote[3] || a.remote[4] || a.remote[5]) return false;      // "Mac addr"
  if (a.local_sap != kNcsSap || (a.remote_sap & 0xFE) != kNcsSap) return false;  // "Illegal SAPno"
  ipb = a.remote[1];
  node = a.remote[2];
  return true;
}

void Ncs::Indication(uint8_t code, void* address, void* data, int32_t offset, int32_t count) {
  if (code > kIndUnreg || !address) return;
  const LlcUserAddress& a = *(const LlcUserAddress*)address;
  if (code >= kIndAck && kEventNames[code][0]) LogMessage(NcsMsg, kEventNames[code], a.remote[2]);
  // This and the unregister case come before the test of up_, so they are handled in any state,
  // and without the manager lock.
  if (code == kIndNewIpb) {
    NewIpb();
    return;
  }
  if (code == kIndUnreg) {
    Unregistered();
    return;
  }
  if (!up_) return;
  uint8_t node = a.remote[2], ipb = a.remote[1];
  // Held through the whole dispatch, the receivers' Receive calls included, so a receiver that
  // blocks there keeps everyone else off the manager.
  NcsLocked hold(&manager_lock_);
  NCMH* m = manager_.get();
  if (!m) return;
  switch (code) {
    case kIndUData: {
      const uint8_t* frame = (const uint8_t*)address;
      if (!CheckGroup(frame, node, ipb)) return;
      // The length field also counts the two SAPs and one control byte, so 13 leaves 10 bytes of
      // packet. The sum below must fit in what the slot really holds, or DataPacket would read
      // past the frame. Data frames have two control bytes, hence 4 and 2 there.
      int length = (int)a.word - 3;
      if (length < 0 || kFrameHeaderSize + 1 + length > StoredLength(offset)) {
        LogMessage(NcsMsg2, "NCS UDataInd length <> frame", a.word);
        return;
      }
      DataPacket(true, node, ipb, (const uint8_t*)data, length);
      return;
    }
    case kIndData: {
      if (!ValidNode(node)) return;
      int length = (int)a.word - 4;
      if (length < 0 || kFrameHeaderSize + 2 + length > StoredLength(offset)) {
        LogMessage(NcsMsg2, "NCS DataInd length <> frame", a.word);
      } else {
        DataPacket(false, node, ipb, (const uint8_t*)data, length);
      }
      // The frame also acknowledges count sent frames; that holds even when its own data was
      // rejected above.
      if (count > 0) Completion(node, count);
      return;
    }
    case kIndAck:
      if (!ValidNode(node)) return;
      Completion(node, count);
      MarkHeard(node);
      return;
    case kIndTest:
      if (CheckUnicast(a, node, ipb)) m->TestAnswer(node);
      return;
    case kIndConnect:
      if (CheckUnicast(a, node, ipb)) m->ConnectInd(node, ipb);
      return;
    case kIndNotBusy:
      if (ValidNode(node)) Completion(node, 0);
      return;
    case kIndFrmrReceived:
      if (ValidNode(node)) m->FrmrReceived(node);
      return;
    case kIndFrmrSent:
      if (ValidNode(node)) m->FrmrSent(node);
      return;
    default:
      break;
  }
  // The codes from kIndConnectCfm to kIndResetCfm go on to the manager; here ipb comes straight
  // from the address and needs its own range check.
  if (code < kIndConnectCfm || code > kIndResetCfm || !ValidNode(node) || ipb >= kIpbCount) return;
  switch (code) {
    case kIndConnectCfm:
      m->ConnectCfm(node, ipb);
      break;
    case kIndDisconnect:
      // Cleared first, so the node table no longer holds the link when the manager handles the
      // disconnect.
      nodes_[node].link = nullptr;
      m->DisconnectInd(node, ipb);
      break;
    case kIndResetLocal:
      m->ResetLocalInd(node, ipb);
      break;
    case kIndResetRemote:
      m->ResetRemoteInd(node, ipb);
      break;
    case kIndResetCfm:
      m->ResetCfm(node, ipb);
      break;
  }
}

void Ncs::MarkHeard(uint8_t node) {
  nodes_[node].silence = 0;
  if (manager_) manager_->Heard(node, false);
}

// Drops the half-built message of a node's link; global reassembly has its own table and stays.
// With the buffer null, a late Continue or End is ignored.
void Ncs::FreeUnfinished(uint8_t node) {
  Reassembly& r = destination_[node];
  NcsFree(r.buffer);
  r = Reassembly{};
}

void Ncs::DataPacket(bool global, uint8_t node, uint8_t ipb, const uint8_t* info, int length) {
  (void)ipb;
  if (length < 1) return;
  // A short packet leaves bytes of an earlier one in the rest of header_copy_, so each type checks
  // its length before reading its fields.
  memcpy(header_copy_, info, length < kStartHeader ? length : kStartHeader);
  uint8_t type = header_copy_[0];
  bool known = global ? (type >= 0x20 && type <= 0x23) || type == kPktStatusMap : type <= 0x03;
  if (!known) {
    LogMessage(NcsMsg2, "NCS packet of undefined type rec ", type);
    return;
  }
  Reassembly& r = (global ? global_ : destination_)[node];
  const uint8_t* body = info;
  // Must come before the switch: 0x30 & 3 is 0 and would be taken for a Start.
  if (type == kPktStatusMap) {
    // The size in bytes 2 to 5 excludes the 6-byte header, so a valid map is 512 bytes long in
    // all.
    if (length < kMapHeader || (uint32_t)length != GetBig32(header_copy_ + 2) + kMapHeader) {
      LogMessage(NcsMsg2, "NCS UDataInd StatusMapPacket rec. ERROR size", length);
      return;
    }
    if (length - kMapHeader != kStatusMapSize) {
      LogMessage(NcsMsg2, "illegal size", length - kMapHeader);
      return;
    }
    manager_->StatusMap(info + kMapHeader, node, ipb);
    LogMessage(NcsMsg, "NCS UDataInd StatusMapPacket rec  ", node);
    MarkHeard(node);
    return;
  }
  switch (type & 3) {
    case kPktStart: {
      if (length < kStartHeader) return;
      // A new Start replaces whatever the node left unfinished, even if the Start itself is then
      // refused.
      NcsFree(r.buffer);
      r = Reassembly{};
      uint32_t total = GetBig32(header_copy_ + 10);
      uint32_t part = (uint32_t)(length - kStartHeader);
      if (part > total || total > kMaxReceivedMessage) {
        LogMessage(NcsMsg2, "NCS Start packet length error rec ", node);
        return;
      }
      r.buffer = NcsAlloc(total);
      memcpy(r.buffer, body + kStartHeader, part);
      r.total = total;
      r.missing = total - part;
      r.write = r.buffer + part;
      memcpy(r.address, header_copy_ + 2, 8);
      if (global)
        LogMessage(NcsMsg, "NCS UDataInd StartPacket rec ", node);
      else
        LogMessage(NcsMsg, "NCS DataInd  rec StartPacket ", r.address[6]);
      break;
    }
    case kPktContinue: {
      uint32_t part = (uint32_t)(length - 1);
      // Strictly less, as the last bytes must come in the End. For a total of 3000, a Start of
      // 1400 bytes carries 1386 and leaves 1614; a Continue of 1400 carries 1399 and leaves 215,
      // which the End must match exactly. After a lost Continue the End does not match and the
      // message is never delivered.
      if (r.buffer && part < r.missing) {
        memcpy(r.write, body + 1, part);
        r.write += part;
        r.missing -= part;
        LogMessage(NcsMsg, global ? "NCS UDataInd ContinuePacket rec " : "NCS DataInd  rec ContinuePacket ", node);
      } else if (global) {
        LogMessage(NcsMsg2, "NCS UDataInd ContinuePacket rec But no start packet", node);
      }
      break;
    }
    case kPktEnd: {
      uint32_t part = (uint32_t)(length - 1);
      if (r.buffer && part == r.missing) {
        memcpy(r.write, body + 1, part);
        r.missing = 0;
        LogMessage(NcsMsg, global ? "NCS UDataInd Endpacket rec " : "NCS DataInd  rec EndPacket ", node);
        Deliver(global, node, r);
      } else if (global) {
        LogMessage(NcsMsg2, "NCS UDataInd Endpacket rec But no startpacket yet ", node);
      } else {
        LogMessage(NcsMsg2, "NCS DataInd  rec EndPacket Illegal ", node);
      }
      break;
    }
    default: {  // Complete
      if (length < kCompleteHeader) return;
      NcsFree(r.buffer);
      r = Reassembly{};
      uint32_t part = (uint32_t)(length - kCompleteHeader);
      r.buffer = NcsAlloc(part);
      memcpy(r.buffer, body + kCompleteHeader, part);
      r.total = part;
      memcpy(r.address, header_copy_ + 2, 8);
      LogMessage(NcsMsg, global ? "NCS UDataInd CompletePacket rec  " : "NCS DataInd  rec CompletePacket ", node);
      Deliver(global, node, r);
      break;
    }
  }
  MarkHeard(node);
}

// Passes a whole message to the owner of its port. The table entry is cleared first without
// freeing, because the buffer now belongs to this call: the signal code or the receiver takes it
// over, and every path that breaks out of the switch frees it.
void Ncs::Deliver(bool global, uint8_t node, Reassembly& r) {
  uint8_t* buffer = r.buffer;
  uint32_t total = r.total;
  uint8_t port = r.address[4], source = r.address[5], kind = r.address[6], number = r.address[7];
  r = Reassembly{};
  NcsPort p = {nullptr, kPortFree, false};
  if (port < kNcsPorts) {
    // The entry is copied so that the receiver runs without the port lock. A port of 128 or more
    // keeps the free entry and its message is dropped.
    NcsLocked hold(&ports_lock_);
    p = ports_[port];
  }
  switch (p.type) {
    case kPortReserved:
      // Signals on the reserved port count only when sent to this node; the PC signal port takes
      // global ones too.
      if (global) break;
      signals_.Receive(node, kind, number, buffer, total);
      return;
    case kPortApplication:
      if (!p.receiver) break;
      LogMessage(NcsMsg, "NCS Application port Packet rec ", port);
      p.receiver->Receive(port, source, total, buffer, kOwnNode, node);
      return;
    case kPortPcSignal:
      signals_.Receive(node, kind, number, buffer, total);
      LogMessage(NcsMsg2, "NCS PC Signal port Packet rec ", node);
      return;
    default:
      break;
  }
  NcsFree(buffer);
}
