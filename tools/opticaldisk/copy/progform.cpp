/*
 * Shows a copy's progress and collects its Cancel press without a thread of its own: messages are
 * served just inside Start, SetFile and Aborted, so a copy that does not ask Aborted between
 * chunks leaves the window frozen. The button's handler sets a flag, which Aborted returns and
 * which Start and SetFile clear.
 */
#include "progform.h"

TProgForm::TProgForm() {
  // A dialog-style window without border icons.
  SetWindowLongA(Handle(), GWL_STYLE, WS_POPUP | WS_CAPTION | WS_BORDER | WS_CLIPCHILDREN);
  SetBounds(0, 0, 360, 130);
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetBounds(16, 12, 320, 18);
  ProgressBar1->SetRange(0, 100);
  LabFilename = Add(new TLabel);
  LabFilename->SetBounds(16, 38, 320, 18);
  buttonstop = new TButton(this);
  buttonstop->SetCaption("Cancel");
  buttonstop->SetBounds(136, 64, 88, 25);
  buttonstop->OnClick = [this] { cancel_ = true; };
}

void TProgForm::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void TProgForm::Start(const std::string& caption) {
  position_ = 0;
  ProgressBar1->SetPosition(0);
  SetCaption(caption);
  LabFilename->Caption = "";
  cancel_ = false;
  CentreOn(nullptr);
  Show();
  ProcessMessages();
}

void TProgForm::SetFile(const std::string& name, int step, int total) {
  cancel_ = false;
  LabFilename->Caption = name;
  InvalidateRect(Handle(), nullptr, TRUE);
  step_ = step > 0 ? step : 1;
  // Rounded down to whole steps: a total of 100 with step 16 gives 16 * 6 = 96.
  maximum_ = step_ * (total / step_);
  ProgressBar1->SetRange(0, maximum_ > 0 ? maximum_ : 1);
  ProcessMessages();
}

void TProgForm::StepIt() {
  position_ += step_;
  // The bar wraps round at its end.
  if (position_ > maximum_) position_ = 0;
  ProgressBar1->SetPosition(position_);
}

bool TProgForm::Aborted() {
  // Served first, so that a click still waiting in the queue counts in this very call.
  ProcessMessages();
  return cancel_;
}
