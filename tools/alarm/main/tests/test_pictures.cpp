// Pictures for scripts/alertdesk-shots.sh (a disabled case, run under
// Xvfb): each page of the settings dialog.
#include <gtest/gtest.h>

#include "mainfixture.h"
#include "shotsave.h"

namespace {

TEST_F(MainFormTest, DISABLED_SettingsPages) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/alertdesk-shots.sh";
  TForm owner("Alertdesk");
  TForm_Preferences dialog(owner.Handle(), settings.get());
  dialog.LoadControls();
  dialog.Show();
  for (int page = 0; page < 4; ++page) {
    dialog.ShowPageByName(TForm_Preferences::PageNames[page]);
    std::string name = "alertdesk-settings-" + std::to_string(page + 1);
    EXPECT_TRUE(ShotWindow(folder, dialog.Handle(), name.c_str()));
  }
}

}  // namespace
