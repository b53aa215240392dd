// px-test: own-main
// Parameter-set, parameter and complex-value iterators over hand-built
// parse trees.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "apdi_string.h"
#include "iterators.h"
#include "parsetree.h"
#include "test_tree_build.h"
#include "test_tree_child.h"

namespace {

// table
//   row  NAME a1 | STSAOpt[STS WO] | NUM 12      (line 2)
//   row  NAME a2 | STSAOpt[nothing]  | NUM 34      (line 3)
//   row  NAME a3 | STSAOpt[STS BL] | NUM 56      (line 4)
reduced_rule* Row(const char* name, const char* state, const char* num, int line) {
  // The optional slot is always a child of the row. A null state puts a "nothing" rule under
  // STSAOpt instead of STS, so a row has three children either way and absence can be read from
  // the tree.
  reduced_rule* opt = Rule("STSAOpt");
  if (state)
    opt->appendChild(TokRule("STS", "VARIABLE", state, line, 10));
  else
    opt->appendChild(Rule("nothing"));
  return Rule("row", {TokRule("NAME", "VARIABLE", name, line, 0), opt,
                      TokRule("NUM", "UNSIGNED", num, line, 20)});
}

// Builds a new tree on each call. Only the middle row lacks STS, so a search over all three shows
// a value, its absence, and a value again.
reduced_rule* Table() {
  return Rule("table", {Row("a1", "WO", "12", 2), Row("a2", nullptr, "34", 3), Row("a3", "BL", "56", 4)});
}

// The order is the order of the members inside a row. The search depends on it: a set ends with
// its last name, here NUM.
const char* const kRowSet[] = {"NAME", "STS", "NUM"};

// Copies the values of the current match, so a later next() cannot change what a test compares.
// The iterator must stand on a match. Absent members have to come back as "", since a null pointer
// cannot be made into a std::string.
std::vector<std::string> Values(APDI_ParamSetIterator& it) {
  std::vector<std::string> v;
  const char* const* values = it.getValues();
  for (int i = 0; i < it.paramCount(); ++i) v.push_back(values[i]);
  return v;
}

using Strings = std::vector<std::string>;

// ------------------------------------------------------------------ name tests

TEST(NameTests, CutRuleNamesAtEveryA) {
  // A rule name is split at each capital A, and the member must equal a whole piece standing
  // before EITHER or Opt. STATEAOpt splits into ST, TE and Opt, so ST is optional but STATE is
  // not. Empty pieces in the middle do no harm (SNTAAAOpt), while a leading A makes SNT fail
  // (ASNTAOpt). Opt need not be the last piece, as SNTAOptAx shows.
  struct Row {
    const char* member;
    const char* rule;
    bool either;
    bool optional;
  } rows[] = {
      {"SNT", "SNTAMSGAEITHER", true, false},
      {"MSG", "SNTAMSGAEITHER", true, false},
      {"EITHER", "SNTAMSGAEITHER", false, false},
      {"SN", "SNTAMSGAEITHER", false, false},
      {"SNT", "SNTAOpt", false, true},
      {"SNT", "SNTAAAOpt", false, true},
      {"SNT", "OptASNT", false, false},
      {"SNT", "ASNTAOpt", false, false},
      {"", "SNTAOpt", false, false},
      {"SNT", "SNTAOptAx", false, true},
      {"B", "BACAOpt", false, true},
      {"C", "BACAOpt", false, true},
      {"SNTAOpt", "SNTAOpt", false, false},
      {"Opt", "SNTAOptAOpt", false, true},
      {"SNT", "SNTOpt", false, false},
      {"STATE", "STATEAOpt", false, false},  // the cut falls inside the member name
      {"ST", "STATEAOpt", false, true},
  };
  // Both functions run on each row, so a pair that is true for one also proves that the other
  // rejects it.
  for (const Row& r : rows) {
    EXPECT_EQ(r.either, APDI_IsEitherAlternative(r.member, r.rule)) << r.member << " / " << r.rule;
    EXPECT_EQ(r.optional, APDI_IsOptional(r.member, r.rule)) << r.member << " / " << r.rule;
  }
}

// ------------------------------------------------------------------ numbers

TEST(Numbers, ConversionByType) {
  // Values too large for an int still succeed and are held at INT_MAX: 2147483648 and H'FFFF FFFF
  // both give 2147483647. Hex text needs the H' prefix and at least one digit, and spaces between
  // digits are ignored. Types other than UNSIGNED and the HEX ones, such as DECINUM, are refused
  // even when the text is all digits.
  struct Row {
    const char* text;
    APDI_TypeEnum type;
    const char* typeName;
    bool ok;
    int number;
  } rows[] = {
      {"12", APDI_UNSIGNED, "UNSIGNED", true, 12},
      {"0", APDI_UNSIGNED, "UNSIGNED", true, 0},
      {"12A", APDI_UNSIGNED, "UNSIGNED", false, 0},
      {"", APDI_UNSIGNED, "UNSIGNED", false, 0},
      {"2147483647", APDI_UNSIGNED, "UNSIGNED", true, INT_MAX},
      {"2147483648", APDI_UNSIGNED, "UNSIGNED", true, INT_MAX},
      {"99999999999999999999999", APDI_UNSIGNED, "UNSIGNED", true, INT_MAX},
      {"H'0F", APDI_HEX_2, "HEX_2", true, 15},
      {"H'F", APDI_HEX_1, "HEX_1", true, 15},
      {"H'12AB", APDI_HEX_4, "HEX_4", true, 0x12AB},
      {"H'12ab 34CD", APDI_HEX_8, "HEX_8", true, 0x12AB34CD},
      {"H'FFFF FFFF", APDI_HEX_8, "HEX_8", true, INT_MAX},
      {"H'7FFF FFFF", APDI_HEX_8, "HEX_8", true, INT_MAX},
      {"H'0000 0001", APDI_HEX_8, "HEX_8", true, 1},
      {"H'", APDI_HEX_1, "HEX_1", false, 0},
      {"H' ", APDI_HEX_1, "HEX_1", false, 0},
      {"0F", APDI_HEX_2, "HEX_2", false, 0},
      {"X'0F", APDI_HEX_2, "HEX_2", false, 0},
      {"H'0G", APDI_HEX_2, "HEX_2", false, 0},
      {"H'0000 0000 0000 0001", APDI_HEX_8, "HEX_8", false, 0},  // 21 characters
      {"H'000 0000 0000 0001", APDI_HEX_8, "HEX_8", true, 1},    // 20 characters
      {"12", APDI_DECINUM, "DECINUM", false, 0},
  };
  for (const Row& r : rows) {
    // No row expects -5, so a call that left the output untouched would be noticed.
    int number = -5;
    EXPECT_EQ(r.ok, APDI_ConvertNumber(r.text, r.type, r.typeName, number)) << "'" << r.text << "'";
    // A failed conversion must leave 0 and not a partial result: "12A" gives false and 0, not 12.
    int expected = r.ok ? r.number : 0;  // 0 is set first
    EXPECT_EQ(expected, number) << "'" << r.text << "'";
  }
  // Starts at 3 so that the 0 below can only come from the call, which writes it even for null
  // text.
  int number = 3;
  EXPECT_FALSE(APDI_ConvertNumber(nullptr, APDI_UNSIGNED, "UNSIGNED", number));
  EXPECT_EQ(0, number);
}

// ------------------------------------------------------------------ parameter set

class SetTest : public ::testing::Test {
protected:
  // Sets the tree first and connects the iterator after that. The caller still has to name the
  // parameters before the first next().
  void Use(reduced_rule* root) {
    printout.setParseTree(root, 0);
    printout.connectIterator(&it);
  }
  // Declared before the iterator, so the iterator is destroyed first, while the printout it is
  // connected to still exists.
  APDI_ParsedPrintout printout;
  APDI_ParamSetIterator it;
};

// Each next() moves on by one row. The row without STS still completes a set, with "" at index 1,
// so the values of row a1 do not leak into row a2.
TEST_F(SetTest, FindsEachRowWithAnAbsentOptionalMemberAsEmpty) {
  Use(Table());
  it.setParams(3, kRowSet);
  ASSERT_TRUE(it.next());
  EXPECT_EQ(Strings({"a1", "WO", "12"}), Values(it));
  EXPECT_EQ(0, it.status());
  ASSERT_TRUE(it.next());
  EXPECT_EQ(Strings({"a2", "", "34"}), Values(it));
  EXPECT_STREQ("", it.getValue(1));
  EXPECT_STREQ("34", it.getValue(2));
  ASSERT_TRUE(it.next());
  EXPECT_STREQ("BL", it.getValue(1));
  EXPECT_EQ(Strings({"a3", "BL", "56"}), Values(it));
  EXPECT_FALSE(it.next());
  EXPECT_TRUE(it.isDone());
  EXPECT_EQ(0, it.status()) << "end of printout is not an out-of-order set";
  // next() on a finished iterator breaks its contract (see SetNextWhenDone), so reset() has to
  // come first.
  it.reset();
  ASSERT_TRUE(it.next()) << "a reset iterator searches again from the start";
  EXPECT_EQ(Strings({"a1", "WO", "12"}), Values(it));
}

// Values are asked for by index into the name list, so index 2 is NUM and index 0 is NAME.
TEST_F(SetTest, NumbersTypesAndStringsOfMembers) {
  Use(Table());
  it.setParams(3, kRowSet);
  ASSERT_TRUE(it.next());
  int number = 0;
  EXPECT_TRUE(it.getNumber(2, number));
  EXPECT_EQ(12, number);
  EXPECT_STREQ("UNSIGNED", it.getType(2));
  APDI_TypeEnum type = APDI_TEXT;
  EXPECT_TRUE(it.getTypeEnum(0, type));
  EXPECT_EQ(APDI_VARIABLE, type);
  APDI_String s;
  it.getValueString(0, s);
  EXPECT_TRUE(s == "a1");
  // Moves to row a2, where STS is absent. Asking for its number is allowed: it returns false and
  // overwrites the earlier 12 with 0. A member that is present but of type VARIABLE breaks the
  // contract instead (see NumberOfVariable).
  ASSERT_TRUE(it.next());
  EXPECT_FALSE(it.getNumber(1, number)) << "absent member";
  EXPECT_EQ(0, number);
  EXPECT_EQ(nullptr, it.getType(1)) << "placeholder has no type";
  EXPECT_FALSE(it.getTypeEnum(1, type));
}

// Both failures return false from next(), so the caller tells them apart by state: a set out of
// order leaves status -1 and a reset iterator, while the end of the printout leaves status 0 and a
// finished one.
TEST_F(SetTest, MembersOutOfOrderGiveFalseWithStatusMinusOne) {
  // The second member stands before the first.
  Use(Rule("table", {Rule("row", {TokRule("STS", "VARIABLE", "x", 1, 0), TokRule("NAME", "VARIABLE", "a", 1, 5),
                                  TokRule("NUM", "UNSIGNED", "1", 1, 9)})}));
  it.setParams(3, kRowSet);
  EXPECT_FALSE(it.next());
  EXPECT_EQ(-1, it.status());
  EXPECT_TRUE(it.isReset());
  EXPECT_FALSE(it.isDone());
}

// NAME is in the tree but its text is empty. That must not stop the search: NUM, the last name,
// completes the set and NAME reads as "".
TEST_F(SetTest, EmptyLeadingMemberIsIgnoredBeforeTheSetStarts) {
  Use(Rule("table", {Rule("row", {TokRule("NAME", "DCFTOKEN", "", 1, 0), TokRule("NUM", "UNSIGNED", "5", 1, 4)})}));
  const char* names[] = {"NAME", "NUM"};
  it.setParams(2, names);
  ASSERT_TRUE(it.next());
  EXPECT_EQ(Strings({"", "5"}), Values(it));
}

// The flag decides what an empty STS in row 2 does to the value found in row 1. With flag 0 or 2
// the absence is recorded and the value becomes "". With flag 1 it is not recorded, so "WO" from
// row 1 is still there beside a2 and 34.
TEST_F(SetTest, EmptyMemberAfterAMatchCountsAsAbsentUnlessFlaggedOne) {
  // Row 2's STS is present but empty.
  auto make = [] {
    return Rule("table", {Row("a1", "WO", "12", 2),
                          Rule("row", {TokRule("NAME", "VARIABLE", "a2", 3, 0),
                                       Rule("STSAOpt", {TokRule("STS", "DCFTOKEN", "", 3, 10)}),
                                       TokRule("NUM", "UNSIGNED", "34", 3, 20)})});
  };
  struct Row {
    int flag;
    const char* second;
  } rows[] = {{0, ""}, {2, ""}, {1, "WO"}};
  // Each flag gets its own tree, printout and iterator, so no found value carries over from one
  // flag to the next.
  for (const Row& r : rows) {
    APDI_ParsedPrintout p;
    p.setParseTree(make(), 0);
    APDI_ParamSetIterator s;
    p.connectIterator(&s);
    s.setParams(3, kRowSet);
    s.setParamFlag(1, r.flag);
    EXPECT_EQ(r.flag, s.paramFlag(1));
    ASSERT_TRUE(s.next()) << "flag " << r.flag;
    // Row 1 gives "WO" under each flag. This is the value that flag 1 must keep in the next match.
    EXPECT_STREQ("WO", s.getValue(1)) << "flag " << r.flag;
    ASSERT_TRUE(s.next()) << "flag " << r.flag;
    EXPECT_STREQ("a2", s.getValue(0)) << "flag " << r.flag;
    EXPECT_STREQ(r.second, s.getValue(1)) << "flag " << r.flag << ": absence not recorded for flag 1";
    EXPECT_STREQ("34", s.getValue(2)) << "flag " << r.flag;
  }
}

// The value is "" with either flag, so only foundNode() can show whether the tree's own node or
// the placeholder was recorded.
TEST_F(SetTest, FlagTwoRecordsAnAbsentOptionalBeforeTheSetStarts) {
  // nothing for STS comes before NAME; with flag 2 it is recorded.
  auto make = [] {
    return Rule("table", {Rule("row", {Rule("STSAOpt", {Rule("nothing")}), TokRule("NAME", "VARIABLE", "a", 1, 0)})});
  };
  const char* names[] = {"STS", "NAME"};
  for (int flag : {0, 2}) {
    APDI_ParsedPrintout p;
    reduced_rule* root = make();
    // Goes down from table to row to STSAOpt to the nothing node, to have its address for the
    // comparison below.
    node_numeration* nothing = root->firstChild()->asReducedRule()->firstChild()->asReducedRule()->firstChild();
    p.setParseTree(root, 0);
    APDI_ParamSetIterator s;
    p.connectIterator(&s);
    s.setParams(2, names);
    s.setParamFlag(0, flag);
    ASSERT_TRUE(s.next()) << "flag " << flag;
    EXPECT_STREQ("", s.getValue(0));
    EXPECT_STREQ("a", s.getValue(1));
    if (flag == 2)
      EXPECT_EQ(nothing, s.foundNode(0)) << "the nothing node itself";
    else
      EXPECT_NE(nothing, s.foundNode(0)) << "the placeholder";
  }
}

// The rule name lists both alternatives, SNT and MSG, but only MSG is in the tree. The name alone
// tells the search that SNT was not taken, so SNT gets "" and the set stays in order.
TEST_F(SetTest, EitherNodeRecordsTheAlternativeNotTaken) {
  Use(Rule("table", {Rule("row", {TokRule("NAME", "VARIABLE", "a", 1, 0),
                                  Rule("SNTAMSGAEITHER", {TokRule("MSG", "TEXT", "m", 1, 4)})})}));
  const char* names[] = {"NAME", "SNT", "MSG"};
  it.setParams(3, names);
  ASSERT_TRUE(it.next());
  EXPECT_EQ(Strings({"a", "", "m"}), Values(it));
}

// BACAOpt splits into B, C and Opt, so its single nothing node stands for both members. Indexes 1
// and 2 must then return the same node, not the placeholder.
TEST_F(SetTest, OneNothingNodeServesSeveralOptionalMembers) {
  reduced_rule* nothing = Rule("nothing");
  Use(Rule("table", {Rule("row", {TokRule("A", "VARIABLE", "a", 1, 0), Rule("BACAOpt", {nothing}),
                                  TokRule("D", "VARIABLE", "d", 1, 9)})}));
  const char* names[] = {"A", "B", "C", "D"};
  it.setParams(4, names);
  ASSERT_TRUE(it.next());
  EXPECT_EQ(Strings({"a", "", "", "d"}), Values(it));
  EXPECT_EQ(nothing, it.foundNode(1));
  EXPECT_EQ(nothing, it.foundNode(2));
}

// New names drop the found nodes but keep the position. The next match is therefore a2 and 34, not
// a1 again. Until that next() the iterator counts as restarted and getValues() may not be called.
TEST_F(SetTest, ChangingTheSetWhileOnAMatchRestartsTheSearch) {
  Use(Table());
  it.setParams(3, kRowSet);
  ASSERT_TRUE(it.next());
  const char* two[] = {"NAME", "NUM"};
  it.setParams(2, two);
  EXPECT_TRUE(it.isRestarted());
  EXPECT_EQ(nullptr, it.foundNode(0));
  ASSERT_TRUE(it.next()) << "search goes on after the old match";
  EXPECT_FALSE(it.isRestarted());
  EXPECT_EQ(Strings({"a2", "34"}), Values(it));
}

// The names are given in the reverse of their order in a row, and paramName() must return them in
// the given order.
TEST_F(SetTest, SetParamsFromCountedStrings) {
  Use(Table());
  APDI_String names[2] = {APDI_String("NUM"), APDI_String("NAME")};
  it.setParams(2, names);
  EXPECT_STREQ("NUM", it.paramName(0));
  EXPECT_STREQ("NAME", it.paramName(1));
  // NAME, the last member, completes a set on its own.
  ASSERT_TRUE(it.next());
  // NUM stands after NAME in the row, so it has not been met when the set ends and reads as "".
  EXPECT_EQ(Strings({"", "a1"}), Values(it));
}

// copyPosition() continues from the other iterator's place in the whole tree. assignPosition()
// makes the other's current node the new start and limits the search to it.
TEST_F(SetTest, CopyPositionRestartsAndAssignPositionStartsAtTheOthersNode) {
  Use(Table());
  it.setParams(3, kRowSet);
  ASSERT_TRUE(it.next());

  APDI_ParamSetIterator copy;
  copy.setParams(3, kRowSet);
  copy.copyPosition(it);
  EXPECT_TRUE(copy.isRestarted());
  EXPECT_EQ(it.currentNode(), copy.currentNode());
  // Only "it" was connected by hand. Taking over a position also connects the copy to the same
  // printout, which makes two.
  EXPECT_EQ(2, printout.connectedCount());
  ASSERT_TRUE(copy.next());
  EXPECT_EQ(Strings({"a2", "", "34"}), Values(copy));

  APDI_ParamSetIterator assigned;
  assigned.setParams(3, kRowSet);
  assigned.assignPosition(it);
  EXPECT_FALSE(assigned.isRestarted());
  EXPECT_TRUE(assigned.isReset());
  EXPECT_EQ(it.currentNode(), assigned.startNode());
  ASSERT_TRUE(assigned.next()) << "search within the other's current node";
  EXPECT_STREQ("12", assigned.getValue(2));
  // The search stops at the edge of the start node, so it ends here although rows a2 and a3 follow
  // in the tree.
  EXPECT_FALSE(assigned.next());
}

// The second argument chooses what is taken over. With 1 the names, flags and position are copied,
// so the new iterator goes on to a2 without a setParams() of its own. A value such as 5 takes no
// position and leaves the iterator unconnected, with status and reset flag at -1.
TEST_F(SetTest, CopyingConstructorTakesNamesAndPosition) {
  Use(Table());
  it.setParams(3, kRowSet);
  it.setParamFlag(1, 1);
  ASSERT_TRUE(it.next());
  APDI_ParamSetIterator byPosition(it, 1);
  EXPECT_EQ(3, byPosition.paramCount());
  EXPECT_EQ(1, byPosition.paramFlag(1));
  EXPECT_TRUE(byPosition.isRestarted());
  ASSERT_TRUE(byPosition.next());
  EXPECT_STREQ("a2", byPosition.getValue(0));

  APDI_ParamSetIterator neither(it, 5);
  EXPECT_FALSE(neither.isConnected());
  EXPECT_EQ(-1, neither.status());
  EXPECT_EQ(-1, neither.resetFlag());
}

// ADDR holds three tokens directly, so its value has several parts. complexValue() returns the
// node and makes it the start of the iterator passed in. That iterator is still before the first
// part, so next() comes before getValue().
TEST_F(SetTest, ComplexMemberOpensAComplexValueIterator) {
  reduced_rule* addr = Rule("ADDR");
  AddTok(addr, "VARIABLE", "AB", 1, 0);
  AddChar(addr, '-', 1, 2);
  AddTok(addr, "UNSIGNED", "7", 1, 3);
  Use(Rule("table", {Rule("row", {TokRule("NAME", "VARIABLE", "n", 1, 0), addr})}));
  const char* names[] = {"NAME", "ADDR"};
  it.setParams(2, names);
  ASSERT_TRUE(it.next());
  APDI_ComplexValueIterator parts;
  EXPECT_EQ(addr, it.complexValue(1, parts));
  EXPECT_EQ(addr, parts.startNode());
  EXPECT_EQ(nullptr, parts.codeTable());
  std::vector<std::string> seen;
  while (parts.next()) seen.push_back(parts.getValue());
  EXPECT_EQ(Strings({"AB", "-", "7"}), seen);
}

// ------------------------------------------------------------------ parameter iterator

// doc
//   SNT [A] ; blk [ SNT [B] , STAT [ SNT [C] ] ] ; nothing ; SNT [D]
reduced_rule* Doc() {
  return Rule("doc", {TokRule("SNT", "VARIABLE", "A", 1, 0),
                      Rule("blk", {TokRule("SNT", "VARIABLE", "B", 2, 0),
                                   Rule("STAT", {TokRule("SNT", "VARIABLE", "C", 2, 8)})}),
                      Rule("nothing"), TokRule("SNT", "VARIABLE", "D", 3, 4)});
}

// Runs the iterator to its end and so leaves it finished; callers reset it before walking again.
// With values false the rule names are collected, which shows the visited nodes themselves and not
// their joined text.
std::vector<std::string> Walk(APDI_ParamIterator& it, bool values) {
  std::vector<std::string> seen;
  while (it.next()) seen.push_back(values ? it.getValue() : it.getText());
  return seen;
}

// Nodes come parent first, then children from left to right, so B and C inside blk are met before
// D. Tokens do not appear as entries of their own.
TEST(ParamIterator, NameFilterVisitsExactlyThoseNodesInPrintoutOrder) {
  APDI_ParsedPrintout p;
  p.setParseTree(Doc(), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  it.setName("SNT");
  EXPECT_STREQ("SNT", it.name());
  EXPECT_EQ(Strings({"A", "B", "C", "D"}), Walk(it, true));
  EXPECT_TRUE(it.isDone());
  it.reset();
  // A null name removes the filter, so each rule node is visited, "nothing" included.
  it.setName(nullptr);
  EXPECT_EQ(Strings({"doc", "SNT", "blk", "SNT", "STAT", "SNT", "nothing", "SNT"}), Walk(it, false));
  it.reset();
  // With skip mode on, the walk passes over SNT, STAT and nothing, leaving only doc and blk.
  it.setSkipMode();
  EXPECT_EQ(1, it.skipMode());
  EXPECT_EQ(Strings({"doc", "blk"}), Walk(it, false));
}

TEST(ParamIterator, AnswersForTheCurrentNode) {
  APDI_ParsedPrintout p;
  reduced_rule* hex = TokRule("HX", "HEX_2", "H'0F", 4, 6);
  // Two tokens on one line with a gap between them, so that the joined value and the printed
  // layout differ.
  reduced_rule* pair = Rule("PAIR", {TokRule("L", "VARIABLE", "ab", 5, 2), TokRule("R", "VARIABLE", "cd", 5, 10)});
  p.setParseTree(Rule("doc", {hex, TokRule("U", "UNSIGNED", "12A", 4, 12), pair}), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  it.setName("HX");
  ASSERT_TRUE(it.next());
  int number = 0;
  EXPECT_TRUE(it.getNumber(number));
  EXPECT_EQ(15, number);
  EXPECT_STREQ("HEX_2", it.getType());
  APDI_TypeEnum type = APDI_TEXT;
  EXPECT_TRUE(it.getTypeEnum(type));
  EXPECT_EQ(APDI_HEX_2, type);
  int line = 0, column = 0;
  EXPECT_EQ(6, it.getPosition(line, column));
  EXPECT_EQ(4, line);

  // Changing the name does not move the iterator. The reset makes the new search start from the
  // top again.
  it.reset();
  it.setName("U");
  ASSERT_TRUE(it.next());
  EXPECT_FALSE(it.getNumber(number)) << "'12A' is not a whole number";
  EXPECT_EQ(0, number);

  it.reset();
  it.setName("PAIR");
  ASSERT_TRUE(it.next());
  // The value joins the tokens without the gap between them. The sub-printout below puts them back
  // in their columns: two spaces, "ab" in columns 2 and 3, six spaces, then "cd" from column 10.
  EXPECT_STREQ("abcd", it.getValue());
  EXPECT_STREQ("COMPLEX", it.getType());
  APDI_String s;
  it.getValueString(s);
  EXPECT_TRUE(s == "abcd");
  std::ostringstream out;
  it.getSubPrintout(out);
  EXPECT_EQ("  ab      cd\n", out.str());
  it.getSubPrintoutString(s);
  EXPECT_TRUE(s == "  ab      cd\n");
  EXPECT_EQ(2, it.getPosition(line, column));
  EXPECT_EQ(5, line);

  APDI_ComplexValueIterator parts;
  EXPECT_EQ(pair, it.complexValue(parts));
  ASSERT_TRUE(parts.next());
  EXPECT_STREQ("ab", parts.getValue());
  ASSERT_TRUE(parts.next());
  EXPECT_STREQ("cd", parts.getValue());
  EXPECT_FALSE(parts.next());
}

// Steps through every node, leaves included.
class LeafStepper : public Vexa_APDI_Iterator {
public:
  // The first call after a reset stops on the start node itself, and later calls go one node
  // deeper or onward. The reset flag has to be cleared here, otherwise each call would return to
  // the start. A null from advance() marks the end.
  bool next() override {
    currentM = isReset() ? startM : advance(currentM, 0);
    resetFlagM = 0;
    return currentM != nullptr;
  }
};

TEST(ParamIterator, CopiesAndAssignments) {
  APDI_ParsedPrintout p;
  p.setParseTree(Doc(), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  it.setName("SNT");
  ASSERT_TRUE(it.nextTimes(2));
  EXPECT_STREQ("B", it.getValue());

  // Mode 1 keeps the name and place and the wider search range, so the copy goes on from B to C.
  APDI_ParamIterator copy(it, 1);
  EXPECT_STREQ("SNT", copy.name());
  EXPECT_EQ(it.currentNode(), copy.currentNode());
  EXPECT_FALSE(copy.isReset());
  ASSERT_TRUE(copy.next());
  EXPECT_STREQ("C", copy.getValue());

  // Mode 0 keeps the name but starts a new walk at B's node, so that node is all it finds.
  APDI_ParamIterator assigned(it, 0);
  EXPECT_EQ(it.currentNode(), assigned.startNode());
  EXPECT_TRUE(assigned.isReset());
  EXPECT_EQ(Strings({"B"}), Walk(assigned, true)) << "walk stays inside the new start";

  EXPECT_EQ(3, p.connectedCount()) << "copy and assigned joined it's printout";

  // A position on a leaf is replaced by the leaf's rule node.
  LeafStepper stepper;
  // The steps are doc, the first SNT, then its token "A", so the third one stands on a leaf. A
  // parameter iterator stands on rule nodes, and so takes the parent instead.
  p.connectIterator(&stepper);
  ASSERT_TRUE(stepper.nextTimes(3));
  ASSERT_NE(nullptr, stepper.currentNode()->asTypedString());
  APDI_ParamIterator onLeaf;
  onLeaf.copyPosition(stepper);
  EXPECT_EQ(stepper.currentNode()->parent(), onLeaf.currentNode());
  // The three from above, the stepper, and onLeaf, which joined by copying the position.
  EXPECT_EQ(5, p.connectedCount());
}

// Both operators step first and return whether a node was found. Unlike the usual postfix form,
// it++ does not return the old position.
TEST(ParamIterator, OperatorFormsAndNextTimes) {
  APDI_ParsedPrintout p;
  p.setParseTree(Doc(), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  it.setName("SNT");
  EXPECT_TRUE(++it);
  EXPECT_STREQ("A", it.getValue());
  EXPECT_TRUE(it++);
  EXPECT_STREQ("B", it.getValue());
  // From B only C and D are left, so five steps cannot be made and the iterator ends up finished.
  EXPECT_FALSE(it.nextTimes(5));
  EXPECT_TRUE(it.isDone());
}

// ------------------------------------------------------------------ walking

TEST(Walk, AdvanceModesStayInsideTheStartNode) {
  // r [ a [ x , y ] , b [ z ] ] , s
  reduced_rule* a = Rule("a", {TokRule("x", "TEXT", "1", 1, 0), TokRule("y", "TEXT", "2", 1, 2)});
  reduced_rule* b = Rule("b", {TokRule("z", "TEXT", "3", 1, 4)});
  reduced_rule* r = Rule("r", {a, b});
  reduced_rule* top = Rule("top", {r, TokRule("s", "TEXT", "4", 2, 0)});
  APDI_ParsedPrintout p;
  p.setParseTree(top, 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  node_numeration* x = a->firstChild();
  node_numeration* y = x->nextSibling();
  // Mode 0 goes into the children first. Mode 1 skips the node's own subtree, going from a to b.
  // Mode 2 also skips the remaining siblings: from x it passes y and reaches b, and from b it
  // leaves r and reaches s. The node is passed in, so no next() is needed before.
  EXPECT_EQ(a, it.advance(r, 0));
  EXPECT_EQ(x, it.advance(a, 0));
  EXPECT_EQ(b, it.advance(a, 1));
  EXPECT_EQ(b, it.advance(x, 2)) << "skips y";
  EXPECT_EQ(y, it.advance(x, 1));
  EXPECT_EQ(top->lastChild(), it.advance(b, 2));
  EXPECT_EQ(nullptr, it.advance(top, 1)) << "start has no next within itself";
  EXPECT_EQ(nullptr, it.advance(top->lastChild()->asReducedRule()->firstChild(), 0));

  // Started at r, the walk ends at r's subtree.
  it.setName("r");
  ASSERT_TRUE(it.next());
  APDI_ParamIterator inner(it, 0);
  EXPECT_EQ(r, inner.startNode());
  // After the token under z the walk climbs up to look for a next node. It must stop at r,
  // although s follows r in the full tree.
  EXPECT_EQ(nullptr, inner.advance(b->firstChild()->asReducedRule()->firstChild(), 0));
  EXPECT_EQ(nullptr, inner.advance(b, 1));
  EXPECT_EQ(a, inner.nextRuleNode(r));
  EXPECT_EQ(x, inner.nextRuleNode(a));
  // Going on from y meets its token first. nextRuleNode() passes over it and returns b, where
  // advance() in mode 0 would stop at the token.
  EXPECT_EQ(b, inner.nextRuleNode(y)) << "leaves passed over";
  EXPECT_EQ(b->firstChild(), inner.nextRuleNode(b));
  EXPECT_EQ(nullptr, inner.nextRuleNode(b->firstChild()));
}

TEST(Walk, AssignFromANodeOnALeafStartsAtItsParent) {
  reduced_rule* v = Rule("VAL", {TokRule("a", "TEXT", "1", 1, 0)});
  // Adds a token directly under VAL, without a rule of its own, so the second step over the parts
  // stands on a leaf.
  AddTok(v, "TEXT", "2", 1, 2);
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("doc", {v}), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  it.setName("VAL");
  ASSERT_TRUE(it.next());
  APDI_ComplexValueIterator parts;
  it.complexValue(parts);
  ASSERT_TRUE(parts.next());
  ASSERT_TRUE(parts.next());
  ASSERT_NE(nullptr, parts.currentNode()->asTypedString());
  APDI_ParamIterator from;
  from.assign(parts);
  EXPECT_EQ(v, from.startNode());
  EXPECT_TRUE(from.isConnected());
  // From an iterator at the end: disconnected.
  EXPECT_FALSE(parts.next());
  // A finished iterator has no current node to start from, so the assignment also drops the
  // connection made above.
  from.assign(parts);
  EXPECT_FALSE(from.isConnected());
  EXPECT_EQ(nullptr, from.startNode());
}

TEST(Walk, GetTextNamesTheCurrentRule) {
  APDI_ParsedPrintout p;
  p.setParseTree(Doc(), 0);
  APDI_ParamIterator it;
  p.connectIterator(&it);
  // With no name set, the first step stops on the root itself.
  ASSERT_TRUE(it.next());
  EXPECT_STREQ("doc", it.getText());
}

// ------------------------------------------------------------------ complex values

const APDI_CodeEntry kUnitCodes[] = {{"AB", 1}, {"xy", 42}};
const APDI_CodeEntry kPartCodes[] = {{"x", 7}};
// Groups are chosen by rule name and then searched by text. "xy" is listed under ADDR but not
// under part, so a lookup in the wrong group would show up as 42. The counts must match the
// arrays.
const APDI_CodeGroup kGroups[] = {{"ADDR", kUnitCodes, 2}, {"part", kPartCodes, 1}};
const APDI_CodeTable kTable = {kGroups, 2};

// ADDR [ AB , '-' , part [ x , y ] , Clm0003 [ zz ] , nothing , NUM [ 7 ] ]
reduced_rule* Addr() {
  reduced_rule* addr = Rule("ADDR");
  AddTok(addr, "VARIABLE", "AB", 1, 0);
  AddChar(addr, '-', 1, 2);
  addr->appendChild(Rule("part", {TokRule("X", "VARIABLE", "x", 1, 3), TokRule("Y", "VARIABLE", "y", 1, 4)}));
  addr->appendChild(TokRule("Clm0003", "TEXT", "zz", 1, 5));
  addr->appendChild(Rule("nothing"));
  addr->appendChild(TokRule("NUM", "UNSIGNED", "7", 1, 8));
  return addr;
}

// Of ADDR's six children only four are parts. The Clm0003 rule with its "zz" and the nothing node
// are left out, and part is returned once as "xy" without its X and Y being visited.
TEST(ComplexValue, WalksPartsPassingOverMarkersAndSmallLetterSubtrees) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("doc", {Addr()}), 0);
  APDI_ParamIterator param;
  p.connectIterator(&param);
  param.setName("ADDR");
  ASSERT_TRUE(param.next());
  APDI_ComplexValueIterator parts;
  param.complexValue(parts);
  parts.setCodeTable(&kTable);

  struct Part {
    const char* value;
    const char* type;
    APDI_TypeEnum typeEnum;
    bool hasCode;
    int code;
  } expected[] = {
      {"AB", "VARIABLE", APDI_VARIABLE, true, 1},
      {"-", "CHARACTER", APDI_CHARACTER, false, 0},
      {"xy", "COMPLEX", APDI_COMPLEX, false, 0},  // group "part" has no "xy"
      {"7", "UNSIGNED", APDI_UNSIGNED, false, 0},
  };
  // A simple part is looked up in the group of the start node, so "AB" finds 1 under ADDR. The
  // complex part is looked up under its own name, part, which has no "xy". The code is compared
  // only when one was found.
  for (const Part& e : expected) {
    ASSERT_TRUE(parts.next()) << e.value;
    EXPECT_STREQ(e.value, parts.getValue()) << e.value;
    EXPECT_STREQ(e.type, parts.getType()) << e.value;
    APDI_TypeEnum t = APDI_TEXT;
    EXPECT_TRUE(parts.getTypeEnum(t)) << e.value;
    EXPECT_EQ(e.typeEnum, t) << e.value;
    int code = -1;
    EXPECT_EQ(e.hasCode, parts.lookupCode(code)) << e.value;
    if (e.hasCode) {
      EXPECT_EQ(e.code, code) << e.value;
    }
  }
  // The iterator still stands on the last part, NUM, so its number is 7 and its column is 8.
  int number = 0;
  EXPECT_TRUE(parts.getNumber(number));
  EXPECT_EQ(7, number);
  int line = 0, column = 0;
  EXPECT_EQ(8, parts.getPosition(line, column));
  EXPECT_FALSE(parts.next());
  EXPECT_TRUE(parts.isDone());

  parts.reset();
  ASSERT_TRUE(parts.next());
  EXPECT_STREQ("AB", parts.getValue()) << "reset walks from the start again";
}

TEST(ComplexValue, NestedPartGetsTheCodeTable) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("doc", {Addr()}), 0);
  APDI_ParamIterator param;
  p.connectIterator(&param);
  param.setName("ADDR");
  ASSERT_TRUE(param.next());
  APDI_ComplexValueIterator parts;
  param.complexValue(parts);
  parts.setCodeTable(&kTable);
  // The third part after "AB" and "-" is the nested rule.
  ASSERT_TRUE(parts.nextTimes(3));
  EXPECT_STREQ("part", parts.getText());
  APDI_ComplexValueIterator inner;
  // The inner iterator takes over the code table and starts at part. Its lookups then use that
  // group, which is why "x" gives 7 although ADDR has no such entry.
  parts.complexValue(inner);
  EXPECT_EQ(&kTable, inner.codeTable());
  ASSERT_TRUE(inner.next());
  EXPECT_STREQ("x", inner.getValue());
  int code = 0;
  EXPECT_TRUE(inner.lookupCode(code)) << "group of the start node for a leaf";
  EXPECT_EQ(7, code);
  ASSERT_TRUE(inner.next());
  EXPECT_STREQ("y", inner.getValue());
  EXPECT_FALSE(inner.lookupCode(code));
  EXPECT_FALSE(inner.next());
}

TEST(ComplexValue, NoCodeTableGivesNoCode) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("doc", {Addr()}), 0);
  APDI_ParamIterator param;
  p.connectIterator(&param);
  param.setName("ADDR");
  ASSERT_TRUE(param.next());
  APDI_ComplexValueIterator parts;
  param.complexValue(parts);
  ASSERT_TRUE(parts.next());
  int code = 5;
  // "AB" would have code 1 with a table set. Having no table is a plain false and not a broken
  // contract, unlike an unconnected iterator (see ComplexCodeUnconnected).
  EXPECT_FALSE(parts.lookupCode(code));
}

// ------------------------------------------------------------------ contract

struct Fixture {
  // Comes before the iterators so that it outlives them when the members are destroyed.
  APDI_ParsedPrintout printout;
  APDI_ParamSetIterator set;
  APDI_ParamIterator param;
  // Connects both iterators to one printout. Only the set iterator gets its names, and both stay
  // before their first next(), so a case can break its contract at once or step first.
  Fixture() {
    printout.setParseTree(Table(), 0);
    printout.connectIterator(&set);
    printout.connectIterator(&param);
    set.setParams(3, kRowSet);
  }
};

// This and the functions below each break one precondition with their last call. The steps before
// it must be valid, or another check would fail first.
void ValueRightAfterConnect() {
  Fixture f;
  f.set.getValue(0);
}
void ValueAfterLastNext() {
  Fixture f;
  while (f.set.next()) {
  }
  f.set.getValue(0);
}
// Three names make 0 to 2 the valid indexes, so 3 is the first one outside.
void ValueIndexEqualToCount() {
  Fixture f;
  f.set.next();
  f.set.getValue(3);
}
// Setting even the same names again drops the match, so there are no values until the next next().
void ValuesWhenRestarted() {
  Fixture f;
  f.set.next();
  f.set.setParams(3, kRowSet);
  f.set.getValues();
}
void NumberOfVariable() {
  Fixture f;
  f.set.next();
  int n;
  f.set.getNumber(0, n);
}
void NumberRightAfterConnect() {
  Fixture f;
  int n;
  f.set.getNumber(0, n);
}
void SetOfNoParams() {
  APDI_ParamSetIterator s;
  s.setParams(0, kRowSet);
}
// The first name is valid, so the check has to look at later entries too.
void SetWithNullName() {
  APDI_ParamSetIterator s;
  const char* names[] = {"A", nullptr};
  s.setParams(2, names);
}
void SetWithEmptyName() {
  APDI_ParamSetIterator s;
  const char* names[] = {"A", ""};
  s.setParams(2, names);
}
void FlagOutOfRange() {
  Fixture f;
  f.set.setParamFlag(3, 1);
}
// The names are set, which leaves the missing connection as the only broken rule.
void SetNextUnconnected() {
  APDI_ParamSetIterator s;
  s.setParams(3, kRowSet);
  s.next();
}
// Uses an iterator of its own because the one in the fixture already has names.
void SetNextWithoutParams() {
  Fixture f;
  APDI_ParamSetIterator s;
  f.printout.connectIterator(&s);
  s.next();
}
void SetNextWhenDone() {
  Fixture f;
  while (f.set.next()) {
  }
  f.set.next();
}
void SetComplexOfSimple() {
  Fixture f;
  f.set.next();
  APDI_ComplexValueIterator c;
  f.set.complexValue(0, c);
}
// The second match is row a2, whose STS is absent. This fails on a different condition than a
// simple value does.
void SetComplexOfAbsent() {
  Fixture f;
  f.set.nextTimes(2);
  APDI_ComplexValueIterator c;
  f.set.complexValue(1, c);
}
void TextRightAfterConnect() {
  Fixture f;
  f.param.getText();
}
void ParamValueAfterEnd() {
  Fixture f;
  while (f.param.next()) {
  }
  f.param.getValue();
}
void ParamNextUnconnected() {
  APDI_ParamIterator it;
  it.next();
}
void ParamNumberOfVariable() {
  Fixture f;
  f.param.setName("NAME");
  f.param.next();
  int n;
  f.param.getNumber(n);
}
void ParamComplexOfSimple() {
  Fixture f;
  f.param.setName("NUM");
  f.param.next();
  APDI_ComplexValueIterator c;
  f.param.complexValue(c);
}
void ParamSubPrintoutReset() {
  Fixture f;
  std::ostringstream out;
  f.param.getSubPrintout(out);
}
void ComplexNextUnconnected() {
  APDI_ComplexValueIterator c;
  c.next();
}
void ComplexCodeUnconnected() {
  APDI_ComplexValueIterator c;
  int code;
  c.lookupCode(code);
}
// The row has several parts, so complexValue() itself is valid. The new iterator is still before
// its first part, which is what getValue() rejects.
void ComplexValueReset() {
  Fixture f;
  f.param.setName("row");
  f.param.next();
  APDI_ComplexValueIterator c;
  f.param.complexValue(c);
  c.getValue();
}
void ConnectNull() {
  APDI_ParamIterator it;
  it.connect(nullptr);
}

// Each entry gives a name, the function, and the source file and condition expected to fail. The
// conditions are spelled with differing spaces, as in "!isReset ( )" and "!isReset()", so keep
// them exactly. A new function needs an entry here, since this table is the only place that refers
// to them.
const ChildCase kCases[] = {
    {"ValueRightAfterConnect", ValueRightAfterConnect, "iterators.cpp", "!isReset ( )"},
    {"ValueAfterLastNext", ValueAfterLastNext, "iterators.cpp", "!isDone ( )"},
    {"ValueIndexEqualToCount", ValueIndexEqualToCount, "iterators.cpp", "index < myParamSetSize"},
    {"ValuesWhenRestarted", ValuesWhenRestarted, "iterators.cpp", "!myIsRestarted"},
    {"NumberOfVariable", NumberOfVariable, "iterators.cpp",
     "typeEnum == APDI_UNSIGNED || strncmp(typeString, \"HEX_\", 4) == 0"},
    {"NumberRightAfterConnect", NumberRightAfterConnect, "iterators.cpp", "!isReset()"},
    {"SetOfNoParams", SetOfNoParams, "iterators.cpp", "theNumberOfParams > 0"},
    {"SetWithNullName", SetWithNullName, "iterators.cpp", "theParamSet[i] != 0"},
    {"SetWithEmptyName", SetWithEmptyName, "iterators.cpp", "theParamSet[i][0] != '\\0'"},
    {"FlagOutOfRange", FlagOutOfRange, "iterators.cpp", "theIndex < myParamSetSize"},
    {"SetNextUnconnected", SetNextUnconnected, "iterators.cpp", "isConnected()"},
    {"SetNextWithoutParams", SetNextWithoutParams, "iterators.cpp", "myParamSetSize > 0"},
    {"SetNextWhenDone", SetNextWhenDone, "iterators.cpp", "!isDone ( )"},
    {"SetComplexOfSimple", SetComplexOfSimple, "iterators.cpp", "typeEnum == APDI_COMPLEX"},
    {"SetComplexOfAbsent", SetComplexOfAbsent, "iterators.cpp", "dataTypeOk"},
    {"TextRightAfterConnect", TextRightAfterConnect, "iterators.cpp", "!isReset ( )"},
    {"ParamValueAfterEnd", ParamValueAfterEnd, "iterators.cpp", "!isDone ( )"},
    {"ParamNextUnconnected", ParamNextUnconnected, "iterators.cpp", "isConnected()"},
    {"ParamNumberOfVariable", ParamNumberOfVariable, "iterators.cpp",
     "typeEnum == APDI_UNSIGNED || strncmp(typeString, \"HEX_\", 4) == 0"},
    {"ParamComplexOfSimple", ParamComplexOfSimple, "iterators.cpp", "typeEnum == APDI_COMPLEX"},
    {"ParamSubPrintoutReset", ParamSubPrintoutReset, "iterators.cpp", "!isReset ( )"},
    {"ComplexNextUnconnected", ComplexNextUnconnected, "iterators.cpp", "isConnected()"},
    {"ComplexCodeUnconnected", ComplexCodeUnconnected, "iterators.cpp", "isConnected()"},
    {"ComplexValueReset", ComplexValueReset, "iterators.cpp", "!isReset ( )"},
    {"ConnectNull", ConnectNull, "iterators.cpp", "thePrintout != 0"},
};

PX_CONTRACT_CASES(Iterators, kCases);

}  // namespace

// Receives the same table as the macro above, together with the command line, so both work from
// one list of cases.
int main(int argc, char** argv) { return RunContractTestMain(argc, argv, kCases); }
