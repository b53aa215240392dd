// Alarm records, alarm lists and the printout parsers that fill them.
#include <gtest/gtest.h>

#include "alarmfixture.h"

// Checks the starting values of an alarm record and the identity, update, removal and trimming
// rules of an alarm list. The list tests build an owning list and fill it with alarms from the
// heap. Where a test looks a stored alarm up, it uses a separate alarm on the stack, so a match
// comes from the contents and not from the pointer. Numbered makes most of the stored alarms; a
// time of 0 leaves the constructor's time in place.
static TAlarm* Numbered(int number, TDateTime time = 0) {
  TAlarm* alarm = new TAlarm;
  alarm->Number = number;
  if (time) alarm->Time = time;
  return alarm;
}

TEST(AlarmRecord, StartsEmpty) {
  TAlarm alarm;
  EXPECT_EQ(-1, alarm.Number);
  EXPECT_EQ("1900-01-01 00:00:00", DateTimeToIsoText(alarm.Time));
  EXPECT_EQ(0, alarm.Kind);
}

// The rows run from no detail lines to three. A first line starting with *** passes the slogan on
// to the second line. The two notice texts make an alarm unlisted in the three-line rows, one
// written in lower case and the other with blanks around it.
TEST(AlarmRecord, SloganLineAndListed) {
  struct Row {
    std::initializer_list<const char*> details;
    bool listed;
    const char* slogan;
  } rows[] = {
      {{}, true, ""},
      {{"ONLY"}, true, ""},
      {{"*** ALARM LIST FULL", "SECOND"}, true, "SECOND"},  // two lines: listed all the same
      {{"FIRST", "SECOND", "THIRD"}, true, "FIRST"},
      {{"*** alarm list full", "SECOND", "THIRD"}, false, "SECOND"},
      {{" *** NOT IN LIST ", "SECOND", "THIRD"}, false, "SECOND"},
      {{"*** OTHER", "SECOND", "THIRD"}, true, "SECOND"},
  };
  int i = 0;
  for (const Row& row : rows) {
    TAlarm alarm;
    for (const char* line : row.details) alarm.Details.Add(line);
    EXPECT_EQ(row.listed, alarm.IsListedAlarm()) << "row " << i;
    EXPECT_EQ(row.slogan, alarm.GetSloganLine()) << "row " << i;
    ++i;
  }
}

TEST(AlarmList, IdentityOfNumberedAndUnnumberedAlarms) {
  TAlarmList list(true);
  TAlarm* unnumbered = new TAlarm;
  unnumbered->Details.Add("X");
  list.Add(Numbered(5));
  list.Add(unnumbered);
  // Has no number, so its equal details are what identify it.
  TAlarm same;
  same.Details.Add("X");
  EXPECT_EQ(1, list.IndexOf(&same));
  TAlarm numbered;
  numbered.Number = 7;
  numbered.Details.Add("X");
  EXPECT_EQ(-1, list.IndexOf(&numbered));  // a numbered alarm never matches an unnumbered one
  numbered.Number = 5;
  EXPECT_EQ(0, list.IndexOf(&numbered));
  EXPECT_EQ(-1, list.IndexOf(nullptr));
  EXPECT_EQ(list.Alarm(0), list.Find(&numbered));
  // Remove is given an equal alarm, not the stored pointer. The second call finds no number 5 any
  // more, and the unnumbered alarm stays.
  EXPECT_TRUE(list.Remove(&numbered));
  EXPECT_FALSE(list.Remove(&numbered));
  EXPECT_EQ(1, list.Count());
}

TEST(AlarmList, UpdateKeepsDetailsAndNumber) {
  TAlarmList list(true);
  TAlarm* stored = Numbered(9);
  stored->Details.Add("KEPT");
  stored->CpName = "CP1";
  list.Add(stored);
  TAlarm update;
  update.Number = 9;
  update.Header = "NEW HEADER";
  update.Kind = ALARM_CEASING;
  update.ClassIndex = 2;
  update.Flag = 1;
  update.Details.Add("OTHER");
  EXPECT_TRUE(list.UpdateAlarm(&update));
  EXPECT_EQ("NEW HEADER", stored->Header);
  EXPECT_EQ(ALARM_CEASING, stored->Kind);
  EXPECT_EQ(2, stored->ClassIndex);
  // The update carries other details and an empty CpName, and neither may overwrite what is
  // stored.
  EXPECT_EQ("KEPT", stored->Details[0]);
  EXPECT_EQ("CP1", stored->CpName);
  update.Number = 10;
  EXPECT_FALSE(list.UpdateAlarm(&update));
}

TEST(AlarmList, RemoveByCpName) {
  TAlarmList list(true);
  const char* names[] = {"CP1", "CP2", "CP1"};
  for (int i = 0; i < 3; ++i) {
    list.Add(Numbered(i));
    // Indexing by i relies on Add putting each new alarm at the end.
    list.Alarm(i)->CpName = names[i];
  }
  list.RemoveByCpName("CP1");
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ("CP2", list.Alarm(0)->CpName);
  // An empty name is expected to remove every alarm, including the CP2 one that is left.
  list.RemoveByCpName("");
  EXPECT_EQ(0, list.Count());
}

TEST(AlarmList, TrimToNewest) {
  struct Row {
    int count;
    int kept;
    bool sorted;
  } rows[] = {{201, 200, true}, {200, 200, false}, {5, 3, true}};
  for (const Row& row : rows) {
    TAlarmList list(true);
    // Oldest first, so a sort shows as the newest coming first.
    for (int i = 0; i < row.count; ++i) list.Add(Numbered(i, EncodeDate(2026, 1, 1) + i * kOneSecond * 60));
    list.TrimToNewest(row.kept);
    ASSERT_EQ(row.kept, list.Count()) << row.count;
    // Trimming 201 to 200 sorts, so number 200 comes first; 200 to 200 drops nothing and keeps the
    // original order, with number 0 in front.
    EXPECT_EQ(row.sorted ? row.count - 1 : 0, list.Alarm(0)->Number) << row.count;
    if (row.sorted) {
      // For 5 trimmed to 3 the numbers 4, 3 and 2 remain, so the last one is 5 - 3 = 2.
      EXPECT_EQ(row.count - row.kept, list.Alarm(row.kept - 1)->Number) << row.count;  // the oldest went
    }
  }
}
