// The alarm class colours the channel list, the alarm lists and the panel
// share (red, green, blue), by class index 0 to 4: the exchange's A1, A2,
// A3, O1 and O2.
#pragma once

#include <windows.h>

const int kShownClasses = 5;

struct TClassColours {
  COLORREF disconnected;  // a cell of a channel not connected
  COLORREF none;          // a cell with count 0
  COLORREF some;          // a cell with alarms
  COLORREF brightFrame;
  COLORREF rowSelected;   // an alarm row's first cell, selected, connected
};

// Class indexes outside 0 to 4 take the last class's colours.
const TClassColours& ClassColours(int classIndex);

const COLORREF kSectionColour = RGB(224, 224, 224);
