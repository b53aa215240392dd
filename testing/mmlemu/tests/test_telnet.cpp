// Telnet option negotiation at connect: what the emulator asks, how it
// takes the answers and refusals, the terminal-type query, and telnet
// commands mixed into typed text.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

const char IAC = (char)255, DONT = (char)254, DO = (char)253, WONT = (char)252, WILL = (char)251, SB = (char)250,
           SE = (char)240;

std::string Cmd(char verb, int option) { return std::string{IAC, verb, (char)option}; }

std::string Negotiating(TMmlEmulator& emulator, bool login = false) {
  TMmlEmulatorOptions options;
  options.negotiation = TMmlEmulatorOptions::DefaultNegotiation();
  options.login = login;
  emulator.SetOptions(options);
  return options.negotiation;
}

}  // namespace

TEST(Telnet, DefaultNegotiation) {
  EXPECT_EQ(Cmd(WILL, 1) + Cmd(WILL, 3) + Cmd(WILL, 5) + Cmd(DO, 24) + Cmd(DO, 31),
            TMmlEmulatorOptions::DefaultNegotiation());
}

// The client answers as a telnet client that accepts echo, go-ahead
// suppression and the terminal type, and refuses status and window size.
TEST(Telnet, AnswersAndTerminalType) {
  TMmlEmulator emulator;
  const std::string negotiation = Negotiating(emulator);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ(negotiation + "<", client.ReadBytes(negotiation.size() + 1));

  const std::string answers = Cmd(DO, 1) + Cmd(DO, 3) + Cmd(DONT, 5) + Cmd(WILL, 24) + Cmd(WONT, 31);
  ASSERT_TRUE(client.Send(answers));
  // WILL TERMINAL-TYPE is followed by the query; the other answers by nothing.
  const std::string query = {IAC, SB, 24, 1, IAC, SE};
  EXPECT_EQ(query, client.ReadBytes(6));
  const std::string type = std::string{IAC, SB, 24, 0} + "VT100" + std::string{IAC, SE};
  ASSERT_TRUE(client.Send(type));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).terminalType == "VT100"; }, kWaitMs));
  ASSERT_TRUE(client.Send("\r"));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  EXPECT_EQ(answers + type, emulator.Client(1).telnet);
  EXPECT_TRUE(emulator.Client(1).commands == std::vector<std::string>{""});
}

// Requests of the client's own are refused, each once only, so that a
// client answering every refusal with a request cannot loop.
TEST(Telnet, RefusesClientRequestsOnce) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));

  struct {
    std::string sent;
    std::string answer;
  } cases[] = {
      {Cmd(DO, 200), Cmd(WONT, 200)},
      {Cmd(WILL, 39), Cmd(DONT, 39)},
      {Cmd(DO, 1), Cmd(WONT, 1)},
      {Cmd(WILL, 24), Cmd(DONT, 24)},
      {Cmd(DONT, 3), ""},
      {Cmd(WONT, 3), ""},
      {Cmd(DO, 200), ""},
      {Cmd(WILL, 39), ""},
      {std::string{IAC, (char)241}, ""},  // NOP
  };
  std::string all;
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(row++));
    all += c.sent;
    ASSERT_TRUE(client.Send(c.sent + "\r"));
    EXPECT_EQ(c.answer + "\r\n<", client.ReadUntil("\r\n<"));
  }
  EXPECT_EQ(all, emulator.Client(1).telnet);
}

// Telnet commands and escaped 255 bytes inside a typed line are not text.
TEST(Telnet, CommandsInsideTypedText) {
  TMmlEmulator emulator;
  Negotiating(emulator, true);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  const std::string negotiation = TMmlEmulatorOptions::DefaultNegotiation();
  EXPECT_EQ(negotiation + "USERCODE:", client.ReadUntil("USERCODE:"));

  // Split so that every telnet command is cut across two sends.
  const std::string typed = "SYS" + Cmd(DO, 1) + "TEM\r" + "SECRET" + std::string{IAC, IAC} + "\r" + "EX" +
                            std::string{IAC, SB, 24, 0} + "dtterm" + std::string{IAC, SE} + "IDP;" + Cmd(WILL, 24) +
                            "\r";
  for (size_t i = 0; i < typed.size(); i += 2) ASSERT_TRUE(client.Send(typed.substr(i, 2)));
  std::string answer = client.ReadUntil("END\r\n<");
  // Echo without the telnet bytes; the escaped 255 is no part of the
  // password; the terminal-type query waits for the printout's flush.
  EXPECT_EQ(0u, answer.find("SYSTEM\r\nPASSWORD:\r\n<EX")) << answer;
  EXPECT_NE(std::string::npos, answer.find("IDP;" + std::string{IAC, SB, 24, 1, IAC, SE} + "\r\nEXCH01"))
      << answer;

  TMmlClientLog log = emulator.Client(1);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ((std::vector<std::string>{"SYSTEM"}), log.userNames);
  EXPECT_EQ((std::vector<std::string>{"SECRET"}), log.passwords);
  EXPECT_EQ((std::vector<std::string>{"EXIDP;"}), log.commands);
  EXPECT_EQ("dtterm", log.terminalType);
  const std::string sent = Cmd(DO, 1) + std::string{IAC, SB, 24, 0} + "dtterm" + std::string{IAC, SE} + Cmd(WILL, 24);
  EXPECT_EQ(sent, log.telnet);
}

// A sub-negotiation that never ends is kept bounded and does not end the
// connection; its IAC SE ends it.
TEST(Telnet, LongSubnegotiation) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  ASSERT_TRUE(client.Send(std::string{IAC, SB, 24, 0} + std::string(100000, 'x') + std::string{IAC, SE} + "\r"));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  TMmlClientLog log = emulator.Client(1);
  EXPECT_LE(log.telnet.size(), 4096u);
  EXPECT_GT(log.terminalType.size(), 4000u);
  EXPECT_LE(log.terminalType.size(), 4096u);
  EXPECT_EQ(std::string::npos, log.terminalType.find_first_not_of('x'));
  EXPECT_EQ(100007u, log.bytesReceived);
}

namespace {

std::string Param(const std::string& name, const std::string& value) {
  return std::string(1, '\0') + name + std::string(1, '\1') + value;
}

std::string Sub(int option, int sub, const std::string& list) {
  return std::string{IAC, SB, (char)option, (char)sub} + list + std::string{IAC, SE};
}

}  // namespace

// The session-parameter options served as an exchange front end does: the
// table on request, a result for each SET, and the alarm channel.
TEST(Telnet, SessionParameterServer) {
  struct Row {
    const char* name;
    int setResult;
    const char* badParam;
    bool alarmChannel;
    int openResult;
  } rows[] = {
      {"accepting", 0, "", true, 0},
      {"rejecting", 7, "OUTPUTDEV=X", false, 3},
  };
  for (const Row& row : rows) {
    TMmlEmulator emulator;
    TMmlEmulatorOptions options;
    options.sessionParams = true;
    options.sessionTable = Param("OUTPUTDEV", "P1");
    options.setResultCode = row.setResult;
    options.setBadParam = row.badParam;
    options.alarmChannel = row.alarmChannel;
    options.alarmOpenResult = row.openResult;
    options.alarmSource = "SRC";
    emulator.SetOptions(options);
    int port = emulator.Start();
    ASSERT_NE(0, port);
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(Cmd(DO, 100) + "<", client.ReadBytes(4)) << row.name;

    ASSERT_TRUE(client.Send(Cmd(WILL, 100) + Cmd(WILL, 102) + Sub(100, 2, "")));
    std::string offered = Cmd(row.alarmChannel ? DO : DONT, 102) + Sub(100, 3, Param("OUTPUTDEV", "P1"));
    EXPECT_EQ(offered, client.ReadBytes(offered.size())) << row.name;

    ASSERT_TRUE(client.Send(Sub(100, 0, Param("OUTPUTDEV", "P9"))));
    std::string result = Param("RESULTCODE", std::to_string(row.setResult));
    if (*row.badParam) result += Param("BADPARAM", row.badParam);
    EXPECT_EQ(Sub(100, 1, result), client.ReadBytes(result.size() + 6)) << row.name;
    EXPECT_EQ(std::vector<std::string>{Param("OUTPUTDEV", "P9")}, emulator.Client(1).sessionSets) << row.name;

    ASSERT_TRUE(client.Send(Sub(102, 0, "")));
    std::string open = Param("RESULTCODE", std::to_string(row.openResult)) + Param("SOURCE", "SRC") +
                       Param("MISSEDSOURCE", "");
    EXPECT_EQ(Sub(102, 1, open), client.ReadBytes(open.size() + 6)) << row.name;
    EXPECT_EQ(row.openResult == 0, emulator.Client(1).alarmChannelOpen) << row.name;
    // Reports go only over an open alarm channel.
    EXPECT_EQ(row.openResult == 0 ? 1 : 0, emulator.SendAlarmChannelReport(2, "BSC5")) << row.name;
    if (row.openResult == 0) {
      std::string report = Sub(102, 2, Param("SOURCE", "BSC5"));
      EXPECT_EQ(report, client.ReadBytes(report.size()));
    }

    ASSERT_TRUE(client.Send(std::string{IAC, SB, 101} + "CMD1" + std::string{IAC, SE} + Cmd(DO, 101) + "\r"));
    EXPECT_EQ("\r\n<", client.ReadUntil("<"));
    EXPECT_EQ(std::vector<std::string>{"CMD1"}, emulator.Client(1).commandIds) << row.name;
  }
}
