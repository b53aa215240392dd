// The form view makes its child template a child window bound to itself:
// the template's controls in it, their commands to the view's map, its own
// painting through OnDraw; a pop-up template is refused.
#include <gtest/gtest.h>
#include <windows.h>

#include "winfw.h"

namespace {

class TForm : public CFormView {
 public:
  explicit TForm(UINT id) : CFormView(id) {}
  int m_goes = 0, m_draws = 0;

 protected:
  void OnDraw(HDC) override { ++m_draws; }
  void OnGo() { ++m_goes; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TForm, CFormView)
ON_COMMAND(1001, OnGo)
END_MESSAGE_MAP()

TEST(FormView, MakesTheChildTemplateAChildOfTheFrame) {
  CWnd frame;
  RECT area = {0, 0, 400, 300};
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "form view test", WS_OVERLAPPEDWINDOW, area, nullptr, 0));
  TForm form(101);
  RECT place = {10, 20, 210, 120};
  ASSERT_TRUE(form.CreateView(&frame, 0xE900, place));
  EXPECT_EQ(frame.m_hWnd, ::GetParent(form.m_hWnd));
  EXPECT_EQ(0xE900, form.GetDlgCtrlID());
  EXPECT_TRUE(::GetWindowLongA(form.m_hWnd, GWL_STYLE) & WS_VISIBLE);
  RECT rect;
  form.GetWindowRect(&rect);
  ::MapWindowPoints(nullptr, frame.m_hWnd, (POINT*)&rect, 2);
  EXPECT_EQ(10, rect.left);
  EXPECT_EQ(20, rect.top);
  EXPECT_EQ(200, rect.right - rect.left);
  EXPECT_EQ(100, rect.bottom - rect.top);
  ASSERT_NE(nullptr, ::GetDlgItem(form.m_hWnd, 1000));
  // A second creation of the same view is refused.
  EXPECT_FALSE(form.CreateView(&frame, 0xE901, place));

  // The button's click reaches the view's map.
  ::SendMessageA(::GetDlgItem(form.m_hWnd, 1001), BM_CLICK, 0, 0);
  EXPECT_EQ(1, form.m_goes);
  // The view paints itself.
  frame.ShowWindow(SW_SHOW);
  form.Invalidate();
  form.UpdateWindow();
  EXPECT_GE(form.m_draws, 1);
  frame.DestroyWindow();
  EXPECT_EQ(nullptr, form.m_hWnd);
}

class TForm101 : public TForm {
 public:
  TForm101() : TForm(101) {}
};

// A frame given the form as its context's view makes it its client.
TEST(FormView, AFrameMakesItAsItsView) {
  CFrameWnd frame;
  CCreateContext context;
  context.m_pNewViewClass = WfNew<TForm101, CView>;
  ASSERT_TRUE(frame.LoadFrame(777, WS_OVERLAPPEDWINDOW, nullptr, &context));
  TForm101* form = dynamic_cast<TForm101*>(frame.GetActiveView());
  ASSERT_NE(nullptr, form);
  EXPECT_EQ(frame.m_hWnd, ::GetParent(form->m_hWnd));
  EXPECT_EQ(0xE900, form->GetDlgCtrlID());
  // Made over the client area.
  RECT client, view;
  frame.GetClientRect(&client);
  form->GetClientRect(&view);
  EXPECT_EQ(client.right, view.right);
  EXPECT_EQ(client.bottom, view.bottom);
  ::SendMessageA(::GetDlgItem(form->m_hWnd, 1001), BM_CLICK, 0, 0);
  EXPECT_EQ(1, form->m_goes);
  frame.DestroyWindow();
}

TEST(FormView, RefusesAPopUpTemplateAndAMissingOne) {
  CWnd frame;
  RECT area = {0, 0, 400, 300};
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "form view test", WS_OVERLAPPEDWINDOW, area, nullptr, 0));
  RECT place = {0, 0, 100, 100};
  TForm popup(102), missing(999);
  EXPECT_FALSE(popup.CreateView(&frame, 0xE900, place));
  EXPECT_EQ(nullptr, popup.m_hWnd);
  EXPECT_FALSE(missing.CreateView(&frame, 0xE900, place));
  EXPECT_FALSE(TForm(101).CreateView(nullptr, 0xE900, place));
  frame.DestroyWindow();
}

}  // namespace
