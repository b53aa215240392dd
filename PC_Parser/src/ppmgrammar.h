// Printout models: the compiled LALR(1) grammar with its terminal symbols,
// as read from and written to a model file ("#@PPM"), and the fixed table of
// hand-coded data types that the scanner's terminals use.
#pragma once

#include <istream>
#include <ostream>

class terminalSymbol;

// One production. Record 0 stands for the accept production.
struct PPMProduction {
  int number;
  int length;
  int lhs;
  int* rhs;  // length symbol numbers, -111 until read
  int level;  // 1..5, or 6 + nn for a fixed field ending at column nn
};

// Recogniser of a hand-coded data type: true with the match's length when
// the text (of `available` characters) begins with one. `best` is the best
// terminal matched so far at this position, or null.
typedef bool (*APDI_Recogniser)(const char* text, int available, int& length,
                                const terminalSymbol* best);

struct APDI_DataType {
  int index;
  char letter;
  int size;  // -1 where none
  APDI_Recogniser recognise;
  const char* name;
};

enum {
  APDI_DATATYPE_COUNT = 16,
  APDI_DT_UNSIGNED = 0,
  APDI_DT_VARIABLE = 1,
  APDI_DT_HEX_8 = 2,
  APDI_DT_HEX_1 = 9,
  APDI_DT_CHARACTER = 10,
  APDI_DT_LINEFEED = 11,
  APDI_DT_DECADIC = 12,
  APDI_DT_DECINUM = 13,
  APDI_DT_SYMBOLIC = 14,
  APDI_DT_SENTENCERX = 15
};

// The process-wide table of 16 rows, by index.
const APDI_DataType* APDI_DataTypeTable();
// The row a model names by letter and (for "H") size; null when none.
const APDI_DataType* APDI_FindDataType(char letter, int size);

// ---------------------------------------------------------------- symbols

class grammarSymbol {
public:
  grammarSymbol(int number, int tokenCode, char type);
  virtual ~grammarSymbol();
  virtual bool isTerminal() const;

  int number() const { return numberM; }
  int tokenCode() const { return tokenCodeM; }
  char type() const { return typeM; }

private:
  grammarSymbol(const grammarSymbol&) = delete;
  grammarSymbol& operator=(const grammarSymbol&) = delete;

  int numberM;
  int tokenCodeM;
  char typeM;
};

class terminalSymbol : public grammarSymbol {
public:
  terminalSymbol(int number, int tokenCode, char type);
  ~terminalSymbol() override;
  bool isTerminal() const override;
  // True when the text begins with this terminal; length gets the match's length.
  virtual bool match(const char* text, int available, int& length,
                     const terminalSymbol* best) const;

  bool significant() const { return significantM != 0; }
  void setSignificant(bool on) { significantM = on ? 1 : 0; }

private:
  char significantM;
};

// "F": a fixed text, compared case-sensitively.
class plainTextSymbol : public terminalSymbol {
public:
  plainTextSymbol(int number, int tokenCode, const char* text);
  ~plainTextSymbol() override;
  bool match(const char* text, int available, int& length,
             const terminalSymbol* best) const override;

  const char* text() const { return textM; }
  int textLength() const { return lengthM; }

private:
  char* textM;
  int lengthM;
};

// "P": a pattern terminal. It never matches; the text is kept only so that
// the model writes back as it was read.
class dynamicRegexp : public terminalSymbol {
public:
  dynamicRegexp(int number, int tokenCode, const char* text);
  ~dynamicRegexp() override;
  bool match(const char* text, int available, int& length,
             const terminalSymbol* best) const override;

  const char* text() const { return textM; }

private:
  char* textM;
};

// "D": one of the hand-coded data types.
class handCodedRegexp : public terminalSymbol {
public:
  handCodedRegexp(int number, int tokenCode, const APDI_DataType* dataType);
  ~handCodedRegexp() override;
  bool match(const char* text, int available, int& length,
             const terminalSymbol* best) const override;

  const APDI_DataType* dataType() const { return dataTypeM; }

private:
  const APDI_DataType* dataTypeM;
};

// "R": a nonterminal; token code -1.
class nonTerminalSymbol : public grammarSymbol {
public:
  nonTerminalSymbol(int number, const char* fullName);
  ~nonTerminalSymbol() override;
  bool isTerminal() const override;

  // The first run of characters other than ':', '>' and blank after the full
  // name's first character ('<SNT>' gives 'SNT'); empty when there is none.
  const char* shortName() const { return shortNameM; }
  const char* fullName() const { return fullNameM; }

private:
  char* shortNameM;
  char* fullNameM;
};

// "C": a column symbol (column flag 1) or the fixed-field symbol (0). The
// scanner never tries it; it hands it over by number.
class abstractSymbol : public grammarSymbol {
public:
  abstractSymbol(int number, int tokenCode, bool column);
  ~abstractSymbol() override;
  bool isTerminal() const override;

  bool isColumn() const { return columnM != 0; }

private:
  char columnM;
};

// ------------------------------------------------------------ table entries

// One line of the action table; the reader makes one per line, stores it into
// the cells and deletes it.
class Entry {
public:
  enum Action : char {
    error = 'E',
    accept = 'A',
    shift = 'S',
    gotoState = 'G',
    reduce = 'R'
  };

  Entry(int state, int symbol, char action, int target)
      : state(state), symbol(symbol), action(action), target(target) {}
  virtual ~Entry();

  int state;
  int symbol;
  char action;
  int target;
};

class Accept : public Entry {
public:
  Accept(int state, int symbol) : Entry(state, symbol, accept, 0) {}
};
class Shift : public Entry {
public:
  Shift(int state, int symbol, int newState) : Entry(state, symbol, shift, newState) {}
};
class Goto : public Entry {
public:
  Goto(int state, int symbol, int newState) : Entry(state, symbol, gotoState, newState) {}
};
class Reduce : public Entry {
public:
  Reduce(int state, int symbol, int production) : Entry(state, symbol, reduce, production) {}
};

// ---------------------------------------------------------------- grammar

// Default-cell symbols.
enum {
  PPM_NO_DEFAULT = -123,    // also the target of an empty cell
  PPM_DEFAULT_ON_ERROR = -125,  // reduce where the state's own cell is "E"
  PPM_DEFAULT_ALWAYS = -126     // reduce whatever the token
};

class PPMGrammar {
public:
  enum { PlaceForNewLine = 11, NoOfColumnSymbols = 100 };

  // Reads a model file. On a malformed file the grammar has no states and
  // failedExpression/failedModule/failedLine say which check failed.
  PPMGrammar(std::istream& in, int option);
  // Empty tables; symbol 0 is the plain-text terminal "$EOF" (code 0).
  PPMGrammar(int states, int symbols, int productions, int maxTokenCode, int version);
  ~PPMGrammar();

  // The action letter for a state and token symbol, following the state's
  // default; target gets the new state or production. For "R" and "A" the
  // production's record is copied into info (when not null).
  char lookup(int state, int symbol, int& target, PPMProduction* info) const;
  // The same without the production's record, for the driver's loop.
  char action(int state, int symbol, int& target) const {
    target = PPM_NO_DEFAULT;
    if (state < 0 || state >= noOfStatesM) return Entry::error;
    char a = Entry::error;
    if (symbol >= 0 && symbol < noOfSymbolsM) {
      const Cell& cell = cellsM[(long long)state * noOfSymbolsM + symbol];
      a = cell.action;
      target = cell.target;
    }
    const DefaultCell& fallback = defaultsM[state];
    if (fallback.symbol == PPM_DEFAULT_ALWAYS ||
        (fallback.symbol == PPM_DEFAULT_ON_ERROR && a == Entry::error)) {
      a = fallback.action;
      target = fallback.target;
    }
    return a;
  }
  // The target of the state's own cell (-123 outside the table).
  int target(int state, int symbol) const {
    if (state < 0 || state >= noOfStatesM || symbol < 0 || symbol >= noOfSymbolsM)
      return PPM_NO_DEFAULT;
    return cellsM[(long long)state * noOfSymbolsM + symbol].target;
  }

  const char* tokenTypeName(int symbol) const;
  const char* ruleName(int symbol) const;
  int tokenCode(int symbol) const;
  grammarSymbol* symbolOfCode(int code) const;
  bool isNonTerminal(int symbol) const;
  bool noLookahead(int state) const {
    return state >= 0 && state < noOfStatesM && noLookaheadM[state] != 0;
  }

  grammarSymbol** get_symbols() const { return symbolsM; }
  grammarSymbol* symbol(int n) const;
  PPMProduction* production(int n) const {
    if (!productionsM || n < 0 || n > noOfProductionsM) return nullptr;
    return &productionsM[n];
  }

  plainTextSymbol* firstPlainText() const;

  void write(std::ostream& out) const;

  // Table editing for grammars built in memory (the reader fills its tables
  // the same way); no checks beyond the table's bounds.
  void setEntry(int state, int symbol, char action, int target);
  // A default reduction: on every token (always), else where the cell is "E".
  void setDefaultReduction(int state, int production, bool always);

  int version() const { return Version; }
  int noOfStates() const { return noOfStatesM; }
  int noOfSymbols() const { return noOfSymbolsM; }
  int noOfProductions() const { return noOfProductionsM; }
  int maxTokenCode() const { return maxYTabH_M; }
  int offset() const { return offsetM; }
  int option() const { return optionM; }
  void setOption(int option) { optionM = option; }

  int noOfTerminals() const { return noOfTerminalsM; }
  terminalSymbol** terminals() const { return terminalsM; }
  int linefeedsPlace() const { return linefeedsPlaceM; }
  const int* columnSymbols() const { return columnSymbolsM; }
  // The hand-coded symbol of a data type, or null.
  terminalSymbol* dataTypeSymbol(int index) const;

  // Null/0 when the read succeeded.
  const char* failedExpression() const { return failedExpressionM; }
  const char* failedModule() const { return failedModuleM; }
  int failedLine() const { return failedLineM; }

private:
  PPMGrammar(const PPMGrammar&) = delete;
  PPMGrammar& operator=(const PPMGrammar&) = delete;

  struct Cell {
    int target;
    char action;
  };
  struct DefaultCell {
    int symbol;
    char action;
    int target;
  };

  class Reader;
  friend class Reader;
  class ReductionGraph;

  // False when some token can make the driver reduce without end: a chain
  // of reductions that comes back to a state without the stack shrinking.
  bool reductionsEnd() const;

  void makeTables(int states, int symbols, int productions, int maxTokenCode);
  void makeLineFeedSymbol(int number);
  void buildTerminalList();
  void fail(const char* expression, int line);

  int Version = -1;
  unsigned char* noLookaheadM = nullptr;
  const char* failedExpressionM = nullptr;
  const char* failedModuleM = nullptr;
  int failedLineM = 0;
  int noOfStatesM = 0;
  int noOfSymbolsM = 0;
  int noOfProductionsM = 0;
  int maxYTabH_M = 0;
  int offsetM = -1;
  int noOfTerminalsM = 0;
  terminalSymbol** terminalsM = nullptr;
  int linefeedsPlaceM = 0;
  int columnSymbolsM[NoOfColumnSymbols];
  DefaultCell* defaultsM = nullptr;
  Cell* cellsM = nullptr;
  grammarSymbol** symbolsM = nullptr;
  grammarSymbol** symbolsByCodeM = nullptr;
  terminalSymbol* dataTypeSymbolsMd[APDI_DATATYPE_COUNT];
  bool lineFeedOwnedM = false;  // the line-feed symbol is not in the symbol table
  PPMProduction* productionsM = nullptr;
  int symbolsToReadM = 0;
  int productionsToReadM = 0;
  int optionM = 0;
  // Sizes the tables were made with; the state count drops to 0 on failure.
  int tableStatesM = 0;
};
