// The main frame's "&File analysis..." command: the file table of the I/O
// group, the dialog over it, the run of the files chosen and the window
// of what the run collected.
#pragma once

#include "lmanalysis.h"
#include "lmfileadlg.h"
#include "lmframe.h"

// The result window of a run, made from its rows (the window takes them
// over). The file-analysis document comes later; until the program gives
// one the rows are not shown.
class IAnalysisResultWindow {
 public:
  virtual ~IAnalysisResultWindow() {}
  virtual void ShowAnalysisResult(CFileAnalysis& analysis) = 0;
};
class TNullAnalysisResultWindow : public IAnalysisResultWindow {
 public:
  void ShowAnalysisResult(CFileAnalysis&) override {}
};

class CFileAnalysisCommand : public IFileAnalysisCommand {
 public:
  // The errors go to the host, the restart after a busy command block to
  // its frame window; the dialog's running number is the sequence.
  CFileAnalysisCommand(CExchangeLink& link, ILinkHost& host, CSettingsSheet& settings,
                       const CMeasurementHandler& handler, int& sequence, IAnalysisResultWindow* results = nullptr);
  void RunFileAnalysis() override;
  void SetResultWindow(IAnalysisResultWindow* results) { m_results = results ? results : &m_nullResults; }

 private:
  // The file table, read in the sub-mode; FALSE once the failure is shown.
  BOOL ReadFileTable(CFileTableReader& table);

  CExchangeLink& m_link;
  ILinkHost& m_host;
  CSettingsSheet& m_settings;
  const CMeasurementHandler& m_handler;
  int& m_sequence;
  TNullAnalysisResultWindow m_nullResults;
  IAnalysisResultWindow* m_results;
};
