// Which lines start a printout of an exchange target and where a fault code
// stands.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "textutil.h"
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

// The header rule on plain lines is looked for at the blanks: it agrees
// with the pattern's general matcher wherever the pattern stands, whatever
// the case, the line's alignment and what the line holds around it.
TEST(Rules, HeaderLinesAgreeWithThePattern) {
  const char* cores[] = {
      "TIME 261214 0215 ",
      "time 261214 0215 ",
      "TiMe 2612x4 02a5 ",
      "TIME 261214 0215",
      "TIME 26121 0215 ",
      "TIME  261214 0215 ",
      "TIMES 261214 0215 ",
      "TIM 261214 0215 ",
      "TIME 261214 02150 ",
      "TIME 261214\t0215 ",
      "TIME        x    ",
      "TTIME 261214 0215 ",
      "TIME TIME 261214 0215 ",
      "TI\x80"
      "E 261214 0215 ",
      "TIME 2612\xe9"
      "14 0215 ",
      "\xd4IME 261214 0215 ",
      "T1ME 261214 0215 ",
      "TIME\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20",
      "TIMEX261214 0215 ",
      "TIMEX 12345 6789 ",
      "TIME 261214 0215 TIME",
  };
  const char* sides[] = {"", "X", "EXCH01  REPORT ", "  ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
  // Room before the text moves it across the sixteen alignments; each way
  // of stepping is asked besides the rule.
  ASSERT_TRUE(ProcessorHasSse2()) << "the sixteen-character steps would go untested";
  char line[160];
  for (const char* core : cores)
    for (const char* before : sides)
      for (const char* after : sides)
        for (int shift = 0; shift < 16; ++shift) {
          std::string text = std::string(before) + core + after;
          memset(line, 'Q', sizeof line);
          memcpy(line + shift, text.c_str(), text.size() + 1);
          bool header = WildcardMatch(line + shift, "*TIME ?????? ???? *") != 0;
          bool high = text.find_first_of("\x80\xd4\xe9") != std::string::npos;
          EXPECT_EQ(header ? 1 : 0, ExchangeIsPrintout(1, line + shift, false))
              << "\"" << text << "\" moved by " << shift;
          for (int sse2 = 0; sse2 < 2; ++sse2)
            EXPECT_EQ(high ? -1 : header ? 1 : 0, ExchangeHeaderRule(line + shift, sse2 != 0))
                << "\"" << text << "\" moved by " << shift << (sse2 ? ", sixteen a step" : ", four a step");
        }
}

// Every line of up to 48 characters with "TIME" and its three blanks, or
// one of them missing, at every place: both ways of stepping agree with
// the general matcher.
TEST(Rules, HeaderRuleAtEveryPlaceOfShortLines) {
  struct {
    const char* name;
    const char* core;
  } cores[] = {
      {"header", "TIME 261214 0215 "}, {"no last blank", "TIME 261214 0215X"}, {"no middle blank", "TIME 2612140 215 "},
      {"no first blank", "TIMEX261214 0215 "}, {"not TIME", "TIMF 261214 0215 "}, {"blanks only", "                 "},
  };
  char line[80];
  for (const auto& core : cores)
    for (size_t length = 0; length <= 48; ++length)
      for (size_t at = 0; at <= length; ++at)
        for (int shift = 0; shift < 16; shift += 5) {
          std::string text = std::string(length, 'A');
          text.replace(at, std::string::npos, std::string(core.core).substr(0, length - at));
          text.resize(length, 'A');
          memcpy(line + shift, text.c_str(), text.size() + 1);
          int expected = WildcardMatch(line + shift, "*TIME ?????? ???? *") != 0;
          for (int sse2 = 0; sse2 < 2; ++sse2)
            ASSERT_EQ(expected, ExchangeHeaderRule(line + shift, sse2 != 0))
                << core.name << " at " << at << " of " << length << ", moved by " << shift
                << (sse2 ? ", sixteen a step" : ", four a step");
        }
}

// Lines that end where their memory ends, and lines with more "TIME"s than
// the rule keeps track of at once: the rule reads nothing past a line's
// end and still agrees with the general matcher.
TEST(Rules, HeaderLinesAtTheEndOfTheirMemory) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "TIME ";
  const std::string cases[] = {
      "REPORT  TIME 123456 1234 NODE",
      "TIME 261214 0215 ",
      "TIME 261214 0215",
      "0000001  BULK DATA  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ012",
      "X TIME",
      "TIME ",
      "T",
      many + "261214 0215 X",
      many + "261214 0215",
      many + "X",
      many,
      "TIME 261214 0215 X" + many,
  };
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // Two pages, the second never committed: a read past the first faults.
  char* memory = static_cast<char*>(VirtualAlloc(0, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(nullptr, memory);
  ASSERT_NE(nullptr, VirtualAlloc(memory, page, MEM_COMMIT, PAGE_READWRITE));
  for (const std::string& text : cases)
    for (size_t gap = 0; gap < 16; ++gap) {
      char* line = memory + page - gap - text.size() - 1;
      memcpy(line, text.c_str(), text.size() + 1);
      bool header = WildcardMatch(line, "*TIME ?????? ???? *") != 0;
      EXPECT_EQ(header ? 1 : 0, ExchangeIsPrintout(1, line, false)) << "\"" << text << "\" " << gap << " before the end";
      for (int sse2 = 0; sse2 < 2; ++sse2)
        EXPECT_EQ(header ? 1 : 0, ExchangeHeaderRule(line, sse2 != 0))
            << "\"" << text << "\" " << gap << " before the end" << (sse2 ? ", sixteen a step" : ", four a step");
    }
  // And lines that start at the first byte of their memory.
  for (const std::string& text : cases) {
    char* first = static_cast<char*>(VirtualAlloc(0, page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, first);
    memcpy(first, text.c_str(), text.size() + 1);
    bool header = WildcardMatch(first, "*TIME ?????? ???? *") != 0;
    for (int sse2 = 0; sse2 < 2; ++sse2)
      EXPECT_EQ(header ? 1 : 0, ExchangeHeaderRule(first, sse2 != 0)) << "\"" << text << "\" at its memory's start";
    VirtualFree(first, 0, MEM_RELEASE);
  }
  VirtualFree(memory, 0, MEM_RELEASE);
}

TEST(Rules, FaultCodes) {
  struct Row {
    const char* line;
    int found;
    int code;  // what the caller's code holds afterwards; it starts at -99
  } rows[] = {
      {"FAULT CODE 17 ABC", 1, 17}, {"FAULT CODE   -3", 1, -3},
      {"FAULT CODE +8", 1, 8},      {"FAULT CODE x", 1, 0},
      {"FAULT CODE", 0, -99},       {"fault code 17", 0, -99},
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
