// The manager's windows on an OD image with two files, SMALL.DAT and
// PROG.BIN, and the list's entries found by name.
#pragma once

#include "fmform.h"
#include "pxtest_odimage.h"

class FMFilesTest : public OdImageTest {
 protected:
  void SetUp() override {
    OdImageTest::SetUp();
    MakeFile("SMALL.DAT", 2, 512);
    MakeFile("PROG.BIN", 3, 2048);
    CloseOdUnits();
  }
  static int IndexOf(TFMForm& form, const char* name) {
    for (int i = 0; i < form.nfilelist->Count(); ++i)
      if (form.nfilelist->Item(i) == name) return i;
    return -1;
  }
  static void Select(TFMForm& form, const char* name) {
    form.nfilelist->SetItemIndex(IndexOf(form, name));
    form.SelectionChanged();
  }
};
