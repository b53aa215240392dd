// Reading and writing the sheet's per-user state files.
#include "histstate.h"

#include <string.h>

#include "pxdesk.h"
#include "pxfile.h"

namespace {

// Carries the sheet's list and tree state between memory and numbered records of a TDeskTop. The
// readers collect into a local object and hand it over once reading has succeeded, so an error
// leaves the caller's data alone. The writers fill a new desktop and then write it out;
// UpdateListState instead starts from the file's own records and replaces just the view records.
const char kSignature[] = "CNF";
const char kName[] = "---";
const unsigned kVersion = 256;

// The call without a buffer asks for the size first: a record under 4 bytes counts as missing and
// leaves *value as it was, so a caller's default stands.
int GetInt(const TDeskTop& desk, int id, int* value) {
  DWORD v = 0;
  if (desk.Get(id, 0, 0) < (int)sizeof v) return 0;
  desk.Get(id, &v, sizeof v);
  *value = (int)v;
  return 1;
}

bool PutInt(TDeskTop& desk, int id, int value) {
  DWORD v = (DWORD)value;
  return desk.Put(id, &v, sizeof v) != 0;
}

// Record 1 gets LISTD_FORMAT rather than views.format, so a state that was read from an older file
// is labelled with the form it is now written in.
bool PutViews(TDeskTop& desk, const TListState& views) {
  return PutInt(desk, 1, LISTD_FORMAT) && desk.Put(LISTD_WIDTHS, views.widths, sizeof views.widths) &&
         PutInt(desk, LISTD_KIND, views.kind) && PutInt(desk, LISTD_TREECHECK, views.treeCheck);
}

}  // namespace

void TListState::AddEntry(const char* path, bool favourite) {
  ListStateEntry entry;
  memset(&entry, 0, sizeof entry);
  if (path && strlen(path) < STATE_PATH_SIZE - 1) strcpy(entry.path, path);
  entry.favourite = favourite ? 1 : 0;
  entries.push_back(entry);
}

int ReadListState(const char* file, TListState& state) {
  TDeskTop desk(kSignature, kName, kVersion);
  int error = desk.Read(file, 0);
  if (error) return error;
  TListState read;
  if (!GetInt(desk, 1, &read.format)) return PXF_READERROR;
  int first = LISTD_FIRST_ENTRY;
  if (read.format < LISTD_FORMAT) {
    // In the older form record 1 is the page kind itself: a 0 there gives kind 0, while widths and
    // treeCheck keep their defaults.
    read.kind = read.format;
    first = LISTD_OLD_FIRST_ENTRY;
  } else {
    desk.Get(LISTD_WIDTHS, read.widths, sizeof read.widths);
    GetInt(desk, LISTD_KIND, &read.kind);
    GetInt(desk, LISTD_TREECHECK, &read.treeCheck);
    if (read.treeCheck != 0 && read.treeCheck != 1) read.treeCheck = 1;
  }
  // Entries must be numbered without gaps, since the first missing one ends the list. Ids 4 to
  // 32768 leave room for 32765 entries before the tree check record.
  for (int id = first; id < LISTD_TREECHECK; ++id) {
    ListStateEntry entry;
    memset(&entry, 0, sizeof entry);
    if (!desk.Get(id, &entry, sizeof entry)) break;
    entry.path[STATE_PATH_SIZE - 1] = 0;
    read.entries.push_back(entry);
  }
  state = read;
  return PXF_OK;
}

int WriteListState(const char* file, const TListState& state) {
  TDeskTop desk(kSignature, kName, kVersion);
  if (!PutViews(desk, state)) return PXF_NOMEMORY;
  int id = LISTD_FIRST_ENTRY;
  for (const ListStateEntry& entry : state.entries) {
    if (id >= LISTD_TREECHECK) break;
    if (!desk.Put(id++, &entry, sizeof entry)) return PXF_NOMEMORY;
  }
  return desk.Write(file);
}

int UpdateListState(const char* file, const TListState& views) {
  TDeskTop desk(kSignature, kName, kVersion);
  int error = desk.Read(file, 0);
  if (error) return error;
  int format = 0;
  if (!GetInt(desk, 1, &format)) return PXF_READERROR;
  if (format < LISTD_FORMAT) {
    TListState old;
    error = ReadListState(file, old);
    if (error) return error;
    TListState anew = views;
    anew.entries = old.entries;
    return WriteListState(file, anew);
  }
  if (!PutViews(desk, views)) return PXF_NOMEMORY;
  return desk.Write(file);
}

int ReadTreeState(const char* file, std::vector<TreeStateNode>& nodes) {
  TDeskTop desk(kSignature, kName, kVersion);
  int error = desk.Read(file, 0);
  if (error) return error;
  std::vector<TreeStateNode> read;
  for (int id = 1; id <= 65535; ++id) {
    TreeStateNode node;
    memset(&node, 0, sizeof node);
    if (!desk.Get(id, &node, sizeof node)) break;
    node.link = 0;
    node.path[STATE_PATH_SIZE - 1] = 0;
    node.name[STATE_PATH_SIZE - 1] = 0;
    read.push_back(node);
  }
  nodes.swap(read);
  return PXF_OK;
}

int WriteTreeState(const char* file, const std::vector<TreeStateNode>& nodes) {
  TDeskTop desk(kSignature, kName, kVersion);
  int id = 1;
  for (const TreeStateNode& node : nodes) {
    if (id > 65534) break;
    if (!desk.Put(id++, &node, sizeof node)) return PXF_NOMEMORY;
  }
  return desk.Write(file);
}
