// A WM_PAINT of a window the library paints itself: the painted area
// handed to the drawing as a canvas.
#pragma once

#include <windows.h>

#include "graphics.h"

template <class Draw>
void PaintWindow(HWND window, Draw draw) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  {
    TCanvas canvas(dc);
    draw(canvas);
  }
  EndPaint(window, &ps);
}

// Draws a bitmap with its top left at x, y; answers its width (0 for none).
inline int DrawGlyph(HDC dc, int x, int y, HBITMAP glyph) {
  if (!glyph) return 0;
  BITMAP info = {};
  GetObjectA(glyph, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, glyph);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return info.bmWidth;
}

// A bitmap's size; 0, 0 for none.
inline SIZE GlyphSize(HBITMAP glyph) {
  BITMAP info = {};
  if (glyph) GetObjectA(glyph, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}
