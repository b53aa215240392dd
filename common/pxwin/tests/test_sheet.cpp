// Sheet dialogs: page switching and data, disabled pages, the keyboard and
// the mouse on the tabs, resetting pages, property-sheet pages, the title
// bar, and GDI use.
#include "pxtest_dlg.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pxedit.h"
#include "pxsheet.h"
#include "test_sheet_res.h"

namespace {

// The result is an integer id dressed as a pointer and must not be read as a string; TRecPage
// casts it back to get its key.
const char* Res(int id) { return MAKEINTRESOURCEA(id); }

// What the pages saw, by template id (the page objects go with their
// windows, the records stay).
struct PageRec {
  // Together with gone it shows whether page objects are left over: the two must be equal once the
  // dialog has ended.
  int made = 0;
  int gone = 0;
  int gets = 0;
  int queryEnds = 0;
  // Set by a test from outside; nonzero makes the page answer 0 to QueryEnd, and the question is
  // still counted.
  int refuseEnd = 0;
  // Id and code of each command in order of arrival, noted before the base class handles it.
  std::vector<std::pair<int, unsigned>> commands;
};
// Indexing makes a zeroed record for an unknown id, so a page that was never created simply reads
// as 0 everywhere. The map is global and outlives each test, hence the clearing in SetUp.
std::map<int, PageRec> pages;

// Each override notes the call and then passes it on to TChildDlg, so the page behaves like a
// plain one unless refuseEnd is set.
class TRecPage : public TChildDlg {
public:
  // The template has to be an integer id from Res; the cast would cut a real string pointer down
  // to a meaningless key.
  TRecPage(const char* templ, TWin* parent, TControlMap* map)
      : TChildDlg(templ, parent, map), key((int)(ULONG_PTR)templ) {
    ++pages[key].made;
  }
  ~TRecPage() override { ++pages[key].gone; }
  // Has the signature that TSheetMap takes in its last field, so the sheet itself creates the
  // pages through it.
  static TModelessDlg* Make(const char* templ, TWin* parent, TControlMap* map) {
    return new TRecPage(templ, parent, map);
  }
  int Command(int id, unsigned code) override {
    pages[key].commands.push_back({id, code});
    return TChildDlg::Command(id, code);
  }
  int GetData() override {
    ++pages[key].gets;
    return TChildDlg::GetData();
  }
  // A refusal answers 0 without asking the base class at all.
  int QueryEnd(int arg) override {
    ++pages[key].queryEnds;
    return pages[key].refuseEnd ? 0 : TChildDlg::QueryEnd(arg);
  }
  int key;
};

// The comparison adds 0 or 1, so repeated commands are counted and not just found.
int Count(const PageRec& rec, int id, unsigned code) {
  int n = 0;
  for (auto& c : rec.commands)
    n += c.first == id && c.second == code;
  return n;
}

// A sheet dialog driven by a script: Then queues a step, Settle queues one that only lets time
// pass for messages, and Run plays them. Settle counts in StepsRun as well.
typedef TScripted<TSheetDlg> TTestSheet;

// Three pages, each with a text linked to a buffer.
struct Sheet3 {
  // The maps below point into these buffers, so a Sheet3 has to outlive its dialog, and a copy
  // would still point into the original.
  char text[3][32] = {"one", "two", "three"};
  // The length 31 leaves room for the terminating zero in 32 bytes. The row with id 0 ends each
  // map.
  TControlMap maps[3][2] = {
      {{IDC_PAGETEXT, text[0], 31, TEdit::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}},
      {{IDC_PAGETEXT, text[1], 31, TEdit::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}},
      {{IDC_PAGETEXT, text[2], 31, TEdit::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}},
  };
  // Row 0 describes the sheet itself and the pages follow, so page n is map[n + 1]; the count of 3
  // given to the dialog leaves the header out. The second page has help id 0 on purpose, to show
  // the fallback to the sheet's 10.
  TSheetMap map[4] = {
      {"Sheet title", Res(IDD_SHEET), nullptr, 10, nullptr},
      {"First", Res(IDD_PAGE1), maps[0], 11, TRecPage::Make},
      {"Second", Res(IDD_PAGE2), maps[1], 0, TRecPage::Make},
      {"Third", Res(IDD_PAGE3), maps[2], 13, TRecPage::Make},
  };
};

// Works only while the page ids are consecutive: page 2 gives 101 + 2 = 103, the key TRecPage
// records under.
int PageKey(int page) { return IDD_PAGE1 + page; }

// The page dialog shows itself (its parent may not be on the screen yet).
bool Shown(HWND wnd) { return wnd && (GetWindowLongA(wnd, GWL_STYLE) & WS_VISIBLE); }

// The sheet tests build a Sheet3 and a scripted dialog, queue steps and call Run, which returns
// only when the dialog ends. The checks sit inside the steps because the windows exist only while
// Run is working. The last step posts IDOK or IDCANCEL instead of sending it, so the step can
// return before the dialog goes away. What remains afterwards is read from the buffers and from
// the page records.
class SheetTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    pages.clear();
  }
  void TearDown() override {
    // The key state belongs to the thread and would otherwise leak Ctrl or Shift into the next
    // test.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    AppTest::TearDown();
  }
  // The page dialog's window, or 0.
  static HWND PageWnd(TSheetDlg& dlg, int page) {
    // A page without a template has no child dialog, which is why null is a normal answer here.
    TModelessDlg* child = dlg.GetChildDlg(page);
    return child ? child->Handle() : (HWND)0;
  }
  // A left click on the tab of that page (in the sheet dialog), handled
  // before this returns.
  static void ClickTab(TSheetDlg& dlg, int page, int dy = 0) {
    TSheet* sheet = dlg.GetSheetCtrl();
    // Aims at the middle of the tab. TabPos(page + 1) also works for the last page, where it is
    // the right edge: with three pages, TabPos(3).
    POINT p = {(sheet->TabPos(page) + sheet->TabPos(page + 1)) / 2,
               sheet->TabHeight() / 2 + dy};
    // The messages go to the dialog, so the point must be in its client coordinates and not in
    // those of the sheet control.
    MapWindowPoints(sheet->Handle(), dlg.Handle(), &p, 1);
    SendMessageA(dlg.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(dlg.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // Makes the dialog active again when a window of another program took the
  // activation; the dialog then puts back the focus it had.
  static void Reactivate(TSheetDlg& dlg) {
    if (GetActiveWindow() != dlg.Handle())
      SetActiveWindow(dlg.Handle());
  }
  static void SetKeys(std::initializer_list<int> down) {
    // Starts from all keys up, so each call replaces the whole state and SetKeys({}) releases
    // everything.
    BYTE keys[256] = {};
    for (int k : down)
      keys[k] = 0x80;
    // The high bit, 0x80, marks a key as down. Only this thread's key table changes; no key
    // message is produced.
    SetKeyboardState(keys);
  }
};

}  // namespace

TEST_F(SheetTest, SwitchesPagesAndAppliesEachPagesData) {
  Sheet3 s;
  {
    // The inner block destroys the dialog before the checks that follow it, so the counts of
    // objects and the static members are read after its destructor.
    TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
    dlg.Then([&] {
         HWND wnd = dlg.Handle();
         char title[64] = "";
         GetWindowTextA(wnd, title, sizeof title);
         EXPECT_STREQ("Sheet title", title);
         EXPECT_EQ(&dlg, TSheetDlg::DlgList);
         EXPECT_NE(nullptr, TSheetDlg::hDlgHook);
         ASSERT_NE(nullptr, dlg.GetSheetCtrl());
         EXPECT_EQ(3, dlg.GetSheetCtrl()->Count());
         EXPECT_EQ(0, dlg.GetPage());
         for (int i = 0; i < 3; ++i)
           ASSERT_NE(nullptr, PageWnd(dlg, i)) << "page " << i;
         EXPECT_TRUE(Shown(PageWnd(dlg, 0)));
         EXPECT_FALSE(Shown(PageWnd(dlg, 1)));
         EXPECT_FALSE(Shown(PageWnd(dlg, 2)));
         EXPECT_EQ(GetParent(PageWnd(dlg, 0)), wnd);
         EXPECT_EQ("one", ItemText(PageWnd(dlg, 0), IDC_PAGETEXT));
         // The page shown at the start is told so too, with the same command as after a later
         // switch.
         EXPECT_EQ(1, Count(pages[PageKey(0)], IDC_SHEET, TSheet::Selected));
         EXPECT_EQ(11, TWin::HelpID());
         SetDlgItemTextA(PageWnd(dlg, 0), IDC_PAGETEXT, "uno");
         // Posted, so the switch happens after this step has returned, and the next step sees its
         // result.
         PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(IDC_SHEET, TSheetDlg::NextPageCode), 0);
       })
        .Then([&] {
          EXPECT_EQ(1, dlg.GetPage());
          EXPECT_EQ(1, dlg.GetSheetCtrl()->Active());
          EXPECT_FALSE(Shown(PageWnd(dlg, 0)));
          EXPECT_TRUE(Shown(PageWnd(dlg, 1)));
          EXPECT_EQ(1, Count(pages[PageKey(0)], IDC_SHEET, TSheet::Leaving));
          EXPECT_EQ(1, Count(pages[PageKey(1)], IDC_SHEET, TSheet::Selected));
          EXPECT_EQ(10, TWin::HelpID()) << "a page without help id takes the sheet's";
          SetDlgItemTextA(PageWnd(dlg, 1), IDC_PAGETEXT, "dos");
          // Called directly, the switch is complete on return, so page and help id can be checked
          // at once.
          dlg.GetSheetCtrl()->NextPage(1);
          EXPECT_EQ(2, dlg.GetPage());
          EXPECT_EQ(13, TWin::HelpID());
          SetDlgItemTextA(PageWnd(dlg, 2), IDC_PAGETEXT, "tres");
          // Nothing is read before the sheet is confirmed.
          EXPECT_STREQ("one", s.text[0]);
          PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
        });
    LoopGuard guard(60000);
    EXPECT_EQ(IDOK, dlg.Run());
    // Without this, a dialog that ended early would skip the checks in the later steps and the
    // test would still pass.
    EXPECT_EQ(2u, dlg.StepsRun());
  }
  EXPECT_STREQ("uno", s.text[0]);
  EXPECT_STREQ("dos", s.text[1]);
  EXPECT_STREQ("tres", s.text[2]);
  for (int i = 0; i < 3; ++i) {
    PageRec& rec = pages[PageKey(i)];
    // On OK a page receives command 10 with code 0. It must come once for every page, including
    // those not in view.
    EXPECT_EQ(1, Count(rec, 10, 0)) << "page " << i << " applied once";
    EXPECT_EQ(1, rec.gets) << "page " << i;
    EXPECT_EQ(1, rec.queryEnds) << "page " << i;
    EXPECT_EQ(rec.made, rec.gone) << "page " << i << " objects left";
  }
  // The list and the hook are shared by all sheet dialogs, so the last one to go has to leave both
  // empty.
  EXPECT_EQ(nullptr, TSheetDlg::DlgList);
  EXPECT_EQ(nullptr, TSheetDlg::hDlgHook);
}

TEST_F(SheetTest, CancelLeavesEveryPagesData) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  dlg.Then([&] {
    // Changes the hidden pages as well, since their windows exist from the start.
    for (int i = 0; i < 3; ++i)
      SetDlgItemTextA(PageWnd(dlg, i), IDC_PAGETEXT, "changed");
    PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
  EXPECT_STREQ("one", s.text[0]);
  EXPECT_STREQ("two", s.text[1]);
  EXPECT_STREQ("three", s.text[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(1, Count(pages[PageKey(i)], IDCANCEL, 0)) << "page " << i;
    // The buffers stay unchanged because GetData is not even called, not because old values are
    // written back.
    EXPECT_EQ(0, pages[PageKey(i)].gets) << "page " << i;
  }
}

TEST_F(SheetTest, KeysSkipADisabledPageAndCtrlTabWraps) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  // Filled in by the first step: the sheet control does not exist until the dialog has started.
  TSheet* sheet = nullptr;
  dlg.Then([&] {
       SetKeys({});
       sheet = dlg.GetSheetCtrl();
       // With page 1 disabled, the only stops are 0 and 2, so every move below has to jump over
       // it.
       sheet->EnablePage(1, 0);
       EXPECT_EQ(0, sheet->PageEnabled(1));
       // The dialog's loop hands the arrows to the sheet.
       EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(sheet->Handle(), WM_GETDLGCODE, 0, 0));
       // Focus and key in one step: the windows of other programs that start
       // meanwhile may take the focus away between steps.
       sheet->SetFocus();
       EXPECT_EQ(1, sheet->HasFocus());
       SendMessageA(sheet->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
     })
      .Settle()
      .Then([&] {
        EXPECT_EQ(2, dlg.GetPage()) << "Right arrow skips the disabled page";
        // Arrows with a modifier are swallowed.
        SetKeys({VK_SHIFT});
        sheet->SetFocus();
        SendMessageA(sheet->Handle(), WM_KEYDOWN, VK_LEFT, 0);
      })
      .Settle()
      .Then([&] {
        EXPECT_EQ(2, dlg.GetPage());
        SetKeys({VK_CONTROL});
        // Posted so that the key passes through the message queue; a sent one would go straight to
        // the edit control's window procedure. The target is the edit on the page in view, page 2.
        PostMessageA(GetDlgItem(PageWnd(dlg, 2), IDC_PAGETEXT), WM_KEYDOWN, VK_TAB, 0);
      })
      .Settle()
      .Settle()
      .Then([&] {
        EXPECT_EQ(0, dlg.GetPage()) << "Ctrl+Tab on the last page wraps";
        SetKeys({VK_CONTROL, VK_SHIFT});
        // The way back: from page 0 the previous page is 2, reached by wrapping.
        PostMessageA(GetDlgItem(PageWnd(dlg, 0), IDC_PAGETEXT), WM_KEYDOWN, VK_TAB, 0);
      })
      .Settle()
      .Settle()
      .Then([&] {
        EXPECT_EQ(2, dlg.GetPage()) << "Ctrl+Shift+Tab on the first page wraps";
        // Ctrl and Shift must be released first, because an arrow with a modifier does nothing, as
        // the second step showed.
        SetKeys({});
        sheet->SetFocus();
        SendMessageA(sheet->Handle(), WM_KEYDOWN, VK_LEFT, 0);
      })
      .Settle()
      .Then([&] {
        EXPECT_EQ(0, dlg.GetPage()) << "Left arrow skips the disabled page";
        // Without wrapping, Left on the first page stays.
        sheet->PrevPage(0);
        EXPECT_EQ(0, dlg.GetPage());
        PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
  // Six Then and seven Settle steps.
  EXPECT_EQ(13u, dlg.StepsRun());
}

TEST_F(SheetTest, DisablingPages) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  dlg.Then([&] {
    TSheet* sheet = dlg.GetSheetCtrl();
    // Disabling the active page moves on to an enabled one: 0 goes to 1, then 1 goes to 2. When 2
    // is disabled too there is nowhere to go, so it stays active and the control as a whole is
    // disabled.
    sheet->EnablePage(0, 0);
    EXPECT_EQ(1, dlg.GetPage()) << "the first enabled page";
    EXPECT_TRUE(Shown(PageWnd(dlg, 1)));
    EXPECT_FALSE(Shown(PageWnd(dlg, 0)));
    sheet->EnablePage(1, 0);
    EXPECT_EQ(2, dlg.GetPage());
    EXPECT_TRUE(sheet->IsEnabled());
    sheet->EnablePage(2, 0);
    EXPECT_FALSE(sheet->IsEnabled()) << "no page is enabled";
    EXPECT_EQ(2, sheet->Active());
    // Out of range or no change: ignored.
    sheet->EnablePage(3, 1);
    sheet->EnablePage(-1, 1);
    EXPECT_EQ(0, sheet->PageEnabled(3));
    EXPECT_EQ(0, sheet->PageEnabled(-1));
    // Enabling one page wakes the control up again. Page 2 was still active but disabled, so the
    // sheet moves to page 1.
    sheet->EnablePage(1, 1);
    EXPECT_TRUE(sheet->IsEnabled());
    EXPECT_EQ(1, dlg.GetPage());
    PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
}

TEST_F(SheetTest, OkWhileAPageRefusesKeepsTheSheetOpen) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  dlg.Then([&] {
       // The middle page refuses, so the test shows that all pages are asked before any is ended:
       // page 0 comes earlier and must still keep its data to itself.
       pages[PageKey(1)].refuseEnd = 1;
       SetDlgItemTextA(PageWnd(dlg, 0), IDC_PAGETEXT, "uno");
       PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
     })
      .Settle()
      .Then([&] {
        EXPECT_TRUE(IsWindow(dlg.Handle()));
        EXPECT_EQ(1, pages[PageKey(1)].queryEnds);
        for (int i = 0; i < 3; ++i) {
          EXPECT_NE(nullptr, PageWnd(dlg, i)) << "page " << i;
          EXPECT_EQ(0, Count(pages[PageKey(i)], 10, 0)) << "page " << i << " was ended";
        }
        EXPECT_STREQ("one", s.text[0]);
        // The refused OK left the windows and the typed text alone, so a second OK can still
        // deliver "uno".
        pages[PageKey(1)].refuseEnd = 0;
        PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, dlg.Run());
  EXPECT_STREQ("uno", s.text[0]);
}

// A window of another program that starts meanwhile may take the
// activation between steps: the dialog is made active again (which gives
// back the focus it had) before each click and each look at the focus.
TEST_F(SheetTest, MouseOnTheTabs) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  TSheet* sheet = nullptr;
  dlg.Then([&] {
       sheet = dlg.GetSheetCtrl();
       // Paints before returning, so the tab sizes read below are those of a sheet that has been
       // drawn.
       RedrawWindow(sheet->Handle(), 0, 0, RDW_INVALIDATE | RDW_UPDATENOW);
       ASSERT_GT(sheet->TabHeight(), 4);
       for (int i = 0; i < 3; ++i)
         EXPECT_GT(sheet->TabPos(i + 1), sheet->TabPos(i) + 16) << "tab " << i;
       // Prepares the click on a disabled tab in the last step.
       sheet->EnablePage(2, 0);
       Reactivate(dlg);
       // Where the focus is before a click decides where it goes afterwards; this first click is
       // made with the focus inside the page.
       SetFocus(GetDlgItem(PageWnd(dlg, 0), IDC_PAGETEXT));
       EXPECT_EQ(0, sheet->HasFocus());
       ClickTab(dlg, 1);
     })
      .Settle()
      .Then([&] {
        // The page takes the focus through a posted message.
        Reactivate(dlg);
        EXPECT_EQ(1, dlg.GetPage());
        // The focus was in the page: it goes into the new page.
        EXPECT_EQ(GetDlgItem(PageWnd(dlg, 1), IDC_PAGETEXT), GetFocus());
      })
      .Then([&] {
        Reactivate(dlg);
        // Page 1 is already active, so nothing is switched and the click only moves the focus from
        // the page to the tabs.
        ClickTab(dlg, 1);
        EXPECT_EQ(1, dlg.GetPage());
        EXPECT_EQ(sheet->Handle(), GetFocus()) << "a click on the active tab";
        EXPECT_EQ(1, sheet->HasFocus());
      })
      .Then([&] {
        Reactivate(dlg);
        ClickTab(dlg, 2);
        EXPECT_EQ(1, dlg.GetPage()) << "a disabled tab";
        ClickTab(dlg, 0);
        EXPECT_EQ(0, dlg.GetPage());
        // The focus was on the tabs: it stays there.
        EXPECT_EQ(sheet->Handle(), GetFocus());
        // Below the tabs, above them and right of the last one: no tab.
        EXPECT_EQ(0, sheet->MouseClick(TPoint(sheet->TabPos(0) + 2, sheet->TabHeight() + 1)));
        EXPECT_EQ(0, sheet->MouseClick(TPoint(sheet->TabPos(0) + 2, 0)));
        EXPECT_EQ(0, sheet->MouseClick(TPoint(sheet->TabPos(3) + 2, 2)));
        // The edges of the hit area: the left edge TabPos(1) already belongs to tab 1, and y equal
        // to TabHeight still counts, while one pixel lower did not.
        EXPECT_EQ(1, sheet->MouseClick(TPoint(sheet->TabPos(1), sheet->TabHeight())));
        EXPECT_EQ(1, dlg.GetPage());
        PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
  EXPECT_EQ(5u, dlg.StepsRun());
}

TEST_F(SheetTest, PageWithoutTemplateCanBeSelected) {
  Sheet3 s;
  // Row 2 is page 1, because row 0 is the header.
  s.map[2].templ = nullptr;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  dlg.Then([&] {
       EXPECT_EQ(nullptr, dlg.GetChildDlg(1));
       EXPECT_EQ(0, pages[PageKey(1)].made);
       PostMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(IDC_SHEET, TSheetDlg::NextPageCode), 0);
     })
      .Settle()
      .Then([&] {
        EXPECT_EQ(1, dlg.GetPage());
        EXPECT_FALSE(Shown(PageWnd(dlg, 0)));
        EXPECT_FALSE(Shown(PageWnd(dlg, 2)));
        EXPECT_EQ(nullptr, dlg.GetChildDlg(1));
        // No wrapping is needed from page 1 to page 2; the step shows that the sheet can also
        // leave a page that has no window.
        dlg.GetSheetCtrl()->NextPage(0);
        EXPECT_EQ(2, dlg.GetPage());
        EXPECT_TRUE(Shown(PageWnd(dlg, 2)));
        PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, dlg.Run());
}

TEST_F(SheetTest, EndChildDlgAppliesOrCancelsAndMakesThePageAnew) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  // No page exists yet, so there is nothing to end and the answer is 0.
  EXPECT_EQ(0, dlg.EndChildDlg(0, 1)) << "before the dialog started";
  dlg.Then([&] {
    HWND old0 = PageWnd(dlg, 0);
    SetDlgItemTextA(old0, IDC_PAGETEXT, "applied");
    // The second argument chooses between applying (1) and dropping (0). Either way the page is
    // destroyed and made again within the call, so window handles taken earlier are stale.
    EXPECT_EQ(1, dlg.EndChildDlg(0, 1));
    EXPECT_STREQ("applied", s.text[0]);
    EXPECT_FALSE(IsWindow(old0)) << "the old page is gone";
    HWND new0 = PageWnd(dlg, 0);
    ASSERT_NE(nullptr, new0);
    EXPECT_NE(old0, new0);
    EXPECT_TRUE(Shown(new0)) << "the active page";
    // The new page loads its text from the buffer, which now holds what the old page applied.
    EXPECT_EQ("applied", ItemText(new0, IDC_PAGETEXT));
    EXPECT_EQ(2, pages[PageKey(0)].made);
    EXPECT_EQ(1, pages[PageKey(0)].gone);

    HWND old1 = PageWnd(dlg, 1);
    SetDlgItemTextA(old1, IDC_PAGETEXT, "dropped");
    // Dropping leaves the buffer at "two", and the new page shows that again instead of "dropped".
    EXPECT_EQ(1, dlg.EndChildDlg(1, 0));
    EXPECT_STREQ("two", s.text[1]);
    EXPECT_FALSE(IsWindow(old1));
    ASSERT_NE(nullptr, PageWnd(dlg, 1));
    EXPECT_FALSE(Shown(PageWnd(dlg, 1))) << "not the active page";
    EXPECT_EQ("two", ItemText(PageWnd(dlg, 1), IDC_PAGETEXT));

    // Page numbers out of range are answered with 0 and change nothing.
    EXPECT_EQ(0, dlg.EndChildDlg(3, 1));
    EXPECT_EQ(0, dlg.EndChildDlg(-1, 0));
    PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
}

TEST_F(SheetTest, SheetControlFromTheControlMapIsUsed) {
  Sheet3 s;
  // The header row may bring its own control map. When that map creates the sheet control, the
  // dialog has to take this one and not make a second for the same id.
  TControlMap header[] = {{IDC_SHEET, nullptr, 0, TSheet::New, nullptr},
                          {0, nullptr, 0, nullptr, nullptr}};
  s.map[0].map = header;
  s.map[0].title = nullptr;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  dlg.Then([&] {
    ASSERT_NE(nullptr, header[0].control);
    EXPECT_EQ(header[0].control, dlg.GetSheetCtrl());
    EXPECT_EQ(2, dlg.GetSheetCtrl()->IsDialog());
    char title[64] = "";
    GetWindowTextA(dlg.Handle(), title, sizeof title);
    EXPECT_STREQ("Sheet", title) << "no title in the header: the template's";
    PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
}

TEST_F(SheetTest, StartingOnAnotherPage) {
  Sheet3 s;
  TTestSheet dlg(nullptr, 3, IDC_SHEET, s.map);
  // Called before Run, when there are no windows yet: the number is kept and used when the dialog
  // starts.
  dlg.SetPage(2);
  dlg.Then([&] {
    EXPECT_EQ(2, dlg.GetPage());
    EXPECT_TRUE(Shown(PageWnd(dlg, 2)));
    EXPECT_FALSE(Shown(PageWnd(dlg, 0)));
    PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
}

// --- property sheet pages ---

TEST_F(SheetTest, PropertyPageAppliesOrRefuses) {
  // A page whose answer to Apply is set by the test, so both outcomes can be played on one window.
  struct TProp : TPageDlg {
    TProp(TControlMap* map) : TPageDlg(Res(IDD_PROPPAGE), nullptr, map) {}
    int Apply() override {
      ++applies;
      return answer;
    }
    int Help(int id, unsigned command) override {
      helps.push_back(id);
      (void)command;
      return 1;
    }
    int answer = 1;
    int applies = 0;
    std::vector<int> helps;
  };
  char text[32] = "before";
  TControlMap map[] = {{IDC_PROPTEXT, text, 31, TEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  TProp dlg(map);
  // The number is the page's help id, which comes back in the help request at the end.
  dlg.Run(321);
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  HWND wnd = dlg.Handle();
  // Id and code form the notification, answer is what Apply will return; applies and result are
  // what must come of it. Only id 162 with code -202 may reach Apply.
  struct Row {
    const char* what;
    WPARAM id;
    int code;
    int answer;
    int applies;
    LONG_PTR result;
  } rows[] = {
      {"refused", 162, -202, 0, 1, 1},
      {"accepted", 162, -202, 1, 1, 0},
      {"another sender", 5, -202, 0, 0, 0},
      {"another notification", 162, -201, 0, 0, 0},
  };
  for (const Row& row : rows) {
    dlg.answer = row.answer;
    dlg.applies = 0;
    strcpy(text, "before");
    SetDlgItemTextA(wnd, IDC_PROPTEXT, row.what);
    // A value that no row expects, so a result of 0 proves that the dialog wrote it and that it
    // was not left over.
    SetWindowLongPtrA(wnd, DWLP_MSGRESULT, 77);
    NMHDR hdr = {wnd, (UINT_PTR)row.id, (UINT)row.code};
    SendMessageA(wnd, WM_NOTIFY, row.id, (LPARAM)&hdr);
    EXPECT_EQ(row.applies, dlg.applies) << row.what;
    // The text reaches the buffer whenever Apply is called, even if Apply then refuses: the first
    // row ends with "refused" in it.
    EXPECT_STREQ(row.applies ? row.what : "before", text) << row.what;
    EXPECT_EQ(row.result, GetWindowLongPtrA(wnd, DWLP_MSGRESULT)) << row.what;
  }
  // The property sheet's help request shows the page's help id.
  NMHDR help = {wnd, 162, (UINT)-205};
  SendMessageA(wnd, WM_NOTIFY, 162, (LPARAM)&help);
  ASSERT_EQ(1u, dlg.helps.size());
  EXPECT_EQ(321, dlg.helps[0]);
}

// --- the title bar ---

TEST_F(SheetTest, TitleCtrlCaptionHintAndColour) {
  TModelessDlg dlg(Res(IDD_TITLED), nullptr, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  TTitleCtrl* title = new TTitleCtrl(&dlg, IDC_TITLE);
  ASSERT_EQ(GetDlgItem(dlg.Handle(), IDC_TITLE), title->Handle());
  // Name gives out the control's own buffer to write into; strcpy checks no length, so the text
  // must be short enough.
  strcpy(title->Name(), "Settings");
  EXPECT_STREQ("Settings", title->Name());
  // The hint is the text of the given window; null clears it to an empty string.
  title->SetHint(GetDlgItem(dlg.Handle(), IDC_HINTSOURCE));
  EXPECT_STREQ("A hint from another window", title->Hint());
  title->SetHint(nullptr);
  EXPECT_STREQ("", title->Hint());

  HDC screen = GetDC(0);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(0, screen);
  COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The mixed colour is checked only above 8 bits per pixel; with fewer colours the exact average
  // may not be available.
  if (bits > 8) {
    // Each channel is the mean of the two system colours, rounded down: 240 and 161 give 200.
    EXPECT_EQ(RGB((GetRValue(face) + GetRValue(shadow)) / 2,
                  (GetGValue(face) + GetGValue(shadow)) / 2,
                  (GetBValue(face) + GetBValue(shadow)) / 2),
              title->BackColor());
  }
  // Painting draws on the window and does not fail.
  ShowWindow(dlg.Handle(), SW_SHOWNA);
  RedrawWindow(dlg.Handle(), 0, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(IsWindow(title->Handle()));
}

// --- GDI objects ---

TEST_F(SheetTest, GdiObjectsAreReleased) {
  // The sheet gets these through an untyped pointer, with 3 as their number, so the two have to be
  // kept in step.
  static const char* titles[] = {"Alpha", "Beta", "Gamma"};
  std::string how;
  auto cycle = [&] {
    TControlMap map[] = {{IDC_TITLE, nullptr, 0, TTitleCtrl::New, nullptr},
                         {IDC_TABS, (void*)titles, 3, TSheet::New, nullptr},
                         {0, nullptr, 0, nullptr, nullptr}};
    TModelessDlg* dlg = new TModelessDlg(Res(IDD_TITLED), nullptr, map);
    dlg->Run();
    HWND wnd = dlg->Handle();
    // Reports failure by its return value, because the ASSERT macros can't be used in a function
    // that returns something; the caller asserts instead.
    if (!wnd || !map[0].control || !map[1].control)
      return false;
    TTitleCtrl* title = static_cast<TTitleCtrl*>(map[0].control);
    strcpy(title->Name(), "Caption");
    title->SetHint(GetDlgItem(wnd, IDC_HINTSOURCE));
    TSheet* sheet = static_cast<TSheet*>(map[1].control);
    // Has a disabled tab drawn as well, so the objects used for it are part of the count.
    sheet->EnablePage(1, 0);
    ShowWindow(wnd, SW_SHOWNA);
    RedrawWindow(wnd, 0, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    sheet->SetFocus();
    sheet->NextPage(1);
    // Paints a second time, now with the focus on the tabs and another page active.
    RedrawWindow(wnd, 0, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DestroyWindow(wnd);
    // Handles what the destruction left in the queue, so that it doesn't spill into the next cycle
    // or the count.
    PumpPending();
    return true;
  };
  // A first cycle outside the count: objects that are created once and then kept are already there
  // when before is taken.
  ASSERT_TRUE(cycle());
  int before = CountGdiObjects(&how);
  ASSERT_GE(before, 0) << "no way to count the GDI objects";
  // A leak of one object a cycle shows a hundredfold; each cycle costs a
  // dialog's life, slow on an emulated machine.
  const int cycles = 100;
  for (int i = 0; i < cycles; ++i)
    ASSERT_TRUE(cycle()) << "cycle " << i;
  int after = CountGdiObjects();
  EXPECT_EQ(before, after) << "counted with " << how;
  std::printf("GDI objects counted with %s: %d before, %d after %d cycles\n", how.c_str(),
              before, after, cycles);
}
