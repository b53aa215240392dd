// The right pane: the children of one container, a row per object and a
// column per attribute the objects hold, sorted by the column the user
// picks; the usual source of the commands' targets. Filling it never asks
// the exchange.
#pragma once

#include <vector>

#include "winfw.h"
#include "xdfsobject.h"

class CMainFrame;

class CXDListView : public CListView {
 public:
  enum TViewMode { kLargeIcons = 0, kSmallIcons = 1, kList = 2, kDetails = 3 };

  // Image lists, details mode, the saved sort; then empty until a hint.
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;

  // The rows of the container's children, the columns those answer.
  void Fill(CFsObject* container);
  // Filled again from the object's parent, the selection and focus kept
  // on the objects that still have rows.
  void Refresh(CFsObject* object);
  // A container's row: read first when never read, then shown in the tree.
  void Open(int row);
  // Appends the selected rows' objects in row order, else (rows but none
  // selected) the container on display; the list's size.
  int GetTargets(std::vector<CFsObject*>& targets) const;
  // The focused row's object, null for none (row -1).
  CFsObject* GetFocused(int& row) const;
  void SetViewMode(int mode);
  int GetViewMode() const { return m_mode; }
  // A click on the header at the column position: that column ascending,
  // or the other way round for the same column; saved at once.
  void SortByHeader(int position);
  int GetSortColumn() const { return m_sortColumn; }
  bool GetSortAscending() const { return m_ascending; }
  // The column numbers shown, in position order.
  const std::vector<int>& ShownColumns() const { return m_shown; }
  CFsObject* RowObject(int row) const { return row >= 0 ? (CFsObject*)m_list.GetItemData(row) : nullptr; }
  int FindRow(CFsObject* object) const;

  // Registered as a drop target once the window is there.
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;
  // The drag over the rows, in the view's client points: the row under
  // the point drop-highlighted and asked of the frame; a drop beside the
  // rows does nothing.
  DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
  DWORD OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
  void OnDragLeave() override;
  BOOL OnDrop(COleDataObject* data, DWORD effect, POINT point) override;
  // The targets dragged as the frame's copy data, copying only.
  void BeginDrag();
  COleDropTarget& GetDropTarget() { return m_dropTarget; }
  int GetDropRow() const { return m_dropRow; }

  // Shared by every list view: all on but "Path" and "FClass".
  static bool s_columnOn[kAttrCount];
  enum { kContextMenu = 210 };

 protected:
  DECLARE_MESSAGE_MAP()
  void OnColumnClick(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnListFocus(NMHDR* header, LRESULT* result);
  LRESULT OnContextMenu(WPARAM, LPARAM point);
  void OnSelectAll();
  void OnInvertSelection();
  void OnUpdateHasRows(CCmdUI* ui);
  void OnDestroy();
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  CMainFrame* Frame() const;

 private:
  void Sort();
  // The row on whose icon or label the view's client point lies, else -1.
  int DropRow(POINT point) const;
  void Highlight(int row);
  COleDropTarget m_dropTarget;
  COleDataSource m_dragSource;
  CImageList m_small, m_large;
  std::vector<int> m_shown;
  int m_sortColumn = 0;
  bool m_ascending = true;
  int m_dropRow = -1;
  int m_mode = kDetails;
};
