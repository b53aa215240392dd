// The printout model: reader and writer of model files, and the tables the
// scanner and the parse driver consult.
#include "ppmgrammar.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "precondition.h"

namespace {

// Model files are user data: counts beyond these are taken for damage and
// refused before anything is allocated.
const int MaxStates = 1000000;
const int MaxSymbols = 1000000;
const int MaxProductions = 1000000;
const int MaxTokenCode = 1000000;
const int MaxRightSide = 100000;
// Bounds states times symbols. The separate limits alone would allow 1000000 * 1000000 cells, so
// the product needs its own check.
const long long MaxCells = 20000000;

// Opens and closes each quoted text. There is no escape for it, so a text cannot contain the quote
// itself.
const char START_QUOTE = '"';

// The reader compares these lines whole and the writer prints them from the same constants, so
// changing one changes both sides together and makes existing model files unreadable.
const char PPM_MAGIC[] = "#@PPM";
const char COUNTS_HEADER[] = "Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#";
const char SYMBOLS_TITLE[] = "Symbols:";
const char SYMBOLS_HEADER[] = "Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size";
const char PRODUCTIONS_TITLE[] = "Productions:";
const char PRODUCTIONS_HEADER[] = "Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)";
const char TABLE_TITLE[] = "Table entries:";
const char TABLE_HEADER[] = "State\tSymbol\t\tAction\tNew State / Production";
const char TABLE_LEGEND[] = "\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept";

// Carries nothing: check() has already stored the expression and line in the grammar by the time
// this is thrown, and the grammar's constructor catches it.
struct ReadFailure {};

// Takes an int so that the result of peek() can be passed directly. End of stream is not white,
// which is what stops skipWhite() there.
bool isWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The model file reader. Every failed check records its expression and ends
// the read through ReadFailure.
class PPMGrammar::Reader {
public:
  Reader(PPMGrammar& grammar, std::istream& in) : g(grammar), externStorage(in) {}
  void read();

private:
  // The line comes from the caller, so a recorded failure points at the failed check itself and
  // not at this helper.
  void check(bool ok, const char* expression, int line) {
    if (ok) return;
    g.fail(expression, line);
    throw ReadFailure();
  }
  void skipWhite();
  int number();
  char letter();
  void expectLine(const char* expected, const char* expression, int line);
  void nothingAfter();
  std::string quoted(size_t limit, const char* lengthExpression, int line);
  void readSymbol(int i);
  void readProduction(int j);
  bool readEntry(int& previous_state);

  PPMGrammar& g;
  std::istream& externStorage;
};

// The text recorded for a failure is the condition as spelled at the call, so renaming a local
// variable used in a check also changes the reported expression. PPM_CHECK_TEXT is for conditions
// whose reported text differs from the code.
#define PPM_CHECK(condition) check((condition), #condition, __LINE__)
#define PPM_CHECK_TEXT(condition, text) check((condition), text, __LINE__)

void PPMGrammar::Reader::skipWhite() {
  while (isWhite(externStorage.peek())) externStorage.get();
}

// A 32-bit number after any white space, line feeds included.
int PPMGrammar::Reader::number() {
  skipWhite();
  bool negative = false;
  int c = externStorage.peek();
  if (c == '-' || c == '+') {
    negative = c == '-';
    externStorage.get();
    c = externStorage.peek();
  }
  bool digits = false;
  long long value = 0;
  while (c >= '0' && c <= '9') {
    digits = true;
    value = value * 10 + (c - '0');
    // Checked at each digit, so value stays small enough that the next multiplication by 10 cannot
    // overflow, however many digits follow. The limit is one above the largest int because the
    // sign is applied later: -2147483648 is valid, while 2147483648 passes here and fails in the
    // last check.
    PPM_CHECK_TEXT(value <= 2147483648LL, "externStorage.good()");
    externStorage.get();
    c = externStorage.peek();
  }
  if (negative) value = -value;
  // A lone sign, a letter or the end of the stream leaves digits false and fails here. The
  // character after the last digit stays in the stream: "12x" yields 12 with x still to be read.
  PPM_CHECK_TEXT(digits && value <= 2147483647LL, "externStorage.good()");
  return (int)value;
}

// One character after any white space.
char PPMGrammar::Reader::letter() {
  skipWhite();
  int c = externStorage.get();
  PPM_CHECK_TEXT(c != std::char_traits<char>::eof(), "externStorage.good()");
  return (char)c;
}

// Compares from the current position without skipping white space, so the record before must have
// consumed its own line feed, which nothingAfter() does. The line feed is consumed but not
// compared, and the end of the stream also ends a line. A carriage return that reaches this code
// counts as text and fails the comparison.
void PPMGrammar::Reader::expectLine(const char* expected, const char* expression, int line) {
  // Anything longer than the expected text fails; no need to read all of it.
  const size_t limit = strlen(expected) + 1;
  std::string text;
  for (;;) {
    int c = externStorage.get();
    if (c == std::char_traits<char>::eof() || c == '\n') break;
    text += (char)c;
    if (text.size() > limit) break;
  }
  check(text == expected, expression, line);
}

// The rest of the current line (at most 99 characters) must be empty.
void PPMGrammar::Reader::nothingAfter() {
  // Takes just one character, so even a trailing blank fails. This also places the stream at the
  // start of the next line, where expectLine() needs it.
  int c = externStorage.get();
  PPM_CHECK_TEXT(c == '\n' || c == std::char_traits<char>::eof(), "strlen(rest) == 0");
}

// The limit is exclusive: with 99, texts of up to 98 characters pass. Line feeds inside the quotes
// are kept as part of the text.
std::string PPMGrammar::Reader::quoted(size_t limit, const char* lengthExpression, int line) {
  skipWhite();
  int start_quote = externStorage.get();
  PPM_CHECK(start_quote == START_QUOTE);
  std::string text;
  for (;;) {
    int c = externStorage.get();
    PPM_CHECK_TEXT(c != std::char_traits<char>::eof(), "externStorage.good()");
    if (c == START_QUOTE) break;
    text += (char)c;
    // Tested after each character, so a missing closing quote ends the read at the limit instead
    // of collecting the rest of the stream.
    check(text.size() < limit, lengthExpression, line);
  }
  return text;
}

// Reads one symbol line; the numbers must run from 0 without gaps. Each new symbol goes into
// symbolsM at once, because that table owns it: if a later check throws, the grammar's destructor
// still frees it.
void PPMGrammar::Reader::readSymbol(int i) {
  const int maxYTabH_M = g.maxYTabH_M;
  const int noOfSymbolsM = g.noOfSymbolsM;
  int symbolNo = number();
  PPM_CHECK(i == symbolNo);
  int y_tab_h_symbol = number();
  char type = letter();
  grammarSymbol* made = nullptr;
  switch (type) {
    case 'C': {
      char kind = letter();
      PPM_CHECK(y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M);
      PPM_CHECK(symbolNo >= 0 && symbolNo <= noOfSymbolsM);
      int columnEntry = 0;
      if (kind == 'T') {
        // Column symbols are numbered from the code just after the offset: with offsetM 300, code
        // 301 gives entry 0 and code 305 gives entry 4. The offset is read without a range check,
        // so the subtraction is done in 64 bits.
        long long entry = (long long)y_tab_h_symbol - g.offsetM - 1;
        PPM_CHECK_TEXT(entry >= 0 && entry < NoOfColumnSymbols,
                       "columnEntry >= 0 && columnEntry < NoOfColumnSymbols");
        columnEntry = (int)entry;
      }
      made = new abstractSymbol(i, y_tab_h_symbol, kind == 'T');
      g.symbolsM[i] = made;
      g.columnSymbolsM[columnEntry] = i;
      break;
    }
    case 'D': {
      char dataLetter = letter();
      int size = number();
      PPM_CHECK(y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M);
      const APDI_DataType* dataType = APDI_FindDataType(dataLetter, size);
      PPM_CHECK(dataType != nullptr);
      // Code 10 is the line feed. The letter and size on the line must still name a known data
      // type, but the symbol is built from the line feed entry of the table whatever they say.
      if (y_tab_h_symbol == 10) {
        PPM_CHECK_TEXT(g.dataTypeSymbolsMd[PlaceForNewLine], "dataTypeSymbolsMd[PlaceForNewLine]");
        // The one made with the tables is replaced; one declared by an
        // earlier line stays in the symbol table, which owns it.
        if (g.lineFeedOwnedM) delete g.dataTypeSymbolsMd[PlaceForNewLine];
        // The slot and the ownership flag are cleared before the allocation below. If that
        // allocation throws, the destructor would otherwise delete the old symbol a second time.
        g.dataTypeSymbolsMd[PlaceForNewLine] = nullptr;
        g.lineFeedOwnedM = false;
        handCodedRegexp* lineFeed =
            new handCodedRegexp(i, 10, &APDI_DataTypeTable()[APDI_DT_LINEFEED]);
        lineFeed->setSignificant(false);
        made = lineFeed;
        g.symbolsM[i] = made;
        g.dataTypeSymbolsMd[PlaceForNewLine] = lineFeed;
      } else {
        handCodedRegexp* symbol = new handCodedRegexp(i, y_tab_h_symbol, dataType);
        made = symbol;
        g.symbolsM[i] = made;
        // A line feed data type under a code other than 10 gets its symbol but does not take over
        // the line feed slot. For other data types the last symbol declared holds the slot.
        if (dataType->index != PlaceForNewLine) g.dataTypeSymbolsMd[dataType->index] = symbol;
      }
      break;
    }
    case 'F':
    case 'P': {
      letter();  // anchor, not used
      std::string symbolText = quoted(100 - 1, "strlen(symbolText) < 100-1", __LINE__);
      // This range check must come before the code is used as an index into symbolsByCodeM at the
      // end of the method. The 'C' and 'D' cases make the same check.
      PPM_CHECK(y_tab_h_symbol >= 0 && y_tab_h_symbol <= maxYTabH_M);
      if (type == 'F')
        made = new plainTextSymbol(i, y_tab_h_symbol, symbolText.c_str());
      else
        made = new dynamicRegexp(i, y_tab_h_symbol, symbolText.c_str());
      g.symbolsM[i] = made;
      break;
    }
    case 'R': {
      std::string symbolName =
          quoted(100000 - 1, "strlen(symbolName) < sizeof(symbolName)-1", __LINE__);
      nonTerminalSymbol* rule = new nonTerminalSymbol(i, symbolName.c_str());
      // Stored before the name is checked, so that a rule refused below is still owned and freed.
      g.symbolsM[i] = rule;
      // The short name names the tree's rule nodes; a rule without one
      // could not be built.
      PPM_CHECK_TEXT(rule->shortName()[0] != 0, "shortName[0] != 0");
      break;
    }
    default:
      check(false, "false", __LINE__);
  }
  // Rules are left out because their code is not range checked. When two symbols share a code, the
  // later one is found by symbolOfCode().
  if (type != 'R') g.symbolsByCodeM[y_tab_h_symbol] = made;
  --g.symbolsToReadM;
  nothingAfter();
}

// Reads one production line. Productions are numbered from 1, and slot 0 is left as makeTables()
// set it. The symbols must have been read already, since the left side has to be a rule.
void PPMGrammar::Reader::readProduction(int j) {
  const int noOfSymbolsM = g.noOfSymbolsM;
  int production = number();
  PPM_CHECK(j == production);
  PPMProduction& record = g.productionsM[j];
  record.number = production;
  int lhs = number();
  PPM_CHECK(lhs >= 0 && lhs < noOfSymbolsM);
  PPM_CHECK_TEXT(g.isNonTerminal(lhs), "isNonTerminal(lhs)");
  record.lhs = lhs;
  int length = number();
  PPM_CHECK(length >= 0 && length <= MaxRightSide);

  // Holds a level word of at most three characters. The last byte stays 0, so the comparisons
  // below always meet an end, and a fourth character marks the word as too long.
  char dummy[4] = {0, 0, 0, 0};
  skipWhite();
  size_t n = 0;
  bool tooLong = false;
  while (!isWhite(externStorage.peek()) &&
         externStorage.peek() != std::char_traits<char>::eof()) {
    if (n == sizeof(dummy) - 1) {
      tooLong = true;
      break;
    }
    dummy[n++] = (char)externStorage.get();
  }
  PPM_CHECK_TEXT(!tooLong, "strlen(dummy)<sizeof(dummy)");
  int level = 0;
  // 'P' and 'L' are judged by the first letter alone, while the other words must match in full. An
  // empty word, as at the end of the stream, falls to the default and fails.
  switch (dummy[0]) {
    case 'P':
      level = 1;
      break;
    case 'L':
      level = 2;
      break;
    case 'S':
      PPM_CHECK(strcmp(dummy, "SLF") == 0);
      level = 3;
      break;
    case 'T':
      PPM_CHECK(strcmp(dummy, "TCL") == 0);
      level = 4;
      break;
    case 'N':
      PPM_CHECK(strcmp(dummy, "NML") == 0);
      level = 5;
      break;
    case 'D':
      PPM_CHECK(dummy[1] >= '0');
      PPM_CHECK(dummy[1] <= '9');
      PPM_CHECK(dummy[2] >= '0');
      PPM_CHECK(dummy[2] <= '9');
      // Two-digit levels follow the five named ones: "D00" gives 6, "D07" gives 13 and "D99" gives
      // 105. writeLevel() reverses this.
      level = 6 + (dummy[1] - '0') * 10 + (dummy[2] - '0');
      break;
    default:
      check(false, "0", __LINE__);
  }
  record.level = level;

  // An empty right side still gets one element, so a non-null rhs means that the production was
  // read.
  record.rhs = new int[length > 0 ? length : 1];
  // Filled before the length is set, so a read that fails half way leaves -111 in the remaining
  // places instead of indeterminate values.
  for (int k = 0; k < length; ++k) record.rhs[k] = -111;
  record.length = length;
  for (int k = 0; k < length; ++k) {
    int rhsSymbol = number();
    PPM_CHECK(rhsSymbol >= 0 && rhsSymbol < noOfSymbolsM);
    record.rhs[k] = rhsSymbol;
  }
  --g.productionsToReadM;
  nothingAfter();
}

// One table line; false at the end of the stream.
bool PPMGrammar::Reader::readEntry(int& previous_state) {
  const int noOfStatesM = g.noOfStatesM;
  const int noOfSymbolsM = g.noOfSymbolsM;
  const int noOfProductionsM = g.noOfProductionsM;
  skipWhite();
  // The end of the stream is accepted only here, before a new line starts. Within an entry it
  // fails the check of the field being read.
  if (externStorage.peek() == std::char_traits<char>::eof()) return false;
  int state = number();
  // States must appear in order from 0, with all lines of one state together. After state 3 the
  // next line may belong to 3 or 4; a 5 raises previous_state to 4 and fails the comparison. A
  // state without any line is therefore possible only after the last one listed.
  bool first = state != previous_state;
  if (first) {
    ++previous_state;
    PPM_CHECK(previous_state == state);
  }
  PPM_CHECK(state >= 0 && state < noOfStatesM);
  // Starts as 1 for each state and is cleared by a shift or by a reduction on a terminal. Gotos,
  // accepts and default reductions leave it alone.
  if (first) g.noLookaheadM[state] = 1;
  skipWhite();
  if (externStorage.peek() == '.') {
    externStorage.get();
    char action = letter();
    PPM_CHECK(action == Entry::reduce);
    int production = number();
    PPM_CHECK(production >= 1 && production <= noOfProductionsM);
    // Only the entries read so far count, so the '.' line has to follow the other lines of its
    // state. With no entry before it the reduction always applies; with any entry, gotos included,
    // it applies only where the lookup finds an error.
    bool allErrors = true;
    const Cell* row = g.cellsM + (long long)state * noOfSymbolsM;
    for (int n = 0; n < noOfSymbolsM && allErrors; ++n)
      if (row[n].action != Entry::error) allErrors = false;
    g.setDefaultReduction(state, production, allErrors);
    nothingAfter();
    return true;
  }

  int symbol = number();
  PPM_CHECK(symbol >= 0 && symbol < noOfSymbolsM);
  char action = letter();
  Entry* entry = nullptr;
  // Each case finishes its checks before creating the entry, so a failed check leaves no entry
  // behind.
  switch (action) {
    case Entry::accept: {
      int production = number();
      PPM_CHECK(production == 0);
      entry = new Accept(state, symbol);
      break;
    }
    case Entry::gotoState: {
      int newState = number();
      PPM_CHECK(newState >= 0 && newState < noOfStatesM);
      entry = new Goto(state, symbol, newState);
      break;
    }
    case Entry::reduce: {
      int production = number();
      PPM_CHECK(production >= 1 && production <= noOfProductionsM);
      PPM_CHECK_TEXT(g.get_symbols(), "get_symbols()");
      PPM_CHECK_TEXT(g.get_symbols()[symbol], "get_symbols()[symbol]");
      // Needs the symbol table complete, which holds because read() handles the symbols before the
      // table entries.
      if (g.get_symbols()[symbol]->isTerminal()) g.noLookaheadM[state] = 0;
      entry = new Reduce(state, symbol, production);
      break;
    }
    case Entry::shift: {
      int newState = number();
      PPM_CHECK(newState >= 0 && newState < noOfStatesM);
      g.noLookaheadM[state] = 0;
      entry = new Shift(state, symbol, newState);
      break;
    }
    default:
      check(false, "false", __LINE__);
  }
  // The entry object only carries the values to the cell table, which copies them, so it can be
  // deleted straight away. A second line for the same state and symbol replaces the first.
  g.setEntry(entry->state, entry->symbol, entry->action, entry->target);
  delete entry;
  nothingAfter();
  return true;
}

// The order is fixed by the data: the counts size the tables, productions refer to symbols, and
// entries refer to both. The first failed check leaves through ReadFailure with whatever has been
// stored so far still owned by the grammar.
void PPMGrammar::Reader::read() {
  expectLine(PPM_MAGIC, "strcmp(line, PPM_MAGIC) == 0", __LINE__);
  g.Version = number();
  const int Version = g.Version;
  PPM_CHECK(Version != -1);
  nothingAfter();
  expectLine(COUNTS_HEADER, "strcmp(line, COUNTS_HEADER) == 0", __LINE__);

  int productions = number();
  int states = number();
  int symbols = number();
  int maxYTabH_M = number();
  int offset = number();
  // number() peeks past its last digit, so a file that ends directly after the offset has its end
  // flag set and fails here.
  PPM_CHECK(externStorage.good());
  PPM_CHECK(productions >= 0 && productions <= MaxProductions);
  PPM_CHECK(states >= 0 && states <= MaxStates);
  PPM_CHECK(symbols >= 0 && symbols <= MaxSymbols);
  PPM_CHECK((long long)states * symbols <= MaxCells);
  PPM_CHECK(maxYTabH_M >= 0 && maxYTabH_M <= MaxTokenCode);
  g.makeTables(states, symbols, productions, maxYTabH_M);
  g.offsetM = offset;
  // Gives every model a line feed symbol even if the file declares none. It must precede
  // readSymbol(), which expects the slot to be filled when it meets code 10.
  g.makeLineFeedSymbol(10);
  nothingAfter();

  expectLine(SYMBOLS_TITLE, "strcmp(line, SYMBOLS_TITLE) == 0", __LINE__);
  expectLine(SYMBOLS_HEADER, "strcmp(line, SYMBOLS_HEADER) == 0", __LINE__);
  g.symbolsToReadM = symbols;
  for (int i = 0; i < symbols; ++i) readSymbol(i);

  expectLine(PRODUCTIONS_TITLE, "strcmp(line, PRODUCTIONS_TITLE) == 0", __LINE__);
  expectLine(PRODUCTIONS_HEADER, "strcmp(line, PRODUCTIONS_HEADER) == 0", __LINE__);
  g.productionsToReadM = productions;
  for (int j = 1; j <= productions; ++j) readProduction(j);

  expectLine(TABLE_TITLE, "strcmp(line, TABLE_TITLE) == 0", __LINE__);
  expectLine(TABLE_HEADER, "strcmp(line, TABLE_HEADER) == 0", __LINE__);
  expectLine(TABLE_LEGEND, "strcmp(line, TABLE_LEGEND) == 0", __LINE__);
  int previous_state = -1;
  while (readEntry(previous_state)) {
  }
  PPM_CHECK_TEXT(g.reductionsEnd(), "reductionsEnd()");

  // Built only after all symbols are in, because it copies pointers and a declared line feed
  // replaces the one made above.
  g.buildTerminalList();
  // Place 0 is refused, so at least one 'F' or 'P' symbol, or a data type ordered before the line
  // feed, has to precede it in the terminal list.
  PPM_CHECK_TEXT(g.linefeedsPlaceM != 0, "linefeedsPlace != 0");
}

// ------------------------------------------------------------------ grammar

PPMGrammar::PPMGrammar(std::istream& in, int option) : optionM(option) {
  // Both arrays are set before the read starts, so that they hold defined values even if the first
  // line already fails.
  for (int& c : columnSymbolsM) c = -1;
  for (terminalSymbol*& s : dataTypeSymbolsMd) s = nullptr;
  // Neither failure leaves the constructor. The object therefore counts as constructed and its
  // destructor frees a half-read model; callers learn of the failure from what fail() recorded.
  try {
    Reader reader(*this, in);
    reader.read();
  } catch (const ReadFailure&) {
  } catch (const std::bad_alloc&) {
    fail("new", __LINE__);
  }
}

PPMGrammar::PPMGrammar(int states, int symbols, int productions, int maxTokenCode, int version)
    : Version(version) {
  for (int& c : columnSymbolsM) c = -1;
  for (terminalSymbol*& s : dataTypeSymbolsMd) s = nullptr;
  bool sane = states >= 0 && states <= MaxStates && symbols >= 0 && symbols <= MaxSymbols &&
              (long long)states * symbols <= MaxCells && productions >= 0 &&
              productions <= MaxProductions && maxTokenCode >= 0 && maxTokenCode <= MaxTokenCode;
  // One count out of range empties the whole grammar instead of clamping that count, so the tables
  // never have mixed sizes.
  if (!sane) states = symbols = productions = maxTokenCode = 0;
  makeTables(states, symbols, productions, maxTokenCode);
  offsetM = -1;
  // Symbol 0 is the end marker with code 0. Its code slot exists even when maxTokenCode is 0,
  // since the code table has one place more than the largest code.
  if (symbols > 0) {
    symbolsM[0] = new plainTextSymbol(0, 0, "$EOF");
    symbolsByCodeM[0] = symbolsM[0];
  }
  makeLineFeedSymbol(10);
  buildTerminalList();
}

// symbolsM owns the symbols, while symbolsByCodeM and terminalsM only point to them, so just the
// arrays of those two are freed. The line feed symbol is deleted separately only while the flag
// says that symbolsM does not hold it.
PPMGrammar::~PPMGrammar() {
  if (symbolsM) {
    for (int i = 0; i < noOfSymbolsM; ++i) delete symbolsM[i];
  }
  if (lineFeedOwnedM) delete dataTypeSymbolsMd[PlaceForNewLine];
  delete[] symbolsM;
  delete[] symbolsByCodeM;
  delete[] terminalsM;
  delete[] noLookaheadM;
  delete[] defaultsM;
  delete[] cellsM;
  if (productionsM) {
    for (int j = 0; j <= noOfProductionsM; ++j) delete[] productionsM[j].rhs;
  }
  delete[] productionsM;
}

// Zero states makes the tables read as empty: setEntry() and setDefaultReduction() ignore every
// state from then on. The symbol and production counts are kept because the destructor needs them
// to free what was read.
void PPMGrammar::fail(const char* expression, int line) {
  failedExpressionM = expression;
  failedModuleM = APDI_ModuleName(__FILE__);
  failedLineM = line;
  noOfStatesM = 0;
}

// Allocates at least one element per table, so the pointers are non-null even for empty counts.
// Every cell starts as an error, which is why a model file lists only the other entries. Symbol
// slots start as null, so deleting an unfilled one does nothing.
void PPMGrammar::makeTables(int states, int symbols, int productions, int maxTokenCode) {
  noLookaheadM = new unsigned char[states > 0 ? states : 1]();
  defaultsM = new DefaultCell[states > 0 ? states : 1];
  for (int s = 0; s < states; ++s) defaultsM[s] = {PPM_NO_DEFAULT, Entry::error, PPM_NO_DEFAULT};
  long long cells = (long long)states * symbols;
  cellsM = new Cell[cells > 0 ? cells : 1];
  for (long long c = 0; c < cells; ++c) cellsM[c] = {PPM_NO_DEFAULT, Entry::error};
  symbolsM = new grammarSymbol*[symbols > 0 ? symbols : 1]();
  symbolsByCodeM = new grammarSymbol*[maxTokenCode + 1]();
  // One extra place, because productions are numbered from 1 and slot 0 stands apart.
  productionsM = new PPMProduction[productions + 1];
  for (int j = 0; j <= productions; ++j) productionsM[j] = {0, 0, -1, nullptr, 1};
  productionsM[0].number = -1;
  // Counts are set once the tables exist, so a failure half way through
  // never leaves them describing storage that is not there.
  noOfStatesM = tableStatesM = states;
  noOfSymbolsM = symbols;
  noOfProductionsM = productions;
  maxYTabH_M = maxTokenCode;
}

// Overwrites the slot without freeing its content, so the slot must not hold an owned symbol at
// the time of the call.
void PPMGrammar::makeLineFeedSymbol(int number) {
  handCodedRegexp* lineFeed =
      new handCodedRegexp(number, 10, &APDI_DataTypeTable()[APDI_DT_LINEFEED]);
  lineFeed->setSignificant(false);
  dataTypeSymbolsMd[PlaceForNewLine] = lineFeed;
  lineFeedOwnedM = true;
}

// Lists 'F' and 'P' symbols by number, then the data type symbols by table index. Both passes must
// use the same conditions, since the first sizes the array that the second fills. With three text
// symbols and two data types ahead of the line feed, linefeedsPlaceM becomes 5.
void PPMGrammar::buildTerminalList() {
  int count = 0;
  for (int i = 0; i < noOfSymbolsM; ++i)
    if (symbolsM[i] && (symbolsM[i]->type() == 'F' || symbolsM[i]->type() == 'P')) ++count;
  for (terminalSymbol* s : dataTypeSymbolsMd)
    if (s) ++count;
  terminalsM = new terminalSymbol*[count > 0 ? count : 1];
  int n = 0;
  for (int i = 0; i < noOfSymbolsM; ++i)
    if (symbolsM[i] && (symbolsM[i]->type() == 'F' || symbolsM[i]->type() == 'P'))
      terminalsM[n++] = static_cast<terminalSymbol*>(symbolsM[i]);
  for (int d = 0; d < APDI_DATATYPE_COUNT; ++d) {
    if (!dataTypeSymbolsMd[d]) continue;
    if (d == PlaceForNewLine) linefeedsPlaceM = n;
    terminalsM[n++] = dataTypeSymbolsMd[d];
  }
  noOfTerminalsM = n;
}

void PPMGrammar::setEntry(int state, int symbol, char action, int target) {
  if (state < 0 || state >= noOfStatesM || symbol < 0 || symbol >= noOfSymbolsM) return;
  // Rows are states: with 50 symbols, state 2 and symbol 7 share cell 107. The product is taken in
  // 64 bits.
  Cell& cell = cellsM[(long long)state * noOfSymbolsM + symbol];
  cell.action = action;
  cell.target = target;
}

void PPMGrammar::setDefaultReduction(int state, int production, bool always) {
  if (state < 0 || state >= noOfStatesM) return;
  defaultsM[state] = {always ? PPM_DEFAULT_ALWAYS : PPM_DEFAULT_ON_ERROR, Entry::reduce, production};
}


char PPMGrammar::lookup(int state, int symbol, int& target, PPMProduction* info) const {
  char action = this->action(state, symbol, target);
  // info is filled only for a reduction or an accept whose production exists; otherwise it keeps
  // what the caller put in. The rhs pointer in the copy still refers to the grammar's array, so it
  // must not be freed or outlive the grammar.
  if (info && (action == Entry::reduce || action == Entry::accept)) {
    const PPMProduction* p = production(target);
    if (p) *info = *p;
  }
  return action;
}

// Null for a number out of range, and also for a slot not yet filled. The name and code queries
// below go through here and rely on it for their bounds.
grammarSymbol* PPMGrammar::symbol(int n) const {
  if (!symbolsM || n < 0 || n >= noOfSymbolsM) return nullptr;
  return symbolsM[n];
}

terminalSymbol* PPMGrammar::dataTypeSymbol(int index) const {
  if (index < 0 || index >= APDI_DATATYPE_COUNT) return nullptr;
  return dataTypeSymbolsMd[index];
}

const char* PPMGrammar::tokenTypeName(int n) const {
  const grammarSymbol* s = symbol(n);
  if (!s) return nullptr;
  // The type letter decides which class the casts use, so each symbol class has to report its own
  // letter.
  switch (s->type()) {
    case 'C':
      return "DCFTOKEN";
    case 'D': {
      const APDI_DataType* type = static_cast<const handCodedRegexp*>(s)->dataType();
      return type ? type->name : nullptr;
    }
    case 'F':
      return "TEXT";
    case 'P':
      return "PST";
    default:
      return nullptr;
  }
}

const char* PPMGrammar::ruleName(int n) const {
  const grammarSymbol* s = symbol(n);
  if (!s || s->type() != 'R') return nullptr;
  return static_cast<const nonTerminalSymbol*>(s)->shortName();
}

int PPMGrammar::tokenCode(int n) const {
  const grammarSymbol* s = symbol(n);
  return s ? s->tokenCode() : -1;
}

grammarSymbol* PPMGrammar::symbolOfCode(int code) const {
  if (!symbolsByCodeM || code < 0 || code > maxYTabH_M) return nullptr;
  return symbolsByCodeM[code];
}

bool PPMGrammar::isNonTerminal(int n) const {
  const grammarSymbol* s = symbol(n);
  return s && s->type() == 'R';
}

// Tries symbols 1, 2, 3 and so on as starting points and follows their productions left to right,
// going into each symbol before looking at the next one. The first 'F' symbol met is the result.
// Symbol 0 is not a starting point but can be reached through a right side.
plainTextSymbol* PPMGrammar::firstPlainText() const {
  if (noOfSymbolsM < 2 || !productionsM) return nullptr;
  // Productions by left side, in production order.
  std::vector<std::vector<int>> byLhs(noOfSymbolsM);
  for (int j = 1; j <= noOfProductionsM; ++j) {
    const PPMProduction& p = productionsM[j];
    if (p.lhs >= 0 && p.lhs < noOfSymbolsM && p.rhs) byLhs[p.lhs].push_back(j);
  }
  // Start symbols begin at 1, so the initial 0 never equals a mark.
  std::vector<int> visited(noOfSymbolsM, 0);
  // Depth first without recursion: each frame is (symbol, production index,
  // right-side index).
  struct Frame {
    int symbol;
    size_t production;
    int item;
  };
  std::vector<Frame> stack;
  for (int start = 1; start < noOfSymbolsM; ++start) {
    stack.clear();
    // A new search: the mark is the start symbol, so nothing needs clearing.
    auto enter = [&](int n) -> plainTextSymbol* {
      visited[n] = start;
      grammarSymbol* s = symbolsM[n];
      if (s && s->type() == 'F') return static_cast<plainTextSymbol*>(s);
      stack.push_back({n, 0, 0});
      return nullptr;
    };
    if (plainTextSymbol* found = enter(start)) return found;
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::vector<int>& list = byLhs[top.symbol];
      // Symbols without productions, such as terminals other than 'F', have an empty list and are
      // dropped here at once.
      if (top.production >= list.size()) {
        stack.pop_back();
        continue;
      }
      const PPMProduction& p = productionsM[list[top.production]];
      if (top.item >= p.length) {
        ++top.production;
        top.item = 0;
        continue;
      }
      // The index must advance before enter() is called: enter() may grow the stack and move its
      // frames, after which top is no longer valid. The loop fetches it anew on each turn.
      int next = p.rhs[top.item++];
      // Skipping symbols already marked in this search ends the loop on recursive rules such as a
      // list that contains itself.
      if (next < 0 || next >= noOfSymbolsM || visited[next] == start) continue;
      if (plainTextSymbol* found = enter(next)) return found;
    }
  }
  return nullptr;
}

// ------------------------------------------------------------------ writer

namespace {

// The inverse of the level words in readProduction(): level 13 gives 13 - 6 = 7 and is written as
// "D07". A level below 1 is written as "P" and so reads back as 1.
void writeLevel(std::ostream& out, int level) {
  switch (level) {
    case 1:
      out << "P";
      break;
    case 2:
      out << "L";
      break;
    case 3:
      out << "SLF";
      break;
    case 4:
      out << "TCL";
      break;
    case 5:
      out << "NML";
      break;
    default:
      if (level >= 6) {
        int nn = (level - 6) % 100;
        out << "D" << (char)('0' + nn / 10) << (char)('0' + nn % 10);
      } else {
        out << "P";
      }
  }
}

}  // namespace

// Produces the layout that Reader accepts. Doubled tabs are harmless because the reader skips any
// run of white space between fields, but nothing may follow the last field of a line, since
// nothingAfter() would refuse it.
void PPMGrammar::write(std::ostream& out) const {
  out << PPM_MAGIC << std::endl;
  out << Version << std::endl;
  out << COUNTS_HEADER << std::endl;
  out << noOfProductionsM << "\t" << noOfStatesM << "\t" << noOfSymbolsM << "\t\t" << maxYTabH_M
      << "\t\t" << offsetM << std::endl;

  out << SYMBOLS_TITLE << std::endl;
  out << SYMBOLS_HEADER << std::endl;
  for (int i = 0; i < noOfSymbolsM; ++i) {
    const grammarSymbol* s = symbolsM[i];
    // The reader wants symbol numbers without gaps, so a model meant to be read back needs every
    // slot filled.
    if (!s) continue;
    out << s->number() << "\t" << s->tokenCode() << "\t" << s->type();
    switch (s->type()) {
      case 'C':
        out << "\t" << (static_cast<const abstractSymbol*>(s)->isColumn() ? "T" : "F");
        break;
      case 'D': {
        const APDI_DataType* type = static_cast<const handCodedRegexp*>(s)->dataType();
        out << "\t\t\t" << type->letter << "\t" << type->size;
        break;
      }
      case 'F':
        // The anchor letter is a fixed "B", as the reader discards whatever letter stands there.
        out << "\t" << "B" << "\t\t" << '"' << static_cast<const plainTextSymbol*>(s)->text()
            << '"';
        break;
      case 'P':
        out << "\t" << "B" << "\t\t" << '"' << static_cast<const dynamicRegexp*>(s)->text()
            << '"';
        break;
      case 'R':
        out << "\t\t\t" << '"' << static_cast<const nonTerminalSymbol*>(s)->fullName() << '"';
        break;
    }
    out << std::endl;
  }

  out << PRODUCTIONS_TITLE << std::endl;
  out << PRODUCTIONS_HEADER << std::endl;
  for (int j = 1; j <= noOfProductionsM; ++j) {
    const PPMProduction& p = productionsM[j];
    out << j << "\t" << p.lhs << "\t" << p.length << "\t";
    writeLevel(out, p.level);
    if (p.rhs)
      for (int k = 0; k < p.length; ++k) out << "\t" << p.rhs[k];
    out << std::endl;
  }

  out << TABLE_TITLE << std::endl;
  out << TABLE_HEADER << std::endl;
  out << TABLE_LEGEND << std::endl;
  for (int s = 0; s < noOfStatesM; ++s) {
    const Cell* row = cellsM + (long long)s * noOfSymbolsM;
    for (int n = 0; n < noOfSymbolsM; ++n) {
      // Error cells are left out, because the reader starts with every cell set to error.
      char a = row[n].action;
      if (a == Entry::accept || a == Entry::gotoState || a == Entry::reduce || a == Entry::shift)
        out << s << "\t" << n << "\t\t" << a << "\t" << row[n].target << std::endl;
    }
    // Comes after the state's other entries, because the reader looks at those to tell an
    // unconditional default from one used only on errors. The line itself is the same for both
    // kinds.
    const DefaultCell& d = defaultsM[s];
    if (d.symbol == PPM_DEFAULT_ON_ERROR || d.symbol == PPM_DEFAULT_ALWAYS)
      out << s << "\t" << "." << "\t\t" << d.action << "\t" << d.target << std::endl;
  }
}
