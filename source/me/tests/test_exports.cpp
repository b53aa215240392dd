// The checks the exports share, on the module's own code: which
// notification targets a client may give (sinks, sources and transfers use
// the one rule) and the look-up of a handle without a channel.
#include <gtest/gtest.h>
#include <string.h>

#include "mmlint.h"

namespace {

// A live window and one that is gone (message-only, of the test's class).
struct TWindows {
  TWindows() {
    WNDCLASSA cls;
    memset(&cls, 0, sizeof cls);
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = GetModuleHandleA(0);
    cls.lpszClassName = "MeExportsTestWindow";
    RegisterClassA(&cls);
    live = Create();
    gone = Create();
    DestroyWindow(gone);
  }
  ~TWindows() { DestroyWindow(live); }
  static HWND Create() {
    return CreateWindowExA(0, "MeExportsTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, GetModuleHandleA(0), 0);
  }
  HWND live, gone;
};

}  // namespace

TEST(Exports, NotifyTarget) {
  TWindows windows;
  ASSERT_TRUE(IsWindow(windows.live)) << GetLastError();
  ASSERT_FALSE(IsWindow(windows.gone));
  const DWORD ok = 0, badWindow = MMLERR_INVALID_WINDOW, badMessage = MMLERR_INVALID_MESSAGE;
  struct {
    const char* name;
    bool callback;
    HWND window;
    UINT message;
    bool windowOptional;
    DWORD error;
  } cases[] = {
      {"a callback needs no window", true, 0, 0, false, ok},
      {"a callback wins over a bad window and message", true, windows.gone, 1, false, ok},
      {"neither callback nor window", false, 0, WM_USER, false, badWindow},
      {"neither, where a window is optional", false, 0, 0, true, ok},
      {"a window that is gone", false, windows.gone, WM_USER, false, badWindow},
      {"a window that is gone, where optional", false, windows.gone, WM_USER, true, badWindow},
      {"message below WM_USER", false, windows.live, WM_USER - 1, false, badMessage},
      {"message 0, where a window is optional", false, windows.live, 0, true, badMessage},
      {"the window is checked before the message", false, windows.gone, 0, false, badWindow},
      {"message WM_USER", false, windows.live, WM_USER, false, ok},
      {"a high message", false, windows.live, 0xC000, true, ok},
  };
  for (const auto& row : cases)
    EXPECT_EQ(row.error, MmlNotifyTargetError(row.callback, row.window, row.message, row.windowOptional)) << row.name;
}

TEST(Exports, HandleWithoutChannel) {
  EXPECT_EQ(nullptr, MmlReadyChannel(0));
  EXPECT_EQ(nullptr, MmlReadyChannel((HCHANNEL)0x5170, "MML_ISource_Start"));
}
