// The "Network" page of the channel selection sheet: one root per
// repository, fetched on demand through the target tree, search as you type,
// and local copies of network elements as favourites.
#pragma once

#include <windows.h>
#include <stddef.h>

#include "netpageres.h"
#include "pxedit.h"
#include "pxsheet.h"
#include "targettree.h"

class TRepositories;
class TTarTreeDlg;
struct TDirEntry;

// What Add to favorites needs of the local channel browser.
class TFavouriteList {
 public:
  virtual ~TFavouriteList() {}
  // Marks the listed entry with this path (any case) as a favourite and
  // redraws it; false when no entry has the path.
  virtual bool MarkFavourite(const char* path) = 0;
  // A new favourite at the top of the list and of the tree; false when
  // memory runs out.
  virtual bool AddFavourite(const char* path, const char* name, FILETIME time, int freeFlag) = 0;
};

// What the page needs of the sheet that hosts it.
class TNetPageHost {
 public:
  virtual ~TNetPageHost() {}
  virtual void RegisterNetworkPage(TTarTreeDlg* page) = 0;
  virtual void SetSelectedNode(TTargetTreeNode* node) = 0;
  virtual void EnableOpen(bool enable) = 0;
  virtual void EnableProperties(bool enable) = 0;
  // Command 308, passed on.
  virtual void ShowProperties() = 0;
  // Open the selected node (the sheet's OK).
  virtual void OpenSelected() = 0;
  // The local browser, or none.
  virtual TFavouriteList* Favourites() = 0;
};

// One stored node of the TreeD state file.
#pragma pack(push, 4)
struct TStoredNode {
  DWORD link;
  int level;
  char path[2048];
  char name[2048];
  int expanded;
  int selected;
};
#pragma pack(pop)
static_assert(sizeof(TStoredNode) == 4112, "TreeD record");
static_assert(offsetof(TStoredNode, path) == 8 && offsetof(TStoredNode, name) == 2056, "TreeD texts");
static_assert(offsetof(TStoredNode, expanded) == 4104 && offsetof(TStoredNode, selected) == 4108, "TreeD flags");

enum { NC_TIMER_SEARCH = 1, NC_TIMER_CONNECTION = 3, NC_SEARCH_DELAY = 500, NC_CONNECTION_TICK = 500 };

class TTarTreeDlg : public TChildDlg {
 public:
  // repositories: none for the process's own set.
  TTarTreeDlg(TWin* sheet, TNetPageHost* host, TRepositories* repositories = 0);
  ~TTarTreeDlg() override;

  int HelpContext(HELPINFO* info) override;
  int Sized(TRect& rect, unsigned type) override;
  int Timer(int id) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int InitDlg(int focusId) override;
  int GetData() override { return 0; }
  void SetData() override {}

  TTargetTree* Tree() { return tree; }
  TTargetTreeNode* Selected() const { return selected; }
  bool Initialised() const { return initialised != 0; }
  bool SearchPending() const { return searchTimer != 0; }
  bool ConnectionTimerRunning() const { return connectionTimer != 0; }
  int MatchIndex() const { return matchIndex; }

 private:
  bool MakeRoots();
  void RootText(int i, char* text, unsigned size, int& placeholder, int& settled);
  void UpdateRoots();
  void SetRootsOf(TRepository* repository, const char* text);
  void RestoreStoredNodes();
  void RunSearch(bool next);
  void ShowFound(TDirEntry* entry);
  void Expanding(NMTREEVIEWA* info);
  void DoubleClicked();
  void SelectionChanged(TTargetTreeNode* node);
  void AddToFavourites();
  void FetchFailed(TTargetTreeNode* node, const char* captionForManager);
  int Say(const char* text, const char* caption, UINT type);
  void Layout();

  TNetPageHost* host;
  TRepositories* repositories;
  TTargetTreeNode* firstRoot;
  TEdit* searchEdit;
  UINT_PTR searchTimer;
  UINT_PTR connectionTimer;
  HCURSOR waitCursor;
  int matchIndex;
  char searchText[2048];
  int initialised;
  TTargetTreeNode* selected;
  TTargetTree* tree;  // deletes itself with its window
};

// The TreeD file of the current user; false when there is none.
bool NCTreeStateFile(char* path, unsigned size);
// Writes the local copy of a directory entry to directory\fileName,
// replacing a file of that name; false when it cannot be written.
bool NCWriteFavouriteFile(const TDirEntry* entry, const char* name, const char* directory, const char* fileName);
