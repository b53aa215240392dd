// The printout parser's front end: loads a printout model, parses
// printouts into trees and describes the outcome. Callers read the
// parameters through the iterators of iterators.h.
#pragma once

#include <istream>
#include <string>

#include "apdi_string.h"
#include "iterators.h"
#include "parsetree.h"

class PPMGrammar;
class PDI_Hide;
class PDI_UserForAPDI;

// Public outcome kinds.
enum {
  APDI_NOTHING_PARSED = 0,
  APDI_PARSED = 1,
  APDI_PARSE_ERROR = 2,
  APDI_SCAN_ERROR = 3,
  APDI_STREAM_ERROR = 4,
  APDI_PPM_NOT_OPENED = 5,
  APDI_PPM_DAMAGED = 6
};

struct APDI_ParseResult {
  int kind = 0;
  int line = 0;       // printout line the scanner was on, from 1
  int character = 0;  // 0-based position in that line
  APDI_String where;  // parser module that set the outcome (diagnostic)
  int whereLine = 0;

  void reset();
  bool operator==(const APDI_ParseResult& other) const;
  bool operator!=(const APDI_ParseResult& other) const { return !(*this == other); }
};

class Vexa_APDI {
public:
  Vexa_APDI();
  virtual ~Vexa_APDI();
  Vexa_APDI(const Vexa_APDI&) = delete;
  Vexa_APDI& operator=(const Vexa_APDI&) = delete;

  bool hasParser() const { return grammarM != nullptr; }
  bool hasParseTree() const;
  bool isIteratorsConnected() const;

  // 0, or -1 when the stream or file cannot be read (kind 5). A malformed
  // model still gives 0; every parse with it then reports kind 6.
  int readGrammar(std::istream& in, int option, APDI_ParseResult& result);
  int loadGrammar(const char* fileName, int option);
  int loadGrammar(const char* fileName, int option, APDI_ParseResult& result);

  // 0 with a tree, 1 without (result says why).
  int parse(std::istream& in, APDI_ParseResult& result);
  int parse(std::istream& in, APDI_ParseResult& result, APDI_ParsedPrintout& printout);
  int parsePrintout(std::istream& printout, APDI_ParseResult& result, APDI_ParsedPrintout& parsed);
  int parsePrintoutMarked(std::istream& printout, APDI_ParseResult& result,
                          APDI_ParsedPrintout& parsed);

  static APDI_String& getResultText(const APDI_ParseResult& result, APDI_String& text);
  // The printout's name line, read without consuming the stream.
  bool findPrintoutName(std::istream& printout, int& column, APDI_String& name);

  void connectIterator(APDI_BasicIterator* iterator);
  void disconnectIterator(APDI_BasicIterator* iterator);

  PPMGrammar* grammar() const { return grammarM; }
  APDI_ParsedPrintout* parsedPrintout() const { return parsedM; }
  int option() const { return optionM; }

private:
  int runDriver(PDI_Hide& driver, APDI_ParseResult& result, APDI_ParsedPrintout* printout);

  PPMGrammar* grammarM = nullptr;
  APDI_ParsedPrintout* parsedM = nullptr;
  PDI_UserForAPDI* userM;
  int optionM = 0;
};

// Finds a printout's first meaningful line: not a page header, not an
// alarm line, not blank.
class SCAN_nameFinder {
public:
  static SCAN_nameFinder* instance();
  static void reset();
  // name: at least 119 bytes. Column -1 and an empty name at the end of
  // the stream.
  bool findName(std::istream& in, int& column, char* name);
};

// The end marker that parsePrintoutMarked appends.
extern const char* const APDI_END_MARKER;
