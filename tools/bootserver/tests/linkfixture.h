// The type 2 links under test: the real component, transmit ring, receive
// ring and timer service, driven by test ticks; a recording host stands in
// for the station. Frames come from node 0x11 to the server's SAP 4.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "llclink.h"
#include "llcrecv.h"
#include "logadm.h"

class RecordingHost : public LinkHost {
 public:
  struct Indication {
    uint8_t sap, code;
    LlcUserAddress address;
    std::vector<uint8_t> data;  // the first bytes of the information field
    int32_t offset, count;
  };
  bool Enabled() override { return enabled; }
  const uint8_t* OwnMac() override { return own; }
  bool SapRegistered(uint8_t sap) override { return sap < 9 && registered[sap]; }
  void Indicate(uint8_t sap, uint8_t code, const LlcUserAddress& address, const uint8_t* data, int32_t offset,
                int32_t count) override {
    Indication i{sap, code, address, {}, offset, count};
    if (data) i.data.assign(data, data + 4);
    got.push_back(i);
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Indication& i : got) codes.push_back(i.code);
    got.clear();
    return codes;
  }

  bool enabled = true;
  uint8_t own[6] = {0x40, 0, 0x7F, 0, 0, 0};
  bool registered[9] = {true, false, false, false, true, false, false, false, false};
  std::vector<Indication> got;
};

// A frame as sent, read back from the transmit ring.
struct Sent {
  std::vector<uint8_t> bytes;
  int Code() const { return FrameCode(bytes.data(), (int)bytes.size()); }
  int Length() const { return bytes[12] << 8 | bytes[13]; }
  uint8_t Ns() const { return bytes[16] >> 1; }
  uint8_t Nr() const { return bytes[17] >> 1; }
};

class LinkTest : public ::testing::Test {
 protected:
  enum { C = 0, R = 0x1000, PF = 0x100 };

  void SetUp() override {
    InitializeCriticalSection(&lock);
    tx = CreateSemaphoreA(nullptr, 0, 100000, nullptr);
    stats.Clear();
    ring.reset(new TxRing(&lock, tx, &stats));
    timers.reset(new llcTimer_c());
    links.reset(new llcConnection(&lock, *ring, *timers, &stats, host));
    memset(&header, 0, sizeof header);
    memcpy(header.destination, kNode, 6);
    memcpy(header.source, host.own, 6);
    header.dsap = header.ssap = 4;
  }
  void TearDown() override {
    links.reset();
    timers.reset();
    ring.reset();
    CloseHandle(tx);
    DeleteCriticalSection(&lock);
  }

  // A frame from the node: response bit, control bytes, information.
  std::vector<uint8_t> Frame(bool response, std::vector<uint8_t> control, std::vector<uint8_t> info = {}) {
    std::vector<uint8_t> f(kNode, kNode + 6);
    f.insert(f.begin(), host.own, host.own + 6);
    int length = (int)(2 + control.size() + info.size());
    f.push_back((uint8_t)(length >> 8));
    f.push_back((uint8_t)length);
    f.push_back(4);
    f.push_back(response ? 5 : 4);
    f.insert(f.end(), control.begin(), control.end());
    f.insert(f.end(), info.begin(), info.end());
    if (f.size() < 64) f.resize(64, 0);
    return f;
  }
  std::vector<uint8_t> I(bool response, uint8_t ns, uint8_t nr, bool pf, std::vector<uint8_t> info = {1, 2, 3, 4}) {
    return Frame(response, {(uint8_t)(ns << 1), (uint8_t)(nr << 1 | pf)}, info);
  }
  std::vector<uint8_t> S(uint8_t control, bool response, uint8_t nr, bool pf) {
    return Frame(response, {control, (uint8_t)(nr << 1 | pf)});
  }
  std::vector<uint8_t> U(uint8_t control, bool response, bool pf) {
    return Frame(response, {(uint8_t)(control | (pf ? 0x10 : 0))});
  }
  // Through the receive ring, as the station hands it over.
  void Feed(const std::vector<uint8_t>& frame) {
    int slot = rx.Put(frame.data(), (int)frame.size());
    links->Frame(rx.At(slot).buffer, rx.At(slot).length, rx.Offset(slot));
  }
  // What the send thread would take: every filled slot from the read index.
  std::vector<Sent> Taken() {
    std::vector<Sent> sent;
    while (ring->At(read).filled) {
      TxRing::Slot& s = ring->At(read);
      sent.push_back(Sent{std::vector<uint8_t>(s.buffer, s.buffer + s.length)});
      s.filled = false;
      read = (read + 1) % kTxSlots;
    }
    return sent;
  }
  std::vector<int> TakenCodes() {
    std::vector<int> codes;
    for (const Sent& s : Taken()) codes.push_back(s.Code());
    return codes;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) timers->Tick();
  }
  int State() {
    LinkStation* l = links->Find(header);
    return l ? l->state : kLinkADM;
  }
  // A link the node opened, accepted: NORMAL, nothing left in the ring.
  LinkStation* Connected() {
    Feed(U(0x6F, false, false));
    LinkStation* link = nullptr;
    EXPECT_EQ(links->L_Con_Rsp(&header, &link), 0);
    Taken();
    host.got.clear();
    return link;
  }
  // count I frames from the server, each of four bytes.
  void SendData(LinkStation* link, int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 0) << i;
  }

  static constexpr uint8_t kNode[6] = {0x40, 0, 0x11, 0, 0, 0};
  uint8_t data[4] = {0xD0, 0xD1, 0xD2, 0xD3};
  CRITICAL_SECTION lock;
  HANDLE tx;
  LLCStatistics stats;
  std::unique_ptr<TxRing> ring;
  std::unique_ptr<llcTimer_c> timers;
  RxRing rx;
  RecordingHost host;
  std::unique_ptr<llcConnection> links;
  FrameHeader header;
  int read = 0;
};

// Ticks for a T ms timer to fire.
inline int TicksFor(int ms) { return (ms - 15) / 30 + 1; }
