// Per-user state files in a shared channel directory and the module's
// other registry settings. The directory code is compiled in, since the
// channel dialogs reach it from inside the module.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// Defined ahead of the two includes below, so that pxtest_dir.h and the compiled-in ncdirs.cpp are
// both read with it in force.
#define CFGVAULT_BUILD 1
#include "pxtest_dir.h"
#include "ncdirs.cpp"

HMODULE g_ncModule;

namespace {

// Holds the tests' registry mutex; puts back the values it touches.
class UserSettings : public ::testing::Test {
 protected:
  // The mutex is checked before the first Save, since the values below belong to the whole user
  // account. The folder is named but not created here; Touch in the first test needs it to exist
  // by then, because CreateFileA makes no directories.
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    Save(chnFiles, ORVEL_KIT_KEY "\\ChnFiles", 0);
    Save(userTag, ORVEL_KIT_KEY "\\UserTag", 0);
    Save(multiple, ORVEL_KIT_KEY, "MultipleChannelInstances");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "pxtest-usertag-" + std::to_string(GetCurrentProcessId());
    RegWriteValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\ChnFiles", 0, folder.c_str(), REG_SZ);
  }
  void TearDown() override {
    Restore(chnFiles, ORVEL_KIT_KEY "\\ChnFiles", 0);
    Restore(userTag, ORVEL_KIT_KEY "\\UserTag", 0);
    Restore(multiple, ORVEL_KIT_KEY, "MultipleChannelInstances");
    // RemoveDirectoryA removes only an empty folder, so the tag files go first. Tags 0 to 3 reach
    // beyond the 0 and 1 that the first test expects.
    for (int n = 0; n < 4; ++n) DeleteFileA((folder + "\\ListD" + std::to_string(n) + ".cnf").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  struct Saved {
    bool existed = false;
    DWORD type = 0;
    BYTE data[2048];
    DWORD bytes = 0;
  };
  // saved.bytes goes in as the buffer's capacity and comes back as the value's length. If the key
  // cannot be opened, existed stays false and Restore deletes the value instead of writing it. A
  // null name stands for the key's default value.
  static void Save(Saved& saved, const char* key, const char* name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return;
    saved.bytes = sizeof saved.data;
    saved.existed = RegQueryValueExA(h, name, 0, &saved.type, saved.data, &saved.bytes) == ERROR_SUCCESS;
    RegCloseKey(h);
  }
  static void Restore(const Saved& saved, const char* key, const char* name) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0) != ERROR_SUCCESS) return;
    if (saved.existed)
      RegSetValueExA(h, name, 0, saved.type, saved.data, saved.bytes);
    else
      RegDeleteValueA(h, name);
    RegCloseKey(h);
  }
  static void Touch(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    ASSERT_TRUE(h != INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
  }

  TTestLock lock{"pxtest-nc-registry"};
  Saved chnFiles, userTag, multiple;
  std::string folder;
};

TEST_F(UserSettings, UsersOfASharedDirectoryGetTheirOwnTags) {
  RegDeleteValueAt(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\UserTag", 0);
  char path[MAX_PATH];
  int created = -1;
  ASSERT_TRUE(NCUserTagFileName("ListD", path, sizeof path, &created));
  EXPECT_EQ(folder + "\\ListD0.cnf", path) << "the first user";
  EXPECT_EQ(1, created);
  // Puts ListD0.cnf on disk, as the first user would. With that file present and the stored tag
  // deleted, the third call below must pass over 0, return ListD1.cnf and store "1".
  Touch(path);

  // The same user again: the stored tag, nothing created.
  ASSERT_TRUE(NCUserTagFileName("ListD", path, sizeof path, &created));
  EXPECT_EQ(folder + "\\ListD0.cnf", path);
  EXPECT_EQ(0, created);

  // Another user of the directory, who has no tag yet.
  RegDeleteValueAt(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\UserTag", 0);
  ASSERT_TRUE(NCUserTagFileName("ListD", path, sizeof path, &created));
  EXPECT_EQ(folder + "\\ListD1.cnf", path) << "the second user";
  EXPECT_EQ(1, created);
  char tag[16] = "";
  RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\UserTag", 0, tag, sizeof tag);
  EXPECT_STREQ("1", tag);

  char small[8];
  EXPECT_FALSE(NCUserTagFileName("ListD", small, sizeof small, &created)) << "a path that does not fit";
}

TEST_F(UserSettings, MultipleInstancesFlag) {
  struct Case {
    const char* value;  // null: absent
    bool expected;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"7", true}};
  // The value is handed over as text even for a REG_DWORD. The "7" row checks that a number other
  // than 1 also counts as set.
  for (const Case& c : cases) {
    if (c.value)
      RegWriteValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY, "MultipleChannelInstances", c.value, REG_DWORD);
    else
      RegDeleteValueAt(HKEY_CURRENT_USER, ORVEL_KIT_KEY, "MultipleChannelInstances");
    EXPECT_EQ(c.expected, NCMultipleInstancesAllowed()) << "value " << (c.value ? c.value : "absent");
  }
}

}  // namespace
