// The file tool's printout models as the build puts them beside the
// program: every file of the model table is there, and each reads a
// printout of its kind with the parser, giving its first row's value.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>

#include "apdi.h"
#include "iterators.h"
#include "xdmodels.h"

namespace {

// Checks the grammar files that turn printouts into named values, first that none of the model
// table is missing and then that twelve of them read a sample. For each sample a new parser loads
// the model's .ppm file, parses the text and is searched for one parameter. Both tests look in the
// current directory, so they must be started where the models lie.
std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

TEST(PrintoutModels, EveryModelOfTheTableLiesBesideTheProgram) {
  // An empty text means that nothing is missing.
  EXPECT_STREQ("", MissingPrintoutModels(ProgramFolder().c_str()));
}

TEST(PrintoutModels, EachReadsItsPrintout) {
  // The names are the model's, not the printed headings: the column VOLUME of the file table is
  // read as "vol", and "RAVIX 20" under IOG TYPE comes back as one value with its blank.
  struct {
    const char* model;
    const char* printout;
    const char* name;  // a parameter and its first value
    const char* value;
  } cases[] = {
      {"file_table", "FILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\nRESA  SEQ  0  VOL1  A  AF-1\nEND\n", "vol", "VOL1"},
      {"fms_file_data", "FMS FILE DATA\nSUBFILE  SIZE\nRESCP1-1  12\nEND\n", "size", "12"},
      {"file_attributes",
       "FILE ATTRIBUTES\nFILE  TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP\nRESCP1  SEQ  SEQ  80  8  100  50\nSUBFILES\nEND\n",
       "file", "RESCP1"},
      {"infdp", "FILE PROCESS UTILITY\nFILE  DEST\nRESCP1  CPSTAT\nEND\n", "dest", "CPSTAT"},
      {"volume_table_internal", "VOLUME TABLE INTERNAL\nVOLUME  SPG\nVOL1  0\nEND\n", "volume", "VOL1"},
      {"sp_hardware_data", "SP HARDWARE DATA\nIOG TYPE\nRAVIX 20\nEND\n", "ravixtype", "RAVIX 20"},
      {"cp_state", "CP STATE\nMAU  SB  SBSTATE\nA-EX  B-SB  WO\nEND\n", "sbstate", "WO"},
      {"volume_attributes_external",
       "VOLUME ATTRIBUTES EXTERNAL\nVOLUME  FORMAT  REV  DATE  TOTSIZE  USEDSIZE  LIMIT  NODE  IO  SIZE\n"
       "EXT1  NSR02  1  261201  640  600  NONE  A  OD-1  640\nEND\n",
       "usedsize", "600"},
      {"media_attributes",
       "MEDIA ATTRIBUTES\nSTATUS  SECTS  STRACK  TRACKS  HEADS  TOTSIZE  ALLOCSIZE  SUBUNITS  SIZE\n"
       "MOUNTED  18  0  80  2  1440  360  1  1440\nVOLUME\nEXT1\nEND\n",
       "volume", "EXT1"},
      {"node_configuration_status",
       "NODE CONFIGURATION STATUS\nSPG 1\nNPAIR  NODEEX  CMEX  STATUSEX  STATEEX  NODESB  CMSB  STATUSSB  STATESB  "
       "HDSTATE\n1  A  1  WO  EX  B  2  WO  SB  OK\nEND\n",
       "hdstate", "OK"},
      {"fpumft", "MANUAL FILE TRANSFER\nFILE  DEST  RESULT\nRESCP1  PCX  EXECUTED\nEND\n", "result", "EXECUTED"},
      {"volume_table_external", "VOLUME TABLE EXTERNAL\nVOLUME  NODE  IO\nEXT1  A  OD-1\nEND\n", "node", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // New for each case, so no grammar or parse tree is carried over from the case before.
    Vexa_APDI parser;
    // Ends the whole test on failure, the remaining cases included, since nothing can be parsed
    // without a grammar.
    ASSERT_EQ(0, parser.loadGrammar((ProgramFolder() + c.model + ".ppm").c_str(), 0));
    std::istringstream stream{std::string(c.printout)};
    APDI_ParseResult result;
    EXPECT_EQ(0, parser.parse(stream, result)) << c.printout;
    ASSERT_TRUE(parser.hasParseTree());
    APDI_ParamIterator it;
    parser.connectIterator(&it);
    std::string found;
    bool seen = false;
    // Stops at the first match, as a parameter may occur again in later rows. Text and value are
    // tested for null before a string is made of them, and seen tells a missing parameter from one
    // with an empty value.
    while (!seen && it.next())
      if (it.getText() && std::string(it.getText()) == c.name) {
        found = it.getValue() ? it.getValue() : "";
        seen = true;
      }
    EXPECT_TRUE(seen) << c.name;
    EXPECT_EQ(c.value, found);
  }
}

}  // namespace
