// The scroll bar control's wrapper: range, position, page and limit, and
// showing and enabling it.
#include <gtest/gtest.h>
#include <windows.h>

#include "winfw.h"

namespace {

// Walks one horizontal scroll bar through creation, range, position, page, showing and enabling,
// on a bare STATIC window as parent. The steps build on each other: the range set first bounds the
// position, and the page set later narrows both.
TEST(ScrollBar, RangePositionPageAndLimit) {
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(host);
  CWnd hostWnd;
  hostWnd.Attach(host);
  {
    // The inner scope ends the bar's life while the host still exists, so the lookup of 377 below
    // tests the wrapper's destructor and not the host's end.
    CScrollBar bar;
    RECT rect = {0, 0, 200, 16};
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, rect, &hostWnd, 377));
    EXPECT_EQ(bar.m_hWnd, GetDlgItem(host, 377));
    bar.SetScrollRange(0, 200);
    int low = -1, high = -1;
    bar.GetScrollRange(&low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(200, high);
    // Without a page the limit is the range's top.
    EXPECT_EQ(200, bar.GetScrollLimit());
    EXPECT_EQ(0, bar.SetScrollPos(50));
    EXPECT_EQ(50, bar.GetScrollPos());
    bar.SetScrollPos(500);
    EXPECT_EQ(200, bar.GetScrollPos());
    SCROLLINFO info = {};
    info.fMask = SIF_PAGE;
    info.nPage = 20;
    // cbSize is left at zero here; Win32 needs it, so filling it is the wrapper's part.
    bar.SetScrollInfo(&info);
    // The limit is top - page + 1: 200 - 20 + 1 = 181. The position, held at 200 until now, is
    // pulled down with it.
    EXPECT_EQ(181, bar.GetScrollLimit());
    EXPECT_EQ(181, bar.GetScrollPos());
    SCROLLINFO read = {};
    ASSERT_TRUE(bar.GetScrollInfo(&read, SIF_RANGE | SIF_PAGE | SIF_POS));
    EXPECT_EQ(20u, read.nPage);
    EXPECT_EQ(181, read.nPos);
    bar.ShowScrollBar(FALSE);
    EXPECT_FALSE(IsWindowVisible(bar.m_hWnd));
    bar.ShowScrollBar();
    EXPECT_TRUE(IsWindowVisible(bar.m_hWnd));
    EXPECT_TRUE(bar.EnableScrollBar(ESB_DISABLE_BOTH));
    EXPECT_TRUE(bar.EnableScrollBar());
  }
  // The object's window went with it.
  EXPECT_FALSE(GetDlgItem(host, 377));
  DestroyWindow(host);
  hostWnd.Detach();
}

}  // namespace
