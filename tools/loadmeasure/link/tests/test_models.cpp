// Choosing the printout model from a reply's first line, and the printout
// reader base with the models made from the grammars in ../models: parse
// results, iterators over the parse, and replies that do not parse.
#include "linktest.h"

namespace {

// The search is case-sensitive and matches anywhere in the text; an empty part is found in every
// text.
bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Tells the link a channel's first printout header, as the sink does.
void FirstHeader(CExchangeLink& link, const char* header) {
  // This clears the mark that the kind was checked, not the kind itself. The table below relies on
  // that: a header naming neither terminal, sent after an NVT header, still selects the NVT model.
  CExchangeLink::ClearTerminalKindChecked();
  SinkCallbackRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  // SinkCallback is called without an object, so the record has to carry the address of the link
  // it is meant for.
  record.userValue = (DWORD)(UINT_PTR)&link;
  record.line = header;
  record.type = MML_LINE_HEADER;
  CExchangeLink::SinkCallback(SWP_RECEIVED, &record);
}

// The rows a row reader read, each as "a|b|c".
class TRowReader : public CRowReader {
 public:
  // The names pick the parameters and their order within a row, so {"mp", "io", "state"} yields
  // "1|AF-1|ACTIVE". They are the model's parameter names, not the printout's column headings.
  explicit TRowReader(std::vector<const char*> names) : CRowReader(names) {}
  std::vector<std::string> Rows() const { return JoinedRows(m_rows); }
};

// The models are taken from the current directory, so the tests have to be started in the folder
// that holds the .ppm files. Callers put the backslash in front of the file name themselves.
std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return cwd;
}

// Each model beside the program reads a printout of its kind as the link
// hands it on (from the title on, the time schedule's heading cut out).
TEST(PrintoutModels, EachReadsItsPrintout) {
  // First and last follow the order of the printout, not a sorted one: the file table lists RESB
  // on VOL2 before RESA on VOL1, so "vol" runs from VOL2 to VOL1. A table with headings but no
  // rows has to parse as well, and its parameters then read as "(none)".
  struct Case {
    const char* model;
    const char* printout;
    const char* name;  // a parameter, its first and its last value
    const char* first;
    const char* last;
  } cases[] = {
      {"tridp", "TRAFFIC RECORDING IDENTITY\nMP  CONTENTS\n4   CP LOAD\nEND\n", "Contents", "CP LOAD", "CP LOAD"},
      {"tridp", "TRAFFIC RECORDING IDENTITY\nMP  CONTENTS\nEND\n", "mp", "(none)", "(none)"},
      {"fileTable", "FILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\nRESB  SEQ  1  VOL2  B  AF-2\nRESA  SEQ  0  VOL1  A  AF-1\nEND\n",
       "vol", "VOL2", "VOL1"},
      {"ilrgp", "ZEV TRAFFIC RECORDING GROUP DATA\nTRG  RPL  NRP  OBJECT  TEXT\n3    15   4    12      SPG0\nEND\n", "ro",
       "SPG0", "SPG0"},
      {"iltti",
       "ZEV TRAFFIC RECORDING RESULT\n\nTRG  DATE        TIME  RPL  NRP\n\n3    1995-10-21  1030  15   4\n\n"
       "CM  CPU   TOTAL    STORAGE\n    LOAD  STORAGE  NOT USED\n    (%)   K BYTES  K BYTES\n\n2   17.5  12287    887\nEND",
       "date", "1995-10-21", "1995-10-21"},
      {"trtsi",
       "PROCESSOR LOAD MEASUREMENT RESULT\n\nMP  NRP  RPL  RPER  GRN  DATE    TIME\n0   10   5    6     6    980213  1120\n\n"
       "PLOAD  OFFDO  OFFDI  FTCHDO  FTCHDI  OFFMH  OFFML  FTCHH  FTCHL\n42     0.0    0.1    0.2     0.3     0.4    0.5    0.6    0.7\n\nEND",
       "pload", "42", "42"},
      {"plsmp", "PROCESSOR LOAD MEASUREMENT PROGRAM\nMP  DEVICE  STATE\n1   AF-1    ACTIVE\n2   AF-2    IDLE\nEND\n", "state",
       "ACTIVE", "IDLE"},
      {"ilttp", "ZEV TRAFFIC RECORDING TIME TABLE DATA\nDATE    TIME DAYS TRG  DEVICE\n261220  0900  2     3    AF-1\nEND\n",
       "days", "2", "2"},
      {"ilttp", "ZEV TRAFFIC RECORDING TIME TABLE DATA\nDATE    TIME DAYS TRG  DEVICE\nEND\n", "trg", "(none)", "(none)"},
      {"ioafp", "IO ALPHANUMERICAL FILE DEVICE DATA\nIO      FILE          DATE    TIME\nAF-1    RESCP1        261201  0800\nEND\n",
       "file", "RESCP1", "RESCP1"},
      {"trtsp", "TRAFFIC RECORDING TIME SCHEDULE\nMP  NRP  RPL  DATE    DAYS  DAYCAT  TIME\n1   4    15   261220  1     ALL     0900\nEND\n",
       "dcat", "ALL", "ALL"},
      {"fmsfiledata", "FMS FILE DATA\nSUBFILE  SIZE\nRESCP1-1  12\nRESCP1-2  3\nEND\n", "size", "12", "3"},
      {"infip", "FILE ATTRIBUTES\nFILE  TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP\nRESCP1  SEQ  SEQ  80  8  100  50\nSUBFILES\nRESCP1-1\nRESCP1-2\nEND\n",
       "subfile", "RESCP1-1", "RESCP1-2"},
      {"ioifp",
       "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE\nFILE  ACTIVESUB  NEXTSUB  NSUB  MAXSIZE  MAXTIME  RELEASE\n"
       "RESCP1  RESCP1-1  RESCP1-2  1  100  60  AUTO\nEND\n",
       "nextsub", "RESCP1-2", "RESCP1-2"},
      {"ioifp_20",
       "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE\nFILE  NSUB  MAXSIZE  MAXTIME  RELEASE\n  ACTIVESUB  NEXTSUB\n"
       "RESCP1  1  100  60  AUTO\n  RESCP1-1  RESCP1-2\nEND\n",
       "activesub", "RESCP1-1", "RESCP1-1"},
      {"infdp", "FILE PROCESS UTILITY\nFILE  DEST\nRESCP1  CPSTAT\nRESSP1  DCSSTAT\nEND\n", "dest", "CPSTAT", "DCSSTAT"},
      {"invopB", "VOLUME TABLE INTERNAL\nVOLUME  SPG\nVOL1  0\nVOL2  0\nEND\n", "volume", "VOL1", "VOL2"},
      {"caclp", " TIME\nDATE    CLOCK\n261219  103000\nEND\n", "time", "103000", "103000"},
      {"imhwp", "SP HARDWARE DATA\nIOG TYPE\nRAVIX 20\nEND\n", "ravixtype", "RAVIX 20", "RAVIX 20"},
      {"exslp", "SP LINK DATA\nSPG  NODE\n0    A\n2    B1\nEND\n", "node", "A", "B1"},
  };
  std::string folder = ProgramFolder();
  for (const Case& c : cases) {
    // The printout is part of the trace because some models, such as tridp and ilttp, appear
    // twice, once with rows and once without.
    SCOPED_TRACE(std::string(c.model) + ": " + c.printout);
    TNamedReader reader;
    // The result is kept rather than asserted at once, so that the parser's own text can be
    // fetched for the failure message.
    int result = reader.Read(c.printout, (folder + "\\" + c.model + ".ppm").c_str());
    APDI_String where;
    Vexa_APDI::getResultText(reader.ParseResult(), where);
    // A printout that does not parse ends the whole test here, so the rows after it are not tried.
    ASSERT_EQ(0, result) << where.c_str();
    EXPECT_EQ(c.first, reader.First(c.name));
    EXPECT_EQ(c.last, reader.Last(c.name));
  }
}

// Choosing a model takes only a header and a text, so this fixture creates the link's window but
// starts no emulator and opens no channel.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(link.Create(&host.frame)); }
  std::string Model(const char* file) { return std::string(link.GetWorkingDirectory()) + file; }
  // The host is declared before the link because the link is constructed with it; members are
  // destroyed in reverse, so the host also outlives the link.
  TFakeHost host;
  CExchangeLink link{host};
};

// The rows depend on their order, since the terminal kind carries over from one to the next. The
// first text holds both "FILE TABLE" and " TIME"; the file table has to win there, although "
// TIME" alone gives the caclp model.
TEST_F(ModelTest, TheFirstHeaderOfTheTableThatTheFirstLineHoldsDecides) {
  struct Case {
    const char* header;  // the channel's first printout header
    const char* text;
    const char* model;  // null: none
  } cases[] = {
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "FILE TABLE  TIME 261219\nROWS", "\\fileTable.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "EXCH01  TIME 261219 1030", "\\caclp.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "TRAFFIC RECORDING IDENTITY FILE TABLE", "\\tridp.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE", "\\ioifp.ppm"},
      {"NVT-2 EXCH01  TIME 261219 1030  PAGE 1", "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE", "\\ioifp_20.ppm"},
      // A header with neither terminal leaves the kind as it was.
      {"EXCH01  TIME 261219 1030  PAGE 1", "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE", "\\ioifp_20.ppm"},
      {"NVT-2 EXCH01  TIME 261219 1030  PAGE 1", "FILE ATTRIBUTES", "\\infip.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "SP LINK DATA", "\\exslp.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "VOLUME TABLE INTERNAL", "\\invopB.ppm"},
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "REPORT\nFILE TABLE", nullptr},  // only the first line counts
      {"AT-4 EXCH01  TIME 261219 1030  PAGE 1", "file table", nullptr},          // case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " / " + c.text);
    // The header comes before the lookup because one title can have two models: the infinite
    // sequential file gives ioifp on an AT and ioifp_20 on an NVT.
    FirstHeader(link, c.header);
    // The old value shows that a failed lookup empties the path instead of leaving it untouched.
    CString path = "stale";
    EXPECT_EQ(c.model ? 1 : 0, link.FindPrintoutModel(path, c.text));
    EXPECT_EQ(c.model ? Model(c.model) : std::string(), std::string(path));
  }
}

// The schedule's heading goes with the character before and after it.
TEST_F(ModelTest, TheScheduleHeadingIsCutFromTheReply) {
  CString path;
  const char* text = "TRAFFIC RECORDING TIME SCHEDULE\nMP  DAYS  NWEEKS WEEKDAY  DAYCAT\n1   1     ALL\n";
  // The lookup does more than find the path: it also leaves the text, with the heading cut out, as
  // the link's reply text, which is checked below.
  ASSERT_EQ(1, link.FindPrintoutModel(path, text));
  EXPECT_EQ(Model("\\trtsp.ppm"), std::string(path));
  // Of the two blanks on each side of "NWEEKS WEEKDAY" one goes with the cut, so 14 + 2 = 16
  // characters disappear and two blanks remain between DAYS and DAYCAT.
  EXPECT_STREQ("TRAFFIC RECORDING TIME SCHEDULE\nMP  DAYS  DAYCAT\n1   1     ALL\n", link.GetReplyText());
}

TEST_F(ModelTest, FirstLineEndsBeforeTheLineFeed) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {{"AB\nCD", "AB"}, {"AB", "AB"}, {"\nCD", ""}, {"", ""}};
  // A text without a line feed is its own first line, and a text that starts with one has an empty
  // first line. The old value in the target shows that an empty result is written too.
  for (const Case& c : cases) {
    CString line = "stale";
    CExchangeLink::FirstLine(line, c.text);
    EXPECT_STREQ(c.line, line) << c.text;
  }
}

TEST(PrintoutReader, ParseResultsOfPathsAndPrintouts) {
  std::string dir;
  {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    dir = cwd;
  }
  std::string bad = dir + "\\lmbad.ppm";
  // Binary mode keeps the line feed as it is written. The file has to exist and be readable, so
  // that this case differs from the missing file: the model is read and only the parse fails.
  FILE* file = fopen(bad.c_str(), "wb");
  ASSERT_TRUE(file != nullptr);
  fputs("not a model\n", file);
  fclose(file);
  const char* good = "PROCESSOR LOAD MEASUREMENT PROGRAM\nMP  DEVICE  STATE\n1   AF-1    ACTIVE\nEND\n";
  struct Case {
    const char* name;
    std::string model;
    const char* printout;
    int result;
  } cases[] = {
      {"empty path", "", good, READER_NO_MODEL_PATH},
      {"no such file", dir + "\\nosuch.ppm", good, READER_MODEL_UNREADABLE},
      {"not a model", bad, good, READER_PARSE_ERROR},  // read, but every parse fails
      {"parses", dir + "\\plsmp.ppm", good, READER_OK},
      {"a word where a number stands", dir + "\\plsmp.ppm",
       "PROCESSOR LOAD MEASUREMENT PROGRAM\nMP  DEVICE  STATE\nONE AF-1    ACTIVE\nEND\n", READER_SYNTAX_ERROR},
      {"cut off", dir + "\\plsmp.ppm", "PROCESSOR LOAD MEASUREMENT PROGRAM\nMP  DEVICE", READER_SYNTAX_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case keeps the parse of one from showing up in the next.
    TRowReader reader({"mp", "io", "state"});
    EXPECT_EQ(c.result, reader.Read(c.printout, c.model.c_str()));
  }
  // The loop uses EXPECT, not ASSERT, so a failed case still gets here and the file is removed.
  DeleteFileA(bad.c_str());
}

TEST(PrintoutReader, IteratorsNeedAParse) {
  // The reader has names but has not read a printout, so there is no parse to connect the iterator
  // to and the call gives -1.
  TRowReader reader({"mp"});
  APDI_ParamSetIterator it;
  EXPECT_EQ(-1, reader.ConnectIterator(&it));
}

// The models and readers against the emulator: the rows come in reply
// order; a reply that does not parse says where.
class ReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The emulator starts first because the channel is made with the port it returns; the link
    // needs its window before it is opened.
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "models"));
  }
  void TearDown() override {
    // The channel is closed while the emulator still runs, so the link has a peer until it lets
    // go.
    link.CloseChannel();
    emulator.Stop();
  }
  TMmlEmulator emulator{IoGroupOptions()};
  int port = 0;
  TFakeHost host;
  CExchangeLink link{host};
};

TEST_F(ReadTest, RepliesAreReadWithTheirModels) {
  TRowReader programs({"mp", "io", "state"});
  EXPECT_EQ(0, link.SendCommandAndRead("PLSMP", &programs, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<std::string>{"1|AF-1|ACTIVE", "2|AF-1|PASSIVE"}), programs.Rows());

  TRowReader schedules({"mp", "nrp", "rpl", "date", "ndays", "dcat", "time"});
  EXPECT_EQ(0, link.SendCommandAndRead("TRTSP", &schedules, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<std::string>{"1|4|15|261220|1|ALL|0900", "2|4|15|261220|1|ALL|0900"}), schedules.Rows());

  // INFIP belongs to the sub-mode; sent outside it, the command is not accepted. The 1 passed as
  // third argument below goes with the sub-mode, while the commands above pass 0.
  ASSERT_EQ(0, link.SendCommand("IMLIT:SPG=0"));
  TRowReader files({"file", "fclass", "spg", "vol", "node", "io"});
  EXPECT_EQ(0, link.SendCommandAndRead("INFIP", &files, 1, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<std::string>{"RESCP1|SEQ|0|VOL1|A|AF-1"}), files.Rows());
}

// A program row the model does not describe: 15, with the parser's line
// and character in the text.
TEST_F(ReadTest, AReplyThatDoesNotParseTellsWhere) {
  emulator.Stop();
  TMmlEmulatorOptions odd = IoGroupOptions();
  odd.ioGroup.programs[1].device = "AF 2";
  emulator.SetOptions(odd);
  link.CloseChannel();
  ASSERT_NE(0, port = emulator.Start());
  // SetUp's channel belongs to the emulator's first start; this one is made with the port the
  // restart has just returned.
  HCHANNEL channel = IoGroupChannel(port, "oddmodels");
  ASSERT_TRUE(channel && link.OpenChannel(channel) && link.VerifyConnection());
  TRowReader programs({"mp", "io", "state"});
  EXPECT_EQ(READER_SYNTAX_ERROR, link.SendCommandAndRead("PLSMP", &programs, 0, 1));
  std::string text = (const char*)link.GetErrorText();
  // The text is checked up to the word "character" only, so the line number is fixed but the
  // position within the line is not.
  EXPECT_TRUE(Holds(text, "Syntax error. Printout and description not conform.\nParse error occurred in line 4, character"))
      << text;
}

// The emulator's other printouts, each through the model its title names,
// on both kinds of I/O group (an NVT prints the infinite files on two
// lines a file).
TEST_F(ReadTest, EveryPrintoutOfTheGroupIsReadWithItsModel) {
  struct Case {
    const char* command;
    int subMode;
    const char* name;
    // Null is for values that the test does not fix, such as the date of CACLP.
    const char* first;  // null: present
  } cases[] = {
      {"IOAFP:IO1=ALL", 0, "file", "RESCP1"},
      {"ILTTP", 0, "io", "AF-2"},
      {"TRIDP", 0, "Contents", "CP LOAD"},
      {"CACLP", 0, "date", nullptr},
      {"IOIFP", 0, "nextsub", "RESCP1-3"},
      {"INFDP", 0, "dest", "CPSTAT"},
      {"EXSLP:SPG=ALL", 0, "node", "A"},
      {"INVOP", 1, "volume", "VOL1"},
      {"INFIP:FILE=RESCP1", 1, "subfile", "RESCP1-1"},
  };
  for (int ravix : {11, 20}) {
    SCOPED_TRACE(ravix);
    // In the first round this closes the channel SetUp opened, in the second the one of the round
    // before.
    link.CloseChannel();
    emulator.Stop();
    TMmlEmulatorOptions options = IoGroupOptions(ravix);
    // This is a reference into the options, so the changes have to be made before SetOptions hands
    // them to the emulator.
    TMmlIoFile& file = options.ioGroup.files[0];
    file.infinite = true;
    // With subfiles 1 and 2 present, IOIFP has to name RESCP1-3 as the next one, while INFIP for
    // the file lists RESCP1-1 first.
    file.subfiles = {"RESCP1-1", "RESCP1-2"};
    file.destination = "CPSTAT";
    TMmlTimeTable table;
    table.trg = 3;
    table.device = "AF-2";
    options.ioGroup.timeTables = {table};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(OpenIoGroupLink(link, port, ravix == 20 ? "every20" : "every11"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      if (c.subMode) {
        // The sub-mode is entered anew before each command that needs it, so no row relies on the
        // state the previous one left.
        ASSERT_EQ(0, link.SendCommand("IMLIT:SPG=0"));
      }
      TNamedReader reader;
      EXPECT_EQ(0, link.SendCommandAndRead(c.command, &reader, c.subMode, 1)) << (const char*)link.GetErrorText();
      std::string first = reader.First(c.name);
      // With a null the value is compared with itself and passes; the check for "(none)" below
      // then does the work.
      EXPECT_EQ(c.first ? c.first : first.c_str(), first) << (const char*)link.GetReplyText();
      EXPECT_NE("(none)", first) << (const char*)link.GetReplyText();
    }
    // The kind is static and is AT after the first round, so the second passes only if its own
    // printout headers changed it to NVT.
    EXPECT_EQ(ravix == 20 ? TERMINAL_NVT : TERMINAL_AT, CExchangeLink::TerminalKind());
  }
}

}  // namespace
