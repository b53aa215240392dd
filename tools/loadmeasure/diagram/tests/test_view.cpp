// The chart view in a test frame over a document the test fills: a log's
// points, title and average; a live diagram's first title, time base and
// updates, its threshold marker, its sets and grid columns; the time and
// load texts; the chart printed to a portrait page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lmview.h"
#include "lmshellres.h"
#include "measuretest.h"
#include "pxtest_answer.h"
#include "pxtest_peer.h"
#include "pxtest_printout.h"

namespace {

// A measurement with a value table of its own, started at 10:00.
struct TShown : TTestMeasurement {
  TShown(const char* name, int kind = MEASUREMENT_CP_LOAD) : TTestMeasurement(name, kind, 0, "RESCP1", 0) {
    // Done in the body because the table is a member and is constructed only after the base class.
    SetValueTable(&table);
  }
  void Values(std::vector<std::pair<const char*, const char*>> rows, time_t start) {
    // The start is used only while no first value exists; a later call may pass any start without
    // moving the first period.
    if (!HasFirstValue()) SetFirstPeriodStart(start);
    for (const auto& row : rows) StoreRow(row.first, row.second);
  }
  CCellDataMap table;
};

// A memory bitmap to draw a chart on, whose pixels can then be compared with expected colours.
struct TBitmap {
  TBitmap(int width, int height) : width(width) {
    dc.Attach(CreateCompatibleDC(nullptr));
    BITMAPINFO info = {};
    // The negative height puts the top row first, so pixel (x, y) is bits[y * width + x]. At 32
    // bits a pixel the rows need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    // The bitmap selected before is kept, because GDI does not delete a bitmap that is still
    // selected in a device context; the destructor puts the old one back first.
    old = dc.SelectObject(bitmap);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~TBitmap() {
    dc.SelectObject(old);
    DeleteObject(bitmap);
    // Detached, so that the destructor of the CDC does not delete the same handle a second time.
    DeleteDC(dc.Detach());
  }
  COLORREF At(int x, int y) const {
    // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    DWORD pixel = bits[y * width + x];
    // The bitmap keeps red in the high byte and a COLORREF keeps it in the low one, so the bytes
    // change places: the pixel 0x00BBCCDD is returned as 0xDDCCBB.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }
  int width;
  CDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD* bits = nullptr;
};

// Gives each test a hidden frame with a view that is already attached to an empty document. Tests
// fill the document first and then call Show, or build a view of their own in the same frame when
// they need several.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT rect = {0, 0, 600, 400};
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, rect, nullptr, 0));
    ASSERT_TRUE(view.CreateView(&frame, 1, rect));
    doc.AddView(&view);
  }
  void TearDown() override {
    // A null value deletes the entry, so a threshold written by one test is not found by the next.
    app.WriteProfileString("PR", "SPTreshold", nullptr);
    app.WriteProfileString("PR", "CPTreshold", nullptr);
  }
  void Show(std::vector<TShown*> shown) {
    // The measurements go in before the initial update, which makes one series for each of them.
    for (TShown* m : shown) doc.m_measurements.Add(m);
    view.OnInitialUpdate();
  }
  // The chart's text areas: position and first line.
  std::vector<std::pair<std::pair<int, int>, std::string>> Texts() {
    std::vector<std::pair<std::pair<int, int>, std::string>> texts;
    XrtTextDesc area;
    // XrtTextGet fails for an index past the last area, and that ends the loop.
    for (int i = 0; XrtTextGet(view.GetChart(), i, &area); ++i) texts.push_back({{area.x, area.y}, area.lines[0]});
    return texts;
  }
  std::string TextAt(int x, int y) {
    for (const auto& text : Texts())
      if (text.first == std::make_pair(x, y)) return text.second;
    // Stands for "no text area at this position", so that a missing text can be compared like any
    // other.
    return "(none)";
  }
  long Number(int property) {
    // Starts at -1, so a property for which XrtGetValues stores nothing reads as -1.
    long value = -1;
    XrtGetValues(view.GetChart(), property, &value);
    return value;
  }
  std::vector<std::pair<double, double>> Points(int set) { return XrtDataPoints(view.GetData(), set); }

  // The members are destroyed from the last to the first, so the view goes before the document and
  // the frame, and the application outlives them all.
  CWinApp app{"RavixTool diagram test"};
  CWnd frame;
  CRavixtDoc doc;
  CRavixtView view;
  time_t ten = CRavixtView::ParseTime("2026-12-25 10:00:00");
};

TEST_F(ViewTest, TimeAndLoadTexts) {
  // ParseTime answers 0 for a text it refuses; a failure here would make each later comparison
  // with this time meaningless.
  ASSERT_NE(0, ten);
  EXPECT_EQ(ten + 15 * 60 + 30, CRavixtView::ParseTime("2026-12-25 10:15:30"));
  // Only the full form down to two digits of seconds is taken. Missing seconds, a blank at the end
  // or a single digit of seconds give 0.
  for (const char* wrong : {"", "2026-12-25 10:15", "2026-12-25 10:15:00 ", "2026-12-25 10:15:0"})
    EXPECT_EQ(0, CRavixtView::ParseTime(wrong)) << wrong;
  struct {
    const char* text;
    int value;
  } loads[] = {{"42", 42}, {"  42.7", 42}, {"-5", -5}, {"+7x", 7}, {"abc", 0}, {"", 0}, {" .5", 0}};
  for (const auto& load : loads) EXPECT_EQ(load.value, CRavixtView::LoadValue(load.text)) << load.text;
}

TEST_F(ViewTest, ChartMadeAndFollowsTheView) {
  ASSERT_NE(nullptr, view.GetChart());
  // The same colour is looked for on the paper in WideChartOnAPortraitPage.
  EXPECT_EQ(0xDDCCBB, Number(512));
  EXPECT_EQ(1, Number(XRT_TIME_UNIT));
  EXPECT_EQ("Arial,8", XrtGetPropString(view.GetChart(), 2048));
  view.MoveWindow(0, 0, 500, 300);
  RECT client;
  ::GetClientRect(::GetDlgItem(view.m_hWnd, 14131), &client);
  EXPECT_EQ(500, client.right);
  // At a width of 90 the chart is not resized, so its window keeps the 500 of the step before.
  view.MoveWindow(0, 0, 90, 300);
  ::GetClientRect(::GetDlgItem(view.m_hWnd, 14131), &client);
  EXPECT_EQ(500, client.right);
}

TEST_F(ViewTest, LogDiagram) {
  struct {
    int lastRow;
    size_t points;
    const char* average;
  } cases[] = {{1, 0, "(none)"}, {4, 3, "Average load:50.0"}};
  for (const auto& c : cases) {
    // Each case has its own document and view, so nothing drawn for the case before is counted.
    CRavixtDoc log;
    CRavixtView shown;
    RECT rect = {0, 0, 600, 400};
    ASSERT_TRUE(shown.CreateView(&frame, 2, rect));
    log.AddView(&shown);
    log.m_log = 1;
    log.m_lastDataRow = c.lastRow;
    log.m_startText = "2026-12-25 10:00";
    const char* rows[][2] = {{"2026-12-25 10:00", "20"}, {"2026-12-25 10:15", "50.5"}, {"2026-12-25 10:30", "80"}};
    // The rows are filled in both cases; the first case therefore shows that m_lastDataRow, not
    // the content of the grid, limits the points.
    for (int r = 0; r < 3; ++r) {
      log.m_valueGrid.SetCellText(r + 2, 0, rows[r][0]);
      log.m_valueGrid.SetCellText(r + 2, 1, rows[r][1]);
    }
    shown.OnInitialUpdate();
    auto points = XrtDataPoints(shown.GetData(), 0);
    ASSERT_EQ(c.points, points.size());
    EXPECT_EQ(1, XrtDataSetCount(shown.GetData()));
    XrtTextDesc area;
    ASSERT_TRUE(XrtTextGet(shown.GetChart(), 0, &area));
    EXPECT_EQ("Started: 2026-12-25 10:00", area.lines[0]);
    EXPECT_EQ(28, area.y);
    std::string average = "(none)";
    // Area 1 counts as the average only at the height where the average is written; otherwise
    // "(none)" remains.
    if (XrtTextGet(shown.GetChart(), 1, &area) && area.y == 15) average = area.lines[0];
    EXPECT_EQ(c.average, average);
    const void* attached = nullptr;
    XrtGetValues(shown.GetChart(), XRT_DATA, &attached);
    EXPECT_EQ((const void*)shown.GetData(), attached);
    if (c.points) {
      long base = 0;
      XrtGetValues(shown.GetChart(), XRT_TIME_BASE, &base);
      EXPECT_EQ(ten, base);
      EXPECT_EQ(std::make_pair(0.0, 20.0), points[0]);
      // A point's x is in seconds from the time base: 10:15 less 10:00 is 900. Its y is 50 because
      // the fraction of "50.5" is dropped.
      EXPECT_EQ(std::make_pair(900.0, 50.0), points[1]);
      EXPECT_EQ(std::make_pair(1800.0, 80.0), points[2]);
      // Drawn, the points are where the data says.
      TBitmap bitmap(600, 400);
      XrtDrawToDC(shown.GetChart(), bitmap.dc, 3, 4, 0, 0, 600, 400);
      // The same rectangle as the one drawn to, as XrtMapPoint must give pixels of that drawing.
      RECT all = {0, 0, 600, 400};
      for (const auto& point : points) {
        POINT at;
        ASSERT_TRUE(XrtMapPoint(shown.GetChart(), all, point.first, point.second, &at));
        EXPECT_EQ(XrtSetColor(0), bitmap.At(at.x, at.y));
      }
    }
  }
}

TEST_F(ViewTest, LiveDiagramTitleBeforeAndAfterTheFirstValue) {
  TShown cp("CP1");
  Show({&cp});
  // Before a first value the series exists already, but there is neither a time base nor an
  // average, and the title says so.
  EXPECT_EQ("No data available.", TextAt(130, 28));
  EXPECT_EQ("(none)", TextAt(130, 15));
  EXPECT_EQ(1, view.GetSeriesCount());
  EXPECT_EQ(-1, Number(XRT_TIME_BASE));

  cp.Values({{"2026-12-25 10:05", "30"}}, ten);
  // The measurement goes along as the hint, which tells the view whose values are new.
  doc.UpdateAllViews(nullptr, 0, &cp);
  EXPECT_EQ(ten, Number(XRT_TIME_BASE));
  EXPECT_EQ("Started: 2026-12-25 10:00", TextAt(130, 28));
  EXPECT_EQ("Average load:30.0", TextAt(130, 15));
  EXPECT_EQ(cp.GetTitle(), doc.GetTitle());
  EXPECT_EQ("30", std::string(doc.m_valueGrid.GetCellText(2, 1)));
  ASSERT_EQ(1u, Points(0).size());
  // The value of 10:05 lies 300 seconds after the period's start at 10:00, which is the base, not
  // the time of the first value.
  EXPECT_EQ(std::make_pair(300.0, 30.0), Points(0)[0]);

  // A second value keeps the time base and recomputes the average.
  cp.Values({{"2026-12-25 10:10", "10"}}, ten);
  doc.UpdateAllViews(nullptr, 0, &cp);
  EXPECT_EQ(ten, Number(XRT_TIME_BASE));
  // (30 + 10) / 2 is 20.0.
  EXPECT_EQ("Average load:20.0", TextAt(130, 15));
  EXPECT_EQ(2u, Points(0).size());
  // Without a measurement nothing happens.
  doc.UpdateAllViews(nullptr, 0, nullptr);
  EXPECT_EQ(2u, Points(0).size());
}

TEST_F(ViewTest, ThresholdMarkerOfTheMeasurementsKind) {
  struct {
    int kind, sp, cp;
    long shown;
    // The kind picks the setting: an SP load follows SPTreshold and a CP load CPTreshold, whatever
    // the other one holds. 100 and 0 both leave the marker off.
    double at;
  } cases[] = {{MEASUREMENT_SP_LOAD, 70, 50, 1, 70.0},
               {MEASUREMENT_SP_LOAD, 100, 50, 0, 0},
               {MEASUREMENT_CP_LOAD, 100, 60, 1, 60.0},
               {MEASUREMENT_CP_LOAD, 70, 0, 0, 0}};
  for (const auto& c : cases) {
    // Written before the view is made, as each case needs its own values when the initial update
    // runs.
    app.WriteProfileInt("PR", "SPTreshold", c.sp);
    app.WriteProfileInt("PR", "CPTreshold", c.cp);
    CRavixtDoc one;
    CRavixtView shown;
    RECT rect = {0, 0, 600, 400};
    ASSERT_TRUE(shown.CreateView(&frame, 2, rect));
    one.AddView(&shown);
    TShown m("LOAD1", c.kind);
    one.m_measurements.Add(&m);
    shown.OnInitialUpdate();
    long on = -1;
    XrtGetValues(shown.GetChart(), XRT_THRESHOLD_SHOW, &on);
    EXPECT_EQ(c.shown, on) << c.kind << " " << c.sp << " " << c.cp;
    double at = 0;
    if (c.shown) {
      ASSERT_TRUE(XrtGetValues(shown.GetChart(), XRT_THRESHOLD_VALUE, &at));
      EXPECT_EQ(c.at, at);
    }
  }
}

TEST_F(ViewTest, ThreeMeasurementsThreeSets) {
  TShown a("CP1"), b("CP2"), c("SP1", MEASUREMENT_SP_LOAD);
  // This one starts at 10:10, the next at 10:00, and the third has no start yet.
  a.Values({{"2026-12-25 10:15", "10"}}, ten + 600);
  b.Values({{"2026-12-25 10:05", "20"}, {"2026-12-25 10:10", "25"}}, ten);
  Show({&a, &b, &c});
  EXPECT_EQ(3, view.GetSeriesCount());
  EXPECT_EQ(3, XrtDataSetCount(view.GetData()));
  const char* names[] = {"CP1", "CP2", "SP1"};
  TShown* shown[] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(names[k], XrtGetNthSetLabel(view.GetChart(), k));
    EXPECT_EQ(k, shown[k]->GetDiagramSet());
    // Set k owns two grid columns, 2k for the time and 2k + 1 for the load, so CP2 uses columns 2
    // and 3.
    EXPECT_EQ(2 * k, shown[k]->GetGridColumn());
  }
  EXPECT_EQ("20", std::string(doc.m_valueGrid.GetCellText(2, 3)));
  EXPECT_EQ("2026-12-25 10:10", std::string(doc.m_valueGrid.GetCellText(3, 2)));
  EXPECT_EQ("10", std::string(doc.m_valueGrid.GetCellText(2, 1)));
  // The earliest start is the time base; the one not started does not count.
  EXPECT_EQ(ten, Number(XRT_TIME_BASE));
  EXPECT_EQ("Started: 2026-12-25 10:00", TextAt(130, 28));
  EXPECT_EQ(1u, Points(0).size());
  EXPECT_EQ(2u, Points(1).size());
  EXPECT_EQ(0u, Points(2).size());
  // All sets share the one base: 10:15 is 900 seconds from 10:00, though only 300 from this
  // measurement's own start.
  EXPECT_EQ(std::make_pair(900.0, 10.0), Points(0)[0]);
  // The average is shown for a single measurement only; with three there is none, before or after
  // the update below.
  EXPECT_EQ("(none)", TextAt(130, 15));

  // A value of the third goes to its own set and columns.
  c.Values({{"2026-12-25 10:20", "40"}}, ten + 1200);
  doc.UpdateAllViews(nullptr, 0, &c);
  ASSERT_EQ(1u, Points(2).size());
  EXPECT_EQ(std::make_pair(1200.0, 40.0), Points(2)[0]);
  EXPECT_EQ("40", std::string(doc.m_valueGrid.GetCellText(2, 5)));
  EXPECT_EQ("(none)", TextAt(130, 15));
}

TEST_F(ViewTest, WideChartOnAPortraitPage) {
  TShown cp("CP1");
  Show({&cp});
  TBitmap page(400, 1000);
  view.PrintChart(&page.dc, 400, 1000);
  // 600 by 400 scaled to 400 wide is 266 high, from 367 down.
  EXPECT_EQ(RGB(255, 255, 255), page.At(200, 300));
  EXPECT_EQ(RGB(255, 255, 255), page.At(200, 700));
  EXPECT_EQ((COLORREF)0xDDCCBB, page.At(0, 375));
  EXPECT_EQ((COLORREF)0xDDCCBB, page.At(399, 375));
  EXPECT_EQ((COLORREF)0xDDCCBB, page.At(2, 628));
}

// "&Print..." sends one page of the chart to the printer chosen.
TEST_F(ViewTest, PrintCommandSendsOnePage) {
  std::string capture = PrintoutCapturePath();
  if (capture.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
  // A capture left by an earlier run must not be taken for this one.
  DeleteFileA(capture.c_str());
  TShown cp("CP1");
  cp.Values({{"2026-12-25 10:05", "30"}}, ten);
  Show({&cp});
  doc.SetTitle("CP1 diagram");
  {
    // The answerer must be there before the command is sent, because SendMessage returns only
    // after the print dialog has been closed.
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "Print", {nullptr, 60000});
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(1u, answers.Used());
  }
  std::string out = WaitForPrintJob(capture, "CP1 diagram");
  int pages = 0;
  // A PostScript printout marks each page with "%%Page: ". The blank in the search text keeps the
  // "%%Pages:" line out of the count.
  for (size_t at = out.find("%%Page: "); at != std::string::npos; at = out.find("%%Page: ", at + 1)) ++pages;
  EXPECT_EQ(1, pages) << out.substr(0, 2000);
}

}  // namespace
