// The CSV export: its lines, and a file that is written whole or not at all.
#include <gtest/gtest.h>

#include "chanfixture.h"
#include "datetext.h"

namespace {

class ExportTest : public ChannelTest {
 protected:
  // The channel must exist already, since Send needs its window. The two lists give class indexes
  // 0 to 2 the names A1 to A3 and category indexes 0 and 1 the names APT and EXT; higher indexes
  // stay without a name.
  void SetUp() override {
    TAlarmClasses* classes = new TAlarmClasses;
    for (const char* name : {"A1", "A2", "A3"}) classes->Append(name);
    Send(WM_USER + 1, 0, (LPARAM)classes);
    TAlarmCategories* categories = new TAlarmCategories;
    categories->Append("APT");
    categories->Append("EXT");
    Send(WM_USER + 2, 0, (LPARAM)categories);
  }
  // Builds the expected row. The caller passes the class, category and number as text, so a wrong
  // lookup in the channel shows as a difference; only the time, slogan and CP fields are read from
  // the alarm.
  std::string Line(const TAlarm* alarm, const char* klass, const char* category, const char* number) {
    return std::string(klass) + ";" + category + ";" + number + ";" + DateToStr(alarm->Time) + " " +
           FormatHourMinute(alarm->Time) + ";" + alarm->GetSloganLine() + ";" + alarm->CpName + ";" + alarm->CpAlias;
  }
  std::vector<std::string> CsvLines() {
    TStringList lines;
    channel->CsvLines(lines);
    return lines.Lines();
  }
  const std::string header = "Severity;Category;Number;Time;Slogan;CpName;CpAlias";
};

TEST_F(ExportTest, OnlyActiveAlarmsGiveOneBlockAndAnUnnumberedAlarmShowsXXX) {
  TAlarm* numbered = Alarm(17, 0, ALARM_NEW, 1);
  numbered->CpName = "CP1";
  numbered->CpAlias = "CPA;1";
  TAlarm* unnumbered = Alarm(-1, 2, ALARM_NEW, 0);
  Merge({numbered, unnumbered});
  std::vector<std::string> expected = {"",           "",      "Active Alarms", header, Line(numbered, "A1", "EXT", "17"),
                                       Line(unnumbered, "A3", "APT", "XXX"), "", ""};
  EXPECT_EQ(expected, CsvLines());
  // Index 4 is the numbered alarm's row, after two empty lines, the title and the column header.
  // The semicolon inside the alias stays unquoted.
  EXPECT_NE(std::string::npos, expected[4].find(";CP1;CPA;1")) << "fields are written as they are";
}

TEST_F(ExportTest, TheOtherListsFollowOnlyWhenTheyHoldAlarms) {
  // Alarm 3 has class index 5 and category index 7, both past the lists sent in SetUp, so its
  // first two columns come out empty.
  Merge({Alarm(1, 0), Alarm(2, 1), Alarm(3, 5, ALARM_NEW, 7), FullListAlarm(4, 1)});
  channel->Acknowledge({channel->ActiveAlarms().Alarm(1)});
  // Leaves one alarm in each list: 3 active, 2 acknowledged, 1 ceased and 4 in the full list, so
  // all four blocks appear.
  Merge({Alarm(1, 0, ALARM_CEASING)});
  const TAlarm* unknown = channel->ActiveAlarms().Alarm(0);
  std::vector<std::string> expected = {"", "", "Active Alarms", header, Line(unknown, "", "", "3"), "", "",
                                       "Acknowledged Alarms", header,
                                       Line(channel->AcknowledgedAlarms().Alarm(0), "A2", "APT", "2"), "", "",
                                       "Ceased Alarms", header, Line(channel->CeasedAlarms().Alarm(0), "A1", "APT", "1"),
                                       "", "", "Full Alarm List", header,
                                       Line(channel->FullListAlarms().Alarm(0), "A2", "APT", "4"), "", ""};
  EXPECT_EQ(expected, CsvLines()) << "a class or category the exchange did not list is empty";
}

TEST_F(ExportTest, TheFileIsReplacedOnlyByAWholeNewOne) {
  std::string folder = NewTestFolder("alarmcsv");
  ASSERT_FALSE(folder.empty());
  std::string target = folder + "\\alarms.csv";
  WriteTestFile(target, "old export");
  Merge({Alarm(5, 0)});
  channel->ExportCsv(target);
  TStringList lines;
  channel->CsvLines(lines);
  EXPECT_EQ(lines.Text(), ReadFileBytes(target));
  // Nothing is left beside it.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  std::vector<std::string> names;
  do
    if (found.cFileName[0] != '.') names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  // A helper file left behind by the export would appear here as a second name.
  EXPECT_EQ(std::vector<std::string>{"alarms.csv"}, names);

  // A target that cannot be replaced (a folder of that name) is reported
  // and leaves nothing behind.
  std::string busy = folder + "\\busy.csv";
  // A folder already holds the target's name, so no file can take its place.
  ASSERT_TRUE(CreateDirectoryA(busy.c_str(), nullptr));
  try {
    channel->ExportCsv(busy);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_NE(std::string::npos, error.Message.find("Cannot write the file \"" + busy + "\"")) << error.Message;
  }
  // The failed export to the other name must leave the earlier file as it was.
  EXPECT_EQ(lines.Text(), ReadFileBytes(target));
}

// A folder the program may not write in (the tests run as root, so /proc,
// which takes no new files from anyone) and missing folders are reported.
TEST_F(ExportTest, AFileThatCannotBeWrittenIsReported) {
  Merge({Alarm(5, 0)});
  std::string folder = NewTestFolder("alarmcsvro");
  ASSERT_FALSE(folder.empty());
  for (const std::string& path : {std::string("Z:\\proc\\alarms.csv"), std::string("Q:\\none\\alarms.csv"),
                                  folder + "\\no such\\alarms.csv"}) {
    SCOPED_TRACE(path);
    try {
      channel->ExportCsv(path);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(0u, error.Message.find("Cannot write the file \"" + path + "\": ")) << error.Message;
      // 26 is the length of the fixed text around the path: 23 characters up to and including the
      // opening quote, and 3 after the path. A longer message therefore has something behind the
      // colon.
      EXPECT_GT(error.Message.size(), path.size() + 26) << "with the system's reason";
    }
  }
}

}  // namespace
