// The walk over a newly built command: parent links, and each parameter's
// help text from the first help name that matches one of its candidates.
#include <string.h>

#include "m3lVisitor.h"

// Walks the tree of a finished command from its root, setting a node's parent before visiting the
// node, and gives parameters their help texts. A parameter's argument is walked first; findHelp
// then asks the generator for candidate names, mode by mode. The outcome gathers in the
// generator's valid flag, which the visit of the command sets to true, so the walk must start
// there.
CMI_CompleteSettings::CMI_CompleteSettings(char** helpTexts, char** helpNames, int helpCount)
    : helpTexts(helpTexts), helpNames(helpNames), helpCount(helpCount) {}

template <class List>
void CMI_CompleteSettings::children(parseTreeNode& owner, List& list) {
  for (auto* e = list.getHead(); e; e = e->getNext()) {
    e->setParent(&owner);
    e->accept(*this);
  }
}

void CMI_CompleteSettings::visit(command_expression& node) {
  generator.setValid(true);
  node.setParent(nullptr);
  if (node.root) {
    node.root->setParent(&node);
    node.root->accept(*this);
  }
}

void CMI_CompleteSettings::visit(sequence_exp& node) { children(node, node); }
void CMI_CompleteSettings::visit(atLeastOne_exp& node) { children(node, node); }
void CMI_CompleteSettings::visit(alternation_exp& node) { children(node, node); }
void CMI_CompleteSettings::visit(alternative& node) { children(node, node); }
void CMI_CompleteSettings::visit(paraAtLeast1& node) { children(node, node); }
void CMI_CompleteSettings::visit(hyphenList& node) { children(node, node); }

void CMI_CompleteSettings::visit(promptedExpr& node) {
  node.getExpression()->setParent(&node);
  node.getExpression()->accept(*this);
  node.getKeyword()->setParent(&node);
  node.getKeyword()->accept(*this);
}

void CMI_CompleteSettings::visit(parameter_exp& node) {
  if (node.getArgument()) {
    node.getArgument()->setParent(&node);
    node.getArgument()->accept(*this);
  }
  findHelp(node);
}

void CMI_CompleteSettings::findHelp(parameter_exp& node) {
  // With no help entries a parameter is left without a text, and that does not count as a failure.
  if (helpCount == 0) return;
  char buffer[CMI_ArgNameVisitor::kBufferSize];
  size_t length = strlen(node.getName());
  for (int mode = 1;; ++mode) {
    // The generator writes over the buffer, so the bare name is put back for the next mode.
    memcpy(buffer, node.getName(), length + 1);
    generator.request(mode, buffer, buffer + length);
    node.accept(generator);
    if (!generator.getProduced()) break;
    for (int i = 0; i < helpCount; ++i) {
      if (helpNames[i] && strcmp(buffer, helpNames[i]) == 0) {
        node.setHelpText(helpTexts[i]);
        return;
      }
    }
  }
  // Reached when the candidates run out, which happens at once for a numeral argument.
  generator.setValid(false);
}
