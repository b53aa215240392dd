// The login dialogue: prompts, accepted and refused logins, asking again
// or dropping, and what the log keeps of it.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

// Login is switched on with one known user and password, the pair the table in AcceptedOrRefused
// varies by a blank or a letter's case. Each call builds a fresh object, so a test may change its
// copy before giving it to an emulator.
TMmlEmulatorOptions LoginOptions() {
  TMmlEmulatorOptions options;
  options.login = true;
  options.user = "OPER";
  options.password = "Pass1";
  return options;
}

// Connects and answers the two prompts; what came back after the password.
std::string LogIn(TRawClient& client, int port, const std::string& user, const std::string& password,
                  const std::string& until) {
  // Each early return names the step that failed. The callers compare the result with the expected
  // answer, so that text appears in the failure message.
  if (!client.Connect(port)) return "no connection";
  if (client.ReadUntil("USERCODE:") != "USERCODE:") return "no user prompt";
  client.Send(user + "\r\n");
  std::string echo = client.ReadUntil("PASSWORD:");
  // The echo must match what was typed exactly: "  OPER " has to come back with its blanks,
  // followed by the line end and the password prompt.
  if (echo != user + "\r\nPASSWORD:") return "user answer: " + echo;
  client.Send(password + "\r\n");
  return client.ReadUntil(until);
}

}  // namespace

TEST(Login, AcceptedOrRefused) {
  TMmlEmulator emulator(LoginOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  struct {
    const char* name;
    const char* user;
    const char* password;
    bool accepted;
  } cases[] = {
      {"right", "OPER", "Pass1", true},
      {"blanks around the user", "  OPER ", "Pass1", true},
      {"password in other case", "OPER", "pass1", false},
      {"other user", "OPERX", "Pass1", false},
      {"user in other case", "oper", "Pass1", false},
      {"nothing typed", "", "", false},
      {"blank after the password", "OPER", "Pass1 ", false},
  };
  // Counts connections in step with the emulator, which numbers its clients from 1. Every case
  // connects once, so the first is client 1 and the seventh is client 7.
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRawClient client;
    std::string answer = LogIn(client, port, c.user, c.password, c.accepted ? "<" : "USERCODE:");
    ++number;
    // The password is never echoed; a refusal asks for the user again.
    EXPECT_EQ(c.accepted ? "\r\n<" : "\r\nAUTHORIZATION FAILURE\r\nUSERCODE:", answer);
    // The log is kept on the emulator's side, so the test waits until the password shows up there
    // before it checks the rest.
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(number).passwords.size() == 1; }, kWaitMs));
    TMmlClientLog log = emulator.Client(number);
    EXPECT_EQ(number, log.number);
    EXPECT_EQ(c.accepted, log.loggedIn);
    EXPECT_EQ(c.accepted ? 0 : 1, log.loginFailures);
    ASSERT_EQ(1u, log.userNames.size());
    // Names are logged as typed: "  OPER " is accepted but keeps its blanks in the log.
    EXPECT_EQ(c.user, log.userNames[0]);
    EXPECT_EQ(c.password, log.passwords[0]);
    EXPECT_TRUE(log.commands.empty());
  }
}

TEST(Login, AgainAfterRefusalThenCommands) {
  TMmlEmulator emulator(LoginOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  // LogIn reads up to the second USERCODE:, so that prompt is already consumed and the next thing
  // to send on the same connection is the user name.
  ASSERT_EQ("\r\nAUTHORIZATION FAILURE\r\nUSERCODE:", LogIn(client, port, "OPER", "wrong", "USERCODE:"));
  ASSERT_TRUE(client.Send("OPER\r\n"));
  EXPECT_EQ("OPER\r\nPASSWORD:", client.ReadUntil("PASSWORD:"));
  ASSERT_TRUE(client.Send("Pass1\r\n"));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(client.Send("EXIDP;\r\n"));
  std::string printout = client.ReadUntil("END\r\n<");
  EXPECT_EQ(0u, printout.find("EXIDP;\r\nEXCH01")) << printout;

  TMmlClientLog log = emulator.Client(1);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ(1, log.loginFailures);
  // One log covers the whole connection: both attempts are listed in order, and the later success
  // leaves the failure count at 1.
  EXPECT_EQ((std::vector<std::string>{"OPER", "OPER"}), log.userNames);
  EXPECT_EQ((std::vector<std::string>{"wrong", "Pass1"}), log.passwords);
  EXPECT_EQ((std::vector<std::string>{"EXIDP;"}), log.commands);
}

TEST(Login, DropOnRefusal) {
  TMmlEmulatorOptions options = LoginOptions();
  options.dropOnLoginFailure = true;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRawClient refused;
  // Reading stops at the end of the failure line because no new prompt is due. The empty rest
  // below then proves that nothing came between that line and the close.
  ASSERT_EQ("\r\nAUTHORIZATION FAILURE\r\n", LogIn(refused, port, "OPER", "nope", "FAILURE\r\n"));
  std::string rest;
  EXPECT_TRUE(refused.ReadToClose(rest));
  EXPECT_EQ("", rest);
  ASSERT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).connected; }, kWaitMs));

  // The right password still gets in on a connection of its own.
  TRawClient accepted;
  EXPECT_EQ("\r\n<", LogIn(accepted, port, "OPER", "Pass1", "<"));
  // The dropped connection keeps number 1, so this one is client 2.
  EXPECT_TRUE(emulator.Client(2).loggedIn);
}

// LogIn is of no use here, since it expects the standard prompts and an echo. Without echo each
// answer starts directly with the line break. Lines end in a bare CR here, where LogIn sends CR
// LF.
TEST(Login, OwnPromptsWithoutEcho) {
  TMmlEmulatorOptions options = LoginOptions();
  options.userPrompt = "login: ";
  options.passwordPrompt = "Password: ";
  options.loginFailure = "Login incorrect";
  options.prompt = "> ";
  options.echo = false;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ("login: ", client.ReadUntil("login: "));
  ASSERT_TRUE(client.Send("OPER\r"));
  EXPECT_EQ("\r\nPassword: ", client.ReadUntil("Password: "));
  ASSERT_TRUE(client.Send("x\r"));
  EXPECT_EQ("\r\nLogin incorrect\r\nlogin: ", client.ReadUntil("login: "));
  ASSERT_TRUE(client.Send("OPER\r"));
  EXPECT_EQ("\r\nPassword: ", client.ReadUntil("Password: "));
  ASSERT_TRUE(client.Send("Pass1\r"));
  EXPECT_EQ("\r\n> ", client.ReadUntil("> "));
}
