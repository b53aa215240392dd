// The configuration store: its byte format and the reads of damaged or cut
// images.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "monitorhost.h"
#include "qvstorage.h"

namespace {

// The first call passes no buffer and only returns the size, the second fills a string of that
// size. The last argument 1 limits both to the bytes written so far; with 0 the whole capacity
// counts.
std::string Used(const QvStorage& store) {
  std::string out(store.CopyOut(nullptr, 1 << 20, 1), '\0');
  store.CopyOut(&out[0], (int)out.size(), 1);
  return out;
}

TEST(Store, WritesIntegersAndCountedTexts) {
  QvStorage store(65536);
  EXPECT_TRUE(store.WriteInt(15));
  EXPECT_TRUE(store.WriteText("abc"));
  EXPECT_TRUE(store.WriteText(""));
  EXPECT_TRUE(store.WriteText(nullptr));
  EXPECT_TRUE(store.WriteInt(-4));
  // 3 + 5 + 2 + 2 + 3 = 15 bytes. A number ends with a blank; a text is its length, a blank and
  // its bytes, with nothing behind them. Null and empty texts both become "0 ".
  EXPECT_EQ("15 3 abc0 0 -4 ", Used(store));
  EXPECT_EQ(15, store.CopyOut(nullptr, 65536, 1));
  EXPECT_EQ(65536, store.CopyOut(nullptr, 65536, 0));
  // The size passed in caps the result even when there is no buffer.
  EXPECT_EQ(10, store.CopyOut(nullptr, 10, 1));
}

struct IntCase {
  const char* image;
  int ok;
  int value;
  // Kept apart from ok because the two can differ: "7" is read successfully and still sets the
  // flag.
  int failedAfter;
};

TEST(Store, ReadsIntegersAsTheirRuleSays) {
  const IntCase cases[] = {
      {"15 ", 1, 15, 0},
      {" ", 1, 0, 0},     // a blank alone is 0
      {"7", 1, 7, 1},     // at the very end without its blank: accepted, flag set
      {"0", 0, 0, 1},     // 0 at the end is not
      {"", 0, 0, 1},
      {"-3 ", 1, -3, 0},  // a negative number reads back as written
      {"-2147483648 ", 1, -2147483647 - 1, 0},
      {"- ", 0, 0, 1},    // a sign needs its digits
      {"-3", 0, 0, 1},    // and at the end is not taken
      {"3-4 ", 0, 0, 1},
      {"1x ", 0, 0, 1},
      {"4294967301 ", 1, 5, 0},  // wraps, never overflows the reader
  };
  // In the last row 4294967301 is 2^32 + 5, so 5 is left in 32 bits.
  for (const IntCase& c : cases) {
    QvStorage store(c.image, (int)strlen(c.image));
    int value = -99;
    EXPECT_EQ(c.ok, store.ReadInt(value)) << c.image;
    if (c.ok) EXPECT_EQ(c.value, value) << c.image;
    EXPECT_EQ(c.failedAfter, store.Failed()) << c.image;
  }
}

TEST(Store, ReadsTextsAndRefusesLengthsPastTheEnd) {
  struct {
    const char* image;
    int ok;
    const char* text;
  } cases[] = {
      {"3 abc", 1, "abc"},
      {"0 ", 1, ""},
      {"4 abc", 0, nullptr},
      {"999999999 ab", 0, nullptr},
      {"2147483647 ", 0, nullptr},
      {"x", 0, nullptr},
  };
  // "4 abc" is one byte short. 2147483647 is the largest int, so a bounds check that added it to
  // the position would overflow.
  for (const auto& c : cases) {
    QvStorage store(c.image, (int)strlen(c.image));
    KvString text;
    EXPECT_EQ(c.ok, store.ReadString(text)) << c.image;
    if (c.ok) EXPECT_STREQ(c.text, text.Text()) << c.image;
  }
}

TEST(Store, AFailedReadFailsEveryLaterOneUntilRewind) {
  QvStorage store("x 5 ", 4);
  int value = 0;
  EXPECT_FALSE(store.ReadInt(value));
  EXPECT_FALSE(store.ReadInt(value));
  store.Rewind();
  EXPECT_FALSE(store.Failed());
}

TEST(Store, AFullStoreSetsTheFlagAndKeepsItsEnd) {
  QvStorage store(65536);
  std::string big(65536 - 6, 'a');
  EXPECT_TRUE(store.WriteText(big.c_str()));  // "65530 " and the bytes fill it
  EXPECT_EQ(65536, store.Position());
  EXPECT_FALSE(store.WriteInt(1));
  EXPECT_TRUE(store.Failed());
  EXPECT_EQ(65536, store.Position());

  // "12 " takes three of the six bytes. The text needs eight, although its prefix "6 " alone would
  // still fit.
  QvStorage small(6);
  EXPECT_TRUE(small.WriteInt(12));
  EXPECT_FALSE(small.WriteText("abcdef"));
  EXPECT_TRUE(small.Failed());
}

TEST(Store, RemainingAndAdvanceStayInside) {
  QvStorage store("12345", 5);
  int count = 0;
  char* at = store.Remaining(count);
  ASSERT_TRUE(at != nullptr);
  EXPECT_EQ(5, count);
  store.Advance(2);
  at = store.Remaining(count);
  EXPECT_EQ(3, count);
  EXPECT_EQ('3', *at);
  // From 2 to 5 is exactly the end: reaching it already sets the flag, not just passing it.
  store.Advance(3);
  EXPECT_TRUE(store.Failed());
  EXPECT_EQ(5, store.Position());
  store.Remaining(count);
  EXPECT_EQ(0, count);
  // A negative step must not move the position back.
  store.Advance(-7);
  EXPECT_EQ(5, store.Position());
}

TEST(Store, AnEmptyStoreReadsNothing) {
  QvStorage store(0);
  int value = 0;
  KvString text;
  EXPECT_FALSE(store.ReadInt(value));
  EXPECT_TRUE(store.Failed());
  EXPECT_FALSE(store.ReadString(text));
  EXPECT_EQ(0, store.CopyOut(nullptr, 100, 0));
}

}  // namespace
