// Printout decoders.
#include "xddecoders.h"

#include <string.h>

#include <sstream>
#include <string>

#include "iterators.h"
#include "xdmodels.h"

namespace {

// The printout from the line of its table header on: the exchange's page
// heading above it is no part of any model.
const char* FromHeader(const char* printout) {
  for (int i = 0; i < kPrintoutModelCount; ++i) {
    const char* at = strstr(printout, kPrintoutModels[i].header);
    if (!at) continue;
    while (at > printout && at[-1] != '\n') --at;
    return at;
  }
  return printout;
}

}  // namespace

COpResult CParsingDecoder::Parse(const char* model, const char* printout) {
  if (!model || !*model) return kOpNotParsed;
  if (m_parser.loadGrammar(model, 8) != 0) return kOpNotParsed;
  std::istringstream stream{std::string(FromHeader(printout ? printout : ""))};
  if (!stream.good()) return kOpNotParsed;
  APDI_ParseResult result;
  if (m_parser.parse(stream, result) != 0) {
    APDI_String text;
    Vexa_APDI::getResultText(result, text);
    return COpResult(kOpNotParsed, text.c_str() && *text.c_str() ? text.c_str() : COpResult::StandardText(kOpNotParsed));
  }
  return COpResult();
}

COpResult CFileAttrDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  APDI_ParamIterator it;
  m_parser.connectIterator(&it);
  while (it.next()) {
    if (!it.getType() || !it.getText()) continue;
    KqString name = it.getText();
    KqString value = it.getValue() ? it.getValue() : "";
    if (name == KqString("subfile")) {
      CNameRecord* record = new CNameRecord(value);
      if (!m_subfiles.AddHead(record)) delete record;
    } else {
      m_attributes.SetParam(name, value);
    }
  }
  m_parser.disconnectIterator(&it);
  return COpResult();
}
