// The hardware tree view.
#include "ivtree.h"

#include <cstring>

#include "ivframe.h"
#include "ivops.h"
#include "ivres.h"

// The caller owns the copy and releases it with FreeRecordData. A null record becomes a 4-byte
// list whose leading 32-bit word holds 4, so a tree item's data never has to be null.
TFieldList* CopyRecordData(const TFieldList* record) {
  uint32_t length = FieldListLength(record);
  if (length < 4) length = 4;
  TFieldList* copy = new TFieldList[length];
  if (record) memcpy(copy, record, length);
  else *(uint32_t*)copy = 4;
  return copy;
}

void FreeRecordData(const TFieldList* record) { delete[] record; }

// The control passes the two items' stored record pointers; context points to the TRecordSort that
// SortChildren keeps on its stack for the duration of the sort.
int CALLBACK CompareRecordItems(LPARAM a, LPARAM b, LPARAM context) {
  const TRecordSort* sort = (const TRecordSort*)context;
  return CompareRecords((const TFieldList*)a, (const TFieldList*)b, sort->keys, sort->count);
}

// FromHandlePermanent finds only windows that already have an attached object, so the result is
// null when the root window isn't a main frame. Callers must check for that.
CMainFrame* FrameOf(const CWnd* wnd) {
  return dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetAncestor(wnd->m_hWnd, GA_ROOT)));
}

namespace {

const char kDefaultStatus[] = "For Help, press F1";

// At most the tree's longest text; a negative length: up to the zero.
std::string ItemText(const char* text) {
  std::string t = text ? text : "";
  if (t.size() > (size_t)kTreeTextMax) t.resize(kTreeTextMax);
  return t;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInvtrakTree, CTreeView)
ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, OnSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDINGA, kTreeId, OnItemExpanding)
ON_NOTIFY(NM_RCLICK, kTreeId, OnRightClick)
ON_NOTIFY(NM_SETFOCUS, kTreeId, OnTreeFocus)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CInvtrakTree::~CInvtrakTree() {}

// TVS_SHOWSELALWAYS keeps the selected item marked while another window has the focus.
DWORD CInvtrakTree::TreeStyle() const { return CTreeView::TreeStyle() | TVS_SHOWSELALWAYS; }

CInvtrakDoc* CInvtrakTree::GetInvtrakDoc() const { return dynamic_cast<CInvtrakDoc*>(GetDocument()); }

bool CInvtrakTree::DatabaseOpen() const {
  CInvtrakDoc* doc = GetInvtrakDoc();
  return doc && doc->IsOpen();
}

TTreeItem CInvtrakTree::InsertItem(TTreeItem parent, const char* text, int icon, bool old, const TFieldList* record,
                                   bool leaf) {
  int image = icon, selected = icon;
  // An icon of -1 takes the pair 1 and 2. Icons 1 to 8 show the following image when selected, so
  // 3 gives 3 and 4, while 0 or 9 keeps one image for both states.
  if (icon == -1) {
    image = 1;
    selected = 2;
  } else if (icon >= 1 && icon <= 8) {
    selected = icon + 1;
  }
  std::string shown = ItemText(text);
  // The item gets its own copy of the record, so the caller's may go afterwards. DeleteItem and
  // DeleteBelow free it, or the failure check below if no item was made.
  TFieldList* copy = CopyRecordData(record);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? (HTREEITEM)parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(shown.c_str());
  insert.item.iImage = image;
  insert.item.iSelectedImage = selected;
  insert.item.state = old ? TVIS_CUT : 0;
  insert.item.stateMask = TVIS_CUT;
  // A non-leaf gets its expand button before it has any children; clicking it reaches
  // OnItemExpanding, which loads them.
  insert.item.cChildren = leaf ? 0 : 1;
  insert.item.lParam = (LPARAM)copy;
  HTREEITEM item = m_tree.InsertItem(&insert);
  if (!item) FreeRecordData(copy);
  return item;
}

void CInvtrakTree::UpdateItem(TTreeItem item, const char* text, int icon, bool old, const TFieldList* record) {
  if (!item) return;
  int image = icon == -1 ? 1 : icon, selected = icon == 1 || icon == -1 ? 2 : icon;
  FreeRecordData(GetRecord(item));
  std::string shown = ItemText(text);
  TVITEMA info = {};
  // TVIF_CHILDREN is left out, so the expand button stays as InsertItem set it.
  info.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
  info.hItem = (HTREEITEM)item;
  info.pszText = const_cast<char*>(shown.c_str());
  info.iImage = image;
  info.iSelectedImage = selected;
  info.state = old ? TVIS_CUT : 0;
  info.stateMask = TVIS_CUT;
  info.lParam = (LPARAM)CopyRecordData(record);
  m_tree.SetItem(&info);
}

// Works depth first and leaves the item itself in place; null clears the whole tree. Records are
// freed by hand because the control knows nothing of what its item data points to.
void CInvtrakTree::DeleteBelow(HTREEITEM item) {
  HTREEITEM child = item ? m_tree.GetChildItem(item) : m_tree.GetRootItem();
  while (child) {
    // The sibling must be fetched first, since the child's handle is invalid once it is deleted.
    HTREEITEM next = m_tree.GetNextSiblingItem(child);
    DeleteBelow(child);
    FreeRecordData((const TFieldList*)m_tree.GetItemData(child));
    m_tree.DeleteItem(child);
    child = next;
  }
}

void CInvtrakTree::ItemsGo(LPARAM hint, HTREEITEM item) {
  CInvtrakDoc* doc = GetInvtrakDoc();
  if (doc && !m_destroying) doc->UpdateAllViews(this, hint, item);
}

void CInvtrakTree::DeleteItem(TTreeItem item) {
  if (!item) return;
  // The other views are told while the item and its record still exist, so the notice must come
  // before any freeing.
  ItemsGo(kHintItemGoes, (HTREEITEM)item);
  // The old flag is restored rather than cleared, so a deletion running inside another doesn't end
  // the outer one's guard against selection changes.
  bool deleting = m_deleting;
  m_deleting = true;
  DeleteBelow((HTREEITEM)item);
  FreeRecordData(GetRecord(item));
  m_tree.DeleteItem((HTREEITEM)item);
  m_deleting = deleting;
}

void CInvtrakTree::DeleteChildren(TTreeItem item) {
  ItemsGo(kHintChildrenGo, (HTREEITEM)item);
  // When the whole tree goes, the selection is dropped before m_deleting is set, so OnSelChanged
  // still handles this one change.
  if (!item) m_tree.SelectItem(nullptr);
  bool deleting = m_deleting;
  m_deleting = true;
  m_tree.SendMessage(WM_SETREDRAW, FALSE);
  DeleteBelow((HTREEITEM)item);
  m_tree.SendMessage(WM_SETREDRAW, TRUE);
  m_deleting = deleting;
  m_tree.Invalidate();
}

const TFieldList* CInvtrakTree::GetRecord(TTreeItem item) {
  return item ? (const TFieldList*)m_tree.GetItemData((HTREEITEM)item) : nullptr;
}

TTreeItem CInvtrakTree::GetParentItem(TTreeItem item) { return item ? m_tree.GetParentItem((HTREEITEM)item) : nullptr; }

TTreeItem CInvtrakTree::GetChildItem(TTreeItem item) {
  return item ? m_tree.GetChildItem((HTREEITEM)item) : m_tree.GetRootItem();
}

TTreeItem CInvtrakTree::GetNextItem(TTreeItem item) { return item ? m_tree.GetNextSiblingItem((HTREEITEM)item) : nullptr; }

bool CInvtrakTree::SortChildren(TTreeItem item, const TRecordKey* keys, int count) {
  // The control refuses to sort an item without children.
  HTREEITEM first = item ? m_tree.GetChildItem((HTREEITEM)item) : m_tree.GetRootItem();
  // A single item counts as sorted too, so false is returned only when the control's sort fails.
  if (!first || !m_tree.GetNextSiblingItem(first)) return true;
  TRecordSort context = {keys, count};
  TVSORTCB sort = {item ? (HTREEITEM)item : TVI_ROOT, CompareRecordItems, (LPARAM)&context};
  return m_tree.SortChildrenCB(&sort) != FALSE;
}

TTreeItem CInvtrakTree::GetSelectedItem() const { return m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr; }

const TFieldList* CInvtrakTree::GetSelectedRecord() { return GetRecord(GetSelectedItem()); }

void CInvtrakTree::OnInitialUpdate() {
  CTreeView::OnInitialUpdate();
  ModifyTreeStyle(0, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  if (m_images.Create(IDB_HWTREE, 16, 0, RGB(255, 0, 255))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
}

void CInvtrakTree::OnUpdate(CView* sender, LPARAM hint, void* object) {
  CInvtrakDoc* doc = GetInvtrakDoc();
  if (m_destroying || !doc || !m_tree.m_hWnd) return;
  TTreeItem item = object;
  // With the database closed, any hint empties the other views' lists and then the tree.
  if (!doc->IsOpen()) {
    doc->UpdateAllViews(this, kHintEmptyList);
    DeleteChildren(nullptr);
    return;
  }
  (void)sender;
  switch (hint) {
    case kHintReload: {
      if (item && item == GetSelectedItem()) doc->UpdateAllViews(this, kHintEmptyList);
      ExpandItem(&doc->m_model, this, item);
      // Selecting the first root item raises OnSelChanged, which takes care of the list, hence the
      // return.
      if (!GetSelectedItem()) {
        if (TTreeItem first = m_tree.GetRootItem()) m_tree.SelectItem((HTREEITEM)first);
        return;
      }
      // The expansion pumps messages: the operator may have selected
      // another item meanwhile, whose list is already there.
      if (item && item == GetSelectedItem()) doc->UpdateAllViews(this, kHintFillList, item);
      break;
    }
    case kHintShowAll:
      doc->UpdateAllViews(this, kHintEmptyList);
      doc->UpdateAllViews(this, kHintFillList, item);
      break;
    case kHintSearchAdded:
      if (item) {
        // Expanding comes before selecting so that OnSelChanged finds the loaded children and only
        // fills the list instead of reloading.
        ExpandItem(&doc->m_model, this, item);
        m_tree.SelectItem((HTREEITEM)item);
      }
      break;
  }
}

void CInvtrakTree::OnSelChanged(NMHDR* header, LRESULT*) {
  CInvtrakDoc* doc = GetInvtrakDoc();
  // Deleting items can move the selection while records are being freed; such changes must not
  // start loads or list fills.
  if (m_destroying || m_deleting || !doc) return;
  HTREEITEM item = ((NMTREEVIEWA*)header)->itemNew.hItem;
  if (!BeginOperation(kOpNested)) return;
  if (doc->IsOpen()) {
    if (CMainFrame* frame = FrameOf(this)) frame->RebuildAddMenu();
  }
  if (item) {
    // An item with children only needs its list filled. Otherwise a reload is sent with a null
    // sender, because UpdateAllViews skips the sender and this view's own OnUpdate does the
    // expanding.
    if (m_tree.GetChildItem(item)) doc->UpdateAllViews(this, kHintFillList, item);
    else doc->UpdateAllViews(nullptr, kHintReload, item);
  }
  EndOperation(0);
}

void CInvtrakTree::OnItemExpanding(NMHDR* header, LRESULT* result) {
  *result = FALSE;
  CInvtrakDoc* doc = GetInvtrakDoc();
  if (m_destroying || !doc) return;
  NMTREEVIEWA* info = (NMTREEVIEWA*)header;
  // The action is tested first, so a collapse never begins an operation and owes no EndOperation.
  if (info->action != TVE_EXPAND || !BeginOperation(kOpNested)) return;
  // Children are loaded only on the first expansion; the result stays FALSE, so the control then
  // goes on to open the item.
  if (doc->IsOpen() && !m_tree.GetChildItem(info->itemNew.hItem))
    doc->UpdateAllViews(nullptr, kHintReload, info->itemNew.hItem);
  EndOperation(0);
}

void CInvtrakTree::OnTreeFocus(NMHDR*, LRESULT*) {
  if (CMainFrame* frame = FrameOf(this)) frame->SetActiveView(this);
}

void CInvtrakTree::OnRightClick(NMHDR*, LRESULT* result) {
  POINT at;
  GetCursorPos(&at);
  ShowContextMenu(&at);
  *result = TRUE;
}

LRESULT CInvtrakTree::OnContextMenu(WPARAM, LPARAM lParam) {
  // An lParam of -1 means the menu was asked for from the keyboard, so there is no mouse position
  // to use.
  if (lParam == (LPARAM)-1) {
    ShowContextMenu(nullptr);
  } else {
    // The casts to short keep the sign on monitors left of or above the primary one: 0xFFF6
    // becomes -10, not 65526.
    POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ShowContextMenu(&at);
  }
  return 0;
}

void CInvtrakTree::ShowContextMenu(const POINT* screen) {
  POINT at = {};
  if (screen) {
    at = *screen;
    POINT client = at;
    ScreenToClient(m_tree.m_hWnd, &client);
    UINT flags = 0;
    HTREEITEM hit = m_tree.HitTest(client, &flags);
    if (!hit || !(flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) return;
    // The clicked item is selected first, so the menu built below applies to it and not to the
    // former selection.
    if (hit != m_tree.GetSelectedItem()) m_tree.SelectItem(hit);
  } else {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) return;
    RECT item, client;
    m_tree.GetClientRect(&client);
    // An item outside the client area or cut off by its edge is scrolled into view and measured
    // again, because scrolling moves its rectangle.
    if (!m_tree.GetItemRect(selected, &item, TRUE) || item.top < client.top || item.bottom > client.bottom) {
      m_tree.EnsureVisible(selected);
      m_tree.GetItemRect(selected, &item, TRUE);
    }
    // The menu opens at the centre of the label: left 40, right 100, top 20 and bottom 36 give
    // (70, 28), then converted to screen coordinates.
    at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(m_tree.m_hWnd, &at);
  }
  CMainFrame* frame = FrameOf(this);
  if (!frame) return;
  frame->RebuildAddMenu();
  frame->TrackContextMenu(at);
}

std::string CInvtrakTree::StatusTextAt(POINT screen) {
  POINT client = screen;
  ScreenToClient(m_tree.m_hWnd, &client);
  UINT flags = 0;
  HTREEITEM hit = m_tree.HitTest(client, &flags);
  CInvtrakDoc* doc = GetInvtrakDoc();
  // Unlike the context menu, the space to the right of a label doesn't count as a hit here and
  // gives the default text.
  if (hit && doc && (flags & TVHT_ONITEM)) {
    uint16_t kind = 0, view = 0;
    RecordHeader(GetRecord(hit), &kind, &view);
    if (const TChildViewEntry* cv = doc->m_model.GetChildView(view)) return cv->description;
  }
  return kDefaultStatus;
}

void CInvtrakTree::OnDestroy() {
  // The flag must be set first: it silences the notices and selection handling that DeleteChildren
  // would otherwise cause. The records are freed here while the tree control still exists to hand
  // them out.
  m_destroying = true;
  DeleteChildren(nullptr);
  CTreeView::OnDestroy();
}
