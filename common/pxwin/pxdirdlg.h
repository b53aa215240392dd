// Choosing a directory: a tree of the machine's drives and folders, read
// from the file system as the user opens it, in a dialog of the library.
#pragma once

#include "pxdefs.h"
#include "pxdlg.h"
#include "pxtree.h"
#include "pxutil.h"

class PXAPI TDirTree : public TTreeView {
public:
  // Item data: drive items, "My Computer" and placeholders, folder kinds.
  enum {
    NoPath = 0x20,          // "My Computer" and the placeholder "Folder"
    DriveOther = 0x100,     // network or CD-ROM drive
    DriveRemovable = 0x101,
    DriveFixed = 0x102,     // hard disk or RAM disk
    FolderOther = 0,
    FolderRemovable = 1,
    FolderFixed = 2,
    Read = 0x10             // its folders are read and are not read again
  };
  // Images of the tree's image list.
  enum {
    ImgComputer = 1, ImgFolder = 2, ImgOpenFolder = 3, ImgFloppy = 5, ImgDisk = 7,
    ImgNetDrive = 8, ImgNetOffline = 9, ImgCdRom = 10, ImgRamDisk = 11
  };

  // initPath (kept, not copied): the directory selected once the drives
  // are there.
  TDirTree(TWin* parent, const char* initPath, int id, long style);
  ~TDirTree() override;

  int Command(int id, unsigned notifyCode) override;
  int Paint() override;
  // Called with the full path of a newly selected directory.
  virtual void Selected(const char* path);

  // 0 when the item has no path (out holds PX_PATHSIZE bytes).
  int GetPath(HTREEITEM item, char* out);
  int GetCurrPath(char* out) { return GetPath(hCurItem, out); }
  HTREEITEM CurItem() const { return hCurItem; }
  // Reads the drives and folders on the way and selects the directory.
  HTREEITEM Select(const char* path);
  // The tree's notifications; 1 for those it handled.
  int Notified(NMHDR* hdr, long* result);

  void AddDrives();
  int AddFolders(HTREEITEM item);
  void AddSubFolders(HTREEITEM item);
  LPARAM ItemData(HTREEITEM item);

protected:
  HIMAGELIST hImages;
  HTREEITEM hCurItem;
  const char* pszInitPath;
  int bSelecting;

private:
  HTREEITEM AddItem(HTREEITEM parent, const char* text, int image, LPARAM data);
  void AddPlaceholder(HTREEITEM parent);
  void ReadAhead(HTREEITEM item);
  int IsExpanded(HTREEITEM item);
  void SetItemData(HTREEITEM item, LPARAM data);
  int ItemText(HTREEITEM item, char* text, int size);
};

class PXAPI TDirOpenDlg : public TModalDlg {
public:
  // path: the caller's buffer (PX_PATHSIZE bytes), initial and chosen
  // directory; subdirs: the caller's flag, or null to hide the check box.
  TDirOpenDlg(TWin* parent, char* path, int* subdirs, const char* title);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  void SetDlgPosition(TPoint p);
  TDirTree* Tree() const { return pTree; }

  enum { IdTree = 58, IdSubdirs = 59 };

protected:
  char* pszPath;
  int* pbSubdirs;
  TDirTree* pTree;
};

// Runs the directory dialog; 1 when it ended with OK and a directory.
PXAPI int OpenDirDlg(TWin* parent, char* path, int* subdirs, const char* title, int helpId);
