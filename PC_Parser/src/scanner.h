// The token scanner: cuts printout text into tokens by trying every terminal
// of the model at the current position (longest match wins).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "ppmgrammar.h"
#include "pditoken.h"

class terminalSymbol;

// A token as the scanner finds it; the text is valid until the next scan.
struct PDI_Lexeme {
  int symbol;
  int code;
  const char* text;
  int length;
  int line;
  int column;
  // A token value would hold it: always for codes above 256, else a
  // one-character match (not a line feed while line feeds are quiet).
  bool valued;
};

class PDI_Scanner {
public:
  enum {
    LineSize = 120,      // buffer, with room for an appended line feed and NUL
    MaxLineLength = 118  // characters kept of one printout line
  };
  enum Status { Scanning = 0, EndOfInput = 1, NoMatch = 3, StreamFailed = 4 };
  enum { FixedFieldCode = 10000 };

  PDI_Scanner(terminalSymbol** terminals, int count, int columnOrigin, const int* columnSymbols,
              int offset, int linefeedsPlace, std::istream& in);
  ~PDI_Scanner();

  // True with a token; false when none (status says why).
  bool next(PDI_Token& token);
  // The same without a token value.
  bool next(PDI_Lexeme& lexeme);

  void lineFeedsSignificant();
  void columnMode();
  void normalMode();
  void setFieldEnd(int endColumn);

  int status() const { return statusM; }
  int lineNumber() const { return lineNumberM; }
  int position() const { return positionM; }

  static bool isHeaderLine(const char* text);
  static bool isAlarmLine(const char* text);

private:
  PDI_Scanner(const PDI_Scanner&) = delete;
  PDI_Scanner& operator=(const PDI_Scanner&) = delete;

  // How a terminal is tried.
  struct Trial {
    terminalSymbol* symbol;
    char how;  // 'F' plain text, 'D' recogniser, 'V' its own match
    const char* text;
    int length;
    APDI_Recogniser recognise;
  };

  void prepareTrials();
  void refill();
  bool readLine();
  bool scanToken(PDI_Lexeme& lexeme);
  int columnSymbol(int entry) const;
  void makeToken(PDI_Lexeme& lexeme, int symbol, int code, const char* text, int n, int line,
                 int column);
  void endToken(PDI_Lexeme& lexeme);
  void setLineFeedSignificant(bool on);

  int noOfTerminalsM;
  terminalSymbol** terminalsM;
  // The text: all of it, or a window that refill() moves along the stream.
  std::istream* inM;
  std::vector<char> windowM;
  const char* readM;
  const char* endM;
  bool streamEndM = false;
  // Terminals by the first character of a text they can match, in trial
  // order: those for character c are byFirstM[firstM[c]] up to firstM[c + 1].
  std::vector<Trial> trialsM;
  std::vector<int> byFirstM;
  int firstM[257];
  char lineM[LineSize];
  int lineLengthM = 0;
  int positionM = 0;
  int lineNumberM = 0;
  int statusM = 0;
  int columnModeM = 0;
  // Pending token: held back in column mode or made from a fixed field.
  bool pendingM = false;
  int pendingSymbolM = 0;
  int pendingCodeM = 0;
  std::string pendingTextM;
  int pendingLineM = 0;
  int pendingColumnM = 0;
  int columnOriginM;
  const int* columnSymbolsM;
  int offsetM;
  int linefeedsPlaceM;
  int fieldEndM = 0;
  // Line and position of the last column token given for a place where
  // nothing matched; a second one there would repeat forever.
  int columnStopLineM = -1;
  int columnStopPositionM = -1;
};
