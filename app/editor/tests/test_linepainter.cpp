// Painting of the text views, into a DIB section of the view's size: the
// colour classes with comments, printout kinds (the test's and a channel
// target's), script, message, flagged and breakpoint lines; the block past
// the line ends; a test plug-in's wavy mark through the frame's plug-in
// host; the margin line; a screen's fixed colours; the link of the focused
// view; a line longer than the display limit. Colours are checked per cell
// (the background that fills it, the ink of its character), never glyph
// shapes. A disabled case takes the pictures of scripts/editor-shots.sh.
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apprec.h"
#include "cfwin.h"
#include "colours.h"
#include "docwin.h"
#include "edithooks.h"
#include "editwin.h"
#include "frametest.h"
#include "install.h"
#include "linepainter.h"
#include "plugins.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "regutil.h"
#include "shotcase.h"
#include "syntaxcheck.h"
#include "syntaxpass.h"
#include "tabline.h"
#include "traffic.h"
#include "viewwin.h"

namespace {

// Paints views into a memory bitmap and compares single cells with the colours expected there. The
// fixture starts a frame, puts its own channel hooks and syntax options in place and opens command
// files with a table in which every class has a colour of its own; TPicture then runs the view's
// PaintArea and answers questions about background and ink. View options, block mode and tab size
// are globals, so SetUp saves them and TearDown puts them back. Later tests restart the frame with
// stored switches, or use bare views without a frame.
typedef std::vector<std::string> Lines;

// The colour classes of the test's table, all told apart.
const COLORREF kClass[TLinePainter::ClassCount] = {
    RGB(250, 250, 250), RGB(20, 20, 20),   RGB(30, 60, 160),  RGB(250, 240, 60), RGB(0, 140, 0),    RGB(160, 0, 160),
    RGB(200, 0, 0),     RGB(0, 120, 120),  RGB(120, 60, 0),   RGB(90, 90, 200),  RGB(0, 90, 0),     RGB(250, 250, 210),
    RGB(170, 20, 60),   RGB(0, 0, 230),    RGB(60, 30, 10),   RGB(255, 220, 180), RGB(10, 40, 60),  RGB(200, 230, 255)};
// The colour in which the test plug-in's mark is expected; no class of the table has it, so a red
// pixel can be told from the text.
const COLORREF kRed = RGB(255, 0, 0);

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";

// Builds the path of a file next to the test executable by cutting the module's path at its last
// backslash.
std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

std::string PluginsKey() { return std::string(QV_PRODUCT_KEY) + "\\Plugins"; }

// The syntax check's options as the preferences would have them: only
// "Syntax check of script commands" matters here.
class TScriptCheckOption : public TSyntaxCheck {
 public:
  void ReadOptions(int* flags, int count) override {
    // The painter's tests depend on switch 1 alone; the count is checked first because the caller
    // decides how long the array is.
    if (count > 1) flags[1] = scriptCheck;
  }
  int scriptCheck = 0;
};

// The channel side as the painter meets it: the target's kind of a line.
class TKindChannels : public TEditChannels {
 public:
  int SendCommand(int, const char*, int) override { return 0; }
  int TransmitView(int, TViewWin*, int) override { return 0; }
  TIOWin* ChannelWindow(int) override { return nullptr; }
  TMdiWin* ChannelMdiWindow(int) override { return nullptr; }
  // The answers 5, 6 and 7 are expected back as the colour classes of the same numbers, and 1 as
  // ordinary command text.
  int ClassifyLine(int, const char* text) override {
    if (!strncmp(text, "HEAD", 4)) return 5;
    if (!strncmp(text, "ALARM", 5)) return 6;
    if (!strncmp(text, "CEASE", 5)) return 7;
    return 1;
  }
  // A command catalogue for the pictures' completion list; none otherwise.
  int HasCommandList(int) override { return !codes.empty(); }
  // The list box copies each string it is given, and the result tells the completion list whether
  // there is anything to show.
  int FillCommandList(int, HWND box) override {
    for (const char* code : codes) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)code);
    return !codes.empty();
  }
  std::vector<const char*> codes;
};

// What a view painted: the pixels of its client area.
class TPicture {
 public:
  explicit TPicture(TViewWin* view) : view(view) {
    RECT client;
    GetClientRect(view->Handle(), &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 of the memory is the top row and At
    // can index it with y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel is one DWORD and rows need no padding.
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    // The bitmap the context came with is kept, as the destructor must select it back before the
    // own one can be deleted.
    old = SelectObject(dc, bitmap);
    // What the painter leaves alone shows as this.
    RECT all = {0, 0, width, height};
    HBRUSH unpainted = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, unpainted);
    DeleteObject(unpainted);
    view->PaintArea(dc, all);
    // GDI may batch its drawing calls; without the flush the pixels read straight from memory
    // could be older than the painting.
    GdiFlush();
  }
  ~TPicture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    // A cell may reach over the edge of the picture; such pixels come back as CLR_INVALID instead
    // of being read outside the bitmap.
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    DWORD p = bits[y * width + x];
    // The bitmap keeps red in bits 16 to 23, a COLORREF keeps it in the lowest byte, so the pixel
    // 0x00FF0000 has to become RGB(255, 0, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Works in client pixels and follows the scroll position: with cells 8 wide and the left column
  // at 10, column 12 starts 16 pixels right of the margin.
  RECT Cell(int column, int line) const {
    const int x = TViewWin::LeftMargin + (column - view->LeftColumn()) * view->CharWidth();
    const int y = (line - view->TopLine()) * view->LineHeight();
    return RECT{x, y, x + view->CharWidth(), y + view->LineHeight()};
  }
  // The colour that fills most of a cell: its background.
  COLORREF Back(int column, int line) const {
    // Counts every pixel of the cell by colour; the background wins because a glyph covers less
    // than half of its cell, even where its edges are blended into many shades.
    std::map<COLORREF, int> seen;
    RECT r = Cell(column, line);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ++seen[At(x, y)];
    COLORREF best = CLR_INVALID;
    int most = 0;
    for (auto& s : seen)
      if (s.second > most) most = s.second, best = s.first;
    return best;
  }
  // Some pixel of the cell shows the colour over the cell's background,
  // fully or blended with it (the edges of a glyph).
  bool Ink(int column, int line, COLORREF colour) const {
    // Each pixel is taken as a mix of background and ink: a is how far it lies on the way from one
    // to the other, and the e values are what it is off that way.
    const COLORREF back = Back(column, line);
    const double br = GetRValue(back), bg = GetGValue(back), bb = GetBValue(back);
    const double cr = GetRValue(colour) - br, cg = GetGValue(colour) - bg, cb = GetBValue(colour) - bb;
    const double span = cr * cr + cg * cg + cb * cb;
    // An ink equal to the background cannot be seen, and the division by span below would be by
    // zero.
    if (span <= 0) return false;
    RECT r = Cell(column, line);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF p = At(x, y);
        const double pr = GetRValue(p) - br, pg = GetGValue(p) - bg, pb = GetBValue(p) - bb;
        // On background 250, 250, 250 with ink 20, 20, 20 a pixel of 135, 135, 135 gives a = 0.5
        // and no error, so it counts as ink. A green pixel of 0, 140, 0 gives a of about 0.88 but
        // an error far over 12, so it does not.
        const double a = (pr * cr + pg * cg + pb * cb) / span;
        const double er = pr - a * cr, eg = pg - a * cg, eb = pb - a * cb;
        // Weaker blends than 0.4 are passed over, as a faint edge says little about the colour it
        // comes from.
        if (a >= 0.4 && er * er + eg * eg + eb * eb <= 12 * 12) return true;
      }
    return false;
  }
  int width, height;

 private:
  TViewWin* view;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // Points into the memory of the DIB section, so it is valid as long as the bitmap is.
  DWORD* bits = nullptr;
};

// Gives colours as red, green and blue digits, so that a failed comparison can be read: RGB(250,
// 240, 60) becomes FAF03C.
std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

bool WriteLines(const std::string& path, const Lines& lines) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  // Every line ends with CR LF, the last one too, which is why Open expects one line more than it
  // was given.
  for (const std::string& line : lines) fprintf(file, "%s\r\n", line.c_str());
  return fclose(file) == 0;
}

// A hidden frame after its deferred construction (the plug-in host and
// the breakpoint look-up are wired), with command-file windows in the
// test's colours.
class PaintTest : public ::testing::Test {
 protected:
  PaintTest() : lock("tellarc-app-registry") {}
  void SetUp() override {
    // Checked before any of the shared options or registry keys are touched.
    ASSERT_TRUE(lock.Held());
    saved = ViewOptions;
    square = SquareBlockMode;
    tabSize = TTabLine::TabSize;
    // With the margin off, its line cannot run through the cells that the tests look at.
    ViewOptions.rightMargin = 0;
    ViewOptions.lineSize = 170;
    SquareBlockMode = 0;
    TTabLine::TabSize = 4;
    bench.reset(new TFrameBench("linepaint-channels", "linepaint"));
    ASSERT_TRUE(bench->started);
    TQvDocument::SetSyntaxCheck(&options);
    // Read after the bench has started, so that TearDown puts back the channel side that was in
    // place at that point.
    channelsBefore = TEditHooks::Channels();
    TEditHooks::SetChannels(&kinds);
    table.Init(TLinePainter::ClassCount, nullptr, 0);
    // Each class is set to use its own colour, so that the background or ink found in a cell names
    // the class it was painted with.
    for (DWORD& w : words) w = CWORD_OWNCOLOR;
    words[TLinePainter::ClsComment] |= CWORD_BOLD;
    table.CreateBrushes(words, kClass);
  }
  void TearDown() override {
    // The windows go while the frame and the colour table still exist: they were given a pointer
    // to the table, so Free has to wait until the bench is gone too.
    for (TCFWin* win : windows)
      if (IsWindow(win->Handle())) win->Destroy();
    // Toggling a second time takes the breakpoint off again; otherwise it would stay in the common
    // setup for later tests.
    for (auto& b : breakpoints) CommonTrafficSetup()->ToggleLineBreakpoint(b.first.c_str(), b.second);
    TEditHooks::SetChannels(channelsBefore);
    bench.reset();
    table.Free();
    ViewOptions = saved;
    SquareBlockMode = square;
    TTabLine::TabSize = tabSize;
    SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, PluginsKey().c_str());
  }
  // A command-file window on a file of these lines, bound to channel 1
  // when channel is set (the target tells the printout kinds).
  TCFWin* Open(const Lines& lines, int channel = 1) {
    // Numbered by the windows opened so far, so two windows of one test do not share a file.
    std::string path = bench->folder + "\\paint" + std::to_string(windows.size()) + ".cmd";
    EXPECT_TRUE(WriteLines(path, lines));
    EXPECT_EQ(1, bench->frame->OpenCmdFile(path.c_str(), 1, nullptr, 0, 0));
    TCFWin* win = bench->frame->FindCmdFileWin(path.c_str());
    EXPECT_NE(nullptr, win);
    if (!win) return nullptr;
    windows.push_back(win);
    if (channel) win->Channel(channel);
    win->SetFontAndColours(bench->frame->GetChannelEditOptions(0), &table);
    // The tests read cells up to column 81, and what lies outside the picture comes back as
    // CLR_INVALID, so the window has to be wide enough.
    MoveWindow(win->Handle(), 0, 0, 720, 420, TRUE);
    win->View()->SetMetrics(win->EditOptions(), 1);
    // Leaves no block behind from opening, whose colours would hide those of the lines.
    win->View()->ClearBlock(0, 0);
    EXPECT_EQ((int)lines.size() + 1, win->View()->GetLineCount()) << "the file's lines and the empty last one";
    return win;
  }
  void Breakpoint(TCFWin* win, int line) {
    std::string file = win->FileName();
    // A failed assertion here returns from this helper alone; the pair is recorded after it, so
    // TearDown toggles only what was really set.
    ASSERT_TRUE(CommonTrafficSetup()->ToggleLineBreakpoint(file.c_str(), line));
    breakpoints.push_back({file, line});
  }
  // The test plug-in A through the host's own list, as at start-up.
  void LoadMarkingPlugin() {
    // Registered under the current user's key and then loaded from there; the 1 expected below is
    // this one plug-in, and TearDown deletes the key.
    std::string key = PluginsKey() + "\\1 first";
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, Bin("app_testplugin_a.dll").c_str(), REG_SZ));
    ASSERT_EQ(1, LoadRegisteredPlugins(HKEY_CURRENT_USER));
  }

  // Declared first, so it is taken before the other members are built and released after they are
  // gone.
  TTestLock lock;
  TScriptCheckOption options;
  TKindChannels kinds;
  std::unique_ptr<TFrameBench> bench;
  TEditChannels* channelsBefore = nullptr;
  // Windows keep using this table by pointer, so a test can change a colour in it and simply paint
  // again.
  TColorTable table = {};
  DWORD words[TLinePainter::ClassCount];
  std::vector<TCFWin*> windows;
  std::vector<std::pair<std::string, int>> breakpoints;
  TViewOptions saved;
  int square = 0, tabSize = 4;
};

struct CellCase {
  const char* what;
  int line, column;
  int fore;  // class whose ink the cell shows, -1 for a blank cell
  int back;
};

// Uses expectations, not assertions, so one run reports every wrong cell. The background is
// compared exactly, as it fills most of the cell, while the text is looked for with Ink because
// glyph edges are blended.
void CheckCells(const TPicture& picture, const std::vector<CellCase>& cases, const char* setting) {
  for (const CellCase& c : cases) {
    EXPECT_EQ(Hex(kClass[c.back]), Hex(picture.Back(c.column, c.line)))
        << setting << ": " << c.what << " (line " << c.line << ", column " << c.column << ") background";
    if (c.fore >= 0)
      EXPECT_TRUE(picture.Ink(c.column, c.line, kClass[c.fore]))
          << setting << ": " << c.what << " (line " << c.line << ", column " << c.column << ") in class " << c.fore;
  }
}

TEST_F(PaintTest, ColourClassesOfTheLines) {
  TCFWin* win = Open({"ZQSP:A=1 ! MMM ! MMM", "ZQSP:A=1 ! MMM ; MMM", "  @IF X THEN", "## MESSAGE", "HEAD OF PRINTOUT",
                      "ALARM MMM", "CEASE MMM", "MMMM", "MMMM", "MMMM", "MMMM", "/* MMM */ MMM", "MMMM"});
  ASSERT_NE(nullptr, win);
  TViewWin* view = win->View();
  TQvDocument* doc = view->GetDocument();
  doc->SetLineFlags(7, 0x8);
  doc->SetLineFlags(8, 0x10);
  // Both flag bits at once, to see which of the two the painter puts first.
  doc->SetLineFlags(9, 0x18);
  Breakpoint(win, 10);
  ASSERT_TRUE(view->Flags() & TViewWin::VfBangComments) << "a window of a channel takes '!' comments";
  {
    TPicture picture(view);
    // A row reads as line, column, ink class and background class: {0, 11, 4, 0} wants the M at
    // column 11 of the first line in the comment colour on the plain background.
    CheckCells(picture,
               {{"command text", 0, 0, 1, 0},
                {"'!' starts a comment", 0, 9, 4, 0},
                {"comment text", 0, 11, 4, 0},
                {"the closing '!' is the comment's", 0, 15, 4, 0},
                {"text after the comment", 0, 17, 1, 0},
                {"comment before ';'", 1, 11, 4, 0},
                {"';' ends the comment and keeps the line's colour", 1, 15, 1, 0},
                {"text after ';'", 1, 17, 1, 0},
                {"'@' script line", 2, 3, 8, 0},
                {"'##' line", 3, 3, 9, 0},
                {"printout header", 4, 0, 5, 0},
                {"alarm", 5, 6, 6, 0},
                {"alarm ceasing", 6, 6, 7, 0},
                {"flag 0x8", 7, 1, 14, 15},
                {"flag 0x8 up to column 80", 7, 80, -1, 15},
                {"flag 0x8 ends after column 80", 7, 81, -1, 0},
                {"flag 0x10", 8, 1, 16, 17},
                {"flag 0x10 up to column 80", 8, 80, -1, 17},
                {"flag 0x8 wins over 0x10", 9, 1, 14, 15},
                {"breakpoint line", 10, 1, 11, 12},
                {"breakpoint line past its text", 10, 60, -1, 12},
                {"\"/*\" is no comment with '!' comments", 11, 3, 1, 0},
                {"plain line", 12, 1, 1, 0},
                {"past the text", 12, 30, -1, 0}},
               "'!' comments");
    // Below the last line the window's background.
    EXPECT_EQ(Hex(kClass[0]), Hex(picture.At(picture.width / 2, picture.height - 2)));
    EXPECT_EQ(Hex(kClass[0]), Hex(picture.At(1, 1))) << "the margin left of the text";
  }
  view->ModifyFlags(TViewWin::VfBangComments, 0);
  {
    TPicture picture(view);
    CheckCells(picture,
               {{"'!' is text", 0, 9, 1, 0},
                {"\"/*\" starts a comment", 11, 0, 4, 0},
                {"inside the comment", 11, 4, 4, 0},
                {"\"*/\" is the comment's", 11, 8, 4, 0},
                {"after the comment", 11, 11, 1, 0}},
               "\"/*\" comments");
  }
  // Terminal mode goes before every other rule: the lines that had comments, kinds, flags or a
  // script colour above must now all show class 10.
  view->ModifyFlags(TViewWin::VfTerminal, 1);
  {
    TPicture picture(view);
    CheckCells(picture,
               {{"terminal text", 0, 0, 10, 0},
                {"no comment", 0, 11, 10, 0},
                {"no printout kind", 5, 6, 10, 0},
                {"no line flag", 7, 1, 10, 0},
                {"no script line", 2, 3, 10, 0}},
               "terminal mode");
  }
}

// The kinds come from the target driver of the window's channel: the test
// target takes a leading digit for the kind (1 header, 2 alarm, 3 ceasing,
// 4 a CPT printout, 5 a "+" printout).
TEST_F(PaintTest, PrintoutKindsComeFromTheChannelsTarget) {
  TTestChannelFile setup;
  setup.name = "kinds";
  setup.target = "apptrg_good.trg";
  std::string path = WriteTestChannelFile(bench->folder, "kinds.chn", 1, setup);
  ASSERT_TRUE(bench->frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* channel = bench->frame->GetChannel(0);
  ASSERT_TRUE(channel && channel->Handle());
  // The fixture's own hook would answer 1 for all of these lines, so without this check a wrong
  // channel side would look like a painting error.
  ASSERT_NE(&kinds, TEditHooks::Channels()) << "the frame's own channel side";
  // Bound to the number of the channel just opened, so that the kinds are asked of its target and
  // not of the default channel 1.
  TCFWin* win = Open({"1 HEADER", "2 ALARM", "3 CEASING", "4 CPT", "5 PLUS", "PLAIN"}, channel->ChannelNumber());
  ASSERT_NE(nullptr, win);
  TPicture picture(win->View());
  CheckCells(picture,
             {{"header", 0, 2, 5, 0},
              {"alarm", 1, 2, 6, 0},
              {"alarm ceasing", 2, 2, 7, 0},
              {"a CPT printout is ordinary text", 3, 2, 1, 0},
              {"a \"+\" printout has the header's colour", 4, 2, 5, 0},
              {"no kind", 5, 2, 1, 0}},
             "target kinds");
}

TEST_F(PaintTest, BlockHighlightReachesPastTheLineEnds) {
  // Channel 0 leaves the window unbound, so no printout kind changes the lines under the block.
  TCFWin* win = Open({"ABCDEFGHIJ", "AB", "ABCDEFGHIJ", "ABCDEFGHIJ"}, 0);
  ASSERT_NE(nullptr, win);
  TViewWin* view = win->View();
  Breakpoint(win, 2);
  // A normal block from (2, 0) to (5, 2).
  view->SetBlock(5, 2, 0, 2, 0);
  ASSERT_TRUE(view->BlockActive());
  {
    TPicture picture(view);
    // The column that holds the last pixel: with a picture 700 wide, a margin of 4 and cells of 8
    // it is 695 / 8 = 86.
    const int lastColumn = (picture.width - 1 - TViewWin::LeftMargin) / view->CharWidth();
    CheckCells(picture,
               {{"before the block", 0, 1, 1, 0},
                {"the block's start", 0, 2, 3, 2},
                {"the first line past its text", 0, 30, -1, 2},
                {"the first line at the window's edge", 0, lastColumn, -1, 2},
                {"a short line inside", 1, 1, 3, 2},
                {"a short line inside past its text", 1, lastColumn, -1, 2},
                {"a breakpoint line in the block", 2, 4, 2, 12},
                {"the end column is not the block's", 2, 5, 11, 12},
                {"after the block", 3, 0, 1, 0}},
               "normal block");
    EXPECT_EQ(Hex(kClass[2]), Hex(picture.At(picture.width - 1, view->LineHeight() + 2)))
        << "the last pixel column of a line inside a normal block";
  }
  // Switched before the block is set, so the corners below are taken as a rectangle; TearDown
  // restores the mode.
  SquareBlockMode = 1;
  view->SetBlock(8, 3, 1, 3, 0);
  view->SetBlock(8, 3, 0, 3, 0);
  ASSERT_TRUE(view->BlockActive());
  {
    TPicture picture(view);
    CheckCells(picture,
               {{"left of the square", 0, 2, 1, 0},
                {"the square's left column", 0, 3, 3, 2},
                {"a short line up to the right column", 1, 7, -1, 2},
                {"right of the square on a short line", 1, 8, -1, 0},
                {"right of the square", 0, 8, 1, 0},
                {"a breakpoint line in the square", 2, 5, 2, 12},
                {"the last line", 3, 7, 3, 2},
                {"far right", 1, 40, -1, 0}},
               "square block");
  }
}

TEST_F(PaintTest, PluginMarksAWavyLineWhenScriptChecksAreOn) {
  // Loaded before the window opens, so the plug-in is there for the first painting.
  LoadMarkingPlugin();
  options.scriptCheck = 1;
  TCFWin* win = Open({"MARKA", "MARKA", "plain"}, 0);
  ASSERT_NE(nullptr, win);
  TViewWin* view = win->View();
  // The second line has the same text as the marked one, so the breakpoint is the only reason for
  // it to stay without a mark.
  Breakpoint(win, 1);
  {
    TPicture picture(view);
    RECT cell = picture.Cell(0, 0);
    // The mark takes the lowest three pixel rows of the cell.
    const int top = cell.bottom - 3;
    // The zigzag of period 4: top row at x = 1, middle at 0 and 2, bottom at 3.
    for (int x = cell.left; x < cell.right; ++x) {
      // Counted from the window's left edge and not from the cell's, so the wave goes on evenly
      // from cell to cell: x of 4, 5, 6 and 7 gives the rows 1, 0, 1 and 2.
      const int row = x % 4 == 1 ? 0 : x % 4 == 3 ? 2 : 1;
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(r == row, picture.At(x, top + r) == kRed) << "x " << x << " row " << r;
    }
    EXPECT_FALSE(picture.Ink(1, 0, kRed)) << "the plug-in marks the first column only";
    EXPECT_FALSE(picture.Ink(0, 1, kRed)) << "a breakpoint line is not offered to the plug-ins";
    EXPECT_FALSE(picture.Ink(0, 2, kRed));
  }
  int first = -1, last = -1;
  // Asks for the span without painting; first and last are both included, so 0 and 0 mean one
  // character.
  EXPECT_EQ(1, view->FindMarkedSpan("MARKA", &first, &last));
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, last);
  EXPECT_EQ(0, view->FindMarkedSpan("plain", &first, &last));
  // Switched off with the window still open: the next painting has to ask for the option again and
  // not use an earlier answer.
  options.scriptCheck = 0;
  {
    TPicture picture(view);
    EXPECT_FALSE(picture.Ink(0, 0, kRed)) << "without the script check the plug-ins are not asked";
  }
}

TEST_F(PaintTest, RightMarginLine) {
  TCFWin* win = Open({"MMMM", "MMMM"}, 0);
  ASSERT_NE(nullptr, win);
  TViewWin* view = win->View();
  const COLORREF grey = DefaultPaletteColor(12), silver = DefaultPaletteColor(7);
  // The second case puts the line on a background of its usual colour, where it would vanish
  // unless the painter changed to the other one.
  struct {
    int margin;
    COLORREF background;
    COLORREF line;  // CLR_INVALID: no line
  } cases[] = {
      {20, kClass[0], grey},
      {20, grey, silver},  // on a background of the line's own colour
      {0, kClass[0], CLR_INVALID},
  };
  for (const auto& c : cases) {
    ViewOptions.rightMargin = c.margin;
    // The window is not opened again for each case; the new background and margin must take effect
    // with the next painting alone.
    table.SetRgb(0, c.background);
    TPicture picture(view);
    // Stays at column 20 even when the margin is 0, so the last case looks at the very place where
    // the line would have been.
    const int x = 20 * view->CharWidth() + TViewWin::LeftMargin;
    const COLORREF expected = c.line == CLR_INVALID ? c.background : c.line;
    // One point in the first line, one at its middle and one at the very bottom, below the text:
    // the line has to run down the whole window.
    for (int y : {1, view->LineHeight() / 2, picture.height - 1})
      EXPECT_EQ(Hex(expected), Hex(picture.At(x, y))) << "margin " << c.margin << " at y " << y;
    EXPECT_EQ(Hex(c.background), Hex(picture.At(x - 1, picture.height - 1))) << "the line is one pixel wide";
  }
}

TEST_F(PaintTest, LongLineStopsAtTheDisplayLimit) {
  // Raised to the limit itself, so that the limit and not the line size option decides where the
  // text ends.
  ViewOptions.lineSize = TTabLine::MaxColumns;
  TCFWin* win = Open({"M"}, 0);
  ASSERT_NE(nullptr, win);
  TViewWin* view = win->View();
  // Longer than a loaded file's line may be.
  ASSERT_TRUE(view->GetDocument()->SetLine(0, std::string(2500, 'M').c_str()));
  view->RelayoutWindow();
  view->HScroll(TViewWin::SkEnd, 0);
  // The column after the limit must be in view; otherwise the checks for missing ink below would
  // pass just because the cell lies outside the picture.
  ASSERT_GT(view->LeftColumn() + view->VisibleColumns(), TTabLine::MaxColumns);
  TPicture picture(view);
  EXPECT_EQ(TTabLine::MaxColumns, view->GetLineColumns(0));
  EXPECT_TRUE(picture.Ink(TTabLine::MaxColumns - 1, 0, kClass[1]))
      << "column 1998 is painted; left column " << view->LeftColumn() << ", " << view->VisibleColumns() << " visible";
  EXPECT_FALSE(picture.Ink(TTabLine::MaxColumns, 0, kClass[1])) << "column 1999 is past the text";
  EXPECT_EQ(Hex(kClass[0]), Hex(picture.Back(TTabLine::MaxColumns, 0)));
}

// A view whose lines carry a screen's own words, as a channel's output view
// does for its VT100 screen.
class TScreenView : public TViewWin {
 public:
  TScreenView() : TViewWin(nullptr) {}
  // Supplies words for the first line and returns 0 for the others, which then take the view's
  // ordinary colours.
  int GetLineAttrs(const char*, int line, DWORD* words, int) override {
    if (line != 0) return 0;
    const DWORD fixed = TLinePainter::AttrFixed;
    // The shift binds tighter than the bars: the ink's number goes into the low byte and the
    // background's into the next one, so 7 and 4 give 0x0407 beside the flag.
    for (int c = 0; c < 4; ++c) words[c] = fixed | 7 | 4 << 8;  // white on yellow
    words[4] = fixed | 9 | 8 << 8;                             // the screen's defaults
    words[5] = fixed | 0 | 10 << 8;                            // on light sky blue
    words[6] = fixed | 1 | 3 << 8;                             // red on blue
    return 1;
  }
};

TEST(ScreenColours, TheFixedTableColoursAScreensLine) {
  TTestApp app;
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  TScreenView* view = new TScreenView;
  // The parent is handed over through the shared creation parameters, so it has to be set before
  // Create.
  TWin::wca.parent = host;
  ASSERT_TRUE(view->Create());
  MoveWindow(view->Handle(), 0, 0, 30 * view->CharWidth(), 4 * view->LineHeight(), TRUE);
  // The appended line comes after the document's first one, which is filled next; it serves as the
  // line for which the view has no words.
  view->AppendLine("MMMMMMMM");
  view->GetDocument()->SetLine(0, "MMMMMMMM");
  {
    TPicture picture(view);
    EXPECT_EQ(Hex(RGB(255, 255, 0)), Hex(picture.Back(0, 0)));
    EXPECT_TRUE(picture.Ink(0, 0, RGB(255, 255, 255)));
    // The screen's default numbers lead to the system's window colours, so these are asked of the
    // system and not written as fixed values.
    EXPECT_EQ(Hex(GetSysColor(COLOR_WINDOW)), Hex(picture.Back(4, 0))) << "the screen's background is the window's";
    EXPECT_TRUE(picture.Ink(4, 0, GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_EQ(Hex(RGB(135, 206, 250)), Hex(picture.Back(5, 0)));
    EXPECT_EQ(Hex(RGB(0, 0, 255)), Hex(picture.Back(6, 0)));
    EXPECT_TRUE(picture.Ink(6, 0, RGB(255, 0, 0)));
    EXPECT_EQ(Hex(GetSysColor(COLOR_WINDOW)), Hex(picture.Back(0, 1))) << "a line the screen does not hold";
  }
  // Destroying the host takes the view's window with it.
  DestroyWindow(host);
}

// A view whose second line holds a documentation link in columns 4 to 7.
class TLinkView : public TViewWin {
 public:
  TLinkView() : TViewWin(nullptr) {}
  int GetDocLinkAt(const char*, int line, int* first, int* last) override {
    if (line != 1) return 0;
    *first = 4;
    *last = 7;
    // A result other than 0 reports a link; both columns belong to it, so in "SEE MMMM MMMM" it
    // covers the first group of four.
    return 2;
  }
};

TEST(LinkColours, TheLinkIsUnderlinedInTheFocusedViewOnly) {
  TTestApp app;
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                              nullptr, nullptr);
  TLinkView* view = new TLinkView;
  TWin::wca.parent = host;
  ASSERT_TRUE(view->Create());
  ShowWindow(view->Handle(), SW_SHOW);
  MoveWindow(view->Handle(), 0, 0, 30 * view->CharWidth(), 4 * view->LineHeight(), TRUE);
  // The first line has text at the same columns but no link, for comparison.
  view->GetDocument()->SetLine(0, "MMMMMMMMMMMM");
  view->AppendLine("SEE MMMM MMMM");
  const COLORREF link = GetSysColor(COLOR_HOTLIGHT), text = GetSysColor(COLOR_WINDOWTEXT);
  SetFocus(view->Handle());
  // The view learns of the focus through its messages, so they are pumped until it says so, for at
  // most 5 seconds.
  ASSERT_TRUE(PumpUntil([&] { return view->ViewHasFocus() != 0; }, 5000));
  {
    TPicture picture(view);
    const RECT cell = picture.Cell(5, 1);
    EXPECT_TRUE(picture.Ink(5, 1, link)) << "the link's text";
    // The underline is looked for one pixel above the bottom of the cell; the same pixel is then
    // checked past the link and in the line above.
    EXPECT_EQ(Hex(link), Hex(picture.At(cell.left + 1, cell.bottom - 2))) << "its underline";
    const RECT after = picture.Cell(9, 1);
    EXPECT_NE(Hex(link), Hex(picture.At(after.left + 1, after.bottom - 2))) << "past its last column";
    EXPECT_TRUE(picture.Ink(9, 1, text));
    const RECT plain = picture.Cell(5, 0);
    EXPECT_NE(Hex(link), Hex(picture.At(plain.left + 1, plain.bottom - 2))) << "a line without a link";
  }
  // Moving the focus to the host is the only change before the second picture, so the missing link
  // colour can come from nothing else.
  SetFocus(host);
  ASSERT_TRUE(PumpUntil([&] { return view->ViewHasFocus() == 0; }, 5000));
  {
    TPicture picture(view);
    const RECT cell = picture.Cell(5, 1);
    EXPECT_TRUE(picture.Ink(5, 1, text)) << "without the focus the link is text";
    EXPECT_NE(Hex(link), Hex(picture.At(cell.left + 1, cell.bottom - 2)));
  }
  DestroyWindow(host);
}

// ------------------------------------------------------------ pictures

// The frame with the program's own syntax check, whose switches are the
// ones stored in the desktop; stored runs before the frame's start.
class StoredSwitchTest : public PaintTest {
 protected:
  // Takes down the frame of SetUp and starts another with the program's syntax check. The windows
  // go first and their list is cleared, so TearDown does not meet handles of the old frame. As the
  // new frame may install its own channel side, a test that needs the fixture's has to set it
  // again afterwards.
  void Restart(const std::function<void()>& stored) {
    for (TCFWin* win : windows)
      if (IsWindow(win->Handle())) win->Destroy();
    windows.clear();
    bench.reset();
    // The parts are kept in a member, as the bench is given their address and lives on after this
    // method.
    parts = TestParts().Parts();
    parts.syntax = &program;
    bench.reset(new TFrameBench("linepaint-channels", "linepaint", &parts, [&](TQuiskWin*) { stored(); }));
    ASSERT_TRUE(bench->started);
  }
  // Loads all the options, changes one and saves them again, so the other switches keep their
  // values.
  static void Store(int index, int on) {
    FrameBarOptions options;
    options.Load();
    options.options[index] = on;
    options.Save();
  }
  TBackgroundSyntaxCheck program;
  TFrameParts parts = {};
};

// "Syntax check of script commands" as stored decides whether the plug-ins
// mark a line: on, the wavy mark is painted; off, not.
TEST_F(StoredSwitchTest, TheStoredScriptCheckSwitchDecidesTheWavyMark) {
  // The fixture's options object is not asked here: the mark depends on the switch that was stored
  // before the frame came up.
  Restart([] { Store(1, 1); });
  LoadMarkingPlugin();
  TCFWin* win = Open({"MARKA", "plain"}, 0);
  ASSERT_NE(nullptr, win);
  {
    TPicture picture(win->View());
    EXPECT_TRUE(picture.Ink(0, 0, kRed)) << "the stored switch on: the plug-in's mark";
  }
  // Changed while the window is open; the second picture shows that the stored value is read again
  // for painting.
  Store(1, 0);
  {
    TPicture picture(win->View());
    EXPECT_FALSE(picture.Ink(0, 0, kRed)) << "the stored switch off: no mark";
  }
}

// "Automatically show list with all MML commands" as stored when the frame
// starts: off, a checked line starts no list; on, the list opens.
TEST_F(StoredSwitchTest, TheStoredListSwitchOpensTheCompletionList) {
  // Two codes that both start with the typed "SAA", so the list has something to offer.
  kinds.codes = {"SAADP", "SAAIP"};
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    // Set to the opposite first, so the check after the restart can pass only if the frame took
    // the value from the store.
    ViewOptions.autoList = !on;
    Restart([on] { Store(5, on); });
    // Set again, because the restart has just brought up a new frame and this test needs the
    // catalogue of the fixture.
    TEditHooks::SetChannels(&kinds);
    EXPECT_EQ(on, ViewOptions.autoList);
    TCFWin* win = Open({"SA"});
    ASSERT_NE(nullptr, win);
    TEditWin* edit = win->EditView();
    ShowWindow(bench->frame->Handle(), SW_SHOWNORMAL);
    win->ActivateChild();
    edit->SetFocus();
    edit->MoveCaretTo(2, 0);
    // Typed behind "SA", this makes the line "SAA". The message for a checked line is then sent
    // directly, so the test does not depend on when the background check would get there.
    edit->SendMsg(WM_CHAR, 'A', 0);
    edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
    if (on) {
      EXPECT_EQ(0, edit->WaitingLine()) << "the list waits for its timer";
      EXPECT_TRUE(PumpUntil([&] { return edit->SenseList() != nullptr; }, 10000)) << "the completion list opens";
    } else {
      EXPECT_EQ(-1, edit->WaitingLine()) << "no list is waited for";
      EXPECT_EQ(nullptr, edit->SenseList());
    }
    edit->CloseSenseList();
    // The typed character has changed the document; the mark is cleared before the window is
    // destroyed.
    win->Modified(0);
    ShowWindow(bench->frame->Handle(), SW_HIDE);
  }
}

class EditorPictures : public TShotCase, public PaintTest {};

// GoogleTest skips a test whose name starts with DISABLED_ unless it is told to run those too, so
// ordinary runs take no pictures.
TEST_F(EditorPictures, DISABLED_Pictures) {
  ASSERT_TRUE(Shooting()) << "run by scripts/editor-shots.sh";
  LoadMarkingPlugin();
  options.scriptCheck = 1;
  ViewOptions.rightMargin = 64;
  ShowWindow(bench->frame->Handle(), SW_SHOWNORMAL);
  MoveWindow(bench->frame->Handle(), 0, 0, 900, 640, TRUE);
  // The lines bring most of the colour classes into one picture: comments, a script line, a
  // message, the three printout kinds and a line for the plug-in's mark. The last line is the
  // start of a command for the completion list.
  TCFWin* win = Open({"! Night run of the exchange checks",
                      "ZQSP:A=1,B=2; ! the first node",
                      "ZQSR:NODE=3 ! skipped ; ZQSS:ALL;",
                      "  @IF ${COUNT} > 3 THEN",
                      "## Message from the operator",
                      "HEAD EXCHANGE PRINTOUT   TIME 12:00",
                      "ALARM 2345 NODE 3 DOWN",
                      "CEASE 2345 NODE 3 UP",
                      "MARKA",
                      "ZQTR:UNIT=7,STATE=WO;",
                      "ZQTS:UNIT=7;",
                      "ZQTT:UNIT=8;",
                      "",
                      "SA"});
  ASSERT_NE(nullptr, win);
  TEditWin* edit = win->EditView();
  ASSERT_NE(nullptr, edit);
  // Falls on the middle one of the three lines of the square block set below, so the picture shows
  // both together.
  Breakpoint(win, 10);
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  SquareBlockMode = 1;
  edit->SetBlock(9, 11, 1, 2, 9);
  edit->SetBlock(9, 11, 0, 2, 9);
  TShotCase::Paint(bench->frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(bench->frame->Handle(), "editor-colours"));

  // The completion list by the normal path: typing, the check's answer for
  // the line (message 1543), then timer 20.
  SquareBlockMode = 0;
  ViewOptions.autoList = 1;
  kinds.codes = {"SAADP", "SAAIP", "SABLO", "SACEX", "SADEL", "SAFIX", "SBLIN", "ZQSP", "ZQSR"};
  edit->ClearBlock(2, 13);
  edit->SetFocus();
  edit->MoveCaretTo(2, 13);
  edit->SendMsg(WM_CHAR, 'A', 0);
  SendMessageA(win->Handle(), WM_COMMAND, 296, 0);
  PostMessageA(edit->Handle(), TEditWin::MsgLineChecked, edit->CaretLine(), 0);
  // The list opens after a posted message and a timer, so the messages have to be pumped; the
  // window is found by the class name that TSenseList registers.
  bool shown = PumpUntil([] { return FindWindowA("QvSenseList", nullptr) != nullptr; }, 5000);
  EXPECT_TRUE(shown) << "the completion list opens";
  TShotCase::Paint(bench->frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(bench->frame->Handle(), "editor-completion"));
}

}  // namespace
