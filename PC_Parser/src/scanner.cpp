// The token scanner of the printout parser.
#include "scanner.h"

#include <string.h>

#include <cstring>

#include "ppmgrammar.h"
#include "textutil.h"

namespace {

// Decides whether a line is blank. Unlike isSkipped it counts the line feed, and it leaves out
// characters 3 and 7, so a line of only those is still scanned.
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters passed over between tokens (line feeds are tokens).
bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == 3 || c == 7; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The stream is read in pieces of this size; a line is cut at 118
// characters, so the window always holds the next one whole.
static const size_t kWindow = 1 << 16;

// The terminal array is kept by pointer and indexed again later, so it must outlive the scanner
// and keep its order. A null array counts as no terminals. Both window pointers start null, which
// makes the first refill read.
PDI_Scanner::PDI_Scanner(terminalSymbol** terminals, int count, int columnOrigin,
                         const int* columnSymbols, int offset, int linefeedsPlace,
                         std::istream& in)
    : noOfTerminalsM(terminals && count > 0 ? count : 0), terminalsM(terminals), inM(&in),
      readM(nullptr), endM(nullptr), columnOriginM(columnOrigin), columnSymbolsM(columnSymbols),
      offsetM(offset), linefeedsPlaceM(linefeedsPlace) {
  lineM[0] = 0;
  prepareTrials();
}

PDI_Scanner::~PDI_Scanner() {}

// Which first characters each data type's texts can have.
static bool CanStart(int dataType, unsigned char c) {
  bool digit = c >= '0' && c <= '9';
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  switch (dataType) {
    case APDI_DT_UNSIGNED: return digit;
    case APDI_DT_VARIABLE: return letter;
    case APDI_DT_CHARACTER: return c > ' ' && c != 127;
    case APDI_DT_LINEFEED: return c == '\n';
    case APDI_DT_DECADIC: return c == '#';
    case APDI_DT_DECINUM: return digit || c == '.';
    case APDI_DT_SYMBOLIC: return letter || digit || c == '#' || c == '%' || c == '+';
    case APDI_DT_SENTENCERX: return letter;
    default:
      if (dataType >= APDI_DT_HEX_8 && dataType <= APDI_DT_HEX_1) return c == 'H';
      return true;
  }
}

// Every terminal is tried only at the characters its texts can begin with,
// in trial order, and without a virtual call where its kind is known.
void PDI_Scanner::prepareTrials() {
  // Trial i describes terminal i, so the indices stored in byFirstM serve for both arrays.
  trialsM.assign(noOfTerminalsM, Trial());
  std::vector<std::vector<int>> byCharacter(256);
  for (int i = 0; i < noOfTerminalsM; ++i) {
    terminalSymbol* t = terminalsM[i];
    Trial& trial = trialsM[i];
    trial = {t, 'V', nullptr, 0, nullptr};
    int dataType = -2;
    if (t->type() == 'F') {
      const plainTextSymbol* plain = static_cast<const plainTextSymbol*>(t);
      trial.how = 'F';
      trial.text = plain->text();
      trial.length = plain->textLength();
      // An empty text has no first character to file it under, and a match of length 0 could not
      // win in scanToken.
      if (trial.length == 0) continue;
      byCharacter[(unsigned char)trial.text[0]].push_back(i);
      continue;
    }
    if (t->type() == 'P') continue;  // never matches
    if (t->type() == 'D') {
      const APDI_DataType* type = static_cast<const handCodedRegexp*>(t)->dataType();
      if (!type) continue;
      trial.how = 'D';
      trial.recognise = type->recognise;
      dataType = type->index;
    }
    // Terminals are added in rising index, which keeps each character's list in trial order;
    // scanToken relies on that for ties.
    for (int c = 0; c < 256; ++c)
      if (trial.how == 'V' || CanStart(dataType, (unsigned char)c)) byCharacter[c].push_back(i);
  }
  // Joins the 256 lists into one array. With two terminals for character 0 and three for character
  // 1, firstM begins 0, 2, 5.
  byFirstM.clear();
  for (int c = 0; c < 256; ++c) {
    firstM[c] = (int)byFirstM.size();
    byFirstM.insert(byFirstM.end(), byCharacter[c].begin(), byCharacter[c].end());
  }
  // The extra entry closes the list of character 255, so firstM[c + 1] can be read for each
  // character.
  firstM[256] = (int)byFirstM.size();
}

// Every header pattern holds " TIME ": most lines are ruled out by that
// alone, before the costlier wildcard matches.
static bool HasTimeWord(const char* text) {
  for (const char* p = text; p[0]; ++p) {
    // Setting bit 0x20 folds capital letters to small ones. A NUL fails whichever comparison meets
    // it, so the chain stops before reading past the end of the text.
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

// Accepts up to ten leading blanks. The text must end in a line feed, so a piece that readLine cut
// at the length limit is not taken for an alarm line.
bool PDI_Scanner::isAlarmLine(const char* text) {
  int i = 0;
  while (i < 10 && text[i] == ' ') ++i;
  if (strncmp(text + i, "*** ALARM ", 10) != 0) return false;
  // The end: blank, six digits, blank, four digits, [CR] LF.
  int n = (int)strlen(text);
  if (n < 1 || text[n - 1] != '\n') return false;
  --n;
  if (n > 0 && text[n - 1] == '\r') --n;
  // Keeps the tail pointer from landing before the start of the text.
  if (n < 12) return false;
  // The tail is twelve characters, as in " 261214 0707": blanks at 0 and 7, digits at 1 to 6 and 8
  // to 11.
  const char* tail = text + n - 12;
  if (tail[0] != ' ' || tail[7] != ' ') return false;
  for (int k = 1; k <= 6; ++k)
    if (!isDigit(tail[k])) return false;
  for (int k = 8; k <= 11; ++k)
    if (!isDigit(tail[k])) return false;
  return true;
}

// Keeps at least a whole line in the window, as far as the stream has one.
void PDI_Scanner::refill() {
  // More than 118 characters must remain because readLine also looks at the character after a full
  // line, to see whether it is the line feed.
  if (streamEndM || endM - readM > MaxLineLength) return;
  if (inM->eof()) {
    streamEndM = true;
    return;
  }
  size_t kept = endM - readM;
  // Grows the window on the first fill only, when nothing is kept yet, so readM never points into
  // storage that the resize gives up.
  if (windowM.size() < kWindow) windowM.resize(kWindow);
  if (kept) std::memmove(windowM.data(), readM, kept);
  std::streambuf* buffer = inM->rdbuf();
  size_t filled = kept;
  // sgetn may deliver less than asked for, so reading goes on until the window is full or nothing
  // more comes.
  while (filled < windowM.size()) {
    std::streamsize got = buffer ? buffer->sgetn(windowM.data() + filled,
                                                 (std::streamsize)(windowM.size() - filled))
                                 : 0;
    if (got <= 0) {
      streamEndM = true;
      // Reading through the buffer bypasses the stream's own state, so the end has to be marked on
      // the stream by hand.
      inM->setstate(std::ios::eofbit);
      break;
    }
    filled += (size_t)got;
  }
  readM = windowM.data();
  endM = readM + filled;
}

// Reads the next line that carries tokens; false with status 1 at the end of
// the text or status 4 when the stream failed.
bool PDI_Scanner::readLine() {
  for (;;) {
    positionM = 0;
    lineLengthM = 0;
    lineM[0] = 0;
    // A fail bit together with the end-of-file bit counts as the end of the text, not as a broken
    // stream; what is left in the window is still served.
    if (inM && (inM->bad() || (inM->fail() && !inM->eof()))) {
      statusM = StreamFailed;
      return false;
    }
    if (inM) refill();
    if (readM == endM) {
      statusM = EndOfInput;
      return false;
    }
    // Up to the line feed, at most MaxLineLength characters; a longer line
    // goes on as the next one.
    size_t available = endM - readM;
    size_t look = available < (size_t)MaxLineLength ? available : (size_t)MaxLineLength;
    const char* feed = static_cast<const char*>(std::memchr(readM, '\n', look));
    int n;
    bool ended;  // by a line feed or the end of the text, not cut
    if (feed) {
      n = (int)(feed - readM);
      ended = true;
    } else {
      n = (int)look;
      // A line of exactly 118 characters is not cut: its line feed at index 118 is taken with it.
      // A line of 130 characters gives a piece of 118 without a line feed, then one of 12 with it.
      ended = available <= (size_t)MaxLineLength || readM[MaxLineLength] == '\n';
      if (available > (size_t)MaxLineLength && ended) feed = readM + MaxLineLength;
    }
    std::memcpy(lineM, readM, n);
    readM = feed ? feed + 1 : readM + n;
    // Counts blank, header and alarm lines too, so that positions refer to the printout; each
    // piece of a cut line counts as a line.
    ++lineNumberM;
    bool blank = true;
    for (int i = 0; i < n && blank; ++i)
      if (!isWhite(lineM[i])) blank = false;
    if (blank) continue;
    // Also gives a last line without a line feed its own. At most 118 characters, the line feed
    // and the NUL fill the 120 of lineM exactly.
    if (ended) lineM[n++] = '\n';
    lineM[n] = 0;
    lineLengthM = n;
    if (isHeaderLine(lineM) || isAlarmLine(lineM)) continue;
    return true;
  }
}

// Gives -1 for an entry outside the table; scanToken turns a negative symbol into StreamFailed.
int PDI_Scanner::columnSymbol(int entry) const {
  if (!columnSymbolsM || entry < 0 || entry >= PPMGrammar::NoOfColumnSymbols) return -1;
  return columnSymbolsM[entry];
}

// The flag is kept in the terminal object itself, so other users of the same terminal see the
// change.
void PDI_Scanner::setLineFeedSignificant(bool on) {
  if (linefeedsPlaceM >= 0 && linefeedsPlaceM < noOfTerminalsM)
    terminalsM[linefeedsPlaceM]->setSignificant(on);
}

// Stores the text pointer without copying, so the lexeme is good only while the line or the
// pending text behind it stays unchanged.
void PDI_Scanner::makeToken(PDI_Lexeme& lexeme, int symbol, int code, const char* text, int n,
                            int line, int column) {
  lexeme.symbol = symbol;
  lexeme.code = code;
  lexeme.text = text;
  lexeme.length = n;
  lexeme.line = line;
  lexeme.column = column;
  if (code > 256) {
    lexeme.valued = true;
  } else if (n == 1) {
    bool quietLineFeed = code == 10 && linefeedsPlaceM >= 0 && linefeedsPlaceM < noOfTerminalsM &&
                         !terminalsM[linefeedsPlaceM]->significant();
    lexeme.valued = !quietLineFeed;
  } else {
    lexeme.valued = false;
  }
}

void PDI_Scanner::endToken(PDI_Lexeme& lexeme) {
  int code = noOfTerminalsM > 0 ? terminalsM[0]->tokenCode() : 0;
  makeToken(lexeme, 0, code, "$", 1, lineNumberM, positionM);
}

// The next token of the current line; false with status 0 when the line
// holds no more, else with the status that says why.
bool PDI_Scanner::scanToken(PDI_Lexeme& token) {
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
    const unsigned char first = (unsigned char)text[0];
    for (int k = firstM[first], last = firstM[first + 1]; k < last; ++k) {
      const Trial& trial = trialsM[byFirstM[k]];
      int length = 0;
      bool matched;
      switch (trial.how) {
        case 'F':
          matched = trial.length <= available && std::memcmp(text, trial.text, trial.length) == 0;
          length = trial.length;
          break;
        case 'D':
          // The recogniser is told the best terminal so far, so its answer can depend on the trial
          // order.
          matched = trial.recognise(text, available, length, best) && length >= 1;
          break;
        default:
          matched = trial.symbol->match(text, available, length, best);
          break;
      }
      // Only a longer match replaces the best one: of two terminals that both match three
      // characters, the earlier in the terminal array stays.
      if (matched && length > bestLength && length <= available) {
        best = trial.symbol;
        bestLength = length;
      }
    }
    const int start = positionM;

    if (!best) {
      // The code is offsetM plus the entry looked up below. With offset 300, origin 1 and position
      // 5, the entry is 5 and the code 305.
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
    // Fixed texts and line feeds are handed over directly even in column mode. For other
    // terminals, four characters at position 5 with origin 1 give column entry 8.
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
      // The text is copied because next() may read a new line over lineM before it hands over the
      // pending token.
      pendingTextM.assign(text, bestLength);
      pendingLineM = lineNumberM;
      pendingColumnM = start;
      long long code = (long long)offsetM - columnOriginM + positionM + bestLength;
      makeToken(token, symbol, (int)code, "", 0, lineNumberM, start);
      positionM += bestLength;
      return true;
    }

    positionM += bestLength;
    // A terminal that is not significant, such as a quiet line feed, is consumed without a token
    // and the scan goes on behind it.
    if (!best->significant()) continue;
    makeToken(token, best->number(), best->tokenCode(), text, bestLength, lineNumberM, start);
    return true;
  }
}

bool PDI_Scanner::next(PDI_Token& token) {
  // Stays null when no token is found or when the lexeme carries no value.
  token.value = nullptr;
  PDI_Lexeme lexeme;
  if (!next(lexeme)) return false;
  token.symbol = lexeme.symbol;
  token.code = lexeme.code;
  if (lexeme.valued)
    token.value = lexeme.code > 256
                      ? PDI_MakeTextValue(lexeme.text, lexeme.length, lexeme.line, lexeme.column)
                      : PDI_MakeCharValue(lexeme.text[0], lexeme.line, lexeme.column);
  return true;
}

// Serves a requested field first, then a held token, then the end or a failed stream, and only
// then scans. A token held back at the end of the text is therefore still delivered before the end
// token.
bool PDI_Scanner::next(PDI_Lexeme& token) {
  if (positionM >= lineLengthM) readLine();

  if (fieldEndM != 0) {
    long long end = (long long)columnOriginM + fieldEndM;
    // With origin 1 and end column 20 the field stops before index 21; from position 10 it takes
    // up to 11 characters. It never passes the line's end, and it is empty when the position is
    // already at or beyond the stop.
    int stop = end < lineLengthM ? (end < 0 ? 0 : (int)end) : lineLengthM;
    int from = positionM;
    int p = from;
    while (p < stop && lineM[p] != '\n') ++p;
    // A data token held back by column mode becomes the start of the field: it keeps its line and
    // column, the rest of the field is appended, and its symbol and code are replaced below.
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
    // A field end serves for one token. The column stop is forgotten as well, since an empty field
    // leaves the position unchanged and a column token may be due there again.
    fieldEndM = 0;
    columnStopLineM = columnStopPositionM = -1;
  }

  if (pendingM) {
    pendingM = false;
    makeToken(token, pendingSymbolM, pendingCodeM, pendingTextM.data(), (int)pendingTextM.size(),
              pendingLineM, pendingColumnM);
    return true;
  }
  // The end is lasting: each further call gives the end token again.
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
    // Scanning means that the line is used up and the next one is to be read; another status ends
    // the call without a token.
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

// Also drops a field end not yet used, which the other two mode calls leave in place. A held token
// survives a change of mode.
void PDI_Scanner::normalMode() {
  setLineFeedSignificant(false);
  fieldEndM = 0;
  columnModeM = 0;
}

// Takes effect at the next call of next(); 0 means that no field is wanted.
void PDI_Scanner::setFieldEnd(int endColumn) { fieldEndM = endColumn; }
