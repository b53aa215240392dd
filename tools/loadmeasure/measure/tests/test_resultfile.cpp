// The result file of an off-line measurement on the emulator's I/O group,
// over the real link: the commands of a definition in their order and the
// group after it, an existing file kept or replaced, a definition refused
// at each step leaving nothing behind, the SPG of a file and its removal.
#include <gtest/gtest.h>

#include "linktest.h"
#include "lmshell.h"
#include "measuretest.h"
#include "pxtest_answer.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TMmlIoFile File(const char* name, int spg, const char* device) {
  TMmlIoFile file;
  file.name = name;
  file.spg = spg;
  file.device = device;
  return file;
}

class ResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result files' settings of the measurement page.
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremRlength", "512");
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremSize", "40");
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremExp", "20");
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremVolume", "VOL2");
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremMaxTime", "30");
    app.WriteProfileString(CSettingsSheet::kSection, "Remove", "00200");
    options = IoGroupOptions();
    options.ioGroup.spgs = {0, 1, 2};
    options.ioGroup.files = {File("RESCP1", 0, "AF-1"), File("RESX2", 1, "AF-2"), File("RESX4", 1, "AF-4")};
  }
  void Open() {
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    if (!link.m_hWnd) ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "resultfile"));
    sent.Mark();
  }
  void TearDown() override {
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
    app.WriteProfileString(CSettingsSheet::kSection, nullptr, nullptr);
  }
  // The command lines the exchange got since the link was open.
  std::vector<std::string> Sent() const { return sent.Sent(); }
  bool InOrder(const std::vector<std::string>& lines) const { return sent.InOrder(lines); }
  bool SentAny(const char* part) const { return sent.SentAny(part); }
  // A listing of the group as it is now, as the exchange prints it.
  std::string Listing(const char* command, int spg = -1) {
    if (spg >= 0) {
      CString subMode;
      subMode.Format("INMCT:SPG=%d", spg);
      EXPECT_EQ(0, link.SendCommand(subMode));
    }
    CPrintoutTextReader text;
    EXPECT_EQ(0, link.SendCommandAndRead(command, &text, spg >= 0, 0)) << command << (const char*)link.GetErrorText();
    if (spg >= 0) link.SendCommandExpectExecuted("END;", 1, 0);
    return (const char*)text.m_text;
  }
  // Whether the group holds anything of the file: its entry, an infinite
  // file, a destination or a device that feeds it.
  std::vector<std::string> Traces(const char* file, int spg, bool devices = true) {
    std::vector<std::string> traces;
    if (Holds(Listing("INFIP", spg), file)) traces.push_back("file");
    if (Holds(Listing("IOIFP"), file)) traces.push_back("infinite");
    if (Holds(Listing("INFDP"), file)) traces.push_back("destination");
    if (devices && Holds(Listing("IOAFP:IO1=ALL"), file)) traces.push_back("device");
    return traces;
  }

  CWinApp app{"RavixTool measurement test"};
  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  int port = 0;
  TSentLog sent{emulator};
  TFakeHost host;
  CExchangeLink link{host};
};

TEST_F(ResultFileTest, AnOnlineMeasurementSendsNothing) {
  Open();
  TTestMeasurement m("CP Load 1", MEASUREMENT_CP_LOAD, 0, "rescp9", 0);
  m.SetLink(&link);
  CErrorInfo error;
  EXPECT_EQ(0, m.Define(error));
  EXPECT_EQ(std::vector<std::string>{}, Sent());
  EXPECT_STREQ("", m.GetAfDevice());
}

// No such file: the query is not accepted and the creation follows at
// once; devices 1, 2 and 4 are taken, so 3 feeds the new file.
TEST_F(ResultFileTest, ANewFileIsCreatedAfterNotAccepted) {
  Open();
  TTestMeasurement m("CP Load 1", MEASUREMENT_CP_LOAD, 1, "rescp9", 0);
  m.SetLink(&link);
  CErrorInfo error;
  ASSERT_EQ(0, m.Define(error)) << (const char*)error.m_headline << (const char*)error.m_description;
  std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ("INMCT:SPG=0;", sent[0]);
  EXPECT_EQ("INFIP:FILE=RESCP9;", sent[1]);
  EXPECT_EQ("INFII:FILE=RESCP9,RLENGTH=512,SIZE=40,EXP=20,VOL=VOL2,TYPE=SEQ,FCLASS=CMP;", sent[2]);
  EXPECT_TRUE(InOrder({"END;", "IOIFI:FILE=RESCP9,NSUB=9999,MAXTIME=30;", "INFDI:FILE=RESCP9,DEST=CPSTAT;",
                       "INFCC:FILE=RESCP9,REMOVE=00200;", "IOAFP:IO1=ALL;", "IOIOI:IO=AF-3;",
                       "IOAFC:IO=AF-3,FILE=RESCP9;"}));
  EXPECT_STREQ("AF-3", m.GetAfDevice());
  EXPECT_EQ((std::vector<std::string>{"file", "infinite", "destination", "device"}), Traces("RESCP9", 0));
  EXPECT_TRUE(Holds(Listing("INFDP"), "RESCP9        CPSTAT"));
  EXPECT_TRUE(Holds(Listing("IOAFP:IO1=ALL"), "AF-3    RESCP9"));
}

TEST_F(ResultFileTest, AnExistingFileKeptCancelsWithoutRemoval) {
  options.ioGroup.files.push_back(File("RESSP5", 1, ""));
  Open();
  TTestMeasurement m("SP Load 1", MEASUREMENT_SP_LOAD, 1, "ressp5", 1);
  m.SetLink(&link);
  DialogAnswerer answers({{IDNO}}, IDNO, "Ravixtool", {nullptr, 60000});
  CErrorInfo error;
  EXPECT_NE(0, m.Define(error));
  EXPECT_STREQ("Definition of measurement was canceled", error.m_headline);
  EXPECT_STREQ("Canceled by user", error.m_description);
  ASSERT_EQ(1u, answers.Texts().size());
  EXPECT_TRUE(Holds(answers.Texts()[0], "The file RESSP5 exists in the file system.")) << answers.Texts()[0];
  EXPECT_TRUE(InOrder({"INMCT:SPG=1;", "INFIP:FILE=RESSP5;", "END;"}));
  for (const char* removal : {"IOIOR", "IOIFR", "INFDR", "INFIR", "INFII"}) EXPECT_FALSE(SentAny(removal)) << removal;
  EXPECT_EQ(std::vector<std::string>{"file"}, Traces("RESSP5", 1));
}

// An SP measurement whose file is named with "cp": the old file goes as a
// CP file (destination "CPSTAT"), from the SPG that lists it, and the new
// one gets the SP destination.
TEST_F(ResultFileTest, AnExistingFileReplacedCountsCpInItsNameAsCp) {
  TMmlIoFile old = File("RESCP7", 2, "");
  old.destination = "CPSTAT";
  old.infinite = true;
  options.ioGroup.files.push_back(old);
  Open();
  TTestMeasurement m("SP Load 2", MEASUREMENT_SP_LOAD, 1, "rescp7", 0);
  m.SetLink(&link);
  DialogAnswerer answers({{IDYES}}, IDNO, "Ravixtool", {nullptr, 60000});
  CErrorInfo error;
  ASSERT_EQ(0, m.Define(error)) << (const char*)error.m_headline << (const char*)error.m_description;
  EXPECT_TRUE(InOrder({"INMCT:SPG=0;", "INFIP:FILE=RESCP7;", "END;", "INMCT:SPG=0;", "INFIP;", "END;",
                       "INFDR:FILE=RESCP7,DEST=CPSTAT;", "INMCT:SPG=2;", "INFIR:FILE=RESCP7;", "INMCT:SPG=0;",
                       "INFII:FILE=RESCP7,RLENGTH=512,SIZE=40,EXP=20,VOL=VOL2,TYPE=SEQ,FCLASS=CMP;",
                       "INFDI:FILE=RESCP7,DEST=DCSSTAT;", "IOAFC:IO=AF-3,FILE=RESCP7;"}));
  // The new file is in the measurement's SPG, the old one is gone.
  EXPECT_EQ((std::vector<std::string>{"file", "infinite", "destination", "device"}), Traces("RESCP7", 0));
  EXPECT_FALSE(Holds(Listing("INFIP", 2), "RESCP7        SEQ    2"));
}

// The exchange refuses one step after the other: the definition reports
// that step, and the group holds nothing of the file afterwards, so a new
// definition can start afresh.
TEST_F(ResultFileTest, ARefusedStepLeavesNothingBehind) {
  struct Case {
    std::vector<std::string> refused;
    const char* headline;
    const char* kept;  // what the description says stayed; null: nothing
  } cases[] = {
      {{"INFII"}, "The operation could not be successfully completed.", nullptr},
      {{"IOIFI"}, "Could not create file RESSP9 on Ravix", nullptr},
      {{"INFDI"}, "Could not define file RESSP9 in FPU.", nullptr},
      {{"INFCC"}, "Could not set remove time for file RESSP9.", nullptr},
      {{"IOAFP"}, "The operation could not be successfully completed.", nullptr},
      {{"IOIOI"}, "Could not define AF device.", nullptr},
      {{"IOAFC"}, "Could not define AF device.", nullptr},
      {{"IOAFC", "IOIOR"}, "Could not define AF device.", "the AF device AF-3."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused[0] + (c.refused.size() > 1 ? "+" + c.refused[1] : ""));
    options.ioGroup.refusedVerbs = c.refused;
    Open();
    TTestMeasurement m("SP Load 3", MEASUREMENT_SP_LOAD, 1, "RESSP9", 1);
    m.SetLink(&link);
    CErrorInfo error;
    EXPECT_NE(0, m.Define(error));
    EXPECT_STREQ(c.headline, error.m_headline);
    std::string description = (const char*)error.m_description;
    EXPECT_TRUE(Holds(description, "FUNCTION BLOCKED")) << description;
    if (c.kept) {
      EXPECT_TRUE(Holds(description, c.kept)) << description;
    } else {
      EXPECT_FALSE(Holds(description, "could not all be removed")) << description;
    }
    // With the device listing refused only the rest can be looked at.
    EXPECT_EQ(std::vector<std::string>{}, Traces("RESSP9", 1, c.refused[0] != "IOAFP"));
    // The device this definition chose is free again unless its removal
    // was refused (a refused definition cannot show it).
    if (c.refused[0] != "IOIOI") {
      CPrintoutTextReader reply;
      int defined = link.SendCommandAndRead("IOIOI:IO=AF-3;", &reply, 0, 0);
      EXPECT_EQ(c.kept ? LINK_NOT_ACCEPTED : LINK_OK, defined) << (const char*)reply.m_text;
    }
    link.CloseChannel();
    emulator.Stop();
  }
}

TEST_F(ResultFileTest, FindFileSpgReadsTheFileTable) {
  Open();
  struct Case {
    const char* file;
    int spg;
  } cases[] = {{"RESX4", 1}, {"rescp1", 0}, {"NOSUCH", 0}};
  for (const Case& c : cases) {
    TTestMeasurement m("M", MEASUREMENT_SP_LOAD, 1, c.file, 2);
    m.SetLink(&link);
    CErrorInfo error;
    int spg = -1;
    EXPECT_EQ(0, m.FindFileSpg(error, spg)) << c.file;
    EXPECT_EQ(c.spg, spg) << c.file;
  }
  EXPECT_TRUE(InOrder({"INMCT:SPG=2;", "INFIP;", "END;"}));
}

// The removal of an SP measurement's file in the sub-mode of its SPG with
// the SP destination; of a CP one with "CPSTAT" in SPG 0; declined, it
// sends nothing.
TEST_F(ResultFileTest, DeleteResultFileByKind) {
  TMmlIoFile sp = File("RESSP6", 2, "");
  sp.destination = "DCSSTAT";
  sp.infinite = true;
  TMmlIoFile cp = File("RESCP8", 0, "");
  cp.destination = "CPSTAT";
  cp.infinite = true;
  options.ioGroup.files = {sp, cp};
  Open();
  TTestMeasurement spMeasurement("SP Load 4", MEASUREMENT_SP_LOAD, 1, "RESSP6", 2);
  spMeasurement.SetLink(&link);
  EXPECT_EQ(1, spMeasurement.DeleteResultFile(0, 0));
  EXPECT_TRUE(InOrder({"INFDR:FILE=RESSP6,DEST=DCSSTAT;", "INMCT:SPG=2;", "INFIR:FILE=RESSP6;"}));
  EXPECT_EQ(std::vector<std::string>{}, Traces("RESSP6", 2));

  TTestMeasurement cpMeasurement("CP Load 4", MEASUREMENT_CP_LOAD, 1, "RESCP8", 2);
  cpMeasurement.SetLink(&link);
  {
    DialogAnswerer answers({{IDNO}}, IDNO, "RavixTool", {nullptr, 60000});
    size_t sentBefore = Sent().size();
    EXPECT_EQ(1, cpMeasurement.DeleteResultFile(1, 0));
    ASSERT_EQ(1u, answers.Texts().size());
    EXPECT_TRUE(Holds(answers.Texts()[0], "Do you want to remove the file RESCP8, \nthat contains the data for the "
                                          "measurement CP Load 4, \nfrom the Ravix?"))
        << answers.Texts()[0];
    EXPECT_EQ(sentBefore, Sent().size());
  }
  {
    DialogAnswerer answers({{IDYES}}, IDNO, "RavixTool", {nullptr, 60000});
    EXPECT_EQ(1, cpMeasurement.DeleteResultFile(1, 0));
  }
  EXPECT_TRUE(InOrder({"IOIFR:FILE=RESCP8;", "INFDR:FILE=RESCP8,DEST=CPSTAT;", "INMCT:SPG=0;", "INFIR:FILE=RESCP8;"}));
  EXPECT_EQ(std::vector<std::string>{}, Traces("RESCP8", 0));
  // A failed removal answers 0.
  TTestMeasurement gone("SP Load 5", MEASUREMENT_SP_LOAD, 1, "RESSP6", 2);
  gone.SetLink(&link);
  EXPECT_EQ(0, gone.DeleteResultFile(0, 0));
}

}  // namespace
