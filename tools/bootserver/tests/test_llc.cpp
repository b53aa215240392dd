// The LLC as the boot server starts it: the manager with its adapter and
// threads against the node peer, and its shutdown.
#include <gtest/gtest.h>

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "closenetform.h"
#include "llc.h"
#include "logadm.h"
#include "nodepeer.h"

namespace {

// Carries nothing, because RecordingFatal keeps the text. Its one job is to leave the code that
// reported the failure.
struct FatalStopped {};

class RecordingFatal : public PacketFatal {
 public:
  // The text is stored before the throw, so it outlives the unwinding. The throw keeps control
  // from returning to the caller after a fatal error.
  void Fatal(const AnsiString& text) override {
    texts.push_back(text);
    throw FatalStopped();
  }
  std::vector<AnsiString> texts;
};

// Puts the three kinds of call into one list, percentages as decimal text, so a single comparison
// checks their order as well as their values.
class RecordingClose : public CloseNetworkView {
 public:
  void Show() override { steps.push_back("show"); }
  void SetProgress(int percent) override { steps.push_back(std::to_string(percent)); }
  void Hide() override { steps.push_back("hide"); }
  std::vector<std::string> steps;
};

const uint8_t kOwn[6] = {0x40, 0x00, 0x7F, 0x00, 0x00, 0x00};

// Guards g_calls and g_thread, which Handler writes on the manager's thread while the test reads
// them on its own.
std::mutex g_lock;
std::vector<std::pair<int, std::string>> g_calls;  // code, information field in hex
DWORD g_thread;

// Reads four bytes from a non-null data whatever length is passed, so the test sends exactly four.
// A null data is recorded as an empty string.
void Handler(uint8_t code, void*, void* data, int32_t, int32_t) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_thread = GetCurrentThreadId();
  std::string info;
  if (data) info = NodePeer::Hex(std::vector<unsigned char>((uint8_t*)data, (uint8_t*)data + 4));
  g_calls.push_back({code, info});
}

// Takes g_lock itself, so it must not be called with the lock held: std::mutex is not recursive.
size_t CallCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls.size();
}

// The signed difference keeps the deadline right when the tick count wraps: with until at 0x10 and
// the clock at 0xFFFFFFF0 it is -32, so the wait goes on.
bool WaitFor(const std::function<bool()>& done) {
  DWORD until = GetTickCount() + 60000;
  while (!done()) {
    if ((int)(GetTickCount() - until) > 0) return false;
    Sleep(10);
  }
  return true;
}

// A frame from node 0x11 to the server.
std::vector<unsigned char> FromNode(uint8_t dsap, uint8_t ssap, std::vector<unsigned char> rest) {
  std::vector<unsigned char> frame = {0x40, 0, 0x7F, 0, 0, 0, 0x40, 0, 0x11, 0, 0, 0, 0, 0, dsap, ssap};
  // The length counts dsap, ssap and rest, not the padding: 3 for a lone XID control byte, 7 for a
  // UI control with four bytes. Just the low byte is set, so rest may have at most 253 bytes.
  frame[13] = (unsigned char)(2 + rest.size());
  frame.insert(frame.end(), rest.begin(), rest.end());
  frame.resize(64, 0);
  return frame;
}

TEST(LlcManager, StartsComesUpServesTheNodeAndClosesTheNetwork) {
  NodePeer peer;
  PX_NEED_NODE_PEER(peer);
  peer.TakeAtLeast(0, 0);
  RecordingFatal fatal;
  RecordingClose close;
  std::vector<LogEntry> drop;
  TakeLogEntries(drop);
  LogLevels = 0xFFFF;
  {
    // The inner block destroys the manager before Current() is checked for null below.
    llcManager manager(fatal, close);
    manager.step_ms = 50;
    EXPECT_EQ(llcManager::Current(), &manager);
    EXPECT_GE(manager.TimerPeriod(), 1u);
    for (const char* name : {"LLCMessageWaitEvent", "LLCTxSemafore", "LLCMessageSemafore"}) {
      HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, name);
      EXPECT_TRUE(semaphore) << name;
      // An open handle would keep the named semaphore alive after the manager is gone, and the
      // next test expects the name to be free.
      if (semaphore) CloseHandle(semaphore);
    }
    EXPECT_GE(manager.Packet().Posted(), 9);  // the receive thread waits on its ring
    EXPECT_EQ(manager.Station().State(), kStationDisabled);

    // Up through the address check, on the real timer thread.
    manager.Station().ML_Enable_Req(kOwn);
    StationIndication payload;
    ASSERT_EQ(manager.WaitIndication(payload, 60000), kEnableCfm);
    EXPECT_EQ(payload.result, 0);
    std::vector<std::string> frames = peer.TakeAtLeast(5);
    int xids = 0;
    // Two hex digits stand for one byte. The first 24 are destination and source, both the
    // server's own address. Digits 24 to 27, the length, are skipped, and 0000af is dsap 0, ssap 0
    // and XID without P.
    for (const std::string& f : frames)
      if (f.compare(0, 24, "40007f00000040007f000000") == 0 && f.compare(28, 6, "0000af") == 0) ++xids;
    EXPECT_EQ(xids, 5);

    manager.Station().ML_Reg_Req(4, Handler, &manager);
    ASSERT_EQ(manager.WaitIndication(payload, 60000), kRegCfm);
    EXPECT_EQ(payload.result, 0);
    // The node asks with XID and sends a UI frame.
    ASSERT_TRUE(peer.Send(FromNode(4, 4, {0xBF})));
    frames = peer.TakeAtLeast(1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].substr(0, 24), "40001100000040007f000000");
    // Byte 14 onward: dsap 4, ssap 4 with the response bit, XID with F answering the P, then three
    // information bytes.
    EXPECT_EQ(frames[0].substr(28, 12), "0405bf038100");
    ASSERT_TRUE(peer.Send(FromNode(4, 4, {0x03, 0xDE, 0xAD, 0xBE, 0xEF})));
    ASSERT_TRUE(WaitFor([] { return CallCount() >= 1; }));
    {
      std::lock_guard<std::mutex> hold(g_lock);
      EXPECT_EQ(g_calls[0].first, kIndUData);
      EXPECT_EQ(g_calls[0].second, "deadbeef");
      EXPECT_NE(g_thread, GetCurrentThreadId());  // on the manager thread
    }

    // The application ends: its terminate procedures close the network.
    peer.TakeAtLeast(0, 0);
    EXPECT_TRUE(CallTerminateProcs());
    EXPECT_EQ(close.steps, (std::vector<std::string>{"show", "0", "25", "50", "75", "100", "hide"}));
    EXPECT_TRUE(manager.Stopped());
    EXPECT_TRUE(manager.Packet().Closing());
    EXPECT_EQ(manager.Packet().Posted(), 0);
    frames = peer.TakeAtLeast(10);
    int wakeups = 0;
    // Here the destination is the server's own address and the source differs from it in the third
    // byte, 7e for 7f.
    for (const std::string& f : frames)
      if (f.compare(0, 24, "40007f00000040007e000000") == 0) ++wakeups;
    EXPECT_EQ(wakeups, 10);
    // A second end returns at once.
    EXPECT_TRUE(manager.Shutdown());
    // Still the seven steps from before, so the second shutdown did not show the window again.
    EXPECT_EQ(close.steps.size(), 7u);
  }
  EXPECT_EQ(llcManager::Current(), nullptr);
  EXPECT_TRUE(fatal.texts.empty());
  LogLevels = 1u << AlwaysMsg;
}

TEST(LlcManager, AFailedAdapterStartEndsInTheFatalBoxAndLeavesNothingRunning) {
  RecordingFatal fatal;
  RecordingClose close;
  _putenv("TELLARC_PACKET32_FAIL=names");
  // The constructor throws, so the manager's destructor does not run. What was already built has
  // to be released by the unwinding, which the checks below look for.
  EXPECT_THROW(llcManager manager(fatal, close), FatalStopped);
  // An empty value removes the variable from the environment, so later tests in this process start
  // the adapter normally.
  _putenv("TELLARC_PACKET32_FAIL=");
  ASSERT_EQ(fatal.texts.size(), 1u);
  EXPECT_EQ(fatal.texts[0], kNamesFailedText);
  EXPECT_EQ(llcManager::Current(), nullptr);
  EXPECT_TRUE(close.steps.empty());
  // The semaphores went with it.
  HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, "LLCTxSemafore");
  EXPECT_FALSE(semaphore);
  if (semaphore) CloseHandle(semaphore);
}

TEST(CloseNetworkForm, OnTopInTheMiddleOfTheScreenWithItsBar) {
  TCloseNetworkForm form;
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  CloseNetworkView& view = form;
  view.Show();
  view.SetProgress(0);
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(form.Label->Caption, "Wait while network connection is being closed");
  // Halving an odd width or screen size drops half a pixel, hence the tolerance of 1.
  EXPECT_NEAR(form.Left() + form.Width() / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR(form.Top() + form.Height() / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_EQ(form.Bar->Position(), 0);
  view.SetProgress(75);
  EXPECT_EQ(form.Bar->Position(), 75);
  view.SetProgress(100);
  EXPECT_EQ(form.Bar->Position(), 100);
  view.Hide();
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

}  // namespace
