#include "lmchildfrm.h"

#include "lmhandler.h"
#include "lmmeasure.h"
#include "lmmeasureres.h"
#include "lmtext.h"

namespace {

const char kLogFilter[] = "Log files (*.log)|*.log|All Files (*.*) |*.*||";

}  // namespace

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
ON_WM_CLOSE()
ON_COMMAND(ID_DIAGRAM_CLOSE, OnCloseDiagram)
ON_COMMAND(ID_DIAGRAM_SAVE, OnSave)
ON_COMMAND(ID_DIAGRAM_SAVE_AS, OnSaveAs)
ON_UPDATE_COMMAND_UI(ID_DIAGRAM_SAVE, OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_DIAGRAM_SAVE_AS, OnUpdateSaveAs)
END_MESSAGE_MAP()

CChildFrame::~CChildFrame() {
  delete m_grid;
  m_grid = nullptr;
}

// The chart view is the frame's own view: the frame routes commands to it
// and closes the document with it.
BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  m_document = context ? dynamic_cast<CRavixtDoc*>(context->m_pCurrentDoc) : nullptr;
  RECT client;
  GetClientRect(&client);
  int d = client.right / 10, height = client.bottom;
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  m_chart = new CRavixtView;
  m_ownView = m_chart;
  m_grid = new CcDataView;
  if (!m_splitter.CreateView(0, 0, m_chart, SIZE{7 * d, height}) ||
      !m_splitter.CreateView(0, 1, m_grid, SIZE{3 * d, height}))
    return FALSE;
  if (m_document) {
    m_document->AddView(m_chart);
    m_document->AddView(m_grid);
  }
  SetActiveView(m_chart);
  return TRUE;
}

// The chart keeps seven tenths of the width whenever the frame is laid out.
void CChildFrame::RecalcLayout() {
  if (!m_splitter.m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  m_splitter.SetColumnInfo(0, 7 * (client.right / 10), 0);
  m_splitter.MoveWindow(client);
  m_splitter.RecalcLayout();
}

void CChildFrame::SetCellText(long row, int column, const char* text) {
  if (m_grid) m_grid->SetCellText(row, column, text);
}

CString CChildFrame::GetCellText(long row, int column) {
  return m_grid ? m_grid->GetCellText(row, column) : CString();
}

CString CChildFrame::DiagramLogText() const {
  if (!m_grid || !m_document) return CString();
  CString text = m_grid->GetCellText(0, 0) + "\r\n" + m_document->m_startText + "\r\n";
  text += m_grid->GetCellText(1, 0) + "," + m_grid->GetCellText(1, 1) + "\r\n";
  for (long row = 2;; ++row) {
    CString time = m_grid->GetCellText(row, 0), load = m_grid->GetCellText(row, 1);
    if (time.IsEmpty() || load.IsEmpty()) break;
    text += time + "," + load + "\r\n";
  }
  return text;
}

int CChildFrame::WriteDiagramLog(const char* path) {
  if (!m_grid || !m_document) return 0;
  return SaveTextFile(path, DiagramLogText());
}

std::vector<TDiagramEntry>* CChildFrame::Diagrams() const {
  if (m_diagrams) return m_diagrams;
  CRavixtApp* app = CRavixtApp::Instance();
  return app ? &app->m_diagrams : nullptr;
}

CMeasurement* CChildFrame::Measurement() const {
  if (!m_document || m_document->m_log) return nullptr;
  CMeasurementHandler* handler = m_handler;
  if (!handler) {
    CRavixtApp* app = CRavixtApp::Instance();
    handler = app ? static_cast<CMeasurementHandler*>(app->m_handler) : nullptr;
  }
  return handler ? handler->FindMeasurement(m_document->m_measurementName) : nullptr;
}

void CChildFrame::LeaveDiagramList() {
  std::vector<TDiagramEntry>* diagrams = Diagrams();
  if (!diagrams || m_leftList) return;
  m_leftList = 1;
  for (size_t i = 0; i < diagrams->size(); ++i)
    if ((*diagrams)[i].id == m_diagramId) {
      diagrams->erase(diagrams->begin() + i);
      return;
    }
}

// The system's MDI code destroys the child (and the frame's own view
// closes the document with it).
void CChildFrame::OnCloseDiagram() {
  LeaveDiagramList();
  CMDIChildWnd::OnClose();
}

// A frame destroyed without a close request (the main frame going) leaves
// the list too; the grid leaves the document before the frame's own view
// closes it.
void CChildFrame::PostNcDestroy() {
  LeaveDiagramList();
  delete m_grid;
  m_grid = nullptr;
  CMDIChildWnd::PostNcDestroy();
}

void CChildFrame::OnUpdateSave(CCmdUI* ui) {
  CMeasurement* measurement = Measurement();
  ui->Enable(measurement && !measurement->IsSaved() && !measurement->IsOffline());
}

void CChildFrame::OnSave() {
  CMeasurement* measurement = Measurement();
  if (!measurement) return;
  measurement->SaveLog();
  m_document->SetTitle(measurement->GetTitle());
}

void CChildFrame::OnUpdateSaveAs(CCmdUI* ui) { ui->Enable(m_chart && m_chart->GetSeriesCount() < 2); }

// A log that could not be written keeps the diagram's old title: the
// title names the file the diagram is in.
void CChildFrame::OnSaveAs() {
  if (!m_document) return;
  CMeasurement* measurement = Measurement();
  if (measurement && !measurement->IsOffline()) {
    measurement->SaveLogAs();
    m_document->SetTitle(measurement->GetTitle());
    return;
  }
  CFileDialog dialog(FALSE, "*.log", "*.log", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFilter, this);
  if (dialog.DoModal() != IDOK) return;
  if (!WriteDiagramLog(dialog.GetPathName())) {
    ::MessageBoxA(m_hWnd, LoadResString(IDS_CANNOT_CREATE), LoadResString(IDS_SAVE_CAPTION),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_document->SetTitle(dialog.GetFileName());
}
