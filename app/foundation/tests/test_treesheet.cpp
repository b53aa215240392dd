// Tree-navigated sheets: the tree shows one page at a time with its title,
// OK and Cancel reach every page, pages may keep the selection or the sheet,
// the sheet remembers the last page, and the keys and commands move through
// the tree.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apptest.h"
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_wait.h"
#include "treesheet.h"

namespace {

// The first two are dialog templates, the last two controls on a page. Button and edit are told
// apart because the sheet passes on a command only for a button.
enum { SheetTemplate = 200, PageTemplate = 201, PageButton = 300, PageEdit = 301 };

typedef std::vector<std::string> Texts;

// What each page heard, in order, across all pages: "<page> <code>".
Texts heard;
// The answers pages give: page and code to answer.
std::map<std::pair<std::string, int>, int> answers;

// A page that writes down what it hears and answers as the running test has arranged. The log and
// the answers are shared by all pages, which is what lets a test check the order between pages.
class TTestPage : public TPageDlg {
 public:
  TTestPage(TWin* sheet, const char* pageName)
      : TPageDlg(MAKEINTRESOURCEA(PageTemplate), sheet), name(pageName) {}
  // A nonzero entry in answers goes into *result and ends the handling, which is how a page
  // refuses. Without one, PageApply still goes on to TPageDlg, while the other codes count as
  // handled and leave *result alone.
  int Notify(int id, NMHDR* hdr, long* result) override {
    if (id == SheetPageAreaId && hdr) {
      // The codes are negative numbers, so an entry reads "General -201".
      heard.push_back(name + " " + std::to_string((int)hdr->code));
      auto found = answers.find({name, (int)hdr->code});
      if (found != answers.end() && found->second) {
        *result = found->second;
        return 1;
      }
      if ((int)hdr->code != PageApply)
        return 1;
    }
    return TPageDlg::Notify(id, hdr, result);
  }
  int Command(int id, unsigned code) override {
    if (id == PageButton || id == PageEdit) {
      heard.push_back(name + " command " + std::to_string(id));
      return 1;
    }
    return TPageDlg::Command(id, code);
  }
  std::string name;
};

// General (Colours, Fonts), Traffic (Exceptions).
template <class S>
class TTestSheet : public S {
 public:
  // The sheet has no parent window. AddPages is virtual and runs later, so a test can still set
  // onlyOne or commitAnswer after construction.
  TTestSheet() : S(nullptr, MAKEINTRESOURCEA(SheetTemplate)) {}
  // The order of these calls is the order the tests expect when they walk the tree: General,
  // Colours, Fonts, Traffic, Exceptions.
  void AddPages() override {
    if (onlyOne) {
      Add("General", nullptr);
      return;
    }
    HTREEITEM general = Add("General", nullptr);
    Add("Colours", general);
    Add("Fonts", general);
    HTREEITEM traffic = Add("Traffic", nullptr);
    Add("Exceptions", traffic);
  }
  // Counting the calls shows whether OK got past the pages. Only the modeless sheet heeds the
  // answer.
  int Commit() override {
    ++commits;
    return commitAnswer;
  }
  // Keeps the tree item under its title so that tests can name pages. RemovePage does not touch
  // this map, so a removed title must not be looked up afterwards. The this-> is needed because
  // the base class depends on the template parameter.
  HTREEITEM Add(const char* title, HTREEITEM parent) {
    HTREEITEM item = this->AddPage(new TTestPage(this, title), parent, nullptr, title,
                                   (std::string(title) + " hint").c_str());
    items[title] = item;
    return item;
  }
  // Searches backwards from the current item to its title. "-" means that the current item is none
  // of those added through Add.
  std::string Current() const {
    for (auto& i : items)
      if (i.second == this->CurrentItem())
        return i.first;
    return "-";
  }
  void Select(const char* title) { this->Tree()->SelectItem(items[title]); }
  // The tree item carries the window of its page in lParam. An unknown title throws from at()
  // rather than asking the tree about a null item.
  HWND Page(const char* title) const {
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_PARAM;
    tv.hItem = items.at(title);
    this->Tree()->GetItem(&tv);
    return (HWND)tv.lParam;
  }
  std::map<std::string, HTREEITEM> items;
  int commits = 0;
  int commitAnswer = 1;
  bool onlyOne = false;
};

typedef TScripted<TTestSheet<TSheet2Dlg>> TModalSheet;
typedef TTestSheet<TSheet3Dlg> TModelessSheet;

// What a sheet leaves in its page memory: the running CRC of the title, started at 0xFFFFFFFF and
// compared without a final inversion.
DWORD Checksum(const char* title) { return Crc32Continue(0xFFFFFFFFUL, title); }

// FALSE leaves each message to the dialog manager, which is all a page without behaviour needs.
INT_PTR CALLBACK PlainPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The pages that heard a code, in order.
Texts Heard(int code) {
  Texts pages;
  // The blank belongs to the suffix, so the code must match as a whole. For -200 the entry "Fonts
  // -200" ends in " -200" and yields "Fonts".
  std::string suffix = " " + std::to_string(code);
  for (auto& h : heard)
    if (h.size() > suffix.size() && h.compare(h.size() - suffix.size(), suffix.size(), suffix) == 0)
      pages.push_back(h.substr(0, h.size() - suffix.size()));
  return pages;
}

class TreeSheetTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The log, the answers and the help flag are global or static, so they would carry over from
    // the test before.
    heard.clear();
    answers.clear();
    TWin::bEatHelpMessage = 0;
  }
  void TearDown() override {
    BYTE keys[256] = {};
    // A test that fails halfway may leave Ctrl or Shift down. An all-zero table releases every key
    // for the next one.
    SetKeyboardState(keys);
    TWin::bEatHelpMessage = 0;
    AppTest::TearDown();
  }
  // Replaces the whole key table of this thread, so keys not listed count as released. The high
  // bit, 0x80, is what marks a key as down.
  static void SetKeys(std::initializer_list<int> down) {
    BYTE keys[256] = {};
    for (int k : down)
      keys[k] = 0x80;
    SetKeyboardState(keys);
  }
  static std::string TitleShown(TTreeSheet<TModalDlg>& sheet) {
    return std::string(sheet.Title()->Name()) + " | " + sheet.Title()->Hint();
  }
};

}  // namespace

TEST_F(TreeSheetTest, ShowsOnePageAtATimeAndAppliesEveryPage) {
  DWORD memory = 0;
  TModalSheet sheet;
  sheet.SetPageMemory(&memory);
  sheet
      .Then([&] {
        EXPECT_EQ("General", sheet.Current()) << "the root comes first";
        EXPECT_EQ("General | General hint", TitleShown(sheet));
        // The area control only marks the place for the pages. It stays hidden while each page is
        // laid on its upper left corner.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.Handle(), SheetPageAreaId)));
        RECT area, page;
        GetWindowRect(GetDlgItem(sheet.Handle(), SheetPageAreaId), &area);
        for (const char* title : {"General", "Colours", "Fonts", "Traffic", "Exceptions"}) {
          HWND wnd = sheet.Page(title);
          EXPECT_EQ(sheet.Handle(), GetParent(wnd)) << title;
          GetWindowRect(wnd, &page);
          EXPECT_EQ(area.left, page.left) << title;
          EXPECT_EQ(area.top, page.top) << title;
          // The style bit is read because IsWindowVisible would also depend on whether the parents
          // are visible.
          EXPECT_EQ(!strcmp(title, "General"), (GetWindowLongA(wnd, GWL_STYLE) & WS_VISIBLE) != 0) << title;
          EXPECT_EQ(nullptr, GetPropA(wnd, "HPAGEPROP")) << "only the modeless sheet marks its pages";
        }
        EXPECT_EQ(Texts({"General"}), Heard(PageSetActive));
        heard.clear();
        sheet.Select("Fonts");
        // The old page is asked to leave before the new one becomes active, so it can still
        // object.
        EXPECT_EQ(Texts({"General -201", "Fonts -200"}), heard);
        EXPECT_EQ("Fonts", sheet.Current());
        EXPECT_EQ("Fonts | Fonts hint", TitleShown(sheet));
        EXPECT_FALSE(GetWindowLongA(sheet.Page("General"), GWL_STYLE) & WS_VISIBLE);
        EXPECT_TRUE(GetWindowLongA(sheet.Page("Fonts"), GWL_STYLE) & WS_VISIBLE);
        heard.clear();
        // Posted, so that this step returns to the dialog's loop before the sheet begins to close.
        PostMessageA(sheet.Handle(), WM_COMMAND, IDOK, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, sheet.Run());
  EXPECT_EQ(Texts({"Colours", "Fonts", "General", "Exceptions", "Traffic"}), Heard(PageApply))
      << "children before their page, then the siblings";
  EXPECT_EQ(Texts{}, Heard(PageReset));
  EXPECT_EQ(1, sheet.commits);
  // The memory started at 0 and now names the page that was current when OK came.
  EXPECT_EQ(Checksum("Fonts"), memory);
}

// This sheet has no page memory set, so running without one is covered here too.
TEST_F(TreeSheetTest, CancelResetsEveryPageWithoutCommit) {
  TModalSheet sheet;
  sheet.Then([&] { PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0); });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, sheet.Run());
  EXPECT_EQ(Texts({"Colours", "Fonts", "General", "Exceptions", "Traffic"}), Heard(PageReset));
  EXPECT_EQ(Texts{}, Heard(PageApply));
  EXPECT_EQ(0, sheet.commits);
}

TEST_F(TreeSheetTest, PagesMayKeepTheSelectionAndTheSheet) {
  TModalSheet sheet;
  sheet.commitAnswer = 0;  // ignored by the modal sheet
  sheet
      .Then([&] {
        // A nonzero answer to PageKillActive vetoes the move. Both the sheet's current page and
        // the tree's selection must then still be General.
        answers[{"General", PageKillActive}] = 1;
        sheet.Select("Traffic");
        EXPECT_EQ("General", sheet.Current());
        EXPECT_EQ(sheet.items["General"], sheet.Tree()->GetSelection());
        answers.clear();
        sheet.Select("Traffic");
        EXPECT_EQ("Traffic", sheet.Current());

        // Start the log afresh, since the next step counts the PageApply entries of this one OK.
        heard.clear();
        answers[{"Fonts", PageApply}] = 1;
        PostMessageA(sheet.Handle(), WM_COMMAND, IDOK, 0);
      })
      .Settle()
      .Then([&] {
        EXPECT_TRUE(IsWindow(sheet.Handle())) << "a page refused: the sheet stays";
        EXPECT_EQ(5u, Heard(PageApply).size()) << "every page is asked anyway";
        EXPECT_EQ(0, sheet.commits);
        answers.clear();
        // Reset can be refused in the same way: one page of the five is enough to keep the sheet
        // open.
        answers[{"Exceptions", PageReset}] = 1;
        PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
      })
      .Settle()
      .Then([&] {
        EXPECT_TRUE(IsWindow(sheet.Handle())) << "a page refused the cancel";
        answers.clear();
        PostMessageA(sheet.Handle(), WM_COMMAND, IDOK, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, sheet.Run());
  // The refused OK did not reach Commit, the last one did. The sheet closed although commitAnswer
  // is 0.
  EXPECT_EQ(1, sheet.commits);
}

TEST_F(TreeSheetTest, ReopensOnTheRememberedPage) {
  struct {
    // The cases share one memory and must run in this order. The third selects nothing and finds
    // Fonts only because the second left it there.
    const char* select;  // before closing; null: leave as it is
    int close;
    const char* reopened;
  } cases[] = {
      {"Exceptions", IDCANCEL, "Exceptions"},
      {"Fonts", IDOK, "Fonts"},
      {nullptr, IDOK, "Fonts"},
  };
  DWORD memory = Checksum("nothing of that name");
  {
    TModalSheet sheet;
    sheet.SetPageMemory(&memory);
    sheet.Then([&] {
      EXPECT_EQ("General", sheet.Current()) << "an unknown page gives the root";
      PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
    LoopGuard guard(60000);
    sheet.Run();
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.select ? c.select : "unchanged");
    std::string first;
    {
      TModalSheet sheet;
      sheet.SetPageMemory(&memory);
      sheet.Then([&] {
        if (c.select)
          sheet.Select(c.select);
        PostMessageA(sheet.Handle(), WM_COMMAND, c.close, 0);
      });
      LoopGuard guard(60000);
      EXPECT_EQ(c.close, sheet.Run());
    }
    // A second sheet on the same memory shows what was stored. It is cancelled without a move, so
    // the memory passes unchanged to the next case.
    TModalSheet again;
    again.SetPageMemory(&memory);
    again.Then([&] {
      first = again.Current();
      PostMessageA(again.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
    LoopGuard guard(60000);
    again.Run();
    EXPECT_EQ(c.reopened, first);
  }
}

TEST_F(TreeSheetTest, MovesThroughTheTree) {
  Texts next, prev, keys;
  {
    TModalSheet sheet;
    sheet
        .Then([&] {
          // Five steps for five pages lead once round the tree and back to General. Both loops and
          // the key steps below depend on starting there.
          for (int i = 0; i < 5; ++i) {
            sheet.SendCmd(SheetNextPageCmd);
            next.push_back(sheet.Current());
          }
          for (int i = 0; i < 5; ++i) {
            sheet.SendCmd(SheetPrevPageCmd);
            prev.push_back(sheet.Current());
          }
          // Ctrl+Shift+Tab on the root page, in the dialog's own loop.
          SetKeys({VK_CONTROL, VK_SHIFT});
          // Posted to a control so that the message passes through the dialog loop and its filter.
          // The key state must stay set until then, so this step does not release it. From
          // General, going back wraps to Exceptions.
          PostMessageA(sheet.Tree()->Handle(), WM_KEYDOWN, VK_TAB, 0);
        })
        .Settle()
        .Settle()
        .Then([&] {
          keys.push_back(sheet.Current());
          // Replacing the table also releases Shift, so Tab now goes forward and wraps from
          // Exceptions to General.
          SetKeys({VK_CONTROL});
          PostMessageA(GetDlgItem(sheet.Page("Exceptions"), PageEdit), WM_KEYDOWN, VK_TAB, 0);
        })
        .Settle()
        .Settle()
        .Then([&] {
          keys.push_back(sheet.Current());
          // Let Ctrl go before closing, so that it does not affect messages handled on the way
          // out.
          SetKeys({});
          PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
        });
    LoopGuard guard(60000);
    sheet.Run();
    // The dialog has ended but the sheet object still lives, and so does the hook. It goes with
    // the object at the end of this block.
    EXPECT_NE(nullptr, TTreeSheet<TModalDlg>::KeyHook());
  }
  EXPECT_EQ(Texts({"Colours", "Fonts", "Traffic", "Exceptions", "General"}), next);
  EXPECT_EQ(Texts({"Exceptions", "Traffic", "Fonts", "Colours", "General"}), prev);
  EXPECT_EQ(Texts({"Exceptions", "General"}), keys) << "Ctrl+Shift+Tab, then Ctrl+Tab from a page's edit";
  EXPECT_EQ(nullptr, TTreeSheet<TModalDlg>::KeyHook()) << "the key filter goes with the last sheet";
}

TEST_F(TreeSheetTest, HelpAndPageButtons) {
  TModalSheet sheet;
  bool eaten = false;
  sheet
      .Then([&] {
        sheet.Select("Fonts");
        heard.clear();
        // 9 is IDHELP. The page hears it as the notification -205.
        sheet.SendCmd(9);
        EXPECT_EQ(Texts({"Fonts -205"}), heard);
        heard.clear();
        SetKeys({});
        // The key is sent to an edit inside the page, not to the sheet, to show that F1 is caught
        // from a nested window as well.
        PostMessageA(GetDlgItem(sheet.Page("Fonts"), PageEdit), WM_KEYDOWN, VK_F1, 0);
      })
      .Settle()
      .Settle()
      .Then([&] {
        eaten = TWin::bEatHelpMessage != 0;
        EXPECT_EQ(Texts({"Fonts -205"}), heard) << "F1 goes to the sheet, and from there to its page";
        heard.clear();
        // A button of the page hears the sheet's command; other controls do not.
        sheet.SendCmd(PageButton);
        sheet.SendCmd(PageEdit);
        EXPECT_EQ(Texts({"Fonts command 300"}), heard);
        PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
      });
  LoopGuard guard(60000);
  sheet.Run();
  EXPECT_TRUE(eaten) << "the help message Windows makes of F1 is dropped";
}

TEST_F(TreeSheetTest, AddingAndRemovingPages) {
  TModalSheet sheet;
  sheet
      .Then([&] {
        // Five pages at this point. The later counts are reckoned from here.
        unsigned count = sheet.Tree()->GetCount();
        HWND page = CreateDialogParamA(GetModuleHandleA(0), MAKEINTRESOURCEA(PageTemplate), sheet.Handle(),
                                       PlainPageProc, 0);
        // TVI_LAST and TVI_FIRST are places for an insertion, not items, so they cannot serve as a
        // parent. The call answers null and the tree stays as it was.
        EXPECT_EQ(nullptr, sheet.AddPage(page, TVI_LAST, nullptr, "Bad", "bad"));
        EXPECT_EQ(nullptr, sheet.AddPage(page, TVI_FIRST, nullptr, "Bad", "bad"));
        SheetPageRecord record = {GetModuleHandleA(0), MAKEINTRESOURCEA(PageTemplate), PlainPageProc, 0, "Bad", "", TVI_LAST,
                                  nullptr};
        EXPECT_EQ(nullptr, sheet.AddPage(record));
        EXPECT_EQ(count, sheet.Tree()->GetCount());
        // The sheet refused this window, so it is still the test's to destroy.
        DestroyWindow(page);

        // A page made from a record goes where it is asked.
        record.title = "Extra";
        record.hint = "Extra hint";
        record.parent = sheet.items["Traffic"];
        HTREEITEM extra = sheet.AddPage(record);
        ASSERT_NE(nullptr, extra);
        EXPECT_EQ(extra, sheet.Tree()->GetNextSibling(sheet.items["Exceptions"]));
        sheet.Tree()->SelectItem(extra);
        EXPECT_EQ("Extra | Extra hint", TitleShown(sheet));

        // Removing the current root page moves to the next root.
        sheet.Tree()->SelectItem(sheet.items["General"]);
        // Fetch the window first, because the tree item that leads to it disappears with the page.
        HWND general = sheet.Page("General");
        sheet.RemovePage(sheet.items["General"]);
        EXPECT_FALSE(IsWindow(general));
        EXPECT_EQ("Traffic", sheet.Current());
        // Five pages and Extra make six; General, Colours and Fonts leave three, which is 5 - 2.
        EXPECT_EQ(count - 2, sheet.Tree()->GetCount()) << "the root went with its two children; Extra came";

        // A page that is not current goes without a change of selection.
        HWND exceptions = sheet.Page("Exceptions");
        sheet.RemovePage(sheet.items["Exceptions"]);
        EXPECT_FALSE(IsWindow(exceptions));
        EXPECT_EQ("Traffic", sheet.Current());

        // A current page other than the root gives way to the root.
        sheet.Tree()->SelectItem(extra);
        // Extra is a child of Traffic, so the selection falls back to Traffic, by now the only
        // root.
        sheet.RemovePage(extra);
        EXPECT_EQ("Traffic", sheet.Current());
        EXPECT_EQ(1u, sheet.Tree()->GetCount());
        PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
      });
  LoopGuard guard(60000);
  sheet.Run();
}

TEST_F(TreeSheetTest, TheOnlyPageStays) {
  TModalSheet sheet;
  // Must be set before Run, because AddPages reads it while the sheet is being built.
  sheet.onlyOne = true;
  sheet.Then([&] {
    HTREEITEM root = sheet.Tree()->GetRoot();
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1u, sheet.Tree()->GetCount());
    HWND page = sheet.CurrentPage();
    sheet.RemovePage(root);
    EXPECT_EQ(1u, sheet.Tree()->GetCount()) << "nothing else to show: nothing is removed";
    EXPECT_TRUE(IsWindow(page));
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  sheet.Run();
}

TEST_F(TreeSheetTest, ModelessSheetKeepsOpenWhenCommitRefuses) {
  // Made with new because the modeless sheet outlives Run. Once its window is gone the test uses
  // only the window handle and static members, no longer this pointer.
  TModelessSheet* sheet = new TModelessSheet;
  sheet->commitAnswer = 0;
  sheet->Run();
  HWND wnd = Own(sheet->Handle());
  ASSERT_TRUE(IsWindow(wnd));
  EXPECT_EQ("General", sheet->Current());
  // The property ties a page window to its tree item, here for a root, a child and a child of the
  // other root.
  for (const char* title : {"General", "Fonts", "Exceptions"})
    EXPECT_EQ((HANDLE)sheet->items[title], GetPropA(sheet->Page(title), "HPAGEPROP")) << title;

  // The key filter serves the modeless sheet in the loop's dialog test.
  SetKeys({VK_CONTROL});
  // CallMsgFilterA offers a message to the filter hooks as a dialog loop would. TRUE means that a
  // hook has taken the key.
  MSG msg = {GetDlgItem(sheet->Page("General"), PageEdit), WM_KEYDOWN, VK_TAB, 0};
  EXPECT_TRUE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  // The filter call alone need not have changed the page yet, so messages are pumped until it has.
  EXPECT_TRUE(PumpUntil([&] { return sheet->Current() == "Colours"; }, 10000));
  SetKeys({});

  // F1 in any dialog of the class library becomes its help command.
  HiddenDlg other(SheetTemplate, nullptr);
  MSG f1 = {other.Item(IDOK), WM_KEYDOWN, VK_F1, 0};
  EXPECT_TRUE(CallMsgFilterA(&f1, MSGF_DIALOGBOX));
  EXPECT_EQ(1, TWin::bEatHelpMessage);
  // Back to 0, or the next check could not tell a flag set anew from this one.
  TWin::bEatHelpMessage = 0;
  MSG loose = {GetDesktopWindow(), WM_KEYDOWN, VK_F1, 0};
  EXPECT_FALSE(CallMsgFilterA(&loose, MSGF_DIALOGBOX)) << "no dialog of ours: the key passes";
  EXPECT_EQ(0, TWin::bEatHelpMessage);
  other.Close();

  // Drops the page change from above, so only what OK causes is counted.
  heard.clear();
  PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(PumpUntil([&] { return sheet->commits == 1; }, 10000));
  EXPECT_TRUE(IsWindow(wnd)) << "Commit refused: the modeless sheet stays";
  EXPECT_EQ(5u, Heard(PageApply).size());

  sheet->commitAnswer = 1;
  PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd); }, 10000));
  EXPECT_EQ(nullptr, TTreeSheet<TModelessDlg>::KeyHook());
}

TEST_F(TreeSheetTest, ModalSheetLeavesOtherHelpAlone) {
  TModalSheet sheet;
  // -1 is neither of the expected answers and shows that the step did not run.
  int answered = -1, eaten = -1;
  sheet.Then([&] {
    // A popup without an owner, so it belongs neither to the sheet nor to one of its pages.
    HWND page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG f1 = {page, WM_KEYDOWN, VK_F1, 0};
    answered = CallMsgFilterA(&f1, MSGF_DIALOGBOX);
    eaten = TWin::bEatHelpMessage;
    DestroyWindow(page);
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  sheet.Run();
  EXPECT_EQ(0, answered);
  EXPECT_EQ(0, eaten) << "F1 outside the sheet keeps its help";
}
