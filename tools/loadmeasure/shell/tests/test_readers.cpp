// The shell's readers against the emulator's I/O group, through the link
// and the models made from ../../models: the rows in reply order.
#include "linktest.h"
#include "lmshell.h"

namespace {

// Each case sets up the emulator's I/O group with known data, sends a command over a real link and
// compares what the reader parsed from the printout. SendCommandAndRead fills the reader and
// answers 0 on success; the refusal and parser codes are tested as well. The first case wires
// emulator, host and link by hand, while the later link cases get this from their fixture's Open.
// Options have to be complete before the emulator takes them, and the channel is closed before the
// emulator stops. The last case needs no link and tests FileExists on the disk.
TEST(ShellReaders, ReadTheIoGroupsPrintouts) {
  TMmlEmulatorOptions options = IoGroupOptions(20);
  TMmlRecordingGroup second;
  second.trg = 5;
  second.rpl = 60;
  second.nrp = 24;
  second.object = 7;
  second.objectText = "SPG1";
  options.ioGroup.groups.push_back(second);
  // Three links, of which only two will turn up in m_spgs: the one marked "B" is left out there,
  // while "B1" is kept.
  options.ioGroup.links = {{0, "A"}, {1, "B"}, {2, "B1"}};
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TFakeHost host;
  CExchangeLink link(host);
  ASSERT_TRUE(link.Create(&host.frame));
  ASSERT_TRUE(OpenIoGroupLink(link, port, "readers"));

  CRecordingGroupReader groups;
  EXPECT_EQ(0, link.SendCommandAndRead("ILRGP:TRG=ALL", &groups, 0, 1)) << (const char*)link.GetErrorText();
  // An ASSERT, because the indexing below would run past the vector's end if a row were missing.
  ASSERT_EQ(2u, groups.m_groups.size());
  EXPECT_EQ(3, groups.m_groups[0].m_trg);
  EXPECT_STREQ("SPG0", groups.m_groups[0].m_ro);
  EXPECT_EQ(60, groups.m_groups[1].m_rpl);
  EXPECT_EQ(24, groups.m_groups[1].m_nrp);
  EXPECT_EQ(7, groups.m_groups[1].m_id);
  // The count is 3 for two groups because the groups' numbers start at index 1: 3 stands at
  // m_trgs[1] and 5 at m_trgs[2], with one slot ahead of them.
  EXPECT_EQ(3, groups.m_trgCount);
  EXPECT_EQ(3, groups.m_trgs[1]);
  EXPECT_EQ(5, groups.m_trgs[2]);

  CSpHardwareReader hardware;
  EXPECT_EQ(0, link.SendCommandAndRead("IMHWP", &hardware, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ(std::vector<CString>{"RAVIX 20"}, hardware.m_types);

  CSpLinkReader links;
  EXPECT_EQ(0, link.SendCommandAndRead("EXSLP:SPG=ALL", &links, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<CString>{"0", "2"}), links.m_spgs);
  // A second read adds its rows after those of the first.
  EXPECT_EQ(0, link.SendCommandAndRead("EXSLP:SPG=ALL", &links, 0, 1));
  EXPECT_EQ((std::vector<CString>{"0", "2", "0", "2"}), links.m_spgs);
  // m_rows keeps every link, unlike m_spgs: three rows from each of the two reads make 6. A caller
  // who wants only the latest reply needs a fresh reader.
  EXPECT_EQ(6u, links.m_rows.size());
  link.CloseChannel();
  emulator.Stop();
}

class ReaderTest : public TIoGroupLinkTest {};

// The devices with their files' dates, the time tables, the recording
// identity and a file's attributes, in reply order.
TEST_F(ReaderTest, DatesSchedulesIdentityAndAttributes) {
  // The added file lies on another device and in another SPG than the default one, and differs
  // from it in date, time and figures, so a row mixed up between the two would show.
  TMmlEmulatorOptions options = IoGroupOptions();
  TMmlIoFile second;
  second.name = "RESSP1";
  second.device = "AF-2";
  second.spg = 1;
  second.date = "261202";
  second.time = "1745";
  second.rlength = 120;
  second.exp = 25;
  second.fileClass = "CYC";
  second.subfiles = {"RESSP1-1", "RESSP1-2"};
  options.ioGroup.files.push_back(second);
  TMmlTimeTable first, later;
  // Only the group number is set; the date, time, days and device expected for this row further
  // down are the emulator's defaults.
  first.trg = 3;
  later.date = "261224";
  later.time = "2330";
  later.days = 7;
  later.trg = 5;
  later.device = "AF-2";
  options.ioGroup.timeTables = {first, later};
  options.ioGroup.programs[0].mp = 6;
  Open(options, "readers2");

  CFileDateReader dates;
  EXPECT_EQ(0, link.SendCommandAndRead("IOAFP:IO1=ALL", &dates, 0, 1)) << (const char*)link.GetErrorText();
  // Each row is joined into one string, so a single comparison checks the fields, the number of
  // rows and their order, and a failure prints the whole list.
  std::vector<std::string> joined;
  for (const CFileDateEntry& e : dates.m_entries)
    joined.push_back(std::string(e.m_io) + "|" + (const char*)e.m_file + "|" + (const char*)e.m_date + "|" +
                     (const char*)e.m_time);
  EXPECT_EQ((std::vector<std::string>{"AF-1|RESCP1|261201|0800", "AF-2|RESSP1|261202|1745"}), joined);

  CTimeScheduleReader schedules;
  EXPECT_EQ(0, link.SendCommandAndRead("ILTTP", &schedules, 0, 1)) << (const char*)link.GetErrorText();
  joined.clear();
  for (const CTimeSchedule& e : schedules.m_entries)
    joined.push_back(std::string(e.m_date) + "|" + (const char*)e.m_time + "|" + std::to_string(e.m_days) + "|" +
                     std::to_string(e.m_trg) + "|" + (const char*)e.m_io);
  EXPECT_EQ((std::vector<std::string>{"261220|0900|1|3|AF-1", "261224|2330|7|5|AF-2"}), joined);

  CFreeProgramReader identity;
  EXPECT_EQ(0, link.SendCommandAndRead("TRIDP", &identity, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ(6, identity.m_mp);
  EXPECT_STREQ("CP LOAD", identity.m_contents);

  // RESSP1 lies in SPG 1, so that SPG's subcommand mode has to be entered before INFIP can find
  // it. The INFIP calls that follow pass 1 as their third argument, where the reads outside the
  // mode pass 0.
  ASSERT_EQ(0, link.SendCommand("INMCT:SPG=1"));
  CFileAttributesReader attributes;
  // A leftover that has to vanish: this reader replaces its subfile list on a successful read,
  // where the link reader above appends to its own.
  attributes.m_subfiles = {"STALE"};
  EXPECT_EQ(0, link.SendCommandAndRead("INFIP:FILE=RESSP1;", &attributes, 1, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ(120, attributes.m_recordLength);
  // Block 8, size 100 and type SEQ were not set on the file above; they are the emulator's
  // defaults as they appear in the printout.
  EXPECT_EQ(8, attributes.m_block);
  EXPECT_EQ(100, attributes.m_size);
  EXPECT_EQ(25, attributes.m_expansion);
  EXPECT_STREQ("SEQ", attributes.m_type);
  EXPECT_STREQ("CYC", attributes.m_fileClass);
  EXPECT_EQ((std::vector<CString>{"RESSP1-1", "RESSP1-2"}), attributes.m_subfiles);
  // The record: the same figures and class, no name.
  EXPECT_STREQ("", attributes.m_record.m_name);
  EXPECT_EQ(120, attributes.m_record.m_recordLength);
  EXPECT_EQ(8, attributes.m_record.m_block);
  EXPECT_EQ(100, attributes.m_record.m_size);
  EXPECT_EQ(25, attributes.m_record.m_expansion);
  EXPECT_STREQ("CYC", attributes.m_record.m_fileClass);
  // A file the group lacks: the exchange's refusal, the fields as they were.
  EXPECT_EQ(1, link.SendCommandAndRead("INFIP:FILE=NONE;", &attributes, 1, 1));
  EXPECT_EQ(120, attributes.m_recordLength);
}

// Without a recording program the identity names no MP: -1.
TEST_F(ReaderTest, IdentityWithoutAProgram) {
  TMmlEmulatorOptions options = IoGroupOptions(20);
  options.ioGroup.programs.clear();
  Open(options, "noidentity");
  CFreeProgramReader identity;
  // Seeded with a value that is neither the default nor the result, so the -1 below shows that the
  // reader wrote the field on a reply without a program.
  identity.m_mp = 9;
  EXPECT_EQ(0, link.SendCommandAndRead("TRIDP", &identity, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ(-1, identity.m_mp);
  EXPECT_STREQ("", identity.m_contents);
}

// The measuring programs and their schedules in typed rows, in reply order.
TEST_F(ReaderTest, ProgramStatesAndSchedules) {
  Open(IoGroupOptions(), "programs");
  CProgramStateReader programs;
  EXPECT_EQ(0, link.SendCommandAndRead("PLSMP:MP=ALL", &programs, 0, 1)) << (const char*)link.GetErrorText();
  std::vector<std::string> joined;
  for (const CProgramState& e : programs.m_entries)
    joined.push_back(std::to_string(e.mp) + "|" + (const char*)e.io + "|" + (const char*)e.state);
  // Both programs come from the default options, one in each state.
  EXPECT_EQ((std::vector<std::string>{"1|AF-1|ACTIVE", "2|AF-1|PASSIVE"}), joined);

  CProgramScheduleReader schedules;
  EXPECT_EQ(0, link.SendCommandAndRead("TRTSP:MP=1", &schedules, 0, 1)) << (const char*)link.GetErrorText();
  // Checked with ASSERT because the reference taken next needs the row to exist.
  ASSERT_EQ(1u, schedules.m_entries.size());
  const CProgramSchedule& row = schedules.m_entries[0];
  EXPECT_EQ(1, row.mp);
  EXPECT_EQ(4, row.nrp);
  EXPECT_EQ(15, row.rpl);
  EXPECT_STREQ("261220", row.date);
  EXPECT_EQ(1, row.ndays);
  EXPECT_STREQ("ALL", row.dcat);
  EXPECT_STREQ("0900", row.time);
}

// A reply its model does not describe: the parser's code, and no rows.
TEST_F(ReaderTest, AnUnparsableReplyGivesItsCodeAndNoRows) {
  TMmlEmulatorOptions odd = IoGroupOptions();
  // The blank inside the device name breaks the second program's row only. The first row is still
  // well formed, yet the list has to stay empty, so a reader must not hand out the rows that came
  // before the error.
  odd.ioGroup.programs[1].device = "AF 2";
  Open(odd, "oddprograms");
  CProgramStateReader programs;
  EXPECT_EQ(READER_SYNTAX_ERROR, link.SendCommandAndRead("PLSMP:MP=ALL", &programs, 0, 1));
  EXPECT_TRUE(programs.m_entries.empty());
}

// A file that is missing is not there, and asking does not make it.
TEST(ShellReaders, FileExistsCreatesNothing) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string path = std::string(folder) + "ravixt-no-such-model.ppm";
  // Clears what a broken-off earlier run may have left; otherwise the first check would find the
  // file. The path needs no added separator, since GetTempPathA ends its answer with a backslash.
  DeleteFileA(path.c_str());
  EXPECT_EQ(0, FileExists(path.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  // An empty and a null name both answer 0, so callers may pass a path that was never set.
  EXPECT_EQ(0, FileExists(""));
  EXPECT_EQ(0, FileExists(nullptr));
  // Opened and closed without writing: a file of zero bytes counts as existing.
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  fclose(file);
  EXPECT_EQ(1, FileExists(path.c_str()));
  DeleteFileA(path.c_str());
}

}  // namespace
