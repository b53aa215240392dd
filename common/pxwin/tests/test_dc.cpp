// Device contexts: selection with restoring of the initial objects, the
// ways handles are obtained and given back, tabbed text, bitmap drawing,
// memory contexts and 3-D frames.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "pxdc.h"
#include "pxgdi.h"
#include "pxutil.h"
#include "pxwnd.h"

namespace {

// Every channel is either full or empty, so these colours read back unchanged from a bitmap in the
// screen's format even if it has few bits per channel.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);

// GetObjectType gives 0 for a handle that no longer names an object, which is how the tests see
// that something was deleted.
bool Alive(HGDIOBJ h) { return h && GetObjectType(h) != 0; }

// A window whose context is its own: what is selected into it stays after
// the context is given back, so the state a context object leaves can be
// read after the object is gone.
HWND OwnDCWindow() {
  // The class is registered once, on the first call, and later calls reuse the atom. If that fails
  // the atom stays 0, and this and later calls return no window. The caller destroys the window it
  // gets.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "PxTestOwnDC";
    return RegisterClassA(&wc);
  }();
  if (!atom) return 0;
  return CreateWindowA("PxTestOwnDC", "", WS_POPUP, 0, 0, 100, 60, 0, 0, GetModuleHandleA(0), 0);
}

// A memory context over a 32-bit bitmap filled with one colour; the
// context object under test wraps it.
struct Canvas {
  Canvas(int w, int h, COLORREF fill) : width(w), height(h) {
    HDC screen = GetDC(0);
    // Made from the screen's context, not from a new memory context: that one starts with a
    // one-bit bitmap, and a bitmap compatible with it would be monochrome.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(0, screen);
    dc = new TDC(CreateCompatibleDC(0));
    // Selected through the system, because a plain TDC ignores a bitmap handed to its Select. The
    // TDC made from the handle deletes the context later, but knows nothing of this bitmap.
    SelectObject(dc->GetHandle(), bitmap);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r = {0, 0, w, h};
    FillRect(dc->GetHandle(), &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // The context has to go first, since a bitmap cannot be deleted while it is selected into one.
    delete dc;
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc->GetHandle(), x, y); }
  int width, height;
  HBITMAP bitmap;
  TDC* dc;
};

// A bitmap of the screen's format in one colour.
HBITMAP SolidBitmap(int w, int h, COLORREF colour) {
  HDC screen = GetDC(0);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  HBRUSH b = CreateSolidBrush(colour);
  RECT r = {0, 0, w, h};
  FillRect(mem, &r, b);
  DeleteObject(b);
  // A bitmap can be selected into just one context at a time. Left in here, it could not be drawn
  // by the context under test. The caller owns the returned handle.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(0, screen);
  return bm;
}

// Gives size and bits per pixel of the bitmap now in the context. The structure starts at zero, so
// a failed query shows as width 0.
BITMAP SelectedBitmap(HDC dc) {
  BITMAP bm = {};
  GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm);
  return bm;
}

// Whether a bitmap is free: selectable into a fresh context.
bool Selectable(HBITMAP bm) {
  // SelectObject refuses a bitmap that another context still holds and returns null. After a
  // success the old bitmap goes back in, so that the probe does not itself keep the bitmap
  // occupied.
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bm);
  if (old) SelectObject(mem, old);
  DeleteDC(mem);
  return old != 0;
}

}  // namespace

// ------------------------------------------------------------- selection

TEST(DCSelect, TwoPensInTurnThenDestructionLeaveTheInitialPen) {
  HWND wnd = OwnDCWindow();
  ASSERT_TRUE(wnd != 0);
  HDC own = GetDC(wnd);
  HGDIOBJ initial = GetCurrentObject(own, OBJ_PEN);
  ReleaseDC(wnd, own);
  TPen first(kRed, PS_SOLID, 1);
  TPen second(RGB(0, 0, 255), PS_SOLID, 3);
  {
    TWinDC dc(wnd);
    // The handle noted above is still good after ReleaseDC because the window has its own context.
    // This check makes sure that the object under test works on that same one.
    ASSERT_EQ(own, dc.GetHandle());
    // Select answers the library object that was selected before. The initial pen is a bare system
    // handle without such an object, so the first call gives null and the second gives the first
    // pen.
    EXPECT_EQ(nullptr, dc.Select(first));
    EXPECT_EQ(&first, dc.Select(second));
    EXPECT_EQ((HGDIOBJ)second.GetHandle(), GetCurrentObject(own, OBJ_PEN));
    // A link records that an object is selected in a context. Selecting the second pen must move
    // the link, or the first pen would still count as in use.
    EXPECT_FALSE(first.IsLinked(&dc));
    EXPECT_TRUE(second.IsLinked(&dc));
    EXPECT_EQ(&second, dc.GetPen());
  }
  EXPECT_EQ(initial, GetCurrentObject(own, OBJ_PEN));
  // Looks at every link slot of both pens, so no reference to the destroyed context can be left
  // behind in them.
  for (int i = 0; i < TGdiObj::MaxLinks; ++i) {
    EXPECT_EQ(nullptr, first.GetLink(i));
    EXPECT_EQ(nullptr, second.GetLink(i));
  }
  EXPECT_TRUE(Alive(first.GetHandle()));
  EXPECT_TRUE(Alive(second.GetHandle()));
  DestroyWindow(wnd);
}

TEST(DCSelect, DestructionRestoresEveryKind) {
  HWND wnd = OwnDCWindow();
  ASSERT_TRUE(wnd != 0);
  HDC own = GetDC(wnd);
  // The context's own objects, noted before anything is selected, to compare with what is in the
  // same context once the TWinDC is gone.
  HGDIOBJ pen = GetCurrentObject(own, OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(own, OBJ_BRUSH);
  HGDIOBJ font = GetCurrentObject(own, OBJ_FONT);
  HGDIOBJ palette = GetCurrentObject(own, OBJ_PAL);
  ReleaseDC(wnd, own);

  TBrush b(kRed);
  LOGFONTA lf = {};
  lf.lfHeight = -20;
  strcpy(lf.lfFaceName, "Arial");
  TFont f(lf);
  // LOGPALETTE declares room for a single entry. This structure has the same start and space for
  // two, and is cast when it is passed.
  struct {
    WORD version, count;
    PALETTEENTRY e[2];
  } lp = {0x300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
  TPalette p((LOGPALETTE*)&lp);
  TPen pn(kRed, PS_DOT, 1);
  {
    TWinDC dc(wnd);
    dc.Select(pn);
    dc.Select(b);
    dc.Select(f);
    dc.Select(p, 1);
    ASSERT_EQ((HGDIOBJ)b.GetHandle(), GetCurrentObject(own, OBJ_BRUSH));
    ASSERT_EQ((HGDIOBJ)f.GetHandle(), GetCurrentObject(own, OBJ_FONT));
    ASSERT_EQ((HGDIOBJ)p.GetHandle(), GetCurrentObject(own, OBJ_PAL));
  }
  EXPECT_EQ(pen, GetCurrentObject(own, OBJ_PEN));
  EXPECT_EQ(brush, GetCurrentObject(own, OBJ_BRUSH));
  EXPECT_EQ(font, GetCurrentObject(own, OBJ_FONT));
  EXPECT_EQ(palette, GetCurrentObject(own, OBJ_PAL));
  EXPECT_EQ(nullptr, b.GetLink(0));
  EXPECT_EQ(nullptr, f.GetLink(0));
  EXPECT_EQ(nullptr, p.GetLink(0));
  DestroyWindow(wnd);
}

TEST(DCSelect, NoneRestoresTheInitialObjectAndForgetsIt) {
  TDC dc(CreateCompatibleDC(0));
  HDC h = dc.GetHandle();
  HGDIOBJ initial = GetCurrentObject(h, OBJ_PEN);
  TPen a(kRed, PS_SOLID, 1), b(kBlack, PS_SOLID, 2);
  dc.Select(a);
  dc.Select(b);
  // None answers the pen that was selected and puts the initial one back. The cast is needed to
  // pick the pen overload, as a bare 0 would fit several kinds.
  EXPECT_EQ(&b, dc.Select((TPen*)0));
  EXPECT_EQ(initial, GetCurrentObject(h, OBJ_PEN));
  EXPECT_EQ(nullptr, dc.GetPen());
  EXPECT_FALSE(b.IsLinked(&dc));
  // Selecting anew keeps the context's own pen as the one to restore.
  dc.Select(b);
  dc.Select(a);
  // If the round before had left something behind, the pen restored here could be a or b and not
  // the context's own.
  EXPECT_EQ(&a, dc.Select((TPen*)0));
  EXPECT_EQ(initial, GetCurrentObject(h, OBJ_PEN));
  EXPECT_EQ(nullptr, dc.Select((TPen*)0));  // nothing selected: no change
  EXPECT_EQ(initial, GetCurrentObject(h, OBJ_PEN));
}

// Each kind destroyed while selected: the context gets its own object back
// before the handle is deleted.
TEST(DCSelect, ObjectsDestroyedWhileSelectedRestoreTheInitialOneFirst) {
  TDC dc(CreateCompatibleDC(0));
  HDC h = dc.GetHandle();
  struct Row {
    const char* kind;
    UINT type;
  };
  const Row rows[] = {{"pen", OBJ_PEN}, {"brush", OBJ_BRUSH}, {"font", OBJ_FONT}, {"palette", OBJ_PAL}};
  for (const Row& row : rows) {
    HGDIOBJ initial = GetCurrentObject(h, row.type);
    HGDIOBJ made = 0;
    if (row.type == OBJ_PEN) {
      // Declared inside the branch, so its destructor runs at the closing brace while the pen is
      // still selected in dc. The variable made keeps the bare handle, so that the checks after
      // the branches can still ask whether it was deleted. The other branches work the same way.
      TPen o(kRed, PS_SOLID, 1);
      dc.Select(o);
      made = o.GetHandle();
      ASSERT_EQ(made, GetCurrentObject(h, row.type)) << row.kind;
    } else if (row.type == OBJ_BRUSH) {
      TBrush o(kRed);
      dc.Select(o);
      made = o.GetHandle();
      ASSERT_EQ(made, GetCurrentObject(h, row.type)) << row.kind;
    } else if (row.type == OBJ_FONT) {
      LOGFONTA lf = {};
      lf.lfHeight = -30;
      TFont o(lf);
      dc.Select(o);
      made = o.GetHandle();
      ASSERT_EQ(made, GetCurrentObject(h, row.type)) << row.kind;
    } else {
      struct {
        WORD version, count;
        PALETTEENTRY e[1];
      } lp = {0x300, 1, {{1, 2, 3, 0}}};
      TPalette o((LOGPALETTE*)&lp);
      dc.Select(o);
      made = o.GetHandle();
      ASSERT_EQ(made, GetCurrentObject(h, row.type)) << row.kind;
    }
    EXPECT_EQ(initial, GetCurrentObject(h, row.type)) << row.kind;
    EXPECT_FALSE(Alive(made)) << row.kind << " handle kept";
  }
  // Not just the handles but also the context's record of selected objects must be cleared, or
  // these would return pointers to objects that are gone.
  EXPECT_EQ(nullptr, dc.GetPen());
  EXPECT_EQ(nullptr, dc.GetBrush());
  EXPECT_EQ(nullptr, dc.GetFont());
  EXPECT_EQ(nullptr, dc.GetPalette());
}

TEST(DCSelect, RegionsAreSelectedNotRecordedAndBitmapsIgnoredOnAPlainContext) {
  Canvas canvas(40, 30, kWhite);
  TDC& dc = *canvas.dc;
  {
    // The system copies a region when it is selected for clipping, so this one may be destroyed at
    // the end of the block and the clip box below is still there. The answer is the kind of
    // region, SIMPLEREGION for a single rectangle, and not a previous object.
    TRegion clip(TRect(5, 6, 15, 16));
    EXPECT_EQ(SIMPLEREGION, dc.Select(clip));
  }
  RECT box;
  dc.GetClipBox(box);
  EXPECT_EQ(TRect(5, 6, 15, 16), box);
  EXPECT_EQ(0, dc.Select((TRegion*)0));

  TBitMap other(SolidBitmap(4, 4, kRed), 1);
  // A plain TDC leaves its bitmap alone: the call answers null and the canvas still draws on its
  // own.
  EXPECT_EQ(nullptr, dc.Select(other));
  EXPECT_EQ((HGDIOBJ)canvas.bitmap, GetCurrentObject(dc.GetHandle(), OBJ_BITMAP));
}

// --------------------------------------------------------------- obtain

TEST(DCObtain, GivesTheSelectedHandleWithoutOwnership) {
  TDC dc(CreateCompatibleDC(0));
  HDC h = dc.GetHandle();
  // The arrays below are filled from braced lists, which are evaluated from left to right. In each
  // row Obtain has therefore run before the receiver's handle is read.
  struct Row {
    const char* what;
    int answer;
    HGDIOBJ handle;
  };

  TPen pen(kRed, PS_SOLID, 1);
  TBrush brush(kRed);
  LOGFONTA lf = {};
  lf.lfHeight = -17;
  TFont font(lf);
  struct {
    WORD version, count;
    PALETTEENTRY e[1];
  } lp = {0x300, 1, {{1, 2, 3, 0}}};
  TPalette palette((LOGPALETTE*)&lp);

  TPen rp;
  TBrush rb;
  TFont rf;
  TPalette rpal;
  // The region and the bitmap start with handles of their own, so the test can see that Obtain
  // gives these up even when the context has nothing to hand over.
  TRegion rr(TRect(0, 0, 3, 3));
  TBitMap rbm(SolidBitmap(2, 2, kRed), 1);
  HGDIOBJ ownFont = GetCurrentObject(h, OBJ_FONT);
  HGDIOBJ regionBefore = rr.GetHandle();
  HGDIOBJ bitmapBefore = rbm.GetHandle();

  // Nothing selected yet.
  Row none[] = {
      {"pen", dc.Obtain(rp), rp.GetHandle()},
      {"brush", dc.Obtain(rb), rb.GetHandle()},
      {"font", dc.Obtain(rf), rf.GetHandle()},
      {"palette", dc.Obtain(rpal), rpal.GetHandle()},
      {"region", dc.Obtain(rr), rr.GetHandle()},
      {"bitmap", dc.Obtain(rbm), rbm.GetHandle()},
  };
  // The answers differ by kind when nothing is selected. The pen gets the stock black pen but
  // answers 0. The font answers 1 with the font already in the context. Palette and region answer
  // 1 with a null handle, brush and bitmap 0 with a null handle.
  const Row expectNone[] = {
      {"pen", 0, GetStockObject(BLACK_PEN)}, {"brush", 0, 0}, {"font", 1, ownFont},
      {"palette", 1, 0},                     {"region", 1, 0}, {"bitmap", 0, 0},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(expectNone[i].answer, none[i].answer) << none[i].what << " with nothing selected";
    EXPECT_EQ(expectNone[i].handle, none[i].handle) << none[i].what << " with nothing selected";
  }
  EXPECT_EQ(ownFont, GetCurrentObject(h, OBJ_FONT)) << "the context's font changed";
  // The receivers' own handles were given up first.
  EXPECT_FALSE(Alive(regionBefore));
  EXPECT_FALSE(Alive(bitmapBefore));

  // From here the context has a library object of each of these four kinds, and Obtain must answer
  // 1 and give the very handle of that object.
  dc.Select(pen);
  dc.Select(brush);
  dc.Select(font);
  dc.Select(palette);
  Row selected[] = {
      {"pen", dc.Obtain(rp), rp.GetHandle()},
      {"brush", dc.Obtain(rb), rb.GetHandle()},
      {"font", dc.Obtain(rf), rf.GetHandle()},
      {"palette", dc.Obtain(rpal), rpal.GetHandle()},
  };
  const Row expectSelected[] = {
      {"pen", 1, pen.GetHandle()},
      {"brush", 1, brush.GetHandle()},
      {"font", 1, font.GetHandle()},
      {"palette", 1, palette.GetHandle()},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(expectSelected[i].answer, selected[i].answer) << selected[i].what << " selected";
    EXPECT_EQ(expectSelected[i].handle, selected[i].handle) << selected[i].what << " selected";
  }
  // Two objects now hold each handle. Only the original may delete it, or the handle would be
  // deleted twice.
  EXPECT_EQ(0, rp.IsOwner());
  EXPECT_EQ(0, rb.IsOwner());
  EXPECT_EQ(0, rf.IsOwner());
  EXPECT_EQ(0, rpal.IsOwner());
  // The entry count follows the obtained palette, which was made with one entry.
  EXPECT_EQ(1, rpal.nEntries);
  // The receivers are not selected anywhere and delete nothing.
  rp.Done();
  rb.Done();
  rf.Done();
  rpal.Done();
  EXPECT_TRUE(Alive(pen.GetHandle()));
  EXPECT_TRUE(Alive(brush.GetHandle()));
  EXPECT_TRUE(Alive(font.GetHandle()));
  EXPECT_TRUE(Alive(palette.GetHandle()));
  EXPECT_EQ(&pen, dc.GetPen());
  EXPECT_EQ((HGDIOBJ)pen.GetHandle(), GetCurrentObject(h, OBJ_PEN));

  // An owned handle of the receiver is deleted before it takes the other.
  TPen ownedReceiver(kBlack, PS_SOLID, 4);
  // Noted as a bare value, because Obtain replaces the handle in the object and the old one could
  // not be checked afterwards.
  HPEN previous = ownedReceiver.GetHandle();
  EXPECT_EQ(1, dc.Obtain(ownedReceiver));
  EXPECT_FALSE(Alive(previous));
  EXPECT_EQ(pen.GetHandle(), ownedReceiver.GetHandle());

  TMemDC mem;
  TBitMap fromMem;
  // A new memory context has a system bitmap in it but none selected through the library, so there
  // is nothing to give.
  EXPECT_EQ(0, mem.Obtain(fromMem));
  EXPECT_EQ(nullptr, fromMem.GetHandle());
}

// ------------------------------------------------- obtaining and releasing

TEST(DCKinds, AContextFromAHandleDeletesIt) {
  // Kept outside the object, so that the handle can be tested after the TDC has ended with its
  // one-line block.
  HDC h = CreateCompatibleDC(0);
  { TDC dc(h); }
  EXPECT_EQ(0u, GetObjectType(h));
}

TEST(DCKinds, AWindowContextIsReleasedNotDeleted) {
  HWND wnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, 0);
  ASSERT_TRUE(wnd != 0);
  TWin win(wnd, 0);
  struct Row {
    const char* kind;
    bool whole;
  };
  const Row rows[] = {{"client", false}, {"whole window", true}};
  for (const Row& row : rows) {
    HDC held;
    {
      // Both kinds are held through the same pointer type, so one set of checks serves the client
      // area and the whole window.
      TWinDC* dc = row.whole ? new TNCWinDC(&win) : new TWinDC(&win);
      held = dc->GetHandle();
      ASSERT_TRUE(held != 0) << row.kind;
      EXPECT_EQ(wnd, dc->GetWnd()) << row.kind;
      delete dc;
    }
    // A released window context goes back to the system and its handle still names a context. A
    // deleted one would give 0 here.
    EXPECT_EQ((DWORD)OBJ_DC, GetObjectType(held)) << row.kind << ": deleted";
    // Releasing a context that was given back already fails.
    EXPECT_EQ(0, ReleaseDC(wnd, held)) << row.kind << ": not released";
  }
  // The check above fails on a context still in use.
  HDC inUse = GetDC(wnd);
  EXPECT_EQ(1, ReleaseDC(wnd, inUse));
  DestroyWindow(wnd);
}

namespace {

// What the window procedure saw during WM_PAINT. The procedure has no way to hand this to the test
// directly, so it goes through the one global record, which the test resets before the paint it
// wants to measure.
struct PaintRecord {
  int painted = 0;
  HDC dc = 0;
  RECT paint = {};
  BOOL erase = FALSE;
};
PaintRecord paintRecord;

LRESULT CALLBACK PaintProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    // Built while WM_PAINT is handled, and its end marks the area as painted. That is why the
    // procedure returns 0 below without passing the message on.
    TPaintDC dc(wnd);
    paintRecord.painted++;
    paintRecord.dc = dc.GetHandle();
    TRect r;
    paintRecord.paint = dc.GetPaintRect(r);
    paintRecord.erase = dc.BkRedrawn();
    // Declared after dc, so it is destroyed first and while still selected. The paint context must
    // cope with that before it ends itself.
    TPen pen(kRed, PS_SOLID, 1);
    dc.Select(pen);
    dc.Line(0, 0, 10, 10);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

}  // namespace

TEST(DCKinds, APaintContextPaintsTheUpdateRegionAndValidatesIt) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PaintProc;
  wc.hInstance = GetModuleHandleA(0);
  wc.lpszClassName = "PxTestPaint";
  RegisterClassA(&wc);  // no background brush: the paint has to erase
  HWND wnd = CreateWindowA("PxTestPaint", "", WS_POPUP, 0, 0, 80, 60, 0, 0, wc.hInstance, 0);
  ASSERT_TRUE(wnd != 0);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  // Showing the window causes a paint of its own. It is brought to an end here and the record then
  // cleared, so that the count of 1 below belongs to the invalidated part alone.
  UpdateWindow(wnd);
  paintRecord = PaintRecord();

  RECT part = {5, 6, 20, 21};
  InvalidateRect(wnd, &part, TRUE);
  // Sends WM_PAINT directly to the window procedure, so the record is filled when the call
  // returns.
  UpdateWindow(wnd);
  EXPECT_EQ(1, paintRecord.painted);
  EXPECT_TRUE(paintRecord.dc != 0);
  EXPECT_EQ(TRect(part), paintRecord.paint);
  EXPECT_TRUE(paintRecord.erase);
  // An update region left over would make the system send WM_PAINT again and again.
  EXPECT_FALSE(GetUpdateRect(wnd, 0, FALSE)) << "not validated";
  DestroyWindow(wnd);
}

TEST(DCKinds, DisplayContexts) {
  // These contexts are created and not borrowed from a window, so after the block their handles
  // must be dead, unlike those of the window contexts.
  HDC held[3];
  {
    TCrtDC crt;
    TCrtInfoDC info;
    TInfoDC named("DISPLAY", 0, 0, 0);
    held[0] = crt.GetHandle();
    held[1] = info.GetHandle();
    held[2] = named.GetHandle();
    for (HDC h : held) ASSERT_TRUE(h != 0);
    EXPECT_GT(crt.GetCaps(HORZRES), 0);
    EXPECT_EQ(crt.GetCaps(BITSPIXEL), info.GetCaps(BITSPIXEL));
  }
  for (HDC h : held) EXPECT_EQ(0u, GetObjectType(h));
}

TEST(DCKinds, PrinterLookupReadsTheProfile) {
  // The entry has the driver first and the port second, separated by commas. Blanks around the
  // names are dropped, so " pxdrv " is read as "pxdrv", and what follows the port is not part of
  // it.
  ASSERT_TRUE(WriteProfileStringA("devices", "PxTestPrinter", " pxdrv , PXPORT:,15,45"));
  char name[TInfoDC::PrinterTextSize], driver[TInfoDC::PrinterTextSize],
      port[TInfoDC::PrinterTextSize];
  EXPECT_EQ(1, TInfoDC::LookupPrinter("PxTestPrinter", 0, name, driver, port));
  EXPECT_STREQ("PxTestPrinter", name);
  EXPECT_STREQ("pxdrv", driver);
  EXPECT_STREQ("PXPORT:", port);
  // A port given by the caller takes the place of the one in the entry.
  EXPECT_EQ(1, TInfoDC::LookupPrinter("PxTestPrinter", "LPT9:", name, driver, port));
  EXPECT_STREQ("LPT9:", port);
  EXPECT_EQ(0, TInfoDC::LookupPrinter("PxNoSuchPrinter", 0, name, driver, port));
  // The buffer still held "pxdrv" from the calls before, so an unknown printer has to empty it and
  // not just return 0.
  EXPECT_STREQ("", driver);
  // A null value removes the entry again, so the user's profile is not left with a made-up
  // printer.
  WriteProfileStringA("devices", "PxTestPrinter", 0);

  // No driver behind the name: no context.
  TPrnInfoDC missing("PxNoSuchPrinter");
  EXPECT_EQ(nullptr, missing.GetHandle());
  TDC missingDC("PxNoSuchPrinter", (const char*)0);
  EXPECT_EQ(nullptr, missingDC.GetHandle());
}

// ------------------------------------------------------------------ text

TEST(DCText, TabbedTextUsesTheTabSettings) {
  TDC dc(CreateCompatibleDC(0));
  HDC h = dc.GetHandle();
  const char* text = "a\tb";
  SIZE b;
  GetTextExtentPoint32A(h, "b", 1, &b);

  // The packed result has the width in its low word and the height in its high word. With no stops
  // set, it must equal what the system computes for default stops.
  EXPECT_EQ(GetTabbedTextExtentA(h, text, 3, 0, 0), dc.TabbedTextExtent(text, 3))
      << "default stops without settings";
  int stops[2] = {100, 200};
  dc.SetTabs(stops, 2);
  // The tab moves to the first stop at 100 and the b follows, so the width is 100 plus the width
  // of b. In the next line the second tab goes on to the stop at 200.
  EXPECT_EQ(100 + b.cx, (int)LOWORD(dc.TabbedTextExtent(text, 3)));
  EXPECT_EQ(200 + b.cx, (int)LOWORD(dc.TabbedTextExtent("a\t\tb", 4)));

  // Stops count from the tab origin.
  dc.SetTabOrg(30);
  // With the origin at 30 the stop at 100 lies at 130. The three calls must agree: narrow text,
  // wide text, and a count of -1, which means up to the terminating zero.
  EXPECT_EQ(130 + b.cx, (int)LOWORD(dc.TextOutA(TPoint(0, 0), text, 3)));
  EXPECT_EQ(130 + b.cx, (int)LOWORD(dc.TextOutW(0, 0, L"a\tb", 3)));
  EXPECT_EQ(130 + b.cx, (int)LOWORD(dc.TextOutA(TPoint(0, 0), text, -1)));
  EXPECT_EQ(TPoint(b.cx, b.cy), dc.TextExtent("b"));
}

TEST(DCText, TheTwoArgumentFormDrawsTheWholeTextWithoutTabs) {
  // Both canvases get the same text and the same stop at 200. The only difference is whether a
  // count is passed, and that decides whether the tab is expanded.
  Canvas plain(300, 30, kWhite), tabbed(300, 30, kWhite);
  int stops[1] = {200};
  plain.dc->SetTabs(stops, 1);
  EXPECT_TRUE(plain.dc->TextOutA(TPoint(0, 0), "a\tW"));
  tabbed.dc->SetTabs(stops, 1);
  tabbed.dc->TextOutA(TPoint(0, 0), "a\tW", 3);
  // Looks for any pixel that is not white in a range of columns. Without tabs the text ends far
  // left of column 150; with tabs the W stands at 200 or beyond.
  auto inked = [](const Canvas& c, int from, int to) {
    for (int x = from; x < to; ++x)
      for (int y = 0; y < c.height; ++y)
        if (c.At(x, y) != kWhite) return true;
    return false;
  };
  EXPECT_FALSE(inked(plain, 150, 300)) << "the tab was expanded";
  EXPECT_TRUE(inked(tabbed, 200, 300)) << "the tab stop was not used";
}

TEST(DCText, GrayStringDrawsInsideItsRectangle) {
  Canvas canvas(100, 40, kWhite);
  TBrush black(BLACK_BRUSH);
  TRect r(10, 10, 80, 30);
  EXPECT_TRUE(canvas.dc->GrayStringA(r, "WWW", &black));
  int inside = 0, outside = 0;
  // Any pixel that is not white counts as drawn, so the check does not depend on how the grey is
  // made up. It needs some ink inside the rectangle and none outside.
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      if (canvas.At(x, y) != kWhite) (r.Contains(TPoint(x, y)) ? inside : outside)++;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(0, outside);
}

TEST(DCText, ShortenPathMeasuresInTheContext) {
  TDC dc(CreateCompatibleDC(0));
  const char* path = "C:\\Program Files\\Some Long Folder\\Another Folder\\report.txt";
  char out[PX_PATHSIZE], viaHandle[PX_PATHSIZE];
  EXPECT_STREQ(path, ShortenPath(out, path, dc, 10000));
  // The answer is the caller's own buffer. A width of 150 is too small for this path, so the
  // middle gives way to dots while the file name at the end stays whole.
  ASSERT_EQ(out, ShortenPath(out, path, dc, 150));
  ShortenPath(viaHandle, path, dc.GetHandle(), 150);
  EXPECT_STREQ(viaHandle, out);
  EXPECT_TRUE(strstr(out, "...") != nullptr) << out;
  size_t len = strlen(out);
  ASSERT_GE(len, strlen("report.txt"));
  EXPECT_STREQ("report.txt", out + len - strlen("report.txt"));
  EXPECT_LE(dc.TextExtent(out).x, 150) << out;
}

// --------------------------------------------------------------- drawing

TEST(DCDraw, DrawBitMapLimitsTheSizeOnlyWhenTheBitmapIsLargeEnough) {
  // A size of 0 means no limit in that direction, and a size beyond the bitmap's 5 by 3 is cut
  // down to it. So {3, 0} draws 3 by 3 and {0, 4} draws 5 by 3.
  struct Row {
    const char* name;
    int width, height;  // asked
    int cx, cy;         // drawn
  };
  const Row rows[] = {
      {"width and height 0", 0, 0, 5, 3}, {"larger than the bitmap", 9, 8, 5, 3},
      {"smaller", 2, 1, 2, 1},            {"exact", 5, 3, 5, 3},
      {"width only", 3, 0, 3, 3},         {"height larger only", 0, 4, 5, 3},
  };
  TBitMap red(SolidBitmap(5, 3, kRed), 1);
  for (const Row& row : rows) {
    Canvas canvas(20, 12, kWhite);
    canvas.dc->DrawBitMap(4, 2, red, SRCCOPY, row.width, row.height);
    // Every pixel of the canvas is compared, so a shifted, stretched or oversized drawing is found
    // too. For the row "smaller" only the pixels 4,2 and 5,2 may be red.
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        bool in = x >= 4 && x < 4 + row.cx && y >= 2 && y < 2 + row.cy;
        ASSERT_EQ(in ? kRed : kWhite, canvas.At(x, y)) << row.name << ": pixel " << x << "," << y;
      }
  }
  EXPECT_TRUE(Selectable(red.GetHandle())) << "the bitmap stayed selected";
}

TEST(DCDraw, DrawBitMapFormsAndRasterOperation) {
  TBitMap red(SolidBitmap(5, 3, kRed), 1);
  {
    Canvas canvas(20, 12, kWhite);
    // The right and bottom edges do not belong to the rectangle: it covers columns 1 to 3 and rows
    // 1 and 2, so 3,2 is the last red pixel.
    canvas.dc->DrawBitMap(TRect(1, 1, 4, 3), red);  // 3 x 2
    EXPECT_EQ(kRed, canvas.At(3, 2));
    EXPECT_EQ(kWhite, canvas.At(4, 2));
    EXPECT_EQ(kWhite, canvas.At(3, 3));
  }
  {
    Canvas canvas(20, 12, kWhite);
    canvas.dc->DrawBitMap(TPoint(1, 1), &red, SRCCOPY, TPoint(2, 2));  // whole
    EXPECT_EQ(kRed, canvas.At(5, 3));
    EXPECT_EQ(kWhite, canvas.At(6, 3));
  }
  {
    Canvas canvas(20, 12, kWhite);
    // SRCINVERT combines source and target by exclusive or. Red over white clears the red channel
    // and leaves the other two, which gives 0, 255, 255.
    canvas.dc->DrawBitMap(0, 0, red, SRCINVERT);
    EXPECT_EQ(RGB(0, 255, 255), canvas.At(0, 0));
  }
  {
    Canvas canvas(20, 12, kWhite);
    TBitMap none;
    // A bitmap object without a handle and a null pointer must both be accepted and draw nothing.
    canvas.dc->DrawBitMap(0, 0, none);
    canvas.dc->DrawBitMap(0, 0, (const TBitMap*)0);
    EXPECT_EQ(kWhite, canvas.At(0, 0));
  }
}

TEST(DCDraw, PaintShadowDrawsRaisedOrSunkenFrames) {
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
  ASSERT_NE(light, dark);
  struct Row {
    const char* name;
    int sunken;
    COLORREF leftTop, rightBottom;
  };
  const Row rows[] = {{"raised", 0, light, dark}, {"sunken", 1, dark, light}};
  // The frame is drawn on the right and bottom coordinates themselves, so it covers columns 2 to
  // 12 and rows 3 to 9, one more each way than a filled rectangle would.
  const TRect r(2, 3, 12, 9);
  for (const Row& row : rows) {
    Canvas canvas(20, 20, RGB(1, 2, 3));
    HGDIOBJ initial = GetCurrentObject(canvas.dc->GetHandle(), OBJ_PEN);
    canvas.dc->PaintShadow(r, row.sunken);
    EXPECT_EQ(row.leftTop, canvas.At(r.left, 6)) << row.name << ": left";
    EXPECT_EQ(row.leftTop, canvas.At(7, r.top)) << row.name << ": top";
    // Two corners are shared by both colours. The bottom left one belongs to the left and top
    // lines, the top right one to the right and bottom lines.
    EXPECT_EQ(row.leftTop, canvas.At(r.left, r.bottom)) << row.name << ": start point";
    EXPECT_EQ(row.rightBottom, canvas.At(r.right, 6)) << row.name << ": right";
    EXPECT_EQ(row.rightBottom, canvas.At(7, r.bottom)) << row.name << ": bottom";
    EXPECT_EQ(row.rightBottom, canvas.At(r.right, r.top)) << row.name << ": top right";
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(7, 6)) << row.name << ": inside";
    // PaintShadow needs pens of its own, and neither the system's pen nor the library's record may
    // show them afterwards.
    EXPECT_EQ(initial, GetCurrentObject(canvas.dc->GetHandle(), OBJ_PEN)) << row.name;
    EXPECT_EQ(nullptr, canvas.dc->GetPen()) << row.name;
  }
  // A library pen the caller selected stays selected.
  Canvas canvas(20, 20, kWhite);
  TPen mine(kRed, PS_SOLID, 1);
  canvas.dc->Select(mine);
  canvas.dc->PaintShadow(r, 1);
  EXPECT_EQ(&mine, canvas.dc->GetPen());
  EXPECT_EQ((HGDIOBJ)mine.GetHandle(), GetCurrentObject(canvas.dc->GetHandle(), OBJ_PEN));
}

TEST(DCDraw, WhiteOutAndBlackOut) {
  Canvas canvas(10, 10, RGB(9, 9, 9));
  canvas.dc->WhiteOut(TRect(0, 0, 5, 10));
  canvas.dc->BlackOut(TRect(5, 0, 10, 10));
  // Columns 4 and 5 are where the two rectangles meet. The right edge is left out, so column 4 is
  // the last white one and column 5 the first black.
  EXPECT_EQ(kWhite, canvas.At(4, 9));
  EXPECT_EQ(kBlack, canvas.At(5, 0));
}

// --------------------------------------------------------- memory contexts

TEST(MemDC, AMonochromeContextGetsAOneBitBitmap) {
  TCrtDC display;
  const int screenBits = display.GetCaps(BITSPIXEL);
  struct Row {
    const char* name;
    int mono;
    int bits;
  };
  const Row rows[] = {{"monochrome", 1, 1}, {"colour", 0, screenBits}};
  for (const Row& row : rows) {
    HBITMAP own;
    {
      TMemDC mem(&display, TRect(0, 0, 10, 5), row.mono);
      BITMAP bm = SelectedBitmap(mem.GetHandle());
      EXPECT_EQ(row.bits, bm.bmBitsPixel) << row.name;
      EXPECT_EQ(10, bm.bmWidth) << row.name;
      EXPECT_EQ(5, bm.bmHeight) << row.name;
      // Noted while the context lives, to check afterwards that the bitmap it made for itself was
      // deleted with it.
      own = mem.bmOwn.GetHandle();
      EXPECT_EQ((HGDIOBJ)own, GetCurrentObject(mem.GetHandle(), OBJ_BITMAP)) << row.name;
    }
    EXPECT_FALSE(Alive(own)) << row.name << ": own bitmap kept";
  }
  // Without a context the screen's format.
  TMemDC alone(0, TRect(0, 0, 3, 3), 0);
  EXPECT_EQ(screenBits, SelectedBitmap(alone.GetHandle()).bmBitsPixel);
}

TEST(MemDC, ARectangleContextDrawsInTheTargetsCoordinates) {
  Canvas canvas(40, 30, kWhite);
  // The bitmap is just 20 by 12 pixels, the size of the rectangle. The window origin is set to
  // 100,50, so drawing code can go on using the target's coordinates and 100,50 falls on pixel
  // 0,0.
  TMemDC mem(canvas.dc, TRect(100, 50, 120, 62), 0);
  EXPECT_EQ(TPoint(100, 50), mem.WindowOrg());
  BITMAP bm = SelectedBitmap(mem.GetHandle());
  EXPECT_EQ(20, bm.bmWidth);
  EXPECT_EQ(12, bm.bmHeight);
  // A new bitmap has no defined contents, so it is filled before any pixel is compared.
  mem.WhiteOut(TRect(100, 50, 120, 62));
  // The bitmap drawn at logical (104, 52) lands at pixel (4, 2) and keeps
  // its size.
  TBitMap red(SolidBitmap(5, 3, kRed), 1);
  mem.DrawBitMap(104, 52, red);
  EXPECT_EQ(kRed, mem.Pixel(104, 52));
  EXPECT_EQ(kRed, mem.Pixel(108, 54));
  EXPECT_EQ(kWhite, mem.Pixel(109, 52));
  EXPECT_EQ(kWhite, mem.Pixel(104, 55));
  // With the origin at 0,0 logical and pixel coordinates are the same, so this reads the pixel
  // itself: 104 - 100 gives 4 and 52 - 50 gives 2.
  mem.WindowOrg(TPoint(0, 0));
  EXPECT_EQ(kRed, mem.Pixel(4, 2));
  EXPECT_EQ(kWhite, mem.Pixel(3, 2));
}

TEST(MemDC, SizeIsConvertedAndTheMappingModeCopied) {
  TDC source(CreateCompatibleDC(0));
  source.MapMode(MM_LOMETRIC);
  // In this mode a unit is a tenth of a millimetre and y grows upwards, so the lower edge is
  // negative.
  TRect r(0, 0, 254, -127);  // 25.4 by 12.7 millimetres
  POINT corners[2] = {{0, 0}, {254, -127}};
  // Lets the system turn the corners into pixels as the reference for the bitmap's size. The
  // direction of y flips on the way, which is why the differences are compared without their sign.
  LPtoDP(source.GetHandle(), corners, 2);
  TMemDC mem(&source, r, 0);
  EXPECT_EQ(MM_LOMETRIC, mem.MapMode());
  BITMAP bm = SelectedBitmap(mem.GetHandle());
  EXPECT_EQ(abs(corners[1].x - corners[0].x), bm.bmWidth);
  EXPECT_EQ(abs(corners[1].y - corners[0].y), bm.bmHeight);
  EXPECT_GT(bm.bmWidth, 10);

  TMemDC copied(&source);
  EXPECT_EQ(MM_LOMETRIC, copied.MapMode());
  TBitMap given(SolidBitmap(3, 3, kRed), 1);
  // The mapping mode is taken over when just a context is given, but with a bitmap passed in the
  // new context stays in pixels.
  TMemDC withBitmap(&source, &given);
  EXPECT_EQ(MM_TEXT, withBitmap.MapMode());
  EXPECT_EQ((HGDIOBJ)given.GetHandle(), GetCurrentObject(withBitmap.GetHandle(), OBJ_BITMAP));
}

TEST(MemDC, SelectedBitmapsAreFreeAfterwards) {
  TBitMap first(SolidBitmap(3, 3, kRed), 1), second(SolidBitmap(4, 4, kBlack), 1);
  HBITMAP own;
  {
    TMemDC mem(0, TRect(0, 0, 6, 6), 0);
    own = mem.bmOwn.GetHandle();
    // For bitmaps Select answers the handle that was in the context before, not a library object
    // as for pens. The first answer is therefore the bitmap that the context made for itself.
    EXPECT_EQ(own, mem.Select(first));
    EXPECT_EQ(first.GetHandle(), mem.Select(second));
    EXPECT_FALSE(Selectable(second.GetHandle()));
    // None puts back the bitmap the context was made with (one pixel, one
    // bit), the one before even its own.
    EXPECT_EQ(second.GetHandle(), mem.Select((TBitMap*)0));
    BITMAP made = SelectedBitmap(mem.GetHandle());
    EXPECT_EQ(1, made.bmWidth);
    EXPECT_EQ(1, made.bmBitsPixel);
    EXPECT_TRUE(Selectable(second.GetHandle()));
    // Leaves the second bitmap selected when the block ends, so the checks below show that the
    // destructor frees it and still deletes the context's own bitmap, which is not selected at
    // that moment.
    mem.Select(first);
    mem.Select(second);
  }
  EXPECT_FALSE(Alive(own)) << "own bitmap kept";
  EXPECT_TRUE(Selectable(first.GetHandle()));
  EXPECT_TRUE(Selectable(second.GetHandle()));
  {
    // The same must hold for a bitmap that came in through the constructor and not through Select.
    TMemDC mem(0, &first);
    EXPECT_EQ((HGDIOBJ)first.GetHandle(), GetCurrentObject(mem.GetHandle(), OBJ_BITMAP));
  }
  EXPECT_TRUE(Selectable(first.GetHandle()));
}
