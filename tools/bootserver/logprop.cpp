/*
 * Builds the dialog's check boxes and buttons in the constructor and wires the button clicks to
 * them. Clear All saves the box states in remembered_ and Restore writes them back, while OK and
 * Cancel only set a modal result.
 */
#include "logprop.h"

const char* const kLevelNames[kSwitchedLevels] = {
    "NcsLlcMsg", "SystemMsg", "LLCMsgTypes", "LLCLowMsg", "MsgDump", "LLCTimerMsg", "NcsMsg",
    "BootMsg",   "NcsMsg2",   "LLCLowMsgR",  "NcsSign",   "NcsSignDtl", "Statisics",
};

TLogPropForm::TLogPropForm() {
  SetWindowLongA(Handle(), GWL_STYLE, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_CLIPCHILDREN);
  SetCaption("Log Properties");
  SetBounds(0, 0, 300, 260);
  for (int i = 0; i < kSwitchedLevels; ++i) {
    Level[i] = new TCheckBox(this);
    Level[i]->SetCaption(kLevelNames[i]);
    // Seven boxes fill a column: i = 8 is column 1, row 1, at left 142 and top 34.
    Level[i]->SetBounds(12 + (i / 7) * 130, 10 + (i % 7) * 24, 120, 20);
  }
  struct {
    TButton** button;
    const char* caption;
  } buttons[] = {{&OkButton, "&OK"}, {&CancelButton, "&Cancel"}, {&ClearAllButton, "Clear &All"},
                 {&RestoreButton, "&Restore"}, {&DefaultButton, "&Default"}};
  int left = 12;
  for (auto& b : buttons) {
    *b.button = new TButton(this);
    (*b.button)->SetCaption(b.caption);
    (*b.button)->SetBounds(left, 190, 52, 24);
    left += 56;
  }
  OkButton->ModalResult = mrOk;
  CancelButton->ModalResult = mrCancel;
  RestoreButton->Hint = "Restore values after last Clear All";
  // Nothing is remembered until the first Clear All, which enables this button.
  RestoreButton->SetEnabled(false);
  DefaultButton->SetVisible(false);
  ClearAllButton->OnClick = [this] {
    for (int i = 0; i < kSwitchedLevels; ++i) {
      // Saved before the box is cleared, or Restore would find only false.
      remembered_[i] = Level[i]->Checked();
      Level[i]->SetChecked(false);
    }
    RestoreButton->SetEnabled(true);
  };
  RestoreButton->OnClick = [this] {
    for (int i = 0; i < kSwitchedLevels; ++i) Level[i]->SetChecked(remembered_[i]);
  };
  DefaultButton->OnClick = [this] {
    for (TCheckBox* box : Level) box->SetChecked(false);
  };
}

void TLogPropForm::setPos(int left, int top) { SetBounds(left, top, Width(), Height()); }
