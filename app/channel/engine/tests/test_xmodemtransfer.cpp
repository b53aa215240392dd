// The X-modem transfer without a window: how it switches the port, whom it
// tells and when, how the operator ends it and what it leaves open.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "enginebench.h"
#include "pxtest_dir.h"
#include "xmodemtransfer.h"

namespace {

// A peer whose port switches are kept.
class TSwitchLink : public TScriptedLink {
 public:
  int XModem(int value) override {
    switches.push_back(value);
    return TScriptedLink::XModem(value);
  }
  std::vector<int> switches;
};

class XModemTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("xmtransfer");
    ASSERT_FALSE(folder.empty());
    bench.Attach(&peer);
    xmodem.SetObserver(&record);
  }

  std::string Write(const char* name, const std::string& bytes) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
      fwrite(bytes.data(), 1, bytes.size(), file);
      fclose(file);
    }
    return path;
  }

  // Whether the file can be opened for writing by anyone else now.
  static bool Free(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  std::string folder;
  TEngineBench bench{3};
  TSwitchLink peer;
  TXModemTransfer& xmodem = bench.engine.xmodem;
  TXModemRecord record;
};

// The port goes into the transfer before it counts as running, and comes
// back while it still counts as running: the window's state display and
// the frame's command states see it in that order.
TEST_F(XModemTransferTest, ThePortSwitchesAroundTheRunningTransfer) {
  std::vector<int> activeAtRefresh;
  bench.port.onPortRefresh = [&] { activeAtRefresh.push_back(xmodem.IsActive()); };
  peer.answer = [](const std::string&) { return std::string(1, (char)XM_ACK); };
  ASSERT_EQ(1, xmodem.Prepare(Write("one.bin", "data").c_str(), 1));
  EXPECT_TRUE(peer.switches.empty()) << "preparing leaves the port alone";
  xmodem.Begin();
  EXPECT_EQ(std::vector<int>{1}, peer.switches);
  EXPECT_EQ(std::vector<int>{PORT_XMODEM}, bench.port.changes);
  EXPECT_EQ(PORT_XMODEM, bench.port.state);
  EXPECT_EQ(1, xmodem.IsActive());
  EXPECT_EQ(1, record.started);
  EXPECT_EQ(1, bench.host.commandRefreshes);
  EXPECT_TRUE(record.ends.empty());

  peer.incoming = std::string(1, (char)XM_NAK);
  char refusal[64];
  for (int i = 0; i < 10 && xmodem.IsActive(); ++i) EXPECT_EQ(1, xmodem.Receive(refusal, sizeof refusal));
  ASSERT_EQ(TXModemTransfer::Ready, xmodem.Progress().GetState());
  EXPECT_EQ((std::vector<int>{1, 0}), peer.switches);
  EXPECT_EQ((std::vector<int>{PORT_XMODEM, PORT_CONNECTED}), bench.port.changes);
  EXPECT_EQ(PORT_CONNECTED, bench.port.state);
  EXPECT_EQ((std::vector<int>{0, 1}), activeAtRefresh);
  EXPECT_EQ(0, xmodem.IsActive());
  EXPECT_EQ(2, bench.host.commandRefreshes);
  EXPECT_EQ(std::vector<int>{1}, record.ends);
}

// A receiver switches to receiving and asks for the first block at once.
TEST_F(XModemTransferTest, AReceiverAsksAtTheStart) {
  ASSERT_EQ(1, xmodem.Prepare((folder + "\\in.bin").c_str(), 0));
  EXPECT_EQ("", peer.written);
  xmodem.Begin();
  EXPECT_EQ(std::vector<int>{2}, peer.switches);
  EXPECT_EQ(std::string(1, (char)XM_NAK), peer.written);
}

// The operator's end: a block exchange is cancelled on the wire, a wait is
// not; either way the transfer fails and the port comes back. A transfer
// that is not running stays as it is.
TEST_F(XModemTransferTest, TheOperatorsEnd) {
  const struct {
    const char* name;
    bool begin, exchange;
    int state;
    const char* wire;  // what the peer got after the start
    int ends;
  } rows[] = {
      {"waiting", true, false, TXModemTransfer::Failed, "", 1},
      {"sending", true, true, TXModemTransfer::Failed, "\x18", 1},
      {"prepared only", false, false, TXModemTransfer::Prepared, "", 0},
  };
  for (const auto& row : rows) {
    TEngineBench own(4);
    TSwitchLink link;
    own.Attach(&link);
    TXModemRecord seen;
    TXModemTransfer& transfer = own.engine.xmodem;
    transfer.SetObserver(&seen);
    ASSERT_EQ(1, transfer.Prepare(Write("abort.bin", std::string(300, 'a')).c_str(), 1)) << row.name;
    if (row.begin) transfer.Begin();
    if (row.exchange) {
      link.incoming = std::string(1, (char)XM_NAK);
      char refusal[64];
      transfer.Receive(refusal, sizeof refusal);
      ASSERT_EQ(TXModemTransfer::Sending, transfer.Progress().GetState()) << row.name;
    }
    link.written.clear();
    transfer.Abort();
    EXPECT_EQ(row.state, transfer.Progress().GetState()) << row.name;
    EXPECT_EQ(TXModemTransfer::NoError, transfer.Progress().GetError()) << row.name;
    EXPECT_EQ(row.wire, link.written) << row.name;
    EXPECT_EQ(0, transfer.IsActive()) << row.name;
    EXPECT_EQ((size_t)row.ends, seen.ends.size()) << row.name;
    if (row.begin) {
      EXPECT_EQ(PORT_CONNECTED, own.port.state) << row.name;
    }
  }
}

// A transfer that timed out keeps its file until the dialog goes; a channel
// that goes lets it go at once, and its dialog hears nothing more.
TEST_F(XModemTransferTest, AForgottenTransferLetsItsFileGo) {
  std::string path = folder + "\\quiet.in";
  ASSERT_EQ(1, xmodem.Prepare(path.c_str(), 0));
  xmodem.Begin();
  for (int second = 0; second < TXModemTransfer::WaitLimit; ++second) xmodem.Tick();
  ASSERT_EQ(TXModemTransfer::TimedOut, xmodem.Progress().GetState());
  EXPECT_FALSE(Free(path)) << "kept for the dialog";
  int changes = record.changes;
  xmodem.Forget();
  EXPECT_TRUE(Free(path));
  EXPECT_EQ(nullptr, xmodem.Observer());
  ASSERT_EQ(1, xmodem.Prepare(Write("next.bin", "next").c_str(), 1));
  EXPECT_EQ(changes, record.changes) << "the dialog is not told";
}

// The engine's end closes a file the transfer still holds.
TEST_F(XModemTransferTest, TheEnginesEndClosesTheFile) {
  std::string path = Write("held.bin", std::string(200, 'h'));
  {
    TEngineBench own(5);
    TSwitchLink link;
    own.Attach(&link);
    ASSERT_EQ(1, own.engine.xmodem.Prepare(path.c_str(), 1));
    own.engine.xmodem.Begin();
    EXPECT_FALSE(Free(path));
  }
  EXPECT_TRUE(Free(path));
}

// Without link, view, host or observer a transfer runs to its timeout and
// touches nothing.
TEST(XModemTransfer, LeftOutPartsBreakNothing) {
  TEngineParts parts;
  TXModemTransfer transfer(parts);
  std::string folder = NewTestFolder("xmneutral");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(1, transfer.Prepare((folder + "\\none.in").c_str(), 0));
  transfer.Begin();
  char refusal[16] = "";
  EXPECT_EQ(1, transfer.Receive(refusal, sizeof refusal));
  for (int second = 0; second < TXModemTransfer::WaitLimit; ++second) transfer.Tick();
  EXPECT_EQ(TXModemTransfer::TimedOut, transfer.Progress().GetState());
  EXPECT_EQ(0, transfer.IsActive());
}

}  // namespace
