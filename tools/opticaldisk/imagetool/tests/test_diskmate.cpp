// diskmate.exe as the operator starts it: its window lists the stored
// image directory, a second start is told the first runs and ends with
// exit code 1, and closing the window ends the first with exit code 0.
#include <gtest/gtest.h>

#include <windows.h>

#include "imageops.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "pxtest_regtree.h"
#include "settings.h"

namespace {

const DWORD kLimit = 120000;

// Passing the last window found makes the search go on behind it, past windows of the same class
// and title that belong to another process or are still hidden. Null means none yet, so callers
// poll.
HWND MainWindow(TProgramProcess& program) {
  HWND wnd = nullptr;
  while ((wnd = FindWindowExA(nullptr, wnd, "TVclfwForm", "Diskmate")) != nullptr)
    if (program.Owns(wnd) && IsWindowVisible(wnd)) return wnd;
  return nullptr;
}

TEST(DiskmateProgram, StartsOnceListsItsImagesAndEndsWithExitCode0) {
  DeleteRegTree(kDiskmateKey);
  std::string folder = NewTestFolder("diskmate");
  ASSERT_FALSE(folder.empty());
  // Stored before the start so that the program lists this folder and has no image directory to
  // ask about or create.
  TRegister(BesideTest("")).WriteDefaultDir(folder);
  ASSERT_TRUE(CreateImageFile(folder + "\\one.odi", 2048, 163840));
  ASSERT_TRUE(CreateImageFile(folder + "\\two.odi", 2048, 163840));
  TProgramProcess first("diskmate.exe", "", kLimit);
  ASSERT_TRUE(first.started);
  HWND main = nullptr;
  // Polling also stops when the program ends, so an early exit fails at the next check instead of
  // using up the limit.
  ASSERT_TRUE(PollUntil([&] { return (main = MainWindow(first)) != nullptr || !first.Running(); }, kLimit));
  ASSERT_TRUE(main);
  HWND list = FindWindowExA(main, nullptr, "ListBox", nullptr);
  ASSERT_TRUE(list);
  EXPECT_TRUE(PollUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 2; }, kLimit));
  {
    TProgramProcess second("diskmate.exe", "", kLimit);
    ASSERT_TRUE(second.started);
    HWND box = nullptr;
    ASSERT_TRUE(PollUntil(
        [&] {
          box = second.TopWindow("#32770");
          // 0xFFFF is the control with the message box's text. Waiting for that text avoids
          // reading a box that is still being built.
          return (box && !StoredWindowText(GetDlgItem(box, 0xFFFF)).empty()) || !second.Running();
        },
        kLimit));
    ASSERT_TRUE(box);
    EXPECT_EQ("Diskmate", StoredWindowText(box));
    EXPECT_EQ("Disk Mate is already running.", StoredWindowText(GetDlgItem(box, 0xFFFF)));
    // The second program returns 1 only after its box is closed, so this must precede the wait.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(1u, second.Wait());
  }
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, first.Wait());
  DeleteRegTree(kDiskmateKey);
}

}  // namespace
