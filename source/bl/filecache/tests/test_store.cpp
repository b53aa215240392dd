// The file cache's store on real files: the room rules with eviction
// oldest first, key and name lookups, clearing, the file numbering, the
// refused long keys and names, and the settings read from the registry.
#include <gtest/gtest.h>

#include <string>

#include "cachetest.h"
#include "filestore.h"
#include "pxtest_dir.h"
#include "regutil.h"

namespace {

// Runs the file cache store on real files in a fresh test folder and checks both its answers and
// the files it leaves on disk. Each test builds its own store on the cache subfolder, feeds it
// source files written beside that subfolder, and reads back the entry count, the byte total or a
// cached file's path. The expected paths rest on the numbering, which gives the first successful
// copy of a store number 0 and the next number 1. A derived fixture adds registry values for the
// two functions that read the cache's size and folder, and removes them again after each test.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("filestore");
    ASSERT_FALSE(folder.empty());
    // The closing backslash is part of the value, because the tests append file names such as
    // 00000000.cache straight to it and hand it to the store in this form.
    cache = folder + "\\cache\\";
    ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
  }
  void TearDown() override { TFullDisk::RemoveTree(folder); }
  // The file lies in the test folder and not in the cache folder, so it is not mistaken for a
  // cached copy. A different fill letter lets a test tell by content which source a copy came
  // from.
  std::string Source(const char* name, DWORD size, char fill = 'x') {
    return WriteSourceFile(folder, name, size, fill);
  }
  // GetInfo hands back three values at once. This keeps the byte total and drops the folder and
  // the limit.
  DWORD Current(TFileCacheStore& store) {
    std::string dir;
    DWORD max = 0, current = 0;
    store.GetInfo(dir, max, current);
    return current;
  }
  std::string folder, cache;
};

// The border lies at 524288 bytes: a file of exactly that size goes in and one byte more is
// refused with S_FALSE. An empty file is accepted too and counts as an entry of 0 bytes. Each row
// has a new store, so the count and the total belong to that row alone.
TEST_F(Store, AFileOverHalfTheCacheIsRefused) {
  struct {
    DWORD size;
    HRESULT expected;
  } rows[] = {{600000, S_FALSE}, {524289, S_FALSE}, {524288, S_OK}, {500000, S_OK}, {0, S_OK}};
  for (auto& row : rows) {
    TFileCacheStore store(cache, kCacheDefaultSize);
    std::string file = Source("doc.bin", row.size);
    EXPECT_EQ(row.expected, store.CopyToCache("k", "doc", file.c_str(), row.size)) << row.size;
    EXPECT_EQ(row.expected == S_OK ? 1 : 0, store.EntryCount()) << row.size;
    EXPECT_EQ(row.expected == S_OK ? row.size : 0u, Current(store)) << row.size;
  }
}

// Three files of 400000 bytes make 1200000, more than the cache holds, so the third copy pushes
// out "a", the first one in. The 800000 bytes of "b" and "c" remain.
TEST_F(Store, TheOldestGoesFirstWhenRoomIsNeeded) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  const char* names[] = {"a", "b", "c"};
  for (const char* name : names) {
    std::string file = Source(name, 400000, name[0]);
    ASSERT_EQ(S_OK, store.CopyToCache("key", name, file.c_str(), 400000)) << name;
  }
  std::string path;
  EXPECT_EQ(S_FALSE, store.GetFromCache("key", "a", path));
  // Eviction has to remove the file itself as well as the entry, or the folder would outgrow the
  // counted total.
  EXPECT_FALSE(FileExists(store.CachedFile(0)));
  EXPECT_EQ(S_OK, store.GetFromCache("key", "b", path));
  EXPECT_EQ(store.CachedFile(1), path);
  EXPECT_EQ(S_OK, store.GetFromCache("key", "c", path));
  EXPECT_EQ(std::string(400000, 'c'), ReadFileBytes(path));
  EXPECT_EQ(2, store.EntryCount());
  EXPECT_EQ(800000u, Current(store));
}

// Numbers 0 and 1 are used up before ClearAll, so the next copy must be 00000002 although the
// cache is empty again. A path given out earlier therefore does not come to name a different
// document.
TEST_F(Store, FilesAreNumberedOnAndTheNumberingGoesOnAfterClearAll) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string file = Source("doc.txt", 10);
  ASSERT_EQ(S_OK, store.CopyToCache("k", "one", file.c_str(), 10));
  ASSERT_EQ(S_OK, store.CopyToCache("k", "two", file.c_str(), 10));
  EXPECT_TRUE(FileExists(cache + "00000000.cache"));
  EXPECT_TRUE(FileExists(cache + "00000001.cache"));
  EXPECT_EQ(S_OK, store.ClearAll());
  EXPECT_FALSE(FileExists(cache + "00000000.cache"));
  EXPECT_FALSE(FileExists(cache + "00000001.cache"));
  EXPECT_EQ(0u, Current(store));
  ASSERT_EQ(S_OK, store.CopyToCache("k", "one", file.c_str(), 10));
  std::string path;
  ASSERT_EQ(S_OK, store.GetFromCache("k", "one", path));
  EXPECT_EQ(cache + "00000002.cache", path);
  // Sixteen and more: eight lower-case hexadecimal digits.
  for (int i = 3; i <= 26; ++i) ASSERT_EQ(S_OK, store.CopyToCache("k", "n", file.c_str(), 10));
  // The loop uses numbers 3 to 26, and 26 is 1a in hexadecimal. A decimal or upper-case name would
  // fail here.
  EXPECT_TRUE(FileExists(cache + "0000001a.cache"));
}

// The three copies get numbers 0, 1 and 2, and key "first" owns 0 and 2. Clearing it takes the
// entries on both sides of the one kept, which tries the links between entries as well as the
// answer: S_OK when the key had entries, S_FALSE when it had none.
TEST_F(Store, ClearAnswersWhetherTheKeyWasThere) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string file = Source("doc.txt", 100);
  ASSERT_EQ(S_OK, store.CopyToCache("first", "a", file.c_str(), 100));
  ASSERT_EQ(S_OK, store.CopyToCache("second", "a", file.c_str(), 100));
  ASSERT_EQ(S_OK, store.CopyToCache("first", "b", file.c_str(), 100));
  EXPECT_EQ(S_FALSE, store.Clear("missing"));
  EXPECT_EQ(3, store.EntryCount());
  EXPECT_EQ(S_OK, store.Clear("first"));
  EXPECT_EQ(S_FALSE, store.Clear("first"));
  EXPECT_EQ(1, store.EntryCount());
  EXPECT_EQ(100u, Current(store));
  EXPECT_FALSE(FileExists(store.CachedFile(0)));
  EXPECT_FALSE(FileExists(store.CachedFile(2)));
  std::string path;
  EXPECT_EQ(S_OK, store.GetFromCache("second", "a", path));
  // The list stays linked right: more entries, then eviction, still work.
  ASSERT_EQ(S_OK, store.CopyToCache("third", "a", file.c_str(), 100));
  EXPECT_EQ(S_OK, store.Clear("second"));
  EXPECT_EQ(S_OK, store.GetFromCache("third", "a", path));
  // An empty key clears everything.
  EXPECT_EQ(S_OK, store.Clear(""));
  EXPECT_EQ(0, store.EntryCount());
  EXPECT_EQ(0u, Current(store));
  EXPECT_EQ(S_FALSE, store.GetFromCache("third", "a", path));
  // Clearing everything answers S_OK even on an empty cache, unlike clearing a named key that has
  // no entries.
  EXPECT_EQ(S_OK, store.Clear(""));
}

// A second copy under the same key and name does not replace the first. Both stay as entries and
// both take up room, and a lookup finds the later one, here the 60 bytes of 'n'.
TEST_F(Store, TheSameKeyAndNameTwiceFindTheNewerCopy) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string older = Source("old.txt", 50, 'o'), newer = Source("new.txt", 60, 'n');
  ASSERT_EQ(S_OK, store.CopyToCache("k", "doc", older.c_str(), 50));
  ASSERT_EQ(S_OK, store.CopyToCache("k", "doc", newer.c_str(), 60));
  EXPECT_EQ(2, store.EntryCount());
  std::string target = folder + "\\out.txt";
  ASSERT_EQ(S_OK, store.CopyFromCache("k", "doc", target.c_str()));
  EXPECT_EQ(std::string(60, 'n'), ReadFileBytes(target));
  // Names are compared with case, keys byte for byte.
  EXPECT_EQ(S_FALSE, store.CopyFromCache("k", "DOC", target.c_str()));
  EXPECT_EQ(S_FALSE, store.CopyFromCache("K", "doc", target.c_str()));
}

// The limit of 100000 holds two files of 40000 but not three, since 120000 would be needed. The
// third copy therefore makes room before it finds that its source is missing, and that room stays
// free after the failure.
TEST_F(Store, FailedCopiesChangeNothingButTheRoomMade) {
  TFileCacheStore store(cache, 100000);
  std::string file = Source("doc.txt", 40000);
  ASSERT_EQ(S_OK, store.CopyToCache("k", "a", file.c_str(), 40000));
  ASSERT_EQ(S_OK, store.CopyToCache("k", "b", file.c_str(), 40000));
  std::string missing = folder + "\\missing.txt";
  EXPECT_EQ(S_FALSE, store.CopyToCache("k", "c", missing.c_str(), 40000));
  // Room for 40000 was made: the oldest went; the number was not used.
  EXPECT_EQ(1, store.EntryCount());
  EXPECT_FALSE(FileExists(store.CachedFile(2)));
  ASSERT_EQ(S_OK, store.CopyToCache("k", "c", file.c_str(), 40000));
  std::string path;
  ASSERT_EQ(S_OK, store.GetFromCache("k", "c", path));
  // The failed copy left number 2 unused, so the next successful one takes it. "b" and "c"
  // together make 80000, so nothing more is evicted.
  EXPECT_EQ(store.CachedFile(2), path);
  // A destination that cannot be written.
  EXPECT_EQ(S_FALSE, store.CopyFromCache("k", "c", (folder + "\\no\\such\\out.txt").c_str()));
  EXPECT_EQ(S_FALSE, store.CopyFromCache("k", "zz", (folder + "\\out.txt").c_str()));
  // A lookup that finds no entry must not leave an empty target file behind.
  EXPECT_FALSE(FileExists(folder + "\\out.txt"));
}

// The slot holds 255 bytes and the terminator, the name field 259: longer
// texts are refused rather than cut, so they never meet another's entry.
TEST_F(Store, KeysAndNamesPastTheirFieldsAreRefused) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string file = Source("doc.txt", 10);
  struct {
    size_t keyLength, nameLength;
    HRESULT expected;
  } rows[] = {{255, 10, S_OK}, {256, 10, S_FALSE}, {10, 259, S_OK}, {10, 260, S_FALSE}, {1000, 1000, S_FALSE}};
  // The rows share one store, so the entries accepted earlier are still there when the longer
  // texts are looked up. A cut key of 256 letters would equal the stored one of 255 and wrongly
  // find it.
  for (auto& row : rows) {
    std::string key(row.keyLength, 'k'), name(row.nameLength, 'n');
    EXPECT_EQ(row.expected, store.CopyToCache(key.c_str(), name.c_str(), file.c_str(), 10)) << row.keyLength
                                                                                           << "/" << row.nameLength;
    std::string path;
    EXPECT_EQ(row.expected, store.GetFromCache(key.c_str(), name.c_str(), path)) << row.keyLength;
  }
  // Cut to 255 letters, this key would match the stored one and clear it. The next line proves
  // that the stored key was left alone.
  EXPECT_EQ(S_FALSE, store.Clear(std::string(300, 'k').c_str()));
  EXPECT_EQ(S_OK, store.Clear(std::string(255, 'k').c_str()));
}

// The room is kept for the bytes on disk, whatever size the client names.
TEST_F(Store, TheSizeCountedIsTheFilesOwn) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string big = Source("big.bin", 600000), small = Source("small.bin", 1000);
  EXPECT_EQ(S_FALSE, store.CopyToCache("k", "big", big.c_str(), 10));
  EXPECT_EQ(S_OK, store.CopyToCache("k", "small", small.c_str(), 900000));
  EXPECT_EQ(1000u, Current(store));
}

TEST_F(Store, TheKeyTableGrowsPastSixteen) {
  TFileCacheStore store(cache, kCacheDefaultSize);
  std::string file = Source("doc.txt", 10);
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(S_OK, store.CopyToCache(("key" + std::to_string(i)).c_str(), "d", file.c_str(), 10)) << i;
  for (int i = 0; i < 40; ++i) {
    std::string path;
    ASSERT_EQ(S_OK, store.GetFromCache(("key" + std::to_string(i)).c_str(), "d", path)) << i;
    // Each key is new and gets one file, so key number i must still lead to file number i after
    // the table has grown. A mix-up while the slots were moved would show as a wrong path.
    EXPECT_EQ(store.CachedFile((DWORD)i), path) << i;
  }
  // A freed slot is taken again by the next new key.
  ASSERT_EQ(S_OK, store.Clear("key3"));
  ASSERT_EQ(S_OK, store.CopyToCache("fresh", "d", file.c_str(), 10));
  std::string path;
  EXPECT_EQ(S_OK, store.GetFromCache("fresh", "d", path));
  // The last key is looked up again to show that reusing a slot in the middle does not hide the
  // keys behind it.
  EXPECT_EQ(S_OK, store.GetFromCache("key39", "d", path));
}

// The inner block ends the store's life, so the checks after it see what its destructor did to the
// files.
TEST_F(Store, TheStoreDeletesItsFilesAtItsEnd) {
  std::string file = Source("doc.txt", 10), left = cache + "0000abcd.cache";
  // A file of an earlier run is ignored, neither used nor deleted.
  ASSERT_TRUE(CopyFileA(file.c_str(), left.c_str(), FALSE));
  {
    TFileCacheStore store(cache, kCacheDefaultSize);
    ASSERT_EQ(S_OK, store.CopyToCache("k", "a", file.c_str(), 10));
    ASSERT_EQ(S_OK, store.CopyToCache("k", "b", file.c_str(), 10));
    EXPECT_TRUE(FileExists(cache + "00000001.cache"));
  }
  EXPECT_FALSE(FileExists(cache + "00000000.cache"));
  EXPECT_FALSE(FileExists(cache + "00000001.cache"));
  EXPECT_TRUE(FileExists(left));
}

// The root "C:\" keeps its backslash, because "C:" alone would mean the current folder of that
// drive. The total starts at 7 so that the expected 0 proves GetInfo has written it.
TEST_F(Store, InfoGivesTheFolderWithoutItsBackslash) {
  struct {
    const char* directory;
    const char* expected;
  } rows[] = {{"C:\\", "C:\\"}, {"C:\\cache\\", "C:\\cache"}};
  for (auto& row : rows) {
    TFileCacheStore store(row.directory, 524288);
    std::string dir;
    DWORD max = 0, current = 7;
    store.GetInfo(dir, max, current);
    EXPECT_EQ(row.expected, dir) << row.directory;
    EXPECT_EQ(524288u, max);
    EXPECT_EQ(0u, current);
  }
}

// These tests write below HKEY_CURRENT_USER, so the key is removed after each one. A value left
// behind would change what the next test reads.
class Settings : public Store {
 protected:
  void TearDown() override {
    RegDeleteKeyPath(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY);
    Store::TearDown();
  }
  // A null value deletes the setting's key and an empty string writes an empty value, so a test
  // can tell an absent setting from an empty one.
  void Set(const char* subkey, const char* value) {
    std::string key = std::string(FILECACHE_SETTINGS_KEY "\\") + subkey;
    if (value)
      ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, value, REG_SZ));
    else
      RegDeleteKeyPath(HKEY_CURRENT_USER, key.c_str());
  }
};

// The value counts kilobytes: "512" gives 512 * 1024 = 524288. Both ends belong to the range, so
// "16" and "2048" are used while "15" and "2049" fall back to 1048576, as do text that is no
// number and negative values.
TEST_F(Settings, CacheSizeIsUsedOnlyBetween16And2048KB) {
  struct {
    const char* value;
    DWORD expected;
  } rows[] = {{nullptr, 1048576}, {"", 1048576},     {"8", 1048576},     {"4096", 1048576}, {"512", 524288},
              {"16", 16384},      {"2048", 2097152}, {"15", 1048576},    {"2049", 1048576}, {"abc", 1048576},
              {"-512", 1048576},  {"64", 65536}};
  for (auto& row : rows) {
    Set("CacheSize", row.value);
    EXPECT_EQ(row.expected, ReadCacheMaxSize()) << (row.value ? row.value : "(absent)");
  }
}

// A folder given without its closing backslash gets one, so the result can be joined with a file
// name. A missing folder or an empty value gives the caller's fallback unchanged.
TEST_F(Settings, CacheLocationMustNameAnExistingFolder) {
  std::string bare = cache.substr(0, cache.size() - 1);
  struct {
    std::string value;
    std::string expected;
  } rows[] = {{cache, cache}, {bare, cache}, {folder + "\\absent\\", "X:\\fallback\\"}, {"", "X:\\fallback\\"},
              {"C:\\", "C:\\"}};
  for (auto& row : rows) {
    Set("CacheLocation", row.value.c_str());
    EXPECT_EQ(row.expected, ReadCacheDirectory("X:\\fallback\\")) << row.value;
  }
  Set("CacheLocation", nullptr);
  EXPECT_EQ("X:\\fallback\\", ReadCacheDirectory("X:\\fallback\\"));
}

}  // namespace
