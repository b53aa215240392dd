// The directory tree and the directory dialog: drives from the system,
// folders read lazily, fixed disks one level ahead so that expand buttons
// show only where there are subfolders.
#include "pxdirdlg.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "pxinput.h"

// Fills a tree view with the system's drives and their folders and lets a modal dialog return the
// chosen path. Each item's data says what kind of drive or folder it is and whether its children
// have been read; the path itself is not stored but rebuilt from the item texts. Painting an empty
// tree posts a command that adds the drives and selects the initial path, and after that the
// tree's notifications drive further reading. The dialog has to pass those notifications on to the
// tree, and hCurItem links the selection, the posted commands and the final result.
extern HINSTANCE pxLibInstance;

namespace {

// The most levels GetPath collects for one item, the drive included.
const int kMaxDepth = 100;
const int kImages = 12;
const int kFirstIcon = 512;

// Lower case after the first character, as names without a short form and
// volume labels are shown.
void Capitalised(char* text) {
  if (*text)
    CharLowerA(text + 1);
}

// The remote name of a network drive through the system's network
// provider, found at call time.
int RemoteName(char letter, char* out, DWORD size) {
  // On success out holds the remote name and the result is 1. If the library, the function or the
  // connection is missing the result is 0, and the caller must not use out.
  typedef DWORD(WINAPI * GetConnection)(const char*, char*, DWORD*);
  HMODULE mpr = LoadLibraryA("mpr.dll");
  GetConnection get = mpr ? (GetConnection)(void*)GetProcAddress(mpr, "WNetGetConnectionA") : 0;
  char local[3] = {letter, ':', 0};
  int ok = get && get(local, out, &size) == NO_ERROR;
  // The function pointer is valid only while the library is loaded, so it is freed after the call.
  if (mpr)
    FreeLibrary(mpr);
  return ok;
}

}  // namespace

// --- TDirTree ---

TDirTree::TDirTree(TWin* parent, const char* initPath, int id, long style)
    : TTreeView(parent, id, style), hCurItem(0), pszInitPath(initPath), bSelecting(0) {
  // Items refer to these images by index, so the icon resources, 512 to 523, must stay in the
  // order of the Img constants.
  hImages = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, kImages, 0);
  for (int i = 0; i < kImages; i++) {
    HICON icon = (HICON)LoadImageA(pxLibInstance, MAKEINTRESOURCEA(kFirstIcon + i), IMAGE_ICON,
                                   16, 16, 0);
    ImageList_AddIcon(hImages, icon);
    // The image list keeps its own copy, so the icon can be destroyed at once.
    if (icon)
      DestroyIcon(icon);
  }
  if (hWnd) {
    // The styles apply also to a tree taken from a dialog template.
    Style(Style() | style);
    SetImageList(hImages, TVSIL_NORMAL);
  }
}

TDirTree::~TDirTree() {
  if (hWnd) {
    // The list is taken away from the control before it is destroyed, so the control never draws
    // with a dead handle.
    SetImageList(0, TVSIL_NORMAL);
    DeleteAllItems();
  }
  ImageList_Destroy(hImages);
}

int TDirTree::Paint() {
  // The drives are added once the tree is on the screen.
  if (!GetRoot())
    PostMsg(WM_COMMAND, MAKEWPARAM(0, 1), 0);
  return 0;
}

int TDirTree::Command(int id, unsigned code) {
  if (id != 0)
    return 0;
  if (code == 1) {
    // Several paints may each post this command before the first one is handled, so the root is
    // tested again to keep the drives from being added twice.
    if (!GetRoot())
      AddDrives();
    return 1;
  }
  // Posted by Notified after an item on a fixed disk has expanded; hCurItem is that item.
  if (code == 2) {
    Update();
    AddSubFolders(hCurItem);
    return 1;
  }
  return 0;
}

// Notified calls this with the full path of a newly selected item; here it does nothing.
void TDirTree::Selected(const char*) {}

LPARAM TDirTree::ItemData(HTREEITEM item) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  // A null item or a failed query counts as NoPath, so callers need no separate test.
  return item && GetItem(&tv) ? tv.lParam : NoPath;
}

void TDirTree::SetItemData(HTREEITEM item, LPARAM data) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  tv.lParam = data;
  SetItem(&tv);
}

int TDirTree::ItemText(HTREEITEM item, char* text, int size) {
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = size;
  *text = 0;
  return GetItem(&tv);
}

HTREEITEM TDirTree::AddItem(HTREEITEM parent, const char* text, int image, LPARAM data) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = (char*)text;
  insert.item.iImage = image;
  // A folder shows the open image while it is selected; other items keep the same one.
  insert.item.iSelectedImage = image == ImgFolder ? ImgOpenFolder : image;
  insert.item.lParam = data;
  return Insert(&insert);
}

// Gives the item an expand button before its folders are read.
void TDirTree::AddPlaceholder(HTREEITEM parent) { AddItem(parent, "Folder", ImgFolder, NoPath); }

void TDirTree::AddDrives() {
  TWaitCursor wait;
  // The root carries NoPath, which is where GetPath stops climbing.
  HTREEITEM root = AddItem(TVI_ROOT, "My Computer", ImgComputer, NoPath);
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; i++) {
    // Bit 0 stands for A, so bit 2 gives C. Letters without a drive are skipped.
    if (!(drives & (1u << i)))
      continue;
    char letter = (char)('A' + i);
    char rootPath[4] = {letter, ':', '\\', 0};
    char text[PX_PATHSIZE + 40];
    switch (GetDriveTypeA(rootPath)) {
      case DRIVE_REMOVABLE:
        snprintf(text, sizeof text, "%sFloppy (%c:)", "", letter);
        // Reading a removable drive here would touch the medium, so it gets a placeholder and is
        // read on demand.
        AddPlaceholder(AddItem(root, text, ImgFloppy, DriveRemovable));
        break;
      case DRIVE_FIXED: {
        char label[PX_PATHSIZE] = "";
        if (GetVolumeInformationA(rootPath, label, sizeof label, 0, 0, 0, 0, 0) && *label) {
          label[28] = 0;
          Capitalised(label);
          snprintf(text, sizeof text, "%s (%c:)", label, letter);
        } else {
          snprintf(text, sizeof text, "Harddisk (%c:)", letter);
        }
        AddFolders(AddItem(root, text, ImgDisk, DriveFixed));
        break;
      }
      case DRIVE_REMOTE: {
        char remote[PX_PATHSIZE];
        int image = ImgNetDrive;
        // Without a remote name the drive is still listed, but with the offline image.
        if (!RemoteName(letter, remote, sizeof remote)) {
          snprintf(text, sizeof text, "Network drive (%c:)", letter);
          image = ImgNetOffline;
        } else if (char* share = strchr(remote + 2, '\\')) {
          // \\server\share: "share on 'server' (X:)".
          *share++ = 0;
          snprintf(text, sizeof text, "%s on '%s' (%c:)", share, remote + 2, letter);
        } else {
          snprintf(text, sizeof text, "%s (%c:)", remote, letter);
        }
        AddPlaceholder(AddItem(root, text, image, DriveOther));
        break;
      }
      case DRIVE_CDROM:
        snprintf(text, sizeof text, "CD-ROM (%c:)", letter);
        AddPlaceholder(AddItem(root, text, ImgCdRom, DriveOther));
        break;
      case DRIVE_RAMDISK:
        snprintf(text, sizeof text, "Ram disk (%c:)", letter);
        AddItem(root, text, ImgRamDisk, DriveFixed);
        break;
    }
  }
  Expand(root, TVE_EXPAND);
  // Select returns 0 if the initial path can't be found, and then there is no current item.
  hCurItem = Select(pszInitPath);
}

// Climbs from the item to its drive, collecting texts, then joins them in reverse. For Bin in
// Tools under "Harddisk (C:)" the texts are Bin, Tools and the drive, so n is 3; the letter after
// '(' gives "C:\", and the loop adds Tools and then "\Bin". The result is 0, with out empty, for a
// null item, a placeholder, the root or a path that is too long. A non-null out must hold
// PX_PATHSIZE characters. The drive texts made in AddDrives must keep the letter right after the
// bracket.
int TDirTree::GetPath(HTREEITEM item, char* out) {
  if (!out)
    return 0;
  *out = 0;
  if (!item || ItemData(item) == NoPath)
    return 0;
  static char texts[kMaxDepth][PX_PATHSIZE];  // user-interface thread only
  int n = 0;
  for (HTREEITEM at = item; at && n < kMaxDepth && ItemData(at) != NoPath;
       at = TTreeView::GetParent(at))
    ItemText(at, texts[n++], PX_PATHSIZE);
  const char* open = n ? strchr(texts[n - 1], '(') : 0;
  if (!open || !open[1])
    return 0;
  char path[PX_PATHSIZE] = {open[1], ':', '\\', 0};
  for (int i = n - 2; i >= 0; i--) {
    // The drive part already ends in a backslash, so the first folder gets none.
    if (i < n - 2 && lstrlenA(path) + 1 < PX_PATHSIZE)
      lstrcatA(path, "\\");
    if (lstrlenA(path) + lstrlenA(texts[i]) >= PX_PATHSIZE)
      return 0;
    lstrcatA(path, texts[i]);
  }
  lstrcpyA(out, path);
  return 1;
}

// Replaces the item's children with the folders found on disk. It returns 1 if they were read now
// or earlier, and 0 if the path can't be built or the search fails.
int TDirTree::AddFolders(HTREEITEM item) {
  LPARAM data = ItemData(item);
  if (data & Read)
    return 1;
  TWaitCursor wait;
  char path[PX_PATHSIZE];
  if (!GetPath(item, path))
    return 0;
  char rootPath[4] = {path[0], ':', '\\', 0};
  UINT type = GetDriveTypeA(rootPath);
  LPARAM folderData = type == DRIVE_REMOVABLE ? FolderRemovable
                      : type == DRIVE_FIXED || type == DRIVE_RAMDISK ? FolderFixed
                                                                      : FolderOther;
  char pattern[PX_PATHSIZE];
  if (!DirPlusFile(pattern, sizeof pattern, path, "*.*"))
    return 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE)
    return 0;
  // Old children, placeholders included, go only once the search has succeeded, so a failed read
  // leaves the item expandable. The next sibling is fetched before the delete because the handle
  // is invalid afterwards.
  for (HTREEITEM child = GetChild(item); child;) {
    HTREEITEM next = GetNextSibling(child);
    Delete(child);
    child = next;
  }
  do {
    // The test for a leading dot drops "." and ".." and also folders whose names begin with a dot.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || found.cFileName[0] == '.')
      continue;
    char name[PX_PATHSIZE];
    lstrcpynA(name, found.cFileName, sizeof name);
    if (!found.cAlternateFileName[0])
      Capitalised(name);
    // A folder that isn't on a fixed disk gets a placeholder instead of being searched for
    // subfolders.
    HTREEITEM folder = AddItem(item, name, ImgFolder, folderData);
    if (folderData != FolderFixed)
      AddPlaceholder(folder);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // Removable media, network and CD-ROM drives are read again each time.
  if (folderData == FolderFixed || (folderData == FolderOther && !(data & 0x100)))
    SetItemData(item, data | Read);
  // The search doesn't promise alphabetical order, so the children are sorted once all are in.
  SendMessageA(hWnd, TVM_SORTCHILDREN, 0, (LPARAM)item);
  return 1;
}

void TDirTree::AddSubFolders(HTREEITEM item) {
  if (!item)
    return;
  TWaitCursor wait;
  for (HTREEITEM child = GetChild(item); child; child = GetNextSibling(child))
    AddFolders(child);
}

// On fixed disks the folders one level further down too, so that expand
// buttons show only where there are subfolders.
void TDirTree::ReadAhead(HTREEITEM item) {
  AddFolders(item);
  if (ItemData(item) & FolderFixed)
    AddSubFolders(item);
}

// Walks the path one part at a time, reading each level before looking for the next.
// "c:\tools\bin" matches the drive whose text has C after '(', then the child tools, then bin. It
// returns 0 without changing the selection if a part is not found, though the levels read so far
// stay in the tree.
HTREEITEM TDirTree::Select(const char* path) {
  HTREEITEM root = GetRoot();
  if (!path || !*path || !root)
    return 0;
  // Drive texts hold capital letters, so the path's letter is raised before comparing.
  char letter = (char)toupper((unsigned char)path[0]);
  HTREEITEM current = 0;
  char text[PX_PATHSIZE];
  for (HTREEITEM drive = GetChild(root); drive && !current; drive = GetNextSibling(drive)) {
    ItemText(drive, text, sizeof text);
    const char* open = strchr(text, '(');
    if (open && open[1] == letter)
      current = drive;
  }
  if (!current)
    return 0;
  ReadAhead(current);
  char full[PX_PATHSIZE];
  lstrcpynA(full, path, sizeof full);
  if (!strchr(full, '\\') && !FileExpand(full, sizeof full, path, 0))
    return 0;
  const char* at = strchr(full, '\\');
  while (at && *at) {
    while (*at == '\\')
      at++;
    if (!*at)
      break;
    const char* end = strchr(at, '\\');
    int length = end ? (int)(end - at) : lstrlenA(at);
    char part[PX_PATHSIZE];
    // The count includes the terminating zero, hence the extra one.
    lstrcpynA(part, at, length + 1);
    HTREEITEM found = 0;
    for (HTREEITEM child = GetChild(current); child && !found; child = GetNextSibling(child)) {
      ItemText(child, text, sizeof text);
      if (ItemData(child) != NoPath && FileEqual(text, part))
        found = child;
    }
    if (!found)
      return 0;
    ReadAhead(found);
    current = found;
    at = end;
  }
  // Selecting a deep item makes the control expand its parents. Their levels have been read above,
  // so Notified ignores the expand notifications meanwhile; the selection change is still handled.
  bSelecting = 1;
  SelectItem(current);
  bSelecting = 0;
  return current;
}

int TDirTree::IsExpanded(HTREEITEM item) {
  return (SendMessageA(hWnd, TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// Returns 1 for the notifications it handles; result is written only to refuse an expansion.
int TDirTree::Notified(NMHDR* hdr, long* result) {
  if (!hdr)
    return 0;
  NMTREEVIEWA* tv = (NMTREEVIEWA*)hdr;
  switch (hdr->code) {
    case TVN_SELCHANGEDA: {
      hCurItem = tv->itemNew.hItem;
      if (!IsExpanded(hCurItem) && (ItemData(hCurItem) & 1))
        AddFolders(hCurItem);
      char path[PX_PATHSIZE];
      if (GetPath(hCurItem, path))
        Selected(path);
      return 1;
    }
    case TVN_ITEMEXPANDINGA: {
      if (bSelecting)
        return 1;
      HTREEITEM item = tv->itemNew.hItem;
      // A result of 1 stops the expansion, so an unreadable drive doesn't open to show its
      // placeholder. The root and items already read skip the read.
      if (!IsExpanded(item) && !(ItemData(item) & (NoPath | Read)) && !AddFolders(item))
        *result = 1;
      return 1;
    }
    case TVN_ITEMEXPANDEDA: {
      if (bSelecting)
        return 1;
      HTREEITEM item = tv->itemNew.hItem;
      if (IsExpanded(item) && (ItemData(item) & FolderFixed)) {
        // The subfolders are read through a posted command, so the expansion finishes first. That
        // command works on hCurItem, which must therefore be set here.
        hCurItem = item;
        PostMsg(WM_COMMAND, MAKEWPARAM(0, 2), 0);
      }
      return 1;
    }
  }
  return 0;
}

// --- TDirOpenDlg ---

TDirOpenDlg::TDirOpenDlg(TWin* parent, char* path, int* subdirs, const char* text)
    : TModalDlg(pxLibInstance, "DIROPENDLG", parent, 0, CentreOnParent, CentreOnParent),
      pszPath(path),
      pbSubdirs(subdirs),
      pTree(0) {
  title = text;
}

void TDirOpenDlg::SetDlgPosition(TPoint p) { SetStartPos(p.x, p.y); }

int TDirOpenDlg::InitDlg(int focusId) {
  pTree = new TDirTree(this, pszPath, IdTree,
                       WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                           TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS);
  // A caller that passes no subdirs pointer doesn't see the check box.
  if (pbSubdirs)
    CheckDlgButton(IdSubdirs, *pbSubdirs ? BST_CHECKED : BST_UNCHECKED);
  else
    ShowWindow(GetDlgItem(hWnd, IdSubdirs), SW_HIDE);
  return TModalDlg::InitDlg(focusId);
}

int TDirOpenDlg::Command(int id, unsigned code) {
  if (id == IDOK && code == 0) {
    char path[PX_PATHSIZE];
    // With no path selected, OK ends the dialog as a cancel and the caller's values stay
    // untouched.
    if (!pTree || !pTree->GetCurrPath(path)) {
      EndDlg(IDCANCEL);
      return 1;
    }
    // The copy has no length limit, so the caller's buffer must hold PX_PATHSIZE characters.
    if (pszPath)
      lstrcpyA(pszPath, path);
    if (pbSubdirs)
      *pbSubdirs = DlgButtonChecked(IdSubdirs) == BST_CHECKED;
  }
  return TModalDlg::Command(id, code);
}

int TDirOpenDlg::Notify(int id, NMHDR* hdr, long* result) {
  // The control notifies its parent, so the dialog hands the message back to the tree object.
  // Without this, folders would not be read on expansion.
  if (id == IdTree && pTree)
    return pTree->Notified(hdr, result);
  return TModalDlg::Notify(id, hdr, result);
}

// path gives the starting folder and receives the chosen one; subdirs may be null. Returns 1 only
// if the dialog ended with OK.
int OpenDirDlg(TWin* parent, char* path, int* subdirs, const char* title, int helpId) {
  TDirOpenDlg dlg(parent, path, subdirs, title);
  return dlg.Run(helpId, 2) == IDOK;
}
