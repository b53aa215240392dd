// The list of drivers built over the library's folder: only modules that
// report the interface version and lack the refusal flag are listed.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "drvlist.h"

namespace {

TEST(DriverList, ListsUsableDriversOnly) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  folder = folder.substr(0, folder.find_last_of('\\') + 1);
  TLibList list;
  list.Build(folder);
  std::set<std::string> names;
  for (TLibEntry* entry = list.First(); entry; entry = list.Next()) {
    std::string file = entry->path;
    names.insert(file.substr(file.find_last_of('\\') + 1));
    EXPECT_TRUE(entry->present);
    EXPECT_TRUE(entry->written.dwHighDateTime || entry->written.dwLowDateTime);
  }
  EXPECT_TRUE(names.count("bltest.brs"));
  // blpartial reports itself correctly: listing only asks its information.
  EXPECT_TRUE(names.count("blpartial.brs"));
  EXPECT_FALSE(names.count("blbadver.brs"));
  EXPECT_FALSE(names.count("blrefused.brs"));
  EXPECT_TRUE(names.count("leafview.brs"));
  EXPECT_TRUE(names.count("quillonlcl.brs"));
  TLibEntry* found = list.Find((folder + "BLTEST.BRS").c_str());
  ASSERT_TRUE(found) << "found ignoring case";
  EXPECT_EQ("Test driver bltest", found->name);
  EXPECT_FALSE(list.Find((folder + "blbadver.brs").c_str()));
}

}  // namespace
