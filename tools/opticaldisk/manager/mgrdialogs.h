// The manager's small dialogs: create volume, volume information, file
// information, a file name, and the status window of a format.
#pragma once

#include <string>

#include "forms.h"
#include "odmglue.h"
#include "spin.h"
#include "stdctrls.h"

// A dialog form with OK and Cancel at its bottom right and labelled edits.
class TManagerDialog : public TForm {
 public:
  TManagerDialog(const AnsiString& caption, int width, int height);
  bool Execute();
  TButton* OKButton;
  TButton* CancelButton;

 protected:
  TLabel* AddLabel(const AnsiString& caption, int left, int top, int width = 110);
  TEdit* AddEdit(const AnsiString& caption, int top, int labelWidth = 110, int width = 180);
};

// Create Volume: name, owner, expiration date and the alarm threshold,
// whose bar and 3-digit edit follow each other.
class TOKRightDlg : public TManagerDialog {
 public:
  TOKRightDlg();
  // The defaults: "ODVOLUME", "PCID", today + 365 days, 90 %.
  void Reset();
  TEdit* VolumeName;
  TEdit* VolumeOwner;
  TEdit* ExpirationDate;
  TTrackBar* Threshold;
  TEdit* ThresholdEdit;

 private:
  bool coupling_ = false;
};

class Tvolinf : public TManagerDialog {
 public:
  Tvolinf();
  void Fill(const TOdGlueVolumeInfo& info);
  TEdit* VolumeName;
  TEdit* VolumeOwner;
  TEdit* Revision;
  TEdit* Created;
  TEdit* Expires;
  TLabel* UsedSectors;
  TLabel* TotalSectors;
  TLabel* SectorSize;
};

class TFileInfDia : public TManagerDialog {
 public:
  TFileInfDia();
  void Fill(const std::string& path, const TOdGlueFileInfo& info);
  TLabel* FileName;
  // Creation date, revision date, file length, defined blocks, block,
  // record length, blocking factor, expansion factor.
  TLabel* Values[8];
  TCheckBox* Contiguous;
};

class TFNameDlg : public TManagerDialog {
 public:
  TFNameDlg();
  TLabel* Text;
  TEdit* Name;
};

class TStatus : public TForm {
 public:
  TStatus();
  TLabel* Label1;
};
