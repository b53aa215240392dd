// Exchange table files as the table print leaves them: a header with one
// entry, the structure and the rows, each of the first two padded to its
// 2048-byte block.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ivtermfixture.h"

// A text of the file: its length byte and characters.
inline std::string Txt(const std::string& s) { return std::string(1, (char)s.size()) + s; }

// A table file: header (with one entry), structure and rows, each part
// padded to its 2048-byte block.
struct TTableFile {
  std::vector<std::pair<int, std::string>> attributes;
  std::string rows;
  size_t headerPad = 2048;
  std::string Bytes() const {
    std::string header = std::string(1, '\x07') + "STAMP!" + Txt("T1") + Txt("T2") + std::string(1, '\0') +
                         Txt("a") + Txt("b") + Txt("c") + "\xff";
    header.resize(headerPad, '\0');
    std::string structure;
    for (const auto& a : attributes) structure += std::string(1, (char)a.first) + Txt(a.second);
    structure += "\xff";
    structure.resize(2048, '\0');
    return header + structure + rows;
  }
};

// A row of texts, each present.
inline std::string TextRow(const std::vector<std::string>& values) {
  std::string row;
  for (const std::string& v : values) row += std::string(1, '\0') + Txt(v);
  return row;
}

// A table of text attributes with these rows, each value present.
inline TMmlDbTable TextTable(const char* name, const std::vector<std::string>& attributes,
                             const std::vector<std::vector<std::string>>& rows) {
  return {name, MmlTextTableFile(attributes, rows)};
}
