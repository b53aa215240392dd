// Device contexts (pxdc.h).
#include "pxdc.h"

#include <stdlib.h>
#include <string.h>

#include "lazyimports.h"
#include "pxwnd.h"

namespace {

HWND WinHandle(TWin* win) { return win ? win->Handle() : (HWND)0; }

// Copies the next comma-separated token of text (blanks round it removed)
// into out (size bytes); returns the text after the comma.
const char* NextToken(const char* text, char* out, int size) {
  while (*text == ' ' || *text == '\t') ++text;
  // A missing comma makes the end of the string end the token. "a , b" gives "a" and returns " b";
  // the next call gives "b" and returns the terminator, from which further calls yield empty
  // tokens.
  const char* end = strchr(text, ',');
  if (!end) end = text + strlen(text);
  const char* last = end;
  while (last > text && (last[-1] == ' ' || last[-1] == '\t')) --last;
  int n = (int)(last - text);
  // A token too long for the buffer is cut to size - 1 characters so the terminator fits; the
  // returned position still skips the whole token.
  if (n > size - 1) n = size - 1;
  memcpy(out, text, n);
  out[n] = 0;
  return *end ? end + 1 : end;
}

// The handle a library object of one kind holds, and the selection of a
// pen, brush or font (palettes go through SelectPalette).
template <class T>
T* SelectKind(TDC* dc, HDC hdc, T*& current, HGDIOBJ& initial, T* object) {
  // Only the first selection stores the replaced handle in initial. With A, then B, then null
  // selected, initial holds the context's own handle throughout, not A's, and the null call puts
  // it back and clears it.
  T* previous = current;
  if (object) {
    HGDIOBJ replaced = SelectObject(hdc, object->GetHandle());
    if (!initial) initial = replaced;
  } else if (initial) {
    SelectObject(hdc, initial);
    initial = 0;
  }
  // The context already holds the new handle when the old object is unlinked. Unlinking before
  // linking means that selecting the current object again still ends linked.
  if (previous) previous->Unlink(dc);
  current = object;
  if (object) object->Link(dc);
  return previous;
}

// Gives the receiving object a borrowed handle; it first lets go of its
// own (deselecting it where it is selected, deleting it when owned).
void Receive(TGdiObj& target, HGDIOBJ handle) {
  target.Done();
  // The 0 marks a borrowed handle, in contrast to the 1 that TMemDC passes for the bitmaps it
  // creates itself.
  target.Init(handle, 0);
}

}  // namespace

// --- TInfoDC ---

TInfoDC::TInfoDC(const char* driver, const char* device, const char* output,
                 const DEVMODEA* mode)
    : hDC(CreateICA(driver, device, output, mode)) {}

TInfoDC::TInfoDC(const char* device, const char* port) : hDC(0) {
  char name[PrinterTextSize], driver[PrinterTextSize], entryPort[PrinterTextSize];
  // When the printer is not found, hDC stays 0.
  if (LookupPrinter(device, port, name, driver, entryPort))
    hDC = CreateICA(driver, name, entryPort, 0);
}

TInfoDC::~TInfoDC() {
  if (hDC) DeleteDC(hDC);
  hDC = 0;
}

int TInfoDC::LookupPrinter(const char* device, const char* givenPort, char* name, char* driver,
                           char* port) {
  // The three output buffers must each hold PrinterTextSize bytes. They are emptied first, so they
  // are valid strings on every failing path.
  name[0] = driver[0] = port[0] = 0;
  char entry[PrinterTextSize];
  LoadPrintSpooler();
  if (device && *device) {
    NextToken(device, name, PrinterTextSize);
  } else {
    // Without a device name the default printer entry supplies one. Only its first token is used;
    // driver and port come from the "devices" entry looked up under that name.
    GetProfileStringA("windows", "device", "", entry, sizeof entry);
    NextToken(entry, name, PrinterTextSize);
  }
  if (!name[0]) return 0;
  // An entry "drv,p1:" gives driver "drv" and leaves "p1:" as the rest, from which the port is
  // taken unless the caller named one.
  GetProfileStringA("devices", name, "", entry, sizeof entry);
  const char* rest = NextToken(entry, driver, PrinterTextSize);
  if (givenPort)
    NextToken(givenPort, port, PrinterTextSize);
  else
    NextToken(rest, port, PrinterTextSize);
  // Success depends on the driver alone, so the port can be empty although 1 is returned.
  return driver[0] != 0;
}

TCrtInfoDC::TCrtInfoDC() : TInfoDC("DISPLAY", 0, 0, 0) {}

// --- TDC ---

void TDC::Clear() {
  // hDC is not touched here; the constructors set it after this call.
  pPen = 0;
  pBrush = 0;
  pFont = 0;
  pPalette = 0;
  hOldPen = hOldBrush = hOldFont = 0;
  hOldPalette = 0;
  piTabs = 0;
  nTabs = 0;
  iTabOrg = 0;
  iError = 0;
}

TDC::TDC() { Clear(); }

TDC::TDC(HDC dc) {
  Clear();
  hDC = dc;
}

TDC::TDC(const char* device, const char* port) {
  Clear();
  char name[PrinterTextSize], driver[PrinterTextSize], entryPort[PrinterTextSize];
  if (LookupPrinter(device, port, name, driver, entryPort))
    hDC = CreateDCA(driver, name, 0, 0);
}

TDC::TDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode) {
  Clear();
  hDC = CreateDCA(driver, device, output, mode);
}

TDC::~TDC() { Done(); }

TPen* TDC::Select(TPen* pen) { return SelectKind(this, hDC, pPen, hOldPen, pen); }

TBrush* TDC::Select(TBrush* brush) { return SelectKind(this, hDC, pBrush, hOldBrush, brush); }

TFont* TDC::Select(TFont* font) { return SelectKind(this, hDC, pFont, hOldFont, font); }

// This follows the same scheme as SelectKind, but palettes need SelectPalette, which takes the
// background flag. The palette is only selected, not realized.
TPalette* TDC::Select(TPalette* palette, int forceBackground) {
  TPalette* previous = pPalette;
  if (palette) {
    HPALETTE replaced = SelectPalette(hDC, palette->GetHandle(), forceBackground);
    if (!hOldPalette) hOldPalette = replaced;
  } else if (hOldPalette) {
    SelectPalette(hDC, hOldPalette, forceBackground);
    hOldPalette = 0;
  }
  if (previous) previous->Unlink(this);
  pPalette = palette;
  if (palette) palette->Link(this);
  return previous;
}

int TDC::Select(TRegion* region) {
  if (!region) return 0;
  // For a region SelectObject returns a code for the region's complexity, not a previous handle.
  // GDI works with a copy of the region, so there is nothing to link or to put back later.
  return (int)(INT_PTR)SelectObject(hDC, region->GetHandle());
}

// GDI accepts bitmaps only in memory contexts, so nothing is selected here; TMemDC has a working
// selection of its own.
HBITMAP TDC::Select(TBitMap*) { return 0; }

// LineTo leaves out its end point, which explains the odd corners. For (0,0,10,5) with one-pixel
// pens, the first pen draws row 0 from x 9 to 1 and column 0 from y 0 to 4; the second draws row 5
// from x 0 to 9 and column 10 from y 5 up to 0. Right and bottom are thus drawn on, and the second
// pen stays selected.
void TDC::FramePass(const RECT& r, TPen& first, TPen& second) {
  Select(first);
  MoveTo(r.right - 1, r.top);
  LineTo(r.left, r.top);
  LineTo(r.left, r.bottom);
  Select(second);
  LineTo(r.right, r.bottom);
  LineTo(r.right, r.top - 1);
}

// Needs a live hDC whenever something is selected, so derived destructors call it before they give
// up the context. The second call from ~TDC then finds the fields cleared and uses no handle.
void TDC::Done() {
  if (pPen || hOldPen) Select((TPen*)0);
  if (pBrush || hOldBrush) Select((TBrush*)0);
  if (pFont || hOldFont) Select((TFont*)0);
  if (pPalette || hOldPalette) Select((TPalette*)0);
}

int TDC::Obtain(TPen& pen) {
  // The selected pen already has the right handle; passing it to Receive would call Done on the
  // very object being read.
  if (&pen == pPen) return 1;
  if (pPen) {
    Receive(pen, pPen->GetHandle());
    return 1;
  }
  // The result 0 tells the caller that the pen is the stock black one, not one selected through
  // this object.
  Receive(pen, GetStockObject(BLACK_PEN));
  return 0;
}

int TDC::Obtain(TBrush& brush) {
  if (&brush == pBrush) return 1;
  Receive(brush, pBrush ? pBrush->GetHandle() : (HBRUSH)0);
  return pBrush ? 1 : 0;
}

int TDC::Obtain(TFont& font) {
  if (&font == pFont) return 1;
  HGDIOBJ handle;
  if (pFont) {
    handle = pFont->GetHandle();
  } else {
    // The context's own font, found by selecting another one.
    handle = SelectObject(hDC, GetStockObject(SYSTEM_FONT));
    // The probe must leave the context as it was, so the found font goes back at once.
    if (handle) SelectObject(hDC, handle);
  }
  Receive(font, handle);
  return 1;
}

int TDC::Obtain(TPalette& palette) {
  if (&palette == pPalette) return 1;
  Receive(palette, pPalette ? pPalette->GetHandle() : (HPALETTE)0);
  // Init receives only the handle, so the entry count is carried over separately.
  palette.nEntries = pPalette ? pPalette->nEntries : 0;
  return 1;
}

int TDC::Obtain(TRegion& region) {
  Receive(region, 0);
  return 1;
}

int TDC::Obtain(TBitMap& bitmap) {
  bitmap.Done();
  bitmap.Init(0, 0);
  return 0;
}

int TDC::ExcludeUpdateRegion(TWin* win) { return ExcludeUpdateRgn(hDC, WinHandle(win)); }

// A negative count means the whole string; a null text gives (0, 0).
TPoint TDC::TextExtent(const char* text, int count) const {
  SIZE s = {0, 0};
  if (text) GetTextExtentPoint32A(hDC, text, count < 0 ? (int)strlen(text) : count, &s);
  return TPoint(s.cx, s.cy);
}

namespace {

// The origin, extent and ratio queries and settings all answer in a POINT
// or a SIZE; each pair shares one of these.
template <BOOL(WINAPI* Get)(HDC, LPPOINT)>
TPoint QueryPoint(HDC dc) {
  TPoint p;
  Get(dc, &p);
  return p;
}

template <BOOL(WINAPI* Set)(HDC, int, int, LPPOINT)>
TPoint ChangePoint(HDC dc, const POINT& p) {
  // The setting that was replaced is returned, so a caller can pass it back later to restore it.
  TPoint old;
  Set(dc, p.x, p.y, &old);
  return old;
}

template <BOOL(WINAPI* Get)(HDC, LPSIZE)>
TPoint QuerySize(HDC dc) {
  // Zeroed beforehand, so a failing query answers (0, 0).
  SIZE s = {0, 0};
  Get(dc, &s);
  return TPoint(s.cx, s.cy);
}

template <BOOL(WINAPI* Set)(HDC, int, int, LPSIZE)>
TPoint ChangeSize(HDC dc, const POINT& p) {
  SIZE s = {0, 0};
  Set(dc, p.x, p.y, &s);
  return TPoint(s.cx, s.cy);
}

}  // namespace

TPoint TDC::BrushOrg() const { return QueryPoint<GetBrushOrgEx>(hDC); }
TPoint TDC::BrushOrg(const POINT& p) { return ChangePoint<SetBrushOrgEx>(hDC, p); }
TPoint TDC::ViewportOrg() const { return QueryPoint<GetViewportOrgEx>(hDC); }
TPoint TDC::ViewportOrg(const POINT& p) { return ChangePoint<SetViewportOrgEx>(hDC, p); }
TPoint TDC::ViewportExt() const { return QuerySize<GetViewportExtEx>(hDC); }
TPoint TDC::ViewportExt(const POINT& p) { return ChangeSize<SetViewportExtEx>(hDC, p); }
TPoint TDC::WindowOrg() const { return QueryPoint<GetWindowOrgEx>(hDC); }
TPoint TDC::WindowOrg(const POINT& p) { return ChangePoint<SetWindowOrgEx>(hDC, p); }
TPoint TDC::WindowExt() const { return QuerySize<GetWindowExtEx>(hDC); }
TPoint TDC::WindowExt(const POINT& p) { return ChangeSize<SetWindowExtEx>(hDC, p); }
TPoint TDC::AspectRatio() const { return QuerySize<GetAspectRatioFilterEx>(hDC); }

TPoint TDC::GetPos() const { return QueryPoint<GetCurrentPositionEx>(hDC); }

TPoint TDC::GetDCOrg() const {
  TPoint p;
  GetDCOrgEx(hDC, &p);
  return p;
}

// This overload draws plain text without expanding tabs; the one with a count goes through the tab
// stops.
BOOL TDC::TextOutA(const POINT& p, const char* text) {
  return ::TextOutA(hDC, p.x, p.y, text, text ? (int)strlen(text) : 0);
}

LONG TDC::TextOutA(const POINT& p, const char* text, int count) {
  if (!text) return 0;
  if (count < 0) count = (int)strlen(text);
  // With the values from Clear (no stops, null array) the system's default tab spacing applies.
  // The result packs the text's height in the high word and its width in the low word.
  return TabbedTextOutA(hDC, p.x, p.y, text, count, nTabs, piTabs, iTabOrg);
}

LONG TDC::TextOutW(int x, int y, const wchar_t* text, int count) {
  if (!text) return 0;
  if (count < 0) count = (int)wcslen(text);
  return TabbedTextOutW(hDC, x, y, text, count, nTabs, piTabs, iTabOrg);
}

DWORD TDC::TabbedTextExtent(const char* text, int count) const {
  if (!text) return 0;
  if (count < 0) count = (int)strlen(text);
  return GetTabbedTextExtentA(hDC, text, count, nTabs, piTabs);
}

BOOL TDC::GrayStringA(const RECT& r, const char* text, const TBrush* brush) {
  if (!text) return FALSE;
  // With a null output function GrayString takes its data argument as the string itself, which is
  // why the text pointer goes there.
  return ::GrayStringA(hDC, brush ? brush->GetHandle() : (HBRUSH)0, 0, (LPARAM)text,
                       (int)strlen(text), r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TDC::PaintShadow(const RECT& r, int sunken) {
  // Remembered because selecting the two local pens replaces it as the current library pen.
  TPen* callerPen = pPen;
  TPen highlight(GetSysColor(COLOR_BTNHIGHLIGHT), PS_SOLID, 1);
  TPen shadow(GetSysColor(COLOR_BTNSHADOW), PS_SOLID, 1);
  TPen& first = sunken ? shadow : highlight;
  TPen& second = sunken ? highlight : shadow;
  Select(first);
  MoveTo(r.left, r.bottom);
  LineTo(r.left, r.top);
  LineTo(r.right, r.top);
  Select(second);
  LineTo(r.right, r.bottom);
  // LineTo stops short of (left, bottom), but that pixel was already drawn as the start of the
  // first pen's line. The right and bottom coordinates are drawn on, so callers with a client
  // rectangle first subtract 1 from each.
  LineTo(r.left, r.bottom);
  // The pens go while selected, which brings back the context's own pen;
  // a library pen the caller had selected is selected again instead.
  if (callerPen) Select(callerPen);
}

void TDC::DrawBitMap(int x, int y, const TBitMap* bitmap, DWORD rop, int width, int height) {
  BITMAP bm;
  if (!bitmap || !bitmap->GetHandle() || !bitmap->GetObjectA(bm)) return;
  TMemDC mem(this, bitmap);
  // A size in logical units is the distance of its corner from the origin.
  TPoint size[2] = {TPoint(0, 0), TPoint(bm.bmWidth, bm.bmHeight)};
  // Taking the difference of two converted points cancels the origin. In text mode with a viewport
  // origin of (10,10), a 32x16 bitmap converts to (-10,-10) and (22,6), giving 32 and 16. abs
  // covers mapping modes whose y axis runs upwards.
  DP2LP(size, 2);
  int cx = abs(size[1].x - size[0].x);
  int cy = abs(size[1].y - size[0].y);
  TPoint org(0, 0);
  mem.DP2LP(org);
  // A limit of 0 means the full size. A positive limit only crops: one larger than the bitmap
  // changes nothing, and nothing is stretched.
  if (width && cx >= width) cx = width;
  if (height && cy >= height) cy = height;
  ::BitBlt(hDC, x, y, cx, cy, mem.hDC, org.x, org.y, rop);
}

void TDC::DrawBitMap(const RECT& r, const TBitMap* bitmap, DWORD rop) {
  DrawBitMap(r.left, r.top, bitmap, rop, r.right - r.left, r.bottom - r.top);
}

void TDC::DrawBitMap(const POINT& p, const TBitMap* bitmap, DWORD rop, const POINT&) {
  DrawBitMap(p.x, p.y, bitmap, rop, 0, 0);
}

// --- TWinDC, TNCWinDC ---

TWinDC::TWinDC(HWND wnd) : TDC(), hWnd(wnd) { hDC = GetDC(wnd); }

// A null window object gives a null handle, for which GetDC returns the context of the whole
// screen.
TWinDC::TWinDC(TWin* win) : TDC(), hWnd(WinHandle(win)) { hDC = GetDC(hWnd); }

// Takes over a context the caller has already obtained. TNCWinDC uses it for GetWindowDC, whose
// result is also given back with ReleaseDC in the destructor.
TWinDC::TWinDC(HWND wnd, HDC dc) : TDC(), hWnd(wnd) { hDC = dc; }

TWinDC::~TWinDC() {
  // The original objects must be selected back while hDC is still valid. It is zeroed after the
  // release, so the base destructors find no handle.
  Done();
  if (hDC) ReleaseDC(hWnd, hDC);
  hDC = 0;
}

TNCWinDC::TNCWinDC(TWin* win) : TWinDC(WinHandle(win), GetWindowDC(WinHandle(win))) {}

TNCWinDC::TNCWinDC(HWND wnd) : TWinDC(wnd, GetWindowDC(wnd)) {}

// --- TPaintDC ---

TPaintDC::TPaintDC(HWND wnd) : TDC(), hWnd(wnd) {
  memset(&ps, 0, sizeof ps);
  hDC = BeginPaint(wnd, &ps);
}

TPaintDC::TPaintDC(TWin* win) : TDC(), hWnd(WinHandle(win)) {
  memset(&ps, 0, sizeof ps);
  hDC = BeginPaint(hWnd, &ps);
}

TPaintDC::~TPaintDC() {
  Done();
  // Each successful BeginPaint needs its EndPaint with the same ps, so the object should live only
  // while WM_PAINT is handled.
  if (hDC) EndPaint(hWnd, &ps);
  hDC = 0;
}

// --- TMemDC ---

TMemDC::TMemDC(const TDC* dc, const TBitMap* bitmap) : TDC(), hOldBitmap(0) {
  hDC = CreateCompatibleDC(dc ? dc->hDC : (HDC)0);
  // With a bitmap the context keeps its default mapping mode, one unit per pixel; the mode of dc
  // is copied only when no bitmap is given.
  if (bitmap)
    Select(bitmap);
  else if (dc)
    SetMapMode(hDC, GetMapMode(dc->hDC));
}

TMemDC::TMemDC(const TDC* dc, const RECT& rect, int monochrome) : TDC(), hOldBitmap(0) {
  HDC target = dc ? dc->hDC : (HDC)0;
  hDC = CreateCompatibleDC(target);
  // The size in device units: the distance of the converted corners.
  TPoint corners[2] = {TPoint(rect.left, rect.top), TPoint(rect.right, rect.bottom)};
  if (target) {
    // Converted with the target's mapping, because the bitmap is sized in pixels. Without a target
    // the rectangle is taken as pixels already: (10,20,110,70) gives 100x50.
    LPtoDP(target, corners, 2);
    SetMapMode(hDC, GetMapMode(target));
  }
  int cx = abs(corners[1].x - corners[0].x);
  int cy = abs(corners[1].y - corners[0].y);
  if (monochrome) {
    // A fresh memory context holds a one-bit bitmap.
    bmOwn.Init(CreateCompatibleBitmap(hDC, cx, cy), 1);
  } else if (target) {
    // Must be made from the target: hDC still holds its one-bit bitmap, and a bitmap compatible
    // with it would be monochrome.
    bmOwn.Init(CreateCompatibleBitmap(target, cx, cy), 1);
  } else {
    HDC screen = GetDC(0);
    bmOwn.Init(CreateCompatibleBitmap(screen, cx, cy), 1);
    ReleaseDC(0, screen);
  }
  Select(&bmOwn);
  // Lets callers draw with the coordinates of rect: for a rectangle starting at (10,20) in text
  // mode, the point (10,20) lands on pixel (0,0) of the bitmap.
  SetWindowOrgEx(hDC, rect.left, rect.top, 0);
}

TMemDC::~TMemDC() {
  // The order matters: GDI does not delete a bitmap that is selected, so the original goes back
  // before bmOwn is released, and the context itself is deleted last.
  if (hOldBitmap && hDC) SelectObject(hDC, hOldBitmap);
  hOldBitmap = 0;
  bmOwn.Done();
  Done();
  if (hDC) DeleteDC(hDC);
  hDC = 0;
}

HBITMAP TMemDC::Select(const TBitMap* bitmap) {
  if (bitmap) {
    HBITMAP replaced = (HBITMAP)SelectObject(hDC, bitmap->GetHandle());
    // The context's own bitmap is the one to put back, so that no bitmap
    // of the library stays selected when it is deleted.
    if (!hOldBitmap) hOldBitmap = replaced;
    return replaced;
  }
  // Without an earlier selection there is nothing to put back. Otherwise the context's first
  // bitmap returns and the caller gets the handle it replaced.
  if (!hOldBitmap) return 0;
  HBITMAP replaced = (HBITMAP)SelectObject(hDC, hOldBitmap);
  hOldBitmap = 0;
  return replaced;
}

// --- TCrtDC ---

TCrtDC::TCrtDC() : TDC("DISPLAY", 0, 0, 0) {}
