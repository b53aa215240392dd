// The VCL's graphics as the tools draw with them: colours, a canvas over a
// device context with its brush, pen and font, and a memory bitmap that
// owns its canvas.
#pragma once

#include <windows.h>

#include "sysutils.h"

typedef COLORREF TColor;
const TColor clBlack = RGB(0, 0, 0), clWhite = RGB(255, 255, 255), clRed = RGB(255, 0, 0),
             clLime = RGB(0, 255, 0), clSilver = RGB(192, 192, 192), clGray = RGB(128, 128, 128),
             clGrey = clGray;
// System colours, read when used.
TColor SystemColour(int index);  // COLOR_WINDOW, COLOR_BTNFACE, ...

enum TFontStyle { fsNormal = 0, fsBold = 1 };

class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(HDC dc) : dc_(dc) {}
  ~TCanvas();
  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc);

  // The brush, pen and font in use; each is made when something is drawn.
  TColor BrushColour = clWhite;
  bool BrushClear = false;  // a hollow brush
  TColor PenColour = clBlack;
  int PenWidth = 1;
  AnsiString FontName = "Arial";
  int FontHeight = 13;  // pixels of the character cell
  TColor FontColour = clBlack;
  int FontStyle = fsNormal;
  int FontAngle = 0;  // degrees, counter-clockwise

  void FillRect(const RECT& rect);
  void Rectangle(const RECT& rect);
  void RoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Transparent text.
  void TextOut(int x, int y, const AnsiString& text);
  SIZE TextExtent(const AnsiString& text);
  int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }
  // The source's whole area at x, y.
  void Draw(int x, int y, const TCanvas& source, int width, int height);
  TColor Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
  void FrameEdge(const RECT& rect, bool raised, int width);  // highlight and shadow lines

 private:
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  void Select();
  void Release();
  HDC dc_ = nullptr;
  HBRUSH brush_ = nullptr;
  HPEN pen_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr, oldPen_ = nullptr, oldFont_ = nullptr;
};

// A 32-bit memory bitmap with its own canvas.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size clears the picture.
  void SetSize(int width, int height);
  TCanvas& Canvas() { return canvas_; }
  TColor Pixel(int x, int y) const { return canvas_.Pixel(x, y); }

 private:
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0, height_ = 0;
  TCanvas canvas_;
};
