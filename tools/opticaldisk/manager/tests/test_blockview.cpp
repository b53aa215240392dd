// The block viewer on a file of an OD image: the rows of a block, bytes
// changed in hexadecimal and as characters, the locked bad cell, and the
// save question when the block changes or OK is pressed.
#include <gtest/gtest.h>

#include "blockview.h"
#include "pxtest_odimage.h"
#include "pxtest_answer.h"

namespace {

// Gives each test a fresh DUMP.DAT of three 2048-byte blocks, opened through the viewer under
// test. Edits are typed as window messages to the grid's real editor, so the viewer's own key
// handling is exercised.
class BlockViewTest : public OdImageTest {
 protected:
  void SetUp() override {
    OdImageTest::SetUp();
    MakeFile("DUMP.DAT", 3, 2048);
  }
  // Types the text over the cell's editor text, as the operator does.
  void TypeInto(TFildisut& viewer, int col, int row, const char* text) {
    // A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(viewer.StringGrid1->SelectCell(col, row));
    HWND editor = viewer.StringGrid1->Editor()->Handle();
    // Selecting everything makes the first character replace the old text. SendMessage returns
    // after each character is handled, so callers can check the buffer straight away.
    SendMessageA(editor, EM_SETSEL, 0, -1);
    for (const char* c = text; *c; ++c) SendMessageA(editor, WM_CHAR, (unsigned char)*c, 0);
  }
};

// Checks the layout on block 2, whose data starts at offset 2048, hence the first address 00000800
// and 16 more on the next row. A block fills 2048 / 16 = 128 rows. Columns 1 to 8 hold two bytes
// each, so column 8 starts at byte 14 of its row, and column 9 shows all 16 as characters.
TEST_F(BlockViewTest, ABlockShowsItsRowsAddressesPairsAndCharacters) {
  TFildisut viewer;
  viewer.OpenBlockViewer(d_ + "DUMP.DAT");
  EXPECT_EQ("DUMP.DAT", std::string(viewer.Caption().c_str()));
  EXPECT_EQ(1, viewer.Blockno->MinValue());
  EXPECT_EQ(3, viewer.Blockno->MaxValue());
  EXPECT_EQ(1, viewer.Block());
  viewer.Blockno->SetValue(2);
  ASSERT_EQ(2, viewer.Block());
  std::vector<uint8_t> data = Pattern(3, 2048);
  const uint8_t* b2 = data.data() + 2048;
  EXPECT_EQ(128, viewer.StringGrid1->RowCount());
  EXPECT_EQ("00000800", std::string(viewer.StringGrid1->Cell(0, 0).c_str()));
  EXPECT_EQ("00000810", std::string(viewer.StringGrid1->Cell(0, 1).c_str()));
  EXPECT_EQ(TFildisut::PairText(b2), std::string(viewer.StringGrid1->Cell(1, 0).c_str()));
  EXPECT_EQ(TFildisut::PairText(b2 + 14), std::string(viewer.StringGrid1->Cell(8, 0).c_str()));
  EXPECT_EQ(TFildisut::CharText(b2 + 16 * 127, 16), std::string(viewer.StringGrid1->Cell(9, 127).c_str()));
  EXPECT_EQ(100, viewer.StringGrid1->ColWidth(9));
  EXPECT_EQ(65, viewer.StringGrid1->ColWidth(0));
  EXPECT_EQ(35, viewer.StringGrid1->ColWidth(4));
  // Control bytes such as 0x0e and 0x1f show as ".", while 0x20 and 0xff show as themselves. A
  // real 0x2e also shows as ".", so the character column alone cannot tell them apart.
  struct Row {
    std::vector<uint8_t> bytes;
    const char* pair;
    const char* chars;
  } rows[] = {{{0x0e, 0xff}, "0e ff ", ".\xff"}, {{0x4a, 0x1f}, "4a 1f ", "J."}, {{0x20, 0x2e}, "20 2e ", " ."}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.pair, TFildisut::PairText(row.bytes.data()));
    EXPECT_EQ(row.chars, TFildisut::CharText(row.bytes.data(), 2));
  }
  viewer.Blockno->SetValue(9);
  EXPECT_EQ(3, viewer.Blockno->Value()) << "the number is kept in the range";
  EXPECT_EQ(3, viewer.Block());
}

TEST_F(BlockViewTest, TypedHexadecimalChangesTwoBytesAndTheCharacters) {
  TFildisut viewer;
  viewer.OpenBlockViewer(d_ + "DUMP.DAT");
  // Column 1 of row 0 covers bytes 0 and 1; 4a and 4b are the letters J and K that column 9 must
  // then show.
  TypeInto(viewer, 1, 0, "4a4b");
  EXPECT_EQ(0x4a, viewer.Buffer()[0]);
  EXPECT_EQ(0x4b, viewer.Buffer()[1]);
  EXPECT_EQ("JK", std::string(viewer.StringGrid1->Cell(9, 0).c_str()).substr(0, 2));
  EXPECT_TRUE(viewer.Changed());
  EXPECT_FALSE(viewer.Locked());
  // Characters typed into column 9 become bytes; "." and controls do not.
  TypeInto(viewer, 9, 1, "AB.");
  const uint8_t* row1 = viewer.Buffer() + 16;
  EXPECT_EQ('A', row1[0]);
  EXPECT_EQ('B', row1[1]);
  // Byte 18 is the third character of row 1. The expected value comes from a one-block pattern, so
  // the pattern's first block must not depend on the block count.
  EXPECT_EQ(Pattern(1, 2048)[18], row1[2]) << "a '.' keeps the byte";
  EXPECT_EQ("41 42 ", std::string(viewer.StringGrid1->Cell(1, 1).c_str()));
}

TEST_F(BlockViewTest, InvalidHexadecimalLocksTheCellUntilItIsValid) {
  TFildisut viewer;
  viewer.OpenBlockViewer(d_ + "DUMP.DAT");
  uint8_t before = viewer.Buffer()[4];
  // Column 3 covers bytes 4 and 5, and G is no hexadecimal digit. While locked, moves along the
  // row and to another row are both refused, but the cell itself can still be selected, which lets
  // the later TypeInto correct it.
  TypeInto(viewer, 3, 0, "4G4B");
  EXPECT_TRUE(viewer.Locked());
  EXPECT_FALSE(viewer.StringGrid1->SelectCell(4, 0));
  EXPECT_FALSE(viewer.StringGrid1->SelectCell(3, 5));
  EXPECT_EQ(3, viewer.StringGrid1->Col());
  EXPECT_EQ(0, viewer.StringGrid1->Row());
  EXPECT_EQ(before, viewer.Buffer()[4]) << "invalid text changes nothing";
  EXPECT_FALSE(viewer.Changed());
  TypeInto(viewer, 3, 0, "0102");
  EXPECT_FALSE(viewer.Locked());
  EXPECT_EQ(1, viewer.Buffer()[4]);
  EXPECT_TRUE(viewer.StringGrid1->SelectCell(4, 0));
}

TEST_F(BlockViewTest, AChangedBlockIsSavedOnlyWhenTheOperatorSaysYes) {
  struct Case {
    int answer;
    bool written;
  } cases[] = {{IDYES, true}, {IDNO, false}};
  for (const Case& c : cases) {
    // Read anew for each case because the first one really changes the block: the No case starts
    // from 5A5B and must still find it after typing 6A6B.
    std::vector<uint8_t> original = ReadBlock("DUMP.DAT", 2);
    {
      TFildisut viewer;
      viewer.OpenBlockViewer(d_ + "DUMP.DAT");
      // Moving from block 1 to 2 asks nothing, as nothing has been typed yet; only the later move
      // to block 3 uses up the answer.
      viewer.Blockno->SetValue(2);
      TypeInto(viewer, 1, 0, c.answer == IDYES ? "5A5B" : "6A6B");
      DialogAnswerer answerer({{c.answer}}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 30000});
      viewer.Blockno->SetValue(3);
      ASSERT_EQ(1u, answerer.Used());
      EXPECT_EQ("Save block  2 ?", answerer.SeenBoxes()[0].text);
      EXPECT_EQ(3, viewer.Block());
      EXPECT_FALSE(viewer.Changed());
    }
    // Read after the inner scope has destroyed the viewer, so the check sees what reached the
    // image rather than the viewer's buffer.
    std::vector<uint8_t> now = ReadBlock("DUMP.DAT", 2);
    ASSERT_EQ(2048u, now.size());
    if (c.written) {
      EXPECT_EQ(0x5a, now[0]);
      EXPECT_EQ(0x5b, now[1]);
      EXPECT_TRUE(std::equal(now.begin() + 2, now.end(), original.begin() + 2));
    } else {
      EXPECT_EQ(original, now);
    }
  }
  // OK asks too, then closes the window; an unchanged block asks nothing.
  TFildisut viewer;
  viewer.OpenBlockViewer(d_ + "DUMP.DAT");
  TypeInto(viewer, 2, 0, "7071");
  DialogAnswerer answerer({{IDYES}}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 30000});
  viewer.OKButton->Click();
  EXPECT_EQ(mrOk, viewer.ModalResult);
  EXPECT_EQ(1u, answerer.Used());
  // The viewer closes the file before the block is read back. Column 2 covers bytes 2 and 3, so
  // 0x70 is expected at index 2.
  viewer.CloseFile();
  EXPECT_EQ(0x70, ReadBlock("DUMP.DAT", 1)[2]);
  viewer.OpenBlockViewer(d_ + "DUMP.DAT");
  viewer.Blockno->SetValue(2);
  // The count stays at 1, which shows that leaving the reopened, unchanged block raised no second
  // question.
  EXPECT_EQ(1u, answerer.Used());
}

// A file without blocks and a file that does not exist must fail alike, with the same exception
// and text. ADD_FAILURE does not end the test, so the second name is tried even when the first
// opens.
TEST_F(BlockViewTest, AnEmptyOrMissingFileCannotBeOpened) {
  MakeFile("EMPTY.DAT", 0, 2048);
  for (const char* name : {"EMPTY.DAT", "NONE.DAT"}) {
    TFildisut viewer;
    try {
      viewer.OpenBlockViewer(d_ + name);
      ADD_FAILURE() << name;
    } catch (const EFOpenError& e) {
      EXPECT_STREQ("Cannot open file:", e.what());
    }
  }
}

}  // namespace
