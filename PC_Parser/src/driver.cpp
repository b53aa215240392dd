#include "driver.h"

#include <cstring>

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
  whereM = APDI_ModuleName(__FILE__);
  whereLineM = __LINE__;
  capacityM *= 2;
  statesM = new int[capacityM];
  valuesM = new PDI_Token[capacityM];
}

PDI_Hide::~PDI_Hide() {
  freeStack();
  delete scannerM;
  delete[] statesM;
  delete[] valuesM;
}

int PDI_Hide::line() const { return scannerM->lineNumber(); }
int PDI_Hide::position() const { return scannerM->position(); }

void PDI_Hide::setOutcome(int outcome, int line) {
  outcomeM = outcome;
  whereM = APDI_ModuleName(__FILE__);
  whereLineM = line;
}

static void FreeEntry(PDI_Token& entry) {
  if (entry.code == -1)
    delete static_cast<reduced_rule*>(entry.value);
  else
    PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(entry.value), entry.code);
  entry.value = nullptr;
}

void PDI_Hide::freeStack() {
  for (int i = 0; i < depthM; ++i) FreeEntry(valuesM[i]);
  depthM = 0;
}

void PDI_Hide::push(int state, const PDI_Token& entry) {
  if (depthM == capacityM) {
    int capacity = capacityM * 2;
    int* states = new int[capacity];
    PDI_Token* values = new PDI_Token[capacity];
    std::memcpy(states, statesM, sizeof(int) * depthM);
    for (int i = 0; i < depthM; ++i) values[i] = valuesM[i];
    delete[] statesM;
    delete[] valuesM;
    statesM = states;
    valuesM = values;
    capacityM = capacity;
  }
  statesM[depthM] = state;
  valuesM[depthM] = entry;
  ++depthM;
}

// Appends one value-stack entry to a rule node as its next child; the entry
// gives up its value.
static void AppendEntry(reduced_rule* rule, PDI_Token& entry, const PPMGrammar& grammar) {
  if (!entry.value) return;
  if (entry.code == -1) {
    rule->appendChild(static_cast<reduced_rule*>(entry.value));
  } else if (entry.code > 256) {
    const char* type = grammar.tokenTypeName(entry.symbol);
    rule->appendTypedString(static_cast<PDI_TokenValue*>(entry.value), type ? type : "TEXT");
  } else {
    rule->appendCharacter(static_cast<PDI_TokenValue*>(entry.value));
  }
  entry.value = nullptr;
}

reduced_rule* PDI_Hide::build(int lhs, int length) {
  const char* name = grammarM.ruleName(lhs);
  reduced_rule* rule = new reduced_rule(name && name[0] ? name : "rule");
  for (int i = depthM - length; i < depthM; ++i) AppendEntry(rule, valuesM[i], grammarM);
  return rule;
}

void PDI_Hide::countReduction(PDI_User* user, int every) {
  if (++reductionsM % every == 0) {
    character scratch(0, 0, 0);
    if (user) user->progress(&scratch);
    reductionsM = 0;
  }
}

// Returns false when the table has no valid goto for the reduced symbol.
bool PDI_Hide::reduce(const PPMProduction& p, PDI_User* user) {
  if (p.number < 1) {
    PDI_Token& top = valuesM[depthM - 1];
    if (top.code == -1) {
      rootM = static_cast<reduced_rule*>(top.value);
      top.value = nullptr;
    }
    countReduction(user, 1000);
    return true;
  }
  int length = p.length < 0 ? 0 : p.length;
  if (length > depthM - 1) {
    setOutcome(PDI_SYNTAX_ERROR, __LINE__);
    return false;
  }
  PDI_Token entry;
  entry.symbol = p.lhs;
  entry.code = -1;
  int first = depthM - length;
  if (p.level == 2 && length >= 2 && valuesM[first].code == -1 && valuesM[first].value) {
    // A list production extends the list's node instead of nesting a new one.
    reduced_rule* list = static_cast<reduced_rule*>(valuesM[first].value);
    valuesM[first].value = nullptr;
    for (int i = first + 1; i < depthM; ++i) AppendEntry(list, valuesM[i], grammarM);
    entry.value = list;
  } else {
    entry.value = build(p.lhs, length);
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
  for (int i = first; i < depthM; ++i) FreeEntry(valuesM[i]);
  depthM = first;
  int state = grammarM.target(statesM[depthM - 1], p.lhs);
  if (state < 0 || state >= grammarM.noOfStates()) {
    delete static_cast<reduced_rule*>(entry.value);
    setOutcome(PDI_SYNTAX_ERROR, __LINE__);
    return false;
  }
  push(state, entry);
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

// False when the reductions went on past the bound: the parse is over.
bool PDI_Hide::defaultReductions(const PDI_Token& token, PDI_User* user) {
  while (grammarM.noLookahead(statesM[depthM - 1])) {
    PPMProduction info{};
    int target = 0;
    char action = grammarM.lookup(statesM[depthM - 1], token.symbol, target, &info);
    if (action == 'R' && !mayReduce()) return false;
    bool reduced = action == 'R' && reduce(info, user);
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
  PDI_Token bottom;
  bottom.symbol = 0;
  bottom.code = grammarM.tokenCode(0);
  bottom.value = bottom.code > 256 ? PDI_MakeTextValue("$", 1, 9999, 99)
                                   : PDI_MakeCharValue('$', 9999, 99);
  push(0, bottom);

  PDI_Token token;
  idleBoundM = IdleBound(depthM, grammarM.noOfProductions());
  if (scannerM->next(token)) {
    for (;;) {
      PPMProduction info{};
      int target = 0;
      char action = grammarM.lookup(statesM[depthM - 1], token.symbol, target, &info);
      if (action == 'R' && !mayReduce()) action = 'E';
      if (action == 'A') {
        reduce(info, user);
        PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
        setOutcome(PDI_ACCEPTED, __LINE__);
        freeStack();
        return rootM;
      }
      if (action == 'R') {
        if (reduce(info, user)) continue;
        action = 'E';
      }
      int state = action == 'S' ? grammarM.target(statesM[depthM - 1], token.symbol) : -1;
      if (state < 0 || state >= grammarM.noOfStates()) {
        // No action for this token (or a table that leads nowhere).
        PDI_FreeTokenValue(static_cast<PDI_TokenValue*>(token.value), token.code);
        setOutcome(PDI_SYNTAX_ERROR, __LINE__);
        freeStack();
        return rootM;
      }
      push(state, token);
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
