// What the result view's tests share: the analysis document, recorded, and
// a file's record.
#pragma once

#include <vector>

#include "lmresultview.h"

class TResult : public CDocument, public IAnalysisResult {
 public:
  ~TResult() override {
    for (CFileRow* row : rows) delete row;
  }
  const std::vector<CFileRow*>& ResultRows() override { return rows; }
  BOOL IsSaved() override { return saved; }
  void SaveAnalysisLog() override { ++saves; }
  std::vector<CFileRow*> rows;
  BOOL saved = FALSE;
  int saves = 0;
};

// Record length 64, block 8, expansion 3, on VOL1, node A, IO1.
inline CFileRecord* File(const char* name, const char* fileClass, const char* expand = "", const char* transfer = "",
                         int size = 1200) {
  CFileRecord* record = new CFileRecord(name, 64, 8, size, 3, fileClass);
  record->m_expand = expand;
  record->m_transfer = transfer;
  record->m_volume = "VOL1";
  record->m_node = "A";
  record->m_io = "IO1";
  return record;
}
