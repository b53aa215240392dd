// Pictures for scripts/ravixt-shots.sh (a disabled case, run under Xvfb):
// the measurement list window with rows in its three panes, and the CP and
// SP parameter dialogs, and the CP and SP load dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lmcpload.h"
#include "lmcpsetup.h"
#include "lmspsetup.h"
#include "lmdialogs.h"
#include "lmlist.h"
#include "measuretest.h"
#include "shotsave.h"

namespace {

// One frame and one handler serve the whole case: measurements are pushed through the stages to
// fill the list, then each dialog is created, saved as a picture in the folder and destroyed
// before the next. GoogleTest skips a DISABLED_ name unless disabled tests are asked for.
TEST(MeasurementPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  // The call gives 0 for an unset variable, which ends the case before a window exists.
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CWinApp app("RavixTool measurement pictures");
  InitCommonControls();
  CActFrm frame;
  CMeasurementHandler handler(nullptr, &frame);
  frame.SetHandler(&handler);
  ASSERT_TRUE(frame.CreateFrame());
  CCpLoadMeasurement* cp[4] = {
      new CCpLoadMeasurement("CP Load 1", 1, 15, 4, CTime(2026, 12, 21, 8, 0, 0), 1, 0, "rescp1"),
      new CCpLoadMeasurement("CP Load 2", 2, 15, 96, 1, 1, "rescp2"),
      new CCpLoadMeasurement("CP Load 3", 3, 5, 12, 2, 0, "rescp3"),
      new CCpLoadMeasurement("CP Load 4", 4, 15, 8, CTime(2026, 12, 20, 9, 0, 0), 1, 1, "rescp4")};
  for (CCpLoadMeasurement* m : cp) {
    handler.AddMeasurement(m);
    frame.AddDefined(m);
  }
  // Starting at 1 leaves CP Load 1 defined. CP Load 4 runs here too, because the move to stopped
  // needs a running row; 2 and 3 stay running.
  for (int i = 1; i < 4; ++i) {
    handler.MarkRunning(cp[i]);
    frame.MoveToRunning(cp[i]);
  }
  frame.MarkDataReceived(cp[2]);
  handler.MarkStopped(cp[3]);
  frame.MoveToStopped(cp[3]);
  EXPECT_TRUE(ShotWindow(folder, frame, "ravixt-measurementlist"));

  CCpParametersDlg cpDialog(cp[0]);
  // Create is modeless and returns at once, so the picture can be taken; DoModal would wait for an
  // answer.
  ASSERT_TRUE(cpDialog.Create(IDD_CP_PARAMETERS));
  EXPECT_TRUE(ShotWindow(folder, cpDialog, "ravixt-cpparameters"));
  cpDialog.DestroyWindow();
  // Lives on the stack and is not given to the handler; declared before spDialog, it outlives it.
  TTestMeasurement sp("SP Load 1", MEASUREMENT_SP_LOAD, 1, "ressp1", 1);
  sp.SetNumbers(0, 3);
  sp.SetSchedule(15, 4, 1);
  CSpParametersDlg spDialog(&sp);
  ASSERT_TRUE(spDialog.Create(IDD_SP_PARAMETERS));
  EXPECT_TRUE(ShotWindow(folder, spDialog, "ravixt-spparameters"));
  spDialog.DestroyWindow();

  CSettingsSheet settings;
  int cpCounter = 0, spCounter = 0;
  handler.SpgList().AddTail("0");
  handler.SpgList().AddTail("1");
  CCpSetupDlg cpLoad(settings, handler, frame, cpCounter);
  ASSERT_TRUE(cpLoad.Create(IDD_CP_SETUP));
  EXPECT_TRUE(ShotWindow(folder, cpLoad, "ravixt-cpload"));
  cpLoad.DestroyWindow();
  CSpSetupDlg spLoad(settings, handler, frame, spCounter);
  ASSERT_TRUE(spLoad.Create(IDD_SP_SETUP));
  EXPECT_TRUE(ShotWindow(folder, spLoad, "ravixt-spload"));
  spLoad.DestroyWindow();
  frame.DestroyWindow();
  // Comes after DestroyWindow, which saves the list's rectangle; the null key deletes the whole
  // section.
  app.WriteProfileString("Appearance", nullptr, nullptr);
}

}  // namespace
