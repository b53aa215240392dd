// The message window: adding, merging and linking items, the tree, the
// message files and the views of an item.
#include "msgwin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cfwin.h"
#include "edithooks.h"
#include "filedlg.h"
#include "msgdlg.h"
#include "propaccess.h"
#include "printjob.h"
#include "pxtrace.h"
#include "viewwin.h"

// Keeps the messages in a doubly linked list that the window owns and mirrors the shown ones in a
// tree whose entries point back at the items. Transmission events, user messages and loaded files
// are turned into items and pass through Link, which places them in the list, finds their
// transmission node, counts errors and inserts the tree entry. Selecting an entry sets the current
// item, on which the view, solve, copy and menu commands act. Names live in a shared pool and
// lastItems holds raw pointers per channel, so clearing must take the tree, the items and the pool
// together.
TMsgWin* MessageWindow = nullptr;

namespace {

TMsgWinHost DefaultHost;
// Points at the default host until SetHost supplies another. The pointer is not owned, so a host
// must be taken out with SetHost(nullptr) before it is destroyed.
TMsgWinHost* CurrentHost = &DefaultHost;

// Stands in for a missing source name, so that errors without a file can still be compared and
// merged in AddTransmissionEvent.
const char kUnnamed[] = "unnamed command file";
const char kLastUsed[] = "LastUsed.msg";

// Ignores case, and a null path matches nothing, not even another null.
bool SamePath(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

bool EndsWith(const std::string& path, const char* extension) {
  size_t n = strlen(extension);
  return path.size() >= n && lstrcmpiA(path.c_str() + path.size() - n, extension) == 0;
}

}  // namespace

// ------------------------------------------------------------ host

std::string TMsgWinHost::MessageDirectory() {
  char path[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof path, path);
  return path;
}

// Closed channels carry negative numbers, so they fail the first test and are never looked up.
int TMsgWinHost::IsChannelOpen(int channel) { return channel > 0 && TEditHooks::ChannelMdiWindow(channel) != nullptr; }

// Returning 0 makes ViewOutput tell the user that the message is no longer in the output window.
int TMsgWinHost::ShowOutputLine(int, int) { return 0; }

void TMsgWinHost::ReportError(int code, const char* path) { ReportFileError(code, path); }

void TMsgWin::SetHost(TMsgWinHost* host) { CurrentHost = host ? host : &DefaultHost; }
TMsgWinHost& TMsgWin::Host() { return *CurrentHost; }

// ------------------------------------------------------------ options

void MsgWinDefaults(MsgWinOptions& options) {
  // Clears the whole record, including the window rectangle and the last file, before the fields
  // that differ from zero are set.
  memset(&options, 0, sizeof options);
  // 63 is 1 + 2 + 4 + 8 + 16 + 32, all six item kinds.
  options.shownKinds = 63;
  options.attributes = MsgShowType | MsgShowLine | MsgShowCause;
  // -1 marks that no placement was stored; Create then places the window by the size of the client
  // area.
  options.windowState = -1;
  options.viewTarget = TMsgWin::TargetOutput;
  options.saveAsText = 0;
  options.openAtStart = 1;
  options.warnClearing = 0;
  options.warnClosing = 0;
  options.restoreMessages = 1;
  options.mergeErrors = 1;
}

void LoadMsgWinOptions(MsgWinOptions& options) {
  // The defaults go in first so that fields which the read leaves alone still have usable values;
  // its result is not looked at.
  MsgWinDefaults(options);
  TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
  // The record comes from storage as raw bytes, so the path is terminated here before string
  // functions use it.
  options.lastFile[sizeof options.lastFile - 1] = 0;
}

// ------------------------------------------------------------ tree

TMsgTree::TMsgTree(TMsgWin* win)
    : TTreeView(win, Id,
                WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                    TVS_DISABLEDRAGDROP),
      owner(win) {}

// A tree view does not free the image list set with SetImageList, so its owner has to.
TMsgTree::~TMsgTree() {
  if (images) ImageList_Destroy(images);
}

int TMsgTree::Create() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  RECT area = {0, 0, 100, 100};
  if (owner && owner->Handle()) GetClientRect(owner->Handle(), &area);
  wca.x = 0;
  wca.y = 0;
  wca.cx = area.right;
  wca.cy = area.bottom;
  if (!TControl::Create()) return 0;
  images = ImageList_Create(16, 14, ILC_COLOR8 | ILC_MASK, IconCount, 0);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (int i = 0; i < IconCount; ++i) {
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(FirstIcon + i));
    // Without the picture the index must still exist.
    if (!bitmap) bitmap = CreateBitmap(16, 14, 1, 1, nullptr);
    // The entry's index must equal the number that Icon() returns, so the bitmaps are added
    // strictly in resource order. Magenta becomes transparent. The list keeps a copy, so the
    // bitmap can be deleted at once.
    ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
  }
  SetImageList(images, TVSIL_NORMAL);
  return 1;
}

// The pointer is the one InsertIntoTree stored as the entry's lParam. It is valid because tree
// entries are deleted before their items.
TMsgItem* TMsgTree::ItemOf(HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  if (!GetItem(&tv)) return nullptr;
  return (TMsgItem*)tv.lParam;
}

// Returning 1 marks the key as handled. Return runs the default action, Space toggles the solved
// mark, and Shift+F10 asks for the context menu without a mouse position, which makes ContextMenu
// place it by the current item.
int TMsgTree::Key(TMsg& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    owner->DefaultAction();
    return 1;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE) {
    owner->Command(TMsgWin::CmMarkSolved, 0);
    return 1;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
    owner->PostMsg(WM_COMMAND, TMsgWin::CmContextMenu, 0);
    return 1;
  }
  // The tree's own Space would beep.
  if (msg.message == WM_CHAR && (msg.wParam == ' ' || msg.wParam == '\r')) return 1;
  return 0;
}

int TMsgTree::Mouse(unsigned message, TPoint p, unsigned) {
  if (message != WM_RBUTTONDOWN) return 0;
  TVHITTESTINFO hit = {};
  hit.pt.x = p.x;
  hit.pt.y = p.y;
  HTREEITEM item = HitTest(&hit);
  // Selecting comes before the menu: the selection change sets the current item, from which
  // BuildContextMenu takes its enabled entries. A click on empty space leaves the current item as
  // it was.
  if (item) SelectItem(item);
  POINT screen = {p.x, p.y};
  ClientToScreen(hWnd, &screen);
  owner->ContextMenu(&screen);
  return 1;
}

// ------------------------------------------------------------ window

TMsgWin::TMsgWin(TMdiFrame* frame) : TMdiWin(frame, "QvMsgWin", "Message") {
  kind = KindMessage;
  TMsgItem::Use24Hour = TMsgItem::ReadUse24Hour();
  // The tree is made later, in Create, so this only fills the options and the items' static
  // Attributes.
  ReloadOptions();
  wca.wc.hIcon = LoadIconA(wca.wc.hInstance, MAKEINTRESOURCEA(IconId));
  MessageWindow = this;
}

// Frees the items directly instead of calling ClearMessages, which would also work on the tree,
// the modified state and the status line. The two global pointers are reset only if they still
// refer to this window.
TMsgWin::~TMsgWin() {
  if (TViewWin::fileItems == this) TViewWin::fileItems = nullptr;
  for (TMsgItem* i = head; i;) {
    TMsgItem* next = i->next;
    delete i;
    i = next;
  }
  if (menu) DestroyMenu(menu);
  if (MessageWindow == this) MessageWindow = nullptr;
}

int TMsgWin::Create() {
  if (hWnd) return 1;
  HWND client = GetClient() ? GetClient()->Handle() : nullptr;
  const RECT& r = options.window;
  // A stored placement is used only if its state is known, bit 2 is clear and the rectangle is not
  // empty. The minimised bit counts only when the host restores minimised windows.
  if (options.windowState != -1 && !(options.windowState & 2) && r.right > r.left && r.bottom > r.top) {
    wca.x = r.left;
    wca.y = r.top;
    wca.cx = r.right - r.left;
    wca.cy = r.bottom - r.top;
    if ((options.windowState & 1) && Host().RestoresMinimised()) wca.style |= WS_MINIMIZE;
  } else if (client) {
    // The upper third of the client from a quarter of its width on.
    RECT area;
    GetClientRect(client, &area);
    wca.x = area.right / 4;
    wca.y = 0;
    wca.cx = area.right - wca.x;
    wca.cy = area.bottom / 3;
  }
  wca.style |= WS_CLIPCHILDREN;
  if (!TMdiChild::Create()) return 0;
  TWin::wca.parent = hWnd;
  tree = new TMsgTree(this);
  // A tree that cannot be created is deleted and its pointer nulled, because the other methods
  // test the pointer before they use the tree.
  if (!tree->Create()) {
    delete tree;
    tree = nullptr;
    return 0;
  }
  TViewWin::fileItems = this;
  HMENU system = GetSystemMenu(hWnd, FALSE);
  if (system) InsertMenuA(system, 5, MF_BYPOSITION | MF_STRING, SysIntoCorner, "&Into corner");
  RECT area;
  GetClientRect(hWnd, &area);
  MoveWindow(tree->Handle(), 0, 0, area.right, area.bottom, TRUE);
  // Loading waits until the tree exists, since InsertIntoTree does nothing without one. A failed
  // load is reported, but the window still opens.
  if (options.restoreMessages && options.lastFile[0]) {
    int code = LoadMessages(options.lastFile);
    if (code) Host().ReportError(code, options.lastFile);
  }
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 6, currentChannel);
  ShowStatus();
  Update();
  return 1;
}

int TMsgWin::Destroy() {
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 0, 0);
  // Saving must come before ClearMessages empties the list. The path is remembered only if the
  // save succeeded and the path fits the record with its NUL; otherwise the field is emptied and
  // the next Create restores nothing.
  if (options.restoreMessages && head) {
    std::string path = Host().MessageDirectory();
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += kLastUsed;
    if (SaveMessages(path.c_str(), 0) == 0 && path.size() < sizeof options.lastFile)
      lstrcpynA(options.lastFile, path.c_str(), sizeof options.lastFile);
    else
      options.lastFile[0] = 0;
  }
  ClearMessages();
  // Placement, view target and save-as-text go back into the record; the
  // rest is the preferences' own.
  MsgWinOptions stored;
  LoadMsgWinOptions(stored);
  // The placement can be read only while the window exists, so this runs ahead of
  // TMdiWin::Destroy. Without a window the stored placement stays.
  if (hWnd) {
    GetWinRect();
    stored.window = normalRect;
    stored.windowState = winState;
  }
  stored.viewTarget = options.viewTarget;
  stored.saveAsText = options.saveAsText;
  memcpy(stored.lastFile, options.lastFile, sizeof stored.lastFile);
  TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &stored, sizeof stored);
  if (TViewWin::fileItems == this) TViewWin::fileItems = nullptr;
  return TMdiWin::Destroy();
}

int TMsgWin::Sized(TRect& rect, unsigned type) {
  TMdiWin::Sized(rect, type);
  // A minimised window has no useful client area, so the tree keeps its last size until the window
  // is restored.
  if (tree && tree->Handle() && type != SIZE_MINIMIZED) {
    RECT area;
    GetClientRect(hWnd, &area);
    MoveWindow(tree->Handle(), 0, 0, area.right, area.bottom, TRUE);
  }
  return 0;
}

int TMsgWin::IntoFocus(TWin* previous) {
  int done = TMdiWin::IntoFocus(previous);
  // Passes the focus on to the tree, so that Return, Space and Shift+F10 reach TMsgTree::Key.
  if (tree && tree->Handle()) tree->SetFocus();
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 6, currentChannel);
  ShowStatus();
  return done;
}

int TMsgWin::SysCommand(int command, TPoint p) {
  if (command == SysIntoCorner) {
    HWND client = ClientWnd();
    if (!client) return 1;
    RECT area, own;
    GetClientRect(client, &area);
    GetWindowRect(hWnd, &own);
    // Moves the window to the upper right corner: with a client 1000 wide and a window 300 wide, x
    // is 700. The window's rectangle is in screen coordinates, but only its width is used.
    // SWP_NOSIZE makes the zero size count for nothing.
    SetWindowPos(hWnd, nullptr, area.right - (own.right - own.left), 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return 1;
  }
  return TMdiWin::SysCommand(command, p);
}

int TMsgWin::Notify(int id, NMHDR* hdr, long* result) {
  if (id != TMsgTree::Id || !tree || !hdr) return TMdiWin::Notify(id, hdr, result);
  switch (hdr->code) {
    // Entries are inserted with LPSTR_TEXTCALLBACKA, so the tree asks for the text whenever it
    // draws. Changed display attributes therefore need a repaint, not new entries. The text is cut
    // to the tree's buffer.
    case TVN_GETDISPINFOA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(hdr);
      TMsgItem* item = (TMsgItem*)info->item.lParam;
      if (item && (info->item.mask & TVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0)
        item->GetText(info->item.pszText, info->item.cchTextMax);
      return 1;
    }
    // With nothing selected the new entry's lParam is 0, which makes the current item null.
    case TVN_SELCHANGEDA: {
      NMTREEVIEWA* nm = reinterpret_cast<NMTREEVIEWA*>(hdr);
      SetCurrentItem((TMsgItem*)nm->itemNew.lParam);
      return 1;
    }
    // The nonzero result stops the tree's own double-click handling; otherwise it would toggle a
    // transmission node a second time after DefaultAction.
    case NM_DBLCLK:
      DefaultAction();
      *result = 1;
      return 1;
    // The menu was already opened by TMsgTree::Mouse on the button press, so the default handling
    // is suppressed.
    case NM_RCLICK:
      *result = 1;
      return 1;
  }
  return 0;
}

// ------------------------------------------------------------ linking

int TMsgWin::ChannelIndex(int channel) const { return abs(channel); }

// Grows the table on demand, with 16 spare slots. The result refers into the vector, so it must
// not be kept across another LastOf call or a clear.
TMsgItem*& TMsgWin::LastOf(int channel) {
  size_t n = (size_t)ChannelIndex(channel);
  if (n >= lastItems.size()) lastItems.resize(n + 16, nullptr);
  return lastItems[n];
}

// Starts at the channel's last item and climbs through the enclosing nodes to the first live one
// of this channel. After a nested file has stopped, its node is closed and the climb ends at the
// outer file's node. Returns null for channel 0 and for a channel without items.
TMsgItemTrsm* TMsgWin::LiveNode(int channel) const {
  size_t n = (size_t)ChannelIndex(channel);
  if (!channel || n >= lastItems.size() || !lastItems[n]) return nullptr;
  TMsgItem* last = lastItems[n];
  TMsgItemTrsm* node = last->kind == MsgTransmission ? static_cast<TMsgItemTrsm*>(last) : last->node;
  for (; node; node = node->node)
    if (node->IsLiveTransmission() && node->channel == channel) return node;
  return nullptr;
}

// Walks back to the nearest node of a lower level. With nodes at levels 0 and 1, an item of level
// 2 hangs under the second, while a later item of level 1 passes it and finds the first. User
// messages keep level 0 and so do not hang under a node of level 0.
TMsgItemTrsm* TMsgWin::ParentNodeOf(TMsgItem* item) const {
  for (TMsgItem* i = item->prev; i; i = i->prev)
    if (i->kind == MsgTransmission && i->level < item->level) return static_cast<TMsgItemTrsm*>(i);
  return nullptr;
}

// Takes ownership; from here on the list frees the item. The caller gets a plain pointer back.
TMsgItem* TMsgWin::Link(std::unique_ptr<TMsgItem> owned, int selectAsked, int follow) {
  TMsgItem* item = owned.release();
  const bool wasEmpty = head == nullptr;
  // Read before the list changes, because tail may move below and the question is whether the user
  // was on the last message until now.
  const bool selectionOnLast = current && current == tail;
  bool appended = true;
  // This reference stays valid to the end of the update, as nothing in between calls LastOf again.
  TMsgItem*& last = LastOf(item->channel);
  if (!head) {
    // Example: channel 1 reports an error, channel 2 reports another, then channel 1 sends a
    // second one. The new item goes right behind channel 1's first error, not behind channel 2's
    // at the tail.
    head = tail = current = item;
  } else if ((item->kind == MsgStop || item->kind == MsgError || item->kind == MsgSkip) && tail &&
             tail->channel != item->channel && last) {
    // A channel's events stay together while other channels add theirs.
    item->prev = last;
    item->next = last->next;
    if (last->next) last->next->prev = item;
    last->next = item;
    if (tail == last) tail = item;
    // An item placed in the middle does not count as appended, so the selection does not jump to
    // it.
    appended = tail == item;
  } else {
    item->prev = tail;
    tail->next = item;
    tail = item;
  }
  // Set only after the previous last item has served as the insertion point.
  last = item;
  ++count;
  // ParentNodeOf follows prev, so the item must be in the list already. CountError and
  // InsertIntoTree in turn depend on the node found here.
  item->node = ParentNodeOf(item);
  if (item->kind == MsgError) CountError(item, 1);
  if (item->kind & (options.shownKinds | MsgTransmission | MsgUser)) {
    // The first item is selected in any case. Later ones are selected if appended and either the
    // caller asks for it or the selection was following the end of the list.
    bool select = wasEmpty || (appended && (selectAsked || (follow && selectionOnLast)));
    InsertIntoTree(item, select);
  }
  MarkModified();
  return item;
}

void TMsgWin::InsertIntoTree(TMsgItem* item, int select) {
  if (!tree || !tree->Handle()) return;
  TVINSERTSTRUCTA insert = {};
  insert.hParent = TVI_ROOT;
  // A node without a tree entry is passed over and the next outer one tried; if none has an entry,
  // the item goes to the root.
  for (TMsgItemTrsm* node = item->node; node; node = node->node)
    if (node->treeItem) {
      insert.hParent = node->treeItem;
      break;
    }
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.iImage = insert.item.iSelectedImage = item->Icon();
  // The tree stores the bare address, so the item must outlive its entry.
  insert.item.lParam = (LPARAM)item;
  item->treeItem = tree->Insert(&insert);
  // Done after the insertion, as an entry without children cannot be expanded.
  if (insert.hParent != TVI_ROOT) tree->Expand(insert.hParent, TVE_EXPAND);
  if (select && item->treeItem) {
    tree->SelectItem(item->treeItem);
    tree->EnsureVisible(item->treeItem);
  }
}

// Updates every enclosing node, not just the nearest. With added 0, the caller must have flipped
// solved already: an error now solved lowers unsolved by one, one now reopened raises it. With two
// errors, solving the first leaves unsolved at 1 and icon 1; solving the second brings it to 0 and
// icon 2.
void TMsgWin::CountError(TMsgItem* error, int added) {
  for (TMsgItemTrsm* node = error->node; node; node = node->node) {
    if (added) {
      ++node->errors;
      if (!error->solved) ++node->unsolved;
    } else {
      node->unsolved += error->solved ? -1 : 1;
      if (node->unsolved < 0) node->unsolved = 0;
    }
    UpdateNodeIcons(node);
  }
}

void TMsgWin::UpdateNodeIcons(TMsgItemTrsm* node) { RepaintItem(node); }

// Sets the image again because Icon() depends on the solved state or the error counts, and
// invalidates the entry so that its text is fetched anew. Items hidden by the filter have no entry
// and are left out.
void TMsgWin::RepaintItem(TMsgItem* item) {
  if (!item || !item->treeItem || !tree || !tree->Handle()) return;
  TVITEMA tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item->treeItem;
  tv.iImage = tv.iSelectedImage = item->Icon();
  tv.pszText = LPSTR_TEXTCALLBACKA;
  tree->SetItem(&tv);
  TRect rect;
  if (tree->GetItemRect(item->treeItem, &rect, 0)) InvalidateRect(tree->Handle(), &rect, TRUE);
}

void TMsgWin::MarkModified() {
  Modified(1);
  ShowStatus();
}

// ------------------------------------------------------------ adding

void TMsgWin::FillFromEvent(TMsgItem* item, const TMsgEvent& e) {
  // Serves both new items and merged errors, so it leaves the solved and closed marks, the list
  // links, the node and the tree entry untouched.
  item->channel = e.channel;
  item->level = e.level;
  item->sourceLine = e.sourceLine;
  item->sourceFile = pool.Pool(e.sourceFile && *e.sourceFile ? e.sourceFile : kUnnamed);
  item->outputLine = e.outputLine;
  // A position means something only together with a log file; without one it becomes -1, the value
  // for "cannot be located".
  item->logPosition = e.logFile && *e.logFile ? e.logPosition : -1;
  item->logFile = pool.Pool(e.logFile);
  item->time = TMsgTime::Now();
  if (item->kind == MsgError) {
    item->text = e.errorText ? e.errorText : "";
    item->cause = e.command ? e.command : "";
  }
  if (item->kind == MsgSkip) static_cast<TMsgItemSkip*>(item)->targetLine = e.targetLine;
}

// Returns 1 if the event was merged or added, and 0 if it was refused. A merge is tried first,
// then the event must fit a live transmission of its channel; a start may open a new one.
int TMsgWin::AddTransmissionEvent(const TMsgEvent& e) {
  TMsgItem* last = e.channel ? LastOf(e.channel) : nullptr;
  const char* file = e.sourceFile && *e.sourceFile ? e.sourceFile : kUnnamed;
  // A repeated error reuses the channel's last item while that is unsolved, still open and of the
  // same level, line and file. Text, cause and time are overwritten. The nodes' counts stay right
  // because no error was added.
  if (e.kind == MsgError && options.mergeErrors && last && last->kind == MsgError && !last->solved && !last->closed &&
      last->level == e.level && last->sourceLine == e.sourceLine && last->sourceFile &&
      strcmp(last->sourceFile, file) == 0) {
    FillFromEvent(last, e);
    RepaintItem(last);
    MarkModified();
    return 1;
  }
  TMsgItemTrsm* live = LiveNode(e.channel);
  switch (e.kind) {
    case MsgStart: {
      // Level 1 may open a transmission; a start at another level needs one that is running.
      if (e.level != 1 && !live) return 0;
      // A start of the same file at the top level joins the channel's running top node instead of
      // opening a second one.
      bool reuse = topNode && topNode->channel == e.channel && topNode->sourceFile &&
                   strcmp(topNode->sourceFile, file) == 0 && e.level <= 1 && topNode->IsLiveTransmission();
      if (!reuse) {
        std::unique_ptr<TMsgItem> node = NewMsgItem(MsgTransmission);
        FillFromEvent(node.get(), e);
        // The node sits one level above its items: a start of level 1 gets a node of level 0, and
        // a nested start of level 2 gets one of level 1. ParentNodeOf relies on this difference.
        node->level = e.level - 1;
        node->sourceLine = 0;
        // The node must be linked before the start item, which looks backwards for its parent.
        TMsgItem* added = Link(std::move(node), 0, 1);
        if (added->level <= 0) topNode = static_cast<TMsgItemTrsm*>(added);
      }
      break;
    }
    case MsgStop:
    case MsgError:
    case MsgSkip:
      if (!live) return 0;
      break;
    default: return 0;
  }
  std::unique_ptr<TMsgItem> item = NewMsgItem(e.kind);
  FillFromEvent(item.get(), e);
  TMsgItem* added = Link(std::move(item), 0, 1);
  if (e.kind == MsgStop) {
    // The file's node ends with its stop.
    for (TMsgItemTrsm* node = added->node; node; node = node->node)
      if (node->level == e.level - 1 && node->channel == e.channel) {
        // LiveNode passes over the node from now on: later events of the channel go to an outer
        // live node or are refused.
        node->closed = 1;
        break;
      }
  }
  return 1;
}

int TMsgWin::AddMessage(const TMessageItem& record) {
  std::unique_ptr<TMsgItem> owned = NewMsgItem(MsgUser);
  TMsgItemUser* user = static_cast<TMsgItemUser*>(owned.get());
  user->channel = record.channel;
  user->sourceLine = record.number > 0 ? record.number : 0;
  user->sourceFile = pool.Pool(record.file);
  user->name = pool.Pool(record.title);
  user->text = record.text ? record.text : "";
  user->cause = record.cause ? record.cause : "";
  // The icon kind is in bits 8 to 11: flags of 0x0300 give 3. Values outside 1 to 5 are kept, and
  // Icon and Marker handle them with defaults.
  user->iconKind = (int)((record.flags >> 8) & 15);
  user->time = TMsgTime::Now();
  // By default a message is selected if the selection stood on the last item; MsgNoFollow turns
  // that off, and MsgSelect asks for the selection outright.
  Link(std::move(owned), record.flags & MsgSelect, !(record.flags & MsgNoFollow));
  return 1;
}

void TMsgWin::SetLastErrorSolved(int channel, int solved) {
  TMsgItem* last = channel ? LastOf(channel) : nullptr;
  // Nothing happens if the state already matches, since counting the same change twice would put
  // the nodes' unsolved numbers wrong.
  if (!last || last->kind != MsgError || (last->solved != 0) == (solved != 0)) return;
  last->solved = solved;
  RepaintItem(last);
  CountError(last, 0);
}

void TMsgWin::ClearErrorItem(int channel) {
  TMsgItem* last = channel ? LastOf(channel) : nullptr;
  // The closed mark makes AddTransmissionEvent start a new item for the next error, even one on
  // the same line, and makes SetErrorCause ignore this one.
  if (last && last->kind == MsgError) last->closed = 1;
}

void TMsgWin::SetErrorCause(TMsgItem* item, const char* faultCode) {
  if (!item || item->kind != MsgError || item->solved || item->closed || !faultCode) return;
  // Appends to the text, not to the cause: "Bad value" with code E12 becomes "Bad value (E12)".
  // The documentation command later takes the code out of these parentheses.
  item->text += std::string(" (") + faultCode + ")";
  RepaintItem(item);
  if (tree && tree->Handle()) InvalidateRect(tree->Handle(), nullptr, TRUE);
}

void TMsgWin::ShiftOutputLines(int channel, int lines) {
  if (channel <= 0 || lines <= 0) return;
  for (TMsgItem* i = head; i; i = i->next) {
    if (i->channel != channel || i->outputLine < 0) continue;
    i->outputLine -= lines;
    if (i->outputLine < 0) i->outputLine = -1;
  }
}

void TMsgWin::DetachChannel(int channel, int flag) {
  if (flag || channel <= 0) return;
  for (TMsgItem* i = head; i; i = i->next)
    if (i->channel == channel) {
      // The negative number keeps the channel visible in texts but stops the item from matching an
      // open channel that gets the same number later.
      i->channel = -channel;
      // The cast is needed: a transmission node declares its own closed field, which
      // IsLiveTransmission reads, apart from the one in TMsgItem.
      if (i->kind == MsgTransmission) static_cast<TMsgItemTrsm*>(i)->closed = 1;
    }
  // A channel that never had an item may lie beyond the table. Clearing the slot keeps later
  // events from merging with or joining the old items.
  if ((size_t)channel < lastItems.size()) lastItems[channel] = nullptr;
  if (currentChannel == channel) currentChannel = 0;
}

void TMsgWin::LogFileOpened(const char* path, long length) {
  if (!path) return;
  bool hit = false;
  for (TMsgItem* i = head; i; i = i->next) {
    if (!SamePath(i->logFile, path)) continue;
    // Once one item lies beyond the file's end, it and all later items of this log lose their
    // positions. With length 500, positions 100, 700 and 300 become 100, -1 and -1.
    if (hit || i->logPosition > length) {
      hit = true;
      i->logPosition = -1;
    }
  }
  if (TCFWin* win = Host().FindCmdFileWin(path)) win->SetLoadedLength(length);
  ShowStatus();
}

// ------------------------------------------------------------ log scan

long TMsgWin::FindFirstFileItem(const char* path) {
  // Starts a walk over the items with a position in this log. The place is kept in scanItem, so
  // one walk runs at a time: FindFirstFileItem, then SetScanItemLogLine for the item found, then
  // FindNextFileItem, until -1 comes back.
  scanItem = nullptr;
  for (TMsgItem* i = head; i; i = i->next)
    if (i->logPosition != -1 && SamePath(i->logFile, path)) {
      scanItem = i;
      break;
    }
  scanResult = scanItem ? scanItem->logPosition : -1;
  return scanResult;
}

long TMsgWin::FindNextFileItem(const char* path) {
  if (!scanItem) return -1;
  TMsgItem* from = scanItem->next;
  // Reset before the search, so that a walk that finds no more items has ended and further calls
  // return -1.
  scanItem = nullptr;
  for (TMsgItem* i = from; i; i = i->next)
    if (i->logPosition != -1 && SamePath(i->logFile, path)) {
      scanItem = i;
      break;
    }
  scanResult = scanItem ? scanItem->logPosition : -1;
  return scanResult;
}

void TMsgWin::SetScanItemLogLine(int line) {
  if (scanItem) scanItem->logLine = line;
}

// ------------------------------------------------------------ files

int TMsgWin::LoadMessages(const char* path) {
  if (!path || !*path) return 46;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // Must come before the read: it empties the pool, and names pooled earlier would be left
  // dangling in the new items.
  ClearMessages();
  std::vector<std::unique_ptr<TMsgItem>> items;
  // The code is returned at the end, but the items read before an error are still shown.
  int code = ReadMessageFile(path, pool, items);
  if (tree && tree->Handle()) SendMessageA(tree->Handle(), WM_SETREDRAW, FALSE, 0);
  for (auto& item : items) {
    // A stored channel number counts as open only if that channel is open now; otherwise the item
    // is marked closed.
    if (item->channel && !Host().IsChannelOpen(item->channel)) item->channel = -item->channel;
    // Transmission nodes are not in the file, so each start gets a new one ahead of it, one level
    // higher up.
    if (item->kind == MsgStart) {
      std::unique_ptr<TMsgItem> node = NewMsgItem(MsgTransmission);
      node->channel = item->channel;
      node->level = item->level - 1;
      node->sourceFile = item->sourceFile;
      node->time = item->time;
      // Loaded transmissions are over. The cast reaches the node's own closed field, not the one
      // in TMsgItem.
      static_cast<TMsgItemTrsm*>(node.get())->closed = 1;
      Link(std::move(node), 0, 0);
    }
    Link(std::move(item), 0, 0);
  }
  if (tree && tree->Handle()) {
    SendMessageA(tree->Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree->Handle(), nullptr, TRUE);
  }
  // The channels' last items are not those of a loaded file.
  std::fill(lastItems.begin(), lastItems.end(), nullptr);
  topNode = nullptr;
  // Link has marked the window modified for every item; freshly loaded messages need no saving.
  Modified(0);
  ShowStatus();
  SetCursor(old);
  return code;
}

int TMsgWin::SaveMessages(const char* path, int asText) {
  if (!path || !*path) return MsgErrCreate;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // The text form follows the display filter, while the message file takes all kinds except
  // transmission nodes, shown or not.
  int code = asText ? WriteMessageText(path, head, options.shownKinds | MsgTransmission | MsgUser)
                    : WriteMessageFile(path, head);
  SetCursor(old);
  if (code == 0 && asText) Host().CheckChangedFiles();
  return code;
}

// Returns 1 only after a completed save; an empty list, a cancelled dialog and a write error all
// give 0. QueryEnd passes this result on, so a failed save there holds up the closing or clearing.
int TMsgWin::SaveCommand(const char* given) {
  if (!head) return 0;
  char path[MAX_PATH] = "";
  if (given) {
    lstrcpynA(path, given, sizeof path);
  } else {
    std::string directory = Host().MessageDirectory();
    snprintf(path, sizeof path, "%s\\*.msg", directory.c_str());
    if (!RunSaveDialog(path, TMdiWin::SaveMessages)) return 0;
  }
  std::string name = path;
  size_t slash = name.find_last_of("\\/");
  // The dot is looked for from the last separator on, so one in a directory name does not count:
  // "C:\my.dir\run" becomes "C:\my.dir\run.msg".
  if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos && name.size() < 256) name += ".msg";
  // The extension decides the format, in either case of letters. Any other extension keeps the
  // format used last.
  if (EndsWith(name, ".txt"))
    options.saveAsText = 1;
  else if (EndsWith(name, ".msg"))
    options.saveAsText = 0;
  int code = SaveMessages(name.c_str(), options.saveAsText);
  if (code) {
    TPxTrace::instance().Log(0x8001, "Messages not saved to '%s': error %d", name.c_str(), code);
    return 0;
  }
  Modified(0);
  ShowStatus();
  return 1;
}

void TMsgWin::ClearMessages() {
  // The tree goes first, because its entries point at the items and deleting entries can still
  // send selection notices.
  if (tree && tree->Handle()) tree->DeleteAllItems();
  for (TMsgItem* i = head; i;) {
    TMsgItem* next = i->next;
    delete i;
    i = next;
  }
  // All pointers into the list are dropped with it, the log walk's included.
  head = tail = current = scanItem = nullptr;
  topNode = nullptr;
  count = 0;
  lastItems.clear();
  // Comes after the items, whose file and user names point into the pool.
  pool.Clear();
  Modified(0);
  ShowStatus();
}

// ------------------------------------------------------------ options

void TMsgWin::ReloadOptions() {
  MsgWinOptions record;
  LoadMsgWinOptions(record);
  SetOptions(record);
}

void TMsgWin::RepaintTree() {
  // The regional setting may have changed since the last read. The texts are fetched on drawing,
  // so invalidating the tree is enough to show it.
  TMsgItem::Use24Hour = TMsgItem::ReadUse24Hour();
  if (tree && tree->Handle()) InvalidateRect(tree->Handle(), nullptr, TRUE);
}

void TMsgWin::SetOptions(const MsgWinOptions& record) {
  options = record;
  // Transmissions and user messages are always shown.
  options.shownKinds |= MsgTransmission | MsgUser;
  // The items format themselves from this static value and do not see the window's options, so it
  // has to be set before the tree is rebuilt.
  TMsgItem::Attributes = options.attributes;
  ShowTree();
}

void TMsgWin::ShowTree() {
  if (!tree || !tree->Handle()) return;
  SendMessageA(tree->Handle(), WM_SETREDRAW, FALSE, 0);
  tree->DeleteAllItems();
  // The old handles died with the entries. All are nulled before the first insertion, or
  // InsertIntoTree could take a dead one as a parent.
  for (TMsgItem* i = head; i; i = i->next) i->treeItem = nullptr;
  // List order puts each node ahead of its items, so parents have entries by the time their
  // children are inserted.
  for (TMsgItem* i = head; i; i = i->next)
    if (i->kind & options.shownKinds) InsertIntoTree(i, 0);
  if (current && current->treeItem) tree->SelectItem(current->treeItem);
  SendMessageA(tree->Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tree->Handle(), nullptr, TRUE);
  ShowStatus();
}

// Gives the same lines for printing that the text file gets, but without line ends and still in
// the ANSI code page.
std::vector<std::string> TMsgWin::TextLines() const {
  std::vector<std::string> lines;
  for (TMsgItem* i = head; i; i = i->next)
    if (i->kind & options.shownKinds) lines.push_back(i->TextLine());
  return lines;
}

// ------------------------------------------------------------ current item

void TMsgWin::SetCurrentItem(TMsgItem* item) {
  // The current channel follows the item only if its channel is open; after an item of a closed
  // channel the previous channel stays.
  current = item;
  if (item && item->channel > 0 && Host().IsChannelOpen(item->channel)) currentChannel = item->channel;
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 6, currentChannel);
  EnableFrameCommand(CmdCopy, item != nullptr);
  ShowStatus();
}

void TMsgWin::ShowStatus() {
  // An inactive window leaves the prompt line to whichever window is active.
  if (!IsActivated()) return;
  const bool logged = current && current->logFile;
  TEditHooks::MessageInfo(logged ? current->logFile : "", logged && current->logPosition != -1,
                          current && current->outputLine >= 0);
  std::string text;
  if (current && current->logFile) {
    text = current->logFile;
    text += current->logPosition == -1 ? " (cannot be located)" : "";
    if (current->outputLine < 0) text += " (not in the output window)";
  } else {
    char filter[64];
    // All four words together make 41 characters, so the buffer of 64 is enough.
    snprintf(filter, sizeof filter, "Messages shown: %s%s%s%s", (options.shownKinds & MsgStart) ? "start " : "",
             (options.shownKinds & MsgStop) ? "stop " : "", (options.shownKinds & MsgError) ? "errors " : "",
             (options.shownKinds & MsgSkip) ? "skipped" : "");
    text = filter;
  }
  TEditHooks::Prompt(text.c_str(), 0);
}

// A transmission node only opens or folds. User messages go to their source whatever the view
// target is, and without a source line nothing happens. Other items follow the target last chosen.
void TMsgWin::DefaultAction() {
  TMsgItem* item = current;
  if (!item) return;
  if (item->kind == MsgTransmission) {
    if (item->treeItem && tree) tree->Expand(item->treeItem, TVE_TOGGLE);
    return;
  }
  if (item->kind == MsgUser || options.viewTarget == TargetSource) {
    if (item->sourceLine > 0) ViewSource(item);
    return;
  }
  if (options.viewTarget == TargetLog)
    ViewLog(item);
  else
    ViewOutput(item);
}

int TMsgWin::ViewOutput(TMsgItem* item) {
  if (!item) return 0;
  // The tests run in order, so the host is asked only for an open channel and a line that is still
  // known.
  if (item->outputLine < 0 || item->channel <= 0 || !Host().ShowOutputLine(item->channel, item->outputLine)) {
    TEditHooks::Prompt("Cannot view message; it is not anymore in the output window", 1);
    return 0;
  }
  return 1;
}

// Returns 1 once the log window shows the line. An open window is reloaded if it was changed or
// holds less than the item's position; otherwise it is just brought forward.
int TMsgWin::ViewLog(TMsgItem* item) {
  if (!item || !item->logFile) return 0;
  if (item->logPosition == -1) {
    char text[MAX_PATH + 64];
    snprintf(text, sizeof text, "Cannot locate line in file '%s'.", item->logFile);
    TEditHooks::Prompt(text, 1);
    return 0;
  }
  std::string path = item->logFile;
  TCFWin* win = Host().FindCmdFileWin(path.c_str());
  if (win) {
    win->ActivateChild();
    if (win->Modified()) {
      // With a hidden frame no question can be asked, so a changed window is left alone.
      if (!Host().IsFrameVisible()) return 0;
      if (ShowMsgDlg("DELBUTDLG", hWnd, 4005, "Tellarc - Load log file", IDNO,
                     "Discard text in window and reload file '%s'?", path.c_str()) != IDYES)
        return 0;
    }
    // An unmodified window that holds the item's line already is only shown.
    if (win->Modified() || win->LoadedLength() < item->logPosition) {
      // The log grows: its lines are mapped again while it loads.
      int code = win->LoadFile(path.c_str(), nullptr, 0);
      win->Modified(0);
      // Codes 45 and 47 are let through, and the jump to the line still takes place.
      if (code && code != 45 && code != 47) {
        Host().ReportError(code, path.c_str());
        return 0;
      }
    }
  } else {
    win = Host().OpenCmdFile(path.c_str());
    if (!win) return 0;
  }
  // logLine counts from 0 and GoToLine from 1, unlike sourceLine, which is passed on as it is. It
  // is read here, after the loading, because the log scan may have just set it.
  win->GoToLine(item->logLine + 1);
  win->ActivateChild();
  return 1;
}

int TMsgWin::ViewSource(TMsgItem* item) {
  if (!item || !item->sourceFile) return 0;
  TCFWin* win = Host().FindCmdFileWin(item->sourceFile);
  if (!win) {
    if (GetFileAttributesA(item->sourceFile) == INVALID_FILE_ATTRIBUTES) return 0;
    win = Host().OpenCmdFile(item->sourceFile);
    if (!win) return 0;
  }
  if (item->sourceLine > 0) win->GoToLine(item->sourceLine);
  win->ActivateChild();
  return 1;
}

// Searches from the neighbour of the current item, or from the end concerned if there is none, and
// does not wrap around. Solved errors and errors without a tree entry are passed over.
int TMsgWin::FindError(int forward) {
  if (!(options.shownKinds & MsgError)) return 0;
  TMsgItem* from = current ? (forward ? current->next : current->prev) : (forward ? head : tail);
  for (TMsgItem* i = from; i; i = forward ? i->next : i->prev)
    if (i->kind == MsgError && !i->solved && i->treeItem) {
      if (tree) {
        tree->SelectItem(i->treeItem);
        tree->EnsureVisible(i->treeItem);
      }
      SetCurrentItem(i);
      return 1;
    }
  return 0;
}

void TMsgWin::ToggleSolved() {
  if (!current || current->kind != MsgError) return;
  // Flipped before CountError, which reads the new state to decide whether to add or subtract.
  current->solved = !current->solved;
  RepaintItem(current);
  CountError(current, 0);
  MarkModified();
}

// ------------------------------------------------------------ commands

int TMsgWin::Command(int id, unsigned notifyCode) {
  switch (id) {
    case CmSave:
    case CmSaveAs:
    case CmSaveMessages: return SaveCommand();
    case CmCopy: {
      if (!current) return 1;
      // Holds 2000 characters and the NUL; longer texts are copied cut.
      char text[2001];
      current->GetText(text, sizeof text);
      if (OpenClipboard(hWnd)) {
        EmptyClipboard();
        size_t n = strlen(text) + 1;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n);
        if (memory) {
          memcpy(GlobalLock(memory), text, n);
          GlobalUnlock(memory);
          // The clipboard owns the memory once it accepts it, so it is not freed here.
          SetClipboardData(CF_TEXT, memory);
        }
        CloseClipboard();
      }
      return 1;
    }
    case CmNextError: FindError(1); return 1;
    case CmPrevError: FindError(0); return 1;
    case CmHexConvert:
    case CmHexConvertKey: {
      DWORD value = 0;
      RunCalcDlg(value, 0, 0);
      return 1;
    }
    case CmOptions: Host().MessageOptions(); return 1;
    case CmHelp: Help(HelpContext, HELP_CONTEXT); return 1;
    case CmDocumentation:
    case CmDocumentationMenu:
    case CmDocumentationKey: {
      TMsgItem* item = current;
      if (!item || item->channel <= 0) return 1;
      // A cause starting with "@" is looked up whole. For other errors it is the command, cut at
      // the first ":" or, failing that, at the first ";": "SET:4;5" is looked up as "SET".
      if (!item->cause.empty() && item->cause[0] == '@') {
        Host().LookUpDocumentation(item->channel, item->cause.c_str(), nullptr);
      } else if (item->kind == MsgError) {
        std::string command = item->cause;
        size_t cut = command.find(':');
        if (cut == std::string::npos) cut = command.find(';');
        if (cut != std::string::npos) command.resize(cut);
        std::string fault;
        // The fault code is the text between the first "(" and the next ")": "Bad value (E12)"
        // gives "E12". Without both, it stays empty.
        size_t open = item->text.find('('), close = item->text.find(')', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) fault = item->text.substr(open + 1, close - open - 1);
        Host().LookUpDocumentation(item->channel, command.c_str(), fault.c_str());
      }
      return 1;
    }
    case CmViewSource:
      // Choosing a view also makes it the target of Return and double-click; Destroy stores it for
      // the next session.
      options.viewTarget = TargetSource;
      ViewSource(current);
      return 1;
    case CmViewOutput:
      options.viewTarget = TargetOutput;
      ViewOutput(current);
      return 1;
    case CmViewLog:
      options.viewTarget = TargetLog;
      ViewLog(current);
      return 1;
    case CmMarkSolved: ToggleSolved(); return 1;
    case CmClear:
      if (QueryEnd(2)) ClearMessages();
      return 1;
    case CmLoad: {
      // Asked before the file is chosen, since LoadMessages clears the present messages even if
      // the read then fails.
      if (!QueryEnd(2)) return 1;
      std::string directory = Host().MessageDirectory();
      char path[MAX_PATH];
      snprintf(path, sizeof path, "%s\\*.msg", directory.c_str());
      if (!ShowFileDialog(1, "Tellarc - Load messages", path, FT_MESSAGE, 0, nullptr)) return 1;
      int code = LoadMessages(path);
      if (code) Host().ReportError(code, path);
      return 1;
    }
    case CmPrint: Host().PrintMessages(); return 1;
    case CmContextMenu: ContextMenu(nullptr); return 1;
  }
  return TMdiWin::Command(id, notifyCode);
}

HMENU TMsgWin::BuildContextMenu() {
  // Built anew each time because the entries depend on the current item. Destroying the old menu
  // frees its submenu with it.
  if (menu) DestroyMenu(menu);
  menu = CreatePopupMenu();
  HMENU view = CreatePopupMenu();
  TMsgItem* item = current;
  // Matches the conditions in ViewOutput and ViewLog, so an entry is grey when its view would be
  // refused straight away.
  const bool outputOk = item && item->kind != MsgTransmission && item->outputLine >= 0 && item->channel > 0;
  const bool logOk = item && item->logFile && item->logPosition != -1;
  const bool sourceOk = item && item->sourceFile && item->sourceLine > 0;
  auto flags = [&](bool ok, int target) {
    // The check mark shows the present view target, even on an entry that is grey for this item.
    return MF_STRING | (ok ? MF_ENABLED : MF_GRAYED) | (options.viewTarget == target ? MF_CHECKED : MF_UNCHECKED);
  };
  AppendMenuA(view, flags(outputOk, TargetOutput), CmViewOutput, "&Output window");
  AppendMenuA(view, flags(logOk, TargetLog), CmViewLog, "&Log file");
  AppendMenuA(view, flags(sourceOk, TargetSource), CmViewSource, "&Source");
  AppendMenuA(menu, MF_POPUP | MF_STRING, (UINT_PTR)view, "&View message");
  const bool error = item && item->kind == MsgError;
  AppendMenuA(menu, MF_STRING | (error ? MF_ENABLED : MF_GRAYED) | (error && item->solved ? MF_CHECKED : 0),
              CmMarkSolved, "&Mark as solved \t Space");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmClear, "&Clear messages");
  AppendMenuA(menu, MF_STRING, CmLoad, "&Load messages... \t Ctrl+O");
  AppendMenuA(menu, MF_STRING, CmSaveMessages, "&Save messages... \t Ctrl+S");
  AppendMenuA(menu, MF_STRING, CmPrint, "&Print messages... \t F6");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmDocumentationMenu, "&Documentation \t Ctrl+F1");
  AppendMenuA(menu, MF_STRING, CmOptions, "&Options...");
  SetMenuDefaultItem(menu, 0, TRUE);
  return menu;
}

int TMsgWin::FillContextMenu(HMENU) { return 0; }

int TMsgWin::PopupMenuSelected(HMENU popup) { return popup && popup == menu ? PromptMenu : 0; }

// A given point is in screen coordinates. Without one the menu opens beside the current item, at x
// 100 and four pixels below its top, or at (4, 4) in the tree, and that point is converted to the
// screen.
int TMsgWin::ContextMenu(const POINT* at) {
  BuildContextMenu();
  POINT p = {4, 4};
  if (at) {
    p = *at;
  } else if (tree && tree->Handle()) {
    if (current && current->treeItem) {
      tree->EnsureVisible(current->treeItem);
      TRect rect;
      if (tree->GetItemRect(current->treeItem, &rect, 0)) p = {100, rect.top + 4};
    }
    ClientToScreen(tree->Handle(), &p);
  }
  // TPM_RETURNCMD returns the chosen command instead of posting it, so it is run here; 0 means
  // that the menu was dismissed.
  int chosen = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hWnd, nullptr);
  if (chosen) Command(chosen, 0);
  return chosen;
}

// ------------------------------------------------------------ closing

int TMsgWin::QueryEnd(int reason) {
  // Returns 1 if clearing or closing may go on. Unchanged messages, or a warning switched off for
  // this reason, pass without a question. Reason 2 is clearing and has its own option.
  if (!Modified()) return 1;
  if (!(reason == 2 ? options.warnClearing : options.warnClosing)) return 1;
  switch (AskSaveFile(nullptr, reason)) {
    case IDYES: {
      // A hidden frame runs no file dialog: closing goes on (the restored
      // messages are kept in their own file).
      if (!head || !Host().IsFrameVisible()) return 1;
      char path[MAX_PATH] = "";
      std::string directory = Host().MessageDirectory();
      snprintf(path, sizeof path, "%s\\*.msg", directory.c_str());
      if (!RunSaveDialog(path, TMdiWin::SaveMessages)) return 1;
      return SaveCommand(path);
    }
    case IDNO: return 1;
    // Any other answer holds up the closing or clearing.
    default: return 0;
  }
}

int TMsgWin::AskSaveFile(const char*, int reason) {
  const char* title = "Tellarc - Clearing messages";
  if (reason == 0) title = "Tellarc - Closing message window";
  if (reason == 1) title = "Closing Tellarc";
  if (reason == 3) Host().SetQuitting();
  // No dialog is shown over a hidden frame. QueryEnd takes this answer and lets the closing go on.
  if (!Host().IsFrameVisible()) return IDYES;
  return ShowMsgDlg("ASKSAVEDLG", hWnd, 3873, title, IDYES, "Save changed messages?");
}

int TMsgWin::Print(TPrintJob* job, int) {
  if (!job) return 0;
  const std::vector<std::string> lines = TextLines();
  // The total is announced before the first line is written. A line that the job refuses ends the
  // printing with 0.
  job->SetTotalLines((long)lines.size());
  for (const std::string& line : lines)
    if (!job->WriteLine(line.c_str(), (int)line.size())) return 0;
  return 1;
}
