// The local directory repository's search: channel files of a real folder
// tree found by the beginning of their names, match by match. The search
// is compiled in.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "direntry.cpp"
#include "dirsearch.cpp"
#include "nctest_files.h"

namespace {

// root: a.chn "ABC one", b.chn "xyz", junk.txt; sub1: c.chn "abd two";
// sub1\deep: d.chn "ab three"; sub.ext (skipped): e.chn "ab hidden".
std::string MakeTree() {
  std::string root = NewFolder("ncdirsearch");
  CreateDirectoryA((root + "\\sub1").c_str(), 0);
  CreateDirectoryA((root + "\\sub1\\deep").c_str(), 0);
  CreateDirectoryA((root + "\\sub.ext").c_str(), 0);
  bool ok = WriteChannelFile(root + "\\a.chn", "ABC one") && WriteChannelFile(root + "\\b.chn", "xyz") &&
            WriteBytes(root + "\\junk.txt", "not a channel file") &&
            WriteChannelFile(root + "\\sub1\\c.chn", "abd two") &&
            WriteChannelFile(root + "\\sub1\\deep\\d.chn", "ab three") &&
            WriteChannelFile(root + "\\sub.ext\\e.chn", "ab hidden");
  return ok ? root : std::string();
}

std::string PathText(const TDirEntry* entry) {
  char text[1024];
  TAttribute::ListToText(entry->path, text, sizeof text);
  return text;
}

}  // namespace

TEST(DirSearch, FindsMatchesInTreeOrder) {
  std::string root = MakeTree();
  ASSERT_FALSE(root.empty());
  struct Case {
    const char* name;
    int scope;
    int index;
    int found;
    int indexAfter;
    const char* path;  // "" when not found
    int folders;
  } cases[] = {
      {"ab", 2, 0, 1, 0, "file=ABC one", 0},
      {"ab", 2, 1, 1, 1, "file=abd two,subdir=sub1", 1},
      {"ab", 2, 2, 1, 2, "file=ab three,subdir=deep,subdir=sub1", 2},
      {"ab", 2, 5, 0, 2, "", 0},       // three matches seen
      {"ab", 1, 1, 0, 0, "", 0},       // one level: only the root's
      {"AB", 0, 0, 1, 0, "file=ABC one", 0},
      {"", 2, 3, 1, 3, "file=ab three,subdir=deep,subdir=sub1", 2},
      {nullptr, 2, 1, 1, 1, "file=xyz", 0},
      {"abc one plus", 2, 0, 0, 0, "", 0},
      {"X", 2, 0, 1, 0, "file=xyz", 0},
      {"ab hidden", 2, 0, 0, 0, "", 0},  // folders with an extension are not searched
  };
  for (const Case& c : cases) {
    std::string row = std::string(c.name ? c.name : "(none)") + " scope " + std::to_string(c.scope) + " index " +
                      std::to_string(c.index);
    int index = c.index;
    TDirEntry* entry = nullptr;
    EXPECT_EQ(c.found, SearchChannelFiles(root.c_str(), c.name, c.scope, index, entry)) << row;
    EXPECT_EQ(c.indexAfter, index) << row;
    if (!c.found) {
      EXPECT_TRUE(entry == nullptr) << row;
      continue;
    }
    ASSERT_TRUE(entry != nullptr) << row;
    EXPECT_EQ(c.path, PathText(entry)) << row;
    EXPECT_EQ(c.folders, entry->CountFolders()) << row;
    EXPECT_TRUE(entry->attributes == nullptr) << row;
    entry->Free();
    delete entry;
  }
}

TEST(DirSearch, MissingFolderFindsNothing) {
  std::string root = NewFolder("ncdirsearch_none");
  for (std::string folder : {root + "\\absent", root, std::string()}) {
    int index = 1;
    TDirEntry* entry = nullptr;
    EXPECT_EQ(0, SearchChannelFiles(folder.c_str(), "a", 2, index, entry)) << folder;
    EXPECT_EQ(1, index) << folder;
    EXPECT_TRUE(entry == nullptr) << folder;
  }
}
