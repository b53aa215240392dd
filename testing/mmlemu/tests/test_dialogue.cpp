// The emulator's own login dialogues: steps with line and single-byte
// answers, ignored bytes, hidden answers, a wrong answer starting over, and
// control keys answered in the session.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

// A gateway: user, hidden password, network element.
TMmlEmulatorOptions Gateway() {
  TMmlEmulatorOptions options;
  // After the prompt and the expected answer come two flags, the first for a single-byte answer
  // and the second for a hidden one, then the bytes to ignore. The password sets only the second
  // flag.
  options.dialogue = {{"\r\nUserid:", "OPER"}, {"\r\nPassword:", "PW", false, true}, {"\r\nNE:", "EXCH01"}};
  options.loginFailure = "Login incorrect";
  options.welcome = "\r\nCONNECTED\r\n";
  return options;
}

TEST(Dialogue, StepsInOrderThenTheSession) {
  TMmlEmulator emulator(Gateway());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ("\r\nUserid:", client.ReadUntil("Userid:"));
  client.Send("OPER\r\n");
  // The line end after OPER is the one that opens the next prompt; the typed CR LF is not echoed
  // as well.
  EXPECT_EQ("OPER\r\nPassword:", client.ReadUntil("Password:")) << "the user is echoed";
  client.Send("PW\r\n");
  EXPECT_EQ("\r\nNE:", client.ReadUntil("NE:")) << "the password is not";
  client.Send("EXCH01\r\n");
  EXPECT_EQ("EXCH01\r\nCONNECTED\r\n<", client.ReadUntil("<"));
  // The log is filled on the emulator's side while the test reads the socket, so the test waits
  // for the state instead of reading it once. The hidden password is still logged in plain text
  // among the answers.
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loggedIn; }, kWaitMs));
  EXPECT_EQ(std::vector<std::string>({"OPER", "PW", "EXCH01"}), emulator.Client(1).dialogueAnswers);
  EXPECT_EQ(0, emulator.Client(1).loginFailures);
}

TEST(Dialogue, WrongAnswerStartsOverOrDrops) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "ask again");
    TMmlEmulatorOptions options = Gateway();
    options.dropOnLoginFailure = drop;
    // A failure text of the step itself is sent in place of the general "Login incorrect".
    options.dialogue[2].failure = "ERROR: NO SUCH NE";
    TMmlEmulator emulator(options);
    int port = emulator.Start();
    ASSERT_NE(0, port);
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    client.ReadUntil("Userid:");
    client.Send("OPER\r\n");
    client.ReadUntil("Password:");
    client.Send("PW\r\n");
    client.ReadUntil("NE:");
    client.Send("EXCH99\r\n");
    if (drop) {
      std::string rest;
      EXPECT_TRUE(client.ReadToClose(rest));
      // The rest also holds the echo of EXCH99, so the message is searched for rather than
      // compared whole.
      EXPECT_NE(std::string::npos, rest.find("ERROR: NO SUCH NE")) << rest;
    } else {
      // The message ends its own line and the first prompt opens with CR LF, which gives the blank
      // line between them.
      EXPECT_EQ("EXCH99\r\nERROR: NO SUCH NE\r\n\r\nUserid:", client.ReadUntil("Userid:"));
    }
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loginFailures == 1; }, kWaitMs));
    EXPECT_FALSE(emulator.Client(1).loggedIn);
  }
}

TEST(Dialogue, SingleByteAnswersAndIgnoredBytes) {
  TMmlEmulatorOptions options;
  // The first step has no prompt and takes one byte without a line end. The second takes a line,
  // but drops each S before it, so "SS;" is echoed and logged as ";".
  options.dialogue = {{"", "S", true}, {"SSS", ";", false, false, "S"}};
  options.prompt = "<\x1c";
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  client.Send("S");
  EXPECT_EQ("SSS", client.ReadUntil("SSS"));
  // More handshake bytes in flight are dropped; then the line.
  client.Send("SS;\r");
  EXPECT_EQ(";<\x1c", client.ReadUntil("<\x1c")) << "the welcome text brings its own line end";
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loggedIn; }, kWaitMs));
  EXPECT_EQ(std::vector<std::string>({"S", ";"}), emulator.Client(1).dialogueAnswers);

  // After a refused line, the LF of its CR LF is not taken as the answer
  // of a single-byte first step.
  options.dialogue = {{"?", "S", true}, {"SSS", ";", false, false, "S"}};
  options.dialogue[1].failure = "LOGON REJECT";
  // The emulator is stopped before it gets the new dialogue. After the restart the count of
  // clients begins again, so Client(1) below is the second connection.
  emulator.Stop();
  emulator.SetOptions(options);
  port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient again;
  ASSERT_TRUE(again.Connect(port));
  again.ReadUntil("?");
  again.Send("S");
  again.ReadUntil("SSS");
  // The CR ends the refused line and the dialogue goes back to its first step, which takes any
  // single byte. The LF still to come would be refused there if it were not skipped.
  again.Send("X\r\n");
  EXPECT_EQ("X\r\nLOGON REJECT\r\n?", again.ReadUntil("\r\n?"));
  again.Send("S");
  EXPECT_EQ("SSS", again.ReadUntil("SSS")) << "the S, not the LF, answered the first step";
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).dialogueAnswers.size() == 3; }, kWaitMs));
  EXPECT_EQ(std::vector<std::string>({"S", "X", "S"}), emulator.Client(1).dialogueAnswers);
}

TEST(Dialogue, ControlKeysAreAnswered) {
  TMmlEmulatorOptions options;
  // Keys and answers are paired by position: 0x18 gets the first answer and 0x04 the second. A key
  // works at once, without a line end.
  options.controlKeys = std::string("\x18\x04", 2);
  options.controlAnswers = {"\r\nLOG OFF? <", "\r\nINTERRUPTED\r\n<"};
  options.echo = false;
  TMmlEmulator emulator(options);
  emulator.AddCommand("O", {"LOGGED OFF"}, false);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  client.ReadUntil("<");
  client.Send("\x18");
  EXPECT_EQ("\r\nLOG OFF? <", client.ReadUntil("? <"));
  // After the key's question this is an ordinary command from AddCommand, so the session stays
  // open and the next key is still answered.
  client.Send("O;\r");
  EXPECT_EQ("\r\nLOGGED OFF\r\n<", client.ReadUntil("OFF\r\n<"));
  client.Send("\x04");
  EXPECT_EQ("\r\nINTERRUPTED\r\n<", client.ReadUntil("INTERRUPTED\r\n<"));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).controlKeys.size() == 2; }, kWaitMs));
  EXPECT_EQ(std::string("\x18\x04", 2), emulator.Client(1).controlKeys);
  // Control keys have their own log and do not appear among the commands.
  EXPECT_EQ(std::vector<std::string>({"O;"}), emulator.Client(1).commands);
}

}  // namespace
