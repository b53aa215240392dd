// The exchange's login answered in the input pane of the real program: a
// channel opened from its file starts Buffered, and the lines typed at the
// user-code and password prompts go to the exchange at once as the login's
// answers, not queued for the first MML prompt as commands. The password is
// kept nowhere: the input pane's history (its log written at the end), the
// trace and the port's raw log show it masked or not at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "appguids.h"
#include "chanrec.h"
#include "frametest.h"
#include "mmlemu.h"
#include "operatordriver.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "tracetest.h"

namespace {

const DWORD kDeadline = TOperatorProgram::Deadline;

// What the port's raw log holds: RawLog<n>.log in the log folder.
std::string RawLog(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\RawLog*.log").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string();
  std::string text = ReadFileBytes(folder + "\\" + found.cFileName);
  FindClose(search);
  return text;
}

// The bytes the raw log says were received (0x19) or sent (0x18); each
// block is the marker and what followed it up to the next marker.
std::string RawBlocks(const std::string& log, char marker) {
  std::string out;
  bool in = false;
  for (char c : log) {
    if (c == 0x18 || c == 0x19) {
      in = c == marker;
      continue;
    }
    if (in) out += c;
  }
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

class LoginAnswers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A Ravix 11 that asks for the user code SYSTEM and the password SECRET.
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    options.login = true;
    emulator = new TMmlEmulator(options);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("loginans");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_LOGFILES, logs.c_str(), 0));
  }
  // A channel file as an operator keeps one: Buffered, its input pane
  // written to its log at the end, the raw log on.
  std::string Channel() {
    TTestChannelFile setup;
    setup.name = "Login";
    setup.target = "tgtravix.trg";
    setup.extra = [](TPropList& list) {
      ChannelOpenModeSettings open = {};
      open.openPort = 1;
      open.initialMode = ChannelOpenModeSettings::ModeBuffered;
      list.Set(&GUID_QV_CHANNEL_SETTINGS, 1, &open, sizeof open);
      ChannelPreferenceSettings preferences;
      preferences.SetDefaults();
      preferences.saveInput = 1;
      list.Set(&GUID_QV_CHANNEL_SETTINGS, 2, &preferences, sizeof preferences);
      ChannelLoggingOptions logging = {};
      logging.rawData = 1;
      list.Set(&GUID_QV_CHANNEL_SETTINGS, 4, &logging, sizeof logging);
    };
    return WriteTestChannelFile(channels.folder, "login.chn", emulator->Port(), setup);
  }
  // Waits until the exchange's prompt has reached the program n times.
  bool PromptShown(const std::string& prompt, size_t n) {
    return PollUntil([&] { return Count(RawBlocks(RawLog(logs), 0x19), prompt) >= n; }, kDeadline);
  }
  static std::string Heard() {
    std::string text;
    for (const TMmlClientLog& client : emulator->Clients()) {
      text += " client " + std::to_string(client.number) + ": users";
      for (const std::string& user : client.userNames) text += " '" + user + "'";
      text += " passwords";
      for (const std::string& password : client.passwords) text += " '" + password + "'";
      text += " commands";
      for (const std::string& command : client.commands) text += " '" + command + "'";
    }
    return text;
  }

  TCleanInstall keys;
  TChannelFolder channels{"loginchn"};
  TDocumentsFolder documents;
  TTraceSwitch trace;
  std::string folder, logs = documents.TraceFile().substr(0, documents.TraceFile().rfind('\\'));
  static TMmlEmulator* emulator;
};
TMmlEmulator* LoginAnswers::emulator = nullptr;

TEST_F(LoginAnswers, ABufferedChannelSendsTheLoginAnswersAtOnceAndKeepsThePasswordNowhere) {
  std::string file = Channel();
  {
    TOperatorProgram program("/B \"" + file + "\"");
    ASSERT_TRUE(program.started);
    HWND win = program.WaitForChannel("#1 Login");
    ASSERT_TRUE(win != nullptr) << "the channel window";
    HWND pane = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (pane = TOperatorProgram::InputPane(win)) != nullptr; }, kDeadline))
        << "its input pane";

    // The operator answers what the exchange asks, once it has taken every
    // line the program sent (an empty line the channel sends as it connects
    // is an answer too, which the exchange refuses and asks again).
    int answered = 0;
    while (!emulator->Client(1).loggedIn && answered < 6) {
      std::string asked;
      ASSERT_TRUE(PollUntil([&] {
        // Each answer the exchange took brought the next question.
        const TMmlClientLog client = emulator->Client(1);
        const size_t taken = client.userNames.size() + client.passwords.size();
        const std::string raw = RawLog(logs);
        std::string received = RawBlocks(raw, 0x19);
        if (Count(RawBlocks(raw, 0x18), "\r") != taken ||
            Count(received, "USERCODE:") + Count(received, "PASSWORD:") != taken + 1)
          return false;
        while (!received.empty() && received.back() == ' ') received.pop_back();
        for (const char* prompt : {"USERCODE:", "PASSWORD:"})
          if (received.size() >= strlen(prompt) && received.compare(received.size() - strlen(prompt), std::string::npos, prompt) == 0)
            asked = prompt;
        return !asked.empty();
      }, kDeadline)) << "a login prompt;" << Heard() << " raw: " << RawLog(logs);
      const TMmlClientLog before = emulator->Client(1);
      const size_t taken = before.userNames.size() + before.passwords.size();
      TOperatorProgram::TypeLine(pane, asked == "USERCODE:" ? "SYSTEM" : "SECRET");
      ++answered;
      ASSERT_TRUE(emulator->WaitFor([&] {
        const TMmlClientLog client = emulator->Client(1);
        return client.userNames.size() + client.passwords.size() > taken;
      }, kDeadline)) << "the answer at " << asked << " reached the login at once;" << Heard();
    }
    ASSERT_TRUE(emulator->Client(1).loggedIn) << Heard();
    EXPECT_EQ("SYSTEM", emulator->Client(1).userNames.back());

    // Logged in, the channel sends the operator's commands.
    ASSERT_TRUE(PromptShown("\x03<", 1)) << Heard();
    TOperatorProgram::TypeLine(pane, "EXIDP;");
    EXPECT_TRUE(emulator->WaitFor([] { return Has(emulator->Client(1).commands, "EXIDP;"); }, kDeadline)) << Heard();
    EXPECT_FALSE(Has(emulator->Client(1).commands, "SECRET")) << "the password went as a command;" << Heard();
    EXPECT_FALSE(Has(emulator->Client(1).commands, "SYSTEM")) << "the user code went as a command;" << Heard();
    EXPECT_EQ(0u, program.Close());
  }

  // The input pane's history, written to its log at the end: the user code
  // and the command, no password.
  std::string history = ReadFileBytes(logs + "\\Login_input.log");
  EXPECT_NE(std::string::npos, history.find("SYSTEM")) << history;
  EXPECT_NE(std::string::npos, history.find("EXIDP;")) << history;
  EXPECT_EQ(std::string::npos, history.find("SECRET")) << history;
  // The trace names the hidden line by its stars.
  std::string traced = ReadFileBytes(documents.TraceFile());
  EXPECT_NE(std::string::npos, traced.find("hidden line sent: '******'"));
  EXPECT_EQ(std::string::npos, traced.find("SECRET"));
  // The raw log keeps the exchange's bytes as they came and the typed
  // password masked.
  std::string raw = RawLog(logs);
  EXPECT_NE(std::string::npos, RawBlocks(raw, 0x19).find("PASSWORD:")) << raw;
  EXPECT_NE(std::string::npos, RawBlocks(raw, 0x18).find("SYSTEM")) << raw;
  EXPECT_NE(std::string::npos, RawBlocks(raw, 0x18).find("******")) << raw;
  EXPECT_EQ(std::string::npos, raw.find("SECRET")) << raw;
}

}  // namespace
