/*
 * Checks how LLC frames are classified, built into the transmit ring and sent. Frames are laid out
 * as 14 bytes of addresses and length, then dsap, ssap and control. The ring tests share a fixture
 * whose lock, semaphore and statistics are handed to the ring, and without a send thread the slots
 * stay filled and can be inspected. The last test adds the sender and the node peer, so frames go
 * from the ring through the adapter and are compared in order.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "llcframe.h"
#include "logadm.h"
#include "nodepeer.h"

namespace {

// Sets just the ssap, whose low bit marks a response, and the control bytes from offset 16 on. The
// addresses, length and dsap stay zero.
std::vector<uint8_t> Frame(uint8_t ssap, std::vector<uint8_t> control) {
  std::vector<uint8_t> frame(16, 0);
  frame[15] = ssap;
  frame.insert(frame.end(), control.begin(), control.end());
  return frame;
}

TEST(FrameCode, CodesAndNames) {
  struct Case {
    std::vector<uint8_t> frame;
    int code;
    const char* name;
  } cases[] = {
      {Frame(0x04, {0x0A, 0x06}), 0x000, "ICmd    "},
      {Frame(0x05, {0x0A, 0x07}), 0x1100, "IRspF   "},
      {Frame(0x04, {0x01, 0x01}), 0x101, "RRCmdP  "},
      {Frame(0x05, {0x09, 0x00}), 0x1009, "REJRsp  "},
      {Frame(0x05, {0x05, 0x01}), 0x1105, "RNRRspF "},
      {Frame(0x04, {0x03}), 0x003, "UI      "},
      {Frame(0x04, {0x13}), 0x103, "STRANGE "},  // UI with P
      {Frame(0x04, {0x7F}), 0x16F, "SABMECdP"},
      {Frame(0x05, {0x73}), 0x1163, "UARspF  "},
      {Frame(0x05, {0x0F}), 0x100F, "DMRsp   "},
      {Frame(0x05, {0x97}), 0x1187, "FRMRRspF"},
      {Frame(0x04, {0xBF}), 0x1AF, "XIDCmdP "},
      {Frame(0x05, {0xE3}), 0x10E3, "TESTRsp "},
      {Frame(0x04, {0x39}), 0x039, "IfxRdyCd"},
      {Frame(0x04, {0x37}), 0x037, "IfxReqCd"},
      {Frame(0x04, {0x43}), 0x043, "DISCCmd "},
      {Frame(0x05, {0x43}), 0x1043, "STRANGE "},
  };
  for (const Case& c : cases) {
    int code = FrameCode(c.frame.data(), (int)c.frame.size());
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(FrameName(code), c.name) << std::hex << code;
  }
  EXPECT_EQ(FrameName(0x0C), "I       ");  // a retransmitted I frame: N(S) x 2
  std::vector<uint8_t> sent = Frame(0x05, {0x0C, 0x07});
  EXPECT_EQ(FrameCode(sent.data(), (int)sent.size(), true), 0x110C);
}

class TxRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCriticalSection(&lock);
    // Starts at 0, so its count shows how many frames were queued.
    tx = CreateSemaphoreA(nullptr, 0, 10000, nullptr);
    stats.Clear();
    header = {};
    header.destination[0] = 0x40;
    header.destination[2] = 0x11;
    header.source[0] = 0x40;
    header.source[2] = 0x7F;
    header.dsap = 4;
    header.ssap = 4;
  }
  void TearDown() override {
    CloseHandle(tx);
    DeleteCriticalSection(&lock);
  }
  CRITICAL_SECTION lock;
  HANDLE tx;
  LLCStatistics stats;
  FrameHeader header;
};

// The length field covers dsap, ssap, control and information: 3 + 3 = 6 and 3 + 100 = 103. With
// the 14 bytes before it the first frame has 20 bytes and is padded to 64, the second has 117 and
// needs no padding. Counter 2 adds up the length fields.
TEST_F(TxRingTest, BuilderWritesLengthControlAndPadsTo64) {
  TxRing ring(&lock, tx, &stats);
  const uint8_t xid[3] = {0x03, 0x81, 0x00};
  ASSERT_TRUE(ring.Build(header, true, 0xBF, xid, 3));
  std::vector<uint8_t> info(100, 0x77);
  ASSERT_TRUE(ring.Build(header, false, 0xE3, info.data(), (int)info.size()));
  TxRing::Slot& first = ring.At(0);
  EXPECT_TRUE(first.filled);
  EXPECT_EQ(first.length, 64);
  EXPECT_EQ(first.buffer[15], 5);  // the response bit
  EXPECT_EQ(first.buffer[12], 0);
  EXPECT_EQ(first.buffer[13], 6);
  EXPECT_EQ(first.buffer[16], 0xBF);
  EXPECT_EQ(memcmp(first.buffer + 17, xid, 3), 0);
  for (int i = 20; i < 64; ++i) EXPECT_EQ(first.buffer[i], 0) << i;
  TxRing::Slot& second = ring.At(1);
  EXPECT_EQ(second.length, 117);
  EXPECT_EQ(second.buffer[15], 4);
  EXPECT_EQ((second.buffer[12] << 8) | second.buffer[13], 103);
  EXPECT_EQ(stats.counter[2], 6 + 103);
  EXPECT_EQ(ring.FreeSlots(), 126);
  EXPECT_EQ(WaitForSingleObject(tx, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(tx, 0), WAIT_OBJECT_0);
  // Two frames released the semaphore twice, so a third wait finds nothing.
  EXPECT_EQ(WaitForSingleObject(tx, 0), (DWORD)WAIT_TIMEOUT);
}

TEST_F(TxRingTest, FullRingDropsTheFrameWithSendFail) {
  TxRing ring(&lock, tx, &stats);
  ring.wait_steps = 2;
  // Nothing drains the ring here, so the next Build finds no free slot.
  for (int i = 0; i < kTxSlots; ++i) ASSERT_TRUE(ring.Build(header, false, 0x03, nullptr, 0));
  std::vector<LogEntry> drop;
  TakeLogEntries(drop);
  LogLevels = 0xFFFF;
  EXPECT_FALSE(ring.Build(header, true, 0x73, nullptr, 0));
  std::vector<LogEntry> taken;
  TakeLogEntries(taken);
  LogLevels = 1u << AlwaysMsg;
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_STREQ(taken[0].text, "SendFail 1");
  // The value is the code of the dropped frame: 0x73 as a response with F gives 0x1163.
  EXPECT_EQ(taken[0].value, 0x1163);
}

TEST_F(TxRingTest, IFramesLeaveRoomForSAndUFrames) {
  TxRing ring(&lock, tx, &stats);
  ring.wait_steps = 2;
  const uint8_t control[2] = {0x04, 0x06};
  const uint8_t info[5] = {1, 2, 3, 4, 5};
  // I frames wait while fewer than 118 of the 128 slots are free.
  int queued = 0;
  while (ring.BuildData(header, false, control, info, 5)) ++queued;
  // The frame that finds exactly 118 slots free still goes in: ten leave 118, the eleventh leaves
  // 117, and the twelfth is refused.
  EXPECT_EQ(queued, 11);
  EXPECT_EQ(ring.FreeSlots(), 117);
  // Build has no such reserve and fills the ring to the last slot. The second control byte of the
  // S frame travels as its one information byte.
  for (int i = 0; i < 117; ++i) ASSERT_TRUE(ring.Build(header, false, 0x01, control + 1, 1)) << i;
  EXPECT_EQ(ring.FreeSlots(), 0);
  TxRing::Slot& first = ring.At(0);
  EXPECT_EQ(first.length, 64);
  EXPECT_EQ((first.buffer[12] << 8) | first.buffer[13], 9);
  EXPECT_EQ(first.buffer[16], 0x04);
  EXPECT_EQ(first.buffer[17], 0x06);
  EXPECT_EQ(memcmp(first.buffer + 18, info, 5), 0);
  EXPECT_EQ(stats.counter[1], 11 * 5);
  EXPECT_EQ(stats.counter[3], 11);
  EXPECT_EQ(stats.counter[2], 117 * 4);
}

// Head and data follow the 17 header bytes without a gap, so data begins at 17 + 10 = 27. The
// length is 3 + 1496 = 1499, and the frame counts as user data in counters 1 and 3, not in counter
// 2.
TEST_F(TxRingTest, UIFrameCarriesHeadThenData) {
  TxRing ring(&lock, tx, &stats);
  std::vector<uint8_t> head(10, 0xAA), data(1486, 0x55);
  ASSERT_TRUE(ring.BuildUI(header, head.data(), 10, data.data(), 1486));
  TxRing::Slot& slot = ring.At(0);
  EXPECT_EQ(slot.length, 17 + 1496);
  EXPECT_EQ((slot.buffer[12] << 8) | slot.buffer[13], 1499);
  EXPECT_EQ(slot.buffer[16], 0x03);
  EXPECT_EQ(slot.buffer[17], 0xAA);
  EXPECT_EQ(slot.buffer[27], 0x55);
  EXPECT_EQ(slot.buffer[17 + 1495], 0x55);
  EXPECT_EQ(stats.counter[1], 1496);
  EXPECT_EQ(stats.counter[3], 1);
  EXPECT_EQ(stats.counter[2], 0);
}

class RecordingFatal : public PacketFatal {
 public:
  // A failed adapter start ends the test with an exception instead of going on with an unusable
  // adapter.
  void Fatal(const AnsiString& text) override { throw Exception(text); }
};

TEST_F(TxRingTest, SendThreadDrainsAFullRingInOrder) {
  NodePeer peer;
  PX_NEED_NODE_PEER(peer);
  RecordingFatal fatal;
  packet_c packet(fatal);
  packet.Open();
  peer.TakeAtLeast(0, 0);
  TxRing ring(&lock, tx, &stats);
  for (int i = 0; i < kTxSlots; ++i) {
    // The slot number goes into the frame so that the order can be checked on arrival.
    uint8_t info[2] = {(uint8_t)i, 0xEE};
    ASSERT_TRUE(ring.Build(header, false, 0xE3, info, 2));
  }
  EXPECT_EQ(ring.FreeSlots(), 0);
  std::vector<LogEntry> logged;
  TakeLogEntries(logged);
  LogLevels = (1u << AlwaysMsg) | (1u << LLCMsgTypes);
  std::vector<std::string> seen;
  {
    // The ring and the semaphore count are full before the sender exists, so it starts with 128
    // frames waiting. It is destroyed before the counters and the log are read.
    llcSndEng sender(packet, ring, tx, &stats);
    seen = peer.TakeAtLeast(kTxSlots);
    DWORD until = GetTickCount() + 60000;
    while (ring.FreeSlots() < kTxSlots && (int)(GetTickCount() - until) < 0) Sleep(10);
    EXPECT_FALSE(sender.Failed());
  }
  EXPECT_EQ(ring.FreeSlots(), kTxSlots);
  EXPECT_EQ(stats.counter[9], kTxSlots);
  TakeLogEntries(logged);
  LogLevels = 1u << AlwaysMsg;
  int named = 0;  // every frame sent, by name
  // The eight-character name is followed by "!", and 0xE3 is TEST as a command without P.
  for (const LogEntry& e : logged) named += !strcmp(e.text, "TESTCmd !") && e.value == 0xE3;
  EXPECT_EQ(named, kTxSlots);
  ASSERT_EQ(seen.size(), (size_t)kTxSlots);
  for (int i = 0; i < kTxSlots; ++i) {
    ASSERT_EQ(seen[i].size(), 128u) << i;  // 64 bytes
    char expect[8];
    snprintf(expect, sizeof expect, "e3%02xee", i);
    EXPECT_EQ(seen[i].substr(32, 6), expect) << i;
  }
}

}  // namespace
