// The measurement list window: a top-level frame with a tool bar and a
// static splitter of three panes, "Defined", "Initiated/Running" and
// "Stopped/Completed", each a list of measurements by name. The handler
// moves the rows; the operator starts, stops, deletes, charts and
// inspects measurements from here.
#pragma once

#include <windows.h>

#include "lmdoc.h"
#include "lmhandler.h"
#include "lmmeasureres.h"
#include "winfw.h"

// A row's six texts: the data flag ("0" or "1"), name, type, start, stop
// and result file.
struct MeasurementRow {
  CString texts[6];
};

class CMeasurementListCtrl : public CListCtrl {
 public:
  ~CMeasurementListCtrl() override;
  void InsertRow(const char* name, const char* type, const char* start, const char* stop, const char* file);
  // Empty for a row or column that does not exist.
  CString GetCellText(int index, int column) const;
  void GetRowTexts(int index, CString& name, CString& type, CString& start, CString& stop, CString& file) const;
  void DeleteRow(int index);
  void MarkRow(int index);
  int GetRowCount() const { return m_rows.GetSize(); }
  // The control asks for a cell: column 0 also sets the image from the
  // flag; texts are handed over in three buffers used in turn.
  void OnGetDispInfo(NMHDR* header, LRESULT* result);

 private:
  TWfArray<MeasurementRow*> m_rows;
  int m_inserted = 0;
  char m_buffers[3][260] = {};
  int m_nextBuffer = 0;
};

class CActFrm;

class COwnListView : public CView {
 public:
  ~COwnListView() override;
  void SetFrame(CActFrm* frame) { m_frame = frame; }
  void SetCaption(const char* caption);
  CString GetCaption() const { return m_title; }
  void AddRow(const char* name, const char* type, const char* start, const char* stop, const char* file);
  void GetRow(int index, CString& name, CString& type, CString& start, CString& stop, CString& file) const;
  int FindRow(const char* name) const;
  void RemoveRow(const char* name);
  void MarkDataReceived(const char* name);
  void ShowParameters(const char* name);
  void ClearRows();
  CMeasurementListCtrl& List() { return m_list; }
  // The names of the selected rows in index order.
  std::vector<CString> SelectedNames() const;
  int HasRowsAndSelection() const { return m_list.GetItemCount() > 0 && m_list.GetSelectedCount() > 0; }
  void OnInitialUpdate() override;

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  void OnDelete();
  void OnDiagram();
  void OnParameters();
  void OnUpdateDelete(CCmdUI* ui);
  void OnUpdateDiagram(CCmdUI* ui);
  void OnUpdateParameters(CCmdUI* ui);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnListFocus(NMHDR* header, LRESULT* result);

 private:
  int Row() const;  // which pane this is
  CActFrm* m_frame = nullptr;
  CString m_title;
  CStatic m_caption;
  HFONT m_font = nullptr;
  CImageList m_images;
  CMeasurementListCtrl m_list;
  std::vector<int> m_diagrams;  // the numbers of the diagrams opened here
};

// The view kind of the list window's template: each of the three panes
// is one.
using CActGridView = COwnListView;

class CActFrm : public CFrameWnd, public IMeasurementListWindow, public IMeasurementNames {
 public:
  enum { kDefined = 0, kRunning = 1, kStopped = 2 };
  CActFrm() {}
  ~CActFrm() override;
  // Hidden, at the saved rectangle, without a document.
  BOOL CreateFrame();
  // The window's style in the program: a captioned pop-up of its owner.
  static const DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                   WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  void SetHandler(CMeasurementHandler* handler) { m_handler = handler; }
  CMeasurementHandler* Handler() const { return m_handler; }
  // The busy flag of the link (null: the program's); the main frame's
  // flag of the window being shown.
  void SetBusyFlag(int* busy) { m_busy = busy; }
  void SetShownFlag(int* shown) { m_shown = shown; }
  int IsBusy() const;

  void AddDefined(CMeasurement* measurement) override;
  void MoveToRunning(CMeasurement* measurement) override;
  void MoveToStopped(CMeasurement* measurement) override;
  void AddRunning(CMeasurement* measurement) override;
  void AddStopped(CMeasurement* measurement) override;
  void RemoveMeasurement(CMeasurement* measurement) override;
  void ClearAll() override;
  void MarkDataReceived(CMeasurement* measurement) override;
  // The rows of the three panes, pane by pane.
  std::vector<CString> MeasurementNames() override;

  COwnListView* Pane(int row) { return row >= 0 && row < 3 ? &m_views[row] : nullptr; }
  int FocusedPane() const { return m_focused; }
  void FocusPane(int row);
  int NextDiagramNumber() { return ++m_diagramCounter; }
  int DiagramCounter() const { return m_diagramCounter; }
  CToolBar& ToolBar() { return m_toolBar; }
  CSplitterWnd& Splitter() { return m_splitter; }
  void Activate();
  // Shows or hides the window as the main frame's command asks.
  void ShowList(BOOL show);

  BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context) override;
  void InitialUpdateFrame(CDocument* document, BOOL visible) override;
  void RecalcLayout() override;
  void UpdateToolBar() { m_toolBar.UpdateButtons(this); }

  static CString TimeText(CTime time) { return time.Format("%b %d %H:%M"); }

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnClose();
  LRESULT OnGetMinMaxInfo(WPARAM, LPARAM info);
  LRESULT OnIdleUpdate(WPARAM, LPARAM);
  void OnStart();
  void OnStop();
  void OnHelpList();
  void OnCloseList();
  void OnUpdateStart(CCmdUI* ui);
  void OnUpdateStop(CCmdUI* ui);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override {}

 private:
  CString TypeText(CMeasurement* measurement) const;
  static CString FileText(CMeasurement* measurement);
  CSplitterWnd m_splitter;
  CToolBar m_toolBar;
  COwnListView m_views[3];
  int m_diagramCounter = 0;
  int m_focused = kDefined;
  CMeasurementHandler* m_handler = nullptr;
  int* m_busy = nullptr;
  int* m_shown = nullptr;
};

// The list window's template: resource 113 (menu, accelerators), a
// diagram-less document, the frame and its pane view.
CSingleDocTemplate* NewMeasurementListTemplate();
// The program's list window: a new document of the template and the
// frame loaded through it with the owner as parent, its panes made ready
// and the frame left hidden. Null (and nothing kept) on failure; the
// caller owns both.
CActFrm* CreateMeasurementList(CSingleDocTemplate& listTemplate, CWnd* owner, CDocument*& document);
