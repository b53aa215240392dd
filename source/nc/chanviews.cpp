// The My Channels and Shared Channels views of a hosted tree.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "ncicons.h"
#include "ncint.h"
#include "pathutil.h"
#include "treehost.h"

namespace {

// Shows channel folders and files as a subtree of a client's tree control and carries out the
// user's edits on disk. An item's lParam holds a node with path, name and images, and the
// displayed text is fetched from that node. A folder starts with a placeholder child and is read
// on first expansion, which also starts a directory monitor; a later refresh compares disk and
// tree. Menu commands, label edits and drops change the file first and the items afterwards.
// Shared Channels reuses all this with another root and a shorter menu.
int liveTargetViews;
// Shared by the views: while one delete runs, a further DeleteItemAndFile returns at once, also
// when it comes from a folder refresh.
int deleteRunning;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Append(const std::string& folder, const std::string& name) {
  char buffer[MAX_PATH * 2];
  lstrcpynA(buffer, folder.c_str(), MAX_PATH);
  // PathAppendA works within MAX_PATH and fails when the joined path does not fit; the plain
  // concatenation then keeps the full text instead of a cut one.
  if (!PathAppendA(buffer, name.c_str())) return folder + "\\" + name;
  return buffer;
}

bool IsFullyQualified(const std::string& path) {
  // Accepts "C:\x" and "\\server\x", but not "C:x" or "\x". GetFolderPath relies on this to tell a
  // complete path from a bare folder name.
  return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         (path.size() > 1 && path[0] == '\\' && path[1] == '\\');
}

// A listed channel file: its extension occurs in ".chn", it is no default file.
bool ListedChannelFile(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot || !strstr(".chn", dot)) return false;
  return lstrcmpiA(name, "default.chn") != 0;
}

struct TFolderEntry {
  std::string name;
  bool folder;
  FILETIME time;
};

bool ReadFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    TFolderEntry e;
    e.name = found.cFileName;
    e.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (e.folder) {
      // Skips "." and ".." and other folders whose name begins with a dot. In a do-while loop,
      // continue still evaluates the condition, so FindNextFileA moves on to the next entry.
      if (found.cFileName[0] == '.') continue;
      e.time = found.ftCreationTime;
    } else {
      if (!ListedChannelFile(found.cFileName)) continue;
      e.time = found.ftLastWriteTime;
    }
    entries.push_back(e);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return true;
}

FILETIME WriteTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // The result is not tested: when the file cannot be read, the zeroed structure yields a zero
  // time.
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

FILETIME CreationTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftCreationTime;
}

int AddIcon(HIMAGELIST images, int id) {
  if (!images) return -1;
  HICON icon = (HICON)LoadImageA(g_ncModule, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0);
  if (!icon) return -1;
  int index = ImageList_AddIcon(images, icon);
  // The image list keeps its own copy of the picture, so the loaded icon can go at once. The view
  // stores the index, or -1 when there is no list or no icon.
  DestroyIcon(icon);
  return index;
}

// Channel events for every live view of channel files.
void WINAPI ViewsNotified(int event, DWORD, NCHANNEL handle) {
  for (int kind : {NC_VIEW_MINE, NC_VIEW_SHARED, NC_VIEW_NETWORK}) {
    TTargetView* view = static_cast<TTargetView*>(NCViewOfKind(kind));
    if (!view) continue;
    if (event == NCEVENT_SELECTED || event == NCEVENT_RELEASED) {
      TChannel* channel = static_cast<TChannel*>(handle);
      char path[2048] = "";
      if (channel && channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path, sizeof path) && path[0])
        view->ShowInUse(path, event == NCEVENT_SELECTED);
    } else if (event == NCEVENT_RENAMED && handle) {
      const char** pair = static_cast<const char**>(handle);
      // The view that is renaming updates its own node in EndLabelEdit, so it skips the event. The
      // views of the other kinds still follow the new path.
      if (!view->ownRename) view->ChannelRenamed(pair[0], pair[1]);
    }
  }
}

}  // namespace

// ------------------------------------------------------------- the view

TTargetView::TTargetView(HWND treeWindow, HTREEITEM parent, int kind)
    : TTreeViewBase(treeWindow, parent), ownRename(0) {
  viewKind = kind;
  imageOpen = AddIcon(images, IDI_NC_FOLDER_OPEN);
  imageClosed = AddIcon(images, IDI_NC_FOLDER_CLOSED);
  imageChannel = AddIcon(images, IDI_NC_CHANNEL);
  imageInUse = AddIcon(images, IDI_NC_BUSY);
  imageServer = AddIcon(images, IDI_NC_DIRSERVER);
  // The callback serves all views together, so it is registered when the count leaves 0 and
  // removed when the last view brings it back to 0.
  if (liveTargetViews++ == 0) NCRegisterNotificationProc(ViewsNotified, 0, 1);
}

TTargetView::~TTargetView() {
  if (root) DeleteSubTree(root, 1);
  root = 0;
  if (--liveTargetViews == 0) NCRegisterNotificationProc(ViewsNotified, 0, 0);
}

HTREEITEM TTargetView::Selected() {
  HTREEITEM item = TreeView_GetSelection(tree);
  // The tree control belongs to a client and can hold items of other views, so a selection outside
  // this view counts as none.
  return Owns(item) ? item : 0;
}

// Takes over the node: on failure it is deleted here, so callers must not touch it after a null
// result. Since the text is a callback, a later rename has to change the node's display name and
// not the item.
HTREEITEM TTargetView::InsertNode(HTREEITEM parent, TNodeData* node, HTREEITEM after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.iImage = node->closedImage;
  insert.item.iSelectedImage = node->closedImage;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  HTREEITEM item = TreeView_InsertItem(tree, &insert);
  if (!item) {
    delete node;
    return 0;
  }
  node->item = item;
  return item;
}

int TTargetView::CreateRoot(int) {
  char directory[MAX_PATH] = "";
  // Without a channel directory no root is made, and the 0 tells the caller that the view is
  // empty.
  if (!NCChannelDirectory(directory, sizeof directory)) return 0;
  insertingFolder = 1;
  root = AddFolder(parentItem, "My Channels", directory, 1);
  insertingFolder = 0;
  if (!root) return 0;
  Node(root)->role = NODE_MY_ROOT;
  return 1;
}

// A root is given its full path, while a subfolder passes null and stores its bare name.
// GetFolderPath joins these parts, so a subfolder's place follows from its position in the tree.
HTREEITEM TTargetView::AddFolder(HTREEITEM parent, const char* name, const char* path, int isRoot) {
  TNodeData* node = NewNode();
  node->closedImage = imageClosed;
  node->openImage = imageOpen;
  node->SetKind(isRoot ? KIND_ROOT : KIND_FOLDER);
  node->SetDisplayName(name);
  node->SetPath(path ? path : name);
  // Roots keep the order in which they are made.
  HTREEITEM item = InsertNode(parent, node, isRoot ? TVI_LAST : TVI_SORT);
  if (item) AddPlaceholder(item);
  return item;
}

HTREEITEM TTargetView::AddItem(HTREEITEM parent, const char* filePath, int image) {
  TNodeData* node = NewNode();
  node->SetKind(KIND_CHANNEL);
  node->openImage = node->closedImage = image;
  // Channel nodes store the full path, unlike subfolders. GetFullPath takes the file name alone
  // from it and joins that to the folder's path.
  node->SetPath(filePath);
  node->SetDisplayName(FileNamePart(filePath).c_str());
  return InsertNode(parent, node);
}

int TTargetView::ChannelImage(const char* path) { return NCChannelRegistered(path) ? imageInUse : imageChannel; }

// The child gives a folder its expand button before its contents are known. It has no lParam and
// so no node, which is why loops over children skip items without one. ListFolder removes it.
void TTargetView::AddPlaceholder(HTREEITEM item) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = item;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>("_DUMMY_");
  TreeView_InsertItem(tree, &insert);
}

// Makes a second item for the same node and points the node at the new one. The old item must then
// be removed with withNode 0, or the shared node would be deleted while the copy still uses it.
HTREEITEM TTargetView::CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) {
  TNodeData* node = Node(item);
  if (!node) return 0;
  TVINSERTSTRUCTA insert = {};
  insert.hParent = newParent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.iImage = node->closedImage;
  insert.item.iSelectedImage = node->closedImage;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  HTREEITEM copy = TreeView_InsertItem(tree, &insert);
  if (copy) node->item = copy;
  return copy;
}

// Copies the item and, unless onlyThis is set, its following siblings; folders recurse with all
// their children. Returns the first copy, which is null when nothing was copied.
HTREEITEM TTargetView::CopySubtree(HTREEITEM item, HTREEITEM newParent, int onlyThis) {
  HTREEITEM first = 0;
  for (; item; item = onlyThis ? 0 : TreeView_GetNextSibling(tree, item)) {
    TNodeData* node = Node(item);
    if (!node) continue;
    HTREEITEM copy = CopyItem(item, newParent, TVI_LAST);
    if (!first) first = copy;
    if (!copy || !node->IsFolder()) continue;
    if (HTREEITEM child = TreeView_GetChild(tree, item)) CopySubtree(child, copy, 0);
    // A folder without copied children still needs its expand button.
    if (!TreeView_GetChild(tree, copy)) AddPlaceholder(copy);
    // Comes after the children are in place, because the control does not expand an item that has
    // none.
    if (node->listed) TreeView_Expand(tree, copy, TVE_EXPAND);
  }
  return first;
}

void TTargetView::RemoveItem(HTREEITEM item, int withNode) {
  TNodeData* node = Node(item);
  if (!withNode && node) {
    // The node lives on in another item: detach it first.
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = 0;
    // Deleting an item leads to ItemDeleted, which deletes the node found in lParam. With lParam
    // cleared it finds null and the node survives.
    TreeView_SetItem(tree, &tv);
  }
  TreeView_DeleteItem(tree, item);
}

// Removes the deepest items first. The next sibling is fetched before the recursion, since a
// deleted item can no longer be asked for it.
void TTargetView::DeleteSubTree(HTREEITEM item, int withNode) {
  HTREEITEM child = TreeView_GetChild(tree, item);
  while (child) {
    HTREEITEM following = TreeView_GetNextSibling(tree, child);
    DeleteSubTree(child, withNode);
    child = following;
  }
  TNodeData* node = Node(item);
  NCTrace("DeleteSubTree(); %s", node ? node->DisplayName() : "nil");
  RemoveItem(item, withNode);
}

void TTargetView::ItemDeleted(HTREEITEM item) {
  delete Node(item);
}

int TTargetView::GetItemText(HTREEITEM item, const char*& text, int& capacity) {
  TNodeData* node = Node(item);
  if (!node) {
    text = "";
    capacity = 0;
    return 0;
  }
  // Hands out the node's own buffer without copying, so the text is valid as long as the node
  // lives and its name is unchanged.
  text = node->DisplayName();
  capacity = node->TextCapacity();
  return 1;
}

// Collects the parts from the item up to the root and joins them in reverse. For root "C:\Ch" with
// "lab" and "old" below it, that gives "C:\Ch\lab\old". A channel item starts at its parent, so
// the result is the folder holding it.
std::string TTargetView::GetFolderPath(HTREEITEM item) {
  TNodeData* node = Node(item);
  if (node && !node->IsFolder()) item = TreeView_GetParent(tree, item);
  std::vector<std::string> parts;
  // The bound of 100 levels ends the climb even if the root is not met.
  for (int level = 0; item && level < 100; ++level) {
    TNodeData* n = Node(item);
    if (!n) break;
    parts.push_back(n->Path());
    if (item == root) break;
    item = TreeView_GetParent(tree, item);
  }
  std::string path;
  // A complete path among the parts replaces what was joined so far. Folders renamed by
  // EndLabelEdit store such a path, so both forms work here.
  for (auto i = parts.rbegin(); i != parts.rend(); ++i)
    path = path.empty() || IsFullyQualified(*i) ? *i : Append(path, *i);
  return path;
}

std::string TTargetView::GetFullPath(HTREEITEM item) {
  TNodeData* node = Node(item);
  std::string path = GetFolderPath(item);
  if (node && !node->IsFolder()) path = Append(path, FileNamePart(node->Path()));
  return path;
}

// Walks down one component per call: "\lab\a.chn" looks for the child "lab" and then recurses with
// "\a.chn". Names are compared without regard to case. Children are searched as they stand in the
// tree, so a folder that was not listed yet yields nothing.
HTREEITEM TTargetView::FindItemByRelativePath(HTREEITEM item, const char* path, int foldersOnly) {
  std::string rest = path ? path : "";
  size_t sep = rest.find('\\');
  if (sep != std::string::npos && sep + 1 <= rest.size()) {
    if (sep == 0) rest = rest.substr(1);
  }
  // An empty rest means the starting item itself. It counts as a result when a folder is wanted,
  // but not when a file is.
  if (rest.empty()) return foldersOnly ? item : 0;
  sep = rest.find('\\');
  std::string component = sep == std::string::npos ? rest : rest.substr(0, sep);
  std::string remaining = sep == std::string::npos ? std::string() : rest.substr(sep + 1);
  if (foldersOnly && remaining.empty() && component.empty()) return item;
  for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child)) {
    TNodeData* node = Node(child);
    if (!node) continue;
    std::string name = FileNamePart(node->Path());
    if (name.size() < component.size() || _strnicmp(name.c_str(), component.c_str(), component.size())) continue;
    // The whole component must match, not only its beginning.
    if (name.size() != component.size() && lstrcmpiA(name.c_str(), component.c_str())) continue;
    if (remaining.empty()) return child;
    return FindItemByRelativePath(child, ("\\" + remaining).c_str(), foldersOnly);
  }
  return 0;
}

// Tries the views in list order, leaving out the network view, and goes on to the next when a
// matching root does not contain the item. Two views may show the same directory, in which case
// the first one wins.
HTREEITEM TTargetView::FindItemByPath(const char* fullPath) {
  if (!fullPath) return 0;
  for (TTreeViewBase* view = NCFirstView(); view; view = view->next) {
    TTargetView* target = dynamic_cast<TTargetView*>(view);
    if (!target || !target->root || target->viewKind == NC_VIEW_NETWORK) continue;
    TNodeData* rootNode = target->Node(target->root);
    if (!rootNode) continue;
    std::string rootPath = rootNode->Path();
    std::string path = fullPath;
    if (rootPath.empty() || path.size() < rootPath.size() || _strnicmp(path.c_str(), rootPath.c_str(), rootPath.size()))
      continue;
    HTREEITEM found = target->FindItemByRelativePath(target->root, path.substr(rootPath.size()).c_str(), 0);
    if (found) return found;
  }
  return 0;
}

HTREEITEM TTargetView::FindInView(const char* fullPath) {
  TNodeData* rootNode = Node(root);
  if (!fullPath || !rootNode) return 0;
  std::string rootPath = rootNode->Path(), path = fullPath;
  if (rootPath.empty() || path.size() < rootPath.size() || _strnicmp(path.c_str(), rootPath.c_str(), rootPath.size()))
    return 0;
  // What follows the root's path, such as "\lab\a.chn", is searched below the root.
  return FindItemByRelativePath(root, path.substr(rootPath.size()).c_str(), 0);
}

HTREEITEM TTargetView::FindFolderItemByPath(const char* filePath) {
  std::string folder = FolderPart(filePath ? filePath : "");
  TNodeData* rootNode = Node(root);
  if (!rootNode) return 0;
  std::string rootPath = rootNode->Path();
  if (folder.size() < rootPath.size() || _strnicmp(folder.c_str(), rootPath.c_str(), rootPath.size())) return 0;
  // For a file directly in the root the rest is empty, and the search with foldersOnly set returns
  // the root item.
  return FindItemByRelativePath(root, folder.substr(rootPath.size()).c_str(), 1);
}

int TTargetView::ListFolder(HTREEITEM item) {
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  TNodeData* node = Node(item);
  std::string folder = GetFolderPath(item);
  std::vector<TFolderEntry> entries;
  // Reads the disk before touching the tree, so a folder that cannot be read keeps its present
  // children and the caller can refuse the expansion.
  if (!node || !ReadFolder(folder, entries)) {
    SetCursor(old);
    return 0;
  }
  HTREEITEM child = TreeView_GetChild(tree, item);
  while (child) {
    HTREEITEM following = TreeView_GetNextSibling(tree, child);
    // Clears the placeholder or the results of an earlier listing, so that nothing appears twice.
    DeleteSubTree(child, 1);
    child = following;
  }
  for (const TFolderEntry& e : entries) {
    std::string path = Append(folder, e.name);
    HTREEITEM added =
        e.folder ? AddFolder(item, e.name.c_str(), 0, 0) : AddItem(item, path.c_str(), ChannelImage(path.c_str()));
    if (TNodeData* n = Node(added)) n->fileTime = e.time;
  }
  node->listed = 1;
  // A folder has at most one monitor, even when it is listed again. If the thread cannot start,
  // the object is dropped and the folder simply works without one.
  if (node->IsFolder() && !node->monitor) {
    node->monitor = new TDirectoryMonitorThread;
    if (!node->monitor->Start(tree, folder.c_str(), NC_DIRCHANGED_MESSAGE, reinterpret_cast<LPARAM>(item), 0)) {
      delete node->monitor;
      node->monitor = 0;
    }
  }
  SortChildren(item, 0);
  SetCursor(old);
  return 1;
}

// Compares the disk with the shown children. Names found on both sides are struck from the
// entries, so what remains is new. With a and b shown and b and c on disk, a is dropped, b stays
// and c is added and selected.
void TTargetView::RefreshFolder(HTREEITEM item) {
  TNodeData* node = Node(item);
  // A folder not listed yet needs no refresh, since its first expansion reads the disk anyway.
  if (!node || !node->IsFolder() || !node->listed) return;
  std::string folder = GetFolderPath(item);
  std::vector<TFolderEntry> entries;
  if (!ReadFolder(folder, entries)) return;
  HTREEITEM child = TreeView_GetChild(tree, item);
  while (child) {
    HTREEITEM following = TreeView_GetNextSibling(tree, child);
    TNodeData* c = Node(child);
    if (c) {
      std::string name = FileNamePart(c->Path());
      bool found = false;
      for (auto e = entries.begin(); e != entries.end(); ++e)
        if (!lstrcmpiA(e->name.c_str(), name.c_str())) {
          entries.erase(e);
          found = true;
          break;
        }
      // For a path that no longer exists, DeleteItemAndFile leaves out the shell operation and
      // removes just the item.
      if (!found) DeleteItemAndFile(child);
    }
    child = following;
  }
  HTREEITEM last = 0;
  for (const TFolderEntry& e : entries) {
    std::string path = Append(folder, e.name);
    HTREEITEM added =
        e.folder ? AddFolder(item, e.name.c_str(), 0, 0) : AddItem(item, path.c_str(), ChannelImage(path.c_str()));
    if (TNodeData* n = Node(added)) {
      n->fileTime = e.time;
      last = added;
    }
  }
  // The selection moves only when something was added, so a refresh without new entries leaves it
  // to the control.
  if (last) {
    SortChildren(item, 0);
    TreeView_SelectItem(tree, last);
  }
}

void TTargetView::Expanding(HTREEITEM item, int& allow) {
  TNodeData* node = Node(item);
  if (!node) return;
  if (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) return;
  // Returning here leaves allow as the caller set it. Only an unlisted folder is read, and a
  // failed read vetoes the expansion.
  if (node->Listed()) return;
  allow = ListFolder(item) ? 1 : 0;
}

void TTargetView::SetFolderImage(HTREEITEM item, int open) {
  TNodeData* node = Node(item);
  int image = node ? (open ? node->openImage : node->closedImage) : (open ? imageOpen : imageClosed);
  TVITEMA tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = item;
  tv.iImage = tv.iSelectedImage = image;
  TreeView_SetItem(tree, &tv);
}

void TTargetView::Expanded(HTREEITEM item) { SetFolderImage(item, 1); }
void TTargetView::Collapsed(HTREEITEM item) { SetFolderImage(item, 0); }

void TTargetView::ToggleFolder(HTREEITEM item) {
  bool open = (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  TreeView_Expand(tree, item, open ? TVE_COLLAPSE : TVE_EXPAND);
  // Reads the state again, because Expanding may have refused. The image is set here as well,
  // since the control sends no expand notices for an item that has been expanded once before.
  open = (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  SetFolderImage(item, open);
}

// Fills the record passed to the host. Its name points into the node and its path into pathText,
// so both must outlive the record's use; callers therefore keep the string beside the record.
// Without a node just the size is set.
void TTargetView::FillRecord(NCTreeHostRecord& record, HTREEITEM item, int size, std::string& pathText) {
  memset(&record, 0, sizeof record);
  record.size = size;
  TNodeData* node = Node(item);
  if (!node) return;
  pathText = GetPathText(item);
  if (pathText.empty()) pathText = node->Path();
  // Bit 1 marks a folder, 2 an item that may not be deleted, 4 one in use. A channel in use that
  // may not be deleted gives 2 + 4 = 6.
  record.flags = (node->IsFolder() ? 1 : 0) | (node->Deletable() ? 0 : 2) | (node->InUse() ? 4 : 0);
  record.name = node->DisplayName();
  record.path = pathText.c_str();
}

int TTargetView::OpenItem(POINT) {
  HTREEITEM item = Selected();
  TNodeData* node = Node(item);
  if (!node) return 0;
  if (node->IsFolder()) {
    ToggleFolder(item);
    return 1;
  }
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 1, text);
  NCCallHost(HOST_OPEN, &record);
  return 1;
}

int TTargetView::Key(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_KEYDOWN && message != WM_CHAR) return 0;
  HTREEITEM item = Selected();
  TNodeData* node = Node(item);
  if (!node) return 0;
  // The key-down message has done the work already. Claiming the character keeps the control from
  // answering it with a beep.
  if (message == WM_CHAR) return wParam == VK_RETURN || wParam == ' ';  // no beep
  switch (wParam) {
    case VK_RETURN:
      if (node->IsFolder())
        ToggleFolder(item);
      else
        OpenItem(POINT());
      return 1;
    case VK_SPACE:
      return 1;
    case VK_DELETE:
      // Goes through the tree window's WM_COMMAND, as a menu choice does, so key and menu share
      // one path to the deletion.
      SendMessageA(tree, WM_COMMAND, CMD_DELETE, 0);
      return 1;
    case VK_F2:
      TreeView_EditLabel(tree, item);
      return 1;
  }
  return 0;
}

int TTargetView::Command(int id, int) {
  HTREEITEM item = Selected();
  if (!item) return 0;
  // Identifiers from this value upwards belong to entries the host put into the menu, so they go
  // back to it unread.
  if (id >= CMD_FIRST_HOST) {
    NCTreeHostRecord record;
    std::string text;
    FillRecord(record, item, 3, text);
    record.command = id;
    return NCCallHost(HOST_COMMAND, &record) ? 1 : 0;
  }
  switch (id) {
    case CMD_PROPERTIES: ShowItemProperties(item); return 1;
    case CMD_DELETE: DeleteItemAndFile(item); return 1;
    case CMD_NEW_FOLDER: NewFolder(item); return 1;
    case CMD_NEW_CHANNEL: NewChannel(item); return 1;
    case CMD_RENAME: TreeView_EditLabel(tree, item); return 1;
    case CMD_CLONE: CloneItem(item); return 1;
    case CMD_RESORT: Resort(); return 1;
  }
  return 0;
}

int TTargetView::Other(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return TTreeViewBase::Other(message, wParam, lParam, result);
}

int TTargetView::ContextMenu(POINT p) {
  HTREEITEM item = Selected();
  TNodeData* node = Node(item);
  if (!node) return 0;
  HMENU menu = CreatePopupMenu();
  HMENU newMenu = CreatePopupMenu();
  AppendMenuA(newMenu, MF_STRING, CMD_NEW_CHANNEL, "Channel");
  AppendMenuA(newMenu, MF_SEPARATOR, 0, 0);
  AppendMenuA(newMenu, MF_STRING, CMD_NEW_FOLDER, "Folder");
  UINT gray = MF_GRAYED;
  AppendMenuA(menu, MF_POPUP, (UINT_PTR)newMenu, "&New");
  AppendMenuA(menu, MF_STRING | (node->IsFolder() ? gray : 0), CMD_CLONE, "C&lone");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendMenuA(menu, MF_STRING | (node->Deletable() ? 0 : gray), CMD_DELETE, "&Delete");
  AppendMenuA(menu, MF_STRING | (node->InUse() || !node->Renamable() ? gray : 0), CMD_RENAME, "&Rename");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendMenuA(menu, MF_STRING | (node->IsFolder() ? gray : 0), CMD_PROPERTIES, "&Properties");
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 3, text);
  record.menu = menu;
  record.menuKind = 1;
  // Positions count the separators: New 0, Clone 1, separator 2, Delete 3, Rename 4, separator 5,
  // Properties 6. They must be changed together with the entries above, as the host receives them
  // with the menu.
  record.posNew = 0;
  record.posClone = 1;
  record.posDelete = 3;
  record.posRename = 4;
  record.posProperties = 6;
  return TrackHostedMenu(record, p);
}

// The host may change the menu before it is shown.
int TTargetView::TrackHostedMenu(NCTreeHostRecord& record, POINT p) {
  HMENU menu = record.menu;
  NCCallHost(HOST_MENU, &record);
  ClientToScreen(tree, &p);
  // Without a return-command flag the choice arrives at the tree window as WM_COMMAND, not as a
  // result here.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, tree, 0);
  // Destroys the attached New submenu too, so ContextMenu does not free it.
  DestroyMenu(menu);
  return 1;
}

void TTargetView::BeginLabelEdit(HTREEITEM item, int& allow) {
  TNodeData* node = Node(item);
  allow = node && node->Renamable() ? 1 : 0;
}

void TTargetView::EndLabelEdit(HTREEITEM item, const char* text, int& accept) {
  // Every early return below refuses the edit, and the item keeps its old text.
  accept = 0;
  TNodeData* node = Node(item);
  if (!node || !text || !*text) return;
  // A name with a separator or wildcard would lead out of the folder.
  if (strpbrk(text, "\\/:*?\"<>|")) return;
  std::string newPath, oldPath = GetFullPath(item);
  std::string name = text;
  if (node->IsFolder()) {
    newPath = Append(GetFolderPath(TreeView_GetParent(tree, item)), name);
  } else {
    // "lab" becomes "lab.chn", while a name with a dot, such as "lab.v2", is taken as typed.
    if (name.find('.') == std::string::npos) name += ".chn";
    newPath = Append(GetFolderPath(item), name);
  }
  // An existing target is refused, so a rename does not overwrite another file or folder.
  if (Exists(newPath)) return;
  // If the old file is already gone, nothing on disk is moved and just the node takes the new
  // name.
  if (Exists(oldPath)) {
    if (node->IsFolder()) {
      if (!MoveFileA(oldPath.c_str(), newPath.c_str())) return;
    } else {
      // The channel's NAME follows the file name; the file keeps the name asked for.
      char newName[2048], renamed[MAX_PATH] = "";
      std::string stem = name;
      size_t dot = stem.rfind('.');
      // Takes off ".chn" in either case, so "lab.chn" passes "lab" as the channel's name. Other
      // extensions stay part of it.
      if (dot != std::string::npos && !lstrcmpiA(stem.c_str() + dot, ".chn")) stem.erase(dot);
      lstrcpynA(newName, stem.c_str(), sizeof newName);
      ownRename = 1;
      int done = NCRenameChannel(oldPath.c_str(), newName, renamed);
      ownRename = 0;
      if (!done) return;
      // NCRenameChannel reports the path it produced. If that is not the one asked for, the file
      // is moved once more; if this move fails, the node takes the path the file really has.
      if (lstrcmpiA(renamed, newPath.c_str()) && !MoveFileA(renamed, newPath.c_str())) newPath = renamed;
    }
  }
  node->SetPath(newPath.c_str());
  node->SetDisplayName(FileNamePart(newPath).c_str());
  // Posted rather than called, so the sorting waits until the control has finished the label edit
  // and taken the new text.
  PostMessageA(tree, WM_COMMAND, CMD_RESORT, 0);
  accept = 1;
}

void TTargetView::NewFolder(HTREEITEM item) {
  TNodeData* node = Node(item);
  if (!node) return;
  // With a channel selected, the new folder goes beside it into the same parent.
  HTREEITEM folderItem = node->IsFolder() ? item : TreeView_GetParent(tree, item);
  std::string folder = GetFolderPath(folderItem);
  char candidate[256];
  snprintf(candidate, sizeof candidate, "%s", "New Folder");
  bool free = !IsDirectory(Append(folder, candidate));
  // Tries "New Folder", then "New Folder (1)" to "New Folder (101)", and gives up silently if all
  // are taken.
  for (int n = 1; !free && n <= 101; ++n) {
    snprintf(candidate, sizeof candidate, "%s (%d)", "New Folder", n);
    free = !IsDirectory(Append(folder, candidate));
  }
  if (!free) return;
  std::string path = Append(folder, candidate);
  if (!CreateDirectoryA(path.c_str(), 0)) return;
  TNodeData* parentNode = Node(folderItem);
  if (!parentNode->listed) {
    // Listing shows the new folder too.
    TreeView_Expand(tree, folderItem, TVE_EXPAND);
  }
  // The expansion above may have listed the folder already, so an item is added only if none is
  // found. Editing starts on it so that the user can name it at once.
  HTREEITEM added = FindItemByRelativePath(folderItem, candidate, 0);
  if (!added) {
    added = AddFolder(folderItem, candidate, 0, 0);
    if (TNodeData* n = Node(added)) n->fileTime = CreationTimeOf(path);
  }
  if (!added) return;
  TreeView_EnsureVisible(tree, added);
  TreeView_SelectItem(tree, added);
  TreeView_EditLabel(tree, added);
}

void TTargetView::NewChannel(HTREEITEM item) {
  TNodeData* node = Node(item);
  if (!node) return;
  HTREEITEM folderItem = node->IsFolder() ? item : TreeView_GetParent(tree, item);
  std::string folder = GetFolderPath(folderItem);
  // Lives on the stack and stays out of the live list: it serves to fill the property sheet and
  // ends with this call.
  TChannel channel(0, 0);
  if (!channel.Usable()) return;
  channel.ReadDefaults();
  std::string name = "New Channel", path = Append(folder, name + ".chn");
  // Looks for a free file name before the sheet opens: "New Channel.chn", then "New Channel 1.chn"
  // and so on. NAME takes the same text without the extension.
  for (int n = 1; Exists(path) && n < 100000; ++n) {
    name = "New Channel " + std::to_string(n);
    path = Append(folder, name + ".chn");
  }
  channel.SetText(&GUID_NC_NAME, 0, name.c_str());
  channel.SetFileName(path.c_str());
  SYSTEMTIME now;
  GetLocalTime(&now);
  channel.SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  channel.SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
  channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path.c_str());
  channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str());
  channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, "");
  channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, "");
  channel.SetOwner();
  if (NCShowChannelSheet(&channel, GetParent(tree), 0, "Channel Properties") != 1) return;
  char written[2048] = "";
  channel.GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, written, sizeof written);
  // The FILENAME property is read back, because it may have changed while the sheet was open.
  if (written[0]) path = written;
  TreeView_Expand(tree, folderItem, TVE_EXPAND);
  // A confirmed sheet does not prove that a file was written, so nothing is shown unless the file
  // exists.
  if (!Exists(path)) return;
  HTREEITEM added = FindItemByRelativePath(folderItem, FileNamePart(path).c_str(), 0);
  if (!added) added = AddItem(folderItem, path.c_str(), ChannelImage(path.c_str()));
  TNodeData* n = Node(added);
  if (!n) return;
  n->fileTime = WriteTimeOf(path);
  TreeView_SelectItem(tree, added);
  SortChildren(folderItem, 0);
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, added, 3, text);
  record.command = 0;
  // Command 0 offers the new channel to the host. A non-zero answer is shown at once with the busy
  // image.
  if (NCCallHost(HOST_COMMAND, &record)) {
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = added;
    tv.iImage = tv.iSelectedImage = imageInUse;
    TreeView_SetItem(tree, &tv);
  }
}

// Reports the clone to the host even if no item could be shown for it, for example because its
// folder is not listed. The temporary node then lends the record its name and path for the length
// of the call.
void TTargetView::CloneItem(HTREEITEM item) {
  TNodeData* node = Node(item);
  if (!node || node->IsFolder()) return;
  std::string source = GetFullPath(item);
  char clone[MAX_PATH] = "";
  if (!NCCloneChannelFile(source.c_str(), clone, 0)) return;
  HTREEITEM added = AddFileItem(clone);
  NCTreeHostRecord record;
  std::string text;
  if (added) {
    FillRecord(record, added, 1, text);
    NCCallHost(HOST_CLONED, &record);
  } else {
    TNodeData temporary;
    temporary.SetPath(clone);
    temporary.SetDisplayName(FileNamePart(clone).c_str());
    memset(&record, 0, sizeof record);
    record.size = 1;
    record.name = temporary.DisplayName();
    record.path = temporary.Path();
    NCCallHost(HOST_CLONED, &record);
  }
}

// Returns the existing item when the file is shown already, or adds one if the parent folder has
// been listed. Null means that there is no such file or no listed parent.
HTREEITEM TTargetView::AddFileItem(const char* path) {
  if (!path || !Exists(path) || IsDirectory(path)) return 0;
  HTREEITEM found = FindInView(path);
  HTREEITEM parent = 0;
  if (viewKind == NC_VIEW_MINE) {
    parent = found ? TreeView_GetParent(tree, found) : FindFolderItemByPath(path);
  } else {
    TTargetView* mine = static_cast<TTargetView*>(NCViewOfKind(NC_VIEW_MINE));
    // A file not found in a view other than My Channels goes under the My Channels root, not into
    // this view.
    parent = found ? TreeView_GetParent(tree, found) : mine ? mine->root : 0;
  }
  if (found) return found;  // already shown (the clone notice comes first)
  TNodeData* parentNode = Node(parent);
  // Adding to an unlisted folder would put the file beside the placeholder; the later listing
  // shows it anyway.
  if (!parentNode || !parentNode->listed) return 0;
  HTREEITEM added = AddItem(parent, path, ChannelImage(path));
  if (TNodeData* n = Node(added)) n->fileTime = WriteTimeOf(path);
  if (!added) return 0;
  TreeView_SelectItem(tree, added);
  SortChildren(parent, 0);
  return added;
}

// Moves the file or folder to the recycle bin where possible and removes the item only when the
// path is gone. A path already missing skips the shell call.
void TTargetView::DeleteItemAndFile(HTREEITEM item) {
  if (deleteRunning) return;
  TNodeData* node = Node(item);
  if (!node || !node->Deletable()) return;
  deleteRunning = 1;
  std::string path = GetFullPath(item);
  bool remove = true;
  if (Exists(path)) {
    std::vector<char> from(path.begin(), path.end());
    from.push_back(0);
    // pFrom is a list of names closed by an extra zero, so a single path needs two of them.
    from.push_back(0);
    SHFILEOPSTRUCTA op = {};
    op.hwnd = GetAncestor(tree, GA_ROOT);
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    // The path is checked too, so an operation that reports success but leaves the file also
    // leaves the item.
    remove = SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted && !Exists(path);
  }
  if (remove) DeleteSubTree(item, 1);
  deleteRunning = 0;
}

void TTargetView::ShowItemProperties(HTREEITEM item) {
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 3, text);
  record.command = 5;
  // The host may show properties of its own. Only if it declines is the file read into a
  // temporary, unlisted channel and shown in the module's sheet.
  if (NCCallHost(HOST_COMMAND, &record)) return;
  TChannel channel(0, 0);
  if (!channel.Usable() || !channel.ReadFile(GetFullPath(item).c_str())) return;
  NCShowChannelSheet(&channel, GetParent(tree), 0, "Channel Properties");
}

void TTargetView::ChannelRenamed(const char* oldPath, const char* newPath) {
  if (!oldPath || !newPath) return;
  HTREEITEM item = FindInView(oldPath);
  if (!item) return;
  TNodeData* node = Node(item);
  if (!node) return;
  node->SetPath(newPath);
  // The text is changed in the node; setting the callback text on the item below makes the control
  // ask for it again. Sorting is posted to follow.
  node->SetDisplayName(FileNamePart(newPath).c_str());
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = LPSTR_TEXTCALLBACKA;
  TreeView_SetItem(tree, &tv);
  PostMessageA(tree, WM_COMMAND, CMD_RESORT, 0);
}

void TTargetView::ShowInUse(const char* path, int inUse) {
  HTREEITEM item = FindInView(path);
  if (!item) return;
  TVITEMA tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = item;
  tv.iImage = tv.iSelectedImage = inUse ? 4 : 3;
  TreeView_SetItem(tree, &tv);
}

void TTargetView::Resort() { SortChildren(root, 1); }

void TTargetView::DragOver(HTREEITEM item, POINT p, int& allowed) {
  allowed = 0;
  TTargetView* owner = dynamic_cast<TTargetView*>(NCOwnerOf(item));
  // Items outside the channel views and items of the network view are no drop targets.
  if (!owner || owner->viewKind == NC_VIEW_NETWORK) return;
  TreeView_SelectDropTarget(tree, item);
  TNodeData* target = Node(item);
  HTREEITEM draggedParent = TreeView_GetParent(tree, dragged);
  if (target && target->IsFolder() && item != draggedParent) {
    TVHITTESTINFO hit = {};
    hit.pt = p;
    TreeView_HitTest(tree, &hit);
    // Holding the dragged item over a folder's expand button opens the folder, so that deeper
    // targets can be reached.
    if (hit.flags & TVHT_ONITEMBUTTON) TreeView_Expand(tree, item, TVE_EXPAND);
  }
  TreeView_EnsureVisible(tree, item);
  if (item == dragged || item == draggedParent) return;
  // A drop on a channel means its folder, so a sibling of the dragged item would lead back to the
  // same place.
  if (target && !target->IsFolder() && TreeView_GetParent(tree, item) == draggedParent) return;
  allowed = 1;
}

void TTargetView::Drop(HTREEITEM source, POINT p) {
  TVHITTESTINFO hit = {};
  hit.pt = p;
  HTREEITEM target = TreeView_HitTest(tree, &hit);
  TTargetView* sourceView = dynamic_cast<TTargetView*>(NCOwnerOf(source));
  TTargetView* targetView = dynamic_cast<TTargetView*>(NCOwnerOf(target));
  if (!sourceView || !targetView || sourceView->viewKind == NC_VIEW_NETWORK ||
      targetView->viewKind == NC_VIEW_NETWORK)
    return;
  TNodeData* node = Node(source);
  TNodeData* targetNode = Node(target);
  if (!node || !targetNode) return;
  HTREEITEM destination = targetNode->IsFolder() ? target : TreeView_GetParent(tree, target);
  TNodeData* destNode = Node(destination);
  if (!destNode) return;
  // Reads the destination before the file arrives. The search after the move then works on real
  // items instead of the placeholder, and the final expansion does not read the folder again.
  if (!destNode->listed) targetView->ListFolder(destination);
  std::string from = sourceView->GetFullPath(source);
  std::string name = FileNamePart(from);
  std::string to = Append(targetView->GetFolderPath(destination), name);
  HTREEITEM oldParent = TreeView_GetParent(tree, source);
  HTREEITEM added = 0;
  if (node->IsFolder()) {
    if (Exists(to)) {
      char question[1024];
      snprintf(question, sizeof question, "This folder already contains a folder named '%s'\n\n%s\n%s\n%s",
               name.c_str(), "If the files in the existing folder have the same name as files in the",
               "folder you are moving or copying, they will be replaced. Do you still",
               "want to move or copy the folder?");
      // No, Cancel and a closed box all leave both folders as they are.
      if (MessageBoxA(GetParent(tree), question, "Confirm Folder Replace", MB_ICONWARNING | MB_YESNOCANCEL) != IDYES)
        return;
    }
    if (!CopyDirectoryTree(from, to, 1, 0)) return;
    // The copy's nodes are the old ones: the folder's monitor watches the
    // old place, so the moved folder is read anew when opened.
    HTREEITEM existing = targetView->FindItemByRelativePath(destination, name.c_str(), 1);
    // The old item of a replaced folder goes, so that the fresh one added below is the only one
    // with that name.
    if (existing && existing != destination) targetView->DeleteSubTree(existing, 1);
    added = targetView->AddFolder(destination, name.c_str(), 0, 0);
    // The time must be taken before the next step, because deleting the source's subtree also
    // deletes node.
    if (TNodeData* n = Node(added)) n->fileTime = node->fileTime;
    sourceView->DeleteSubTree(source, 1);
  } else {
    if (Exists(to)) {
      MessageBoxA(GetParent(tree), "File or directory already exists", "Copy Error", MB_ICONERROR | MB_OK);
      return;
    }
    // An item that may not be deleted is copied, and its source stays. A move may cross volumes,
    // and the copy fails rather than overwrite a file that has appeared since the check.
    bool move = node->Deletable() != 0;
    BOOL done = move ? MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED)
                     : CopyFileA(from.c_str(), to.c_str(), TRUE);
    if (!done) {
      MessageBoxA(GetParent(tree), "File or directory failed to be copied", "Copy Error", MB_ICONERROR | MB_OK);
      return;
    }
    // The destination's monitor may have listed it already.
    added = targetView->FindItemByRelativePath(destination, name.c_str(), 0);
    if (!added) {
      TNodeData* copy = targetView->NewNode();
      copy->SetKind(KIND_CHANNEL);
      copy->openImage = copy->closedImage = targetView->ChannelImage(to.c_str());
      copy->SetPath(to.c_str());
      copy->SetDisplayName(name.c_str());
      copy->fileTime = WriteTimeOf(to);
      // InsertNode owns the node from here on and deletes it on failure, so copy is not used
      // afterwards.
      added = targetView->InsertNode(destination, copy, TVI_LAST);
    }
    if (move) sourceView->DeleteSubTree(source, 1);
  }
  // A folder that lost its last child cannot stay open, so it gets the closed image back.
  if (oldParent && !TreeView_GetChild(tree, oldParent)) sourceView->SetFolderImage(oldParent, 0);
  SortChildren(destination, 0);
  if (!(TreeView_GetItemState(tree, destination, TVIS_EXPANDED) & TVIS_EXPANDED))
    TreeView_Expand(tree, destination, TVE_EXPAND);
  if (added) TreeView_SelectItem(tree, added);
}

// ------------------------------------------------------- shared channels

TSharedView::TSharedView(HWND treeWindow, HTREEITEM parent) : TTargetView(treeWindow, parent, NC_VIEW_SHARED) {}

int TSharedView::CreateRoot(int) {
  std::string folder;
  unsigned size = 0;
  // This first call passes no buffers and asks for the size alone. If it stays 0, the loop does
  // not run and the fallback below applies.
  NCGetLdapConfig(0, 0, 0, 0, &size, 0);
  for (int i = 0; size; ++i) {
    std::vector<char> server(size + 2), port(size + 2), base(size + 2);
    // The call gets the address of n, a fresh copy in each round, so size keeps its value as
    // buffer length and loop condition.
    unsigned n = size + 1;
    int kind = 0;
    if (!NCGetLdapConfig(&kind, server.data(), port.data(), base.data(), &n, i)) break;
    // An entry with a server text but no port and no search base is taken as a folder if that
    // directory exists. The first such entry wins.
    if (server[0] && !port[0] && !base[0] && IsDirectory(server.data())) {
      folder = server.data();
      break;
    }
  }
  // Without such an entry the view shows the channel directory, the same one as My Channels.
  if (folder.empty()) {
    char directory[MAX_PATH] = "";
    if (!NCChannelDirectory(directory, sizeof directory)) return 0;
    folder = directory;
  }
  insertingFolder = 1;
  root = AddFolder(parentItem, "Shared Channels", folder.c_str(), 1);
  insertingFolder = 0;
  if (!root) return 0;
  Node(root)->role = NODE_SHARED_ROOT;
  return 1;
}

int TSharedView::ContextMenu(POINT p) {
  HTREEITEM item = Selected();
  TNodeData* node = Node(item);
  if (!node) return 0;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | (node->IsFolder() ? MF_GRAYED : 0), CMD_CLONE, "C&lone");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  // Folders below the root have no properties here; the root does, as ShowItemProperties can show
  // its location.
  AppendMenuA(menu, MF_STRING | (node->IsFolder() && !node->IsRoot() ? MF_GRAYED : 0), CMD_PROPERTIES,
              "&Properties");
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 3, text);
  record.menu = menu;
  record.menuKind = 2;
  record.posClone = 0;
  // The separator counts as position 1, so Properties is at 2.
  record.posProperties = 2;
  return TrackHostedMenu(record, p);
}

int TSharedView::Key(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reports Delete and F2 as handled without doing anything, so the keyboard offers no deletion or
  // renaming that the menu lacks.
  if (message == WM_KEYDOWN && (wParam == VK_DELETE || wParam == VK_F2) && Selected()) return 1;
  return TTargetView::Key(message, wParam, lParam);
}

void TSharedView::ShowItemProperties(HTREEITEM item) {
  TNodeData* node = Node(item);
  if (!node) return;
  if (node->IsFolder()) {
    NCTreeHostRecord record;
    std::string text;
    FillRecord(record, item, 3, text);
    record.command = 5;
    // The host is asked first for folders too; the message box with the location is the answer
    // when it declines.
    if (NCCallHost(HOST_COMMAND, &record)) return;
    std::string message = "Folder location:\r\n" + GetFullPath(item);
    MessageBoxA(GetParent(tree), message.c_str(), "Shared Folder Properties", MB_OK | MB_ICONINFORMATION);
    return;
  }
  TTargetView::ShowItemProperties(item);
}

// Shows a newly cloned file in My Channels. Without such a view nothing happens, and AddFileItem
// returns the existing item if the file is shown already.
void CloneChannelFileAdded(const char* path) {
  if (TTargetView* mine = static_cast<TTargetView*>(NCViewOfKind(NC_VIEW_MINE))) mine->AddFileItem(path);
}
