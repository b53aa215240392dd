// The copies' progress window: a bar, the file being copied and Cancel.
#pragma once

#include <string>

#include "diskcopy.h"
#include "forms.h"

class TProgForm : public TForm, public TCopyProgress {
 public:
  TProgForm();
  void Start(const std::string& caption) override;
  // The bar's maximum is step x (total div step).
  void SetFile(const std::string& name, int step, int total) override;
  void StepIt() override;
  bool Aborted() override;
  void Hide() override { TForm::Hide(); }
  TProgressBar* ProgressBar1;
  TLabel* LabFilename;
  TButton* buttonstop;
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  bool Cancelled() const { return cancel_; }

 private:
  void ProcessMessages();
  bool cancel_ = false;
  int position_ = 0, maximum_ = 100, step_ = 1;
};
