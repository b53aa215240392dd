// What a bar shows of its tools, held against how each tool paints itself.
#pragma once

#include <windows.h>

#include "pxdc.h"
#include "pxtool.h"

// How a tool paints itself on a button face, as a 24-bit picture of its
// place's size.
class TToolPicture {
 public:
  explicit TToolPicture(TToolBut* tool) : dc(CreateCompatibleDC(nullptr)) {
    TRect place = tool->ToolRect();
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), place.Width(), place.Height(), 1, 24, BI_RGB};
    void* bits = nullptr;
    canvas = CreateDIBSection(dc.GetHandle(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc.GetHandle(), canvas);
    RECT all = {0, 0, place.Width(), place.Height()};
    FillRect(dc.GetHandle(), &all, GetSysColorBrush(COLOR_BTNFACE));
    tool->Paint(dc);
  }
  ~TToolPicture() {
    SelectObject(dc.GetHandle(), old);
    DeleteObject(canvas);
  }
  COLORREF At(int x, int y) { return GetPixel(dc.GetHandle(), x, y); }

 private:
  TDC dc;  // deletes its context
  HBITMAP canvas;
  HGDIOBJ old;
};

// What is shown of a tool against how it paints itself, over the part of
// its place given in its bar's client coordinates.
struct TToolLikeness {
  int painted = 0;    // pixels of its own painting that are not the face
  int differing = 0;  // pixels shown otherwise than it paints them
};

// shown: a context with the bar's client area at origin.
inline TToolLikeness CompareTool(HDC shown, POINT origin, TToolBut* tool, const RECT& part) {
  TToolLikeness likeness;
  TToolPicture own(tool);
  TRect place = tool->ToolRect();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x) {
      COLORREF want = own.At(x - place.left, y - place.top);
      likeness.painted += want != face;
      likeness.differing += GetPixel(shown, origin.x + x, origin.y + y) != want;
    }
  return likeness;
}
