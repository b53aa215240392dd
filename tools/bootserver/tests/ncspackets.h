// NCS packets and job signal pieces as a node puts them on the wire, built
// from their byte layouts, for the tests that play the node: to the
// station directly or through the node peer.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

namespace ncswire {

inline Bytes Mac(uint8_t b0, uint8_t b1, uint8_t b2) { return {b0, b1, b2, 0, 0, 0}; }
inline Bytes NodeMac(uint8_t ipb, uint8_t node) { return Mac(0x40, ipb, node); }
inline Bytes GroupMac(uint8_t ipb) { return Mac(0xC1, ipb, 0xFF); }

inline void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}

// A frame: destination, source, the length field of its control and
// information bytes, SAPs, padded to 64.
inline Bytes Frame(const Bytes& destination, const Bytes& source, uint8_t dsap, uint8_t ssap, const Bytes& control,
                   const Bytes& info) {
  Bytes f = destination;
  f.insert(f.end(), source.begin(), source.end());
  Put16(f, (uint16_t)(2 + control.size() + info.size()));
  f.push_back(dsap);
  f.push_back(ssap);
  f.insert(f.end(), control.begin(), control.end());
  f.insert(f.end(), info.begin(), info.end());
  if (f.size() < 64) f.resize(64, 0);
  return f;
}

// A UI frame from the node to its segment's group address, SAPs 4.
inline Bytes UI(uint8_t node, uint8_t ipb, const Bytes& info) {
  return Frame(GroupMac(ipb), NodeMac(ipb, node), 4, 4, {0x03}, info);
}
// An I frame from the node on its link to the server (own IPB own_ipb).
inline Bytes I(uint8_t node, uint8_t ipb, uint8_t ns, uint8_t nr, const Bytes& info, uint8_t own_ipb = 0) {
  return Frame(NodeMac(own_ipb, 127), NodeMac(ipb, node), 4, 4, {(uint8_t)(ns << 1), (uint8_t)(nr << 1)}, info);
}
// A U command from the node (SABME 0x6F, DISC 0x43), P set.
inline Bytes U(uint8_t node, uint8_t ipb, uint8_t control, uint8_t own_ipb = 0) {
  return Frame(NodeMac(own_ipb, 127), NodeMac(ipb, node), 4, 4, {(uint8_t)(control | 0x10)}, {});
}
// An RR response from the node acknowledging up to nr.
inline Bytes RR(uint8_t node, uint8_t ipb, uint8_t nr, uint8_t own_ipb = 0) {
  return Frame(NodeMac(own_ipb, 127), NodeMac(ipb, node), 4, 5, {0x01, (uint8_t)(nr << 1)}, {});
}

// The 8-byte message address: ports, signal piece kind and number.
inline Bytes Address(uint8_t destination_port, uint8_t source_port, uint8_t kind = 0, uint8_t number = 0) {
  return {0, 0, 0, 0, destination_port, source_port, kind, number};
}
inline Bytes Complete(bool global, const Bytes& address, const Bytes& data) {
  Bytes p = {(uint8_t)(global ? 0x23 : 0x03), 0};
  p.insert(p.end(), address.begin(), address.end());
  p.insert(p.end(), data.begin(), data.end());
  return p;
}
inline Bytes Start(bool global, const Bytes& address, uint32_t total, const Bytes& data) {
  Bytes p = {(uint8_t)(global ? 0x20 : 0x00), 0};
  p.insert(p.end(), address.begin(), address.end());
  Put32(p, total);
  p.insert(p.end(), data.begin(), data.end());
  return p;
}
inline Bytes Continue(bool global, const Bytes& data) {
  Bytes p = {(uint8_t)(global ? 0x22 : 0x02)};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}
inline Bytes End(bool global, const Bytes& data) {
  Bytes p = {(uint8_t)(global ? 0x21 : 0x01)};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// A status map: 253 entries (status, IPB) for nodes 1..253; length is the
// header's length field, entries how many are sent.
struct MapEntry {
  uint8_t node, status, ipb;
};
inline Bytes StatusMap(const std::vector<MapEntry>& up, uint8_t own_ipb = 0, uint32_t length = 506,
                       size_t sent = 506) {
  Bytes map(506, 0);
  map[(127 - 1) * 2] = 1;
  map[(127 - 1) * 2 + 1] = own_ipb;
  for (const MapEntry& e : up) {
    map[(e.node - 1) * 2] = e.status;
    map[(e.node - 1) * 2 + 1] = e.ipb;
  }
  map.resize(sent, 0);
  Bytes p = {0x30, 0};
  Put32(p, length);
  p.insert(p.end(), map.begin(), map.end());
  return p;
}

// A signal head piece: the 26-byte head, N reserved words, inline data.
inline Bytes SignalHead(uint32_t destination_instance, int16_t destination_local, uint32_t source_instance,
                        int16_t source_local, uint32_t identity, uint8_t buffers, const Bytes& inline_data,
                        uint8_t extra = 0) {
  Bytes h;
  Put32(h, 0);
  Put32(h, destination_instance);
  Put16(h, 0);
  Put16(h, (uint16_t)destination_local);
  Put32(h, source_instance);
  Put16(h, 0);
  Put16(h, (uint16_t)source_local);
  Put32(h, identity);
  h.push_back(buffers);
  h.push_back(extra);
  for (int i = 0; i < buffers; ++i) Put32(h, 0);
  h.insert(h.end(), inline_data.begin(), inline_data.end());
  return h;
}
// A signal piece as a destination Complete to port 127.
inline Bytes SignalPiece(uint8_t kind, uint8_t number, const Bytes& data) {
  return Complete(false, Address(127, 127, kind, number), data);
}

}  // namespace ncswire
