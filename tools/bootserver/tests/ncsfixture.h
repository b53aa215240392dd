// NCS under test on the real LLC: the station, its links and queues, the
// SAP users' handlers run on a manager thread, the timer driven by test
// ticks, frames from nodes put into the station's receive path and what it
// sent read back from its transmit ring. The connection manager's report
// loop waits through a seam the test steps.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logadm.h"
#include "ncscore.h"
#include "ncspackets.h"
#include "stationlinkhost.h"

using namespace ncswire;

// Waits on the event; a timed-out wait happens only when the test allows.
class SteppedWait : public NcmhWait {
 public:
  bool Wait(HANDLE event, DWORD) override {
    for (;;) {
      int left = timeouts;
      if (left > 0 && timeouts.compare_exchange_strong(left, left - 1)) {
        ++waited;
        return false;
      }
      if (WaitForSingleObject(event, 5) == WAIT_OBJECT_0) return true;
    }
  }
  std::atomic<int> timeouts{0};
  std::atomic<int> waited{0};
};

// A port's receiver that records what it gets.
class RecordingReceiver : public TNCSReceiver {
 public:
  struct Got {
    uint8_t destination_port, source_port;
    Bytes data;
    uint8_t own, node;
  };
  void Execute() override {}
  void Receive(uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t* data, uint8_t own,
               uint8_t node) override {
    std::lock_guard<std::mutex> hold(lock);
    got.push_back({destination_port, source_port, Bytes(data, data + length), own, node});
    NcsFree(data);
  }
  void BufferReturned(uint8_t tag, uint8_t port, uint32_t length, uint8_t* data, int32_t) override {
    std::lock_guard<std::mutex> hold(lock);
    returned.push_back({tag, port, Bytes(data, data + length), 0, 0});
    NcsFree(data);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return got.size();
  }
  std::mutex lock;
  std::vector<Got> got;
  std::vector<Got> returned;
};

class RecordingSignals : public SPSignReceiver {
 public:
  struct Got {
    Bytes inline_data;
    std::vector<Bytes> buffers;  // null buffers as empty
    std::vector<bool> present;
    NcsSignalDescription description;
  };
  void Execute() override {}
  void Signal(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& d) override {
    Got g;
    g.inline_data.assign(block, block + inline_length);
    uint32_t n;
    memcpy(&n, block + inline_length, 4);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t pair[2];
      memcpy(pair, block + inline_length + 4 + 8 * i, 8);
      uint8_t* b = (uint8_t*)(uintptr_t)pair[0];
      g.present.push_back(b != nullptr);
      g.buffers.push_back(b ? Bytes(b, b + pair[1]) : Bytes());
      NcsFree(b);
    }
    g.description = d;
    NcsFree(block);
    std::lock_guard<std::mutex> hold(lock);
    got.push_back(g);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return got.size();
  }
  std::mutex lock;
  std::vector<Got> got;
};

// A frame the server sent, read back.
struct Out {
  Bytes bytes;
  Bytes Destination() const { return Bytes(bytes.begin(), bytes.begin() + 6); }
  int LengthField() const { return bytes[12] << 8 | bytes[13]; }
  bool IsI() const { return (bytes[16] & 1) == 0; }
  bool IsUI() const { return bytes[16] == 0x03; }
  // The information field of an I or UI frame, as long as the length field says.
  Bytes Info() const {
    int start = IsI() ? 18 : 17;
    int length = LengthField() - (IsI() ? 4 : 3);
    return Bytes(bytes.begin() + start, bytes.begin() + start + length);
  }
  uint8_t U() const { return bytes[16] & 0xEF; }  // a U frame's control without P/F
};

inline bool Until(const std::function<bool()>& condition, DWORD ms = 60000) {
  DWORD until = GetTickCount() + ms;
  while (!condition()) {
    if ((int)(GetTickCount() - until) > 0) return false;
    Sleep(5);
  }
  return true;
}

class NcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<LogEntry> drop;
    TakeLogEntries(drop);
    LogLevels = 0xFFFF;
    InitializeCriticalSection(&lock);
    ASSERT_TRUE(queues.Create());
    station.reset(new llcStation(&lock, queues, timers));
    host.reset(new StationLinkHost(*station));
    links.reset(new llcConnection(&lock, station->Tx(), timers, &station->Stats(), *host));
    station->SetLinks(links.get());
    station->Tx().wait_steps = 2;
    manager = CreateThread(nullptr, 0, RunManager, &queues, 0, nullptr);
    ncs.reset(new Ncs(NcsLlc{*station, *links, queues}, status, &wait));
    status.callback = Reported;
    status.owner = this;
    if (bring_up) BringUp();
  }
  void TearDown() override {
    queues.Stop();
    WaitForSingleObject(manager, INFINITE);
    CloseHandle(manager);
    ncs.reset();
    station->SetLinks(nullptr);
    links.reset();
    host.reset();
    station.reset();
    DeleteCriticalSection(&lock);
    LogLevels = 1u << AlwaysMsg;
  }
  static DWORD WINAPI RunManager(LPVOID queues) {
    ((llcQueues*)queues)->RunManager();
    return 0;
  }
  static void Reported(void* owner, NCMH*, uint8_t a, uint8_t b) {
    NcsTest* self = (NcsTest*)owner;
    std::lock_guard<std::mutex> hold(self->reports_lock);
    self->reports.push_back({a, b});
  }
  std::vector<std::pair<int, int>> Reports() {
    std::lock_guard<std::mutex> hold(reports_lock);
    return reports;
  }
  void BringUp() {
    ncs->Start();
    ASSERT_TRUE(Until([&] {
      timers.Tick();
      return ncs->Up();
    })) << "NCS did not come up, state " << ncs->State();
    Sent();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) timers.Tick();
  }
  // From a node, through the station's receive path.
  void Receive(const Bytes& frame) { station->Receive(frame.data(), (int)frame.size()); }
  // What the station put into the transmit ring since the last call.
  std::vector<Out> Sent() {
    std::vector<Out> sent;
    for (;;) {
      TxRing::Slot& slot = station->Tx().At(read);
      if (!slot.filled) return sent;
      sent.push_back(Out{Bytes(slot.buffer, slot.buffer + slot.length)});
      slot.filled = false;
      read = (read + 1) % kTxSlots;
    }
  }
  // Sent frames, collected until the condition on them holds.
  std::vector<Out> SentUntil(const std::function<bool(const std::vector<Out>&)>& done, DWORD ms = 60000) {
    std::vector<Out> all;
    Until(
        [&] {
          for (const Out& o : Sent()) all.push_back(o);
          return done(all);
        },
        ms);
    return all;
  }
  // A link the node opens to the server, accepted: the node connected.
  void Connect(uint8_t node, uint8_t ipb = 0) {
    Receive(U(node, ipb, 0x6F));
    ASSERT_TRUE(Until([&] { return ncs->Node(node).connected && ncs->Node(node).ipb == ipb; }))
        << "node " << (int)node;
    ASSERT_TRUE(Until([&] { return !Sent().empty(); }));  // the UA
  }
  // The handler calls posted so far have run.
  void Drain() {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static HANDLE event;
    event = done;
    queues.PostHandlerCall([](uint8_t, void*, void*, int32_t, int32_t) { SetEvent(event); }, 0, nullptr, nullptr, 0,
                           0);
    WaitForSingleObject(done, 60000);
    CloseHandle(done);
  }
  bool Logged(const std::string& text) {
    std::vector<LogEntry> taken;
    TakeLogEntries(taken);
    for (const LogEntry& e : taken) logged.push_back(e.text);
    for (const std::string& line : logged)
      if (line == text) return true;
    return false;
  }
  void ForgetLog() {
    std::vector<LogEntry> taken;
    TakeLogEntries(taken);
    logged.clear();
  }
  static Bytes Pattern(size_t n, uint8_t seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(i * 7 + seed);
    return b;
  }
  // An NCS message buffer holding the bytes.
  static uint8_t* Buffer(const Bytes& b) {
    uint8_t* p = NcsAlloc((uint32_t)b.size());
    memcpy(p, b.data(), b.size());
    return p;
  }

  bool bring_up = true;
  CRITICAL_SECTION lock;
  llcQueues queues;
  llcTimer_c timers;
  std::unique_ptr<llcStation> station;
  std::unique_ptr<StationLinkHost> host;
  std::unique_ptr<llcConnection> links;
  HANDLE manager = nullptr;
  NCSStatus_c status;
  SteppedWait wait;
  std::unique_ptr<Ncs> ncs;
  std::mutex reports_lock;
  std::vector<std::pair<int, int>> reports;
  std::vector<std::string> logged;
  int read = 0;
};
