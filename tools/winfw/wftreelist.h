// The tree-list control: a tree whose rows carry several columns of text
// under a header. Dialogs place it as a custom control of the class
// "TESSALTREELISTCTRL" (RegisterTreeListClass, once at start-up) and attach
// a CTreeListCtrl to it; the container owns the header (370), the tree
// (373) and the horizontal scroll bar (377).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>

#include "wfctrl.h"
#include "wftree.h"

constexpr char kTreeListClass[] = "TESSALTREELISTCTRL";
// Registers the control's window class; FALSE when it cannot be.
BOOL RegisterTreeListClass();

// The record of one row: every column's text in one, separated by 0xB6,
// and each column's colour and bold flag.
class CTreeListItem {
 public:
  enum { kColumns = 50 };
  static constexpr char kSeparator = '\xB6';
  explicit CTreeListItem(const char* text = "");
  // Empty when the row has fewer columns.
  CString GetColumnText(int column) const;
  // Empty fields are added up to the column first.
  void SetColumnText(int column, const char* text);
  const CString& Text() const { return m_text; }
  COLORREF m_colors[kColumns];
  BOOL m_bold[kColumns];

 private:
  CString m_text;
};

// Row order by one column: texts with the same prefix before their first
// digit compare by the number there, others case-insensitively. Negative,
// 0 or positive; a descending order turns it round.
int CompareTreeListTexts(const char* first, const char* second, BOOL ascending);

// The position of the horizontal scroll bar after a request (SB_...), from
// position p, with the limit and the client width; the thumb's request
// gives its position.
int TreeListScrollPosition(int request, int position, int limit, int width, int thumb);

// The header's sort mark on the column: 1 ascending, -1 descending, 0
// none; every other column's mark goes. FALSE for a column it lacks.
BOOL SetHeaderSortMark(HWND header, int column, int direction);
// The column's mark as set, 0 for none or a column the header lacks.
int GetHeaderSortMark(HWND header, int column);

class CHeaderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_HEADERA, "", style, rect, parent, id);
  }
  int GetItemCount() const { return (int)::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0); }
  int InsertItem(int index, HDITEMA* item) { return (int)::SendMessageA(m_hWnd, HDM_INSERTITEMA, index, (LPARAM)item); }
  BOOL GetItem(int index, HDITEMA* item) const { return (BOOL)::SendMessageA(m_hWnd, HDM_GETITEMA, index, (LPARAM)item); }
  BOOL SetItem(int index, HDITEMA* item) { return (BOOL)::SendMessageA(m_hWnd, HDM_SETITEMA, index, (LPARAM)item); }
  BOOL SetSortMark(int column, int direction) { return SetHeaderSortMark(m_hWnd, column, direction); }
  int GetSortMark(int column) const { return GetHeaderSortMark(m_hWnd, column); }
};

// The header above the tree: a sort image per column (-1 or none: no
// image) from an image list it does not own.
class CTreeListHeader : public CHeaderCtrl {
 public:
  CImageList* SetImageList(CImageList* images);
  CImageList* GetImageList() const { return m_images; }
  int GetColumnImage(int column) const;
  void SetColumnImage(int column, int image);

 private:
  std::map<int, int> m_columnImages;
  CImageList* m_images = nullptr;
};

class CTreeListCtrl;

// The tree: its rows' records are the items' data; it paints their column
// texts itself.
class CTreeListTree : public CTreeCtrl {
 public:
  CTreeListHeader m_header;
  CTreeListCtrl* m_container = nullptr;
  int m_columns = 0;
  int m_totalWidth = 0;
  int m_offset = 0;  // the contents' horizontal offset, 0 or less

  // alignment: 0 left, 1 right, 2 centre; width -1 fits the title.
  int InsertColumn(int index, const char* title, int alignment = 0, int width = -1);
  int GetColumnWidth(int column) const;
  int GetColumnAlignment(int column) const;
  void RecomputeTotalWidth();
  HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  CTreeListItem* GetRecord(HTREEITEM item) const { return (CTreeListItem*)GetItemData(item); }
  BOOL SetItemText(HTREEITEM item, int column, const char* text);
  CString GetItemText(HTREEITEM item, int column) const;
  BOOL SetItemColor(HTREEITEM item, int column, COLORREF color, BOOL redraw = TRUE);
  BOOL SetItemBold(HTREEITEM item, int column, BOOL bold, BOOL redraw = TRUE);
  BOOL SortChildren(HTREEITEM parent, int column, BOOL ascending);
  // Frees the rows' records (also when the window goes).
  void FreeRecords(HTREEITEM from = TVI_ROOT);
  // Draws the column texts of the visible rows over the tree's own picture.
  void PaintRows(HDC dc);
  // The text as drawn in a column of the width: when wider than the width
  // less 8, shortened and ended with "...".
  static CString FitColumnText(HDC dc, const char* text, int width);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintRow(HDC dc, HTREEITEM item);
};

// The container: the registered custom control itself.
class CTreeListCtrl : public CWnd {
 public:
  enum { kHeaderId = 370, kTreeId = 373, kScrollId = 377, kHeaderImages = 195 };
  ~CTreeListCtrl() override;
  // Subclasses the host's control of the id, sizes it 100 by 100 and makes
  // the children.
  BOOL Attach(UINT id, CWnd* host);
  BOOL CreateChildren();
  CTreeListTree& Tree() { return m_tree; }
  void SetColumnWidth(int column, int width);
  void FitHorizontalScroll();
  // Sorts the children of every item from the start one down.
  void SortAll(int column, BOOL ascending, HTREEITEM start = TVI_ROOT);
  // What a click on the header's column does: the direction flips, the
  // images follow and every level is sorted.
  void SortByHeaderColumn(int column);
  int HeaderHeight() const { return m_headerHeight; }
  HWND ScrollBar() const { return m_scroll.m_hWnd; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnHorizontalScroll(int request, int thumb);
  CTreeListTree m_tree;
  CScrollBar m_scroll;
  HFONT m_font = nullptr;
  CImageList m_images;
  int m_headerHeight = 0;
};
