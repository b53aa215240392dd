// The file view pane: its windows, the tree's node data, filling, refreshing
// and sorting of the script and log folders, and the pane's desktop record.
#include "fileview.h"

#include <string.h>

#include <algorithm>

#include "filetypes.h"
#include "ncbind.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "regset.h"
#include "setfiles.h"
#include "statwin.h"
#include "textutil.h"

// {637587B6-5D66-4142-A052-D1F1D03E539E}
const GUID GUID_FILEVIEW = {0x637587B6, 0x5D66, 0x4142, {0xA0, 0x52, 0xD1, 0xF1, 0xD0, 0x3E, 0x53, 0x9E}};

namespace {

// Text of the dummy child that gives an unread folder its expand button. Such an item carries no
// node data, which is how the code tells it from a real entry.
const char kPlaceholder[] = "_DUMMY_";

// Anything but RootScripts yields the log folder. The buffer starts empty, so an empty path comes
// back if nothing is written to it.
std::string AppPathRoot(int rootKind) {
  char path[MAX_PATH] = "";
  GetAppPath(rootKind == RootScripts ? QV_DIR_CMDFILES : QV_DIR_LOGFILES, path, sizeof path);
  return path;
}

int RealMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  return MessageBoxA(owner, text, caption, type);
}

// GetKeyState sets the top bit while the key is down, which makes the 16-bit result negative.
int RealShift() { return GetKeyState(VK_SHIFT) < 0; }

// Null is copied as an empty string, so node names are not null. The copy comes from new[] and
// must be freed with delete[], as TNodeData does.
char* CopyText(const char* text) {
  size_t length = text ? strlen(text) : 0;
  char* copy = new char[length + 1];
  memcpy(copy, text ? text : "", length);
  copy[length] = 0;
  return copy;
}

// Adds a separator when the folder does not end in one: "C:\" and "a" give "C:\a", not "C:\\a". An
// empty folder gives the bare name.
std::string Joined(const std::string& folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}

// The first directory-server definition that is a plain folder.
bool HasSharedFolder() {
  // Goes through the configured servers of types 1 and 2, up to 64 of each, and stops a type at
  // the first index that yields nothing. PopulateRoots uses the answer to decide whether the
  // shared node is shown.
  if (!Nc.GetLdapConfig) return false;
  for (int type = 1; type <= 2; ++type) {
    for (int index = 0; index < 64; ++index) {
      std::vector<char> server(2048), port(2048), base(2048);
      // Size and kind are passed by address, so they are set afresh for each call and do not carry
      // over from the one before.
      unsigned size = 2048;
      int kind = type;
      if (!Nc.GetLdapConfig(&kind, server.data(), port.data(), base.data(), &size, index)) break;
      // An entry with a server but neither port nor base is taken for a file path, and it counts
      // if that path is an existing folder.
      if (server[0] && !port[0] && !base[0]) {
        DWORD attributes = GetFileAttributesA(server.data());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
      }
    }
  }
  return false;
}

}  // namespace

// The tree asks for root folders, message boxes and the Shift key through this table, so a pane
// can be given other functions. A tree without a pane uses these.
const TFileViewEnvironment SystemFileViewEnvironment = {AppPathRoot, RealMessageBox, RealShift};

TFileTree* TFileTree::Current = nullptr;
TFileTreeWin* TFileTreeWin::Current = nullptr;

// ------------------------------------------------------------- record

int ReadFileViewRecord(FileViewRecord* record) {
  // On failure the record is cleared again, in case the read left part of it filled, and state -1
  // marks that nothing is stored. Callers that go on to use or save such a record turn -1 into 0.
  memset(record, 0, sizeof *record);
  if (!TPropPlace::Desktop().Read(GUID_FILEVIEW, 0, record, sizeof *record)) {
    memset(record, 0, sizeof *record);
    record->state = -1;
    return 0;
  }
  return 1;
}

int StoreFileViewRecord(const FileViewRecord& record) {
  return TPropPlace::Desktop().Save(GUID_FILEVIEW, 0, &record, sizeof record);
}

// ---------------------------------------------------------- node data

TNodeData::TNodeData(TNodeData* parentNode, DWORD nodeFlags, const char* nodeName)
    : parent(parentNode),
      flags(nodeFlags),
      name(CopyText(nodeName)),
      text(CopyText(nodeName)),
      populated(0),
      lastWrite(),
      item(nullptr),
      monitor(nullptr) {}

TNodeData::~TNodeData() {
  // The monitor goes first, and its thread with it, before the rest of the node is freed.
  delete monitor;
  delete[] name;
  delete[] text;
}

void TNodeData::SetName(const char* newName) {
  // The old strings are freed before the new name is copied, so newName must not point into this
  // node's own name or text.
  delete[] name;
  delete[] text;
  name = CopyText(newName);
  text = CopyText(newName);
}

int TNodeData::RootKind() const {
  const TNodeData* node = this;
  // Climbs to the root and returns the kind bits of its flags, or 0 if there is no root. The limit
  // of 100 levels ends the climb should the parent links ever form a loop.
  for (int level = 0; node && level < 100; ++level, node = node->parent)
    if (node->flags & NdRoot) return node->flags & NdRootKindMask;
  return 0;
}

// ----------------------------------------------------- name helpers

std::vector<std::string> AcceptedExtensions(int rootKind) {
  // The built-in extensions come first and the operator's configured filters are added, so a
  // filter list can widen the choice but not narrow it.
  std::vector<std::string> accepted;
  int kind;
  if (rootKind == RootScripts) {
    accepted = {".cmd", ".kmd", ".qvs"};
    kind = QV_FILTER_COMMAND;
  } else {
    accepted = {".log", ".txt"};
    kind = QV_FILTER_LOG;
  }
  int length = 0;
  char* list = GetFilterList(kind, &length, DefaultFilterListOfKind(kind));
  if (!list) return accepted;
  // Pairs of description and patterns; the patterns are ';'-separated.
  const char* p = list;
  // The list is a run of zero-terminated strings closed by an empty one. Fields with an even index
  // are descriptions, so "Scripts", "*.cmd; *.abc" has its patterns in field 1.
  for (int field = 0; *p; ++field, p += strlen(p) + 1) {
    if (!(field & 1)) continue;
    std::string patterns = p;
    size_t start = 0;
    // With "*.cmd; *.abc" the first pass yields ".cmd", which is already present, and the second
    // drops the leading blank and adds ".abc". After the last pattern, start is one past the size
    // and the loop ends.
    while (start <= patterns.size()) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      std::string pattern = patterns.substr(start, end - start);
      while (!pattern.empty() && pattern[0] == ' ') pattern.erase(0, 1);
      if (!pattern.empty()) {
        size_t dot = pattern.rfind('.');
        std::string extension = dot == std::string::npos ? pattern : pattern.substr(dot);
        if (std::find(accepted.begin(), accepted.end(), extension) == accepted.end()) accepted.push_back(extension);
      }
      start = end + 1;
    }
  }
  // The list belongs to this function once GetFilterList has returned it.
  delete[] list;
  return accepted;
}

int ExtensionAccepted(const char* name, const std::vector<std::string>& accepted) {
  const char* dot = strrchr(name, '.');
  // A name without a dot is matched as ". ", which fits a wildcard such as ".*" but none of the
  // built-in extensions.
  const char* extension = dot ? dot : ". ";
  for (const std::string& entry : accepted)
    if (WildcardMatch(extension, entry.c_str())) return 1;
  return 0;
}

std::string FreeNewFolderPath(const std::string& folder) {
  // Tries "New Folder", then "New Folder (1)" up to "New Folder (999)". If the first two exist,
  // the result is "New Folder (2)"; if the whole range is taken, it is an empty string.
  for (int number = 0; number <= 999; ++number) {
    char name[64];
    if (number == 0)
      strcpy(name, "New Folder");
    else
      snprintf(name, sizeof name, "%s (%d)", "New Folder", number);
    std::string path = Joined(folder, name);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::string();
}

int IsUnsafeLabel(const char* text) {
  if (!text || !*text) return 1;
  // Separators would turn the label into a path, and the other characters are not allowed in
  // Windows file names. Null and empty labels count as unsafe too.
  if (strpbrk(text, "\\/:*?\"<>|")) return 1;
  return strcmp(text, ".") == 0 || strcmp(text, "..") == 0;
}

// ------------------------------------------------------------- tree

TFileTree::TFileTree(TFileTreeWin* pane)
    : TTreeView(pane, FileTreeId,
                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS |
                    TVS_SHOWSELALWAYS),
      owner(pane),
      env(pane ? pane->Environment() : SystemFileViewEnvironment) {
  // The tree keeps its own copy of the record for the sort order. A missing record leaves sort key
  // 0, which CompareNodes treats as sorting by name.
  ReadFileViewRecord(&record);
  if (record.state == -1) record.state = 0;
  RECT area = {0, 0, 100, 100};
  if (pane && pane->Handle()) GetClientRect(pane->Handle(), &area);
  wca.x = 0;
  wca.y = 0;
  wca.cx = area.right;
  wca.cy = area.bottom;
  // The control's class must be there before the window is made.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  TControl::Create();

  images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 10, 0);
  HINSTANCE instance = GetModuleHandleA(0);
  // The image index is the icon id less 20500: 0 is an expanded folder, 1 a closed one, 6 a script
  // file and 7 a log file. Leaving one out would shift those after it.
  for (int id = 20500; id <= 20507; ++id) {
    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(id));
    // Without the program's icons the indexes must still exist.
    ImageList_AddIcon(images, icon ? icon : LoadIconA(0, (LPCSTR)IDI_APPLICATION));
  }
  SetImageList(images, TVSIL_NORMAL);
  // Command ids for the entries that ChannelTreeCallback adds to the store's menus, asked of the
  // store itself; 0 when it offers no such function.
  for (int& id : ncIds) id = Nc.GetFreeValue ? Nc.GetFreeValue() : 0;
  Current = this;
}

TFileTree::~TFileTree() {
  // Another tree may have become the current one by now, so the pointer is cleared only if it is
  // still this tree's.
  if (Current == this) Current = nullptr;
  if (images) ImageList_Destroy(images);
}

void TFileTree::Cleanup() {
  // Needs the window, because the nodes are found through their items. It has to run before the
  // control is destroyed, or the nodes and their monitors would be left over.
  if (!hWnd) return;
  for (HTREEITEM* root : {&scriptsRoot, &logsRoot}) {
    if (*root) RemoveSubtree(*root);
    *root = nullptr;
  }
  // The store removes its own nodes after the two file roots are gone; DeleteAllItems then clears
  // what remains.
  if (Nc.DestroyTreeNode) Nc.DestroyTreeNode(TVI_ROOT);
  DeleteAllItems();
}

// The one way from an item to its node that is valid for items of unknown origin. It gives null
// for placeholders, for the store's items, for a null item and once the window is gone.
TNodeData* TFileTree::Data(HTREEITEM item) {
  if (!item || !hWnd) return nullptr;
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  if (!GetItem(&tv)) return nullptr;
  // Only items of the two file roots carry our data; the channel store's
  // items carry their own.
  TNodeData* node = reinterpret_cast<TNodeData*>(tv.lParam);
  if (!node) return nullptr;
  for (HTREEITEM root : {scriptsRoot, logsRoot}) {
    for (HTREEITEM up = item; up; up = GetParent(up))
      if (up == root) return node;
  }
  return nullptr;
}

std::string TFileTree::ItemText(HTREEITEM item) {
  char text[2048] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  GetItem(&tv);
  return text;
}

HTREEITEM TFileTree::FindChild(HTREEITEM parent, const char* text) {
  for (HTREEITEM child = GetChild(parent); child; child = GetNextSibling(child))
    if (ItemText(child) == text) return child;
  return nullptr;
}

TNodeData* TFileTree::RootOf(TNodeData* node) {
  for (int level = 0; node && level < 100; ++level, node = node->parent)
    if (node->flags & NdRoot) return node;
  return nullptr;
}

// The folder a node stands for, or the containing folder when the node is a file. A chain that
// does not end in a root gives an empty string.
std::string TFileTree::FolderPath(TNodeData* node) {
  std::vector<const char*> names;
  TNodeData* root = nullptr;
  TNodeData* at = node;
  if (at && !(at->flags & NdFolderOrRoot)) at = at->parent;
  for (int level = 0; at && level < 100; ++level, at = at->parent) {
    if (at->flags & NdRoot) {
      root = at;
      break;
    }
    names.push_back(at->name);
  }
  if (!root) return std::string();
  std::string path = env.rootFolder(root->flags & NdRootKindMask);
  // Names were gathered from the inside out and are joined in reverse. For a file in "b" inside
  // "a" the list is {b, a}, and with the root "C:\S" the result is "C:\S\a\b".
  for (auto name = names.rbegin(); name != names.rend(); ++name) path = Joined(path, *name);
  return path;
}

std::string TFileTree::FullPath(TNodeData* node) {
  std::string path = FolderPath(node);
  if (path.empty() || !node) return path;
  // FolderPath stops at the containing folder for a file, so the file's own name is added here; a
  // folder's name is already in the path.
  if (!(node->flags & NdFolderOrRoot)) path = Joined(path, node->name);
  return path;
}

HTREEITEM TFileTree::InsertNode(HTREEITEM parent, TNodeData* node, int image, HTREEITEM after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = node->text;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  insert.item.iImage = image;
  insert.item.iSelectedImage = image == 2 && !(node->flags & NdRoot) ? 3 : image;
  // The node remembers its newest item, and StartMonitor sends that handle with its messages. A
  // node that gets a new item must therefore come through here before its monitor starts.
  node->item = Insert(&insert);
  return node->item;
}

void TFileTree::AddPlaceholder(HTREEITEM item) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = item;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(kPlaceholder);
  // Zero data makes Data() return null for this item, so it is passed over when folders are
  // refreshed, copied or opened.
  insert.item.lParam = 0;
  Insert(&insert);
}

void TFileTree::RemoveChildren(HTREEITEM item) {
  HTREEITEM child = GetChild(item);
  while (child) {
    // The next sibling is fetched first, as the child's handle is invalid once it has been
    // removed.
    HTREEITEM next = GetNextSibling(child);
    RemoveSubtree(child);
    child = next;
  }
}

// Frees the nodes together with the items, children first. It takes the item's data as a TNodeData
// without checking its root, so it must not be used on the channel store's items.
void TFileTree::RemoveSubtree(HTREEITEM item) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  GetItem(&tv);
  TNodeData* node = reinterpret_cast<TNodeData*>(tv.lParam);
  RemoveChildren(item);
  TPxTrace::instance().Log(QV_TRACE_INFO, "DeleteSubTree(); %s", node ? node->get() : "nil");
  // The item goes before its node, so that notifications the control sends meanwhile still find
  // the node alive.
  Delete(item);
  delete node;
}

// Ends the monitors of the item and everything below it. Code that deletes, renames or moves a
// folder calls this first and StartMonitors afterwards if the folder remains.
void TFileTree::StopMonitors(HTREEITEM item) {
  if (TNodeData* node = Data(item)) {
    delete node->monitor;  // waits for its thread: the folder is no longer held
    node->monitor = nullptr;
  }
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) StopMonitors(child);
}

void TFileTree::StartMonitor(TNodeData* node) {
  // Unread folders need no watching, since they are read in full when expanded. A node that has a
  // monitor keeps it, so calling this twice does no harm.
  if (!node || node->monitor || !node->populated || !(node->flags & NdFolderOrRoot)) return;
  std::string path = FullPath(node);
  node->monitor = new TDirectoryMonitorThread;
  // The monitor reports with FileViewRefreshMessage and the item handle, which Other receives. If
  // it cannot start, the folder stays usable but does not refresh by itself.
  if (!node->monitor->Start(hWnd, path.c_str(), FileViewRefreshMessage, reinterpret_cast<LPARAM>(node->item), 0)) {
    delete node->monitor;
    node->monitor = nullptr;
  }
}

void TFileTree::StartMonitors(HTREEITEM item) {
  StartMonitor(Data(item));
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) StartMonitors(child);
}

int TFileTree::FileImage(TNodeData* root) const {
  // A missing root gets the log image.
  return root && (root->flags & NdRootKindMask) == RootScripts ? 6 : 7;
}

// Sorts a folder's entries into subfolders and accepted files. The listed flag separates a folder
// that cannot be read from one with nothing to show, so callers do not empty the tree after a
// failed read.
void TFileTree::CollectEntries(const std::string& folder, int rootKind, std::vector<WIN32_FIND_DATAA>* folders,
                               std::vector<WIN32_FIND_DATAA>* files, int* listed) {
  *listed = 0;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(Joined(folder, "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  *listed = 1;
  std::vector<std::string> accepted = AcceptedExtensions(rootKind);
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Skips "." and "..", and with them other folders whose names begin with a dot.
      if (entry.cFileName[0] != '.') folders->push_back(entry);
    } else if (ExtensionAccepted(entry.cFileName, accepted)) {
      files->push_back(entry);
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

void TFileTree::PopulateRoots() {
  // Old roots go first, so calling this again rebuilds the tree without duplicates.
  for (HTREEITEM* root : {&scriptsRoot, &logsRoot}) {
    if (*root) RemoveSubtree(*root);
    *root = nullptr;
  }
  auto create = Nc.CreateTreeNode;
  // The order of these calls is the order on screen. Without the store's function only the script
  // and log roots appear.
  if (create) create(hWnd, TVI_ROOT, 1, images, ChannelTreeCallback);
  if (create && HasSharedFolder()) create(hWnd, TVI_ROOT, 2, images, ChannelTreeCallback);
  TNodeData* scripts = new TNodeData(nullptr, NdRoot | RootScripts, "My Script Files");
  scriptsRoot = InsertNode(TVI_ROOT, scripts, 1, TVI_LAST);
  // The roots start unread; their folders are listed when the operator first expands them.
  AddPlaceholder(scriptsRoot);
  TNodeData* logs = new TNodeData(nullptr, NdRoot | RootLogs, "My Log Files");
  logsRoot = InsertNode(TVI_ROOT, logs, 1, TVI_LAST);
  AddPlaceholder(logsRoot);
  if (create) create(hWnd, TVI_ROOT, 4, images, ChannelTreeCallback);
  if (Nc.SortTree) Nc.SortTree(record.sortKey, record.reversed);
}

int TFileTree::PopulateFolder(HTREEITEM item) {
  // Reads a folder from disk and replaces its children. Returns 0, with the children untouched,
  // when the node is unknown or the folder cannot be listed.
  TNodeData* node = Data(item);
  if (!node) return 0;
  HCURSOR cursor = SetCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT));
  TNodeData* root = RootOf(node);
  std::vector<WIN32_FIND_DATAA> folders, files;
  int listed = 0;
  std::string path = FullPath(node);
  if (root && !path.empty()) CollectEntries(path, root->flags & NdRootKindMask, &folders, &files, &listed);
  if (!listed) {
    SetCursor(cursor);
    return 0;
  }
  // Old children, the placeholder among them, are removed once the listing has succeeded. Removing
  // a subfolder also ends its monitor.
  RemoveChildren(item);
  for (const WIN32_FIND_DATAA& entry : folders) {
    TNodeData* child = new TNodeData(node, NdFolder, entry.cFileName);
    child->lastWrite = entry.ftLastWriteTime;
    // Subfolders are not read yet; each gets a placeholder and is filled when expanded.
    AddPlaceholder(InsertNode(item, child, 1, TVI_SORT));
  }
  // The root is not null here, because listed stays 0 without one.
  DWORD fileFlags = (root->flags & NdRootKindMask) == RootScripts ? NdScript : NdLog;
  for (const WIN32_FIND_DATAA& entry : files) {
    TNodeData* child = new TNodeData(node, fileFlags, entry.cFileName);
    child->lastWrite = entry.ftLastWriteTime;
    InsertNode(item, child, FileImage(root), TVI_SORT);
  }
  // Must be set before StartMonitor, which ignores unread folders.
  node->populated = 1;
  StartMonitor(node);
  // TVI_SORT orders by text alone; this pass puts folders first and applies the chosen key and
  // direction.
  SortChildren(item);
  SetCursor(cursor);
  return 1;
}

void TFileTree::RefreshFolder(HTREEITEM item) {
  TNodeData* node = Data(item);
  if (!node || !node->populated) return;
  TNodeData* root = RootOf(node);
  if (!root) return;
  std::vector<WIN32_FIND_DATAA> folders, files;
  int listed = 0;
  CollectEntries(FullPath(node), root->flags & NdRootKindMask, &folders, &files, &listed);
  // A folder that cannot be listed at the moment keeps its items.
  if (!listed) return;
  HTREEITEM child = GetChild(item);
  while (child) {
    // Taken before the child may be removed below.
    HTREEITEM next = GetNextSibling(child);
    TNodeData* data = Data(child);
    if (data) {
      // A folder is looked up among folders and a file among files, so an entry that changed from
      // one to the other is removed and added anew.
      std::vector<WIN32_FIND_DATAA>& list = (data->flags & NdFolder) ? folders : files;
      auto found = std::find_if(list.begin(), list.end(),
                                [&](const WIN32_FIND_DATAA& e) { return strcmp(e.cFileName, data->text) == 0; });
      if (found != list.end())
        list.erase(found);
      else
        RemoveSubtree(child);
    }
    child = next;
  }
  // Removing items does not disturb the order of the rest, so no sorting is needed.
  if (folders.empty() && files.empty()) return;
  for (const WIN32_FIND_DATAA& entry : folders) {
    TNodeData* data = new TNodeData(node, NdFolder, entry.cFileName);
    data->lastWrite = entry.ftLastWriteTime;
    AddPlaceholder(InsertNode(item, data, 1, TVI_SORT));
  }
  DWORD fileFlags = (root->flags & NdRootKindMask) == RootScripts ? NdScript : NdLog;
  for (const WIN32_FIND_DATAA& entry : files) {
    TNodeData* data = new TNodeData(node, fileFlags, entry.cFileName);
    data->lastWrite = entry.ftLastWriteTime;
    InsertNode(item, data, FileImage(root), TVI_SORT);
  }
  SortChildren(item);
}

int CALLBACK TFileTree::CompareNodes(LPARAM a, LPARAM b, LPARAM treeParam) {
  TFileTree* tree = reinterpret_cast<TFileTree*>(treeParam);
  TNodeData* x = reinterpret_cast<TNodeData*>(a);
  TNodeData* y = reinterpret_cast<TNodeData*>(b);
  // Items without data, such as placeholders, sort before the others and are equal among
  // themselves.
  if (!x || !y) return x ? 1 : y ? -1 : 0;
  int xf = (x->flags & NdFolderOrRoot) != 0, yf = (y->flags & NdFolderOrRoot) != 0;
  if (xf != yf) return xf ? -1 : 1;
  // The swap comes after the folder test, so reversing turns the order within folders and within
  // files but leaves folders on top.
  if (tree->record.reversed) std::swap(x, y);
  // Oldest first, or newest first after the swap.
  if (tree->record.sortKey == 2) return CompareFileTime(&x->lastWrite, &y->lastWrite);
  return lstrcmpiA(x->text, y->text);
}

void TFileTree::SortChildren(HTREEITEM item) {
  TVSORTCB sort = {};
  sort.hParent = item;
  sort.lpfnCompare = CompareNodes;
  sort.lParam = reinterpret_cast<LPARAM>(this);
  SortChildrenCB(&sort, 0);
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child))
    if (GetChild(child)) SortChildren(child);
}

void TFileTree::SetSortOrder(int command) {
  if (command == FtSortName)
    record.sortKey = 1;
  else if (command == FtSortDate)
    record.sortKey = 2;
  else if (command == FtSortReversed)
    record.reversed = !record.reversed;
  else
    return;
  FileViewRecord stored;
  // The stored record is read again and just its sort fields are changed, so the pane's saved
  // place is not overwritten with this tree's older copy.
  ReadFileViewRecord(&stored);
  stored.sortKey = record.sortKey;
  stored.reversed = record.reversed;
  if (stored.state == -1) stored.state = 0;
  StoreFileViewRecord(stored);
  if (scriptsRoot) SortChildren(scriptsRoot);
  if (logsRoot) SortChildren(logsRoot);
  // The channel store sorts its own nodes and is told the same order.
  if (Nc.SortTree) Nc.SortTree(record.sortKey, record.reversed);
}

// --------------------------------------------------------- events

int TFileTree::GetItemText(HTREEITEM item, char*) {
  TNodeData* node = Data(item);
  // Only tells whether there is a text; Notify copies it into the control's buffer.
  return node && node->text && *node->text;
}

void TFileTree::SelChanging(HTREEITEM, int*) {}

void TFileTree::SelChanged(HTREEITEM item) { lastItem = item; }

void TFileTree::Collapsing(HTREEITEM, int* allow) { *allow = 1; }

void TFileTree::Collapsed(HTREEITEM item) {
  TVITEMA tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = item;
  tv.iImage = tv.iSelectedImage = 1;
  if (Data(item)) SetItem(&tv);
}

void TFileTree::Expanding(HTREEITEM item, int* allow) {
  *allow = 1;
  TNodeData* node = Data(item);
  // Folders are read on first expansion. If that fails the expansion is refused and the
  // placeholder stays, so the operator can try again.
  if (node && (node->flags & NdFolderOrRoot) && !node->populated && !PopulateFolder(item)) *allow = 0;
}

void TFileTree::Expanded(HTREEITEM item) {
  lastItem = item;
  if (!Data(item)) return;
  TVITEMA tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = item;
  // A folder that turned out empty keeps the closed image.
  tv.iImage = tv.iSelectedImage = GetChild(item) ? 0 : 1;
  SetItem(&tv);
}

void TFileTree::BeginLabelEdit(HTREEITEM item, int* allow) {
  TNodeData* node = Data(item);
  *allow = node && (node->flags & NdEditable) && !(node->flags & NdRoot);
}

int TFileTree::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN) return 0;
  HTREEITEM item = GetSelection();
  TNodeData* node = Data(item);
  switch (msg.wParam) {
    case VK_RETURN:
      if (!node) return 0;
      if (node->flags & NdFolderOrRoot) {
        TVITEMA tv = {};
        tv.mask = TVIF_STATE | TVIF_HANDLE;
        tv.hItem = item;
        tv.stateMask = TVIS_EXPANDED;
        GetItem(&tv);
        if (tv.state & TVIS_EXPANDED) {
          Expand(item, TVE_COLLAPSE);
          // Once an item has been expanded, the control sends no notifications for expansions made
          // by message, so the image is updated by a direct call here and below.
          Collapsed(item);
        } else {
          Expand(item, TVE_EXPAND);
          Expanded(item);
        }
      } else {
        POINT p = {0, 0};
        OpenItem(p);
      }
      return 1;
    case VK_SPACE:
      // Marks the space key as handled without acting on it.
      return 1;
    case VK_DELETE:
      if (!node) return 0;
      // Posted, so the deletion and its prompt run after this key message has been dealt with.
      PostMsg(WM_COMMAND, FtDelete, 0);
      return 1;
  }
  return 0;
}

int TFileTree::Mouse(unsigned message, TPoint p, unsigned) {
  if (dragging) {
    if (message == WM_MOUSEMOVE) {
      RECT area;
      GetClientRect(hWnd, &area);
      // Dragging past the upper or lower edge scrolls the tree by a line per mouse move; capture
      // is what brings in moves outside the window.
      if (p.y < area.top) SendMessageA(hWnd, WM_VSCROLL, SB_LINEUP, 0);
      if (p.y >= area.bottom) SendMessageA(hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
      ImageList_DragMove(p.x, p.y);
      // Cleared before DragOver, so a release after a move over an unsuitable place does not drop.
      dropAllowed = 0;
      DragOver(dragged, p, &dropAllowed);
      return 1;
    }
    if (message == WM_LBUTTONUP) {
      EndDrag(p);
      return 1;
    }
  }
  if (message == WM_LBUTTONDBLCLK) {
    POINT point = p;
    return OpenItem(point);
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    TVHITTESTINFO hit = {};
    hit.pt = p;
    // The right button selects too, so the context menu belongs to the item clicked. The result
    // stays 0 and the control handles the click as usual.
    if (HTREEITEM item = HitTest(&hit)) SelectItem(item);
  }
  return 0;
}

int TFileTree::Other(TMsg& msg) {
  if (msg.message == FileViewRefreshMessage) {
    HTREEITEM item = reinterpret_cast<HTREEITEM>(msg.lParam);
    // A monitor's last message may name an item that is gone by now.
    for (HTREEITEM root : {scriptsRoot, logsRoot}) {
      if (!root) continue;
      std::vector<HTREEITEM> stack = {root};
      while (!stack.empty()) {
        HTREEITEM at = stack.back();
        stack.pop_back();
        // The handle from the message is compared and not passed to the control until it has been
        // found, since a removed item's handle is invalid.
        if (at == item) {
          RefreshFolder(item);
          return 1;
        }
        for (HTREEITEM child = GetChild(at); child; child = GetNextSibling(child)) stack.push_back(child);
      }
    }
    return 1;
  }
  return 0;
}

void TFileTree::BeginDrag(HTREEITEM item) {
  // Placeholders and the store's items cannot be dragged.
  if (!Data(item)) return;
  HIMAGELIST image = CreateDragImage(item);
  if (!image) return;
  dragged = item;
  dragImages = image;
  RECT r;
  TreeView_GetItemRect(hWnd, item, &r, TRUE);
  SelectDropTarget(item);
  ImageList_BeginDrag(dragImages, 0, 14, 10);
  ImageList_DragEnter(hWnd, r.left, r.top);
  // Capture keeps mouse messages coming here until EndDrag, even when the pointer leaves the tree.
  SetCapture(hWnd);
  dropAllowed = 0;
  dragging = 1;
}

void TFileTree::EndDrag(POINT point) {
  // The drag image and the capture are given up before Drop runs, because a move can show a
  // message box that needs the screen and the mouse.
  ImageList_DragLeave(hWnd);
  ImageList_EndDrag();
  if (dragImages) ImageList_Destroy(dragImages);
  dragImages = nullptr;
  dragging = 0;
  ReleaseCapture();
  SelectItem(nullptr);
  SelectDropTarget(nullptr);
  // Holds the verdict of the last DragOver; Drop checks the target at the release point once more.
  if (dropAllowed) Drop(dragged, point);
  dropAllowed = 0;
  dragged = nullptr;
}

// ---------------------------------------------------------- pane

TFileTreeWin::TFileTreeWin(TWin* frameWin, int defaultPlace, int startingUp, const TFileViewEnvironment& environment)
    : TWin("FileTreeWin", frameWin, 0),
      frame(frameWin),
      frameWnd(frameWin ? frameWin->Handle() : nullptr),
      env(environment) {
  FileViewRecord record;
  int stored = ReadFileViewRecord(&record);
  RECT mdi = {0, 0, 600, 400};
  TQuiskWin* quisk = dynamic_cast<TQuiskWin*>(frameWin);
  HWND clientWnd = quisk ? quisk->ClientHandle() : nullptr;
  if (clientWnd) {
    GetWindowRect(clientWnd, &mdi);
    // The pane is a child of the frame, so the screen rectangle is converted to the frame's
    // coordinates.
    MapWindowPoints(nullptr, frameWnd, reinterpret_cast<POINT*>(&mdi), 2);
  } else if (frameWnd) {
    GetClientRect(frameWnd, &mdi);
  }
  if (stored && !defaultPlace) {
    // A stored minimized state is restored at program start; a pane opened later by the operator
    // comes up at normal size.
    if (startingUp && (record.state & 1)) state = 1;
    client = {record.left, record.top, record.right, record.bottom};
  } else {
    // The default is a sixth of the client area's width at full height: an area of {0, 30, 1200,
    // 830} gives {0, 30, 200, 830}.
    client = {0, mdi.top, (mdi.right - mdi.left) / 6, mdi.top + (mdi.bottom - mdi.top)};
  }
}

TFileTreeWin::~TFileTreeWin() {
  if (tree) {
    // The nodes are freed while the tree window still exists. Handle and auto-delete flag are read
    // before DestroyWindow, because an auto-deleting tree object is gone after it.
    tree->Cleanup();
    HWND treeWnd = tree->Handle();
    int autoDelete = tree->IsAutoDelete();
    if (treeWnd && IsWindow(treeWnd)) DestroyWindow(treeWnd);
    // Deletes the object itself unless destroying the window has already done so; a tree that
    // never got a window is deleted here in either case.
    if (!autoDelete || !treeWnd) delete tree;
    tree = nullptr;
  }
  if (Current == this) Current = nullptr;
  // The frame may be going already: its object is then unlinked first.
  TQuiskWin* quisk = frameWnd && TWin::GetWin(frameWnd) == frame ? dynamic_cast<TQuiskWin*>(frame) : nullptr;
  if (quisk && !quisk->ClosingFlag()) {
    // The frame forgets the pane, closes the splitter and lays itself out again over the freed
    // space. A closing frame is left alone.
    quisk->fileViewWnd = nullptr;
    if (quisk->splitterWnd) PostMessageA(quisk->splitterWnd, WM_CLOSE, 0, 0);
    quisk->splitterWnd = nullptr;
    TRect r = quisk->ClientRect();
    quisk->LayoutFrame(r);
  }
}

int TFileTreeWin::Create() {
  if (hWnd) return 1;
  wca.wc.lpszClassName = "FileTreeWin";
  wca.wc.lpfnWndProc = DefWindowProcA;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wca.title = " File View";
  wca.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | (state ? WS_MINIMIZE : 0);
  wca.exStyle = WS_EX_STATICEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  wca.x = client.left;
  wca.y = client.top;
  wca.cx = client.right - client.left;
  wca.cy = client.bottom - client.top;
  wca.parent = frame ? frame->Handle() : nullptr;
  wca.nId = 0;
  wca.param = nullptr;
  if (!TWin::Create()) return 0;
  // Set before the tree is made, and only once the window exists, so Current does not point to a
  // pane that failed to open.
  Current = this;
  CreateTree();
  if (TQuiskWin* quisk = dynamic_cast<TQuiskWin*>(Frame())) {
    quisk->SetActiveWindowType(FileViewWindowType, 0);
    if (quisk->statusBar) quisk->statusBar->SetModified(0);
  }
  return 1;
}

void TFileTreeWin::CreateTree() {
  tree = new TFileTree(this);
  // A tree without a window is kept but stays empty; the destructor deletes it.
  if (!tree->Handle()) return;
  tree->SetFocus();
  tree->PopulateRoots();
}

int TFileTreeWin::Destroy() {
  if (TQuiskWin* quisk = dynamic_cast<TQuiskWin*>(Frame())) quisk->SetActiveWindowType(0, 0);
  return TWin::Destroy();
}

int TFileTreeWin::Closed() {
  FileViewRecord record;
  // Read again to keep the sort order that SetSortOrder may have stored meanwhile.
  ReadFileViewRecord(&record);
  RECT area;
  GetClientRect(hWnd, &area);
  // A minimized window has no useful client area, so the last normal one is kept.
  if (!::IsIconic(hWnd)) client = area;
  record.left = client.left;
  record.top = client.top;
  record.right = client.right;
  record.bottom = client.bottom;
  record.state = state;
  StoreFileViewRecord(record);
  // Saving the record updates the desktop in memory; the file is written only if a desktop file is
  // in use.
  if (DesktopList && DesktopFileName[0] && !DesktopList->Write(DesktopFileName, 0))
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Could not write desktop file %s", DesktopFileName);
  return 0;
}

int TFileTreeWin::IntoFocus(TWin*) {
  if (tree && tree->Handle()) tree->SetFocus();
  return 1;
}

int TFileTreeWin::OutofFocus(TWin*) { return 0; }

int TFileTreeWin::Mouse(unsigned, TPoint, unsigned) { return 0; }

int TFileTreeWin::Sized(TRect& rect, unsigned type) {
  // Minimizing leaves the tree and the remembered area as they were.
  if (type == SIZE_MINIMIZED) return 0;
  if (tree && tree->Handle()) MoveWindow(tree->Handle(), 0, 0, rect.Width(), rect.Height(), TRUE);
  GetClientRect(hWnd, &client);
  return 0;
}

int TFileTreeWin::Other(TMsg& msg) {
  if (msg.message == WM_CONTEXTMENU && tree) {
    // Screen coordinates can be negative on a monitor left of or above the main one; the cast to
    // short keeps the sign, so 0xFFF6 is -10 and not 65526.
    POINT p = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
    ScreenToClient(tree->Handle(), &p);
    int handled = 0;
    tree->ContextMenu(p, &handled);
    msg.result = handled;
    return 1;
  }
  return 0;
}

int TFileTreeWin::SysCommand(int command, TPoint) {
  // Windows uses the low four bits of a system command itself: dragging the caption sends 0xF012,
  // which the mask turns into SC_MOVE. Returning 1 for sizing and moving keeps the pane where the
  // frame puts it.
  int kind = command & 0xFFF0;
  return kind == SC_SIZE || kind == SC_MOVE;
}

int TFileTreeWin::Command(int, unsigned) { return 0; }

int TFileTreeWin::Notify(int id, NMHDR* hdr, long* result) {
  // Turns the control's notifications into calls on the tree. The tree's handlers report whether
  // something is allowed, while the control expects nonzero to forbid it, hence the negations.
  if (id != FileTreeId || !tree || !hdr) return 0;
  NMTREEVIEWA* nm = reinterpret_cast<NMTREEVIEWA*>(hdr);
  switch (hdr->code) {
    case TVN_SELCHANGINGA: {
      int allow = 1;
      tree->SelChanging(nm->itemNew.hItem, &allow);
      *result = !allow;
      return 1;
    }
    case TVN_SELCHANGEDA:
      tree->SelChanged(nm->itemNew.hItem);
      return 1;
    case TVN_GETDISPINFOA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(hdr);
      if (tree->GetItemText(info->item.hItem, info->item.pszText)) {
        TNodeData* node = tree->Data(info->item.hItem);
        if (node && info->item.pszText && info->item.cchTextMax > 0)
          lstrcpynA(info->item.pszText, node->text, info->item.cchTextMax);
        *result = node ? (long)strlen(node->text) : 0;
      }
      return 1;
    }
    case TVN_ITEMEXPANDINGA: {
      int allow = 1;
      if (nm->action & TVE_COLLAPSE)
        tree->Collapsing(nm->itemNew.hItem, &allow);
      else if (nm->action & TVE_EXPAND)
        tree->Expanding(nm->itemNew.hItem, &allow);
      *result = !allow;
      return 1;
    }
    case TVN_ITEMEXPANDEDA:
      if (nm->action & TVE_COLLAPSE)
        tree->Collapsed(nm->itemNew.hItem);
      else if (nm->action & TVE_EXPAND)
        tree->Expanded(nm->itemNew.hItem);
      return 1;
    case TVN_BEGINDRAGA:
      tree->BeginDrag(nm->itemNew.hItem);
      return 1;
    case TVN_DELETEITEMA:
      static_cast<TTreeEvents*>(tree)->DeleteItem(nm->itemOld.hItem);
      return 1;
    case TVN_BEGINLABELEDITA: {
      int allow = 0;
      tree->BeginLabelEdit(tree->GetSelection(), &allow);
      *result = !allow;
      // Remembered so that the end of the edit can read the text from the editor and be recognized
      // as the first end.
      if (allow) tree->labelEdit = tree->GetEditControl();
      return 1;
    }
    case TVN_ENDLABELEDITA: {
      NMTVDISPINFOA* info = reinterpret_cast<NMTVDISPINFOA*>(hdr);
      // The editor going away (its focus lost to a message box) ends the
      // same edit again: only the first end counts.
      HWND editor = tree->labelEdit;
      tree->labelEdit = nullptr;
      int accepted = 0;
      // A null text means that the operator cancelled the edit.
      if (editor && info->item.pszText) {
        char text[2048] = "";
        GetWindowTextA(editor, text, sizeof text);
        tree->EndLabelEdit(tree->GetSelection(), text, &accepted);
      }
      *result = accepted;
      return 1;
    }
  }
  return 0;
}

void TFileTreeWin::Activate() {
  if (::IsIconic(hWnd))
    ShowWindow(hWnd, SW_RESTORE);
  else
    BringWindowToTop(hWnd);
}

TFileTreeWin* ShowFileView(TWin* frame, int defaultPlace, int startingUp, const TFileViewEnvironment& environment) {
  if (!frame || !frame->Handle()) return nullptr;
  // There is one pane at a time; a second request brings the existing one forward and returns it.
  if (TFileTreeWin::Current) {
    TFileTreeWin::Current->Activate();
    return TFileTreeWin::Current;
  }
  TFileTreeWin* pane = new TFileTreeWin(frame, defaultPlace, startingUp, environment);
  if (!pane->Create()) {
    delete pane;
    return nullptr;
  }
  if (TQuiskWin* quisk = dynamic_cast<TQuiskWin*>(frame)) {
    quisk->fileViewWnd = pane->Handle();
    if (!quisk->splitterWnd) {
      // The splitter takes its place from the pane's window, so it is made after the pane. Its
      // handle is stored before the layout runs.
      TSplitterWin* splitter = new TSplitterWin(frame, pane);
      quisk->splitterWnd = splitter->Handle();
    }
    TRect r = quisk->ClientRect();
    quisk->LayoutFrame(r);
  }
  return pane;
}

// ------------------------------------------------------- splitter

TSplitterWin::TSplitterWin(TWin* frameWin, TFileTreeWin* paneWin)
    : TWin("SplitterWin", frameWin, 0), frame(frameWin), pane(paneWin) {
  // The window is made at once, so ShowFileView can read the handle right after construction.
  Create();
}

TSplitterWin::~TSplitterWin() {}

int TSplitterWin::Create() {
  if (hWnd) return 1;
  RECT r = {0, 0, 4, 100};
  if (pane && pane->Handle()) {
    GetWindowRect(pane->Handle(), &r);
    if (frame) MapWindowPoints(nullptr, frame->Handle(), reinterpret_cast<POINT*>(&r), 2);
  }
  wca.wc.lpszClassName = "SplitterWin";
  wca.wc.lpfnWndProc = DefWindowProcA;
  wca.wc.hCursor = LoadCursorA(0, (LPCSTR)IDC_SIZEWE);
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.title = nullptr;
  wca.style = WS_CHILD | WS_VISIBLE;
  wca.exStyle = WS_EX_STATICEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // Placed along the pane's right edge, four pixels wide and as tall as the pane.
  wca.x = r.right;
  wca.y = r.top;
  wca.cx = 4;
  wca.cy = r.bottom - r.top;
  wca.parent = frame ? frame->Handle() : nullptr;
  wca.nId = 0;
  wca.param = nullptr;
  return TWin::Create();
}

void TSplitterWin::DrawLine(int x) {
  if (!frame) return;
  HDC dc = GetDC(frame->Handle());
  // With this mode, drawing the same line twice restores what was beneath it. Mouse and Other rely
  // on that to erase the line.
  int old = SetROP2(dc, R2_NOTXORPEN);
  MoveToEx(dc, x, lineTop, nullptr);
  LineTo(dc, x, lineBottom);
  SetROP2(dc, old);
  ReleaseDC(frame->Handle(), dc);
}

int TSplitterWin::Mouse(unsigned message, TPoint p, unsigned) {
  if (message == WM_LBUTTONDOWN) {
    SetCapture(hWnd);
    tracking = 1;
    RECT r;
    GetClientRect(hWnd, &r);
    MapWindowPoints(hWnd, frame ? frame->Handle() : nullptr, reinterpret_cast<POINT*>(&r), 2);
    lineTop = r.top;
    lineBottom = r.top + (r.bottom - r.top) - 1;
    // Turns an x of the splitter window into one of the frame: with the splitter at 200 the offset
    // is 203, and a pointer at 50 puts the line at 253.
    lineOffset = r.left + 3;
    linePos = p.x + lineOffset;
    DrawLine(linePos);
    return 1;
  }
  if (message == WM_MOUSEMOVE && GetCapture() == hWnd) {
    // Erases the line at its old place before linePos changes; the order must stay, or the old
    // line would remain on screen.
    DrawLine(linePos);
    linePos = p.x + lineOffset;
    DrawLine(linePos);
    return 1;
  }
  if (message == WM_LBUTTONUP && tracking) {
    tracking = 0;
    // Releasing the capture sends WM_CAPTURECHANGED, and its handler in Other erases the last
    // line.
    ReleaseCapture();
    // Stored before the command is sent, because SendMessageA does not return until the frame has
    // handled it.
    releaseOffset = p.x;
    if (frame) SendMessageA(frame->Handle(), WM_COMMAND, CmSplitterReleased, 0);
    return 1;
  }
  return 0;
}

int TSplitterWin::Moved(int, int) { return 1; }

int TSplitterWin::Other(TMsg& msg) {
  // A linePos of -1 means no line is on screen. Without that mark a second capture change would
  // draw a line instead of erasing one.
  if (msg.message == WM_CAPTURECHANGED && linePos >= 0) {
    DrawLine(linePos);
    linePos = -1;
    return 1;
  }
  return 0;
}

int TSplitterWin::SysCommand(int command, TPoint) { return (command & 0xFFF0) == SC_SIZE; }
