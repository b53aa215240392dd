/*
 * Answers questions about parse tree nodes by walking down to their leaves. The position visitor
 * is dispatched through accept, while the others take a node and ask it for its kind. Value texts
 * and types of rule nodes are worked out on first request, stored in the node and taken from there
 * afterwards. The printout visitor instead owns its buffer and rebuilds it with each render, which
 * must come before text or write. Value, type and printout walks pass over column markers.
 */
#include "visitors.h"

#include <cstring>

#include "apdi_string.h"
#include "precondition.h"

// ---------------------------------------------------------------- position

void APDI_VisitorPosition::visit(character& node) {
  lineM = node.line();
  columnM = node.column();
}

void APDI_VisitorPosition::visit(typed_string& node) {
  lineM = node.line();
  columnM = node.column();
}

void APDI_VisitorPosition::visit(reduced_rule& node) {
  // Down the first-child links to the first leaf.
  node_numeration* n = node.firstChild();
  while (n && n->asReducedRule()) n = n->asReducedRule()->firstChild();
  // A rule without a leaf on this path leaves the old position in place, so a reused visitor needs
  // resetPosition first if -1 is to mean that nothing was found.
  if (n) n->accept(*this);
}

// ---------------------------------------------------------------- value

APDI_ValueVisitor::APDI_ValueVisitor() : textM(nullptr) {}

// Frees nothing, because textM only points to text held by a node.
APDI_ValueVisitor::~APDI_ValueVisitor() {}

const char* APDI_ValueVisitor::visit(node_numeration* theNode) {
  APDI_REQUIRE(theNode);
  if (reduced_rule* r = theNode->asReducedRule()) {
    if (!r->valueCache()) fillRule(r);
    textM = r->valueCache();
  } else if (typed_string* t = theNode->asTypedString()) {
    textM = const_cast<char*>(t->text());
  } else if (character* c = theNode->asCharacter()) {
    textM = const_cast<char*>(c->text());
  } else {
    textM = nullptr;
  }
  return textM;
}

// Two walks over the leaves: the first measures, the second copies into a
// text of exactly that size, so a value costs time linear in its length.
void APDI_ValueVisitor::fillRule(reduced_rule* rule) {
  // A column marker gets an empty value: just the closing zero byte is allocated and cached.
  bool marker = APDI_IsColumnMarker(rule->name());
  size_t length = 0;
  if (!marker) {
    APDI_ForEachLeaf(rule, [&length](node_numeration* leaf) {
      if (typed_string* t = leaf->asTypedString()) length += std::strlen(t->text());
      else if (leaf->asCharacter()) ++length;
    });
  }
  char* text = new char[length + 1];
  char* at = text;
  if (!marker) {
    // This walk must take the same leaves as the measuring one, or the copy would not fit. Leaves
    // LNK, the character - and 12 measure 6, in a buffer of 7.
    APDI_ForEachLeaf(rule, [&at](node_numeration* leaf) {
      if (typed_string* t = leaf->asTypedString()) {
        size_t n = std::strlen(t->text());
        std::memcpy(at, t->text(), n);
        at += n;
      } else if (character* c = leaf->asCharacter()) {
        *at++ = c->value();
      }
    });
  }
  *at = 0;
  rule->setValueCache(text);
  textM = text;
}

// ---------------------------------------------------------------- type

bool APDI_TypeVisitor::visit(reduced_rule* theNode) {
  APDI_REQUIRE(theNode);
  myNode = theNode;
  leavesM = 0;
  // A cached type ends the visit before any leaf is counted.
  if (theNode->typeNameCache()) return true;
  if (APDI_IsColumnMarker(theNode->name())) return false;
  const char* name = nullptr;
  APDI_TypeEnum type = APDI_COMPLEX;
  // Leaf-order walk that ends at the second leaf.
  node_numeration* second = nullptr;
  // Written out here because APDI_ForEachLeaf cannot stop early; two leaves are enough to decide,
  // however large the subtree is.
  node_numeration* n = theNode->firstChild();
  node_numeration* top = theNode;
  while (n && !second) {
    reduced_rule* r = n->asReducedRule();
    if (r && !APDI_IsColumnMarker(r->name()) && r->firstChild()) {
      n = r->firstChild();
      continue;
    }
    if (!r) {
      ++leavesM;
      if (leavesM == 1) {
        if (typed_string* t = n->asTypedString()) {
          name = t->typeName();
          type = t->type();
        } else if (n->asCharacter()) {
          name = "CHARACTER";
          type = APDI_CHARACTER;
        } else {
          // A leaf of unknown kind is uncounted here, so a later leaf can still supply the type.
          --leavesM;
        }
      } else {
        second = n;
        break;
      }
    }
    for (;;) {
      if (n->nextSibling()) {
        n = n->nextSibling();
        break;
      }
      n = n->parent();
      if (!n || n == top) {
        n = nullptr;
        break;
      }
    }
  }
  if (second) {
    name = "COMPLEX";
    type = APDI_COMPLEX;
  }
  // Without a typed leaf nothing is cached, and the next visit walks the subtree again.
  if (!name) return false;
  theNode->setTypeCache(name, type);
  return true;
}

// Needs an earlier visit, and gives null if that visit returned false.
const char* APDI_TypeVisitor::typeName() const {
  APDI_REQUIRE(myNode);
  return myNode->typeNameCache();
}

APDI_TypeEnum APDI_TypeVisitor::typeEnum() const {
  APDI_REQUIRE(myNode);
  return myNode->typeCache();
}

bool APDI_TypeVisitor::hasType() const {
  APDI_REQUIRE(myNode);
  return myNode->typeNameCache() != nullptr;
}

// ---------------------------------------------------------------- sub-printout

static const int kPrintoutStep = 3000;

APDI_SubPrintoutVisitor::APDI_SubPrintoutVisitor()
    : myValue(nullptr), capacityM(0), lengthM(0), lastLineM(-1), lastEndM(0), lastFeedsM(0) {}

APDI_SubPrintoutVisitor::~APDI_SubPrintoutVisitor() { delete[] myValue; }

// Frees the previous buffer, so a pointer obtained from text() does not outlive the next render.
void APDI_SubPrintoutVisitor::render(node_numeration* theNode) {
  APDI_REQUIRE(theNode);
  delete[] myValue;
  capacityM = kPrintoutStep;
  myValue = new char[capacityM];
  myValue[0] = 0;
  lengthM = 0;
  lastLineM = -1;
  lastEndM = 0;
  lastFeedsM = 0;
  APDI_ForEachLeaf(theNode, [this](node_numeration* leaf) {
    if (typed_string* t = leaf->asTypedString()) {
      place(t->text(), t->line(), t->column());
    } else if (character* c = leaf->asCharacter()) {
      place(c->text(), c->line(), c->column());
    }
  });
  // The result always ends with a line feed; a subtree without leaves gives a single one. The 2
  // covers the feed and the zero byte.
  if (lengthM == 0 || myValue[lengthM - 1] != '\n') {
    if (lengthM + 2 > capacityM) {
      char* grown = new char[capacityM + kPrintoutStep];
      std::memcpy(grown, myValue, lengthM + 1);
      delete[] myValue;
      myValue = grown;
      capacityM += kPrintoutStep;
    }
    myValue[lengthM++] = '\n';
    myValue[lengthM] = 0;
  }
}

void APDI_SubPrintoutVisitor::place(const char* text, int line, int column) {
  // The first leaf sets the starting line, so no feeds precede it, but its column indent is kept.
  if (lastLineM < 0) lastLineM = line;
  int n = (int)std::strlen(text);
  int d = line - lastLineM;
  if (d > 0) lastEndM = 0;
  int feeds = d - lastFeedsM;
  if (feeds < 0) feeds = 0;
  int blanks = column - lastEndM;
  if (blanks < 0) blanks = 0;
  // Room for the layout's estimate, and never less than what is written
  // (a leaf left of the last end column would otherwise overrun).
  long long estimate = (long long)lengthM + column + n + d - lastEndM + 2;
  long long exact = (long long)lengthM + feeds + blanks + n + 2;
  long long need = estimate > exact ? estimate : exact;
  if (need > capacityM) {
    // Grows in whole steps: a need of 7000 takes 3000 to 9000.
    long long room = capacityM;
    while (room < need) room += kPrintoutStep;
    char* grown = new char[room];
    std::memcpy(grown, myValue, lengthM + 1);
    delete[] myValue;
    myValue = grown;
    capacityM = (int)room;
  }
  std::memset(myValue + lengthM, '\n', feeds);
  lengthM += feeds;
  std::memset(myValue + lengthM, ' ', blanks);
  lengthM += blanks;
  std::memcpy(myValue + lengthM, text, n);
  lengthM += n;
  myValue[lengthM] = 0;
  lastLineM = line;
  lastEndM = column + n;
  lastFeedsM = 0;
  for (int i = 0; i < n; ++i)
    if (text[i] == '\n') ++lastFeedsM;
}

const char* APDI_SubPrintoutVisitor::text() const {
  APDI_REQUIRE(myValue);
  return myValue;
}

void APDI_SubPrintoutVisitor::write(std::ostream& out) const {
  APDI_REQUIRE(myValue);
  out << myValue;
}

void APDI_SubPrintoutVisitor::textString(APDI_String& out) const { out.assign(myValue); }
