// Pictures for scripts/ravixt-shots.sh (a disabled case, run under Xvfb):
// a diagram window of a measurement log inside the main frame, its chart
// beside its value grid, and the clock synchronisation dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include "frametest.h"
#include "lmchildfrm.h"
#include "lmclock.h"
#include "shotsave.h"

namespace {

class TPictureApp : public CRavixtApp {
 public:
  CDocTemplate::ViewMaker DiagramViewMaker() override { return WfNew<CRavixtView, CView>; }
  CDocTemplate::FrameMaker DiagramFrameMaker() override { return WfNew<CChildFrame, CFrameWnd>; }
};

TEST(DiagramPictures, DISABLED_Pictures) {
  // Stays an empty string until the variable is read. The call returns zero when the variable is
  // unset, so the assertion ends the case before any window is made.
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  TPictureApp app;
  app.AddTemplates();
  ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
  app.m_pMainWnd = &app.m_frame;
  app.m_frame.MoveWindow(16, 16, 780, 520);
  app.m_frame.ShowWindow(SW_SHOW);
  // The timer message is sent straight to the splash window, if there is one, so its handler has
  // run before the first picture is taken.
  if (HWND splash = FindSplash()) SendMessageA(splash, WM_TIMER, 1, 0);

  CRavixtDoc* document = app.NewDiagramDocument();
  ASSERT_TRUE(document);
  const char* loads[] = {"23", "31", "45", "62", "58", "49", "37", "41", "55", "66", "71", "52"};
  long row = 2;
  for (const char* load : loads) {
    // Data rows start at 2, so row - 1 counts quarter hours from 08:00: row 2 gets 08:15 and the
    // twelfth load, in row 13, gets 11:00.
    CTime at = CTime(2026, 12, 20, 8, 0, 0) + CTimeSpan(0, 0, 15 * (int)(row - 1), 0);
    document->m_valueGrid.SetCellText(row, 0, at.Format("%Y-%m-%d %H:%M"));
    document->m_valueGrid.SetCellText(row, 2, at.Format("%Y-%m-%d"));
    // The row moves on only here, in the last of the three calls, so that time, date and load
    // share one row.
    document->m_valueGrid.SetCellText(row++, 1, load);
  }
  // After the loop row is one past the data, 14 for twelve loads, so the last data row is 13.
  document->m_lastDataRow = row - 1;
  document->m_startText = "2026-12-20 08:00";
  document->m_log = 1;
  IDiagramWindow* window = app.OpenDiagramDocument(document);
  ASSERT_TRUE(window);
  document->SetTitle("cpload1.log");
  window->SetCellText(0, 0, "CP Load 1");
  window->SetCellText(1, 0, "Time");
  window->SetCellText(1, 1, "Load(%)");
  window->Frame()->SetWindowPos(nullptr, 0, 0, 720, 380, SWP_NOZORDER);
  window->LayOutPanes();
  window->Frame()->UpdateWindow();
  ShotSettle();
  EXPECT_TRUE(ShotWindow(folder, window->Frame()->m_hWnd, "ravixt-diagram"));

  CClockSynchDlg clock(&app.m_frame, CTime(2026, 12, 20, 10, 15, 7));
  ASSERT_TRUE(clock.Create(IDD_CLOCK_SYNCH, &app.m_frame));
  clock.ShowWindow(SW_SHOW);
  clock.UpdateWindow();
  ShotSettle();
  EXPECT_TRUE(ShotWindow(folder, clock.m_hWnd, "ravixt-clocksynch"));
  clock.DestroyWindow();

  // Cleared first, so that the application does not keep a destroyed frame as its main window.
  app.m_pMainWnd = nullptr;
  app.m_frame.DestroyWindow();
}

}  // namespace
