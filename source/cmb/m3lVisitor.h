// The visitors of the grammar tree: the abstract base, the kind-name
// visitor, and the walk that completes a newly built command (parent links
// and help texts) with the help-name generator it uses.
#pragma once

#include "command_expression.h"

class m3lVisitor {
 public:
  virtual void visit(promptedExpr& node) = 0;
  virtual void visit(hyphenList& node) = 0;
  virtual void visit(paraAtLeast1& node) = 0;
  virtual void visit(alternative& node) = 0;
  virtual void visit(literal& node) = 0;
  virtual void visit(alphanumeric& node) = 0;
  virtual void visit(numeral& node) = 0;
  virtual void visit(command_expression& node) = 0;
  virtual void visit(parameter_exp& node) = 0;
  virtual void visit(atLeastOne_exp& node) = 0;
  virtual void visit(sequence_exp& node) = 0;
  virtual void visit(alternation_exp& node) = 0;
  virtual ~m3lVisitor() {}
};

// The class name of a node, for the builder's messages.
class rttiVis : public m3lVisitor {
 public:
  static rttiVis* instance();
  // A command must be loaded or not yet loaded.
  const char* typeName(parseTreeNode& node);

  void visit(promptedExpr&) override { name = "promptedExpr"; }
  void visit(hyphenList&) override { name = "hyphenList"; }
  void visit(paraAtLeast1&) override { name = "paraAtLeast1"; }
  void visit(alternative&) override { name = "alternative"; }
  void visit(literal&) override { name = "literal"; }
  void visit(alphanumeric&) override { name = "alphanumeric"; }
  void visit(numeral&) override { name = "numeral"; }
  void visit(command_expression&) override { name = "command_expression"; }
  void visit(parameter_exp&) override { name = "parameter_exp"; }
  void visit(atLeastOne_exp&) override { name = "atLeastOne_exp"; }
  void visit(sequence_exp&) override { name = "sequence_exp"; }
  void visit(alternation_exp&) override { name = "alternation_exp"; }

 private:
  rttiVis() : name(nullptr) {}
  const char* name;
};

// Produces the candidate help names of one parameter, one per request: the
// caller puts the parameter's name in its buffer, sets the mode (1, 2, ...)
// and lets the parameter accept the generator.
class CMI_ArgNameVisitor : public m3lVisitor {
 public:
  // Room the caller's buffer needs: a name, "=" and a joined name.
  enum { kBufferSize = 32 + 1 + 204 };

  CMI_ArgNameVisitor();
  void request(int mode, char* bufferStart, char* writePoint);
  bool getProduced() const { return produced; }
  bool isValid() const { return valid; }
  void setValid(bool flag) { valid = flag; }

  void visit(promptedExpr& node) override;
  void visit(hyphenList& node) override;
  void visit(paraAtLeast1& node) override;
  void visit(alternative& node) override;
  void visit(literal& node) override;
  void visit(alphanumeric& node) override;
  void visit(numeral& node) override;
  void visit(command_expression& node) override;
  void visit(parameter_exp& node) override;
  void visit(atLeastOne_exp& node) override;
  void visit(sequence_exp& node) override;
  void visit(alternation_exp& node) override;

 private:
  void lowerParam();
  void named(const char* name);
  const char* joinedName(hyphenList& list);
  void put(const char* text);
  void putAfterName(const char* text);

  bool produced;
  int mode;
  char* writePoint;
  char* bufferStart;
  bool valid;
  char lowerCopy[32];
  char joined[204];
};

// Run by the builder over every new command: parent links, and the help
// text of each parameter from the first matching help name.
class CMI_CompleteSettings : public m3lVisitor {
 public:
  CMI_CompleteSettings(char** helpTexts, char** helpNames, int helpCount);
  // Whether every parameter found a help text.
  bool isValid() const { return generator.isValid(); }

  void visit(promptedExpr& node) override;
  void visit(hyphenList& node) override;
  void visit(paraAtLeast1& node) override;
  void visit(alternative& node) override;
  void visit(literal&) override {}
  void visit(alphanumeric&) override {}
  void visit(numeral&) override {}
  void visit(command_expression& node) override;
  void visit(parameter_exp& node) override;
  void visit(atLeastOne_exp& node) override;
  void visit(sequence_exp& node) override;
  void visit(alternation_exp& node) override;

 private:
  template <class List>
  void children(parseTreeNode& owner, List& list);
  void findHelp(parameter_exp& node);

  char** helpTexts;
  char** helpNames;
  int helpCount;
  CMI_ArgNameVisitor generator;
};
