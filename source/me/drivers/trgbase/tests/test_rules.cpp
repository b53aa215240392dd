// Which lines start a printout of an exchange target and where a fault code
// stands.
#include <gtest/gtest.h>


#include "trgbase.h"

// The rules need no driver; the framework's entry points want a type table.
const TTargetTypeInfo* TrgTypeInfo(int) { return 0; }
TTarget* TrgCreateTarget(HCHANNEL, TargetInitRecord*) { return 0; }

namespace {

TEST(Rules, ExchangeLines) {
  struct Row {
    const char* line;
    int kind;
    bool sarnex40;
    int expected;
  } rows[] = {
      {"REPORT  TIME 123456 1234 NODE", 0, false, 1},
      {"REPORT TIME 12345 1234 X", 0, false, 0},
      {"EXCH01  report time 261214 0215  PAGE 1", 0, false, 1},
      {"TIME 261214 0215 X", 0, false, 1},
      {"*** ALARM CEASING 1", 0, false, 3},
      {"*** ALARM CEASING 1", 2, false, 0},
      {"*** ALARM CEASING 1", 3, false, 3},
      {"*** ALARM CEASED", 0, false, 2},
      {"*** ALARM 12 A2/APT", 0, false, 2},
      {"*** ALARM 12 A2/APT", 1, false, 0},
      {"CPT MESSAGE", 0, false, 4},
      {"CPT MESSAGE RECEIVED", 0, false, 0},
      {"+++X", 0, false, 5},
      {"+++X", 4, false, 0},
      {"ALARM LIST", 0, false, 0},
      {"", 0, false, 0},
      {"*** ALARM 1", 6, false, 0},
      {"*** ALARM 1", -1, false, 0},
      {"X CLUSTER SESSION - 4", 1, true, 1},
      {"RESTRICTED CP SESSION", 0, true, 1},
      {"restricted cp session", 0, true, 0},
      {"NODE AD-12 TIME 261214 0215 X", 0, true, 1},
      {"REPORT  TIME 123456 1234 NODE", 0, true, 0},
      {"*** ALARM CEASING 2", 0, true, 3},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, ExchangeIsPrintout(row.kind, row.line, row.sarnex40))
        << "\"" << row.line << "\" kind " << row.kind << (row.sarnex40 ? " Sarnex 40" : "");
}

TEST(Rules, FaultCodes) {
  struct Row {
    const char* line;
    int found;
    int code;  // what the caller's code holds afterwards; it starts at -99
  } rows[] = {
      {"FAULT CODE 17 ABC", 1, 17}, {"FAULT CODE   -3", 1, -3}, {"FAULT CODE +8", 1, 8},
      {"FAULT CODE x", 1, 0},       {"FAULT CODE", 0, -99},     {"fault code 17", 0, -99},
      {"NOT ACCEPTED", 0, -99},     {"FAULT CODE 99999999999", 1, 1000000000},
  };
  for (const Row& row : rows) {
    int code = -99;
    EXPECT_EQ(row.found, FaultCodeFromLine(row.line, &code)) << row.line;
    if (row.code != 1000000000) {
      EXPECT_EQ(row.code, code) << row.line;
    }
  }
  EXPECT_EQ(1, FaultCodeFromLine("FAULT CODE 5", 0)) << "no place for the code";
  EXPECT_EQ(0, FaultCodeFromLine(0, 0));
}

}  // namespace
