// Graphics objects (pxgdi.h).
#include "pxgdi.h"

#include <string.h>

#include <new>

#include "pxapp.h"
#include "pxdc.h"
#include "pxfile.h"

namespace {

HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? (HINSTANCE)app->Handle() : GetModuleHandleA(0);
}

// Bits per pixel of a packed bitmap for planes x bits per pixel; 0 when no
// bitmap format holds that many.
int DIBBitCount(int bits) {
  // Rounds up to the next depth a packed bitmap can have: 2 becomes 4, 15 becomes 16, and 33 or
  // more gives 0.
  static const int counts[] = {1, 4, 8, 16, 24, 32};
  for (int b : counts)
    if (bits <= b) return b;
  return 0;
}

// Bytes of the colour table that follows the 40-byte header.
DWORD ColourTableSize(int bitCount) {
  // Entries take 4 bytes, so 8 bits give 1024. PackedDIBSize, GetDIBits and SetDIBits all place
  // the pixels by this result, so they must go on using the same rule to understand each other's
  // buffers.
  if (bitCount == 24) return 0;
  if (bitCount == 32) return 4;
  if (bitCount <= 0 || bitCount > 16) return 0;
  return (DWORD(1) << bitCount) * 4;
}

DWORD ImageSize(int bitCount, LONG width, LONG height) {
  // Each line is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31)
  // / 32 * 4 = 16 bytes. A negative height marks a top-down image and counts by its amount. The
  // 64-bit arithmetic lets a result that is too large be capped instead of wrapping.
  unsigned long long line = ((unsigned long long)bitCount * (DWORD)width + 31) / 32 * 4;
  unsigned long long size = line * (DWORD)(height < 0 ? -height : height);
  return size > 0xFFFFFFFFull ? 0xFFFFFFFF : (DWORD)size;
}

}  // namespace

// --- TGdiObj ---

TGdiObj::TGdiObj() : hObject(0), bOwner(0) { memset(apDC, 0, sizeof apDC); }

TGdiObj::TGdiObj(HGDIOBJ handle, int owner) : hObject(handle), bOwner(owner) {
  memset(apDC, 0, sizeof apDC);
}

// Frees nothing: by now the derived part is gone, and its Unselect with it. That is why the
// derived destructors call Done or Free themselves, and a new derived class has to do the same.
TGdiObj::~TGdiObj() {}

void TGdiObj::Unselect(TDC*) {}

// Forgets the linked contexts, while Set changes only handle and owner and keeps the links.
// Neither frees the handle held before.
void TGdiObj::Init(HGDIOBJ handle, int owner) {
  hObject = handle;
  bOwner = owner;
  memset(apDC, 0, sizeof apDC);
}

void TGdiObj::Set(HGDIOBJ handle, int owner) {
  hObject = handle;
  bOwner = owner;
}

void TGdiObj::Copy(const TGdiObj& other) {
  hObject = other.hObject;
  bOwner = other.bOwner;
}

void TGdiObj::Done() {
  // Unselect makes the context call Unlink, which empties the slot.
  for (int i = 0; i < MaxLinks; ++i)
    if (TDC* dc = apDC[i]) {
      Unselect(dc);
      // The Unselect methods do nothing when the context meanwhile holds another object, so the
      // slot is emptied here as well.
      apDC[i] = 0;
    }
  // Comes after the unselecting, since Windows does not delete a pen or brush that is still
  // selected. Stock objects and borrowed handles have bOwner 0 and are just forgotten.
  if (bOwner && hObject) DeleteObject(hObject);
  hObject = 0;
}

// Takes the first free slot without looking for dc in the others; a context linked twice holds two
// slots and needs two Unlink calls.
void TGdiObj::Link(TDC* dc) {
  for (int i = 0; i < MaxLinks; ++i)
    if (!apDC[i]) {
      apDC[i] = dc;
      return;
    }
}

void TGdiObj::Unlink(TDC* dc) {
  for (int i = 0; i < MaxLinks; ++i)
    if (apDC[i] == dc) {
      apDC[i] = 0;
      return;
    }
}

int TGdiObj::IsLinked(const TDC* dc) const {
  for (int i = 0; i < MaxLinks; ++i)
    if (dc && apDC[i] == dc) return 1;
  return 0;
}

// --- TPen ---

TPen::TPen(int stockIndex) : TGdiObj(GetStockObject(stockIndex), 0) {}

TPen::TPen(COLORREF colour, int style, int width) : TGdiObj(CreatePen(style, width, colour), 1) {}

TPen::TPen(const LOGPEN& logPen) : TGdiObj(CreatePenIndirect(&logPen), 1) {}

TPen::~TPen() { Done(); }

void TPen::Unselect(TDC* dc) {
  if (dc && dc->GetPen() == this) dc->Select((TPen*)0);
}

int TPen::GetObjectA(LOGPEN& logPen) const {
  // The :: is needed: this member hides the Windows function of the same name, which the headers'
  // macro turns from GetObject into GetObjectA.
  return ::GetObjectA(hObject, sizeof logPen, &logPen);
}

// --- TBrush ---

TBrush::TBrush(int stockIndex) : TGdiObj(GetStockObject(stockIndex), 0) {}

TBrush::TBrush(COLORREF colour) : TGdiObj(CreateSolidBrush(colour), 1) {}

TBrush::TBrush(COLORREF colour, int hatch) : TGdiObj(CreateHatchBrush(hatch, colour), 1) {}

TBrush::TBrush(unsigned short style, COLORREF colour, ULONG_PTR hatch) : TGdiObj() {
  LOGBRUSH lb;
  lb.lbStyle = style;
  lb.lbColor = colour;
  lb.lbHatch = hatch;
  Init(CreateBrushIndirect(&lb), 1);
}

TBrush::TBrush(const LOGBRUSH& logBrush) : TGdiObj(CreateBrushIndirect(&logBrush), 1) {}

TBrush::~TBrush() { Done(); }

void TBrush::Unselect(TDC* dc) {
  if (dc && dc->GetBrush() == this) dc->Select((TBrush*)0);
}

int TBrush::GetObjectA(LOGBRUSH& logBrush) const {
  return ::GetObjectA(hObject, sizeof logBrush, &logBrush);
}

BOOL TBrush::Unrealize() { return UnrealizeObject(hObject); }

// --- TBitMap ---

TBitMap::TBitMap(const char* resourceName)
    : TGdiObj(LoadBitmapA(AppInstance(), resourceName), 1) {}

TBitMap::TBitMap(int resourceId)
    : TGdiObj(LoadBitmapA(AppInstance(), MAKEINTRESOURCEA(resourceId)), 1) {}

TBitMap::TBitMap(HINSTANCE module, int resourceId)
    : TGdiObj(LoadBitmapA(module, MAKEINTRESOURCEA(resourceId)), 1) {}

TBitMap::TBitMap(const BITMAP& logBitmap) : TGdiObj(CreateBitmapIndirect(&logBitmap), 1) {}

TBitMap::TBitMap(TDC& dc, int width, int height)
    : TGdiObj(CreateCompatibleBitmap(dc.GetHandle(), width, height), 1) {}

TBitMap::TBitMap(HDC dc, int width, int height)
    : TGdiObj(CreateCompatibleBitmap(dc, width, height), 1) {}

TBitMap::TBitMap(COLORREF colour) : TGdiObj() {
  HDC screen = GetDC(0);
  // Made from the screen context, because a new memory context holds a monochrome bitmap and would
  // yield a monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  if (bitmap) {
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {0, 0, 8, 8};
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  ReleaseDC(0, screen);
  Init(bitmap, 1);
}

TBitMap::~TBitMap() { Done(); }

// Unlike the base version it goes through no links, so the bitmap must be out of any context
// before this runs. Setting hObject to 0 makes a second call harmless, as when TFileBitMap frees
// first and ~TBitMap follows.
void TBitMap::Done() {
  if (bOwner && hObject) DeleteObject(hObject);
  hObject = 0;
}

int TBitMap::GetObjectA(BITMAP& bitmap) const {
  return ::GetObjectA(hObject, sizeof bitmap, &bitmap);
}

int TBitMap::Width() const {
  BITMAP bm;
  return GetObjectA(bm) ? bm.bmWidth : 0;
}

int TBitMap::Height() const {
  BITMAP bm;
  return GetObjectA(bm) ? bm.bmHeight : 0;
}

LONG TBitMap::GetBits(void* buffer, LONG size) const {
  return GetBitmapBits((HBITMAP)hObject, size, buffer);
}

LONG TBitMap::SetBits(const void* buffer, LONG size) {
  return SetBitmapBits((HBITMAP)hObject, size, buffer);
}

// Not the size in pixels, which Width and Height give, but the dimensions stored by the other
// Extent; they are 0 until someone sets them.
TPoint TBitMap::Extent() const {
  SIZE s = {0, 0};
  GetBitmapDimensionEx((HBITMAP)hObject, &s);
  return TPoint(s.cx, s.cy);
}

TPoint TBitMap::Extent(const POINT& size) {
  SIZE old = {0, 0};
  SetBitmapDimensionEx((HBITMAP)hObject, size.x, size.y, &old);
  return TPoint(old.cx, old.cy);
}

DWORD TBitMap::PackedDIBSize() const {
  BITMAP bm;
  if (!hObject || !GetObjectA(bm)) return 0;
  int b = DIBBitCount(bm.bmPlanes * bm.bmBitsPixel);
  if (!b) return 0;
  // A 24-bit bitmap of 100 by 10 pixels needs 40 + 0 + 300 * 10 = 3040 bytes. That is the buffer
  // GetDIBits needs to deliver all lines.
  return sizeof(BITMAPINFOHEADER) + ColourTableSize(b) + ImageSize(b, bm.bmWidth, bm.bmHeight);
}

int TBitMap::GetDIBits(void* buffer, int lines) const {
  BITMAP bm;
  if (!buffer || !hObject || !GetObjectA(bm)) return 0;
  int b = DIBBitCount(bm.bmPlanes * bm.bmBitsPixel);
  if (!b) return 0;
  DWORD table = ColourTableSize(b);

  BITMAPINFOHEADER header;
  memset(&header, 0, sizeof header);
  header.biSize = sizeof header;
  header.biWidth = bm.bmWidth;
  header.biHeight = bm.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = (WORD)b;
  header.biCompression = BI_RGB;
  header.biSizeImage = ImageSize(b, bm.bmWidth, bm.bmHeight);
  header.biClrUsed = b < 24 ? DWORD(1) << b : 0;

  // The system gets a copy: it fills the colour table of small formats and
  // may rewrite header fields, but the header in front of the bits must
  // describe the layout written here.
  BYTE* info = new (std::nothrow) BYTE[sizeof header + table];
  if (!info) return 0;
  memset(info, 0, sizeof header + table);
  memcpy(info, &header, sizeof header);

  BYTE* bits = (BYTE*)buffer + sizeof header + table;
  HDC mem = CreateCompatibleDC(0);
  int copied = ::GetDIBits(mem, (HBITMAP)hObject, 0, lines, bits, (BITMAPINFO*)info,
                           DIB_RGB_COLORS);
  DeleteDC(mem);
  // Header and table are written only after the pixels have arrived, so a failed call puts no
  // header in front of missing data.
  if (copied) {
    memcpy(buffer, &header, sizeof header);
    memcpy((BYTE*)buffer + sizeof header, info + sizeof header, table);
  }
  delete[] info;
  return copied;
}

int TBitMap::SetDIBits(const void* buffer) {
  if (!buffer || !hObject) return 0;
  const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)buffer;
  // Expects the layout GetDIBits writes, with a full table whatever biClrUsed says: at 8 bits the
  // pixels begin at 40 + 1024 = 1064.
  DWORD table = ColourTableSize(h->biPlanes * h->biBitCount);
  const BYTE* bits = (const BYTE*)buffer + sizeof(BITMAPINFOHEADER) + table;
  LONG lines = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  HDC mem = CreateCompatibleDC(0);
  int set = ::SetDIBits(mem, (HBITMAP)hObject, 0, lines, bits, (const BITMAPINFO*)buffer,
                        DIB_RGB_COLORS);
  DeleteDC(mem);
  return set;
}

// --- TFileBitMap ---

TFileBitMap::TFileBitMap(const char* path, HDC dc) : pInfo(0), pBits(0) { Load(path, dc); }

TFileBitMap::~TFileBitMap() { Free(); }

void TFileBitMap::Free() {
  delete[] (BYTE*)pInfo;
  delete[] pBits;
  pInfo = 0;
  pBits = 0;
  TBitMap::Done();
}

int TFileBitMap::Load(const char* path, HDC dc) {
  // The old image goes first, so a load that fails leaves an empty object, not the previous
  // picture.
  Free();
  if (!path || !*path) return 0;
  TFile file;
  if (file.Open(path) != PXF_OK) return 0;

  BITMAPFILEHEADER fh;
  if (file.Read(&fh, sizeof fh) != sizeof fh) return 0;
  if (fh.bfType != 0x4D42 || fh.bfReserved1 || fh.bfReserved2) return 0;

  BITMAPINFOHEADER ih;
  if (file.Read(&ih, sizeof ih) != sizeof ih) return 0;
  if (ih.biSize != sizeof(BITMAPINFOHEADER)) return 0;
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biPlanes != 1) return 0;
  // Only exact depths pass: 15 would be rounded to 16 and 0 to 1, and both then differ from the
  // value in the file.
  if (DIBBitCount(ih.biBitCount) != ih.biBitCount) return 0;

  // Small formats always carry their full table; 16- and 32-bit images with
  // bit-field compression carry three colour masks the system reads too.
  DWORD extra = 0;
  if (ih.biBitCount <= 8)
    extra = (DWORD(1) << ih.biBitCount) * sizeof(RGBQUAD);
  else if (ih.biCompression == BI_BITFIELDS)
    extra = 3 * sizeof(DWORD);

  BYTE* info = new (std::nothrow) BYTE[sizeof ih + extra];
  if (!info) return 0;
  memcpy(info, &ih, sizeof ih);
  if (extra && file.Read(info + sizeof ih, extra) != extra) {
    delete[] info;
    return 0;
  }

  // The pixels run from the bits offset to the end of the file; they must
  // cover the image, or the system would read beyond them.
  DWORD length = file.Length();
  DWORD needed = (ih.biCompression == BI_RGB || ih.biCompression == BI_BITFIELDS)
                     ? ImageSize(ih.biBitCount, ih.biWidth, ih.biHeight)
                     : ih.biSizeImage;
  // The comparison keeps the unsigned subtraction from wrapping when the offset lies past the end.
  // A size of 0 leaves bits null, and the test after the allocation then gives up.
  DWORD size = fh.bfOffBits < length ? length - fh.bfOffBits : 0;
  BYTE* bits = 0;
  if (size && size >= needed && file.Seek(fh.bfOffBits) == fh.bfOffBits)
    bits = new (std::nothrow) BYTE[size];
  if (!bits || file.Read(bits, size) != size) {
    delete[] bits;
    delete[] info;
    return 0;
  }

  HBITMAP bitmap =
      CreateDIBitmap(dc, (BITMAPINFOHEADER*)info, CBM_INIT, bits, (BITMAPINFO*)info,
                     DIB_RGB_COLORS);
  if (!bitmap) {
    delete[] bits;
    delete[] info;
    return 0;
  }
  // The members are set only once everything has worked; until then each exit frees the local
  // buffers, so Free never meets a half-built image.
  pInfo = (BITMAPINFO*)info;
  pBits = bits;
  Init(bitmap, 1);
  return 1;
}

// --- TFont ---

TFont::TFont(int stockIndex) : TGdiObj(GetStockObject(stockIndex), 0) {}

TFont::TFont(const LOGFONTA& logFont) : TGdiObj(CreateFontIndirectA(&logFont), 1) {}

TFont::~TFont() { Done(); }

void TFont::Unselect(TDC* dc) {
  if (dc && dc->GetFont() == this) dc->Select((TFont*)0);
}

int TFont::GetObjectA(LOGFONTA& logFont) const {
  return ::GetObjectA(hObject, sizeof logFont, &logFont);
}

// --- TRegion ---

TRegion::TRegion(const RECT& rect) : TGdiObj(CreateRectRgnIndirect(&rect), 1) {}

TRegion::TRegion(const POINT* points, int count, int fillMode)
    : TGdiObj(CreatePolygonRgn(points, count, fillMode), 1) {}

TRegion::~TRegion() { Done(); }

// --- TPalette ---

TPalette::TPalette(HPALETTE palette, int owner) : TGdiObj(palette, owner), nEntries(0) {}

TPalette::TPalette(const LOGPALETTE* logPalette)
    : TGdiObj(logPalette ? CreatePalette(logPalette) : (HPALETTE)0, 1),
      nEntries(logPalette ? logPalette->palNumEntries : 0) {}

TPalette::~TPalette() { Done(); }

void TPalette::Unselect(TDC* dc) {
  if (dc && dc->GetPalette() == this) dc->Select((TPalette*)0);
}

int TPalette::Entries() {
  WORD count = 0;
  // For a palette GetObjectA delivers just a WORD with the number of entries. nEntries is a copy
  // of the last answer; for a palette made from a handle it is 0 until this is called.
  if (!hObject || !::GetObjectA(hObject, sizeof count, &count)) count = 0;
  return nEntries = count;
}

BOOL TPalette::Resize(int count) {
  BOOL ok = ResizePalette((HPALETTE)hObject, count);
  // Read back from the palette, so nEntries is right whether or not the resizing worked.
  Entries();
  return ok;
}

UINT TPalette::NearestPaletteIndex(COLORREF colour) const {
  return GetNearestPaletteIndex((HPALETTE)hObject, colour);
}

UINT TPalette::GetEntries(int first, int count, PALETTEENTRY* entries) const {
  return GetPaletteEntries((HPALETTE)hObject, first, count, entries);
}

UINT TPalette::SetEntries(int first, int count, const PALETTEENTRY* entries) {
  return SetPaletteEntries((HPALETTE)hObject, first, count, entries);
}

BOOL TPalette::Animate(int first, int count, const PALETTEENTRY* entries) {
  return AnimatePalette((HPALETTE)hObject, first, count, entries);
}

// The system colours are read once, here; after the user changes them the pens keep the old ones
// until a new object is made.
TButtonPens::TButtonPens()
    : frame(GetSysColor(COLOR_WINDOWFRAME), PS_SOLID, 1),
      highlight(GetSysColor(COLOR_BTNHIGHLIGHT), PS_SOLID, 1),
      face(GetSysColor(COLOR_BTNFACE), PS_SOLID, 1),
      shadow(GetSysColor(COLOR_BTNSHADOW), PS_SOLID, 1) {}
