// The LALR(1) driver: runs a printout model's action table over one
// printout, building the parse tree as it reduces.
#pragma once

#include <istream>

#include "pditoken.h"
#include "scanner.h"

class PPMGrammar;
class PDI_Scanner;
class node_numeration;
class reduced_rule;
struct PPMProduction;

// Hooks the driver calls while it parses.
class PDI_User {
public:
  virtual ~PDI_User() {}
  // Called every so many reductions with a scratch node.
  virtual void progress(node_numeration* node) = 0;
  virtual bool keepGoing() = 0;
};

class PDI_UserForAPDI : public PDI_User {
public:
  void progress(node_numeration*) override {}
  bool keepGoing() override { return true; }
};

// Driver outcome codes; the front end maps them to its public kinds.
enum {
  PDI_NOTHING = 0,
  PDI_ACCEPTED = 1,
  PDI_SYNTAX_ERROR = 3,
  PDI_SCAN_ERROR = 4,
  PDI_STREAM_FAILED = 5,
  PDI_NO_GRAMMAR = 11
};

class APDI_Arena;

class PDI_Hide {
public:
  PDI_Hide(PPMGrammar& grammar, std::istream& in);
  ~PDI_Hide();
  PDI_Hide(const PDI_Hide&) = delete;
  PDI_Hide& operator=(const PDI_Hide&) = delete;

  // The tree goes into this arena instead of the heap; the caller keeps the
  // arena (and frees it when no tree came, or with the tree).
  void buildInto(APDI_Arena* arena) { arenaM = arena; }

  // The tree's root on acceptance, else null (outcome says why).
  reduced_rule* run(PDI_User* user);

  int outcome() const { return outcomeM; }
  const char* where() const { return whereM; }
  int whereLine() const { return whereLineM; }
  int line() const;
  int position() const;
  PDI_Scanner& scanner() { return *scannerM; }

private:
  // A stack entry: the symbol and its node (a rule node from a reduction,
  // or a token's leaf; none for a token that makes no node).
  struct StackEntry {
    int symbol;
    node_numeration* node;
  };
  // What the tree needs of a symbol, looked up once per parse.
  struct SymbolInfo {
    bool known;
    const char* name;      // a nonterminal's rule name (in the arena there)
    const char* typeName;  // a token's type name
    int type;
  };

  void init(PPMGrammar& grammar);
  void setOutcome(int outcome, int line);
  // Inline: every shift and reduction pushes; only a full stack grows.
  void push(int state, node_numeration* node, int symbol) {
    if (depthM == capacityM) grow();
    statesM[depthM] = state;
    valuesM[depthM].symbol = symbol;
    valuesM[depthM].node = node;
    ++depthM;
  }
  void grow();
  bool reduce(const PPMProduction& production, PDI_User* user);
  reduced_rule* build(int lhs, int length);
  node_numeration* leaf(const PDI_Lexeme& token);
  const SymbolInfo& info(int symbol);
  void learn(int symbol);
  bool defaultReductions(const PDI_Lexeme& token, PDI_User* user);
  void freeStack();
  // Inline, so that the constant every costs no division per reduction.
  void countReduction(PDI_User* user, int every) {
    if (++reductionsM % every == 0) progress(user);
  }
  void progress(PDI_User* user);
  // Steps since the scanner last read on are counted against a bound;
  // false past it.
  bool shifted();
  bool mayReduce();

  PDI_Scanner* scannerM;
  PPMGrammar& grammarM;
  int outcomeM = 0;
  const char* whereM;
  int whereLineM;
  reduced_rule* rootM = nullptr;
  int capacityM = 50;
  int* statesM = nullptr;
  StackEntry* valuesM = nullptr;
  int depthM = 0;
  int reductionsM = 0;
  long long idleM = 0;
  long long idleBoundM = 0;
  int idleLineM = -1;
  int idlePositionM = -1;
  APDI_Arena* arenaM = nullptr;
  SymbolInfo* symbolsM = nullptr;
};
