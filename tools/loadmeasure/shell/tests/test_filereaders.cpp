// The readers of the file analysis: sample printouts read with the models
// the build made, then the emulator's file process utility through the
// link.
#include <functional>

#include "linktest.h"
#include "lmshell.h"
#include "pxtest_dir.h"

namespace {

// Feeds sample printouts to the readers together with a model file, then compares the return code
// and the fields each reader filled. Later tests send commands over a link to an emulator and let
// the same kinds of reader take the replies. Model paths are built from the current directory, so
// the tests must run where the models lie, and a test that changes the directory has to build its
// paths first and change back afterwards. Some readers are given entries beforehand, to show that
// reading adds to a list instead of replacing it.
std::string Model(const char* name) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\" + name;
}

// A record built by name only, and rows owning their records.
int g_records = 0;
// Counts the records alive. Rows delete their records through CFileRecord pointers, so the count
// comes back down only because the base destructor is virtual.
struct TCountedRecord : CFileRecord {
  explicit TCountedRecord(const char* name) : CFileRecord(name) { ++g_records; }
  ~TCountedRecord() { --g_records; }
};

TEST(FileRecords, NameOnlyAndFigures) {
  CFileRecord named("RESCP1");
  EXPECT_STREQ("RESCP1", named.m_name);
  // One sum checks several figures at once; a failure shows that some figure is not 0, but not
  // which.
  EXPECT_EQ(0, named.m_recordLength + named.m_block + named.m_size + named.m_expansion);
  EXPECT_EQ(0, named.m_infinite + named.m_fpu + named.m_subfileCount + named.m_parseError + named.m_exchangeError);
  EXPECT_STREQ("", named.m_fileClass);
  EXPECT_TRUE(named.m_destinations.empty());
  // The numbers are, in order, record length, block, size and expansion. The class text goes to
  // m_fileClass, while m_expand is a separate text that stays empty.
  CFileRecord full("F", 80, 8, 100, 30, "CMP");
  EXPECT_EQ(80, full.m_recordLength);
  EXPECT_EQ(8, full.m_block);
  EXPECT_EQ(100, full.m_size);
  EXPECT_EQ(30, full.m_expansion);
  EXPECT_STREQ("CMP", full.m_fileClass);
  EXPECT_STREQ("", full.m_expand);
}

TEST(FileRecords, ARowDeletesItsRecords) {
  {
    std::vector<CFileRecord*> subfiles = {new TCountedRecord("F-1"), new TCountedRecord("F-2"),
                                          new TCountedRecord("F-3")};
    // The row takes over all four records and empties the caller's vector, so nobody else holds
    // pointers the row will delete.
    CFileRow row(new TCountedRecord("F"), subfiles);
    EXPECT_EQ(4, g_records);
    EXPECT_TRUE(subfiles.empty());
    EXPECT_EQ(1, row.m_hasSubfiles);
    EXPECT_EQ(3u, row.m_subfiles.size());
  }
  EXPECT_EQ(0, g_records);
  std::vector<CFileRecord*> none;
  // m_hasSubfiles tells that a subfile list was given, not that it has entries: an empty list
  // still sets it to 1, and only the constructor without a list leaves 0.
  CFileRow empty(new CFileRecord("G"), none);
  EXPECT_EQ(1, empty.m_hasSubfiles);
  CFileRow plain(new CFileRecord("H"));
  EXPECT_EQ(0, plain.m_hasSubfiles);
}

// The newest form of the file data, with FILEID2 and RULE2 columns and three destinations. Two
// tests read it, so a change here affects both.
const char kFpuData[] =
    "FILE PROCESS UTILITY\nFILE  FILEID2  RULE2  EQUIP  POLL  REMOVE\nF1  ID2  R2  EQ1  NO  0024\nDEST\nA\nB\nC\nEND\n";

// One table of printouts: the reader, the text, the model and what it
// yields.
struct TReaderCase {
  const char* what;
  // Hides the reader's type, so that readers of different classes fit in one table.
  std::function<int(const char* printout, const char* model)> read;
  const char* printout;
  // A file name in the current directory, or empty to give the reader no path.
  const char* model;
  // The exact code expected, or a negative value for any code from READER_SYNTAX_ERROR up.
  int result;
};

TEST(FileReaders, SamplePrintouts) {
  // The readers live outside the table because their fields are checked after the loop has run.
  CFpuFileDataReader data, older;
  CFpuSubfileTimesReader both, startOnly, same, failToo;
  CFpuFileListReader fpuFiles;
  // An entry held before reading; it must still be first in the list afterwards.
  fpuFiles.m_files = {"HELD"};
  CFpuSubfileListReader subfiles;
  CInfiniteFileReader infinite, nvt;
  CFileInfoReader info;
  info.m_subfiles = {"HELD"};
  CFileClassReader classes;
  CFileTableReader table;
  CFileTableEntry held;
  held.m_file = "HELD";
  table.m_entries.push_back(held);
  CRecordingGroupReader groups;
  // The returned function refers to the caller's reader, not to a copy, so what it reads is found
  // in the variables above.
  auto by = [](CPrintoutReader& reader) {
    return [&reader](const char* printout, const char* model) { return reader.Read(printout, model); };
  };
  // Cases run in order, and two readers are used twice: fpuFiles again without a model and
  // subfiles again with a garbled text. Both second reads fail, and the lists checked below show
  // that they added nothing. The oldest form passes with an empty path, where the file list reader
  // answers READER_NO_MODEL_PATH: the data reader can fall back on models of its own.
  const TReaderCase cases[] = {
      {"fpu data", by(data), kFpuData, "infdp.ppm", 0},
      {"fpu data, oldest form", by(older),
       "FILE PROCESS UTILITY\nFILE  EQUIP  POLL  REMOVE\nF1  EQ2  YES  0100\nDEST\nX\nEND\n", "", 0},
      {"start and stop", by(both),
       "FILE PROCESS UTILITY\nSUBFILE  DEST\nF1-1  A\nCOL  EVENT  DATE  TIME\n1  START  261201  2345\n"
       "2  STOP  261202  0015\nEND\n",
       "infdp.ppm", 0},
      {"start only", by(startOnly),
       "FILE PROCESS UTILITY\nSUBFILE  DEST\nF1-1  A\nCOL  EVENT  DATE  TIME\n1  START  261201  0800\nEND\n",
       "infdp.ppm", 0},
      {"start equals stop", by(same),
       "FILE PROCESS UTILITY\nSUBFILE  DEST\nF1-1  A\nCOL  EVENT  DATE  TIME\n1  START  261201  0800\n"
       "2  STOP  261201  0800\n3  FAIL  261203  1200\nEND\n",
       "infdp.ppm", 0},
      {"fpu files", by(fpuFiles), "FILE PROCESS UTILITY\nFILE  DEST\nF1  A\nF2  B\nEND\n", "infdp.ppm", 0},
      {"fpu subfiles", by(subfiles), "FILE PROCESS UTILITY\nSUBFILE\nF1-1\n2\nEND\n", "infdp.ppm", 0},
      {"infinite files", by(infinite),
       "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE\nFILE  ACTIVESUB  NEXTSUB  NSUB  MAXSIZE  MAXTIME  RELEASE\n"
       "F1  F1-2  F1-3  2  100  60  AUTO\nF2  F2-1  F2-2  1  200  30  MAN\nEND\n",
       "ioifp.ppm", 0},
      {"infinite files, two lines each", by(nvt),
       "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE\nFILE  NSUB  MAXSIZE  MAXTIME  RELEASE\nACTIVESUB  NEXTSUB\n"
       "F1  2  100  60  AUTO\nF1-2  F1-3\nF2  1  200  30  MAN\nF2-1  F2-2\nEND\n",
       "ioifp_20.ppm", 0},
      {"file info", by(info),
       "FILE ATTRIBUTES\nFILE  TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP\nF1  SEQ  CMP  80  8  10  5\nSUBFILES\nF1-1\nEND\n",
       "infip.ppm", 0},
      {"file classes", by(classes),
       "FILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\nF1  CMP  0  VOL1  A  AF-1\nF2  SEQ  1  VOL1  B  AF-2\nEND\n",
       "fileTable.ppm", 0},
      {"file table", by(table),
       "FILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\nF1  CMP  0  VOL1  A  AF-1\nF2  SEQ  12  VOL2  B  AF-2\nEND\n",
       "fileTable.ppm", 0},
      {"recording groups", by(groups),
       "ZEV TRAFFIC RECORDING GROUP DATA\nTRG  RPL  NRP  OBJECT  TEXT\n3  15  96  12  SPG0\n5  60  24  7  CM\n"
       "9  15  4  17  CM\nEND\n",
       "ilrgp.ppm", 0},
      {"no model", by(fpuFiles), "FILE PROCESS UTILITY\nFILE  DEST\nEND\n", "", READER_NO_MODEL_PATH},
      {"unparsable", by(subfiles), "FILE PROCESS UTILITY\nGARBLED REPLY\nEND\n", "infdp.ppm", -1},
  };
  for (const TReaderCase& c : cases) {
    // An empty name has to stay empty; Model would turn it into the directory's path and the
    // reader would no longer see a missing path.
    std::string model = *c.model ? Model(c.model) : std::string();
    int result = c.read(c.printout, model.c_str());
    if (c.result < 0) EXPECT_GE(result, READER_SYNTAX_ERROR) << c.what;
    else EXPECT_EQ(c.result, result) << c.what;
  }

  EXPECT_EQ((std::vector<CString>{"A", "B", "C"}), data.m_destinations);
  // The destinations are kept twice, as a list and as one text joined with semicolons.
  EXPECT_STREQ("A;B;C", data.m_destText);
  EXPECT_STREQ("ID2", data.m_fileId2);
  EXPECT_STREQ("R2", data.m_rule2);
  EXPECT_STREQ("EQ1", data.m_equip);
  EXPECT_STREQ("NO", data.m_poll);
  EXPECT_STREQ("0024", data.m_remove);
  EXPECT_STREQ("X", older.m_destText);
  EXPECT_STREQ("0100", older.m_remove);
  // The oldest form has no FILEID2 column, so the field stays empty and the read still succeeds.
  EXPECT_STREQ("", older.m_fileId2);

  // Across midnight, 30 minutes.
  EXPECT_STREQ("30", both.m_transfer);
  // Date and time are joined with a space. The transfer time comes from both: 2345 to midnight is
  // 15 minutes, and 0015 the next day adds 15 more.
  EXPECT_STREQ("261201 2345", both.m_start);
  EXPECT_STREQ("261202 0015", both.m_stop);
  EXPECT_STREQ("", both.m_fail);
  EXPECT_STREQ("261201 0800", startOnly.m_start);
  EXPECT_STREQ("", startOnly.m_stop);
  // Without a STOP row there is no transfer time, and the field is left empty.
  EXPECT_STREQ("", startOnly.m_transfer);
  // START and STOP are both 261201 0800 here; the result is an empty text, not "0". The FAIL row
  // after them is still taken.
  EXPECT_STREQ("", same.m_transfer);
  EXPECT_STREQ("261203 1200", same.m_fail);

  // Readers append to what they hold.
  EXPECT_EQ((std::vector<CString>{"HELD", "F1", "F2"}), fpuFiles.m_files);
  // Names are kept as printed: "2" is not completed to "F1-2".
  EXPECT_EQ((std::vector<CString>{"F1-1", "2"}), subfiles.m_subfiles);
  EXPECT_EQ((std::vector<CString>{"HELD", "F1-1"}), info.m_subfiles);
  EXPECT_EQ(80, info.m_recordLength);
  EXPECT_EQ(5, info.m_expansion);
  EXPECT_STREQ("CMP", info.m_fileClass);

  ASSERT_EQ(2u, infinite.m_entries.size());
  EXPECT_STREQ("F2", infinite.m_entries[1].m_file);
  EXPECT_STREQ("F2-1", infinite.m_entries[1].m_activeSub);
  EXPECT_STREQ("1", infinite.m_entries[1].m_nsub);
  EXPECT_STREQ("MAN", infinite.m_entries[1].m_release);
  // The two-line form prints a file's subfiles after its release: they
  // are the file's, not the next file's.
  ASSERT_EQ(2u, nvt.m_entries.size());
  EXPECT_STREQ("F1-2", nvt.m_entries[0].m_activeSub);
  EXPECT_STREQ("F1-3", nvt.m_entries[0].m_nextSub);
  EXPECT_STREQ("F2-1", nvt.m_entries[1].m_activeSub);
  EXPECT_STREQ("200", nvt.m_entries[1].m_maxSize);

  ASSERT_EQ(2u, classes.m_entries.size());
  EXPECT_STREQ("F2", classes.m_entries[1].m_file);
  EXPECT_STREQ("SEQ", classes.m_entries[1].m_fileClass);
  // The entry held beforehand is number 0, so F2 is number 2. Its SPG of 12 checks that a number
  // of two digits is read whole.
  ASSERT_EQ(3u, table.m_entries.size());
  EXPECT_EQ(12, table.m_entries[2].m_spg);
  EXPECT_STREQ("VOL2", table.m_entries[2].m_volume);

  ASSERT_EQ(3u, groups.m_groups.size());
  // The table starts with a 0 of its own, so three groups give a count of 4, and the first group's
  // TRG stands at index 1.
  EXPECT_EQ(4, groups.m_trgCount);
  EXPECT_EQ((std::vector<int>{0, 3, 5, 9}), std::vector<int>(groups.m_trgs, groups.m_trgs + 4));
  EXPECT_STREQ("CM", groups.m_groups[1].m_ro);
  // m_id comes from the OBJECT column and m_ro from TEXT: the second row reads 5, 60, 24, 7, CM.
  EXPECT_EQ(7, groups.m_groups[1].m_id);
}

// More groups than the TRG table holds: the table keeps its first 255,
// the list all of them, and nothing is written past the table.
TEST(FileReaders, RecordingGroupsPastTheTable) {
  // Members lie in memory in the order of declaration, so a write past the end of the reader would
  // change the words in `after`.
  struct TGuarded {
    CRecordingGroupReader reader;
    int after[4] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
  };
  TGuarded guarded;
  std::string printout = "ZEV TRAFFIC RECORDING GROUP DATA\nTRG  RPL  NRP  OBJECT  TEXT\n";
  for (int i = 1; i <= 300; ++i) printout += std::to_string(i) + "  15  4  1  CM\n";
  printout += "END\n";
  ASSERT_EQ(0, guarded.reader.Read(printout.c_str(), Model("ilrgp.ppm").c_str()));
  EXPECT_EQ(300u, guarded.reader.m_groups.size());
  // The count includes the leading 0: 1 + 255 groups make 256, and the last place, index 255,
  // holds TRG 255. Groups 256 to 300 are found in the list only.
  EXPECT_EQ(256, guarded.reader.m_trgCount);
  EXPECT_EQ(255, guarded.reader.m_trgs[255]);
  EXPECT_EQ(0, guarded.reader.m_trgs[0]);
  for (int word : guarded.after) EXPECT_EQ(0x5A5A, word);
}

// The FPU data's own models come from the working directory, in order:
// a missing second model is 24 when the first does not fit, and the
// fields stay as they were.
TEST(FileReaders, FpuDataModelsOfTheWorkingDirectory) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  std::string folder = NewTestFolder("fpumodels");
  // Copied before the directory changes, since Model builds its path from the current one. Only
  // this first model is put in the new folder, so the second one cannot be found.
  ASSERT_TRUE(CopyFileA(Model("infup.ppm").c_str(), (folder + "\\infup.ppm").c_str(), FALSE));
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  CFpuFileDataReader fits, missing;
  // A value set beforehand shows whether a failed read touches the fields.
  missing.m_remove = "KEPT";
  int fitting = fits.Read(kFpuData, nullptr);
  // This printout lacks the FILEID2 and RULE2 columns, so the first model does not fit and the
  // reader goes on to look for the second.
  int second = missing.Read("FILE PROCESS UTILITY\nFILE  EQUIP  POLL  REMOVE\nF1  EQ2  YES  0100\nDEST\nX\nEND\n",
                            nullptr);
  // Goes back before anything is checked. The directory belongs to the whole process, and other
  // tests find their models through it.
  SetCurrentDirectoryA(before);
  EXPECT_EQ(0, fitting);
  EXPECT_STREQ("A;B;C", fits.m_destText);
  EXPECT_EQ(READER_OWN_MODEL_MISSING, second);
  EXPECT_STREQ("KEPT", missing.m_remove);
  EXPECT_TRUE(missing.m_destinations.empty());
}

class FpuEmulatorTest : public TIoGroupLinkTest {
 protected:
  // Only prepares the options; the link is opened later by Open, so a test can still change them.
  // The second subfile has a failure time and no stop time.
  void SetUp() override {
    options = IoGroupOptions();
    TMmlIoFile fpu;
    fpu.name = "FPUF";
    fpu.destination = "A";
    fpu.moreDestinations = {"B", "C"};
    fpu.fpuRemove = "0048";
    TMmlIoFile::TFpuSubfile first, second;
    first.name = "FPUF-1";
    first.startDate = "261201";
    first.startTime = "0800";
    first.stopDate = "261201";
    first.stopTime = "0830";
    second.name = "FPUF-2";
    second.startDate = "261201";
    second.startTime = "0900";
    second.failDate = "261201";
    second.failTime = "0905";
    fpu.fpuSubfiles = {first, second};
    options.ioGroup.files.push_back(fpu);
    // A copy keeps the destinations and the remove time of FPUF; only the name, the form of the
    // printout and the subfiles differ. BADF is copied from this one in turn.
    TMmlIoFile old = fpu;
    old.name = "OLDF";
    old.fpuDataForm = 2;
    old.fpuSubfiles.clear();
    options.ioGroup.files.push_back(old);
    TMmlIoFile garbled = old;
    garbled.name = "BADF";
    garbled.garbledFpuData = true;
    options.ioGroup.files.push_back(garbled);
  }
  // Hides the base class's Open and passes it this fixture's options, so the options must be
  // complete before the call.
  void Open(const char* name) { TIoGroupLinkTest::Open(options, name); }
  TMmlEmulatorOptions options;
};

TEST_F(FpuEmulatorTest, FilesDataSubfilesAndTimes) {
  Open("fpu");
  CFpuFileListReader files;
  EXPECT_EQ(0, link.SendCommandAndRead("INFUP;", &files, 0, 1)) << (const char*)link.GetErrorText();
  // RESCP1 is also a file of the exchange, but it is not listed here, and asking for its data at
  // the end is refused.
  EXPECT_EQ((std::vector<CString>{"FPUF", "OLDF", "BADF"}), files.m_files);

  CFpuFileDataReader data;
  EXPECT_EQ(0, link.SendCommandAndRead("INFUP:FILE=FPUF;", &data, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_STREQ("A;B;C", data.m_destText);
  EXPECT_STREQ("0048", data.m_remove);
  CFpuFileDataReader old;
  EXPECT_EQ(0, link.SendCommandAndRead("INFUP:FILE=OLDF;", &old, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_STREQ("A;B;C", old.m_destText);
  // OLDF was given the remove time 0048 like FPUF, but its form of the printout does not show it,
  // so the field stays empty.
  EXPECT_STREQ("", old.m_remove);
  CFpuFileDataReader bad;
  // A garbled reply is reported by a code of 9 or more, apart from the 1 that the refusals below
  // give.
  EXPECT_GE(link.SendCommandAndRead("INFUP:FILE=BADF;", &bad, 0, 1), 9);

  CFpuSubfileListReader subfiles;
  EXPECT_EQ(0, link.SendCommandAndRead("INFSP:FILE=FPUF,DEST=A;", &subfiles, 0, 1))
      << (const char*)link.GetErrorText();
  // The list shows the subfiles by number alone, while the commands that follow name them in full,
  // as FPUF-1.
  EXPECT_EQ((std::vector<CString>{"1", "2"}), subfiles.m_subfiles);

  CFpuSubfileTimesReader done, failed;
  EXPECT_EQ(0, link.SendCommandAndRead("INFSP:FILE=FPUF-1,DEST=A;", &done, 0, 1))
      << (const char*)link.GetErrorText();
  EXPECT_STREQ("261201 0800", done.m_start);
  EXPECT_STREQ("261201 0830", done.m_stop);
  EXPECT_STREQ("30", done.m_transfer);
  EXPECT_EQ(0, link.SendCommandAndRead("INFSP:FILE=FPUF-2,DEST=B;", &failed, 0, 1))
      << (const char*)link.GetErrorText();
  EXPECT_STREQ("261201 0905", failed.m_fail);
  // FPUF-2 started at 0900 and failed at 0905. The failure time is not used as an end, so no
  // transfer time is worked out.
  EXPECT_STREQ("", failed.m_transfer);

  // Refusals: an unknown destination, a file the utility lacks.
  CFpuSubfileListReader refused;
  EXPECT_EQ(1, link.SendCommandAndRead("INFSP:FILE=FPUF,DEST=Z;", &refused, 0, 1));
  EXPECT_EQ(1, link.SendCommandAndRead("INFUP:FILE=RESCP1;", &data, 0, 1));
}

TEST_F(FpuEmulatorTest, InfiniteFilesOfTheExchange) {
  // File 0 comes from IoGroupOptions and is RESCP1, as the reply shows; the three FPU files were
  // added after it.
  options.ioGroup.files[0].infinite = true;
  options.ioGroup.files[0].subfiles = {"RESCP1-1", "RESCP1-2"};
  Open("fpuinf");
  CInfiniteFileReader infinite;
  EXPECT_EQ(0, link.SendCommandAndRead("IOIFP;", &infinite, 0, 1)) << (const char*)link.GetErrorText();
  ASSERT_EQ(1u, infinite.m_entries.size());
  EXPECT_STREQ("RESCP1", infinite.m_entries[0].m_file);
  // With two subfiles the last one, RESCP1-2, is the active one. The next, RESCP1-3, is announced
  // although it does not exist yet, and it is not counted in m_nsub.
  EXPECT_STREQ("RESCP1-2", infinite.m_entries[0].m_activeSub);
  EXPECT_STREQ("RESCP1-3", infinite.m_entries[0].m_nextSub);
  EXPECT_STREQ("2", infinite.m_entries[0].m_nsub);
}

}  // namespace
