// A node of the test network played through the node peer: its LLC link to
// the boot server (SABME, I frames both ways, each acknowledged) and the
// NCS messages on it, for the tests and the benchmark that talk to a real
// boot server over the veth pair.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "llcstation.h"
#include "ncs.h"
#include "ncspackets.h"
#include "ncssignal.h"
#include "nodepeer.h"
#include "servicerequests.h"

// An NCS message the server sent the node.
struct NodeMessage {
  uint8_t destination_port, source_port, kind, number;
  Bytes data;
};

// A job signal put together from its pieces: the head and the buffers.
struct NodeSignal {
  NcsSignalHead head;
  Bytes fixed;  // the inline data after the head and its reserved words
  std::vector<Bytes> buffers;
};

class NodeSide {
 public:
  NodeSide(NodePeer& peer, uint8_t node) : peer_(peer), node_(node) {}

  // Opens the link: SABME until the server's UA, within the deadline.
  bool Connect(DWORD ms = 60000) {
    DWORD until = GetTickCount() + ms;
    while ((int)(GetTickCount() - until) < 0) {
      peer_.Send(ncswire::U(node_, 0, 0x6F));
      for (const std::string& hex : peer_.TakeAtLeast(1, 2000)) {
        Bytes f = FromHex(hex);
        if (Ours(f) && (f[16] & 0xEF) == 0x63) {
          ns_ = nr_ = 0;
          return true;
        }
      }
    }
    return false;
  }

  // One message to the port: a Complete packet, or Start, Continue and End
  // when it does not fit one frame.
  bool Send(uint8_t port, const Bytes& data, uint8_t source_port = 0, uint8_t kind = 0, uint8_t number = 0) {
    using namespace ncswire;
    Bytes address = Address(port, source_port, kind, number);
    const size_t room = kMaxInfo - kStartHeader;
    if (data.size() + kCompleteHeader <= (size_t)kMaxInfo) return SendI(Complete(false, address, data));
    if (!SendI(Start(false, address, (uint32_t)data.size(), Bytes(data.begin(), data.begin() + room)))) return false;
    size_t at = room;
    while (data.size() - at > (size_t)kMaxInfo - 1) {
      if (!SendI(Continue(false, Bytes(data.begin() + at, data.begin() + at + kMaxInfo - 1)))) return false;
      at += kMaxInfo - 1;
    }
    return SendI(End(false, Bytes(data.begin() + at, data.end())));
  }
  // A job signal to the key: its head (with the buffers' reserved words)
  // and inline data as the first piece, each buffer as a piece of its own.
  bool Signal(uint32_t key, uint32_t identity, const Bytes& fixed, const std::vector<Bytes>& buffers = {}) {
    Bytes head = ncswire::SignalHead(key, kOwnNode, 0x21, node_, identity, (uint8_t)buffers.size(), fixed);
    if (buffers.empty()) return Send(kOwnNode, head, kOwnNode, kSigCompl, 0);
    if (!Send(kOwnNode, head, kOwnNode, kSigStart, (uint8_t)buffers.size())) return false;
    for (size_t i = 0; i < buffers.size(); ++i)
      if (!Send(kOwnNode, buffers[i], kOwnNode, i + 1 == buffers.size() ? kSigEnd : kSigCont, (uint8_t)(i + 1)))
        return false;
    return true;
  }

  // The server's messages to the node until count have come or the time is
  // up; every I frame is acknowledged as it comes.
  std::vector<NodeMessage> Take(size_t count, DWORD ms = 60000) {
    DWORD until = GetTickCount() + ms;
    while (messages_.size() < count && (int)(GetTickCount() - until) < 0)
      if (!Poll()) Poll("wait 100");
    std::vector<NodeMessage> got;
    size_t n = messages_.size() < count ? messages_.size() : count;
    got.assign(messages_.begin(), messages_.begin() + n);
    messages_.erase(messages_.begin(), messages_.begin() + n);
    return got;
  }
  // The next job signal to the node, put together from its pieces on port
  // 127; false when none came in time.
  bool TakeSignal(NodeSignal& out, DWORD ms = 60000) {
    DWORD until = GetTickCount() + ms;
    for (;;) {
      int left = (int)(until - GetTickCount());
      if (left <= 0) return false;
      std::vector<NodeMessage> got = Take(1, left);
      if (got.empty()) return false;
      const NodeMessage& m = got[0];
      if (m.destination_port != kOwnNode) continue;
      if (m.kind == kSigCompl || m.kind == kSigStart) {
        signal_.head = GetSignalHead(m.data.data());
        size_t fixed = kSignalHead + 4 * signal_.head.buffers;
        signal_.fixed.assign(m.data.begin() + (m.data.size() < fixed ? m.data.size() : fixed), m.data.end());
        signal_.buffers.clear();
        if (m.kind == kSigCompl) break;
      } else {
        signal_.buffers.push_back(m.data);
        if (m.kind == kSigEnd) break;
      }
    }
    out = signal_;
    return true;
  }

  // The new I frames that came to the node, and their bytes on the wire.
  size_t framesIn = 0, bytesIn = 0;

  // The frames the peer has recorded, each handled; how many there were.
  // "wait MS" waits that long for one when none is there.
  size_t Poll(const char* ask = "take") {
    std::string line = peer_.Ask(ask);
    size_t n = 0, at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      if (end > at) {
        Handle(FromHex(line.substr(at, end - at)));
        ++n;
      }
      at = end + 1;
    }
    if (ack_) Acknowledge(final_);
    ack_ = final_ = false;
    return n;
  }

  static Bytes FromHex(const std::string& hex) {
    auto digit = [](char c) { return (uint8_t)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
    Bytes b(hex.size() / 2);
    for (size_t i = 0; i < b.size(); ++i) b[i] = (uint8_t)(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return b;
  }

 private:
  // From the server to this node.
  bool Ours(const Bytes& f) const {
    return f.size() >= 17 && Bytes(f.begin(), f.begin() + 6) == ncswire::NodeMac(0, node_) &&
           Bytes(f.begin() + 6, f.begin() + 12) == ncswire::NodeMac(0, kOwnNode);
  }
  bool SendI(const Bytes& info) {
    bool sent = peer_.Send(ncswire::I(node_, 0, ns_, nr_, info));
    ns_ = (uint8_t)((ns_ + 1) & 0x7F);
    return sent;
  }
  void Handle(const Bytes& f) {
    if (!Ours(f) || f.size() < 18) return;
    uint8_t control = f[16];
    bool poll = (f[17] & 1) != 0;
    if (control & 1) {
      // A supervisory frame that polls: answered with the final bit.
      if ((control & 3) == 1 && poll && (f[15] & 1) == 0) Acknowledge(true);
      return;
    }
    uint8_t ns = control >> 1;
    if (ns == nr_) {
      nr_ = (uint8_t)((nr_ + 1) & 0x7F);
      int length = (f[12] << 8 | f[13]) - 4;
      Bytes info(f.begin() + 18, f.begin() + 18 + length);
      ++framesIn;
      bytesIn += f.size();
      Packet(info);
    }
    // Acknowledged once the frames at hand are handled (a resent one
    // again); a poll gets the final bit.
    ack_ = true;
    final_ = final_ || poll;
  }
  void Acknowledge(bool final) {
    peer_.Send(ncswire::Frame(ncswire::NodeMac(0, kOwnNode), ncswire::NodeMac(0, node_), 4, 5,
                              {0x01, (uint8_t)(nr_ << 1 | (final ? 1 : 0))}, {}));
  }
  void Packet(const Bytes& p) {
    if (p.empty()) return;
    switch (p[0] & 0x03) {
      case kPktComplete:
        if (p.size() < (size_t)kCompleteHeader) return;
        messages_.push_back({p[6], p[7], p[8], p[9], Bytes(p.begin() + kCompleteHeader, p.end())});
        break;
      case kPktStart:
        if (p.size() < (size_t)kStartHeader) return;
        partial_ = {p[6], p[7], p[8], p[9], Bytes(p.begin() + kStartHeader, p.end())};
        break;
      default:
        partial_.data.insert(partial_.data.end(), p.begin() + 1, p.end());
        if ((p[0] & 0x03) == kPktEnd) messages_.push_back(partial_);
        break;
    }
  }

  NodePeer& peer_;
  uint8_t node_;
  uint8_t ns_ = 0, nr_ = 0;
  bool ack_ = false, final_ = false;
  std::vector<NodeMessage> messages_;
  NodeMessage partial_{};
  NodeSignal signal_{};
};
