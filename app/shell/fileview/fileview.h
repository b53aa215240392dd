// The file view pane beside the MDI client: one tree with the channel
// store's trees and the program's script and log folders, the splitter that
// sizes it, the folder monitors that keep it current, and the operations on
// its nodes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "dirmonitor.h"
#include "pxtree.h"
#include "pxwnd.h"

enum {
  FileViewRefreshMessage = 1644,  // a watched folder changed; lParam the item
  FileTreeId = 246,
  CmSplitterReleased = 1650,
  FileViewWindowType = 9  // the frame's active window kind while the pane has it
};

// Tree commands.
enum {
  FtNewScript = 51,
  FtOpen = 52,
  FtComparePlugin = 120,
  FtComparePrintouts = 251,
  FtTransmit = 332,
  FtSchedule = 334,
  FtNewChannel = 388,
  FtDelete = 1637,
  FtSortName = 1639,
  FtSortDate = 1640,
  FtSortReversed = 1641,
  FtRename = 1642,
  FtNewFolder = 1643
};

// Node flags.
enum {
  NdRootKindMask = 0xFF,
  NdRoot = 0x100,
  NdFolder = 0x400,
  NdOtherFile = 0x800,
  NdScript = 0x1000,
  NdLog = 0x2000,
  NdFolderOrRoot = 0x500,
  NdEditable = 0x3500
};
enum { RootScripts = 1, RootLogs = 2 };

// Desktop record of the pane, 28 bytes.
struct FileViewRecord {
  LONG left, top, right, bottom;
  LONG state;     // bit 0: create minimised at start-up; -1 read: no record
  LONG sortKey;   // 1 name, 2 date (0 sorts by name)
  LONG reversed;  // nonzero: reversed order
};
static_assert(sizeof(FileViewRecord) == 28, "file view record is 28 bytes");
extern const GUID GUID_FILEVIEW;
// 1 when the record is stored; otherwise the record is zero with state -1.
int ReadFileViewRecord(FileViewRecord* record);
int StoreFileViewRecord(const FileViewRecord& record);

class TNodeData {
 public:
  TNodeData(TNodeData* parent, DWORD flags, const char* name);
  virtual ~TNodeData();
  virtual const char* get() { return text; }
  void SetName(const char* newName);
  int RootKind() const;

  TNodeData* parent;
  DWORD flags;
  char* name;
  char* text;
  int populated;
  FILETIME lastWrite;
  HTREEITEM item;
  TDirectoryMonitorThread* monitor;

 private:
  TNodeData(const TNodeData&) = delete;
  TNodeData& operator=(const TNodeData&) = delete;
};

// The tree's events, each a no-op in the base.
class TTreeEvents {
 public:
  virtual ~TTreeEvents() {}
  virtual int GetItemText(HTREEITEM, char*) { return 0; }
  virtual int ContextMenu(POINT, int* handled) { *handled = 0; return 0; }
  virtual int OpenItem(POINT) { return 0; }
  virtual void SelChanging(HTREEITEM, int*) {}
  virtual void SelChanged(HTREEITEM) {}
  virtual void Collapsing(HTREEITEM, int*) {}
  virtual void Collapsed(HTREEITEM) {}
  virtual void Expanding(HTREEITEM, int*) {}
  virtual void Expanded(HTREEITEM) {}
  virtual void Drop(HTREEITEM, POINT) {}
  virtual void DragOver(HTREEITEM, POINT, int*) {}
  virtual void BeginLabelEdit(HTREEITEM, int*) {}
  virtual void Event12(int, int) {}
  virtual void EndLabelEdit(HTREEITEM, const char*, int*) {}
  virtual void Event14(int, int, int) {}
  virtual void DeleteItem(HTREEITEM) {}
};

// Extensions a root kind shows: the fixed ones, then those of the user's
// filter list for command or log files.
std::vector<std::string> AcceptedExtensions(int rootKind);
// The name's extension (from its last '.', ". " without one) matches an
// entry, without regard to case, wildcards allowed.
int ExtensionAccepted(const char* name, const std::vector<std::string>& accepted);
// The first of "New Folder", "New Folder (1)" ... "New Folder (999)" that
// names nothing in the folder; empty when all are taken.
std::string FreeNewFolderPath(const std::string& folder);
// Copies (moves) a folder with everything in it. 1 when done or when the
// source does not exist; 0 when the source cannot be read, the destination
// cannot be made or a file or folder fails to copy.
int CopyDirectoryTree(const char* source, const char* destination, int move);
// A label the file system would take into another folder or refuse.
int IsUnsafeLabel(const char* text);

// What the pane takes from its surroundings: where its two roots stand, its
// message boxes and the Shift key as the delete sees it. The program's are
// the application paths, MessageBox and the keyboard; tests give their own.
struct TFileViewEnvironment {
  std::string (*rootFolder)(int rootKind);
  int (*messageBox)(HWND owner, const char* text, const char* caption, UINT type);
  int (*shiftDown)();
};
extern const TFileViewEnvironment SystemFileViewEnvironment;

class TFileTreeWin;

class TFileTree : public TTreeView, public TTreeEvents {
 public:
  explicit TFileTree(TFileTreeWin* owner);
  ~TFileTree() override;

  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;

  int GetItemText(HTREEITEM item, char* text) override;
  int ContextMenu(POINT point, int* handled) override;
  int OpenItem(POINT point) override;
  void SelChanging(HTREEITEM item, int* allow) override;
  void SelChanged(HTREEITEM item) override;
  void Collapsing(HTREEITEM item, int* allow) override;
  void Collapsed(HTREEITEM item) override;
  void Expanding(HTREEITEM item, int* allow) override;
  void Expanded(HTREEITEM item) override;
  void Drop(HTREEITEM dragged, POINT point) override;
  void DragOver(HTREEITEM dragged, POINT point, int* allowed) override;
  void BeginLabelEdit(HTREEITEM item, int* allow) override;
  void EndLabelEdit(HTREEITEM item, const char* text, int* accepted) override;

  void PopulateRoots();
  // Removes both file roots with their data and the channel store's trees,
  // while the window is still there.
  void Cleanup();
  // 0 when the folder cannot be listed (nothing changes then).
  int PopulateFolder(HTREEITEM item);
  void RefreshFolder(HTREEITEM item);
  void SortChildren(HTREEITEM item);
  void SetSortOrder(int command);
  void BeginDrag(HTREEITEM item);
  void EndDrag(POINT point);

  TNodeData* Data(HTREEITEM item);
  HTREEITEM ScriptsRoot() const { return scriptsRoot; }
  HTREEITEM LogsRoot() const { return logsRoot; }
  std::string FolderPath(TNodeData* node);
  std::string FullPath(TNodeData* node);
  HTREEITEM FindChild(HTREEITEM parent, const char* text);
  std::string ItemText(HTREEITEM item);
  // Whether a dragged node may go onto the target, and the move itself;
  // the move answers 1 when done.
  int CanDrop(HTREEITEM dragged, HTREEITEM target);
  int MoveNode(HTREEITEM dragged, HTREEITEM target);
  // Builds the context menu of a node (null for none); the caller destroys
  // it.
  HMENU BuildContextMenu(HTREEITEM item);
  HTREEITEM CopyNodeTree(HTREEITEM folder, HTREEITEM newParent);
  int Dragging() const { return dragging; }
  int DropAllowed() const { return dropAllowed; }
  const FileViewRecord& Record() const { return record; }
  HIMAGELIST Images() const { return images; }
  int CommandIds(int index) const { return ncIds[index]; }
  const TFileViewEnvironment& Environment() const { return env; }

  // The channel store's callback for its nodes.
  static int WINAPI ChannelTreeCallback(int kind, void* record);
  static TFileTree* Current;

  HWND labelEdit = nullptr;
  HTREEITEM lastItem = nullptr;

 private:
  HTREEITEM InsertNode(HTREEITEM parent, TNodeData* node, int image, HTREEITEM after);
  void AddPlaceholder(HTREEITEM item);
  void RemoveChildren(HTREEITEM item);
  void RemoveSubtree(HTREEITEM item);
  void StopMonitors(HTREEITEM item);
  void StartMonitor(TNodeData* node);
  void StartMonitors(HTREEITEM item);
  void DetachSubtree(HTREEITEM item);
  int FileImage(TNodeData* root) const;
  void CollectEntries(const std::string& folder, int rootKind, std::vector<WIN32_FIND_DATAA>* folders,
                      std::vector<WIN32_FIND_DATAA>* files, int* listed);
  void NewFolder();
  void DeleteSelected();
  void OpenFile(TNodeData* node);
  void ComparePrintouts(int setFolder);
  TNodeData* RootOf(TNodeData* node);
  static int CALLBACK CompareNodes(LPARAM a, LPARAM b, LPARAM tree);

  TFileTreeWin* owner;
  TFileViewEnvironment env;
  HIMAGELIST images = nullptr;
  HTREEITEM scriptsRoot = nullptr, logsRoot = nullptr;
  int dragging = 0;
  HTREEITEM dragged = nullptr;
  HIMAGELIST dragImages = nullptr;
  int dropAllowed = 0;
  int ncIds[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  FileViewRecord record;
};

class TFileTreeWin : public TWin {
 public:
  // frame: the main frame window (may be any parent window); defaultPlace
  // ignores the stored record.
  TFileTreeWin(TWin* frame, int defaultPlace, int startingUp,
               const TFileViewEnvironment& environment = SystemFileViewEnvironment);
  ~TFileTreeWin() override;

  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int Closed() override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Sized(TRect& rect, unsigned type) override;
  int Other(TMsg& msg) override;
  int SysCommand(int command, TPoint p) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  virtual void CreateTree();
  void Activate();

  TFileTree* Tree() const { return tree; }
  // The frame while its object is there.
  TWin* Frame() const { return frameWnd && TWin::GetWin(frameWnd) == frame ? frame : nullptr; }
  int State() const { return state; }
  const RECT& Client() const { return client; }
  const TFileViewEnvironment& Environment() const { return env; }

  // The pane that is there, if any.
  static TFileTreeWin* Current;

 private:
  TFileTree* tree = nullptr;
  RECT client = {0, 0, 0, 0};
  int state = 0;
  TWin* frame;
  HWND frameWnd;
  TFileViewEnvironment env;
};

class TSplitterWin : public TWin {
 public:
  TSplitterWin(TWin* frame, TFileTreeWin* pane);
  ~TSplitterWin() override;
  int Create() override;
  using TWin::Create;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Moved(int x, int y) override;
  int Other(TMsg& msg) override;
  int SysCommand(int command, TPoint p) override;

  int ReleaseOffset() const { return releaseOffset; }

 private:
  void DrawLine(int x);
  int releaseOffset = 0;
  TWin* frame;
  TFileTreeWin* pane;
  int tracking = 0;
  int lineOffset = 0;
  int linePos = -1, lineTop = 0, lineBottom = 0;
};

// Shows the pane (creates it, or brings it up when it is there); the
// frame calls it from its show-file-tree command.
TFileTreeWin* ShowFileView(TWin* frame, int defaultPlace, int startingUp,
                           const TFileViewEnvironment& environment = SystemFileViewEnvironment);
