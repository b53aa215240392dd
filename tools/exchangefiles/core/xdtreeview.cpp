// The file-system tree view.
#include "xdtreeview.h"

#include "xddoc.h"
#include "xdframe.h"
#include "xdhint.h"
#include "xdtext.h"

namespace {

// Normal and selected icon of each kind, in kind order.
const UINT kTreeIcons[2 * kFsTypeCount] = {138, 139, 134, 133, 132, 132, 185, 185, 150, 150, 138, 139, 153, 153, 180, 180,
                                           161, 160, 167, 165, 198, 206, 157, 155, 185, 185, 180, 180, 180, 180};

// Everything on a node's row except the indent and the expand button. Clicks and drops that land
// on those two count as hitting no node.
const UINT kOnNode = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT | TVHT_ONITEMSTATEICON;

}  // namespace

// Leaf kinds get no node and are left out of the tree. The default branch still checks the range,
// so a kind below 0 or from kFsTypeCount up gets none either, and InsertSubtree can use the kind
// as an image index.
bool KindHasNode(int kind) {
  switch (kind) {
    case kFsSimpleFile:
    case kFsExternalFile:
    case kFsSubfile:
    case kFsGenerationFile:
    case kFsExternalGenerationFile:
      return false;
    default:
      return kind >= 0 && kind < kFsTypeCount;
  }
}

BEGIN_MESSAGE_MAP(CXDTreeView, CTreeView)
  ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, OnSelChanged)
  ON_NOTIFY(TVN_SELCHANGEDW, kTreeId, OnSelChanged)
  ON_NOTIFY(NM_DBLCLK, kTreeId, OnDoubleClick)
  ON_NOTIFY(NM_RCLICK, kTreeId, OnRightClick)
  ON_NOTIFY(TVN_KEYDOWN, kTreeId, OnKeyDown)
  ON_NOTIFY(NM_SETFOCUS, kTreeId, OnTreeFocus)
  ON_NOTIFY(TVN_BEGINDRAGA, kTreeId, OnBeginDrag)
  ON_NOTIFY(TVN_BEGINDRAGW, kTreeId, OnBeginDrag)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainFrame* CXDTreeView::Frame() const { return CMainFrame::FrameOf(this); }

// The image list holds two entries per kind, normal then selected, and must be in place before
// nodes refer to it by index. The update without an object then leaves the tree empty.
void CXDTreeView::OnInitialUpdate() {
  m_images.CreateFromIcons(kTreeIcons, 2 * kFsTypeCount, 16);
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  OnUpdate(nullptr, 0, nullptr);
}

// The drop target, the timer and the image list are all let go while the window still exists, so
// the base class's handler comes last. The image list belongs to m_images, not to the control, and
// is therefore detached first.
void CXDTreeView::OnDestroy() {
  m_dropTarget.Revoke();
  if (m_scrollTimer) KillTimer(m_scrollTimer);
  m_scrollTimer = 0;
  m_tree.SetImageList(nullptr, TVSIL_NORMAL);
  CTreeView::OnDestroy();
}

// A hint without an object means the tree is to be emptied. The highlight goes first, as
// m_dropNode would otherwise keep a handle to a deleted node and GetCurrentObject would read it.
void CXDTreeView::OnUpdate(CView*, LPARAM hint, void* hintObject) {
  CFsObject* object = HintObject(hint);
  if (!object) {
    HighlightDrop(nullptr);
    m_tree.DeleteAllItems();
    return;
  }
  const CUpdateHint* update = HintOf(hintObject);
  if (!update) return;
  switch (update->m_type) {
    case HINT_RESYNC:
    case HINT_CHANGED:
      Resync();
      // The contents are announced again only when the changed object is the current one;
      // HINT_RESYNC_SHOW does so for whatever object it names.
      if (object == GetCurrentObject()) SendUpdateHint(GetDocument(), this, object, HINT_SHOW_CONTENTS);
      break;
    case HINT_RESYNC_TREE:
      Resync();
      break;
    case HINT_SELECT: {
      // An object of a kind without a node, such as a simple file, is not found, and the selection
      // is then cleared.
      HTREEITEM node = FindNode(object);
      if (node)
        m_tree.SelectItem(node);
      else
        m_tree.SelectItem(nullptr);
      break;
    }
    case HINT_RESYNC_SHOW:
      Resync();
      SendUpdateHint(GetDocument(), this, object, HINT_SHOW_CONTENTS);
      break;
    default:
      break;
  }
}

// The one place that decides which children appear and in what order. SyncLevel compares against
// this list and the insertions follow it, so both must keep using it. A null object gives an empty
// list.
void CXDTreeView::ShownChildren(CFsObject* object, std::vector<CFsObject*>& shown) {
  shown.clear();
  for (int i = 0; object && i < object->GetChildCount(); ++i)
    if (KindHasNode(object->GetChildAt(i)->GetType())) shown.push_back(object->GetChildAt(i));
}

void CXDTreeView::Resync() {
  CXferdeskDoc* document = dynamic_cast<CXferdeskDoc*>(GetDocument());
  CFsObject* root = document ? document->GetRoot() : nullptr;
  if (!root) {
    m_tree.DeleteAllItems();
    return;
  }
  // The null node stands for the level above the root, whose objects are the root's shown
  // children; the root itself gets no node.
  SyncLevel(nullptr, root);
}

// Compares one level by object pointer and position. A differing count, object or order rebuilds
// the whole level with everything below it; an equal level is kept and each pair is compared one
// level down. With nodes A, B, C and objects A, C, all three nodes go and two are made, while the
// levels above stay as they were.
void CXDTreeView::SyncLevel(HTREEITEM node, CFsObject* object) {
  std::vector<CFsObject*> shown;
  ShownChildren(object, shown);
  std::vector<HTREEITEM> nodes;
  for (HTREEITEM child = node ? m_tree.GetChildItem(node) : m_tree.GetRootItem(); child;
       child = m_tree.GetNextSiblingItem(child))
    nodes.push_back(child);
  bool same = nodes.size() == shown.size();
  for (size_t k = 0; same && k < nodes.size(); ++k) same = NodeObject(nodes[k]) == shown[k];
  if (!same) {
    RebuildChildren(node, object);
    return;
  }
  for (size_t k = 0; k < nodes.size(); ++k) SyncLevel(nodes[k], shown[k]);
}

void CXDTreeView::RebuildChildren(HTREEITEM node, CFsObject* object) {
  // The highlighted node may be among those going.
  HighlightDrop(nullptr);
  HTREEITEM child = node ? m_tree.GetChildItem(node) : m_tree.GetRootItem();
  while (child) {
    // The sibling is fetched before the deletion, since the handle is no use for walking
    // afterwards.
    HTREEITEM next = m_tree.GetNextSiblingItem(child);
    m_tree.DeleteItem(child);
    child = next;
  }
  std::vector<CFsObject*> shown;
  ShownChildren(object, shown);
  // The tree control needs TVI_ROOT as the parent of top-level nodes, where this class uses null.
  for (CFsObject* each : shown) InsertSubtree(node ? node : TVI_ROOT, each);
}

// The node carries the bare object pointer as its item data, which is how NodeObject gets back
// from node to object; the tree does not own the object. The images are the kind's pair: kind 1
// uses entries 2 and 3. Inserting at the end keeps the order SyncLevel expects.
void CXDTreeView::InsertSubtree(HTREEITEM parent, CFsObject* object) {
  int kind = object->GetType();
  KqString name = object->GetName();
  HTREEITEM node = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                     name.Text() ? name.Text() : "", 2 * kind, 2 * kind + 1, 0, 0, (LPARAM)object,
                                     parent, TVI_LAST);
  // Without a node there is no parent for the children, so the whole subtree is left out.
  if (!node) return;
  std::vector<CFsObject*> shown;
  ShownChildren(object, shown);
  for (CFsObject* each : shown) InsertSubtree(node, each);
}

// Depth first: the first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one; null after the last.
HTREEITEM CXDTreeView::NextInOrder(HTREEITEM node) const {
  if (HTREEITEM child = m_tree.GetChildItem(node)) return child;
  // The climb starts at the node itself, so its own next sibling is tried before those of its
  // ancestors.
  for (HTREEITEM at = node; at; at = m_tree.GetParentItem(at))
    if (HTREEITEM next = m_tree.GetNextSiblingItem(at)) return next;
  return nullptr;
}

// Looks at the selected node first, then walks on from it. With nodes A, B, C and B selected, the
// order is B, C, A, and B once more before it gives up.
HTREEITEM CXDTreeView::FindNode(CFsObject* object) const {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (selected && NodeObject(selected) == object) return selected;
  HTREEITEM first = m_tree.GetRootItem();
  if (!first) return nullptr;
  HTREEITEM start = selected ? NextInOrder(selected) : first;
  // The selected node was the last one, so the walk starts at the top.
  if (!start) start = first;
  // Every node once: the walk ends where it began.
  HTREEITEM node = start;
  do {
    if (NodeObject(node) == object) return node;
    node = NextInOrder(node);
    // Going back to the first node makes the walk a ring through every node, so it is certain to
    // meet its start again.
    if (!node) node = first;
  } while (node != start);
  return nullptr;
}

// During a drag the node under the cursor takes precedence over the selection, so commands and
// hints that ask for the current object see the drop node until HighlightDrop clears it.
CFsObject* CXDTreeView::GetCurrentObject() const {
  if (m_dropNode) return NodeObject(m_dropNode);
  return NodeObject(m_tree.GetSelectedItem());
}

// The list is not cleared here: the count returned includes what the caller already had in it.
int CXDTreeView::GetTargets(std::vector<CFsObject*>& targets) const {
  if (CFsObject* object = GetCurrentObject()) targets.push_back(object);
  return (int)targets.size();
}

BOOL CXDTreeView::SelectParent() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  HTREEITEM parent = selected ? m_tree.GetParentItem(selected) : nullptr;
  return parent && m_tree.SelectItem(parent);
}

BOOL CXDTreeView::SelectedHasParent() const {
  HTREEITEM selected = m_tree.GetSelectedItem();
  return selected && m_tree.GetParentItem(selected);
}

void CXDTreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  // The A and W forms carry the same handles and action.
  const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
  // A change made by the program is passed on only when another node was selected before. The
  // first selection in a tree that had none therefore sends no hint unless the user made it.
  bool byUser = change->action == TVC_BYMOUSE || change->action == TVC_BYKEYBOARD;
  if (!byUser && !change->itemOld.hItem) return;
  CFsObject* object = NodeObject(change->itemNew.hItem);
  if (object) SendUpdateHint(GetDocument(), this, object, HINT_SELECT);
}

void CXDTreeView::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // The notification carries no position, so the cursor is asked for and converted to the
  // control's coordinates.
  POINT point;
  GetCursorPos(&point);
  ::ScreenToClient(m_tree.m_hWnd, &point);
  UINT flags = 0;
  HTREEITEM node = m_tree.HitTest(point, &flags);
  // Narrower than kOnNode: the empty room right of the label does not count for a double click.
  if (!node || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) return;
  CFsObject* object = NodeObject(node);
  CMainFrame* frame = Frame();
  // Only an object whose age is -1 is updated; for others the double click has just the control's
  // own effect, as the result stays 0.
  if (object && frame && object->GetAge() == -1) {
    KqString name = object->GetName();
    frame->UpdateObject(object, FormatVarText("Could not update '<VAR_0>'", "s", name.Text() ? name.Text() : ""));
  }
}

HTREEITEM CXDTreeView::ContextMenuNode(POINT client) const {
  UINT flags = 0;
  HTREEITEM node = m_tree.HitTest(client, &flags);
  return node && (flags & kOnNode) ? node : nullptr;
}

void CXDTreeView::OnRightClick(NMHDR*, LRESULT* result) {
  POINT screen;
  GetCursorPos(&screen);
  POINT client = screen;
  ::ScreenToClient(m_tree.m_hWnd, &client);
  HTREEITEM node = ContextMenuNode(client);
  // Elsewhere the control's own handling runs.
  *result = 0;
  if (!node) return;
  // Selecting the node before the menu opens makes it the current object, so the menu's commands
  // apply to the node clicked and not to the one selected earlier. The result 1 then suppresses
  // the control's default handling.
  m_tree.SelectItem(node);
  *result = 1;
  ShowContextMenu(screen);
}

BOOL CXDTreeView::KeyboardMenuPoint(POINT& client) {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return FALSE;
  RECT label, area;
  m_tree.GetClientRect(&area);
  // The rectangle covers the label text only. The call fails for a node inside a collapsed parent,
  // and a label cut off at the top or bottom counts as outside too; EnsureVisible handles both,
  // after which the rectangle has to be read again.
  if (!m_tree.GetItemRect(selected, &label, TRUE) || label.top < area.top || label.bottom > area.bottom) {
    m_tree.EnsureVisible(selected);
    m_tree.GetItemRect(selected, &label, TRUE);
  }
  // A label from 40 to 100 across and 32 to 48 down gives the point 70, 40.
  client.x = (label.left + label.right) / 2;
  client.y = (label.top + label.bottom) / 2;
  return TRUE;
}

void CXDTreeView::OnKeyDown(NMHDR* header, LRESULT* result) {
  *result = 0;
  // Only the menu key is handled here; the result 0 leaves other keys to the control.
  if (reinterpret_cast<const NMTVKEYDOWN*>(header)->wVKey != VK_APPS) return;
  POINT point;
  if (!KeyboardMenuPoint(point)) return;
  ::ClientToScreen(m_tree.m_hWnd, &point);
  ShowContextMenu(point);
}

void CXDTreeView::ShowContextMenu(POINT screen) {
  CMenu menu;
  if (!menu.LoadMenu(kContextMenu)) return;
  CMenu popup;
  if (!popup.Attach(menu.GetSubMenu(0))) return;
  // The top-level window owns the menu, so the chosen command goes to it rather than to this view.
  CWnd* owner = CWnd::FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
  popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner);
}

// The frame's commands and targets follow the pane last focused.
void CXDTreeView::OnTreeFocus(NMHDR*, LRESULT* result) {
  *result = 0;
  if (CFrameWnd* frame = Frame()) frame->SetActiveView(this);
}

// The scroll zones begin 10 pixels inside each edge, and the period shrinks by one tick for every
// 20 pixels further out, down to 1. With top at 100, y 100 gives -6, y 50 gives -3 and y -10 or
// less gives -1.
int CXDTreeView::AutoScrollPeriod(int y, int top, int bottom) {
  if (y < top + 10) {
    int d = (top + 10 - y) / 20;
    return -(6 - d > 0 ? 6 - d : 1);
  }
  if (y > bottom - 10) {
    int d = (y - bottom + 10) / 20;
    return 6 - d > 0 ? 6 - d : 1;
  }
  return 0;
}

// The timer ticks at a fixed 75 ms and the period picks the ticks that scroll: at 6 the tree moves
// a line every 450 ms, at 1 on each tick.
void CXDTreeView::OnTimer(UINT_PTR id) {
  if (id != kScrollTimer || !m_dragOver) return;
  ++m_scrollTicks;
  POINT cursor;
  GetCursorPos(&cursor);
  RECT area;
  m_tree.GetClientRect(&area);
  ::MapWindowPoints(m_tree.m_hWnd, nullptr, (POINT*)&area, 2);
  int period = AutoScrollPeriod(cursor.y, area.top, area.bottom);
  // Zero must be ruled out before the remainder is taken, and the sign only tells the direction.
  if (period == 0 || m_scrollTicks % (period < 0 ? -period : period) != 0) return;
  m_tree.SendMessage(WM_VSCROLL, period < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

// ---- drag and drop

BOOL CXDTreeView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  if (!CTreeView::CreateView(parent, id, rect)) return FALSE;
  // Without OLE the tree still works, without drops.
  m_dropTarget.Register(this);
  return TRUE;
}

// Drop points arrive in the view's coordinates, while hit testing needs the control's.
HTREEITEM CXDTreeView::DropNode(POINT point) const {
  ::MapWindowPoints(m_hWnd, m_tree.m_hWnd, &point, 1);
  return ContextMenuNode(point);
}

// The dropped files are read once here, before OnDragOver first asks the frame whether it can
// drop. The tick count starts at 0, so scrolling waits one full period.
DWORD CXDTreeView::OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) {
  m_dragOver = true;
  m_scrollTicks = 0;
  m_scrollTimer = SetTimer(kScrollTimer, kScrollMs, nullptr);
  if (CMainFrame* frame = Frame()) frame->ReadDroppedFiles(data);
  return OnDragOver(data, keyState, point);
}

DWORD CXDTreeView::OnDragOver(COleDataObject* data, DWORD, POINT point) {
  HTREEITEM node = DropNode(point);
  // The node is highlighted even when the frame then refuses the drop; only the returned effect
  // tells the two apart.
  HighlightDrop(node);
  CMainFrame* frame = Frame();
  if (!node || !frame) return DROPEFFECT_NONE;
  return frame->CanDrop(data, NodeObject(node)) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

// The control keeps its drop item when told of none while no node is
// selected: the node is kept here, and its mark taken off by hand.
void CXDTreeView::HighlightDrop(HTREEITEM node) {
  HTREEITEM before = m_tree.GetDropHilightItem();
  m_tree.SelectDropTarget(node);
  if (!node && before && m_tree.GetDropHilightItem() == before) m_tree.SetItemState(before, 0, TVIS_DROPHILITED);
  m_dropNode = node;
}

void CXDTreeView::StopScrolling() {
  if (m_scrollTimer) KillTimer(m_scrollTimer);
  m_scrollTimer = 0;
  m_dragOver = false;
}

// Undoes what OnDragEnter set up: the files read by the frame, the timer and the highlight.
void CXDTreeView::OnDragLeave() {
  if (CMainFrame* frame = Frame()) frame->ClearDroppedFiles();
  if (m_dragOver) StopScrolling();
  HighlightDrop(nullptr);
}

BOOL CXDTreeView::OnDrop(COleDataObject* data, DWORD, POINT point) {
  StopScrolling();
  // The object is looked up by the drop point, and the highlight is removed before the frame acts,
  // so during the drop the current object is the selected one again.
  CFsObject* object = NodeObject(DropNode(point));
  HighlightDrop(nullptr);
  if (CMainFrame* frame = Frame()) frame->Drop(data, object);
  return TRUE;
}

void CXDTreeView::BeginDrag(HTREEITEM node) {
  CFsObject* object = NodeObject(node);
  CMainFrame* frame = Frame();
  if (!object || !frame) return;
  // The source object is a member, so it outlives this call.
  frame->DragObjects({object}, m_dragSource);
}

void CXDTreeView::OnBeginDrag(NMHDR* header, LRESULT* result) {
  *result = 0;
  // The A and W forms carry the same handle.
  BeginDrag(reinterpret_cast<const NMTREEVIEWA*>(header)->itemNew.hItem);
}
