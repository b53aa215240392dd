// The session library stand-in itself: its five entry points by name, the
// password store and the log of what it was told.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>

#include "brevo.h"
#include "pxtest_dir.h"
#include "regutil.h"

namespace {

// Loads the DLL at run time and calls it through looked-up pointers, reading the log back after
// each table lookup. One password is stored beforehand, for alice under AREA, and the registry key
// is deleted at both ends.
TEST(StandIn, EntryPointsAndPasswords) {
  // The password key belongs to the user's registry, which other processes share, so the lock
  // comes before the first change to it.
  TTestLock lock("pxtest-marlix-settings");
  ASSERT_TRUE(lock.Held());
  // Entries left by an earlier run could otherwise answer the rows that expect null.
  SHDeleteKeyA(HKEY_CURRENT_USER, BREVO_PASSWORD_KEY);
  RegWriteValue(HKEY_CURRENT_USER, BREVO_PASSWORD_KEY "\\AREA", "alice", "a-pass", REG_SZ);

  HMODULE module = LoadLibraryA("brevo.dll");
  ASSERT_TRUE(module);
  for (const char* name : {"BrevoStartup", "BrevoShutDown", "BrevoGetLastError", "BrevoGetPassword",
                           "BrevoSetNameService"})
    EXPECT_TRUE(GetProcAddress(module, name)) << name;
  // WINAPI must match the DLL's declarations, or 32-bit calls would unbalance the stack.
  typedef const char*(WINAPI * GetPassword)(const char*, int, const char*);
  typedef int(WINAPI * SetNameService)(const char*, const char*);
  GetPassword getPassword = (GetPassword)(void*)GetProcAddress(module, "BrevoGetPassword");
  SetNameService setNameService = (SetNameService)(void*)GetProcAddress(module, "BrevoSetNameService");
  BREVOSTANDINGETLOG getLog = (BREVOSTANDINGETLOG)(void*)GetProcAddress(module, "BrevoStandInGetLog");
  ASSERT_TRUE(getPassword && setNameService && getLog);

  // The first two rows differ only in secured, which is logged but plays no part in the lookup.
  struct Row {
    const char* tag;
    int secured;
    const char* user;
    const char* password;  // null: none known
  } rows[] = {
      {"AREA", 0, "alice", "a-pass"}, {"AREA", 1, "alice", "a-pass"}, {"AREA", 0, "bob", 0},
      {"OTHER", 0, "alice", 0},       {"", 0, "alice", 0},            {"AREA", 0, "", 0},
  };
  for (const Row& row : rows) {
    const char* got = getPassword(row.tag, row.secured, row.user);
    if (row.password)
      EXPECT_STREQ(row.password, got) << row.tag << "/" << row.user;
    else
      EXPECT_EQ(nullptr, got) << row.tag << "/" << row.user;
    BrevoStandInLog log;
    ASSERT_EQ(1, getLog(&log));
    EXPECT_STREQ(row.tag, log.tag);
    EXPECT_EQ(row.secured, log.secured);
    EXPECT_STREQ(row.user, log.userName);
    EXPECT_EQ(row.password ? 1 : 0, log.answered);
  }
  EXPECT_EQ(nullptr, getPassword(0, 0, 0));

  setNameService("127.0.0.1", "12468");
  BrevoStandInLog log;
  getLog(&log);
  // The six rows and the null request were seven password calls, but those have their own counter,
  // so this one stands at 1.
  EXPECT_EQ(1, log.nameServiceCalls);
  EXPECT_STREQ("127.0.0.1", log.host);
  EXPECT_STREQ("12468", log.port);
  EXPECT_EQ(0, getLog(0));
  // The function pointers, and any password text returned, lie inside the module, so it is
  // released after their last use.
  FreeLibrary(module);
  SHDeleteKeyA(HKEY_CURRENT_USER, BREVO_PASSWORD_KEY);
}

}  // namespace
