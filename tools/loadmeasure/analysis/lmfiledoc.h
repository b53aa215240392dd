// The document of a finished file analysis, its MDI window and its text
// log; the documents live in the application's list until their windows
// close.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "lmfilecommand.h"
#include "lmframe.h"
#include "lmhandler.h"
#include "lmresultview.h"

class CFileConfFrame;

class CFileDoc : public CDocument, public IAnalysisResult {
 public:
  CFileDoc() {}
  // Takes the rows of the list (the list stays the caller's, emptied).
  explicit CFileDoc(std::vector<CFileRow*>& rows);
  ~CFileDoc() override;
  CFileDoc(const CFileDoc&) = delete;
  CFileDoc& operator=(const CFileDoc&) = delete;

  const std::vector<CFileRow*>& ResultRows() override { return m_rows; }
  BOOL IsSaved() override { return m_saved; }
  // Asks for a file name and writes the log; the saved flag only once the
  // whole log is in place.
  void SaveAnalysisLog() override;
  // The log into the file through a new file that replaces it: 1, or 0
  // with the old file as it was.
  int WriteAnalysisLog(const char* path);
  void MarkSaved() { m_saved = 1; }

  int m_windowNumber = 0;
  CFileConfFrame* m_frame = nullptr;

 private:
  std::vector<CFileRow*> m_rows;
  int m_saved = 0;
};

// The log's text at the given time: the title, the date line and one line
// per record, each line ended by a line feed.
CString AnalysisLogText(const std::vector<CFileRow*>& rows, CTime written);
// One record's 23 fields; a subfile leaves its count and flags empty.
CString AnalysisLogLine(const CFileRecord& record, BOOL subfile);

class CFileConfFrame : public CMDIChildWnd {
 public:
  // Sets the saved flag of the active view's document: a window rebuilt
  // from a log on disk needs no saving.
  void MarkSaved();
  int m_windowNumber = 0;
  // The list its document is kept in (none set: the application's).
  std::vector<CDocument*>* m_documents = nullptr;

 protected:
  void OnClose();
  DECLARE_MESSAGE_MAP()
};

// The application's file-analysis documents, as the measurement handler's
// exit questions see them, and the fetch of result files given to it; the
// diagrams are the diagram module's.
class CAnalysisDocuments : public TNullMeasurementDocuments {
 public:
  explicit CAnalysisDocuments(std::vector<CDocument*>& documents) : m_documents(documents) {}
  int UnsavedAnalysisCount() override;
  CString AnalysisTitle(int index) override;
  void SaveAnalysis(int index) override;
  // Null: a result file cannot be fetched.
  void SetResultFetch(IResultFileFetch* fetch) { m_fetch = fetch; }
  int OpenMeasurementLog(CMeasurement* measurement) override {
    return m_fetch ? m_fetch->OpenMeasurementLog(measurement) : 0;
  }

 private:
  CFileDoc* Unsaved(int index);
  std::vector<CDocument*>& m_documents;
  IResultFileFetch* m_fetch = nullptr;
};

// A result window of the rows (the document takes them) under the title
// and number, in the application's list, its frame in the document; null
// when no window could be made (the rows then go with the document).
CFileDoc* OpenAnalysisDocument(CRavixtApp& app, CWnd* parent, std::vector<CFileRow*>& rows, const char* title,
                               int number);

// The result window of a run: a document of its rows in the application's
// list, numbered by the counter, shown through the main frame.
class CAnalysisResultWindow : public IAnalysisResultWindow {
 public:
  CAnalysisResultWindow(CMainFrame& frame, std::function<int()> nextNumber)
      : m_frame(frame), m_nextNumber(nextNumber) {}
  void ShowAnalysisResult(CFileAnalysis& analysis) override;

 private:
  CMainFrame& m_frame;
  std::function<int()> m_nextNumber;
};
