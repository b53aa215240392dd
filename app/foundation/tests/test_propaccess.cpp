// The single access path: channel store, desktop list first, system list
// behind it, and the record convention on each.
#include <gtest/gtest.h>

#include <string>

#include "apptest.h"
#include "propaccess.h"

namespace {

const GUID kKey = {0x0A1B2C3D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The first call asks only for the length. The second passes a real buffer, where a size of 0
// means the whole value, so the default argument reads everything. A missing value gives an empty
// string.
std::string GetAny(HCHANNEL channel, unsigned index, unsigned size = 0) {
  unsigned length = GetPropAny(channel, &kKey, index, nullptr, 0);
  if (!length) return std::string();
  std::string value(length, '\0');
  unsigned got = GetPropAny(channel, &kKey, index, &value[0], size);
  value.resize(got);
  return value;
}

// Writes straight to one list, past the access path under test, and without a terminating NUL:
// "desk" is stored as four bytes.
void Put(TPropList* list, unsigned index, const std::string& value) {
  list->Set(&kKey, index, value.data(), (unsigned)value.size());
}

}  // namespace

TEST(PropAccess, ProgramRecordsComeFromDesktopThenSystem) {
  struct Case {
    const char* name;
    const char* desktop;  // null: not set
    const char* system;
    const char* expected;
  } cases[] = {
      {"both lists", "desk", "sys", "desk"},
      {"system only", nullptr, "sys", "sys"},
      {"desktop only", "desk", nullptr, "desk"},
      {"empty desktop value falls through", "", "sys", "sys"},
      {"neither", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // New lists for every row, so a value from the row before cannot answer for one that is meant
    // to be missing.
    TFreshLists lists;
    if (c.desktop) Put(DesktopList, 3, c.desktop);
    if (c.system) Put(SystemList, 3, c.system);
    EXPECT_EQ(std::string(c.expected), GetAny(nullptr, 3)) << c.name;
    // Asking for the length alone must follow the same order of lists as reading the value.
    EXPECT_EQ(strlen(c.expected), GetPropAny(nullptr, &kKey, 3, nullptr, 0)) << c.name;
  }
}

TEST(PropAccess, ProgramWritesLandInTheDesktopListAndHideTheSystemValue) {
  TFreshLists lists;
  Put(SystemList, 0, "system value");
  ASSERT_TRUE(SetPropAny(nullptr, &kKey, 0, "mine", 4));
  EXPECT_EQ("mine", GetAny(nullptr, 0));
  // 12 is the length of "system value" without a NUL, so the shorter write of four bytes has not
  // touched it.
  EXPECT_EQ(12u, SystemList->Get(&kKey, 0, nullptr, 0)) << "the system list is never written";
  char buffer[16] = "";
  EXPECT_EQ(4u, DesktopList->Get(&kKey, 0, buffer, sizeof buffer));
  // Deleting the desktop value lets the system value show again.
  ASSERT_TRUE(SetPropAny(nullptr, &kKey, 0, nullptr, 0));
  EXPECT_EQ("system value", GetAny(nullptr, 0));
}

TEST(PropAccess, GetSizesFollowTheListSemantics) {
  TFreshLists lists;
  Put(DesktopList, 1, "0123456789");
  struct Case {
    unsigned size;
    unsigned expected;
  } cases[] = {{0, 10}, {4, 4}, {10, 10}, {64, 10}};
  for (const Case& c : cases) {
    char buffer[64];
    // The filler makes any byte written past the reported count visible at the position right
    // behind it.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.expected, GetPropAny(nullptr, &kKey, 1, buffer, c.size)) << "size " << c.size;
    EXPECT_EQ(0, memcmp(buffer, "0123456789", c.expected)) << "size " << c.size;
    EXPECT_EQ('#', buffer[c.expected]) << "size " << c.size << ": copied past the count";
  }
}

TEST(PropAccess, WithoutListsNothingIsReadOrWritten) {
  // With both lists gone, a read gives 0 and a write reports failure.
  TFreshLists::Drop();
  char buffer[8];
  EXPECT_EQ(0u, GetPropAny(nullptr, &kKey, 0, buffer, sizeof buffer));
  EXPECT_EQ(0, SetPropAny(nullptr, &kKey, 0, "x", 1));
}

TEST(PropAccess, ChannelRecordsGoToTheChannelStoreOnly) {
  TFreshLists lists;
  TTestChannel test("app_access");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  // The program value is set first, so an empty answer for the channel proves that the desktop
  // list was not consulted.
  Put(DesktopList, 0, "program");
  EXPECT_EQ("", GetAny(channel, 0)) << "a channel never falls back to the program lists";
  ASSERT_TRUE(SetPropAny(channel, &kKey, 0, "chan", 4));
  EXPECT_EQ("chan", GetAny(channel, 0));
  EXPECT_EQ("program", GetAny(nullptr, 0));
  test.Close();
  // A handle that is no channel reads nothing and writes nothing.
  int notAChannel = 0;
  EXPECT_EQ(0u, GetPropAny(&notAChannel, &kKey, 0, nullptr, 0));
  EXPECT_EQ(0, SetPropAny(&notAChannel, &kKey, 0, "x", 1));
}

TEST(PropAccess, TextsKeepTheirNulAndANullTextDeletes) {
  TFreshLists lists;
  TPropPlace desk = TPropPlace::Desktop();
  struct Case {
    const char* text;
    unsigned stored;
  } cases[] = {{"abc", 4}, {"", 1}, {nullptr, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(desk.SetText(kKey, 5, c.text));
    EXPECT_EQ(c.stored, desk.Has(kKey, 5)) << (c.text ? c.text : "(null)");
    // The buffer starts with other text, so the check shows that a deleted value really empties
    // it.
    char out[8] = "junk";
    EXPECT_EQ(c.stored, desk.GetText(kKey, 5, out, sizeof out));
    EXPECT_STREQ(c.text ? c.text : "", out);
  }
  // A text longer than the buffer still ends inside it.
  desk.SetText(kKey, 6, "a longer text");
  char small[5];
  // Five bytes hold four characters and the NUL, and the result counts both.
  EXPECT_EQ(5u, desk.GetText(kKey, 6, small, sizeof small));
  EXPECT_STREQ("a lo", small);
}

TEST(PropAccess, LoadKeepsDefaultsBehindAShorterValue) {
  TFreshLists lists;
  TPropPlace desk = TPropPlace::Desktop();
  const LONG defaults[4] = {1, 2, 3, 4};
  LONG record[4];
  // With nothing stored the result is 0 and the record consists entirely of defaults.
  EXPECT_EQ(0u, desk.Load(kKey, 9, record, sizeof record, defaults));
  EXPECT_EQ(0, memcmp(record, defaults, sizeof record));
  const LONG shorter[2] = {10, 20};
  desk.Save(kKey, 9, shorter, sizeof shorter);
  // The result is the number of stored bytes, two LONGs of 4 each. They replace the first two
  // defaults, and 3 and 4 stay behind them.
  EXPECT_EQ(8u, desk.Load(kKey, 9, record, sizeof record, defaults));
  const LONG expected[4] = {10, 20, 3, 4};
  EXPECT_EQ(0, memcmp(record, expected, sizeof record));
  EXPECT_TRUE(desk.Delete(kKey, 9));
  EXPECT_EQ(0u, desk.Has(kKey, 9));
}
