// The Working dialog: made hidden, its lines, the progress bar, the status
// line that clears itself after two seconds, and Stop posting the session's
// stop message.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "xdworking.h"

namespace {

// Dispatches this thread's messages until done answers true, or gives false once more than limit
// milliseconds have passed. Without the dispatching, nothing the dialog does on a message could
// happen while the test waits. The condition is tested before the clock, so one already met
// succeeds even with a limit of 0.
bool PumpUntil(bool (*done)(HWND), HWND window, DWORD limit) {
  DWORD start = GetTickCount();
  while (!done(window)) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (GetTickCount() - start > limit) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
  return true;
}

std::string Line(CWorkingDlg& dialog, int id) { return dialog.GetLine(id).GetString(); }

TEST(WorkingDlg, LinesProgressStatusAndStop) {
  // A message-only window on this thread: what is posted to it waits in the thread's queue until
  // the test peeks for it.
  HWND session = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  CWorkingDlg dialog;
  ASSERT_TRUE(dialog.CreateWorking(nullptr, session, WM_USER + 12));
  char caption[64] = "";
  GetWindowTextA(dialog.m_hWnd, caption, sizeof caption);
  EXPECT_STREQ("Xferdesk - Working", caption);
  EXPECT_FALSE(dialog.IsWindowVisible()) << "made hidden";
  PBRANGE range = {};
  SendDlgItemMessageA(dialog.m_hWnd, CWorkingDlg::kProgress, PBM_GETRANGE, FALSE, (LPARAM)&range);
  EXPECT_EQ(1, range.iLow);
  EXPECT_EQ(100, range.iHigh);

  dialog.SetMainText("Reading the file table");
  dialog.SetSubText("Processing command: INFIP;");
  dialog.ShowWorking();
  EXPECT_TRUE(dialog.IsWindowVisible());
  dialog.StepProgress();
  dialog.StepProgress();
  EXPECT_EQ(3, dialog.GetProgress()) << "from the lower bound, one a step";
  EXPECT_EQ("Reading the file table", Line(dialog, CWorkingDlg::kMain));
  // Moves the upper bound off 100, so that the 100 read below can only come from ResetWorking.
  dialog.SetProgressRange(1, 500);
  dialog.ResetWorking();
  for (int id : {CWorkingDlg::kMain, CWorkingDlg::kSub, CWorkingDlg::kExtra1, CWorkingDlg::kExtra2})
    EXPECT_EQ("", Line(dialog, id)) << id;
  SendDlgItemMessageA(dialog.m_hWnd, CWorkingDlg::kProgress, PBM_GETRANGE, FALSE, (LPARAM)&range);
  EXPECT_EQ(100, range.iHigh);

  DWORD shown = GetTickCount();
  dialog.ShowMessage("Unable to break!", 0);
  EXPECT_EQ("Unable to break!", Line(dialog, CWorkingDlg::kStatus));
  // Only a lambda without captures converts to PumpUntil's function pointer, so the dialog is
  // reached through a static.
  static CWorkingDlg* watched;
  watched = &dialog;
  ASSERT_TRUE(PumpUntil([](HWND) { return Line(*watched, CWorkingDlg::kStatus).empty(); }, nullptr, 10000));
  EXPECT_GE(GetTickCount() - shown, 1900u) << "about two seconds";

  // SendMessageA returns after the dialog has handled the click, so the peek below needs no
  // pumping first.
  SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CWorkingDlg::kStop, BN_CLICKED), 0);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, session, WM_USER + 12, WM_USER + 12, PM_REMOVE)) << "Stop posts the stop message";
  dialog.Hide();
  EXPECT_FALSE(dialog.IsWindowVisible());
  dialog.DestroyWindow();
  DestroyWindow(session);
}

// A second message within the two seconds starts them again.
TEST(WorkingDlg, SecondMessageRestartsTheTwoSeconds) {
  HWND session = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  CWorkingDlg dialog;
  ASSERT_TRUE(dialog.CreateWorking(nullptr, session, WM_USER + 12));
  static CWorkingDlg* watched;
  watched = &dialog;
  dialog.ShowMessage("first", 0);
  // Well inside the first message's two seconds.
  PumpUntil([](HWND) { return false; }, nullptr, 1000);
  DWORD second = GetTickCount();
  dialog.ShowMessage("second", 0);
  ASSERT_TRUE(PumpUntil([](HWND) { return Line(*watched, CWorkingDlg::kStatus).empty(); }, nullptr, 10000));
  // Had the first message's wait still been running, the line would have cleared about 1000 ms
  // after the second message, well under 1900.
  EXPECT_GE(GetTickCount() - second, 1900u) << "two seconds from the second message";
  dialog.DestroyWindow();
  // Destroyed after the dialog, which was given this window as its session.
  DestroyWindow(session);
}

}  // namespace
