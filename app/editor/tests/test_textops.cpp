// The editor's text operations in a command-file window of a real frame:
// undo and redo of every kind of edit, blocks and the clipboard, block
// shifts, imports, bookmarks and going to a line.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "bookmarks.h"
#include "cfwin.h"
#include "docwin.h"
#include "edithooks.h"
#include "editlines.h"
#include "find.h"
#include "editwin.h"
#include "partfakes.h"
#include "prefs.h"
#include "printjob.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"
#include "quiskwin.h"
#include "shotcase.h"
#include "squaretext.h"
#include "tabline.h"
#include "undress.h"
#include "viewwin.h"

namespace {

// Texts passed to the editor's prompt hook, in call order. SetUp empties the list, but the cases
// of a table share one window and one list, so a test that compares it clears it just before the
// call it checks.
std::vector<std::string> Prompts;
// Stands in for the prompt box, so a message is recorded and the test goes on. A null text becomes
// an empty string, because a std::string can't be built from null. The number that comes with the
// text is dropped, so tests compare the wording alone.
void RecordPrompt(const char* text, int) { Prompts.push_back(text ? text : ""); }

// Gives a test a real frame with one command-file window and puts the global editor settings at
// known values. The tests call Start for the text and the caret, Select for a block, then act
// through messages, commands or direct calls and read the result back with DocLines.
class TextOps : public AppTest {
 public:
  // The globals are saved before they are overwritten, and the window class and size in TWin::wca
  // are filled in before frame->Create. A failed ASSERT leaves SetUp early and skips the test
  // body, but TearDown still runs, so TearDown must not rely on frame, win or edit.
  void SetUp() override {
    AppTest::SetUp();
    saved = ViewOptions;
    savedLevels = ProgramPreferences.iUndoLevels;
    // The values go to the fields of TViewOptions by position, so a field added or moved there
    // shifts the ones after it.
    ViewOptions = {170, 0, 1, 2, 1, 0, 0, 0, 1, 0};
    SquareBlockMode = 0;
    InsertMode = 1;
    // The columns in the tests count on tabs four wide: in "\tX" the tab fills columns 0 to 3 and
    // the X stands at column 4.
    TTabLine::TabSize = 4;
    // Enough for the short histories the tests walk back through. The replace-all test makes a
    // thousand replacements, more than this, and undoes just the last.
    ProgramPreferences.iUndoLevels = 100;
    folder = NewTestFolder("textops");
    frame = CreateMainFrame(TestParts().Parts());
    TWin::wca.nId = (UINT_PTR)LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100));
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 800;
    TWin::wca.cy = 600;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
    Own(frame->Handle());
    // Installed before the window and its view are created, and taken out again in TearDown. From
    // here on a message of the editor lands in Prompts.
    TEditHooks::prompt = RecordPrompt;
    Prompts.clear();
    ClearAllBookmarks();
    win = CreateCmdFileWindow(frame, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, win);
    edit = win->EditView();
    ASSERT_NE(nullptr, edit);
  }
  // Puts back the options and undo levels read in SetUp. The prompt hook goes before the base
  // class cleans up, so whatever it does then is no longer recorded.
  void TearDown() override {
    ViewOptions = saved;
    SquareBlockMode = 0;
    ProgramPreferences.iUndoLevels = savedLevels;
    TEditHooks::prompt = nullptr;
    AppTest::TearDown();
  }
  // Fresh text, caret and no block, an empty history.
  void Start(const Lines& lines, int column = 0, int line = 0) {
    // The order matters: setting the text and the caret comes first, and then both histories are
    // emptied and the modified flag is cleared. Done earlier, the preparation itself could count
    // as an undo step or as a change, and the checks on UndoCount and Modified would start from a
    // wrong base.
    SetLines(edit, lines);
    edit->SetCaretPos(column, line);
    edit->ClearBlock(column, line);
    edit->UpdateUndoState(0, 1);
    edit->UpdateRedoState(0, 1);
    win->Modified(0);
  }
  // Makes a block from the anchor to the end, with the caret at the end. SetBlock takes the end
  // first and the anchor last. In "one two three", Select(4, 0, 7, 0) marks "two" and leaves the
  // caret at column 7. Selecting must add no undo step, since the undo tests expect an empty
  // history after undoing the one edit that follows it.
  void Select(int anchorColumn, int anchorLine, int endColumn, int endLine) {
    edit->SetCaretPos(endColumn, endLine);
    edit->SetBlock(endColumn, endLine, 0, anchorColumn, anchorLine);
  }
  // Sends the key-down alone. No message loop translates it, so no WM_CHAR follows; typed text and
  // the tab character go through Char instead.
  void Key(int key) { edit->SendMsg(WM_KEYDOWN, key, 0); }
  void Char(int c) { edit->SendMsg(WM_CHAR, c, 0); }
  TViewOptions saved;
  unsigned savedLevels = 0;
  std::string folder;
  // The three pointers are set in SetUp and TearDown deletes none of them. The view in edit
  // belongs to win, and the frame's window is handed to the base class through Own.
  TQuiskWin* frame = nullptr;
  TCFWin* win = nullptr;
  TEditWin* edit = nullptr;
};

// ------------------------------------------------------------ undo

TEST_F(TextOps, TenMovesAreOneStepThreeCharactersThree) {
  // Ten caret commands bring the caret from column 0 to 10, and the history merges them into a
  // single "Move" step. One Undo therefore goes back to column 0, and the moves leave the document
  // unmodified.
  Start({"abcdefghijklmnop", "second"}, 0, 0);
  for (int i = 0; i < 10; ++i) edit->CaretCommand(4103, 0);
  EXPECT_EQ(10, edit->CaretColumn());
  ASSERT_EQ(1, edit->UndoCount());
  EXPECT_STREQ("Move", edit->UndoName());
  EXPECT_FALSE(win->Modified());
  EXPECT_TRUE(edit->Undo());
  EXPECT_EQ(0, edit->CaretColumn());
  EXPECT_EQ(0, edit->CaretLine());

  // Typed characters don't merge: three of them make three "Insert" steps. The caret starts behind
  // "ab" at column 2, so it is at 2 again after three undos and at 5 after three redos.
  Start({"ab"}, 2, 0);
  for (char c : std::string("xyz")) Char(c);
  EXPECT_EQ(Lines({"abxyz"}), DocLines(edit));
  ASSERT_EQ(3, edit->UndoCount());
  EXPECT_STREQ("Insert", edit->UndoName());
  // The texts in the order the undos uncover them, the last typed character going first.
  const Lines steps[] = {{"abxy"}, {"abx"}, {"ab"}};
  for (const Lines& want : steps) {
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(want, DocLines(edit));
  }
  EXPECT_EQ(2, edit->CaretColumn());
  EXPECT_FALSE(edit->CanUndo());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(edit->Redo());
  EXPECT_EQ(Lines({"abxyz"}), DocLines(edit));
  EXPECT_EQ(5, edit->CaretColumn());
}

// Each edit, undone, gives back the text, caret and block it found; redone,
// the text it made.
TEST_F(TextOps, EveryEditUndoesAndRedoes) {
  // One edit with the text before and after it. The caret given here is also the end of the block
  // when there is an anchor. The edit gets the fixture as an argument, so the lambdas need no
  // capture.
  struct Case {
    const char* name;
    Lines before;
    int column, line;
    int anchorColumn, anchorLine;  // -1: no block
    int square;
    std::function<void(TextOps*)> edit;
    Lines after;
  };
  // Some results follow from the tab width and from blanks that are filled in. Delete at column 4
  // behind "ab" first pads two blanks, then joins "\tcd", which gives "ab  \tcd". Delete at column
  // 2 inside the tab of "\tX" keeps two columns as blanks and takes the rest. The block from
  // column 2 to column 6 two lines down leaves "on" and "four". A shifted block that ends at
  // column 0 of a line leaves that line alone, so "c" stays.
  std::vector<Case> cases = {
      {"enter splits", {"abcd"}, 2, 0, -1, 0, 0, [](TextOps* t) { t->Key(VK_RETURN); }, {"ab", "cd"}},
      {"enter at column 0", {"abc", "d"}, 0, 1, -1, 0, 0, [](TextOps* t) { t->Key(VK_RETURN); }, {"abc", "", "d"}},
      {"backspace joins", {"ab", "cd"}, 0, 1, -1, 0, 0, [](TextOps* t) { t->Key(VK_BACK); }, {"abcd"}},
      {"delete past the end pads and joins", {"ab", "\tcd"}, 4, 0, -1, 0, 0, [](TextOps* t) { t->Key(VK_DELETE); },
       {"ab  \tcd"}},
      {"ctrl+backspace joins trimmed", {"ab", "  cd"}, 2, 0, -1, 0, 0,
       [](TextOps* t) { t->edit->Command(TEditWin::CmDeleteWord, 0); }, {"abcd"}},
      {"delete in a tab gap", {"\tX"}, 2, 0, -1, 0, 0, [](TextOps* t) { t->Key(VK_DELETE); }, {"  X"}},
      {"ctrl+y", {"a", "b", "c"}, 1, 1, -1, 0, 0, [](TextOps* t) { t->edit->Command(TEditWin::CmDeleteLine, 0); },
       {"a", "c"}},
      {"ctrl+k", {"a", "b"}, 1, 0, -1, 0, 0, [](TextOps* t) { t->edit->Command(TEditWin::CmOpenLineBelow, 0); },
       {"a", "", "b"}},
      {"a block over lines deleted", {"one\ttwo", "middle", "three four"}, 6, 2, 2, 0, 0,
       [](TextOps* t) { t->win->EditDelete(); }, {"onfour"}},
      {"a block inside a line deleted", {"abcdef"}, 4, 0, 1, 0, 0, [](TextOps* t) { t->win->EditDelete(); },
       {"aef"}},
      {"a square block deleted", {"abcdef", "gh", "ijklmn"}, 4, 2, 1, 0, 1, [](TextOps* t) { t->win->EditDelete(); },
       {"aef", "g", "imn"}},
      {"typing over a volatile block", {"abc def"}, 7, 0, 4, 0, 0, [](TextOps* t) { t->Char('X'); }, {"abc X"}},
      {"right shift", {"a", "\tb", "c"}, 0, 2, 0, 0, 0, [](TextOps* t) { t->Char('\t'); }, {"\ta", "\t\tb", "c"}},
      {"left shift", {"  \ta", "      b", "c"}, 0, 2, 0, 0, 0,
       [](TextOps* t) {
         // A WM_CHAR doesn't say whether Shift is down, so the key is set as held in this thread's
         // keyboard state; 0x80 is the bit for a pressed key. It must be released again
         // afterwards, or the later cases would run with Shift held. The shift takes away one tab
         // width: "  \ta" loses four columns and becomes "a", and six blanks become two.
         BYTE keys[256];
         GetKeyboardState(keys);
         keys[VK_SHIFT] = 0x80;
         SetKeyboardState(keys);
         t->Char('\t');
         keys[VK_SHIFT] = 0;
         SetKeyboardState(keys);
       },
       {"a", "  b", "c"}},
      {"lines pasted", {"abc"}, 1, 0, -1, 0, 0,
       [](TextOps* t) { t->edit->InsertStream("X\r\nY\r\nZ", "Paste", 1, 0); }, {"aX", "Y", "Zbc"}},
      {"a square block pasted past the end", {"abc", "d"}, 1, 0, -1, 0, 0,
       [](TextOps* t) {
         // The rows go into successive lines at column 1. "abc" becomes "a12bc" and "d" becomes
         // "d34". No line is left for the third row, so a new one is made and padded with a blank
         // up to column 1.
         TSquareBlock block;
         block.width = 2;
         block.rows = {"12", "34", "56"};
         t->edit->PasteSquare(block, 1, 0);
       },
       {"a12bc", "d34", " 56"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is set before Start and Select, so the block and the edit both see it.
    SquareBlockMode = c.square;
    Start(c.before, c.column, c.line);
    if (c.anchorColumn >= 0) Select(c.anchorColumn, c.anchorLine, c.column, c.line);
    // Read after the selection and before the edit, because this is the state that Undo has to
    // bring back.
    const TUndoPlace place = edit->UndoPlace();
    const int wasActive = edit->BlockActive();
    c.edit(this);
    EXPECT_EQ(c.after, DocLines(edit));
    EXPECT_TRUE(win->Modified());
    ASSERT_TRUE(edit->CanUndo());
    // One Undo must take back the whole edit, and CanUndo must then be false. For an edit made of
    // two parts, such as typing over a block, this shows that the deletion and the insertion went
    // into the history as one group.
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(c.before, DocLines(edit));
    EXPECT_EQ(place.caretColumn, edit->CaretColumn());
    EXPECT_EQ(place.caretLine, edit->CaretLine());
    EXPECT_EQ(wasActive, edit->BlockActive());
    // Undo has come back to the point where Start cleared the flag, so the document counts as
    // unmodified again; the Redo below sets the flag once more.
    EXPECT_FALSE(win->Modified());
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_TRUE(edit->Redo());
    EXPECT_EQ(c.after, DocLines(edit));
    EXPECT_TRUE(win->Modified());
  }
  SquareBlockMode = 0;
}

TEST_F(TextOps, APasteJoinedToABlockDeletionIsOneGroupNamedAfterThePaste) {
  Start({"one two three"}, 0, 0);
  Select(4, 0, 7, 0);
  // Leaves a "Move" step in front of the paste, to show that the group ends at the deletion and
  // doesn't swallow the move. The block is selected again afterwards, since the caret command may
  // have changed it.
  edit->CaretCommand(4096, 0);  // a move before, kept apart
  Select(4, 0, 7, 0);
  int deleted = edit->DeleteBlockForTyping();
  ASSERT_EQ(2, deleted);
  // The last argument is 1 here and 0 in the other calls of this file: it joins the insertion to
  // the deletion made just before. "two" is gone from columns 4 to 7, so "2" ends the first line
  // and "2b" stands in front of " three".
  edit->InsertStream("2\r\n2b", "Paste", 1, 1);
  EXPECT_EQ(Lines({"one 2", "2b three"}), DocLines(edit));
  EXPECT_STREQ("Paste", edit->UndoName());
  EXPECT_TRUE(edit->Undo());
  EXPECT_EQ(Lines({"one two three"}), DocLines(edit));
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_STREQ("Paste", edit->RedoName());
  // The counts are of records, not of groups. A single Undo moved the deletion and the insertion
  // over, so two records wait for one Redo.
  EXPECT_EQ(2, edit->RedoCount());
  EXPECT_STREQ("Move", edit->UndoName());
  EXPECT_TRUE(edit->Redo());
  EXPECT_EQ(Lines({"one 2", "2b three"}), DocLines(edit));
  EXPECT_EQ(0, edit->RedoCount());
}

TEST_F(TextOps, NoLevelsRecordNothing) {
  // Set after SetUp has put in 100 and before the first edit. With zero levels the edits still
  // work but leave no record, and the window's CanUndo agrees with the view's.
  ProgramPreferences.iUndoLevels = 0;
  Start({"ab"}, 2, 0);
  Char('x');
  edit->CaretCommand(4102, 0);
  EXPECT_EQ(0, edit->UndoCount());
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_FALSE(win->CanUndo());
}

// After a save, undoing the moves since the last change reaches the saved
// text; undoing that change leaves it again.
TEST_F(TextOps, TheModifiedStateAfterASave) {
  Start({"ab"}, 2, 0);
  // The character makes "abx" with the caret at column 3. The two caret commands after it form one
  // move step, so the save happens with that step on top of the history.
  Char('x');
  edit->CaretCommand(4102, 0);
  edit->CaretCommand(4096, 0);
  std::string path = folder + "\\saved.cmd";
  ASSERT_TRUE(win->FileSave(path.c_str()));
  EXPECT_FALSE(win->Modified());
  EXPECT_TRUE(edit->Undo());  // the moves
  EXPECT_EQ(3, edit->CaretColumn());
  // Moves don't change the text, so going back over them keeps the saved state. Undoing the
  // character leaves it.
  EXPECT_FALSE(win->Modified());
  EXPECT_TRUE(edit->Undo());  // the character
  EXPECT_EQ(Lines({"ab"}), DocLines(edit));
  EXPECT_TRUE(win->Modified());
  EXPECT_TRUE(edit->Redo());
  // Redo brings back the text that was saved, and the flag is expected to stay set all the same.
  EXPECT_TRUE(win->Modified());
}

// ------------------------------------------------------------ blocks

TEST(SquareText, RowsOfAColumnBlock) {
  // These tests run without the fixture, so the tab width has to be set here.
  TTabLine::TabSize = 4;
  struct {
    const char* name;
    Lines lines;
    // The right column is exclusive, so the width is right minus left. For "\tab" from 2 to 6 the
    // tab fills columns 0 to 3: its last two columns come out as blanks, then "ab". For "a\tb"
    // from 0 to 2 the tab sticks out on the right and is dropped, so the row is "a" without
    // padding. A tab lying wholly inside stays a tab, and the row then has fewer characters than
    // the block has columns.
    int left, right;
    Lines rows;
  } cases[] = {
      {"short lines padded", {"", "a", "abcde"}, 0, 3, {"   ", "a  ", "abc"}},
      {"a tab cut by the left edge", {"\tab"}, 2, 6, {"  ab"}},
      {"a tab cut by the right edge", {"a\tb"}, 0, 2, {"a"}},
      {"a tab inside", {"a\tb"}, 0, 5, {"a\tb"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQvDocument doc;
    doc.InitEmpty();
    // The first line is set into the empty document and the others are inserted behind it. The
    // last line passed to TakeSquareBlock is inclusive, hence the size less one.
    doc.SetLine(0, c.lines[0].c_str());
    for (size_t i = 1; i < c.lines.size(); ++i) doc.InsertLine((int)i, c.lines[i].c_str());
    TSquareBlock block = TakeSquareBlock(&doc, c.left, 0, c.right, (int)c.lines.size() - 1);
    EXPECT_EQ(c.rows, block.rows);
    EXPECT_EQ(c.right - c.left, block.width);
  }
}

TEST(SquareText, RecordAndPlainText) {
  TSquareBlock block;
  block.width = 3;
  block.corners = 2;
  block.rows = {"   ", "a  ", "ab"};
  std::string record = MakeSquareRecord(block);
  // The formula gives (3 + 1) * 3 + 7 = 19, one more than the 18 bytes compared below: six bytes
  // of header, holding three two-byte numbers with the low byte first, and three rows of four
  // bytes. A row takes the width plus one byte, and the short "ab" is filled up with a NUL.
  EXPECT_EQ((3u + 1) * 3 + 7, SquareRecordSize(block));
  const char want[] = "\x03\x00\x03\x00\x02\x00   \0a  \0ab\0\0";
  // The length is given explicitly because the record has NULs inside; a string built from the
  // pointer alone would stop at the second byte.
  EXPECT_EQ(std::string(want, sizeof want - 1), record);
  TSquareBlock back;
  ASSERT_TRUE(ParseSquareRecord(record.data(), record.size(), &back));
  EXPECT_EQ(block.rows, back.rows);
  EXPECT_EQ(2, back.corners);
  // Nine bytes hold the header and just three bytes of the first row, so parsing must refuse them.
  EXPECT_FALSE(ParseSquareRecord(record.data(), 9, &back)) << "rows cut off";
  std::string text;
  ASSERT_TRUE(SquareBlockAsText(block, &text));
  EXPECT_EQ("   \r\na  \r\nab\r\n", text);
  // The size is worked out from the width and not from the rows' contents, which are empty here.
  // Rows of 0x7FFF + 1 bytes times 600 make almost 20 million bytes, and both functions turn such
  // a block down.
  block.width = 0x7FFF;
  block.rows.assign(600, "");
  EXPECT_EQ((unsigned)SquareTooBig, SquareRecordSize(block));
  EXPECT_FALSE(SquareBlockAsText(block, &text));
}

// Reads one clipboard format into a string. "<closed>" tells a clipboard that couldn't be opened
// from one that lacks the format, which gives an empty string.
std::string ClipboardText(HWND owner, UINT format) {
  std::string text;
  if (!OpenClipboard(owner)) return "<closed>";
  // The handle stays the clipboard's property, so it is locked, copied and unlocked but not freed.
  // CF_TEXT ends at its NUL. Other formats may have NULs inside, so the size of the memory block
  // is taken, which can be larger than the data put there.
  if (HANDLE data = GetClipboardData(format)) {
    const char* p = (const char*)GlobalLock(data);
    if (p) text.assign(p, format == CF_TEXT ? strlen(p) : GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST_F(TextOps, CopyAndPasteThroughTheClipboard) {
  // Registering the same name again returns the same number, so the test gets at the data that the
  // editor stored under that name.
  const UINT squareFormat = RegisterClipboardFormatA("SquareText");
  // A normal block ending past a short line takes blanks up to its end.
  Start({"abcd", "efgh"}, 0, 0);
  Select(0, 0, 10, 0);
  ASSERT_TRUE(win->EditCopy());
  EXPECT_EQ("abcd      ", ClipboardText(frame->Handle(), CF_TEXT));

  // Square mode puts both forms there.
  SquareBlockMode = 1;
  Start({"", "a", "abcde"}, 0, 0);
  Select(0, 0, 3, 2);
  ASSERT_TRUE(win->EditCopy());
  EXPECT_EQ("   \r\na  \r\nabc\r\n", ClipboardText(frame->Handle(), CF_TEXT));
  // The clipboard holds text and record side by side, and this reads the record. The steps below
  // go on pasting from this same copy until the next EditCopy.
  std::string record = ClipboardText(frame->Handle(), squareFormat);
  TSquareBlock block;
  ASSERT_TRUE(ParseSquareRecord(record.data(), record.size(), &block));
  EXPECT_EQ(Lines({"   ", "a  ", "abc"}), block.rows);

  // Pasted with square mode on: a column block.
  Start({"12345", "12345"}, 1, 0);
  ASSERT_TRUE(win->EditPaste());
  // The three rows "   ", "a  " and "abc" go in at column 1. The third finds no line, so one is
  // added with a blank in front.
  EXPECT_EQ(Lines({"1   2345", "1a  2345", " abc"}), DocLines(edit));
  EXPECT_STREQ("Paste", edit->UndoName());

  // Square data with square mode off pastes its text as a normal block.
  SquareBlockMode = 0;
  Start({"xy"}, 1, 0);
  ASSERT_TRUE(win->EditPaste());
  // The text form ends with a line break. Pasted between "x" and "y", it puts the first row behind
  // the "x" and leaves the "y" on a line of its own.
  EXPECT_EQ(Lines({"x   ", "a  ", "abc", "y"}), DocLines(edit));
  EXPECT_EQ(0, SquareBlockMode);

  // Plain text with square mode on switches it off and pastes normally.
  Start({"one"}, 0, 0);
  Select(0, 0, 3, 0);
  ASSERT_TRUE(win->EditCopy());
  // Switched on after the copy, so that the clipboard has no square data; a copy in square mode
  // would have put both forms there.
  SquareBlockMode = 1;
  Start({"AB", "CD"}, 1, 0);
  ASSERT_TRUE(win->EditPaste());
  EXPECT_EQ(0, SquareBlockMode);
  EXPECT_EQ(Lines({"AoneB", "CD"}), DocLines(edit));
}

// Cut deletes only what reached the clipboard.
TEST_F(TextOps, CutKeepsTheBlockWhenTheClipboardIsBusy) {
  Start({"keep this"}, 0, 0);
  Select(0, 0, 4, 0);
  HWND other = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  Own(other);
  // One window at a time can have the clipboard open. While this one holds it, the editor can't
  // put the text there, and EditCut must return 0 with text and block unchanged.
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_EQ(0, win->EditCut());
  CloseClipboard();
  EXPECT_EQ(Lines({"keep this"}), DocLines(edit));
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_TRUE(win->EditCut());
  EXPECT_EQ(Lines({" this"}), DocLines(edit));
  EXPECT_STREQ("Cut", edit->UndoName());
  EXPECT_EQ("keep", ClipboardText(frame->Handle(), CF_TEXT));
}

TEST_F(TextOps, PastedTextLimits) {
  // At most 1999 characters of a line are kept, with one prompt about it. A line feed followed by
  // a carriage return counts as one break, and a carriage return alone is a break too. The byte
  // 0x1A ends the text. Its literal is split in two because "c" and "d" would otherwise be read as
  // more hex digits.
  struct {
    const char* name;
    Lines before;
    int column;
    std::string text;
    Lines after;
    const char* prompt;  // nullptr: none
  } cases[] = {
      {"3000 characters keep 1999", {""}, 0, std::string(3000, 'x'), {std::string(1999, 'x')},
       "Pasted text is truncated to prevent line overflow"},
      {"a text ending with a line break", {"abcd"}, 2, "XY\r\n", {"abXY", "cd"}, nullptr},
      {"LF CR and a single CR", {""}, 0, "a\n\rb\rc", {"a", "b", "c"}, nullptr},
      {"Ctrl+Z ends the text", {"q"}, 1, "ab\x1A" "cd", {"qab"}, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.before, c.column, 0);
    Prompts.clear();
    // Truncated text still counts as a successful paste, and one Undo takes it back like the
    // others.
    EXPECT_TRUE(edit->InsertStream(c.text.c_str(), "Paste", 1, 0));
    EXPECT_EQ(c.after, DocLines(edit));
    // Compares the whole list, so a second prompt, or one in a case without any, fails the test.
    EXPECT_EQ(c.prompt ? std::vector<std::string>{c.prompt} : std::vector<std::string>{}, Prompts);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(c.before, DocLines(edit));
  }
}

TEST_F(TextOps, ImportAFile) {
  // A result of 0 means the file was imported. The text goes in at column 1 of "ab": "a" stays in
  // front of the first line and "b" follows the last. The length 5 in the second case keeps the
  // NUL and what follows it in the string.
  struct {
    const char* name;
    std::string bytes;  // empty: no file
    int code;
    Lines after;
  } cases[] = {
      {"two lines", "ONE;\r\nTWO;", 0, {"aONE;", "TWO;b"}},
      {"a NUL byte", std::string("ON\0E;", 5), 53, {"ab"}},
      {"no file", "", 46, {"ab"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start({"ab"}, 1, 0);
    std::string path = folder + "\\import.cmd";
    // The cases use the same path, so the file of the case before has to go, or "no file" would
    // find one.
    DeleteFileA(path.c_str());
    if (!c.bytes.empty()) {
      FILE* file = fopen(path.c_str(), "wb");
      ASSERT_NE(nullptr, file);
      fwrite(c.bytes.data(), 1, c.bytes.size(), file);
      fclose(file);
    }
    EXPECT_EQ(c.code, edit->ImportFile(path.c_str()));
    EXPECT_EQ(c.after, DocLines(edit));
    // A failed import must leave no step in the history, just as it leaves the text alone.
    EXPECT_EQ(c.code == 0, edit->CanUndo());
    if (c.code == 0) EXPECT_STREQ("Import", edit->UndoName());
  }
}

TEST_F(TextOps, MovingABlockToACaretInsideItDoesNothing) {
  // The block has to stay while the caret is moved away from it, which this test does under block
  // type 0. TearDown brings the saved options back.
  ViewOptions.blockType = 0;
  Start({"abcdef"}, 0, 0);
  Select(1, 0, 4, 0);
  edit->SetCaretPos(2, 0);
  // The argument 1 asks for a move instead of a copy. The block "bcd" spans columns 1 to 4 and
  // column 2 lies inside it, so there is nowhere to move to and the result is 0.
  EXPECT_EQ(0, edit->CopyBlockToCaret(1));
  EXPECT_EQ(Lines({"abcdef"}), DocLines(edit));
  // Column 6 is behind the "f". Taking "bcd" out leaves "aef", and the block is put at its end.
  edit->SetCaretPos(6, 0);
  EXPECT_TRUE(edit->CopyBlockToCaret(1));
  EXPECT_EQ(Lines({"aefbcd"}), DocLines(edit));
}

// ------------------------------------------------------------ bookmarks

TEST_F(TextOps, BookmarksFollowTheEdits) {
  struct {
    const char* name;
    int column, line;  // the caret for the edit
    std::function<void(TextOps*)> edit;
    int markColumn, markLine;  // -1: cleared
  } cases[] = {
      {"two lines inserted above", 0, 0, [](TextOps* t) { t->edit->InsertStream("x\r\ny\r\n", "Paste", 1, 0); }, 3,
       4},
      {"typing before the column", 0, 2, [](TextOps* t) { t->Char('a'), t->Char('b'); }, 5, 2},
      {"typing after the column", 5, 2, [](TextOps* t) { t->Char('a'); }, 3, 2},
      {"the line deleted", 0, 2, [](TextOps* t) { t->edit->Command(TEditWin::CmDeleteLine, 0); }, -1, 0},
      {"a line deleted above", 0, 0, [](TextOps* t) { t->edit->Command(TEditWin::CmDeleteLine, 0); }, 3, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start({"l0", "l1", "l2 text", "l3"}, 3, 2);
    // The bookmark is set where Start put the caret. After that the caret goes to the place of the
    // edit, and any block is cleared there so that the edit works on the caret alone.
    edit->DropBookmark(4);
    edit->SetCaretPos(c.column, c.line);
    edit->ClearBlock(c.column, c.line);
    c.edit(this);
    if (c.markColumn < 0) {
      // A cleared bookmark is known by its null view; its column and line are then of no interest.
      EXPECT_EQ(nullptr, Bookmarks[4].view);
    } else {
      EXPECT_EQ(edit, Bookmarks[4].view);
      EXPECT_EQ(c.markColumn, Bookmarks[4].column);
      EXPECT_EQ(c.markLine, Bookmarks[4].line);
    }
  }
}

TEST_F(TextOps, BookmarksOfAClosedWindowAndOtherViews) {
  Start({"a", "b", "c"}, 0, 1);
  TCFWin* other = CreateCmdFileWindow(frame, nullptr, nullptr, 0);
  ASSERT_NE(nullptr, other);
  SetLines(other->EditView(), {"x", "y"});
  edit->DropBookmark(3);
  edit->DropBookmark(0);
  other->EditView()->SetCaretPos(0, 1);
  other->EditView()->DropBookmark(5);
  // The result has bit n set for bookmark n, so 3 alone gives 8.
  EXPECT_EQ(1 << 3, edit->GetBookmarksAtLine(1)) << "bookmark 0 and other views' ones do not count";
  EXPECT_EQ(1 << 5, other->EditView()->GetBookmarksAtLine(1));
  // The search for a free number starts at 1, and 0 is left out. With 1 to 3 taken the answer is
  // 4, and with 1 to 9 taken it falls back to 1.
  EXPECT_EQ(1, FirstFreeBookmark());
  edit->SetBookmark(1, 0, 0);
  edit->SetBookmark(2, 0, 0);
  EXPECT_EQ(4, FirstFreeBookmark());
  for (int n = 1; n <= 9; ++n)
    if (!Bookmarks[n].view) edit->SetBookmark(n, 0, 0);
  EXPECT_EQ(1, FirstFreeBookmark()) << "all set";
  // Frees the numbers again except 3 in this window and 5 in the other, which the checks below
  // need.
  for (int n : {1, 2, 4, 6, 7, 8, 9}) Bookmarks[n].view = nullptr;

  Prompts.clear();
  edit->SetCaretPos(0, 2);
  ASSERT_TRUE(GoToBookmark(3));
  EXPECT_EQ(1, edit->CaretLine());
  EXPECT_FALSE(GoToBookmark(6));
  EXPECT_EQ(std::vector<std::string>{"Bookmark 6 does not exist"}, Prompts);

  // Sent and not posted, so the window has handled the close before the next line runs. Its
  // bookmark is cleared, and the one in the window still open stays.
  SendMessageA(other->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, Bookmarks[5].view);
  EXPECT_FALSE(GoToBookmark(5));
  EXPECT_EQ(edit, Bookmarks[3].view);
  // The window's commands: drop 7 at the caret, go to it.
  edit->SetCaretPos(1, 0);
  win->Command(TMdiWin::CmDropFirst + 7, 0);
  EXPECT_EQ(0, Bookmarks[7].line);
  edit->SetCaretPos(0, 2);
  win->Command(TMdiWin::CmBookmarkFirst + 7, 0);
  EXPECT_EQ(0, edit->CaretLine());
  EXPECT_EQ(1, edit->CaretColumn());
}

TEST_F(TextOps, GoToLineIsClampedAndUndoable) {
  Start({"a", "b", "c"}, 0, 0);
  struct {
    int line, want;
  } cases[] = {{2, 1}, {99, 2}, {0, 0}, {-5, 0}, {3, 2}};
  for (auto& c : cases) {
    edit->GoToLine(c.line, 0);
    EXPECT_EQ(c.want, edit->CaretLine()) << c.line;
  }
  EXPECT_STREQ("Move", edit->UndoName());
}


// ------------------------------------------------------------ undress and case

TEST(Undress, Lines) {
  TTabLine::TabSize = 4;
  // Each case starts from the default options, which already remove comments, and `set` changes
  // the ones it is about.
  struct {
    const char* name;
    std::function<void(UndressOptions&)> set;
    Lines before;
    Lines after;
    // Where no span is given, the whole text is treated. The last case starts at column 12 with an
    // open end. The first twelve characters, "KEEP   THIS ", are kept with their blanks, and " A
    // ;" becomes " A;".
    TTextSpan span;
  } cases[] = {
      {"comments on, spaces off keep the blank", [](UndressOptions&) {}, {"CMD:A=1 !note!;"}, {"CMD:A=1 ;"}},
      {"spaces on drop the blank before a separator", [](UndressOptions& o) { o.spaces = 1; }, {"CMD:A=1 !note!;"},
       {"CMD:A=1;"}},
      {"a comment up to ';' keeps the ';'", [](UndressOptions&) {}, {"CMD:A=1!note;"}, {"CMD:A=1;"}},
      {"an open comment takes the rest", [](UndressOptions&) {}, {"CMD:A=1; /* rest", "B;"}, {"CMD:A=1; ", "B;"}},
      {"blank runs become one, inside quotes too", [](UndressOptions& o) { o.spaces = 1; },
       {"CMD  A\t B:\"x   y , z\";"}, {"CMD A B:\"x y,z\";"}},
      {"unwrap joins while a line ends in a comma", [](UndressOptions& o) { o.unwrap = 1; },
       {"CMD:A=1,", "B=2,", "C=3;", "NEXT;"}, {"CMD:A=1,B=2,C=3;", "NEXT;"}},
      {"empty lines go", [](UndressOptions& o) { o.emptyLines = 1; }, {"A;", "  \t", "", "B;"}, {"A;", "B;"}},
      {"a pattern deletes lines with the word in any case",
       [](UndressOptions& o) { o.usePattern = 1, strcpy(o.text316, "*alarm*"); }, {"x ALARM y", "ok", "Alarm"},
       {"ok"}},
      {"the string after leading blanks", [](UndressOptions& o) { o.useString = 1, strcpy(o.text60, "<"); },
       {"  <CMD;", "CMD<;", "<"}, {"CMD<;"}},
      {"the string at the first position", [](UndressOptions& o) { o.useString = 1, o.stringAtFirst = 1,
                                                                      strcpy(o.text60, "<"); },
       {"  <CMD;", "<"}, {"  <CMD;"}},
      {"lines starting with one of the characters", [](UndressOptions& o) { o.useChars = 1, o.charsAtFirst = 0,
                                                                               strcpy(o.lineChars, "#%"); },
       {"  #x", "%y", "z#"}, {"z#"}},
      {"a selection from mid-line keeps the text in front", [](UndressOptions& o) { o.spaces = 1; },
       {"KEEP   THIS  A  ;"}, {"KEEP   THIS  A;"}, {12, -1, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndressOptions options;
    options.SetDefaults();
    c.set(options);
    EXPECT_EQ(c.after, UndressLines(c.before, options, c.span, nullptr, nullptr));
  }
}

TEST(CaseConversion, Lines) {
  struct {
    const char* name;
    int commands, comments, quoted, mode;
    Lines before, after;
    // The span gives the first column, the end column and whether the block is square. {2, 2, 0}
    // runs from column 2 of the first line up to column 2 of the last, hence "ABcd" and "efGH".
    // {1, 3, 1} takes columns 1 and 2 of both lines.
    TTextSpan span;
  } cases[] = {
      {"opposite", 1, 0, 0, CaseOpposite, {"abCD"}, {"ABcd"}},
      {"commands only", 1, 0, 0, CaseUpper, {"cmd:\"txt\" !note! x;"}, {"CMD:\"txt\" !note! X;"}},
      {"comments and quoted only", 0, 1, 1, CaseUpper, {"cmd:\"txt\" !note! x;"}, {"cmd:\"TXT\" !NOTE! x;"}},
      {"lower within a span", 1, 0, 0, CaseLower, {"ABCD", "EFGH"}, {"ABcd", "efGH"}, {2, 2, 0}},
      {"a square span", 1, 0, 0, CaseLower, {"ABCD", "EFGH"}, {"AbcD", "EfgH"}, {1, 3, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaseOptions options;
    options.commands = c.commands, options.comments = c.comments, options.quoted = c.quoted;
    options.selection = 0;
    std::vector<int> changed;
    EXPECT_EQ(c.after, ConvertCaseLines(c.before, options, c.mode, c.span, &changed));
    // The cases all change something, so the list of changes must have entries; its contents are
    // not compared.
    EXPECT_FALSE(changed.empty());
  }
}

// In a window: the selection again afterwards, the caret at its first
// line, no undo.
TEST_F(TextOps, UndressAndCaseInAWindow) {
  Start({"keep", "A ;  !c!", "", "B;"}, 0, 0);
  // Puts a step into the history, so that the checks below show that Undress empties it.
  Char('x');
  ASSERT_TRUE(edit->CanUndo());
  Select(0, 1, 0, 3);
  UndressOptions undress;
  undress.SetDefaults();
  undress.emptyLines = 1;
  undress.spaces = 1;
  undress.selection = 1;
  ASSERT_TRUE(edit->Undress(undress));
  EXPECT_EQ(Lines({"xkeep", "A;", "B;"}), DocLines(edit));
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_FALSE(win->CanUndo());
  EXPECT_EQ(1, edit->CaretLine());
  EXPECT_EQ(0, edit->CaretColumn());
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_TRUE(win->Modified());

  CaseOptions caseOptions;
  caseOptions.SetDefaults();
  // Clears the flag that Undress set, so that the last check is about the conversion.
  win->Modified(0);
  ASSERT_TRUE(edit->ConvertCase(caseOptions, CaseUpper));
  // With the default options the conversion takes the whole text: "xkeep" lies outside the block
  // left by Undress and is converted too.
  EXPECT_EQ(Lines({"XKEEP", "A;", "B;"}), DocLines(edit));
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_TRUE(win->Modified());
}

// ------------------------------------------------------------ find and replace

struct FindSetup {
  // The tests fill this in by position, so the order of the fields must stay as it is. With method
  // 0 the user is asked about each replacement; with 2 it is made without asking.
  const char* find;
  const char* replace;
  int mode;  // 0 find, 1 replace, 2 replace all
  int caseSensitive, wholeWords, backward, selection, entireScope, method;
};

// Writes the setup into the global search state that Search reads. The options go to their
// defaults first, so a setting this struct doesn't have can't carry over from an earlier search.
// ReplaceMode is not put back by TearDown, and some tests set it to 0 themselves.
void UseFind(const FindSetup& setup) {
  snprintf(FindText, sizeof FindText, "%s", setup.find);
  snprintf(ReplaceText, sizeof ReplaceText, "%s", setup.replace ? setup.replace : "");
  ReplaceMode = setup.mode;
  FindOptions& options = SearchOptions();
  options.SetDefaults();
  options.caseSensitive = setup.caseSensitive;
  options.wholeWords = setup.wholeWords;
  options.backward = setup.backward;
  options.selection = setup.selection;
  options.entireScope = setup.entireScope;
  options.method = setup.method;
}

// Finding moves the selection onto each match in turn.
TEST_F(TextOps, FindSelectsTheMatches) {
  struct Step {
    // The argument to Search, its result, and where the selection must start afterwards. A search
    // that finds nothing leaves the selection on the last match, which is why the closing steps
    // repeat the column and line of the step before.
    int again, found, column, line;
  };
  struct {
    const char* name;
    Lines text;
    int column, line;
    FindSetup setup;
    std::vector<Step> steps;
  } cases[] = {
      {"whole words skip the start of ONLY", {"SET ON,ONLY"}, 0, 0, {"on", nullptr, 0, 0, 1, 0, 0, 1, 2},
       {{0, 1, 4, 0}, {1, 0, 4, 0}}},
      {"without whole words ONLY matches too", {"SET ON,ONLY"}, 0, 0, {"on", nullptr, 0, 0, 0, 0, 0, 1, 2},
       {{0, 1, 4, 0}, {1, 1, 7, 0}, {1, 0, 7, 0}}},
      {"case sensitive", {"on ON"}, 0, 0, {"ON", nullptr, 0, 1, 0, 0, 0, 1, 2}, {{0, 1, 3, 0}, {1, 0, 3, 0}}},
      {"backward again finds the previous one", {"AB AB", "AB"}, 2, 1, {"AB", nullptr, 0, 0, 0, 1, 0, 0, 2},
       {{0, 1, 0, 1}, {1, 1, 3, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}}},
      {"from the cursor", {"x1", "x2", "x3"}, 0, 1, {"x", nullptr, 0, 0, 0, 0, 0, 0, 2},
       {{0, 1, 0, 1}, {1, 1, 0, 2}, {1, 0, 0, 2}}},
      {"tabs count as their columns", {"\tX"}, 0, 0, {"X", nullptr, 0, 0, 0, 0, 0, 1, 2}, {{0, 1, 4, 0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.text, c.column, c.line);
    UseFind(c.setup);
    for (const Step& step : c.steps) {
      EXPECT_EQ(step.found, edit->Search(step.again)) << "again " << step.again;
      EXPECT_EQ(step.line, edit->AnchorLine());
      // The smaller column is the left end of the match, whichever end of the block the anchor is
      // on.
      EXPECT_EQ(step.column, std::min(edit->AnchorColumn(), edit->EndColumn()));
    }
    EXPECT_EQ(c.text, DocLines(edit));
  }
}

TEST_F(TextOps, ASquareBlockIgnoresMatchesPastItsRightColumn) {
  SquareBlockMode = 1;
  // The block covers columns 0 to 4 of the first three lines. In "abXYZ" the match runs from 2 to
  // 5 and crosses the right edge, so it stays. In "aXYZb" it ends exactly at 4 and is replaced.
  // The fourth line is outside the block.
  Start({"abXYZ", "XYZab", "aXYZb", "XYZ"}, 0, 0);
  Select(0, 0, 4, 2);
  UseFind({"XYZ", "#", 2, 0, 0, 0, 1, 1, 2});
  EXPECT_EQ(1, edit->Search(0));
  EXPECT_EQ(Lines({"abXYZ", "#ab", "a#b", "XYZ"}), DocLines(edit));
  // Now the block is the first line alone, with its one match past the edge, so even a plain find
  // returns 0.
  Select(0, 0, 4, 0);
  UseFind({"XYZ", nullptr, 0, 0, 0, 0, 1, 1, 2});
  EXPECT_EQ(0, edit->Search(0)) << "a match past the right column";
  SquareBlockMode = 0;
}

TEST_F(TextOps, QuietReplaceAllOverAThousandMatches) {
  Lines text(500, "X = X;");
  Start(text, 0, 0);
  UseFind({"X", "LONGER", 2, 0, 0, 0, 0, 1, 2});
  Prompts.clear();
  EXPECT_EQ(1, edit->Search(0));
  EXPECT_EQ(Lines(500, "LONGER = LONGER;"), DocLines(edit));
  EXPECT_EQ(std::vector<std::string>{"Replaced 1000 occurencies of 'X' into 'LONGER'."}, Prompts);
  // The caret ends behind the last replacement: in "LONGER = LONGER;" the second word starts at
  // column 9 and ends at 15.
  EXPECT_EQ(499, edit->CaretLine());
  EXPECT_EQ(15, edit->CaretColumn());
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_TRUE(win->Modified());
  // The last replacement undoes with the move onto its match, one step.
  EXPECT_TRUE(edit->Undo());
  EXPECT_EQ("LONGER = X;", DocLines(edit)[499]);
  EXPECT_EQ("LONGER = LONGER;", DocLines(edit)[498]);
  EXPECT_TRUE(edit->Redo());
  EXPECT_EQ("LONGER = LONGER;", DocLines(edit)[499]);
}

// Replacements on lines with tabs keep the columns right.
TEST_F(TextOps, QuietReplacementsOnTabLines) {
  // In "\tA\tA" the matches stand at columns 4 and 8. The first replacement grows to two
  // characters, but the tab behind it takes up the difference and the second match stays at column
  // 8. The second case puts in tabs, and the third replaces with nothing.
  struct {
    Lines before;
    const char* find;
    const char* with;
    Lines after;
  } cases[] = {
      {{"\tA\tA", "A\t"}, "A", "BB", {"\tBB\tBB", "BB\t"}},
      {{"ab\tab"}, "b", "\t", {"a\t\ta\t"}},
      {{"x\tyy\tx"}, "yy", "", {"x\t\tx"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.before[0]);
    Start(c.before, 0, 0);
    UseFind({c.find, c.with, 2, 1, 0, 0, 0, 1, 2});
    EXPECT_EQ(1, edit->Search(0));
    EXPECT_EQ(c.after, DocLines(edit));
  }
  // The mode is global and TearDown leaves it as it is.
  ReplaceMode = 0;
}

TEST_F(TextOps, ReplacingWithPrompts) {
  // The text has three matches, and the answers are the buttons for the boxes in turn. In mode 1
  // the first Yes ends the run. The button 5 in the last case replaces this match and the rest
  // without asking, so two answers are enough for three matches. Cancel ends without the closing
  // message.
  struct {
    const char* name;
    int mode;
    std::vector<int> answers;
    Lines after;
    std::vector<std::string> prompts;
  } cases[] = {
      {"No throughout", 2, {IDNO, IDNO, IDNO}, {"A A", "A"}, {"Replaced 0 occurencies of 'A' into 'B'."}},
      {"Cancel at the first", 2, {IDCANCEL}, {"A A", "A"}, {}},
      {"Yes replaces one and ends", 1, {IDYES}, {"B A", "A"}, {"Replaced 1 occurencies of 'A' into 'B'."}},
      {"No twice then Yes", 1, {IDNO, IDNO, IDYES}, {"A A", "B"}, {"Replaced 1 occurencies of 'A' into 'B'."}},
      {"Repl. All goes quiet", 2, {IDNO, 5}, {"A B", "B"}, {"Replaced 2 occurencies of 'A' into 'B'."}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start({"A A", "A"}, 0, 0);
    UseFind({"A", "B", c.mode, 0, 0, 0, 0, 1, 0});
    Prompts.clear();
    std::vector<DialogAnswerer::Answer> script;
    for (int answer : c.answers) script.push_back({answer, "", {}, {}});
    // Has to be in place before Search, which doesn't return while a box is open.
    DialogAnswerer answerer(script, IDCANCEL, "Tellarc - Replace");
    edit->Search(0);
    EXPECT_EQ(c.after, DocLines(edit));
    EXPECT_EQ(c.prompts, Prompts);
    // The number of answers used shows that no question was left out.
    EXPECT_EQ(c.answers.size(), answerer.Used());
    for (auto& box : answerer.SeenBoxes()) EXPECT_EQ("Replace this occurrence of 'A'?", box.text);
  }
}

TEST_F(TextOps, AReplacementThatWouldMakeTheLineTooLong) {
  // The line has 1000 + 1 + 994 = 1995 characters. Ten characters in place of the one would make
  // 2004, more than the 1999 that the paste test keeps. The replacement is refused with a message,
  // and the match stays selected.
  std::string line = std::string(1000, 'a') + "Q" + std::string(994, 'b');
  Start({line}, 0, 0);
  UseFind({"Q", "0123456789", 1, 1, 0, 0, 0, 1, 2});
  DialogAnswerer answerer({{IDOK, "", {}, {}}}, IDOK, "Tellarc - Replace");
  edit->Search(0);
  EXPECT_EQ(Lines({line}), DocLines(edit));
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_EQ("Cannot replace 'Q' into '0123456789' on this line (maximum line length exceeded)",
            answerer.SeenBoxes()[0].text);
  EXPECT_EQ(1000, edit->CaretColumn()) << "the caret at the match's start";
  EXPECT_TRUE(edit->BlockActive());
}

// ------------------------------------------------------------ dialogs

TEST_F(TextOps, TheFindAndReplaceDialogs) {
  Start({"one two", "two"}, 0, 0);
  win->ActivateChild();
  {
    // The answer names the button that closes the dialog, then the texts for its fields and the
    // states for its check boxes. The checks below show where they end up.
    DialogAnswerer answerer({{572, "", {{560, "two"}}, {{562, true}}}}, IDCANCEL, "Tellarc - Find");
    EXPECT_EQ(1, CmdFind(frame, win));
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_STREQ("two", FindText);
  EXPECT_EQ(1, SearchOptions().wholeWords);
  EXPECT_EQ(0, ReplaceMode);
  // The dialog just stores the search; it is this message that runs it. The first "two" stands at
  // column 4.
  EXPECT_EQ(1, win->SendMsg(TMdiWin::MsgFind, 0, 0));
  EXPECT_EQ(4, edit->AnchorColumn());
  {
    // The word at the caret is proposed; Cancel searches nothing.
    edit->ClearBlock(0, 0);
    // With no block, the word around column 1 of "one two" is put into the dialog. FindText holds
    // it even after Cancel, though the command returns 0.
    edit->SetCaretPos(1, 0);
    DialogAnswerer answerer({{IDCANCEL, "", {}, {}}}, IDCANCEL, "Tellarc - Find");
    EXPECT_EQ(0, CmdFind(frame, win));
    EXPECT_STREQ("one", FindText);
  }
  {
    DialogAnswerer answerer({{579, "", {{560, "two"}, {573, "2"}}, {{577, true}, {571, true}}}}, IDCANCEL,
                            "Tellarc - Replace");
    EXPECT_EQ(1, CmdReplace(frame, win));
  }
  EXPECT_EQ(2, ReplaceMode);
  EXPECT_STREQ("2", ReplaceText);
  EXPECT_EQ(2, SearchOptions().method);
  // Both matches are replaced in one go without questions, since the dialog has set mode 2 and
  // method 2.
  EXPECT_EQ(1, win->SendMsg(TMdiWin::MsgFind, 0, 0));
  EXPECT_EQ(Lines({"one 2", "2"}), DocLines(edit));
  ReplaceMode = 0;
}

TEST_F(TextOps, GoToLineUndressAndCapitalsDialogs) {
  Start({"a", "b !x!", "c"}, 0, 0);
  {
    // The line entered lies past the end and is held to the last line, as in GoToLine.
    DialogAnswerer answerer({{IDOK, "", {{583, "99"}}, {}}}, IDCANCEL, "Tellarc - Go to line");
    win->Command(320, 0);
    // Shows that the command really opened its dialog; without this, a dialog that didn't come up
    // could go unnoticed.
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_EQ(2, edit->CaretLine());
  {
    DialogAnswerer answerer({{IDOK, "", {}, {{603, true}, {604, true}}}}, IDCANCEL, "Tellarc - Undress");
    win->Command(342, 0);
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_EQ(Lines({"a", "b", "c"}), DocLines(edit));
  {
    DialogAnswerer answerer({{IDOK, "", {}, {{649, false}, {648, true}}}}, IDCANCEL, "Tellarc - Capitals");
    win->Command(344, 0);
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_EQ(Lines({"A", "B", "C"}), DocLines(edit));
}

TEST_F(TextOps, TheBookmarksDialog) {
  Start({"l0", "l1", "l2", "l3"}, 0, 3);
  edit->SetBookmark(1, 0, 0);
  edit->SetBookmark(2, 1, 1);
  win->ActivateChild();
  {
    // Set with the number proposed: the first free one, at the caret.
    DialogAnswerer answerer({{588, "", {}, {}}}, IDCANCEL, "Tellarc - Bookmarks");
    EXPECT_EQ(1, RunBookmarkDialog(frame, win, 1));
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_EQ(edit, Bookmarks[3].view);
  EXPECT_EQ(3, Bookmarks[3].line);
  {
    DialogAnswerer answerer({{589, "", {{586, "2"}}, {}}}, IDCANCEL, "Tellarc - Bookmarks");
    EXPECT_EQ(1, RunBookmarkDialog(frame, win, 1));
  }
  EXPECT_EQ(1, edit->CaretLine());
  EXPECT_EQ(1, edit->CaretColumn());
  {
    DialogAnswerer answerer({{IDCANCEL, "", {}, {}}}, IDCANCEL, "Tellarc - Bookmarks");
    EXPECT_EQ(0, RunBookmarkDialog(frame, win, 0));
  }
}

// ------------------------------------------------------------ printing

TEST(Printing, DocumentNames) {
  // A leading window number is dropped, and of a path the drive and the file name are kept. The
  // result is cut at 31 characters: "Tellarc - " takes ten of them, which leaves 21 for the rest.
  struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"C:\\work\\files\\exchange.cmd", "Tellarc - C:exchange.cmd"},
      {"#12  D:\\a\\a-very-long-file-name-here.cmd", "Tellarc - D:a-very-long-file-na"},
      {"Message", "Tellarc - Message"},
      {"#3 a title without any file part", "Tellarc - a title without any f"},
      {"", "Tellarc - "},
  };
  for (auto& c : cases) EXPECT_EQ(c.name, PrintDocumentName(c.title)) << c.title;
}

// The selection through a port standing in for the printer, byte for byte.
TEST_F(TextOps, PrintingTheSelection) {
  // The printout starts with the title, a dash and an empty line. The square block takes columns 1
  // and 2: "MD" twice, and in "x\tq" both columns lie in the cut tab, so an empty line comes out.
  // A left margin of 100 puts ten blanks in front of lines that have text.
  struct {
    const char* name;
    int square;
    int anchorColumn, anchorLine, column, line;  // anchor -1: no block
    int leftMargin, formFeed;
    std::string printed;
  } cases[] = {
      {"no selection: only the title block", 0, -1, 0, 0, 0, 0, 1, "t\r\n-\r\n\r\n\x0C\x0A"},
      {"a normal block from mid-line", 0, 2, 0, 3, 1, 0, 1, "t\r\n-\r\n\r\nD A;\r\nCMD\r\n\x0C\x0A"},
      {"a square block, a tab gap cut", 1, 1, 0, 3, 2, 0, 0, "t\r\n-\r\n\r\nMD\r\nMD\r\n\r\n"},
      {"a margin of 1.00 inch", 0, 0, 0, 3, 0, 100, 0,
       std::string(10, ' ') + "t\r\n" + std::string(10, ' ') + "-\r\n\r\n" + std::string(10, ' ') + "CMD\r\n"},
  };
  SetWindowTextA(win->Handle(), "t");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SquareBlockMode = c.square;
    Start({"CMD A;", "CMD B;", "x\tq"}, 0, 0);
    if (c.anchorColumn >= 0) Select(c.anchorColumn, c.anchorLine, c.column, c.line);
    std::string port = folder + "\\select.prn";
    // The port file is created empty beforehand, since printing goes to a port that exists. This
    // also clears the output of the case before.
    FILE* file = fopen(port.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fclose(file);
    PrintOptions settings;
    settings.SetDefaults();
    settings.Direct = 1;
    settings.LeftMargin = c.leftMargin;
    settings.FormFeed = c.formFeed;
    {
      // The port stands behind " on " in the printer's text. The job lives in a block of its own,
      // so it is ended and destroyed before the file is read.
      TPrintJob job(("P on " + port).c_str(), settings, "", nullptr);
      EXPECT_EQ(1, job.PrintView(edit, "t", 1));
      job.End();
    }
    EXPECT_EQ(c.printed, ReadAll(port));
  }
  SquareBlockMode = 0;
}

// Runs steps against a dialog of that caption once it shows, from another
// thread (the dialog runs modally on the calling one), then posts the
// closing command.
struct TDialogDrive {
  // Shared by the test and the thread that works the dialog. It lives on the stack of DriveDialog,
  // which reads `shown` after waiting for the thread.
  const char* caption;
  std::function<void(HWND)> steps;
  int command;
  bool shown;
};

// Looks for the dialog for up to 600 * 50 ms, which is 30 seconds. "#32770" is the window class of
// Windows dialogs. The closing command is posted, so the thread needn't wait until the dialog has
// handled it.
DWORD WINAPI DriveWhenShown(LPVOID data) {
  TDialogDrive* drive = static_cast<TDialogDrive*>(data);
  for (int i = 0; i < 600; ++i) {
    HWND dialog = FindWindowA("#32770", drive->caption);
    if (dialog && IsWindowVisible(dialog)) {
      drive->shown = true;
      if (drive->steps) drive->steps(dialog);
      PostMessageA(dialog, WM_COMMAND, drive->command, 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

// The thread is started before `run`, because `run` doesn't return until the dialog is closed. A
// false result means that the dialog didn't show up. The steps run on the other thread while this
// one is inside the dialog, so what they capture by reference stays alive.
bool DriveDialog(const char* caption, std::function<void(HWND)> steps, int command, std::function<void()> run) {
  TDialogDrive drive{caption, std::move(steps), command, false};
  HANDLE thread = CreateThread(nullptr, 0, DriveWhenShown, &drive, 0, nullptr);
  run();
  // The limit of 40 seconds is longer than the 30 the thread spends looking for the dialog.
  WaitForSingleObject(thread, 40000);
  CloseHandle(thread);
  return drive.shown;
}

// A click as the dialog hears it.
void Click(HWND dialog, int id, int checked) {
  // BM_SETCHECK changes the mark but tells the dialog nothing, so the click message has to be sent
  // as well. Without it the dialog wouldn't adapt its other controls.
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

int Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) ? 1 : 0; }
// The low word is the button's number; the high word carries a flag.
int DefaultButton(HWND dialog) { return LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)); }

// Enabled states, in the order of kStateIds.
const int kStateIds[] = {522, 523, 529, 531, 533, 518, 526, 515};
// One digit per control, then the default button. "00111111 def 515" means that the first two
// controls are disabled, the others enabled, and 515 is the default.
std::string States(HWND dialog) {
  std::string states;
  for (int id : kStateIds) states += Enabled(dialog, id) ? '1' : '0';
  return states + " def " + std::to_string(DefaultButton(dialog));
}

TEST_F(TextOps, ThePrintDialogFollowsMethodChannelAndLogOutput) {
  struct {
    const char* name;
    int channel, echo, direct, canSelect;
    std::function<void(HWND, std::vector<std::string>&)> steps;
    int command;
    // First the state on opening, then the channel label, then whatever the steps add.
    std::vector<std::string> states;  // "log ff top size dist setup sel print def N", channel label
    // The echo comes out as 2 when log output was switched on in the dialog, stays 1 when it was
    // running before, and is 0 without it.
    int answer, echoOut, directOut;
  } cases[] = {
      {"no channel: the method switches the controls", 0, 0, 0, 1,
       [](HWND d, std::vector<std::string>& seen) {
         // Setting a mark by message doesn't clear the other button of the pair, so both are
         // clicked by hand.
         Click(d, 520, 0);
         Click(d, 521, 1);
         seen.push_back(States(d));
       },
       TPrintRequest::PrintButton, {"00111111 def 515", "", "01000011 def 515"}, TPrintRequest::PrintButton, 0, 1},
      {"a channel: log output goes direct and leaves only OK", 3, 0, 0, 0,
       [](HWND d, std::vector<std::string>& seen) {
         Click(d, 522, 1);
         seen.push_back(States(d) + (IsDlgButtonChecked(d, 521) ? " direct" : " manager"));
         Click(d, 522, 0);
         seen.push_back(States(d) + (IsDlgButtonChecked(d, 520) ? " manager" : " direct"));
         Click(d, 522, 1);
       },
       IDOK,
       {"10111101 def 515", "(Channel #3)", "11000000 def 1 direct", "10111101 def 515 manager"}, IDOK, 2, 1},
      {"echo running through the print manager stays so", 2, 1, 0, 0, nullptr, IDOK,
       {"10111100 def 1", "(Channel #2)"}, IDOK, 1, 0},
      {"cancelled", 2, 0, 1, 0, nullptr, IDCANCEL, {"11000001 def 515", "(Channel #2)"}, IDCANCEL, 0, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPrintRequest request;
    request.printer = "P on LPT1:";
    request.settings.SetDefaults();
    // Keeps the printer named above; with the default settings the dialog would take the system's
    // printer instead, as the next test shows.
    request.settings.Default = 0;
    request.settings.Direct = c.direct;
    request.channel = c.channel;
    request.echo = c.echo;
    request.canSelect = c.canSelect;
    std::vector<std::string> seen;
    int answer = 0;
    ASSERT_TRUE(DriveDialog(
        "Tellarc - Print",
        [&](HWND d) {
          seen.push_back(States(d));
          seen.push_back(StoredWindowText(GetDlgItem(d, 538)));
          EXPECT_EQ("P on LPT1:", StoredWindowText(GetDlgItem(d, 516)));
          if (c.steps) c.steps(d, seen);
        },
        c.command, [&] { answer = RunPrintDialog(frame, request); }));
    EXPECT_EQ(c.states, seen);
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ(c.echoOut, request.echo);
    // After a cancel the settings are of no interest, so they aren't compared.
    if (answer != IDCANCEL) EXPECT_EQ(c.directOut, request.settings.Direct);
  }
}

TEST_F(TextOps, ThePrintDialogTakesTheSystemsDefaultPrinter) {
  TPrintRequest request;
  request.printer = "Old on LPT2:";
  request.settings.SetDefaults();
  std::string shown;
  // The value -1 is neither enabled nor disabled, so it would show that the steps didn't run.
  int print = -1, setup = -1;
  ASSERT_TRUE(DriveDialog(
      "Tellarc - Print",
      [&](HWND d) {
        shown = StoredWindowText(GetDlgItem(d, 516));
        print = Enabled(d, 515), setup = Enabled(d, 518);
      },
      IDCANCEL, [&] { RunPrintDialog(frame, request); }));
  // Works on a machine without a printer too: the request's text is then empty, the field shows a
  // notice, and both the print and the set-up button are disabled.
  const std::string system = DefaultPrinterText();
  EXPECT_EQ(system, request.printer);
  EXPECT_EQ(system.empty() ? "<no printers installed>" : system, shown);
  EXPECT_EQ(system.empty() ? 0 : 1, print);
  EXPECT_EQ(system.empty() ? 0 : 1, setup);
}

// The set-up of the test queue: the printer and its device mode come back.
TEST_F(TextOps, ThePrintDialogsSetUpChoosesThePrinter) {
  const std::string system = DefaultPrinterText();
  if (system.empty()) PX_SKIP_WITHOUT_PEER("no printer (the test command starts the print queue)");
  TPrintRequest request;
  request.settings.SetDefaults();
  std::string before, after;
  bool setupShown = false;
  ASSERT_TRUE(DriveDialog(
      "Tellarc - Print",
      [&](HWND d) {
        before = StoredWindowText(GetDlgItem(d, 516));
        // Posted because the set-up is a modal dialog: a sent message wouldn't return before it
        // closes, and closing it is this thread's own task.
        PostMessageA(d, WM_COMMAND, 518, 0);
        // The system's set-up dialog, owned by ours.
        for (int i = 0; i < 600 && !setupShown; ++i, Sleep(50)) {
          HWND found = nullptr;
          // Goes through the top-level dialogs one after another and takes the visible one owned
          // by ours, so another program's dialog isn't closed by mistake.
          while ((found = FindWindowExA(nullptr, found, "#32770", nullptr)))
            if (found != d && GetWindow(found, GW_OWNER) == d && IsWindowVisible(found)) {
              setupShown = true;
              PostMessageA(found, WM_COMMAND, IDOK, 0);
              break;
            }
        }
        // Our dialog is disabled while the set-up is open, so being enabled again tells that it
        // has returned.
        for (int i = 0; i < 600 && !IsWindowEnabled(d); ++i) Sleep(50);
        // The field shows the chosen printer once the set-up has returned.
        for (int i = 0; i < 600; ++i, Sleep(50))
          if ((after = StoredWindowText(GetDlgItem(d, 516))) == system) break;
      },
      IDOK, [&] { RunPrintDialog(frame, request); }));
  EXPECT_TRUE(setupShown);
  EXPECT_EQ(system, before);
  EXPECT_EQ(1, request.setupDone);
  EXPECT_EQ(system, request.printer);
  EXPECT_EQ(system, after);
  // A DEVMODEA takes 156 bytes, so the data must hold at least the whole structure before it is
  // read through the pointer.
  ASSERT_GT(request.devMode.size(), 155u);
  const DEVMODEA* mode = (const DEVMODEA*)request.devMode.data();
  EXPECT_EQ(system.substr(0, system.find(" on ")), std::string((const char*)mode->dmDeviceName));
}

// The frame's print command prints the active window's selection with the
// layout entered, stores it, and reports a port that is not there.
TEST_F(TextOps, ThePrintCommandPrintsTheSelectionAsEntered) {
  TFreshLists lists;
  struct {
    const char* name;
    std::string port;
    int result;
    std::string printed;
  } cases[] = {
      {"a port file", folder + "\\cmd.prn", 1,
       std::string(10, ' ') + "t\r\n" + std::string(10, ' ') + "-\r\n\r\n" + std::string(10, ' ') + "D A;\r\n" +
           std::string(10, ' ') + "CMD\r\n\x0C\x0A"},
      {"no such port", folder + "\\none\\x.prn", 0, ""},
  };
  SetWindowTextA(win->Handle(), "t");
  win->ActivateChild();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case names a folder that doesn't exist, and no file is made for it.
    if (c.result) {
      FILE* file = fopen(c.port.c_str(), "wb");
      ASSERT_NE(nullptr, file);
      fclose(file);
    }
    PrintOptions settings;
    settings.SetDefaults();
    settings.Default = 0;
    settings.Direct = 1;
    // The print command reads the stored settings, so they are saved before it runs. The margin
    // typed into the dialog must then have replaced the stored one.
    settings.Save();
    frame->SetPrinterText("P on " + c.port);
    Start({"CMD A;", "CMD B;", "x\tq"}, 0, 0);
    Select(2, 0, 3, 1);
    int result = -1;
    ASSERT_TRUE(DriveDialog(
        "Tellarc - Print",
        [](HWND d) {
          EXPECT_TRUE(IsDlgButtonChecked(d, 526)) << "the selection preselected";
          SetDlgItemTextA(d, 527, "1.00");
        },
        TPrintRequest::PrintButton, [&] { result = frame->CmdPrint(); }));
    EXPECT_EQ(c.result, result);
    if (c.result) EXPECT_EQ(c.printed, ReadAll(c.port));
    PrintOptions stored;
    stored.Load();
    // "1.00" is stored as 100. The layout and the printer are kept even when the print itself
    // fails.
    EXPECT_EQ(100, stored.LeftMargin);
    EXPECT_EQ("P on " + c.port, frame->PrinterName());
  }
}

// A print with the frame as parent shows the abort dialog, which keeps the
// frame disabled, shows the progress every 32 lines, and whose Abort stops
// the print at the next line.
TEST_F(TextOps, TheAbortDialogShowsProgressAndAborts) {
  std::string port = folder + "\\abort.prn";
  ASSERT_TRUE(WriteBytes(port, ""));
  PrintOptions settings;
  settings.SetDefaults();
  settings.Direct = 1;
  settings.LeftMargin = 0;
  {
    // The frame's handle as the parent is what brings up the abort dialog.
    TPrintJob job(("P on " + port).c_str(), settings, "", frame->Handle());
    HWND dialog = FindWindowA("#32770", "Tellarc - Printing");
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));
    EXPECT_FALSE(IsWindowEnabled(frame->Handle())) << "the frame waits for the print";
    job.SetTotalLines(40);
    // With 40 lines announced, 32 written ones make 32 / 40 = 80 percent.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(1, job.WriteLine("x", 1));
    char shown[32] = "";
    GetDlgItemTextA(dialog, 18, shown, sizeof shown);
    EXPECT_STREQ("80 %", shown);
    // The posted click waits in the queue until the next WriteLine handles messages. That call
    // returns 0 and its line isn't printed, and later calls are refused as well.
    PostMessageA(dialog, WM_COMMAND, 537, 0);
    EXPECT_EQ(0, job.WriteLine("refused", 7));
    EXPECT_EQ(TPrintJob::ErrCancelled, job.GetErrorId());
    EXPECT_EQ(0, job.WriteLine("and the next", 12));
    job.End();
    // End is called after the cancel too; it removes the dialog and enables the frame again.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(frame->Handle()));
  }
  std::string printed;
  for (int i = 0; i < 32; ++i) printed += "x\r\n";
  // The 32 lines written before the abort stay in the output, and the form feed still follows
  // them.
  EXPECT_EQ(printed + "\x0C\x0A", ReadAll(port));
  // Without a parent: no dialog.
  TPrintJob quiet(("P on " + port).c_str(), settings, "", nullptr);
  EXPECT_EQ(nullptr, FindWindowA("#32770", "Tellarc - Printing"));
}

// Through the print manager to the test queue: the document's name and
// one page per page's worth of lines.
TEST_F(TextOps, PrintingThroughThePrintManagerPaginates) {
  const char* unixPath = getenv("TELLARC_TEST_PRINTOUT");
  const std::string system = DefaultPrinterText();
  if (!unixPath || !*unixPath || system.empty())
    PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
  // The path comes in Unix form. It gets the drive Z: in front and backslashes, so that the
  // Windows calls can open it.
  std::string capture = std::string("Z:") + unixPath;
  std::replace(capture.begin(), capture.end(), '/', '\\');
  // An old printout would satisfy the wait below at once.
  DeleteFileA(capture.c_str());
  Lines lines;
  for (int i = 0; i < 150; ++i) lines.push_back("ZQSP:LINE=" + std::to_string(i) + ";");
  Start(lines, 0, 0);
  PrintOptions settings;
  settings.SetDefaults();
  int perPage = 0;
  {
    TPrintJob job(system.c_str(), settings, "Tellarc - C:pages.cmd", nullptr);
    ASSERT_EQ(0, job.GetErrorId());
    EXPECT_EQ(1, job.PrintView(edit, "C:\\pages.cmd", 0));
    perPage = job.LinesPerPage();
    job.End();
    EXPECT_EQ(0, job.GetErrorId());
  }
  ASSERT_GT(perPage, 20);
  // Rounds up, with three lines for the title block added to the 150. At 60 lines a page this
  // gives (153 + 59) / 60 = 3. The check above also keeps the divisor from being zero.
  const int pages = (150 + 3 + perPage - 1) / perPage;
  std::string out;
  // The queue writes the file after the job has ended, so the test polls for up to a minute. The
  // unsigned difference stays right even when the tick count wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(100)) {
    out = ReadAll(capture);
    if (out.find("%%Title: Tellarc - C:pages.cmd") != std::string::npos && out.find("%%EOF") != std::string::npos)
      break;
  }
  ASSERT_NE(std::string::npos, out.find("%%EOF")) << out.substr(0, 2000);
  int found = 0;
  // With the colon and the blank the pattern matches the mark of a single page and not the
  // "%%Pages:" line.
  for (size_t at = out.find("%%Page: "); at != std::string::npos; at = out.find("%%Page: ", at + 1)) ++found;
  EXPECT_EQ(pages, found);
}

// ------------------------------------------------------------ pictures

// Takes the picture of the dialog of that caption once it shows, then
// cancels it; the dialog runs modally on the calling thread.
struct TDialogShot {
  // Shared with the picture thread in the same way as TDialogDrive, with a path to save to instead
  // of steps.
  std::string path;
  const char* caption;
  bool saved;
};

DWORD WINAPI ShootWhenShown(LPVOID data) {
  TDialogShot* shot = static_cast<TDialogShot*>(data);
  // Waits up to 200 * 50 ms = 10 seconds for the dialog, within the 15 seconds that ShootDialog
  // allows the thread.
  for (int i = 0; i < 200; ++i) {
    HWND dialog = FindWindowA("#32770", shot->caption);
    if (dialog && IsWindowVisible(dialog)) {
      // Gives the dialog time to finish painting before its picture is taken.
      Sleep(500);
      shot->saved = SaveWindow(dialog, shot->path);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

bool ShootDialog(const std::string& folder, const char* caption, const char* name, std::function<void()> run) {
  TDialogShot shot{folder + "\\" + name + ".bmp", caption, false};
  HANDLE thread = CreateThread(nullptr, 0, ShootWhenShown, &shot, 0, nullptr);
  run();
  WaitForSingleObject(thread, 15000);
  CloseHandle(thread);
  if (shot.saved) printf("picture: %s.bmp\n", name);
  return shot.saved;
}

// The DISABLED_ prefix makes the test framework pass over this test unless disabled tests are
// asked for.
TEST_F(TextOps, DISABLED_Pictures) {
  TShotCase shots;
  ASSERT_TRUE(shots.Shooting()) << "run by scripts/textops-shots.sh";
  // Hides the fixture's member of the same name: the pictures go to the folder from the
  // environment, not to the test folder.
  char folder[MAX_PATH] = "";
  GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder);
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  Start({"ZQSP:A=1,B=2; ! the first node", "ZQSR:NODE=3;", "ZQSS:ALL;"}, 0, 1);
  edit->SetBookmark(1, 0, 0);
  edit->SetBookmark(4, 5, 2);
  win->ActivateChild();
  // The selected word gives the search dialogs something to show. ShootWhenShown cancels the
  // dialogs, so one picture doesn't change the text for the next.
  Select(0, 0, 4, 0);
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Find", "textops-find", [&] { CmdFind(frame, win); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Replace", "textops-replace", [&] { CmdReplace(frame, win); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Bookmarks", "textops-bookmarks",
                          [&] { RunBookmarkDialog(frame, win, 1); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Undress", "textops-undress", [&] { win->Command(342, 0); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Capitals", "textops-capitals", [&] { win->Command(344, 0); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Go to line", "textops-gotoline", [&] { win->Command(320, 0); }));
  EXPECT_TRUE(ShootDialog(folder, "Tellarc - Print", "textops-print", [&] { frame->CmdPrint(); }));
}

}  // namespace
