// The inventory program's start: the data source with exactly its keys,
// values and byte counts (under a key of the test, then in the machine's
// own place by the real start), an existing data source kept, the refused
// keys, the driver path, the main window and its title, the splash that
// closes by itself and the about box.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "ivapp.h"
#include "ivops.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

struct TValue {
  std::string key;  // below the data source's ODBC.INI
  const char* name;
  DWORD type;
  std::string data;  // a text, or the number as text
};

std::vector<TValue> ExpectedValues(const char* name, const std::string& path) {
  std::string source = name, jet = source + "\\Engines\\Jet";
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  return {
      {"ODBC Data Sources", name, REG_SZ, "Microsoft Access Driver (*.mdb)"},
      {name, "DBQ", REG_SZ, path},
      {name, "Driver", REG_SZ, std::string(system) + "\\odbcjt32.dll"},
      {name, "DriverId", REG_DWORD, "25"},
      {name, "FIL", REG_SZ, "MS Access;"},
      {name, "PWD", REG_SZ, ""},
      {name, "SafeTransactions", REG_DWORD, "0"},
      {name, "UID", REG_SZ, ""},
      {jet, "ImplicitCommitSync", REG_SZ, "Yes"},
      {jet, "MaxBufferSize", REG_DWORD, "512"},
      {jet, "PageTimeout", REG_DWORD, "5"},
      {jet, "Threads", REG_DWORD, "3"},
      {jet, "UserCommitSync", REG_SZ, "Yes"},
  };
}

// Every value as stored, with its byte count: a text's count has no zero.
// The registry keeps texts in UTF-16, two bytes a character, and the wide
// read reports what is stored without adding a zero of its own.
void CheckValues(HKEY root, const char* name, const std::string& path) {
  for (const TValue& v : ExpectedValues(name, path)) {
    std::string key = std::string("Software\\ODBC\\ODBC.INI\\") + v.key;
    HKEY open = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &open)) << key;
    WCHAR wideName[300] = L"";
    MultiByteToWideChar(CP_ACP, 0, v.name, -1, wideName, 300);
    BYTE data[1200] = {};
    DWORD type = 0, size = sizeof data - 2;
    LONG read = RegQueryValueExW(open, wideName, nullptr, &type, data, &size);
    RegCloseKey(open);
    ASSERT_EQ(ERROR_SUCCESS, read) << v.name;
    EXPECT_EQ(v.type, type) << v.name;
    if (v.type == REG_DWORD) {
      EXPECT_EQ(4u, size) << v.name;
      EXPECT_EQ(v.data, std::to_string(*(DWORD*)data)) << v.name;
    } else {
      EXPECT_EQ(2 * v.data.size(), size) << v.name << ": the text's bytes without the zero";
      char text[600] = "";
      WideCharToMultiByte(CP_ACP, 0, (WCHAR*)data, (int)size / 2, text, sizeof text - 1, nullptr, nullptr);
      EXPECT_EQ(v.data, text) << v.name;
    }
  }
}

class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    place = "Software\\InvtrakTest" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, place.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &root, nullptr));
  }
  void TearDown() override {
    RegCloseKey(root);
    SHDeleteKeyA(HKEY_CURRENT_USER, place.c_str());
  }
  std::string place;
  HKEY root = nullptr;
};

TEST_F(DataSourceTest, AFirstStartWritesExactlyTheTable) {
  ASSERT_EQ(0, RegisterAccessDataSource("Access HVX", "C:\\prog\\acchvx.mdb", root));
  CheckValues(root, "Access HVX", "C:\\prog\\acchvx.mdb");
  HKEY source = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, "Software\\ODBC\\ODBC.INI\\Access HVX", 0, KEY_READ, &source));
  DWORD values = 0, keys = 0;
  RegQueryInfoKeyA(source, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(source);
  EXPECT_EQ(7u, values);
  EXPECT_EQ(1u, keys) << "Engines only";
}

TEST_F(DataSourceTest, AnExistingDataSourceKeepsItsValues) {
  ASSERT_EQ(0, RegisterAccessDataSource("Access HVX", "C:\\first\\acchvx.mdb", root));
  // The operator points the data source at another file.
  std::string key = place + "\\Software\\ODBC\\ODBC.INI\\Access HVX";
  ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_CURRENT_USER, key.c_str(), "DBQ", REG_SZ, "D:\\moved.mdb", 12));
  ASSERT_EQ(0, RegisterAccessDataSource("Access HVX", "C:\\second\\acchvx.mdb", root));
  char data[MAX_PATH] = "";
  DWORD size = sizeof data;
  ASSERT_EQ(ERROR_SUCCESS, SHGetValueA(HKEY_CURRENT_USER, key.c_str(), "DBQ", nullptr, data, &size));
  EXPECT_STREQ("D:\\moved.mdb", data);
  // The start's own path is only recorded, as the default value of the
  // subkey "DBQ".
  size = sizeof data;
  ASSERT_EQ(ERROR_SUCCESS, SHGetValueA(HKEY_CURRENT_USER, (key + "\\DBQ").c_str(), nullptr, nullptr, data, &size));
  EXPECT_STREQ("C:\\second\\acchvx.mdb", data);
}

TEST_F(DataSourceTest, KeysThatCannotBeMadeFail) {
  // Below a volatile key no lasting key can be made.
  HKEY volatileRoot = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, "Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                           nullptr, &volatileRoot, nullptr));
  EXPECT_EQ(E_FAIL, RegisterAccessDataSource("Access HVX", "C:\\x.mdb", volatileRoot));
  HKEY software = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(volatileRoot, "Software", 0, KEY_READ, &software)) << "nothing was written";
  RegCloseKey(volatileRoot);

  // A data source key that cannot be made: nothing is listed.
  ASSERT_EQ(0, RegisterAccessDataSource("Good", "C:\\x.mdb", root));
  std::string ini = place + "\\Software\\ODBC\\ODBC.INI";
  HKEY iniKey = nullptr, held = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, ini.c_str(), 0, KEY_ALL_ACCESS, &iniKey));
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(iniKey, "Held", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &held, nullptr));
  RegCloseKey(held);
  EXPECT_EQ(E_FAIL, RegisterAccessDataSource("Held\\Inner", "C:\\x.mdb", root));
  DWORD values = 0;
  HKEY sources = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(iniKey, "ODBC Data Sources", 0, KEY_READ, &sources));
  RegQueryInfoKeyA(sources, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(1u, values) << "only the good data source is listed";
  RegCloseKey(sources);
  RegCloseKey(iniKey);
}

TEST(DriverPath, OneBackslashBeforeTheDriver) {
  struct Case {
    const char* system;
    const char* driver;
  } cases[] = {
      {"C:\\windows\\system32", "C:\\windows\\system32\\odbcjt32.dll"},
      {"C:\\windows\\system32\\", "C:\\windows\\system32\\odbcjt32.dll"},
      {"C:\\", "C:\\odbcjt32.dll"},
      {"", "\\odbcjt32.dll"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.driver, BuildDriverPath(c.system)) << c.system;
}

HWND OwnDialog(const char* caption) {
  HWND wnd = FindWindowA("#32770", caption);
  DWORD pid = 0;
  if (wnd) GetWindowThreadProcessId(wnd, &pid);
  return pid == GetCurrentProcessId() ? wnd : nullptr;
}

// What the about box showed, read from another thread while it runs.
struct TAboutSeen {
  bool found = false, closeVisible = false;
  std::string version;
  static DWORD WINAPI Look(void* arg) {
    TAboutSeen* seen = (TAboutSeen*)arg;
    for (int i = 0; i < 3000; ++i, Sleep(10)) {
      HWND wnd = OwnDialog("Obrelta - About");
      if (!wnd || !IsWindowVisible(wnd)) continue;
      seen->found = true;
      seen->closeVisible = IsWindowVisible(GetDlgItem(wnd, IDOK)) != 0;
      seen->version = StoredWindowText(GetDlgItem(wnd, 185));
      PostMessageA(wnd, WM_COMMAND, IDOK, 0);
      return 0;
    }
    return 1;
  }
};

TEST(InvtrakStart, MainWindowSplashDataSourceAndAbout) {
  const char kSource[] = "Software\\ODBC\\ODBC.INI\\Access HVX";
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSource);
  SHDeleteValueA(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Access HVX");
  {
    CInvtrakApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(nullptr, app.m_pMainWnd);
    HWND main = app.m_pMainWnd->m_hWnd;
    CString title;
    app.m_pMainWnd->GetWindowText(title);
    EXPECT_STREQ("Obrelta", title);
    EXPECT_STREQ("Obrelta", GetAppTitle());
    EXPECT_EQ(main, GetMainWindow());
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_STREQ("Software\\Norvalis\\Obrelta", app.GetProfileKey());

    // The frame's creation showed the splash; it closes by itself, its
    // Close never shown.
    HWND splash = OwnDialog("Obrelta");
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(nullptr, GetWindow(splash, GW_OWNER));
    bool closeShown = false;
    EXPECT_TRUE(PumpUntil([&] {
      if (IsWindow(splash) && IsWindowVisible(GetDlgItem(splash, IDOK))) closeShown = true;
      return !IsWindow(splash);
    }));
    EXPECT_FALSE(closeShown);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string database = ProgramDirectoryOf(self) + "acchvx.mdb";
    EXPECT_EQ(database, std::string(GetProgramDirectory()) + "acchvx.mdb");
    CheckValues(HKEY_LOCAL_MACHINE, "Access HVX", database);

    app.AddToRecentFileList("C:\\some.mdb");
    EXPECT_EQ(0, app.GetRecentFileList().GetSize());
    EXPECT_STREQ("", app.GetProfileString("Recent File List", "File1"));

    TAboutSeen seen;
    HANDLE looker = CreateThread(nullptr, 0, TAboutSeen::Look, &seen, 0, nullptr);
    ::SendMessageA(main, WM_COMMAND, 57664, 0);
    WaitForSingleObject(looker, INFINITE);
    CloseHandle(looker);
    EXPECT_TRUE(seen.found);
    EXPECT_TRUE(seen.closeVisible);
    EXPECT_EQ("1.0.0.1", seen.version) << "the program's file version";

    ::DestroyWindow(main);
    app.ExitInstance();
    EXPECT_EQ(nullptr, GetOwnerWindow());
  }
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSource);
  SHDeleteValueA(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Access HVX");
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\Obrelta");
}

}  // namespace
