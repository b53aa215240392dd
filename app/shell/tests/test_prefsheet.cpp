// The channel appearance pages in the naming module's channel sheet, and
// the preferences sheet opened through the frame's commands; both driven by
// messages from a second thread.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "chanpages.h"
#include "chanrec.h"
#include "colours.h"
#include "frametest.h"
#include "iowin.h"
#include "msgdlg.h"
#include "msgwin.h"
#include "ncsheet_run.h"
#include "prefs.h"
#include "prefsheet.h"
#include "pxtest_answer.h"
#include "quiskwin.h"
#include "shotsave.h"
#include "sheetdriver.h"
#include "styledlg.h"
#include "tools.h"
#include "viewwin.h"

namespace {

// The channel sheet's own OK command; the preferences sheet is ended with IDOK instead. Tests that
// post it expect ShowChannelProperties to return 1.
const int kChannelSheetOk = 294;

// Waits for a condition another thread brings about.
bool WaitFor(const std::function<bool()>& done) {
  // The elapsed time is an unsigned difference, so it stays right when the tick count wraps round
  // during the wait.
  DWORD start = GetTickCount();
  while (!done()) {
    // Gives up after 90 seconds, so a condition that never comes true fails the caller's checks
    // instead of blocking the driver's thread for good. A condition already true returns without
    // sleeping.
    if (GetTickCount() - start > 90000) return false;
    Sleep(20);  // polling the sheet's thread
  }
  return true;
}

using ncsheet::EntryText;

// Searches depth first: an item, then its whole subtree, then its next sibling. The first match in
// that order wins if two entries share a name. A null item, as for an entry without children,
// skips the loop and returns null, which ends the recursion.
HTREEITEM FindItem(HWND tree, HTREEITEM item, const std::string& name) {
  for (; item; item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
    if (EntryText(tree, item) == name) return item;
    HTREEITEM child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item);
    if (HTREEITEM found = FindItem(tree, child, name)) return found;
  }
  return nullptr;
}

HTREEITEM FindItem(HWND tree, const std::string& name) {
  return FindItem(tree, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), name);
}

// Pages are recognised by two controls they hold. The tests read a null result as "the sheet has
// no such page", which is how they see the page come and go.
HWND ColorsPage(HWND sheet) { return TSheetDriver::Page(sheet, {IDC_COLOR_ITEMS, IDC_COLOR_PICKER}); }
HWND AppearancePage(HWND sheet) { return TSheetDriver::Page(sheet, {IDC_STYLE_OWN_COLORS, IDC_STYLE_OUTPUT_LINES}); }

// Clicks a check box of a page as the user would: its state, then the
// notification, handled before this returns.
void Click(HWND page, int id, bool on) {
  HWND box = GetDlgItem(page, id);
  // BM_SETCHECK changes the mark without notifying the parent, so the BN_CLICKED that the page
  // reacts to has to be sent separately.
  SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)box);
}

// Makes an entry of the colour page current and reads what its picker shows.
DWORD PickerWord(HWND page, int entry) {
  HWND list = GetDlgItem(page, IDC_COLOR_ITEMS);
  // LB_SETCURSEL raises no LBN_SELCHANGE; without the message that follows, the picker would still
  // show the entry selected before.
  SendMessageA(list, LB_SETCURSEL, entry, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_COLOR_ITEMS, LBN_SELCHANGE), (LPARAM)list);
  TColor* picker = dynamic_cast<TColor*>(TWin::GetWin(GetDlgItem(page, IDC_COLOR_PICKER)));
  // A missing picker, or a control of another class, gives 0xFFFFFFFF, which cannot be mistaken
  // for the small colour values the tests store.
  return picker ? picker->Get() : 0xFFFFFFFF;
}

// Builds a full style from the defaults and replaces two entries, so records made by two calls
// differ only in background and normal text.
WindowColourRecord StyleWith(LONG background, LONG text) {
  WindowColourRecord style;
  for (int i = 0; i < QV_STYLE_ENTRIES; ++i) style.values[i] = DefaultStyleWords[i];
  style.values[STYLE_BACKGROUND] = background;
  style.values[STYLE_NORMAL] = text;
  return style;
}

class PrefSheetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The program registers the spin buttons of the "Font" page at start-up.
    InitUiKit(UIKIT_SPINBUTTON);
  }
  void SetUp() override {
    // The guard is made before the bench and deleted after it, so it exists while the frame is
    // started and while it is taken down.
    guard = new THangGuard;
    bench = new TFrameBench("prefchn", "prefsheet");
    frame = bench->frame;
    ASSERT_EQ(1, bench->started);
  }
  void TearDown() override {
    delete bench;
    delete guard;
  }

  // A channel window over a channel file of the bench's folder; the port is
  // never opened.
  TIOWin* Open(const char* name) {
    TTestChannelFile setup;
    setup.name = name;
    std::string path = WriteTestChannelFile(bench->folder, name, 1, setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }

  // ownFont -1 keeps the stored choice.
  void SetOwnColours(HCHANNEL channel, int on, int ownFont = -1) {
    // The stored record is loaded first so that saving it back changes the switches alone and
    // keeps the channel's other appearance settings.
    ChannelAppearanceSettings record;
    record.Load(channel);
    record.ownColours = on;
    if (ownFont >= 0) record.ownFont = ownFont;
    // A failed ASSERT leaves only this helper; the calling test records the failure but runs on.
    ASSERT_TRUE(record.Save(channel));
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
};

// ------------------------------------------------------ channel appearance

TEST_F(PrefSheetTest, OwnColorsAddsAndRemovesTheColorsPage) {
  struct Case {
    const char* name;
    bool channelStyle;  // else only the program's
    LONG background;
  } cases[] = {{"own style", true, 7}, {"program's style", false, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOWin* win = Open((std::string(c.channelStyle ? "own" : "prog") + ".chn").c_str());
    ASSERT_TRUE(win);
    HCHANNEL channel = win->NcChannel();
    // The two backgrounds differ on purpose: a picker showing 7 must have read the channel's
    // record, and 9 the program's.
    WindowColourRecord program = StyleWith(9, 0), own = StyleWith(7, 0), input = {};
    // A null channel addresses the program-wide style. The channel's own record is written only in
    // the first case, so the second has to fall back to this one.
    ASSERT_TRUE(SaveWindowStyles(nullptr, &program, &input));
    if (c.channelStyle) {
      ASSERT_TRUE(SaveWindowStyles(channel, &own, &input));
    }
    SetOwnColours(channel, 1);

    // Filled in by the driver's callback on the second thread and checked after the block, once
    // the sheet has been closed. Zeros mean that the step was not reached or did not hold.
    struct {
      int startedWith = 0, goneAtOnce = 0, back = 0;
      DWORD shown = 0;
    } seen;
    {
      // The driver has to exist before the sheet is opened, because ShowChannelProperties does not
      // return until the sheet has ended, and it is this callback that ends it.
      TSheetDriver driver([&](HWND sheet) {
        HWND appearance = AppearancePage(sheet);
        // Without the page the sheet is still cancelled, otherwise the opening call would keep
        // waiting; the untouched zeros then fail the expectations. The comma with void() lets a
        // void lambda post and return in one statement.
        if (!appearance) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
        seen.startedWith = ColorsPage(sheet) != nullptr;
        Click(appearance, IDC_STYLE_OWN_COLORS, false);
        // Click sends its messages, so the page must already be gone here; no waiting is allowed
        // for.
        seen.goneAtOnce = ColorsPage(sheet) == nullptr;
        Click(appearance, IDC_STYLE_OWN_COLORS, true);
        HWND colours = ColorsPage(sheet);
        seen.back = colours != nullptr;
        // Read from the page that was added again, not the one the sheet started with, so this
        // also shows that a new page is filled from the right record: 7 with an own style, 9
        // without.
        if (colours) seen.shown = PickerWord(colours, STYLE_BACKGROUND);
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
      });
      win->ShowChannelProperties(0);
    }
    EXPECT_EQ(1, seen.startedWith);
    EXPECT_EQ(1, seen.goneAtOnce);
    EXPECT_EQ(1, seen.back);
    EXPECT_EQ((DWORD)c.background, seen.shown);
  }
}

TEST_F(PrefSheetTest, TextOnBackgroundWarnsAndStillStores) {
  TIOWin* win = Open("warn.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  // Text and background start out different (0 and 7), so the clash the test looks for is made in
  // the sheet and is not there beforehand.
  WindowColourRecord own = StyleWith(7, 0), input = {};
  ASSERT_TRUE(SaveWindowStyles(channel, &own, &input));
  SetOwnColours(channel, 1);
  // Cleared so that the flags checked at the end can only come from this run of the sheet.
  win->changeFlags = 0;

  DialogAnswerer warnings({}, IDOK, "Tellarc - Warning");
  int ready = 0;
  size_t afterLeaving = 0;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND colours = ColorsPage(sheet);
      HWND tree = ncsheet::Tree(sheet);
      HTREEITEM coloursItem = tree ? FindItem(tree, "Colors") : nullptr;
      HTREEITEM appearanceItem = tree ? FindItem(tree, "Appearance") : nullptr;
      if (!colours || !coloursItem || !appearanceItem) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
      // The selection is posted, so this thread does not wait inside the call; the visible page is
      // the sign that the sheet has handled it.
      PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)coloursItem);
      if (!WaitFor([&] { return IsWindowVisible(colours) != 0; })) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
      // The normal text takes the background's colour from the picker.
      PickerWord(colours, STYLE_NORMAL);
      TColor* picker = dynamic_cast<TColor*>(TWin::GetWin(GetDlgItem(colours, IDC_COLOR_PICKER)));
      if (!picker) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
      // Set changes the picker only; the Chosen notification sent next tells the page, which is
      // still on the normal text entry, that the user picked a colour.
      picker->Set(7);
      SendMessageA(colours, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PICKER, TSelect::Chosen),
                   (LPARAM)picker->Handle());
      ready = 1;
      // Leaving the page brings up the warning box. A sent message would not return before that
      // box was closed, so this one is posted and the outcome is polled.
      PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)appearanceItem);
      // Both conditions are needed: the box has been answered, and the sheet has really moved on
      // from the colour page.
      WaitFor([&] { return warnings.Used() >= 1 && !IsWindowVisible(colours); });
      // Counted before OK is posted, so that a further warning given by OK itself could not pass
      // for the one expected on leaving the page.
      afterLeaving = warnings.Used();
      PostMessageA(sheet, WM_COMMAND, kChannelSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  // Stops here if the callback cancelled early; the stored style would then say nothing about the
  // warning.
  ASSERT_EQ(1, ready);
  EXPECT_EQ(1u, afterLeaving) << "warned when the page was left";
  std::vector<std::string> texts = warnings.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::string::npos, texts[0].find("Normal text color is the same as Background color.")) << texts[0];
  WindowColourRecord stored = {};
  ASSERT_TRUE(LoadOutputStyle(channel, &stored));
  EXPECT_EQ(7, stored.values[STYLE_NORMAL]) << "stored in spite of the warning";
  EXPECT_EQ(7, stored.values[STYLE_BACKGROUND]);
  // Only colours were edited, so the appearance flag must be set and the font flag must stay
  // clear.
  EXPECT_TRUE(win->changeFlags & CHG_APPEARANCE);
  EXPECT_FALSE(win->changeFlags & CHG_FONT);
}

TEST_F(PrefSheetTest, LineLimitSpinsStopAtTheirBounds) {
  TIOWin* win = Open("lines.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  // The bounds are 100 to 100000 for output lines and 10 to 200 for input lines. Each is tried
  // twice: from a value near it, such as 99950 going up to 100000, and from the bound itself,
  // where the key must change nothing.
  struct Step {
    int edit;
    const char* from;
    int key;
    const char* to;
  } steps[] = {
      {IDC_STYLE_OUTPUT_LINES, "150", VK_DOWN, "100"},    {IDC_STYLE_OUTPUT_LINES, "100", VK_DOWN, "100"},
      {IDC_STYLE_OUTPUT_LINES, "99950", VK_UP, "100000"}, {IDC_STYLE_OUTPUT_LINES, "100000", VK_UP, "100000"},
      {IDC_STYLE_INPUT_LINES, "15", VK_DOWN, "10"},       {IDC_STYLE_INPUT_LINES, "10", VK_DOWN, "10"},
      {IDC_STYLE_INPUT_LINES, "195", VK_UP, "200"},       {IDC_STYLE_INPUT_LINES, "200", VK_UP, "200"},
  };
  std::vector<std::string> shown;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = AppearancePage(sheet);
      if (!page) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
      for (const Step& step : steps) {
        HWND edit = GetDlgItem(page, step.edit);
        // Each step writes its own starting text, so a wrong result in one step does not carry
        // over into the next.
        SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)step.from);
        SendMessageA(edit, WM_KEYDOWN, step.key, 0);
        SendMessageA(edit, WM_KEYUP, step.key, 0);
        char text[16] = "";
        GetWindowTextA(edit, text, sizeof text);
        shown.push_back(text);
      }
      PostMessageA(sheet, WM_COMMAND, kChannelSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  // The sizes are compared first, because the loop below uses the index of shown in steps as well.
  // A sheet without the page leaves shown empty and stops here.
  ASSERT_EQ(sizeof steps / sizeof steps[0], shown.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(steps[i].to, shown[i]) << "step " << i;
  ChannelAppearanceSettings record;
  record.Load(channel);
  // The last step on each field ended at its upper bound, so these are the values OK has to store.
  EXPECT_EQ(100000, record.maxOutputLines);
  EXPECT_EQ(200, record.maxInputLines);
}

// ------------------------------------------------------- preferences sheet

// The page the sheet shows first, read from its tree; the sheet is cancelled.
std::string FirstPageOf(const std::function<void()>& open) {
  std::string shown;
  TSheetDriver driver(
      [&](HWND sheet) {
        HWND tree = GetDlgItem(sheet, SheetTreeId);
        HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
        // With no current item the name is empty, which matches none of the expected pages.
        shown = item ? EntryText(tree, item) : "";
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
      },
      "Tellarc - Preferences");
  // Runs until the callback has cancelled the sheet, so shown is filled in by the time it is
  // returned.
  open();
  return shown;
}

TEST_F(PrefSheetTest, DirectoryCommandOpensThePageOfTheIndex) {
  PreferenceRecord before;
  LoadPreferences(before);
  // Stored as 0 because OK turns this switch to 1 even without changes; a 0 still there at the end
  // proves that none of the cancelled sheets stored anything.
  before.bFlatToolBar = 0;
  ASSERT_TRUE(SavePreferences(before));
  // The second argument of command 4402 chooses the page: 7 leads to "Directories" and 3 to "Log
  // files".
  struct Case {
    unsigned index;
    const char* page;
  } cases[] = {{7, "Directories"}, {3, "Log files"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(c.page, FirstPageOf([&] { frame->DispatchCommand(4402, c.index); }));
  }
  // The colour command, and the preferences command shows the page shown last.
  EXPECT_EQ("Colors", FirstPageOf([&] { frame->DispatchCommand(4389, 0); }));
  // Depends on the line before it: this command names no page, so "Colors" appears only because it
  // was shown last. Another sheet opened in between would change the result.
  EXPECT_EQ("Colors", FirstPageOf([&] { frame->DispatchCommand(354, 0); }));
  PreferenceRecord after;
  LoadPreferences(after);
  EXPECT_EQ(0, after.bFlatToolBar) << "Cancel stores nothing";
}

TEST_F(PrefSheetTest, OkWithoutChangesSetsFlatToolBarAndStoresAllRecords) {
  PreferenceRecord before;
  LoadPreferences(before);
  before.bFlatToolBar = 0;
  before.bBeepMsg = 0;
  before.iTabSize = 8;
  ASSERT_TRUE(SavePreferences(before));
  const GUID* records[] = {&GUID_QV_DESKTOP_OPTIONS, &GUID_QV_SCHEDULER_OPTIONS, &GUID_QV_MSGWIN_OPTIONS};
  // Each record is overwritten with a null pointer and length 0 first, so the full sizes read at
  // the end must have been written by the sheet's OK.
  for (const GUID* guid : records) TPropPlace::Desktop().Save(*guid, 0, nullptr, 0);

  // Boxes are only counted: the sheet itself may be the only one.
  DialogAnswerer boxes({}, IDCANCEL, "no box of the program has this caption");
  int ran = 0;
  {
    TSheetDriver driver(
        [&](HWND sheet) {
          ran = 1;
          PostMessageA(sheet, WM_COMMAND, IDOK, 0);
        },
        "Tellarc - Preferences");
    frame->DispatchCommand(354, 0);
  }
  ASSERT_EQ(1, ran);
  // The answerer's caption matches nothing, so whatever box turns up lands in Others; at most one
  // is accepted, which leaves room for the sheet itself.
  EXPECT_LE(boxes.Others(), 1u) << "no box on the way";
  PreferenceRecord after;
  LoadPreferences(after);
  // The one value OK changes by itself, from 0 to 1. The beep switch and the tab size below must
  // come back as they were stored.
  EXPECT_EQ(1, after.bFlatToolBar);
  EXPECT_EQ(0, after.bBeepMsg);
  EXPECT_EQ(8, after.iTabSize);
  EXPECT_EQ(8, ProgramPreferences.iTabSize) << "applied";
  char buffer[400];
  // Read returns the number of bytes, so comparing it with the structure's size shows that a
  // complete record was written.
  EXPECT_EQ((unsigned)sizeof(DesktopOptions), TPropPlace::Desktop().Read(GUID_QV_DESKTOP_OPTIONS, 0, buffer, sizeof buffer));
  EXPECT_EQ((unsigned)sizeof(SchedulerOptions), TPropPlace::Desktop().Read(GUID_QV_SCHEDULER_OPTIONS, 0, buffer, sizeof buffer));
  EXPECT_EQ((unsigned)sizeof(MsgWinOptions), TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, buffer, sizeof buffer));
}


// The hover tips of the views follow the stored switch "Tool tips showing
// full MML command name" through the sheet's OK.
TEST_F(PrefSheetTest, TheCommandNameTipsSwitchReachesTheViewsAndIsStored) {
  DialogAnswerer boxes({}, IDCANCEL, "no box of the program has this caption");
  // Remembered so that the check at the end of each round can tell whether storing options[2]
  // disturbed its neighbour.
  const LONG first = frame->BarOptions().options[0] ? 1 : 0;
  // Going 0, 1, 0 covers switching on and switching off, so a value stuck at either setting fails
  // in one of the rounds.
  for (LONG on : {0, 1, 0}) {
    frame->BarOptions().options[2] = on;
    TPrefSheetData data;
    data.Read(frame);
    EXPECT_EQ(on, data.syntax[2]);
    // Made anew in each round, because every round opens a sheet of its own and needs a callback
    // to press its OK.
    TSheetDriver driver([&](HWND sheet) { PostMessageA(sheet, WM_COMMAND, IDOK, 0); }, "Tellarc - Preferences");
    frame->DispatchCommand(354, 0);
    // OK must reach two places: the live option the views use and, below, the stored record read
    // back from storage.
    EXPECT_EQ(on, ViewOptions.commandTips);
    FrameBarOptions stored;
    ASSERT_EQ(sizeof stored, stored.Read(0));
    EXPECT_EQ(on, stored.options[2]);
    EXPECT_EQ(first, stored.options[0]) << "the other switches kept";
  }
}

// The message pages edit the message window's record by its named fields:
// start-up at 296, warnings at 300 and 304, restore at 308, merge at 312.
TEST_F(PrefSheetTest, MessagePagesReadAndWriteTheMessageRecordsFields) {
  MsgWinOptions stored;
  LoadMsgWinOptions(stored);
  // The low four bits of 0x35 are 0101; taken from bit 0 upwards they give 1, 0, 1, 0, the message
  // types expected further down.
  stored.shownKinds = 0x35;
  stored.attributes = 0x21;
  stored.viewTarget = 3;
  stored.saveAsText = 1;
  stored.openAtStart = 2;
  stored.warnClearing = 1;
  stored.warnClosing = 0;
  stored.restoreMessages = 0;
  stored.mergeErrors = 0;
  TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &stored, sizeof stored);
  TPrefSheetData data;
  data.Read(frame);
  EXPECT_EQ(2, data.msgStartup);
  EXPECT_EQ(1, data.msgClearing);
  EXPECT_EQ(0, data.msgClosing);
  EXPECT_EQ(0, data.msgRestore);
  EXPECT_EQ(0, data.msgMerge);
  EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), std::vector<int>(data.msgTypes, data.msgTypes + 4));
  // Each of these four is changed from the value just read, so a field that is not written back
  // shows up. msgClearing is left at 1 to check that an unedited field survives.
  data.msgStartup = 0;
  data.msgClosing = 1;
  data.msgRestore = 1;
  data.msgMerge = 1;
  // Has to follow the edits: it carries the separate page values into the messages record, whose
  // bytes are examined next.
  data.BuildMessageWords();
  // The record is checked by byte offset, not through its members, so a field that moved within
  // the structure is noticed. The values at offsets 0, 4, 28 and 32 were not edited and must be
  // those stored above.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&data.messages);
  const struct {
    int offset;
    int value;
  } kFields[] = {{0, 0x35}, {4, 0x21}, {28, 3}, {32, 1}, {296, 0}, {300, 1}, {304, 1}, {308, 1}, {312, 1}};
  for (const auto& f : kFields) {
    LONG value;
    // Copying the bytes out avoids reading a LONG through a pointer of another type.
    memcpy(&value, bytes + f.offset, sizeof value);
    EXPECT_EQ(f.value, value) << "offset " << f.offset;
  }
}

// Enter in a field of the "Menu" page moves to the next field, and from the
// hint to the next tool; it never reaches the sheet as its OK. The keys are
// posted, so they pass the sheet's dialog loop as typed ones do.
TEST_F(PrefSheetTest, EnterMovesThroughTheFieldsAndTheList) {
  // Two named tools and a separator: the third entry has no name, so arriving at it shows as
  // selection 2 with an empty name field.
  std::vector<TToolEntry> tools(3);
  tools[0].menuText = "&One", tools[0].command = "one.exe";
  tools[1].menuText = "&Two", tools[1].command = "two.exe";
  tools[2].separator = 1;
  ASSERT_TRUE(SaveToolEntries(tools));
  // Each row starts where the row before it ended, so the order matters. Enter in the hint of tool
  // 0 leads to the name field with tool 1 selected; from the hint of tool 1 it leads to the
  // separator, and the focus goes to the list.
  struct Step {
    int from, to;  // to 0: the list
    int selected;
    const char* name;
  } steps[] = {{IDC_TOOL_NAME, IDC_TOOL_PATH, 0, "&One"},
               {IDC_TOOL_PATH, IDC_TOOL_DIR, 0, "&One"},
               {IDC_TOOL_DIR, IDC_TOOL_HINT, 0, "&One"},
               {IDC_TOOL_HINT, IDC_TOOL_NAME, 1, "&Two"},
               {IDC_TOOL_NAME, IDC_TOOL_PATH, 1, "&Two"},
               {IDC_TOOL_PATH, IDC_TOOL_DIR, 1, "&Two"},
               {IDC_TOOL_DIR, IDC_TOOL_HINT, 1, "&Two"},
               {IDC_TOOL_HINT, 0, 2, ""}};
  struct Seen {
    int focus;  // the control's id
    int selected;
    std::string name;
  };
  std::vector<Seen> seen;
  bool open = false;
  {
    TSheetDriver driver(
        [&](HWND sheet) {
          HWND page = TSheetDriver::Page(sheet, {IDC_TOOL_LIST, IDC_TOOL_HINT});
          DWORD thread = GetWindowThreadProcessId(sheet, nullptr);
          // GetFocus reports only the calling thread's own focus, so the sheet's focus is asked
          // for through its thread id.
          auto focus = [&] {
            GUITHREADINFO info = {sizeof info};
            return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
          };
          auto waitFocus = [&](HWND wanted) {
            for (DWORD start = GetTickCount(); GetTickCount() - start < 90000; Sleep(20))
              if (focus() == wanted) return true;
            return false;
          };
          if (page) {
            HWND name = GetDlgItem(page, IDC_TOOL_NAME);
            // With TRUE as the last argument the message takes a window handle as the control to
            // focus. It is posted so that the sheet's own thread moves the focus.
            PostMessageA(sheet, WM_NEXTDLGCTL, (WPARAM)name, TRUE);
            if (waitFocus(name)) {
              for (const Step& step : steps) {
                HWND to = step.to ? GetDlgItem(page, step.to) : GetDlgItem(page, IDC_TOOL_LIST);
                PostMessageA(GetDlgItem(page, step.from), WM_KEYDOWN, VK_RETURN, 1);
                // The top two bits mark a key that was down and is now being released; the low
                // word is a repeat count of 1.
                PostMessageA(GetDlgItem(page, step.from), WM_KEYUP, VK_RETURN, 0xC0000001);
                // The result is not needed: after a timeout the wrong focus is recorded below and
                // fails its comparison.
                waitFocus(to);
                char text[64] = "";
                GetDlgItemTextA(page, IDC_TOOL_NAME, text, sizeof text);
                seen.push_back({GetDlgCtrlID(focus()), (int)SendDlgItemMessageA(page, IDC_TOOL_LIST, LB_GETCURSEL, 0, 0), text});
                // If Enter did close the sheet, the remaining steps have no target; the short list
                // then fails the size check.
                if (!IsWindow(sheet)) break;
              }
            }
          }
          // Has to be read before the cancel is posted, since afterwards a closed sheet would
          // prove nothing about Enter.
          open = IsWindow(sheet) && IsWindowVisible(sheet);
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        "Tellarc - Preferences");
    frame->ShowMenuPrefs();
  }
  EXPECT_TRUE(open) << "Enter did not end the sheet";
  ASSERT_EQ(sizeof steps / sizeof steps[0], seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].to ? steps[i].to : IDC_TOOL_LIST, seen[i].focus);
    EXPECT_EQ(steps[i].selected, seen[i].selected);
    EXPECT_EQ(steps[i].name, seen[i].name);
  }
}

// ---------------------------------------------------------------- pictures

// "Channel sharing" -> "channel-sharing".
std::string FileStem(const std::string& title) {
  std::string stem;
  // The casts to unsigned char are needed because isalnum and tolower are undefined for negative
  // values, which a plain char can hold for accented letters. Every other character becomes one
  // dash, so "Log files" gives "log-files".
  for (char c : title) stem += isalnum((unsigned char)c) ? (char)tolower((unsigned char)c) : '-';
  return stem;
}

// The items in the order the tree shows them, children after their parent.
void TreeItems(HWND tree, HTREEITEM item, std::vector<HTREEITEM>& out) {
  // Siblings are walked by the loop and children by the recursion; a null item adds nothing.
  // Starting from a child therefore collects that branch only.
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    out.push_back(item);
    TreeItems(tree, TreeView_GetChild(tree, item), out);
  }
}

// The pictures' sheets are shown on a real display, as the program's are.
class PrefPictures : public PrefSheetTest {
 protected:
  // A sheet shown on a real display under emulation takes minutes.
  static const DWORD kSheetWait = 150000;
  void SetUp() override {
    // Made before the base class builds the frame and deleted after the frame is gone. If a system
    // object already exists, the pointer stays null and the delete in TearDown does nothing.
    if (!TSystem::GetSystem()) system = new TSystem;
    PrefSheetTest::SetUp();
    // Many pages are painted on a real display: more time than a test.
    delete guard;
    // Replaces the base class's guard with one of 1200000 ms, which is 20 minutes.
    guard = new THangGuard(1200000);
  }
  void TearDown() override {
    PrefSheetTest::TearDown();
    delete system;
  }
  // Painted by the window's own thread while this one waits, then saved as
  // QV_SHOT_FOLDER\pref-<name>.bmp.
  void Save(HWND wnd, const std::string& name) {
    Note(("redraw " + name).c_str());
    SetForegroundWindow(wnd);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Note(("save " + name).c_str());
    // Only names whose file was written are kept, so the counts checked by the test are counts of
    // saved pictures.
    if (SaveWindow(wnd, folder + "\\pref-" + name + ".bmp")) taken.push_back(name);
    Note(("picture " + name).c_str());
  }
  // Progress on stderr: where a run that never ends stopped.
  void Note(const char* step) {
    fprintf(stderr, "%s at %lu ms\n", step, GetTickCount() - start);
    fflush(stderr);
  }
  // Each item's page in turn.
  void SavePages(HWND sheet, HWND tree, const std::vector<HTREEITEM>& items, const std::string& prefix) {
    for (HTREEITEM item : items) {
      Note(("select " + EntryText(tree, item)).c_str());
      // The selection is sent, not posted, so the sheet has handled it before its picture is
      // taken.
      TreeView_SelectItem(tree, item);
      Save(sheet, prefix + FileStem(EntryText(tree, item)));
    }
  }
  TSystem* system = nullptr;
  // Taken when the fixture is constructed, so the times printed by Note include the start of the
  // frame.
  DWORD start = GetTickCount();
  std::string folder;
  std::vector<std::string> taken;
};

// Not a test: the pictures that scripts/pref-shots.sh takes under Xvfb, as
// QV_SHOT_FOLDER\pref-*.bmp: the channel sheet's "Appearance" page with its
// "Colors" and "Font" pages, the preferences sheet on each page of its tree
// (the "Menu" page with a few tools) and the advanced tool options.
TEST_F(PrefPictures, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  folder = shots;
  Note("open");
  TIOWin* win = Open("pictures.chn");
  ASSERT_TRUE(win);
  // Both switches are on because the sheet has the "Colors" and "Font" pages only for a channel
  // with its own choices; together with "Appearance" they make the three pictures expected below.
  SetOwnColours(win->NcChannel(), 1, 1);
  Note("channel sheet");
  {
    TSheetDriver driver([&](HWND sheet) {
      Note("channel sheet shown");
      HWND tree = ncsheet::Tree(sheet);
      HTREEITEM appearance = ncsheet::Find(sheet, "Appearance");
      std::vector<HTREEITEM> items;
      if (appearance) {
        // The parent is added by hand and the walk starts at its first child; starting at
        // "Appearance" itself would also collect the siblings after it.
        items.push_back(appearance);
        TreeItems(tree, TreeView_GetChild(tree, appearance), items);
      }
      SavePages(sheet, tree, items, "channel-");
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    }, "Tellarc - Channel Properties #", kSheetWait);
    win->ShowChannelProperties(0);
  }
  EXPECT_EQ(3u, taken.size()) << "Appearance, Colors and Font";

  TToolEntry separator;
  separator.separator = 1;
  auto tool = [](const char* text, const char* command, const char* directory, const char* hint) {
    TToolEntry entry;
    entry.menuText = text;
    entry.command = command;
    entry.directory = directory;
    entry.hint = hint;
    entry.window = "Calculator";
    return entry;
  };
  ASSERT_TRUE(SaveToolEntries({tool("C&alculator\\tCtrl+K", "calc.exe", "C:\\windows", "Activate Calculator"),
                               tool("D&OS Session", "cmd.exe /k", "", "Activate DOS box"), separator,
                               tool("&Web page", "https://example.test/", "", "Open the web page"),
                               tool("&Start macro", "%start.qvm", "", "Run the start macro")}));
  // Remembered so that the channel sheet's pictures are not counted among those of the preferences
  // sheet.
  size_t before = taken.size();
  int advanced = 0;
  {
    TSheetDriver driver(
        [&](HWND sheet) {
          Note("preferences sheet shown");
          HWND tree = GetDlgItem(sheet, SheetTreeId);
          std::vector<HTREEITEM> items;
          TreeItems(tree, TreeView_GetRoot(tree), items);
          SavePages(sheet, tree, items, "");
          // The advanced options of the first tool, over the "Menu" page.
          HTREEITEM menu = FindItem(tree, "Menu");
          HWND page = TSheetDriver::Page(sheet, {IDC_TOOL_LIST, IDC_TOOL_ADVANCED});
          if (menu && page) {
            // SavePages has left the last page of the tree current, so "Menu" is selected again
            // before its button is used.
            TreeView_SelectItem(tree, menu);
            // The click opens a box; sending it would hold this thread until that box closed, and
            // the box could then be neither saved nor cancelled from here.
            PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TOOL_ADVANCED, BN_CLICKED),
                         (LPARAM)GetDlgItem(page, IDC_TOOL_ADVANCED));
            if (HWND box = TSheetDriver::WaitForBox("Tellarc - Advanced tool options", sheet)) {
              Save(box, "tool-advanced");
              advanced = 1;
              PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
              // The sheet is cancelled only once the box over it is gone.
              WaitFor([&] { return !IsWindow(box); });
            }
          }
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        "Tellarc - Preferences", kSheetWait);
    Note("preferences sheet");
    frame->ShowMenuPrefs();
  }
  EXPECT_LE(20u, taken.size() - before) << "a picture of each page";
  EXPECT_EQ(1, advanced);
  for (const std::string& name : taken) printf("picture: pref-%s.bmp\n", name.c_str());
}

}  // namespace
