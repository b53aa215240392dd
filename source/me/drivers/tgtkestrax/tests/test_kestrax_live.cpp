// tgtkestrax.trg on a real channel: the login engine and telnet.prt to the
// MML exchange emulator on 127.0.0.1, which plays the exchange's logon
// dialogue ('S' handshake, user name, password) and its logoff question.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mmlemu.h"
#include "trgreal.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new TLoginEngineEnvironment);

const char kPrompt[] = "<\x1c";

std::string HeaderLine() {
  std::string line = "PBX1 14DEC26 12:34:56 SUBSCRIBER REPORT";
  line.resize(60, ' ');
  return line;
}

bool IsTargetWindow(HWND window) {
  char name[64] = "";
  return window && GetClassNameA(window, name, sizeof name) && strcmp(name, "Target_HiddenWindow") == 0;
}

// Dispatches the thread's messages but holds back the target's own timers:
// on a slow machine they would end a logon step or the logoff wait before
// the emulator's answer is read. The timers are tested on their own.
void PumpHoldingTargetTimers(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
      if (!(msg.message == WM_TIMER && IsTargetWindow(msg.hwnd))) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, 0, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

class KestraxLive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.Loaded());
    TMmlEmulatorOptions options;
    options.prompt = kPrompt;
    TMmlDialogueStep handshake, start, user, password;
    handshake.expect = "S";
    handshake.character = true;
    handshake.ignore = "\r\n";  // the line end of an answer that was refused
    start.send = "SSS";
    start.expect = ";";
    start.ignore = "S";
    user.send = std::string("\r\nENTER USER NAME\r\n") + kPrompt;
    user.expect = "OPER;";
    user.failure = "LOGON REJECT";
    password.send = std::string("\r\nENTER PASSWORD\r\n") + kPrompt;
    password.expect = "PW;";
    password.hidden = true;
    password.failure = "LOGON REJECT";
    options.dialogue = {handshake, start, user, password};
    options.controlKeys = "\x18";
    options.controlAnswers = {"\r\nDO YOU WANT TO LOG OFF? <"};
    emulator.SetOptions(options);
    emulator.AddCommand("LIST", {HeaderLine(), "SUBSCRIBER 1234 ACTIVE", "FAULT CODE 7", "END"}, false);
    emulator.AddCommand("O", {"LOGGED OFF"}, false);
    port = emulator.Start();
    ASSERT_NE(0, port);
  }
  void TearDown() override {
    if (target) driver.done(target, 0);
    emulator.Stop();
  }
  void Open(TRealHost& host) {
    ASSERT_TRUE(host.Open());
    target = driver.init(host.Channel(), &host.record);
    ASSERT_TRUE(target);
  }
  // Reads through the target while a logon runs: nothing reaches the host.
  std::string RunLogon(TRealHost& host) {
    std::string passed;
    DWORD start = GetTickCount();
    while (host.record.portState == PORT_CONNECTING && GetTickCount() - start < 60000) {
      char chunk[256];
      int got = driver.read(target, chunk, sizeof chunk);
      if (got > 0) passed.append(chunk, got);
      PumpHoldingTargetTimers(10);
    }
    return passed;
  }
  std::string ReadUntil(const std::string& until) {
    std::string text;
    DWORD start = GetTickCount();
    while (text.find(until) == std::string::npos && GetTickCount() - start < 60000) {
      char chunk[256];
      int got = driver.read(target, chunk, sizeof chunk);
      if (got > 0) text.append(chunk, got);
      else PumpHoldingTargetTimers(20);
    }
    return text;
  }
  int Commands(const std::string& command) {
    std::vector<std::string> commands = emulator.Client(1).commands;
    return (int)std::count(commands.begin(), commands.end(), command);
  }

  TDriver driver{"tgtkestrax.trg"};
  TMmlEmulator emulator;
  int port = 0;
  void* target = 0;
};

TEST_F(KestraxLive, LogonSessionAndLogoff) {
  TRealHost host(0, port);
  Open(host);
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  EXPECT_EQ(5u, host.record.portState);
  EXPECT_EQ("", RunLogon(host)) << "the logon dialogue is not passed on";
  EXPECT_EQ(3u, host.record.portState);
  EXPECT_EQ(0u, host.record.result);
  // The emulator takes the last answer on its own thread: wait for the login.
  EXPECT_TRUE(emulator.WaitFor([this] { return emulator.Client(1).loggedIn; }, 30000));
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ((std::vector<std::string>{"S", ";", "OPER;", "PW;"}), log.dialogueAnswers);

  // The exchange's prompt after the logon reaches the host.
  std::string welcome = ReadUntil(kPrompt);
  EXPECT_TRUE(EndsWithAnyOf(welcome, driver.getStrings(target, TRG_LIST_PROMPTS, 0))) << welcome;
  host.record.portState = PORT_CONNECTED;

  std::string line = "LIST;\r";
  ASSERT_GT(driver.write(target, line.data(), (int)line.size()), 0);
  std::string reply = ReadUntil(std::string("END\r\n") + kPrompt);
  bool header = false, plain = false, fault = false;
  for (const std::string& each : SplitCrLf(reply)) {
    int code = -1;
    if (each == HeaderLine()) {
      EXPECT_EQ(1, driver.isPrintout(target, 0, each.c_str())) << each;
      header = true;
    } else {
      EXPECT_EQ(0, driver.isPrintout(target, 0, each.c_str())) << each;
    }
    // The exchange's fault codes are not read: the line is passed on as text.
    EXPECT_EQ(0, driver.faultCode(target, each.c_str(), &code)) << each;
    EXPECT_EQ(-1, code) << each;
    if (each == "FAULT CODE 7") fault = true;
    if (each == "SUBSCRIBER 1234 ACTIVE") plain = true;
  }
  EXPECT_TRUE(header && plain && fault) << reply;

  // The release key; the exchange's logoff question is confirmed once.
  ASSERT_EQ(1, driver.release(target, 0));
  EXPECT_EQ(0u, host.record.result);
  std::string logoff = ReadUntil(std::string("LOGGED OFF\r\n") + kPrompt);
  EXPECT_NE(std::string::npos, logoff.find("DO YOU WANT TO LOG OFF? <")) << logoff;
  EXPECT_TRUE(emulator.WaitFor([this] { return Commands("O;") == 1; }, 30000));
  EXPECT_EQ("\x18", emulator.Client(1).controlKeys);
  PumpHoldingTargetTimers(500);
  EXPECT_EQ(1, Commands("O;"));
}

TEST_F(KestraxLive, RejectedUserName) {
  TRealHost host(0, port);
  Open(host);
  ASSERT_EQ(1, driver.connect(target, "GUEST", "PW", 0));
  RunLogon(host);
  EXPECT_EQ(5u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ((std::vector<std::string>{"S", ";", "GUEST;"}), log.dialogueAnswers);
  EXPECT_EQ(1, log.loginFailures);
  EXPECT_FALSE(log.loggedIn);
}

// The logon ends when the password is sent; the exchange's refusal of it
// comes afterwards and reaches the host as text.
TEST_F(KestraxLive, RejectedPasswordIsPassedOn) {
  TRealHost host(0, port);
  Open(host);
  ASSERT_EQ(1, driver.connect(target, "OPER", "WRONG", 0));
  RunLogon(host);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
  std::string refusal = ReadUntil("LOGON REJECT\r\n");
  EXPECT_NE(std::string::npos, refusal.find("LOGON REJECT")) << refusal;
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ((std::vector<std::string>{"S", ";", "OPER;", "WRONG;"}), log.dialogueAnswers);
  EXPECT_EQ(1, log.loginFailures);
}

}  // namespace
