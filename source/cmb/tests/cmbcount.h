// A command whose nodes count themselves, made through the factories a
// derived command may override: a node left over after the command is
// deleted shows in Live(). Used by the tests and the fuzz target.
#pragma once

#include "cmb_builder.h"
#include "m3lVisitor.h"

namespace cmbtest {

inline int& Live() {
  static int live = 0;
  return live;
}
inline int& Made() {
  static int made = 0;
  return made;
}

template <class B>
struct Counted : B {
  template <class... A>
  explicit Counted(A... a) : B(a...) {
    ++Live();
    ++Made();
  }
  ~Counted() override { --Live(); }
};

class TCountingCommand : public command_expression {
 public:
  alphanumeric* createAlphanumeric(const char* n, int aa, unsigned char lo, unsigned char q) override {
    return new Counted<alphanumeric>(n, aa, lo, q);
  }
  alternation_exp* createAlternationExp(expression* f, bool o) override {
    return new Counted<alternation_exp>(f, o);
  }
  alternative* createAlternative(param_arg* f) override { return new Counted<alternative>(f); }
  atLeastOne_exp* createAtLeastOneExp(expression* f) override { return new Counted<atLeastOne_exp>(f); }
  hyphenList* createHyphenList(const char* n, param_arg* f) override { return new Counted<hyphenList>(n, f); }
  literal* createLiteral(const char* n) override { return new Counted<literal>(n); }
  numeral* createNumeral(const char* n, int r, int f, int t, int d, int v, int aa, unsigned char lo) override {
    return new Counted<numeral>(n, r, f, t, d, v, aa, lo);
  }
  paraAtLeast1* createParaAtLeast1(param_arg* f) override { return new Counted<paraAtLeast1>(f); }
  parameter_exp* createParameterExp(const char* n, param_arg* a, bool o) override {
    return new Counted<parameter_exp>(n, a, o);
  }
  promptedExpr* createPromptedExpr(param_arg* k, expression* e) override { return new Counted<promptedExpr>(k, e); }
  sequence_exp* createSequenceExp(expression* f, bool o) override { return new Counted<sequence_exp>(f, o); }
};

}  // namespace cmbtest
