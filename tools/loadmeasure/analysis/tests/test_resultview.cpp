// The file-analysis result view over a document of rows: its 23 columns and
// the three layouts, the rows of files and subfiles with their texts and
// pictures, the threshold marks, a row of an error showing its name only,
// the document's saved flag and log, the context menu's place and the
// layout that follows the frame when the view draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resulttest.h"

namespace {

// The top-level window, which the context menu's commands go to.
class TTop : public CWnd {
 public:
  // Keeps the low word, which is the command's identifier, and returns TRUE so that the command
  // counts as handled and goes no further.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<UINT> commands;
};

// Picks the context menu's item of the key once the menu shows.
DWORD WINAPI ChooseInMenu(LPVOID key) {
  // Looks every 20 ms for at most 20 seconds. The unsigned difference of tick counts stays right
  // even when the counter wraps round to zero.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20)) {
    // "#32768" is the window class that Windows itself gives to pop-up menus.
    HWND menu = FindWindowA("#32768", nullptr);
    if (menu && IsWindowVisible(menu)) {
      // Posted rather than sent: the menu's own message loop, on the other thread, takes the
      // character as an item's access key.
      PostMessageA(menu, WM_CHAR, (WPARAM)key, 0);
      return 1;
    }
  }
  // The menu never showed; the test reads this value as the thread's exit code and expects 1.
  return 0;
}

// The settings the view reads, in a test application's profile.
class ResultViewTest : public ::testing::Test {
 protected:
  // The section is emptied first, so switches left by an earlier run cannot change a layout. The
  // frame is created but not shown, and the view is left to Open(), so that a test can fill the
  // document beforehand.
  void SetUp() override {
    app.WriteProfileString("PR", nullptr, nullptr);
    app.WriteProfileInt("PR", "ThresholdA", 10);
    app.WriteProfileInt("PR", "ThresholdB", 5);
    app.WriteProfileInt("PR", "TransfTime", 20);
    ASSERT_TRUE(RegisterTreeListClass());
    RECT area = {0, 0, 640, 400};
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "result view test", WS_OVERLAPPEDWINDOW, area, nullptr, 0));
  }
  void TearDown() override {
    frame.DestroyWindow();
    app.WriteProfileString("PR", nullptr, nullptr);
  }
  // The view of the document, made as the frame makes it.
  void Open() {
    RECT client;
    frame.GetClientRect(&client);
    ASSERT_TRUE(view->CreateView(&frame, 0xE900, client));
    document.AddView(view.get());
    view->OnInitialUpdate();
    ASSERT_TRUE(view->IsInitialised());
  }
  // Gives the widths in column order, so that a whole layout is compared at once; a hidden column
  // has width 0.
  std::vector<int> Widths() {
    std::vector<int> widths;
    for (int c = 0; c < CTreeListViewM::kColumns; ++c) widths.push_back(view->TreeList().Tree().GetColumnWidth(c));
    return widths;
  }
  std::string Text(HTREEITEM item, int column) {
    return (const char*)view->TreeList().Tree().GetItemText(item, column);
  }
  // Both pictures are fetched, but only the one for the unselected state is returned; -1 means the
  // tree set none.
  int Image(HTREEITEM item) {
    int image = -1, selected = -1;
    view->TreeList().Tree().GetItemImage(item, image, selected);
    return image;
  }
  // Members are destroyed in reverse order: the view goes first, then the document and the frame,
  // and the application, whose profile holds the settings, goes last.
  CWinApp app{"RavixToolResultView"};
  TTop frame;
  TResult document;
  std::unique_ptr<CTreeListViewM> view{new CTreeListViewM};
};

TEST_F(ResultViewTest, TwentyThreeColumnsOpeningMinimalAndEachLayout) {
  Open();
  CTreeListTree& tree = view->TreeList().Tree();
  EXPECT_EQ(CTreeListViewM::kColumns, tree.m_header.GetItemCount());
  const char* titles[] = {"Name",      "Subf.",   "Expand",  "Transf.", "Volume",     "Node",      "IO",       "FClass",
                          "RLength",   "Blk",     "Size",    "Exp",     "Infinte",    "FPU",       "ActiveSub", "NextSub",
                          "MaxSize",   "MaxTime", "Dest",    "Remove",  "Start Time", "Stop Time", "Fail Time"};
  // The header copies each title into the local buffer, so the loop checks the control's real
  // texts and their order.
  for (int c = 0; c < CTreeListViewM::kColumns; ++c) {
    char title[32] = "";
    HDITEMA item = {};
    item.mask = HDI_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    ASSERT_TRUE(tree.m_header.GetItem(c, &item));
    EXPECT_STREQ(titles[c], title) << c;
  }
  // Name and Volume, columns 0 and 4, share one alignment; Subf. and Fail Time, columns 1 and 22,
  // have another.
  EXPECT_EQ(0, tree.GetColumnAlignment(0));
  EXPECT_EQ(2, tree.GetColumnAlignment(1));
  EXPECT_EQ(0, tree.GetColumnAlignment(4));
  EXPECT_EQ(2, tree.GetColumnAlignment(22));

  // Eight columns are visible here: Name, Subf., Expand, Transf., Volume, FClass, Infinte and FPU.
  const std::vector<int> minimal = {120, 40, 60, 60, 120, 0, 0, 60, 0, 0, 0, 0, 60, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Despite its name this layout hides columns 12 and 13, Infinte and FPU, which the minimal one
  // shows.
  const std::vector<int> all = {120, 40, 60, 60, 120, 60, 60, 60, 60, 60, 60, 60,
                                0,   0,  60, 60, 60,  60, 60, 60, 60, 60, 60};
  const std::vector<int> nameOnly = {120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Beside the name, which has no switch, the four switches of the fourth case open columns 3
  // (Transf.), 5 (Node), 19 (Remove) and 22 (Fail Time).
  const std::vector<int> some = {120, 0, 0, 60, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 60};
  EXPECT_EQ(minimal, Widths());
  EXPECT_EQ(1, view->m_minimal);

  // Twenty switches serve 23 columns: Name is shown in every layout, and Infinte and FPU have
  // none, so the specific layout leaves those two hidden.
  const char* switches[] = {"AutoTransfTime", "SubFiles", "Expand",    "FClass",  "Volumes", "Node",     "IO",
                            "Rlength",        "Block",    "Size",      "Exp",     "ActiveSub", "NextSub", "MaxSize",
                            "MaxTime",        "Dest",     "FARemove",  "StartTime", "StopTime", "FailTime"};
  struct Case {
    UINT command;
    std::vector<const char*> on;  // the switches of the file-analysis page that are on
    std::vector<int> widths;
    int minimal, all, specific;
  } cases[] = {
      {ID_VIEW_ALL, {}, all, 0, 1, 0},
      {ID_VIEW_MINIMAL, {}, minimal, 1, 0, 0},
      {ID_VIEW_SPECIFIC, {}, nameOnly, 0, 0, 1},
      // Read again at each choice.
      {ID_VIEW_SPECIFIC, {"AutoTransfTime", "Node", "FARemove", "FailTime"}, some, 0, 0, 1},
      {ID_VIEW_ALL, {"Node"}, all, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // All switches are cleared before the case's own are set, so nothing carries over from the
    // case before. The last case turns Node on and still expects the full layout: the switches
    // matter to the specific layout only.
    for (const char* name : switches) app.WriteProfileInt("PR", name, 0);
    for (const char* name : c.on) app.WriteProfileInt("PR", name, 1);
    // A sent command is handled before the call returns, so widths and flags can be read straight
    // after it.
    view->SendMessage(WM_COMMAND, c.command);
    EXPECT_EQ(c.widths, Widths()) << c.command;
    EXPECT_EQ(c.minimal, view->m_minimal) << c.command;
    EXPECT_EQ(c.all, view->m_all) << c.command;
    EXPECT_EQ(c.specific, view->m_specific) << c.command;
  }
}

// A plain file and a composite one with two subfiles must give two top-level rows, the second with
// two children. The rows are added before Open(), which builds the tree from them.
TEST_F(ResultViewTest, FilesAndSubfilesWithTheirTextsAndPictures) {
  CFileRecord* plain = File("RESCP1", "SEQ", "4", "");
  plain->m_infinite = 1;
  plain->m_maxTime = "60";
  document.rows.push_back(new CFileRow(plain));
  std::vector<CFileRecord*> subfiles = {File("SUB1", "", "2"), File("SUB2", "", "1")};
  subfiles[0]->m_startTime = "0900";
  CFileRecord* composite = File("CMPF", "CMP", "3/8", "12/4");
  composite->m_subfileCount = 2;
  composite->m_fpu = 1;
  document.rows.push_back(new CFileRow(composite, subfiles));
  Open();
  CTreeListTree& tree = view->TreeList().Tree();
  HTREEITEM first = tree.GetRootItem();
  ASSERT_TRUE(first);
  HTREEITEM second = tree.GetNextSiblingItem(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(nullptr, tree.GetNextSiblingItem(second));
  EXPECT_EQ(nullptr, tree.GetChildItem(first));
  HTREEITEM sub1 = tree.GetChildItem(second);
  ASSERT_TRUE(sub1);
  HTREEITEM sub2 = tree.GetNextSiblingItem(sub1);
  ASSERT_TRUE(sub2);

  // The picture tells the kind of row: 0 for a plain file, 1 for a subfile and 2 for a composite
  // file.
  EXPECT_EQ(0, Image(first));
  EXPECT_EQ(2, Image(second));
  EXPECT_EQ(1, Image(sub1));
  EXPECT_EQ(1, Image(sub2));

  // Which empty values turn into "-" depends on the kind of row. A file's row gets dashes in
  // columns such as ActiveSub and Dest, but its three time columns stay empty. A subfile's row is
  // the other way round: ActiveSub to Remove stay empty, while the missing stop and fail times
  // become "-".
  struct Case {
    HTREEITEM item;
    std::vector<std::string> texts;  // columns 0 to 22
  } cases[] = {
      {first, {"RESCP1", "-", "4", "-", "VOL1", "A", "IO1", "SEQ", "64", "8", "1200", "3", "Yes", "No", "-", "-", "-",
               "60", "-", "-", "", "", ""}},
      {second, {"CMPF", "2", "3/8", "12/4", "VOL1", "A", "IO1", "CMP", "64", "8", "1200", "3", "No", "Yes", "-", "-",
                "-", "-", "-", "-", "", "", ""}},
      {sub1, {"SUB1", "", "2", "-", "VOL1", "A", "IO1", "", "64", "8", "1200", "3", "", "", "", "", "", "", "", "",
              "0900", "-", "-"}},
  };
  for (const Case& c : cases)
    for (int column = 0; column < CTreeListViewM::kColumns; ++column)
      EXPECT_EQ(c.texts[column], Text(c.item, column)) << c.texts[0] << " column " << column;
  // The empty texts shown as "-" are kept so in the records.
  EXPECT_STREQ("-", plain->m_activeSub);
  EXPECT_STREQ("-", plain->m_transfer);
  // Texts the row shows as empty are left empty in the record too: a file's start time here, a
  // subfile's active subfile below.
  EXPECT_STREQ("", plain->m_startTime);
  EXPECT_STREQ("-", subfiles[0]->m_stopTime);
  EXPECT_STREQ("", subfiles[0]->m_activeSub);
}

// A value is marked only when it is over a limit, not when it equals it. With limits of 10 and 5,
// an expansion of 12 is red, 10 is light red and 5 is plain; a transfer has the one limit of 20.
// Of a pair only the first number counts: "3/8" stays plain although 8 is over 5, and "20/30"
// although 30 is over 20. Texts that are no number stay plain.
TEST_F(ResultViewTest, ExpansionAndTransferOverTheThresholdsAreMarked) {
  Open();
  const COLORREF plain = GetSysColor(COLOR_WINDOWTEXT);
  struct Case {
    const char* expand;
    const char* transfer;
    COLORREF expandColor;
    BOOL expandBold;
    COLORREF transferColor;
    BOOL transferBold;
  } cases[] = {
      {"12", "", CTreeListViewM::kRed, TRUE, plain, FALSE},
      {"10", "21", CTreeListViewM::kLightRed, TRUE, CTreeListViewM::kRed, TRUE},
      {"7/2", "20/30", CTreeListViewM::kLightRed, TRUE, plain, FALSE},
      {"5", "25/3", plain, FALSE, CTreeListViewM::kRed, TRUE},
      {"3/8", "x", plain, FALSE, plain, FALSE},
      {"many", "", plain, FALSE, plain, FALSE},
  };
  CTreeListTree& tree = view->TreeList().Tree();
  for (const Case& c : cases) {
    // This record belongs to no document row, so the test owns it and frees it at the end of each
    // pass.
    std::unique_ptr<CFileRecord> record(File("F", "SEQ", c.expand, c.transfer));
    HTREEITEM item = view->AddRow(0, *record);
    ASSERT_TRUE(item);
    CTreeListItem* row = tree.GetRecord(item);
    ASSERT_TRUE(row);
    EXPECT_EQ(c.expandColor, row->m_colors[CTreeListViewM::kExpand]) << c.expand;
    EXPECT_EQ(c.expandBold, row->m_bold[CTreeListViewM::kExpand]) << c.expand;
    EXPECT_EQ(c.transferColor, row->m_colors[CTreeListViewM::kTransfer]) << c.transfer;
    EXPECT_EQ(c.transferBold, row->m_bold[CTreeListViewM::kTransfer]) << c.transfer;
    // The marks belong to single cells; the name stays in normal weight even when both values are
    // over.
    EXPECT_FALSE(row->m_bold[CTreeListViewM::kName]);
  }
}

// The values 40 and 99 are far over the limits, so in a normal row they would be shown and marked.
// An exchange error and a parse error must each suppress both, and changing the layout must not
// bring the texts back.
TEST_F(ResultViewTest, ARowOfAnErrorShowsItsNameOnlyInEveryLayout) {
  CFileRecord* exchange = File("GONE", "SEQ", "40", "99");
  exchange->m_exchangeError = 1;
  CFileRecord* parse = File("BAD", "CMP", "40");
  parse->m_parseError = 1;
  document.rows.push_back(new CFileRow(exchange));
  document.rows.push_back(new CFileRow(parse));
  Open();
  CTreeListTree& tree = view->TreeList().Tree();
  for (UINT command : {ID_VIEW_MINIMAL, ID_VIEW_ALL, ID_VIEW_SPECIFIC}) {
    view->SendMessage(WM_COMMAND, command);
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
      EXPECT_FALSE(Text(item, 0).empty());
      for (int column = 1; column < CTreeListViewM::kColumns; ++column)
        EXPECT_EQ("", Text(item, column)) << Text(item, 0) << " column " << column;
      EXPECT_FALSE(tree.GetRecord(item)->m_bold[CTreeListViewM::kExpand]);
    }
  }
  // The second row, a composite file with a parse error, keeps the composite picture.
  EXPECT_EQ(2, Image(tree.GetNextSiblingItem(tree.GetRootItem())));
}

TEST_F(ResultViewTest, SavedFlagLogAndContextMenuPlace) {
  Open();
  EXPECT_FALSE(view->IsSaved());
  document.saved = TRUE;
  EXPECT_TRUE(view->IsSaved());
  // The view passes the command on to its document, whose counter shows exactly one save.
  view->SendMessage(WM_COMMAND, ID_ANALYSIS_SAVE_AS);
  EXPECT_EQ(1, document.saves);
  // Without a result document there is nothing to save.
  CTreeListViewM lone;
  EXPECT_TRUE(lone.IsSaved());

  RECT rect;
  view->GetWindowRect(&rect);
  // Windows sends -1, -1 when the menu is asked for by keyboard. There is no mouse position then,
  // so the menu opens 5 pixels inside the view's top left corner; a real position is used as it
  // is.
  POINT keyboard = view->ContextMenuPoint(MAKELPARAM(-1, -1));
  EXPECT_EQ(rect.left + 5, keyboard.x);
  EXPECT_EQ(rect.top + 5, keyboard.y);
  POINT mouse = view->ContextMenuPoint(MAKELPARAM(200, 150));
  EXPECT_EQ(200, mouse.x);
  EXPECT_EQ(150, mouse.y);
}

// The context menu is menu 190's first pop-up; what is chosen in it goes to
// the top-level window, and the layout commands mark the current one.
TEST_F(ResultViewTest, ContextMenuCommandsAndTheLayoutsMarks) {
  Open();
  frame.ShowWindow(SW_SHOW);
  // The menu runs its own loop inside the SendMessage below, which does not return until the menu
  // closes. The choice must therefore come from a second thread, started beforehand.
  HANDLE chooser = CreateThread(nullptr, 0, ChooseInMenu, (LPVOID)(UINT_PTR)'a', 0, nullptr);
  ASSERT_TRUE(chooser);
  view->SendMessage(WM_CONTEXTMENU, (WPARAM)view->m_hWnd, MAKELPARAM(-1, -1));
  // The wait of 30 seconds is longer than the thread's own limit of 20, so a menu that never shows
  // ends in exit code 0 and not in a timeout here.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(chooser, 30000));
  DWORD chosen = 0;
  GetExitCodeThread(chooser, &chosen);
  CloseHandle(chooser);
  EXPECT_EQ(1u, chosen);
  MSG msg;
  // The chosen command can still be in this thread's queue when the menu has closed, so messages
  // are dispatched until the frame has recorded one or 20 seconds are over.
  for (DWORD start = GetTickCount(); frame.commands.empty() && GetTickCount() - start < 20000; Sleep(10))
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(std::vector<UINT>{ID_VIEW_ALL}, frame.commands);

  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_RESULT_CONTEXT));
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_EQ(3, GetMenuItemCount(popup));
  const UINT ids[] = {ID_VIEW_ALL, ID_VIEW_MINIMAL, ID_VIEW_SPECIFIC};
  for (UINT command : ids) {
    view->SendMessage(WM_COMMAND, command);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ids[i], GetMenuItemID(popup, i));
      // This does by hand, item by item, what a frame does as a menu opens: the view's update
      // handler gets the item and sets its mark.
      CCmdUI ui;
      ui.m_nID = ids[i];
      ui.m_nIndex = i;
      ui.m_hMenu = popup;
      ui.DoUpdate(view.get(), FALSE);
      MENUITEMINFOA item = {sizeof item};
      item.fMask = MIIM_FTYPE | MIIM_STATE;
      ASSERT_TRUE(GetMenuItemInfoA(popup, i, TRUE, &item));
      EXPECT_TRUE(item.fType & MFT_RADIOCHECK) << i;
      // Exactly the item of the last layout command is checked; the other two must have lost their
      // marks.
      EXPECT_EQ(ids[i] == command, (item.fState & MFS_CHECKED) != 0) << command << " item " << i;
    }
  }
}

// The control follows the frame's size when the view draws, not before.
TEST_F(ResultViewTest, TheControlFillsTheFrameWhenTheViewDraws) {
  Open();
  frame.ShowWindow(SW_SHOW);
  // Measures the whole window, borders included, which is why the results can be set against the
  // frame's client size.
  auto size = [](HWND wnd) {
    RECT rect;
    GetWindowRect(wnd, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  };
  RECT client;
  frame.GetClientRect(&client);
  // UpdateWindow paints at once instead of waiting for the message loop, so the new size can be
  // measured on the next line.
  view->Invalidate();
  view->UpdateWindow();
  SIZE control = size(view->TreeList().m_hWnd);
  EXPECT_EQ(client.right, control.cx);
  EXPECT_EQ(client.bottom, control.cy);

  frame.MoveWindow(0, 0, 500, 300);
  // The size message alone must leave the control at its old width; only the paint below fits it
  // to the new client area.
  view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(480, 260));
  EXPECT_EQ(control.cx, size(view->TreeList().m_hWnd).cx);
  frame.GetClientRect(&client);
  view->Invalidate();
  view->UpdateWindow();
  control = size(view->TreeList().m_hWnd);
  EXPECT_EQ(client.right, control.cx);
  EXPECT_EQ(client.bottom, control.cy);
  CTreeListTree& tree = view->TreeList().Tree();
  SIZE header = size(tree.m_header.m_hWnd), rows = size(tree.m_hWnd);
  // The header is one pixel wider than the client area, while the rows match it exactly.
  EXPECT_EQ(client.right + 1, header.cx);
  EXPECT_EQ(view->TreeList().HeaderHeight(), header.cy);
  // The columns are wider than the frame: the scroll bar shows, and the
  // control's fit puts the tree between it and the header.
  EXPECT_TRUE(IsWindowVisible(view->TreeList().ScrollBar()));
  EXPECT_EQ(client.right, rows.cx);
  // Header, rows and scroll bar together fill the client height, so the rows get what the other
  // two leave.
  EXPECT_EQ(client.bottom - view->TreeList().HeaderHeight() - GetSystemMetrics(SM_CYHSCROLL), rows.cy);
}

}  // namespace
