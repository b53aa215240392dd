// Line blocks on their own: where texts go on inserts and replacements,
// splitting, packing, detaching and the append quota.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "docdata.h"
#include "docstandins.h"

namespace {

// A block holding the given lines, appended one by one.
void Fill(TDocData& block, std::initializer_list<const char*> lines) {
  // InitEmpty leaves one empty line, so the first text replaces it and the others are appended.
  // Inserting them all would leave an extra empty line.
  ASSERT_EQ(1, block.InitEmpty());
  ASSERT_EQ(1, block.SetLine(0, *lines.begin()));
  for (auto it = lines.begin() + 1; it != lines.end(); ++it)
    ASSERT_EQ(1, block.InsertLine(block.GetLineCount(), *it, nullptr, 0));
}

TEST(LineBlock, InsertBeforeTheFirstLineLeavesSlack) {
  TDocData block(nullptr, 1);
  Fill(block, {"one", "two"});
  DWORD before = block.LineOffset(1);
  ASSERT_EQ(1, block.InsertLine(0, "new", nullptr, 5));
  EXPECT_STREQ("new", block.GetLine(0));
  EXPECT_EQ(0u, block.LineOffset(0));
  // The 17 are the NUL and 16 bytes of slack: "new" takes 3 + 1 + 16 = 20 bytes, and the lines
  // behind it move up by the same 20.
  EXPECT_EQ(3u + 17u, block.LineOffset(1)) << "text length plus 17";
  EXPECT_EQ(before + 20u, block.LineOffset(2));
  EXPECT_EQ(5u, block.GetLineFlags(0));
  // InitEmpty sets level 2; an insert that leaves slack brings the block to 1.
  EXPECT_EQ(1u, block.GetLevel());
  // The block has three lines, so 3 would still append, while 5 lies beyond the end and is
  // refused.
  EXPECT_EQ(0, block.InsertLine(5, "past the end", nullptr, 0));
}

TEST(LineBlock, LongerSecondLineTakesTheRoomAfterTheFirst) {
  TDocData block(nullptr, 1);
  Fill(block, {"firstline", "x", "third"});
  // Shorten the first line, so that room opens up behind its NUL.
  ASSERT_EQ(1, block.SetLine(0, "f"));
  DWORD third = block.LineOffset(2);
  ASSERT_EQ(1, block.SetLine(1, "second"));
  EXPECT_EQ(2u, block.LineOffset(1)) << "right after the first line's NUL";
  EXPECT_EQ(third, block.LineOffset(2)) << "nothing after it moved";
  EXPECT_STREQ("second", block.GetLine(1));
  // No room anywhere: the rest moves up and leaves 16 bytes of slack.
  ASSERT_EQ(1, block.SetLine(1, "a much longer second line"));
  // The new text has 25 characters, 26 bytes with the NUL, and the 16 bytes of slack follow.
  EXPECT_EQ(block.LineOffset(1) + 26u + 16u, block.LineOffset(2));
  EXPECT_STREQ("third", block.GetLine(2));
  EXPECT_EQ(0, block.SetLine(3, "no such line"));
}

TEST(LineBlock, SplitHalfKeepsTheLowerHalf) {
  TDocData block(nullptr, 1);
  Fill(block, {"a", "b", "c", "d", "e"});
  block.SetLineFlags(3, 33);
  TDocData* second = block.SplitHalf();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, block.GetLineCount());
  EXPECT_EQ(3, second->GetLineCount());
  EXPECT_STREQ("b", block.GetLine(1));
  EXPECT_STREQ("c", second->GetLine(0));
  EXPECT_STREQ("e", second->GetLine(2));
  EXPECT_EQ(33u, second->GetLineFlags(1));
  EXPECT_LE(block.GetLevel(), 1u);
  EXPECT_LE(second->GetLevel(), 1u);
  // The new block belongs to the caller.
  delete second;
}

TEST(LineBlock, CompactPacks) {
  TDocData block(nullptr, 1);
  Fill(block, {"alpha", "beta", "gamma", "delta"});
  // Deleting from the middle leaves a hole in front of "delta", which is what level 0 stands for
  // here. Packing moves the line down to offset 6, right behind "alpha" and its NUL.
  ASSERT_EQ(1, block.DeleteLines(1, 2));
  EXPECT_EQ(0u, block.GetLevel());
  DWORD size = block.GetRegionSize();
  block.Compact(1);
  EXPECT_EQ(1u, block.GetLevel());
  EXPECT_EQ(size, block.GetRegionSize()) << "level 1 packs in place";
  EXPECT_EQ(6u, block.LineOffset(1));
  EXPECT_STREQ("delta", block.GetLine(1));

  // A grown block goes back to what its texts need at level 2.
  std::string line(3000, 'g');
  // Four lines of 3000 characters need over 12000 bytes, so the region must grow beyond 0x1000.
  // Deleting them does not shrink it; that takes the level 2 pass.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(1, block.InsertLine(0, line.c_str(), nullptr, 0));
  ASSERT_EQ(1, block.DeleteLines(0, 4));
  ASSERT_GT(block.GetRegionSize(), 0x1000u);
  block.Compact(2);
  EXPECT_EQ(0x1000u, block.GetRegionSize());
  EXPECT_STREQ("alpha", block.GetLine(0));
  EXPECT_STREQ("delta", block.GetLine(1));
}

TEST(LineBlock, DetachedTailComesBackWithItsFlags) {
  TDocData block(nullptr, 1);
  Fill(block, {"keep", "tail a", "tail b"});
  block.SetLineFlags(1, 0xA);
  block.SetLineFlags(2, 0xB);
  // Flags and objects have to be copied before DetachTail, since afterwards the block no longer
  // has these lines. The copies stay with the caller, who frees them below.
  DWORD* flags = block.CopyLineFlags(1);
  TDocObject** objects = block.CopyLineObjects(1);
  DWORD bytes = 0;
  char* tail = block.DetachTail(1, &bytes);
  ASSERT_NE(nullptr, tail);
  // Two texts of six characters, each with its NUL.
  EXPECT_EQ(14u, bytes);
  EXPECT_EQ(1, block.GetLineCount());
  EXPECT_EQ(nullptr, block.DetachTail(1, &bytes));
  ASSERT_EQ(1, block.InsertLine(1, "between", nullptr, 0));
  ASSERT_EQ(1, block.AppendLines(block.GetLineCount(), 2, tail, 14, objects, flags));
  EXPECT_STREQ("between", block.GetLine(1));
  EXPECT_STREQ("tail b", block.GetLine(3));
  EXPECT_EQ(0xBu, block.GetLineFlags(3));
  free(flags);
  free(objects);
}

TEST(LineBlock, AppendTextStopsAtTheQuota) {
  TDocData block(nullptr, 1);
  int truncated = 0, reached = 0;
  const char* text = "1\r\n2\r\n3\r\n";
  // The block has had no InitEmpty and starts without lines, so the quota of 2 takes exactly "1"
  // and "2". The result points at the first text not taken, from where a caller can go on with
  // another block.
  const char* rest = block.AppendText(text, 2, &truncated, &reached);
  EXPECT_EQ(2, block.GetLineCount());
  EXPECT_EQ(1, reached);
  EXPECT_STREQ("3\r\n", rest);
}

TEST(LineBlock, SplitterRules) {
  // next is the distance from the start of the data to where reading goes on. CR and LF in either
  // order are one line end, so "ab" with both gives 4 and with a single CR 3. The mark 26 stays in
  // the line and next points at it. A line over 999 characters is cut but skipped whole: 1200 + 1
  // for the LF gives 1201.
  struct {
    const char* name;
    std::string data;
    std::string line;
    size_t next;
    int atEnd, truncated;
  } cases[] = {
      {"CR LF", "ab\r\ncd", "ab", 4, 0, 0},
      {"LF CR", "ab\n\rcd", "ab", 4, 0, 0},
      {"single CR", "ab\rcd", "ab", 3, 0, 0},
      {"CR then NUL", std::string("ab\r\0", 4), "ab", 3, 1, 0},
      {"CR then 26", "ab\r\x1A", "ab", 3, 1, 0},
      {"26", "ab\x1A" "cd", "ab\x1A" "cd", 2, 1, 0},
      {"over 999", std::string(1200, 'l') + "\nx", std::string(999, 'l'), 1201, 0, 1},
  };
  for (auto& c : cases) {
    // The splitter works on text that ends with a NUL, so one is added explicitly. It also writes
    // into the text to end the line, hence the copy of the table's data.
    std::string data = c.data + std::string(1, '\0');
    int truncated = 0, atEnd = 0;
    char* start = &data[0];
    char* next = TDocData::SplitLines(start, &truncated, &atEnd);
    EXPECT_EQ(c.next, (size_t)(next - start)) << c.name;
    EXPECT_EQ(c.line, std::string(start)) << c.name;
    EXPECT_EQ(c.atEnd, atEnd) << c.name;
    EXPECT_EQ(c.truncated, truncated) << c.name;
  }
}


TEST(LineBlock, SplitsAFileTextIntoLines) {
  struct {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
    int truncated;
  } cases[] = {
      {"CR LF and LF CR", "A\r\nB\n\rC", {"A", "B", "C"}, 0},
      {"text after 26 is not loaded", "one\r\ntwo\x1A" "three\r\n", {"one", "two"}, 0},
      {"a long line", std::string(1200, 'z') + "\r\nnext", {std::string(999, 'z'), "next"}, 1},
      {"empty lines", "\n\n", {"", ""}, 0},
  };
  for (auto& c : cases) {
    std::string data = c.data + std::string(1, '\0');
    int truncated = 0, atEnd = 0;
    std::vector<std::string> got;
    char* p = &data[0];
    // Testing the character as well as atEnd keeps a text that ends in a line break from giving
    // one more empty line: two LFs make two lines, not three.
    while (!atEnd && *p != 0 && *p != 26) {
      char* line = p;
      p = TDocData::SplitLines(p, &truncated, &atEnd);
      // As the loader does: the end mark is no part of the last line.
      if (atEnd) *p = 0;
      got.push_back(line);
    }
    EXPECT_EQ(c.lines, got) << c.name;
    EXPECT_EQ(c.truncated, truncated) << c.name;
  }
}

// The objects are deleted inside the block, so their destructors count here. It is set back to 0
// right before the call being tested.
int deletedObjects = 0;
class CountedObject : public TDocObject {
 public:
  ~CountedObject() override { ++deletedObjects; }
};

TEST(LineBlock, EmptyDeletesTheLineObjects) {
  TDocData block(nullptr, 1);
  Fill(block, {"a", "b", "c"});
  block.SetLineObject(0, new CountedObject);
  block.SetLineObject(2, new CountedObject);
  // Copying from the line count on covers no lines, and the answer is null, not an empty array.
  EXPECT_EQ(nullptr, block.CopyLineFlags(3)) << "from the line count";
  EXPECT_EQ(nullptr, block.CopyLineObjects(3));
  deletedObjects = 0;
  block.Empty();
  EXPECT_EQ(2, deletedObjects);
  // Empty leaves no lines at all, unlike InitEmpty, which leaves one empty line. The next text is
  // therefore inserted at 0, not set.
  EXPECT_EQ(0, block.GetLineCount());
  EXPECT_EQ(2u, block.GetLevel());
  EXPECT_EQ(nullptr, block.CopyLineFlags(0));
  // The block takes lines again from its start.
  ASSERT_EQ(1, block.InsertLine(0, "again", nullptr, 0));
  EXPECT_EQ(0u, block.LineOffset(0));
  EXPECT_STREQ("again", block.GetLine(0));
}

// The edits a channel's reply document sees between two empties.
void Edit(TDocData& block) {
  // Needs a block fresh from InitEmpty, since SetLine works on an existing line. After the insert
  // in front the order is "first", "EXECUTED", "second", so index 2 is the line made longer.
  ASSERT_EQ(1, block.SetLine(0, "EXECUTED"));
  ASSERT_EQ(1, block.InsertLine(1, "second", nullptr, 7));
  ASSERT_EQ(1, block.InsertLine(0, "first", nullptr, 0));
  ASSERT_EQ(1, block.SetLine(2, "a longer second line"));
}

TEST(LineBlock, InitEmptyLeavesABlockAsNewWhateverItHeld) {
  struct {
    const char* name;
    int lines;      // lines of this length filled in before
    int length;
    bool objects;
  } cases[] = {
      {"used small block", 3, 10, true},
      {"small block full to its end", 40, 90, false},
      {"grown block", 30, 400, true},
      {"empty block", 0, 0, false},
  };
  for (auto& c : cases) {
    TDocData block(nullptr, 1);
    ASSERT_EQ(1, block.InitEmpty()) << c.name;
    // The lines go in behind the empty one that InitEmpty left. Their flags start at 100, so flags
    // that survive the second InitEmpty cannot pass for 0.
    for (int i = 0; i < c.lines; ++i) {
      std::string text(c.length, (char)('a' + i % 26));
      ASSERT_EQ(1, block.InsertLine(block.GetLineCount(), text.c_str(), nullptr, 100 + i)) << c.name;
      if (c.objects) block.SetLineObject(block.GetLineCount() - 1, new CountedObject);
    }
    // Texts that alone exceed the small region, NULs not counted, must have made the block grow;
    // otherwise the row would not test the way back to the small size.
    if (c.length * c.lines > (int)TDocData::SmallRegion) {
      ASSERT_GT(block.GetRegionSize(), (DWORD)TDocData::SmallRegion) << c.name;
    }
    deletedObjects = 0;
    ASSERT_EQ(1, block.InitEmpty()) << c.name;
    EXPECT_EQ(c.objects ? c.lines : 0, deletedObjects) << c.name;
    EXPECT_EQ(1, block.GetLineCount()) << c.name;
    EXPECT_STREQ("", block.GetLine(0)) << c.name;
    EXPECT_EQ(0u, block.GetLineFlags(0)) << c.name;
    EXPECT_EQ(nullptr, block.GetLineObject(0)) << c.name;
    EXPECT_EQ(2u, block.GetLevel()) << c.name;
    EXPECT_EQ((DWORD)TDocData::SmallRegion, block.GetRegionSize()) << c.name;
    // It takes the same edits to the same places as a new block.
    TDocData fresh(nullptr, 1);
    ASSERT_EQ(1, fresh.InitEmpty());
    Edit(block);
    Edit(fresh);
    // Asserted because the loop below uses the fresh block's line numbers on both blocks.
    ASSERT_EQ(fresh.GetLineCount(), block.GetLineCount()) << c.name;
    for (int i = 0; i < fresh.GetLineCount(); ++i) {
      EXPECT_STREQ(fresh.GetLine(i), block.GetLine(i)) << c.name << ", line " << i;
      // Comparing offsets as well as texts shows whether old contents or slack still influence
      // where new lines go.
      EXPECT_EQ(fresh.LineOffset(i), block.LineOffset(i)) << c.name << ", line " << i;
      EXPECT_EQ(fresh.GetLineFlags(i), block.GetLineFlags(i)) << c.name << ", line " << i;
      EXPECT_EQ(nullptr, block.GetLineObject(i)) << c.name << ", line " << i;
    }
    EXPECT_EQ(nullptr, block.CopyLineFlags(block.GetLineCount())) << c.name;
  }
}

TEST(LineBlock, ReservedMemoryIsCommittedInPieces) {
  // Reserving claims addresses without memory behind them. The second page must be committed
  // before the write to base[0x1000], which would fault otherwise.
  char* base = (char*)TDocData::ReserveBlock(0x4000);
  ASSERT_NE(nullptr, base);
  ASSERT_EQ(base + 0x1000, TDocData::CommitBlock(base + 0x1000, 0x1000));
  base[0x1000] = 'x';
  EXPECT_TRUE(TDocData::DecommitBlock(base + 0x1000, 0x1000));
  // The release takes the base of the whole range, not the address of the piece that was
  // committed.
  EXPECT_TRUE(TDocData::ReleaseBlock(base));
}

}  // namespace
