// What every driver shares: the information answer and the book read from
// the channel's browser settings text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "brws.h"
#include "cfgvault.h"

namespace {

TEST(BrwsKit, InformationAnswer) {
  BrwsIdentity identity{0x220, "Leafview", 0x22900};
  BrowserInfoRecord info;
  memset(&info, 0xAB, sizeof info);
  info.size = 28;
  EXPECT_EQ(0, BrwsFillInfo(&info, identity, GetModuleHandleA(nullptr)));
  EXPECT_EQ(28u, info.size);
  EXPECT_EQ(0xABABABABu, info.interfaceVersion) << "a short record is left alone";
  EXPECT_EQ(0, BrwsFillInfo(nullptr, identity, nullptr));

  // A larger size is accepted and lowered to 32, the part that is filled; 28 was too short.
  info.size = 40;
  EXPECT_EQ(1, BrwsFillInfo(&info, identity, GetModuleHandleA(nullptr)));
  EXPECT_EQ(32u, info.size);
  EXPECT_EQ(0x600u, info.interfaceVersion);
  EXPECT_EQ(0x220u, info.version);
  EXPECT_STREQ("Leafview", info.name);
  EXPECT_EQ(0x22900u, info.flags);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_EQ(0u, info.reserved);
}

TEST(BrwsKit, BookFromSettingsText) {
  struct Row {
    const char* what;
    const char* text;
    // The buffer size given to the search, NUL included: "abc" needs 4, so "abcd" fails with 4.
    unsigned size;
    bool found;
    const char* book;
  } rows[] = {
      {"alone", "leafview.book=\"Exchange A\"", 64, true, "Exchange A"},
      {"among others", "hyperbook.book=\"H\",leafview.book=\"L\",nodeshelf.book=\"N\"", 64, true, "L"},
      {"the first of two", "leafview.book=\"one\",leafview.book=\"two\"", 64, true, "one"},
      {"empty value", "leafview.book=\"\"", 64, true, ""},
      {"exactly fits with its NUL", "leafview.book=\"abc\"", 4, true, "abc"},
      {"one too long", "leafview.book=\"abcd\"", 4, false, "keep"},
      {"no quotes", "leafview.book=Exchange", 64, false, "keep"},
      {"no closing quote", "leafview.book=\"Exchange", 64, false, "keep"},
      {"space before the quote", "leafview.book= \"x\"", 64, false, "keep"},
      {"no key", "hyperbook.book=\"H\"", 64, false, "keep"},
      {"empty text", "", 64, false, "keep"},
  };
  for (const Row& row : rows) {
    // The old text must outlast a failed search, while an empty value that is found overwrites it
    // with "".
    char book[64] = "keep";
    EXPECT_EQ(row.found, BrwsFindBook(row.text, "leafview.book=", book, row.size)) << row.what;
    EXPECT_STREQ(row.book, book) << row.what;
  }
}

// A channel's property reader that holds one settings text.
std::string Settings;
bool Present = true;
// Answers like the channel: the size with its NUL for a null buffer, 0 for another property or a
// buffer too short, else the bytes copied.
unsigned WINAPI FakeGetProp(void*, const GUID* guid, unsigned, void* buffer, unsigned size) {
  if (!Present || !IsEqualGUID(*guid, GUID_NC_BROWSER_DATA)) return 0;
  unsigned length = (unsigned)Settings.size() + 1;
  if (!buffer) return length;
  if (size < length) return 0;
  memcpy(buffer, Settings.c_str(), length);
  return length;
}

TEST(BrwsKit, BookThroughTheChannelProperty) {
  char book[32] = "";
  Settings = "quillonlocal.book=\"Local Library\"";
  EXPECT_TRUE(BrwsSettingsBook(FakeGetProp, nullptr, "quillonlocal.book=", book, sizeof book));
  EXPECT_STREQ("Local Library", book);
  // From here the reader reports no settings property at all.
  Present = false;
  char none[32] = "keep";
  EXPECT_FALSE(BrwsSettingsBook(FakeGetProp, nullptr, "quillonlocal.book=", none, sizeof none));
  EXPECT_STREQ("keep", none);
  // Without a reader the answer is the same as without settings, and the buffer stays as it was.
  EXPECT_FALSE(BrwsSettingsBook(nullptr, nullptr, "quillonlocal.book=", none, sizeof none));
  // Shared with other tests in this program, so it is set back.
  Present = true;
}

}  // namespace
