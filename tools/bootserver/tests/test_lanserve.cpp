// The boot server program: the real lanserve.exe on the project's
// packet32.dll, with a monitor of the test standing for the image tool.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ipcthrd.h"
#include "packet.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"

namespace {

const DWORD kDeadline = 60000;

// Attaches a monitor to the running program and sends it an activation.
void Activate(TIPCMonitor& monitor, TProgramProcess& program) {
  monitor.Activate();
  ASSERT_TRUE(PollUntil([&] { return monitor.State() == 2 || !program.Running(); }, kDeadline));
  ASSERT_TRUE(program.Running());
  monitor.SetActivation("C:\\images\\none.odi", 'A', 1);
  monitor.SignalClient(lcActivate);
}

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
    // The adapter is opened with the services, on the first activation.
    TIPCMonitor monitor(6100 + (int)(&c - cases));
    Activate(monitor, program);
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

TEST(LanserveStart, ASecondStartIsToldTheFirstRunsAndEndsWithExitCode1AndExitEndsTheFirst) {
  TProgramProcess first("lanserve.exe", "", 60000);
  ASSERT_TRUE(first.started);
  TIPCMonitor monitor(6200);
  std::vector<int> reports;
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  monitor.OnSignal = [&](const LinkData& d) {
    EnterCriticalSection(&lock);
    reports.push_back(d.bytes[0]);
    LeaveCriticalSection(&lock);
  };
  monitor.Activate();
  ASSERT_TRUE(PollUntil([&] { return monitor.State() == 2 || !first.Running(); }, kDeadline));
  ASSERT_TRUE(first.Running());
  {
    TProgramProcess second("lanserve.exe", "", 60000);
    ASSERT_TRUE(second.started);
    HWND box = nullptr;
    ASSERT_TRUE(PollUntil(
        [&] {
          box = second.TopWindow("#32770");
          return (box && !StoredWindowText(GetDlgItem(box, 0xFFFF)).empty()) || !second.Running();
        },
        kDeadline));
    ASSERT_TRUE(box);
    EXPECT_EQ(StoredWindowText(box), "Lan Service");
    EXPECT_EQ(StoredWindowText(GetDlgItem(box, 0xFFFF)), "Lan Service is already running.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(second.Wait(), 1u);
  }
  // Exit: report 9, then the program ends.
  monitor.SignalClient(lcExit);
  EXPECT_EQ(first.Wait(), 0u);
  EnterCriticalSection(&lock);
  EXPECT_NE(std::find(reports.begin(), reports.end(), (int)lrExit), reports.end());
  LeaveCriticalSection(&lock);
  DeleteCriticalSection(&lock);
}

}  // namespace
