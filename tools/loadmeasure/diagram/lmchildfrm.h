// The diagram window: an MDI child split into the chart view (seven
// tenths) and the value grid (three tenths) of one diagram document, with
// the diagram's Save, Save As and Close; it keeps the application's list
// of open diagrams in step with its window.
#pragma once

#include <vector>

#include "lmdataview.h"
#include "lmdoc.h"
#include "lmframe.h"
#include "lmshellres.h"
#include "lmview.h"
#include "winfw.h"

class CMeasurement;
class CMeasurementHandler;

class CChildFrame : public CMDIChildWnd, public IDiagramWindow {
 public:
  ~CChildFrame() override;
  BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context) override;

  // The measurement log of the diagram: the title cell, the start text,
  // the axis titles and the samples up to the first row with an empty
  // cell, each line ended by CR LF.
  CString DiagramLogText() const;
  // Writes it through a new file that replaces the old one: 1, or 0 with
  // the old file as it was.
  int WriteDiagramLog(const char* path);

  CFrameWnd* Frame() override { return this; }
  void SetCellText(long row, int column, const char* text) override;
  CString GetCellText(long row, int column) override;
  void LayOutPanes() override { RecalcLayout(); }

  CRavixtDoc* GetDiagram() const { return m_document; }
  CRavixtView* ChartView() const { return m_chart; }
  CcDataView* GridView() const { return m_grid; }
  CSplitterWnd& Splitter() { return m_splitter; }

  // The identifier its maker gave it (0 for a diagram of a log or a
  // result file).
  int m_diagramId = 0;
  // The list of open diagrams it leaves as it goes and the handler whose
  // measurements it saves; none set: the application's.
  std::vector<TDiagramEntry>* m_diagrams = nullptr;
  CMeasurementHandler* m_handler = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnClose() { OnCloseDiagram(); }
  void OnCloseDiagram();
  void OnSave();
  void OnSaveAs();
  void OnUpdateSave(CCmdUI* ui);
  void OnUpdateSaveAs(CCmdUI* ui);
  void RecalcLayout() override;
  void PostNcDestroy() override;

 private:
  // The measurement the document is of, when it is not a log's.
  CMeasurement* Measurement() const;
  std::vector<TDiagramEntry>* Diagrams() const;
  void LeaveDiagramList();

  CSplitterWnd m_splitter;
  CRavixtDoc* m_document = nullptr;
  CRavixtView* m_chart = nullptr;  // the frame's own view
  CcDataView* m_grid = nullptr;
  int m_leftList = 0;
};
