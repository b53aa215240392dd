// The base of the load-measurement program's printout readers: a reader
// loads the printout model chosen for a reply, parses one printout with it
// and walks the parse with parameter iterators to collect its values.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "apdi.h"
#include "iterators.h"
#include "winfw.h"

// Result codes of Parse (the link's GetErrorText has texts for 15 to 20).
enum {
  READER_OK = 0,
  READER_NO_MODEL_PATH = 10,
  READER_MODEL_UNREADABLE = 11,
  READER_BAD_STREAM = 12,
  READER_SYNTAX_ERROR = 15,
  READER_SCAN_ERROR = 16,
  READER_PRINTOUT_STREAM = 17,
  READER_NOTHING_PARSED = 18,
  READER_PARSE_ERROR = 19,
  READER_MODEL_NOT_OPENED = 20
};

// The option the readers load their models with.
enum { READER_MODEL_OPTION = 8 };

class CPrintoutReader : public CWnd {
 public:
  CPrintoutReader() {}
  ~CPrintoutReader() override {}

  virtual int Read(const char* printout, const char* modelPath) = 0;
  virtual int Parse(const char* printout, const char* modelPath);
  // Connects an iterator to the printout parsed last: 0, or -1 when no
  // parse built a tree.
  int ConnectIterator(APDI_BasicIterator* iterator);
  // Parses, then hands every named parameter of the printout to the
  // reader in printout order: 0, or the result of the parse.
  int ParseAndWalk(const char* printout, const char* modelPath,
                   const std::function<void(const char* name, const char* value)>& take);
  // The same with each value's token type.
  int ParseAndWalkTyped(const char* printout, const char* modelPath,
                        const std::function<void(const char* name, const char* value, APDI_TypeEnum type)>& take);

  // Where the last parse stopped, for the error text of a reply that does
  // not parse.
  const APDI_ParseResult& ParseResult() const { return m_result; }

 protected:
  Vexa_APDI m_parser;
  APDI_ParseResult m_result;
};

// A reader of rows: one set of the named parameters per row, in the order
// of the printout, appended to the rows read before.
class CRowReader : public CPrintoutReader {
 public:
  explicit CRowReader(std::vector<const char*> names) : m_names(names) {}
  int Read(const char* printout, const char* modelPath) override;
  // The rows of texts, unless the reader makes records of them.
  std::vector<std::vector<CString>> m_rows;

 protected:
  // Takes one row, its values in the order of the names.
  virtual void TakeRow(std::vector<CString>& row) { m_rows.push_back(row); }

 private:
  std::vector<const char*> m_names;
};

// A number of a printout: its leading decimal digits, 0 without any.
int PrintoutNumber(const char* value);

// 1 when the file can be opened for reading, else 0.
int FileExists(const char* path);
