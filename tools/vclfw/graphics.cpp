// Canvas and memory bitmap over GDI.
#include "graphics.h"

// Draws through GDI on a device context that the canvas borrows. Drawing that needs a pen, brush
// or font first calls Select, which makes the objects from the public settings and puts them in
// the context, keeping the context's own objects aside so Release can restore them. The bitmap
// owns a memory context with a 32-bit picture selected into it and lends that context to its
// canvas; it takes the context back before the picture is replaced or the context is deleted.
TColor SystemColour(int index) { return GetSysColor(index); }

TCanvas::~TCanvas() { Release(); }

void TCanvas::SetHandle(HDC dc) {
  Release();
  dc_ = dc;
}

// Puts the context's original objects back before deleting the canvas's own, as GDI objects must
// not be deleted while selected. The context itself is left to its owner.
void TCanvas::Release() {
  if (dc_) {
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldFont_) SelectObject(dc_, oldFont_);
  }
  oldBrush_ = oldPen_ = oldFont_ = nullptr;
  if (brush_) DeleteObject(brush_);
  if (pen_) DeleteObject(pen_);
  if (font_) DeleteObject(font_);
  brush_ = nullptr;
  pen_ = nullptr;
  font_ = nullptr;
}

// The objects of the current settings, made anew for every call: the
// drawing code changes colours between nearly every call anyway.
void TCanvas::Select() {
  if (!dc_) return;
  HBRUSH brush = BrushClear ? (HBRUSH)GetStockObject(HOLLOW_BRUSH) : CreateSolidBrush(BrushColour);
  HPEN pen = PenWidth > 0 ? CreatePen(PS_INSIDEFRAME, PenWidth, PenColour) : (HPEN)GetStockObject(NULL_PEN);
  LOGFONTA lf = {};
  // A negative height asks GDI for that character height without the internal leading.
  lf.lfHeight = -FontHeight;
  lf.lfWeight = FontStyle & fsBold ? FW_BOLD : FW_NORMAL;
  // GDI counts in tenths of a degree, so 90 becomes 900.
  lf.lfEscapement = lf.lfOrientation = FontAngle * 10;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, FontName.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ b = SelectObject(dc_, brush), p = SelectObject(dc_, pen), f = SelectObject(dc_, font);
  // Only the first selection returns the context's own objects; later ones return those of the
  // previous call, which are deleted below.
  if (!oldBrush_) oldBrush_ = b;
  if (!oldPen_) oldPen_ = p;
  if (!oldFont_) oldFont_ = f;
  if (brush_) DeleteObject(brush_);
  if (pen_) DeleteObject(pen_);
  if (font_) DeleteObject(font_);
  // Stock objects are recorded as null, so only objects made here are ever deleted.
  brush_ = BrushClear ? nullptr : brush;
  pen_ = PenWidth > 0 ? pen : nullptr;
  font_ = font;
  SetTextColor(dc_, FontColour);
  SetBkMode(dc_, TRANSPARENT);
}

void TCanvas::FillRect(const RECT& rect) {
  if (!dc_ || BrushClear) return;
  HBRUSH brush = CreateSolidBrush(BrushColour);
  ::FillRect(dc_, &rect, brush);
  DeleteObject(brush);
}

void TCanvas::Rectangle(const RECT& rect) {
  Select();
  ::Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void TCanvas::RoundRect(const RECT& rect, int cornerWidth, int cornerHeight) {
  Select();
  ::RoundRect(dc_, rect.left, rect.top, rect.right, rect.bottom, cornerWidth, cornerHeight);
}

void TCanvas::MoveTo(int x, int y) {
  if (dc_) MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Select();
  ::LineTo(dc_, x, y);
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  Select();
  ::TextOutA(dc_, x, y, text.c_str(), (int)text.size());
}

SIZE TCanvas::TextExtent(const AnsiString& text) {
  SIZE size = {0, 0};
  Select();
  if (dc_) GetTextExtentPoint32A(dc_, text.c_str(), (int)text.size(), &size);
  return size;
}

void TCanvas::Draw(int x, int y, const TCanvas& source, int width, int height) {
  if (dc_ && source.dc_) BitBlt(dc_, x, y, width, height, source.dc_, 0, 0, SRCCOPY);
}

void TCanvas::FrameEdge(const RECT& rect, bool raised, int width) {
  TColor light = SystemColour(COLOR_BTNHIGHLIGHT), dark = SystemColour(COLOR_BTNSHADOW);
  TColor topLeft = raised ? light : dark, bottomRight = raised ? dark : light;
  int savedWidth = PenWidth;
  TColor savedColour = PenColour;
  PenWidth = 1;
  // LineTo leaves out its end pixel. For a 10 by 10 rectangle at 0, 0 the first ring starts at (0,
  // 9), which keeps the top-left colour, while the corner (9, 0) is drawn by the bottom-right
  // colour.
  for (int i = 0; i < width; ++i) {
    PenColour = topLeft;
    MoveTo(rect.left + i, rect.bottom - 1 - i);
    LineTo(rect.left + i, rect.top + i);
    LineTo(rect.right - 1 - i, rect.top + i);
    PenColour = bottomRight;
    LineTo(rect.right - 1 - i, rect.bottom - 1 - i);
    LineTo(rect.left + i, rect.bottom - 1 - i);
  }
  PenWidth = savedWidth;
  PenColour = savedColour;
}

TBitmap::TBitmap() {
  dc_ = CreateCompatibleDC(nullptr);
  canvas_.SetHandle(dc_);
}

TBitmap::~TBitmap() {
  // The canvas member is destroyed after this body, when the context is already gone, so it must
  // let go here.
  canvas_.SetHandle(nullptr);
  if (old_) SelectObject(dc_, old_);
  if (bitmap_) DeleteObject(bitmap_);
  DeleteDC(dc_);
}

void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_ && bitmap_) return;
  canvas_.SetHandle(nullptr);
  if (old_) SelectObject(dc_, old_);
  old_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  // An empty size still gets a one-pixel picture, while Width and Height report 0.
  info.bmiHeader.biWidth = width_ ? width_ : 1;
  // A negative height stores the rows from the top down.
  info.bmiHeader.biHeight = -(height_ ? height_ : 1);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  canvas_.SetHandle(dc_);
}
