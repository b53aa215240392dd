// Pictures for scripts/xferdesk-shots.sh (a disabled case, run under
// Xvfb): the about box as the About command shows it, and the MML console
// with a few lines.
#include <gtest/gtest.h>
#include <windows.h>

#include "shotsave.h"
#include "xdapp.h"
#include "xdframe.h"
#include "xdres.h"

namespace {

TEST(XferdeskPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/xferdesk-shots.sh";
  CWinApp app("Xferdesk pictures");
  CMainFrame::s_showSplash = FALSE;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  CAboutDlg about;
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
  about.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, about.m_hWnd, "xferdesk-about"));
  about.DestroyWindow();
  CMMLConsoleWnd& console = frame.GetConsole();
  console.MoveWindow(16, 16, 560, 320);
  console.AppendText("<INFIP:FILE=F1;\nFILE ATTRIBUTES\n\nFILE  RLENGTH  SIZE\nF1    64       128\n\nEND\n");
  EXPECT_TRUE(ShotWindow(folder, console.m_hWnd, "xferdesk-console"));
  frame.DestroyWindow();
}

}  // namespace
