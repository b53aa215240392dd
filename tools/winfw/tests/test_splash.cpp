// The splash and about dialog: as a splash it is modeless, ownerless,
// centred and top-most, its Close hidden, and it goes with its object when
// its timer fires; as the about box it runs modally with Close.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "winfw.h"

namespace {

// Counts the objects that went.
class TSplash : public CSplashDlg {
 public:
  static int alive;
  TSplash() : CSplashDlg(100) { ++alive; }
  ~TSplash() override { --alive; }
};
int TSplash::alive = 0;

HWND FindSplash(const char* caption) {
  HWND wnd = FindWindowA("#32770", caption);
  DWORD pid = 0;
  if (wnd) GetWindowThreadProcessId(wnd, &pid);
  return pid == GetCurrentProcessId() ? wnd : nullptr;
}

TEST(Splash, ClosesByItselfWithCloseNeverShown) {
  TSplash* splash = new TSplash;
  ASSERT_TRUE(splash->RunSplash(300, "Splash test"));
  HWND wnd = splash->m_hWnd;
  ASSERT_NE(nullptr, wnd);
  EXPECT_TRUE(splash->IsSplash());
  EXPECT_EQ(wnd, FindSplash("Splash test"));
  EXPECT_TRUE(IsWindowVisible(wnd));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(wnd, IDOK))) << "Close is hidden";
  EXPECT_EQ(nullptr, GetWindow(wnd, GW_OWNER));
  EXPECT_TRUE(GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT place, area;
  GetWindowRect(wnd, &place);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_NEAR((area.left + area.right) / 2, (place.left + place.right) / 2, 1);
  EXPECT_NEAR((area.top + area.bottom) / 2, (place.top + place.bottom) / 2, 1);
  bool closeShown = false;
  EXPECT_TRUE(PumpUntil([&] {
    if (IsWindow(wnd) && IsWindowVisible(GetDlgItem(wnd, IDOK))) closeShown = true;
    return !IsWindow(wnd);
  }));
  EXPECT_FALSE(closeShown);
  EXPECT_EQ(0, TSplash::alive) << "the object went with its window";
}

TEST(Splash, AboutBoxShowsCloseAndItsCaption) {
  // The watchdog reads the box while it is up, then presses Close.
  struct TSeen {
    std::string caption;
    bool closeVisible = false;
  } seen;
  struct TLooker {
    static DWORD WINAPI Main(void* arg) {
      TSeen* seen = (TSeen*)arg;
      for (int i = 0; i < 3000; ++i, Sleep(10)) {
        HWND wnd = FindSplash("Splash test - About");
        if (!wnd || !IsWindowVisible(wnd)) continue;
        seen->caption = StoredWindowText(wnd);
        seen->closeVisible = IsWindowVisible(GetDlgItem(wnd, IDOK)) != 0;
        PostMessageA(wnd, WM_COMMAND, IDOK, 0);
        return 0;
      }
      return 1;
    }
  };
  HANDLE looker = CreateThread(nullptr, 0, TLooker::Main, &seen, 0, nullptr);
  TSplash about;
  EXPECT_EQ(IDOK, about.DoModal());
  WaitForSingleObject(looker, INFINITE);
  CloseHandle(looker);
  EXPECT_EQ("Splash test - About", seen.caption);
  EXPECT_TRUE(seen.closeVisible);
  EXPECT_FALSE(about.IsSplash());
}

}  // namespace
