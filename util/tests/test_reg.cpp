// Registry values as text, last-error keeping, error texts and the
// regional time and date texts, against the test prefix's registry.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "pxtest_dir.h"
#include "regutil.h"

namespace {

// Writes values with the raw Windows calls and reads them through the functions under test, or the
// other way round, so a mistake shared by a reader and its writer is less likely to pass. One
// fixture gives a test its own scratch key under HKEY_CURRENT_USER and deletes it afterwards. The
// other works on the user's real International key, so it saves six values first and puts them
// back at the end. The time and date functions take no settings as arguments: a test must store
// the settings before it asks for a text.
class RegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two simultaneous runs apart. Tests in one process share this path, so
    // the next one starts empty only because TearDown deletes the key.
    key = "Software\\PxUtilTest\\" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0));
  }
  void TearDown() override {
    RegCloseKey(h);
    // Removes subkeys too, which a plain RegDeleteKeyA refuses to do; WritesByType, for one,
    // leaves new\deeper behind.
    SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
  // The size is the number of bytes to store, so a text must count its NUL: "hello" goes in with
  // 6. A failed ASSERT leaves only this helper, and the calling test runs on.
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, name, 0, type, (const BYTE*)data, size));
  }
  std::string key;
  HKEY h = 0;
};

TEST_F(RegTest, ReadsEachTypeAsText) {
  // With every bit set the number reads as -1 when signed and 4294967295 when not; the expected
  // "-1" fixes the signed form.
  DWORD minusOne = 0xFFFFFFFF;
  Set("dword", REG_DWORD, &minusOne, 4);
  // Seven bytes: three one-letter texts with their zeros and the zero that closes the list. The
  // zeros between entries come back as semicolons, the closing ones are dropped.
  Set("multi", REG_MULTI_SZ, "a\0b\0c\0\0", 7);
  Set("text", REG_SZ, "hello", 6);
  // The empty name is the key's default value; the table reads it once as "" and once through a
  // null name.
  Set("", REG_SZ, "default", 8);
  SetEnvironmentVariableA("PXT_EXPAND", "expanded");
  Set("expand", REG_EXPAND_SZ, "x\\%PXT_EXPAND%", 15);
  // Three bytes are stored with no zero after them, so the comparison below relies on the buffer
  // being cleared before the read.
  Set("binary", REG_BINARY, "\x01\x02\x03", 3);

  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"dword", "-1"}, {"multi", "a;b;c"}, {"text", "hello"}, {"", "default"},
               {0, "default"},  {"expand", "x\\expanded"}, {"binary", "\x01\x02\x03"}};
  for (const Case& c : cases) {
    char result[260];
    memset(result, 0, sizeof result);
    EXPECT_TRUE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), c.name, result, sizeof result))
        << (c.name ? c.name : "(null)");
    EXPECT_STREQ(c.expected, result) << (c.name ? c.name : "(null)");
  }
}

TEST_F(RegTest, RefusesWhatDoesNotFitOrIsMalformed) {
  // 299 characters and the NUL make 300 bytes, more than the 260 of the result buffer.
  std::string big(299, 'x');
  Set("big", REG_SZ, big.c_str(), 300);
  Set("short", REG_DWORD, "\x01\x02", 2);  // a number of the wrong size
  Set("qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  Set("tail", REG_SZ, "123456789", 10);

  char result[260];
  // Old text goes in first, so an empty result proves that the failed read cleared the buffer.
  strcpy(result, "stale");
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "big", result, sizeof result));
  // 234 is ERROR_MORE_DATA.
  EXPECT_EQ(234u, GetLastError());
  EXPECT_STREQ("", result);

  strcpy(result, "stale");
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "short", result, sizeof result));
  EXPECT_STREQ("", result);
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "qword", result, sizeof result));
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "missing", result, sizeof result));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, (key + "\\nokey").c_str(), "x", result, sizeof result));

  // Ten bytes with the NUL need a buffer of eleven.
  char small[16];
  memset(small, '#', sizeof small);
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "tail", small, 10));
  // The first byte past the ten that were offered. The array really has sixteen, so a write too
  // far shows up here instead of damaging the stack.
  EXPECT_EQ('#', small[10]);
  EXPECT_TRUE(RegReadValue(HKEY_CURRENT_USER, key.c_str(), "tail", small, 11));
  EXPECT_STREQ("123456789", small);
}

TEST_F(RegTest, WritesByType) {
  // Conversion skips leading blanks and stops at the first character that is no digit: "12abc"
  // stores 12 and "  -5" stores -5. Text without a number stores 0 and still counts as success.
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "n", "12abc", REG_DWORD));
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "neg", "  -5", REG_DWORD));
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "none", "abc", REG_DWORD));
  // A type that is refused must leave no value behind, which the query for "bin" checks further
  // down.
  EXPECT_FALSE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "bin", "abc", REG_BINARY));
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "s", "text", REG_SZ));
  // No length is passed, so the end is found by the double zero: one written in the literal, one
  // added by the language. Stored are 4 + 4 + 1 = 9 bytes.
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "m", "one\0two\0", REG_MULTI_SZ));
  EXPECT_TRUE(RegWriteValue(HKEY_CURRENT_USER, (key + "\\new\\deeper").c_str(), "s", "made", REG_SZ));

  struct Case {
    const char* name;
    DWORD type;
    // The numbers and the list contain zero bytes, so they are built with an explicit length.
    // Numbers are little-endian: 12 is 0c 00 00 00.
    std::string data;
  } cases[] = {{"n", REG_DWORD, std::string("\x0c\0\0\0", 4)},
               {"neg", REG_DWORD, std::string("\xfb\xff\xff\xff", 4)},
               {"none", REG_DWORD, std::string("\0\0\0\0", 4)},
               {"s", REG_SZ, "text"},
               {"m", REG_MULTI_SZ, std::string("one\0two\0\0", 9)}};
  for (const Case& c : cases) {
    BYTE data[64];
    // The size goes in as the room available and comes out as the bytes stored, so it has to be
    // set afresh for each value.
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, c.name, 0, &type, data, &size)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
    // Texts are stored without their NUL; Wine may add one on reading.
    std::string got((char*)data, size);
    if (c.type == REG_SZ && !got.empty() && got.back() == 0) got.pop_back();
    EXPECT_EQ(c.data, got) << c.name;
  }
  EXPECT_FALSE(RegQueryValueExA(h, "bin", 0, 0, 0, 0) == ERROR_SUCCESS);
  char result[64];
  EXPECT_TRUE(RegReadValue(HKEY_CURRENT_USER, (key + "\\new\\deeper").c_str(), "s", result, sizeof result));
  EXPECT_STREQ("made", result);
}

TEST_F(RegTest, KeysAreMadeAndDeleted) {
  std::string child = key + "\\child";
  EXPECT_EQ(0, RegEnsureKey(HKEY_CURRENT_USER, (child + "\\leaf").c_str()));
  // The second call finds the key already there and must report success just the same.
  EXPECT_EQ(0, RegEnsureKey(HKEY_CURRENT_USER, (child + "\\leaf").c_str()));

  EXPECT_FALSE(RegDeleteKeyPath(HKEY_CURRENT_USER, child.c_str())) << "a key with subkeys stays";
  HKEY probe;
  // Opening the leaf shows that the refused deletion did not remove the subkey on its way.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (child + "\\leaf").c_str(), 0, KEY_READ, &probe));
  RegCloseKey(probe);
  EXPECT_TRUE(RegDeleteKeyPath(HKEY_CURRENT_USER, (child + "\\leaf").c_str()));
  EXPECT_TRUE(RegDeleteKeyPath(HKEY_CURRENT_USER, child.c_str()));
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, child.c_str(), 0, KEY_READ, &probe));
  // The trailing backslash leaves an empty last name. This must fail and not fall back to deleting
  // the fixture's own key.
  EXPECT_FALSE(RegDeleteKeyPath(HKEY_CURRENT_USER, (key + "\\").c_str()));
  EXPECT_FALSE(RegDeleteKeyPath(HKEY_CURRENT_USER, (key + "\\nothing\\here").c_str()));
}

TEST_F(RegTest, TextsWithoutTheirZero) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"Driver", "C:\\windows\\odbcjt32.dll"}, {"PWD", ""}, {"", "default"}};
  for (const Case& c : cases) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetTextNoZero(h, c.name, c.text)) << c.name;
    WCHAR name[64] = L"";
    MultiByteToWideChar(CP_ACP, 0, c.name, -1, name, 64);
    BYTE data[200] = {};
    DWORD type = 0, size = sizeof data;
    // The wide call is used because registry text is kept as UTF-16: it reports the stored byte
    // count, with no conversion in between. The 23 characters of the Driver path must give 46, and
    // the empty PWD 0.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, name, nullptr, &type, data, &size)) << c.name;
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_EQ(2 * strlen(c.text), size) << c.name << ": two bytes a character, no zero";
    char text[100] = "";
    RegReadKeyValue(h, c.name, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.name;
  }
}

TEST_F(RegTest, DeletingAValueKeepsTheErrorAcrossTheClose) {
  Set("v", REG_SZ, "x", 2);
  EXPECT_TRUE(RegDeleteValueAt(HKEY_CURRENT_USER, key.c_str(), "v"));
  // The value is already gone, so this call fails. Its code is read only after the function has
  // returned, so no cleanup in between may change the last error.
  EXPECT_FALSE(RegDeleteValueAt(HKEY_CURRENT_USER, key.c_str(), "v"));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(LastError, GuardRestoresTheCode) {
  SetLastError(1234);
  {
    // The code is taken when the guard is built and put back when the inner block ends, so the 5
    // set in between does not survive.
    TLastErrorGuard guard;
    EXPECT_EQ(1234u, guard.code);
    SetLastError(5);
  }
  EXPECT_EQ(1234u, GetLastError());
}

TEST(ErrorText, SystemMessageWithItsCode) {
  std::string text = GetSystemErrorText(2);
  // The wording depends on the system language, so only the code at the end and the absence of
  // line breaks are checked. This also keeps the substr below in range.
  ASSERT_GT(text.size(), 4u);
  EXPECT_EQ(" (2)", text.substr(text.size() - 4));
  EXPECT_EQ(std::string::npos, text.find_first_of("\r\n"));

  SetLastError(5);
  // Code 0 stands for the current last error, here the 5 set just before.
  text = GetSystemErrorText(0);
  EXPECT_EQ(" (5)", text.substr(text.size() - 4));

  // A code without a system message comes out as the bare decimal number, without brackets.
  EXPECT_STREQ("1610612737", GetSystemErrorText(0x60000001));
}

TEST(Administrator, WinePrefixUserIsAnAdministrator) { EXPECT_TRUE(IsUserAdministrator()); }

// The regional settings of the prefix are shared with other test programs
// that run at the same time: hold the lock while they are changed.
class RegionalTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Control Panel\\International";
  // saved[i] belongs to kNames[i], and the loops count to 6: a name added here needs the array and
  // both loops changed with it.
  static constexpr const char* kNames[] = {"iTime", "iTLZero", "sTime", "s1159", "s2359", "sShortDate"};

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test changes the settings
    // without the lock.
    ASSERT_TRUE(lock.Held());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0));
    for (int i = 0; i < 6; ++i) {
      saved[i].size = sizeof saved[i].data;
      // An absent value is remembered as absent, because TearDown must delete it again and not
      // write an empty one.
      saved[i].present =
          RegQueryValueExA(h, kNames[i], 0, &saved[i].type, saved[i].data, &saved[i].size) == ERROR_SUCCESS;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 6; ++i) {
      // The type is restored with the data, since one test stores sTime as a number.
      if (saved[i].present)
        RegSetValueExA(h, kNames[i], 0, saved[i].type, saved[i].data, saved[i].size);
      else
        RegDeleteValueA(h, kNames[i]);
    }
    RegCloseKey(h);
  }
  // Values not named are removed, so their defaults apply.
  void Settings(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const char* name : kNames) RegDeleteValueA(h, name);
    for (auto& v : values) RegSetValueExA(h, v.first, 0, REG_SZ, (const BYTE*)v.second, strlen(v.second) + 1);
  }

  struct Saved {
    bool present;
    DWORD type, size;
    BYTE data[256];
  } saved[6];
  // Being a member, the lock lives until after TearDown and so still exists while the old values
  // are written back.
  TTestLock lock{"pxtest-international"};
  HKEY h = 0;
};

struct TimeCase {
  // An s of -1 leaves the seconds out: 9, 7, -1 gives "09.07", while 23, 59, 0 gives "23.59.00".
  int h, m, s;
  const char* expected;
};

// The setting is only a label for failure messages; the values themselves must already have been
// stored with Settings.
void CheckTimes(const char* setting, std::initializer_list<TimeCase> cases) {
  for (const TimeCase& c : cases) {
    char out[64];
    EXPECT_TRUE(FormatLocalTime(out, c.h, c.m, c.s));
    EXPECT_STREQ(c.expected, out) << setting << " " << c.h << ":" << c.m << ":" << c.s;
  }
}

TEST_F(RegionalTest, TwelveHourClockWithDefaultDesignators) {
  Settings({{"iTime", "0"}});
  CheckTimes("12h", {{12, 5, -1, "12:05 am"}, {0, 30, -1, "0:30 am"}, {13, 5, -1, "1:05 pm"},
                     {23, 59, 59, "11:59:59 pm"}, {9, 7, 3, "9:07:03 am"}});
  // iTLZero pads the hour only. Minutes and seconds have two digits either way: 9:07:03 becomes
  // 09:07:03.
  Settings({{"iTime", "0"}, {"iTLZero", "1"}});
  CheckTimes("12h zero", {{9, 7, 3, "09:07:03 am"}, {13, 5, -1, "01:05 pm"}});
  Settings({{"iTime", "0"}, {"s1159", "AM"}, {"s2359", "nachmittags-xx"}});
  CheckTimes("12h designators", {{14, 0, -1, "2:00 nachmittags-xx"}, {1, 0, -1, "1:00 AM"}});
}

TEST_F(RegionalTest, TwentyFourHourClockAndSeparator) {
  Settings({{"iTime", "1"}, {"iTLZero", "1"}, {"sTime", "."}});
  CheckTimes("24h", {{9, 7, -1, "09.07"}, {23, 59, 0, "23.59.00"}, {0, 0, -1, "00.00"}});
  Settings({});
  CheckTimes("defaults", {{13, 5, -1, "13:05"}, {9, 7, 3, "9:07:03"}});
  // A separator stored as a number is no text: the default holds.
  Settings({{"iTime", "1"}});
  // 46 is the character code of a full stop. A reader that ignored the type would take it as the
  // separator and give "8.15".
  DWORD number = 46;
  RegSetValueExA(h, "sTime", 0, REG_DWORD, (const BYTE*)&number, 4);
  CheckTimes("wrong type", {{8, 15, -1, "8:15"}});
}

TEST_F(RegionalTest, DatesFollowTheShortDatePattern) {
  struct Case {
    const char* pattern;  // null: no value
    // Years below 100 are completed: 49 and 50 become 2049 and 2050, 51 becomes 1951. Three Ms
    // still give the month as two digits, not its name.
    int y, m, d;
    const char* expected;
  } cases[] = {
      {0, 2024, 3, 7, "20240307"},       {"d.M.yy", 2024, 3, 7, "7.3.24"},
      {"dd.MM.yyyy", 49, 12, 31, "31.12.2049"}, {"dd.MM.yyyy", 51, 1, 2, "02.01.1951"},
      {"dd.MM.yyyy", 50, 1, 2, "02.01.2050"},   {"M/d/yy", 2005, 12, 31, "12/31/05"},
      // The pattern is upper-cased first, so other letters come out in capitals.
      {"dd-MMM-yyyy", 1999, 2, 3, "03-02-1999"}, {"yyyy'x'MM", 2001, 9, 1, "2001'X'09"},
  };
  for (const Case& c : cases) {
    if (c.pattern)
      Settings({{"sShortDate", c.pattern}});
    else
      Settings({});
    char out[64];
    EXPECT_TRUE(FormatLocalDate(out, c.y, c.m, c.d));
    EXPECT_STREQ(c.expected, out) << (c.pattern ? c.pattern : "(none)");
  }
  // An over-long pattern counts as missing.
  Settings({{"sShortDate", "dd.MM.yyyy.........................................."}});
  char out[64];
  FormatLocalDate(out, 2024, 3, 7);
  EXPECT_STREQ("20240307", out);
}

TEST_F(RegionalTest, NowIsDateBlankTime) {
  Settings({{"iTime", "1"}, {"iTLZero", "1"}, {"sShortDate", "yyyy-MM-dd"}});
  // Read again when the date changed while it was read.
  std::string now;
  SYSTEMTIME before, t;
  // If midnight falls between the two clock readings, the date is ambiguous and the reading is
  // repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    GetLocalTime(&before);
    now = GetNowString();
    GetLocalTime(&t);
    if (before.wDay == t.wDay) break;
  }
  char date[16];
  sprintf(date, "%04d-%02d-%02d ", t.wYear, t.wMonth, t.wDay);
  // Ten characters of date and one blank make the eleven compared; eight of time bring the total
  // to 19. The width is fixed because iTLZero pads the hour.
  EXPECT_EQ(date, now.substr(0, 11));
  EXPECT_EQ(19u, now.size()) << now;
}

}  // namespace
