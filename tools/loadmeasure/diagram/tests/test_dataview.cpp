// The value grid view in a test frame: the columns, joined name cells and
// header texts of a live diagram, the rows that follow the measurements,
// a log's layout, and a cell written through the view shown at once.
#include <gtest/gtest.h>

#include <string>

#include "lmdataview.h"
#include "lmview.h"
#include "measuretest.h"

namespace {

struct TShown : TTestMeasurement {
  explicit TShown(const char* name) : TTestMeasurement(name, MEASUREMENT_CP_LOAD, 0, "RESCP1", 0) {
    SetValueTable(&table);
  }
  void Value(const char* time, const char* load) {
    if (!HasFirstValue()) SetFirstPeriodStart(CRavixtView::ParseTime("2026-12-25 10:00:00"));
    StoreRow(time, load);
  }
  CCellDataMap table;
};

class DataViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT rect = {0, 0, 600, 400};
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, rect, nullptr, 0));
    ASSERT_TRUE(grid.CreateView(&frame, 2, rect));
    doc.AddView(&grid);
  }
  std::string Cell(long row, int column) { return (const char*)grid.GetCellText(row, column); }

  CWinApp app{"RavixTool grid test"};
  CWnd frame;
  CRavixtDoc doc;
  CcDataView grid;
};

TEST_F(DataViewTest, ThreeMeasurementsSixColumns) {
  TShown a("CP1"), b("CP2"), c("SP1");
  a.Value("2026-12-25 10:05", "10");
  b.Value("2026-12-25 10:05", "20");
  b.Value("2026-12-25 10:10", "25");
  for (TShown* m : {&a, &b, &c}) doc.m_measurements.Add(m);
  grid.OnInitialUpdate();
  EXPECT_EQ(6, grid.GetColumnCount());
  EXPECT_EQ(4, grid.GetRowCount());
  EXPECT_EQ(2, grid.GetFixedRows());
  const char* names[] = {"CP1", "CP2", "SP1"};
  for (int k = 0; k < 3; ++k) {
    int first = -1, last = -1;
    grid.GetJoinedCells(0, 2 * k + 1, &first, &last);
    EXPECT_EQ(2 * k, first);
    EXPECT_EQ(2 * k + 1, last);
    EXPECT_EQ(names[k], Cell(0, 2 * k));
    EXPECT_EQ("Time", Cell(1, 2 * k));
    EXPECT_EQ("Load(%)", Cell(1, 2 * k + 1));
    // Row 1 is not joined.
    grid.GetJoinedCells(1, 2 * k + 1, &first, &last);
    EXPECT_EQ(2 * k + 1, first);
    EXPECT_EQ(22, grid.GetColumnWidth(2 * k));
    EXPECT_EQ(12, grid.GetColumnWidth(2 * k + 1));
  }
  RECT name, load;
  ASSERT_TRUE(grid.GetCellRect(0, 3, &name));
  ASSERT_TRUE(grid.GetCellRect(1, 3, &load));
  EXPECT_EQ(load.right, name.right);
  EXPECT_LT(name.left, load.left);

  // A value of the longest adds a row, one of a shorter none.
  a.Value("2026-12-25 10:10", "12");
  doc.UpdateAllViews(nullptr, 0, &a);
  EXPECT_EQ(4, grid.GetRowCount());
  b.Value("2026-12-25 10:15", "30");
  doc.UpdateAllViews(nullptr, 0, &b);
  EXPECT_EQ(5, grid.GetRowCount());
}

TEST_F(DataViewTest, LogLayout) {
  doc.m_log = 1;
  doc.m_lastDataRow = 6;
  grid.OnInitialUpdate();
  EXPECT_EQ(2, grid.GetColumnCount());
  EXPECT_EQ(7, grid.GetRowCount());
  int first = -1, last = -1;
  grid.GetJoinedCells(0, 1, &first, &last);
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, last);
  doc.m_lastDataRow = 7;
  grid.OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(8, grid.GetRowCount());
}

TEST_F(DataViewTest, CellWrittenShowsAtOnce) {
  doc.m_log = 1;
  doc.m_lastDataRow = 3;
  frame.ShowWindow(SW_SHOWNOACTIVATE);
  grid.OnInitialUpdate();
  grid.UpdateWindow();
  grid.SetCellText(2, 1, "55");
  EXPECT_EQ("55", std::string(doc.m_valueGrid.GetCellText(2, 1)));
  EXPECT_EQ("55", Cell(2, 1));
  RECT pending;
  EXPECT_FALSE(::GetUpdateRect(grid.m_hWnd, &pending, FALSE));
  // A cell outside the grid is kept but has no place to redraw.
  RECT rect;
  EXPECT_FALSE(grid.GetCellRect(2, 5, &rect));
}

}  // namespace
