// Views and what they are built of: the image list, the report-mode list
// control with items whose contents the owner gives on demand, the view
// (a child window that draws itself and is set up once), the static
// splitter that stacks its panes, and the tool bar whose buttons follow
// their commands' enabling handlers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wfcoll.h"
#include "wfwnd.h"

class CImageList {
 public:
  CImageList() {}
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  // Images of width cx cut from the bitmap resource; pixels of the mask
  // colour are transparent.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  // Square images of the size from the icon resources, in order; an icon
  // the module lacks is the system's application icon, so positions hold.
  BOOL CreateFromIcons(const UINT* iconIds, int count, int size);
  int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
  HIMAGELIST m_hImageList = nullptr;
};

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEWA, "", style, rect, parent, id);
  }
  DWORD GetExtendedStyle() const { return (DWORD)::SendMessageA(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
  DWORD SetExtendedStyle(DWORD style) {
    return (DWORD)::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style);
  }
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
  int GetColumnCount() const;
  // The column's header text; empty for a column that is not there.
  CString GetColumnHeading(int column) const;
  int InsertItem(const LVITEMA* item) { return (int)::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, (LPARAM)item); }
  BOOL SetItem(const LVITEMA* item) { return (BOOL)::SendMessageA(m_hWnd, LVM_SETITEMA, 0, (LPARAM)item); }
  BOOL GetItem(LVITEMA* item) const { return (BOOL)::SendMessageA(m_hWnd, LVM_GETITEMA, 0, (LPARAM)item); }
  // The text the control shows, callback items asked as the control asks.
  CString GetItemText(int item, int subItem) const;
  DWORD_PTR GetItemData(int item) const;
  int GetItemImage(int item) const;
  BOOL DeleteItem(int item) { return (BOOL)::SendMessageA(m_hWnd, LVM_DELETEITEM, item, 0); }
  BOOL DeleteAllItems() { return (BOOL)::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0); }
  int GetItemCount() const { return (int)::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0); }
  UINT GetSelectedCount() const { return (UINT)::SendMessageA(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
  int GetNextItem(int start, int flags) const {
    return (int)::SendMessageA(m_hWnd, LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0));
  }
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const {
    return (UINT)::SendMessageA(m_hWnd, LVM_GETITEMSTATE, item, mask);
  }
  HIMAGELIST SetImageList(CImageList* images, int kind) {
    return (HIMAGELIST)::SendMessageA(m_hWnd, LVM_SETIMAGELIST, kind, (LPARAM)(images ? images->m_hImageList : nullptr));
  }
  UINT GetCallbackMask() const { return (UINT)::SendMessageA(m_hWnd, LVM_GETCALLBACKMASK, 0, 0); }
  BOOL SetCallbackMask(UINT mask) { return (BOOL)::SendMessageA(m_hWnd, LVM_SETCALLBACKMASK, mask, 0); }
  BOOL RedrawItems(int first, int last) { return (BOOL)::SendMessageA(m_hWnd, LVM_REDRAWITEMS, first, last); }

  // Plain items and cells, and the geometry an editor laid over a cell
  // needs.
  int InsertItem(int item, const char* text);
  BOOL SetItemText(int item, int subItem, const char* text);
  BOOL SetItemData(int item, DWORD_PTR data);
  BOOL EnsureVisible(int item, BOOL partialOK) {
    return (BOOL)::SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, item, partialOK);
  }
  // Scrolls by pixels (horizontally) and rows' worth of pixels (vertically).
  BOOL Scroll(SIZE by) { return (BOOL)::SendMessageA(m_hWnd, LVM_SCROLL, by.cx, by.cy); }
  int GetColumnWidth(int column) const { return (int)::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, column, 0); }
  BOOL SetColumnWidth(int column, int width) {
    return (BOOL)::SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width, 0));
  }
  // The column's LVCFMT_JUSTIFYMASK part; LVCFMT_LEFT when unknown.
  int GetColumnAlignment(int column) const;
  // The row's rectangle (LVIR_BOUNDS, LVIR_LABEL ...), in client pixels.
  BOOL GetItemRect(int item, RECT* rect, UINT code) const;
  // One cell's rectangle in client pixels: from the left edge of its
  // column, its column's width wide, as far as the columns' widths say.
  BOOL GetCellRect(int item, int subItem, RECT* rect) const;
  // The row under the client point (-1 for none) and its column, found
  // by the columns' widths (-1 right of the last one).
  int CellFromPoint(POINT client, int* subItem) const;
  int GetTopIndex() const { return (int)::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0); }
  int GetCountPerPage() const { return (int)::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0); }
  // The selected row with the lowest index, -1 for none.
  int GetSelectedRow() const { return GetNextItem(-1, LVNI_SELECTED); }
  // Selects and focuses the row alone.
  void SelectRow(int item);
};

class CDocument;
class COleDataObject;

// A child window that draws itself through OnDraw; its owner calls
// OnInitialUpdate once it is in place. It may show a document, which
// tells it of changes through OnUpdate.
class CView : public CWnd {
 public:
  ~CView() override;
  virtual BOOL CreateView(CWnd* parent, UINT id, const RECT& rect);
  virtual void OnInitialUpdate() {}
  virtual void OnUpdate(CView* /*sender*/, LPARAM /*hint*/, void* /*hintObject*/) { Invalidate(); }
  CDocument* GetDocument() const { return m_pDocument; }
  // A drag over the view, from its registered drop target (wfoledata.h):
  // points in client coordinates; by default nothing is dropped here.
  virtual DWORD OnDragEnter(COleDataObject*, DWORD /*keyState*/, POINT) { return 0; }
  virtual DWORD OnDragOver(COleDataObject*, DWORD /*keyState*/, POINT) { return 0; }
  virtual BOOL OnDrop(COleDataObject*, DWORD /*effect*/, POINT) { return FALSE; }
  virtual void OnDragLeave() {}
  virtual DWORD OnDragScroll(DWORD /*keyState*/, POINT) { return 0; }

 protected:
  virtual void OnDraw(HDC) {}
  DECLARE_MESSAGE_MAP()
  void OnPaint();

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};

// A view whose client area is one list control (child id kListId); the
// control's notifications reach the view's map (ON_NOTIFY with kListId).
class CListView : public CView {
 public:
  enum { kListId = 0xE881 };
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;
  CListCtrl& GetListCtrl() { return m_list; }
  const CListCtrl& GetListCtrl() const { return m_list; }

 protected:
  virtual DWORD ListStyle() const { return WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT; }
  DECLARE_MESSAGE_MAP()
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnSetFocus(WPARAM, LPARAM);

  CListCtrl m_list;
};

// A splitter of fixed rows and columns of views, each row with its ideal
// height and each column with its ideal width; the last row and the last
// column take what is left. Bars between the panes can be dragged.
class CSplitterWnd : public CWnd {
 public:
  enum { kBar = 6 };
  BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE900);
  // The view of the pane, created with the pane's id (the first pane's
  // id plus 16 per row plus the column); the size is the ideal height of
  // its row and the ideal width of its column.
  BOOL CreateView(int row, int column, CView* view, SIZE initial);
  CView* GetPane(int row, int column) const;
  int GetRowCount() const { return m_rows; }
  int GetColumnCount() const { return m_columns; }
  void SetRowInfo(int row, int ideal, int minimum);
  void GetRowInfo(int row, int& current, int& minimum) const;
  void SetColumnInfo(int column, int ideal, int minimum);
  void GetColumnInfo(int column, int& current, int& minimum) const;
  UINT IdFromRowCol(int row, int column) const { return m_firstId + row * 16 + column; }
  virtual void RecalcLayout();

 protected:
  DECLARE_MESSAGE_MAP()
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);

 private:
  // The row (or column) before the bar at the place, or -1.
  static int BarAt(const TWfArray<int>& ideal, int count, int at);
  // The ideal sizes up to the index, bars included.
  static int Offset(const TWfArray<int>& ideal, int index);
  int m_rows = 0, m_columns = 0;
  UINT m_firstId = 0xE900;
  TWfArray<CView*> m_panes;
  TWfArray<int> m_ideal, m_minimum;
  TWfArray<int> m_idealWidth, m_minimumWidth;
  int m_dragging = -1;  // the row above the bar in hand
  int m_draggingColumn = -1;  // the column left of the bar in hand
};

// A tool bar of buttons for commands; 0 in the id list makes a separator.
class CToolBar : public CWnd {
 public:
  ~CToolBar() override;
  BOOL CreateEx(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CCS_TOP, UINT id = 0xE800);
  // The button pictures: the bitmap resource, cut into pictures of the
  // image width (16 pixels unless SetSizes gave another).
  BOOL LoadToolBar(UINT bitmapId);
  // The size of a button and of its picture; the loaded bitmap is cut
  // again at the new width.
  BOOL SetSizes(SIZE button, SIZE image);
  BOOL SetButtons(const UINT* ids, int count);
  int GetCount() const { return m_ids.GetSize(); }
  UINT GetItemID(int index) const { return index >= 0 && index < m_ids.GetSize() ? m_ids[index] : 0; }
  BOOL IsButtonEnabled(UINT id) const { return (BOOL)::SendMessageA(m_hWnd, TB_ISBUTTONENABLED, id, 0); }
  // Each button is enabled as its command's enabling handler says.
  void UpdateButtons(CCmdTarget* target, BOOL disableIfNoHandler = TRUE);
  // The tool tip of a command: its string's text after the line feed.
  static CString TipText(UINT id);
  // Answers a tool tip's request for its text (TTN_GETDISPINFOA) from
  // the string of the command; FALSE for another notification.
  static BOOL OnToolTipText(NMHDR* header);
  int Height() const;

 private:
  CUIntArray m_ids;
  UINT m_bitmap = 0;
  int m_images = 0;
  int m_imageWidth = 16;
  HIMAGELIST m_imageList = nullptr;
};
