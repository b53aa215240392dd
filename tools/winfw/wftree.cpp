// Tree control members with more than one message, and the tree view.
#include "wftree.h"

// The mask decides which of the values the control reads, so the shorter overloads can pass 0 for
// the rest. The result is null when the insertion fails.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM data, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<char*>(text ? text : "");
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = data;
  return InsertItem(&insert);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  char text[1024] = "";
  TVITEMA info = {};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  // Room for 1023 bytes and the terminating zero; a longer label comes back cut.
  info.cchTextMax = sizeof text;
  if (!GetItem(&info)) return CString();
  // The control may point pszText at storage other than the buffer it was given, so the text is
  // read through the structure.
  return CString(info.pszText ? info.pszText : "");
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
  TVITEMA info = {};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = const_cast<char*>(text ? text : "");
  return SetItem(&info);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA info = {};
  info.mask = TVIF_PARAM;
  info.hItem = item;
  // 0 stands both for a failed query and for an item whose data is 0.
  return GetItem(&info) ? (DWORD_PTR)info.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA info = {};
  info.mask = TVIF_PARAM;
  info.hItem = item;
  info.lParam = (LPARAM)data;
  return SetItem(&info);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA info = {};
  info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  info.hItem = item;
  // On failure the caller's two variables keep their values.
  if (!GetItem(&info)) return FALSE;
  image = info.iImage;
  selectedImage = info.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMA info = {};
  info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  info.hItem = item;
  info.iImage = image;
  info.iSelectedImage = selectedImage;
  return SetItem(&info);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMA info = {};
  info.mask = TVIF_STATE;
  info.hItem = item;
  info.state = state;
  // Only the bits in the mask change: state 0 with mask TVIS_BOLD takes bold away and leaves the
  // other states alone.
  info.stateMask = mask;
  return SetItem(&info);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMA info = {};
  info.mask = TVIF_CHILDREN;
  info.hItem = item;
  return GetItem(&info) && info.cChildren != 0;
}

BOOL CTreeCtrl::SetItemChildren(HTREEITEM item, int children) {
  TVITEMA info = {};
  info.mask = TVIF_CHILDREN;
  info.hItem = item;
  info.cChildren = children;
  return SetItem(&info);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
  // The message takes the item's handle in the rectangle it fills.
  *(HTREEITEM*)rect = item;
  return (BOOL)::SendMessageA(m_hWnd, TVM_GETITEMRECT, textOnly, (LPARAM)rect);
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
  TVHITTESTINFO info = {};
  // The point is in the control's client coordinates; a screen position has to be converted first.
  info.pt = point;
  HTREEITEM item = HitTest(&info);
  // The flags are filled in for a miss too, and say where around the items the point lies.
  if (flags) *flags = info.flags;
  return item;
}

// ------------------------------------------------------------ tree view

BEGIN_MESSAGE_MAP(CTreeView, CView)
ON_WM_SIZE()
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
END_MESSAGE_MAP()

BOOL CTreeView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  // The view's window has to exist first, since it becomes the control's parent.
  if (!CView::CreateView(parent, id, rect)) return FALSE;
  RECT client;
  GetClientRect(&client);
  if (m_tree.Create(TreeStyle(), client, this, kTreeId)) return TRUE;
  // A view without its control is not left behind: its window goes again before the failure is
  // returned.
  DestroyWindow();
  return FALSE;
}

void CTreeView::ModifyTreeStyle(DWORD remove, DWORD add) {
  // Bits are removed before others are added, so one named in both ends up set. Windows caches
  // frame data, and the SetWindowPos call with SWP_FRAMECHANGED makes the new style take effect.
  LONG style = m_tree.GetStyle();
  ::SetWindowLongA(m_tree.m_hWnd, GWL_STYLE, (style & ~remove) | add);
  ::SetWindowPos(m_tree.m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  m_tree.Invalidate();
}

void CTreeView::OnSize(UINT, int cx, int cy) {
  // WM_SIZE can arrive while the view is being created, before there is a control to move.
  if (m_tree.m_hWnd) m_tree.MoveWindow(0, 0, cx, cy);
}

LRESULT CTreeView::OnSetFocus(WPARAM, LPARAM) {
  // Passes the focus on, so that the keyboard works the tree and not the view around it.
  if (m_tree.m_hWnd) m_tree.SetFocus();
  return 0;
}
