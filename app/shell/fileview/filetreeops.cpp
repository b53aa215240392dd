// What the operator does with the nodes of the file view: context menu,
// commands, opening, new folder, delete, rename, moves by drag and drop, and
// the entries the pane adds to the channel store's trees.
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include <shellapi.h>

#include "chanlock.h"
#include "docwin.h"
#include "fileview.h"
#include "iowin.h"
#include "msgdlg.h"
#include "plugins.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "shellui.h"
#include "textutil.h"

namespace {

// Reaches the main window through the open pane, so the result is null while no pane is open or
// when its frame is of another class. The commands below test for that and do nothing.
TQuiskWin* Frame() {
  return TFileTreeWin::Current ? dynamic_cast<TQuiskWin*>(TFileTreeWin::Current->Frame()) : nullptr;
}

// The window that FtNewScript and FtNewChannel are posted to and that owns the shell's delete
// prompts; null without a pane, which leaves those prompts without an owner.
HWND MainWindow() {
  TQuiskWin* frame = Frame();
  return frame ? frame->Handle() : nullptr;
}

// The channel of the frame's active window, which the commands go to.
unsigned ActiveChannelNumber() {
  TQuiskWin* frame = Frame();
  // Zero stands for no channel: the context menu then greys its transmit entry and
  // ComparePrintouts gives up.
  return frame ? (unsigned)frame->GetActiveChannelNo() : 0;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // The failure value has every bit set, the directory bit too, so it must be ruled out first or a
  // missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True for folders as well as files. A path whose attributes cannot be read counts as absent.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Splits at the last separator of either kind: "C:\a\b.cmd" gives "b.cmd". A path without a
// separator comes back whole, one ending in a separator gives an empty string.
std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A channel file: ".chn" and its first bytes "CHN".
bool IsChannelFile(const std::string& path) {
  const char* dot = strrchr(path.c_str(), '.');
  // The extension is compared without regard to case, and before the file is opened, so files of
  // other types cost no disk access.
  if (!dot || lstrcmpiA(dot, ".chn") != 0) return false;
  char head[3] = {0, 0, 0};
  // Sharing for reading and writing lets the signature be read while another handle has the file
  // open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  ReadFile(file, head, 3, &got, nullptr);
  CloseHandle(file);
  // A file shorter than three bytes, or one that could not be read, leaves the count below 3 and
  // is not taken for a channel.
  return got == 3 && memcmp(head, "CHN", 3) == 0;
}

}  // namespace

// ------------------------------------------------------ directory copy

int CopyDirectoryTree(const char* source, const char* destination, int move) {
  // Recursive copy that merges into an existing destination and overwrites files of the same name.
  // With move set, a source file is deleted right after its own copy succeeds. One failure does
  // not stop the walk: it makes the result 0, while entries that did arrive stay at the
  // destination.
  std::string from = source, to = destination;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((from + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    // Nothing there is nothing to copy; a source that is there but cannot
    // be read is a failure.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0;
  }
  // An existing destination folder is accepted, which is what makes merging possible. A file of
  // that name, or a path that cannot be created, ends the copy before anything is touched.
  if (!CreateDirectoryA(to.c_str(), nullptr) && !IsDirectory(to)) {
    FindClose(find);
    return 0;
  }
  int ok = 1;
  do {
    std::string name = entry.cFileName;
    // The search also returns the folder itself and its parent; following them would recurse
    // without end or climb out of the source. In a do-while loop, continue still runs the
    // FindNextFileA in the condition.
    if (name == "." || name == "..") continue;
    std::string a = from + "\\" + name, b = to + "\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (CopyDirectoryTree(a.c_str(), b.c_str(), move)) {
        if (move) RemoveDirectoryA(a.c_str());
      } else {
        ok = 0;
      }
    } else if (CopyFileA(a.c_str(), b.c_str(), FALSE)) {
      if (move) DeleteFileA(a.c_str());
    } else {
      ok = 0;
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  // The source goes only when everything in it arrived.
  if (move && ok) RemoveDirectoryA(from.c_str());
  // MoveNode moves the tree's nodes when this is 1 and leaves them where they are when it is 0.
  return ok;
}

// -------------------------------------------------------- context menu

HMENU TFileTree::BuildContextMenu(HTREEITEM item) {
  // Nodes of the channel store have no TNodeData here, so they get no menu from this method;
  // ChannelTreeCallback extends the menu the store builds for them. The caller owns the returned
  // menu.
  TNodeData* node = Data(item);
  if (!node) return nullptr;
  int rootKind = node->RootKind();
  bool root = (node->flags & NdRoot) != 0;
  bool folder = (node->flags & NdFolder) != 0;
  HMENU menu = CreatePopupMenu();
  bool gotNew = false;
  // Script nodes and everything below the script root take this branch, so a folder there gets
  // "New" but not the entries that need a file.
  if ((node->flags & NdScript) || rootKind == RootScripts) {
    HMENU submenu = CreatePopupMenu();
    AppendMenuA(submenu, MF_STRING, FtNewScript, "Script file");
    AppendMenuA(submenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(submenu, MF_STRING, FtNewFolder, "Folder");
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)submenu, "&New");
    gotNew = true;
    if (node->flags & NdScript) {
      AppendMenuA(menu, MF_STRING, FtOpen, "&Open");
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      // The menu names the channel the file would go to, such as "&Transmit to #3". Channel number
      // 0 means none is active and leads to the greyed entry.
      if (unsigned channel = ActiveChannelNumber()) {
        char text[64];
        snprintf(text, sizeof text, "&Transmit to #%u", channel);
        AppendMenuA(menu, MF_STRING, FtTransmit, text);
      } else {
        AppendMenuA(menu, MF_STRING | MF_GRAYED, FtTransmit, "&Transmit...");
      }
      AppendMenuA(menu, MF_STRING, FtSchedule, "&Schedule...");
    }
  } else if ((node->flags & NdLog) || rootKind == RootLogs) {
    HMENU submenu = CreatePopupMenu();
    AppendMenuA(submenu, MF_STRING, FtNewFolder, "Folder");
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)submenu, "&New");
    gotNew = true;
    // Is there a "Diverging Printouts" folder at or above the node?
    bool diverging = false;
    for (TNodeData* up = node; up && !(up->flags & NdRoot); up = up->parent)
      if ((up->flags & NdFolder) && lstrcmpiA(up->name, "Diverging Printouts") == 0) diverging = true;
    if (node->flags & NdLog) {
      AppendMenuA(menu, MF_STRING, FtOpen, "&Open");
      if (diverging) AppendMenuA(menu, MF_STRING, FtComparePrintouts, "&Compare printouts...");
    } else if (folder && diverging) {
      bool below = false;
      // Starts at the parent, so the "Diverging Printouts" folder itself does not count; the
      // entries below are for folders inside it.
      for (TNodeData* up = node->parent; up && !(up->flags & NdRoot); up = up->parent)
        if (lstrcmpiA(up->name, "Diverging Printouts") == 0) below = true;
      if (below) {
        AppendMenuA(menu, MF_STRING | MF_GRAYED, FtOpen, "&Open");
        // Comparing is offered for a folder whose name has eight characters, a space, six
        // characters and another space, inside a folder whose name begins with '#'. "12345678
        // 123456 x" inside "#3" fits; "#3" itself does not and gets a greyed entry.
        bool enable = WildcardMatch(node->name, "???????? ?????? *") && node->parent && node->parent->name[0] == '#';
        AppendMenuA(menu, MF_STRING | (enable ? 0 : MF_GRAYED), FtComparePrintouts, "&Compare printouts...");
      }
    }
  }
  // The test on gotNew keeps the sort entries to the script and log branches, and root nodes are
  // left without them.
  if (!root && gotNew) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    HMENU sort = CreatePopupMenu();
    AppendMenuA(sort, MF_STRING | (record.sortKey == 1 ? MF_CHECKED : 0), FtSortName, "Name");
    AppendMenuA(sort, MF_STRING | (record.sortKey == 2 ? MF_CHECKED : 0), FtSortDate, "Date");
    AppendMenuA(sort, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sort, MF_STRING | (record.reversed ? MF_CHECKED : 0), FtSortReversed, "Reversed Order");
    AppendMenuA(menu, MF_POPUP, (UINT_PTR)sort, "&Sort by");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (!root) {
    // Greys the two entries for nodes that DeleteSelected would refuse as well.
    UINT state = (node->flags & (NdFolder | NdScript | NdLog)) ? 0 : MF_GRAYED;
    AppendMenuA(menu, MF_STRING | state, FtDelete, "&Delete");
    AppendMenuA(menu, MF_STRING | state, FtRename, "&Rename");
  }
  return menu;
}

// Takes a point in the tree's client coordinates. The item under it is selected first, because
// Command works on the selection and not on a passed item.
int TFileTree::ContextMenu(POINT point, int* handled) {
  *handled = 0;
  TVHITTESTINFO hit = {};
  hit.pt = point;
  HTREEITEM item = HitTest(&hit);
  // A point that hits no item falls back to the selected one.
  if (!item) item = GetSelection();
  if (!item) return 0;
  SelectItem(item);
  HMENU menu = BuildContextMenu(item);
  if (!menu) return 0;
  POINT screen = point;
  ClientToScreen(hWnd, &screen);
  // The choice is not returned here; it arrives as WM_COMMAND at the tree's window and so ends up
  // in Command.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, hWnd, nullptr);
  // Destroying the menu destroys its submenus too, so the "New" and "Sort by" popups need no
  // cleanup of their own.
  DestroyMenu(menu);
  *handled = 1;
  return 1;
}

// ------------------------------------------------------------ commands

int TFileTree::Command(int id, unsigned) {
  HTREEITEM item = GetSelection();
  TNodeData* node = Data(item);
  // These commands need no node of the two file roots, so they are handled before the null test
  // below. They still work when a channel store item or nothing is selected.
  switch (id) {
    case FtNewScript:
    case FtNewChannel:
      // Creating scripts and channels is left to the main window, which receives the same command
      // id.
      if (HWND main = MainWindow()) PostMessageA(main, WM_COMMAND, id, 0);
      return 1;
    case FtSortName:
    case FtSortDate:
    case FtSortReversed:
      SetSortOrder(id);
      return 1;
  }
  if (!node) return 0;
  switch (id) {
    case FtOpen:
      if (TQuiskWin* frame = Frame()) frame->Ui().OpenCmdFile(FullPath(node).c_str(), nullptr);
      return 1;
    case FtComparePlugin:
      ComparePrintouts(0);
      return 1;
    case FtComparePrintouts:
      ComparePrintouts(1);
      return 1;
    case FtTransmit:
      if (TQuiskWin* frame = Frame()) frame->CmdTransmitFile(FullPath(node).c_str());
      return 1;
    case FtSchedule:
      if (TQuiskWin* frame = Frame())
        frame->Parts().scheduler->ScheduleFile(FullPath(node).c_str(), (int)frame->ActiveChannel());
      return 1;
    case FtDelete:
      DeleteSelected();
      return 1;
    case FtRename:
      // Opens the in-place editor; the rename itself is done in EndLabelEdit once the editor
      // closes.
      EditLabel(item);
      return 1;
    case FtNewFolder:
      NewFolder();
      return 1;
  }
  return 0;
}

// With setFolder the selected folder, or the folder of the selected file, is first handed to the
// active channel as its diverging path. Without it the plug-in starts with whatever path is
// already set.
void TFileTree::ComparePrintouts(int setFolder) {
  if (setFolder) {
    TNodeData* node = Data(GetSelection());
    if (!node) return;
    std::string path = FullPath(node);
    if (!IsDirectory(path)) {
      size_t slash = path.find_last_of("\\/");
      // A selected printout is reduced to its folder: "C:\Logs\#3\a.log" becomes "C:\Logs\#3".
      if (slash != std::string::npos) path.erase(slash);
    }
    unsigned channel = ActiveChannelNumber();
    // A channel number other than 0 proves that Frame() was found, so its result is used without
    // another test.
    TIOWin* win = channel ? Frame()->GetChannel(channel) : nullptr;
    // Without a channel window or a real folder the plug-in is not started.
    if (!win || !IsDirectory(path)) return;
    win->SetDivergingPath(path.c_str());
    TPxTrace::instance().Log(QV_TRACE_INFO, "Channel #%i: PROPID_DIVERGINGPRTPATH = '%s'", (int)channel,
                             path.c_str());
  }
  DWORD command = 0;
  if (FindPluginByName("Diverging printouts plug-in", &command)) PluginsHandleCommand((int)command, nullptr, 0);
}

// ------------------------------------------------------------- opening

int TFileTree::OpenItem(POINT) {
  TNodeData* node = Data(GetSelection());
  // Folders and roots return 0, which lets a double click go on to the control, where it expands
  // or collapses the item.
  if (!node || !(node->flags & (NdScript | NdLog | NdOtherFile)) || (node->flags & NdFolderOrRoot)) return 0;
  OpenFile(node);
  return 1;
}

void TFileTree::OpenFile(TNodeData* node) {
  std::string path = FullPath(node);
  // The tree can lag behind the disk, so a file that has gone since the last refresh is ignored
  // without a message.
  if (!Exists(path)) return;
  // The content decides as well as the name: a ".chn" file without the signature goes to
  // OpenCmdFile below like other files.
  if (IsChannelFile(path)) {
    TQuiskWin* frame = Frame();
    int opened = frame ? frame->OpenNamedChannel(path.c_str(), 1, 512) : 0;
    // The failure is reported only while the pane is visible.
    if (frame && !opened && TFileTreeWin::Current && TFileTreeWin::Current->IsVisible())
      ShowMsgDlg("COMMERRDLG", frame->Handle(), 3879, nullptr, 1, "Invalid channel file '%s'", path.c_str());
    return;
  }
  if (TQuiskWin* frame = Frame()) frame->Ui().OpenCmdFile(path.c_str(), nullptr);
}

// ---------------------------------------------------------- new folder

void TFileTree::NewFolder() {
  HTREEITEM item = GetSelection();
  TNodeData* node = Data(item);
  if (!node) return;
  HTREEITEM target = item;
  TNodeData* targetNode = node;
  // With a file selected, the new folder goes beside it, so the file's parent becomes the target.
  if (!(node->flags & NdFolderOrRoot)) {
    target = GetParent(item);
    targetNode = node->parent;
  }
  std::string path = FreeNewFolderPath(FolderPath(node));
  // An empty path means that the names FreeNewFolderPath tries are all taken.
  if (path.empty() || !CreateDirectoryA(path.c_str(), nullptr)) return;
  if (targetNode && !targetNode->populated) {
    // Reading the folder brings the new one in with the rest.
    if (!PopulateFolder(target)) return;
  }
  HTREEITEM added = FindChild(target, LastComponent(path).c_str());
  // The item can be there already, brought in by PopulateFolder just above. Inserting without this
  // check would show the folder twice.
  if (!added) {
    TNodeData* data = new TNodeData(targetNode, NdFolder, LastComponent(path).c_str());
    // The node is built by hand and not from a directory entry, so it needs a time of its own for
    // sorting by date.
    GetSystemTimeAsFileTime(&data->lastWrite);
    added = InsertNode(target, data, 1, TVI_SORT);
    // The placeholder gives the new folder an expand button; the folder counts as unread until it
    // is first expanded.
    AddPlaceholder(added);
  }
  SortChildren(target);
  EnsureVisible(added);
  SelectItem(added);
  // Naming follows at once: the editor opens on the new item and EndLabelEdit renames the folder
  // on disk.
  EditLabel(added);
}

// -------------------------------------------------------------- delete

void TFileTree::DeleteSelected() {
  HTREEITEM item = GetSelection();
  TNodeData* node = Data(item);
  // Roots stand for the configured folders and cannot be deleted, nor can nodes that are neither
  // folder, script nor log.
  if (!node || (node->flags & NdRoot) || !(node->flags & (NdFolder | NdScript | NdLog))) return;
  std::string path = FullPath(node);
  if (path.empty()) return;
  // A watched folder cannot be removed: the monitors below it let go first.
  StopMonitors(item);
  std::vector<char> from(path.begin(), path.end());
  // SHFileOperationA takes a list of names ended by an empty one, so the path needs two
  // terminating zeros; with one, it would read past the buffer.
  from.push_back(0);
  from.push_back(0);
  SHFILEOPSTRUCTA operation = {};
  operation.hwnd = MainWindow();
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.data();
  // FOF_ALLOWUNDO asks for the recycle bin. Holding Shift leaves out the confirmation.
  operation.fFlags = FOF_NOERRORUI | FOF_ALLOWUNDO | (env.shiftDown() ? FOF_NOCONFIRMATION : 0);
  int result = SHFileOperationA(&operation);
  // A refused confirmation does not have to show up in the result code, so the abort flag and the
  // disk are checked too. The node goes only when the path is really gone.
  if (result == 0 && !operation.fAnyOperationsAborted && !Exists(path)) {
    HTREEITEM parent = GetParent(item);
    RemoveSubtree(item);
    (void)parent;
    return;
  }
  // The folder is still there, so the monitors stopped above are started again.
  StartMonitors(item);
}

// -------------------------------------------------------------- rename

void TFileTree::EndLabelEdit(HTREEITEM item, const char* text, int* accepted) {
  *accepted = 0;
  // Renames the file or folder on disk first and the node afterwards. The accepted flag stays 0 on
  // each early return, and Notify passes it to the control, which then keeps the old label.
  TNodeData* node = Data(item);
  if (!node || !text || (node->flags & NdRoot)) return;
  HWND owner = TFileTreeWin::Current ? TFileTreeWin::Current->Handle() : hWnd;
  size_t length = strlen(text);
  // "report." is refused with a message. A lone "." passes this length test and is refused
  // silently by IsUnsafeLabel.
  if (length > 1 && text[length - 1] == '.') {
    char message[2200];
    snprintf(message, sizeof message, "'%s' is not a valid filename!", text);
    env.messageBox(owner, message, nullptr, MB_ICONERROR);
    return;
  }
  // A separator or a dot name would move the node into another folder.
  if (IsUnsafeLabel(text)) return;
  std::string oldPath = FullPath(node), newPath;
  if (node->flags & NdFolder) {
    // For a folder node FolderPath includes the folder itself, so the new path starts from the
    // parent. For a file it already is the containing folder.
    newPath = FolderPath(node->parent) + "\\" + text;
    if (IsDirectory(newPath)) return;
  } else {
    newPath = FolderPath(node) + "\\" + text;
    TNodeData* root = RootOf(node);
    // A file whose new extension the root does not list would drop out of the view at the next
    // refresh, so the rename is refused.
    if (!ExtensionAccepted(text, AcceptedExtensions(root ? root->flags & NdRootKindMask : RootScripts))) {
      char message[2200];
      snprintf(message, sizeof message,
               "The file couldn't be renamed to '%s' since the filename doesn't have a valid extension.", text);
      env.messageBox(owner, message, "Information", MB_ICONINFORMATION);
      return;
    }
    // Only a change of letter case may name the same file.
    if (Exists(newPath) && lstrcmpiA(newPath.c_str(), oldPath.c_str()) != 0) {
      char message[2200];
      snprintf(message, sizeof message, "This folder already contains a file named '%s'", text);
      env.messageBox(owner, message, "Information", MB_ICONINFORMATION);
      return;
    }
  }
  if (Exists(oldPath)) {
    // An open monitor holds the folder, so the ones in this subtree must end before the move. If
    // the move fails they are restarted on the old path.
    if (node->flags & NdFolder) StopMonitors(item);
    BOOL moved = MoveFileA(oldPath.c_str(), newPath.c_str());
    if (!moved) {
      if (node->flags & NdFolder) StartMonitors(item);
      return;
    }
  }
  // Must come before StartMonitors, which builds the watched path from the node names. SetName
  // also frees the old text, so the pointer for the control is taken after it.
  node->SetName(LastComponent(newPath).c_str());
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = node->text;
  SetItem(&tv);
  if (node->flags & NdFolder) StartMonitors(item);
  if (HTREEITEM parent = GetParent(item)) SortChildren(parent);
  *accepted = 1;
}

// ------------------------------------------------------ drag and drop

int TFileTree::CanDrop(HTREEITEM draggedItem, HTREEITEM target) {
  TNodeData* from = Data(draggedItem);
  TNodeData* to = Data(target);
  if (!from || !to || target == draggedItem) return 0;
  // A root is not moved, and a folder does not go into itself.
  if (from->flags & NdRoot) return 0;
  // Climbs from the target to its root; meeting the dragged item on the way means the target lies
  // inside it.
  for (HTREEITEM up = target; up; up = GetParent(up))
    if (up == draggedItem) return 0;
  HTREEITEM parent = GetParent(draggedItem);
  if (target == parent) return 0;
  // Scripts stay below the script root and logs below the log root. Kind 0, a node without a root,
  // is refused as well.
  if (from->RootKind() != to->RootKind() || !from->RootKind()) return 0;
  // Dropping on a file means dropping into its folder, so a file beside the dragged item would
  // change nothing.
  if (!(to->flags & NdFolderOrRoot) && GetParent(target) == parent) return 0;
  return 1;
}

void TFileTree::DragOver(HTREEITEM draggedItem, POINT point, int* allowed) {
  *allowed = 0;
  TVHITTESTINFO hit = {};
  hit.pt = point;
  HTREEITEM target = HitTest(&hit);
  TNodeData* to = Data(target);
  if (!target || !to) return;
  // The drag image is hidden while the tree repaints and scrolls, since drawing beneath it would
  // leave traces on the screen.
  ImageList_DragShowNolock(FALSE);
  SelectDropTarget(target);
  // A folder opens during the drag when the pointer is on its expand button, not merely on its
  // name.
  if ((to->flags & NdFolderOrRoot) && target != GetParent(draggedItem) && (hit.flags & TVHT_ONITEMBUTTON))
    Expand(target, TVE_EXPAND);
  EnsureVisible(target);
  ImageList_DragShowNolock(TRUE);
  *allowed = CanDrop(draggedItem, target);
}

void TFileTree::Drop(HTREEITEM draggedItem, POINT point) {
  TVHITTESTINFO hit = {};
  hit.pt = point;
  HTREEITEM target = HitTest(&hit);
  // The point is hit-tested again on release, so the target is checked anew and not taken from the
  // last DragOver.
  if (target && CanDrop(draggedItem, target)) MoveNode(draggedItem, target);
}

// Builds new items for a subtree around the same TNodeData objects. Until DetachSubtree has run,
// the old and the new items point at the same data.
HTREEITEM TFileTree::CopyNodeTree(HTREEITEM folder, HTREEITEM newParent) {
  TNodeData* node = Data(folder);
  if (!node) return nullptr;
  TNodeData* parentNode = Data(newParent);
  // Changing the parent is enough to give the whole subtree its new paths, as FolderPath derives
  // them by climbing these links.
  node->parent = parentNode;
  std::vector<HTREEITEM> children;
  for (HTREEITEM child = GetChild(folder); child; child = GetNextSibling(child)) children.push_back(child);
  int image = (node->flags & NdFolderOrRoot) ? 1 : FileImage(RootOf(parentNode));
  HTREEITEM copy = InsertNode(newParent, node, image, TVI_SORT);
  // An unread folder has just its placeholder, which carries no data to copy, so a fresh one is
  // added.
  if ((node->flags & NdFolder) && !node->populated) {
    AddPlaceholder(copy);
    return copy;
  }
  for (HTREEITEM child : children)
    if (Data(child)) CopyNodeTree(child, copy);
  return copy;
}

// Takes the items of a subtree out of the tree without freeing their data.
void TFileTree::DetachSubtree(HTREEITEM item) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child)) {
    tv.hItem = child;
    tv.lParam = 0;
    SetItem(&tv);
    DetachSubtree(child);
  }
  tv.hItem = item;
  tv.lParam = 0;
  SetItem(&tv);
}

// Moves on disk first and then in the tree, so a failed move leaves the nodes in place. Folders
// are copied and deleted file by file, which permits merging; files are moved whole and do not
// replace an existing one.
int TFileTree::MoveNode(HTREEITEM draggedItem, HTREEITEM target) {
  TNodeData* node = Data(draggedItem);
  TNodeData* to = Data(target);
  if (!node || !to || !CanDrop(draggedItem, target)) return 0;
  HTREEITEM destination = target;
  if (!(to->flags & NdFolderOrRoot)) {
    destination = GetParent(target);
    to = Data(destination);
  }
  if (!to) return 0;
  // The target folder is read first, so that FindChild below sees its real entries and not just
  // the placeholder.
  if (!to->populated && !PopulateFolder(destination)) return 0;
  std::string destinationPath = FullPath(to) + "\\" + node->text;
  std::string sourcePath = FullPath(node);
  HTREEITEM oldParent = GetParent(draggedItem);
  HTREEITEM moved = nullptr;
  if (node->flags & NdFolder) {
    if (IsDirectory(destinationPath)) {
      char message[1024];
      snprintf(message, sizeof message, "This folder already contains a folder named '%s'\n\n%s\n%s\n%s", node->text,
               "If the files in the existing folder have the same name as files in the",
               "folder you are moving or copying, they will be replaced. Do you still",
               "want to move or copy the folder?");
      if (env.messageBox(TFileTreeWin::Current ? TFileTreeWin::Current->Handle() : hWnd, message,
                             "Confirm Folder Replace", MB_YESNOCANCEL | MB_ICONWARNING) != IDYES)
        return 0;
    }
    // The source's monitors hold its folders open; they follow the move.
    StopMonitors(draggedItem);
    if (!CopyDirectoryTree(sourcePath.c_str(), destinationPath.c_str(), 1)) {
      StartMonitors(draggedItem);
      return 0;
    }
    // A replaced folder's node is the moved one now.
    if (HTREEITEM existing = FindChild(destination, node->text))
      if (existing != draggedItem) RemoveSubtree(existing);
    // This order matters: the copy reads the node data from the old items, so they are cleared
    // after it, and cleared before Delete so that the data has one holder when they go. Monitors
    // start last because they report the new item handle.
    moved = CopyNodeTree(draggedItem, destination);
    DetachSubtree(draggedItem);
    Delete(draggedItem);
    StartMonitors(moved);
  } else {
    if (Exists(destinationPath)) return 0;
    // MOVEFILE_COPY_ALLOWED lets the move cross to another volume.
    if (!MoveFileExA(sourcePath.c_str(), destinationPath.c_str(), MOVEFILE_COPY_ALLOWED)) return 0;
    // The monitor's refresh may have put the file in already.
    if (HTREEITEM existing = FindChild(destination, node->text)) RemoveSubtree(existing);
    node->parent = to;
    moved = InsertNode(destination, node, FileImage(RootOf(to)), TVI_SORT);
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = draggedItem;
    // The new item holds the node now, so the old one gives up its pointer before it is deleted.
    tv.lParam = 0;
    SetItem(&tv);
    Delete(draggedItem);
  }
  // An emptied folder goes back to the closed image; 1 is the image Collapsed sets too.
  if (oldParent && !GetChild(oldParent) && Data(oldParent)) {
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = oldParent;
    tv.iImage = tv.iSelectedImage = 1;
    SetItem(&tv);
  }
  SortChildren(destination);
  if (to->flags & NdFolderOrRoot) Expand(destination, TVE_EXPAND);
  SelectItem(moved);
  return 1;
}

// ------------------------------------------ the channel store's nodes

namespace {

#pragma pack(push, 4)
// The record that ChannelTreeCallback gets from the channel store, so field order and packing must
// not change. The pos fields are menu positions beside which own entries are inserted.
struct TChannelNodeRecord {
  DWORD size;
  HMENU menu;
  DWORD nodeKind;
  DWORD posOpen, posClone, reserved, posDelete, posRename, posSort;
  DWORD unused[4];
  DWORD command;
  DWORD flags;  // bit 0 folder, bit 2 in use
  const char* name;
  const char* path;
};
#pragma pack(pop)
// Holds for 4-byte pointers: fourteen DWORD-sized fields up to the flags would not fit otherwise.
// With 8-byte pointers the three pointers and handles would add 12 bytes, giving 80, and the build
// stops here.
static_assert(sizeof(TChannelNodeRecord) == 68, "channel node record is 68 bytes");

enum { kStoreProperties = 5, kChannelProperties = 260 };

// The store shows a channel by its file's stem and gives its full path (a
// directory element: its reference): only the path finds a file below a
// folder or in the shared folder, and names it whatever the channel is
// called.
const char* NodeReference(const TChannelNodeRecord* node) {
  return node->path && *node->path ? node->path : node->name;
}

int OpenChannelNode(const TChannelNodeRecord* node, unsigned flags) {
  const char* reference = NodeReference(node);
  // A bare name is one of the channel folder.
  const int expand = reference == node->name;
  return reference && QuiskFrame ? QuiskFrame->OpenNamedChannel(reference, expand, flags) : 0;
}

// The window of the node's open channel, or null.
TIOWin* OpenChannelWindow(const TChannelNodeRecord* node) {
  // A path is searched for as a full path, a bare name as a name. The frame's answer counts from 1
  // up; with no reference or no frame the number stays -1 and the result is null.
  const char* reference = NodeReference(node);
  const int full = reference == node->path;
  int number = reference && QuiskFrame ? QuiskFrame->FindChannelByName(reference, full) : -1;
  return number > 0 ? QuiskFrame->GetChannel((unsigned)number) : nullptr;
}

// The node's open channel in front as the frame's active channel; null when
// it is not open.
TIOWin* BringChannelForward(const TChannelNodeRecord* node) {
  TIOWin* open = OpenChannelWindow(node);
  if (!open) return nullptr;
  open->ActivateChild();
  QuiskFrame->SetActiveWindowType(TMdiWin::KindChannel, open->Number());
  return open;
}

}  // namespace

// Called by the channel store with one record for four kinds of event: 1 adds menu entries, 2 runs
// a chosen command, 3 and 4 open a channel. The result is 1 when the event was dealt with here and
// 0 otherwise.
int WINAPI TFileTree::ChannelTreeCallback(int kind, void* data) {
  TFileTree* tree = Current;
  TChannelNodeRecord* node = static_cast<TChannelNodeRecord*>(data);
  if (!tree || !node) return 0;
  bool inUse = (node->flags & 4) != 0;
  switch (kind) {
    case 1: {
      if ((node->nodeKind != 1 && node->nodeKind != 2) || (node->flags & 1)) return 0;
      HMENU menu = node->menu;
      TIOWin* open = OpenChannelWindow(node);
      UINT lockChecked = open && open->IsLocked() ? MF_CHECKED : 0;
      HMENU sort = CreatePopupMenu();
      AppendMenuA(sort, MF_STRING | (tree->record.sortKey == 1 ? MF_CHECKED : 0), tree->ncIds[5], "Name");
      AppendMenuA(sort, MF_STRING | (tree->record.sortKey == 2 ? MF_CHECKED : 0), tree->ncIds[6], "Date");
      AppendMenuA(sort, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(sort, MF_STRING | (tree->record.reversed ? MF_CHECKED : 0), tree->ncIds[7], "Reversed Order");
      // The entries after the sort position go in before "&Open". With posOpen 0 and posSort 5
      // they land at 6 to 9, and "&Open" at 1 then pushes them down by one; inserted first, it
      // would have made posSort stale.
      UINT at = node->posSort + 1;
      InsertMenuA(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      InsertMenuA(menu, at + 1, MF_BYPOSITION | MF_STRING | (inUse ? 0 : MF_GRAYED) | lockChecked, tree->ncIds[4],
                  "&Lock...");
      InsertMenuA(menu, at + 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      InsertMenuA(menu, at + 3, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sort, "&Sort by");
      if (node->nodeKind == 1)
        InsertMenuA(menu, node->posOpen + 1, MF_BYPOSITION | MF_STRING | (inUse ? MF_GRAYED : 0), tree->ncIds[0],
                    "&Open");
      else
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING | (inUse ? MF_GRAYED : 0), tree->ncIds[1], "&Open");
      return 1;
    }
    case 2: {
      int id = (int)node->command;
      // Command 0 is treated like the first open entry.
      if (id == tree->ncIds[0] || id == 0) {
        OpenChannelNode(node, 512);
        return 1;
      }
      if (id == tree->ncIds[1]) {
        OpenChannelNode(node, 816);
        return 1;
      }
      if (id == tree->ncIds[3]) return 1;
      if (id == tree->ncIds[4]) {
        // The lock command carries no channel number, so the node's channel is made the active one
        // first. A channel that is not open is left alone.
        if (BringChannelForward(node)) QuiskFrame->SendCmd(QV_CM_LOCK, 0);
        return 1;
      }
      if (id == tree->ncIds[5] || id == tree->ncIds[6] || id == tree->ncIds[7]) {
        // The store's menu uses its own ids, which are mapped to the pane's sort commands so that
        // both kinds of tree share one order.
        tree->SetSortOrder(id == tree->ncIds[5] ? FtSortName : id == tree->ncIds[6] ? FtSortDate : FtSortReversed);
        return 1;
      }
      // Properties: an open channel shows its own sheet; otherwise the store
      // shows the file's.
      if (id == kStoreProperties) {
        TIOWin* open = BringChannelForward(node);
        if (!open || !open->Handle()) return 0;
        SendMessageA(open->Handle(), WM_COMMAND, kChannelProperties, 0);
        return 1;
      }
      return 0;
    }
    case 3:
      if (!inUse) OpenChannelNode(node, 512);
      return 1;
    case 4:
      // Bit 0 marks a folder, which cannot be opened as a channel; the event still counts as
      // handled.
      if (!(node->flags & 1)) OpenChannelNode(node, 512);
      return 1;
  }
  return 0;
}
