// The counted text, the collections with block sizes and the cell data map.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winfw.h"

namespace {

TEST(String, PartsSearchAndChanges) {
  CString s("RavixTool - MML Console");
  EXPECT_EQ(23, s.GetLength());
  EXPECT_STREQ("RavixTool", s.Left(9));
  EXPECT_STREQ("Console", s.Right(7));
  EXPECT_STREQ("MML", s.Mid(12, 3));
  // A start past the end gives an empty string, and so does a search from there give -1 instead of
  // reading beyond the text.
  EXPECT_STREQ("", s.Mid(40));
  EXPECT_STREQ("Console", s.Mid(16, 100)) << "cut at the end, never past it";
  EXPECT_STREQ(s, s.Left(100));
  EXPECT_EQ(12, s.Find("MML"));
  EXPECT_EQ(-1, s.Find("mml"));
  EXPECT_EQ(10, s.Find('-'));
  EXPECT_EQ(-1, s.Find('x', 100));
  // The last "o" is the one in "sole": "Console" starts at 16, so it lies at 20.
  EXPECT_EQ(20, s.ReverseFind('o'));
  CString t("  a b  ");
  t.Trim();
  EXPECT_STREQ("a b", t);
  CString r("a,b,,c");
  EXPECT_EQ(3, r.Replace(",", ";;"));
  EXPECT_STREQ("a;;b;;;;c", r);
  // An empty search text matches nothing; the count is 0 and the string stays as it is.
  EXPECT_EQ(0, r.Replace("", "x"));
  CString f;
  f.Format("TRTSE:MP=%d,MPE;", 12);
  EXPECT_STREQ("TRTSE:MP=12,MPE;", f);
  CString big;
  big.Format("%s", std::string(5000, 'z').c_str());
  EXPECT_EQ(5000, big.GetLength());
  CString u("abc");
  u.MakeUpper();
  EXPECT_STREQ("ABC", u);
  EXPECT_EQ(0, u.CompareNoCase("abc"));
  EXPECT_TRUE(CString("a") < CString("b"));
}

TEST(String, BufferRoundTrip) {
  CString s;
  // The string does not know what is written through the pointer; ReleaseBuffer without a length
  // measures up to the terminating zero, here 3.
  char* buffer = s.GetBuffer(10);
  strcpy(buffer, "abc");
  s.ReleaseBuffer();
  EXPECT_EQ(3, s.GetLength());
  EXPECT_STREQ("abc", s);
  // Asking for 0 characters keeps the present text, so the write turns "abc" into "aXc" and the
  // explicit length 2 then cuts it to "aX".
  buffer = s.GetBuffer(0);
  buffer[1] = 'X';
  s.ReleaseBuffer(2);
  EXPECT_STREQ("aX", s);
}

TEST(Collections, ArraysGrowInBlocks) {
  CStringArray lines;
  lines.SetSize(0, 10);
  EXPECT_EQ(10, lines.GetGrowBy());
  for (int i = 0; i < 25; ++i) lines.Add(CString((char)('a' + i % 26)));
  EXPECT_EQ(25, lines.GetSize());
  EXPECT_STREQ("y", lines[24]);
  lines.RemoveAt(0, 5);
  EXPECT_STREQ("f", lines[0]);
  lines.InsertAt(0, "first");
  EXPECT_STREQ("first", lines.GetAt(0));
  // The array holds 21 entries here (25 - 5 + 1). Setting index 30 grows it to 31 and fills the
  // gap from 21 to 29 with empty strings.
  lines.SetAtGrow(30, "far");
  EXPECT_EQ(31, lines.GetSize());
  EXPECT_STREQ("", lines[29]);
  lines.RemoveAt(100);  // out of range: nothing
  EXPECT_EQ(31, lines.GetSize());
}

TEST(Collections, ListPositionsStayValidAcrossBlocks) {
  // With blocks of 10 the 30 items need more than one block, and a position taken early must still
  // be good after later blocks are added.
  CPtrList running(10);
  EXPECT_EQ(10, running.GetBlockSize());
  int items[30];
  POSITION positions[30];
  for (int i = 0; i < 30; ++i) positions[i] = running.AddTail(&items[i]);
  EXPECT_EQ(30, running.GetCount());
  // Remove every other one; the rest keep their positions and order.
  for (int i = 0; i < 30; i += 2) running.RemoveAt(positions[i]);
  EXPECT_EQ(15, running.GetCount());
  POSITION at = running.GetHeadPosition();
  for (int i = 1; i < 30; i += 2) {
    ASSERT_NE(nullptr, at);
    // GetNext returns the item at the position and moves the position on; after the last item it
    // becomes null.
    EXPECT_EQ(&items[i], running.GetNext(at)) << "item " << i;
  }
  EXPECT_EQ(nullptr, at);
  EXPECT_EQ(positions[7], running.Find(&items[7]));
  EXPECT_EQ(nullptr, running.Find(&items[8]));
  // Item 0 was removed above, so item 1 is the head and inserting before it makes a new head.
  running.InsertBefore(positions[1], &items[0]);
  EXPECT_EQ(&items[0], running.GetHead());
  running.AddHead(&items[2]);
  EXPECT_EQ(&items[2], running.RemoveHead());
  EXPECT_EQ(&items[29], running.RemoveTail());
  running.RemoveAll();
  EXPECT_TRUE(running.IsEmpty());
  EXPECT_EQ(nullptr, running.GetHeadPosition());

  CStringList texts(10);
  texts.AddTail("one");
  texts.AddTail("two");
  EXPECT_STREQ("two", texts.GetAt(texts.FindIndex(1)));
  // Index 2 equals the count, one past the last entry, and gives a null position.
  EXPECT_EQ(nullptr, texts.FindIndex(2));
}

TEST(CellDataMap, TextPerRowAndColumn) {
  CCellDataMap table;
  EXPECT_EQ(0, table.GetRowCount());
  table.SetCellText(0, 0, "CPL1");
  table.SetCellText(1, 0, "Time");
  table.SetCellText(1, 1, "Load(%)");
  table.SetCellText(2, 0, "2001-08-29 14:30");
  table.SetCellText(2, 1, "37");
  table.SetCellText(3, 5, "x");
  EXPECT_STREQ("Load(%)", table.GetCellText(1, 1));
  EXPECT_STREQ("37", table.GetCellText(2, 1));
  EXPECT_STREQ("", table.GetCellText(2, 2)) << "a cell never written is empty";
  // Reading the cell just above must not have created it.
  EXPECT_FALSE(table.HasCell(2, 2));
  EXPECT_STREQ("", table.GetCellText(-1, 0));
  // The counts follow the highest row and column written, not the number of cells: the cell at (3,
  // 5) alone makes 4 rows and 6 columns.
  EXPECT_EQ(4, table.GetRowCount());
  EXPECT_EQ(6, table.GetColumnCount());
  table.SetCellText(2, 1, "41");
  EXPECT_STREQ("41", table.GetCellText(2, 1)) << "written again, the last text stays";
  // With row 3 empty again, the highest row in use is 2, so the count falls back to 3.
  table.RemoveCell(3, 5);
  EXPECT_EQ(3, table.GetRowCount());
  table.RemoveAll();
  EXPECT_STREQ("", table.GetCellText(0, 0));
}

}  // namespace
