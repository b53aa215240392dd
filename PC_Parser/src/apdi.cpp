#include "apdi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>

#include "arena.h"
#include "driver.h"
#include "ppmgrammar.h"
#include "precondition.h"
#include "scanner.h"

const char* const APDI_END_MARKER = "#@$_LAST_$%&\n";

// Printouts are read and prepared in pieces of this size.
static const int kPieceSize = 2999;
// The longest line that the first-line reader takes at once.
static const int kMaxLine = 118;

void APDI_ParseResult::reset() {
  kind = 0;
  line = 0;
  character = 0;
  where.assign("");
  whereLine = 0;
}

bool APDI_ParseResult::operator==(const APDI_ParseResult& other) const {
  return kind == other.kind && line == other.line && character == other.character;
}

Vexa_APDI::Vexa_APDI() : userM(new PDI_UserForAPDI) {}

Vexa_APDI::~Vexa_APDI() {
  delete userM;
  delete grammarM;
  delete parsedM;
}

bool Vexa_APDI::hasParseTree() const { return parsedM && parsedM->hasParseTree(); }

bool Vexa_APDI::isIteratorsConnected() const {
  return hasParseTree() && parsedM->isIteratorsConnected();
}

int Vexa_APDI::readGrammar(std::istream& in, int option, APDI_ParseResult& result) {
  result.reset();
  if (in.fail()) {
    result.kind = APDI_PPM_NOT_OPENED;
    return -1;
  }
  delete grammarM;
  grammarM = new PPMGrammar(in, option);
  optionM = option;
  grammarM->setOption(option);
  return 0;
}

int Vexa_APDI::loadGrammar(const char* thePPM_File, int option) {
  APDI_ParseResult scratch;
  return loadGrammar(thePPM_File, option, scratch);
}

int Vexa_APDI::loadGrammar(const char* thePPM_File, int option, APDI_ParseResult& result) {
  APDI_REQUIRE(thePPM_File);
  // Read as text: a carriage return before a line feed is dropped.
  std::ifstream file(thePPM_File, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    result.reset();
    result.kind = APDI_PPM_NOT_OPENED;
    return -1;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  std::istringstream in(plain);
  return readGrammar(in, option, result);
}

// Runs the driver with the tree in a new arena; the tree goes to the given
// printout, or to the front end's own when none is given.
int Vexa_APDI::runDriver(PDI_Hide& driver, APDI_ParseResult& result,
                         APDI_ParsedPrintout* printout) {
  APDI_Arena* arena = new APDI_Arena;
  driver.buildInto(arena);
  reduced_rule* root = driver.run(userM);
  switch (driver.outcome()) {
    case PDI_NOTHING: result.kind = APDI_NOTHING_PARSED; break;
    case PDI_ACCEPTED: result.kind = APDI_PARSED; break;
    case PDI_SYNTAX_ERROR: result.kind = APDI_PARSE_ERROR; break;
    case PDI_SCAN_ERROR: result.kind = APDI_SCAN_ERROR; break;
    case PDI_STREAM_FAILED: result.kind = APDI_STREAM_ERROR; break;
    case PDI_NO_GRAMMAR: result.kind = APDI_PPM_DAMAGED; break;
    default: result.kind = -1; break;
  }
  result.line = driver.line();
  result.character = driver.position();
  result.where.assign(driver.where() ? driver.where() : "");
  result.whereLine = driver.whereLine();
  if (!root) {
    delete arena;
    return 1;
  }
  delete parsedM;
  parsedM = nullptr;
  if (!printout) printout = parsedM = new APDI_ParsedPrintout;
  printout->setParseTree(root, optionM, arena);
  return 0;
}

int Vexa_APDI::parse(std::istream& in, APDI_ParseResult& result) {
  APDI_REQUIRE(hasParser ( ));
  PDI_Hide driver(*grammarM, in);
  return runDriver(driver, result, nullptr);
}

int Vexa_APDI::parse(std::istream& in, APDI_ParseResult& result, APDI_ParsedPrintout& printout) {
  APDI_REQUIRE(hasParser ( ));
  PDI_Hide driver(*grammarM, in);
  return runDriver(driver, result, &printout);
}

// Reads up to kMaxLine characters up to the next line feed, which is taken
// and kept. False at the end of the stream with nothing read.
static bool ReadRawLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (!in.good() || !buffer) return false;
  int c = buffer->sgetc();
  while ((int)line.size() < kMaxLine && c != EOF && c != '\n') {
    line += (char)c;
    c = buffer->snextc();
  }
  if (c == '\n') {
    buffer->sbumpc();
    line += '\n';
  } else if (c == EOF) {
    in.setstate(std::ios::eofbit);
    if (line.empty()) return false;
  }
  return true;
}

static bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 7;
}

static bool IsBlankLine(const std::string& line) {
  for (char c : line)
    if (!IsBlankChar(c)) return false;
  return true;
}

// The first line that is not a page header, not blank and, for the name
// finder, not an alarm; empty at the end of the stream.
static std::string ReadFirstLine(std::istream& in, bool skipAlarms) {
  std::string line;
  while (ReadRawLine(in, line)) {
    if (IsBlankLine(line) || PDI_Scanner::isHeaderLine(line.c_str())) continue;
    if (skipAlarms && PDI_Scanner::isAlarmLine(line.c_str())) continue;
    return line;
  }
  return std::string();
}

static void ReplaceMarks(std::string& text, size_t from, bool backslashes) {
  if (!backslashes) {
    // Most pieces hold no mark at all: memchr finds the few there are.
    for (char* at = &text[0] + from, *end = &text[0] + text.size();
         at < end && (at = static_cast<char*>(std::memchr(at, '"', end - at))); ++at)
      *at = '$';
    return;
  }
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"')
      text[i] = '$';
    else if (backslashes && text[i] == '\\')
      text[i] = '@';
  }
}

// A leading run of asterisks and the spaces after it are dropped from the
// first line, unless nothing else follows them.
static void PrepareFirstLine(std::string& line) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  if (start < line.size() && line[start] == '*') {
    size_t end = start;
    while (end < line.size() && line[end] == '*') ++end;
    while (end < line.size() && line[end] == ' ') ++end;
    bool onlyStars = true;
    for (size_t i = end; i < line.size(); ++i)
      if (line[i] != '*' && !IsBlankChar(line[i])) onlyStars = false;
    if (!onlyStars) line.erase(start, end - start);
  }
  ReplaceMarks(line, 0, true);
}

namespace {

// A printout as the scanner reads it: the prepared first line, if any, then
// the stream in pieces with their marks replaced, then the end text, if any.
// Pieces are prepared as the scanner asks for them, so the parse keeps no
// copy of the whole printout.
class PreparedPrintout : public std::streambuf {
public:
  PreparedPrintout(std::istream& in, std::string first, bool backslashes, const char* end)
      : inM(in), pieceM(std::move(first)), backslashesM(backslashes), endM(end) {
    if (!pieceM.empty()) serve();
  }

  // Reads what the parse left of the stream, as a whole copy would have.
  void drain() {
    while (next()) {
    }
  }

protected:
  int_type underflow() override {
    if (gptr() == egptr() && !next()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }

private:
  bool next() {
    if (readingM) {
      pieceM.resize(kPieceSize);
      inM.read(&pieceM[0], kPieceSize);
      std::streamsize n = inM.gcount();
      // Reading stops at a read that gives nothing or leaves the stream
      // failed (its end included); a last partial piece still counts.
      if (n <= 0 || !inM) readingM = false;
      if (n > 0) {
        pieceM.resize((size_t)n);
        ReplaceMarks(pieceM, 0, backslashesM);
        serve();
        return true;
      }
    }
    if (endM) {
      pieceM = endM;
      endM = nullptr;
      serve();
      return true;
    }
    setg(nullptr, nullptr, nullptr);
    return false;
  }

  void serve() { setg(&pieceM[0], &pieceM[0], &pieceM[0] + pieceM.size()); }

  std::istream& inM;
  std::string pieceM;
  bool backslashesM;
  const char* endM;
  bool readingM = true;
};

int ParsePrepared(Vexa_APDI& apdi, PreparedPrintout& prepared, APDI_ParseResult& result,
                  APDI_ParsedPrintout& parsed) {
  std::istream in(&prepared);
  int rc = apdi.parse(in, result, parsed);
  prepared.drain();
  return rc;
}

}  // namespace

int Vexa_APDI::parsePrintout(std::istream& printout, APDI_ParseResult& result,
                             APDI_ParsedPrintout& parsed) {
  PreparedPrintout prepared(printout, std::string(), false, nullptr);
  return ParsePrepared(*this, prepared, result, parsed);
}

int Vexa_APDI::parsePrintoutMarked(std::istream& printout, APDI_ParseResult& result,
                                   APDI_ParsedPrintout& parsed) {
  std::string first = ReadFirstLine(printout, false);
  PrepareFirstLine(first);
  PreparedPrintout prepared(printout, std::move(first), true, APDI_END_MARKER);
  return ParsePrepared(*this, prepared, result, parsed);
}

APDI_String& Vexa_APDI::getResultText(const APDI_ParseResult& result, APDI_String& text) {
  char line[256];
  switch (result.kind) {
    case APDI_NOTHING_PARSED:
      text.assign("Nothing has been parsed.");
      break;
    case APDI_PARSED:
      text.assign("Parsing ended normally.");
      break;
    case APDI_PARSE_ERROR:
      std::snprintf(line, sizeof line, "Parse error occurred in line %d, character %d.\n",
                    result.line, result.character);
      text.assign(line);
      break;
    case APDI_SCAN_ERROR:
      std::snprintf(line, sizeof line, "Scan error occurred in line %d, character %d.\n",
                    result.line, result.character);
      text.assign(line);
      break;
    case APDI_STREAM_ERROR:
      text.assign(
          "There is something wrong with the data channel associated with the Printout "
          "file.\nCheck if the file has been properly opened.\n");
      break;
    case APDI_PPM_NOT_OPENED:
      text.assign("The PPM file could not be opened.");
      break;
    case APDI_PPM_DAMAGED:
      text.assign("There is something wrong with the contents of the PPM file.");
      break;
    default:
      text.assign("Unknown Error.");
      break;
  }
  return text;
}

bool Vexa_APDI::findPrintoutName(std::istream& printout, int& column, APDI_String& name) {
  SCAN_nameFinder* finder = SCAN_nameFinder::instance();
  if (!finder) {
    std::fprintf(stderr, "%s %d: No SCAN name finder.\n", APDI_ModuleName(__FILE__), __LINE__);
    std::exit(-1);
  }
  std::streampos start = printout.tellg();
  char text[kMaxLine + 1];
  bool found = finder->findName(printout, column, text);
  printout.clear();
  if (start != std::streampos(-1)) printout.seekg(start);
  name.assign(found ? text : "");
  if (!found) column = -1;
  return found;
}

void Vexa_APDI::connectIterator(APDI_BasicIterator* iterator) {
  APDI_REQUIRE(hasParseTree ( ));
  parsedM->connectIterator(iterator);
}

void Vexa_APDI::disconnectIterator(APDI_BasicIterator* iterator) {
  APDI_REQUIRE(hasParseTree());
  APDI_REQUIRE(isIteratorsConnected ( ));
  parsedM->disconnectIterator(iterator);
}

static SCAN_nameFinder* g_nameFinder = nullptr;

SCAN_nameFinder* SCAN_nameFinder::instance() {
  if (!g_nameFinder) g_nameFinder = new (std::nothrow) SCAN_nameFinder;
  return g_nameFinder;
}

void SCAN_nameFinder::reset() { g_nameFinder = nullptr; }

bool SCAN_nameFinder::findName(std::istream& in, int& column, char* name) {
  APDI_REQUIRE(name);
  std::string line = ReadFirstLine(in, true);
  name[0] = 0;
  if (line.empty()) {
    column = -1;
    return false;
  }
  size_t end = line.size();
  while (end > 0 && IsBlankChar(line[end - 1])) --end;
  size_t start = 0;
  while (start < end && IsBlankChar(line[start])) ++start;
  column = (int)start;
  size_t n = end - start;
  if (n > (size_t)kMaxLine) n = kMaxLine;
  std::memcpy(name, line.data() + start, n);
  name[n] = 0;
  return true;
}
