// The alarm source and the channel's operations on real channels: channel
// files made here reach the emulator through telnet.prt and tgtravix.trg.
#include <gtest/gtest.h>

#include "chanfixture.h"
#include "datetext.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_answer.h"

namespace {

class SourceTest : public ChannelTest {
 protected:
  void SetUp() override {
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    options.controlKeys = "\x04";
    options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    // Static, so it counts on across the tests of one run and a later test does not get the
    // channel file name of an earlier one.
    static int counter = 0;
    file = ChannelTestFolder() + "\\exchange" + std::to_string(++counter) + ".chn";
    ASSERT_TRUE(WriteMmlChannelFile(file, "EXCHANGE", port, 0));
  }
  // The channel has to go before the emulator. It belongs to the base class, so without this reset
  // the emulator, a member here, would be destroyed first, while the channel could still be
  // connected to it.
  void TearDown() override {
    channel.reset();
    emulator.Stop();
  }
  // Runs the thread's messages until the condition holds; false when the
  // time ran out.
  template <class Condition>
  bool Until(Condition condition, DWORD ms = 60000) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      // Tested after the queue is drained and before the time is checked, so the condition is
      // tried at least once, even with a limit of 0.
      if (condition()) return true;
      // The unsigned subtraction stays right when the tick counter wraps round to 0 during the
      // wait.
      if (GetTickCount() - start > ms) return false;
      // Wakes for a new message or after 20 ms, so a condition that changes without a message is
      // noticed too.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  TMmlEmulator emulator;
  int port = 0;
  std::string file;
};

TEST_F(SourceTest, OpenedByIdentifierItConnectsAndKeepsTheIdentifier) {
  ASSERT_TRUE(channel->OpenChannel(file));
  EXPECT_EQ(file, channel->ChannelIdentifier());
  EXPECT_EQ("EXCHANGE", channel->ChannelName());
  EXPECT_EQ("EXCHANGE", channel->Source()->DisplayNameForLogs());
  ASSERT_TRUE(channel->Source()->Maintainer());
  // Both name one window, so what the transmitter sends there is handled by the channel itself.
  EXPECT_EQ(channel->Window(), channel->Source()->Transmitter()->Window());
  EXPECT_FALSE(channel->BrowserReady()) << "no browser for this channel";
  EXPECT_FALSE(channel->ViewOPI(nullptr));
  EXPECT_EQ("Stopped", channel->StateText());
  channel->Start();
  ASSERT_TRUE(Until([&] { return channel->State() == CHANNEL_CONNECTED && channel->ActiveAlarms().Count() == 2; }))
      << channel->StateText();
  EXPECT_EQ(3, channel->AlarmClasses().Count());
  EXPECT_EQ((std::vector<int>{17, 18}), Numbers(channel->ActiveAlarms()));
  EXPECT_TRUE(Until([&] { return channel->LoadHistory().Count() == 12; }));
  EXPECT_TRUE(Until([&] { return channel->ConsoleLines().Count() > 0; }));
  // The operator's update: the acknowledged alarm stays acknowledged.
  channel->Acknowledge({channel->ActiveAlarms().Alarm(1)});
  channel->Update();
  ASSERT_TRUE(Until([&] { return channel->AcknowledgedAlarms().Count() == 1 && channel->ActiveAlarms().Count() == 1; }));
  EXPECT_EQ(18, channel->AcknowledgedAlarms().Alarm(0)->Number);
  EXPECT_EQ(0, channel->RememberedAcknowledgements().Count());
  channel->Stop();
  ASSERT_TRUE(Until([&] { return channel->State() == CHANNEL_STOPPED; }));
  // Sounds of alarm classes may stand in the log as well; only the lost connection's wave is ruled
  // out.
  for (const std::string& sound : Sounds()) EXPECT_NE("play " + lostWave, sound) << "an operator's stop does not sound";
  EXPECT_TRUE(errors.texts.empty());
}

// The exchange prints alarms by itself: a burst reaches the views in one
// tick and sounds once, for the lowest class.
TEST_F(SourceTest, PushedAlarmsReachTheViewsOncePerTickAndSoundOnce) {
  ASSERT_TRUE(channel->OpenChannel(file));
  channel->Start();
  // Waiting for spontaneous alarms: the exchange's prints are taken there.
  ASSERT_TRUE(Until([&] {
    // Compares addresses: the states are shared objects, so identity tells which one is current.
    return channel->Source()->Maintainer()->Current() == &States().SpontanousAlarms &&
           channel->ActiveAlarms().Count() == 2;
  }));
  // Uses up the events and sounds of the start before the view attaches, so the counts below come
  // from the three printouts alone.
  channel->NotificationTick();
  Sounds();
  TEventRecorder view;
  view.SetChannel(channel.get());
  const char* printouts[] = {"*** ALARM 19 A3/APT \"FAN STOPPED\" A 261224 1530\n    RACK 2\nEND",
                             "*** ALARM 20 A2/EXT \"DOOR OPEN\" A 261224 1531\n    SITE SOUTH\nEND",
                             "*** ALARM 21 A3/APT \"FUSE\" A 261224 1532\n    RACK 4\nEND"};
  for (const char* printout : printouts) ASSERT_EQ(1, emulator.SendPrintoutText(printout));
  ASSERT_TRUE(Until([&] { return channel->ActiveAlarms().Count() == 5; }))
      << channel->ActiveAlarms().Count() << " alarms";
  EXPECT_EQ(0, view.Times(CHANNEL_MERGED)) << "nothing before the tick";
  channel->NotificationTick();
  EXPECT_EQ(1, view.Times(CHANNEL_MERGED));
  // Alarms 19 and 21 are of class A3 and 20 is of A2, so the burst gives one sound, for class 2.
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(2)}, Sounds());
  channel->NotificationTick();
  EXPECT_EQ(1, view.Times(CHANNEL_MERGED));
  EXPECT_TRUE(Sounds().empty());
  view.SetChannel(nullptr);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(SourceTest, AFailedOrCancelledSelectionMakesNothing) {
  EXPECT_FALSE(channel->OpenChannel(ChannelTestFolder() + "\\none.chn"));
  EXPECT_EQ(nullptr, channel->Source()->Channel());
  EXPECT_EQ(nullptr, channel->Source()->Maintainer());
  EXPECT_EQ(nullptr, channel->Source()->Transmitter());
  EXPECT_EQ("<empty>", channel->Source()->DisplayNameForLogs());
  EXPECT_FALSE(channel->Source()->RequestDocumentation("A1/APT", DOCUMENTATION_INSTRUCTION));
  channel->Start();  // nothing to start
  {
    // An empty identifier brings up the selection dialog, which this object cancels. Its own block
    // ends its life right after the call.
    DialogAnswerer cancel({}, IDCANCEL);
    EXPECT_FALSE(channel->OpenChannel(""));
  }
  EXPECT_EQ(nullptr, channel->Source()->Maintainer());
  EXPECT_EQ("", channel->ChannelName());
}

TEST_F(SourceTest, OpeningAgainReleasesTheChannelHeldBefore) {
  ASSERT_TRUE(channel->OpenChannel(file));
  HCHANNEL first = channel->Source()->Channel();
  ASSERT_TRUE(channel->OpenChannel(file)) << "the first selection was released: the channel is free again";
  EXPECT_NE(nullptr, channel->Source()->Channel());
  (void)first;
  channel->Source()->Close();
  EXPECT_EQ(nullptr, channel->Source()->Channel());
  // A second source can select the same file only if the first one has really let go of it.
  TAlarmSource other(channel->Window(), "alertdesk", settings.get(), &errors);
  EXPECT_TRUE(other.Open(file)) << "closed, the channel can be selected again";
}

}  // namespace
