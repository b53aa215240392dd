// The close-network dialog the LLC's shutdown shows: a small, always-on-top
// form in the middle of the screen with its label and a bar from 0 to 100.
#pragma once

#include "forms.h"
#include "llc.h"

class TCloseNetworkForm : public TForm, public CloseNetworkView {
 public:
  TCloseNetworkForm();
  void Show() override;
  void SetProgress(int percent) override;
  void Hide() override;

  TLabel* Label;
  TProgressBar* Bar;
};
