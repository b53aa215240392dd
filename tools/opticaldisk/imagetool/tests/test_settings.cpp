// The image tool's settings in the test prefix's registry: defaults, the
// history, and the directories the configuration dialog accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pxtest_regtree.h"
#include "recview.h"
#include "registry.h"
#include "regutil.h"
#include "settings.h"

namespace {

// Runs the settings class against the real registry key and real directories below a test folder.
// The key is deleted before each test as well as after it, so values left by an aborted run cannot
// pass for defaults. The tests go from an empty key to the history order, then to the directories
// the dialog accepts and those created on demand.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteRegTree(kDiskmateKey);
    folder_ = NewTestFolder("settings");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { DeleteRegTree(kDiskmateKey); }
  std::string Dir(const std::string& name) {
    std::string d = folder_ + "\\" + name;
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
  }
  std::string folder_;
};

TEST_F(SettingsTest, WithNoValuesTheDefaultsHold) {
  TRegister reg("C:\\prog");
  EXPECT_FALSE(reg.ReadDisableComm());
  EXPECT_EQ("C:\\prog\\logicODs\\", reg.DefaultImageDir());
  EXPECT_EQ(reg.DefaultImageDir(), reg.ReadDefaultDir(reg.DefaultImageDir()));
  EXPECT_FALSE(reg.HasDefaultDir());
  EXPECT_TRUE(reg.ReadHistory().empty());
}

TEST_F(SettingsTest, AKnownDirectoryMovesFirstAndTheEleventhDropsTheOldest) {
  TRegister reg("C:\\prog");
  for (int i = 1; i <= 3; ++i) reg.AddToHistory("D" + std::to_string(i));
  // The list was D3, D2, D1; adding the known D1 moves it to the front instead of storing it
  // twice.
  reg.AddToHistory("D1");
  EXPECT_EQ((std::vector<std::string>{"D1", "D3", "D2"}), reg.ReadHistory());
  // Eight more entries make eleven names. The list becomes D11 down to D4, then D1 and D3, and D2
  // falls off the end.
  for (int i = 4; i <= 11; ++i) reg.AddToHistory("D" + std::to_string(i));
  std::vector<std::string> h = reg.ReadHistory();
  ASSERT_EQ(10u, h.size());
  EXPECT_EQ("D11", h[0]);
  EXPECT_EQ("D3", h[9]);  // D2, the oldest, is gone
  TRegIniFile raw(kDiskmateKey);
  EXPECT_EQ(10, raw.ReadInteger("Diskmate\\HistoryLists\\HiODDir", "Count", 0));
  // H1 holds the newest entry, so the stored numbering follows the order of the list.
  EXPECT_EQ("D11", raw.ReadString("Diskmate\\HistoryLists\\HiODDir", "H1", ""));
}

TEST_F(SettingsTest, OkStoresOnlyAPlainDirectoryThatIsNotTheProgramsOwn) {
  std::string prog = Dir("prog"), images = Dir("images");
  TRegister reg(prog);
  // The literal ends in two backslashes. AcceptDirectory strips both and hands the cleaned path
  // back through the same variable.
  std::string error, text = images + "\\\\";
  EXPECT_TRUE(reg.AcceptDirectory(text, true, error));
  EXPECT_EQ(images, text);
  EXPECT_EQ(images, reg.ReadDefaultDir(""));
  EXPECT_TRUE(reg.ReadDisableComm());
  EXPECT_EQ(std::vector<std::string>{images}, reg.ReadHistory());

  // The trailing backslash must not hide that this is the program's own directory.
  text = prog + "\\";
  EXPECT_FALSE(reg.AcceptDirectory(text, false, error));
  EXPECT_EQ("Not valid directory " + prog, error);
  // A file is no directory.
  HANDLE f = CreateFileA((folder_ + "\\file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  text = folder_ + "\\file";
  EXPECT_FALSE(reg.AcceptDirectory(text, false, error));
  text = folder_ + "\\missing";
  EXPECT_FALSE(reg.AcceptDirectory(text, false, error));
  // The refused calls passed false for the flag, yet it still reads true: a refusal stores neither
  // the directory nor the flag.
  EXPECT_EQ(images, reg.ReadDefaultDir(""));
  EXPECT_TRUE(reg.ReadDisableComm());
}

TEST_F(SettingsTest, TheDefaultDirectoryIsCreatedWithoutAskingAStoredOneOnYes) {
  std::string prog = Dir("prog");
  TRegister reg(prog);
  TRecordingView view;
  ASSERT_TRUE(reg.EnsureImageDir(reg.DefaultImageDir(), view));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((prog + "\\logicODs").c_str()));
  std::string stored = folder_ + "\\stored\\";
  reg.WriteDefaultDir(stored);
  // Answering No returns false and creates nothing.
  view.answers = {false};
  EXPECT_FALSE(reg.EnsureImageDir(stored, view));
  EXPECT_EQ("ask Create Directory " + stored + "?", view.shown.back());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(stored.c_str()));
  view.answers = {true};
  EXPECT_TRUE(reg.EnsureImageDir(stored, view));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(stored.c_str()));
  // The parent "no" does not exist, and the directory cannot be made without it. The failure is
  // shown as an error, while the result stays true.
  std::string bad = folder_ + "\\no\\such\\";
  view.answers = {true};
  EXPECT_TRUE(reg.EnsureImageDir(bad, view));
  EXPECT_EQ("error Could not create  directory " + bad + "?", view.shown.back());
}

}  // namespace
