// px-test: own-main
// The channel window and the opening of channels: real channel files that
// name the exchange emulator, the real naming module and login engine
// loaded by name, the browser library with its test driver, and a second copy of this
// program as the other process that watches a channel's exist event.
#include <gtest/gtest.h>

#include <algorithm>
#include <shlwapi.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "chandesk.h"
#include "chanhost.h"
#include "channel/engine/tests/enginefakes.h"
#include "cmdargs.h"
#include "docbrowser.h"
#include "docdriver.h"
#include "dociter.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"
#include "statwin.h"
#include "viewwin.h"

namespace {

// Gives the full path of the running executable, since a null module handle means the program
// itself. The close test starts this path again with "--other" to get its second process.
std::string ProgramPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Cuts the module's path after the last backslash and keeps that backslash, so a file name can be
// appended directly. If the call fails, the buffer stays an empty string, there is no slash to cut
// at, and the result is empty.
std::string ModuleDirectory(HMODULE module) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(module, path, sizeof path);
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = 0;
  return path;
}

// One emulator serves the whole suite: SetUpTestSuite starts it, TearDownTestSuite deletes it, and
// ChannelFile writes its port into the channel files. Its client count therefore carries over from
// test to test, so a test has to compare it with an earlier reading and not with zero.
TMmlEmulator* Emulator = nullptr;

class IoWinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The naming module comes first because the tests reach channel files through Nc. It is loaded
    // here once for the tests of this fixture; plain TEST cases that need it must load it
    // themselves.
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    Emulator = new TMmlEmulator();
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    // The program's documentation link, so that closing ends the browser.
    bench = new TFrameBench("iochn", "iowin", nullptr, [this](TQuiskWin* made) { made->Parts().docs = &docs; });
    // Shortcuts into the bench, valid until TearDown deletes it.
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
  }
  // Tests may leave windows open at their end; deleting the bench takes the frame down and closes
  // them.
  void TearDown() override {
    delete bench;
    bench = nullptr;
  }

  // A channel file naming the emulator; more properties through extra.
  std::string ChannelFile(const std::string& file, const std::string& name,
                          void (*extra)(TPropList&, void*) = nullptr, void* context = nullptr) {
    // The target file is fixed to tgtravix.trg, which the property tests later expect as the
    // starting value. The extra hook can add or replace properties of the list.
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    // The lambda copies the function and the context pointer but not what the pointer refers to,
    // so the caller's object must live until the file is written. The callers pass locals that do.
    if (extra) setup.extra = [=](TPropList& list) { extra(list, context); };
    return WriteTestChannelFile(folder, file, Emulator->Port(), setup);
  }

  // Opens a channel file without connecting and returns its window. The frame's call reports only
  // success, so the window is looked up afterwards: it must sit in the frame's table and also be
  // the current channel, which is GetChannel(0). With a number given it must sit at exactly that
  // number; 0 accepts any. A null result thus means a refused open, a wrong number, or a window
  // that did not become current.
  TIOWin* Open(const std::string& path, unsigned number = 0) {
    if (!frame->OpenChannelFile(path.c_str(), 0, number, TIOWin::OpenNoConnect)) return nullptr;
    for (unsigned n = 1; n <= frame->ChannelLimit(); ++n) {
      TIOWin* win = frame->GetChannel(n);
      if (win && (!number || n == number) && frame->GetChannel(0) == win) return win;
    }
    return nullptr;
  }

  static std::string Title(TIOWin* win) {
    char text[300] = "";
    GetWindowTextA(win->Handle(), text, sizeof text);
    return text;
  }

  // Reads the text only if the child really hangs directly under the parent. Otherwise the result
  // is empty, so a pane with the right caption under the wrong window still fails the comparison.
  static std::string ChildText(HWND parent, HWND child) {
    char text[100] = "";
    if (GetParent(child) == parent) GetWindowTextA(child, text, sizeof text);
    return text;
  }

  // Reads a text property and ends it itself at the length returned, as the value need not carry a
  // terminator. One byte of the buffer is held back for that, and a length beyond the buffer is
  // cut to its last byte.
  static std::string PropText(HCHANNEL channel, const GUID& guid, unsigned index) {
    char text[2048] = "";
    unsigned got = Nc.GetChannelProp(channel, &guid, index, text, sizeof text - 1);
    text[got < sizeof text ? got : sizeof text - 1] = 0;
    return text;
  }

  TDocumentation docs;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

// ---------------------------------------------------------------- tables

TEST(IoWinLayout, OutputPaneHeightTable) {
  // The ratio counts in 256ths of the height, rounded down: 400 at 216 gives 337.5, so 337. The
  // result is kept at 40 px or more (100 at 10 gives 3, raised to 40) and leaves 40 px below it
  // (400 at 255 gives 398, cut to 360). Where both limits collide, the lower one wins: 60 at 128
  // gives 30, but only 60 - 40 = 20 is allowed.
  struct Case {
    int height, ratio, output;
  } cases[] = {{100, 128, 50}, {60, 128, 20}, {100, 10, 40}, {400, 216, 337}, {400, 255, 360}, {80, 128, 40}};
  for (const Case& c : cases)
    EXPECT_EQ(c.output, OutputPaneHeight(c.height, c.ratio)) << c.height << " px at " << c.ratio;
}

TEST(IoWinHeader, HeaderNameTable) {
  // The first 12 characters and 38 blanks fill 50 columns, so the second part of the name starts
  // after column 50. A type 3 line that ends before that, as in the next case, gives no name.
  std::string pbx = std::string("EXCH-PBX-ONE") + std::string(38, ' ') + "   NODE 7 TIME";
  struct Case {
    const char* line;
    int type;
    int ok;
    const char* name;
  } cases[] = {
      {pbx.c_str(), 3, 1, "EXCH-PBX-ONE  NODE 7 TIME"},
      {"EXCH-PBX-ONE   too short", 3, 0, ""},
      {"RAVIX  EXCH01  TIME 231016 1200  PAGE 1", 1, 1, "RAVIX  \"EXCH01\""},
      {"MSC  CENTRAL ONE  AB-12 rest of header text here", 1, 1, "MSC  \"CENTRAL ONE\"  AB-12  t here"},
      {"ONE TWO THREE", 1, 0, ""},
      {"X  Y  abc", 1, 1, "X  \"Y\"  "},
  };
  // A refused line must also leave the name empty, so the text is compared in both outcomes.
  for (const auto& c : cases) {
    std::string name;
    EXPECT_EQ(c.ok, MakeHeaderName(c.line, c.type, name)) << c.line;
    EXPECT_EQ(c.name, name) << c.line;
  }
}

TEST(IoWinTranslation, ValuesAndLines) {
  // Decimal, 0x and h' or H' forms are accepted. A prefix with no digits after it counts as no
  // value, so "0x" gives -1 just as "x" does.
  struct Case {
    const char* text;
    int value;
  } values[] = {{"65", 65}, {"0x41", 0x41}, {"h'41", 0x41}, {"H'ff", 255}, {"x", -1}, {"0x", -1}};
  for (const auto& c : values) EXPECT_EQ(c.value, ParseTranslationValue(c.text, nullptr)) << c.text;

  // A line "a=b" sets receive[a] to b and send[b] to a, so each line is checked in both
  // directions. Blanks and tabs around the numbers are allowed. The fourth line, 65=255, comes
  // after h'41=0x61 for the same code, so receive[0x41] would lose its 'a' if the 255 were not
  // ignored.
  std::string path = NewTestFolder("trans") + "\\table.txt";
  std::string text = "h'41=0x61\r\n  66 \t=\t 98 \r\n255=65\r\n65=255\r\n";
  // A line over 2048 characters is cut; its rest is no line of its own.
  text += "68=100" + std::string(3000, ' ') + "69=101\r\n";
  // These 125 lines bring the table to its limit. The lines for 0x41, 66 and 68 count as three,
  // the two with 255 do not count, and 3 + 125 = 128. The line for 253 is therefore the last one
  // applied.
  for (int x = 129; x <= 253; ++x) text += std::to_string(x) + "=31\n";
  text += "70=71\n";  // the 129th valid line
  ASSERT_TRUE(WriteBytes(path, text));
  // Two tables start out equal; only one loads the file. The untouched one shows what an entry
  // must still hold when its line was ignored or cut off.
  TTranslationTables built, tables;
  built.BuildDefault();
  tables.BuildDefault();
  ASSERT_EQ(1, tables.LoadFile(path.c_str()));
  EXPECT_EQ('a', tables.receive[0x41]);
  EXPECT_EQ(0x41, tables.send['a']);
  EXPECT_EQ('b', tables.receive[66]);
  EXPECT_EQ(255, tables.receive[255]) << "255 is ignored on either side";
  // Checks both 255 lines from the sending side: 255=65 would have put 255 into send[65].
  EXPECT_EQ(built.send[65], tables.send[65]) << "a value of 255 is ignored";
  EXPECT_EQ(100, tables.receive[68]);
  EXPECT_EQ(built.receive[69], tables.receive[69]) << "the cut rest of a long line";
  EXPECT_EQ(31, tables.receive[253]) << "the 128th line is applied";
  EXPECT_EQ(built.receive[70], tables.receive[70]) << "the 129th line is not applied";
  EXPECT_EQ(0, memcmp(built.altReceive, tables.altReceive, 256)) << "the alternate tables stay";
  // A file that cannot be opened is reported by the return value 0, which the window test further
  // down relies on to fall back to the built tables.
  EXPECT_EQ(0, tables.LoadFile((path + ".missing").c_str()));
}

TEST(IoWinReference, ChannelReferenceTable) {
  // This case runs without the fixture, so it loads the naming module itself and does not depend
  // on the order of the suites.
  ASSERT_TRUE(Nc.Load());
  // The extension must be the very end of the text and in lower case: "x.CHN" and "x.chn.bak" are
  // both refused, while blanks in the folder do no harm.
  struct Case {
    const char* text;
    int is;
  } cases[] = {{"x.chn", 1}, {"C:\\a b\\x.chn", 1}, {"x.CHN", 0}, {"x.chn.bak", 0}, {"", 0}, {"plain", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.is, IsChannelReference(c.text)) << c.text;
}

// Every "key=value" part becomes driver.key="value". As the value ends up in quotes, one that
// contains a quote is refused, as are a part without "=" and one without a key.
TEST(IoWinReference, DriverConfigText) {
  std::string config;
  EXPECT_EQ(1, BuildDriverConfig("telnet", "host=h1,port=23", config));
  EXPECT_EQ("telnet.host=\"h1\",telnet.port=\"23\"", config);
  EXPECT_EQ(0, BuildDriverConfig("telnet", "host=h\"1", config));
  EXPECT_EQ(0, BuildDriverConfig("telnet", "host", config));
  EXPECT_EQ(0, BuildDriverConfig("telnet", "=v", config));
}

// ------------------------------------------------------------- the window

struct TTitleSetup {
  LONG kind;
};

// Writes the whole appearance record with just the title source changed. The defaults come first
// because the record is stored as raw bytes, and a field left unset would go into the channel file
// as it is.
void PutAppearance(TPropList& list, void* context) {
  ChannelAppearanceSettings appearance;
  appearance.SetDefaults();
  // The context must point to a TTitleSetup; nothing checks the type.
  appearance.titleSource = ((TTitleSetup*)context)->kind;
  list.Set(&GUID_QV_CHANNEL_SETTINGS, 0, &appearance, sizeof appearance);
}

// The file name is built from kind and number, which gives the expected "kind1_5.chn" for the
// title that shows the file. An empty name and an unknown kind such as 9 both end in "no name".
// Each window gets a number of its own and is destroyed before the next case.
TEST_F(IoWinTest, TitleKinds) {
  struct Case {
    LONG kind;
    const char* name;
    unsigned number;
    const char* title;
  } cases[] = {
      {ChannelAppearanceSettings::TitleName, "emu one", 4, "#4 emu one"},
      {ChannelAppearanceSettings::TitleFile, "emu one", 5, "#5 kind1_5.chn"},
      {ChannelAppearanceSettings::TitleElement, "element less", 6, "#6 element less"},
      {ChannelAppearanceSettings::TitleName, "", 3, "#3 no name"},
      {9, "odd kind", 7, "#7 no name"},
  };
  for (const auto& c : cases) {
    TTitleSetup setup = {c.kind};
    std::string path = ChannelFile("kind" + std::to_string(c.kind) + "_" + std::to_string(c.number) + ".chn", c.name,
                                   PutAppearance, &setup);
    TIOWin* win = Open(path, c.number);
    ASSERT_TRUE(win) << c.title;
    EXPECT_EQ(c.title, Title(win));
    win->Destroy();
  }
}

TEST_F(IoWinTest, HeaderNameTakesTheTitle) {
  // With the header as title source the window has nothing to show until a header line arrives, so
  // it starts as "no name" although the channel file carries a name. UpdateNameFromHeader then
  // replaces the title and keeps the number in front.
  TTitleSetup setup = {ChannelAppearanceSettings::TitleHeader};
  TIOWin* win = Open(ChannelFile("header.chn", "by header", PutAppearance, &setup), 9);
  ASSERT_TRUE(win);
  EXPECT_EQ("#9 no name", Title(win));
  EXPECT_EQ(1, win->UpdateNameFromHeader("RAVIX  EXCH01  TIME 231016 1200  PAGE 1"));
  EXPECT_EQ("#9 RAVIX  \"EXCH01\"", Title(win));
  EXPECT_EQ(0, win->UpdateNameFromHeader("NOHEADER"));
}

// Stores the translation file's name as text. The context is a std::string with a bare file name,
// which the window looks up in the naming module's folder.
void PutTranslationFile(TPropList& list, void* context) {
  PutText(list, GUID_QV_TRANSLATION_FILE, 0, *(std::string*)context);
}

TEST_F(IoWinTest, TranslationFileBesideTheNamingModule) {
  char name[64];
  // The process id keeps two runs of the test apart, since the file lies in the naming module's
  // own folder and not in the test's.
  wsprintfA(name, "iowin_%lu.trn", GetCurrentProcessId());
  std::string file = name;
  std::string path = ModuleDirectory(Nc.nc) + file;
  ASSERT_TRUE(WriteBytes(path, "h'41 = 0x61\r\n"));
  TIOWin* win = Open(ChannelFile("trans.chn", "translated", PutTranslationFile, &file));
  // Deleted before the assertion, so that a failed open does not leave the file behind. The window
  // has filled its tables by then and does not need the file for the checks below.
  DeleteFileA(path.c_str());
  ASSERT_TRUE(win);
  EXPECT_EQ('a', win->Tables().receive[0x41]);
  EXPECT_EQ(0x41, win->Tables().send['a']);

  // An unreadable file: the window opens with the tables as built.
  std::string missing = "missing_" + file;
  TIOWin* other = Open(ChannelFile("missing.chn", "untranslated", PutTranslationFile, &missing));
  ASSERT_TRUE(other);
  TTranslationTables built;
  built.BuildDefault();
  EXPECT_EQ(0, memcmp(built.receive, other->Tables().receive, 256));
  EXPECT_EQ(0, memcmp(built.send, other->Tables().send, 256));
}

TEST_F(IoWinTest, LayoutAndSplitterDrag) {
  TIOWin* win = Open(ChannelFile("layout.chn", "layout"));
  ASSERT_TRUE(win);
  // 128 of 256 puts the bar in the middle, so a height of 100 gives 50. At 60 the 40 px kept for
  // the lower part leave 20.
  win->SetSplitRatio(128);
  // Each layout puts both panes in their places, also one that asks for
  // the places they have already, or for the places of two layouts before.
  auto panesPlaced = [&](const RECT& client, const char* when) {
    SCOPED_TRACE(when);
    // In a normal window the panes reach 1 px beyond the client area on the outer sides; in a
    // zoomed one they stay 1 px inside it.
    int grow = win->IsZoomed() ? -1 : 1;
    RECT output, input;
    GetWindowRect(win->OutputPane()->Handle(), &output);
    GetWindowRect(win->InputPane()->Handle(), &input);
    // Window rectangles come in screen coordinates. A RECT is laid out as two points, so one call
    // with a count of 2 turns both corners into client coordinates.
    MapWindowPoints(nullptr, win->Handle(), (POINT*)&output, 2);
    MapWindowPoints(nullptr, win->Handle(), (POINT*)&input, 2);
    RECT wantOutput = {client.left - grow, client.top - grow, client.right + grow, client.top + win->OutputHeight()};
    int inputTop = client.top + win->OutputHeight() + win->BarHeight() + 2;
    // The bottom never lies above the top. In a very low window the bar would otherwise push the
    // input pane's top past the client's bottom and make its height negative.
    RECT wantInput = {client.left - grow, inputTop, client.right + grow,
                      std::max(inputTop, (int)client.bottom + grow)};
    EXPECT_TRUE(EqualRect(&wantOutput, &output));
    EXPECT_TRUE(EqualRect(&wantInput, &input));
  };
  RECT r100 = {0, 0, 200, 100}, r60 = {0, 0, 200, 60}, r60wide = {0, 0, 300, 60};
  struct TLayout {
    const RECT* client;
    int outputHeight;
    const char* when;
  } layouts[] = {
      {&r100, 50, "100 px"}, {&r60, 20, "60 px"}, {&r60, 20, "60 px again"},
      {&r60wide, 20, "wider"}, {&r100, 50, "100 px again"},
  };
  // The order matters: the same size twice, a change of width alone, then a return to the first
  // size. A layout that skipped a pane because its place seemed unchanged would show here.
  for (const TLayout& layout : layouts) {
    win->LayoutPanes(*layout.client);
    EXPECT_EQ(layout.outputHeight, win->OutputHeight()) << layout.when;
    panesPlaced(*layout.client, layout.when);
  }

  // A real window: the panes follow its size, then a drag moves the bar.
  MoveWindow(win->Handle(), 0, 0, 400, 400, TRUE);
  RECT client;
  GetClientRect(win->Handle(), &client);
  int height = client.bottom;
  ASSERT_GT(height, 200);
  // The move sends the size message to the window at once, so the panes are already laid out and
  // no messages have to be pumped first.
  EXPECT_EQ(OutputPaneHeight(height, 128), win->OutputHeight());
  RECT pane;
  GetWindowRect(win->InputPane()->Handle(), &pane);
  MapWindowPoints(nullptr, win->Handle(), (POINT*)&pane, 2);
  EXPECT_EQ(win->OutputHeight() + win->BarHeight() + 2, pane.top) << "the input pane starts below the bar";

  // One pixel below the output pane lies inside the bar, so the button press there starts a drag.
  int bar = win->OutputHeight() + 1;
  SendMessageA(win->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, bar));
  EXPECT_EQ(1, win->Dragging());
  SendMessageA(win->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 100));
  SendMessageA(win->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 5));  // held 40 px from the top
  SendMessageA(win->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
  EXPECT_EQ(0, win->Dragging());
  // The drag to y = 5 is stored as the ratio of the held position, 40 px. The division rounds
  // down: at a height of 360 it gives 28, and 28 * 360 / 256 is only 39. OutputPaneHeight raises
  // that to its minimum of 40, so the bar still stays where it was held.
  EXPECT_EQ(40 * 256 / height, win->SplitRatio());
  EXPECT_EQ(OutputPaneHeight(height, win->SplitRatio()), win->OutputHeight());
  panesPlaced(client, "after the drag");
}

// A channel whose last logs are reloaded opens with both panes shown and
// filled, the input pane focused and its scroll bars telling its lines and
// its end, although the pane was filled before it showed.
TEST_F(IoWinTest, ReloadedLogsShowInPanesWithTheirScrollBars) {
  const unsigned number = 6;
  std::string file = ChannelFile("reload.chn", "reload");
  std::string outputLog = folder + "\\reload_output.log", inputLog = folder + "\\reload_input.log";
  for (const std::string& path : {outputLog, inputLog}) {
    // Binary mode keeps the written "\r\n" as it is; text mode would add a second carriage return.
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    for (int i = 1; i <= 60; ++i) fprintf(out, "%s line %d of the last session\r\n", path == outputLog ? "out" : "in", i);
    fclose(out);
  }
  // The last logs are remembered by channel number and not in the channel file, so the window must
  // be opened with the same number. They are set before the open, which is when the window reloads
  // them, and cleared again at the end of the test.
  ASSERT_TRUE(SetLastOutputLog(number, outputLog.c_str()));
  ASSERT_TRUE(SetLastInputLog(number, inputLog.c_str()));
  // Removes what may be recorded for this number, so that Load does not start from another
  // window's placement.
  DeleteChannelDesktopRecord(number);
  ChannelPlacement placement;
  placement.Load(number);
  placement.values0[0] = placement.values0[2] = 1;
  // The height is chosen so that 60 lines do not fit into the input pane. Without that there would
  // be no scroll range to check, which an assertion below makes sure of.
  placement.window = {0, 0, 500, 400};
  ASSERT_TRUE(placement.Save(number));

  TIOWin* win = Open(file, number);
  ASSERT_TRUE(win);
  TViewWin* output = win->OutputPane();
  TViewWin* input = win->InputPane();
  // The bench's frame stays hidden: the panes' own styles tell.
  EXPECT_TRUE(GetWindowLongA(output->Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(input->Handle(), GWL_STYLE) & WS_VISIBLE);
  // Tells whether a pane's document has a line that equals the text exactly. Lines whose text
  // cannot be fetched are passed over.
  auto holds = [](TViewWin* pane, const std::string& text) {
    char line[2100];
    for (int n = 0; n < pane->GetLineCount(); ++n)
      if (pane->GetDocument()->GetLineText(n, line) >= 0 && text == line) return true;
    return false;
  };
  EXPECT_TRUE(holds(output, "out line 1 of the last session"));
  EXPECT_TRUE(holds(output, "out line 60 of the last session"));
  EXPECT_TRUE(holds(input, "in line 60 of the last session"));

  // The focused pane's vertical bar tells its lines and its top line.
  auto barMatches = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(GetWindowLongA(input->Handle(), GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(input->Handle(), SB_VERT, &bar));
    // Line numbers are divided by a power of two before they go to the bar, so position, range and
    // page all have to use the same shift. The page is kept at 1 or more.
    int shift = input->ScrollShift();
    int page = (input->LinesPerPage() >> shift) > 1 ? (input->LinesPerPage() >> shift) : 1;
    // A scroll bar can reach at most nMax - nPage + 1, hence the added page less one. With a
    // highest top line of 45, a page of 15 and no shift, nMax is 59 and the thumb stops at 45.
    EXPECT_EQ((input->MaxTopLine() >> shift) + page - 1, bar.nMax);
    EXPECT_EQ(page, (int)bar.nPage);
    EXPECT_EQ(input->TopLine() >> shift, bar.nPos);
  };
  // The focus arrives through messages, so the test pumps until the pane has it. The pending
  // messages are then handled too, before the bars are read.
  ASSERT_TRUE(PumpUntil([&] { return input->ViewHasFocus() != 0; }, 60000));
  PumpPending();
  ASSERT_LT(input->LinesPerPage(), 60) << "the input pane shows part of its lines";
  EXPECT_GT(input->MaxTopLine(), 0);
  EXPECT_EQ(input->MaxTopLine(), input->TopLine()) << "the pane scrolled to its end";
  barMatches("opened");

  // Focus away and back: the bars go and come back.
  SendMessageA(win->Handle(), WM_COMMAND, 370, 0);
  ASSERT_TRUE(PumpUntil([&] { return output->ViewHasFocus() != 0; }, 60000));
  EXPECT_FALSE(GetWindowLongA(input->Handle(), GWL_STYLE) & WS_VSCROLL) << "a pane without the focus has no bars";
  SendMessageA(win->Handle(), WM_COMMAND, 4448, 0);
  ASSERT_TRUE(PumpUntil([&] { return input->ViewHasFocus() != 0; }, 60000));
  PumpPending();
  barMatches("focused again");
  // A bigger window, then the same size again: the bars follow each time.
  MoveWindow(win->Handle(), 0, 0, 500, 600, TRUE);
  PumpPending();
  barMatches("taller");
  MoveWindow(win->Handle(), 0, 0, 500, 400, TRUE);
  PumpPending();
  barMatches("as before");
  // Takes the logs off number 6 again, so that a later window with that number does not try to
  // reload them.
  SetLastOutputLog(number, nullptr);
  SetLastInputLog(number, nullptr);
}

// The panes' documents change many times as a window opens: the syntax
// check is held out once around all of them and given back.
TEST_F(IoWinTest, OpeningHoldsTheSyntaxCheckOnceAndGivesItBack) {
  TRecordingSyntaxCheck record;
  TSyntaxCheck* before = frame->Parts().syntax;
  // The check is reached in two ways, through the frame's parts and through the document class, so
  // the recorder goes into both.
  frame->Parts().syntax = &record;
  TQvDocument::SetSyntaxCheck(&record);
  TIOWin* win = Open(ChannelFile("held.chn", "held"));
  // Both are put back before anything is asserted. The recorder is a local object, and leaving the
  // test with it still installed would leave pointers to an object that is gone.
  TQvDocument::SetSyntaxCheck(before);
  frame->Parts().syntax = before;
  ASSERT_TRUE(win);
  // Replays the recorded calls in order. LockCatalogues opens a hold and UnlockCatalogues ends it;
  // a plain Lock with no hold open counts as outside. The sequence LockCatalogues, Lock,
  // UnlockCatalogues gives one hold, a depth of 0 and nothing outside.
  int depth = 0, outside = 0, holds = 0;
  for (const std::string& call : record.calls) {
    if (call == "LockCatalogues") ++depth, ++holds;
    if (call == "UnlockCatalogues") --depth;
    if (call == "Lock" && depth == 0) ++outside;
  }
  EXPECT_EQ(0, depth) << "every hold is given back";
  EXPECT_GE(holds, 1);
  EXPECT_GT(record.Count("Lock"), 0) << "the panes were filled";
  EXPECT_EQ(0, outside) << "no pane's change waits for the syntax check on its own";
}

// A focused pane tells the frame its window type: the status bar's set,
// the help context and the current channel follow it.
TEST_F(IoWinTest, FocusedPaneSetsTheFramesWindowType) {
  TIOWin* first = Open(ChannelFile("focus1.chn", "focus one"), 3);
  TIOWin* second = Open(ChannelFile("focus2.chn", "focus two"), 4);
  ASSERT_TRUE(first && second);
  ASSERT_NE(nullptr, frame->statusBar);
  // The steps change the channel and the pane together, then the pane alone, then both again, so a
  // value left over from the step before is noticed.
  struct Step {
    TIOWin* win;
    int command;  // 370 output pane, 4448 input pane
    int type;
    int set;
    int help;
  } steps[] = {
      {first, 370, 2, TStatWin::SetOutput, 4066},
      {second, 4448, 1, TStatWin::SetEditing, 4065},
      {second, 370, 2, TStatWin::SetOutput, 4066},
      {first, 4448, 1, TStatWin::SetEditing, 4065},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("#" + std::to_string(s.win->Number()) + " command " + std::to_string(s.command));
    SendMessageA(s.win->Handle(), WM_COMMAND, (WPARAM)s.command, 0);
    TViewWin* pane = s.command == 370 ? (TViewWin*)s.win->OutputPane() : (TViewWin*)s.win->InputPane();
    // Waits for the window type and the current channel together. The type alone would not show a
    // switch between two channels, and the values below depend on both.
    EXPECT_TRUE(PumpUntil([&] { return frame->ActiveWindowType() == s.type && frame->GetChannel(0) == s.win; },
                          60000))
        << "type " << frame->ActiveWindowType();
    EXPECT_TRUE(pane->ViewHasFocus());
    EXPECT_EQ(s.type, frame->statusBar->WindowType());
    EXPECT_EQ(s.set, frame->statusBar->CurrentSet());
    EXPECT_EQ(s.help, TApp::GetApp()->GetHelpId());
    EXPECT_EQ(s.win->Number(), frame->GetActiveChannelNo());
  }
  // Closing the focused channel tells the frame nothing of the window that
  // goes; the bench's teardown closes the other one.
  first->Destroy();
  // Handles the messages the closing window left behind before the table is checked; its input
  // pane had the focus from the last step.
  PumpPending();
  EXPECT_EQ(nullptr, frame->GetChannel(3));
}

TEST_F(IoWinTest, NumberAllocation) {
  const GUID record = {0x24A8AFC2, 0xA138, 0x11D1, {0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
  // Writes a desktop record by hand. The channel's identity is a terminated text that starts after
  // the first 376 bytes, which are left at zero here.
  auto put = [&](unsigned number, const char* identity) {
    std::string data(376, '\0');
    data += identity;
    data += '\0';
    DesktopList->Set(&record, number, data.data(), (unsigned)data.size());
  };
  put(1, "ID-B");
  put(2, "ID-B");
  put(5, "ID-A");
  // The choice goes in three steps: a number whose record holds the same identity, then the lowest
  // number without a record, then any number not in use. With records at 1, 2 and 5 an unknown
  // identity gets 3, and so does a null one.
  EXPECT_EQ(5u, frame->AllocateChannelNumber("ID-A")) << "the number this channel had";
  EXPECT_EQ(3u, frame->AllocateChannelNumber("ID-C")) << "a number without a record";
  EXPECT_EQ(3u, frame->AllocateChannelNumber(nullptr));
  // Now every number has a record, and none of them belongs to ID-C. No window is open, so 1 is
  // free and is taken despite its record.
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
    if (n != 5) put(n, "ID-B");
  EXPECT_EQ(1u, frame->AllocateChannelNumber("ID-C")) << "any free number";
  // A channel whose identity has a record gets that number when it opens.
  std::string path = ChannelFile("again.chn", "again");
  char* identity = GetChannelIdText(path.c_str());
  ASSERT_TRUE(identity);
  // Replaces the record of number 7 with the identity of the file about to be opened. put copies
  // the text, so it can be freed right after.
  put(7, identity);
  free(identity);
  TIOWin* win = Open(path);
  ASSERT_TRUE(win);
  EXPECT_EQ(7, win->Number());
  // Number 7 is in use now, but the lowest free number is still 1.
  EXPECT_EQ(1u, frame->AllocateChannelNumber("ID-C"));
}

TEST_F(IoWinTest, TemplateModes) {
  // The mode in the template may be quoted and in mixed case. It decides the initial mode and
  // nothing else.
  struct Case {
    const char* mode;
    LONG initial;
  } cases[] = {{"tty", 0}, {"\"Buffered\"", 2}, {"vt", 1}};
  for (const auto& c : cases) {
    char text[300];
    wsprintfA(text, "protocol=telnet,telnet.host=127.0.0.1,telnet.port=%d,telnet.mode=%s,target=ravix20",
              Emulator->Port(), c.mode);
    ASSERT_EQ(1, frame->OpenChannelFromParams(text, 0, TIOWin::OpenNoConnect)) << c.mode;
    TIOWin* win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    EXPECT_EQ(c.initial, win->LinkRecord().initialMode) << c.mode;
    // The mode must also be in the channel's own properties and not just in the window's record,
    // as the settings are loaded from there.
    ChannelOpenModeSettings stored;
    stored.Load(win->NcChannel());
    EXPECT_EQ(c.initial, stored.initialMode) << c.mode;
    // The initial mode does not change the current send mode; without a connection it stays tty,
    // also for "vt" and "Buffered".
    EXPECT_EQ(TIOWin::ModeTty, win->SendMode());
    win->Destroy();
  }
  // A protocol with no host, port or target is not enough to open a channel.
  EXPECT_EQ(0, frame->OpenChannelFromParams("protocol=telnet", 0, 0)) << "an incomplete template";
}

// The Run command's channel: target, protocol, host and port on the command
// line, no mode.
TEST_F(IoWinTest, ACommandLineChannelWithoutAModeOpens) {
  CmdLineOptions options;
  std::string line = "-target=ravix11 -protocol=telnet -host=127.0.0.1 -port=" + std::to_string(Emulator->Port());
  ASSERT_GE(options.Parse(line.c_str()), 1);
  // The emulator is shared by the suite and may have clients already, so the test waits for more
  // than this count.
  int clients = Emulator->ClientCount();
  // Flags of 0 instead of OpenNoConnect let the window connect.
  ASSERT_EQ(1, frame->OpenChannelFromParams(BuildChannelTemplate(options).c_str(), 0, 0));
  TIOWin* win = frame->GetChannel(0);
  ASSERT_TRUE(win);
  NCDRIVERSEL target = {};
  ASSERT_TRUE(Nc.GetChannelProp(win->NcChannel(), &GUID_NC_TARGET_TYPE, 0, &target, sizeof target));
  EXPECT_STREQ("tgtravix.trg", target.DriverFile);
  // The number picks the entry within the target file: ravix11 is entry 0, while ravix20, set in
  // the next test, is entry 2 of the same file.
  EXPECT_EQ(0, target.Number);
  // The window connects as it opens, to the port of the command line.
  EXPECT_TRUE(PumpUntil([&] { return Emulator->ClientCount() > clients; }, 60000));
  win->Destroy();
}

TEST_F(IoWinTest, SetPropertyByName) {
  TIOWin* win = Open(ChannelFile("props.chn", "props"));
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  // Puts a driver property into one text, file name and entry number, as in "tgtravix.trg#2". A
  // property that is not there reads as "(none)".
  auto driver = [&](const GUID& guid) {
    NCDRIVERSEL record = {};
    if (!Nc.GetChannelProp(channel, &guid, 0, &record, sizeof record)) return std::string("(none)");
    return std::string(record.DriverFile) + "#" + std::to_string(record.Number);
  };
  std::string before = PropText(channel, GUID_NC_PROTOCOL_DATA, 0);
  // The last two cases have a valid key and protocol and fail on the parameters alone. The others
  // fail on the key or its value: no "=", an unknown or over-long key, an unknown target, an empty
  // one.
  struct Case {
    const char* key;
    const char* parameters;
    int result;
  } refused[] = {{"protocol", "", 0},         {"x=telnet", "", 0},     {"target=nosuch", "", 0},
                 {"target=", "", 0},          {"=telnet", "", 0},      {"protocolx=telnet", "", 0},
                 {"protocol=telnet", "host=h\"1,port=23", 0}, {"p=telnet", "host", 0}};
  for (const auto& c : refused) EXPECT_EQ(c.result, win->SetPropertyByName(c.key, c.parameters)) << c.key;
  EXPECT_EQ(before, PropText(channel, GUID_NC_PROTOCOL_DATA, 0)) << "a refusal changes nothing";
  EXPECT_EQ("tgtravix.trg#0", driver(GUID_NC_TARGET_TYPE));

  // A key may be shortened to its first letter, and a name is turned into a driver file and an
  // entry number.
  EXPECT_EQ(1, win->SetPropertyByName("t=ravix20", ""));
  EXPECT_EQ("tgtravix.trg#2", driver(GUID_NC_TARGET_TYPE));
  EXPECT_EQ(1, win->SetPropertyByName("target=lumora", ""));
  EXPECT_EQ("tgtlumora.trg#0", driver(GUID_NC_TARGET_TYPE));
  EXPECT_EQ(1, win->SetPropertyByName("protocol=telnet", "host=h1,port=23"));
  EXPECT_EQ("telnet.host=\"h1\",telnet.port=\"23\"", PropText(channel, GUID_NC_PROTOCOL_DATA, 0));
  EXPECT_EQ("telnet.prt#0", driver(GUID_NC_PROTOCOL));
  // Changing the protocol stores it but starts no connection.
  EXPECT_EQ(0, win->Comm().CommState());
  EXPECT_EQ(1, win->SetPropertyByName("b=leafview", ""));
  EXPECT_EQ("leafview.brs#0", driver(GUID_NC_BROWSER_TYPE));
  // An empty value takes the browser away from the channel, whereas "target=" is refused above: a
  // channel can be without a browser but not without a target.
  EXPECT_EQ(1, win->SetPropertyByName("browser=", ""));
  EXPECT_EQ("(none)", driver(GUID_NC_BROWSER_TYPE));
}

TEST_F(IoWinTest, CopyOpensAndUnknownFilesOpenNothing) {
  {
    // The watcher lives only in this block and records the message boxes shown meanwhile; the
    // frame must not add one of its own.
    BoxWatcher boxes;
    EXPECT_EQ(0, frame->OpenChannelFile((folder + "\\nosuch.chn").c_str(), 0, 0, TIOWin::OpenNoConnect));
    EXPECT_EQ(0, frame->OpenChannelCount());
    EXPECT_EQ(0u, boxes.Boxes().size()) << "the naming module reports its own failures";
  }
  TIOWin* win = Open(ChannelFile("copyme.chn", "copy me"), 11);
  ASSERT_TRUE(win);
  // The copy is a channel of its own with a new file in the bench's channel folder, and it becomes
  // the current channel.
  ASSERT_EQ(1, frame->OpenChannelCopy(11));
  TIOWin* copy = frame->GetChannel(0);
  ASSERT_TRUE(copy && copy != win);
  EXPECT_EQ(2, frame->OpenChannelCount());
  std::string copyPath = PropText(copy->NcChannel(), GUID_NC_CHANNEL_ID, NCPROP_FILENAME);
  // A find result of 0 means that the path starts with the folder.
  EXPECT_EQ(0u, copyPath.find(bench->channelFolder.folder)) << copyPath;
  EXPECT_TRUE(PathFileExistsA(copyPath.c_str()));
  EXPECT_EQ(0, frame->OpenChannelCopy(12)) << "no window there";
}

// Writes a login record of eight DWORDs, the first of which is its size of 32 bytes. The ones at
// index 2 and 5 are the login and logout switches that the shared file must have cleared; the
// other values are there to show that they survive.
void PutLogin(TPropList& list, void*) {
  DWORD login[8] = {32, 7, 1, 9, 9, 1, 4, 4};
  list.Set(&GUID_NC_LOGIN_SETTINGS, 0, login, sizeof login);
}

TEST_F(IoWinTest, SharedChannelFileReadBack) {
  TIOWin* win = Open(ChannelFile("share.chn", "shared one", PutLogin), 7);
  ASSERT_TRUE(win);
  char path[MAX_PATH] = "";
  ASSERT_EQ(1, frame->CreateSharedChannelFile(win, path));
  EXPECT_TRUE(strstr(path, "\\shared#7.chn")) << path;
  // Opened without a reservation, as the file is only read here.
  HCHANNEL shared = Nc.SelectChannelDirectly(path, NCSEL_NORESERVE);
  ASSERT_TRUE(shared);
  // The record has four LONGs, hence the 16 bytes; the first one is the number of the channel
  // being shared.
  const GUID sharedRecord = {0xF520DD42, 0x97E4, 0x11D1, {0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
  LONG record[4] = {};
  EXPECT_EQ(16u, Nc.GetChannelProp(shared, &sharedRecord, 0, record, sizeof record));
  EXPECT_EQ(7, record[0]);
  NCDRIVERSEL protocol = {};
  Nc.GetChannelProp(shared, &GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  EXPECT_STREQ("qvshare.prt", protocol.DriverFile);
  EXPECT_EQ(0, protocol.Number);
  DWORD login[8] = {};
  EXPECT_EQ(32u, Nc.GetChannelProp(shared, &GUID_NC_LOGIN_SETTINGS, 0, login, sizeof login));
  DWORD expected[8] = {32, 7, 0, 9, 9, 0, 4, 4};
  EXPECT_EQ(0, memcmp(expected, login, sizeof login)) << "only the login and logout switches are cleared";
  EXPECT_EQ(std::string(path), PropText(shared, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));
  EXPECT_EQ("shared one", PropText(shared, GUID_NC_NAME, 0));
  // The channel is let go before its file is deleted.
  Nc.DeselectChannel(shared);
  DeleteFileA(path);
}

// The emulator's channel opens with both panes; a full table refuses the
// 51st and lets it go; another process sees the exist event unsignalled,
// then signalled at the close, which writes the file back and ends the
// browser context once.
// The window's engine gets the window itself in every part not yet moved,
// its frame's host and its link; a link set later reaches it too.
TEST_F(IoWinTest, TheEngineIsWiredToTheWindow) {
  TIOWin* win = Open(ChannelFile("wired.chn", "wired"), 5);
  ASSERT_TRUE(win);
  TEngineParts& parts = win->Engine().Parts();
  // The casts matter: the window has several bases, each at its own address, and the engine holds
  // pointers to those bases. The comparison is for identity, so it shows that the engine uses the
  // window itself and not a copy.
  EXPECT_EQ(static_cast<TChannelState*>(win), parts.state);
  EXPECT_EQ(static_cast<TChannelView*>(win), parts.view);
  EXPECT_EQ(static_cast<TTransmitDlgView*>(&win->TransmitControl()), parts.transmitDlg);
  // Sending and the word lists have moved into the engine.
  EXPECT_EQ(&win->Engine().send, parts.send);
  EXPECT_EQ(&win->Engine().receive, parts.lines) << "receiving is the engine's own";
  // The transmission has its own driver, which reads the window's port.
  EXPECT_EQ(static_cast<TTransmitHooks*>(&win->Engine().transmitHooks), parts.transmit);
  win->SetPortState(PORT_CONNECTED);
  EXPECT_EQ(PORT_CONNECTED, win->Engine().transmit.Port().PortState());
  EXPECT_EQ(&win->Engine().words, parts.words);
  EXPECT_NE(nullptr, parts.logs) << "the window's logs";
  EXPECT_EQ(5, parts.number);
  ASSERT_TRUE(parts.settings);
  // Addresses are compared and not contents. The engine reads the window's own records, so a
  // setting changed in the window reaches it without being passed on.
  EXPECT_EQ(&win->Appearance(), parts.settings->appearance);
  EXPECT_EQ(&win->LinkRecord(), parts.settings->link);
  EXPECT_EQ(&win->LogRecord(), parts.settings->logging);
  EXPECT_EQ(&win->Records().extra, parts.settings->extra);

  // The port operations play the port and reach the window through its
  // port view.
  EXPECT_EQ(static_cast<TChannelPort*>(&win->Ports()), parts.port);
  ASSERT_TRUE(parts.portView);
  EXPECT_EQ(win->Handle(), parts.portView->EventWindow());
  EXPECT_EQ(1, parts.portView->HasWindow());
  // The focus goes to the output pane first; otherwise FocusInput could do nothing and still seem
  // to work.
  SendMessageA(win->Handle(), WM_COMMAND, 370, 0);
  ASSERT_TRUE(PumpUntil([&] { return win->OutputPane()->ViewHasFocus(); }, 60000));
  parts.portView->FocusInput();
  EXPECT_TRUE(PumpUntil([&] { return win->InputPane()->ViewHasFocus(); }, 60000)) << "the keys back in the input pane";

  // The host is the frame as this window sees it.
  ASSERT_TRUE(parts.host);
  EXPECT_EQ(&win->Engine(), parts.host->EngineOf(5));
  EXPECT_EQ(nullptr, parts.host->EngineOf(6));
  EXPECT_EQ(1, parts.host->IsRegistered());
  EXPECT_EQ(frame->Handle(), parts.host->FrameWindow());
  EXPECT_EQ(frame, parts.host->DialogOwner());
  // QuiskFrame must be this bench's frame for IsLive to be checked against it.
  ASSERT_EQ(QuiskFrame, frame);
  EXPECT_EQ(1, parts.host->IsLive());
  char logs[MAX_PATH] = "";
  frame->GetLogDirPath(logs);
  EXPECT_EQ(std::string(logs), parts.host->LogDirectory());

  // The state the parts see is the window's own.
  win->fTrm = TrmPaused | TrmWaitText;
  EXPECT_EQ((unsigned)(TrmPaused | TrmWaitText), parts.state->fTrm);
  win->fTrm = 0;
  win->promptState = 2;
  EXPECT_EQ(2, parts.state->promptState);

  // The channel's own link serves the engine until a link is set on the
  // window; that one reaches the engine, and leaves it again.
  TTargetLink* own = parts.link;
  ASSERT_NE(nullptr, own);
  // A link that connects to nothing and answers every call with a fixed value. It is a local
  // object, so it is taken off the window again before the test ends.
  struct TQuietLink : TTargetLink {
    int Read(char*, int) override { return 0; }
    int Write(const char*, int) override { return 1; }
    void Strings(int, std::vector<std::string>&) override {}
    int Classify(const char*) override { return 0; }
    int Connect() override { return 1; }
    int Release() override { return 1; }
    int Break() override { return 1; }
  } link;
  win->SetTargetLink(&link);
  EXPECT_EQ(&link, parts.link);
  win->SetTargetLink(nullptr);
  EXPECT_EQ(own, parts.link);
  win->Destroy();
}

TEST_F(IoWinTest, FullTableOtherProcessAndClose) {
  // The test counts on this limit: it opens one channel and 49 more, and the text of the message
  // box names 50.
  ASSERT_EQ(50u, frame->ChannelLimit());
  // Every channel's browser is the library's test driver, which counts.
  auto browser = [](TPropList& list, void*) { SelectDocBrowser(list, "bltest.brs"); };
  TdRecord* driver = ResetDocTestDriver();
  ASSERT_TRUE(driver);
  std::string first = ChannelFile("emu.chn", "emu one", browser);
  // The number is fixed because the other process finds the exist event by it, under the name
  // "QvExistChannel37".
  TIOWin* win = Open(first, 37);
  ASSERT_TRUE(win);
  EXPECT_EQ("#37 emu one", Title(win));
  char className[32] = "";
  GetClassNameA(win->Handle(), className, sizeof className);
  EXPECT_STREQ("QvChannel", className);
  ASSERT_TRUE(win->OutputPane() && win->InputPane());
  EXPECT_EQ("Output window", ChildText(win->Handle(), win->OutputPane()->Handle()));
  EXPECT_EQ("Input window", ChildText(win->Handle(), win->InputPane()->Handle()));
  // The frame is hidden: the panes' own style says whether they are shown.
  EXPECT_TRUE(GetWindowLongA(win->OutputPane()->Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongA(win->InputPane()->Handle(), GWL_STYLE) & WS_VISIBLE);

  for (int i = 1; i < 50; ++i) ASSERT_TRUE(Open(ChannelFile("fill" + std::to_string(i) + ".chn", "fill", browser))) << i;
  ASSERT_EQ(50, frame->OpenChannelCount());
  // This file has no test browser, so it cannot disturb the driver's count of 50.
  std::string extra = ChannelFile("extra.chn", "one too many");
  {
    BoxWatcher boxes;
    EXPECT_EQ(0, frame->OpenChannelFile(extra.c_str(), 0, 0, TIOWin::OpenNoConnect));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Tellarc - Error", boxes.Boxes()[0].caption);
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("The limit is currently set to 50 channels."))
        << boxes.Boxes()[0].text;
  }
  EXPECT_EQ(50, frame->OpenChannelCount());

  // The other process: takes the refused channel, finds the exist event
  // unsignalled, says so, and waits for the close.
  char readyName[64];
  wsprintfA(readyName, "QvIoWinTestReady%lu", GetCurrentProcessId());
  // A manual-reset event, created before the process starts so that the process can open it by
  // name.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName);
  // Both paths are quoted because they may contain blanks. The order of the arguments is the one
  // main and OtherProcess expect.
  std::string command = "\"" + ProgramPath() + "\" --other \"" + extra + "\" 37 " + readyName;
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process));
  HANDLE waits[2] = {ready, process.hProcess};
  // Waits for either handle. If the other process ends early, the result is its index and the
  // assertion fails at once instead of after three minutes.
  DWORD which = WaitForMultipleObjects(2, waits, FALSE, 180000);
  ASSERT_EQ(WAIT_OBJECT_0, which) << "the other process did not get ready";

  // A value set only in the open window. Finding it in the file afterwards shows that the close
  // wrote the channel back.
  EXPECT_EQ(1, win->SetDivergingPath("C:\\diverted"));
  // Sent only after the other process has reported ready. Closing earlier could signal the event
  // before that process had seen it unsignalled.
  SendMessageA(win->Handle(), WM_CLOSE, 0, 0);
  PumpPending();
  EXPECT_EQ(nullptr, frame->GetChannel(37));
  // 50 contexts were started, one per open channel, and just the closed one has ended so far.
  EXPECT_EQ(50, driver->inits);
  EXPECT_EQ(1, driver->dones);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 180000));
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(0u, code) << "3 no event, 4 signalled early, 5 never signalled, 6 channel still reserved";
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(ready);

  TPropList written("CHN", 256);
  ASSERT_TRUE(written.Read(first.c_str(), 256));
  char diverted[64] = "";
  const GUID divergingFolder = {0xED4774BC, 0x710C, 0x4FF5, {0x9E, 0xD9, 0x88, 0x8D, 0x54, 0xE7, 0x63, 0xBA}};
  written.Get(&divergingFolder, 0, diverted, sizeof diverted);
  EXPECT_STREQ("C:\\diverted", diverted) << "the close writes the channel file back";

  // Destroys the remaining 49 windows; with the one closed before, that makes 50 contexts ended.
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
    if (TIOWin* other = frame->GetChannel(n)) other->Destroy();
  EXPECT_EQ(0, frame->OpenChannelCount());
  EXPECT_EQ(50, driver->dones) << "once per channel";
}

// The other process of the close test.
int OtherProcess(const char* file, int number, const char* readyName) {
  if (!Nc.Load()) return 7;
  char name[40];
  wsprintfA(name, "QvExistChannel%d", number);
  HANDLE exist = OpenEventA(SYNCHRONIZE, FALSE, name);
  if (!exist) return 3;
  // A timeout of 0 only looks at the state. If the event is signalled now, the channel's window is
  // still open and the signal came too early.
  if (WaitForSingleObject(exist, 0) == WAIT_OBJECT_0) return 4;
  // The call takes a writable buffer, so the argument is copied.
  std::string copy(file);
  // Flags of 0 ask for the reservation. This works only if the frame let go of the file when it
  // refused the 51st channel.
  HCHANNEL channel = Nc.SelectChannelDirectly(&copy[0], 0);
  if (!channel) return 6;
  Nc.DeselectChannel(channel);
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName);
  if (!ready) return 8;
  SetEvent(ready);
  CloseHandle(ready);
  // 170 seconds is less than the 180 the parent waits, so a missing signal comes back as code 5
  // and not as a timeout there.
  return WaitForSingleObject(exist, 170000) == WAIT_OBJECT_0 ? 0 : 5;
}

// The window's parts: its DDE item and automation objects are made
// with the window and go with it, the documentation link and the DDE
// clients go at its close, the syntax checker is kept out while it ends,
// and a client that holds the channel keeps it from closing (but not the
// program's end).
TEST_F(IoWinTest, TheChannelsPartsFollowTheWindow) {
  TPartFakes fakes;
  // Host and window need each other: the host is made first and handed to the window, then learns
  // of it through SetWindow. The fakes record the calls that the window's parts get.
  auto* host = new THostWithFakes<TFrameChannelHost>(fakes, frame, 9);
  TIOWin* win = new TIOWin(frame, host, nullptr, 9, nullptr, 0);
  host->SetWindow(win);
  EXPECT_EQ(std::vector<std::string>{"CreateChannelObjects"}, fakes.automation.calls);
  EXPECT_EQ(std::vector<std::string>{"CreateItem"}, fakes.dde.calls);
  fakes.automation.allowClose = 0;
  // A refused end must leave the window as it was: no client disconnected, no link shut down. The
  // call lists below hold a single AllowClose, so the forced end does not ask again.
  EXPECT_EQ(0, win->QueryEnd(0)) << "a client keeps the channel";
  EXPECT_EQ(0, win->IsShutDown());
  EXPECT_EQ(1, win->QueryEnd(1)) << "the program ends all the same";
  EXPECT_EQ(1, win->IsShutDown());
  EXPECT_EQ((std::vector<std::string>{"CreateChannelObjects", "AllowClose"}), fakes.automation.calls);
  EXPECT_EQ((std::vector<std::string>{"CreateItem", "DisconnectClients"}), fakes.dde.calls);
  EXPECT_EQ(std::vector<std::string>{"ShutDown"}, fakes.docLink.calls);
  // Both the documents and the command model catalogues are locked.
  EXPECT_EQ((std::vector<std::string>{"LockCatalogues", "UnlockCatalogues"}), fakes.syntax.calls);
  // Deleting the window detaches the automation objects and destroys the DDE item, and takes the
  // catalogue lock a second time. Each list keeps its earlier entries, so the order across close
  // and deletion is checked too.
  delete win;
  EXPECT_EQ((std::vector<std::string>{"CreateChannelObjects", "AllowClose", "DetachChannelObjects"}),
            fakes.automation.calls);
  EXPECT_EQ((std::vector<std::string>{"CreateItem", "DisconnectClients", "DestroyItem"}), fakes.dde.calls);
  EXPECT_EQ((std::vector<std::string>{"LockCatalogues", "UnlockCatalogues", "LockCatalogues", "UnlockCatalogues"}),
            fakes.syntax.calls);
}

// ---------------------------------------------------------------- the host

// Without a frame the host answers as the window's "if (frame)" did: nothing
// is done, the buffers given stay as they were.
TEST(FrameChannelHost, WithoutAFrameEveryAnswerIsNeutral) {
  TFrameChannelHost host(nullptr, 4);
  // The buffers are filled first, so that a call which clears or overwrites them is noticed.
  char name[MAX_PATH] = "x.cmd";
  EXPECT_EQ(0, host.ExpandFilePath(1, name, sizeof name));
  EXPECT_STREQ("x.cmd", name);
  char dir[MAX_PATH] = "unset";
  EXPECT_EQ(0, host.DefaultDirectory(1, dir));
  EXPECT_STREQ("unset", dir);
  EXPECT_EQ(0, host.ReportError(51, "out.log"));
  EXPECT_EQ("", host.LogDirectory());
  EXPECT_EQ(0, host.IsFrameVisible());
  EXPECT_EQ(0, host.HasCmdFileWindow("x.cmd"));
  EXPECT_EQ(nullptr, host.EngineOf(4));
  EXPECT_EQ(nullptr, host.FrameWindow());
  EXPECT_EQ(nullptr, host.DialogOwner());
  EXPECT_EQ(0, host.FrameCommand(227, 1));
  EXPECT_EQ(0, host.PostFrameCommand(229));
  EXPECT_EQ(0, host.IsClosing());
  EXPECT_EQ(0, host.SetActiveWindowType(1));
  EXPECT_EQ(0, host.IsRegistered());
  EXPECT_EQ(0, host.EnableCommand(266, 1));
  EXPECT_EQ(nullptr, host.OpenScriptWindow("form.scr", 4));
  EXPECT_EQ(0, host.IsFileUsedByOtherChannel("out.log"));
  EXPECT_EQ(0, host.IsLive());
  // The calls that only tell the frame do nothing and return.
  host.NotifyPlugins(28);
  host.NotifyPlugins(6, 4);
  host.PromptStatus("prompt");
  host.StatusMessage("status");
  host.TimedStatus("timed", 5000);
  host.CloseFrame();
  host.ShowChannelState(4);
  host.RefreshCommandStates();
  host.UpdateChannelMenus();
  host.RemoveChannel();
  host.PumpMessages();
  host.ShiftMessageLines(3);
  host.ShowOutputLog("out.log");
  EXPECT_EQ(0, host.ActivateNextChannel());
  host.ChannelWindowGone();
  host.UpdateRecentChannel();
  EXPECT_EQ(0, host.CheckLogDiskSpace(1));
  // Unlike the buffers above, this list does not keep its content: it starts with one entry and
  // must come back empty.
  std::vector<std::pair<int, std::string>> names = {{1, "x"}};
  host.ChannelNames(names);
  EXPECT_TRUE(names.empty());
  // Without a window a drop has nobody to go to.
  host.DropFiles(nullptr, 0);
}

// The plug-ins are asked whether or not there is a frame; with none loaded
// every line may go.
TEST(FrameChannelHost, PluginsAreAskedWithoutAFrame) {
  TFrameChannelHost host(nullptr, 2);
  EXPECT_EQ(1, host.PluginsAllowSend("EXDIP;", 4));
  EXPECT_EQ(1, host.PluginsAllowSend("", 6));
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the test library starts, so the second process runs only its own part and no
  // tests. Five arguments are the program, "--other", the channel file, the number and the name of
  // the ready event.
  if (argc >= 5 && !strcmp(argv[1], "--other")) return OtherProcess(argv[2], atoi(argv[3]), argv[4]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
