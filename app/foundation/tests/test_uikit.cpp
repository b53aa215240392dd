// The UI kit: colour words resolve to the table's colours and brushes, the
// colour page and the font page apply what the user chose, the message
// dialog answers with the button pressed and grows for its text, and the
// help key reaches the help layer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <functional>
#include <string>
#include <vector>

#include "colours.h"
#include "fonts.h"
#include "msgdlg.h"
#include "pxhelp.h"
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_wait.h"

namespace {

// String ids of the colour items' names in the test's resources.
const int kFirstName = 3000;

// ------------------------------------------------ dialogs of this thread

// Runs steps on the visible dialog of this thread with the caption, from a
// thread timer, so a modal loop of the code under test is driven from
// inside; a step that answers false is tried again on the next tick.
class TOnDialog {
 public:
  typedef std::function<bool(HWND)> Step;
  // A thread timer's callback gets no pointer of its own, so the object registers itself in
  // current. Hence only one may exist at a time. It must be made before the modal call it is meant
  // to drive, since that call does not return until the dialog closes.
  explicit TOnDialog(std::string caption) : caption(std::move(caption)) {
    current = this;
    timer = SetTimer(0, 0, 20, Tick);
  }
  // The timer has no window to end with, so it is stopped by the id that SetTimer gave. Otherwise
  // it would go on ticking with no object behind it.
  ~TOnDialog() {
    KillTimer(0, timer);
    current = nullptr;
  }
  TOnDialog& Then(Step step) {
    steps.push_back(step);
    return *this;
  }
  // Lets a test check after the modal call that its steps really ran and succeeded.
  size_t Done() const { return next; }

 private:
  // Takes the first window that is visible, is of the system's dialog class and has the caption.
  // Hidden hosts are passed over by the visibility test. FALSE ends the enumeration, TRUE goes on
  // to the next window.
  static BOOL CALLBACK Find(HWND wnd, LPARAM param) {
    TOnDialog* self = (TOnDialog*)param;
    char name[16] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (IsWindowVisible(wnd) && !strcmp(name, "#32770") && WindowText(wnd) == self->caption) {
      self->found = wnd;
      return FALSE;
    }
    return TRUE;
  }
  // Runs at most one step per tick. A step may itself pump messages and let the timer fire again,
  // so busy keeps a second call out until the first has returned.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TOnDialog* self = current;
    if (!self || self->busy || self->next >= self->steps.size()) return;
    // The dialog of the previous tick may have closed since, so its handle must not be used again.
    self->found = 0;
    EnumThreadWindows(GetCurrentThreadId(), Find, (LPARAM)self);
    if (!self->found) return;
    self->busy = true;
    // Only a step that answers true is passed. One that answers false gets another try 20 ms
    // later, with the dialog looked up afresh.
    if (self->steps[self->next](self->found)) ++self->next;
    self->busy = false;
  }
  static TOnDialog* current;
  std::string caption;
  std::vector<Step> steps;
  size_t next = 0;
  bool busy = false;
  HWND found = 0;
  UINT_PTR timer;
};
TOnDialog* TOnDialog::current = nullptr;

// Sends BM_CLICK, so the button's command is handled before this returns. A missing button gives
// false, which makes TOnDialog repeat the step.
bool Click(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  if (!button) return false;
  SendMessageA(button, BM_CLICK, 0, 0);
  return true;
}

RECT WindowRectOf(HWND wnd) {
  RECT r = {};
  GetWindowRect(wnd, &r);
  return r;
}

// Closes the notices that the help layer shows for a help file that is
// not installed.
void CloseHelpNotices() {
  HWND notice;
  while ((notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr)) != 0) {
    DWORD pid = 0;
    GetWindowThreadProcessId(notice, &pid);
    // FindWindowA searches the whole desktop. A notice of another process cannot be destroyed from
    // here and would be found again and again, so the loop ends at it.
    if (pid != GetCurrentProcessId()) break;
    DestroyWindow(notice);
  }
}

DWORD HelpCount() {
  // Zeroed first, so that the count is 0 if no request was filled in.
  TPxHelpRequest request = {};
  PxLastHelp(&request);
  return request.count;
}

// A hidden dialog that holds a page, as a sheet would; deleted with its
// window, which takes the page with it.
HWND NewHost() {
  TModelessDlg* host = new TModelessDlg(MAKEINTRESOURCEA(100), nullptr);
  host->Run();
  return host->Handle();
}

// ------------------------------------------------------------ fixtures

class UiKit : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Fixed values for these three globals, so that no test depends on what an earlier one left.
    // The help test, for one, changes HelpKey.
    MsgDlgSound = 0;
    MsgDlgPointerToDefault = 0;
    HelpKey = VK_F1;
  }
  void TearDown() override {
    // Some tests have already called DoneUiKit themselves, so it has to bear a second call. It
    // comes before the base class takes down the application.
    DoneUiKit();
    CloseHelpNotices();
    AppTest::TearDown();
  }
};

// Six items with a table over them. The table works on the words array itself and not on a copy:
// SetEntry writes there, and changes a test makes there take effect.
struct TColours {
  enum { Count = 6 };
  int systemColors[Count] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE,
                             COLOR_GRAYTEXT};
  // In order: system colour, palette 4, own colour, palette 9 in bold, palette 12, and a system
  // colour that still carries palette bits. Later tests rely on these positions.
  DWORD words[Count] = {CWORD_DEFAULT, 4, CWORD_OWNCOLOR, 9 | CWORD_BOLD, 12, CWORD_DEFAULT | 3};
  TColorTable table;
  // The last argument is the item whose colour the table's brush takes. Item 0 has the Default
  // bit, so at first there is no brush object for it.
  TColours() { table.Init(Count, systemColors, 0); }
  ~TColours() { table.Free(); }
};

}  // namespace

// --------------------------------------------------------------- colours

TEST_F(UiKit, ColourWordsResolveToTheTablesColours) {
  // The order of precedence is Default, then own colour, then the palette number in the low bits.
  // Bold never alters the colour. The mixed rows set several bits at once to show which one wins.
  struct {
    const char* what;
    DWORD word;
    int systemColor;
    COLORREF own;
    COLORREF expected;
  } cases[] = {
      {"palette", 4, COLOR_WINDOW, 0, PALETTEINDEX(4)},
      {"palette, bold", 9 | CWORD_BOLD, COLOR_WINDOW, 0, PALETTEINDEX(9)},
      {"last palette colour", 19, COLOR_WINDOW, 0, PALETTEINDEX(19)},
      {"system colour", CWORD_DEFAULT, COLOR_HIGHLIGHT, 0, GetSysColor(COLOR_HIGHLIGHT)},
      {"system colour whatever the palette bits", CWORD_DEFAULT | 7, COLOR_WINDOWTEXT, 0, GetSysColor(COLOR_WINDOWTEXT)},
      {"system colour before own", CWORD_DEFAULT | CWORD_OWNCOLOR, COLOR_BTNFACE, RGB(1, 2, 3), GetSysColor(COLOR_BTNFACE)},
      {"own colour", CWORD_OWNCOLOR, COLOR_WINDOW, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)},
      {"own colour, bold", CWORD_OWNCOLOR | CWORD_BOLD | 5, COLOR_WINDOW, RGB(200, 10, 20), RGB(200, 10, 20)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    int systemColor = c.systemColor;
    DWORD word = c.word;
    TColorTable table;
    table.Init(1, &systemColor, 0);
    // Gives the table its words, so it must come before the colour is set and asked for.
    table.CreateBrushes(&word, nullptr);
    table.SetRgb(0, c.own);
    EXPECT_EQ(c.expected, table.Color(0));
    // Brushes are made from the words as they are then.
    table.CreateBrushes(&word, nullptr);
    if (c.word & CWORD_DEFAULT) {
      EXPECT_EQ(nullptr, table.Brush());
      // Windows lets a system colour number plus one stand for a brush handle. No GDI object is
      // made for it, which is why Brush() is null here.
      EXPECT_EQ((HBRUSH)(INT_PTR)(c.systemColor + 1), table.BrushHandle());
    } else {
      ASSERT_NE(nullptr, table.Brush());
      LOGBRUSH lb = {};
      ASSERT_NE(0, GetObjectA(table.BrushHandle(), sizeof lb, &lb));
      EXPECT_EQ((UINT)BS_SOLID, lb.lbStyle);
      EXPECT_EQ(c.expected, lb.lbColor);
    }
    table.Free();
    // Free leaves null pointers behind, so the table does not hold on to what it has released.
    EXPECT_EQ(nullptr, table.rgb);
    EXPECT_EQ(nullptr, table.Brush());
  }
}

TEST_F(UiKit, OverrideAndOwnEntriesOfTheTable) {
  TColours c;
  // Only item 2 is an own colour, so only its entry may be used. The small numbers elsewhere would
  // show up as odd colours if the table took them as well.
  COLORREF override[TColours::Count] = {1, 2, RGB(9, 8, 7), 4, 5, 6};
  c.table.CreateBrushes(c.words, override);
  EXPECT_EQ(RGB(9, 8, 7), c.table.Resolve(2, override));
  EXPECT_EQ(RGB(9, 8, 7), c.table.Color(2)) << "the override's colour is kept by the table";
  EXPECT_EQ(PALETTEINDEX(12), c.table.Color(4)) << "an override does not touch palette items";
  c.table.SetEntry(4, RGB(50, 60, 70));
  // The palette number stays in the low bits beneath the new flag, and the change arrives in the
  // caller's array.
  EXPECT_EQ((DWORD)(12 | CWORD_OWNCOLOR), c.words[4]);
  EXPECT_EQ(RGB(50, 60, 70), c.table.Color(4));
  // The brush item has the Default bit: the system colour stands for it.
  EXPECT_EQ((HBRUSH)(INT_PTR)(COLOR_WINDOW + 1), c.table.BrushHandle());
  // Overwriting the word drops its Default bit. Once CreateBrushes has run again, a real brush
  // with palette colour 2 replaces the system one.
  c.words[0] = 2;
  c.table.CreateBrushes(c.words, nullptr);
  LOGBRUSH lb = {};
  ASSERT_NE(0, GetObjectA(c.table.BrushHandle(), sizeof lb, &lb));
  EXPECT_EQ(PALETTEINDEX(2), lb.lbColor);
  // Out-of-range items resolve to nothing rather than reading past the words.
  EXPECT_EQ(0u, c.table.Color(TColours::Count));
  EXPECT_EQ(0u, c.table.Color(-1));
}

namespace {

// A colour page made hidden, its colour dialog answered by the test.
struct TTestColorDlg : TColorDlg {
  using TColorDlg::TColorDlg;
  // Stands in for the modal colour dialog. It notes the colour it was offered and then either
  // cancels with 0 or returns a chosen colour together with a changed custom colour.
  int AskColor(COLORREF& color, COLORREF* custom) override {
    asked = color;
    if (!answer) return 0;
    color = chosen;
    custom[0] = RGB(1, 1, 1);
    return 1;
  }
  int answer = 1;
  COLORREF chosen = RGB(10, 20, 30);
  COLORREF asked = 0;
};

// Holds what a colour page works on, and the page on a hidden host. The setup points into this
// same struct, so it must not be copied or moved and has to outlive the page window.
struct TColorPage {
  TColours colours;
  // Only item 4 may not use its system colour, and only item 0 may not be bold. The tests on
  // disabled and enabled boxes depend on that.
  int defaults[TColours::Count] = {1, 1, 1, 1, 0, 1};
  int bolds[TColours::Count] = {0, 1, 1, 1, 1, 1};
  // Each line begins with column and row, then the text; "select" starts at column 8 of row 0. A
  // null text ends the list. The last field is left at 0 for the example control to fill with the
  // length.
  TExampleLine lines[4] = {{0, 0, "normal", 1, 0, 0, 0}, {8, 0, "select", 2, 3, 1, 0}, {0, 1, "alarm", 3, 0, 0, 0},
                           {0, 0, nullptr, 0, 0, 0, 0}};
  COLORREF custom[16] = {};
  TColorSetup setup = {};
  HWND host = 0, wnd = 0;
  int modified = 0;
  TTestColorDlg* dlg = nullptr;

  explicit TColorPage(bool withBold = true, int height = -12) {
    // The words must be in the table before the page is built, as the page shows colours from the
    // start.
    colours.table.CreateBrushes(colours.words, nullptr);
    setup.font.lfHeight = height;
    setup.font.lfWeight = FW_NORMAL;
    setup.font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    strcpy(setup.font.lfFaceName, "Courier New");
    setup.table = &colours.table;
    setup.firstNameId = kFirstName;
    setup.defaultAllowed = defaults;
    // A null array means that the page offers no bold at all.
    setup.boldAllowed = withBold ? bolds : nullptr;
    setup.lines = lines;
    setup.customColors = custom;
    host = NewHost();
    dlg = new TTestColorDlg(TWin::GetWin(host), &modified, &setup);
    dlg->Run();
    wnd = dlg->Handle();
  }
  ~TColorPage() {
    // The host may already be gone. Destroying it takes the page along, so dlg is not deleted
    // here.
    if (IsWindow(host)) DestroyWindow(host);
  }
  HWND H() const { return wnd; }
  HWND Item(int id) const { return GetDlgItem(wnd, id); }
  // LB_SETCURSEL changes the selection without telling the parent, so the LBN_SELCHANGE of a real
  // click is sent by hand.
  void Choose(int item) {
    SendMessageA(Item(IDC_COLOR_ITEMS), LB_SETCURSEL, item, 0);
    SendMessageA(H(), WM_COMMAND, MAKEWPARAM(IDC_COLOR_ITEMS, LBN_SELCHANGE), (LPARAM)Item(IDC_COLOR_ITEMS));
  }
  TColor* Picker() const { return static_cast<TColor*>(TWin::GetWin(Item(IDC_COLOR_PICKER))); }
  TExample* Example() const { return static_cast<TExample*>(TWin::GetWin(Item(IDC_COLOR_EXAMPLE))); }
  // Sent straight to the picker, so neither the focus nor a dialog loop has a say in where the key
  // goes.
  void Key(int key) { SendMessageA(Item(IDC_COLOR_PICKER), WM_KEYDOWN, key, 0); }
};

}  // namespace

TEST_F(UiKit, ColourPageShowsTheItemsAndTheRememberedOne) {
  // A static member that outlives the page. Tests that rely on the first item set it back to 0.
  TColorDlg::LastItem = 2;
  TColorPage page;
  ASSERT_NE(nullptr, page.H());
  EXPECT_EQ(TColours::Count, (int)SendMessageA(page.Item(IDC_COLOR_ITEMS), LB_GETCOUNT, 0, 0));
  char name[64] = "";
  // Names come from consecutive string ids beginning at 3000, so item 3 is string 3003.
  SendMessageA(page.Item(IDC_COLOR_ITEMS), LB_GETTEXT, 3, (LPARAM)name);
  EXPECT_STREQ("Alarm", name);
  EXPECT_EQ(2, (int)SendMessageA(page.Item(IDC_COLOR_ITEMS), LB_GETCURSEL, 0, 0));
  EXPECT_EQ(2, page.dlg->Current());
  ASSERT_NE(nullptr, page.Picker());
  EXPECT_EQ(-1, page.Picker()->Selected()) << "an own colour shows no cell";
  page.Choose(4);
  EXPECT_EQ(4, TColorDlg::LastItem) << "the choice is remembered for the next page";
  // The grid has four columns, and its rows hold the palette colours 0-3, 12-15, 4-7 and 16-19.
  // Cell 4 is thus the first of the second row.
  EXPECT_EQ(4, page.Picker()->Selected()) << "palette colour 12 opens the second row";
  EXPECT_EQ(BST_UNCHECKED, (int)IsDlgButtonChecked(page.H(), IDC_COLOR_DEFAULT));
  EXPECT_FALSE(IsWindowEnabled(page.Item(IDC_COLOR_DEFAULT))) << "item 4 may not use its system colour";
  page.Choose(3);
  EXPECT_EQ(BST_CHECKED, (int)IsDlgButtonChecked(page.H(), IDC_COLOR_BOLD));
  EXPECT_TRUE(IsWindowEnabled(page.Item(IDC_COLOR_BOLD)));
  EXPECT_EQ(0, page.modified) << "looking changes nothing";
  TColorDlg::LastItem = 0;
}

// Arrows only move the cursor; Space makes the choice. In the third case Left and Up have no
// effect at cell 0, Right leads to 1 and Down to 5, which is palette colour 13. In the fourth, the
// fourth Right is lost at cell 3 and two Downs reach 11, colour 7.
TEST_F(UiKit, ColourPickerKeysChooseTheCell) {
  struct {
    const char* what;
    std::vector<int> keys;
    int cell;
    DWORD word;  // of item 1 afterwards, bold kept
  } cases[] = {
      {"End, Space: bottom right", {VK_END, VK_SPACE}, 15, 19},
      {"Home, Space", {VK_END, VK_HOME, VK_SPACE}, 0, 0},
      {"arrows stop at the edges", {VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SPACE}, 5, 13},
      {"right edge", {VK_HOME, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_SPACE}, 11, 7},
      {"no Space, no choice", {VK_END, VK_LEFT}, 8, 4},
  };
  TColorDlg::LastItem = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TColorPage page;
    page.Choose(1);
    page.colours.words[1] |= CWORD_BOLD;
    // The word was changed behind the picker's back, so it has to be told. The bold bit must
    // survive the choice of a cell.
    page.Picker()->Set(page.colours.words[1]);
    for (int key : c.keys) page.Key(key);
    EXPECT_EQ(c.cell, page.Picker()->Selected());
    EXPECT_EQ(c.word | CWORD_BOLD, page.colours.words[1]);
    EXPECT_EQ(c.keys.back() == VK_SPACE ? 1 : 0, page.modified);
  }
  // The temporary page lives until the end of this statement, so its window still exists when the
  // message arrives.
  EXPECT_EQ(DLGC_WANTARROWS, (int)SendMessageA(TColorPage().Item(IDC_COLOR_PICKER), WM_GETDLGCODE, 0, 0));
}

TEST_F(UiKit, ColourPickerMouseChoosesOnRelease) {
  TColorDlg::LastItem = 0;
  TColorPage page;
  page.Choose(5);  // Default: no cell selected
  ASSERT_EQ(-1, page.Picker()->Selected());
  HWND picker = page.Item(IDC_COLOR_PICKER);
  RECT client;
  GetClientRect(picker, &client);
  // The cell size the picker is expected to use, taken from its client area. The lambda aims at
  // the middle of a cell, so a rounding difference at the edges does not matter.
  int w = (client.right - 1) / 4, h = client.bottom / 4;
  auto at = [&](int column, int row) { return MAKELPARAM(column * w + w / 2, row * h + h / 2); };
  SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0));
  EXPECT_EQ(1, page.modified) << "the press when nothing was selected tells the page";
  EXPECT_EQ(-1, page.Picker()->Selected()) << "nothing chosen before the release";
  SendMessageA(picker, WM_MOUSEMOVE, MK_LBUTTON, at(1, 2));
  // Column 1 of row 2 is cell 2 * 4 + 1 = 9, which holds palette colour 5.
  EXPECT_EQ(9, page.Picker()->Cursor()) << "the cursor follows the pointer";
  SendMessageA(picker, WM_LBUTTONUP, 0, at(1, 2));
  EXPECT_EQ(9, page.Picker()->Selected());
  // Item 5 began as Default with palette bits 3. The choice replaces both.
  EXPECT_EQ(5u, page.colours.words[5]) << "palette colour 5, the Default dropped";
  // A release outside the grid chooses nothing.
  SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, at(3, 3));
  // Far to the right of and below the client area, as when the user drags away to abandon the
  // choice.
  SendMessageA(picker, WM_LBUTTONUP, 0, MAKELPARAM(client.right + 50, client.bottom + 50));
  EXPECT_EQ(9, page.Picker()->Selected());
  EXPECT_EQ(5u, page.colours.words[5]);
}

TEST_F(UiKit, ColourPageBoxesAndMoreChangeTheWordsInPlace) {
  TColorDlg::LastItem = 0;
  TColorPage page;
  page.Choose(1);
  // Default on, then off again.
  CheckDlgButton(page.H(), IDC_COLOR_DEFAULT, BST_CHECKED);
  // CheckDlgButton sets the mark without notifying the page, so the click is reported separately.
  SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_COLOR_DEFAULT, BN_CLICKED), (LPARAM)page.Item(IDC_COLOR_DEFAULT));
  // The palette number 4 stays underneath the Default bit. The picker shows no cell all the same,
  // because the system colour counts.
  EXPECT_EQ((DWORD)(4 | CWORD_DEFAULT), page.colours.words[1]);
  EXPECT_EQ(-1, page.Picker()->Selected());
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), page.colours.table.Color(1));
  EXPECT_EQ(1, page.modified);
  SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_COLOR_BOLD, BN_CLICKED), (LPARAM)page.Item(IDC_COLOR_BOLD));
  EXPECT_EQ((DWORD)(4 | CWORD_DEFAULT | CWORD_BOLD), page.colours.words[1]);
  // An own colour through the colour dialog, seeded with the item's colour.
  if (IsWindowEnabled(page.Item(IDC_COLOR_MORE))) {
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_COLOR_MORE, BN_CLICKED), (LPARAM)page.Item(IDC_COLOR_MORE));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), page.dlg->asked);
    // The own colour takes the place of Default, while bold and the palette number 4 are kept.
    EXPECT_EQ((DWORD)(4 | CWORD_OWNCOLOR | CWORD_BOLD), page.colours.words[1]) << "own colour, no Default";
    EXPECT_EQ(RGB(10, 20, 30), page.colours.table.Color(1));
    EXPECT_EQ(-1, page.Picker()->Selected());
    EXPECT_EQ(RGB(1, 1, 1), page.custom[0]) << "the custom colours go back to the setup";
    // A cell chosen afterwards drops the own colour.
    page.Key(VK_HOME);
    page.Key(VK_SPACE);
    // Home and Space choose cell 0. Palette colour 0 adds no bits, so bold is all that remains in
    // the word.
    EXPECT_EQ((DWORD)CWORD_BOLD, page.colours.words[1]);
    EXPECT_EQ(PALETTEINDEX(0), page.colours.table.Color(1));
    // A cancelled colour dialog changes nothing.
    page.dlg->answer = 0;
    // The flag stays set once something has changed, so it is cleared to see whether the cancelled
    // dialog sets it again.
    page.modified = 0;
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_COLOR_MORE, BN_CLICKED), (LPARAM)page.Item(IDC_COLOR_MORE));
    EXPECT_EQ((DWORD)CWORD_BOLD, page.colours.words[1]);
    EXPECT_EQ(0, page.modified);
  } else {
    EXPECT_FALSE(DisplayHasManyColors());
  }
  // The sheet's apply is accepted at once.
  NMHDR apply = {page.H(), 162, (UINT)PSN_APPLY};
  // 77 is a marker: the page must write 0 over it, the answer with which a property page accepts
  // PSN_APPLY.
  SetWindowLongPtrA(page.H(), DWLP_MSGRESULT, 77);
  SendMessageA(page.H(), WM_NOTIFY, 162, (LPARAM)&apply);
  EXPECT_EQ(0, (int)GetWindowLongPtrA(page.H(), DWLP_MSGRESULT));
}

TEST_F(UiKit, ColourPageWithoutBoldHidesTheBox) {
  // No bold array is passed, so the box must be hidden and BoldInUse must say no.
  TColorPage page(false);
  EXPECT_FALSE(IsWindowVisible(page.Item(IDC_COLOR_BOLD)));
  EXPECT_FALSE(page.dlg->BoldInUse());
}

TEST_F(UiKit, ColourExampleFindsTheItemUnderThePointer) {
  TColorDlg::LastItem = 0;
  // A height of -20 is more than the example allows, so that the limit to -13 can be seen.
  TColorPage page(true, -20);
  TExample* example = page.Example();
  ASSERT_NE(nullptr, example);
  EXPECT_EQ(-13, example->FontHeight()) << "the example font is kept small";
  // "select" has six characters. The setup left the field at 0.
  EXPECT_EQ(6, page.lines[1].length) << "the example fills in the lengths";
  // The positions below are built from the real cell size, because the font may turn out
  // differently on each system.
  int w = example->CharWidth(), h = example->LineHeight();
  // Text begins 5 pixels from the left and 2 from the top. "normal" fills columns 0 to 5 and
  // "select" 8 to 13, so column 9 hits the second and column 7 the gap. 0 means that no text was
  // hit.
  struct {
    const char* what;
    int x, y;
    int item;
  } cases[] = {
      {"first line", 5 + w / 2, 2 + h / 2, 1},
      {"second text on row 0", 5 + 9 * w + w / 2, 2 + h / 2, 2},
      {"row 1", 5 + 2 * w + w / 2, 2 + h + h / 2, 3},
      {"gap between texts", 5 + 7 * w, 2 + h / 2, 0},
      {"beyond the lines", 5 + 40 * w, 2 + 5 * h, 0},
      {"left margin", 3, 2 + h / 2, 0},
  };
  for (auto& c : cases) EXPECT_EQ(c.item, example->ItemAt(c.x, c.y)) << c.what;
  // A click selects the item in the list.
  SendMessageA(page.Item(IDC_COLOR_EXAMPLE), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5 + 2 * w, 2 + h + h / 2));
  SendMessageA(page.Item(IDC_COLOR_EXAMPLE), WM_LBUTTONUP, 0, MAKELPARAM(5 + 2 * w, 2 + h + h / 2));
  EXPECT_EQ(3, page.dlg->Current());
  EXPECT_EQ(3, (int)SendMessageA(page.Item(IDC_COLOR_ITEMS), LB_GETCURSEL, 0, 0));
  TColorDlg::LastItem = 0;
}

// ------------------------------------------------------------------ fonts

namespace {

// The low two bits of lfPitchAndFamily are the pitch. Names with '@' in front are the variants for
// vertical writing and are passed over. Returning 0 stops the enumeration at the first match, 1
// continues it.
int CALLBACK FirstFixed(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM out) {
  if ((font->lfPitchAndFamily & 3) != FIXED_PITCH || font->lfFaceName[0] == '@') return 1;
  *(LOGFONTA*)out = *font;
  return 0;
}

// A fixed-pitch face that the system has.
LOGFONTA FixedFace() {
  // Zeroed, so the face name stays empty if nothing matches. Callers check for that before they
  // use it.
  LOGFONTA lf = {};
  HDC screen = GetDC(0);
  EnumFontFamiliesA(screen, nullptr, (FONTENUMPROCA)FirstFixed, (LPARAM)&lf);
  ReleaseDC(0, screen);
  return lf;
}

}  // namespace

TEST_F(UiKit, WindowFontByNameAndItsBoldVariant) {
  HDC screen = GetDC(0);
  LOGFONTA fixed = FixedFace();
  ASSERT_NE(0, fixed.lfFaceName[0]) << "no fixed-pitch face installed";
  struct {
    // A face that does not exist must end in the stock SYSTEM_FIXED_FONT rather than in whatever
    // GDI would substitute.
    const char* face;
    bool found;
  } cases[] = {{fixed.lfFaceName, true}, {"No Such Face At All", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.face);
    TAppFont font;
    font.CreateByName(screen, c.face, FW_NORMAL);
    ASSERT_NE(nullptr, font.font);
    TEXTMETRICA tm = {};
    HGDIOBJ old = SelectObject(screen, font.font->GetHandle());
    GetTextMetricsA(screen, &tm);
    // The old font goes back into the screen's context before Free, because a font must not be
    // deleted while it is selected.
    SelectObject(screen, old);
    if (c.found) {
      EXPECT_STREQ(c.face, font.record.font.lfFaceName);
      EXPECT_EQ(12, font.record.font.lfHeight);
    } else {
      LOGFONTA stock = {};
      GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof stock, &stock);
      EXPECT_STREQ(stock.lfFaceName, font.record.font.lfFaceName);
      EXPECT_EQ(GetStockObject(SYSTEM_FIXED_FONT), (HGDIOBJ)font.font->GetHandle());
    }
    EXPECT_EQ(tm.tmExternalLeading, font.record.lineDistance);
    EXPECT_EQ(tm.tmAveCharWidth, font.charWidth);
    // A line is as high as the characters plus the distance between lines. The distance comes from
    // the font's external leading here.
    EXPECT_EQ(tm.tmExternalLeading + tm.tmHeight, font.lineHeight);
    ASSERT_NE(nullptr, font.boldFont);
    // There are two permitted outcomes: a separate bold font with the same average width, or the
    // normal font used for both. The pointers must agree with ownBold either way.
    if (font.ownBold) {
      EXPECT_NE(font.font, font.boldFont);
      old = SelectObject(screen, font.boldFont->GetHandle());
      TEXTMETRICA bold = {};
      GetTextMetricsA(screen, &bold);
      SelectObject(screen, old);
      EXPECT_EQ(tm.tmAveCharWidth, bold.tmAveCharWidth) << "bold keeps the columns";
    } else {
      EXPECT_EQ(font.font, font.boldFont);
    }
    font.Free();
    EXPECT_EQ(nullptr, font.font);
  }
  // A record with its own line distance keeps it.
  TFontRecord record = {fixed, 7};
  record.font.lfHeight = -16;
  record.font.lfWidth = 0;
  TAppFont font;
  font.Create(screen, record);
  EXPECT_EQ(7, font.record.lineDistance);
  TEXTMETRICA tm = {};
  HGDIOBJ old = SelectObject(screen, font.font->GetHandle());
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, old);
  EXPECT_EQ(7 + tm.tmHeight, font.lineHeight);
  font.Free();
  ReleaseDC(0, screen);
}

TEST_F(UiKit, KitFontsByFlagsAndTheirEnd) {
  HDC screen = GetDC(0);
  struct {
    // What is asked for, followed by which of the three fonts must then exist. The startup flags
    // give normal and bold but no system font.
    unsigned flags;
    bool system, normal, bold;
  } cases[] = {
      {APPFONT_STARTUP, false, true, true},
      {APPFONT_SYSTEM, true, false, false},
      {APPFONT_BOLD, false, false, true},
      {APPFONT_SYSTEM | APPFONT_NORMAL, true, true, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.flags);
    LOGFONTA lf = {};
    CreateAppFonts(screen, c.flags, &lf);
    EXPECT_EQ(8, lf.lfHeight);
    EXPECT_EQ(FW_NORMAL, lf.lfWeight);
    EXPECT_STREQ("MS Sans Serif", lf.lfFaceName);
    // 0x22 is variable pitch (2) together with the Swiss family (0x20).
    EXPECT_EQ(0x22, lf.lfPitchAndFamily);
    EXPECT_EQ(c.system, KitFonts.systemFont != nullptr);
    EXPECT_EQ(c.normal, KitFonts.normalFont != nullptr);
    EXPECT_EQ(c.bold, KitFonts.boldFont != nullptr);
    if (c.system) {
      EXPECT_EQ(GetStockObject(SYSTEM_FONT), (HGDIOBJ)KitFonts.systemFont->GetHandle());
      // A stock object belongs to the system, so the wrapper must not claim it.
      EXPECT_EQ(0, KitFonts.systemFont->IsOwner());
    }
    // With both fonts present the dialog font depends on the shell: normal under the new one, bold
    // under the old. With only one of them, that one is taken, and with neither the dialog font is
    // not checked.
    if (c.normal && c.bold) {
      TSystem* system = TSystem::GetSystem();
      EXPECT_EQ(system && system->NewShell() ? KitFonts.normalFont : KitFonts.boldFont, KitFonts.dialogFont);
    } else if (c.normal || c.bold) {
      EXPECT_EQ(c.normal ? KitFonts.normalFont : KitFonts.boldFont, KitFonts.dialogFont);
    }
    if (KitFonts.dialogFont) EXPECT_GT(KitFonts.dialogHeight, 0);
    // Each case starts from nothing, so all fonts, the dialog font among them, have to be null
    // after this.
    DoneUiKit();
    EXPECT_EQ(nullptr, KitFonts.systemFont);
    EXPECT_EQ(nullptr, KitFonts.normalFont);
    EXPECT_EQ(nullptr, KitFonts.boldFont);
    EXPECT_EQ(nullptr, KitFonts.dialogFont);
  }
  ReleaseDC(0, screen);
}

TEST_F(UiKit, SizeListOfAFace) {
  struct TFace {
    // At 72 dpi a point is one pixel, so the same number serves as height and as expected list
    // entry.
    int points;  // at 72 dpi, so points and pixels agree
    int weight;
    int italic;
  };
  struct {
    const char* what;
    DWORD type;
    std::vector<TFace> fonts;
    std::vector<std::string> listed;
    // The size that arrives in the edit: the first one enumerated, not the smallest. In the first
    // case 15 comes first and goes to the edit, although the list begins with 9.
    int edit;
  } cases[] = {
      {"raster sizes in any order", RASTER_FONTTYPE, {{15, 400, 0}, {9, 400, 0}, {12, 400, 0}}, {"9", "12", "15"}, 15},
      {"bold, italic and twice are left out",
       RASTER_FONTTYPE,
       {{10, 400, 0}, {8, 700, 0}, {11, 400, 1}, {10, 400, 0}, {6, 400, 0}},
       {"6", "10"},
       10},
      {"TrueType lists the usual sizes",
       TRUETYPE_FONTTYPE,
       {{15, 400, 0}},
       {"8", "9", "10", "11", "12", "13", "14", "16", "18", "20"},
       -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedDlg<TModelessDlg> host(MAKEINTRESOURCEA(100), nullptr);
    ASSERT_NE(nullptr, host.H());
    TFontListBox faces(&host.dlg, 101);
    TListBox sizes(&host.dlg, 102, 0);
    TSpinEdit edit(&host.dlg, 103, 0);
    // A marker that tells an untouched edit from a written one. The TrueType case expects it to be
    // still there.
    SetDlgItemTextA(host.H(), 103, "-1");
    // Has to come before the enumeration. It sets the resolution and the edit that takes the first
    // size.
    faces.ResetSizes(72, &edit);
    for (auto& f : c.fonts) {
      LOGFONTA lf = {};
      lf.lfHeight = f.points;
      lf.lfWeight = f.weight;
      lf.lfItalic = (BYTE)f.italic;
      TEXTMETRICA tm = {};
      tm.tmHeight = f.points;
      tm.tmExternalLeading = f.points / 5;
      // Called directly with made-up fonts in place of GDI's enumeration, and like there an answer
      // of 0 stops it.
      if (!TFontListBox::EnumSizeProc(&lf, &tm, c.type, (LPARAM)&faces)) break;
    }
    // Only now is the list filled. That is why sizes can come in any order and still be listed in
    // ascending order.
    faces.ListSizes(&sizes);
    std::vector<std::string> listed;
    for (int i = 0; i < sizes.Count(); ++i) {
      char text[16] = "";
      sizes.GetSel(i, text);
      listed.push_back(text);
      EXPECT_EQ((unsigned long)-1, sizes.GetItemData(i));
    }
    EXPECT_EQ(c.listed, listed);
    // Read as a signed number, or the marker -1 would not come back as such.
    BOOL ok = FALSE;
    EXPECT_EQ(c.edit, (int)GetDlgItemInt(host.H(), 103, &ok, TRUE)) << "the first size goes to the edit";
    if (c.type == RASTER_FONTTYPE) {
      EXPECT_EQ(c.fonts[0].points, faces.PixelHeight(c.fonts[0].points, 72));
    }
    // With 96 dpi, 99 points are 99 * 96 / 72 = 132 pixels. The 36 is half of 72 and rounds the
    // division.
    EXPECT_EQ((99 * 96 + 36) / 72, faces.PixelHeight(99, 96)) << "a size the face does not have";
  }
  // Points from pixels, rounded.
  EXPECT_EQ(9, PixelsToPoints(12, 96));
  EXPECT_EQ(10, PixelsToPoints(13, 96));
  EXPECT_EQ(12, PixelsToPoints(16, 96));
}

namespace {

// A font page with the data it works on. CreateFontDlg is given the addresses of these members, so
// the struct must stay in place for as long as the page window lives.
struct TFontPage {
  TFontRecord record = {};
  TFontRecord before = {};
  int modified = 0;
  int size = 0;
  const char* samples[2] = {"AaBbCcDdEe 12345", "XxYyZz h'0 !&@=;"};
  TFontDlg* dlg = nullptr;
  HWND host = 0, wnd = 0;
  explicit TFontPage(const LOGFONTA& face) {
    record.font = face;
    // Only the face is taken over from the caller; the rest is set to known values. A negative
    // height means the height of the characters, here 16 pixels.
    record.font.lfHeight = -16;
    record.font.lfWidth = 0;
    record.font.lfWeight = FW_NORMAL;
    record.font.lfItalic = 0;
    record.lineDistance = 2;
    // A copy for comparison, taken before the page can write to the record.
    before = record;
    host = NewHost();
    dlg = CreateFontDlg(TWin::GetWin(host), &modified, &record, samples, &size, 0, "fontpage.hlp");
    wnd = dlg->Handle();
  }
  ~TFontPage() {
    if (IsWindow(host)) DestroyWindow(host);
  }
  HWND H() const { return wnd; }
  HWND Item(int id) const { return GetDlgItem(wnd, id); }
  int Value(int id) const {
    BOOL ok = FALSE;
    return (int)GetDlgItemInt(H(), id, &ok, TRUE);
  }
  // Plays the property sheet: sends the page a notification directly, with the page itself named
  // as the sender.
  void Notify(int code) {
    NMHDR hdr = {H(), 162, (UINT)code};
    SendMessageA(H(), WM_NOTIFY, 162, (LPARAM)&hdr);
  }
};

}  // namespace

TEST_F(UiKit, FontPageAppliesTheChoiceOnlyOnApply) {
  // A dialog is not created if the window class of one of its controls is unknown, so this comes
  // before the first page.
  TSpinBut::Register();
  LOGFONTA face = FixedFace();
  ASSERT_NE(0, face.lfFaceName[0]);
  {
    TFontPage page(face);
    ASSERT_NE(nullptr, page.H());
    EXPECT_EQ(12, page.Value(IDC_FONT_SIZE)) << "16 pixels at 96 dpi";
    EXPECT_EQ(2, page.Value(IDC_FONT_DISTANCE));
    EXPECT_EQ(0, page.modified) << "starting changes nothing";
    char chosen[LF_FACESIZE] = "";
    HWND faces = page.Item(IDC_FONT_FACES);
    int sel = (int)SendMessageA(faces, LB_GETCURSEL, 0, 0);
    ASSERT_GE(sel, 0) << "the record's face is selected";
    SendMessageA(faces, LB_GETTEXT, sel, (LPARAM)chosen);
    EXPECT_STREQ(face.lfFaceName, chosen);
    ASSERT_GT((int)SendMessageA(page.Item(IDC_FONT_SIZES), LB_GETCOUNT, 0, 0), 0);
    // A size from the list: line distance from that font, size to the caller.
    SendMessageA(page.Item(IDC_FONT_SIZES), LB_SETCURSEL, 0, 0);
    // The notification is sent by hand because LB_SETCURSEL does not send one.
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZES, LBN_SELCHANGE), (LPARAM)page.Item(IDC_FONT_SIZES));
    char text[16] = "";
    SendMessageA(page.Item(IDC_FONT_SIZES), LB_GETTEXT, 0, (LPARAM)text);
    int points = atoi(text);
    EXPECT_EQ(points, page.Value(IDC_FONT_SIZE));
    EXPECT_EQ(points, page.size);
    // The page's working copy. Building the same font from it gives the external leading that the
    // page should now show as line distance.
    LOGFONTA expect = page.dlg->Working().font;
    HDC screen = GetDC(0);
    HFONT font = CreateFontIndirectA(&expect);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(0, screen);
    EXPECT_EQ(tm.tmExternalLeading, page.Value(IDC_FONT_DISTANCE));
    EXPECT_EQ(1, page.modified);
    // Bold and italic.
    CheckDlgButton(page.H(), IDC_FONT_BOLD, BST_CHECKED);
    // The check mark set above does not notify the page, so the click follows as a message of its
    // own. Italic is done the same way.
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_FONT_BOLD, BN_CLICKED), (LPARAM)page.Item(IDC_FONT_BOLD));
    CheckDlgButton(page.H(), IDC_FONT_ITALIC, BST_CHECKED);
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_FONT_ITALIC, BN_CLICKED), (LPARAM)page.Item(IDC_FONT_ITALIC));
    // The line distance typed in.
    SetDlgItemTextA(page.H(), IDC_FONT_DISTANCE, "5");
    EXPECT_EQ(5, page.dlg->Working().lineDistance);
    // So far the choices exist only in the page's working copy; the caller's record is still the
    // one saved at the start.
    EXPECT_EQ(0, memcmp(&page.before, &page.record, sizeof page.record)) << "nothing applied yet";
    // The page's help file while it is active.
    TApp::GetApp()->SetHelpFile((char*)"program.hlp");
    page.Notify(PSN_SETACTIVE);
    EXPECT_STREQ("fontpage.hlp", TApp::GetApp()->GetHelpFile());
    page.Notify(PSN_KILLACTIVE);
    EXPECT_STREQ("program.hlp", TApp::GetApp()->GetHelpFile());
    TApp::GetApp()->SetHelpFile(nullptr);
    page.Notify(PSN_APPLY);
    EXPECT_EQ(FW_BOLD, page.record.font.lfWeight);
    EXPECT_EQ(1, page.record.font.lfItalic);
    EXPECT_EQ(5, page.record.lineDistance);
    EXPECT_EQ(-expect.lfHeight, -page.record.font.lfHeight);
    EXPECT_STREQ(face.lfFaceName, page.record.font.lfFaceName);
  }
  {
    // Closed without apply: the record stays.
    TFontPage page(face);
    // The size reaches the caller at once through its own variable, even for a page that is never
    // applied. Only the record waits for apply.
    SetDlgItemTextA(page.H(), IDC_FONT_SIZE, "30");
    CheckDlgButton(page.H(), IDC_FONT_BOLD, BST_CHECKED);
    SendMessageA(page.H(), WM_COMMAND, MAKEWPARAM(IDC_FONT_BOLD, BN_CLICKED), (LPARAM)page.Item(IDC_FONT_BOLD));
    EXPECT_EQ(30, page.size);
    // Destroys the page without a PSN_APPLY, as a cancelled sheet would. The host remains and is
    // removed by the destructor of TFontPage.
    DestroyWindow(page.H());
    EXPECT_EQ(0, memcmp(&page.before, &page.record, sizeof page.record));
  }
}

// ---------------------------------------------------------- message dialog

TEST_F(UiKit, MessageDialogAnswersWithTheButtonPressed) {
  // Template, button to press, expected answer and the control that holds the icon. 12 goes with
  // the question mark, 13 with the exclamation mark and 14 with the asterisk. The button's id is
  // also the dialog's answer.
  struct {
    const char* templ;
    int button;
    int expected;
    int iconId;
  } cases[] = {
      {"COMMERRDLG", 8, 8, 13},          {"ASKREPL1DLG", 7, 7, 12},    {"ASKREPL2DLG", 5, 5, 12},
      {"ASKSAVEDLG", IDCANCEL, 2, 13},   {"DELBUTDLG", 6, 6, 12},      {"DIAGNOSDLG", IDOK, 1, 14},
      {"EXISTSDLG", 7, 7, 13},           {"LOGEXISTSDLG", 545, 545, 12}, {"LOGEXISTSDLG", 548, 548, 12},
      {"RETRYLOGDLG", 4, 4, 12},         {"SENDMSGDLG", 6, 6, 13},     {"YESNOCANCELDLG", 2, 2, 12},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(c.button));
    std::string text, shown;
    HICON icon = 0;
    TOnDialog on("Title of the test");
    on.Then([&](HWND dlg) {
      shown = ItemText(dlg, IDC_MSG_TEXT);
      // Text and icon are read before the click, because the dialog's controls are gone once the
      // call returns.
      TStaticIcon* place = static_cast<TStaticIcon*>(TWin::GetWin(GetDlgItem(dlg, c.iconId)));
      icon = place ? place->GetIcon() : 0;
      return Click(dlg, c.button);
    });
    LoopGuard guard(60000);
    // The arguments after the format are filled in as with printf, which the shown text confirms.
    int result = ShowMsgDlg(c.templ, 0, 0, "Title of the test", 0, "Channel %d: %s", 7, "gone");
    EXPECT_EQ(c.expected, result);
    // One step done means that the result came from the click and not from the dialog closing in
    // some other way.
    EXPECT_EQ(1u, on.Done());
    EXPECT_EQ("Channel 7: gone", shown);
    EXPECT_EQ(::LoadIconA(0, c.iconId == 12 ? IDI_QUESTION : c.iconId == 13 ? IDI_EXCLAMATION : IDI_ASTERISK), icon);
  }
}

TEST_F(UiKit, MessageDialogFocusesTheDefaultButtonAndCutsLongTexts) {
  HWND focus = 0, expected = 0;
  std::string shown;
  TOnDialog on("Tellarc");
  on.Then([&](HWND dlg) {
    expected = GetDlgItem(dlg, 7);
    // Another test program may have taken the activation meanwhile; coming
    // back, the dialog restores the focus it saved.
    SetActiveWindow(dlg);
    focus = GetFocus();
    shown.resize(4096);
    // The buffer is made larger than the text and then cut to the number of characters copied.
    // Without the cut, the comparison would fail on the zeros behind the text.
    shown.resize(GetDlgItemTextA(dlg, IDC_MSG_TEXT, &shown[0], (int)shown.size()));
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  // Longer than the dialog's limit, so exactly MsgDlgTextSize characters may arrive.
  std::string longText(3000, 'x');
  LoopGuard guard(60000);
  // 7 names the default button, the one that must have the focus. The step closes with IDCANCEL so
  // that the answer is not the default's.
  EXPECT_EQ(IDCANCEL, ShowMsgDlg("YESNOCANCELDLG", 0, 0, "Tellarc", 7, "%s", longText.c_str()));
  EXPECT_EQ(expected, focus);
  EXPECT_EQ(std::string(MsgDlgTextSize, 'x'), shown);
}

TEST_F(UiKit, MessageDialogGrowsForLongTexts) {
  // Four rectangles and nothing else, so two of these can be compared as plain memory.
  struct TSeen {
    RECT window, text, frame, button;
  };
  // Each call shows a new dialog, measures it while it is open and closes it with button 8.
  auto show = [&](const std::string& text) {
    TSeen seen = {};
    TOnDialog on("Growing");
    on.Then([&](HWND dlg) {
      seen = {WindowRectOf(dlg), WindowRectOf(GetDlgItem(dlg, IDC_MSG_TEXT)), WindowRectOf(GetDlgItem(dlg, IDC_MSG_FRAME)),
              WindowRectOf(GetDlgItem(dlg, 8))};
      return Click(dlg, 8);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(8, ShowMsgDlg("COMMERRDLG", 0, 0, "Growing", 0, "%s", text.c_str()));
    return seen;
  };
  // The empty text stands for the size of the template. All growth below is measured against it.
  TSeen empty = show("");
  TSeen shortText = show("Short.");
  EXPECT_EQ(0, memcmp(&empty, &shortText, sizeof empty)) << "a short text leaves the template's size";
  std::string words;
  // Text with blanks, so that it can be broken into lines and the dialog has a reason to grow
  // downward after widening.
  for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + " ";
  TSeen grown = show(words);
  // The growth in width and height. The text field must grow by both, the frame is checked for
  // height.
  int dx = (grown.window.right - grown.window.left) - (empty.window.right - empty.window.left);
  int dy = (grown.window.bottom - grown.window.top) - (empty.window.bottom - empty.window.top);
  EXPECT_GT(dx, 0) << "widened first";
  EXPECT_GT(dy, 0) << "then grown downward";
  EXPECT_EQ(dx, (grown.text.right - grown.text.left) - (empty.text.right - empty.text.left));
  EXPECT_EQ(dy, (grown.text.bottom - grown.text.top) - (empty.text.bottom - empty.text.top));
  EXPECT_EQ(dy, (grown.frame.bottom - grown.frame.top) - (empty.frame.bottom - empty.frame.top));
  // The button moves with the dialog's growth: down by dy, right by dx / 2,
  // relative to the dialog that keeps its centre.
  EXPECT_EQ(empty.button.top - empty.window.top + dy, grown.button.top - grown.window.top);
  EXPECT_EQ(empty.button.left - empty.window.left + dx / 2, grown.button.left - grown.window.left);
  int oldCentre = (empty.window.top + empty.window.bottom) / 2, newCentre = (grown.window.top + grown.window.bottom) / 2;
  // An odd growth cannot be split evenly between top and bottom, so one pixel of difference is
  // allowed.
  EXPECT_LE(abs(oldCentre - newCentre), 1);
}

TEST_F(UiKit, MessageDialogPlacesItselfAboveOrBelowALine) {
  int screen = GetSystemMetrics(SM_CYSCREEN);
  // The dialog goes with its top at yBelow if it fits there. Otherwise its bottom goes to yAbove,
  // and if that would push it off the screen, its top goes to 0. With yAbove at 10 it would begin
  // above the screen, hence the 0 in the third case.
  struct {
    const char* what;
    int yAbove, yBelow;
    int top;      // -1: bottom at yAbove
    int keepTop;  // 1: the template's place
  } cases[] = {
      {"below with room", 300, 100, 100, 0},
      {"no room below: above", 300, screen - 20, -1, 0},
      {"above a line near the top: at the top", 10, screen - 20, 0, 0},
      {"nothing given", MsgDlgNoPos, MsgDlgNoPos, 0, 1},
  };
  RECT plain = {};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RECT seen = {};
    TOnDialog on("Placed");
    on.Then([&](HWND dlg) {
      seen = WindowRectOf(dlg);
      return Click(dlg, 8);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(8, ShowMsgDlgEx("COMMERRDLG", 0, c.yAbove, c.yBelow, 0, "Placed", 0, "Text"));
    if (c.keepTop) {
      plain = seen;
      continue;
    }
    if (c.top == -1)
      EXPECT_EQ(c.yAbove, seen.bottom);
    else
      EXPECT_EQ(c.top, seen.top);
  }
  // Filled in only by the case without positions, so this proves that the case ran and saw a real
  // window.
  EXPECT_NE(0, plain.bottom);
}

namespace {

// The main window that receives the help command of the help key.
struct TMainWin : TModelessDlg {
  TMainWin() : TModelessDlg(MAKEINTRESOURCEA(100), nullptr) {}
  // Counts the help command and then lets the base class handle it as usual.
  int Command(int id, unsigned code) override {
    if (id == IDC_MSG_HELP) ++helpCommands;
    return TModelessDlg::Command(id, code);
  }
  int helpCommands = 0;
};

}  // namespace

TEST_F(UiKit, HelpButtonAndHelpKeyGoThroughTheHelpLayer) {
  // This installs the hook for the help key, without which the key cases below would do nothing.
  InitUiKit(UIKIT_STARTUP);
  ASSERT_NE(nullptr, HelpHookHandle());
  EXPECT_EQ(1, TApp::GetApp()->Use3D());
  TMainWin main;
  main.Run();
  ASSERT_NE(nullptr, main.Handle());
  Own(main.Handle());
  // The help command goes to the window registered here, so it must be set before a key is tried.
  TApp::GetApp()->SetMainWin(&main);
  TApp::GetApp()->SetHelpFile((char*)"uikit.hlp");

  // The help button asks for the dialog's help context.
  DWORD before = HelpCount();
  TOnDialog on("Diagnostics");
  on.Then([&](HWND dlg) { return Click(dlg, IDC_MSG_HELP); })
      .Then([&](HWND dlg) {
        // Waits until the request has reached the help layer. As long as the count is unchanged
        // the step answers false and is tried again, so OK cannot close the dialog too early.
        if (HelpCount() == before) return false;
        return Click(dlg, IDOK);
      });
  {
    LoopGuard guard(60000);
    // 4711 is the help context of this dialog and must come out unchanged as the data of the
    // request.
    EXPECT_EQ(IDOK, ShowMsgDlg("DIAGNOSDLG", 0, 4711, "Diagnostics", 0, "Check"));
  }
  TPxHelpRequest request = {};
  ASSERT_TRUE(PxLastHelp(&request));
  EXPECT_EQ(before + 1, request.count);
  EXPECT_EQ((UINT)HELP_CONTEXT, request.command);
  EXPECT_EQ(4711u, request.data);
  // Searched for within the name, because a path may stand in front of it.
  EXPECT_NE(nullptr, strstr(request.file, "uikit.hlp"));
  CloseHelpNotices();

  // The help key in a dialog of the class library: to the main window.
  struct {
    const char* what;
    int helpKey;
    int key;
    int commands;
    int eaten;
  } cases[] = {
      {"F1 is the help key", VK_F1, VK_F1, 1, 1},
      {"another help key", VK_F2, VK_F2, 1, 1},
      {"F1 beside another help key only swallows", VK_F2, VK_F1, 0, 1},
      {"any other key", VK_F1, 'A', 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    HelpKey = c.helpKey;
    main.helpCommands = 0;
    TWin::bEatHelpMessage = 0;
    // -1 remains if the step never got as far as the filter.
    int eaten = -1;
    TOnDialog keys("Keys");
    keys.Then([&](HWND dlg) {
          SetActiveWindow(dlg);
          // Another program may hold the activation. Then the step is tried again on the next
          // tick.
          if (GetActiveWindow() != dlg) return false;
          HWND target = GetFocus() ? GetFocus() : dlg;
          TWin::bEatHelpMessage = 0;
          MSG msg = {target, WM_KEYDOWN, (WPARAM)c.key, 1, 0, {0, 0}};
          // What the dialog's loop asks the filters for each message.
          CallMsgFilterA(&msg, MSGF_DIALOGBOX);
          eaten = TWin::bEatHelpMessage;
          // Cleared after it has been noted, so that it cannot swallow a help message later in
          // this dialog.
          TWin::bEatHelpMessage = 0;
          return true;
        })
        .Then([&](HWND dlg) {
          // The help command is posted to the main window.
          MSG msg;
          while (PeekMessageA(&msg, main.Handle(), 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
          // Reached only after the main window's waiting messages have been dispatched, so the
          // count checked after the call is complete.
          return Click(dlg, 8);
        });
    LoopGuard guard(60000);
    EXPECT_EQ(8, ShowMsgDlg("COMMERRDLG", 0, 0, "Keys", 0, "Press"));
    EXPECT_EQ(c.commands, main.helpCommands);
    EXPECT_EQ(c.eaten, eaten);
  }

  // A dialog that is none of the class library's is left alone.
  struct TPlain {
    // A bare dialog procedure with no object of the class library behind it. It receives the
    // address for its result through the init parameter and keeps it in a static variable, so only
    // one such dialog may be open at a time.
    static INT_PTR CALLBACK Proc(HWND dlg, UINT message, WPARAM, LPARAM param) {
      static int* seen;
      if (message == WM_INITDIALOG) {
        seen = (int*)param;
        // A timer puts the check off until the dialog is set up and its loop is running.
        SetTimer(dlg, 1, 20, nullptr);
        return TRUE;
      }
      if (message == WM_TIMER) {
        // Stopped at once, so the check runs only one time.
        KillTimer(dlg, 1);
        SetActiveWindow(dlg);
        MSG msg = {dlg, WM_KEYDOWN, VK_F1, 1, 0, {0, 0}};
        TWin::bEatHelpMessage = 0;
        CallMsgFilterA(&msg, MSGF_DIALOGBOX);
        *seen = TWin::bEatHelpMessage;
        // 77 shows that the dialog ended here and not through a failed creation.
        EndDialog(dlg, 77);
        return TRUE;
      }
      return FALSE;
    }
  };
  HelpKey = VK_F1;
  main.helpCommands = 0;
  int plainEaten = -1;
  {
    LoopGuard guard(60000);
    EXPECT_EQ(77, DialogBoxParamA(GetModuleHandleA(0), "COMMERRDLG", 0, TPlain::Proc, (LPARAM)&plainEaten));
  }
  // Any command posted by mistake would still be waiting, so the queue is emptied before the
  // counter is checked.
  MSG msg;
  while (PeekMessageA(&msg, main.Handle(), 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(0, plainEaten);
  EXPECT_EQ(0, main.helpCommands);
  HelpKey = VK_F1;
  // The main window is a local variable, so the application must forget its address before the
  // test returns.
  TApp::GetApp()->SetMainWin(nullptr);
  TApp::GetApp()->SetHelpFile(nullptr);
  DoneUiKit();
  // DoneUiKit must have removed the hook, or it would go on filtering keys in later tests.
  EXPECT_EQ(nullptr, HelpHookHandle());
}
