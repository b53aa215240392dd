// The byte, bit and list helpers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "listlib.h"
#include "memlib.h"

// Exercises the raw memory helpers first, then the circular list with its cursor. The memory tests
// compare whole buffers, often prefilled, so that a byte written too far or left out shows up. The
// list tests follow the cursor through inserts, moves and removals, where node, position and count
// have to stay in step. Ring checks the links themselves, and the last test covers a list that
// owns its data.
TEST(MemLib, MemMove) {
  // A length of zero or less has to return before the pointers are looked at; only a positive
  // length makes null an error.
  EXPECT_NO_THROW(MemMove(nullptr, nullptr, 0));
  EXPECT_NO_THROW(MemMove(nullptr, nullptr, -3));
  char to[8] = "abcdefg";
  try {
    MemMove(to, nullptr, 1);
    ADD_FAILURE() << "no MemError";
  } catch (const MemError& error) {
    EXPECT_EQ(" Mem move NIL ", error.Message);
  }
  EXPECT_THROW(MemMove(nullptr, to, 1), MemError);
  MemMove(to + 1, to, 4);  // overlapping
  EXPECT_STREQ("aabcdfg", to);
  char run[8] = "abcdefg";
  CopyBytes(run + 1, run, 4);  // front to back: the first byte repeats
  EXPECT_STREQ("aaaaafg", run);
}

TEST(MemLib, Bytes) {
  uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 2, 3, 9, 5, 6};
  EXPECT_TRUE(SameBytes(a, b, 3));
  // The arrays first differ at index 3, so three bytes match and four do not.
  EXPECT_FALSE(SameBytes(a, b, 4));
  EXPECT_TRUE(SameBytes(a, b, 0));
  EXPECT_TRUE(SameBytes(a, b, -1));
  FillBytes(a, 0xAA, 2);
  ZeroBytes(a + 2, 2);
  // A length of 0 writes nothing, which is why the 5 survives in the expected bytes.
  MemFill(a + 4, 7, 0);
  const uint8_t want[6] = {0xAA, 0xAA, 0, 0, 5, 6};
  EXPECT_EQ(0, memcmp(want, a, 6));
  EXPECT_EQ(3, MinInt(3, 9));
  EXPECT_EQ(-2, MinInt(4, -2));
}

TEST(MemLib, DStringAndNumbers) {
  uint8_t field[8];
  // The 0xFF fill proves that the gap between text and length byte is really zeroed.
  memset(field, 0xFF, sizeof field);
  SetDString(field, 8, "ABC", 3);
  const uint8_t want[8] = {'A', 'B', 'C', 0, 0, 0, 0, 3};
  EXPECT_EQ(0, memcmp(want, field, 8));
  // A text longer than the field keeps its length byte.
  SetDString(field, 4, "ABCDEFG", 7);
  EXPECT_EQ(0, memcmp("ABC\x07", field, 4));

  const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(0x12345678, ReadInt32(bytes));
  EXPECT_EQ(0x5678, ReadInt16(bytes));
  EXPECT_EQ(0x78563412u, SwapBytes32(0x12345678u));
  EXPECT_EQ(0x3412, SwapBytes16(0x1234));
  uint8_t wide[8];
  memset(wide, 0xFF, sizeof wide);
  // The upper half is filled with zeros, not with the sign: read as 64 bits, -2 becomes
  // 4294967294.
  WidenInt32(-2, wide);
  const uint8_t wantWide[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(wantWide, wide, 8));
}

TEST(MemLib, Bits) {
  // Bits count from the lowest of each byte, so 0x80 in the second byte is bit 15, and bit 17 is
  // 0x02 in the third.
  uint8_t map[3] = {0x01, 0x80, 0};
  struct {
    int n;
    bool set;
  } rows[] = {{0, true}, {1, false}, {7, false}, {8, false}, {15, true}, {16, false}};
  for (const auto& row : rows) EXPECT_EQ(row.set, TestBit(map, row.n)) << "bit " << row.n;
  SetBit(map, 17, true);
  SetBit(map, 0, false);
  EXPECT_EQ(0x02, map[2]);
  EXPECT_EQ(0x00, map[0]);
  EXPECT_TRUE(TestBit(map, 17));
}

namespace {

// The data pointers in ring order from the first node, checking both links.
std::string Ring(const OdList* list) {
  std::string text;
  if (!list->LastNode()) return text;
  const OdListNode* node = list->LastNode()->next;
  // Bounded by the count, so a badly linked ring cannot loop forever; after that many steps the
  // walk must be back at the first node.
  for (int i = 0; i < list->Count(); ++i) {
    text += (const char*)node->data;
    EXPECT_EQ(node, node->next->prev);
    node = node->next;
  }
  EXPECT_EQ(list->LastNode()->next, node);
  return text;
}

// The list stores bare pointers, so the tests recognise an item by its address. Being static,
// these must never go into a list that frees its data.
char A[] = "a", B[] = "b", C[] = "c", D[] = "d";

}  // namespace

TEST(ListLib, InsertAndWalk) {
  OdList* list = OdList::Create(false);
  list->InsertFirst(B);
  EXPECT_EQ(list->LastNode(), list->LastNode()->next);  // a one-node ring
  EXPECT_EQ(list->LastNode(), list->LastNode()->prev);
  EXPECT_EQ(1, list->Position());
  list->Append(D);
  list->InsertFirst(A);
  EXPECT_EQ(1, list->Position());
  // Position 3 holds D here; inserting before it puts C at 3 and leaves the cursor on the new
  // node.
  list->GoTo(3);
  list->InsertBefore(C);
  EXPECT_EQ("abcd", Ring(list));
  EXPECT_EQ(3, list->Position());
  void* data = nullptr;
  EXPECT_TRUE(list->Current(data));
  EXPECT_EQ(C, data);

  EXPECT_TRUE(list->Last());
  EXPECT_FALSE(list->Next());  // the end: the cursor stays
  EXPECT_EQ(4, list->Position());
  EXPECT_TRUE(list->First());
  EXPECT_FALSE(list->Prev());
  EXPECT_TRUE(list->Find(C));
  EXPECT_EQ(3, list->Position());
  EXPECT_FALSE(list->Find(nullptr));
  EXPECT_FALSE(list->GoTo(5));
  EXPECT_FALSE(list->GoTo(0));
  EXPECT_TRUE(OdList::Destroy(list));
  EXPECT_EQ(nullptr, list);
}

TEST(ListLib, Remove) {
  OdList* list = OdList::Create(false);
  // Set to A beforehand, so the null seen below shows that Current clears it on an empty list.
  void* data = A;
  EXPECT_EQ(nullptr, list->Remove());
  EXPECT_FALSE(list->Current(data));
  EXPECT_EQ(nullptr, data);
  for (char* item : {A, B, C, D}) list->Append(item);
  list->GoTo(2);
  EXPECT_EQ(B, list->Remove());  // the cursor moves on, the position stays
  EXPECT_EQ(2, list->Position());
  list->Current(data);
  EXPECT_EQ(C, data);
  EXPECT_EQ(D, list->RemoveLast());  // on the last node the cursor moves back
  EXPECT_EQ(2, list->Position());
  list->Current(data);
  EXPECT_EQ(C, data);
  EXPECT_EQ("ac", Ring(list));
  list->First();
  EXPECT_EQ(A, list->Remove());
  EXPECT_EQ(C, list->Remove());  // one node: empty
  EXPECT_EQ(0, list->Count());
  EXPECT_EQ(0, list->Position());
  EXPECT_EQ(nullptr, list->LastNode());
  // Destroying an emptied list reports false, as a null list does in the next test.
  EXPECT_FALSE(OdList::Destroy(list));
}

TEST(ListLib, OwnedDataIsFreed) {
  OdList* list = OdList::Create(true);
  // The list takes over these blocks, so the test frees nothing itself.
  for (int i = 0; i < 3; ++i) list->Append(malloc(16));
  EXPECT_TRUE(OdList::Destroy(list));
  OdList* empty = nullptr;
  EXPECT_FALSE(OdList::Destroy(empty));
}
