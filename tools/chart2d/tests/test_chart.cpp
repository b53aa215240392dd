// The chart layer drawn into a memory bitmap: each set's points in its
// colour where the data says, the threshold marker only when switched on,
// the labels and text areas kept; the properties it does not draw by are
// kept as given; the chart window attaches and paints.
#include <gtest/gtest.h>

#include "chart2d.h"

namespace {

// A 32-bit memory bitmap to draw into and read back.
struct TBitmap {
  TBitmap(int width, int height) : width(width), height(height) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    // The negative height stores rows from the top down, so row y starts at bits[y * width];
    // 32-bit rows need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~TBitmap() {
    // A bitmap cannot be deleted while selected into a DC, so the original one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    // GDI may batch its drawing; without the flush the bits could be read before it lands.
    GdiFlush();
    DWORD pixel = bits[y * width + x];
    // The pixel holds red in its high byte and a COLORREF in its low one: 0x00FF8C00 becomes
    // 0x00008CFF.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD* bits = nullptr;
};

TEST(ChartTest, PointsOfEachSetInItsColour) {
  XrtHandle chart = XrtCreate();
  XrtData data = XrtMakeData(2, 2, 0, 1);
  XrtGenDataAppendPt(data, 0, 0, 20);
  XrtGenDataAppendPt(data, 0, 60, 50);
  XrtGenDataAppendPt(data, 1, 120, 80);
  XrtSetValues(chart, XRT_DATA, (const void*)data);
  TBitmap bitmap(600, 400);
  RECT all = {0, 0, 600, 400};
  ASSERT_TRUE(XrtDrawToDC(chart, bitmap.dc, 3, 4, 0, 0, 600, 400));
  struct {
    int set;
    double x, y;
  } points[] = {{0, 0, 20}, {0, 60, 50}, {1, 120, 80}};
  for (const auto& point : points) {
    POINT at;
    // Without labels the plot spans 50 to 580 across and 48 to 365 down. The point (60, 50) is
    // halfway on both axes and maps to pixel (315, 206), the centre of its 5-pixel square.
    ASSERT_TRUE(XrtMapPoint(chart, all, point.x, point.y, &at));
    EXPECT_EQ(XrtSetColor(point.set), bitmap.At(at.x, at.y)) << point.x;
  }
  // Higher loads lie higher, later times further right.
  POINT low, high;
  XrtMapPoint(chart, all, 0, 20, &low);
  XrtMapPoint(chart, all, 120, 80, &high);
  // Pixel rows count downwards, so the higher load has the smaller y.
  EXPECT_LT(high.y, low.y);
  EXPECT_GT(high.x, low.x);
  // The chart only points at the data, so destroying the chart would not free it.
  XrtDestroyData(data, 1);
  XrtDestroy(chart);
}

TEST(ChartTest, ThresholdMarkerOnlyWhenSwitchedOn) {
  for (long on : {1L, 0L}) {
    XrtHandle chart = XrtCreate();
    XrtSetValues(chart, XRT_DATA_AREA_COLOR, (long)RGB(255, 255, 255));
    XrtSetValues(chart, XRT_THRESHOLD_SHOW, on);
    XrtSetValues(chart, XRT_THRESHOLD_VALUE, 70.0);
    TBitmap bitmap(600, 400);
    RECT all = {0, 0, 600, 400};
    XrtDrawToDC(chart, bitmap.dc, 3, 4, 0, 0, 600, 400);
    RECT plot = XrtPlotRect(chart, all);
    POINT at;
    // With no data x runs from 0 to 1, putting 0.5 in the middle; 70 on the 0 to 100 scale lands
    // on row 143.
    ASSERT_TRUE(XrtMapPoint(chart, all, 0.5, 70.0, &at));
    COLORREF across = bitmap.At((plot.left + plot.right) / 2, at.y);
    if (on)
      EXPECT_EQ(RGB(255, 140, 0), across);
    else
      EXPECT_EQ(RGB(255, 255, 255), across);
    XrtDestroy(chart);
  }
}

TEST(ChartTest, LabelsTextsAndPropertiesKept) {
  XrtHandle chart = XrtCreate();
  XrtSetNthSetLabel(chart, 1, "CP2");
  EXPECT_EQ("CP2", XrtGetNthSetLabel(chart, 1));
  EXPECT_EQ("", XrtGetNthSetLabel(chart, 0));
  XrtTextDesc empty;
  // A text without lines is refused with 0, so the title below becomes number 1.
  EXPECT_EQ(0, XrtTextCreate(chart, &empty));
  XrtTextDesc title;
  title.x = 130, title.y = 28;
  title.lines = {"Started: 2026-12-25 10:00"};
  // The chart takes this font over and deletes it in XrtDestroy, so the test does not.
  title.font = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "");
  title.background = 0xDDCCBB;
  EXPECT_EQ(1, XrtTextCreate(chart, &title));
  XrtTextDesc read;
  // Indexes here start at 0, while XrtTextCreate returned 1 for the same text.
  ASSERT_TRUE(XrtTextGet(chart, 0, &read));
  EXPECT_EQ(130, read.x);
  EXPECT_EQ(28, read.y);
  EXPECT_EQ("Started: 2026-12-25 10:00", read.lines[0]);
  // The area's background shows at its position.
  TBitmap bitmap(600, 400);
  XrtDrawToDC(chart, bitmap.dc, 3, 4, 0, 0, 600, 400);
  // With no window the chart is 600 by 400, so this drawing is unscaled and the pixel lies one in
  // from the text's corner at (130, 28).
  EXPECT_EQ((COLORREF)0xDDCCBB, bitmap.At(131, 29));
  // Numbers it does not draw by are kept as given, doubles apart.
  XrtSetValues(chart, 17152, 3L);
  XrtSetValues(chart, 1812, 100.0);
  long number = 0;
  double value = 0;
  EXPECT_TRUE(XrtGetValues(chart, 17152, &number));
  EXPECT_EQ(3, number);
  EXPECT_TRUE(XrtGetValues(chart, 1812, &value));
  EXPECT_EQ(100.0, value);
  // Longs and doubles are stored apart, so a number set as a double is not found as a long.
  EXPECT_FALSE(XrtGetValues(chart, 1812, &number));
  XrtSetPropString(chart, XRT_AXIS_FONT, "Arial,8");
  EXPECT_EQ("Arial,8", XrtGetPropString(chart, XRT_AXIS_FONT));
  XrtDestroy(chart);
}

TEST(ChartTest, RemovingPointsAndSetsOutOfRange) {
  XrtData data = XrtMakeData(2, 1, 0, 1);
  EXPECT_EQ(0, XrtGenDataRemovePt(data, 0, 0));
  // The data has one set, number 0, so set 1 is refused and nothing is added.
  EXPECT_EQ(0, XrtGenDataAppendPt(data, 1, 0, 0));
  XrtGenDataAppendPt(data, 0, 1, 2);
  XrtGenDataAppendPt(data, 0, 3, 4);
  EXPECT_EQ(1, XrtGenDataRemovePt(data, 0, 0));
  ASSERT_EQ(1u, XrtDataPoints(data, 0).size());
  // Removing index 0 moves the later point (3, 4) into its place.
  EXPECT_EQ(3.0, XrtDataPoints(data, 0)[0].first);
  XrtDestroyData(data, 1);
}

TEST(ChartTest, WindowOfTheClassAttachesItsChart) {
  CWnd parent;
  RECT rect = {0, 0, 300, 200};
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, rect, nullptr, 0));
  CChart2D chart;
  ASSERT_TRUE(chart.Create("", WS_CHILD | WS_VISIBLE, rect, &parent, 14131));
  EXPECT_EQ(14131, chart.GetDlgCtrlID());
  char name[64] = "";
  GetClassNameA(chart.m_hWnd, name, sizeof name);
  EXPECT_STREQ("OlectraChart2D", name);
  ASSERT_NE(nullptr, chart.GetChart());
  UpdateWindow(chart.m_hWnd);
  chart.DestroyWindow();
  // The wrapper drops its handle along with the chart, so nothing stale can be fetched afterwards.
  EXPECT_EQ(nullptr, chart.GetChart());
  parent.DestroyWindow();
}

}  // namespace
