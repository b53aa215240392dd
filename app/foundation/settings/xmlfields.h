// Records whose 32-bit fields are written as "int" elements of the settings
// XML file, one table of names per record.
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <stddef.h>

#include "xml4.h"
#include "xmlwriter.h"

template <class R>
struct TIntField {
  const char* name;
  LONG R::*field;
};

template <class R, size_t N>
void WriteIntFields(TXmlWriter* writer, const R& record, const TIntField<R> (&fields)[N]) {
  for (const TIntField<R>& item : fields) writer->WriteInt(item.name, record.*item.field, "int");
}

// A non-empty value becomes its field (the conversion stops at the first
// character that is not a digit); a missing or empty one keeps it. The
// number of fields read.
inline bool ReadIntValue(XML4::Element* first, const char* name, LONG& field) {
  std::string text = first ? first->ReadSettingValue(name) : std::string();
  if (text.empty()) return false;
  // A leading sign of either kind, then digits up to the first other
  // character.
  const char* c = text.c_str();
  bool negative = false;
  if (*c == '-' || *c == '+') negative = *c++ == '-';
  unsigned long value = 0;
  for (; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (unsigned long)(*c - '0');
  field = (LONG)(negative ? 0UL - value : value);
  return true;
}

template <class R, size_t N>
int ReadIntFields(XML4::Element* first, R& record, const TIntField<R> (&fields)[N]) {
  int read = 0;
  for (const TIntField<R>& item : fields)
    if (ReadIntValue(first, item.name, record.*item.field)) ++read;
  return read;
}
