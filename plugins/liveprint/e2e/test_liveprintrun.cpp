// Active printouts in the program: liveprint.dll loaded by the frame from
// the Plugins key, a channel window to the exchange emulator whose
// printouts land in the log files of the definitions, and the
// "Active printouts" page of the channel property sheet worked by
// messages from a thread of the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "msgitems.h"
#include "pxhelp.h"
#include "pluginbench.h"
#include "pxtest_dir.h"
#include "sheetdriver.h"
#include "shotcase.h"

namespace {

// The tests feed definitions to the plug-in as a property under this key and look at what it does
// with them. Start writes one table to the channel file and one to the application, SendAndWait
// then asks the emulator for printouts, and Log reads the files they landed in. Tests of the page
// work it through OnPage while the sheet is open, and compare tables read back with Property
// against those Table builds.
const GUID kTables = {0xC8888EE0, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// The test link takes lines beginning "HDR " for printout headers.
const char kHeader[] = "HDR EXCH1               TIME 261220 0700  PAGE    1";
// kPattern, kLogFile, kCommon and kWarning are controls of the add and modify dialogs, the others
// of the page itself.
const int kList = 256, kAdd = 257, kDelete = 258, kModify = 259, kPattern = 260, kLogFile = 261, kShownLog = 262,
          kCommon = 264, kPrivateView = 266, kCommonView = 267, kBothView = 268, kWarning = 270;

// A stored table: the definitions as pattern and log file, the first last.
std::string Table(const std::vector<std::pair<std::string, std::string>>& definitions) {
  // Each record is an 8-byte head, the pattern, the log file and an extra NUL, padded to a
  // multiple of 4. Four zero bytes end the table, so an empty list still gives 4 bytes. "ALARM*"
  // with "a.log" takes 8 + 7 + 6 + 1 = 22 bytes, padded to 24, and 28 with the end mark.
  std::string value;
  // Stored backwards, the definitions show on the page in the order the caller gave them, which
  // the tests of the page count on when they select by index.
  for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) {
    std::string record(8, '\0');
    record[0] = 2;
    record += it->first + '\0' + it->second + '\0' + '\0';
    while (record.size() % 4) record += '\0';
    value += record;
  }
  return value + std::string(4, '\0');
}

std::string TextOf(HWND wnd, int id) {
  char text[1024] = "";
  // The buffer starts empty, so a missing control reads as an empty string.
  GetDlgItemTextA(wnd, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListItems(HWND page) {
  std::vector<std::string> items;
  int count = (int)SendDlgItemMessageA(page, kList, LB_GETCOUNT, 0, 0);
  for (int n = 0; n < count; ++n) {
    char text[256] = "";
    // LB_GETTEXT is given no buffer size: an item must fit in 255 characters and its NUL.
    SendDlgItemMessageA(page, kList, LB_GETTEXT, n, (LPARAM)text);
    items.push_back(text);
  }
  return items;
}

// Posted, not sent: a sent click that opens a modal dialog would hold the script until that dialog
// ended, and the script has to work the dialog.
void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Gives up quietly after 60 seconds, so a dialog that stays open shows in the checks that follow.
// The unsigned difference stays right when the tick count wraps.
void WaitGone(HWND wnd) {
  for (DWORD start = GetTickCount(); IsWindow(wnd) && GetTickCount() - start < 60000;) Sleep(20);
}

// Selects the item as a click does.
void Select(HWND page, int index) {
  // LB_SETCURSEL gives the parent no LBN_SELCHANGE, so the notification is sent by hand; without
  // it the page would not learn of the new selection.
  SendDlgItemMessageA(page, kList, LB_SETCURSEL, index, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, kList));
}

// One emulator serves the whole suite, while the definitions are set for each test by Start, which
// must come before anything is sent or the sheet is opened.
class LivePrint : public TPluginChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    // Printouts with a fixed header, so that the logs compare byte for byte.
    std::string head = std::string("\r\n") + kHeader + "\r\n";
    Emulator->AddRawCommand("ALLIP", head + "ALARM LIST\r\n  ROW ONE\r\nEND\r\n");
    // The title has two leading blanks, which the pattern ALARM* must pass over and the log must
    // keep.
    Emulator->AddRawCommand("ALLIQ", head + "  ALARM LIST 2\r\n  ROW TWO\r\nEND\r\n");
    Emulator->AddRawCommand("LOLIP", head + "LIST OF LIST ITEMS\r\n  ROW THREE\r\nEND\r\n");
    // No END line: the log is still expected to get the printout, with its closing blank lines.
    Emulator->AddRawCommand("CUTIP", head + "ALARM LIST\r\n  ROW FOUR\r\n");
    // A header of 85 characters is not remembered.
    Emulator->AddRawCommand("LONGH", "\r\nHDR " + std::string(81, 'L') + "\r\nALARM LIST\r\n  ROW FIVE\r\nEND\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // The definitions: private ones in the channel file, common ones in the
  // application's properties before the plug-in loads.
  void Start(const std::vector<std::pair<std::string, std::string>>& own,
             const std::vector<std::pair<std::string, std::string>>& common = {}) {
    std::string folderMark = "@";
    // Works on a copy and puts the test folder in place of a leading "@", so "@\exact.log" becomes
    // the folder followed by "\exact.log". Other names stay as they are.
    auto fill = [&](std::vector<std::pair<std::string, std::string>> list) {
      for (auto& d : list)
        if (d.second.compare(0, 1, "@") == 0) d.second = folder + d.second.substr(1);
      return list;
    };
    StartWithPlugins(
        "liveprint", {{"Active printouts", "liveprint.dll"}},
        [&](TPropList& list) {
          // With no private definitions the channel file gets no table at all, not an empty one.
          if (own.empty()) return;
          std::string value = Table(fill(own));
          list.Set(&kTables, 0, value.data(), (unsigned)value.size());
        },
        [&] {
          std::string value = Table(fill(common));
          // Channel 0 stands for the application. The table has to be there before the plug-in
          // loads, for QvInitPlugin reads the common definitions once.
          PLPutProp(0, &kTables, 0, value.data(), (int)value.size());
        });
  }
  std::string Log(const char* name) { return ReadFileBytes(folder + "\\" + name); }
  // The expected log text of one printout: header, title, row, END unless it was cut short, then
  // two empty lines.
  std::string Printout(const char* first, const char* row, bool end = true) {
    return std::string(kHeader) + "\r\n" + first + "\r\n" + row + "\r\n" + (end ? "END\r\n" : "") + "\r\n\r\n";
  }
  // Opens the sheet, runs the script on the page and ends the sheet with OK
  // (294) or Cancel (295).
  void OnPage(const std::function<void(HWND sheet, HWND page)>& script, int end) {
    THangGuard guard;
    // The driver is set up before the sheet opens, since the script needs the open sheet to work
    // on.
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TSheetDriver::Page(sheet, {kList, kAdd, kPrivateView, kBothView});
      EXPECT_TRUE(page) << "the page in the sheet";
      if (page) script(sheet, page);
      // Posted even when the page was not found. A failed ASSERT in the script leaves only the
      // script, so the sheet is still ended and the test does not hang on it.
      PostMessageA(sheet, WM_COMMAND, end, 0);
    });
    win->ShowChannelProperties(0);
  }
};

TEST_F(LivePrint, PrintoutsGoToTheLogsOfTheirDefinitions) {
  // ALLIP, CUTIP and LONGH have the title ALARM LIST, which fits all three patterns. ALLIQ's "
  // ALARM LIST 2" fits only ALARM*, and LOLIP's title fits none.
  Start({{"ALARM LIST", "@\\exact.log"}, {"ALARM*", "@\\begins.log"}, {"*LIST", "@\\ends.log"}});
  SendAndWait("ALLIP;");
  SendAndWait("ALLIQ;");
  SendAndWait("LOLIP;");
  SendAndWait("CUTIP;");
  SendAndWait("LONGH;");
  // LONGH's own header is too long to be remembered, so its printout is expected under the header
  // left by CUTIP.
  std::string cutAndLong = Printout("ALARM LIST", "  ROW FOUR", false) + Printout("ALARM LIST", "  ROW FIVE");
  EXPECT_EQ(Printout("ALARM LIST", "  ROW ONE") + cutAndLong, Log("exact.log"));
  EXPECT_EQ(Printout("ALARM LIST", "  ROW ONE") + Printout("  ALARM LIST 2", "  ROW TWO") + cutAndLong,
            Log("begins.log"));
  // LIST OF LIST ITEMS: its first LIST does not run to the end.
  EXPECT_EQ(Printout("ALARM LIST", "  ROW ONE") + cutAndLong, Log("ends.log"));
}

TEST_F(LivePrint, CommonDefinitionsLogForEveryChannel) {
  // *LIST* fits both titles and ALARM LIST only that of ALLIP, so one printout is logged twice: a
  // private match does not keep it from the common log.
  Start({{"ALARM LIST", "@\\private.log"}}, {{"*LIST*", "@\\common.log"}});
  SendAndWait("ALLIQ;");
  SendAndWait("ALLIP;");
  EXPECT_EQ(Printout("  ALARM LIST 2", "  ROW TWO") + Printout("ALARM LIST", "  ROW ONE"), Log("common.log"));
  EXPECT_EQ(Printout("ALARM LIST", "  ROW ONE"), Log("private.log"));
}

// Two channels: each its own private definition, both the common one,
// whose log takes the printouts of both.
TEST_F(LivePrint, PrivateAndCommonDefinitionsOnTwoChannels) {
  Start({{"ALARM LIST", "@\\one.log"}}, {{"*LIST 2", "@\\common.log"}});
  // The helpers work on the members win and client, so both are kept here and put back before the
  // first channel is used again.
  TIOWin* first = win;
  int firstClient = client;
  TTestChannelFile setup;
  setup.name = "second";
  setup.target = "tgtravix.trg";
  std::string own = Table({{"ALARM*", folder + "\\two.log"}});
  setup.extra = [&](TPropList& list) { list.Set(&kTables, 0, own.data(), (unsigned)own.size()); };
  std::string path = WriteTestChannelFile(folder, "second.chn", Emulator->Port(), setup);
  // Opened without connecting, because the test connects it below through a link of its own.
  ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* second = nullptr;
  // The number given to the new channel is not known, so it is found as the one that is not the
  // first.
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
    if (frame->GetChannel(n) && frame->GetChannel(n) != first) second = frame->GetChannel(n);
  ASSERT_TRUE(second);
  win = second;
  win->Traffic() = TIOWin::RoadTraffic();
  TSocketLink secondLink;
  Connect(secondLink);
  client = LastClient();
  SendAndWait("ALLIQ;");
  SendAndWait("ALLIP;");
  // secondLink is a local of the test, so the second window must let go of it while win still
  // points there.
  win->SetTargetLink(nullptr);
  win = first;
  client = firstClient;
  SendAndWait("ALLIQ;");
  SendAndWait("ALLIP;");
  EXPECT_EQ(Printout("ALARM LIST", "  ROW ONE"), Log("one.log"));
  EXPECT_EQ(Printout("  ALARM LIST 2", "  ROW TWO") + Printout("ALARM LIST", "  ROW ONE"), Log("two.log"));
  // One ALLIQ from each channel. ALLIP fits the common pattern on neither, and one.log above shows
  // that the second channel's ALLIP did not reach the first one's private log.
  EXPECT_EQ(Printout("  ALARM LIST 2", "  ROW TWO") + Printout("  ALARM LIST 2", "  ROW TWO"), Log("common.log"));
}

TEST_F(LivePrint, ALogThatCannotBeOpenedIsToldInTheMessageWindow) {
  // The folder "nofolder" is not there, so the log file cannot be created.
  Start({{"ALARM*", "@\\nofolder\\alarm.log"}});
  SendAndWait("ALLIP;");
  std::vector<std::string> told = MessageItemsStarting("Message");
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(std::string::npos,
            told[0].find("Active Printout: Cannot open log file '" + folder + "\\nofolder\\alarm.log'"))
      << told[0];
}

TEST_F(LivePrint, AnAddOnThePageIsStoredOnApplyWithItsLogNameFromThePattern) {
  Start({{"ALARM LIST", "@\\exact.log"}});
  char defaults[MAX_PATH] = "";
  // Gives the folder that the dialog puts before the log names it proposes.
  ASSERT_GT(PLGetFileInfo(259, defaults, sizeof defaults), 0);
  std::string folderOfDefaults = defaults;
  if (folderOfDefaults.back() != '\\') folderOfDefaults += '\\';
  // Filled by the script and checked once the sheet has closed. The -1 values tell a step never
  // reached from a disabled control.
  struct {
    std::vector<std::string> items;
    std::string title, initialLog, renamed, clash, added, shownLog;
    int okOnClash = -1, commonEnabled = -1;
  } seen;
  OnPage(
      [&](HWND, HWND page) {
        seen.items = ListItems(page);
        Click(page, kAdd);
        HWND add = TSheetDriver::WaitForBox("Tellarc - Add active printout");
        ASSERT_TRUE(add);
        seen.title = StoredWindowText(add);
        seen.initialLog = TextOf(add, kLogFile);
        seen.commonEnabled = IsWindowEnabled(GetDlgItem(add, kCommon));
        // The text is sent, so the dialog has dealt with the change when the call returns and the
        // warning can be read at once. The pattern is already taken by the private definition.
        SetDlgItemTextA(add, kPattern, "ALARM LIST");
        seen.clash = TextOf(add, kWarning);
        seen.okOnClash = IsWindowEnabled(GetDlgItem(add, IDOK));
        // The proposed name follows the pattern, without its asterisks and in lower case: "alarm
        // list.log".
        SetDlgItemTextA(add, kPattern, "*Alarm List*");
        seen.renamed = TextOf(add, kLogFile);
        SetDlgItemTextA(add, kLogFile, (folder + "\\any.log").c_str());
        // Posted like the OK click after it, so the two keep their order and the box is ticked
        // before the dialog closes.
        PostMessageA(GetDlgItem(add, kCommon), BM_CLICK, 0, 0);
        Click(add, IDOK);
        WaitGone(add);
        // A new definition goes to the top of the list, and its log is the one shown.
        seen.added = ListItems(page).empty() ? "" : ListItems(page)[0];
        seen.shownLog = TextOf(page, kShownLog);
      },
      294);
  EXPECT_EQ(std::vector<std::string>{"ALARM LIST"}, seen.items);
  EXPECT_EQ(folderOfDefaults + "x.log", seen.initialLog);
  EXPECT_EQ(1, seen.commonEnabled);
  EXPECT_EQ("Printout already exists.", seen.clash);
  EXPECT_EQ(0, seen.okOnClash);
  EXPECT_EQ(folderOfDefaults + "alarm list.log", seen.renamed);
  EXPECT_EQ("*Alarm List*", seen.added);
  EXPECT_EQ(folder + "\\any.log", seen.shownLog);
  // The common one went to the application's table, the private one stays.
  EXPECT_EQ(Table({{"ALARM LIST", folder + "\\exact.log"}}), Property(win->Number(), kTables));
  // QvDonePlugin is what writes the common table back, so the application's property is compared
  // only after unloading.
  UnloadPlugins();
  EXPECT_EQ(Table({{"*Alarm List*", folder + "\\any.log"}}), Property(0, kTables));
}

// Cancel undoes all the page did: the addition, the deletion and the
// modification.
TEST_F(LivePrint, CancelUndoesAdditionsDeletionsAndModifications) {
  Start({{"ALARM LIST", "@\\exact.log"}, {"GONE", "@\\gone.log"}});
  std::vector<std::string> during;
  OnPage(
      [&](HWND, HWND page) {
        // Item 1 is GONE. Once it is deleted, item 0 is ALARM LIST, which becomes ALARM*, and NEW
        // then goes in above it.
        Select(page, 1);
        Click(page, kDelete);
        Select(page, 0);
        Click(page, kModify);
        HWND modify = TSheetDriver::WaitForBox("Tellarc - Modify active printout");
        ASSERT_TRUE(modify);
        SetDlgItemTextA(modify, kPattern, "ALARM*");
        Click(modify, IDOK);
        WaitGone(modify);
        Click(page, kAdd);
        HWND add = TSheetDriver::WaitForBox("Tellarc - Add active printout");
        ASSERT_TRUE(add);
        SetDlgItemTextA(add, kPattern, "NEW");
        Click(add, IDOK);
        WaitGone(add);
        during = ListItems(page);
      },
      295);
  EXPECT_EQ((std::vector<std::string>{"NEW", "ALARM*"}), during);
  // Nothing stored, and the printouts go where they went before.
  SendAndWait("ALLIQ;");
  // ALLIQ's title fits ALARM* but not ALARM LIST, so a modification that outlived Cancel could
  // show here.
  EXPECT_EQ("", Log("exact.log"));
  std::vector<std::string> after;
  OnPage([&](HWND, HWND page) { after = ListItems(page); }, 295);
  EXPECT_EQ((std::vector<std::string>{"ALARM LIST", "GONE"}), after);
}

// Help on the page asks PxHelp for the plug-in's own help file, which is
// the application's while the page is current.
TEST_F(LivePrint, HelpOnThePageShowsItsTopicOfThePluginsHelpFile) {
  Start({{"ALARM LIST", "@\\exact.log"}});
  TPxHelpRequest before = {}, asked = {};
  PxLastHelp(&before);
  std::string during;
  OnPage(
      [&](HWND sheet, HWND) {
        EXPECT_TRUE(ShowSheetPage(sheet, "Active printouts"));
        // 9 is IDHELP. It is sent, so the request has been made when PxLastHelp reads it.
        SendMessageA(sheet, WM_COMMAND, 9, 0);
        PxLastHelp(&asked);
        during = TWin::HelpFile() ? TWin::HelpFile() : "";
        // The notice of a help file not installed goes with the sheet.
        if (HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr)) PostMessageA(notice, WM_CLOSE, 0, 0);
      },
      295);
  EXPECT_EQ(before.count + 1, asked.count);
  std::string file = asked.file;
  // "liveprint.hlp" has 13 characters: only the end of the path is compared, and a shorter path is
  // compared whole.
  EXPECT_EQ("liveprint.hlp", file.substr(file.size() >= 13 ? file.size() - 13 : 0)) << file;
  EXPECT_EQ((UINT)HELP_CONTEXT, asked.command);
  EXPECT_EQ(512u, (unsigned)asked.data);
  EXPECT_NE(std::string::npos, during.find("liveprint.hlp")) << during;
  // With the sheet closed, the application's help file must no longer be the plug-in's.
  EXPECT_EQ(std::string::npos, std::string(TWin::HelpFile() ? TWin::HelpFile() : "").find("liveprint.hlp"));
}

TEST_F(LivePrint, AddIsDisabledWithTwentyShown) {
  std::vector<std::pair<std::string, std::string>> own;
  // 19 private definitions and one common make the 20 at which Add is disabled. The limit counts
  // what the view shows, so either kind alone leaves Add enabled.
  for (int n = 0; n < 19; ++n) own.push_back({"P" + std::to_string(n), "@\\p" + std::to_string(n) + ".log"});
  Start(own, {{"COMMON", "@\\common.log"}});
  struct {
    int both = -1, privateOnly = -1, commonOnly = -1;
    size_t shown = 0;
  } seen;
  OnPage(
      [&](HWND, HWND page) {
        auto view = [&](int id) {
          // CheckRadioButton only moves the mark and tells the page nothing, hence the click
          // notification sent after it.
          CheckRadioButton(page, kPrivateView, kBothView, id);
          SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
          return (int)IsWindowEnabled(GetDlgItem(page, kAdd));
        };
        seen.both = view(kBothView);
        seen.shown = ListItems(page).size();
        seen.privateOnly = view(kPrivateView);
        seen.commonOnly = view(kCommonView);
        // Goes back to the view that QvInitPlugin sets.
        view(kBothView);
      },
      295);
  EXPECT_EQ(20u, seen.shown);
  EXPECT_EQ(0, seen.both);
  EXPECT_EQ(1, seen.privateOnly);
  EXPECT_EQ(1, seen.commonOnly);
}

// Not a test: the picture that scripts/plugin-shots.sh takes under Xvfb of
// the page, as QV_SHOT_FOLDER\plugins-printouts.bmp.
class LivePrintPictures : public TShotCase, public LivePrint {};

// The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for.
TEST_F(LivePrintPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  Start({{"ALARM LIST", "@\\exact.log"}, {"*LIST", "@\\ends.log"}}, {{"ALARM*", "@\\common.log"}});
  bool shot = false;
  OnPage(
      [&](HWND sheet, HWND page) {
        Select(page, 0);
        ShowWindow(page, SW_SHOW);
        Paint(sheet);
        // Stays false if the page is never found, so the check after the sheet fails then too.
        shot = Shot(sheet, "plugins-printouts");
      },
      295);
  EXPECT_TRUE(shot);
}

}  // namespace
