// The owner window a bridge hands on: the top-level window named by both
// class and title, none when either is missing or no window matches.
#include <gtest/gtest.h>

#include "jnibridge.h"
#include "jnihost.h"

TEST(OwnerWindow, NeedsBothClassAndTitle) {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "JBridgeOwnerTest";
  ASSERT_TRUE(RegisterClassA(&cls));
  HWND window = CreateWindowExA(0, cls.lpszClassName, "Java Owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                cls.hInstance, nullptr);
  ASSERT_TRUE(window);
  jnihost::Vm host;
  JNIEnv* env = host.Env();
  struct Case {
    const char* title;
    const char* windowClass;
    HWND expected;
  } cases[] = {
      {"Java Owner", "JBridgeOwnerTest", window},
      {"Java Owner", nullptr, nullptr},
      {nullptr, "JBridgeOwnerTest", nullptr},
      {"Another Title", "JBridgeOwnerTest", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title ? c.title : "(null)") + " / " + (c.windowClass ? c.windowClass : "(null)"));
    EXPECT_EQ(c.expected, jbridge::OwnerWindow(env, c.title ? host.Str(c.title) : nullptr,
                                               c.windowClass ? host.Str(c.windowClass) : nullptr));
  }
  EXPECT_EQ(0, host.OpenChars());
  DestroyWindow(window);
}
