// The boot server program's fatal start: the real lanserve.exe on the
// project's packet32.dll, told to fail a step.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "packet.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"

namespace {

TEST(LanserveStart, EachFailedAdapterStepShowsItsBoxAndEndsWithExitCode1) {
  const char* adapters = getenv("TELLARC_PACKET32_ADAPTERS");
  std::string relay = adapters ? adapters : "";
  struct Case {
    const char* step;
    const char* adapters;  // names fail without any
    const char* text;
  } cases[] = {
      {"names", "", kNamesFailedText},
      {"open", "9", kOpenFailedText},
      {"filter", "9", kFilterFailedText},
  };
  for (const Case& c : cases) {
    _putenv((std::string("TELLARC_PACKET32_FAIL=") + c.step).c_str());
    _putenv((std::string("TELLARC_PACKET32_ADAPTERS=") + c.adapters).c_str());
    TProgramProcess program("lanserve.exe", "", 60000);
    ASSERT_TRUE(program.started);
    HWND box = nullptr;
    // The box window shows before its caption and text are set.
    ASSERT_TRUE(PollUntil(
        [&] {
          box = program.TopWindow("#32770");
          return (box && !StoredWindowText(GetDlgItem(box, 0xFFFF)).empty()) || !program.Running();
        },
        60000))
        << c.step;
    ASSERT_TRUE(box) << c.step << ": no box";
    EXPECT_EQ(StoredWindowText(box), "lanserve") << c.step;
    EXPECT_EQ(StoredWindowText(GetDlgItem(box, 0xFFFF)), c.text) << c.step;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Wait(), 1u) << c.step;
  }
  _putenv("TELLARC_PACKET32_FAIL=");
  _putenv(("TELLARC_PACKET32_ADAPTERS=" + relay).c_str());
}

}  // namespace
