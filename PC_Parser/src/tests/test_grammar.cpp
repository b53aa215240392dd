// Printout models: the model file reader and writer, table lookups and the
// hand-coded data types.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ppmgrammar.h"

namespace {

// A small model in exactly the form the writer produces.
const char kGoodModel[] =
    "#@PPM\n"
    "1\n"
    "Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#\n"
    "4\t5\t9\t\t600\t\t400\n"
    "Symbols:\n"
    "Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size\n"
    "0\t0\tF\tB\t\t\"$EOF\"\n"
    "1\t300\tF\tB\t\t\"ABC\"\n"
    "2\t301\tD\t\t\tU\t-1\n"
    "3\t10\tD\t\t\tF\t-1\n"
    "4\t302\tP\tB\t\t\"pat\"\n"
    "5\t405\tC\tT\n"
    "6\t500\tC\tF\n"
    "7\t-1\tR\t\t\t\"<START>\"\n"
    "8\t-1\tR\t\t\t\"<ITEM::x>\"\n"
    "Productions:\n"
    "Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)\n"
    "1\t7\t2\tP\t8\t3\n"
    "2\t8\t1\tL\t1\n"
    "3\t8\t1\tSLF\t2\n"
    "4\t7\t0\tD14\n"
    "Table entries:\n"
    "State\tSymbol\t\tAction\tNew State / Production\n"
    "\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept\n"
    "0\t1\t\tS\t2\n"
    "0\t2\t\tS\t3\n"
    "0\t8\t\tG\t1\n"
    "1\t0\t\tA\t0\n"
    "1\t3\t\tS\t4\n"
    "2\t.\t\tR\t2\n"
    "3\t.\t\tR\t3\n"
    "4\t0\t\tR\t1\n"
    "4\t.\t\tR\t1\n";

// The stream lives just as long as this call, so the tests depend on the constructor taking in the
// whole model before it returns. A bad model gives no exception here: the grammar object still
// exists, and the caller has to ask failedExpression() whether the reading succeeded.
std::unique_ptr<PPMGrammar> Read(const std::string& text, int option = 0) {
  std::istringstream in(text);
  return std::unique_ptr<PPMGrammar>(new PPMGrammar(in, option));
}

// Gives the writer's output as a string, so that a model can be compared byte for byte or fed to
// Read() again.
std::string Written(const PPMGrammar& g) {
  std::ostringstream out;
  g.write(out);
  return out.str();
}

// The good model with the first occurrence of `from` replaced by `to`.
std::string Edit(const std::string& from, const std::string& to) {
  // Works on a fresh copy, so the edits of different cases do not add up. Since the first
  // occurrence is the one replaced, `from` must be long enough to be unique or to occur first in
  // the wanted place: "\n1\n" hits the version line because that comes right after the magic line.
  std::string text = kGoodModel;
  size_t at = text.find(from);
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a string. The test therefore goes on, and the check below keeps
  // replace() from throwing on npos; the unchanged model is returned then.
  EXPECT_NE(at, std::string::npos) << "no '" << from << "' in the model";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A null pointer must not reach std::string, so a model that was read without failure shows as
// "(none)". Returning a string also makes EXPECT_EQ compare the characters and not two addresses.
std::string Expression(const PPMGrammar& g) {
  return g.failedExpression() ? g.failedExpression() : "(none)";
}

}  // namespace

TEST(GrammarRead, GoodModelIsReadWhole) {
  // The option is given a value other than Read()'s default of 0, so that the option() check
  // further down can tell a stored value from a forgotten one.
  auto g = Read(kGoodModel, 3);
  // Stops the test on a refused model, as the lines below go through symbol and production
  // pointers without checking each one.
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g) << " line " << g->failedLine();
  EXPECT_EQ(g->failedModule(), nullptr);
  EXPECT_EQ(g->failedLine(), 0);
  EXPECT_EQ(g->version(), 1);
  EXPECT_EQ(g->noOfProductions(), 4);
  EXPECT_EQ(g->noOfStates(), 5);
  EXPECT_EQ(g->noOfSymbols(), 9);
  EXPECT_EQ(g->maxTokenCode(), 600);
  EXPECT_EQ(g->offset(), 400);
  EXPECT_EQ(g->option(), 3);

  // Trial order: plain texts and patterns by number, then data types by index.
  ASSERT_EQ(g->noOfTerminals(), 5);
  // Symbols 0, 1 (plain texts) and 4 (pattern) come by number. Then come symbol 2, whose type U is
  // row 0 of the data type table, and symbol 3, the line feed, which is row 11. Symbols 5 and 6
  // are column symbols and 7 and 8 are rules, so they are missing and five of the nine remain.
  const int order[] = {0, 1, 4, 2, 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(g->terminals()[k]->number(), order[k]) << "place " << k;
  EXPECT_EQ(g->linefeedsPlace(), 4);
  EXPECT_EQ(g->terminals()[4], g->symbol(3));
  EXPECT_FALSE(g->terminals()[4]->significant());
  EXPECT_TRUE(g->terminals()[1]->significant());
  // The line feed is filed under its own place constant, while the other data types are found
  // through their APDI_DT_ index. A type the model does not declare, such as VARIABLE, gives null.
  EXPECT_EQ(g->dataTypeSymbol(PPMGrammar::PlaceForNewLine), g->symbol(3));
  EXPECT_EQ(g->dataTypeSymbol(APDI_DT_UNSIGNED), g->symbol(2));
  EXPECT_EQ(g->dataTypeSymbol(APDI_DT_VARIABLE), nullptr);

  // Code 405 with offset 400 is column entry 4; the fixed-field symbol is entry 0.
  EXPECT_EQ(g->columnSymbols()[4], 5);
  EXPECT_EQ(g->columnSymbols()[0], 6);
  // Looks at the whole array, because unused entries must hold -1. A 0 there would be taken for
  // symbol 0, the "$EOF" text.
  for (int c = 0; c < PPMGrammar::NoOfColumnSymbols; ++c)
    EXPECT_EQ(g->columnSymbols()[c], c == 0 ? 6 : c == 4 ? 5 : -1) << "entry " << c;

  // The argument is a y.tab.h code, not a symbol number: 301 leads to symbol 2 and 10 to symbol 3.
  // The null cases are a gap inside the range (303), a code above the largest (601), and -1, which
  // the rules carry in the file and which must not lead to one of them.
  EXPECT_EQ(g->symbolOfCode(301), g->symbol(2));
  EXPECT_EQ(g->symbolOfCode(10), g->symbol(3));
  EXPECT_EQ(g->symbolOfCode(0), g->symbol(0));
  EXPECT_EQ(g->symbolOfCode(303), nullptr);
  EXPECT_EQ(g->symbolOfCode(601), nullptr);
  EXPECT_EQ(g->symbolOfCode(-1), nullptr);

  // Line "1 7 2 P 8 3" reads as number 1, left side 7, length 2, level P, right side 8 and 3. The
  // level words become numbers: P is 1, L is 2, SLF is 3, and D with two digits is 6 plus those
  // digits, so D14 gives 20.
  const PPMProduction* p = g->production(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->number, 1);
  EXPECT_EQ(p->lhs, 7);
  EXPECT_EQ(p->length, 2);
  EXPECT_EQ(p->level, 1);
  EXPECT_EQ(p->rhs[0], 8);
  EXPECT_EQ(p->rhs[1], 3);
  EXPECT_EQ(g->production(2)->level, 2);
  EXPECT_EQ(g->production(3)->level, 3);
  EXPECT_EQ(g->production(4)->level, 6 + 14);
  EXPECT_EQ(g->production(4)->length, 0);
  // Productions count from 1. Number 0 still gives an object, a placeholder with -1 for number and
  // left side, whereas numbers outside 0 to 4 give null.
  EXPECT_EQ(g->production(0)->number, -1);
  EXPECT_EQ(g->production(0)->lhs, -1);
  EXPECT_EQ(g->production(5), nullptr);
  EXPECT_EQ(g->production(-1), nullptr);
}

TEST(GrammarRead, SymbolAccessors) {
  auto g = Read(kGoodModel);
  // A symbol of the model has either a type name or a rule name, not both. Symbol numbers outside
  // the model (9 and -1) have neither. Code -1 is shared by rules and missing symbols, so
  // isNonTerminal() is what tells them apart.
  struct Row {
    int symbol;
    const char* typeName;
    const char* ruleName;
    int code;
    bool nonTerminal;
  } rows[] = {
      {0, "TEXT", nullptr, 0, false},     {1, "TEXT", nullptr, 300, false},
      {2, "UNSIGNED", nullptr, 301, false}, {3, "LINEFEED", nullptr, 10, false},
      {4, "PST", nullptr, 302, false},    {5, "DCFTOKEN", nullptr, 405, false},
      {6, "DCFTOKEN", nullptr, 500, false}, {7, nullptr, "START", -1, true},
      {8, nullptr, "ITEM", -1, true},     {9, nullptr, nullptr, -1, false},
      {-1, nullptr, nullptr, -1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("symbol " + std::to_string(r.symbol));
    const char* type = g->tokenTypeName(r.symbol);
    const char* rule = g->ruleName(r.symbol);
    EXPECT_STREQ(type ? type : "(null)", r.typeName ? r.typeName : "(null)");
    EXPECT_STREQ(rule ? rule : "(null)", r.ruleName ? r.ruleName : "(null)");
    EXPECT_EQ(g->tokenCode(r.symbol), r.code);
    EXPECT_EQ(g->isNonTerminal(r.symbol), r.nonTerminal);
  }
  EXPECT_EQ(g->symbol(9), nullptr);
  // Being no terminal does not make a symbol a rule: column symbol 5 answers false to isTerminal()
  // here and false to isNonTerminal() in the table above.
  EXPECT_FALSE(g->symbol(7)->isTerminal());
  EXPECT_FALSE(g->symbol(5)->isTerminal());
  EXPECT_TRUE(g->symbol(4)->isTerminal());
  // Both symbols come from "C" lines, but just the one with letter T counts as a column; the one
  // with letter F is the fixed-field symbol.
  EXPECT_TRUE(static_cast<abstractSymbol*>(g->symbol(5))->isColumn());
  EXPECT_FALSE(static_cast<abstractSymbol*>(g->symbol(6))->isColumn());
}

TEST(GrammarRead, WriteGivesBackTheFileByteForByte) {
  auto g = Read(kGoodModel);
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  std::string written = Written(*g);
  // Works because the model text is already in the writer's layout, tabs and line order included.
  // Whoever changes the writer's format has to change kGoodModel along with it.
  EXPECT_EQ(written, kGoodModel);
  // And what was written reads back to the same again.
  auto again = Read(written);
  ASSERT_EQ(again->failedExpression(), nullptr) << Expression(*again);
  EXPECT_EQ(Written(*again), written);
}

TEST(GrammarRead, NumbersMaySpreadOverLines) {
  // Numbers skip white space, line feeds included; only a line's tail is checked.
  auto g = Read(Edit("1\t7\t2\tP\t8\t3\n", "1\t7\n2\n\tP\t8\n3\n"));
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  EXPECT_EQ(g->production(1)->rhs[1], 3);
  // The layout of the input is not remembered: the production that was spread over four lines is
  // written on one line again.
  EXPECT_EQ(Written(*g), kGoodModel);
}

TEST(GrammarRead, TableWithoutFinalLineFeedIsComplete) {
  std::string text = kGoodModel;
  // Removes the final line feed, so the last entry "4 . R 1" ends with the file. A finished entry
  // is accepted there, unlike a counts line that ends the file, which is refused in the malformed
  // cases below.
  text.pop_back();
  auto g = Read(text);
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  EXPECT_EQ(Written(*g), kGoodModel);
}

TEST(GrammarRead, LongestPlainTextIs98Characters) {
  // The longest length that passes the reader's check strlen(symbolText) < 100-1, since 98 < 99.
  // The malformed cases try 99 characters and expect a refusal.
  std::string text98(98, 'x');
  auto g = Read(Edit("\"ABC\"", "\"" + text98 + "\""));
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  EXPECT_EQ(static_cast<plainTextSymbol*>(g->symbol(1))->text(), text98);
  EXPECT_EQ(static_cast<plainTextSymbol*>(g->symbol(1))->textLength(), 98);
}

TEST(GrammarRead, PatternLineReadsBackAsWritten) {
  auto g = Read(kGoodModel);
  EXPECT_STREQ(static_cast<dynamicRegexp*>(g->symbol(4))->text(), "pat");
  EXPECT_NE(Written(*g).find("4\t302\tP\tB\t\t\"pat\"\n"), std::string::npos);
}

TEST(GrammarRead, ModelWithoutLineFeedLineKeepsItsOwnLineFeedSymbol) {
  // Symbol 3 becomes a CHARACTER terminal; the line-feed symbol made with the
  // tables (number 10, code 10) stays the last terminal.
  auto g = Read(Edit("3\t10\tD\t\t\tF\t-1\n", "3\t200\tD\t\t\tC\t-1\n"));
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  // The five terminals of the good model, with CHARACTER in place of the line feed, and the
  // line-feed symbol that the grammar adds itself.
  ASSERT_EQ(g->noOfTerminals(), 6);
  terminalSymbol* lineFeed = g->terminals()[g->linefeedsPlace()];
  EXPECT_EQ(g->linefeedsPlace(), 5);
  // Number 10 lies beyond the model's own symbols 0 to 8, so the added symbol cannot be mistaken
  // for one of the file; it is reached through linefeedsPlace().
  EXPECT_EQ(lineFeed->number(), 10);
  EXPECT_EQ(lineFeed->tokenCode(), 10);
  EXPECT_FALSE(lineFeed->significant());
  // CHARACTER is row 10 of the data type table and so comes after UNSIGNED, row 0, at place 3. The
  // line feed follows it at place 5.
  EXPECT_EQ(g->terminals()[4], g->symbol(3));
  EXPECT_EQ(g->dataTypeSymbol(APDI_DT_CHARACTER), g->symbol(3));
}

TEST(GrammarRead, SecondLineFeedDeclarationTakesOver) {
  // Two "D" lines with code 10: the later one is the line-feed symbol; the
  // earlier stays an ordinary symbol of the table (and is freed once).
  auto g = Read(Edit("2\t301\tD\t\t\tU\t-1\n", "2\t10\tD\t\t\tF\t-1\n"));
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  // Both lookups, by place and by code, must name the same symbol. If they differed, the scanner's
  // line feed and the table's column for code 10 would fall apart.
  EXPECT_EQ(g->terminals()[g->linefeedsPlace()], g->symbol(3));
  EXPECT_EQ(g->symbolOfCode(10), g->symbol(3));
  // Symbol 2 loses its role as line feed but not its type, so its name can still be asked for.
  EXPECT_EQ(g->tokenTypeName(2), std::string("LINEFEED"));
}

// Each case changes one place of the good model and names the check that must catch it. Where
// several checks would fail, the expected text also fixes their order: a state of -1 on the first
// table line is caught by the range check and not by the check for the next state.
TEST(GrammarRead, MalformedModelsAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    // The exact wording of the reader's failed check, spaces included
    // ("strlen(dummy)<sizeof(dummy)" has none). Rewording a check in the reader means changing the
    // string here too.
    const char* expression;
  };
  // One character more than the longest accepted text: 99 < 100-1 is false.
  const std::string long99(99, 'x');
  // Neighbouring cases try both sides of a limit. 99999999999 does not fit an int and fails as a
  // number, while 2000000000 does fit and fails on MaxStates. 900000 states and as many symbols
  // pass their own limits, but the product, 810000000000, needs the long long. Among the level
  // words, '/' is the character just before '0', and "D1" fails on its third character because
  // that is the closing zero byte. "<:> >" holds nothing but separators, so no short name is left.
  const std::vector<Case> cases = {
      {"magic line with a blank after", Edit("#@PPM\n", "#@PPM \n"),
       "strcmp(line, PPM_MAGIC) == 0"},
      {"no magic line", Edit("#@PPM\n", "#@PPX\n"), "strcmp(line, PPM_MAGIC) == 0"},
      {"empty file", "", "strcmp(line, PPM_MAGIC) == 0"},
      {"version -1", Edit("\n1\n", "\n-1\n"), "Version != -1"},
      {"version not a number", Edit("\n1\n", "\nv1\n"), "externStorage.good()"},
      {"text after version", Edit("\n1\n", "\n1 x\n"), "strlen(rest) == 0"},
      {"counts header", Edit("Offset#\n", "Offset\n"), "strcmp(line, COUNTS_HEADER) == 0"},
      {"text after offset", Edit("\t\t400\n", "\t\t400 x\n"), "strlen(rest) == 0"},
      {"count not a number", Edit("4\t5\t9", "4\tfive\t9"), "externStorage.good()"},
      {"count overflows", Edit("4\t5\t9", "4\t99999999999\t9"), "externStorage.good()"},
      {"counts end the file", "#@PPM\n1\nProd#\tStates#\tSymbols#\ty.tab.h#\tOffset#\n4 5 9 600 400",
       "externStorage.good()"},
      {"negative productions", Edit("4\t5\t9", "-4\t5\t9"),
       "productions >= 0 && productions <= MaxProductions"},
      {"negative states", Edit("4\t5\t9", "4\t-5\t9"), "states >= 0 && states <= MaxStates"},
      {"huge states", Edit("4\t5\t9", "4\t2000000000\t9"), "states >= 0 && states <= MaxStates"},
      {"negative symbols", Edit("4\t5\t9", "4\t5\t-9"), "symbols >= 0 && symbols <= MaxSymbols"},
      {"huge table", Edit("4\t5\t9", "4\t900000\t900000"),
       "(long long)states * symbols <= MaxCells"},
      {"negative token codes", Edit("\t\t600\t", "\t\t-600\t"),
       "maxYTabH_M >= 0 && maxYTabH_M <= MaxTokenCode"},
      {"huge token codes", Edit("\t\t600\t", "\t\t2000000000\t"),
       "maxYTabH_M >= 0 && maxYTabH_M <= MaxTokenCode"},
      {"symbols title", Edit("Symbols:\n", "Symbols\n"), "strcmp(line, SYMBOLS_TITLE) == 0"},
      {"symbols header", Edit("Type&Size\n", "Type Size\n"), "strcmp(line, SYMBOLS_HEADER) == 0"},
      {"symbol 4 on the fourth line", Edit("3\t10\tD", "4\t10\tD"), "i == symbolNo"},
      {"symbol number missing", Edit("3\t10\tD", "x\t10\tD"), "externStorage.good()"},
      {"column code above the largest", Edit("5\t405\tC", "5\t700\tC"),
       "y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M"},
      {"column code below the offset", Edit("5\t405\tC", "5\t399\tC"),
       "columnEntry >= 0 && columnEntry < NoOfColumnSymbols"},
      {"column code beyond 100 columns", Edit("5\t405\tC", "5\t501\tC"),
       "columnEntry >= 0 && columnEntry < NoOfColumnSymbols"},
      {"negative data type code", Edit("2\t301\tD", "2\t-3\tD"),
       "y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M"},
      {"unknown data type", Edit("\tU\t-1", "\tQ\t-1"), "dataType != nullptr"},
      {"HEX of size 9", Edit("\tU\t-1", "\tH\t9"), "dataType != nullptr"},
      {"HEX of size 0", Edit("\tU\t-1", "\tH\t0"), "dataType != nullptr"},
      {"plain text without quote", Edit("\"ABC\"", "ABC\""), "start_quote == START_QUOTE"},
      {"plain text without anchor", Edit("F\tB\t\t\"ABC\"", "F\t\"ABC\""),
       "start_quote == START_QUOTE"},
      {"plain text of 99 characters", Edit("\"ABC\"", "\"" + long99 + "\""),
       "strlen(symbolText) < 100-1"},
      {"plain text code too big", Edit("1\t300\tF", "1\t601\tF"),
       "y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M"},
      {"pattern code negative", Edit("4\t302\tP", "4\t-302\tP"),
       "y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M"},
      {"rule name without quote", Edit("\"<START>\"", "<START>\""), "start_quote == START_QUOTE"},
      {"rule without short name", Edit("\"<START>\"", "\"<:> >\""), "shortName[0] != 0"},
      {"unknown symbol type", Edit("4\t302\tP", "4\t302\tX"), "false"},
      {"text after a symbol", Edit("6\t500\tC\tF\n", "6\t500\tC\tF x\n"), "strlen(rest) == 0"},
      {"productions title", Edit("Productions:\n", "productions:\n"),
       "strcmp(line, PRODUCTIONS_TITLE) == 0"},
      {"productions header", Edit("(RHS)\n", "(RHS) \n"),
       "strcmp(line, PRODUCTIONS_HEADER) == 0"},
      {"production out of order", Edit("2\t8\t1\tL", "3\t8\t1\tL"), "j == production"},
      {"left side out of range", Edit("2\t8\t1\tL", "2\t9\t1\tL"),
       "lhs >= 0 && lhs < noOfSymbolsM"},
      {"left side negative", Edit("2\t8\t1\tL", "2\t-1\t1\tL"), "lhs >= 0 && lhs < noOfSymbolsM"},
      {"left side a terminal", Edit("2\t8\t1\tL", "2\t1\t1\tL"), "isNonTerminal(lhs)"},
      {"negative length", Edit("2\t8\t1\tL", "2\t8\t-1\tL"),
       "length >= 0 && length <= MaxRightSide"},
      {"huge length", Edit("2\t8\t1\tL", "2\t8\t2000000000\tL"),
       "length >= 0 && length <= MaxRightSide"},
      {"level word of four letters", Edit("\tSLF\t", "\tSLFX\t"), "strlen(dummy)<sizeof(dummy)"},
      {"level word SLX", Edit("\tSLF\t", "\tSLX\t"), "strcmp(dummy, \"SLF\") == 0"},
      {"level word TC", Edit("\tSLF\t", "\tTC\t"), "strcmp(dummy, \"TCL\") == 0"},
      {"level word NM", Edit("\tSLF\t", "\tNM\t"), "strcmp(dummy, \"NML\") == 0"},
      {"level word D/4", Edit("\tD14\n", "\tD/4\n"), "dummy[1] >= '0'"},
      {"level word DX4", Edit("\tD14\n", "\tDX4\n"), "dummy[1] <= '9'"},
      {"level word D1", Edit("\tD14\n", "\tD1\n"), "dummy[2] >= '0'"},
      {"level word D1X", Edit("\tD14\n", "\tD1X\n"), "dummy[2] <= '9'"},
      {"level word Q", Edit("\tSLF\t", "\tQ\t"), "0"},
      {"right side out of range", Edit("1\t7\t2\tP\t8\t3", "1\t7\t2\tP\t8\t9"),
       "rhsSymbol >= 0 && rhsSymbol < noOfSymbolsM"},
      {"right side negative", Edit("1\t7\t2\tP\t8\t3", "1\t7\t2\tP\t-8\t3"),
       "rhsSymbol >= 0 && rhsSymbol < noOfSymbolsM"},
      {"right side too long", Edit("1\t7\t2\tP\t8\t3", "1\t7\t2\tP\t8\t3\t3"), "strlen(rest) == 0"},
      // The missing number is taken from the next line, which then has more.
      {"right side too short", Edit("2\t8\t1\tL\t1\n", "2\t8\t1\tL\n"), "strlen(rest) == 0"},
      {"table title", Edit("Table entries:\n", "Table entries\n"),
       "strcmp(line, TABLE_TITLE) == 0"},
      {"table header", Edit("/ Production\n", "/ Production \n"),
       "strcmp(line, TABLE_HEADER) == 0"},
      {"table legend", Edit("(A)ccept\n", "(A)ccept.\n"), "strcmp(line, TABLE_LEGEND) == 0"},
      {"first state 1", Edit("0\t1\t\tS\t2\n0\t2\t\tS\t3\n0\t8\t\tG\t1\n", "1\t1\t\tS\t2\n"),
       "previous_state == state"},
      {"first state -1", Edit("0\t1\t\tS\t2\n0\t2\t\tS\t3\n0\t8\t\tG\t1\n", "-1\t1\t\tS\t2\n"),
       "state >= 0 && state < noOfStatesM"},
      {"state skipped", Edit("2\t.\t\tR\t2\n", ""), "previous_state == state"},
      {"state going back", Edit("3\t.\t\tR\t3\n", "3\t.\t\tR\t3\n2\t1\t\tS\t1\n"),
       "previous_state == state"},
      {"state beyond the last", std::string(kGoodModel) + "5\t1\t\tS\t1\n",
       "state >= 0 && state < noOfStatesM"},
      {"state not a number", std::string(kGoodModel) + "x\t1\t\tS\t1\n", "externStorage.good()"},
      {"default shift", Edit("2\t.\t\tR\t2", "2\t.\t\tS\t2"), "action == Entry::reduce"},
      {"default production 0", Edit("2\t.\t\tR\t2", "2\t.\t\tR\t0"),
       "production >= 1 && production <= noOfProductionsM"},
      {"default production too big", Edit("2\t.\t\tR\t2", "2\t.\t\tR\t5"),
       "production >= 1 && production <= noOfProductionsM"},
      {"symbol out of range", Edit("0\t8\t\tG\t1", "0\t9\t\tG\t1"),
       "symbol >= 0 && symbol < noOfSymbolsM"},
      {"symbol negative", Edit("0\t8\t\tG\t1", "0\t-2\t\tG\t1"),
       "symbol >= 0 && symbol < noOfSymbolsM"},
      {"accept with a number", Edit("1\t0\t\tA\t0", "1\t0\t\tA\t1"), "production == 0"},
      {"goto beyond the states", Edit("0\t8\t\tG\t1", "0\t8\t\tG\t5"),
       "newState >= 0 && newState < noOfStatesM"},
      {"shift to a negative state", Edit("0\t1\t\tS\t2", "0\t1\t\tS\t-2"),
       "newState >= 0 && newState < noOfStatesM"},
      {"reduce by production 5", Edit("4\t0\t\tR\t1", "4\t0\t\tR\t5"),
       "production >= 1 && production <= noOfProductionsM"},
      {"reduce by production 0", Edit("4\t0\t\tR\t1", "4\t0\t\tR\t0"),
       "production >= 1 && production <= noOfProductionsM"},
      {"unknown action", Edit("0\t1\t\tS\t2", "0\t1\t\tX\t2"), "false"},
      {"text after an entry", Edit("0\t1\t\tS\t2\n", "0\t1\t\tS\t2 3\n"), "strlen(rest) == 0"},
      {"target missing at the end", std::string(kGoodModel) + "4\t1\t\tR",
       "externStorage.good()"},
  };
  // The loop uses EXPECT throughout, so that one wrong case does not hide the results of those
  // after it; the case name in each message says which one it was.
  for (const Case& c : cases) {
    auto g = Read(c.text);
    EXPECT_EQ(Expression(*g), c.expression) << "case: " << c.name;
    // A refusal must drop the whole table, even when it comes at the last entry. With no states
    // left, code that goes by noOfStates() does not touch a half-filled table.
    EXPECT_EQ(g->noOfStates(), 0) << "case: " << c.name;
    // A null module, as after a successful read, is turned into an empty string, so a case that
    // was wrongly accepted shows up as a plain mismatch.
    EXPECT_STREQ(g->failedModule() ? g->failedModule() : "", "ppmgrammar.cpp")
        << "case: " << c.name;
    EXPECT_GT(g->failedLine(), 0) << "case: " << c.name;
    // A refused model answers every table question with an error.
    int target = 0;
    // State 0 and symbol 1 have a shift in the good model, so an 'E' here proves that nothing read
    // before the refusal is still used.
    EXPECT_EQ(g->lookup(0, 1, target, nullptr), 'E') << "case: " << c.name;
    EXPECT_FALSE(g->noLookahead(0)) << "case: " << c.name;
    // Writing what was read so far must not fail either.
    Written(*g);
  }
}

TEST(GrammarRead, NoTerminalBeforeTheLineFeedIsRefused) {
  const char text[] =
      "#@PPM\n"
      "1\n"
      "Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#\n"
      "0\t1\t2\t\t10\t\t-1\n"
      "Symbols:\n"
      "Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size\n"
      "0\t10\tD\t\t\tF\t-1\n"
      "1\t-1\tR\t\t\t\"<S>\"\n"
      "Productions:\n"
      "Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)\n"
      "Table entries:\n"
      "State\tSymbol\t\tAction\tNew State / Production\n"
      "\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept\n";
  // The line feed is the sole terminal of this model and would get place 0. The counts, symbols
  // and titles are otherwise well formed, so the reader gets through them all and fails on the
  // place itself: at least one terminal has to stand before the line feed.
  auto g = Read(text);
  EXPECT_EQ(Expression(*g), "linefeedsPlace != 0");
  EXPECT_EQ(g->noOfStates(), 0);
}

TEST(GrammarRead, EveryTruncationBeforeTheTableIsRefused) {
  const std::string good = kGoodModel;
  const std::string legend = "(A)ccept";
  // The position just behind "(A)ccept", the last text that must be there. The line feed after it
  // is not counted, so cuts from here on belong to the second loop.
  const size_t complete = good.find(legend) + legend.size();
  for (size_t cut = 0; cut < complete; ++cut) {
    auto g = Read(good.substr(0, cut));
    EXPECT_NE(g->failedExpression(), nullptr) << "cut at " << cut;
    EXPECT_EQ(g->noOfStates(), 0) << "cut at " << cut;
  }
  // Cut inside the table: either a shorter table or refused, never a crash.
  for (size_t cut = complete; cut <= good.size(); ++cut) {
    auto g = Read(good.substr(0, cut));
    // There is no in-between: an accepted model reports all 5 states even if their entries were
    // cut off, since the number comes from the counts line, and a refused one reports 0.
    EXPECT_EQ(g->noOfStates(), g->failedExpression() ? 0 : 5) << "cut at " << cut;
  }
}

TEST(GrammarRead, DamagedNumbersNeverCrashTheReader) {
  // Each number of the model in turn replaced by out-of-range values.
  const std::string good = kGoodModel;
  // Values at and around the limits: below zero, zero, 9 (one past the last symbol number, 8), a
  // large number, the two ends of a 32-bit int, and the first value that no longer fits one.
  const char* replacements[] = {"-1", "0", "9", "99999", "2147483647", "-2147483648",
                                "2147483648"};
  // Counts the numbers found, so that a scan that matches nothing cannot pass unnoticed.
  int numbers = 0;
  for (size_t at = 0; at < good.size();) {
    // A number starts after a tab, a line feed or at the very beginning. The digits of "-1" and
    // "D14" are left alone, as '-' and 'D' stand before them. The test for at == 0 must come
    // first, because good[at - 1] would otherwise wrap around.
    bool startsNumber = (good[at] >= '0' && good[at] <= '9') &&
                        (at == 0 || good[at - 1] == '\t' || good[at - 1] == '\n');
    if (!startsNumber) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < good.size() && good[end] >= '0' && good[end] <= '9') ++end;
    // The start is kept for the replacement, while `at` moves past the number now. That way the
    // loop over the replacements can use continue without stalling the outer loop.
    const size_t start = at;
    at = end;
    ++numbers;
    for (const char* r : replacements) {
      // Built from the good model each time, so exactly one number is wrong in each text.
      std::string text = good.substr(0, start) + r + good.substr(end);
      auto g = Read(text);
      // A refusal is fine here and so is acceptance, for example when a number is replaced by its
      // own value. What counts is that the two are not mixed.
      if (g->failedExpression()) {
        EXPECT_EQ(g->noOfStates(), 0) << "number at " << start << " as " << r;
        continue;
      }
      // Accepted: every table answer stays inside the model.
      for (int s = 0; s < g->noOfStates(); ++s)
        for (int n = 0; n < g->noOfSymbols(); ++n) {
          int target = 0;
          PPMProduction info = {};
          char action = g->lookup(s, n, target, &info);
          // Shifts and gotos lead to states, which count from 0; the reductions below lead to
          // productions, which count from 1. Hence the different limits.
          if (action == 'S' || action == 'G') {
            EXPECT_TRUE(target >= 0 && target < g->noOfStates()) << "at " << start << " as " << r;
          }
          if (action == 'R') {
            EXPECT_TRUE(target >= 1 && target <= g->noOfProductions())
                << "at " << start << " as " << r;
          }
        }
      // Right sides are checked as well, because other code uses their numbers to find symbols.
      // Production 0 is left out, being the placeholder.
      for (int j = 1; j <= g->noOfProductions(); ++j)
        for (int k = 0; k < g->production(j)->length; ++k)
          EXPECT_TRUE(g->production(j)->rhs[k] >= 0 &&
                      g->production(j)->rhs[k] < g->noOfSymbols());
    }
  }
  // The model holds 62 such numbers, so 62 x 7 = 434 damaged models are tried. The limit leaves
  // little room: removing a table line or two from kGoodModel can bring the count below it.
  EXPECT_GT(numbers, 60);
}

TEST(GrammarLookup, CellsDefaultsAndAccept) {
  auto g = Read(kGoodModel);
  // The rows cover a filled cell, an empty cell without a default, and a default. State 2 has just
  // a default and answers without looking at the symbol, so even symbol 99, which does not exist,
  // gives a reduction. State 4 uses its default for symbol 3, where its cell is empty.
  struct Row {
    int state, symbol;
    char action;
    int target;
  } rows[] = {
      {0, 1, 'S', 2}, {0, 2, 'S', 3}, {0, 8, 'G', 1}, {0, 3, 'E', -123},  // no default
      {1, 0, 'A', 0}, {1, 3, 'S', 4}, {1, 1, 'E', -123},
      {2, 0, 'R', 2}, {2, 5, 'R', 2}, {2, 99, 'R', 2},  // default on every token
      {4, 0, 'R', 1}, {4, 3, 'R', 1},                   // default where the cell is "E"
      {5, 0, 'E', -123}, {-1, 0, 'E', -123},            // no such state
  };
  for (const Row& r : rows) {
    // Starts from a value that is neither a valid target nor the -123 of an error, so a lookup
    // that forgets to set the target is noticed.
    int target = 777;
    char action = g->lookup(r.state, r.symbol, target, nullptr);
    EXPECT_EQ(action, r.action) << "state " << r.state << " symbol " << r.symbol;
    EXPECT_EQ(target, r.target) << "state " << r.state << " symbol " << r.symbol;
  }
  // target() reads the cell alone. In state 2 lookup() answers with the default production 2, but
  // the cell for symbol 0 is empty and gives -123, as do a state or symbol out of range.
  EXPECT_EQ(g->target(0, 8), 1);
  EXPECT_EQ(g->target(2, 0), -123);  // own cell, not the default
  EXPECT_EQ(g->target(9, 0), -123);
  EXPECT_EQ(g->target(0, 9), -123);

  // Filled with 99 so it can be seen which lookups write to it: a goto must leave it as it is,
  // while a reduction and an accept fill it in.
  PPMProduction info = {99, 99, 99, nullptr, 99};
  int target = 0;
  EXPECT_EQ(g->lookup(0, 8, target, &info), 'G');
  EXPECT_EQ(info.number, 99) << "a goto gives no production";
  EXPECT_EQ(g->lookup(4, 0, target, &info), 'R');
  // State 4 reduces by production 1, "7 -> 8 3": two symbols on the right, rule 7 on the left, and
  // level 1 for P.
  EXPECT_EQ(info.number, 1);
  EXPECT_EQ(info.length, 2);
  EXPECT_EQ(info.lhs, 7);
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(g->lookup(3, 1, target, &info), 'R');
  EXPECT_EQ(info.number, 3);
  EXPECT_EQ(info.level, 3);
  EXPECT_EQ(g->lookup(1, 0, target, &info), 'A');
  // An accept entry has 0 as its production, and production 0 is the placeholder; hence -1 for
  // number and left side, and length 0.
  EXPECT_EQ(info.number, -1);
  EXPECT_EQ(info.length, 0);
  EXPECT_EQ(info.lhs, -1);
  EXPECT_EQ(info.level, 1);
}

TEST(GrammarLookup, NoLookaheadFlags) {
  auto g = Read(kGoodModel);
  // 0: shifts; 1: a shift clears it (accept does not); 2, 3: default only;
  // 4: a reduction on a terminal clears it.
  const bool expected[] = {false, false, true, true, false};
  // The flag means that the state's action can be chosen before the next token is known, so one
  // shift or one reduction on a terminal is enough to clear it. Unknown states answer false, the
  // careful choice.
  for (int s = 0; s < 5; ++s) EXPECT_EQ(g->noLookahead(s), expected[s]) << "state " << s;
  EXPECT_FALSE(g->noLookahead(5));
  EXPECT_FALSE(g->noLookahead(-1));

  // Gotos, an accept and reductions on nonterminals leave it set.
  auto h = Read(Edit("4\t0\t\tR\t1\n4\t.\t\tR\t1\n", "4\t7\t\tR\t1\n4\t8\t\tG\t2\n"));
  ASSERT_EQ(h->failedExpression(), nullptr) << Expression(*h);
  // Symbols 7 and 8 are rules, so neither of state 4's two new entries depends on a token.
  EXPECT_TRUE(h->noLookahead(4));
}

TEST(GrammarLookup, DefaultLineBeforeTheStatesCellsReducesOnEveryToken) {
  // State 4's default comes first: every cell was "E" then, so it applies to
  // every token, even where the state has a cell of its own.
  auto g = Read(Edit("4\t0\t\tR\t1\n4\t.\t\tR\t1\n", "4\t.\t\tR\t2\n4\t1\t\tS\t0\n"));
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  int target = 0;
  // The shift on symbol 1 is stored, as target() shows with state 0 below, but lookup() does not
  // get to it, because the default already holds for the whole state.
  EXPECT_EQ(g->lookup(4, 1, target, nullptr), 'R');
  EXPECT_EQ(target, 2);
  EXPECT_EQ(g->target(4, 1), 0);
  // Written back, the default follows the cells and so applies only where
  // the cell is "E".
  std::string written = Written(*g);
  // The order of lines in the file carries meaning, so this model does not survive writing
  // unchanged: state 4 with symbol 1 is a reduction before and a shift after. Symbol 2 has no cell
  // of its own and is reduced both times.
  EXPECT_NE(written.find("4\t1\t\tS\t0\n4\t.\t\tR\t2\n"), std::string::npos);
  auto again = Read(written);
  EXPECT_EQ(again->lookup(4, 1, target, nullptr), 'S');
  EXPECT_EQ(again->lookup(4, 2, target, nullptr), 'R');
}

TEST(GrammarFirstPlainText, SearchesDepthFirstThroughRightSides) {
  // <A> -> <B> U ; <B> -> U ; <B> -> "Y" ; "X" has the lower number but is
  // reached only through <C>, which comes later.
  const char text[] =
      "#@PPM\n"
      "1\n"
      "Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#\n"
      "5\t1\t8\t\t400\t\t-1\n"
      "Symbols:\n"
      "Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size\n"
      "0\t0\tF\tB\t\t\"$EOF\"\n"
      "1\t-1\tR\t\t\t\"<A>\"\n"
      "2\t-1\tR\t\t\t\"<B>\"\n"
      "3\t301\tD\t\t\tU\t-1\n"
      "4\t302\tF\tB\t\t\"X\"\n"
      "5\t303\tF\tB\t\t\"Y\"\n"
      "6\t10\tD\t\t\tF\t-1\n"
      "7\t-1\tR\t\t\t\"<C>\"\n"
      "Productions:\n"
      "Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)\n"
      "1\t1\t3\tP\t1\t2\t3\n"
      "2\t2\t2\tP\t2\t3\n"
      "3\t2\t1\tP\t5\n"
      "4\t7\t1\tP\t4\n"
      "5\t1\t1\tP\t7\n"
      "Table entries:\n"
      "State\tSymbol\t\tAction\tNew State / Production\n"
      "\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept\n";
  auto g = Read(text);
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  // Production 1 is "1 -> 1 2 3", so the search meets <A> inside <A> and has to pass over it to
  // come to an end. It goes on to <B>, finds no text in production 2 (<B> again, then U) and finds
  // "Y" in production 3. Production 5, which leads to <C> and "X", is not needed any more.
  plainTextSymbol* found = g->firstPlainText();
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->text(), "Y");
}

TEST(GrammarFirstPlainText, NoneReachable) {
  const char text[] =
      "#@PPM\n"
      "1\n"
      "Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#\n"
      "1\t1\t4\t\t400\t\t-1\n"
      "Symbols:\n"
      "Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size\n"
      "0\t301\tD\t\t\tU\t-1\n"
      "1\t-1\tR\t\t\t\"<A>\"\n"
      "2\t10\tD\t\t\tF\t-1\n"
      "3\t302\tP\tB\t\t\"p\"\n"
      "Productions:\n"
      "Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)\n"
      "1\t1\t3\tP\t1\t0\t3\n"
      "Table entries:\n"
      "State\tSymbol\t\tAction\tNew State / Production\n"
      "\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept\n";
  auto g = Read(text);
  ASSERT_EQ(g->failedExpression(), nullptr) << Expression(*g);
  // <A> leads to itself, a data type and a pattern. The pattern has a text too, but it is no plain
  // text and must not be returned.
  EXPECT_EQ(g->firstPlainText(), nullptr);
}

TEST(GrammarEmpty, EmptyGrammarHasEofAndNothingElse) {
  // The arguments are states, symbols, productions, largest token code and version. All five
  // differ, so a mix-up between two of them shows in the checks below.
  PPMGrammar g(3, 4, 2, 500, 7);
  EXPECT_EQ(g.failedExpression(), nullptr);
  EXPECT_EQ(g.version(), 7);
  EXPECT_EQ(g.noOfStates(), 3);
  EXPECT_EQ(g.noOfSymbols(), 4);
  EXPECT_EQ(g.noOfProductions(), 2);
  EXPECT_EQ(g.maxTokenCode(), 500);
  EXPECT_EQ(g.offset(), -1);
  ASSERT_NE(g.symbol(0), nullptr);
  EXPECT_EQ(g.symbol(0)->type(), 'F');
  EXPECT_EQ(g.symbol(0)->tokenCode(), 0);
  EXPECT_STREQ(static_cast<plainTextSymbol*>(g.symbol(0))->text(), "$EOF");
  // The number of symbols is 4, but just symbol 0 exists. Code that runs up to noOfSymbols() must
  // therefore expect null pointers in a grammar built this way.
  EXPECT_EQ(g.symbol(1), nullptr);
  EXPECT_EQ(g.symbolOfCode(0), g.symbol(0));
  for (int c = 0; c < PPMGrammar::NoOfColumnSymbols; ++c) EXPECT_EQ(g.columnSymbols()[c], -1);
  int target = 0;
  // The last state and the last symbol, to see that the table is filled with error entries up to
  // its end.
  EXPECT_EQ(g.lookup(2, 3, target, nullptr), 'E');
  EXPECT_EQ(target, -123);
  // The scanner can work over it: "$EOF" and the line feed.
  ASSERT_EQ(g.noOfTerminals(), 2);
  EXPECT_EQ(g.terminals()[0], g.symbol(0));
  EXPECT_EQ(g.terminals()[g.linefeedsPlace()]->tokenCode(), 10);
  EXPECT_EQ(Written(g).substr(0, 6), "#@PPM\n");
}

TEST(GrammarEmpty, AbsurdSizesGiveAnEmptyGrammar) {
  // One bad size is enough to drop them all: the sizes are not cut down to something usable, and
  // even "$EOF" is missing, so symbol(0) is null.
  PPMGrammar g(-1, 2000000000, 5, 5, 1);
  EXPECT_EQ(g.noOfStates(), 0);
  EXPECT_EQ(g.noOfSymbols(), 0);
  EXPECT_EQ(g.symbol(0), nullptr);
}

// --------------------------------------------------------------- data types

TEST(DataTypes, TableRows) {
  const APDI_DataType* table = APDI_DataTypeTable();
  struct Row {
    char letter;
    int size;
    const char* name;
  } rows[16] = {{'U', -1, "UNSIGNED"}, {'V', -1, "VARIABLE"}, {'H', 8, "HEX_8"},
                {'H', 7, "HEX_7"},     {'H', 6, "HEX_6"},     {'H', 5, "HEX_5"},
                {'H', 4, "HEX_4"},     {'H', 3, "HEX_3"},     {'H', 2, "HEX_2"},
                {'H', 1, "HEX_1"},     {'C', -1, "CHARACTER"}, {'F', -1, "LINEFEED"},
                {'D', -1, "DECADIC"},  {'N', -1, "DECINUM"},  {'B', -1, "SYMBOLIC"},
                {'S', -1, "SENTENCERX"}};
  // The position in the table is the type's index, which the APDI_DT_ constants rely on, so rows
  // must not be moved. The hex rows run downwards: the size is 10 minus the index, from row 2 with
  // 8 digits to row 9 with 1.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(table[i].index, i);
    EXPECT_EQ(table[i].letter, rows[i].letter) << "row " << i;
    EXPECT_EQ(table[i].size, rows[i].size) << "row " << i;
    EXPECT_STREQ(table[i].name, rows[i].name) << "row " << i;
    // The search must return the row of this very table, as the pointers are compared and not the
    // contents.
    EXPECT_EQ(APDI_FindDataType(rows[i].letter, rows[i].size), &table[i]) << "row " << i;
  }
  EXPECT_EQ(APDI_FindDataType('U', 42), &table[0]) << "size counts only for H";
  // Hex has no row for "any size", so -1, which is right for the other letters, finds nothing
  // here. Letters are compared with their case: 'u' is not 'U'.
  EXPECT_EQ(APDI_FindDataType('H', 9), nullptr);
  EXPECT_EQ(APDI_FindDataType('H', -1), nullptr);
  EXPECT_EQ(APDI_FindDataType('X', -1), nullptr);
  EXPECT_EQ(APDI_FindDataType('u', -1), nullptr);
}

TEST(DataTypes, Recognisers) {
  const APDI_DataType* table = APDI_DataTypeTable();
  // These three symbols are not matched themselves. They serve as the best match so far, which can
  // change the answer of SENTENCERX.
  handCodedRegexp variable(1, 301, &table[APDI_DT_VARIABLE]);
  handCodedRegexp unsignedNumber(2, 302, &table[APDI_DT_UNSIGNED]);
  plainTextSymbol plain(3, 303, "ALARM");
  struct Row {
    int type;
    const char* text;
    // Smaller than the text in some rows, to show that a recogniser stops at the given length
    // although more characters follow: "12.5" with 3 available is seen as "12." and gives 2.
    int available;  // -1: the whole text
    // SENTENCERX takes "ALARM TEXT" when there is no best match yet or when it is a VARIABLE, but
    // gives way to an UNSIGNED or a plain text. The other rows pass null.
    const terminalSymbol* best;
    // Counts what belongs to the token, not what was looked at. "12." gives 2, because a point
    // without a digit after it is left over, and "ALARM TEXT " gives 10, because a blank counts
    // just between two words.
    int length;  // -1: no match
  };
  // Hex types from 5 digits up allow one blank before the last four digits: "H'1234 5678" is 2 + 4
  // + 1 + 4 = 11 characters, "H'12345678" is 10. Extra digits are left over, so HEX_4 takes 6
  // characters of the longer text. The rows with bytes above 0x7F matter because char may be
  // signed: CHARACTER accepts such a byte, while letters and digits exclude it.
  const Row rows[] = {
      {0, "123abc", -1, nullptr, 3},
      {0, "12345", 3, nullptr, 3},
      {0, "abc", -1, nullptr, -1},
      {0, "\xB2", -1, nullptr, -1},
      {1, "A1-_b x", -1, nullptr, 5},
      {1, "a", -1, nullptr, 1},
      {1, "1A", -1, nullptr, -1},
      {1, "_A", -1, nullptr, -1},
      {1, "\xC4x", -1, nullptr, -1},
      {1, "Ab\xC4", -1, nullptr, 2},
      {2, "H'1234 5678", -1, nullptr, 11},
      {2, "H'12345678", -1, nullptr, 10},
      {2, "H'abcd EF01", -1, nullptr, 11},
      {2, "H'1234 567", -1, nullptr, -1},
      {2, "H'1234  5678", -1, nullptr, -1},
      {2, "H'1234 5678", 10, nullptr, -1},
      {2, "h'12345678", -1, nullptr, -1},
      {2, "H12345678", -1, nullptr, -1},
      {3, "H'123 4567", -1, nullptr, 10},
      {3, "H'1234567", -1, nullptr, 9},
      {4, "H'12 3456", -1, nullptr, 9},
      {4, "H'123456", -1, nullptr, 8},
      {5, "H'1 2345", -1, nullptr, 8},
      {5, "H'12345", -1, nullptr, 7},
      {5, "H'G2345", -1, nullptr, -1},
      {6, "H'12345", -1, nullptr, 6},
      {6, "H'1234 5678", -1, nullptr, 6},
      {6, "H'123", -1, nullptr, -1},
      {7, "H'123", -1, nullptr, 5},
      {8, "H'12", -1, nullptr, 4},
      {9, "H'F", -1, nullptr, 3},
      {9, "H'G", -1, nullptr, -1},
      {9, "H'", -1, nullptr, -1},
      {10, "!", -1, nullptr, 1},
      {10, "ab", -1, nullptr, 1},
      {10, " ", -1, nullptr, -1},
      {10, "\x7f", -1, nullptr, -1},
      {10, "\x1f", -1, nullptr, -1},
      {10, "\xE9", -1, nullptr, 1},
      {11, "\n", -1, nullptr, 1},
      {11, "x\n", -1, nullptr, -1},
      {12, "#10", -1, nullptr, 3},
      {12, "#155", -1, nullptr, 3},
      {12, "#16", -1, nullptr, -1},
      {12, "#2", -1, nullptr, -1},
      {12, "#15", 2, nullptr, -1},
      {13, "12.", -1, nullptr, 2},
      {13, "12.5", -1, nullptr, 4},
      {13, ".5", -1, nullptr, 2},
      {13, ".", -1, nullptr, -1},
      {13, ".x", -1, nullptr, -1},
      {13, "12", -1, nullptr, 2},
      {13, "1.2.3", -1, nullptr, 3},
      {13, "12.5", 3, nullptr, 2},
      {13, "x1", -1, nullptr, -1},
      {14, "A#%+9-", -1, nullptr, 5},
      {14, "-A", -1, nullptr, -1},
      {15, "ALARM TEXT  X", -1, nullptr, 10},
      {15, "ALARM TEXT\n", -1, nullptr, 10},
      {15, "ALARM TEXT", -1, nullptr, 10},
      {15, "ALARM TEXT ", -1, nullptr, 10},
      {15, "ALARM TEXT X", 11, nullptr, 10},
      {15, "A B C", -1, nullptr, 5},
      {15, "A1.b,c d", -1, nullptr, 8},
      {15, "ALARM\tX", -1, nullptr, 5},
      {15, "ALARM \rX", -1, nullptr, 5},
      {15, "ALARM \nX", -1, nullptr, 5},
      {15, "1ALARM", -1, nullptr, -1},
      {15, " ALARM", -1, nullptr, -1},
      {15, "ALARM TEXT", -1, &variable, 10},
      {15, "ALARM TEXT", -1, &unsignedNumber, -1},
      {15, "ALARM TEXT", -1, &plain, -1},
  };
  for (const Row& r : rows) {
    int available = r.available >= 0 ? r.available : (int)std::strlen(r.text);
    // No recogniser gives -7, so a match that forgets to set its length fails the comparison
    // below.
    int length = -7;
    bool matched = table[r.type].recognise(r.text, available, length, r.best);
    std::string row = std::string(table[r.type].name) + " on '" + r.text + "'/" +
                      std::to_string(available);
    if (r.length < 0) {
      // The length is not compared after a failed match, so recognisers are free to leave anything
      // in it.
      EXPECT_FALSE(matched) << row << " gave " << length;
    } else {
      EXPECT_TRUE(matched) << row;
      EXPECT_EQ(length, r.length) << row;
    }
  }
}

TEST(Symbols, PlainTextMatch) {
  plainTextSymbol abc(1, 300, "ABC");
  // An empty text would match everywhere with length 0, and a scanner would not move forward on
  // it, so it has to be refused.
  plainTextSymbol empty(2, 301, "");
  struct Row {
    const plainTextSymbol* symbol;
    const char* text;
    int available;
    int length;
  } rows[] = {
      {&abc, "ABCD", 4, 3}, {&abc, "ABC", 3, 3},  {&abc, "ABC", 2, -1},
      {&abc, "abc", 3, -1}, {&abc, "ABx", 3, -1}, {&abc, "xABC", 4, -1},
      {&empty, "ABC", 3, -1},
  };
  for (const Row& r : rows) {
    int length = -7;
    bool matched = r.symbol->match(r.text, r.available, length, nullptr);
    // Folds both results into one number, -1 standing for no match. With 2 characters available
    // "ABC" does not match, although the third one is there in memory.
    EXPECT_EQ(matched ? length : -1, r.length) << r.symbol->text() << " at " << r.text;
  }
  dynamicRegexp pattern(3, 302, "ABC");
  int length = 0;
  // A pattern does not match through this method, not even a text equal to its own.
  EXPECT_FALSE(pattern.match("ABC", 3, length, nullptr));
}

TEST(Symbols, ShortNames) {
  struct Row {
    const char* full;
    const char* shortName;
  } rows[] = {
      {"<SNT>", "SNT"}, {"<A:B>", "A"}, {"X::Y Z", "Y"}, {"<> <N>", "<N"},
      {"<>", ""},       {"", ""},       {"<", ""},       {"S", ""},
  };
  for (const Row& r : rows) {
    // The results fit one rule: drop the first character, skip any ':', '>' and blanks, then take
    // everything up to the next of these. "X::Y Z" loses the X, skips "::" and gives "Y"; "<> <N>"
    // skips "> " and gives "<N", as '<' is no separator. If nothing is left the name is empty,
    // which the reader refuses in a model file.
    nonTerminalSymbol rule(1, r.full);
    EXPECT_STREQ(rule.shortName(), r.shortName) << "full name '" << r.full << "'";
    EXPECT_STREQ(rule.fullName(), r.full);
    EXPECT_EQ(rule.tokenCode(), -1);
    EXPECT_EQ(rule.type(), 'R');
  }
}
