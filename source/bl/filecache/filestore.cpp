// The file cache's store and its settings.
#include "filestore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "regutil.h"

namespace {

// The key table starts with this many slots and grows by as many: 16, 32, 48. A null slot is free.
const int kSlotGrowth = 16;

// Holds the store's mutex for a scope, without time-out.
class TMutexHold {
 public:
  explicit TMutexHold(HANDLE mutex) : mutex(mutex) { WaitForSingleObject(mutex, INFINITE); }
  ~TMutexHold() { ReleaseMutex(mutex); }

 private:
  TMutexHold(const TMutexHold&) = delete;
  TMutexHold& operator=(const TMutexHold&) = delete;
  HANDLE mutex;
};

// Strictly less leaves room for the terminator: a key of 255 characters fits a slot of 256, one of
// 256 does not.
bool Fits(const char* text, size_t field) { return strlen(text) < field; }

// The file's size when it can be read; the copy fails for one that cannot.
bool FileSize(const char* file, DWORD& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file, GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (data.nFileSizeHigh) return false;
  size = data.nFileSizeLow;
  return true;
}

}  // namespace

std::string ReadCacheDirectory(const std::string& fallback) {
  char text[MAX_PATH] = "";
  if (RegReadValue(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY "\\CacheLocation", nullptr, text, sizeof text)) {
    std::string dir = text;
    // A root such as "C:\" has 3 characters and keeps its backslash, since "C:" alone means the
    // current folder of that drive. "D:\Cache\" loses it for the check and gets it back below, so
    // both spellings give the same result.
    if (dir.size() > 3 && dir[dir.size() - 1] == '\\') dir.erase(dir.size() - 1);
    DWORD attributes = dir.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // The folder always ends in a backslash: the cached names join it.
      if (dir[dir.size() - 1] != '\\') dir += '\\';
      return dir;
    }
  }
  return fallback;
}

DWORD ReadCacheMaxSize() {
  char text[31] = "";
  if (!RegReadValue(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY "\\CacheSize", nullptr, text, sizeof text) || !*text)
    return kCacheDefaultSize;
  char* end = nullptr;
  long kb = strtol(text, &end, 10);
  // Text without a leading number leaves end at the start and gives the default, as does a number
  // outside the inclusive limits. Text after the number is ignored: "512 KB" counts as 512, which
  // makes 524288 bytes.
  if (end == text || kb < (long)kCacheMinKB || kb > (long)kCacheMaxKB) return kCacheDefaultSize;
  return (DWORD)kb * 1024;
}

TFileCacheStore::TFileCacheStore(const std::string& dir, DWORD maxSize)
    : keys((char**)calloc(kSlotGrowth, sizeof(char*))),
      slotCount(kSlotGrowth),
      newest(nullptr),
      oldest(nullptr),
      nextNumber(0),
      currentSize(0),
      maxSize(maxSize),
      entryCount(0),
      mutex(CreateMutexA(nullptr, FALSE, nullptr)) {
  lstrcpynA(directory, dir.c_str(), sizeof directory);
}

TFileCacheStore::~TFileCacheStore() {
  ClearLocked();
  free(keys);
  if (mutex) CloseHandle(mutex);
}

std::string TFileCacheStore::CachedFile(DWORD number) const {
  char file[16];
  // The number is written as eight hex digits: 26 gives "0000001a.cache".
  snprintf(file, sizeof file, "%08lx.cache", (unsigned long)number);
  return std::string(directory) + file;
}

int TFileCacheStore::FindKey(const char* key) const {
  for (int i = 0; i < slotCount; ++i)
    if (keys[i] && strcmp(keys[i], key) == 0) return i;
  return -1;
}

TCacheEntry* TFileCacheStore::FindEntry(const char* key, const char* name) const {
  int index = FindKey(key);
  if (index < 0) return nullptr;
  // The walk starts at the newest entry, so when a key and name were copied in more than once, the
  // latest copy is the one found.
  for (TCacheEntry* entry = newest; entry; entry = entry->older)
    if (entry->keyIndex == index && strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}

int TFileCacheStore::AddKey(const char* key) {
  int slot = 0;
  while (slot < slotCount && keys[slot]) ++slot;
  if (slot == slotCount) {
    // Entries name their key by slot index, so growing must keep every index as it is. If realloc
    // fails, the old table is still valid and stays in use; the added part is zeroed by hand
    // because realloc leaves it undefined.
    char** grown = (char**)realloc(keys, (slotCount + kSlotGrowth) * sizeof(char*));
    if (!grown) return -1;
    memset(grown + slotCount, 0, kSlotGrowth * sizeof(char*));
    keys = grown;
    slotCount += kSlotGrowth;
  }
  keys[slot] = (char*)calloc(1, kCacheKeySlot);
  if (!keys[slot]) return -1;
  lstrcpynA(keys[slot], key, kCacheKeySlot);
  return slot;
}

// Deletes the file and the entry together, so a caller that goes on through the list must read the
// neighbour first. The key's slot stays taken even when its last entry goes.
void TFileCacheStore::Remove(TCacheEntry* entry) {
  DeleteFileA(CachedFile(entry->number).c_str());
  currentSize -= entry->size;
  if (entry->newer)
    entry->newer->older = entry->older;
  else
    newest = entry->older;
  if (entry->older)
    entry->older->newer = entry->newer;
  else
    oldest = entry->newer;
  --entryCount;
  delete entry;
}

void TFileCacheStore::ClearLocked() {
  for (int i = 0; i < slotCount; ++i) {
    free(keys[i]);
    keys[i] = nullptr;
  }
  while (oldest) Remove(oldest);
  currentSize = 0;
  entryCount = 0;
}

HRESULT TFileCacheStore::ClearAll() {
  TMutexHold hold(mutex);
  ClearLocked();
  return S_OK;
}

HRESULT TFileCacheStore::Clear(const char* key) {
  TMutexHold hold(mutex);
  // An empty key stands for all keys.
  if (!*key) {
    ClearLocked();
    return S_OK;
  }
  int index = Fits(key, kCacheKeySlot) ? FindKey(key) : -1;
  if (index < 0) return S_FALSE;
  free(keys[index]);
  keys[index] = nullptr;
  // Every entry of the freed slot has to go in this same call: AddKey may give the slot to another
  // key, which would then find the entries left behind.
  for (TCacheEntry* entry = newest; entry;) {
    TCacheEntry* older = entry->older;
    if (entry->keyIndex == index) Remove(entry);
    entry = older;
  }
  return S_OK;
}

HRESULT TFileCacheStore::CopyToCache(const char* key, const char* name, const char* file, DWORD size) {
  TMutexHold hold(mutex);
  if (!Fits(key, kCacheKeySlot) || !Fits(name, kCacheNameField)) return S_FALSE;
  // The room is made for what the copy takes on disk: a client's size that
  // differs from its file would let the folder grow past the maximum.
  DWORD actual = 0;
  if (FileSize(file, actual)) size = actual;
  // With a maximum of 524288 a file of 262144 bytes is accepted and one of 300000 refused before
  // anything is given up. The loop then drops the oldest entries until the new one fits: a new
  // file of 200000 needs the total down to 324288.
  if (size > maxSize / 2) return S_FALSE;
  while (oldest && currentSize + size > maxSize) Remove(oldest);
  int index = FindKey(key);
  if (index < 0) index = AddKey(key);
  if (index < 0) return S_FALSE;
  std::string cached = CachedFile(nextNumber);
  // The copy overwrites a file that already has this name. The number moves on only after success,
  // so a failed copy's number is used again, while removing an entry does not give its number
  // back.
  if (!CopyFileA(file, cached.c_str(), FALSE)) {
    DeleteFileA(cached.c_str());  // no half copy left under the number
    return S_FALSE;
  }
  TCacheEntry* entry = new TCacheEntry();
  entry->number = nextNumber;
  entry->keyIndex = index;
  entry->size = size;
  lstrcpynA(entry->name, name, sizeof entry->name);
  entry->older = newest;
  entry->newer = nullptr;
  if (newest)
    newest->newer = entry;
  else
    oldest = entry;
  newest = entry;
  currentSize += size;
  ++nextNumber;
  ++entryCount;
  return S_OK;
}

HRESULT TFileCacheStore::CopyFromCache(const char* key, const char* name, const char* file) {
  TMutexHold hold(mutex);
  TCacheEntry* entry = FindEntry(key, name);
  if (!entry) return S_FALSE;
  // The mutex is held during the copy, so no other call can remove the cached file meanwhile. An
  // existing target is overwritten.
  return CopyFileA(CachedFile(entry->number).c_str(), file, FALSE) ? S_OK : S_FALSE;
}

HRESULT TFileCacheStore::GetFromCache(const char* key, const char* name, std::string& path) {
  TMutexHold hold(mutex);
  TCacheEntry* entry = FindEntry(key, name);
  if (!entry) return S_FALSE;
  // Only the path is handed out: a later Clear, or a copy that needs room, may delete the file
  // behind it.
  path = CachedFile(entry->number);
  return S_OK;
}

void TFileCacheStore::GetInfo(std::string& dir, DWORD& max, DWORD& current) const {
  dir = directory;
  if (dir.size() > 3 && dir[dir.size() - 1] == '\\') dir.erase(dir.size() - 1);
  max = maxSize;
  current = currentSize;
}
