// What the frame asks of the channel windows, the message window and the
// document windows. Each starts as if no such window existed; their owners
// (and tests) point them at the real thing.
#pragma once

#include <windows.h>

struct TFrameSeams {
  // Transmission state of channel n: 0 none (also when not open), 1 running,
  // 2 paused, 3 paused at a breakpoint.
  int (*transmissionState)(int channel);
  // The frame was minimised (1) or restored (0): channels with a shown
  // transmission control window update it.
  void (*frameMinimised)(int minimised);
  // A record for the message window.
  void (*addMessage)(int type, const char* title, const char* text);
  // Fits the active MDI child to a resized frame.
  void (*fitActiveChild)();
  // Texts of the feedback mail: the build date, the Windows version and the
  // default browser (false or empty: left out).
  const char* (*buildDateText)();
  BOOL (*windowsVersionText)(char* out);
  BOOL (*defaultBrowser)(char* out);
};
extern TFrameSeams FrameSeams;
