// The file cache's store: cached copies of clients' files under (key, name),
// kept in one folder as numbered files, the oldest given up first when room
// is needed. One store serves every object of the server process.
#pragma once

#include "company.h"

#include <windows.h>

#include <string>

// The settings' place under the current user: subkeys whose default values
// hold the cache folder and the maximum size in KB.
#define FILECACHE_SETTINGS_KEY ORVEL_KIT_KEY "\\QuillonRemote"

// A key is kept in a slot of this size with its terminator, a name in a
// field of this size: longer ones are refused, never cut short (a cut key
// would find another client's file).
const size_t kCacheKeySlot = 256;
const size_t kCacheNameField = 260;
const DWORD kCacheDefaultSize = 1024 * 1024;
const DWORD kCacheMinKB = 16;
const DWORD kCacheMaxKB = 2048;

// The folder of the cache, ending in a backslash: "CacheLocation" when it
// names an existing folder, else fallback (the server program's folder).
std::string ReadCacheDirectory(const std::string& fallback);
// The maximum size in bytes: "CacheSize" in KB when it lies in 16..2048.
DWORD ReadCacheMaxSize();

struct TCacheEntry {
  DWORD number;
  int keyIndex;
  DWORD size;
  char name[kCacheNameField];
  TCacheEntry* older;
  TCacheEntry* newer;
};

class TFileCacheStore {
 public:
  // directory ends in a backslash.
  TFileCacheStore(const std::string& directory, DWORD maxSize);
  // Deletes every cached file.
  ~TFileCacheStore();

  // Null texts are the caller's E_POINTER; these answer S_OK or S_FALSE.
  HRESULT ClearAll();
  HRESULT Clear(const char* key);
  HRESULT CopyToCache(const char* key, const char* name, const char* file, DWORD size);
  HRESULT CopyFromCache(const char* key, const char* name, const char* file);
  HRESULT GetFromCache(const char* key, const char* name, std::string& path);
  // The folder without its trailing backslash (unless a root).
  void GetInfo(std::string& directory, DWORD& maxSize, DWORD& currentSize) const;

  int EntryCount() const { return entryCount; }
  std::string CachedFile(DWORD number) const;

 private:
  TFileCacheStore(const TFileCacheStore&) = delete;
  TFileCacheStore& operator=(const TFileCacheStore&) = delete;
  int FindKey(const char* key) const;
  TCacheEntry* FindEntry(const char* key, const char* name) const;
  int AddKey(const char* key);
  void Remove(TCacheEntry* entry);
  void ClearLocked();

  char** keys;
  int slotCount;
  TCacheEntry* newest;
  TCacheEntry* oldest;
  DWORD nextNumber;
  char directory[MAX_PATH];
  DWORD currentSize;
  DWORD maxSize;
  int entryCount;
  HANDLE mutex;
};
