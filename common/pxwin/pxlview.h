// List view and header control objects, the report list view of the
// library (single selection, commands for keys and double click, sorting
// by column), and the owner of an image list.
#pragma once

#include "pxctrl.h"

#include <commctrl.h>

class TDC;

// A "SysListView32" control; every operation is one list view message.
class PXAPI TListView : public TControl {
public:
  TListView(TWin* parent, int id, long style);

  int Insert(const LVITEMA* item) {
    return (int)SendMessageA(hWnd, LVM_INSERTITEMA, 0, (LPARAM)item);
  }
  int InsertColumn(int index, const LVCOLUMNA* column) {
    return (int)SendMessageA(hWnd, LVM_INSERTCOLUMNA, index, (LPARAM)column);
  }
  int Clear() { return (int)SendMessageA(hWnd, LVM_DELETEALLITEMS, 0, 0); }
  int Delete(int index) { return (int)SendMessageA(hWnd, LVM_DELETEITEM, index, 0); }
  int DeleteColumn(int index) { return (int)SendMessageA(hWnd, LVM_DELETECOLUMN, index, 0); }
  int Arrange(unsigned code) { return (int)SendMessageA(hWnd, LVM_ARRANGE, code, 0); }
  int SortItems(PFNLVCOMPARE compare, long lParamSort) {
    return (int)SendMessageA(hWnd, LVM_SORTITEMS, (WPARAM)lParamSort, (LPARAM)compare);
  }
  int EnsureVisible(int index, int partialOk) {
    return (int)SendMessageA(hWnd, LVM_ENSUREVISIBLE, index, MAKELPARAM(partialOk, 0));
  }
  int RedrawItems(int first, int last) {
    return (int)SendMessageA(hWnd, LVM_REDRAWITEMS, first, last);
  }
  int Update(int index) { return (int)SendMessageA(hWnd, LVM_UPDATE, index, 0); }
  int Scroll(int dx, int dy) { return (int)SendMessageA(hWnd, LVM_SCROLL, dx, dy); }
  int FindItem(int start, const LVFINDINFOA* find) const {
    return (int)SendMessageA(hWnd, LVM_FINDITEMA, start, (LPARAM)find);
  }
  int GetISearchString(char* text) const {
    return (int)SendMessageA(hWnd, LVM_GETISEARCHSTRINGA, 0, (LPARAM)text);
  }
  unsigned GetCallbackMask() const {
    return (unsigned)SendMessageA(hWnd, LVM_GETCALLBACKMASK, 0, 0);
  }
  int SetCallbackMask(unsigned mask) {
    return (int)SendMessageA(hWnd, LVM_SETCALLBACKMASK, mask, 0);
  }
  int GetNextItem(int start, unsigned flags) const {
    return (int)SendMessageA(hWnd, LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0));
  }
  int GetItem(LVITEMA* item) const { return (int)SendMessageA(hWnd, LVM_GETITEMA, 0, (LPARAM)item); }
  int SetItem(const LVITEMA* item) {
    return (int)SendMessageA(hWnd, LVM_SETITEMA, 0, (LPARAM)item);
  }
  unsigned GetItemState(int index, unsigned mask) const {
    return (unsigned)SendMessageA(hWnd, LVM_GETITEMSTATE, index, mask);
  }
  int SetItemState(int index, unsigned state, unsigned mask);
  int GetItemCount() const { return (int)SendMessageA(hWnd, LVM_GETITEMCOUNT, 0, 0); }
  void SetItemCount(int count) { SendMessageA(hWnd, LVM_SETITEMCOUNT, count, 0); }
  int GetItemPosition(int index, TPoint* p) const {
    return (int)SendMessageA(hWnd, LVM_GETITEMPOSITION, index, (LPARAM)(POINT*)p);
  }
  void SetItemPosition(int index, TPoint p) {
    SendMessageA(hWnd, LVM_SETITEMPOSITION32, index, (LPARAM)(POINT*)&p);
  }
  // code is one of LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL, LVIR_SELECTBOUNDS.
  int GetItemRect(int index, TRect* rect, int code) const;
  unsigned GetItemSpacing(int small) const {
    return (unsigned)SendMessageA(hWnd, LVM_GETITEMSPACING, small, 0);
  }
  // Answers the length of the text copied.
  int GetItemText(int index, int subItem, char* text, int size) const;
  int SetItemText(int index, int subItem, const char* text);
  int GetColumn(int index, LVCOLUMNA* column) const {
    return (int)SendMessageA(hWnd, LVM_GETCOLUMNA, index, (LPARAM)column);
  }
  int SetColumn(int index, const LVCOLUMNA* column) {
    return (int)SendMessageA(hWnd, LVM_SETCOLUMNA, index, (LPARAM)column);
  }
  int GetColumnWidth(int index) const {
    return (int)SendMessageA(hWnd, LVM_GETCOLUMNWIDTH, index, 0);
  }
  int SetColumnWidth(int index, int width) {
    return (int)SendMessageA(hWnd, LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
  }
  int GetCountPerPage() const { return (int)SendMessageA(hWnd, LVM_GETCOUNTPERPAGE, 0, 0); }
  int GetSelectedCount() const { return (int)SendMessageA(hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
  int GetTopIndex() const { return (int)SendMessageA(hWnd, LVM_GETTOPINDEX, 0, 0); }
  // which is LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE.
  HIMAGELIST GetImageList(int which) {
    return (HIMAGELIST)SendMessageA(hWnd, LVM_GETIMAGELIST, which, 0);
  }
  HIMAGELIST SetImageList(HIMAGELIST list, int which) {
    return (HIMAGELIST)SendMessageA(hWnd, LVM_SETIMAGELIST, which, (LPARAM)list);
  }
  HIMAGELIST CreateDragImage(int index, TPoint* upperLeft) {
    return (HIMAGELIST)SendMessageA(hWnd, LVM_CREATEDRAGIMAGE, index, (LPARAM)(POINT*)upperLeft);
  }
  int HitTest(LVHITTESTINFO* info) { return (int)SendMessageA(hWnd, LVM_HITTEST, 0, (LPARAM)info); }
  HWND EditLabel(int index) { return (HWND)SendMessageA(hWnd, LVM_EDITLABELA, index, 0); }
  HWND GetEditControl() const { return (HWND)SendMessageA(hWnd, LVM_GETEDITCONTROL, 0, 0); }
  COLORREF GetBkColor() const { return (COLORREF)SendMessageA(hWnd, LVM_GETBKCOLOR, 0, 0); }
  COLORREF GetTextColor() const { return (COLORREF)SendMessageA(hWnd, LVM_GETTEXTCOLOR, 0, 0); }
  COLORREF GetTextBkColor() const {
    return (COLORREF)SendMessageA(hWnd, LVM_GETTEXTBKCOLOR, 0, 0);
  }
  int SetBkColor(COLORREF color) { return (int)SendMessageA(hWnd, LVM_SETBKCOLOR, 0, color); }
  int SetTextColor(COLORREF color) { return (int)SendMessageA(hWnd, LVM_SETTEXTCOLOR, 0, color); }
  int SetTextBkColor(COLORREF color) {
    return (int)SendMessageA(hWnd, LVM_SETTEXTBKCOLOR, 0, color);
  }
  int GetOrigin(TPoint* p) const {
    return (int)SendMessageA(hWnd, LVM_GETORIGIN, 0, (LPARAM)(POINT*)p);
  }
  int GetViewRect(TRect* rect) const {
    return (int)SendMessageA(hWnd, LVM_GETVIEWRECT, 0, (LPARAM)(RECT*)rect);
  }
  int GetStringWidth(const char* text) const {
    return (int)SendMessageA(hWnd, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text);
  }
};

// A "SysHeader32" control.
class PXAPI THdrCtrl : public TControl {
public:
  THdrCtrl(TWin* parent, int id, long style);

  int Insert(int index, const HDITEMA* item) {
    return (int)SendMessageA(hWnd, HDM_INSERTITEMA, index, (LPARAM)item);
  }
  int Delete(int index) { return (int)SendMessageA(hWnd, HDM_DELETEITEM, index, 0); }
  int GetItem(int index, HDITEMA* item) {
    return (int)SendMessageA(hWnd, HDM_GETITEMA, index, (LPARAM)item);
  }
  int SetItem(int index, const HDITEMA* item) {
    return (int)SendMessageA(hWnd, HDM_SETITEMA, index, (LPARAM)item);
  }
  int GetCount() const { return (int)SendMessageA(hWnd, HDM_GETITEMCOUNT, 0, 0); }
  int HitTest(HDHITTESTINFO* info) {
    return (int)SendMessageA(hWnd, HDM_HITTEST, 0, (LPARAM)info);
  }
  int Layout(HDLAYOUT* layout) { return (int)SendMessageA(hWnd, HDM_LAYOUT, 0, (LPARAM)layout); }
};

// The library's report list view: one item selected and focused at a time,
// picked by a click anywhere on its line; Enter, Insert, Delete and the
// double click become commands of the parent; sorting by column through
// Compare, which programs override.
class PXAPI TPxListView : public TListView {
public:
  TPxListView(TWin* parent, int id, long style);
  ~TPxListView() override;

  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  // The order of two items by their item parameters for a column:
  // negative, 0 or positive. All items are equal here.
  virtual int Compare(long lParam1, long lParam2, int column);

  // Command ids sent to the parent; 0 for none.
  void LinkIdentifiers(int doubleClickId, int insertId, int deleteId, int enterId);
  // Selects and focuses index alone; an index that names no item leaves
  // nothing selected.
  void FocusItem(int index);
  void Sort(int column);
  void SortLast();
  // For LVN_COLUMNCLICK: a new column sorts ascending, the same column
  // again reverses the order.
  void ColumnClick(NMLISTVIEW* info);
  static int CALLBACK CompareFunc(LPARAM lParam1, LPARAM lParam2, LPARAM view);

  TWin* GetParentWin() const { return parentWin; }
  int GetInsertId() const { return insertId; }
  int GetDeleteId() const { return deleteId; }
  int GetDoubleClickId() const { return doubleClickId; }
  int GetEnterId() const { return enterId; }
  int IsAscending() const { return ascending; }
  int GetSortColumn() const { return sortColumn; }

protected:
  TWin* parentWin;
  int insertId;
  int deleteId;
  int doubleClickId;
  int enterId;
  int ascending;
  int sortColumn;

private:
  void SendCommand(int commandId);
};

static_assert(sizeof(TPxListView) == 56, "TPxListView field layout");

// Owns one image list handle for its lifetime.
class PXAPI TImageList {
public:
  // flags as for ImageList_Create (ILC_COLOR..., ILC_MASK).
  TImageList(int cx, int cy, unsigned flags, int initial, int grow);
  ~TImageList();

  HIMAGELIST Handle() const { return hList; }
  operator HIMAGELIST() const { return hList; }
  int GetCount() const;

  // Each answers the index of the first new image, -1 on failure.
  int Add(HBITMAP image, HBITMAP mask);
  int AddMasked(HBITMAP image, COLORREF mask);
  int AddIcon(HICON icon);
  // An icon resource of the application's module.
  int AddIcon(int resourceId);

  int BeginDrag(int image, TPoint hotspot);
  void EndDrag();
  int DragEnter(TWin* win, TPoint p);
  int DragLeave(TWin* win);
  int DragMove(TPoint p);
  int DragShowNolock(int show);

  int Draw(int image, TDC& dc, TPoint p, unsigned style);
  int DrawEx(int image, TDC& dc, TPoint position, TPoint size, COLORREF background,
             COLORREF foreground, unsigned style);

private:
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;
  HIMAGELIST hList;
};
