// The NCS connection manager on the real LLC: links started from status
// maps, the TEST after four silent maps, a node moved to another segment,
// accepted links and their loss, and the report of active nodes.
#include "ncsfixture.h"

namespace {

class NcmhTest : public NcsTest {
 protected:
  // Frames sent once the map's reactions have run.
  std::vector<Out> Map(uint8_t sender, const std::vector<MapEntry>& entries, uint8_t own_ipb = 0) {
    Receive(UI(sender, 0, StatusMap(entries, own_ipb)));
    Drain();
    return Sent();
  }
  static int CountTo(const std::vector<Out>& out, const Bytes& destination, uint8_t u) {
    int n = 0;
    for (const Out& o : out)
      if (o.Destination() == destination && o.U() == u) ++n;
    return n;
  }
  static const uint8_t kSabme = 0x6F, kDisc = 0x43, kTest = 0xE3;
};

TEST_F(NcmhTest, AMapStartsOneLinkPerNodeThatIsUp) {
  std::vector<Out> out = Map(17, {{17, 1, 0}, {18, 1, 3}});
  EXPECT_EQ(CountTo(out, NodeMac(3, 18), kSabme), 1);
  EXPECT_EQ(CountTo(out, NodeMac(0, 17), kSabme), 1);  // the sender too
  EXPECT_EQ(out.size(), 2u);
  for (const Out& o : out) {
    EXPECT_EQ(o.bytes[14], 4);
    EXPECT_EQ(o.bytes[15], 4);
    EXPECT_EQ(Bytes(o.bytes.begin() + 6, o.bytes.begin() + 12), NodeMac(0, 127));
  }
  EXPECT_TRUE(ncs->Node(18).connecting);
  EXPECT_EQ(ncs->Node(18).request_ipb, 3);
  // A second map before the links are confirmed starts nothing new.
  EXPECT_TRUE(Map(17, {{17, 1, 0}, {18, 1, 3}}).empty());
}

TEST_F(NcmhTest, AConfirmedLinkConnectsTheNodeOnItsSegment) {
  Map(17, {{18, 1, 0}});
  Receive(Frame(NodeMac(0, 127), NodeMac(0, 18), 4, 5, {0x63}, {}));  // UA
  ASSERT_TRUE(Until([&] { return ncs->Node(18).connected.load(); }));
  EXPECT_FALSE(ncs->Node(18).connecting);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 2);
}

TEST_F(NcmhTest, ANodeMissingFromFourMapsGetsOneTest) {
  Connect(18);
  Map(17, {{18, 1, 0}});
  for (int map = 1; map <= 6; ++map) {
    std::vector<Out> out = Map(17, {});
    EXPECT_EQ(CountTo(out, NodeMac(0, 18), kTest), map == 4 ? 1 : 0) << "map " << map;
  }
  EXPECT_TRUE(ncs->Node(18).connected);  // the manager never drops it itself
  Map(17, {{18, 1, 0}});                 // heard of again: the next silence tests again
  EXPECT_FALSE(ncs->Node(18).test_sent);
  EXPECT_EQ(ncs->Node(18).silence, 0);
}

TEST_F(NcmhTest, ANodeMovedToAnotherSegmentIsDisconnectedAndConnectedThere) {
  Connect(18);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 2);
  std::vector<Out> out = Map(17, {{18, 1, 2}});
  EXPECT_EQ(CountTo(out, NodeMac(0, 18), kDisc), 1);
  EXPECT_EQ(CountTo(out, NodeMac(2, 18), kSabme), 1);
  EXPECT_FALSE(ncs->Node(18).connected);
  EXPECT_TRUE(ncs->Node(18).connecting);
  EXPECT_EQ(ncs->Node(18).request_ipb, 2);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 1);
}

TEST_F(NcmhTest, AMapWithTheOwnNodeOnAWrongSegmentChangesNothing) {
  Connect(18);
  EXPECT_TRUE(Map(17, {{18, 1, 2}, {19, 1, 0}}, 4).empty());
  EXPECT_TRUE(ncs->Node(18).connected);
  EXPECT_FALSE(ncs->Node(19).connecting);
  EXPECT_FALSE(ncs->Node(17).connecting);
  EXPECT_TRUE(ncs->Up());
}

TEST_F(NcmhTest, AMapWithTheOwnNodeDownDisconnectsTheSender) {
  Connect(17);
  Bytes map = StatusMap({{17, 1, 0}});
  map[6 + (127 - 1) * 2] = 0;
  Receive(UI(17, 0, map));
  Drain();
  std::vector<Out> out = Sent();
  EXPECT_EQ(CountTo(out, NodeMac(0, 17), kDisc), 1);
  // Asked for again only once the LLC has let go of the old link.
  EXPECT_EQ(CountTo(out, NodeMac(0, 17), kSabme), 0);
  EXPECT_FALSE(ncs->Node(17).connected);
  EXPECT_FALSE(ncs->Node(17).header);
}

TEST_F(NcmhTest, AcceptedLinksAndTheirLoss) {
  Connect(18, 3);
  EXPECT_EQ(ncs->Manager()->SegmentCount(3), 1);
  EXPECT_TRUE(ncs->Manager()->SegmentInUse(3));
  // The same node from another segment: refused, and its link tested.
  Receive(U(18, 4, 0x6F));
  Drain();
  std::vector<Out> out = Sent();
  EXPECT_EQ(CountTo(out, NodeMac(4, 18), 0x0F), 1);  // DM
  EXPECT_EQ(CountTo(out, NodeMac(3, 18), kTest), 1);
  EXPECT_TRUE(Logged("NCS SENDING Test 2"));
  // The node's DISC.
  Receive(U(18, 3, kDisc));
  ASSERT_TRUE(Until([&] { return !ncs->Node(18).connected; }));
  EXPECT_EQ(ncs->Manager()->SegmentCount(3), 0);
  EXPECT_FALSE(ncs->Manager()->SegmentInUse(3));
  // The header goes once the LLC has let go of the link, a step later.
  EXPECT_TRUE(Until([&] { return ncs->Node(18).header == nullptr; }));
}

TEST_F(NcmhTest, ALocalResetAsksForAResetAndItsConfirmationConnectsAgain) {
  Connect(18);
  // The node rejects a frame: the LLC gives up on the link.
  Receive(Frame(NodeMac(0, 127), NodeMac(0, 18), 4, 5, {0x87}, {0, 0, 0, 0, 1}));
  ASSERT_TRUE(Until([&] { return ncs->Node(18).resetting; }));
  EXPECT_FALSE(ncs->Node(18).connected);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 1);
  std::vector<Out> out = SentUntil([&](const std::vector<Out>& o) { return CountTo(o, NodeMac(0, 18), kSabme) > 0; });
  EXPECT_EQ(CountTo(out, NodeMac(0, 18), kSabme), 1);
  Receive(Frame(NodeMac(0, 127), NodeMac(0, 18), 4, 5, {0x63}, {}));  // UA
  ASSERT_TRUE(Until([&] { return ncs->Node(18).connected.load(); }));
  EXPECT_FALSE(ncs->Node(18).resetting);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 2);
}

TEST_F(NcmhTest, ARemoteResetIsAnsweredAndTheNodeStaysConnected) {
  Connect(18);
  Receive(U(18, 0, kSabme));  // the node resets the link
  std::vector<Out> out = SentUntil([&](const std::vector<Out>& o) { return CountTo(o, NodeMac(0, 18), 0x63) > 0; });
  EXPECT_EQ(CountTo(out, NodeMac(0, 18), 0x63), 1);  // UA
  Drain();
  EXPECT_TRUE(ncs->Node(18).connected);
  EXPECT_EQ(ncs->Manager()->SegmentCount(0), 2);
}

TEST_F(NcmhTest, TheReportAtStartAndEveryTwentiethWait) {
  ASSERT_TRUE(Until([&] { return Reports().size() == 1; }));
  EXPECT_EQ(Reports()[0], std::make_pair(0, 0));
  wait.timeouts = 19;
  ASSERT_TRUE(Until([&] { return wait.waited == 19; }));
  Sleep(50);
  EXPECT_EQ(Reports().size(), 1u);  // nothing before the twentieth
  wait.timeouts = 1;
  ASSERT_TRUE(Until([&] { return Reports().size() == 2; }));
  EXPECT_EQ(Reports()[1], std::make_pair(0, 0));
}

TEST_F(NcmhTest, TheReportNamesUpToTwoActiveNodes) {
  ASSERT_TRUE(Until([&] { return Reports().size() == 1; }));
  // Node 17 is heard (its map), 18 and 19 are up in the map.
  Receive(UI(17, 0, StatusMap({{18, 1, 0}, {19, 1, 0}})));
  ASSERT_TRUE(Until([&] { return Reports().size() >= 2; }));
  EXPECT_EQ(Reports()[1], std::make_pair(17, 18));
  EXPECT_TRUE(Logged("-------------------In statusmap Node :"));
  EXPECT_TRUE(Logged("---------------------------Wdog     Node : 17"));
}

}  // namespace
