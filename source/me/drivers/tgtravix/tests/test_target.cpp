// tgtravix through its exports on an in-memory channel: the type records,
// key codes and built-in lists, the stored settings, printout and fault-code
// lines, and the connect, release, break and write requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "ravixtest.h"

namespace {

// The array is indexed by the same constants as the driver's types, so its order must follow the
// type indexes. Under each key, property 0 holds the four key codes and properties 1 to 16 hold
// the string lists; a swapped pair here would make the stored-settings tests write under another
// type's key.
const GUID kTypeKeys[RAVIX_TYPES] = {
    {0x53225593, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x53225594, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x236FF320, 0x0A87, 0x11D2, {0xB9, 0xFF, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x73FA4070, 0xC4B0, 0x11D2, {0x83, 0x65, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x73FA4071, 0xC4B0, 0x11D2, {0x83, 0x65, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x32A81300, 0x6763, 0x11D3, {0xB8, 0xA6, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x91146A31, 0x019E, 0x4F77, {0xB4, 0x6B, 0x88, 0x3E, 0x88, 0xEB, 0x2C, 0x2D}},
    {0xC6A443CD, 0x6F01, 0x4266, {0x9A, 0x07, 0xA8, 0x2A, 0xB7, 0x80, 0x3C, 0x4F}},
};

typedef std::vector<std::string> TList;

// GoogleTest builds a new fixture object for each test, so no test inherits a driver object from
// another. The driver is a member and so outlives the hosts and targets declared in a test body.
// Within a body the host is declared before its target, because locals are destroyed in reverse
// order and the target holds the host's channel and record.
class Ravix : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no export is called through a
  // driver that did not load.
  void SetUp() override { ASSERT_TRUE(driver.Loaded()); }
  TDriver driver{kDriverFile};
};

TEST_F(Ravix, InfoRecordsOfTheEightTypes) {
  struct Row {
    // The type id is not the index: index 2 answers with 5, and index 4 with 11. Code that picks a
    // type for getInfo or init must use the index.
    DWORD typeId;
    const char* name;
    const char* icon;
  } rows[RAVIX_TYPES] = {
      {1, "Ravix 11 (Corvid)", "TRGICON1"},  {2, "Ravix 3 (Corvid)", "TRGICON0"},
      {5, "Ravix 20 (Corvid)", "TRGICON2"},  {6, "Sarnex 30 (Corvid)", "TRGICON3"},
      {11, "OSS (Corvid)", "TRGICON5"},      {7, "Sarnex 40 (Corvid)", "TRGICON4"},
      {10, "Generic NE", "TRGICON5"},        {12, "Hexo (NCLI)", "TRGICON5"},
  };
  for (int index = 0; index < RAVIX_TYPES; ++index) {
    const Row& row = rows[index];
    TargetInfoRecord info;
    memset(&info, 0, sizeof info);
    // The caller states its record size before the call; the driver checks it and writes back the
    // size it filled, 40.
    info.size = sizeof info;
    ASSERT_EQ(1, driver.getInfo(&info, index)) << "index " << index;
    EXPECT_EQ(40u, info.size) << "index " << index;
    EXPECT_EQ(0x110u, info.version) << "index " << index;
    EXPECT_EQ(0x110u, info.version2) << "index " << index;
    EXPECT_EQ(0x200u, info.driverValue) << "index " << index;
    EXPECT_EQ(row.typeId, info.type) << "index " << index;
    EXPECT_STREQ(row.name, info.name) << "index " << index;
    EXPECT_EQ(0x60001u, info.flags) << "index " << index;
    EXPECT_STREQ("Norvalis AB", info.vendor) << "index " << index;
    EXPECT_EQ(driver.module, info.module) << "index " << index;
    // LoadIconA gives null for an icon it can't find, so two nulls would compare equal below. This
    // check rules that out first.
    ASSERT_TRUE(info.icon) << "index " << index;
    // LoadIconA returns the existing shared handle when the same module's icon is loaded again,
    // which is why handles can be compared instead of images.
    EXPECT_EQ(LoadIconA(driver.module, row.icon), info.icon) << "index " << index << " icon " << row.icon;
  }
}

TEST_F(Ravix, InfoRefusesShortRecordsAndUnknownIndexes) {
  TargetInfoRecord info;
  memset(&info, 0, sizeof info);
  // One byte under the 40 that the driver needs. The refusal must leave the record as it was, so
  // size stays 39 and type stays 0.
  info.size = 39;
  EXPECT_EQ(0, driver.getInfo(&info, 0));
  EXPECT_EQ(39u, info.size);
  EXPECT_EQ(0u, info.type);
  EXPECT_EQ(0, driver.getInfo(0, 0));

  struct {
    TargetInfoRecord info;
    char spare[24];
  } large;
  memset(&large, 0, sizeof large);
  // A caller may offer more room than needed: 40 bytes of record plus 24 spare make 64. The call
  // succeeds, and the size written back drops to 40, telling the caller how much was filled.
  large.info.size = 64;
  EXPECT_EQ(1, driver.getInfo(&large.info, 7));
  EXPECT_EQ(40u, large.info.size);

  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  // Index 7 is the last one served, so 8 is the first past the end, and -1 tries the lower side.
  // No type has id 0, so a type still at 0 afterwards shows that neither call filled the record.
  EXPECT_EQ(0, driver.getInfo(&info, 8));
  EXPECT_EQ(0, driver.getInfo(&info, -1));
  EXPECT_EQ(0u, info.type);
}

TEST_F(Ravix, InitRefusesBrokenRecordsAndUnknownTypes) {
  // 59 is one byte short of the smallest record accepted, the 60-byte one at the end of this test.
  TFakeHost shortRecord(RAVIX_11, 59);
  EXPECT_FALSE(driver.init(shortRecord.Channel(), &shortRecord.record));

  TFakeHost noCallback(RAVIX_11);
  // The stored settings are read through this callback, so a record without it is refused at init
  // instead of failing later.
  noCallback.record.getProp = 0;
  EXPECT_FALSE(driver.init(noCallback.Channel(), &noCallback.record));

  TFakeHost unknown(8);
  EXPECT_FALSE(driver.init(unknown.Channel(), &unknown.record));
  EXPECT_TRUE(unknown.props.empty()) << "nothing read for a type that is not served";

  TFakeHost fromModule(HEXO_NCLI, TARGET_INIT_SIZE_MML);
  TTargetOf target(driver, fromModule.Channel(), &fromModule.record);
  EXPECT_TRUE(target.Handle()) << "the MML module's 60-byte record";
}

TEST_F(Ravix, KeyCodeDefaultsPerType) {
  // The codes stand in the order connect, release, a third key, break. For the character keys the
  // low byte is what gets sent: 0x30002 makes Ravix 3 connect with byte 2, and 0x30004 releases
  // with byte 4. The 0x10000 in the break place of Ravix 11 sends no character but asks for a line
  // break on the channel, as the break tests show.
  const TargetKeyCodes expected[RAVIX_TYPES] = {
      {0x3000D, 0x30004, 0x3000D, 0x10000}, {0x30002, 0x30004, 0x30003, 0x30004},
      {0x3000D, 0x30004, 0x3000D, 0x30004}, {0x3000D, 0x30004, 0x3000D, 0x30004},
      {0x3000D, 0x30004, 0x3000D, 0x3000D}, {0x3000D, 0x30004, 0x3000D, 0x30004},
      {0x3000D, 0x30004, 0x3000D, 0x3000D}, {0x3000D, 0x30004, 0x3000D, 0x30004},
  };
  for (int index = 0; index < RAVIX_TYPES; ++index) {
    TFakeHost host(index);
    TTargetOf target(driver, host.Channel(), &host.record);
    ASSERT_TRUE(target.Handle()) << "index " << index;
    EXPECT_EQ(0, memcmp(&expected[index], &host.record.keys, sizeof expected[index])) << "index " << index;

    // TRG_Default fills the record it is given, by that record's type.
    TargetInitRecord other;
    // Zeroed first, so that matching key codes can come only from setDefault and not from the
    // host's record.
    memset(&other, 0, sizeof other);
    other.typeIndex = (DWORD)index;
    EXPECT_EQ(1, driver.setDefault(target, &other)) << "index " << index;
    EXPECT_EQ(0, memcmp(&expected[index], &other.keys, sizeof expected[index])) << "index " << index;
  }
}

TEST_F(Ravix, DefaultOfAnUnknownTypeLeavesTheRecord) {
  TFakeHost host(RAVIX_3);
  TTargetOf target(driver, host.Channel(), &host.record);
  TargetInitRecord other;
  // The non-zero fill makes any write visible, a write of zeros included.
  memset(&other, 0x5A, sizeof other);
  other.typeIndex = 8;
  // The copy is taken after typeIndex is set, so the comparison covers the whole record and one
  // changed byte fails it.
  TargetInitRecord before = other;
  EXPECT_EQ(0, driver.setDefault(target, &other));
  EXPECT_EQ(0, memcmp(&before, &other, sizeof other));
}

TEST_F(Ravix, StoredKeyBlockOverridesTheDefaults) {
  TFakeHost host(SARNEX_30);
  // Each of the four codes differs from the Sarnex 30 default in the same place, so a block that
  // was taken over only in part would show.
  TargetKeyCodes stored = {0x3000A, 0x30018, 0x3000A, 0x10000};
  // The codes contain zero bytes, so the string is built with an explicit length; built from the
  // pointer alone it would end at the first zero. The value is stored before the target is made
  // because the keys are checked straight after init.
  host.SetPropValue(kTypeKeys[SARNEX_30], 0, std::string((const char*)&stored, sizeof stored));
  TTargetOf target(driver, host.Channel(), &host.record);
  ASSERT_TRUE(target.Handle());
  EXPECT_EQ(0, memcmp(&stored, &host.record.keys, sizeof stored));
}

TEST_F(Ravix, BuiltInListsOneAndTwo) {
  const char etx = 3;
  // Puts byte 3 in front of the text, so E("<") is the two bytes 3 and '<'. L does the same with a
  // line feed.
  auto E = [&](const char* rest) { return std::string(1, etx) + rest; };
  auto L = [](const char* rest) { return std::string("\n") + rest; };
  const std::string choice = "\"l\" or \"q\"";
  struct Row {
    int index;
    // Lists are compared as vectors, so the order of the texts is part of what is fixed here, and
    // "<" with and without a blank count as separate texts.
    TList prompts;
    TList subPrompts;
  } rows[] = {
      {RAVIX_11, {E("<"), "< ", " <", "r>"}, {E(":"), ": ", " :"}},
      {RAVIX_3, {E("<")}, {E(":")}},
      {RAVIX_20,
       {E("<"), L("<"), " <", "< ", "#", "# ", "r>", "$ ", "sword:"},
       {E(":"), L(":"), " :", ": ", "ADDR:"}},
      {SARNEX_30,
       {E("<"), L("<"), " <", "< ", "#", "# ", "r>", "$ ", "sword:"},
       {E(":"), L(":"), " :", ": ", "ADDR:"}},
      {OSS_CORVID,
       {E("<"),    L("<"),      "*<",        "< ",      "#",        "# ",      " name: ", "word: ",
        "Domain: ", "UP??",     "lt: y]",    "[no]:",   "/no) :",   " [n] ?",  "[y] ?",   "trc>",
        "cpt<",     "cpt< ",    "ftp>",      "Shell>",  "abort): ", "lt: all]", "< cr>:", choice,
        "lt: y ]",  "lt: n ]",  "o)]:",      "DO:",     "copy. :",  ":\\>",    "serid:",  "word:"},
       {E(":"), L(":"), "*:", ": ", "ADDR:"}},
      {SARNEX_40,
       {E("<"), L("<"), "< ", ">", E(">"), "> ", ">:", ": ", "?", "? ", "]", "] ", "]:", "\":", "cpt<", "cpt< ",
        "name:", "No)", "No) ", choice},
       {E(":"), L(":"), "ADDR:"}},
      {GENERIC_NE,
       {E("<"), L("<"), ":", ": ", "$", "$ ", ">", "> ", "? ", "ftp>", "Shell>"},
       {E(":"), L(":"), "*:"}},
      {HEXO_NCLI,
       {E("<"), L("<"), ":", ": ", "$", "$ ", ">", "> ", "? ", "ftp>", "Shell>"},
       {E(":"), L(":"), "*:"}},
  };
  for (const Row& row : rows) {
    TFakeHost host(row.index);
    TTargetOf target(driver, host.Channel(), &host.record);
    ASSERT_TRUE(target.Handle()) << "index " << row.index;
    // Nothing is stored for these hosts, so asking for the list in force (0) and for the built-in
    // one (1) must give the same texts.
    for (int useDefault = 0; useDefault <= 1; ++useDefault) {
      EXPECT_EQ(row.prompts, Texts(driver.getStrings(target, 1, useDefault)))
          << "index " << row.index << " list 1 default " << useDefault;
      EXPECT_EQ(row.subPrompts, Texts(driver.getStrings(target, 2, useDefault)))
          << "index " << row.index << " list 2 default " << useDefault;
    }
  }
}

TEST_F(Ravix, ListsThreeToFourteenAreSharedByAllTypes) {
  const std::vector<TList> expected = {
      {"TIME OUT", "LOGGED OFF", "CONNECTION INTERRUPTED"},
      {"NOT ACCEPTED", "INHIBITED", "PARTLY EXECUTED", "CONNECTION INTERRUPTED"},
      {"EXECUTED"},
      {"ORDERED"},
      {"FUNCTION BUSY"},
      {";"},
      {"END;"},
  };
  for (int index = 0; index < RAVIX_TYPES; ++index) {
    TFakeHost host(index);
    TTargetOf target(driver, host.Channel(), &host.record);
    // The table starts at list 3, so list 3 is expected[0] and list 9 is expected[6].
    for (int list = 3; list <= 9; ++list)
      EXPECT_EQ(expected[list - 3], Texts(driver.getStrings(target, list, 0))) << "index " << index << " list " << list;
    EXPECT_EQ(TList{"END"}, Texts(driver.getStrings(target, 11, 0))) << "index " << index;
    // Lists 10, 12, 13 and 14 are valid numbers without a built-in, while 0 and 17 lie outside the
    // range 1 to 16. Both cases give null, so a caller can't tell them apart by this call.
    for (int list : {10, 12, 13, 14, 0, 17})
      EXPECT_EQ(nullptr, driver.getStrings(target, list, 0)) << "index " << index << " list " << list;
  }
}

TEST_F(Ravix, PasswordAndFailureListsWithoutAPromptsFile) {
  TTestLock lock(kPromptsLock);
  // Checked before the delete, so the file is touched only while the lock is held.
  ASSERT_TRUE(lock.Held());
  // The name is relative and so means the current directory. The result is ignored because a file
  // that is already missing is just the state wanted: the texts below are the built-in ones.
  DeleteFileA("prompts.xml");
  const TList both = {"assword:", "assword: ", "PASSWORD:", "PASSWORD: "};
  const TList upper = {"PASSWORD:", "PASSWORD: "};
  // The first letter is left out, so the same text occurs in both "Password:" and "password:".
  const TList lower = {"assword:", "assword: "};
  struct Row {
    int index;
    TList password;
    TList failure;
  } rows[] = {
      {RAVIX_11, both, {"AUTHORIZATION FAILURE"}},
      {RAVIX_3, upper, {"AUTHORIZATION FAILURE"}},
      {RAVIX_20, upper, {"AUTHORIZATION FAILURE"}},
      {SARNEX_30, lower, {"Login failed", "Login incorrect"}},
      {OSS_CORVID, both, {"Login failed", "Login incorrect", "AUTHORIZATION FAILURE"}},
      {SARNEX_40, both, {"Logon failure", "AUTHORIZATION FAILURE"}},
      {GENERIC_NE, both, {"Login failed", "Login incorrect", "authentication failure", "AUTHORIZATION FAILURE"}},
      {HEXO_NCLI, both, {"Login failed", "Login incorrect", "authentication failure", "AUTHORIZATION FAILURE"}},
  };
  for (const Row& row : rows) {
    TFakeHost host(row.index);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(row.password, Texts(driver.getStrings(target, 15, 0))) << "index " << row.index;
    EXPECT_EQ(row.failure, Texts(driver.getStrings(target, 16, 0))) << "index " << row.index;
    EXPECT_EQ(row.password, Texts(driver.getStrings(target, 15, 1))) << "index " << row.index;
  }
}

TEST_F(Ravix, StoredListsWinUnlessTheDefaultIsAsked) {
  TFakeHost host(RAVIX_20);
  host.SetPropValue(kTypeKeys[RAVIX_20], 1, Multi({"X>"}));
  // A single zero byte is the end mark of a list without texts. It must count as stored, so it
  // hides the three built-in texts of list 3; a property that is absent lets them through.
  host.SetPropValue(kTypeKeys[RAVIX_20], 3, std::string(1, '\0'));  // present and empty
  host.SetPropValue(kTypeKeys[RAVIX_20], 10, Multi({"OK?"}));
  TTargetOf target(driver, host.Channel(), &host.record);
  EXPECT_EQ(TList{"X>"}, Texts(driver.getStrings(target, 1, 0)));
  EXPECT_EQ("\x03<", Texts(driver.getStrings(target, 1, 1)).at(0));
  // Null would mean that there is no list at all. Here the pointer must be valid and lead to zero
  // texts.
  const char* empty = driver.getStrings(target, 3, 0);
  ASSERT_TRUE(empty) << "an empty stored list is present";
  EXPECT_EQ(TList{}, Texts(empty));
  EXPECT_EQ(3u, Texts(driver.getStrings(target, 3, 1)).size());
  EXPECT_EQ(TList{"OK?"}, Texts(driver.getStrings(target, 10, 0)));
  EXPECT_EQ(nullptr, driver.getStrings(target, 10, 1)) << "list 10 has no built-in";
}

TEST_F(Ravix, SetStringsReplacesAndClearsLists) {
  TFakeHost host(RAVIX_11);
  TTargetOf target(driver, host.Channel(), &host.record);
  std::string list = Multi({"A<", "B<"});
  // Only a pointer is passed, without a length, so the list must carry its own end mark; Multi
  // builds it in that form.
  EXPECT_EQ(1, driver.setStrings(target, 1, list.c_str()));
  EXPECT_EQ(TList({"A<", "B<"}), Texts(driver.getStrings(target, 1, 0)));
  EXPECT_EQ(0, driver.setStrings(target, 17, list.c_str()));
  EXPECT_EQ(0, driver.setStrings(target, 0, list.c_str()));
  EXPECT_EQ(1, driver.setStrings(target, 3, list.c_str()));
  // Null drops the list set one line earlier, and the three built-in texts come back. This differs
  // from storing an empty list, which would keep them hidden.
  EXPECT_EQ(1, driver.setStrings(target, 3, 0));
  EXPECT_EQ(TList({"TIME OUT", "LOGGED OFF", "CONNECTION INTERRUPTED"}), Texts(driver.getStrings(target, 3, 0)));
}

TEST_F(Ravix, DoneWithSaveStoresKeysAndEveryList) {
  TFakeHost host(SARNEX_40);
  TTargetOf target(driver, host.Channel(), &host.record);
  std::string list = Multi({"NE>"});
  // Set for list 2 alone, so the save below has one list with texts and fifteen without.
  driver.setStrings(target, 2, list.c_str());
  // The argument 1 asks for the save, which writes to the host's properties, so they can be
  // checked only after this call.
  target.Done(1);
  const GUID& key = kTypeKeys[SARNEX_40];
  TargetKeyCodes expected = {0x3000D, 0x30004, 0x3000D, 0x30004};
  EXPECT_EQ(std::string((const char*)&expected, sizeof expected), host.Prop(key, 0));
  for (unsigned n = 1; n <= 16; ++n) {
    EXPECT_TRUE(host.HasProp(key, n)) << "list " << n;
    // A list that was not set is saved as an empty string and not as a copy of its built-in texts.
    // The property still has to exist, which the line above checks.
    EXPECT_EQ(n == 2 ? list : std::string(), host.Prop(key, n)) << "list " << n;
  }
  EXPECT_FALSE(host.HasProp(kTypeKeys[RAVIX_11], 0)) << "only the type's own key";
}

TEST_F(Ravix, PrintoutLines) {
  struct Row {
    const char* line;
    // 0 asks which kind the line is, and the answer is the number of that kind. Another value asks
    // for that kind alone, and a line of a different kind gives 0: "*** ALARM CEASING" answers 3
    // to kind 0 but 0 to kind 2.
    int kind;
    int expected;          // other types
    int expectedSarnex40;  // Sarnex 40
  } rows[] = {
      {"EXCH01  TIME 261214 0215  PAGE 1", 0, 1, 0},
      {"REPORT  TIME 123456 1234 NODE", 0, 1, 0},
      {"REPORT TIME 12345 1234 X", 0, 0, 0},
      {"NODE AD-12 TIME 261214 0215 X", 0, 1, 1},
      {"NODE AD-12 TIME 261214 0215 X", 1, 1, 1},
      {"X CLUSTER SESSION - 4", 1, 0, 1},
      {"RESTRICTED CP SESSION", 0, 0, 1},
      {"   *** ALARM CEASING 1", 0, 3, 3},
      {"   *** ALARM CEASING 1", 2, 0, 0},
      {"*** ALARM CEASED", 0, 2, 2},
      {"  *** ALARM 12 A2/EMU \"EXCH01\" 261214 0215", 0, 2, 2},
      {"*** ALARM 12 A2/EMU", 3, 0, 0},
      {"CPT MESSAGE", 0, 4, 4},
      {"CPT MESSAGE RECEIVED", 0, 0, 0},
      {"+++X", 0, 5, 5},
      {"+++X", 6, 0, 0},
      {"FAULT CODE 17", 0, 0, 0},
      {"NOT ACCEPTED", 0, 0, 0},
      {"", 0, 0, 0},
      {"     ", 0, 0, 0},
  };
  // Each line goes to both targets because Sarnex 40 recognises other header lines: "X CLUSTER
  // SESSION - 4" is kind 1 there and nothing on Ravix 11, while "EXCH01  TIME ..." is the reverse.
  // The alarm and message lines give the same answer on both.
  TFakeHost ravix(RAVIX_11), sarnex(SARNEX_40);
  TTargetOf ravixTarget(driver, ravix.Channel(), &ravix.record);
  TTargetOf sarnexTarget(driver, sarnex.Channel(), &sarnex.record);
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, driver.isPrintout(ravixTarget, row.kind, row.line))
        << "\"" << row.line << "\" kind " << row.kind;
    EXPECT_EQ(row.expectedSarnex40, driver.isPrintout(sarnexTarget, row.kind, row.line))
        << "Sarnex 40 \"" << row.line << "\" kind " << row.kind;
  }
}

TEST_F(Ravix, FaultCodeLines) {
  // Leading blanks are accepted, but letter case counts and something must follow the words:
  // "FAULT CODE" alone is no match. What follows need not be a number, so "FAULT CODE X" matches
  // and gives code 0.
  struct Row {
    const char* line;
    int result;
    int code;  // -99: left unchanged
  } rows[] = {
      {"FAULT CODE 17 ABC", 1, 17}, {"  FAULT CODE 3", 1, 3}, {"FAULT CODE   -4", 1, -4},
      {"FAULT CODE X", 1, 0},       {"FAULT CODE", 0, -99},   {"fault code 17", 0, -99},
      {"NOT ACCEPTED", 0, -99},     {"", 0, -99},
  };
  TFakeHost host(OSS_CORVID);
  TTargetOf target(driver, host.Channel(), &host.record);
  for (const Row& row : rows) {
    // Reset for each row, so a line that doesn't match can't pass with the code of the row before
    // it.
    int code = -99;
    EXPECT_EQ(row.result, driver.faultCode(target, row.line, &code)) << "\"" << row.line << "\"";
    EXPECT_EQ(row.code, code) << "\"" << row.line << "\"";
  }
  int code = -99;
  // A null line is treated like one that doesn't match: the result is 0 and the code is left
  // alone.
  EXPECT_EQ(0, driver.faultCode(target, 0, &code));
  EXPECT_EQ(-99, code);
  EXPECT_EQ(1, driver.faultCode(target, "FAULT CODE 5", 0)) << "no place for the code";
}

TEST_F(Ravix, ConnectByPortState) {
  TDefaultTimeouts timeouts;
  ASSERT_TRUE(timeouts.Held());
  struct Row {
    DWORD state;
    int allowed;
  } rows[] = {{PORT_CLOSED, 0}, {PORT_XMODEM, 0}, {PORT_SETUP, 1},      {PORT_RELEASED, 1},
              {PORT_CONNECTED, 1}, {PORT_CONNECTING, 0}, {PORT_BREAKING, 0}};
  // Each row needs its own host and target, because an accepted connect leaves the port in
  // PORT_CONNECTING, a state in which the next connect would be refused.
  for (const Row& row : rows) {
    TFakeHost host(RAVIX_3, TARGET_INIT_SIZE_MAIN, row.state);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(row.allowed, driver.canConnect(target)) << "state " << row.state;
    EXPECT_EQ(row.allowed, driver.canRelease(target)) << "state " << row.state;
    // 99 is none of the expected results, so the checks below prove that connect itself wrote the
    // result, for a refusal as well as for success.
    host.record.result = 99;
    EXPECT_EQ(row.allowed, driver.connect(target, "user", "password", 0)) << "state " << row.state;
    if (row.allowed) {
      // The user name and password are passed in but don't appear in what is written: connect
      // sends just the key, here byte 2 from code 0x30002.
      EXPECT_EQ(std::string("\x02"), host.written) << "Ravix 3 connects with its connect key, state " << row.state;
      EXPECT_EQ((DWORD)PORT_CONNECTING, host.record.portState) << "state " << row.state;
      EXPECT_EQ((DWORD)TRG_DONE, host.record.result) << "state " << row.state;
    } else {
      EXPECT_EQ("", host.written) << "state " << row.state;
      EXPECT_EQ(row.state, host.record.portState) << "state " << row.state;
      EXPECT_EQ((DWORD)TRG_NOT_POSSIBLE, host.record.result) << "state " << row.state;
    }
  }
}

TEST_F(Ravix, ConnectTimerRestoresTheStateOnlyWhileConnecting) {
  TDefaultTimeouts timeouts;
  TTargetSetting connect("ConnectTimeout");
  // Set before either target exists, so both connects run with the short timeout.
  ASSERT_TRUE(connect.SetText("50"));

  TFakeHost waiting(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_RELEASED);
  TTargetOf first(driver, waiting.Channel(), &waiting.record);
  ASSERT_EQ(1, driver.connect(first, 0, 0, 0));
  // The carriage return is the low byte of the connect code 0x3000D. The null user and password
  // don't stop the connect.
  EXPECT_EQ("\r", waiting.written);
  waiting.record.result = 99;
  // When no answer comes, the timer puts back the state the port had before the connect,
  // PORT_RELEASED, and replaces the 99 with TRG_DONE.
  EXPECT_TRUE(PumpUntil([&] { return waiting.record.portState == PORT_RELEASED; }));
  EXPECT_EQ((DWORD)TRG_DONE, waiting.record.result);

  // The host saw the prompt first: the timer leaves its state alone.
  TFakeHost answered(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_SETUP);
  TTargetOf second(driver, answered.Channel(), &answered.record);
  ASSERT_EQ(1, driver.connect(second, 0, 0, 0));
  answered.record.portState = PORT_CONNECTED;
  // The state is already PORT_CONNECTED and must stay so, which means it can't show whether the
  // timer has run. The result can: it turns from 99 to TRG_DONE when the timer fires, so the wait
  // below watches that field.
  answered.record.result = 99;
  EXPECT_TRUE(PumpUntil([&] { return answered.record.result == TRG_DONE; }));
  EXPECT_EQ((DWORD)PORT_CONNECTED, answered.record.portState);
}

TEST_F(Ravix, FailedConnectWriteStaysReported) {
  TDefaultTimeouts timeouts;
  TTargetSetting connect("ConnectTimeout");
  ASSERT_TRUE(connect.SetText("20"));
  TFakeHost host(GENERIC_NE, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  host.writeLimit = 0;
  TTargetOf target(driver, host.Channel(), &host.record);
  // The key can't be written, so the port must not move to PORT_CONNECTING; it keeps the state it
  // had before the call.
  EXPECT_EQ(0, driver.connect(target, 0, 0, 0));
  EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
  EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);
  // Well past the connect timeout: no timer turns the failure into "done".
  PumpFor(1000);
  EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
}

TEST_F(Ravix, ReleaseSendsTheReleaseKey) {
  struct Row {
    DWORD state;
    // -1 sets no limit on writing and 0 makes the write fail. The last row thus has an allowed
    // state but still returns 0, with TRG_WRITE_FAILED instead of TRG_NOT_POSSIBLE, so the two
    // refusals can be told apart.
    int writeLimit;
    int result;
    DWORD code;
    const char* written;
  } rows[] = {
      {PORT_CONNECTED, -1, 1, TRG_DONE, "\x04"},  {PORT_SETUP, -1, 1, TRG_DONE, "\x04"},
      {PORT_CLOSED, -1, 0, TRG_NOT_POSSIBLE, ""}, {PORT_CONNECTING, -1, 0, TRG_NOT_POSSIBLE, ""},
      {PORT_CONNECTED, 0, 0, TRG_WRITE_FAILED, ""},
  };
  for (const Row& row : rows) {
    TFakeHost host(SARNEX_40, TARGET_INIT_SIZE_MAIN, row.state);
    host.writeLimit = row.writeLimit;
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(row.result, driver.release(target, 1)) << "state " << row.state << " limit " << row.writeLimit;
    EXPECT_EQ(row.code, host.record.result) << "state " << row.state << " limit " << row.writeLimit;
    EXPECT_EQ(row.written, host.written) << "state " << row.state << " limit " << row.writeLimit;
  }
}

TEST_F(Ravix, WritingTheReleaseCharacterMarksTheRelease) {
  // Ravix 20, Sarnex 30 and Sarnex 40 take the release character as a release; the other five
  // types send it like other data. It must also be the whole write: two such bytes in one call
  // leave Ravix 20 connected.
  struct Row {
    int index;
    const char* data;
    DWORD state;
  } rows[] = {
      {RAVIX_20, "\x04", PORT_RELEASED},   {SARNEX_30, "\x04", PORT_RELEASED},
      {SARNEX_40, "\x04", PORT_RELEASED},  {RAVIX_11, "\x04", PORT_CONNECTED},
      {RAVIX_3, "\x04", PORT_CONNECTED},   {OSS_CORVID, "\x04", PORT_CONNECTED},
      {GENERIC_NE, "\x04", PORT_CONNECTED}, {HEXO_NCLI, "\x04", PORT_CONNECTED},
      {RAVIX_20, "\x04\x04", PORT_CONNECTED}, {RAVIX_20, "ALLIP;\r", PORT_CONNECTED},
      {RAVIX_20, "\r", PORT_CONNECTED},
  };
  for (const Row& row : rows) {
    TFakeHost host(row.index, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    TTargetOf target(driver, host.Channel(), &host.record);
    int length = (int)strlen(row.data);
    // The state changes before the data goes out, whatever the write gives.
    EXPECT_EQ(length, driver.write(target, row.data, length)) << "index " << row.index << " " << length;
    EXPECT_EQ(row.state, host.record.portState) << "index " << row.index << " " << length;
    EXPECT_EQ(row.data, host.written) << "index " << row.index;
  }

  // The character is the record's release key, not a fixed byte.
  TFakeHost host(RAVIX_20);
  // Moves the release key from byte 4 to byte 0x18. Byte 4 must then pass as ordinary data, and
  // 0x18 must mark the release.
  TargetKeyCodes stored = {0x3000D, 0x30018, 0x3000D, 0x30018};
  host.SetPropValue(kTypeKeys[RAVIX_20], 0, std::string((const char*)&stored, sizeof stored));
  host.record.portState = PORT_CONNECTED;
  TTargetOf target(driver, host.Channel(), &host.record);
  driver.write(target, "\x04", 1);
  EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);
  driver.write(target, "\x18", 1);
  EXPECT_EQ((DWORD)PORT_RELEASED, host.record.portState);
}

TEST_F(Ravix, BreakByCharacterOrLineBreak) {
  TDefaultTimeouts timeouts;
  ASSERT_TRUE(timeouts.Held());
  // Sarnex 30 and Ravix 3 both break with byte 4, their release key too;
  // for Sarnex 30 that byte written alone marks the release.
  struct Row {
    int index;
    DWORD state;
  } rows[] = {{SARNEX_30, PORT_RELEASED}, {RAVIX_3, PORT_CONNECTED}};
  for (const Row& row : rows) {
    TFakeHost host(row.index, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(1, driver.canBreak(target)) << "index " << row.index;
    EXPECT_EQ(1, driver.breakLine(target)) << "index " << row.index;
    EXPECT_EQ("\x04", host.written) << "index " << row.index;
    // A break by character goes through the normal write, so the channel's line mode isn't
    // touched.
    EXPECT_TRUE(host.modes.empty()) << "index " << row.index;
    EXPECT_EQ(row.state, host.record.portState) << "index " << row.index;
    EXPECT_EQ((DWORD)TRG_DONE, host.record.result) << "index " << row.index;
  }
  {
    // The break code here is 0x3000D, so a carriage return goes out. The released state is tried
    // as well, since a break is allowed there and not just while connected.
    TFakeHost host(OSS_CORVID, TARGET_INIT_SIZE_MAIN, PORT_RELEASED);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(1, driver.breakLine(target));
    EXPECT_EQ("\r", host.written);
  }
  {
    TFakeHost host(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    TTargetOf target(driver, host.Channel(), &host.record);
    // Taken before the call, so the measured time also covers the start of the break and can't
    // come out shorter than the break itself.
    DWORD start = GetTickCount();
    // The call returns while the line is still held in break: one mode call (2, 1) has been made
    // and the state is PORT_BREAKING. The timer later makes the second call (2, 0), restores
    // PORT_CONNECTED and sets the result.
    EXPECT_EQ(1, driver.breakLine(target));
    EXPECT_EQ("", host.written);
    ASSERT_EQ(1u, host.modes.size());
    EXPECT_EQ(std::make_pair(2, 1), host.modes[0]);
    EXPECT_EQ((DWORD)PORT_BREAKING, host.record.portState);
    host.record.result = 99;
    EXPECT_TRUE(PumpUntil([&] { return host.modes.size() == 2; }));
    DWORD lasted = GetTickCount() - start;
    ASSERT_EQ(2u, host.modes.size());
    EXPECT_EQ(std::make_pair(2, 0), host.modes[1]);
    EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);
    EXPECT_EQ((DWORD)TRG_DONE, host.record.result);
    // A timer never fires early: the line break lasted its 300 ms.
    EXPECT_GE(lasted, 280u);
  }
}

TEST_F(Ravix, BreakRefusals) {
  TDefaultTimeouts timeouts;
  // PORT_SETUP is among the refusals although connect and release accept it. PORT_BREAKING is too,
  // so a second break can't start while one is running.
  for (DWORD state : {PORT_CLOSED, PORT_XMODEM, PORT_SETUP, PORT_CONNECTING, PORT_BREAKING}) {
    TFakeHost host(RAVIX_11, TARGET_INIT_SIZE_MAIN, state);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(0, driver.canBreak(target)) << "state " << state;
    EXPECT_EQ(0, driver.breakLine(target)) << "state " << state;
    EXPECT_EQ((DWORD)TRG_NOT_POSSIBLE, host.record.result) << "state " << state;
    EXPECT_TRUE(host.modes.empty()) << "state " << state;
  }
  {
    TFakeHost host(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    host.modeFails = true;
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(0, driver.breakLine(target));
    EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
    EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);
    // Twice the 300 ms of a line break, so an end timer started in spite of the failure would have
    // fired by now. The single mode call counted below is the failed attempt itself.
    PumpFor(600);
    EXPECT_EQ(1u, host.modes.size()) << "no timer left to end a break that never began";
    EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
  }
  {
    TFakeHost host(RAVIX_3, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    host.writeLimit = 0;
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(0, driver.breakLine(target));
    EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
  }
}

TEST_F(Ravix, DestroyingOneTargetLeavesTheOthersTimers) {
  TDefaultTimeouts timeouts;
  TFakeHost firstHost(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  TFakeHost secondHost(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  TTargetOf first(driver, firstHost.Channel(), &firstHost.record);
  TTargetOf second(driver, secondHost.Channel(), &secondHost.record);
  ASSERT_EQ(1, driver.breakLine(first));
  ASSERT_EQ(1, driver.breakLine(second));
  // Destroyed while both breaks are still running, so each target has a timer pending at this
  // moment. Just the first one's may be cancelled.
  first.Done(0);
  EXPECT_TRUE(PumpUntil([&] { return secondHost.modes.size() == 2; }));
  EXPECT_EQ((DWORD)PORT_CONNECTED, secondHost.record.portState);
  // Longer than the 300 ms of a break, so a timer left over from the first target would have made
  // its second mode call by now.
  PumpFor(400);
  EXPECT_EQ(1u, firstHost.modes.size()) << "a destroyed target's timer is gone";

  // A target made after all others went still gets its timers.
  second.Done(0);
  TFakeHost thirdHost(RAVIX_11, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  TTargetOf third(driver, thirdHost.Channel(), &thirdHost.record);
  ASSERT_EQ(1, driver.breakLine(third));
  EXPECT_TRUE(PumpUntil([&] { return thirdHost.modes.size() == 2; }));
}

class OssRead : public Ravix {
 protected:
  // Zero and negative counts both come back as an empty string here. Tests that must tell a
  // swallowed question (0) from a failure (-1) use ReadCount.
  std::string Read(void* target, int size = 256) {
    std::string buffer(size, '\0');
    int got = driver.read(target, &buffer[0], size);
    return got > 0 ? buffer.substr(0, got) : std::string();
  }
  int ReadCount(void* target, int size = 256) {
    std::string buffer(size, '\0');
    return driver.read(target, &buffer[0], size);
  }
};

TEST_F(OssRead, ElementQuestionAnsweredFromThePlugins) {
  struct Row {
    // The key is matched without regard to case, but the value keeps its own:
    // PONTUSINTERNALNAME=ne17 answers "ne17". Quotes protect a comma, so "NE,PROT=V24" is one
    // value, and a blank after a separating comma is skipped. A longer key such as
    // pontusInternalNameX is not a match.
    const char* plugins;
    const char* answer;  // null: the question reaches the host
  } rows[] = {
      {"host=10.0.0.1,pontusInternalName=NE17,port=23", "NE17\r"},
      {"PONTUSINTERNALNAME=ne17", "ne17\r"},
      {"pontusNodeType=X, pontusInternalName=\"NE,PROT=V24\",x25User=abc", "NE,PROT=V24\r"},
      {"host=10.0.0.1,pontusInternalNameX=NE17", 0},
      {"", 0},
  };
  for (const Row& row : rows) {
    TFakeHost host(OSS_CORVID, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
    // For the empty row the property is not set at all, which covers a host that has no plugins
    // value.
    if (*row.plugins) host.SetPropValue(GUID_NC_PLUGINS, 0, std::string(row.plugins) + '\0');
    host.incoming = {"\r\nWelcome\r\nPassword:", "\r\nNE:"};
    TTargetOf target(driver, host.Channel(), &host.record);
    // The password prompt is handed on unchanged and nothing is written yet; it just prepares the
    // driver for the question in the next read.
    EXPECT_EQ("\r\nWelcome\r\nPassword:", Read(target)) << row.plugins;
    EXPECT_EQ("", host.written) << row.plugins;
    if (row.answer) {
      // The driver writes the name and a carriage return itself and reports 0 bytes, so to the
      // caller the question looks like a read in which nothing arrived.
      EXPECT_EQ(0, ReadCount(target)) << row.plugins;
      EXPECT_EQ(row.answer, host.written) << row.plugins;
    } else {
      EXPECT_EQ("\r\nNE:", Read(target)) << row.plugins;
      EXPECT_EQ("", host.written) << row.plugins;
    }
  }
}

TEST_F(OssRead, OnlyTheQuestionRightAfterAPasswordPrompt) {
  // Between the password prompt and the question, a "<" prompt ends the wait, while plain text
  // such as "checking" does not. The prompt needs its capital P, the port must be connected, and
  // the type must be OSS_CORVID.
  struct Row {
    const char* name;
    int index;
    DWORD state;
    std::vector<std::string> chunks;
    // A read that fills the buffer exactly is not examined. "Password:" has 9 characters, so with
    // size 9 it isn't taken as the prompt, and the "NE:" after it is passed on although it fits
    // easily.
    int size;
    bool answered;
  } rows[] = {
      {"prompt between", OSS_CORVID, PORT_CONNECTED, {"Password:", "\r\n<", "NE:"}, 256, false},
      {"text between", OSS_CORVID, PORT_CONNECTED, {"Password:", "\r\nchecking", "\r\nNE:"}, 256, true},
      {"no password", OSS_CORVID, PORT_CONNECTED, {"login:", "NE:"}, 256, false},
      {"lower case", OSS_CORVID, PORT_CONNECTED, {"password:", "NE:"}, 256, false},
      {"connecting", OSS_CORVID, PORT_CONNECTING, {"Password:", "NE:"}, 256, false},
      {"released", OSS_CORVID, PORT_RELEASED, {"Password:", "NE:"}, 256, false},
      {"other type", GENERIC_NE, PORT_CONNECTED, {"Password:", "NE:"}, 256, false},
      {"full buffer", OSS_CORVID, PORT_CONNECTED, {"Password:", "NE:"}, 3, false},
      {"password in a full buffer", OSS_CORVID, PORT_CONNECTED, {"Password:", "NE:"}, 9, false},
  };
  for (const Row& row : rows) {
    TFakeHost host(row.index, TARGET_INIT_SIZE_MAIN, row.state);
    host.SetPropValue(GUID_NC_PLUGINS, 0, std::string("pontusInternalName=NE9") + '\0');
    host.incoming = row.chunks;
    TTargetOf target(driver, host.Channel(), &host.record);
    std::string passed;
    int zeroReads = 0;
    // An answered question reads as 0, so a zero can't end the loop; it runs until the host has no
    // chunks left. The limit of 100 stops the test from hanging if chunks are not consumed.
    for (int reads = 0; reads < 100 && !host.incoming.empty(); ++reads) {
      std::string buffer(row.size, '\0');
      int got = driver.read(target, &buffer[0], row.size);
      if (got > 0) passed.append(buffer, 0, got);
      else ++zeroReads;
    }
    std::string all;
    for (const std::string& chunk : row.chunks) all += chunk;
    if (row.answered) {
      EXPECT_EQ("NE9\r", host.written) << row.name;
      EXPECT_EQ(1, zeroReads) << row.name;
      // Everything except the last chunk must have been passed on: in the answered row the caller
      // gets "Password:\r\nchecking" and the question is missing.
      EXPECT_EQ(all.substr(0, all.size() - row.chunks.back().size()), passed) << row.name;
    } else {
      EXPECT_EQ("", host.written) << row.name;
      EXPECT_EQ(0, zeroReads) << row.name;
      EXPECT_EQ(all, passed) << row.name;
    }
  }
}

TEST_F(OssRead, FailedAnswerHandsTheQuestionOver) {
  TFakeHost host(OSS_CORVID, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  host.SetPropValue(GUID_NC_PLUGINS, 0, std::string("pontusInternalName=NE9") + '\0');
  host.incoming = {"Password:", "NE:"};
  host.writeLimit = 0;
  TTargetOf target(driver, host.Channel(), &host.record);
  EXPECT_EQ("Password:", Read(target));
  // With the write failing, the question must not be swallowed as well, or nobody could answer it.
  // The caller gets it as normal data instead.
  EXPECT_EQ("NE:", Read(target));
}

TEST_F(OssRead, ReadPassesFailuresAndEmptyReadsOn) {
  TFakeHost host(OSS_CORVID, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  TTargetOf target(driver, host.Channel(), &host.record);
  EXPECT_EQ(0, ReadCount(target));
  host.readFailure = -1;
  // The channel's failure code comes through as it is, so the caller can tell it from the 0 of an
  // empty read above.
  EXPECT_EQ(-1, ReadCount(target));
  host.readFailure = 0;
  host.incoming = {"ALLIP;"};
  EXPECT_EQ("ALLIP;", Read(target));
  EXPECT_EQ(0, driver.xmodem(target, 1));
}

}  // namespace
