// The tree control and the view that holds one: items with texts, images,
// states and data, their expansion, hit tests and sorting; the view fills
// its client area with the control and gets the control's notifications.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wfviews.h"

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TREEVIEWA, "", style, rect, parent, id);
  }
  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert) {
    return (HTREEITEM)::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, (LPARAM)insert);
  }
  HTREEITEM InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM data, HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
  }
  HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                      after);
  }
  BOOL GetItem(TVITEMA* item) const { return (BOOL)::SendMessageA(m_hWnd, TVM_GETITEMA, 0, (LPARAM)item); }
  BOOL SetItem(const TVITEMA* item) { return (BOOL)::SendMessageA(m_hWnd, TVM_SETITEMA, 0, (LPARAM)item); }
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const char* text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return (UINT)::SendMessageA(m_hWnd, TVM_GETITEMSTATE, (WPARAM)item, mask);
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  // Whether the item shows an expansion button: it has children, or its
  // children count says it will have some.
  BOOL ItemHasChildren(HTREEITEM item) const;
  // The children count the button follows (0 or 1; I_CHILDRENCALLBACK asks).
  BOOL SetItemChildren(HTREEITEM item, int children);

  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, code, (LPARAM)item);
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // Null clears the selection.
  BOOL Select(HTREEITEM item, UINT code) { return (BOOL)::SendMessageA(m_hWnd, TVM_SELECTITEM, code, (LPARAM)item); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL Expand(HTREEITEM item, UINT code) { return (BOOL)::SendMessageA(m_hWnd, TVM_EXPAND, code, (LPARAM)item); }
  BOOL EnsureVisible(HTREEITEM item) { return (BOOL)::SendMessageA(m_hWnd, TVM_ENSUREVISIBLE, 0, (LPARAM)item); }
  BOOL DeleteItem(HTREEITEM item) { return (BOOL)::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, (LPARAM)item); }
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  UINT GetCount() const { return (UINT)::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0); }
  UINT GetVisibleCount() const { return (UINT)::SendMessageA(m_hWnd, TVM_GETVISIBLECOUNT, 0, 0); }
  UINT GetIndent() const { return (UINT)::SendMessageA(m_hWnd, TVM_GETINDENT, 0, 0); }
  void SetIndent(UINT indent) { ::SendMessageA(m_hWnd, TVM_SETINDENT, indent, 0); }
  int GetItemHeight() const { return (int)::SendMessageA(m_hWnd, TVM_GETITEMHEIGHT, 0, 0); }
  int SetItemHeight(int height) { return (int)::SendMessageA(m_hWnd, TVM_SETITEMHEIGHT, height, 0); }
  // The item's rectangle in client coordinates, the label's alone with
  // textOnly; FALSE when the item is not shown.
  BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
  HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* info) const {
    return (HTREEITEM)::SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)info);
  }
  BOOL SortChildren(HTREEITEM item) { return (BOOL)::SendMessageA(m_hWnd, TVM_SORTCHILDREN, 0, (LPARAM)item); }
  // The callback gets the two items' data and the sort's own value.
  BOOL SortChildrenCB(const TVSORTCB* sort) {
    return (BOOL)::SendMessageA(m_hWnd, TVM_SORTCHILDRENCB, 0, (LPARAM)sort);
  }
  HIMAGELIST SetImageList(CImageList* images, int kind) {
    return (HIMAGELIST)::SendMessageA(m_hWnd, TVM_SETIMAGELIST, kind,
                                      (LPARAM)(images ? images->m_hImageList : nullptr));
  }
  HIMAGELIST GetImageList(int kind) const { return (HIMAGELIST)::SendMessageA(m_hWnd, TVM_GETIMAGELIST, kind, 0); }
};

// A view whose client area is one tree control (child id kTreeId). The
// control's notifications reach the view's map (ON_NOTIFY with kTreeId),
// and its context-menu requests the view's WM_CONTEXTMENU.
class CTreeView : public CView {
 public:
  enum { kTreeId = 0xE880 };
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;
  CTreeCtrl& GetTreeCtrl() { return m_tree; }
  const CTreeCtrl& GetTreeCtrl() const { return m_tree; }
  // Changes the control's styles (TVS_...) after creation.
  void ModifyTreeStyle(DWORD remove, DWORD add);

 protected:
  // The control's styles at creation.
  virtual DWORD TreeStyle() const { return WS_CHILD | WS_VISIBLE | WS_TABSTOP; }
  DECLARE_MESSAGE_MAP()
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnSetFocus(WPARAM, LPARAM);

  CTreeCtrl m_tree;
};
