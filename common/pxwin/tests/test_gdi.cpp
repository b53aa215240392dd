// Graphics objects: ownership of handles, deselection before deletion,
// packed device-independent bitmaps, ".bmp" files, and that no handle is
// kept after create/destroy cycles.
#include <gtest/gtest.h>
#include <windows.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxdc.h"
#include "pxgdi.h"
#include "pxinput.h"
#include "pxwnd.h"
#include "pxtest_dir.h"
#include "test_gdi_res.h"

namespace {

// GetObjectType answers 0 for a handle that no longer names a GDI object, so a deleted handle can
// be asked about. The null check gives false for an object that was not created.
bool Alive(HGDIOBJ h) { return h && GetObjectType(h) != 0; }

// Reads a pixel through a temporary memory context. GDI lets a bitmap be selected into one context
// at a time, so the bitmap must not be selected elsewhere when this is called.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bitmap);
  COLORREF c = GetPixel(mem, x, y);
  // Deselecting first leaves the bitmap free for the next call and for deletion by its owner.
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

// Binary mode keeps a 0x0A byte in the pixels from being expanded to two bytes. ASSERT_TRUE leaves
// this function but not its caller, which goes on after a failed open.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f != nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Writes a value at a byte offset and grows the string with zero bytes when it is too short, so
// header fields that are skipped read as 0. Copying with memcpy allows unaligned offsets such as 2
// or 10.
template <class T>
void Put(std::string& s, size_t at, T value) {
  if (s.size() < at + sizeof value) s.resize(at + sizeof value);
  memcpy(&s[at], &value, sizeof value);
}

// The counterpart of Put. It does not check the range: at + sizeof(T) must lie within the string.
template <class T>
T Get(const std::string& s, size_t at) {
  T value;
  memcpy(&value, &s[at], sizeof value);
  return value;
}

// A ".bmp" file: file header, a 40-byte information header, tableEntries
// colour entries (entry i = RGB(i, 255 - i, 7)) and the pixels. Pixel
// (x, y) from the top has colour index / value (x + y) & mask.
struct BmpFile {
  int bitCount = 24;
  int width = 5;
  int height = 3;
  DWORD colorsUsed = 0;
  int tableEntries = 0;

  // Rows are padded to a multiple of 4 bytes. The default 5 pixels at 24 bits are 120 bits: (120 +
  // 31) / 32 = 4, times 4 gives 16 bytes, 15 of pixels and 1 of padding.
  int RowBytes() const { return (bitCount * width + 31) / 32 * 4; }
  // Gives 54 without a colour table and 54 + 1024 = 1078 with 256 entries.
  DWORD BitsOffset() const { return 14 + 40 + tableEntries * 4; }

  std::string Build() const {
    std::string s;
    Put<WORD>(s, 0, 0x4D42);
    Put<WORD>(s, 6, 0);
    Put<WORD>(s, 8, 0);
    Put<DWORD>(s, 10, BitsOffset());
    Put<DWORD>(s, 14, 40);
    Put<LONG>(s, 18, width);
    Put<LONG>(s, 22, height);
    Put<WORD>(s, 26, 1);
    Put<WORD>(s, 28, (WORD)bitCount);
    Put<DWORD>(s, 30, BI_RGB);
    Put<DWORD>(s, 34, (DWORD)(RowBytes() * height));
    Put<DWORD>(s, 46, colorsUsed);
    for (int i = 0; i < tableEntries; ++i) {
      // RGBQUAD stores blue, green, red, so this order yields RGB(i, 255 - i, 7), the value
      // TableColour returns.
      RGBQUAD q = {7, (BYTE)(255 - i), (BYTE)i, 0};
      Put<RGBQUAD>(s, 54 + i * 4, q);
    }
    std::string rows;
    // Here line counts from the top of the picture, so v is the same x + y that the expectations
    // use although the last line is written first.
    for (int line = height - 1; line >= 0; --line) {  // bottom-up
      std::string row(RowBytes(), '\0');
      for (int x = 0; x < width; ++x) {
        int v = x + line;
        if (bitCount == 24) {
          // With the default 5 x 3 size v reaches 4 + 2 = 6, so blue reaches 240 and fits a byte.
          // Larger pictures wrap, and Expected24 wraps with its BYTE casts in the same way.
          row[x * 3 + 0] = (char)(40 * v);  // blue
          row[x * 3 + 1] = (char)(10 * v);  // green
          row[x * 3 + 2] = (char)(200);     // red
        } else if (bitCount == 8) {
          row[x] = (char)(v & 0xFF);
        } else if (bitCount == 1) {
          // The leftmost pixel is the highest bit: x = 1 sets 0x40 in the first byte and x = 8
          // sets 0x80 in the second.
          if (v & 1) row[x / 8] |= (char)(0x80 >> (x % 8));
        }
      }
      rows += row;
    }
    // Without a colour table the string ends at 50 here, after the field at 46. Filling it up to
    // the bits offset adds the last header field as zero and makes the rows land where the header
    // says.
    s.resize(BitsOffset());
    s += rows;
    // The file size field comes last because the total is not known until the rows are appended.
    Put<DWORD>(s, 2, (DWORD)s.size());
    return s;
  }
};

// Must follow the same formula as the 24-bit branch of BmpFile::Build. Pixel (1, 2) has v = 3 and
// gives RGB(200, 30, 120).
COLORREF Expected24(int x, int y) {
  int v = x + y;
  return RGB(200, (BYTE)(10 * v), (BYTE)(40 * v));
}

COLORREF TableColour(int index) { return RGB(index, 255 - index, 7); }

// Gives each test its own folder and a screen context. File() records what it writes so that
// TearDown can empty the folder.
class BmpFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = NewTestFolder("pxgdi");
    // A fatal failure here skips the test body, but TearDown still runs, with screen still null.
    ASSERT_FALSE(dir.empty());
    screen = GetDC(0);
  }
  void TearDown() override {
    ReleaseDC(0, screen);
    // The files go first because RemoveDirectoryA removes only an empty folder. A name written
    // several times is listed several times, and the later deletions then find nothing to do.
    for (const std::string& f : files) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
  }
  // Writing an existing name replaces its contents, so a loop can reuse one file name for all its
  // rows.
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir + "\\" + name;
    WriteBytes(path, bytes);
    files.push_back(path);
    return path;
  }
  std::string dir;
  std::vector<std::string> files;
  HDC screen = 0;
};

}  // namespace

// ------------------------------------------------------------ ownership

TEST(GdiObj, OwnedHandlesAreDeletedAndBorrowedOnesKept) {
  // wrapAndDestroy builds the wrapper as a local object, so its destructor has already run when
  // the call returns and the handle can be checked. The lambdas capture nothing and so convert to
  // plain function pointers.
  struct Row {
    const char* kind;
    HGDIOBJ (*make)();
    void (*wrapAndDestroy)(HGDIOBJ, int owner);
  };
  const Row rows[] = {
      {"pen", [] { return (HGDIOBJ)CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); },
       [](HGDIOBJ h, int owner) { TPen o((HPEN)h, owner); }},
      {"brush", [] { return (HGDIOBJ)CreateSolidBrush(RGB(1, 2, 3)); },
       [](HGDIOBJ h, int owner) { TBrush o((HBRUSH)h, owner); }},
      {"bitmap", [] { return (HGDIOBJ)CreateBitmap(4, 4, 1, 1, 0); },
       [](HGDIOBJ h, int owner) { TBitMap o((HBITMAP)h, owner); }},
      {"font", [] { return (HGDIOBJ)CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"); },
       [](HGDIOBJ h, int owner) { TFont o((HFONT)h, owner); }},
      {"region", [] { return (HGDIOBJ)CreateRectRgn(0, 0, 5, 5); },
       [](HGDIOBJ h, int owner) { TRegion o((HRGN)h, owner); }},
      {"palette",
       [] {
         // LOGPALETTE declares room for one entry, so a structure with the same leading fields and
         // a longer array stands in for it and is cast.
         struct {
           WORD version, count;
           PALETTEENTRY e[2];
         } lp = {0x300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
         return (HGDIOBJ)CreatePalette((LOGPALETTE*)&lp);
       },
       [](HGDIOBJ h, int owner) { TPalette o((HPALETTE)h, owner); }},
  };
  for (const Row& row : rows)
    for (int owner = 0; owner <= 1; ++owner) {
      HGDIOBJ h = row.make();
      ASSERT_TRUE(Alive(h)) << row.kind;
      row.wrapAndDestroy(h, owner);
      // Owner flag 1 expects the handle to be gone, flag 0 expects it to be alive still.
      EXPECT_EQ(!owner, Alive(h)) << row.kind << " with owner flag " << owner;
      // A borrowed handle remains the caller's to delete.
      if (Alive(h)) DeleteObject(h);
    }
}

TEST(GdiObj, StockObjectsWrappedByIndexAreBorrowed) {
  TPen pen(BLACK_PEN);
  TBrush brush(GRAY_BRUSH);
  TFont font(ANSI_VAR_FONT);
  EXPECT_EQ(GetStockObject(BLACK_PEN), pen.GetHandle());
  EXPECT_EQ(GetStockObject(GRAY_BRUSH), brush.GetHandle());
  EXPECT_EQ(GetStockObject(ANSI_VAR_FONT), font.GetHandle());
  EXPECT_EQ(0, pen.IsOwner());
  EXPECT_EQ(0, brush.IsOwner());
  EXPECT_EQ(0, font.IsOwner());
  // With the owner argument left out, a wrapped handle counts as borrowed.
  TBrush borrowed((HBRUSH)GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(0, borrowed.IsOwner());
}

// Set replaces the handle and leaves the recorded contexts alone, while Init also drops the
// records. Stock pens are used as borrowed handles, so nothing here has to be deleted.
TEST(GdiObj, InitForgetsLinksAndSetKeepsThem) {
  TPen pen;
  TDC a(CreateCompatibleDC(0));
  TDC b(CreateCompatibleDC(0));
  pen.Link(&a);
  pen.Link(&b);
  pen.Set(GetStockObject(WHITE_PEN), 0);
  EXPECT_TRUE(pen.IsLinked(&a) && pen.IsLinked(&b));
  pen.Unlink(&a);
  EXPECT_FALSE(pen.IsLinked(&a));
  EXPECT_TRUE(pen.IsLinked(&b));
  pen.Unlink(&a);  // not recorded: nothing happens
  EXPECT_TRUE(pen.IsLinked(&b));
  // Only b is still linked at this point, so it is the one that shows that Init clears the record.
  pen.Init(GetStockObject(BLACK_PEN), 0);
  EXPECT_FALSE(pen.IsLinked(&b));
  EXPECT_EQ(GetStockObject(BLACK_PEN), pen.GetHandle());
}

// An object records up to four contexts. A further Link leaves the first four in place instead of
// pushing out an older one.
TEST(GdiObj, AFifthLinkIsIgnored) {
  TBrush brush;
  TDC dcs[5];
  for (TDC& dc : dcs) brush.Link(&dc);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(brush.IsLinked(&dcs[i])) << "context " << i;
  EXPECT_FALSE(brush.IsLinked(&dcs[4]));
  // The contexts are declared after the brush and so are destroyed before it. Unlinking here keeps
  // the brush from holding pointers to contexts that are gone. For the fifth, which was not
  // recorded, the call has no effect.
  for (TDC& dc : dcs) brush.Unlink(&dc);
}

TEST(GdiObj, CopyTakesHandleAndOwnerFlag) {
  TPen owned(RGB(9, 9, 9), PS_SOLID, 2);
  TPen borrower;
  // Both objects now refer to one GDI pen and both carry the owner flag, because Copy makes no
  // second pen.
  borrower.Copy(owned);
  EXPECT_EQ(owned.GetHandle(), borrower.GetHandle());
  EXPECT_EQ(1, borrower.IsOwner());
  borrower.Init(0, 0);  // so that only one of them deletes it
}

// A pen selected into several contexts deselects itself from every one.
TEST(GdiObj, DestroyingASelectedObjectRestoresEveryLinkedContext) {
  // This is as many contexts as one object can record. A further one would not be linked, and the
  // pen could not find it to deselect itself.
  const int n = TGdiObj::MaxLinks;
  HDC handles[n];
  TDC* dcs[n];
  HGDIOBJ initial[n];
  for (int i = 0; i < n; ++i) {
    handles[i] = CreateCompatibleDC(0);
    dcs[i] = new TDC(handles[i]);
    // The pen each context starts with is noted before any selection, as the value that must be
    // back afterwards.
    initial[i] = GetCurrentObject(handles[i], OBJ_PEN);
  }
  // Declared outside the block so that the handle value outlives the pen object.
  HPEN h;
  {
    TPen pen(RGB(255, 0, 0), PS_SOLID, 3);
    h = pen.GetHandle();
    for (int i = 0; i < n; ++i) dcs[i]->Select(pen);
    for (int i = 0; i < n; ++i) ASSERT_EQ((HGDIOBJ)h, GetCurrentObject(handles[i], OBJ_PEN));
  }
  // GDI asks that a pen be deselected before it is deleted, so the destructor has to restore the
  // contexts first and delete second.
  EXPECT_FALSE(Alive(h));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(initial[i], GetCurrentObject(handles[i], OBJ_PEN)) << "context " << i;
    // The wrapper's own note of its current pen must be cleared as well, or it would point to a
    // destroyed object.
    EXPECT_EQ(nullptr, dcs[i]->GetPen()) << "context " << i;
    delete dcs[i];
  }
}

// ------------------------------------------------------- creating objects

TEST(Pen, CreatesWhatItIsGiven) {
  TPen pen(RGB(10, 20, 30), PS_DASH, 1);
  LOGPEN lp;
  // The result is the number of bytes copied, so a full LOGPEN is expected and not merely success.
  ASSERT_EQ((int)sizeof lp, pen.GetObjectA(lp));
  EXPECT_EQ((UINT)PS_DASH, lp.lopnStyle);
  EXPECT_EQ(1, lp.lopnWidth.x);
  EXPECT_EQ(RGB(10, 20, 30), lp.lopnColor);
  EXPECT_EQ(1, pen.IsOwner());

  // The width is the x member of a POINT; the y member is not used by GDI.
  LOGPEN given = {PS_SOLID, {4, 0}, RGB(1, 2, 3)};
  TPen indirect(given);
  ASSERT_TRUE(indirect.GetObjectA(lp));
  EXPECT_EQ(4, lp.lopnWidth.x);
  EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
  EXPECT_EQ(1, indirect.IsOwner());
}

TEST(Brush, CreatesWhatItIsGiven) {
  // The brushes are held by pointer so that one table can hold objects built by four different
  // constructors.
  struct Row {
    const char* form;
    TBrush* brush;
    UINT style;
    COLORREF colour;
    ULONG_PTR hatch;
  };
  LOGBRUSH given = {BS_SOLID, RGB(7, 8, 9), 0};
  Row rows[] = {
      {"colour", new TBrush(RGB(1, 2, 3)), BS_SOLID, RGB(1, 2, 3), 0},
      {"colour and hatch", new TBrush(RGB(4, 5, 6), HS_CROSS), BS_HATCHED, RGB(4, 5, 6), HS_CROSS},
      {"style, colour, hatch", new TBrush((unsigned short)BS_HATCHED, RGB(1, 1, 1), HS_DIAGCROSS),
       BS_HATCHED, RGB(1, 1, 1), HS_DIAGCROSS},
      {"logical brush", new TBrush(given), BS_SOLID, RGB(7, 8, 9), 0},
  };
  for (Row& row : rows) {
    LOGBRUSH lb;
    ASSERT_EQ((int)sizeof lb, row.brush->GetObjectA(lb)) << row.form;
    EXPECT_EQ(row.style, lb.lbStyle) << row.form;
    EXPECT_EQ(row.colour, lb.lbColor) << row.form;
    // The hatch value has a meaning for hatched brushes only, so solid ones are not compared.
    if (row.style == BS_HATCHED) {
      EXPECT_EQ(row.hatch, lb.lbHatch) << row.form;
    }
    EXPECT_EQ(1, row.brush->IsOwner()) << row.form;
    EXPECT_TRUE(row.brush->Unrealize()) << row.form;
    delete row.brush;
  }
}

TEST(Font, CreatesFromALogicalFont) {
  LOGFONTA given = {};
  given.lfHeight = -13;
  given.lfWeight = FW_BOLD;
  strcpy(given.lfFaceName, "Arial");
  TFont font(given);
  LOGFONTA lf;
  ASSERT_EQ((int)sizeof lf, font.GetObjectA(lf));
  // GetObject returns the description the font was created from, not the face that GDI would pick
  // when drawing, so these values do not depend on the fonts installed.
  EXPECT_EQ(-13, lf.lfHeight);
  EXPECT_EQ(FW_BOLD, lf.lfWeight);
  EXPECT_STREQ("Arial", lf.lfFaceName);
  EXPECT_EQ(1, font.IsOwner());
}

TEST(Region, CreatesFromARectangleOrAPolygon) {
  TRegion rect(TRect(2, 3, 12, 8));
  RECT box;
  // SIMPLEREGION means that the region is one single rectangle.
  ASSERT_EQ(SIMPLEREGION, GetRgnBox(rect.GetHandle(), &box));
  EXPECT_EQ(TRect(2, 3, 12, 8), box);

  POINT triangle[3] = {{0, 0}, {20, 0}, {0, 10}};
  TRegion polygon(triangle, 3, ALTERNATE);
  ASSERT_NE(0, GetRgnBox(polygon.GetHandle(), &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(0, box.top);
  // The right edge is checked as a range, 18 to 20, since the exact last column depends on how the
  // slanted side is turned into pixels.
  EXPECT_LE(box.right, 20);
  EXPECT_GE(box.right, 18);
  // The slanted side runs from (20, 0) to (0, 10). At x = 2 it is at y = 9, so (2, 2) is inside;
  // at x = 18 it is at y = 1, so (18, 9) is outside although the enclosing box contains it.
  EXPECT_TRUE(PtInRegion(polygon.GetHandle(), 2, 2));
  EXPECT_FALSE(PtInRegion(polygon.GetHandle(), 18, 9));
}

TEST(Palette, KeepsItsEntryCount) {
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp = {0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
  TPalette palette((LOGPALETTE*)&lp);
  ASSERT_TRUE(Alive(palette.GetHandle()));
  EXPECT_EQ(3, palette.nEntries);
  EXPECT_EQ(3, palette.Entries());
  // Entry 2 is RGB(0, 0, 255), which differs from the colour asked for by 5 in blue alone.
  EXPECT_EQ(2u, palette.NearestPaletteIndex(RGB(0, 0, 250)));

  PALETTEENTRY e[3] = {};
  ASSERT_EQ(3u, palette.GetEntries(0, 3, e));
  EXPECT_EQ(255, e[0].peRed);
  EXPECT_EQ(255, e[2].peBlue);
  PALETTEENTRY grey = {128, 128, 128, 0};
  EXPECT_EQ(1u, palette.SetEntries(1, 1, &grey));
  // Reads from entry 1 into the start of the array, so the changed entry arrives in e[0].
  ASSERT_EQ(1u, palette.GetEntries(1, 1, e));
  EXPECT_EQ(128, e[0].peGreen);

  EXPECT_TRUE(palette.Resize(5));
  EXPECT_EQ(5, palette.nEntries);
  // With the stored count set to zero, Entries() has to find the count again from the palette, and
  // it writes it back to nEntries.
  palette.nEntries = 0;
  EXPECT_EQ(5, palette.Entries());
  EXPECT_EQ(5, palette.nEntries);
}

TEST(BitMap, CreatesFromALogicalBitmapAndForAContext) {
  // Rows of a device-dependent bitmap are aligned to 2 bytes. Eight pixels at 1 bit take one byte
  // plus one of padding, so 4 rows make 8 bytes; the padding is kept 0 so that the comparison is
  // exact.
  BYTE bits[8] = {0xF0, 0, 0x0F, 0, 0xFF, 0, 0x00, 0};
  BITMAP given = {0, 8, 4, 2, 1, 1, bits};
  TBitMap logical(given);
  BITMAP bm;
  ASSERT_EQ((int)sizeof bm, logical.GetObjectA(bm));
  EXPECT_EQ(8, bm.bmWidth);
  EXPECT_EQ(4, bm.bmHeight);
  EXPECT_EQ(1, bm.bmBitsPixel);
  BYTE back[8] = {};
  EXPECT_EQ(8, logical.GetBits(back, sizeof back));
  EXPECT_EQ(0, memcmp(bits, back, sizeof bits));
  BYTE other[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  EXPECT_EQ(8, logical.SetBits(other, sizeof other));
  logical.GetBits(back, sizeof back);
  EXPECT_EQ(0, memcmp(other, back, sizeof other));

  TCrtDC display;
  TBitMap compatible(display, 6, 7);
  ASSERT_TRUE(compatible.GetObjectA(bm));
  EXPECT_EQ(6, bm.bmWidth);
  EXPECT_EQ(7, bm.bmHeight);
  // The context belongs to the screen, so the bitmap takes the screen's depth. A fresh memory
  // context would give a monochrome one.
  EXPECT_EQ(display.GetCaps(BITSPIXEL), bm.bmBitsPixel);
  EXPECT_EQ(1, compatible.IsOwner());
}

// The dimension is a pair of numbers stored with the bitmap, unrelated to its 4 x 4 pixels.
// Setting it returns the previous pair, which starts as (0, 0).
TEST(BitMap, KeepsItsStoredDimension) {
  TBitMap bitmap(CreateBitmap(4, 4, 1, 1, 0), 1);
  EXPECT_EQ(TPoint(0, 0), bitmap.Extent());
  EXPECT_EQ(TPoint(0, 0), bitmap.Extent(TPoint(250, 120)));
  EXPECT_EQ(TPoint(250, 120), bitmap.Extent());
}

TEST(BitMap, AColourGivesAFilledPattern) {
  TBitMap bitmap(RGB(12, 34, 56));
  ASSERT_TRUE(Alive(bitmap.GetHandle()));
  EXPECT_EQ(8, bitmap.Width());
  EXPECT_EQ(8, bitmap.Height());
  // Two opposite corners are read so that a pattern filled only in part does not pass.
  EXPECT_EQ(RGB(12, 34, 56), PixelOf(bitmap.GetHandle(), 0, 0));
  EXPECT_EQ(RGB(12, 34, 56), PixelOf(bitmap.GetHandle(), 7, 7));
}

TEST(BitMap, LoadsFromTheApplicationModule) {
  struct Row {
    const char* form;
    TBitMap* bitmap;
  };
  Row rows[] = {
      {"id", new TBitMap(IDB_TEST_PICTURE)},
      {"name", new TBitMap("PICTURE")},
      {"module and id", new TBitMap(GetModuleHandleA(0), IDB_TEST_PICTURE)},
  };
  for (Row& row : rows) {
    ASSERT_TRUE(Alive(row.bitmap->GetHandle())) << row.form;
    EXPECT_EQ(1, row.bitmap->IsOwner()) << row.form;
    EXPECT_EQ(5, row.bitmap->Width()) << row.form;
    EXPECT_EQ(3, row.bitmap->Height()) << row.form;
    // The two corners have different colours, which tells the loaded picture from an empty or
    // evenly filled bitmap of the same size.
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(row.bitmap->GetHandle(), 0, 0)) << row.form;
    EXPECT_EQ(RGB(255, 0, 0), PixelOf(row.bitmap->GetHandle(), 4, 2)) << row.form;
    delete row.bitmap;
  }
  // Relies on no bitmap resource having this id. The failure shows as a null handle, since a
  // constructor has no result.
  TBitMap missing(IDB_TEST_PICTURE + 77);
  EXPECT_EQ(nullptr, missing.GetHandle());
}

// ---------------------------------------------- packed device-independent

namespace {

// The colour of pixel (x, y) (from the top) of a packed bitmap.
COLORREF PackedPixel(const BYTE* packed, int x, int y) {
  const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)packed;
  int b = h->biBitCount;
  // Table sizes of the layout these tests expect: 8 bytes for 1 bit, 64 for 4, 1024 for 8 and
  // 65536 * 4 = 262144 for 16. A 32-bit image has one 4-byte entry and a 24-bit image none.
  DWORD table = b == 24 ? 0 : b == 32 ? 4 : (DWORD(1) << b) * 4;
  const RGBQUAD* colours = (const RGBQUAD*)(packed + 40);
  // The rows are stored from the bottom up. With a height of 3, y = 0 is found 2 rows after the
  // start of the bits.
  const BYTE* row = packed + 40 + table + (h->biHeight - 1 - y) * ((b * h->biWidth + 31) / 32 * 4);
  if (b <= 8) {
    int bit = x * b;
    // Pixels fill a byte from its high end. At 4 bits, x = 1 gives bit = 4 and a shift of 8 - 4 -
    // 4 = 0, the low half of byte 0. At 8 bits the shift is 0 and the mask 255.
    int index = (row[bit / 8] >> (8 - b - bit % 8)) & ((1 << b) - 1);
    return RGB(colours[index].rgbRed, colours[index].rgbGreen, colours[index].rgbBlue);
  }
  if (b == 16) {
    // Two bytes, low byte first, with five bits each for red, green and blue; the top bit is
    // ignored. The scaling below maps 31 to 255.
    WORD v = row[2 * x] | (row[2 * x + 1] << 8);
    int r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
    return RGB(r * 255 / 31, g * 255 / 31, bl * 255 / 31);
  }
  // Pixels of 24 and 32 bits both store blue, green, red; the fourth byte of a 32-bit pixel is not
  // looked at.
  const BYTE* p = row + x * (b / 8);
  return RGB(p[2], p[1], p[0]);
}

}  // namespace

// For each bitmap format: the header, and the bits placed right after the
// header and a colour table of the format's size. Two runs over buffers
// filled with different bytes show which bytes the copy writes.
TEST(PackedDIB, PlacesTheBitsAfterHeaderAndColourTable) {
  // tableBytes is the room between header and bits, colorsUsed the value expected in the header.
  // The two are separate because the 32-bit format has 4 table bytes and still reports 0 colours.
  struct Row {
    int bitsPixel;
    DWORD tableBytes;
    DWORD colorsUsed;
  };
  const Row rows[] = {
      {1, 8, 2}, {4, 64, 16}, {8, 1024, 256}, {16, 262144, 65536}, {24, 0, 0}, {32, 4, 0},
  };
  // At 1 bit, 32 pixels are exactly 4 bytes, and the other depths give multiples of that. This
  // lets the image size below be computed without rounding up rows.
  const int w = 32, h = 3;  // rows without padding in every format
  for (const Row& row : rows) {
    TBitMap bitmap(CreateBitmap(w, h, 1, row.bitsPixel, 0), 1);
    ASSERT_TRUE(Alive(bitmap.GetHandle())) << row.bitsPixel << " bits";
    BITMAP bm;
    bitmap.GetObjectA(bm);
    // CreateBitmap without bits leaves the contents undefined, so they are set to zero to make the
    // black pixels expected at the end certain.
    std::vector<BYTE> zero(bm.bmWidthBytes * h, 0);
    bitmap.SetBits(zero.data(), (LONG)zero.size());

    const DWORD image = (DWORD)(row.bitsPixel * w / 8 * h);
    // For 4 bits the image is 4 * 32 / 8 * 3 = 48 bytes and the total 40 + 64 + 48 = 152.
    const DWORD total = 40 + row.tableBytes + image;
    EXPECT_EQ(total, bitmap.PackedDIBSize()) << row.bitsPixel << " bits";
    // The 16 bytes past the total are a guard area that must keep its fill.
    std::vector<BYTE> a(total + 16, 0xCD), b(total + 16, 0x5A);
    ASSERT_EQ(h, bitmap.GetDIBits(a.data(), h)) << row.bitsPixel << " bits";
    ASSERT_EQ(h, bitmap.GetDIBits(b.data(), h)) << row.bitsPixel << " bits";

    const BITMAPINFOHEADER* hd = (const BITMAPINFOHEADER*)a.data();
    EXPECT_EQ(40u, hd->biSize) << row.bitsPixel << " bits";
    EXPECT_EQ(w, hd->biWidth) << row.bitsPixel << " bits";
    EXPECT_EQ(h, hd->biHeight) << row.bitsPixel << " bits";
    EXPECT_EQ(1, hd->biPlanes) << row.bitsPixel << " bits";
    EXPECT_EQ(row.bitsPixel, hd->biBitCount) << row.bitsPixel << " bits";
    EXPECT_EQ((DWORD)BI_RGB, hd->biCompression) << row.bitsPixel << " bits";
    EXPECT_EQ(image, hd->biSizeImage) << row.bitsPixel << " bits";
    EXPECT_EQ(row.colorsUsed, hd->biClrUsed) << row.bitsPixel << " bits";
    EXPECT_EQ(0u, hd->biClrImportant) << row.bitsPixel << " bits";

    DWORD unwritten = 0;
    // A byte that neither run wrote still holds 0xCD in one buffer and 0x5A in the other, and so
    // counts as different.
    for (DWORD i = 0; i < total; ++i) unwritten += a[i] != b[i];
    EXPECT_EQ(0u, unwritten) << row.bitsPixel << " bits: bytes left unwritten";
    for (DWORD i = total; i < total + 16; ++i)
      ASSERT_TRUE(a[i] == 0xCD && b[i] == 0x5A) << row.bitsPixel << " bits: wrote beyond at " << i;
    // Steps of 7 read columns 0, 7, 14, 21 and 28, which fall on different bit positions within a
    // byte at 1 bit per pixel.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; x += 7)
        ASSERT_EQ(RGB(0, 0, 0), PackedPixel(a.data(), x, y))
            << row.bitsPixel << " bits: pixel " << x << "," << y;
  }
}

TEST(PackedDIB, SixteenBitBitsStartAfter40Plus262144Bytes) {
  const int w = 2, h = 1;
  WORD white[2] = {0xFFFF, 0xFFFF};
  TBitMap bitmap(CreateBitmap(w, h, 1, 16, white), 1);
  ASSERT_TRUE(Alive(bitmap.GetHandle()));
  // Two 16-bit pixels fill one 4-byte row; the 4 bytes after it are a guard.
  std::vector<BYTE> buffer(40 + 262144 + 4 + 4, 0xCD);
  ASSERT_EQ(1, bitmap.GetDIBits(buffer.data(), 1));
  const BYTE* bits = buffer.data() + 40 + 262144;
  EXPECT_EQ(RGB(255, 255, 255), PackedPixel(buffer.data(), 0, 0));
  EXPECT_EQ(RGB(255, 255, 255), PackedPixel(buffer.data(), 1, 0));
  // The first byte of the bits must have been written, and the byte just after the row must still
  // have its fill. Together they fix where the row begins and ends.
  EXPECT_NE(0xCD, bits[0]);
  EXPECT_EQ(0xCD, bits[4]);
}

TEST(PackedDIB, RoundTripsThroughSetDIBits) {
  struct Row {
    int bitsPixel;
  };
  // The source is drawn on through a memory context, which accepts monochrome bitmaps or ones in
  // the display's format. The 32-bit row therefore relies on a 32-bit display.
  const Row rows[] = {{1}, {32}};
  for (const Row& row : rows) {
    // Unlike the 32-pixel rows above, 6 pixels at 1 bit do not fill 4 bytes, so this also covers
    // padded rows.
    const int w = 6, h = 4;
    TBitMap source(CreateBitmap(w, h, 1, row.bitsPixel, 0), 1);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, source.GetHandle());
    PatBlt(mem, 0, 0, w, h, WHITENESS);
    // A monochrome bitmap can hold only black and white here, so its ink is black.
    COLORREF ink = row.bitsPixel == 1 ? RGB(0, 0, 0) : RGB(200, 30, 60);
    // Flipping the picture in one direction would move these two marks to (4, 0) and (1, 3), so a
    // wrong row order is noticed.
    SetPixel(mem, 1, 0, ink);
    SetPixel(mem, 4, 3, ink);
    // GetDIBits requires that the bitmap is not selected into a context, so it is released before
    // the copy is made.
    SelectObject(mem, old);
    DeleteDC(mem);

    std::vector<BYTE> packed(source.PackedDIBSize());
    ASSERT_FALSE(packed.empty()) << row.bitsPixel << " bits";
    ASSERT_EQ(h, source.GetDIBits(packed.data(), h)) << row.bitsPixel << " bits";
    EXPECT_EQ(ink, PackedPixel(packed.data(), 1, 0)) << row.bitsPixel << " bits";
    EXPECT_EQ(RGB(255, 255, 255), PackedPixel(packed.data(), 0, 0)) << row.bitsPixel << " bits";

    TBitMap target(CreateBitmap(w, h, 1, row.bitsPixel, 0), 1);
    EXPECT_EQ(h, target.SetDIBits(packed.data())) << row.bitsPixel << " bits";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(PixelOf(source.GetHandle(), x, y), PixelOf(target.GetHandle(), x, y))
            << row.bitsPixel << " bits: pixel " << x << "," << y;
  }
}

TEST(PackedDIB, NothingWithoutABitmap) {
  TBitMap none;
  BYTE buffer[64];
  // The fill makes it visible if the failed call wrote anything into the buffer.
  memset(buffer, 0xAB, sizeof buffer);
  EXPECT_EQ(0, none.GetDIBits(buffer, 1));
  EXPECT_EQ(0u, none.PackedDIBSize());
  for (BYTE b : buffer) ASSERT_EQ(0xAB, b);
  EXPECT_EQ(0, none.SetDIBits(buffer));
}

// ------------------------------------------------------------ .bmp files

TEST_F(BmpFileTest, LoadsA24BitFileWithoutColourTable) {
  BmpFile layout;  // 5 x 3, 24 bits
  std::string bytes = layout.Build();
  std::string path = File("true.bmp", bytes);
  TFileBitMap bitmap(path.c_str(), screen);
  ASSERT_TRUE(Alive(bitmap.GetHandle()));
  EXPECT_EQ(1, bitmap.IsOwner());
  ASSERT_TRUE(bitmap.pInfo != nullptr);
  EXPECT_EQ(24, bitmap.pInfo->bmiHeader.biBitCount);
  EXPECT_EQ(5, bitmap.pInfo->bmiHeader.biWidth);
  EXPECT_EQ(3, bitmap.pInfo->bmiHeader.biHeight);
  ASSERT_TRUE(bitmap.pBits != nullptr);
  // The bits start at 14 + 40 = 54. The comparison covers all 3 rows of 16 bytes, padding
  // included.
  EXPECT_EQ(0, memcmp(bitmap.pBits, bytes.data() + 54, bytes.size() - 54));
  EXPECT_EQ(5, bitmap.Width());
  EXPECT_EQ(3, bitmap.Height());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(Expected24(x, y), PixelOf(bitmap.GetHandle(), x, y)) << "pixel " << x << "," << y;
}

TEST_F(BmpFileTest, AnEightBitFileReads256EntriesWhateverItsColoursUsed) {
  struct Row {
    const char* name;
    int tableEntries;  // in the file
    DWORD colorsUsed;
  };
  const Row rows[] = {
      {"full table, 2 colours used", 256, 2},
      {"full table, none used (all)", 256, 0},
      // The file holds 2 entries; 256 are read, the rest from the pixels.
      {"2-entry table, 2 colours used", 2, 2},
  };
  for (const Row& row : rows) {
    BmpFile layout;
    layout.bitCount = 8;
    // The size matters for the 2-entry row: 256 entries are read up to offset 54 + 1024 = 1078,
    // and the file, 54 + 8 + 40 * 30 = 1262 bytes long, still covers them.
    layout.width = 40;
    layout.height = 30;
    layout.tableEntries = row.tableEntries;
    layout.colorsUsed = row.colorsUsed;
    std::string bytes = layout.Build();
    std::string path = File("eight.bmp", bytes);
    TFileBitMap bitmap;
    ASSERT_EQ(1, bitmap.Load(path.c_str(), screen)) << row.name;
    ASSERT_TRUE(bitmap.pInfo != nullptr) << row.name;
    for (int i = 0; i < 256; ++i) {
      // The expected entries are taken from the raw file. For the 2-entry row, entries from 2 on
      // are therefore pixel bytes, which start at offset 62.
      RGBQUAD expected = Get<RGBQUAD>(bytes, 54 + i * 4);
      const RGBQUAD& got = bitmap.pInfo->bmiColors[i];
      ASSERT_EQ(0, memcmp(&expected, &got, 4)) << row.name << ": entry " << i;
    }
    // The pixels must be read from the offset in the file header, 62 for the 2-entry row, and not
    // from where the 256 entries end.
    const DWORD offset = layout.BitsOffset();
    EXPECT_EQ(0, memcmp(bitmap.pBits, bytes.data() + offset, bytes.size() - offset)) << row.name;
    // Pixels of index 0 and 1 come out in the file's first two colours.
    EXPECT_EQ(TableColour(0), PixelOf(bitmap.GetHandle(), 0, 0)) << row.name;
    EXPECT_EQ(TableColour(1), PixelOf(bitmap.GetHandle(), 1, 0)) << row.name;
  }
}

TEST_F(BmpFileTest, LoadsAOneBitFile) {
  BmpFile layout;
  layout.bitCount = 1;
  layout.width = 12;
  layout.height = 2;
  layout.tableEntries = 2;
  std::string path = File("mono.bmp", layout.Build());
  TFileBitMap bitmap;
  ASSERT_EQ(1, bitmap.Load(path.c_str(), screen));
  EXPECT_EQ(TableColour(0), PixelOf(bitmap.GetHandle(), 0, 0));
  EXPECT_EQ(TableColour(1), PixelOf(bitmap.GetHandle(), 1, 0));
  // Pixel (0, 1) has index 1 while (0, 0) has index 0, so rows loaded upside down would be
  // noticed.
  EXPECT_EQ(TableColour(1), PixelOf(bitmap.GetHandle(), 0, 1));
}

TEST_F(BmpFileTest, RefusesFilesItCannotRead) {
  BmpFile good;
  const std::string base = good.Build();
  BmpFile eight;
  eight.bitCount = 8;
  eight.tableEntries = 256;
  const std::string eightBase = eight.Build();

  // The header sizes, the bits offset and the file size are all adjusted to agree, so the short
  // header itself is what gets the file refused.
  auto coreHeader = [&] {
    // BITMAPCOREHEADER: size 12, 16-bit width and height, planes, bit count.
    std::string s = base.substr(0, 14);
    Put<DWORD>(s, 10, 14 + 12);
    Put<DWORD>(s, 14, 12);
    Put<WORD>(s, 18, 5);
    Put<WORD>(s, 20, 3);
    Put<WORD>(s, 22, 1);
    Put<WORD>(s, 24, 24);
    s += base.substr(54);
    Put<DWORD>(s, 2, (DWORD)s.size());
    return s;
  };
  // Keeps the 40 known bytes, adds zeros up to 108 and moves the pixels to offset 122, so again
  // the header size is the one unusual thing.
  auto v4Header = [&] {
    std::string s = base.substr(0, 54);
    Put<DWORD>(s, 14, 108);
    s.resize(14 + 108, '\0');
    Put<DWORD>(s, 10, 14 + 108);
    s += base.substr(54);
    Put<DWORD>(s, 2, (DWORD)s.size());
    return s;
  };
  // Changes one 16-bit field of a good file and leaves the rest as it was.
  auto with = [&](size_t at, WORD v) {
    std::string s = base;
    Put<WORD>(s, at, v);
    return s;
  };
  // Moves only the stated start of the pixels; the pixels themselves stay at 54.
  auto bitsAt = [&](DWORD offset) {
    std::string s = base;
    Put<DWORD>(s, 10, offset);
    return s;
  };
  struct Row {
    const char* name;
    std::string bytes;
  };
  // Each row is meant to have one reason for refusal. The cut table has 100 of its 256 entries.
  // With the offset equal to the size, 102, no pixel byte remains. Cutting 3 bytes takes the
  // padding byte and two bytes of the last stored pixel.
  const Row rows[] = {
      {"12-byte information header", coreHeader()},
      {"108-byte information header", v4Header()},
      {"type BA", with(0, 0x4142)},
      {"first reserved word set", with(6, 1)},
      {"second reserved word set", with(8, 1)},
      {"file header cut", base.substr(0, 10)},
      {"information header cut", base.substr(0, 14 + 30)},
      {"colour table cut", eightBase.substr(0, 54 + 100 * 4)},
      {"no pixels", bitsAt((DWORD)base.size())},
      {"bits offset beyond the end", bitsAt((DWORD)base.size() + 100)},
      {"last row cut", base.substr(0, base.size() - 3)},
      {"empty file", std::string()},
  };
  std::string goodPath = File("good.bmp", base);
  for (const Row& row : rows) {
    std::string path = File("bad.bmp", row.bytes);
    // A loaded bitmap first: the failure must leave nothing behind.
    TFileBitMap bitmap(goodPath.c_str(), screen);
    HBITMAP before = bitmap.GetHandle();
    ASSERT_TRUE(Alive(before)) << row.name;
    EXPECT_EQ(0, bitmap.Load(path.c_str(), screen)) << row.name;
    EXPECT_EQ(nullptr, bitmap.GetHandle()) << row.name;
    EXPECT_EQ(nullptr, bitmap.pInfo) << row.name;
    EXPECT_EQ(nullptr, bitmap.pBits) << row.name;
    // A failed Load must also delete the bitmap that the object owned before, not merely forget
    // its handle.
    EXPECT_FALSE(Alive(before)) << row.name << ": the earlier bitmap was kept";
  }
}

TEST_F(BmpFileTest, RefusesMissingPaths) {
  std::string missing = dir + "\\none.bmp";
  const char* paths[] = {nullptr, "", missing.c_str()};
  for (const char* path : paths) {
    // The constructor returns no result, so a failed load is recognised by its null members.
    TFileBitMap bitmap(path, screen);
    EXPECT_EQ(nullptr, bitmap.GetHandle()) << (path ? path : "(null)");
    EXPECT_EQ(nullptr, bitmap.pInfo) << (path ? path : "(null)");
    EXPECT_EQ(nullptr, bitmap.pBits) << (path ? path : "(null)");
  }
}

// --------------------------------------------------------- caret

TEST(Caret, TakesTheShapeOfABitmap) {
  // A predefined window class needs no registration, and without WS_VISIBLE the window is not
  // shown.
  HWND wnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, 0);
  ASSERT_TRUE(wnd != 0);
  TWin win(wnd, 0);
  // The bitmap must exist for as long as the caret uses it. It is destroyed at the end of the
  // test, after TCaret::Destroy.
  TBitMap shape(CreateBitmap(3, 9, 1, 1, 0), 1);
  EXPECT_TRUE(TCaret::Create(&win, shape));
  EXPECT_TRUE(TCaret::SetPos(4, 5));
  EXPECT_EQ(TPoint(4, 5), TCaret::GetPos());
  EXPECT_TRUE(TCaret::Destroy());
  DestroyWindow(wnd);
}

// ------------------------------------------------ handles are given back

namespace {

// GDI objects in use by this process: the system's count where it answers
// (GetGuiResources), else the room left in the process's object table,
// measured by making regions until the system refuses one more, negated:
// both change by one for every object kept.
struct GdiCounter {
  // Decided once per counter, so that two counts from the same counter use the same method and can
  // be compared.
  bool system = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0;
  long Count() const {
    if (system) return (long)GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::vector<HRGN> made;
    made.reserve(70000);
    // The limit ends the loop on a system that does not refuse; Count then returns LONG_MIN as the
    // sign that nothing was measured.
    for (int i = 0; i < 400000; ++i) {
      HRGN r = CreateRectRgn(0, 0, 1, 1);
      if (!r) break;
      made.push_back(r);
    }
    // The regions must be deleted before returning, or the full table would leave no room for the
    // objects made next.
    for (HRGN r : made) DeleteObject(r);
    // With room for 9000 regions the count is -9000. If one object is then kept, 8999 fit and the
    // count is -8999, one higher, just as with the system's own count.
    return made.size() >= 400000 ? LONG_MIN : -(long)made.size();
  }
  const char* Method() const {
    return system ? "GetGuiResources" : "room left in the object table";
  }
};

// One round of everything that makes handles. Handles the objects showed
// must be gone right after; count of those still alive is added to kept.
void OneCycle(HWND wnd, const std::string& bmpPath, const std::string& badPath, int& kept) {
  // 13 of the 16 places are used. Enlarge the array before recording more than three further
  // handles.
  HGDIOBJ seen[16];
  int n = 0;
  {
    // Declared first and so destroyed last in this block. The pen, brush, font and the others are
    // destroyed while still selected into it, which exercises their deselection.
    TMemDC mem(0, TRect(0, 0, 20, 10), 0);
    TPen pen(RGB(1, 2, 3), PS_SOLID, 2);
    TBrush brush(RGB(4, 5, 6), HS_CROSS);
    LOGFONTA lf = {};
    lf.lfHeight = -11;
    strcpy(lf.lfFaceName, "Arial");
    TFont font(lf);
    struct {
      WORD version, count;
      PALETTEENTRY e[2];
    } lp = {0x300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
    TPalette palette((LOGPALETTE*)&lp);
    TRegion region(TRect(1, 1, 8, 8));
    TBitMap bitmap(mem, 6, 4);
    seen[n++] = mem.GetHandle();
    seen[n++] = mem.bmOwn.GetHandle();
    seen[n++] = pen.GetHandle();
    seen[n++] = brush.GetHandle();
    seen[n++] = font.GetHandle();
    seen[n++] = palette.GetHandle();
    seen[n++] = region.GetHandle();
    seen[n++] = bitmap.GetHandle();
    mem.Select(pen);
    mem.Select(brush);
    mem.Select(font);
    mem.Select(palette);
    mem.Select(region);
    mem.TextOutA(TPoint(0, 0), "x\ty", 3);
    mem.DrawBitMap(1, 1, bitmap);
    mem.PaintShadow(TRect(0, 0, 10, 5), 1);
    TFont obtained;
    mem.Obtain(obtained);
    std::vector<BYTE> packed(bitmap.PackedDIBSize());
    // The bitmap is 4 lines high, so this copies all of it, and the next line writes the same bits
    // back.
    bitmap.GetDIBits(packed.data(), 4);
    bitmap.SetDIBits(packed.data());
    TMemDC mono(&mem, TRect(0, 0, 7, 7), 1);
    seen[n++] = mono.GetHandle();
    seen[n++] = mono.bmOwn.GetHandle();
    mono.Select(bitmap);  // a second bitmap into a context with its own
    TFileBitMap file(bmpPath.c_str(), mem.GetHandle());
    seen[n++] = file.GetHandle();
    // Its handle is not recorded, since a refused file leaves none.
    TFileBitMap bad(badPath.c_str(), mem.GetHandle());
    TDC plain(CreateCompatibleDC(0));
    seen[n++] = plain.GetHandle();
    // These two window contexts are not recorded in seen; an object kept by them would show in the
    // total count instead.
    TWinDC client(wnd);
    TNCWinDC whole(wnd);
    client.Select(pen);  // pen in three contexts at once
    whole.Select(pen);
    TCrtInfoDC info;
    seen[n++] = info.GetHandle();
  }
  // The block has ended, so the destructors have run. A null handle counts as not alive, so an
  // object that could not be created does not add to kept.
  for (int i = 0; i < n; ++i) kept += Alive(seen[i]);
}

}  // namespace

TEST_F(BmpFileTest, AThousandCyclesKeepNoGdiObject) {
  HWND wnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, 0);
  ASSERT_TRUE(wnd != 0);
  BmpFile layout;
  std::string bmpPath = File("cycle.bmp", layout.Build());
  // 60 bytes hold the complete headers and 6 bytes of pixels, so loading fails only when the
  // pixels are reached.
  std::string badPath = File("cycle_bad.bmp", layout.Build().substr(0, 60));
  int kept = 0;
  OneCycle(wnd, bmpPath, badPath, kept);  // first-use allocations of the system

  GdiCounter counter;
  long before = counter.Count();
  for (int i = 0; i < 1000; ++i) OneCycle(wnd, bmpPath, badPath, kept);
  // Taken while the window still exists, as it did for the first count, so that destroying it does
  // not shift the result.
  long after = counter.Count();
  DestroyWindow(wnd);

  printf("GDI objects counted by %s: %ld before, %ld after\n", counter.Method(), before, after);
  RecordProperty("GdiCountMethod", counter.Method());
  // Without this check, two counts of LONG_MIN would be equal and the comparison below would pass
  // with nothing measured.
  ASSERT_NE(LONG_MIN, before) << "the object table had no end: nothing counted";
  EXPECT_EQ(before, after) << "counted by " << counter.Method();
  EXPECT_EQ(0, kept) << "handles alive after their objects were destroyed";
}
