// The channel model without a connection: the maintainer's messages sent to
// the channel's window, the notification tick driven by the test, sounds
// read back from the sound log.
#include <gtest/gtest.h>

#include "chanfixture.h"

namespace {

typedef std::vector<int> Numbers_;

// Each row starts from active 10 (class 0), acknowledged 20 (class 1) and
// ceased empty, merges one posted alarm and ticks once.
TEST_F(ChannelTest, MergingByKind) {
  // One row is one posted alarm and the state expected after it. The class index counts from 0
  // while the sound names the class from 1, so the first row posts index 2 and expects sound "3".
  // A null sound means the tick must stay silent.
  struct Row {
    const char* name;
    int number, classIndex, kind;
    // Chooses the FullListAlarm helper, which takes no kind, so the row's kind then only feeds the
    // count of freed alarms further down.
    bool fullList;
    Numbers_ active, acknowledged, ceased, full;
    const char* sound;  // the class whose sound plays, or none
    bool postedKept;    // the posted copy went into a list
  } rows[] = {
      {"new", 30, 2, ALARM_NEW, false, {10, 30}, {20}, {}, {}, "3", true},
      {"increased, in no list", 31, 1, ALARM_INCREASED, false, {10, 31}, {20}, {}, {}, "2", true},
      {"increased, active", 10, 2, ALARM_INCREASED, false, {10}, {20}, {}, {}, "3", false},
      {"increased, acknowledged", 20, 0, ALARM_INCREASED, false, {10, 20}, {}, {}, {}, "1", false},
      {"repeated, acknowledged", 20, 2, ALARM_REPEATED, false, {10, 20}, {}, {}, {}, "3", false},
      {"decreased, acknowledged", 20, 0, ALARM_DECREASED, false, {10}, {20}, {}, {}, nullptr, false},
      {"decreased, active", 10, 1, ALARM_DECREASED, false, {10}, {20}, {}, {}, nullptr, false},
      {"decreased, in no list", 32, 1, ALARM_DECREASED, false, {10, 32}, {20}, {}, {}, "2", true},
      {"ceasing, active", 10, 2, ALARM_CEASING, false, {}, {20}, {10}, {}, nullptr, true},
      {"ceasing, acknowledged", 20, 2, ALARM_CEASING, false, {10}, {}, {20}, {}, nullptr, true},
      {"ceasing, in no list", 33, 0, ALARM_CEASING, false, {10}, {20}, {}, {}, nullptr, false},
      {"not in the exchange's list", 34, 0, ALARM_NEW, true, {10}, {20}, {}, {34}, "1", true},
      {"class 4, its sound off", 35, 3, ALARM_NEW, false, {10, 35}, {20}, {}, {}, nullptr, true},
      {"class 5, no sound file", 36, 4, ALARM_NEW, false, {10, 36}, {20}, {}, {}, nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    channel.reset(new TChannel(settings.get(), &errors));
    channel->NotificationTimer().SetEnabled(false);
    // Zeroed after the new channel has replaced the old one, so alarms freed with the old channel
    // do not count against this row.
    made = freed = 0;
    Merge({Alarm(10, 0), Alarm(20, 1)});
    channel->Acknowledge({channel->ActiveAlarms().Alarm(1)});
    channel->NotificationTick();
    // The tick above plays for the two starting alarms. Reading the log also empties it, so the
    // later comparison sees only what the posted alarm caused.
    Sounds();
    // Merge hands the pointer over. In a row with postedKept false the channel has freed it by the
    // time Merge returns, so nothing below may read through it.
    TAlarm* posted = row.fullList ? FullListAlarm(row.number, row.classIndex) : Alarm(row.number, row.classIndex, row.kind);
    posted->Header = "NEW HEADER";
    Merge({posted});
    EXPECT_EQ(row.active, Numbers(channel->ActiveAlarms()));
    EXPECT_EQ(row.acknowledged, Numbers(channel->AcknowledgedAlarms()));
    EXPECT_EQ(row.ceased, Numbers(channel->CeasedAlarms()));
    EXPECT_EQ(row.full, Numbers(channel->FullListAlarms()));
    // Every alarm made is in a list or was freed once.
    int listed = channel->ActiveAlarms().Count() + channel->AcknowledgedAlarms().Count() +
                 channel->CeasedAlarms().Count() + channel->FullListAlarms().Count();
    EXPECT_EQ(listed, Live());
    // The difference between made and listed is the number of freed alarms. "increased, active"
    // makes 3 and lists 2, so the posted copy is the 1 freed. "ceasing, active" also makes 3 and
    // lists 2, but there the stored alarm was freed and the posted one sits in the ceased list, so
    // 1 is taken off and 0 remains.
    EXPECT_EQ(row.postedKept ? 0 : 1, made - listed - (row.kind == ALARM_CEASING && row.postedKept ? 1 : 0))
        << "the posted copy is freed only when it went into no list";
    channel->NotificationTick();
    std::vector<std::string> expected;
    if (row.sound) expected.push_back(ClassSoundLine(atoi(row.sound)));
    EXPECT_EQ(expected, Sounds());
    EXPECT_TRUE(errors.texts.empty());
    channel.reset();
    // The comparison fails both ways: fewer freed than made is a leak, more freed than made is a
    // double delete.
    EXPECT_EQ(made, freed) << "each alarm freed once";
  }
}

// An update of a stored alarm takes the posted header, class, category,
// kind, time and flag.
TEST_F(ChannelTest, AnIncreasedAcknowledgedAlarmMovesBackWithTheNewData) {
  Merge({Alarm(7, 2)});
  TAlarm* stored = channel->ActiveAlarms().Alarm(0);
  channel->Acknowledge({stored});
  TAlarm* posted = Alarm(7, 0, ALARM_INCREASED, 1);
  posted->Header = "A1/EXT";
  posted->Flag = 1;
  posted->Time = EncodeDate(2026, 12, 25);
  // The posted copy is used up here: its fields go into the stored alarm and it is freed, so the
  // checks below read only through the stored pointer.
  Merge({posted});
  ASSERT_EQ(1, channel->ActiveAlarms().Count());
  EXPECT_EQ(stored, channel->ActiveAlarms().Alarm(0)) << "the stored alarm moves, never copied";
  EXPECT_EQ("A1/EXT", stored->Header);
  EXPECT_EQ(0, stored->ClassIndex);
  EXPECT_EQ(1, stored->CategoryIndex);
  EXPECT_EQ(ALARM_INCREASED, stored->Kind);
  EXPECT_EQ(1, stored->Flag);
  EXPECT_EQ(EncodeDate(2026, 12, 25), stored->Time);
  EXPECT_EQ(0, channel->AcknowledgedAlarms().Count());
  EXPECT_EQ(1, Live());
}

TEST_F(ChannelTest, CeasedListKeepsTheNewestUpToTheSetting) {
  settings->SetMaxNumberOfCeasedAlarms(2);
  TEventRecorder view;
  Merge({Alarm(1, 0), Alarm(2, 0), Alarm(3, 0)});
  channel->NotificationTick();
  Sounds();
  // Attached only after the tick that reported the three new alarms, so the recorder starts with
  // what the ceasing alarms cause.
  view.SetChannel(channel.get());
  TAlarm* a = Alarm(1, 0, ALARM_CEASING);
  TAlarm* b = Alarm(2, 0, ALARM_CEASING);
  TAlarm* c = Alarm(3, 0, ALARM_CEASING);
  // With room for two, the 9:00 alarm is the one to go, which leaves 2 from 11:00 and 3 from
  // 10:00.
  a->Time = EncodeDate(2026, 12, 24) + EncodeTime(9, 0, 0, 0);
  b->Time = EncodeDate(2026, 12, 24) + EncodeTime(11, 0, 0, 0);
  c->Time = EncodeDate(2026, 12, 24) + EncodeTime(10, 0, 0, 0);
  Merge({a, b, c});
  EXPECT_EQ((Numbers_{2, 3}), Numbers(channel->CeasedAlarms()));
  EXPECT_EQ(0, channel->ActiveAlarms().Count());
  // Six alarms were made. The three stored ones go when they cease and the 9:00 one drops out of
  // the ceased list, so 6 - 3 - 1 = 2 are left.
  EXPECT_EQ(2, Live()) << "the oldest ceased alarm is freed";
  // Event 11 at once for each; 12 and 4 wait for the tick.
  EXPECT_EQ((std::vector<int>{11, 11, 11}), view.events);
  channel->NotificationTick();
  // The waiting events come once each, in ascending number, 4 before 12, although three alarms
  // ceased.
  EXPECT_EQ((std::vector<int>{11, 11, 11, 4, 12}), view.events);
  EXPECT_TRUE(Sounds().empty()) << "ceasing alarms do not sound";
}

TEST_F(ChannelTest, OneTickPlaysOneSoundOfTheLowestPendingClass) {
  Merge({Alarm(1, 2), Alarm(2, 0)});
  channel->NotificationTick();
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(1)}, Sounds());
  // Classes 3 and 1 ceasing with a new class 2 alarm: only class 2, once.
  Merge({Alarm(1, 2, ALARM_CEASING), Alarm(2, 0, ALARM_CEASING), Alarm(3, 1)});
  // A second merge before the tick raises class 2 while it is already pending; both alarms share
  // one sound.
  Merge({Alarm(4, 1)});
  channel->NotificationTick();
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(2)}, Sounds());
  channel->NotificationTick();
  EXPECT_TRUE(Sounds().empty()) << "the flags were cleared";
  // The lowest pending class has no sound: nothing, no other class tried.
  settings->SetSoundAlarmClassEnabled(5, true);
  // Class indexes 4 and 2 are classes 5 and 3. Class 3 is the lower one and has a sound, so it
  // plays.
  Merge({Alarm(5, 4), Alarm(6, 2)});
  channel->NotificationTick();
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(3)}, Sounds()) << "class 3 is lower than 5";
  settings->SetSoundAlarmClassEnabled(4, true);
  Merge({Alarm(7, 4), Alarm(8, 3)});
  channel->NotificationTick();
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(4)}, Sounds());
  EXPECT_TRUE(channel->ClassSound(5).empty());
  EXPECT_EQ("RIFFx", channel->ClassSound(1)) << "held in memory from the start";
}

TEST_F(ChannelTest, TheClassSoundsAreReadOnceAtCreation) {
  std::string wave = settings->GetSoundAlarmClassFileName(1);
  // The fixture built the channel before this write, so the 11 new bytes must not show: the sound
  // played is still the 5-byte "RIFFx".
  WriteTestFile(wave, "RIFFchanged");
  Merge({Alarm(1, 0)});
  channel->NotificationTick();
  EXPECT_EQ(std::vector<std::string>{ClassSoundLine(1)}, Sounds()) << "the old content, 5 bytes";
}

TEST_F(ChannelTest, AnUpdateKeepsTheAcknowledgedAlarmsThatAreStillListed) {
  TEventRecorder view;
  view.SetChannel(channel.get());
  AlarmList({Alarm(1, 0), Alarm(2, 0), Alarm(3, 1), Alarm(4, 1)});
  // Both indexes are read before the call moves anything, so 1 and 3 mean alarms 2 and 4 of the
  // untouched list.
  channel->Acknowledge({channel->ActiveAlarms().Alarm(1), channel->ActiveAlarms().Alarm(3)});
  EXPECT_EQ((Numbers_{1, 3}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ((Numbers_{2, 4}), Numbers(channel->AcknowledgedAlarms()));
  view.events.clear();
  channel->RequestUpdate();
  EXPECT_EQ(0, channel->ActiveAlarms().Count());
  EXPECT_EQ(0, channel->AcknowledgedAlarms().Count());
  EXPECT_EQ((Numbers_{2, 4}), Numbers(channel->RememberedAcknowledgements()));
  EXPECT_EQ(std::vector<int>{3}, view.events);
  // The new list no longer has 4.
  AlarmList({Alarm(1, 0), Alarm(2, 0), Alarm(3, 1), Alarm(5, 1)});
  // Alarm 2 was remembered and is listed again, so it returns as acknowledged; 4 was remembered
  // but is gone; 5 is new and therefore active.
  EXPECT_EQ((Numbers_{1, 3, 5}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ((Numbers_{2}), Numbers(channel->AcknowledgedAlarms()));
  // The remembered alarms serve one list only. If they stayed, alarm 2 would come back
  // acknowledged from the last list below, which has no update before it.
  EXPECT_EQ(0, channel->RememberedAcknowledgements().Count());
  EXPECT_EQ(4, Live());
  channel->NotificationTick();
  EXPECT_EQ((std::vector<int>{3, 3}), view.events);
  // A new list without an update before it: everything is active again.
  AlarmList({Alarm(1, 0), Alarm(2, 0)});
  EXPECT_EQ((Numbers_{1, 2}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ(0, channel->AcknowledgedAlarms().Count());
  EXPECT_TRUE(Sounds().empty()) << "an alarm list does not sound";
}

TEST_F(ChannelTest, AcknowledgeAndUnacknowledgeMoveOnlyAlarmsOfTheirList) {
  Merge({Alarm(1, 0), Alarm(2, 0), Alarm(3, 0)});
  TAlarm* one = channel->ActiveAlarms().Alarm(0);
  TAlarm* three = channel->ActiveAlarms().Alarm(2);
  // Lives on the stack and is in no list. If Acknowledge took it, the channel would later delete
  // an object not made with new.
  TAlarm stranger;
  channel->Acknowledge({three, one, &stranger});
  EXPECT_EQ((Numbers_{2}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ((Numbers_{3, 1}), Numbers(channel->AcknowledgedAlarms()));
  channel->Acknowledge({one});
  EXPECT_EQ((Numbers_{3, 1}), Numbers(channel->AcknowledgedAlarms())) << "already acknowledged";
  // Index 0 is alarm 2, already active, so it stays where it is; alarm 1 is appended behind it,
  // which gives 2, 1.
  channel->Unacknowledge({one, channel->ActiveAlarms().Alarm(0)});
  EXPECT_EQ((Numbers_{2, 1}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ((Numbers_{3}), Numbers(channel->AcknowledgedAlarms()));
  EXPECT_EQ(3, Live());
}

TEST_F(ChannelTest, StateChangesPlayTheLostConnectionSoundOnlyWhenAConnectionIsLost) {
  // The two numbers are states sent one after the other. Leaving state 2 for 1 or 3 sounds;
  // leaving it for 0, or sending 2 again, does not. The listed changes that start from another
  // state are silent too.
  struct Row {
    int from, to;
    bool sound;
  } rows[] = {{2, 0, false}, {2, 1, true}, {2, 3, true}, {1, 3, false}, {0, 1, false}, {3, 1, false}, {2, 2, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
    State(row.from);
    // Reaching the row's first state is itself a change from where the previous row ended, so
    // whatever it played is thrown away.
    Sounds();
    State(row.to);
    std::vector<std::string> expected;
    if (row.sound) expected.push_back("play " + lostWave);
    EXPECT_EQ(expected, Sounds());
    EXPECT_EQ(row.to, channel->State());
    EXPECT_EQ(StateText(row.to), channel->StateTexts()[0]);
  }
  settings->SetSoundLostConnectionEnabled(false);
  State(2);
  State(1);
  EXPECT_TRUE(Sounds().empty()) << "switched off";
}

TEST_F(ChannelTest, TheConsoleIsTrimmedAboveItsBound) {
  for (int i = 0; i < kConsoleLines; ++i) channel->ConsoleLines().Add("line " + std::to_string(i));
  Send(WM_USER + 6, 0, (LPARAM)Texts({"next"}));
  // The bound is checked before the new line is added, and 2,500 is not above 2,500, so nothing
  // goes and the count reaches 2,501.
  EXPECT_EQ(kConsoleLines + 1, channel->ConsoleLines().Count()) << "2,500 lines take one more untrimmed";
  Send(WM_USER + 6, 0, (LPARAM)Texts({"last"}));
  ASSERT_EQ(1876, channel->ConsoleLines().Count()) << "1,875 left and the new one";
  EXPECT_EQ("line 626", channel->ConsoleLines()[0]);
  EXPECT_EQ("last", channel->ConsoleLines()[1875]);
}

TEST_F(ChannelTest, TheLogTakesErrorsAlwaysAndDebugLinesOnlyWhenAsked) {
  TEventRecorder view;
  view.SetChannel(channel.get());
  Send(WM_USER + 7, 0, (LPARAM)Texts({"hidden"}));
  EXPECT_EQ(0, channel->LogLines().Count());
  settings->SetDebugLogToScreen(true);
  Send(WM_USER + 7, 0, (LPARAM)Texts({"shown"}));
  Send(WM_USER + 7, 0, 0);
  ASSERT_EQ(1, channel->LogLines().Count());
  EXPECT_NE(std::string::npos, channel->LogLines()[0].find(" - DEBUG: shown"));
  Send(WM_USER + 8, 1, (LPARAM)Texts({"Command failed", "NOT ACCEPTED"}));
  // Without lines, event 8 is still sent, while the log and the last error line keep what the
  // message before left.
  Send(WM_USER + 8, 0, 0);
  ASSERT_EQ(3, channel->LogLines().Count());
  EXPECT_NE(std::string::npos, channel->LogLines()[1].find(" - ERROR: 'Command failed'"));
  EXPECT_NE(std::string::npos, channel->LogLines()[2].find(" - ERROR: 'NOT ACCEPTED'"));
  EXPECT_EQ("NOT ACCEPTED", channel->LastErrorLine());
  EXPECT_EQ((std::vector<int>{8, 8}), view.events) << "errors at once, even without lines";
  channel->NotificationTick();
  EXPECT_EQ((std::vector<int>{8, 8, 7}), view.events);
  // The log bound: above 1,300 lines the oldest 326 go.
  channel->ClearLog();
  // The loop includes its upper bound, so it adds 1,301 lines, one above the limit. The next error
  // then trims: 1,301 - 326 + 1 = 976.
  for (int i = 0; i <= kLogLines; ++i) channel->LogLines().Add("old");
  Send(WM_USER + 8, 0, (LPARAM)Texts({"x"}));
  EXPECT_EQ(kLogLines + 1 - kLogTrim + 1, channel->LogLines().Count());
}

TEST_F(ChannelTest, ABurstOfMessagesTellsTheViewsOncePerTick) {
  TEventRecorder view;
  // Bit n of the mask lets event n through, so this observer hears event 5 only.
  TEventRecorder stateOnly(1u << 5);
  view.SetChannel(channel.get());
  stateOnly.SetChannel(channel.get());
  for (int i = 0; i < 50; ++i) {
    Merge({Alarm(i, 1)});
    Send(WM_USER + 6, 0, (LPARAM)Texts({"console"}));
    Send(WM_USER + 9, 0, (LPARAM) new TProcessorLoadDataList);
  }
  AlarmList({Alarm(100, 1)});
  // The 151 messages sent so far have only set pending flags. Told directly, the view would have
  // received 151 events instead of four.
  EXPECT_TRUE(view.events.empty());
  EXPECT_TRUE(channel->EventPending(3) && channel->EventPending(4) && channel->EventPending(6) &&
              channel->EventPending(9));
  channel->NotificationTick();
  EXPECT_EQ((std::vector<int>{3, 4, 6, 9}), view.events);
  channel->NotificationTick();
  EXPECT_EQ(4u, view.events.size()) << "nothing new";
  // The causes that tell at once.
  view.events.clear();
  Send(WM_USER + 0, 0, 0);
  State(1);
  Send(WM_USER + 10, 60, 30);
  Send(WM_USER + 17, (WPARAM)Texts({""}), 0);
  EXPECT_EQ((std::vector<int>{0, 5, 10, 17}), view.events);
  EXPECT_EQ(60, channel->TimeoutTotal());
  EXPECT_EQ(30, channel->TimeoutRemaining());
  EXPECT_EQ(std::vector<int>{5}, stateOnly.events);
  // Events above 31 reach nobody; a detached view hears nothing.
  channel->Notify(32);
  view.SetChannel(nullptr);
  channel->Notify(0);
  EXPECT_EQ(4u, view.events.size());
}

TEST_F(ChannelTest, ClassesAndCategoriesAreCopiedAndBadListsReported) {
  TEventRecorder view;
  view.SetChannel(channel.get());
  TAlarmClasses* classes = new TAlarmClasses;
  classes->Append("A1");
  classes->Append("A2");
  Send(WM_USER + 1, 0, (LPARAM)classes);
  EXPECT_EQ(2, channel->AlarmClasses().Count());
  Send(WM_USER + 1, 0, 0);
  Send(WM_USER + 1, 0, (LPARAM) new TAlarmClasses);
  Send(WM_USER + 2, 0, 0);
  Send(WM_USER + 2, 0, (LPARAM) new TAlarmCategories);
  // With true the list deletes its alarms itself. The channel keeps the alarms it merges, so it
  // refuses such a list and reports it.
  TAlarmList* owning = new TAlarmList(true);
  owning->Add(Alarm(1, 0));
  Send(WM_USER + 3, 0, (LPARAM)owning);
  // Kind 9 is reported as unknown and ends the merging of its list: alarm 3 before it is stored,
  // alarm 4 after it is not, and both 2 and 4 are freed.
  TAlarm* odd = Alarm(2, 0, 9);
  Merge({Alarm(3, 0), odd, Alarm(4, 0)});
  std::vector<std::string> expected = {"Alarm Class List is undefined", "Empty status text received",
                                       "Alarm Categories List is undefined", "Empty status text received",
                                       "This list should not own its objects", "Unknown alarm status detected"};
  EXPECT_EQ(expected, errors.texts);
  EXPECT_EQ(2, channel->AlarmClasses().Count()) << "kept";
  EXPECT_EQ((Numbers_{3}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ(1, Live()) << "what the failed messages carried is freed";
  EXPECT_EQ(std::vector<int>{1}, view.events);
}

TEST_F(ChannelTest, CpSourcesLostRegainedAndOutOfSync) {
  TAlarm* a = Alarm(1, 0);
  a->CpName = "CP-A";
  TAlarm* b = Alarm(2, 0);
  b->CpName = "CP-B";
  TAlarm* c = Alarm(3, 0);
  c->CpName = "CP-A";
  Merge({a, b, c});
  Sounds();
  Send(WM_USER + 14, (WPARAM)Texts({"CP-A"}), 0);
  // The second loss of the same source sounds again but adds no second entry.
  Send(WM_USER + 14, (WPARAM)Texts({"CP-A"}), 0);
  EXPECT_EQ(1, channel->LostCpSources().Count());
  EXPECT_EQ((std::vector<std::string>{"play " + lostWave, "play " + lostWave}), Sounds());
  Send(WM_USER + 15, (WPARAM)Texts({"CP-B"}), 0);
  EXPECT_EQ(1, channel->LostCpSources().Count());
  Send(WM_USER + 15, (WPARAM)Texts({"CP-A"}), 0);
  EXPECT_EQ(0, channel->LostCpSources().Count());
  // Removes the alarms whose CpName matches, 1 and 3, and leaves alarm 2 of CP-B.
  Send(WM_USER + 16, (WPARAM)Texts({"CP-A"}), 0);
  EXPECT_EQ((Numbers_{2}), Numbers(channel->ActiveAlarms()));
  Send(WM_USER + 16, (WPARAM)Texts({""}), 0);
  EXPECT_EQ(0, channel->ActiveAlarms().Count()) << "an empty line empties the list";
  Merge({Alarm(4, 0)});
  Send(WM_USER + 13, (WPARAM)Texts({"stream"}), 0);
  EXPECT_EQ(0, channel->ActiveAlarms().Count());
  EXPECT_EQ(0, Live());
}

TEST_F(ChannelTest, TheLoadHistoryIsCopiedAndBounded) {
  // Each message carries ten rows, and five messages more than the bound needs make 50 rows too
  // many.
  for (int i = 0; i < kLoadHistoryRows / 10 + 5; ++i) {
    TProcessorLoadDataList* rows = new TProcessorLoadDataList;
    for (int j = 0; j < 10; ++j) {
      TProcessorLoadData* row = new TProcessorLoadData;
      row->PLOAD() = i * 10 + j;
      rows->Add(row);
    }
    Send(WM_USER + 9, 0, (LPARAM)rows);
  }
  ASSERT_EQ(kLoadHistoryRows, channel->LoadHistory().Count());
  EXPECT_EQ(50, channel->LoadHistory().Row(0)->PLOAD()) << "the oldest rows went";
  EXPECT_EQ(kLoadHistoryRows + 49, channel->LoadHistory().Latest()->PLOAD());
  Send(WM_USER + 9, 0, 0);
  EXPECT_EQ(kLoadHistoryRows, channel->LoadHistory().Count());
}

TEST_F(ChannelTest, CountsByClassAndCategoryCoverActiveAndAcknowledged) {
  Merge({Alarm(1, 0, ALARM_NEW, 0), Alarm(2, 0, ALARM_NEW, 1), Alarm(3, 1, ALARM_NEW, 1), Alarm(4, 0, ALARM_NEW, 1)});
  channel->Acknowledge({channel->ActiveAlarms().Alarm(3)});
  // This alarm has class index 0 as well, so counting the full list would make the next
  // expectation 4 instead of 3.
  Merge({FullListAlarm(5, 0)});
  EXPECT_EQ(3, channel->CountByClass(0));
  EXPECT_EQ(1, channel->CountByClass(1));
  EXPECT_EQ(0, channel->CountByClass(4));
  EXPECT_EQ(2, channel->CountByClassAndCategory(0, 1));
  EXPECT_EQ(1, channel->CountByClassAndCategory(0, 0));
  EXPECT_EQ(0, channel->CountByClassAndCategory(1, 0));
}

TEST_F(ChannelTest, ClearingTheCeasedAndFullLists) {
  TEventRecorder view;
  Merge({Alarm(1, 0), FullListAlarm(2, 0)});
  Merge({Alarm(1, 0, ALARM_CEASING)});
  channel->NotificationTick();
  view.SetChannel(channel.get());
  channel->ClearCeased();
  channel->ClearFull();
  EXPECT_EQ(std::vector<int>{11}, view.events);
  channel->NotificationTick();
  EXPECT_EQ((std::vector<int>{11, 3, 12}), view.events);
  EXPECT_EQ(0, Live());
}

// The maintainer's last posts can still be queued when the channel goes:
// they are freed, never used.
TEST_F(ChannelTest, PostsLeftInTheQueueAreFreedWithTheChannel) {
  TEventRecorder view;
  view.SetChannel(channel.get());
  // With false, deleting the list does not delete its alarms, so the channel has to free both when
  // it clears its queue.
  TAlarmList* list = new TAlarmList(false);
  list->Add(Alarm(1, 0));
  list->Add(Alarm(2, 0));
  ASSERT_TRUE(PostMessageA(channel->Window(), WM_USER + 4, 0, (LPARAM)list));
  ASSERT_TRUE(PostMessageA(channel->Window(), WM_USER + 5, 2, (LPARAM)Texts({"x"})));
  // Here the pointer travels in the first message parameter, in the two posts above in the second,
  // so the clean-up must tell by message number which one to free.
  ASSERT_TRUE(PostMessageA(channel->Window(), WM_USER + 14, (WPARAM)Texts({"x"}), 0));
  channel.reset();
  EXPECT_EQ(0, Live());
  EXPECT_TRUE(view.events.empty());
  EXPECT_EQ(nullptr, view.Channel()) << "the view lets go of the freed channel";
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 17, PM_REMOVE));
}

TEST(Subject, AttachOnceDetachAndMasks) {
  struct Observer : TObserver {
    explicit Observer(unsigned mask) : TObserver(mask) {}
    // Packs tag and event into one number: tag 7 with event 1 is recorded as 701.
    void Update(unsigned tag, int event) override { seen.push_back((int)tag * 100 + event); }
    std::vector<int> seen;
  } low(0x3), high(0x80000000u);
  TSubject subject(7);
  EXPECT_EQ(0, subject.ObserverCount());
  subject.Attach(&low);
  subject.Attach(&low);
  subject.Attach(&high);
  EXPECT_EQ(2, subject.ObserverCount());
  // The first mask has bits 0 and 1, the second only bit 31. Event 2 matches neither, and 32 and
  // -1 have no bit in a 32-bit mask, so they reach nobody.
  for (int event : {0, 1, 2, 31, 32, -1}) subject.Notify(event);
  EXPECT_EQ((std::vector<int>{700, 701}), low.seen);
  EXPECT_EQ((std::vector<int>{731}), high.seen);
  subject.Detach(&low);
  subject.Detach(&high);
  EXPECT_EQ(0, subject.ObserverCount());
  subject.Notify(0);
  EXPECT_EQ(2u, low.seen.size());
}

}  // namespace
