// The record list view.
#include "ivlistview.h"

#include <cstdio>

#include "ivframe.h"
#include "ivops.h"
#include "ivres.h"
#include "ivtree.h"

// Fills a report list from the tree item named in an update hint and keeps its column layout and
// sort order with the model. OnCreate builds the title, the list and the pixel unit for column
// widths; after that OnUpdate drives the view, saving the old layout, clearing, and handing this
// object to FillList as the IRecordList to fill. List column 0 holds the icon, so record columns
// sit one place further right, and m_attributes must stay in step with the control's column
// indexes. Each row owns the record copy in its item data, which has to be freed before the row
// goes.
BEGIN_MESSAGE_MAP(CInvtrakList, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_NOTIFY(LVN_COLUMNCLICK, kListId, OnColumnClick)
ON_NOTIFY(NM_SETFOCUS, kListId, OnListFocus)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_COMMAND(ID_COLUMN_MINIMIZE, OnMinimize)
ON_COMMAND(ID_COLUMN_RESTORE, OnRestoreDefault)
ON_COMMAND(ID_COLUMN_FIT, OnFitBest)
ON_UPDATE_COMMAND_UI(ID_COLUMN_MINIMIZE, OnUpdateMinimize)
ON_UPDATE_COMMAND_UI(ID_COLUMN_RESTORE, OnUpdateRestoreDefault)
END_MESSAGE_MAP()

CInvtrakList::~CInvtrakList() {
  if (m_font) DeleteObject(m_font);
}

// Null without a document or with one of another type; GetModel passes that on, and its callers
// test for it.
CInvtrakDoc* CInvtrakList::Doc() const { return dynamic_cast<CInvtrakDoc*>(GetDocument()); }

RecordModel* CInvtrakList::GetModel() const {
  CInvtrakDoc* doc = Doc();
  return doc ? &doc->m_model : nullptr;
}

BOOL CInvtrakList::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  // The grey of the window behind the title line.
  static HBRUSH background = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
  // The brush is made once and never deleted, since the window class keeps using it for every
  // view.
  const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), background);
  return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CInvtrakList::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  RECT none = {0, 0, 0, 0};
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, none, this, kListId))
    return -1;
  // Header dragging lets the user reorder columns, which is why SaveColumnLayout and ExportText
  // ask the control for the display order.
  m_list.SetExtendedStyle((m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP) &
                          ~(LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT));
  m_font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Arial");
  m_title.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this);
  if (m_font) m_title.SendMessage(WM_SETFONT, (WPARAM)m_font, FALSE);
  // Magenta pixels in the bitmap become transparent.
  if (m_images.Create(IDB_HWTREE, 16, 0, RGB(255, 0, 255))) m_list.SetImageList(&m_images, LVSIL_SMALL);
  HDC dc = ::GetDC(m_list.m_hWnd);
  HGDIOBJ old = SelectObject(dc, (HFONT)m_list.SendMessage(WM_GETFONT));
  SIZE size = {};
  // The unit is the width of fifty typical characters in the list's font, and column widths are
  // percentages of it. Ten characters measuring 60 pixels give 300, so a width of 20 is 60 pixels.
  // If measuring fails, the unit stays 100.
  if (GetTextExtentPoint32A(dc, "abcdeabcde", 10, &size) && size.cx > 0) m_unit = 5 * size.cx;
  SelectObject(dc, old);
  ::ReleaseDC(m_list.m_hWnd, dc);
  // Leaves the list with its icon column, which InsertColumn counts on.
  Clear();
  return 0;
}

// The title takes the top 24 pixels, with OnDraw's line on the last of them, and the list takes
// the rest. A height under 24 gives the list 0, not a negative size. The handles are tested
// because a size message can come before the children exist.
void CInvtrakList::OnSize(UINT, int cx, int cy) {
  if (m_list.m_hWnd) m_list.MoveWindow(0, 24, cx, cy > 24 ? cy - 24 : 0);
  if (m_title.m_hWnd) m_title.MoveWindow(4, 4, cx > 8 ? cx - 8 : 0, 18);
}

void CInvtrakList::OnDraw(HDC dc) {
  RECT client;
  GetClientRect(&client);
  MoveToEx(dc, 0, 23, nullptr);
  LineTo(dc, client.right, 23);
}

void CInvtrakList::OnDestroy() {
  // Done here because the list is still alive during the parent's WM_DESTROY and its item data can
  // still be read.
  FreeRows();
  CWnd::OnDestroy();
}

void CInvtrakList::FreeRows() {
  for (int row = 0, n = m_list.GetItemCount(); row < n; ++row) {
    FreeRecordData((const TFieldList*)m_list.GetItemData(row));
    // The zeroed lParam replaces the freed pointer, so no row is left pointing at released memory.
    LVITEMA info = {};
    info.mask = LVIF_PARAM;
    info.iItem = row;
    m_list.SetItem(&info);
  }
}

// ------------------------------------------------------------ IRecordList

void CInvtrakList::Clear() {
  m_list.SendMessage(WM_SETREDRAW, FALSE);
  // Must come before DeleteAllItems, after which the record copies could no longer be reached.
  FreeRows();
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.SendMessage(LVM_DELETECOLUMN, 0);
  m_attributes.clear();
  m_title.SetWindowText("");
  m_view = 0;
  m_list.InsertColumn(0, "", LVCFMT_LEFT, kIconColumnWidth);
  // The icon column's entry; attribute 0 means no attribute.
  m_attributes.push_back(0);
  m_list.SendMessage(WM_SETREDRAW, TRUE);
  m_list.Invalidate();
}

void CInvtrakList::SetTitle(int view, const char* path) {
  m_view = view;
  m_title.SetWindowText(path ? path : "");
}

int CInvtrakList::GetItemCount() { return m_list.GetItemCount(); }

void CInvtrakList::InsertColumn(int index, uint16_t attribute, bool numeric, int width, const char* title) {
  // Widths under 2 percent are raised to 2, the same width OnMinimize sets: with a unit of 300,
  // both give 6 pixels.
  int percent = width < 2 ? 2 : width;
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = numeric ? LVCFMT_RIGHT : LVCFMT_LEFT;
  column.pszText = const_cast<char*>(title ? title : "");
  column.cx = percent * m_unit / 100;
  column.iSubItem = attribute;
  // The index counts record columns only, so 1 is added to pass the icon column.
  int at = (int)m_list.SendMessage(LVM_INSERTCOLUMNA, index + 1, (LPARAM)&column);
  // The attribute goes in where the control really put the column, moving later entries along with
  // their columns.
  if (at >= 0) m_attributes.insert(m_attributes.begin() + (at <= (int)m_attributes.size() ? at : m_attributes.size()), attribute);
}

void CInvtrakList::DeleteColumn(int listIndex) {
  // If the control refuses, m_attributes stays untouched and the two remain in step.
  if (!m_list.SendMessage(LVM_DELETECOLUMN, listIndex)) return;
  if (listIndex >= 0 && listIndex < (int)m_attributes.size()) m_attributes.erase(m_attributes.begin() + listIndex);
}

int CInvtrakList::InsertItem(int icon, bool old, const TFieldList* record) {
  LVITEMA item = {};
  item.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_TEXT;
  item.iItem = m_list.GetItemCount();
  // An icon of -1 means none was given and shows image 1. An old record is drawn dimmed through
  // the cut state.
  item.iImage = icon == -1 ? 1 : icon;
  item.state = old ? LVIS_CUT : 0;
  item.stateMask = LVIS_CUT;
  item.pszText = const_cast<char*>("");
  TFieldList* copy = CopyRecordData(record);
  item.lParam = (LPARAM)copy;
  int row = m_list.InsertItem(&item);
  // No row took over the copy, so it is freed here.
  if (row < 0) FreeRecordData(copy);
  return row;
}

void CInvtrakList::SetItemText(int row, int column, const char* text) {
  LVITEMA item = {};
  // Column 0 of the caller is list column 1, after the icon.
  item.iSubItem = column + 1;
  item.pszText = const_cast<char*>(text ? text : "");
  m_list.SendMessage(LVM_SETITEMTEXTA, row, (LPARAM)&item);
}

void CInvtrakList::DeleteItem(int row) {
  if (row < 0 || row >= m_list.GetItemCount()) return;
  // Freed first, while the row can still give its pointer.
  FreeRecordData((const TFieldList*)m_list.GetItemData(row));
  m_list.DeleteItem(row);
}

const TFieldList* CInvtrakList::GetItemData(int row) { return (const TFieldList*)m_list.GetItemData(row); }

void CInvtrakList::SetItemData(int row, const TFieldList* record) {
  if (row < 0 || row >= m_list.GetItemCount()) return;
  // The old copy is freed before the new one is made, so the record passed in must not be the
  // pointer GetItemData gave for this same row.
  FreeRecordData(GetItemData(row));
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = (LPARAM)CopyRecordData(record);
  m_list.SetItem(&item);
}

bool CInvtrakList::SortItems(const TRecordKey* keys, int count) {
  // The control refuses to sort fewer than two rows; they are in order.
  if (m_list.GetItemCount() < 2) return true;
  // The context can live on the stack because SendMessage returns only when the sort is done. The
  // control hands CompareRecordItems the item data of two rows, their record copies, along with
  // this context.
  TRecordSort context = {keys, count};
  return m_list.SendMessage(LVM_SORTITEMS, (WPARAM)&context, (LPARAM)CompareRecordItems) != 0;
}

// ------------------------------------------------------------ selection

const TFieldList* CInvtrakList::GetFocusedItemData() {
  // The focused row need not be selected, so this can differ from GetSelectedItemData.
  int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
  return row >= 0 ? GetItemData(row) : nullptr;
}

bool CInvtrakList::HasSingleSelection() const { return m_list.GetSelectedCount() == 1; }

int CInvtrakList::GetSelectedIndex() const {
  // Gives -1 for several selected rows as well as for none.
  return HasSingleSelection() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
}

const TFieldList* CInvtrakList::GetSelectedItemData() {
  int row = GetSelectedIndex();
  return row >= 0 ? GetItemData(row) : nullptr;
}

CString CInvtrakList::GetTitleText() const {
  CString text;
  m_title.GetWindowText(text);
  return text;
}

uint16_t CInvtrakList::ColumnAttribute(int listIndex) const {
  // The icon column and any index out of range give 0, which callers take as no attribute.
  return listIndex >= 0 && listIndex < (int)m_attributes.size() ? m_attributes[listIndex] : 0;
}

int CInvtrakList::ColumnWidth(int listIndex) const {
  return (int)::SendMessageA(m_list.m_hWnd, LVM_GETCOLUMNWIDTH, listIndex, 0);
}

// ------------------------------------------------------------ filling

void CInvtrakList::OnUpdate(CView* sender, LPARAM hint, void* item) {
  CInvtrakDoc* doc = Doc();
  if ((hint == kHintChildrenGo || hint == kHintItemGoes) && SourceGoes(hint, item)) {
    // The layout is kept through the item while it is there; a handle of
    // a deleted item would find another item, or none (the root view).
    SaveColumnLayout();
    m_sourceTree = nullptr;
    m_sourceItem = nullptr;
  }
  if (!doc || (hint != kHintEmptyList && hint != kHintFillList)) return;
  // Widths and order are read from the live columns, so this has to come before Clear. After the
  // source item has gone, m_sourceTree is null and nothing is stored.
  SaveColumnLayout();
  Clear();
  if (hint != kHintFillList || !doc->m_model.db) return;
  CInvtrakTree* tree = dynamic_cast<CInvtrakTree*>(sender);
  if (!tree) return;
  // Remembered so that the next save files the layout under the item these rows came from.
  m_sourceTree = tree;
  m_sourceItem = item;
  uint16_t kind = 0, view = 0;
  RecordHeader(tree->GetRecord(item), &kind, &view);
  m_view = view;
  FillList(&doc->m_model, tree, item, this, doc->m_showAll);
  int rows = m_list.GetItemCount();
  // Three rows under the title "Disks" give "Disks  (3 items)", and an empty title gives "3
  // items". With no row or one, the title stays as it is.
  if (rows >= 2) {
    char title[200 + 40] = "";
    ::GetWindowTextA(m_title.m_hWnd, title, 200);
    char count[40];
    snprintf(count, sizeof count, title[0] ? "  (%ld items)" : "%ld items", (long)rows);
    m_title.SetWindowText((std::string(title) + count).c_str());
  }
}

bool CInvtrakList::SourceGoes(LPARAM hint, void* item) const {
  if (!m_sourceTree) return false;
  // A null item means the whole tree's content goes. When only the children go, the item itself
  // stays, so a list filled for that very item keeps its source.
  if (!item || (hint == kHintItemGoes && item == m_sourceItem)) return true;
  // Climbs from the source's parent to the root; meeting the item on the way means the source lies
  // below it.
  for (TTreeItem at = m_sourceTree->GetParentItem(m_sourceItem); at; at = m_sourceTree->GetParentItem(at))
    if (at == item) return true;
  return false;
}

// ------------------------------------------------------------ sorting

void CInvtrakList::OnColumnClick(NMHDR* header, LRESULT*) {
  SortByColumn(((NMLISTVIEW*)header)->iSubItem);
}

void CInvtrakList::SortByColumn(int listIndex) {
  RecordModel* model = GetModel();
  if (!model || !model->db) return;
  TViewEntry* view = model->GetView(m_view);
  if (!view) return;
  int16_t attribute = (int16_t)ColumnAttribute(listIndex);
  // The sign holds the direction: a first click on attribute 5 sorts by 5, the next by -5, the one
  // after by 5 again.
  int16_t key = !view->workingSort.empty() && view->workingSort[0] == attribute ? (int16_t)-attribute : attribute;
  view->workingSort.clear();
  // The icon column gives key 0, so a click there only clears the working sort before sorting
  // again.
  if (key) view->workingSort.push_back(key);
  SortList(model, m_view, this);
}

// ------------------------------------------------------------ column widths

int CInvtrakList::DefaultWidth(int listIndex) const {
  RecordModel* model = GetModel();
  const TAttributeEntry* a = model ? model->GetAttribute(ColumnAttribute(listIndex)) : nullptr;
  // The attribute's width is a percentage of the unit, 20 of 300 being 60 pixels; an unknown
  // attribute gives 0.
  return a ? a->width * m_unit / 100 : 0;
}

void CInvtrakList::OnMinimize() {
  // The test leaves out both the icon column and -1, the value before a column is chosen.
  if (m_menuColumn > 0) m_list.SendMessage(LVM_SETCOLUMNWIDTH, m_menuColumn, MAKELPARAM(m_unit / 50, 0));
}

void CInvtrakList::OnRestoreDefault() {
  if (m_menuColumn > 0) m_list.SendMessage(LVM_SETCOLUMNWIDTH, m_menuColumn, MAKELPARAM(DefaultWidth(m_menuColumn), 0));
}

void CInvtrakList::OnFitBest() {
  // Fits the wider of header and contents; on the last column the control fills the remaining
  // width instead.
  if (m_menuColumn > 0) m_list.SendMessage(LVM_SETCOLUMNWIDTH, m_menuColumn, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
}

void CInvtrakList::OnUpdateMinimize(CCmdUI* ui) {
  // Disabled when the column already has the width the command would set.
  ui->Enable(m_menuColumn > 0 && ColumnWidth(m_menuColumn) != m_unit / 50);
}

void CInvtrakList::OnUpdateRestoreDefault(CCmdUI* ui) {
  ui->Enable(m_menuColumn > 0 && ColumnWidth(m_menuColumn) != DefaultWidth(m_menuColumn));
}

void CInvtrakList::SaveColumnLayout() {
  RecordModel* model = GetModel();
  int columns = m_list.GetColumnCount();
  // With only the icon column, as after Clear, there is no layout to save.
  if (!model || !model->db || columns <= 1) return;
  std::vector<int> order(columns);
  // Nothing is saved unless the icon column is still shown first, because the loop below skips the
  // first place.
  if (!m_list.SendMessage(LVM_GETCOLUMNORDERARRAY, columns, (LPARAM)order.data()) || order[0] != 0) return;
  std::vector<uint16_t> pairs;
  for (int i = 1; i < columns; ++i) {
    pairs.push_back(ColumnAttribute(order[i]));
    // Pixels back to percent of the unit, the reverse of InsertColumn: 60 of 300 is stored as 20.
    // The pairs follow the display order, not the list index.
    pairs.push_back((uint16_t)(ColumnWidth(order[i]) * 100 / m_unit));
  }
  if (m_sourceTree) SaveUserColumns(model, m_sourceTree, m_sourceItem, pairs);
}

// ------------------------------------------------------------ text and hints

void CInvtrakList::ExportText(std::string* text) {
  text->clear();
  int columns = m_list.GetColumnCount();
  if (columns <= 1) return;
  std::vector<int> order(columns);
  // Text comes out in the order the user sees; if the control cannot tell it, index order serves.
  if (!m_list.SendMessage(LVM_GETCOLUMNORDERARRAY, columns, (LPARAM)order.data()))
    for (int i = 0; i < columns; ++i) order[i] = i;
  std::vector<int> shown;
  for (int i = 1; i < columns; ++i) shown.push_back(order[i]);
  // The heading and every row share this routine, with cell supplying one column's text, so each
  // line has the same separators: a tab between columns and CR LF at the end.
  auto line = [&](auto cell) {
    for (size_t i = 0; i < shown.size(); ++i) {
      *text += cell(shown[i]);
      *text += i + 1 < shown.size() ? "\t" : "\r\n";
    }
  };
  line([&](int column) { return std::string(m_list.GetColumnHeading(column)); });
  for (int row = 0, n = m_list.GetItemCount(); row < n; ++row)
    line([&](int column) { return std::string(m_list.GetItemText(row, column)); });
}

std::string CInvtrakList::HintAt(POINT screen) {
  RecordModel* model = GetModel();
  if (!model) return "";
  HWND header = (HWND)m_list.SendMessage(LVM_GETHEADER);
  HDHITTESTINFO hit = {};
  hit.pt = screen;
  ScreenToClient(header, &hit.pt);
  RECT headerRect;
  ::GetClientRect(header, &headerRect);
  // The header lies over the top of the list, so it is tested first; a point on it never gets a
  // row's hint.
  if (PtInRect(&headerRect, hit.pt)) {
    int column = (int)::SendMessageA(header, HDM_HITTEST, 0, (LPARAM)&hit);
    const TAttributeEntry* a = column > 0 ? model->GetAttribute(ColumnAttribute(column)) : nullptr;
    return a ? a->description : "";
  }
  LVHITTESTINFO row = {};
  row.pt = screen;
  ScreenToClient(m_list.m_hWnd, &row.pt);
  int index = (int)m_list.SendMessage(LVM_HITTEST, 0, (LPARAM)&row);
  // The point is on no row.
  if (index < 0) return "";
  uint16_t kind = 0, view = 0;
  // A row's hint comes from the child view named in its record's header, not from the cell under
  // the point.
  RecordHeader(GetItemData(index), &kind, &view);
  const TChildViewEntry* cv = model->GetChildView(view);
  return cv ? cv->description : "";
}

void CInvtrakList::ShowHint(POINT screen) {
  if (CMainFrame* frame = FrameOf(this)) frame->SetStatusText(HintAt(screen).c_str());
}

// ------------------------------------------------------------ focus and menus

void CInvtrakList::OnListFocus(NMHDR*, LRESULT*) {
  // Makes this the frame's active view as soon as the list inside it gets the focus.
  if (CMainFrame* frame = FrameOf(this)) frame->SetActiveView(this);
}

LRESULT CInvtrakList::OnContextMenu(WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign, since screen coordinates are negative on a monitor left of
  // or above the main one.
  POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  // A menu opened from the keyboard brings -1 instead of a point, so the mouse position is used.
  if (lParam == (LPARAM)-1) GetCursorPos(&at);
  CMainFrame* frame = FrameOf(this);
  HWND header = (HWND)m_list.SendMessage(LVM_GETHEADER);
  if ((HWND)wParam == header) {
    HDHITTESTINFO hit = {};
    hit.pt = at;
    ScreenToClient(header, &hit.pt);
    int column = (int)::SendMessageA(header, HDM_HITTEST, 0, (LPARAM)&hit);
    // The icon column and the empty part of the header get no menu, and m_menuColumn keeps its
    // earlier value.
    if (column > 0) {
      // Stored before the menu opens, as the update handlers and width commands read it.
      m_menuColumn = column;
      CMenu menu;
      if (menu.LoadMenu(IDR_COLUMNS) && frame) {
        CMenu popup;
        popup.Attach(menu.GetSubMenu(0));
        popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, frame);
      }
    }
    return 0;
  }
  // The menu works on one record, so none or several selected rows bring up nothing. The Add menu
  // is rebuilt first so that it matches the current selection when shown.
  if (HasSingleSelection() && frame) {
    frame->RebuildAddMenu();
    frame->TrackContextMenu(at);
  }
  return 0;
}
