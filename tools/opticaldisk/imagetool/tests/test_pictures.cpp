// Pictures for scripts/diskmate-shots.sh (a disabled case, run under
// Xvfb): the main window with an activated image and both nodes
// connected, the new-image, properties and configuration dialogs.
#include "mainwtest.h"
#include "shotsave.h"

namespace {

// Drives the main window into a state worth showing and saves a picture of it and of three dialogs
// into the folder named by QV_SHOT_FOLDER. The DISABLED_ prefix makes googletest skip the case
// unless disabled tests are asked for. The dialogs are opened with Show rather than modally, so
// the test itself can fill, capture and hide each one in turn.
TEST_F(MainwTest, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/diskmate-shots.sh";
  Open();
  for (const char* name : {"spg1-boot.odi", "spg2-boot.odi", "spare.odi"}) MakeImage(name);
  Select("spg1-boot.odi");
  link_.attached = true;
  // Posted messages wait in the queue, so none of them takes effect before PumpUntil below runs
  // the message loop.
  PostMessageA(form_->Handle(), WM_BOOTLINK, 1, 0);
  ASSERT_TRUE(form_->Activation().Activate(form_->SelectedPath(), 'A', 1));
  PostMessageA(form_->Handle(), WM_BOOTREPORT, 8, 0);
  // Two values packed in one parameter: 17 in the low byte and 18 in the next.
  PostMessageA(form_->Handle(), WM_BOOTREPORT, 10, 17 + 18 * 256);
  // The shift binds tighter than the or, which gives 5 in the low word and 4 in the high word.
  PostMessageA(form_->Handle(), WM_BOOTREPORT, 5 | 4 << 16, 0);
  ASSERT_TRUE(PumpUntil([&] { return form_->LampB() == kLampGreen; }));
  SetWindowPos(form_->Handle(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(ShotWindow(folder, form_->Handle(), "diskmate-main"));

  TNeww& neww = form_->Neww;
  const TImagePreset& preset = kImagePresets[0];
  neww.SetCaption(form_->DialogTitle("New ODI file"));
  neww.SetPreset(preset.editable, preset.typeText, "2048", preset.sectors);
  neww.ImageName->SetText("spg3-boot");
  neww.UpdateSize();
  neww.CentreOn(nullptr);
  neww.Show();
  EXPECT_TRUE(ShotWindow(folder, neww.Handle(), "diskmate-new"));
  neww.Hide();

  Tinfow& info = form_->Infow;
  info.SetCaption(form_->DialogTitle("Properties"));
  info.ShowImage(ImageDir() + "spare.odi");
  info.CentreOn(nullptr);
  info.Show();
  EXPECT_TRUE(ShotWindow(folder, info.Handle(), "diskmate-properties"));
  info.Hide();

  Tcommw& comm = *form_->Commw;
  comm.SetCaption(form_->DialogTitle("Configuration"));
  comm.DefDir->SetText(form_->ImageDir());
  comm.CentreOn(nullptr);
  comm.Show();
  EXPECT_TRUE(ShotWindow(folder, comm.Handle(), "diskmate-configuration"));
  comm.Hide();
}

}  // namespace
