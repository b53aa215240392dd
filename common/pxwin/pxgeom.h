// Points and rectangles, laid out as the system's POINT and RECT.
// Rectangles keep the system's convention: right and bottom are exclusive.
#pragma once

#include "pxdefs.h"

struct TPoints;
struct TRects;

struct PXAPI TPoint : public POINT {
  TPoint() { x = 0; y = 0; }
  TPoint(int ax, int ay) { x = ax; y = ay; }
  TPoint(const POINT& p) { x = p.x; y = p.y; }
  TPoint(const TPoints& p);

  TPoint& Set(const POINT& p) { x = p.x; y = p.y; return *this; }
  TPoint& Set(int ax, int ay) { x = ax; y = ay; return *this; }

  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const { return !(*this == p); }

  // Postfix forms change the point too and hand back the point itself.
  TPoint& operator++() { ++x; ++y; return *this; }
  TPoint& operator++(int) { ++x; ++y; return *this; }
  TPoint& operator--() { --x; --y; return *this; }
  TPoint& operator--(int) { --x; --y; return *this; }

  TPoint operator+(const POINT& p) const { return TPoint(x + p.x, y + p.y); }
  TPoint operator-(const POINT& p) const { return TPoint(x - p.x, y - p.y); }

  TPoint& operator+=(const POINT& p) { x += p.x; y += p.y; return *this; }
  TPoint& operator-=(const POINT& p) { x -= p.x; y -= p.y; return *this; }
  TPoint& operator+=(int n) { x += n; y += n; return *this; }
  TPoint& operator-=(int n) { x -= n; y -= n; return *this; }
  TPoint& operator*=(int n) { x *= n; y *= n; return *this; }
  TPoint& operator/=(int n) { x /= n; y /= n; return *this; }

  // Character cells to pixels.
  TPoint& operator*=(const TEXTMETRICA& tm) {
    x *= tm.tmAveCharWidth;
    y *= tm.tmHeight;
    return *this;
  }
};

// A point packed as in a message's lParam.
struct PXAPI TPoints : public POINTS {
  TPoints() { x = 0; y = 0; }
  TPoints(short ax, short ay) { x = ax; y = ay; }
  explicit TPoints(DWORD packed) { Set(packed); }
  // Values are cut to 16 bits.
  TPoints(const POINT& p) { x = (short)p.x; y = (short)p.y; }

  TPoints& Set(short ax, short ay) { x = ax; y = ay; return *this; }
  TPoints& Set(DWORD packed) {
    x = (short)LOWORD(packed);
    y = (short)HIWORD(packed);
    return *this;
  }
};

inline TPoint::TPoint(const TPoints& p) { x = p.x; y = p.y; }

struct PXAPI TRects {
  short left;
  short top;
  short right;
  short bottom;

  TRects() { left = top = right = bottom = 0; }
  TRects(short l, short t, short r, short b) { left = l; top = t; right = r; bottom = b; }
  // Values are cut to 16 bits.
  TRects(const RECT& r) {
    left = (short)r.left;
    top = (short)r.top;
    right = (short)r.right;
    bottom = (short)r.bottom;
  }
};

struct PXAPI TRect : public RECT {
  TRect() { left = top = right = bottom = 0; }
  TRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  TRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  TRect(const TPoint& org, const TPoint& end) { Set(org, end); }
  TRect(const TRects& r) { *this = r; }
  // Client rectangle of the window; a null window means the whole screen.
  TRect(HWND wnd) { *this = wnd; }
  TRect(TWin* win) { *this = win; }
  // The part that a paint pass has to draw.
  TRect(const PAINTSTRUCT& ps) { *this = ps; }
  // Size of a text in characters: longest line by number of lines.
  TRect(const char* text) { *this = text; }
  // Client rectangle of the child in the parent's client coordinates.
  TRect(HWND child, HWND parent) { Set(child, parent); }
  TRect(TWin* child, TWin* parent) { Set(child, parent); }

  TRect& operator=(const RECT& r) {
    left = r.left; top = r.top; right = r.right; bottom = r.bottom;
    return *this;
  }
  TRect& operator=(const TRects& r) {
    left = r.left; top = r.top; right = r.right; bottom = r.bottom;
    return *this;
  }
  TRect& operator=(HWND wnd);
  TRect& operator=(TWin* win);
  TRect& operator=(const PAINTSTRUCT& ps) { return *this = ps.rcPaint; }
  TRect& operator=(const char* text);
  TRect& Set(HWND child, HWND parent);
  TRect& Set(TWin* child, TWin* parent);

  int Left() const { return left; }
  int Top() const { return top; }
  int Right() const { return right; }
  int Bottom() const { return bottom; }
  void Left(int v) { left = v; }
  void Top(int v) { top = v; }
  void Right(int v) { right = v; }
  void Bottom(int v) { bottom = v; }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  void Width(int w) { right = left + w; }
  void Height(int h) { bottom = top + h; }

  TPoint Org() const { return TPoint(left, top); }
  void Org(const POINT& p) { left = p.x; top = p.y; }
  TPoint End() const { return TPoint(right, bottom); }
  void End(const POINT& p) { right = p.x; bottom = p.y; }
  TPoint Extent() const { return TPoint(Width(), Height()); }
  void Extent(const POINT& p) { right = left + p.x; bottom = top + p.y; }
  TPoint TopRight() const { return TPoint(right, top); }
  TPoint BottomLeft() const { return TPoint(left, bottom); }

  TRect& Set(const POINT& org, const POINT& end) {
    left = org.x; top = org.y; right = end.x; bottom = end.y;
    return *this;
  }
  TRect& Set(int l, int t, int r, int b) {
    left = l; top = t; right = r; bottom = b;
    return *this;
  }
  TRect& Clear() { left = top = right = bottom = 0; return *this; }

  // Half width and half height, an offset from the origin.
  TPoint Center() const { return TPoint((right - left) >> 1, (bottom - top) >> 1); }
  TPoint Middle() const { return TPoint((left + right) >> 1, (top + bottom) >> 1); }

  // Moves the point onto the nearest pixel inside the rectangle.
  TPoint& Capture(TPoint& p) const;
  // Swaps left and right, and top and bottom, where they are reversed.
  TRect& Normalize();

  bool IsEmpty() const { return IsRectEmpty(this) != 0; }
  bool Contains(const POINT& p) const { return PtInRect(this, p) != 0; }
  TRect& Inflate(int dx, int dy) { InflateRect(this, dx, dy); return *this; }
  BOOL AdjustWinRect(DWORD style, BOOL hasMenu, DWORD exStyle = 0) {
    return AdjustWindowRectEx(this, style, hasMenu, exStyle);
  }

  bool operator==(const RECT& r) const { return EqualRect(this, &r) != 0; }
  bool operator!=(const RECT& r) const { return !(*this == r); }

  TRect& operator&=(const RECT& r);
  TRect& operator|=(const RECT& r);

  TRect& operator+=(const POINT& p) { OffsetRect(this, p.x, p.y); return *this; }
  TRect& operator-=(const POINT& p) { OffsetRect(this, -p.x, -p.y); return *this; }
  TRect& operator+=(int n) { InflateRect(this, n, n); return *this; }
  TRect& operator-=(int n) { InflateRect(this, -n, -n); return *this; }

  // Prefix forms grow or shrink by one; postfix forms move by one.
  TRect& operator++() { return *this += 1; }
  TRect& operator--() { return *this -= 1; }
  TRect& operator++(int) { return *this += TPoint(1, 1); }
  TRect& operator--(int) { return *this -= TPoint(1, 1); }

  TRect& operator*=(int n) {
    left *= n; top *= n; right *= n; bottom *= n;
    return *this;
  }
  TRect& operator/=(int n) {
    left /= n; top /= n; right /= n; bottom /= n;
    return *this;
  }
  // Character cells to pixels.
  TRect& operator*=(const TEXTMETRICA& tm) {
    left *= tm.tmAveCharWidth;
    right *= tm.tmAveCharWidth;
    top *= tm.tmHeight;
    bottom *= tm.tmHeight;
    return *this;
  }
};

static_assert(sizeof(TPoint) == 8, "TPoint is the system's POINT");
static_assert(sizeof(TPoints) == 4, "TPoints is the packed point of an lParam");
static_assert(sizeof(TRects) == 8, "TRects holds four 16-bit values");
static_assert(sizeof(TRect) == 16, "TRect is the system's RECT");
