// Printout decoders: the parse they share and the file decoders.
#include "xddecoders.h"

#include <string.h>

#include <sstream>
#include <string>

#include "xdmodels.h"

namespace {

// The printout from the line of its table header on: the exchange's page
// heading above it is no part of any model.
const char* FromHeader(const char* printout) {
  // The table's order decides, not the position in the text: the first model whose header occurs
  // anywhere wins, and the pointer then goes back to the start of that header's line. Without a
  // match the whole answer is parsed.
  for (int i = 0; i < kPrintoutModelCount; ++i) {
    const char* at = strstr(printout, kPrintoutModels[i].header);
    if (!at) continue;
    while (at > printout && at[-1] != '\n') --at;
    return at;
  }
  return printout;
}

}  // namespace

COpResult CPrintoutDecoder::Parse(const KqString& printout, const KqString& model) {
  if (!model.Length()) return kOpNotParsed;
  if (m_parser.loadGrammar(model.Text(), 8) != 0) return kOpNotParsed;
  // A null text is parsed as an empty one, since a std::string cannot be built from a null
  // pointer.
  std::istringstream stream{std::string(FromHeader(printout.Text() ? printout.Text() : ""))};
  if (!stream.good()) return kOpNotParsed;
  APDI_ParseResult result;
  if (m_parser.parse(stream, result) != 0) {
    APDI_String text;
    Vexa_APDI::getResultText(result, text);
    // An empty parser text is replaced by the standard one, so the result has a message either
    // way.
    return COpResult(kOpNotParsed, text.c_str() && *text.c_str() ? text.c_str() : COpResult::StandardText(kOpNotParsed));
  }
  return COpResult();
}

COpResult CFileAttrDecoder::Decode(const KqString& printout, const KqString& model) {
  // The walk starts only after a good parse, so a failure leaves the caller's list and record
  // untouched.
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) {
    // This name may occur many times and collects in the list; each other parameter goes to the
    // record.
    if (name == KqString("subfile")) AddAtHead(m_subfiles, new CNameRecord(value));
    else m_attributes.SetParam(name, value);
  });
  return result;
}

COpResult CFpuFileDecoder::Decode(const KqString& printout, const KqString& model) {
  if (!Parse(printout, model).Succeeded()) return kOpNotParsed;
  WalkParams([this](const KqString& name, const KqString& value) {
    if (name == KqString("file")) AddAtHead(m_files, new CNameRecord(value));
  });
  return COpResult();
}
