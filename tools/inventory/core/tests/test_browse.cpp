// Browsing an inventory database in the program's own main frame on the
// SQLite data source: set up from a set-up directory and opened through
// the document's commands, levels expanded in the tree, the list under an
// item with its path title and count, header sorting both ways, the list
// on the clipboard, the Add menu rebuilt for the selected node (a grouping
// node's child views and the reload after adding), the context menu, the
// status bar's running dots, help, closing, and rounds that leak nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ivapp.h"
#include "ivattrdlg.h"
#include "ivdlgdriver.h"
#include "ivdlgres.h"
#include "ivframe.h"
#include "ivmodelfixture.h"
#include "ivops.h"
#include "ivres.h"
#include "ivsearchdlg.h"
#include "odbcpick.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"
#include "pxtest_wait.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

const char kTitle[] = "IVK browse test";

// The model fixture with a top level: view 0 holds the nodes (one row per
// node id, read with "select distinct"), a static node "Inventory" whose
// view groups the nodes again and the saved searches' node; a searchable
// view lists every card.
ivsetup::TSetupFiles BrowseFiles() {
  ivsetup::TSetupFiles files = ivmodelfix::ModelFiles();
  // A magazine's list shows its boards' numbers and types.
  std::string& views = files["hvxviews"];
  size_t columns = views.find("101;0;105;20");
  views.replace(columns, 12, "102;0;103;15");
  files["hvxviews"] +=
      "0\tRoot\t1;8;80\tRoot\t\t\t\t0\n8\tInventory\t1\tInventory\t\t\t\t0\n"
      "80\tSearches\t\tSearches\t\t\t\t0\n9\tAll cards\t10\tAll cards\t111\t100;0;110;0;111;0\t\t1\n";
  files["hvxchviews"] +=
      "1\t2\tNodes\t\t\t%s\t100\tNodes\tThe nodes of the inventory\t2;-1;100;-2;20\t\n"
      "8\t9\tInventory\t\t\t\t\tInventory\tEvery node\t\t\n"
      "80\t10\tSearches\t\t\t\t\tSearches\tSaved searches\t\t\n"
      "10\t6\tAll cards\t\t\tCard %s\t111\tAll cards\t\t1;-1;100;110;111;50;51;-2;23\t\n";
  return files;
}

// The dialog of the caption once it shows, else null.
template <class D>
D* Shown(const char* caption) {
  HWND h = FindOwnWindow("#32770", caption);
  // A box over it (disabling it) is answered first.
  return h && IsWindowVisible(h) && IsWindowEnabled(h) ? dynamic_cast<D*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

// Steps on the dialog of the caption, run once it shows inside the
// command that opens it.
template <class D>
struct TDialogSteps {
  TDialogSteps(const char* caption, std::vector<std::function<void(D*)>> steps)
      : driver([caption] { return Shown<D>(caption) != nullptr; }, Wrap(caption, steps), [caption] {
          if (D* d = Shown<D>(caption)) d->PostMessage(WM_COMMAND, IDCANCEL);
        }) {}
  static std::vector<ivdlg::TStepDriver::Step> Wrap(const char* caption, std::vector<std::function<void(D*)>> steps) {
    std::vector<ivdlg::TStepDriver::Step> wrapped;
    for (auto& step : steps) wrapped.push_back([caption, step] { step(Shown<D>(caption)); });
    return wrapped;
  }
  bool AllRan() const { return driver.StepsRun() == driver.Steps(); }
  ivdlg::TStepDriver driver;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line, '\n')) lines.push_back(line);
  return lines;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(no clipboard)";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = (const char*)GlobalLock(data)) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> texts;
  char text[128];
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    text[0] = 0;
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    texts.push_back(text);
  }
  return texts;
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle(kTitle);
    IVK_NEED_DATA_SOURCE();
    InitCommonControls();
    app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CInvtrakDoc, CDocument>,
                                              WfNew<CMainFrame, CFrameWnd>, WfNew<CInvtrakList, CView>));
    CDocTemplate* tpl = app.GetDocTemplate(0);
    ASSERT_NE(nullptr, tpl);
    doc = dynamic_cast<CInvtrakDoc*>(tpl->OpenDocumentFile(nullptr));
    ASSERT_NE(nullptr, doc);
    frame = dynamic_cast<CMainFrame*>(static_cast<CSingleDocTemplate*>(tpl)->GetFrame());
    ASSERT_NE(nullptr, frame);
    app.m_pMainWnd = nullptr;  // its end posts no quit into the test's queue
    frame->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOZORDER);
    frame->SetWindowText(kTitle);
    SetMainWindow(frame->m_hWnd);
    tree = frame->GetTree();
    list = frame->GetList();
    // The splash of the frame's creation goes by itself.
    EXPECT_TRUE(PumpUntil([] { return !FindOwnWindow("#32770", "Obrelta"); }, 60000));
    setupDir = ivdbtest::WinPath(ivdbtest::OdbcDir() + "/k880a.browse");
    ASSERT_TRUE(ivsetup::WriteSetupFiles(setupDir, BrowseFiles()));
    doc->SetSetupDirectory(setupDir.c_str());
  }
  void TearDown() override {
    if (frame && frame->m_hWnd) frame->DestroyWindow();
    SetMainWindow(nullptr);
    SetErrorText(nullptr);
  }
  // Set-up of all tables through the command: the data source list, the
  // warning and the end message answered in turn. Once for the program:
  // the cases only read what it wrote.
  void SetUpDatabase() {
    static bool done = false;
    if (done) return;
    done = true;
    DialogAnswerer answers({{IDOK, "", {}, {}}, {IDYES, "", {}, {}}, {IDOK, "", {}, {}}}, IDCANCEL, "",
                           {nullptr, 60000});
    doc->SetupDatabase(true);
    std::vector<std::string> texts = answers.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_NE(std::string::npos, texts[1].find("Existing hardware information will be lost!"));
    EXPECT_EQ(0u, texts[2].find("Setup finished"));
    EXPECT_FALSE(doc->IsOpen()) << "the set-up leaves the document as it was";
  }
  void Open() {
    DialogAnswerer list({{IDOK, "", {}, {}}}, IDOK, kPickDataSourceCaption, {nullptr, 60000});
    doc->OpenDatabase();
    ASSERT_EQ(1u, list.Used());
    ASSERT_TRUE(doc->IsOpen()) << PendingMessage();
  }
  TTreeItem Child(TTreeItem parent, const std::string& text) {
    CTreeCtrl& t = tree->GetTreeCtrl();
    for (HTREEITEM at = parent ? t.GetChildItem((HTREEITEM)parent) : t.GetRootItem(); at; at = t.GetNextSiblingItem(at))
      if (std::string(t.GetItemText(at)) == text) return at;
    return nullptr;
  }
  std::vector<std::string> Children(TTreeItem parent) {
    std::vector<std::string> texts;
    CTreeCtrl& t = tree->GetTreeCtrl();
    for (HTREEITEM at = parent ? t.GetChildItem((HTREEITEM)parent) : t.GetRootItem(); at; at = t.GetNextSiblingItem(at))
      texts.push_back(std::string(t.GetItemText(at)));
    return texts;
  }
  std::vector<std::string> Column(int listIndex) {
    std::vector<std::string> cells;
    for (int row = 0; row < list->GetItemCount(); ++row)
      cells.push_back(std::string(list->GetListCtrl().GetItemText(row, listIndex)));
    return cells;
  }
  void Select(TTreeItem item) { ASSERT_TRUE(tree->GetTreeCtrl().SelectItem((HTREEITEM)item)); }

  CInvtrakApp app;
  CInvtrakDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  CInvtrakTree* tree = nullptr;
  CInvtrakList* list = nullptr;
  std::string setupDir;
};

TEST_F(BrowseTest, LevelsListTitleSortingAndExport) {
  SetUpDatabase();
  Open();
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_STREQ("IVK browse test - [Access HVX]", caption);
  // The top level; the first item is selected and its list filled.
  EXPECT_EQ((std::vector<std::string>{"NODE1", "Inventory", "Searches"}), Children(nullptr));
  TTreeItem node = Child(nullptr, "NODE1");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(node, tree->GetSelectedItem());
  EXPECT_TRUE(tree->GetTreeCtrl().ItemHasChildren((HTREEITEM)node));

  // Expanding loads the level below, sorted by the node's view (the
  // static node has no node id, so it comes first).
  tree->GetTreeCtrl().Expand((HTREEITEM)node, TVE_EXPAND);
  EXPECT_EQ((std::vector<std::string>{"Spares", "Magazine 1", "Magazine 2"}), Children(node));
  EXPECT_STREQ("2 items", list->GetTitleText());
  EXPECT_EQ((std::vector<std::string>{"NODE1", "NODE1"}), Column(1));

  // A magazine never expanded: selecting it loads its children, then the
  // list of its boards; one row shows no count.
  TTreeItem magazine = Child(node, "Magazine 1");
  ASSERT_NE(nullptr, magazine);
  Select(magazine);
  EXPECT_EQ((std::vector<std::string>{"Board 2 SWB", "Board 1 LIC"}), Children(magazine));
  EXPECT_STREQ("Node NODE1  (2 items)", list->GetTitleText());
  ASSERT_EQ(3, list->GetListCtrl().GetColumnCount());
  EXPECT_EQ(102, list->ColumnAttribute(1));
  EXPECT_EQ(103, list->ColumnAttribute(2));
  EXPECT_EQ((std::vector<std::string>{"SWB", "LIC"}), Column(2)) << "the view's sort: boards down";
  Select(Child(node, "Magazine 2"));
  EXPECT_STREQ("Node NODE1", list->GetTitleText());
  Select(magazine);

  // Header clicks: ascending, descending, ascending again; another column
  // ascending.
  struct Click {
    int column;
    std::vector<std::string> types;
  } clicks[] = {
      {1, {"LIC", "SWB"}},
      {1, {"SWB", "LIC"}},
      {1, {"LIC", "SWB"}},
      {2, {"LIC", "SWB"}},
      {1, {"LIC", "SWB"}},
      {1, {"SWB", "LIC"}},
  };
  for (const Click& c : clicks) {
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = list->GetListCtrl().m_hWnd;
    click.hdr.idFrom = CInvtrakList::kListId;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = c.column;
    list->SendMessage(WM_NOTIFY, CInvtrakList::kListId, (LPARAM)&click);
    EXPECT_EQ(c.types, Column(2)) << "column " << c.column;
  }
  EXPECT_EQ((std::vector<int16_t>{-102}), doc->m_model.GetView(2)->workingSort);

  // The list on the clipboard, line by line.
  frame->SendMessage(WM_COMMAND, ID_EXPORT_LIST);
  std::vector<std::string> lines = Lines(ClipboardText());
  std::vector<std::string> rows = {std::string(list->GetListCtrl().GetItemText(0, 1)) + "\t" +
                                       std::string(list->GetListCtrl().GetItemText(0, 2)) + "\r",
                                   std::string(list->GetListCtrl().GetItemText(1, 1)) + "\t" +
                                       std::string(list->GetListCtrl().GetItemText(1, 2)) + "\r"};
  ASSERT_EQ(3u, lines.size()) << ClipboardText();
  EXPECT_EQ("Board\tType\r", lines[0]);
  EXPECT_EQ("2\tSWB\r", lines[1]);
  EXPECT_EQ("1\tLIC\r", lines[2]);
  EXPECT_EQ(rows[0], lines[1]);
  EXPECT_EQ(rows[1], lines[2]);
  // A static node without a view of its own lists nothing: one blank.
  Select(Child(node, "Spares"));
  EXPECT_EQ(0, list->GetItemCount());
  frame->SendMessage(WM_COMMAND, ID_EXPORT_LIST);
  EXPECT_EQ(" ", ClipboardText());

  // Closing empties tree and list and gives the title back.
  doc->CloseDatabase();
  EXPECT_FALSE(doc->IsOpen());
  EXPECT_EQ(0u, tree->GetTreeCtrl().GetCount());
  EXPECT_EQ(0, list->GetItemCount());
  EXPECT_EQ(1, list->GetListCtrl().GetColumnCount());
  frame->GetWindowText(caption);
  EXPECT_STREQ(kTitle, caption);
}

TEST_F(BrowseTest, AddMenuFollowsTheSelectedNode) {
  SetUpDatabase();
  Open();
  HMENU edit = GetSubMenu(frame->GetMenu(), 1);
  TTreeItem node = Child(nullptr, "NODE1");
  Select(node);
  // Below a node: its child views that read rows.
  EXPECT_EQ(frame->AddPopup(), GetSubMenu(edit, 0));
  EXPECT_EQ((std::vector<std::string>{"Magazines", "Cards"}), MenuTexts(frame->AddPopup()));
  EXPECT_EQ(2, frame->AddChildView(CMainFrame::kAddFirst));
  EXPECT_EQ(5, frame->AddChildView(CMainFrame::kAddFirst + 1));
  EXPECT_EQ(-1, frame->AddChildView(CMainFrame::kAddFirst + 2));
  ASSERT_NE(nullptr, frame->ContextPopup());
  EXPECT_EQ(frame->AddPopup(), GetSubMenu(frame->ContextPopup(), 2));
  EXPECT_EQ((std::vector<std::string>{"New search...", "", "Add", "Show item...", "Edit search...", "Edit item...",
                                      "Delete item", "Replace (previous item is logged)..."}),
            MenuTexts(frame->ContextPopup()));

  // A static node whose view has nothing to add: a disabled plain entry.
  tree->GetTreeCtrl().Expand((HTREEITEM)node, TVE_EXPAND);
  Select(Child(node, "Spares"));
  EXPECT_EQ(nullptr, GetSubMenu(edit, 0));
  EXPECT_EQ((UINT)ID_ADD_ITEM, GetMenuItemID(edit, 0));
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)edit, 1);
  EXPECT_TRUE(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ((UINT)ID_ADD_ITEM, GetMenuItemID(frame->ContextPopup(), 2));

  // A grouping node ("select distinct") gives its own child views; adding
  // below it reloads it, so the new node shows.
  TTreeItem inventory = Child(nullptr, "Inventory");
  Select(inventory);
  EXPECT_EQ((std::vector<std::string>{"Magazines", "Cards", "Spares"}), MenuTexts(frame->AddPopup()));
  EXPECT_EQ((std::vector<std::string>{"NODE1"}), Children(inventory));
  frame->SetActiveView(tree);
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)frame->AddPopup(), 0);
  EXPECT_FALSE(GetMenuState(frame->AddPopup(), 0, MF_BYPOSITION) & MF_GRAYED);
  {
    // Nothing above the static node gives values: every row starts empty.
    TDialogSteps<CEditAttribsDlg> add("IVK - Magazines - Add", {[](CEditAttribsDlg* d) {
      CEditListCtrl& rows = d->EditList();
      EXPECT_EQ(3, rows.GetItemCount());
      EXPECT_EQ("", std::string(rows.GetItemText(0, 1)));
      rows.FinishEditing();
      rows.SetItemText(0, 1, "NODE2");
      rows.SetItemText(1, 1, "3");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, CMainFrame::kAddFirst);
    EXPECT_TRUE(add.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"NODE1", "NODE2"}), Children(inventory));
  // From the list pane the Add entries are disabled.
  frame->SetActiveView(list);
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)frame->AddPopup(), 0);
  EXPECT_TRUE(GetMenuState(frame->AddPopup(), 0, MF_BYPOSITION) & MF_GRAYED);
}

// Rows of the test's own node, removed again on every path.
struct TOwnRows {
  ISqlDb* db;
  ~TOwnRows() {
    for (const char* sql : {"delete from Boards where zNodeId='NODE7'", "delete from Cards where zNodeId='NODE7'",
                            "delete from Magazines where zNodeId='NODE7'", "delete from HvxSearches"})
      db->ExecuteDirect(sql);
  }
};

// The rows of a bare query, columns joined by "/", "-" for NULL; every
// column is read as text.
std::vector<std::string> Query(ISqlDb* db, const char* sql, const char* columns) {
  std::vector<std::string> rows;
  ISqlStmt* stmt = nullptr;
  EXPECT_EQ(0, db->PrepareBound(sql, nullptr, columns, &stmt)) << sql << ": " << PendingMessage();
  if (!stmt) return rows;
  EXPECT_EQ(0, stmt->Execute());
  size_t count = ParseSignature(columns).size();
  while (stmt->Fetch() == 0) {
    std::string line;
    for (size_t c = 0; c < count; ++c) {
      char text[300] = "";
      long n = stmt->CopyColumn((int)c, text);
      line += (c ? "/" : "") + (n > 0 ? std::string(text, n) : std::string("-"));
    }
    rows.push_back(line);
  }
  stmt->Free();
  return rows;
}

TEST_F(BrowseTest, ItemDialogsWriteTheDatabase) {
  SetUpDatabase();
  Open();
  ISqlDb* db = doc->m_model.db;
  TOwnRows own{db};
  ASSERT_EQ(0, db->ExecuteDirect("insert into Magazines (zNodeId,zMagNo) values ('NODE7',1)")) << PendingMessage();
  doc->UpdateAllViews(nullptr, kHintReload, nullptr);
  TTreeItem node = Child(nullptr, "NODE7");
  ASSERT_NE(nullptr, node);
  tree->GetTreeCtrl().Expand((HTREEITEM)node, TVE_EXPAND);
  TTreeItem magazine = Child(node, "Magazine 1");
  ASSERT_NE(nullptr, magazine);
  frame->SetActiveView(tree);
  Select(magazine);
  ASSERT_EQ((std::vector<std::string>{"Boards", "Racked"}), MenuTexts(frame->AddPopup()));

  // Added below the magazine, whose node and number it takes.
  {
    TDialogSteps<CEditAttribsDlg> add("IVK - Boards - Add", {[](CEditAttribsDlg* d) {
      CEditListCtrl& rows = d->EditList();
      EXPECT_EQ("NODE7", std::string(rows.GetItemText(0, 1)));
      EXPECT_EQ("1", std::string(rows.GetItemText(1, 1)));
      rows.FinishEditing();
      rows.SetItemText(2, 1, "9");
      rows.SetItemText(3, 1, "PWR");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, CMainFrame::kAddFirst);
    EXPECT_TRUE(add.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  const char* boards = "select zNodeId,zMagNo,zBoardNo,zBoardType from Boards where zNodeId='NODE7'";
  EXPECT_EQ((std::vector<std::string>{"NODE7/1/9/PWR"}), Query(db, boards, "A#15;A#15;A#15;A#15"));
  TTreeItem board = Child(magazine, "Board 9 PWR");
  ASSERT_NE(nullptr, board);

  // Edited in place of the row.
  Select(board);
  {
    TDialogSteps<CEditAttribsDlg> edit("IVK - Boards - Edit item", {[](CEditAttribsDlg* d) {
      CEditListCtrl& rows = d->EditList();
      EXPECT_EQ("PWR", std::string(rows.GetItemText(3, 1)));
      rows.FinishEditing();
      rows.SetItemText(3, 1, "PSU");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, ID_EDIT_ITEM);
    EXPECT_TRUE(edit.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"NODE7/1/9/PSU"}), Query(db, boards, "A#15;A#15;A#15;A#15"));
  EXPECT_NE(nullptr, Child(magazine, "Board 9 PSU"));

  // A card of the node, then replaced: the old row stays, marked removed.
  Select(node);
  ASSERT_EQ((std::vector<std::string>{"Magazines", "Cards"}), MenuTexts(frame->AddPopup()));
  {
    TDialogSteps<CEditAttribsDlg> add("IVK - Cards - Add", {[](CEditAttribsDlg* d) {
      CEditListCtrl& rows = d->EditList();
      EXPECT_EQ("NODE7", std::string(rows.GetItemText(0, 1)));
      rows.FinishEditing();
      rows.SetItemText(1, 1, "7");
      rows.SetItemText(2, 1, "2026-12-20 10:00:00");
      rows.SetItemText(3, 1, "Alpha");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, CMainFrame::kAddFirst + 1);
    EXPECT_TRUE(add.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  const char* cards =
      "select zNodeId,zCardNo,zCardName,zChanged,Removed,zReplaced from Cards where zNodeId='NODE7' "
      "order by zChanged";
  EXPECT_EQ((std::vector<std::string>{"NODE7/7/Alpha/2026-12-20 10:00:00.000/-/-"}),
            Query(db, cards, "A#31;A#15;A#15;A#31;A#15;A#15"));
  TTreeItem card = Child(node, "Card Alpha");
  ASSERT_NE(nullptr, card);
  Select(card);
  {
    TDialogSteps<CEditAttribsDlg> change("IVK - Cards - Change item", {[](CEditAttribsDlg* d) {
      CEditListCtrl& rows = d->EditList();
      EXPECT_NE("2026-12-20 10:00:00", std::string(rows.GetItemText(2, 1))) << "the change time is now";
      rows.FinishEditing();
      rows.SetItemText(2, 1, "2026-12-21 10:00:00");
      rows.SetItemText(3, 1, "Beta");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, ID_REPLACE_ITEM);
    EXPECT_TRUE(change.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"NODE7/7/Alpha/2026-12-20 10:00:00.000/1/-",
                                      "NODE7/7/Beta/2026-12-21 10:00:00.000/-/-"}),
            Query(db, cards, "A#31;A#15;A#15;A#31;A#15;A#15"));

  // Shown, nothing written.
  {
    TDialogSteps<CEditAttribsDlg> show("IVK - Cards - Show item", {[](CEditAttribsDlg* d) {
      EXPECT_FALSE(IsWindowVisible(::GetDlgItem(d->m_hWnd, IDOK)));
      d->PostMessage(WM_COMMAND, IDCANCEL);
    }});
    frame->SendMessage(WM_COMMAND, ID_SHOW_ITEM);
    EXPECT_TRUE(show.AllRan());
  }
  EXPECT_EQ(2u, Query(db, cards, "A#31;A#15;A#15;A#31;A#15;A#15").size());

  // A node read with "select distinct" is no row to edit: refused with a
  // message, no dialog.
  Select(node);
  {
    DialogAnswerer box({}, IDOK, kTitle, {nullptr, 60000});
    frame->SendMessage(WM_COMMAND, ID_EDIT_ITEM);
    ASSERT_EQ(1u, box.Used());
    EXPECT_EQ(0u, box.Texts()[0].find("The item cannot be edited: its view 'Nodes' does not read single rows"))
        << box.Texts()[0];
  }
}

TEST_F(BrowseTest, SavedSearchRunsAndFillsTheList) {
  SetUpDatabase();
  Open();
  ISqlDb* db = doc->m_model.db;
  TOwnRows own{db};
  ASSERT_EQ(0, db->ExecuteDirect(
                   "insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE7',7,'Alpha','2026-12-20 10:00:00')"));
  ASSERT_EQ(0, db->ExecuteDirect(
                   "insert into Cards (zNodeId,zCardNo,zCardName,zChanged) values ('NODE7',8,'Bravo','2026-12-20 10:00:00')"));
  TTreeItem searches = Child(nullptr, "Searches");
  ASSERT_NE(nullptr, searches);
  frame->SetActiveView(tree);
  Select(searches);
  {
    TDialogSteps<CSearchDlg> search("IVK - Search", {[](CSearchDlg* d) {
      HWND h = d->m_hWnd;
      EXPECT_EQ("Search 1", ivdlg::Text(GetDlgItem(h, IDC_SEARCH_NAME)));
      EXPECT_TRUE(ivdlg::Choose(h, IDC_SEARCH_TYPE, "All cards"));
      EXPECT_TRUE(ivdlg::Choose(h, CSearchDlg::AttributeId(0), "Card name"));
      EXPECT_TRUE(ivdlg::Choose(h, CSearchDlg::OperatorId(0), "like"));
      SetDlgItemTextA(h, CSearchDlg::ValueId(0), "Al%");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, ID_NEW_SEARCH);
    EXPECT_TRUE(search.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"Search 1/9/I[(111;6;Al%)]"}),
            Query(db, "select zSeName,zViewNo,zCond from HvxSearches", "A#63;A#15;A#254"));
  TTreeItem saved = Child(searches, "Search 1");
  ASSERT_NE(nullptr, saved);
  // The new search is selected and its rows listed.
  EXPECT_EQ(saved, tree->GetSelectedItem());
  EXPECT_EQ((std::vector<std::string>{"Alpha"}), Column(3));

  // Edited: the stored conditions come back into the rows.
  {
    TDialogSteps<CSearchDlg> search("IVK - Search", {[](CSearchDlg* d) {
      HWND h = d->m_hWnd;
      EXPECT_EQ("Search 1", ivdlg::Text(GetDlgItem(h, IDC_SEARCH_NAME)));
      EXPECT_EQ("All cards", ivdlg::ComboText(h, IDC_SEARCH_TYPE));
      EXPECT_EQ("Card name", ivdlg::ComboText(h, CSearchDlg::AttributeId(0)));
      EXPECT_EQ("Al%", ivdlg::Text(GetDlgItem(h, CSearchDlg::ValueId(0))));
      SetDlgItemTextA(h, IDC_SEARCH_NAME, "B cards");
      SetDlgItemTextA(h, CSearchDlg::ValueId(0), "B%");
      d->PostMessage(WM_COMMAND, IDOK);
    }});
    frame->SendMessage(WM_COMMAND, ID_EDIT_SEARCH);
    EXPECT_TRUE(search.AllRan());
  }
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"B cards/9/I[(111;6;B%)]"}),
            Query(db, "select zSeName,zViewNo,zCond from HvxSearches", "A#63;A#15;A#254"));
  EXPECT_NE(nullptr, Child(searches, "B cards"));
}

// The list's column layout, kept as the list goes, belongs to the view it
// showed, also when the tree has reloaded the item the list was filled for
// (adding a node reloads the whole tree): no other view takes it.
TEST_F(BrowseTest, ColumnLayoutStaysWithItsViewAcrossAReload) {
  SetUpDatabase();
  Open();
  ISqlDb* db = doc->m_model.db;
  ASSERT_EQ(Child(nullptr, "NODE1"), tree->GetSelectedItem());
  int shown = list->CurrentView();
  ASSERT_GT(list->GetListCtrl().GetColumnCount(), 1);
  std::vector<std::vector<uint16_t>> columns;
  for (int v = 0; v < 200; ++v)
    columns.push_back(doc->m_model.GetView(v) ? doc->m_model.GetView(v)->columns : std::vector<uint16_t>{});
  list->GetListCtrl().SendMessage(LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(3 * list->WidthUnit(), 0));
  doc->UpdateAllViews(nullptr, kHintReload, nullptr);
  for (int v = 0; v < 200; ++v) {
    if (v == shown || !doc->m_model.GetView(v)) continue;
    EXPECT_EQ(columns[v], doc->m_model.GetView(v)->columns) << "view " << v;
  }
  ASSERT_GE(doc->m_model.GetView(shown)->columns.size(), 2u);
  EXPECT_EQ(300, doc->m_model.GetView(shown)->columns[1]) << "the widened column";
  db->ExecuteDirect("delete from HvxUsViews");
}

// The context menu, shown for the keyboard at the selected item, ended
// by a timer of the test while it shows.
std::vector<std::string> g_shown;
VOID CALLBACK EndTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (CMainFrame* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetMainWindow())))
    g_shown = MenuTexts(frame->ContextPopup());
  EndMenu();
}

TEST_F(BrowseTest, ContextMenuOfTheSelectedNode) {
  SetUpDatabase();
  Open();
  Select(Child(nullptr, "NODE1"));
  g_shown.clear();
  SetTimer(nullptr, 0, 100, EndTheMenu);
  tree->SendMessage(WM_CONTEXTMENU, (WPARAM)tree->GetTreeCtrl().m_hWnd, (LPARAM)-1);
  ASSERT_EQ(8u, g_shown.size());
  EXPECT_EQ("Add", g_shown[2]);
  EXPECT_EQ(frame->AddPopup(), GetSubMenu(frame->ContextPopup(), 2));
}

TEST_F(BrowseTest, StatusBarDotsAndReady) {
  CStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(4, bar->GetCount());
  EXPECT_EQ(1, bar->CommandToIndex(ID_INDICATOR_CAPS));
  frame->StatusTick();
  EXPECT_STREQ("Ready", bar->GetPaneText(0));
  ASSERT_TRUE(BeginOperation(0));
  PushStatus("Working");
  const char* expected[] = {"Working .", "Working . .", "Working . . .", "Working"};
  for (const char* text : expected) {
    frame->StatusTick();
    EXPECT_STREQ(text, bar->GetPaneText(0));
  }
  PopStatus();
  EndOperation(0);
  frame->StatusTick();
  EXPECT_STREQ("Ready", bar->GetPaneText(0));
  // Elsewhere than over a pane: the default text.
  frame->ShowStatusFor(POINT{-5000, -5000});
  EXPECT_STREQ("For Help, press F1", bar->GetPaneText(0));
}

TEST_F(BrowseTest, HelpRequests) {
  struct Case {
    UINT message;
    WPARAM command;
    UINT helpCommand;
    ULONG_PTR data;
  } cases[] = {
      {WM_HELP, 0, HELP_CONTEXT, 540},
      {WM_COMMAND, ID_HELP_CONTEXT, HELP_CONTEXT, 540},
      {WM_COMMAND, ID_HELP_TOPICS, HELP_FINDER, 0},
  };
  for (const Case& c : cases) {
    TPxHelpRequest before = {}, after = {};
    PxLastHelp(&before);
    HELPINFO info = {sizeof info};
    frame->SendMessage(c.message, c.command, c.message == WM_HELP ? (LPARAM)&info : 0);
    ASSERT_TRUE(PxLastHelp(&after));
    EXPECT_EQ(before.count + 1, after.count);
    EXPECT_EQ(c.helpCommand, after.command);
    EXPECT_EQ(c.data, after.data);
  }
  if (HWND notice = FindOwnWindow(PX_HELPNOTICE_CLASS, nullptr)) DestroyWindow(notice);
}

// Commands on the document without and with a database.
TEST_F(BrowseTest, CommandsEnabledAsForTheDatabase) {
  auto enabled = [&](UINT id) {
    HMENU menu = nullptr;
    int at = -1;
    if (!CMenu::FindMenuItem(frame->GetMenu(), id, &menu, &at)) return false;
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu, 0);
    return !(GetMenuState(menu, at, MF_BYPOSITION) & MF_GRAYED);
  };
  struct Case {
    UINT id;
    bool closed, open;
  } cases[] = {
      {ID_DB_OPEN, true, false},     {ID_DB_CLOSE, false, true},      {ID_EXPORT_LIST, false, true},
      {ID_SHOW_ALL, false, true},    {ID_FULL_UPDATE, false, true},   {ID_UPDATE_CHANGED, false, true},
      {ID_SETUP_ALL, true, true},    {ID_SETUP_META, true, true},     {ID_APP_ABOUT_CMD, true, true},
      {ID_HELP_TOPICS, true, true},  {0xE141, true, true},            {ID_REFRESH, false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.closed, enabled(c.id)) << c.id << " without a database";
  // Cancelling the data source list leaves the tool without one.
  {
    DialogAnswerer cancel({{IDCANCEL, "", {}, {}}}, IDCANCEL, kPickDataSourceCaption, {nullptr, 60000});
    doc->OpenDatabase();
    EXPECT_EQ(1u, cancel.Used());
  }
  EXPECT_FALSE(doc->IsOpen());
  EXPECT_STREQ("", PendingMessage());
  SetUpDatabase();
  Open();
  for (const Case& c : cases) EXPECT_EQ(c.open, enabled(c.id)) << c.id << " with a database";
  // Declining the set-up warning ends the command without a message.
  {
    DialogAnswerer answers({{IDOK, "", {}, {}}, {IDNO, "", {}, {}}}, IDCANCEL, "", {nullptr, 60000});
    doc->SetupDatabase(false);
    std::vector<std::string> texts = answers.Texts();
    ASSERT_EQ(2u, texts.size());
    EXPECT_NE(std::string::npos, texts[1].find("Existing meta information will be lost!"));
  }
  EXPECT_TRUE(doc->IsOpen());
  // Show all toggles with its check mark and refills the list.
  frame->SendMessage(WM_COMMAND, ID_SHOW_ALL);
  EXPECT_TRUE(doc->m_showAll);
  HMENU menu = nullptr;
  int at = -1;
  ASSERT_TRUE(CMenu::FindMenuItem(frame->GetMenu(), ID_SHOW_ALL, &menu, &at));
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu, 0);
  EXPECT_TRUE(GetMenuState(menu, at, MF_BYPOSITION) & MF_CHECKED);
  // The node update is not in this program yet: it says so.
  {
    DialogAnswerer box({}, IDOK, kTitle, {nullptr, 60000});
    frame->SendMessage(WM_COMMAND, ID_FULL_UPDATE);
    ASSERT_EQ(1u, box.Used());
    EXPECT_EQ(0u, box.Texts()[0].find("The node update is not part of this program yet."));
  }
}

// Rounds of opening, expanding and closing leave no windows, handles or
// connections behind.
int ProcessWindows() {
  struct Count {
    static BOOL CALLBACK Child(HWND, LPARAM n) {
      ++*(int*)n;
      return TRUE;
    }
    static BOOL CALLBACK Top(HWND wnd, LPARAM n) {
      DWORD pid = 0;
      GetWindowThreadProcessId(wnd, &pid);
      if (pid != GetCurrentProcessId()) return TRUE;
      ++*(int*)n;
      EnumChildWindows(wnd, Child, n);
      return TRUE;
    }
  };
  int n = 0;
  EnumWindows(Count::Top, (LPARAM)&n);
  return n;
}

TEST_F(BrowseTest, RoundsLeaveNothingBehind) {
  SetUpDatabase();
  auto round = [&] {
    Open();
    TTreeItem node = Child(nullptr, "NODE1");
    tree->GetTreeCtrl().Expand((HTREEITEM)node, TVE_EXPAND);
    Select(Child(node, "Magazine 1"));
    EXPECT_EQ(2, list->GetItemCount());
    doc->CloseDatabase();
    PumpFor(50);
  };
  // The first rounds make what lives on (the answering thread's windows,
  // the driver's own objects).
  round();
  round();
  int windows = ProcessWindows(), handles = OpenHandleCount();
  long connections = OdbcLiveObjects();
  for (int i = 0; i < 4; ++i) round();
  EXPECT_LE(ProcessWindows(), windows);
  EXPECT_LE(OpenHandleCount(), handles + 2) << "no handle a round";
  EXPECT_EQ(connections, OdbcLiveObjects());
}

}  // namespace
