// px-test: own-main
// The link's table, its events and its two link threads over the real named
// objects; the killed client is a child process of this program.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ipcthrd.h"
#include "pxtest_program.h"

namespace {

// In milliseconds, so one minute. It bounds a hang; the tests go on as soon as their condition
// holds.
const DWORD kDeadline = 60000;

// Gives the message of the exception the step throws, or an empty text when it throws none, so one
// comparison fails both on a missing exception and on a wrong message. Only Exception and its
// descendants are caught.
AnsiString RaisedBy(const std::function<void()>& step) {
  try {
    step();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

TEST(ClientDirectory, ASeventhClientAndADuplicateIdAreRefusedBeforeTheTableChanges) {
  TClientDirectory dir;
  ASSERT_EQ(dir.Count(), 0);
  // AddClient returns the new count, so the ids 10 to 60 must give 1 to 6.
  for (int id = 1; id <= 6; ++id) EXPECT_EQ(dir.AddClient(id * 10, ("c" + IntToStr(id)).c_str()), id);
  EXPECT_EQ(RaisedBy([&] { dir.AddClient(70, "seventh"); }), "Maximum of 6 clients allowed");
  EXPECT_EQ(dir.Count(), 6);
  // One place is freed first: with five entries left, the refusal of id 30 can only come from the
  // duplicate check and not from the maximum.
  ASSERT_TRUE(dir.RemoveClient(60));
  EXPECT_EQ(RaisedBy([&] { dir.AddClient(30, "again"); }), "Duplicate client ID");
  EXPECT_EQ(dir.Count(), 5);
  for (int id = 1; id <= 5; ++id) EXPECT_TRUE(dir.RemoveClient(id * 10));
  // Id 10 went in the loop above, so a second removal finds nothing and leaves the count alone.
  EXPECT_FALSE(dir.RemoveClient(10));
  EXPECT_EQ(dir.Count(), 0);
}

TEST(ClientDirectory, ANewEntryHasNoImageAndRemovalsKeepTheEntriesPacked) {
  TClientDirectory dir;
  ASSERT_EQ(dir.Count(), 0);
  dir.AddClient(1, "one");
  dir.AddClient(2, "two");
  dir.AddClient(3, "three");
  ClientDirectoryEntry e = dir.GetClientInfo(2);
  EXPECT_EQ(e.id, 2);
  EXPECT_STREQ(e.name, "two");
  EXPECT_STREQ(e.path, "");
  EXPECT_EQ(e.node, '-');
  EXPECT_EQ(e.spg, 0);
  EXPECT_EQ(dir.LastClientId(), 3);
  for (int32_t id : {1, 2, 3}) dir.RemoveClient(id);
  struct Case {
    int32_t removed;
    std::vector<int32_t> left;
  } cases[] = {{3, {1, 2}}, {1, {2, 3}}, {2, {1, 3}}};
  // Each round fills the table with 1, 2, 3 and removes the last, the first or the middle entry.
  // Removing 1 must move 2 and 3 down to the indexes 1 and 2, in their old order.
  for (const Case& c : cases) {
    for (int32_t id : {1, 2, 3}) dir.AddClient(id, "c");
    ASSERT_TRUE(dir.RemoveClient(c.removed)) << c.removed;
    ASSERT_EQ(dir.Count(), (int)c.left.size()) << c.removed;
    // Table indexes count from 1, the vector's from 0.
    for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(dir.GetClientInfo(i + 1).id, c.left[i]) << c.removed;
    for (int32_t id : c.left) dir.RemoveClient(id);
  }
  EXPECT_EQ(dir.LastClientId(), 0);
  // In an empty table even index 1 is outside the range.
  EXPECT_EQ(RaisedBy([&] { dir.GetClientInfo(1); }), "Invalid client list index");
}

TEST(ClientDirectory, ActivationAndPositionBelongToTheEntryAndAPathIsCutTo255) {
  TClientDirectory dir;
  ASSERT_EQ(dir.Count(), 0);
  dir.AddClient(5, "five");
  // The entry's path field has 256 bytes and one is kept for the closing zero, so 300 characters
  // come back as 255.
  dir.SetActivation(5, std::string(300, 'p'), 'B', 2);
  dir.SetPosition(5, -40, 700);
  dir.SetActivation(6, "absent", 'A', 1);  // nothing
  AnsiString path;
  char node = 0;
  int16_t spg = 0;
  ASSERT_TRUE(dir.GetActivation(5, path, node, spg));
  EXPECT_EQ(path, std::string(255, 'p'));
  EXPECT_EQ(node, 'B');
  EXPECT_EQ(spg, 2);
  int32_t left = 0, top = 0;
  ASSERT_TRUE(dir.GetPosition(5, left, top));
  EXPECT_EQ(left, -40);
  EXPECT_EQ(top, 700);
  EXPECT_FALSE(dir.GetActivation(6, path, node, spg));
  dir.RemoveClient(5);
}

// Two writers at once on the monitor's event: each block reaches the reader
// whole, none overwritten before it is read.
TEST(IPCEvent, TwoClientsSignallingTheMonitorAtOnceDoNotOverwriteEachOther) {
  // The writers open the same name, also guarded: the guard works only if reader and writers share
  // it.
  TIPCEvent reader(nullptr, false, kMonitorEventName, true);
  const int kEach = 200;
  std::atomic<bool> done(false);
  std::map<int32_t, std::vector<int>> seen;
  int torn = 0;
  std::thread read([&] {
    while (!done || WaitForSingleObject(reader.Handle(), 0) == WAIT_OBJECT_0) {
      // The wait is limited so that the loop looks at the done flag again when no writer signals.
      if (WaitForSingleObject(reader.Handle(), 200) != WAIT_OBJECT_0) continue;
      IpcEventBlock b = reader.Take();
      LinkData data;
      memcpy(data.bytes, b.data, 7);
      // A writer puts its id into the block and again into the 32-bit value. A block mixed from
      // two writers would show, for example, id 1001 with value 2002.
      if (LinkValue32(data) != b.id) ++torn;
      // The 16-bit value is the writer's running number from 0 to 199, so a lost, repeated or
      // reordered block shows up in the list of its id.
      seen[b.id].push_back(LinkValue16(data));
    }
  });
  auto writer = [&](int32_t id) {
    TIPCEvent event(nullptr, false, kMonitorEventName, true);
    for (int i = 0; i < kEach; ++i) event.Signal(evClientSignal, id, MakeLinkData(lrBoot, i, id).bytes);
  };
  std::thread a(writer, 1001), b(writer, 2002);
  a.join();
  b.join();
  done = true;
  read.join();
  // The reader thread has been joined, so its map and counter can be read here without a lock.
  EXPECT_EQ(torn, 0);
  for (int32_t id : {1001, 2002}) {
    ASSERT_EQ(seen[id].size(), (size_t)kEach) << id;
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[id][i], i) << id;
  }
}

// Counts and keeps what the link's callbacks report. The counters are atomic and the vector is
// behind a critical section, because a callback may run on another thread while the test polls.
struct Recorded {
  std::atomic<int> connects{0}, disconnects{0};
  std::vector<LinkData> signals;
  CRITICAL_SECTION lock;
  Recorded() { InitializeCriticalSection(&lock); }
  ~Recorded() { DeleteCriticalSection(&lock); }
  void Connect(bool on) { ++(on ? connects : disconnects); }
  void Signal(const LinkData& d) {
    EnterCriticalSection(&lock);
    signals.push_back(d);
    LeaveCriticalSection(&lock);
  }
  size_t Signals() {
    EnterCriticalSection(&lock);
    size_t n = signals.size();
    LeaveCriticalSection(&lock);
    return n;
  }
};

// The lambdas hold the record by reference, so it must outlive the client; the tests declare it
// first and it is destroyed last. Wire before Activate, so that no early callback is missed.
void Wire(TIPCClient& client, Recorded& r) {
  client.OnConnect = [&r](bool on) { r.Connect(on); };
  client.OnSignal = [&r](const LinkData& d) { r.Signal(d); };
}

void Wire(TIPCMonitor& monitor, Recorded& r) {
  monitor.OnConnect = [&r](bool on) { r.Connect(on); };
  monitor.OnSignal = [&r](const LinkData& d) { r.Signal(d); };
}

TEST(IPCLink, ABootServerStartedBeforeTheImageToolIsAttachedWhenTheMonitorStarts) {
  Recorded cr, mr;
  TIPCClient client("Boot server", 4242);
  Wire(client, cr);
  client.Activate();
  EXPECT_EQ(client.State(), 1);
  EXPECT_EQ(client.Directory().FindClient(4242), 1);
  // Gives a wrong attach time to show itself; without a monitor the state has to stay 1.
  Sleep(300);
  EXPECT_EQ(client.State(), 1);  // nobody to attach it yet
  {
    TIPCMonitor monitor(777);
    Wire(monitor, mr);
    monitor.Activate();
    ASSERT_TRUE(PollUntil([&] { return monitor.State() == 2 && client.State() == 2; }, kDeadline));
    EXPECT_EQ(monitor.ClientId(), 4242);
    EXPECT_EQ(monitor.Directory().MonitorId(), 777);
    EXPECT_EQ(cr.connects, 1);
    EXPECT_EQ(mr.connects, 1);

    // A command one way, after the activation written into the entry.
    monitor.SetActivation("C:\\images\\spg.img", 'B', 2);
    // The signal carries only the command code. Path, node and spg travel through the client's
    // table entry, which is why they are written before it.
    monitor.SignalClient(lcActivate);
    ASSERT_TRUE(PollUntil([&] { return cr.Signals() == 1; }, kDeadline));
    EXPECT_EQ(cr.signals[0].bytes[0], lcActivate);
    AnsiString path;
    char node;
    int16_t spg;
    ASSERT_TRUE(client.GetActivation(path, node, spg));
    EXPECT_EQ(path, "C:\\images\\spg.img");
    EXPECT_EQ(node, 'B');
    EXPECT_EQ(spg, 2);
    // A report the other.
    client.SignalMonitor(MakeLinkData(lrNodes, 0, 34 * 256 + 17));
    ASSERT_TRUE(PollUntil([&] { return mr.Signals() == 1; }, kDeadline));
    EXPECT_EQ(mr.signals[0].bytes[0], lrNodes);
    // The value is 8721, with 17 in the low byte and 34 in the next, so swapped bytes would be
    // noticed.
    EXPECT_EQ(LinkValue32(mr.signals[0]), 34 * 256 + 17);
  }
  // The monitor gone, the client is detached and waits for the next.
  ASSERT_TRUE(PollUntil([&] { return client.State() == 1; }, kDeadline));
  EXPECT_EQ(cr.disconnects, 1);
  client.Deactivate();
  EXPECT_EQ(client.State(), 0);
  EXPECT_EQ(client.Directory().Count(), 0);
}

TEST(IPCLink, AClientStartingUnderARunningMonitorIsAttachedAndItsExitDetachesIt) {
  Recorded mr;
  TIPCMonitor monitor(778);
  Wire(monitor, mr);
  std::atomic<int> updates(0);
  monitor.OnDirectoryUpdate = [&] { ++updates; };
  monitor.Activate();
  EXPECT_EQ(monitor.State(), 1);
  {
    // There is no call of Deactivate: the destructor at the end of the block has to sign the
    // client off by itself.
    TIPCClient client("Boot server", 5151);
    client.Activate();
    ASSERT_TRUE(PollUntil([&] { return monitor.State() == 2 && client.State() == 2; }, kDeadline));
    EXPECT_EQ(monitor.ClientId(), 5151);
  }
  // State and callback are polled together, since one may change a moment before the other.
  ASSERT_TRUE(PollUntil([&] { return monitor.State() == 1 && mr.disconnects == 1; }, kDeadline));
  EXPECT_EQ(monitor.ClientId(), 0);
  EXPECT_EQ(monitor.Directory().Count(), 0);
  EXPECT_GE(updates, 1);
}

TEST(IPCLink, WithoutAClientTheMonitorsCommandsDoNothing) {
  TIPCMonitor monitor(779);
  monitor.Activate();
  TIPCEvent clientEv(nullptr, false, kClientEventName);
  // A copy from before the command, to prove afterwards that the shared block was not written
  // either.
  IpcEventBlock before = *clientEv.Block();
  monitor.SignalClient(lcExit);
  monitor.SetActivation("x.img", 'A', 1);
  // Here the time-out is the expected result: a successful wait would mean that the command had
  // been signalled with nobody attached.
  EXPECT_EQ(WaitForSingleObject(clientEv.Handle(), 300), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(memcmp(&before, clientEv.Block(), sizeof before), 0);
  EXPECT_EQ(monitor.Directory().Count(), 0);
}

// A client that answers the attach with a failure. It is in the table
// before the monitor starts, so the monitor's loop asks for the attach and
// alone reads the answer.
TEST(IPCLink, AnAttachAnsweredAsFailedLeavesTheMonitorUnattached) {
  TClientDirectory dir;
  // Only the entry exists, with no client object behind it; the test itself plays the client on
  // the two events below.
  dir.AddClient(9090, "refuses");
  TIPCEvent conn(nullptr, true, kConnEventName);
  TIPCEvent toMonitor(nullptr, false, kMonitorEventName, true);
  TIPCMonitor monitor(780);
  std::atomic<int> updates(0);
  monitor.OnDirectoryUpdate = [&] { ++updates; };
  monitor.Activate();
  ASSERT_TRUE(conn.WaitFor(kDeadline, 9090, evMonitorAttach));
  // The event is manual-reset, so the wait leaves it signalled and the test resets it in the
  // client's place.
  ResetEvent(conn.Handle());
  // Data byte 0 of the answer is 0, which the monitor has to take as a failed attach.
  toMonitor.Signal(evClientAttach, 9090, MakeLinkData(0).bytes);
  // The start's update follows the attach once its answer was read.
  ASSERT_TRUE(PollUntil([&] { return updates >= 1; }, kDeadline));
  EXPECT_EQ(monitor.State(), 1);
  EXPECT_EQ(monitor.ClientId(), 0);
  // The entry was added by hand, so no client's destructor takes it out.
  dir.RemoveClient(9090);
}

// The child's part: it signs on and sleeps until it is killed. The function never gets to its
// return, so the client's destructor does not run.
int RunClient(const char* id) {
  TIPCClient client("child", atoi(id));
  client.Activate();
  Sleep(INFINITE);
  return 0;
}

TEST(IPCLink, TheEntryOfAKilledClientIsRemovedWhenItDoesNotAnswerTheDetach) {
  TIPCMonitor monitor(781);
  monitor.Activate();
  TProgramProcess child("bootserver_link_test_ipcthrd.exe", "--client 6161", kDeadline);
  ASSERT_TRUE(child.started);
  ASSERT_TRUE(PollUntil([&] { return monitor.State() == 2 && monitor.ClientId() == 6161; }, kDeadline));
  EXPECT_EQ(monitor.Directory().FindClient(6161), 1);
  // A killed process runs no destructors, so the entry for 6161 stays in the table for the monitor
  // to clear.
  TerminateProcess(child.process.hProcess, 9);
  WaitForSingleObject(child.process.hProcess, kDeadline);
  // Asks for the detach and waits for an answer that cannot come; the entry must be removed all
  // the same.
  monitor.DisconnectFromClient(true);
  EXPECT_EQ(monitor.State(), 1);
  EXPECT_EQ(monitor.Directory().FindClient(6161), -1);
  EXPECT_EQ(monitor.Directory().Count(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the test framework starts, so that the child acts as a client and runs no tests
  // itself.
  if (argc == 3 && !strcmp(argv[1], "--client")) return RunClient(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
