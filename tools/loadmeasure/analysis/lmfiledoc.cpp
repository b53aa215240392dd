// The file-analysis document, its window's close question and the text
// log of its rows.
#include "lmfiledoc.h"

#include "lmdialogs.h"
#include "lmmeasureres.h"
#include "lmtext.h"

// Keeps the rows of a finished analysis, writes them as a comma-separated log and manages the
// documents from opening to closing. OpenAnalysisDocument moves the rows into a new document,
// lists it and builds its window, whose number ties the two together. Closing that window asks
// about unsaved rows, then takes the document out of the list and deletes it. CAnalysisDocuments
// walks the same list to offer the unsaved ones by index.
CFileDoc::CFileDoc(std::vector<CFileRow*>& rows) : m_rows(rows) { rows.clear(); }

CFileDoc::~CFileDoc() {
  // The document owns its rows; the constructor emptied the caller's list so that they are not
  // deleted twice.
  for (CFileRow* row : m_rows) delete row;
}

namespace {

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// Only 1 counts as yes; any other value, such as 2, gives "No".
CString YesNo(int flag) { return flag == 1 ? "Yes" : "No"; }

}  // namespace

CString AnalysisLogLine(const CFileRecord& r, BOOL subfile) {
  // The order is that of the result view's columns. A field without a value stays as an empty
  // text, so every line has 22 commas and later fields keep their places.
  const CString fields[] = {r.m_name,
                            subfile || r.m_subfileCount == 0 ? CString() : Number(r.m_subfileCount),
                            r.m_expand,
                            r.m_transfer,
                            r.m_volume,
                            r.m_node,
                            r.m_io,
                            r.m_fileClass,
                            Number(r.m_recordLength),
                            Number(r.m_block),
                            Number(r.m_size),
                            Number(r.m_expansion),
                            subfile ? CString() : YesNo(r.m_infinite),
                            subfile ? CString() : YesNo(r.m_fpu),
                            r.m_activeSub,
                            r.m_nextSub,
                            r.m_maxSize,
                            r.m_maxTime,
                            r.m_destText,
                            r.m_remove,
                            r.m_startTime,
                            r.m_stopTime,
                            r.m_failTime};
  CString line;
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    // The comma goes before each field but the first, so none trails.
    if (i) line += ",";
    line += fields[i];
  }
  return line;
}

CString AnalysisLogText(const std::vector<CFileRow*>& rows, CTime written) {
  CString text = "File Analysis Result\n" + written.Format("%Y-%m-%d  %H:%M") + "\n";
  for (CFileRow* row : rows) {
    text += AnalysisLogLine(*row->m_record, FALSE) + "\n";
    // Subfile lines follow directly after their file's line; nothing else in the text links them
    // to it.
    if (row->m_hasSubfiles)
      for (CFileRecord* subfile : row->m_subfiles) text += AnalysisLogLine(*subfile, TRUE) + "\n";
  }
  return text;
}

int CFileDoc::WriteAnalysisLog(const char* path) {
  return SaveTextFile(path, AnalysisLogText(m_rows, CTime::GetCurrentTime()));
}

// A log that cannot be written in full is reported as one that cannot be
// created: the old file stays and the analysis still counts as unsaved.
void CFileDoc::SaveAnalysisLog() {
  CFileDialog dialog(FALSE, "*.log", GetTitle() + ".log", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Log files (*.log)|*.log|All Files (*.*) |*.*||", AfxGetMainWnd());
  // Cancelling leaves the saved flag as it was.
  if (dialog.DoModal() != IDOK) return;
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int written = WriteAnalysisLog(dialog.GetPathName());
  ::SetCursor(previous);
  if (!written) {
    CWnd* owner = AfxGetMainWnd();
    ::MessageBoxA(owner ? owner->m_hWnd : nullptr, LoadResString(IDS_CANNOT_CREATE), LoadResString(IDS_SAVE_CAPTION),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_saved = 1;
}

// ------------------------------------------------------------ frame

BEGIN_MESSAGE_MAP(CFileConfFrame, CMDIChildWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

void CFileConfFrame::MarkSaved() {
  // The cast gives null when there is no active document or it is of another class, and then
  // nothing is marked.
  if (CFileDoc* document = dynamic_cast<CFileDoc*>(GetActiveDocument())) document->MarkSaved();
}

void CFileConfFrame::OnClose() {
  CFileDoc* document = dynamic_cast<CFileDoc*>(GetActiveDocument());
  if (document && !document->IsSaved()) {
    CStopMeasurementsDlg ask(this, LoadResString(IDS_MEASURE_CAPTION), "Save " + document->GetTitle() + "?", "Yes",
                             "No");
    INT_PTR answer = ask.DoModal();
    // The first button saves and the second closes without saving; any other answer keeps the
    // window open.
    if (answer == IDC_ASK_FIRST)
      document->SaveAnalysisLog();
    else if (answer != IDC_ASK_SECOND)
      return;
  }
  CRavixtApp* app = CRavixtApp::Instance();
  // The window's own list comes first, then the application's; with neither, the search is
  // skipped.
  if (std::vector<CDocument*>* list = m_documents ? m_documents : app ? &app->m_fileAnalysisDocs : nullptr) {
    std::vector<CDocument*>& documents = *list;
    for (size_t i = 0; i < documents.size(); ++i) {
      CFileDoc* listed = dynamic_cast<CFileDoc*>(documents[i]);
      // The entry is found by window number, so numbers must be unique within the list.
      if (listed && listed->m_windowNumber == m_windowNumber) {
        documents.erase(documents.begin() + i);
        // The local document pointer normally names this same object, so nothing below may use it.
        delete listed;
        break;
      }
    }
  }
  CMDIChildWnd::OnClose();
}

// ------------------------------------------------------------ documents

CFileDoc* CAnalysisDocuments::Unsaved(int index) {
  // The index counts unsaved analyses only, because the decrement is reached only for those. With
  // a saved document followed by unsaved A and B, index 0 gives A and index 1 gives B.
  for (CDocument* document : m_documents) {
    CFileDoc* analysis = dynamic_cast<CFileDoc*>(document);
    if (analysis && !analysis->IsSaved() && index-- == 0) return analysis;
  }
  return nullptr;
}

int CAnalysisDocuments::UnsavedAnalysisCount() {
  int count = 0;
  for (CDocument* document : m_documents) {
    CFileDoc* analysis = dynamic_cast<CFileDoc*>(document);
    // This must stay the same test as in Unsaved, so that the indices from 0 to count - 1 each
    // find a document.
    if (analysis && !analysis->IsSaved()) ++count;
  }
  return count;
}

CString CAnalysisDocuments::AnalysisTitle(int index) {
  CFileDoc* analysis = Unsaved(index);
  return analysis ? analysis->GetTitle() : CString();
}

void CAnalysisDocuments::SaveAnalysis(int index) {
  // Once saved, the document drops out of the numbering and those after it move down by one.
  if (CFileDoc* analysis = Unsaved(index)) analysis->SaveAnalysisLog();
}

// ------------------------------------------------------------ window

CFileDoc* OpenAnalysisDocument(CRavixtApp& app, CWnd* parent, std::vector<CFileRow*>& rows, const char* title,
                               int number) {
  // Tested before the rows are taken: without a template they stay with the caller.
  if (!app.m_fileAnalysisTemplate) return nullptr;
  CFileDoc* document = new CFileDoc(rows);
  app.m_fileAnalysisDocs.push_back(document);
  document->m_windowNumber = number;
  document->SetTitle(title);
  CFrameWnd* frame =
      app.m_fileAnalysisTemplate->CreateNewFrame(document, parent, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
  if (CFileConfFrame* child = dynamic_cast<CFileConfFrame*>(frame)) {
    child->m_windowNumber = document->m_windowNumber;
    child->m_documents = &app.m_fileAnalysisDocs;
    document->m_frame = child;
  }
  if (!frame) {
    // The document was the last one added, so it is removed from the end; deleting it also deletes
    // the rows it took.
    app.m_fileAnalysisDocs.pop_back();
    delete document;
    return nullptr;
  }
  // The window is captioned with the title.
  frame->SetWindowText(document->GetTitle());
  // This starts the view's first update, which reads the rows, so the document must be complete by
  // now.
  app.m_fileAnalysisTemplate->InitialUpdateFrame(frame, document, TRUE);
  return document;
}

void CAnalysisResultWindow::ShowAnalysisResult(CFileAnalysis& analysis) {
  CRavixtApp* app = CRavixtApp::Instance();
  // Leaving here draws no number from the counter and keeps the rows in the analysis.
  if (!app || !app->m_fileAnalysisTemplate) return;
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // The document empties the analysis's row list, so the caller finds no rows there afterwards.
  OpenAnalysisDocument(*app, &m_frame, analysis.Rows(), analysis.AnalysisName(), m_nextNumber());
  ::SetCursor(previous);
}
