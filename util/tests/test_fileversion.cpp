// The version reader: the parts and the text of a system file's version
// agree, a file without a version resource answers false and an empty
// text, and a string block that is not there is empty.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "fileversion.h"

namespace {

std::string SystemFile(const char* name) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  return std::string(system) + "\\" + name;
}

TEST(FileVersion, PartsTextAndStrings) {
  struct Case {
    std::string path;
    bool hasVersion;
  } cases[] = {
      {SystemFile("kernel32.dll"), true},
      {SystemFile("user32.dll"), true},
      {"", false},
      {"C:\\no\\such\\file.dll", false},
  };
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  for (const Case& c : cases) {
    WORD parts[4] = {};
    char text[64] = "x";
    EXPECT_EQ(c.hasVersion, GetFileVersionParts(c.path.c_str(), parts) != FALSE) << c.path;
    EXPECT_EQ(c.hasVersion, GetFileVersionText(c.path.c_str(), text) != FALSE) << c.path;
    char expected[64] = "";
    if (c.hasVersion) snprintf(expected, sizeof expected, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    EXPECT_STREQ(expected, text) << c.path;
    char value[64] = "x";
    EXPECT_FALSE(GetFileVersionString(c.path.c_str(), "0000FFFF", "NoSuchName", value, sizeof value)) << c.path;
    EXPECT_STREQ("", value);
  }
  // The test program has no version resource.
  WORD parts[4];
  char text[64] = "x";
  EXPECT_FALSE(GetFileVersionParts(self, parts));
  EXPECT_FALSE(GetFileVersionText(self, text));
  EXPECT_STREQ("", text);
  EXPECT_FALSE(GetFileVersionText(self, nullptr));
}

}  // namespace
