// The multiple-document frame: its client holds the child frames that a
// multiple-document template makes, one document each; the Window menu's
// commands arrange them; the caption carries the active document's title;
// commands reach the active child's view first; a closed child takes its
// document with it.
#include <gtest/gtest.h>
#include <windows.h>

#include "winfw.h"

namespace {

const UINT kFrame = 2, kChild = 3;

class TDoc : public CDocument {};

class TCountingView : public CView {
 public:
  static int commands;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnTile() { ++commands; }
};
int TCountingView::commands = 0;
BEGIN_MESSAGE_MAP(TCountingView, CView)
  ON_COMMAND(ID_WINDOW_TILE_HORZ, OnTile)
END_MESSAGE_MAP()

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.LoadFrame(kFrame));
    app.m_pMainWnd = &frame;
    frame.ShowWindow(SW_SHOW);
    frame.MoveWindow(0, 0, 640, 480);
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  CString Caption() {
    frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    CString text;
    frame.GetWindowText(text);
    return text;
  }
  CWinApp app{"MdiTest"};
  CMDIFrameWnd frame;
};

RECT ChildPlace(CFrameWnd* child, HWND client) {
  RECT rect;
  child->GetWindowRect(&rect);
  MapWindowPoints(nullptr, client, (POINT*)&rect, 2);
  return rect;
}

TEST_F(MdiTest, ChildrenOfTheTemplateLiveInTheClient) {
  ASSERT_NE(nullptr, frame.m_hWndMDIClient);
  EXPECT_TRUE(::IsChild(frame.m_hWnd, frame.m_hWndMDIClient));
  EXPECT_STREQ("MDI test", Caption());

  CMultiDocTemplate docs(kChild, WfNew<TDoc, CDocument>, WfNew<CMDIChildWnd, CFrameWnd>, WfNew<CView, CView>);
  CDocument* first = docs.OpenDocumentFile(nullptr);
  ASSERT_NE(nullptr, first);
  CDocument* second = docs.OpenDocumentFile(nullptr);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(2, docs.GetDocumentCount());

  CMDIChildWnd* active = frame.MDIGetActive();
  ASSERT_NE(nullptr, active);
  EXPECT_EQ(frame.m_hWndMDIClient, ::GetParent(active->m_hWnd));
  EXPECT_EQ(second, active->GetActiveDocument());
  EXPECT_TRUE(active->IsWindowVisible());
  EXPECT_STREQ("MDI test - Untitled", Caption());

  // "&Cascade" lays the two out one below and right of the other, from
  // one place.
  CView* firstView = first->GetView(0);
  CFrameWnd* firstFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(firstView->m_hWnd)));
  ASSERT_NE(nullptr, firstFrame);
  firstFrame->MoveWindow(40, 40, 200, 150);
  active->MoveWindow(40, 40, 200, 150);
  frame.SendMessage(WM_COMMAND, ID_WINDOW_CASCADE, 0);
  RECT a = ChildPlace(firstFrame, frame.m_hWndMDIClient), b = ChildPlace(active, frame.m_hWndMDIClient);
  EXPECT_EQ(0, std::min(a.left, b.left));
  EXPECT_GT(std::max(a.left, b.left), 0);
  EXPECT_GT(std::max(a.top, b.top), 0);
  EXPECT_NE(a.left, b.left);

  // "&Tile" puts them side by side without overlap.
  frame.SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
  a = ChildPlace(firstFrame, frame.m_hWndMDIClient);
  b = ChildPlace(active, frame.m_hWndMDIClient);
  RECT both;
  EXPECT_FALSE(IntersectRect(&both, &a, &b));

  // "&Arrange icons" lines minimised children along the foot.
  frame.SendMessage(WM_COMMAND, ID_WINDOW_ARRANGE, 0);
  EXPECT_TRUE(IsWindow(active->m_hWnd));

  // A closed child takes its document along.
  ::SendMessageA(frame.m_hWndMDIClient, WM_MDIDESTROY, (WPARAM)active->m_hWnd, 0);
  EXPECT_EQ(1, docs.GetDocumentCount());
  EXPECT_EQ(first, docs.GetDocument(0));
}

TEST_F(MdiTest, CommandsReachTheActiveChildsViewFirst) {
  CMultiDocTemplate docs(kChild, WfNew<TDoc, CDocument>, WfNew<CMDIChildWnd, CFrameWnd>,
                         WfNew<TCountingView, CView>);
  ASSERT_NE(nullptr, docs.OpenDocumentFile(nullptr));
  TCountingView::commands = 0;
  frame.SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
  EXPECT_EQ(1, TCountingView::commands);
  // The frame's own commands still reach it: the Window menu's list and
  // the printer set-up have handlers along the route.
  EXPECT_TRUE(frame.OnCmdMsg(ID_WINDOW_CASCADE, 0, nullptr, TRUE));
  EXPECT_TRUE(frame.OnCmdMsg(ID_FILE_PRINT_SETUP, 0, nullptr, TRUE));
}

TEST_F(MdiTest, TheWindowMenuListsTheChildren) {
  CMultiDocTemplate docs(kChild, WfNew<TDoc, CDocument>, WfNew<CMDIChildWnd, CFrameWnd>, WfNew<CView, CView>);
  ASSERT_NE(nullptr, docs.OpenDocumentFile(nullptr));
  HMENU window = GetSubMenu(frame.GetMenu(), 1);
  bool listed = false;
  for (int i = 0; i < GetMenuItemCount(window); ++i) listed = listed || GetMenuItemID(window, i) == WF_IDM_FIRST_MDICHILD;
  EXPECT_TRUE(listed);
}

}  // namespace

namespace {

// Fly-by prompts: the item under the mouse shows its prompt in pane 0,
// the frame's idle text comes back when the menu closes or the mouse
// leaves the tool bar.
TEST_F(MdiTest, MenuAndToolBarPromptsInTheStatusBar) {
  const UINT panes[] = {0, 0};
  ASSERT_TRUE(frame.CreateStatusBar(panes, 2));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&frame));
  const UINT buttons[] = {ID_WINDOW_CASCADE};
  ASSERT_TRUE(bar.SetButtons(buttons, 1));
  frame.SetTopBar(&bar);
  frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_WINDOW_CASCADE, MF_HILITE), (LPARAM)frame.GetMenu());
  EXPECT_STREQ("Arranges the windows one below the other", frame.GetStatusBar()->GetPaneText(0));
  frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_STREQ("Ready", frame.GetStatusBar()->GetPaneText(0));
  NMTBHOTITEM hot = {};
  hot.hdr.hwndFrom = bar.m_hWnd;
  hot.hdr.idFrom = bar.GetDlgCtrlID();
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idNew = ID_WINDOW_CASCADE;
  hot.dwFlags = HICF_MOUSE | HICF_ENTERING;
  frame.SendMessage(WM_NOTIFY, hot.hdr.idFrom, (LPARAM)&hot);
  EXPECT_STREQ("Arranges the windows one below the other", frame.GetStatusBar()->GetPaneText(0));
  hot.dwFlags = HICF_MOUSE | HICF_LEAVING;
  frame.SendMessage(WM_NOTIFY, hot.hdr.idFrom, (LPARAM)&hot);
  EXPECT_STREQ("Ready", frame.GetStatusBar()->GetPaneText(0));
  frame.SetTopBar(nullptr);
}

}  // namespace
