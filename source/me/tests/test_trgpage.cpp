// The Target, Password and Failure pages on the naming module's channel
// property sheet, over a channel selected from a channel file, with the
// target drivers installed in the bin folder. The pages and the driver
// loading are built into this program (tests/CMakeLists.fragment.cmake);
// tests/trgstubs.cpp stands in for the rest of the module.
#include <gtest/gtest.h>

#ifdef ME_TRGPAGE_SOURCES

#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cmdcore.h"
#include "letest.h"
#include "mmlint.h"
#include "modpath.h"
#include "ncsheet_run.h"
#include "trghost.h"
#include "trglib.h"
#include "trgstubs.h"

namespace {

// The Ravix 11 type of tgtravix keeps its keys and lists under this key.
const GUID kRavix11 = {0x53225593, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// Translation holds the name of the translation file; the send key is one byte, written beside the
// key block of the type.
const GUID kTranslation = {0xC5AFB2C0, 0x9870, 0x11D1, {0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const GUID kSendKey = {0xCE8C73A0, 0x9831, 0x11D3, {0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};

// What the module's provider answered for the last sheet.
int pagesAdded = -1;

// Registered as the provider of target pages. It passes the call on and keeps the answer, which
// TargetPages::Run checks once the sheet is up.
int WINAPI AddPages(NCHANNEL channel, HWND sheet) {
  pagesAdded = MmlAddPropertyPages(channel, sheet);
  return pagesAdded;
}

// Runs once around all tests of the program. The list of installed drivers and the page provider
// have to be in place before the first sheet opens, and the list is freed after the last test.
class TDriversEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitCommonControls();
    MmlBuildInstalledDrivers();
    NCRegisterCallBack(NC_ORDER_TARGET_PAGES, AddPages);
  }
  void TearDown() override { MmlFreeInstalledDrivers(); }
};
::testing::Environment* const drivers = ::testing::AddGlobalTestEnvironment(new TDriversEnvironment);

// Stores the whole record as bytes, zeroed first so that nothing undefined follows the name. The
// tests read it back as 516 bytes with the name at the start and the type's index at offset 256.
TProp TargetProperty(const char* file, LONG index) {
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  lstrcpynA(record.DriverFile, file, sizeof record.DriverFile);
  record.Number = index;
  return TProp{GUID_NC_TARGET_TYPE, 0, std::string((const char*)&record, sizeof record)};
}

// The index picks the list under the type's key: 1 and 2 hold the two kinds of prompt, 15 the
// entries of the Password page. Index 0 is not a list but the block of keys.
TProp ListProperty(unsigned list, const std::vector<std::string>& texts) {
  return TProp{kRavix11, list, Multi(texts)};
}

// The first call, without a buffer, gives the size; an absent property has size 0 and comes back
// as an empty string.
std::string PropBytes(HCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = NCGetProp(channel, &guid, index, 0, 0);
  std::string bytes(size, '\0');
  if (size) NCGetProp(channel, &guid, index, &bytes[0], size);
  return bytes;
}

// Gives 0 when fewer than four bytes follow the offset, so a test that expects 0 asserts the size
// first.
DWORD Word(const std::string& bytes, size_t offset) {
  DWORD value = 0;
  if (bytes.size() >= offset + 4) memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The sheet as the module runs it: General first, then Target with
// Password and Failure under it.
class TSheet {
 public:
  // Choosing a page is what opens it: a test that never asks for position 2 leaves the Password
  // page unopened, and the pages treat that differently. Returns 0 for a position outside 0 to 3
  // or a page that cannot be chosen.
  HWND Page(int position) {
    static const char* const titles[] = {"General", "Target", "Password", "Failure"};
    if (position < 0 || position > 3 || !ncsheet::Choose(sheet, titles[position])) return 0;
    return ncsheet::CurrentPage(sheet);
  }
  void Press(int button) { ncsheet::Press(sheet, button); }
  // Applies every page and goes on, as an apply that keeps the sheet open.
  void Apply() {
    // Each page is chosen before it is notified, because CurrentPage gives the window of the
    // chosen one. This opens the Password and Failure pages even if the test had not.
    for (const char* title : {"Password", "Failure", "Target"}) {
      ncsheet::Choose(sheet, title);
      PSHNOTIFY note;
      memset(&note, 0, sizeof note);
      note.hdr.idFrom = NCSHEET_PLACEHOLDER;
      note.hdr.code = (UINT)NCPN_APPLY;
      SendMessageA(ncsheet::CurrentPage(sheet), WM_NOTIFY, NCSHEET_PLACEHOLDER, (LPARAM)&note);
    }
  }

  HWND sheet = 0;
};

enum { PSBTN_OK_ = ncsheet::OK, PSBTN_CANCEL_ = ncsheet::CANCEL };

// Sends the notification straight to the page, not a click to the button. It therefore arrives
// even when the button is disabled, which the test of the 64-prompt limit relies on.
void Click(HWND page, int id) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

// LB_SETCURSEL does not notify the parent, so the selection change is sent by hand; without it the
// page would not learn of the new selection.
void ChooseItem(HWND page, int id, int item) {
  SendDlgItemMessageA(page, id, LB_SETCURSEL, (WPARAM)item, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
}

// Searches the whole list for the full name and returns false, with nothing changed, when it is
// not there. CB_SETCURSEL is as silent as its list box counterpart, so the notification follows by
// hand.
bool ChooseType(HWND page, const char* name) {
  LRESULT item = SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
  if (item == CB_ERR) return false;
  SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_SETCURSEL, (WPARAM)item, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TARGET_TYPE, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, IDC_TARGET_TYPE));
  return true;
}

std::string Text(HWND page, int id) {
  char text[4096] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }

// The entries of a list box with their marks.
std::vector<std::pair<std::string, LPARAM>> Entries(HWND page, int id) {
  // The mark is the item data: 0 for entries of list 1, such as "r>", and 1 for those of list 2,
  // such as "(3):". LB_GETTEXT takes no buffer size; the buffer has room for the printable form,
  // which ends at 2047 characters.
  std::vector<std::pair<std::string, LPARAM>> entries;
  int count = (int)SendDlgItemMessageA(page, id, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[4096] = "";
    SendDlgItemMessageA(page, id, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    entries.push_back({text, SendDlgItemMessageA(page, id, LB_GETITEMDATA, (WPARAM)i, 0)});
  }
  return entries;
}

std::vector<std::string> ComboTexts(HWND page, int id) {
  std::vector<std::string> texts;
  int count = (int)SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    texts.push_back(text);
  }
  return texts;
}

std::string ComboSelection(HWND page, int id) {
  LRESULT item = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return "<none>";
  char text[512] = "";
  SendDlgItemMessageA(page, id, CB_GETLBTEXT, (WPARAM)item, (LPARAM)text);
  return text;
}

// A test calls Open for the channel and then Run for the sheet; its checks go into the script,
// which runs while the sheet is up. The channel outlives the sheet, so properties can be read
// after OK or Cancel.
class TargetPages : public ::testing::Test {
 protected:
  // A channel naming Ravix 11 of tgtravix, with the extra properties.
  void Open(std::vector<TProp> props = {}) {
    props.push_back(TargetProperty("tgtravix.trg", 0));
    channel.reset(new TLeChannel("telnet.prt", props, "trgpage"));
    ASSERT_TRUE(channel->Handle());
    sheet.reset(new TSheet);
  }
  // The sheet over it, opened on the Target page, with the script run
  // inside it; the sheet is cancelled when the script leaves it open.
  void Run(std::function<void()> script) {
    // Reset for each sheet, so that an answer from an earlier one cannot pass the check below.
    pagesAdded = -1;
    bool ran = false;
    // The script needs the sheet's window, so that is stored first. If the provider did not answer
    // 1, the assertion leaves the lambda and the script is not run. A sheet that never appears
    // leaves ran false.
    ncsheet::Run(NCShowProperties, Channel(), NCPAGE_TARGET, 0, [&](HWND window) {
      sheet->sheet = window;
      ASSERT_EQ(1, pagesAdded);
      script();
    }, 0, &ran);
    EXPECT_TRUE(ran) << "the sheet did not come up";
  }
  void TearDown() override {
    sheet.reset();
    channel.reset();
  }
  HCHANNEL Channel() const { return channel->Handle(); }

  std::unique_ptr<TLeChannel> channel;
  std::unique_ptr<TSheet> sheet;
};

// ----------------------------------------------------------------- texts

TEST(TrgPageText, PrintableForm) {
  // Characters from '!' to '~' stay as they are, parentheses included; the others, the space among
  // them, become their code in decimal. The byte counts as unsigned: 0xFF gives (255), not a
  // negative number.
  const struct {
    const char* text;
    const char* shown;
  } rows[] = {
      {"ABC<", "ABC<"},        {" X<", "(32)X<"},     {"\x03<", "(3)<"},   {"\r\n", "(13)(10)"},
      {"\xff~!", "(255)~!"},   {"a(b)", "a(b)"},      {"\x7f", "(127)"},   {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(row.shown, TrgPrintable(row.text)) << "text \"" << row.text << "\"";
  EXPECT_EQ(2047u, TrgPrintable(std::string(3000, 'A').c_str()).size());
  // The limit applies to the result, not the input: 1000 spaces would take 4000 characters. The
  // cut may fall inside a code, as 2047 is 511 times 4 plus 3.
  EXPECT_EQ(2047u, TrgPrintable(std::string(1000, ' ').c_str()).size());
}

// A code is one to seven digits in parentheses with a value from 1 to 255; anything else stays as
// typed. Zero is left alone, as it would end the text. In "((65))" the first parenthesis begins no
// code and is kept, "(65)" becomes A and the last one is kept, giving "(A)".
TEST(TrgPageText, StoredBack) {
  const struct {
    const char* shown;
    const char* text;
  } rows[] = {
      {"(32)X<", " X<"},          {"(3)<", "\x03<"},          {"a(65)b", "aAb"},
      {"(0000032)", " "},          {"(00000032)", "(00000032)"}, {"(256)", "(256)"},
      {"(0)", "(0)"},              {"()", "()"},               {"(12", "(12"},
      {"(", "("},                  {"((65))", "(A)"},          {"(1a)", "(1a)"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.text, TrgFromPrintable(row.shown)) << "shown \"" << row.shown << "\"";
}

// The high byte is the major version. The low byte is read as two digits with a trailing zero
// dropped: 0x15 gives 15, 0x10 gives 1 and 0x05 gives 5.
TEST(TrgPageText, VersionWord) {
  const struct {
    DWORD word;
    int major, minor;
  } rows[] = {{0x210, 2, 1}, {0x215, 2, 15}, {0x200, 2, 0}, {0x100, 1, 0}, {0x305, 3, 5}};
  for (const auto& row : rows) {
    // Starting at -1 shows that both parts are written, also where the expected minor is 0.
    int major = -1, minor = -1;
    TrgVersionParts(row.word, &major, &minor);
    EXPECT_EQ(row.major, major) << std::hex << row.word;
    EXPECT_EQ(row.minor, minor) << std::hex << row.word;
  }
}

// ------------------------------------------------------ installed list

TEST(TrgInstalled, TypesEndAtTheFirstFailingIndex) {
  // The checks below sit inside the loop and would pass unseen if a driver were absent, so each
  // driver found is noted and asserted at the end.
  bool fake = false, ravix = false;
  for (const TInstalledDriver& driver : MmlInstalledDrivers()) {
    // A path without a backslash is taken whole, since npos + 1 is 0.
    std::string file = driver.path.substr(driver.path.rfind('\\') + 1);
    std::vector<int> indexes;
    for (const TInstalledType& type : driver.types) indexes.push_back(type.index);
    if (file == "metrgfake.trg") {
      fake = true;
      // Index 2 fails the driver's check and ends the scan, so index 3 is never asked for. Index 1
      // is listed although its TRG_Init refuses: listing a type does not start it.
      EXPECT_EQ((std::vector<int>{0, 1}), indexes);
      EXPECT_EQ("metrgfake type 1", driver.types.back().name);
    }
    if (file == "tgtravix.trg") {
      ravix = true;
      EXPECT_EQ(8u, driver.types.size());
      EXPECT_EQ("Ravix 11 (Corvid)", driver.types.front().name);
    }
  }
  EXPECT_TRUE(fake) << "metrgfake.trg is not in the bin folder";
  EXPECT_TRUE(ravix) << "tgtravix.trg is not in the bin folder";
}

// ----------------------------------------------------------- the pages

TEST_F(TargetPages, OpensOnTheChannelsTypeWithItsKeysAndPrompts) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    ASSERT_TRUE(page);
    EXPECT_EQ("Ravix 11 (Corvid)", ComboSelection(page, IDC_TARGET_TYPE));
    // Keys are shown as decimal character codes. The break field stays disabled while its check
    // box is clear, but the check box itself can be used.
    const struct {
      int id;
      const char* text;
      bool enabled;
    } keys[] = {{IDC_SEND_KEY, "13", true}, {IDC_CONNECT_KEY, "13", true}, {IDC_RELEASE_KEY, "4", true},
                {IDC_BREAK_KEY, "0", false}, {IDC_BREAK_CHECK, "&Break:", true}};
    for (const auto& key : keys) {
      EXPECT_EQ(key.text, Text(page, key.id)) << "control " << key.id;
      EXPECT_EQ(key.enabled, Enabled(page, key.id)) << "control " << key.id;
    }
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_BREAK_CHECK));
    // The channel file has no lists of its own, so these are the built-in prompts: four of list 1,
    // then three of list 2.
    std::vector<std::pair<std::string, LPARAM>> expected = {{"(3)<", 0}, {"<(32)", 0}, {"(32)<", 0}, {"r>", 0},
                                                            {"(3):", 1}, {":(32)", 1}, {"(32):", 1}};
    EXPECT_EQ(expected, Entries(page, IDC_PROMPTS));
    EXPECT_TRUE(Enabled(page, IDC_PROMPT_ADD));
    // Nothing is selected yet, so there is no entry to delete or edit; only Add is available.
    EXPECT_FALSE(Enabled(page, IDC_PROMPT_DELETE));
    EXPECT_FALSE(Enabled(page, IDC_PROMPT_TEXT));
    EXPECT_FALSE(Enabled(page, IDC_SUBCOMMAND));
    EXPECT_EQ("None", ComboSelection(page, IDC_TRANSLATION));
    // The usage record carries the type id at offset 12 and the capabilities at 16, the same
    // values that the summary has at 4 and 8.
    std::string usage = PropBytes(Channel(), GUID_NC_CHANNEL_USAGE, 0);
    EXPECT_EQ(1u, Word(usage, 12));
    EXPECT_EQ(0x60001u, Word(usage, 16));
  });
}

TEST_F(TargetPages, TypeListStopsAtTheFirstFailingIndex) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    std::vector<std::string> names = ComboTexts(page, IDC_TARGET_TYPE);
    // Compares whole names, so a longer name that merely begins alike does not count.
    auto has = [&](const char* name) {
      for (const std::string& each : names)
        if (each == name) return true;
      return false;
    };
    EXPECT_TRUE(has("metrgfake type 0 with a long display name"));
    EXPECT_TRUE(has("metrgfake type 1"));
    EXPECT_FALSE(has("metrgfake type 2"));
    EXPECT_FALSE(has("metrgfake type 3"));
    EXPECT_TRUE(has("Hexo (NCLI)"));
  });
}

TEST_F(TargetPages, PromptBeginningWithASpaceIsStoredBackAsASpace) {
  // Lists in the channel file replace the built-in prompts: two entries, not seven.
  Open({ListProperty(1, {" X<"}), ListProperty(2, {"Y:"})});
  Run([&] {
    HWND page = sheet->Page(1);
    std::vector<std::pair<std::string, LPARAM>> expected = {{"(32)X<", 0}, {"Y:", 1}};
    ASSERT_EQ(expected, Entries(page, IDC_PROMPTS));
    ChooseItem(page, IDC_PROMPTS, 0);
    EXPECT_EQ("(32)X<", Text(page, IDC_PROMPT_TEXT));
    EXPECT_TRUE(Enabled(page, IDC_PROMPT_DELETE));
    // No other message follows: changing the text of the field has to update the selected entry at
    // once.
    SetDlgItemTextA(page, IDC_PROMPT_TEXT, "(32)X<(32)");
    EXPECT_EQ("(32)X<(32)", Entries(page, IDC_PROMPTS)[0].first);
    sheet->Press(PSBTN_OK_);
    // The property holds real spaces again, at both ends, not the printable form.
    EXPECT_EQ(Multi({" X< "}), PropBytes(Channel(), kRavix11, 1));
    EXPECT_EQ(Multi({"Y:"}), PropBytes(Channel(), kRavix11, 2));
  });
}

TEST_F(TargetPages, SixtyFourthPromptDisablesAdd) {
  Open();
  Run([&] {
    // The sheet starts with the seven built-in prompts, so the loop clicks Add 56 times to reach
    // 63, one below the limit.
    HWND page = sheet->Page(1);
    while (SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETCOUNT, 0, 0) < 63) Click(page, IDC_PROMPT_ADD);
    EXPECT_TRUE(Enabled(page, IDC_PROMPT_ADD));
    EXPECT_EQ("*", Text(page, IDC_PROMPT_TEXT));
    Click(page, IDC_PROMPT_ADD);
    EXPECT_EQ(64, SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETCOUNT, 0, 0));
    EXPECT_FALSE(Enabled(page, IDC_PROMPT_ADD));
    // The button is disabled, but Click sends its notification all the same, so the page itself
    // must refuse a 65th prompt.
    Click(page, IDC_PROMPT_ADD);
    EXPECT_EQ(64, SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETCOUNT, 0, 0));
    // Deletes the entry added last, at index 63. That leaves 63 entries, the last at index 62, and
    // room for one more.
    Click(page, IDC_PROMPT_DELETE);
    EXPECT_TRUE(Enabled(page, IDC_PROMPT_ADD));
    EXPECT_EQ(62, SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETCURSEL, 0, 0)) << "the new last entry is selected";
  });
}

TEST_F(TargetPages, AnotherTypeThenCancelRestoresTheUsageRecord) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    ASSERT_TRUE(ChooseType(page, "Ravix 3 (Corvid)"));
    // Choosing a type writes the usage record right away, before any apply. That is why Cancel has
    // something to put back.
    std::string usage = PropBytes(Channel(), GUID_NC_CHANNEL_USAGE, 0);
    EXPECT_EQ(2u, Word(usage, 12));
    EXPECT_EQ("2", Text(page, IDC_CONNECT_KEY)) << "the keys of the type chosen";
    sheet->Press(PSBTN_CANCEL_);
    usage = PropBytes(Channel(), GUID_NC_CHANNEL_USAGE, 0);
    EXPECT_EQ(1u, Word(usage, 12));
    EXPECT_EQ(0x60001u, Word(usage, 16));
    std::string target = PropBytes(Channel(), GUID_NC_TARGET_TYPE, 0);
    ASSERT_EQ(516u, target.size());
    // The index in the target property is written on apply only, so it is still the 0 that the
    // channel file gave.
    EXPECT_EQ(0u, Word(target, 256)) << "the target property stays";
  });
}

TEST_F(TargetPages, AnotherTypeAppliedBecomesTheChannelsTarget) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    ASSERT_TRUE(ChooseType(page, "Ravix 3 (Corvid)"));
    sheet->Press(PSBTN_OK_);
    std::string target = PropBytes(Channel(), GUID_NC_TARGET_TYPE, 0);
    ASSERT_EQ(516u, target.size());
    EXPECT_STREQ("tgtravix.trg", target.c_str());
    // Index and id differ: the type is at index 1 of its driver, and the summary below reports id
    // 2.
    EXPECT_EQ(1u, Word(target, 256));
    std::string summary = PropBytes(Channel(), GUID_NC_TARGET_SETTINGS, 0);
    ASSERT_EQ(44u, summary.size());
    EXPECT_EQ(44u, Word(summary, 0));
    EXPECT_EQ(2u, Word(summary, 4));
    EXPECT_EQ(0x60001u, Word(summary, 8));
    EXPECT_STREQ("Ravix 3 (Corvid)", summary.c_str() + 12);
  });
}

TEST_F(TargetPages, RestoreDefaultsThenApplyLeavesTheListsAbsent) {
  // Four lists of its own, so that the removal of each one can be seen.
  Open({ListProperty(1, {"A<"}), ListProperty(2, {"B:"}), ListProperty(15, {"PIN:"}), ListProperty(16, {"NO"})});
  Run([&] {
    HWND page = sheet->Page(1);
    ASSERT_EQ(2u, Entries(page, IDC_PROMPTS).size());
    Click(page, IDC_TARGET_DEFAULTS);
    EXPECT_EQ(7u, Entries(page, IDC_PROMPTS).size()) << "the built-in prompts";
    sheet->Press(PSBTN_OK_);
    // Defaults are stored by absence. The lists are deleted, not written with the built-in texts,
    // so the channel goes on using whatever the driver has built in.
    for (unsigned list : {1u, 2u, 15u, 16u})
      EXPECT_EQ(0u, NCGetProp(Channel(), &kRavix11, list, 0, 0)) << "list " << list;
    // The keys are still written, as four words of four bytes.
    EXPECT_EQ(16u, NCGetProp(Channel(), &kRavix11, 0, 0, 0)) << "the key block";
  });
}

TEST_F(TargetPages, KeyFieldsSetTheKeys) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    SetDlgItemTextA(page, IDC_SEND_KEY, "10");
    SetDlgItemTextA(page, IDC_RELEASE_KEY, "300");  // out of range: unchanged
    SetDlgItemTextA(page, IDC_CONNECT_KEY, "");     // empty: unchanged
    sheet->Press(PSBTN_OK_);
    std::string block = PropBytes(Channel(), kRavix11, 0);
    ASSERT_EQ(16u, block.size());
    // The low part of each word is the character, so 10 typed as the send key gives 0x3000A. The
    // three keys in use carry 0x30000 above it, the unchecked break key only 0x10000.
    EXPECT_EQ(0x3000Du, Word(block, 0)) << "connect";
    EXPECT_EQ(0x30004u, Word(block, 4)) << "release";
    EXPECT_EQ(0x3000Au, Word(block, 8)) << "send";
    EXPECT_EQ(0x10000u, Word(block, 12)) << "break: unchecked, no character";
    // The send key goes to two places: its word in the block and this one-byte property.
    EXPECT_EQ(std::string(1, '\n'), PropBytes(Channel(), kSendKey, 0));
  });
}

TEST_F(TargetPages, PasswordPageAddsAndStoresList15) {
  Open({ListProperty(15, {"PIN:"})});
  Run([&] {
    HWND page = sheet->Page(2);
    ASSERT_TRUE(page);
    std::vector<std::pair<std::string, LPARAM>> expected = {{"PIN:", 0}};
    ASSERT_EQ(expected, Entries(page, IDC_PASSWORD_LIST));
    // Add depends on the text field and Delete on the selection; both are empty when the page
    // opens.
    EXPECT_FALSE(Enabled(page, IDC_PASSWORD_ADD));
    EXPECT_FALSE(Enabled(page, IDC_PASSWORD_DELETE));
    // Typed in printable form: 58 is the colon and 32 the space, so the stored entry is "Code: ".
    SetDlgItemTextA(page, IDC_PASSWORD_TEXT, "Code(58)(32)");
    EXPECT_TRUE(Enabled(page, IDC_PASSWORD_ADD));
    Click(page, IDC_PASSWORD_ADD);
    // Adding empties the field, which disables Add again until something else is typed.
    EXPECT_EQ("", Text(page, IDC_PASSWORD_TEXT));
    EXPECT_FALSE(Enabled(page, IDC_PASSWORD_ADD));
    ChooseItem(page, IDC_PASSWORD_LIST, 0);
    EXPECT_TRUE(Enabled(page, IDC_PASSWORD_DELETE));
    sheet->Press(PSBTN_OK_);
    EXPECT_EQ(Multi({"PIN:", "Code: "}), PropBytes(Channel(), kRavix11, 15));
  });
}

TEST_F(TargetPages, AnEmptiedPasswordListGoesBackToTheDefaultsAndKeepsThePrompts) {
  Open({ListProperty(1, {"A<"}), ListProperty(15, {"PIN:"})});
  Run([&] {
    // Opened only so that the Target page takes part in the apply; its prompts must come through
    // unchanged.
    sheet->Page(1);
    HWND page = sheet->Page(2);
    ChooseItem(page, IDC_PASSWORD_LIST, 0);
    Click(page, IDC_PASSWORD_DELETE);
    EXPECT_TRUE(Entries(page, IDC_PASSWORD_LIST).empty());
    sheet->Press(PSBTN_OK_);
    // An emptied list is removed, not stored as an empty one, so the built-in texts apply again.
    EXPECT_EQ(0u, NCGetProp(Channel(), &kRavix11, 15, 0, 0));
    EXPECT_EQ(Multi({"A<"}), PropBytes(Channel(), kRavix11, 1));
  });
}

TEST_F(TargetPages, AListPageNeverOpenedKeepsItsList) {
  Open({ListProperty(15, {"KEEP:"})});
  Run([&] {
    // Only the Target page is opened. The Password page has no contents to store, and an apply
    // must not take that for an emptied list.
    HWND page = sheet->Page(1);
    Click(page, IDC_PROMPT_ADD);
    sheet->Press(PSBTN_OK_);
    EXPECT_EQ(Multi({"KEEP:"}), PropBytes(Channel(), kRavix11, 15));
    std::string prompts = PropBytes(Channel(), kRavix11, 1);
    // One added prompt turns the built-in list into a stored one: the four texts of list 1 are
    // written out with the new "*" behind them.
    EXPECT_EQ(Multi({"\x03<", "< ", " <", "r>", "*"}), prompts);
  });
}

TEST_F(TargetPages, TranslationFileOutsideTheFolderIsKept) {
  Open({TextProperty(kTranslation, 0, "custom.xlt")});
  Run([&] {
    HWND page = sheet->Page(1);
    // The name in the property is offered and selected even when no such file is in the folder;
    // otherwise an apply would lose it.
    EXPECT_EQ("custom.xlt", ComboSelection(page, IDC_TRANSLATION));
    sheet->Apply();
    EXPECT_STREQ("custom.xlt", PropBytes(Channel(), kTranslation, 0).c_str());
    // Item 0 is "None". The call sends no notification, so the page can only notice it by reading
    // the selection when it applies.
    SendDlgItemMessageA(page, IDC_TRANSLATION, CB_SETCURSEL, 0, 0);
    EXPECT_EQ("None", ComboSelection(page, IDC_TRANSLATION));
    sheet->Press(PSBTN_OK_);
    EXPECT_STREQ("custom.xlt", PropBytes(Channel(), kTranslation, 0).c_str())
        << "after the first apply the pages only rewrite the target property";
  });
}

TEST_F(TargetPages, NoneRemovesTheTranslationFile) {
  Open({TextProperty(kTranslation, 0, "custom.xlt")});
  Run([&] {
    HWND page = sheet->Page(1);
    // Set without a notification, as in the test before, but ahead of the first apply, so this
    // time the choice counts and the property is removed.
    SendDlgItemMessageA(page, IDC_TRANSLATION, CB_SETCURSEL, 0, 0);
    sheet->Press(PSBTN_OK_);
    EXPECT_EQ(0u, NCGetProp(Channel(), &kTranslation, 0, 0, 0));
  });
}

TEST_F(TargetPages, OverlongTranslationNameRecordsError55) {
  // The list is shared by all tests, so entries from earlier ones are dropped before the sheet
  // opens.
  handleErrors.clear();
  Open({TextProperty(kTranslation, 0, std::string(300, 'x') + ".xlt")});
  Run([&] {
    HWND page = sheet->Page(1);
    // The name of 304 characters is not taken into the list, and nothing is selected in its place.
    // The failure is recorded once, against this channel.
    EXPECT_EQ("<none>", ComboSelection(page, IDC_TRANSLATION));
    ASSERT_EQ(1u, handleErrors.size());
    EXPECT_EQ(Channel(), handleErrors[0].first);
    EXPECT_EQ((DWORD)MMLERR_LSTRCPY, handleErrors[0].second);
  });
}

TEST_F(TargetPages, TypeWhoseTargetCannotBeMadeLeavesTheFieldsEmpty) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    // The TRG_Init of this type refuses, so there is no target to ask for keys or prompts, though
    // the type can still be chosen from the list.
    ASSERT_TRUE(ChooseType(page, "metrgfake type 1"));
    for (int id : {IDC_SEND_KEY, IDC_CONNECT_KEY, IDC_RELEASE_KEY, IDC_BREAK_KEY})
      EXPECT_EQ("", Text(page, id)) << "control " << id;
    EXPECT_TRUE(Entries(page, IDC_PROMPTS).empty());
    sheet->Press(PSBTN_OK_);
    std::string target = PropBytes(Channel(), GUID_NC_TARGET_TYPE, 0);
    EXPECT_STREQ("metrgfake.trg", target.c_str());
    // The choice itself is still stored on OK: driver file and index, without the summary that
    // only a working target can supply.
    EXPECT_EQ(1u, Word(target, 256));
    std::string summary = PropBytes(Channel(), GUID_NC_TARGET_SETTINGS, 0);
    EXPECT_TRUE(summary.empty()) << "only the target property is written";
  });
}

TEST_F(TargetPages, RightDoubleClickOnTheIconShowsTheDriverInformation) {
  Open();
  Run([&] {
    HWND page = sheet->Page(1);
    RECT icon;
    ASSERT_TRUE(GetWindowRect(GetDlgItem(page, IDC_TARGET_ICON), &icon));
    // The mouse message carries client coordinates, while GetWindowRect gives screen ones. The
    // count of 2 treats the rectangle as its two corner points.
    MapWindowPoints(0, page, (POINT*)&icon, 2);
    std::vector<std::string> texts;
    {
      // Has to exist before the message is sent, because SendMessage does not return until the box
      // is answered. The block ends the watcher before its texts are compared.
      DialogAnswerer watcher({}, IDOK, "Target driver information");
      SendMessageA(page, WM_RBUTTONDBLCLK, MK_RBUTTON,
                   MAKELPARAM((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2));
      texts = watcher.Texts();
    }
    ASSERT_EQ(1u, texts.size());
    const std::string& text = texts[0];
    std::string folder = ThisModuleFolder();
    // The box shows the path in lower case, so the expected folder is lowered to match. It already
    // ends with a backslash, as the file name is appended directly.
    CharLowerBuffA(&folder[0], (DWORD)folder.size());
    EXPECT_EQ("Target driver = Ravix 11 (Corvid)\nDriver version = 2.0\nCopyright = Norvalis AB\nDriver file = " +
                  folder + "tgtravix.trg",
              text);
  });
}

TEST_F(TargetPages, PageStateAndItsDriverEndWithTheSheet) {
  Open();
  Run([&] {
    sheet->Page(1);
    sheet->Page(2);
    // GetModuleHandle adds no reference, so the question itself does not keep the driver loaded.
    EXPECT_TRUE(GetModuleHandleA("tgtravix.trg")) << "the page's own driver";
  });
  // The channel still exists here, but the sheet is gone. A null handle means that every load of
  // the driver was released, and that the list of installed drivers does not hold it either.
  EXPECT_FALSE(GetModuleHandleA("tgtravix.trg"));
}

}  // namespace

#else

// Leaves a skipped test in the results, so that a build without the pages does not look as if they
// had passed.
TEST(TrgPage, NotBuilt) { GTEST_SKIP() << "built without the pages: tests/CMakeLists.fragment.cmake not included"; }

#endif  // ME_TRGPAGE_SOURCES

