// The input pane's history filing, short commands and queue indicator.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cmdhist.h"
#include "docstandins.h"
#include "document.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "showlines.h"
#include "showwin.h"
#include "cmdwin.h"

namespace {

void Fill(TDocument& doc, const std::vector<std::string>& lines) {
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, lines[0].c_str()));
  for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(1, doc.InsertLine((int)i, lines[i].c_str()));
}

// Copies the texts out, so a result can still be compared after the document has changed.
std::vector<std::string> Lines(TDocument& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetLineCount(); ++i) out.push_back(doc.GetLinePtr(i));
  return out;
}

// Confirmation test handed to the history code: an exact match, so "y" or "Y " is not a
// confirmation. The context argument is unused.
int IsYes(const char* text, void*) { return !strcmp(text, "Y"); }

// Each row puts a document before EnterLine and gives the lines and the caret line expected after
// it. In these rows the result ends with an empty input line, and the returned caret line is the
// index of that line.
TEST(InputHistory, FilingASentLine) {
  typedef std::vector<std::string> L;
  struct {
    const char* name;
    L before;
    // Zero-based line on which Enter is pressed: the last line for typed input, an earlier one for
    // a line reused from the history.
    int caret;
    const char* saved;
    int circular, maxLines;
    L after;
    int newCaret;
  } cases[] = {
      {"empty input line: nothing filed", {"A", "B", ""}, 2, "", 0, 100, {"A", "B", ""}, 2},
      {"typed line", {"A", "B", "C"}, 2, "", 0, 100, {"A", "B", "C", ""}, 3},
      {"older copy removed", {"A", "B", "A"}, 2, "", 0, 100, {"B", "A", ""}, 2},
      {"older copy kept when circular", {"A", "B", "A"}, 2, "", 1, 100, {"A", "B", "A", ""}, 3},
      {"only one older copy removed", {"A", "A", "B", "A"}, 3, "", 0, 100, {"A", "B", "A", ""}, 3},
      {"history line moves to the end", {"A", "B", ""}, 0, "A", 0, 100, {"B", "A", ""}, 2},
      {"history line copied when circular", {"A", "B", ""}, 0, "A", 1, 100, {"A", "B", "A", ""}, 3},
      {"edited history line stays as it was", {"AX", "B", ""}, 0, "A", 0, 100, {"A", "B", "AX", ""}, 3},
      {"confirmation: nothing filed", {"A", "Y"}, 1, "", 0, 100, {"A", ""}, 1},
      {"at the limit the oldest goes", {"A", "B", "C"}, 2, "", 0, 3, {"B", "C", ""}, 2},
  };
  for (auto& c : cases) {
    TDocument doc;
    Fill(doc, c.before);
    TCmdHistory::Options options;
    options.circular = c.circular;
    options.maxLines = c.maxLines;
    options.isConfirmation = IsYes;
    EXPECT_EQ(c.newCaret, TCmdHistory::EnterLine(&doc, c.caret, c.saved, options)) << c.name;
    EXPECT_EQ(c.after, Lines(doc)) << c.name;
    // Locks taken on the document must be given back on every path, including the rows where
    // nothing is filed.
    EXPECT_EQ(0, doc.GetLockCount()) << c.name;
  }
}

TEST(InputHistory, AutoFillCompletion) {
  TDocument doc;
  Fill(doc, {"DSPCELL:CELL=1;", "  dspalarm;", "EXIT;", "ds"});
  TCmdHistory::Options options;
  options.isConfirmation = IsYes;
  struct {
    const char* typed;
    // Just the part that follows the typed text, not the whole line: "EX" on "EXIT;" gives "IT;".
    const char* rest;
  } cases[] = {{"ds", "palarm;"}, {"  DSPC", "ELL:CELL=1;"}, {"EX", "IT;"}, {"", ""}, {"  ", ""}, {"Y", ""},
               {"NOSUCH", ""}};
  for (auto& c : cases)
    EXPECT_EQ(c.rest, TCmdHistory::Completion(&doc, 3, c.typed, options)) << "'" << c.typed << "'";
}

// Six lines are written and four are loaded: a line without a leading % and one whose name has no
// closing % are skipped. Both spellings of DSP stay in the count, and the look-up settles which of
// them wins.
TEST(ShortCommands, LoadAndExpand) {
  std::string folder = NewTestFolder("shortcmd");
  std::string path = folder + "\\short.txt";
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, file);
  fputs("%DSP%DSPCELL:CELL=,STATE=;\n", file);
  fputs("no short command\n", file);
  fputs("%NOEND\n", file);
  fputs("%dsp%DSPCELL:CELL=;\n", file);
  fputs("%E%EXEC:X=1;\n", file);
  // An expansion of 3000 characters must still count as a single entry and not be split or
  // refused.
  fputs(("%LONG%" + std::string(3000, 'x') + "\n").c_str(), file);
  fclose(file);

  TShortCommands list;
  ASSERT_EQ(1, list.Load(path.c_str()));
  EXPECT_EQ(4, list.Count());
  // A writable array and not a literal, because Expand changes the case of the name in the
  // caller's buffer.
  char line[64] = "%dsp";
  const char* expansion = list.Expand(line);
  ASSERT_NE(nullptr, expansion);
  EXPECT_STREQ("DSPCELL:CELL=;", expansion) << "a later line of an equal name wins";
  EXPECT_STREQ("%DSP", line) << "upper-cased in place";
  char unknown[] = "%NONE";
  EXPECT_EQ(nullptr, list.Expand(unknown));
  // DSP is a loaded name, so the null result comes from the missing % alone.
  char plain[] = "DSP";
  EXPECT_EQ(nullptr, list.Expand(plain));

  // The caret goes behind the first '=' that has no value, that is, one followed directly by ','
  // or ';'. In "DSPCELL:CELL=,STATE=;" that '=' is at column 12, giving 13; in "A=1,B=;" the first
  // '=' has a value and the second is at column 5, giving 6. With no such place the column is 0.
  struct {
    const char* expansion;
    int column;
  } carets[] = {{"DSPCELL:CELL=,STATE=;", 13}, {"DSPCELL:CELL=;", 13}, {"EXEC:X=1;", 0}, {"", 0}, {"A=1,B=;", 6}};
  for (auto& c : carets) EXPECT_EQ(c.column, TShortCommands::CaretColumn(c.expansion)) << c.expansion;

  // A file that cannot be opened leaves the list as it was.
  EXPECT_EQ(0, list.Load((folder + "\\missing.txt").c_str()));
  // The earlier entries survive a failed load, so the list must not be emptied before the file is
  // open.
  EXPECT_EQ(4, list.Count());
}

// A popup that stands for the input pane.
class TPaneStandIn : public TWin {
 public:
  // The window data is set before Create is called. A popup without a border has its client origin
  // at its window corner, so the pane's top left is (100, 200) and the indicator is expected with
  // its left edge at 99 and its bottom at 201.
  TPaneStandIn() : TWin("QvPaneStandIn", nullptr, 0) {
    wca.style = WS_POPUP | WS_VISIBLE;
    wca.x = 100;
    wca.y = 200;
    wca.cx = 300;
    wca.cy = 100;
  }
};

// SetCount drives text, visibility and place together. The test follows one indicator from hidden
// through 1, 2 and back to 0, then a second one whose count comes before its window.
TEST(QueueIndicator, CountTextAndPlace) {
  char text[64];
  TQueuedWin::FormatCount(1, text, sizeof text);
  EXPECT_STREQ("1 command queued", text);
  TQueuedWin::FormatCount(3, text, sizeof text);
  EXPECT_STREQ("3 commands queued", text);

  TPaneStandIn pane;
  ASSERT_EQ(1, pane.Create());
  TQueuedWin queued(&pane);
  ASSERT_EQ(1, queued.Create());
  EXPECT_FALSE(IsWindowVisible(queued.Handle()));
  // Owned, not a child: a child would be clipped to the pane, while the indicator lies above the
  // pane's top edge.
  EXPECT_EQ(pane.Handle(), GetWindow(queued.Handle(), GW_OWNER));
  queued.SetCount(1);
  EXPECT_STREQ("1 command queued", queued.Text());
  EXPECT_TRUE(IsWindowVisible(queued.Handle()));
  RECT rect;
  GetWindowRect(queued.Handle(), &rect);
  // GetWindowRect answers in screen coordinates, so the pane's client origin is converted before
  // the two are compared.
  POINT top = {0, 0};
  ClientToScreen(pane.Handle(), &top);
  EXPECT_EQ(top.y + 1, rect.bottom) << "its bottom edge on the pane's top edge";
  EXPECT_EQ(top.x - 1, rect.left);
  // The window is exactly as wide as TextSize reports, so any margin round the text must already
  // be part of that size.
  EXPECT_EQ(queued.TextSize().cx, rect.right - rect.left);
  EXPECT_GT(queued.TextSize().cx, 7);
  queued.SetCount(2);
  EXPECT_STREQ("2 commands queued", queued.Text());
  // Zero hides the popup but does not destroy it: the handle is still used below.
  queued.SetCount(0);
  EXPECT_FALSE(IsWindowVisible(queued.Handle()));
  EXPECT_EQ(0, queued.Count());
  DestroyWindow(queued.Handle());
  // A count given before the popup is made shows, in its place, once it is
  // made.
  TQueuedWin later(&pane);
  // With no window yet, the count and its text are kept, and Create has to apply them as well as
  // the visibility and the place.
  later.SetCount(2);
  EXPECT_EQ(nullptr, later.Handle());
  EXPECT_STREQ("2 commands queued", later.Text());
  ASSERT_EQ(1, later.Create());
  EXPECT_TRUE(IsWindowVisible(later.Handle()));
  GetWindowRect(later.Handle(), &rect);
  EXPECT_EQ(top.y + 1, rect.bottom);
  EXPECT_EQ(top.x - 1, rect.left);
  EXPECT_EQ(later.TextSize().cx, rect.right - rect.left);
  // The popup goes before the pane, since Windows destroys owned windows together with their owner
  // and the handle would then be stale.
  DestroyWindow(later.Handle());
  DestroyWindow(pane.Handle());
}

// The channel window as the output pane sees it.
class TRecordingPaneChannel : public TPaneChannel {
 public:
  // One entry for each call and not for each line, so a single cut of two lines is recorded as 2.
  void OutputLinesDropped(int count) override { drops.push_back(count); }
  int PrintoutKind(const char* line) override { return strncmp(line, "EXCH01", 6) == 0 ? 1 : 0; }
  const char* LastCommandName() override { return "LASTCMD"; }
  // Gives the name with counter 00 whatever the header says. The look-up under test has to put the
  // other counters in its place.
  int DivertedFileName(const char* header, const char* command, char* path, int size) override {
    (void)header;
    snprintf(path, size, "%s\\EXCH01 00 %s.txt", folder.c_str(), command);
    return 1;
  }
  int TargetType() override { return type; }
  void TypeChar(char c) override { typed += c; }
  void FocusInput() override { ++focusInput; }
  std::vector<int> drops;
  std::string folder;
  // Type 7 is the default; tests that need the cursor keys sent to the target set 12.
  int type = 7, focusInput = 0;
  std::string typed;
};

// The empty first line of the document counts towards the limit. After "a" and "b" the three lines
// are "", "a", "b", so "c" is the first to push one out. PutLine returns the number of lines
// dropped.
TEST(OutputLines, TheLimitDropsTheOldestLine) {
  TDocument shown;
  ASSERT_EQ(1, shown.InitEmpty());
  TRecordingPaneChannel channel;
  TShowLines lines(&shown, &channel, 3);
  // The reading line is an index into the shown lines, so it must go down with each line dropped
  // above it: 2 becomes 1 when "c" arrives.
  lines.SetReadingLine(2);
  EXPECT_EQ(0, lines.PutLine("a", 0, 1, 0, 0));
  EXPECT_EQ(0, lines.PutLine("b", 0, 1, 0, 0));
  EXPECT_TRUE(channel.drops.empty());
  EXPECT_EQ(1, lines.PutLine("c", 0, 1, 0, 0x08));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Lines(shown));
  EXPECT_EQ(std::vector<int>{1}, channel.drops) << "the message window's references move";
  EXPECT_EQ(1, lines.ReadingLine());
  // The flags belong to the line and must stay with it when the indexes move.
  EXPECT_EQ(0x08u, shown.GetLineFlags(2));
  EXPECT_EQ(1, lines.PutLine("d", 0, 1, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), Lines(shown));
  EXPECT_EQ(2, lines.CaretLine());
  EXPECT_EQ(1, lines.CaretColumn());
  EXPECT_EQ(0, shown.GetLockCount());

  // A larger limit changes nothing but the limit; a smaller one drops.
  EXPECT_EQ(0, lines.SetMaxLines(100));
  EXPECT_EQ(3, shown.GetLineCount());
  // Cutting from three lines to one returns 2 and reaches the channel as one call with 2, which
  // makes the recorded drops 1, 1, 2.
  EXPECT_EQ(2, lines.SetMaxLines(1));
  EXPECT_EQ((std::vector<std::string>{"d"}), Lines(shown));
  EXPECT_EQ((std::vector<int>{1, 1, 2}), channel.drops);
}

// The third argument of PutLine tells whether the line is complete. An incomplete last line is
// overwritten by the next text until a complete one ends it, and just then does it enter the reply
// document.
TEST(OutputLines, PartialLinesAndTheReplyDocument) {
  TDocument shown;
  ASSERT_EQ(1, shown.InitEmpty());
  TRecordingPaneChannel channel;
  TShowLines lines(&shown, &channel, 5000);
  lines.PutLine("HEADER", TShowLines::KindHeader, 1, 0, 0);
  lines.PutLine("par", 0, 0, 0, 0);
  lines.PutLine("partial", 0, 0, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"", "HEADER", "partial"}), Lines(shown)) << "replaced, not added";
  EXPECT_EQ(0, lines.LastLineComplete());
  // The program's own message goes in before the partial line.
  lines.SetTerminalCaret(7, 2);
  lines.PutLine("## Disconnected", TShowLines::KindMessage, 1, 1, 0);
  EXPECT_EQ((std::vector<std::string>{"", "HEADER", "## Disconnected", "partial"}), Lines(shown));
  EXPECT_EQ(0, lines.LastLineComplete());
  EXPECT_EQ(7, lines.CaretColumn()) << "the caret keeps its column";
  // Replaces "partial" in its place below the message, which ends the line; "next" is then added
  // as a new one.
  lines.PutLine("partial line", 0, 1, 0, 0);
  lines.PutLine("next", 0, 1, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"", "HEADER", "## Disconnected", "partial line", "next"}), Lines(shown));
  EXPECT_EQ(2, lines.ReplyLineCount()) << "no header, no message, no partial line";
  EXPECT_EQ((std::vector<std::string>{"partial line", "next"}), Lines(*lines.ReplyDocument()));
  // Starts the reply document over, so that "after" becomes its first line and not its third.
  lines.ClearReplyDocument();
  EXPECT_EQ(0, lines.ReplyLineCount());
  lines.PutLine("after", 0, 1, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"after"}), Lines(*lines.ReplyDocument()));
}

TEST(OutputLines, FindsTheFileOfADivertedPrintout) {
  TDocument shown;
  ASSERT_EQ(1, shown.InitEmpty());
  TRecordingPaneChannel channel;
  channel.folder = NewTestFolder("diverted");
  TShowLines lines(&shown, &channel, 5000);
  lines.PutLine("<DSPCELL:CELL=1;", 0, 1, 0, 0);
  lines.PutLine("EXCH01 TIME 261216 0412 PAGE 1", 1, 1, 0, 0x08);
  lines.PutLine("CELL STATE", 0, 1, 0, 0x08);
  lines.PutLine("1    WO", 0, 1, 0, 0x10);
  lines.PutLine("outside", 0, 1, 0, 0);
  char path[MAX_PATH];
  // No file yet: the "00" name.
  ASSERT_EQ(1, lines.FindDivertedPrintoutFile(4, path));
  EXPECT_EQ(channel.folder + "\\EXCH01 00 DSPCELL.txt", path);
  // The first counter whose file exists.
  std::string third = channel.folder + "\\EXCH01 03 DSPCELL.txt";
  // Two files exist, so the expected 03 shows that the lowest counter is taken and not the latest.
  std::string fifth = channel.folder + "\\EXCH01 05 DSPCELL.txt";
  fclose(fopen(third.c_str(), "w"));
  fclose(fopen(fifth.c_str(), "w"));
  ASSERT_EQ(1, lines.FindDivertedPrintoutFile(3, path));
  EXPECT_EQ(third, path);
  // Outside a printout there is no header line.
  strcpy(path, "junk");
  // The path held junk before the call: on failure it must come back empty and not keep an older
  // name.
  EXPECT_EQ(0, lines.FindDivertedPrintoutFile(5, path));
  EXPECT_STREQ("", path);
  EXPECT_EQ(0, lines.FindDivertedPrintoutFile(1, path)) << "the command line is no printout";
  EXPECT_EQ(0, shown.GetLockCount());
}

// The pane has no window here; Key is called directly. It returns 1 in both kinds of rows, so a
// swallowed key counts as handled just like one that is sent.
TEST(OutputWindow, CursorKeysOfCommandLineTargets) {
  TRecordingPaneChannel channel;
  TShowWin show(nullptr, &channel, 3, 5000);
  struct {
    int type;
    WPARAM key;
    std::string sent;
  } cases[] = {
      {12, VK_LEFT, "\x1b[D"}, {12, VK_RIGHT, "\x1b[C"}, {12, VK_UP, "\x1b[A"},
      {12, VK_DOWN, "\x1b[B"}, {12, VK_DELETE, "\x7f"}, {7, VK_LEFT, ""},
      {7, VK_RIGHT, ""},  // swallowed for other targets
  };
  for (auto& c : cases) {
    channel.type = c.type;
    // Cleared for each row, as the channel is shared and would add up the sequences.
    channel.typed.clear();
    TMsg msg = {WM_KEYDOWN, c.key, 1, 0};
    EXPECT_EQ(1, show.Key(msg)) << c.key;
    EXPECT_EQ(c.sent, channel.typed) << "type " << c.type << " key " << c.key;
  }
  TMsg enter = {WM_KEYDOWN, VK_RETURN, 1, 0};
  EXPECT_EQ(1, show.Key(enter));
  EXPECT_EQ(1, channel.focusInput) << "Enter: focus to the input pane";

  char title[32];
  EXPECT_EQ(1, show.GetTitle(title, sizeof title));
  EXPECT_STREQ("Output window #3", title);
  // The title needs 17 bytes with its terminator, yet 19 are refused, so the size check does not
  // go by the length of this title.
  EXPECT_EQ(0, show.GetTitle(title, 19));
  EXPECT_EQ(100, show.ScrollPercent());
}

// With a limit of 2, "two" pushes out the empty first line and "three" pushes out "one", giving
// two drops of one line each.
TEST(OutputWindow, LinesAtTheLimitAndTheCaret) {
  TRecordingPaneChannel channel;
  TShowWin show(nullptr, &channel, 1, 2);
  show.PutLine("one", 0, 1, 0, 0);
  show.PutLine("two", 0, 1, 0, 0);
  show.PutLine("three", 0, 0, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"two", "three"}), Lines(*show.GetDocument()));
  EXPECT_EQ((std::vector<int>{1, 1}), channel.drops);
  EXPECT_EQ(5, show.TerminalCaretColumn());
  EXPECT_EQ(1, show.TerminalCaretLine());
  // The arguments are a relative move in columns and lines: column 5 less 2 is 3, on the same
  // line.
  show.MoveTerminalCaret(-2, 0);
  EXPECT_EQ(3, show.TerminalCaretColumn());
  // The reply document keeps "one" although the pane has dropped it, and leaves out "three", which
  // is not complete.
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), Lines(*show.GetReplyDocument()));
  EXPECT_EQ(0, show.TerminalCaretShown()) << "no window, no caret";
}

// The channel window as the input pane sees it.
class TRecordingCmdChannel : public TCmdChannel {
 public:
  // One recorded SendCommand call. The comparison takes in all four fields, so a test checks text,
  // kind, line end and hidden mark at once.
  struct Sent {
    std::string text;
    int kind, lineEnd, hidden;
    bool operator==(const Sent& o) const {
      return text == o.text && kind == o.kind && lineEnd == o.lineEnd && hidden == o.hidden;
    }
  };
  void SendCommand(const char* text, int kind, int lineEnd, int hiddenLine) override {
    sent.push_back({text, kind, lineEnd, hiddenLine});
  }
  void TypeChar(char c) override { typed += c; }
  int IsConnected() override { return connected; }
  void OpenPort() override { ++opens; }
  int IsLocked() override { return locked; }
  int IsConfirmation(const char* text) override { return !strcmp(text, "Y"); }
  int TargetType() override { return 7; }
  void SetSendMode(int mode) override { modes.push_back(mode); }
  void SetAccelerators(const char* name) override { accelerators = name; }
  void Beep() override { ++beeps; }
  int Circular() override { return circular; }
  int HideTtyCharacters() override { return 0; }
  int AutoFill() override { return autoFill; }
  int LockedByClient() override { return 0; }
  const char* LockText() override { return "Locked by the operator"; }

  std::vector<Sent> sent;
  std::string typed, accelerators;
  std::vector<int> modes;
  // The tests set connected, locked, circular and autoFill to steer the pane; opens and beeps
  // count what the pane asked for.
  int connected = 1, locked = 0, opens = 0, beeps = 0, circular = 0, autoFill = 0;
};

TMsg KeyDown(int key) { return TMsg{WM_KEYDOWN, (WPARAM)key, 1, 0}; }

// The input pane makes its queue popup when the first command waits: a
// pane that never queues has none.
TEST(InputWindow, TheQueuePopupIsMadeWhenTheFirstCommandWaits) {
  TRecordingCmdChannel channel;
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 200, 300, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(owner);
  TCmdWin input(nullptr, &channel, 3, 100);
  input.wca.parent = owner;
  // Made a child of the owner window, so that the popup's owner differs from the pane itself.
  input.wca.style = WS_CHILD | WS_VISIBLE;
  ASSERT_EQ(1, input.Create());
  EXPECT_EQ(nullptr, input.QueueIndicator()->Handle()) << "nothing queued yet";
  input.ShowQueueCount(1);
  ASSERT_NE(nullptr, input.QueueIndicator()->Handle());
  EXPECT_TRUE(IsWindowVisible(input.QueueIndicator()->Handle()));
  // Windows does not let a child window own another: given a child, it takes the top-level window
  // above it.
  EXPECT_EQ(owner, GetWindow(input.QueueIndicator()->Handle(), GW_OWNER)) << "owned by the pane's top window";
  // As with the indicator alone, zero hides the popup and leaves its window in place for the next
  // count.
  input.ShowQueueCount(0);
  EXPECT_FALSE(IsWindowVisible(input.QueueIndicator()->Handle()));
  DestroyWindow(input.Handle());
  DestroyWindow(owner);
}

// Works without a window, through the document and Key. The number of sent commands runs along as
// a check: four after the ordinary lines, still four while locked or not connected, five after the
// hidden line.
TEST(InputWindow, EnterSendsAndFiles) {
  TRecordingCmdChannel channel;
  TCmdWin input(nullptr, &channel, 2, 100);
  TQvDocument& doc = *input.GetDocument();
  TMsg enter = KeyDown(VK_RETURN);
  // An empty line is sent and not filed.
  EXPECT_EQ(1, input.Key(enter));
  ASSERT_EQ(1u, channel.sent.size());
  EXPECT_EQ((TRecordingCmdChannel::Sent{"", 4, 1, 0}), channel.sent[0]);
  EXPECT_EQ((std::vector<std::string>{""}), Lines(doc));
  EXPECT_EQ(0, input.CaretColumn());
  // A typed line, trailing blanks cut.
  doc.SetLine(0, "DSP;  ");
  input.Key(enter);
  EXPECT_EQ((TRecordingCmdChannel::Sent{"DSP;", 4, 1, 0}), channel.sent[1]);
  // The blanks are cut from the sent text, while the filed line keeps them.
  EXPECT_EQ((std::vector<std::string>{"DSP;  ", ""}), Lines(doc));
  EXPECT_EQ(1, input.CaretLine());
  doc.SetLine(1, "DSP;  ");
  input.Key(enter);
  EXPECT_EQ((std::vector<std::string>{"DSP;  ", ""}), Lines(doc)) << "the older copy goes";
  channel.circular = 1;
  doc.SetLine(1, "DSP;  ");
  input.Key(enter);
  EXPECT_EQ((std::vector<std::string>{"DSP;  ", "DSP;  ", ""}), Lines(doc)) << "Circular keeps it";

  // Locked: nothing; not connected: the port opens instead.
  channel.locked = 1;
  input.Key(enter);
  EXPECT_EQ(4u, channel.sent.size());
  channel.locked = 0;
  channel.connected = 0;
  input.Key(enter);
  EXPECT_EQ(1, channel.opens);
  EXPECT_EQ(4u, channel.sent.size());
  channel.connected = 1;

  // A hidden line goes with the hidden mark and is not filed.
  input.SetHiddenInput(1);
  doc.SetLine(doc.GetLineCount() - 1, "****");
  input.Key(enter);
  ASSERT_EQ(5u, channel.sent.size());
  EXPECT_EQ(1, channel.sent[4].hidden);
  // A null pointer turns into "x" and fails the comparison, since a std::string must not be built
  // from null.
  EXPECT_EQ("", doc.GetLinePtr(doc.GetLineCount() - 1) ? std::string(doc.GetLinePtr(doc.GetLineCount() - 1)) : "x");
  EXPECT_EQ(3, doc.GetLineCount()) << "nothing filed";
  // The hidden mode holds for one line and ends with its Enter; staying on would keep later
  // commands out of the history.
  EXPECT_EQ(0, input.HiddenInput());
}

TEST(InputWindow, ShortCommandsAndTtyCommands) {
  std::string folder = NewTestFolder("cmdwin");
  std::string path = folder + "\\short.txt";
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, file);
  fputs("%DSP%DSPCELL:CELL=,STATE=;\n", file);
  fclose(file);
  TRecordingCmdChannel channel;
  TCmdWin input(nullptr, &channel, 2, 100);
  ASSERT_EQ(1, input.LoadShortCommands(path.c_str()));
  TQvDocument& doc = *input.GetDocument();
  doc.SetLine(0, "%dsp");
  TMsg enter = KeyDown(VK_RETURN);
  input.Key(enter);
  EXPECT_TRUE(channel.sent.empty()) << "expanded, not sent";
  // The expansion takes the place of the typed name and waits in the pane with the caret at its
  // first empty value.
  EXPECT_EQ((std::vector<std::string>{"DSPCELL:CELL=,STATE=;"}), Lines(doc));
  EXPECT_EQ(13, input.CaretColumn()) << "after the first \"=,\"";
  doc.SetLine(0, "%NONE");
  input.Key(enter);
  ASSERT_EQ(1u, channel.sent.size()) << "an unknown short command is sent";
  EXPECT_EQ("%NONE", channel.sent[0].text);

  // Returns 1 although it just beeps: the command counts as handled.
  EXPECT_EQ(1, input.Command(TEditWin::CmOpenLineBelow, 0));
  EXPECT_EQ(1, channel.beeps) << "Ctrl+K beeps";
  input.Command(TCmdWin::CmModeChange, 1);
  EXPECT_EQ(1, input.TtyMode());
  EXPECT_STREQ("TTYACCEL", input.Accelerators());
  for (int id : {TEditWin::CmDelete, TEditWin::CmDeleteLine, TEditWin::CmDeleteWord}) input.Command(id, 0);
  // One beep from the command before and one for each of the three deletions.
  EXPECT_EQ(4, channel.beeps) << "no editing in TTY mode";
  input.Command(TEditWin::CmTypeChar, 'x');
  input.Command(TCmdWin::CmTtyBackspace, 0);
  input.Command(TCmdWin::CmSendCtrlE, 0);
  // In TTY mode the characters go to the channel one at a time through TypeChar: the letter, 0x7f
  // for backspace and 0x05 for Ctrl+E.
  EXPECT_EQ(std::string("x\x7f\x05"), channel.typed);
  input.Command(TCmdWin::CmModeChange, 0);
  EXPECT_STREQ("BUFACCEL", input.Accelerators());
  channel.locked = 1;
  input.Command(TCmdWin::CmSendCtrlZ, 0);
  EXPECT_EQ(std::string("x\x7f\x05"), channel.typed) << "nothing while locked";

  char title[32];
  EXPECT_EQ(1, input.GetTitle(title, sizeof title));
  EXPECT_STREQ("Input window #2", title);
  EXPECT_STREQ("Send", input.GetActionWord());
  // The pane has no window, and the text of the count is kept all the same.
  input.ShowQueueCount(1);
  EXPECT_STREQ("1 command queued", input.QueueIndicator()->Text());
}

// The caret after each series of mode changes: a mode given again (as at
// every target driver load) leaves it as it was, a change shows or hides it,
// and a lock keeps it as the lock found it.
TEST(InputWindow, CaretFollowsTheModeGivenAgainOrChanged) {
  // Buffered and Tty double as the argument of CmModeChange; Lock and Unlock are steps of this
  // test that just switch the channel's lock.
  enum { Buffered = 0, Tty = 1, Lock = 2, Unlock = 3 };
  struct TCase {
    const char* name;
    std::vector<int> steps;
    int hidden;
  } cases[] = {
      {"buffered given", {Buffered}, 0},
      {"buffered given twice", {Buffered, Buffered}, 0},
      {"tty", {Tty}, 1},
      {"tty given twice", {Tty, Tty}, 1},
      {"tty, then buffered", {Tty, Buffered}, 0},
      {"tty, buffered given twice", {Tty, Buffered, Buffered}, 0},
      {"buffered, tty, tty again", {Buffered, Tty, Tty}, 1},
      {"tty, locked, buffered", {Tty, Lock, Buffered}, 1},
      {"tty, locked, buffered, unlocked, buffered again", {Tty, Lock, Buffered, Unlock, Buffered}, 0},
  };
  for (const TCase& c : cases) {
    TRecordingCmdChannel channel;
    TCmdWin input(nullptr, &channel, 1, 100);
    // The caret state is read after the last step. For tty, lock, buffered, the mode change finds
    // the pane locked and the caret stays hidden; after unlocking, giving buffered again shows it.
    // Windows adds up HideCaret calls, so a mode given twice must not hide twice.
    for (int step : c.steps) {
      if (step == Lock || step == Unlock)
        channel.locked = step == Lock;
      else
        input.Command(TCmdWin::CmModeChange, step);
    }
    EXPECT_EQ(c.hidden, input.IsCaretHidden()) << c.name;
  }
}

// The output pane of a command-line channel on a real connection: its
// cursor keys reach the element, which echoes its own cursor sequences.
class TSocketPaneChannel : public TRecordingPaneChannel {
 public:
  explicit TSocketPaneChannel(SOCKET s) : s(s) { type = 12; }
  // Records the character first, then sends it, so the test can compare what the pane typed with
  // what the element echoes.
  void TypeChar(char c) override {
    TRecordingPaneChannel::TypeChar(c);
    send(s, &c, 1, 0);
  }
  // Borrowed: the test that opened the socket closes it.
  SOCKET s;
};

// Everything received until the text is there or the deadline passes.
std::string ReceiveUntil(SOCKET s, std::string& received, const std::string& want, DWORD deadline) {
  // Looks through everything received so far, so a text that came with an earlier read ends the
  // wait at once. The signed difference keeps the deadline right when the tick count wraps round
  // to zero.
  while (received.find(want) == std::string::npos && (LONG)(deadline - GetTickCount()) > 0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // Waits of 200 ms, so that the deadline is looked at again even when nothing arrives.
    timeval wait = {0, 200000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
    char buffer[512];
    int got = recv(s, buffer, sizeof buffer, 0);
    // Zero means the peer closed the connection, a negative value an error; neither will bring
    // more text.
    if (got <= 0) break;
    received.append(buffer, got);
  }
  return received;
}

// The element gets "DSPCEL;", one step left over the ';' and then "L", which makes "DSPCELL;" if
// the cursor move reached it. Without the move the letter would land behind the ';'.
TEST(OutputWindow, CursorKeysOnACommandLineElement) {
  TMmlEmulatorOptions options;
  options.cursorEditing = true;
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
  // One deadline for the prompt, the echo and the cursor move together, so the waits cannot add
  // up.
  const DWORD deadline = GetTickCount() + 90000;
  std::string received;
  ReceiveUntil(s, received, "<", deadline);
  ASSERT_NE(std::string::npos, received.find('<'));

  TSocketPaneChannel channel(s);
  TShowWin show(nullptr, &channel, 1, 5000);
  ASSERT_EQ(7, send(s, "DSPCEL;", 7, 0));
  // The echo shows that the element has the whole text; the cursor key is pressed after that.
  ReceiveUntil(s, received, "DSPCEL;", deadline);
  // Back over the ';', the missing letter, then the line end.
  TMsg left = {WM_KEYDOWN, VK_LEFT, 1, 0};
  EXPECT_EQ(1, show.Key(left));
  ReceiveUntil(s, received, "\x1b[D", deadline);
  EXPECT_NE(std::string::npos, received.find("\x1b[D")) << "the element echoes the cursor move";
  ASSERT_EQ(1, send(s, "L", 1, 0));
  ASSERT_EQ(2, send(s, "\r\n", 2, 0));
  EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).commands.empty(); }, 60000));
  std::vector<std::string> commands = emulator.Client(1).commands;
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ("DSPCELL;", commands[0]);
  // The letter and the line end were sent straight to the socket, so the channel saw the cursor
  // sequence alone.
  EXPECT_EQ("\x1b[D", channel.typed);
  closesocket(s);
  emulator.Stop();
  WSACleanup();
}

// Command ids of a menu in order, 0 for a separator and -1 for a popup.
std::vector<int> MenuIds(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // The structure's size must be filled in before the call, as Windows tells its version by it.
    MENUITEMINFOA info = {sizeof info};
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    GetMenuItemInfoA(menu, i, TRUE, &info);
    // The submenu is tested first, since the id of a popup item is not a command id.
    ids.push_back(info.hSubMenu ? -1 : (info.fType & MFT_SEPARATOR) ? 0 : (int)info.wID);
  }
  return ids;
}

// GetMenuState returns all bits set for an id that is not in the menu, so a flag means something
// only when the item is known to be there; the tests compare the list of ids first.
UINT State(HMENU menu, int id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

// Writes the number it was given through the context, which must point to an int that outlives the
// building of the menu. The appended item shows where plug-in entries land.
void RecordPluginMenu(HMENU menu, int number, void* context) {
  *(int*)context = number;
  AppendMenuA(menu, MF_STRING, 0x3001, "Plug-in item");
}

TEST(OutputWindow, ContextMenu) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  // A value left in the registry would change the first menu, which is checked without it.
  RegDeleteValueA(key, "TestIac");
  TRecordingPaneChannel channel;
  TShowWin show(nullptr, &channel, 1, 5000);
  show.PutLine("EXCH01 HEADER", 1, 1, 0, 0x08);
  show.SetCaretPos(0, 1);

  TPaneMenuState state;
  state.sendMode = 2;
  HMENU menu = CreatePopupMenu();
  show.BuildContextMenu(menu, state);
  EXPECT_EQ((std::vector<int>{67, 0, -1, 0, 386, 268, 280, 278, 274, 0, 316, 318, 346, 310, 0, 380, 0, 260}),
            MenuIds(menu));
  EXPECT_TRUE(State(menu, 67) & MF_GRAYED) << "nothing selected";
  EXPECT_TRUE(State(menu, 380) & MF_GRAYED);
  EXPECT_TRUE(State(GetSubMenu(menu, 2), 396) & MF_CHECKED) << "the send mode";
  DestroyMenu(menu);

  // A Sarnex 40 channel, locked by the user, with plug-in items; Test IAC on.
  RegSetValueExA(key, "TestIac", 0, REG_SZ, (const BYTE*)"1", 2);
  // The state is built on, not started over, so fields not set again, such as the send mode, keep
  // their values from the first menu.
  state.targetType = 7;
  state.lockedByUser = 1;
  state.hasSelection = 1;
  state.connectedNode = 2;
  state.nodeAddresses = 1;
  strcpy(state.nodeA, "10.1.1.1");
  int pluginMenu = 0;
  state.insertPluginMenus = RecordPluginMenu;
  state.context = &pluginMenu;
  menu = CreatePopupMenu();
  show.BuildContextMenu(menu, state);
  // The positions in this list are used below: 2 is the send mode popup, 4 the Test IAC popup and
  // 6 the connect popup.
  EXPECT_EQ((std::vector<int>{67, 0, -1, 0, -1, 0, -1, 386, 251, 268, 280, 278, 274, 0, 316, 318, 346, 310, 0, 380, 0,
                              260, 0x3001}),
            MenuIds(menu));
  EXPECT_EQ(12, pluginMenu);
  EXPECT_FALSE(State(menu, 67) & MF_GRAYED);
  // Asked by position, because a popup has no command id to look for.
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED) << "no mode change while locked";
  EXPECT_FALSE(State(menu, 251) & MF_GRAYED) << "the caret is on a printout line";
  EXPECT_TRUE(State(menu, 268) & MF_CHECKED);
  EXPECT_TRUE(State(menu, 260) & MF_GRAYED);
  HMENU connect = GetSubMenu(menu, 6);
  // connectedNode 2 checks the second entry, 248. Node A was given an address and node B was not,
  // which grays 249.
  EXPECT_EQ((std::vector<int>{247, 248, 249}), MenuIds(connect));
  EXPECT_TRUE(State(connect, 248) & MF_CHECKED);
  EXPECT_TRUE(State(connect, 249) & MF_GRAYED) << "node B has no address";
  EXPECT_EQ(14, GetMenuItemCount(GetSubMenu(menu, 4))) << "Test IAC";
  DestroyMenu(menu);

  // An OSS Pontus channel: its session's log-off.
  state = TPaneMenuState();
  state.targetType = 9;
  strcpy(state.sessionName, "SESSION1");
  menu = CreatePopupMenu();
  show.BuildContextMenu(menu, state);
  char text[64] = "";
  GetMenuStringA(menu, 245, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("Log Off SESSION1", text);
  DestroyMenu(menu);
  // Removed again so that the setting does not carry over into other tests that use this key.
  RegDeleteValueA(key, "TestIac");
  RegCloseKey(key);
}

}  // namespace
