// The application's registry profile under the company's key, read and
// written back in the test prefix, and help handed to the suite's help
// function.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "pxhelp.h"
#include "winfw.h"

namespace {

// The process id in the name keeps test programs that run at the same time apart. Tests within one
// process share the name, so TearDown removes the whole key to let the next one start with nothing
// stored.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = "WfProfileTest" + std::to_string(GetCurrentProcessId());
    app = new CWinApp(name.c_str());
  }
  void TearDown() override {
    delete app;
    SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Norvalis\\" + name).c_str());
  }
  // The value as the registry holds it, read without the application.
  bool RawDword(const char* section, const char* entry, DWORD* value) {
    // size goes in as the room available and comes back as the bytes read. The type is checked
    // too, so that a text is not taken for a number.
    DWORD size = sizeof *value, type = 0;
    std::string key = "Software\\Norvalis\\" + name + "\\" + section;
    return SHGetValueA(HKEY_CURRENT_USER, key.c_str(), entry, &type, value, &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
  }
  std::string name;
  CWinApp* app = nullptr;
};

TEST_F(ProfileTest, IntegersReadBackWithDefaultsForMissing) {
  EXPECT_EQ(200u, app->GetProfileInt("Appearance", "Cl", 200)) << "nothing stored yet";
  struct Case {
    const char* entry;
    int value;
  } cases[] = {{"Cl", 210}, {"Ct", 0}, {"Cr", -5}, {"Cb", 2147483647}};
  // The values include 0, which must not be mistaken for a missing entry, a negative number and
  // the largest int.
  for (const Case& c : cases) ASSERT_TRUE(app->WriteProfileInt("Appearance", c.entry, c.value)) << c.entry;
  for (const Case& c : cases) {
    // The result is unsigned, so -5 comes back as 4294967291 and has to be compared after the same
    // conversion. The default 77 would show an entry that was not found.
    EXPECT_EQ((UINT)c.value, app->GetProfileInt("Appearance", c.entry, 77)) << c.entry;
    DWORD raw = 0;
    ASSERT_TRUE(RawDword("Appearance", c.entry, &raw)) << c.entry;
    EXPECT_EQ((DWORD)c.value, raw) << c.entry;
  }
  // This time the section exists and only the entry is missing; the default still applies.
  EXPECT_EQ(300u, app->GetProfileInt("Appearance", "MCl", 300));
  EXPECT_EQ(5u, app->GetProfileInt("CP", "Cl", 5)) << "sections are apart";
}

TEST_F(ProfileTest, TextsReadBackAndRemove) {
  EXPECT_STREQ("none", app->GetProfileString("Settings", "Volume", "none"));
  EXPECT_STREQ("", app->GetProfileString("Settings", "Volume"));
  ASSERT_TRUE(app->WriteProfileString("Settings", "Volume", "VOL1"));
  ASSERT_TRUE(app->WriteProfileString("Settings", "Empty", ""));
  EXPECT_STREQ("VOL1", app->GetProfileString("Settings", "Volume", "none"));
  // An empty text that was stored is a value, so it wins over the default.
  EXPECT_STREQ("", app->GetProfileString("Settings", "Empty", "none"));
  // A number is not a text and a text not a number: the defaults come.
  ASSERT_TRUE(app->WriteProfileInt("Settings", "Count", 3));
  EXPECT_STREQ("dflt", app->GetProfileString("Settings", "Count", "dflt"));
  EXPECT_EQ(9u, app->GetProfileInt("Settings", "Volume", 9));

  // A null text removes the one entry.
  ASSERT_TRUE(app->WriteProfileString("Settings", "Volume", nullptr));
  EXPECT_STREQ("gone", app->GetProfileString("Settings", "Volume", "gone"));
  // A null entry name removes the whole section. "Empty" was still stored until now, so finding
  // its default proves that the section went.
  ASSERT_TRUE(app->WriteProfileString("Settings", nullptr, nullptr));
  EXPECT_STREQ("gone", app->GetProfileString("Settings", "Empty", "gone"));
}

TEST_F(ProfileTest, TextWithoutTerminatingZeroIsReadWhole) {
  HKEY key;
  std::string path = "Software\\Norvalis\\" + name + "\\Raw";
  // The value is written with the registry functions themselves, since the test needs exact
  // control of its length.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0));
  // The length 4 leaves out the closing zero of "abcd", so the reader has to end the text itself.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "T", 0, REG_SZ, (const BYTE*)"abcd", 4));
  RegCloseKey(key);
  EXPECT_STREQ("abcd", app->GetProfileString("Raw", "T"));
}

TEST_F(ProfileTest, KeyIsCompanyThenApplication) {
  EXPECT_STREQ(("Software\\Norvalis\\" + name + "\\Appearance").c_str(), app->GetProfileKey("Appearance"));
  CWinApp unnamed;
  // Named after the program file.
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string file = PathFindFileNameA(path);
  // The name runs up to the last dot of the file name: "suite.exe" would give "suite".
  EXPECT_STREQ(file.substr(0, file.rfind('.')).c_str(), unnamed.m_appName);
}

TEST_F(ProfileTest, HelpGoesToPxHelpWithTheApplicationsFile) {
  TPxHelpRequest before = {};
  // Help may have been asked for earlier in this process, so the counts below are compared with
  // this starting point and not with fixed numbers.
  PxLastHelp(&before);
  app->m_helpFilePath = "C:\\nowhere\\ravixt.hlp";
  app->WinHelp(4711, HELP_CONTEXT);
  TPxHelpRequest last = {};
  ASSERT_TRUE(PxLastHelp(&last));
  EXPECT_EQ(before.count + 1, last.count);
  EXPECT_STREQ("C:\\nowhere\\ravixt.hlp", last.file);
  EXPECT_EQ((UINT)HELP_CONTEXT, last.command);
  EXPECT_EQ(4711u, last.data);

  // A window's help request goes the same way.
  CWnd wnd;
  RECT r = {0, 0, 10, 10};
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_POPUP, r, nullptr, 0));
  wnd.WinHelp(12, HELP_CONTEXTPOPUP);
  ASSERT_TRUE(PxLastHelp(&last));
  // The second request since the starting point, this time begun by the window and not by the
  // application object.
  EXPECT_EQ(before.count + 2, last.count);
  EXPECT_EQ((UINT)HELP_CONTEXTPOPUP, last.command);
  EXPECT_EQ(12u, last.data);
  // The notice for the missing file does not wait for an answer.
  HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr);
  // The notice may not be there at all. If it is, it is closed here so that it does not outlast
  // the test.
  if (notice) DestroyWindow(notice);
}

}  // namespace
