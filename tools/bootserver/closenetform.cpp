/*
 * Keeps a progress dialog painted during the network shutdown: the constructor lays out label and
 * bar, Show places the window before it becomes visible, and SetProgress paints at once instead of
 * waiting for the message loop.
 */
#include "closenetform.h"

TCloseNetworkForm::TCloseNetworkForm() {
  SetWindowLongA(Handle(), GWL_STYLE, WS_POPUP | WS_CAPTION | WS_BORDER | WS_CLIPCHILDREN);
  SetCaption(Application->Title);
  SetBounds(0, 0, 320, 110);
  Label = Add(new TLabel);
  Label->Caption = "Wait while network connection is being closed";
  Label->SetBounds(16, 12, 280, 18);
  Bar = new TProgressBar(this);
  Bar->SetBounds(16, 40, 280, 18);
  Bar->SetRange(0, 100);
}

void TCloseNetworkForm::Show() {
  CentreOn(nullptr);
  SetStayOnTop(true);
  TForm::Show();
}

void TCloseNetworkForm::SetProgress(int percent) {
  Bar->SetPosition(percent);
  // The shutdown runs on the user-interface thread: the bar is painted now.
  UpdateWindow(Handle());
  UpdateWindow(Bar->Handle());
}

void TCloseNetworkForm::Hide() { TForm::Hide(); }
