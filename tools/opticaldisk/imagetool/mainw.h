// The image tool's main window: the ".odi" files of the image directory,
// the file operations on them, the activation of one image for a node of
// the boot server and the boot server's reports as texts and node lamps.
#pragma once

#include <memory>
#include <string>

#include "activation.h"
#include "diskforms.h"
#include "filectrl.h"
#include "forms.h"
#include "progform.h"
#include "settings.h"
#include "stdctrls.h"

// The image files, sorted; the activated one with its own glyph and its
// node letter 200 pixels right of its name.
class TOdiListBox : public TFileListBox {
 public:
  explicit TOdiListBox(TWinControl* parent);
  std::string ActiveName;
  char ActiveNode = '-';
  HBITMAP ImageGlyph = nullptr, InsertGlyph = nullptr;
  // The selected entry's file name, empty without one.
  std::string SelectedName() const;
  void SelectName(const std::string& name);

 protected:
  void ReadFileNames() override;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
};

// The status bar's lamp panel "A      B" with the two node lamps.
class TLampStatusBar : public TPanelStatusBar {
 public:
  explicit TLampStatusBar(TWinControl* parent) : TPanelStatusBar(parent) {}
  void SetLamps(HBITMAP a, HBITMAP b);

 protected:
  bool DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  HBITMAP a_ = nullptr, b_ = nullptr;
};

enum { kVolumePanel, kConnectionPanel, kLampPanel };

class Tmainw : public TForm, public TDiskmateView {
 public:
  // link: the boot server link to use; null makes the program's own over
  // the link library. startWaitMs: how long a started boot server gets.
  explicit Tmainw(const std::string& programDir, TBootServerLink* link = nullptr, int startWaitMs = 3500);
  ~Tmainw() override;
  // Window creation: settings, the image directory, the list, the link.
  // False when the operator declined to create a missing directory.
  bool FormCreate();
  // Leaves the activation and tells the boot server to end; once.
  void FormDestroy();

  // The menu's actions.
  void NewImage(int preset);
  void CreateNewImage();
  void OpenImage();
  void CopyInFromDrive();
  void CopyInFromFile();
  void CopyOutToDrive();
  void CopyOutToFile();
  void DeleteImage();
  void RenameImage();
  void ShowProperties();
  void Activate();
  void DeactivateSelected();
  void Reset();
  void Configure();
  void ShowLanservice();
  void HelpContents();
  void About();

  // TDiskmateView
  bool Ask(const std::string& question) override;
  void Inform(const std::string& text) override;
  void Error(const std::string& text) override;
  void Warn(const std::string& text) override;
  void SetLamps(TLamp a, TLamp b) override;
  void SetVolumePanel(const std::string& text) override;
  void SetConnectionPanel(const std::string& text) override;
  void RefreshList() override;

  const std::string& ImageDir() const { return imageDir_; }
  void ShowDirectory(const std::string& dir);
  std::string SelectedPath() const;
  TActivation& Activation() { return *act_; }
  TLamp LampA() const { return lampA_; }
  TLamp LampB() const { return lampB_; }
  // A dialog's title: the window title, " - " and its own text.
  std::string DialogTitle(const std::string& text) const;

  TLabel *HeaderImage, *HeaderNode;
  TOdiListBox* FileList;
  TLampStatusBar* StatusBar;
  TMainMenu MainMenu;
  TAction *ActOpen, *ActFromDrive, *ActFromFile, *ActToDrive, *ActToFile, *ActDelete, *ActRename, *ActProperties,
      *ActExit, *ActActivate, *ActDeactivate, *ActReset, *ActConfigure, *ActStatus, *ActContents, *ActAbout;
  TAction* ActNew[5];
  Tinfow Infow;
  Tnodew Nodew;
  TChangeDlg ChangeDlg;
  TNeww Neww;
  Tcommw* Commw;
  TODDsW ODDsW;
  TProgForm ProgForm;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void BuildMenus();
  void Layout();
  bool SelectedIsActive() const;
  HBITMAP LampBitmap(TLamp lamp) const;
  // The drive of a copy: the one found, or the operator's choice of several.
  std::string ChooseDrive();
  POINT Offset(int by) const;

  std::string programDir_;
  std::string imageDir_;
  std::string drives_;
  TRegister settings_;
  TBootServerLink* link_;
  std::unique_ptr<TBootServerLink> ownLink_;
  std::unique_ptr<TActivation> act_;
  int startWaitMs_;
  std::unique_ptr<Tcommw> commw_;
  bool destroyed_ = false;
  TLamp lampA_ = kLampRed, lampB_ = kLampRed;
  HBITMAP red_, yellow_, green_;
};
