// Version texts from real version resources, and the splash library's
// boxes through the stand-in that keeps what it got. The cases run in this
// order: the library is kept once loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_dir.h"
#include "pxtest_splash.h"

#include "settings.h"
#include "version.h"

namespace {

std::string BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

// A file in a folder of this run.
std::string TempOptionFile(const char* name) {
  static std::string folder = NewTestFolder("alarmversion");
  return folder + "\\" + name;
}

TEST(VersionInfo, TextsOfTheFileVersion) {
  struct Case {
    const char* module;
    const char* version;
    const char* servicePack;
    const char* build;
  } cases[] = {{"alarm_verfix_sp3.dll", "2.4", "SP3", "(Build 51)"}, {"alarm_verfix_sp0.dll", "2.4", "", "(Build 51)"}};
  for (const Case& c : cases) {
    TVersionInfo info(BinFolder() + "\\" + c.module);
    EXPECT_EQ(2, info.FileVersion[0]) << c.module;
    EXPECT_EQ(51, info.FileVersion[3]) << c.module;
    EXPECT_EQ(2, info.ProductVersion[0]) << c.module;
    EXPECT_EQ("Test Company", info.Values("CompanyName")) << c.module;
    EXPECT_EQ("", info.Values("LegalCopyright")) << c.module;  // absent keys are not stored
    EXPECT_EQ(5, info.Count()) << c.module;
    TProductTexts texts = MakeProductTexts(info);
    EXPECT_EQ("Alarm Fixture", texts.ProductName);
    EXPECT_EQ(c.version, texts.VersionText);
    EXPECT_EQ(c.servicePack, texts.ServicePack);
    EXPECT_EQ(c.build, texts.BuildText);
    // Comes from the resource's text value, while VersionText above is built from the version
    // numbers; the two may differ.
    EXPECT_EQ("2.4 Fixture", texts.ProductVersion);
    TProductRecord record = MakeProductRecord(texts);
    // The record's first field carries its own size, so this also catches a change to the layout
    // the library expects.
    EXPECT_EQ(48, record.size);
    EXPECT_STREQ("Alarm Fixture", record.productName);
    // Without a service pack the record must hold null, not a pointer to an empty text.
    EXPECT_EQ(texts.ServicePack.empty(), record.empty == nullptr);
  }
}

TEST(VersionInfo, FileWithoutVersionGivesZerosAndNoValues) {
  // Two ways to have no version: a file that does not exist, and one that exists without a version
  // resource.
  for (std::string path : {std::string("C:\\no\\such.dll"), BinFolder() + "\\alarm_base_test_version.exe"}) {
    TVersionInfo info(path);
    EXPECT_EQ(0, info.Count()) << path;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, info.FileVersion[i] + info.ProductVersion[i]) << path;
  }
  // The program's own texts still name the tool's folder.
  EXPECT_EQ("Alertdesk", ProductTexts().ProductName);
}

TEST(SplashLibrary, MissingLibraryIsSilent) {
  TProductRecord record = MakeProductRecord(ProductTexts());
  EXPECT_FALSE(ShowSplashBox(nullptr, record, 2));
  EXPECT_FALSE(ShowAboutBox(nullptr, record));
}

TEST(SplashLibrary, SwitchedOffSplashDoesNotLoadTheLibraryAndTheRecordArrives) {
  ASSERT_TRUE(SetDllDirectoryA((BinFolder() + "\\standin").c_str()));
  TSettings settings(TempOptionFile("alarm_splash.opt"));
  settings.SetShowSplashScreen(false);
  EXPECT_FALSE(ShowStartSplash(settings));
  // GetModuleHandleA never loads anything, so null proves that the switched-off splash did not
  // touch the library.
  EXPECT_EQ(nullptr, GetModuleHandleA("qvsplash.dll"));

  TProductTexts texts;
  texts.ProductName = "Alertdesk";
  texts.ProductVersion = "2.4 Fixture";
  texts.VersionText = "2.4";
  texts.BuildText = "(Build 51)";
  texts.ServicePack = "SP3";
  // ShowStartSplash builds its record from the kept texts, so they must be replaced before the
  // call.
  SetProductTexts(texts);
  settings.SetShowSplashScreen(true);
  ASSERT_TRUE(ShowStartSplash(settings));
  TSplashStandIn got;
  ASSERT_TRUE(got.Read());
  EXPECT_EQ(1, got.splash);
  // The null parent and mode 2 that ShowStartSplash passes on.
  EXPECT_EQ(0u, got.args[0]);
  EXPECT_EQ(2u, got.args[1]);
  EXPECT_EQ(48, got.got[0]);
  // The texts follow as 4-byte pointers from offset 4: product name, product version, service
  // pack, version and build.
  EXPECT_EQ("Alertdesk", got.TextAt(4));
  EXPECT_EQ("2.4 Fixture", got.TextAt(8));
  EXPECT_EQ("SP3", got.TextAt(12));
  EXPECT_EQ("2.4", got.TextAt(16));
  EXPECT_EQ("(Build 51)", got.TextAt(20));

  // The about box gets the owner twice: the library's three arguments.
  HWND owner = (HWND)(UINT_PTR)0x1234;
  // The record only points into the kept texts; another SetProductTexts before the call would
  // leave it dangling.
  TProductRecord record = MakeProductRecord(ProductTexts());
  EXPECT_TRUE(ShowAboutBox(owner, record));
  ASSERT_TRUE(got.Read());
  EXPECT_EQ(1, got.about);
  EXPECT_EQ(owner, got.windows[0]);
  EXPECT_EQ(owner, got.windows[1]);
  EXPECT_EQ("(Build 51)", got.TextAt(20));
  settings.SetShowSplashScreen(false);
}

}  // namespace
