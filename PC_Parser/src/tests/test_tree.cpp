// px-test: own-main
// Parse tree nodes, the parsed printout's iterator table, the visitors and
// the counted string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "apdi_string.h"
#include "arena.h"
#include "iterators.h"
#include "parsetree.h"
#include "test_tree_build.h"
#include "test_tree_child.h"
#include "visitors.h"

namespace {

// ------------------------------------------------------------------ arena

// Nodes fill a block from its start and texts from its end; a request that
// does not fit, even one larger than any block, takes a new block. Every
// piece must be aligned as asked and apart from every other.
TEST(Arena, NodesAndTextsOfEverySizeKeepApartAcrossBlocks) {
  // For a text, size leaves out the terminating zero that the arena adds. For a node it is the
  // whole request.
  struct Piece {
    bool text;
    size_t size;
  };
  // Fourteen requests per round, 4200 over the 300 rounds. Sizes such as 1, 36 and 117 leave odd
  // remainders, while 0 and 70000 take the extremes, so block changes fall at many different fill
  // levels.
  const Piece order[] = {{false, 40}, {true, 0},      {true, 5},     {false, 36}, {true, 117},
                         {false, 1},  {true, 3000},   {false, 4000}, {true, 1},   {false, 32},
                         {true, 20000}, {false, 70000}, {true, 9},   {false, 40}};
  struct Region {
    char* at;
    size_t size;
    char fill;
    bool text;
  };
  // One arena serves all rounds, and the returned pointers stay in use until the checks at the
  // end, so no piece may be moved by a later request.
  APDI_Arena arena;
  std::vector<Region> regions;
  std::string source(70000, 'x');
  for (int round = 0; round < 300; ++round) {
    for (const Piece& piece : order) {
      // The letter follows the running number of the piece, so neighbouring requests get different
      // letters and a piece that overwrites another shows up in the final comparison.
      char fill = (char)('a' + regions.size() % 26);
      Region r{nullptr, piece.size, fill, piece.text};
      if (piece.text) {
        // Just the first piece.size bytes are refilled. What follows them is not a zero, so copy()
        // has to go by the length it is given and cannot search for an end.
        std::fill(source.begin(), source.begin() + piece.size, fill);
        r.at = arena.copy(source.data(), piece.size);
        ASSERT_EQ(0, r.at[piece.size]);
        ++r.size;  // the terminating zero is the text's too
      } else {
        r.at = static_cast<char*>(arena.allocate(piece.size));
        // Checked for nodes, including those after requests of 1 and 36 bytes, which would leave
        // the next address unaligned if sizes were not rounded up.
        ASSERT_EQ(0u, (uintptr_t)r.at % alignof(void*));
        std::memset(r.at, fill, piece.size);
      }
      regions.push_back(r);
    }
  }
  // Texts are taken from the far end of a block, so the order of requests is not the order of
  // addresses. The copy is sorted to compare neighbours.
  std::vector<Region> sorted = regions;
  std::sort(sorted.begin(), sorted.end(),
            [](const Region& a, const Region& b) { return a.at < b.at; });
  // With the regions sorted by start, it is enough that each one ends at or before the next
  // begins. Even the text of length 0 counts one byte here, for its zero.
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_LE(sorted[i - 1].at + sorted[i - 1].size, sorted[i].at) << i;
  // The contents are read back after the last request, so damage done by any later allocation is
  // seen too.
  for (const Region& r : regions) {
    size_t kept = r.text ? r.size - 1 : r.size;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(r.fill, r.at[i]);
  }
  // The four big pieces alone make 97000 bytes a round, 29100000 over 300 rounds. This is a lower
  // bound, since small pieces and unused block ends come on top.
  EXPECT_GE(arena.size(), 300u * (4000 + 70000 + 3000 + 20000));
}

// A text that just fills what a node left of a block, or just does not.
TEST(Arena, TextsOfEveryLengthUpToABlockFitExactlyOrMove) {
  std::string text(9000, 't');
  // A fresh arena for each length keeps the room beside the first node the same, so n, from 0 to
  // 8999, is the one thing that varies as the text reaches and passes the limit.
  for (size_t n = 0; n < text.size(); ++n) {
    APDI_Arena arena;
    char* node = static_cast<char*>(arena.allocate(24));
    std::memset(node, 'n', 24);
    const char* copy = arena.copy(text.data(), n);
    // This second node is requested after the text, so a text placed one byte too low, or a block
    // wrongly thought to have room, makes the two overlap.
    char* after = static_cast<char*>(arena.allocate(24));
    std::memset(after, 'a', 24);
    ASSERT_EQ(std::string(24, 'n'), std::string(node, 24)) << n;
    // Building the string from the bare pointer reads up to the first zero, so this checks the
    // terminator as well as the letters.
    ASSERT_EQ(std::string(n, 't'), std::string(copy)) << n;
    ASSERT_EQ(std::string(24, 'a'), std::string(after, 24)) << n;
  }
}

// ------------------------------------------------------------------ nodes

TEST(TypeOfName, MapsTypeNamesToTheirEnumeration) {
  struct Row {
    const char* name;
    APDI_TypeEnum type;
  } rows[] = {
      {"UNSIGNED", APDI_UNSIGNED},     {"VARIABLE", APDI_VARIABLE},   {"HEX_8", APDI_HEX_8},
      {"HEX_7", APDI_HEX_7},           {"HEX_6", APDI_HEX_6},         {"HEX_5", APDI_HEX_5},
      {"HEX_4", APDI_HEX_4},           {"HEX_3", APDI_HEX_3},         {"HEX_2", APDI_HEX_2},
      {"HEX_1", APDI_HEX_1},           {"CHARACTER", APDI_CHARACTER}, {"LINEFEED", APDI_LINEFEED},
      {"DECADIC", APDI_DECADIC},       {"DECINUM", APDI_DECINUM},     {"SYMBOLIC", APDI_SYMBOLIC},
      {"SENTENCERX", APDI_SENTENCERX}, {"TEXT", APDI_TEXT},           {"PST", APDI_PST},
      {"DCFTOKEN", APDI_DCFTOKEN},
  };
  for (const Row& row : rows) EXPECT_EQ(row.type, APDI_TypeOfName(row.name)) << row.name;
  // The numbers themselves are pinned here. A reordering of the enumeration would still pass the
  // loop above, which compares names with enumerators, but it would fail on these two values.
  EXPECT_EQ(10, (int)APDI_HEX_1);
  EXPECT_EQ(19, (int)APDI_DCFTOKEN);
}

// The rejected names each miss the pattern in one way: a digit too few, a digit too many, a letter
// among the digits, a small first letter, a leading extra letter, and no digits at all.
TEST(ColumnMarker, IsClmAndExactlyFourDigits) {
  struct Row {
    const char* name;
    bool marker;
  } rows[] = {{"Clm0000", true}, {"Clm1234", true}, {"Clm123", false}, {"Clm12345", false},
              {"Clm12a4", false}, {"clm1234", false}, {"XClm1234", false}, {"Clm", false}};
  for (const Row& row : rows) EXPECT_EQ(row.marker, APDI_IsColumnMarker(row.name)) << row.name;
}

TEST(Nodes, AppendedLeavesKeepTextTypeLineAndColumnInOrder) {
  reduced_rule* r = Rule("SNT");
  AddTok(r, "HEX_4", "H'12AB", 3, 7);
  AddChar(r, '-', 3, 13);
  reduced_rule* inner = Rule("part");
  // The rule now belongs to r, so the delete of r at the end frees it and inner must not be
  // deleted separately.
  r->appendChild(inner);

  node_numeration* first = r->firstChild();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(node_numeration::KIND_TOKEN, first->kind());
  EXPECT_EQ(r, first->parent());
  const typed_string* t = first->asTypedString();
  // Of the three as...() conversions just the one matching the node's kind gives a pointer. The
  // others give null, so callers can use them as a type test.
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(nullptr, first->asCharacter());
  EXPECT_EQ(nullptr, first->asReducedRule());
  EXPECT_STREQ("H'12AB", t->text());
  EXPECT_STREQ("HEX_4", t->typeName());
  EXPECT_EQ(APDI_HEX_4, t->type());
  EXPECT_EQ(3, t->line());
  EXPECT_EQ(7, t->column());

  node_numeration* second = first->nextSibling();
  ASSERT_NE(nullptr, second);
  ASSERT_NE(nullptr, second->asCharacter());
  EXPECT_EQ(node_numeration::KIND_CHARACTER, second->kind());
  EXPECT_EQ('-', second->asCharacter()->value());
  EXPECT_EQ(13, second->asCharacter()->column());
  EXPECT_EQ(r, second->parent());

  node_numeration* third = second->nextSibling();
  EXPECT_EQ(inner, third);
  EXPECT_EQ(node_numeration::KIND_RULE, third->kind());
  EXPECT_EQ(r, third->parent());
  EXPECT_EQ(nullptr, third->nextSibling());
  EXPECT_EQ(inner, r->lastChild());
  EXPECT_EQ(nullptr, r->parent());
  delete r;
}

TEST(Nodes, RuleNameIsAnOwnedCopy) {
  char name[] = "SNT";
  reduced_rule r(name);
  // The caller's buffer is changed after construction. A rule that had kept the pointer would now
  // answer "XNT".
  name[0] = 'X';
  EXPECT_STREQ("SNT", r.name());
}

// DCFTOKEN is the one type shown to allow an empty text. The same call with UNSIGNED breaks a
// precondition, as the TokenEmptyText case below expects.
TEST(Nodes, DcfTokenMayHoldAnEmptyText) {
  reduced_rule r("row");
  AddTok(&r, "DCFTOKEN", "", 1, 4);
  ASSERT_NE(nullptr, r.firstChild());
  EXPECT_STREQ("", r.firstChild()->asTypedString()->text());
  EXPECT_EQ(APDI_DCFTOKEN, r.firstChild()->asTypedString()->type());
}

TEST(Nodes, ParamNameFollowsTheNearestSmallLetterAncestor) {
  // mmlanswer
  //   SNT [tok VARIABLE "A"]
  //   tok UNSIGNED "5"
  //   char ';'
  //   row
  //     STATE
  //       VAL [tok TEXT "WO"]
  // Printout
  //   SNT [tok VARIABLE "B"]
  reduced_rule* snt = TokRule("SNT", "VARIABLE", "A", 1, 0);
  reduced_rule* val = TokRule("VAL", "TEXT", "WO", 2, 0);
  reduced_rule* state = Rule("STATE", {val});
  reduced_rule* row = Rule("row", {state});
  reduced_rule* answer = Rule("mmlanswer", {snt});
  AddTok(answer, "UNSIGNED", "5", 1, 4);
  AddChar(answer, ';', 1, 5);
  answer->appendChild(row);
  // These pointers walk along the children of answer in the order they were appended: SNT, the
  // UNSIGNED token, the character, then row.
  node_numeration* direct = snt->nextSibling();
  node_numeration* ch = direct->nextSibling();

  // The name comes from the node just below the nearest ancestor with a small first letter. Where
  // no rule lies between, a token answers with its type name, and a character, having none, gives
  // null. The root has no ancestor and answers with its own name.
  EXPECT_STREQ("SNT", snt->firstChild()->paramName()) << "token under SNT under mmlanswer";
  EXPECT_STREQ("UNSIGNED", direct->paramName()) << "token directly under mmlanswer";
  EXPECT_EQ(nullptr, ch->paramName()) << "character directly under mmlanswer";
  EXPECT_STREQ("SNT", snt->paramName()) << "rule directly under mmlanswer";
  EXPECT_STREQ("mmlanswer", answer->paramName()) << "root";
  EXPECT_STREQ("STATE", val->firstChild()->paramName()) << "token two levels below the parameter";
  EXPECT_STREQ("STATE", val->paramName()) << "rule below the parameter";

  // Output argument of findNamedAncestor: the node on the path just beneath the ancestor found, or
  // null when that ancestor is the direct parent.
  node_numeration* below = nullptr;
  // From the TEXT token the way up is VAL, STATE, row. The first two begin with capitals, so row
  // is the answer and STATE is the node below it.
  EXPECT_EQ(row, val->firstChild()->findNamedAncestor(below));
  EXPECT_EQ(state, below);
  EXPECT_EQ(answer, direct->findNamedAncestor(below));
  EXPECT_EQ(nullptr, below) << "ancestor is the parent";
  EXPECT_EQ(nullptr, answer->findNamedAncestor(below)) << "root has no parent";

  reduced_rule* other = Rule("Printout", {TokRule("SNT", "VARIABLE", "B", 1, 0)});
  node_numeration* tok = other->firstChild()->asReducedRule()->firstChild();
  EXPECT_EQ(nullptr, tok->findNamedAncestor(below)) << "Printout is not a parameter's parent";
  // With no suitable ancestor the token falls back to its type name, as it does directly under
  // mmlanswer, so SNT is not reported here.
  EXPECT_STREQ("VARIABLE", tok->paramName());
  delete answer;
  delete other;
}

TEST(Nodes, DeletingARuleFreesItsChildrenAndFollowingSiblings) {
  // Each ProbeNode adds to this counter when it is destroyed, which makes the freeing of the tree
  // countable.
  int deaths = 0;
  reduced_rule* root = Rule("root");
  reduced_rule* a = Rule("a");
  a->appendChild(new ProbeNode(&deaths));
  a->appendChild(new ProbeNode(&deaths));
  root->appendChild(a);
  root->appendChild(new ProbeNode(&deaths));
  reduced_rule* b = Rule("b", {Rule("c")});
  b->lastChild()->asReducedRule()->appendChild(new ProbeNode(&deaths));
  root->appendChild(b);
  delete root;
  // Two probes sit under a, one directly under root and one under c inside b. Reaching all four
  // needs both the way down to children and the way along siblings.
  EXPECT_EQ(4, deaths);
}

TEST(Nodes, LongSiblingListAndDeepNestingAreFreedWithoutDeepRecursion) {
  int deaths = 0;
  reduced_rule* wide = Rule("list");
  // A destructor that called itself for each following sibling would need 200000 nested calls here
  // and run out of stack.
  for (int i = 0; i < 200000; ++i) wide->appendChild(new ProbeNode(&deaths));
  delete wide;
  EXPECT_EQ(200000, deaths);

  deaths = 0;
  reduced_rule* top = Rule("deep");
  reduced_rule* at = top;
  for (int i = 0; i < 200000; ++i) {
    reduced_rule* child = Rule("deep");
    // The probe goes in before the next rule, so on the way down each nested rule has a leaf as
    // well as a deeper child. Freeing must not lose either branch.
    child->appendChild(new ProbeNode(&deaths));
    at->appendChild(child);
    at = child;
  }
  delete top;
  EXPECT_EQ(200000, deaths);
}

// ------------------------------------------------------------------ printout

class CountingIterator : public Vexa_APDI_Iterator {
public:
  // These tests deal with connecting and disconnecting, not with walking the tree, so there is
  // never a next element.
  bool next() override { return false; }
  int connects = 0;
  int disconnects = 0;
  // Counts the call and then passes it on. The base part must run, because isConnected(),
  // printout() and startNode() are answered from there and this class keeps nothing but the
  // counters.
  void connect(APDI_ParsedPrintout* p) override {
    ++connects;
    Vexa_APDI_Iterator::connect(p);
  }
  // Same pattern as connect(): the base call has to stay, or the iterator would go on reporting
  // itself as connected.
  void disconnect() override {
    ++disconnects;
    Vexa_APDI_Iterator::disconnect();
  }
};

TEST(ParsedPrintout, StartsEmpty) {
  APDI_ParsedPrintout p;
  EXPECT_FALSE(p.hasParseTree());
  EXPECT_FALSE(p.isIteratorsConnected());
  EXPECT_EQ(nullptr, p.root());
  EXPECT_EQ(0, p.option());
  // The table has its 65 slots from the start, before any iterator is connected, so tableSize() is
  // not a count of iterators. connectedCount() is.
  EXPECT_EQ(65, p.tableSize());
}

TEST(ParsedPrintout, ConnectingTheSameIteratorTwiceFillsOneSlot) {
  APDI_ParsedPrintout p;
  reduced_rule* root = Rule("root");
  // The printout takes over the tree, so these tests do not delete the root themselves.
  p.setParseTree(root, 4);
  EXPECT_EQ(4, p.option());
  CountingIterator it;
  p.connectIterator(&it);
  p.connectIterator(&it);
  EXPECT_EQ(1, p.connectedCount());
  // The second request is dropped before it reaches the iterator, so its position is not started
  // over by a repeated connect.
  EXPECT_EQ(1, it.connects);
  EXPECT_TRUE(it.isConnected());
  EXPECT_EQ(&p, it.printout());
  EXPECT_EQ(root, it.startNode());
  EXPECT_EQ(root, it.currentNode());
  EXPECT_TRUE(it.isReset());
  EXPECT_TRUE(p.isIteratorsConnected());
}

TEST(ParsedPrintout, SixtySixIteratorsGrowTheTableTo130Slots) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("root"), 0);
  // Declared after the printout and therefore destroyed before it, so each iterator leaves the
  // table while the printout still exists.
  CountingIterator its[66];
  // The first 65 fill the table exactly and do not enlarge it. The one after them makes it grow
  // from 65 to 130 slots.
  for (int i = 0; i < 65; ++i) p.connectIterator(&its[i]);
  EXPECT_EQ(65, p.tableSize());
  p.connectIterator(&its[65]);
  EXPECT_EQ(130, p.tableSize());
  EXPECT_EQ(66, p.connectedCount());
  // A freed slot is reused before the table grows again.
  p.disconnectIterator(&its[3]);
  EXPECT_EQ(65, p.connectedCount());
  EXPECT_FALSE(its[3].isConnected());
  EXPECT_EQ(1, its[3].disconnects);
  p.connectIterator(&its[3]);
  EXPECT_EQ(130, p.tableSize());
  EXPECT_EQ(66, p.connectedCount());
  // Growing must carry the existing entries over, so the iterators connected before it are checked
  // as well as the last one.
  for (CountingIterator& it : its) EXPECT_TRUE(it.isConnected());
}

TEST(ParsedPrintout, DisconnectingAnUnknownIteratorIsIgnored) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("root"), 0);
  CountingIterator in, out;
  // One iterator has to be connected for the next call to be allowed at all. Disconnecting while
  // none is connected breaks a precondition, see DisconnectNoneConnected.
  p.connectIterator(&in);
  p.disconnectIterator(&out);
  EXPECT_EQ(1, p.connectedCount());
  EXPECT_EQ(0, out.disconnects);
  EXPECT_TRUE(in.isConnected());
}

TEST(ParsedPrintout, ReplacingTheTreeDisconnectsIteratorsAndFreesTheOldTree) {
  int deaths = 0;
  APDI_ParsedPrintout p;
  reduced_rule* old = Rule("root");
  old->appendChild(new ProbeNode(&deaths));
  p.setParseTree(old, 1);
  CountingIterator a, b;
  p.connectIterator(&a);
  p.connectIterator(&b);
  reduced_rule* fresh = Rule("root2");
  // Iterators hold pointers into the old tree, so replacing it has to cut them loose. That is why
  // their current node is null afterwards and they must be connected again by hand.
  p.setParseTree(fresh, 7);
  EXPECT_EQ(1, deaths);
  EXPECT_FALSE(a.isConnected());
  EXPECT_FALSE(b.isConnected());
  EXPECT_EQ(nullptr, a.currentNode());
  EXPECT_FALSE(p.isIteratorsConnected());
  EXPECT_EQ(fresh, p.root());
  EXPECT_EQ(7, p.option());
  // Connecting again starts at the new root.
  p.connectIterator(&a);
  EXPECT_EQ(fresh, a.startNode());
}

TEST(ParsedPrintout, DestroyingThePrintoutDisconnectsItsIterators) {
  int deaths = 0;
  // Declared outside the block so that it outlives the printout. It would keep pointing to freed
  // nodes if the printout's destructor did not disconnect it.
  CountingIterator it;
  {
    APDI_ParsedPrintout p;
    reduced_rule* root = Rule("root");
    root->appendChild(new ProbeNode(&deaths));
    p.setParseTree(root, 0);
    p.connectIterator(&it);
  }
  EXPECT_EQ(1, deaths);
  EXPECT_FALSE(it.isConnected());
  EXPECT_EQ(1, it.disconnects);
}

TEST(ParsedPrintout, DestroyingAnIteratorLeavesThePrintout) {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("root"), 0);
  {
    // The opposite order of destruction: the iterator goes first and must take itself out of the
    // table, or the printout would be left with a pointer to a dead object.
    CountingIterator it;
    p.connectIterator(&it);
    EXPECT_EQ(1, p.connectedCount());
  }
  EXPECT_EQ(0, p.connectedCount());
  EXPECT_FALSE(p.isIteratorsConnected());
}

TEST(ParsedPrintout, ConnectingToAnotherPrintoutLeavesTheFirst) {
  APDI_ParsedPrintout p, q;
  p.setParseTree(Rule("p"), 0);
  q.setParseTree(Rule("q"), 0);
  CountingIterator it;
  p.connectIterator(&it);
  // No disconnect from p comes before this. Connecting to q has to release the slot in p by
  // itself, since an iterator belongs to one printout at a time.
  q.connectIterator(&it);
  EXPECT_EQ(0, p.connectedCount());
  EXPECT_EQ(1, q.connectedCount());
  EXPECT_EQ(&q, it.printout());
  EXPECT_EQ(q.root(), it.startNode());
}

// ------------------------------------------------------------------ visitors

TEST(ValueVisitor, JoinsLeavesWithoutSeparatorsAndCachesInTheNode) {
  reduced_rule* r = Rule("ADDR");
  AddTok(r, "VARIABLE", "ABC", 1, 0);
  AddChar(r, '-', 1, 3);
  reduced_rule* inner = TokRule("num", "UNSIGNED", "12", 1, 4);
  r->appendChild(inner);
  APDI_ValueVisitor v;
  const char* text = v.visit(r);
  EXPECT_STREQ("ABC-12", text);
  // For two char pointers EXPECT_EQ compares addresses, not letters. Equal addresses show that the
  // visitor, its result and the node's cache all refer to the same buffer.
  EXPECT_EQ(text, v.text());
  EXPECT_EQ(text, r->valueCache());
  EXPECT_EQ(nullptr, inner->valueCache()) << "child rule caches are not filled";
  APDI_ValueVisitor other;
  // A different visitor gets the same address, so the value lives with the node and not with the
  // visitor that built it.
  EXPECT_EQ(text, other.visit(r)) << "second question answered from the cache";
  delete r;
}

TEST(ValueVisitor, GrowsPastManyStepsOf32) {
  reduced_rule r("LIST");
  std::string expected;
  // The numbers run from 0 to 388031 and make 282 digits. With the 8 letters x, at i = 0, 7 and so
  // on up to 49, the value has 290 characters, a little over nine steps of 32.
  for (int i = 0; i < 50; ++i) {
    std::string piece = std::to_string(i * 7919);
    AddTok(&r, "UNSIGNED", piece.c_str(), 1, i * 10);
    expected += piece;
    if (i % 7 == 0) {
      AddChar(&r, 'x', 1, i * 10 + 8);
      expected += 'x';
    }
  }
  APDI_ValueVisitor v;
  EXPECT_EQ(expected, v.visit(&r));
  EXPECT_EQ(r.valueCache(), v.text());
}

// Long values, as long runs of a printout make them: every row's value is
// its leaves in order, whole, however it is split among tokens, characters
// and nested rules.
TEST(ValueVisitor, LongValuesAreWholeAndInLeafOrder) {
  struct Row {
    const char* name;
    int leaves;       // per rule
    int tokenLength;  // 0: character leaves
    int depth;        // rules nested one in the other, each with its leaves
  };
  // 31, 32 and 33 lie around one step of 32, and the single token of 65 needs more than two steps
  // at once. The large rows make the cost of regrowing and of nesting felt.
  const Row rows[] = {
      {"31 characters", 31, 0, 1},           {"32 characters", 32, 0, 1},
      {"33 characters", 33, 0, 1},           {"one token of 65", 1, 65, 1},
      {"300000 characters", 300000, 0, 1},   {"400 tokens of 1000", 400, 1000, 1},
      {"tokens of 7 then characters", 20000, 7, 1}, {"1000 nested rules of 300", 1, 300, 1000},
      {"200 nested rules of 500 characters", 500, 0, 200},
  };
  for (const Row& row : rows) {
    reduced_rule* top = Rule("VAL");
    reduced_rule* at = top;
    std::string expected;
    std::vector<std::pair<reduced_rule*, size_t>> starts;  // each rule and where its value begins
    int n = 0;
    for (int level = 0; level < row.depth; ++level) {
      // Noted before this rule's leaves are added, so the length so far is the offset at which its
      // own value begins.
      starts.push_back({at, expected.size()});
      for (int i = 0; i < row.leaves; ++i, ++n) {
        if (row.tokenLength) {
          std::string piece(row.tokenLength, (char)('A' + n % 26));
          // The digit marks where a token starts and tells it from its neighbours, so a token that
          // is lost, doubled or out of place changes the text. In the row of 20000 tokens of 7
          // there are also 6666 dashes, 146666 characters in all.
          piece[0] = (char)('0' + n % 10);
          AddTok(at, "TEXT", piece.c_str(), level + 1, i);
          expected += piece;
          // A row of tokens has characters between them now and then.
          if (n % 3 == 2) {
            AddChar(at, '-', level + 1, i);
            expected += '-';
          }
        } else {
          char c = (char)('a' + n % 26);
          AddChar(at, c, level + 1, i);
          expected += c;
        }
      }
      if (level + 1 < row.depth) {
        reduced_rule* inner = Rule("val");
        // The inner rule is appended after the leaves of its parent. The value of any level is
        // therefore its own leaves followed by everything deeper.
        at->appendChild(inner);
        at = inner;
      }
    }
    APDI_ValueVisitor v;
    const char* text = v.visit(top);
    ASSERT_NE(nullptr, text) << row.name;
    // Comparing the length separately reports a useful number on failure, while the comparison
    // below yields just true or false and does not print hundreds of thousands of characters.
    EXPECT_EQ(expected.size(), std::strlen(text)) << row.name;
    EXPECT_TRUE(expected == text) << row.name;
    EXPECT_EQ(text, top->valueCache()) << row.name;
    // An inner rule's value is the tail from where its leaves begin.
    std::pair<reduced_rule*, size_t> middle = starts[starts.size() / 2];
    // For 1000 nested rules the middle one is at level 500. Before it come 500 tokens of 300 and
    // 166 dashes, so its value starts at 150166. With a single rule the middle is the top itself.
    EXPECT_TRUE(expected.compare(middle.second, std::string::npos, v.visit(middle.first)) == 0) << row.name;
    APDI_ValueVisitor other;
    EXPECT_EQ(text, other.visit(top)) << row.name << ": the cache answers again";
    delete top;
  }
}

TEST(ValueVisitor, LeavesOwnValues) {
  reduced_rule r("p");
  AddTok(&r, "TEXT", "abc", 1, 0);
  AddChar(&r, '#', 1, 3);
  APDI_ValueVisitor v;
  EXPECT_STREQ("abc", v.visit(r.firstChild()));
  const char* c = v.visit(r.firstChild()->nextSibling());
  EXPECT_STREQ("#", c);
  // The text of a character node has to be built from one char. The equal address shows that it is
  // kept and not built again for each question.
  EXPECT_EQ(c, v.visit(r.firstChild()->nextSibling())) << "character text made once";
  int deaths = 0;
  ProbeNode probe(&deaths);
  // A node that is no rule, token or character has no value, and the result is null rather than an
  // empty text. Callers must tell the two apart.
  EXPECT_EQ(nullptr, v.visit(&probe));
}

TEST(ValueVisitor, NothingAndColumnMarkersHaveTheEmptyValue) {
  APDI_ValueVisitor v;
  APDI_TypeVisitor t;
  reduced_rule nothing("nothing");
  // A rule without leaves has an empty text as its value, not null, but no type: visit() returns
  // false and typeName() is null. Asking hasType() is allowed here because a visit came first.
  EXPECT_STREQ("", v.visit(&nothing));
  EXPECT_FALSE(t.visit(&nothing));
  EXPECT_FALSE(t.hasType());
  EXPECT_EQ(nullptr, t.typeName());

  reduced_rule* onlyMarker = Rule("VAL", {TokRule("Clm0012", "DCFTOKEN", "", 1, 12)});
  // The text sits in a rule beneath the marker, so the whole subtree has to be skipped and not
  // just the marker's direct leaves.
  onlyMarker->firstChild()->asReducedRule()->appendChild(TokRule("x", "TEXT", "hidden", 1, 12));
  EXPECT_STREQ("", v.visit(onlyMarker));
  EXPECT_FALSE(t.visit(onlyMarker));

  reduced_rule* marker = TokRule("Clm0001", "TEXT", "zz", 1, 0);
  EXPECT_STREQ("", v.visit(marker)) << "a column-marker node itself";

  reduced_rule* mixed = Rule("VAL", {TokRule("a", "TEXT", "ab", 1, 0),
                                     TokRule("Clm0005", "TEXT", "hidden", 1, 2),
                                     TokRule("b", "UNSIGNED", "7", 1, 5)});
  // "ab" and "7" remain once the marker's leaf is left out. Two counted leaves of different rules
  // give the type COMPLEX.
  EXPECT_STREQ("ab7", v.visit(mixed));
  EXPECT_TRUE(t.visit(mixed));
  EXPECT_STREQ("COMPLEX", t.typeName());

  reduced_rule* oneLeftOver = Rule("VAL", {TokRule("Clm0005", "TEXT", "hidden", 1, 2),
                                           TokRule("b", "DECINUM", "7.5", 1, 5)});
  EXPECT_TRUE(t.visit(oneLeftOver));
  EXPECT_STREQ("DECINUM", t.typeName()) << "marker leaves are not counted";
  delete onlyMarker;
  delete marker;
  delete mixed;
  delete oneLeftOver;
}

TEST(TypeVisitor, OneLeafGivesItsTypeMoreGiveComplex) {
  struct Row {
    const char* what;
    // The row owns its tree. The loop below deletes it after the last look at the node's caches.
    reduced_rule* node;
    const char* name;
    APDI_TypeEnum type;
  };
  reduced_rule* twoChars = Rule("X");
  AddChar(twoChars, 'a', 1, 0);
  AddChar(twoChars, 'b', 1, 1);
  reduced_rule* oneChar = Rule("X");
  AddChar(oneChar, 'a', 1, 0);
  // The nesting does not count, just the leaves: three rules around one HEX_2 token still give
  // HEX_2.
  reduced_rule* nested = Rule("X", {Rule("y", {Rule("z", {TokRule("w", "HEX_2", "H'0F", 1, 0)})})});
  reduced_rule* deepTwo = Rule("X", {Rule("y", {TokRule("w", "HEX_2", "H'0F", 1, 0)}),
                                     Rule("z", {TokRule("v", "UNSIGNED", "1", 1, 5)})});
  Row rows[] = {
      {"one DECINUM token", TokRule("X", "DECINUM", "1.5", 1, 0), "DECINUM", APDI_DECINUM},
      {"two tokens", Rule("X", {TokRule("a", "DECINUM", "1", 1, 0), TokRule("b", "DECINUM", "2", 1, 2)}),
       "COMPLEX", APDI_COMPLEX},
      {"one character", oneChar, "CHARACTER", APDI_CHARACTER},
      {"two characters", twoChars, "COMPLEX", APDI_COMPLEX},
      {"token in nested rules", nested, "HEX_2", APDI_HEX_2},
      {"tokens in two subtrees", deepTwo, "COMPLEX", APDI_COMPLEX},
  };
  for (Row& row : rows) {
    // A new visitor for each row, so no type from the row before can pass for a result.
    APDI_TypeVisitor t;
    EXPECT_TRUE(t.visit(row.node)) << row.what;
    EXPECT_TRUE(t.hasType()) << row.what;
    EXPECT_STREQ(row.name, t.typeName()) << row.what;
    EXPECT_EQ(row.type, t.typeEnum()) << row.what;
    EXPECT_STREQ(row.name, row.node->typeNameCache()) << row.what << ": cached in the node";
    EXPECT_EQ(row.type, row.node->typeCache()) << row.what;
    delete row.node;
  }
}

TEST(PositionVisitor, RuleTakesThePositionOfItsFirstLeaf) {
  APDI_VisitorPosition p;
  int line = 0, column = 0;
  // Before any visit the position is unknown. The return value is -1, and the line is overwritten
  // with -1 too, not left at its starting 0.
  EXPECT_EQ(-1, p.getPosition(line, column));
  EXPECT_EQ(-1, line);
  reduced_rule* r = Rule("A", {Rule("b", {TokRule("c", "TEXT", "x", 4, 9)}), TokRule("d", "TEXT", "y", 5, 1)});
  r->accept(p);
  EXPECT_EQ(9, p.getPosition(line, column));
  EXPECT_EQ(4, line);
  EXPECT_EQ(9, column);
  // The visitor is used again for the next node, so its stored position is cleared first.
  p.resetPosition();
  EXPECT_EQ(-1, p.getPosition(line, column));
  reduced_rule ch("ch");
  AddChar(&ch, '+', 6, 2);
  ch.firstChild()->accept(p);
  EXPECT_EQ(2, p.getPosition(line, column));
  EXPECT_EQ(6, line);
  p.resetPosition();
  reduced_rule empty("e");
  empty.accept(p);
  EXPECT_EQ(-1, p.getPosition(line, column)) << "a rule without leaves has no position";
  delete r;
}

// Renders a node and checks that write(), text() and textString() give the same result. The checks
// are EXPECT ones because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns a string.
std::string Render(node_numeration* n) {
  APDI_SubPrintoutVisitor v;
  v.render(n);
  std::ostringstream out;
  v.write(out);
  EXPECT_EQ(out.str(), v.text());
  APDI_String s;
  v.textString(s);
  EXPECT_EQ(out.str(), s.text());
  return out.str();
}

TEST(SubPrintout, LaysOutLeavesByLineAndColumn) {
  reduced_rule* sameLine = Rule("row", {TokRule("A", "TEXT", "abc", 3, 2), TokRule("B", "TEXT", "def", 3, 10)});
  EXPECT_EQ("  abc     def\n", Render(sameLine));

  reduced_rule* twoLines = Rule("row", {TokRule("A", "TEXT", "abc", 3, 0), TokRule("B", "TEXT", "xy", 5, 4)});
  EXPECT_EQ("abc\n\n    xy\n", Render(twoLines));

  // A line feed token counts towards the next line's feeds.
  reduced_rule* withFeed = Rule("row");
  AddTok(withFeed, "TEXT", "abc", 1, 0);
  AddTok(withFeed, "LINEFEED", "\n", 1, 3);
  AddTok(withFeed, "TEXT", "def", 2, 1);
  AddChar(withFeed, ';', 2, 4);
  EXPECT_EQ("abc\n def;\n", Render(withFeed));

  // Already ending in a line feed: none added.
  reduced_rule* endsInFeed = Rule("row");
  AddTok(endsInFeed, "TEXT", "abc", 7, 1);
  AddTok(endsInFeed, "LINEFEED", "\n", 7, 4);
  EXPECT_EQ(" abc\n", Render(endsInFeed));

  // Column markers are left out; a single leaf renders alone.
  reduced_rule* marked = Rule("row", {TokRule("A", "TEXT", "a", 1, 0), TokRule("Clm0003", "TEXT", "zz", 1, 3),
                                      TokRule("B", "TEXT", "b", 1, 6)});
  EXPECT_EQ("a     b\n", Render(marked));
  // A leaf rendered alone keeps its column, so "b" still has its six spaces in front.
  EXPECT_EQ("      b\n", Render(marked->lastChild()->asReducedRule()->firstChild()));
  reduced_rule empty("nothing");
  // Without leaves there is nothing but the closing line feed.
  EXPECT_EQ("\n", Render(&empty));
  delete sameLine;
  delete twoLines;
  delete withFeed;
  delete endsInFeed;
  delete marked;
}

TEST(SubPrintout, GrowsForFarColumnsAndOverlappingLeaves) {
  reduced_rule* wide = Rule("row", {TokRule("A", "TEXT", "x", 1, 0), TokRule("B", "TEXT", "y", 1, 7000)});
  // "x" itself takes column 0, so 6999 spaces bring "y" to column 7000.
  std::string expected = "x" + std::string(6999, ' ') + "y\n";
  EXPECT_EQ(expected, Render(wide));

  // Leaves that all claim column 0 of one line are written one after the
  // other; the text must not overrun its room.
  reduced_rule* overlap = Rule("row");
  std::string joined;
  for (int i = 0; i < 1500; ++i) {
    // After the first leaf the text already stands past column 0. No padding is due and nothing is
    // overwritten, so the result grows to 9000 characters although the columns suggest a short
    // line.
    AddTok(overlap, "TEXT", "abcdef", 1, 0);
    joined += "abcdef";
  }
  EXPECT_EQ(joined + "\n", Render(overlap));

  reduced_rule* manyLines = Rule("rows");
  std::string lines;
  for (int i = 1; i <= 2000; ++i) {
    AddTok(manyLines, "TEXT", "line", i, 2);
    lines += "  line";
    // The last line gets no feed here, because the closing one is added in the comparison below.
    if (i < 2000) lines += "\n";
  }
  EXPECT_EQ(lines + "\n", Render(manyLines));
  delete wide;
  delete overlap;
  delete manyLines;
}

TEST(SubPrintout, RenderingAgainStartsAfresh) {
  reduced_rule* a = TokRule("A", "TEXT", "aaa", 2, 1);
  reduced_rule* b = TokRule("B", "TEXT", "b", 9, 0);
  APDI_SubPrintoutVisitor v;
  v.render(a);
  EXPECT_STREQ(" aaa\n", v.text());
  v.render(b);
  EXPECT_STREQ("b\n", v.text());
  delete a;
  delete b;
}

// ------------------------------------------------------------------ string

TEST(String, EmptyHasCapacityOne) {
  APDI_String s;
  EXPECT_EQ(0, s.length());
  // The capacity includes the terminating zero, so an empty string has room for exactly that one
  // character.
  EXPECT_EQ(1, s.capacity());
  EXPECT_STREQ("", s.text());
  // The cast gives the argument the type const char*, so this is the constructor from a text with
  // a null pointer. It counts as an empty text.
  APDI_String n(static_cast<const char*>(nullptr));
  EXPECT_EQ(0, n.length());
  EXPECT_STREQ("", n.text());
}

TEST(String, AssignReallocatesOnlyWhenTheTextDoesNotFit) {
  APDI_String s("abcdef");
  EXPECT_EQ(6, s.length());
  EXPECT_EQ(7, s.capacity());
  // The address is kept to see whether assign() stays in the same buffer. A shorter text does, and
  // the capacity remains 7 instead of shrinking to 3.
  const char* before = s.text();
  s.assign("xy");
  EXPECT_EQ(before, s.text());
  EXPECT_STREQ("xy", s.text());
  EXPECT_EQ(2, s.length());
  EXPECT_EQ(7, s.capacity());
  s.assign("0123456789");
  EXPECT_STREQ("0123456789", s.text());
  EXPECT_EQ(11, s.capacity());
  APDI_String t("q");
  t.assign(s);
  EXPECT_STREQ("0123456789", t.text());
  // Assigning a string to itself must not free or clear the buffer before reading from it.
  t.assign(t);
  EXPECT_STREQ("0123456789", t.text());
  // The source lies inside the buffer that is being written, so the ranges overlap. Skipping four
  // characters of "0123456789" leaves "456789".
  t.assign(t.text() + 4);  // part of its own text
  EXPECT_STREQ("456789", t.text());
  APDI_String copy(t);
  EXPECT_STREQ("456789", copy.text());
  EXPECT_NE(copy.text(), t.text());
  t.assign(static_cast<const char*>(nullptr));
  EXPECT_STREQ("", t.text());
}

TEST(String, AllocateDropsTheTextAndMakesRoom) {
  APDI_String s("abc");
  // The 100 includes the place for the zero, so up to 99 characters may be written through
  // buffer().
  s.allocate(100);
  EXPECT_EQ(0, s.length());
  EXPECT_EQ(100, s.capacity());
  EXPECT_STREQ("", s.text());
  std::strcpy(s.buffer(), "hello");
  // Writing through buffer() goes past the string, whose length is still 0. It has to be told to
  // measure its text again before length() or a comparison is used.
  s.adjustLength();
  EXPECT_EQ(5, s.length());
  EXPECT_TRUE(s == "hello");
}

TEST(String, ComparesByteByByteInAllForms) {
  APDI_String a("abc"), b("abc"), c("abd"), d("ab");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a != d);
  EXPECT_TRUE(a == "abc");
  // The literal on the left needs an operator of its own, as a member function could not be called
  // on it.
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != "ABC");
  EXPECT_TRUE("abcd" != a);
  EXPECT_FALSE(a == "ab");
  APDI_String empty;
  EXPECT_TRUE(empty == "");
  std::ostringstream out;
  out << a << "|" << empty << "|";
  EXPECT_EQ("abc||", out.str());
}

// ------------------------------------------------------------------ contract

void MakeRuleNull() { reduced_rule r(nullptr); }
// This function and those after it each break one precondition on purpose and are run through the
// table below. The rest of the arguments are kept valid so that the intended check is the one that
// fails.
void MakeRuleEmpty() { reduced_rule r(""); }
void MakeTokenLine0() { new typed_string("TEXT", new char[2]{'a', 0}, 0, 0); }
void MakeTokenNegativeColumn() { new typed_string("TEXT", new char[2]{'a', 0}, 1, -1); }
void MakeTokenNullType() { new typed_string(nullptr, new char[2]{'a', 0}, 1, 0); }
void MakeTokenEmptyType() { new typed_string("", new char[2]{'a', 0}, 1, 0); }
void MakeTokenNullText() { new typed_string("TEXT", nullptr, 1, 0); }
void MakeTokenEmptyText() {
  reduced_rule r("x");
  AddTok(&r, "UNSIGNED", "", 1, 0);
}
// Goes through appendTypedString() with a properly made text, so the check under test is the one
// on its type name and not the one in the token's constructor.
void AppendNullTypeName() {
  reduced_rule r("x");
  r.appendTypedString(PDI_MakeTextValue("a", 1, 1, 0), nullptr);
}
void AppendEmptyTypeName() {
  reduced_rule r("x");
  r.appendTypedString(PDI_MakeTextValue("a", 1, 1, 0), "");
}
void ConnectWithoutTree() {
  APDI_ParsedPrintout p;
  CountingIterator it;
  p.connectIterator(&it);
}
void DisconnectWithoutTree() {
  APDI_ParsedPrintout p;
  CountingIterator it;
  p.disconnectIterator(&it);
}
// Unlike the function before it, this one sets a tree. The check for a parse tree then passes and
// the one for connected iterators is reached.
void DisconnectNoneConnected() {
  APDI_ParsedPrintout p;
  p.setParseTree(Rule("r"), 0);
  CountingIterator it;
  p.disconnectIterator(&it);
}
void ValueOfNull() {
  APDI_ValueVisitor v;
  v.visit(nullptr);
}
void TypeOfNull() {
  APDI_TypeVisitor t;
  t.visit(nullptr);
}
// A question to the visitor needs a node visited before it. Here and in the next function there is
// none.
void TypeNameBeforeVisit() {
  APDI_TypeVisitor t;
  t.typeName();
}
void HasTypeBeforeVisit() {
  APDI_TypeVisitor t;
  t.hasType();
}
void RenderNull() {
  APDI_SubPrintoutVisitor v;
  v.render(nullptr);
}
// text() and write() need a render() before them, since there is no laid-out text until then.
void SubTextBeforeRender() {
  APDI_SubPrintoutVisitor v;
  v.text();
}
void SubWriteBeforeRender() {
  APDI_SubPrintoutVisitor v;
  std::ostringstream out;
  v.write(out);
}

// Each row holds a name, the function that breaks the rule, and the source file and condition
// expected to report it. Null and empty arguments have separate rows because they fail on
// different conditions, for example rule_name_ and rule_name_[0].
const ChildCase kCases[] = {
    {"RuleNull", MakeRuleNull, "parsetree.cpp", "rule_name_"},
    {"RuleEmpty", MakeRuleEmpty, "parsetree.cpp", "rule_name_[0]"},
    {"TokenLine0", MakeTokenLine0, "parsetree.cpp", "line_ > 0"},
    {"TokenNegativeColumn", MakeTokenNegativeColumn, "parsetree.cpp", "col_ >= 0"},
    {"TokenNullType", MakeTokenNullType, "parsetree.cpp", "type_"},
    {"TokenEmptyType", MakeTokenEmptyType, "parsetree.cpp", "type_[0]"},
    {"TokenNullText", MakeTokenNullText, "parsetree.cpp", "value_"},
    {"TokenEmptyText", MakeTokenEmptyText, "parsetree.cpp", "!strcmp(type_, \"DCFTOKEN\") || value_[0]"},
    {"AppendNullTypeName", AppendNullTypeName, "parsetree.cpp", "type_name"},
    {"AppendEmptyTypeName", AppendEmptyTypeName, "parsetree.cpp", "type_name[0]"},
    {"ConnectWithoutTree", ConnectWithoutTree, "parsetree.cpp", "hasParseTree()"},
    {"DisconnectWithoutTree", DisconnectWithoutTree, "parsetree.cpp", "hasParseTree()"},
    {"DisconnectNoneConnected", DisconnectNoneConnected, "parsetree.cpp", "isIteratorsConnected ( )"},
    {"ValueOfNull", ValueOfNull, "visitors.cpp", "theNode"},
    {"TypeOfNull", TypeOfNull, "visitors.cpp", "theNode"},
    {"TypeNameBeforeVisit", TypeNameBeforeVisit, "visitors.cpp", "myNode"},
    {"HasTypeBeforeVisit", HasTypeBeforeVisit, "visitors.cpp", "myNode"},
    {"RenderNull", RenderNull, "visitors.cpp", "theNode"},
    {"SubTextBeforeRender", SubTextBeforeRender, "visitors.cpp", "myValue"},
    {"SubWriteBeforeRender", SubWriteBeforeRender, "visitors.cpp", "myValue"},
};

// The same table is given here and to main(), so a new case needs a function and a row and nothing
// else.
PX_CONTRACT_CASES(Tree, kCases);

}  // namespace

// The cases are handed over together with the command line, which is why this test has a main() of
// its own instead of gtest's ready-made one.
int main(int argc, char** argv) { return RunContractTestMain(argc, argv, kCases); }
