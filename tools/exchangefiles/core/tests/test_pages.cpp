// The file tool's two pages in a real channel sheet of the naming module:
// their place in the page tree, the checks when the settings page is left,
// what OK writes (the hidden destination kept, the file-copy texts written
// with file copy off), the enabling of the file-copy edits and the help
// contexts.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "ncsheet_run.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "winfw.h"
#include "xdpages.h"

namespace {

// Drives the channel's real property sheet from script lambdas, which choose a page by title, read
// or set its controls and press a button. The fixture starts the module and selects a channel for
// each test, then releases both. What a script sees is mostly copied into captured locals and
// checked once the sheet has closed, because the windows are gone by then. Written settings are
// read back from the channel itself rather than from the controls.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NCStartup(512, 0));
    // The module keeps its providers for the process.
    static bool registered = NCRegisterCallBack(NC_ORDER_CHANNEL_PAGES, AddChannelPages) != 0;
    ASSERT_TRUE(registered);
    // The folder is shared by the whole process while the channel is selected anew, so the tests
    // on defaults and on refusals need a channel without stored settings, whichever tests ran
    // before.
    static std::string folder = NewTestFolder("xdpages");
    channel = SelectMmlChannel(folder, "EXCH1", 23);
    ASSERT_TRUE(channel != nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when channel can still be null. The
    // channel goes before the module that holds it.
    if (channel) NCDeselectChannel(channel);
    NCShutDown();
  }
  int Sheet(std::function<void(HWND)> script) {
    // Without this flag a sheet that never opened would skip the script, and the expectations
    // inside it would go unnoticed.
    bool ran = false;
    int result = ncsheet::Run(NCShowProperties, channel, 0, "Channel", script, nullptr, &ran);
    EXPECT_TRUE(ran) << "the sheet came up";
    return result;
  }
  ChannelSettingsRecord Settings() {
    ChannelSettingsRecord record;
    // The filler makes bytes NCGetProp leaves untouched show up as wrong values instead of passing
    // for zeros.
    memset(&record, 0x55, sizeof record);
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(sizeof record, NCGetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, &record, sizeof record));
    return record;
  }
  FileCopySettingsRecord FileCopy() {
    FileCopySettingsRecord record;
    // The filler matters most here: a test expects enabled to be 0, which a zeroed record would
    // give even if nothing had been read.
    memset(&record, 0x55, sizeof record);
    EXPECT_EQ(sizeof record, NCGetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, &record, sizeof record));
    return record;
  }
  static std::string Text(HWND page, int id) {
    char text[256] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }

  CWinApp app{"Xferdesk"};
  NCHANNEL channel = nullptr;
};

TEST_F(PagesTest, StandUnderTheirTitlesWithTheDefaults) {
  std::vector<std::string> entries;
  std::string spgs, delay;
  Sheet([&](HWND sheet) {
    entries = ncsheet::Entries(sheet);
    // A failed ASSERT inside a script returns from the lambda only; the test body carries on after
    // Sheet, so the locals must have usable initial values.
    ASSERT_TRUE(ncsheet::Choose(sheet, "Xferdesk"));
    HWND page = ncsheet::CurrentPage(sheet);
    spgs = Text(page, IDC_XD_SPGS);
    delay = Text(page, IDC_XD_DELAY);
  });
  std::vector<std::string> ours;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == "Xferdesk") ours = {entries[i], i + 1 < entries.size() ? entries[i + 1] : ""};
  // The leading spaces are part of the entry and show File Copy one level below Xferdesk.
  EXPECT_EQ(std::vector<std::string>({"Xferdesk", "  File Copy"}), ours);
  EXPECT_EQ("1", spgs);
  EXPECT_EQ("500", delay);
}

TEST_F(PagesTest, LeavingTheSettingsPageChecksItsNumbers) {
  const std::string kSpgMessage = "'Number of SPG:s' must be a positive number.";
  const std::string kDelayMessage = "'The 'Delay' must be a number between 10 and 2000 ms.";
  // The cases run in order within one sheet. For the delay they sit on both sides of each limit: 9
  // and 2001 are refused, 10 and 2000 accepted.
  struct {
    const char* spgs;
    const char* delay;
    std::string message;  // empty: the page may be left
  } cases[] = {
      {"1", "9", kDelayMessage},   {"1", "10", ""},  {"1", "2000", ""}, {"1", "2001", kDelayMessage},
      {"1", "abc", kDelayMessage}, {"1", "", kDelayMessage}, {"0", "500", kSpgMessage}, {"-1", "500", kSpgMessage},
      {"", "500", kSpgMessage},    {"10", "500", ""},
  };
  // Only the pages' own boxes: the sheet is a dialog too.
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  std::vector<bool> left;
  std::vector<size_t> shown;
  Sheet([&](HWND sheet) {
    for (const auto& c : cases) {
      // After an accepted case this returns from File Copy; after a refused one the page is still
      // current. Both edits are then set again, so nothing carries over from the case before.
      ASSERT_TRUE(ncsheet::Choose(sheet, "Xferdesk"));
      HWND page = ncsheet::CurrentPage(sheet);
      SetDlgItemTextA(page, IDC_XD_SPGS, c.spgs);
      SetDlgItemTextA(page, IDC_XD_DELAY, c.delay);
      // Choosing the other page is what triggers the check; the result is false when the page
      // refuses to be left.
      left.push_back(ncsheet::Choose(sheet, "File Copy"));
      // Used is a running total, so the loop below compares neighbouring values: the first case
      // brings it to 1, the next two leave it there and the fourth makes it 2.
      shown.push_back(boxes.Used());
    }
    // Nothing is written for a refused page: the sheet is cancelled.
  });
  size_t before = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    // The script may have stopped early, leaving fewer results than cases.
    ASSERT_LT(i, left.size());
    EXPECT_EQ(c.message.empty(), (bool)left[i]) << "SPGs '" << c.spgs << "', delay '" << c.delay << "'";
    std::vector<DialogAnswerer::Seen> seen = boxes.SeenBoxes();
    if (c.message.empty()) {
      EXPECT_EQ(before, shown[i]) << c.spgs << " " << c.delay;
    } else {
      EXPECT_EQ(before + 1, shown[i]) << c.spgs << " " << c.delay;
      // Guards the index below, since shown[i] - 1 would wrap round at zero.
      ASSERT_GT(shown[i], before);
      EXPECT_EQ("Xferdesk", seen[shown[i] - 1].caption);
      EXPECT_EQ(c.message, seen[shown[i] - 1].text) << c.spgs << " " << c.delay;
    }
    before = shown[i];
  }
  // Three cases passed the check and still no record exists, so leaving a page validates without
  // storing.
  EXPECT_EQ(0u, NCGetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, nullptr, 0));
}

TEST_F(PagesTest, OkWritesTheSettingsAndKeepsTheHiddenDestination) {
  ChannelSettingsRecord stored = {4, 800, "DEST7"};
  ASSERT_TRUE(NCSetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, &stored, sizeof stored));
  std::string destination;
  bool hidden = false;
  EXPECT_EQ(1, Sheet([&](HWND sheet) {
              ASSERT_TRUE(ncsheet::Choose(sheet, "Xferdesk"));
              HWND page = ncsheet::CurrentPage(sheet);
              EXPECT_EQ("4", Text(page, IDC_XD_SPGS));
              EXPECT_EQ("800", Text(page, IDC_XD_DELAY));
              destination = Text(page, IDC_XD_DESTINATION);
              // IsWindowVisible is also false for a missing control; the DEST7 text read above
              // proves that the edit exists.
              hidden = !IsWindowVisible(GetDlgItem(page, IDC_XD_DESTINATION));
              // Only the delay is changed, so the 4 and DEST7 checked below must have survived the
              // trip through the page.
              SetDlgItemTextA(page, IDC_XD_DELAY, "1200");
              ncsheet::Press(sheet, ncsheet::OK);
            }));
  EXPECT_EQ("DEST7", destination);
  EXPECT_TRUE(hidden);
  ChannelSettingsRecord written = Settings();
  EXPECT_EQ(4, written.spgs);
  EXPECT_EQ(1200, written.delay);
  EXPECT_STREQ("DEST7", written.destination);
}

TEST_F(PagesTest, FileCopyEditsFollowTheCheckBoxAndAreWrittenEither) {
  FileCopySettingsRecord stored;
  // The whole record is stored, so the bytes behind each text are cleared first.
  memset(&stored, 0, sizeof stored);
  stored.enabled = 1;
  strcpy(stored.server, "mediator:2121");
  strcpy(stored.user, "ann");
  strcpy(stored.password, "pw1");
  strcpy(stored.ravix, "io1");
  ASSERT_TRUE(NCSetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, &stored, sizeof stored));
  std::vector<bool> enabledBefore, enabledAfter;
  std::string server;
  Sheet([&](HWND sheet) {
    ASSERT_TRUE(ncsheet::Choose(sheet, "File Copy"));
    HWND page = ncsheet::CurrentPage(sheet);
    server = Text(page, IDC_XD_SERVER);
    for (int id : {IDC_XD_SERVER, IDC_XD_USER, IDC_XD_PASSWORD, IDC_XD_RAVIX})
      enabledBefore.push_back(IsWindowEnabled(GetDlgItem(page, id)) != 0);
    // BM_CLICK toggles the box and notifies the page as a user's click does; BM_SETCHECK would
    // change the mark without a notification. The box starts checked, so this turns file copy off.
    SendDlgItemMessageA(page, IDC_XD_FILE_COPY_ON, BM_CLICK, 0, 0);
    for (int id : {IDC_XD_SERVER, IDC_XD_USER, IDC_XD_PASSWORD, IDC_XD_RAVIX})
      enabledAfter.push_back(IsWindowEnabled(GetDlgItem(page, id)) != 0);
    // The edit is disabled by now, but its text can still be set from code, which shows that OK
    // writes the texts with the box off.
    SetDlgItemTextA(page, IDC_XD_USER, "bob");
    // The limits of the edits hold what is typed.
    SetDlgItemTextA(page, IDC_XD_RAVIX, "io2");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ("mediator:2121", server);
  EXPECT_EQ(std::vector<bool>(4, true), enabledBefore);
  EXPECT_EQ(std::vector<bool>(4, false), enabledAfter);
  FileCopySettingsRecord written = FileCopy();
  EXPECT_EQ(0, written.enabled);
  EXPECT_STREQ("mediator:2121", written.server);
  EXPECT_STREQ("bob", written.user);
  EXPECT_STREQ("pw1", written.password);
  EXPECT_STREQ("io2", written.ravix);
}

TEST_F(PagesTest, HelpContexts) {
  struct {
    const char* page;
    int control;  // 0: the sheet's Help button
    ULONG_PTR context;
    UINT command;
  } cases[] = {
      {"Xferdesk", 0, 1012, HELP_CONTEXT},           {"Xferdesk", IDC_XD_SPGS, 1013, HELP_CONTEXTPOPUP},
      {"Xferdesk", IDC_XD_DELAY, 1014, HELP_CONTEXTPOPUP}, {"Xferdesk", IDC_XD_DESTINATION, 1015, HELP_CONTEXTPOPUP},
      {"File Copy", 0, 1060, HELP_CONTEXT},          {"File Copy", IDC_XD_SERVER, 1061, HELP_CONTEXTPOPUP},
      {"File Copy", IDC_XD_USER, 1063, HELP_CONTEXTPOPUP}, {"File Copy", IDC_XD_PASSWORD, 1064, HELP_CONTEXTPOPUP},
      {"File Copy", IDC_XD_RAVIX, 1065, HELP_CONTEXTPOPUP}, {"File Copy", IDC_XD_FILE_COPY_ON, 1066, HELP_CONTEXTPOPUP},
  };
  std::vector<TPxHelpRequest> asked;
  Sheet([&](HWND sheet) {
    for (const auto& c : cases) {
      ASSERT_TRUE(ncsheet::Choose(sheet, c.page));
      HWND page = ncsheet::CurrentPage(sheet);
      TPxHelpRequest last = {};
      if (!c.control) {
        ncsheet::Press(sheet, 9);
      } else {
        // Builds the request F1 would send for this control. SendMessageA returns after the page
        // has handled it, so the last help request can be read straight away.
        HELPINFO info;
        memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = c.control;
        info.hItemHandle = GetDlgItem(page, c.control);
        SendMessageA(page, WM_HELP, 0, (LPARAM)&info);
      }
      PxLastHelp(&last);
      asked.push_back(last);
    }
  });
  ASSERT_EQ(sizeof cases / sizeof cases[0], asked.size());
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(cases[i].context, asked[i].data) << cases[i].page << " " << cases[i].control;
    EXPECT_EQ(cases[i].command, asked[i].command) << cases[i].page << " " << cases[i].control;
    // The count must rise by one per case, so a control that asks for no help cannot pass on its
    // predecessor's request. The first case has none to compare with.
    if (i) {
      EXPECT_EQ(asked[i - 1].count + 1, asked[i].count) << "one request each";
    }
  }
}

// Runs without the fixture, so a null channel must be turned down even when the module has not
// been started here.
TEST(Pages, NoChannelNoPages) { EXPECT_EQ(0, AddChannelPages(nullptr, nullptr)); }

}  // namespace
