// The file list view.
#include "xdlistview.h"

#include "xdframe.h"
#include "xdhint.h"
#include "xdlisthelp.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdtext.h"
#include "xdtreeview.h"

namespace {

// Shows the children of one container as rows whose item data is the object's pointer, so opening,
// targets, focus and drops all go from a row number back to an object. Update hints drive it:
// OnUpdate hands a container to Fill, which chooses columns, builds the rows and sorts them, or a
// changed child to Refresh, which refills and then restores selection and focus. Rows are rebuilt
// whole, so a row number holds only until the next Fill or Sort. The sort is kept in the profile,
// and drag and drop decisions are left to the frame.
const char kSection[] = "Preferences";

}  // namespace

// Indexed by attribute number, so the order must follow the attribute numbers; entries 2 and 12
// are the ones off. Fill reads it each time, so a change shows at the next fill.
bool CXDListView::s_columnOn[kAttrCount] = {true, true, false, true, true, true, true, true,
                                            true, true, true,  true, false, true, true};

BEGIN_MESSAGE_MAP(CXDListView, CListView)
  ON_NOTIFY(LVN_COLUMNCLICK, kListId, OnColumnClick)
  ON_NOTIFY(NM_DBLCLK, kListId, OnDoubleClick)
  ON_NOTIFY(LVN_KEYDOWN, kListId, OnKeyDown)
  ON_NOTIFY(NM_SETFOCUS, kListId, OnListFocus)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
  ON_COMMAND(ID_EDIT_SELECT_ALL_ROWS, OnSelectAll)
  ON_COMMAND(ID_EDIT_INVERT_SELECTION, OnInvertSelection)
  ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL_ROWS, OnUpdateHasRows)
  ON_UPDATE_COMMAND_UI(ID_EDIT_INVERT_SELECTION, OnUpdateHasRows)
  ON_NOTIFY(LVN_BEGINDRAG, kListId, OnBeginDrag)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainFrame* CXDListView::Frame() const { return CMainFrame::FrameOf(this); }

// The icons have to stand in the order of the type numbers, because Fill passes GetType() straight
// on as the image index.
void CXDListView::OnInitialUpdate() {
  m_small.CreateFromIcons(kKindIcons, kFsTypeCount, 16);
  m_large.CreateFromIcons(kKindIcons, kFsTypeCount, 32);
  m_list.SetImageList(&m_small, LVSIL_SMALL);
  m_list.SetImageList(&m_large, LVSIL_NORMAL);
  SetViewMode(kDetails);
  if (CWinApp* app = AfxGetApp()) {
    // Without saved values the first column sorts ascending. Only the members are set here; the
    // first Fill applies them.
    m_sortColumn = (int)app->GetProfileInt(kSection, "LVSrtCl", 0);
    m_ascending = app->GetProfileInt(kSection, "LVSortA", 1) != 0;
  }
}

void CXDListView::OnDestroy() {
  // The drop registration is tied to the window, so it has to end while the window still exists.
  m_dropTarget.Revoke();
  // A list control destroys the image lists it still holds unless it shares them. Taking them away
  // first leaves m_small and m_large their only owners.
  m_list.SetImageList(nullptr, LVSIL_SMALL);
  m_list.SetImageList(nullptr, LVSIL_NORMAL);
  CListView::OnDestroy();
}

void CXDListView::OnUpdate(CView*, LPARAM hint, void* hintObject) {
  CFsObject* object = HintObject(hint);
  const CUpdateHint* update = HintOf(hintObject);
  // A hint lacking its object or its details leaves the rows as they are.
  if (!object || !update) return;
  switch (update->m_type) {
    case HINT_SHOW_CONTENTS:
    case HINT_SELECT:
    case HINT_RESYNC_SHOW:
      Fill(object);
      break;
    case HINT_CHANGED:
      // Here the object is a child, not the container: a change to something without a row in this
      // list costs no refill.
      if (FindRow(object) >= 0) Refresh(object);
      break;
    default:
      break;
  }
}

// Compares pointers without following them, so an object that may be gone can still be looked up.
// Null gives -1, as does an object without a row.
int CXDListView::FindRow(CFsObject* object) const {
  for (int row = 0; object && row < m_list.GetItemCount(); ++row)
    if (RowObject(row) == object) return row;
  return -1;
}

// A null container empties the list but still sets up the fallback columns. A column is shown when
// at least one child holds a value for it and s_columnOn allows it.
void CXDListView::Fill(CFsObject* container) {
  m_list.DeleteAllItems();
  int children = container ? container->GetChildCount() : 0;
  m_shown.clear();
  CString header;
  for (int column = 0; column < kAttrCount; ++column) {
    bool present = false;
    for (int i = 0; i < children && !present; ++i) {
      int kind = 0, age = 0;
      // A value not read yet does not count.
      present = container->GetChildAt(i)->GetAttributeState(column, kind, age) && kind != 2;
    }
    if (present && s_columnOn[column]) m_shown.push_back(column);
  }
  // With no child answering, as in an empty container, the columns from kAttrName to kAttrPath
  // stand in, less those switched off, so the header does not vanish.
  if (m_shown.empty())
    for (int column = kAttrName; column <= kAttrPath; ++column)
      if (s_columnOn[column]) m_shown.push_back(column);
  for (int column : m_shown) {
    KqString title;
    CFsObject::GetAttributeName(column, title);
    header += CString(title.Text() ? title.Text() : "") + "\t";
  }
  SetColumnsKeepWidths(m_list, header);
  for (int i = 0; i < children; ++i) {
    CFsObject* child = container->GetChildAt(i);
    CString row;
    for (int column : m_shown) {
      KqString value;
      // An unreadable or null value still gets its tab below; without it the later values would
      // slip one column to the left.
      if (child->GetAttribute(column, value, 0).Succeeded() && value.Text()) row += value.Text();
      row += "\t";
    }
    // Each row goes in at the top, so before the sort the rows stand in the reverse of the
    // container's order.
    AddRowFromText(m_list, row, child->GetType(), (DWORD_PTR)child);
  }
  Sort();
}

// m_sortColumn is a position among the shown columns, not an attribute number. When the list has
// fewer columns than that, SortByColumn leaves the rows as inserted.
void CXDListView::Sort() { SortByColumn(m_list, m_sortColumn, m_ascending); }

// Selection and focus are saved as objects, since Fill deletes the rows and their numbers mean
// nothing afterwards.
void CXDListView::Refresh(CFsObject* object) {
  std::vector<CFsObject*> selected;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    selected.push_back(RowObject(row));
  int focusedRow = -1;
  CFsObject* focused = GetFocused(focusedRow);
  Fill(object ? object->GetParent() : nullptr);
  for (CFsObject* each : selected) {
    int row = FindRow(each);
    if (row >= 0) m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  int row = FindRow(focused);
  if (row >= 0) {
    m_list.SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
  }
}

// The size on entry is remembered so that objects already in the list do not pass for a selection.
// With 2 there before and nothing selected, the displayed container is added and 3 comes back.
int CXDListView::GetTargets(std::vector<CFsObject*>& targets) const {
  int before = (int)targets.size();
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    if (CFsObject* object = RowObject(row)) targets.push_back(object);
  if ((int)targets.size() == before && m_list.GetItemCount() > 0)
    if (CFsObject* first = RowObject(0))
      if (first->GetParent()) targets.push_back(first->GetParent());
  return (int)targets.size();
}

CFsObject* CXDListView::GetFocused(int& row) const {
  row = m_list.GetNextItem(-1, LVNI_FOCUSED);
  return RowObject(row);
}

// The mode is the index into kStyles, which must keep the order of TViewMode: 2, kList, picks
// LVS_LIST. Other numbers are ignored, and a mode set before the window exists is only remembered.
void CXDListView::SetViewMode(int mode) {
  static const DWORD kStyles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  if (mode < kLargeIcons || mode > kDetails) return;
  m_mode = mode;
  if (!m_list.m_hWnd) return;
  LONG style = m_list.GetStyle();
  ::SetWindowLongA(m_list.m_hWnd, GWL_STYLE, (style & ~LVS_TYPEMASK) | kStyles[mode]);
}

void CXDListView::SortByHeader(int position) {
  // Settled before m_sortColumn changes, or every click would look like a repeat. From column 2
  // ascending, a click on 2 gives descending, then a click on 3 gives 3 ascending.
  m_ascending = position == m_sortColumn ? !m_ascending : true;
  m_sortColumn = position;
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(kSection, "LVSrtCl", m_sortColumn);
    app->WriteProfileInt(kSection, "LVSortA", m_ascending ? 1 : 0);
  }
  Sort();
  // The sort can carry the focused row out of sight, so it is scrolled back into view.
  int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
  if (row >= 0) m_list.EnsureVisible(row, FALSE);
}

// The control reports left-button clicks on its header only.
void CXDListView::OnColumnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  SortByHeader(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
}

// Row -1 gives a null object and ends here, so callers need not check for a selection. Kinds
// without a tree node are not opened.
void CXDListView::Open(int row) {
  CFsObject* object = RowObject(row);
  if (!object || !KindHasNode(object->GetType())) return;
  CMainFrame* frame = Frame();
  if (frame && object->GetAge() == -1) {
    KqString name = object->GetName();
    frame->UpdateObject(object, FormatVarText("Could not update '<VAR_0>'", "s", name.Text() ? name.Text() : ""));
  }
  SendUpdateHint(GetDocument(), this, object, HINT_SELECT);
}

void CXDListView::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // The row is found from the cursor's present position, turned from screen into the control's
  // client points as LVM_HITTEST expects.
  LVHITTESTINFO hit = {};
  GetCursorPos(&hit.pt);
  ::ScreenToClient(m_list.m_hWnd, &hit.pt);
  int row = (int)m_list.SendMessage(LVM_HITTEST, 0, (LPARAM)&hit);
  if (row >= 0 && (hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON))) Open(row);
}

void CXDListView::OnKeyDown(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_RETURN) Open(m_list.GetSelectedRow());
}

void CXDListView::OnListFocus(NMHDR*, LRESULT* result) {
  *result = 0;
  // The focus goes to the child control, not to the view itself, so the frame has to be told which
  // view is active for commands to reach it.
  if (CFrameWnd* frame = Frame()) frame->SetActiveView(this);
}

LRESULT CXDListView::OnContextMenu(WPARAM, LPARAM point) {
  CMenu menu;
  if (!menu.LoadMenu(kContextMenu)) return 0;
  CMenu popup;
  if (!popup.Attach(menu.GetSubMenu(0))) return 0;
  // The casts to short keep the sign: the keyboard's -1 arrives as the word 65535 and becomes -1
  // again, and points on a monitor left of the main one stay negative.
  TrackContextMenu(m_list, this, (short)LOWORD(point), (short)HIWORD(point), popup);
  return 0;
}

void CXDListView::OnSelectAll() { SelectAllItems(m_list); }
void CXDListView::OnInvertSelection() { InvertSelection(m_list); }
void CXDListView::OnUpdateHasRows(CCmdUI* ui) { ui->Enable(m_list.GetItemCount() > 0); }

// ---- drag and drop

BOOL CXDListView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  if (!CListView::CreateView(parent, id, rect)) return FALSE;
  // Without OLE the list still works, without drops.
  m_dropTarget.Register(this);
  return TRUE;
}

int CXDListView::DropRow(POINT point) const {
  LVHITTESTINFO hit = {};
  hit.pt = point;
  ::MapWindowPoints(m_hWnd, m_list.m_hWnd, &hit.pt, 1);
  int row = (int)::SendMessageA(m_list.m_hWnd, LVM_HITTEST, 0, (LPARAM)&hit);
  // A hit on the state icon does not count here, though it does for a double-click.
  return row >= 0 && (hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)) ? row : -1;
}

// The row alone drop-highlighted (none for -1), and remembered.
void CXDListView::Highlight(int row) {
  if (m_dropRow >= 0 && m_dropRow != row) m_list.SetItemState(m_dropRow, 0, LVIS_DROPHILITED);
  if (row >= 0) m_list.SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
  m_dropRow = row;
}

DWORD CXDListView::OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) {
  // The files are read once on entry, as OnDragOver runs again for each move; OnDragLeave clears
  // them.
  if (CMainFrame* frame = Frame()) frame->ReadDroppedFiles(data);
  return OnDragOver(data, keyState, point);
}

DWORD CXDListView::OnDragOver(COleDataObject* data, DWORD, POINT point) {
  int row = DropRow(point);
  Highlight(row);
  CMainFrame* frame = Frame();
  if (row < 0 || !frame) return DROPEFFECT_NONE;
  return frame->CanDrop(data, RowObject(row)) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CXDListView::OnDragLeave() {
  if (CMainFrame* frame = Frame()) frame->ClearDroppedFiles();
  Highlight(-1);
}

BOOL CXDListView::OnDrop(COleDataObject* data, DWORD, POINT point) {
  int row = DropRow(point);
  Highlight(-1);
  CMainFrame* frame = Frame();
  // The row was worked out before Highlight cleared m_dropRow, so it comes from the drop point
  // itself. Beside the rows the result is still TRUE.
  if (row >= 0 && frame) frame->Drop(data, RowObject(row));
  return TRUE;
}

void CXDListView::BeginDrag() {
  CMainFrame* frame = Frame();
  std::vector<CFsObject*> targets;
  // GetTargets falls back to the displayed container, so only an empty list, or rows without a
  // parent, gives nothing to drag.
  if (frame && GetTargets(targets) > 0) frame->DragObjects(targets, m_dragSource);
}

void CXDListView::OnBeginDrag(NMHDR*, LRESULT* result) {
  *result = 0;
  BeginDrag();
}
