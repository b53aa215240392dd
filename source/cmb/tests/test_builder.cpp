// The ".pcm" reader: every message of a broken file (with the status, the
// message on the sink and no node left over), the help-name preference,
// the pending-node limit, and a seeded run of mutated fixture files.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cmbtest.h"

using namespace cmbtest;

namespace {

// Feeds whole grammar files to the process-wide builder and checks the status, the tree, the
// messages and the nodes left alive. The fixture writes each text to a file, loads it into a new
// counting command and collects what the builder reports. Tables of rows join these constants with
// the lines under test: the header first, node lines next, the command line and its description
// last. The final test replaces handwritten rows with random edits of fixture files and asks only
// that each load ends in one of two ways.
const std::string P = "#@PCM\n";
// Two lines that belong together: the command line with its name and version, then the
// description. A row that puts anything after them is refused.
const std::string C = "command_expression ABC 1\nDesc\n";
const std::string X = "parameter_exp P pop:0\n";  // an expression node
const std::string A = "literal A\n";               // an argument node

class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = NewTestFolder("cmbbuild");
    ASSERT_FALSE(dir.empty());
    CMB_builder::instance()->setMessageSink(&messages);
  }
  // The builder outlives the fixture, so it must not keep a pointer to messages, which is
  // destroyed with the fixture.
  void TearDown() override { CMB_builder::instance()->setMessageSink(nullptr); }

  // Loads text from a file; the status. The command is deleted after, so
  // any node the build left behind shows in Live().
  int Load(const std::string& text, std::unique_ptr<TCountingCommand>* keep = nullptr) {
    std::string path = dir + "\\case.pcm";
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and Load returns an
    // int.
    EXPECT_TRUE(WriteFile(path, text));
    // Cleared before each load, so that the text and count seen afterwards belong to this file
    // alone.
    messages.all.clear();
    messages.count = 0;
    // A new command each time, since load requires one that is still uninitialized.
    std::unique_ptr<TCountingCommand> cmd(new TCountingCommand);
    int status = cmd->load(path.c_str());
    // Moving into keep deletes the command it held before. Without keep, cmd is deleted on return,
    // before the caller looks at Live().
    if (keep) *keep = std::move(cmd);
    return status;
  }

  std::string dir;
  TMessages messages;
};

TEST_F(Builder, EveryMessageOfABrokenFile) {
  // Names just over a limit. WellFormedEdges accepts 30 letters between Q_ and _Q, and here 31 are
  // refused, with the message quoting the whole word including its marks. For N_ and _N the
  // message quotes the name without marks: a 1 and thirty 2s, again 31 characters.
  const std::string L49(49, 'L'), N31(31, 'n'), Q31 = "Q_" + std::string(31, 'q') + "_Q";
  struct {
    std::string text, message;
  } rows[] = {
      {"#@PCM \n" + A + C, "this is not a PCM file"},
      {"#@PCM", "this is not a PCM file"},
      {"", "this is not a PCM file"},
      {P, "expected more tokens"},
      {P + A, "expected more tokens"},
      {P + "\n" + C, "expected more tokens"},
      {P + "#@HELP\n", "expected more tokens"},
      {P + "#@HELP\n \n", "expected a parameter name"},
      {P + "#@HELP\nPAR text\nline\n", "expected more tokens"},
      {P + "#@HELP\nPAR\n#@END\n", "expected more tokens"},
      {P + "#@HELP\n#@HEND\n", "expected more tokens"},
      {P + "frob x\n" + C, "unknown token: frob"},
      {P + "Literal A\n" + C, "unknown token: Literal"},
      {P + "literal\n" + C, "a literal with no name"},
      {P + "literal " + L49 + "\n" + C, "a literal with a too long name: " + L49},
      {P + "literal N_1" + std::string(30, '2') + "_N\n" + C, "a literal with a too long name: 1" + std::string(30, '2')},
      {P + "numeral\n" + C, "a numeral with no name"},
      {P + "numeral " + N31 + " 0 0\n" + C, "a numeral with a too long name: " + N31},
      {P + "numeral X\n" + C, "range applicable not specified for numeral"},
      {P + "numeral X 1\n" + C, "range from not specified for numeral"},
      {P + "numeral X 1 2\n" + C, "range to not specified for numeral"},
      {P + "numeral X 0\n" + C, "default applicable not specified for numeral"},
      {P + "numeral X 0 1\n" + C, "default value not specified for numeral"},
      {P + "numeral X 0 0 && bogus\n" + C, "expected listOptional not bogus"},
      {P + "alphanumeric\n" + C, "expected a name for alphanumeric"},
      {P + "alphanumeric " + Q31 + "\n" + C, "an alphanumeric with a too long name: " + Q31},
      {P + "alphanumeric " + N31 + "\n" + C, "an alphanumeric with a too long name: " + N31},
      {P + "alphanumeric X bogus\n" + C, "expected listOptional not bogus"},
      {P + "hyphenList H pop:1\n" + C, "a hyphenList with no arguments"},
      {P + X + "hyphenList H pop:1\n" + C, "a hyphenList with no arguments"},
      {P + A + "hyphenList\n" + C, "a hyphenList with no name"},
      {P + A + "hyphenList " + N31 + " pop:1\n" + C, "a hyphenList with a too long name: " + N31},
      {P + A + "hyphenList H\n" + C, "expected pop in hyphenList"},
      {P + A + "hyphenList H top:1\n" + C, "expected pop in hyphenList, not top"},
      {P + A + "hyphenList H pop:\n" + C, "expected a number after pop: in hyphenList "},
      {P + A + "hyphenList H pop:2\n" + C, "a hyphenList with too few arguments"},
      {P + A + "hyphenList H pop:1 zz\n" + C, "expected &&, not zz"},
      {P + "alternative pop:1\n" + C, "an alternative with no arguments"},
      {P + X + "alternative pop:1\n" + C, "an alternative with an unvalid argument"},
      {P + A + "alternative\n" + C, "expected a pop in alternative"},
      {P + A + "alternative top:1\n" + C, "expected pop, not top"},
      {P + A + "alternative pop:\n" + C, "expected a number after pop: in alternative"},
      {P + A + "alternative pop:2\n" + C, "an alternative with too few arguments"},
      {P + X + A + "alternative pop:2\n" + C, "an alternative with an unvalid argument"},
      {P + A + "alternative pop:0\n" + C, "an alternative with too few arguments"},
      {P + "paraAtLeast1 pop:1\n" + C, "a paraAtLeast1 with no arguments"},
      {P + A + "paraAtLeast1\n" + C, "expected pop in paraAtLeast1"},
      {P + A + "paraAtLeast1 top:1\n" + C, "expected pop in paraAtLeast1, not top"},
      {P + A + "paraAtLeast1 pop:\n" + C, "no integer after pop: in paraAtLeast1"},
      {P + A + "paraAtLeast1 pop:2\n" + C, "a paraAtLeast1 with too few arguments"},
      {P + "promptedExpr\n" + C, "a prompted expression with no keyword"},
      {P + X + "alphanumeric K\npromptedExpr\n" + C, "a prompted expression with no keyword"},
      {P + A + "promptedExpr\n" + C, "a prompted expression with no expression"},
      {P + "parameter_exp\n" + C, "a parameter expression with no name"},
      {P + "parameter_exp " + N31 + " pop:0\n" + C, "a parameter_exp with a too long name: " + N31},
      {P + "parameter_exp P\n" + C, "a parameter expression with no pop"},
      {P + "parameter_exp P top:0\n" + C, "expected pop, not top"},
      {P + "parameter_exp P  pop:0\n" + C, "expected pop, not  pop"},
      {P + "parameter_exp P pop:\n" + C, "no integer after pop: in parameter_exp"},
      {P + "parameter_exp P pop:1\n" + C, "expected an argument in parameter_exp"},
      {P + X + "parameter_exp Q pop:1\n" + C, "expected an argument in parameter_exp"},
      {P + "parameter_exp P pop:2\n" + C, "expected 0, not 2"},
      {P + "parameter_exp P pop:0 bogus\n" + C, "expected optional, not bogus"},
      {P + "sequence_exp pop:1\n" + C, "a sequence_exp with no expression"},
      {P + X + "sequence_exp\n" + C, "a sequence_exp with no pop"},
      {P + X + "sequence_exp top:1\n" + C, "expected pop in sequence_exp, not top"},
      {P + X + "sequence_exp pop:\n" + C, "expected a number after pop in sequence_exp"},
      {P + X + "sequence_exp pop:1 bogus\n" + C, "expected optional, not bogus"},
      {P + X + "sequence_exp pop:2\n" + C, "a sequence_exp with too few expressions"},
      {P + A + X + "sequence_exp pop:2\n" + C, "a sequence_exp with too few expressions"},
      {P + "atLeastOne_exp pop:1\n" + C, "an atLeastOne_exp with no expressions"},
      {P + X + "atLeastOne_exp\n" + C, "expected pop in atLeastOne expression"},
      {P + X + "atLeastOne_exp top:1\n" + C, "expected popin atLeastOne expression, not top"},
      {P + X + "atLeastOne_exp pop:\n" + C, "expected a number after pop, in atLeastOne expression"},
      {P + X + "atLeastOne_exp pop:2\n" + C, "an atLeastOne_exp with too few expressions"},
      {P + X + "atLeastOne_exp pop:1 optional\n" + C, "unexpected token optional"},
      {P + "alternation_exp pop:1\n" + C, "an alternation_exp with no expression"},
      {P + X + "alternation_exp\n" + C, "an alternation_exp with no pop"},
      {P + X + "alternation_exp top:1\n" + C, "expected pop in alternation_exp, not top"},
      {P + X + "alternation_exp pop:\n" + C, "expected a number after pop: in alternation_exp"},
      {P + A + "alternation_exp pop:1\n" + C, "an alternation_exp with no expression"},
      {P + X + "alternation_exp pop:1 bogus\n" + C, "expected optional, not bogus"},
      {P + X + "alternation_exp pop:2\n" + C, "an alternation_exp with too few expressions"},
      {P + "command_expression ABC 1\n", "Expected a COD name"},
      {P + "command_expression ABC 1\n\n", "Expected a COD name"},
      {P + "command_expression\nDesc\n", "the command has no name"},
      {P + "command_expression ABCDEFGHIJK 1\nDesc\n", "the command name is too long"},
      {P + "command_expression ABC\nDesc\n", "the command has no version number"},
      {P + "command_expression ABC 0\nDesc\n", "the command has no version number"},
      {P + "command_expression ABC V2\nDesc\n", "the command has no version number"},
      {P + A + C, "found literal when expecting an expression"},
      {P + X + A + "hyphenList H pop:1\n" + C, "found hyphenList when expecting an expression"},
      {P + X + X + C, "too many tokens"},
      {P + X + X + X + "sequence_exp pop:2\n" + C, "too many tokens"},
      {P + C + "\n", "no more tokens expected after the COD name"},
      {P + C + A, "no more tokens expected after the COD name"},
      {P + "command_expression ABC 1\n" + std::string(201, 'd') + "\n", "no more tokens expected after the COD name"},
      {P + "#@HELP\nOTHER\ntext\n#@END\n#@HEND\n" + X + C, "Could not find help texts for all parameters"},
  };
  // Compared with the count at the start instead of zero, so nodes that live elsewhere would not
  // disturb the check.
  int before = Live();
  for (auto& row : rows) {
    // The rows share the same assertions, so a failure needs the file's text to show which row it
    // came from.
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Load(row.text), command_expression::syntaxError);
    // A broken file is reported once: the build stops at the first error instead of collecting
    // more.
    EXPECT_EQ(messages.count, 1);
    // The rows hold the messages without the closing exclamation mark, which is added here.
    EXPECT_EQ(messages.all, row.message + "!");
    EXPECT_EQ(CMB_builder::instance()->getLastMessage(), row.message + "!");
    // The command is already deleted at this point, so a higher count means nodes that neither the
    // command nor the builder freed.
    EXPECT_EQ(Live(), before) << "a node was left over";
  }
}

// Each row pairs a file with the dump of its tree. Some show how names are changed: A_B_A_C_A_D
// becomes B&C&D and N_12_N becomes 12, while N_AB_N and Q_X stay whole. The alternative row shows
// the order of children: literals A and B are written in that order, but B was the last one
// pending and so comes first.
TEST_F(Builder, WellFormedEdges) {
  // Kept outside Load, because the tree must still exist when it is dumped.
  std::unique_ptr<TCountingCommand> cmd;
  struct {
    std::string text, tree;
  } rows[] = {
      // Blank-free command without parameters; a help block without entries
      // asks for no help texts.
      {P + C, "-"},
      {P + "#@HELP\n#@HEND\n" + X + C, "parameter_exp P"},
      {P + "#@HELP\nP\n#@END\n#@HEND\n" + X + C, "parameter_exp P"},
      // The longest names the limits allow, and names kept whole.
      {P + "alphanumeric Q_" + std::string(30, 'q') + "_Q\nparameter_exp P pop:1\n" + C,
       "parameter_exp P(alphanumeric " + std::string(30, 'q') + " quoted)"},
      {P + "literal N_AB_N\nparameter_exp P pop:1\n" + C, "parameter_exp P(literal N_AB_N)"},
      {P + "literal A_XY\nparameter_exp P pop:1\n" + C, "parameter_exp P(literal A_XY)"},
      {P + "literal A_B_A_C_A_D\nparameter_exp P pop:1\n" + C, "parameter_exp P(literal B&C&D)"},
      {P + "literal N_12_N\nparameter_exp P pop:1\n" + C, "parameter_exp P(literal 12)"},
      {P + "alphanumeric Q_X\nparameter_exp P pop:1\n" + C, "parameter_exp P(alphanumeric Q_X)"},
      {P + "literal A\nliteral B\nalternative pop:2\nparameter_exp P pop:1\n" + C,
       "parameter_exp P(alternative(literal B,literal A))"},
      // A sign and leading digits make a number; the rest of the word is ignored.
      {P + "numeral N 1 -3x 12abc 1 +4\nparameter_exp P pop:1\n" + C,
       "parameter_exp P(numeral N range 1 -3..12 default 1 4)"},
      {P + A + "parameter_exp P pop:1x\n" + C, "parameter_exp P(literal A)"},
      {P + "parameter_exp P pop:0 optional\n" + C, "parameter_exp? P"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Fatal, since after a failed load the tree comparison below would only add noise; the
    // builder's message is printed as the reason.
    ASSERT_EQ(Load(row.text, &cmd), command_expression::success) << messages.all;
    std::string bad;
    // The root's parent is expected to be the command itself, so the command is passed as the
    // first parent.
    EXPECT_EQ(Dump(cmd->getRoot(), cmd.get(), bad), row.tree);
    // Empty when each node visited by the dump points back to the node that holds it.
    EXPECT_EQ(bad, "");
    EXPECT_EQ(messages.count, 0);
  }
}

// Help entries listed from the least preferred candidate to the most: the
// preferred one wins whatever its place.
TEST_F(Builder, HelpNamePreference) {
  // A parameter without an argument. Its candidates are the plain name P, then p, then P=p, from
  // most to least preferred, as the first rows show by leaving out one at a time.
  const std::string none = X;
  const std::string lit = "literal ON\nparameter_exp P pop:1\n";
  // The nodes come off the stack in reverse, so the alternatives are abc, XYZ and N. The rows
  // accept abc and P=abc as help names, but refuse a file that offers only XYZ and N, alone or
  // after P=.
  const std::string alt = "numeral N 0 0\nalphanumeric XYZ\nalphanumeric abc\nalternative pop:3\nparameter_exp P pop:1\n";
  // Written as C, B, A so that the list reads A, B, C, which gives the joined name A-B-C. The
  // joined name is preferred to the list's own name HL, both with and without P= before it.
  const std::string hyp = "literal C\nliteral B\nliteral A\nhyphenList HL pop:3\nparameter_exp P pop:1\n";
  // A parameter with a numeral finds no help text here, even when an entry carries its plain name
  // P.
  const std::string num = "numeral N 0 0\nparameter_exp P pop:1\n";
  // The prompted expression takes the literal K and the parameter from X, and the hyphen list then
  // takes Z and that prompted expression. The entries tried for R include the joined form Z-K and
  // the plain R, and neither is accepted.
  const std::string pro = X + "literal K\npromptedExpr\nliteral Z\nhyphenList HL pop:2\nparameter_exp R pop:1\n";
  struct {
    std::string nodes;
    std::vector<std::string> names;
    std::string chosen;  // empty: no help text, so the file is refused
  } rows[] = {
      {none, {"PAR", "P=p", "p", "P"}, "P"},
      {none, {"P=p", "p"}, "p"},
      {none, {"P=p"}, "P=p"},
      {none, {"P=P", "PAR"}, ""},
      {lit, {"P", "p", "ON", "P=p", "P=ON"}, "P=ON"},
      {lit, {"P", "p", "ON", "P=p"}, "P=p"},
      {lit, {"P", "p", "ON"}, "ON"},
      {lit, {"P", "p"}, "p"},
      {lit, {"P"}, "P"},
      {lit, {"on"}, ""},
      {alt, {"P", "abc", "p", "P=abc", "P=p"}, "P=p"},
      {alt, {"P", "abc", "p", "P=abc"}, "P=abc"},
      {alt, {"P", "abc", "p"}, "p"},
      {alt, {"P", "abc"}, "abc"},
      {alt, {"P=XYZ", "XYZ", "P=N", "N", "P"}, "P"},
      {alt, {"P=XYZ", "XYZ", "P=N", "N"}, ""},
      {hyp, {"P", "HL", "A-B-C", "P=HL", "P=A-B-C"}, "P=A-B-C"},
      {hyp, {"P", "HL", "A-B-C", "P=HL"}, "P=HL"},
      {hyp, {"P", "HL", "A-B-C"}, "A-B-C"},
      {hyp, {"P", "HL"}, "HL"},
      {hyp, {"P"}, "P"},
      {num, {"P", "p", "P=p", "P=N", "N"}, ""},
      // A hyphen list that meets a prompted expression has no usable name.
      {pro, {"R=Z-K", "R", "P"}, ""},
  };
  for (auto& row : rows) {
    std::string help = "#@HELP\n";
    // Only the first word of an entry's opening line is its name, which the ignored words prove.
    // The text repeats the name, so the text a parameter receives tells which entry was chosen.
    for (const std::string& name : row.names) help += name + " ignored words\ntext of " + name + "\n#@END\n";
    help += "#@HEND\n";
    SCOPED_TRACE(row.nodes + help);
    std::unique_ptr<TCountingCommand> cmd;
    // The help block has to stand between the header and the first node line.
    int status = Load(P + help + row.nodes + C, &cmd);
    if (row.chosen.empty()) {
      EXPECT_EQ(status, command_expression::syntaxError);
      EXPECT_EQ(messages.all, "Could not find help texts for all parameters!");
      // A refused file leaves no tree, so there is no parameter to look at.
      continue;
    }
    ASSERT_EQ(status, command_expression::success) << messages.all;
    // In each row the root is the last parameter_exp line; the query would answer null for another
    // kind.
    parameter_exp* p = cmd->getRoot()->asParameterExp();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getHelpText(), nullptr);
    // Compares the characters, not the addresses, and shows that the stored text has no line end
    // after its last line.
    EXPECT_EQ(std::string(p->getHelpText()), "text of " + row.chosen);
  }
}

TEST_F(Builder, PendingNodesStopAtTheStack) {
  std::string many;
  // As many literals as kStackSize has slots, all pending at the same time.
  for (int i = 0; i < 1000; ++i) many += A;
  int before = Live();
  // 1,000 pending nodes fit; one more is refused before it is written.
  std::unique_ptr<TCountingCommand> cmd;
  // The alternative takes all 1,000 literals and leaves one pending node, which the parameter then
  // takes as its argument.
  EXPECT_EQ(Load(P + many + "alternative pop:1000\nparameter_exp P pop:1\n" + C, &cmd), command_expression::success)
      << messages.all;
  // The loaded tree holds 1,002 nodes (the literals, the alternative and the parameter), which
  // must be gone before Live() is compared with before.
  cmd.reset();
  // The 1,001st literal already stops the build, so the alternative line after it is never
  // reached.
  EXPECT_EQ(Load(P + many + A + "alternative pop:1001\nparameter_exp P pop:1\n" + C),
            command_expression::syntaxError);
  EXPECT_EQ(messages.all, "more than 1000 nodes pending!");
  // A build stopped with a full stack must delete all that was pending, not only the node it was
  // working on.
  EXPECT_EQ(Live(), before);
}

TEST_F(Builder, LongLinesAreReadInPieces) {
  // A node line is read 198 characters at a time, its line end among them:
  // one of 198 characters leaves its line end as a blank line of its own.
  std::string line197 = "parameter_exp P pop:0" + std::string(197 - 21, ' ');
  // The text takes 21 characters and the blanks 176, so with its line end the line is 198 long and
  // fits in one read.
  EXPECT_EQ(Load(P + line197 + "\n" + C), command_expression::success) << messages.all;
  // One more blank makes 199 characters. The first read takes 198, and the line end left over is
  // read as a blank line, which has no tokens.
  EXPECT_EQ(Load(P + line197 + " \n" + C), command_expression::syntaxError);
  EXPECT_EQ(messages.all, "expected more tokens!");
  // The longest description accepted; the table of broken files has one of 201 characters, which
  // is refused.
  std::string desc(200, 'd');
  std::unique_ptr<TCountingCommand> cmd;
  // Fatal, because getDescription answers null for a command that did not load.
  ASSERT_EQ(Load(P + "command_expression ABC 1\n" + desc + "\n", &cmd), command_expression::success);
  EXPECT_EQ(cmd->getDescription(), desc);
}

// --- seeded mutations of the fixture files

struct TRandom {
  // Holds the whole generator, so equal starting states give equal sequences of numbers.
  unsigned long long state;
  unsigned Next() {
    // A linear congruential step modulo 2 to the 64th; unsigned arithmetic wraps, so the overflow
    // is well defined.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the upper 31 bits, since the low bits of such a generator repeat after short periods.
    return (unsigned)(state >> 33);
  }
  // A number from 0 to n - 1, and 0 for n = 0, where the remainder would divide by zero. Callers
  // that index with the result must rule out an empty range themselves.
  size_t Below(size_t n) { return n ? Next() % n : 0; }
};

// Splits after each line feed and keeps it with its line, so joining the pieces gives back the
// same bytes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line feed ends at the last character. For "ab", a line feed and "cd",
    // the second line starts at 3 and end becomes 4, so two characters are taken and the loop ends
    // at 5.
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

// Makes one to four random edits on whole lines or inside them, and returns the joined result. The
// words inserted are ones the reader gives a meaning to, so that mutants get past the first checks
// more often than random bytes would.
std::string Mutate(TRandom& random, const std::string& seed) {
  static const char* const words[] = {"pop:",  "pop:0", "pop:1",  "pop:-1", "pop:99999", "optional", "&&",
                                      "listOptional", "literal", "promptedExpr", "#@HELP\n", "#@END\n",
                                      "#@HEND\n", "command_expression", "\n", " ", "N_1_N", "Q__Q", "A__A_"};
  std::vector<std::string> lines = Lines(seed);
  int edits = 1 + (int)random.Below(4);
  // Erasing can remove the last line, and the indexes below need at least one.
  for (int e = 0; e < edits && !lines.empty(); ++e) {
    // The two may be equal; the swap then changes nothing and the insertion doubles a line.
    size_t i = random.Below(lines.size()), j = random.Below(lines.size());
    switch (random.Below(7)) {
      case 0: lines.erase(lines.begin() + i); break;
      case 1: lines.insert(lines.begin() + i, lines[j]); break;
      case 2: std::swap(lines[i], lines[j]); break;
      case 3:
        // Flips a single bit of one character. An earlier cut can have left the line empty, which
        // the test rules out before indexing.
        if (!lines[i].empty()) lines[i][random.Below(lines[i].size())] ^= (char)(1 << random.Below(8));
        break;
      // The + 1 allows a position after the line feed, where the word becomes the start of the
      // next line.
      case 4: lines[i].insert(random.Below(lines[i].size() + 1), words[random.Below(sizeof words / sizeof *words)]); break;
      // Cuts the end off, including the line feed unless the full length is drawn, so the rest
      // runs into the next line.
      case 5: lines[i] = lines[i].substr(0, random.Below(lines[i].size() + 1)); break;
      // Up to 299 characters, enough to go past the name limits and the 198 characters read at a
      // time.
      case 6: lines[i].insert(random.Below(lines[i].size() + 1), std::string(random.Below(300), 'W')); break;
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

TEST_F(Builder, MutatedFixturesEndInSuccessOrSyntaxError) {
  std::vector<std::string> seeds;
  for (const char* name : {"full", "noparams", "helped", "choices"}) {
    seeds.push_back(ReadFileBytes(std::string("pcm\\") + name + ".pcm"));
    // Stops the test when a fixture file is missing or empty, since mutating nothing would check
    // nothing.
    ASSERT_FALSE(seeds.back().empty()) << name;
  }
  // A fixed seed, so that a run number printed by a failure leads to the same mutant when the same
  // program runs again.
  TRandom random = {20261219};
  // outcomes is indexed by status, from 0 to 4. The assertion on status comes before the counting
  // and lets only 1 and 4 through.
  int before = Live(), outcomes[5] = {};
  for (int run = 0; run < 600; ++run) {
    std::string mutant = Mutate(random, seeds[random.Below(seeds.size())]);
    int status = Load(mutant);
    ASSERT_TRUE(status == command_expression::success || status == command_expression::syntaxError)
        << "run " << run << ": status " << status << "\n" << mutant;
    // Fatal and with the mutant's text, so the first leaking file is shown and later runs are not
    // blamed for its nodes.
    ASSERT_EQ(Live(), before) << "run " << run << ": leaked nodes\n" << mutant;
    // A successful load must be silent, and a refused one must report exactly once.
    ASSERT_EQ(messages.count, status == command_expression::success ? 0 : 1) << mutant;
    ++outcomes[status];
  }
  // The run reaches both ends, or it tests little.
  EXPECT_GT(outcomes[1], 10);
  // Index 1 counts successes and 4 syntax errors. Of the 600 runs, more than 10 must load and more
  // than 100 must be refused.
  EXPECT_GT(outcomes[4], 100);
}

}  // namespace
