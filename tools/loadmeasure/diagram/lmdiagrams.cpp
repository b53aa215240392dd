/*
 * Finds, raises, refreshes, closes and opens diagram windows by way of the application's list of
 * open diagrams. Showing() is the common lookup by measurement name. OpenDiagram() adds an entry
 * once the window stands, and the window takes the entry out again as it goes, so nothing here
 * erases from the list.
 */
#include "lmdiagrams.h"

#include "lmmeasure.h"

// An entry lives exactly as long as its window.
CChildFrame* CDiagramDocuments::FrameOf(const TDiagramEntry& entry) { return dynamic_cast<CChildFrame*>(entry.frame); }

std::vector<CChildFrame*> CDiagramDocuments::Showing(const char* name) const {
  std::vector<CChildFrame*> frames;
  for (const TDiagramEntry& entry : m_app.m_diagrams) {
    CChildFrame* frame = FrameOf(entry);
    CRavixtDoc* document = frame ? frame->GetDiagram() : nullptr;
    if (!document) continue;
    for (int i = 0; i < document->m_names.GetSize(); ++i)
      if (document->m_names[i] == name) {
        // One match is enough; going on could list the same frame twice.
        frames.push_back(frame);
        break;
      }
  }
  return frames;
}

int CDiagramDocuments::IsShownAsDiagram(const char* name) { return Showing(name).empty() ? 0 : 1; }

void CDiagramDocuments::BringDiagramToTop(const char* title) {
  std::vector<CChildFrame*> frames = Showing(title);
  for (const TDiagramEntry& entry : m_app.m_diagrams) {
    CChildFrame* frame = FrameOf(entry);
    if (frame && frame->GetDiagram() && frame->GetDiagram()->GetTitle() == title) frames.push_back(frame);
  }
  for (CChildFrame* frame : frames) frame->MDIActivate();
}

// Each window closes as its own Close command does; the list loses its
// entries as they go.
void CDiagramDocuments::CloseDiagramsOf(const char* name) {
  // Closing a window erases its entry and destroys its frame, so handles are collected first and
  // each is tested again before use.
  std::vector<HWND> windows;
  for (CChildFrame* frame : Showing(name)) windows.push_back(frame->m_hWnd);
  for (HWND window : windows)
    if (::IsWindow(window)) ::SendMessageA(window, WM_CLOSE, 0, 0);
}

void CDiagramDocuments::RefreshDiagramsOf(CMeasurement* measurement) {
  if (!measurement) return;
  for (CChildFrame* frame : Showing(measurement->GetName()))
    frame->GetDiagram()->UpdateAllViews(nullptr, 0, measurement);
}

int CDiagramDocuments::OpenDiagram(int number, const std::vector<CMeasurement*>& measurements, const char* title) {
  if (measurements.empty()) return 0;
  CRavixtDoc* document = m_app.NewDiagramDocument();
  if (!document) return 0;
  for (CMeasurement* measurement : measurements) {
    // Pointers and names are added together, so both arrays keep the same order.
    document->m_measurements.Add(measurement);
    document->m_names.Add(measurement->GetName());
  }
  document->m_count = (int)measurements.size();
  document->m_diagramNumber = number;
  document->m_diagramTitle = title;
  // Save is of one measurement; a diagram of several has none to save.
  if (measurements.size() == 1) document->m_measurementName = measurements[0]->GetName();
  IDiagramWindow* window = m_app.OpenDiagramDocument(document);
  CChildFrame* frame = window ? dynamic_cast<CChildFrame*>(window->Frame()) : nullptr;
  // Without a window the document is still this method's to delete; otherwise destroying the
  // window disposes of it.
  if (!frame) {
    if (window) window->Frame()->DestroyWindow();
    else delete document;
    return 0;
  }
  document->SetTitle(title);
  // Numbers must differ among open diagrams: a closing window erases the first entry that has its
  // number.
  frame->m_diagramId = number;
  m_app.m_diagrams.push_back(TDiagramEntry{frame, number});
  return 1;
}
