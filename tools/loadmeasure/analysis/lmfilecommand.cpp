// The file-analysis command of the main frame.
#include "lmfilecommand.h"

#include "lmmeasureres.h"
#include "lmshellres.h"
#include "lmtext.h"

// Carries one file analysis from the file table through the dialog to the result window.
// RunFileAnalysis stops quietly when the table cannot be read, as ReadFileTable has already shown
// the error, or when the dialog is cancelled. A failed run releases the link and, unless the user
// restarts it, still shows the rows collected so far.
CFileAnalysisCommand::CFileAnalysisCommand(CExchangeLink& link, ILinkHost& host, CSettingsSheet& settings,
                                           const CMeasurementHandler& handler, int& sequence,
                                           IAnalysisResultWindow* results)
    : m_link(link), m_host(host), m_settings(settings), m_handler(handler), m_sequence(sequence) {
  // A null pointer selects the built-in empty window, so m_results can be used without a test.
  SetResultWindow(results);
}

BOOL CFileAnalysisCommand::ReadFileTable(CFileTableReader& table) {
  CProgressDlg progress(LoadResString(IDS_WORKING), "Retrieving the directory structure from the Ravix",
                        "Please wait. Cleaning up...", FALSE, FALSE);
  progress.Show(CWnd::FromHandle(m_host.FrameWindow()));
  m_link.SendCommand("INMCT:SPG=0;");
  if (m_link.SendCommandAndRead("INFIP;", &table, 1, 1)) {
    progress.DestroyWindow();
    m_host.ShowError(CErrorInfo("Could not read the directory structure on the Ravix.", m_link.GetErrorText()));
    return FALSE;
  }
  if (m_link.SendCommandExpectExecuted("END;", 1, 0)) {
    progress.DestroyWindow();
    // The error text is taken from the link before the link is released.
    m_host.ShowError(CErrorInfo("Could not exit subcommand mode.", m_link.GetErrorText()));
    m_link.Release();
    return FALSE;
  }
  progress.DestroyWindow();
  return TRUE;
}

void CFileAnalysisCommand::RunFileAnalysis() {
  CFileTableReader table;
  if (!ReadFileTable(table)) return;
  CFileADlg dialog(m_settings, m_handler, m_sequence);
  // The dialog points into the table's entries, so the table is declared first and outlives it.
  dialog.SetFileList(table.m_entries);
  if (dialog.DoModal() != IDOK) return;

  CFileAnalysis analysis(dialog.m_name, dialog.m_transferTimes, dialog.m_files);
  analysis.SetLink(&m_link);
  CErrorInfo error;
  if (analysis.Start(error) == 0) {
    m_results->ShowAnalysisResult(analysis);
    return;
  }
  m_link.Release();
  if (error.m_description.Find("FUNCTION BUSY") >= 0) {
    // A busy command block: the operator may start again from the listing.
    int answer = ::MessageBoxA(m_host.FrameWindow(), "Press OK button for restarting the file analysis",
                               "RavixTool - Command Block busy", MB_OKCANCEL | MB_ICONQUESTION);
    // The restart is posted, not called, so this run and its locals are finished before the next
    // begins; its rows are not shown.
    if (answer == IDOK) {
      ::PostMessageA(m_host.FrameWindow(), WM_COMMAND, ID_FILE_ANALYSIS, 0);
      return;
    }
  } else {
    m_host.ShowError(error);
  }
  m_results->ShowAnalysisResult(analysis);
}
