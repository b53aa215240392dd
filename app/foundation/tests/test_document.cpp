// The text document against real files: line ends, byte 26, cut lines,
// pieces of a large file, saving, and edits that cross block boundaries.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "docstandins.h"
#include "doctest.h"

namespace {

// One file to load and what must come of it: the bytes go to disk unchanged, lines is compared as
// a whole vector, so a trailing empty string means a real last empty line, and flags is the value
// LoadFromFile must store.
struct LoadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  int flags;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The final break matters by kind: CR LF at the end leaves an empty last line, a single CR or LF
// does not. LF CR counts as one break, while CR CR is two. Byte 26 ends the text without raising a
// flag, whereas a NUL ends it with LoadNulStop. Lines keep at most 999 characters, so 1,000
// already sets LoadCut.
TEST(TextDocument, LoadsLineEndsAsTheyCome) {
  // The literals after byte 26 are split because a hex escape takes in as many hex digits as
  // follow, and "\x1Acd" would be one character. The NUL row passes its length, 11, since a string
  // built from a plain literal would end at the NUL.
  const LoadCase cases[] = {
      {"CR LF at the end", "abc\r\n", {"abc", ""}, 0},
      {"single LF at the end", "abc\n", {"abc"}, 0},
      {"single CR at the end", "abc\r", {"abc"}, 0},
      {"no final line end", "abc\r\ndef", {"abc", "def"}, 0},
      {"CR-only ends", "a\rb\rc", {"a", "b", "c"}, 0},
      {"LF CR is one break", "a\n\rb", {"a", "b"}, 0},
      {"two CRs are two breaks", "a\r\rb", {"a", "", "b"}, 0},
      {"byte 26 in the middle", "ab\x1A" "cd\r\nef", {"ab"}, 0},
      {"byte 26 after CR LF", "ab\r\n\x1A" "xyz", {"ab", ""}, 0},
      {"byte 26 after a single CR", "ab\r\x1A" "x", {"ab"}, 0},
      {"NUL stops the load", std::string("ab\r\ncd\0ef\r\n", 11), {"ab", "cd"}, TDocument::LoadNulStop},
      {"5,000-character line", Repeat('x', 5000) + "\r\nnext", {Repeat('x', 999), "next"}, TDocument::LoadCut},
      {"1,000 characters", Repeat('y', 1000) + "\n", {Repeat('y', 999)}, TDocument::LoadCut},
      {"999 characters stay whole", Repeat('z', 999) + "\n", {Repeat('z', 999)}, 0},
      {"empty file", "", {""}, 0},
  };
  std::string folder = NewTestFolder("doc_ends");
  int row = 0;
  for (const LoadCase& c : cases) {
    std::string path = folder + "\\case" + std::to_string(row++) + ".txt";
    ASSERT_TRUE(WriteDocBytes(path, c.bytes)) << c.name;
    TDocument doc;
    // Starts at -1 so that a load that never stores its flags cannot pass for one that stored 0.
    int flags = -1;
    EXPECT_EQ(0, doc.LoadFromFile(path.c_str(), &flags)) << c.name;
    EXPECT_EQ(c.flags, flags) << c.name;
    EXPECT_EQ(c.lines, DocLines(doc)) << c.name;
    EXPECT_EQ(0, doc.GetLockCount()) << c.name;
  }
}

// Numbered lines of varying length, so that lines straddle the 32,767-byte
// pieces at different places.
std::string NumberedText(int count, std::vector<std::string>* lines) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + " " + Repeat('a' + i % 26, i % 97);
    if (lines) lines->push_back(line);
    text += line + "\r\n";
  }
  // The text ends in CR LF, which loads as one more, empty line; the expected list has to hold it
  // too.
  if (lines) lines->push_back("");
  return text;
}

TEST(TextDocument, LargeFileLoadsInPiecesWithProgress) {
  std::vector<std::string> lines;
  std::string text = NumberedText(6000, &lines);
  ASSERT_GT(text.size(), 200000u);
  TRecordingDoc doc;
  int flags = -1;
  std::string path;
  ASSERT_EQ(0, LoadBytes(doc, "doc_large", text, &flags, &path));
  EXPECT_EQ(0, flags);
  EXPECT_EQ(lines, DocLines(doc));
  EXPECT_GT(doc.GetBlockCount(), 6);
  EXPECT_EQ(doc.GetLineCount(), BlockLineSum(doc));

  // Two status texts for the whole load, however many pieces it takes: one with the path at the
  // start, one that removes it at the end.
  ASSERT_EQ(2u, doc.texts.size());
  EXPECT_EQ("Loading " + path + " ...", doc.texts[0]);
  EXPECT_EQ("<none>", doc.texts[1]);
  EXPECT_EQ((long)text.size(), doc.barTotal);
  EXPECT_EQ((long)text.size(), doc.barPosition) << "the bar reaches the file size";
  EXPECT_EQ(1, doc.barsClosed);

  // Each block is told where its text starts in the file.
  ASSERT_EQ((size_t)doc.GetBlockCount(), doc.blockOffsets.size());
  for (size_t b = 0; b < doc.blockOffsets.size(); ++b) {
    int first = doc.blockFirstLines[b];
    size_t at = 0;
    for (int i = 0; i < first; ++i) at += lines[i].size() + 2;
    EXPECT_EQ(at, doc.blockOffsets[b]) << "block " << b;
  }
}

// These 100 lines come to 5,649 bytes, well within one 32,767-byte piece, so neither a status text
// nor a bar may appear.
TEST(TextDocument, SmallFileShowsNoProgress) {
  TRecordingDoc doc;
  int flags;
  ASSERT_EQ(0, LoadBytes(doc, "doc_small", NumberedText(100, nullptr), &flags));
  EXPECT_TRUE(doc.texts.empty());
  EXPECT_EQ(0, doc.barsClosed);
}

// The lengths place the break differently against the 32,767-byte piece. After 32,766 characters
// the CR is the last byte of the first piece and the LF the first byte of the second; after 32,767
// the whole pair falls into the second piece; 70,000 runs into a third. In each row the first 999
// characters stay, the rest up to the break is dropped, and no extra empty line may come from a
// split pair.
TEST(TextDocument, LineLongerThanAPieceIsCutAndTheNextLineKept) {
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"40,000 characters", Repeat('q', 40000) + "\r\nnext\r\nlast"},
      {"break pair split by the piece end", Repeat('q', 32766) + "\r\nnext\r\nlast"},
      {"a whole piece and CR LF", Repeat('q', 32767) + "\r\nnext\r\nlast"},
      {"two pieces and LF", Repeat('q', 70000) + "\nnext\r\nlast"},
  };
  std::string folder = NewTestFolder("doc_long");
  int row = 0;
  for (auto& c : cases) {
    std::string path = folder + "\\long" + std::to_string(row++) + ".txt";
    ASSERT_TRUE(WriteDocBytes(path, c.bytes)) << c.name;
    TRecordingDoc doc;
    int flags = 0;
    ASSERT_EQ(0, doc.LoadFromFile(path.c_str(), &flags)) << c.name;
    EXPECT_EQ(TDocument::LoadCut, flags) << c.name;
    std::vector<std::string> expected = {Repeat('q', 999), "next", "last"};
    EXPECT_EQ(expected, DocLines(doc)) << c.name;
    // Dropped characters count as read, so the bar still ends at the file size.
    EXPECT_EQ((long)c.bytes.size(), doc.barPosition) << c.name;
  }
}

// A load that fails with 46 does not give back the earlier contents: the empty line from InitEmpty
// is gone, along with its block. The document must still be usable from there, so an insert into
// zero blocks has to make the first one, while a null text is refused.
TEST(TextDocument, MissingFileLeavesNoBlocks) {
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  int flags = -1;
  std::string path = NewTestFolder("doc_missing") + "\\absent.txt";
  EXPECT_EQ(46, doc.LoadFromFile(path.c_str(), &flags));
  EXPECT_EQ(0, doc.GetBlockCount());
  EXPECT_EQ(0, doc.GetLineCount());
  EXPECT_EQ(0, doc.GetLockCount());
  EXPECT_EQ(0, doc.InsertLine(0, nullptr));
  EXPECT_EQ(1, doc.InsertLine(0, "first"));
  EXPECT_EQ(std::vector<std::string>{"first"}, DocLines(doc));
}

TEST(TextDocument, SavesRangesInTheOemCodePage) {
  std::string folder = NewTestFolder("doc_save");
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "abcd"));
  ASSERT_EQ(1, doc.InsertLine(-1, "efgh"));
  ASSERT_EQ(1, doc.InsertLine(-1, "\xE4\xF6"));  // a-umlaut, o-umlaut
  // Two characters and the terminator, which is set by hand because CharToOemBuffA converts just
  // the given count. Asking Windows for the bytes keeps the expectation right under any OEM code
  // page.
  char oem[3];
  CharToOemBuffA("\xE4\xF6", oem, 2);
  oem[2] = 0;

  // The start column is included and the end column is not: {2, 1, 3, 1} takes just "g" out of
  // "efgh". An end column past the line, such as 2000, means up to its end. Breaks are written
  // between lines, with none after the last one.
  struct {
    int fromColumn, fromLine, toColumn, toLine;
    std::string bytes;
  } cases[] = {
      {0, 0, 2000, 2, std::string("abcd\r\nefgh\r\n") + oem},
      {1, 0, 2, 1, "bcd\r\nef"},
      {2, 1, 3, 1, "g"},
      {0, 2, 2000, 2, oem},
      {0, 0, 2000, 0, "abcd"},
  };
  int row = 0;
  for (auto& c : cases) {
    std::string path = folder + "\\range" + std::to_string(row) + ".txt";
    EXPECT_EQ(0, doc.SaveToFile(path.c_str(), c.fromColumn, c.fromLine, c.toColumn, c.toLine)) << "row " << row;
    EXPECT_EQ(c.bytes, ReadFileBytes(path)) << "row " << row;
    ++row;
  }
  EXPECT_EQ(0, doc.GetLockCount());
  EXPECT_EQ(52, doc.SaveToFile((folder + "\\no such folder\\x.txt").c_str(), 0, 0, 2000, 2));

  // Saved whole and loaded again, the lines come back, the code page too.
  std::string path = folder + "\\again.txt";
  // With an empty last line the saved file ends in CR LF, and loading turns that ending back into
  // the empty line, so both documents have four lines.
  ASSERT_EQ(1, doc.InsertLine(-1, ""));
  ASSERT_EQ(0, doc.SaveToFile(path.c_str(), 0, 0, 2000, doc.GetLineCount() - 1));
  TDocument again;
  int flags;
  ASSERT_EQ(0, again.LoadFromFile(path.c_str(), &flags));
  EXPECT_EQ(DocLines(doc), DocLines(again));
}

TEST(TextDocument, SaveAcrossBlocksWritesLongLinesWhole) {
  std::vector<std::string> lines;
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  // InitEmpty leaves one empty line; it is removed so that line i of the document is lines[i].
  ASSERT_EQ(1, doc.DeleteLines(0, 1));
  for (int i = 0; i < 400; ++i) {
    // Lines longer than a loaded line may be, as the editor makes them.
    lines.push_back(std::to_string(i) + Repeat('w', 1200 + i));
    ASSERT_EQ(1, doc.InsertLine(-1, lines.back().c_str())) << i;
  }
  ASSERT_GT(doc.GetBlockCount(), 3);
  std::string path = NewTestFolder("doc_blocks") + "\\blocks.txt";
  // The result is checked by its bytes and not by loading it again, since a load would cut these
  // lines at 999 characters.
  ASSERT_EQ(0, doc.SaveToFile(path.c_str(), 0, 0, 1 << 30, doc.GetLineCount() - 1));
  std::string expected;
  for (size_t i = 0; i < lines.size(); ++i) expected += (i ? "\r\n" : "") + lines[i];
  EXPECT_EQ(expected, ReadFileBytes(path));
}

TEST(TextDocument, FailedSaveKeepsTheOldFile) {
  TFullDisk disk("doc_full");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  std::string path = disk.Path("kept.txt");
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "old contents"));
  // Puts a good file in place first, so that the failing save has something to lose.
  ASSERT_EQ(0, doc.SaveToFile(path.c_str(), 0, 0, 2000, 0));
  const std::string before = ReadFileBytes(path);

  std::string text;
  // About 789,000 bytes in all, each line closed by CR LF so that AppendText stores the whole
  // text.
  for (int i = 0; i < 20000; ++i) text += "a line that fills the small disk " + std::to_string(i) + "\r\n";
  int truncated = 0, limit = 0;
  ASSERT_NE(nullptr, doc.AppendText(text.c_str(), -1, &truncated, &limit));
  ASSERT_TRUE(disk.Fill(64 * 1024));
  // The save must report 51 and also clean up after itself: the old bytes stay, no file matching
  // ~px* remains, and the document's lock is released on the failure path as well.
  EXPECT_EQ(51, doc.SaveToFile(path.c_str(), 0, 0, 2000, doc.GetLineCount() - 1));
  disk.Free();
  EXPECT_EQ(before, ReadFileBytes(path));
  EXPECT_EQ(0, disk.Count("~px*")) << "no half-written file is left";
  EXPECT_EQ(0, doc.GetLockCount());
}

// ------------------------------------------------------------ edits

// Lines that the model and the document must agree on, flags included.
struct TModel {
  std::vector<std::string> lines;
  // Runs parallel to lines: entry i belongs to line i, so an insert or erase has to be made in
  // both vectors at the same index.
  std::vector<DWORD> flags;
};

// The counts are asserted first because the loop indexes the model by the document's line numbers.
// The sum over the blocks is compared as well, which catches a total that has drifted from what
// the blocks hold. A failed ASSERT here leaves just this helper; the calling test goes on.
void ExpectSame(TDocument& doc, const TModel& model, const char* step) {
  ASSERT_EQ((int)model.lines.size(), doc.GetLineCount()) << step;
  ASSERT_EQ(doc.GetLineCount(), BlockLineSum(doc)) << step;
  EXPECT_EQ(model.lines, DocLines(doc)) << step;
  for (int i = 0; i < doc.GetLineCount(); ++i)
    ASSERT_EQ(model.flags[i], doc.GetLineFlags(i)) << step << ": flags of line " << i;
}

// Runs the same edits on the document and on plain vectors and compares the two. The fixed seed
// makes a failing round come back on every run.
TEST(TextDocument, EditsAcrossBlocksKeepNumberingAndFlags) {
  TDocument doc;
  TModel model;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.DeleteLines(0, 1));
  unsigned seed = 12345;
  auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string text = "n" + std::to_string(i) + Repeat('.', next(120));
    ASSERT_EQ(1, doc.InsertLine(-1, text.c_str(), nullptr, 0x1000u + i));
    model.lines.push_back(text);
    model.flags.push_back(0x1000u + i);
  }
  ASSERT_GT(doc.GetBlockCount(), 2) << "the lines must fill several blocks";
  ExpectSame(doc, model, "after appending");

  for (int round = 0; round < 1500; ++round) {
    int count = (int)model.lines.size();
    unsigned what = next(4);
    char step[64];
    if (what == 0) {
      // The range is count + 1 so that an insert behind the last line is tried too. The top bit in
      // the flags tells inserted lines from appended ones (0x1000 and up) and from changed ones (7
      // and up).
      int at = (int)next(count + 1);
      std::string text = "i" + std::to_string(round) + Repeat('+', next(200));
      ASSERT_EQ(1, doc.InsertLine(at, text.c_str(), nullptr, 0x80000000u | round));
      model.lines.insert(model.lines.begin() + at, text);
      model.flags.insert(model.flags.begin() + at, 0x80000000u | round);
      snprintf(step, sizeof step, "round %d: insert at %d", round, at);
    } else if (what == 1 && count > 50) {
      int at = (int)next(count);
      int n = (int)next(80) + 1;
      ASSERT_EQ(1, doc.DeleteLines(at, n));
      // DeleteLines stops at the end of the document, while erasing past the end of a vector is
      // undefined, so the model clips the count. With 60 lines, at 50 and n 30, 10 lines go.
      int removed = n < count - at ? n : count - at;
      model.lines.erase(model.lines.begin() + at, model.lines.begin() + at + removed);
      model.flags.erase(model.flags.begin() + at, model.flags.begin() + at + removed);
      snprintf(step, sizeof step, "round %d: delete %d at %d", round, n, at);
    } else if (count > 0) {
      // Takes half of the draws, and also the delete draws once the document is down to 50 lines,
      // which keeps it from running empty.
      int at = (int)next(count);
      std::string text = "s" + std::to_string(round) + Repeat('-', next(300));
      ASSERT_EQ(1, doc.SetLine(at, text.c_str()));
      model.lines[at] = text;
      ASSERT_EQ(1, doc.SetLineFlags(at, 7u + round));
      model.flags[at] = 7u + round;
      snprintf(step, sizeof step, "round %d: set %d", round, at);
    } else {
      continue;
    }
    // A full comparison is made every 100 rounds, so the step named in a failure is the latest
    // edit and not necessarily the one that broke the document.
    if (round % 100 == 0) ExpectSame(doc, model, step);
  }
  ExpectSame(doc, model, "at the end");
  // Packing on the last unlock keeps every line and flag.
  doc.Lock();
  // The lock count goes from 1 to 0 here, so this is the last unlock, and the document must then
  // report level 2.
  doc.Unlock(2);
  EXPECT_EQ(2u, doc.GetLevel());
  ExpectSame(doc, model, "after packing");
}

TEST(TextDocument, InsertOnABlockBoundaryGoesToTheEarlierBlock) {
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "line 0"));
  for (int i = 1; doc.GetBlockCount() < 2; ++i)
    ASSERT_EQ(1, doc.InsertLine(-1, (std::to_string(i) + Repeat('b', 200)).c_str())) << i;
  // The line count of block 0 is also the index of the first line of block 1. An insert at that
  // index could go to the end of one block or the start of the other; the test fixes it to the end
  // of block 0 and wants block 1 untouched.
  int first = doc.GetBlock(0)->GetLineCount(), second = doc.GetBlock(1)->GetLineCount();
  ASSERT_EQ(1, doc.InsertLine(first, "on the boundary", nullptr, 99));
  EXPECT_EQ(first + 1, doc.GetBlock(0)->GetLineCount());
  EXPECT_EQ(second, doc.GetBlock(1)->GetLineCount());
  EXPECT_STREQ("on the boundary", doc.GetLinePtr(first));
  EXPECT_EQ(99u, doc.GetLineFlags(first));
  int count = 0;
  // GetFlagsFrom reaches just to the end of the block holding the line. The new line is the last
  // of block 0, hence a count of 1; code that walks the flags has to ask again for the next block.
  DWORD* flags = doc.GetFlagsFrom(first, &count);
  ASSERT_NE(nullptr, flags);
  EXPECT_EQ(1, count) << "flag words of the rest of that block";
  EXPECT_EQ(99u, flags[0]);
}

TEST(TextDocument, SingleLineEdgeCases) {
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  EXPECT_EQ(1, doc.SetLine(5, "past the end"));
  // The extra parentheses are needed because braces do not shield the comma from the macro, which
  // would otherwise see three arguments.
  EXPECT_EQ((std::vector<std::string>{"", "past the end"}), DocLines(doc));
  EXPECT_EQ(0, doc.SetLine(0, nullptr));
  EXPECT_EQ(0, doc.DeleteLines(7, 1)) << "no such line";
  // Deleting zero lines succeeds even where the index does not exist, unlike the call before it.
  EXPECT_EQ(1, doc.DeleteLines(7, 0));
  EXPECT_EQ(0u, doc.GetLineFlags(9));
  EXPECT_EQ(0, doc.SetLineFlags(9, 1));
  char buffer[1000];
  EXPECT_EQ(0, doc.GetLineText(9, buffer));
  EXPECT_EQ(1, doc.GetLineText(1, buffer));
  EXPECT_STREQ("past the end", buffer);

  EXPECT_EQ(1, doc.DeleteLines(0, 100)) << "past the end stops at the last block";
  EXPECT_EQ(0, doc.GetLineCount());
  EXPECT_EQ(0, doc.GetBlockCount());
  EXPECT_EQ(1, doc.InsertLine(-1, "again"));
  EXPECT_EQ(1, doc.GetBlockCount());
  EXPECT_EQ(std::vector<std::string>{"again"}, DocLines(doc));

  // A text that no block can take leaves the document as it was.
  std::string huge = Repeat('h', 0xF000);
  EXPECT_EQ(0, doc.InsertLine(0, huge.c_str()));
  EXPECT_EQ(0, doc.SetLine(0, huge.c_str()));
  EXPECT_EQ(std::vector<std::string>{"again"}, DocLines(doc));
}

// Text up to the last break becomes lines, put before the given line or at the end for -1. The
// return value points at what was not stored, so a caller can put it in front of the next text:
// "a\r\nb" stores "a" and returns "b". At byte 26 the rest begins with that byte itself.
TEST(TextDocument, AppendTextStoresCompleteLines) {
  struct {
    const char* name;
    std::string text;
    int line;
    std::vector<std::string> lines;
    std::string rest;
  } cases[] = {
      {"letter CR LF letter", "a\r\nb", -1, {"x", "y", "a"}, "b"},
      {"no line break", "abc", -1, {"x", "y"}, "abc"},
      {"before the second line", "p\nq\n", 1, {"x", "p", "q", "y"}, ""},
      {"LF CR pairs", "p\n\rq\n\r", 0, {"p", "q", "x", "y"}, ""},
      {"byte 26 ends the text", "p\r\n\x1Aq\r\n", -1, {"x", "y", "p"}, "\x1Aq\r\n"},
      {"cut at 999", Repeat('c', 1200) + "\r\n", -1, {"x", "y", Repeat('c', 999)}, ""},
  };
  for (auto& c : cases) {
    TDocument doc;
    ASSERT_EQ(1, doc.InitEmpty());
    ASSERT_EQ(1, doc.SetLine(0, "x"));
    ASSERT_EQ(1, doc.InsertLine(-1, "y", nullptr, 42));
    int truncated = 0, limit = 0;
    const char* rest = doc.AppendText(c.text.c_str(), c.line, &truncated, &limit);
    ASSERT_NE(nullptr, rest) << c.name;
    EXPECT_EQ(c.rest, rest) << c.name;
    EXPECT_EQ(c.rest.size(), strlen(rest)) << c.name;
    EXPECT_EQ(c.lines, DocLines(doc)) << c.name;
    // Just the 1,200-character row is longer than 1,000, so it alone expects the truncated mark.
    EXPECT_EQ(c.text.size() > 1000 ? 1 : 0, truncated) << c.name;
    EXPECT_EQ(0, limit) << c.name;
    for (int i = 0; i < doc.GetLineCount(); ++i) {
      // The line is found by its text because its index depends on the row: 1 after an append, 3
      // when two lines went in before it.
      if (c.lines[i] != "y") continue;
      EXPECT_EQ(42u, doc.GetLineFlags(i)) << c.name << ": the moved line keeps its flags";
    }
  }
}

TEST(TextDocument, AppendTextFillsNewBlocksAndPutsTheTailBack) {
  TDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "head"));
  ASSERT_EQ(1, doc.InsertLine(-1, "tail 1", nullptr, 11));
  ASSERT_EQ(1, doc.InsertLine(-1, "tail 2", nullptr, 12));
  std::vector<std::string> lines = {"head"};
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    lines.push_back("received " + std::to_string(i));
    text += lines.back() + "\r\n";
  }
  // No break follows, so this must come back as the rest and not appear between the received lines
  // and the tail.
  text += "partial";
  lines.push_back("tail 1");
  lines.push_back("tail 2");
  int truncated = 0, limit = 0;
  const char* rest = doc.AppendText(text.c_str(), 1, &truncated, &limit);
  ASSERT_NE(nullptr, rest);
  EXPECT_STREQ("partial", rest);
  EXPECT_GT(doc.GetBlockCount(), 3);
  EXPECT_EQ(lines, DocLines(doc));
  EXPECT_EQ(doc.GetLineCount(), BlockLineSum(doc));
  EXPECT_EQ(11u, doc.GetLineFlags(doc.GetLineCount() - 2));
  EXPECT_EQ(12u, doc.GetLineFlags(doc.GetLineCount() - 1));
}

TEST(TextDocument, LockNestsAndClearResetsIt) {
  TRecordingDoc doc;
  ASSERT_EQ(1, doc.InitEmpty());
  // InitEmpty may already have called the hooks, so the test compares against the counts taken
  // here.
  int locks = doc.locks, unlocks = doc.unlocks;
  EXPECT_EQ(1, doc.Lock());
  EXPECT_EQ(2, doc.Lock());
  EXPECT_EQ(1, doc.SetLine(0, "under the lock"));
  EXPECT_EQ(locks + 1, doc.locks) << "only the first lock reaches the hook";
  EXPECT_EQ(1, doc.Unlock(0));
  EXPECT_EQ(unlocks, doc.unlocks);
  EXPECT_EQ(0, doc.Unlock(0));
  EXPECT_EQ(unlocks + 1, doc.unlocks);

  // Both calls drop two open locks at once, so the matching Unlock calls must not follow. They
  // differ in what remains: Clear leaves no block, Truncate one block without lines.
  for (int how = 0; how < 2; ++how) {
    doc.Lock();
    doc.Lock();
    if (how == 0) doc.Clear();
    else doc.Truncate();
    EXPECT_EQ(0, doc.GetLockCount()) << (how ? "truncate" : "clear");
    EXPECT_EQ(0, doc.GetLineCount());
    EXPECT_EQ(how ? 1 : 0, doc.GetBlockCount());
  }
  EXPECT_EQ(1, doc.InsertLine(-1, "after truncate"));
  EXPECT_EQ(std::vector<std::string>{"after truncate"}, DocLines(doc));
}

TEST(TextDocument, InitEmptyLeavesOneEmptyLineAndNoLock) {
  // One block, or many; a reply document is emptied like this at every
  // reply, with nothing on show locked.
  for (int lines : {0, 3, 1000}) {
    TRecordingDoc doc;
    ASSERT_EQ(1, doc.InitEmpty());
    for (int i = 0; i < lines; ++i)
      ASSERT_EQ(1, doc.InsertLine(-1, (std::to_string(i) + Repeat('r', 70)).c_str(), nullptr, 5)) << i;
    if (lines == 1000) {
      ASSERT_GT(doc.GetBlockCount(), 1);
    }
    doc.Lock();
    // The hook calls still open, here the one from the Lock above. InitEmpty sets the lock count
    // to 0, yet this difference has to stay the same, since each lock hook it calls itself must be
    // matched by an unlock hook.
    const int held = doc.locks - doc.unlocks;
    ASSERT_EQ(1, doc.InitEmpty()) << lines << " lines";
    EXPECT_EQ(0, doc.GetLockCount()) << lines << " lines";
    EXPECT_EQ(held, doc.locks - doc.unlocks) << lines << " lines: its own hooks are paired";
    EXPECT_EQ(1, doc.GetBlockCount()) << lines << " lines";
    EXPECT_EQ(std::vector<std::string>{""}, DocLines(doc)) << lines << " lines";
    EXPECT_EQ(0u, doc.GetLineFlags(0)) << lines << " lines";
    EXPECT_EQ(2u, doc.GetLevel()) << lines << " lines";
    ASSERT_EQ(1, doc.SetLine(0, "reply"));
    ASSERT_EQ(1, doc.InsertLine(-1, "more"));
    EXPECT_EQ((std::vector<std::string>{"reply", "more"}), DocLines(doc)) << lines << " lines";
  }
}

}  // namespace
