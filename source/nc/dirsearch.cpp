// Search of channel files by name in a folder tree, for the local
// directory repository.
#include "dirrepo.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "pxprop.h"

namespace {

// Finds the n-th channel whose name begins with a given text by walking a folder tree depth first,
// a folder's own files before its subfolders. Nothing is kept between searches, so each one lists
// the folders and reads the files again, counting matches up to the wanted one. On the way down
// the entry's path grows at the front, and it shrinks again when a subfolder yields too few
// matches.
const unsigned kChannelVersion = 256;
const unsigned kNameSize = 101;  // NAME holds at most 100 characters

// Names of the folder's files or of its subfolders without extension, in
// name order so that a search and the searches for the following matches
// see the same order.
std::vector<std::string> List(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + (folders ? "\\*." : "\\*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != folders) continue;
    // Besides the two dot entries, this skips folders with a dot in their name, so channels below
    // them are not found.
    if (folders && (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..") || strchr(found.cFileName, '.')))
      continue;
    names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  // FindFirstFileA promises no order, and index only means the same match in the next search if
  // the order is fixed.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return _stricmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// The channel name of a file; false when it is no channel file.
bool ChannelName(const std::string& path, std::string& name) {
  TPropList list("CHN", kChannelVersion);
  if (!list.Read(path.c_str(), kChannelVersion)) return false;
  char buffer[kNameSize] = "";
  // One byte is held back for the closing zero; a returned length of 101 or more is clamped to
  // 100.
  unsigned got = list.Get(&GUID_NC_NAME, 0, buffer, kNameSize - 1);
  buffer[got < kNameSize ? got : kNameSize - 1] = 0;
  name = buffer;
  return true;
}

// Puts a node before the existing path, making the entry if there is none; created tells PopFront
// whether it must delete the entry too.
bool PushFront(TDirEntry*& entry, bool& created, const char* kind, const char* value) {
  created = false;
  if (!entry) {
    entry = new (std::nothrow) TDirEntry;
    if (!entry) return false;
    created = true;
  }
  TAttribute* node = 0;
  if (!TAttribute::Append(node, kind, value)) return false;
  if (entry->path) TAttribute::AppendList(node, entry->path);
  entry->path = node;
  return true;
}

void PopFront(TDirEntry*& entry, bool created) {
  if (!entry || !entry->path) return;
  TAttribute* first = entry->path;
  entry->path = first->Next();
  if (entry->path) entry->path->SetPrev(0);
  delete first;
  if (created) {
    entry->Free();
    delete entry;
    entry = 0;
  }
}

// Returns the number of matches seen, stopping at wanted. Equality with wanted means found, and
// entry then holds the path.
int SearchFolder(const std::string& folder, const char* prefix, int scope, TDirEntry*& entry, int wanted) {
  const size_t prefixLength = strlen(prefix);
  int count = 0;
  for (const std::string& file : List(folder, false)) {
    std::string name;
    if (!ChannelName(folder + "\\" + file, name)) continue;
    // An empty prefix matches every channel; case is ignored.
    if (name.size() < prefixLength || _strnicmp(name.c_str(), prefix, prefixLength)) continue;
    if (++count == wanted) {
      bool created;
      PushFront(entry, created, "file", name.c_str());
      return count;
    }
  }
  if (scope != REPO_SCOPE_SUBTREE) return count;
  for (const std::string& sub : List(folder, true)) {
    bool created;
    if (!PushFront(entry, created, "subdir", sub.c_str())) return count;
    // The subfolder gets only the remainder: with wanted 5 and 2 already counted it looks for its
    // third match, and returning 3 makes 5.
    count += SearchFolder(folder + "\\" + sub, prefix, REPO_SCOPE_SUBTREE, entry, wanted - count);
    if (count >= wanted) return count;
    // Without this, the path of a later match would name a folder it isn't in.
    PopFront(entry, created);
  }
  return count;
}

}  // namespace

bool NCReadChannelName(const char* path, std::string& name) { return path && ChannelName(path, name); }

int SearchChannelFiles(const char* directory, const char* name, int scope, int& index, TDirEntry*& entry) {
  if (!directory || !*directory || index < 0) return 0;
  std::string folder(directory);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  TDirEntry* found = 0;
  int count = SearchFolder(folder, name ? name : "", scope, found, index + 1);
  if (count == index + 1 && found) {
    entry = found;
    return 1;
  }
  if (found) {
    found->Free();
    delete found;
  }
  // With index 5 and 3 matches here, index becomes 2 for the next repository.
  index -= count;
  return 0;
}
