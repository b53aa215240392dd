// The program's document: a diagram of measurements or of a measurement
// log, or, without any, the document behind the measurement list window.
// It has no file of its own; the diagram frame saves diagrams.
#pragma once

#include "winfw.h"

class CRavixtDoc : public CDocument {
 public:
  int m_diagramNumber = 0;  // the identifier the diagram's maker gives
  CPtrArray m_measurements;  // the measurements shown, not owned
  CStringArray m_names;
  int m_count = 0;
  CString m_diagramTitle;
  // A log diagram (nonzero) with its last data row and its start text.
  int m_log = 0;
  int m_lastDataRow = 0;
  CString m_startText;
  CString m_measurementName;
  // What the grid view shows: rows 0 and 1 headers, then the values; a
  // log in columns 0 and 1, measurement k of a live diagram in 2k, 2k+1.
  CCellDataMap m_valueGrid;

  // The window of a diagram is captioned with its title.
  void SetTitle(const char* title) override {
    CDocument::SetTitle(title);
    if (!m_log && m_measurements.GetSize() == 0) return;
    for (int i = 0; i < GetViewCount(); ++i)
      for (HWND window = GetView(i)->m_hWnd; window; window = ::GetParent(window))
        if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(window))) {
          frame->SetWindowText(GetTitle());
          break;
        }
  }
};

// An open diagram window as the code that opened it fills it in: the cells
// of its value grid (the document's, shown at once) and the layout of its
// two panes.
class IDiagramWindow {
 public:
  virtual ~IDiagramWindow() {}
  virtual CFrameWnd* Frame() = 0;
  virtual void SetCellText(long row, int column, const char* text) = 0;
  virtual CString GetCellText(long row, int column) = 0;
  virtual void LayOutPanes() = 0;
};
