// The two views of the "My Channels" page: the folder tree of the channel
// directory (new folders, renaming, drag and drop) and the flat list of
// channels in four sortable columns, with their context menus.
#include "tarhistory.h"

#include <stdio.h>
#include <string.h>

#include <shlwapi.h>

#include <string>

#include "ncicons.h"
#include "textutil.h"

namespace {

// Shows one set of channel entries in two controls, a folder tree and a list, whose items carry a
// ChannelListEntry pointer in lParam; in the tree a zero there marks a folder. Channel texts are
// fetched from the entry when an item is drawn, while a folder's path is rebuilt from the item
// texts above it. Renames and moves change the disk first, then the entries' paths, then redraw
// through the page. The view being shown passes its selection on to the other. Deleting a list row
// also removes the tree item and destroys the entry, so rows decide how long entries live.
int CompareTimes(const ChannelListEntry* a, const ChannelListEntry* b) {
  const WORD* x[] = {&a->year, &a->month, &a->day, &a->hour, &a->minute, &a->second};
  const WORD* y[] = {&b->year, &b->month, &b->day, &b->hour, &b->minute, &b->second};
  for (int i = 0; i < 6; ++i)
    if (*x[i] != *y[i]) return *x[i] < *y[i] ? -1 : 1;
  return 0;
}

// The image list keeps its own copy of the picture, so the loaded icon is destroyed here. The
// result is -1 when the icon cannot be loaded or added.
int AddIcon(HIMAGELIST images, int id) {
  HICON icon = (HICON)LoadImageA(g_ncModule, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0);
  int index = icon ? ImageList_AddIcon(images, icon) : -1;
  if (icon) DestroyIcon(icon);
  return index;
}

bool IsDirectory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path has to be
  // ruled out before that bit is tested.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void AppendItem(HMENU menu, UINT id, const char* text, bool enabled = true, bool checked = false) {
  AppendMenuA(menu, MF_STRING | (enabled ? 0 : MF_GRAYED) | (checked ? MF_CHECKED : 0), id, text);
}

// The keys are those of the Compare functions. With key 3, the path column, or -1, nothing sorted
// yet, no item is checked. The caller hangs the menu into its own, whose DestroyMenu then frees
// this one as well.
HMENU SortMenu(int key) {
  HMENU menu = CreatePopupMenu();
  AppendItem(menu, CM_NC_SORTNAME, "&Name \t ", true, key == 0);
  AppendItem(menu, CM_NC_SORTDATE, "&Date \t ", true, key == 1);
  AppendItem(menu, CM_NC_SORTFAV, "&Favorites \t ", true, key == 2);
  return menu;
}

}  // namespace

// ---------------------------------------------------------------- tree

TTarHistoryTree::TTarHistoryTree(TTarHistoryDlg* page, int id)
    : TTreeView(page, id, 0),
      page(page),
      editControl(0),
      dragItem(0),
      dragImage(0),
      dragging(0),
      images(0),
      folderIcon(-1),
      freeIcon(-1),
      usedIcon(-1),
      sortKey(1) {
  rootDirectory[0] = 0;
}

// Items go before the image list they draw from. The entries behind them are left alone, since the
// list's rows own them.
TTarHistoryTree::~TTarHistoryTree() {
  if (hWnd) DeleteAllItems();
  if (dragImage) ImageList_Destroy(dragImage);
  if (images) ImageList_Destroy(images);
}

void TTarHistoryTree::Setup() {
  // Without this style the control refuses EditLabel, and neither F2 nor the rename command could
  // open a label. The other style bits are kept.
  SetWindowLongA(hWnd, GWL_STYLE, GetWindowLongA(hWnd, GWL_STYLE) | TVS_EDITLABELS);
  images = ImageList_Create(16, 14, ILC_COLOR | ILC_MASK, 5, 0);
  if (!images) return;
  folderIcon = AddIcon(images, IDI_NC_FOLDER);
  freeIcon = AddIcon(images, IDI_NC_CHANNEL);
  usedIcon = AddIcon(images, IDI_NC_BUSY);
  SetImageList(images, TVSIL_NORMAL);
}

void TTarHistoryTree::SetRoot(const char* directory) { CopyStringN(rootDirectory, directory, sizeof rootDirectory); }

// TVI_SORT places the folder by name among its siblings at once, which works because its text is
// stored in the item.
HTREEITEM TTarHistoryTree::InsertFolder(HTREEITEM parent, const char* name) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_SORT;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = (char*)name;
  insert.item.iImage = insert.item.iSelectedImage = folderIcon;
  // Zero is how EntryOf and Compare tell a folder from a channel.
  insert.item.lParam = 0;
  return Insert(&insert);
}

HTREEITEM TTarHistoryTree::InsertChannel(HTREEITEM parent, ChannelListEntry* entry) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  // Channels are appended as they come; Sort puts them in order afterwards.
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The control asks for the text through TVN_GETDISPINFO, so after a change to the entry a redraw
  // is enough.
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.iImage = insert.item.iSelectedImage = entry->free ? freeIcon : usedIcon;
  insert.item.lParam = (LPARAM)entry;
  return Insert(&insert);
}

// Zero has several meanings: no item, a folder, or an item that could not be read. Callers that
// want a folder must therefore test the item as well.
ChannelListEntry* TTarHistoryTree::EntryOf(HTREEITEM item) {
  if (!item) return 0;
  TVITEMA data = {};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  return GetItem(&data) ? (ChannelListEntry*)data.lParam : 0;
}

// The buffer is emptied first, so a failed GetItem yields an empty text; size must be at least 1.
// A channel gives its plain name, not the displayText that the tree draws.
void TTarHistoryTree::TextOf(HTREEITEM item, char* buffer, unsigned size) {
  buffer[0] = 0;
  if (ChannelListEntry* entry = EntryOf(item)) {
    CopyStringN(buffer, entry->name, (int)size);
    return;
  }
  TVITEMA data = {};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = (int)size;
  GetItem(&data);
}

// False means there is no item or the path does not fit. For a channel the buffer then still
// receives the shortened text, so callers must look at the result.
bool TTarHistoryTree::PathOf(HTREEITEM item, char* buffer, unsigned size) {
  if (!item) return false;
  if (ChannelListEntry* entry = EntryOf(item)) {
    CopyStringN(buffer, entry->path, (int)size);
    return strlen(entry->path) < size;
  }
  std::string path;
  int levels = 0;
  // Climbs from the item to the top and puts each text in front of what was collected: "Work"
  // first, then "Chan\Work".
  for (HTREEITEM at = item; at && levels <= 50; at = GetParent(at), ++levels) {
    char text[MAX_PATH];
    TextOf(at, text, sizeof text);
    path = path.empty() ? std::string(text) : std::string(text) + "\\" + path;
  }
  char base[MAX_PATH];
  CopyStringN(base, rootDirectory, sizeof base);
  // The top item already supplies the last part of the root directory, so that part is cut here.
  // With the root "C:\Data\Chan", the base becomes "C:\Data" and the result "C:\Data\Chan\Work".
  PathRemoveFileSpecA(base);
  path = std::string(base) + "\\" + path;
  if (path.size() >= size) return false;
  strcpy(buffer, path.c_str());
  return true;
}

// Searches depth first and compares pointers, not paths. The item passed as under is not tested
// itself; TVI_ROOT searches the whole tree.
HTREEITEM TTarHistoryTree::FindEntry(HTREEITEM under, const ChannelListEntry* entry) {
  for (HTREEITEM child = GetChild(under); child; child = GetNextSibling(child)) {
    if (EntryOf(child) == entry) return child;
    if (HTREEITEM found = FindEntry(child, entry)) return found;
  }
  return 0;
}

// A selected channel stands for the folder that holds it, so a new folder is made beside the
// channel. Without a selection the result is 0.
HTREEITEM TTarHistoryTree::SelectedFolder() {
  HTREEITEM item = GetSelection();
  if (item && EntryOf(item)) item = GetParent(item);
  return item;
}

int CALLBACK TTarHistoryTree::Compare(LPARAM a, LPARAM b, LPARAM key) {
  const ChannelListEntry* x = (const ChannelListEntry*)a;
  const ChannelListEntry* y = (const ChannelListEntry*)b;
  // Folders come before channels under each key, and two folders count as equal.
  if (!x || !y) return x ? 1 : y ? -1 : 0;
  switch (key) {
    case 1:
      // Negated so that the newest comes first: for x from 2003 and y from 2001, CompareTimes
      // gives 1 and the result is -1.
      return -CompareTimes(x, y);
    case 2:
      if (x->favourite != y->favourite) return x->favourite ? -1 : 1;
      return lstrcmpA(x->name, y->name);
    default:
      return lstrcmpA(x->name, y->name);
  }
}

// One SortChildrenCB call orders a single level, so the function calls itself for each subfolder.
// The key is kept for the menu's check mark and for the sorts after a new folder or a drop.
void TTarHistoryTree::Sort(HTREEITEM item, int key) {
  sortKey = key;
  TVSORTCB sort = {};
  sort.hParent = item;
  sort.lpfnCompare = Compare;
  sort.lParam = key;
  SortChildrenCB(&sort, 0);
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child))
    if (!EntryOf(child)) Sort(child, key);
}

int TTarHistoryTree::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN) return 0;
  if (msg.wParam == VK_DELETE) {
    page->SendCmd(IDC_NC_DELETE);
    return 1;
  }
  // NewFolder posts this key to the tree to open the label of the folder it has just made.
  if (msg.wParam == VK_F2) {
    if (HTREEITEM item = GetSelection()) EditLabel(item);
    return 1;
  }
  return 0;
}

// During a drag, moves and the release of the left button belong to the drag and are not passed
// on.
int TTarHistoryTree::Mouse(unsigned message, TPoint p, unsigned) {
  if (dragging) {
    if (message == WM_MOUSEMOVE) {
      DragTo(p);
      return 1;
    }
    if (message == WM_LBUTTONUP) {
      EndDrag(p);
      return 1;
    }
  }
  if (message == WM_RBUTTONDOWN) {
    TVHITTESTINFO hit = {};
    hit.pt = p;
    // The item under the pointer is selected before the menu opens, because the menu and its
    // commands work on the selection. A click beside the items keeps the old selection and opens
    // the menu for that.
    if (HTREEITEM item = HitTest(&hit))
      if (hit.flags & TVHT_ONITEM) SelectItem(item);
    if (GetSelection()) {
      POINT screen = p;
      ClientToScreen(hWnd, &screen);
      ContextMenu(TPoint(screen.x, screen.y));
    }
    return 1;
  }
  return 0;
}

// The two folder commands are handled by the tree itself; all others go on to the page.
int TTarHistoryTree::Command(int id, unsigned) {
  if (id == CM_NC_NEWFOLDER) {
    NewFolder();
    return 1;
  }
  if (id == CM_NC_RENAMEFOLDER) {
    HTREEITEM item = GetSelection();
    if (item && !EntryOf(item)) EditLabel(item);
    return 1;
  }
  page->SendCmd(id);
  return 1;
}

void TTarHistoryTree::ContextMenu(TPoint screen) {
  HTREEITEM item = GetSelection();
  ChannelListEntry* entry = EntryOf(item);
  bool freeChannel = entry && entry->free;
  // The item of the channel directory itself can be neither deleted nor renamed, so both entries
  // are greyed for it.
  bool directory = item == DirectoryItem();
  HMENU menu = CreatePopupMenu();
  HMENU add = CreatePopupMenu();
  AppendItem(menu, CM_NC_SHOWLIST, "&View as List \t ");
  AppendItem(add, CM_NC_NEWFOLDER, "&Folder \t");
  AppendItem(add, IDC_NC_NEW, "&Channel... \t ");
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)add, "&New \t ");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  if (entry) AppendItem(menu, CM_NC_FAVOURITE, "&Favorite \t ", true, entry->favourite != 0);
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)SortMenu(sortKey), "&Sort by \t ");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendItem(menu, IDC_NC_DELETE, "&Delete \t ", entry ? freeChannel : !directory);
  // A channel is renamed through the properties command, a folder by editing its label in place.
  // In both cases the menu text is the same but the command differs.
  if (entry)
    AppendItem(menu, IDC_NC_PROPERTIES, "Rena&me \t ", freeChannel);
  else
    AppendItem(menu, CM_NC_RENAMEFOLDER, "Rena&me \t ", !directory);
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendItem(menu, IDC_NC_PROPERTIES, "&Properties... \t ", freeChannel);
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hWnd, 0);
  // Takes the New and Sort submenus with it, as they are attached to this menu.
  DestroyMenu(menu);
}

int TTarHistoryTree::Notified(NMHDR* hdr, long* result) {
  switch (hdr->code) {
    case TVN_GETDISPINFOA: {
      NMTVDISPINFOA* info = (NMTVDISPINFOA*)hdr;
      ChannelListEntry* entry = (ChannelListEntry*)info->item.lParam;
      // Folder items store their own text and have no entry, so nothing is filled in for them.
      if (entry && (info->item.mask & TVIF_TEXT) && info->item.pszText)
        CopyStringN(info->item.pszText, entry->displayText, info->item.cchTextMax);
      return 1;
    }
    case TVN_SELCHANGEDA: {
      HTREEITEM item = ((NMTREEVIEWA*)hdr)->itemNew.hItem;
      ChannelListEntry* entry = EntryOf(item);
      // The page's buttons are enabled for a free channel, or for a folder other than the channel
      // directory.
      page->SelectionButtons(entry ? entry->free != 0 : item && item != DirectoryItem());
      // The tree leads the list's selection just while it is the view shown; the list does the
      // reverse under the opposite condition. This keeps the two from answering each other's
      // selection changes without end.
      if (entry && page->TreeShown() && page->List()) {
        int index = page->List()->FindPath(entry->path);
        if (index >= 0) page->List()->SelectIndex(index);
      }
      return 1;
    }
    case TVN_BEGINLABELEDITA: {
      HTREEITEM item = ((NMTVDISPINFOA*)hdr)->item.hItem;
      ChannelListEntry* entry = EntryOf(item);
      // Neither the channel directory nor a channel in use gets a new name.
      if (item == DirectoryItem() || (entry && !entry->free)) {
        *result = TRUE;
        return 1;
      }
      editControl = GetEditControl();
      *result = FALSE;
      return 1;
    }
    case TVN_ENDLABELEDITA: {
      NMTVDISPINFOA* info = (NMTVDISPINFOA*)hdr;
      editControl = 0;
      *result = FALSE;
      // A null text means the edit was cancelled, and an empty one is ignored as well. TRUE lets
      // the control store the typed text, which is right for a folder. A channel gets FALSE even
      // after a successful rename, so its item keeps the callback text and draws the entry's new
      // name.
      if (info->item.pszText && info->item.pszText[0])
        *result = RenameItem(info->item.hItem, info->item.pszText) && !EntryOf(info->item.hItem);
      return 1;
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINRDRAGA:
      BeginDrag((NMTREEVIEWA*)hdr);
      return 1;
  }
  return 0;
}

// The disk is renamed first, and entries and items follow once that has worked; on failure both
// still match the old name.
bool TTarHistoryTree::RenameItem(HTREEITEM item, const char* text) {
  HWND owner = page->GetParent() ? page->GetParent()->Handle() : page->Handle();
  if (ChannelListEntry* entry = EntryOf(item)) {
    char newName[2048], newPath[MAX_PATH];
    CopyStringN(newName, text, sizeof newName);
    if (!NCRenameChannel(entry->path, newName, newPath)) return false;
    entry->SetName(newName);
    entry->SetPath(newPath);
    page->RedrawViews();
    return true;
  }
  char oldPath[MAX_PATH];
  bool renamed = false;
  std::string newPath;
  // A separator in the text would turn the rename into a move to another folder, so such names are
  // refused along with the other characters Windows forbids. PathOf must run before the item gets
  // its new text, since it builds the path from that text.
  if (item != DirectoryItem() && !strpbrk(text, "\\/:*?\"<>|") && PathOf(item, oldPath, sizeof oldPath)) {
    char parent[MAX_PATH];
    strcpy(parent, oldPath);
    PathRemoveFileSpecA(parent);
    newPath = std::string(parent) + "\\" + text;
    renamed = newPath.size() < MAX_PATH && MoveFileA(oldPath, newPath.c_str());
  }
  if (!renamed) {
    NCPageMessage(owner, "Rename of folder failed", "Tellarc - Error", MB_OK | MB_ICONWARNING);
    return false;
  }
  // PathOf reads folder names from the items, so the new name has to be stored here as well as on
  // disk.
  TVITEMA data = {};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = (char*)text;
  SetItem(&data);
  // The channels below now live under the new name.
  size_t oldLength = strlen(oldPath);
  // With "C:\Chan\A" renamed to "C:\Chan\B", "C:\Chan\A\x.chn" keeps its tail "\x.chn" and becomes
  // "C:\Chan\B\x.chn". The test for a separator right after the old path leaves "C:\Chan\AB\y.chn"
  // alone.
  for (ChannelListEntry* entry = ChannelListEntry::First(); entry; entry = entry->next)
    if (!strncmp(entry->path, oldPath, oldLength) && entry->path[oldLength] == '\\')
      entry->SetPath((newPath + (entry->path + oldLength)).c_str());
  page->RedrawViews();
  return true;
}

void TTarHistoryTree::NewFolder() {
  HTREEITEM parent = SelectedFolder();
  char folder[MAX_PATH];
  if (!parent || !PathOf(parent, folder, sizeof folder)) return;
  char name[256] = "New Folder";
  std::string path = std::string(folder) + "\\" + name;
  // Tries "New Folder", then "New Folder (1)" up to "New Folder (100)", and gives up without a
  // message when all of them exist as folders.
  for (int number = 1; IsDirectory(path.c_str()); ++number) {
    if (number > 100) return;
    snprintf(name, sizeof name, "%s (%d)", "New Folder", number);
    path = std::string(folder) + "\\" + name;
  }
  // The directory is made before the item, so a failure leaves the tree without a folder that does
  // not exist.
  if (path.size() >= MAX_PATH || !CreateDirectoryA(path.c_str(), 0)) return;
  HTREEITEM item = InsertFolder(parent, name);
  page->SortBoth(sortKey);
  if (!item) return;
  SelectItem(item);
  // Posted rather than sent, so the label opens after the current message is finished; Key answers
  // it with EditLabel on the item selected above.
  PostMessageA(hWnd, WM_KEYDOWN, VK_F2, 0);
}

void TTarHistoryTree::BeginDrag(NMTREEVIEWA* info) {
  HTREEITEM item = info->itemNew.hItem;
  ChannelListEntry* entry = EntryOf(item);
  // The same items that cannot be renamed cannot be dragged: the channel directory and a channel
  // in use.
  if (!item || item == DirectoryItem() || (entry && !entry->free)) return;
  TVHITTESTINFO hit = {};
  hit.pt = info->ptDrag;
  // The drag must start on the item's icon, label, button or state icon; the empty part of its row
  // does not count.
  if (HitTest(&hit) != item ||
      !(hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON)))
    return;
  if (dragImage) ImageList_Destroy(dragImage);
  dragImage = CreateDragImage(item);
  SelectDropTarget(item);
  // Without a picture the drag still runs, as the drop target is marked separately.
  if (dragImage) {
    ImageList_BeginDrag(dragImage, 0, 14, 10);
    ImageList_DragEnter(hWnd, info->ptDrag.x, info->ptDrag.y);
  }
  dragItem = item;
  dragging = 1;
  // The capture keeps mouse messages coming when the pointer leaves the window, which DragTo needs
  // for scrolling.
  SetCapture(hWnd);
}

void TTarHistoryTree::DragTo(TPoint p) {
  RECT client;
  GetClientRect(hWnd, &client);
  // The picture is hidden while the tree scrolls and repaints, and shown again at the end;
  // otherwise it would leave traces on the window.
  if (dragImage) ImageList_DragShowNolock(FALSE);
  if (p.y < 0) SendMessageA(hWnd, WM_VSCROLL, SB_LINEUP, 0);
  if (p.y > client.bottom) SendMessageA(hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  // Tested after the scrolling, since by then another item may lie under the pointer.
  TVHITTESTINFO hit = {};
  hit.pt = p;
  HTREEITEM item = HitTest(&hit);
  // Channels and the folder that already holds the dragged item are not marked as targets. This
  // governs the marking alone; EndDrag passes any folder on, and Drop finds the name already there
  // when nothing would move.
  bool folder = item && !EntryOf(item) && item != GetParent(dragItem);
  SelectDropTarget(folder ? item : 0);
  if (item && (hit.flags & TVHT_ONITEMBUTTON)) Expand(item, TVE_EXPAND);
  if (dragImage) {
    ImageList_DragMove(p.x, p.y);
    ImageList_DragShowNolock(TRUE);
  }
}

// Picture, capture and drag state are all put away before Drop, which can open a message box and
// rebuild part of the tree. The dragged item is kept in a local variable for that call.
void TTarHistoryTree::EndDrag(TPoint p) {
  if (dragImage) {
    ImageList_DragLeave(hWnd);
    ImageList_EndDrag();
    ImageList_Destroy(dragImage);
    dragImage = 0;
  }
  dragging = 0;
  SelectDropTarget(0);
  ReleaseCapture();
  TVHITTESTINFO hit = {};
  hit.pt = p;
  HTREEITEM target = HitTest(&hit);
  HTREEITEM item = dragItem;
  dragItem = 0;
  if (target && !EntryOf(target) && item) Drop(item, target);
}

bool TTarHistoryTree::Drop(HTREEITEM item, HTREEITEM target) {
  HWND owner = page->GetParent() ? page->GetParent()->Handle() : page->Handle();
  char targetPath[MAX_PATH], targetName[MAX_PATH], text[3000];
  if (!PathOf(target, targetPath, sizeof targetPath)) return false;
  TextOf(target, targetName, sizeof targetName);
  if (ChannelListEntry* entry = EntryOf(item)) {
    std::string moved = std::string(targetPath) + "\\" + PathFindFileNameA(entry->path);
    // Looking for the name first allows a message that says what is in the way. It also catches a
    // channel dropped on the folder it is already in.
    if (GetFileAttributesA(moved.c_str()) != INVALID_FILE_ATTRIBUTES) {
      snprintf(text, sizeof text, "Folder '%s' already contains a channel named '%s'", targetName, entry->name);
      NCPageMessage(owner, text, "Tellarc - Error", MB_OK | MB_ICONWARNING);
      SelectItem(target);
      return false;
    }
    if (moved.size() >= MAX_PATH || !MoveFileA(entry->path, moved.c_str())) {
      NCPageMessage(owner, "Drag & Drop failed", "Tellarc - Error", MB_OK | MB_ICONWARNING);
      SelectItem(target);
      return false;
    }
    entry->SetPath(moved.c_str());
    // For a moment two items share the entry. That does no harm, because deleting a tree item does
    // not destroy the entry behind it.
    HTREEITEM added = InsertChannel(target, entry);
    Delete(item);
    Expand(target, TVE_EXPAND);
    SelectItem(added);
    page->RedrawViews();
    return true;
  }
  char name[MAX_PATH], oldPath[MAX_PATH];
  TextOf(item, name, sizeof name);
  if (!PathOf(item, oldPath, sizeof oldPath)) return false;
  std::string moved = std::string(targetPath) + "\\" + name;
  if (GetFileAttributesA(moved.c_str()) != INVALID_FILE_ATTRIBUTES) {
    snprintf(text, sizeof text, "Folder '%s' already contains a folder named '%s'", targetName, name);
    NCPageMessage(owner, text, "Tellarc - Error", MB_OK | MB_ICONWARNING);
    SelectItem(target);
    return false;
  }
  if (moved.size() >= MAX_PATH || !MoveFileA(oldPath, moved.c_str())) {
    // Read at once, before another call can replace the error code.
    DWORD error = GetLastError();
    char message[1024] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, error, 0, message, sizeof message,
                   0);
    NCPageMessage(owner, message, "Tellarc - Error", MB_OK | MB_ICONWARNING);
    SelectItem(target);
    return false;
  }
  // The folder's items again under the target, their channels' paths moved
  // along with the directory.
  struct TCopy {
    TTarHistoryTree* tree;
    size_t oldLength;
    std::string newPath;
    // Each channel keeps the part of its path after oldLength: with "C:\Chan\A" moved to
    // "C:\Chan\B\A", "C:\Chan\A\x.chn" becomes "C:\Chan\B\A\x.chn". Subfolders are inserted anew
    // and filled by the same function.
    void Children(HTREEITEM from, HTREEITEM to) {
      for (HTREEITEM child = tree->GetChild(from); child; child = tree->GetNextSibling(child)) {
        if (ChannelListEntry* entry = tree->EntryOf(child)) {
          entry->SetPath((newPath + (entry->path + oldLength)).c_str());
          tree->InsertChannel(to, entry);
        } else {
          char text[MAX_PATH];
          tree->TextOf(child, text, sizeof text);
          Children(child, tree->InsertFolder(to, text));
        }
      }
    }
  } copy = {this, strlen(oldPath), moved};
  HTREEITEM added = InsertFolder(target, name);
  // The target cannot lie inside the moved folder, since MoveFileA refuses such a move, so the
  // copying does not run into its own new items. The old branch must stay until this is done,
  // because its items are what is read.
  copy.Children(item, added);
  Delete(item);
  Sort(TVI_ROOT, sortKey);
  Expand(target, TVE_EXPAND);
  page->RedrawViews();
  return true;
}

// ---------------------------------------------------------------- list

int TTarHistoryList::ascending = 0;

TTarHistoryList::TTarHistoryList(TTarHistoryDlg* page, int id)
    : TListView(page, id, 0), page(page), images(0), freeIcon(-1), usedIcon(-1), sortKey(-1) {
  // Shared by all lists because Compare is a plain callback that receives just the key. A new list
  // starts descending, so a first sort by date shows the newest on top, as in the tree.
  ascending = 0;
}

TTarHistoryList::~TTarHistoryList() {
  if (hWnd) Clear();
  if (images) ImageList_Destroy(images);
}

void TTarHistoryList::Setup() {
  static const struct {
    const char* heading;
    const char* sample;
  } columns[] = {{"   Name", "CCCCCCCCCCCC"},
                 {"Date", "DDMMYYYY  HH::MM::SS"},
                 {"Favorite", "FF"},
                 {"Full File Name         ", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"}};
  // A column's index is also its sort key in Compare, so the order of this table and the cases
  // there must agree. The widths are measured from the sample texts.
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = GetStringWidth(columns[i].sample) + 2;
    column.pszText = (char*)columns[i].heading;
    column.iSubItem = i;
    InsertColumn(i, &column);
  }
  images = ImageList_Create(16, 14, ILC_COLOR | ILC_MASK, 3, 0);
  if (!images) return;
  freeIcon = AddIcon(images, IDI_NC_CHANNEL);
  usedIcon = AddIcon(images, IDI_NC_BUSY);
  AddIcon(images, IDI_NC_NETWORK);
  SetImageList(images, LVSIL_SMALL);
}

int TTarHistoryList::InsertEntry(int index, ChannelListEntry* entry) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index;
  item.pszText = LPSTR_TEXTCALLBACKA;
  item.iImage = entry->free ? freeIcon : usedIcon;
  item.lParam = (LPARAM)entry;
  return Insert(&item);
}

// A negative index is accepted, so the -1 of a search that found nothing can be passed straight
// in.
ChannelListEntry* TTarHistoryList::EntryAt(int index) {
  if (index < 0) return 0;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  return GetItem(&item) ? (ChannelListEntry*)item.lParam : 0;
}

ChannelListEntry* TTarHistoryList::Selected(int* index) {
  int at = GetNextItem(-1, LVNI_SELECTED);
  if (index) *index = at;
  return EntryAt(at);
}

// The other rows are cleared first: losing the selection makes Notified reset the page's current
// entry, and the new row must set it after that. An index outside the list, such as -1, leaves
// nothing selected.
void TTarHistoryList::SelectIndex(int index) {
  const unsigned both = LVIS_SELECTED | LVIS_FOCUSED;
  for (int i = 0, count = GetItemCount(); i < count; ++i)
    if (i != index && GetItemState(i, both)) SetItemState(i, 0, both);
  if (index >= 0 && index < GetItemCount()) SetItemState(index, both, both);
}

// Compared without regard to case, as Windows treats file names.
int TTarHistoryList::FindPath(const char* path) {
  for (int i = 0, count = GetItemCount(); i < count; ++i) {
    ChannelListEntry* entry = EntryAt(i);
    if (entry && !lstrcmpiA(entry->path, path)) return i;
  }
  return -1;
}

void TTarHistoryList::MarkFavourite(const char* path) {
  int index = FindPath(path);
  if (index < 0) return;
  EntryAt(index)->SetFavourite(true);
  RedrawItems(index, index);
}

// Walks the chain of entries instead of the rows, so an entry without a row is found too.
bool TTarHistoryList::Listed(const char* path) {
  for (ChannelListEntry* entry = ChannelListEntry::First(); entry; entry = entry->next)
    if (!lstrcmpiA(entry->path, path)) return true;
  return false;
}

int CALLBACK TTarHistoryList::Compare(LPARAM a, LPARAM b, LPARAM key) {
  const ChannelListEntry* x = (const ChannelListEntry*)a;
  const ChannelListEntry* y = (const ChannelListEntry*)b;
  int result = 0;
  switch (key) {
    case 0:
      result = lstrcmpA(x->name, y->name);
      break;
    case 1:
      result = CompareTimes(x, y);
      break;
    case 2:
      // Favourites count as smaller and so come first when ascending.
      result = x->favourite == y->favourite ? 0 : x->favourite ? -1 : 1;
      break;
    case 3:
      result = lstrcmpiA(x->path, y->path);
      break;
  }
  return ascending ? result : -result;
}

void TTarHistoryList::Sort(int key) {
  sortKey = key;
  SortItems(Compare, key);
}

// Another column starts ascending, the same one turns the order round. Starting from sortKey -1, a
// click on column 1 lists the oldest first, and a second click the newest. The direction must be
// set before SortBoth, because Compare reads it.
void TTarHistoryList::ColumnClick(int column) {
  if (column != sortKey)
    ascending = 1;
  else
    ascending = !ascending;
  sortKey = column;
  page->SortBoth(column);
}

int TTarHistoryList::Key(TMsg& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_DELETE) {
    page->SendCmd(IDC_NC_DELETE);
    return 1;
  }
  return 0;
}

int TTarHistoryList::Mouse(unsigned message, TPoint p, unsigned) {
  if (message == WM_LBUTTONUP) return 1;
  if (message == WM_RBUTTONDOWN) {
    POINT screen = p;
    ClientToScreen(hWnd, &screen);
    ContextMenu(TPoint(screen.x, screen.y));
    return 1;
  }
  // The list picks the row itself instead of leaving it to the control, so a click anywhere along
  // the row's width selects it.
  if (message != WM_LBUTTONDOWN || GetItemCount() <= 0) return 0;
  SetFocus();
  int top = GetTopIndex();
  TRect line;
  int index = -1;
  // The row follows from the height of the topmost one: with top 5, its upper edge at 20 and
  // height 16, a click at 60 gives 5 + 40 / 16 = 7. Below the last row the index is too large, and
  // SelectIndex then clears the selection.
  if (GetItemRect(top, &line, LVIR_BOUNDS) && line.bottom > line.top)
    index = top + (p.y - line.top) / (line.bottom - line.top);
  SelectIndex(index);
  return 1;
}

void TTarHistoryList::ContextMenu(TPoint screen) {
  // Unlike the tree, a right click does not select first, so the menu applies to the row that was
  // already selected.
  ChannelListEntry* entry = Selected();
  bool freeEntry = entry && entry->free;
  HMENU menu = CreatePopupMenu();
  AppendItem(menu, CM_NC_SHOWTREE, "&View as Tree \t ");
  AppendItem(menu, IDC_NC_NEW, "&New... \t ");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  if (entry) AppendItem(menu, CM_NC_FAVOURITE, "&Favorite \t ", true, entry->favourite != 0);
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)SortMenu(sortKey), "&Sort by \t ");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendItem(menu, IDC_NC_DELETE, "&Delete... \t ", freeEntry);
  AppendItem(menu, IDC_NC_PROPERTIES, "Rena&me \t ", freeEntry);
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendItem(menu, IDC_NC_PROPERTIES, "&Properties... \t ", freeEntry);
  // The page hears the chosen command.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, page->Handle(), 0);
  DestroyMenu(menu);
}

int TTarHistoryList::Notified(NMHDR* hdr, long* result) {
  (void)result;
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      NMLVDISPINFOA* info = (NMLVDISPINFOA*)hdr;
      ChannelListEntry* entry = (ChannelListEntry*)info->item.lParam;
      if (!entry || !(info->item.mask & LVIF_TEXT) || !info->item.pszText) return 1;
      const char* text = "";
      switch (info->item.iSubItem) {
        case 0: text = entry->name; break;
        case 1: text = entry->dateText; break;
        case 2: text = entry->favouriteText; break;
        case 3: {
          // Shortened again at each request, so the text follows the present width of the column.
          // The entry's full path stays untouched.
          CopyStringN(entry->shortPath, entry->path, sizeof entry->shortPath);
          if (HDC dc = GetDC(hWnd)) {
            // The path is measured in the font the list draws with; the old font goes back before
            // the context is released.
            HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(hWnd, WM_GETFONT, 0, 0));
            PathCompactPathA(dc, entry->shortPath, (UINT)GetColumnWidth(3));
            SelectObject(dc, old);
            ReleaseDC(hWnd, dc);
          }
          text = entry->shortPath;
          break;
        }
      }
      CopyStringN(info->item.pszText, text, info->item.cchTextMax);
      return 1;
    }
    case LVN_ITEMCHANGED: {
      NMLISTVIEW* info = (NMLISTVIEW*)hdr;
      if (!(info->uChanged & LVIF_STATE)) return 1;
      const unsigned both = LVIS_SELECTED | LVIS_FOCUSED;
      ChannelListEntry* entry = EntryAt(info->iItem);
      // Selection and focus can arrive in separate notifications. Acting just when neither was set
      // before handles a row once, not twice.
      if ((info->uNewState & both) && !(info->uOldState & both) && entry) {
        page->SelectionButtons(entry->free != 0);
        page->SetCurrent(entry);
        if (!page->TreeShown() && page->Tree())
          if (HTREEITEM item = page->Tree()->FindEntry(TVI_ROOT, entry)) page->Tree()->SelectItem(item);
      } else if ((info->uOldState & LVIS_SELECTED) && !(info->uNewState & LVIS_SELECTED)) {
        page->SelectionButtons(false);
        page->SetCurrent(0);
      }
      return 1;
    }
    case LVN_DELETEITEM: {
      ChannelListEntry* entry = (ChannelListEntry*)((NMLISTVIEW*)hdr)->lParam;
      // The page and the tree both hold this pointer, so both must let go of it before Destroy;
      // the tree is skipped when it has no window.
      if (page->Current() == entry) page->SetCurrent(0);
      if (page->Tree() && page->Tree()->Handle())
        if (HTREEITEM item = page->Tree()->FindEntry(TVI_ROOT, entry)) page->Tree()->Delete(item);
      ChannelListEntry::Destroy(entry);
      return 1;
    }
    case LVN_COLUMNCLICK:
      ColumnClick(((NMLISTVIEW*)hdr)->iSubItem);
      return 1;
  }
  return 0;
}
