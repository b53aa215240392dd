// A channel's entry in the main window's channel list: its name and state,
// and while connected its alarm counts and five load bars from the latest
// processor load row; otherwise its state in a coloured box with the
// timeout's progress.
#pragma once

#include <windows.h>

#include "channel.h"
#include "comctrls.h"

class TSettings;

struct TVerticalBar {
  TColor NormalColour = clWhite;
  TColor BelowLimitColour = clRed;
  TColor PenColour = clBlack;
  int Minimum = 0;
  int Maximum = 100;
  int Word = 0;
  int Limit = 0;
  AnsiString Caption;
  int Value = 0;
  TColor CaptionColour = clBlack;
  RECT Rect = {0, 0, 0, 0};
};

enum { BAR_PLOAD, BAR_ORG, BAR_INC, BAR_MPH, BAR_MPL, BAR_COUNT };

class TViewChannelList : public TView {
 public:
  // settings: the program's one object when null.
  TViewChannelList(TChannel* channel, TListBox* list, THeaderControl* header, TSettings* settings = nullptr);
  void Update(unsigned tag, int event) override;
  // Draws the entry into the off-screen bitmap and copies it to the target
  // (when given) at the rectangle.
  void DrawChannelEntry(HDC target, const RECT& rect, bool selected);
  void DrawCountCell(TCanvas& canvas, const RECT& cell, int classIndex, int count, int corner);
  static void DrawBar(TCanvas& canvas, const TVerticalBar& bar, bool text);
  // The ranges, limits and values of the bars from a load row.
  void SetBars(TProcessorLoadData& row);
  const TVerticalBar& Bar(int index) const { return bars_[index]; }
  TBitmap& Bitmap() { return bitmap_; }
  int CaptionHeight() const { return captionHeight_; }
  // The part of the entry the last event repainted (empty for none).
  const RECT& LastRepaint() const { return lastRepaint_; }

 private:
  void DrawFrame(TCanvas& canvas, RECT& area, bool selected);
  void DrawCaption(TCanvas& canvas, const RECT& area, bool selected);
  void DrawAlarmSection(TCanvas& canvas, const RECT& area);
  void DrawPerformanceSection(TCanvas& canvas, const RECT& area);
  void DrawStateBox(TCanvas& canvas, const RECT& area);
  // The largest font at which "999" fits 95 % of the cell.
  static int CountFontHeight(TCanvas& canvas, int width, int height);
  TListBox* list_;
  THeaderControl* header_;
  TSettings* settings_;
  TBitmap bitmap_;
  TVerticalBar bars_[BAR_COUNT];
  int captionHeight_;
  RECT lastRepaint_ = {0, 0, 0, 0};
};
