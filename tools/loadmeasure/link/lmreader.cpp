// CPrintoutReader: load the model, parse one printout, map the parser's
// outcome to the program's result codes.
#include "lmreader.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

// Null and empty paths answer 0 before fopen sees them; a file that exists but cannot be opened
// for reading also counts as absent.
int FileExists(const char* path) {
  if (!path || !*path) return 0;
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  fclose(file);
  return 1;
}

int CPrintoutReader::Parse(const char* printout, const char* modelPath) {
  // Cleared before the early returns, so that ParseResult never shows the stopping place of an
  // earlier printout after a model fails to load.
  m_result.reset();
  if (!modelPath || !*modelPath) return READER_NO_MODEL_PATH;
  if (m_parser.loadGrammar(modelPath, READER_MODEL_OPTION) != 0) return READER_MODEL_UNREADABLE;
  // The text without its terminating zero: this parser's scanner takes a
  // zero for a character that no terminal describes.
  std::istringstream stream(std::string(printout ? printout : ""));
  if (!stream) return READER_BAD_STREAM;
  // The kind matters only when parse answers nonzero, and even then kind 1 passes as READER_OK;
  // kind 2, for example, becomes 15, and a kind outside 0 to 5 falls through to 19.
  if (m_parser.parse(stream, m_result) == 0) return READER_OK;
  switch (m_result.kind) {
    case 0: return READER_NOTHING_PARSED;
    case 1: return READER_OK;
    case 2: return READER_SYNTAX_ERROR;
    case 3: return READER_SCAN_ERROR;
    case 4: return READER_PRINTOUT_STREAM;
    case 5: return READER_MODEL_NOT_OPENED;
  }
  return READER_PARSE_ERROR;
}

int CPrintoutReader::ConnectIterator(APDI_BasicIterator* iterator) {
  if (!iterator || !m_parser.hasParseTree()) return -1;
  m_parser.connectIterator(iterator);
  return 0;
}

int CPrintoutReader::ParseAndWalk(const char* printout, const char* modelPath,
                                  const std::function<void(const char*, const char*)>& take) {
  return ParseAndWalkTyped(printout, modelPath,
                           [&](const char* name, const char* value, APDI_TypeEnum) { take(name, value); });
}

int CPrintoutReader::ParseAndWalkTyped(const char* printout, const char* modelPath,
                                       const std::function<void(const char*, const char*, APDI_TypeEnum)>& take) {
  // A failed parse returns its code before the first call of take, so the caller gets no values
  // from it.
  if (int result = Parse(printout, modelPath)) return result;
  APDI_ParamIterator it;
  if (ConnectIterator(&it) != 0) return READER_PARSE_ERROR;
  while (it.next()) {
    const char* name = it.getText();
    if (!name || !*name) continue;
    const char* value = it.getValue();
    APDI_TypeEnum type = APDI_TEXT;
    // Set again on failure, so that take gets APDI_TEXT whatever the call left in the variable.
    if (!it.getTypeEnum(type)) type = APDI_TEXT;
    take(name, value ? value : "", type);
  }
  return 0;
}

// "12AB" gives 12 and "AB" gives 0, so a result of 0 does not tell a missing number from a real
// zero.
int PrintoutNumber(const char* value) { return value ? atoi(value) : 0; }

int CRowReader::Read(const char* printout, const char* modelPath) {
  int result = Parse(printout, modelPath);
  if (result) return result;
  APDI_ParamSetIterator it;
  if (ConnectIterator(&it) != 0) return READER_PARSE_ERROR;
  // The order of m_names fixes the columns: index i below reads the value of name i. Only pointers
  // are held, so the name strings must outlive the reader.
  it.setParams((int)m_names.size(), m_names.data());
  while (it.next()) {
    std::vector<CString> row;
    for (size_t i = 0; i < m_names.size(); ++i) row.push_back(it.getValue((int)i));
    TakeRow(row);
  }
  return 0;
}
