// tgtlumora.trg on a real channel: the login engine and telnet.prt to the
// MML exchange emulator on 127.0.0.1, set up with the nodes' "< " prompt.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "mmlemu.h"
#include "trgreal.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new TLoginEngineEnvironment);

// Runs one target against an emulator that is started anew for each test. The port it listens on
// is handed to the TRealHost that the test opens.
class LumoraLive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.Loaded());
    TMmlEmulatorOptions options;
    // Has to match the target's built-in prompt, since the session test checks replies against the
    // target's own list.
    options.prompt = "< ";
    emulator.SetOptions(options);
    // The reply to ALLIP also brings a header line and a closing END that are not among these
    // texts; the session test relies on both.
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    emulator.AddCommand("STATUS", {"NODE RUNNING"}, false);
    port = emulator.Start();
    ASSERT_NE(0, port);
  }
  void TearDown() override {
    // The target goes before the emulator stops; it is null when the test has already finished it.
    if (target) driver.done(target, 0);
    emulator.Stop();
  }
  std::string ReadUntil(const std::string& until) {
    // Reads through the driver and not straight from the channel, so the tests see what the target
    // passes on.
    return ReadThroughTarget([this](char* buffer, int size) { return driver.read(target, buffer, size); }, until,
                             60000);
  }
  std::string Command(const std::string& command, const std::string& until) {
    std::string line = command + "\r";
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_GT(driver.write(target, line.data(), (int)line.size()), 0) << command;
    return ReadUntil(until);
  }

  TDriver driver{"tgtlumora.trg"};
  TMmlEmulator emulator;
  int port = 0;
  void* target = 0;
};

TEST_F(LumoraLive, SessionWithPromptsPrintoutsAndFaultCodes) {
  TRealHost host(0, port);
  ASSERT_TRUE(host.Open());
  target = driver.init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  const char* prompts = driver.getStrings(target, TRG_LIST_PROMPTS, 0);

  // The greeting must be read off first, or its prompt could be taken for the answer to the
  // wake-up below.
  std::string greeting = ReadUntil("< ");
  EXPECT_TRUE(EndsWithAnyOf(greeting, prompts)) << greeting;

  // The wake-up is a bare carriage return; the node answers with its prompt.
  ASSERT_EQ(1, driver.connect(target, 0, 0, 0));
  EXPECT_EQ(5u, host.record.portState);
  std::string answer = ReadUntil("\r\n< ");
  ASSERT_TRUE(EndsWithAnyOf(answer, prompts)) << answer;
  host.record.portState = PORT_CONNECTED;  // as the host does on the prompt

  // Waiting for the prompt after END leaves nothing of this reply for the next command to read.
  std::string printout = Command("ALLIP;", "END\r\n< ");
  int headers = 0;
  for (const std::string& line : SplitCrLf(printout)) {
    int kind = driver.isPrintout(target, 0, line.c_str());
    // The header rule is spelled out again here, so a missed header fails as well as a line
    // wrongly taken for one.
    if (line.find("TIME ") != std::string::npos && line.find("PAGE ") != std::string::npos) {
      EXPECT_EQ(1, kind) << line;
      EXPECT_EQ(1, driver.isPrintout(target, 1, line.c_str())) << line;
      ++headers;
    } else {
      EXPECT_EQ(0, kind) << line;
    }
  }
  EXPECT_EQ(1, headers) << printout;
  EXPECT_NE(std::string::npos, printout.find("NO ALARMS")) << printout;

  std::string refused = Command("XYZZY;", "COMMAND UNKNOWN\r\n< ");
  bool faultLine = false;
  for (const std::string& line : SplitCrLf(refused)) {
    int code = -1;
    int found = driver.faultCode(target, line.c_str(), &code);
    // "FAULT CODE " is 11 characters long. Its line must give code 1, while any other line must
    // leave the code at -1.
    if (line.compare(0, 11, "FAULT CODE ") == 0) {
      EXPECT_EQ(1, found) << line;
      EXPECT_EQ(1, code) << line;
      faultLine = true;
    } else {
      EXPECT_EQ(0, found) << line;
      EXPECT_EQ(-1, code) << line;
    }
    EXPECT_EQ(0, driver.isPrintout(target, 0, line.c_str())) << line;
  }
  EXPECT_TRUE(faultLine) << refused;

  // A reply that matches no rule is handed on whole.
  std::string plain = Command("STATUS;", "NODE RUNNING\r\n< ");
  ASSERT_NE(std::string::npos, plain.find("NODE RUNNING")) << plain;
  EXPECT_EQ(0, driver.isPrintout(target, 0, "NODE RUNNING"));
  EXPECT_EQ(0, driver.faultCode(target, "NODE RUNNING", 0));

  ASSERT_EQ(1, driver.release(target, 0));
  EXPECT_EQ(0u, host.record.result);
  // The emulator takes commands on its own thread, so the logout may arrive after release has
  // returned. It is logged without its carriage return.
  EXPECT_TRUE(emulator.WaitFor(
      [this] {
        std::vector<std::string> commands = emulator.Client(1).commands;
        return !commands.empty() && commands.back() == "EXIT;";
      },
      60000));
  // Finished while the host is still open; clearing the pointer keeps TearDown from doing it
  // again.
  driver.done(target, 0);
  target = 0;
}

}  // namespace
