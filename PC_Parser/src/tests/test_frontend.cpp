// px-test: own-main
// The front end over generated printout models: models read back as
// written, sample printouts parse into the expected parameters, failures
// come back in the outcome record, damaged models are refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apdi.h"
#include "pxtest_dir.h"
#include "driver.h"
#include "ppmgrammar.h"
#include "test_tree_child.h"

namespace {

std::string ReadFile(const std::string& path) { return ReadFileBytes(path); }

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FilesOf(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }
std::string ModelOf(const std::string& sample) { return sample.substr(0, sample.rfind('_')); }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return parts;
    at = tab + 1;
  }
}

// One line per parameter (a rule node whose name holds a capital letter),
// in printout order: name, type and value.
std::string Dump(APDI_ParsedPrintout& printout) {
  std::string dump;
  APDI_ParamIterator it;
  printout.connectIterator(&it);
  while (it.next()) {
    const char* name = it.getText();
    bool parameter = false;
    for (const char* p = name; p && *p; ++p)
      if (*p >= 'A' && *p <= 'Z') parameter = true;
    if (!parameter) continue;
    const char* type = it.getType();
    dump += std::string(name) + "\t" + (type ? type : "-") + "\t" + it.getValue() + "\n";
  }
  return dump;
}

// Blocks of "set<TAB>names...", "row<TAB>values..." ("-" for empty), "end":
// each row is one successful next of a parameter-set iterator, and the
// iterator ends after the last.
void CheckSets(const std::string& sample, const std::string& sets, APDI_ParsedPrintout& printout) {
  std::istringstream in(sets);
  std::string line;
  std::vector<std::string> names;
  APDI_ParamSetIterator* it = nullptr;
  int row = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> parts = SplitTabs(line);
    if (parts[0] == "set") {
      names.assign(parts.begin() + 1, parts.end());
      std::vector<const char*> texts;
      for (auto& n : names) texts.push_back(n.c_str());
      delete it;
      it = new APDI_ParamSetIterator;
      it->setParams((int)texts.size(), texts.data());
      printout.connectIterator(it);
      row = 0;
    } else if (parts[0] == "row" && it) {
      ++row;
      ASSERT_TRUE(it->next()) << sample << ": set " << names[0] << " row " << row << " missing";
      for (size_t i = 1; i < parts.size() && i - 1 < names.size(); ++i) {
        std::string expected = parts[i] == "-" ? "" : parts[i];
        EXPECT_EQ(expected, it->getValue((int)i - 1))
            << sample << ": set " << names[0] << " row " << row << " member " << names[i - 1];
      }
    } else if (parts[0] == "end" && it) {
      EXPECT_FALSE(it->next()) << sample << ": set " << names[0] << " has rows after " << row;
      EXPECT_EQ(0, it->status()) << sample << ": set " << names[0];
    }
  }
  delete it;
}

TEST(Models, ReadBackByteIdentical) {
  std::vector<std::string> models = FilesOf("ppm\\*.ppm");
  ASSERT_FALSE(models.empty()) << "no generated models in bin\\ppm";
  for (const std::string& model : models) {
    std::string original = ReadFile("ppm/" + model);
    std::istringstream in(original);
    PPMGrammar grammar(in, 0);
    ASSERT_EQ(nullptr, grammar.failedExpression()) << model << ": " << grammar.failedExpression();
    ASSERT_GT(grammar.noOfStates(), 0) << model;
    std::ostringstream once;
    grammar.write(once);
    EXPECT_EQ(original, once.str()) << model;
    std::istringstream again(once.str());
    PPMGrammar reread(again, 0);
    std::ostringstream twice;
    reread.write(twice);
    EXPECT_EQ(once.str(), twice.str()) << model;
  }
}

TEST(Samples, ParseIntoExpectedParameters) {
  std::vector<std::string> samples = FilesOf("ppm\\*.txt");
  ASSERT_FALSE(samples.empty()) << "no sample printouts in bin\\ppm";
  int checked = 0;
  for (const std::string& sample : samples) {
    std::string stem = "ppm/" + Stem(sample);
    Vexa_APDI apdi;
    ASSERT_EQ(0, apdi.loadGrammar(("ppm/" + ModelOf(sample) + ".ppm").c_str(), 0)) << sample;
    std::ifstream in("ppm/" + sample, std::ios::binary);
    APDI_ParseResult result;
    APDI_ParsedPrintout printout;
    int rc = apdi.parsePrintout(in, result, printout);
    if (FileExists(stem + ".dump")) {
      APDI_String text;
      ASSERT_EQ(0, rc) << sample << ": " << Vexa_APDI::getResultText(result, text).text();
      EXPECT_EQ(APDI_PARSED, result.kind) << sample;
      EXPECT_EQ(ReadFile(stem + ".dump"), Dump(printout)) << sample;
      if (FileExists(stem + ".sets")) CheckSets(sample, ReadFile(stem + ".sets"), printout);
      ++checked;
    } else if (FileExists(stem + ".fail")) {
      std::istringstream expected(ReadFile(stem + ".fail"));
      int kind = -1, line = -1, character = -1;
      expected >> kind >> line >> character;
      EXPECT_EQ(1, rc) << sample;
      EXPECT_EQ(kind, result.kind) << sample;
      EXPECT_EQ(line, result.line) << sample;
      EXPECT_EQ(character, result.character) << sample;
      EXPECT_FALSE(printout.hasParseTree()) << sample;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// The same parse into the front end's own tree, then into a caller's: the
// front end gives up its own tree and the caller's iterators follow theirs.
TEST(FrontEnd, ParseFormsOwnTheirTrees) {
  std::vector<std::string> samples = FilesOf("ppm\\*.dump");
  ASSERT_FALSE(samples.empty());
  std::string sample = Stem(samples[0]);
  Vexa_APDI apdi;
  ASSERT_EQ(0, apdi.loadGrammar(("ppm/" + ModelOf(sample) + ".ppm").c_str(), 0));
  std::string text = ReadFile("ppm/" + sample + ".txt");
  std::string prepared = text;
  for (char& c : prepared)
    if (c == '"') c = '$';
  std::istringstream in(prepared);
  APDI_ParseResult result;
  EXPECT_FALSE(apdi.hasParseTree());
  ASSERT_EQ(0, apdi.parse(in, result));
  EXPECT_TRUE(apdi.hasParseTree());
  APDI_ParamIterator it;
  apdi.connectIterator(&it);
  EXPECT_TRUE(apdi.isIteratorsConnected());
  EXPECT_TRUE(it.next());
  EXPECT_EQ(ReadFile("ppm/" + sample + ".dump"), Dump(*apdi.parsedPrintout()));

  std::istringstream again(prepared);
  APDI_ParsedPrintout mine;
  ASSERT_EQ(0, apdi.parse(again, result, mine));
  EXPECT_FALSE(apdi.hasParseTree());
  EXPECT_FALSE(it.isConnected());
  EXPECT_TRUE(mine.hasParseTree());
}

std::string FirstModel() {
  std::vector<std::string> models = FilesOf("ppm\\*.ppm");
  return models.empty() ? std::string() : "ppm/" + models[0];
}

// A damaged model loads (return 0) but leaves no states: every parse then
// says the model is unusable, without reading the printout.
TEST(FrontEnd, DamagedModelsGiveKind6) {
  std::string good = ReadFile(FirstModel());
  ASSERT_FALSE(good.empty());
  size_t firstLf = good.find('\n');
  size_t tableAt = good.find("Table entries:");
  size_t productionsAt = good.find("Productions:");
  ASSERT_NE(std::string::npos, tableAt);
  struct Damage {
    const char* what;
    std::string text;
  } damages[] = {
      {"blank after #@PPM", "#@PPM " + good.substr(firstLf)},
      {"no #@PPM line", good.substr(firstLf + 1)},
      {"cut in the symbols", good.substr(0, productionsAt - 20)},
      {"cut before the productions", good.substr(0, productionsAt)},
      {"cut in the table heading", good.substr(0, tableAt + 10)},
      {"empty file", ""},
      {"state out of range", good + "99999\t0\t\tS\t1\n"},
      {"symbol out of range", good.substr(0, tableAt) + good.substr(tableAt, good.find('\n', good.find("(A)ccept")) + 1 - tableAt) + "0\t99999\t\tS\t1\n"},
  };
  for (const Damage& d : damages) {
    std::istringstream in(d.text);
    Vexa_APDI apdi;
    APDI_ParseResult result;
    EXPECT_EQ(0, apdi.readGrammar(in, 0, result)) << d.what;
    ASSERT_TRUE(apdi.hasParser()) << d.what;
    EXPECT_EQ(0, apdi.grammar()->noOfStates()) << d.what;
    std::istringstream printout("ANYTHING\n");
    EXPECT_EQ(1, apdi.parse(printout, result)) << d.what;
    EXPECT_EQ(APDI_PPM_DAMAGED, result.kind) << d.what;
    EXPECT_EQ(0, result.line) << d.what << ": the printout was read";
  }
}

TEST(FrontEnd, MissingModelKeepsThePreviousOne) {
  Vexa_APDI apdi;
  APDI_ParseResult result;
  ASSERT_EQ(0, apdi.loadGrammar(FirstModel().c_str(), 0, result));
  PPMGrammar* before = apdi.grammar();
  EXPECT_EQ(-1, apdi.loadGrammar("ppm/no such model.ppm", 0, result));
  EXPECT_EQ(APDI_PPM_NOT_OPENED, result.kind);
  EXPECT_EQ(before, apdi.grammar());
  std::ifstream failed("ppm/no such model.ppm");
  EXPECT_EQ(-1, apdi.readGrammar(failed, 0, result));
  EXPECT_EQ(APDI_PPM_NOT_OPENED, result.kind);
}

// A model file with CR LF line ends reads like one with LF.
TEST(FrontEnd, CarriageReturnsBeforeLineFeedsAreDropped) {
  std::string good = ReadFile(FirstModel());
  std::string crlf;
  for (char c : good) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::ofstream("crlf_model.ppm", std::ios::binary) << crlf;
  Vexa_APDI apdi;
  ASSERT_EQ(0, apdi.loadGrammar("crlf_model.ppm", 0));
  std::ostringstream written;
  apdi.grammar()->write(written);
  EXPECT_EQ(good, written.str());
  DeleteFileA("crlf_model.ppm");
}

TEST(FrontEnd, ResultTexts) {
  struct Row {
    int kind, line, character;
    const char* text;
  } rows[] = {
      {0, 0, 0, "Nothing has been parsed."},
      {1, 3, 4, "Parsing ended normally."},
      {2, 7, 12, "Parse error occurred in line 7, character 12.\n"},
      {3, 1, 0, "Scan error occurred in line 1, character 0.\n"},
      {4, 0, 0,
       "There is something wrong with the data channel associated with the Printout "
       "file.\nCheck if the file has been properly opened.\n"},
      {5, 0, 0, "The PPM file could not be opened."},
      {6, 0, 0, "There is something wrong with the contents of the PPM file."},
      {9, 0, 0, "Unknown Error."},
      {-1, 0, 0, "Unknown Error."},
  };
  for (const Row& r : rows) {
    APDI_ParseResult result;
    result.kind = r.kind;
    result.line = r.line;
    result.character = r.character;
    APDI_String text;
    EXPECT_STREQ(r.text, Vexa_APDI::getResultText(result, text).text()) << "kind " << r.kind;
  }
  APDI_ParseResult a, b;
  a.kind = b.kind = 2;
  a.line = b.line = 5;
  b.where.assign("elsewhere");
  b.whereLine = 77;
  EXPECT_TRUE(a == b);
  b.character = 1;
  EXPECT_TRUE(a != b);
}

TEST(FrontEnd, PrintoutName) {
  struct Row {
    const char* printout;
    bool found;
    int column;
    const char* name;
  } rows[] = {
      {"  NAME OF PRINTOUT  \nMORE\n", true, 2, "NAME OF PRINTOUT"},
      {"\n   \t\n\x07\nFIRST\n", true, 0, "FIRST"},
      {"  AD-EXCH01  TIME 261214 0707  PAGE    1\n\tTITLE LINE\t\r\n", true, 1, "TITLE LINE"},
      {"   *** ALARM 12 A2/EMU $X$ 261214 0707\n  REAL NAME\n", true, 2, "REAL NAME"},
      {"", false, -1, ""},
      {"\n \n", false, -1, ""},
      {"NO LINE FEED AT END", true, 0, "NO LINE FEED AT END"},
  };
  for (const Row& r : rows) {
    std::istringstream in(r.printout);
    Vexa_APDI apdi;
    int column = 99;
    APDI_String name("old");
    EXPECT_EQ(r.found, apdi.findPrintoutName(in, column, name)) << r.printout;
    EXPECT_EQ(r.column, column) << r.printout;
    EXPECT_STREQ(r.name, name.text()) << r.printout;
    // The stream is left where it was.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(r.printout), rest) << r.printout;
  }
}


// The marked form sees the end marker after the last line, "$" for a double
// quote and "@" for a backslash, and a first line without its asterisks.
TEST(FrontEnd, MarkedPrintouts) {
  struct Row {
    const char* printout;
    int rc;
    const char* dump;
  } rows[] = {
      {"*** REPORT\nA = B\nPATH = \"X\\Y\"\n", 0,
       "TITLE\tVARIABLE\tREPORT\nNAME\tVARIABLE\tA\nVALUE\tVARIABLE\tB\n"
       "NAME\tVARIABLE\tPATH\nVALUE\tCOMPLEX\t$X@Y$\n"},
      {"\n\n  ***   REPORT\nA = 1\n", 0,
       "TITLE\tVARIABLE\tREPORT\nNAME\tVARIABLE\tA\nVALUE\tUNSIGNED\t1\n"},
      {"  AD-EXCH01  TIME 261214 0707  PAGE    1\nREPORT\nA = 1\n", 0,
       "TITLE\tVARIABLE\tREPORT\nNAME\tVARIABLE\tA\nVALUE\tUNSIGNED\t1\n"},
      {"*** \nA = 1\n", 1, ""},
  };
  Vexa_APDI apdi;
  ASSERT_EQ(0, apdi.loadGrammar("ppm/marked.ppm", 0));
  for (const Row& r : rows) {
    std::istringstream in(r.printout);
    APDI_ParseResult result;
    APDI_ParsedPrintout printout;
    EXPECT_EQ(r.rc, apdi.parsePrintoutMarked(in, result, printout)) << r.printout;
    if (r.rc == 0) {
      EXPECT_EQ(r.dump, Dump(printout)) << r.printout;
    }
  }
  // Without the marker the same report never ends.
  std::istringstream plain("REPORT\nA = B\n");
  APDI_ParseResult result;
  APDI_ParsedPrintout printout;
  EXPECT_EQ(1, apdi.parsePrintout(plain, result, printout));
  EXPECT_EQ(APDI_PARSE_ERROR, result.kind);
  EXPECT_EQ(2, result.line);
}

// The printout is prepared piece by piece as it is read: a mark on either
// side of a piece's end is replaced all the same, and the caller's stream is
// read to its end whether the parse succeeds or fails early.
TEST(FrontEnd, MarksAtPieceEndsAndTheStreamReadToItsEnd) {
  Vexa_APDI apdi;
  ASSERT_EQ(0, apdi.loadGrammar("ppm/marked.ppm", 0));
  std::string pad;
  for (int i = 0; i < 498; ++i) pad += "A = 1\n";  // 2988 characters after the first line
  for (int name = 1; name <= 14; ++name) {
    std::istringstream in("*** REPORT\n" + pad + std::string(name, 'N') + " = \"X\\Y\"\n");
    APDI_ParseResult result;
    APDI_ParsedPrintout printout;
    ASSERT_EQ(0, apdi.parsePrintoutMarked(in, result, printout)) << name;
    std::string dump = Dump(printout);
    std::string last = "VALUE\tCOMPLEX\t$X@Y$\n";
    ASSERT_GE(dump.size(), last.size());
    EXPECT_EQ(last, dump.substr(dump.size() - last.size())) << name;
    EXPECT_EQ(EOF, in.peek()) << name;
  }
  // The plain form replaces double quotes only: the same tree as a parse of
  // the text with every quote replaced beforehand, quotes on either side of
  // a piece's end included.
  for (int name = 1; name <= 14; ++name) {
    std::string text = "REPORT\n" + pad + std::string(name, 'N') + " = \"X\"\"Y\"\n" +
                       "#@$_LAST_$%&\n";
    std::string prepared = text;
    for (char& c : prepared)
      if (c == '"') c = '$';
    std::istringstream in(text), oracle(prepared);
    APDI_ParseResult result;
    APDI_ParsedPrintout printout, expected;
    ASSERT_EQ(0, apdi.parsePrintout(in, result, printout)) << name;
    ASSERT_EQ(0, apdi.parse(oracle, result, expected)) << name;
    EXPECT_EQ(Dump(expected), Dump(printout)) << name;
    EXPECT_NE(std::string::npos, Dump(printout).find("$X$$Y$")) << name;
  }
  // A parse error on the second line of a printout far longer than what the
  // scanner reads ahead.
  std::string tail;
  for (int i = 0; i < 100; ++i) tail += pad;
  std::istringstream in("REPORT\n= = =\n" + tail);
  APDI_ParseResult result;
  APDI_ParsedPrintout printout;
  EXPECT_EQ(1, apdi.parsePrintout(in, result, printout));
  EXPECT_EQ(APDI_PARSE_ERROR, result.kind);
  EXPECT_EQ(2, result.line);
  EXPECT_EQ(EOF, in.peek());
}

// A list production extends one node: the rows of a table are the
// children of one list node, not a chain of nested lists.
TEST(Driver, ListProductionsExtendOneNode) {
  Vexa_APDI apdi;
  ASSERT_EQ(0, apdi.loadGrammar("ppm/table.ppm", 0));
  std::string text = "LINK TABLE\n\nLINK     DEV   STATE  PEER      SPEED\n";
  for (int i = 1; i <= 5; ++i) text += "LNK-" + std::to_string(i) + "    1    WO     4711      64\n";
  text += "END\n";
  std::istringstream in(text);
  APDI_ParseResult result;
  APDI_ParsedPrintout printout;
  ASSERT_EQ(0, apdi.parsePrintout(in, result, printout));
  APDI_ParamIterator rows;
  rows.setName("rows");
  printout.connectIterator(&rows);
  ASSERT_TRUE(rows.next());
  reduced_rule* list = rows.currentNode()->asReducedRule();
  ASSERT_NE(nullptr, list);
  int children = 0;
  for (node_numeration* n = list->firstChild(); n; n = n->nextSibling()) {
    ++children;
    ASSERT_NE(nullptr, n->asReducedRule());
    EXPECT_STREQ("row", n->asReducedRule()->name());
  }
  EXPECT_EQ(5, children);
  EXPECT_FALSE(rows.next());
}

class TCountingUser : public PDI_User {
public:
  int calls = 0;
  void progress(node_numeration* node) override {
    ++calls;
    EXPECT_NE(nullptr, node);
  }
  bool keepGoing() override { return true; }
};

// A deep printout grows the stacks far past their first size; the user
// hears of progress every thousand reductions.
TEST(Driver, DeepStacksAndProgress) {
  std::string model = ReadFile("ppm/deep.ppm");
  std::istringstream modelIn(model);
  PPMGrammar grammar(modelIn, 0);
  ASSERT_GT(grammar.noOfStates(), 0);
  struct Row {
    int items;
    int progressCalls;
  } rows[] = {{0, 0}, {1, 0}, {996, 0}, {1998, 2}, {5000, 5}};
  for (const Row& r : rows) {
    std::string text;
    for (int i = 0; i < r.items; ++i) text += (i % 100 == 99) ? "a\n" : "a";
    std::istringstream in(text);
    PDI_Hide driver(grammar, in);
    TCountingUser user;
    reduced_rule* root = driver.run(&user);
    EXPECT_EQ(PDI_ACCEPTED, driver.outcome()) << r.items;
    ASSERT_NE(nullptr, root) << r.items;
    EXPECT_EQ(r.progressCalls, user.calls) << r.items;
    int depth = 0;
    for (reduced_rule* rule = root; rule;) {
      node_numeration* child = rule->firstChild();
      rule = nullptr;
      for (; child; child = child->nextSibling())
        if (child->asReducedRule()) rule = child->asReducedRule();
      ++depth;
    }
    EXPECT_EQ(r.items + 2, depth) << r.items;
    delete root;
  }
}

// A syntax error keeps no tree and says where the scanner stood.
TEST(Driver, UnexpectedTokenGivesItsPosition) {
  std::string model = ReadFile("ppm/deep.ppm");
  std::istringstream modelIn(model);
  PPMGrammar grammar(modelIn, 0);
  struct Row {
    const char* printout;
    int outcome;
    int line;
    int position;
  } rows[] = {
      {"aaa\naa b\n", PDI_SCAN_ERROR, 2, 3},
      {"", PDI_ACCEPTED, 0, 0},
  };
  for (const Row& r : rows) {
    std::istringstream in(r.printout);
    PDI_Hide driver(grammar, in);
    reduced_rule* root = driver.run(nullptr);
    EXPECT_EQ(r.outcome, driver.outcome()) << r.printout;
    if (r.outcome != PDI_ACCEPTED) {
      EXPECT_EQ(nullptr, root) << r.printout;
      EXPECT_EQ(r.line, driver.line()) << r.printout;
      EXPECT_EQ(r.position, driver.position()) << r.printout;
    }
    delete root;
  }
}

// table.ppm with one goto changed: state 27 only reduces PEERNO to the
// PEER alternative, and the goto on that alternative now leads back to 27.
const char kLoopingGoto[] = "22\t24\t\tG\t26\n";
const char kLoopingGotoDamaged[] = "22\t24\t\tG\t27\n";

TEST(DamagedTables, ReductionCycleIsRefusedByTheReader) {
  std::string model = ReadFile("ppm/table.ppm");
  size_t at = model.find(kLoopingGoto);
  ASSERT_NE(std::string::npos, at);
  model.replace(at, std::strlen(kLoopingGoto), kLoopingGotoDamaged);
  std::istringstream in(model);
  Vexa_APDI apdi;
  APDI_ParseResult result;
  ASSERT_EQ(0, apdi.readGrammar(in, 0, result));
  const PPMGrammar& grammar = *apdi.grammar();
  EXPECT_EQ(0, grammar.noOfStates());
  ASSERT_NE(nullptr, grammar.failedExpression());
  EXPECT_STREQ("reductionsEnd()", grammar.failedExpression());
  EXPECT_STREQ("ppmgrammar.cpp", grammar.failedModule());
  EXPECT_GT(grammar.failedLine(), 0);
  std::ifstream printout("ppm/table_4.txt", std::ios::binary);
  APDI_ParsedPrintout parsed;
  EXPECT_EQ(1, apdi.parsePrintout(printout, result, parsed));
  EXPECT_EQ(APDI_PPM_DAMAGED, result.kind);
}

// Damage made to tables in memory, past the reader: the driver gives up a
// loop that reads nothing and ends with a syntax error. In table.ppm as
// above; in columns.ppm a goto that brings the parse back to the fixed
// field of the same row, whose empty tokens take no text.
TEST(DamagedTables, DriverEndsLoopsThatReadNothing) {
  std::string longTable = ReadFile("ppm/table_1.txt");
  longTable = longTable.substr(0, longTable.rfind("END"));
  for (int i = 0; i < 300; ++i) longTable += "LNK-1  2  WO  PEER-X  64\n";
  longTable += "END\n";
  struct Row {
    const char* model;
    int state, symbol, target, damaged;
    std::string printout;
  } rows[] = {
      {"table", 22, 24, 26, 27, ReadFile("ppm/table_4.txt")},
      {"table", 22, 24, 26, 27, longTable},
      {"columns", 36, 37, 41, 16, ReadFile("ppm/columns_1.txt")},
  };
  for (const Row& r : rows) {
    std::string model = ReadFile(std::string("ppm/") + r.model + ".ppm");
    std::istringstream modelIn(model);
    PPMGrammar grammar(modelIn, 0);
    ASSERT_GT(grammar.noOfStates(), r.damaged) << r.model;
    ASSERT_EQ(r.target, grammar.target(r.state, r.symbol)) << r.model;
    grammar.setEntry(r.state, r.symbol, 'G', r.damaged);
    std::istringstream in(r.printout);
    PDI_Hide driver(grammar, in);
    reduced_rule* root = driver.run(nullptr);
    EXPECT_EQ(nullptr, root) << r.model;
    EXPECT_EQ(PDI_SYNTAX_ERROR, driver.outcome()) << r.model;
    delete root;
  }
}

// Damaged copies of every test model, each read and, when the reader takes
// it, used on the model's samples: every one is refused or parses to an
// end. Small random edits of the numbers in the model (table entries most
// of all) and of its lines; the seed is fixed.
TEST(DamagedTables, MutatedModelsAreRefusedOrParse) {
  std::vector<std::string> models = FilesOf("ppm\\*.ppm");
  ASSERT_FALSE(models.empty());
  unsigned seed = 52;
  auto random = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int refused = 0, parsed = 0, failed = 0;
  const int kMutantsPerModel = 4000 / (int)models.size();
  for (const std::string& model : models) {
    const std::string good = ReadFile("ppm/" + model);
    const size_t tableAt = good.find("Table entries:");
    ASSERT_NE(std::string::npos, tableAt) << model;
    std::vector<std::string> samples;
    for (const std::string& sample : FilesOf("ppm\\*.txt"))
      if (ModelOf(sample) + ".ppm" == model) samples.push_back(ReadFile("ppm/" + sample));
    // Where the numbers are: table entries, and anywhere.
    std::vector<size_t> numbers, tableNumbers;
    for (size_t i = 0; i < good.size(); ++i)
      if (isdigit((unsigned char)good[i]) && (i == 0 || !isdigit((unsigned char)good[i - 1]))) {
        numbers.push_back(i);
        if (i > tableAt) tableNumbers.push_back(i);
      }
    for (int m = 0; m < kMutantsPerModel; ++m) {
      std::string text = good;
      int edits = 1 + (int)random(3);
      for (int e = 0; e < edits; ++e) {
        unsigned kind = random(10);
        if (kind < 8) {
          const std::vector<size_t>& from = kind < 6 ? tableNumbers : numbers;
          size_t at = from[random((unsigned)from.size())];
          if (at >= text.size() || !isdigit((unsigned char)text[at])) continue;
          size_t end = at;
          while (end < text.size() && isdigit((unsigned char)text[end])) ++end;
          int value = std::atoi(text.substr(at, end - at).c_str());
          int changed = random(2) ? value + (int)random(5) - 2 : (int)random(40);
          text.replace(at, end - at, std::to_string(changed < 0 ? 0 : changed));
        } else {
          // A table line dropped or doubled.
          size_t at = text.find('\n', tableAt + random((unsigned)(text.size() - tableAt)));
          if (at == std::string::npos || at + 1 >= text.size()) continue;
          size_t end = text.find('\n', at + 1);
          if (end == std::string::npos) continue;
          std::string line = text.substr(at + 1, end - at);
          if (kind == 8)
            text.erase(at + 1, line.size());
          else
            text.insert(at + 1, line);
        }
      }
      std::istringstream in(text);
      Vexa_APDI apdi;
      APDI_ParseResult result;
      ASSERT_EQ(0, apdi.readGrammar(in, 0, result));
      if (apdi.grammar()->noOfStates() == 0) {
        ++refused;
        continue;
      }
      for (const std::string& sample : samples) {
        std::istringstream printout(sample);
        APDI_ParsedPrintout tree;
        int rc = apdi.parsePrintout(printout, result, tree);
        EXPECT_EQ(rc == 0, tree.hasParseTree());
        ++(rc == 0 ? parsed : failed);
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(parsed + failed, 0);
  std::printf("mutants refused %d; samples parsed %d, failed %d\n", refused, parsed, failed);
}

// Contract violations, each run in a child process.
void ParseWithoutModel() {
  Vexa_APDI apdi;
  std::istringstream in("X\n");
  APDI_ParseResult result;
  apdi.parse(in, result);
}
void LoadNullName() {
  Vexa_APDI apdi;
  apdi.loadGrammar(nullptr, 0);
}
void ConnectWithoutTree() {
  Vexa_APDI apdi;
  APDI_ParamIterator it;
  apdi.connectIterator(&it);
}

const ChildCase kChildCases[] = {
    {"parse-without-model", ParseWithoutModel, "apdi.cpp", "hasParser ( )"},
    {"load-null-name", LoadNullName, "apdi.cpp", "thePPM_File"},
    {"connect-without-tree", ConnectWithoutTree, "apdi.cpp", "hasParseTree ( )"},
};

TEST(FrontEnd, PreconditionsEndTheProcess) {
  ExpectChildCases(kChildCases, sizeof kChildCases / sizeof kChildCases[0]);
}

}  // namespace

int main(int argc, char** argv) { return RunContractTestMain(argc, argv, kChildCases); }
