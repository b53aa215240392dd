// Button bars: band records and their defaults read back from the written
// desktop file, tool list edits, hot keys, user-button records and
// pictures, the picker's cut, and the plug-in stores.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "bardlgs.h"
#include "barwin.h"
#include "bmpicker.h"
#include "partfakes.h"
#include "paintcanvas.h"
#include "pluginbar.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "shotsave.h"
#include "toolbuts.h"
#include "toolpicture.h"
#include "userbut.h"

// The start routine's (startup.h clashes with the test application's
// window procedure): set, the frame stays hidden.
extern int StartedByAutomation;

namespace {

// Keys the band records in DesktopList. The index is the band's number from 0, and index
// 0xFFFFFFFF holds the layout version as a 4-byte long, so the version sits beside the bands
// without taking a band's number.
const GUID kBandGuid = {0x5B951E00, 0x02B5, 0x11D3, {0x83, 0x7E, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
// Keys the user-button records, with the button's number as the index. Button n appears in a
// band's tool list as 0x4000 + n, so deleting a record shifts the numbers in the bands too.
const GUID kUserGuid = {0x113A8493, 0x9D3B, 0x11D1, {0xB9, 0xCE, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// A band record as the file holds it, read by offsets.
struct StoredBand {
  // The ids stay as the file has them. ParseBand does not convert them to tool numbers, so 0x1116
  // is not yet 256; StoredBandOf further down does convert them.
  std::string name;
  unsigned flags = 0;
  int width = 0, position = 0;
  std::vector<int> ids;
};

// Layout: name in bytes 0 to 63, flags at 64, width at 68, position at 72, id count at 76, ids
// from 80 on, 4 bytes each. A band of three ids is 80 + 12 = 92 bytes, and any other size for that
// count is refused.
bool ParseBand(const std::string& bytes, StoredBand& band) {
  if (bytes.size() < 80) return false;
  unsigned count = LittleLong(bytes, 76);
  // The 4ull makes the product 64 bits wide. With a count of 0x40000000 a 32-bit product would
  // wrap to 0, and an 80-byte record would pass while claiming a billion ids.
  if (bytes.size() != 80 + 4ull * count) return false;
  // The name may fill all 64 bytes without a NUL, so its length is bounded by the field and does
  // not run on into the flags.
  band.name = std::string(bytes.c_str(), strnlen(bytes.c_str(), 64));
  band.flags = LittleLong(bytes, 64);
  band.width = (int)LittleLong(bytes, 68);
  band.position = (int)LittleLong(bytes, 72);
  band.ids.clear();
  for (unsigned i = 0; i < count; ++i) band.ids.push_back((int)LittleLong(bytes, 80 + 4 * i));
  return true;
}

// The reverse of ParseBand: it builds the stored bytes by hand, so a test does not depend on the
// encoder it checks. The ids must be stored ids, and the width is written as 0.
std::string RawBand(const char* name, unsigned flags, int position, const std::vector<int>& ids) {
  std::string bytes(80 + 4 * ids.size(), '\0');
  // Copies the characters without their NUL. The string was filled with zeros, so a shorter name
  // is still terminated, and a longer one is cut at 64 bytes.
  memcpy(&bytes[0], name, strnlen(name, 64));
  LONG head[4] = {(LONG)flags, 0, position, (LONG)ids.size()};
  memcpy(&bytes[64], head, sizeof head);
  // An empty vector may give a null data pointer, which memcpy must not get even for a length of
  // 0.
  if (!ids.empty()) memcpy(&bytes[80], ids.data(), 4 * ids.size());
  return bytes;
}

// Stores the bytes as they are, without the program's own record code, so that tests can also
// plant records that are cut short or carry a false count.
void PutBand(unsigned index, const std::string& bytes) {
  DesktopList->Set(&kBandGuid, index, bytes.data(), (unsigned)bytes.size());
}

// Stands in for what the bars ask of their surroundings. By default there is no command form, no
// share tool has an icon and nothing is dirty; a test sets the fields it needs before passing it
// on.
struct TestEnv : BarEnvironment {
  bool form = false, dirty = false;
  std::vector<int> icons;
  bool CommandFormLoaded() override { return form; }
  bool ShareToolHasIcon(int i) override { return std::find(icons.begin(), icons.end(), i) != icons.end(); }
  // Reading the flag clears it: with dirty set, the first call returns true and the second false.
  bool TakeLaunchDirtyFlag() override {
    bool was = dirty;
    dirty = false;
    return was;
  }
};

// For tests that work on records without bar windows. Each test gets its own lists and folder, and
// what it stores in DesktopList is checked by writing the list to a file and parsing that file
// independently.
class Bars : public ::testing::Test {
 protected:
  void SetUp() override {
    lists = new TFreshLists;
    folder = NewTestFolder("bars");
  }
  void TearDown() override {
    // The plug-in buttons and menus are freed by their own calls, so a test that adds some leaves
    // none for the next test to count.
    FreePluginButtons();
    FreePluginMenus();
    // A test may have replaced the lists by a new object, as the default-bands test does for each
    // row. The pointer holds the latest one, which is deleted here.
    delete lists;
  }
  // Writes the desktop list and reads it back with the file-format reader.
  TPropFile WrittenDesktop() {
    // Each call writes the same file again, so a TPropFile loaded earlier in a test keeps the
    // older state and can be compared with a later one.
    std::string path = folder + "\\tellarc.dsk";
    EXPECT_TRUE(DesktopList->Write(path.c_str(), 0));
    return TPropFile::Load(path);
  }
  // Sets just the picture header: bmType 0 means there is a picture, 1 means none. No picture bits
  // are stored, which is enough where the code under test looks at the record alone.
  void PutUserButton(int n, const char* name, const char* command, bool picture) {
    UserButtonRecord r;
    strcpy(r.name, name);
    strcpy(r.Command, command);
    r.BitMap.bmType = picture ? 0 : 1;
    ASSERT_TRUE(SaveUserButtonRecord(n, r));
  }
  TFreshLists* lists = nullptr;
  std::string folder;
};

TEST_F(Bars, WithoutRecordsOrOfAnotherLayoutTheFiveDefaultBandsAreWritten) {
  // A version of -2 is the table's own mark for "write no version record". The row with version 4
  // differs from the current layout 5, and both stale rows must end with the same defaults as an
  // empty list.
  struct Case {
    const char* name;
    bool stale;
    LONG version;
  } cases[] = {{"no records", false, 0}, {"layout 4", true, 4}, {"no version", true, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts with empty lists, or the defaults written for the row before would be taken
    // for an existing layout of version 5.
    delete lists;
    lists = new TFreshLists;
    if (c.stale) {
      PutBand(0, RawBand("Old", 1, 0, {0x1116}));
      PutBand(1, RawBand("Old 2", 1, 1, {0x1118}));
      PutBand(7, RawBand("Far", 1, 2, {0x1118}));
      if (c.version != -2) DesktopList->Set(&kBandGuid, 0xFFFFFFFF, &c.version, sizeof c.version);
    }
    PutUserButton(0, "Nightly", "%nightly.qvm", true);
    TestEnv env;
    InitBandRecords(env);
    TPropFile file = WrittenDesktop();
    ASSERT_TRUE(file.valid) << file.why;
    // The length is given because the text has NULs inside: the four bytes are the long 5, low
    // byte first. Without it the string would end after one byte.
    EXPECT_EQ(std::string("\x05\0\0\0", 4), file.Value(kBandGuid, 0xFFFFFFFF));
    const char* names[] = {"Editing", "Communication", "Plug-ins", "User", "Tellarc 5.X"};
    unsigned flags[] = {1, 1, 0, 1, 0};
    // Positions count the shown bands. "User" is the fourth record but the third one shown, so its
    // position is 2, while the two hidden bands have -1.
    int positions[] = {0, 1, -1, 2, -1};
    for (unsigned i = 0; i < 5; ++i) {
      StoredBand band;
      ASSERT_TRUE(ParseBand(file.Value(kBandGuid, i), band)) << "band " << i;
      EXPECT_EQ(names[i], band.name) << "band " << i;
      EXPECT_EQ(flags[i], band.flags) << "band " << i;
      EXPECT_EQ(positions[i], band.position) << "band " << i;
      EXPECT_EQ(0, band.width) << "band " << i;
    }
    // Five bands have the numbers 0 to 4, so a record at 5 would mean that one too many was
    // written.
    EXPECT_FALSE(file.Has(kBandGuid, 5));
    StoredBand editing, comm, user;
    ParseBand(file.Value(kBandGuid, 0), editing);
    ParseBand(file.Value(kBandGuid, 1), comm);
    ParseBand(file.Value(kBandGuid, 3), user);
    ASSERT_GE(editing.ids.size(), 3u);
    EXPECT_EQ(0x1049, editing.ids[0]);  // New file, by its stored id
    EXPECT_EQ(-1, editing.ids[1]);
    EXPECT_EQ(0x111F, editing.ids.back());
    // Without the command-form library the band ends "- 380".
    EXPECT_EQ(0x115B, comm.ids.back());
    EXPECT_EQ(-1, comm.ids[comm.ids.size() - 2]);
    // User button 0 was stored with a picture header and becomes 0x4000. No share tool has an icon
    // in this environment, so neither a share button nor a separator comes before it.
    EXPECT_EQ(std::vector<int>{0x4000}, user.ids);
  }
}

// Share tool i is tool 1352 + i, so icons 0 and 2 give 1352 and 1354. A separator then divides
// them from the user buttons. Button 0 has no picture and is left out, but button 1 keeps its
// number and is 0x4001, not 0x4000.
TEST_F(Bars, CommandFormAndShareButtonsJoinTheDefaults) {
  PutUserButton(0, "Pictureless", "xxxxx;", false);
  PutUserButton(1, "Nightly", "%nightly.qvm", true);
  TestEnv env;
  env.form = true;
  env.icons = {0, 2};
  std::vector<BandRecord> bands = DefaultBandRecords(env);
  ASSERT_EQ(5u, bands.size());
  EXPECT_EQ(380, bands[1].tools.back());
  // With the command form loaded, 378 stands before 380. Without it, the test above finds a
  // separator in that place.
  EXPECT_EQ(378, bands[1].tools[bands[1].tools.size() - 2]);
  EXPECT_EQ((std::vector<int>{1352, 1354, -1, 0x4001}), bands[3].tools);
}

// A plug-in's separators (id 0) stand in the bands like its buttons, as
// many as it gives.
TEST_F(Bars, PluginSeparatorsJoinTheDefaults) {
  // The second argument is the place in the band: -1 appends and 0 puts the item first. Three
  // appended items give 0x3000, -1, 0x3001, and the last call puts its separator in front of them.
  // Id 0 is turned into -1 in the tool list.
  ASSERT_EQ(1, AddPluginButton(0x3000, -1, "One", "P", nullptr));
  ASSERT_EQ(1, AddPluginButton(0, -1, nullptr, nullptr, nullptr));
  ASSERT_EQ(1, AddPluginButton(0x3001, -1, "Two", "P", nullptr));
  ASSERT_EQ(1, AddPluginButton(0, 0, nullptr, nullptr, nullptr));
  TestEnv env;
  std::vector<BandRecord> bands = DefaultBandRecords(env);
  ASSERT_EQ(5u, bands.size());
  EXPECT_EQ((std::vector<int>{-1, 0x3000, -1, 0x3001}), bands[2].tools);
}

// Version 5 is the current layout, so the stored bands stay instead of being replaced by defaults.
// The changes expected are new share buttons in the "User" band and the flag of the "Plug-ins"
// band.
TEST_F(Bars, AnExistingLayoutIsKeptAndGetsNewShareButtons) {
  LONG version = 5;
  DesktopList->Set(&kBandGuid, 0xFFFFFFFF, &version, sizeof version);
  PutBand(0, RawBand("Mine", 1, 0, {0x1116}));
  PutBand(1, RawBand("B", 1, 1, {}));
  PutBand(2, RawBand("Plug-ins", 0, -1, {0x3001}));
  PutBand(3, RawBand("User", 1, 2, {1352}));
  PutBand(4, RawBand("Tellarc 5.X", 0, -1, {}));
  TestEnv env;
  env.dirty = true;
  // Icon 0 is tool 1352, which the band already has and must not get twice. Icon 3 is tool 1355,
  // which is new and goes to the end.
  env.icons = {0, 3};
  InitBandRecords(env);
  TPropFile file = WrittenDesktop();
  StoredBand mine, plugins, user;
  ASSERT_TRUE(ParseBand(file.Value(kBandGuid, 0), mine));
  EXPECT_EQ("Mine", mine.name);
  ASSERT_TRUE(ParseBand(file.Value(kBandGuid, 3), user));
  EXPECT_EQ((std::vector<int>{1352, 1355}), user.ids);
  ASSERT_TRUE(ParseBand(file.Value(kBandGuid, 2), plugins));
  // The band was stored with flags 0 and now has 1, but its position is still the stored -1. A
  // flag of 1 therefore does not imply a position of 0 or more.
  EXPECT_EQ(1u, plugins.flags);
  EXPECT_EQ(-1, plugins.position);
}

// Reading stops at the first bad record: the third is two bytes short, so two bands are returned
// and the sound record at index 3 is not reached. BandRecordValid judges one index by itself and
// still accepts 3.
TEST_F(Bars, AWrongSizedRecordEndsLoading) {
  PutBand(0, RawBand("A", 1, 0, {0x1116}));
  PutBand(1, RawBand("B", 1, 1, {0x1118, 0x1131}));
  std::string cut = RawBand("C", 1, 2, {0x1118, 0x1131});
  cut.resize(cut.size() - 2);
  PutBand(2, cut);
  PutBand(3, RawBand("D", 1, 3, {0x1118}));
  std::string liar = RawBand("E", 1, 3, {});
  // Four times 0x40000000 is 0 in 32 bits, so a size check made in 32 bits would find the 80 bytes
  // right. The record has to be refused for its count.
  LONG huge = 0x40000000;
  memcpy(&liar[76], &huge, 4);
  PutBand(4, liar);
  std::vector<BandRecord> records = ReadBandRecords();
  ASSERT_EQ(2u, records.size());
  // ReadBandRecords gives tool numbers, not stored ids: 0x1118 has become 258 and 0x1131 has
  // become 260.
  EXPECT_EQ((std::vector<int>{258, 260}), records[1].tools);
  EXPECT_FALSE(BandRecordValid(2));
  EXPECT_TRUE(BandRecordValid(3));
  EXPECT_FALSE(BandRecordValid(4));
}

TEST_F(Bars, ABandNameWithoutItsNulStopsAtTheField) {
  std::string bytes = RawBand("", 1, 0, {0x1116});
  // Fills the whole name field, so the next byte belongs to the flags. Decoding must give exactly
  // 64 characters.
  memset(&bytes[0], 'N', 64);
  BandRecord record;
  ASSERT_TRUE(record.Decode((const BYTE*)bytes.data(), (unsigned)bytes.size()));
  EXPECT_EQ(std::string(64, 'N'), record.name);
  // Written back it keeps its NUL inside the field.
  std::vector<BYTE> again = record.Encode();
  // Encoding gives up the last character to make room for the NUL: 64 letters are read, but 63 are
  // written back.
  EXPECT_EQ(0, again[63]);
}

// Some built-in tools have a stored id of their own, as 270 has 0x1049, while others such as 334
// are stored under their tool number. Separators, share, plug-in and user ids pass through
// unchanged. Ids like 0x1000 and 0x1FFF, which belong to no tool, give 0.
TEST_F(Bars, StoredIdsConvertBothWays) {
  struct Row {
    int stored, tool;
  } rows[] = {{0x1049, 270}, {0x1116, 256}, {334, 334}, {0x1FFF, 0}, {0x1000, 0},
              {-1, -1},      {0x4002, 0x4002}, {1352, 1352}, {0x3001, 0x3001}};
  for (const Row& r : rows) EXPECT_EQ(r.tool, StoredIdToTool(r.stored)) << std::hex << r.stored;
  EXPECT_EQ(0x1049, ToolToStoredId(270));
  EXPECT_EQ(334, ToolToStoredId(334));
  EXPECT_EQ(390, StoredIdToTool(ToolToStoredId(390)));  // kept, not lost as 0
  // Built-in tools have even numbers, so 257 is no tool and gives 0. Tool 390 in the line before
  // is one, and must survive the way there and back.
  EXPECT_EQ(0, ToolToStoredId(257));
  // The category follows from the number: 0x4000 is a user button, 0x3000 a plug-in's, 1355 a
  // share button. Tool 390 has no category, and its name is then the empty string, not null.
  EXPECT_STREQ("User", CategoryName(ToolCategory(0x4000)));
  EXPECT_STREQ("Plug-in", CategoryName(ToolCategory(0x3000)));
  EXPECT_STREQ("Shared", CategoryName(ToolCategory(1355)));
  EXPECT_STREQ("Search", CategoryName(ToolCategory(310)));
  EXPECT_STREQ("", CategoryName(ToolCategory(390)));
  EXPECT_EQ("Ctrl+L", ListKeyText(FindBuiltinTool(314)->key));
  EXPECT_EQ("Esc", ListKeyText(FindBuiltinTool(326)->key));
  EXPECT_EQ("Shift+Ctrl+Z", ListKeyText(FindBuiltinTool(286)->key));
  EXPECT_EQ("Alt+F5", ListKeyText(FindBuiltinTool(262)->key));
  EXPECT_EQ("", ListKeyText(FindBuiltinTool(258)->key));
}

// The last part in parentheses goes when the text ends with it, whatever it holds: the key in
// "(F4)" goes, but so does "(s)" in "Send line(s)". The space before it stays, and parentheses in
// the middle of the text are left alone.
TEST(ButtonList, ActionTextLosesItsLastParenthesisedPart) {
  struct Row {
    const char* prompt;
    const char* action;
  } rows[] = {{"Search for the text again (Ctrl+L)", "Search for the text again "},
              {"Send line(s) to the channel (F4)", "Send line(s) to the channel "},
              {"Send line(s)", "Send line"},
              {"No key (here) at all", "No key (here) at all"},
              {"", ""}};
  for (const Row& r : rows) EXPECT_EQ(r.action, ButtonActionText(r.prompt)) << r.prompt;
}

// The rule kept by these edits is that no separator stands first, last or beside another one.
// Taking 258 out of 256, -1, 258, -1, 260 brings two separators together, so one of them goes as
// well.
TEST_F(Bars, ToolListEditsKeepSeparatorsTidy) {
  struct Case {
    const char* name;
    std::vector<int> before;
    int remove;
    std::vector<int> after;
  } cases[] = {
      {"only button between separators", {256, -1, 258, -1, 260}, 2, {256, -1, 260}},
      {"first button before a separator", {256, -1, 258, 260}, 0, {258, 260}},
      {"last button after a separator", {256, -1, 258}, 2, {256}},
      {"a separator itself", {256, -1, 258}, 1, {256, 258}},
      {"out of range", {256, 258}, 5, {256, 258}},
  };
  for (const Case& c : cases) {
    std::vector<int> tools = c.before;
    // An index outside the list changes nothing, so the row with index 5 in a list of two must
    // come back as it was.
    RemoveToolAt(tools, c.remove);
    EXPECT_EQ(c.after, tools) << c.name;
  }
  std::vector<int> tools = {256, 258, -1, 260, 262};
  // The target is an index in the list before the tool is taken out. Tool 262 stands at 4, drops
  // to 3 once 256 is gone, and 256 goes in at 3, just before it.
  ASSERT_TRUE(MoveToolTo(tools, 0, 4));  // before 262, counted before the removal
  EXPECT_EQ((std::vector<int>{258, -1, 260, 256, 262}), tools);
  // Moving to the left needs no such correction, because taking out a tool behind the target does
  // not shift the target.
  ASSERT_TRUE(MoveToolTo(tools, 3, 0));
  EXPECT_EQ((std::vector<int>{256, 258, -1, 260, 262}), tools);
  ASSERT_TRUE(MoveToolTo(tools, 2, 5));  // a separator moved to the end goes
  EXPECT_EQ((std::vector<int>{256, 258, 260, 262}), tools);
}

// The deleted button's id goes and every higher user id drops by one: 0x4003 becomes 0x4002 and
// 0x4004 becomes 0x4003, while 0x4001 and other kinds of tools stay.
TEST_F(Bars, DeletingUserButtonTwoRenumbersEveryBar) {
  std::vector<std::vector<int>> bands = {
      {0x4000, 0x4001, 0x4002, 0x4003, 0x4004}, {256, 0x4002, 0x4003}, {0x4004, -1, 0x4001}};
  std::vector<std::vector<int>> expected = {
      {0x4000, 0x4001, 0x4002, 0x4003}, {256, 0x4002}, {0x4003, -1, 0x4001}};
  // The result says whether the deleted button stood in the band, not whether the band changed.
  // The third band gives false although its 0x4004 has become 0x4003.
  bool dropped[] = {true, true, false};
  for (size_t i = 0; i < bands.size(); ++i) {
    EXPECT_EQ(dropped[i], DropUserTool(bands[i], 0x4002)) << i;
    EXPECT_EQ(expected[i], bands[i]) << i;
  }
}

// Negative places count from the end: -1 is after the last tool, -2 before the last one. Here -2
// puts 0x3001 between 260 and 0x3000. Places beyond either end are moved to that end.
TEST_F(Bars, InsertingIntoARecordCountsFromTheEndAndSkipsDoubles) {
  BandRecord r;
  r.tools = {256, 258, 260};
  EXPECT_TRUE(InsertToolIntoRecord(r, -1, 0x3000));
  EXPECT_TRUE(InsertToolIntoRecord(r, -2, 0x3001));
  EXPECT_TRUE(InsertToolIntoRecord(r, -100, 0x3002));
  EXPECT_TRUE(InsertToolIntoRecord(r, 100, 0x3003));
  // Tool 258 is already in the record, so nothing is inserted and the result is false.
  EXPECT_FALSE(InsertToolIntoRecord(r, 0, 258));
  EXPECT_EQ((std::vector<int>{0x3002, 256, 258, 260, 0x3001, 0x3000, 0x3003}), r.tools);
}

// Bit 0 of the flags is "shown", and toggling flips that bit alone: 3 becomes 2, with the second
// bit kept. The ids go through decoding and encoding and must come out the same. An index without
// a record gives false.
TEST_F(Bars, TogglingABandWritesItsFlags) {
  PutBand(0, RawBand("A", 3, 0, {0x1116}));
  ASSERT_TRUE(ToggleBandRecord(0));
  StoredBand band;
  ASSERT_TRUE(ParseBand(WrittenDesktop().Value(kBandGuid, 0), band));
  EXPECT_EQ(2u, band.flags);
  EXPECT_EQ(std::vector<int>{0x1116}, band.ids);
  EXPECT_FALSE(ToggleBandRecord(1));
}

// The low hex digit of a code is the function key's number, the high digit its modifier: 0 none, 1
// Shift, 2 Ctrl, 3 Alt. Ctrl+F12 is thus 0x2C. Two modifiers at once, letters and keys past F12
// give 0, which means no hot key.
TEST(HotKeys, CodesAndTexts) {
  struct Row {
    UINT key;
    int shift, ctrl, alt;
    DWORD code;
  } rows[] = {{VK_F5, 1, 1, 0, 0},    {VK_F5, 1, 0, 1, 0},    {VK_F5, 0, 1, 1, 0},    {VK_F5, 0, 0, 1, 0x35},
              {VK_F12, 0, 1, 0, 0x2C}, {VK_F1, 0, 0, 0, 0x01}, {VK_F9, 1, 0, 0, 0x19}, {'A', 0, 1, 0, 0},
              {VK_F12 + 1, 0, 0, 0, 0}};
  for (const Row& r : rows)
    EXPECT_EQ(r.code, MakeFKeyCode(r.key, r.shift, r.ctrl, r.alt)) << r.key << r.shift << r.ctrl << r.alt;
  // Reading a code accepts more than making one: 4 as the high digit reads as Shift+Ctrl, though
  // MakeFKeyCode gives 0 for that pair. The low digit 0 names no key, so 0x50 and 0 both give an
  // empty text.
  struct Text {
    DWORD code;
    const char* text;
  } texts[] = {{0x4C, "Shift+Ctrl+F12"}, {0x50, ""}, {0, ""}, {0x35, "Alt+F5"}, {0x1A, "Shift+F10"}, {0x07, "F7"}};
  char buffer[32];
  for (const Text& t : texts) EXPECT_STREQ(t.text, FKeyText(t.code, buffer)) << std::hex << t.code;
  // The same text without a buffer from the caller.
  EXPECT_STREQ("Alt+F5", FKeyText(0x35));
  EXPECT_STREQ("MAN", GetDocKindText(14));
  EXPECT_STREQ("", GetDocKindText(15));
}

// A record has its hot key at byte 0, the older command field at 4 (64 bytes), the name at 96 (32
// bytes) and the command at 128, 384 bytes in all. Text in the older field replaces the command on
// loading, and the older field is then emptied.
TEST_F(Bars, UserButtonRecordTakesTheOlderCommandField) {
  UserButtonRecord raw;
  memset(&raw, 'x', sizeof raw);  // no NUL anywhere
  // Seven bytes, so the NUL is copied too. This is the one terminated text in a record that is
  // otherwise filled with 'x'.
  memcpy(raw.oldCommand, "ZZ:XX;", 7);
  raw.BitMap.bmType = 1;
  DesktopList->Set(&kUserGuid, 0, &raw, sizeof raw);
  UserButtonRecord r;
  ASSERT_TRUE(LoadUserButtonRecord(0, r));
  EXPECT_STREQ("ZZ:XX;", r.Command);
  EXPECT_EQ(0, r.oldCommand[0]);
  // The 32-byte name had no NUL, so loading cuts it to 31 characters and ends it there.
  EXPECT_EQ(std::string(31, 'x'), r.name);
  EXPECT_FALSE(HasPicture(r));
  // Written back, the older field is empty.
  ASSERT_TRUE(SaveUserButtonRecord(0, r));
  std::string stored = WrittenDesktop().Value(kUserGuid, 0);
  ASSERT_EQ(384u, stored.size());
  EXPECT_EQ(std::string(64, '\0'), stored.substr(4, 64));
  EXPECT_EQ("ZZ:XX;", std::string(stored.c_str() + 128));
  // A record of another size is no user button.
  DesktopList->Set(&kUserGuid, 1, &raw, 100);
  EXPECT_FALSE(LoadUserButtonRecord(1, r));
}

// The first character of a command decides its kind: '%' runs a macro, '&' starts a program, and
// plain text is MML to send. Prompt, enabled state and default name all depend on it.
TEST_F(Bars, UserButtonTextsAndStates) {
  UserButtonRecord r;
  strcpy(r.name, "Nightly");
  strcpy(r.Command, "%nightly.qvm");
  EXPECT_EQ("Run macro  \"Nightly\"", UserButtonPrompt(r));
  strcpy(r.Command, "ZZ:XX;");
  r.HotKey = 0x35;
  EXPECT_EQ("Send command  \"ZZ:XX;\"  (Alt+F5)", UserButtonPrompt(r));
  // A command of 255 characters would make the prompt far longer than it may be; the whole text is
  // cut to 127 characters, not just the command in it.
  memset(r.Command, 'c', 255);
  EXPECT_EQ(127u, UserButtonPrompt(r).size());
  // Flag bit 0 is needed for every kind of command here. MML needs bit 1 as well: "ZZ:XX;" is off
  // with 1 and with 2, and on with 3. Macros, web addresses and programs are on with bit 0 alone.
  struct Row {
    const char* command;
    unsigned flags;
    bool enabled;
  } rows[] = {{"ZZ:XX;", 1, false},      {"ZZ:XX;", 3, true},   {"@wait 1", 1, false}, {"%m.qvm", 1, true},
              {"http://x", 1, true},    {"&calc.exe", 1, true}, {"&calc.exe", 2, false}, {"ZZ:XX;", 2, false}};
  for (const Row& row : rows)
    EXPECT_EQ(row.enabled, UserButtonEnabled(row.command, row.flags)) << row.command << " " << row.flags;
  // MML is named after the text before its colon, a web address loses its scheme, and a program
  // loses its quotes, folder, extension and arguments and is recased, so "hexView.exe" becomes
  // "Hexview". A macro without a title is just "Macro".
  struct Name {
    const char* action;
    const char* name;
  } names[] = {{"xxxxx;", "Send xxxxx;"},
               {"ZZ:ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Send ZZ"},
               {"http://example.org/a", "example.org/a"},
               {"&\"C:\\Program Files\\TOOLS\\hexView.exe\" -x", "Hexview"},
               {"&calc.exe", "Calc"},
               {"%yourfile.qvm", "Macro"}};
  for (const Name& n : names) EXPECT_EQ(n.name, DeriveUserButtonName(n.action, "")) << n.action;
  // The second argument is the macro's own title, which wins over the general name when it is not
  // empty.
  EXPECT_EQ("Night run", DeriveUserButtonName("%n.qvm", "Night run"));
}

// Gives a bitmap filled with one colour, which the caller must delete.
HBITMAP MakePicture(int w, int h, COLORREF fill) {
  HDC screen = GetDC(nullptr);
  // Made for the screen's DC, because a new memory DC holds a 1 by 1 monochrome bitmap, and a
  // bitmap compatible with it would be monochrome too and lose the colour.
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all = {0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap is taken out of the DC before the DC goes, since the caller will select it into
  // others, and a bitmap can be in one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

// The bitmap must not be selected into another DC when this is called, or SelectObject fails and
// the colour read is not the bitmap's.
COLORREF PixelOf(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// A picture lives in two places: its size in the button's record and its bits in a separate record
// under the same number. Loading must compare the two and refuse bits that do not fit the size.
TEST_F(Bars, UserButtonPictureIsCheckedAgainstItsHeader) {
  UserButtonRecord r;
  strcpy(r.Command, "ZZ;");
  HBITMAP red = MakePicture(20, 18, RGB(255, 0, 0));
  // Fills the picture header inside r but does not store r, so the record has to be saved
  // afterwards for the header to reach the list.
  ASSERT_TRUE(SaveUserButtonPicture(0, r, red));
  EXPECT_TRUE(HasPicture(r));
  ASSERT_TRUE(SaveUserButtonRecord(0, r));
  UserButtonRecord back;
  ASSERT_TRUE(LoadUserButtonRecord(0, back));
  HBITMAP loaded = LoadUserButtonPicture(0, back);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(RGB(255, 0, 0), PixelOf(loaded, 10, 9));
  EXPECT_FALSE(PictureHasBlack(loaded));
  DeleteObject(loaded);

  const GUID imageGuid = GUID_QV_BUTTON_IMAGE;
  struct Case {
    const char* name;
    LONG width, height;
    // A keep of 0 stands for the whole picture. In those rows the bits are complete and the header
    // asks for more than there is, while the first row cuts the bits to 100 bytes under a true
    // header.
    unsigned keep;  // bytes of the stored picture kept
  } cases[] = {{"cut short", 20, 18, 100}, {"too wide", 2000, 18, 0}, {"too high", 20, 4000, 0}};
  std::vector<BYTE> full(DibSize(back.BitMap));
  ASSERT_EQ(full.size(), DesktopList->Get(&imageGuid, 0, full.data(), (unsigned)full.size()));
  for (const Case& c : cases) {
    UserButtonRecord bad = back;
    bad.BitMap.bmWidth = c.width;
    bad.BitMap.bmHeight = c.height;
    DesktopList->Set(&imageGuid, 0, full.data(), c.keep ? c.keep : (unsigned)full.size());
    EXPECT_EQ(nullptr, LoadUserButtonPicture(0, bad)) << c.name;
  }
  // No picture: the header says none and the picture record goes.
  EXPECT_EQ(0, SaveUserButtonPicture(0, r, nullptr));
  EXPECT_FALSE(HasPicture(r));
  EXPECT_EQ(0u, DesktopList->Get(&imageGuid, 0, nullptr, 0));
  HBITMAP black = MakePicture(20, 18, RGB(0, 0, 0));
  EXPECT_TRUE(PictureHasBlack(black));
  DeleteObject(black);
  DeleteObject(red);
}

// The selection counts from the frame drawn around the cut, one pixel outside it, so a selection
// of 1, 1 cuts from pixel 0, 0. The button size is 20 by 18, so a 16 by 16 bitmap leaves columns
// 16 to 19 and rows 16 and 17 grey.
TEST(Picker, CutOfASmallBitmapIsPaddedWithGrey) {
  HBITMAP small = MakePicture(16, 16, RGB(0, 0, 255));
  struct Case {
    int sx, sy;
  } cases[] = {{1, 1}, {-1, -1}};  // the unmoved selection cuts from the corner
  for (const Case& c : cases) {
    HBITMAP cut = CutPicture(small, c.sx, c.sy, 20, 18);
    ASSERT_TRUE(cut);
    BITMAP bm;
    GetObjectA(cut, sizeof bm, &bm);
    EXPECT_EQ(20, bm.bmWidth);
    EXPECT_EQ(18, bm.bmHeight);
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(cut, 0, 0)) << c.sx;
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(cut, 15, 15)) << c.sx;
    EXPECT_EQ(RGB(192, 192, 192), PixelOf(cut, 16, 0)) << c.sx;
    EXPECT_EQ(RGB(192, 192, 192), PixelOf(cut, 0, 16)) << c.sx;
    DeleteObject(cut);
  }
  // A selection of 9 starts at bitmap column 8. Columns 8 to 15 are left, which fill columns 0 to
  // 7 of the cut, and column 8 is the first grey one.
  HBITMAP shifted = CutPicture(small, 9, 3, 20, 18);
  EXPECT_EQ(RGB(0, 0, 255), PixelOf(shifted, 7, 0));
  EXPECT_EQ(RGB(192, 192, 192), PixelOf(shifted, 8, 0));
  DeleteObject(shifted);
  DeleteObject(small);
  struct Count {
    int bits;
    const char* text;
  } counts[] = {{24, "16M"}, {16, "64k"}, {8, "256"}, {4, "16"}, {1, "2"}};
  // The second argument is the number of colour planes. Up to 8 bits the count is written out, so
  // 8 bits give 256; 16 and 24 bits are shortened to "64k" and "16M".
  for (const Count& c : counts) EXPECT_EQ(c.text, ColourCountText(c.bits, 1)) << c.bits;
}

// Private data is kept for a plug-in's path and a name, in counts of DWORDs and not bytes. It is
// tied to the file's time, so a plug-in that was replaced does not read values stored by another
// build.
TEST_F(Bars, PrivateDataIsLostWhenThePluginFileChanges) {
  std::string path = folder + "\\plugin.dll";
  ASSERT_TRUE(WriteBytes(path, "MZ"));
  DWORD data[3] = {1, 2, 3}, back[8] = {};
  ASSERT_TRUE(SetPluginPrivateData(path.c_str(), "Counter", data, 3));
  EXPECT_EQ(3u, GetPluginPrivateData(path.c_str(), "Counter", back, 8));
  EXPECT_EQ(3u, back[2]);
  // With room for 2 of the 3 values the call gives 2, the number copied and not the number stored,
  // so a caller cannot tell from it that more were there.
  EXPECT_EQ(2u, GetPluginPrivateData(path.c_str(), "Counter", back, 2));
  EXPECT_EQ(0u, GetPluginPrivateData(path.c_str(), "Other", back, 8));
  EXPECT_EQ(0u, GetPluginPrivateData(path.c_str(), "Counter", back, 0));

  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  FILETIME time;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &time));
  // One step of the high half is 2 to the power 32 units of 100 nanoseconds, about seven minutes.
  // That is far more than a file system rounds away.
  time.dwHighDateTime += 1;
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
  EXPECT_EQ(0u, GetPluginPrivateData(path.c_str(), "Counter", back, 8));

  // Storing again takes the file's new time, so the data can be read from then on.
  ASSERT_TRUE(SetPluginPrivateData(path.c_str(), "Counter", data, 1));
  EXPECT_EQ(1u, GetPluginPrivateData(path.c_str(), "Counter", back, 8));
  // No data and a count of 0 delete the entry.
  SetPluginPrivateData(path.c_str(), "Counter", nullptr, 0);
  EXPECT_EQ(0u, GetPluginPrivateData(path.c_str(), "Counter", back, 8));
  // Without the file there is no time to tie the data to, so nothing is stored and the result is
  // 0.
  EXPECT_EQ(0, SetPluginPrivateData((folder + "\\none.dll").c_str(), "Counter", data, 1));

  // Plug-in ids start at 0x3000. A stored next value below that is raised to it, and a higher one
  // such as 0x3005 is used as it stands.
  DWORD low = 0x2FFF;
  DesktopList->Set(&GUID_QV_PLUGIN_NEXT_VALUE, 0, &low, sizeof low);
  EXPECT_EQ(0x3000u, GetNextPluginDataIndex());
  SetNextPluginDataIndex(0x3005);
  EXPECT_EQ(0x3005u, GetNextPluginDataIndex());
}

// The table holds 32 buttons, here 0x3000 to 0x301F; the next one is refused with 0 and cannot be
// found afterwards.
TEST_F(Bars, PluginButtonTableAndMenus) {
  EXPECT_EQ(nullptr, FirstPluginButton());
  for (int i = 0; i < 32; ++i) ASSERT_EQ(1, AddPluginButton(0x3000 + i, -1, "B", "P", nullptr)) << i;
  EXPECT_EQ(0, AddPluginButton(0x3100, -1, "B", "P", MakePicture(4, 4, 0)));
  int visited = 0;
  for (const PluginButton* b = FirstPluginButton(); b; b = NextPluginButton()) ++visited;
  EXPECT_EQ(32, visited);
  // FirstPluginButton starts the walk again from the top, and NextPluginButton goes on from
  // wherever the last call stopped. The place is not held by the caller, so two walks cannot be
  // nested.
  EXPECT_EQ(0x3000u, FirstPluginButton()->id);
  EXPECT_EQ(0x3001u, NextPluginButton()->id);
  EXPECT_EQ(0x301Fu, FindPluginButton(0x301F)->id);
  EXPECT_EQ(nullptr, FindPluginButton(0x3100));

  PluginMenuEntry* first = AddPluginMenu(0x3000, "&One", "First", 1, 2, 0, nullptr);
  ASSERT_TRUE(first);
  // An id that is already there gives back its first entry unchanged: the prompt stays "First" and
  // the mask stays 1, not 4.
  EXPECT_EQ(first, AddPluginMenu(0x3000, "&Two", "Second", 4, 2, 0, nullptr));
  EXPECT_STREQ("First", GetPluginMenuPrompt(0x3000));
  EXPECT_EQ(1u, first->stateMask);
  AddPluginMenu(0x3001, "&Three", "Third", 2, 2, 1, nullptr);
  // Given 5 where the other two have 2, so this entry belongs to another menu and the count below
  // is 2, not 3.
  AddPluginMenu(0x3002, "&Other", "Other", 0, 5, 0, nullptr);
  HMENU menu = CreatePopupMenu();
  InsertPluginMenuEntries(menu, 2, 2);
  ASSERT_EQ(2, GetMenuItemCount(menu));
  EXPECT_EQ(0u, GetMenuState(menu, 0x3000, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_NE(0u, GetMenuState(menu, 0x3001, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

// Records and pictures move together. Button 1 has no picture, so the pictures have a gap, and
// moving them must go by number: the one of button 3 has to end at 2.
TEST_F(Bars, RemovingAUserButtonMovesTheLaterOnesDown) {
  for (int n = 0; n < 4; ++n) {
    UserButtonRecord r;
    snprintf(r.name, sizeof r.name, "User %d", n);
    strcpy(r.Command, "ZZ;");
    // A different red for each button, 0, 60, 120 and 180, so the stored picture bytes tell the
    // buttons apart.
    HBITMAP picture = MakePicture(20, 18, RGB(n * 60, 0, 0));
    if (n != 1) SaveUserButtonPicture(n, r, picture);
    else r.BitMap.bmType = 1;
    DeleteObject(picture);
    ASSERT_TRUE(SaveUserButtonRecord(n, r));
  }
  const GUID imageGuid = GUID_QV_BUTTON_IMAGE;
  // The picture bytes of the last button, taken before the removal, to be found again one number
  // lower.
  std::string third = WrittenDesktop().Value(imageGuid, 3);
  ASSERT_FALSE(third.empty());
  EXPECT_FALSE(RemoveUserButtonRecord(4));
  ASSERT_TRUE(RemoveUserButtonRecord(1));
  EXPECT_EQ(3, UserButtonCount());
  TPropFile file = WrittenDesktop();
  const char* names[] = {"User 0", "User 2", "User 3"};
  for (unsigned n = 0; n < 3; ++n) EXPECT_EQ(names[n], std::string(file.Value(kUserGuid, n).c_str() + 96)) << n;
  EXPECT_FALSE(file.Has(kUserGuid, 3));
  EXPECT_EQ(third, file.Value(imageGuid, 2));
  EXPECT_FALSE(file.Has(imageGuid, 3));
}

// The steps share one key set and one code, so each depends on those before it. A refused key
// leaves the code as it was, and a newly taken key gives the old one back: Shift+F12 frees 0x25,
// so Ctrl+F5 can be taken again two steps later.
TEST(HotKeys, TheKeyFieldTakesFreeFunctionKeysOnly) {
  THotKeySet keys;
  // Marks the keys the program uses itself, such as plain F5. It comes before the steps, which
  // count on those keys being refused.
  keys.Reserve();
  keys.Take(0x23);  // another button's Ctrl+F3
  DWORD code = 0;
  struct Step {
    const char* name;
    UINT key;
    int shift, ctrl, alt;
    HotKeyOutcome outcome;
    DWORD code;
  } steps[] = {
      {"plain F5 is the program's", VK_F5, 0, 0, 0, HotKeyBeepPass, 0},
      {"plain F10 beeps and is swallowed", VK_F10, 0, 0, 0, HotKeyBeepSwallow, 0},
      {"Shift+Ctrl cannot be encoded", VK_F5, 1, 1, 0, HotKeyBeepSwallow, 0},
      {"in use by another button", VK_F3, 0, 1, 0, HotKeyBeepPass, 0},
      {"free Ctrl+F5", VK_F5, 0, 1, 0, HotKeyTaken, 0x25},
      {"the same key again", VK_F5, 0, 1, 0, HotKeySame, 0x25},
      {"Alt+F4 closes the dialog", VK_F4, 0, 0, 1, HotKeyPass, 0x25},
      {"letters reach the field", 'A', 0, 0, 0, HotKeyToEdit, 0x25},
      {"with Alt they go on", 'A', 0, 0, 1, HotKeyPass, 0x25},
      {"free Shift+F12", VK_F12, 1, 0, 0, HotKeyTaken, 0x1C},
      {"Ctrl+F5 was let go", VK_F5, 0, 1, 0, HotKeyTaken, 0x25},
      {"Backspace clears", VK_BACK, 0, 0, 0, HotKeyCleared, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.outcome, PressHotKey(keys, code, s.key, s.shift, s.ctrl, s.alt)) << s.name;
    EXPECT_EQ(s.code, code) << s.name;
  }
  // After Backspace neither key this field once held is in use, but the other button's 0x23 is
  // untouched.
  EXPECT_FALSE(keys.InUse(0x25));
  EXPECT_FALSE(keys.InUse(0x1C));
  EXPECT_TRUE(keys.InUse(0x23));
}

// ------------------------------------------------------- the bar windows

// The frame the bar sits in: keeps the commands and notifications it gets.
class TBarFrame : public TWin {
 public:
  TBarFrame() : TWin("BarsTestFrame", nullptr, 0) {
    // The frame has to be visible, because IsWindowVisible is true for a bar inside it only if its
    // parents are visible as well.
    wca.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    wca.x = 20;
    wca.y = 20;
    wca.cx = 700;
    wca.cy = 300;
    Create();
  }
  int Command(int id, unsigned) override {
    commands.push_back(id);
    return 1;
  }
  int Notify(int id, NMHDR* hdr, long*) override {
    // The rebar's own notifications come with the same id.
    if (id == QV_BAR_CONTROL_ID && (int)hdr->code == QV_BAR_HEIGHT_CHANGED) notices.push_back((int)hdr->code);
    return 0;
  }
  std::vector<int> commands, notices;
};

// For tests with real bars in a real frame. The usual order is to store bands and user buttons
// first and then call MakeBar, which reads them; afterwards the bar's own lists are compared with
// the stored records.
class BarWindows : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The TSystem is made when there is none yet, and the pointer stays null otherwise, so
    // TearDown deletes just the one made here.
    if (!TSystem::GetSystem()) system = new TSystem;
    // These are static and outlive a test, so both are set back before a bar is made.
    TToolCtrl::s_bLarge = 0;
    TToolCtrl::s_bCustomize = 0;
    lists = new TFreshLists;
    folder = NewTestFolder("barwin");
    frame = new TBarFrame;
    Own(frame->Handle());
  }
  void TearDown() override {
    AppTest::TearDown();
    FreePluginButtons();
    delete lists;
    delete system;
    system = nullptr;
  }
  // Takes tool numbers and converts them to stored ids. Bit i of hiddenMask hides band i, so a
  // mask of 2 hides the second band. A hidden band gets flags 0 and position -1; the others keep
  // their index as position, even after a hidden one.
  void PutBands(const std::vector<std::vector<int>>& bands, unsigned hiddenMask = 0) {
    LONG version = 5;
    DesktopList->Set(&kBandGuid, 0xFFFFFFFF, &version, sizeof version);
    for (unsigned i = 0; i < bands.size(); ++i) {
      std::vector<int> ids;
      for (int tool : bands[i]) ids.push_back(ToolToStoredId(tool));
      bool hidden = (hiddenMask >> i) & 1;
      PutBand(i, RawBand(("Band " + std::to_string(i)).c_str(), hidden ? 0 : 1, hidden ? -1 : (int)i, ids));
    }
  }
  // Even numbers send MML and odd ones run a macro, which tests of the enabled states rely on.
  // Real picture bits are stored here, since a bar cannot make a button from the header alone.
  void PutUserButtons(int count) {
    for (int n = 0; n < count; ++n) {
      UserButtonRecord r;
      snprintf(r.name, sizeof r.name, "User %d", n);
      strcpy(r.Command, n % 2 ? "%macro.qvm" : "ZZ:XX;");
      HBITMAP picture = MakePicture(20, 18, RGB(0, 0, 0));
      SaveUserButtonPicture(n, r, picture);
      DeleteObject(picture);
      ASSERT_TRUE(SaveUserButtonRecord(n, r));
    }
  }
  TBarWin* MakeBar(BarEnvironment* env = nullptr) {
    bar = new TBarWin(frame, 0, env);
    EXPECT_TRUE(bar->Create());
    // Gives the bar a fixed width inside the 700-pixel frame, and the messages are handled at
    // once, so that positions are settled before a test asks for them.
    MoveWindow(bar->Handle(), 0, 0, 680, 80, TRUE);
    DrainMessages();
    return bar;
  }
  // Writes the list and reads the file each time, so it shows what would be stored at that moment.
  // The ids are converted back and can be compared directly with BandTools.
  StoredBand StoredBandOf(unsigned band) {
    std::string path = folder + "\\tellarc.dsk";
    EXPECT_TRUE(DesktopList->Write(path.c_str(), 0));
    TPropFile file = TPropFile::Load(path);
    EXPECT_TRUE(file.valid) << file.why;
    StoredBand stored;
    EXPECT_TRUE(ParseBand(file.Value(kBandGuid, band), stored)) << "band " << band;
    for (int& id : stored.ids) id = StoredIdToTool(id);
    return stored;
  }
  // The screen point over x of a band's bar, halfway down.
  POINT At(int band, int x) {
    RECT r;
    GetWindowRect(bar->Band(band)->bar->Handle(), &r);
    return POINT{r.left + x, (r.top + r.bottom) / 2};
  }
  // Measured from the left edge of the band's bar, so it can be given to At as x.
  int Left(int band, int index) { return bar->Band(band)->bar->ToolLeft(index); }
  TSystem* system = nullptr;
  TFreshLists* lists = nullptr;
  std::string folder;
  TBarFrame* frame = nullptr;
  TBarWin* bar = nullptr;
};

TEST_F(BarWindows, DefaultBandsBuildWithTheEmptyAndTheClassicBandsHidden) {
  PutUserButtons(1);
  TestEnv env;
  InitBandRecords(env);
  MakeBar(&env);
  ASSERT_EQ(5, bar->BandCount());
  EXPECT_EQ(3, bar->GetBandCount());
  bool shown[] = {true, true, false, true, false};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(shown[b], bar->Band(b)->shown != 0) << b;
  EXPECT_EQ(0, bar->RebarIndex(0));
  // Hidden bands are not in the rebar at all. Band 3 follows two shown bands and one hidden one,
  // so its rebar index is 2, and the two numbers must not be mixed.
  EXPECT_EQ(2, bar->RebarIndex(3));
  EXPECT_EQ(std::vector<int>{0x4000}, bar->BandTools(3));
  EXPECT_EQ(DefaultBandRecords(env)[0].tools, bar->BandTools(0));
  EXPECT_TRUE(IsWindowVisible(bar->Handle()));
  // The menu of the bars' background lists the stored bands.
  HMENU menu = bar->BuildBarMenu();
  EXPECT_EQ(MF_CHECKED, GetMenuState(menu, QV_CMD_TOGGLE_BAND + 0, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(0u, GetMenuState(menu, QV_CMD_TOGGLE_BAND + 4, MF_BYCOMMAND) & MF_CHECKED);
  // GetMenuState gives 0xFFFFFFFF when the menu has no such item.
  EXPECT_NE(0xFFFFFFFFu, GetMenuState(menu, QV_CMD_CUSTOMIZE, MF_BYCOMMAND));
  DestroyMenu(menu);
}

// A user button whose picture cannot be made, stored under its number.
void SavePicturelessButton(int number) {
  UserButtonRecord pictureless;
  strcpy(pictureless.name, "No picture");
  strcpy(pictureless.Command, "ZZ;");
  pictureless.BitMap.bmType = 1;
  SaveUserButtonRecord(number, pictureless);
}

TEST_F(BarWindows, ToolsThatCannotBeMadeAreDroppedAndTheRecordRewritten) {
  PutUserButtons(1);
  SavePicturelessButton(1);
  // In the first band 1352 has no icon and 0x4005 has no record. Without them two separators meet
  // and become one, which leaves 256, -1, 258. The second band holds just a button without a
  // picture and ends up empty.
  PutBands({{256, -1, 1352, -1, 0x4005, 258}, {0x4001}, {0x3000, 260}, {0x4000}});
  // The plug-in's button is registered before the bar is made, or 0x3000 would be dropped as well.
  AddPluginButton(0x3000, -1, "Plug", "Its prompt", nullptr);
  MakeBar();
  EXPECT_EQ((std::vector<int>{256, -1, 258}), bar->BandTools(0));
  EXPECT_EQ((std::vector<int>{256, -1, 258}), StoredBandOf(0).ids);
  // A band left empty is hidden at start, in the rebar and in its record.
  EXPECT_EQ(0, bar->Band(1)->shown);
  StoredBand empty = StoredBandOf(1);
  EXPECT_TRUE(empty.ids.empty());
  EXPECT_EQ(0u, empty.flags);
  EXPECT_EQ((std::vector<int>{0x3000, 260}), bar->BandTools(2));
  EXPECT_EQ(3, bar->GetBandCount());
}

TEST_F(BarWindows, TogglingABandWritesFlagsPositionsAndWidths) {
  PutBands({{256, 258}, {260, -1, 262, 264}, {270}});
  MakeBar();
  ASSERT_EQ(3, bar->GetBandCount());
  bar->ToggleBand(1);
  EXPECT_EQ(2, bar->GetBandCount());
  // A hidden band has no place in the rebar, which RebarIndex reports as -1.
  EXPECT_EQ(-1, bar->RebarIndex(1));
  StoredBand hidden = StoredBandOf(1), first = StoredBandOf(0), last = StoredBandOf(2);
  EXPECT_EQ(0u, hidden.flags);
  EXPECT_EQ(1, hidden.position);  // left as it was
  EXPECT_EQ(0, first.position);
  // The shown bands are counted anew, so the last band moves from 2 to 1. The hidden one keeps its
  // old 1, and two records can hold the same position while one of them is hidden.
  EXPECT_EQ(1, last.position);
  EXPECT_GT(first.width, 0);
  EXPECT_GT(last.width, 0);
  EXPECT_EQ(1u, first.flags & 1);
  bar->ToggleBand(1);
  EXPECT_EQ(3, bar->GetBandCount());
  // A band shown again is added at the end of the rebar instead of returning to its old place, and
  // its stored position follows.
  EXPECT_EQ(2, bar->RebarIndex(1));
  EXPECT_EQ(2, StoredBandOf(1).position);
  EXPECT_EQ(1u, StoredBandOf(1).flags & 1);
  // Hiding the last shown bands hides the bar and tells the frame.
  frame->notices.clear();
  bar->ShowBand(0, 0);
  bar->ShowBand(1, 0);
  bar->ShowBand(2, 0);
  EXPECT_FALSE(IsWindowVisible(bar->Handle()));
  // Three bands were hidden but one notice came, from the change that made the whole bar
  // disappear.
  EXPECT_EQ(std::vector<int>{QV_BAR_HEIGHT_CHANGED}, frame->notices);
}

TEST_F(BarWindows, RemoveMessageTakesTheButtonOutAndTidiesSeparators) {
  PutBands({{256, -1, 258, -1, 260}, {270, -1, 272}});
  MakeBar();
  HWND barHandle = bar->Band(0)->bar->Handle();
  // The message carries the tool's number and a pointer to the bar it is to be taken from. The
  // same tool may stand on several bars, so a bar that lacks it must leave the others alone.
  SendMessageA(bar->Handle(), QV_WM_REMOVE_TOOL, 258, (LPARAM)bar->Band(1)->bar);  // not in that band
  EXPECT_EQ((std::vector<int>{256, -1, 258, -1, 260}), bar->BandTools(0));
  SendMessageA(bar->Handle(), QV_WM_REMOVE_TOOL, 258, (LPARAM)bar->Band(0)->bar);
  EXPECT_EQ((std::vector<int>{256, -1, 260}), bar->BandTools(0));
  EXPECT_EQ((std::vector<int>{256, -1, 260}), StoredBandOf(0).ids);
  EXPECT_EQ(nullptr, GetDlgItem(barHandle, 258));
  EXPECT_EQ(0, bar->Band(0)->bar->Enable(258, 1)) << "the bar finds no button 258";
  SendMessageA(bar->Handle(), QV_WM_REMOVE_TOOL, 270, (LPARAM)bar->Band(1)->bar);
  // With 270 gone the separator would stand first, so it goes too.
  EXPECT_EQ(std::vector<int>{272}, bar->BandTools(1));
  EXPECT_EQ(std::vector<int>{272}, StoredBandOf(1).ids);
  SendMessageA(bar->Handle(), QV_WM_REMOVE_TOOL, 999, (LPARAM)bar->Band(1)->bar);
  EXPECT_EQ(std::vector<int>{272}, bar->BandTools(1));
}

TEST_F(BarWindows, DeletingAUserButtonRenumbersTheButtonsOnEveryBar) {
  PutUserButtons(5);
  // The second band shown at load, then hidden at load and shown after.
  for (unsigned hidden : {0u, 2u}) {
    SCOPED_TRACE(hidden);
    // The bar of the pass before is destroyed first, since MakeBar just overwrites the pointer.
    if (bar) DestroyWindow(bar->Handle());
    PutBands({{256, 0x4003}, {0x4000, 0x4001, 0x4002, 0x4003, 0x4004}}, hidden);
    MakeBar();
    bar->UserButtonDeleted(0x4002);
    EXPECT_EQ((std::vector<int>{256, 0x4002}), bar->BandTools(0));
    EXPECT_EQ((std::vector<int>{0x4000, 0x4001, 0x4002, 0x4003}), bar->BandTools(1));
    EXPECT_TRUE(bar->Changed());
    bar->ShowBand(1, 1);
    EXPECT_EQ((std::vector<int>{0x4000, 0x4001, 0x4002, 0x4003}), bar->BandTools(1));
    for (int b = 0; b < 2; ++b)
      for (const TToolMap& m : bar->Band(b)->map) {
        ASSERT_TRUE(m.pCtrl) << b;
        // The number is kept twice, in the map and in the button itself. Both must change
        // together, or a command would be sent under the old number.
        EXPECT_EQ(m.iID, m.pCtrl->GetID()) << b;
        // The bar finds the button by its new number.
        TToolBar2* band = bar->Band(b)->bar;
        // Set looks the button up by number, so a button still registered under its old one would
        // not change.
        band->Set(m.iID, 1);
        EXPECT_EQ(1, m.pCtrl->Get()) << b;
        band->Set(m.iID, 0);
      }
  }
}

// A band hidden at load gets its buttons when it is shown, with the states
// the frame gave their tools meanwhile, as the buttons of a band shown at
// load have them.
TEST_F(BarWindows, ABandShownAfterLoadHasTheButtonsAndStatesOfOneShownAtLoad) {
  PutUserButtons(2);  // 0 sends MML, 1 runs a macro
  const std::vector<int> tools = {256, 258, -1, 260, 262, 264, 380, 290, 0x4000, 0x4001};
  // Both bands hold the same tools and the mask 2 hides the second, so the first serves as the
  // pattern for what the second must look like once shown.
  PutBands({tools, tools}, 2);
  MakeBar();
  EXPECT_EQ(tools, bar->BandTools(1)) << "a hidden band's tools are known before it shows";
  EXPECT_EQ(1, bar->GetBandCount());
  // Every state is given while band 1 has no buttons, so the bar has to remember it. Disabling and
  // then enabling 256 checks that the last call counts.
  bar->EnableButtons(256, 0);
  bar->EnableButtons(256, 1);
  bar->EnableButtons(258, 0);
  bar->CheckButtons(260, 1);
  bar->RenameButtons(290, "Copy it");
  bar->EnableDocButtons(0);
  // No channel but enabled: the MML button 0x4000 is greyed and the macro button 0x4001 is on,
  // until the next line turns that one off by itself.
  bar->EnableUserButtons(0, 1);
  bar->EnableButtons(0x4001, 0);  // a later call on one tool wins over the earlier one on all
  bar->ToggleBand(1);
  ASSERT_EQ(2, bar->GetBandCount());
  EXPECT_EQ(1, bar->RebarIndex(1));
  EXPECT_EQ(1u, StoredBandOf(1).flags & 1);
  ASSERT_EQ(tools, bar->BandTools(1));
  const std::vector<TToolMap>& shown = bar->Band(0)->map;
  const std::vector<TToolMap>& later = bar->Band(1)->map;
  ASSERT_EQ(shown.size(), later.size());
  for (size_t i = 0; i < later.size(); ++i) {
    SCOPED_TRACE(later[i].iID);
    EXPECT_EQ(shown[i].uKind, later[i].uKind);
    EXPECT_EQ(shown[i].cx, later[i].cx);
    // Separators have an entry in the map but no control behind them.
    if (!shown[i].pCtrl) {
      EXPECT_FALSE(later[i].pCtrl);
      continue;
    }
    ASSERT_TRUE(later[i].pCtrl);
    // Compares the actual classes, since a band may hold different kinds of controls that all
    // appear here as TToolCtrl.
    EXPECT_EQ(typeid(*shown[i].pCtrl), typeid(*later[i].pCtrl));
    EXPECT_EQ(bar->Band(1)->bar, later[i].pCtrl->GetBar());
    EXPECT_EQ(shown[i].pCtrl->IsEnabled(), later[i].pCtrl->IsEnabled());
    EXPECT_EQ(shown[i].pCtrl->Get(), later[i].pCtrl->Get());
    EXPECT_STREQ(shown[i].pCtrl->GetToolTip()->GetName(), later[i].pCtrl->GetToolTip()->GetName());
    EXPECT_EQ(later[i].pCtrl->WindowRect().left - bar->Band(1)->bar->WindowRect().left, Left(1, (int)i));
  }
  // What was given, as the band shown at load shows it.
  auto tool = [&](int index) { return later[index].pCtrl; };
  EXPECT_EQ(1, tool(0)->IsEnabled());
  EXPECT_EQ(0, tool(1)->IsEnabled());
  EXPECT_EQ(1, tool(3)->Get());
  EXPECT_EQ(0, tool(6)->IsEnabled());
  EXPECT_STREQ("Copy it", tool(7)->GetToolTip()->GetName());
  EXPECT_EQ(0, tool(8)->IsEnabled()) << "MML without a channel";
  EXPECT_EQ(0, tool(9)->IsEnabled());
}

// A hidden band drops the tools that cannot be made at load and writes its
// record, as a shown one does; a user button that loses its picture while
// its band is hidden is gone when the band shows.
TEST_F(BarWindows, AHiddenBandDropsWhatCannotBeMadeAsAShownOneDoes) {
  PutUserButtons(2);
  SavePicturelessButton(2);
  for (unsigned hidden : {0u, 1u}) {
    SCOPED_TRACE(hidden);
    if (bar) DestroyWindow(bar->Handle());
    // Dropped at load are 1352 without an icon, 0x4002 without a picture, and 0x3000 and 0x4005,
    // which do not exist. The separators around 1352 then meet and become one.
    PutBands({{256, -1, 1352, -1, 0x4002, 0x3000, 258, 0x4005, -1, 0x4000, 0x4001}, {270}}, hidden);
    MakeBar();
    const std::vector<int> kept = {256, -1, 258, -1, 0x4000, 0x4001};
    EXPECT_EQ(kept, bar->BandTools(0));
    EXPECT_EQ(kept, StoredBandOf(0).ids);
    EXPECT_EQ(hidden ? 0u : 1u, StoredBandOf(0).flags & 1);

    UserButtonRecord record;
    ASSERT_TRUE(LoadUserButtonRecord(1, record));
    UserButtonRecord bare = record;
    bare.BitMap.bmType = 1;
    ASSERT_TRUE(SaveUserButtonRecord(1, bare));
    // Changing the stored record is not enough; the bars take note when they are told of the
    // button. It then leaves the list and the record, even in a band that is hidden.
    bar->RefreshUserButton(0x4001, 1);
    const std::vector<int> left = {256, -1, 258, -1, 0x4000};
    EXPECT_EQ(left, bar->BandTools(0));
    EXPECT_EQ(left, StoredBandOf(0).ids);
    bar->ShowBand(0, 1);
    EXPECT_EQ(left, bar->BandTools(0));
    for (const TToolMap& m : bar->Band(0)->map) EXPECT_EQ(m.iID != -1, m.pCtrl != nullptr) << m.iID;
    // Back for the next row.
    PutUserButtons(2);
  }
}

TEST_F(BarWindows, MmlUserButtonsGreyWithoutAChannel) {
  PutUserButtons(2);  // 0 sends MML, 1 runs a macro
  PutBands({{0x4000, 0x4001}});
  MakeBar();
  TToolCtrl* mml = bar->Band(0)->map[0].pCtrl;
  TToolCtrl* macro = bar->Band(0)->map[1].pCtrl;
  struct Row {
    int channelReady, enable;
    int mml, macro;
  } rows[] = {{0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}};
  for (const Row& r : rows) {
    bar->EnableUserButtons(r.channelReady, r.enable);
    EXPECT_EQ(r.mml, mml->IsEnabled()) << r.channelReady << r.enable;
    EXPECT_EQ(r.macro, macro->IsEnabled()) << r.channelReady << r.enable;
  }
}

// Drags: from the list (copy) or from a bar (move), dropped at x of a band,
// or off the bars.
TEST_F(BarWindows, DragsFromTheListWithinAndBetweenBandsAndOffTheBars) {
  enum { List = -1, Off = -2 };
  // A band is given as its tools before and after. sourceIndex is used for drags from a bar and
  // listTool for drags from the list; the other one is ignored.
  struct Case {
    const char* name;
    std::vector<int> band0, band1;
    int sourceBand, sourceIndex, listTool;
    int targetBand;
    // x: the left edge of this tool index plus dx.
    int targetIndex, dx;
    // The result does not say whether the lists changed: moving a button onto its own place gives
    // 1, and the small drag to the left gives 0 although a separator goes.
    int result;
    std::vector<int> after0, after1;
  } cases[] = {
      {"list copy between two buttons", {256, 258, 260}, {270}, List, 0, 290, 0, 1, 2, 1,
       {256, 290, 258, 260}, {270}},
      {"list separator at the start", {256, 258}, {270}, List, 0, -1, 0, 0, 2, 0, {256, 258}, {270}},
      {"list separator next to a separator", {256, -1, 258}, {270}, List, 0, -1, 0, 1, 2, 0, {256, -1, 258}, {270}},
      {"list copy far past the end", {256, 258}, {270}, List, 0, 290, 0, 2, 12, 1, {256, 258, -1, 290}, {270}},
      {"move within the band", {256, 258, 260}, {270}, 0, 0, 0, 0, 2, 20, 1, {258, 260, 256}, {270}},
      {"move between bands", {256, 258, 260}, {270, 272}, 0, 1, 0, 1, 1, 2, 1, {256, 260}, {270, 258, 272}},
      {"move onto its own place", {256, 258, 260}, {270}, 0, 1, 0, 0, 1, 2, 1, {256, 258, 260}, {270}},
      // Grabbed at 4 pixels in: dropped 22 to the right, and 4 to the left.
      {"small drag right adds a separator", {256, 258, 260}, {270}, 0, 1, 0, 0, 1, 26, 1, {256, -1, 258, 260}, {270}},
      {"small drag left removes the separator", {256, -1, 258}, {270}, 0, 2, 0, 0, 2, 0, 0, {256, 258}, {270}},
      {"off the bars", {256, 258, 260}, {270}, 0, 1, 0, Off, 0, 0, 1, {256, 260}, {270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (bar) DestroyWindow(bar->Handle());
    PutBands({c.band0, c.band1});
    MakeBar();
    ASSERT_EQ(2, bar->GetBandCount());
    int tool, phase;
    if (c.sourceBand == List) {
      tool = c.listTool;
      // A drag from the list starts with phase 3 and ends with phase 1. One from a bar starts with
      // HitTestButton and ends with phase 2. Phase 0 is the pointer moving in between.
      bar->TrackDrop(tool, 0, 0, 3);
      phase = 1;
    } else {
      // Grabbed 4 pixels into the button.
      POINT grab = At(c.sourceBand, Left(c.sourceBand, c.sourceIndex) + 4);
      // Begins the drag as well as naming the tool: TrackDrop is given neither the source band nor
      // the 4 pixels by which the button was grabbed, and the small drags are measured from that
      // point.
      tool = bar->HitTestButton(grab.x, grab.y);
      ASSERT_EQ((c.sourceBand == 0 ? c.band0 : c.band1)[c.sourceIndex], tool);
      phase = 2;
    }
    POINT drop;
    if (c.targetBand == Off) {
      RECT r;
      GetWindowRect(frame->Handle(), &r);
      // Near the bottom of the 300-pixel frame, well below the bars, which are 80 pixels high at
      // the top.
      drop = POINT{r.left + 300, r.bottom - 20};
    } else {
      drop = At(c.targetBand, Left(c.targetBand, c.targetIndex) + c.dx);
    }
    // The pointer first moves to the place and then drops there, as a real drag would.
    bar->TrackDrop(tool, drop.x, drop.y, 0);
    EXPECT_EQ(c.result, bar->TrackDrop(tool, drop.x, drop.y, phase));
    EXPECT_EQ(c.after0, bar->BandTools(0));
    EXPECT_EQ(c.after1, bar->BandTools(1));
  }
}

TEST_F(BarWindows, TheHotKeyFieldShowsTheKeyItTook) {
  THotKeySet keys;
  TKeyEdit* edit = new TKeyEdit(frame, 1576, &keys);
  ASSERT_TRUE(edit->Create());
  BYTE state[256] = {};
  struct Step {
    UINT key;
    bool ctrl, alt;
    const char* text;
    DWORD code;
  } steps[] = {{VK_F5, false, false, "", 0},          // the program's own F5
               {VK_F5, true, false, "Ctrl+F5", 0x25},
               {VK_F7, false, true, "Alt+F7", 0x37},  // Alt comes as a system key
               {VK_F1, false, true, "Alt+F7", 0x37},  // Alt+F1 is the program's
               {VK_BACK, false, false, "", 0}};
  for (const Step& s : steps) {
    state[VK_CONTROL] = s.ctrl ? 0x80 : 0;
    // A key message does not say whether Ctrl is down, so the thread's keyboard state is set
    // instead. Bit 0x80 marks a key as pressed.
    SetKeyboardState(state);
    // Bit 29 of lParam says that Alt was held, which a system key message carries itself.
    LPARAM lParam = 1 | (s.alt ? (1 << 29) : 0);
    SendMessageA(edit->Handle(), s.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, s.key, lParam);
    EXPECT_EQ(s.text, WindowText(edit->Handle())) << s.key;
    EXPECT_EQ(s.code, edit->Code()) << s.key;
  }
  memset(state, 0, sizeof state);
  // The keyboard state belongs to the thread and would stay for later tests, which would then see
  // Ctrl held down.
  SetKeyboardState(state);
}

// ------------------------------------------------- the dialogs and pages

typedef TScripted<TUserButDlg> TScriptedUserButDlg;

// Sends the click instead of posting it, so the dialog has dealt with it, and its fields have
// changed, when the call returns.
void ClickItem(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

// The dialog's outside calls, answered by the test and put back after it.
class UserButtonDialog : public BarWindows {
 protected:
  void SetUp() override {
    BarWindows::SetUp();
    // Keeps the names it is asked for and knows a single title, for "night.qvm". Any other file
    // has none, which leaves the naming to the default.
    TUserButDlg::MacroTitle = [this](const char* file) {
      macroFiles.push_back(file);
      return std::string(!strcmp(file, "night.qvm") ? "Nightly run" : "");
    };
    TUserButDlg::PickPicture = [this](TWin*, HBITMAP* out) {
      *out = MakePicture(20, 18, pictureColour);
      return IDOK;
    };
    TUserButDlg::AskNoBlack = [this](HWND) {
      ++blackQuestions;
      // The answers are used in the order of the questions, so a test that gives any must give one
      // for each question. With none given, every answer is yes.
      return blackAnswers.empty() ? IDYES : blackAnswers[blackQuestions - 1];
    };
  }
  void TearDown() override {
    TUserButDlg::MacroTitle = savedTitle;
    TUserButDlg::PickPicture = savedPick;
    TUserButDlg::AskNoBlack = savedAsk;
    BarWindows::TearDown();
  }
  // These initialisers run when the fixture is constructed, ahead of SetUp, so they hold the
  // program's own functions and not the replacements.
  decltype(TUserButDlg::MacroTitle) savedTitle = TUserButDlg::MacroTitle;
  decltype(TUserButDlg::PickPicture) savedPick = TUserButDlg::PickPicture;
  decltype(TUserButDlg::AskNoBlack) savedAsk = TUserButDlg::AskNoBlack;
  std::vector<std::string> macroFiles;
  COLORREF pictureColour = RGB(192, 192, 192);
  int blackQuestions = 0;
  std::vector<int> blackAnswers;
};

TEST_F(UserButtonDialog, MacroTypeNamesTheButtonUntilANameIsTyped) {
  PutUserButtons(1);
  // Index -1 asks for a new button. One is stored already as number 0, so the new one gets number
  // 1, which Index gives after OK.
  TScriptedUserButDlg dlg(frame, -1);
  std::vector<std::string> seen;
  int okEnabledBefore = -1;
  // The steps given to Then run one after another while Run holds the dialog open, so they can
  // work its controls like a user.
  dlg.Then([&] {
       HWND h = dlg.Handle();
       seen.push_back(ItemText(h, IDC_UB_ACTION) + "|" + ItemText(h, IDC_UB_NAME));
       okEnabledBefore = IsWindowEnabled(GetDlgItem(h, IDOK));
       ClickItem(h, IDC_UB_MACRO);
       seen.push_back(ItemText(h, IDC_UB_ACTION) + "|" + ItemText(h, IDC_UB_NAME));
       SetDlgItemTextA(h, IDC_UB_ACTION, "%night.qvm");
       seen.push_back(ItemText(h, IDC_UB_NAME));
       // Typing a name ends the automatic naming: the change to "%other.qvm" afterwards leaves
       // "Mine" in place.
       SetDlgItemTextA(h, IDC_UB_NAME, "Mine");
       SetDlgItemTextA(h, IDC_UB_ACTION, "%other.qvm");
       seen.push_back(ItemText(h, IDC_UB_NAME));
       ClickItem(h, IDC_UB_PICTURE);
       seen.push_back(IsWindowEnabled(GetDlgItem(h, IDOK)) ? "ok on" : "ok off");
     })
      .Then([&] { ClickItem(dlg.Handle(), IDOK); });
  EXPECT_EQ(IDOK, dlg.Run(4033));
  EXPECT_EQ(0, okEnabledBefore) << "no picture and no hot key";
  EXPECT_EQ((std::vector<std::string>{"xxxxx;|Send xxxxx;", "%yourfile.qvm|Macro", "Nightly run", "Mine", "ok on"}),
            seen);
  EXPECT_EQ(0, blackQuestions) << "a macro button is not asked about black";
  EXPECT_EQ(1, dlg.Index());
  UserButtonRecord r;
  ASSERT_TRUE(LoadUserButtonRecord(1, r));
  EXPECT_STREQ("%other.qvm", r.Command);
  EXPECT_STREQ("Mine", r.name);
  EXPECT_TRUE(HasPicture(r));
  EXPECT_EQ(0, r.oldCommand[0]);
  HBITMAP stored = LoadUserButtonPicture(1, r);
  ASSERT_NE(nullptr, stored);
  EXPECT_EQ(RGB(192, 192, 192), PixelOf(stored, 5, 5));
  DeleteObject(stored);
}

TEST_F(UserButtonDialog, AnMmlButtonWithoutBlackAsksAndNoKeepsTheDialogOpen) {
  // The picture is plain grey without black, so each press of OK raises the question. The first
  // answer keeps the dialog open, and the second lets it save.
  blackAnswers = {IDNO, IDYES};
  TScriptedUserButDlg dlg(frame, -1);
  bool openAfterNo = false;
  dlg.Then([&] {
       SetDlgItemTextA(dlg.Handle(), IDC_UB_ACTION, "ZZ:SHOW;");
       ClickItem(dlg.Handle(), IDC_UB_PICTURE);
       ClickItem(dlg.Handle(), IDOK);
     })
      .Then([&] {
        openAfterNo = IsWindow(dlg.Handle()) != 0;
        ClickItem(dlg.Handle(), IDOK);
      });
  EXPECT_EQ(IDOK, dlg.Run(4033));
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(2, blackQuestions);
  UserButtonRecord r;
  ASSERT_TRUE(LoadUserButtonRecord(0, r));
  EXPECT_STREQ("ZZ:SHOW;", r.Command);
  EXPECT_STREQ("Send ZZ", r.name);
}

TEST_F(UserButtonDialog, ARecordWithTextInItsOlderFieldShowsItAndWritesItBackInPlace) {
  // The record is built by offsets, with zeros everywhere else, so the older field is in use and
  // the newer one at 128 is empty.
  std::string bytes(384, '\0');
  memcpy(&bytes[4], "ZZ:OLD;", 7);
  bytes[72] = 1;  // no picture
  memcpy(&bytes[96], "Old one", 7);
  LONG hotKey = 0x27;  // Ctrl+F7
  memcpy(&bytes[0], &hotKey, 4);
  DesktopList->Set(&kUserGuid, 0, bytes.data(), (unsigned)bytes.size());
  TScriptedUserButDlg dlg(frame, 0);
  std::string action, key;
  dlg.Then([&] {
       action = ItemText(dlg.Handle(), IDC_UB_ACTION);
       key = ItemText(dlg.Handle(), IDC_UB_HOTKEY);
       SetDlgItemTextA(dlg.Handle(), IDC_UB_NAME, "Renamed");
     })
      .Then([&] { ClickItem(dlg.Handle(), IDOK); });
  EXPECT_EQ(IDOK, dlg.Run(4033));
  EXPECT_EQ("ZZ:OLD;", action);
  EXPECT_EQ("Ctrl+F7", key);
  std::string path = folder + "\\tellarc.dsk";
  ASSERT_TRUE(DesktopList->Write(path.c_str(), 0));
  TPropFile file = TPropFile::Load(path);
  std::string stored = file.Value(kUserGuid, 0);
  ASSERT_EQ(384u, stored.size());
  EXPECT_EQ(0, stored[4]) << "the older field is written empty";
  // The text shown from the older field is saved in the newer one, even though the user changed
  // just the name. The hot key 0x27 is kept as well.
  EXPECT_EQ(std::string("ZZ:OLD;"), std::string(stored.c_str() + 128));
  EXPECT_EQ(std::string("Renamed"), std::string(stored.c_str() + 96));
  EXPECT_EQ(0x27u, LittleLong(stored, 0));
}

// The pages made on the test frame, as the sheet makes them.
class BarPages : public BarWindows {
 protected:
  void TearDown() override {
    // A test may end with its pages already gone, so each window is checked before it is
    // destroyed. This is done ahead of the base class, which takes the frames and the bar.
    if (buttons && IsWindow(buttons->Handle())) DestroyWindow(buttons->Handle());
    if (bands && IsWindow(bands->Handle())) DestroyWindow(bands->Handle());
    TListButDlg::AskDelete = savedAsk;
    BarWindows::TearDown();
  }
  // Takes the place of the property sheet: a page is created as soon as it is added, and its title
  // and prompt are kept for checking. The sheet's notifications are sent by Tell.
  class TFrameSheet : public TPageSheet {
   public:
    void AddPage(TPageDlg* page, const char* title, const char* prompt) override {
      page->Run();
      titles.push_back(std::string(title) + " / " + prompt);
    }
    std::vector<std::string> titles;
  };
  // select is the tool whose row the "Buttons" page opens on, and -1 asks for none.
  void MakePages(int select = -1) {
    // The sheet's window lies beside the bars' frame, as a sheet would.
    host = new TBarFrame;
    Own(host->Handle());
    MoveWindow(host->Handle(), 760, 380, 200, 200, TRUE);
    AddButtonBarPages(&sheet, host, bar, 0, select, &bands, &buttons);
    ASSERT_TRUE(bands && bands->Handle());
    ASSERT_TRUE(buttons && buttons->Handle());
  }
  // Calls the page's Notify directly with the code a property sheet would send, and gives back
  // what the page left as its result.
  long Tell(TPageDlg* page, UINT code) {
    NMHDR hdr = {page->Handle(), 162, code};
    long result = 0;
    page->Notify(162, &hdr, &result);
    return result;
  }
  void Check(int index, int checked) {
    TCheckListBox* list = (TCheckListBox*)bands->GetChild(IDC_BAND_LIST);
    list->SetSel(index);
    // Setting the check from code is followed by the list's own notification, sent by hand, as a
    // click by the user would cause it.
    list->SetCheck(index, checked);
    SendMessageA(bands->Handle(), WM_COMMAND, MAKEWPARAM(IDC_BAND_LIST, TCheckListBox::CheckChanged),
                 (LPARAM)list->Handle());
  }
  TFrameSheet sheet;
  TBarFrame* host = nullptr;
  TBandDlg* bands = nullptr;
  TListButDlg* buttons = nullptr;
  decltype(TListButDlg::AskDelete) savedAsk = TListButDlg::AskDelete;
};

TEST_F(BarPages, UncheckingABandHidesItAtOnceCancelBringsItBackApplyWritesFlagsZero) {
  PutBands({{256, 258}, {260, 262}, {270}});
  MakeBar();
  MakePages();
  EXPECT_EQ((std::vector<std::string>{"Tool bars / Add/delete tool bars", "Buttons / Customize tool bar"}),
            sheet.titles);
  Check(1, 0);
  // The band disappears at once, but just in the window. The record changes when the page is
  // applied, so a cancel can reload it.
  EXPECT_EQ(0, bar->Band(1)->shown);
  EXPECT_EQ(2, bar->GetBandCount());
  Tell(bands, PSN_RESET);
  EXPECT_EQ(1, bar->Band(1)->shown) << "cancel reloads the bars from the records";
  EXPECT_EQ(1u, StoredBandOf(1).flags & 1);
  Check(1, 0);
  EXPECT_EQ(0, Tell(bands, PSN_APPLY));
  EXPECT_EQ(0u, StoredBandOf(1).flags);
  EXPECT_EQ(1u, StoredBandOf(0).flags);
  // The default bands cannot be renamed or deleted.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bands->Handle(), IDC_BAND_RENAME)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bands->Handle(), IDC_BAND_DELETE)));
}

TEST_F(BarPages, DeletingUserButtonTwoOfFourRenumbersRowsBarsAndRecords) {
  PutUserButtons(4);
  PutBands({{256}, {258}, {260}, {0x4002, 0x4003}});
  MakeBar();
  MakePages(0x4002);
  TListButDlg::AskDelete = [](HWND) { return IDYES; };
  ASSERT_EQ(4, buttons->UserCount());
  // Button 0x4002 is chosen through MakePages, and DeleteUserButton works on the selected row.
  EXPECT_EQ(0x4002, buttons->SelectedTool()) << "the page opens on the button asked for";
  ASSERT_TRUE(buttons->DeleteUserButton());
  EXPECT_EQ(3, buttons->UserCount());
  EXPECT_EQ(std::vector<int>{0x4002}, bar->BandTools(3));
  EXPECT_EQ(-1, buttons->RowOf(0x4003));
  ASSERT_GE(buttons->RowOf(0x4002), 0);
  // Number 0x4002 now means what was button 3, so the row, the bar and the stored record must all
  // show "User 3" under it.
  EXPECT_EQ("User 3", buttons->RowText(buttons->RowOf(0x4002), 0));
  UserButtonRecord r;
  EXPECT_FALSE(LoadUserButtonRecord(3, r));
  ASSERT_TRUE(LoadUserButtonRecord(2, r));
  EXPECT_STREQ("User 3", r.name);
  // Cancel writes the working records without the button.
  Tell(bands, PSN_RESET);
  EXPECT_EQ(std::vector<int>{0x4002}, StoredBandOf(3).ids);
}

TEST_F(BarPages, TheButtonsPageListsEveryButtonAndHooksTheBarsWhileActive) {
  PutUserButtons(1);
  PutBands({{256, -1, 310}});
  MakeBar();
  MakePages();
  int rows = buttons->Rows();
  // One separator row, the 68 built-in tools with even numbers from 256 to 390, and one user
  // button.
  EXPECT_EQ(1 + 68 + 1, rows);
  EXPECT_EQ("Separator", buttons->RowText(0, 0));
  int row310 = buttons->RowOf(310);
  ASSERT_GE(row310, 0);
  std::string action = buttons->RowText(row310, 3);
  EXPECT_TRUE(action.empty() || action.back() != ')') << action;
  EXPECT_EQ("ZZ:XX;", buttons->RowText(buttons->RowOf(0x4000), 3));
  EXPECT_FALSE(BarDragHookInstalled());
  Tell(buttons, PSN_SETACTIVE);
  // The hook and the customize mode go on when the page becomes active and off when it is left.
  // Otherwise the bars' buttons would go on being dragged instead of pressed.
  EXPECT_TRUE(BarDragHookInstalled());
  EXPECT_EQ(1, TToolCtrl::s_bCustomize);
  // A press on a bar's button outside the sheet starts a move drag.
  POINT p = At(0, Left(0, 2) + 4);
  MOUSEHOOKSTRUCT press = {};
  press.pt = p;
  press.hwnd = bar->Band(0)->bar->Handle();
  // The hook procedure is called directly, with no real mouse. A result of 1 keeps the press from
  // the button, so it starts a drag and does not run the command.
  EXPECT_EQ(1, BarDragHookProc(HC_ACTION, WM_NCLBUTTONDOWN, (LPARAM)&press)) << "swallowed";
  EXPECT_EQ(TButtonListView::Dragging, buttons->ListView()->State());
  // Far outside every bar, which counts as throwing the button away. Tool 310 was last, so the
  // separator before it goes with it.
  SendMessageA(buttons->ListView()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(-5000, -5000));
  EXPECT_EQ(TButtonListView::Idle, buttons->ListView()->State());
  EXPECT_EQ(std::vector<int>{256}, bar->BandTools(0)) << "dropped off the bars: the button goes";
  Tell(buttons, PSN_KILLACTIVE);
  EXPECT_FALSE(BarDragHookInstalled());
  EXPECT_EQ(0, TToolCtrl::s_bCustomize);
}

// A bitmap file of a size and depth, all pixels zero.
std::string WriteBmp(const std::string& folder, const char* name, int w, int h, int bits) {
  // Rows of a bitmap file are padded to 4 bytes: 30 pixels of 16 bits are 480 bits or 60 bytes. Up
  // to 8 bits per pixel a palette follows the header, with 256 entries of 4 bytes for 8 bits.
  int row = ((w * bits + 31) / 32) * 4, colours = bits <= 8 ? 1 << bits : 0;
  BITMAPINFOHEADER info = {sizeof info, w, h, 1, (WORD)bits, BI_RGB, (DWORD)(row * h), 0, 0, 0, 0};
  BITMAPFILEHEADER head = {0x4D42, 0, 0, 0, 0};
  // For 8 bits the pixels start at 14 + 40 + 1024 = 1078; without a palette they start at 54.
  head.bfOffBits = sizeof head + sizeof info + 4 * colours;
  head.bfSize = head.bfOffBits + row * h;
  std::string bytes((const char*)&head, sizeof head);
  bytes.append((const char*)&info, sizeof info);
  bytes.append(4 * colours + row * h, '\0');
  std::string path = folder + "\\" + name;
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

// ------------------------------------------------------------ the faces

// A 4-bit face of the program's resources as colours, by frame, row and
// column; empty when the resource is missing or of another format.
std::vector<std::vector<std::vector<COLORREF>>> FaceFrames(HMODULE module, int tool) {
  // Indexed as frame, row, column. Each frame is 20 pixels wide, so column 45 of the bitmap is
  // column 5 of frame 2.
  std::vector<std::vector<std::vector<COLORREF>>> frames;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(tool), (LPCSTR)RT_BITMAP);
  if (!found) return frames;
  const BYTE* data = (const BYTE*)LockResource(LoadResource(module, found));
  const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)data;
  // The size and depth are checked first, because the fixed row length and the 16 palette entries
  // used below hold for this one format.
  if (!data || info->biWidth != 60 || info->biHeight != 18 || info->biBitCount != 4) return frames;
  const RGBQUAD* palette = (const RGBQUAD*)(data + info->biSize);
  const BYTE* bits = (const BYTE*)(palette + 16);
  frames.assign(3, std::vector<std::vector<COLORREF>>(18, std::vector<COLORREF>(20)));
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 60; ++x) {
      // Rows are stored from the bottom up, and 60 pixels of 4 bits take 30 bytes, padded to 32.
      // Two pixels share a byte, the left one in its high half.
      BYTE pair = bits[(17 - y) * 32 + x / 2];
      const RGBQUAD& c = palette[x % 2 ? pair & 15 : pair >> 4];
      frames[x / 20][y][x % 20] = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  return frames;
}

TEST(Faces, TheProgramHasAFaceOfThreeFramesForEveryBuiltInToolButTheLastThree) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program = std::string(self).substr(0, std::string(self).find_last_of('\\') + 1) + "tellarc.exe";
  // Loaded as data: the resources can be read without running any of the program's code.
  HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module) << program;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  std::vector<std::vector<std::vector<COLORREF>>> seen;  // the images
  for (int tool = 256; tool <= 390; tool += 2) {
    SCOPED_TRACE("tool " + std::to_string(tool));
    auto frames = FaceFrames(module, tool);
    // The last three tools, 386, 388 and 390, have no face, and the test expects that, so giving
    // one of them a picture means changing this limit.
    if (tool >= 386) {
      EXPECT_TRUE(frames.empty()) << "no face";
      continue;
    }
    ASSERT_EQ(3u, frames.size()) << "60 x 18, 4 bits per pixel";
    int drawn = 0, embossed = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 20; ++x) {
        // Frame 0 is the mask, black where the picture is, frame 1 the coloured image and frame 2
        // the black and white pattern for the greyed look.
        const COLORREF mask = frames[0][y][x], image = frames[1][y][x], disabled = frames[2][y][x];
        ASSERT_TRUE(mask == black || mask == white) << x << "," << y;
        ASSERT_TRUE(disabled == black || disabled == white) << x << "," << y;
        // Outside the picture the image inverts nothing and the disabled
        // look embosses nothing.
        if (mask == white) {
          EXPECT_EQ(black, image) << x << "," << y;
          EXPECT_EQ(white, disabled) << x << "," << y;
        }
        drawn += mask == black;
        embossed += disabled == black;
      }
    EXPECT_GT(drawn, 20) << "a picture";
    EXPECT_GT(embossed, 10) << "a disabled look";
    // Compares the coloured frame with every earlier one, so a face copied for a second tool is
    // found.
    for (const auto& other : seen) EXPECT_NE(other, frames[1]) << "a face of its own";
    seen.push_back(frames[1]);
  }
  FreeLibrary(module);
}

TEST_F(BarWindows, AButtonDrawsItsFaceInColourAndEmbossedWhenGreyed) {
  PutBands({{274, 380}});
  MakeBar();
  TToolBut* save = static_cast<TToolBut*>(bar->Band(0)->map[0].pCtrl);
  ASSERT_TRUE(save && save->GetBitmap()) << "the face of tool 274 from the resources";
  // The colours the face leaves on a 24-bit canvas of the button's size.
  auto paint = [&](int enabled) {
    TPaintCanvas canvas(24, 22, GetSysColorBrush(COLOR_BTNFACE));
    save->PaintBitmap(canvas.dc, 0, 0, enabled);
    // Counts the pixels of each colour. Asking for a colour that is not there gives 0, which the
    // check of the greyed button uses.
    std::map<COLORREF, int> colours;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 24; ++x) ++colours[canvas.Pixel(x, y)];
    return colours;
  };
  auto enabled = paint(1), greyed = paint(0);
  EXPECT_GT(enabled[RGB(0, 0, 128)], 20) << "the floppy's navy";
  EXPECT_EQ(0, greyed[RGB(0, 0, 128)]) << "no colour when greyed";
  EXPECT_GT(greyed[GetSysColor(COLOR_BTNSHADOW)], 10) << "embossed in the shadow colour";
  // The documentation button is pressed like the others.
  TToolCtrl* docs = bar->Band(0)->map[1].pCtrl;
  ASSERT_TRUE(docs);
  // The button is enabled first, since a greyed one would send no command.
  docs->Enable(1);
  frame->commands.clear();
  // A point inside the button, in the coordinates of the window that hosts it, which is also the
  // window the mouse messages go to.
  TPoint at = docs->ToolRect().Org() + TPoint(4, 4);
  SendMessageA(docs->HostHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(docs->HostHandle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  DrainMessages();
  EXPECT_EQ(std::vector<int>{380}, frame->commands);
}

TEST_F(BarWindows, PickerPreviewShowsColoursAndKeepsTheFrameInsideASmallBitmap) {
  TBMView* view = new TBMView(frame, IDC_BM_VIEW);
  ASSERT_TRUE(view->Create());
  MoveWindow(view->Handle(), 10, 10, 120, 80, TRUE);
  struct Case {
    int w, h, bits;
    const char* info;
  } cases[] = {{16, 16, 24, "16 x 16, 16M colors"}, {30, 20, 16, "30 x 20, 64k colors"}, {8, 8, 8, "8 x 8, 256 colors"}};
  for (const Case& c : cases) {
    std::string path = WriteBmp(folder, ("p" + std::to_string(c.bits) + ".bmp").c_str(), c.w, c.h, c.bits);
    EXPECT_EQ(c.info, view->Load(path.c_str())) << c.bits;
  }
  // A file that cannot be loaded gives an empty text and leaves no bitmap, not even the one shown
  // before.
  EXPECT_EQ("", view->Load((folder + "\\missing.bmp").c_str()));
  EXPECT_EQ(nullptr, view->Bitmap());
  view->Load(WriteBmp(folder, "small.bmp", 16, 16, 24).c_str());
  EXPECT_EQ(0, view->ScrollMax().x);
  EXPECT_EQ(0, view->ScrollMax().y);
  EXPECT_EQ(-1, view->Selection().x) << "no frame until it is moved";
  RECT client;
  GetClientRect(view->Handle(), &client);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_END, 1);
  // The End key moves the frame to the edge of the view and not of the small bitmap: 20 by 18
  // pixels for the cut and 2 more for the border around it.
  EXPECT_EQ(client.right - 20 - 2, view->Selection().x);
  EXPECT_EQ(client.bottom - 18 - 2, view->Selection().y);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_HOME, 1);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_RIGHT, 1);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  // One step from the Home position gives 1, 1, the selection from which CutPicture takes the
  // bitmap's corner.
  EXPECT_EQ(1, view->Selection().x);
  EXPECT_EQ(1, view->Selection().y);
  // A wide bitmap scrolls; the frame follows the keys past the edge.
  view->Load(WriteBmp(folder, "wide.bmp", 400, 30, 24).c_str());
  EXPECT_GT(view->ScrollMax().x, 0);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(view->ScrollMax().x, view->ScrollPos().x);
  SendMessageA(view->Handle(), WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(0, view->ScrollPos().x);
}

// ------------------------------------------------------------ pictures

struct TShot {
  const char* title;               // the caption the window starts with
  std::function<void(HWND)> take;  // in the shooting thread; closes the window
  HANDLE done;
};

BOOL CALLBACK FindOwnWindow(HWND wnd, LPARAM arg) {
  TShot* shot = (TShot*)arg;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char text[128] = "";
  GetWindowTextA(wnd, text, sizeof text);
  // EnumWindows lists the windows of all processes, so the process is compared as well as the
  // beginning of the caption. Returning TRUE goes on to the next window, and FALSE ends the
  // search.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(wnd) || strncmp(text, shot->title, strlen(shot->title)))
    return TRUE;
  shot->take(wnd);
  SetEvent(shot->done);
  return FALSE;
}

DWORD WINAPI ShootWindow(void* arg) {
  TShot* shot = (TShot*)arg;
  // Looks every 50 milliseconds for up to 90 seconds, because the window appears some time after
  // the thread starts. The unsigned difference of tick counts stays right when the counter wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 90000; Sleep(50)) {
    EnumWindows(FindOwnWindow, (LPARAM)shot);
    if (WaitForSingleObject(shot->done, 0) == WAIT_OBJECT_0) break;
  }
  return 0;
}

// Runs show (which runs a modal window) while another thread waits for the
// window titled title and hands it to take.
bool Shoot(const char* title, std::function<void(HWND)> take, std::function<void()> show) {
  // The event is reset by hand, because it is tested twice, by the thread to end its loop and by
  // this function for the result. An automatic one would be used up by the first test.
  TShot shot = {title, std::move(take), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, ShootWindow, &shot, 0, nullptr);
  // Blocks in the modal window until take has closed it, so this thread must be the one that runs
  // its messages.
  show();
  WaitForSingleObject(thread, 120000);
  CloseHandle(thread);
  bool taken = WaitForSingleObject(shot.done, 0) == WAIT_OBJECT_0;
  CloseHandle(shot.done);
  return taken;
}

// Painted by its own thread, then saved.
void Save(HWND wnd, const std::string& path) {
  // Everything is marked as invalid and painted before the call returns, title bar and child
  // windows included, so the picture does not show a half-drawn window.
  RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  if (SaveWindow(wnd, path)) printf("picture: %s\n", path.c_str());
}

BOOL CALLBACK FindListView(HWND wnd, LPARAM out) {
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  // Going on with TRUE leaves the caller's handle as it was, null, so the caller can tell that no
  // list was found yet.
  if (strcmp(cls, WC_LISTVIEWA)) return TRUE;
  *(HWND*)out = wnd;
  return FALSE;
}

// The picture of the frame shows every tool of every shown band as the
// tool paints itself.
void ExpectToolsInPicture(HWND frame, const std::string& path) {
  HBITMAP picture = (HBITMAP)LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  ASSERT_TRUE(picture) << path;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT box;
  // The picture begins at the frame's outer corner, so a bar's screen position is made relative to
  // it. A bar at 18, 60 in a frame at 10, 10 lies at 8, 50 in the picture.
  GetWindowRect(frame, &box);
  for (int b = 0; ButtonBars && b < ButtonBars->BandCount(); ++b) {
    TBandEntry* e = ButtonBars->Band(b);
    if (!e->shown || !e->bar) continue;
    RECT client;
    GetClientRect(e->bar->Handle(), &client);
    POINT origin = {0, 0};
    ClientToScreen(e->bar->Handle(), &origin);
    origin.x -= box.left;
    origin.y -= box.top;
    for (const TToolMap& m : e->map) {
      // Gives null for separators, which have no control, and for controls of another class; both
      // are passed over.
      TToolBut* tool = dynamic_cast<TToolBut*>(m.pCtrl);
      if (!tool) continue;
      TRect place = tool->ToolRect();
      RECT part;
      // A button that lies wholly outside its bar's client area cannot be seen in the picture and
      // is not compared. One that is partly covered is compared in its visible part.
      if (!IntersectRect(&part, &place, &client)) continue;
      TToolLikeness seen = CompareTool(dc, origin, tool, part);
      EXPECT_EQ(0, seen.differing) << "band " << b << ", tool " << m.iID << " in the picture";
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
}

// Not a test: the pictures that scripts/bar-shots.sh takes under Xvfb, as
// QV_SHOT_FOLDER\bars-*.bmp: the frame's bars, the preferences sheet on its
// "Buttons" page, the user button dialog and the picture picker over a
// picture of the bars.
class BarPictures : public AppTest {};

TEST_F(BarPictures, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  // The DISABLED_ prefix keeps this out of normal runs, and without the folder it is skipped even
  // when asked for.
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  std::string base = shots;
  // Made outside the block below and deleted after it, so the lists, the folders and the frame are
  // gone before the TSystem is.
  TSystem* system = TSystem::GetSystem() ? nullptr : new TSystem;
  {
    // A hidden main frame over a clean installation, with its default bars.
    TCleanInstall keys;
    TChannelFolder channels("barpics");
    TFreshLists lists;
    std::string work = NewTestFolder("barpics");
    // A user button with a picture joins the default "User" band.
    UserButtonRecord show;
    strcpy(show.name, "Show");
    strcpy(show.Command, "ZZ:SHOW;");
    HBITMAP picture = MakePicture(20, 18, RGB(0, 128, 192));
    SaveUserButtonPicture(0, show, picture);
    DeleteObject(picture);
    // Saved before the frame is created, because the default bands are made then and take in the
    // user buttons that exist.
    SaveUserButtonRecord(0, show);
    StartedByAutomation = 1;
    TQuiskWin* main = CreateMainFrame(TestParts().Parts());
    app->SetMainWin(main);
    ASSERT_EQ(1, main->DeferredConstructor(SW_HIDE, 0));
    PumpPending();
    HWND frame = main->Handle();
    // The frame was started hidden and is now shown at a fixed place and size, so pictures of
    // different runs can be compared.
    SetWindowPos(frame, HWND_TOP, 10, 10, 1000, 320, SWP_SHOWWINDOW);
    PumpPending();
    Save(frame, base + "\\bars-frame.bmp");
    // Checks the saved file while the frame still stands where it was taken, since the buttons are
    // located by the frame's present position.
    ExpectToolsInPicture(frame, base + "\\bars-frame.bmp");
    // The picker's folder holds a picture of the bars to cut from.
    std::string pictures = work + "\\pictures";
    CreateDirectoryA(pictures.c_str(), nullptr);
    SaveWindow(frame, pictures + "\\toolbar.bmp");
    ShowWindow(frame, SW_HIDE);

    bool sheet = Shoot(
        "Tellarc - Preferences",
        [&](HWND box) {
          // The sheet opens on the "Buttons" page.
          Save(box, base + "\\bars-buttons.bmp");
          // Posted and not sent, so the shooting thread does not wait for the dialog to close but
          // goes on and reports the picture as taken.
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { main->ShowButtonsPrefs(-1); });
    EXPECT_TRUE(sheet);

    auto savedPick = TUserButDlg::PickPicture;
    // The dialog's picture button would open the picker, a second modal window. The replacement
    // gives a picture at once, and the program's own function is put back afterwards.
    TUserButDlg::PickPicture = [](TWin*, HBITMAP* out) {
      *out = MakePicture(20, 18, RGB(0, 128, 192));
      return IDOK;
    };
    bool user = Shoot(
        "Tellarc - User button",
        [&](HWND box) {
          SetDlgItemTextA(box, IDC_UB_ACTION, "ZZ:SHOW;");
          SendMessageA(GetDlgItem(box, IDC_UB_PICTURE), BM_CLICK, 0, 0);
          Save(box, base + "\\bars-userbutton.bmp");
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { RunUserButtonDlg(main, -1); });
    TUserButDlg::PickPicture = savedPick;
    EXPECT_TRUE(user);

    // Points the picker at the folder that holds the picture of the bars, so its list has a file
    // to choose.
    SetDirSetting((pictures + "\\*.bmp").c_str(), 8);
    bool picker = Shoot(
        "Tellarc - Open bitmap",
        [&](HWND box) {
          // The file chosen in the list, as a click would; the preview
          // loads it and its frame is moved into view.
          HWND list = nullptr;
          // The dialog may be visible before its list exists, so the search is repeated until a
          // list view turns up or a minute has passed.
          for (DWORD start = GetTickCount(); !list && GetTickCount() - start < 60000; Sleep(50))
            EnumChildWindows(box, FindListView, (LPARAM)&list);
          if (list) {
            LVITEMA item = {};
            item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&item);
          }
          HWND info = nullptr;
          // The information text is in a child window of the dialog, and it is filled once a
          // bitmap is loaded. Waiting for text in it makes sure that the preview is there before
          // the picture is taken.
          for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
            HWND child = FindWindowExA(box, nullptr, nullptr, nullptr);
            for (; child && !info; child = FindWindowExA(box, child, nullptr, nullptr))
              if (GetDlgItem(child, IDC_BM_INFO)) info = GetDlgItem(child, IDC_BM_INFO);
            if (info && GetWindowTextLengthA(info) > 0) break;
          }
          if (info) {
            HWND view = GetDlgItem(GetParent(info), IDC_BM_VIEW);
            // The selection frame is not drawn until it is moved, so the keys bring it into view
            // for the picture.
            SendMessageA(view, WM_KEYDOWN, VK_HOME, 1);
            for (int i = 0; i < 3; ++i) SendMessageA(view, WM_KEYDOWN, VK_RIGHT, 1);
          }
          Save(box, base + "\\bars-picker.bmp");
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        },
        [&] {
          HBITMAP picture = nullptr;
          RunBitmapPicker(main, &picture);
          // The picker is cancelled here, but a bitmap it does hand over belongs to the caller and
          // is deleted.
          if (picture) DeleteObject(picture);
        });
    EXPECT_TRUE(picker);
    DestroyWindow(frame);
    PumpPending();
    StartedByAutomation = 0;
  }
  delete system;
}

}  // namespace
