// The start of a session on the emulator's I/O group through the real
// link: the I/O group type, the SPGs, the recording files of an SPG, the
// CP and SP load measurements the exchange holds brought back into the
// handler and the list window's panes with their names, the volume check
// and the volume query.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include "handlertest.h"
#include "linktest.h"
#include "lmcpload.h"
#include "lmframe.h"
#include "lmhandler.h"
#include "lmsession.h"
#include "lmshellres.h"
#include "lmspload.h"
#include "pxtest_answer.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The program around the session, recorded.
class TRecordingSessionHost : public ISessionHost {
 public:
  // Answers with the test's own setting, not with the type the emulator plays. A test on a Ravix
  // 20 group must set iogType as well, because Open configures the emulator alone.
  int IoGroupType() override { return iogType; }
  // Handed out by reference, like the two name counters, so the handler's increments land in these
  // fields. Tests preset them before InitSession and read them back afterwards.
  int& SequenceCounter() override { return sequence; }
  int& CpNameCounter() override { return cpNames; }
  int& SpNameCounter() override { return spNames; }
  // Read from the profile when first asked for, after the test wrote it.
  CSettingsSheet& Settings() override {
    if (!sheet) sheet.reset(new CSettingsSheet);
    return *sheet;
  }
  void ShowSettingsPage(int page) override { pages.push_back(page); }
  void ShowMeasurementList() override { ++listShown; }
  void SetSessionInitialised() override { ++initialised; }

  int iogType = IOG_RAVIX11;
  int sequence = 0, cpNames = 0, spNames = 0, listShown = 0, initialised = 0;
  std::vector<int> pages;
  std::unique_ptr<CSettingsSheet> sheet;
};

// The default volume suits the recording files, which are looked up on OMFZLIBORD; result files
// pass VOL1 and the device they are connected to.
TMmlIoFile File(const char* name, int spg, const char* volume = "OMFZLIBORD", const char* device = "") {
  TMmlIoFile file;
  file.name = name;
  file.spg = spg;
  file.volume = volume;
  file.device = device;
  return file;
}
TMmlRecordingGroup Group(int spg, int trg, int object, const char* text) {
  TMmlRecordingGroup group;
  group.spg = spg;
  group.trg = trg;
  group.object = object;
  group.objectText = text;
  group.rpl = 15;
  group.nrp = 8;
  return group;
}
// The start date and time stay at the struct's defaults, which the first test expects to come back
// as 09:00 on 20 December 2026. The two days are read back through GetDayCount.
TMmlTimeTable Table(int spg, int trg, const char* device) {
  TMmlTimeTable table;
  table.spg = spg;
  table.trg = trg;
  table.device = device;
  table.days = 2;
  return table;
}
TMmlMeasurementProgram Program(int mp, const char* state, const char* device) {
  TMmlMeasurementProgram program;
  program.mp = mp;
  program.state = state;
  program.device = device;
  return program;
}

// An I/O group without measurements, SPGs or result files.
TMmlEmulatorOptions EmptyGroup(int ravix) {
  // Just these four lists are emptied. The volumes of IoGroupOptions stay, which is why the tests
  // still get VOL1 and VOL2 from a listing.
  TMmlEmulatorOptions options = IoGroupOptions(ravix);
  options.ioGroup.files.clear();
  options.ioGroup.groups.clear();
  options.ioGroup.programs.clear();
  options.ioGroup.links.clear();
  return options;
}

// Below the key of the channel a program without a link names.
std::string EntriesKey() { return std::string(CExchangeLink::GetFilesRegistryKey()) + "Default"; }

// Joins the emulator, the real link and the handler for each test. The member order matters: the
// link is built with the handler's address and the volume query with the link's, so each is
// declared after what it points to. The handler gets its link, host and volume query later, in
// SetUp.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be written before the first call of Settings, since the sheet reads the profile when it
    // is made. VOL1 is in the emulator's listing, so the volume check stays silent unless a test
    // writes another volume or refuses the listing.
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremVolume", "VOL1");
    handler.SetLink(&link);
    handler.SetSessionHost(&session);
    handler.SetVolumeQuery(&volumes);
  }
  void Open(const TMmlEmulatorOptions& options) {
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    // The link's window is made once, so a test can call Open again after closing the channel and
    // stopping the emulator.
    if (!link.m_hWnd) ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "session"));
    // Leaves the commands of the opening itself out of the log, so tests can compare Sent() with
    // exact lists.
    sent.Mark();
  }
  void TearDown() override {
    handler.DeleteAll();
    // Some tests have already closed the channel by the time they end.
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
    // The entries lie in the machine's registry and would outlast the test. SHDeleteKey also
    // removes what is below each key.
    for (const std::string& key : written) SHDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    // A null entry name deletes the whole section, so the settings of one test do not reach the
    // next.
    app.WriteProfileString(CSettingsSheet::kSection, nullptr, nullptr);
  }
  void EntrySp(const char* spg, const char* trg, const char* name, const char* file) {
    // WriteSpMeasurementNames takes the TRG before the SPG, the reverse of this helper. Both are
    // strings, so the compiler would not notice a swap.
    ASSERT_EQ(1, WriteSpMeasurementNames(trg, spg, name, file, 0));
    written.push_back(EntriesKey() + "\\SP\\" + spg + "\\" + trg);
  }
  void EntryCp(int mp, const char* name, const char* file) {
    ASSERT_EQ(1, WriteMeasurementNames(mp, name, file, 1));
    written.push_back(EntriesKey() + "\\CP\\" + std::to_string(mp));
  }
  // Each measurement of the list as "name|type|file|device|state".
  std::vector<std::string> Described(CMeasurementList& list) {
    std::vector<std::string> lines;
    for (POSITION at = list.GetHeadPosition(); at;) {
      // GetNext returns the element and moves the position on, which is why the loop header has no
      // step.
      CMeasurement* m = list.GetNext(at);
      CString type;
      m->GetTypeText(type);
      // The last field is the state as a number: 1 for the running measurements, 2 for the stopped
      // ones. An on-line measurement has an empty device, as in "SP Load 0|SP-load|||1".
      lines.push_back(std::string(m->GetName()) + "|" + (const char*)type + "|" + (const char*)m->GetResultFile() +
                      "|" + (const char*)m->GetAfDevice() + "|" + std::to_string(m->GetState()));
    }
    return lines;
  }
  std::vector<std::string> SentFor(const char* spg) const {
    std::vector<std::string> lines;
    bool in = false;
    for (const std::string& line : sent.Sent()) {
      // Both prefixes are 10 characters long, so the number runs from position 10 to the
      // semicolon: in "INMCT:SPG=10;" that is 2 characters, "10". Comparing the whole number keeps
      // SPG 10's commands out of SPG 1's. A command for another SPG also ends the section.
      if (line.rfind("INMCT:SPG=", 0) == 0 || line.rfind("IMLIT:SPG=", 0) == 0) in = line.substr(10, line.find(';') - 10) == spg;
      if (in) lines.push_back(line);
      // Tested after the line is stored, so the closing END belongs to the section.
      if (line.rfind("END", 0) == 0) in = false;
    }
    return lines;
  }

  CWinApp app{"RavixTool session test"};
  TMmlEmulator emulator;
  int port = 0;
  TSentLog sent{emulator};
  TFakeHost host;
  TRecordingList list;
  TRecordingSessionHost session;
  CMeasurementHandler handler{&host.frame, &list};
  CExchangeLink link{host, nullptr, &handler};
  CVolumeQuery volumes{&link};
  std::vector<std::string> written;
};

// A Ravix 20 with three SPGs: SPG 0 with both recording files, SPG 1 with
// its recording group file only (SPG 10's time table file does not count
// as its), SPG 2 with none; scheduled and unscheduled groups, CP programs
// defined and running, with and without registry entries and files.
TEST_F(SessionTest, BringsBackWhatTheExchangeHolds) {
  TMmlEmulatorOptions options = EmptyGroup(20);
  TMmlIoGroupOptions& io = options.ioGroup;
  io.spgs = {0, 1, 2, 10};
  io.afDevices = {"AF-1", "AF-2", "AF-3", "AF-4"};
  // SPG 10 has a B link alone, which does not bring it into the handler's list; SPG 2 comes in
  // through B1.
  io.links = {{0, "A"}, {0, "B"}, {1, "A"}, {2, "B1"}, {10, "B"}};
  // STTRGFILE10 and STTIMTABFIL10 begin with the names of SPG 1's files, so a comparison by prefix
  // would wrongly give SPG 1 a time table file.
  io.files = {File("STTRGFILE0", 0), File("STTIMTABFIL0", 0), File("STTRGFILE1", 1), File("STTRGFILE10", 10),
              File("STTIMTABFIL10", 10), File("SPRES0", 0, "VOL1", "AF-3"), File("SPRES1", 1, "VOL1", "AF-2"),
              File("CPRES41", 0, "VOL1", "AF-4"), File("CPRES43", 0, "VOL1", "AF-1")};
  // Six of the ten groups become measurements. On SPG 0, 203 with CM 5 and 204 with the text XX
  // are passed over; on SPG 1, 210 with CM 2 is. Group 208 is never seen, because SPG 2 has no
  // recording group file.
  io.groups = {Group(0, 201, 1, "CM"),  Group(0, 202, 2, "CM"),  Group(0, 203, 5, "CM"),
               Group(0, 204, 1, "XX"),  Group(0, 205, 12, "SPG0"), Group(1, 206, 17, "CM"),
               Group(1, 207, 18, "CM"), Group(1, 209, 18, "CM"),  Group(1, 210, 2, "CM"),
               Group(2, 208, 33, "CM")};
  // The entry for 206 is never read, since SPG 1 has no time table file, so that group comes back
  // stopped although it is scheduled. AF-9 has no result file connected, which leads to the first
  // warning.
  io.timeTables = {Table(0, 201, "AF-3"), Table(0, 202, "TERM"), Table(0, 205, "AF-9"), Table(1, 206, "AF-2")};
  // The two DEFINED programs come back stopped, ACTIVE and PASSIVE ones running. Program 43 has no
  // registry entry, so its file CPRES43 is found through its device AF-1.
  io.programs = {Program(41, "DEFINED", "AF-4"), Program(42, "DEFINED", "TERM"), Program(43, "ACTIVE", "AF-1"),
                 Program(44, "PASSIVE", "AF-9")};
  EntrySp("0", "201", "Night SP", "SPRES0");
  EntrySp("1", "206", "Finished SP", "SPRES1");
  // SPGONE is not among the exchange's files: the measurement keeps its name and file name but
  // comes back without a device and with the on-line type text.
  EntrySp("1", "207", "Gone SP", "SPGONE");
  EntryCp(41, "Finished CP", "CPRES41");
  Open(options);
  session.iogType = IOG_RAVIX20;
  // The counters start away from zero to show that they are continued: the first measurement gets
  // number 6, and the first CP program without an entry is named CP Load 3.
  session.sequence = 5;
  session.cpNames = 3;
  // Fills the list of SPGs whose groups InitSession then brings back, so it has to come first.
  ASSERT_EQ(0, handler.ReadSpLinks());

  std::vector<std::string> texts;
  {
    // No answers are scripted, so each box with this title gets OK. The texts are copied out
    // before the block ends and the answerer is gone.
    DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    EXPECT_EQ(1, handler.InitSession());
    texts = answers.Texts();
  }
  ASSERT_EQ(2u, texts.size());
  EXPECT_TRUE(Holds(texts[0], "RavixTool could not find a file associated with AF-9 and TRG = 205 .Init session will "
                              "continue."))
      << texts[0];
  EXPECT_TRUE(Holds(texts[1], "associated with AF-9 and MP = 44 .Init session will continue.")) << texts[1];

  // SP measurements come first, SPG by SPG, then the CP programs in the order of their MP. Names
  // with a number go to those without a registry entry.
  EXPECT_EQ((std::vector<std::string>{"add running Night SP", "add running SP Load 0", "add running SP Load 1",
                                      "add stopped Finished SP", "add stopped Gone SP", "add stopped SP Load 2",
                                      "add stopped Finished CP", "add stopped CP Load 3", "add running CP Load 4",
                                      "add running CP Load 5"}),
            list.calls);
  // An off-line measurement whose device has no file shows NO FILE FOUND; an on-line one leaves
  // file and device empty.
  EXPECT_EQ((std::vector<std::string>{"Night SP|SP-load off-line|SPRES0|AF-3|1", "SP Load 0|SP-load|||1",
                                      "SP Load 1|SP-load off-line|NO FILE FOUND||1", "CP Load 4|CP-load off-line|CPRES43|AF-1|1",
                                      "CP Load 5|CP-load off-line|NO FILE FOUND||1"}),
            Described(handler.Running()));
  EXPECT_EQ((std::vector<std::string>{"Finished SP|SP-load off-line|SPRES1|AF-2|2", "Gone SP|SP-load|SPGONE||2",
                                      "SP Load 2|SP-load|||2", "Finished CP|CP-load off-line|CPRES41|AF-4|2",
                                      "CP Load 3|CP-load|||2"}),
            Described(handler.Stopped()));
  EXPECT_EQ(10, handler.All().GetCount());
  // Ten measurements were added to a counter of 5. The names used SP Load 0 to 2 and CP Load 3 to
  // 5, which leaves the next free numbers 3 and 6.
  EXPECT_EQ(15, session.sequence);
  EXPECT_EQ(3, session.spNames);
  EXPECT_EQ(6, session.cpNames);
  EXPECT_EQ(1, session.initialised);
  EXPECT_EQ(1, session.listShown);
  EXPECT_EQ((std::vector<CString>{"VOL1", "VOL2"}), session.Settings().MeasurementsPage().VolumeList());
  EXPECT_EQ(std::vector<int>{}, session.pages);

  // What each measurement was given.
  auto* night = static_cast<CSpLoadMeasurement*>(handler.FindMeasurement("Night SP"));
  auto* finished = static_cast<CSpLoadMeasurement*>(handler.FindMeasurement("Finished SP"));
  auto* scheduled = static_cast<CCpLoadMeasurement*>(handler.FindMeasurement("CP Load 4"));
  CMeasurement* finishedCp = handler.FindMeasurement("Finished CP");
  // Stops the test before a name that was not found is dereferenced below.
  ASSERT_TRUE(night && finished && scheduled && finishedCp);
  EXPECT_EQ(6, night->GetNumber());
  EXPECT_EQ(201, night->GetTrg());
  EXPECT_EQ(0, night->GetSpg());
  EXPECT_EQ(1, night->GetRecordingObject());
  EXPECT_EQ(2, night->GetDayCount());
  EXPECT_EQ(CTime(2026, 12, 20, 9, 0, 0).GetTime(), night->GetStartTime());
  EXPECT_EQ(1, finished->GetSpg());
  EXPECT_EQ(17, finished->GetRecordingObject());
  // Zero because the time table with this group's start was never asked for.
  EXPECT_EQ(0, finished->GetStartTime());
  EXPECT_EQ(43, scheduled->GetMp());
  EXPECT_EQ(15, scheduled->GetPeriodLength());
  EXPECT_EQ(4, scheduled->GetPeriodCount());
  EXPECT_EQ(CTime(2026, 12, 20, 9, 0, 0).GetTime(), scheduled->GetStartTime());
  EXPECT_EQ(41, finishedCp->GetMp());

  // SPG 2 has no recording group file: only its file table was asked for.
  EXPECT_EQ((std::vector<std::string>{"INMCT:SPG=2;", "INFIP;", "END;"}), SentFor("2"));
  // SPG 1 has no time table file: no time tables asked for.
  for (const std::string& line : SentFor("1")) EXPECT_NE("ILTTP;", line);
  // The groups and the time tables of an SPG are read in two separate visits to the sub-mode,
  // groups first.
  EXPECT_TRUE(sent.InOrder({"IMLIT:SPG=0;", "ILRGP:TRG=ALL;", "END;", "IMLIT:SPG=0;", "ILTTP;", "END;"}));
  EXPECT_TRUE(sent.InOrder({"PLSMP:MP=ALL;", "IOAFP:IO1=AF-4;", "TRTSP:MP=43;", "IOAFP:IO1=AF-1;", "TRTSP:MP=44;",
                            "IOAFP:IO1=AF-9;", "INMCT:SPG=0;", "INVOP;", "END;"}));
  // The main window must take input again once the start is over.
  EXPECT_TRUE(host.frame.IsWindowEnabled());
}

// The recording files of an SPG by their whole names: a Ravix 11 has one
// pair, each in its SPG's rows; a Ravix 20 names them after the SPG.
TEST_F(SessionTest, RecordingFilesOfAnSpg) {
  TMmlEmulatorOptions options = EmptyGroup(20);
  options.ioGroup.spgs = {0, 1, 2, 10};
  // STTRGFILE1 lies on VOL1 instead of the recording files' volume, so SPG 1 on a Ravix 20 has no
  // group file. STTRGFILE in SPG 1's rows does not help there either, since that is the Ravix 11
  // name.
  options.ioGroup.files = {File("STTRGFILE", 1),     File("STTIMETABFIL", 0), File("STTRGFILE10", 10),
                           File("STTIMTABFIL10", 10), File("STTRGFILE1", 1, "VOL1"), File("STTIMTABFIL2", 2)};
  Open(options);
  struct Case {
    int iogType, spg, trgFile, timeTableFile;
  } cases[] = {{IOG_RAVIX11, 1, 1, 0},  {IOG_RAVIX11, 0, 0, 1},  {IOG_RAVIX11, 10, 0, 0}, {IOG_RAVIX20, 1, 0, 0},
               {IOG_RAVIX20, 10, 1, 1}, {IOG_RAVIX20, 2, 0, 1}, {IOG_UNKNOWN, 1, 0, 0}};
  for (const Case& c : cases) {
    // Just the host's answer changes between the cases; the emulator keeps the same file table
    // throughout.
    session.iogType = c.iogType;
    int trgFile = 0, timeTableFile = 0;
    EXPECT_EQ(1, handler.CheckSystemFiles(trgFile, timeTableFile, c.spg));
    EXPECT_EQ(c.trgFile, trgFile) << c.iogType << " SPG " << c.spg;
    EXPECT_EQ(c.timeTableFile, timeTableFile) << c.iogType << " SPG " << c.spg;
  }
}

TEST_F(SessionTest, AFailedFileTableLeavesTheValues) {
  TMmlEmulatorOptions options = EmptyGroup(20);
  options.ioGroup.refusedVerbs = {"INFIP"};
  Open(options);
  // A successful check sets each value to 0 or 1, so 7 and 8 can survive only if nothing was
  // written.
  int trgFile = 7, timeTableFile = 8;
  DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
  EXPECT_NE(0, handler.CheckSystemFiles(trgFile, timeTableFile, 1));
  EXPECT_EQ(7, trgFile);
  EXPECT_EQ(8, timeTableFile);
  ASSERT_EQ(1u, answers.Used());
  EXPECT_TRUE(Holds(answers.Texts()[0], kGeneralFailureHeadline)) << answers.Texts()[0];
}

// The type text of the last row decides; blanks between the words do not.
TEST_F(SessionTest, TheIoGroupType) {
  struct Case {
    const char* type;
    int expected;
  } cases[] = {{"", IOG_RAVIX20}, {"RAVIX20", IOG_RAVIX20}, {"RAVIX 11", IOG_RAVIX11}, {"SPX 3", IOG_RAVIX11}};
  for (const Case& c : cases) {
    TMmlEmulatorOptions options = EmptyGroup(20);
    options.ioGroup.hardwareType = c.type;
    // The first pass has no channel yet; later passes must drop the old channel and emulator
    // before Open starts them with the next type.
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
    Open(options);
    EXPECT_EQ(c.expected, handler.ReadSpHardware()) << c.type;
    EXPECT_EQ((std::vector<std::string>{"IMLIT:SPG=0;", "IMHWP;", "END;"}), sent.Sent()) << c.type;
  }
  TMmlEmulatorOptions refusing = EmptyGroup(20);
  refusing.ioGroup.refusedVerbs = {"IMHWP"};
  link.CloseChannel();
  EXPECT_EQ(0, handler.ReadSpHardware());  // without a channel
  emulator.Stop();
  Open(refusing);
  DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
  // A refusal gives the same 0 as a missing channel, but tells the user in one box.
  EXPECT_EQ(0, handler.ReadSpHardware());
  EXPECT_EQ(1u, answers.Used());
}

// Read twice in one session, the SPGs are there once.
TEST_F(SessionTest, TheSpgsOfTheLinks) {
  TMmlEmulatorOptions options = EmptyGroup(20);
  options.ioGroup.links = {{0, "A"}, {0, "B"}, {1, "B1"}, {3, "B"}};
  Open(options);
  EXPECT_EQ(0, handler.ReadSpLinks());
  EXPECT_EQ(0, handler.ReadSpLinks());
  std::vector<CString> spgs;
  for (POSITION at = handler.SpgList().GetHeadPosition(); at;) spgs.push_back(handler.SpgList().GetNext(at));
  // SPG 0 appears once despite its two links, SPG 1 comes in through B1, and SPG 3, linked by B
  // alone, is left out.
  EXPECT_EQ((std::vector<CString>{"0", "1"}), spgs);

  link.CloseChannel();
  EXPECT_EQ(0, handler.ReadSpLinks());
  emulator.Stop();
  options.ioGroup.refusedVerbs = {"EXSLP"};
  Open(options);
  DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
  // A refused listing gives -1 and a box, unlike a missing channel, which gives 0. The SPGs read
  // earlier stay in the list.
  EXPECT_EQ(-1, handler.ReadSpLinks());
  EXPECT_EQ(1u, answers.Used());
  EXPECT_EQ(2, handler.SpgList().GetCount());
}

// The volume for result files missing from the listing, or a listing that
// fails: the warning, whose "Preferences..." opens the measurement page.
TEST_F(SessionTest, AMissingVolume) {
  struct Case {
    const char* volume;
    bool refuseListing;
    int answer;
    std::vector<int> pages;
  } cases[] = {{"VOLX", false, IDC_ERROR_SECOND, {CSettingsSheet::kMeasurementsPage}},
               {"VOLX", false, IDOK, {}},
               {"VOL1", true, IDOK, {}}};
  for (const Case& c : cases) {
    TMmlEmulatorOptions options = EmptyGroup(11);
    // The exchange always lists its programs.
    options.ioGroup.programs = {Program(45, "DEFINED", "TERM")};
    if (c.refuseListing) options.ioGroup.refusedVerbs = {"INVOP"};
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
    Open(options);
    session.sheet.reset();  // it writes its values back as it goes
    // Has to stand between the reset and the next call of Settings: the old sheet would overwrite
    // the value on its way out, and the new one reads it as it is made.
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremVolume", c.volume);
    session.pages.clear();
    // A marker: a successful listing replaces it with VOL1 and VOL2, a refused one leaves it in
    // place.
    session.Settings().MeasurementsPage().SetVolumeList({"OLD"});
    std::vector<std::string> texts;
    {
      DialogAnswerer answers({{c.answer}}, IDOK, "RavixTool - Information", {nullptr, 60000});
      EXPECT_EQ(1, handler.InitSession());
      texts = answers.Texts();
    }
    // The refused listing also gives just this one box, the volume warning, with no second one for
    // the exchange's error.
    ASSERT_EQ(1u, texts.size()) << c.volume;
    EXPECT_TRUE(Holds(texts[0], (std::string("The volume '") + c.volume +
                                 "' that is defined in the preferences as the volume where files will be created does "
                                 "no longer exists.")
                                    .c_str()))
        << texts[0];
    EXPECT_TRUE(Holds(texts[0], "The volume referenced is no longer available.")) << texts[0];
    EXPECT_EQ(c.pages, session.pages) << c.volume;
    std::vector<CString> listed = {"VOL1", "VOL2"};
    if (c.refuseListing) listed = {"OLD"};
    EXPECT_EQ(listed, session.Settings().MeasurementsPage().VolumeList());
    // Program 45 came back as a measurement in this pass and must not be there in the next.
    handler.DeleteAll();
  }
  // The count runs over all three passes: a missing volume warns but does not stop the session
  // from being initialised.
  EXPECT_EQ(3, session.initialised);
}

// A failed listing of the program states ends the start: what was brought
// back before stays, the progress window is gone.
TEST_F(SessionTest, AFailureEndsTheStart) {
  TMmlEmulatorOptions options = EmptyGroup(11);
  options.ioGroup.files = {File("STTRGFILE", 1)};
  // With no time table file on the I/O group this group counts as stopped, and it is the one
  // measurement added before the program listing fails.
  options.ioGroup.groups = {Group(1, 5, 17, "CM")};
  options.ioGroup.links = {{1, "A"}};
  options.ioGroup.refusedVerbs = {"PLSMP"};
  Open(options);
  handler.ReadSpLinks();
  std::vector<std::string> texts;
  {
    DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    EXPECT_EQ(0, handler.InitSession());
    texts = answers.Texts();
  }
  ASSERT_EQ(1u, texts.size());
  EXPECT_TRUE(Holds(texts[0], kGeneralFailureHeadline)) << texts[0];
  EXPECT_EQ(std::vector<std::string>{"add stopped SP Load 0"}, list.calls);
  // A Ravix 11 lists its groups without naming them all.
  EXPECT_TRUE(sent.InOrder({"INMCT:SPG=1;", "INFIP;", "END;", "IMLIT:SPG=1;", "ILRGP;", "END;", "PLSMP:MP=ALL;"}));
  EXPECT_EQ(0, session.initialised);
  EXPECT_TRUE(host.frame.IsWindowEnabled());
}

// While a listing waits for the exchange a second one is refused.
TEST_F(SessionTest, OneVolumeQueryAtATime) {
  TMmlEmulatorOptions options = EmptyGroup(11);
  options.ioGroup.slowVerb = "INVOP";
  // Leaves a wide margin: the timer asks at 300 ms, while the first listing is still waiting for
  // an answer due after 1500 ms.
  options.ioGroup.slowMs = 1500;
  Open(options);
  // Static because a timer callback is a plain function that cannot capture locals.
  static CVolumeQuery* query;
  static int secondResult;
  static CString secondError;
  query = &volumes;
  // Neither result of a query, so the check for 0 below also fails if the callback never ran.
  secondResult = -1;
  struct TSecond {
    static void CALLBACK Ask(HWND, UINT, UINT_PTR id, DWORD) {
      // Windows timers repeat until killed, and one second query is enough.
      KillTimer(nullptr, id);
      CVolumeTableReader reader;
      secondResult = query->Query(reader);
      secondError = query->GetErrorText();
    }
  };
  // Without a window, the callback runs when this thread dispatches messages. The test therefore
  // relies on the first Query handling messages while it waits.
  UINT_PTR timer = SetTimer(nullptr, 0, 300, TSecond::Ask);
  ASSERT_NE(0u, timer);
  CVolumeTableReader reader;
  // The refused second query must not disturb the first, which still delivers its full list.
  EXPECT_EQ(1, volumes.Query(reader)) << (const char*)volumes.GetErrorText();
  EXPECT_EQ((std::vector<CString>{"VOL1", "VOL2"}), reader.m_volumes);
  EXPECT_EQ(0, secondResult);
  EXPECT_STREQ("The program is currently busy sending or recieving data.", secondError);
  EXPECT_EQ(0, volumes.IsBusy());
  EXPECT_EQ(1, ExitSubMode(&link));

  // A failed listing says why and leaves the query free.
  emulator.Stop();
  link.CloseChannel();
  EXPECT_EQ(0, volumes.Query(reader));
  EXPECT_STRNE("", volumes.GetErrorText());
  EXPECT_EQ(0, volumes.IsBusy());
}

}  // namespace
