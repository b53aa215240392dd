// The "My Channels" page: its entries and favourites, filling from the
// channel directory, the page's commands and its state file.
#include "tarhistory.h"

#include <stdio.h>
#include <string.h>

#include <shlwapi.h>

#include <new>
#include <string>

#include "dirwatch.h"
#include "helpcall.h"
#include "histstate.h"
#include "ncdirs.h"
#include "pxutil.h"
#include "textutil.h"

// ---------------------------------------------------------------- entries

namespace {

// Keeps a process-wide chain of channel file entries and runs the dialog page that shows them as a
// folder tree and as a list. InitDlg creates both controls, then Fill restores the saved view,
// loads the favourites and has Scan walk the channel directory. Scan makes one entry per channel
// file and puts the same pointer in both views, so a change to an entry reaches both. Favourites
// must be loaded before Scan, which looks each path up as it goes. Later commands act on the
// selected entry, and SaveState writes the view and the favourite flags back.
ChannelListEntry* firstEntry = 0;

struct TFavourite {
  TFavourite* next;
  char path[2048];
  DWORD flag;
};
TFavourite* favourites = 0;

// Null text becomes an empty string. The size includes the terminator, and the caller frees the
// result with delete[].
char* HeapText(const char* text, unsigned size) {
  char* copy = new (std::nothrow) char[size];
  if (copy) CopyStringN(copy, text ? text : "", (int)size);
  return copy;
}

}  // namespace

// Builds the entry completely or not at all, and links it in only once every buffer exists, so the
// chain never holds a half-made entry.
ChannelListEntry* ChannelListEntry::New(const char* path, const char* name, const SYSTEMTIME& lastUsed) {
  ChannelListEntry* entry = new (std::nothrow) ChannelListEntry;
  if (!entry) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  // Zeroing first lets the failure path delete buffers that were never allocated, and gives the
  // new last entry its null next pointer.
  memset(entry, 0, sizeof *entry);
  entry->path = HeapText(path, (unsigned)strlen(path ? path : "") + 1);
  // The name gets a fixed 101 bytes whatever its length, so SetName can overwrite it in place. The
  // path is sized to its text, so SetPath has to reallocate.
  entry->name = HeapText(name, 101);
  entry->displayText = new (std::nothrow) char[2048];
  entry->dateText = new (std::nothrow) char[30];
  if (!entry->path || !entry->name || !entry->displayText || !entry->dateText) {
    delete[] entry->path;
    delete[] entry->name;
    delete[] entry->displayText;
    delete[] entry->dateText;
    delete entry;
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  entry->SetTime(lastUsed);
  entry->free = 1;
  // This also builds displayText from the name, so the name must already be set.
  entry->SetFavourite(false);
  // Walks the links rather than the entries, so an empty chain needs no special case and entries
  // stay in order of creation.
  ChannelListEntry** end = &firstEntry;
  while (*end) end = &(*end)->next;
  *end = entry;
  return entry;
}

// Frees the entry even if it is not in the chain. Any tree item, list item or current pointer that
// still refers to it dangles afterwards.
void ChannelListEntry::Destroy(ChannelListEntry* entry) {
  if (!entry) return;
  for (ChannelListEntry** link = &firstEntry; *link; link = &(*link)->next)
    if (*link == entry) {
      *link = entry->next;
      break;
    }
  delete[] entry->path;
  delete[] entry->name;
  delete[] entry->displayText;
  delete[] entry->dateText;
  delete entry;
}

ChannelListEntry* ChannelListEntry::First() { return firstEntry; }

// Ends because Destroy unlinks the head each time round.
void ChannelListEntry::DestroyAll() {
  while (firstEntry) Destroy(firstEntry);
}

void ChannelListEntry::SetName(const char* text) {
  CopyStringN(name, text ? text : "", 101);
  // Setting the flag to its present value rebuilds displayText, which contains the name.
  SetFavourite(favourite != 0);
}

// The text must not be null. The copy is made before the old path is freed, so running out of
// memory leaves the entry unchanged.
bool ChannelListEntry::SetPath(const char* text) {
  char* copy = HeapText(text, (unsigned)strlen(text) + 1);
  if (!copy) return false;
  delete[] path;
  path = copy;
  shortPath[0] = 0;
  return true;
}

// Keeps the three forms of the flag in step. An entry named "News" displays as "News [F]" when on
// and as "News" when off.
void ChannelListEntry::SetFavourite(bool on) {
  favourite = on ? 1 : 0;
  if (on)
    snprintf(displayText, 2048, "%s [F]", name);
  else
    CopyStringN(displayText, name, 2048);
  strcpy(favouriteText, on ? "F" : "");
}

void ChannelListEntry::SetTime(const SYSTEMTIME& time) {
  year = time.wYear;
  month = time.wMonth;
  day = time.wDay;
  dayOfWeek = time.wDayOfWeek;
  hour = time.wHour;
  minute = time.wMinute;
  second = time.wSecond;
  char date[PX_PATHSIZE], clock[PX_PATHSIZE];
  FormatDate(date, year, month, day, dayOfWeek);
  FormatTime(clock, hour, minute, second);
  // dateText has 30 bytes, so a longer date and time is cut to 29 characters.
  snprintf(dateText, 30, "%s  %s", date, clock);
}

// C:\Channels\Work\a.chn gives C:\Channels\Work.
void ChannelListEntry::Folder(char* buffer, unsigned size) const {
  CopyStringN(buffer, path, (int)size);
  PathRemoveFileSpecA(buffer);
}

// Adds at the head without looking for duplicates, which IsFavourite tolerates because it stops at
// the first match. Without memory the path is simply not recorded.
void AddFavourite(const char* path) {
  TFavourite* record = new (std::nothrow) TFavourite;
  if (!record) return;
  CopyStringN(record->path, path, sizeof record->path);
  record->flag = 1;
  record->next = favourites;
  favourites = record;
}

bool IsFavourite(const char* path) {
  for (TFavourite* record = favourites; record; record = record->next)
    if (!lstrcmpiA(record->path, path)) return true;
  return false;
}

int NCPageMessage(HWND owner, const char* text, const char* caption, unsigned type) {
  return MessageBoxA(owner, text, caption, type);
}

// ---------------------------------------------------------------- page

namespace {

// One thread hook serves all pages. The first InitDlg installs it, and the count tells the last
// destructor when to remove it.
HHOOK pageHook = 0;
int pageHookUsers = 0;

// Enter in the tree's label edit ends the edit rather than pressing the
// sheet's default button.
LRESULT CALLBACK EnterHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = (MSG*)lParam;
  if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // The key goes to the edit control, so the search climbs from there to the page, which it
    // knows by the window text that InitDlg sets.
    for (HWND window = msg->hwnd; window; window = GetParent(window)) {
      char text[32] = "";
      GetWindowTextA(window, text, sizeof text);
      if (!IsWindowEnabled(window) || strcmp(text, "TTarHistoryDlg")) continue;
      TTarHistoryDlg* page = dynamic_cast<TTarHistoryDlg*>(TWin::GetWin(window));
      if (page && page->Tree() && page->Tree()->IsEditing()) {
        page->Tree()->EndEditing();
        // A nonzero result marks the message as handled, which keeps Enter from the dialog
        // manager.
        return 1;
      }
      break;
    }
  }
  return CallNextHookEx(pageHook, code, wParam, lParam);
}

}  // namespace

TTarHistoryDlg::TTarHistoryDlg(TWin* sheet, TTarPageHost* host, TControlMap* map)
    : TChildDlg(g_ncModule, MAKEINTRESOURCEA(IDD_NC_HISTORY), sheet, map),
      treeView(1),
      checkBox(0),
      current(0),
      list(0),
      tree(0),
      initialised(0),
      host(host),
      hook(0) {
  memset(columnWidths, 0, sizeof columnWidths);
}

TTarHistoryDlg::~TTarHistoryDlg() {
  // hook is still 0 if InitDlg never ran, so such a page leaves the count alone.
  if (hook && --pageHookUsers == 0) {
    UnhookWindowsHookEx(pageHook);
    pageHook = 0;
  }
  if (host) host->RegisterLocalPage(0);
  ChannelListEntry::DestroyAll();
}

// The host is null when the sheet does not implement TTarPageHost, which is why the page tests
// host before using it.
TModelessDlg* TTarHistoryDlg::Factory(const char*, TWin* sheet, TControlMap* map) {
  return new TTarHistoryDlg(sheet, dynamic_cast<TTarPageHost*>(sheet), map);
}

int TTarHistoryDlg::InitDlg(int focusId) {
  int result = TChildDlg::InitDlg(focusId);
  if (!pageHookUsers++) pageHook = SetWindowsHookExA(WH_MSGFILTER, EnterHook, 0, GetCurrentThreadId());
  hook = pageHook;
  // EnterHook compares against this exact text, so change both together.
  SetWindowTextA(hWnd, "TTarHistoryDlg");
  if (host) host->RegisterLocalPage(this);

  ChannelListEntry::DestroyAll();
  list = new TTarHistoryList(this, IDC_NC_HISTLIST);
  checkBox = new TButton(this, IDC_NC_TREECHECK, 0);
  tree = new TTarHistoryTree(this, IDC_NC_TREEVIEW);
  // Leaving here keeps initialised at 0, so Command goes on ignoring everything.
  if (!list || !checkBox || !tree || !list->Handle() || !tree->Handle()) {
    NCSetModuleError(NCERR_NOMEMORY);
    return result;
  }
  list->Setup();
  tree->Setup();
  checkBox->SetCheck(treeView);
  ShowTree(treeView != 0);
  Fill();
  SortBoth(1);
  EnableDlgItem(IDC_NC_DELETE, 0);
  if (host) host->EnableOpenButtons(false);
  // Set last, so that commands arriving while the views are being filled are dropped.
  initialised = 1;
  return result;
}

// Leaves both views empty when the host has no channel or there is no channel directory.
void TTarHistoryDlg::Fill() {
  if (!host || !host->PageChannel()) return;
  char directory[MAX_PATH];
  if (!NCChannelDirectory(directory, sizeof directory)) return;
  char stateFile[MAX_PATH];
  int created = 0;
  TListState state;
  if (NCUserTagFileName("ListD", stateFile, sizeof stateFile, &created) &&
      GetFileAttributesA(stateFile) != INVALID_FILE_ATTRIBUTES && ReadListState(stateFile, state) == 0) {
    // An older format supplies neither widths nor the tree setting, so the present values stand.
    if (state.format >= LISTD_FORMAT) {
      for (int column = 0; column < 5; ++column)
        if (state.widths[column] > 0) list->SetColumnWidth(column, state.widths[column]);
      treeView = state.treeCheck;
    }
    // Counts from the end of the sheet: with 3 pages, kind 1 gives index 2 and kind 0 gives index
    // 1. A negative result falls back to page 0.
    int index = state.kind + host->PageCount() - 2;
    host->ShowPage(index < 0 ? 0 : index);
    checkBox->SetCheck(treeView);
    // Posted rather than called, because Command ignores it until initialised is set. ShowTree
    // then runs from the check box state.
    PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDC_NC_TREECHECK, BN_CLICKED), (LPARAM)checkBox->Handle());
    // Favourites are matched by file name in today's channel directory.
    for (const ListStateEntry& stored : state.entries)
      if (stored.favourite) {
        std::string path = std::string(directory) + "\\" + PathFindFileNameA(stored.path);
        AddFavourite(path.c_str());
      }
  }

  tree->SetRoot(directory);
  // The watch's cached tree when it watches this directory; a directory
  // set since the watch started is read here.
  TNCDirectoryWatch& watch = NCDirectoryWatch();
  bool watched = !lstrcmpiA(watch.Path(), directory);
  TFileTree own;
  TFileTree& files = watched ? watch.Tree() : own;
  // Held to the end of the function, so the lock covers both the loading and the whole scan.
  TLockGuard hold(files.Lock());
  if (watched)
    watch.LoadDirectoryStructure();
  else
    own.Load(directory);
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  // Shared by all levels of the recursion, so list positions run on from one folder to the next.
  int count = 0;
  Scan(files, TVI_ROOT, directory, &count);
  GetSystemTime(&after);
  char elapsed[40];
  NCElapsedText(before, after, elapsed, sizeof elapsed);
  NCTrace("TTarHistoryDlg::FillTree(); Scanning completed in %s", elapsed);

  HTREEITEM item = tree->DirectoryItem();
  if (item) {
    tree->Expand(item, TVE_EXPAND);
    tree->SelectItem(item);
  }
}

// Adds the folder's own item first, then its contents, depth first. If that item can't be
// inserted, the whole subtree is skipped.
void TTarHistoryDlg::Scan(TFileTree& files, HTREEITEM parent, const char* directory, int* count) {
  HTREEITEM folder = tree->InsertFolder(parent, PathFindFileNameA(directory));
  if (!folder) return;
  std::string pattern = std::string(directory) + "\\*";
  TFindFile find(files);
  TFileNode node;
  for (int found = find.FindFirst(pattern.c_str(), node); found; found = find.FindNext(node)) {
    const char* name = node.find.cFileName;
    std::string path = std::string(directory) + "\\" + name;
    // Tested before the extension, so a folder whose name ends in .chn is still walked as a
    // folder.
    if (node.find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (strcmp(name, ".") && strcmp(name, "..")) {
        // The walk of the subfolder moves its own cursor; ours stays.
        Scan(files, folder, path.c_str(), count);
      }
      continue;
    }
    // lstrcmpiA returns 0 on a match, so this skips other extensions and default.chn itself.
    // News.CHN is kept, while notes.txt and Default.chn are passed over.
    if (lstrcmpiA(PathFindExtensionA(name), ".chn") || !lstrcmpiA(name, "default.chn")) continue;
    ChannelListEntry* entry = ChannelListEntry::New(path.c_str(), node.displayName, node.modifiedTime);
    if (!entry) return;
    entry->SetFavourite(IsFavourite(path.c_str()));
    // A registered channel counts as in use: it can't be deleted here, and a double-click doesn't
    // open it.
    entry->free = NCChannelRegistered(path.c_str()) ? 0 : 1;
    list->InsertEntry((*count)++, entry);
    tree->InsertChannel(folder, entry);
  }
}

void TTarHistoryDlg::SelectionButtons(bool enable) {
  EnableDlgItem(IDC_NC_DELETE, enable);
  if (host) host->EnableOpenButtons(enable);
}

// Switches views and carries the selected channel across, so the user stays on the same entry.
void TTarHistoryDlg::ShowTree(bool showTree) {
  treeView = showTree ? 1 : 0;
  // Setting the check from code sends no BN_CLICKED, so this does not come back through Command.
  if (checkBox) checkBox->SetCheck(treeView);
  if (!list || !tree) return;
  TWin* shown = showTree ? (TWin*)tree : (TWin*)list;
  TWin* hidden = showTree ? (TWin*)list : (TWin*)tree;
  hidden->Show(SW_HIDE);
  // Hiding alone would leave the control enabled. Disabling it as well keeps input away from the
  // view that is not shown.
  EnableWindow(hidden->Handle(), FALSE);
  EnableWindow(shown->Handle(), TRUE);
  shown->Show(SW_SHOW);
  if (showTree) {
    ChannelListEntry* entry = list->Selected();
    HTREEITEM item = entry ? tree->FindEntry(TVI_ROOT, entry) : 0;
    // With no selected channel, or one the tree lacks, the channel directory's item is selected
    // instead.
    tree->SelectItem(item ? item : tree->DirectoryItem());
  } else {
    HTREEITEM item = tree->GetSelection();
    // A folder has no entry, so the list then keeps the selection it had.
    ChannelListEntry* entry = item ? tree->EntryOf(item) : 0;
    int index = entry ? list->FindPath(entry->path) : -1;
    if (index >= 0) {
      list->SelectIndex(index);
      list->EnsureVisible(index, 0);
    }
  }
}

void TTarHistoryDlg::SortBoth(int key) {
  if (!list || !tree) return;
  list->Sort(key);
  tree->Sort(TVI_ROOT, key);
}

void TTarHistoryDlg::RedrawViews() {
  if (list) list->Invalidate();
  if (tree) tree->Invalidate();
}

int TTarHistoryDlg::Command(int id, unsigned notifyCode) {
  if (!initialised) return 0;
  switch (id) {
    case IDC_NC_PROPERTIES:
      if (host) host->SheetCommand(IDC_NC_PROPERTIES);
      return 1;
    case IDC_NC_DELETE:
      Delete();
      return 1;
    case CM_NC_SHOWTREE:
    case CM_NC_SHOWLIST:
      ShowTree(id == CM_NC_SHOWTREE);
      return 1;
    case IDC_NC_NEW:
      NewChannel();
      return 1;
    case IDC_NC_TREECHECK:
      ShowTree(checkBox && checkBox->GetCheck() == BST_CHECKED);
      return 1;
    case CM_NC_SORTNAME:
    case CM_NC_SORTDATE:
    case CM_NC_SORTFAV:
    case CM_NC_SORTPATH:
      // The key is the command's distance from CM_NC_SORTNAME, so sorting by name is key 0.
      // Renumbering these commands would change the keys.
      SortBoth(id - CM_NC_SORTNAME);
      return 1;
    case CM_NC_FAVOURITE:
      ToggleFavourite();
      return 1;
  }
  return TChildDlg::Command(id, notifyCode);
}

int TTarHistoryDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (!hdr) return 0;
  if (id == IDC_NC_HISTLIST && list) {
    // Posted, so the control finishes its own notification before the sheet acts on IDOK.
    if (hdr->code == (UINT)NM_DBLCLK && current && current->free && GetParent())
      PostMessageA(GetParent()->Handle(), WM_COMMAND, IDOK, 0);
    return list->Notified(hdr, result);
  }
  if (id == IDC_NC_TREEVIEW && tree) {
    if (hdr->code == (UINT)NM_DBLCLK && GetParent()) {
      HTREEITEM item = tree->GetSelection();
      ChannelListEntry* entry = item ? tree->EntryOf(item) : 0;
      if (entry && entry->free) PostMessageA(GetParent()->Handle(), WM_COMMAND, IDOK, 0);
    }
    return tree->Notified(hdr, result);
  }
  return 0;
}

int TTarHistoryDlg::HelpContext(HELPINFO* info) {
  // F1 without Shift opens the page's help topic. Other help requests go to the base class.
  if ((GetKeyState(VK_F1) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000)) {
    CallPxHelp(hWnd, NCHelpFilePath(), HELP_CONTEXT, IDD_NC_HISTORY);
    return 1;
  }
  return TChildDlg::HelpContext(info);
}

// Takes all spacing from the Delete button's size. With a 24 pixel high button in a 400 by 300
// client area, the margin is 3, the views are 394 by 261 and the buttons start at 270. Both views
// get the same rectangle, since only one shows at a time.
int TTarHistoryDlg::Sized(TRect& rect, unsigned type) {
  HWND deleteButton = GetDlgItem(hWnd, IDC_NC_DELETE);
  if (!deleteButton || !list || !tree) return TChildDlg::Sized(rect, type);
  RECT button;
  GetWindowRect(deleteButton, &button);
  int w = button.right - button.left, h = button.bottom - button.top;
  RECT client;
  GetClientRect(hWnd, &client);
  int margin = h / 8;
  int viewWidth = client.right - 2 * margin, viewHeight = client.bottom - margin - (h + 2 * (h / 4));
  if (viewWidth < 0) viewWidth = 0;
  if (viewHeight < 0) viewHeight = 0;
  MoveWindow(list->Handle(), margin, margin, viewWidth, viewHeight, TRUE);
  MoveWindow(tree->Handle(), margin, margin, viewWidth, viewHeight, TRUE);
  int top = margin + viewHeight + h / 4;
  int right = client.right - margin;
  MoveWindow(deleteButton, right - w, top, w, h, TRUE);
  MoveWindow(GetDlgItem(hWnd, IDC_NC_NEW), right - w - h / 4 - w, top, w, h, TRUE);
  MoveWindow(GetDlgItem(hWnd, IDC_NC_TREECHECK), margin, top, 2 * w, h, TRUE);
  return 1;
}

// In the tree, an item without an entry is a folder and is handled first. The channel directory's
// own item is never removed.
void TTarHistoryDlg::Delete() {
  HWND owner = GetParent() ? GetParent()->Handle() : hWnd;
  char text[2400];
  if (treeView) {
    HTREEITEM item = tree->GetSelection();
    if (item && !tree->EntryOf(item)) {
      if (item == tree->DirectoryItem()) return;
      char name[MAX_PATH];
      tree->TextOf(item, name, sizeof name);
      if (tree->GetChild(item)) {
        snprintf(text, sizeof text, "Can not remove folder '%s'\nFolder is not empty", name);
        NCPageMessage(owner, text, "Tellarc - Warning", MB_OK | MB_ICONWARNING);
        return;
      }
      snprintf(text, sizeof text, "Are you sure you want to delete folder '%s'?", name);
      if (NCPageMessage(owner, text, "Confirm Folder Delete", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      char path[MAX_PATH];
      // The tree holds only subfolders and channel files, so a folder that looks empty there may
      // still contain others, such as default.chn. RemoveDirectoryA refuses those.
      if (!tree->PathOf(item, path, sizeof path) || !RemoveDirectoryA(path)) {
        snprintf(text, sizeof text, "Failed to delete folder '%s'", path);
        NCPageMessage(owner, text, "Tellarc - Error", MB_OK | MB_ICONERROR);
        return;
      }
      tree->Delete(item);
      return;
    }
  }
  int index = -1;
  ChannelListEntry* entry = list->Selected(&index);
  // A channel in use stays, whatever sent the command.
  if (!entry || !entry->free) return;
  snprintf(text, sizeof text, "Are you sure you want to delete the channel '%s'?", entry->name);
  if (NCPageMessage(owner, text, "Confirm Channel Delete", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A file that has already vanished counts as deleted, so its entry can still be removed from the
  // views.
  if (!DeleteFileA(entry->path) && GetFileAttributesA(entry->path) != INVALID_FILE_ATTRIBUTES) {
    snprintf(text, sizeof text, "Failed to delete channel file '%s'", entry->path);
    NCPageMessage(owner, text, "Tellarc - Error", MB_OK | MB_ICONERROR);
    return;
  }
  // The entry belongs to its list item, so the tree item and current must let go of it before the
  // list deletes that item.
  if (HTREEITEM item = tree->FindEntry(TVI_ROOT, entry)) tree->Delete(item);
  if (current == entry) current = 0;
  list->Delete(index);
  int count = list->GetItemCount();
  if (count > 0)
    list->SelectIndex(index < count ? index : count - 1);
  else
    SelectionButtons(false);
}

void TTarHistoryDlg::NewChannel() {
  if (!host) return;
  HTREEITEM target = tree->SelectedFolder();
  char folder[MAX_PATH];
  // With no folder to go by, the new channel goes into the channel directory itself.
  if (!target || !tree->PathOf(target, folder, sizeof folder)) CopyStringN(folder, tree->Root(), sizeof folder);
  HTREEITEM item = host->CreateLocalChannel(folder);
  if (!item || !treeView || !target) return;
  ChannelListEntry* entry = tree->EntryOf(item);
  if (!entry) return;
  // AddEntry places new items directly under the channel directory, so a channel meant for a
  // subfolder has to be moved there.
  if (tree->GetParent(item) != target) {
    char entryFolder[MAX_PATH];
    entry->Folder(entryFolder, sizeof entryFolder);
    // The file may already be in the chosen folder, in which case only its tree item moves.
    // Otherwise the file goes first, and a failed move leaves the entry and tree as they were.
    if (lstrcmpiA(entryFolder, folder)) {
      std::string moved = std::string(folder) + "\\" + PathFindFileNameA(entry->path);
      if (!MoveFileA(entry->path, moved.c_str())) return;
      entry->SetPath(moved.c_str());
    }
    HTREEITEM added = tree->InsertChannel(target, entry);
    tree->Delete(item);
    item = added;
  }
  tree->Expand(target, TVE_EXPAND);
  tree->SelectItem(item);
}

// Takes the selection from the view that is showing. The change lives only in the entry until a
// full SaveState.
void TTarHistoryDlg::ToggleFavourite() {
  ChannelListEntry* entry = list->Selected();
  if (treeView) {
    HTREEITEM item = tree->GetSelection();
    entry = item ? tree->EntryOf(item) : 0;
  }
  if (!entry) return;
  entry->SetFavourite(!entry->favourite);
  RedrawViews();
}

HTREEITEM TTarHistoryDlg::AddEntry(const char* path, const char* name) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  int index = list ? list->FindPath(path) : -1;
  // A known path only gets a new time. Returning 0 tells NewChannel that there is no new item to
  // place.
  if (index >= 0) {
    list->EntryAt(index)->SetTime(now);
    RedrawViews();
    return 0;
  }
  if (!list || !tree) return 0;
  ChannelListEntry* entry = ChannelListEntry::New(path, name, now);
  if (!entry) return 0;
  entry->free = NCChannelRegistered(path) ? 0 : 1;
  list->InsertEntry(0, entry);
  list->SelectIndex(0);
  return tree->InsertChannel(tree->DirectoryItem(), entry);
}

// Returns 52 before writing anything if the list was never created or no state file name is
// available.
int TTarHistoryDlg::SaveState(int kind, bool full) {
  char stateFile[MAX_PATH];
  int created = 0;
  if (!list || !NCUserTagFileName("ListD", stateFile, sizeof stateFile, &created)) return 52;
  TListState state;
  for (int column = 0; column < 5; ++column) state.widths[column] = list->GetColumnWidth(column);
  state.kind = kind;
  state.treeCheck = treeView;
  // The short form passes on only the widths, kind and tree setting, without collecting entries.
  if (!full) return UpdateListState(stateFile, state);
  // Every listed channel is stored with its flag, in the list's present order. Fill later picks
  // out the favourites.
  for (int index = 0, count = list->GetItemCount(); index < count; ++index)
    if (ChannelListEntry* entry = list->EntryAt(index)) state.AddEntry(entry->path, entry->favourite != 0);
  return WriteListState(stateFile, state);
}
