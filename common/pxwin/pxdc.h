// Device contexts: information contexts, drawing contexts with selection of
// the library's graphics objects (pxgdi.h), and the kinds that differ in how
// the handle is obtained and given back.
//
// Selecting a pen, brush, font or palette keeps the handle it replaced the
// first time; selecting none of that kind (Select((TPen*)0)...) or the
// context's destruction puts that initial handle back. Objects may be
// destroyed while selected: they deselect themselves.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxgdi.h"

// An information context: no drawing.
class PXAPI TInfoDC {
public:
  TInfoDC() : hDC(0) {}
  TInfoDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode);
  // The driver (and the port when none is given) come from the profile's
  // printer entries; no device means the default printer.
  TInfoDC(const char* device, const char* port);
  virtual ~TInfoDC();

  HDC GetHandle() const { return hDC; }
  HDC Handle() const { return hDC; }
  HDC operator()() const { return hDC; }

  int GetCaps(int index) const { return GetDeviceCaps(hDC, index); }

  // The printer's name, driver and port from the profile's "windows"/
  // "device" (the default printer, used when device is null or empty) and
  // "devices" entries. name, driver and port hold PrinterTextSize bytes
  // each; a given port (not null) is copied instead of the entry's. 1 when
  // the device has an entry with a driver.
  enum { PrinterTextSize = 51 };
  static int LookupPrinter(const char* device, const char* givenPort, char* name, char* driver,
                           char* port);

  HDC hDC;

private:
  TInfoDC(const TInfoDC&) = delete;
  TInfoDC& operator=(const TInfoDC&) = delete;
};

class PXAPI TCrtInfoDC : public TInfoDC {
public:
  TCrtInfoDC();
};

class PXAPI TPrnInfoDC : public TInfoDC {
public:
  explicit TPrnInfoDC(const char* device) : TInfoDC(device, (const char*)0) {}
};

class PXAPI TDC : public TInfoDC {
public:
  TDC();
  // Owns the handle: it is deleted with the object.
  explicit TDC(HDC dc);
  TDC(const char* device, const char* port);
  TDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode);
  ~TDC() override;

  // --- selection of library objects; none restores the initial object.
  // Each returns the library object of that kind selected before (none when
  // the context's own was in use).
  TPen* Select(TPen* pen);
  TPen* Select(TPen& pen) { return Select(&pen); }
  TBrush* Select(TBrush* brush);
  TBrush* Select(TBrush& brush) { return Select(&brush); }
  TFont* Select(TFont* font);
  TFont* Select(TFont& font) { return Select(&font); }
  TPalette* Select(TPalette* palette, int forceBackground = 0);
  TPalette* Select(TPalette& palette, int forceBackground = 0) {
    return Select(&palette, forceBackground);
  }
  // Regions are selected but not recorded; answer of SelectObject (region
  // type), 0 without a region.
  int Select(TRegion* region);
  int Select(TRegion& region) { return Select(&region); }
  // Nothing on a plain context (see TMemDC).
  HBITMAP Select(TBitMap* bitmap);
  HBITMAP Select(TBitMap& bitmap) { return Select(&bitmap); }

  // Restores every initial object and forgets the selected ones.
  void Done();

  // The selected object's handle, not owned by the receiving object (whose
  // own handle is released first). See the source for the answers.
  int Obtain(TPen& pen);
  int Obtain(TBrush& brush);
  int Obtain(TFont& font);
  int Obtain(TPalette& palette);
  int Obtain(TRegion& region);
  int Obtain(TBitMap& bitmap);

  TPen* GetPen() const { return pPen; }
  TBrush* GetBrush() const { return pBrush; }
  TFont* GetFont() const { return pFont; }
  TPalette* GetPalette() const { return pPalette; }

  // --- tab stops used by every tabbed text operation. The array is the
  // caller's and must live as long as it is in use.
  void SetTabs(int* positions, int count) { piTabs = positions; nTabs = count; }
  void SetTabOrg(int origin) { iTabOrg = origin; }
  int* GetTabs() const { return piTabs; }
  int NumTabs() const { return nTabs; }
  int GetTabOrg() const { return iTabOrg; }
  // The answer of the last Escape.
  int Error() const { return iError; }

  // --- wrappers
  int Escape(int escape, int inSize, const char* in, void* out) {
    return iError = ::Escape(hDC, escape, inSize, in, out);
  }
  BOOL DP2LP(POINT& p) const { return DPtoLP(hDC, &p, 1); }
  BOOL DP2LP(POINT* p, int n) const { return DPtoLP(hDC, p, n); }
  BOOL DP2LP(RECT& r) const { return DPtoLP(hDC, (POINT*)&r, 2); }
  BOOL LP2DP(POINT& p) const { return LPtoDP(hDC, &p, 1); }
  BOOL LP2DP(POINT* p, int n) const { return LPtoDP(hDC, p, n); }
  BOOL LP2DP(RECT& r) const { return LPtoDP(hDC, (POINT*)&r, 2); }

  BOOL Arc(const RECT& r, const POINT& start, const POINT& end) {
    return ::Arc(hDC, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
  }
  BOOL Chord(const RECT& r, const POINT& start, const POINT& end) {
    return ::Chord(hDC, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
  }
  BOOL Pie(const RECT& r, const POINT& start, const POINT& end) {
    return ::Pie(hDC, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
  }
  BOOL Ellipse(const RECT& r) { return ::Ellipse(hDC, r.left, r.top, r.right, r.bottom); }
  BOOL RoundRect(const RECT& r, const POINT& corner) {
    return ::RoundRect(hDC, r.left, r.top, r.right, r.bottom, corner.x, corner.y);
  }
  BOOL Rectangle(const RECT& r) { return ::Rectangle(hDC, r.left, r.top, r.right, r.bottom); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(hDC, l, t, r, b); }
  BOOL Polygon(const POINT* p, int n) { return ::Polygon(hDC, p, n); }
  BOOL Polyline(const POINT* p, int n) { return ::Polyline(hDC, p, n); }
  BOOL PolyPolygon(const POINT* p, const int* counts, int polygons) {
    return ::PolyPolygon(hDC, p, counts, polygons);
  }
  BOOL LineTo(int x, int y) { return ::LineTo(hDC, x, y); }
  BOOL LineTo(const POINT& p) { return ::LineTo(hDC, p.x, p.y); }
  // Returns the previous position.
  TPoint MoveTo(int x, int y) {
    TPoint old;
    MoveToEx(hDC, x, y, &old);
    return old;
  }
  TPoint MoveTo(const POINT& p) { return MoveTo(p.x, p.y); }
  BOOL Line(const POINT& from, const POINT& to) {
    MoveToEx(hDC, from.x, from.y, 0);
    return ::LineTo(hDC, to.x, to.y);
  }
  BOOL Line(int x1, int y1, int x2, int y2) { return Line(TPoint(x1, y1), TPoint(x2, y2)); }
  // One pass of a button's frame: the first pen draws the top and left
  // edges, the second the bottom and right ones.
  void FramePass(const RECT& r, TPen& first, TPen& second);

  BOOL BitBlt(const RECT& dst, HDC src, const POINT& srcOrg, DWORD rop) {
    return ::BitBlt(hDC, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, src,
                    srcOrg.x, srcOrg.y, rop);
  }
  BOOL BitBlt(const RECT& dst, const TInfoDC& src, const POINT& srcOrg, DWORD rop) {
    return BitBlt(dst, src.hDC, srcOrg, rop);
  }
  BOOL StretchBlt(const RECT& dst, HDC src, const RECT& srcRect, DWORD rop) {
    return ::StretchBlt(hDC, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, src,
                        srcRect.left, srcRect.top, srcRect.right - srcRect.left,
                        srcRect.bottom - srcRect.top, rop);
  }
  BOOL StretchBlt(const RECT& dst, const TInfoDC& src, const RECT& srcRect, DWORD rop) {
    return StretchBlt(dst, src.hDC, srcRect, rop);
  }
  BOOL PatBlt(const RECT& r, DWORD rop) {
    return ::PatBlt(hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  }

  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(hDC, x, y, icon); }
  BOOL DrawIcon(const POINT& p, HICON icon) { return ::DrawIcon(hDC, p.x, p.y, icon); }
  // count -1: up to the terminator. The rectangle form without const gets
  // the answer of DT_CALCRECT.
  int DrawTextA(RECT& r, const char* text, UINT format, int count = -1) {
    return ::DrawTextA(hDC, text, count, &r, format);
  }
  int DrawTextA(const RECT& r, const char* text, UINT format, int count = -1) {
    RECT copy = r;
    return ::DrawTextA(hDC, text, count, &copy, format);
  }
  BOOL DrawFocusRect(const RECT& r) { return ::DrawFocusRect(hDC, &r); }
  BOOL Invert(const RECT& r) { return InvertRect(hDC, &r); }
  int Fill(const RECT& r, HBRUSH brush) { return FillRect(hDC, &r, brush); }
  int Fill(const RECT& r, const TBrush& brush) { return FillRect(hDC, &r, brush.GetHandle()); }
  BOOL Fill(const POINT& p, COLORREF colour) { return FloodFill(hDC, p.x, p.y, colour); }
  BOOL Fill(const POINT& p, COLORREF colour, UINT type) {
    return ExtFloodFill(hDC, p.x, p.y, colour, type);
  }
  int Frame(const RECT& r, HBRUSH brush) { return FrameRect(hDC, &r, brush); }
  int Frame(const RECT& r, const TBrush& brush) { return FrameRect(hDC, &r, brush.GetHandle()); }

  int ExcludeClipRect(const RECT& r) {
    return ::ExcludeClipRect(hDC, r.left, r.top, r.right, r.bottom);
  }
  int IntersectClipRect(const RECT& r) {
    return ::IntersectClipRect(hDC, r.left, r.top, r.right, r.bottom);
  }
  int ExcludeUpdateRegion(TWin* win);
  int GetClipBox(RECT& r) const { return ::GetClipBox(hDC, &r); }
  int OffsetClipRegion(int dx, int dy) { return OffsetClipRgn(hDC, dx, dy); }
  int OffsetClipRegion(const POINT& d) { return OffsetClipRgn(hDC, d.x, d.y); }
  BOOL PtVisible(const POINT& p) const { return ::PtVisible(hDC, p.x, p.y); }
  BOOL RectVisible(const RECT& r) const { return ::RectVisible(hDC, &r); }

  BOOL CharWidth(UINT first, UINT last, int* widths) const {
    return GetCharWidthA(hDC, first, last, widths);
  }
  BOOL TextExtent(const char* text, int count, SIZE& size) const {
    return GetTextExtentPoint32A(hDC, text, count, &size);
  }
  // Width and height of the text (count -1: up to the terminator).
  TPoint TextExtent(const char* text, int count = -1) const;
  int TextFace(char* buffer, int size) const { return GetTextFaceA(hDC, size, buffer); }
  BOOL TextMetrics(TEXTMETRICA& tm) const { return GetTextMetricsA(hDC, &tm); }
  BOOL TextJustification(int extra, int breaks) { return SetTextJustification(hDC, extra, breaks); }
  DWORD MapperFlags(DWORD flags) { return SetMapperFlags(hDC, flags); }

  int FillMode() const { return GetPolyFillMode(hDC); }
  int FillMode(int mode) { return SetPolyFillMode(hDC, mode); }
  COLORREF BkColor() const { return GetBkColor(hDC); }
  COLORREF BkColor(COLORREF colour) { return SetBkColor(hDC, colour); }
  int BkMode() const { return GetBkMode(hDC); }
  int BkMode(int mode) { return SetBkMode(hDC, mode); }
  int MapMode() const { return GetMapMode(hDC); }
  int MapMode(int mode) { return SetMapMode(hDC, mode); }
  int ROP2() const { return GetROP2(hDC); }
  int ROP2(int rop) { return SetROP2(hDC, rop); }
  int StretchBltMode() const { return GetStretchBltMode(hDC); }
  int StretchBltMode(int mode) { return SetStretchBltMode(hDC, mode); }
  UINT TextAlign() const { return GetTextAlign(hDC); }
  UINT TextAlign(UINT align) { return SetTextAlign(hDC, align); }
  COLORREF TextColor() const { return GetTextColor(hDC); }
  COLORREF TextColor(COLORREF colour) { return SetTextColor(hDC, colour); }
  COLORREF Pixel(int x, int y) const { return GetPixel(hDC, x, y); }
  COLORREF Pixel(const POINT& p) const { return GetPixel(hDC, p.x, p.y); }
  COLORREF Pixel(int x, int y, COLORREF colour) { return SetPixel(hDC, x, y, colour); }
  COLORREF Pixel(const POINT& p, COLORREF colour) { return SetPixel(hDC, p.x, p.y, colour); }
  // Setters return the previous value.
  TPoint BrushOrg() const;
  TPoint BrushOrg(const POINT& p);
  TPoint ViewportOrg() const;
  TPoint ViewportOrg(const POINT& p);
  TPoint ViewportExt() const;
  TPoint ViewportExt(const POINT& p);
  TPoint WindowOrg() const;
  TPoint WindowOrg(const POINT& p);
  TPoint WindowExt() const;
  TPoint WindowExt(const POINT& p);
  TPoint AspectRatio() const;
  TPoint GetPos() const;
  TPoint GetDCOrg() const;
  COLORREF NearestColor(COLORREF colour) const { return GetNearestColor(hDC, colour); }
  UINT RealizePalette() { return ::RealizePalette(hDC); }
  BOOL UpdateColors() { return ::UpdateColors(hDC); }
  int Save() { return SaveDC(hDC); }
  BOOL Restore(int saved = -1) { return RestoreDC(hDC, saved); }

  // --- text. The two-argument form draws the whole text; the others draw
  // with the tab settings and return the extent (LOWORD width, HIWORD
  // height) as TabbedTextOut does.
  BOOL TextOutA(const POINT& p, const char* text);
  LONG TextOutA(const POINT& p, const char* text, int count);
  LONG TextOutW(int x, int y, const wchar_t* text, int count);
  DWORD TabbedTextExtent(const char* text, int count) const;
  // Grayed text drawn with the brush in the rectangle.
  BOOL GrayStringA(const RECT& r, const char* text, const TBrush* brush);
  BOOL GrayStringA(const RECT& r, const char* text, const TBrush& brush) {
    return GrayStringA(r, text, &brush);
  }

  // --- helpers
  BOOL WhiteOut(const RECT& r) { return PatBlt(r, WHITENESS); }
  BOOL BlackOut(const RECT& r) { return PatBlt(r, BLACKNESS); }
  // A one-pixel 3-D frame: raised (highlight left and top, shadow right and
  // bottom) or sunken. The library pen selected before stays selected.
  void PaintShadow(const RECT& r, int sunken);
  // Draws the bitmap at (x, y); a width or height of 0, or larger than the
  // bitmap, draws all of it in that direction.
  void DrawBitMap(int x, int y, const TBitMap* bitmap, DWORD rop = SRCCOPY, int width = 0,
                  int height = 0);
  void DrawBitMap(int x, int y, const TBitMap& bitmap, DWORD rop = SRCCOPY, int width = 0,
                  int height = 0) {
    DrawBitMap(x, y, &bitmap, rop, width, height);
  }
  // At the rectangle's top-left, limited to its width and height.
  void DrawBitMap(const RECT& r, const TBitMap* bitmap, DWORD rop = SRCCOPY);
  void DrawBitMap(const RECT& r, const TBitMap& bitmap, DWORD rop = SRCCOPY) {
    DrawBitMap(r, &bitmap, rop);
  }
  // The whole bitmap at the point; the second point is not used.
  void DrawBitMap(const POINT& p, const TBitMap* bitmap, DWORD rop, const POINT& unused);

protected:
  void Clear();

  TPen* pPen;
  TBrush* pBrush;
  TFont* pFont;
  TPalette* pPalette;
  HGDIOBJ hOldPen;
  HGDIOBJ hOldBrush;
  HGDIOBJ hOldFont;
  HPALETTE hOldPalette;
  int* piTabs;
  int nTabs;
  int iTabOrg;
  int iError;
};

// The client area of a window; the handle is given back, not deleted.
class PXAPI TWinDC : public TDC {
public:
  explicit TWinDC(HWND wnd);
  explicit TWinDC(TWin* win);
  ~TWinDC() override;

  HWND GetWnd() const { return hWnd; }

protected:
  // For contexts obtained otherwise (TNCWinDC).
  TWinDC(HWND wnd, HDC dc);

  HWND hWnd;
};

// The whole window, frame included.
class PXAPI TNCWinDC : public TWinDC {
public:
  explicit TNCWinDC(TWin* win);
  explicit TNCWinDC(HWND wnd);
};

// Painting between the start and end of a paint message.
class PXAPI TPaintDC : public TDC {
public:
  explicit TPaintDC(HWND wnd);
  explicit TPaintDC(TWin* win);
  ~TPaintDC() override;

  const RECT& GetPaintRect() const { return ps.rcPaint; }
  TRect& GetPaintRect(TRect& r) const {
    r = ps.rcPaint;
    return r;
  }
  BOOL BkRedrawn() const { return ps.fErase; }
  HWND GetWnd() const { return hWnd; }

  PAINTSTRUCT ps;
  HWND hWnd;
};

// A memory context. Bitmaps selected into it are put back out at
// destruction (the context's own bitmap is selected again).
class PXAPI TMemDC : public TDC {
public:
  // Compatible with dc (the screen when none). A given bitmap is selected;
  // otherwise the mapping mode of dc is copied.
  explicit TMemDC(const TDC* dc = 0, const TBitMap* bitmap = 0);
  // With an owned bitmap of the rectangle's size (one bit per pixel when
  // monochrome), the mapping mode of dc and the window origin at the
  // rectangle's top-left: drawing uses dc's logical coordinates.
  TMemDC(const TDC* dc, const RECT& rect, int monochrome = 0);
  ~TMemDC() override;

  using TDC::Select;
  // Returns the handle replaced; none puts the context's own bitmap back.
  HBITMAP Select(const TBitMap* bitmap);
  HBITMAP Select(TBitMap* bitmap) { return Select((const TBitMap*)bitmap); }
  HBITMAP Select(TBitMap& bitmap) { return Select((const TBitMap*)&bitmap); }

  TBitMap& OwnBitMap() { return bmOwn; }

  TBitMap bmOwn;
  HBITMAP hOldBitmap;
};

// The whole display.
class PXAPI TCrtDC : public TDC {
public:
  TCrtDC();
};

static_assert(sizeof(TInfoDC) == 8, "TInfoDC: vtable and handle");
static_assert(sizeof(TDC) == 56, "TDC field layout");
static_assert(sizeof(TWinDC) == 60, "TWinDC adds the window");
static_assert(sizeof(TPaintDC) == 124, "TPaintDC adds the paint record and the window");
static_assert(sizeof(TMemDC) == 88, "TMemDC adds its bitmap and the replaced bitmap");
