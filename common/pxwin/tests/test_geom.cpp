// Points and rectangles of panelux32.
#include <gtest/gtest.h>

#include "pxgeom.h"
#include "pxwnd.h"

namespace {

// Formats a rectangle as text, so that one string comparison covers all four fields and a failure
// prints both rectangles in full. The longest result, four 11-character numbers plus brackets and
// separators, takes 53 bytes with its terminator and fits the buffer.
std::string Str(const RECT& r) {
  char buf[80];
  wsprintfA(buf, "(%d, %d, %d, %d)", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
  return buf;
}

// The point overload, chosen by argument type. Two 11-character numbers need at most 27 bytes with
// the terminator.
std::string Str(const POINT& p) {
  char buf[40];
  wsprintfA(buf, "(%d, %d)", (int)p.x, (int)p.y);
  return buf;
}

// Compares all four fields, so that two empty rectangles of different
// placement are not taken as equal (EqualRect would say they are not, but
// a failure should still show both).
#define EXPECT_RECT(expected, actual, row) \
  EXPECT_EQ(Str(expected), Str(actual)) << "row: " << (row)
#define EXPECT_POINT(expected, actual, row) \
  EXPECT_EQ(Str(expected), Str(actual)) << "row: " << (row)

}  // namespace

// --- Edge cases of the library's conventions ---

TEST(GeomEdge, CaptureClampsIntoExclusiveEdges) {
  // The right and bottom edges lie outside the rectangle, so the nearest captured point is (10 -
  // 1, 20 - 1).
  TPoint p(100, 100);
  TRect(0, 0, 10, 20).Capture(p);
  EXPECT_POINT(TPoint(9, 19), p, "far outside");
}

// Center is half the extent, relative to the rectangle's own corner: (20 - 10) / 2 = 5 and (30 -
// 10) / 2 = 10. Middle is the absolute point, (10 + 20) / 2 = 15 and (10 + 30) / 2 = 20. The
// rectangle is placed away from the origin because the two would agree at (0, 0).
TEST(GeomEdge, CenterIsOffsetAndMiddleIsPoint) {
  TRect r(10, 10, 20, 30);
  EXPECT_POINT(TPoint(5, 10), r.Center(), "Center");
  EXPECT_POINT(TPoint(15, 20), r.Middle(), "Middle");
}

TEST(GeomEdge, RectFromTwoLineText) {
  EXPECT_RECT(TRect(0, 0, 4, 2), TRect("ab\ncdef"), "2 and 4 characters");
}

// The two forms are different operations, not the usual before and after values. Prefix moves each
// edge outward (or inward for --), while postfix shifts the whole rectangle by one and keeps its
// size. Swapping one for the other in calling code changes the geometry.
TEST(GeomEdge, PrefixIncrementGrowsPostfixMoves) {
  TRect a(0, 0, 10, 10);
  ++a;
  EXPECT_RECT(TRect(-1, -1, 11, 11), a, "prefix ++");
  TRect b(0, 0, 10, 10);
  b++;
  EXPECT_RECT(TRect(1, 1, 11, 11), b, "postfix ++");
  TRect c(0, 0, 10, 10);
  --c;
  EXPECT_RECT(TRect(1, 1, 9, 9), c, "prefix --");
  TRect d(0, 0, 10, 10);
  d--;
  EXPECT_RECT(TRect(-1, -1, 9, 9), d, "postfix --");
}

TEST(GeomEdge, NullWindowCoversScreen) {
  TRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // Without these checks, failed metrics of 0 would let an empty rectangle pass as the screen.
  ASSERT_GT(screen.right, 0);
  ASSERT_GT(screen.bottom, 0);
  // The casts pick the overload, since a bare 0 would not say whether a window handle or a window
  // object is meant.
  EXPECT_RECT(screen, TRect((HWND)0), "HWND 0");
  EXPECT_RECT(screen, TRect((TWin*)0), "TWin null");
  // Starts from four nonzero, distinct values, so an assignment that skips left or top shows up.
  TRect r(1, 2, 3, 4);
  r = (HWND)0;
  EXPECT_RECT(screen, r, "assigned HWND 0");
}

// --- TPoint ---

TEST(Point, OperatorsTable) {
  // Each lambda captures nothing and so converts to a plain function pointer. It takes its point
  // by value, so every row starts from a fresh (10, 20). The postfix rows expect the changed
  // value, (11, 21) and (9, 19), because these operators return the point after the step and not a
  // copy from before it.
  struct Row {
    const char* name;
    TPoint (*op)(TPoint);
    TPoint expected;
  } rows[] = {
      {"+ point", [](TPoint p) { return p + TPoint(3, -4); }, TPoint(13, 16)},
      {"- point", [](TPoint p) { return p - TPoint(3, -4); }, TPoint(7, 24)},
      {"+= point", [](TPoint p) { return p += TPoint(-11, 1); }, TPoint(-1, 21)},
      {"-= point", [](TPoint p) { return p -= TPoint(-11, 1); }, TPoint(21, 19)},
      {"+= int", [](TPoint p) { return p += 5; }, TPoint(15, 25)},
      {"-= int", [](TPoint p) { return p -= 15; }, TPoint(-5, 5)},
      {"*= int", [](TPoint p) { return p *= -3; }, TPoint(-30, -60)},
      {"/= int", [](TPoint p) { return p /= 3; }, TPoint(3, 6)},
      {"/= int negative truncates", [](TPoint p) { return p /= -4; }, TPoint(-2, -5)},
      {"prefix ++", [](TPoint p) { return ++p; }, TPoint(11, 21)},
      {"postfix ++", [](TPoint p) { return p++; }, TPoint(11, 21)},
      {"prefix --", [](TPoint p) { return --p; }, TPoint(9, 19)},
      {"postfix --", [](TPoint p) { return p--; }, TPoint(9, 19)},
  };
  for (const Row& row : rows)
    EXPECT_POINT(row.expected, row.op(TPoint(10, 20)), row.name);
}

// Comparing addresses proves that both forms return a reference to the operand. A conventional
// postfix operator returning a temporary would not even compile here.
TEST(Point, IncrementReturnsThePointItself) {
  TPoint p(1, 2);
  EXPECT_EQ(&p, &(p++));
  EXPECT_EQ(&p, &(++p));
  EXPECT_EQ(&p, &(p--));
  EXPECT_EQ(&p, &(--p));
  EXPECT_POINT(TPoint(1, 2), p, "after two up and two down");
  // Compound operators chain on the same object.
  (p += 1) *= 10;
  // (1, 2) + 1 gives (2, 3), and times 10 gives (20, 30). Had += returned a copy, p would have
  // stayed at (2, 3).
  EXPECT_POINT(TPoint(20, 30), p, "chained");
}

TEST(Point, EqualityAndSet) {
  POINT raw = {7, -8};
  TPoint p;
  EXPECT_POINT(TPoint(0, 0), p, "default");
  p.Set(raw);
  EXPECT_TRUE(p == raw);
  EXPECT_FALSE(p != raw);
  // This point differs from raw only in y and the next only in x, so a comparison that looked at
  // one coordinate would fail one of the two checks.
  EXPECT_TRUE(p != TPoint(7, 8));
  EXPECT_TRUE(p != TPoint(-7, -8));
}

TEST(Point, TextMetricScalesCellsToPixels) {
  TEXTMETRICA tm = {};
  tm.tmAveCharWidth = 7;
  tm.tmHeight = 13;
  tm.tmMaxCharWidth = 99;  // must not be used
  TPoint p(3, 2);
  p *= tm;
  // Width scales x and height scales y: 3 * 7 = 21 and 2 * 13 = 26.
  EXPECT_POINT(TPoint(21, 26), p, "cells (3, 2)");
}

// The low word holds x and the high word y, each a signed 16-bit value. In 0x8000FFFE the low word
// FFFE becomes -2 and the high word 8000 becomes -32768. Without sign extension they would read
// 65534 and 32768.
TEST(Point, FromPackedPointSignExtends) {
  struct Row {
    DWORD packed;
    TPoint expected;
  } rows[] = {
      {0x0000FFFF, TPoint(-1, 0)},
      {0xFFFF0000, TPoint(0, -1)},
      {0x8000FFFE, TPoint(-2, -32768)},
      {0x7FFF8000, TPoint(-32768, 32767)},
      {0x00140005, TPoint(5, 20)},
      {(DWORD)MAKELPARAM(-5, 7), TPoint(-5, 7)},
  };
  for (const Row& row : rows) {
    char name[16];
    wsprintfA(name, "0x%08lX", row.packed);
    // Each value goes in by the constructor and by Set, as both must unpack the words alike.
    TPoints s(row.packed);
    EXPECT_POINT(row.expected, TPoint(s), name);
    TPoints t;
    t.Set(row.packed);
    EXPECT_POINT(row.expected, TPoint(t), name);
  }
}

// Only the low 16 bits of each coordinate survive. 0x12345 loses its leading 1, and -70000 becomes
// -70000 + 65536 = -4464. Widening back does not restore the lost bits.
TEST(Point, PackedPointCutsTo16Bits) {
  TPoints s(TPoint(0x12345, -70000));
  EXPECT_EQ(0x2345, s.x);
  EXPECT_EQ((short)(-70000 & 0xFFFF), s.y);
  EXPECT_POINT(TPoint(0x2345, -4464), TPoint(s), "cut then widened");
  s.Set(-3, 4);
  EXPECT_POINT(TPoint(-3, 4), TPoint(s), "Set(x, y)");
}

TEST(Point, PackedRoundTrip) {
  // All values lie within the signed 16-bit range, including both of its ends, which is the
  // condition for a lossless round trip.
  const TPoint pts[] = {TPoint(0, 0), TPoint(-1, 1), TPoint(32767, -32768), TPoint(-300, 400)};
  for (const TPoint& p : pts)
    EXPECT_POINT(p, TPoint(TPoints(p)), Str(p));
}

// --- TRect construction and accessors ---

TEST(Rect, FromText) {
  // Width is the longest line in characters and height is the number of newlines plus one, so
  // "a\n" has two lines and "\n\n" has three. Null and empty text are the exception: they give
  // height 0, not 1.
  struct Row {
    const char* text;
    TRect expected;
  } rows[] = {
      {nullptr, TRect(0, 0, 0, 0)},
      {"", TRect(0, 0, 0, 0)},
      {"abc", TRect(0, 0, 3, 1)},
      {"ab\ncdef", TRect(0, 0, 4, 2)},
      {"abcd\nx\nyz", TRect(0, 0, 4, 3)},
      {"a\n", TRect(0, 0, 1, 2)},
      {"\n\n", TRect(0, 0, 0, 3)},
      {"\nlonger line", TRect(0, 0, 11, 2)},
  };
  for (const Row& row : rows) {
    const char* name = row.text ? row.text : "(null)";
    EXPECT_RECT(row.expected, TRect(row.text), name);
    // Begins with nonzero fields so that the assignment has to overwrite all four, even for null
    // text.
    TRect assigned(9, 9, 99, 99);
    assigned = row.text;
    EXPECT_RECT(row.expected, assigned, name);
  }
}

// The packed rectangle keeps four signed 16-bit fields. In the last check 70000 - 65536 = 4464,
// 65535 turns into -1, 65536 into 0 and 65537 into 1.
TEST(Rect, FromRectsSignExtendsAndRoundTrips) {
  TRects s(-1, -32768, 32767, 5);
  EXPECT_RECT(TRect(-1, -32768, 32767, 5), TRect(s), "from TRects");
  const TRect rects[] = {TRect(0, 0, 0, 0), TRect(-10, -20, 30, 40),
                         TRect(-32768, -32768, 32767, 32767)};
  for (const TRect& r : rects) {
    EXPECT_RECT(r, TRect(TRects(r)), Str(r));
    TRect assigned;
    assigned = TRects(r);
    EXPECT_RECT(r, assigned, Str(r));
  }
  // Out-of-range values are cut to 16 bits.
  EXPECT_RECT(TRect(4464, -1, 0, 1), TRect(TRects(TRect(70000, 65535, 65536, 65537))), "cut");
}

TEST(Rect, FromPaintContext) {
  // Everything but rcPaint stays zero, so the expected numbers can come only from the paint
  // rectangle.
  PAINTSTRUCT ps = {};
  ps.rcPaint.left = 3;
  ps.rcPaint.top = 4;
  ps.rcPaint.right = 50;
  ps.rcPaint.bottom = 60;
  EXPECT_RECT(TRect(3, 4, 50, 60), TRect(ps), "constructed");
  TRect r;
  r = ps;
  EXPECT_RECT(TRect(3, 4, 50, 60), r, "assigned");
}

TEST(Rect, Accessors) {
  TRect r(10, 20, 30, 50);
  EXPECT_EQ(10, r.Left());
  EXPECT_EQ(20, r.Top());
  EXPECT_EQ(30, r.Right());
  EXPECT_EQ(50, r.Bottom());
  EXPECT_EQ(20, r.Width());
  EXPECT_EQ(30, r.Height());
  EXPECT_POINT(TPoint(10, 20), r.Org(), "Org");
  EXPECT_POINT(TPoint(30, 50), r.End(), "End");
  EXPECT_POINT(TPoint(20, 30), r.Extent(), "Extent");
  EXPECT_POINT(TPoint(30, 20), r.TopRight(), "TopRight");
  EXPECT_POINT(TPoint(10, 50), r.BottomLeft(), "BottomLeft");

  // These overloads with an argument are the setters of the getters above. Width, Height and
  // Extent hold the top-left corner and move the opposite edges, for example Width(5) sets right
  // to 10 + 5. The single-edge setters move nothing else and do not reorder: Right(-3) leaves
  // right below left.
  struct Row {
    const char* name;
    void (*op)(TRect&);
    TRect expected;
  } rows[] = {
      {"Width(5) keeps left", [](TRect& x) { x.Width(5); }, TRect(10, 20, 15, 50)},
      {"Height(7) keeps top", [](TRect& x) { x.Height(7); }, TRect(10, 20, 30, 27)},
      {"Org sets top-left only", [](TRect& x) { x.Org(TPoint(0, 1)); }, TRect(0, 1, 30, 50)},
      {"End sets bottom-right", [](TRect& x) { x.End(TPoint(40, 41)); }, TRect(10, 20, 40, 41)},
      {"Extent moves right and bottom", [](TRect& x) { x.Extent(TPoint(1, 2)); },
       TRect(10, 20, 11, 22)},
      {"Left", [](TRect& x) { x.Left(-1); }, TRect(-1, 20, 30, 50)},
      {"Top", [](TRect& x) { x.Top(-2); }, TRect(10, -2, 30, 50)},
      {"Right", [](TRect& x) { x.Right(-3); }, TRect(10, 20, -3, 50)},
      {"Bottom", [](TRect& x) { x.Bottom(-4); }, TRect(10, 20, 30, -4)},
      {"Set two points", [](TRect& x) { x.Set(TPoint(1, 2), TPoint(3, 4)); }, TRect(1, 2, 3, 4)},
      {"Clear", [](TRect& x) { x.Clear(); }, TRect(0, 0, 0, 0)},
  };
  for (const Row& row : rows) {
    TRect x(10, 20, 30, 50);
    row.op(x);
    EXPECT_RECT(row.expected, x, row.name);
  }
}

TEST(Rect, HalvingIsArithmeticShift) {
  // A division would round towards zero and give -1.
  EXPECT_POINT(TPoint(-2, -2), TRect(-3, -3, 0, 0).Middle(), "Middle of negatives");
  // Shifting rounds down, so -3 becomes -2 and -5 becomes -3, where division would give -1 and -2.
  EXPECT_POINT(TPoint(-2, -3), TRect(0, 0, -3, -5).Center(), "Center of reversed rect");
  EXPECT_POINT(TPoint(2, 2), TRect(0, 0, 5, 5).Center(), "odd extent");
}

// Each coordinate is clamped on its own, as the mixed row shows: x rises to the left edge, -5,
// while y drops to 20 - 1 = 19. The rectangle must have a positive size for the closing Contains
// check to hold.
TEST(Rect, CaptureTable) {
  struct Row {
    const char* name;
    TPoint in;
    TPoint expected;
  } rows[] = {
      {"inside stays", TPoint(3, 4), TPoint(3, 4)},
      {"on left/top edge stays", TPoint(-5, -6), TPoint(-5, -6)},
      {"on right/bottom edge moves in", TPoint(10, 20), TPoint(9, 19)},
      {"far right and below", TPoint(100, 100), TPoint(9, 19)},
      {"left and above", TPoint(-50, -60), TPoint(-5, -6)},
      {"mixed", TPoint(-50, 200), TPoint(-5, 19)},
  };
  const TRect r(-5, -6, 10, 20);
  for (const Row& row : rows) {
    TPoint p = row.in;
    TPoint& back = r.Capture(p);
    // Capture changes the caller's point in place and returns a reference to that same point.
    EXPECT_EQ(&p, &back) << row.name;
    EXPECT_POINT(row.expected, p, row.name);
    EXPECT_TRUE(r.Contains(p)) << row.name;
  }
}

// The axes are put in order independently: (10, 0, 0, 5) swaps only left and right. Rectangles
// already in order, and ones of zero size, come back unchanged.
TEST(Rect, Normalize) {
  struct Row {
    TRect in;
    TRect expected;
  } rows[] = {
      {TRect(10, 20, 0, 5), TRect(0, 5, 10, 20)},
      {TRect(0, 5, 10, 20), TRect(0, 5, 10, 20)},
      {TRect(10, 0, 0, 5), TRect(0, 0, 10, 5)},
      {TRect(0, 5, 10, 0), TRect(0, 0, 10, 5)},
      {TRect(-1, -1, -1, -1), TRect(-1, -1, -1, -1)},
  };
  for (const Row& row : rows) {
    TRect r = row.in;
    EXPECT_EQ(&r, &r.Normalize());
    EXPECT_RECT(row.expected, r, Str(row.in));
  }
}

// The operand type decides the meaning: a point moves the rectangle, whereas an int added or
// subtracted shifts each edge outward or inward. Multiplying and dividing scale all four
// coordinates, the position included, and the result is not normalized, so /= -4 yields right -7
// below left -2. An intersection with no overlap collapses to all zeros, and a union skips an
// empty operand, which would otherwise pull the corner to -100.
TEST(Rect, OperatorsTable) {
  struct Row {
    const char* name;
    TRect (*op)(TRect);
    TRect expected;
  } rows[] = {
      {"+= point moves", [](TRect r) { return r += TPoint(5, -5); }, TRect(15, 15, 35, 45)},
      {"-= point moves", [](TRect r) { return r -= TPoint(5, -5); }, TRect(5, 25, 25, 55)},
      {"+= int grows", [](TRect r) { return r += 3; }, TRect(7, 17, 33, 53)},
      {"-= int shrinks", [](TRect r) { return r -= 3; }, TRect(13, 23, 27, 47)},
      {"*= int", [](TRect r) { return r *= 2; }, TRect(20, 40, 60, 100)},
      {"/= int", [](TRect r) { return r /= 3; }, TRect(3, 6, 10, 16)},
      {"/= negative", [](TRect r) { return r /= -4; }, TRect(-2, -5, -7, -12)},
      {"&= overlap", [](TRect r) { return r &= TRect(15, 0, 100, 30); }, TRect(15, 20, 30, 30)},
      {"&= inside", [](TRect r) { return r &= TRect(12, 22, 13, 23); }, TRect(12, 22, 13, 23)},
      {"&= disjoint is empty", [](TRect r) { return r &= TRect(40, 60, 50, 70); },
       TRect(0, 0, 0, 0)},
      {"|= disjoint", [](TRect r) { return r |= TRect(40, 60, 50, 70); }, TRect(10, 20, 50, 70)},
      {"|= contained", [](TRect r) { return r |= TRect(11, 21, 12, 22); }, TRect(10, 20, 30, 50)},
      {"|= empty ignored", [](TRect r) { return r |= TRect(-100, -100, -100, -100); },
       TRect(10, 20, 30, 50)},
      {"Inflate", [](TRect r) { return r.Inflate(1, -2); }, TRect(9, 22, 31, 48)},
  };
  for (const Row& row : rows)
    EXPECT_RECT(row.expected, row.op(TRect(10, 20, 30, 50)), row.name);
}

TEST(Rect, TextMetricScalesCellsToPixels) {
  TEXTMETRICA tm = {};
  tm.tmAveCharWidth = 7;
  tm.tmHeight = 13;
  tm.tmMaxCharWidth = 99;
  TRect r(1, 2, 3, 4);
  r *= tm;
  EXPECT_RECT(TRect(7, 26, 21, 52), r, "cells (1, 2, 3, 4)");
  // The usual use: a text's size in cells to a pixel extent.
  TRect t("ab\ncdef");
  t *= tm;
  // 4 characters * 7 = 28 wide and 2 lines * 13 = 26 high.
  EXPECT_RECT(TRect(0, 0, 28, 26), t, "text of 4 by 2 cells");
}

// A rectangle is empty as soon as one side is zero or negative, even if the other is positive.
// Contains includes the left and top edges and excludes the right and bottom ones, the same
// convention Capture follows.
TEST(Rect, SystemPredicates) {
  TRect r(0, 0, 10, 20);
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_TRUE(TRect(5, 5, 5, 9).IsEmpty());
  EXPECT_TRUE(TRect(9, 9, 5, 20).IsEmpty());
  EXPECT_TRUE(r.Contains(TPoint(0, 0)));
  EXPECT_TRUE(r.Contains(TPoint(9, 19)));
  EXPECT_FALSE(r.Contains(TPoint(10, 5)));
  EXPECT_FALSE(r.Contains(TPoint(5, 20)));
  EXPECT_TRUE(r == TRect(0, 0, 10, 20));
  EXPECT_FALSE(r != TRect(0, 0, 10, 20));
  EXPECT_TRUE(r != TRect(0, 0, 10, 21));
}

TEST(Rect, AdjustWinRectAddsFrame) {
  TRect r(100, 100, 300, 200);
  // The call turns a wanted client area into the window rectangle around it. Frame widths depend
  // on system settings, so only the direction in which each edge moves is checked.
  EXPECT_TRUE(r.AdjustWinRect(WS_OVERLAPPEDWINDOW, FALSE, 0));
  EXPECT_LT(r.left, 100);
  EXPECT_LT(r.top, 100);
  EXPECT_GT(r.right, 300);
  EXPECT_GT(r.bottom, 200);
  // A menu bar makes the frame taller, not wider.
  TRect m(100, 100, 300, 200);
  m.AdjustWinRect(WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(r.left, m.left);
  EXPECT_LT(m.top, r.top);
  // A borderless popup has no frame.
  TRect p(100, 100, 300, 200);
  p.AdjustWinRect(WS_POPUP, FALSE, 0);
  EXPECT_RECT(TRect(100, 100, 300, 200), p, "WS_POPUP");
}

// --- Rectangles of real windows ---

namespace {

// Leaves all messages to the system's default handling, so the client areas come out as the window
// styles dictate.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// Gives each test a fresh popup with two children, one plain and one bordered, at known positions.
class WindowRect : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "PxGeomTestWin";
    RegisterClassA(&wc);  // a second fixture finds it registered already
    // A popup without a border has a client area as large as the window, which makes 300 by 200
    // exact. It lacks WS_VISIBLE, so nothing appears on screen.
    top = CreateWindowExA(0, "PxGeomTestWin", "top", WS_POPUP, 10, 10, 300, 200, 0, 0,
                          GetModuleHandleA(0), 0);
    ASSERT_NE(nullptr, top);
    child = CreateWindowExA(0, "PxGeomTestWin", "child", WS_CHILD | WS_VISIBLE, 15, 25, 40,
                            30, top, (HMENU)7, GetModuleHandleA(0), 0);
    ASSERT_NE(nullptr, child);
    // The border takes its width from the inside of the 60 by 40 window, so here the window and
    // client rectangles differ.
    bordered = CreateWindowExA(0, "PxGeomTestWin", "bordered", WS_CHILD | WS_VISIBLE | WS_BORDER,
                               100, 50, 60, 40, top, (HMENU)8, GetModuleHandleA(0), 0);
    ASSERT_NE(nullptr, bordered);
  }
  // Runs even when an assertion stops SetUp, hence the check. Destroying the parent also destroys
  // its children, so they need no calls of their own.
  void TearDown() override {
    if (top)
      DestroyWindow(top);
  }
  HWND top = 0;
  HWND child = 0;
  HWND bordered = 0;
};

}  // namespace

// A client rectangle starts at (0, 0) wherever the window is. With a one-pixel border the bordered
// child would measure 60 - 2 = 58 by 40 - 2 = 38.
TEST_F(WindowRect, FromHandleIsClientRect) {
  EXPECT_RECT(TRect(0, 0, 300, 200), TRect(top), "popup");
  EXPECT_RECT(TRect(0, 0, 40, 30), TRect(child), "child");
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  EXPECT_RECT(TRect(0, 0, 60 - 2 * bx, 40 - 2 * by), TRect(bordered), "bordered child");
  TRect r;
  r = child;
  EXPECT_RECT(TRect(0, 0, 40, 30), r, "assigned");
}

TEST_F(WindowRect, FromWindowObjectIsClientRect) {
  TWin win(child, 7);
  EXPECT_RECT(TRect(0, 0, 40, 30), TRect(&win), "TWin");
  TRect r(1, 1, 1, 1);
  r = &win;
  EXPECT_RECT(TRect(0, 0, 40, 30), r, "assigned TWin");
}

// With two windows the result is the first one's client area in the second one's client
// coordinates: 15 + 40 = 55 and 25 + 30 = 55. For the bordered child it is inset on each side, so
// a one-pixel border would give (101, 51, 159, 89).
TEST_F(WindowRect, ChildInParentCoordinates) {
  EXPECT_RECT(TRect(15, 25, 55, 55), TRect(child, top), "plain child");
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  EXPECT_RECT(TRect(100 + bx, 50 + by, 160 - bx, 90 - by), TRect(bordered, top),
              "bordered child: client area inside the border");
  TWin parentWin(top, 0);
  TWin childWin(child, 7);
  EXPECT_RECT(TRect(15, 25, 55, 55), TRect(&childWin, &parentWin), "TWin pair");
  // Moving the parent does not change the child's place in it.
  SetWindowPos(top, 0, 200, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_RECT(TRect(15, 25, 55, 55), TRect(child, top), "after moving the parent");
}

// A handle that no longer names a window yields all zeros, unlike handle 0, which stands for the
// screen. The old values in r must not survive the failed lookup, and the two-window form has to
// give zeros as well, even though the parent still exists.
TEST_F(WindowRect, DestroyedWindowGivesEmptyRect) {
  DestroyWindow(child);
  TRect r(1, 2, 3, 4);
  r = child;
  EXPECT_RECT(TRect(0, 0, 0, 0), r, "stale handle");
  EXPECT_RECT(TRect(0, 0, 0, 0), TRect(child, top), "stale child");
}
