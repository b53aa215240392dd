// The per-user state files of the channel selection sheet: "ListD" (the
// local page's views and favourites) and "TreeD" (the network page's
// expanded and selected nodes). Both are desktop files in the channel
// directory; a failed write leaves the old file as it was.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <vector>

enum {
  LISTD_FORMAT = 51,  // record 1; below it the older form
  LISTD_WIDTHS = 2,
  LISTD_KIND = 3,
  LISTD_FIRST_ENTRY = 4,
  LISTD_OLD_FIRST_ENTRY = 2,
  LISTD_TREECHECK = 32769,
  STATE_PATH_SIZE = 2048
};

#pragma pack(push, 1)
struct ListStateEntry {
  char path[STATE_PATH_SIZE];  // empty when the path was too long to keep
  DWORD favourite;
};

struct TreeStateNode {
  DWORD link;  // of the in-memory list; no meaning in the file
  DWORD level;
  char path[STATE_PATH_SIZE];
  char name[STATE_PATH_SIZE];
  DWORD expanded;
  DWORD selected;
};
#pragma pack(pop)

static_assert(sizeof(ListStateEntry) == 2052, "list state entry is 2052 bytes");
static_assert(offsetof(ListStateEntry, favourite) == 2048, "favourite flag offset");
static_assert(sizeof(TreeStateNode) == 4112, "tree state node is 4112 bytes");
static_assert(offsetof(TreeStateNode, level) == 4, "level offset");
static_assert(offsetof(TreeStateNode, path) == 8, "path offset");
static_assert(offsetof(TreeStateNode, name) == 2056, "name offset");
static_assert(offsetof(TreeStateNode, expanded) == 4104, "expanded offset");
static_assert(offsetof(TreeStateNode, selected) == 4108, "selected offset");

struct TListState {
  int format = LISTD_FORMAT;
  int widths[10] = {};  // list columns 0 to 4, the rest zero
  int kind = 1;         // page shown last: 0 network, 1 local
  int treeCheck = 1;
  std::vector<ListStateEntry> entries;

  // A path of 2047 characters or more is stored empty.
  void AddEntry(const char* path, bool favourite);
};

// File error codes of the desktop file (0 success, 46 cannot open, 49 not
// such a file, 50 read error, 51/52 write errors). The older form is read
// into the same record: its kind from record 1, its entries from record 2.
int ReadListState(const char* file, TListState& state);
// A new file in the current form.
int WriteListState(const char* file, const TListState& state);
// Only the view records of a file that exists (46 when there is none); the
// entries stay. A file of the older form is written anew in the current
// one, since its entries sit where the view records go.
int UpdateListState(const char* file, const TListState& views);

int ReadTreeState(const char* file, std::vector<TreeStateNode>& nodes);
int WriteTreeState(const char* file, const std::vector<TreeStateNode>& nodes);
