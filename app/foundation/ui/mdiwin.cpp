// The frame, its MDI client and the document windows.
#include "mdiwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxapp.h"
#include "pxutil.h"

namespace {

// Falls back to the module of the running program when there is no application object yet.
HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : GetModuleHandleA(0);
}

// The MDI children of a client that have objects, in window order.
TMdiChild* ChildOf(HWND wnd) {
  // WS_EX_MDICHILD is tested before the cast because the static_cast checks nothing at run time.
  // An MDI child without an object also gives null, so callers need only one test.
  if (!wnd || !(GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_MDICHILD))
    return 0;
  return static_cast<TMdiChild*>(TWin::GetWin(wnd));
}

HWND NextMdiWindow(HWND wnd) {
  // Skips siblings that have no TMdiChild, so callers may use ChildOf on the result without a null
  // test. The order is the Z order, which changes when a window is activated.
  for (wnd = GetWindow(wnd, GW_HWNDNEXT); wnd && !ChildOf(wnd); wnd = GetWindow(wnd, GW_HWNDNEXT)) {
  }
  return wnd;
}

HWND FirstMdiWindow(HWND client) {
  HWND wnd = client ? GetWindow(client, GW_CHILD) : (HWND)0;
  // The topmost child window of the client may itself be one without an object; the search then
  // goes on from there. A null client gives null, which makes the callers' loops end at once.
  return wnd && !ChildOf(wnd) ? NextMdiWindow(wnd) : wnd;
}

void FillClient(HWND wnd, HDC dc) {
  RECT r;
  GetClientRect(wnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

TMdiFrame* ProgramFrame = nullptr;

TMdiChild* GetActiveMdiChild(HWND client) {
  if (!client)
    return 0;
  // WM_MDIGETACTIVE returns null when no document is open, and ChildOf passes that on as null.
  return ChildOf((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
}

// ------------------------------------------------------------------ client

TMdiClient::TMdiClient(TWin* frame, HMENU menu, int firstId)
    : TWin("MDIClient", frame, 0), prevProc(0), windowMenu(menu), firstChildId(firstId) {
  // The frame owns this object, not the window.
  autoDelete = 0;
}

TMdiClient::~TMdiClient() {
  // The old procedure is put back only while the window is still bound to this object. Once
  // prevProc is cleared or the binding is gone, ClientProc can only use DefWindowProcA.
  if (hWnd && prevProc && GetWin(hWnd) == this)
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)prevProc);
  prevProc = 0;
  TApp* app = TApp::GetApp();
  if (app && hWnd && app->GetMdiClient() == hWnd)
    app->SetMdiClient(0);
}

int TMdiClient::Create() {
  if (hWnd)
    return 1;
  // The client window adds the titles of its documents to windowMenu and numbers the documents
  // upwards from firstChildId, so that id range must stay free of other commands.
  CLIENTCREATESTRUCT ccs = {windowMenu, (UINT)firstChildId};
  HWND frame = wca.parent;
  RECT r = {0, 0, 0, 0};
  if (frame)
    GetClientRect(frame, &r);
  wca.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  wca.exStyle = WS_EX_CLIENTEDGE;
  wca.x = 0;
  wca.y = 0;
  wca.cx = r.right;
  wca.cy = r.bottom;
  wca.param = &ccs;
  int made = TWin::Create();
  // ccs lives on the stack and is needed only during creation, so the pointer to it must not
  // outlive this call.
  wca.param = 0;
  if (!made)
    return 0;
  // The window is subclassed only after it exists. ClientProc needs both the object binding and
  // prevProc to reach the system's MDI client code.
  prevProc = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)ClientProc);
  if (TApp* app = TApp::GetApp())
    app->SetMdiClient(hWnd);
  return 1;
}

LRESULT CALLBACK TMdiClient::ClientProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TMdiClient* self = static_cast<TMdiClient*>(GetWin(wnd));
  WNDPROC prev = self ? self->prevProc : (WNDPROC)0;
  if (!prev)
    return DefWindowProcA(wnd, message, wParam, lParam);
  // The application forgets the handle when the window dies, even if the object lives on. The
  // comparison keeps a handle that was registered later by another client.
  if (message == WM_DESTROY) {
    TApp* app = TApp::GetApp();
    if (app && app->GetMdiClient() == wnd)
      app->SetMdiClient(0);
  }
  // Returning 1 tells Windows that the background is done, so the client does not paint its own
  // colour over this one.
  if (message == WM_ERASEBKGND) {
    FillClient(wnd, (HDC)wParam);
    return 1;
  }
  if (message == WM_SIZE) {
    // The client still has to hear of its size, or a maximised child would
    // keep its old size and the scroll bars would not follow.
    CallWindowProcA(prev, wnd, message, wParam, lParam);
    // Fills the resized area at once instead of waiting for an erase. WS_CLIPCHILDREN keeps this
    // painting off the document windows.
    if (HDC dc = GetDC(wnd)) {
      FillClient(wnd, dc);
      ReleaseDC(wnd, dc);
    }
    return 1;
  }
  return CallWindowProcA(prev, wnd, message, wParam, lParam);
}

// ------------------------------------------------------------------- frame

TMdiFrame::TMdiFrame(int recentPos, int windowPos, int firstChild, int limit, int firstRecent,
                     const char* className, const char* title)
    : TFileWin(className, title),
      recentMenu(0),
      recentLimit(limit < 0 ? 0 : (limit > MaxRecentFiles ? (int)MaxRecentFiles : limit)),
      recentCount(0),
      firstChildId(firstChild),
      firstRecentId(firstRecent),
      client(0),
      recentMenuPos(recentPos),
      windowMenuPos(windowPos) {
  // Slots from recentCount upwards are kept null; the functions that shorten the list restore
  // this.
  memset(recent, 0, sizeof recent);
  wca.wc.lpfnWndProc = FrameProc;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
  wca.style |= WS_CLIPCHILDREN;
}

TMdiFrame::~TMdiFrame() {
  // Frees the entries without calling SaveRecentFile; saving happens in FreeRecentFiles, which
  // Closed calls while the frame still exists.
  for (int i = 0; i < recentCount; ++i) {
    free(recent[i]->data);
    delete recent[i];
    recent[i] = 0;
  }
  recentCount = 0;
  delete client;
  client = 0;
}

LRESULT CALLBACK TMdiFrame::FrameProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only this class's windows come here, so an object bound to one is a
  // frame.
  TMdiFrame* frame = static_cast<TMdiFrame*>(GetWin(wnd));
  HWND clientWnd = frame ? frame->ClientHandle() : (HWND)0;
  // DefFrameProcA takes the client handle to handle the window menu, sizing and activation of the
  // documents. The handle is null while the frame itself is still being created.
  return DefFrameProcA(wnd, clientWnd, message, wParam, lParam);
}

int TMdiFrame::Create() {
  if (!TFileWin::Create())
    return 0;
  HMENU bar = GetMenu(hWnd);
  recentMenu = bar ? GetSubMenu(bar, recentMenuPos) : (HMENU)0;
  // Position 0 means that there is no window menu, whereas recentMenuPos may be 0 for the first
  // submenu. Both are read after the window is made, because the menu bar is taken from it.
  HMENU windowMenu = bar && windowMenuPos ? GetSubMenu(bar, windowMenuPos) : (HMENU)0;
  client = new TMdiClient(this, windowMenu, firstChildId);
  client->Create();
  return hWnd != 0;
}

int TMdiFrame::QueryEnd(int ending) {
  // The first document that refuses ends the loop, and the ones behind it are not asked.
  for (HWND wnd = FirstMdiWindow(ClientHandle()); wnd; wnd = NextMdiWindow(wnd))
    if (!ChildOf(wnd)->QueryEnd(ending))
      return 0;
  return 1;
}

void TMdiFrame::CloseChildren(int mode) {
  // Mode 3 destroys each document without asking. With any other mode each one is asked, and one
  // that refuses stays open while the rest are still closed.
  HWND wnd = FirstMdiWindow(ClientHandle());
  while (wnd) {
    // The child may be gone after this.
    HWND next = NextMdiWindow(wnd);
    TMdiChild* child = ChildOf(wnd);
    if (mode == 3 || child->QueryEnd(0))
      child->Destroy();
    wnd = next;
  }
}

int TMdiFrame::Closed() {
  // A refusal also returns 1: the close request is handled, and the frame simply stays.
  if (!QueryEnd(1))
    return 1;
  FreeRecentFiles(recentCount);
  // With a limit of 0 InsertRecentFile frees what it is given and adds nothing, so documents
  // destroyed below cannot refill the list that was just saved. CloseChildren(3) asks no second
  // time, since QueryEnd has already agreed.
  recentLimit = 0;
  CloseChildren(3);
  Destroy();
  return 1;
}

int TMdiFrame::MenuInit(HMENU menu) {
  idOldHelp = HelpID();
  // Only the frame's own menu bar is updated; for any other menu 0 is returned. EnableMenuItem by
  // command then finds the items inside the submenus of the bar.
  if (!hWnd || menu != GetMenu(hWnd))
    return 0;
  TMdiChild* active = GetActiveMdiChild(ClientHandle());
  int bits = active ? active->AnySelected() : 0;
  int minimised = 0;
  // One minimised document is enough to enable arranging, so the search stops there.
  for (HWND wnd = FirstMdiWindow(ClientHandle()); wnd && !minimised; wnd = NextMdiWindow(wnd))
    minimised = ::IsIconic(wnd) != 0;
  struct {
    int id;
    int on;
  } items[] = {
      {CmSave, active != 0},
      {CmSaveAs, active != 0},
      {CmClose, active != 0},
      {CmPrint, active != 0},
      {CmCut, bits & SelCut},
      {CmDelete, bits & SelCut},
      {CmCopy, bits & SelCopy},
      {CmPaste, active && active->CanPaste()},
      {CmUndo, active && active->CanUndo()},
      {CmCascade, active != 0},
      {CmArrangeIcons, minimised},
  };
  for (auto& item : items)
    EnableMenuItem(menu, item.id, MF_BYCOMMAND | (item.on ? MF_ENABLED : MF_GRAYED));
  return 1;
}

int TMdiFrame::Command(int id, unsigned notifyCode) {
  // The range follows the current list: with firstRecentId 500 and three entries, 500 to 502 are
  // taken here and 503 goes on to the switch.
  if (id >= firstRecentId && id < firstRecentId + recentCount) {
    OpenRecentEntry(id - firstRecentId);
    return 1;
  }
  HWND clientWnd = ClientHandle();
  switch (id) {
    case CmClose:
      // WM_CLOSE goes through the document's own close handling, so it can still refuse; calling
      // Destroy here would skip that.
      if (TMdiChild* active = GetActiveMdiChild(clientWnd))
        active->SendMsg(WM_CLOSE);
      return 1;
    case CmTileHorizontal:
      SendMessageA(clientWnd, WM_MDITILE, MDITILE_HORIZONTAL, 0);
      return 1;
    case CmTileVertical:
      SendMessageA(clientWnd, WM_MDITILE, MDITILE_VERTICAL, 0);
      return 1;
    case CmCascade:
      SendMessageA(clientWnd, WM_MDICASCADE, 0, 0);
      return 1;
    case CmArrangeIcons:
      SendMessageA(clientWnd, WM_MDIICONARRANGE, 0, 0);
      return 1;
    case CmCloseAll:
      CloseChildren(0);
      return 1;
    case CmNextWindow:
      SendMessageA(clientWnd, WM_MDINEXT, 0, 0);
      return 1;
    // These belong to the program, so the active document is not offered them. The remaining
    // commands go to the document first and reach the frame's base class only when it returns 0.
    case CmExit:
    case CmNew:
    case CmOpen:
      return TFileWin::Command(id, notifyCode);
  }
  TMdiChild* active = GetActiveMdiChild(clientWnd);
  if (active && active->Command(id, notifyCode))
    return 1;
  return TFileWin::Command(id, notifyCode);
}

// ------------------------------------------------------------ recent files

int TMdiFrame::OpenRecentFile(void*, const char*) { return 0; }

void TMdiFrame::AddRecentFile(TMdiChild* child) {
  // GetPlacement(0) allocates a record, and InsertRecentFile becomes its owner. If the allocation
  // fails, the null record makes InsertRecentFile leave the list alone.
  if (child)
    InsertRecentFile(child->FileName(), child->GetPlacement(0));
}

// Hook for derived frames: FreeRecentFiles calls it with index, data and name just before the
// entry is freed, so the pointers must not be kept.
void TMdiFrame::SaveRecentFile(int, void*, const char*) {}

// Saves and removes the first count entries, which are the newest. With five entries and a count
// of 2, entries 2 to 4 move to 0 to 2, and the slots from 3 on become null.
void TMdiFrame::FreeRecentFiles(int count) {
  if (count > recentCount)
    count = recentCount;
  if (count <= 0)
    return;
  // The items must go before recentCount changes, because their command ids are worked out from
  // it.
  RemoveRecentItems();
  for (int i = 0; i < count; ++i) {
    SaveRecentFile(i, recent[i]->data, recent[i]->name);
    free(recent[i]->data);
    delete recent[i];
  }
  for (int i = count; i < recentCount; ++i)
    recent[i - count] = recent[i];
  recentCount -= count;
  for (int i = recentCount; i < MaxRecentFiles; ++i)
    recent[i] = 0;
  AppendRecentItems();
}

int TMdiFrame::SetRecentFileLimit(int n) {
  if (!hWnd)
    return 0;
  recentLimit = n < 0 ? 0 : (n > MaxRecentFiles ? (int)MaxRecentFiles : n);
  // A smaller limit drops the oldest entries at once, so that the list
  // never holds more than the limit.
  if (recentCount > recentLimit) {
    RemoveRecentItems();
    while (recentCount > recentLimit)
      DropRecentEntry(recentCount - 1);
    AppendRecentItems();
  }
  return recentLimit;
}

const char* TMdiFrame::GetRecentFileName(int commandId) const {
  int i = commandId - firstRecentId;
  // The pointer leads into the entry itself and is valid only until that entry is dropped.
  return i >= 0 && i < recentCount ? recent[i]->name : 0;
}

// The submenu shows the list as a separator followed by one item per
// entry; these two rebuild it around every change of the list.
void TMdiFrame::RemoveRecentItems() {
  if (!recentMenu || !recentCount)
    return;
  for (int i = 0; i < recentCount; ++i)
    DeleteMenu(recentMenu, firstRecentId + i, MF_BYCOMMAND);
  // With the entries gone, the separator is expected to be the last item. The list therefore has
  // to stay at the end of the submenu; an item appended after it would leave the separator behind.
  int last = GetMenuItemCount(recentMenu) - 1;
  if (last >= 0 && (GetMenuState(recentMenu, last, MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(recentMenu, last, MF_BYPOSITION);
}

void TMdiFrame::AppendRecentItems() {
  // An empty list adds nothing, not even the separator, which matches the early return in
  // RemoveRecentItems.
  if (!recentMenu || !recentCount)
    return;
  AppendMenuA(recentMenu, MF_SEPARATOR, 0, 0);
  HDC dc = GetDC(hWnd);
  SIZE size = {0, 0};
  static const char sample[] = "c:\\subdir\\quite_long_file_name.ext";
  // The pixel width of the sample path is the limit to which ShortenPath cuts each name.
  if (dc)
    GetTextExtentPoint32A(dc, sample, (int)strlen(sample), &size);
  for (int i = 0; i < recentCount; ++i) {
    char shortened[PX_PATHSIZE] = "";
    if (dc)
      ShortenPath(shortened, recent[i]->name, dc, size.cx);
    else
      lstrcpynA(shortened, recent[i]->name, sizeof shortened);
    char text[PX_PATHSIZE + 16];
    // Numbers shown start at 1 while ids start at firstRecentId + 0, so the item with key 1 opens
    // recent[0].
    snprintf(text, sizeof text, "&%d %s", i + 1, shortened);
    AppendMenuA(recentMenu, MF_STRING, firstRecentId + i, text);
  }
  if (dc)
    ReleaseDC(hWnd, dc);
}

// Changes the list only: nothing is saved and the menu is not touched. Callers remove the menu
// items before and append them again afterwards, and the index must be below recentCount.
void TMdiFrame::DropRecentEntry(int index) {
  free(recent[index]->data);
  delete recent[index];
  for (int i = index + 1; i < recentCount; ++i)
    recent[i - 1] = recent[i];
  recent[--recentCount] = 0;
}

int TMdiFrame::InsertRecentFile(const char* name, void* data) {
  // This function owns data from here on: it is either stored in an entry or freed, whatever the
  // result. The result is 1 only when a new entry was made.
  if (!name || !*name || !recentLimit || !data) {
    free(data);
    return 0;
  }
  for (int i = 0; i < recentCount; ++i) {
    // A file already listed keeps its place and only gets the new data, so the menu needs no
    // rebuilding.
    if (FileEqual(recent[i]->name, name)) {
      free(recent[i]->data);
      recent[i]->data = data;
      return 0;
    }
  }
  RecentFileEntry* entry = new RecentFileEntry;
  entry->data = data;
  lstrcpynA(entry->name, name, sizeof entry->name);
  RemoveRecentItems();
  // Makes room before the insertion. With a limit of 4 and four entries, entry 3 is dropped, 0 to
  // 2 move to 1 to 3, and the new one becomes 0. The limit is at least 1 here and at most
  // MaxRecentFiles, so the shift stays inside the array.
  while (recentCount >= recentLimit)
    DropRecentEntry(recentCount - 1);
  for (int i = recentCount; i > 0; --i)
    recent[i] = recent[i - 1];
  recent[0] = entry;
  ++recentCount;
  AppendRecentItems();
  return 1;
}

void TMdiFrame::OpenRecentEntry(int index) {
  RecentFileEntry* entry = recent[index];
  // An entry whose file could not be opened stays in the list. After success it is removed, since
  // the file is now an open document.
  if (!OpenRecentFile(entry->data, entry->name))
    return;
  // Opening may have changed the list: the entry is found again.
  for (int i = 0; i < recentCount; ++i) {
    if (recent[i] == entry) {
      RemoveRecentItems();
      DropRecentEntry(i);
      AppendRecentItems();
      return;
    }
  }
}

// ------------------------------------------------------------------- child

TMdiChild::TMdiChild(TMdiFrame* frame, const char* className, const char* title)
    : TFileWin(className, title), client(frame ? frame->GetClient() : (TMdiClient*)0) {
  // The default procedure must be the MDI child one, or activating and maximising would not work.
  // MDI children cannot have a menu of their own, hence the null menu name.
  wca.wc.style = 0;
  wca.wc.lpfnWndProc = DefMDIChildProcA;
  wca.wc.lpszMenuName = 0;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  sysMenuPromptBase = 112;
  // Nothing else shows a document window once it is made.
  wca.style |= WS_VISIBLE;
}

TMdiChild::~TMdiChild() {}

int TMdiChild::Create() {
  if (hWnd)
    return 1;
  // The client is picked up in the constructor, so the frame must have been created before the
  // document object is constructed.
  if (!client || !client->Handle())
    return 0;
  WNDCLASSA known;
  // A second document of the same class finds it registered already; registering it again would
  // fail and stop the creation.
  if (!GetClassInfoA(wca.wc.hInstance, wca.wc.lpszClassName, &known) && !RegisterClassA(&wca.wc))
    return 0;
  MDICREATESTRUCTA create = {};
  create.szClass = wca.wc.lpszClassName;
  create.szTitle = wca.title;
  create.hOwner = wca.wc.hInstance ? wca.wc.hInstance : AppInstance();
  create.x = wca.x;
  create.y = wca.y;
  create.cx = wca.cx;
  create.cy = wca.cy;
  create.style = wca.style;
  // The client has to create the window itself, so that it gives it an id, lists it in the window
  // menu and activates it.
  HWND wnd = (HWND)client->SendMsg(WM_MDICREATE, 0, (LPARAM)&create);
  if (!wnd)
    return 0;
  LinkWindow(wnd);
  UpdatePromptWin(1);
  GetWinState();
  return 1;
}

int TMdiChild::Destroy() {
  if (!hWnd || !client)
    return 0;
  // The client destroys the window so that it can activate another document and update the window
  // menu. The object may be gone after this call, so no member is used below it.
  client->SendMsg(WM_MDIDESTROY, (WPARAM)hWnd);
  return 1;
}

int TMdiChild::Maximize() { return client ? (int)client->SendMsg(WM_MDIMAXIMIZE, (WPARAM)hWnd) : 0; }

int TMdiChild::Restore() { return client ? (int)client->SendMsg(WM_MDIRESTORE, (WPARAM)hWnd) : 0; }

int TMdiChild::Activate() {
  if (IsIconic()) {
    Restore();
    return 1;
  }
  return BringToTop();
}

int TMdiChild::Sized(TRect& rect, unsigned type) {
  TFileWin::Sized(rect, type);
  // The MDI default procedure must see the size too.
  return 0;
}

int TMdiChild::Other(TMsg& msg) {
  // In this message lParam is the window being activated and wParam the one being deactivated. The
  // first argument is therefore 1 when this document gains activation and 0 when it loses it.
  if (msg.message == WM_MDIACTIVATE)
    return MdiActivated((HWND)msg.lParam == hWnd, (HWND)msg.lParam, (HWND)msg.wParam);
  return 0;
}

int TMdiChild::MdiActivated(int, HWND, HWND) { return 0; }

void TMdiChild::GetWinRect() {
  if (!hWnd)
    return;
  RECT r;
  GetWindowRect(hWnd, &r);
  // Document positions are relative to the client area, not the screen. With that area starting at
  // 100,150 on the screen, a window at 120,180 is stored as 20,30.
  MapWindowPoints(0, client ? client->Handle() : ::GetParent(hWnd), (POINT*)&r, 2);
  normalRect = r;
}

MdiPlacement* TMdiChild::GetPlacement(MdiPlacement* record) {
  // A null record asks for a new one from malloc, which the caller must release with free. The
  // values are those last stored in normalRect and winState; the window is not measured here.
  if (!record)
    record = (MdiPlacement*)malloc(sizeof *record);
  if (!record)
    return 0;
  record->rect = normalRect;
  record->state = winState;
  return record;
}
