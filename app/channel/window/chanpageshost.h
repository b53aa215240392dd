// What the program's pages of the naming module's channel property sheet
// ask of the program that registered them: the main window the target
// drivers are given, the default directories and the plug-ins' pages.
// Until a program registers its own every answer is neutral.
#pragma once

#include <windows.h>

#include "cfgvault.h"

class TChannelPagesHost {
 public:
  virtual ~TChannelPagesHost() {}

  virtual HWND FrameWindow() { return nullptr; }
  // The default directory of a file type; 0 when there is none.
  virtual int DefaultDirectory(int type, char* out) { return 0; }
  // The plug-ins add their pages under parent; number: the channel's window
  // number, -1 when the channel has no window.
  virtual void AddPluginPages(NCHANNEL channel, HWND sheet, HANDLE parent, int number) {}
};

// The host the pages ask: the registered one, else a neutral one.
TChannelPagesHost& ChannelPagesHost();
