// Colour count text and picture cut of the bitmap picker.
#include "bmpicker.h"

#include <algorithm>

std::string ColourCountText(int bitsPixel, int planes) {
  int bits = bitsPixel * planes;
  if (bits == 16) return "64k";
  if (bits == 24) return "16M";
  if (bits > 24) return "16M";
  return std::to_string(1 << std::max(bits, 0));
}

HBITMAP CutPicture(HBITMAP source, int sx, int sy, int w, int h) {
  BITMAP bm = {};
  if (!source || !GetObjectA(source, sizeof bm, &bm)) return nullptr;
  // An unmoved selection (-1, -1) would cut from (-2, -2) and take two rows
  // and columns of nothing: start at the corner instead.
  if (sx < 1) sx = 1;
  if (sy < 1) sy = 1;
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  HDC to = CreateCompatibleDC(screen), from = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (picture) {
    HGDIOBJ oldTo = SelectObject(to, picture), oldFrom = SelectObject(from, source);
    RECT all = {0, 0, w, h};
    FillRect(to, &all, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    int x = sx - 1, y = sy - 1;
    int cw = std::min(w, (int)bm.bmWidth - x), ch = std::min(h, (int)bm.bmHeight - y);
    if (cw > 0 && ch > 0) BitBlt(to, 0, 0, cw, ch, from, x, y, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
  }
  DeleteDC(from);
  DeleteDC(to);
  return picture;
}
