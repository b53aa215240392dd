// Reader of the local directory file "nc.cnf".
#include "confile.h"

#include <stdlib.h>
#include <string.h>

// Turns a KEY = VALUE text file into server and directory definitions. NCReadConfFile drives it:
// ReadAll appends the pairs of the lines to one attribute list, NextGroup is called again and
// again with the position it last returned, and GetTimeout searches the same list before it is
// freed. The groups hold string copies, so they outlive the list.
TConfFile::TConfFile(const char* fileName, FILE* openFile) : fileName(fileName ? fileName : ""), file(openFile) {
  if (!file && fileName) file = fopen(fileName, "rb");
}

TConfFile::~TConfFile() {
  if (file) fclose(file);
}

int TConfFile::ReadAll(TAttribute*& list) {
  if (!file) return 0;
  int lines = 0;
  std::string line;
  for (int c = 0; c != EOF;) {
    line.clear();
    bool any = false;
    while ((c = fgetc(file)) != EOF && c != '\n') {
      any = true;
      // A longer line is cut, never spilled into the next one.
      if (c != '\r' && line.size() < NC_CONF_LINE_LENGTH) line += (char)c;
    }
    // A final newline does not open another line: "A=1\n" counts 1, while "A=1\n\nB=2" counts 3,
    // the empty middle line included.
    if (!any && c == EOF) break;
    ++lines;
    ReadPairs(line.c_str(), list, TOKEN_LINE_MODE);
  }
  return lines;
}

const TAttribute* TConfFile::NextGroup(const TAttribute* position, TConfGroup& group) {
  group = TConfGroup();
  // Server, port and search base may come in any order, and a repeated key replaces the earlier
  // value. pending reaches group only when all three are filled.
  TConfGroup pending;
  for (const TAttribute* node = position; node; node = node->Next()) {
    if (!_stricmp(node->name, "DIRECTORY")) {
      // Server keys given so far belong to no group.
      group.directory = node->value;
      return node->Next();
    }
    if (!_stricmp(node->name, "DIRSERVER"))
      pending.server = node->value;
    else if (!_stricmp(node->name, "DIRPORT"))
      pending.port = node->value;
    else if (!_stricmp(node->name, "SEARCHBASE"))
      pending.searchBase = node->value;
    else
      continue;
    if (!pending.server.empty() && !pending.port.empty() && !pending.searchBase.empty()) {
      group = pending;
      return node->Next();
    }
  }
  return 0;
}

DWORD TConfFile::GetTimeout(const TAttribute* list) {
  const char* value = TAttribute::Lookup(list, "TIMEOUT", 1);
  return value ? strtoul(value, 0, 10) : NC_CONF_DEFAULT_TIMEOUT;
}

bool NCReadConfFile(const char* path, std::vector<TConfGroup>& groups, DWORD& timeLimit) {
  groups.clear();
  timeLimit = 0;
  TConfFile reader(path, 0);
  if (!reader.IsOpen()) return false;
  TAttribute* list = 0;
  reader.ReadAll(list);
  for (const TAttribute* position = list; position && groups.size() < NC_CONF_MAX_GROUPS;) {
    TConfGroup group;
    position = TConfFile::NextGroup(position, group);
    // A list that ends inside a definition leaves both fields empty, so nothing is stored for it.
    if (!group.directory.empty() || !group.server.empty()) groups.push_back(group);
  }
  if (list) timeLimit = TConfFile::GetTimeout(list);
  TAttribute::FreeList(list);
  return true;
}
