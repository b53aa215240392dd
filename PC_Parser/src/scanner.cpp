// The token scanner of the printout parser.
#include "scanner.h"

#include <string.h>

#include "ppmgrammar.h"
#include "textutil.h"

namespace {

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters passed over between tokens (line feeds are tokens).
bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == 3 || c == 7; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PDI_Scanner::PDI_Scanner(terminalSymbol** terminals, int count, int columnOrigin,
                         const int* columnSymbols, int offset, int linefeedsPlace,
                         std::istream& in)
    : noOfTerminalsM(terminals && count > 0 ? count : 0), terminalsM(terminals), inM(in),
      columnOriginM(columnOrigin), columnSymbolsM(columnSymbols), offsetM(offset),
      linefeedsPlaceM(linefeedsPlace) {
  lineM[0] = 0;
}

PDI_Scanner::~PDI_Scanner() {}

// Every header pattern holds " TIME ": most lines are ruled out by that
// alone, before the costlier wildcard matches.
static bool HasTimeWord(const char* text) {
  for (const char* p = text; p[0]; ++p) {
    if (p[0] == ' ' && (p[1] | 0x20) == 't' && (p[2] | 0x20) == 'i' && (p[3] | 0x20) == 'm' &&
        (p[4] | 0x20) == 'e' && p[5] == ' ')
      return true;
  }
  return false;
}

bool PDI_Scanner::isHeaderLine(const char* text) {
  if (!HasTimeWord(text)) return false;
  return WildcardMatch(text, "* AD-* TIME ?????? ???? *") ||
         WildcardMatch(text, "* AT-* TIME ?????? ???? *") ||
         WildcardMatch(text, "* NVT-* TIME ?????? ???? *");
}

bool PDI_Scanner::isAlarmLine(const char* text) {
  int i = 0;
  while (i < 10 && text[i] == ' ') ++i;
  if (strncmp(text + i, "*** ALARM ", 10) != 0) return false;
  // The end: blank, six digits, blank, four digits, [CR] LF.
  int n = (int)strlen(text);
  if (n < 1 || text[n - 1] != '\n') return false;
  --n;
  if (n > 0 && text[n - 1] == '\r') --n;
  if (n < 12) return false;
  const char* tail = text + n - 12;
  if (tail[0] != ' ' || tail[7] != ' ') return false;
  for (int k = 1; k <= 6; ++k)
    if (!isDigit(tail[k])) return false;
  for (int k = 8; k <= 11; ++k)
    if (!isDigit(tail[k])) return false;
  return true;
}

// Reads the next line that carries tokens; false with status 1 at the end of
// the stream or status 4 when the stream failed.
bool PDI_Scanner::readLine() {
  for (;;) {
    positionM = 0;
    lineLengthM = 0;
    lineM[0] = 0;
    if (inM.bad() || (inM.fail() && !inM.eof())) {
      statusM = StreamFailed;
      return false;
    }
    if (inM.eof()) {
      statusM = EndOfInput;
      return false;
    }
    int n = 0;
    bool any = false;
    bool ended = false;  // by a line feed or the end of the stream, not cut
    // Straight from the stream's buffer: a checked get per character costs
    // more than the rest of the scan.
    std::streambuf* buffer = inM.rdbuf();
    for (;;) {
      int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
      if (c == std::char_traits<char>::eof()) {
        inM.setstate(std::ios::eofbit);
        ended = true;
        break;
      }
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      lineM[n++] = (char)c;
      if (n == MaxLineLength) {
        int after = buffer->sgetc();
        if (after == '\n') {
          buffer->sbumpc();
          ended = true;
        } else if (after == std::char_traits<char>::eof()) {
          inM.setstate(std::ios::eofbit);
          ended = true;
        }
        break;
      }
    }
    if (!any) {
      statusM = inM.bad() || !inM.eof() ? StreamFailed : EndOfInput;
      return false;
    }
    ++lineNumberM;
    bool blank = true;
    for (int i = 0; i < n && blank; ++i)
      if (!isWhite(lineM[i])) blank = false;
    if (blank) continue;
    if (ended) lineM[n++] = '\n';
    lineM[n] = 0;
    lineLengthM = n;
    if (isHeaderLine(lineM) || isAlarmLine(lineM)) continue;
    return true;
  }
}

int PDI_Scanner::columnSymbol(int entry) const {
  if (!columnSymbolsM || entry < 0 || entry >= PPMGrammar::NoOfColumnSymbols) return -1;
  return columnSymbolsM[entry];
}

void PDI_Scanner::setLineFeedSignificant(bool on) {
  if (linefeedsPlaceM >= 0 && linefeedsPlaceM < noOfTerminalsM)
    terminalsM[linefeedsPlaceM]->setSignificant(on);
}

void PDI_Scanner::makeToken(PDI_Token& token, int symbol, int code, const char* text, int n,
                            int line, int column) {
  token.symbol = symbol;
  token.code = code;
  token.value = nullptr;
  if (code > 256) {
    token.value = PDI_MakeTextValue(text, n, line, column);
  } else if (n == 1) {
    bool quietLineFeed = code == 10 && linefeedsPlaceM >= 0 && linefeedsPlaceM < noOfTerminalsM &&
                         !terminalsM[linefeedsPlaceM]->significant();
    if (!quietLineFeed) token.value = PDI_MakeCharValue(text[0], line, column);
  }
}

void PDI_Scanner::endToken(PDI_Token& token) {
  int code = noOfTerminalsM > 0 ? terminalsM[0]->tokenCode() : 0;
  makeToken(token, 0, code, "$", 1, lineNumberM, positionM);
}

// The next token of the current line; false with status 0 when the line
// holds no more, else with the status that says why.
bool PDI_Scanner::scanToken(PDI_Token& token) {
  for (;;) {
    while (positionM < lineLengthM && isSkipped(lineM[positionM])) ++positionM;
    if (positionM >= lineLengthM) {
      statusM = Scanning;
      return false;
    }
    const char* text = lineM + positionM;
    const int available = lineLengthM - positionM;
    terminalSymbol* best = nullptr;
    int bestLength = 0;
    for (int i = 0; i < noOfTerminalsM; ++i) {
      int length = 0;
      if (terminalsM[i]->match(text, available, length, best) && length > bestLength &&
          length <= available) {
        best = terminalsM[i];
        bestLength = length;
      }
    }
    const int start = positionM;

    if (!best) {
      long long code = (long long)offsetM - columnOriginM + positionM + 1;
      if (columnModeM && code > 256) {
        // The position stays; a field is expected to be cut from here next.
        // Asking again at the same place would give this token for ever.
        if (columnStopLineM == lineNumberM && columnStopPositionM == positionM) {
          statusM = NoMatch;
          return false;
        }
        int symbol = columnSymbol(positionM - columnOriginM + 1);
        if (symbol < 0) {
          statusM = StreamFailed;
          return false;
        }
        columnStopLineM = lineNumberM;
        columnStopPositionM = positionM;
        makeToken(token, symbol, (int)code, "", 0, lineNumberM, start);
        return true;
      }
      statusM = NoMatch;
      return false;
    }

    const bool lineFeed = linefeedsPlaceM >= 0 && linefeedsPlaceM < noOfTerminalsM &&
                          best == terminalsM[linefeedsPlaceM];
    if (columnModeM && best->type() != 'F' && !lineFeed) {
      // The data token waits; first comes the column where it ends.
      int symbol = columnSymbol(positionM + bestLength - columnOriginM);
      if (symbol < 0) {
        statusM = StreamFailed;
        return false;
      }
      pendingM = true;
      pendingSymbolM = best->number();
      pendingCodeM = best->tokenCode();
      pendingTextM.assign(text, bestLength);
      pendingLineM = lineNumberM;
      pendingColumnM = start;
      long long code = (long long)offsetM - columnOriginM + positionM + bestLength;
      makeToken(token, symbol, (int)code, "", 0, lineNumberM, start);
      positionM += bestLength;
      return true;
    }

    positionM += bestLength;
    if (!best->significant()) continue;
    makeToken(token, best->number(), best->tokenCode(), text, bestLength, lineNumberM, start);
    return true;
  }
}

bool PDI_Scanner::next(PDI_Token& token) {
  token.value = nullptr;
  if (positionM >= lineLengthM) readLine();

  if (fieldEndM != 0) {
    long long end = (long long)columnOriginM + fieldEndM;
    int stop = end < lineLengthM ? (end < 0 ? 0 : (int)end) : lineLengthM;
    int from = positionM;
    int p = from;
    while (p < stop && lineM[p] != '\n') ++p;
    if (!pendingM) {
      pendingM = true;
      pendingTextM.clear();
      pendingLineM = lineNumberM;
      pendingColumnM = from;
    }
    if (p > from) {
      pendingTextM.append(lineM + from, p - from);
      positionM = p;
    }
    pendingSymbolM = columnSymbol(0);
    pendingCodeM = FixedFieldCode;
    fieldEndM = 0;
    columnStopLineM = columnStopPositionM = -1;
  }

  if (pendingM) {
    pendingM = false;
    makeToken(token, pendingSymbolM, pendingCodeM, pendingTextM.data(), (int)pendingTextM.size(),
              pendingLineM, pendingColumnM);
    return true;
  }
  if (statusM == EndOfInput) {
    endToken(token);
    return true;
  }
  if (statusM == StreamFailed) return false;

  for (;;) {
    if (positionM >= lineLengthM && !readLine()) {
      if (statusM == EndOfInput) {
        endToken(token);
        return true;
      }
      return false;
    }
    if (scanToken(token)) return true;
    if (statusM != Scanning) return false;
  }
}

void PDI_Scanner::lineFeedsSignificant() {
  setLineFeedSignificant(true);
  columnModeM = 0;
}

void PDI_Scanner::columnMode() {
  setLineFeedSignificant(true);
  columnModeM = 1;
}

void PDI_Scanner::normalMode() {
  setLineFeedSignificant(false);
  fieldEndM = 0;
  columnModeM = 0;
}

void PDI_Scanner::setFieldEnd(int endColumn) { fieldEndM = endColumn; }
