// The Run command's channel in the real program: tellarc.exe started with
// the channel's parts as scripts/run-tellarc.sh gives them (a Ravix 11 over
// telnet to the emulator), the emulator prompting as that script starts it
// (ETX and "<", as a Ravix 11 prompts). The channel connects and a command
// file of three commands, transmitted as the operator does (Run, Transmit
// file), reaches the exchange whole. Against an exchange whose prompt the
// target does not know, the transmission window says why nothing goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "dispatch.h"
#include "fileboxreader.h"
#include "mmlemu.h"
#include "operatordriver.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "sabdlg.h"

namespace {

const DWORD kDeadline = TOperatorProgram::Deadline;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

class RunChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("runchan");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    commands = folder + "\\three.cmd";
    FILE* file = fopen(commands.c_str(), "wb");
    ASSERT_TRUE(file != nullptr);
    fputs("ALLIP;\r\nEXIDP;\r\nCACLP;\r\n", file);
    fclose(file);
  }
  void Start(const std::string& prompt) {
    TMmlEmulatorOptions options;
    options.prompt = prompt;
    emulator.reset(new TMmlEmulator(options));
    emulator->AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    emulator->AddCommand("CACLP", {"CALENDAR", "", "DATE 261225"});
    ASSERT_NE(0, emulator->Start());
    // The Run command's channel, as its script names it.
    program.reset(new TOperatorProgram("-target=ravix11 -protocol=telnet -host=127.0.0.1 -port=" +
                                       std::to_string(emulator->Port())));
    ASSERT_TRUE(program->started);
    ASSERT_TRUE(program->WaitForChannel("#1") != nullptr) << "the Run channel's window";
    ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() >= 1; }, kDeadline)) << "its connection";
  }
  // Run, Transmit file: the file chosen in the transmit dialog; the
  // transmission window that opens.
  HWND Transmit() {
    TFileBoxReader box("Tellarc - Transmit file #1", IDOK, commands);
    PostMessageA(program->Frame(), WM_COMMAND, CmTransmit, 0);
    HWND window = nullptr;
    PollUntil([&] { return (window = program->Box("Tellarc - Transmitting #1")) != nullptr; }, kDeadline);
    EXPECT_TRUE(box.found) << "the transmit dialog";
    return window;
  }
  static std::string Status(HWND window) {
    char text[200] = "";
    GetWindowTextA(GetDlgItem(window, IDC_SAB_STATUS), text, sizeof text);
    return text;
  }
  std::string Heard() {
    std::string text;
    for (const std::string& command : emulator->Client(1).commands) text += " '" + command + "'";
    return text;
  }

  TCleanInstall keys;
  TChannelFolder channels{"runchn"};
  std::string folder, commands;
  std::unique_ptr<TMmlEmulator> emulator;
  std::unique_ptr<TOperatorProgram> program;
};

TEST_F(RunChannel, TheRunChannelConnectsAndAThreeCommandFileReachesTheExchange) {
  ASSERT_NO_FATAL_FAILURE(Start("\x03<"));
  HWND window = Transmit();
  ASSERT_TRUE(window != nullptr) << "the transmission window";
  EXPECT_TRUE(emulator->WaitFor(
      [&] {
        const std::vector<std::string> heard = emulator->Client(1).commands;
        return Has(heard, "ALLIP;") && Has(heard, "EXIDP;") && Has(heard, "CACLP;");
      },
      kDeadline))
      << "heard:" << Heard() << "; the window says " << Status(window);
  EXPECT_TRUE(PollUntil([&] { return Status(window) == "Ready"; }, kDeadline)) << Status(window);
  EXPECT_EQ(0u, program->Close());
}

TEST_F(RunChannel, ATransmissionThatCannotStartSaysWhy) {
  // A prompt the channel's target does not know: the channel never becomes
  // connected and no line may go.
  ASSERT_NO_FATAL_FAILURE(Start("<"));
  HWND window = Transmit();
  ASSERT_TRUE(window != nullptr) << "the transmission window";
  std::string status;
  EXPECT_TRUE(PollUntil([&] { return (status = Status(window)).rfind("Waiting", 0) == 0; }, kDeadline))
      << "the window says " << status;
  EXPECT_TRUE(status == "Waiting: the channel is not connected" || status == "Waiting: the channel is connecting" ||
              status == "Waiting for the exchange's prompt")
      << status;
  EXPECT_FALSE(Has(emulator->Client(1).commands, "ALLIP;")) << Heard();
  EXPECT_EQ(0u, program->Close());
}

}  // namespace
