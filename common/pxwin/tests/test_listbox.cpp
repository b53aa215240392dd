// List boxes and check lists: filling from a data source, the selection
// handed back to the source, the list box operations, the integral height,
// the old-look frame, and the check list's clicks, keys and drawing.
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_listbox_res.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pxdlg.h"
#include "pxlist.h"

namespace {

struct Item {
  std::string text;
  unsigned long data;
};

// Pairs compare member by member, so a whole box can be checked against its expected contents with
// one EXPECT_EQ.
typedef std::vector<std::pair<std::string, unsigned long>> Contents;

// What the box holds: each item's text and data.
Contents BoxContents(HWND list) {
  Contents c;
  int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    // The length leaves out the terminator that LB_GETTEXT also writes, and the string's own
    // terminator position takes it. An error gives -1, which becomes an empty text.
    int len = (int)SendMessageA(list, LB_GETTEXTLEN, i, 0);
    std::string text(len > 0 ? len : 0, '\0');
    if (len > 0)
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)&text[0]);
    c.push_back({text, (unsigned long)SendMessageA(list, LB_GETITEMDATA, i, 0)});
  }
  return c;
}

// Brings a source's items into the form BoxContents returns, in the order given.
Contents Expect(const std::vector<Item>& items) {
  Contents c;
  for (const Item& i : items)
    c.push_back({i.text, i.data});
  return c;
}

// Works on the window directly and so bypasses the list object and its source. A sorted box still
// sorts, as LB_ADDSTRING places each text itself.
void Fill(HWND list, const std::vector<const char*>& texts) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const char* t : texts)
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t);
}

// A source over a vector, recording what the list asks of it.
class TVecData : public TListData {
public:
  // The base gets the address of the selection variable. It may be null, and then the list neither
  // stores nor restores a selection.
  TVecData(int* sel, std::vector<Item> all) : TListData(sel), items(std::move(all)) {}

  // Starts a walk over the items and returns 0 when there are none. With three items pos goes 0,
  // 1, 2, and the next NextItem returns 0 and stays on the last one.
  int FirstItem() override {
    firstCalls++;
    pos = 0;
    return !items.empty();
  }
  int NextItem() override {
    // Adds to pos instead of subtracting from the size, because the size is unsigned and 0 - 1
    // would wrap for an empty vector.
    if (pos + 1 >= items.size())
      return 0;
    pos++;
    return 1;
  }
  void GetItemText(char* text, int size) override {
    sizes.push_back(size);
    snprintf(text, size, "%s", items[pos].text.c_str());
  }
  unsigned long GetItemData() override { return items[pos].data; }
  void Selected(char* text, unsigned long data) override {
    // The text is copied here. The pointer is kept only so that a test can compare which buffer
    // was handed over.
    selected.push_back({text, data});
    selectedBuffer = text;
  }

  std::vector<Item> items;
  size_t pos = 0;
  int firstCalls = 0;
  std::vector<int> sizes;
  Contents selected;
  char* selectedBuffer = nullptr;
};

// The data values differ from the indexes, so a mix-up of the two shows in the checks.
const std::vector<Item> kABC = {{"A", 100}, {"B", 200}, {"C", 300}};

// A hidden modeless dialog from the test's template, destroyed at the end
// of the scope. It records the commands that reach it.
class TRecDlg : public TModelessDlg {
public:
  explicit TRecDlg(TControlMap* map) : TModelessDlg(MAKEINTRESOURCEA(IDD_LISTS), nullptr, map) {}
  // Notes the command and then lets the base handle it, so the recording changes nothing in the
  // dialog's behaviour.
  int Command(int id, unsigned code) override {
    commands.push_back({id, code});
    return TModelessDlg::Command(id, code);
  }
  // The commands with the given notification code.
  std::vector<int> With(unsigned code) const {
    // Returns the control ids in the order they came. Repeats are kept, so the tests can count
    // notifications.
    std::vector<int> ids;
    for (auto& c : commands)
      if (c.second == code)
        ids.push_back(c.first);
    return ids;
  }
  std::vector<std::pair<int, unsigned>> commands;
};

struct Dlg : ScopedDlg<TRecDlg> {
  explicit Dlg(TControlMap* map = nullptr) : ScopedDlg<TRecDlg>(map) {}
  // Shown and painted: the lists draw their lines from now on.
  void Show() {
    // Shown without activation, so the dialog does not take the focus. UpdateWindow paints at
    // once, which keeps this first drawing out of a later log.
    ShowWindow(H(), SW_SHOWNOACTIVATE);
    UpdateWindow(H());
  }
};

// Calls the library makes to draw, for one window's contexts or one given
// context.
struct Draw {
  // The replaced functions are plain functions without an object, so the log and both filters live
  // in function statics that they can all reach.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static HWND& Wnd() {
    static HWND wnd;
    return wnd;
  }
  static HDC& Dc() {
    static HDC dc;
    return dc;
  }
  static bool Mine(HDC dc) {
    // Each filter counts only when it is set. A memory context has no window, so WindowFromDC
    // gives null for it, and without the check a null Wnd would match every such context.
    return (Dc() && dc == Dc()) || (Wnd() && WindowFromDC(dc) == Wnd());
  }
  static std::string R(int l, int t, int r, int b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b);
  }
  static void Add(const std::string& s) { Log().push_back(s); }
  // The entries that begin with the prefix.
  static std::vector<std::string> Of(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : Log())
      if (s.compare(0, prefix.size(), prefix) == 0)
        out.push_back(s);
    return out;
  }
};

// Holds the real function for each replaced one, found by its pointer type. The eight types below
// all differ; a further function with one of these signatures would share and overwrite a slot.
template <typename F>
F& Orig() {
  static F f;
  return f;
}

typedef int(WINAPI* FillRectFn)(HDC, const RECT*, HBRUSH);
typedef int(WINAPI* DrawTextFn)(HDC, LPCSTR, int, LPRECT, UINT);
typedef BOOL(WINAPI* FocusFn)(HDC, const RECT*);
typedef BOOL(WINAPI* RectangleFn)(HDC, int, int, int, int);
typedef BOOL(WINAPI* BltFn)(HDC, int, int, int, int, HDC, int, int, DWORD);
typedef BOOL(WINAPI* LineToFn)(HDC, int, int);
typedef BOOL(WINAPI* MoveToFn)(HDC, int, int, LPPOINT);
typedef HPEN(WINAPI* CreatePenFn)(int, int, COLORREF);

// GetSysColorBrush returns the system's own shared brush for a colour, so comparing handles is
// enough.
std::string BrushName(HBRUSH b) {
  if (b == GetSysColorBrush(COLOR_WINDOW))
    return "window";
  if (b == GetSysColorBrush(COLOR_HIGHLIGHT))
    return "highlight";
  return "other";
}

// Like the other replacements it logs first and then calls the real function, so the drawing still
// takes place.
int WINAPI FillRect_(HDC dc, const RECT* r, HBRUSH b) {
  if (Draw::Mine(dc))
    Draw::Add("fill " + Draw::R(r->left, r->top, r->right, r->bottom) + " " + BrushName(b));
  return Orig<FillRectFn>()(dc, r, b);
}
int WINAPI DrawTextA_(HDC dc, LPCSTR text, int n, LPRECT r, UINT f) {
  if (Draw::Mine(dc)) {
    char colour[16];
    snprintf(colour, sizeof colour, "%06lx", (unsigned long)GetTextColor(dc));
    // The text is logged up to its terminator, whatever length n says. Colour and background mode
    // are read from the context at this moment, so the library must have set them before the call.
    Draw::Add(std::string("text ") + text + " at " + std::to_string(r->left) + " colour " +
              colour + (GetBkMode(dc) == TRANSPARENT ? " transparent" : " opaque"));
  }
  return Orig<DrawTextFn>()(dc, text, n, r, f);
}
BOOL WINAPI DrawFocusRect_(HDC dc, const RECT* r) {
  if (Draw::Mine(dc))
    Draw::Add("focus " + Draw::R(r->left, r->top, r->right, r->bottom));
  return Orig<FocusFn>()(dc, r);
}
BOOL WINAPI Rectangle_(HDC dc, int l, int t, int r, int b) {
  if (Draw::Mine(dc))
    Draw::Add("box " + Draw::R(l, t, r, b));
  return Orig<RectangleFn>()(dc, l, t, r, b);
}
BOOL WINAPI BitBlt_(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (Draw::Mine(dc)) {
    BITMAP bm = {};
    GetObjectA(GetCurrentObject(src, OBJ_BITMAP), sizeof bm, &bm);
    // Here the last two numbers are width and height, not the right and bottom edges as in the
    // other entries. The text and background colours are logged because they colour a one-bit
    // bitmap when it is copied to a colour context.
    Draw::Add("mark " + Draw::R(x, y, w, h) + " text " +
              std::to_string(GetTextColor(dc) == GetSysColor(COLOR_WINDOWTEXT)) + " back " +
              std::to_string(GetBkColor(dc) == GetSysColor(COLOR_WINDOW)) + " bits " +
              std::to_string(bm.bmBitsPixel));
  }
  return Orig<BltFn>()(dc, x, y, w, h, src, sx, sy, rop);
}
// The first match wins, so two system colours of the same value would both get the earlier name.
std::string ColourName(COLORREF c) {
  return c == GetSysColor(COLOR_BTNSHADOW)      ? "shadow"
         : c == GetSysColor(COLOR_WINDOWTEXT)   ? "windowtext"
         : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? "highlight"
                                                : "other";
}

BOOL WINAPI LineTo_(HDC dc, int x, int y) {
  if (Draw::Mine(dc)) {
    // The pen is read from the context, so the entry names the colour actually selected, not the
    // pen created last.
    LOGPEN pen = {};
    GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen);
    Draw::Add("line " + std::to_string(x) + "," + std::to_string(y) + " " +
              ColourName(pen.lopnColor));
  }
  return Orig<LineToFn>()(dc, x, y);
}
BOOL WINAPI MoveToEx_(HDC dc, int x, int y, LPPOINT old) {
  if (Draw::Mine(dc))
    Draw::Add("move " + std::to_string(x) + "," + std::to_string(y));
  return Orig<MoveToFn>()(dc, x, y, old);
}
HPEN WINAPI CreatePen_(int style, int width, COLORREF c) {
  // Creating a pen involves no context to test with Mine, so every pen is logged while anything is
  // being watched.
  if (Draw::Wnd() || Draw::Dc())
    Draw::Add("pen " + std::to_string(width) + " " + ColourName(c));
  return Orig<CreatePenFn>()(style, width, c);
}

// Watches the drawing calls of the library while it lives.
struct DrawWatch {
  DrawWatch(HWND wnd, HDC dc = nullptr)
      : fill("user32.dll", "FillRect", &FillRect_),
        text("user32.dll", "DrawTextA", &DrawTextA_),
        focus("user32.dll", "DrawFocusRect", &DrawFocusRect_),
        rect("gdi32.dll", "Rectangle", &Rectangle_),
        blt("gdi32.dll", "BitBlt", &BitBlt_),
        line("gdi32.dll", "LineTo", &LineTo_),
        move("gdi32.dll", "MoveToEx", &MoveToEx_),
        pen("gdi32.dll", "CreatePen", &CreatePen_) {
    // The hooks are already in place when this body starts. The real functions must be stored
    // before the library draws, because the replacements call through these slots.
    Orig<FillRectFn>() = fill.Original();
    Orig<DrawTextFn>() = text.Original();
    Orig<FocusFn>() = focus.Original();
    Orig<RectangleFn>() = rect.Original();
    Orig<BltFn>() = blt.Original();
    Orig<LineToFn>() = line.Original();
    Orig<MoveToFn>() = move.Original();
    Orig<CreatePenFn>() = pen.Original();
    Draw::Wnd() = wnd;
    Draw::Dc() = dc;
    Draw::Log().clear();
  }
  // This body runs before the members go, so the logging stops while the hooks still stand. The
  // log is kept and emptied by the next watch.
  ~DrawWatch() {
    Draw::Wnd() = nullptr;
    Draw::Dc() = nullptr;
  }
  bool Installed() const {
    return fill.Installed() && text.Installed() && focus.Installed() && rect.Installed() &&
           blt.Installed() && line.Installed() && move.Installed() && pen.Installed();
  }
  ImportHook<FillRectFn> fill;
  ImportHook<DrawTextFn> text;
  ImportHook<FocusFn> focus;
  ImportHook<RectangleFn> rect;
  ImportHook<BltFn> blt;
  ImportHook<LineToFn> line;
  ImportHook<MoveToFn> move;
  ImportHook<CreatePenFn> pen;
};

class ListTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // Makes a system object only where there is none. Otherwise the member stays null, and the
    // delete in TearDown does nothing.
    if (!TSystem::GetSystem())
      system = new TSystem;
    saved[0] = Field(0);
    saved[1] = Field(1);
  }
  void TearDown() override {
    // The fields are written through the system object, so they have to be restored before it is
    // deleted.
    Field(0) = saved[0];
    Field(1) = saved[1];
    delete system;
    AppTest::TearDown();
  }
  // The system object's platform (first field) and new-shell flag (second):
  // the other looks and platforms are tried by changing them.
  static int& Field(int i) { return ((int*)TSystem::GetSystem())[i]; }
  // Field treats the system object as an array of ints, so this depends on its layout. The
  // accessors must report the values just written, or the ASSERT fails. An ASSERT in a helper ends
  // only the helper, not the calling test.
  void Look(int newShell, int platform = TSystem::WinNT) {
    Field(0) = platform;
    Field(1) = newShell;
    ASSERT_EQ(TSystem::GetSystem()->NewShell(), newShell) << "the system object's layout changed";
    ASSERT_EQ(TSystem::GetSystem()->Platform(), platform) << "the system object's layout changed";
  }

  TSystem* system = nullptr;
  int saved[2] = {0, 0};
};

// The client size of a window.
SIZE ClientSize(HWND wnd) {
  RECT r;
  GetClientRect(wnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

void SetWindowHeight(HWND wnd, int height) {
  RECT r;
  GetWindowRect(wnd, &r);
  // Sets the height of the whole window with its border, so the client area comes out smaller. The
  // position passed is ignored because of SWP_NOMOVE.
  SetWindowPos(wnd, 0, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace

// --- filling from the source ---

TEST_F(ListTest, SourceFillsTheBoxInItsOrderWithEachItemsData) {
  struct Row {
    const char* name;
    std::vector<Item> items;
  } rows[] = {
      {"three", kABC},
      {"one", {{"only", 7}}},
      {"two", {{"first", 1}, {"second", 2}}},
  };
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  for (const Row& r : rows) {
    // The same list object takes each source in turn, so every row also shows that the items of
    // the previous one are gone.
    SCOPED_TRACE(r.name);
    int sel = 0;
    TVecData src(&sel, r.items);
    list.SetList(&src, 1);
    EXPECT_EQ(BoxContents(list.Handle()), Expect(r.items));
    EXPECT_EQ(list.GetDataLink(), &src);
    // The first item is read twice: once to start, once to be put on top.
    EXPECT_EQ(src.firstCalls, 2);
    for (int size : src.sizes)
      EXPECT_EQ(size, 2048);
  }
}

TEST_F(ListTest, SetListSelectsTheSourcesIndexOrTheFirstItem) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  int sel = 2;
  TVecData src(&sel, kABC);
  list.SetList(&src, 1);
  EXPECT_EQ(list.GetSel(), 2);

  // Without a selection variable there is no index to take, so the list selects its first item.
  TVecData unlinked(nullptr, kABC);
  list.SetList(&unlinked, 1);
  EXPECT_EQ(list.GetSel(), 0);
  EXPECT_EQ(list.Count(), 3);

  // The virtual link takes the source; the size means nothing.
  sel = 1;
  // The cast to TListData comes before the one to void, since a void pointer carries no type and
  // could not be adjusted to the base class later.
  list.SetDataLink((void*)static_cast<TListData*>(&src), 0);
  EXPECT_EQ(list.GetDataLink(), &src);
  EXPECT_EQ(list.GetSel(), 1);
}

TEST_F(ListTest, EmptySourceLeavesTheBoxEmptyWithoutSelection) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  Fill(list.Handle(), {"old 1", "old 2"});
  int sel = 0;
  TVecData empty(&sel, {});
  // Filling directly: nothing changes.
  EXPECT_EQ(empty.FillList(&list, 1), 0);
  EXPECT_EQ(list.Count(), 2);
  // Linking empties the box first.
  list.SetList(&empty, 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetSel(), LB_ERR);
  // The box has no selection, yet the variable keeps its 0: filling does not write to it.
  EXPECT_EQ(sel, 0);

  // The base source has no items.
  TListData base(&sel);
  Fill(list.Handle(), {"x"});
  list.SetList(&base, 1);
  EXPECT_EQ(list.Count(), 0);
  // Starts with other text, so the empty result shows that the base really writes a terminator.
  char text[8] = "zz";
  base.GetItemText(text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(base.GetItemData(), 0u);
}

TEST_F(ListTest, NullSourceUnlinksAndKeepsTheItems) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  int sel = 0;
  TVecData src(&sel, kABC);
  list.SetList(&src, 1);
  list.SetList(nullptr, 1);
  EXPECT_EQ(list.GetDataLink(), nullptr);
  EXPECT_EQ(list.Count(), 3);
  // Without a source GetData reports no change and tells nobody, although the box still has its
  // items.
  EXPECT_EQ(list.GetData(), 0);
  EXPECT_TRUE(src.selected.empty());
}

TEST_F(ListTest, ItemDataStaysWithItsTextInSortedAndNonEmptyBoxes) {
  Dlg d;
  TListBox sorted(&d.dlg, IDC_SORTED, 0);
  int sel = 0;
  // The items after the first are added first and sorted to apple, fig. Then pear is inserted at
  // position 0, where LB_INSERTSTRING does not sort, so it stays on top.
  TVecData src(&sel, {{"pear", 1}, {"fig", 2}, {"apple", 3}});
  sorted.SetList(&src, 1);
  // The first item is inserted on top; the sorted rest keeps its data.
  EXPECT_EQ(BoxContents(sorted.Handle()),
            (Contents{{"pear", 1}, {"apple", 3}, {"fig", 2}}));

  TListBox list(&d.dlg, IDC_LIST, 0);
  Fill(list.Handle(), {"old"});
  SendMessageA(list.Handle(), LB_SETITEMDATA, 0, 55);
  TVecData more(&sel, kABC);
  // Filling directly does not empty the box: B and C go behind the old item and A is inserted
  // before it. The data must follow the index each text really got, or 55 would end up on another
  // line.
  EXPECT_EQ(more.FillList(&list, 1), 1);
  EXPECT_EQ(BoxContents(list.Handle()),
            (Contents{{"A", 100}, {"old", 55}, {"B", 200}, {"C", 300}}));
}

// Records the redraw switch and the items as they arrive.
class TRecList : public TListBox {
public:
  TRecList(TWin* parent, int id) : TListBox(parent, id, 0) {}
  int Other(TMsg& msg) override {
    switch (msg.message) {
      case WM_SETREDRAW: log.push_back("redraw " + std::to_string(msg.wParam)); break;
      // The text is copied, because the pointer in the message need not stay valid after it.
      case LB_ADDSTRING: log.push_back(std::string("add ") + (const char*)msg.lParam); break;
      case LB_INSERTSTRING:
        log.push_back(std::string("insert ") + (const char*)msg.lParam + " at " +
                      std::to_string((int)msg.wParam));
        break;
    }
    return 0;
  }
  std::vector<std::string> log;
};

TEST_F(ListTest, FillingSwitchesRedrawingOffAndOnlyBackWhenAsked) {
  // Redrawing comes back on before the first item is inserted, so that last step is the one that
  // can show the filled box. With 0 the switch stays off and the caller has to turn it on.
  struct Row {
    int redraw;
    std::vector<std::string> log;
  } rows[] = {
      {1, {"redraw 0", "add B", "add C", "redraw 1", "insert A at 0"}},
      {0, {"redraw 0", "add B", "add C", "insert A at 0"}},
  };
  Dlg d;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.redraw);
    TRecList list(&d.dlg, IDC_LIST);
    int sel = 0;
    TVecData src(&sel, kABC);
    list.SetList(&src, r.redraw);
    EXPECT_EQ(list.log, r.log);
    // The second row leaves redrawing off, so it is switched on again here for both.
    SendMessageA(list.Handle(), WM_SETREDRAW, 1, 0);
  }
}

// --- data transfer ---

TEST_F(ListTest, GetDataStoresTheSelectionAndTellsTheSource) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  int sel = 0;
  TVecData src(&sel, kABC);
  list.SetList(&src, 1);
  ASSERT_EQ(list.GetSel(), 0);

  // The changed column is GetData's result: 1 only if the stored index differs from the new one.
  // The source is told in every case, also for an unchanged one. With nothing selected it gets an
  // empty text and LB_ERR as data.
  struct Row {
    const char* name;
    int select;  // -1: none
    int changed;
    int stored;
    std::string text;
    unsigned long data;
  } rows[] = {
      {"unchanged", 0, 0, 0, "A", 100},
      {"moved to C", 2, 1, 2, "C", 300},
      {"nothing selected", -1, 1, -1, "", (unsigned long)LB_ERR},
      {"still nothing", -1, 0, -1, "", (unsigned long)LB_ERR},
      {"back to B", 1, 1, 1, "B", 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    src.selected.clear();
    // Selects through a message, so the variable keeps its old value until GetData compares the
    // two.
    SendMessageA(list.Handle(), LB_SETCURSEL, r.select, 0);
    EXPECT_EQ(list.GetData(), r.changed);
    EXPECT_EQ(sel, r.stored);
    ASSERT_EQ(src.selected.size(), 1u);
    EXPECT_EQ(src.selected[0].first, r.text);
    EXPECT_EQ(src.selected[0].second, r.data);
    // The text travels in the application's prompt buffer.
    EXPECT_EQ(src.selectedBuffer, app->PromptBuffer());
  }
}

TEST_F(ListTest, GetDataCutsAnOverlongItemTextToThePromptBuffer) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  int sel = -1;
  std::string longText(1500, 'x');
  // Index 1022 is the last character that is kept. Cutting one character too early would lose the
  // y, and one too late would add an x behind it.
  longText[1022] = 'y';
  TVecData src(&sel, {{"short", 1}, {longText, 2}});
  list.SetList(&src, 1);
  ASSERT_EQ(list.GetSelLen(1), 1500);
  // Remembered to notice a text that runs over the end of the prompt buffer.
  int use3D = app->Use3D();
  list.SetSel(1);
  EXPECT_EQ(list.GetData(), 1);
  ASSERT_EQ(src.selected.size(), 1u);
  EXPECT_EQ(src.selected[0].first, longText.substr(0, 1023));
  EXPECT_EQ(src.selected[0].second, 2u);
  // What follows the buffer in the application object is untouched.
  EXPECT_EQ(app->Use3D(), use3D);

  // Exactly 1023 characters still fit.
  std::string fits(1023, 'z');
  list.Insert(fits.c_str(), 0);
  list.SetSel(0);
  src.selected.clear();
  list.GetData();
  EXPECT_EQ(src.selected[0].first, fits);
}

TEST_F(ListTest, WithoutSelectionVariableNothingIsReadOrSet) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  // With a null variable GetData returns 0 without calling the source, and SetData leaves the
  // selection at 2.
  TVecData src(nullptr, kABC);
  list.SetList(&src, 1);
  list.SetSel(2);
  EXPECT_EQ(list.GetData(), 0);
  EXPECT_TRUE(src.selected.empty());
  list.SetData();
  EXPECT_EQ(list.GetSel(), 2);
}

TEST_F(ListTest, SetDataSelectsTheVariablesIndex) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  int sel = 0;
  TVecData src(&sel, kABC);
  list.SetList(&src, 1);
  sel = 2;
  list.SetData();
  EXPECT_EQ(list.GetSel(), 2);
  // An index of -1 in the variable clears the selection, so the state of no selection also
  // survives the way there and back.
  sel = -1;
  list.SetData();
  EXPECT_EQ(list.GetSel(), LB_ERR);
  // Without a source nothing happens.
  TListBox other(&d.dlg, IDC_SORTED, 0);
  Fill(other.Handle(), {"a", "b"});
  other.SetSel(1);
  other.SetData();
  EXPECT_EQ(other.GetSel(), 1);
}

TEST_F(ListTest, DialogControlMapFillsTheListAndOkReadsTheSelection) {
  int sel = 1;
  TVecData src(&sel, kABC);
  int unusedSel = 0;
  TVecData unlinked(&unusedSel, kABC);
  // The third column decides whether the source is linked, so only the first list is filled. The
  // row of zeros ends the map, and the last column receives the object the factory makes.
  TControlMap map[] = {
      {IDC_LIST, static_cast<TListData*>(&src), 1, &TListBox::New, nullptr},
      {IDC_SORTED, static_cast<TListData*>(&unlinked), 0, &TListBox::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  Contents shown;
  // The start values differ from the expected ones, so a step that never ran cannot pass for a
  // good result.
  int shownSel = -2, sortedCount = -1;
  bool bound = false;
  TScripted<TModalDlg> dlg(MAKEINTRESOURCEA(IDD_LISTS), nullptr, map);
  dlg.Then([&] {
       HWND list = GetDlgItem(dlg.Handle(), IDC_LIST);
       shown = BoxContents(list);
       // The map's factory made the list's object.
       bound = map[0].control && map[0].control->Handle() == list;
       shownSel = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
       sortedCount = (int)SendMessageA(GetDlgItem(dlg.Handle(), IDC_SORTED), LB_GETCOUNT, 0, 0);
       // Moves the selection from the 1 in the variable to 2. OK must carry it back into sel,
       // which also counts as the modification checked below.
       SendMessageA(list, LB_SETCURSEL, 2, 0);
     })
      .Then([&] { PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0); });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDOK);
  EXPECT_EQ(shown, Expect(kABC));
  EXPECT_EQ(shownSel, 1);
  // Size 0 links nothing.
  EXPECT_EQ(sortedCount, 0);
  EXPECT_TRUE(unlinked.selected.empty());
  EXPECT_EQ(sel, 2);
  ASSERT_FALSE(src.selected.empty());
  EXPECT_EQ(src.selected.back(), std::make_pair(std::string("C"), 300ul));
  EXPECT_EQ(dlg.Modified(), 1);
  EXPECT_TRUE(bound);
}

// --- construction ---

TEST_F(ListTest, NewMakesAnAutoDeletedListThatCreatesItsWindowWithTheListStyles) {
  Dlg d;
  TControl* bound = TListBox::New(&d.dlg, IDC_LIST);
  EXPECT_EQ(bound->Handle(), d.Item(IDC_LIST));
  EXPECT_TRUE(bound->IsAutoDelete());

  // The template has no control with this id, so New cannot bind to a window and the handle stays
  // null until Create makes one.
  const int id = 555;
  TControl* fresh = TListBox::New(&d.dlg, id);
  ASSERT_EQ(fresh->Handle(), nullptr);
  ASSERT_EQ(fresh->Create(), 1);
  HWND wnd = fresh->Handle();
  EXPECT_EQ(wnd, d.Item(id));
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "ListBox");
  LONG style = GetWindowLongA(wnd, GWL_STYLE);
  for (LONG bit : {(LONG)WS_BORDER, (LONG)LBS_NOTIFY, (LONG)LBS_USETABSTOPS, (LONG)WS_CHILD})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  EXPECT_TRUE(fresh->IsAutoDelete());

  TControl* checks = TCheckListBox::New(&d.dlg, IDC_CHECKS);
  EXPECT_EQ(checks->Handle(), d.Item(IDC_CHECKS));
  EXPECT_TRUE(checks->IsAutoDelete());
  // The factory returns the base type, hence the cast. The focus flag starts at 1, before the list
  // has been given the focus.
  EXPECT_EQ(static_cast<TCheckListBox*>(checks)->IsFocused(), 1);
  // The objects go with their windows when the dialog closes.
}

// --- list box operations ---

TEST_F(ListTest, ItemOperationsReachTheBox) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  // This box does not sort, so each item gets the next index. Bravo is inserted at 1 and moves
  // Brown to 2.
  EXPECT_EQ(list.Append("Alpha"), 0);
  EXPECT_EQ(list.Append("Brown"), 1);
  EXPECT_EQ(list.Insert("Bravo", 1), 1);
  EXPECT_EQ(list.Append("Charlie"), 3);
  EXPECT_EQ(list.Count(), 4);
  // The search begins behind the given index: -1 starts at the top and finds Bravo, 1 starts at
  // item 2 and finds Brown. The exact search ignores case but does not accept a beginning of the
  // text.
  EXPECT_EQ(list.FindString(-1, "Br"), 1);
  EXPECT_EQ(list.FindString(1, "Br"), 2);
  EXPECT_EQ(list.FindStringExact(-1, "brown"), 2);
  EXPECT_EQ(list.FindStringExact(-1, "Bro"), LB_ERR);

  char text[32] = "";
  // Selects by the beginning of the text, again behind the given index, so it takes Brown and not
  // Bravo.
  EXPECT_EQ(list.SetSel((char*)"Br", 1), 2);
  EXPECT_EQ(list.GetSel(), 2);
  EXPECT_EQ(list.GetSel(text), 5);
  EXPECT_STREQ(text, "Brown");
  EXPECT_EQ(list.GetSel(3, text), 7);
  EXPECT_STREQ(text, "Charlie");
  EXPECT_EQ(list.GetSelLen(0), 5);

  // The highest of the 32 bits is set, so a conversion that spoils large values would show.
  EXPECT_EQ(list.SetItemData(3, 0xDEADBEEFul), 1);
  EXPECT_EQ(list.GetItemData(3), 0xDEADBEEFul);
  list.SetSel(3);
  EXPECT_EQ(list.GetItemData(), 0xDEADBEEFul);

  // Delete returns how many items are left, and the rest move up: Bravo is now item 0.
  EXPECT_EQ(list.Delete(0), 3);
  EXPECT_EQ(list.GetSel(0, text), 5);
  EXPECT_STREQ(text, "Bravo");

  // Nothing selected: the text is empty.
  list.SetSel(-1);
  strcpy(text, "junk");
  EXPECT_EQ(list.GetSel(text), LB_ERR);
  EXPECT_STREQ(text, "");

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListTest, GeometryAndScrollingOperations) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  for (int i = 0; i < 30; i++)
    list.Append(("item " + std::to_string(i)).c_str());
  // With lines of 18 pixels item 1 starts at 18. After scrolling to item 5, item 6 is the second
  // visible line and starts at 18 as well, since the rectangle follows the scrolling.
  EXPECT_NE(list.SetItemHeight(0, 18), LB_ERR);
  EXPECT_EQ(list.GetItemHeight(0), 18);

  TRect r;
  EXPECT_EQ(list.GetItemRect(1, &r), 1);
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(r.Height(), 18);
  EXPECT_EQ(list.GetItemRect(99, &r), 0);

  EXPECT_NE(list.SetTopIndex(5), LB_ERR);
  EXPECT_EQ(list.GetTopIndex(), 5);
  EXPECT_EQ(list.GetItemRect(6, &r), 1);
  EXPECT_EQ(r.top, 18);
}

TEST_F(ListTest, MultipleSelectionOperations) {
  Dlg d;
  TListBox multi(&d.dlg, IDC_MULTI, 0);
  Fill(multi.Handle(), {"a", "b", "c", "d", "e", "f"});
  EXPECT_EQ(multi.GetSelMultiple(), 0);
  // These calls answer 1 for success and 0 for failure, not LB_ERR, as the index 99 below shows.
  EXPECT_EQ(multi.SetSelMultiple(1, 0), 1);
  EXPECT_EQ(multi.GetSelMultiple(), 1);
  EXPECT_EQ(multi.SetSelMultiple(1, 99), 0);
  // The range 2 to 4 includes both ends and adds to the selected item 0, which makes four.
  EXPECT_NE(multi.SelItemRange(1, 2, 4), LB_ERR);
  EXPECT_EQ(multi.GetSelCount(), 4);
  int items[8] = {};
  EXPECT_EQ(multi.GetSelItems(8, items), 4);
  EXPECT_EQ(std::vector<int>(items, items + 4), (std::vector<int>{0, 2, 3, 4}));
  // Four items are selected, but no more are written than the array is said to hold.
  EXPECT_EQ(multi.GetSelItems(2, items), 2);
  // Takes 0 to 3 out of the selection, so only item 4 is left.
  EXPECT_NE(multi.SelItemRange(0, 0, 3), LB_ERR);
  EXPECT_EQ(multi.GetSelCount(), 1);

  EXPECT_EQ(multi.SetAnchorIndex(3), 1);
  EXPECT_EQ(multi.GetAnchorIndex(), 3);
  EXPECT_EQ(multi.SetCaretIndex(5, 1), 1);
  EXPECT_EQ(multi.GetCaretIndex(), 5);
  EXPECT_EQ(multi.SetCaretIndex(99, 0), 0);

  int stops[2] = {16, 32};
  EXPECT_EQ(multi.SetTabStops(stops, 2), 1);
  multi.SetHorizontalExtent(400);
  EXPECT_EQ(multi.GetHorizontalExtent(), 400);
  // Returns the earlier locale, which is put back at the end.
  long previous = multi.SetLocale(0x0407);
  EXPECT_NE(previous, LB_ERR);
  EXPECT_EQ(multi.GetLocale(), 0x0407ul);
  multi.SetLocale((unsigned short)previous);
}

TEST_F(ListTest, DirListsTheMatchingFiles) {
  std::string dir = NewTestFolder("pxlist");
  ASSERT_FALSE(dir.empty());
  // Created out of order and with one name that does not match, so both the sorting and the
  // pattern are tested.
  const char* names[] = {"b.txt", "a.txt", "c.dat"};
  for (const char* n : names) {
    FILE* f = fopen((dir + "\\" + n).c_str(), "w");
    ASSERT_TRUE(f);
    fclose(f);
  }
  Dlg d;
  TListBox sorted(&d.dlg, IDC_SORTED, 0);
  EXPECT_GE(sorted.Dir(DDL_READWRITE, (dir + "\\*.txt").c_str()), 0);
  EXPECT_EQ(BoxContents(sorted.Handle()), (Contents{{"a.txt", 0}, {"b.txt", 0}}));
  for (const char* n : names)
    DeleteFileA((dir + "\\" + n).c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(ListTest, UnboundListAnswersNothing) {
  // Without a parent the object finds no window to bind to. Every call must then cope with a null
  // handle and answer 0.
  TListBox list(nullptr, 7, 0);
  EXPECT_EQ(list.Handle(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  TRect r;
  EXPECT_EQ(list.GetItemRect(0, &r), 0);
  list.SetIntegralHeight(0, 0);
  EXPECT_EQ(list.GetData(), 0);
}

// --- integral height ---

TEST_F(ListTest, IntegralHeightFitsWholeLinesKeepingWidthAndPosition) {
  // Zero lines means as many as fit, and a zero height means the box's own 16. The border takes
  // part of the 100 pixels, so 96 is 6 lines of 16 and 80 is 4 lines of 20.
  struct Row {
    const char* name;
    int lines, itemHeight;
    int client;
  } rows[] = {
      {"as many as fit, item height of the box", 0, 0, 96},
      {"as many as fit, given height", 0, 20, 80},
      {"three lines of 20", 3, 20, 60},
      {"two lines of the box's height", 2, 0, 32},
  };
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  Fill(list.Handle(), {"a", "b", "c"});
  list.SetItemHeight(0, 16);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The row before has changed the height, so each one starts again from 100.
    SetWindowHeight(list.Handle(), 100);
    TRect before = list.WindowRect();
    ASSERT_EQ(before.Height(), 100);
    list.SetIntegralHeight(r.lines, r.itemHeight);
    TRect after = list.WindowRect();
    EXPECT_EQ(ClientSize(list.Handle()).cy, r.client);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.Width(), before.Width());
  }
}

// --- the frame of the old look ---

TEST_F(ListTest, OldLookDrawsASunkenFrameAroundTheListOnTheParent) {
  Dlg d;
  TListBox list(&d.dlg, IDC_LIST, 0);
  TListBox sorted(&d.dlg, IDC_SORTED, 0);
  // Forty items do not fit, which makes the scroll bar appear in this box but not in the empty
  // sorted one.
  for (int i = 0; i < 40; i++)
    list.Append("many");
  ASSERT_TRUE(GetWindowLongA(list.Handle(), GWL_STYLE) & WS_VSCROLL);
  ASSERT_FALSE(GetWindowLongA(sorted.Handle(), GWL_STYLE) & WS_VSCROLL);
  struct Row {
    const char* name;
    TListBox* box;
    int newShell, use3D;
    bool frame;
    // The client area ends before the scroll bar, so the frame has to reach further right by the
    // bar's width less one.
    int extraRight;
  } rows[] = {
      {"old look with a scroll bar", &list, 0, 1, true, GetSystemMetrics(SM_CXVSCROLL) - 1},
      {"old look without", &sorted, 0, 1, true, 0},
      {"new shell", &list, 1, 1, false, 0},
      {"flat", &list, 0, 0, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Look(r.newShell);
    app->Use3D(r.use3D);
    // Watches the dialog, not the list, because the frame lies outside the list's client area on
    // its parent.
    DrawWatch watch(d.H());
    ASSERT_TRUE(watch.Installed());
    EXPECT_EQ(r.box->Paint(), 0);
    if (!r.frame) {
      EXPECT_TRUE(Draw::Of("line").empty());
      continue;
    }
    RECT c;
    GetClientRect(r.box->Handle(), &c);
    // A rectangle is two points, so both corners are converted to the dialog's coordinates in one
    // call.
    MapWindowPoints(r.box->Handle(), d.H(), (POINT*)&c, 2);
    // The right and bottom of a client area are already the first pixel outside. One more there
    // matches the two pixels on the left and top.
    int l = c.left - 2, t = c.top - 2, rt = c.right + 1 + r.extraRight, b = c.bottom + 1;
    auto P = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    // Keeps only moves and lines, in their order. The path runs from the bottom left up, right,
    // down and back, and the colour changes at the top right corner.
    std::vector<std::string> lines;
    for (const std::string& s : Draw::Log())
      if (s.rfind("move", 0) == 0 || s.rfind("line", 0) == 0)
        lines.push_back(s);
    // Shadow at the top left, highlight at the bottom right: sunken.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "move " + P(l, b), "line " + P(l, t) + " shadow",
                         "line " + P(rt, t) + " shadow", "line " + P(rt, b) + " highlight",
                         "line " + P(l, b) + " highlight"}));
  }
  // The setting belongs to the application object, so the flat row must not leave it off.
  app->Use3D(1);
}

// --- check list ---

class CheckTest : public ListTest {
protected:
  // A check list of eight items, 16 pixels a line, five lines high; it
  // goes with the dialog's window.
  void Make(Dlg& d) {
    checks = new TCheckListBox(&d.dlg, IDC_CHECKS, 0);
    ASSERT_EQ(checks->Handle(), d.Item(IDC_CHECKS));
    const char* names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven"};
    // Item 1 gets 5, a state other than 0 and 1, to show that states are stored as given and that
    // any value but 0 counts as checked.
    for (int i = 0; i < 8; i++)
      ASSERT_EQ(checks->AppendCheck(names[i], i == 1 ? 5 : 0), i);
    // Leaves room for five lines and a little more. SetItemHeight then also fits the box to whole
    // lines, which the next check confirms: 5 * 16 = 80.
    SetWindowHeight(checks->Handle(), 90);
    checks->SetItemHeight(16);
    ASSERT_EQ(ClientSize(checks->Handle()).cy, 80);
  }
  std::vector<int> States() const {
    std::vector<int> s;
    for (int i = 0; i < checks->Count(); i++)
      s.push_back(checks->GetCheck(i));
    return s;
  }
  void Click(UINT message, int x, int y) {
    // A list box captures the mouse when the button goes down, so each press needs its release
    // before the next click.
    SendMessageA(checks->Handle(), message, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(checks->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  TCheckListBox* checks = nullptr;
};

TEST_F(CheckTest, CheckStatesAreTheItemData) {
  Dlg d;
  Make(d);
  EXPECT_EQ(States(), (std::vector<int>{0, 5, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(checks->InsertCheck("new", 2, 1), 2);
  char text[16] = "";
  EXPECT_EQ(checks->GetSel(2, text), 3);
  EXPECT_STREQ(text, "new");
  EXPECT_EQ(checks->GetCheck(2), 1);
  EXPECT_EQ(checks->GetItemData(2), 1ul);
  checks->SetCheck(0, 1);
  checks->SetCheck(1, 0);
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CheckTest, ASourceFillsTheCheckListAndTheCheckedSetReadsBack) {
  Dlg d;
  Make(d);
  int sel = 0;
  // The data of each source item becomes its check state, so no extra step is needed to set the
  // checks.
  TVecData src(&sel, {{"red", 1}, {"green", 0}, {"blue", 1}, {"grey", 0}});
  checks->SetList(&src, 1);
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 1, 0}));
  // The user checks green and unchecks red.
  SendMessageA(checks->Handle(), LB_SETCURSEL, 1, 0);
  TMsg space = {WM_KEYDOWN, VK_SPACE, 0, 0};
  checks->Key(space);
  // A y of 5 lies in the first line and so unchecks red. Green was checked with Space, and blue
  // still has the state from the source.
  Click(WM_LBUTTONDOWN, 5, 5);
  std::vector<std::string> checked;
  char text[32];
  for (int i = 0; i < checks->Count(); i++)
    if (checks->GetCheck(i)) {
      checks->GetSel(i, text);
      checked.push_back(text);
    }
  EXPECT_EQ(checked, (std::vector<std::string>{"green", "blue"}));
}

TEST_F(CheckTest, ClickInTheCheckColumnTogglesTheLineAndTellsTheParent) {
  Dlg d;
  Make(d);
  ASSERT_EQ(checks->SetTopIndex(2), 0);
  ASSERT_EQ(checks->GetTopIndex(), 2);
  struct Row {
    const char* name;
    UINT message;
    // The check column is 16 pixels wide: x 15 still toggles and x 16 belongs to the text.
    int x, y;
    int toggled;  // -1: none
  } rows[] = {
      {"third visible line", WM_LBUTTONDOWN, 5, 2 * 16 + 5, 4},
      {"again: back", WM_LBUTTONDOWN, 5, 2 * 16 + 5, 4},
      {"first visible line, last pixel of the column", WM_LBUTTONDOWN, 15, 0, 2},
      {"double-click", WM_LBUTTONDBLCLK, 2, 4 * 16 + 15, 6},
      {"text area", WM_LBUTTONDOWN, 16, 2 * 16 + 5, -1},
      {"far right", WM_LBUTTONDOWN, 60, 5, -1},
      {"right button", WM_RBUTTONDOWN, 5, 5, -1},
  };
  std::vector<int> expect = States();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    d.dlg.commands.clear();
    int selBefore = checks->GetSel();
    Click(r.message, r.x, r.y);
    if (r.message == WM_RBUTTONDOWN)
      SendMessageA(checks->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(r.x, r.y));
    if (r.toggled >= 0) {
      expect[r.toggled] = !expect[r.toggled];
      EXPECT_EQ(d.dlg.With(TCheckListBox::CheckChanged), std::vector<int>{IDC_CHECKS});
      EXPECT_EQ(checks->GetSel(), r.toggled);
    } else {
      EXPECT_TRUE(d.dlg.With(TCheckListBox::CheckChanged).empty());
      // A left click in the text area moves the selection as in any list box, so only the right
      // button is checked for leaving it alone.
      if (r.message == WM_RBUTTONDOWN) {
        EXPECT_EQ(checks->GetSel(), selBefore);
      }
    }
    EXPECT_EQ(States(), expect);
  }
}

TEST_F(CheckTest, ClickBelowTheLastLineTogglesNothing) {
  Dlg d;
  Make(d);
  // Deletes from the end, so the remaining items keep their indexes. Three lines reach down to 48,
  // and the click at 53 lands in the empty part of the box.
  while (checks->Count() > 3)
    checks->Delete(checks->Count() - 1);
  std::vector<int> before = States();
  d.dlg.commands.clear();
  Click(WM_LBUTTONDOWN, 5, 3 * 16 + 5);
  EXPECT_EQ(States(), before);
  EXPECT_TRUE(d.dlg.With(TCheckListBox::CheckChanged).empty());
}

TEST_F(CheckTest, SpaceTogglesTheSelectedItemOnly) {
  Dlg d;
  Make(d);
  TMsg space = {WM_KEYDOWN, VK_SPACE, 0x390001, 0};
  // Without a selection Space has no item to toggle, so neither a state nor a notification may
  // come of it.
  checks->SetSel(-1);
  d.dlg.commands.clear();
  EXPECT_EQ(checks->Key(space), 0);
  EXPECT_EQ(States(), (std::vector<int>{0, 5, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(d.dlg.With(TCheckListBox::CheckChanged).empty());

  checks->SetSel(1);
  // Toggling gives 0 or 1: the 5 of item 1 becomes 0 and then 1, and the old value does not
  // return. Each press sends its own notification.
  SendMessageA(checks->Handle(), WM_KEYDOWN, VK_SPACE, 0x390001);
  EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
  SendMessageA(checks->Handle(), WM_KEYDOWN, VK_SPACE, 0x390001);
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.dlg.With(TCheckListBox::CheckChanged), (std::vector<int>{IDC_CHECKS, IDC_CHECKS}));

  // Other keys and the key's release do nothing.
  TMsg other[] = {{WM_KEYUP, VK_SPACE, 0, 0}, {WM_KEYDOWN, 'A', 0, 0}, {WM_CHAR, ' ', 0, 0}};
  for (TMsg& m : other) {
    SCOPED_TRACE(m.message);
    EXPECT_EQ(checks->Key(m), 0);
    EXPECT_EQ(checks->GetCheck(1), 1);
  }
}

TEST_F(CheckTest, ToggleRepaintsTheSquareAndDrawsTheFocusOnlyWhenFocused) {
  Dlg d;
  Make(d);
  Look(1);
  d.Show();
  // With item 1 on top, item 3 is the third visible line and lies at 32 to 48. Its square is
  // therefore expected at 35 to 45, three pixels in.
  checks->SetTopIndex(1);
  int width = ClientSize(checks->Handle()).cx;
  struct Row {
    const char* name;
    // The flag is set by calling the focus methods directly, so the result does not depend on
    // which window has the real focus.
    bool focused;
    std::vector<std::string> focus;
  } rows[] = {
      {"focused", true, {"focus " + Draw::R(17, 32, width, 48)}},
      {"not focused", false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.focused)
      checks->IntoFocus(nullptr);
    else
      checks->OutofFocus(nullptr);
    EXPECT_EQ(checks->IsFocused(), r.focused ? 1 : 0);
    checks->SetSel(3);
    // Paints what the selection change left open, so that it does not get into the log.
    UpdateWindow(checks->Handle());
    DrawWatch watch(checks->Handle());
    ASSERT_TRUE(watch.Installed());
    TMsg space = {WM_KEYDOWN, VK_SPACE, 0, 0};
    checks->Key(space);
    // The line was drawn again at once (its square is invalid; the list may
    // draw more), then the focus.
    std::vector<std::string> boxes = Draw::Of("box");
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "box " + Draw::R(3, 35, 13, 45)),
              boxes.end());
    EXPECT_EQ(Draw::Of("focus"), r.focus);
    if (!r.focus.empty()) {
      // The focus has to come last, as drawing the line afterwards would paint over it.
      EXPECT_EQ(Draw::Log().back(), r.focus[0]);
    }
  }
}

TEST_F(CheckTest, ItemHeightSizesTheLinesAndAnswersMeasuring) {
  Dlg d;
  checks = new TCheckListBox(&d.dlg, IDC_CHECKS, 0);
  // The answer 0 leaves the 13 in the request alone. Once SetItemHeight has run, the answer is 1
  // and the set height is filled in.
  MEASUREITEMSTRUCT m = {};
  m.CtlType = ODT_LISTBOX;
  m.itemHeight = 13;
  // No height set yet: the list's own measure stands.
  EXPECT_EQ(checks->MeasureItem(&m), 0);
  EXPECT_EQ(m.itemHeight, 13u);
  EXPECT_GT(checks->LineHeight(), 0);
  checks->AppendCheck("a", 0);
  SetWindowHeight(checks->Handle(), 100);
  checks->SetItemHeight(20);
  EXPECT_EQ(checks->GetItemHeight(0), 20);
  EXPECT_EQ(checks->LineHeight(), 20);
  EXPECT_EQ(ClientSize(checks->Handle()).cy % 20, 0);
  EXPECT_GE(ClientSize(checks->Handle()).cy, 80);
  // The list holds one item, yet item 5 gets the same answer: the height does not depend on the
  // item.
  for (UINT item : {0u, 5u}) {
    m.itemID = item;
    m.itemHeight = 1;
    EXPECT_EQ(checks->MeasureItem(&m), 1);
    EXPECT_EQ(m.itemHeight, 20u);
  }
}

TEST_F(CheckTest, FocusFlagFollowsTheFocus) {
  Dlg d;
  Make(d);
  EXPECT_EQ(checks->IsFocused(), 1);
  EXPECT_EQ(checks->OutofFocus(nullptr), 0);
  EXPECT_EQ(checks->IsFocused(), 0);
  EXPECT_EQ(checks->IntoFocus(nullptr), 0);
  EXPECT_EQ(checks->IsFocused(), 1);
}

// A draw request for line index of the check list.
DRAWITEMSTRUCT DrawRequest(TCheckListBox* list, int index, UINT action, UINT state, HDC dc) {
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = IDC_CHECKS;
  dis.itemID = (UINT)index;
  dis.itemAction = action;
  dis.itemState = state;
  dis.hwndItem = list->Handle();
  dis.hDC = dc;
  // Index -1 has no line the box could give a rectangle for, so a fixed one inside the client area
  // is used. A skipped drawing is then due to the index and not to the position.
  if (index >= 0)
    SendMessageA(list->Handle(), LB_GETITEMRECT, index, (LPARAM)&dis.rcItem);
  else
    SetRect(&dis.rcItem, 0, 0, 50, 16);
  return dis;
}

TEST_F(CheckTest, DrawingALineInEachLook) {
  Dlg d;
  Make(d);
  int width = ClientSize(checks->Handle()).cx;
  char textColour[3][16];
  // Uses the format of the entries DrawTextA_ writes, so the expected lines match under any colour
  // scheme.
  snprintf(textColour[0], 16, "%06lx", (unsigned long)GetSysColor(COLOR_WINDOWTEXT));
  snprintf(textColour[1], 16, "%06lx", (unsigned long)GetSysColor(COLOR_HIGHLIGHTTEXT));
  // Line 1 ("one") lies at 16 to 32.
  struct Row {
    const char* name;
    int newShell;
    int checked;
    UINT state;
    // The whole log is compared, so the order counts too: background, text, square, then mark. The
    // highlight begins at 17, right of the check column, and the text 2 pixels further at 19. The
    // new look copies a 7 by 7 mark into its square, while the old look draws two crossing lines.
    std::vector<std::string> log;
  } rows[] = {
      {"new shell, checked, selected", 1, 1, ODS_SELECTED,
       {"fill 0,16,17,32 window", "fill 17,16," + std::to_string(width) + ",32 highlight",
        std::string("text one at 19 colour ") + textColour[1] + " transparent",
        "pen 1 shadow", "box 3,19,13,29", "mark 5,21,7,7 text 1 back 1 bits 1"}},
      {"new shell, unchecked", 1, 0, 0,
       {"fill 0,16,17,32 window", "fill 17,16," + std::to_string(width) + ",32 window",
        std::string("text one at 19 colour ") + textColour[0] + " transparent",
        "pen 1 shadow", "box 3,19,13,29"}},
      {"old look, checked", 0, 1, 0,
       {"fill 0,16,17,32 window", "fill 17,16," + std::to_string(width) + ",32 window",
        std::string("text one at 19 colour ") + textColour[0] + " transparent",
        "pen 1 windowtext", "box 1,17,14,30", "move 1,17", "line 14,30 windowtext",
        "move 1,30", "line 14,17 windowtext"}},
      {"old look, unchecked, selected", 0, 0, ODS_SELECTED,
       {"fill 0,16,17,32 window", "fill 17,16," + std::to_string(width) + ",32 highlight",
        std::string("text one at 19 colour ") + textColour[1] + " transparent",
        "pen 1 windowtext", "box 1,17,14,30"}},
  };
  HDC given = GetDC(checks->Handle());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Look(r.newShell);
    checks->SetCheck(1, r.checked);
    // A change of selection has to draw the full line, exactly as a complete drawing does.
    for (UINT action : {(UINT)ODA_DRAWENTIRE, (UINT)ODA_SELECT}) {
      SCOPED_TRACE(action);
      DRAWITEMSTRUCT dis = DrawRequest(checks, 1, action, r.state, given);
      DrawWatch watch(checks->Handle());
      ASSERT_TRUE(watch.Installed());
      GdiTracker gdi;
      EXPECT_EQ(checks->DrawItem(&dis), 1);
      EXPECT_EQ(Draw::Log(), r.log);
      EXPECT_EQ(gdi.Count(), 0u) << "graphics objects left behind";
    }
  }
  ReleaseDC(checks->Handle(), given);
}

TEST_F(CheckTest, DrawingSkipsLinesOutsideTheClientAreaExceptOnWin32s) {
  Dlg d;
  Make(d);
  Look(1);
  // Line 6 is below the five visible lines.
  ASSERT_EQ(checks->GetTopIndex(), 0);
  checks->SetCheck(6, 1);
  // A memory context belongs to no window, so the watches here need the context itself to
  // recognise drawing on it.
  HDC mem = CreateCompatibleDC(0);
  DRAWITEMSTRUCT dis = DrawRequest(checks, 6, ODA_DRAWENTIRE, 0, mem);
  ASSERT_GT(dis.rcItem.bottom, ClientSize(checks->Handle()).cy);
  {
    // Watches both the window and the given context, so an empty log means the line was drawn on
    // neither.
    DrawWatch watch(checks->Handle(), mem);
    EXPECT_EQ(checks->DrawItem(&dis), 1);
    EXPECT_TRUE(Draw::Log().empty());
  }
  // On Win32s the given context is drawn on, whatever the rectangle.
  Look(0, TSystem::Win32s);
  {
    // Watches only the given context, so the entries below prove that the drawing went there and
    // not to the window.
    DrawWatch watch(nullptr, mem);
    EXPECT_EQ(checks->DrawItem(&dis), 1);
    EXPECT_EQ(Draw::Of("box").size(), 1u);
    EXPECT_EQ(Draw::Of("text").size(), 1u);
    EXPECT_EQ(Draw::Of("line").size(), 2u);  // the old look's cross
  }
  // A line no longer shown (index -1) is not drawn.
  Look(1);
  {
    DRAWITEMSTRUCT none = DrawRequest(checks, -1, ODA_DRAWENTIRE, 0, mem);
    DrawWatch watch(checks->Handle(), mem);
    EXPECT_EQ(checks->DrawItem(&none), 1);
    EXPECT_TRUE(Draw::Log().empty());
  }
  DeleteDC(mem);
}

TEST_F(CheckTest, FocusChangeDrawsTheFocusRightOfTheCheckColumn) {
  Dlg d;
  Make(d);
  HDC given = GetDC(checks->Handle());
  DRAWITEMSTRUCT dis = DrawRequest(checks, 2, ODA_FOCUS, ODS_FOCUS, given);
  {
    DrawWatch watch(checks->Handle());
    EXPECT_EQ(checks->DrawItem(&dis), 1);
    EXPECT_EQ(Draw::Log(), (std::vector<std::string>{
                               "focus " + Draw::R(17, 32, dis.rcItem.right, 48)}));
  }
  // Unknown actions are left to the system.
  dis.itemAction = 0;
  {
    DrawWatch watch(checks->Handle());
    EXPECT_EQ(checks->DrawItem(&dis), 0);
    EXPECT_TRUE(Draw::Log().empty());
  }
  // A missing request gives the same answer 0 as an unknown action.
  EXPECT_EQ(checks->DrawItem(nullptr), 0);
  ReleaseDC(checks->Handle(), given);
}

TEST_F(CheckTest, APaintPassDrawsTheCheckMarksOfTheVisibleCheckedLines) {
  Dlg d;
  Make(d);
  Look(1);
  d.Show();
  ASSERT_TRUE(IsWindowVisible(checks->Handle()));
  checks->SetCheck(3, 1);
  checks->SetCheck(7, 1);  // not visible
  // Finishes the painting the new checks asked for before the watch starts, so the log holds a
  // single full pass.
  UpdateWindow(checks->Handle());
  DrawWatch watch(checks->Handle());
  // Marks the whole list as invalid, and UpdateWindow then paints it before returning. The log is
  // complete when it is read.
  InvalidateRect(checks->Handle(), nullptr, TRUE);
  UpdateWindow(checks->Handle());
  // The dialog hands the list's draw requests to its object.
  EXPECT_EQ(Draw::Of("box").size(), 5u);
  // Of the checked items 1, 3 and 7 only the first two are visible. Their marks start 5 pixels
  // into the line, at 16 + 5 = 21 and 48 + 5 = 53. Item 1 still has the state 5 and is drawn as
  // checked.
  EXPECT_EQ(Draw::Of("mark"), (std::vector<std::string>{"mark 5,21,7,7 text 1 back 1 bits 1",
                                                        "mark 5,53,7,7 text 1 back 1 bits 1"}));
}
