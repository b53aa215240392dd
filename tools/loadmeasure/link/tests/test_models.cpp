// Choosing the printout model from a reply's first line, and the printout
// reader base with the models made from the grammars in ../models: parse
// results, iterators over the parse, and replies that do not parse.
#include "linktest.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Tells the link a channel's first printout header, as the sink does.
void FirstHeader(CExchangeLink& link, const char* header) {
  CExchangeLink::ClearTerminalKindChecked();
  SinkCallbackRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.userValue = (DWORD)(UINT_PTR)&link;
  record.line = header;
  record.type = MML_LINE_HEADER;
  CExchangeLink::SinkCallback(SWP_RECEIVED, &record);
}

// The rows a row reader read, each as "a|b|c".
class TRowReader : public CRowReader {
 public:
  explicit TRowReader(std::vector<const char*> names) : CRowReader(names) {}
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const std::vector<CString>& row : m_rows) {
      std::string text;
      for (size_t i = 0; i < row.size(); ++i) text += std::string(i ? "|" : "") + (const char*)row[i];
      rows.push_back(text);
    }
    return rows;
  }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(link.Create(&host.frame)); }
  std::string Model(const char* file) { return std::string(link.GetWorkingDirectory()) + file; }
  TFakeHost host;
  CExchangeLink link{host};
};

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
    FirstHeader(link, c.header);
    CString path = "stale";
    EXPECT_EQ(c.model ? 1 : 0, link.FindPrintoutModel(path, c.text));
    EXPECT_EQ(c.model ? Model(c.model) : std::string(), std::string(path));
  }
}

// The schedule's heading goes with the character before and after it.
TEST_F(ModelTest, TheScheduleHeadingIsCutFromTheReply) {
  CString path;
  const char* text = "TRAFFIC RECORDING TIME SCHEDULE\nMP  DAYS  NWEEKS WEEKDAY  DAYCAT\n1   1     ALL\n";
  ASSERT_EQ(1, link.FindPrintoutModel(path, text));
  EXPECT_EQ(Model("\\trtsp.ppm"), std::string(path));
  EXPECT_STREQ("TRAFFIC RECORDING TIME SCHEDULE\nMP  DAYS  DAYCAT\n1   1     ALL\n", link.GetReplyText());
}

TEST_F(ModelTest, FirstLineEndsBeforeTheLineFeed) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {{"AB\nCD", "AB"}, {"AB", "AB"}, {"\nCD", ""}, {"", ""}};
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
    TRowReader reader({"MP", "DEVICE", "STATE"});
    EXPECT_EQ(c.result, reader.Read(c.printout, c.model.c_str()));
  }
  DeleteFileA(bad.c_str());
}

TEST(PrintoutReader, IteratorsNeedAParse) {
  TRowReader reader({"MP"});
  APDI_ParamSetIterator it;
  EXPECT_EQ(-1, reader.ConnectIterator(&it));
}

// The models and readers against the emulator: the rows come in reply
// order; a reply that does not parse says where.
class ReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    CExchangeLink::ClearTerminalKindChecked();
    HCHANNEL channel = IoGroupChannel(port, "models");
    ASSERT_TRUE(channel && link.OpenChannel(channel) && link.VerifyConnection());
  }
  void TearDown() override {
    link.CloseChannel();
    emulator.Stop();
  }
  TMmlEmulator emulator{IoGroupOptions()};
  int port = 0;
  TFakeHost host;
  CExchangeLink link{host};
};

TEST_F(ReadTest, RepliesAreReadWithTheirModels) {
  TRowReader programs({"MP", "DEVICE", "STATE"});
  EXPECT_EQ(0, link.SendCommandAndRead("PLSMP", &programs, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<std::string>{"1|AF-1|ACTIVE", "2|AF-1|PASSIVE"}), programs.Rows());

  TRowReader schedules({"MP", "NRP", "RPL", "DT", "NDYS", "DCT", "TIME"});
  EXPECT_EQ(0, link.SendCommandAndRead("TRTSP", &schedules, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<std::string>{"1|4|15|261220|1|ALL|0900", "2|4|15|261220|1|ALL|0900"}), schedules.Rows());

  ASSERT_EQ(0, link.SendCommand("IMLIT:SPG=0"));
  TRowReader files({"FILE", "CLS", "SPG", "VOLUME", "NODE", "DEVICE"});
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
  HCHANNEL channel = IoGroupChannel(port, "oddmodels");
  ASSERT_TRUE(channel && link.OpenChannel(channel) && link.VerifyConnection());
  TRowReader programs({"MP", "DEVICE", "STATE"});
  EXPECT_EQ(READER_SYNTAX_ERROR, link.SendCommandAndRead("PLSMP", &programs, 0, 1));
  std::string text = (const char*)link.GetErrorText();
  EXPECT_TRUE(Holds(text, "Syntax error. Printout and description not conform.\nParse error occurred in line 4, character"))
      << text;
}

}  // namespace
