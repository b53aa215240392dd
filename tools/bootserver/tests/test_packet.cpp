/*
 * Runs packet_c against a node peer and checks its start, its traffic and its stop. Environment
 * variables choose the adapters and make a start step fail; they belong to the whole process, so
 * the fixture saves the adapter list and puts it back. A case calls Open, InitReceive and InitSend
 * in that order, then compares frames with what the peer saw or sent. Receive blocks until a frame
 * comes, so the traffic case keeps a guard thread that requests a stop after a time limit. A fatal
 * box is turned into an exception, which lets a failed start be examined.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "logadm.h"
#include "nodepeer.h"
#include "packet.h"

namespace {

struct FatalStopped {
  AnsiString text;
};

// Records the box text and ends the start as the program's exit would.
class RecordingFatal : public PacketFatal {
 public:
  // The text is recorded before the throw, so a case can check both that the box came and that it
  // came once. Fatal must not return, or Open would carry on after a failed step.
  void Fatal(const AnsiString& text) override {
    texts.push_back(text);
    throw FatalStopped{text};
  }
  std::vector<AnsiString> texts;
};

class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv gives null for a variable that is not set, and a string must not be built from null.
    const char* adapters = getenv("TELLARC_PACKET32_ADAPTERS");
    relay = adapters ? adapters : "";
    if (peer.Up()) peer.TakeAtLeast(0, 0);  // what an earlier test program left with the peer
    std::vector<LogEntry> drop;
    // Old log entries are thrown away, so Logged finds lines of this case only.
    TakeLogEntries(drop);
    LogLevels = 0xFFFF;
  }
  void TearDown() override {
    // With the Windows runtime an empty value removes the variable, so a list that was not set
    // before is not set afterwards either. The same form clears the failure switch.
    _putenv(("TELLARC_PACKET32_ADAPTERS=" + relay).c_str());
    _putenv("TELLARC_PACKET32_FAIL=");
    LogLevels = 1u << AlwaysMsg;
  }
  // The whole text has to match. Entries are taken from the log, so a line passed over by one call
  // is gone for the next.
  bool Logged(const std::string& text) {
    std::vector<LogEntry> taken;
    TakeLogEntries(taken);
    for (const LogEntry& e : taken)
      if (text == e.text) return true;
    return false;
  }
  std::string relay;
  NodePeer peer;
};

// The size must be at least 14, the length of the head copied over the filling. The head's length
// field stays 3 whatever the size is.
std::vector<unsigned char> Frame(size_t size, unsigned char fill) {
  std::vector<unsigned char> frame(size, fill);
  const unsigned char head[14] = {0x40, 0, 0x7F, 0, 0, 0, 0x40, 0, 0x11, 0, 0, 0, 0, 3};
  std::copy(head, head + 14, frame.begin());
  return frame;
}

// Ends a receive that would wait for ever once the case has failed.
class StopGuard {
 public:
  // The thread starts in the body, after done_ has been created by its initializer. The guard must
  // be declared after the packet, so that it is destroyed first and its thread never uses a packet
  // that is gone.
  explicit StopGuard(packet_c& packet) : packet_(packet) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  // The handles are closed after the thread has ended, because Run waits on done_ and may be
  // inside RequestStop.
  ~StopGuard() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
  }

 private:
  static DWORD WINAPI Run(LPVOID self) {
    StopGuard* guard = (StopGuard*)self;
    // After 120 seconds without the event the packet is asked to stop, which makes a blocked
    // Receive return and lets the case fail instead of hanging.
    if (WaitForSingleObject(guard->done_, 120000) == WAIT_TIMEOUT) guard->packet_.RequestStop();
    return 0;
  }
  packet_c& packet_;
  HANDLE done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_;
};

TEST_F(PacketTest, StartFailuresShowTheirBoxAndPostNoRead) {
  PX_NEED_NODE_PEER(peer);
  struct Case {
    const char* fail;
    const char* box;
    const char* log;
  } cases[] = {
      {"names", kNamesFailedText, nullptr},
      {"open", kOpenFailedText, "ERROR when opening network adaptor"},
      {"filter", kFilterFailedText, "ERROR when trying to set filter"},
  };
  for (const Case& c : cases) {
    _putenv((std::string("TELLARC_PACKET32_FAIL=") + c.fail).c_str());
    RecordingFatal fatal;
    packet_c packet(fatal);
    EXPECT_THROW(packet.Open(), FatalStopped) << c.fail;
    ASSERT_EQ(fatal.texts.size(), 1u) << c.fail;
    EXPECT_EQ(fatal.texts[0], c.box);
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.log;
    }
    // A start that failed leaves nothing to read from: InitReceive throws, and no read is left
    // posted.
    EXPECT_THROW(packet.InitReceive(), EPacketReadError) << c.fail;
    EXPECT_EQ(packet.Posted(), 0);
  }
}

TEST_F(PacketTest, NoAdapterListedIsTheNamesBox) {
  PX_NEED_NODE_PEER(peer);
  _putenv("TELLARC_PACKET32_ADAPTERS=");
  RecordingFatal fatal;
  packet_c packet(fatal);
  EXPECT_THROW(packet.Open(), FatalStopped);
  ASSERT_EQ(fatal.texts.size(), 1u);
  EXPECT_EQ(fatal.texts[0], kNamesFailedText);
}

TEST_F(PacketTest, FirstAdapterOpensAndFramesGoBothWays) {
  PX_NEED_NODE_PEER(peer);
  // A second adapter that leads nowhere: the first is the one opened.
  _putenv(("TELLARC_PACKET32_ADAPTERS=" + relay + ",9").c_str());
  RecordingFatal fatal;
  packet_c packet(fatal);
  packet.Open();
  EXPECT_TRUE(Logged("Opening network adaptor successfully"));
  packet.InitReceive();
  packet.InitSend();
  EXPECT_EQ(packet.Posted(), 9);
  StopGuard guard(packet);

  std::vector<unsigned char> out = Frame(64, 0x5A);
  ASSERT_TRUE(packet.Send(out.data(), (int)out.size()));
  std::vector<std::string> seen = peer.TakeAtLeast(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], NodePeer::Hex(out));
  // The adapter hands its own frame back first.
  unsigned char* data = nullptr;
  int length = 0;
  ASSERT_TRUE(packet.Receive(data, length));
  EXPECT_EQ(std::vector<unsigned char>(data, data + length), out);

  // Frames up to 1564 bytes arrive whole. Of 1600 bytes the first 1564 are handed over and the
  // rest is cut off, without an error.
  struct Case {
    size_t size;
    int received;
  } cases[] = {{64, 64}, {1514, 1514}, {1564, 1564}, {1600, 1564}};
  for (const Case& c : cases) {
    std::vector<unsigned char> in = Frame(c.size, (unsigned char)c.size);
    ASSERT_TRUE(peer.Send(in));
    ASSERT_TRUE(packet.Receive(data, length)) << c.size;
    ASSERT_EQ(length, c.received) << c.size;
    EXPECT_EQ(std::vector<unsigned char>(data, data + length),
              std::vector<unsigned char>(in.begin(), in.begin() + c.received));
    EXPECT_FALSE(packet.Closing());
  }
  // Every slot of the ring is used in turn.
  for (int i = 0; i < 12; ++i) {
    // Twelve frames are more than the nine reads posted, so the ring wraps. Byte 20 lies behind
    // the 14-byte head and holds the round's number, which would expose a slot handed out twice or
    // out of order.
    std::vector<unsigned char> in = Frame(80, (unsigned char)i);
    ASSERT_TRUE(peer.Send(in));
    ASSERT_TRUE(packet.Receive(data, length));
    ASSERT_EQ(length, 80);
    EXPECT_EQ(data[20], i);
  }
}

TEST_F(PacketTest, StopWithoutTrafficSendsTheWakeUpsAndCompletesEveryRead) {
  PX_NEED_NODE_PEER(peer);
  RecordingFatal fatal;
  packet_c packet(fatal);
  packet.Open();
  packet.InitReceive();
  packet.InitSend();
  peer.TakeAtLeast(0, 0);
  // The stop is requested before Receive on the same thread. That works because the adapter hands
  // sent frames back, so the wake-ups themselves complete the reads.
  packet.RequestStop();
  unsigned char* data = nullptr;
  int length = 0;
  ASSERT_TRUE(packet.Receive(data, length));
  EXPECT_TRUE(packet.Closing());
  EXPECT_EQ(packet.Posted(), 0);
  ASSERT_EQ(length, 64);
  EXPECT_EQ(data[0], 0x40);
  EXPECT_EQ(data[2], 0x7F);
  EXPECT_EQ(data[8], 0x7E);
  EXPECT_EQ(data[14], 8);
  std::vector<unsigned char> wake(64, 0);
  wake[0] = wake[6] = 0x40;
  wake[2] = 0x7F;
  wake[8] = 0x7E;
  wake[14] = 8;
  std::vector<std::string> seen = peer.TakeAtLeast(10);
  // Ten wake-ups are more than the nine reads that InitReceive posts, so there is a frame for each
  // pending read.
  ASSERT_EQ(seen.size(), 10u);
  for (const std::string& frame : seen) EXPECT_EQ(frame, NodePeer::Hex(wake));
  // Closing posts no new read.
  EXPECT_FALSE(packet.Receive(data, length) && packet.Posted() > 0);
  EXPECT_EQ(packet.Posted(), 0);
}

}  // namespace
