// The channel's logs without a window: a recording host stands for the
// channel, a folder of its own holds the files.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chanlogs.h"
#include "channellogs.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"

namespace {

// Runs a channel's logs against real files in a fresh folder and compares the bytes that end up in
// them. A recording host supplies folders and title, answers the question asked after a failed
// write, and notes each report, so a test can check both the files and what the channel was told.
// The fixture ties one host to one set of logs; tests about dates steer them through a shared fake
// clock, and those about failures use a missing folder or a small disk that can be filled.
class TRecordingHost : public TChannelLogHost {
 public:
  std::string FrameLogFolder() override { return frameFolder; }
  std::string DailyLogFolder() override {
    ++dailyFolderAsked;
    return dailyFolder;
  }
  std::string DailyLogTitle() override { return title; }
  void OutputLogFailed() override { ++failed; }
  int AskOutputLogRetry(const std::string& name) override {
    asked.push_back(name);
    // With no answer set the host says 2, the reply that gives the output log up. A test that sets
    // one can also act while the question is open, such as freeing the disk or asking from another
    // channel.
    return answer ? answer(name) : 2;
  }
  void OutputLogRetried() override { ++retried; }
  void ReportLogError(int code, const std::string& name) override { errors.push_back({code, name}); }

  std::string frameFolder, dailyFolder, title;
  std::function<int(const std::string&)> answer;
  int dailyFolderAsked = 0, failed = 0, retried = 0;
  std::vector<std::string> asked;
  std::vector<std::pair<int, std::string>> errors;
};

// A log of long lines shown short: "8000 W" for a run of 8000 'W's.
std::string Short(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t end = text.find_first_not_of(text[i], i);
    // The last run has no different character after it, so it ends at the end of the text.
    if (end == std::string::npos) end = text.size();
    // Only runs longer than 8 are shortened, so ordinary words and line ends stay readable: 8000
    // 'W's, a line end and "NEXT" become "8000 W\nNEXT".
    out += end - i > 8 ? std::to_string(end - i) + " " + text[i] : text.substr(i, end - i);
    i = end;
  }
  return out;
}

// Shared by all tests that install TestClock, so each of them sets a date before its first call
// that needs the day.
SYSTEMTIME TestNow;
void TestClock(SYSTEMTIME* now) { *now = TestNow; }

void SetDate(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  // Clears the fields that are not set below; the day of the week stays 0 and does not follow from
  // the date.
  TestNow = {};
  TestNow.wYear = year, TestNow.wMonth = month, TestNow.wDay = day;
  TestNow.wHour = hour, TestNow.wMinute = minute, TestNow.wSecond = second;
}

class ChannelLogsTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works without its folder.
  // The daily folder is the same one, which lets Path find the daily logs too.
  void SetUp() override {
    folder = NewTestFolder("chanlogs");
    ASSERT_FALSE(folder.empty());
    host.dailyFolder = folder;
  }
  void TearDown() override {
    // The logs are closed first because Windows normally refuses to delete a file that is still
    // held open.
    logs.Close(TChannelLogs::All);
    TFullDisk::RemoveTree(folder);
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }

  std::string folder;
  TRecordingHost host;
  // Declared after the host it is built on, so it is also destroyed before it. The 3 is the
  // channel's number and shows up as "#3" in the daily log names.
  TChannelLogs logs{host, 3};
};

// ------------------------------------------------------------- lines

TEST_F(ChannelLogsTest, EachLogGetsItsLines) {
  ASSERT_EQ(1, logs.OpenOutput(Path("out.log").c_str()));
  ASSERT_EQ(1, logs.OpenDaily(Path("daily.log").c_str()));
  ASSERT_EQ(1, logs.OpenScript(Path("script.log").c_str()));
  ASSERT_EQ(1, logs.OpenInput(Path("input.log").c_str()));
  EXPECT_TRUE(logs.Writing());
  // Node -1 adds no name, while 0 gives "ACTIVE: " and 2 gives "NODE B: ". A prefix that is not
  // empty becomes a line of its own ahead of the text, with the same node name. The @L and @C
  // check skips leading blanks and ignores case, and the text is still logged unchanged elsewhere.
  struct Case {
    const char* line;
    const char* prefix;
    int node;
    const char* toOutput;  // what the output log gets
    const char* toOthers;  // what the daily and script logs get
  } cases[] = {
      {"ALARM X", "", -1, "ALARM X\n", "ALARM X\n"},
      {"ALARM Y", "PART", 2, "NODE B: PART\nNODE B: ALARM Y\n", "NODE B: PART\nNODE B: ALARM Y\n"},
      // A script's @L and @C lines stay out of the output log only.
      {"  @L next.log", "", -1, "", "  @L next.log\n"},
      {"@c", "", 0, "", "ACTIVE: @c\n"},
      {"@Z keep", "", -1, "@Z keep\n", "@Z keep\n"},
  };
  std::string output, others;
  for (const Case& c : cases) {
    logs.WriteLine(c.line, c.prefix, c.node, false);
    output += c.toOutput;
    others += c.toOthers;
  }
  logs.WriteInput("EXEX:N=1;");
  // The expected texts grow over all cases because the files are compared once, after this close,
  // which also proves the order of the lines.
  logs.Close(TChannelLogs::All);
  EXPECT_EQ(output, ReadFileBytes(Path("out.log")));
  EXPECT_EQ(others, ReadFileBytes(Path("daily.log")));
  EXPECT_EQ(others, ReadFileBytes(Path("script.log")));
  EXPECT_EQ("EXEX:N=1;\n", ReadFileBytes(Path("input.log"))) << "the commands sent, not the printouts";
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(0, host.failed);
}

TEST_F(ChannelLogsTest, LogsAppendToWhatIsThere) {
  // Binary mode keeps the line end a single byte, which the position below relies on.
  FILE* old = fopen(Path("out.log").c_str(), "wb");
  ASSERT_TRUE(old);
  fputs("EARLIER\n", old);
  fclose(old);
  ASSERT_EQ(1, logs.OpenOutput(Path("out.log").c_str()));
  logs.WriteLine("LATER", "", -1, false);
  // The position counts what was there before: 8 bytes of "EARLIER\n" plus 6 of "LATER\n" make 14.
  EXPECT_EQ(14, logs.OutputPosition());
  logs.Close(TChannelLogs::Output);
  EXPECT_EQ("EARLIER\nLATER\n", ReadFileBytes(Path("out.log")));
  // @L file creates the log anew, @L+ appends; both are remembered.
  ASSERT_EQ(1, logs.CreateOutput(Path("out.log").c_str(), false));
  logs.WriteLine("NEW", "", -1, false);
  // The previous output log is still open here. Creating the next one has to end it first, or
  // "MORE" would land in out.log as well.
  ASSERT_EQ(1, logs.CreateOutput(Path("more.log").c_str(), true));
  logs.WriteLine("MORE", "", -1, false);
  EXPECT_EQ(Path("more.log"), logs.LastOutputName());
  // File names are compared without regard to case, as Windows does.
  EXPECT_TRUE(logs.IsOutput(Path("MORE.LOG").c_str()));
  // Unlike Close(Output), which leaves OutputName standing, CloseOutput clears it; only the last
  // name survives.
  logs.CloseOutput();
  EXPECT_EQ("NEW\n", ReadFileBytes(Path("out.log")));
  EXPECT_EQ("MORE\n", ReadFileBytes(Path("more.log")));
  EXPECT_EQ("", logs.OutputName());
  EXPECT_EQ(Path("more.log"), logs.LastOutputName()) << "kept for @L+";
}

// ----------------------------------------------------------- daily log

TEST_F(ChannelLogsTest, TheDailyLogTurnsOverAtMidnight) {
  logs.SetClock(TestClock);
  host.title = "MSC1";
  SetDate(2026, 12, 16, 23, 59, 50);
  ASSERT_EQ(1, logs.OpenToday());
  EXPECT_EQ(Path("20261216#3_MSC1.log"), logs.DailyName());
  logs.WriteLine("BEFORE", "", -1, false);

  SetDate(2026, 12, 16, 23, 59, 59);
  // Counting the requests for the folder shows that a second check on the same day returns early
  // instead of opening the file again.
  int asked = host.dailyFolderAsked;
  ASSERT_EQ(1, logs.OpenToday());
  EXPECT_EQ(asked, host.dailyFolderAsked) << "the same day: nothing to do";
  logs.WriteLine("STILL", "", -1, false);

  // Twenty seconds after the first check the date differs, so the same call now closes the old
  // file and opens one under the new date.
  SetDate(2026, 12, 17, 0, 0, 10);
  ASSERT_EQ(1, logs.OpenToday());
  EXPECT_EQ(Path("20261217#3_MSC1.log"), logs.DailyName());
  logs.WriteLine("AFTER", "", -1, false);
  EXPECT_EQ(1, logs.CloseDaily());
  EXPECT_EQ("", logs.DailyName());
  EXPECT_EQ(1, logs.CloseDaily()) << "none open";

  EXPECT_EQ("BEFORE\nSTILL\n", ReadFileBytes(Path("20261216#3_MSC1.log")));
  EXPECT_EQ("AFTER\n", ReadFileBytes(Path("20261217#3_MSC1.log")));
  EXPECT_TRUE(host.errors.empty());

  // Without a title the name is the date and the channel's number alone.
  host.title.clear();
  ASSERT_EQ(1, logs.OpenToday());
  EXPECT_EQ(Path("20261217#3.log"), logs.DailyName());
}

// A line written after midnight, before any check, goes to the new day's
// file; a daily log of a given name stays where it is.
TEST_F(ChannelLogsTest, ALineAfterMidnightGoesToTheNewDaysFile) {
  logs.SetClock(TestClock);
  host.title = "MSC1";
  SetDate(2026, 12, 31, 23, 59, 59);
  ASSERT_EQ(1, logs.OpenToday());
  logs.WriteLine("OLD YEAR", "", -1, false);
  SetDate(2027, 1, 1, 0, 0, 1);
  // No OpenToday comes between the new date and this line, so WriteLine has to notice the change
  // itself before it writes.
  logs.WriteLine("NEW YEAR", "", -1, false);
  EXPECT_EQ(Path("20270101#3_MSC1.log"), logs.DailyName());
  EXPECT_EQ("OLD YEAR\n", ReadFileBytes(Path("20261231#3_MSC1.log")));
  // The log is still open at this point, so a line must be readable in the file as soon as it is
  // written, not only after a close.
  EXPECT_EQ("NEW YEAR\n", ReadFileBytes(Path("20270101#3_MSC1.log")));

  // Opening by name replaces the dated log and ends the turnover: the next day's line below still
  // goes to named.log.
  ASSERT_EQ(1, logs.OpenDaily(Path("named.log").c_str()));
  SetDate(2027, 1, 2, 0, 0, 1);
  logs.WriteLine("NAMED", "", -1, false);
  EXPECT_EQ(Path("named.log"), logs.DailyName());
  logs.Close(TChannelLogs::All);
  EXPECT_EQ("NAMED\n", ReadFileBytes(Path("named.log")));
}

// --------------------------------------------- logs that cannot be opened

TEST_F(ChannelLogsTest, ALogThatCannotBeOpenedLosesNothingElse) {
  // The folder "missing" is never made in this test, so each attempt to open a file in it fails.
  const std::string nowhere = folder + "\\missing\\x.log";
  struct Case {
    const char* name;
    std::function<int(TChannelLogs&)> open;
    std::function<int(TChannelLogs&)> has;
  } cases[] = {
      {"output", [&](TChannelLogs& l) { return l.OpenOutput(nowhere.c_str()); },
       [](TChannelLogs& l) { return l.HasOutput(); }},
      {"created output", [&](TChannelLogs& l) { return l.CreateOutput(nowhere.c_str(), true); },
       [](TChannelLogs& l) { return l.HasOutput(); }},
      {"script", [&](TChannelLogs& l) { return l.OpenScript(nowhere.c_str()); },
       [](TChannelLogs& l) { return l.HasScript(); }},
      {"input", [&](TChannelLogs& l) { return l.OpenInput(nowhere.c_str()); },
       [](TChannelLogs& l) { return l.HasInput(); }},
      {"daily", [&](TChannelLogs& l) { return l.OpenDaily(nowhere.c_str()); },
       [](TChannelLogs& l) { return l.HasDaily(); }},
  };
  for (const Case& c : cases) {
    // A fresh host and fresh logs for each case keep LastOutputName empty from the start, so a
    // name found there could only come from the failed open.
    TRecordingHost caseHost;
    TChannelLogs caseLogs(caseHost, 3);
    std::string good = Path((std::string(c.name) + "-good.log").c_str());
    // Another log is open and takes the lines: the failed one is not it.
    if (std::string(c.name) == "daily")
      ASSERT_EQ(1, caseLogs.OpenScript(good.c_str()));
    else
      ASSERT_EQ(1, caseLogs.OpenDaily(good.c_str()));
    EXPECT_EQ(0, c.open(caseLogs)) << c.name;
    EXPECT_FALSE(c.has(caseLogs)) << c.name;
    caseLogs.WriteLine("GOES ON", "", -1, false);
    caseLogs.Close(TChannelLogs::All);
    EXPECT_EQ("GOES ON\n", ReadFileBytes(good)) << c.name;
    EXPECT_EQ("", caseLogs.LastOutputName()) << c.name << ": a log that did not open is not the previous one";
  }
}

TEST_F(ChannelLogsTest, TodaysLogThatCannotBeMadeIsReported) {
  logs.SetClock(TestClock);
  SetDate(2026, 12, 16, 8, 0, 0);
  // The output log stays open throughout, to show that a daily log that fails does not disturb it.
  ASSERT_EQ(1, logs.OpenOutput(Path("out.log").c_str()));
  host.dailyFolder = folder + "\\missing";
  EXPECT_EQ(0, logs.OpenToday());
  EXPECT_FALSE(logs.HasDaily());
  ASSERT_EQ(1u, host.errors.size());
  // The report carries the full path that was tried. The title is empty here, so the name ends
  // after the channel's number.
  EXPECT_EQ(folder + "\\missing\\20261216#3.log", host.errors[0].second);
  // The folder appears: the next check opens it.
  ASSERT_TRUE(CreateDirectoryA(host.dailyFolder.c_str(), nullptr));
  EXPECT_EQ(1, logs.OpenToday());
  logs.WriteLine("BOTH", "", -1, false);
  logs.Close(TChannelLogs::All);
  EXPECT_EQ("BOTH\n", ReadFileBytes(Path("out.log")));
  EXPECT_EQ("BOTH\n", ReadFileBytes(folder + "\\missing\\20261216#3.log"));
}

// ---------------------------------------------------------- write errors

TEST_F(ChannelLogsTest, AWriteErrorClosesOnlyThatLog) {
  // The disk is real but small, so the write errors come from the system and are not simulated.
  // Without it the test is skipped.
  TFullDisk disk("chanlogs");
  if (disk.Folder().empty()) PX_SKIP_WITHOUT_PEER("the small disk is not mounted");
  const std::string line(8000, 'W');
  struct Case {
    const char* name;
    int answer;  // the operator's to the output log's question
    bool freeOnAsk;
    bool outputOpen, dailyOpen, scriptOpen;  // afterwards
    int retried;
  } cases[] = {
      {"output, given up", 2, false, false, true, true, 0},
      {"output, retried with room", 4, true, true, true, true, 1},
      {"daily", 0, false, true, false, true, 0},
      {"script", 0, false, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.Free();
    TRecordingHost caseHost;
    // Runs inside WriteLine, while the failed write waits for its answer. Freeing the disk here is
    // what gives the retry room to succeed.
    caseHost.answer = [&](const std::string&) {
      if (c.freeOnAsk) disk.Free();
      return c.answer;
    };
    TChannelLogs caseLogs(caseHost, 3);
    std::string name = c.name;
    std::string full = disk.Path("full.log");
    // Logs append to an existing file, so leftovers of the case before would spoil the comparison.
    DeleteFileA(full.c_str());
    for (const char* log : {"output", "daily", "script"}) DeleteFileA(Path(log).c_str());
    // The start of the case's name picks the log that goes to the full disk: "output, retried with
    // room" sends the output log there and leaves daily and script in the test folder.
    auto where = [&](const char* log) { return name.compare(0, strlen(log), log) == 0 ? full : Path(log); };
    ASSERT_EQ(1, caseLogs.OpenOutput(where("output").c_str()));
    ASSERT_EQ(1, caseLogs.OpenDaily(where("daily").c_str()));
    ASSERT_EQ(1, caseLogs.OpenScript(where("script").c_str()));
    // Filled only after all three logs are open, so that the write fails and not the opening.
    ASSERT_TRUE(disk.Fill());
    caseLogs.WriteLine(line.c_str(), "", -1, false);
    EXPECT_EQ(c.outputOpen, caseLogs.HasOutput() != 0);
    EXPECT_EQ(c.dailyOpen, caseLogs.HasDaily() != 0);
    EXPECT_EQ(c.scriptOpen, caseLogs.HasScript() != 0);
    EXPECT_EQ(c.retried, caseHost.retried);
    // Only the output log asks the operator; the daily and script logs are closed with an error
    // report and no question.
    if (name.compare(0, 6, "output") == 0) {
      EXPECT_EQ(1, caseHost.failed);
      ASSERT_EQ(1u, caseHost.asked.size());
      EXPECT_EQ(full, caseHost.asked[0]);
      EXPECT_TRUE(caseHost.errors.empty());
    } else {
      EXPECT_EQ(0, caseHost.failed);
      ASSERT_EQ(1u, caseHost.errors.size());
      EXPECT_EQ(51, caseHost.errors[0].first);
      EXPECT_EQ(full, caseHost.errors[0].second);
    }
    disk.Free();
    // A second line, with room again, shows that the surviving logs carry on after the error.
    caseLogs.WriteLine("NEXT", "", -1, false);
    caseLogs.Close(TChannelLogs::All);
    // The logs that stayed open have every line.
    for (const char* log : {"output", "daily", "script"}) {
      if (where(log) == full) continue;
      EXPECT_EQ("8000 W\nNEXT\n", Short(ReadFileBytes(Path(log)))) << log;
    }
    if (c.retried) {
      EXPECT_EQ("8000 W\nNEXT\n", Short(ReadFileBytes(full))) << "the retried line is there once";
    }
  }
}

TEST_F(ChannelLogsTest, OneQuestionAtATimeForAllChannels) {
  TRecordingHost otherHost;
  TChannelLogs other(otherHost, 4);
  int nested = -1;
  host.answer = [&](const std::string&) {
    // Asks for the second channel while the first one's question is still unanswered. It gets 2,
    // the giving-up answer, at once and its own host is never asked.
    nested = other.AskWriteError();
    return 8;
  };
  EXPECT_EQ(8, logs.AskWriteError());
  EXPECT_EQ(2, nested) << "asked while another question is open";
  EXPECT_TRUE(otherHost.asked.empty());
  otherHost.answer = [](const std::string&) { return 4; };
  EXPECT_EQ(4, other.AskWriteError()) << "the first question is over";
}

// -------------------------------------------------- closing and handing on

TEST_F(ChannelLogsTest, ClosingAndHandingTheScriptLogOn) {
  ASSERT_EQ(1, logs.OpenOutput(Path("out.log").c_str()));
  ASSERT_EQ(1, logs.OpenScript(Path("script.log").c_str()));
  logs.WriteLine("HERE", "", -1, false);
  TRecordingHost otherHost;
  TChannelLogs other(otherHost, 4);
  // The open file itself changes hands: the other channel continues after "HERE", and from now on
  // closing it is that channel's task.
  logs.HandScriptTo(other);
  EXPECT_FALSE(logs.HasScript());
  EXPECT_TRUE(other.HasScript());
  other.WriteLine("THERE", "", -1, false);
  logs.WriteLine("OUT ONLY", "", -1, false);
  other.CloseScript();
  EXPECT_FALSE(other.HasScript());
  EXPECT_EQ("HERE\nTHERE\n", ReadFileBytes(Path("script.log")));

  logs.Close(TChannelLogs::Output);
  EXPECT_FALSE(logs.HasOutput());
  EXPECT_FALSE(logs.Writing());
  EXPECT_EQ(Path("out.log"), logs.OutputName()) << "the name stays for the script's question";
  EXPECT_EQ("HERE\nOUT ONLY\n", ReadFileBytes(Path("out.log")));
  // The files are closed: another program may take them.
  EXPECT_TRUE(DeleteFileA(Path("out.log").c_str()));
  EXPECT_TRUE(DeleteFileA(Path("script.log").c_str()));
}

}  // namespace
