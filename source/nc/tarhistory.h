// The "My Channels" page of the channel selection sheet: the user's channel
// files as a folder tree or a sortable list, with favourites, and what the
// page needs of the sheet that hosts it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "ncint.h"
#include "pxlview.h"
#include "pxsheet.h"
#include "pxtree.h"
#include "tarhistres.h"

class TTarHistoryDlg;

// One channel file as the page shows it; owned by its list item.
struct ChannelListEntry {
  ChannelListEntry* next;
  char* path;
  char shortPath[256];
  char* name;
  char* displayText;  // 2048 bytes
  WORD year, month, day, dayOfWeek, hour, minute, second;
  char* dateText;  // 30 bytes
  DWORD favourite;
  DWORD free;
  char favouriteText[4];

  // Null with module error 2 when memory runs out.
  static ChannelListEntry* New(const char* path, const char* name, const SYSTEMTIME& lastUsed);
  // Unlinks it from the process-wide list.
  static void Destroy(ChannelListEntry* entry);
  static ChannelListEntry* First();
  // Empties the process-wide list.
  static void DestroyAll();

  void SetName(const char* text);
  bool SetPath(const char* text);
  void SetFavourite(bool on);
  void SetTime(const SYSTEMTIME& time);
  // The folder part of the path.
  void Folder(char* buffer, unsigned size) const;
};

// The process-wide favourites: paths compared without case.
void AddFavourite(const char* path);
bool IsFavourite(const char* path);

// What the page asks of the sheet that hosts it.
class TTarPageHost {
 public:
  virtual ~TTarPageHost() {}
  virtual TChannel* PageChannel() = 0;
  virtual void RegisterLocalPage(TTarHistoryDlg* page) = 0;
  // Open and Properties enabled with Open as default, or disabled with
  // Cancel as default.
  virtual void EnableOpenButtons(bool enable) = 0;
  // Shows the page of that index.
  virtual void ShowPage(int index) = 0;
  virtual int PageCount() = 0;
  // Commands the page passes up (Properties, Open).
  virtual void SheetCommand(int id) = 0;
  // New channel in folder; its tree item, or 0.
  virtual HTREEITEM CreateLocalChannel(const char* folder) = 0;
};

class TTarHistoryTree : public TTreeView {
 public:
  TTarHistoryTree(TTarHistoryDlg* page, int id);
  ~TTarHistoryTree() override;
  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Command(int id, unsigned notifyCode) override;

  void Setup();
  HTREEITEM InsertFolder(HTREEITEM parent, const char* name);
  HTREEITEM InsertChannel(HTREEITEM parent, ChannelListEntry* entry);
  ChannelListEntry* EntryOf(HTREEITEM item);
  void TextOf(HTREEITEM item, char* buffer, unsigned size);
  // The folder or file the item stands for.
  bool PathOf(HTREEITEM item, char* buffer, unsigned size);
  HTREEITEM FindEntry(HTREEITEM under, const ChannelListEntry* entry);
  void Sort(HTREEITEM item, int key);
  int SortKey() const { return sortKey; }
  void SetRoot(const char* directory);
  const char* Root() const { return rootDirectory; }
  // The channel directory's item.
  HTREEITEM DirectoryItem() { return GetChild(TVI_ROOT); }
  // The selected folder, or the folder of the selected channel.
  HTREEITEM SelectedFolder();
  bool IsEditing() const { return editControl != 0; }
  void EndEditing() { EndEditLabelNow(0); }

  // Notifications the page passes on; result as the control wants it.
  int Notified(NMHDR* hdr, long* result);
  void NewFolder();
  // Moves item into the folder target, with the warnings of a drop.
  bool Drop(HTREEITEM item, HTREEITEM target);
  bool RenameItem(HTREEITEM item, const char* text);

 private:
  void ContextMenu(TPoint screen);
  void BeginDrag(NMTREEVIEWA* info);
  void DragTo(TPoint p);
  void EndDrag(TPoint p);
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM key);

  TTarHistoryDlg* page;
  HWND editControl;
  HTREEITEM dragItem;
  HIMAGELIST dragImage;
  int dragging;
  char rootDirectory[MAX_PATH];
  HIMAGELIST images;
  int folderIcon, freeIcon, usedIcon;
  int sortKey;
};

class TTarHistoryList : public TListView {
 public:
  TTarHistoryList(TTarHistoryDlg* page, int id);
  ~TTarHistoryList() override;
  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;

  void Setup();
  int InsertEntry(int index, ChannelListEntry* entry);
  ChannelListEntry* Selected(int* index = 0);
  ChannelListEntry* EntryAt(int index);
  void SelectIndex(int index);
  int FindPath(const char* path);
  void MarkFavourite(const char* path);
  static bool Listed(const char* path);
  void Sort(int key);
  void ColumnClick(int column);
  int SortKey() const { return sortKey; }
  int Notified(NMHDR* hdr, long* result);

  static int ascending;

 private:
  void ContextMenu(TPoint screen);
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM key);

  TTarHistoryDlg* page;
  HIMAGELIST images;
  int freeIcon, usedIcon;
  int sortKey;
};

class TTarHistoryDlg : public TChildDlg {
 public:
  TTarHistoryDlg(TWin* sheet, TTarPageHost* host, TControlMap* map);
  ~TTarHistoryDlg() override;
  int HelpContext(HELPINFO* info) override;
  int Sized(TRect& rect, unsigned type) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int InitDlg(int focusId) override;
  int GetData() override { return 0; }
  void SetData() override {}

  static TModelessDlg* Factory(const char* templ, TWin* sheet, TControlMap* map);

  TTarPageHost* Host() const { return host; }
  TTarHistoryTree* Tree() const { return tree; }
  TTarHistoryList* List() const { return list; }
  ChannelListEntry* Current() const { return current; }
  void SetCurrent(ChannelListEntry* entry) { current = entry; }
  int TreeShown() const { return treeView; }
  bool Initialised() const { return initialised != 0; }

  // The buttons that follow a selection of the given kind.
  void SelectionButtons(bool enable);
  void ShowTree(bool tree);
  void SortBoth(int key);
  void RedrawViews();
  // A channel the sheet made or opened: a new entry on top, or the time of
  // the one there. Its tree item, or 0 for a known path.
  HTREEITEM AddEntry(const char* path, const char* name);
  // The state file: the full form, or only the view records of a file that
  // exists. The write's file error code.
  int SaveState(int kind, bool full);

 private:
  void Fill();
  void Scan(class TFileTree& files, HTREEITEM parent, const char* directory, int* count);
  void Delete();
  void NewChannel();
  void ToggleFavourite();

  int treeView;
  TButton* checkBox;
  ChannelListEntry* current;
  TTarHistoryList* list;
  TTarHistoryTree* tree;
  int initialised;
  TTarPageHost* host;
  HHOOK hook;
  int columnWidths[10];
};

// Message boxes of the page, owned by its sheet.
int NCPageMessage(HWND owner, const char* text, const char* caption, unsigned type);
