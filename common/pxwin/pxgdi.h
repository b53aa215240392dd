// Owners of the system's graphics objects: pens, brushes, bitmaps, fonts,
// regions and palettes.
//
// An object remembers up to four device contexts (pxdc.h) into which it is
// selected, and deselects itself from each before its handle is deleted, so
// that a context never holds a deleted object. Pens, brushes, fonts and
// palettes take part in this; bitmaps and regions are not recorded by the
// contexts.
//
// Copying copies handle, owner flag and links: copy only objects that do
// not own their handle, or two objects would delete one handle.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"

class TDC;

class PXAPI TGdiObj {
public:
  enum { MaxLinks = 4 };

  virtual ~TGdiObj();
  // Makes the context drop the object (pens, brushes, fonts, palettes).
  virtual void Unselect(TDC* dc);

  // Handle and owner flag; Init also forgets the links, Set keeps them.
  void Init(HGDIOBJ handle, int owner);
  void Set(HGDIOBJ handle, int owner);
  // Takes the other's handle and owner flag.
  void Copy(const TGdiObj& other);

  HGDIOBJ GetHandle() const { return hObject; }
  HGDIOBJ operator()() const { return hObject; }
  int IsOwner() const { return bOwner; }

  // Deselects the object from every linked context, deletes an owned
  // handle and leaves the object empty.
  void Done();

  // Records a context in the first free slot (ignored when all are used).
  void Link(TDC* dc);
  // Forgets the context (nothing when it is not recorded).
  void Unlink(TDC* dc);
  int IsLinked(const TDC* dc) const;
  TDC* GetLink(int index) const { return index >= 0 && index < MaxLinks ? apDC[index] : 0; }

protected:
  TGdiObj();
  TGdiObj(HGDIOBJ handle, int owner);

  HGDIOBJ hObject;
  int bOwner;
  TDC* apDC[MaxLinks];
};

static_assert(sizeof(TGdiObj) == 28, "TGdiObj: vtable, handle, owner flag, four links");

// Integer arguments that name a stock object are the indexes of
// GetStockObject (BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT...); colours are
// COLORREF values. A plain int literal picks the stock form: write colours
// with RGB().

class PXAPI TPen : public TGdiObj {
public:
  TPen() {}
  TPen(HPEN pen, int owner) : TGdiObj(pen, owner) {}
  explicit TPen(int stockIndex);
  TPen(COLORREF colour, int style, int width);
  explicit TPen(const LOGPEN& logPen);
  ~TPen() override;

  void Unselect(TDC* dc) override;

  HPEN GetHandle() const { return (HPEN)hObject; }
  HPEN operator()() const { return (HPEN)hObject; }
  int GetObjectA(LOGPEN& logPen) const;
};

// The one-pixel pens of a button's raised or sunken frame, in the system's
// colours.
struct PXAPI TButtonPens {
  TButtonPens();
  TPen frame;
  TPen highlight;
  TPen face;
  TPen shadow;
};

class PXAPI TBrush : public TGdiObj {
public:
  TBrush() {}
  TBrush(HBRUSH brush, int owner) : TGdiObj(brush, owner) {}
  // Borrowed: never deleted by the object.
  explicit TBrush(HBRUSH brush) : TGdiObj(brush, 0) {}
  explicit TBrush(int stockIndex);
  explicit TBrush(COLORREF colour);
  TBrush(COLORREF colour, int hatch);
  TBrush(unsigned short style, COLORREF colour, ULONG_PTR hatch);
  explicit TBrush(const LOGBRUSH& logBrush);
  ~TBrush() override;

  void Unselect(TDC* dc) override;

  HBRUSH GetHandle() const { return (HBRUSH)hObject; }
  HBRUSH operator()() const { return (HBRUSH)hObject; }
  int GetObjectA(LOGBRUSH& logBrush) const;
  BOOL Unrealize();
};

class PXAPI TBitMap : public TGdiObj {
public:
  TBitMap() {}
  TBitMap(HBITMAP bitmap, int owner) : TGdiObj(bitmap, owner) {}
  // From the application's module.
  explicit TBitMap(const char* resourceName);
  explicit TBitMap(int resourceId);
  TBitMap(HINSTANCE module, int resourceId);
  explicit TBitMap(const BITMAP& logBitmap);
  // Compatible with the context.
  TBitMap(TDC& dc, int width, int height);
  TBitMap(HDC dc, int width, int height);
  // An 8 x 8 bitmap of the screen's format filled with the colour (a brush
  // pattern).
  explicit TBitMap(COLORREF colour);
  ~TBitMap() override;

  // Deletes an owned handle; bitmaps are not deselected from contexts.
  void Done();

  HBITMAP GetHandle() const { return (HBITMAP)hObject; }
  HBITMAP operator()() const { return (HBITMAP)hObject; }
  int GetObjectA(BITMAP& bitmap) const;
  int Width() const;
  int Height() const;

  // Device-dependent bits.
  LONG GetBits(void* buffer, LONG size) const;
  LONG SetBits(const void* buffer, LONG size);
  // The bitmap's stored dimension (0.1 mm units, kept but not used by the
  // system).
  TPoint Extent() const;
  TPoint Extent(const POINT& size);

  // Packed device-independent bitmap: 40-byte header, colour table, then
  // the bits. PackedDIBSize gives the bytes needed for the whole bitmap
  // (0 when it cannot be described).
  int GetDIBits(void* buffer, int lines) const;
  int SetDIBits(const void* buffer);
  DWORD PackedDIBSize() const;
};

// A bitmap read from a ".bmp" file; the header, colour table and pixels
// stay available.
class PXAPI TFileBitMap : public TBitMap {
public:
  TFileBitMap() : pInfo(0), pBits(0) {}
  TFileBitMap(const char* path, HDC dc);
  ~TFileBitMap() override;

  // Replaces what the object holds; 1 on success, 0 leaves it empty.
  int Load(const char* path, HDC dc);
  void Free();

  // Header and colour table (owned).
  BITMAPINFO* pInfo;
  // The file's pixel data (owned).
  BYTE* pBits;

private:
  TFileBitMap(const TFileBitMap&) = delete;
  TFileBitMap& operator=(const TFileBitMap&) = delete;
};

class PXAPI TFont : public TGdiObj {
public:
  TFont() {}
  TFont(HFONT font, int owner) : TGdiObj(font, owner) {}
  explicit TFont(int stockIndex);
  explicit TFont(const LOGFONTA& logFont);
  ~TFont() override;

  void Unselect(TDC* dc) override;

  HFONT GetHandle() const { return (HFONT)hObject; }
  HFONT operator()() const { return (HFONT)hObject; }
  int GetObjectA(LOGFONTA& logFont) const;
};

class PXAPI TRegion : public TGdiObj {
public:
  TRegion() {}
  TRegion(HRGN region, int owner) : TGdiObj(region, owner) {}
  explicit TRegion(const RECT& rect);
  TRegion(const POINT* points, int count, int fillMode);
  ~TRegion() override;

  HRGN GetHandle() const { return (HRGN)hObject; }
  HRGN operator()() const { return (HRGN)hObject; }
};

class PXAPI TPalette : public TGdiObj {
public:
  TPalette() : nEntries(0) {}
  TPalette(HPALETTE palette, int owner);
  explicit TPalette(const LOGPALETTE* logPalette);
  ~TPalette() override;

  void Unselect(TDC* dc) override;

  HPALETTE GetHandle() const { return (HPALETTE)hObject; }
  HPALETTE operator()() const { return (HPALETTE)hObject; }

  // Asks the system and keeps the answer.
  int Entries();
  BOOL Resize(int count);
  UINT NearestPaletteIndex(COLORREF colour) const;
  UINT GetEntries(int first, int count, PALETTEENTRY* entries) const;
  UINT SetEntries(int first, int count, const PALETTEENTRY* entries);
  BOOL Animate(int first, int count, const PALETTEENTRY* entries);

  int nEntries;
};

static_assert(sizeof(TPen) == 28 && sizeof(TBrush) == 28 && sizeof(TFont) == 28 &&
                  sizeof(TRegion) == 28 && sizeof(TBitMap) == 28,
              "the derived objects add no members");
static_assert(sizeof(TPalette) == 32, "TPalette adds the entry count");
static_assert(sizeof(TFileBitMap) == 36, "TFileBitMap adds header and pixels");
