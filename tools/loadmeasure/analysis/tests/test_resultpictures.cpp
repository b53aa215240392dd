// A picture for scripts/ravixt-shots.sh (a disabled case, run under Xvfb):
// the file-analysis result view with plain, composite and subfile rows, the
// threshold marks and a row of an exchange error.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "resulttest.h"
#include "shotsave.h"

namespace {

TEST(ResultPictures, DISABLED_ResultView) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CWinApp app("RavixTool result pictures");
  // With these limits the rows below cover each mark: an expansion of 4 stays plain, 7/2 is over 5
  // and turns light red, 12 is over 10 and turns red, and a transfer of 25/3 is over 20 and turns
  // red.
  app.WriteProfileInt("PR", "ThresholdA", 10);
  app.WriteProfileInt("PR", "ThresholdB", 5);
  app.WriteProfileInt("PR", "TransfTime", 20);
  InitCommonControls();
  // Windows can create a window only of a class already registered, so this comes before the view
  // is made.
  ASSERT_TRUE(RegisterTreeListClass());
  TResult document;
  CFileRecord* plain = File("RESCP1", "SEQ", "4", "3", 1200);
  plain->m_infinite = 0;
  document.rows.push_back(new CFileRow(plain));
  document.rows.push_back(new CFileRow(File("RESSP1", "SEQ", "12", "25/3", 4800)));
  std::vector<CFileRecord*> subfiles = {File("RESCP2-1", "", "7", "", 300), File("RESCP2-2", "", "2", "", 100)};
  subfiles[0]->m_startTime = "0900";
  CFileRecord* composite = File("RESCP2", "CMP", "7/2", "", 400);
  composite->m_subfileCount = 2;
  composite->m_fpu = 1;
  document.rows.push_back(new CFileRow(composite, subfiles));
  CFileRecord* gone = File("RESOLD", "SEQ", "", "", 0);
  gone->m_exchangeError = 1;
  document.rows.push_back(new CFileRow(gone));

  CWnd frame;
  RECT area = {16, 16, 16 + 600, 16 + 260};
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "RavixTool - File analysis", WS_OVERLAPPEDWINDOW, area, nullptr, 0));
  CTreeListViewM view;
  RECT client;
  frame.GetClientRect(&client);
  ASSERT_TRUE(view.CreateView(&frame, 0xE900, client));
  // The document holds its rows by now, and the view is attached to it before the initial update.
  document.AddView(&view);
  view.OnInitialUpdate();
  CTreeListTree& tree = view.TreeList().Tree();
  // Only top-level rows are walked; expanding the composite one brings its two subfiles into the
  // picture.
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) tree.Expand(item, TVE_EXPAND);
  frame.ShowWindow(SW_SHOW);
  frame.UpdateWindow();
  ShotSettle();
  EXPECT_TRUE(ShotWindow(folder, frame.m_hWnd, "ravixt-result"));
  frame.DestroyWindow();
  // Deletes the section with the limits written above.
  app.WriteProfileString("PR", nullptr, nullptr);
}

}  // namespace
