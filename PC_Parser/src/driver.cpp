#include "driver.h"

#include <cstring>
#include <new>

#include "arena.h"
#include "parsetree.h"
#include "ppmgrammar.h"
#include "precondition.h"
#include "scanner.h"

// Reductions take no token, and column and fixed-field tokens may take no
// text, so a damaged table could go round for ever without reading on.
// Between two shifts that read on, a real parse pops at most its stack, and
// between pops it goes through each production only a few times; past that
// bound the parse ends as a syntax error.
static long long IdleBound(int depth, int productions) {
  return ((long long)depth + 2) * ((long long)productions + 1) * 4 + 1000;
}

PDI_Hide::PDI_Hide(PPMGrammar& grammar, std::istream& in) : grammarM(grammar) {
  scannerM = new PDI_Scanner(grammar.terminals(), grammar.noOfTerminals(), grammar.option(),
                             grammar.columnSymbols(), grammar.offset(), grammar.linefeedsPlace(),
                             in);
  init(grammar);
}

void PDI_Hide::init(PPMGrammar& grammar) {
  whereM = APDI_ModuleName(__FILE__);
  whereLineM = __LINE__;
  capacityM *= 2;
  statesM = new int[capacityM];
  valuesM = new StackEntry[capacityM];
  int symbols = grammar.noOfSymbols() > 0 ? grammar.noOfSymbols() : 0;
  symbolsM = new SymbolInfo[symbols + 1]();
}

PDI_Hide::~PDI_Hide() {
  freeStack();
  delete scannerM;
  delete[] statesM;
  delete[] valuesM;
  delete[] symbolsM;
}

int PDI_Hide::line() const { return scannerM->lineNumber(); }
int PDI_Hide::position() const { return scannerM->position(); }

void PDI_Hide::setOutcome(int outcome, int line) {
  outcomeM = outcome;
  whereM = APDI_ModuleName(__FILE__);
  whereLineM = line;
}

// Nodes in an arena go with it; the caller frees the arena.
void PDI_Hide::freeStack() {
  if (!arenaM)
    for (int i = 0; i < depthM; ++i) node_numeration::destroy(valuesM[i].node);
  depthM = 0;
}

void PDI_Hide::grow() {
  int capacity = capacityM * 2;
  int* states = new int[capacity];
  StackEntry* values = new StackEntry[capacity];
  std::memcpy(states, statesM, sizeof(int) * depthM);
  std::memcpy(values, valuesM, sizeof(StackEntry) * depthM);
  delete[] statesM;
  delete[] valuesM;
  statesM = states;
  valuesM = values;
  capacityM = capacity;
}

inline const PDI_Hide::SymbolInfo& PDI_Hide::info(int symbol) {
  static const SymbolInfo none = {true, "rule", "TEXT", APDI_TEXT};
  if (symbol < 0 || symbol >= grammarM.noOfSymbols()) return none;
  SymbolInfo& i = symbolsM[symbol];
  if (!i.known) learn(symbol);
  return i;
}

// A rule name is copied into the arena once per parse: the tree may outlive
// the model.
void PDI_Hide::learn(int symbol) {
  SymbolInfo& i = symbolsM[symbol];
  i.known = true;
  const char* name = grammarM.ruleName(symbol);
  if (!name || !name[0]) name = "rule";
  i.name = arenaM ? arenaM->copy(name, std::strlen(name)) : name;
  const char* type = grammarM.tokenTypeName(symbol);
  i.typeName = type ? type : "TEXT";
  i.type = APDI_TypeOfName(i.typeName);
}

// The node a shifted token becomes: a token node for codes above 256, a
// character node for a one-character match, else none.
node_numeration* PDI_Hide::leaf(const PDI_Lexeme& token) {
  // Only a damaged table shifts the end token of an empty printout, which
  // has no line.
  if (!token.valued || token.line <= 0) return nullptr;
  if (token.code > 256) {
    const SymbolInfo& i = info(token.symbol);
    if (!arenaM) {
      char* text = new char[token.length + 1];
      std::memcpy(text, token.text, token.length);
      text[token.length] = 0;
      return new typed_string(i.typeName, text, token.line, token.column);
    }
    char* text = arenaM->copy(token.text, (size_t)token.length);
    return new (arenaM->allocate(sizeof(typed_string)))
        typed_string(APDI_InArena(), i.typeName, (APDI_TypeEnum)i.type, text, token.line,
                     token.column);
  }
  if (!arenaM) return new character(token.text[0], token.line, token.column);
  return new (arenaM->allocate(sizeof(character)))
      character(APDI_InArena(), token.text[0], token.line, token.column);
}

reduced_rule* PDI_Hide::build(int lhs, int length) {
  const char* name = info(lhs).name;
  reduced_rule* rule = arenaM ? new (arenaM->allocate(sizeof(reduced_rule)))
                                    reduced_rule(APDI_InArena(), name)
                              : new reduced_rule(name);
  for (int i = depthM - length; i < depthM; ++i)
    if (node_numeration* child = valuesM[i].node) rule->appendSingle(child);
  return rule;
}

void PDI_Hide::progress(PDI_User* user) {
  character scratch(0, 0, 0);
  if (user) user->progress(&scratch);
  reductionsM = 0;
}

// Returns false when the table has no valid goto for the reduced symbol.
bool PDI_Hide::reduce(const PPMProduction& p, PDI_User* user) {
  if (p.number < 1) {
    node_numeration* top = valuesM[depthM - 1].node;
    if (top && top->kind() == node_numeration::KIND_RULE) {
      rootM = static_cast<reduced_rule*>(top);
      valuesM[depthM - 1].node = nullptr;
    }
    countReduction(user, 1000);
    return true;
  }
  int length = p.length < 0 ? 0 : p.length;
  if (length > depthM - 1) {
    setOutcome(PDI_SYNTAX_ERROR, __LINE__);
    return false;
  }
  int first = depthM - length;
  node_numeration* head = valuesM[first].node;
  reduced_rule* rule;
  if (p.level == 2 && length >= 2 && head && head->kind() == node_numeration::KIND_RULE) {
    // A list production extends the list's node instead of nesting a new one.
    rule = static_cast<reduced_rule*>(head);
    for (int i = first + 1; i < depthM; ++i)
      if (node_numeration* child = valuesM[i].node) rule->appendSingle(child);
  } else {
    rule = build(p.lhs, length);
    switch (p.level) {
      case 1:
      case 2:
        break;
      case 3:
        scannerM->lineFeedsSignificant();
        break;
      case 4:
        scannerM->columnMode();
        break;
      case 5:
        scannerM->normalMode();
        break;
      default:
        if (p.level >= 6) scannerM->setFieldEnd(p.level - 6);
        break;
    }
  }
  depthM = first;
  int state = grammarM.target(statesM[depthM - 1], p.lhs);
  if (state < 0 || state >= grammarM.noOfStates()) {
    if (!arenaM) node_numeration::destroy(rule);
    setOutcome(PDI_SYNTAX_ERROR, __LINE__);
    return false;
  }
  push(state, rule, p.lhs);
  countReduction(user, 1000);
  return true;
}

bool PDI_Hide::shifted() {
  int line = scannerM->lineNumber(), position = scannerM->position();
  if (line == idleLineM && position == idlePositionM) return mayReduce();
  idleLineM = line;
  idlePositionM = position;
  idleM = 0;
  idleBoundM = IdleBound(depthM, grammarM.noOfProductions());
  return true;
}

bool PDI_Hide::mayReduce() { return ++idleM <= idleBoundM; }

// A production that a damaged table names but the model does not have.
static const PPMProduction kNoProduction = {0, 0, 0, nullptr, 0};

static const PPMProduction& ProductionOf(const PPMGrammar& grammar, int number) {
  const PPMProduction* p = grammar.production(number);
  return p ? *p : kNoProduction;
}

// False when the reductions went on past the bound: the parse is over.
bool PDI_Hide::defaultReductions(const PDI_Lexeme& token, PDI_User* user) {
  while (grammarM.noLookahead(statesM[depthM - 1])) {
    int target = 0;
    char action = grammarM.action(statesM[depthM - 1], token.symbol, target);
    if (action == 'R' && !mayReduce()) return false;
    bool reduced = action == 'R' && reduce(ProductionOf(grammarM, target), user);
    if (!reduced) setOutcome(PDI_SYNTAX_ERROR, __LINE__);
    countReduction(user, 200);
    if (!reduced) return true;
  }
  return true;
}

reduced_rule* PDI_Hide::run(PDI_User* user) {
  if (grammarM.noOfStates() < 1 || grammarM.noOfSymbols() < 1) {
    setOutcome(PDI_NO_GRAMMAR, __LINE__);
    return nullptr;
  }
  // The bottom entry's value never becomes part of a tree.
  push(0, nullptr, 0);

  PDI_Lexeme token;
  idleBoundM = IdleBound(depthM, grammarM.noOfProductions());
  if (scannerM->next(token)) {
    for (;;) {
      int target = 0;
      char action = grammarM.action(statesM[depthM - 1], token.symbol, target);
      if (action == 'R' && !mayReduce()) action = 'E';
      if (action == 'A') {
        reduce(ProductionOf(grammarM, target), user);
        setOutcome(PDI_ACCEPTED, __LINE__);
        freeStack();
        return rootM;
      }
      if (action == 'R') {
        if (reduce(ProductionOf(grammarM, target), user)) continue;
        action = 'E';
      }
      int state = action == 'S' ? grammarM.target(statesM[depthM - 1], token.symbol) : -1;
      if (state < 0 || state >= grammarM.noOfStates()) {
        // No action for this token (or a table that leads nowhere).
        setOutcome(PDI_SYNTAX_ERROR, __LINE__);
        freeStack();
        return rootM;
      }
      push(state, leaf(token), token.symbol);
      if (!shifted() || !defaultReductions(token, user)) {
        setOutcome(PDI_SYNTAX_ERROR, __LINE__);
        freeStack();
        return rootM;
      }
      if (!scannerM->next(token)) break;
    }
  }
  setOutcome(scannerM->status() == 3 ? PDI_SCAN_ERROR : PDI_STREAM_FAILED, __LINE__);
  freeStack();
  return rootM;
}
