// The channel window's port events and commands as the operator meets them
// in the frame: a channel to the exchange emulator opened through the real
// naming module, login engine, telnet driver and Ravix target driver, read
// by the frame's own timers, and driven through the frame's menu commands.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "chancmds.h"
#include "dispatch.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "statwin.h"

namespace {

TMmlEmulator* Emulator = nullptr;

class PortEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // As the emulator program runs with --login and --channel-file: a
    // Ravix 11 that asks for a user and a password and prompts ETX "<".
    TMmlEmulatorOptions options;
    options.login = true;
    options.prompt = "\x03<";
    // The release key ends the session as a Ravix 11 says it.
    options.controlKeys = "\x04";
    options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    bench = new TFrameBench("portchn", "portev");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    ASSERT_TRUE(frame->FrameMenu()) << "the frame's menu bar";
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
  }

  // Opens the channel file the emulator program writes as the program opens
  // a channel of its command line: the port opens with the window.
  TIOWin* OpenConnected() {
    std::string path = folder + "\\mmlemu.chn";
    EXPECT_TRUE(WriteMmlChannelFile(path, "mmlemu", Emulator->Port(), 0));
    clients = Emulator->ClientCount();
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, 0)) return nullptr;
    TIOWin* win = frame->GetChannel(0);
    if (win && !PumpUntil([&] { return HasLine(win, "USERCODE:"); }, 60000)) return nullptr;
    return win;
  }

  // The operator logs in as the exchange asks, typing in TTY mode, and goes
  // back to buffered mode.
  bool LogIn(TIOWin* win) {
    frame->SendCmd(CmTtyMode, 0);
    if (win->SendMode() != TChannelState::ModeTty) return false;
    TypeChars(win, "SYSTEM\r");
    if (!PumpUntil([&] { return HasLine(win, "PASSWORD:"); }, 60000)) return false;
    TypeChars(win, "SECRET\r");
    if (!PumpUntil([&] { return Client().loggedIn; }, 60000)) return false;
    frame->SendCmd(CmBufMode, 0);
    return win->SendMode() == TChannelState::ModeBuffered;
  }

  static void TypeChars(TIOWin* win, const char* text) {
    HWND pane = win->CmdPane()->Handle();
    for (const char* p = text; *p; ++p)
      if (*p == '\r')
        SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
      else
        SendMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  }

  static bool HasLine(TIOWin* win, const std::string& text) {
    for (const auto& line : PaneLines(win))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  int MenuEnabled(int id) {
    UINT state = GetMenuState(frame->FrameMenu(), (UINT)id, MF_BYCOMMAND);
    return state != (UINT)-1 && !(state & (MF_GRAYED | MF_DISABLED));
  }
  int StatusPort() { return frame->statusBar ? frame->statusBar->portState : -1; }

  TMmlClientLog Client() { return Emulator->Client(Emulator->ClientCount()); }

  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  int clients = 0;
};

// The login's prompt connects the channel: the status bar shows it and the
// commands that need a connection are enabled; F2 transmits a command file
// through its dialog; a release and Run > Connect connect again.
TEST_F(PortEventsTest, TheLoginsPromptConnectsAndTheMenusFollow) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win) << "the exchange asks for the user";
  EXPECT_EQ(PORT_RELEASED, StatusPort());
  ASSERT_TRUE(LogIn(win)) << testing::PrintToString(PaneLines(win));
  ASSERT_TRUE(PumpUntil([&] { return win->GetPortState() == PORT_CONNECTED; }, 60000))
      << testing::PrintToString(PaneLines(win));
  EXPECT_TRUE(PumpUntil([&] { return StatusPort() == PORT_CONNECTED; }, 10000));
  for (int id : {CmRelease, CmSend, CmTransmit, CmBreak}) EXPECT_EQ(1, MenuEnabled(id)) << id;

  // F2: the transmit dialog, then the file's lines to the exchange.
  std::string file = WriteBenchFile(folder, "two.txt", "EXA:N=1;\r\nEXA:N=2;\r\n");
  {
    DialogAnswerer answers({{IDOK, file, {}, {}}}, IDCANCEL, "Tellarc - Transmit file #1");
    frame->SendCmd(CmTransmit, 0);
  }
  ASSERT_TRUE(PumpUntil([&] { return Client().commands.size() >= 2 && win->TransmissionState() == 0; }, 60000))
      << testing::PrintToString(Client().commands);
  EXPECT_EQ(std::vector<std::string>({"EXA:N=1;", "EXA:N=2;"}), Client().commands);

  // Release, then Run > Connect.
  frame->SendCmd(CmRelease, 0);
  ASSERT_TRUE(PumpUntil([&] { return StatusPort() == PORT_RELEASED; }, 30000));
  EXPECT_EQ(0, MenuEnabled(CmRelease));
  EXPECT_EQ(1, MenuEnabled(CmConnect));
  frame->SendCmd(CmConnect, 0);
  ASSERT_TRUE(PumpUntil([&] { return StatusPort() == PORT_CONNECTED; }, 30000));
  EXPECT_EQ(PORT_CONNECTED, win->GetPortState());
  EXPECT_EQ(1, MenuEnabled(CmRelease));
}

// A connect that sees no prompt: the target driver gives the port back as
// it was when its wait ends, and the status bar and the menus follow.
TEST_F(PortEventsTest, AConnectWithoutAPromptReturnsToReleased) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  frame->SendCmd(CmConnect, 0);
  EXPECT_TRUE(PumpUntil([&] { return StatusPort() == PORT_CONNECTING; }, 10000));
  // The exchange answers the empty line with its password question.
  ASSERT_TRUE(PumpUntil([&] { return StatusPort() == PORT_RELEASED; }, 60000)) << StatusPort();
  EXPECT_EQ(PORT_RELEASED, win->GetPortState());
  EXPECT_EQ(1, MenuEnabled(CmConnect));
  EXPECT_EQ(0, MenuEnabled(CmRelease));
}

}  // namespace
