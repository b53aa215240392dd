// Set-up, disconnection, reset and the requests' results of type 2 links.
#include "linkfixture.h"

namespace {

// A link asked for by the remote waits in CONN until the user accepts it, and UA goes out at that
// point, with F for the P of the SABME. Source SAP 4 goes out as 5 because of the response bit,
// and the length 3 is dsap, ssap and control.
TEST_F(LinkTest, SabmeWithPAcceptedByConRspIsAnsweredUaWithF) {
  Feed(U(0x6F, false, true));
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].code, kIndConnect);
  EXPECT_EQ(host.got[0].sap, 4);
  EXPECT_EQ(memcmp(host.got[0].address.remote, kNode, 6), 0);
  EXPECT_EQ(memcmp(host.got[0].address.local, host.own, 6), 0);
  EXPECT_EQ(State(), kLinkConn);
  EXPECT_TRUE(Taken().empty());  // the user answers, not the link
  host.got.clear();
  LinkStation* link = nullptr;
  EXPECT_EQ(links->L_Con_Rsp(&header, &link), 0);
  EXPECT_EQ(link, links->Find(header));
  EXPECT_EQ(State(), kLinkNormal);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), 0x63 | R | PF);
  EXPECT_EQ(memcmp(sent[0].bytes.data(), kNode, 6), 0);
  EXPECT_EQ(memcmp(sent[0].bytes.data() + 6, host.own, 6), 0);
  EXPECT_EQ(sent[0].bytes[14], 4);
  EXPECT_EQ(sent[0].bytes[15], 5);
  EXPECT_EQ(sent[0].Length(), 3);
  EXPECT_EQ(sent[0].bytes.size(), 64u);
  // The next SABME on the link is a reset by the remote.
  Feed(U(0x6F, false, false));
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndResetRemote});
  EXPECT_EQ(State(), kLinkResetCheck);
  // A reset by the remote also waits for the user: the link stays in RESET_CHECK until this call
  // sends the UA, without F since that SABME had no P.
  links->L_Reset_Rsp(&header);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x63 | R});
  EXPECT_EQ(State(), kLinkNormal);
}

// Apart from its destination this is the SABME that makes a link in the test above. Neither a link
// nor an indication may come of it.
TEST_F(LinkTest, SabmeForAnotherAddressMakesNoLink) {
  std::vector<uint8_t> f = U(0x6F, false, true);
  f[0] = 0xC1;  // the group
  f[2] = 0xFF;
  Feed(f);
  EXPECT_EQ(links->Count(), 0);
  EXPECT_TRUE(host.got.empty());
}

TEST_F(LinkTest, ConReqResults) {
  LinkStation* link = nullptr;
  EXPECT_EQ(links->L_Con_Req(nullptr, &link), 8);
  // The link pointer must be null on entry. The cast just supplies some non-null value.
  LinkStation* set = (LinkStation*)&header;
  EXPECT_EQ(links->L_Con_Req(&header, &set), 8);
  FrameHeader other = header;
  other.ssap = 6;
  EXPECT_EQ(links->L_Con_Req(&other, &link), 5);
  other = header;
  // Result 6 stands for a source address other than the header's here, and below for a second
  // request while the link already exists.
  other.source[2] = 0x12;
  EXPECT_EQ(links->L_Con_Req(&other, &link), 6);
  EXPECT_TRUE(Taken().empty());
  ASSERT_EQ(links->L_Con_Req(&header, &link), 0);
  EXPECT_EQ(link, links->Find(header));
  EXPECT_EQ(State(), kLinkSetup);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x6F | C});
  LinkStation* again = nullptr;
  EXPECT_EQ(links->L_Con_Req(&header, &again), 6);
  Feed(U(0x63, true, false));
  EXPECT_EQ(State(), kLinkNormal);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndConnectCfm});
}

TEST_F(LinkTest, ConRspResults) {
  // Starts non-null on purpose: a refused response has to set the caller's pointer to null.
  LinkStation* link = (LinkStation*)&header;
  FrameHeader other = header;
  other.ssap = 6;
  EXPECT_EQ(links->L_Con_Rsp(&other, &link), 5);
  EXPECT_EQ(link, nullptr);
  link = (LinkStation*)&header;
  // The SAP is registered but there is no link to accept, hence 3 and not 5.
  EXPECT_EQ(links->L_Con_Rsp(&header, &link), 3);
  EXPECT_EQ(link, nullptr);
  Connected();
  link = (LinkStation*)&header;
  EXPECT_EQ(links->L_Con_Rsp(&header, &link), 7);  // in NORMAL already
  EXPECT_EQ(link, nullptr);
}

TEST_F(LinkTest, SetupGivesUpAfterEightRetriesWithDm) {
  LinkStation* link = nullptr;
  ASSERT_EQ(links->L_Con_Req(&header, &link), 0);
  // The first SABME has already gone out with the request, so it is counted before the clock runs.
  int sabmes = (int)Taken().size();
  // Twenty acknowledge times leave room for the first SABME and its eight retries, and end the
  // loop even if the link does not go away.
  for (int tick = 0; tick < 20 * TicksFor(kAckTimMs) && links->Count(); ++tick) {
    Ticks(1);
    for (const Sent& s : Taken()) {
      if (s.Code() == 0x6F) ++sabmes;
      else EXPECT_EQ(s.Code(), 0x0F | R);  // DM, F as owed (none)
    }
  }
  EXPECT_EQ(sabmes, 9);  // the first and eight retries
  EXPECT_EQ(links->Count(), 0);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndDisconnect});
}

// The remote's SABME is answered with UA at once, but the link stays in SETUP because its own
// SABME is still unanswered. When the acknowledge time runs out, the link goes to NORMAL and
// confirms to the user instead of sending another SABME.
TEST_F(LinkTest, SabmeCrossingInSetupConfirmsAtAckTim) {
  LinkStation* link = nullptr;
  ASSERT_EQ(links->L_Con_Req(&header, &link), 0);
  Taken();
  Feed(U(0x6F, false, true));
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x63 | R | PF});
  EXPECT_EQ(State(), kLinkSetup);
  Ticks(TicksFor(kAckTimMs));
  EXPECT_EQ(State(), kLinkNormal);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndConnectCfm});
  EXPECT_TRUE(Taken().empty());
}

TEST_F(LinkTest, DisconnectionFromEitherSide) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    std::vector<int> answer;
  } cases[] = {
      {"DISC c1", U(0x43, false, true), {0x63 | R | PF}},
      {"DISC c0", U(0x43, false, false), {0x63 | R}},
      {"DM r0", U(0x0F, true, false), {}},
  };
  // Each case ends its link, so Connected has to make a new one every time round.
  for (const Case& c : cases) {
    Connected();
    Feed(c.frame);
    EXPECT_EQ(TakenCodes(), c.answer) << c.what;
    EXPECT_EQ(host.Codes(), std::vector<int>{kIndDisconnect}) << c.what;
    EXPECT_EQ(links->Count(), 0) << c.what;
  }
  // No link: DISC gets DM with its P as F, a poll too; other frames nothing.
  Feed(U(0x43, false, true));
  Feed(S(0x01, false, 0, true));
  Feed(S(0x01, false, 0, false));
  Feed(I(true, 0, 0, true));
  // Four frames bring two answers: the DISC and the poll get DM with F, the other two get none.
  EXPECT_EQ(TakenCodes(), (std::vector<int>{0x0F | R | PF, 0x0F | R | PF}));
}

TEST_F(LinkTest, DiscReqSendsDiscAndEndsOnUaWithoutTelling) {
  // From NORMAL, and from SETUP (a UA for the SABME that crossed the DISC).
  for (bool setup : {false, true}) {
    LinkStation* link = nullptr;
    if (setup) {
      ASSERT_EQ(links->L_Con_Req(&header, &link), 0);
      Taken();
    } else {
      link = Connected();
    }
    // The caller's pointer is cleared at once, though the link lives on in DCONN until the UA
    // arrives. The user asked for the end, so no indication follows.
    links->L_Disc_Req(&header, &link);
    EXPECT_EQ(link, nullptr) << setup;
    EXPECT_EQ(State(), kLinkDConn) << setup;
    EXPECT_EQ(TakenCodes(), std::vector<int>{0x43 | C}) << setup;
    Feed(U(0x63, true, false));
    EXPECT_EQ(links->Count(), 0) << setup;
    EXPECT_TRUE(host.got.empty()) << setup;
  }
}

// The user hears nothing here either, unlike in the set-up that gives up, which reports a
// disconnection.
TEST_F(LinkTest, DisconnectNotAnsweredEndsAfterEightRetries) {
  LinkStation* link = Connected();
  links->L_Disc_Req(&header, &link);
  int discs = 0;
  for (int tick = 0; tick < 20 * TicksFor(kAckTimMs) && links->Count(); ++tick) {
    Ticks(1);
    for (const Sent& s : Taken()) discs += s.Code() == 0x43;
  }
  EXPECT_EQ(discs, 9);  // the first and eight retries
  EXPECT_EQ(links->Count(), 0);
  EXPECT_TRUE(host.got.empty());
}

// Disconnecting in CONN refuses the remote's request. The DM carries the F owed for the SABME's P,
// and the link goes at once, with no DISC and no wait for an answer.
TEST_F(LinkTest, DiscReqInConnAnswersDm) {
  Feed(U(0x6F, false, true));
  host.got.clear();
  LinkStation* link = links->Find(header);
  links->L_Disc_Req(&header, &link);
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x0F | R | PF});
  EXPECT_EQ(links->Count(), 0);
}

TEST_F(LinkTest, ResetRequestedByTheServer) {
  EXPECT_EQ(links->L_Reset_Req(&header), 3);
  FrameHeader other = header;
  other.ssap = 6;
  EXPECT_EQ(links->L_Reset_Req(&other), 5);
  LinkStation* link = Connected();
  // Three frames move the send variables away from 0, so the check after the reset can tell
  // whether they were cleared.
  SendData(link, 3);
  Taken();
  EXPECT_EQ(links->L_Reset_Req(&header), 0);
  EXPECT_EQ(State(), kLinkReset);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x6F | C});
  // A second request while the first waits for its UA is refused.
  EXPECT_EQ(links->L_Reset_Req(&header), 7);
  Feed(U(0x63, true, false));
  EXPECT_EQ(State(), kLinkNormal);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndResetCfm});
  // The variables start again from 0: the next frame is N(S) 0.
  SendData(link, 1);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Ns(), 0);
  // The three frames sent before the reset no longer count as outstanding.
  EXPECT_EQ(link->outstanding, 1);
}

// The user gets two indications, the FRMR itself and then the local reset, and the link does
// nothing further until L_Reset_Req. With a SABME from the remote pending, that call sends the UA
// in place of a SABME of its own and is confirmed immediately.
TEST_F(LinkTest, FrmrReceivedWaitsForTheUsersReset) {
  Connected();
  Feed(Frame(true, {0x87}, {0x02, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(host.Codes(), (std::vector<int>{kIndFrmrReceived, kIndResetLocal}));
  EXPECT_EQ(State(), kLinkResetWait);
  // A SABME from the remote meanwhile: the user's reset answers it with UA.
  Feed(U(0x6F, false, true));
  EXPECT_EQ(State(), kLinkResetWait);
  EXPECT_EQ(links->L_Reset_Req(&header), 0);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x63 | R | PF});
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndResetCfm});
  EXPECT_EQ(State(), kLinkNormal);
}

TEST_F(LinkTest, DataReqResults) {
  EXPECT_EQ(links->L_Data_Req(nullptr, data, 2, data, 2), 1);
  LinkStation* link = Connected();
  std::vector<uint8_t> big(kMaxInfo + 1, 0x5A);
  // The limit applies to head and data together: kMaxInfo - 10 + 11 is one byte too many, while
  // the 10 + (kMaxInfo - 10) below just fits.
  EXPECT_EQ(links->L_Data_Req(link, big.data(), kMaxInfo - 10, big.data(), 11), 8);
  // Negative lengths are refused one by one, since their sum can look valid: -1 + 2 is 1.
  EXPECT_EQ(links->L_Data_Req(link, big.data(), -1, big.data(), 2), 8);
  EXPECT_EQ(links->L_Data_Req(link, big.data(), 2, big.data(), -1), 8);
  ASSERT_EQ(links->L_Data_Req(link, big.data(), kMaxInfo - 10, big.data() + 10, 10), 0);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  // Before the information come 14 bytes of addresses and length, dsap, ssap and two control
  // bytes, 18 in all. The length field counts the last four of them.
  EXPECT_EQ(sent[0].bytes.size(), 18u + kMaxInfo);
  EXPECT_EQ(sent[0].Length(), kMaxInfo + 4);
  EXPECT_EQ(sent[0].Code(), 0);
  EXPECT_EQ(stats.counter[1], kMaxInfo);
  EXPECT_EQ(stats.counter[3], 1);
  // Head then data, at least 64 bytes.
  ASSERT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 0);
  sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 64u);
  EXPECT_EQ(sent[0].Length(), 8);
  EXPECT_EQ(sent[0].Ns(), 1);
  EXPECT_EQ(sent[0].Nr(), 0);
  EXPECT_EQ(memcmp(sent[0].bytes.data() + 18, data, 4), 0);
  // The SAP is checked at every request, so a link that still exists does not help once its SAP is
  // gone.
  host.registered[4] = false;
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 5);
  host.registered[4] = true;
  // Remote busy: 4, nothing queued.
  Feed(S(0x05, true, 0, false));
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndBusy});
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 4);
  EXPECT_TRUE(Taken().empty());
  // RR clears it: the two frames are sent again, and the user told.
  Feed(S(0x01, true, 0, false));
  sent = Taken();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Ns(), 0);
  EXPECT_EQ(sent[1].Ns(), 1);
  // Both counters rise by one for each of the two repeated frames.
  EXPECT_EQ(stats.counter[7], 2);
  EXPECT_EQ(stats.counter[10], 2);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndNotBusy});
  // In AWAIT (a poll out): 7.
  Ticks(TicksFor(kAckTimMs));
  // The two frames are still unacknowledged when the time runs out, so the link polls with RR and
  // waits in AWAIT for the answer.
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x01 | C | PF});
  EXPECT_EQ(State(), kLinkAwait);
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 7);
  EXPECT_TRUE(Taken().empty());
  // A link that ended is no link.
  Feed(U(0x43, false, false));
  // The caller still holds the old pointer. It is answered like the null one at the top of the
  // test.
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 1);
}

TEST_F(LinkTest, DataReqWithTheRingFullAnswersOne) {
  LinkStation* link = Connected();
  ring->wait_steps = 2;
  for (int i = 0; i < kTxSlots; ++i) ASSERT_TRUE(ring->Build(header, false, 0xE3, nullptr, 0));
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 1);
  // A frame that found no slot must leave the send variables alone, or the next one would skip a
  // sequence number and the link would wait for an acknowledgement of a frame not sent.
  EXPECT_EQ(link->outstanding, 0);
  EXPECT_EQ(link->vs, 0);
}

TEST_F(LinkTest, ExpiriesWaitWhileTheStationIsDisabled) {
  LinkStation* link = nullptr;
  ASSERT_EQ(links->L_Con_Req(&header, &link), 0);
  Taken();
  host.enabled = false;
  // Three acknowledge times pass without a retry, and the link is neither advanced nor given up.
  Ticks(3 * TicksFor(kAckTimMs));
  EXPECT_TRUE(Taken().empty());
  EXPECT_EQ(State(), kLinkSetup);
}

// The link is still in CONN, so the DM also settles the F owed for the SABME. The user, who gives
// up the SAP, gets no disconnect indication.
TEST_F(LinkTest, UnregisteringTheSapEndsItsLinksWithDm) {
  Feed(U(0x6F, false, true));
  EXPECT_EQ(links->Count(), 1);
  host.got.clear();
  links->Unregister(host.own, 4);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x0F | R | PF});
  EXPECT_EQ(links->Count(), 0);
  EXPECT_TRUE(host.got.empty());
}

TEST_F(LinkTest, StateChangesAreLogged) {
  std::vector<LogEntry> drop;
  TakeLogEntries(drop);
  LogLevels = 0xFFFF;
  Connected();
  std::vector<LogEntry> taken;
  TakeLogEntries(taken);
  LogLevels = 1u << AlwaysMsg;
  std::vector<std::string> states;
  // With the log levels open other entries may come in between, so the state changes are picked
  // out by their prefix of ten characters. The padding after each text is part of the comparison.
  for (const LogEntry& e : taken)
    if (!strncmp(e.text, "NewState: ", 10)) states.push_back(e.text + 10);
  EXPECT_EQ(states, (std::vector<std::string>{"CONN We received connection request       ",
                                               "NORMAL Connection exist                   "}));
}

}  // namespace
