// The macro dialogs: the file dialog that shows the title of the selected
// macro, and the login questions of Password() and UserName().
#pragma once

#include <string>

#include "pxfiledlg.h"

class TWin;

class TRunMacroDlg : public TFileOpenDlg {
 public:
  // Ids of the template's own controls.
  enum { IdTitle = 1120, IdTitleLabel = 1121 };
  // path: the initial path and the chosen one (MAX_PATH bytes).
  TRunMacroDlg(TWin* parent, char* path, const char* title, const char* button);
  int Create() override;
  using TWin::Create;
  int Notify(int id, NMHDR* hdr, long* result) override;
  // The text of the "Macro name:" field for a path: its title, or "-".
  static std::string TitleField(const char* path);

 private:
  const char* button;
  char folder[MAX_PATH];
};

// Runs the macro file dialog; true when the user chose a file (in path).
// folder: where it starts when the path names none.
bool ShowRunMacroDlg(TWin* owner, char* path, const char* title, const char* button, int helpContext,
                     const char* folder = nullptr);

// "Tellarc - Login" asking for a password (hidden) or a user name, at most
// 30 characters; false on Cancel.
bool AskMacroLogin(TWin* owner, bool password, std::string& answer);
