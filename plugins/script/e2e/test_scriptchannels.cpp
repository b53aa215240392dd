// A command file that moves between two real channel windows to the
// exchange emulator, each over its own socket, with the real qvscript.dll
// as their script plug-in: what each emulator connection receives shows on
// which channel every line ran and what it carried along.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "iowin.h"
#include "mmlemu.h"
#include "plugincallbacks.h"
#include "plugins.h"
#include "prefs.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "scriptswitches.h"
#include "transmit.h"

namespace {

class ScriptChannels : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("scrchans", "scriptchans", "one");
    one = win;
    ASSERT_NE(nullptr, LoadPlugin(Bin("script\\qvscript.dll").c_str()));
    frame->NotifyPlugins(QVN_CHNLNEW, static_cast<TMdiWin*>(one), one->Number());
    channelName = "two";
    two = Open("two.chn");
    ASSERT_TRUE(two);
    ASSERT_NE(one, two);
    if (!ChannelScriptPlugin(two)) frame->NotifyPlugins(QVN_CHNLNEW, static_cast<TMdiWin*>(two), two->Number());
    for (TIOWin* channel : {one, two}) {
      ASSERT_NE(nullptr, ChannelScriptPlugin(channel));
      ScriptSwitchesOff(channel);
      channel->Traffic() = TIOWin::RoadTraffic();
    }
    two->Logs().SetFolder(folder.c_str());
    ConnectChannel(one, linkOne);
    clientOne = LastClient();
    ConnectChannel(two, linkTwo);
    clientTwo = LastClient();
    ASSERT_NE(clientOne, clientTwo);
    // The files start on channel one, the active channel, as an operator
    // who started them there has it. The focus events of the windows'
    // creation may still be on their way under load.
    one->ActivateSelf();
    ASSERT_TRUE(ReadBoth([&] { return frame->GetActiveChannelNo() == one->Number(); }, 30000))
        << "channel one never became the active channel";
  }
  void TearDown() override {
    if (two) two->SetTargetLink(nullptr);
    StopBench();
  }

  void ConnectChannel(TIOWin* channel, TSocketLink& link) {
    ASSERT_TRUE(link.Open(Emulator->Port()));
    AttachConnected(channel, &link);
    ASSERT_TRUE(ReadBoth([&] { return channel->promptState == 2; })) << "first prompt";
  }
  // Reads both channels until the condition holds.
  bool ReadBoth(const std::function<bool()>& condition, DWORD timeoutMs = 60000) {
    DWORD start = GetTickCount();
    for (;;) {
      one->Receive();
      two->Receive();
      if (condition()) return true;
      if (GetTickCount() - start > timeoutMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      PumpPending();
    }
  }
  std::string Write(const char* name, const std::string& text) { return WriteBenchFile(folder, name, text); }
  // Transmits the file on channel one and waits until channel one, where
  // every file here ends, has ended it and has its prompt; channel two
  // runs nothing then (a channel the script left shows it was taken over).
  void Run(const std::string& path) {
    ASSERT_EQ(1, one->Engine().transmit.TransmitFile(path.c_str(), 1));
    ASSERT_TRUE(ReadBoth([&] {
      return one->TransmissionState() == 0 && one->promptState == 2 && two->TransmissionState() != 1;
    }, 120000)) << Panes();
  }
  std::string Panes() {
    std::string text;
    for (TIOWin* channel : {one, two}) {
      text += "--- #" + std::to_string(channel->Number()) + " transmission " +
              std::to_string(channel->TransmissionState()) + " prompt " + std::to_string(channel->promptState) + "\n";
      for (const std::string& line : PaneLines(channel)) text += line + "\n";
    }
    return text;
  }

  TIOWin* one = nullptr;
  TIOWin* two = nullptr;
  TSocketLink linkOne, linkTwo;
  int clientOne = 0, clientTwo = 0;
};

// CHANNEL moves the script with its variables and its receive action to
// channel two, OPENCHAN by name moves it back; the channel's own system
// variables follow the move.
TEST_F(ScriptChannels, ChannelAndOpenChanMoveVariablesAndReceiveActions) {
  std::string n1 = std::to_string(one->Number()), n2 = std::to_string(two->Number());
  Run(Write("moving.txt",
            "@VERBOSE\r\n@SET {V} = kept\r\n@SET {R} = 0\r\n@ONRECEIVE \"EXECUTED\" INC {R}\r\nEXA:C={_CHANNEL},N={_NAME};\r\n"
            "@CHANNEL " + n2 + "\r\nEXA:C={_CHANNEL},N={_NAME},V={V},R={R};\r\nEXB:R={R};\r\n"
            "@OPENCHAN one\r\nEXC:C={_CHANNEL},N={_NAME},V={V},R={R};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA:C=" + n1 + ",N=one;", "EXC:C=" + n1 + ",N=one,V=kept,R=3;"}),
            Commands(clientOne)) << Panes();
  EXPECT_EQ(std::vector<std::string>({"EXA:C=" + n2 + ",N=two,V=kept,R=1;", "EXB:R=2;"}), Commands(clientTwo))
      << Panes();
  EXPECT_EQ(3, two->TransmissionState()) << "taken over";
  EXPECT_EQ(nullptr, two->Engine().transmit.Transmission());
  EXPECT_NE(-1, FindPaneLine(one, "## Switched to channel " + n2)) << Panes();
  EXPECT_NE(-1, FindPaneLine(two, "## Switched to channel " + n1)) << Panes();
  for (std::string report : {"## Switched from channel " + n1, "## Switching to channel " + n1})
    EXPECT_NE(std::string::npos, Panes().find(report + "\n")) << report << "\n" << Panes();
}

// OPENCHAN of an open channel moves the script there whichever window the
// operator has active: with the preference that follows the transmission
// off, channel two stays the active one, and the variables still go with
// the lines to channel one.
TEST_F(ScriptChannels, OpenChanOfAnOpenChannelFollowsTheNameNotTheActiveWindow) {
  std::string n1 = std::to_string(one->Number()), n2 = std::to_string(two->Number());
  struct KeptSwitch {
    LONG kept = ProgramPreferences.bAutoSwitch;
    ~KeptSwitch() { ProgramPreferences.bAutoSwitch = kept; }
  } keptSwitch;
  ProgramPreferences.bAutoSwitch = 0;
  two->ActivateSelf();
  ASSERT_TRUE(ReadBoth([&] { return frame->GetActiveChannelNo() == two->Number(); }, 30000))
      << "channel two never became the active channel";
  Run(Write("active.txt", "@VERBOSE\r\n@SET {V} = kept\r\n@CHANNEL " + n2 + "\r\nEXB:V={V};\r\n@OPENCHAN one\r\n"
                          "EXC:C={_CHANNEL},V={V};\r\n"));
  EXPECT_EQ(two->Number(), frame->GetActiveChannelNo()) << "the operator's window stays";
  EXPECT_EQ(std::vector<std::string>({"EXC:C=" + n1 + ",V=kept;"}), Commands(clientOne)) << Panes();
  EXPECT_EQ(std::vector<std::string>({"EXB:V=kept;"}), Commands(clientTwo)) << Panes();
  EXPECT_NE(std::string::npos, Panes().find("## Switching to channel " + n1 + "\n")) << Panes();
  EXPECT_EQ(std::string::npos, Panes().find("unchanged")) << Panes();
}

// Channel numbers that name no channel, and the script's own channel to
// close, fail with their texts; the file goes on, on its channel.
TEST_F(ScriptChannels, BadChannelNumbersAndClosingTheOwnChannelFail) {
  std::string n1 = std::to_string(one->Number());
  struct Case {
    std::string line, message;
  } cases[] = {
      {"@CHANNEL 0", "## Incorrect channel number 0"},
      {"@CHANNEL abc", "## Incorrect channel number 'abc'"},
      {"@CHANNEL", "## Missing channel number"},
      {"@CHANNEL 5", "## Channel 5 does not exist"},
      {"@CLOSECHAN " + n1, "## Unable to close currently active channel: " + n1},
  };
  std::string file;
  for (const Case& c : cases) file += c.line + "\r\nEXA:C={_CHANNEL};\r\n";
  Run(Write("bad.txt", file));
  EXPECT_EQ(std::vector<std::string>(sizeof cases / sizeof cases[0], "EXA:C=" + n1 + ";"), Commands(clientOne))
      << Panes();
  EXPECT_TRUE(Commands(clientTwo).empty());
  for (const Case& c : cases) EXPECT_NE(-1, FindPaneLine(one, c.message)) << c.line << "\n" << Panes();
  EXPECT_TRUE(frame->GetChannel((unsigned)one->Number())) << "still open";
}

}  // namespace
