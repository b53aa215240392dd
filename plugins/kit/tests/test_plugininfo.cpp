// The plug-ins as the host first meets them: the information record of
// each, the host name it answers to, and the version resource that marks
// it as a plug-in.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "plrecords.h"

namespace {

typedef int(WINAPI* GetInfoProc)(PLInfo*, const char*);

TEST(PluginInformation, EachTellsItsOwnToTellarcOnly) {
  struct Case {
    const char* module;
    const char* name;
    DWORD version;
    const char* help;
  } cases[] = {
      {"liveprint.dll", "Active printout plug-in", 512, "Active Printouts=liveprint.hlp"},
      {"errbook.dll", "Error log plug-in", 256, "Error log plug-in=errbook.hlp"},
  };
  for (const Case& c : cases) {
    HMODULE module = LoadLibraryA(c.module);
    ASSERT_NE(nullptr, module) << c.module;
    GetInfoProc getInfo = (GetInfoProc)GetProcAddress(module, "PLGetInfo");
    ASSERT_NE(nullptr, getInfo) << c.module;
    PLInfo info;
    memset(&info, 0x55, sizeof info);
    info.size = sizeof info;
    EXPECT_EQ(0, getInfo(&info, "Other")) << c.module;
    ASSERT_EQ(1, getInfo(&info, "Tellarc")) << c.module;
    EXPECT_STREQ(c.name, info.name);
    EXPECT_EQ(1280u, info.apiVersion) << c.module;
    EXPECT_EQ(c.version, info.version) << c.module;
    // The record is zeroed before it is filled.
    EXPECT_EQ(0u, info.flags) << c.module;
    EXPECT_EQ(0u, info.zero) << c.module;
    EXPECT_STREQ("", info.copyright) << c.module;
    EXPECT_STREQ(c.help, info.help);
    char path[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameA(module, path, sizeof path));
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_NE(0u, size) << c.module;
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &data[0]));
    char* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\040904E4\\InternalName", (void**)&value, &length));
    EXPECT_STREQ("QV500PLUGIN", value) << c.module;
    FreeLibrary(module);
  }
}

}  // namespace
