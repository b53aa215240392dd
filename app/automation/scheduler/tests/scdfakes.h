// The scheduler's tests: a clock they set, a host that records what the
// scheduler asks of the channels and the frame, and fresh option lists.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apptest.h"
#include "apprec.h"
#include "pxtest_dir.h"
#include "scheduler.h"

// The time the scheduler reads, set by the test.
inline SYSTEMTIME& TestTime() {
  // One object for all test files, as the function is inline; it keeps its time from one test to
  // the next until set again.
  static SYSTEMTIME now;
  return now;
}
// Copies the time at each call, so a change through TestTime shows at the scheduler's next read.
inline void TestClock(SYSTEMTIME* now) { *now = TestTime(); }

inline SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second = 0) {
  SYSTEMTIME t = {};
  t.wYear = (WORD)year;
  t.wMonth = (WORD)month;
  t.wDay = (WORD)day;
  t.wHour = (WORD)hour;
  t.wMinute = (WORD)minute;
  t.wSecond = (WORD)second;
  return t;
}

// Leaves the seconds out, as IsNotLater does: 10:00:05 gives the same stamp as 10:00.
inline std::string Stamp(const SYSTEMTIME& t) {
  char text[32];
  sprintf(text, "%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

// The test clock for the test's length; the system's clock after it.
class TTestClock {
 public:
  explicit TTestClock(const SYSTEMTIME& t) {
    // The time is set first, so no read through the new clock can see an earlier test's value.
    TestTime() = t;
    SetScdClock(TestClock);
  }
  ~TTestClock() { SetScdClock(nullptr); }
  void Set(const SYSTEMTIME& t) { TestTime() = t; }
};

// A channel made by naming a new number in the map starts out ready, with no port opening and not
// asleep.
struct TFakeChannel {
  std::string identity;
  std::string name;
  int ready = 1;
  int opening = 0;
  int sleeping = 0;
};

// Answers the scheduler from maps and fields the test fills, and notes requests as text in calls,
// in the order they come; Count then tells how often a request was made.
class TRecordingHost : public TSchedulerHost {
 public:
  explicit TRecordingHost(const std::string& folder) : dir(folder + "\\") {}

  int ChannelLimit() override { return limit; }
  int HasChannel(int n) override { return channels.count(n); }
  void ChannelName(int n, char* out, int size) override {
    // The count comes first because channels[n] would add a channel that is not there.
    lstrcpynA(out, channels.count(n) ? channels[n].name.c_str() : "", size);
  }
  void ChannelIdentity(int n, char* out, int size) override {
    lstrcpynA(out, channels.count(n) ? channels[n].identity.c_str() : "", size);
  }
  int FindChannel(const char* identity) override {
    // Identity or name may match, case ignored; the map is ordered, so the lowest number wins.
    for (auto& c : channels)
      if (!lstrcmpiA(c.second.identity.c_str(), identity) || !lstrcmpiA(c.second.name.c_str(), identity)) return c.first;
    return -1;
  }
  int OpenChannel(const char* identity) override {
    // Noted even when the opening is refused, which the 0 below reports.
    Add("open " + std::string(identity));
    if (openable.count(identity)) {
      int n = openable[identity];
      channels[n].identity = identity;
      return n;
    }
    return 0;
  }
  void ResolveIdentity(const char* identity, char* out, int size) override {
    lstrcpynA(out, directory.count(identity) ? directory[identity].c_str() : "", size);
  }
  int IsReadyToTransmit(int n) override { return channels.count(n) && channels[n].ready; }
  int IsPortOpening(int n) override { return channels.count(n) && channels[n].opening; }
  void Connect(int n) override { Add("connect " + std::to_string(n)); }
  void TransmitFile(int n, const char* path) override {
    Add("transmit " + std::to_string(n) + " " + path);
    // Called inside TransmitFile, so a test can report on the transmission before the scheduler
    // gets control back.
    if (onTransmit) onTransmit(n, path);
  }
  void SetScheduledSleep(int n, int on) override {
    // An unknown number gets an entry here, and HasChannel gives 1 for it from then on.
    channels[n].sleeping = on;
    Add("sleep " + std::to_string(n) + " " + std::to_string(on));
  }
  void PostChannelCommand(int n) override { Add("241 " + std::to_string(n)); }
  void DefaultDirectory(int type, char* out) override { lstrcpynA(out, dir.c_str(), MAX_PATH); }
  void Warn(const char* text, int channel) override { Add("warn " + std::to_string(channel) + " " + text); }
  void ReportError(int code, const char* argument) override { Add("error " + std::string(argument)); }
  long long FreeBytes(const char* root) override { return freeBytes; }
  void LowDiskWarning() override { Add("low disk"); }
  void PostCheck() override { Add("post check"); }
  void ShowSchedulerWindow() override { Add("show window"); }
  void BringToFront() override { Add("front"); }
  void ShowSelectedJob(const TScdItem*) override {}
  int AskMissed(int preset, int* dontAsk) override {
    Add("ask missed " + std::to_string(preset));
    // Runs before the answer is read, so onAsk may still change it.
    if (onAsk) onAsk();
    *dontAsk = askDontAsk;
    return missedAnswer;
  }
  int AskClock(int preset, int* dontAsk) override {
    Add("ask clock " + std::to_string(preset));
    if (onAsk) onAsk();
    *dontAsk = askDontAsk;
    return clockAnswer;
  }

  void Add(const std::string& call) { calls.push_back(call); }
  // A prefix match: "sleep 1" also counts "sleep 12 1"; a blank after the number keeps them apart.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }

  std::string dir;
  int limit = 8;
  std::map<int, TFakeChannel> channels;
  std::map<std::string, int> openable;
  std::map<std::string, std::string> directory;
  long long freeBytes = 1LL << 40;
  // An answer of -1 stands for a question closed without a choice.
  int missedAnswer = -1, clockAnswer = -1, askDontAsk = 0;
  std::function<void(int, const char*)> onTransmit;
  // Runs while a question is open (timer ticks arrive meanwhile).
  std::function<void()> onAsk;
  std::vector<std::string> calls;
};

// Options stored for one test in fresh lists.
inline void StoreOptions(const std::function<void(SchedulerOptions&)>& change) {
  SchedulerOptions options;
  // The stored options are loaded first, so those that change leaves alone keep their values.
  LoadSchedulerOptions(options);
  change(options);
  SaveSchedulerOptions(options);
}

inline bool WriteText(const std::string& path, const std::string& text) { return WriteBytes(path, text); }
