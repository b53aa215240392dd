// The parent of the module's dialogs as a class-library window object, also
// when the caller is not built on the class library: made through the link
// code for the run of one dialog and taken back after it.
#pragma once

#include <windows.h>

#include "pxlink.h"

class TNCParent {
 public:
  // moduleHelp: the module's help file is the application's while the
  // dialog runs.
  explicit TNCParent(HWND parent, bool moduleHelp = false);
  // The host's window is as it was before: its user data back, no object.
  ~TNCParent();

  // Null for a null parent.
  TWin* Win() const { return win; }
  TApp* App() const { return TApp::GetApp(); }

 private:
  TNCParent(const TNCParent&) = delete;
  TNCParent& operator=(const TNCParent&) = delete;

  TPxLink link;
  TWin* win;
  bool helpSet;
  char* oldHelpFile;
};
