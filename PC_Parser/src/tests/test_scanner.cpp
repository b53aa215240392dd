// The token scanner: line reading and filters, longest match, modes, fixed
// fields, token values and status codes.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ppmgrammar.h"
#include "scanner.h"

namespace {

// Terminals in trial order, owned by the test.
struct Terminals {
  // Holds the symbols that list points to. The raw pointers stay valid when this vector grows,
  // because only the unique_ptrs move.
  std::vector<std::unique_ptr<terminalSymbol>> owned;
  std::vector<terminalSymbol*> list;
  // Index into list, not the symbol number or code; -1 as long as no line feed terminal has been
  // added.
  int lineFeed = -1;

  // The callers pass as number the position the symbol gets in list, starting at 0 for "$EOF". A
  // code above 256 gives tokens a text value, a lower one a single character at most. Returning
  // *this lets calls be chained in trial order.
  Terminals& text(int number, int code, const char* text) {
    owned.emplace_back(new plainTextSymbol(number, code, text));
    list.push_back(owned.back().get());
    return *this;
  }
  // index selects a row of the data type table. A line feed is made insignificant here, so a test
  // sees line feed tokens only after a scanner call such as lineFeedsSignificant or columnMode.
  Terminals& type(int number, int code, int index) {
    owned.emplace_back(new handCodedRegexp(number, code, &APDI_DataTypeTable()[index]));
    if (index == APDI_DT_LINEFEED) {
      owned.back()->setSignificant(false);
      // Read before the push_back below, so the size equals the index this symbol is about to get.
      lineFeed = (int)list.size();
    }
    list.push_back(owned.back().get());
    return *this;
  }
};

// "$EOF", "ABC", "ABCD", then VARIABLE, CHARACTER, line feed, DECINUM,
// UNSIGNED, HEX_8: the plain texts first, as a model's trial order has them.
Terminals Standard() {
  // The order settles ties: "12" fits DECINUM and UNSIGNED equally well and comes out as symbol 6,
  // the earlier one.
  Terminals t;
  t.text(0, 0, "$EOF")
      .text(1, 300, "ABC")
      .text(2, 301, "ABCD")
      .type(3, 302, APDI_DT_VARIABLE)
      .type(4, 200, APDI_DT_CHARACTER)
      .type(5, 10, APDI_DT_LINEFEED)
      .type(6, 303, APDI_DT_DECINUM)
      .type(7, 304, APDI_DT_UNSIGNED)
      .type(8, 305, APDI_DT_HEX_8);
  return t;
}

// Symbol numbers for column tokens: entries[0] is the fixed field symbol, entries[n] the symbol of
// column n. -1 means that there is no symbol, which is how each entry starts.
struct Columns {
  int entries[PPMGrammar::NoOfColumnSymbols];
  Columns() {
    for (int& e : entries) e = -1;
  }
};

struct Scan {
  Scan(Terminals& terminals, const std::string& text, int origin = 0,
       const int* columns = nullptr, int offset = -1)
      : in(text),
        scanner(terminals.list.data(), (int)terminals.list.size(), origin, columns, offset,
                terminals.lineFeed, in) {}
  // Must stay declared before scanner: members are built in declaration order, and the scanner's
  // constructor is given this stream.
  std::istringstream in;
  PDI_Scanner scanner;
};

// "symbol/code/'text'/line:column"; text is "-" when the token has no value.
std::string Describe(const PDI_Token& token) {
  // The code decides which member of the value is read: text above 256, ch otherwise. Without a
  // value there is no position to print either, so such a token ends in "-", as in "1/65/-".
  std::string text = "-";
  const PDI_TokenValue* value = static_cast<const PDI_TokenValue*>(token.value);
  std::string where;
  if (value) {
    text = token.code > 256 ? "'" + std::string(value->text) + "'"
                            : "'" + std::string(1, value->ch) + "'";
    where = "/" + std::to_string(value->line) + ":" + std::to_string(value->column);
  }
  return std::to_string(token.symbol) + "/" + std::to_string(token.code) + "/" + text + where;
}

// All tokens up to and including the end token (or until next fails).
std::vector<std::string> ScanAll(PDI_Scanner& scanner, int limit = 100) {
  // The limit keeps a scanner that never reaches its end token from hanging the test. When next
  // fails, the tokens so far are returned and the caller looks at status() for the reason.
  std::vector<std::string> tokens;
  PDI_Token token;
  while ((int)tokens.size() < limit && scanner.next(token)) {
    tokens.push_back(Describe(token));
    // The value is released only after Describe has copied what it needs. The code goes along
    // because it tells which kind of value the token carries.
    PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
    // Symbol 0 is "$EOF" in these terminal lists. The scanner hands out the end token again on
    // each further call, so without this break the loop would run up to the limit.
    if (token.symbol == 0) break;
  }
  return tokens;
}

// A blank follows each token, the last one included, so expected strings written as one literal
// must end in a blank.
std::string Join(const std::vector<std::string>& tokens) {
  std::string all;
  for (const std::string& t : tokens) all += t + " ";
  return all;
}

// The terminals are built anew on each call, because line feed significance is kept in the symbol
// and would otherwise carry over from one case to the next.
std::vector<std::string> ScanText(const std::string& text, bool lineFeeds = false) {
  Terminals t = Standard();
  Scan s(t, text);
  if (lineFeeds) s.scanner.lineFeedsSignificant();
  return ScanAll(s.scanner);
}

}  // namespace

TEST(Scanner, TokensOfTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool lineFeeds;
    std::vector<std::string> tokens;
  };
  const std::string x130(130, 'X');
  const std::string x118(118, 'X');
  const std::string x12(12, 'X');
  // In "skipped characters" five characters precede ABC, hence column 5; the carriage return at 8
  // is skipped too, which puts the line feed at 9. A last line without a line feed still gets its
  // token, one past the text.
  const std::vector<Case> cases = {
      {"longer plain text wins", "ABCD\n", false, {"2/301/'ABCD'/1:0", "0/0/'$'/1:0"}},
      {"shorter plain text where the longer does not fit", "ABC \n", false,
       {"1/300/'ABC'/1:0", "0/0/'$'/1:0"}},
      {"longest data type beats an earlier plain text", "ABCDE\n", false,
       {"3/302/'ABCDE'/1:0", "0/0/'$'/1:0"}},
      {"tie: earlier terminal wins", "12 x\n", false,
       {"6/303/'12'/1:0", "3/302/'x'/1:3", "0/0/'$'/1:0"}},
      {"longer decimal beats unsigned", "12.5\n", false, {"6/303/'12.5'/1:0", "0/0/'$'/1:0"}},
      {"'12.' leaves the point", "12.\n", false,
       {"6/303/'12'/1:0", "4/200/'.'/1:2", "0/0/'$'/1:0"}},
      {"HEX_8 with a blank", "H'1234 5678\n", false,
       {"8/305/'H'1234 5678'/1:0", "0/0/'$'/1:0"}},
      {"HEX_8 without a blank", "H'12345678\n", false,
       {"8/305/'H'12345678'/1:0", "0/0/'$'/1:0"}},
      {"line feeds not significant", "A\n\nB\n", false,
       {"3/302/'A'/1:0", "3/302/'B'/3:0", "0/0/'$'/3:0"}},
      {"line feeds significant, empty line counted", "A\n\nB\n", true,
       {"3/302/'A'/1:0", "5/10/'\n'/1:1", "3/302/'B'/3:0", "5/10/'\n'/3:1", "0/0/'$'/3:0"}},
      {"blank line gives nothing", "A\n  \t \r\nB\n", true,
       {"3/302/'A'/1:0", "5/10/'\n'/1:1", "3/302/'B'/3:0", "5/10/'\n'/3:1", "0/0/'$'/3:0"}},
      {"last line without line feed", "A\nB", true,
       {"3/302/'A'/1:0", "5/10/'\n'/1:1", "3/302/'B'/2:0", "5/10/'\n'/2:1", "0/0/'$'/2:0"}},
      {"130 characters are two lines", x130 + "\n", true,
       {"3/302/'" + x118 + "'/1:0", "3/302/'" + x12 + "'/2:0", "5/10/'\n'/2:12", "0/0/'$'/2:0"}},
      {"118 characters are one line", x118 + "\nA\n", true,
       {"3/302/'" + x118 + "'/1:0", "5/10/'\n'/1:118", "3/302/'A'/2:0", "5/10/'\n'/2:1",
        "0/0/'$'/2:0"}},
      {"skipped characters", "\x03\x07\t\r ABC\r\n", true,
       {"1/300/'ABC'/1:5", "5/10/'\n'/1:9", "0/0/'$'/1:0"}},
      {"header line dropped", "ABC\n NODE AD-17 TIME 230101 1200 PAGE 1\nABC\n", false,
       {"1/300/'ABC'/1:0", "1/300/'ABC'/3:0", "0/0/'$'/3:0"}},
      {"header lines AT- and NVT-, any case", "X AT-9 time 230101 1200 Y\nX NVT-3 TIME 123456 7890 Z\nABC\n",
       false, {"1/300/'ABC'/3:0", "0/0/'$'/3:0"}},
      {"alarm line dropped first", "   *** ALARM SOME TEXT 123456 1234\nABC\n", true,
       {"1/300/'ABC'/2:0", "5/10/'\n'/2:3", "0/0/'$'/2:0"}},
      {"alarm line dropped between", "ABC\n   *** ALARM X 123456 1234\r\nABC\n", true,
       {"1/300/'ABC'/1:0", "5/10/'\n'/1:3", "1/300/'ABC'/3:0", "5/10/'\n'/3:3", "0/0/'$'/3:0"}},
      {"alarm line dropped last", "ABC\n*** ALARM X 123456 1234", true,
       {"1/300/'ABC'/1:0", "5/10/'\n'/1:3", "0/0/'$'/2:0"}},
      {"empty printout", "", false, {"0/0/'$'/0:0"}},
      {"only blank lines", "\n \n\t\n", false, {"0/0/'$'/3:0"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Join(ScanText(c.text, c.lineFeeds)), Join(c.tokens)) << "case: " << c.name;
}

// A header needs something before the AD-, AT- or NVT- part and a six-digit group after TIME. An
// alarm line may start with up to ten blanks but no tab, and must end in the six-digit and
// four-digit groups directly followed by the line end. The text after ALARM may be missing.
TEST(Scanner, HeaderAndAlarmLineFilters) {
  struct Row {
    const char* text;
    bool header;
    bool alarm;
  } rows[] = {
      {" NODE AD-17 TIME 230101 1200 PAGE 1\n", true, false},
      {"X AT-9 time 230101 1200 Y", true, false},
      {"X NVT-3 TIME 230101 1200 \n", true, false},
      {"X AD-17 TIME 23010 1200 Y\n", false, false},
      {"AD-17 TIME 230101 1200 Y\n", false, false},
      {"*** ALARM X 123456 1234\n", false, true},
      {"          *** ALARM X 123456 1234\n", false, true},
      {"           *** ALARM X 123456 1234\n", false, false},
      {"*** ALARM X 123456 1234\r\n", false, true},
      {"*** ALARM 123456 1234\n", false, true},
      {"*** ALARM X 123456 1234", false, false},
      {"*** ALARM X 12345 12345\n", false, false},
      {"*** ALARM X 123456 1234 \n", false, false},
      {"*** ALARMX 123456 1234\n", false, false},
      {"** ALARM X 123456 1234\n", false, false},
      {"\t*** ALARM X 123456 1234\n", false, false},
  };
  // Both filters run on each row, so a header that also passed as an alarm line, or the reverse,
  // would show up.
  for (const Row& r : rows) {
    EXPECT_EQ(PDI_Scanner::isHeaderLine(r.text), r.header) << "'" << r.text << "'";
    EXPECT_EQ(PDI_Scanner::isAlarmLine(r.text), r.alarm) << "'" << r.text << "'";
  }
}

TEST(Scanner, SentenceCompetesOnlyWithVariable) {
  Terminals withVariable;
  withVariable.text(0, 0, "$EOF")
      .type(1, 301, APDI_DT_VARIABLE)
      .type(2, 10, APDI_DT_LINEFEED)
      .type(3, 302, APDI_DT_SENTENCERX);
  // The sentence matches "ALARM TEXT", ten characters, against five for VARIABLE, and stops at the
  // double blank. For "X" both match one character, so the earlier terminal, VARIABLE, wins.
  Scan a(withVariable, "ALARM TEXT  X\n");
  EXPECT_EQ(Join(ScanAll(a.scanner)), "3/302/'ALARM TEXT'/1:0 1/301/'X'/1:12 0/0/'$'/1:0 ");

  Terminals withPlain;
  withPlain.text(0, 0, "$EOF")
      .text(1, 300, "ALARM")
      .type(2, 10, APDI_DT_LINEFEED)
      .type(3, 302, APDI_DT_SENTENCERX);
  // Here the plain text matches first and the longer sentence is not allowed to beat it. At "TEXT"
  // nothing else fits, so the sentence gets its turn.
  Scan b(withPlain, "ALARM TEXT\n");
  EXPECT_EQ(Join(ScanAll(b.scanner)), "1/300/'ALARM'/1:0 3/302/'TEXT'/1:6 0/0/'$'/1:0 ");
}

// The blank before "~" is skipped before matching is tried, so the scanner stops at column 6, on
// the offending character itself, and the ABC behind it is never reached.
TEST(Scanner, ScanErrorStopsWithStatus3) {
  Terminals t;
  t.text(0, 0, "$EOF").text(1, 300, "ABC").type(2, 10, APDI_DT_LINEFEED);
  Scan s(t, "ABC\n  ABC ~ABC\n");
  EXPECT_EQ(Join(ScanAll(s.scanner)), "1/300/'ABC'/1:0 1/300/'ABC'/2:2 ");
  EXPECT_EQ(s.scanner.status(), PDI_Scanner::NoMatch);
  EXPECT_EQ(s.scanner.lineNumber(), 2);
  EXPECT_EQ(s.scanner.position(), 6);
}

TEST(Scanner, FailedStreamGivesStatus4) {
  Terminals t = Standard();
  std::istringstream in("ABC\n");
  in.setstate(std::ios::failbit);
  PDI_Scanner scanner(t.list.data(), (int)t.list.size(), 0, nullptr, -1, t.lineFeed, in);
  PDI_Token token;
  EXPECT_FALSE(scanner.next(token));
  // A failed next leaves no value behind, so the caller has nothing to free.
  EXPECT_EQ(token.value, nullptr);
  EXPECT_EQ(scanner.status(), PDI_Scanner::StreamFailed);
}

TEST(Scanner, EndTokenRepeatsAndTakesTheFirstTerminalsCode) {
  Terminals t;
  t.text(0, 400, "$EOF").type(1, 10, APDI_DT_LINEFEED).type(2, 302, APDI_DT_VARIABLE);
  Scan s(t, "AB  \n");
  // A code above 256: the "$" is a text value.
  EXPECT_EQ(Join(ScanAll(s.scanner)), "2/302/'AB'/1:0 0/400/'$'/1:0 ");
  // The status is set once the end token has been given out, and asking for more tokens after that
  // is allowed: each later ScanAll gets the end token once more and stops there.
  EXPECT_EQ(s.scanner.status(), PDI_Scanner::EndOfInput);
  EXPECT_EQ(Join(ScanAll(s.scanner)), "0/400/'$'/1:0 ");
  EXPECT_EQ(Join(ScanAll(s.scanner)), "0/400/'$'/1:0 ");
}

TEST(Scanner, ValuesOfShortCodes) {
  // Codes of 256 and below carry one character, or nothing when longer.
  Terminals t;
  // "AB" has code 65 and two characters, so it has no value, and the same goes for "YZ" with code
  // 100. "X" fits into one character and keeps its position.
  t.text(0, 0, "$EOF")
      .text(1, 65, "AB")
      .type(2, 10, APDI_DT_LINEFEED)
      .type(3, 100, APDI_DT_VARIABLE);
  Scan s(t, "AB X YZ\n");
  s.scanner.lineFeedsSignificant();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "1/65/- 3/100/'X'/1:3 3/100/- 2/10/'\n'/1:7 0/0/'$'/1:0 ");
}

// normalMode switches line feeds off and columnMode switches them on, both by changing the shared
// symbol. Code that reuses terminals for another scanner must therefore set the mode it needs.
TEST(Scanner, LineFeedSignificanceLivesInTheSymbol) {
  Terminals t = Standard();
  {
    Scan s(t, "A\n");
    s.scanner.lineFeedsSignificant();
    EXPECT_TRUE(t.list[t.lineFeed]->significant());
    s.scanner.normalMode();
    EXPECT_FALSE(t.list[t.lineFeed]->significant());
    s.scanner.columnMode();
    EXPECT_TRUE(t.list[t.lineFeed]->significant());
  }
  // A new scanner over the same terminals keeps what the last one left.
  Scan s(t, "A\nB\n");
  // No mode was set on this scanner; the line feed tokens come from the columnMode call on the
  // previous one.
  EXPECT_EQ(Join(ScanAll(s.scanner)),
            "3/302/'A'/1:0 5/10/'\n'/1:1 3/302/'B'/2:0 5/10/'\n'/2:1 0/0/'$'/2:0 ");
}

TEST(Scanner, ColumnModeAnnouncesTheEndColumn) {
  Terminals t = Standard();
  Columns c;
  // "abc" starts at 10 and is three long, so its end is column 13, one past the last letter. The
  // token code is 400 + 13 = 413, and the symbol is this entry.
  c.entries[13] = 20;
  const int offset = 400;
  // A VARIABLE of three letters at position 10: the column token of its end
  // (offset + 13) comes first, then the token itself.
  Scan v(t, "          abc 7\n", 0, c.entries, offset);
  v.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(v.scanner)), "20/413/''/1:10 3/302/'abc'/1:10 ");
  EXPECT_EQ(v.scanner.status(), PDI_Scanner::StreamFailed)
      << "'7' ends at column 15, which has no column symbol";

  // Plain texts and line feeds come without column tokens.
  Scan s(t, "          ABC\n", 0, c.entries, offset);
  s.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "1/300/'ABC'/1:10 5/10/'\n'/1:13 0/0/'$'/1:0 ");
}

// The end 13 less the origin 2 gives column 11, which selects both entries[11] and code 411. The
// positions in the tokens stay those of the line, 1:10, without the origin taken off.
TEST(Scanner, ColumnModeSubtractsTheOrigin) {
  Terminals t = Standard();
  Columns c;
  c.entries[11] = 20;
  Scan s(t, "          abc\n", 2, c.entries, 400);
  s.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)),
            "20/411/''/1:10 3/302/'abc'/1:10 5/10/'\n'/1:13 0/0/'$'/1:0 ");
}

TEST(Scanner, ColumnTokenWhereNothingMatches) {
  Terminals t;
  t.text(0, 0, "$EOF").type(1, 10, APDI_DT_LINEFEED).type(2, 302, APDI_DT_VARIABLE);
  Columns c;
  c.entries[0] = 30;   // fixed field
  c.entries[11] = 31;  // column 11
  c.entries[16] = 32;
  // With no terminal matching at position 10, the column announced is the one after it, 10 + 1 =
  // 11. After the field has taken "~~~", "abc" runs from 13 to 16 and is announced by entry 16 as
  // usual.
  Scan s(t, "          ~~~abc\n", 0, c.entries, 400);
  s.scanner.columnMode();
  PDI_Token token;
  ASSERT_TRUE(s.scanner.next(token));
  EXPECT_EQ(Describe(token), "31/411/''/1:10");
  PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
  EXPECT_EQ(s.scanner.position(), 10) << "the position stays";
  // The driver cuts a field up to column 13.
  s.scanner.setFieldEnd(13);
  EXPECT_EQ(Join(ScanAll(s.scanner)),
            "30/10000/'~~~'/1:10 32/416/''/1:13 2/302/'abc'/1:13 1/10/'\n'/1:16 0/0/'$'/1:0 ");
}

// Without a setFieldEnd after the column token nothing would move the position, so the second
// attempt at the same place has to fail instead of announcing column 11 again.
TEST(Scanner, ColumnTokenIsNotRepeatedForever) {
  Terminals t;
  t.text(0, 0, "$EOF").type(1, 10, APDI_DT_LINEFEED).type(2, 302, APDI_DT_VARIABLE);
  Columns c;
  c.entries[11] = 31;
  Scan s(t, "          ~~~\n", 0, c.entries, 400);
  s.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "31/411/''/1:10 ");
  EXPECT_EQ(s.scanner.status(), PDI_Scanner::NoMatch);
  EXPECT_EQ(s.scanner.position(), 10);
}

TEST(Scanner, ColumnModeBelowCode257IsAScanError) {
  Terminals t;
  t.text(0, 0, "$EOF").type(1, 10, APDI_DT_LINEFEED).type(2, 302, APDI_DT_VARIABLE);
  Columns c;
  // With a symbol in each entry, a missing column symbol cannot be the cause of the failure; that
  // would give StreamFailed, not NoMatch.
  for (int& e : c.entries) e = 31;
  // offset - origin + position + 1 = 100 + 10 + 1: not above 256.
  Scan s(t, "          ~\n", 0, c.entries, 100);
  s.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "");
  EXPECT_EQ(s.scanner.status(), PDI_Scanner::NoMatch);
}

// "abc" ends at column 3, whose entry is -1, and the scan fails before the token itself is given
// out.
TEST(Scanner, ColumnWithoutSymbolIsStatus4) {
  Terminals t = Standard();
  Columns c;
  Scan s(t, "abc\n", 0, c.entries, 400);
  s.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "");
  EXPECT_EQ(s.scanner.status(), PDI_Scanner::StreamFailed);
  // No column table at all behaves the same.
  Scan n(t, "abc\n", 0, nullptr, 400);
  n.scanner.columnMode();
  EXPECT_EQ(Join(ScanAll(n.scanner)), "");
  EXPECT_EQ(n.scanner.status(), PDI_Scanner::StreamFailed);
}

TEST(Scanner, FixedFieldsCutByColumn) {
  struct Case {
    const char* name;
    const char* text;
    int origin;
    // Exclusive, and counted from the origin: with origin 2 an end of 8 means line position 10, so
    // the field takes positions 2 to 9.
    int fieldEnd;
    std::vector<std::string> tokens;  // after the first token
  };
  const std::vector<Case> cases = {
      {"blanks belong to the field", "AB   CD  EF\n", 0, 8,
       {"40/10000/'   CD '/1:2", "3/302/'EF'/1:9", "0/0/'$'/1:0"}},
      {"the field stops before the line feed", "AB CD\n", 0, 50,
       {"40/10000/' CD'/1:2", "0/0/'$'/1:0"}},
      {"the origin moves the end", "AB   CD  EF\n", 2, 8,
       {"40/10000/'   CD  E'/1:2", "3/302/'F'/1:10", "0/0/'$'/1:0"}},
      {"an end before the position gives an empty field", "ABCDEF GH\n", 0, 3,
       {"40/10000/''/1:6", "3/302/'GH'/1:7", "0/0/'$'/1:0"}},
  };
  for (const Case& c : cases) {
    Terminals t = Standard();
    Columns columns;
    columns.entries[0] = 40;
    Scan s(t, c.text, c.origin, columns.entries, 400);
    PDI_Token token;
    ASSERT_TRUE(s.scanner.next(token)) << c.name;
    PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
    // Has to follow the first next, which leaves the position just behind the first word; the
    // field starts there, with the blanks included. Column tokens do not appear since a scanner
    // starts in normal mode.
    s.scanner.setFieldEnd(c.fieldEnd);
    EXPECT_EQ(Join(ScanAll(s.scanner)), Join(c.tokens)) << "case: " << c.name;
  }
}

// The column token for the end of "abc" comes out first while "abc" itself is held back. A field
// end set at that moment replaces the held-back token: the field starts at column 0 and runs to 6,
// "abc de", and scanning goes on with "f".
TEST(Scanner, FixedFieldExtendsTheHeldBackToken) {
  Terminals t = Standard();
  Columns c;
  c.entries[0] = 40;
  c.entries[3] = 41;
  Scan s(t, "abc def\n", 0, c.entries, 400);
  s.scanner.columnMode();
  PDI_Token token;
  ASSERT_TRUE(s.scanner.next(token));
  EXPECT_EQ(Describe(token), "41/403/''/1:0");
  PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
  s.scanner.normalMode();
  // Must come after normalMode, which would clear the field end again.
  s.scanner.setFieldEnd(6);
  EXPECT_EQ(Join(ScanAll(s.scanner)), "40/10000/'abc de'/1:0 3/302/'f'/1:6 0/0/'$'/1:0 ");
}

TEST(Scanner, NormalModeClearsTheFieldEnd) {
  Terminals t = Standard();
  Columns c;
  c.entries[0] = 40;
  Scan s(t, "AB CD\n", 0, c.entries, 400);
  s.scanner.setFieldEnd(4);
  // If the field end survived this call, the first token would be a fixed field "AB C" of symbol
  // 40 instead of the two variables.
  s.scanner.normalMode();
  EXPECT_EQ(Join(ScanAll(s.scanner)), "3/302/'AB'/1:0 3/302/'CD'/1:3 0/0/'$'/1:0 ");
}
