// Printout result interpretation: one table of printouts against command
// kinds, with the result kinds, fault codes, details and the values the
// program's printout models take; the 9 999-character limit; models and
// printouts the parser refuses; and "exhwc;" run through the terminal on
// the exchange emulator.
#include <string>

#include "ivinterp.h"
#include "ivtermfixture.h"
#include "pxtest_answer.h"

namespace {

// Joins only the first valueCount entries, so anything left in the array behind them does not
// show.
std::string Values(const InterpretationResult& result) {
  std::string joined;
  for (long i = 0; i < result.valueCount; ++i) joined += std::string(i ? "|" : "") + result.values[i].Text();
  return joined;
}

// The printout models are looked up in the current directory, so the tests have to run in the
// folder that holds the .ppm files. Elsewhere the kinds would still be found, but the values would
// stay empty.
std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return cwd;
}

const char kHeader[] = "\nAT-4 EXCH01             TIME 261225 1200  PAGE    1\n";

// The same words can mean different things for different commands: "EXECUTED" alone gives kind 10
// for commands 1 and 2 but 0 for command 0.
TEST(Interpretation, PrintoutsAgainstCommandKinds) {
  std::string rolled = std::string(kHeader) + "DATABASE TRANSACTION ROLLED BACK\nTRID  REASON\n12    TIMEOUT\nEND\n";
  std::string event = std::string(kHeader) + "DATABASE TRANSACTION EVENT\nTRID  ACTION\n12    COMMITTED\nEND\n";
  std::string started = std::string(kHeader) +
                        "DATABASE TABLE PRINTOUT ON FILE\nPRID  EVENT        FILE        FCODE\n"
                        "17    STARTED      DBTABFILE3  0\nEND\n";
  // The detail is the rest of the printout after the recognised words, with its line break: "FAULT
  // CODE 042 ROW 7" gives code 042 and detail "ROW 7". A partly executed command without a code
  // gets "?" and the whole printout as detail. For command 2 an unreasonable value keeps the blank
  // before its text, while commands 1 and 6 drop it.
  struct Case {
    long command;
    std::string printout;
    long kind;
    const char* code;
    std::string detail;
    const char* values;
  } cases[] = {
      {0, "NOT ACCEPTED\nFAULT CODE 123 TABLE IS LOCKED\n", 11, "123", "TABLE IS LOCKED\n", ""},
      {0, "NOT ACCEPTED\nFORMAT ERROR\n", 13, "", "", ""},
      {0, "NOT ACCEPTED\nFUNCTION BUSY\n", 14, "", "", ""},
      {0, "NOT ACCEPTED\nCOMMAND UNKNOWN\n", 19, "", "", ""},
      {0, rolled, 17, "", "", "12|TIMEOUT"},
      {0, event, 18, "", "", "12|COMMITTED"},
      {0, "EXECUTED\n", 0, "", "", ""},
      {1, "PARTLY EXECUTED\n", 15, "?", "PARTLY EXECUTED\n", ""},
      {1, "PARTLY EXECUTED\nFAULT CODE 042 ROW 7\n", 15, "042", "ROW 7\n", ""},
      {1, "EXECUTED\n", 10, "", "", ""},
      {1, "NOT ACCEPTED\nUNREASONABLE VALUE TAB=X\n", 16, "", "TAB=X\n", ""},
      {1, "NOT ACCEPTED\nFAULT CODE 007 NO ROOM\n", 11, "007", "NO ROOM\n", ""},
      {1, "TRANSACTION WITHOUT ANY END\n", 0, "", "", ""},
      {1, rolled, 17, "", "", "12|TIMEOUT"},
      {2, "EXECUTED\n", 10, "", "", ""},
      {2, "UNREASONABLE VALUE TAB\n", 16, "", " TAB\n", ""},
      {2, "SOMETHING ELSE\n", 0, "?", "SOMETHING ELSE\n", ""},
      {2, "FAULT CODE 301 XYZ\n", 11, "301", "XYZ\n", ""},
      {3, "PARTLY EXECUTED\n", 15, "?", "PARTLY EXECUTED\n", ""},
      {3, "NOT ACCEPTED\nCOMMAND UNKNOWN\n", 19, "", "", ""},
      {4, started, 10, "", "", "17|STARTED|DBTABFILE3|0"},
      {4, "NOT ACCEPTED\nFAULT CODE 264 CONGESTION\n", 11, "264", "CONGESTION\n", ""},
      {4, "NOT ACCEPTED\nFUNCTION BUSY\n", 14, "", "", ""},
      {6, event, 18, "", "", "12|COMMITTED"},
      {6, std::string(kHeader) + "TRANSACTION ROLLED BACK\n", 17, "", "", ""},
      {6, "NOT ACCEPTED\nUNREASONABLE VALUE X\n", 16, "", "X\n", ""},
  };
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    // A new result for each row, since values stay as they were when no model accepts the printout
    // and would otherwise carry over into later rows.
    InterpretationResult result;
    result.modelDirectory = ProgramFolder().c_str();
    result.commandKind = c.command;
    InterpretResult(c.printout.c_str(), &result);
    EXPECT_EQ(c.kind, result.kind) << "row " << row;
    // A code or detail that was never set has a null text and counts as empty.
    EXPECT_STREQ(c.code, result.faultCode.Text() ? result.faultCode.Text() : "") << "row " << row;
    EXPECT_EQ(c.detail, result.detail.Text() ? result.detail.Text() : "") << "row " << row;
    EXPECT_EQ(c.values, Values(result)) << "row " << row;
  }
}

TEST(Interpretation, OnlyTheFirst9999CharactersCount) {
  // The word is eight characters long. At 9990 it ends at 9998 and is found. At 9992 it would end
  // at 10000, so its last letter is cut off and nothing is recognised. At 15000 it lies wholly
  // behind the limit.
  for (size_t at : {9990u, 9992u, 15000u}) {
    std::string printout(20000, '.');
    printout.replace(at, 8, "EXECUTED");
    InterpretationResult result;
    result.commandKind = kCmdRowInsert;
    InterpretResult(printout.c_str(), &result);
    EXPECT_EQ(at + 8 <= kInterpretedLength ? kResultExecuted : 0, result.kind) << at;
  }
}

TEST(Interpretation, ARefusedModelOrPrintoutLeavesTheValues) {
  InterpretationResult result;
  result.modelDirectory = ProgramFolder().c_str();
  // A value set beforehand shows whether a refused extraction touches the result: both the entry
  // and the count have to survive.
  result.values[0] = "KEPT";
  result.valueCount = 1;
  const char* names[] = {"trid", "reason"};
  // The model exists here, but the row does not have the form it asks for.
  ExtractValues("DATABASE TRANSACTION ROLLED BACK\nTRID  REASON\nNOT A ROW AT ALL = ;\nEND\n",
                ModelPath(result, "rollback.ppm").Text(), &result, names, 2);
  EXPECT_EQ("KEPT", Values(result));
  // Now the row is well formed and the model file is missing, which must leave the values alone in
  // the same way.
  ExtractValues("DATABASE TRANSACTION ROLLED BACK\nTRID  REASON\n12 TIMEOUT\nEND\n",
                ModelPath(result, "missing.ppm").Text(), &result, names, 2);
  EXPECT_EQ("KEPT", Values(result));
  // The kind still comes from the words.
  result.commandKind = kCmdTransactionStart;
  // The kind and the values are found separately, so a rollback is recognised even when its table
  // cannot be read. A caller must not take the values as belonging to this printout just because
  // the kind is set.
  InterpretResult("DATABASE TRANSACTION ROLLED BACK\nGARBLED\n", &result);
  EXPECT_EQ(kResultRolledBack, result.kind);
  EXPECT_EQ("KEPT", Values(result));
}

// The directory may be given with or without a closing backslash, and both forms give the same
// path.
TEST(Interpretation, ModelPathsHaveOneBackslash) {
  InterpretationResult result;
  result.modelDirectory = "C:\\ivk\\";
  EXPECT_STREQ("C:\\ivk\\exhwc.ppm", ModelPath(result, "exhwc.ppm").Text());
  result.modelDirectory = "C:\\ivk";
  EXPECT_STREQ("C:\\ivk\\exhwc.ppm", ModelPath(result, "exhwc.ppm").Text());
}

class ExhwcTest : public TerminalTest {
 protected:
  void SetUp() override {
    // The application context is started before the base fixture sets up the terminal.
    StartAppContext(GetModuleHandleA(nullptr));
    TerminalTest::SetUp();
  }
};

// The first result is bit 0, the second bit 1 and the third bit 2, each set when that result is
// EXECUTED. EXECUTED, FAILED, EXECUTED gives 1 + 4 = 5. Zero is a proper answer meaning that all
// three failed, not an error.
TEST_F(ExhwcTest, ResultsGiveTheirBits) {
  struct {
    std::vector<std::string> results;
    long bits;
  } cases[] = {{{"FAILED", "EXECUTED", "FAILED"}, 2},
               {{"EXECUTED", "EXECUTED", "EXECUTED"}, 7},
               {{"EXECUTED", "FAILED", "EXECUTED"}, 5},
               {{"FAILED", "FAILED", "FAILED"}, 0}};
  for (const auto& c : cases) {
    TMmlEmulatorOptions options = IoGroupExchange();
    options.ioGroup.exhwcResults = c.results;
    emulator.SetOptions(options);
    ASSERT_EQ(0, Open()) << PendingMessage();
    EXPECT_EQ(c.bits, RunExhwc(terminal)) << c.bits << " " << PendingMessage();
    // Each case opens a terminal of its own with new emulator options, so the old one is released
    // first.
    terminal->Release();
    terminal = nullptr;
  }
}

// Three refusals have a result of their own and leave a text that names the command and repeats
// the reason. Any other reason, like the last one, counts as no result, and its text is not
// checked.
TEST_F(ExhwcTest, RefusalsGiveTheirFailures) {
  struct {
    const char* reason;
    long result;
    bool text;
  } cases[] = {{"COMMAND UNKNOWN", kExhwcUnknown, true},
               {"FUNCTION BUSY", kExhwcBusy, true},
               {"FORMAT ERROR", kExhwcFormat, true},
               {"NO HARDWARE BLOCK", kExhwcNoResult, false}};
  for (const auto& c : cases) {
    TMmlEmulatorOptions options = IoGroupExchange();
    options.ioGroup.refusals = {{"EXHWC", 9, c.reason}};
    emulator.SetOptions(options);
    ASSERT_EQ(0, Open()) << PendingMessage();
    // Without this, the text of the case before could satisfy the search below.
    SetErrorText(nullptr);
    EXPECT_EQ(c.result, RunExhwc(terminal)) << c.reason;
    std::string text = PendingMessage();
    if (c.text) {
      EXPECT_NE(std::string::npos, text.find("\nThe command EXHWC failed\n")) << text;
      EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
    }
    SetErrorText(nullptr);
    terminal->Release();
    terminal = nullptr;
  }
}

}  // namespace
