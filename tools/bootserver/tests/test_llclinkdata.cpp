// Data transfer on type 2 links: acknowledgements, the send window,
// rejection and retransmission, polls, frame reject, and the LLC lock.
#include <atomic>
#include <thread>

#include "linkfixture.h"

namespace {

TEST_F(LinkTest, InSequenceFramesAreIndicatedAndAcknowledgedLate) {
  Connected();
  Feed(I(false, 0, 0, false, {0x31, 0x32, 0x33, 0x34}));
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].code, kIndData);
  EXPECT_EQ(host.got[0].data, (std::vector<uint8_t>{0x31, 0x32, 0x33, 0x34}));
  EXPECT_EQ(host.got[0].offset, rx.Offset(1));  // the SABME took slot 0
  EXPECT_EQ(host.got[0].count, 0);
  EXPECT_EQ(host.got[0].address.word, 8);  // the length field: 4 information bytes
  EXPECT_TRUE(Taken().empty());
  Ticks(TicksFor(kAckDelayTimMs) - 1);
  EXPECT_TRUE(Taken().empty());
  Ticks(1);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), 0x01 | R);
  EXPECT_EQ(sent[0].Nr(), 1);
}

TEST_F(LinkTest, FortyUnacknowledgedFramesAreAcknowledgedAtOnce) {
  Connected();
  for (int ns = 0; ns < 39; ++ns) Feed(I(false, (uint8_t)ns, 0, false));
  EXPECT_TRUE(Taken().empty());
  Feed(I(false, 39, 0, false));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), 0x01 | R);
  EXPECT_EQ(sent[0].Nr(), 40);
  Ticks(TicksFor(kAckDelayTimMs));
  EXPECT_TRUE(Taken().empty());  // the delayed acknowledgement went with it
}

TEST_F(LinkTest, AcknowledgementsRideOnFramesAndAreCounted) {
  LinkStation* link = Connected();
  SendData(link, 2);
  Taken();
  // An I frame that acknowledges both: its indication carries the count.
  Feed(I(false, 0, 2, false));
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].code, kIndData);
  EXPECT_EQ(host.got[0].count, 2);
  EXPECT_EQ(link->outstanding, 0);
  host.got.clear();
  // An RR acknowledging one: indication 2.
  SendData(link, 1);
  Feed(S(0x01, true, 3, false));
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].code, kIndAck);
  EXPECT_EQ(host.got[0].count, 1);
  // The acknowledgement goes on the next own I frame, without an RR.
  Feed(I(false, 1, 3, false));
  SendData(link, 1);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 2u);  // the frame of SendData(1) before, and this one
  EXPECT_EQ(sent[1].Ns(), 3);
  EXPECT_EQ(sent[1].Nr(), 2);
  Ticks(TicksFor(kAckDelayTimMs));
  EXPECT_TRUE(Taken().empty());
}

TEST_F(LinkTest, OutOfSequenceFrameGivesRejThenNormal) {
  Connected();
  Feed(I(false, 1, 0, false));
  EXPECT_TRUE(host.got.empty());
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), 0x09 | C);
  EXPECT_EQ(sent[0].Nr(), 0);
  EXPECT_EQ(State(), kLinkReject);
  Feed(I(false, 2, 0, false));  // still missing: ignored in REJECT
  EXPECT_TRUE(Taken().empty());
  EXPECT_TRUE(host.got.empty());
  Feed(I(false, 0, 0, false));
  EXPECT_EQ(State(), kLinkNormal);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndData});
  Feed(I(false, 1, 0, false));
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndData});
  EXPECT_EQ(links->Find(header)->vr, 2);
}

// The rejected frame's FRMR: its control field, V(S), V(R) with its C/R
// bit, the flags.
void ExpectFrmr(const Sent& frmr, int code, std::vector<uint8_t> info) {
  EXPECT_EQ(frmr.Code(), code);
  EXPECT_EQ(frmr.Length(), 8);
  EXPECT_EQ(std::vector<uint8_t>(frmr.bytes.begin() + 17, frmr.bytes.begin() + 22), info);
}

TEST_F(LinkTest, NsBelowTheLastNrSentGivesFrmrWithVAndW) {
  Connected();
  for (uint8_t ns = 0; ns < 3; ++ns) Feed(I(false, ns, 0, false));
  Ticks(TicksFor(kAckDelayTimMs));
  ASSERT_EQ(Taken().size(), 1u);  // RR, N(R) 3
  host.got.clear();
  Feed(I(false, 2, 0, true));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  ExpectFrmr(sent[0], 0x87 | R | PF, {0x04, 0x01, 0x00, 0x06, kFrmrV | kFrmrW});
  EXPECT_EQ(State(), kLinkError);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndFrmrSent});
  // In ERROR a command gets the FRMR again; unanswered, RESET WAIT.
  Feed(S(0x01, false, 0, false));
  sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  ExpectFrmr(sent[0], 0x87 | R, {0x04, 0x01, 0x00, 0x06, kFrmrV | kFrmrW});
  int frmrs = 0;
  for (int tick = 0; tick < 12 * TicksFor(kAckTimMs) && State() == kLinkError; ++tick) {
    Ticks(1);
    for (const Sent& s : Taken()) frmrs += s.Code() == (0x87 | R);
  }
  EXPECT_EQ(frmrs, 8);
  EXPECT_EQ(State(), kLinkResetWait);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndResetLocal});
}

TEST_F(LinkTest, ProtocolViolationsGiveFrmr) {
  std::vector<uint8_t> long_info(1497, 0x11);
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> info;
  } cases[] = {
      {"S frame with information", Frame(false, {0x01, 0x00}, {0x09}), {0x01, 0x00, 0x00, 0x00, kFrmrW | kFrmrX}},
      {"N(R) not sent", S(0x01, true, 5, false), {0x01, 0x0A, 0x00, 0x01, kFrmrZ}},
      {"information over 1,496 bytes", I(false, 0, 0, false, long_info), {0x00, 0x00, 0x00, 0x00, kFrmrY}},
      {"UA on a link", U(0x63, true, false), {0x63, 0x00, 0x00, 0x01, kFrmrW}},
      {"XID response with F, no poll out", U(0xAF, true, true), {0xBF, 0x00, 0x00, 0x01, kFrmrW}},
      {"an unknown U frame", U(0x07, false, false), {0x07, 0x00, 0x00, 0x00, kFrmrW}},
  };
  for (const Case& c : cases) {
    Connected();
    Feed(c.frame);
    std::vector<Sent> sent = Taken();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    ExpectFrmr(sent[0], 0x87 | R, c.info);
    EXPECT_EQ(State(), kLinkError) << c.what;
    EXPECT_EQ(host.Codes(), std::vector<int>{kIndFrmrSent}) << c.what;
    Feed(U(0x43, false, false));
    ASSERT_EQ(links->Count(), 0) << c.what;
    Taken();
  }
}

TEST_F(LinkTest, WindowHalvesAfterRejAndGrowsByEightAcknowledgements) {
  LinkStation* link = Connected();
  for (int half = 0; half < 2; ++half) {
    SendData(link, 8);  // I frames may hold ten slots
    Taken();
  }
  Feed(I(false, 0, 0, false));  // V(R) 1
  host.got.clear();
  Feed(S(0x09, true, 0, false));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(sent[i].Code(), 0) << i;
    EXPECT_EQ(sent[i].Ns(), i);
    EXPECT_EQ(sent[i].Nr(), 1);  // the current V(R)
    EXPECT_EQ(memcmp(sent[i].bytes.data() + 18, data, 4), 0);
  }
  EXPECT_EQ(link->k, 32);
  Feed(S(0x01, true, 16, false));
  EXPECT_EQ(link->k, 34);
  // Down to 1, never below.
  int expect[] = {17, 8, 4, 2, 1, 1};
  for (int k : expect) {
    Feed(S(0x09, true, 16, false));
    EXPECT_EQ(link->k, k);
  }
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 0);
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 1);  // k 1: the window is full
  Taken();
  for (int i = 0; i < 8; ++i) {
    Feed(S(0x01, true, link->send_end, false));
    EXPECT_EQ(link->k, 1 + (i == 7)) << i;
    SendData(link, 1);
    Taken();
  }
  // Back up to 64 and no further.
  for (int round = 0; round < 100; ++round) {
    Feed(S(0x01, true, link->send_end, false));
    SendData(link, link->k < 8 ? link->k : 8);
    Taken();
  }
  EXPECT_EQ(link->k, 64);
}

TEST_F(LinkTest, SixtyFourOutstandingFillTheWindow) {
  LinkStation* link = Connected();
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 0) << i;
    Taken();
  }
  EXPECT_TRUE(link->window_full);
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 1);
  EXPECT_TRUE(Taken().empty());
  Feed(S(0x01, true, 1, false));
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 0);
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Ns(), 64);
}

TEST_F(LinkTest, EightUnansweredPollsLeadIntoResetWait) {
  LinkStation* link = Connected();
  SendData(link, 1);
  Taken();
  int polls = 0, ticks = 0;
  while (State() != kLinkResetWait && ticks < 20 * TicksFor(kPollTimMs)) {
    Ticks(1);
    ++ticks;
    for (const Sent& s : Taken()) {
      EXPECT_EQ(s.Code(), 0x01 | C | PF);
      ++polls;
    }
  }
  EXPECT_EQ(polls, 8);
  EXPECT_EQ(ticks, 9 * TicksFor(kAckTimMs));  // AckTim, then seven PollTims and the last
  EXPECT_EQ(State(), kLinkResetWait);
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndResetLocal});
  EXPECT_EQ(links->L_Data_Req(link, data, 2, data + 2, 2), 7);
  // The user's reset starts again.
  EXPECT_EQ(links->L_Reset_Req(&header), 0);
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x6F | C});
  EXPECT_EQ(State(), kLinkReset);
}

TEST_F(LinkTest, AnsweredPollResendsWhatIsMissing) {
  LinkStation* link = Connected();
  SendData(link, 3);
  Taken();
  Ticks(TicksFor(kAckTimMs));
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x01 | C | PF});
  EXPECT_EQ(State(), kLinkAwait);
  // The node got the first only.
  Feed(S(0x01, true, 1, true));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Ns(), 1);
  EXPECT_EQ(sent[1].Ns(), 2);
  EXPECT_EQ(State(), kLinkNormal);
  EXPECT_FALSE(link->p_outstanding);
  EXPECT_EQ(link->outstanding, 2);
  // A REJ polling: the first frame resent carries F.
  Feed(S(0x09, false, 2, true));
  sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), R | PF);
  EXPECT_EQ(sent[0].Ns(), 2);
}

TEST_F(LinkTest, PollFromRejectResendsWhatWasOutstanding) {
  LinkStation* link = Connected();
  SendData(link, 3);
  Taken();
  Feed(I(false, 1, 0, false));  // out of sequence: REJ, REJECT
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x09 | C});
  Ticks(TicksFor(kAckTimMs));
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x01 | C | PF});
  EXPECT_EQ(State(), kLinkAwaitReject);
  EXPECT_EQ(link->vs, 0);  // set back to V(A) for the resend
  // The answer acknowledges nothing: all three go again, none is lost.
  Feed(S(0x01, true, 0, true));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i].Ns(), i);
  EXPECT_EQ(State(), kLinkReject);
  EXPECT_EQ(link->vs, 3);
  EXPECT_EQ(link->outstanding, 3);
}

TEST_F(LinkTest, RejPollWithNothingToResendIsAnsweredByRr) {
  Connected();
  Feed(S(0x09, false, 0, true));
  std::vector<Sent> sent = Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code(), 0x01 | R | PF);
  EXPECT_EQ(State(), kLinkNormal);
}

TEST_F(LinkTest, RemoteBusyThatLastsIsPolled) {
  LinkStation* link = Connected();
  SendData(link, 1);
  Taken();
  Feed(S(0x05, true, 0, false));
  EXPECT_EQ(host.Codes(), std::vector<int>{kIndBusy});
  EXPECT_TRUE(link->remote_busy);
  Feed(S(0x01, true, 1, false));  // acknowledged, busy cleared, nothing left to resend
  EXPECT_FALSE(link->remote_busy);
  EXPECT_TRUE(Taken().empty());
  SendData(link, 1);
  Taken();
  Feed(S(0x05, true, 1, false));
  host.got.clear();
  // BusyTim (1,200 ms) comes after AckTim: AckTim polls first.
  Ticks(TicksFor(kAckTimMs));
  EXPECT_EQ(TakenCodes(), std::vector<int>{0x01 | C | PF});
  EXPECT_EQ(State(), kLinkAwait);
  Feed(S(0x05, true, 1, true));  // still busy, poll answered
  EXPECT_EQ(State(), kLinkNormal);
  // Then BusyTim, started with the first RNR, polls again.
  std::vector<int> codes;
  for (int tick = 0; tick < TicksFor(kBusyTimMs) && codes.empty(); ++tick) {
    Ticks(1);
    codes = TakenCodes();
  }
  EXPECT_EQ(codes, std::vector<int>{0x01 | C | PF});
  EXPECT_EQ(State(), kLinkAwait);
}

// The link's code runs with the LLC lock held by the thread it runs on,
// whichever of the three drives it.
class LockCheckingHost : public RecordingHost {
 public:
  bool Enabled() override {
    Check();
    return RecordingHost::Enabled();
  }
  bool SapRegistered(uint8_t sap) override {
    Check();
    return RecordingHost::SapRegistered(sap);
  }
  void Check() {
    ++checks;
    if ((DWORD)(ULONG_PTR)lock->OwningThread != GetCurrentThreadId()) ++unlocked;
  }
  CRITICAL_SECTION* lock = nullptr;
  int checks = 0, unlocked = 0;
};

TEST(LinkLock, RequestsFramesAndExpiriesRunUnderTheLlcLock) {
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  HANDLE tx = CreateSemaphoreA(nullptr, 0, 100000, nullptr);
  {
    LockCheckingHost host;
    host.lock = &lock;
    TxRing ring(&lock, tx, nullptr);
    llcTimer_c timers;
    llcConnection links(&lock, ring, timers, nullptr, host);
    FrameHeader header = {};
    memcpy(header.destination, "\x40\x00\x11\x00\x00\x00", 6);
    memcpy(header.source, host.own, 6);
    header.dsap = header.ssap = 4;
    LinkStation* link = nullptr;
    ASSERT_EQ(links.L_Con_Req(&header, &link), 0);
    // The expiries on the timer thread, as in the program.
    ASSERT_TRUE(timers.StartThread());
    DWORD until = GetTickCount() + 120000;
    while (links.Count() && (int)(GetTickCount() - until) < 0) {
      EnterCriticalSection(&lock);
      for (int i = 0; i < kTxSlots; ++i) ring.At(i).filled = false;
      LeaveCriticalSection(&lock);
      Sleep(20);
    }
    timers.Terminate();
    EXPECT_EQ(links.Count(), 0);  // set-up given up
    EXPECT_GT(host.checks, 9);
    EXPECT_EQ(host.unlocked, 0);
  }
  CloseHandle(tx);
  DeleteCriticalSection(&lock);
}

// Frames, requests and expiries on three threads at once, on links they
// share: each step sees a link whole or not at all. (A race need not show
// in a given run; this is the load it would show under.)
TEST(LinkLock, FramesRequestsAndExpiriesOnThreeThreads) {
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  HANDLE tx = CreateSemaphoreA(nullptr, 0, 1000000, nullptr);
  {
    RecordingHost host;
    TxRing ring(&lock, tx, nullptr);
    llcTimer_c timers;
    llcConnection links(&lock, ring, timers, nullptr, host);
    RxRing rx;
    std::atomic<bool> stop{false};
    // Counts the timer thread's ticks, so the load lasts a hundred of them.
    struct Tock {
      llcTimer_c* timers;
      llcTimer_c::Record* record;
      std::atomic<int> ticks{0};
    } tock;
    tock.timers = &timers;
    tock.record = timers.Create(
        [](void* user) {
          Tock* t = (Tock*)user;
          ++t->ticks;
          t->timers->Start(30, t->record);
        },
        &tock);
    timers.Start(30, tock.record);
    ASSERT_TRUE(timers.StartThread());
    // The send thread's part: empties the ring in order.
    std::thread drain([&] {
      int read = 0;
      while (!stop) {
        if (ring.At(read).filled) {
          ring.At(read).filled = false;
          read = (read + 1) % kTxSlots;
        } else {
          Sleep(1);
        }
      }
    });
    std::thread requests([&] {
      uint8_t data[4] = {1, 2, 3, 4};
      for (int round = 0; !stop; ++round) {
        FrameHeader header = {};
        memcpy(header.destination, "\x40\x00\x11\x00\x00\x00", 6);
        header.destination[2] = (uint8_t)(0x11 + round % 4);
        memcpy(header.source, host.own, 6);
        header.dsap = header.ssap = 4;
        LinkStation* link = nullptr;
        links.L_Con_Req(&header, &link);
        link = links.Find(header);
        for (int i = 0; i < 3; ++i) links.L_Data_Req(link, data, 2, data + 2, 2);
        if (round % 3 == 0) links.L_Reset_Req(&header);
        links.L_Disc_Req(&header, &link);
      }
    });
    // The receive thread's part: the nodes open, send, acknowledge and end.
    const std::vector<std::vector<uint8_t>> script = {
        {0x7F}, {0x73}, {0x00, 0x00, 9, 9}, {0x01, 0x02}, {0x02, 0x03, 9, 9}, {0x09, 0x01}, {0x05, 0x00},
        {0x01, 0x05}, {0x63}, {0x87, 0, 0, 0, 0, 1}, {0x0F}, {0x43}};
    for (int round = 0; round < 4000 || tock.ticks < 100; ++round) {
      const std::vector<uint8_t>& control = script[round % script.size()];
      std::vector<uint8_t> f(64, 0);
      memcpy(f.data(), host.own, 6);
      memcpy(f.data() + 6, "\x40\x00\x11\x00\x00\x00", 6);
      f[8] = (uint8_t)(0x11 + (round / (int)script.size()) % 4);
      uint16_t length = (uint16_t)(2 + control.size());
      f[12] = (uint8_t)(length >> 8);
      f[13] = (uint8_t)length;
      f[14] = 4;
      f[15] = (control[0] == 0x73 || control[0] == 0x0F || control[0] == 0x87 || round % 2) ? 5 : 4;
      memcpy(f.data() + 16, control.data(), control.size());
      int slot = rx.Put(f.data(), (int)f.size());
      links.Frame(rx.At(slot).buffer, rx.At(slot).length, rx.Offset(slot));
    }
    stop = true;
    requests.join();
    timers.Terminate();
    drain.join();
    // Every link left is whole: found by its own header, its counts in range.
    for (uint8_t node = 0x11; node < 0x15; ++node) {
      FrameHeader header = {};
      memcpy(header.destination, "\x40\x00\x11\x00\x00\x00", 6);
      header.destination[2] = node;
      memcpy(header.source, host.own, 6);
      header.dsap = header.ssap = 4;
      LinkStation* link = links.Find(header);
      if (!link) continue;
      EXPECT_EQ(memcmp(link->address.remote, header.destination, 6), 0);
      EXPECT_GE(link->outstanding, 0);
      EXPECT_LE(link->outstanding, kLinkTable);
      EXPECT_GE(link->k, 1);
      EXPECT_LE(link->k, kLinkTable);
    }
  }
  CloseHandle(tx);
  DeleteCriticalSection(&lock);
}

}  // namespace
