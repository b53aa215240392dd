// The station under test with its queues and timer service, the timer
// driven by test ticks, the SAP users' handlers run on a manager thread,
// and what the station put into the transmit ring read back in order.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "llcstation.h"
#include "logadm.h"

typedef std::vector<uint8_t> Bytes;

const uint8_t kOwnMac[6] = {0x40, 0x00, 0x7F, 0x00, 0x00, 0x00};
const uint8_t kNodeMac[6] = {0x40, 0x00, 0x11, 0x00, 0x00, 0x00};

// A frame as a node sends it to the server: destination, source node 0x11
// unless given, the length field of its control and information bytes.
inline Bytes NodeFrame(uint8_t dsap, uint8_t ssap, Bytes control, Bytes info = {},
                       const uint8_t* destination = kOwnMac, const uint8_t* source = kNodeMac) {
  Bytes frame(destination, destination + 6);
  frame.insert(frame.end(), source, source + 6);
  int length = (int)(2 + control.size() + info.size());
  frame.push_back((uint8_t)(length >> 8));
  frame.push_back((uint8_t)length);
  frame.push_back(dsap);
  frame.push_back(ssap);
  frame.insert(frame.end(), control.begin(), control.end());
  frame.insert(frame.end(), info.begin(), info.end());
  if (frame.size() < 64) frame.resize(64, 0);
  return frame;
}

struct Indication {
  uint8_t code;
  Bytes address;
  const uint8_t* data;
  int32_t offset;
  int32_t count;
};

// The connection component as the station sees it: what it was handed.
class RecordingLinks : public LlcLinks {
 public:
  void Frame(uint8_t* frame, int length, int offset) override {
    frames.push_back(Bytes(frame, frame + length));
    offsets.push_back(offset);
  }
  void Unregister(const uint8_t own[6], uint8_t sap) override { unregistered.push_back({Bytes(own, own + 6), sap}); }
  std::vector<Bytes> frames;
  std::vector<int> offsets;
  std::vector<std::pair<Bytes, uint8_t>> unregistered;
};

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCriticalSection(&lock);
    ASSERT_TRUE(queues.Create());
    station = new llcStation(&lock, queues, timers);
    station->SetLinks(&links);
    station->Tx().wait_steps = 2;
    current_ = this;
    manager = CreateThread(nullptr, 0, RunManager, &queues, 0, nullptr);
    std::vector<LogEntry> drop;
    TakeLogEntries(drop);
    LogLevels = 0xFFFF;
  }
  void TearDown() override {
    LogLevels = 1u << AlwaysMsg;
    queues.Stop();
    WaitForSingleObject(manager, INFINITE);
    CloseHandle(manager);
    delete station;
    current_ = nullptr;
    DeleteCriticalSection(&lock);
  }
  static DWORD WINAPI RunManager(LPVOID queues) {
    ((llcQueues*)queues)->RunManager();
    return 0;
  }
  // The SAP users' handler: records on the manager thread.
  static void Handler(uint8_t code, void* address, void* data, int32_t offset, int32_t count) {
    StationTest* self = current_;
    std::lock_guard<std::mutex> hold(self->calls_lock);
    self->calls.push_back({code, Bytes((uint8_t*)address, (uint8_t*)address + 16), (const uint8_t*)data, offset, count});
  }
  // The handler calls so far once at least n have run, within a deadline.
  std::vector<Indication> Calls(size_t n) {
    DWORD until = GetTickCount() + 60000;
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(calls_lock);
        if (calls.size() >= n || (int)(GetTickCount() - until) > 0) return calls;
      }
      Sleep(5);
    }
  }
  // The frames put into the transmit ring since the last call, in order,
  // each at its send length; the slots are freed as the send thread does.
  std::vector<Bytes> Sent() {
    std::vector<Bytes> sent;
    for (;;) {
      TxRing::Slot& slot = station->Tx().At(read);
      if (!slot.filled) return sent;
      sent.push_back(Bytes(slot.buffer, slot.buffer + slot.length));
      slot.filled = false;
      read = (read + 1) % kTxSlots;
    }
  }
  // The next station indication, 0 when none is queued.
  int32_t Next(StationIndication& payload) { return queues.WaitIndication(payload, 0); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) timers.Tick();
  }
  // Enables the station with the own address and takes its XIDs and
  // confirmation.
  void Enable() {
    station->ML_Enable_Req(kOwnMac);
    Ticks(kXidChecks * 10);
    StationIndication payload;
    ASSERT_EQ(Next(payload), kEnableCfm);
    ASSERT_EQ(payload.result, 0);
    ASSERT_EQ(station->State(), kStationEnabled);
    Sent();
  }
  void Register(uint8_t sap) {
    station->ML_Reg_Req(sap, Handler, this);
    StationIndication payload;
    ASSERT_EQ(Next(payload), kRegCfm);
    ASSERT_EQ(payload.result, 0);
  }
  void Receive(const Bytes& frame) { station->Receive(frame.data(), (int)frame.size()); }
  bool Logged(const std::string& text, int32_t* value = nullptr) {
    std::vector<LogEntry> taken;
    TakeLogEntries(taken);
    for (const LogEntry& e : taken)
      if (text == e.text) {
        if (value) *value = e.value;
        return true;
      }
    return false;
  }


 public:  // for the threads of a test
  CRITICAL_SECTION lock;
  llcQueues queues;
  llcTimer_c timers;
  llcStation* station = nullptr;
  RecordingLinks links;
  HANDLE manager = nullptr;
  std::mutex calls_lock;
  std::vector<Indication> calls;
  int read = 0;
  static inline StationTest* current_ = nullptr;
};
