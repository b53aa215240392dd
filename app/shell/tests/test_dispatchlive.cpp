// The frame's commands as the operator gives them, through the frame's own
// windows and dialogs: channel windows to the exchange emulator over the
// real naming module, login engine, telnet driver and Ravix target driver.
// Each command is checked by what it does: the channel's settings, the bytes
// at the exchange, the windows of the frame, the files.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "cfwin.h"
#include "chanlock.h"
#include "chanrefs.h"
#include "dispatch.h"
#include "fileview.h"
#include "frametest.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "sheetdriver.h"
#include "statwin.h"

namespace {

TMmlEmulator* Emulator = nullptr;

// The logs' clock, set by the test.
int ClockDay = 16;
void TestClock(SYSTEMTIME* now) {
  GetLocalTime(now);
  now->wYear = 2026, now->wMonth = 12, now->wDay = (WORD)ClockDay;
}

class DispatchLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // A front end that knows the session-parameter options.
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    options.sessionParams = true;
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    guard = new THangGuard;
    bench = new TFrameBench("dlivechn", "dlive");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    ASSERT_TRUE(frame->FrameMenu()) << "the frame's menu bar";
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
    delete guard;
  }

  // A channel file naming the emulator; node: the node selected of an
  // exchange with two nodes (0: one node).
  std::string ChannelFile(const std::string& file, const std::string& name, int node = 0) {
    TTestChannelFile channel;
    channel.name = name;
    channel.target = "tgtravix.trg";
    if (node) {
      channel.targetIndex = 5;  // Sarnex 40: two nodes
      channel.extra = [node](TPropList& list) {
        NodeSelectionRecord record = {};
        record.size = sizeof record;
        record.choice = (DWORD)node;
        strcpy(record.NodeA, "127.0.0.1");
        strcpy(record.NodeB, "127.0.0.1");
        list.Set(&GUID_NC_TERMINAL_SETTINGS, 0, &record, sizeof record);
      };
    }
    return WriteTestChannelFile(folder, file, Emulator->Port(), channel);
  }
  // The channel open in its window, its port not opened.
  TIOWin* Open(const std::string& path) {
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    TIOWin* win = frame->GetChannel(0);
    return win && win->Handle() ? win : nullptr;
  }
  // The same with its port open to the emulator, which has it as its
  // newest client.
  TIOWin* Connected(const std::string& file, const std::string& name, int node = 0) {
    TIOWin* win = Open(ChannelFile(file, name, node));
    if (!win) return nullptr;
    const int before = Emulator->ClientCount();
    if (!win->Ports().OpenPort(nullptr, TIOWin::OpenAsync)) return nullptr;
    if (!PumpUntil([&] { return win->Comm().CommState() == 2 && Emulator->ClientCount() > before; }, 90000))
      return nullptr;
    client = Emulator->ClientCount();
    if (!Emulator->WaitFor([&] { return Emulator->Client(client).connected; }, 30000)) return nullptr;
    return win;
  }
  TMmlClientLog Client() { return Emulator->Client(client); }
  int MenuEnabled(int id) {
    UINT state = GetMenuState(frame->FrameMenu(), (UINT)id, MF_BYCOMMAND);
    return state != (UINT)-1 && !(state & (MF_GRAYED | MF_DISABLED));
  }
  static bool HasLine(TIOWin* win, const std::string& text) {
    for (const std::string& line : PaneLines(win))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static RECT InFrame(HWND frameWnd, HWND wnd) {
    RECT r;
    GetWindowRect(wnd, &r);
    MapWindowPoints(nullptr, frameWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  int client = 0;
};

// The Channel menu's send modes: TTY, Setup and Buffered by name, and the
// mode command cycling through them; a locked channel keeps its mode.
TEST_F(DispatchLive, TheModeCommandsSetTheChannelsSendMode) {
  TIOWin* win = Open(ChannelFile("mode.chn", "MODE"));
  ASSERT_TRUE(win);
  struct Step {
    int id;
    int mode;
  } steps[] = {
      {CmTtyMode, TChannelState::ModeTty}, {CmSetupMode, 1}, {CmBufMode, TChannelState::ModeBuffered},
      // Without the switch to Setup the mode command toggles TTY and
      // Buffered.
      {CmChannelMode, TChannelState::ModeTty}, {CmChannelMode, TChannelState::ModeBuffered},
      {CmSetupMode, 1}, {CmChannelMode, TChannelState::ModeBuffered},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.id);
    frame->SendCmd(step.id, 0);
    EXPECT_EQ(step.mode, win->SendMode());
  }
  EXPECT_EQ(TChannelState::ModeBuffered, frame->statusBar->sendMode) << "the status bar shows it";
  // Locked through the macro language's command, as the Lock item.
  LockChoices.passwordRequired = 0;
  {
    DialogAnswerer lock({{IDOK, "", {{IDC_LOCK_USER, "op"}}, {{IDC_LOCK_CURRENT, true}, {IDC_LOCK_ALL, false}}}});
    EXPECT_EQ(1, frame->Command(CmIdmChnlLock, 0));
  }
  ASSERT_TRUE(win->IsLocked());
  frame->UpdateCommandStates(1);
  EXPECT_FALSE(MenuEnabled(CmChannelMode));
  EXPECT_FALSE(MenuEnabled(CmChannelProps)) << "no properties while locked";
  frame->SendCmd(CmTtyMode, 0);
  frame->SendCmd(CmChannelMode, 0);
  EXPECT_EQ(TChannelState::ModeBuffered, win->SendMode()) << "locked: the mode stays";
  {
    DialogAnswerer unlock({{IDOK, "", {}, {}}});
    EXPECT_EQ(1, frame->Command(CmIdmChnlLock, 0));
  }
  EXPECT_FALSE(win->IsLocked());
}

// The MML set-up commands go out as telnet session options; the exchange
// receives each sequence as it is and takes the SET of a parameter.
TEST_F(DispatchLive, TheSessionCommandsReachTheExchange) {
  TIOWin* win = Connected("session.chn", "SESSION");
  ASSERT_TRUE(win);
  const std::string iac = "\xFF";
  auto set = [](const char* name, const char* value) {
    return std::string("\xFF\xFA\x64\x00\x00", 5) + name + "\x01" + value + "\xFF\xF0";
  };
  struct Row {
    int id;
    std::string sent;
    std::string parameters;  // the SET the exchange took; empty: none
  } rows[] = {
      {490, std::string("\xFF\xFA\x64\x02\xFF\xF0", 6), ""},
      {495, std::string("\xFF\xFA\x64\x04\xFF\xF0", 6), ""},
      {497, set("ALARMS", "TRUE"), std::string("\x00" "ALARMS\x01TRUE", 12)},
      {498, set("ALARMS", "FALSE"), std::string("\x00" "ALARMS\x01" "FALSE", 13)},
      {500, set("QUEUEPRTS", "TRUE"), std::string("\x00" "QUEUEPRTS\x01TRUE", 15)},
      {501, set("QUEUEPRTS", "FALSE"), std::string("\x00" "QUEUEPRTS\x01" "FALSE", 16)},
      {492, "\xFF\xFD\x65", ""},  // ask for command identities
      {493, "\xFF\xFB\x65", ""},  // offer them
      {494, "\xFF\xFE\x65", ""},  // no more of them
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const size_t before = Client().telnet.size();
    const size_t sets = Client().sessionSets.size();
    frame->SetActiveWindowType(2, win->Number());
    frame->SendCmd(row.id, 0);
    EXPECT_TRUE(Emulator->WaitFor([&] { return Client().telnet.find(row.sent, before) != std::string::npos; }, 30000))
        << testing::PrintToString(Client().telnet.substr(before));
    if (!row.parameters.empty()) {
      ASSERT_TRUE(Emulator->WaitFor([&] { return Client().sessionSets.size() > sets; }, 30000));
      EXPECT_EQ(row.parameters, Client().sessionSets.back());
      EXPECT_EQ(1, frame->ActiveWindowType()) << "the input pane's type again";
    }
  }
  // The two that ask first: the operator's text goes out, and a cancel
  // sends nothing.
  struct Asked {
    int id;
    const char* caption;
    const char* typed;
    std::string sent;
    std::string parameters;
  } asked[] = {
      {491, "Send Command Id", "CID42", std::string("\xFF\xFA\x65" "CID42\xFF\xF0", 10), ""},
      {499, "Change Output Device", "7", set("OUTPUTDEV", "7"), std::string("\x00" "OUTPUTDEV\x01" "7", 12)},
  };
  for (const Asked& row : asked) {
    SCOPED_TRACE(row.id);
    {
      DialogAnswerer cancel({}, IDCANCEL, row.caption);
      const size_t before = Client().telnet.size();
      frame->SetActiveWindowType(2, win->Number());
      frame->SendCmd(row.id, 0);
      EXPECT_EQ(1u, cancel.Used()) << "the question was not asked";
      EXPECT_EQ(std::string::npos, Client().telnet.find(row.sent, before));
    }
    const size_t before = Client().telnet.size();
    const size_t sets = Client().sessionSets.size();
    DialogAnswerer answer({{IDOK, "", {{1100, row.typed}}, {}}}, IDCANCEL, row.caption);
    frame->SetActiveWindowType(2, win->Number());
    frame->SendCmd(row.id, 0);
    EXPECT_TRUE(Emulator->WaitFor([&] { return Client().telnet.find(row.sent, before) != std::string::npos; }, 30000))
        << testing::PrintToString(Client().telnet.substr(before));
    if (!row.parameters.empty()) {
      ASSERT_TRUE(Emulator->WaitFor([&] { return Client().sessionSets.size() > sets; }, 30000));
      EXPECT_EQ(row.parameters, Client().sessionSets.back());
    }
  }
  // The negotiation trace switch flips with each command.
  const int shown = win->Comm().Session().GetSessionFlag();
  frame->SendCmd(496, 0);
  EXPECT_EQ(!shown, win->Comm().Session().GetSessionFlag() != 0);
  frame->SendCmd(496, 0);
  EXPECT_EQ(shown != 0, win->Comm().Session().GetSessionFlag() != 0);
}

// Node B: the channel's connection closes, the channel keeps node B as its
// node and connects to it, and a command goes out there; then node A again.
// The nodes answer on the telnet port, where a second emulator listens.
TEST_F(DispatchLive, TheNodeCommandsSwitchTheChannelsNode) {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  TMmlEmulator nodes(options);
  nodes.AddCommand("EXA", {"EXECUTED"}, false);
  // Another test run on this machine may hold the port for a while.
  int port = 0;
  for (DWORD start = GetTickCount(); (port = nodes.Start(23)) == 0 && GetTickCount() - start < 180000;) Sleep(500);
  ASSERT_EQ(23, port) << "the nodes' emulator on port 23";
  TIOWin* win = Open(ChannelFile("nodes.chn", "NODES", 2));
  ASSERT_TRUE(win);
  ASSERT_EQ(7, win->Link().DriverType());
  const int earlier = Emulator->ClientCount();
  ASSERT_EQ(1, win->Ports().OpenPort(nullptr, 0));
  // The port is open on this side before the emulator has taken the
  // connection in.
  ASSERT_TRUE(PumpUntil([&] { return (client = Emulator->ClientCount()) > earlier && Client().connected; }, 90000));
  const struct {
    int command, node;
    const char* line;
  } rows[] = {{249, 3, "## Connecting to node B..."}, {248, 2, "## Connecting to node A..."}};
  TMmlEmulator* before = Emulator;
  for (const auto& row : rows) {
    const int old = client;
    const int next = nodes.ClientCount() + 1;
    frame->SendCmd(row.command, 0);
    EXPECT_EQ(row.node, GetNodeSelection(win->NcChannel())) << row.line;
    EXPECT_TRUE(HasLine(win, row.line));
    EXPECT_TRUE(before->WaitFor([&] { return !before->Client(old).connected; }, 30000))
        << "the old connection closed: " << row.line;
    ASSERT_TRUE(PumpUntil([&] { return nodes.Client(next).connected; }, 60000))
        << "the new node's connection: " << row.line;
    before = &nodes;
    client = next;
    EXPECT_TRUE(win->StateFlags() & CHS_PORT_OPEN) << row.line;
    ASSERT_TRUE(PumpUntil(
        [&] {
          if (win->Comm().CommState() == 2) win->Receive();
          return win->promptState == 2;
        },
        60000))
        << "the new node's prompt: " << row.line;
    ASSERT_EQ(1, frame->SendToActiveChannel("EXA;", 9, 1));
    EXPECT_TRUE(PumpUntil(
        [&] {
          if (win->Comm().CommState() == 2) win->Receive();
          const std::vector<std::string> commands = nodes.Client(client).commands;
          return std::find(commands.begin(), commands.end(), "EXA;") != commands.end();
        },
        60000))
        << "a command on the new connection: " << row.line;
  }
}

// Clone: a copy of the active channel's file, opened in a window of its own.
TEST_F(DispatchLive, CloneOpensACopyOfTheChannel) {
  const std::string path = ChannelFile("clone.chn", "CLONE");
  TIOWin* win = Open(path);
  ASSERT_TRUE(win);
  const int number = win->Number();
  frame->SendCmd(CmChannelClone, 0);
  TIOWin* copy = frame->GetChannel(0);
  ASSERT_TRUE(copy && copy != win) << "the copy is the active channel";
  EXPECT_NE(number, copy->Number());
  EXPECT_EQ(2, frame->OpenChannelCount());
  char file[MAX_PATH] = "";
  Nc.GetChannelProp(copy->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
  EXPECT_STRCASENE(path.c_str(), file);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file)) << file;
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "the original stays";
}

// Close from the menu: the connected channel's port closes at the exchange
// and its window and number go. (The frame is hidden, so the window does
// not ask first.)
TEST_F(DispatchLive, CloseClosesTheConnectedChannel) {
  TIOWin* win = Connected("close.chn", "CLOSE");
  ASSERT_TRUE(win);
  const unsigned number = (unsigned)win->Number();
  frame->SetActiveWindowType(1, (int)number);
  EXPECT_TRUE(MenuEnabled(CmCloseChannel));
  frame->SendCmd(CmCloseChannel, 0);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChannel(number) == nullptr; }, 60000));
  EXPECT_EQ(nullptr, frame->GetChannel(0));
  EXPECT_EQ(0, frame->OpenChannelCount());
  EXPECT_TRUE(Emulator->WaitFor([&] { return !Client().connected; }, 30000)) << "the port closed";
}

// The stop key while a transmission runs pauses it through its control
// dialog; when none runs it releases the channel.
TEST_F(DispatchLive, TheStopKeyPausesARunningTransmission) {
  TIOWin* win = Open(ChannelFile("stop.chn", "STOP"));
  ASSERT_TRUE(win);
  // Not connected: the transmission waits for the prompt.
  std::string file = WriteBenchFile(folder, "wait.txt", "EXA:N=1;\r\nEXA:N=2;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_EQ(1, win->TransmissionState());
  frame->SendCmd(CmIdmStopTrm, 0);
  EXPECT_TRUE(PumpUntil([&] { return win->TransmissionState() == 2; }, 30000)) << win->TransmissionState();
}

// A change of the system clock reaches every open channel (an open daily
// log moves to the file of the day it now is) and then the scheduler.
TEST_F(DispatchLive, ATimeChangeReachesEveryChannel) {
  std::string daily = folder + "\\daily";
  CreateDirectoryA(daily.c_str(), nullptr);
  ASSERT_TRUE(SetDirSetting(daily.c_str(), 3));
  TIOWin* one = Open(ChannelFile("time1.chn", "TIMEONE"));
  ASSERT_TRUE(one);
  TIOWin* two = Open(ChannelFile("time2.chn", "TIMETWO"));
  ASSERT_TRUE(two);
  ClockDay = 16;
  for (TIOWin* win : {one, two}) {
    win->Logs().SetClock(TestClock);
    ASSERT_EQ(1, win->Logs().OpenToday());
    EXPECT_NE(std::string::npos, win->Logs().DailyName().find("20261216")) << win->Logs().DailyName();
  }
  ClockDay = 17;
  TestParts().calls.clear();
  frame->SendCmd(CmTimeChanged, 0);
  for (TIOWin* win : {one, two}) {
    EXPECT_NE(std::string::npos, win->Logs().DailyName().find("20261217")) << win->Logs().DailyName();
    win->Logs().Close(TChannelLogs::All);
  }
  EXPECT_TRUE(TestParts().Called("SchedulerTimerStep"));
}

// The file view button shows the pane beside the MDI client with its
// splitter; a drag of the splitter widens the pane and moves the splitter
// and the client's edge by as much.
TEST_F(DispatchLive, TheFileViewAndItsSplitter) {
  // The start showed it: closed, it is made again.
  if (frame->fileViewWnd) SendMessageA(frame->fileViewWnd, WM_CLOSE, 0, 0);
  PumpPending();
  ASSERT_EQ(nullptr, frame->fileViewWnd);
  ASSERT_EQ(nullptr, frame->splitterWnd);
  frame->SendCmd(CmTreeBut, 0);
  ASSERT_TRUE(frame->fileViewWnd && IsWindow(frame->fileViewWnd));
  ASSERT_TRUE(frame->splitterWnd && IsWindow(frame->splitterWnd));
  HWND client = frame->ClientHandle();
  RECT pane = InFrame(frame->Handle(), frame->fileViewWnd);
  RECT bar = InFrame(frame->Handle(), frame->splitterWnd);
  RECT mdi = InFrame(frame->Handle(), client);
  const int width = pane.right - pane.left;
  EXPECT_EQ(width + 2, bar.left);
  EXPECT_EQ(width + 8, mdi.left);
  // A second press activates the pane: still one.
  HWND shown = frame->fileViewWnd;
  frame->SendCmd(CmTreeBut, 0);
  EXPECT_EQ(shown, frame->fileViewWnd);

  struct Drag {
    int to;  // the release point in the splitter's client coordinates
    int moved;
  } drags[] = {{40, 40}, {-25, -25}, {-5000, -(width + 15)}};
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.to);
    RECT before = InFrame(frame->Handle(), frame->fileViewWnd);
    RECT barBefore = InFrame(frame->Handle(), frame->splitterWnd);
    RECT mdiBefore = InFrame(frame->Handle(), client);
    SendMessageA(frame->splitterWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
    SendMessageA(frame->splitterWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((WORD)(short)drag.to, 5));
    SendMessageA(frame->splitterWnd, WM_LBUTTONUP, 0, MAKELPARAM((WORD)(short)drag.to, 5));
    RECT after = InFrame(frame->Handle(), frame->fileViewWnd);
    RECT barAfter = InFrame(frame->Handle(), frame->splitterWnd);
    RECT mdiAfter = InFrame(frame->Handle(), client);
    EXPECT_EQ(before.right + drag.moved, after.right);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(barBefore.left + drag.moved, barAfter.left);
    EXPECT_EQ(barBefore.right - barBefore.left, barAfter.right - barAfter.left);
    EXPECT_EQ(mdiBefore.left + drag.moved, mdiAfter.left);
    EXPECT_EQ(mdiBefore.right, mdiAfter.right);
  }
  // The pane keeps its width when the frame lays itself out again.
  RECT kept = InFrame(frame->Handle(), frame->fileViewWnd);
  TRect r = frame->ClientRect();
  frame->LayoutFrame(r);
  RECT again = InFrame(frame->Handle(), frame->fileViewWnd);
  EXPECT_EQ(kept.right - kept.left, again.right - again.left);
}

// Save all writes every modified command file that has a name; a new file
// without one stays unsaved and the files not changed are not written.
TEST_F(DispatchLive, SaveAllWritesTheModifiedNamedCommandFiles) {
  const std::string changed = WriteBenchFile(folder, "changed.cmd", "EXA:N=1;\r\n");
  const std::string kept = WriteBenchFile(folder, "kept.cmd", "EXA:N=2;\r\n");
  ASSERT_EQ(1, frame->OpenCmdFile(changed.c_str(), 0, nullptr, 1, 0));
  TCFWin* one = frame->FindCmdFileWin(changed.c_str());
  ASSERT_EQ(1, frame->OpenCmdFile(kept.c_str(), 0, nullptr, 1, 0));
  TCFWin* two = frame->FindCmdFileWin(kept.c_str());
  TCFWin* unnamed = frame->NewWindow(nullptr, nullptr, 0);
  ASSERT_TRUE(one && two && unnamed);
  ASSERT_TRUE(one->InsertText("EXA:N=3;"));
  ASSERT_TRUE(unnamed->InsertText("EXA:N=4;"));
  ASSERT_TRUE(one->Modified());
  FILETIME before = {};
  HANDLE h = CreateFileA(kept.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &before);
  CloseHandle(h);
  Sleep(20);
  frame->SendCmd(CmSaveAll, 0);
  EXPECT_NE(std::string::npos, ReadFileBytes(changed).find("EXA:N=3;")) << ReadFileBytes(changed);
  EXPECT_FALSE(one->Modified());
  EXPECT_TRUE(unnamed->Modified()) << "no name: not saved";
  EXPECT_EQ("EXA:N=2;\r\n", ReadFileBytes(kept));
  FILETIME after = {};
  h = CreateFileA(kept.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &after);
  CloseHandle(h);
  EXPECT_EQ(0, CompareFileTime(&before, &after)) << "an unchanged file is not written";
  unnamed->Modified(0);
}

// The command-file button: the current command file comes into focus from
// another window; from a command file the one longest out of focus does.
TEST_F(DispatchLive, TheCommandFileButtonCyclesTheCommandFiles) {
  HWND client = frame->ClientHandle();
  auto active = [&] { return (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0); };
  const std::string a = WriteBenchFile(folder, "a.cmd", "EXA:N=1;\r\n");
  const std::string b = WriteBenchFile(folder, "b.cmd", "EXA:N=2;\r\n");
  ASSERT_EQ(1, frame->OpenCmdFile(a.c_str(), 0, nullptr, 1, 0));
  ASSERT_EQ(1, frame->OpenCmdFile(b.c_str(), 0, nullptr, 1, 0));
  TCFWin* winA = frame->FindCmdFileWin(a.c_str());
  TCFWin* winB = frame->FindCmdFileWin(b.c_str());
  ASSERT_TRUE(winA && winB);
  ASSERT_EQ(winB->Handle(), active());
  frame->SetActiveWindowType(3, 0);
  ASSERT_TRUE(CurrentCmdWin);
  frame->SendCmd(CmCmdFile, 0);
  EXPECT_EQ(winA->Handle(), active()) << "the one longest out of focus";
  frame->SendCmd(CmCmdFile, 0);
  EXPECT_EQ(winB->Handle(), active());
  // From a channel window: the current command file.
  TIOWin* win = Open(ChannelFile("cmdfile.chn", "CMDFILE"));
  ASSERT_TRUE(win);
  ASSERT_EQ(win->Handle(), active());
  frame->SetActiveWindowType(1, win->Number());
  TCFWin* current = CurrentCmdWin;
  ASSERT_TRUE(current);
  frame->SendCmd(CmCmdFile, 0);
  EXPECT_EQ(current->Handle(), active());

}

// Open and New bring up the naming module's own sheets; cancelled, they
// open nothing.
TEST_F(DispatchLive, OpenAndNewShowTheChannelSheetsAndCancelOpensNothing) {
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  for (int id : {(int)CmOpenChannel, (int)CmOpenChannelKey, (int)CmChannelNew}) {
    SCOPED_TRACE(id);
    DialogAnswerer cancel({}, IDCANCEL);
    EXPECT_EQ(0, frame->Command(id, 0));
    EXPECT_FALSE(cancel.SeenBoxes().empty()) << "a sheet was shown";
    EXPECT_EQ(0, frame->OpenChannelCount());
  }
}

}  // namespace
