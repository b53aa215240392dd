// A shift that begins with the Run command's channel: tellarc.exe started
// with the channel's parts (#1), two channels of the channel directory
// opened as their files are opened (#2 and #3, handed over by a second
// start), #3 closed again. The next start with no arguments brings back the
// channels open at the end under their numbers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "dispatch.h"
#include "frametest.h"
#include "mmlemu.h"
#include "operatordriver.h"
#include "pxtest_dir.h"
#include "regset.h"

namespace {

const DWORD kDeadline = TOperatorProgram::Deadline;

class RestoreRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("restrun");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
  }
  std::string Channel(const std::string& file, const std::string& name) {
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    return WriteTestChannelFile(channels.folder, file, emulator->Port(), setup);
  }
  // Opened as an operator opens a channel file: a second start hands it to
  // the running frame.
  static void OpenFile(const std::string& path) {
    TOperatorProgram handing("\"" + path + "\"");
    ASSERT_TRUE(handing.started);
    EXPECT_EQ(0u, handing.Wait()) << "the second start hands over and ends";
  }
  std::string RunChannel() {
    return "-target=ravix11 -protocol=telnet -host=127.0.0.1 -port=" + std::to_string(emulator->Port());
  }
  static std::string Titles(TOperatorProgram& program) {
    std::string text;
    for (int n = 1; n <= 9; ++n)
      if (HWND win = program.ChannelWindow("#" + std::to_string(n) + " ")) text += "[" + StoredWindowText(win) + "]";
    return text;
  }
  TCleanInstall keys;
  TChannelFolder channels{"restchn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* RestoreRun::emulator = nullptr;

TEST_F(RestoreRun, TheDirectoryChannelOpenAtTheEndComesBackBesideTheRunChannel) {
  std::string bravo = Channel("bravo.chn", "Bravo");
  std::string charlie = Channel("charlie.chn", "Charlie");
  {
    TOperatorProgram program(RunChannel());
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.WaitForChannel("#1 ") != nullptr) << "the Run channel";
    ASSERT_NO_FATAL_FAILURE(OpenFile(bravo));
    ASSERT_TRUE(program.WaitForChannel("#2 Bravo") != nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenFile(charlie));
    HWND third = program.WaitForChannel("#3 Charlie");
    ASSERT_TRUE(third != nullptr);

    // #3, the active channel, closed; a connected channel asks first.
    PostMessageA(program.Frame(), WM_COMMAND, CmCloseChannel, 0);
    EXPECT_TRUE(PollUntil([&] {
      if (!IsWindow(third)) return true;
      if (HWND box = program.Box("Tellarc"))
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), (LPARAM)GetDlgItem(box, IDYES));
      return false;
    }, kDeadline));
    EXPECT_EQ(0u, program.Close());
  }
  {
    // A start with no arguments: the channels open at the end come back
    // under their numbers, the closed one does not.
    TOperatorProgram program("");
    ASSERT_TRUE(program.started);
    EXPECT_TRUE(program.WaitForChannel("#2 Bravo") != nullptr) << "Bravo under its number";
    EXPECT_TRUE(program.WaitForChannel("#1 ") != nullptr) << "the Run channel";
    EXPECT_TRUE(program.ChannelWindow("#3 ") == nullptr) << Titles(program);
    EXPECT_EQ(0u, program.Close());
  }
}

}  // namespace
