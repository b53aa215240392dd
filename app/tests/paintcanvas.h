// A 24-bit memory canvas for the tests that read back what a part paints.
#pragma once

#include <windows.h>

#include "pxdc.h"

// Fills a 24-bit bitmap in a screen-compatible memory DC with the background brush, so that what
// is painted through dc can be read back with Pixel.
class TPaintCanvas {
 public:
  TPaintCanvas(int width, int height, HBRUSH background) : dc(NewDC()) {
    BITMAPINFO info = {};
    // A positive height stores the rows bottom-up, but GetPixel works in DC coordinates, so y 0 is
    // still the top row.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
    void* bits = nullptr;
    canvas = CreateDIBSection(dc.GetHandle(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc.GetHandle(), canvas);
    RECT all = {0, 0, width, height};
    FillRect(dc.GetHandle(), &all, background);
  }
  ~TPaintCanvas() {
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(dc.GetHandle(), old);
    DeleteObject(canvas);
  }
  TPaintCanvas(const TPaintCanvas&) = delete;
  TPaintCanvas& operator=(const TPaintCanvas&) = delete;
  COLORREF Pixel(int x, int y) { return GetPixel(dc.GetHandle(), x, y); }

  TDC dc;

 private:
  static HDC NewDC() {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    return memory;
  }
  HBITMAP canvas = nullptr;
  HGDIOBJ old = nullptr;
};
