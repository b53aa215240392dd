// The VT100 screen of a channel window against the exchange emulator's
// full-screen session: the window's channel has a VT100 terminal type, the
// receive engine hands the session to the screen, the screen's replies and
// keys go out on the channel, the frame's function keys and the input
// pane's keys reach it, timer 50 blinks and the output pane paints its
// attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roadlink.h"
#include "shotcase.h"
#include "vt100.h"

namespace {

const std::string E = "\x1b";

// A key message as the input pane gets it.
LPARAM KeyData(int scan, bool extended, bool up = false) {
  return 1 | (LPARAM)scan << 16 | (extended ? 0x01000000 : 0) | (up ? (LPARAM)0xC0000000 : 0);
}

class Vt100Window : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    TMmlEmulatorOptions options;
    options.echo = false;
    options.vt100Command = "VTMENU";
    Emulator = new TMmlEmulator(options);
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() { StopEmulator(); }

  void SetUp() override {
    channelName = "screen";
    bench = new TFrameBench("vtchn", "vt100win");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    TTestChannelFile setup;
    setup.name = channelName;
    setup.target = "tgtravix.trg";
    const int port = Emulator->Port();
    // The telnet settings name a VT100 terminal.
    setup.extra = [port](TPropList& list) {
      PutText(list, GUID_NC_PROTOCOL_DATA, 0,
              "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\",telnet.termtype=\"vt100\"");
    };
    std::string path = WriteTestChannelFile(folder, "screen.chn", port, setup);
    ASSERT_EQ(1, frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    win->Logs().SetFolder(folder.c_str());
    win->Traffic() = TIOWin::RoadTraffic();
  }
  void TearDown() override { StopBench(); }

  TVt100Screen& Screen() { return *win->Vt100Screen(); }
  // Screen row r as the output pane holds it.
  std::string Row(int r) { return PaneLine(win, Screen().BaseLine() + r); }
  static std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
  // The attribute words of screen row r as the output pane paints them; 0
  // when the pane paints the line as plain text.
  int Words(int r, std::vector<DWORD>& words) {
    words.assign(2000, 0x55);
    return win->ShowPane()->GetLineAttrs(nullptr, Screen().BaseLine() + r, words.data(), 2000);
  }

  // Connects, starts the session and reads until the screen asks for PF1.
  void StartSession(TSocketLink& link) {
    Connect(link);
    client = LastClient();
    win->Engine().send.SendCommand("VTMENU;", 4, 1, 0);
    ASSERT_TRUE(ReadUntil([&] { return win->Vt100Mode() && Row(22).rfind("PRESS PF1", 0) == 0; }))
        << "the screen asks for PF1";
  }

  int client = 0;
};

TEST_F(Vt100Window, TheTerminalTypeComesFromTheChannel) {
  char type[48] = "";
  win->Comm().GetTerminalType(type);
  EXPECT_STREQ("vt100", type);
  ASSERT_TRUE(win->Vt100Screen()) << "the window makes its screen";
  EXPECT_EQ(0, win->Vt100Mode());
}

// The session's escape sequences are drawn on the screen, the status
// queries answered on the channel, the keys sent, and "SAC>" ends it.
TEST_F(Vt100Window, FullScreenSessionOnTheScreen) {
  TSocketLink link;
  StartSession(link);
  EXPECT_EQ(TChannelState::ModeTty, win->SendMode()) << "VT100 mode types";
  EXPECT_EQ(Padded("MAIN MENU"), Row(0));
  EXPECT_EQ(Padded("1 ALARMS"), Row(2));
  EXPECT_EQ(Padded("2 TRAFFIC"), Row(3));
  EXPECT_EQ(Padded("line five"), Row(4));
  EXPECT_EQ(Padded(std::string(19, ' ') + "split"), Row(9)) << "the address cut in two";
  EXPECT_EQ(22, Screen().CursorRow());
  EXPECT_EQ(9, Screen().CursorColumn());
  // The pane's caret stands where the last cursor move put it.
  EXPECT_EQ(Screen().BaseLine() + 22, win->ShowPane()->TerminalCaretLine());
  EXPECT_EQ(0, win->ShowPane()->TerminalCaretColumn());

  // An arrow key in the input pane, then F1 of the frame: PF1.
  SendMessageA(win->CmdPane()->Handle(), WM_KEYDOWN, VK_UP, KeyData(72, true));
  EXPECT_EQ(1, frame->Command(457, 0));
  ASSERT_TRUE(ReadUntil([&] { return !win->Vt100Mode(); })) << "SAC> ends VT100 mode";
  EXPECT_EQ(TChannelState::ModeSetup, win->SendMode());
  EXPECT_EQ("SAC>" + std::string(70, ' ') + "012345", Row(23)) << "no wrap, no scroll";
  ASSERT_TRUE(Emulator->WaitFor([&] { return Emulator->Client(client).vt100Ended; }, 60000));
  TMmlClientLog log = Emulator->Client(client);
  const std::vector<std::string> answers = {E + "[5;10R", E + "[?1;0c", E + "[11;1R", E + "[A" + E + "OP"};
  ASSERT_EQ(answers.size(), log.vt100Answers.size());
  for (size_t i = 0; i < answers.size(); ++i)
    EXPECT_NE(std::string::npos, log.vt100Answers[i].find(answers[i])) << "wait " << i << ": " << log.vt100Answers[i];
  std::vector<DWORD> words;
  EXPECT_EQ(0, Words(22, words)) << "out of VT100 mode the lines are text again";
}

// The key's name is written blinking in red and bold underlined on blue:
// the pane paints the screen's words, and timer 50 of the window blinks.
TEST_F(Vt100Window, LineAttributesAndBlink) {
  TSocketLink link;
  StartSession(link);
  std::vector<DWORD> words;
  const int phase = Screen().BlinkPhase();
  ASSERT_EQ(1, Words(22, words));
  const DWORD screen = TVt100Screen::AttrScreen;
  // In phase 1 the blinking text takes its background's colour.
  EXPECT_EQ(screen | (phase ? 0x0808u : 0x0801u), words[0]) << "PRESS: red on the default background";
  EXPECT_EQ(screen | 0x0809, words[5]) << "the blank between: default colours";
  EXPECT_EQ(screen | TVt100Screen::AttrBold | TVt100Screen::AttrUnderline | 0x0301, words[6])
      << "PF1: bold shows red, underlined, on blue";
  EXPECT_EQ(screen | 0x0809, words[79]);
  EXPECT_EQ(0x55u, words[80]) << "beyond the screen's columns the words stay";
  EXPECT_EQ(0, Words(-1, words)) << "the line before the screen";
  EXPECT_EQ(0x55u, words[0]);
  EXPECT_EQ(0, Words(24, words)) << "the line after the screen";

  // The window's own timer turns the blinking text into its background and
  // back.
  ASSERT_TRUE(ReadUntil([&] { return Screen().BlinkPhase() != phase; }, 30000)) << "timer 50 ticks";
  Words(22, words);
  EXPECT_EQ(screen | (phase ? 0x0801u : 0x0808u), words[0]);
  EXPECT_EQ(screen | 0x0809, words[5]) << "text without blink stays";
  ASSERT_TRUE(ReadUntil([&] { return Screen().BlinkPhase() == phase; }, 30000)) << "and ticks again";
  Words(22, words);
  EXPECT_EQ(screen | (phase ? 0x0808u : 0x0801u), words[0]);
  EXPECT_EQ(1, frame->Command(457, 0));
  ASSERT_TRUE(ReadUntil([&] { return !win->Vt100Mode(); }));
}

// The output pane draws the screen's cells in their colours: PF1 on blue.
TEST_F(Vt100Window, ThePanePaintsTheScreenColours) {
  TSocketLink link;
  StartSession(link);
  TShowWin* pane = win->ShowPane();
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  const int line = Screen().BaseLine() + 22;
  pane->GoToLine(line);
  RedrawWindow(pane->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT client;
  GetClientRect(pane->Handle(), &client);
  const int top = pane->LineToY(line), bottom = pane->LineToY(line + 1);
  ASSERT_TRUE(top >= 0 && bottom <= client.bottom) << "the line is in view";
  // Counted in the cells of the blank before PF1 and of PF1 itself.
  auto count = [&](int first, int last, COLORREF colour) {
    HDC dc = GetDC(pane->Handle());
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = pane->ColumnToX(first); x < pane->ColumnToX(last + 1); ++x) n += GetPixel(dc, x, y) == colour;
    ReleaseDC(pane->Handle(), dc);
    return n;
  };
  const int cell = (pane->ColumnToX(1) - pane->ColumnToX(0)) * (bottom - top);
  EXPECT_GT(count(6, 8, RGB(0, 0, 255)), cell) << "PF1's background";
  EXPECT_GT(count(6, 8, RGB(255, 0, 0)), 0) << "PF1's bold text";
  EXPECT_EQ(0, count(5, 5, RGB(0, 0, 255))) << "the blank before it";
  EXPECT_EQ(1, frame->Command(457, 0));
  ASSERT_TRUE(ReadUntil([&] { return !win->Vt100Mode(); }));
}

// The frame's function-key commands go to the screen only in VT100 mode.
TEST_F(Vt100Window, FunctionKeysThroughTheFrame) {
  TScriptLink link;
  Attach(&link);
  const int commands[12] = {457, 332, 370, 330, 324, 278, 372, 544, 256, 368, 338, 328};
  const char* sent[12] = {"OP", "OQ", "OR", "OS", "[15~", "[17~", "[18~", "[19~", "[20~", "[21~", "[23~", "[24~"};
  link.chunks.push_back("\x1b[c");
  ASSERT_TRUE(ReadUntil([&] { return win->Vt100Mode() != 0; }));
  EXPECT_EQ(E + "[?1;0c", link.written);
  for (int k = 0; k < 12; ++k) {
    link.written.clear();
    frame->Command(commands[k], 0);
    EXPECT_EQ(E + sent[k], link.written) << "F" << k + 1;
  }
  // Out of VT100 mode F5 is Connect again and sends no key.
  link.chunks.push_back("SAC>");
  ASSERT_TRUE(ReadUntil([&] { return win->Vt100Mode() == 0; }));
  link.written.clear();
  frame->Command(324, 0);
  EXPECT_EQ(std::string::npos, link.written.find(E)) << link.written;
  win->SetTargetLink(nullptr);
}

// The input pane gives its keys to the screen in VT100 mode: what the
// screen consumes goes no further.
TEST_F(Vt100Window, InputPaneKeysInVt100Mode) {
  TScriptLink link;
  Attach(&link);
  HWND pane = win->CmdPane()->Handle();
  link.chunks.push_back("\x1b[c\x1b=");
  ASSERT_TRUE(ReadUntil([&] { return win->Vt100Mode() != 0 && Screen().KeypadApplication(); }));
  link.written.clear();
  SendMessageA(pane, WM_KEYDOWN, VK_DOWN, KeyData(80, true));
  // Without the screen the pane's own Enter below would open the port.
  ASSERT_EQ(E + "[B", link.written) << "a cursor key";
  link.written.clear();
  SendMessageA(pane, WM_KEYDOWN, VK_NUMPAD7, KeyData(71, false));
  SendMessageA(pane, WM_CHAR, '7', KeyData(71, false));
  ASSERT_EQ(E + "Ow", link.written) << "keypad 7 in application mode, and its character is not typed";
  link.written.clear();
  SendMessageA(pane, WM_KEYDOWN, VK_RETURN, KeyData(28, false));
  EXPECT_EQ(E + "OM", link.written) << "Enter of the keypad in application mode";
  // Out of VT100 mode the pane's keys are its own again.
  link.chunks.push_back("\x1b>SAC>");
  ASSERT_TRUE(ReadUntil([&] { return win->Vt100Mode() == 0; }));
  link.written.clear();
  SendMessageA(pane, WM_KEYDOWN, VK_NUMPAD7, KeyData(71, false));
  SendMessageA(pane, WM_KEYUP, VK_NUMPAD7, KeyData(71, false, true));
  EXPECT_EQ("", link.written);
  win->SetTargetLink(nullptr);
}

// Without a VT100 terminal type the same text is only skipped.
TEST_F(Vt100Window, OtherTerminalTypesStayInLines) {
  TSocketLink link;
  TTestChannelFile setup;
  setup.name = "lines";
  setup.target = "tgtravix.trg";
  std::string path = WriteTestChannelFile(folder, "lines.chn", Emulator->Port(), setup);
  ASSERT_EQ(1, frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  win = frame->GetChannel(0);
  ASSERT_TRUE(win);
  char type[48] = "";
  win->Comm().GetTerminalType(type);
  EXPECT_STREQ("dtterm", type);
  TScriptLink script;
  Attach(&script);
  script.chunks.push_back("AB\x1b[cCD\r\n");
  ASSERT_TRUE(ReadUntil([&] { return FindPaneLine(win, "ABCD") >= 0; }));
  EXPECT_EQ(0, win->Vt100Mode());
  EXPECT_EQ("", script.written) << "no reply to the query";
  win->SetTargetLink(nullptr);
}

// The splitter bar follows the system's frame height when the frame hears
// of a settings change.
TEST_F(Vt100Window, SettingChangeLaysThePanesOut) {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const int border = metrics.iBorderWidth;
  const int before = GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(before - 2 < 2 ? 2 : before - 2, win->BarHeight());
  // The panes' gap is the bar with its two lines.
  auto gap = [&] {
    RECT output, input;
    GetWindowRect(win->OutputPane()->Handle(), &output);
    GetWindowRect(win->CmdPane()->Handle(), &input);
    return (int)(input.top - output.bottom);
  };
  EXPECT_EQ(win->BarHeight() + 2, gap());
  NONCLIENTMETRICSA wider = metrics;
  wider.iBorderWidth = border + 4;
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof wider, &wider, 0));
  const int after = GetSystemMetrics(SM_CYFRAME);
  ASSERT_NE(before, after) << "the frame height follows the border";
  SendMessageA(frame->Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(after - 2, win->BarHeight());
  EXPECT_EQ(after, gap()) << "the panes laid out around the new bar";
  SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
}

class Vt100Picture : public TShotCase, public Vt100Window {};

// Not a test: the picture that scripts/vt100-shots.sh takes under Xvfb of a
// channel window showing the session's screen, as
// QV_SHOT_FOLDER\vt100-screen.bmp.
TEST_F(Vt100Picture, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  SetWindowPos(frame->Handle(), HWND_TOP, 0, 0, 1000, 740, SWP_SHOWWINDOW);
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  TSocketLink link;
  StartSession(link);
  // Both blink phases.
  const int phase = Screen().BlinkPhase();
  Paint(frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(frame->Handle(), "vt100-screen"));
  ASSERT_TRUE(ReadUntil([&] { return Screen().BlinkPhase() != phase; }, 30000));
  Paint(frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(frame->Handle(), "vt100-screen-blink"));
  frame->Command(457, 0);
  ASSERT_TRUE(ReadUntil([&] { return !win->Vt100Mode(); }));
}

}  // namespace
