// The printout decoders' base: each decoder parses one answer with the
// printout model the session picked for it and fills the records and lists
// its caller gave it. A list item goes in at the head, so a list holds the
// printout's rows in reverse order; a record keeps what the printout does
// not mention.
#pragma once

#include <vector>

#include "apdi.h"
#include "iterators.h"
#include "kqstring.h"
#include "objlist.h"
#include "xdresult.h"

class CPrintoutDecoder {
 public:
  virtual ~CPrintoutDecoder() {}
  // The whole answer and the model file's path; a failure is the result.
  virtual COpResult Decode(const KqString& printout, const KqString& model) = 0;
  // Loads the model (option 8) and parses the answer: code 6 with the
  // default text when the model or the answer cannot be read, with the
  // parser's text for a parse or scan error.
  virtual COpResult Parse(const KqString& printout, const KqString& model);

 protected:
  // take(name, value) for every typed parameter of the parsed printout.
  template <class Take>
  void WalkParams(Take take);
  // row(values) for every set of the names, the values in the names' order.
  template <class Row>
  void WalkSets(const char* const* names, int count, Row row);
  // A new item at the list's head; dropped when the list refuses it.
  static void AddAtHead(CObjList& list, CData* item) {
    if (!list.AddHead(item)) delete item;
  }

  Vexa_APDI m_parser;
};

template <class Take>
void CPrintoutDecoder::WalkParams(Take take) {
  if (!m_parser.hasParseTree()) return;
  APDI_ParamIterator it;
  m_parser.connectIterator(&it);
  while (it.next()) {
    if (!it.getType() || !it.getText()) continue;
    take(KqString(it.getText()), KqString(it.getValue() ? it.getValue() : ""));
  }
  m_parser.disconnectIterator(&it);
}

template <class Row>
void CPrintoutDecoder::WalkSets(const char* const* names, int count, Row row) {
  if (!m_parser.hasParseTree()) return;
  APDI_ParamSetIterator it;
  m_parser.connectIterator(&it);
  it.setParams(count, names);
  while (it.next()) {
    std::vector<KqString> values;
    for (int i = 0; i < count; ++i) values.push_back(KqString(it.getValue(i) ? it.getValue(i) : ""));
    row(values);
  }
  m_parser.disconnectIterator(&it);
}
