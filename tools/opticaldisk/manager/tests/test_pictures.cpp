// Pictures for scripts/discvault-shots.sh (a disabled case, run under
// Xvfb): the main window on an image with files, the block viewer and the
// create volume dialog.
#include <gtest/gtest.h>

#include "datetext.h"
#include "fmform.h"
#include "pxtest_odimage.h"
#include "shotsave.h"

namespace {

class DiscvaultPictures : public OdImageTest {};

TEST_F(DiscvaultPictures, DISABLED_Windows) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/discvault-shots.sh";
  MakeFile("PROG.BIN", 3, 2048);
  MakeFile("LO     X1", 2, 2048);
  MakeFile("TABLE.DAT", 1, 2048);
  MakeFile("DUMP.ESM", 4, 2048);
  CloseOdUnits();
  Application->Title = "Discvault";
  TFMForm form(image_);
  form.FormCreate();
  form.nfilelist->SetItemIndex(0);
  form.SelectionChanged();
  form.Show();
  EXPECT_TRUE(ShotWindow(folder, form.Handle(), "discvault-main"));
  form.Fildisut->OpenBlockViewer(d_ + "PROG.BIN");
  form.Fildisut->Blockno->SetValue(2);
  form.Fildisut->Show();
  EXPECT_TRUE(ShotWindow(folder, form.Fildisut->Handle(), "discvault-blockview"));
  form.Fildisut->Hide();
  // The date form of the command.
  TDateFormKeeper keep;
  ShortDateFormat = "yyyy-MM-dd";
  DateSeparator = '-';
  form.OKRightDlg->Reset();
  form.OKRightDlg->Show();
  EXPECT_TRUE(ShotWindow(folder, form.OKRightDlg->Handle(), "discvault-createvolume"));
}

}  // namespace
