/*
 * Checks the two steps a received frame goes through: FilterFrame sorts it by addresses, SAP,
 * control field and size, and RxRing copies it into a slot. The frames are built by hand, and
 * those for the filter leave the length field at zero.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "llcrecv.h"

namespace {

// SAPs 0 and 4 alone are registered, which is why the same UI frame passes with DSAP 4 and is
// dropped with 6.
StationView Station() {
  StationView station = {{0xC1, 0x00, 0xFF, 0, 0, 0}, {}};
  station.registered[0] = true;
  station.registered[4] = true;
  return station;
}

// The control field starts at byte 16, so size must be at least 16 plus the control bytes; 17
// leaves room for exactly one.
std::vector<uint8_t> Frame(std::vector<uint8_t> destination, uint8_t source_node, uint8_t dsap,
                           std::vector<uint8_t> control, size_t size = 64) {
  std::vector<uint8_t> frame(size, 0);
  std::copy(destination.begin(), destination.end(), frame.begin());
  frame[6] = 0x40;
  frame[8] = source_node;
  frame[14] = dsap;
  frame[15] = 4;
  std::copy(control.begin(), control.end(), frame.begin() + 16);
  return frame;
}

const std::vector<uint8_t> kOwn = {0x40, 0, 0x7F, 0, 0, 0};

TEST(ReceiveFilter, DropsAndKinds) {
  StationView station = Station();
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    FrameKind kind;
  } cases[] = {
      {"UI to SAP 4", Frame(kOwn, 0x11, 4, {0x03}), kFrameUI},
      {"UI with P", Frame(kOwn, 0x11, 4, {0x13}), kFrameDropped},
      {"XID to SAP 0", Frame(kOwn, 0x11, 0, {0xAF}), kFrameSU},
      {"RR", Frame(kOwn, 0x11, 4, {0x01, 0x02}), kFrameSU},
      {"I", Frame(kOwn, 0x11, 4, {0x02, 0x04}), kFrameI},
      {"own source node", Frame(kOwn, 0x7F, 4, {0x03}), kFrameDropped},
      {"segment 3", Frame({0x40, 3, 0x7F, 0, 0, 0}, 0x11, 4, {0x03}), kFrameDropped},
      {"another node", Frame({0x40, 0, 0x12, 0, 0, 0}, 0x11, 4, {0x03}), kFrameDropped},
      {"the group", Frame({0xC1, 0, 0xFF, 0, 0, 0}, 0x11, 4, {0x03}), kFrameUI},
      {"group byte 0 differs", Frame({0xC3, 0, 0xFF, 0, 0, 0}, 0x11, 4, {0x03}), kFrameDropped},
      {"unregistered SAP", Frame(kOwn, 0x11, 6, {0x03}), kFrameDropped},
      {"SAP 127", Frame(kOwn, 0x11, 127, {0x03}), kFrameDropped},
      {"global SAP", Frame(kOwn, 0x11, 0xFF, {0x03}), kFrameDropped},
      {"no control byte", Frame(kOwn, 0x11, 4, {}, 16), kFrameDropped},
      {"I without its second byte", Frame(kOwn, 0x11, 4, {0x02}, 17), kFrameDropped},
      {"U in 17 bytes", Frame(kOwn, 0x11, 4, {0x03}, 17), kFrameUI},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterFrame(c.frame.data(), (int)c.frame.size(), station), c.kind) << c.what;
  // The wake-up frame: from node 0x7E to the own node, with DSAP 8.
  std::vector<uint8_t> wake(64, 0);
  wake[0] = wake[6] = 0x40;
  wake[2] = 0x7F;
  wake[8] = 0x7E;
  wake[14] = 8;
  EXPECT_EQ(FilterFrame(wake.data(), 64, station), kFrameDropped);
  EXPECT_EQ(FilterFrame(nullptr, 0, station), kFrameDropped);
}

TEST(ReceiveRing, CopiesInOrderCutsToTheSlotAndTurnsTheLength) {
  RxRing ring;
  std::vector<uint8_t> frame = Frame(kOwn, 0x11, 4, {0x03}, 1600);
  frame[12] = 0x05;
  frame[13] = 0xDB;
  frame[1563] = 0xAB;
  // Of the 1600 bytes 1564 fit, so the mark at byte 1563 is the last one kept.
  ASSERT_EQ(ring.Put(frame.data(), (int)frame.size()), 0);
  RxRing::Slot& slot = ring.At(0);
  EXPECT_EQ(slot.length, 1564);
  EXPECT_FALSE(slot.free);
  uint16_t length;
  memcpy(&length, slot.buffer + 12, 2);
  // The length arrives high byte first, 05 DB. Read in place on a little-endian machine it would
  // be 0xDB05, so Put must have swapped the bytes.
  EXPECT_EQ(length, 0x05DB);
  EXPECT_EQ(slot.buffer[1563], 0xAB);
  EXPECT_EQ(ring.Offset(1), 1564);
  for (int i = 1; i < kRxSlots; ++i) EXPECT_EQ(ring.Put(frame.data(), 64), i);
  // Nothing has freed slot 0, yet it is used again: a slot's contents last only until the ring
  // comes round.
  EXPECT_EQ(ring.Put(frame.data(), 64), 0);  // wraps after slot 63
  EXPECT_EQ(ring.At(0).length, 64);
}

}  // namespace
