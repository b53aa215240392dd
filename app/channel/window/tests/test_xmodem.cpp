// X-modem transfers of a channel window against the exchange emulator's
// X-modem peer over a socket, and the script commands of plug-ins.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/engine/tests/enginebench.h"
#include "cfwin.h"
#include "framefakes.h"
#include "document.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "shotcase.h"
#include "transmit.h"
#include "xmodem.h"

namespace {

std::string Bytes(size_t n, int first = 1) {
  std::string data;
  for (size_t i = 0; i < n; ++i) data += (char)(1 + (first + i) % 250);
  return data;
}

class XModemTest : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("xmchn", "xmodem", "xm"); }
  void TearDown() override { StopBench(); }

  void Connect() { Connect(link); }
  void Connect(TXModemSocketLink& to) {
    // The new connection's own prompt, not the last one's.
    win->promptState = 0;
    TEmulatorChannelTest::Connect(to);
    client = LastClient();
    EarlierConnectionsClosed();
  }

  // The peer's transfer goes to every connection in session: an earlier
  // test's connection must have closed.
  void EarlierConnectionsClosed() {
    ASSERT_TRUE(Emulator->WaitFor(
        [&] {
          std::vector<TMmlClientLog> logs = Emulator->Clients();
          for (size_t i = 0; i + 1 < logs.size(); ++i)
            if (logs[i].connected) return false;
          return true;
        },
        60000))
        << "earlier connections closed";
  }

  std::string Write(const char* name, const std::string& text) { return WriteBenchFile(folder, name, text); }

  TMmlXModemLog PeerLog() { return Emulator->Client(client).xmodem; }

  // Reads until the transfer has ended and the peer has finished.
  bool Ended() {
    return ReadUntil([&] {
      TXModemDlg* dlg = win->ScriptUi().XModemDlg();
      return dlg && !dlg->IsActive() && PeerLog().finished;
    });
  }

  TMmlXModemPlan Plan(bool peerSends) {
    TMmlXModemPlan plan;
    plan.send = peerSends;
    // No resends of the peer's own: each NAK and block is the test's.
    plan.timeoutMs = 120000;
    return plan;
  }

  std::vector<std::string> Events(int event) {
    std::vector<std::string> out;
    for (const auto& e : win->Engine().transmit.Dialog().TransmitDlgEvents())
      if (e.event == event) out.push_back(e.message);
    return out;
  }

  TXModemSocketLink link;
  int client = 0;
};

// The engine alone against the emulator's X-modem peer: no window and no
// frame; a recording observer stands for the dialog, and the bench's view
// hands the reads of a running transfer to it as the window does.
class XModemEngineTest : public XModemTest {
 protected:
  void SetUp() override {
    folder = NewTestFolder("xmengine");
    ASSERT_FALSE(folder.empty());
    road.reset(new TEngineBench(1, folder));
    road->engine.xmodem.SetObserver(&record);
  }
  void TearDown() override { road.reset(); }

  void Connect() {
    ASSERT_TRUE(road->Connect(link, Emulator->Port())) << "first prompt";
    client = LastClient();
    EarlierConnectionsClosed();
  }
  // The transfer's clock ticks each second, as the window's timer makes it.
  bool ReadUntil(const std::function<bool()>& condition) {
    return road->ReadUntil(condition, 60000, [&] { Transfer().Tick(); });
  }
  // Starts the transfer as the window's command does.
  int Start(const std::string& path, int send) {
    if (!Transfer().Prepare(path.c_str(), send)) return 0;
    Transfer().Begin();
    return 1;
  }
  // Reads until the transfer has ended and the peer has finished.
  bool Ended() { return ReadUntil([&] { return !Transfer().IsActive() && PeerLog().finished; }); }
  TXModemTransfer& Transfer() { return road->engine.xmodem; }

  TXModemRecord record;
  std::unique_ptr<TEngineBench> road;
};

// ------------------------------------------------------------ sending

TEST_F(XModemTest, A129ByteFileGoesAsTwoBlocksPaddedWithZeros) {
  Connect();
  std::string data = Bytes(129);
  std::string path = Write("out129.bin", data);
  ASSERT_EQ(1, win->Engine().xmodem.GetXModemState());
  ASSERT_EQ(1, win->ScriptUi().StartXModem(path.c_str(), 1, 0));
  ASSERT_TRUE(win->ScriptUi().XModemDlg());
  EXPECT_EQ(TXModemDlg::Waiting, win->ScriptUi().XModemDlg()->GetState());
  EXPECT_EQ(3, win->Engine().xmodem.GetXModemState()) << "a transfer runs";
  EXPECT_EQ(2, win->ScriptUi().XModemDlg()->Blocks());
  ASSERT_EQ(1, Emulator->StartXModem(Plan(false)));
  ASSERT_TRUE(Ended());
  TMmlXModemLog log = PeerLog();
  EXPECT_TRUE(log.completed) << log.failure;
  EXPECT_EQ(2, log.blocks);
  EXPECT_EQ(data + std::string(127, '\0'), log.data);
  EXPECT_EQ(TXModemDlg::Ready, win->ScriptUi().XModemDlg()->GetState());
  EXPECT_STREQ("ready", win->ScriptUi().XModemDlg()->StatusText());
  EXPECT_EQ(1, win->Engine().xmodem.GetXModemState()) << "the transfer is over";
  // The channel reads text again: the prompt after the transfer.
  EXPECT_TRUE(ReadUntil([&] { return win->promptState == 2; }));
}

TEST_F(XModemTest, AnEmptyFileIsRefused) {
  TEngineBench alone(2, folder);
  TScriptedLink peer;
  alone.Attach(&peer);
  TXModemTransfer& transfer = alone.engine.xmodem;
  TXModemRecord record;
  transfer.SetObserver(&record);
  std::string path = Write("empty.bin", "");
  EXPECT_EQ(0, transfer.Prepare(path.c_str(), 1));
  EXPECT_EQ(0, record.changes) << "nothing to show";
  EXPECT_EQ(0, transfer.IsActive());
  EXPECT_TRUE(alone.port.changes.empty());
  EXPECT_TRUE(DeleteFileA(path.c_str())) << "the refused file is closed";
  EXPECT_EQ(0, transfer.Prepare((folder + "\\missing.bin").c_str(), 1));
  EXPECT_EQ("", peer.written);
  // The window makes no dialog for a refused file.
  path = Write("empty.bin", "");
  EXPECT_EQ(0, win->ScriptUi().StartXModem(path.c_str(), 1, 0));
  EXPECT_EQ(nullptr, win->ScriptUi().XModemDlg());
  EXPECT_EQ(0, win->Engine().xmodem.GetXModemState() & 2);
}

TEST_F(XModemTest, Block256GoesAsNumberZeroWithComplement255) {
  TEngineBench alone(2, folder);
  TScriptedLink peer;
  std::vector<std::string> blocks;
  peer.answer = [&](const std::string& bytes) {
    if (bytes.size() == TXModemDlg::BlockSize) blocks.push_back(bytes);
    return std::string(1, (char)XM_ACK);
  };
  alone.Attach(&peer);
  TXModemTransfer& transfer = alone.engine.xmodem;
  std::string data = Bytes(256 * 128 + 1);
  std::string path = Write("out257.bin", data);
  ASSERT_EQ(1, transfer.Prepare(path.c_str(), 1));
  transfer.Begin();
  peer.incoming = std::string(1, (char)XM_NAK);
  char refusal[64];
  for (int i = 0; i < 300 && transfer.IsActive(); ++i) transfer.Receive(refusal, sizeof refusal);
  ASSERT_EQ(TXModemDlg::Ready, transfer.Progress().GetState());
  ASSERT_EQ(257u, blocks.size());
  const struct {
    int block;
    unsigned char number, complement;
  } rows[] = {{1, 1, 254}, {255, 255, 0}, {256, 0, 255}, {257, 1, 254}};
  for (const auto& row : rows) {
    const std::string& b = blocks[row.block - 1];
    EXPECT_EQ(XM_SOH, b[0]) << row.block;
    EXPECT_EQ(row.number, (unsigned char)b[1]) << row.block;
    EXPECT_EQ(row.complement, (unsigned char)b[2]) << row.block;
    unsigned sum = 0;
    for (int i = 3; i < 131; ++i) sum += (unsigned char)b[i];
    EXPECT_EQ((unsigned char)sum, (unsigned char)b[131]) << row.block;
    EXPECT_EQ(data.substr((row.block - 1) * 128, 128), b.substr(3, 128).substr(0, row.block == 257 ? 1 : 128));
  }
  EXPECT_EQ(std::string(1, (char)XM_EOT), peer.written.substr(peer.written.size() - 1));
}

// ---------------------------------------------------------- receiving

TEST_F(XModemEngineTest, ReceivingWritesEveryBlockWhole) {
  Connect();
  std::string data = Bytes(200, 7);
  TMmlXModemPlan plan = Plan(true);
  plan.data = data;
  ASSERT_EQ(1, Emulator->StartXModem(plan));
  std::string path = folder + "\\in200.bin";
  ASSERT_EQ(1, Start(path, 0));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(TXModemDlg::Ready, Transfer().Progress().GetState());
  EXPECT_TRUE(PeerLog().completed) << PeerLog().failure;
  std::string got = ReadFileBytes(path);
  ASSERT_EQ(256u, got.size()) << "two whole blocks, padding included";
  EXPECT_EQ(data, got.substr(0, 200));
}

// ------------------------------------------------------------- faults

// A transfer that ends on a fault of the peer. Each row has an engine and a
// connection of its own: an engine attached to a new socket would carry the
// last connection's prompt line on, and the new prompt joins that line.
struct TXModemFault {
  const char* name;
  bool peerSends;
  int badBlock, outOfSequence, cancel;
  const char* refusal;
  int state, error;
  const char* text;
  int naks;  // the peer's NAKs (or resends asked for) after the first
  int written;  // receiving: the file's bytes at the end; -1 not read
};

void PrintTo(const TXModemFault& row, std::ostream* out) { *out << row.name; }

const TXModemFault kFaults[] = {
    // Sending. Five NAKs in a row for block 2: it went out five times.
    {"FiveNaks", false, 2, 0, 0, "", TXModemDlg::Failed, TXModemDlg::TooManyRetries, "too many retries", 5, -1},
    {"NotAccepted", false, 0, 0, 0, "NOT ACCEPTED\r\n", TXModemDlg::Aborted, TXModemDlg::NoError, "no errors", 0, -1},
    // The receiver's CAN is no answer a sender knows.
    {"SendCancelled", false, 0, 0, 2, "", TXModemDlg::Failed, TXModemDlg::BadCharacter, "bad character received", 0,
     -1},
    // Receiving: block 1 was written whole before the fault.
    {"Block3For2", true, 0, 2, 0, "", TXModemDlg::Failed, TXModemDlg::BadSequence, "incorrect block sequence", 0, 128},
    // Six checksum faults: the first five are answered with NAK.
    {"SixChecksums", true, 1, 0, 0, "", TXModemDlg::Failed, TXModemDlg::TooManyRetries, "too many retries", 5, 0},
    {"ReceiveCancelled", true, 0, 0, 2, "", TXModemDlg::Aborted, TXModemDlg::NoError, "no errors", 0, -1},
};

class XModemFaultTest : public XModemEngineTest, public ::testing::WithParamInterface<TXModemFault> {};

TEST_P(XModemFaultTest, EndsTheTransfer) {
  const TXModemFault& row = GetParam();
  Connect();
  TMmlXModemPlan plan = Plan(row.peerSends);
  plan.data = Bytes(400);
  plan.badBlock = row.badBlock;
  plan.badTimes = -1;
  plan.outOfSequenceBlock = row.outOfSequence;
  plan.cancelBlock = row.cancel;
  plan.refusal = row.refusal;
  std::string path = row.peerSends ? folder + "\\fault.bin" : Write("out300.bin", Bytes(300));
  ASSERT_EQ(1, Start(path, row.peerSends ? 0 : 1));
  ASSERT_EQ(1, Emulator->StartXModem(plan));
  ASSERT_TRUE(ReadUntil([&] { return !Transfer().IsActive(); }));
  EXPECT_EQ(row.state, Transfer().Progress().GetState());
  EXPECT_EQ(row.error, Transfer().Progress().GetError());
  EXPECT_STREQ(row.text, TXModemDlg::ErrorText(Transfer().Progress().GetError()));
  EXPECT_EQ(std::vector<int>{0}, record.ends) << "the transfer is over";
  if (row.naks) {
    EXPECT_TRUE(Emulator->WaitFor([&] { return PeerLog().naks >= row.naks; }, 60000));
    EXPECT_EQ(row.naks, PeerLog().naks);
    EXPECT_EQ(row.badBlock - 1, PeerLog().blocks) << "the blocks before the faulty one";
  }
  if (row.refusal[0]) {
    // The refusal reaches the output as received text, on the prompt's line.
    std::string promptLine = Emulator->Options().prompt + "NOT ACCEPTED";
    EXPECT_TRUE(ReadUntil([&] { return road->view.Find(promptLine) >= 0; }))
        << road->view.Line(-2) << "|" << road->view.Line(-1);
  }
  if (row.written >= 0) {
    EXPECT_EQ((size_t)row.written, ReadFileBytes(path).size());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, XModemFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<TXModemFault>& info) { return info.param.name; });

// ------------------------------------------------------------ waiting

TEST_F(XModemTest, SixtySecondsOfSilenceTimeOut) {
  for (int send : {0, 1}) {
    TEngineBench alone(2, folder);
    TScriptedLink peer;
    alone.Attach(&peer);
    TXModemTransfer& transfer = alone.engine.xmodem;
    TXModemRecord record;
    transfer.SetObserver(&record);
    std::string path = send ? Write("quiet.bin", Bytes(10)) : folder + "\\quiet.in";
    ASSERT_EQ(1, transfer.Prepare(path.c_str(), send));
    transfer.Begin();
    for (int second = 1; second < 60; ++second) transfer.Tick();
    EXPECT_EQ(TXModemDlg::Waiting, transfer.Progress().GetState()) << send;
    EXPECT_EQ(59, transfer.Progress().Waited());
    EXPECT_TRUE(record.ends.empty()) << send;
    transfer.Tick();
    EXPECT_EQ(TXModemDlg::TimedOut, transfer.Progress().GetState()) << send;
    EXPECT_STREQ("timeout", transfer.Progress().StatusText());
    EXPECT_EQ(0, transfer.IsActive());
    EXPECT_EQ(std::vector<int>{0}, record.ends) << send;
    EXPECT_EQ(PORT_CONNECTED, alone.port.state) << send;
    // A receiver asks again every ten seconds: at the start, 10, ..., 50.
    EXPECT_EQ(send ? 0u : 6u, (size_t)std::count(peer.written.begin(), peer.written.end(), (char)XM_NAK)) << send;
  }
  // In the window the one-second timer is the transfer's clock.
  TScriptedLink peer;
  Attach(&peer);
  ASSERT_EQ(1, win->ScriptUi().StartXModem((folder + "\\window.in").c_str(), 0, 0));
  for (int second = 1; second <= 60; ++second) win->Timer(33);
  EXPECT_EQ(TXModemDlg::TimedOut, win->ScriptUi().XModemDlg()->GetState());
  EXPECT_EQ(1, win->Engine().xmodem.GetXModemState());
  win->SetTargetLink(nullptr);
}

// ----------------------------------------------------------- the menu

TEST_F(XModemTest, ReceivingIntoAnExistingFileAsksFirst) {
  TScriptedLink peer;
  Attach(&peer);
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  const struct {
    int answer;
    int started;
  } rows[] = {{IDCANCEL, 0}, {7, 0}, {6, 1}};
  for (const auto& row : rows) {
    std::string path = Write("exists.bin", "old contents");
    DialogAnswerer::Answer file = {IDOK, "", {{IDC_XMODEM_NAME, path}}, {{IDC_XMODEM_RECEIVE, true}}};
    DialogAnswerer answerer({file, {row.answer}}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(1, win->ScriptUi().CmdXModem()) << row.answer;
    // The transfer's own dialog may be the third the answerer saw.
    ASSERT_LE(2u, answerer.Used()) << row.answer;
    EXPECT_NE(std::string::npos, answerer.Texts()[1].find("File '" + path + "' already exists. Overwrite?"))
        << answerer.Texts()[1];
    EXPECT_EQ(row.started, win->ScriptUi().XModemDlg() && win->ScriptUi().XModemDlg()->IsActive()) << row.answer;
    EXPECT_EQ(row.started ? "" : "old contents", ReadFileBytes(path)) << row.answer;
    if (row.answer == 7) {
      // No: the menu command comes again for another file.
      MSG msg;
      bool again = false;
      while (PeekMessageA(&msg, frame->Handle(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
        again = again || LOWORD(msg.wParam) == 336;
      EXPECT_TRUE(again);
    }
  }
  if (win->ScriptUi().XModemDlg()) win->ScriptUi().XModemDlg()->Command(IDC_XMODEM_ABORT, 0);
  EXPECT_EQ(nullptr, win->ScriptUi().XModemDlg());
  ShowWindow(frame->Handle(), SW_HIDE);
  win->SetTargetLink(nullptr);
}

// --------------------------------------------------- script commands

// The table's requests are the engine's (channel/engine/tests/
// test_scriptcommands.cpp); these run through the window, its dialogs and
// the frame.

TEST_F(XModemTest, ScriptTransferPausesTheTransmissionUntilItIsReady) {
  Connect();
  std::string path = Write("script.bin", Bytes(100));
  ASSERT_TRUE(win->TransmitControl().ShowTransmitDlg());
  win->Engine().transmit.Dialog().UpdateTransmitDlg(1, 0, nullptr);
  ASSERT_EQ(1, win->TransmitControl().TransmitDlgState());
  // Not while a transfer runs, nor on a target without X-modem.
  link.caps = 0;
  EXPECT_EQ(0, win->Engine().script.ScriptCommand(8, 0, (void*)path.c_str()));
  link.caps = 0x10000;
  ASSERT_EQ(1, win->ScriptUi().StartXModem(path.c_str(), 1, 0));
  EXPECT_EQ(0, win->Engine().script.ScriptCommand(7, 0, (void*)(folder + "\\x.in").c_str()));
  EXPECT_EQ(1, win->TransmitControl().TransmitDlgState()) << "the transmission goes on";
  EXPECT_TRUE(Events(8).empty());
  win->ScriptUi().XModemDlg()->Command(IDC_XMODEM_ABORT, 0);
  ASSERT_EQ(nullptr, win->ScriptUi().XModemDlg());
  EXPECT_EQ(1, win->Engine().xmodem.GetXModemState());
  // A script's send: paused until the transfer is ready.
  ASSERT_EQ(1, win->Engine().script.ScriptCommand(8, 0, (void*)path.c_str()));
  EXPECT_EQ(std::vector<std::string>{"Paused (X-modem file transfer)"}, Events(8));
  EXPECT_EQ(2, win->TransmitControl().TransmitDlgState());
  EXPECT_EQ(1, win->Engine().script.IsWaitingForTransfer());
  ASSERT_EQ(1, Emulator->StartXModem(Plan(false)));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0, win->Engine().script.IsWaitingForTransfer());
  EXPECT_EQ(1u, Events(18).size());
  EXPECT_EQ(1, win->TransmitControl().TransmitDlgState()) << "resumed";
}

// The macro runs through the frame; the window's transmission dialog stays
// paused until the macro ends.
TEST_F(XModemTest, AScriptsMacroPausesUntilTheMacroEnds) {
  ASSERT_TRUE(win->TransmitControl().ShowTransmitDlg());
  win->Engine().transmit.Dialog().UpdateTransmitDlg(1, 0, nullptr);
  TFrameFakes macros;
  // The frame's own runner again, however the test ends.
  struct TRestore {
    TQuiskWin* frame;
    TMacroRunner* saved;
    ~TRestore() { frame->Parts().macros = saved; }
  } restore{frame, frame->Parts().macros};
  frame->Parts().macros = &macros;
  macros.answers["RunMacro"] = 1;
  macros.answers["MacroRunning"] = 1;
  ASSERT_EQ(1, win->Engine().script.ScriptCommand(61, 0, (void*)"wait.mac"));
  EXPECT_EQ((std::vector<std::string>{"RunMacro wait.mac"}), macros.calls);
  EXPECT_EQ(2, win->TransmitControl().TransmitDlgState());
  EXPECT_EQ(1, win->Engine().script.IsWaitingForMacro());
  // The window's wait timer stops with the wait.
  ASSERT_TRUE(SetTimer(win->Handle(), 34, 600000, nullptr));
  win->Engine().script.StopWaitTimer(1);
  EXPECT_FALSE(KillTimer(win->Handle(), 34)) << "the wait timer still ran";
  EXPECT_EQ(0, win->Engine().script.IsWaitingForMacro());
  EXPECT_EQ(1, win->TransmitControl().TransmitDlgState()) << "resumed";
}

SYSTEMTIME TestNow;

TEST_F(XModemTest, ClockCommandsGoOutWithTheTestsTime) {
  const struct {
    WORD year, month, day, dayOfWeek, hour, minute;
    const char* cacls;
    const char* catii;
  } rows[] = {
      {2026, 12, 16, 3, 12, 5, "CACLS:DATE=261216,TIME=1205,DAY=WED;", "CATII:DATE=2026-12-16,TIME=12-05;"},
      {2000, 1, 2, 0, 0, 0, "CACLS:DATE=000102,TIME=0000,DAY=SUN;", "CATII:DATE=2000-01-02,TIME=00-00;"},
      {2099, 7, 4, 6, 23, 59, "CACLS:DATE=990704,TIME=2359,DAY=SAT;", "CATII:DATE=2099-07-04,TIME=23-59;"},
  };
  for (const auto& row : rows) {
    SYSTEMTIME t = {};
    t.wYear = row.year, t.wMonth = row.month, t.wDay = row.day, t.wDayOfWeek = row.dayOfWeek;
    t.wHour = row.hour, t.wMinute = row.minute;
    EXPECT_EQ(row.cacls, TViewWin::ClockCommand(0, t));
    EXPECT_EQ(row.catii, TViewWin::ClockCommand(1, t));
  }
  Connect();
  TestNow = {};
  TestNow.wYear = 2026, TestNow.wMonth = 12, TestNow.wDay = 16, TestNow.wDayOfWeek = 3, TestNow.wHour = 9;
  TDeadline::Clock = [](SYSTEMTIME* now) { *now = TestNow; };
  win->Command(4365, 0);
  EXPECT_TRUE(ReadUntil([&] { return Commands(client).size() >= 1 && win->promptState == 2; }));
  win->Command(4366, 0);
  EXPECT_TRUE(ReadUntil([&] { return Commands(client).size() >= 2; }));
  TDeadline::Clock = [](SYSTEMTIME* now) { GetLocalTime(now); };
  EXPECT_EQ((std::vector<std::string>{"CACLS:DATE=261216,TIME=0900,DAY=WED;", "CATII:DATE=2026-12-16,TIME=09-00;"}),
            Commands(client));
  // Other kinds write the command into the view at the caret.
  win->InputPane()->PutClockCommand(0, "CATII:X;", 8);
  char line[100] = "";
  win->InputPane()->GetDocument()->GetLineText(win->InputPane()->CaretLine(), line);
  EXPECT_NE(nullptr, strstr(line, "CATII:X;")) << line;
}

TEST_F(XModemTest, SendFileLooksInTheLogDirectory) {
  Connect();
  char dir[260] = "";
  frame->GetDefaultDirectory(6, dir);
  ASSERT_TRUE(dir[0]);
  for (char* p = dir + 3; *p; ++p)
    if (*p == '\\') {
      *p = 0;
      CreateDirectoryA(dir, nullptr);
      *p = '\\';
    }
  CreateDirectoryA(dir, nullptr);
  std::string path = std::string(dir) + "\\only57.txt";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  fputs("EXA;\nEXB;\n", file);
  fclose(file);
  EXPECT_EQ(0, win->Engine().script.ScriptCommand(57, 0, (void*)"nowhere57.txt"));
  ASSERT_EQ(1, win->Engine().script.ScriptCommand(57, 0, (void*)"only57.txt"));
  EXPECT_TRUE(ReadUntil([&] { return Commands(client).size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXB;"}), Commands(client));
  DeleteFileA(path.c_str());
}

// The window's messages are dispatched while a file goes out: a channel
// that starts closing meanwhile ends the send after the line that went.
TEST_F(XModemTest, AClosingChannelEndsASend) {
  TScriptedLink peer;
  Attach(&peer);
  std::string path = Write("closing.txt", "EXA;\nEXB;\n");
  peer.answer = [&](const std::string&) {
    win->stateFlags |= CHS_CLOSING;
    return std::string();
  };
  EXPECT_EQ(0, win->Engine().script.SendFile(path.c_str(), 0));
  EXPECT_EQ(1, peer.writes) << "the first line only";
  EXPECT_EQ(0, win->Engine().script.IsSendingFile());
  win->stateFlags &= ~CHS_CLOSING;
  win->SetTargetLink(nullptr);
}

// The script output window is a command-file window of the frame: the
// script's lines go into it and mark it modified, a save writes its file, a
// clear empties it; once it is closed the requests give 0.
TEST_F(XModemTest, TheScriptOutputWindowTakesTheScriptsLines) {
  auto script = [&](int code, const char* text) { return win->Engine().script.ScriptCommand(code, 0, (void*)text); };
  std::string path = folder + "\\script-out.scr";
  EXPECT_EQ(0, script(52, "early")) << "no window yet";
  ASSERT_EQ(1, script(50, path.c_str()));
  HWND shown = win->ScriptUi().ScriptWindow();
  TCFWin* out = dynamic_cast<TCFWin*>(TWin::GetWin(shown));
  ASSERT_TRUE(out);
  TDocument* doc = out->GetActiveView()->GetDocument();
  auto text = [&] {
    std::string all;
    char line[256];
    for (int i = 0; i < doc->GetLineCount(); ++i)
      if (doc->GetLineText(i, line)) all += std::string(line) + "|";
    return all;
  };
  out->Modified(0);
  EXPECT_EQ(1, script(52, "first"));
  EXPECT_EQ(1, script(52, "second"));
  EXPECT_NE(std::string::npos, text().find("first|second|")) << text();
  EXPECT_TRUE(out->Modified());
  EXPECT_EQ(1, script(53, nullptr));
  EXPECT_NE(std::string::npos, ReadFileBytes(path).find("second")) << ReadFileBytes(path);
  EXPECT_EQ(1, script(51, nullptr));
  EXPECT_EQ(std::string::npos, text().find("first")) << text();
  out->Modified(0);
  DestroyWindow(shown);
  for (int code : {51, 52, 53}) EXPECT_EQ(0, script(code, "x")) << code;
}

TEST_F(XModemTest, APluginsScriptCommandsReachItsChannel) {
  ASSERT_NE(nullptr, LoadPlugin(Bin("app_testplugin_a.dll").c_str()));
  typedef int (*Command)(HWND, int, int, int, void*);
  Command command = (Command)GetProcAddress(GetModuleHandleA("app_testplugin_a.dll"), "TestScriptCommand");
  ASSERT_TRUE(command);
  // The record names the channel by its window object.
  HWND window = (HWND)static_cast<TMdiWin*>(win);
  EXPECT_EQ(1, command(window, 1, 30, 5, nullptr));
  EXPECT_EQ(1, win->Traffic().pauseError);
  EXPECT_EQ(0, command(window, 1, 99, 1, (void*)"x")) << "unknown code";
  EXPECT_EQ(0, command(win->Handle(), 1, 30, 0, nullptr)) << "not a channel window's object";
  EXPECT_EQ(1, win->Traffic().pauseError);
  // The second form serves only code 5: a transmission of the record's file.
  std::string path = Write("plug.txt", "EXA;\r\n");
  char record[524] = {};
  lstrcpynA(record + 4, path.c_str(), 260);
  lstrcpynA(record + 264, "shown.txt", 260);
  EXPECT_EQ(0, command(window, 2, 6, 0, record));
  EXPECT_EQ(nullptr, win->Engine().transmit.Transmission());
  EXPECT_EQ(1, command(window, 2, 5, 0, record));
  EXPECT_NE(0, win->TransmissionState() + (win->Engine().transmit.Transmission() != nullptr)) << win->Engine().transmit.Dialog().TransmitMessage();
}

// ------------------------------------------------------------ pictures

// The picture's dialog is shown on a real display, as the program's is.
class DialogPictures : public TShotCase, public XModemTest {};

// Not a test: the picture that scripts/dialog-shots.sh takes under Xvfb of
// the X-modem dialog while it sends, as QV_SHOT_FOLDER\xmodem-sending.bmp.
TEST_F(DialogPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  // The peer takes four blocks of thirteen, then goes quiet: the fifth is
  // on its way.
  TScriptedLink peer;
  int blocks = 0;
  peer.answer = [&](const std::string& bytes) {
    bool block = bytes.size() == TXModemDlg::BlockSize;
    return block && ++blocks <= 4 ? std::string(1, (char)XM_ACK) : std::string();
  };
  Attach(&peer);
  std::string path = Write("daily-report.bin", Bytes(12 * 128 + 40));
  ASSERT_EQ(1, win->ScriptUi().StartXModem(path.c_str(), 1, 0));
  TXModemDlg* dlg = win->ScriptUi().XModemDlg();
  ASSERT_TRUE(dlg && dlg->Handle());
  peer.incoming = std::string(1, (char)XM_NAK);
  ASSERT_TRUE(ReadUntil([&] { return dlg->Block() == 5; }));
  EXPECT_EQ(TXModemDlg::Sending, dlg->GetState());
  Paint(dlg->Handle());
  Settle();
  EXPECT_TRUE(Shot(dlg->Handle(), "xmodem-sending"));
  dlg->Command(IDC_XMODEM_ABORT, 0);
  win->SetTargetLink(nullptr);
}

}  // namespace
