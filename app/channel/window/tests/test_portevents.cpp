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

#include "cfwin.h"
#include "chancmds.h"
#include "chanrec.h"
#include "sabdlg.h"
#include "traffic.h"
#include "dispatch.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "printjob.h"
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
  TIOWin* OpenConnected(const char* file = "mmlemu.chn") {
    std::string path = folder + "\\" + file;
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

  // A channel logged in and connected.
  TIOWin* LoggedIn(const char* file) {
    TIOWin* win = OpenConnected(file);
    if (!win || !LogIn(win)) return nullptr;
    if (!PumpUntil([&] { return win->GetPortState() == PORT_CONNECTED && win->promptState == 2; }, 60000)) return nullptr;
    return win;
  }
  int ClientOf(TIOWin*) { return Emulator->ClientCount(); }
  std::vector<std::string> Commands(int client) { return Emulator->Client(client).commands; }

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

// The frame's minimise and restore reach a shown transmission control
// dialog; a hidden one stays as it is.
TEST_F(PortEventsTest, AMinimisedFrameMinimisesTheShownTransmitDialog) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  // Not connected: the transmission waits for the prompt with its dialog.
  std::string file = WriteBenchFile(folder, "wait.txt", "EXA:N=1;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  TSABDlg* dlg = win->TransmitControl().TransmitDlg();
  ASSERT_TRUE(dlg && dlg->Handle());
  TRect rect(0, 0, 640, 480);
  frame->Sized(rect, SIZE_MINIMIZED);
  EXPECT_FALSE(IsIconic(dlg->Handle())) << "a hidden dialog is left alone";
  ShowWindow(dlg->Handle(), SW_SHOWNOACTIVATE);
  frame->Sized(rect, SIZE_MINIMIZED);
  EXPECT_TRUE(IsIconic(dlg->Handle()));
  frame->Sized(rect, SIZE_RESTORED);
  EXPECT_FALSE(IsIconic(dlg->Handle()));
}

// A macro's wait: timer 34 ends it with the timeout when a text was
// awaited, else the frame goes on with the macro.
TEST_F(PortEventsTest, TheMacroTimerEndsTheWait) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  TestParts().calls.clear();
  win->StartMacroTimer("NEVER", 50);
  ASSERT_STREQ("NEVER", win->MacroWaitText());
  ASSERT_TRUE(PumpUntil([&] { return TestParts().Called("StopMacro Macro stopped because of timeout"); }, 30000))
      << testing::PrintToString(TestParts().calls);
  EXPECT_EQ(nullptr, win->MacroWaitText());
  EXPECT_EQ(0, TestParts().Count("ContinueMacro"));
  win->StartMacroTimer(nullptr, 50);
  ASSERT_TRUE(PumpUntil([&] { return TestParts().Called("ContinueMacro"); }, 30000));
  EXPECT_EQ(1, TestParts().Count("StopMacro Macro stopped because of timeout")) << "the timer stopped itself";
  // Stopped before it runs out: nothing more.
  win->StartMacroTimer("X", 50);
  win->StopMacroTimer();
  EXPECT_EQ(nullptr, win->MacroWaitText());
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(1, TestParts().Count("ContinueMacro"));
  EXPECT_EQ(1, TestParts().Count("StopMacro Macro stopped because of timeout"));
}

// A macro waits for a text of the channel, or for its prompt: it goes on
// when that comes.
TEST_F(PortEventsTest, AMacroWaitingForATextGoesOnWhenItComes) {
  TIOWin* win = LoggedIn("macro.chn");
  ASSERT_TRUE(win);
  TestParts().calls.clear();
  win->StartMacroTimer("NOT SENT", 0);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA:N=4;", 4, 1, 0));
  ASSERT_TRUE(PumpUntil([&] { return Client().commands.size() == 1 && win->promptState == 2; }, 30000));
  EXPECT_EQ(0, TestParts().Count("ContinueMacro")) << "another text";
  ASSERT_STREQ("NOT SENT", win->MacroWaitText());
  win->StartMacroTimer("EXECUTED", 0);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA:N=5;", 4, 1, 0));
  ASSERT_TRUE(PumpUntil([&] { return TestParts().Called("ContinueMacro"); }, 30000))
      << testing::PrintToString(PaneLines(win));
  EXPECT_EQ(nullptr, win->MacroWaitText());
  win->StartMacroTimer("", 0);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA:N=6;", 4, 1, 0));
  ASSERT_TRUE(PumpUntil([&] { return TestParts().Count("ContinueMacro") == 2; }, 30000));
  EXPECT_EQ(nullptr, win->MacroWaitText());
}

// Saving the channel's short command file in a command-file window reloads
// the input pane's short commands; saving another file does not.
TEST_F(PortEventsTest, SavingTheShortCommandFileReloadsIt) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  std::string shortFile = WriteBenchFile(folder, "short.txt", "%X%EXA:N=1;\n");
  ASSERT_NE(0, SetShortCmdFile(win->NcChannel(), shortFile.c_str()));
  frame->NotifyFileSaved(shortFile.c_str());
  auto expand = [&]() {
    TypeChars(win, "%X\r");
    TQvDocument* doc = win->CmdPane()->GetDocument();
    return std::string(doc->GetLinePtr(doc->GetLineCount() - 1));
  };
  ASSERT_EQ("EXA:N=1;", expand());
  win->CmdPane()->GetDocument()->SetLine(win->CmdPane()->GetDocument()->GetLineCount() - 1, "");

  TCFWin* edit = frame->NewWindow(shortFile.c_str(), nullptr, 0);
  ASSERT_TRUE(edit);
  TViewWin* view = edit->GetActiveView();
  ASSERT_TRUE(view);
  view->GetDocument()->SetLine(0, "%X%EXA:N=2;");
  std::string other = folder + "\\other.txt";
  ASSERT_EQ(1, edit->FileSave(other.c_str()));
  EXPECT_EQ("EXA:N=1;", expand()) << "another file";
  win->CmdPane()->GetDocument()->SetLine(win->CmdPane()->GetDocument()->GetLineCount() - 1, "");
  ASSERT_EQ(1, edit->FileSave(shortFile.c_str()));
  EXPECT_EQ("EXA:N=2;", expand());
}

// A command file being transmitted is saved from a command-file window: the
// transmission is told the window shows it and asks the window for its view.
TEST_F(PortEventsTest, ASavedFileBeingTransmittedIsToldToTheTransmission) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  std::string file = WriteBenchFile(folder, "sent.txt", "EXA:N=1;\r\nEXA:N=2;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  TCFWin* edit = frame->NewWindow(file.c_str(), nullptr, 0);
  ASSERT_TRUE(edit);
  TestParts().calls.clear();
  ASSERT_EQ(1, edit->FileSave((folder + "\\other.txt").c_str()));
  EXPECT_TRUE(TestParts().Starting("PrepareTransmitView").empty()) << "another file";
  // The transmission holds the file open; the window saves it all the same.
  ASSERT_EQ(1, edit->FileSave(file.c_str()));
  EXPECT_EQ(1u, TestParts().Starting("PrepareTransmitView").size()) << testing::PrintToString(TestParts().calls);
}

// An item of the message window: the channel's output pane shows the line
// with the line before it selected; the current channel's dialog takes an
// event from the frame.
TEST_F(PortEventsTest, TheFrameShowsAnOutputLineAndTellsTheCurrentDialog) {
  TIOWin* win = LoggedIn("out.chn");
  ASSERT_TRUE(win);
  int lines = win->OutputPane()->GetDocument()->GetLineCount();
  ASSERT_GE(lines, 4);
  frame->ShowChannelOutputLine(3, win->Number());
  POINT first = {}, last = {};
  win->OutputPane()->GetBlockRange(&first, &last);
  EXPECT_EQ(2, first.y);
  frame->ShowChannelOutputLine(0, win->Number());
  win->OutputPane()->GetBlockRange(&first, &last);
  EXPECT_EQ(0, first.y) << "never above the first line";

  std::string file = WriteBenchFile(folder, "slow.txt", "@T 30\r\nEXA:N=1;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_EQ(1, win->TransmissionState());
  frame->NotifyFirstTransmitDlg(7);
  EXPECT_EQ(2, win->TransmissionState()) << "paused through its dialog";
}

// Closing the port stops the transmission through its dialog; the script
// log goes with CloseScriptLog.
TEST_F(PortEventsTest, ClosingThePortStopsTheTransmission) {
  TIOWin* win = LoggedIn("close.chn");
  ASSERT_TRUE(win);
  std::string file = WriteBenchFile(folder, "held.txt", "@T 30\r\nEXA:N=1;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(win->Engine().transmit.Transmission());
  ASSERT_EQ(1, win->Ports().ClosePort(0));
  EXPECT_EQ(0, win->TransmissionState());
  EXPECT_EQ(nullptr, win->Engine().transmit.Transmission());
  std::string log = folder + "\\script.log";
  ASSERT_EQ(1, win->Logs().OpenScript(log.c_str()));
  win->CloseScriptLog();
  EXPECT_EQ(0, win->Logs().HasScript());
}

// The script's switch by name hands the transmission to the channel of that
// file, which sends the rest; closing that channel by number hands it back.
TEST_F(PortEventsTest, AScriptSwitchesByNameAndClosesByNumber) {
  TIOWin* one = LoggedIn("one.chn");
  ASSERT_TRUE(one);
  int clientOne = ClientOf(one);
  TIOWin* two = LoggedIn("two.chn");
  ASSERT_TRUE(two);
  int clientTwo = ClientOf(two);
  std::string file = WriteBenchFile(folder, "moving.txt", "EXA:N=1;\r\nEXA:N=2;\r\nEXA:N=3;\r\n");
  ASSERT_EQ(1, one->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(PumpUntil([&] { return Commands(clientOne).size() >= 1; }, 30000));
  one->Engine().transmit.Dialog().UpdateTransmitDlg(7, 0, nullptr);
  ASSERT_EQ(2, one->TransmissionState());

  char name[64] = "nobody.chn";
  EXPECT_EQ(0, one->Engine().script.ScriptCommand(63, 0, name)) << "no such channel";
  strcpy(name, "two.chn");
  ASSERT_EQ(1, one->Engine().script.ScriptCommand(63, 0, name));
  EXPECT_EQ(nullptr, one->Engine().transmit.Transmission());
  ASSERT_TRUE(two->Engine().transmit.Transmission());
  EXPECT_EQ(one->Number(), two->PreviousChannel());
  EXPECT_TRUE(HasLine(one, "## Switched to channel " + std::to_string(two->Number())));
  two->Engine().transmit.Dialog().UpdateTransmitDlg(18, 0, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Commands(clientTwo).size() >= 1; }, 30000));
  two->Engine().transmit.Dialog().UpdateTransmitDlg(7, 0, nullptr);

  // Closing the channel that holds it: the transmission goes back first.
  frame->SetChannelWin(0, two);
  char number[16];
  wsprintfA(number, "%d", two->Number());
  int closing = two->Number();
  ASSERT_EQ(1, two->Engine().script.ScriptCommand(64, 0, number));
  EXPECT_EQ(std::to_string(one->Number()), number);
  ASSERT_TRUE(one->Engine().transmit.Transmission());
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChannel((unsigned)closing) == nullptr; }, 30000));
  one->Engine().transmit.Dialog().UpdateTransmitDlg(18, 0, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return one->TransmissionState() == 0; }, 60000));
  size_t total = Commands(clientOne).size() + Commands(clientTwo).size();
  EXPECT_EQ(3u, total) << testing::PrintToString(Commands(clientOne)) << testing::PrintToString(Commands(clientTwo));
}

// A node word in the switch goes into the channel's file before the channel
// opens; a channel without nodes is not opened for one. The operator's
// keyboard stays in the window it was in.
TEST_F(PortEventsTest, AScriptSwitchSetsTheNodeBeforeOpeningAndKeepsTheFocus) {
  TIOWin* one = LoggedIn("from.chn");
  ASSERT_TRUE(one);
  std::string file = WriteBenchFile(folder, "going.txt", "@T 30\r\nEXA:N=1;\r\n");
  ASSERT_EQ(1, one->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(one->Engine().transmit.Transmission());
  TTestChannelFile twoNodes;
  twoNodes.name = "nodes";
  twoNodes.target = "tgtravix.trg";
  twoNodes.extra = [](TPropList& list) {
    ChannelUsageRecord usage = {};
    usage.size = sizeof usage;
    usage.targetType = 7;
    list.Set(&GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
    NodeSelectionRecord selection = {};
    selection.size = sizeof selection;
    selection.choice = 1;
    lstrcpyA(selection.NodeA, "127.0.0.1");
    lstrcpyA(selection.NodeB, "127.0.0.1");
    list.Set(&GUID_NC_TERMINAL_SETTINGS, 0, &selection, sizeof selection);
  };
  const std::string nodes = WriteTestChannelFile(folder, "nodes.chn", Emulator->Port(), twoNodes);
  TTestChannelFile noNodes;
  noNodes.name = "plain";
  noNodes.target = "tgtravix.trg";
  const std::string plain = WriteTestChannelFile(folder, "plain.chn", Emulator->Port(), noNodes);

  ShowWindow(frame->Handle(), SW_SHOW);
  SetForegroundWindow(frame->Handle());
  SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, (WPARAM)one->Handle(), 0);
  SetFocus(one->CmdPane()->Handle());
  PumpPending();
  ASSERT_EQ(one->CmdPane()->Handle(), GetFocus());

  auto open = [&] {
    int count = 0;
    for (unsigned n = 1; n <= frame->ChannelLimit(); ++n) count += frame->GetChannel(n) != nullptr;
    return count;
  };
  const int before = open();
  char text[MAX_PATH + 8];
  wsprintfA(text, "%s B", plain.c_str());
  EXPECT_EQ(0, one->Engine().script.ScriptCommand(63, 0, text)) << "no node to set";
  EXPECT_EQ(before, open()) << "nothing opened";
  EXPECT_TRUE(one->Engine().transmit.Transmission()) << "the transmission stays";

  wsprintfA(text, "%s b", nodes.c_str());
  ASSERT_EQ(1, one->Engine().script.ScriptCommand(63, 0, text));
  EXPECT_EQ(before + 1, open());
  TIOWin* made = frame->GetChannel((unsigned)atoi(text));
  ASSERT_TRUE(made) << text;
  ASSERT_NE(one, made);
  // The window holds the channel; its file took the node before it opened.
  TPropList stored("CHN", 256);
  ASSERT_EQ(1, stored.Read(nodes.c_str(), 0));
  NodeSelectionRecord selection = {};
  ASSERT_LE(8u, stored.Get(&GUID_NC_TERMINAL_SETTINGS, 0, &selection, sizeof selection));
  EXPECT_EQ(3u, selection.choice) << "node B";
  EXPECT_EQ(one->Number(), made->PreviousChannel());
  EXPECT_TRUE(made->Engine().transmit.Transmission());
  EXPECT_EQ(nullptr, one->Engine().transmit.Transmission());
  EXPECT_EQ(one->CmdPane()->Handle(), GetFocus()) << "the keyboard stays where it was";
  ShowWindow(frame->Handle(), SW_HIDE);
}

// The frame's end ends the echo printing's job: its printer port closes
// with what was printed, and no job or printed channel is left.
TEST_F(PortEventsTest, TheFramesEndEndsTheEchoPrintJob) {
  // Outside the bench's folder, which goes with the bench.
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  const std::string port = std::string(temp) + "echoport" + std::to_string(GetCurrentProcessId()) + ".txt";
  HANDLE made = CreateFileA(port.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, made);
  CloseHandle(made);
  ASSERT_EQ(1, StartEchoPrint(2, 1, ("Echo on " + port).c_str(), PrintOptions()));
  ASSERT_TRUE(EchoJob && EchoJob->PortOpen());
  EchoPendingLines = {"WAITING LINE"};
  HANDLE held = CreateFileA(port.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, held) << "the job holds its port";
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  delete bench;
  bench = nullptr;
  frame = nullptr;
  EXPECT_EQ(nullptr, EchoJob);
  EXPECT_EQ(0, EchoChannel);
  EXPECT_TRUE(EchoPendingLines.empty());
  HANDLE freed = CreateFileA(port.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, freed) << "the port is closed";
  char text[8] = "";
  DWORD got = 0;
  ReadFile(freed, text, sizeof text, &got, nullptr);
  CloseHandle(freed);
  DeleteFileA(port.c_str());
  EXPECT_EQ(std::string("\r"), std::string(text, got));
}

// An @-command's switch changes the setup the channel uses: the common
// setup, and with it every channel on it.
TEST_F(PortEventsTest, AnAtCommandSwitchReachesEveryChannelOnTheCommonSetup) {
  TIOWin* one = OpenConnected("c1.chn");
  ASSERT_TRUE(one);
  TIOWin* two = OpenConnected("c2.chn");
  ASSERT_TRUE(two);
  for (TIOWin* win : {one, two}) {
    win->LogRecord().commonTraffic = 1;
    win->ChannelTraffic().ApplyTrafficSettings();
    win->ChannelTraffic().ApplyTrafficToRoad();
    ASSERT_TRUE(win->ChannelTraffic().UsesCommonTraffic());
  }
  int before = CommonTrafficSetup()->AutoConfirm;
  char line[] = "@A+";
  ASSERT_EQ(2, one->Engine().send.ExecuteAtCommand(line, 1));
  EXPECT_EQ(1, CommonTrafficSetup()->AutoConfirm);
  EXPECT_EQ(1, two->Traffic().autoConfirm) << "the other channel on the common setup";
  char off[] = "@A-";
  ASSERT_EQ(2, two->Engine().send.ExecuteAtCommand(off, 1));
  EXPECT_EQ(0, one->Traffic().autoConfirm);
  // A channel of its own keeps its switch.
  two->LogRecord().commonTraffic = 0;
  two->ChannelTraffic().ApplyTrafficSettings();
  two->ChannelTraffic().ApplyTrafficToRoad();
  ASSERT_FALSE(two->ChannelTraffic().UsesCommonTraffic());
  two->Traffic().autoConfirm = 0;
  char on[] = "@A+";
  ASSERT_EQ(2, one->Engine().send.ExecuteAtCommand(on, 1));
  EXPECT_EQ(1, one->Traffic().autoConfirm);
  EXPECT_EQ(0, two->Traffic().autoConfirm);
  CommonTrafficSetup()->AutoConfirm = before;
}

// The frame's activation: a click into a pane of an inactive program only
// activates it.
TEST_F(PortEventsTest, APaneClickWhileTheProgramIsInactiveOnlyActivates) {
  TIOWin* win = OpenConnected();
  ASSERT_TRUE(win);
  frame->Activated(1);
  EXPECT_EQ(MA_ACTIVATE, (int)SendMessageA(win->CmdPane()->Handle(), WM_MOUSEACTIVATE, 0, 0));
  EXPECT_EQ(MA_ACTIVATE, (int)SendMessageA(win->ShowPane()->Handle(), WM_MOUSEACTIVATE, 0, 0));
  frame->Activated(0);
  EXPECT_EQ(MA_ACTIVATEANDEAT, (int)SendMessageA(win->CmdPane()->Handle(), WM_MOUSEACTIVATE, 0, 0));
  EXPECT_EQ(MA_ACTIVATEANDEAT, (int)SendMessageA(win->ShowPane()->Handle(), WM_MOUSEACTIVATE, 0, 0));
  frame->Activated(1);
}

// Run > Connect on a channel whose port is closed opens the port first.
TEST_F(PortEventsTest, ConnectOnAClosedPortOpensIt) {
  std::string path = folder + "\\closed.chn";
  ASSERT_TRUE(WriteMmlChannelFile(path, "closed", Emulator->Port(), 0));
  ASSERT_EQ(1, frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* win = frame->GetChannel(0);
  ASSERT_TRUE(win);
  ASSERT_EQ(0u, win->StateFlags() & CHS_PORT_OPEN);
  EXPECT_EQ(1, MenuEnabled(CmConnect));
  frame->SendCmd(CmConnect, 0);
  ASSERT_TRUE(PumpUntil([&] { return win->Comm().CommState() == 2; }, 60000)) << win->Comm().CommState();
  EXPECT_TRUE(PumpUntil([&] { return HasLine(win, "USERCODE:"); }, 60000)) << testing::PrintToString(PaneLines(win));
  EXPECT_TRUE(PumpUntil([&] { return StatusPort() == PORT_RELEASED; }, 60000)) << StatusPort();
}

}  // namespace
