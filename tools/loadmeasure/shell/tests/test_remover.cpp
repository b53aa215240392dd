// The removal of a result file from the emulator's I/O group over the real
// link: every step's command in its order, the file gone at the end, the
// refusals numbered into one report, an SPG that cannot be entered, and a
// file the exchange claims to have removed yet still lists.
#include "linktest.h"
#include "lmremover.h"
#include "lmshell.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class RemoverTest : public ::testing::Test {
 protected:
  void Open(const TMmlIoFile& file) {
    TMmlEmulatorOptions options = IoGroupOptions();
    options.ioGroup.files = {file};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "remover"));
  }
  void TearDown() override {
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
  }
  // The command lines the exchange got, without the connect key's.
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    for (const std::string& line : emulator.Client(1).commands)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // Whether the lines come in this order among the commands.
  bool InOrder(const std::vector<std::string>& lines) const {
    std::vector<std::string> sent = Commands();
    size_t at = 0;
    for (const std::string& line : sent)
      if (at < lines.size() && line == lines[at]) ++at;
    return at == lines.size();
  }
  // The files the SPG lists now.
  std::vector<std::string> Files(int spg) {
    CString subMode;
    subMode.Format("INMCT:SPG=%d", spg);
    EXPECT_EQ(0, link.SendCommand(subMode));
    CFileTableReader table;
    EXPECT_EQ(0, link.SendCommandAndRead("INFIP", &table, 1, 1)) << (const char*)link.GetErrorText();
    link.SendCommandExpectExecuted("END;", 1, 0);
    std::vector<std::string> names;
    for (const CFileTableEntry& row : table.m_entries) names.push_back((const char*)row.m_file);
    return names;
  }

  TMmlEmulator emulator;
  int port = 0;
  TFakeHost host;
  CExchangeLink link{host};
};

// Held by a device, infinite, its destination busy: each hold is undone,
// the busy FPU file ended, and the file removed on the second sending.
TEST_F(RemoverTest, TakesEveryHoldOffAndRemovesTheFile) {
  TMmlIoFile file;
  file.name = "RESCP1";
  file.infinite = true;
  file.destination = "CPSTAT";
  file.destinationBusy = true;
  Open(file);
  CFileRemover remover(link, host.frame.m_hWnd);
  EXPECT_EQ(1, remover.RemoveFile("rescp1", 1, 0)) << (const char*)remover.GetErrorInfo().m_headline
                                                    << (const char*)remover.GetErrorInfo().m_description;
  EXPECT_TRUE(InOrder({"IOAFP:IO1=ALL;", "IOIOR:IO=AF-1;", "IOIFR:FILE=RESCP1;", "INFDR:FILE=RESCP1,DEST=CPSTAT;",
                       "INFUE:FILE=RESCP1;", "INMCT:SPG=0;", "INFIR:FILE=RESCP1;", "END;", "INFIR:FILE=RESCP1;",
                       "INMCT:SPG=0;", "INFIP:FILE=RESCP1;", "END;"}));
  EXPECT_TRUE(Holds(emulator.Client(1).controlKeys, "\x04"));
  EXPECT_EQ(std::vector<std::string>{}, Files(0));
}

// An SP file that is no infinite file and whose destination is not the
// SP one: each refusal is a numbered line, and the file that stays in use
// is not removed.
TEST_F(RemoverTest, NumbersEveryRefusal) {
  TMmlIoFile file;
  file.name = "RESSP1";
  file.spg = 1;
  file.device.clear();
  file.destination = "CPSTAT";
  Open(file);
  CFileRemover remover(link, host.frame.m_hWnd);
  EXPECT_EQ(0, remover.RemoveFile("RESSP1", 0, 1));
  CErrorInfo error = remover.GetErrorInfo();
  EXPECT_STREQ("1:  Could not remove infinite sequential file RESSP1.\n"
               "2:  Could not remove file RESSP1 in FPU.\n"
               "3:  Could not remove file RESSP1.\n",
               error.m_headline);
  std::string description = (const char*)error.m_description;
  EXPECT_EQ(0u, description.find("1:  ")) << description;
  EXPECT_TRUE(Holds(description, "\n2:  ") && Holds(description, "\n3:  ")) << description;
  EXPECT_TRUE(InOrder({"INFDR:FILE=RESSP1,DEST=DCSSTAT;", "INMCT:SPG=1;", "INFIR:FILE=RESSP1;", "END;"}));
  // No device holds it and its destination was refused, not busy.
  for (const std::string& line : Commands()) EXPECT_FALSE(Holds(line, "IOIOR") || Holds(line, "INFUE")) << line;
  EXPECT_EQ(std::vector<std::string>{"RESSP1"}, Files(1));
  // The next removal starts its report afresh: as a CP file its
  // destination goes, and with it the last hold.
  EXPECT_EQ(0, remover.RemoveFile("RESSP1", 1, 1));
  EXPECT_STREQ("1:  Could not remove infinite sequential file RESSP1.\n", remover.GetErrorInfo().m_headline);
  EXPECT_EQ(std::vector<std::string>{}, Files(1));
}

// The device list refused: the first numbered failure, and the removal
// goes on without a device to free; the device still holds the file, so
// it stays.
TEST_F(RemoverTest, ARefusedDeviceListIsTheFirstFailureAndTheRemovalGoesOn) {
  TMmlIoFile file;
  file.name = "RESCP4";
  file.destination = "CPSTAT";
  TMmlEmulatorOptions options = IoGroupOptions();
  options.ioGroup.files = {file};
  options.ioGroup.refusedVerbs = {"IOAFP"};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  ASSERT_TRUE(link.Create(&host.frame));
  ASSERT_TRUE(OpenIoGroupLink(link, port, "remover"));
  CFileRemover remover(link, host.frame.m_hWnd);
  EXPECT_EQ(0, remover.RemoveFile("RESCP4", 1, 0));
  EXPECT_STREQ("1:  Could not list alphanumerical file device data.\n"
               "2:  Could not remove infinite sequential file RESCP4.\n"
               "3:  Could not remove file RESCP4.\n",
               remover.GetErrorInfo().m_headline);
  std::string description = (const char*)remover.GetErrorInfo().m_description;
  EXPECT_EQ(0u, description.find("1:  ")) << description;
  EXPECT_TRUE(InOrder({"IOAFP:IO1=ALL;", "IOIFR:FILE=RESCP4;", "INFDR:FILE=RESCP4,DEST=CPSTAT;", "INMCT:SPG=0;",
                       "INFIR:FILE=RESCP4;"}));
  for (const std::string& line : Commands()) EXPECT_FALSE(Holds(line, "IOIOR")) << line;
  EXPECT_EQ(std::vector<std::string>{"RESCP4"}, Files(0));
}

// An SPG the group lacks: the removal ends there with its own report.
TEST_F(RemoverTest, AnSpgThatCannotBeEnteredEndsTheRemoval) {
  TMmlIoFile file;
  file.name = "RESSP2";
  file.device.clear();
  Open(file);
  CFileRemover remover(link, host.frame.m_hWnd);
  EXPECT_EQ(0, remover.RemoveFile("RESSP2", 0, 7));
  CErrorInfo error = remover.GetErrorInfo();
  EXPECT_STREQ("Could not enter subcommand mode. File RESSP2 is not removed", error.m_headline);
  EXPECT_EQ(0u, std::string(error.m_description).find("Corvid message:\nNOT ACCEPTED")) << (const char*)error.m_description;
  for (const std::string& line : Commands()) EXPECT_FALSE(Holds(line, "INFIR")) << line;
}

// "EXECUTED", yet the exchange still knows the file: not removed.
TEST_F(RemoverTest, AFileStillListedIsNotRemoved) {
  TMmlIoFile file;
  file.name = "RESCP3";
  file.device.clear();
  file.infinite = true;
  file.destination = "CPSTAT";
  file.staysOnRemoval = true;
  Open(file);
  CFileRemover remover(link, host.frame.m_hWnd);
  EXPECT_EQ(0, remover.RemoveFile("RESCP3", 1, 0));
  EXPECT_STREQ("1:  Could not remove file RESCP3.\n", remover.GetErrorInfo().m_headline);
  EXPECT_STREQ("1:  The file is still on the I/O group.\n", remover.GetErrorInfo().m_description);
}

}  // namespace
