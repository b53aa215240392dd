// Building the inventory database from its set-up directory: one
// tab-separated text file per table, the tables and their columns described
// by the two meta files (HvxTables, HvxAttribs) that the set-up reads
// first; each table is dropped, created and filled from its file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "odbcdb.h"

constexpr int kSetupTableCount = 128;
constexpr int kSetupAttributeCount = 1024;
// Table numbers below this are the meta tables.
constexpr int kMetaTableCount = 20;
// The set-up files' size limits.
constexpr int64_t kSetupFileMinSize = 2;
constexpr int64_t kSetupFileMaxSize = int64_t(1) << 30;
// The attribute whose values are type codes, written as a signature
// element or a number.
constexpr int kTypeCodeAttribute = 3;

// Failures of reading a set-up file (the pending message names the file).
constexpr long kSetupOpenFailed = -3022260;
constexpr long kSetupSizeFailed = -3022261;
constexpr long kSetupReadFailed = -3022262;
// A row with more or fewer fields than the header, a header without its
// line feed (shown as their internal error numbers).
constexpr long kSetupMoreFields = -431;
constexpr long kSetupFewerFields = -432;
constexpr long kSetupHeaderOpen = -409;

struct TSetupTable {
  bool defined = false;
  std::string name;
  std::vector<uint16_t> primary;
  std::vector<uint16_t> other;
};

struct TSetupAttribute {
  bool defined = false;
  std::string label;
  uint8_t type = 0;
  uint16_t size = 0;
  std::string defaultText;
  std::string extra;
};

// The set-up's dictionaries.
struct DatabaseSetup {
  std::string directory;
  std::string tablesFile;
  std::string attributesFile;
  ISqlDb* db = nullptr;  // a reference is held
  bool metaOnly = false;
  TSetupTable tables[kSetupTableCount];
  TSetupAttribute attributes[kSetupAttributeCount];
};

// Builds the dictionaries and runs the set-up of every defined table, or of
// the meta tables alone; answers 0 or a negative code with the pending
// message set.
long RunDatabaseSetup(const char* directory, const char* tablesFile, const char* attributesFile, ISqlDb* db,
                      int metaOnly);
// Reads directory\table.txt (the whole path lower-cased) into a
// zero-ended text whose every line ends with a line feed.
long ReadSetupFile(const char* directory, const char* table, std::unique_ptr<char[]>* text);

// The column type of an attribute: form 0 first, form 1 after a failure.
std::string SetupColumnType(uint8_t type, int size, int form);
// The create statement of a table; answers 0 or -305/-306/-342 with the
// pending message set.
long SetupCreateStatement(const DatabaseSetup& setup, int table, int form, std::string* sql);

// Line routines over a zero-ended text of lines ended by line feeds.
// The 0-based index of an exact header name, negative when absent.
int FindHeaderColumn(const char* text, const char* name);
int CountHeaderColumns(const char* text);
int CountLines(const char* text);
// The length of field index of the line, its start in start; -1 when the
// line has fewer fields.
int GetField(const char* line, int index, const char** start);
// The next line, or null at the end.
const char* NextLine(const char* text);
