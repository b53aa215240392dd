// Visitors that answer questions about a node of the parse tree: its
// position, value text, type and the printout text of its subtree.
#pragma once

#include <ostream>

#include "parsetree.h"

class APDI_String;

class API_treeVisitor {
public:
  virtual void visit(character& node) = 0;
  virtual void visit(typed_string& node) = 0;
  virtual void visit(reduced_rule& node) = 0;
  virtual ~API_treeVisitor() {}
};

// A rule node's position is that of its first leaf.
class APDI_VisitorPosition : public API_treeVisitor {
public:
  APDI_VisitorPosition() : lineM(-1), columnM(-1) {}
  void visit(character& node) override;
  void visit(typed_string& node) override;
  void visit(reduced_rule& node) override;
  void resetPosition() { lineM = columnM = -1; }
  // Returns the column.
  int getPosition(int& line, int& column) const {
    line = lineM;
    column = columnM;
    return columnM;
  }

private:
  int lineM;
  int columnM;
};

// Value texts: a rule node's leaves joined without separators, cached in the
// rule node; a token's text; a character as a one-character text.
class APDI_ValueVisitor {
public:
  APDI_ValueVisitor();
  virtual ~APDI_ValueVisitor();
  // Null for a node of no known kind. The text belongs to the node.
  const char* visit(node_numeration* theNode);
  const char* text() const { return textM; }

private:
  APDI_ValueVisitor(const APDI_ValueVisitor&);
  APDI_ValueVisitor& operator=(const APDI_ValueVisitor&);
  void fillRule(reduced_rule* rule);

  char* textM;
};

// Type of a rule node: the type of its only leaf, or complex with more than
// one; cached in the node.
class APDI_TypeVisitor {
public:
  APDI_TypeVisitor() : leavesM(0), myNode(nullptr) {}
  virtual ~APDI_TypeVisitor() {}
  // Whether the node has a type.
  bool visit(reduced_rule* theNode);
  const char* typeName() const;
  APDI_TypeEnum typeEnum() const;
  bool hasType() const;

private:
  int leavesM;
  reduced_rule* myNode;
};

// The subtree written back in the printout's layout.
class APDI_SubPrintoutVisitor {
public:
  APDI_SubPrintoutVisitor();
  virtual ~APDI_SubPrintoutVisitor();
  void render(node_numeration* theNode);
  const char* text() const;
  void write(std::ostream& out) const;
  // Empty when nothing was rendered.
  void textString(APDI_String& out) const;

private:
  APDI_SubPrintoutVisitor(const APDI_SubPrintoutVisitor&);
  APDI_SubPrintoutVisitor& operator=(const APDI_SubPrintoutVisitor&);
  void place(const char* text, int line, int column);

  char* myValue;
  int capacityM;
  int lengthM;
  int lastLineM;
  int lastEndM;
  int lastFeedsM;
};

// Leaf-order walk of a subtree that passes over column-marker subtrees;
// calls leaf(node) for every token and character node. Iterative, so deep
// trees do not exhaust the stack.
template <class F>
void APDI_ForEachLeaf(node_numeration* top, F leaf) {
  if (!top) return;
  node_numeration* n = top;
  for (;;) {
    bool descend = false;
    if (reduced_rule* r = n->asReducedRule()) {
      if (!APDI_IsColumnMarker(r->name()) && r->firstChild()) descend = true;
    } else {
      leaf(n);
    }
    if (descend) {
      n = n->asReducedRule()->firstChild();
      continue;
    }
    // Next sibling, else climb; never leave the top's subtree.
    for (;;) {
      if (n == top) return;
      if (n->nextSibling()) {
        n = n->nextSibling();
        break;
      }
      n = n->parent();
      if (!n) return;
    }
  }
}
