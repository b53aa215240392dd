// Type codes and signature strings, the converters per type code with
// their refusals, the comparators, field lists, condition elements, tag
// runs, counted blocks, growable texts and spans.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivbuffers.h"
#include "ivtypes.h"
#include "ivvalues.h"

namespace {

// Takes ints so that the tables can write 255 or 'a' without a cast. Values wider than a byte are
// listed low byte first: 300 as a 16-bit value would be 44, 1.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> bytes;
  for (int b : list) bytes.push_back((uint8_t)b);
  return bytes;
}

// An element is a letter, a width digit and an optional size after '#', which replaces the width:
// "N2#254" keeps type 17 but has size 254. An unknown letter is read like N, and N3 gets the type
// of N4 with size 3.
TEST(Signatures, ElementsAndWholeStrings) {
  struct Case {
    const char* text;
    uint8_t type;
    uint16_t size;
    // An empty rest differs from null: "X4;" has a separator, so an empty text follows it, while
    // ']' or a tab ends the whole string and gives null.
    const char* rest;  // null: the last element
  } cases[] = {
      {"N4", 18, 4, nullptr},        {"N2#254;A#31", 17, 254, "A#31"}, {"N1", 16, 1, nullptr},
      {"I1", 32, 1, nullptr},        {"I2", 33, 2, nullptr},           {"I4", 34, 4, nullptr},
      {"D8", 51, 8, nullptr},        {"D4", 50, 4, nullptr},           {"A", 0, 1, nullptr},
      {"A#31;N2", 0, 31, "N2"},      {"X4;", 18, 4, ""},               {"N3", 18, 3, nullptr},
      {"A#12]rest", 0, 12, nullptr}, {"N2#7\tA", 17, 7, nullptr},
  };
  for (const Case& c : cases) {
    // Preset to values no case expects, so an output the parser leaves unset is noticed.
    uint8_t type = 99;
    uint16_t size = 99;
    const char* rest = ParseSignatureElement(c.text, &type, &size);
    EXPECT_EQ(c.type, type) << c.text;
    EXPECT_EQ(c.size, size) << c.text;
    if (c.rest)
      EXPECT_STREQ(c.rest, rest) << c.text;
    else
      EXPECT_EQ(nullptr, rest) << c.text;
  }
  std::vector<TSignatureElement> all = ParseSignature("D8;D8;D8;N4;N4");
  ASSERT_EQ(5u, all.size());
  EXPECT_EQ(51, all[2].type);
  EXPECT_EQ(18, all[4].type);
  // 254 bytes are more than one 16-bit number needs, so the field holds a list. Text of type 0 is
  // no list, whatever its size.
  EXPECT_TRUE(IsValueList(17, 254));
  EXPECT_FALSE(IsValueList(0, 31));
  // Sizes 0 and 255 both mark a long value; 254 is the largest ordinary size tested.
  EXPECT_TRUE(IsLongValue(0));
  EXPECT_TRUE(IsLongValue(255));
  EXPECT_FALSE(IsLongValue(254));
}

// A positive result is the number of bytes written, 0 means empty text and a negative one is the
// refusal. "1;2;3" as type 17 gives three values of two bytes, so 6.
TEST(Converters, TextToValuePerTypeCode) {
  // 41 digits are refused for their length, with another code than a number that is merely out of
  // range, such as 2147483648 for type 34.
  const std::string tooLong(41, '1');
  struct Case {
    const char* text;
    uint8_t type;
    long result;
    // Stays empty for refusals. In the rows below, ']' and ')' end a number list, so "1;2]9;9"
    // writes two bytes, while text of type 0 keeps its ';' as a plain character.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"1;2;300", 16, -4100105, {}},
      {"1;2;3", 17, 6, Bytes({1, 0, 2, 0, 3, 0})},
      {"5;", 16, -4100100, {}},
      {"255", 16, 1, Bytes({255})},
      {"", 16, 0, {}},
      {"65536", 17, -4100121, {}},
      {";", 17, -4100110, {}},
      {"4294967295", 18, 4, Bytes({255, 255, 255, 255})},
      {"-1", 18, -4100124, {}},
      {"", 18, 0, {}},
      {";1", 18, -4100122, {}},
      {"-128;127", 32, 2, Bytes({0x80, 0x7F})},
      {"128", 32, -4100127, {}},
      {"-32769", 33, -4100230, {}},
      {"+7", 33, 2, Bytes({7, 0})},
      {"-2147483648", 34, 4, Bytes({0, 0, 0, 0x80})},
      {"2147483648", 34, -4100233, {}},
      {"12a", 16, -4100105, {}},
      {"1;2]9;9", 16, 2, Bytes({1, 2})},
      {"1)", 16, 1, Bytes({1})},
      {tooLong.c_str(), 17, -4100120, {}},
      {tooLong.c_str(), 34, -4100232, {}},
      {"abc;d", 0, 5, Bytes({'a', 'b', 'c', ';', 'd'})},
      {"1", 50, (long)0x80004001, {}},
      {"1", 64, (long)0x80004001, {}},
      {"1", 19, (long)0x80004001, {}},
  };
  for (const Case& c : cases) {
    uint8_t out[64] = {};
    long got = ConvertText(c.text, out, sizeof out, c.type);
    EXPECT_EQ(c.result, got) << "'" << c.text << "' type " << (int)c.type;
    // Refusals are negative because long has 32 bits on Windows, so codes like 0x80004001
    // (E_NOTIMPL) do not reach the byte comparison.
    if (got > 0) {
      EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + got)) << c.text;
    }
  }
}

// Each refusal code tells how far the parser got: no year, a year with no separator after it, a
// missing month, a month out of range. From the day on, the faults share 0x80004005 (E_FAIL).
TEST(Converters, DateTimes) {
  struct Case {
    const char* text;
    long result;
    // The fraction is read by decimal place: ".5" is 500 ms and ".045" is 45 ms. So 1:02:03.045 is
    // 3600000 + 120000 + 3000 + 45 = 3723045. A fourth digit is refused.
    uint32_t ms;
    int day, month, year;
  } cases[] = {
      {"2003-2-28 23:59:59.5", 8, 86399500, 28, 2, 2003},
      {"2003.02.28 1:02:03.045", 8, 3723045, 28, 2, 2003},
      {"1999/12/31", 8, 0, 31, 12, 1999},
      {"2003-2-28 7", 8, 7 * 3600000, 28, 2, 2003},
      {"-1601-1-1", 8, 0, 1, 1, -1601},
      {"-1602-1-1", -4100237, 0, 0, 0, 0},
      {"10000-1-1", -4100237, 0, 0, 0, 0},
      {"x", -4100235, 0, 0, 0, 0},
      {"2003", -4100236, 0, 0, 0, 0},
      {"2003 1", -4100236, 0, 0, 0, 0},
      {"2003-", -4100238, 0, 0, 0, 0},
      {"2003-2", -4100240, 0, 0, 0, 0},
      {"2003-13-1", -4100241, 0, 0, 0, 0},
      {"2003-2-", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3-", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-32", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3 24", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3 1:60", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3 1:2:60", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3 1:2:3.1234", (long)0x80004005, 0, 0, 0, 0},
      {"2003-2-3;", -4100234, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Room for two values, so "2003-2-3;" is refused for its dangling separator and not for lack
    // of space.
    TDateTimeValue value[2] = {};
    long got = ConvertText(c.text, value, sizeof value, kTypeDateTime);
    EXPECT_EQ(c.result, got) << c.text;
    // Eight bytes are one date with its time; after a refusal the value is not looked at.
    if (got != 8) continue;
    EXPECT_EQ(c.ms, value[0].milliseconds) << c.text;
    EXPECT_EQ(c.day, value[0].day) << c.text;
    EXPECT_EQ(c.month, value[0].month) << c.text;
    // The cast reads the year as signed, without which -1601 could not match an unsigned 16-bit
    // field.
    EXPECT_EQ(c.year, (int16_t)value[0].year) << c.text;
  }
}

// The result is the text's length without its closing zero, and several values are joined by ';'.
// The same bytes read differently by type: 0xFF is 255 as type 16 and -1 as type 32.
TEST(Converters, ValueToTextAndItsBuffer) {
  struct Case {
    std::vector<uint8_t> value;
    uint8_t type;
    const char* text;
  } cases[] = {
      {Bytes({1, 2, 255}), 16, "1;2;255"},
      {Bytes({1, 0, 0xFF, 0xFF}), 17, "1;65535"},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 18, "4294967295"},
      {Bytes({0xFF, 0x80}), 32, "-1;-128"},
      {Bytes({0xFE, 0xFF}), 33, "-2"},
      {Bytes({0, 0, 0, 0x80}), 34, "-2147483648"},
      {Bytes({'a', 'b'}), 0, "ab"},
      {{}, 16, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    long got = ConvertToText(c.value.data(), c.value.size(), c.type, text, sizeof text);
    EXPECT_EQ((long)strlen(c.text), got) << c.text;
    EXPECT_STREQ(c.text, text);
  }
  // The fields are milliseconds, day, month and year. The output has no fraction, so 86399500
  // prints as 23:59:59, and two texts of 19 characters with a separator make 39.
  TDateTimeValue when[2] = {{86399500, 28, 2, 2003}, {3723045, 1, 12, 1999}};
  char text[64];
  EXPECT_EQ(39, ConvertToText(when, sizeof when, kTypeDateTime, text, sizeof text));
  EXPECT_STREQ("2003-02-28 23:59:59;1999-12-01 01:02:03", text);
  EXPECT_EQ((long)0x80004001, ConvertToText(when, 8, kTypeDate, text, sizeof text));

  // The buffer's size is kept: a text that does not fit is refused, and
  // nothing lands past the buffer.
  char small[8];
  // The fill makes a write past the six bytes passed below visible: small[6] must still be 'Z'.
  memset(small, 'Z', sizeof small);
  EXPECT_EQ((long)0x8007007A, ConvertToText(when, sizeof when, kTypeDateTime, small, 6));
  EXPECT_STREQ("", small);
  EXPECT_EQ('Z', small[6]);
  uint8_t few[4];
  // Three 16-bit values need six bytes, and four are given. 0x8007007A is Windows' code for a
  // buffer that is too small.
  EXPECT_EQ((long)0x8007007A, ConvertText("1;2;3", few, 4, kTypeUInt16));
  EXPECT_EQ((long)0x8007007A, ConvertText("abcde", few, 4, kTypeText));
  // The closing zero counts: three characters fill a buffer of 4, and four characters no longer
  // fit.
  EXPECT_EQ(3, ConvertToText("abc", 3, kTypeText, small, 4));
  EXPECT_EQ((long)0x8007007A, ConvertToText("abcd", 4, kTypeText, small, 4));
}

// Comparators answer -1, 0 or 1. A null value sorts before a present one, and a text that is the
// start of another sorts before it.
TEST(Comparators, ValuesByType) {
  int16_t minus = -5, plus = 3;
  // 0xFFFB has the same bits as -5, so only the type code decides whether it sorts below or above
  // 3.
  uint16_t big = 0xFFFB, small = 3;
  // Each date wins by one part against the others: lateDay is later although its milliseconds are
  // fewer, and lateYear is later although its month and day are smaller.
  TDateTimeValue early = {5000, 1, 2, 2003}, lateDay = {0, 2, 2, 2003}, lateYear = {0, 1, 1, 2004},
                 laterMs = {6000, 1, 2, 2003};
  uint8_t a = 1;
  struct Case {
    const char* what;
    int got, expected;
  } cases[] = {
      {"AB < ABC", CompareValues("AB", 2, "ABC", 3, 0), -1},
      {"ABC > ABD? no", CompareValues("ABC", 3, "ABD", 3, 0), -1},
      {"equal texts", CompareValues("AB", 2, "AB", 2, 0), 0},
      {"bytes unsigned", CompareValues("\xe9", 1, "a", 1, 0), 1},
      {"missing a", CompareValues(nullptr, 0, "a", 1, 0), -1},
      {"both missing", CompareValues(nullptr, 0, nullptr, 0, 0), 0},
      {"missing b", CompareValues("a", 1, nullptr, 0, 0), 1},
      {"empty a", CompareValues("a", 0, "b", 1, 0), -1},
      {"both empty", CompareValues("a", 0, "b", 0, 0), 0},
      {"signed 16", CompareValues(&minus, 2, &plus, 2, kTypeInt16), -1},
      {"unsigned 16", CompareValues(&big, 2, &small, 2, kTypeUInt16), 1},
      {"first element only", CompareValues("\x01\x00\x09\x00", 4, "\x01\x00\x02\x00", 4, kTypeUInt16), 0},
      {"date first", CompareValues(&early, 8, &lateDay, 8, kTypeDateTime), -1},
      {"year before month", CompareValues(&lateYear, 8, &lateDay, 8, kTypeDateTime), 1},
      {"then milliseconds", CompareValues(&early, 8, &laterMs, 8, kTypeDateTime), -1},
      {"no comparator, one place", CompareValues(&a, 1, &a, 1, 70), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
  // The sign depends on where the two locals lie in memory, so both are accepted. The 2 tells this
  // apart from a comparison of values.
  int other = CompareValues(&early, 1, &lateDay, 1, kTypeDate);
  EXPECT_TRUE(other == -2 || other == 2) << "types without comparator compare places";
  // Two null values are equal even when their lengths differ; a null and a present value are not.
  EXPECT_TRUE(EqualBytes(nullptr, 0, nullptr, 3));
  EXPECT_FALSE(EqualBytes("a", 1, nullptr, 0));
  EXPECT_TRUE(EqualBytes("ab", 2, "ab", 2));
  EXPECT_FALSE(EqualBytes("ab", 2, "ab", 1));
  EXPECT_TRUE(EqualTextNoCase("aBz", 3, "AbZ", 3));
  // '[' and '{' differ by 0x20 just as 'A' and 'a' do, so folding by that bit without checking for
  // a letter would make them equal.
  EXPECT_FALSE(EqualTextNoCase("a[", 2, "A{", 2)) << "only letters fold";
  EXPECT_EQ(23, TimeHours(86399500));
  EXPECT_EQ(59, TimeMinutes(86399500));
  EXPECT_EQ(59, TimeSeconds(86399500));
}

// A list starts with its own length in 4 bytes. An entry has a 4-byte head, tag then value length,
// followed by the value; "abc" thus brings the list to 4 + 4 + 3 = 11.
TEST(FieldLists, AppendFindAndCompare) {
  long live = LiveBlockCount();
  TFieldList* list = nullptr;
  uint32_t capacity = 8;
  // The list itself is still created, with its length word alone.
  EXPECT_EQ(nullptr, AppendValue(&list, &capacity, "x", 0, 1)) << "nothing for length 0";
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(4u, FieldListLength(list));
  TFieldEntry* first = AppendValue(&list, &capacity, "abc", 3, 7);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(11u, FieldListLength(list));
  EXPECT_EQ(16u, capacity) << "1.5 times the need of 11";
  // A null source reserves the two bytes for the caller to fill. The entry ends at 12 + 4 + 2 =
  // 18, beyond the capacity of 16, so the block grows and may move: first must not be used from
  // here on.
  TFieldEntry* second = AppendValue(&list, &capacity, nullptr, 2, 9);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(12, (int)((uint8_t*)second - list)) << "entries start at multiples of 4";
  second->Value()[0] = 5;
  second->Value()[1] = 0;
  EXPECT_EQ(18u, FieldListLength(list));
  EXPECT_EQ(nullptr, AppendValue(&list, &capacity, "x", 70000, 3)) << "a value length is 16 bits";
  const TFieldEntry* found = FindValue(list, 7);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(0, memcmp("abc", found->Value(), 3));
  // The pointer still holds because the refused append before it did not move the list.
  EXPECT_EQ(second, FindValue(list, 9));
  EXPECT_EQ(nullptr, FindValue(list, 8));
  EXPECT_EQ(nullptr, FindValue(nullptr, 7));

  // An entry of length 0 with the tag is passed over.
  uint8_t zero[16] = {};
  *(uint32_t*)zero = 8;
  zero[4] = 4;  // tag 4, length 0
  EXPECT_EQ(nullptr, FindValue(zero, 4));
  // A damaged length that runs past the list is not followed.
  uint8_t damaged[12] = {};
  *(uint32_t*)damaged = 12;
  damaged[4] = 4;
  // The entry's value starts at byte 8, so a length of 200 would end at 208 in a list of 12 bytes.
  damaged[6] = 200;
  EXPECT_EQ(nullptr, FindValue(damaged, 4));

  TFieldList* other = nullptr;
  uint32_t otherCapacity = 64;
  AppendValue(&other, &otherCapacity, "abd", 3, 7);
  // A key is tag, type and direction, where 1 reverses the order. Tag 9 is in one list only, and
  // the list that has it sorts higher; tag 30 is in neither, which counts as equal.
  TRecordKey up[] = {{7, 0, 0}}, down[] = {{7, 0, 1}}, missing[] = {{9, 17, 0}}, none[] = {{30, 0, 0}};
  EXPECT_EQ(-1, CompareRecords(list, other, up, 1));
  EXPECT_EQ(1, CompareRecords(list, other, down, 1));
  EXPECT_EQ(1, CompareRecords(list, other, missing, 1)) << "only in a";
  EXPECT_EQ(-1, CompareRecords(other, list, missing, 1)) << "only in b";
  EXPECT_EQ(0, CompareRecords(list, other, none, 1));
  FreeSlot(&list);
  FreeSlot(&other);
  // Both lists must be freed first: the count includes each block still held.
  EXPECT_EQ(live, LiveBlockCount());
}

// An element is (tag;operator;value), with one character allowed before it. Tags go up to 32000
// and operators up to 255.
TEST(Conditions, ElementsAndTagRuns) {
  struct Case {
    const char* text;
    bool ok;
    int tag, op;
    const char* value;
    const char* rest;
  } cases[] = {
      {"[(12;3;ABC)(4;1;x)]", true, 12, 3, "ABC", "(4;1;x)]"},
      {"(4;1;x)]", true, 4, 1, "x", "]"},
      {"I(32000;255;a)b)]", true, 32000, 255, "a)b", "]"},
      {"(5;2;last)", true, 5, 2, "last", ""},
      {"(32001;1;x)]", false, 0, 0, "", ""},
      {"(1;256;x)]", false, 0, 0, "", ""},
      {"(1,2;x)]", false, 0, 0, "", ""},
      {"1;2;x)]", false, 0, 0, "", ""},
      {"(1;2;x", false, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    uint16_t tag = 0;
    uint8_t op = 0;
    const char* value = nullptr;
    size_t length = 0;
    const char* rest = ParseConditionElement(c.text, &tag, &op, &value, &length);
    EXPECT_EQ(c.ok, rest != nullptr) << c.text;
    if (!rest) continue;
    EXPECT_EQ(c.tag, tag) << c.text;
    EXPECT_EQ(c.op, op) << c.text;
    // The value points into the condition text and has no closing zero of its own, so it must be
    // taken with its length.
    EXPECT_EQ(c.value, std::string(value, length)) << c.text;
    EXPECT_STREQ(c.rest, rest) << c.text;
  }
  // Keys lead the list in falling order, and the tags of a run follow their key up to -1 or the
  // end. Sizes and results count bytes: key 50 has the tags 1, 2, 3 and so gives 6.
  const int16_t list[] = {90, 50, 1, 2, 3, -1, 40, 7};
  const int16_t* at = nullptr;
  EXPECT_EQ(6u, FindTagRun(list, sizeof list, 50, &at));
  EXPECT_EQ(list + 2, at);
  EXPECT_EQ(0u, FindTagRun(list, sizeof list, 60, &at));
  EXPECT_EQ(list + 1, at) << "stops at the first value not above the key";
  EXPECT_EQ(0u, FindTagRun(list, 4, 10, &at));
  EXPECT_EQ(list + 2, at) << "after the last when all were greater";
  // The start is a byte offset too: 12 is index 6, the 40. Its run is the single 7, ended by the
  // end of the list.
  EXPECT_EQ(2u, FindTagRunFrom(list, 12, sizeof list, 40, &at));
  EXPECT_EQ(list + 7, at);
}

// The text functions return the new length and may replace the block, which is why they take the
// pointer's address. The live count at the end proves that each owner gave its block back.
TEST(Buffers, CountedBlocksTextsAndSpans) {
  long live = LiveBlockCount();
  char* text = nullptr;
  EXPECT_EQ(3, SetText(&text, "abc"));
  EXPECT_EQ(4, AppendChar(&text, 'd'));
  EXPECT_EQ(6, AppendText(&text, "ef"));
  EXPECT_EQ(8, AppendTextN(&text, "ghij", 2));
  EXPECT_EQ(10, InsertText(&text, 1, "__"));
  EXPECT_STREQ("a__bcdefgh", text);
  EXPECT_EQ(12, InsertText(&text, 100, "!!")) << "a position past the end is the end";
  // The source is the block being grown, so it has to survive a move: 12 characters become 24.
  EXPECT_EQ(24, AppendText(&text, text)) << "its own text appended";
  EXPECT_STREQ("a__bcdefgh!!a__bcdefgh!!", text);
  // The source lies inside the text it replaces and must be copied before the old block goes.
  EXPECT_EQ(2, SetTextN(&text, text + 1, 2));
  EXPECT_STREQ("__", text);
  char* moved = nullptr;
  MoveText(&moved, &text);
  EXPECT_EQ(nullptr, text);
  EXPECT_STREQ("__", moved);
  char* taken = nullptr;
  // Ownership passes to taken and the slot is emptied, so the caller has to free it.
  EXPECT_EQ(2, DetachText(&moved, &taken));
  EXPECT_EQ(nullptr, moved);
  FreeCounted(taken);
  EXPECT_EQ(0, SetText(&text, nullptr));
  EXPECT_EQ(nullptr, text);

  TByteBuffer bytes;
  EXPECT_EQ(3, SetBytes(&bytes, "xyz", 3));
  EXPECT_EQ(5, AppendBytes(&bytes, "12", 2));
  // Comparing as a string relies on a zero that the buffer keeps after its five counted bytes.
  EXPECT_STREQ("xyz12", (const char*)bytes.data);
  EXPECT_EQ(0, SetBytes(&bytes, nullptr, 0));
  EXPECT_EQ(nullptr, bytes.data);

  void* slot = nullptr;
  ASSERT_NE(nullptr, ReplaceBlock(&slot, 10));
  ASSERT_NE(nullptr, GrowBlock(&slot, 100));
  // Replacing and growing leave one block in the slot, not one for each call.
  EXPECT_EQ(live + 1, LiveBlockCount());
  void* block = TakeBlock(&slot);
  EXPECT_EQ(nullptr, slot);
  FreeCounted(block);

  // The scratch buffer, then a block of its own while it is taken.
  char* scratch = AllocTextBuffer();
  char* second = AllocTextBuffer();
  ASSERT_NE(scratch, second);
  // The scratch buffer is not counted as a live block; only the second buffer is.
  EXPECT_EQ(live + 1, LiveBlockCount());
  FreeTextBuffer(second);
  // Spans keep to their buffer's size: what does not fit is cut.
  TTextSpan span = SpanOn(scratch, 8);
  EXPECT_EQ(3u, SpanSet(&span, "abc"));
  EXPECT_EQ(4u, SpanPush(&span, 'd'));
  EXPECT_EQ(6u, SpanInsert(&span, 1, "__"));
  EXPECT_STREQ("a__bcd", span.text);
  EXPECT_EQ(7u, SpanAppend(&span, "xyz"));
  EXPECT_STREQ("a__bcdx", span.text);
  EXPECT_EQ(0, scratch[7]);
  // A full span keeps its text: an insert at the front does not push characters out at the end.
  EXPECT_EQ(7u, SpanInsert(&span, 0, "q"));
  EXPECT_STREQ("a__bcdx", span.text) << "no room: the insert is cut to nothing";
  EXPECT_EQ(2u, SpanSetN(&span, "hello", 2));
  EXPECT_EQ(3u, SpanAppendN(&span, "!?", 1));
  // The copy is a counted block of its own, which the caller frees apart from the span's buffer.
  char* copy = SpanCopy(&span);
  EXPECT_STREQ("he!", copy);
  FreeCounted(copy);
  EXPECT_EQ(7u, SpanSet(&span, "0123456789"));
  FreeTextBuffer(scratch);
  EXPECT_EQ(scratch, AllocTextBuffer()) << "the scratch buffer is free again";
  FreeTextBuffer(scratch);
  EXPECT_EQ(live, LiveBlockCount());
}

}  // namespace
