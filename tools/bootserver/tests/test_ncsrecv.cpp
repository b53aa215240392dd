// NCS receiving on the real LLC: reassembly of global and destination
// packets per node, delivery by port, the port table, and bad input that
// is dropped with its log line: bad addressing, undefined types, packets
// out of order, lengths that disagree with their frame, maps not of 506
// bytes, messages to free ports, and randomly mutated packets.
#include <random>

#include "ncsfixture.h"

namespace {

// SetUp gives port 5 to receiver, so a packet addressed to port 5 ends up in its list and one for
// another port does not. Cases put raw frames in with Receive and then wait, because delivery runs
// apart from the test thread; nothing may be read from receiver before Until or Mark has returned.
class NcsRecvTest : public NcsTest {
 protected:
  void SetUp() override {
    NcsTest::SetUp();
    ASSERT_EQ(NCS_ReservePort(&receiver, 5, false), 0);
  }
  // node's I frames, numbered from 0 on its link.
  void Data(uint8_t node, const Bytes& packet) { Receive(I(node, 0, ns[node]++, 0, packet)); }
  // A Complete to port 5 that marks the end of a case: everything before
  // it has been handled once it is delivered.
  void Mark(uint8_t node) {
    // The count is read before the frame goes in. A message that a case does expect must have
    // arrived before Mark is called, since a late one would satisfy before + 1 in the marker's
    // place.
    size_t before = receiver.Count();
    Receive(UI(node, 0, Complete(true, Address(5, 1), {0xEE})));
    ASSERT_TRUE(Until([&] { return receiver.Count() == before + 1; }));
    std::lock_guard<std::mutex> hold(receiver.lock);
    // The marker is taken off again, so a count after Mark covers just the case's own messages and
    // can be compared with 0.
    receiver.got.pop_back();
  }
  std::vector<RecordingReceiver::Got> Got() {
    // The list is copied under the lock, so callers can index the result while further messages
    // arrive. Each call makes a fresh copy.
    std::lock_guard<std::mutex> hold(receiver.lock);
    return receiver.got;
  }
  RecordingReceiver receiver;
  uint8_t ns[256] = {};
};

// The Start's total of 10 is 4 + 2 + 2 + 2, so the message is complete exactly at the End. UI
// frames need no link, which is why there is no Connect here.
TEST_F(NcsRecvTest, AGlobalMessageInFourPacketsFromNode5) {
  Receive(UI(5, 0, Start(true, Address(5, 9), 10, {1, 2, 3, 4})));
  Receive(UI(5, 0, Continue(true, {5, 6})));
  Receive(UI(5, 0, Continue(true, {7, 8})));
  Receive(UI(5, 0, End(true, {9, 10})));
  ASSERT_TRUE(Until([&] { return receiver.Count() == 1; }));
  RecordingReceiver::Got g = Got()[0];
  EXPECT_EQ(g.destination_port, 5);
  EXPECT_EQ(g.source_port, 9);
  EXPECT_EQ(g.data, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(g.own, kOwnNode);
  EXPECT_EQ(g.node, 5);
  EXPECT_TRUE(Logged("NCS Application port Packet rec "));
}

TEST_F(NcsRecvTest, DestinationMessagesOnTheNodesLink) {
  Connect(17);
  Data(17, Complete(false, Address(5, 3), {1, 2, 3}));
  // The total of 5 is met by 2 + 2 + 1 bytes. This message follows a Complete on the same link,
  // which must leave no state behind that disturbs the Start.
  Data(17, Start(false, Address(5, 4), 5, {1, 2}));
  Data(17, Continue(false, {3, 4}));
  Data(17, End(false, {5}));
  ASSERT_TRUE(Until([&] { return receiver.Count() == 2; }));
  EXPECT_EQ(Got()[0].data, Bytes({1, 2, 3}));
  EXPECT_EQ(Got()[0].source_port, 3);
  EXPECT_EQ(Got()[1].data, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Got()[1].node, 17);
}

TEST_F(NcsRecvTest, AnEndOneByteShortIsIllegalAndTheMessageWaits) {
  Connect(17);
  Data(17, Start(false, Address(5, 4), 6, {1, 2}));
  // Two bytes are held and three come, 5 against a total of 6, so this End is refused without
  // ending the message.
  Data(17, End(false, {3, 4, 5}));
  // The marker is a global packet in a UI frame. It passes the unfinished destination message of
  // the same node without discarding it, which the second End then shows: 2 + 4 = 6.
  Mark(17);
  EXPECT_EQ(receiver.Count(), 0u);
  EXPECT_TRUE(Logged("NCS DataInd  rec EndPacket Illegal "));
  Data(17, End(false, {3, 4, 5, 6}));  // the unfinished message is still there
  ASSERT_TRUE(Until([&] { return receiver.Count() == 1; }));
  EXPECT_EQ(Got()[0].data, Bytes({1, 2, 3, 4, 5, 6}));
}

TEST_F(NcsRecvTest, ANewStartDiscardsTheUnfinishedMessage) {
  Receive(UI(5, 0, Start(true, Address(5, 1), 6, {1, 2})));
  // The second Start replaces the first one's 2 bytes. Its total of 4 is met by 2 + 2, and source
  // port 2 in the delivery tells which of the two messages it was.
  Receive(UI(5, 0, Start(true, Address(5, 2), 4, {7, 8})));
  Receive(UI(5, 0, End(true, {9, 10})));
  ASSERT_TRUE(Until([&] { return receiver.Count() == 1; }));
  EXPECT_EQ(Got()[0].data, Bytes({7, 8, 9, 10}));
  EXPECT_EQ(Got()[0].source_port, 2);
  Receive(UI(5, 0, End(true, {3, 4, 5, 6})));  // the first message's rest
  Mark(5);
  EXPECT_EQ(receiver.Count(), 1u);
  EXPECT_TRUE(Logged("NCS UDataInd Endpacket rec But no startpacket yet "));
}

TEST_F(NcsRecvTest, BadPacketsAreDroppedWithTheirLogLines) {
  Connect(17);
  // Each of these starts as a good frame and has one byte changed, so nothing else can be the
  // reason for the drop. In the frame, bytes 0 to 5 are the destination, 6 to 11 the source, 12
  // and 13 the length, and 14 the destination SAP.
  Bytes ipb64 = UI(5, 0, Complete(true, Address(5, 1), {1}));
  ipb64[7] = 64;  // source 40-40-05-00-00-00
  Bytes long_field = UI(5, 0, Complete(true, Address(5, 1), {1}));
  long_field[12] = 0x05;  // the length field says 1280 more bytes than came
  Bytes wrong_sap = UI(5, 0, Complete(true, Address(5, 1), {1}));
  wrong_sap[14] = 6;
  struct Case {
    const char* name;
    Bytes frame;
    const char* log;  // null: nothing is logged for it
  } cases[] = {
      {"IPB 64", ipb64, nullptr},
      {"SAP 6", wrong_sap, nullptr},
      {"to another segment's group", Frame(GroupMac(2), NodeMac(0, 5), 4, 4, {0x03}, Complete(true, Address(5, 1), {1})),
       nullptr},
      {"node 0", UI(0, 0, Complete(true, Address(5, 1), {1})), nullptr},
      {"undefined global type", UI(5, 0, {0x24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "NCS packet of undefined type rec "},
      {"destination type in a UI frame", UI(5, 0, Complete(false, Address(5, 1), {1})),
       "NCS packet of undefined type rec "},
      {"global type in an I frame", I(17, 0, 0, 0, Complete(true, Address(5, 1), {1})),
       "NCS packet of undefined type rec "},
      {"Continue without a Start", UI(6, 0, Continue(true, {1, 2})),
       "NCS UDataInd ContinuePacket rec But no start packet"},
      {"length field past the frame", long_field, "NCS UDataInd length <> frame"},
      {"Start larger than its total", UI(5, 0, Start(true, Address(5, 1), 2, {1, 2, 3})),
       "NCS Start packet length error rec "},
      {"Start of 2 GB", UI(5, 0, Start(true, Address(5, 1), 0x80000000u, {1})), "NCS Start packet length error rec "},
      {"to a free port", UI(5, 0, Complete(true, Address(40, 1), {1})), nullptr},
      {"to port 127 in UI frames", UI(5, 0, Complete(true, Address(127, 127, 4, 0), Bytes(26, 0))), nullptr},
      {"map of 505 bytes", UI(17, 0, StatusMap({{18, 1, 0}}, 0, 506, 505)),
       "NCS UDataInd StatusMapPacket rec. ERROR size"},
      {"map saying 505 bytes", UI(17, 0, StatusMap({{18, 1, 0}}, 0, 505, 505)), "illegal size"},
  };
  for (Case& c : cases) {
    // The log is emptied for each row, so a line left by an earlier row with the same text cannot
    // satisfy this one.
    ForgetLog();
    Receive(c.frame);
    // Absence cannot be waited for, so the marker shows that the bad frame has been handled. It
    // also shows that NCS still delivers from node 5 after each row.
    Mark(5);
    EXPECT_EQ(receiver.Count(), 0u) << c.name;
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.name;
    }
  }
  // Neither map started a link to node 18.
  EXPECT_FALSE(ncs->Node(18).connecting);
  // An attempt to connect would show as a frame to node 18's address, even if the flag had been
  // cleared again by now.
  for (const Out& o : Sent()) EXPECT_NE(o.Destination(), NodeMac(0, 18));
}

TEST_F(NcsRecvTest, ThePortTable) {
  RecordingReceiver other;
  // The rows run in order on one port table and depend on each other: receiver holds port 5 until
  // the row "release". The port fields are set by hand so that the call names port 5: while
  // receiver holds it, other gets 2, and once it is free, receiver gets 1.
  struct Case {
    const char* name;
    std::function<uint8_t()> call;
    uint8_t result;
  } cases[] = {
      {"reserve a taken port", [&] { return NCS_ReservePort(&other, 5, false); }, 1},
      {"reserve port 128", [&] { return NCS_ReservePort(&other, 128, false); }, 2},
      {"release a port it does not hold", [&] { other.port = 5; return NCS_ReleasePort(&other); }, 2},
      {"release", [&] { return NCS_ReleasePort(&receiver); }, 0},
      {"release again", [&] { receiver.port = 5; return NCS_ReleasePort(&receiver); }, 1},
      {"reserve the freed port", [&] { return NCS_ReservePort(&other, 5, true); }, 0},
  };
  for (Case& c : cases) EXPECT_EQ(c.call(), c.result) << c.name;
  EXPECT_EQ(other.port, 5);
  EXPECT_EQ(ncs->Port(5).type, kPortApplication);
  EXPECT_TRUE(ncs->Port(5).return_flag);
  // A port can be reserved without a receiver. The type then follows from the number: 97 becomes a
  // PC signal port and 127 a reserved one, where 5 was an application port.
  ASSERT_EQ(NCS_ReservePort(nullptr, 97, false), 0);
  EXPECT_EQ(ncs->Port(97).type, kPortPcSignal);
  ASSERT_EQ(NCS_ReservePort(nullptr, 127, false), 0);
  EXPECT_EQ(ncs->Port(127).type, kPortReserved);
  EXPECT_TRUE(Logged("NCS Disconnecting"));
}

TEST_F(NcsRecvTest, MutatedPacketsAndMapsNeverCrashOrHang) {
  Connect(17);
  // The fixed seed makes the generator give the same frames on each run, so a failing round can be
  // repeated.
  std::mt19937 random(153);
  std::vector<Bytes> seeds = {
      UI(5, 0, Start(true, Address(5, 1), 40, Bytes(20, 1))),
      UI(5, 0, Continue(true, Bytes(10, 2))),
      UI(5, 0, End(true, Bytes(10, 3))),
      UI(5, 0, Complete(true, Address(5, 1), Bytes(30, 4))),
      UI(17, 0, StatusMap({{18, 1, 0}, {19, 1, 2}})),
      I(17, 0, 0, 0, Start(false, Address(5, 1), 100, Bytes(50, 5))),
      I(17, 0, 1, 0, Complete(false, Address(127, 127, 1, 2), SignalHead(0x10, 127, 1, 17, 1, 3, {1}))),
  };
  for (int round = 0; round < 3000; ++round) {
    Bytes f = seeds[random() % seeds.size()];
    // One to four bytes are changed. More would make most frames fail at the first check and leave
    // the later ones untried.
    int changes = 1 + random() % 4;
    for (int i = 0; i < changes; ++i) {
      // The range is 12 to the last byte, for example 12 to 59 in a frame of 60. It takes in the
      // length field, the SAPs, the control field and the packet itself.
      size_t at = 12 + random() % (f.size() - 12);  // the addresses stay mostly whole
      f[at] = (uint8_t)random();
    }
    // About one frame in eight is cut to between 14 and size - 1 bytes. The length field is not
    // adjusted, so it may claim more than is left.
    if (random() % 8 == 0) f.resize(14 + random() % (f.size() - 14));
    Receive(f);
    // Frames the server sent in reply are taken away now and then so that they do not pile up over
    // 3000 rounds.
    if (round % 500 == 0) Sent();
    if (round % 64 == 0) Drain();  // the receive ring holds 64 frames
  }
  Drain();
  Sent();
  // NCS still delivers.
  Receive(UI(5, 0, Complete(true, Address(5, 7), {1, 2})));
  // Mutated frames may have delivered messages of their own, so a count proves nothing. The seeds
  // use other source ports, and the search is for port 7 with exactly these two bytes.
  ASSERT_TRUE(Until([&] {
    for (const RecordingReceiver::Got& g : Got())
      if (g.source_port == 7 && g.data == Bytes({1, 2})) return true;
    return false;
  }));
}

}  // namespace
