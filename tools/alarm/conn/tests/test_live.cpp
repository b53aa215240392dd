// The connection maintainer on real channels: telnet.prt and tgtravix.trg
// through cmdcore to the emulator. The maintainer's real ticks are dropped;
// the test sends ticks where a pause is to end.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "maintainer.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "recorder.h"
#include "settings.h"

namespace {

// A file in a folder of this run.
std::string TempFile(const char* name) {
  // Being static, the folder is made on the first call only, so later calls in the same run return
  // paths in that same folder.
  static std::string folder = NewTestFolder("alarmlive");
  return folder + "\\" + name;
}

// Runs a maintainer against an emulated exchange. The order of the members matters: the recorder
// and the settings are declared before the transmitter, whose constructor is given the recorder's
// window and the address of the settings.
class Live : public ::testing::Test {
 protected:
  Live() : settings(TempFile("alarm_live.opt")), transmitter(recorder.window, "CH-LIVE", &settings) {}
  void SetUp() override {
    options.prompt = "\x03<";
    options.controlKeys = "\x04";
    options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
  }
  void Open() {
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    static std::string folder = NewTestFolder("alarmconn");
    std::string path;
    channel = SelectMmlChannel(folder, "EXCHANGE", port, &path);
    ASSERT_TRUE(channel) << path;
    maintainer.reset(new TConnectionMaintainer(channel, &transmitter, &settings, &errors));
  }
  void TearDown() override {
    // The maintainer goes first, as it was built on the channel and the transmitter. Draining
    // afterwards takes its last messages and frees the objects they carry; only then is the
    // channel deselected and the emulator stopped.
    maintainer.reset();
    recorder.Drain();
    if (channel) NCDeselectChannel(channel);
    emulator.Stop();
  }
  // The condition is checked after the message queue has been emptied, so a state that is entered
  // and left within one round goes unseen. Wait only for states that last.
  bool Reach(TConnectionState* state, DWORD ms = 60000) {
    return recorder.Until([&] { return maintainer->Current() == state; }, ms, maintainer->Window());
  }
  void Tick(int n = 1) {
    // Sent rather than posted, so each tick has been handled when the call returns, and Pump,
    // which drops queued timer messages, does not filter it.
    for (int i = 0; i < n; ++i) SendMessageA(maintainer->Window(), WM_TIMER, 0, 0);
  }
  // Ends the running pause: as many ticks as remain, and one.
  void EndPause() { Tick(maintainer->remainingSeconds + 1); }
  // Counts exact matches over the logs of all clients, so commands from before a reconnect count
  // too. Asking for two therefore means two since the emulator started, not two since the last
  // check.
  bool Typed(const std::string& command, int times = 1) {
    return emulator.WaitFor([&] {
      int seen = 0;
      for (const TMmlClientLog& client : emulator.Clients())
        for (const std::string& line : client.commands)
          if (line == command) ++seen;
      return seen >= times;
    }, 30000);
  }
  std::vector<UINT> PayloadOrder() const {
    std::vector<UINT> order;
    // Picks the alarm messages by their number range and names the load separately; state, console
    // and debug messages are left out, as their number and place are not what the order check is
    // about.
    for (const TPosted& p : recorder.posted)
      if ((p.message >= WM_ALARM_CLASSES && p.message <= WM_ADDITIONAL_ALARMS) || p.message == WM_PROCESSOR_LOAD)
        order.push_back(p.message);
    return order;
  }
  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  int port = 0;
  HCHANNEL channel = nullptr;
  TRecorder recorder;
  TSettings settings;
  TAlarmEventTransmitter transmitter;
  TRecordedErrors errors;
  std::unique_ptr<TConnectionMaintainer> maintainer;
};

TEST_F(Live, LogsOnReadsTheExchangeAndTakesSpontaneousAlarms) {
  Open();
  maintainer->Start();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_TRUE(Typed("alclp;"));
  EXPECT_TRUE(Typed("alacp;"));
  EXPECT_TRUE(Typed("ALLIP;"));
  EXPECT_TRUE(Typed("PLLDP;"));
  std::vector<UINT> expected = {WM_ALARM_CLASSES, WM_ALARM_CATEGORIES, WM_ALARM_LIST, WM_PROCESSOR_LOAD};
  EXPECT_EQ(expected, PayloadOrder()) << recorder.Dump();
  EXPECT_EQ(3, recorder.Of(WM_ALARM_CLASSES)[0].count);
  EXPECT_EQ(2, recorder.Of(WM_ALARM_CATEGORIES)[0].count);
  EXPECT_EQ((std::vector<std::string>{"17", "18"}), recorder.Of(WM_ALARM_LIST)[0].texts);
  EXPECT_EQ(12, recorder.Of(WM_PROCESSOR_LOAD)[0].count);
  EXPECT_TRUE(recorder.HasText(WM_CONSOLE_TEXT, "Alarm Category[0] = \""));
  EXPECT_TRUE(recorder.HasText(WM_STATE_CHANGED, "Active"));
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "message:SWP_PRINTOUT \""));
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "lines."));
  EXPECT_EQ(0, maintainer->retryCounter);
  // Each state armed its own timeout, in the road's order: notifications
  // the module gave while a state's entry was still running waited for it.
  std::vector<int> timeouts;
  for (const TPosted& p : recorder.Of(WM_DEBUG_MESSAGE)) {
    size_t at = p.texts[0].find("message:SetStateTimeout:");
    // The offset 24 is the length of "message:SetStateTimeout:", so atoi starts at the first digit
    // and stops at whatever follows the number.
    if (at != std::string::npos) timeouts.push_back(atoi(p.texts[0].c_str() + at + 24));
  }
  // (the channel opens released: WakeUp connects it)
  EXPECT_EQ((std::vector<int>{30, 60, 60, 30, 30, 55, 30, 30, 60}), timeouts);

  // Released, the exchange prints its alarms by itself.
  ASSERT_EQ(1, emulator.SendPrintoutText("*** ALARM 19 A3/APT \"FAN STOPPED\" A 261224 1530\n    RACK 2\nEND"));
  ASSERT_TRUE(recorder.Until([&] { return !recorder.Of(WM_ADDITIONAL_ALARMS).empty(); }, 60000, maintainer->Window()))
      << recorder.Dump();
  EXPECT_EQ("19", recorder.Of(WM_ADDITIONAL_ALARMS)[0].texts[0]);

  // The connection test: after its pause, Connect and the load again.
  EndPause();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_TRUE(Typed("PLLDP;", 2));
  EXPECT_EQ(2u, recorder.Of(WM_PROCESSOR_LOAD).size());
  EXPECT_TRUE(errors.texts.empty());

  // An update goes through Connect to the alarm list.
  maintainer->Update();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_TRUE(Typed("ALLIP;", 2));
  EXPECT_EQ(2u, recorder.Of(WM_ALARM_LIST).size());

  maintainer->Stop();
  ASSERT_TRUE(Reach(&States().Stopped));
  EXPECT_EQ("Stopped", recorder.Of(WM_STATE_CHANGED).back().texts[0]);
}

TEST_F(Live, FunctionBusyPausesAndAsksAgain) {
  Open();
  // Replaces the emulator's answer to the alarm list command before the start, so the first
  // request is already refused as busy.
  emulator.AddCommand("ALLIP", {"NOT ACCEPTED", "FUNCTION BUSY"}, false);
  maintainer->Start();
  ASSERT_TRUE(Reach(&States().ActiveFunctionBusy)) << recorder.Dump();
  EXPECT_EQ(10, maintainer->remainingSeconds);
  EXPECT_TRUE(recorder.HasText(WM_STATE_CHANGED, "Function busy - pausing"));
  emulator.AddAlarmCommands();  // the exchange is free again
  // The normal answers have to be back before this, because the end of the pause makes the
  // maintainer ask again.
  EndPause();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_TRUE(Typed("ALLIP;", 2));
  // Two requests but one list: the busy answer produced no list message.
  EXPECT_EQ(1u, recorder.Of(WM_ALARM_LIST).size());
}

TEST_F(Live, RefusedLoadSwitchesToTheKeepAliveUntilTheNextStart) {
  Open();
  emulator.AddCommand("PLLDP", {"NOT ACCEPTED", "FAULT CODE 1"}, false);
  emulator.AddCommand("IOTXP", {"CP_TELLS_ALERTDESK_IT_IS_ALIVE"});
  maintainer->Start();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  // The refusal is remembered as a missing feature and not reported as an error, which is why the
  // next connection test sends the keep-alive command instead.
  EXPECT_FALSE(maintainer->processorLoadSupported);
  EXPECT_TRUE(recorder.Of(WM_ERROR_REPORT).empty()) << recorder.Dump();
  EndPause();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_TRUE(Typed("IOTXP:CP_TELLS_ALERTDESK_IT_IS_ALIVE;"));
  // The load message is posted in both rounds although no load was ever read; the recorder accepts
  // one with a null lParam.
  EXPECT_EQ(2u, recorder.Of(WM_PROCESSOR_LOAD).size());
  EXPECT_TRUE(recorder.Of(WM_ERROR_REPORT).empty()) << recorder.Dump();
  maintainer->Stop();
  ASSERT_TRUE(Reach(&States().Stopped));
  maintainer->Start();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  // One request came from the first logon and one from this start, which shows that a start makes
  // the maintainer try the load command again.
  EXPECT_TRUE(Typed("PLLDP;", 2));
}

TEST_F(Live, LostLineRetriesAndALogonBringsTheShortPauseBack) {
  Open();
  maintainer->Start();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  // A line dropped in a printout.
  emulator.DropNextPrintout(20);
  ASSERT_EQ(1, emulator.SendPrintoutText("*** ALARM 20 A1/APT \"DOOR\" A 261224 1530\n    RACK 9\nEND"));
  ASSERT_TRUE(Reach(&States().RetryOpen)) << recorder.Dump();
  EXPECT_EQ(1, maintainer->retryCounter);
  // The first retry, hence the short pause. The logon that follows sets the counter back to 0, so
  // a later loss would begin with 35 seconds again.
  EXPECT_EQ(35, maintainer->remainingSeconds);
  EndPause();
  ASSERT_TRUE(Reach(&States().SpontanousAlarms)) << recorder.Dump();
  EXPECT_EQ(0, maintainer->retryCounter);
}

}  // namespace
