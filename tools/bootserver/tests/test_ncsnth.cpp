// The NCS transport handler on the real station: NCS comes up by itself,
// a refused enable leaves it down, and a new segment takes it down and up
// again there.
#include "ncsfixture.h"

namespace {

TEST_F(NcsTest, ComesUpByItselfOnTheStationsSegment) {
  EXPECT_EQ(ncs->State(), kNthUp);
  EXPECT_EQ(ncs->OwnIpb(), 0);
  EXPECT_EQ(ncs->MaxPacket(), 1496);
  EXPECT_EQ(station->State(), kStationEnabled);
  EXPECT_EQ(Bytes(station->OwnMac(), station->OwnMac() + 6), NodeMac(0, 127));
  EXPECT_EQ(Bytes(station->Group(), station->Group() + 6), GroupMac(0));
  EXPECT_TRUE(station->Registered(4));
  ASSERT_TRUE(ncs->Manager());
  EXPECT_TRUE(ncs->Manager()->SegmentInUse(0));  // the own segment, always
  EXPECT_EQ(ncs->Pool().Free(), kPoolRecords);
  std::unique_ptr<LLCStatisticsRecord> stats(NCS_GetStatistics());
  ASSERT_TRUE(stats);
}

class NcsEnableTest : public NcsTest {
 protected:
  NcsEnableTest() { bring_up = false; }
};

TEST_F(NcsEnableTest, AnEnableRefusedWithResult4LeavesNcsDownInState0) {
  ncs->Start();
  ASSERT_TRUE(Until([&] { return ncs->State() == kNthEnableReq; }));
  StationIndication refused;
  refused.result = 4;
  queues.PostIndication(kEnableCfm, refused);
  ASSERT_TRUE(Until([&] { return ncs->State() == kNthIdle; }));
  Ticks(80);  // the station's own confirmation comes later and is not acted on
  Sleep(300);
  EXPECT_EQ(ncs->State(), kNthIdle);
  EXPECT_FALSE(ncs->Up());
  EXPECT_FALSE(station->Registered(4));
  uint8_t* data = Buffer(Bytes(4, 1));
  RecordingReceiver r;
  ASSERT_EQ(NCS_ReservePort(&r, 5, false), 0);
  EXPECT_EQ(NCS_SendOwn(1, 5, 5, 4, data, 17), kNcsFailed);
  EXPECT_TRUE(data);
  NcsFree(data);
}

TEST_F(NcsTest, ANewSegmentTakesNcsDownAndBringsItUpThere) {
  Connect(17);
  // The station learns IPB 5 from the interface-ready frame.
  Receive(Frame(NodeMac(0, 127), NodeMac(5, 17), 0, 0, {0x39}, {}));
  ASSERT_TRUE(Until([&] {
    timers.Tick();
    return ncs->Up() && ncs->OwnIpb() == 5;
  })) << "state " << ncs->State();
  EXPECT_EQ(ncs->State(), kNthUp);
  EXPECT_EQ(Bytes(station->OwnMac(), station->OwnMac() + 6), NodeMac(5, 127));
  EXPECT_EQ(Bytes(station->Group(), station->Group() + 6), GroupMac(5));
  EXPECT_FALSE(ncs->Node(17).connected);
  EXPECT_TRUE(ncs->Manager()->SegmentInUse(5));
  EXPECT_FALSE(ncs->Manager()->SegmentInUse(0));
}

TEST_F(NcsTest, AnUnregistrationNcsDidNotAskForTakesItDown) {
  Connect(17);
  station->L_Unreg_Req(4);
  ASSERT_TRUE(Until([&] { return !ncs->Up() && !ncs->Manager(); }));
  EXPECT_FALSE(ncs->Node(17).connected);
  // It asks for the segment again; the station, still enabled, refuses the
  // enable and NCS stays down.
  ASSERT_TRUE(Until([&] { return ncs->State() == kNthIdle; }));
  uint8_t* data = Buffer(Bytes(4, 1));
  RecordingReceiver r;
  ASSERT_EQ(NCS_ReservePort(&r, 5, false), 0);
  EXPECT_EQ(NCS_SendOwn(1, 5, 5, 4, data, 17), kNcsFailed);
  NcsFree(data);
}

}  // namespace
