/*
 * Drives one LLC station through its requests, received frames and timer ticks, and checks what
 * comes out: frames sent, confirmations, calls to the users of registered SAPs, frames handed to
 * the links, log entries and counters. A station starts disabled, must pass a check with five XIDs
 * before it is enabled, and only then accepts registrations, which is why tests call Enable and
 * then Register. Sent and Next hand out what has gathered since the last call, whereas Calls also
 * returns indications seen earlier in the test, so the order of these calls decides what a later
 * check sees.
 */
#include "stationtest.h"

namespace {

const Bytes kXid = {0x03, 0x81, 0x00};

// Recognizes an XID command that the station addresses to itself, with its own address as both
// destination and source. The length field is 6, three LLC header bytes plus the three of kXid, so
// 14 + 6 = 20 bytes are in use; the other 44 up to 64 are padding and are not looked at.
bool IsXidToOwn(const Bytes& frame) {
  Bytes own(kOwnMac, kOwnMac + 6);
  return frame.size() == 64 && Bytes(frame.begin(), frame.begin() + 6) == own &&
         Bytes(frame.begin() + 6, frame.begin() + 12) == own && frame[12] == 0 && frame[13] == 6 && frame[14] == 0 &&
         frame[15] == 0 && frame[16] == 0xAF && Bytes(frame.begin() + 17, frame.begin() + 20) == kXid;
}

// Time moves only by timers.Tick, so the schedule is exact: XIDs are due at ticks 0, 10, 20, 30
// and 40, and the expiry in the fiftieth tick brings the confirmation instead of a sixth XID.
TEST_F(StationTest, EnableSendsFiveXidsThreeHundredMsApartThenComesUp) {
  EXPECT_EQ(station->State(), kStationDisabled);
  station->ML_Enable_Req(kOwnMac);
  EXPECT_TRUE(Logged("EnblReq"));
  EXPECT_EQ(station->State(), kStationChecking);
  EXPECT_EQ(memcmp(station->OwnMac(), kOwnMac, 6), 0);
  StationIndication payload;
  EXPECT_EQ(Next(payload), 0);  // no answer while the check runs
  int xids = 0;
  for (int tick = 0; tick < 50; ++tick) {
    for (const Bytes& frame : Sent()) {
      EXPECT_TRUE(IsXidToOwn(frame)) << tick;
      // One at the request, then one at each of the first four expiries:
      // a 300 ms timer fires at its tenth tick.
      EXPECT_EQ(tick, xids * 10) << xids;
      ++xids;
    }
    EXPECT_EQ(Next(payload), 0) << tick;
    timers.Tick();
  }
  EXPECT_EQ(xids, 5);
  ASSERT_EQ(Next(payload), kEnableCfm);
  EXPECT_EQ(payload.result, 0);
  EXPECT_TRUE(Logged("SENDING NCS Message ML_Enable_Cfm(Up)"));
  EXPECT_EQ(station->State(), kStationEnabled);
  // The statistics start again as the station comes up.
  EXPECT_EQ(station->L_Stat_Req().counter[1], 0);
  Ticks(20);
  EXPECT_TRUE(Sent().empty());
}

// Result 4 refuses the address, 3 means that a check is running, 5 that the station is enabled
// already, and 0 that it came up.
TEST_F(StationTest, EnableAnswersInProgressRefusedAndAlreadyEnabled) {
  const uint8_t kNull[6] = {}, kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kGroup[6] = {0x01};
  StationIndication payload;
  for (const uint8_t* refused : {kNull, kBroadcast, kGroup}) {
    station->ML_Enable_Req(refused);
    ASSERT_EQ(Next(payload), kEnableCfm);
    EXPECT_EQ(payload.result, 4);
    EXPECT_EQ(station->State(), kStationDisabled);
  }
  EXPECT_TRUE(Sent().empty());
  station->ML_Enable_Req(kOwnMac);
  // The second request is answered at once and does not disturb the first, whose check still ends
  // after fifty ticks with result 0.
  station->ML_Enable_Req(kOwnMac);
  ASSERT_EQ(Next(payload), kEnableCfm);
  EXPECT_EQ(payload.result, 3);
  Ticks(50);
  ASSERT_EQ(Next(payload), kEnableCfm);
  EXPECT_EQ(payload.result, 0);
  // The state is looked at before the address: kGroup gives 5 here, although it gives 4 while the
  // station is disabled.
  for (const uint8_t* any : {kOwnMac, kGroup}) {
    station->ML_Enable_Req(any);
    ASSERT_EQ(Next(payload), kEnableCfm);
    EXPECT_EQ(payload.result, 5);
  }
}

TEST_F(StationTest, DuringTheCheckXidIsAnsweredTestIsNotAndAnXidResponseIsOnlyLogged) {
  station->ML_Enable_Req(kOwnMac);
  // Drops the first XID of the check, so that the next Sent holds the reply alone.
  Sent();
  Receive(NodeFrame(0, 0, {0xBF}, kXid));  // XID command with P to SAP 0
  std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 6), Bytes(kNodeMac, kNodeMac + 6));
  EXPECT_EQ(Bytes(sent[0].begin() + 6, sent[0].begin() + 12), Bytes(kOwnMac, kOwnMac + 6));
  EXPECT_EQ(sent[0][15], 1);     // a response from SAP 0
  EXPECT_EQ(sent[0][16], 0xBF);  // XID with F
  EXPECT_EQ(Bytes(sent[0].begin() + 17, sent[0].begin() + 20), kXid);
  Receive(NodeFrame(0, 0, {0xE3}));  // TEST: not while checking
  EXPECT_TRUE(Sent().empty());
  // Another station answers the check from its own node.
  Logged("");
  Receive(NodeFrame(0, 1, {0xAF}, kXid));
  EXPECT_TRUE(Logged("Duplicate Adress exist, IndMacAdr := NullMacAdr should be set"));
  Ticks(50);
  StationIndication payload;
  ASSERT_EQ(Next(payload), kEnableCfm);
  EXPECT_EQ(payload.result, 0);
  Sent();
  Receive(NodeFrame(0, 0, {0xF3}));  // TEST with P, enabled
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][16], 0xF3);
  EXPECT_EQ(sent[0][13], 3);  // empty
  EXPECT_TRUE(links.frames.empty());
}

TEST_F(StationTest, RegistrationResults) {
  StationIndication payload;
  station->ML_Reg_Req(4, Handler, this);
  ASSERT_EQ(Next(payload), kRegCfm);
  EXPECT_EQ(payload.result, 1);  // not enabled
  Enable();
  // The rows run against one station and build on each other: SAP 4 succeeds once, and the same
  // row repeated gives 2. The null handler and null value come earlier, while SAP 4 is still free.
  struct Case {
    uint8_t sap;
    LlcHandler handler;
    void* value;
    uint8_t result;
  } cases[] = {
      {9, Handler, this, 3}, {0, Handler, this, 3}, {4, nullptr, this, 3}, {4, Handler, nullptr, 3},
      {4, Handler, this, 0}, {4, Handler, this, 2}, {8, Handler, this, 0},
  };
  for (const Case& c : cases) {
    station->ML_Reg_Req(c.sap, c.handler, c.value);
    ASSERT_EQ(Next(payload), kRegCfm) << (int)c.sap;
    EXPECT_EQ(payload.result, c.result) << (int)c.sap;
    EXPECT_EQ(payload.sap, c.sap);
    EXPECT_EQ(payload.max_size, 1496);
  }
  EXPECT_TRUE(station->Registered(4));
  EXPECT_FALSE(station->Registered(9));
}

TEST_F(StationTest, ConnectionlessServiceOfARegisteredSap) {
  Enable();
  Register(4);
  Bytes info = {1, 2, 3, 4, 5, 6, 7};
  Receive(NodeFrame(4, 4, {0xBF}));  // XID command with P
  Receive(NodeFrame(4, 4, {0xE3}, info));
  std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][14], 4);
  EXPECT_EQ(sent[0][15], 5);
  EXPECT_EQ(sent[0][16], 0xBF);
  EXPECT_EQ(Bytes(sent[0].begin() + 17, sent[0].begin() + 20), kXid);
  EXPECT_EQ(sent[1][16], 0xE3);
  EXPECT_EQ(sent[1][13], 3 + 7);
  EXPECT_EQ(Bytes(sent[1].begin() + 17, sent[1].begin() + 24), info);  // echoed
  Receive(NodeFrame(4, 5, {0xAF}, kXid));        // XID response: 12
  Receive(NodeFrame(4, 5, {0xE3}, info));        // TEST response: 3
  Receive(NodeFrame(4, 4, {0x03}, info));        // UI: 0
  Receive(NodeFrame(4, 4, {0x13}, info));        // UI with P: never
  Receive(NodeFrame(4, 4, {0x7F}));              // SABME: the links'
  Receive(NodeFrame(4, 4, {0x02, 0x04}, info));  // I: the links'
  Receive(NodeFrame(4, 5, {0x01, 0x03}));        // RR: the links'
  Receive(NodeFrame(0, 4, {0x01, 0x03}));        // RR to the null SAP: dropped
  Receive(NodeFrame(6, 4, {0x03}, info));        // an unregistered SAP
  std::vector<Indication> got = Calls(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, kIndXid);
  EXPECT_EQ(got[1].code, kIndTest);
  EXPECT_EQ(got[2].code, kIndUData);
  EXPECT_EQ(got[2].count, 0);
  // The UI's header as received, its information field, and the frame's
  // place in the receive block.
  EXPECT_EQ(Bytes(got[2].address.begin(), got[2].address.begin() + 6), Bytes(kOwnMac, kOwnMac + 6));
  EXPECT_EQ(got[2].address[14], 4);
  // The user gets a pointer into the receive block, not a copy: 17 bytes past the frame's start,
  // after two addresses, the length, DSAP, SSAP and one control byte.
  EXPECT_EQ(got[2].data, station->Rx().Block() + got[2].offset + 17);
  EXPECT_EQ(Bytes(got[2].data, got[2].data + 7), info);
  EXPECT_EQ(got[2].offset % kRxSlotSize, 0);
  ASSERT_EQ(links.frames.size(), 3u);
  EXPECT_EQ(links.frames[0][16], 0x7F);
  EXPECT_EQ(links.frames[1][16], 0x02);
  // DSAP, SSAP, two control bytes and seven of information make 11. The low byte comes first here,
  // while frames sent carry the high byte first.
  EXPECT_EQ(links.frames[1][12] | (links.frames[1][13] << 8), 11);  // host order in the copy
  EXPECT_EQ(links.frames[2][16], 0x01);
  EXPECT_EQ(links.offsets[1], links.offsets[0] + kRxSlotSize);
  EXPECT_TRUE(Sent().empty());
  LLCStatisticsRecord stats = station->L_Stat_Req();
  EXPECT_EQ(stats.counter[5], 2);      // I and UI received (the UI with P and to SAP 6 were dropped)
  EXPECT_EQ(stats.counter[3], 7 + 7);  // their information bytes
  // The XID and TEST commands, the two responses, SABME and both RRs make seven, so the RR to the
  // null SAP is counted although it is dropped.
  EXPECT_EQ(stats.counter[10], 7);     // S and U received
  EXPECT_TRUE(Logged("Statistics requested"));
}

// The index is the second byte of kFx: 0x05 gives 5, and 0x02 later gives 2. It is stored even
// while the station is disabled, and ML_Ipb_Req is answered in that state too.
TEST_F(StationTest, IfxRdyStoresTheIpbAndTellsTheSapsOnceEnabled) {
  const uint8_t kFx[6] = {0x40, 0x05, 0x11, 0, 0, 0};
  Receive(NodeFrame(0, 0, {0x39}, {}, kOwnMac, kFx));
  EXPECT_EQ(station->IpbIndex(), 5);
  station->ML_Ipb_Req();
  StationIndication payload;
  ASSERT_EQ(Next(payload), kIpbCfm);
  EXPECT_EQ(payload.ipb_index, 5);
  EXPECT_EQ(payload.reserved[0] | payload.reserved[1], 0);
  Enable();
  Register(4);
  Register(8);
  const uint8_t kFx2[6] = {0x40, 0x02, 0x11, 0, 0, 0};
  Receive(NodeFrame(0, 0, {0x39}, {}, kOwnMac, kFx2));
  std::vector<Indication> got = Calls(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, kIndNewIpb);
  EXPECT_EQ(got[1].code, kIndNewIpb);
  EXPECT_EQ(station->IpbIndex(), 2);
  EXPECT_TRUE(Sent().empty());
}

// Head and data may hold 1496 bytes together, and a frame shorter than 64 bytes is padded to 64:
// 17 + 47 is exactly 64, 46 needs one byte of padding and 48 gives 65.
TEST_F(StationTest, UDataLengthsSapAndPadding) {
  Enable();
  Register(4);
  Bytes data(1496, 0x5A);
  FrameHeader header = {};
  memcpy(header.destination, kNodeMac, 6);
  memcpy(header.source, kOwnMac, 6);
  header.dsap = 4;
  header.ssap = 4;
  // Head and data are checked one by one as well as in sum: -1 and 10 would add up to an allowed
  // 9, yet the result is 8.
  struct Case {
    int head, data;
    uint8_t result;
    int sent;  // its send length, 0 when nothing went
  } cases[] = {
      {0, 1496, 0, 17 + 1496}, {10, 1486, 0, 17 + 1496}, {0, 1497, 8, 0}, {1, 1496, 8, 0},
      {-1, 10, 8, 0},          {10, -1, 8, 0},           {0, 47, 0, 64}, {0, 46, 0, 64},
      {0, 48, 0, 65},          {0, 0, 0, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(station->L_UData_Req(&header, data.data(), c.head, data.data(), c.data), c.result) << c.head << " " << c.data;
    std::vector<Bytes> sent = Sent();
    if (!c.sent) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ((int)sent[0].size(), c.sent);
    // The length counts three LLC bytes and the information but no padding: an empty request gives
    // 3 in a 64-byte frame.
    int length = c.head + c.data + 3;
    EXPECT_EQ((sent[0][12] << 8) | sent[0][13], length);
    const uint8_t* field = (const uint8_t*)&header.length;
    EXPECT_EQ((field[0] << 8) | field[1], length);  // written into the caller's header
    EXPECT_EQ(sent[0][16], 0x03);
  }
  header.ssap = 6;
  EXPECT_EQ(station->L_UData_Req(&header, nullptr, 0, data.data(), 10), 5);
  EXPECT_EQ(station->L_Test_Req(&header, data.data(), 10), 5);
  header.ssap = 4;
  EXPECT_EQ(station->L_Test_Req(&header, data.data(), 10), 0);
  std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][15], 4);  // a command
  EXPECT_EQ(sent[0][16], 0xE3);
  EXPECT_EQ(sent[0][13], 13);
  // A ring that stays full refuses the UI frame.
  for (int i = 0; i < kTxSlots; ++i) station->Tx().At(i).filled = true;
  EXPECT_EQ(station->L_UData_Req(&header, nullptr, 0, data.data(), 10), 2);
  for (int i = 0; i < kTxSlots; ++i) station->Tx().At(i).filled = false;
}

TEST_F(StationTest, UnregisterEndsTheSapsLinksAndTellsItsUser) {
  Enable();
  Register(4);
  station->L_Unreg_Req(4);
  EXPECT_TRUE(Logged("UnRegReq"));
  ASSERT_EQ(links.unregistered.size(), 1u);
  EXPECT_EQ(links.unregistered[0].first, Bytes(kOwnMac, kOwnMac + 6));
  EXPECT_EQ(links.unregistered[0].second, 4);
  std::vector<Indication> got = Calls(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kIndUnreg);
  EXPECT_EQ(got[0].address[15], 4);
  EXPECT_FALSE(station->Registered(4));
  Receive(NodeFrame(4, 4, {0x03}, {1}));
  // The count of 1 below shows that a repeated request does not reach the links.
  station->L_Unreg_Req(4);  // no longer registered: nothing
  EXPECT_EQ(links.unregistered.size(), 1u);
  Register(4);
}

TEST_F(StationTest, DisableUnregistersEverySapAndAlwaysAnswers) {
  StationIndication payload;
  station->ML_Disabl_Req();
  ASSERT_EQ(Next(payload), kDisablCfm);
  Enable();
  Register(4);
  Register(7);
  station->ML_Disabl_Req();
  ASSERT_EQ(Next(payload), kDisablCfm);
  EXPECT_TRUE(Logged("SENDING NCS Message ML_Disabl_Cfm"));
  EXPECT_EQ(station->State(), kStationDisabled);
  const uint8_t kNull[6] = {};
  // The own address is cleared, and each of the two SAPs is ended both towards the links and
  // towards its user. Registration is then refused with 1, as before the first enable.
  EXPECT_EQ(memcmp(station->OwnMac(), kNull, 6), 0);
  ASSERT_EQ(links.unregistered.size(), 2u);
  EXPECT_EQ(Calls(2).size(), 2u);
  station->ML_Reg_Req(4, Handler, this);
  ASSERT_EQ(Next(payload), kRegCfm);
  EXPECT_EQ(payload.result, 1);
  // Enabled again: the check runs as before.
  station->ML_Enable_Req(kOwnMac);
  Ticks(50);
  ASSERT_EQ(Next(payload), kEnableCfm);
  EXPECT_EQ(payload.result, 0);
}

// Before ML_SetGroupMac the station takes kGroupA and ignores kGroupB; afterwards it is the other
// way round. A new pattern thus replaces the earlier one instead of adding to it.
TEST_F(StationTest, GroupPatternChoosesTheFramesTaken) {
  Enable();
  Register(4);
  const uint8_t kGroupA[6] = {0xC1, 0x00, 0xFF, 0, 0, 0}, kGroupB[6] = {0xC3, 0x00, 0xFE, 0, 0, 0};
  Receive(NodeFrame(4, 4, {0x03}, {1}, kGroupA));
  EXPECT_EQ(Calls(1).size(), 1u);
  Receive(NodeFrame(4, 4, {0x03}, {1}, kGroupB));
  station->ML_SetGroupMac(kGroupB);
  Receive(NodeFrame(4, 4, {0x03}, {1}, kGroupA));
  Receive(NodeFrame(4, 4, {0x03}, {2}, kGroupB));
  // Calls still includes the first frame, so two are expected from four received. The information
  // byte 2 tells that the second is the last frame and not one of those ignored.
  std::vector<Indication> got = Calls(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].data[0], 2);
}

TEST_F(StationTest, IndicationsAreLoggedByName) {
  Enable();
  Register(4);
  Receive(NodeFrame(4, 4, {0x03}, {1}));
  Calls(1);
  std::string name = "CallUser: Type1 packet received";
  name.resize(10 + 42, ' ');
  EXPECT_TRUE(Logged(name));
  Receive(NodeFrame(4, 4, {0x03}, {1}));
  Calls(2);
  std::vector<LogEntry> taken;
  TakeLogEntries(taken);
  ASSERT_FALSE(taken.empty());
  EXPECT_STREQ(taken[0].text, "UI      ?");  // every frame received, by name
}

// The temporary frame lives until Receive returns, as it belongs to the same full expression.
DWORD WINAPI ReceiveOnThread(LPVOID test) {
  ((StationTest*)test)->station->Receive(NodeFrame(4, 4, {0x03}, {9}).data(), 64);
  return 0;
}

// Ten ticks are just enough for the 300 ms XID timer to expire once.
DWORD WINAPI TickOnThread(LPVOID test) {
  StationTest* self = (StationTest*)test;
  for (int i = 0; i < 10; ++i) self->timers.Tick();
  return 0;
}

// The 200 ms waits are expected to time out: that is how the test sees that the other thread is
// held up by the lock.
TEST_F(StationTest, FramesAndExpiriesWaitForTheLLCLock) {
  Enable();
  Register(4);
  // A request holds the lock: a frame from the receive thread waits.
  EnterCriticalSection(&lock);
  HANDLE thread = CreateThread(nullptr, 0, ReceiveOnThread, this, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 200), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(station->Stats().counter[6], 0);
  LeaveCriticalSection(&lock);
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(station->Stats().counter[6], 1);
  EXPECT_EQ(Calls(1).size(), 1u);
  // The XID timer expires while a request holds the lock; the request
  // disables the station before it lets go, and the expiry comes to
  // nothing.
  station->ML_Disabl_Req();
  StationIndication payload;
  // Empties the queue, so that the kDisablCfm expected at the end can only come from the second
  // disable request.
  while (Next(payload)) {
  }
  station->ML_Enable_Req(kOwnMac);
  Sent();
  EnterCriticalSection(&lock);
  thread = CreateThread(nullptr, 0, TickOnThread, this, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 200), (DWORD)WAIT_TIMEOUT);
  // A critical section may be entered again by the thread that owns it, so this request goes
  // through while the timer thread waits. It must come before the release: otherwise the expiry
  // would send the second XID.
  station->ML_Disabl_Req();
  LeaveCriticalSection(&lock);
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(station->State(), kStationDisabled);
  ASSERT_EQ(Next(payload), kDisablCfm);
  EXPECT_EQ(Next(payload), 0);
}

}  // namespace
