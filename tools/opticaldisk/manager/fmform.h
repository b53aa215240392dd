// The disk manager's main window: the files of one OD volume, a tab per
// drive (or the one image), and the file and media commands.
#pragma once

#include <string>

#include "blockview.h"
#include "changedlg.h"
#include "forms.h"
#include "mgrdialogs.h"
#include "odfilelist.h"
#include "progform.h"
#include "splashlib.h"
#include "stdctrls.h"
#include "tabs.h"
#include "version.h"

class TFMForm : public TForm {
 public:
  // The program's first parameter, empty without one.
  explicit TFMForm(const std::string& firstParameter);
  ~TFMForm() override;
  // The tabs of the drives or the image, then the list; EFOpenError
  // "Cannot open file SCSI OD Drive" when no tab was added.
  void FormCreate();

  OdFileListBox* nfilelist;
  TTabSet* DriveTabSet;
  TPanelStatusBar* StatusBar1;
  TMainMenu MainMenu1;
  TAction *OpenItem, *UpdateItem, *CopyItem, *CopyIntoItem, *DeleteItem, *RenameItem, *InformationItem,
      *ExitItem;
  TAction *FormatItem, *CreateVolumeItem, *VolumeInfoItem, *QuickFormatItem, *DiskcopyItem, *RestoreItem;
  TAction* AboutItem;
  TChangeDlg* ChangeDlg;
  TOKRightDlg* OKRightDlg;
  Tvolinf* volinf;
  TFileInfDia* FileInfDia;
  TFNameDlg* FNameDlg;
  TFildisut* Fildisut;
  TProgForm* ProgForm;
  TStatus* Status;
  HBITMAP Floppy = nullptr, Fixed = nullptr, Network = nullptr;

  bool Image() const { return nfilelist->Image(); }
  std::string Directory() const { return nfilelist->Directory(); }
  std::string SelectedPath() const { return nfilelist->FileName(); }
  // "%s, %s, %d bytes" up to 1024 bytes, "%s, %s, %d kb" above.
  static std::string FileText(const std::string& item, const std::string& date, int64_t size);
  // A path's name after its last "\" or ":".
  static std::string NameOf(const std::string& path);
  void TabClick();
  void SelectionChanged();
  void ReadFiles();

  // The commands.
  void OpenFile();
  void CopyFiles();
  void CopyIntoOdFiles();
  void RenameFile();
  void DeleteFiles();
  void FileInformation();
  void Format(bool full);
  void CreateVolume();
  void VolumeInfo();
  void DiskCopy();
  void Restore();
  void About();

 private:
  void BuildMenu();
  void Place();
  void AddDriveTab(char letter, HBITMAP glyph);
  bool Ask(const std::string& text);
  // Asks "%s %s to %s?" and runs the step with the window disabled.
  bool AskChange();
  void RunDisabled(const std::function<void()>& step);
  std::string firstParameter_;
};
