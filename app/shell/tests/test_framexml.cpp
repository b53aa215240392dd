// The frame's sections of the settings XML file: the preferences, the
// scheduler's options and the traffic setup carried through "Settings.xml"
// into fresh lists, imported buttons on the user bands, and sections that
// leave with the frame.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <utility>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "barwin.h"
#include "prefs.h"
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "settingsxml.h"
#include "partfakes.h"
#include "userbut.h"
#include "traffic.h"

namespace {

// Button bars that keep what the settings import gave them.
class TRecordingBars : public TBarWin {
 public:
  void SetBandButton(int band, int tool) override { bandButtons.push_back({band, tool}); }
  void SetBandFlags(int tool, unsigned flags) override { bandFlags.push_back({tool, (int)flags}); }
  std::vector<std::pair<int, int>> bandButtons;  // band, command
  std::vector<std::pair<int, int>> bandFlags;    // command, flags
};

// The hot-key index of the user buttons: key code and button.
std::vector<std::pair<DWORD, int>> HotKeys() {
  std::vector<std::pair<DWORD, int>> keys;
  for (const UserButtonHotKey& key : UserButtonIndex()) keys.push_back({key.code, key.button});
  return keys;
}

class FrameSettingsXml : public ::testing::Test {
 protected:
  void SetUp() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
    folder = NewTestFolder("app_fxml");
  }
  void TearDown() override {
    ButtonBars = nullptr;
    SHDeleteKeyA(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
    TFreshLists::Drop();
    TFullDisk::RemoveTree(folder);
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }
  std::string folder;
};

TEST_F(FrameSettingsXml, PreferencesSchedulerAndTrafficRoundTrip) {
  TQuiskWin frame(TestParts().Parts());
  std::string path = Path("Settings.xml");
  PreferenceRecord preferences;
  SchedulerOptions scheduler;
  {
    TFreshLists lists;
    LoadPreferences(preferences);
    preferences.iTabSize = 8;
    preferences.bShareLockChnl = 1;
    preferences.uAutoLogMethod = 3;
    preferences.iLineSize = 1999;
    SavePreferences(preferences);
    LoadSchedulerOptions(scheduler);
    scheduler.AskTime = 1;
    scheduler.Missed = 4;
    scheduler.Time = 30;
    SaveSchedulerOptions(scheduler);
    // The common traffic setup: values off their defaults, a delay beyond a
    // byte, and an exception that the file does not carry.
    TTrafficSetup* traffic = CommonTrafficSetup();
    traffic->SetDefaults();
    traffic->PauseError = 0;
    traffic->AutoEnterSubMode = 0;
    traffic->PauseSemiCol = 2;
    traffic->WaitReconnect = 3600;
    traffic->exceptions.push_back({"NE", "", ""});
    ASSERT_EQ(1, WriteSettingsXml(path.c_str()));
  }

  // Another installation: fresh lists, no traffic state.
  SHDeleteKeyA(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  CommonTrafficSetup()->SetDefaults();
  CommonTrafficSetup()->Clear();
  TFreshLists lists;
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));
  PreferenceRecord preferencesRead;
  LoadPreferences(preferencesRead);
  EXPECT_EQ(BytesOf(preferences), BytesOf(preferencesRead)) << "Preferences";
  EXPECT_EQ(8, ProgramPreferences.iTabSize) << "the frame applies imported preferences";
  EXPECT_EQ(1999, ProgramPreferences.iLineSize);
  SchedulerOptions schedulerRead;
  LoadSchedulerOptions(schedulerRead);
  EXPECT_EQ(1, schedulerRead.AskTime);
  EXPECT_EQ(4, schedulerRead.Missed);
  EXPECT_EQ(30, schedulerRead.Time);
  // The common traffic setup read its values back, and kept them in its
  // records; exceptions are not part of the file.
  TTrafficSetup* traffic = CommonTrafficSetup();
  EXPECT_EQ(0, traffic->PauseError);
  EXPECT_EQ(0, traffic->AutoEnterSubMode);
  EXPECT_EQ(2, traffic->PauseSemiCol);
  EXPECT_EQ(3600, traffic->WaitReconnect);
  EXPECT_TRUE(traffic->exceptions.empty());
  TTrafficSetup stored;
  stored.Load(nullptr);
  EXPECT_EQ(0, stored.PauseError);
  EXPECT_EQ(255, stored.WaitReconnect) << "the record holds one byte";
}

TEST_F(FrameSettingsXml, ImportedButtonsJoinTheUserBands) {
  TQuiskWin frame(TestParts().Parts());
  TRecordingBars bars;
  ButtonBars = &bars;
  TFreshLists lists;
  std::string button = "<Command type=\"string\">C;</Command>";
  std::string path = Path("buttons.xml");
  ASSERT_TRUE(WriteBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                               "<Tellarc version=\"7.2.0\"><DeskTop><UserButtons>\r\n"
                               "<Button1 name=\"One\">" + button + "<HotKey type=\"int\">65</HotKey></Button1>\r\n"
                               "<Button2 name=\"Two\">" + button + "<HotKey type=\"int\">7</HotKey></Button2>\r\n"
                               "</UserButtons></DeskTop></Tellarc>\r\n"));
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));
  std::vector<std::pair<int, int>> bands = {{3, 0x4000}, {4, 0x4000}, {3, 0x4001}, {4, 0x4001}};
  EXPECT_EQ(bands, bars.bandButtons);
  std::vector<std::pair<int, int>> flags = {{0x4000, 3}, {0x4001, 3}};
  EXPECT_EQ(flags, bars.bandFlags);
  // The hot-key index is rebuilt from the buttons now stored.
  EXPECT_EQ((std::vector<std::pair<DWORD, int>>{{65, 0}, {7, 1}}), HotKeys());

  // Without bars only the index follows.
  ButtonBars = nullptr;
  bars.bandButtons.clear();
  BuildUserButtonIndex();
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));
  EXPECT_TRUE(bars.bandButtons.empty());
  EXPECT_EQ((std::vector<std::pair<DWORD, int>>{{65, 0}, {7, 1}, {65, 2}, {7, 3}}), HotKeys())
      << "the second import adds two more buttons";
}

TEST_F(FrameSettingsXml, SectionsLeaveWithTheFrame) {
  {
    TQuiskWin frame(TestParts().Parts());
    for (TSettingsXmlPlace place : {XmlPreferences, XmlTraffic, XmlScheduler})
      EXPECT_NE(nullptr, SettingsXmlSection(place)) << place;
    EXPECT_NE(nullptr, SettingsXmlButtons());
  }
  for (TSettingsXmlPlace place : {XmlPreferences, XmlTraffic, XmlScheduler})
    EXPECT_EQ(nullptr, SettingsXmlSection(place)) << place;
  EXPECT_EQ(nullptr, SettingsXmlButtons());
}

}  // namespace
