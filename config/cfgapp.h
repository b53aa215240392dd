// The configuration utility's application object and its start routine.
#pragma once

#include <windows.h>

#include "pxapp.h"

class TMyApp : public TApp {
 public:
  explicit TMyApp(HINSTANCE instance);
  void Start() override;
  // The start: one instance, the help file, the main window and its loop.
  void Main();

 private:
  char helpFile[MAX_PATH];
};

int RunSuiteCfg(HINSTANCE instance);
