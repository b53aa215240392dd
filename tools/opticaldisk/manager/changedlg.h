// The file type dialog: the From and To names of a rename, a copy, a copy
// into the OD, a disk copy or a restore, with the file type prefixes of
// the copy into the OD.
#pragma once

#include <string>

#include "comctrls.h"
#include "dialogs.h"
#include "forms.h"
#include "stdctrls.h"

// What the dialog is shown for; each shows its own controls.
enum TChangeUse { cuRename, cuCopy, cuCopyInto, cuDiskcopy, cuRestore };

// The prefix a file type item adds to the To name (none for "CP Dump" and
// "Default").
const char* FileTypePrefix(int item);
// The To name with the old prefix taken out (found without case) and the
// new one appended unless it holds it already.
std::string ApplyFileTypePrefix(const std::string& to, const std::string& oldPrefix, const std::string& newPrefix);

class TChangeDlg : public TForm {
 public:
  TChangeDlg();
  // Sets the caption, the names and the controls the use shows.
  void Prepare(TChangeUse use, const std::string& directory, const std::string& from, const std::string& to);
  // Hides the controls a use showed.
  void HideExtras();
  // Runs the dialog; true on OK.
  bool Execute();

  TLabel* LabDirectory;
  TLabel* LabFrom;
  TLabel* LabTo;
  TEdit* EditFrom;
  TEdit* EditTo;
  TButton* BrowseButton;
  TCheckBox* AutoConvert;
  TCheckBox* Description;
  TRadioGroup* FileType;
  TMemo* DumpHelp;
  TButton* OKButton;
  TButton* CancelButton;
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;
  // Set: Browse fills From with the open dialog; clear: To with the save dialog.
  bool BrowseOpens = false;
  TChangeUse Use() const { return use_; }

  void Browse();
  void FileTypeClicked();

 private:
  TChangeUse use_ = cuRename;
  std::string prefix_;
};
