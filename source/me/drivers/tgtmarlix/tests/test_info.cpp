// The gateway target's type record, key codes, string lists, printout and
// fault-code rules, and the element options it derives from the channel's
// directory data.
#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "marlixtest.h"

namespace {

using Info = MarlixTest;

// The caller announces 64 bytes, more than the record needs, and the driver writes back the 40 it
// really uses.
TEST_F(Info, TypeRecord) {
  TargetInfoRecord record;
  memset(&record, 0, sizeof record);
  record.size = 64;
  ASSERT_EQ(1, Driver().getInfo(&record, 0));
  EXPECT_EQ(40u, record.size);
  EXPECT_EQ(0x110u, record.version);
  EXPECT_EQ(0x110u, record.version2);
  EXPECT_EQ(0x100u, record.driverValue);
  EXPECT_EQ(9u, record.type);
  EXPECT_STREQ("OSS (Pontus)", record.name);
  EXPECT_EQ(0x60001u, record.flags);
  EXPECT_STREQ("Norvalis AB", record.vendor);
  EXPECT_EQ(Driver().module, record.module);
  EXPECT_TRUE(record.icon != 0);
  EXPECT_EQ(0u, record.flags & 4) << "a listed type";
}

// The limit is exact: 39 bytes are refused and the size is left alone. The later calls use a valid
// size of 40, so their refusal comes from the index, and 0 is the one index served.
TEST_F(Info, RecordsRefused) {
  TargetInfoRecord record;
  memset(&record, 0, sizeof record);
  record.size = 39;
  EXPECT_EQ(0, Driver().getInfo(&record, 0));
  EXPECT_EQ(39u, record.size) << "nothing written";
  EXPECT_EQ(0, Driver().getInfo(0, 0));
  record.size = 40;
  EXPECT_EQ(0, Driver().getInfo(&record, 1));
  EXPECT_EQ(0, Driver().getInfo(&record, -1));
}

// Each row spoils one thing in an otherwise good record. A refused init must also leave the line
// untouched, hence the check that nothing was written.
TEST_F(Info, InitRecordsRefused) {
  std::vector<TSpoiledRecord> rows = SpoiledRecords(1);
  for (const TSpoiledRecord& row : rows) {
    auto host = MakeHost();
    row.spoil(host->record);
    EXPECT_EQ(nullptr, Create(*host)) << row.what;
    EXPECT_TRUE(host->written.empty()) << row.what;
  }
  EXPECT_EQ(nullptr, Driver().init(0, 0));
  // The smaller record of the MML module is fine.
  auto host = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MML);
  EXPECT_NE(nullptr, Create(*host));
}

// The low byte of a key code is the character sent: 0x3000D gives a carriage return and 0x30004
// the character 4, as the connect and release tests see on the line.
TEST_F(Info, KeyCodes) {
  auto host = MakeHost();
  void* target = Create(*host);
  ASSERT_TRUE(target);
  EXPECT_EQ(0x3000Du, host->record.keys.connect);
  EXPECT_EQ(0x30004u, host->record.keys.release);
  EXPECT_EQ(0x3000Du, host->record.keys.send);
  EXPECT_EQ(0x3000Du, host->record.keys.breakKey);

  // A stored block wins.
  auto stored = MakeHost();
  TargetKeyCodes keys = {0x10001, 0x10002, 0x10003, 0x10000};
  // The block is stored as the raw bytes of the structure under index 0, and must be there before
  // the target is created, because init copies the codes into the record.
  stored->SetPropValue(kTargetKey, 0, std::string((const char*)&keys, sizeof keys));
  ASSERT_TRUE(Create(*stored));
  EXPECT_EQ(0x10001u, stored->record.keys.connect);
  // A code with no character, 0x10000, is a valid stored value and is not replaced by the built-in
  // one.
  EXPECT_EQ(0x10000u, stored->record.keys.breakKey);

  // TRG_Default fills the given record, for the served type only.
  TargetInitRecord other;
  memset(&other, 0, sizeof other);
  EXPECT_EQ(1, Driver().setDefault(target, &other));
  EXPECT_EQ(0x30004u, other.keys.release);
  memset(&other, 0, sizeof other);
  other.typeIndex = 1;
  EXPECT_EQ(0, Driver().setDefault(target, &other));
  EXPECT_EQ(0u, other.keys.connect) << "left unchanged";
}

// The last argument of getStrings picks the list in force (0) or the default (1). With nothing
// stored and no prompts file the two must agree.
TEST_F(Info, DefaultLists) {
  auto host = MakeHost();
  void* target = Create(*host);
  ASSERT_TRUE(target);
  typedef std::vector<std::string> T;
  struct Row {
    int list;
    T texts;
  } rows[] = {
      {1, T{"\n$ ", "\x03<", "\n<", ">", "#", "# ", "\x03>", "> ", ":", ": ", "?", "? ", "]", "] ", "cpt<", "cpt< ",
            "No)", "No) ", "ADDR:"}},
      {2, T{"\x03:", "\n:", "*:", ": "}},
      {3, T{"TIME OUT", "LOGGED OFF", "CONNECTION INTERRUPTED"}},
      {4, T{"NOT ACCEPTED", "INHIBITED", "PARTLY EXECUTED", "CONNECTION INTERRUPTED"}},
      {5, T{"EXECUTED"}},
      {6, T{"ORDERED"}},
      {7, T{"FUNCTION BUSY"}},
      {8, T{";"}},
      {9, T{"END;"}},
      {11, T{"END"}},
      {15, T{"assword:", "assword: ", "PASSWORD:", "PASSWORD: "}},
      {16, T{"Login failed", "Login incorrect", "Authentication failed", "AUTHORIZATION FAILURE"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.texts, Texts(Driver().getStrings(target, row.list, 0))) << "list " << row.list;
    EXPECT_EQ(row.texts, Texts(Driver().getStrings(target, row.list, 1))) << "list " << row.list << " default";
  }
  // 10, 12, 13 and 14 are valid list numbers without built-in texts, while 0 and 17 lie outside
  // the range of 1 to 16. Both cases give null, not an empty list.
  for (int list : {10, 12, 13, 14, 0, 17}) EXPECT_EQ(nullptr, Driver().getStrings(target, list, 0)) << list;
}

TEST_F(Info, StoredLists) {
  auto host = MakeHost();
  host->SetPropValue(kTargetKey, 5, Multi({"DONE"}));
  // A single zero byte is a list with no texts. It overrides the built-in list, so the result
  // below is a valid pointer to nothing, unlike the null for a list that does not exist.
  host->SetPropValue(kTargetKey, 7, std::string(1, '\0'));  // present and empty
  void* target = Create(*host);
  ASSERT_TRUE(target);
  EXPECT_EQ(std::vector<std::string>{"DONE"}, Texts(Driver().getStrings(target, 5, 0)));
  EXPECT_EQ(std::vector<std::string>{"EXECUTED"}, Texts(Driver().getStrings(target, 5, 1)));
  const char* empty = Driver().getStrings(target, 7, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(Texts(empty).empty());

  // The literals end in an explicit zero plus the compiler's own, which makes the double zero that
  // closes a list.
  EXPECT_EQ(0, Driver().setStrings(target, 17, "X\0"));
  EXPECT_EQ(1, Driver().setStrings(target, 3, "BYE\0"));
  EXPECT_EQ(std::vector<std::string>{"BYE"}, Texts(Driver().getStrings(target, 3, 0)));
  // Null takes the set list away, and the three built-in texts count again.
  EXPECT_EQ(1, Driver().setStrings(target, 3, 0));
  EXPECT_EQ(3u, Texts(Driver().getStrings(target, 3, 0)).size()) << "back to the built-in list";

  Destroy(target);
  // Saved: the key block, the lists, and every absent list as empty.
  host->props.clear();
  target = Create(*host);
  ASSERT_TRUE(target);
  Driver().setStrings(target, 9, "STOP;\0");
  // The 1 asks done to save; the tests that pass 0 only end the target.
  Driver().done(target, 1);
  // done was called directly, so the entry is nulled by hand to keep the ended target from being
  // used again.
  for (auto& kept : targets)
    if (kept == target) kept = 0;
  // Four key codes of four bytes each.
  EXPECT_EQ(16u, host->Prop(kTargetKey, 0).size());
  EXPECT_EQ(Multi({"STOP;"}), host->Prop(kTargetKey, 9));
  for (int list = 1; list <= 16; ++list) {
    EXPECT_TRUE(host->HasProp(kTargetKey, (unsigned)list)) << list;
    if (list != 9) {
      EXPECT_TRUE(host->Prop(kTargetKey, (unsigned)list).empty()) << list;
    }
  }
}

TEST_F(Info, PromptsFileLists) {
  // The file has a fixed name in the current directory, so the lock must be held before it is
  // written.
  TTestLock prompts("pxtest-prompts-file");
  ASSERT_TRUE(prompts.Held());
  FILE* file = fopen("prompts.xml", "wb");
  ASSERT_TRUE(file);
  fputs("<?xml version=\"1.0\"?>\r\n<Orvel><Prompts>\r\n"
        "<Target name=\"osspontus\"><Password><item>Passcode:</item></Password>\r\n"
        "<LoginFailure><item>DENIED</item><item>REFUSED</item></LoginFailure></Target>\r\n"
        "</Prompts></Orvel>\r\n",
        file);
  fclose(file);
  auto host = MakeHost();
  host->SetPropValue(kTargetKey, 15, Multi({"Stored:"}));
  void* target = Create(*host);
  EXPECT_EQ(std::vector<std::string>{"Stored:"}, Texts(Driver().getStrings(target, 15, 0))) << "stored wins";
  // The default of a list is the file's text when the file has one, so the order is stored, then
  // file, then built-in.
  EXPECT_EQ(std::vector<std::string>{"Passcode:"}, Texts(Driver().getStrings(target, 15, 1)));
  std::vector<std::string> failures{"DENIED", "REFUSED"};
  // A list from the file replaces the built-in one as a whole: two texts, not these two added to
  // the four.
  EXPECT_EQ(failures, Texts(Driver().getStrings(target, 16, 0)));
  // Read once and kept: the file going away changes nothing.
  DeleteFileA("prompts.xml");
  EXPECT_EQ(failures, Texts(Driver().getStrings(target, 16, 0)));
  auto other = MakeHost();
  void* second = Create(*other);
  EXPECT_EQ(4u, Texts(Driver().getStrings(second, 16, 0)).size()) << "a new target without the file";
}

// A header needs TIME with six digits and then four, so "12345 1234" fails. CEASING makes an alarm
// line kind 3, but CEASED leaves it at 2. "CPT MESSAGE" has to be the whole line, while "+++" may
// be followed by other text.
TEST_F(Info, PrintoutRules) {
  auto host = MakeHost();
  void* target = Create(*host);
  ASSERT_TRUE(target);
  struct Row {
    const char* line;
    // Kind 0 asks what the line is and gets 1 to 5, or 0 for none. Another kind asks whether the
    // line is just that: the same alarm line gives 2 when asked for 2 and 0 when asked for 1.
    int kind;
    int expected;
  } rows[] = {
      {"EXCH01                  TIME 261214 0215  PAGE    1", 0, 1},
      {"REPORT  TIME 123456 1234 NODE", 1, 1},
      {"REPORT TIME 12345 1234 X", 0, 0},
      {"*** ALARM 12 A2/EMU \"EXCH01\" 261214 0215", 0, 2},
      {"*** ALARM 12 A2/EMU", 2, 2},
      {"*** ALARM 12 A2/EMU", 1, 0},
      {"   *** ALARM CEASING 1", 0, 3},
      {"   *** ALARM CEASING 1", 2, 0},
      {"*** ALARM CEASED", 0, 2},
      {"CPT MESSAGE", 0, 4},
      {"CPT MESSAGE RECEIVED", 0, 0},
      {"+++X", 0, 5},
      {"FAULT CODE 1", 0, 0},
      {"NOT ACCEPTED", 0, 0},
      {"", 0, 0},
      {"*** ALARM 1", 6, 0},
      {"X CLUSTER SESSION - 4", 1, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, Driver().isPrintout(target, row.kind, row.line)) << "\"" << row.line << "\" kind "
                                                                              << row.kind;
}

// The match minds case, allows leading blanks and needs something after the words. "FAULT CODE x"
// counts as found with code 0, because no digits follow.
TEST_F(Info, FaultCodes) {
  auto host = MakeHost();
  void* target = Create(*host);
  ASSERT_TRUE(target);
  struct Row {
    const char* line;
    int found;
    int code;
  } rows[] = {
      {"FAULT CODE 17 ABC", 1, 17}, {"  FAULT CODE 3", 1, 3}, {"FAULT CODE", 0, -99},
      {"fault code 17", 0, -99},    {"NOT ACCEPTED", 0, -99}, {"FAULT CODE x", 1, 0},
  };
  for (const Row& row : rows) {
    // The odd start value shows that the code is left unchanged when no fault is found.
    int code = -99;
    EXPECT_EQ(row.found, Driver().faultCode(target, row.line, &code)) << row.line;
    EXPECT_EQ(row.code, code) << row.line;
  }
  int code = -99;
  EXPECT_EQ(0, Driver().faultCode(target, 0, &code));
  EXPECT_EQ(-99, code);
}

// What the target writes about the element at construction.
TEST_F(Info, ElementOptions) {
  // Header support is lost when x25User begins with V24 or MTP3, whatever the case, quotes or
  // blanks, or when the internal name carries PROT with V24 or MTP. LINKV24 does not begin with it
  // and PROT=X25 is another protocol, so both keep the support.
  struct Row {
    const char* plugins;
    DWORD exhdr;  // exchange header support: the switch written as 0 when not
    // Needs all that expert needs and also CPGROUP in the internal name without CPNAME.
    DWORD prtcomp;
    // Needs node type Sarnex43 and version S7.3, in either case; S7.3.1 passes and S7.2 does not.
    // Of two node types given the last counts, so Sarnex43 followed by Sarnex42 gives 0.
    DWORD expert;
  } rows[] = {
      {"pontusInternalName=EXCH01", 1, 0, 0},
      {"", 1, 0, 0},
      {"x25User=V24LINK", 0, 0, 0},
      {"x25User=\"v24link\"", 0, 0, 0},
      {"x25User= \" Mtp3\"", 0, 0, 0},
      {"x25User=LINKV24", 1, 0, 0},
      {"pontusInternalName=\"EXCH01,PROT=V24\"", 0, 0, 0},
      {"pontusInternalName=EXCH01 prot=\"mtp\"", 0, 0, 0},
      {"pontusInternalName=\"EXCH01,PROT=X25\"", 1, 0, 0},
      {"pontusNodeType=Sarnex43,pontusNodeVersion=S7.3.1", 1, 0, 1},
      {"pontusNodeType=sarnex43,pontusNodeVersion=s7.3,pontusInternalName=\"A,CPGROUP=2\"", 1, 1, 1},
      {"pontusNodeType=Sarnex43,pontusNodeVersion=S7.3,pontusInternalName=\"A,CPGROUP=2,CPNAME=B\"", 1, 0, 1},
      {"pontusNodeType=Sarnex43,pontusNodeVersion=S7.2,pontusInternalName=\"A,CPGROUP=2\"", 1, 0, 0},
      {"PONTUSNODETYPE=Sarnex42,pontusNodeType=Sarnex43,pontusNodeVersion=S7.3", 1, 0, 1},
      {"pontusNodeType=Sarnex43,pontusNodeType=Sarnex42,pontusNodeVersion=S7.3", 1, 0, 0},
  };
  for (const Row& row : rows) {
    auto host = MakeHost(row.plugins);
    // The row with no text stands for a channel without any directory data, so the properties are
    // removed altogether.
    if (!*row.plugins) host->props.clear();
    void* target = Create(*host);
    ASSERT_TRUE(target) << row.plugins;
    // This is written as 1 even for elements without header support; the lack shows only in the
    // switch below.
    EXPECT_EQ(Dword(1), host->Prop(kExhdrAvailable, 0)) << row.plugins;
    EXPECT_EQ(Dword(row.prtcomp), host->Prop(kPrtcompAvailable, 0)) << row.plugins;
    EXPECT_EQ(Dword(row.expert), host->Prop(kExpertAvailable, 0)) << row.plugins;
    // With support the target must not write the switch at all, so that the operator's own choice
    // stays.
    if (row.exhdr)
      EXPECT_FALSE(host->HasProp(kExhdrOn, 0)) << row.plugins;
    else
      EXPECT_EQ(Dword(0), host->Prop(kExhdrOn, 0)) << row.plugins;
    Destroy(target);
  }
}

}  // namespace
