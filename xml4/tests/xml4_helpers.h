// Test helpers: parse a document held in a string, and render a tree as a
// short text for tables.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "xml4.h"

struct TParsed {
  std::unique_ptr<XML4::Parser> parser{new XML4::Parser};
  bool ok = false;
  int code = 0, line = 0, column = 0;
  XML4::Element* Root() const { return parser->GetRoot(); }
};

inline TParsed ParseText(const std::string& document) {
  TParsed result;
  std::istringstream input(document);
  result.ok = result.parser->Parse(input);
  result.code = result.parser->GetError(result.line, result.column);
  return result;
}

// name @attr=raw 'raw content' (child, child); empty for null.
inline std::string Render(const XML4::Element* element) {
  if (!element) return std::string();
  std::string out = element->GetName();
  for (size_t i = 0; i < element->GetAttributeCount(); ++i)
    out += " @" + element->GetAttribute(i)->GetName() + "=" + element->GetAttribute(i)->GetRawValue();
  for (size_t i = 0; i < element->GetContentCount(); ++i)
    out += " '" + element->GetContent(i)->GetRawText() + "'";
  if (element->GetFirstChild()) {
    out += " (";
    for (const XML4::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child != element->GetFirstChild()) out += ", ";
      out += Render(child);
    }
    out += ")";
  }
  return out;
}
