// Shared by the grammar library's tests: a dump of a tree that also checks
// its parent links, and grammar files written into a fresh folder.
#pragma once

#include <stdio.h>

#include <string>

#include "cmbcount.h"
#include "pxtest_dir.h"

namespace cmbtest {

// Turns a tree into one line of text for comparison, and writes the grammar files the tests load.
// Dump handles one node and DumpList one list, each calling the other, so Dump is declared ahead
// of the template that uses it. Every call gets the expected parent, and mismatches collect in bad
// instead of the text, so shape and links can be checked separately.
std::string Dump(parseTreeNode* node, parseTreeNode* parent, std::string& bad);

template <class List>
std::string DumpList(parseTreeNode* owner, List* list, std::string& bad) {
  std::string out = "(";
  for (auto* e = list->getHead(); e; e = e->getNext()) {
    if (e != list->getHead()) out += ",";
    out += Dump(e, owner, bad);
  }
  return out + ")";
}

// kind[?][ name][flags](children); a "?" marks an optional expression.
inline std::string Dump(parseTreeNode* node, parseTreeNode* parent, std::string& bad) {
  // The root of a command without parameters dumps this way.
  if (!node) return "-";
  std::string out = rttiVis::instance()->typeName(*node);
  if (node->getParent() != parent) bad += out + " has a wrong parent; ";
  if (expression* e = node->asExpression())
    if (e->isOptional()) out += "?";
  if (literal* n = node->asLiteral()) return out + " " + n->getName();
  if (alphanumeric* n = node->asAlphanumeric())
    return out + " " + n->getName() + (n->isQuoted() ? " quoted" : "") + (n->getAndAnd() ? " &&" : "") +
           (n->isListOptional() ? " listOptional" : "");
  if (numeral* n = node->asNumeral()) {
    char text[160];
    // A name of 31 characters and five numbers of at most 11 give 123 characters with the fixed
    // words, so 160 is enough.
    snprintf(text, sizeof text, " %s range %d %d..%d default %d %d%s%s", n->getName(), n->isRangeApplicable(),
             n->getRangeFrom(), n->getRangeTo(), n->isDefaultApplicable(), n->getDefaultValue(),
             n->getAndAnd() ? " &&" : "", n->isListOptional() ? " listOptional" : "");
    return out + text;
  }
  if (hyphenList* n = node->asHyphenList())
    return out + " " + n->getName() + (n->getAndAnd() ? " &&" : "") + DumpList(node, n, bad);
  if (alternative* n = node->asAlternative()) return out + DumpList(node, n, bad);
  if (paraAtLeast1* n = node->asParaAtLeast1()) return out + DumpList(node, n, bad);
  if (promptedExpr* n = node->asPromptedExpr())
    return out + "(" + Dump(n->getKeyword(), node, bad) + "," + Dump(n->getExpression(), node, bad) + ")";
  if (parameter_exp* n = node->asParameterExp())
    return out + " " + n->getName() + (n->getArgument() ? "(" + Dump(n->getArgument(), node, bad) + ")" : "");
  if (sequence_exp* n = node->asSequenceExp()) return out + DumpList(node, n, bad);
  if (atLeastOne_exp* n = node->asAtLeastOneExp()) return out + DumpList(node, n, bad);
  if (alternation_exp* n = node->asAlternationExp()) return out + DumpList(node, n, bad);
  // Reached by a command_expression, the one kind not handled above.
  return out + "?";
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps Windows from turning each line feed into two bytes.
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result also
  // covers bytes still buffered.
  return fclose(file) == 0 && ok;
}

// Records the builder's messages.
struct TMessages : CMB_MessageSink {
  std::string all;
  // Tells two messages from one long one.
  int count = 0;
  void builderMessage(const char* text) override {
    all += text;
    ++count;
  }
};

}  // namespace cmbtest
