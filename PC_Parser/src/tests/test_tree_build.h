// Building parse trees by hand, as the parse driver does.
#pragma once

#include <cstring>
#include <initializer_list>

#include "parsetree.h"
#include "pditoken.h"

inline reduced_rule* Rule(const char* name, std::initializer_list<node_numeration*> children = {}) {
  reduced_rule* r = new reduced_rule(name);
  for (node_numeration* c : children) r->appendChild(c);
  return r;
}

// A rule node holding a single token node.
inline reduced_rule* TokRule(const char* name, const char* type, const char* text, int line,
                             int column) {
  reduced_rule* r = new reduced_rule(name);
  r->appendTypedString(PDI_MakeTextValue(text, (int)std::strlen(text), line, column), type);
  return r;
}

inline void AddTok(reduced_rule* r, const char* type, const char* text, int line, int column) {
  r->appendTypedString(PDI_MakeTextValue(text, (int)std::strlen(text), line, column), type);
}

inline void AddChar(reduced_rule* r, char c, int line, int column) {
  r->appendCharacter(PDI_MakeCharValue(c, line, column));
}

// A node of no known kind that counts its destructions.
class ProbeNode : public node_numeration {
public:
  explicit ProbeNode(int* deaths) : node_numeration(0), deathsM(deaths) {}
  ~ProbeNode() override { ++*deathsM; }
  void accept(API_treeVisitor&) override {}

private:
  int* deathsM;
};
