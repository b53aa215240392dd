// The measurement name entries under HKEY_LOCAL_MACHINE and the registry
// library below them: one table of cases over the program's own entry
// operations, each against a clean channel key; the walk with its depths;
// a write the registry refuses is reported.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

#include "lmregistry.h"
#include "pxtest_handles.h"

namespace {

// The measurement name operations are run against the real HKEY_LOCAL_MACHINE below this one key,
// which the fixture deletes before and after each test. RawWrite and KeyExists go to the Windows
// API directly, so states can be set up and checked without the code under test. The entry cases
// run as a table, twice over, with the open handles counted after each round. The walk is tested
// through a subclass that records its callbacks, and the value class on its own without the
// registry. Writing here needs an account that may change HKEY_LOCAL_MACHINE.
const std::string kBase = "Software\\Norvalis\\RavixTool\\Files\\Default";

// Creates the key with any missing parents and then stores one text value, terminating zero
// included. A null name makes the bare key and writes no value. A failed ASSERT returns from this
// helper only: the test is marked as failed, but its caller carries on.
void RawWrite(const std::string& key, const char* name, DWORD type, const char* text) {
  HKEY handle;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr));
  if (name) RegSetValueExA(handle, name, 0, type, (const BYTE*)text, (DWORD)strlen(text) + 1);
  RegCloseKey(handle);
}

// Any failure to open counts as absent, a denied access included. The handle is closed at once,
// which the handle count in the Entries test relies on.
bool KeyExists(const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// Joins both names for one comparison; an empty second name still shows its separator, as in "CP
// Load 3|".
std::string Pair(const CStringPair& pair) {
  return std::string((const char*)pair.first) + "|" + (const char*)pair.second;
}

class RegistryTest : public ::testing::Test {
 protected:
  // Deleting a key that is not there only returns an error code, which is ignored, so the first
  // run on a machine works as well.
  void SetUp() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, kBase.c_str()); }
  void TearDown() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, kBase.c_str()); }
  CWinApp app{"RavixTool"};
};

TEST_F(RegistryTest, Entries) {
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a missing \"Ravix\" value reads as no entry and leaves the pair",
       [] {
         // Only "LocalName" is written. One value without the other is no entry, and the caller's
         // pair must not be half filled.
         RawWrite(kBase + "\\CP\\4", "LocalName", REG_SZ, "CP Load 4");
         CStringPair pair = MakeStringPair("kept", "as it was");
         EXPECT_EQ(0, ReadMeasurementNames(4, pair, 1));
         EXPECT_EQ("kept|as it was", Pair(pair));
       }},
      {"REG_EXPAND_SZ values are read unexpanded",
       [] {
         RawWrite(kBase + "\\CP\\5", "LocalName", REG_EXPAND_SZ, "%TEMP%\\CP Load 5");
         RawWrite(kBase + "\\CP\\5", "Ravix", REG_EXPAND_SZ, "RES%WINDIR%");
         CStringPair pair;
         EXPECT_EQ(1, ReadMeasurementNames(5, pair, 1));
         // The percent signs come back as stored. Expanded text would differ from machine to
         // machine and would be written back changed.
         EXPECT_EQ("%TEMP%\\CP Load 5|RES%WINDIR%", Pair(pair));
       }},
      {"removal takes the whole subtree",
       [] {
         ASSERT_EQ(1, WriteMeasurementNames(6, "CP Load 6", "RESCP6", 1));
         RawWrite(kBase + "\\CP\\6\\a\\b", "x", REG_SZ, "1");
         RawWrite(kBase + "\\CP\\6\\c", nullptr, REG_SZ, "");
         // A neighbour of the removed entry, there to show that the removal stops at its own key.
         RawWrite(kBase + "\\CP\\7", nullptr, REG_SZ, "");
         EXPECT_EQ(1, RemoveMeasurementRegKey(6, 1));
         EXPECT_FALSE(KeyExists(kBase + "\\CP\\6"));
         EXPECT_TRUE(KeyExists(kBase + "\\CP\\7"));
       }},
      {"a missing entry reads and removes with 0, and no error",
       [] {
         CStringPair pair;
         CErrorInfo error;
         EXPECT_EQ(0, ReadMeasurementNames(99, pair, 1));
         // Absence is told by the return value alone; the error object stays empty, so a caller
         // that shows any reported error stays quiet here.
         EXPECT_EQ(0, RemoveMeasurementRegKey(99, 1, &error));
         EXPECT_EQ(0, RemoveMeasurementRegKeyAt("3\\12", 0, &error));
         EXPECT_STREQ("", error.m_headline);
       }},
      {"the subkey names are the first level only, after the caller's",
       [] {
         RawWrite(kBase + "\\SP\\1\\3", "LocalName", REG_SZ, "SP Load 1");
         RawWrite(kBase + "\\SP\\1\\4", nullptr, REG_SZ, "");
         RawWrite(kBase + "\\SP\\2\\7\\9", nullptr, REG_SZ, "");
         // A value, not a key, directly below SP: it must not appear among the names. Keys 3, 4, 7
         // and 9 lie deeper and must not appear either.
         RawWrite(kBase + "\\SP", "value", REG_SZ, "skipped");
         std::vector<CString> names{"before"};
         EXPECT_EQ(1, CRegistry(HKEY_LOCAL_MACHINE).ReadSubkeyNames((kBase + "\\SP").c_str(), names));
         EXPECT_EQ((std::vector<CString>{"before", "1", "2"}), names);
         EXPECT_EQ(0, CRegistry(HKEY_LOCAL_MACHINE).ReadSubkeyNames((kBase + "\\none").c_str(), names));
         // The failed read left the three names from before in place.
         EXPECT_EQ(3u, names.size());
       }},
      {"an SP entry of SPG 3 and TRG 12 lies at SP\\3\\12",
       [] {
         // The arguments come as TRG then SPG, while the path has the SPG first: "12", "3" becomes
         // SP\3\12.
         ASSERT_EQ(1, WriteSpMeasurementNames("12", "3", "SP Load 1", "RESSP1", 0));
         EXPECT_TRUE(KeyExists(kBase + "\\SP\\3\\12"));
         CStringPair pair;
         EXPECT_EQ(1, ReadSpMeasurementNames("12", "3", pair, 0));
         EXPECT_EQ("SP Load 1|RESSP1", Pair(pair));
         // Swapped arguments look at SP\12\3, and the CP flag on the next line looks at CP\3\12.
         // Neither key exists, so both answer 0.
         EXPECT_EQ(0, ReadSpMeasurementNames("3", "12", pair, 0));
         EXPECT_EQ(0, ReadSpMeasurementNames("12", "3", pair, 1));
         EXPECT_EQ(1, ReadMeasurementNamesAt("3\\12", pair, 0));
         EXPECT_EQ(1, RemoveMeasurementRegKeyAt("3\\12", 0));
         EXPECT_FALSE(KeyExists(kBase + "\\SP\\3\\12"));
         // Only the last level is removed; the parent stays even though it is now empty.
         EXPECT_TRUE(KeyExists(kBase + "\\SP\\3"));
       }},
      {"the two-level forms with the CP flag lie below CP",
       [] {
         ASSERT_EQ(1, WriteSpMeasurementNames("12", "3", "CP Load 1", "RESCP1", 1));
         EXPECT_TRUE(KeyExists(kBase + "\\CP\\3\\12"));
         EXPECT_FALSE(KeyExists(kBase + "\\SP"));
         CStringPair pair;
         EXPECT_EQ(1, ReadSpMeasurementNames("12", "3", pair, 1));
         EXPECT_EQ("CP Load 1|RESCP1", Pair(pair));
       }},
      {"a CP entry is keyed by its MP in decimal",
       [] {
         ASSERT_EQ(1, WriteMeasurementNames(42, "CP Load 2", "RESCP2", 1));
         EXPECT_TRUE(KeyExists(kBase + "\\CP\\42"));
         CStringPair pair;
         EXPECT_EQ(1, ReadMeasurementNamesAt("42", pair, 1));
         EXPECT_EQ("CP Load 2|RESCP2", Pair(pair));
         // Writing again replaces both names. An empty "Ravix" text is a stored value, so the
         // entry still reads with 1, unlike the first case, where the value is missing.
         EXPECT_EQ(1, WriteMeasurementNames(42, "CP Load 3", "", 1));
         EXPECT_EQ(1, ReadMeasurementNames(42, pair, 1));
         EXPECT_EQ("CP Load 3|", Pair(pair));
       }},
  };
  // Twice: the system keeps a handle or two of its own from the first
  // round on; every key the operations opened is closed again, so the
  // second round ends with the handles of the first.
  int handles[2];
  for (int& round : handles) {
    // A failed ASSERT inside a case leaves only that lambda, so the remaining cases still run, and
    // the trace names the one that failed.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // SetUp runs once for the whole table, so each case needs its own cleaning; the two-level CP
      // case, for one, expects no SP key from the case before it.
      SHDeleteKeyA(HKEY_LOCAL_MACHINE, kBase.c_str());
      c.run();
    }
    round = OpenHandleCount();
  }
  // Rules out a failed count, since two results of -1 would pass the comparison below.
  EXPECT_NE(-1, handles[0]);
  EXPECT_EQ(handles[0], handles[1]);
}

// A key that takes only volatile subkeys refuses the entry's key: the
// write answers 0 and says which key and which measurement.
TEST_F(RegistryTest, ARefusedWriteIsReported) {
  HKEY cp;
  // The volatile option only takes effect when the key is created, not when an existing one is
  // opened, so this relies on SetUp having deleted the branch. The key outlives the handle closed
  // next.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kBase + "\\CP").c_str(), 0, nullptr,
                                           REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &cp, nullptr));
  RegCloseKey(cp);
  CErrorInfo error;
  EXPECT_EQ(0, WriteMeasurementNames(5, "CP Load 2", "RESCP2", 1, &error));
  EXPECT_STREQ("Could not store the off-line measurement.", error.m_headline);
  CString why(error.m_description);
  EXPECT_NE(-1, why.Find("Files\\Default\\CP\\5")) << (const char*)why;
  EXPECT_NE(-1, why.Find("CP Load 2")) << (const char*)why;
  EXPECT_FALSE(KeyExists(kBase + "\\CP\\5"));
  // The two-level form is refused in the same way, as its flag puts it at CP\3\1, and a null error
  // pointer is accepted when a write fails.
  EXPECT_EQ(0, WriteSpMeasurementNames("1", "3", "CP Load 3", "RESCP3", 1, nullptr));
}

// What a walk met, as "depth:path:name" for values and "depth:name" for
// subkeys; it stops at the value named "stop".
class TWalk : public CRegistryKey {
 public:
  TWalk() : CRegistryKey(HKEY_LOCAL_MACHINE) {}
  // A value that has no text form is recorded with nothing after the "=", because GetText then
  // leaves the empty string alone. Returning 0 ends the whole walk, not just the current key.
  BOOL OnValue(const char* path, const char* name, CRegistryValue& value, int depth) override {
    CString text;
    value.GetText(text);
    met.push_back(std::to_string(depth) + ":" + path + ":" + name + "=" + (const char*)text);
    return strcmp(name, "stop") != 0;
  }
  BOOL OnSubkey(const char* name, int depth) override {
    met.push_back(std::to_string(depth) + ":" + name);
    return 1;
  }
  std::vector<std::string> met;
};

TEST_F(RegistryTest, AWalkVisitsValuesAndSubkeysWithTheirDepth) {
  const std::string top = kBase + "\\walk";
  RawWrite(top, "v", REG_SZ, "1");
  RawWrite(top + "\\a", "w", REG_SZ, "2");
  RawWrite(top + "\\a\\b", nullptr, REG_SZ, "");
  TWalk both;
  EXPECT_EQ(1, both.Enumerate(top.c_str(), CRegistryKey::VISIT_VALUES | CRegistryKey::VISIT_SUBKEYS));
  // A key's values come before its subkeys, and a subkey is announced with the depth of its
  // parent: "a" is met at 0, its value "w" at 1, and "b" inside it at 1 again.
  EXPECT_EQ((std::vector<std::string>{"0:" + top + ":v=1", "0:a", "1:" + top + "\\a:w=2", "1:b"}), both.met);
  TWalk values;
  EXPECT_EQ(1, values.Enumerate(top.c_str(), CRegistryKey::VISIT_VALUES));
  // Without VISIT_SUBKEYS the walk still goes down into them; only the callback is left out.
  EXPECT_EQ((std::vector<std::string>{"0:" + top + ":v=1", "1:" + top + "\\a:w=2"}), values.met);
  RawWrite(top + "\\a", "stop", REG_SZ, "3");
  TWalk stopped;
  EXPECT_EQ(0, stopped.Enumerate(top.c_str(), CRegistryKey::VISIT_VALUES | CRegistryKey::VISIT_SUBKEYS));
  // Nothing may follow the stopping value: "b", which the first walk met after the values of "a",
  // is no longer reached.
  EXPECT_EQ("1:" + top + "\\a:stop=3", stopped.met.back());
  // The library's own key asks to stop at once.
  RawWrite(top, nullptr, REG_SZ, "");
  EXPECT_EQ(0, CRegistryKey(HKEY_LOCAL_MACHINE).Enumerate(top.c_str(), CRegistryKey::VISIT_VALUES));
  // A missing key answers 0 just as a stopped walk does, so the return value alone does not tell
  // the two apart.
  EXPECT_EQ(0, TWalk().Enumerate((kBase + "\\none").c_str(), CRegistryKey::VISIT_VALUES));
}

TEST(RegistryValue, TextsAndOtherTypes) {
  CRegistryValue empty;
  EXPECT_EQ(0u, empty.Size());
  EXPECT_EQ(0u, empty.Type());
  CString text = "kept";
  // A value without data has no text: the call answers false and leaves the caller's string alone.
  EXPECT_FALSE(empty.GetText(text));
  EXPECT_STREQ("kept", text);
  CRegistryValue value("RESCP1");
  EXPECT_EQ((DWORD)REG_SZ, value.Type());
  // Six characters and the terminating zero: the size counts what the registry stores, not the
  // length of the text.
  EXPECT_EQ(7u, value.Size());
  // A null text is stored as an empty string, not as no data, so GetText succeeds below and
  // overwrites "kept".
  value.SetText(nullptr, TRUE);
  EXPECT_EQ((DWORD)REG_EXPAND_SZ, value.Type());
  EXPECT_TRUE(value.GetText(text));
  EXPECT_STREQ("", text);
  value.SetText("%PATH%", FALSE);
  // SetType changes the type and keeps the data. REG_LINK still counts as text, while REG_DWORD
  // further down makes the same bytes unreadable as text.
  value.SetType(REG_LINK);
  EXPECT_TRUE(value.GetText(text));
  EXPECT_STREQ("%PATH%", text);
  value.SetType(REG_DWORD);
  EXPECT_FALSE(value.GetText(text));
  EXPECT_STREQ("%PATH%", text);
  value.Free();
  EXPECT_EQ(0u, value.Size());
}

}  // namespace
