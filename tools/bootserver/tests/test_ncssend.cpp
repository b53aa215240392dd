// NCS sends on the real LLC: the packet sizes around one frame, the
// parameter checks and results, the global send per segment, and send
// completion over the sent lists as the node acknowledges.
#include <thread>

#include "ncsfixture.h"

namespace {

class NcsSendTest : public NcsTest {
 protected:
  void SetUp() override {
    NcsTest::SetUp();
    ASSERT_EQ(NCS_ReservePort(&receiver, 6, false), 0);
  }
  // A message of n bytes to node 17 from port 6 to port 5; the I frames it
  // made.
  std::vector<Out> SendTo(uint8_t node, size_t n, uint8_t expect = kNcsSent) {
    Bytes message = Pattern(n);
    uint8_t* data = Buffer(message);
    uint8_t address[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(NCS_Send(9, 5, 6, (uint32_t)n, data, address, node), expect);
    if (expect == kNcsSent) {
      EXPECT_FALSE(data);
    }
    NcsFree(data);
    return Sent();
  }
  RecordingReceiver receiver;
};

TEST_F(NcsSendTest, MessageSizesAroundOneFrame) {
  Connect(17);
  const int p = 1496;
  struct Case {
    size_t length;
    std::vector<int> infos;  // the frames' information lengths
    std::vector<uint8_t> types;
  } cases[] = {
      {1, {11}, {0x03}},
      {(size_t)p - 10, {p}, {0x03}},
      {(size_t)p - 9, {p, 1 + 5}, {0x00, 0x01}},
      {(size_t)p - 14 + (p - 1), {p, p}, {0x00, 0x01}},
      {(size_t)p - 14 + 2 * (p - 1), {p, p, p}, {0x00, 0x02, 0x01}},
      {(size_t)p - 14 + p, {p, p, 2}, {0x00, 0x02, 0x01}},
  };
  for (const Case& c : cases) {
    std::vector<Out> out = SendTo(17, c.length);
    ASSERT_EQ(out.size(), c.infos.size()) << c.length;
    Bytes joined;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(out[i].IsI()) << c.length << " frame " << i;
      EXPECT_EQ(out[i].Destination(), NodeMac(0, 17));
      Bytes info = out[i].Info();
      EXPECT_EQ((int)info.size(), c.infos[i]) << c.length << " frame " << i;
      EXPECT_EQ(info[0], c.types[i]) << c.length << " frame " << i;
      int skip = info[0] == 0x03 ? 10 : info[0] == 0x00 ? 14 : 1;
      if (info[0] == 0x00 || info[0] == 0x03) {
        EXPECT_EQ(Bytes(info.begin() + 2, info.begin() + 10), Bytes({1, 2, 3, 4, 5, 6, 0, 0})) << c.length;
      }
      if (info[0] == 0x00) {
        EXPECT_EQ(GetBig32(info.data() + 10), c.length);
      }
      joined.insert(joined.end(), info.begin() + skip, info.end());
    }
    EXPECT_EQ(joined, Pattern(c.length)) << c.length;
  }
}

TEST_F(NcsSendTest, ParameterChecksAndResults) {
  Connect(17);
  // Node 18 is present in a map and its link asked for, not yet connected.
  Receive(UI(17, 0, StatusMap({{17, 1, 0}, {18, 1, 0}})));
  ASSERT_TRUE(Until([&] { return ncs->Node(18).connecting; }));
  Sent();
  struct Case {
    const char* name;
    uint8_t destination_port, source_port, node;
    bool data;
    uint8_t result;
    const char* log;
  } cases[] = {
      {"no data", 5, 6, 17, false, kNcsFailed, "NCS parameter error Buffer size"},
      {"port 128", 128, 6, 17, true, kNcsFailed, "NCS parameter error Port range"},
      {"own node", 5, 6, kOwnNode, true, kNcsFailed, "NCS parameter error Port FreePort"},
      {"node 0", 5, 6, 0, true, kNcsFailed, "NCS parameter error Port FreePort"},
      {"node 254", 5, 6, 254, true, kNcsFailed, "NCS parameter error Port FreePort"},
      {"free source port", 5, 7, 17, true, kNcsFailed, "NCS parameter error Port FreePort"},
      {"global to port 5", 5, 6, kGlobalNode, true, kNcsFailed, "NCS parameter error SendADBToOwnNode"},
      {"present, not connected", 5, 6, 18, true, kNcsNotConnected, nullptr},
      {"absent", 5, 6, 40, true, kNcsNotConnected, nullptr},
  };
  for (const Case& c : cases) {
    ForgetLog();
    uint8_t* data = c.data ? Buffer(Bytes(8, 1)) : nullptr;
    uint8_t* given = data;
    EXPECT_EQ(NCS_SendOwn(1, c.destination_port, c.source_port, 8, data, c.node), c.result) << c.name;
    EXPECT_EQ(data, given) << c.name << ": the caller keeps the buffer";
    NcsFree(data);
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.name;
    }
    EXPECT_TRUE(Sent().empty()) << c.name << ": the LLC was not touched";
  }
}

TEST_F(NcsSendTest, AGlobalSendGoesOncePerSegmentWithAConnectedNode) {
  Connect(17, 0);
  Connect(18, 3);
  Connect(19, 3);
  Connect(20, 7);
  Receive(U(20, 7, 0x43));  // node 20 goes: segment 7 has no node left
  ASSERT_TRUE(Until([&] { return !ncs->Node(20).connected; }));
  Sent();
  struct Case {
    size_t length;
    size_t frames_per_segment;
  } cases[] = {{100, 1}, {3000, 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(NCS_ReservePort(&receiver, 127, true), c.length == 100 ? 0 : 1);
    uint8_t* data = Buffer(Pattern(c.length));
    EXPECT_EQ(NCS_SendOwn(4, 127, 6, (uint32_t)c.length, data, kGlobalNode), kNcsSent);
    EXPECT_FALSE(data);
    std::vector<Out> out = Sent();
    ASSERT_EQ(out.size(), 2 * c.frames_per_segment) << c.length;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(out[i].IsUI());
      // Each packet goes to segment 0, then segment 3.
      EXPECT_EQ(out[i].Destination(), GroupMac(i % 2 ? 3 : 0)) << c.length << " frame " << i;
      EXPECT_EQ(Bytes(out[i].bytes.begin() + 6, out[i].bytes.begin() + 12), NodeMac(0, 127));
      EXPECT_EQ(out[i].Info()[0] & 0x20, 0x20);
    }
  }
  // Port 6 did not ask for its buffers back: they were freed.
  EXPECT_TRUE(receiver.returned.empty());
}

TEST_F(NcsSendTest, AcknowledgementsCompleteRecordsInOrder) {
  Connect(17);
  SendTo(17, 1496 - 9);  // two records of two frames each
  SendTo(17, 1496 - 9);
  ASSERT_EQ(ncs->Pool().Listed(17), 2);
  EXPECT_EQ(ncs->Pool().Free(), kPoolRecords - 2);
  Receive(RR(17, 0, 3));  // three frames acknowledged
  ASSERT_TRUE(Until([&] { return ncs->Pool().Listed(17) == 1; }));
  ASSERT_TRUE(ncs->Pool().Head(17));
  EXPECT_EQ(ncs->Pool().Head(17)->frames, 1);
  Receive(RR(17, 0, 4));
  ASSERT_TRUE(Until([&] { return ncs->Pool().Listed(17) == 0; }));
  EXPECT_EQ(ncs->Pool().Free(), kPoolRecords);
}

TEST_F(NcsSendTest, ALinkThatGoesTakesItsUnacknowledgedRecords) {
  // Left on the list, the records would be completed by the next link's
  // acknowledgements while that link still sends from its own buffers.
  Connect(17);
  SendTo(17, 1496 - 9);
  ASSERT_EQ(ncs->Pool().Listed(17), 1);
  Receive(U(17, 0, 0x43));  // the node's DISC
  ASSERT_TRUE(Until([&] { return ncs->Pool().Listed(17) == 0; }));
  EXPECT_EQ(ncs->Pool().Free(), kPoolRecords);
  EXPECT_FALSE(ncs->Node(17).connected);
}

TEST_F(NcsSendTest, BuffersGoBackToAPortThatAskedForThem) {
  RecordingReceiver returns;
  ASSERT_EQ(NCS_ReservePort(&returns, 8, true), 0);
  Connect(17);
  uint8_t* data = Buffer(Pattern(20));
  uint8_t address[8] = {};
  ASSERT_EQ(NCS_Send(33, 5, 8, 20, data, address, 17), kNcsSent);
  ASSERT_EQ(Sent().size(), 1u);
  Receive(RR(17, 0, 1));
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> hold(returns.lock);
    return returns.returned.size() == 1;
  }));
  EXPECT_EQ(returns.returned[0].destination_port, 33);  // the tag
  EXPECT_EQ(returns.returned[0].source_port, 5);
  EXPECT_EQ(returns.returned[0].data, Pattern(20));
}

TEST_F(NcsSendTest, ARefusalOutlasting30RetriesFailsTheSendAndTakesNcsDown) {
  Connect(17);
  // The link is being disconnected under NCS: the LLC refuses every frame
  // on it, the link not being in a data state.
  links->L_Disc_Req(ncs->Node(17).header, nullptr);
  Sent();
  std::vector<LogEntry> drop;
  TakeLogEntries(drop);
  uint8_t* data = Buffer(Pattern(20));
  uint8_t* given = data;
  EXPECT_EQ(NCS_SendOwn(1, 5, 6, 20, data, 17), kNcsFailed);
  EXPECT_EQ(data, given);
  NcsFree(data);
  EXPECT_FALSE(ncs->Up());
  std::vector<LogEntry> taken;
  TakeLogEntries(taken);
  std::vector<int> sleeps;
  bool failed = false;
  for (const LogEntry& e : taken) {
    if (std::string(e.text) == "NCS SLEEP :") sleeps.push_back(e.value);
    if (std::string(e.text) == "NCS LLC error ProtocolErr:1") failed = true;
  }
  ASSERT_EQ(sleeps.size(), 30u);
  EXPECT_EQ(sleeps.front(), 50);
  EXPECT_EQ(sleeps.back(), 340);
  EXPECT_TRUE(failed);
  // While down every send fails at once.
  data = Buffer(Pattern(20));
  EXPECT_EQ(NCS_SendOwn(1, 5, 6, 20, data, 17), kNcsFailed);
  NcsFree(data);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(NcsSendTest, MessagesToOneNodeFromTwoThreadsDoNotMix) {
  // The node reassembles one message at a time: the packets of one
  // message go out together whatever the other senders do.
  Connect(17);
  const uint32_t length = 1496 - 14 + 1496;  // Start, Continue, End
  auto sender = [&] {
    for (int i = 0; i < 5; ++i) {
      uint8_t* data = Buffer(Pattern(length));
      EXPECT_EQ(NCS_SendOwn(1, 5, 6, length, data, 17), kNcsSent);
    }
  };
  std::thread a(sender), b(sender);
  a.join();
  b.join();
  std::vector<Out> out = Sent();
  ASSERT_EQ(out.size(), 30u);
  for (size_t i = 0; i < out.size(); ++i) {
    static const uint8_t order[3] = {0x00, 0x02, 0x01};
    EXPECT_EQ(out[i].Info()[0], order[i % 3]) << "frame " << i;
  }
}

TEST(NcsBackOff, TenTimesTheRetryPlusForty) {
  EXPECT_EQ(Ncs::BackOff(1), 50);
  EXPECT_EQ(Ncs::BackOff(30), 340);
}

}  // namespace
