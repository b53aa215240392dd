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
  TTableFile file;
  for (const std::string& a : attributes) file.attributes.push_back({3, a});
  for (const auto& row : rows) file.rows += TextRow(row);
  file.rows += "\xff";
  return {name, file.Bytes()};
}

// The emulator's I/O group with its table files (ten by default) and the
// tables.
inline TMmlEmulatorOptions DbTableExchange(const std::vector<TMmlDbTable>& tables, int files = 10) {
  TMmlEmulatorOptions options = IoGroupExchange();
  for (int i = 0; i < files; ++i) {
    TMmlIoFile file;
    file.name = "DBTABFILE" + std::to_string(i);
    file.infinite = true;
    file.numberedSubfiles = true;
    file.subfiles = {"0001", "0002"};
    options.ioGroup.files.push_back(file);
  }
  options.ioGroup.tables = tables;
  options.ioGroup.orderedRemoval = true;
  return options;
}
