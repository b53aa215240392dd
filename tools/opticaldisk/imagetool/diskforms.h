// The image tool's dialogs: the node of an activation, a new image, the
// configuration, an image's properties, the OD drive selection and the
// rename (also naming the destination of a copy from a drive). Each is a
// vclfw form shown modally; help goes to the tool's help file.
#pragma once

#include <string>

#include "combobox.h"
#include "comctrls.h"
#include "forms.h"
#include "spin.h"
#include "stdctrls.h"

class TRegister;

// The help file beside the program and its topics.
extern const char kDiskmateHelpFile[];
void ShowDiskmateHelp(HWND owner, const std::string& programDir, UINT command, ULONG_PTR data);

// OK and Cancel at the bottom right, and Help left of them when the dialog
// has a help context.
class TDiskDialog : public TForm {
 public:
  TDiskDialog(const AnsiString& caption, int width, int height, int helpContext = 0);
  // Runs the dialog at the point (the screen's centre when -1); true on OK.
  bool Execute(int left = -1, int top = -1);
  TButton* OKButton;
  TButton* CancelButton;
  TButton* HelpButton = nullptr;
  int HelpContext;
  // Where the help file is; set by the main window.
  std::string ProgramDir;

 protected:
  TLabel* AddLabel(const AnsiString& caption, int left, int top, int width = 110);
  TEdit* AddEdit(const AnsiString& caption, int top, int labelWidth, int width, bool readOnly = false);
};

class Tnodew : public TDiskDialog {
 public:
  Tnodew();
  // The image's file name shown; on OK the SPG (0 to 3) and the node
  // letter ('A', 'B', '-' for none).
  bool Choose(const std::string& fileName, int left, int top, int& spg, char& letter);
  TEdit* FileName;
  TRadioGroup* SPG;
  TRadioGroup* Node;
};

class TNeww : public TDiskDialog {
 public:
  TNeww();
  void SetPreset(bool editable, const std::string& typeText, const std::string& sizeItem, int sectors);
  // The size field from the sector size and the count; false (OK disabled,
  // the field empty) when the count is out of range or the size overflows.
  bool UpdateSize();
  TEdit* TypeOfOD;
  TEdit* ImageName;
  TComboBox* SectorSize;
  TSpinEdit* Sectors;
  TEdit* SizeField;
};

class Tcommw : public TDiskDialog {
 public:
  explicit Tcommw(TRegister& settings);
  void AddToHistory(const std::string& dir);
  // The drop-down's list from the stored history.
  void FillHistory();
  void Browse();
  // The OK button: stores a valid directory, else says it is not valid;
  // the dialog closes with OK either way.
  void Accept();
  TComboBox* DefDir;
  TButton* BrowseButton;
  TCheckBox* DisableComm;

 private:
  TRegister& settings_;
};

class Tinfow : public TDiskDialog {
 public:
  Tinfow();
  // Errors of the readers escape; the dialog is then not shown.
  void ShowImage(const std::string& path);
  // The OK button: the write protection changed by the check box.
  void Apply();
  TEdit *EFileName, *EVolumename, *EMediaSize, *ETotsect, *ESectorSize, *EUsedSize, *EUsedSect, *EDate, *EBoot;
  TCheckBox* CBwriteProt;

 private:
  std::string path_;
  bool protected_ = false;
};

class TODDsW : public TDiskDialog {
 public:
  TODDsW();
  void SetDrives(const std::string& letters);
  // "X:" of the selected drive, empty on Cancel.
  std::string Select(int left, int top);
  TListBox* Drives;

 private:
  std::string letters_;
};

class TChangeDlg : public TDiskDialog {
 public:
  TChangeDlg();
  // On OK the "To:" text; From is read-only while shown.
  bool Run(const std::string& title, const std::string& from, std::string& to);
  TEdit* FromFileName;
  TEdit* ToFileName;
};
