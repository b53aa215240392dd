// The real program: tellarc.exe finds the script plug-in where the
// Plugins key's default value points, opens a channel file that names the
// exchange emulator (telnet, the Ravix target driver) and transmits a
// command file that the operator picks in the Transmit dialog. What the
// emulator receives is what the script made of the file.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <functional>
#include <string>
#include <vector>

#include "dispatch.h"
#include "frametest.h"
#include "mmlemu.h"
#include "pxtest_frameprogram.h"
#include "regset.h"
#include "regutil.h"

namespace {

// Wine may run emulated, many times slower.
const DWORD kDeadline = 600000;
// The start-line box of the Transmit dialog's own part.
const int kStartLine = 817;

std::string Beside(const char* name) { return BesideTest(name); }

bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

class ScriptProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // The Ravix target's prompt.
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("EXA", {"EXECUTED"}, false);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("scrprog");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    // The build keeps the plug-in in a folder of its own.
    std::string plugins = std::string(QV_PRODUCT_KEY) + "\\Plugins";
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, plugins.c_str(), nullptr, Beside("script").c_str(), REG_SZ));
  }

  TCleanInstall keys;
  TChannelFolder channels{"scrprogchn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* ScriptProgram::emulator = nullptr;

}  // namespace

// An error reply runs the ONERROR command, a subroutine sends a line with
// the variable that command counted, substituted.
TEST_F(ScriptProgram, ACommandFileRunsItsScriptInTheProgram) {
  TTestChannelFile setup;
  setup.name = "Scripted";
  setup.target = "tgtravix.trg";
  std::string channel = WriteTestChannelFile(channels.folder, "scripted.chn", emulator->Port(), setup);
  std::string file = folder + "\\script.cmd";
  {
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    fputs("@R-\r\n@SET {N} = 0\r\n@ONERROR INC {N}\r\nNOSUCH;\r\n@GOSUB SEND\r\n@GOTO DONE\r\n"
          "@LABEL SEND\r\nEXA{N};\r\n@RETURN\r\n@LABEL DONE\r\n",
          out);
    fclose(out);
  }
  const int before = emulator->ClientCount();
  TFrameProgram program("/B \"" + channel + "\"", QV_FRAME_CLASS, kDeadline);
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(WaitUntil([&] { return program.Frame() || !program.Running(); }));
  HWND frame = program.Frame();
  ASSERT_NE(nullptr, frame) << "the program ended";
  ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline)) << "the channel connects";
  const int client = emulator->ClientCount();


  PostMessageA(frame, WM_COMMAND, CmTransmit, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = program.Holding("#32770", kStartLine);
    return (dialog && NameBox(dialog)) || !program.Running();
  })) << program.Windows();
  ASSERT_NE(nullptr, dialog) << "the Transmit dialog";
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog) && NameBox(dialog); }, 60000)) << program.Windows();
  SetWindowTextA(NameBox(dialog), file.c_str());
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 60000))
      << "the dialog takes the file: " << WindowText(NameBox(dialog)) << " " << program.Windows();

  const std::vector<std::string> expected = {"NOSUCH;", "EXA1;"};
  EXPECT_TRUE(emulator->WaitFor([&] { return emulator->Client(client).commands.size() >= expected.size(); },
                                kDeadline))
      << program.Windows();
  EXPECT_EQ(expected, emulator->Client(client).commands);
}
