// The main frame: splitter, status bar and timer, the Add and context
// menus, the item commands, the clipboard export and the exit question.
#include "ivframe.h"

#include <cstring>

#include "ivapp.h"
#include "ivattrdlg.h"
#include "ivdata.h"
#include "ivops.h"
#include "ivres.h"
#include "ivsearchdlg.h"

namespace {

// Turns menu commands, mouse moves and timer messages into work on the document's record model and
// its two views. A command that changes records finds its target through the tree's selection or
// CurrentItem, opens an operation with BeginOperation, runs a dialog or question, and hands the
// result code to EndOperation. The update handlers enable the menu entries from the same selection
// and record header. RebuildAddMenu has to run before the Add commands and the context menu work,
// since it fills the table from command to child view and loads the popup.
const char kDefaultStatus[] = "For Help, press F1";
const UINT kIndicators[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

CMainFrame* InvtrakFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The Add range runs from 5000 to 5099, one command for each slot of m_addViews, so a change of
// kAddMax moves the handler and its update handler together.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_COMMAND(ID_EXPORT_LIST, OnExportList)
ON_COMMAND_EX_RANGE(kAddFirst, kAddFirst + kAddMax - 1, OnAddItem)
ON_UPDATE_COMMAND_UI_RANGE(kAddFirst, kAddFirst + kAddMax - 1, OnUpdateAddItem)
ON_COMMAND(ID_SHOW_ITEM, OnShowItem)
ON_COMMAND(ID_EDIT_ITEM, OnEditItem)
ON_COMMAND(ID_REPLACE_ITEM, OnReplaceItem)
ON_COMMAND(ID_DELETE_ITEM, OnDeleteItem)
ON_COMMAND(ID_NEW_SEARCH, OnNewSearch)
ON_COMMAND(ID_EDIT_SEARCH, OnEditSearch)
ON_COMMAND(ID_SHOW_ALL, OnShowAll)
ON_COMMAND(ID_REFRESH, OnRefresh)
ON_COMMAND(ID_HELP_TOPICS, OnHelpTopics)
ON_COMMAND(ID_HELP_CONTEXT, OnContextHelp)
ON_UPDATE_COMMAND_UI(ID_EXPORT_LIST, OnUpdateExport)
ON_UPDATE_COMMAND_UI(ID_SHOW_ITEM, OnUpdateShowItem)
ON_UPDATE_COMMAND_UI(ID_EDIT_ITEM, OnUpdateEditItem)
ON_UPDATE_COMMAND_UI(ID_REPLACE_ITEM, OnUpdateReplaceItem)
ON_UPDATE_COMMAND_UI(ID_DELETE_ITEM, OnUpdateDeleteItem)
ON_UPDATE_COMMAND_UI(ID_NEW_SEARCH, OnUpdateNewSearch)
ON_UPDATE_COMMAND_UI(ID_EDIT_SEARCH, OnUpdateEditSearch)
ON_UPDATE_COMMAND_UI(ID_SHOW_ALL, OnUpdateShowAll)
ON_UPDATE_COMMAND_UI(ID_REFRESH, OnUpdateRefresh)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame() {
  // The frame owns both views, whether OnCreateClient allocated them itself or got the list from
  // the context's view class.
  delete m_tree;
  delete m_list;
}

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  // The splash owns itself from here on.
  CAboutDlg* splash = new CAboutDlg;
  // Deleted here only if the splash failed and never got a window; with a window it must be left
  // alone.
  if (!splash->ShowSplash(kSplashMs) && !splash->m_hWnd) delete splash;
  if (!CreateStatusBar(kIndicators, 4)) return -1;
  SetTimer(kStatusTimer, 1000);
  // The array has no initializer in the class, so this makes AddChildView answer -1 until
  // RebuildAddMenu fills it.
  for (int& view : m_addViews) view = -1;
  return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  m_doc = context ? dynamic_cast<CInvtrakDoc*>(context->m_pCurrentDoc) : nullptr;
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  RECT client;
  GetClientRect(&client);
  int width = client.right, height = client.bottom;
  m_tree = new CInvtrakTree;
  CView* made = context && context->m_pNewViewClass ? context->m_pNewViewClass() : nullptr;
  m_list = dynamic_cast<CInvtrakList*>(made);
  // A view of another class, or none, is replaced by a plain list view, because the frame's
  // commands need the CInvtrakList methods.
  if (!m_list) {
    delete made;
    m_list = new CInvtrakList;
  }
  // The list gets the remainder rather than two thirds, so no pixel is lost to rounding: a width
  // of 1000 gives 333 and 667.
  if (!m_splitter.CreateView(0, 0, m_tree, SIZE{width / 3, height}) ||
      !m_splitter.CreateView(0, 1, m_list, SIZE{width - width / 3, height}))
    return FALSE;
  // The views join the document only after both panes have been created, so a failed creation
  // leaves none of them registered by this method.
  if (m_doc) {
    m_doc->AddView(m_tree);
    m_doc->AddView(m_list);
  }
  // Commands start out on the tree, as ListActive compares the active view with the list.
  SetActiveView(m_tree);
  return TRUE;
}

void CMainFrame::RecalcLayout() {
  // The status bar has to settle first, because its height is taken off the splitter's area below.
  // Either window may still be missing here, and is then skipped.
  if (m_statusBar.m_hWnd) {
    m_statusBar.SendMessage(WM_SIZE, 0, 0);
    m_statusBar.Layout();
  }
  if (!m_splitter.m_hWnd) return;
  RECT client, bar = {};
  GetClientRect(&client);
  if (m_statusBar.m_hWnd) m_statusBar.GetWindowRect(&bar);
  // The bar's rectangle is in screen coordinates, so only its height is used. A client area of 900
  // by 600 with a bar 20 high leaves 900 by 580 and a tree 300 wide; without a bar the zeroed
  // rectangle takes nothing off.
  client.bottom -= bar.bottom - bar.top;
  // The tree keeps a third of the width.
  m_splitter.SetColumnInfo(0, client.right / 3, 0);
  m_splitter.MoveWindow(client);
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly) {
  if (CFrameWnd::OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  // The pane that is not active still takes its own commands (the list's
  // column menu), and the document its database commands.
  CView* other = m_activeView == m_list ? (CView*)m_tree : (CView*)m_list;
  if (other && other->OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  return m_doc && m_doc->OnCmdMsg(id, code, ui, queryOnly);
}

void CMainFrame::OnDestroy() {
  KillTimer(kStatusTimer);
  CWnd::OnDestroy();
}

// ------------------------------------------------------------ status

void CMainFrame::SetStatusText(const char* text) {
  // Kept as well as displayed, so that StatusText can return it; a null text counts as empty.
  m_statusText = text ? text : "";
  SetMessageText(m_statusText.c_str());
}

void CMainFrame::StatusTick() {
  std::string text;
  ComposeStatusText(PumpLevel(), &text);
  // A non-empty text means work is going on. The dots then run 1, 2, 3, 0 and round again, one
  // step a tick, to show that the program is alive.
  if (!text.empty()) {
    m_dots = m_dots >= 3 ? 0 : m_dots + 1;
    for (int i = 0; i < m_dots; ++i) text += " .";
    SetStatusText(text.c_str());
    m_ready = false;
  } else if (!m_ready) {
    SetStatusText("Ready");
    m_ready = true;
  }
}

LRESULT CMainFrame::OnTimerMessage(WPARAM wParam, LPARAM lParam) {
  // The timer's number is not checked, so another timer set on the frame would speed up the dots.
  StatusTick();
  return DefWindowProc(WM_TIMER, wParam, lParam);
}

void CMainFrame::ShowStatusFor(POINT screen) {
  RECT rect;
  if (m_tree && m_tree->m_hWnd) {
    m_tree->GetWindowRect(&rect);
    // The rectangle and the point are both in screen coordinates and need no conversion. The
    // tree's text is set here, while the list is left to show its own hint.
    if (PtInRect(&rect, screen)) {
      SetStatusText(m_tree->StatusTextAt(screen).c_str());
      return;
    }
  }
  if (m_list && m_list->m_hWnd) {
    m_list->GetWindowRect(&rect);
    if (PtInRect(&rect, screen)) {
      m_list->ShowHint(screen);
      return;
    }
  }
  SetStatusText(kDefaultStatus);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_MOUSEMOVE) {
    // The position is relative to the window the message is for, often a child, so that window's
    // handle must do the conversion. The casts to short keep the sign: with the mouse captured,
    // 0xFFFB means -5, not 65531.
    POINT at = {(short)LOWORD(msg->lParam), (short)HIWORD(msg->lParam)};
    ClientToScreen(msg->hwnd, &at);
    ShowStatusFor(at);
  }
  // The mouse move is only observed and goes on to its window as usual.
  return CFrameWnd::PreTranslateMessage(msg);
}

// ------------------------------------------------------------ closing and help

void CMainFrame::OnClose() {
  CString question;
  question.LoadString(IDS_EXIT_QUESTION);
  CQuestionDialog ask(this, "IVK - Information", question, "Exit");
  // The base class's close handling is not called, so any answer but OK simply leaves the window
  // open.
  if (ask.DoModal() != IDOK) return;
  // A running operation (a node update) keeps the window.
  if (!BeginOperation(0)) return;
  // The operation was begun just to learn whether one could be, and is ended before the window
  // goes.
  EndOperation(0);
  DestroyWindow();
}

LRESULT CMainFrame::OnHelpMessage(WPARAM, LPARAM) {
  WinHelp(IDH_MAIN_WINDOW, HELP_CONTEXT);
  return TRUE;
}

void CMainFrame::OnHelpTopics() { WinHelp(0, HELP_FINDER); }

void CMainFrame::OnContextHelp() { WinHelp(IDH_MAIN_WINDOW, HELP_CONTEXT); }

// ------------------------------------------------------------ menus

int CMainFrame::AddChildView(UINT command) const {
  // Command 5003 yields slot 3, while 4999 and 5100 are outside the range. Slots past the last
  // menu entry hold -1 too.
  if (command < kAddFirst || command >= kAddFirst + kAddMax) return -1;
  return m_addViews[command - kAddFirst];
}

void CMainFrame::RebuildAddMenu() {
  HMENU bar = GetMenu();
  // The first call finds the plain Add entry from the menu resource and remembers its submenu and
  // position.
  if (m_addPosition < 0) {
    HMENU holder = nullptr;
    int position = -1;
    if (!bar || !CMenu::FindMenuItem(bar, ID_ADD_ITEM, &holder, &position)) return;
    m_addHolder = holder;
    m_addPosition = position;
  } else {
    // Later the Add entry may be a popup, which has no command of its own, and number 5010 may be
    // found inside that popup instead. The submenu is therefore looked up by the Edit search
    // command, and the remembered position is used again, so entries before Add must not be added
    // or removed at run time.
    HMENU holder = nullptr;
    int position = -1;
    if (bar && CMenu::FindMenuItem(bar, ID_EDIT_SEARCH, &holder, &position)) m_addHolder = holder;
  }
  // One popup is created on first use and then refilled; the same handle is put into both menus.
  if (!m_addMenu.m_hMenu && !m_addMenu.CreatePopupMenu()) return;
  // The popup leaves both menus before its entries go, so that neither
  // destroys it.
  CMenu holder;
  holder.Attach(m_addHolder);
  holder.RemoveMenu(m_addPosition, MF_BYPOSITION);
  if (m_contextPopup) ::RemoveMenu(m_contextPopup, 2, MF_BYPOSITION);
  m_addMenu.RemoveAll();
  // Cleared together with the entries, so that a command number cannot lead to a child view of the
  // previously selected node.
  for (int& view : m_addViews) view = -1;
  m_addHasEntries = m_addGrouping = false;
  m_contextMenu.LoadMenu(IDR_CONTEXT);
  m_contextPopup = m_contextMenu.GetSubMenu(0);
  // The freshly loaded menu has its own entry at index 2, which makes room for the one inserted at
  // the end.
  if (m_contextPopup) ::RemoveMenu(m_contextPopup, 2, MF_BYPOSITION);

  int n = 0;
  RecordModel* model = m_doc ? &m_doc->m_model : nullptr;
  const TFieldList* record = m_tree ? m_tree->GetSelectedRecord() : nullptr;
  uint16_t kind = 0, view = 0;
  auto add = [&](uint16_t childView) {
    const TChildViewEntry* cv = model->GetChildView(childView);
    // The popup has room for 100; the rest are left out.
    if (!cv || n >= kAddMax) return;
    // Slot and command number must stay in step: the third entry has n = 2, command 5002 and its
    // view in m_addViews[2]. A view that is not found uses up no number.
    m_addViews[n] = childView;
    m_addMenu.AppendMenu(MF_STRING, kAddFirst + n, cv->name.c_str());
    ++n;
  };
  if (model && model->db && RecordHeader(record, &kind, &view)) {
    // Zero both starts the walk and ends it, so it is never a child view's number here.
    for (uint16_t b = model->NextChildView(view, 0); b; b = model->NextChildView(view, b)) {
      if (b == kViewSearch) continue;
      const TChildViewEntry* cv = model->GetChildView(b);
      if (!cv || cv->query.empty()) continue;
      // A query starting with 1 reads rows, so the child view itself can be added to. One starting
      // with 2 is a grouping node, whose own children are offered in its place, one level down.
      // With children A (1) and B (2), and C and D below B, the menu lists A, C and D as 5000 to
      // 5002.
      if (cv->query[0] == 1) {
        add(b);
      } else if (cv->query[0] == 2) {
        for (uint16_t g = model->NextChildView(b, 0); g; g = model->NextChildView(b, g)) add(g);
        // Tells OnAddItem to read the tree node again after an insertion.
        m_addGrouping = true;
      }
    }
  }
  m_addHasEntries = n > 0;
  // With nothing to add, a plain entry takes the popup's place, so that the position stays
  // occupied and the next call removes the right entry.
  if (m_addHasEntries) {
    holder.InsertMenu(m_addPosition, MF_BYPOSITION | MF_POPUP, (UINT_PTR)m_addMenu.m_hMenu, "&Add");
    if (m_contextPopup) ::InsertMenuA(m_contextPopup, 2, MF_BYPOSITION | MF_POPUP, (UINT_PTR)m_addMenu.m_hMenu, "Add");
  } else {
    holder.InsertMenu(m_addPosition, MF_BYPOSITION | MF_STRING, ID_ADD_ITEM, "&Add");
    if (m_contextPopup) ::InsertMenuA(m_contextPopup, 2, MF_BYPOSITION | MF_STRING, ID_ADD_ITEM, "Add");
  }
  DrawMenuBar(m_hWnd);
}

void CMainFrame::TrackContextMenu(POINT screen) {
  // There is no popup until RebuildAddMenu has run once.
  if (!m_contextPopup) return;
  CMenu popup;
  popup.Attach(m_contextPopup);
  popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// ------------------------------------------------------------ the current item

CMainFrame::TCurrent CMainFrame::CurrentItem() const {
  TCurrent c;
  if (!m_tree) return c;
  if (ListActive() && m_list) {
    int selected = m_list->GetListCtrl().GetSelectedCount();
    // Several selected rows give an empty result with a null record, whereas none selected falls
    // through to the tree's item.
    if (selected > 1) return c;
    if (selected == 1) {
      // A list row leaves item null and a tree item leaves row at -1; the edit and delete
      // functions are given both.
      c.row = m_list->GetSelectedIndex();
      c.record = m_list->GetItemData(c.row);
      return c;
    }
  }
  c.item = m_tree->GetSelectedItem();
  c.record = c.item ? m_tree->GetRecord(c.item) : nullptr;
  return c;
}

bool CMainFrame::CurrentIsSearch(const TCurrent& c) const {
  uint16_t kind = 0, view = 0;
  return RecordHeader(c.record, &kind, &view) && view == kViewSearch;
}

// A current item that is no saved search and whose child view reads rows
// (its query program starts with 1).
bool CMainFrame::CurrentEditable(const TCurrent& c) const {
  uint16_t kind = 0, view = 0;
  if (!m_doc || !m_doc->IsOpen() || !RecordHeader(c.record, &kind, &view) || view == kViewSearch) return false;
  const TChildViewEntry* cv = m_doc->m_model.GetChildView(view);
  // The empty test has to come before the first byte of the query is read.
  return cv && !cv->query.empty() && cv->query[0] == 1;
}

// Looks at the tree whichever pane is active, unlike CurrentItem.
bool CMainFrame::TreeSelectionIs(uint16_t view) const {
  uint16_t kind = 0, v = 0;
  return m_tree && RecordHeader(m_tree->GetSelectedRecord(), &kind, &v) && v == view;
}

void CMainFrame::OnUpdateExport(CCmdUI* ui) { ui->Enable(m_doc && m_doc->IsOpen()); }

// The plain entry 5010 stands in the menus only while the popup has no
// entries, and is then disabled; with eleven entries or more 5010 is the
// popup's eleventh.
void CMainFrame::OnUpdateAddItem(CCmdUI* ui) { ui->Enable(m_addHasEntries && !ListActive()); }

// Wider than the editing check: the child view's query does not matter, so grouping records can be
// shown as well, but static ones cannot.
void CMainFrame::OnUpdateShowItem(CCmdUI* ui) {
  TCurrent c = CurrentItem();
  uint16_t kind = 0, view = 0;
  ui->Enable(m_doc && m_doc->IsOpen() && RecordHeader(c.record, &kind, &view) && view != kViewSearch &&
             kind != kKindStatic);
}

void CMainFrame::OnUpdateEditItem(CCmdUI* ui) { ui->Enable(CurrentEditable(CurrentItem())); }

void CMainFrame::OnUpdateReplaceItem(CCmdUI* ui) {
  TCurrent c = CurrentItem();
  bool on = CurrentEditable(c);
  // CurrentEditable has already established the document and a readable header, so neither is
  // tested again. Replacing also needs kAttrChangeTime to be a primary attribute of the view's
  // first table.
  if (on) {
    uint16_t kind = 0, view = 0;
    RecordHeader(c.record, &kind, &view);
    on = m_doc->m_model.IsPrimaryAttribute(m_doc->m_model.QueryTable(view, 0), kAttrChangeTime);
  }
  ui->Enable(on);
}

void CMainFrame::OnUpdateDeleteItem(CCmdUI* ui) {
  TCurrent c = CurrentItem();
  // A saved search can be deleted only from the tree, since OnDeleteItem needs its tree item to
  // call DeleteSearch.
  ui->Enable(CurrentEditable(c) || (CurrentIsSearch(c) && !ListActive() && m_doc && m_doc->IsOpen()));
}

void CMainFrame::OnUpdateNewSearch(CCmdUI* ui) {
  uint16_t kind = 0, view = 0;
  // View 22 qualifies only with a row record, the search root with a record of whatever kind.
  bool on = m_doc && m_doc->IsOpen() && m_tree && RecordHeader(m_tree->GetSelectedRecord(), &kind, &view) &&
            (view == kViewSearchRoot || (view == 22 && kind == kKindRow));
  ui->Enable(on);
}

void CMainFrame::OnUpdateEditSearch(CCmdUI* ui) { ui->Enable(m_doc && m_doc->IsOpen() && TreeSelectionIs(kViewSearch)); }

void CMainFrame::OnUpdateShowAll(CCmdUI* ui) {
  ui->Enable(m_doc && m_doc->IsOpen());
  ui->SetCheck(m_doc && m_doc->m_showAll ? 1 : 0);
}

void CMainFrame::OnUpdateRefresh(CCmdUI* ui) { ui->Enable(m_tree && m_tree->GetSelectedItem() != nullptr); }

// ------------------------------------------------------------ item commands

void CMainFrame::OnAddItem(UINT command) {
  TTreeItem item = m_tree ? m_tree->GetSelectedItem() : nullptr;
  int childView = AddChildView(command);
  // BeginOperation stands last in the condition, so no early return can leave an operation open.
  // The other commands keep the same order.
  if (!m_doc || !item || childView < 0 || ListActive() || !BeginOperation(0)) return;
  RecordModel* model = &m_doc->m_model;
  // The values the child view's conditions take from above come from the
  // nearest database row, as its rows are read.
  CEditAttribsDlg dialog(ParentRecord(m_tree, item), model, kAttrModeAdd, childView, this);
  long rc = 0;
  // Leaving the dialog without OK inserts nothing, and the dialog's own failure code goes to
  // EndOperation.
  if (dialog.DoModal() == IDOK)
    rc = InsertRecord(model, m_tree, item, dialog.ChildView(), dialog.NewRecord());
  else
    rc = dialog.Failure();
  EndOperation(rc);
  // Rows below a grouping node show only once it is read again.
  if (m_addGrouping) m_doc->UpdateAllViews(nullptr, kHintReload, item);
}

// Serves showing, editing and replacing, which differ in the mode given to the dialog and in the
// function run after OK. In show mode OK writes nothing and the code stays 0.
void CMainFrame::EditCurrent(int mode) {
  TCurrent c = CurrentItem();
  uint16_t kind = 0, view = 0;
  if (!m_doc || !RecordHeader(c.record, &kind, &view) || !BeginOperation(0)) return;
  RecordModel* model = &m_doc->m_model;
  CEditAttribsDlg dialog(c.record, model, mode, 0, this);
  long rc = 0;
  if (dialog.DoModal() != IDOK)
    rc = dialog.Failure();
  else if (mode == kAttrModeEdit)
    rc = UpdateRecord(model, m_tree, c.item, dialog.ChildView(), m_list, c.row, dialog.NewRecord());
  else if (mode == kAttrModeReplace)
    rc = ReplaceRecord(model, m_tree, c.item, dialog.ChildView(), m_list, c.row, dialog.NewRecord());
  EndOperation(rc);
}

void CMainFrame::OnShowItem() { EditCurrent(kAttrModeShow); }
void CMainFrame::OnEditItem() { EditCurrent(kAttrModeEdit); }
void CMainFrame::OnReplaceItem() { EditCurrent(kAttrModeReplace); }

void CMainFrame::OnDeleteItem() {
  TCurrent c = CurrentItem();
  uint16_t kind = 0, view = 0;
  if (!m_doc || !RecordHeader(c.record, &kind, &view) || !BeginOperation(0)) return;
  RecordModel* model = &m_doc->m_model;
  long rc = 0;
  // The current item was read above and must be, because the tree has no selection to report after
  // this.
  if (c.item) m_tree->GetTreeCtrl().SelectItem(nullptr);
  // A saved search is deleted without a question. Other items ask first, with Cancel as the
  // default button.
  if (view == kViewSearch && c.item) {
    rc = DeleteSearch(model, m_tree, c.item);
  } else {
    const TViewEntry* v = model->GetView(view);
    const char* question =
        v && !v->children.empty()
            ? "Please confirm that you want to permanently delete the selected item.\n\nWarning! Before deleting the "
              "selected item be sure to delete the items \nbelow it."
            : "Please confirm that you want to permanently delete the selected item";
    if (MessageBox(question, GetAppTitle(), MB_OKCANCEL | MB_DEFBUTTON2) == IDOK)
      rc = DeleteRecord(model, m_tree, c.item, m_list, c.row);
  }
  EndOperation(rc);
}

void CMainFrame::OnNewSearch() {
  TTreeItem item = m_tree ? m_tree->GetSelectedItem() : nullptr;
  if (!m_doc || !item || !BeginOperation(0)) return;
  RecordModel* model = &m_doc->m_model;
  CSearchDlg dialog(m_tree->GetRecord(item), model, true, this);
  long rc = 0;
  TTreeItem added = nullptr;
  if (dialog.DoModal() == IDOK) {
    // The new tree item comes back through the last argument and stays null if the dialog is left
    // or no item is made.
    rc = AddSearch(model, m_tree, dialog.ResultView(), dialog.SearchName().c_str(), dialog.ConditionText().c_str(),
                   &added);
    if (rc < 0) SetErrorText("An error occurred during the search %s", dialog.SearchName().c_str());
  }
  EndOperation(rc);
  // The views are told in either case, with the selected parent standing in when there is no new
  // item.
  m_doc->UpdateAllViews(nullptr, kHintSearchAdded, added ? added : item);
}

void CMainFrame::OnEditSearch() {
  TTreeItem item = m_tree ? m_tree->GetSelectedItem() : nullptr;
  if (!m_doc || !item || !BeginOperation(kOpNested)) return;
  RecordModel* model = &m_doc->m_model;
  CSearchDlg dialog(m_tree->GetRecord(item), model, false, this);
  long rc = 0;
  if (dialog.DoModal() == IDOK)
    rc = UpdateSearch(model, m_tree, item, dialog.ResultView(), dialog.SearchName().c_str(),
                      dialog.ConditionText().c_str());
  EndOperation(rc);
  // Sent after a cancelled dialog too, so the node is read again regardless of the outcome.
  m_doc->UpdateAllViews(nullptr, kHintReload, item);
}

void CMainFrame::OnShowAll() {
  if (!m_doc) return;
  // The flag changes before the views are told, so they find the new value when they handle the
  // hint.
  m_doc->m_showAll = !m_doc->m_showAll;
  m_doc->UpdateAllViews(nullptr, kHintShowAll, m_tree ? m_tree->GetSelectedItem() : nullptr);
}

void CMainFrame::OnRefresh() {
  if (m_doc && m_tree && m_tree->GetSelectedItem())
    m_doc->UpdateAllViews(nullptr, kHintReload, m_tree->GetSelectedItem());
}

// ------------------------------------------------------------ export

void CMainFrame::OnExportList() {
  if (!m_list) return;
  std::string text;
  m_list->ExportText(&text);
  // An empty list is exported as a single space, so the clipboard still receives some text.
  if (text.empty()) text = " ";
  if (!OpenClipboard(m_hWnd)) return;
  // Must follow a successful OpenClipboard; it also makes the frame the clipboard's owner.
  EmptyClipboard();
  // SetClipboardData requires movable memory, and CF_TEXT ends with a zero byte: "abc" takes four
  // bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, text.size() + 1);
  bool handed = false;
  if (block) {
    if (char* place = (char*)GlobalLock(block)) {
      memcpy(place, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      // Once this succeeds the block belongs to the system and must not be freed, hence the flag.
      // It has to be unlocked before being handed over.
      handed = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    if (!handed) GlobalFree(block);
  }
  if (!handed) MessageBox("Unable to set Clipboard data", GetAppTitle(), MB_OK | MB_ICONEXCLAMATION);
  CloseClipboard();
}
