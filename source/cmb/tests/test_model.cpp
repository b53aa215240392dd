// The grammar model: loads of the fixture files with their tree, help
// texts and parent links, failed loads, the help table's growth, the kind
// queries and the kind names.
#include <errno.h>
#include <gtest/gtest.h>

#include "cmbtest.h"

using namespace cmbtest;

namespace {

// Each test builds a command_expression, either by loading a small grammar file or by calling
// constructors directly, and checks what its getters report afterwards. The load tests check the
// status, name, version, description and tree together, because a failed load must leave them all
// empty. Node counts from Live() are compared before and after a command's lifetime to prove that
// its destructor frees the tree. The last two tests need no files: one fills the help table past
// its first size, the other runs one node of each kind through the type queries.
TEST(Model, EveryNodeKindInFileOrderAndDecoded) {
  // Taken before the inner scope opens, so the command's destructor has run by the time the last
  // check compares against it.
  int before = Live();
  {
    TCountingCommand cmd;
    ASSERT_EQ(cmd.load("pcm\\full.pcm"), command_expression::success);
    EXPECT_STREQ(cmd.getName(), "FULL");
    EXPECT_EQ(cmd.getVersion(), 12);
    EXPECT_STREQ(cmd.getDescription(), "Full grammar of every node kind");
    std::string bad;
    EXPECT_EQ(Dump(cmd.getRoot(), &cmd, bad),
              "sequence_exp("
              "alternation_exp?("
              "atLeastOne_exp(parameter_exp PP(paraAtLeast1(promptedExpr(literal KEY,parameter_exp FLAG)))),"
              "sequence_exp?(parameter_exp HP(hyphenList HL &&(literal K2,literal K1)),"
              "parameter_exp NP(numeral NUM range 1 -5..99 default 1 7 && listOptional))),"
              "parameter_exp? QN(alphanumeric NAME quoted && listOptional),"
              "parameter_exp LIT(alternative(literal A_XY,literal X&Y,literal N_AB_N,literal 12)))");
    EXPECT_EQ(bad, "");
    EXPECT_EQ(cmd.getParent(), nullptr);
    // The dump above names 23 nodes, from the outer sequence_exp to literal 12, so the command
    // itself adds nothing to this difference.
    EXPECT_EQ(Live() - before, 23);
  }
  EXPECT_EQ(Live(), before) << "every node is deleted with the command";
}

TEST(Model, NoParametersHasNoRoot) {
  command_expression cmd;
  // A command that has not been loaded has a status of its own, distinct from success and from the
  // failures.
  EXPECT_EQ(cmd.getStatus(), command_expression::uninitialized);
  ASSERT_EQ(cmd.load("pcm\\noparams.pcm"), command_expression::success);
  EXPECT_STREQ(cmd.getName(), "ABC");
  EXPECT_EQ(cmd.getVersion(), 3);
  EXPECT_STREQ(cmd.getDescription(), "List the things");
  // A null root is a valid result of a successful load, so the status tells whether a load worked,
  // not the root.
  EXPECT_EQ(cmd.getRoot(), nullptr);
  EXPECT_STREQ(rttiVis::instance()->typeName(cmd), "command_expression");
}

TEST(Model, HelpTextsFromCrLfFile) {
  command_expression cmd;
  ASSERT_EQ(cmd.load("pcm\\helped.pcm"), command_expression::success);
  EXPECT_STREQ(cmd.getName(), "SET");
  EXPECT_STREQ(cmd.getDescription(), "Set the line mode");
  ASSERT_EQ(cmd.getHelpCount(), 3);
  EXPECT_STREQ(cmd.getHelpName(0), "MODE");
  // The two lines are joined by a bare \n; no carriage return from the CR LF file may remain in
  // the text.
  EXPECT_STREQ(cmd.getHelpText(0), "First line\nsecond line");
  EXPECT_STREQ(cmd.getHelpName(1), "EMPTY");
  // A help entry without text yields an empty string, not a null pointer.
  EXPECT_STREQ(cmd.getHelpText(1), "");
  sequence_exp* top = cmd.getRoot()->asSequenceExp();
  ASSERT_NE(top, nullptr);
  // Children stand in reverse file order: MODE, then PAR.
  parameter_exp* mode = top->getHead()->asParameterExp();
  parameter_exp* par = top->getHead()->getNext()->asParameterExp();
  ASSERT_TRUE(mode && par);
  EXPECT_STREQ(mode->getName(), "MODE");
  // EXPECT_EQ on two char pointers compares addresses, so an equal copy of the text would fail
  // here.
  EXPECT_EQ(mode->getHelpText(), cmd.getHelpText(0)) << "points into the command's table";
  EXPECT_STREQ(par->getHelpText(), "On or off");
}

TEST(Model, FailedLoadsKeepNothing) {
  std::string dir = NewTestFolder("cmbmodel");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(WriteFile(dir + "\\plain.txt", "not a folder"));
  // The file holds a name, a version of 5 and a description, yet its row expects null, 0 and null:
  // nothing from a file with a syntax error may show through the getters.
  ASSERT_TRUE(WriteFile(dir + "\\broken.pcm", "#@PCM\nliteral A\ncommand_expression BRK 5\nBroken\n"));
  struct {
    std::string path;
    // An error of -1 stands for some nonzero error number, used where the exact value is not
    // pinned down; 0 means that the file itself could be read.
    int status, error;
  } rows[] = {
      {dir + "\\missing.pcm", command_expression::fileNotFound, ENOENT},
      {dir + "\\nofolder\\x.pcm", command_expression::fileNotFound, ENOENT},
      {dir + "\\plain.txt\\x.pcm", command_expression::fileNotFound, ENOTDIR},
      {dir, command_expression::openFailed, -1},
      {dir + "\\broken.pcm", command_expression::syntaxError, 0},
  };
  for (auto& row : rows) {
    // A fresh command for each row keeps one row's status and error number from hiding a missing
    // update in the next.
    command_expression cmd;
    EXPECT_EQ(cmd.load(row.path.c_str()), row.status) << row.path;
    EXPECT_EQ(cmd.getStatus(), row.status) << row.path;
    if (row.error >= 0) EXPECT_EQ(cmd.getErrorNumber(), row.error) << row.path;
    else EXPECT_NE(cmd.getErrorNumber(), 0) << row.path;
    EXPECT_EQ(cmd.getName(), nullptr) << row.path;
    EXPECT_EQ(cmd.getDescription(), nullptr) << row.path;
    EXPECT_EQ(cmd.getVersion(), 0) << row.path;
    EXPECT_EQ(cmd.getRoot(), nullptr) << row.path;
    EXPECT_EQ(cmd.getCloseFailed(), 0) << row.path;
  }
}

// The table starts with room for 50 entries, so the 51st forces one growth to 100, and the entries
// added before it must survive the move.
TEST(Model, HelpTableGrowsByFifty) {
  command_expression cmd;
  EXPECT_EQ(cmd.getHelpCapacity(), 50);
  for (int i = 0; i < 51; ++i) {
    // This string and the text built from it die with each pass. The second loop can read them
    // back only if the table keeps its own copies.
    std::string n = "N" + std::to_string(i);
    cmd.addHelp(n.c_str(), ("text " + n).c_str());
  }
  EXPECT_EQ(cmd.getHelpCapacity(), 100);
  EXPECT_EQ(cmd.getHelpCount(), 51);
  for (int i = 0; i < 51; ++i) {
    EXPECT_EQ(cmd.getHelpName(i), "N" + std::to_string(i));
    EXPECT_EQ(cmd.getHelpText(i), "text N" + std::to_string(i));
  }
}

TEST(Model, KindQueriesAndNames) {
  literal* a = new literal("A");
  struct Row {
    parseTreeNode* node;
    int kind;
    const char* name;
    bool isExpression, isArg;
  };
  // Declared ahead of the rows because one of them holds its address.
  command_expression cmd;
  // Each row's node is free-standing; the lists and arguments own the
  // literals they are given.
  Row rows[] = {
      {new parameter_exp("P", nullptr, false), 0, "parameter_exp", true, false},
      {new sequence_exp(new parameter_exp("P", nullptr, false), false), 1, "sequence_exp", true, false},
      {new atLeastOne_exp(new parameter_exp("P", nullptr, false)), 2, "atLeastOne_exp", true, false},
      {new promptedExpr(new literal("K"), new parameter_exp("P", nullptr, false)), 3, "promptedExpr", false, true},
      {new alphanumeric("X", 0, 0, 0), 4, "alphanumeric", false, true},
      {new hyphenList("H", new literal("A")), 5, "hyphenList", false, true},
      {new numeral("N", 0, 0, 0, 0, 0, 0, 0), 6, "numeral", false, true},
      {new alternative(new literal("A")), 7, "alternative", false, true},
      {a, 8, "literal", false, true},
      {new paraAtLeast1(new literal("A")), 9, "paraAtLeast1", false, true},
      {&cmd, 10, "command_expression", false, false},
      {new alternation_exp(new parameter_exp("P", nullptr, false), true), 11, "alternation_exp", true, false},
  };
  for (Row& row : rows) {
    // The same node seen through a const pointer selects the const overloads, which must agree
    // with the others.
    const parseTreeNode* constant = row.node;
    EXPECT_EQ(row.node->getKind(), row.kind) << row.name;
    EXPECT_STREQ(rttiVis::instance()->typeName(*row.node), row.name);
    EXPECT_EQ(row.node->asExpression() != nullptr, row.isExpression) << row.name;
    EXPECT_EQ(constant->asExpression() != nullptr, row.isExpression) << row.name;
    EXPECT_EQ(row.node->asParamArg() != nullptr, row.isArg) << row.name;
    EXPECT_EQ(constant->asParamArg() != nullptr, row.isArg) << row.name;
    // A kind-specific query gives a pointer for its own kind and null for the rest, so each of
    // these checks is tied to one kind number.
    EXPECT_EQ(row.node->asCommandExpression() != nullptr, row.kind == 10) << row.name;
    EXPECT_EQ(row.node->asLiteral() != nullptr, row.kind == 8) << row.name;
    EXPECT_EQ(row.node->asParaAtLeast1() != nullptr, row.kind == 9) << row.name;
    EXPECT_EQ(row.node->asPromptedExpr() != nullptr, row.kind == 3) << row.name;
    EXPECT_EQ(row.node->asHyphenList() != nullptr, row.kind == 5) << row.name;
    EXPECT_EQ(row.node->getParent(), nullptr) << row.name;
  }
  // The command lives on the stack and must not be deleted. Deleting the other nodes also frees
  // the children they own, which is why no row lists a nested node a second time.
  for (Row& row : rows)
    if (row.node != &cmd) delete row.node;
}

}  // namespace
