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
#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "regset.h"
#include "regutil.h"

namespace {

const DWORD kDeadline = 600000;
const GUID kLists = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// The input pane's commands and the dialog's buttons.
const int kSendCaretLine = 240, kClearLine = 411, kTransmit = 549, kReject = 550, kCommandText = 544;

bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

class TRunningProgram : public TProgramProcess {
 public:
  explicit TRunningProgram(const std::string& arguments) : TProgramProcess("tellarc.exe", arguments, kDeadline) {}
  // A shown top-level window of the program of the class whose title
  // holds the text (any title when empty).
  HWND Shown(const char* windowClass, const std::string& title) {
    Search search = {this, windowClass, title, nullptr};
    EnumWindows(Visit, (LPARAM)&search);
    return search.found;
  }
  // The frame's child windows, for a failure's message.
  std::string Children() {
    std::string text;
    if (HWND frame = TopWindow(QV_FRAME_CLASS)) EnumChildWindows(frame, Describe, (LPARAM)&text);
    return text;
  }
  // The channel's input pane, a view found by its window name.
  HWND InputPane() {
    HWND frame = TopWindow(QV_FRAME_CLASS);
    HWND found = nullptr;
    if (frame) EnumChildWindows(frame, FindInput, (LPARAM)&found);
    return found;
  }

 private:
  struct Search {
    TRunningProgram* program;
    const char* windowClass;
    std::string title;
    HWND found;
  };
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    Search* search = (Search*)arg;
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (!search->program->Owns(wnd) || !IsWindowVisible(wnd) || strcmp(name, search->windowClass)) return TRUE;
    if (!search->title.empty() && StoredWindowText(wnd).find(search->title) == std::string::npos) return TRUE;
    search->found = wnd;
    return FALSE;
  }
  static BOOL CALLBACK Describe(HWND wnd, LPARAM arg) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    *(std::string*)arg += std::string(" [") + name + " '" + StoredWindowText(wnd) + "']";
    return TRUE;
  }
  static BOOL CALLBACK FindInput(HWND wnd, LPARAM arg) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (strncmp(name, "QvView", 6) || StoredWindowText(wnd) != "Input window") return TRUE;
    *(HWND*)arg = wnd;
    return FALSE;
  }
};

class RiskGuardProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // The Ravix target's prompt.
    TMmlEmulatorOptions options;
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
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, BesideTest("riskguard.dll").c_str(), REG_SZ));
  }
  // Types the line into the input pane's caret line, emptied first (the
  // pane keeps a held line, and shows the history), and sends it as Enter
  // does.
  void Type(TRunningProgram& program, const std::string& line) {
    HWND input = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (input = program.InputPane()) != nullptr || !program.Running(); }, 120000))
        << program.Children();
    PostMessageA(input, WM_COMMAND, kClearLine, 0);
    for (char c : line) PostMessageA(input, WM_CHAR, (WPARAM)(unsigned char)c, 1);
    PostMessageA(input, WM_COMMAND, kSendCaretLine, 0);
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
    FILE* file = fopen(system.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs("\r\nEntryBegin\r\nCommand = \"RLCMP\"\r\nWarningText =\r\n\"Removes routes\"\r\nEntryEnd\r\n", file);
    fclose(file);
  }
  TTestChannelFile setup;
  setup.name = "Guarded";
  setup.target = "tgtravix.trg";
  setup.extra = [&](TPropList& list) { PutText(list, kLists, 0, system); };
  std::string channel = WriteTestChannelFile(channels.folder, "guarded.chn", emulator->Port(), setup);
  const int before = emulator->ClientCount();
  TRunningProgram program("/B \"" + channel + "\"");
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(WaitUntil([&] { return program.TopWindow(QV_FRAME_CLASS) || !program.Running(); }));
  ASSERT_TRUE(program.Running()) << "the program ended";
  ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline)) << "the channel connects";
  const int client = emulator->ClientCount();
  // A new desktop opens the channel browser at the end of the start.
  HWND browser = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (browser = program.Shown("#32770", "")) != nullptr || !program.Running(); }));
  PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 60000));

  struct Step {
    const char* line;
    int button;
  } steps[] = {{"RLCMP:A=1;", kReject}, {"rlcmp:a=2;", kTransmit}};
  for (const Step& step : steps) {
    ASSERT_NO_FATAL_FAILURE(Type(program, step.line));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      return (dialog = program.Shown("#32770", "Dangerous command")) != nullptr || !program.Running();
    })) << step.line;
    ASSERT_NE(nullptr, dialog) << "the program ended";
    EXPECT_EQ("Tellarc - Dangerous command (system warning)", StoredWindowText(dialog));
    EXPECT_EQ("RLCMP", StoredWindowText(GetDlgItem(dialog, kCommandText)));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, step.button));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 60000)) << step.line;
  }
  // A plain line last: everything before it has arrived with it.
  ASSERT_NO_FATAL_FAILURE(Type(program, "EXEX;"));
  EXPECT_TRUE(emulator->WaitFor(
      [&] {
        const std::vector<std::string>& heard = emulator->Client(client).commands;
        return !heard.empty() && heard.back() == "EXEX;";
      },
      kDeadline));
  EXPECT_EQ((std::vector<std::string>{"rlcmp:a=2;", "EXEX;"}), emulator->Client(client).commands);
}

}  // namespace
