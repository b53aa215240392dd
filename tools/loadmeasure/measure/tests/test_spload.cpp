// SP load measurements: the result printout read with its model and handed
// to the handler (the values of the printout, the measurement found by TRG
// and the SPG of the recording object, a printout the model refuses); the
// measurement on the emulator's I/O group through the real link: the
// recording files of both I/O group types, the TRG chosen, the time table
// commands, the exchange's refusals, and an on-line measurement from its
// definition to completion.
#include <gtest/gtest.h>

#include "lmframe.h"
#include "lmspload.h"
#include "loadtest.h"
#include "measuretest.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

std::string SpModelPath() {
  std::string path = ModelPath();
  return path.substr(0, path.rfind('\\')) + "\\iltti.ppm";
}

// The lines of an SP load result between the header and END; nrp is the
// period's number.
std::string SpResultLines(int trg, const char* date, const char* time, int cm, const char* load, int nrp = 2) {
  char text[512];
  snprintf(text, sizeof text,
           "ZEV TRAFFIC RECORDING RESULT\n\nTRG  DATE        TIME    RPL  NRP\n\n%d    %s  %s  15   %d\n\n"
           "CM  CPU   TOTAL    STORAGE\n    LOAD  STORAGE  NOT USED\n    (%%)   K BYTES  K BYTES\n\n%d   %s  12287    887\n",
           trg, date, time, nrp, cm, load);
  return text;
}
std::string SpResultPrintout(int trg, const char* date, const char* time, int cm, const char* load) {
  return SpResultLines(trg, date, time, cm, load) + "END";
}

TEST(SpLoadResult, ReadsEveryValue) {
  CSpLoadResultReader reader;
  ASSERT_EQ(0, reader.Read(SpResultPrintout(3, "2002-06-09", "083000", 34, "17.5").c_str(), SpModelPath().c_str()));
  EXPECT_EQ(3, reader.m_trg);
  EXPECT_EQ("2002-06-09", std::string((const char*)reader.m_date));
  EXPECT_EQ("083000", std::string((const char*)reader.m_time));
  EXPECT_EQ(15, reader.m_rpl);
  EXPECT_EQ(2, reader.m_nrp);
  EXPECT_EQ(34, reader.m_cm);
  EXPECT_EQ("17.5", std::string((const char*)reader.m_cl));
  EXPECT_EQ(12287, reader.m_ts);
  EXPECT_EQ(887, reader.m_snu);
  // Without its value line the printout is refused and nothing is kept.
  CSpLoadResultReader refused;
  std::string cut = SpResultPrintout(3, "2002-06-09", "083000", 34, "17.5");
  cut.erase(cut.find("\n\n34"), cut.rfind("\nEND") - cut.find("\n\n34"));
  EXPECT_NE(0, refused.Read(cut.c_str(), SpModelPath().c_str()));
}

TEST(SpLoadResult, ReachesTheMeasurementOfItsTrgAndSpg) {
  CWinApp app{"RavixTool SP result test"};
  TFakeHost host;
  TRecordingList list;
  TRecordingDocuments documents;
  CMeasurementHandler handler{&host.frame, &list};
  handler.SetDocuments(&documents);
  struct Owned {
    const char* name;
    int spg, trg;
    TTestMeasurement* m;
    CCellDataMap table;
  } owned[] = {{"SP 1", 1, 3, nullptr, {}}, {"SP 10", 10, 3, nullptr, {}}, {"SP 2", 2, 3, nullptr, {}}};
  for (Owned& o : owned) {
    o.m = new TTestMeasurement(o.name, MEASUREMENT_SP_LOAD, 0, "", o.spg);
    o.m->SetValueTable(&o.table);
    o.m->SetNumbers(0, o.trg);
    o.m->SetSchedule(15, 4, 1);
    o.m->SetState(MEASUREMENT_RUNNING);
    handler.AddMeasurement(o.m);
    handler.Running().AddTail(o.m);
  }
  struct Case {
    int cm;
    const char* load;
    int owner;  // index in owned
  } cases[] = {{34, "17.5", 2}, {161, "40", 1}, {17, "5", 0}, {162, "41", 1}};
  std::vector<int> expected(3, 0);
  for (const Case& c : cases) {
    ASSERT_EQ(0, handler.TakeSpLoadResult(SpResultPrintout(3, "2002-06-09", "083000", c.cm, c.load).c_str(),
                                          SpModelPath().c_str()));
    ++expected[c.owner];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(expected[i], owned[i].m->GetReceivedCount()) << c.cm << " " << owned[i].name;
  }
  EXPECT_EQ("40", std::string((const char*)owned[1].table.GetCellText(owned[1].m->GetNextRow() - 2, 1)));
}

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TMmlIoFile RecordingFile(const char* name, int spg) {
  TMmlIoFile file;
  file.name = name;
  file.spg = spg;
  file.volume = "OMFZLIBORD";
  file.fileClass = "KEY";
  file.device.clear();
  return file;
}

TMmlRecordingGroup Group(int trg, int object) {
  TMmlRecordingGroup group;
  group.trg = trg;
  group.object = object;
  group.objectText = "CM";
  return group;
}

const char kCreateTail[] =
    ",VOL=OMFZLIBORD,RLENGTH=1700,SIZE=100,EXP=100,TYPE=KEY,FTYPE=KEY,FSTART=3,FLENGTH=2:FTYPE=DATA,FSTART=1,"
    "FLENGTH=2;";

class SpLoadTest : public LoadMeasurementTest {
 protected:
  SpLoadTest() : LoadMeasurementTest("spload") {}
  void SetUp() override {
    LoadMeasurementTest::SetUp();
    options.ioGroup.spgs = {0, 1, 2};
  }
  // A measurement that talks through the test's link to an I/O group of
  // the type.
  void Attach(CSpLoadMeasurement& m, int iogType) {
    m.SetLink(&link);
    m.SetIoGroupType(iogType);
    m.SetHandler(&handler);
  }
  int SentCount(const char* part) const {
    int count = 0;
    for (const std::string& line : Sent()) count += Holds(line, part) ? 1 : 0;
    return count;
  }
  // The file table as the exchange lists it now: "name spg" per file on
  // the recording files' volume.
  std::vector<std::string> RecordingFiles() {
    link.SendCommand("INMCT:SPG=0;");
    CFileTableReader table;
    EXPECT_EQ(0, link.SendCommandAndRead("INFIP;", &table, 1, 1));
    link.SendCommandExpectExecuted("END;", 1, 0);
    std::vector<std::string> files;
    for (const CFileTableEntry& row : table.m_entries)
      if (row.m_volume == "OMFZLIBORD") files.push_back(std::string(row.m_file) + " " + std::to_string(row.m_spg));
    return files;
  }
  bool RegistryHas(int spg, int trg) {
    return LoadMeasurementTest::RegistryHas("SP\\" + std::to_string(spg) + "\\" + std::to_string(trg));
  }
};

// Ravix 20: each SPG has its own pair of files, named with its number and
// found by the whole name (SPG 20's files are not SPG 2's); a missing one
// is made with the SPG's number; the TRG is the lowest one free.
TEST_F(SpLoadTest, Ravix20FilesOfTheSpgAreFoundOrMade) {
  struct Case {
    const char* name;
    std::vector<TMmlIoFile> files;
    std::vector<const char*> created;
  } cases[] = {
      {"none there", {}, {"STTRGFILE2", "STTIMTABFIL2"}},
      {"those of SPG 20 and 1",
       {RecordingFile("STTRGFILE20", 2), RecordingFile("STTIMTABFIL20", 2), RecordingFile("STTRGFILE1", 1),
        RecordingFile("STTIMTABFIL1", 1)},
       {"STTRGFILE2", "STTIMTABFIL2"}},
      {"the group file there", {RecordingFile("STTRGFILE2", 2)}, {"STTIMTABFIL2"}},
      {"both there", {RecordingFile("STTRGFILE2", 2), RecordingFile("STTIMTABFIL2", 2)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options = IoGroupOptions(20);
    options.ioGroup.spgs = {0, 1, 2, 20};
    options.ioGroup.files = c.files;
    options.ioGroup.groups = {Group(1, 17), Group(2, 33), Group(4, 34)};
    Open();
    CSpLoadMeasurement m("SP Load 1", 1, 2, 34, 15, 4, 1, 0, "");
    Attach(m, IOG_RAVIX20);
    CErrorInfo error;
    ASSERT_EQ(0, m.Define(error)) << (const char*)error.m_headline << " " << (const char*)error.m_description;
    EXPECT_EQ(3, m.GetTrg());
    EXPECT_EQ(MEASUREMENT_DEFINED, m.GetState());
    std::vector<std::string> expected = {"INMCT:SPG=2;", "INFIP;"};
    for (const char* file : c.created) expected.push_back(std::string("INFII:FILE=") + file + kCreateTail);
    for (const char* line : {"END;", "IMLIT:SPG=2;", "ILRGP:TRG=ALL;", "ILRGI:TRG=3,CM=34,RPL=15,NRP=4;", "END;"})
      expected.push_back(line);
    EXPECT_EQ(expected, Sent());
    std::vector<std::string> files = RecordingFiles();
    for (const char* file : {"STTRGFILE2 2", "STTIMTABFIL2 2"})
      EXPECT_NE(files.end(), std::find(files.begin(), files.end(), file)) << ::testing::PrintToString(files);
    Close();
  }
}

// Ravix 11: the files belong to one SPG at a time. Those of SPG 1 go,
// after one question, when a measurement is defined on SPG 0; No keeps
// them and refuses with -1; an SP measurement of another SPG in the
// handler refuses before anything is sent.
TEST_F(SpLoadTest, Ravix11FilesOfAnotherSpg) {
  struct Case {
    const char* name;
    int answer;
    bool otherInHandler;
    int result;
    const char* headline;
    std::vector<std::string> files;
  } cases[] = {
      {"yes", IDYES, false, 0, "", {"STTRGFILE 0", "STTIMETABFIL 0"}},
      {"no", IDNO, false, -1, "Operation cancelled by user", {"STTIMETABFIL 1", "STTRGFILE 1"}},
      {"another SPG's measurement", IDYES, true, -1, "SP Load Measurements on other SPGs",
       {"STTIMETABFIL 1", "STTRGFILE 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options.ioGroup.files = {RecordingFile("STTIMETABFIL", 1), RecordingFile("STTRGFILE", 1)};
    options.ioGroup.groups = {};
    Open();
    auto* other = new TTestMeasurement("SP on 1", MEASUREMENT_SP_LOAD, 0, "", 1);
    if (c.otherInHandler) handler.AddMeasurement(other);
    CSpLoadMeasurement m("SP Load 2", 2, 0, 1, 15, 4, 1, 0, "");
    Attach(m, IOG_RAVIX11);
    DialogAnswerer answers({{c.answer}}, IDCANCEL, "RavixTool", {nullptr, 60000});
    CErrorInfo error;
    EXPECT_EQ(c.result, m.Define(error)) << (const char*)error.m_description;
    EXPECT_STREQ(c.headline, error.m_headline);
    if (c.otherInHandler) {
      EXPECT_EQ(0u, answers.Used());
      EXPECT_EQ(std::vector<std::string>{}, Sent());
      handler.DeleteAll();
    } else {
      delete other;
      ASSERT_EQ(1u, answers.Used());
      EXPECT_TRUE(Holds(answers.Texts()[0], "files are in use by 1")) << answers.Texts()[0];
    }
    if (c.answer == IDYES && !c.otherInHandler) {
      EXPECT_EQ(1, m.GetTrg());
      EXPECT_TRUE(InOrder({"INMCT:SPG=0;", "INFIP;", "END;", "INMCT:SPG=1;", "INFIR:FILE=STTIMETABFIL;",
                           "INMCT:SPG=1;", "INFIP:FILE=STTIMETABFIL;", "INMCT:SPG=0;", "INMCT:SPG=1;",
                           "INFIR:FILE=STTRGFILE;", "INFIP:FILE=STTRGFILE;", "INMCT:SPG=0;",
                           std::string("INFII:FILE=STTRGFILE") + kCreateTail,
                           std::string("INFII:FILE=STTIMETABFIL") + kCreateTail, "END;", "IMLIT:SPG=0;", "ILRGP;",
                           "ILRGI:TRG=1,CM=1,RPL=15,NRP=4;", "END;"}))
          << ::testing::PrintToString(Sent());
    } else {
      EXPECT_EQ(0, SentCount("INFIR")) << ::testing::PrintToString(Sent());
      EXPECT_EQ(0, SentCount("ILRGI"));
    }
    EXPECT_EQ(c.files, RecordingFiles());
    Close();
  }
}

// A removal that the exchange says it carried out while the file stays
// does not count as done.
TEST_F(SpLoadTest, AFileThatStaysIsNotRemoved) {
  TMmlIoFile stays = RecordingFile("STTRGFILE", 1);
  stays.staysOnRemoval = true;
  options.ioGroup.files = {stays};
  Open();
  CSpLoadMeasurement m("SP Load 3", 3, 0, 1, 15, 4, 1, 0, "");
  Attach(m, IOG_RAVIX11);
  DialogAnswerer answers({{IDYES}}, IDCANCEL, "RavixTool", {nullptr, 60000});
  CErrorInfo error;
  EXPECT_NE(0, m.Define(error));
  EXPECT_STREQ("Error in removing STTRGFILE", error.m_headline);
  EXPECT_TRUE(Holds((const char*)error.m_description, "still on the I/O group")) << (const char*)error.m_description;
  EXPECT_EQ(0, SentCount("INFII"));
  EXPECT_EQ(0, SentCount("ILRGI"));
}

// The time table commands of both start modes, on-line and off-line.
TEST(SpLoadMeasurement, StartCommandAndRunTime) {
  CTime at(2002, 6, 9, 8, 30, 0);
  CSpLoadMeasurement scheduled("M", 3, 1, 2, 17, 15, 4, at, 2, 0, "");
  EXPECT_STREQ("ILTTI:TRG=3,DATE=2002-06-09,TIME=083000,DAYS=2;", scheduled.StartCommand());
  CSpLoadMeasurement scheduledOffline("M", 3, 1, 2, 17, 15, 4, at, 1, 1, "spl2a1");
  scheduledOffline.SetAfDevice("AF-4");
  EXPECT_STREQ("ILTTI:TRG=3,DATE=2002-06-09,TIME=083000,IO=AF-4,DAYS=1;", scheduledOffline.StartCommand());
  CSpLoadMeasurement now("M", 1, 0, 1, 15, 4, 1, 0, "");
  EXPECT_STREQ("ILTTI:TRG=0,DAYS=1;", now.StartCommand());
  CSpLoadMeasurement nowOffline("M", 1, 0, 1, 15, 4, 3, 1, "spl0a1");
  nowOffline.SetAfDevice("AF-2");
  EXPECT_STREQ("ILTTI:TRG=0,IO=AF-2,DAYS=3;", nowOffline.StartCommand());
  EXPECT_STREQ("SPL0A1", nowOffline.GetResultFile());
  EXPECT_EQ(MEASUREMENT_SP_LOAD, nowOffline.GetKind());
  EXPECT_EQ(60 + 2 * 1440, nowOffline.GetRunTime());
  EXPECT_EQ(60, now.GetRunTime());
  EXPECT_EQ(0, now.HasStartTime());
  EXPECT_EQ(1, scheduled.HasStartTime());
  EXPECT_EQ(2, scheduled.GetSpg());
  EXPECT_EQ(17, scheduled.GetRecordingObject());
}

TEST(SpLoadMeasurement, FreeTrgAndFileNames) {
  EXPECT_EQ(3, CSpLoadMeasurement::FreeTrg({1, 2, 4}));
  EXPECT_EQ(1, CSpLoadMeasurement::FreeTrg({}));
  std::vector<int> all;
  for (int trg = 1; trg <= 255; ++trg) all.push_back(trg);
  EXPECT_EQ(0, CSpLoadMeasurement::FreeTrg(all));
  all.pop_back();
  EXPECT_EQ(255, CSpLoadMeasurement::FreeTrg(all));
  EXPECT_STREQ("STTRGFILE", CSpLoadMeasurement::RecordingFileName(SP_RECORDING_GROUP_FILE, IOG_RAVIX11, 3));
  EXPECT_STREQ("STTIMETABFIL", CSpLoadMeasurement::RecordingFileName(SP_TIME_TABLE_FILE, IOG_RAVIX11, 3));
  EXPECT_STREQ("STTRGFILE10", CSpLoadMeasurement::RecordingFileName(SP_RECORDING_GROUP_FILE, IOG_RAVIX20, 10));
  EXPECT_STREQ("STTIMTABFIL10", CSpLoadMeasurement::RecordingFileName(SP_TIME_TABLE_FILE, IOG_RAVIX20, 10));
}

// The exchange's refusals: a group not in the time table counts as
// stopped, one not defined as deleted, after an information box; other
// refusals fail with the exchange's text.
TEST_F(SpLoadTest, RefusalsOfStopDeleteAndStart) {
  options.ioGroup.files = {RecordingFile("STTRGFILE", 1), RecordingFile("STTIMETABFIL", 1)};
  options.ioGroup.groups = {Group(3, 17), Group(5, 17)};
  TMmlTimeTable table;
  table.trg = 5;
  options.ioGroup.timeTables = {table};
  Open();
  struct Case {
    const char* name;
    int trg;
    char operation;  // 's' stop, 'd' delete, 'b' begin
    int result;
    const char* headline;  // null: an information box instead
    const char* text;      // of the box, or in the description
  } cases[] = {
      {"stop of a group not in the time table", 3, 's', 0, nullptr, "The measurement is not running.It will be moved"},
      {"delete of a group not defined", 9, 'd', 0, nullptr, "The measurement is not defined on the Ravix."},
      {"delete of a group in the time table", 5, 'd', 1, "Can not delete measurement", "TRG IN TIME TABLE"},
      {"start of a group not defined", 9, 'b', 1, "Could not start measurement.", "TRG IS NOT DEFINED"},
      {"start of a group in the time table", 5, 'b', 1, "Could not start measurement.", "ALREADY IN TIME TABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.Mark();
    CSpLoadMeasurement m("SP Load 4", c.trg, 4, 1, 17, 15, 4, CTime(2026, 12, 20, 9, 0, 0), 1, 0, "");
    Attach(m, IOG_RAVIX11);
    DialogAnswerer answers({}, IDOK, "RavixTool", {nullptr, 60000});
    CErrorInfo error;
    int result = c.operation == 's' ? m.Stop(error) : c.operation == 'd' ? m.Delete(error) : m.Start(error);
    EXPECT_EQ(c.result, result);
    if (c.headline) {
      EXPECT_STREQ(c.headline, error.m_headline);
      EXPECT_TRUE(Holds((const char*)error.m_description, c.text)) << (const char*)error.m_description;
      EXPECT_EQ(0u, answers.Used());
      // The sub-mode is left only after success.
      EXPECT_FALSE(Holds(Sent().back(), "END")) << ::testing::PrintToString(Sent());
    } else {
      ASSERT_EQ(1u, answers.Used());
      EXPECT_TRUE(Holds(answers.Texts()[0], c.text)) << answers.Texts()[0];
      EXPECT_EQ("END;", Sent().back());
    }
  }
}

// On-line from the definition to completion: the group defined with the
// dialog's values, started at 08:30 on 9 June 2002, its results stored as
// they come until the period count is reached, the log saved; a result
// after completion is not stored; the stop and the deletion.
TEST_F(SpLoadTest, AnOnlineMeasurementFromDefinitionToCompletion) {
  options.ioGroup.groups = {Group(1, 17), Group(2, 33), Group(4, 34)};
  Open();
  auto* m = new CSpLoadMeasurement("SP Load 5", 5, 2, 34, 15, 2, CTime(2002, 6, 9, 8, 30, 0), 1, 0, "");
  Attach(*m, IOG_RAVIX11);
  {
    // A failed definition shows its error and ends the test.
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    handler.DefineMeasurement(m);
    ASSERT_EQ(0u, errors.Used()) << errors.Texts()[0];
  }
  ASSERT_EQ(m, handler.FindMeasurement("SP Load 5"));
  EXPECT_EQ(3, m->GetTrg());
  EXPECT_TRUE(InOrder({"ILRGP;", "ILRGI:TRG=3,CM=34,RPL=15,NRP=2;"}));

  handler.StartQueue().RemoveAll();
  handler.QueueStart(m);
  handler.StartQueued();
  EXPECT_TRUE(InOrder({"IMLIT:SPG=2;", "ILTTI:TRG=3,DATE=2002-06-09,TIME=083000,DAYS=1;", "END;"}))
      << ::testing::PrintToString(Sent());
  ASSERT_EQ(MEASUREMENT_RUNNING, m->GetState());

  std::string log = folder + "\\spload5.log";
  DialogAnswerer saves({{IDOK, log}}, IDCANCEL, "RavixTool - Save data from SP Load 5", {nullptr, 60000});
  // A result of SPG 1's TRG 3 is not this measurement's.
  ASSERT_EQ(1, emulator.SendSpontaneous(SpResultLines(3, "2002-06-09", "084500", 17, "99", 1) + "END\n" +
                                        SpResultLines(3, "2002-06-09", "084500", 34, "12.5", 1) + "END\n"));
  ASSERT_TRUE(PumpUntil([&] { return m->GetReceivedCount() == 1; })) << m->GetReceivedCount();
  EXPECT_EQ(0, m->IsCompleted());
  ASSERT_EQ(1, emulator.SendSpontaneous(SpResultLines(3, "2002-06-09", "090000", 34, "45", 2) + "END\n"));
  ASSERT_TRUE(PumpUntil([&] { return m->IsCompleted() == 1; })) << m->GetReceivedCount();
  EXPECT_EQ((std::vector<std::string>{"2002-06-09 08:45,12.5", "2002-06-09 09:00,45"}), ValueRows(m));
  EXPECT_EQ(MEASUREMENT_STOPPED, m->GetState());
  ASSERT_TRUE(PumpUntil([&] { return saves.Used() == 1u; }));
  EXPECT_EQ("SP Load 5\r\n2002-06-09 08:30\r\nTime,Load(%)\r\n2002-06-09 08:45,12.5\r\n2002-06-09 09:00,45\r\n",
            ReadFileText(log));
  std::string alarmText = (const char*)alarms.LogText();
  EXPECT_TRUE(Holds(alarmText, "SP Load 5\t45%")) << alarmText;
  EXPECT_FALSE(Holds(alarmText, "12.5")) << alarmText;

  {
    // Completed: what comes later is not stored.
    DialogAnswerer notRunning({{IDOK}}, IDOK, "RavixTool - Information", {nullptr, 60000});
    ASSERT_EQ(1, emulator.SendSpontaneous(SpResultLines(3, "2002-06-09", "091500", 34, "50", 3) + "END\n"));
    ASSERT_TRUE(PumpUntil([&] { return notRunning.Used() == 1u; }));
    EXPECT_TRUE(Holds(notRunning.Texts()[0], "that is not in a running mode")) << notRunning.Texts()[0];
  }
  EXPECT_EQ(2u, ValueRows(m).size());

  // Completed on-line, its group is still in the time table: the stop
  // takes it out, the deletion removes the group.
  sent.Mark();
  CErrorInfo error;
  EXPECT_EQ(0, m->Stop(error)) << (const char*)error.m_description;
  EXPECT_EQ(0, m->Delete(error)) << (const char*)error.m_description;
  EXPECT_EQ((std::vector<std::string>{"IMLIT:SPG=2;", "ILTTR:TRG=3;", "END;", "IMLIT:SPG=2;", "ILRGR:TRG=3;", "END;"}),
            Sent());
}

// Off-line: the result file and its device first, the time table entry
// that writes to the device, the registry entry under the SPG and TRG;
// the deletion answered No keeps the file but drops the entry.
TEST_F(SpLoadTest, AnOfflineMeasurementKeepsItsEntryUntilDeleted) {
  options.ioGroup.files = {RecordingFile("STTRGFILE", 1), RecordingFile("STTIMETABFIL", 1)};
  options.ioGroup.groups = {};
  Open();
  auto* m = new CSpLoadMeasurement("SP Load 6", 6, 1, 18, 15, 4, 1, 1, "spl1b1");
  Attach(*m, IOG_RAVIX11);
  {
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    handler.DefineMeasurement(m);
    ASSERT_EQ(0u, errors.Used()) << errors.Texts()[0];
  }
  ASSERT_EQ(m, handler.FindMeasurement("SP Load 6"));
  std::string device = (const char*)m->GetAfDevice();
  ASSERT_FALSE(device.empty());
  EXPECT_TRUE(InOrder({"INMCT:SPG=1;", "INFII:FILE=SPL1B1,RLENGTH=160,SIZE=700,EXP=100,VOL=VOL1,TYPE=SEQ,FCLASS=CMP;",
                       "INFDI:FILE=SPL1B1,DEST=DCSSTAT;", "IOAFC:IO=" + device + ",FILE=SPL1B1;", "INMCT:SPG=1;",
                       "INFIP;", "IMLIT:SPG=1;", "ILRGI:TRG=1,CM=18,RPL=15,NRP=4;"}))
      << ::testing::PrintToString(Sent());
  EXPECT_EQ(0, SentCount("INFII:FILE=STT"));
  ASSERT_TRUE(RegistryHas(1, 1));
  CStringPair pair;
  EXPECT_EQ(1, ReadSpMeasurementNames("1", "1", pair, 0));
  EXPECT_STREQ("SP Load 6", pair.first);
  EXPECT_STREQ("SPL1B1", pair.second);

  handler.QueueStart(m);
  handler.StartQueued();
  EXPECT_TRUE(InOrder({"ILTTI:TRG=1,IO=" + device + ",DAYS=1;"})) << ::testing::PrintToString(Sent());
  handler.QueueStop(m);
  handler.StopQueued();
  EXPECT_EQ(MEASUREMENT_STOPPED, m->GetState());
  DialogAnswerer answers({{IDNO}}, IDNO, "RavixTool", {nullptr, 60000});
  handler.QueueDelete(m);
  handler.DeleteQueued();
  EXPECT_EQ(nullptr, handler.FindMeasurement("SP Load 6"));
  ASSERT_EQ(1u, answers.Used());
  EXPECT_TRUE(Holds(answers.Texts()[0], "Do you want to remove the file SPL1B1")) << answers.Texts()[0];
  EXPECT_TRUE(InOrder({"ILTTR:TRG=1;", "ILRGR:TRG=1;"}));
  EXPECT_FALSE(RegistryHas(1, 1));
  EXPECT_EQ(0, SentCount("INFIR"));
}

}  // namespace
