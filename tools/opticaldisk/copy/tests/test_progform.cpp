// The progress window: the bar's range and steps, and Cancel pressed
// while a copy asks between chunks.
#include <gtest/gtest.h>

#include "progform.h"

TEST(ProgForm, StepsAndCancel) {
  TProgForm form;
  form.Start("Copy in OD");
  EXPECT_EQ("Copy in OD", std::string(form.Caption().c_str()));
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  form.SetFile("copy.img", 16, 100);
  EXPECT_EQ(96, form.Maximum());
  EXPECT_EQ("copy.img", std::string(form.LabFilename->Caption.c_str()));
  form.StepIt();
  form.StepIt();
  EXPECT_EQ(32, form.Position());
  EXPECT_FALSE(form.Aborted());
  // The button's click comes as a message, served by Aborted.
  PostMessageA(form.buttonstop->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(form.Aborted());
  form.SetFile("next", 16, 32);
  EXPECT_FALSE(form.Cancelled()) << "a new file clears the flag";
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
}
