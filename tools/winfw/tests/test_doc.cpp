// A document template makes documents and loads frames from its resource
// with a creation context: by default the frame's client area is one view
// of the template's kind showing the document; the frame's initial update
// readies the views once; a document tells its views of changes and lets
// them go when it is gone.
#include <gtest/gtest.h>
#include <windows.h>

#include "winfw.h"

namespace {

const UINT kResource = 120, kNoResource = 121;

class TDoc : public CDocument {};

class TDocView : public CView {
 public:
  int initialUpdates = 0, updates = 0;
  LPARAM lastHint = 0;
  void OnInitialUpdate() override { ++initialUpdates; }
  void OnUpdate(CView*, LPARAM hint, void*) override {
    ++updates;
    lastHint = hint;
  }
};

class TRefusingView : public CView {
 public:
  BOOL CreateView(CWnd*, UINT, const RECT&) override { return FALSE; }
};

TEST(DocTemplate, LoadsFramesWithTheirDocumentAndView) {
  CSingleDocTemplate docs(kResource, WfNew<TDoc, CDocument>, WfNew<CFrameWnd, CFrameWnd>, WfNew<TDocView, CView>);
  CDocument* doc = docs.CreateNewDocument();
  ASSERT_NE(nullptr, dynamic_cast<TDoc*>(doc));
  EXPECT_EQ(&docs, doc->GetDocTemplate());

  CFrameWnd* frame = docs.CreateNewFrame(doc, nullptr);
  ASSERT_NE(nullptr, frame);
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(std::string("Document test"), (const char*)title);
  ASSERT_NE(nullptr, ::GetMenu(frame->m_hWnd));
  EXPECT_EQ(130u, GetMenuItemID(GetSubMenu(::GetMenu(frame->m_hWnd), 0), 0));
  EXPECT_NE(nullptr, frame->GetAccelerators());
  // Its keys become its commands before any window of it sees them.
  MSG key = {frame->m_hWnd, WM_KEYDOWN, VK_F5, 0x00010001};
  EXPECT_TRUE(frame->PreTranslateMessage(&key));
  key.wParam = VK_F6;
  EXPECT_FALSE(frame->PreTranslateMessage(&key)) << "not a key of the table";

  auto* view = dynamic_cast<TDocView*>(frame->GetActiveView());
  ASSERT_NE(nullptr, view);
  EXPECT_TRUE(::IsChild(frame->m_hWnd, view->m_hWnd));
  ASSERT_EQ(1, doc->GetViewCount());
  EXPECT_EQ(doc, view->GetDocument());
  EXPECT_FALSE(frame->IsWindowVisible());

  docs.InitialUpdateFrame(frame, doc, TRUE);
  EXPECT_EQ(1, view->initialUpdates);
  EXPECT_TRUE(frame->IsWindowVisible());

  // A second view of the same document: the sender is not told.
  TDocView other;
  doc->AddView(&other);
  doc->UpdateAllViews(&other, 7);
  EXPECT_EQ(std::vector<int>({1, 0}), std::vector<int>({view->updates, other.updates}));
  EXPECT_EQ(7, (int)view->lastHint);
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(std::vector<int>({2, 1}), std::vector<int>({view->updates, other.updates}));

  // Views going first leave the document; a document going first leaves
  // its views without one.
  {
    TDocView brief;
    doc->AddView(&brief);
    EXPECT_EQ(3, doc->GetViewCount());
  }
  EXPECT_EQ(2, doc->GetViewCount());
  delete doc;
  EXPECT_EQ(nullptr, view->GetDocument());
  EXPECT_EQ(nullptr, other.GetDocument());
  frame->DestroyWindow();
  delete frame;
}

TEST(DocTemplate, FramesWithoutResourcesOrViews) {
  struct Case {
    const char* what;
    UINT resource;
    CView* (*view)();
    bool created, hasMenu, hasView;
  } cases[] = {
      {"no view kind", kResource, nullptr, true, true, false},
      {"no menu or strings", kNoResource, WfNew<TDocView, CView>, true, false, true},
      {"a view that cannot be made", kResource, WfNew<TRefusingView, CView>, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSingleDocTemplate docs(c.resource, WfNew<TDoc, CDocument>, WfNew<CFrameWnd, CFrameWnd>, c.view);
    CFrameWnd* frame = docs.CreateNewFrame(nullptr, nullptr);
    EXPECT_EQ(c.created, frame != nullptr);
    if (!frame) continue;
    EXPECT_EQ(c.hasMenu, ::GetMenu(frame->m_hWnd) != nullptr);
    EXPECT_EQ(c.hasView, frame->GetActiveView() != nullptr);
    frame->DestroyWindow();
    delete frame;
  }
}

}  // namespace
