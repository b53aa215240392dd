// The frame's own parts: the preference record and its program-wide copies,
// the recent lists in the registry, the status bar's field sets, the
// frame's layout, size changes, icon animation and error report.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apptest.h"
#include "chanhost.h"
#include "framefakes.h"
#include "install.h"
#include "prefxml.h"
#include "partfakes.h"
#include "msgwin.h"
#include "paintcanvas.h"
#include "prefs.h"
#include "pxapp.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "desktoprec.h"
#include "quiskwin.h"
#include "recent.h"
#include "regset.h"
#include "regutil.h"
#include "setfiles.h"
#include "startup.h"
#include "statwin.h"
#include "tabline.h"
#include "urlhandler.h"
#include "xml4.h"
#include "xmlwriter.h"

namespace {

// A bare application object for the frame to live in. Start is empty, so nothing is opened on its
// own: the fixture creates the frame in Make and hands it over with SetMainWin.
class TFrameApp final : public TApp {
 public:
  TFrameApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

// The plug-in notifications as the automation clients hear them.
std::vector<int>& PluginCodes = TestParts().notified;

// What the MDI children of the frame were told.
struct TChildLog {
  // Message and wParam in order of arrival. The lParam is not kept, so expectations can speak only
  // of these two.
  std::vector<std::pair<UINT, WPARAM>> seen;
};
// Both maps are keyed by window handle. Windows may give a new window the handle of a destroyed
// one, so SetUp empties them before each test.
std::map<HWND, int> ChildKinds;
std::map<HWND, TChildLog> ChildLogs;
// Handed to ApplyPreferencesTo as its way to tell the children apart. The count comes first
// because operator[] alone would add an entry of 0 for a window it does not know; such a window
// counts as QV_CHILD_OTHER.
int KindOf(HWND child) { return ChildKinds.count(child) ? ChildKinds[child] : QV_CHILD_OTHER; }

// Logs only the three messages that a preference change can send. Everything, the logged ones too,
// still goes to DefMDIChildProcA, which an MDI child needs in place of DefWindowProc for
// activation, sizing and its menu keys.
LRESULT CALLBACK ChildProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_FONTCHANGE || message == QV_WM_LINESIZE || message == QV_WM_UNDOLEVELS)
    ChildLogs[wnd].seen.push_back({message, wParam});
  return DefMDIChildProcA(wnd, message, wParam, lParam);
}

// A frame made as the start routine makes it, hidden, with its own lists.
class FrameParts : public ::testing::Test {
 protected:
  // The order matters: the registry is set up first, then the two file names point into a new
  // folder, and only then are the program-wide lists replaced and the application made. The frame
  // itself waits for Make, so a test can still prepare something before it.
  void SetUp() override {
    keys = new TCleanInstall;
    folder = NewTestFolder("frameparts");
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
    TFreshLists::Drop();
    DesktopList = new TPropList("DSK", QV_LIST_VERSION);
    SystemList = new TPropList("SYS", QV_LIST_VERSION);
    // A desktop of the current format: a new one opens the channel browser.
    LONG version = QV_DESKTOP_VERSION;
    DesktopList->Set(&GUID_QV_DESKTOP_VERSION, 0, &version, sizeof version);
    app = new TFrameApp;
    TestParts().Clear();
    ChildKinds.clear();
    ChildLogs.clear();
  }
  // Undoes SetUp in reverse: the frame first, then the lists, the application and last the
  // registry. A frame that has a window is ended through DestroyWindow and not deleted here;
  // delete is only for one whose window was never made or is already gone.
  void TearDown() override {
    if (frame && frame->Handle())
      DestroyWindow(frame->Handle());
    else
      delete frame;
    MSG msg;
    // Takes whatever is still queued without dispatching it, so that no message posted by this
    // test runs in the next one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    TFreshLists::Drop();
    delete app;
    delete keys;
  }
  // Returns null when DeferredConstructor does not answer 1. The frame member is set before that,
  // so TearDown cleans up after a failed start as well. The application must know its main window
  // before the deferred part runs.
  TQuiskWin* Make() {
    CheckIfInstalled();
    frame = CreateMainFrame(TestParts().Parts());
    app->SetMainWin(frame);
    if (frame->DeferredConstructor(SW_SHOWNORMAL, 0) != 1) return nullptr;
    return frame;
  }
  // Makes a real MDI child through WM_MDICREATE, so the frame's client window lists it among its
  // children. The class is registered once per process. The kind is entered after the window
  // exists, so during creation KindOf still answers QV_CHILD_OTHER.
  HWND Child(int kind) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = ChildProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "FramePartsChild";
      RegisterClassA(&wc);
      registered = true;
    }
    MDICREATESTRUCTA create = {"FramePartsChild", "child", GetModuleHandleA(nullptr), 0, 0, 200, 100, 0, 0};
    HWND wnd = (HWND)SendMessageA(frame->ClientHandle(), WM_MDICREATE, 0, (LPARAM)&create);
    ChildKinds[wnd] = kind;
    return wnd;
  }
  TCleanInstall* keys = nullptr;
  TFrameApp* app = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  // Destroyed with the fixture object, which happens after TearDown. Tests may therefore give the
  // frame a pointer to it and leave it there.
  TFrameFakes fakes;
};

// Null means the text did not parse, so a caller asserts on the result before it asks for the
// root.
std::unique_ptr<XML4::Parser> Parse(const std::string& text) {
  std::unique_ptr<XML4::Parser> parser(new XML4::Parser);
  std::istringstream input(text);
  if (!parser->Parse(input)) return nullptr;
  return parser;
}

}  // namespace

// ------------------------------------------------------------ preferences

TEST(Preferences, NothingStoredGivesTheDefaultsAndAFlatToolBar) {
  TCleanInstall keys;
  TFreshLists lists;
  PreferenceRecord record;
  // Fills the record with a pattern no default has, so a field that LoadPreferences leaves alone
  // shows up as 0x55555555 and does not pass for a zero.
  memset(&record, 0x55, sizeof record);
  // The result is the number of bytes read from the store: 0 when only defaults were filled in,
  // the size of the record once one has been saved, as checked below.
  EXPECT_EQ(0u, LoadPreferences(record));
  const LONG expected[23] = {170, 0, 4, 1, 2, 100, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1};
  // Reads the record as an array of LONGs. This holds only while iLineSize comes first and the 23
  // fields follow one another without a gap; the table above has the same order, so its first
  // number, 170, is the line size.
  const LONG* got = &record.iLineSize;
  for (int i = 0; i < 23; ++i) EXPECT_EQ(expected[i], got[i]) << "field at offset " << i * 4;
  EXPECT_EQ(1, IsNewShell()) << "Wine reports a current Windows";
  // A stored record replaces the defaults, the flat bar included.
  record.bFlatToolBar = 0;
  record.uAutoLogMethod = 1;
  ASSERT_TRUE(SavePreferences(record));
  PreferenceRecord again;
  EXPECT_EQ(sizeof again, LoadPreferences(again));
  EXPECT_EQ(0, again.bFlatToolBar);
  EXPECT_EQ(1, GetPreferenceLogMode());
}

// The imported record keeps what the file says; the windows never get a tab
// size that would stall tab expansion or a line beyond their buffers.
TEST(Preferences, ImportKeepsTheValuesAndTheProgramWideCopiesAreBounded) {
  // The record columns hold the number as read, the program columns the same number brought into 2
  // to 10 for tabs and 80 to 1999 for lines. A tab of 11 stays 11 in the record and works as 10.
  // Reading stops at the first character that is no digit, so "2000x" is 2000 and works as 1999,
  // and a leading sign is accepted.
  const struct {
    const char* tab;
    const char* line;
    LONG recordTab, recordLine, programTab, programLine;
  } kCases[] = {
      {"0", "5000", 0, 5000, 2, 1999},   {"1", "79", 1, 79, 2, 80},         {"11", "1999", 11, 1999, 10, 1999},
      {"-5", "-1", -5, -1, 2, 80},       {"4", "170", 4, 170, 4, 170},      {"10", "80", 10, 80, 10, 80},
      {"+3", "2000x", 3, 2000, 3, 1999}, {"2", "2147483647", 2, 2147483647, 2, 1999},
  };
  // SetPreferenceValues writes to variables of the whole program, so the values found here are put
  // back at the end for the tests that follow.
  const PreferenceRecord saved = ProgramPreferences;
  for (const auto& c : kCases) {
    std::string xml = std::string("<Preferences><LineSize type=\"int\">") + c.line +
                      "</LineSize><TabSize type=\"int\">" + c.tab + "</TabSize></Preferences>";
    auto parser = Parse(xml);
    ASSERT_TRUE(parser) << xml;
    PreferenceRecord record = {};
    // The XML below has no element for the undo levels. The 77 must survive the import, which
    // shows that only the fields named in the file are written.
    record.iUndoLevels = 77;
    // The answer counts the properties taken over. The XML has two, LineSize and TabSize.
    EXPECT_EQ(2, ImportPreferencesXml(record, parser->GetRoot()->GetFirstChild())) << c.tab;
    EXPECT_EQ(c.recordTab, record.iTabSize) << "tab " << c.tab;
    EXPECT_EQ(c.recordLine, record.iLineSize) << "line " << c.line;
    EXPECT_EQ(77, record.iUndoLevels) << "a missing property keeps the field";
    SetPreferenceValues(record);
    EXPECT_EQ(c.programTab, ProgramPreferences.iTabSize) << "tab " << c.tab;
    // The tab expansion reads its own copy of the tab size. One call has to set both, or the text
    // windows would go on with the old width.
    EXPECT_EQ(c.programTab, TTabLine::TabSize) << "tab " << c.tab;
    EXPECT_EQ(c.programLine, ProgramPreferences.iLineSize) << "line " << c.line;
  }
  // Tab expansion with the bounded size ends.
  PreferenceRecord zero = {};
  // A tab size of 0 is raised to 2. In "a\tb" the letter a takes column 0, the tab fills column 1
  // and b lands in column 2, which gives "a b" and column 2 for character 2.
  SetPreferenceValues(zero);
  TTabLine line;
  line.SetText("a\tb");
  line.Expand();
  EXPECT_EQ("a b", std::string(line.Expanded()).substr(0, 3));
  EXPECT_EQ(2, line.CharToColumn(2));
  SetPreferenceValues(saved);
}

TEST(Preferences, ExportWritesEveryFieldAndImportReadsThemBack) {
  std::string folder = NewTestFolder("prefxml");
  std::string path = folder + "\\prefs.xml";
  PreferenceRecord record;
  LONG* fields = &record.iLineSize;
  // Each field gets a number of its own, 1000 to 1022, so two fields exchanged in the export or
  // the import cannot cancel out. Many of them are far outside the working bounds and must still
  // come back unchanged.
  for (int i = 0; i < 23; ++i) fields[i] = 1000 + i;
  {
    TXmlWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    // The values go inside the element that the settings file opens.
    XmlElementScope section(&writer, "Preferences");
    ExportPreferencesXml(record, &writer);
    ASSERT_TRUE(writer.Close());
  }
  std::ifstream input(path);
  std::stringstream text;
  text << input.rdbuf();
  // The names in their written order.
  const char* kOrder[] = {"BlockType", "CaretInTabs", "HorCaret",   "Indent",        "OldKeys",       "UndoLevels",
                          "AutoConnect", "AutoFill",  "AutoSwitch", "BeepMsg",       "MoveCursor",    "SwitchChannel",
                          "Track",     "LineSize",    "RightMargin", "TabSize",      "Circular",      "DynCaret",
                          "FlatToolBar", "ShareHideData", "ShareLockChnl", "ShareMinimize", "AutoLogMethod"};
  size_t at = 0;
  for (const char* name : kOrder) {
    // The search starts at the previous find, so a name written too early is not found. The space
    // after the name keeps a short name from matching the start of a longer one.
    size_t found = text.str().find(std::string("<") + name + " ", at);
    ASSERT_NE(std::string::npos, found) << name << " in order";
    at = found;
  }
  auto parser = Parse(text.str());
  ASSERT_TRUE(parser);
  PreferenceRecord read = {};
  EXPECT_EQ(23, ImportPreferencesXml(read, parser->GetRoot()->GetFirstChild()));
  // Compares the records byte by byte. This works only as long as the 23 LONGs filled above are
  // the whole record; a further field would hold chance bytes on one side and zero on the other.
  EXPECT_EQ(0, memcmp(&record, &read, sizeof record));
}

TEST_F(FrameParts, ApplyingPreferencesTellsTheWindowsWhatChanged) {
  ASSERT_TRUE(Make());
  HWND channel = Child(QV_CHILD_CHANNEL), cmdFile = Child(QV_CHILD_CMDFILE), messages = Child(QV_CHILD_MESSAGES),
       other = Child(QV_CHILD_OTHER);
  ASSERT_TRUE(channel && cmdFile && messages && other);
  PreferenceRecord base;
  LoadPreferences(base);
  // Brings the program-wide copies to the base values first, so each case below differs from them
  // by its own change alone. What the children hear from this call is thrown away.
  ApplyPreferencesTo(frame->ClientHandle(), base, KindOf);
  ChildLogs.clear();

  typedef std::vector<std::pair<UINT, WPARAM>> Seen;
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(PreferenceRecord&);
    // The expected messages for each kind of child. In the cases below the message window hears
    // nothing at all, and a window of another kind hears of fonts and undo levels but not of the
    // line size. The wParam carries the new value, except for WM_FONTCHANGE, where it is 1.
    Seen channel, cmdFile, messages, other;
  };
  const Seen none;
  const Case kCases[] = {
      {"beep only", [](PreferenceRecord& r) { r.bBeepMsg = !r.bBeepMsg; }, none, none, none, none},
      {"tab size",
       [](PreferenceRecord& r) { r.iTabSize = 8; },
       {{WM_FONTCHANGE, 1}},
       {{WM_FONTCHANGE, 1}},
       none,
       {{WM_FONTCHANGE, 1}}},
      {"right margin",
       [](PreferenceRecord& r) { r.iRightMargin = 72; },
       {{WM_FONTCHANGE, 1}},
       {{WM_FONTCHANGE, 1}},
       none,
       {{WM_FONTCHANGE, 1}}},
      {"undo levels",
       [](PreferenceRecord& r) { r.iUndoLevels = 250; },
       {{QV_WM_UNDOLEVELS, 250}},
       {{QV_WM_UNDOLEVELS, 250}},
       none,
       {{QV_WM_UNDOLEVELS, 250}}},
      {"line size", [](PreferenceRecord& r) { r.iLineSize = 400; }, {{QV_WM_LINESIZE, 400}}, {{QV_WM_LINESIZE, 400}},
       none, none},
      // The windows work with 1999, and hear of it again each time.
      {"oversized line", [](PreferenceRecord& r) { r.iLineSize = 5000; }, {{QV_WM_LINESIZE, 1999}},
       {{QV_WM_LINESIZE, 1999}}, none, none},
      {"oversized line again", [](PreferenceRecord& r) { r.iLineSize = 5000; }, {{QV_WM_LINESIZE, 1999}},
       {{QV_WM_LINESIZE, 1999}}, none, none},
  };
  // One record runs through all cases, so the changes add up: the tab size of 8 still stands when
  // the margin changes, and must not be announced a second time.
  PreferenceRecord record = base;
  for (const Case& c : kCases) {
    ChildLogs.clear();
    c.change(record);
    ApplyPreferencesTo(frame->ClientHandle(), record, KindOf);
    // A child that heard nothing has no entry after the clear. The lookup then creates an empty
    // log, which equals none.
    EXPECT_EQ(c.channel, ChildLogs[channel].seen) << c.what;
    EXPECT_EQ(c.cmdFile, ChildLogs[cmdFile].seen) << c.what;
    EXPECT_EQ(c.messages, ChildLogs[messages].seen) << c.what;
    EXPECT_EQ(c.other, ChildLogs[other].seen) << c.what;
  }
  EXPECT_EQ(8, TTabLine::TabSize);
  SetPreferenceValues(base);
}

// ------------------------------------------------------------ recent lists

namespace {

const char kTestList[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\MRU Test";
const char kChannelList[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\MRU Channels";

// Reads MRU1 to MRU39 straight from the registry, past the list object. A missing value becomes
// "-", and those at the end are cut off, so a gap stays visible: values 1, 2 and 4 give four
// strings with "-" as the third.
std::vector<std::string> StoredValues(const char* key) {
  std::vector<std::string> values;
  for (int n = 1; n < 40; ++n) {
    char name[16], text[2048];
    sprintf(name, "MRU%i", n);
    values.push_back(RegReadValue(HKEY_CURRENT_USER, key, name, text, sizeof text) ? text : "-");
  }
  while (!values.empty() && values.back() == "-") values.pop_back();
  return values;
}

// Writes one value as a list would find it, including places a list would not produce itself, such
// as a gap. The length passed counts the terminating zero, as REG_SZ requires. A failed assertion
// leaves only this helper, not the test that called it.
void Store(const char* key, int n, const std::string& text) {
  char name[16];
  sprintf(name, "MRU%i", n);
  RegEnsureKey(HKEY_CURRENT_USER, key);
  HKEY handle;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &handle));
  RegSetValueExA(handle, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
  RegCloseKey(handle);
}

// Positions count from 1, newest first, and Get answers null past the last one, which ends the
// loop.
std::vector<std::string> Entries(TMRUList& list) {
  std::vector<std::string> out;
  for (int n = 1; list.Get(n); ++n) out.push_back(list.Get(n));
  return out;
}

unsigned Limit50() { return 50; }

}  // namespace

TEST(RecentLists, AddingMovesUpAndTheOldestDropsBeyondTheMaximum) {
  TCleanInstall keys;
  // With room for three, the fourth Add finds the list full. The file added again takes the front
  // with its new spelling and does not use a second place, so the list still has three entries
  // after four calls.
  TMRUList list(HKEY_CURRENT_USER, kTestList, 3);
  list.Add("C:\\a\\one.cmd");
  list.Add("C:\\a\\two.cmd");
  list.Add("C:\\a\\three.cmd");
  list.Add("c:\\A\\ONE.cmd");  // the same file, written otherwise
  typedef std::vector<std::string> Texts;
  EXPECT_EQ((Texts{"c:\\A\\ONE.cmd", "C:\\a\\three.cmd", "C:\\a\\two.cmd"}), Entries(list));
  EXPECT_EQ(Entries(list), StoredValues(kTestList)) << "the registry mirrors the list";
  // The entries were ONE, three, two. The new one goes in front and two.cmd, now the oldest, falls
  // out, in the registry as well.
  list.Add("C:\\a\\four.cmd");
  EXPECT_EQ((Texts{"C:\\a\\four.cmd", "c:\\A\\ONE.cmd", "C:\\a\\three.cmd"}), StoredValues(kTestList));
  EXPECT_TRUE(list.Contains("C:\\A\\FOUR.CMD"));
  // Removing a file that is not in the list also answers 1, so the result does not tell whether
  // something was there. The list stays as it was.
  EXPECT_EQ(1, list.Remove("C:\\a\\none.cmd"));
  list.Remove("C:\\a\\three.cmd");
  EXPECT_EQ((Texts{"C:\\a\\four.cmd", "c:\\A\\ONE.cmd"}), StoredValues(kTestList));
  EXPECT_EQ(nullptr, list.Get(3));
  EXPECT_EQ(nullptr, list.Get(0));
  // A menu shows the file names, numbered.
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "first");
  AppendMenuA(menu, MF_STRING, 2, "last");
  // The result counts the entries, not the separator. They go in at position 1 with IDs from 500
  // upward, so the menu reads first, four.cmd, ONE.cmd, separator, last: five items.
  EXPECT_EQ(2, list.InsertIntoMenu(menu, 1, 500));
  char text[64];
  GetMenuStringA(menu, 500, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("&1 four.cmd", text);
  GetMenuStringA(menu, 501, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("&2 ONE.cmd", text);
  EXPECT_EQ(5, GetMenuItemCount(menu)) << "two entries and their separator";
  list.InsertIntoMenu(menu, 1, 500);
  EXPECT_EQ(5, GetMenuItemCount(menu)) << "inserting again replaces them";
  DestroyMenu(menu);
}

TEST(RecentLists, AGapEndsLoadingAndTheValuesAfterItStay) {
  TCleanInstall keys;
  Store(kTestList, 1, "C:\\one.cmd");
  Store(kTestList, 2, "C:\\two.cmd");
  Store(kTestList, 4, "C:\\four.cmd");
  // Loading takes MRU1 and MRU2 and ends at the missing MRU3, so four.cmd never enters the list
  // although there is room for nine.
  TMRUList list(HKEY_CURRENT_USER, kTestList, 9);
  EXPECT_EQ((std::vector<std::string>{"C:\\one.cmd", "C:\\two.cmd"}), Entries(list));
  // The three entries are saved as MRU1 to MRU3. MRU4 was not touched, and with the gap now filled
  // it follows directly after them.
  list.Add("C:\\new.cmd");
  // The deletion stops at the gap too.
  EXPECT_EQ((std::vector<std::string>{"C:\\new.cmd", "C:\\one.cmd", "C:\\two.cmd", "C:\\four.cmd"}),
            StoredValues(kTestList));
}

TEST(RecentLists, ChannelEntriesByNumberWithinTheLimit) {
  TCleanInstall keys;
  std::string folder = NewTestFolder("mru");
  std::string kept = folder + "\\kept.chn", gone = folder + "\\gone.chn";
  // Only this file exists; the other is just a name. Loading leaves out an entry whose file is
  // gone but keeps one that names no file.
  WriteBytes(kept, "x");
  // An entry is the number, the name and the file, separated by bars; name and file may be empty.
  // Of the five, number 51 fails the limit of 50 and number 7 names a missing file. Unlike a gap,
  // an entry left out does not end the loading, so those after it are still read.
  Store(kChannelList, 1, "3|Exchange three|" + kept);
  Store(kChannelList, 2, "51|Above the limit|");
  Store(kChannelList, 3, "50|At the limit|");
  Store(kChannelList, 4, "7|Deleted file|" + gone);
  Store(kChannelList, 5, "8||" + kept);
  TMRUChannelList list(HKEY_CURRENT_USER, kChannelList, 9, Limit50());
  EXPECT_EQ((std::vector<std::string>{"3|Exchange three|" + kept, "50|At the limit|", "8||" + kept}), Entries(list));
  EXPECT_STREQ("#3 Exchange three", list.DisplayText(list.Get(1)));
  // Without a name the file comes second.
  EXPECT_STREQ((std::string("#8 ") + kept).substr(0, 27).append("...").c_str(), list.DisplayText(list.Get(3)));
  // The same number is the same channel, whatever its name.
  list.AddChannel(50, "Renamed", "");
  // Channel 50 was in the list already. Adding it again replaced its text and moved it to the
  // front, so the count stays at three.
  EXPECT_EQ(3, list.Count());
  EXPECT_STREQ("50|Renamed|", list.Get(1));
  // Unlike AddChannel this leaves the entry at its position. The empty file argument replaces the
  // stored file too.
  list.UpdateChannel(3, "Exchange 3", "");
  EXPECT_STREQ("3|Exchange 3|", list.Get(2)) << "updated in its place";
  // The limit is applied on loading, on saving and in the menu, but not here: the entry goes to
  // the front of the list in memory.
  list.AddChannel(51, "Too high", "");
  EXPECT_EQ((std::vector<std::string>{"51|Too high|", "50|Renamed|", "3|Exchange 3|", "8||" + kept}), Entries(list));
  EXPECT_EQ((std::vector<std::string>{"50|Renamed|", "3|Exchange 3|", "8||" + kept}), StoredValues(kChannelList))
      << "an entry above the limit is not saved";
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(3, list.AppendToMenu(menu, 700)) << "nor shown";
  DestroyMenu(menu);
  // A long name is cut with dots.
  list.RemoveChannel(51, "", "");
  list.AddChannel(12, "A name of forty characters for the menu", "");
  // The text may have 30 characters: the first 27, here "#12 A name of forty charact", and three
  // dots.
  EXPECT_STREQ("#12 A name of forty charact...", list.DisplayText(list.Get(1)));
  EXPECT_EQ(30u, strlen(list.DisplayText(list.Get(1))));
  // The tenth channel drops the oldest.
  for (int n = 20; n < 30; ++n) list.AddChannel(n, "ch", "");
  // Ten channels went into a list of nine. Number 20, the first of them, is gone along with
  // everything older, which leaves 29 at the front and 21 at the end.
  EXPECT_EQ(9, list.Count());
  EXPECT_STREQ("29|ch|", list.Get(1));
  EXPECT_STREQ("21|ch|", list.Get(9));
  EXPECT_EQ(9u, StoredValues(kChannelList).size());
}

// Saves held over a run of changes (a start reopening its channels) leave
// the registry as it was until the last release, which writes what the same
// changes write unheld; a list ended while held, or reloaded, writes too.
TEST(RecentLists, HeldSavesWriteOnceWhatTheChangesWriteUnheld) {
  TCleanInstall keys;
  const char kHeldList[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\MRU Held";
  typedef std::vector<std::string> Texts;
  // Both keys start with the same three values, so the held and the unheld list can be compared at
  // the end. The entry above the limit serves as a mark: any save would drop it from the registry.
  for (const char* key : {kChannelList, kHeldList}) {
    Store(key, 1, "4|Four|");
    Store(key, 2, "60|Above the limit|");
    Store(key, 3, "2|Two|");
  }
  // Twelve adds into nine places leave 9 to 17. Adding 51 pushes out 17, and removing 10 leaves
  // eight entries: 51, 9, and 11 to 16. The limit keeps 51 out of the registry, so seven are
  // stored.
  auto changes = [](TMRUChannelList& list) {
    for (int n = 20; n >= 9; --n) list.AddChannel(n, ("ch " + std::to_string(n)).c_str(), "");
    list.AddChannel(51, "Too high", "");
    list.UpdateChannel(12, "Twelve", "");
    list.RemoveChannel(10, "", "");
  };
  TMRUChannelList unheld(HKEY_CURRENT_USER, kChannelList, 9, Limit50());
  changes(unheld);
  const Texts expected = StoredValues(kChannelList);
  ASSERT_EQ(7u, expected.size()) << "an entry above the limit is not saved";

  {
    TMRUChannelList held(HKEY_CURRENT_USER, kHeldList, 9, Limit50());
    // Holds are counted. Two of them need two releases, so a routine can hold the saves while its
    // caller already does.
    held.HoldSaves();
    held.HoldSaves();
    changes(held);
    EXPECT_EQ(Entries(unheld), Entries(held)) << "the list itself changes at once";
    held.ReleaseSaves();
    // Number 60 is still there, which proves that not even one save has happened since the start.
    EXPECT_EQ((Texts{"4|Four|", "60|Above the limit|", "2|Two|"}), StoredValues(kHeldList))
        << "as it was: still held by the outer hold";
    held.ReleaseSaves();
    EXPECT_EQ(expected, StoredValues(kHeldList));
    held.ReleaseSaves();  // one release too many holds nothing
    held.AddChannel(3, "Three", "");
    EXPECT_EQ("3|Three|", StoredValues(kHeldList).front()) << "unheld, each change is written";

    held.HoldSaves();
    held.AddChannel(5, "Five", "");
    // The same key is read again while changes are still held back. They have to be written first,
    // or channel 5 would be lost to the older state of the registry.
    held.Reload(HKEY_CURRENT_USER, kHeldList);
    EXPECT_STREQ("5|Five|", held.Get(1)) << "a reload reads what the hold kept back";
    held.AddChannel(6, "Six", "");
  }
  EXPECT_EQ("6|Six|", StoredValues(kHeldList).front()) << "the end of a held list writes it";
  // Before the reload the list was 5, 3, 51, 9, 11 to 15, number 16 having dropped out. The reload
  // loses 51, which is not stored, and adding 6 brings the eight back to nine.
  EXPECT_EQ(9u, StoredValues(kHeldList).size());
}

TEST(RecentLists, TwentyFourHourTimeUnlessTheRegionSaysOtherwise) {
  const char kKey[] = "Control Panel\\International";
  // The time format is a setting of the whole user account, not of a key the tests own. The lock,
  // kept until the end of the test, holds off other tests that take the same name.
  TTestLock lock("tellarc-international");
  char old[16];
  // Remembers whether the value existed at all, because an absent value and an empty one give
  // different answers. The end of the test either writes the old text back or deletes the value.
  const bool had = RegReadValue(HKEY_CURRENT_USER, kKey, "iTime", old, sizeof old) != 0;
  // Without a value the answer is 24 hours, while an empty text gives 12 hours.
  const struct {
    const char* value;  // null: absent
    int expected;
  } kCases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"", 0}, {"10", 1}};
  for (const auto& c : kCases) {
    if (c.value)
      RegWriteValue(HKEY_CURRENT_USER, kKey, "iTime", c.value, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "iTime");
    EXPECT_EQ(c.expected, UsesTime24Hour()) << (c.value ? c.value : "(absent)");
  }
  if (had)
    RegWriteValue(HKEY_CURRENT_USER, kKey, "iTime", old, REG_SZ);
  else
    RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "iTime");
}

// ------------------------------------------------------------ status bar

TEST(StatusBar, PortStateNamesStayInsideTheirTable) {
  const struct {
    int state;
    const char* text;
  } kCases[] = {{0, "Port closed"}, {1, "X-modem"}, {2, "Port opened"}, {3, "Released"}, {4, "Connected"},
                {5, "Trying ..."},  {6, ""},        {7, ""},            {8, ""},         {-1, ""},
                {1000, ""}};
  // A number outside the six names gives an empty string and not null; EXPECT_STREQ tells the two
  // apart.
  for (const auto& c : kCases) EXPECT_STREQ(c.text, GetPortStateName(c.state)) << c.state;
}

TEST_F(FrameParts, TheStatusBarShowsTheFieldsOfTheActiveWindowKind) {
  ASSERT_TRUE(Make());
  TStatWin* bar = frame->statusBar;
  ASSERT_TRUE(bar && bar->Handle());
  EXPECT_EQ(bar, frame->GetPromptWin());
  // 200 characters wide, well above the 80 the help field needs, so that every field of a set has
  // its place.
  MoveWindow(bar->Handle(), 0, 0, 200 * bar->CharWidth(), frame->statusHeight, TRUE);
  // For each window type: the set chosen, its number of fields, and the indexes of the port and
  // help fields in it. Help is the last field each time; port index 0 goes with the sets that are
  // listed without a port field.
  const struct {
    int type, set, count, port, help;
  } kCases[] = {
      {0, TStatWin::SetOther, 2, 0, 1},     {1, TStatWin::SetEditing, 6, 3, 5},  {2, TStatWin::SetOutput, 5, 2, 4},
      {3, TStatWin::SetEditing, 6, 3, 5},   {4, TStatWin::SetEditing, 6, 3, 5},  {5, TStatWin::SetEditing, 6, 3, 5},
      {6, TStatWin::SetMessages, 6, 3, 5},  {7, TStatWin::SetScheduler, 3, 0, 2}, {8, TStatWin::SetOther, 2, 0, 1},
      {9, TStatWin::SetOther, 2, 0, 1},
  };
  for (const auto& c : kCases) {
    bar->SetWindowType(c.type);
    EXPECT_EQ(c.set, bar->CurrentSet()) << "type " << c.type;
    EXPECT_EQ(c.count, bar->nItems) << "type " << c.type;
    EXPECT_EQ(c.port, bar->PortItem()) << "type " << c.type;
    EXPECT_EQ(c.help, bar->HelpItem()) << "type " << c.type;
    EXPECT_EQ(403, bar->ppItems[c.help]->HelpID()) << "the help field, type " << c.type;
  }
  // The shared fields are one object at one place in every set.
  TStatItem* const* editing = bar->SetItems(TStatWin::SetEditing);
  TStatItem* const* output = bar->SetItems(TStatWin::SetOutput);
  TStatItem* const* messages = bar->SetItems(TStatWin::SetMessages);
  // Compares pointers, not contents. A shared field has one state and one rectangle, so moving it
  // for one set moves it in the others, and a new layout must keep its column the same in all of
  // them.
  EXPECT_EQ(editing[3], output[2]) << "port state";
  EXPECT_EQ(editing[3], messages[3]);
  EXPECT_EQ(editing[2], messages[2]) << "state";
  EXPECT_EQ(editing[4], output[3]) << "log";
  // Positions are counted in characters from xText. The port field of the editing set, for
  // example, starts 38 character widths to the right of it.
  const int g = bar->CharWidth(), x0 = bar->xText;
  EXPECT_EQ(x0 + 15 * g, editing[1]->rcItem.left);
  EXPECT_EQ(x0 + 27 * g, editing[2]->rcItem.left);
  EXPECT_EQ(x0 + 38 * g, editing[3]->rcItem.left);
  EXPECT_EQ(x0 + 52 * g, editing[4]->rcItem.left);
  EXPECT_EQ(x0 + 10 * g, output[1]->rcItem.left);
  RECT client;
  GetClientRect(bar->Handle(), &client);
  EXPECT_LE(editing[5]->rcItem.right, client.right) << "a wide bar shows the help field";
  EXPECT_GT(editing[5]->rcItem.left, editing[4]->rcItem.left);
  // Narrower than 80 characters right of the prompt area: help out of sight.
  MoveWindow(bar->Handle(), 0, 0, x0 + 79 * g, frame->statusHeight, TRUE);
  GetClientRect(bar->Handle(), &client);
  // The help field is not removed from the set. It is placed beyond the right edge, so the count
  // and the indexes stay valid.
  EXPECT_GE(editing[5]->rcItem.left, client.right) << "the help field is hidden";
  EXPECT_EQ(client.right, editing[4]->rcItem.right) << "the log field runs to the end";
}

// While the start reopens channels the status bar only marks what a setter
// changed, and the mark paints with the frame's next paint; not held, each
// setter paints its field at once.
TEST_F(FrameParts, AHeldStatusBarPaintsItsChangesWithTheFrame) {
  ASSERT_TRUE(Make());
  TStatWin* bar = frame->statusBar;
  ASSERT_TRUE(bar && bar->Handle());
  // A hidden window collects no update region, and GetUpdateRect would answer 0 for held and
  // unheld setters alike. The frame has to be visible for this test.
  ShowWindow(frame->Handle(), SW_SHOW);
  MoveWindow(bar->Handle(), 0, 0, 200 * bar->CharWidth(), frame->statusHeight, TRUE);
  bar->SetWindowType(1);
  UpdateWindow(frame->Handle());
  ASSERT_TRUE(IsWindowVisible(bar->Handle()));
  // Rises with every call, so a setter gets another value in the second round than in the first.
  // The port setter, for instance, comes at steps 6 and 13 and gets 1 and then 3.
  int step = 0;
  const struct {
    const char* name;
    std::function<void(int)> set;
  } kCases[] = {
      {"line info", [&](int n) { bar->SetLineInfo(n); }},
      {"caret", [&](int n) { bar->SetCaretPos(n, n); }},
      {"edit mode", [&](int n) { bar->SetEditMode(n % 2 ? 2 : 0); }},
      {"modified", [&](int n) { bar->SetModified(n % 2); }},
      {"send mode", [&](int n) { bar->SetTransmitState(n % 3); }},
      {"port", [&](int n) { bar->SetChannelState(n % 5); }},
      {"prompt", [&](int n) { bar->Prompt(("prompt " + std::to_string(n)).c_str(), 1); }},
  };
  for (int held : {0, 1}) {
    for (const auto& c : kCases) {
      // Nothing may be waiting for paint beforehand, so whatever is found after the setter comes
      // from that setter.
      ASSERT_FALSE(GetUpdateRect(bar->Handle(), nullptr, FALSE)) << c.name;
      bar->HoldUpdates(held);
      c.set(++step);
      // Held, the change is still waiting as an update region. Not held, the setter has painted
      // already and left nothing behind.
      EXPECT_EQ(held != 0, GetUpdateRect(bar->Handle(), nullptr, FALSE) != 0) << c.name << ", held " << held;
      bar->HoldUpdates(0);
      UpdateWindow(frame->Handle());
      EXPECT_FALSE(GetUpdateRect(bar->Handle(), nullptr, FALSE)) << c.name << " painted with the frame";
    }
  }
  bar->Prompt("", 1);
  ShowWindow(frame->Handle(), SW_HIDE);
}

TEST_F(FrameParts, StatusBarSettersAndClicks) {
  ASSERT_TRUE(Make());
  TStatWin* bar = frame->statusBar;
  ASSERT_TRUE(bar);
  // A channel's input pane in TTY mode: the caret field shows nothing.
  bar->SetWindowType(1);
  EXPECT_EQ(4, bar->stateIndex) << "buffered at first";
  bar->SetTransmitState(0);
  EXPECT_EQ(2, bar->stateIndex) << "TTY";
  bar->SetTransmitState(7);
  EXPECT_EQ(4, bar->stateIndex) << "an unknown send mode shows as buffered";
  // Insert and overtype toggle by a click; "Being sent" does not.
  const int insert = bar->insert;
  // The mode field shows insert and overtype by the insert flag itself, so both change together on
  // a click.
  EXPECT_EQ(insert, bar->modeIndex);
  bar->MouseItem(1, WM_LBUTTONDOWN, TPoint(0, 0), 0);
  EXPECT_EQ(!insert, bar->insert);
  EXPECT_EQ(!insert, bar->modeIndex);
  bar->SetWindowType(3);
  bar->SetEditMode(2);
  EXPECT_EQ(2, bar->modeIndex);
  // With mode 2 shown, the same click as above must not reach the insert flag, which keeps its
  // earlier value.
  bar->MouseItem(1, WM_LBUTTONDOWN, TPoint(0, 0), 0);
  EXPECT_EQ(!insert, bar->insert) << "a click on \"Being sent\" does nothing";
  bar->SetEditMode(0);
  // A locked channel's input pane shows "Locked"; the transmission window
  // shows no mode.
  bar->SetChannelLocked(1);
  bar->SetWindowType(1);
  EXPECT_EQ(4, bar->modeIndex);
  bar->SetChannelLocked(0);
  bar->SetWindowType(5);
  EXPECT_EQ(3, bar->modeIndex);
  bar->SetWindowType(3);
  // Any value but zero counts as modified: 5 becomes index 1.
  bar->SetModified(5);
  EXPECT_EQ(1, bar->stateIndex) << "modified";
  // The state is kept as given even though the name table has nothing for 8; the name lookup turns
  // it into an empty text.
  bar->SetChannelState(8);
  EXPECT_EQ(8, bar->portState);
  bar->SetMacroText("Running macro 'm'  (x)", 0);
  EXPECT_TRUE(bar->NeedPaintText());
  bar->SetMacroText(nullptr, 1);
  EXPECT_FALSE(bar->NeedPaintText());
  // The whole bar paints with every set, an out-of-range port state included.
  for (int type = 0; type <= 9; ++type) {
    bar->SetWindowType(type);
    bar->SetCaretPos(3, 4);
    bar->SetMessageCount(0xF);
    bar->SetFileText("C:\\logs\\a very long folder name\\and a long log file name.log");
    InvalidateRect(bar->Handle(), nullptr, TRUE);
    UpdateWindow(bar->Handle());
  }
  bar->SetWindowType(0);
  EXPECT_EQ(49, bar->OwnHelpID(TPoint(bar->xText - 1, 2))) << "left of the fields";
}

// ------------------------------------------------------------ frame

TEST_F(FrameParts, LayoutPlacesStatusBarButtonBarFileViewAndClient) {
  ASSERT_TRUE(Make());
  HWND barWnd = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, frame->Handle(), 0, 0, 0);
  HWND view = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 150, 10, frame->Handle(), 0, 0, 0);
  HWND splitter = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 4, 10, frame->Handle(), 0, 0, 0);
  // Takes the screen rectangle of a window and maps both corners into the frame's client area, so
  // that it can be compared with the numbers of the layout.
  auto at = [&](HWND wnd) {
    RECT r;
    GetWindowRect(wnd, &r);
    MapWindowPoints(nullptr, frame->Handle(), (POINT*)&r, 2);
    return std::vector<int>{r.left, r.top, r.right, r.bottom};
  };
  const int h = frame->statusHeight;
  ASSERT_GT(h, 0);
  TSystem* system = TSystem::GetSystem();
  // The status bar leaves 12 pixels free at its right end where the shell has a size grip.
  const int grip = system && system->NewShell() ? 12 : 0;
  // The bar of 30 pixels takes a strip of 36. At position 0 it is at the top and the client area
  // starts at 36; at position 2 it sits above the status bar, two pixels below the client area's
  // edge. With the file view the widths add up: 150 for the view, a gap of 2, the splitter of 4
  // from 152 to 156, another 2, and the client area from 158.
  const struct {
    int barPos;
    bool barShown, fileView;
    std::vector<int> client, bar;
  } kCases[] = {
      {0, true, false, {0, 36, 800, 600 - h}, {0, 0, 800, 36}},
      {2, true, false, {0, 0, 800, 600 - h - 36}, {0, 600 - h - 36 + 2, 800, 600 - h + 2}},
      {0, false, false, {0, 0, 800, 600 - h}, {}},
      {0, true, true, {158, 36, 800, 600 - h}, {0, 0, 800, 36}},
  };
  for (const auto& c : kCases) {
    // The previous case stretched the bar and the view. Both go back to their first size, since
    // the layout works from the size it finds.
    MoveWindow(barWnd, 0, 0, 100, 30, FALSE);
    ShowWindow(barWnd, c.barShown ? SW_SHOW : SW_HIDE);
    frame->barWnd = barWnd;
    frame->barPos = c.barPos;
    frame->fileViewWnd = c.fileView ? view : nullptr;
    frame->splitterWnd = c.fileView ? splitter : nullptr;
    MoveWindow(view, 0, 0, 150, 10, FALSE);
    // The bar is 30 pixels high until the layout stretches it.
    RECT room = {0, 0, 800, 600};
    frame->AdjustClientRect(room);
    EXPECT_EQ(c.client[1], room.top) << "a maximised child's room, bar at " << c.barPos;
    EXPECT_EQ(c.client[3], room.bottom) << "a maximised child's room, bar at " << c.barPos;
    TRect rect(0, 0, 800, 600);
    // The rectangle goes in as the whole area of the frame and comes back as what is left for the
    // MDI client window, which has been moved to exactly that place.
    frame->LayoutFrame(rect);
    EXPECT_EQ(c.client, (std::vector<int>{rect.left, rect.top, rect.right, rect.bottom})) << c.barPos;
    EXPECT_EQ(c.client, at(frame->ClientHandle())) << c.barPos;

    if (c.barShown) {
      EXPECT_EQ(c.bar, at(barWnd)) << c.barPos;
    }
    EXPECT_EQ((std::vector<int>{0, 600 - h, 800 - grip, 600}), at(frame->statusBar->Handle())) << "room for the grip";
    if (c.fileView) {
      EXPECT_EQ((std::vector<int>{0, 36, 150, 600 - h}), at(view));
      EXPECT_EQ((std::vector<int>{152, 36, 156, 600 - h}), at(splitter));
    }
  }
  // The three windows are children of the frame and are destroyed with it. The fields are cleared
  // first, so the frame ends without handles to them.
  frame->barWnd = frame->fileViewWnd = frame->splitterWnd = nullptr;
}

// The size grip in the corner right of the status bar: the button face,
// a shadow line two pixels down its top, a highlight down its right edge
// and three groups of diagonal lines (face, shadow, shadow, highlight);
// a maximised frame paints none.
TEST_F(FrameParts, TheSizeGripIsPaintedInTheCornerUnlessMaximised) {
  // The system object, as the program's start makes it.
  std::unique_ptr<TSystem> own(TSystem::GetSystem() ? nullptr : new TSystem);
  ASSERT_TRUE(TSystem::GetSystem()->NewShell()) << "the shell of this system has the grip";
  ASSERT_TRUE(Make());
  MoveWindow(frame->Handle(), 0, 0, 640, 480, TRUE);
  RECT client;
  GetClientRect(frame->Handle(), &client);
  const int w = client.right, h = client.bottom, status = frame->statusHeight;
  ASSERT_GT(status, 12);
  // These are the last pixels inside the area, not the edges past it. The corner is 12 pixels
  // wide: in a client area of 632 it runs from 620 to 631.
  const int right = w - 1, bottom = h - 1, left = w - 12, top = h - status;
  // The background is a colour of the test's own, so a pixel the grip did not touch can be told
  // from the button face.
  const COLORREF background = RGB(10, 20, 30), face = GetSysColor(COLOR_BTNFACE),
                 shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  HBRUSH brush = CreateSolidBrush(background);
  {
    TPaintCanvas canvas(w, h, brush);
    frame->PaintSizeGrip(canvas.dc.GetHandle());
    // On the bottom row a group is four pixels, from right to left: face, shadow, shadow,
    // highlight. The groups start at right minus 3, 7 and 11. One row up, everything lies one
    // pixel further right, so the shadow at right minus 13 is at right minus 11 two rows higher.
    const struct {
      int x, y;
      COLORREF colour;
      const char* what;
    } kPixels[] = {
        {left, top, face, "the corner's face"},
        {left, top + 2, shadow, "the shadow along the top"},
        {right - 1, top + 2, shadow, "the shadow along the top"},
        {right, top, light, "the highlight down the right edge"},
        {right - 3, bottom, face, "first group, face"},
        {right - 4, bottom, shadow, "first group, shadow"},
        {right - 3, bottom - 1, shadow, "first group, shadow, one up the diagonal"},
        {right - 5, bottom, shadow, "first group, second shadow"},
        {right - 6, bottom, light, "first group, highlight"},
        {right - 8, bottom, shadow, "second group"},
        {right - 10, bottom, light, "second group"},
        {right - 13, bottom, shadow, "third group"},
        {right - 14, bottom, light, "third group, past the corner's face"},
        {right - 11, bottom - 2, shadow, "third group, up its diagonal"},
        {right - 12, bottom - 2, light, "third group, up its diagonal"},
        {left - 20, top, background, "nothing left of the corner"},
        {right, top - 1, background, "nothing above the status bar"},
    };
    for (const auto& p : kPixels) EXPECT_EQ(p.colour, canvas.Pixel(p.x, p.y)) << p.what << " at " << p.x << "," << p.y;
  }
  ShowWindow(frame->Handle(), SW_SHOWMAXIMIZED);
  ASSERT_TRUE(IsZoomed(frame->Handle()));
  {
    // The maximised frame has another client size, so the canvas and the pixels are worked out
    // anew. The two places checked are ones that the normal frame paints.
    GetClientRect(frame->Handle(), &client);
    TPaintCanvas canvas(client.right, client.bottom, brush);
    frame->PaintSizeGrip(canvas.dc.GetHandle());
    EXPECT_EQ(background, canvas.Pixel(client.right - 4, client.bottom - 1)) << "maximised: no grip";
    EXPECT_EQ(background, canvas.Pixel(client.right - 12, client.bottom - status)) << "maximised: no grip";
  }
  ShowWindow(frame->Handle(), SW_RESTORE);
  DeleteObject(brush);
}

namespace {

// The frame's commands waiting in the queue, without running them.
std::vector<std::pair<int, int>> QueuedCommands(HWND wnd) {
  std::vector<std::pair<int, int>> commands;
  MSG msg;
  // Message range and window are both filtered, so other messages stay queued. Only posted
  // commands are found; a command sent directly would have run already.
  while (PeekMessageA(&msg, wnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    commands.push_back({LOWORD(msg.wParam), HIWORD(msg.wParam)});
  return commands;
}
}  // namespace

TEST_F(FrameParts, SizeChangesTellThePlugInsAndRestoringChecksTheFiles) {
  ASSERT_TRUE(Make());
  // Creating the frame may have posted commands and told the plug-ins something. Both records are
  // emptied, so what follows comes from the calls below.
  QueuedCommands(frame->Handle());
  PluginCodes.clear();
  TRect rect(0, 0, 640, 480);
  // Calls the handler directly with a size and a kind; the real window keeps its size.
  frame->Sized(rect, SIZE_MINIMIZED);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{250, 0}}), QueuedCommands(frame->Handle()));
  frame->Sized(rect, SIZE_RESTORED);
  // Command 250 follows each size change. Command 231, with 1 in the high word, comes in front of
  // it only here, because the size before was the minimised one; going on to maximised does not
  // post it again.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{231, 1}, {250, 0}}), QueuedCommands(frame->Handle()))
      << "restored from minimised: check the command files";
  EXPECT_EQ(640, frame->clientWidth);
  EXPECT_EQ(480, frame->clientHeight);
  frame->Sized(rect, SIZE_MAXIMIZED);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{250, 0}}), QueuedCommands(frame->Handle()));
  // One notification for each of the three calls, in their order: 16 for minimised, 18 for
  // restored, 17 for maximised.
  EXPECT_EQ((std::vector<int>{16, 18, 17}), PluginCodes);
}

TEST_F(FrameParts, TheMinimisedIconFollowsTheTransmissions) {
  ASSERT_TRUE(Make());
  // Channel windows, not shown, whose transmissions the fake answers.
  frame->SetWindows(&fakes);
  // Owns the channel windows; the frame gets bare pointers through SetChannelWin.
  std::vector<std::unique_ptr<TIOWin>> wins;
  auto open = [&](unsigned n) {
    wins.emplace_back(new TIOWin(frame, nullptr, nullptr, (int)n, nullptr, 0));
    frame->SetChannelWin(n, wins.back().get());
  };
  for (unsigned n = 1; n <= 3; ++n) open(n);
  open(frame->ChannelLimit());
  // Sets the answer for each open channel. A channel past the end of the list answers 0, so {0, 1}
  // leaves channel 3 and the last one idle.
  auto states = [&](const std::vector<int>& given) {
    for (unsigned n : {1u, 2u, 3u, frame->ChannelLimit()})
      fakes.channelAnswers[(int)n][ChQTransmission] = n <= given.size() ? given[n - 1] : 0;
  };
  // The frame keeps the index from step to step, so the order of the rows matters. While a
  // transmission runs the index goes 0, 1, 2, 3 and back to 0; with a paused one beside it the
  // index stands still; when all channels answer 0 it returns to -1.
  const struct {
    std::vector<int> states;
    int index;
  } kSteps[] = {
      {{0, 0, 0}, -1},  // idle stays idle
      {{0, 1, 0}, 0},   {{0, 1, 0}, 1}, {{1, 0, 3}, 2}, {{0, 1}, 3}, {{0, 1}, 0},
      {{1, 2}, 0},      // a paused channel shows the paused icon, index kept
      {{0, 0}, -1},     // all done: the idle icon
      {{}, -1},
  };
  int step = 0;
  for (const auto& s : kSteps) {
    states(s.states);
    frame->AnimateIcon();
    EXPECT_EQ(s.index, frame->iconIndex) << "step " << step++;
  }
  // The last channel counts too.
  std::vector<int> last(frame->ChannelLimit(), 0);
  // As long as the channel limit, so only the highest channel number transmits. If the search
  // ended one short, the index would remain at -1.
  last.back() = 1;
  states(last);
  frame->AnimateIcon();
  EXPECT_EQ(0, frame->iconIndex);
  // The frame must forget the windows before they are deleted, or it would keep pointers to freed
  // objects.
  for (unsigned n : {1u, 2u, 3u, frame->ChannelLimit()}) frame->SetChannelWin(n, nullptr);
  wins.clear();
}

TEST_F(FrameParts, ErrorReportsGoOnForWarningsOnly) {
  ASSERT_TRUE(Make());
  ASSERT_FALSE(IsWindowVisible(frame->Handle())) << "a hidden frame shows no box";
  // Each error opens the message window and becomes its error item.
  const struct {
    int code;
    const char* argument;
    int result;
    const char* message;  // null: none
  } kCases[] = {
      {0, "x", 1, nullptr},
      {45, "a.cmd", 1, "Warning: lines are truncated in file 'a.cmd'"},
      {46, "b.cmd", 0, "File 'b.cmd' not found"},
      {47, "c.cmd", 1, "Warning: too many lines in file 'c.cmd'"},
      {13, "%s%n%s", 0, "Access denied to file '%s%n%s'"},
      {12, "ignored", 0, "Not enough memory\n(internal error)"},
      {63, "", 0, "Printer command not known"},
  };
  int items = 0;
  for (const auto& c : kCases) {
    EXPECT_EQ(c.result, frame->ReportError(c.code, c.argument)) << c.code;
    // Code 0 opens no message window. The case has to be the first of the table, because the
    // window stays once a later report has opened it.
    if (!c.message) {
      EXPECT_EQ(nullptr, MessageWindow) << c.code;
      continue;
    }
    ASSERT_NE(nullptr, MessageWindow) << c.code;
    // Each report adds one item at the end, so the count grows by one and Tail is the report just
    // made.
    EXPECT_EQ(++items, MessageWindow->Count()) << c.code;
    TMsgItemUser* item = dynamic_cast<TMsgItemUser*>(MessageWindow->Tail());
    ASSERT_NE(nullptr, item) << c.code;
    EXPECT_STREQ("Error", item->name) << c.code;
    EXPECT_EQ(1, item->IconKind()) << c.code;
    EXPECT_EQ(c.message, item->text) << c.code;
  }
}

TEST_F(FrameParts, ItsChannelsReachTheFramesParts) {
  ASSERT_TRUE(Make());
  TestParts().Clear();
  TFrameChannelHost host(frame, 2);
  // A reference to the frame's own record and not a copy, so a part replaced later is seen through
  // it too.
  const TFrameParts& later = frame->Parts();
  const struct {
    const void* frames;
    const void* channels;
    const char* part;
  } kParts[] = {
      {later.automation, &host.Automation(), "automation"},
      {later.dde, &host.Dde(), "dde"},
      {later.echo, &host.EchoPrinter(), "echo"},
      {later.macros, &host.Macros(), "macros"},
      {later.docs, &host.DocLink(), "docs"},
      {later.cmdFiles, &host.CmdFileViews(), "cmdFiles"},
      {later.scheduler, &host.Scheduler(), "scheduler"},
      {later.syntax, &host.SyntaxCheck(), "syntax"},
  };
  for (const auto& p : kParts) EXPECT_EQ(p.frames, p.channels) << p.part;
  EXPECT_EQ(1, host.Scheduler().ScheduleFile("C:\\x.cmd", 2));
  EXPECT_EQ(1, host.RunMacro("night.qvm"));
  EXPECT_EQ((std::vector<std::string>{"ScheduleFile C:\\x.cmd 2", "RunMacro night.qvm"}), TestParts().calls);
  // A part swapped on the live frame serves its channels too.
  frame->Parts().scheduler = &fakes;
  // The cast gives the address of the scheduler base inside the fake, which may differ from the
  // address of the fake itself, and this is what the frame's field holds.
  EXPECT_EQ(static_cast<TSchedulerLink*>(&fakes), &host.Scheduler());
  // Without a frame a channel has the neutral parts.
  TFrameChannelHost alone(nullptr, 2);
  EXPECT_NE(later.macros, &alone.Macros());
  // The neutral macro part also answers 1, but nothing is passed on: the two calls made before are
  // still the only ones recorded.
  EXPECT_EQ(1, alone.RunMacro("night.qvm"));
  EXPECT_EQ(2u, TestParts().calls.size());
  // The script and plug-in hooks are the channel's own, bound to the
  // plug-in host; what is not the channel's goes on to the frame's parts.
  TestParts().Clear();
  EXPECT_EQ(1, host.Script().SwitchToChannelByName("other"));
  host.PluginLink().Forget(nullptr);
  EXPECT_EQ((std::vector<std::string>{"SwitchToChannelByName other", "ForgetPlugin "}), TestParts().calls);
  // The channel's transmission events reach the frame's message window.
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  host.Messages().TransmitItem(1, 1, 0, "x.cmd");
  host.Messages().TransmitItem(4, 1, 3, "x.cmd");
  ASSERT_NE(nullptr, MessageWindow);
  EXPECT_EQ(3, MessageWindow->Count()) << "its node, the start and the error";
  EXPECT_EQ(2, MessageWindow->Tail()->channel);
  EXPECT_EQ(3, MessageWindow->Tail()->sourceLine);
}

namespace {
int Pumped = 0;
// Counts in a global, as the window procedure has no other tie to the test. The number is WM_APP
// plus 7, in the range Windows leaves to applications.
LRESULT CALLBACK PumpedProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) ++Pumped;
  return DefWindowProcA(wnd, message, wParam, lParam);
}
}  // namespace

TEST_F(FrameParts, PumpMessagesRunsWhatIsWaiting) {
  ASSERT_TRUE(Make());
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PumpedProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "FramePartsPumped";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowA("FramePartsPumped", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  Pumped = 0;
  // Posted and not sent: SendMessage would call the procedure at once and leave nothing to pump.
  // The window belongs to no frame, so the pump has to serve every window of the thread.
  for (int i = 0; i < 5; ++i) PostMessageA(wnd, WM_APP + 7, 0, 0);
  frame->PumpMessages();
  EXPECT_EQ(5, Pumped);
  MSG msg;
  // Only looks and removes nothing. The count of five and the empty queue together show that each
  // message ran once.
  EXPECT_FALSE(PeekMessageA(&msg, wnd, WM_APP + 7, WM_APP + 7, PM_NOREMOVE));
  DestroyWindow(wnd);
}

// ------------------------------------------------------------ feedback

TEST_F(FrameParts, FeedbackOpensAMailLinkToTheSupportMailbox) {
  ASSERT_TRUE(Make());
  RegEnsureKey(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY);
  // The mailbox is read from this value, so the test sets its own; it has to be there before
  // SendFeedback builds the link.
  RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail", "qa@lab.test", REG_SZ);
  std::string record = folder + "\\mail.txt";
  TUrlHandler handler("mailto", record);
  // The system's texts given, the Windows version with a percent sign.
  ASSERT_EQ(1, frame->SendFeedback("2026-12-16", "Windows 7 %x", ""));
  // The link is handled outside this call, so the record may appear after SendFeedback has
  // returned. Messages are pumped until the file exists or the time runs out.
  ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 90000));
  // Spaces become %20 and line ends %0D%0A. The percent sign of the Windows version has to become
  // %25, or "%x" would read as a broken escape; colons, commas and parentheses stay as they are.
  EXPECT_EQ(
      "mailto:qa@lab.test?subject=Tellarc%207.2%20Feedback&body=Tellarc%20product:%20TLA%20702%0D%0A"
      "Tellarc%20version:%207.2%20(Build%2057,%202026-12-16)%0D%0AOS%20version:%20Windows%207%20%25x%0D%0A"
      "%0D%0ADescription%20of%20Feedback:%0D%0A",
      ReadRecordText(record));
}
