// Rectangle operations that need the system or a window object.
#include "pxgeom.h"
#include "pxwnd.h"

// Fills rectangles from windows or text, and clamps, orders and combines them. A null window means
// the whole screen when assigned, but clears the rectangle when given to Set as the child.
// Assignment keeps the window's own client coordinates, while Set maps them to the parent's.
TRect& TRect::operator=(HWND wnd) {
  if (!wnd) {
    left = top = 0;
    right = GetSystemMetrics(SM_CXSCREEN);
    bottom = GetSystemMetrics(SM_CYSCREEN);
    return *this;
  }
  RECT r;
  if (GetClientRect(wnd, &r))
    *this = r;
  else
    Clear();
  return *this;
}

TRect& TRect::operator=(TWin* win) {
  return *this = win ? win->Handle() : (HWND)0;
}

// Measures in characters and lines, not pixels: "ab\ncde" gives right 3 and bottom 2. A trailing
// newline counts as one more line.
TRect& TRect::operator=(const char* text) {
  Clear();
  if (!text || !*text)
    return *this;
  int lines = 1;
  int longest = 0;
  int len = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      len = 0;
    } else if (++len > longest) {
      longest = len;
    }
  }
  right = longest;
  bottom = lines;
  return *this;
}

TRect& TRect::Set(HWND child, HWND parent) {
  RECT r;
  if (!child || !GetClientRect(child, &r))
    return Clear();
  MapWindowPoints(child, parent, (POINT*)&r, 2);
  return *this = r;
}

TRect& TRect::Set(TWin* child, TWin* parent) {
  return Set(child ? child->Handle() : (HWND)0, parent ? parent->Handle() : (HWND)0);
}

// Right and bottom lie outside: with left 0 and right 10, x 12 becomes 9.
TPoint& TRect::Capture(TPoint& p) const {
  if (p.x >= right) p.x = right - 1;
  if (p.x < left) p.x = left;
  if (p.y >= bottom) p.y = bottom - 1;
  if (p.y < top) p.y = top;
  return p;
}

TRect& TRect::Normalize() {
  if (left > right) {
    LONG t = left; left = right; right = t;
  }
  if (top > bottom) {
    LONG t = top; top = bottom; bottom = t;
  }
  return *this;
}

TRect& TRect::operator&=(const RECT& r) {
  RECT a = *this;
  IntersectRect(this, &a, &r);
  return *this;
}

TRect& TRect::operator|=(const RECT& r) {
  RECT a = *this;
  UnionRect(this, &a, &r);
  return *this;
}
