// Echo printing of a live channel to the exchange emulator: the received
// lines on the printer port, the toggle, and a printer that fails while a
// transmission runs.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apprec.h"
#include "frameprint.h"
#include "iowin.h"
#include "printjob.h"
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "roadlink.h"

namespace {

class EchoPrinting : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXA", {"EXECUTED ALPHA"}, false);
    Emulator->AddCommand("EXB", {"EXECUTED BRAVO"}, false);
    Emulator->AddCommand("EXC", {"EXECUTED CHARLIE"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    parts = TestParts().Parts();
    parts.echo = &echo;
    StartBench("echochn", "echolive", "echo", &parts);
  }
  void TearDown() override {
    StartEchoPrint(0, 0, nullptr, PrintOptions());
    StopBench();
  }
  // The frame prints directly to the port file.
  void UsePort(const std::string& port) {
    ASSERT_TRUE(WriteBytes(port, ""));
    PrintOptions settings;
    settings.SetDefaults();
    settings.Default = 0;
    settings.Direct = 1;
    settings.LeftMargin = 0;
    settings.Save();
    frame->SetPrinterText("P on " + port);
  }
  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    EXPECT_TRUE(WriteBytes(path, text));
    return path;
  }
  TFrameParts parts;
  TFrameEchoPrinter echo;
  TSocketLink link;
};

TEST_F(EchoPrinting, TheChannelsLinesGoToThePortUntilToggledOff) {
  std::string port = folder + "\\echo.prn";
  UsePort(port);
  Connect(link);
  ASSERT_EQ(1, echo.Set(1));
  EXPECT_EQ(win->Number(), EchoChannel);
  std::string path = Write("two.cmd", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 0 && FindPaneLine(win, "EXECUTED BRAVO") >= 0; }));
  ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; }));
  // Another channel active: Shift+F6 there only beeps.
  TIOWin* first = win;
  TIOWin* second = Open("echo2.chn");
  ASSERT_NE(nullptr, second);
  ASSERT_NE(first, second);
  EXPECT_EQ(0, echo.Toggle());
  EXPECT_EQ(first->Number(), EchoChannel);
  EXPECT_NE(nullptr, EchoJob);
  // Back on the echoing channel it switches echo printing off; the job ends
  // with its form feed.
  first->ActivateChild();
  PumpPending();
  ASSERT_EQ(first, frame->GetChannel(0));
  EXPECT_EQ(1, echo.Toggle());
  EXPECT_EQ(nullptr, EchoJob);
  EXPECT_EQ(0, EchoChannel);
  // The job held the port to itself until now.
  std::string printed = ReadFileBytes(port);
  EXPECT_EQ(0u, printed.find("\r")) << "the opening CR";
  EXPECT_NE(std::string::npos, printed.find("\r\nEXECUTED ALPHA\r\n")) << printed;
  EXPECT_NE(std::string::npos, printed.find("\r\nEXECUTED BRAVO\r\n")) << printed;
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ("\x0C\x0A", printed.substr(printed.size() - 2));
}

// The printer fails while a transmission runs: it pauses with the line
// kept, which goes to the printer when the transmission resumes; without
// a transmission echo printing ends.
TEST_F(EchoPrinting, AFailingPortPausesTheTransmission) {
  TFullDisk disk("echo_full");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  std::string port = disk.Path("echo.prn");
  UsePort(port);
  Connect(link);
  // Full from the start: every write fails until the disk is freed.
  ASSERT_TRUE(disk.Fill());
  ASSERT_EQ(1, echo.Set(1));
  std::string path = Write("three.cmd", "EXA;\r\nEXB;\r\nEXC;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] {
    return win->transmissionState == 2 && FindPaneLine(win, "EXECUTED ALPHA") >= 0 && win->promptState == 2;
  })) << "state " << win->transmissionState;
  // The refused line and every line after it wait, in order.
  const std::vector<std::string> kept = EchoPendingLines;
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), "EXECUTED ALPHA"));
  EXPECT_NE(nullptr, EchoJob) << "echo printing goes on";
  // Resumed while the printer still fails: paused again, nothing lost.
  win->Engine().transmit.OnTransmitControl(3);
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 2; }));
  EXPECT_EQ(kept, EchoPendingLines);
  // The printer is back: the waiting lines are printed first, then the rest.
  disk.Free();
  win->Engine().transmit.OnTransmitControl(3);
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 0 && FindPaneLine(win, "EXECUTED CHARLIE") >= 0; }));
  EXPECT_TRUE(EchoPendingLines.empty());
  ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; }));
  EXPECT_EQ(0, echo.Set(0)) << "the state afterwards: off";
  std::string printed = ReadFileBytes(port);
  std::string waited;
  for (const std::string& line : kept) waited += line + "\r\n";
  EXPECT_EQ(0u, printed.find(waited)) << "the opening CR was refused; the waiting lines come first:\n" << printed;
  EXPECT_NE(std::string::npos, printed.find("\r\nEXECUTED BRAVO\r\n")) << printed;
  EXPECT_NE(std::string::npos, printed.find("\r\nEXECUTED CHARLIE\r\n")) << printed;
}

// Echo printing to a printer that is off-line from the start: the opening
// CR fails and the error is reported; a port that is not there fails only
// at the first line, which without a transmission ends echo printing.
TEST_F(EchoPrinting, AnOfflinePrinterIsReportedAtTheStart) {
  TFullDisk disk("echo_off");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  std::string port = disk.Path("off.prn");
  UsePort(port);
  ASSERT_TRUE(disk.Fill());
  PrintOptions settings;
  settings.Load();
  EXPECT_EQ(1, win->SetEchoPrint(2, ("P on " + port).c_str(), settings));
  ASSERT_NE(nullptr, EchoJob);
  EXPECT_EQ(TPrintJob::ErrOffline, EchoJob->GetErrorId());
  disk.Free();
  EXPECT_EQ(1, win->SetEchoPrint(2, ("P on " + folder + "\\none\\x.prn").c_str(), settings));
  ASSERT_NE(nullptr, EchoJob);
  EXPECT_FALSE(EchoJob->PortOpen());
  EXPECT_EQ(1, echo.PrintLine(win->Number() + 1, "another channel's line"));
  EXPECT_EQ(0, echo.PrintLine(win->Number(), "a line"));
  EXPECT_EQ(TPrintJob::ErrPortUnavailable, EchoJob->GetErrorId());
  Connect(link);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA;", 4, 1, 0));
  ASSERT_TRUE(ReadUntil([&] { return EchoJob == nullptr; }));
  EXPECT_EQ(0, EchoChannel);
}

}  // namespace
