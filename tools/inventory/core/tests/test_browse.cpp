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
#include <sstream>
#include <string>
#include <vector>

#include "ivapp.h"
#include "ivframe.h"
#include "ivmodelfixture.h"
#include "ivops.h"
#include "ivres.h"
#include "odbcpick.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"
#include "pxtest_wait.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

const char kTitle[] = "IVK browse test";

// The model fixture with a top level: view 0 holds the nodes (one row per
// node id, read with "select distinct") and a static node "Inventory"
// whose view groups the nodes again.
ivsetup::TSetupFiles BrowseFiles() {
  ivsetup::TSetupFiles files = ivmodelfix::ModelFiles();
  // A magazine's list shows its boards' numbers and types.
  std::string& views = files["hvxviews"];
  size_t columns = views.find("101;0;105;20");
  views.replace(columns, 12, "102;0;103;15");
  files["hvxviews"] += "0\tRoot\t1;8\tRoot\t\t\t\t0\n8\tInventory\t1\tInventory\t\t\t\t0\n";
  files["hvxchviews"] +=
      "1\t2\tNodes\t\t\t%s\t100\tNodes\tThe nodes of the inventory\t2;-1;100;-2;20\t\n"
      "8\t9\tInventory\t\t\t\t\tInventory\tEvery node\t\t\n";
  return files;
}

// Attribute dialogs answered by the test: OK with the prepared record.
class TFakeDialogs : public IItemDialogs {
 public:
  int EditAttributes(HWND, RecordModel*, int mode, int childView, const TFieldList*, TRecord* result,
                     int* resultView) override {
    calls.push_back("attributes " + std::to_string(mode) + " " + std::to_string(childView));
    result->CopyFrom(answer.Data(), 0);
    *resultView = childView;
    return IDOK;
  }
  int EditSearch(HWND, RecordModel*, int mode, const TFieldList*, int*, std::string*, std::string*) override {
    calls.push_back("search " + std::to_string(mode));
    return IDCANCEL;
  }
  TRecord answer;
  std::vector<std::string> calls;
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
  EXPECT_EQ((std::vector<std::string>{"NODE1", "Inventory"}), Children(nullptr));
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
  TFakeDialogs dialogs;
  doc->SetItemDialogs(&dialogs);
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
  dialogs.answer.AppendHeader(kKindRow, 2);
  dialogs.answer.Append(100, "NODE2", 5);
  uint8_t magazine = 3;
  dialogs.answer.Append(101, &magazine, 1);
  frame->SetActiveView(tree);
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)frame->AddPopup(), 0);
  EXPECT_FALSE(GetMenuState(frame->AddPopup(), 0, MF_BYPOSITION) & MF_GRAYED);
  frame->SendMessage(WM_COMMAND, CMainFrame::kAddFirst);
  EXPECT_EQ((std::vector<std::string>{"attributes 0 2"}), dialogs.calls);
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ((std::vector<std::string>{"NODE1", "NODE2"}), Children(inventory));
  // From the list pane the Add entries are disabled.
  frame->SetActiveView(list);
  frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)frame->AddPopup(), 0);
  EXPECT_TRUE(GetMenuState(frame->AddPopup(), 0, MF_BYPOSITION) & MF_GRAYED);
  doc->SetItemDialogs(nullptr);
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
