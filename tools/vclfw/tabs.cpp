// The tab set.
#include "tabs.h"

#include <algorithm>

#include "paintwin.h"

namespace {

// Draws a row of tabs and turns clicks into selections. No positions are stored: TabRect adds up
// freshly measured widths from this left margin, and both Paint and TabAt use it, so a click finds
// the tab where it was drawn. Changes to the tabs or the index only invalidate the window; the
// next WM_PAINT shows them.
const int kFirstTab = 4;

}  // namespace

TTabSet::TTabSet(TWinControl* parent) {
  CreateHandle(ContainerClass(), 0, 0, parent ? parent->Handle() : nullptr);
  Colour = SystemColour(COLOR_BTNFACE);
  if (parent) parent->Add(this);
}

int TTabSet::AddTab(const AnsiString& text, void* object) {
  tabs_.push_back(Entry{text, object});
  Invalidate();
  return Count() - 1;
}

void TTabSet::Clear() {
  tabs_.clear();
  index_ = -1;
  Invalidate();
}

void TTabSet::SetTabIndex(int index) {
  index_ = index >= 0 && index < Count() ? index : -1;
  Invalidate();
}

int TTabSet::TabWidth(int index) const {
  int width = 0;
  if (OwnerDraw && OnMeasureTab) {
    OnMeasureTab(index, width);
  } else {
    HDC dc = GetDC(handle_);
    TCanvas canvas(dc);
    width = canvas.TextWidth(tabs_[index].text);
    ReleaseDC(handle_, dc);
  }
  // The 12 pixels are the 6 that Paint leaves free on each side of the tab's content.
  return width + 12;
}

RECT TTabSet::TabRect(int index) const {
  int left = kFirstTab;
  for (int i = 0; i < index; ++i) left += TabWidth(i);
  return RECT{left, 0, left + TabWidth(index), std::min(Height(), 22)};
}

int TTabSet::TabAt(POINT client) const {
  for (int i = 0; i < Count(); ++i) {
    RECT r = TabRect(i);
    if (PtInRect(&r, client)) return i;
  }
  return -1;
}

void TTabSet::Paint(TCanvas& canvas) {
  canvas.BrushColour = Colour;
  canvas.FillRect(RECT{0, 0, Width(), Height()});
  canvas.PenColour = clBlack;
  canvas.MoveTo(0, 0);
  canvas.LineTo(Width(), 0);
  for (int i = 0; i < Count(); ++i) {
    RECT r = TabRect(i);
    bool selected = i == index_;
    canvas.BrushColour = selected ? clWhite : Colour;
    canvas.BrushClear = false;
    canvas.PenColour = clGray;
    // The selected tab starts above the window, so its top edge is cut off and its fill covers the
    // black line at y 0; the others start below that line.
    canvas.Rectangle(RECT{r.left, selected ? -1 : 1, r.right, r.bottom});
    RECT inner = {r.left + 6, r.top + 1, r.right - 6, r.bottom - 1};
    if (OwnerDraw && OnDrawTab) {
      OnDrawTab(canvas, i, inner, selected);
    } else {
      canvas.FontColour = clBlack;
      canvas.TextOut(inner.left, inner.top + 3, tabs_[i].text);
    }
  }
}

bool TTabSet::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_PAINT:
      PaintWindow(handle_, [this](TCanvas& canvas) { Paint(canvas); });
      result = 0;
      return true;
    case WM_LBUTTONDOWN: {
      int at = TabAt(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      if (at >= 0) {
        // The index is set first, so OnClick already reads the new one. A click on the selected
        // tab calls it too.
        SetTabIndex(at);
        if (OnClick) OnClick();
      }
      result = 0;
      return true;
    }
  }
  return TWinControl::Message(message, wParam, lParam, result);
}
