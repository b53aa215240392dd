// The log properties dialog (unit logprop): a check box for each of the
// levels 0 to 12 the operator switches. The boxes keep their own states
// between showings; the log window reads them after OK.
#pragma once

#include "forms.h"

const int kSwitchedLevels = 13;

class TLogPropForm : public TForm {
 public:
  TLogPropForm();
  void setPos(int left, int top);

  TCheckBox* Level[kSwitchedLevels];
  TButton* OkButton;
  TButton* CancelButton;
  TButton* ClearAllButton;
  TButton* RestoreButton;
  TButton* DefaultButton;

 private:
  bool remembered_[kSwitchedLevels] = {};
};

// The level names as the dialog shows them.
extern const char* const kLevelNames[kSwitchedLevels];
