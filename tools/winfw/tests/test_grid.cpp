// The grid control: header rows that stay while the data rows scroll,
// joined cells one rectangle, column widths, a cell source shared with
// its writer, and a long grid printed over pages into the test queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_peer.h"
#include "pxtest_printout.h"
#include "winfw.h"

namespace {

// Lays a grid of three columns over a 400 by 300 pop-up and checks its geometry, its texts and its
// printed pages. Row numbers include the two header rows, so data runs from row 2 to row 101. The
// grid reads its texts from the cell map that the tests write to, and GetCellRect returns false
// for a cell that is scrolled away or outside the grid. The printing test needs a capture file and
// is skipped without one.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT rect = {0, 0, 400, 300};
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, rect, nullptr, 0));
    ASSERT_TRUE(grid.CreateView(&frame, 1, rect));
    grid.SetCellSource(&cells);
    grid.SetColumnCount(3);
    grid.SetFixedRows(2);
    cells.SetCellText(0, 0, "Name");
    grid.JoinCells(0, 0, 1);
    for (long row = 2; row < 102; ++row) cells.SetCellText(row, 0, ("Row " + std::to_string(row)).c_str());
    grid.SetRowCount(102);
  }

  // Declared first, so the application object is made before the windows and outlives them.
  CWinApp app{"winfw grid test"};
  CWnd frame;
  CGridView grid;
  CCellDataMap cells;
};

TEST_F(GridTest, HeadersStayWhileRowsScroll) {
  RECT header, first, joined;
  ASSERT_TRUE(grid.GetCellRect(1, 0, &header));
  ASSERT_TRUE(grid.GetCellRect(2, 0, &first));
  EXPECT_EQ(header.bottom, first.top);
  grid.ScrollToRow(50);
  EXPECT_EQ(50, grid.GetTopRow());
  RECT rect;
  EXPECT_FALSE(grid.GetCellRect(2, 0, &rect));
  ASSERT_TRUE(grid.GetCellRect(50, 0, &rect));
  EXPECT_EQ(first.top, rect.top);
  ASSERT_TRUE(grid.GetCellRect(1, 0, &rect));
  EXPECT_EQ(header.top, rect.top);
  // Never above the first data row nor past the last.
  grid.ScrollToRow(0);
  EXPECT_EQ(2, grid.GetTopRow());
  grid.ScrollToRow(500);
  EXPECT_EQ(101, grid.GetTopRow());
  grid.ScrollToRow(2);
  // Asking for the second column of the joined pair gives the whole rectangle, which starts at
  // column 0.
  ASSERT_TRUE(grid.GetCellRect(0, 1, &joined));
  EXPECT_EQ(header.left, joined.left);
  EXPECT_EQ(grid.GetColumnWidth(0) + grid.GetColumnWidth(1), 20);
  RECT third;
  ASSERT_TRUE(grid.GetCellRect(0, 2, &third));
  EXPECT_EQ(joined.right, third.left);
  // Columns end at 2 and rows at 101, so these two are each one past the end.
  EXPECT_FALSE(grid.GetCellRect(0, 3, &rect));
  EXPECT_FALSE(grid.GetCellRect(102, 0, &rect));
}

TEST_F(GridTest, WidthsAndTheSharedSource) {
  RECT before, after;
  ASSERT_TRUE(grid.GetCellRect(2, 1, &before));
  // Widening column 0 must move column 1 to the right without changing its width.
  grid.SetColumnWidth(0, 22);
  ASSERT_TRUE(grid.GetCellRect(2, 1, &after));
  EXPECT_GT(after.left, before.left);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  // Written to the map alone, with no call to the grid, which must still return the new text.
  cells.SetCellText(5, 2, "x");
  EXPECT_EQ("x", std::string(grid.GetCellText(5, 2)));
  grid.SetCellSource(nullptr);
  EXPECT_EQ("", std::string(grid.GetCellText(5, 2)));
}

TEST_F(GridTest, LongGridPrintsOverPages) {
  std::string capture = PrintoutCapturePath();
  if (capture.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
  // An earlier run's output would otherwise be taken for this job's and spoil the page count.
  DeleteFileA(capture.c_str());
  grid.SetPrintCaption("Grid test");
  CDC printer;
  ASSERT_TRUE(printer.CreateDC(nullptr, "TellarcFile", nullptr, nullptr));
  int printed = grid.PrintGrid(&printer, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
  EXPECT_GT(printed, 1);
  std::string out = WaitForPrintJob(capture, "Grid test");
  int pages = 0;
  // Each page of the PostScript output has one such line. The colon right after the word keeps the
  // "%%Pages:" total from being counted.
  for (size_t at = out.find("%%Page: "); at != std::string::npos; at = out.find("%%Page: ", at + 1)) ++pages;
  EXPECT_EQ(printed, pages) << out.substr(0, 2000);
  // Without a page to print on, no job.
  EXPECT_EQ(0, grid.PrintGrid(&printer, 0, 0));
}

}  // namespace
