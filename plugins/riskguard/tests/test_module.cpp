// riskguard.dll as the host first meets it: its information record, the
// host name it answers to, and its version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "plrecords.h"

namespace {

typedef int(WINAPI* GetInfoProc)(PLInfo*, const char*);

TEST(RiskGuardModule, TellsItsInformationToTellarcOnly) {
  HMODULE module = LoadLibraryA("riskguard.dll");
  ASSERT_NE(nullptr, module);
  GetInfoProc getInfo = (GetInfoProc)GetProcAddress(module, "PLGetInfo");
  ASSERT_NE(nullptr, getInfo);
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  EXPECT_EQ(0, getInfo(&info, "Other"));
  ASSERT_EQ(1, getInfo(&info, "Tellarc"));
  EXPECT_STREQ("Dangerous commands plug-in", info.name);
  EXPECT_EQ(1280u, info.apiVersion);
  EXPECT_EQ(512u, info.version);
  EXPECT_EQ(0u, info.flags);
  EXPECT_STREQ("", info.copyright);
  EXPECT_STREQ("Dangerous commands=riskguard.hlp", info.help);
  // The host takes only a module tagged as a plug-in.
  char path[MAX_PATH];
  ASSERT_TRUE(GetModuleFileNameA(module, path, sizeof path));
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_NE(0u, size);
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &data[0]));
  char* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\040904E4\\InternalName", (void**)&value, &length));
  EXPECT_STREQ("QV500PLUGIN", value);
  FreeLibrary(module);
}

}  // namespace
