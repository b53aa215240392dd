// Most-recently-used lists in the registry and the frame's channel list.
#include "recent.h"

#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install.h"
#include "textutil.h"

namespace {

// Keeps most-recently-used entries newest first in a vector and mirrors them to numbered registry
// values. Changes to the vector end in Save, which writes the whole list or, during a hold, only
// marks it for a later Flush. The channel list uses the same path but overrides IsValid, Equal and
// DisplayText, so its entries are matched by their first field alone. A memory-only list of names
// and a registry query for the clock format stand beside it.
enum { ValueSize = 2048 };

void ValueName(char* name, int n) { sprintf(name, "MRU%i", n); }

// The first and second fields of a channel entry, empty fields skipped.
int Field(char* out, const char* text, int n) { return GetToken(out, text, "|", n, 0); }

}  // namespace

TMRUList::TMRUList(HKEY rootKey, const char* path, int count)
    : maximum(count), root(rootKey), keyPath(path ? path : ""), fullPath(0) {
  Load();
}

TMRUList::~TMRUList() { Flush(); }

void TMRUList::Reload(HKEY rootKey, const char* path) {
  // Held changes belong to the old key, so they are written before root and keyPath change; a
  // later Flush would put them under the new key.
  Flush();
  root = rootKey;
  keyPath = path ? path : "";
  Load();
}

void TMRUList::Load() {
  entries.clear();
  HKEY key;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The numbering has no gaps: the first missing value ends the list.
  for (int n = 1;; ++n) {
    char name[16], value[ValueSize + 1];
    ValueName(name, n);
    DWORD type = 0, size = ValueSize;
    if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &size) != ERROR_SUCCESS) break;
    // Registry strings may lack a terminator. The query accepts at most 2048 bytes and the buffer
    // has one more, so the zero fits even after a value of full length.
    value[size < ValueSize ? size : ValueSize] = 0;
    if (IsValid(value)) entries.push_back(value);
  }
  RegCloseKey(key);
}

int TMRUList::Save() {
  if (savesHeld) {
    unsaved = true;
    return 1;
  }
  unsaved = false;
  return Write();
}

void TMRUList::Flush() {
  if (unsaved) {
    unsaved = false;
    Write();
  }
}

void TMRUList::ReleaseSaves() {
  // Two holds need two releases: the count goes from 2 to 1 without a write and from 1 to 0 with
  // one. A surplus release does nothing.
  if (savesHeld > 0 && --savesHeld == 0) Flush();
}

int TMRUList::Write() {
  HKEY key;
  if (RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 1;
  char name[16];
  // The old values go first. Writing three entries over five would otherwise leave MRU4 and MRU5,
  // and Load would read them back.
  for (int n = 1;; ++n) {
    ValueName(name, n);
    if (RegDeleteValueA(key, name) != ERROR_SUCCESS) break;
  }
  int n = 1;
  for (const std::string& entry : entries) {
    // An invalid entry uses up no number, because Load stops at the first gap: with the second of
    // three entries invalid, the other two become MRU1 and MRU2.
    if (!IsValid(entry.c_str())) continue;
    ValueName(name, n++);
    if (RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)entry.c_str(), (DWORD)entry.size() + 1) != ERROR_SUCCESS)
      break;
  }
  RegCloseKey(key);
  return 1;
}

void TMRUList::DropBeyondMaximum() {
  // A maximum of 0 or below empties the list; a negative count passed to resize would turn into a
  // huge unsigned size.
  if ((int)entries.size() > maximum) entries.resize(maximum > 0 ? maximum : 0);
}

void TMRUList::SetMaximum(int count) {
  maximum = count;
  DropBeyondMaximum();
  Save();
}

int TMRUList::Add(const char* text) {
  if (!text) return 0;
  // Removing an equal entry first makes a repeated one move to the front instead of appearing
  // twice. For channels the number decides, so the new name and file replace the old ones.
  Remove(text);
  entries.insert(entries.begin(), text);
  DropBeyondMaximum();
  Save();
  return 1;
}

int TMRUList::Remove(const char* text) {
  for (size_t i = 0; text && i < entries.size(); ++i) {
    if (Equal(entries[i].c_str(), text)) {
      entries.erase(entries.begin() + i);
      Save();
      break;
    }
  }
  return 1;
}

const char* TMRUList::Get(int n) { return n >= 1 && n <= (int)entries.size() ? entries[n - 1].c_str() : nullptr; }

int TMRUList::Contains(const char* text) {
  for (const std::string& entry : entries)
    if (Equal(entry.c_str(), text)) return 1;
  return 0;
}

int TMRUList::IsValid(const char*) { return 1; }

int TMRUList::Equal(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

const char* TMRUList::DisplayText(const char* text) { return fullPath ? text : PathFindFileNameA(text); }

int TMRUList::InsertIntoMenu(HMENU menu, int position, int firstId) {
  // The items go by id first, which lets the separator that closed the previous insertion move up
  // to position, where the check below finds it. Calling again with the same position and ids thus
  // rebuilds the block.
  for (int id = firstId; id < firstId + maximum; ++id) DeleteMenu(menu, id, MF_BYCOMMAND);
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  if (GetMenuItemInfoA(menu, position, TRUE, &info) && (info.fType & MFT_SEPARATOR))
    DeleteMenu(menu, position, MF_BYPOSITION);
  int inserted = 0;
  for (const std::string& entry : entries) {
    if (!IsValid(entry.c_str())) continue;
    char text[ValueSize + 16];
    snprintf(text, sizeof text, "&%i %s", inserted + 1, DisplayText(entry.c_str()));
    InsertMenuA(menu, position + inserted, MF_BYPOSITION | MF_STRING, firstId + inserted, text);
    ++inserted;
  }
  if (inserted) InsertMenuA(menu, position + inserted, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  return inserted;
}

int TMRUList::AppendToMenu(HMENU menu, int firstId) {
  if (entries.empty()) return 0;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  int id = firstId;
  for (const std::string& entry : entries)
    if (IsValid(entry.c_str())) AppendMenuA(menu, MF_STRING, id++, DisplayText(entry.c_str()));
  return id - firstId;
}

// ------------------------------------------------------------ channels

TMRUChannelList::TMRUChannelList(HKEY rootKey, const char* path, int count, unsigned limit,
                                 std::function<std::string(int number)> openChannelName)
    : TMRUList(rootKey, path, count), channelLimit(limit), openName(std::move(openChannelName)) {
  display[0] = 0;
  // The base constructor loaded without this class's checks.
  Load();
  // Load has checked the numbers; this adds the check of the files. Nothing is saved here, so the
  // registry keeps the dropped entries until the next write.
  Prune();
}

TMRUChannelList::~TMRUChannelList() { Flush(); }

int TMRUChannelList::IsValid(const char* text) {
  char number[ValueSize + 1];
  if (!text) return 0;
  Field(number, text, 0);
  return strtoul(number, nullptr, 10) <= channelLimit;
}

// Only the number is compared, so RemoveChannel and UpdateChannel find an entry even when its name
// or file has changed.
int TMRUChannelList::Equal(const char* a, const char* b) {
  char first[ValueSize + 1], second[ValueSize + 1];
  Field(first, a, 0);
  Field(second, b, 0);
  return lstrcmpiA(first, second) == 0;
}

const char* TMRUChannelList::DisplayText(const char* text) {
  char number[ValueSize + 1], name[ValueSize + 1];
  if (!Field(number, text, 0) || !Field(name, text, 1)) return PathFindFileNameA(text);
  std::string open = openName ? openName(atoi(number)) : std::string();
  char full[2 * ValueSize + 8];
  snprintf(full, sizeof full, "#%s %s", number, !open.empty() ? open.c_str() : name);
  if (strlen(full) > DisplaySize) {
    // 27 characters and three dots make 30, and the terminator takes the last of the 31 bytes. The
    // next call overwrites display, so a caller must use the text before then.
    memcpy(display, full, DisplaySize - 3);
    strcpy(display + DisplaySize - 3, "...");
  } else {
    strcpy(display, full);
  }
  return display;
}

namespace {
std::string ChannelEntry(int number, const char* name, const char* file) {
  char text[2 * ValueSize + 32];
  snprintf(text, sizeof text, "%i|%s|%s", number, name ? name : "", file ? file : "");
  return text;
}
}  // namespace

int TMRUChannelList::AddChannel(int number, const char* name, const char* file) {
  Add(ChannelEntry(number, name, file).c_str());
  return 1;
}

int TMRUChannelList::RemoveChannel(int number, const char* name, const char* file) {
  Remove(ChannelEntry(number, name, file).c_str());
  return 1;
}

int TMRUChannelList::UpdateChannel(int number, const char* name, const char* file) {
  std::string entry = ChannelEntry(number, name, file);
  for (std::string& existing : entries) {
    if (Equal(existing.c_str(), entry.c_str())) {
      // The entry is replaced where it stands and keeps its rank, while AddChannel would move it
      // to the front.
      existing = entry;
      Save();
      break;
    }
  }
  return 1;
}

void TMRUChannelList::Prune() {
  for (size_t i = 0; i < entries.size();) {
    char file[ValueSize + 1];
    const char* text = entries[i].c_str();
    // An entry with no file field, or an empty one, has nothing to look up and is not counted as
    // gone.
    const bool gone = Field(file, text, 2) && file[0] && GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES;
    // After an erase the next entry has moved to index i, so i advances only when an entry stays.
    if (gone || !IsValid(text))
      entries.erase(entries.begin() + i);
    else
      ++i;
  }
}

// ------------------------------------------------------------ log names

void TRecentNames::Add(const char* name) {
  if (!name || !*name) return;
  for (size_t i = 0; i < names.size(); ++i)
    if (lstrcmpiA(names[i].c_str(), name) == 0) {
      names.erase(names.begin() + i);
      break;
    }
  names.insert(names.begin(), name);
  if (names.size() > Maximum) names.resize(Maximum);
}

const char* TRecentNames::Get(int n) const {
  return n >= 1 && n <= (int)names.size() ? names[n - 1].c_str() : nullptr;
}

int UsesTime24Hour() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  char value[11] = {0};
  DWORD size = 10;
  const LONG result = RegQueryValueExA(key, "iTime", nullptr, nullptr, (BYTE*)value, &size);
  RegCloseKey(key);
  // A missing value counts as 24-hour time, just like a key that cannot be opened.
  if (result != ERROR_SUCCESS) return 1;
  return value[0] == '1';
}
