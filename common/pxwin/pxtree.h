// Tree view control object: named operations over the tree view messages;
// destroying the object empties the tree.
#pragma once

#include "pxctrl.h"

#include <commctrl.h>

// A "SysTreeView32" control. Items are the control's own item handles.
class PXAPI TTreeView : public TControl {
public:
  TTreeView(TWin* parent, int id, long style);
  // Deletes every item while the window is still there.
  ~TTreeView() override;

  // A tree has no value for a dialog to move.
  void SetDataLink(void* data, int size) override;

  // Returns 0 when the control refuses the item. The structure names the parent and the place
  // among its children, and its item's mask tells which fields count.
  HTREEITEM Insert(TVINSERTSTRUCTA* insert) {
    return (HTREEITEM)SendMessageA(hWnd, TVM_INSERTITEMA, 0, (LPARAM)insert);
  }
  // The item's whole subtree goes with it, so handles kept to its descendants become invalid too.
  int Delete(HTREEITEM item) { return (int)SendMessageA(hWnd, TVM_DELETEITEM, 0, (LPARAM)item); }
  // The tree view has no message of its own for this: deleting the pseudo item TVI_ROOT removes
  // every item.
  int DeleteAllItems() { return (int)SendMessageA(hWnd, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
  // code is TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE...
  int Expand(HTREEITEM item, unsigned code) {
    return (int)SendMessageA(hWnd, TVM_EXPAND, code, (LPARAM)item);
  }
  // 0 when the item is not visible.
  int GetItemRect(HTREEITEM item, TRect* rect, int textOnly);
  unsigned GetCount() const { return (unsigned)SendMessageA(hWnd, TVM_GETCOUNT, 0, 0); }
  // How many items fit fully in the window at its present height, which can be more than GetCount
  // in a short tree.
  unsigned GetVisibleCount() const {
    return (unsigned)SendMessageA(hWnd, TVM_GETVISIBLECOUNT, 0, 0);
  }
  unsigned GetIndent() const { return (unsigned)SendMessageA(hWnd, TVM_GETINDENT, 0, 0); }
  // The control raises a value below its minimum, so GetIndent may then answer more than was set.
  void SetIndent(unsigned indent) { SendMessageA(hWnd, TVM_SETINDENT, indent, 0); }
  // which is TVSIL_NORMAL or TVSIL_STATE.
  HIMAGELIST GetImageList(unsigned which) {
    return (HIMAGELIST)SendMessageA(hWnd, TVM_GETIMAGELIST, which, 0);
  }
  // Returns the list used before, or 0. The control does not destroy its image lists, so both stay
  // the caller's to free.
  HIMAGELIST SetImageList(HIMAGELIST list, unsigned which) {
    return (HIMAGELIST)SendMessageA(hWnd, TVM_SETIMAGELIST, which, (LPARAM)list);
  }

  // The named steps below all come through here; 0 means there is no such item, which ends a walk.
  HTREEITEM GetNextItem(HTREEITEM item, unsigned code) const {
    return (HTREEITEM)SendMessageA(hWnd, TVM_GETNEXTITEM, code, (LPARAM)item);
  }
  HTREEITEM GetChild(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSibling(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSibling(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParent(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  // Visible here means that no ancestor is collapsed; the item may still be scrolled out of the
  // window.
  HTREEITEM GetNextVisible(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisible(HTREEITEM item) const {
    return GetNextItem(item, TVGN_PREVIOUSVISIBLE);
  }
  HTREEITEM GetFirstVisible() const { return GetNextItem(0, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetSelection() const { return GetNextItem(0, TVGN_CARET); }
  HTREEITEM GetDropHilight() const { return GetNextItem(0, TVGN_DROPHILITE); }
  // Only the first top-level item: the others follow through GetNextSibling.
  HTREEITEM GetRoot() const { return GetNextItem(0, TVGN_ROOT); }
  // The window's parent object stays reachable beside the item's parent.
  using TWin::GetParent;

  int SelectItem(HTREEITEM item) {
    return (int)SendMessageA(hWnd, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
  }
  // Changes only the drop highlight and leaves the selection alone; 0 removes the highlight.
  int SelectDropTarget(HTREEITEM item) {
    return (int)SendMessageA(hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, (LPARAM)item);
  }
  int SelectSetFirstVisible(HTREEITEM item) {
    return (int)SendMessageA(hWnd, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)item);
  }
  // The caller fills in hItem and mask first, and for the text also pszText and cchTextMax.
  int GetItem(TVITEMA* item) { return (int)SendMessageA(hWnd, TVM_GETITEMA, 0, (LPARAM)item); }
  int SetItem(TVITEMA* item) { return (int)SendMessageA(hWnd, TVM_SETITEMA, 0, (LPARAM)item); }
  HWND EditLabel(HTREEITEM item) {
    return (HWND)SendMessageA(hWnd, TVM_EDITLABELA, 0, (LPARAM)item);
  }
  HWND GetEditControl() const { return (HWND)SendMessageA(hWnd, TVM_GETEDITCONTROL, 0, 0); }
  int EndEditLabelNow(int cancel) {
    return (int)SendMessageA(hWnd, TVM_ENDEDITLABELNOW, cancel, 0);
  }
  // 0 is no failure: it also comes back when nothing had to scroll or when parents were expanded.
  int EnsureVisible(HTREEITEM item) {
    return (int)SendMessageA(hWnd, TVM_ENSUREVISIBLE, 0, (LPARAM)item);
  }
  // The point goes in as client coordinates; the item and the flags for the part hit come back in
  // info.
  HTREEITEM HitTest(TVHITTESTINFO* info) {
    return (HTREEITEM)SendMessageA(hWnd, TVM_HITTEST, 0, (LPARAM)info);
  }
  // The caller must destroy the returned image list.
  HIMAGELIST CreateDragImage(HTREEITEM item) {
    return (HIMAGELIST)SendMessageA(hWnd, TVM_CREATEDRAGIMAGE, 0, (LPARAM)item);
  }
  int SortChildren(HTREEITEM item, unsigned recurse) {
    return (int)SendMessageA(hWnd, TVM_SORTCHILDREN, recurse, (LPARAM)item);
  }
  // The parent whose children are sorted stands in sort, and its callback compares the items'
  // lParam values, not their handles.
  int SortChildrenCB(TVSORTCB* sort, unsigned recurse) {
    return (int)SendMessageA(hWnd, TVM_SORTCHILDRENCB, recurse, (LPARAM)sort);
  }
  // No size is passed, so text must have room for the whole string; a null text only returns the
  // length, without the terminator.
  int GetISearchString(char* text) {
    return (int)SendMessageA(hWnd, TVM_GETISEARCHSTRINGA, 0, (LPARAM)text);
  }
};
