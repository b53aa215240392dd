// CP load measurements on the emulator's I/O group through the real link
// and the measurement handler: on-line from the definition to completion
// with its log, off-line with its result file read twice, the exchange's
// refusals of stop and delete judged by their fault code, and the log file.
#include <gtest/gtest.h>

#include "lmcpload.h"
#include "loadtest.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class CpLoadTest : public LoadMeasurementTest {
 protected:
  CpLoadTest() : LoadMeasurementTest("cpload") {}
  bool RegistryHas(int mp) { return LoadMeasurementTest::RegistryHas("CP\\" + std::to_string(mp)); }
};

// Defined, started at 07:05 on 5 March 2002, its two results stored as
// they come, completed after periods x days with its log saved under the
// name typed in the save dialog (a file that did not exist before).
TEST_F(CpLoadTest, AnOnlineMeasurementFromDefinitionToCompletion) {
  Open();
  auto* m = new CCpLoadMeasurement("CP Load 1", 1, 15, 2, CTime(2002, 3, 5, 7, 5, 0), 1, 0, "rescp5");
  handler.DefineMeasurement(m);
  ASSERT_EQ(m, handler.FindMeasurement("CP Load 1"));
  EXPECT_EQ(1, m->GetMp());
  EXPECT_EQ(MEASUREMENT_DEFINED, m->GetState());
  EXPECT_TRUE(InOrder({"TRIDP;", "PLSMI:MP=1;"}));
  EXPECT_FALSE(RegistryHas(1));

  handler.StartQueue().RemoveAll();
  handler.QueueStart(m);
  handler.StartQueued();
  EXPECT_TRUE(InOrder({"TRTSI:MP=1,NRP=2,RPL=15,TIME=0705,DATE=020305,NDAYS=1;"}));
  EXPECT_EQ(MEASUREMENT_RUNNING, m->GetState());
  ASSERT_EQ(1, handler.Running().GetCount());

  std::string log = folder + "\\cpload1.log";
  DialogAnswerer answers({{IDOK, log}}, IDCANCEL, "RavixTool - Save data from CP Load 1", {nullptr, 60000});
  // Both periods' results in one printout: each is stored, and the second
  // completes the measurement.
  ASSERT_EQ(1, emulator.SendSpontaneous(CpResultLines(1, "020305", "0720", 33) + "END\n" +
                                        CpResultLines(1, "020305", "0735", 45)));
  ASSERT_TRUE(PumpUntil([&] { return m->IsCompleted() == 1; }))
      << m->GetReceivedCount() << " " << answers.Used() << " " << ::testing::PrintToString(list.calls);
  EXPECT_EQ(2, m->GetReceivedCount());

  EXPECT_EQ(MEASUREMENT_STOPPED, m->GetState());
  EXPECT_EQ(0, handler.Running().GetCount());
  EXPECT_EQ(1, handler.Stopped().GetCount());
  EXPECT_EQ((std::vector<std::string>{"2002-03-05 07:20,33", "2002-03-05 07:35,45"}), ValueRows(m));
  EXPECT_EQ((std::vector<std::string>{"defined CP Load 1", "running CP Load 1", "data CP Load 1",
                                      "stopped CP Load 1"}),
            list.calls);
  EXPECT_EQ((std::vector<std::string>{"CP Load 1", "CP Load 1"}), documents.refreshed);
  // Only the load at or above the threshold of 40 raised an alarm.
  std::string alarmText = (const char*)alarms.LogText();
  EXPECT_TRUE(Holds(alarmText, "CP Load 1\t45%\t020305\t\t0735")) << alarmText;
  EXPECT_FALSE(Holds(alarmText, "33%")) << alarmText;
  EXPECT_EQ(1u, answers.Used());
  EXPECT_EQ(1, m->IsSaved());
  EXPECT_EQ("CP Load 1\r\n2002-03-05 07:05\r\nTime,Load(%)\r\n2002-03-05 07:20,33\r\n2002-03-05 07:35,45\r\n",
            ReadFileText(log));
}

// Each period's result in a printout of its own, each text with an end of
// its own before the emulator's: the lines left over from the first come
// at the head of the second, which still reaches the measurement and
// completes it.
TEST_F(CpLoadTest, ResultsInPrintoutsOfTheirOwn) {
  Open();
  auto* m = new CCpLoadMeasurement("CP Load 2", 2, 15, 2, CTime(2002, 3, 5, 7, 5, 0), 1, 0, "rescp6");
  handler.DefineMeasurement(m);
  ASSERT_EQ(MEASUREMENT_DEFINED, m->GetState());
  handler.StartQueue().RemoveAll();
  handler.QueueStart(m);
  handler.StartQueued();
  ASSERT_EQ(MEASUREMENT_RUNNING, m->GetState());

  DialogAnswerer answers({{IDOK, folder + "\\cpload2.log"}}, IDCANCEL, "RavixTool - Save data from CP Load 2",
                         {nullptr, 60000});
  ASSERT_EQ(1, emulator.SendSpontaneous(CpResultLines(m->GetMp(), "020305", "0720", 33) + "END\n"));
  ASSERT_TRUE(PumpUntil([&] { return m->GetReceivedCount() == 1; })) << m->GetReceivedCount();
  ASSERT_EQ(1, emulator.SendSpontaneous(CpResultLines(m->GetMp(), "020305", "0735", 45) + "END\n"));
  ASSERT_TRUE(PumpUntil([&] { return m->IsCompleted() == 1; })) << m->GetReceivedCount();
  EXPECT_EQ((std::vector<std::string>{"2002-03-05 07:20,33", "2002-03-05 07:35,45"}), ValueRows(m));
}

// Off-line: the result file and device first, the program writing to the
// device, the registry entry; values come from reading the result file
// (twice: no row comes twice), never by count; the deletion answered No
// keeps the file but still drops the entry.
TEST_F(CpLoadTest, AnOfflineMeasurementReadsItsResultFileTwice) {
  Open();
  auto* m = new CCpLoadMeasurement("CP Load 2", 2, 15, 2, 1, 1, "rescp6");
  handler.DefineMeasurement(m);
  ASSERT_EQ(m, handler.FindMeasurement("CP Load 2"));
  // The file first, then the program that writes to its device.
  std::vector<std::string> lines = Sent();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("INMCT:SPG=0;", lines[0]);
  EXPECT_TRUE(InOrder({"IOAFC:IO=AF-2,FILE=RESCP6;", "TRIDP;", "PLSMI:MP=1,IO=AF-2;"}))
      << ::testing::PrintToString(lines);
  ASSERT_TRUE(RegistryHas(1));
  CStringPair pair;
  EXPECT_EQ(1, ReadMeasurementNames(1, pair, 1));
  EXPECT_STREQ("CP Load 2", pair.first);
  EXPECT_STREQ("RESCP6", pair.second);

  handler.QueueStart(m);
  handler.StartQueued();
  EXPECT_TRUE(InOrder({"TRTSI:MP=1,NRP=2,RPL=15,NDAYS=1;"}));
  documents.resultFile = {CpResultPrintout(1, "261220", "0915", 20), CpResultPrintout(1, "261220", "0930", 90)};
  for (int reading = 0; reading < 2; ++reading) documents.OpenMeasurementLog(m);
  EXPECT_EQ((std::vector<std::string>{"2026-12-20 09:15,20", "2026-12-20 09:30,90"}), ValueRows(m));
  EXPECT_EQ(0, m->GetReceivedCount());
  EXPECT_EQ(MEASUREMENT_RUNNING, m->GetState());
  // Values read from a file raise no alarm; off-line diagrams are not
  // refreshed as values come.
  EXPECT_FALSE(Holds((const char*)alarms.LogText(), "CP Load 2"));
  EXPECT_EQ(std::vector<std::string>{}, documents.refreshed);

  handler.QueueStop(m);
  handler.StopQueued();
  EXPECT_EQ(MEASUREMENT_STOPPED, m->GetState());
  DialogAnswerer answers({{IDNO}}, IDNO, "RavixTool", {nullptr, 60000});
  handler.QueueDelete(m);
  handler.DeleteQueued();
  EXPECT_TRUE(InOrder({"TRTSE:MP=1;", "TRTSE:MP=1,MPE;"}));
  EXPECT_EQ(nullptr, handler.FindMeasurement("CP Load 2"));
  ASSERT_EQ(1u, answers.Used());
  EXPECT_TRUE(Holds(answers.Texts()[0], "Do you want to remove the file RESCP6")) << answers.Texts()[0];
  EXPECT_FALSE(RegistryHas(1));
  for (const std::string& line : Sent()) EXPECT_FALSE(Holds(line, "INFIR")) << line;
  EXPECT_EQ(std::vector<std::string>{"CP Load 2"}, documents.closed);
}

// The exchange's refusals, judged by the fault code: 8 (and 2) mean "not
// running" and count as stopped, 5 does not, also when the reply holds a
// "2" elsewhere; 2 on delete means "not defined" and counts as deleted.
TEST_F(CpLoadTest, RefusalsAreJudgedByTheirFaultCode) {
  struct Case {
    const char* name;
    int mp;
    bool started;
    std::vector<TMmlRefusal> refusals;
    bool deleting;
    int result;
    const char* headline;  // null: an information box instead
    const char* box;
  } cases[] = {
      {"fault 8 on stop", 1, false, {}, false, 0, nullptr, "The measurement is not running.It will be moved"},
      {"fault 5 on stop", 1, true, {{"TRTSE", 5, "RECORDING BUSY"}}, false, 1, "Could not stop measurement", nullptr},
      {"fault 5 on stop of MP 2", 2, true, {{"TRTSE", 5, "MP 2 IN USE"}}, false, 1, "Could not stop measurement",
       nullptr},
      {"fault 2 on delete", 7, false, {}, true, 0, nullptr, "Measurement is not defined on the Ravix."},
      {"fault 5 on delete", 1, false, {{"TRTSE", 5, "MP 12 IN USE"}}, true, 1, "Could not delete measurement",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.ioGroup.refusals = c.refusals;
    Open();
    CCpLoadMeasurement m("CP Load 3", c.mp, 3, 15, 4, CTime(2026, 12, 20, 9, 0, 0), 1, 0, "rescp7");
    m.SetLink(&link);
    if (c.started) {
      CErrorInfo started;
      ASSERT_EQ(0, m.Start(started)) << (const char*)started.m_description;
    }
    DialogAnswerer answers({}, IDOK, "RavixTool", {nullptr, 60000});
    CErrorInfo error;
    EXPECT_EQ(c.result, c.deleting ? m.Delete(error) : m.Stop(error));
    if (c.headline) {
      EXPECT_STREQ(c.headline, error.m_headline);
      EXPECT_TRUE(Holds((const char*)error.m_description, "FAULT CODE 5")) << (const char*)error.m_description;
      EXPECT_EQ(0u, answers.Used());
    } else {
      ASSERT_EQ(1u, answers.Used());
      EXPECT_TRUE(Holds(answers.Texts()[0], c.box)) << answers.Texts()[0];
    }
    link.CloseChannel();
    emulator.Stop();
  }
}

TEST_F(CpLoadTest, TridpWithoutAFreeProgram) {
  options.ioGroup.programs.clear();
  Open();
  CCpLoadMeasurement m("CP Load 4", 4, 15, 4, 1, 0, "rescp8");
  m.SetLink(&link);
  CErrorInfo error;
  EXPECT_EQ(1, m.Define(error));
  EXPECT_STREQ("Could not define measurement.", error.m_headline);
  EXPECT_STREQ("All measurement programs are busy. Check parameter settings in block TIMET.", error.m_description);
  EXPECT_EQ(0, m.GetMp());
  for (const std::string& line : Sent()) EXPECT_FALSE(Holds(line, "PLSMI")) << line;
}

// Run times, and the start command of both start modes.
TEST(CpLoadMeasurement, RunTimeAndStartCommand) {
  struct Case {
    int rpl, nrp, days;
    int minutes;
  } cases[] = {{15, 96, 1, 1440}, {15, 4, 3, 2940}, {5, 10, 0, 50}};
  for (const Case& c : cases) {
    CCpLoadMeasurement m("M", 1, c.rpl, c.nrp, c.days, 0, "f");
    EXPECT_EQ(c.minutes, m.GetRunTime()) << c.rpl << " " << c.nrp << " " << c.days;
  }
  CCpLoadMeasurement at("M", 3, 2, 15, 4, CTime(2002, 3, 5, 7, 5, 0), 2, 0, "f");
  EXPECT_STREQ("TRTSI:MP=3,NRP=4,RPL=15,TIME=0705,DATE=020305,NDAYS=2;", at.StartCommand());
  CCpLoadMeasurement now("M", 1, 15, 4, 1, 0, "f");
  EXPECT_STREQ("TRTSI:MP=0,NRP=4,RPL=15,NDAYS=1;", now.StartCommand());
}

// A log without samples holds the name line alone; a log that cannot be
// written whole leaves the old file as it was.
TEST(CpLoadMeasurement, LogFiles) {
  CWinApp app("RavixTool cp log test");
  std::string folder = NewTestFolder("cplog");
  CCpLoadMeasurement m("CP Load 5", 1, 15, 4, 1, 0, "f");
  std::string path = folder + "\\empty.log";
  {
    DialogAnswerer answers({{IDOK, path}}, IDCANCEL, "", {nullptr, 60000});
    m.SaveLogAs();
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_EQ("CP Load 5\r\n", ReadFileText(path));

  std::string kept = folder + "\\kept.log";
  FILE* old = fopen(kept.c_str(), "wb");
  fputs("old log\r\n", old);
  fclose(old);
  // Where the new file would be written first stands a folder.
  ASSERT_TRUE(CreateDirectoryA((kept + ".new").c_str(), nullptr));
  EXPECT_EQ(0, m.WriteLog(kept.c_str()));
  EXPECT_EQ("old log\r\n", ReadFileText(kept));
  RemoveDirectoryA((kept + ".new").c_str());
  EXPECT_EQ(1, m.WriteLog(kept.c_str()));
  EXPECT_EQ("CP Load 5\r\n", ReadFileText(kept));

  // Save As to a name whose log cannot be written: told, and the title
  // still names the log the values are in.
  // Held open without sharing its deletion, it cannot be replaced.
  HANDLE held = CreateFileA(kept.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  {
    DialogAnswerer answers({{IDOK, kept}, {IDYES}, {IDOK}}, IDCANCEL, "", {nullptr, 60000});
    m.SaveLogAs();
    ASSERT_EQ(3u, answers.Used());
    EXPECT_TRUE(Holds(answers.Texts()[2], "Can not create file.")) << answers.Texts()[2];
  }
  CloseHandle(held);
  EXPECT_EQ(path, std::string(m.GetLocalLogFile()));
  EXPECT_EQ(1, m.IsSaved());
  EXPECT_EQ("CP Load 5 [On-line] (" + path + " )", std::string(m.GetTitle()));
}

TEST(CpLoadResultReader, ReadsTheNamedValues) {
  CCpLoadResultReader reader;
  ASSERT_EQ(0, reader.Read(CpResultPrintout(12, "980213", "1120", 57, 5).c_str(), ModelPath().c_str()));
  EXPECT_EQ(12, reader.m_mp);
  EXPECT_EQ(5, reader.m_rpl);
  EXPECT_EQ(2, reader.m_nrp);
  EXPECT_EQ(6, reader.m_rper);
  EXPECT_EQ(6, reader.m_grn);
  EXPECT_EQ(57, reader.m_load);
  EXPECT_STREQ("980213", reader.m_date);
  EXPECT_STREQ("1120", reader.m_time);
}

}  // namespace
