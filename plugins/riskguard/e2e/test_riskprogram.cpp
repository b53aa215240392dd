// The real program: tellarc.exe finds riskguard.dll through the Plugins key
// of the test prefix, opens a channel file that names the exchange
// emulator and the channel's list files, and a command typed into the
// channel's input pane meets the warning dialog, answered from this
// process as the operator would: Reject keeps the line back, Transmit
// sends it.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "frametest.h"
#include "mmlemu.h"
#include "pxtest_frameprogram.h"
#include "regset.h"
#include "regutil.h"

namespace {

const DWORD kDeadline = 600000;

// A caller waiting on the program also passes !Running() in the condition, so a program that has
// ended stops the wait at once instead of using up the limit.
bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

const GUID kLists = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// The dialog's buttons.
const int kTransmit = 549, kReject = 550, kCommandText = 544;

class RiskGuardProgram : public ::testing::Test {
 protected:
  // Winsock has to be started in this process before the emulator can open its socket. One
  // emulator then serves the whole suite, so its client count carries over from test to test.
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // The Ravix target's prompt.
    TMmlEmulatorOptions options;
    // The hex escape stops at "<", which is no hex digit, so the prompt is two characters: the
    // byte 3 and "<".
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("RLCMP", {"EXECUTED"}, false);
    emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("riskprog");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    std::string key = std::string(QV_PRODUCT_KEY) + "\\Plugins\\Dangerous commands plug-in";
    // The null value name writes the key's default value, which holds the path of the DLL.
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, BesideTest("riskguard.dll").c_str(), REG_SZ));
  }

  TCleanInstall keys;
  TChannelFolder channels{"riskprogchn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* RiskGuardProgram::emulator = nullptr;

TEST_F(RiskGuardProgram, TheWarningHoldsTheLineUntilTransmit) {
  std::string system = folder + "\\system.txt";
  {
    // Binary mode keeps each "\r\n" as written; text mode would turn it into "\r\r\n".
    FILE* file = fopen(system.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs("\r\nEntryBegin\r\nCommand = \"RLCMP\"\r\nWarningText =\r\n\"Removes routes\"\r\nEntryEnd\r\n", file);
    fclose(file);
  }
  TTestChannelFile setup;
  setup.name = "Guarded";
  setup.target = "tgtravix.trg";
  // Only entry 0, the system list, is set, which is why the dialog's title below speaks of a
  // system warning.
  setup.extra = [&](TPropList& list) { PutText(list, kLists, 0, system); };
  std::string channel = WriteTestChannelFile(channels.folder, "guarded.chn", emulator->Port(), setup);
  const int before = emulator->ClientCount();
  TFrameProgram program("/B \"" + channel + "\"", QV_FRAME_CLASS, kDeadline);
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(WaitUntil([&] { return program.TopWindow(QV_FRAME_CLASS) || !program.Running(); }));
  ASSERT_TRUE(program.Running()) << "the program ended";
  ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline)) << "the channel connects";
  const int client = emulator->ClientCount();

  // The two lines name the same command but differ in parameter and case, so the emulator's record
  // shows which of them got through.
  struct Step {
    const char* line;
    int button;
  } steps[] = {{"RLCMP:A=1;", kReject}, {"rlcmp:a=2;", kTransmit}};
  for (const Step& step : steps) {
    ASSERT_NO_FATAL_FAILURE(program.Type(step.line));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      return (dialog = program.Shown("#32770", "Dangerous command")) != nullptr || !program.Running();
    })) << step.line;
    ASSERT_NE(nullptr, dialog) << "the program ended";
    EXPECT_EQ("Tellarc - Dangerous command (system warning)", StoredWindowText(dialog));
    // Both steps expect the bare upper-case name: "rlcmp:a=2;" also shows as RLCMP, without its
    // parameter.
    EXPECT_EQ("RLCMP", StoredWindowText(GetDlgItem(dialog, kCommandText)));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, step.button));
    // The next step looks for a dialog of the same class and title, so this one must be gone first
    // or it would be found again.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 60000)) << step.line;
  }
  // A plain line last: everything before it has arrived with it.
  ASSERT_NO_FATAL_FAILURE(program.Type("EXEX;"));
  EXPECT_TRUE(emulator->WaitFor(
      [&] {
        const std::vector<std::string>& heard = emulator->Client(client).commands;
        return !heard.empty() && heard.back() == "EXEX;";
      },
      kDeadline));
  // The exact list proves both outcomes: "RLCMP:A=1;" is absent, and the transmitted line arrives
  // as typed, still in lower case.
  EXPECT_EQ((std::vector<std::string>{"rlcmp:a=2;", "EXEX;"}), emulator->Client(client).commands);
}

}  // namespace
