// NCS job signals on the real LLC: pieces sent per present buffer, the
// per-node reassembly of received pieces with its errors, delivery by
// instance bitmap and the receiver table.
#include "ncsfixture.h"

namespace {

// The receiver signals is registered under 0x10 for every case, while marks is registered under
// 0x20 by the cases that call Mark. Sent pieces are read back with Pieces, and received ones are
// built with Piece on node 17's link, which needs Connect(17) first.
class NcsSignalTest : public NcsTest {
 protected:
  void SetUp() override {
    NcsTest::SetUp();
    ASSERT_TRUE(NCS_RegisterSignalReceiver(&signals, 0x10));
  }
  void Piece(uint8_t kind, uint8_t number, const Bytes& data) {
    Receive(I(17, 0, ns++, 0, SignalPiece(kind, number, data)));
  }
  // A complete signal to key 0x20 that marks the end of a case.
  void Mark() {
    size_t before = marks.Count();
    // The marker uses the same link as the pieces before it, so the LLC hands it up after them.
    // With N 0 it is whole in one piece.
    Piece(kSigCompl, 0, SignalHead(0x20, 127, 1, 17, 999, 0, {}));
    ASSERT_TRUE(Until([&] { return marks.Count() == before + 1; }));
  }
  // The pieces' (kind, number) and data of the frames sent.
  struct Sent_ {
    uint8_t kind, number;
    Bytes data;
  };
  // Each piece must travel as a single Complete packet: type in byte 0, the 8 address bytes from
  // byte 2, and the piece's data from byte 10. Ports are address bytes 4 and 5, kind and number
  // bytes 6 and 7. The frames are taken from the list, so a second call returns just what was sent
  // since.
  std::vector<Sent_> Pieces() {
    std::vector<Sent_> pieces;
    for (const Out& o : Sent()) {
      Bytes info = o.Info();
      EXPECT_EQ(info[0], 0x03);
      EXPECT_EQ(info[6], 127);
      EXPECT_EQ(info[7], 127);
      pieces.push_back({info[8], info[9], Bytes(info.begin() + 10, info.end())});
    }
    return pieces;
  }
  RecordingSignals signals, marks;
  uint8_t ns = 0;
};

// Block copies 8 bytes of this struct, a 4-byte pointer and a 4-byte length, so the layout holds
// for a 32-bit build.
struct Pair {
  uint8_t* data;
  uint32_t length;
};

// A job block: inline data, N, N (pointer, length) pairs.
Bytes Block(const Bytes& inline_data, const std::vector<Pair>& pairs) {
  // N follows the inline data without padding and may be unaligned. Two inline bytes and three
  // pairs give 2 + 4 + 3 * 8 = 30 bytes. N, the pointers and the lengths are in the machine's own
  // byte order, unlike the head that is sent.
  Bytes block = inline_data;
  uint32_t n = (uint32_t)pairs.size();
  block.insert(block.end(), (uint8_t*)&n, (uint8_t*)&n + 4);
  for (const Pair& p : pairs) block.insert(block.end(), (const uint8_t*)&p, (const uint8_t*)&p + 8);
  return block;
}

TEST_F(NcsSignalTest, BuffersOneAndThreeWithTwoNull) {
  Connect(17);
  Bytes block = Block({0xA1, 0xA2}, {{Buffer({1, 1}), 2}, {nullptr, 0}, {Buffer({3, 3, 3}), 3}});
  // The order is identity, source instance and local number, destination instance and local
  // number, extra. The destination's local number selects the node the signal goes to.
  NcsSignalDescription d = {0x11223344, 0x42, 17, 0x55, 17, 9};
  ASSERT_EQ(NCS_SendNvxOsJob(block.data(), 2, d), kNcsSent);
  std::vector<Sent_> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].kind, kSigStart);
  // The Start's number is how many pieces follow, here 2, not N. In the later pieces it is the
  // buffer's place counted from 1, so the null second buffer leaves the gap between 1 and 3.
  EXPECT_EQ(pieces[0].number, 2);
  EXPECT_EQ(pieces[1].kind, kSigCont);
  EXPECT_EQ(pieces[1].number, 1);
  EXPECT_EQ(pieces[1].data, Bytes({1, 1}));
  EXPECT_EQ(pieces[2].kind, kSigEnd);
  EXPECT_EQ(pieces[2].number, 3);
  EXPECT_EQ(pieces[2].data, Bytes({3, 3, 3}));
  // The head: fields big-endian, both regions 0, N 3, then three words and
  // the inline data.
  const Bytes& head = pieces[0].data;
  // The head has a word for the null buffer too: 26 + 3 * 4 + 2 = 40 bytes. Leaving it out would
  // shift the inline data for the receiving side.
  ASSERT_EQ(head.size(), 26u + 12 + 2);
  NcsSignalHead h = GetSignalHead(head.data());
  EXPECT_EQ(h.destination_instance, 0x55u);
  EXPECT_EQ(h.destination_local, 17);
  EXPECT_EQ(h.source_instance, 0x42u);
  EXPECT_EQ(h.source_local, 17);
  EXPECT_EQ(h.identity, 0x11223344u);
  EXPECT_EQ(h.buffers, 3);
  EXPECT_EQ(h.extra, 9);
  EXPECT_EQ(h.destination_region, 0);
  EXPECT_EQ(Bytes(head.end() - 2, head.end()), Bytes({0xA1, 0xA2}));
  EXPECT_TRUE(Logged("NCS SendNvxOsJobPC rec "));
}

TEST_F(NcsSignalTest, ASignalWithoutBuffersIsOneKind4Message) {
  Connect(17);
  // With N 0 there are no words either, so the piece is 26 bytes of head and the 3 inline bytes,
  // 29 in all.
  Bytes block = Block({7, 7, 7}, {});
  NcsSignalDescription d = {5, 1, 17, 2, 17, 0};
  ASSERT_EQ(NCS_SendNvxOsJob(block.data(), 3, d), kNcsSent);
  std::vector<Sent_> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, kSigCompl);
  EXPECT_EQ(pieces[0].number, 0);
  EXPECT_EQ(pieces[0].data.size(), 26u + 3);
}

TEST_F(NcsSignalTest, ASignalToANodeNotConnectedIsDisposed) {
  Bytes block = Block({}, {{Buffer({1}), 1}});
  // Node 40 is the destination here and has no link. The block still names a buffer, and the case
  // does not free it after the refusal.
  NcsSignalDescription d = {5, 1, 17, 2, 40, 0};
  EXPECT_EQ(NCS_SendNvxOsJob(block.data(), 0, d), kNcsNotConnected);
  EXPECT_TRUE(Logged("NCS DisposeSig "));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(NcsSignalTest, ReceivedPiecesAreReassembledAndDelivered) {
  ASSERT_TRUE(NCS_RegisterSignalReceiver(&marks, 0x20));
  Connect(17);
  // The head names three buffers and the Start announces two pieces. Number 2 never comes, so the
  // buffer at index 1 is reported absent once the End has arrived.
  Piece(kSigStart, 2, SignalHead(0x80000010u, 127, 0x33, 17, 0x99, 3, {0xB1, 0xB2}, 4));
  Piece(kSigCont, 1, {1});
  Piece(kSigEnd, 3, {3, 3});
  ASSERT_TRUE(Until([&] { return signals.Count() == 1; }));
  RecordingSignals::Got g = signals.got[0];
  EXPECT_EQ(g.inline_data, Bytes({0xB1, 0xB2}));
  ASSERT_EQ(g.present.size(), 3u);
  EXPECT_EQ(g.present, std::vector<bool>({true, false, true}));
  EXPECT_EQ(g.buffers[0], Bytes({1}));
  EXPECT_EQ(g.buffers[2], Bytes({3, 3}));
  EXPECT_EQ(g.description.identity, 0x99u);
  EXPECT_EQ(g.description.destination_instance, 0x10u);  // the top bit cleared
  EXPECT_EQ(g.description.source_instance, 0x33u);
  EXPECT_EQ(g.description.source_local, 17);
  EXPECT_EQ(g.description.destination_local, 127);
  EXPECT_EQ(g.description.extra, 4);
  EXPECT_TRUE(Logged("NCS SendEPStoTrm rec "));
  EXPECT_TRUE(Logged("NCS Sig.Identity "));
}

TEST_F(NcsSignalTest, PiecesThatAreNotDelivered) {
  ASSERT_TRUE(NCS_RegisterSignalReceiver(&marks, 0x20));
  Connect(17);
  // Five buffers need 26 + 5 * 4 = 46 bytes of head. Cut to 30, it has room for one word.
  Bytes short_head = SignalHead(0x10, 127, 1, 17, 7, 5, {});
  short_head.resize(30);
  // pieces and numbers run in parallel: pieces[i] gives kind and data, numbers[i] the piece
  // number. In the first row the Start announces 3 pieces and the End comes as the first of them,
  // so 2 are still expected. The bitmap 0x77 includes the bit 0x10 and still must not reach
  // signals: the instance has to equal the key, not just share a bit with it.
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, Bytes>> pieces;  // kind, then (number, data) packed below
    std::vector<uint8_t> numbers;
    const char* log;
  } cases[] = {
      {"an End while two pieces are still expected",
       {{kSigStart, SignalHead(0x10, 127, 1, 17, 1, 3, {})}, {kSigEnd, {1}}},
       {3, 1},
       "NCS QueueEndSig error "},
      {"no receiver for the bitmap", {{kSigCompl, SignalHead(0x77, 127, 1, 17, 2, 0, {})}}, {0}, nullptr},
      {"a head naming more pieces than buffers",
       {{kSigStart, SignalHead(0x10, 127, 1, 17, 3, 1, {})}, {kSigEnd, {1}}},
       {2, 1},
       nullptr},
      {"a buffer number past N", {{kSigStart, SignalHead(0x10, 127, 1, 17, 4, 1, {})}, {kSigEnd, {1}}}, {1, 2}, nullptr},
      {"an End without a head", {{kSigEnd, {1}}}, {1}, nullptr},
      {"a local number outside a signed byte", {{kSigCompl, SignalHead(0x10, 300, 1, 17, 5, 0, {})}}, {0}, nullptr},
      {"bitmap negative and local -1", {{kSigCompl, SignalHead(0x80000010u, -1, 1, 17, 6, 0, {})}}, {0}, nullptr},
      {"a head shorter than its words", {{kSigCompl, short_head}},
       {0},
       nullptr},
      {"kind 9", {{9, {1, 2}}}, {0}, "NCS error signal rec "},
  };
  for (Case& c : cases) {
    ForgetLog();
    for (size_t i = 0; i < c.pieces.size(); ++i) Piece(c.pieces[i].first, c.numbers[i], c.pieces[i].second);
    // Once the marker is delivered, the row's pieces have been handled, and a count of 0 means
    // that they were dropped, not that they are late.
    Mark();
    EXPECT_EQ(signals.Count(), 0u) << c.name;
    if (c.log) {
      EXPECT_TRUE(Logged(c.log)) << c.name;
    }
  }
}

TEST_F(NcsSignalTest, TwentyReceiversAtMost) {
  std::vector<std::unique_ptr<RecordingSignals>> more;
  // SetUp already took one place, so 2 to 20 fill the other nineteen and 21 is refused. The keys
  // differ, so a duplicate key cannot be the reason.
  for (int i = 2; i <= 21; ++i) {
    more.emplace_back(new RecordingSignals());
    EXPECT_EQ(NCS_RegisterSignalReceiver(more.back().get(), 0x100 + i), i <= 20) << "receiver " << i;
  }
  EXPECT_EQ(more[18]->slot, 20);
  EXPECT_FALSE(NCS_RegisterSignalReceiver(nullptr, 5));
  RecordingSignals zero;
  EXPECT_FALSE(NCS_RegisterSignalReceiver(&zero, 0));
  // more[4] was registered with i = 6 and holds slot 6. Freeing it lets the receiver refused
  // before, more[19], in, and it gets that slot and not a new one at the end.
  NCS_UnregisterSignalReceiver(more[4].get());
  EXPECT_TRUE(NCS_RegisterSignalReceiver(more[19].get(), 0x200));
  EXPECT_EQ(more[19]->slot, 6);
  EXPECT_EQ(ncs->Port(127).type, kPortReserved);
}

}  // namespace
