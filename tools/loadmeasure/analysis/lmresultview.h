// The result of a file analysis: one row per file and, under a composite
// file, one per subfile, in up to 23 columns of their attributes; values
// over the settings' thresholds are marked in colour and bold, and three
// layouts choose the columns shown.
#pragma once

#include <windows.h>

#include <vector>

#include "lmfiles.h"
#include "lmresultviewres.h"
#include "winfw.h"

// What the view needs of its document: the analysed rows, whether the
// analysis log is saved, and the log's saving (the "save as" command).
class IAnalysisResult {
 public:
  virtual ~IAnalysisResult() {}
  virtual const std::vector<CFileRow*>& ResultRows() = 0;
  virtual BOOL IsSaved() = 0;
  virtual void SaveAnalysisLog() = 0;
};

class CTreeListViewM : public CFormView {
 public:
  enum { kColumns = 23 };
  enum {
    kName, kSubfiles, kExpand, kTransfer, kVolume, kNode, kIo, kFileClass, kRecordLength, kBlock, kSize, kExp,
    kInfinite, kFpu, kActiveSub, kNextSub, kMaxSize, kMaxTime, kDest, kRemove, kStartTime, kStopTime, kFailTime
  };
  static constexpr COLORREF kRed = 0x0000FF, kLightRed = 0x8080FF;

  CTreeListViewM();
  // Columns and rows once, from the document's rows.
  void OnInitialUpdate() override;
  // Level 0 for a file (a new top-level row), 1 for a subfile under the
  // last file; the record's empty "-" texts become "-".
  HTREEITEM AddRow(int level, CFileRecord& record);
  // The document's saved flag; a view without a result document has
  // nothing to save.
  BOOL IsSaved();
  CTreeListCtrl& TreeList() { return m_treeList; }
  int IsInitialised() const { return m_initialised; }
  // The layout flags: exactly one is 1.
  int m_minimal = 1, m_all = 0, m_specific = 0;
  // Where the context menu opens: the mouse position, or from the keyboard
  // (-1, -1) 5 pixels into the view.
  POINT ContextMenuPoint(LPARAM position);

 protected:
  void OnDraw(HDC dc) override;
  void OnViewAll();
  void OnViewMinimal();
  void OnViewSpecific();
  void OnSaveAs();
  void OnUpdateViewAll(CCmdUI* ui) { ui->SetRadio(m_all); }
  void OnUpdateViewMinimal(CCmdUI* ui) { ui->SetRadio(m_minimal); }
  void OnUpdateViewSpecific(CCmdUI* ui) { ui->SetRadio(m_specific); }
  LRESULT OnContextMenu(WPARAM, LPARAM position);
  LRESULT OnSize(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 private:
  IAnalysisResult* Result();
  void ApplyWidths(const int* widths);
  void SetLayout(int minimal, int all, int specific);
  CTreeListCtrl m_treeList;
  CImageList m_rowImages;
  HTREEITEM m_lastTop = nullptr;
  int m_initialised = 0;
};

// The widths of the three layouts, column by column (0: hidden); the
// specific one from the settings' switches.
void MinimalResultWidths(int widths[CTreeListViewM::kColumns]);
void AllResultWidths(int widths[CTreeListViewM::kColumns]);
void SpecificResultWidths(int widths[CTreeListViewM::kColumns]);
