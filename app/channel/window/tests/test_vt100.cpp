// The VT100 screen against a recording channel: what the host's sequences
// do to the screen lines and the cursor, the replies, the bounds on host
// input, and the key sequences sent back.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <winsock2.h>

#include "docstandins.h"
#include "mmlemu.h"
#include "document.h"
#include "regset.h"
#include "vt100.h"

namespace {

// Kept as a std::string so that E + "[5H" concatenates. Written inside one literal, "\x1b" would
// also swallow a following hex digit, so "\x1bE" would be read as a single escape.
const std::string E = "\x1b";

// The output document and everything the screen asks of its channel.
class TRecordingChannel : public TVt100Channel {
 public:
  TRecordingChannel() { doc.InitEmpty(); }
  int Vt100LineCount() override { return doc.GetLineCount(); }
  void Vt100AppendLine(const char* text) override { doc.InsertLine(doc.GetLineCount(), text); }
  void Vt100SetLine(int line, const char* text) override { doc.SetLine(line, text); }
  void Vt100ScrollToBottom() override { ++scrolls; }
  void Vt100SetCaret(int column, int line) override {
    caretColumn = column;
    caretLine = line;
  }
  void Vt100Repaint() override { ++repaints; }
  void Vt100TypeChar(char c) override { typed += c; }
  // The length decides where the reply ends, so the text needs no terminating null.
  void Vt100TargetWrite(const char* text, int length) override { replies.push_back(std::string(text, length)); }
  const char* Vt100Prompt() override { return prompt.c_str(); }
  void Vt100Leave() override { ++leaves; }
  void Vt100BlinkTimer(int on) override { timer.push_back(on); }
  void Vt100Beep() override { ++beeps; }
  void Vt100NumLock() override { ++numLocks; }

  // The buffer starts as an empty string, so a call that writes nothing gives "". Trailing blanks
  // are kept here; Row strips them.
  std::string Line(int line) {
    char buffer[2001] = "";
    doc.GetLineText(line, buffer);
    return buffer;
  }

  TDocument doc;
  int scrolls = 0, repaints = 0, leaves = 0, beeps = 0, numLocks = 0;
  int caretColumn = -1, caretLine = -1;
  std::string typed, prompt;
  std::vector<std::string> replies;
  // The on and off calls in order, so a test sees a repeated start or a missing stop as well as
  // the last state.
  std::vector<int> timer;
};

class Vt100 : public ::testing::Test {
 protected:
  void SetUp() override {
    channel.doc.SetLine(0, "before the screen");
    screen.reset(new TVt100Screen(&channel));
    screen->Start();
  }
  // All of it is consumed.
  void Feed(const std::string& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line. Use it
    // only for input that ends on a complete sequence, since Feed returns less than the size when
    // a sequence is still open.
    ASSERT_EQ((int)text.size(), screen->Feed(text.c_str(), (int)text.size())) << text;
  }
  // Screen row r as the document holds it, without trailing blanks.
  std::string Row(int r) {
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // "". Goes through BaseLine because rows count from the screen's top and the document's lines
    // from its own.
    std::string line = channel.Line(screen->BaseLine() + r);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  void ExpectCursor(int row, int column, const std::string& what) {
    EXPECT_EQ(row, screen->CursorRow()) << what;
    EXPECT_EQ(column, screen->CursorColumn()) << what;
  }

  // Declared before the screen, so it is destroyed after it: the screen holds a pointer to the
  // channel for its whole life.
  TRecordingChannel channel;
  std::unique_ptr<TVt100Screen> screen;
};

TEST_F(Vt100, StartAppendsTheScreenLines) {
  EXPECT_EQ(1, screen->BaseLine());
  EXPECT_EQ(25, channel.doc.GetLineCount());
  EXPECT_EQ(std::string(80, ' '), channel.Line(1));
  EXPECT_EQ("before the screen", channel.Line(0));
  EXPECT_EQ(1, channel.scrolls);
  EXPECT_EQ(1, channel.numLocks);
  EXPECT_EQ(0, channel.caretColumn);
  EXPECT_EQ(1, channel.caretLine);
}

TEST_F(Vt100, CursorMovesAndErase) {
  Feed("hello\r\nworld");
  EXPECT_EQ("hello", Row(0));
  EXPECT_EQ("world", Row(1));
  ExpectCursor(1, 5, "after the text");
  Feed(E + "[H" + E + "[2J");
  EXPECT_EQ("", Row(0));
  EXPECT_EQ("", Row(1));
  ExpectCursor(0, 0, "home and clear");

  // The rows run in order and each starts where the one before left the cursor. From home, ESC [5H
  // gives row 4, up one gives 3, down three gives 6, right ten gives column 10. Parameters count
  // from 1, the expected values from 0. The eleven-digit count doesn't fit 32 bits and must still
  // end clamped at row 0.
  struct {
    std::string input;
    int row, column;
  } moves[] = {
      {E + "[5H", 4, 0},
      {E + "[A", 3, 0},
      {E + "[3B", 6, 0},
      {E + "[10C", 6, 10},
      {E + "[0D", 6, 9},  // 0 means 1
      {E + "[12;40f", 11, 39},
      {E + "[99;999H", 23, 79},  // clamped
      {E + "[99999999999A", 0, 79},
      {E + "[;5H", 0, 4},
      {"\b\b", 0, 2},
      {E + "[2;3H" + E + "E", 2, 0},
      {E + "[24H" + E + "E", 23, 0},  // next line is clamped, no scroll
  };
  for (auto& m : moves) {
    Feed(m.input);
    ExpectCursor(m.row, m.column, m.input.substr(1));
    // The channel must hear of each move, with the row turned into a document line.
    EXPECT_EQ(m.column, channel.caretColumn);
    EXPECT_EQ(screen->BaseLine() + m.row, channel.caretLine);
  }

  // Column 4 is index 3, so erasing to the end of the line leaves "abc". The cursor stays there,
  // and "xyz" then makes "abcxyz". From index 1, ESC [1K blanks indexes 0 and 1, the cursor's own
  // cell included, which leaves "  cxyz".
  Feed(E + "[H" + "abcdefgh" + E + "[1;4H");
  Feed(E + "[K");
  EXPECT_EQ("abc", Row(0));
  Feed("xyz" + E + "[1;2H" + E + "[1K");
  EXPECT_EQ("  cxyz", Row(0));
  Feed(E + "[2K");
  EXPECT_EQ("", Row(0));
  // The cursor is at index 4 of "row two", on the t. ESC [J clears from there to the end of the
  // row and the rows below.
  Feed(E + "[2;1Hrow two" + E + "[3;1Hrow three" + E + "[2;5H" + E + "[J");
  EXPECT_EQ("row", Row(1));
  EXPECT_EQ("", Row(2));
  // The mirror case: row 0 goes whole, and in row 1 indexes 0 to 2, so "second" keeps "ond".
  Feed(E + "[1;1Hfirst" + E + "[2;1Hsecond" + E + "[2;3H" + E + "[1J");
  EXPECT_EQ("", Row(0));
  EXPECT_EQ("   ond", Row(1));
  Feed(E + "[7J");
  EXPECT_EQ("   ond", Row(1)) << "other values do nothing";
  Feed(E + "#8");
  EXPECT_EQ(std::string(80, 'E'), Row(5));
}

TEST_F(Vt100, SequencesSplitAcrossChunks) {
  // Each first part ends inside a sequence, cut after the ESC, after the bracket, between two
  // parameters, or inside a character set choice.
  struct {
    std::string first, second;
    int row, column;
  } cases[] = {
      {"ab" + E, "[5H", 4, 0},
      {"ab" + E + "[", "12;5H", 11, 4},
      {"ab" + E + "[12;", "5H", 11, 4},
      {E + "(", "0", 0, 0},
  };
  for (auto& c : cases) {
    Feed(E + "[H");
    std::string first = c.first;
    int used = screen->Feed(first.c_str(), (int)first.size());
    // Feed takes the plain text and returns the index of the open ESC: 2 for the "ab" cases, 0 for
    // the last one. The caller keeps the rest and hands it in again before the new bytes, so the
    // screen itself need not remember half a sequence.
    ASSERT_EQ((int)first.find(E), used) << "stops before the ESC";
    std::string rest = first.substr(used) + c.second;
    Feed(rest);
    ExpectCursor(c.row, c.column, c.first.substr(1) + c.second);
  }
  // The last case left the line drawing set chosen, which erasing and homing don't reset, so q
  // shows as an asterisk.
  Feed(E + "[2J" + E + "[H" + "q");
  EXPECT_EQ("*", Row(0)) << "line drawing after the split ESC ( 0";
  // ESC (B puts the first set back to plain letters and ESC )0 makes the second one line drawing.
  // \x0e switches to the second and \x0f back, so the three q add "q*q" after the asterisk already
  // there.
  Feed(E + "(B" + E + ")0" + "q\x0eq\x0fq");
  EXPECT_EQ("*q*q", Row(0));
}

TEST_F(Vt100, HostInputIsBounded) {
  // An unfinished sequence waits, but not past the bound.
  std::string open = E + "[" + std::string(100, '1');
  EXPECT_EQ(0, screen->Feed(open.c_str(), (int)open.size()));
  // Past the bound the whole input counts as consumed. Otherwise a host that never ends its
  // sequence would make the caller's waiting data grow without limit.
  std::string endless = E + "[" + std::string(TVt100Screen::MaxSequence + 10, '1');
  EXPECT_EQ((int)endless.size(), screen->Feed(endless.c_str(), (int)endless.size()));
  // A new ESC abandons the sequence before it.
  Feed(E + "[12" + E + "[3;4H");
  ExpectCursor(2, 3, "restarted at the second ESC");
  Feed(E + E + "[5H");
  ExpectCursor(4, 0, "ESC ESC");
  Feed(E + "(" + E + "[6H");
  ExpectCursor(5, 0, "ESC ( ESC");
  // An ESC before a control drops both.
  Feed(E + "\x07" + "x");
  EXPECT_EQ(0, channel.beeps);
  EXPECT_EQ("x", Row(5));
  // More saved states than the stack holds: the latest are kept.
  for (int i = 0; i < 20; ++i) Feed(E + "[" + std::to_string(i + 1) + ";1H" + E + "7");
  EXPECT_EQ(TVt100Screen::MaxSaved, screen->SavedCount());
  for (int i = 0; i < 16; ++i) Feed(E + "8");
  ExpectCursor(4, 0, "the oldest kept state is the fifth");
  Feed(E + "[H" + E + "8");
  ExpectCursor(0, 0, "restore with nothing saved");
  // Many parameters.
  std::string many = E + "[";
  // 41 parameters in all. The check is the one inside Feed, that the input is consumed to its end;
  // the reset after it puts the rendition back.
  for (int i = 0; i < 40; ++i) many += "31;";
  Feed(many + "1m");
  Feed(E + "[0m");
}

TEST_F(Vt100, PromptEndsTheSession) {
  Feed("menu\r\n");
  EXPECT_EQ(0, channel.leaves);
  // No channel prompt is set yet, so "SAC>" ends the session by itself.
  std::string tail = "SAC>";
  EXPECT_EQ(4, screen->Feed(tail.c_str()));
  EXPECT_EQ(1, channel.leaves);
  // What follows the prompt goes back to the receive engine.
  std::string more = "<" + E + "[H after";
  channel.prompt = "<";
  // Only the prompt's one byte is consumed. The count must stop right behind it, since the caller
  // passes on everything after that as ordinary output.
  EXPECT_EQ(1, screen->Feed(more.c_str()));
  EXPECT_EQ(2, channel.leaves);
  // The prompt may come in two chunks.
  channel.prompt = "";
  // "SA" can't be held back like an open sequence, because it is shown at once. The prompt has to
  // be recognised from text of an earlier call, and the second call still counts only its own two
  // bytes.
  Feed("\r\nSA");
  EXPECT_EQ(2, screen->Feed("C>"));
  EXPECT_EQ(3, channel.leaves);
}

TEST_F(Vt100, WrapScrollAndNewLineModes) {
  Feed(E + "[1;1Htop" + E + "[2;1Hsecond" + E + "[24;1Hbottom");
  // A line feed keeps the column, so the cursor stays at 6, just behind "bottom".
  Feed("\n");
  EXPECT_EQ("second", Row(0)) << "a line feed on the bottom row scrolls";
  EXPECT_EQ("bottom", Row(22));
  EXPECT_EQ("", Row(23));
  ExpectCursor(23, 6, "");

  Feed(E + "[?7l" + E + "[24;1Hlast\n");
  EXPECT_EQ("last", Row(23)) << "no scroll with auto-wrap off";
  EXPECT_EQ("second", Row(0));
  // Column 75 is index 74, so 0 to 5 fill indexes 74 to 79. The row is expected to end in 5, so 6
  // to 9 leave no trace and the cursor stays at 79.
  Feed(E + "[24;75H" + "0123456789");
  EXPECT_EQ("last" + std::string(70, ' ') + "012345", Row(23)) << "the rest lands on the last column";
  ExpectCursor(23, 79, "");

  // The same digits with auto-wrap on: six fit on row 9, and the other four start row 10 and leave
  // the cursor at column 4.
  Feed(E + "[?7h" + E + "[10;75H" + "0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345", Row(9));
  EXPECT_EQ("6789", Row(10));
  ExpectCursor(10, 4, "wrapped");

  Feed(E + "[5;3H\r");
  ExpectCursor(4, 0, "carriage return");
  // In this mode a carriage return also goes down a row, from 4 to 5. It is switched off again
  // below so that the tab checks run in the normal mode.
  Feed(E + "[20h" + E + "[5;3H\r");
  ExpectCursor(5, 0, "new-line mode moves down");
  Feed(E + "[20l");

  // Tabs: none set moves one right; ESC H sets one; ESC [3g clears all.
  Feed(E + "[7;1H\t");
  ExpectCursor(6, 1, "no tab stops");
  Feed(E + "[7;9H" + E + "H" + E + "[7;17H" + E + "H" + E + "[7;1H\t");
  ExpectCursor(6, 8, "first stop");
  Feed("\t");
  ExpectCursor(6, 16, "second stop");
  // Without a parameter ESC [g clears only the stop at the cursor's column, here 8, so the tab
  // runs on to 16.
  Feed(E + "[7;9H" + E + "[g" + E + "[7;1H\t");
  ExpectCursor(6, 16, "the first cleared");
  Feed(E + "[3g" + E + "[7;1H\t");
  ExpectCursor(6, 1, "all cleared");
}

TEST_F(Vt100, MarginsAndOriginMode) {
  // Each row is addressed directly. Line feeds would scroll the screen at the bottom and row r
  // would no longer hold "line r".
  for (int r = 0; r < 24; ++r) Feed(E + "[" + std::to_string(r + 1) + ";1Hline " + std::to_string(r));
  Feed(E + "[5;10r");
  EXPECT_EQ(0, screen->RegionTop()) << "margins act in origin mode only";
  Feed(E + "[?6h");
  EXPECT_EQ(4, screen->RegionTop());
  EXPECT_EQ(9, screen->RegionBottom());
  Feed(E + "[H");
  ExpectCursor(4, 0, "home is the region top");
  // Row 6 of the region is 4 + 5 = 9, its last row, so the line feed that follows has to scroll.
  Feed(E + "[6;1H");
  ExpectCursor(9, 0, "rows count from the top");
  Feed("\n");
  EXPECT_EQ("line 5", Row(4)) << "the region scrolled";
  EXPECT_EQ("", Row(9));
  EXPECT_EQ("line 3", Row(3));
  EXPECT_EQ("line 10", Row(10));
  Feed(E + "[H" + E + "M");
  EXPECT_EQ("", Row(4)) << "reverse index at the top scrolls down";
  EXPECT_EQ("line 5", Row(5));
  Feed(E + "[10;5r");
  EXPECT_EQ(4, screen->RegionTop()) << "top not above bottom: ignored";
  Feed(E + "[r");
  EXPECT_EQ(0, screen->RegionTop());
  EXPECT_EQ(23, screen->RegionBottom());
  Feed(E + "[?6l");
}

TEST_F(Vt100, QueriesAreAnswered) {
  // Positions are reported counting from 1, so the cursor at row 6, column 11 answers 7;12.
  // Replies must go through Vt100TargetWrite and not as typed characters, which the empty typed
  // text checks.
  Feed(E + "[7;12H" + E + "[6n");
  Feed(E + "[5n");
  Feed(E + "[c");
  ASSERT_EQ(3u, channel.replies.size());
  EXPECT_EQ(E + "[7;12R", channel.replies[0]);
  EXPECT_EQ(E + "[0n", channel.replies[1]);
  EXPECT_EQ(E + "[?1;0c", channel.replies[2]);
  ExpectCursor(6, 11, "queries move nothing");
  EXPECT_EQ("", channel.typed);
}

TEST_F(Vt100, RenditionAndBlink) {
  // Four characters with four renditions. The 0 in the second and third drops what came before.
  // The last has no 0, and its 39;49 brings back the default colours 9 on 8 after the swap.
  Feed(E + "[1;33;44mB" + E + "[0;5mK" + E + "[0;7mR" + E + "[4;39;49mU");
  EXPECT_EQ(std::vector<int>{1}, channel.timer) << "blink starts the timer";
  DWORD words[80] = {0};
  screen->GetLineAttrs(nullptr, screen->BaseLine(), words, 2000);
  // The low byte of a word is the text colour, the next byte the background, and the flags are
  // added on top. The default pair 9 on 8 therefore reads 9 | 8 << 8.
  EXPECT_EQ((DWORD)(1 | 3 << 8 | TVt100Screen::AttrBold | TVt100Screen::AttrScreen), words[0]) << "bold shows colour 1";
  EXPECT_EQ((DWORD)(9 | 8 << 8 | TVt100Screen::AttrScreen), words[1]) << "blink phase 0";
  EXPECT_EQ((DWORD)(8 | 9 << 8 | TVt100Screen::AttrScreen), words[2]) << "swapped";
  EXPECT_EQ((DWORD)(9 | 8 << 8 | TVt100Screen::AttrUnderline | TVt100Screen::AttrScreen), words[3]);
  screen->BlinkTick();
  EXPECT_EQ(1, screen->BlinkPhase());
  screen->GetLineAttrs(nullptr, screen->BaseLine(), words, 2000);
  // In phase 1 the text takes colour 8, the background's own, so it disappears until the next
  // tick.
  EXPECT_EQ(8u, words[1] & 0xFF) << "blinking text takes the background in phase 1";
  Feed(E + "[?5h");
  screen->GetLineAttrs(nullptr, screen->BaseLine(), words, 2000);
  EXPECT_EQ((DWORD)(8 | 9 << 8 | TVt100Screen::AttrUnderline | TVt100Screen::AttrScreen), words[3]) << "reverse screen";
  // Lines outside the screen keep what the painter set.
  DWORD outside[4] = {7, 7, 7, 7};
  screen->GetLineAttrs(nullptr, 0, outside, 4);
  screen->GetLineAttrs(nullptr, screen->BaseLine() + 24, outside, 4);
  EXPECT_EQ(7u, outside[0]);
  Feed(E + "[2J");
  EXPECT_EQ((std::vector<int>{1, 0}), channel.timer) << "clearing stops it";
}

TEST_F(Vt100, ColumnModeAndAlignment) {
  // The x shows that changing the width also clears the screen, and the cursor returns home.
  // Limits follow the width: column 200 is clamped to index 131.
  Feed(E + "[5;5Hx" + E + "[?3h");
  EXPECT_EQ(132, screen->Columns());
  EXPECT_EQ(std::string(132, ' '), channel.Line(screen->BaseLine() + 4));
  ExpectCursor(0, 0, "132 columns");
  Feed(E + "[1;200H");
  ExpectCursor(0, 131, "");
  Feed(E + "[?3l");
  EXPECT_EQ(std::string(80, ' '), channel.Line(screen->BaseLine()));
  // The literal is split because "\x07b" and "\x7fc" would each be read as one longer hex escape.
  // The bell beeps and \x7f is ignored; neither takes a cell.
  Feed("a\x07" "b\x7f" "c");
  EXPECT_EQ("abc", Row(0));
  EXPECT_EQ(1, channel.beeps);
}

// A key message as the input window gets it.
LPARAM KeyData(int scan, bool extended, bool up = false) {
  // The layout Windows gives lParam: repeat count 1, the scan code from bit 16, bit 24 for an
  // extended key, and bits 30 and 31 set on a key up.
  return 1 | (LPARAM)scan << 16 | (extended ? 0x01000000 : 0) | (up ? (LPARAM)0xC0000000 : 0);
}

TEST_F(Vt100, KeypadAndCursorKeys) {
  // The consumed value is separate from what was sent. Keypad 7 sends "7" and still returns 0, so
  // its character message follows and must be swallowed there. The extended flag tells keys with
  // the same scan code apart: 71 is Home with it and keypad 7 without. With the keypad as PF keys
  // '-' is PF4, and '+' sends "-" instead.
  struct {
    const char* name;
    int numericKeys;  // ESC [ ?1 h before
    int app, pf;
    int scan;
    bool extended;
    WPARAM key;
    std::string sent;
    int consumed;
  } cases[] = {
      {"Up", 0, 0, 0, 72, true, VK_UP, E + "[A", 1},
      {"Down", 0, 0, 0, 80, true, VK_DOWN, E + "[B", 1},
      {"Right, cursor keys mode", 1, 0, 0, 77, true, VK_RIGHT, E + "OC", 1},
      {"Left, cursor keys mode", 1, 1, 0, 75, true, VK_LEFT, E + "OD", 1},
      {"keypad 8", 0, 0, 0, 72, false, VK_NUMPAD8, "8", 1},
      {"keypad 8, application", 0, 1, 0, 72, false, VK_NUMPAD8, E + "Ox", 1},
      {"keypad 7", 0, 0, 0, 71, false, VK_NUMPAD7, "7", 0},
      {"Home", 0, 1, 0, 71, true, VK_HOME, E + "[1~", 0},
      {"PgDn", 0, 0, 0, 81, true, VK_NEXT, E + "[6~", 0},
      {"keypad 0, application", 0, 1, 0, 82, false, VK_NUMPAD0, E + "Op", 0},
      {"Enter", 0, 0, 0, 28, false, VK_RETURN, "", 0},
      {"Enter, application", 0, 1, 0, 28, false, VK_RETURN, E + "OM", 1},
      {"comma", 0, 0, 0, 51, false, VK_OEM_COMMA, ",", 0},
      {"keypad +", 0, 0, 0, 78, false, VK_ADD, "+", 0},
      {"keypad + as PF", 0, 0, 1, 78, false, VK_ADD, "-", 0},
      {"keypad - application", 0, 1, 0, 74, false, VK_SUBTRACT, E + "Om", 0},
      {"NumLock as PF1", 0, 0, 1, 69, true, VK_NUMLOCK, E + "OP", 0},
      {"'/' as PF2", 0, 0, 1, 53, true, VK_DIVIDE, E + "OQ", 0},
      {"'*' as PF3", 0, 0, 1, 55, false, VK_MULTIPLY, E + "OR", 0},
      {"'-' as PF4", 0, 0, 1, 74, false, VK_SUBTRACT, E + "OS", 0},
      {"'/' without PF", 0, 0, 0, 53, false, VK_OEM_2, "", 0},
      {"a letter", 0, 0, 0, 30, false, 'A', "", 0},
  };
  for (auto& c : cases) {
    // Both modes and the PF setting are set for each case, so no case depends on the one before.
    // The constructor takes the PF setting from the registry, so it can't be assumed either.
    Feed(E + (c.numericKeys ? "[?1h" : "[?1l") + E + (c.app ? "=" : ">"));
    screen->SetKeypadAsPf(c.pf);
    channel.typed.clear();
    EXPECT_EQ(c.consumed, screen->TranslateKey(WM_KEYDOWN, c.key, KeyData(c.scan, c.extended))) << c.name;
    EXPECT_EQ(c.sent, channel.typed) << c.name;
  }
  screen->SetKeypadAsPf(0);
  Feed(E + ">");
  // Key up: keypad 5 sends again; every key up is consumed.
  channel.typed.clear();
  // The typed text is checked after both key ups: the 5 must send exactly once and the letter
  // nothing.
  EXPECT_EQ(1, screen->TranslateKey(WM_KEYUP, VK_NUMPAD5, KeyData(76, false, true)));
  EXPECT_EQ(1, screen->TranslateKey(WM_KEYUP, 'A', KeyData(30, false, true)));
  EXPECT_EQ("5", channel.typed);
  // Characters of keys that sent their own sequence are not typed twice.
  struct {
    // Scan 74, the keypad minus, shows the dependence on modes: its character passes in the plain
    // state and is swallowed in application mode or as PF4. Scan 53 is swallowed only as a PF key,
    // and an ordinary letter such as scan 30 passes.
    int scan, pf, app, consumed;
  } chars[] = {{28, 0, 0, 1}, {51, 0, 0, 1}, {71, 0, 0, 1}, {74, 0, 0, 0}, {74, 0, 1, 1}, {74, 1, 0, 1},
               {53, 0, 0, 0}, {53, 1, 0, 1}, {55, 1, 0, 1}, {30, 0, 0, 0}, {83, 0, 0, 1}};
  for (auto& c : chars) {
    screen->SetKeypadAsPf(c.pf);
    Feed(E + (c.app ? "=" : ">"));
    EXPECT_EQ(c.consumed, screen->TranslateKey(WM_CHAR, 'x', KeyData(c.scan, false))) << "scan " << c.scan;
  }
}

TEST_F(Vt100, FunctionKeys) {
  // F1 to F4 use the short O form, the others a number and a tilde. The numbers skip 16 and 22, so
  // they can't be computed from the key's index.
  const char* sent[12] = {"OP", "OQ", "OR", "OS", "[15~", "[17~", "[18~", "[19~", "[20~", "[21~", "[23~", "[24~"};
  for (int i = 0; i < 12; ++i) {
    channel.typed.clear();
    EXPECT_EQ(1, screen->FunctionKey(VK_F1 + i));
    EXPECT_EQ(E + sent[i], channel.typed) << "F" << i + 1;
  }
  EXPECT_EQ(0, screen->FunctionKey(VK_F13));
}

// The keypad setting is the product key's "VT100Keypad"; when there is none
// the user's is written as "0".
TEST(Vt100Setting, KeypadSettingFromTheRegistry) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  // The test works in the current user's real registry. Any value already there is removed first,
  // so that the constructor meets the missing case; the value is deleted again at the end.
  RegDeleteValueA(key, "VT100Keypad");
  TRecordingChannel channel;
  {
    // Start is not called: the constructor alone reads the setting and writes the missing value.
    TVt100Screen screen(&channel);
    EXPECT_EQ(0, screen.KeypadAsPf());
  }
  char value[8] = "";
  DWORD size = sizeof value, type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "VT100Keypad", nullptr, &type, (BYTE*)value, &size));
  EXPECT_EQ((DWORD)REG_SZ, type);
  EXPECT_STREQ("0", value);
  // The size is 2 because a REG_SZ value counts its terminating null.
  RegSetValueExA(key, "VT100Keypad", 0, REG_SZ, (const BYTE*)"1", 2);
  {
    TVt100Screen screen(&channel);
    EXPECT_EQ(1, screen.KeypadAsPf());
  }
  RegDeleteValueA(key, "VT100Keypad");
  RegCloseKey(key);
}

// The channel of a real connection: typed characters and replies go out on
// the socket.
class TSocketChannel : public TRecordingChannel {
 public:
  explicit TSocketChannel(SOCKET s) : s(s) {}
  // Records first and then sends, so the recorded fields work as in the other tests. The socket is
  // only borrowed; the test closes it.
  void Vt100TypeChar(char c) override {
    TRecordingChannel::Vt100TypeChar(c);
    send(s, &c, 1, 0);
  }
  void Vt100TargetWrite(const char* text, int length) override {
    TRecordingChannel::Vt100TargetWrite(text, length);
    send(s, text, length, 0);
  }
  SOCKET s;
};

// Waits up to the deadline for bytes; "" when none came.
std::string Receive(SOCKET s, DWORD waitMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval wait = {(long)(waitMs / 1000), (long)(waitMs % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return std::string();
  char buffer[512];
  int got = recv(s, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, got) : std::string();
}

TEST(Vt100Session, FullScreenSessionAgainstTheEmulator) {
  TMmlEmulatorOptions options;
  options.echo = false;
  options.vt100Command = "VTMENU";
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((u_short)port);
  ASSERT_EQ(0, connect(s, (sockaddr*)&address, sizeof address));

  // The signed difference to the tick count stays right when the counter wraps to 0, which
  // comparing the two values directly would not.
  const DWORD deadline = GetTickCount() + 90000;
  std::string greeting;
  while (greeting.find('<') == std::string::npos && (LONG)(deadline - GetTickCount()) > 0) greeting += Receive(s, 500);
  ASSERT_NE(std::string::npos, greeting.find('<'));

  TSocketChannel channel(s);
  TVt100Screen screen(&channel);
  // Needed for the NumLock press below to go out as ESC O P.
  screen.SetKeypadAsPf(1);
  screen.Start();
  // Unlike the fixture's Row this keeps the trailing blanks, so the comparisons at the end cover
  // the full 80 columns.
  auto row = [&](int r) { return channel.Line(screen.BaseLine() + r); };
  std::string command = "VTMENU;\r\n";
  ASSERT_EQ((int)command.size(), send(s, command.data(), (int)command.size(), 0));

  // As the receive engine does: what Feed leaves waits for the next read.
  std::string received;
  bool pressed = false;
  int reads = 0;
  while (!channel.leaves && (LONG)(deadline - GetTickCount()) > 0) {
    std::string more = Receive(s, 500);
    if (more.empty()) continue;
    ++reads;
    received += more;
    // Feed gets the unconsumed rest together with the new bytes, and only what it used is erased.
    // Dropping the rest would lose a sequence cut between two reads.
    int used = screen.Feed(received.data(), (int)received.size());
    received.erase(0, used);
    // The key is pressed once, and only after the request stands on the screen. The position and
    // identity replies need no action here, since Feed sends them through the channel.
    if (!pressed && row(22).find("PRESS PF1") == 0) {
      // NumLock as the keypad's PF1.
      screen.TranslateKey(WM_KEYDOWN, VK_NUMLOCK, KeyData(69, true));
      pressed = true;
    }
  }
  ASSERT_EQ(1, channel.leaves) << "SAC> ends the session";
  EXPECT_TRUE(pressed);
  EXPECT_GE(reads, 2);
  // The session's end on this side doesn't mean the emulator has finished its record, so the log
  // is fetched only after its own end flag.
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).vt100Ended; }, 60000));
  TMmlClientLog log = emulator.Client(1);
  std::vector<std::string> answers = {E + "[5;10R", E + "[?1;0c", E + "[11;1R", E + "OP"};
  // Fatal, because the loop below indexes the log by the expected count. Each answer is searched
  // for and not compared whole, so other bytes around it do no harm.
  ASSERT_EQ(answers.size(), log.vt100Answers.size());
  for (size_t i = 0; i < answers.size(); ++i)
    EXPECT_NE(std::string::npos, log.vt100Answers[i].find(answers[i])) << "wait " << i;

  // The text must not be longer than 80: the subtraction is unsigned and would wrap to a huge
  // count.
  auto padded = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
  EXPECT_EQ(padded("MAIN MENU"), row(0));
  EXPECT_EQ(padded("1 ALARMS"), row(2));
  EXPECT_EQ(padded("2 TRAFFIC"), row(3));
  EXPECT_EQ(padded("line five"), row(4));
  EXPECT_EQ(padded(std::string(19, ' ') + "split"), row(9)) << "the address cut in two";
  EXPECT_EQ(padded("PRESS PF1"), row(22));
  EXPECT_EQ(std::vector<int>{1}, channel.timer) << "the blinking key name starts the blink timer";
  DWORD words[2000] = {0};
  screen.GetLineAttrs(nullptr, screen.BaseLine() + 22, words, 2000);
  EXPECT_EQ(1u, words[0] & 0xFF) << "PRESS in red";
  // "PRESS " takes six cells, so word 6 is the P of PF1. 0x0301 is text colour 1 on background 3.
  EXPECT_EQ((DWORD)(TVt100Screen::AttrScreen | TVt100Screen::AttrBold | TVt100Screen::AttrUnderline | 0x0301), words[6])
      << "PF1 bold and underlined on blue";
  EXPECT_EQ("SAC>" + std::string(70, ' ') + "012345", row(23)) << "no wrap, no scroll";
  closesocket(s);
  emulator.Stop();
  WSACleanup();
}

// What the NumLock press of the session start does here: the state before
// and after, printed for the record. The press goes to whatever window has
// the desktop's focus, which may be another test program's, so it runs
// only on demand (--gtest_also_run_disabled_tests).
TEST(Vt100Session, DISABLED_NumLockPressForTheDesktop) {
  TRecordingChannel recorder;
  MSG msg;
  // Peeking once gives the thread its message queue before the key state is read.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const int before = GetKeyState(VK_NUMLOCK) & 1;
  // The qualified call runs the base class's real key press; the recorder's override would only
  // count it.
  recorder.TVt100Channel::Vt100NumLock();
  int after = before;
  const DWORD deadline = GetTickCount() + 3000;
  // GetKeyState follows the messages this thread has taken from its queue, so they must be pumped
  // for a change to show. When NumLock was on, no change is expected and the full three seconds
  // pass.
  while ((LONG)(deadline - GetTickCount()) > 0 && after == before) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    after = GetKeyState(VK_NUMLOCK) & 1;
  }
  printf("NumLock before %d, after the session start's press %d\n", before, after);
  // Only the "already on" case is checked. When it was off, the result depends on the desktop and
  // is just printed.
  if (before) {
    EXPECT_EQ(1, after) << "no press when it is on";
  }
}

}  // namespace
