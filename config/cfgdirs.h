// The directory pages: the default directory and the eight file
// directories kept under AppPaths, and the channel-file directory kept by
// the naming module, with the move of its files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cfgpage.h"

// What one directory page edits: its value under AppPaths, its texts and
// how its default is made.
struct TDirectoryRow {
  int kind;  // QV_DIR_... of regset.h
  const char* groupTitle;
  const char* description;
  int helpContext;
  // The default while D is empty.
  int (*defaultDir)(char* out, int size);
  // Below D when D is set; null: D itself.
  const char* subFolder;
  // Environment variables of the default are expanded.
  int expand;
};

class TDirectoryBaseDlg : public TCfgPage {
 public:
  TDirectoryBaseDlg(TConfigDlg* owner, const TDirectoryRow& row);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Apply() override;

  // Shows the default again after D changed.
  void RefreshDefault();
  const std::string& ShownDefault() const { return shownDefault; }
  const TDirectoryRow& Row() const { return row; }
  // The directory of the edit, expanded.
  std::string EditedDirectory() const;

 protected:
  virtual int IsDefaultPage() const { return 0; }
  // The default of the table for the current D.
  std::string ComputedDefault() const;
  void EnableEdit(int enable);
  void ShowInEdit(const std::string& directory);
  // The Directories page hears its changes of choice.
  virtual void ChoiceChanged() {}

  const TDirectoryRow& row;
  std::string shownDefault;
};

// "Directories": its choice is D, the default of the others.
class TDefaultDirectoryDlg : public TDirectoryBaseDlg {
 public:
  explicit TDefaultDirectoryDlg(TConfigDlg* owner);
  int InitDlg(int focusId) override;

 protected:
  int IsDefaultPage() const override { return 1; }
  void ChoiceChanged() override;
};

#define CFG_DIRECTORY_PAGE(name)   \
  class name : public TDirectoryBaseDlg { \
   public:                          \
    explicit name(TConfigDlg* owner); \
  };
CFG_DIRECTORY_PAGE(TDesktopFilesDlg)
CFG_DIRECTORY_PAGE(TCmdFilesDlg)
CFG_DIRECTORY_PAGE(TTransmitDlg)
CFG_DIRECTORY_PAGE(TLogFilesDlg)
CFG_DIRECTORY_PAGE(TSchedulerFilesDlg)
CFG_DIRECTORY_PAGE(TMacroFilesDlg)
CFG_DIRECTORY_PAGE(TMessageFilesDlg)
CFG_DIRECTORY_PAGE(TXmodemFilesDlg)
#undef CFG_DIRECTORY_PAGE

// The channel-file directory and the files that move with it.
class TChnlDirDlg : public TCfgPage {
 public:
  explicit TChnlDirDlg(TConfigDlg* owner);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Apply() override;

  // Puts a directory into the edit, as the Directories page does.
  void SetEditedDirectory(const std::string& directory);
  const std::string& CurrentDirectory() const { return current; }

 private:
  void NoteCurrentFiles();
  void UpdateMoveOptions();
  std::string current;
  int hasChn, hasTpl, hasTxt;
};

// One file that stayed in the old directory: its path and where it was to go.
struct TNotMoved {
  std::string from, to;
};
// Moves the files of the pattern (files only, not directories) from one
// directory into another: each is copied, then deleted from the old one. A
// file of the same name in the new directory is kept, and the old file
// stays where it is. Names already in notMoved are left alone; the new
// failures are appended.
void MoveDirectoryFiles(const std::string& from, const std::string& to, const char* pattern,
                        std::vector<TNotMoved>& notMoved);
