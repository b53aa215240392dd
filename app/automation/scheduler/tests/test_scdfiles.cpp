// Scheduled jobs and scheduler files: the header check, reading record
// lines (states, clamps, rejected words, empty fields and names), writing
// them back (order, state words, long texts), the replace-on-success save,
// the time arithmetic of the repeat rules, job names and job texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scdfakes.h"

namespace {

// Members are built in this order and destroyed in reverse, so the folder exists before the host
// takes it, and the scheduler goes while the host it refers to is still there. Keep the scheduler
// last. The clock stands at 09:00 on 5 March 2007 for every test that does not set it.
class ScdFiles : public ::testing::Test {
 protected:
  ScdFiles() : folder(NewTestFolder("scdfiles")), host(folder), clock(At(2007, 3, 5, 9, 0)), scheduler(host, 0) {}

  std::string Path(const char* name) { return folder + "\\" + name; }
  // EXPECT rather than ASSERT, because a gtest ASSERT can only leave a function that returns void.
  // A failed write is recorded and the test goes on with the path.
  std::string Write(const char* name, const std::string& text) {
    std::string path = Path(name);
    EXPECT_TRUE(WriteText(path, text));
    return path;
  }

  TFreshLists lists;
  std::string folder;
  TRecordingHost host;
  TTestClock clock;
  TScheduler scheduler;
};

// The header has to start at the first byte: one blank line ahead of it makes the answer 0. What
// follows the product name is free, even nothing at all, but a name cut short is refused, and so
// are a file of records without a header and a file that does not exist.
TEST_F(ScdFiles, HeaderIsCheckedIgnoringCaseAndVersion) {
  struct Case {
    const char* text;
    int valid;
  } cases[] = {
      {";This is a scheduled file created by Tellarc 7.2.0\r\n", 1},
      {";THIS IS A SCHEDULED FILE CREATED BY TELLARC 6.0.0\r\n", 1},
      {";This is a scheduled file created by Tellarc", 1},
      {"\r\n;This is a scheduled file created by Tellarc 7.2.0\r\n", 0},
      {";This is a scheduled file created by Tel\r\n", 0},
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"x\",0\r\n", 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case gets a file of its own, h0.txt to h5.txt, so no case can read the text of the one
    // before.
    std::string path = Write(("h" + std::to_string(i++) + ".txt").c_str(), c.text);
    EXPECT_EQ(c.valid, TScheduler::IsScheduleFile(path.c_str())) << c.text;
  }
  EXPECT_EQ(0, TScheduler::IsScheduleFile(Path("missing.txt").c_str()));
}

// One record line read: what the job holds, or null for a rejected line.
struct ParseCase {
  const char* line;
  int accepted;
  // These and the two texts below are compared only for an accepted line; rejected rows fill them
  // with zeros and empty strings.
  int state, runsDone;
  // The time as Stamp prints it, down to the minute.
  const char* nextStart;
  const char* name;
};

// An empty next start is a single empty field, while a filled one takes two, date and time. So
// "0930,,20070305,0930,3,1" reads as no next start, then the stop, then 3 runs with 1 done. A
// sleep has a next stop after its stop, and that may be empty in the same way. Count the fields
// with this in mind when adding a row.
TEST_F(ScdFiles, RecordLinesAreReadByTheirFieldRules) {
  // The clamp in numbers: a waiting record with 3 of 3 runs done reads as 2, and a missed one with
  // 7 of 3 also as 2, so one run is left to do. A finished record keeps its 3 of 3.
  const ParseCase cases[] = {
      // next start empty, and earlier than the start: both the start
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,3,1,hour,1,\"a.cmd\",0, 0,\"one\",0", 1, ScdWaiting, 1,
       "2007-03-05 09:30", "one"},
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,20070301,0800,20070305,0930,3,1,hour,1,\"a.cmd\",0, 0,\"one\",0", 1,
       ScdWaiting, 1, "2007-03-05 09:30", "one"},
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,20070305,1130,20070305,0930,3,1,hour,1,\"a.cmd\",0, 0,\"one\",0", 1,
       ScdWaiting, 1, "2007-03-05 11:30", "one"},
      // runs done clamped: a waiting job keeps one run, a done one none
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,3,3,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdWaiting, 2,
       "2007-03-05 09:30", "n"},
      {"TRANSMIT,MISSED,1,\"\",20070305,0930,,20070305,0930,3,7,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdMissed, 2,
       "2007-03-05 09:30", "n"},
      {"TRANSMIT,FINISHED,1,\"\",20070305,0930,,20070305,0930,3,3,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdFinished, 3,
       "2007-03-05 09:30", "n"},
      // the running words of older files read as stopped
      {"TRANSMIT,PENDING,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdStopped, 0,
       "2007-03-05 09:30", "n"},
      {"TRANSMIT,ACTIVE,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdStopped, 0,
       "2007-03-05 09:30", "n"},
      {"TRANSMIT, INACTIVE ,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 1, ScdStopped, 0,
       "2007-03-05 09:30", "n"},
      // words are case-sensitive
      {"TRANSMIT,Waiting,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 0, 0, 0, "", ""},
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,1,0,Minute,1,\"a.cmd\",0, 0,\"n\",0", 0, 0, 0, "", ""},
      {"transmit,WAITING,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 0, 0, 0, "", ""},
      {"MACRO,WAITING,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"n\",0", 0, 0, 0, "", ""},
      // a line that ends before a required field
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,1", 0, 0, 0, "", ""},
      {"TRANSMIT,WAITING,1,\"\",2007030", 0, 0, 0, "", ""},
      // an empty name of a transmission becomes the first free job name
      {"TRANSMIT,WAITING,1,\"\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"\",0", 1, ScdWaiting, 0,
       "2007-03-05 09:30", "Job #1"},
      // a sleep keeps an empty name
      {"SLEEP,WAITING,-1,\"All Channels\",20070305,0930,,20070305,1030,,2,0,day,1,0,0,\"\"", 1, ScdWaiting, 0,
       "2007-03-05 09:30", ""},
  };
  for (const ParseCase& c : cases) {
    // The caller owns the job that ParseRecord returns. None of these is added to the scheduler,
    // so its list stays empty and "Job #1" is still free when the record with the empty name is
    // read.
    TScdItem* job = scheduler.ParseRecord(c.line);
    // ASSERT ends the test at the first wrong verdict, so the checks below can rely on a job being
    // there whenever the row expects one.
    ASSERT_EQ(c.accepted, job != nullptr) << c.line;
    if (!job) continue;
    EXPECT_EQ(c.state, job->state) << c.line;
    EXPECT_EQ(c.runsDone, job->runsDone) << c.line;
    EXPECT_EQ(c.nextStart, Stamp(job->nextStart)) << c.line;
    EXPECT_STREQ(c.name, job->name) << c.line;
    delete job;
  }
}

TEST_F(ScdFiles, TransmissionAndSleepRecordsKeepEveryField) {
  // Every value here differs from its neighbours where it can, 5 runs with 2 done, 15 minutes,
  // three different times, so that two fields read in the wrong order show up.
  TScdItem* t = scheduler.ParseRecord(
      "TRANSMIT,WAITING,0,\"chan A\",20070305,0930,20070305,1130,20070306,0800,5,2,minute,15,\"c:\\x\\a.cmd\",1, 1,"
      "\"daily\",1");
  ASSERT_TRUE(t);
  EXPECT_EQ(ScdTransmit, t->kind);
  EXPECT_EQ(0, t->channel);
  EXPECT_STREQ("chan A", t->channelIdentity);
  EXPECT_EQ("2007-03-05 09:30", Stamp(t->start));
  EXPECT_EQ("2007-03-06 08:00", Stamp(t->stop));
  EXPECT_EQ(5, t->runCount);
  EXPECT_EQ(UnitMinute, t->unit);
  EXPECT_EQ(15, t->interval);
  EXPECT_STREQ("c:\\x\\a.cmd", t->commandFile);
  EXPECT_EQ(1, t->logging);
  EXPECT_EQ(1, t->logOption);
  EXPECT_EQ(1, t->forEver);
  delete t;

  // A sleep record has four times, start, next start, stop and next stop, and no command file. The
  // 9 after "immediately" is an interval that must be dropped, since that unit has no length to
  // multiply.
  TScdItem* s = scheduler.ParseRecord(
      "SLEEP,WAITING,2,\"chan B\",20070305,0930,20070305,0930,20070305,1000,20070305,1000,4,1,immediately,9,0,0,"
      "\"nap\"");
  ASSERT_TRUE(s);
  EXPECT_EQ(ScdSleep, s->kind);
  EXPECT_EQ("2007-03-05 10:00", Stamp(s->nextStop));
  EXPECT_EQ(UnitImmediately, s->unit);
  EXPECT_EQ(0, s->interval) << "no interval for immediately";
  EXPECT_EQ(0, s->forEver);
  EXPECT_STREQ("nap", s->name);
  delete s;
}

// For channel 0 the display text is looked up by the quoted identity. An identity the directory
// does not hold leaves the display empty, and the record is accepted all the same.
TEST_F(ScdFiles, ChannelZeroTakesItsDisplayFromTheDirectory) {
  host.directory["chan A"] = "Channel A (host)";
  TScdItem* known = scheduler.ParseRecord(
      "TRANSMIT,WAITING,0,\"chan A\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"k\",0");
  TScdItem* unknown = scheduler.ParseRecord(
      "TRANSMIT,WAITING,0,\"chan Z\",20070305,0930,,20070305,0930,1,0,hour,1,\"a.cmd\",0, 0,\"u\",0");
  ASSERT_TRUE(known && unknown);
  EXPECT_STREQ("Channel A (host)", known->channelDisplay);
  EXPECT_STREQ("", unknown->channelDisplay);
  delete known;
  delete unknown;
}

// New jobs go to the front of the list, so the last one added, "pending", is the first line of the
// file. Reading adds the lines one by one, again at the front, which is why the list comes back
// the other way round. Pending and active are both written as WAITING and paused as STOPPED, so
// the file holds no word for a running job.
TEST_F(ScdFiles, SavingWritesStateWordsAndReadingReversesTheOrder) {
  TScdItem* pending = new TScdItem(ScdTransmit, ScdPending, "p.cmd", 1, 0, "pending");
  TScdItem* paused = new TScdItem(ScdTransmit, ScdPaused, "q.cmd", 1, 0, "paused");
  paused->runCount = 3;
  TScdItem* forEver = new TScdItem(ScdTransmit, ScdActive, "r.cmd", 2, 0, "ever");
  forEver->forEver = 1;
  TScdItem* missed = new TScdItem(ScdTransmit, ScdMissed, "s.cmd", 2, 0, "missed");
  scheduler.AddJob(missed);
  scheduler.AddJob(forEver);
  scheduler.AddJob(paused);
  scheduler.AddJob(pending);
  std::string path = Path("saved.txt");
  ASSERT_TRUE(scheduler.WriteFile(path.c_str()));
  std::string text = ReadFileBytes(path);
  EXPECT_EQ(0u, text.find(";This is a scheduled file created by Tellarc 7.2.0\r\n")) << text;
  const char* words[] = {"TRANSMIT,WAITING,1,", "TRANSMIT,STOPPED,1,", "TRANSMIT,WAITING,2,", "TRANSMIT,MISSED,2,"};
  // The search goes on just behind the last hit, so the four line starts must appear in this order
  // and not merely somewhere. The channel numbers 1 and 2 tell the two WAITING lines apart.
  size_t at = 0;
  for (const char* w : words) {
    size_t found = text.find(w, at);
    ASSERT_NE(std::string::npos, found) << w << " in\n" << text;
    at = found + 1;
  }
  // The blank between the two log fields belongs to the written form. The reader takes the record
  // without it too, as the unnamed records further down show.
  EXPECT_NE(std::string::npos, text.find(",0, 0,\"pending\",0\r\n")) << text;

  TScheduler again(host, 0);
  ASSERT_TRUE(again.ReadFile(path.c_str()));
  std::vector<std::string> names;
  for (TScdItem* job = again.First(); job; job = job->next) names.push_back(job->name);
  EXPECT_EQ((std::vector<std::string>{"missed", "ever", "paused", "pending"}), names);
  // Reading a file leaves the scheduler before its first check, the one that deals with missed
  // jobs only.
  EXPECT_TRUE(again.FirstCheck());
}

// Name and identity are both given 2047 characters and come back with 800 each. The cut is made in
// writing, so that the line as a whole stays short enough to be read; a change to either limit has
// to keep the two sides in step.
TEST_F(ScdFiles, ALongRecordIsCutToALineTheReaderTakes) {
  TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 0, 0, std::string(2047, 'n').c_str());
  // lstrcpynA counts the closing zero in the size it is given, so the copy stays inside the field
  // whatever its length.
  lstrcpynA(job->channelIdentity, std::string(2047, 'i').c_str(), sizeof job->channelIdentity);
  scheduler.AddJob(job);
  std::string path = Path("long.txt");
  ASSERT_TRUE(scheduler.WriteFile(path.c_str()));
  TScheduler again(host, 0);
  again.ReadFile(path.c_str());
  ASSERT_EQ(1, again.Count());
  EXPECT_EQ(std::string(800, 'n'), again.First()->name);
  EXPECT_EQ(std::string(800, 'i'), again.First()->channelIdentity);
}

// The save has to build the new text apart from the old file and put it in place only at the end.
// With the target locked that last step fails: WriteFile answers 0, the old bytes are untouched,
// and the half-way file is cleaned up.
TEST_F(ScdFiles, AFailedSaveLeavesTheOldFile) {
  std::string path = Write("LastScheduled.txt", "old schedule\r\n");
  scheduler.AddJob(new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 1, 0, "new"));
  // Held open without sharing: the new file cannot take its place.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_EQ(0, scheduler.WriteFile(path.c_str()));
  CloseHandle(held);
  EXPECT_EQ("old schedule\r\n", ReadFileBytes(path));
  // Nothing else is left beside it.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  int files = 0;
  // FindFirstFileA has already filled in the first entry, so the body runs before the next one is
  // fetched. The entries "." and ".." are directories and are not counted, which leaves the one
  // schedule file.
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  EXPECT_EQ(1, files);
  // The same call succeeds once the handle is closed, so the failure came from the lock and left
  // nothing behind in the scheduler that would block a later save.
  EXPECT_TRUE(scheduler.WriteFile(path.c_str()));
  EXPECT_NE(std::string::npos, ReadFileBytes(path).find("\"new\""));
}

TEST_F(ScdFiles, TheLastScheduleGoesWithTheSchedulerAndComesBack) {
  {
    // Built without the second argument, unlike the fixture's scheduler. Such a scheduler saves
    // its jobs to LastScheduled.txt in the host's folder when it is destroyed, here at the closing
    // brace, and the next one reads them as it is constructed. Neither ReadFile nor WriteFile is
    // called by the test.
    TScheduler first(host);
    first.AddJob(new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 1, 0, "kept"));
  }
  EXPECT_TRUE(TScheduler::IsScheduleFile(Path("LastScheduled.txt").c_str()));
  TScheduler second(host);
  ASSERT_EQ(1, second.Count());
  EXPECT_STREQ("kept", second.First()->name);
}

struct IntervalCase {
  SYSTEMTIME from;
  // The result expected from AddInterval: 1 when the time was moved, 0 when the unit has no length
  // and the time must stay as it was.
  int n, unit, moved;
  const char* to;
};

// Carries have to run through all fields. 25 hours after 31 December 23:10 is one day and one hour
// on, 2 January 00:10. 14 months after November 2007 is month 25, which is January two years
// later. 366 days from 1 January 2008 just fill the leap year.
TEST(ScdTime, IntervalsMoveTheFieldsByTheCalendar) {
  const IntervalCase cases[] = {
      {At(2007, 12, 31, 23, 10), 25, UnitHour, 1, "2008-01-02 00:10"},
      {At(2007, 12, 15, 8, 0), 1, UnitMonth, 1, "2008-01-15 08:00"},
      {At(2007, 11, 15, 8, 0), 14, UnitMonth, 1, "2009-01-15 08:00"},
      {At(2007, 12, 31, 23, 55), 70, UnitMinute, 1, "2008-01-01 01:05"},
      {At(2008, 2, 28, 12, 0), 1, UnitDay, 1, "2008-02-29 12:00"},
      {At(2007, 2, 28, 12, 0), 1, UnitDay, 1, "2007-03-01 12:00"},
      {At(2008, 1, 1, 0, 0), 366, UnitDay, 1, "2009-01-01 00:00"},
      {At(2007, 12, 28, 6, 0), 2, UnitWeek, 1, "2008-01-11 06:00"},
      // the 31st of a shorter month is its last day
      {At(2008, 1, 31, 6, 0), 1, UnitMonth, 1, "2008-02-29 06:00"},
      {At(2007, 1, 31, 6, 0), 1, UnitMonth, 1, "2007-02-28 06:00"},
      {At(2008, 2, 29, 6, 0), 1, UnitYear, 1, "2009-02-28 06:00"},
      {At(2008, 2, 29, 6, 0), 4, UnitYear, 1, "2012-02-29 06:00"},
      {At(2008, 2, 29, 6, 0), 5, UnitImmediately, 0, "2008-02-29 06:00"},
      {At(2008, 2, 29, 6, 0), 5, 9, 0, "2008-02-29 06:00"},
  };
  for (const IntervalCase& c : cases) {
    // AddInterval changes its first argument in place, so it works on a copy and the messages can
    // still show where the case began.
    SYSTEMTIME t = c.from;
    EXPECT_EQ(c.moved, TScheduler::AddInterval(t, c.n, c.unit)) << Stamp(c.from) << " +" << c.n << " unit " << c.unit;
    EXPECT_EQ(c.to, Stamp(t)) << Stamp(c.from) << " +" << c.n << " unit " << c.unit;
  }
}

// The cut to a short month's last day must not stick. Counting each step from the last next start
// alone would turn 29 February into 29 March and stay on the 29th; the day has to come from the
// job's start, which keeps its 31. So the steps are 29 February, 31 March, 30 April, 31 May.
TEST_F(ScdFiles, AMonthlyJobOfThe31stComesBackToThe31st) {
  TScdItem job(ScdTransmit, ScdWaiting, "a.cmd", 1, 0, "m");
  job.start = job.nextStart = At(2008, 1, 31, 6, 0);
  job.unit = UnitMonth;
  job.interval = 1;
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    scheduler.MoveOn(job, TScheduler::MoveStart);
    seen.push_back(Stamp(job.nextStart));
  }
  EXPECT_EQ((std::vector<std::string>{"2008-02-29 06:00", "2008-03-31 06:00", "2008-04-30 06:00", "2008-05-31 06:00"}),
            seen);
}

// 10:00:59 counts as not later than 10:00:00, because seconds are ignored. The last pair guards
// the order of the fields: by month alone January would come before December, but the year decides
// first.
TEST(ScdTime, ComparisonsStopAtTheMinute) {
  EXPECT_TRUE(TScheduler::IsNotLater(At(2007, 3, 5, 10, 0, 59), At(2007, 3, 5, 10, 0, 0)));
  EXPECT_TRUE(TScheduler::IsNotLater(At(2007, 3, 5, 9, 59), At(2007, 3, 5, 10, 0)));
  EXPECT_FALSE(TScheduler::IsNotLater(At(2007, 3, 5, 10, 1), At(2007, 3, 5, 10, 0)));
  EXPECT_FALSE(TScheduler::IsNotLater(At(2008, 1, 1, 0, 0), At(2007, 12, 31, 23, 59)));
}

// Each kind of name has its own numbering. "transmit #1" takes the first transmission number in
// spite of its case, but leaves "Sleep #1" free. Asking for a name or making one does not reserve
// it: only a job in the list takes it, so "Job #2" is found free and then handed out.
TEST_F(ScdFiles, NamesAreUniqueIgnoringCase) {
  scheduler.AddJob(new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 1, 0, "Job #1"));
  scheduler.AddJob(new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 1, 0, "transmit #1"));
  EXPECT_FALSE(scheduler.IsNameFree("JOB #1"));
  EXPECT_TRUE(scheduler.IsNameFree("Job #2"));
  char name[64];
  scheduler.MakeJobName(name);
  EXPECT_STREQ("Job #2", name);
  scheduler.MakeTransmitName(name);
  EXPECT_STREQ("Transmit #2", name);
  scheduler.MakeSleepName(name);
  EXPECT_STREQ("Sleep #1", name);
}

TEST_F(ScdFiles, JobTextsFollowRepeatAndState) {
  // A job of one run has no interval to show unless it repeats for ever, and then the run count
  // does not matter, be it 0 or 1. An interval of one drops the number: "hour", not "1 hours".
  struct Case {
    int forEver, runCount, interval, unit;
    const char* text;
  } intervals[] = {{0, 1, 5, UnitMinute, ""},      {0, 3, 5, UnitMinute, "5 minutes"}, {0, 3, 1, UnitHour, "hour"},
                   {1, 1, 0, UnitImmediately, "immediately"}, {1, 0, 2, UnitDay, "2 days"}};
  TScdItem job(ScdTransmit, ScdWaiting, "a.cmd", 3, 0, "t");
  for (const Case& c : intervals) {
    job.forEver = c.forEver;
    job.runCount = c.runCount;
    job.interval = c.interval;
    job.unit = c.unit;
    char text[64];
    job.GetIntervalText(text, sizeof text);
    EXPECT_STREQ(c.text, text);
  }
  struct Status {
    int state, runCount, runsDone;
    // Only the beginning of the expected text, since the waiting texts end with a time. The rows
    // with a single blank therefore check no more than the first character.
    const char* start;
  } statuses[] = {{ScdPending, 1, 0, " Cannot transmit to channel #3 yet"},
                  {ScdMissed, 1, 0, " Right-click to cancel or start transmission"},
                  {ScdWaiting, 3, 1, " Repeated: 1 time.  Next transmission: "},
                  {ScdWaiting, 3, 2, " Repeated: 2 times.  Next transmission: "},
                  {ScdWaiting, 3, 0, " "},
                  {ScdFinished, 3, 3, " "}};
  for (const Status& s : statuses) {
    job.state = s.state;
    // The job is shared with the interval cases, the last of which left it repeating for ever, so
    // this has to be set back for the run counts to matter.
    job.forEver = 0;
    job.runCount = s.runCount;
    job.runsDone = s.runsDone;
    char text[512];
    job.GetStatusText(text, sizeof text);
    EXPECT_EQ(0u, std::string(text).find(s.start)) << text;
  }
  // The name comes from the host, so the job asked for its channel text is one the scheduler
  // holds, not the loose one above.
  host.channels[3].name = "MSC1";
  scheduler.AddJob(new TScdItem(ScdTransmit, ScdWaiting, "a.cmd", 3, 0, "c"));
  char text[256];
  scheduler.First()->GetChannelText(text, sizeof text);
  EXPECT_STREQ("#3 MSC1", text);
  scheduler.First()->channel = AllChannels;
  scheduler.First()->GetChannelText(text, sizeof text);
  EXPECT_STREQ("All Channels", text);
}

}  // namespace

// Unnamed transmission records, among named ones, get the names they
// always got: each the first "Job #n" free among the jobs before it. The
// work is counted in names compared or looked up: in proportion to the
// records, where trying every number against the whole list made it grow
// with their cube.
TEST_F(ScdFiles, UnnamedJobsAreNamedInLinearWork) {
  // Builds the file and, by a plain search of its own, the names the reader must give. The first
  // records run: "job #2" is named, the next gets "Job #1", the third skips 2 and gets "Job #3",
  // the fourth is named "JOB #13". That 13 is then skipped when the numbers reach it.
  auto file = [&](int records, std::vector<std::string>& names) {
    std::string text = std::string(ScdFileHeader) + " 7.2.0\r\n";
    const std::string record =
        "TRANSMIT,WAITING,1,\"C:\\ch1.chn\",20261224,1030,20261224,1030,20261224,1145,1,0,minute,1,\"C:\\f.cmd\",0,0";
    std::vector<std::string> taken;  // lower case
    auto isTaken = [&](const std::string& lower) {
      for (const std::string& t : taken)
        if (t == lower) return true;
      return false;
    };
    auto lower = [](std::string s) {
      for (char& c : s) c = (char)tolower((unsigned char)c);
      return s;
    };
    // Never goes back: names are only added while the file is read, so a number once taken stays
    // taken. The same fact lets the reader avoid starting from 1 for each record.
    int next = 1;
    for (int i = 0; i < records; ++i) {
      std::string name;
      if (i == 0 || i % 7 == 3) {
        // Named: taken by hand, in another case, ahead of the numbers.
        name = i == 0 ? "job #2" : "JOB #" + std::to_string(i + 10);
        text += record + ",\"" + name + "\",0\r\n";
      } else {
        while (isTaken(lower("Job #" + std::to_string(next)))) ++next;
        name = "Job #" + std::to_string(next);
        // An unnamed record simply ends after the log fields, so a missing name has to count as an
        // empty one and not as a line cut short.
        text += record + "\r\n";
      }
      taken.push_back(lower(name));
      names.push_back(name);
    }
    return text;
  };
  auto read = [&](int records, long long* checks) {
    std::vector<std::string> expected;
    std::string path = Write(("unnamed" + std::to_string(records) + ".txt").c_str(), file(records, expected));
    scheduler.Clear();
    // The counter is not assumed to start again with Clear, so the cost of one file is taken as a
    // difference.
    long long before = scheduler.NameChecks();
    EXPECT_EQ(1, scheduler.ReadFile(path.c_str()));
    *checks = scheduler.NameChecks() - before;
    std::vector<std::string> names;
    // The list has the last record first; inserting at the front turns it back into file order.
    // The comparison is exact, so names from the file must also keep their case.
    for (TScdItem* job = scheduler.First(); job; job = job->next) names.insert(names.begin(), job->name);
    return names == expected;
  };
  long long small = 0, twice = 0, large = 0;
  ASSERT_TRUE(read(200, &small));
  ASSERT_TRUE(read(400, &twice));
  // Twice the records may cost two and a half times the checks: linear work doubles, quadratic
  // work would be four times as much. ASSERT stops here, before the file of 5000 records is tried
  // with a reader that grows too fast.
  ASSERT_LE(twice, small * 5 / 2) << small << " checks for 200 records, " << twice << " for 400";
  ASSERT_TRUE(read(5000, &large));
  EXPECT_LE(large, 4 * 5000) << large << " checks for 5000 records";
  EXPECT_EQ(5000, scheduler.Count());
}

// A year below 1000 is written with its four digits, so the record reads
// back: padded with blanks it was refused, and the job lost at the start.
TEST_F(ScdFiles, AnEarlyYearIsWrittenSoThatItReadsBack) {
  // The year is 7, written 0007, so the date field keeps its eight digits: 00070305.
  std::string path = Write("early.txt", std::string(ScdFileHeader) +
                                            " 7.2.0\r\nTRANSMIT,STOPPED,0,\"EXCH 2\",00070305,0930,,20070305,0930,"
                                            "2,2,year,5,\"a.cmd\",0, 0,\"Early\",0\r\n");
  ASSERT_EQ(1, scheduler.ReadFile(path.c_str()));
  ASSERT_EQ(1, scheduler.Count());
  EXPECT_EQ(7, scheduler.First()->start.wYear);
  std::string again = Path("early-written.txt");
  ASSERT_EQ(1, scheduler.WriteFile(again.c_str()));
  std::string text = ReadFileBytes(again);
  EXPECT_NE(std::string::npos, text.find(",00070305,0930,")) << text;
  // Emptied first, so that the one job counted below can only come from the file just written.
  scheduler.Clear();
  ASSERT_EQ(1, scheduler.ReadFile(again.c_str()));
  ASSERT_EQ(1, scheduler.Count());
  EXPECT_STREQ("Early", scheduler.First()->name);
  EXPECT_EQ(7, scheduler.First()->start.wYear);
}
