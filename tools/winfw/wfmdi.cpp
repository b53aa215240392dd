// Multiple-document frames and their template.
#include "wfmdi.h"

#include "wfapp.h"

// Runs a multiple-document program: a main frame around the system's MDICLIENT window, child
// frames inside that, and a template that creates and destroys the documents they show. A command
// goes from the main frame to the active child, there to its view and then the child itself, and
// comes back to the main frame if nobody took it. When a child closes, PostNcDestroy deletes its
// view and, if that was the last one, takes the document off the template's list and deletes it.
// Code that destroys a child itself must first clear m_bAutoDelete.
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
  ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
  ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_SIZE()
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
END_MESSAGE_MAP()

namespace {

// The frame's class carries the icon of the frame's resource when there is
// one.
const char* FrameClass(UINT resourceId) {
  HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  return AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1), icon);
}

}  // namespace

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // A title set beforehand is kept; otherwise the resource's string is used, and failing that the
  // application's name.
  if (m_strTitle.IsEmpty() && !m_strTitle.LoadString(resourceId)) m_strTitle = AfxGetAppName();
  const char* name = MAKEINTRESOURCEA(resourceId);
  HINSTANCE resources = AfxGetResourceHandle();
  HMENU menu = FindResourceA(resources, name, (LPCSTR)RT_MENU) ? LoadMenuA(resources, name) : nullptr;
  // The context is held just for the span of CreateEx, since the creation messages arrive before
  // that call returns.
  m_creating = context;
  BOOL created = CreateEx(0, FrameClass(resourceId), m_strTitle, style, rectDefault, parent, (UINT_PTR)menu);
  m_creating = nullptr;
  if (!created) {
    // There is no window to destroy the menu with itself, so it is freed here.
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  if (!m_hAccelTable) m_hAccelTable = LoadAcceleratorsA(resources, name);
  return TRUE;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar) {
  int count = menuBar ? GetMenuItemCount(menuBar) : 0;
  for (int i = 0; i < count; ++i) {
    HMENU popup = GetSubMenu(menuBar, i);
    // GetMenuState gives -1 when the popup has no such command, so the first popup with Cascade is
    // taken as the Window menu.
    if (popup && GetMenuState(popup, ID_WINDOW_CASCADE, MF_BYCOMMAND) != (UINT)-1) return popup;
  }
  // Without a Cascade command the last popup but one is used, where Window usually stands before
  // Help: of 5 entries, index 3.
  return count >= 2 ? GetSubMenu(menuBar, count - 2) : nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT create, CCreateContext*) {
  CLIENTCREATESTRUCT client = {};
  client.hWindowMenu = GetWindowMenuPopup(create->hMenu);
  // The system numbers the children in the Window menu upward from this id, so command ids must
  // stay clear of the range above it.
  client.idFirstChild = WF_IDM_FIRST_MDICHILD;
  RECT area;
  GetClientRect(&area);
  m_hWndMDIClient = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL,
                                    0, 0, area.right, area.bottom, m_hWnd, (HMENU)(UINT_PTR)0xE900,
                                    AfxGetInstanceHandle(), &client);
  return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An MDI frame's default handling needs the client window's handle too; plain DefWindowProc
  // would break the menu of a maximized child and the Window menu's entries.
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  HWND active = m_hWndMDIClient ? (HWND)::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
  return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(active));
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  if (child && m_hWndMDIClient) ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)child->m_hWnd, 0);
}

// Commands go to the active child (its view, then itself) first.
BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly) {
  if (CMDIChildWnd* child = MDIGetActive())
    if (child->OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  return CFrameWnd::OnCmdMsg(id, code, ui, queryOnly);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // The system's MDI keys, such as Ctrl+F6 for the next child, are tried before the frame's own
  // accelerators.
  if (m_hWndMDIClient && TranslateMDISysAccel(m_hWndMDIClient, msg)) return TRUE;
  return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::ShowPrompt(UINT id) {
  CString text;
  if (id && text.LoadString(id)) {
    // The string may hold a second part after a line feed; "Open a file\nOpen" shows "Open a file"
    // in the status bar.
    int feed = text.Find('\n');
    if (feed >= 0) text = text.Left(feed);
  }
  SetMessageText(text);
}

LRESULT CMDIFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam), flags = HIWORD(wParam);
  // Flags of 0xFFFF with no menu handle mean the menu has closed, so the idle prompt comes back.
  // Popups and separators pass id 0 to ShowPrompt, which empties the line.
  if (flags == 0xFFFF && !lParam)
    SetMessageText(m_idlePrompt);
  else
    ShowPrompt(flags & (MF_POPUP | MF_SEPARATOR) ? 0 : id);
  return DefWindowProc(WM_MENUSELECT, wParam, lParam);
}

BOOL CMDIFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CToolBar::OnToolTipText((NMHDR*)lParam)) {
    *result = 0;
    return TRUE;
  }
  NMHDR* header = (NMHDR*)lParam;
  // Hot-item changes of other tool bars go on to the base class.
  if (header && header->code == TBN_HOTITEMCHANGE && m_topBar && header->hwndFrom == m_topBar->m_hWnd) {
    NMTBHOTITEM* hot = (NMTBHOTITEM*)lParam;
    if (hot->dwFlags & HICF_LEAVING)
      SetMessageText(m_idlePrompt);
    else
      ShowPrompt((UINT)hot->idNew);
    *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnNotify(wParam, lParam, result);
}

// The class library's printer set-up dialog, owned by the main window.
void CMDIFrameWnd::OnFilePrintSetup() {
  if (CWinApp* app = AfxGetApp()) app->DoPrintSetup();
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CString title = m_strTitle;
  CMDIChildWnd* child = MDIGetActive();
  CDocument* document = child ? child->GetActiveDocument() : nullptr;
  if (document && !document->GetTitle().IsEmpty()) title += " - " + document->GetTitle();
  CString shown;
  GetWindowText(shown);
  // This runs at idle time, again and again; the comparison avoids repainting the caption when
  // nothing changed.
  if (shown != title) SetWindowText(title);
}

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  OnUpdateFrameTitle();
  return 0;
}

void CMDIFrameWnd::ShowControlBar(CWnd* bar, BOOL show) {
  if (!bar || !bar->m_hWnd) return;
  // SW_SHOWNA shows the bar without activating it, so the focus stays where the user is working.
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  RecalcLayout();
}

// The tool bar along the top, the status bar along the foot, the client
// in between; hidden bars take no room.
void CMDIFrameWnd::RecalcLayout() {
  RECT area;
  GetClientRect(&area);
  if (m_topBar && m_topBar->m_hWnd && m_topBar->IsWindowVisible()) {
    // The bar sizes itself first, because its height is read on the next line.
    m_topBar->SendMessage(TB_AUTOSIZE);
    area.top += m_topBar->Height();
  }
  if (m_statusBar.m_hWnd && m_statusBar.IsWindowVisible()) {
    // The status bar moves itself to the frame's foot on WM_SIZE; its parts are laid out for the
    // new width after that, and its height is then taken off the area.
    m_statusBar.SendMessage(WM_SIZE, 0, 0);
    m_statusBar.Layout();
    RECT bar;
    m_statusBar.GetWindowRect(&bar);
    area.bottom -= bar.bottom - bar.top;
  }
  if (m_hWndMDIClient)
    ::MoveWindow(m_hWndMDIClient, area.left, area.top, area.right - area.left,
                 area.bottom > area.top ? area.bottom - area.top : 0, TRUE);
}

void CMDIFrameWnd::OnSize(UINT type, int, int) {
  // A minimized frame has no useful client area to divide.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

// ------------------------------------------------------------ child frames

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) {
  if (type != SIZE_MINIMIZED) RecalcLayout();
  // DefMDIChildProc must see WM_SIZE as well, since the system's MDI code keeps track of maximized
  // children by it.
  DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy));
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // The parent expected here is the main frame; the MDI client inside it becomes the window's real
  // parent below.
  m_mdiFrame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
  if (!m_mdiFrame || !m_mdiFrame->m_hWndMDIClient) return FALSE;
  CString title;
  if (!title.LoadString(resourceId)) title = "";
  m_creating = context;
  // Made by the system's MDI code inside the client: it activates the
  // child and lists it in the Window menu.
  BOOL created = CreateEx(WS_EX_MDICHILD, FrameClass(resourceId), title, style | WS_CHILD, rectDefault,
                          CWnd::FromHandle(m_mdiFrame->m_hWndMDIClient), 0);
  m_creating = nullptr;
  if (!created) return FALSE;
  if (!m_hAccelTable) m_hAccelTable = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

void CMDIChildWnd::MDIActivate() {
  if (m_mdiFrame) m_mdiFrame->MDIActivate(this);
}

// The view and the child itself; the main frame asks the application.
BOOL CMDIChildWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly) {
  if (m_activeView && m_activeView->OnCmdMsg(id, code, ui, queryOnly)) return TRUE;
  return CWnd::OnCmdMsg(id, code, ui, queryOnly);
}

CDocument* CMDIChildWnd::GetActiveDocument() const {
  CView* view = dynamic_cast<CView*>(m_activeView);
  return view ? view->GetDocument() : nullptr;
}

void CMDIChildWnd::RecalcLayout() {
  // The view fills the child; the child has no status bar of its own.
  if (m_activeView && m_activeView->m_hWnd) {
    RECT client;
    GetClientRect(&client);
    m_activeView->MoveWindow(client);
  }
}

void CMDIChildWnd::PostNcDestroy() {
  // With the flag cleared, whoever destroyed the window deletes the object, and the view and
  // document are left alone.
  if (!m_bAutoDelete) return;
  // Fetched first, as it is reached through the active view, which is cleared below.
  CDocument* document = GetActiveDocument();
  // The view leaves the document as the frame goes.
  delete m_ownView;
  m_ownView = nullptr;
  m_activeView = nullptr;
  if (document && document->GetViewCount() == 0) {
    if (auto* docs = dynamic_cast<CMultiDocTemplate*>(document->GetDocTemplate())) {
      // Off the list before it is deleted, so that the template's destructor does not meet it
      // again.
      docs->RemoveDocument(document);
      delete document;
    }
  }
  delete this;
}

// ------------------------------------------------------------ template

CMultiDocTemplate::~CMultiDocTemplate() {
  // The documents' frames first: their views leave the documents.
  while (m_docs.GetSize() > 0) {
    CDocument* document = m_docs[m_docs.GetSize() - 1];
    // Taken off first, so the loop ends even for a document without views.
    m_docs.RemoveAt(m_docs.GetSize() - 1);
    // Runs backward because destroying a frame takes its view out of this same list.
    for (int i = document->GetViewCount() - 1; i >= 0; --i) {
      CView* view = document->GetView(i);
      HWND frame = view && view->m_hWnd ? ::GetParent(view->m_hWnd) : nullptr;
      if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(frame))) {
        // Stops PostNcDestroy from deleting the child, which is deleted below, and the document,
        // which the loop still uses.
        child->m_bAutoDelete = FALSE;
        HWND client = ::GetParent(child->m_hWnd);
        // Sent to the client, and not done with DestroyWindow, so that the MDI code updates its
        // active child and the Window menu.
        if (client) ::SendMessageA(client, WM_MDIDESTROY, (WPARAM)child->m_hWnd, 0);
        delete child;
      }
    }
    delete document;
  }
}

void CMultiDocTemplate::RemoveDocument(CDocument* document) {
  for (int i = 0; i < m_docs.GetSize(); ++i)
    if (m_docs[i] == document) {
      m_docs.RemoveAt(i);
      return;
    }
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
  CDocument* document = CreateNewDocument();
  if (!document) return nullptr;
  m_docs.Add(document);
  CFrameWnd* frame = CreateNewFrame(document, AfxGetMainWnd(), WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
  // The document is loaded or started anew only once there is a frame; either failure undoes the
  // whole opening.
  if (!frame || !(path ? document->OnOpenDocument(path) : document->OnNewDocument())) {
    RemoveDocument(document);
    if (frame) {
      // Without this DestroyWindow would delete the frame through PostNcDestroy, and the delete
      // after it would be the second.
      if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->m_bAutoDelete = FALSE;
      frame->DestroyWindow();
      delete frame;
    }
    delete document;
    return nullptr;
  }
  if (path)
    document->SetPathName(path);
  else
    document->SetTitle("Untitled");
  // Comes last, so that the views make their first update from a document already filled and
  // titled.
  InitialUpdateFrame(frame, document, visible);
  return document;
}
