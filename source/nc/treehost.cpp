// Hosting of the channel views in a client's tree control: the exports,
// the procedures that take over the tree and its parent, the view base.
#include "treehost.h"

#include <windowsx.h>

#include <map>

#include "direntry.h"
#include "ncint.h"

namespace {

// The exports, both window procedures and the views share this state, which describes one host
// tree and its parent. The old procedures double as a flag: non-null means the two windows are
// taken over, and RestoreWindows clears them again.
HWND hostTree, hostParent;
HTREEITEM hostParentItem;
int treeId;
WNDPROC oldTreeProc, oldParentProc;
NCTREECALLBACK hostCallback;
// Head of a list linked through each view's next, newest view first. The list decides ownership
// and message order; viewMap only finds a view by its kind.
TTreeViewBase* firstView;
std::map<int, TTreeViewBase*> viewMap;
// Key 2 sorts by time and any other key by name; a nonzero order reverses that.
int sortKey = 1, sortOrder = 0;
LONG freeValue = 20000;

LRESULT CALLBACK TreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ParentProc(HWND, UINT, WPARAM, LPARAM);

// The map entry has to go before the view does, or NCViewOfKind would hand out a dead pointer.
// Erasing invalidates the iterator, so the loop stops there.
void DeleteView(TTreeViewBase* view) {
  for (auto i = viewMap.begin(); i != viewMap.end(); ++i)
    if (i->second == view) {
      viewMap.erase(i);
      break;
    }
  delete view;  // unlinks itself
}

// Does nothing while a view is left, so callers may call it after any removal. Clearing the saved
// procedures lets the next NCCreateTreeNode take the windows over afresh.
void RestoreWindows() {
  if (firstView) return;
  if (oldTreeProc && IsWindow(hostTree)) SetWindowLongPtrA(hostTree, GWLP_WNDPROC, (LONG_PTR)oldTreeProc);
  if (oldParentProc && IsWindow(hostParent)) SetWindowLongPtrA(hostParent, GWLP_WNDPROC, (LONG_PTR)oldParentProc);
  oldTreeProc = 0;
  oldParentProc = 0;
  hostCallback = 0;
}

LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied first because RestoreWindows clears oldTreeProc during WM_NCDESTROY, and that message
  // must still reach the old procedure below.
  WNDPROC old = oldTreeProc;
  // The first view that returns nonzero ends the message: the tree itself never sees it.
  for (TTreeViewBase* view = firstView; view; view = view->next) {
    LRESULT result = 0;
    if (view->Dispatch(message, wParam, lParam, result)) return result;
  }
  if (message == WM_NCDESTROY && window == hostTree) {
    // The host went away with views left: they must not outlive its tree.
    while (firstView) DeleteView(firstView);
    RestoreWindows();
  }
  return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// The tree sends its notifications to its parent, which is why the parent is taken over too.
// Whatever no view handles goes on to the old procedure.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = oldParentProc;
  if (firstView) {
    if (message == WM_CONTEXTMENU && (HWND)wParam == hostTree) {
      TTreeViewBase* owner = NCOwnerOf(TreeView_GetSelection(hostTree));
      if (owner) {
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hostTree, &p);
        if (int handled = owner->ContextMenu(p)) return handled;
      }
    } else if (message == WM_NOTIFY && (int)wParam == treeId) {
      for (TTreeViewBase* view = firstView; view; view = view->next) {
        LRESULT result = 0;
        if (view->Notify(reinterpret_cast<NMHDR*>(lParam), result)) return result;
      }
    }
  }
  return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// Folders first; then by time (newest first) or by name.
int CALLBACK CompareNodes(LPARAM a, LPARAM b, LPARAM) {
  TNodeData* x = reinterpret_cast<TNodeData*>(a);
  TNodeData* y = reinterpret_cast<TNodeData*>(b);
  // Items without node data go last, and two of them count as equal.
  if (!x || !y) return x ? 1 : y ? -1 : 0;
  int xf = x->IsFolder() ? 1 : 0, yf = y->IsFolder() ? 1 : 0;
  // With x a folder and y a file this gives 0 - 1 = -1, so x comes first. It returns before
  // sortOrder is looked at, so folders stay on top in reversed order too.
  if (xf != yf) return yf - xf;
  int c;
  if (sortKey == 2)
    c = -x->CompareFileTime(y->fileTime);
  else
    c = lstrcmpiA(x->DisplayName(), y->DisplayName());
  // For "a" and "B" by name c is negative and "a" comes first; with sortOrder set the sign flips
  // and "B" does.
  return sortOrder ? -c : c;
}

}  // namespace

// ------------------------------------------------------------ node data

TNodeData::TNodeData()
    : role(NODE_ORDINARY), kind(KIND_CHANNEL), capacity(40), openImage(0), closedImage(0), item(0), listed(0),
      fileTime(), monitor(0) {}

TNodeData::~TNodeData() { delete monitor; }

// Drops the last extension: "plan.v2.txt" becomes "plan.v2". A leading dot (".cfg") or a dot
// before the last slash ("a.b\c") is no extension, so those names stay whole. Null counts as
// empty.
void TNodeData::SetDisplayName(const char* text) {
  display = text ? text : "";
  size_t dot = display.rfind('.');
  size_t slash = display.find_last_of("\\/");
  if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash)) display.erase(dot);
  // At least 40, more for longer names: 55 characters left after the cut give 55.
  capacity = display.size() > 40 ? (int)display.size() : 40;
}

int TNodeData::InUse() {
  if (IsFolder() || path.empty()) return 0;
  // Held by a live process under any identifier that names this file.
  return NCChannelRegistered(path.c_str()) ? 1 : 0;
}

TNetworkNodeData::TNetworkNodeData() : serverIndex(-1), level(0), isChannel(0), attributes(0) {}
TNetworkNodeData::~TNetworkNodeData() { TAttribute::FreeList(attributes); }

// ------------------------------------------------------------ view base

TTreeViewBase::TTreeViewBase(HWND treeWindow, HTREEITEM parent)
    : next(firstView), editControl(0), dragged(0), dragImages(0), dropAllowed(0), dragging(0), focus(0),
      tree(treeWindow), parentItem(parent), root(0), insertingFolder(0),
      images(TreeView_GetImageList(treeWindow, TVSIL_NORMAL)), viewKind(0) {
  // next already holds the former head, so this puts the view in front. From here on the window
  // procedures offer it messages, even before CreateRoot has run.
  firstView = this;
  // The sort settings are common to all views, so a new view puts every later sort back to names
  // in ascending order.
  sortKey = 1;
  sortOrder = 0;
}

TTreeViewBase::~TTreeViewBase() {
  if (dragImages) ImageList_Destroy(dragImages);
  // Walks the links rather than the views, so the head and a middle view are unlinked in the same
  // way.
  for (TTreeViewBase** link = &firstView; *link; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
}

// Returns the pointer kept in the item's lParam, or null for no item, a failed query or an item
// without data.
TNodeData* TTreeViewBase::Node(HTREEITEM item) {
  if (!item) return 0;
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  if (!TreeView_GetItem(tree, &tv)) return 0;
  return reinterpret_cast<TNodeData*>(tv.lParam);
}

// A view's root counts as its own, since NCOwnerOf tests the item itself before its parents.
int TTreeViewBase::Owns(HTREEITEM item) { return item && NCOwnerOf(item) == this; }

void TTreeViewBase::SortChildren(HTREEITEM item, int deep) {
  if (!item) return;
  TVSORTCB sort = {item, CompareNodes, 0};
  TreeView_SortChildrenCB(tree, &sort, 0);
  if (!deep) return;
  // Only children whose node is a folder are entered; children without node data are passed over.
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    TNodeData* node = Node(child);
    if (node && node->IsFolder()) SortChildren(child, 1);
  }
}

// Nonzero means handled, and TreeProc then returns result, which stays 0 unless the handler sets
// it.
int TTreeViewBase::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETFOCUS:
      // Noted only: the tree itself must still see its focus change.
      FocusGained();
      return 0;
    case WM_KILLFOCUS:
      FocusLost();
      return 0;
    case WM_NOTIFY:
      return Notify(reinterpret_cast<NMHDR*>(lParam), result);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
      return Key(message, wParam, lParam);
    case WM_COMMAND:
      return Command(LOWORD(wParam), HIWORD(wParam));
    default:
      // The range stops before the wheel message 0x20A, whose lParam holds screen coordinates
      // instead of client ones.
      if (message >= WM_MOUSEFIRST && message <= 0x209) {
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        return Mouse(message, p, wParam);
      }
      return Other(message, wParam, lParam, result);
  }
}

int TTreeViewBase::Mouse(UINT message, POINT p, WPARAM) {
  TVHITTESTINFO hit = {};
  hit.pt = p;
  HTREEITEM item = TreeView_HitTest(tree, &hit);
  // Only the view that started the drag has dragging set, so the others fall through to the
  // ordinary handling below.
  if (dragging && dragged && Owns(dragged)) {
    if (message == WM_MOUSEMOVE) {
      RECT client;
      GetClientRect(tree, &client);
      // The mouse is captured, so moves outside the tree arrive too; each one above or below it
      // scrolls a line.
      if (p.y < client.top) SendMessageA(tree, WM_VSCROLL, SB_LINEUP, 0);
      if (p.y >= client.bottom) SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
      ImageList_DragMove(p.x, p.y);
      dropAllowed = 0;
      // The target may belong to another view. The source view judges it in DragOver, but on
      // release the target's owner gets the Drop.
      if (item && NCOwnerOf(item)) {
        int allowed = 0;
        DragOver(item, p, allowed);
        dropAllowed = allowed;
      }
      return 1;
    }
    if (message == WM_LBUTTONUP) {
      ImageList_DragLeave(tree);
      ImageList_EndDrag();
      if (dragImages) ImageList_Destroy(dragImages);
      dragImages = 0;
      ReleaseCapture();
      TreeView_SelectDropTarget(tree, 0);
      dragging = 0;
      // Kept in a local so that the drag state is already cleared when Drop runs.
      HTREEITEM source = dragged;
      dragged = 0;
      if (dropAllowed && item)
        if (TTreeViewBase* owner = NCOwnerOf(item)) owner->Drop(source, p);
      dropAllowed = 0;
      return 1;
    }
  }
  if (!item || !Owns(item)) return 0;
  if (message == WM_LBUTTONDBLCLK) {
    TreeView_SelectItem(tree, item);
    OpenItem(p);
    return 1;
  }
  // The right button selects too, because the context menu goes by the selection. Returning 0
  // afterwards leaves the click to the tree.
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) TreeView_SelectItem(tree, item);
  return 0;
}

// Reached from ParentProc and from Dispatch. Notifications from other windows are refused, and
// most cases also require that this view owns the item, so that the next view gets its turn.
int TTreeViewBase::Notify(NMHDR* header, LRESULT& result) {
  if (!header || header->hwndFrom != tree) return 0;
  NMTREEVIEWA* nm = reinterpret_cast<NMTREEVIEWA*>(header);
  switch (header->code) {
    case TVN_SELCHANGINGA:
      if (!Owns(nm->itemNew.hItem)) return 0;
      {
        int allow = 1;
        SelectionChanging(nm->itemNew.hItem, allow);
      }
      result = 0;
      return 1;
    case TVN_SELCHANGEDA:
      if (!Owns(nm->itemNew.hItem)) return 0;
      SelectionChanged(nm->itemNew.hItem);
      return 1;
    case TVN_GETDISPINFOA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(header);
      if (!(info->item.mask & TVIF_TEXT) || !Owns(info->item.hItem)) return 0;
      const char* text = "";
      int capacity = 0;
      GetItemText(info->item.hItem, text, capacity);
      // cchTextMax includes the terminator: with 260, at most 259 characters are copied.
      if (info->item.pszText && info->item.cchTextMax > 0) lstrcpynA(info->item.pszText, text, info->item.cchTextMax);
      return 1;
    }
    case TVN_ITEMEXPANDINGA: {
      if (!Owns(nm->itemNew.hItem)) return 0;
      int allow = 1;
      if (nm->action & TVE_EXPAND)
        Expanding(nm->itemNew.hItem, allow);
      else
        Collapsing(nm->itemNew.hItem, allow);
      // TRUE forbids the change, so a view can stop an expansion but not a collapse.
      result = (nm->action & TVE_EXPAND) && !allow ? TRUE : FALSE;
      return 1;
    }
    case TVN_ITEMEXPANDEDA:
      if (!Owns(nm->itemNew.hItem)) return 0;
      if (nm->action & TVE_EXPAND)
        Expanded(nm->itemNew.hItem);
      else
        Collapsed(nm->itemNew.hItem);
      return 1;
    case TVN_BEGINDRAGA: {
      if (!Owns(nm->itemNew.hItem)) return 0;
      dragged = nm->itemNew.hItem;
      dragImages = TreeView_CreateDragImage(tree, dragged);
      TreeView_SelectDropTarget(tree, dragged);
      // Without an image the drag still runs, only with nothing drawn at the pointer.
      if (dragImages) {
        ImageList_BeginDrag(dragImages, 0, 14, 10);
        RECT r;
        TreeView_GetItemRect(tree, dragged, &r, TRUE);
        ImageList_DragEnter(tree, r.left, r.top);
      }
      SetCapture(tree);
      // A release before any mouse move therefore drops nothing.
      dropAllowed = 0;
      dragging = 1;
      return 1;
    }
    case TVN_DELETEITEMA:
      if (!nm->itemOld.lParam) return 0;
      // The node tells which view made it: each view deletes only its own.
      if (reinterpret_cast<TNodeData*>(nm->itemOld.lParam)->item != nm->itemOld.hItem) return 0;
      if (!Owns(nm->itemOld.hItem) && nm->itemOld.hItem != root) return 0;
      ItemDeleted(nm->itemOld.hItem);
      return 1;
    case TVN_BEGINLABELEDITA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(header);
      if (!Owns(info->item.hItem)) return 0;
      int allow = 0;
      BeginLabelEdit(info->item.hItem, allow);
      // The tree reads TRUE as cancel, so the answer is inverted. Since allow starts at 0, a view
      // must agree explicitly to an edit.
      result = allow ? FALSE : TRUE;
      if (allow) editControl = TreeView_GetEditControl(tree);
      return 1;
    }
    case TVN_ENDLABELEDITA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(header);
      HWND edit = editControl;
      if (!Owns(info->item.hItem)) return 0;
      editControl = 0;
      // A null text means the edit was cancelled.
      if (!info->item.pszText) return 0;
      char text[2048] = "";
      if (edit)
        GetWindowTextA(edit, text, sizeof text);
      else
        lstrcpynA(text, info->item.pszText, sizeof text);
      int accept = 0;
      // An empty name is refused without asking the view.
      if (text[0]) EndLabelEdit(info->item.hItem, text, accept);
      result = text[0] && accept ? TRUE : FALSE;
      return 1;
    }
  }
  return 0;
}

int TTreeViewBase::Other(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message == WM_CONTEXTMENU) {
    HTREEITEM selected = TreeView_GetSelection(tree);
    if (!Owns(selected)) return 0;
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(tree, &p);
    result = ContextMenu(p);
    return 1;
  }
  // lParam carries the folder's item, and only the view owning it refreshes.
  if (message == NC_DIRCHANGED_MESSAGE) {
    HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
    if (!Owns(item)) return 0;
    RefreshFolder(item);
    return 1;
  }
  return 0;
}

// ------------------------------------------------------------ hosting

TTreeViewBase* NCFirstView() { return firstView; }

TTreeViewBase* NCViewOfKind(int kind) {
  auto i = viewMap.find(kind);
  return i == viewMap.end() ? 0 : i->second;
}

// Climbs from the item through its parents until one is a view's root: an item two levels below a
// root matches at depth 2. Null means it lies under no view. The limit of 1000 bounds the climb.
TTreeViewBase* NCOwnerOf(HTREEITEM item) {
  if (!item || !hostTree) return 0;
  for (int depth = 0; item && depth < 1000; ++depth) {
    for (TTreeViewBase* view = firstView; view; view = view->next)
      if (view->root == item) return view;
    item = TreeView_GetParent(hostTree, item);
  }
  return 0;
}

int NCCallHost(int code, NCTreeHostRecord* record) { return hostCallback ? hostCallback(code, record) : 0; }
int NCSortKey() { return sortKey; }
int NCSortOrder() { return sortOrder; }

NCAPI int WINAPI NCCreateTreeNode(HWND tree, HTREEITEM parent, int kinds, HIMAGELIST,
                                  int(WINAPI* callback)(int code, void* record)) {
  HWND parentWindow = tree ? GetParent(tree) : 0;
  if (!parentWindow) return 0;
  if (firstView && tree != hostTree) return 0;  // one host tree at a time
  hostTree = tree;
  hostParent = parentWindow;
  hostParentItem = parent;
  treeId = GetDlgCtrlID(tree);
  // Taken over once only: on a second call the current procedure would be TreeProc, and saving
  // that as the old one would make it call itself endlessly. The callback of that first call stays
  // in force as well.
  if (!oldTreeProc && !oldParentProc) {
    oldTreeProc = (WNDPROC)SetWindowLongPtrA(tree, GWLP_WNDPROC, (LONG_PTR)TreeProc);
    oldParentProc = (WNDPROC)SetWindowLongPtrA(parentWindow, GWLP_WNDPROC, (LONG_PTR)ParentProc);
    hostCallback = callback;
  }
  int made = 0;
  for (int kind : {NC_VIEW_MINE, NC_VIEW_SHARED, NC_VIEW_NETWORK}) {
    if (!(kinds & kind)) continue;
    TTreeViewBase* view = 0;
    if (kind == NC_VIEW_MINE) view = new TTargetView(tree, parent);
    if (kind == NC_VIEW_SHARED) view = new TSharedView(tree, parent);
    if (kind == NC_VIEW_NETWORK) view = new TNetworkView(tree, parent);
    // A view without a root is deleted at once; its destructor takes it off the list.
    if (view->CreateRoot(kinds)) {
      viewMap[kind] = view;
      ++made;
    } else {
      delete view;
    }
  }
  // With no view made, the takeover above is undone.
  if (!firstView) RestoreWindows();
  return made ? 1 : 0;
}

// TVI_ROOT removes all views; any other item must be exactly a view's root. The result is 1 even
// when nothing matched.
NCAPI int WINAPI NCDestroyTreeNode(HTREEITEM item) {
  if (item == TVI_ROOT) {
    while (firstView) DeleteView(firstView);
  } else {
    for (TTreeViewBase* view = firstView; view; view = view->next)
      if (view->root == item) {
        DeleteView(view);
        break;
      }
  }
  RestoreWindows();
  return 1;
}

NCAPI int WINAPI NCSortTree(int key, int order) {
  // Set before Resort, because CompareNodes reads both during the sort.
  sortKey = key;
  sortOrder = order;
  for (TTreeViewBase* view = firstView; view; view = view->next) view->Resort();
  return 1;
}

// InterlockedIncrement returns the new value, so minus 1 gives the one before: 20000 first, then
// 20001. Concurrent callers get different values.
NCAPI int WINAPI NCGetFreeValue() { return InterlockedIncrement(&freeValue) - 1; }
