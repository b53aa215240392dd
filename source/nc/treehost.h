// Channel trees hosted in a client's tree control: the hosting state, the
// view base with its dispatch, drag tracking and sort order, the node data
// of the items and the views themselves.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "dirmonitor.h"

struct TDirEntry;
struct TAttribute;

// The message a folder's monitor posts to the tree (lParam: the item).
enum { NC_DIRCHANGED_MESSAGE = 349 };

// View kinds, also the bits of NCCreateTreeNode's kinds.
enum { NC_VIEW_MINE = 1, NC_VIEW_SHARED = 2, NC_VIEW_NETWORK = 4 };

// Node roles and kinds.
enum { NODE_ORDINARY = 0, NODE_MY_ROOT = 2, NODE_SHARED_ROOT = 3, NODE_NETWORK_ROOT = 4, NODE_SERVER = 5 };
enum { KIND_ROOT = 1, KIND_FOLDER = 2, KIND_CHANNEL = 4 };

// Commands of the views' menus.
enum {
  CMD_PROPERTIES = 308,
  CMD_DELETE = 316,
  CMD_NEW_FOLDER = 325,
  CMD_NEW_CHANNEL = 326,
  CMD_RENAME = 334,
  CMD_CLONE = 336,
  CMD_RESORT = 337,
  CMD_ADD_SERVER = 338,
  CMD_OPEN = 340,
  CMD_FIRST_HOST = 20000
};

// Host callback codes.
enum { HOST_MENU = 1, HOST_COMMAND = 2, HOST_CLONED = 3, HOST_OPEN = 4 };

typedef int(WINAPI* NCTREECALLBACK)(int code, void* record);

#pragma pack(push, 4)
struct NCTreeHostRecord {
  DWORD size;          // 3 for codes 1 and 2, 1 for 3 and 4
  HMENU menu;          // code 1
  DWORD menuKind;      // code 1
  DWORD posNew, posClone, reserved, posDelete, posRename, posProperties;
  DWORD unused[4];
  DWORD command;       // code 2
  DWORD flags;         // bit 0 folder, bit 1 not deletable, bit 2 in use
  const char* name;
  const char* path;
};
#pragma pack(pop)
static_assert(sizeof(NCTreeHostRecord) == 68, "host record is 68 bytes");

// ----------------------------------------------------------- node data

class TNodeData {
 public:
  TNodeData();
  virtual ~TNodeData();
  virtual void SetKind(int newKind) { kind = newKind; }
  virtual const char* Path() { return path.c_str(); }
  virtual int PathLength() { return (int)path.size() + 1; }
  virtual const char* DisplayName() { return display.c_str(); }
  virtual int TextCapacity() { return capacity; }
  virtual void SetPath(const char* text) { path = text ? text : ""; }
  virtual void SetDisplayName(const char* text);
  virtual int CompareFileTime(const FILETIME& other) { return ::CompareFileTime(&fileTime, &other); }
  virtual int InUse();
  virtual int Listed() { return listed; }
  virtual int IsRoot() { return kind & 1; }
  virtual int IsFolder() { return (kind & 2) || IsRoot(); }
  virtual int Deletable() { return !IsRoot() && !InUse(); }
  virtual int Renamable() { return Deletable(); }

  int role;
  int kind;
  int capacity;
  int openImage;
  int closedImage;
  HTREEITEM item;
  std::string path;
  std::string display;
  int listed;
  FILETIME fileTime;
  TDirectoryMonitorThread* monitor;
};

class TSharedNodeData : public TNodeData {
 public:
  int Deletable() override { return 0; }
  int Renamable() override { return 0; }
};

class TNetworkNodeData : public TNodeData {
 public:
  TNetworkNodeData();
  ~TNetworkNodeData() override;
  int Deletable() override { return role == NODE_SERVER; }
  int Renamable() override { return 0; }
  int InUse() override { return 0; }
  virtual int IsChannel() { return isChannel; }

  int serverIndex;
  int level;
  int isChannel;
  TAttribute* attributes;  // owned
};

// ----------------------------------------------------------- view base

class TTreeViewBase {
 public:
  TTreeViewBase(HWND tree, HTREEITEM parent);
  virtual ~TTreeViewBase();

  virtual int GetItemText(HTREEITEM, const char*& text, int& capacity) { text = ""; capacity = 0; return 0; }
  virtual void ItemDeleted(HTREEITEM) {}
  virtual int ContextMenu(POINT) { return 0; }
  virtual int OpenItem(POINT) { return 0; }
  virtual void SelectionChanging(HTREEITEM, int&) {}
  virtual void SelectionChanged(HTREEITEM) {}
  virtual void Collapsing(HTREEITEM, int&) {}
  virtual void Collapsed(HTREEITEM) {}
  virtual void Expanding(HTREEITEM, int&) {}
  virtual void Expanded(HTREEITEM) {}
  virtual void Drop(HTREEITEM, POINT) {}
  virtual void DragOver(HTREEITEM, POINT, int&) {}
  virtual void BeginLabelEdit(HTREEITEM, int&) {}
  virtual void EndLabelEdit(HTREEITEM, const char*, int&) {}
  virtual int FocusGained() { focus = 1; return 1; }
  virtual int FocusLost() { focus = 0; return 1; }
  virtual void Resort() {}
  virtual int Command(int, int) { return 0; }
  virtual int Mouse(UINT message, POINT p, WPARAM keys);
  virtual int Key(UINT, WPARAM, LPARAM) { return 0; }
  virtual int Notify(NMHDR* header, LRESULT& result);
  virtual int Other(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  virtual int CreateRoot(int) { return 1; }
  virtual void RefreshFolder(HTREEITEM) {}

  // The message dispatch of the tree window; 1 when handled.
  int Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  TNodeData* Node(HTREEITEM item);
  // Sorts the children of item (recursively for folders when deep is set).
  void SortChildren(HTREEITEM item, int deep);
  // Whether item lies in this view's subtree.
  int Owns(HTREEITEM item);

  TTreeViewBase* next;
  HWND editControl;
  HTREEITEM dragged;
  HIMAGELIST dragImages;
  int dropAllowed;
  int dragging;
  int focus;
  HWND tree;
  HTREEITEM parentItem;
  HTREEITEM root;
  int insertingFolder;
  HIMAGELIST images;
  int viewKind;

 private:
  TTreeViewBase(const TTreeViewBase&) = delete;
  TTreeViewBase& operator=(const TTreeViewBase&) = delete;
};

// The hosting state the views consult.
TTreeViewBase* NCFirstView();
TTreeViewBase* NCViewOfKind(int kind);
// The view whose subtree holds item, or none.
TTreeViewBase* NCOwnerOf(HTREEITEM item);
// Calls the host callback; 0 when there is none or it did not handle it.
int NCCallHost(int code, NCTreeHostRecord* record);
int NCSortKey();
int NCSortOrder();

// ---------------------------------------------------------------- views

class TTargetView : public TTreeViewBase {
 public:
  TTargetView(HWND tree, HTREEITEM parent, int kind = NC_VIEW_MINE);
  ~TTargetView() override;

  // TTreeViewBase
  int GetItemText(HTREEITEM item, const char*& text, int& capacity) override;
  void ItemDeleted(HTREEITEM item) override;
  int ContextMenu(POINT p) override;
  int OpenItem(POINT p) override;
  void Collapsed(HTREEITEM item) override;
  void Expanding(HTREEITEM item, int& allow) override;
  void Expanded(HTREEITEM item) override;
  void Drop(HTREEITEM item, POINT p) override;
  void DragOver(HTREEITEM item, POINT p, int& allowed) override;
  void BeginLabelEdit(HTREEITEM item, int& allow) override;
  void EndLabelEdit(HTREEITEM item, const char* text, int& accept) override;
  void Resort() override;
  int Command(int id, int code) override;
  int Key(UINT message, WPARAM wParam, LPARAM lParam) override;
  int Other(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  int CreateRoot(int kinds) override;
  void RefreshFolder(HTREEITEM item) override;

  virtual void AddPlaceholder(HTREEITEM item);
  virtual HTREEITEM CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after);
  virtual HTREEITEM CopySubtree(HTREEITEM item, HTREEITEM newParent, int onlyThis);
  virtual void RemoveItem(HTREEITEM item, int withNode);
  virtual void DeleteSubTree(HTREEITEM item, int withNode);
  virtual HTREEITEM FindItemByRelativePath(HTREEITEM item, const char* path, int foldersOnly);
  virtual HTREEITEM FindItemByPath(const char* fullPath);
  virtual HTREEITEM FindFolderItemByPath(const char* filePath);
  // FindItemByPath within this view only.
  HTREEITEM FindInView(const char* fullPath);
  virtual std::string GetFolderPath(HTREEITEM item);
  virtual std::string GetPathText(HTREEITEM item) { return GetFullPath(item); }
  virtual std::string GetFullPath(HTREEITEM item);
  virtual int ListFolder(HTREEITEM item);
  virtual HTREEITEM AddFolder(HTREEITEM parent, const char* name, const char* path, int isRoot);
  virtual HTREEITEM AddItem(HTREEITEM parent, const char* filePath, int image);
  virtual void CloneItem(HTREEITEM item);
  virtual void NewChannel(HTREEITEM item);
  virtual void NewFolder(HTREEITEM item);
  virtual void DeleteItemAndFile(HTREEITEM item);
  virtual void ShowItemProperties(HTREEITEM item);
  virtual void ChannelRenamed(const char* oldPath, const char* newPath);
  virtual HTREEITEM AddFileItem(const char* path);
  virtual TNodeData* NewNode() { return new TNodeData; }

  // The selected item when it is this view's, else none.
  HTREEITEM Selected();
  // The record of the host callback for item (code 1 and 2: size 3).
  void FillRecord(NCTreeHostRecord& record, HTREEITEM item, int size, std::string& pathText);
  // Hands a context menu to the host, then shows it and frees it.
  int TrackHostedMenu(NCTreeHostRecord& record, POINT p);
  // The channel's item gets the in-use (4) or released (3) image.
  void ShowInUse(const char* path, int inUse);
  int ChannelImage(const char* path);
  void ToggleFolder(HTREEITEM item);
  void SetFolderImage(HTREEITEM item, int open);
  HTREEITEM InsertNode(HTREEITEM parent, TNodeData* node, HTREEITEM after = TVI_SORT);

  int imageOpen, imageClosed, imageChannel, imageInUse, imageServer;
  int ownRename;
};

class TSharedView : public TTargetView {
 public:
  TSharedView(HWND tree, HTREEITEM parent);
  int ContextMenu(POINT p) override;
  int CreateRoot(int kinds) override;
  void ShowItemProperties(HTREEITEM item) override;
  int Key(UINT message, WPARAM wParam, LPARAM lParam) override;
  TNodeData* NewNode() override { return new TSharedNodeData; }
};

class TNetworkView : public TTargetView {
 public:
  TNetworkView(HWND tree, HTREEITEM parent);
  ~TNetworkView() override;
  int ContextMenu(POINT p) override;
  int Command(int id, int code) override;
  int CreateRoot(int kinds) override;
  std::string GetPathText(HTREEITEM item) override;
  std::string GetFullPath(HTREEITEM item) override;
  int ListFolder(HTREEITEM item) override;
  HTREEITEM AddFolder(HTREEITEM parent, const char* name, const char* path, int isRoot) override;
  void DeleteItemAndFile(HTREEITEM item) override;
  void ShowItemProperties(HTREEITEM item) override;
  void Drop(HTREEITEM, POINT) override {}
  void DragOver(HTREEITEM, POINT, int& allowed) override { allowed = 0; }
  void BeginLabelEdit(HTREEITEM, int& allow) override { allow = 0; }
  void RefreshFolder(HTREEITEM) override {}
  TNodeData* NewNode() override { return new TNetworkNodeData; }

  virtual HTREEITEM AddServerItem(HTREEITEM rootItem, int index, const char* host, const char* port,
                                  const char* searchBase);
  virtual void AddServerWithDialog(HTREEITEM item);

  HTREEITEM AddNetworkItem(HTREEITEM parent, TAttribute* attributes, const char* name, const char* dn);
  int RetrieveChildrenFromLDAP(HTREEITEM item);
  int RetrieveLdapProperties(HTREEITEM item, TAttribute*& out, std::string& name);
  static int RemoveServerConfig(const char* displayName, const char* searchBase, int root);
  TNetworkNodeData* NetNode(HTREEITEM item) { return static_cast<TNetworkNodeData*>(Node(item)); }
  int LevelBelow(HTREEITEM parent);
};

// A server definition asked of the user: 1 with OK.
struct TServerDefinition {
  char host[256];
  char port[64];
  char searchBase[2048];
};
int NCAskServerDefinition(HWND owner, TServerDefinition& definition, int readOnly);

// After NCCloneChannelFile copied a file: the My Channels view shows it.
void CloneChannelFileAdded(const char* path);
