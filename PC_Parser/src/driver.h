// The LALR(1) driver: runs a printout model's action table over one
// printout, building the parse tree as it reduces.
#pragma once

#include <istream>

#include "pditoken.h"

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

class PDI_Hide {
public:
  PDI_Hide(PPMGrammar& grammar, std::istream& in);
  ~PDI_Hide();
  PDI_Hide(const PDI_Hide&) = delete;
  PDI_Hide& operator=(const PDI_Hide&) = delete;

  // The tree's root on acceptance, else null (outcome says why).
  reduced_rule* run(PDI_User* user);

  int outcome() const { return outcomeM; }
  const char* where() const { return whereM; }
  int whereLine() const { return whereLineM; }
  int line() const;
  int position() const;
  PDI_Scanner& scanner() { return *scannerM; }

private:
  void setOutcome(int outcome, int line);
  void push(int state, const PDI_Token& entry);
  bool reduce(const PPMProduction& production, PDI_User* user);
  reduced_rule* build(int lhs, int length);
  bool defaultReductions(const PDI_Token& token, PDI_User* user);
  void freeStack();
  void countReduction(PDI_User* user, int every);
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
  PDI_Token* valuesM = nullptr;
  int depthM = 0;
  int reductionsM = 0;
  long long idleM = 0;
  long long idleBoundM = 0;
  int idleLineM = -1;
  int idlePositionM = -1;
};
