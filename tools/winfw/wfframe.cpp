// Frame windows and their status bar.
#include "wfframe.h"

#include "wfapp.h"
#include "wfdoc.h"
#include "wfviews.h"

// Creates frame windows, fills their client area and keeps the view between the bars. LoadFrame
// parks the creation context in a field; the create message arrives during window creation, and
// OnCreate passes that context to OnCreateClient, so the view exists before LoadFrame returns.
// InitialUpdateFrame must come after that. Commands go to the active view, then the frame, then
// the application, while menus are updated as they open and status panes and tool bar on idle. The
// status bar describes its panes in three parallel arrays that must keep equal lengths.
const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  RECT none = {0, 0, 0, 0};
  return CreateEx(0, STATUSCLASSNAMEA, "", style | WS_CHILD | SBARS_SIZEGRIP, none, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  m_ids.RemoveAll();
  m_widths.RemoveAll();
  m_ownText.RemoveAll();
  m_stretch = 0;
  HDC dc = ::GetDC(m_hWnd);
  // Texts are measured in the bar's own font; a fresh device context would use the system default
  // and give wrong widths.
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessage(WM_GETFONT));
  for (int i = 0; i < count; ++i) {
    m_ids.Add(ids[i]);
    CString text = IndicatorText(ids[i]);
    DWORD width = 80;
    if (!text.IsEmpty()) {
      SIZE size = {};
      GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
      // Eight pixels of room are added: a text 22 pixels wide gets a pane of 30.
      width = size.cx + 8;
    }
    m_widths.Add(width);
    m_ownText.Add(0);
  }
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  Layout();
  return TRUE;
}

void CStatusBar::Layout() {
  int count = m_ids.GetSize();
  if (!m_hWnd || count == 0) return;
  RECT client;
  GetClientRect(&client);
  int edges[256];
  if (count > 256) count = 256;
  // The stretching pane (pane 0 unless set) takes what the others leave
  // of the width before the grip; the last pane reaches the edge.
  int fixed = 0;
  for (int i = 0; i < count; ++i)
    if (i != m_stretch) fixed += (int)m_widths[i];
  // With a client width of 400, a scroll bar width of 17 and panes of stretch, 30 and 30, fixed is
  // 60 and stretch is 323. The right edges become 323, 353 and -1, where -1 means up to the bar's
  // end.
  int stretch = client.right - GetSystemMetrics(SM_CXVSCROLL) - fixed;
  if (stretch < 0) stretch = 0;
  int right = 0;
  for (int i = 0; i < count; ++i) {
    right += i == m_stretch ? stretch : (int)m_widths[i];
    edges[i] = i == count - 1 ? -1 : right;
  }
  SendMessage(SB_SETPARTS, count, (LPARAM)edges);
  for (int i = 0; i < count; ++i) {
    CString text;
    // Pane 0 holds the message text, panes with their own text must not be overwritten, and the
    // lock-key panes are filled on idle according to the key's state; the remaining panes get
    // their id's string.
    if (m_ids[i] && i > 0 && !m_ownText[i] && (m_ids[i] < ID_INDICATOR_CAPS || m_ids[i] > ID_INDICATOR_SCRL))
      text.LoadString(m_ids[i]);
    if (!text.IsEmpty()) SetPaneText(i, text);
  }
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= m_ids.GetSize()) return;
  m_ids[index] = id;
  m_widths[index] = width > 0 ? width : 0;
  // Marks the text as the caller's own before Layout runs, which would otherwise load the id's
  // string into the pane.
  m_ownText[index] = 1;
  if (style & SBPS_STRETCH) m_stretch = index;
  Layout();
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update) {
  if (index < 0 || index >= m_ids.GetSize()) return FALSE;
  BOOL ok = (BOOL)SendMessage(SB_SETTEXTA, index, (LPARAM)(text ? text : ""));
  if (update) UpdateWindow();
  return ok;
}

CString CStatusBar::GetPaneText(int index) const {
  if (index < 0 || index >= m_ids.GetSize()) return CString();
  // The low word of the reply is the length; the high word carries the drawing type. The buffer
  // needs one more character for the terminating null.
  int length = LOWORD(::SendMessageA(m_hWnd, SB_GETTEXTLENGTHA, index, 0));
  CString text;
  char* buffer = text.GetBuffer(length + 1);
  ::SendMessageA(m_hWnd, SB_GETTEXTA, index, (LPARAM)buffer);
  text.ReleaseBuffer(length);
  return text;
}

CString CStatusBar::IndicatorText(UINT id) {
  CString text;
  // A string resource for the id takes precedence over the built-in short names. An id with
  // neither gives an empty text, which SetIndicators turns into the 80 pixel default.
  if (!id || text.LoadString(id)) return text;
  switch (id) {
    case ID_INDICATOR_CAPS: return "CAP";
    case ID_INDICATOR_NUM: return "NUM";
    case ID_INDICATOR_SCRL: return "SCRL";
  }
  return text;
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < m_ids.GetSize(); ++i)
    if (m_ids[i] == id) return i;
  return -1;
}

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                       const char* menuName, DWORD exStyle) {
  HMENU menu = nullptr;
  // The menu is loaded before the window, so a missing menu fails the call with nothing created
  // yet.
  if (menuName && !(menu = LoadMenuA(AfxGetResourceHandle(), menuName))) return FALSE;
  if (!className)
    className = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
  if (!CreateEx(exStyle, className, title, style, rect, parent, (UINT_PTR)menu)) {
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  const char* name = MAKEINTRESOURCEA(resourceId);
  HINSTANCE resources = AfxGetResourceHandle();
  CString title;
  if (!title.LoadString(resourceId)) title = "";
  // Window creation calls OnCreate before it returns, and this field is how the context reaches
  // it. It is cleared afterwards because the context belongs to the caller and may be gone soon.
  m_creating = context;
  // Create fails on a menu name it cannot load, so the name is passed only when the resource has a
  // menu; a frame without one still loads.
  BOOL created = Create(nullptr, title, style, rectDefault, parent,
                        FindResourceA(resources, name, (LPCSTR)RT_MENU) ? name : nullptr);
  m_creating = nullptr;
  if (!created) return FALSE;
  if (!m_hAccelTable) m_hAccelTable = LoadAcceleratorsA(resources, name);
  return TRUE;
}

CFrameWnd::~CFrameWnd() {
  delete m_ownView;
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  return m_hAccelTable && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
         TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  // Returning -1 to the create message makes Windows destroy the window, so a failed client area
  // fails LoadFrame too.
  return OnCreateClient(create, m_creating) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!context || !context->m_pNewViewClass) return TRUE;
  CView* view = context->m_pNewViewClass();
  RECT client;
  GetClientRect(&client);
  // RecalcLayout looks the client pane up by this same id, so the two must agree.
  if (!view || !view->CreateView(this, 0xE900, client)) {
    delete view;
    return FALSE;
  }
  delete m_ownView;
  m_ownView = view;
  if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(view);
  SetActiveView(view);
  return TRUE;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL visible) {
  // Only the views inside this frame: the document may have others.
  if (document) {
    for (int i = 0; i < document->GetViewCount(); ++i) {
      CView* view = document->GetView(i);
      if (::IsChild(m_hWnd, view->m_hWnd)) view->OnInitialUpdate();
    }
  } else if (m_ownView) {
    m_ownView->OnInitialUpdate();
  }
  if (visible) ShowWindow(SW_SHOW);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly) {
  // The first target that handles the command ends the search, so a view can override the frame,
  // and the frame the application.
  if (m_activeView && m_activeView->OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, ui, queryOnly);
}

BOOL CFrameWnd::CreateStatusBar(const UINT* ids, int count) {
  if (!m_statusBar.m_hWnd && !m_statusBar.Create(this)) return FALSE;
  m_statusBar.SetIndicators(ids, count);
  RecalcLayout();
  return TRUE;
}

void CFrameWnd::SetMessageText(const char* text) {
  if (m_statusBar.m_hWnd) m_statusBar.SetPaneText(0, text);
}

void CFrameWnd::RecalcLayout() {
  bool topBar = m_topBar && m_topBar->m_hWnd;
  if (!m_statusBar.m_hWnd && !topBar) return;
  RECT client;
  GetClientRect(&client);
  if (topBar && (m_topBar->GetStyle() & WS_VISIBLE)) {
    // The tool bar resizes itself first, so that the height read next is the current one.
    m_topBar->SendMessage(TB_AUTOSIZE);
    client.top += m_topBar->Height();
  }
  if (m_statusBar.m_hWnd) {
    // The status control places itself at the foot on WM_SIZE.
    m_statusBar.SendMessage(WM_SIZE, 0, 0);
    m_statusBar.Layout();
    RECT bar;
    m_statusBar.GetWindowRect(&bar);
    if (m_statusBar.GetStyle() & WS_VISIBLE) client.bottom -= bar.bottom - bar.top;
  }
  // With a client height of 600, a tool bar of 28 and a status bar of 22, the pane runs from 28 to
  // 578. In a very low frame the bars can overlap, and this keeps the height from going negative.
  if (client.bottom < client.top) client.bottom = client.top;
  HWND pane = ::GetDlgItem(m_hWnd, 0xE900);
  if (!pane && m_activeView) pane = m_activeView->m_hWnd;
  if (pane) ::MoveWindow(pane, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (m_topBar && CToolBar::OnToolTipText((NMHDR*)lParam)) {
    *result = 0;
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, result);
}

void CFrameWnd::OnSize(UINT type, int, int) {
  // A minimized frame has no useful client area, so the layout is left as it was until the frame
  // is restored.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM menuHandle, LPARAM) {
  HMENU menu = (HMENU)menuHandle;
  // Counted each time: an enabling handler may put items in (a recent
  // list's entries).
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == (UINT)-1) continue;  // separators and submenus
    CCmdUI ui;
    ui.m_nID = id;
    ui.m_nIndex = i;
    ui.m_hMenu = menu;
    ui.DoUpdate(this, m_bAutoMenuEnable);
  }
  return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // Each status pane with an id shows the enabled state of that id's
  // enabling handler through SetText.
  for (int i = 1; i < m_statusBar.GetCount(); ++i) {
    UINT id = m_statusBar.GetItemID(i);
    if (!id) continue;
    // Sends a handler's result to a status pane instead of a menu item. Enable only records that a
    // handler answered, and SetText skips the immediate repaint since this runs for each pane on
    // idle.
    struct TPaneUI : CCmdUI {
      CStatusBar* bar;
      int pane;
      void Enable(BOOL) override { m_bEnableChanged = TRUE; }
      void SetCheck(int) override {}
      void SetText(const char* text) override { bar->SetPaneText(pane, text, FALSE); }
    } ui;
    ui.bar = &m_statusBar;
    ui.pane = i;
    ui.m_nID = id;
    // Automatic disabling is off here, unlike in menus: a pane without a handler simply keeps its
    // text.
    ui.DoUpdate(this, FALSE);
  }
  if (m_topBar && m_topBar->m_hWnd && m_topBar->IsWindowVisible()) m_topBar->UpdateButtons(this);
  return 0;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
  int key = ui->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : ui->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit of GetKeyState is the toggle state of a lock key; the high bit would only tell
  // whether it is held down.
  bool on = (GetKeyState(key) & 1) != 0;
  ui->Enable(on);
  // The temporary string lives until the SetText call ends, so the pointer is valid there but must
  // not be kept by SetText.
  ui->SetText(on ? (const char*)CStatusBar::IndicatorText(ui->m_nID) : "");
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  // Only the main window's end stops the message loop; other frames close without effect on the
  // application. The frame object is not deleted here, so its owner still has to do that.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
}
