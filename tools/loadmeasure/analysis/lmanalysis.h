// A file analysis: for chosen files of the I/O group, their file table
// entries, attributes and subfiles, infinite-file figures, FPU data and,
// when asked, the FPU's transfer times, with expansion and transfer
// statistics, as one row per file.
#pragma once

#include <windows.h>

#include <vector>

#include "lmmeasure.h"
#include "lmshell.h"

class CFileAnalysis : public CMeasurement {
 public:
  CFileAnalysis(const char* name, int transferTimes, const std::vector<CString>& files);
  ~CFileAnalysis() override;

  // 0 when the analysis completed, else the link's result of the command
  // that failed; the rows built so far stay either way.
  int Start(CErrorInfo& error) override;

  // Never in the handler's lists: the other operations only keep the
  // state.
  int Define(CErrorInfo&) override { m_state = MEASUREMENT_DEFINED; return 0; }
  void PrepareStart() override {}
  void SetRunning() override { m_state = MEASUREMENT_RUNNING; }
  void PrepareStop() override {}
  int Stop(CErrorInfo&) override { return 0; }
  void SetStopped() override { m_state = MEASUREMENT_STOPPED; }
  int Delete(CErrorInfo&) override { return 0; }
  void SaveLog() override {}
  void SaveLogAs() override {}

  // Where the progress shows its text; the main window when null.
  void SetStatus(IStatusText* status) { m_status = status; }

  const CString& AnalysisName() const { return m_analysisName; }
  int IncludesTransferTimes() const { return m_transferTimes; }
  const std::vector<CString>& Files() const { return m_files; }
  // The rows, for the result document to take over (the run then holds
  // none).
  std::vector<CFileRow*>& Rows() { return m_rows; }

 private:
  // 0, or the cancel code when the operator stopped the run.
  int ReadFiles(CExchangeLink& link, CProgressDlg& progress);
  int MergeRow(CExchangeLink& link, CProgressDlg& progress, CFileRow& row, const CFileTableReader& table,
               const CInfiniteFileReader& infinite, const CFpuFileListReader& fpu);
  int ReadTransferTimes(CExchangeLink& link, CProgressDlg& progress, CFileRow& row, const CString& name);

  CString m_analysisName;
  int m_transferTimes;
  std::vector<CString> m_files;
  std::vector<CFileRow*> m_rows;
  IStatusText* m_status = nullptr;
};

// The expansion statistics of a row: each record's "Expand".
void ExpansionStatistics(CFileRow& row);
