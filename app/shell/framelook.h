// The frame's own font holder and default colour table: what command-file
// windows bound to no channel draw with, and what a channel falls back to.
#pragma once

#include <windows.h>

#include "colours.h"

class TAppFont;

struct TFrameLook {
  enum { Entries = 18 };
  TFrameLook();
  ~TFrameLook();
  // A holder of the frame's font settings, measured in the window's context.
  static TAppFont* MakeFont(HWND wnd);
  // The holder the windows are told of; null until it is first made.
  TAppFont* font = nullptr;
  TColorTable table;
  DWORD words[Entries];

 private:
  TFrameLook(const TFrameLook&) = delete;
  TFrameLook& operator=(const TFrameLook&) = delete;
};
