// End to end: two channels through the login engine and telnet to the
// exchange emulator playing the gateway (user, hidden password, network
// element), the second waiting for the first; then printouts, fault codes
// and plain replies through the target.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "marlixtest.h"
#include "mmlemu.h"
#include "trgreal.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new TLoginEngineEnvironment);

// Splits at line feeds and drops carriage returns. The text after the last line feed is kept as a
// line of its own, so "A\r\n<" gives "A" and "<", and empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

class Gateway : public MarlixTest {
 protected:
  // The emulator asks the three questions in this order. The element answer carries ",EH=16"
  // because Properties() switches exchange headers on; dropping the switch there means changing
  // the expected text here.
  TMmlEmulatorOptions GatewayOptions(const std::string& user, const std::string& password) {
    TMmlEmulatorOptions options;
    TMmlDialogueStep userStep, passwordStep, elementStep;
    userStep.send = "\r\nUserid:";
    userStep.expect = user;
    passwordStep.send = "\r\nPassword:";
    passwordStep.expect = password;
    passwordStep.hidden = true;
    elementStep.send = "\r\nNE:";
    elementStep.expect = "EXCH01,EH=16";
    options.dialogue = {userStep, passwordStep, elementStep};
    options.loginFailure = "Login incorrect";
    options.welcome = "\r\nCONNECTED\r\n";
    options.prompt = "<";
    return options;
  }
  // The tag in pontusPwTag must match the one given to StorePassword, since that is how a channel
  // finds its account. Both channels of a test get the same properties and so the same account.
  std::vector<TProp> Properties() {
    return {TextProperty(GUID_NC_PLUGINS, 0, "pontusInternalName=EXCH01,pontusPwTag=E2ETAG"),
            TProp{kExhdrOn, 0, Dword(1)}};
  }
  // Only targets that were really created are kept in the list. A test that calls done itself must
  // also null or clear the entry, as both tests below do, or a dead pointer stays behind.
  void* Init(TRealHost& host) {
    void* target = Driver().init(host.Channel(), &host.record);
    if (target) targets.push_back(target);
    return target;
  }
  // The login runs inside the driver's read, so this loop is also what drives the dialogue with
  // the emulator.
  std::string ReadUntil(void* target, const std::string& until) {
    return ReadThroughTarget([&](char* buffer, int size) { return Driver().read(target, buffer, size); }, until,
                             60000);
  }
};

TEST_F(Gateway, TwoChannelsShareOneLogin) {
  std::string user = WindowsUser();
  ASSERT_FALSE(user.empty());
  StorePassword("E2ETAG", user, "gw-Pass1");
  TMmlEmulator emulator(GatewayOptions(user, "gw-Pass1"));
  // The last argument decides whether the answer comes as a printout: the rows below expect a TIME
  // header line for ALLIP and none for HELLO.
  emulator.AddCommand("ALLIP", {"ALARM LIST", "NO ALARMS"}, true);
  emulator.AddCommand("HELLO", {"JUST SOME TEXT"}, false);
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRealHost first(0, port, TARGET_INIT_SIZE_MAIN, PORT_RELEASED, Properties());
  ASSERT_TRUE(first.Open());
  void* master = Init(first);
  ASSERT_TRUE(master);
  TRealHost second(0, port, TARGET_INIT_SIZE_MML, PORT_RELEASED, Properties());
  ASSERT_TRUE(second.Open());
  void* waiting = Init(second);
  ASSERT_TRUE(waiting);
  // Client numbers follow the order of connection, so the first channel must be opened first for
  // Client(1) and Client(2) below to mean what they do.
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.ClientCount() == 2; }, 30000));

  // The second channel holds back while the first logs in.
  char chunk[64];
  // This check has to come before the master is read. The master's login moves on only in its own
  // reads, so it cannot have finished yet and resumed the waiting channel.
  EXPECT_EQ(0, Driver().read(waiting, chunk, sizeof chunk));
  EXPECT_EQ((DWORD)PORT_CONNECTING, second.record.portState);

  std::string text = ReadUntil(master, "<");
  EXPECT_EQ((DWORD)PORT_CONNECTED, first.record.portState) << text;
  EXPECT_EQ(0u, first.record.result);
  EXPECT_TRUE(EndsWithAnyOf(text, Driver().getStrings(master, 1, 0))) << text;
  // The questions and the welcome text belong to the dialogue and must not reach the host.
  EXPECT_EQ(std::string::npos, text.find("Userid")) << text;
  EXPECT_EQ(std::string::npos, text.find("NE:")) << text;
  EXPECT_EQ(std::string::npos, text.find("CONNECTED")) << text;
  TMmlClientLog log = emulator.Client(1);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ(0, log.loginFailures);
  EXPECT_EQ((std::vector<std::string>{user, "gw-Pass1", "EXCH01,EH=16"}), log.dialogueAnswers);
  ASSERT_TRUE(first.record.userName);
  EXPECT_EQ(user, first.record.userName);

  // Resumed by the master, the second logs in with the shared account.
  text = ReadUntil(waiting, "<");
  EXPECT_EQ((DWORD)PORT_CONNECTED, second.record.portState) << text;
  EXPECT_TRUE(EndsWithAnyOf(text, Driver().getStrings(waiting, 1, 0))) << text;
  log = emulator.Client(2);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ((std::vector<std::string>{user, "gw-Pass1", "EXCH01,EH=16"}), log.dialogueAnswers);

  // A printout, a refused command and a plain reply, line by line as a host classifies them.
  struct Row {
    const char* command;
    const char* line;  // a line of the answer
    int kind;          // TRG_IsPrintout with kind 0
    int faultFound;
    int code;
  } rows[] = {
      {"ALLIP;\r", "TIME ", 1, 0, 0},
      {"ALLIP;\r", "ALARM LIST", 0, 0, 0},
      {"XYZZY;\r", "FAULT CODE", 0, 1, 1},
      {"HELLO;\r", "JUST SOME TEXT", 0, 0, 0},
  };
  for (const Row& row : rows) {
    // The login engine's write gives 1 for done, not a count.
    ASSERT_LT(0, Driver().write(master, row.command, (int)strlen(row.command))) << row.command;
    // Waiting for the prompt at the start of a line uses up the whole answer, so nothing of it
    // spills into the next row.
    std::string answer = ReadUntil(master, "\r\n<");
    std::string found;
    for (const std::string& line : Lines(answer))
      if (line.find(row.line) != std::string::npos) found = line;
    ASSERT_FALSE(found.empty()) << row.command << ": " << answer;
    EXPECT_EQ(row.kind, Driver().isPrintout(master, 0, found.c_str())) << found;
    int code = -1;
    EXPECT_EQ(row.faultFound, Driver().faultCode(master, found.c_str(), &code)) << found;
    if (row.faultFound) {
      EXPECT_EQ(row.code, code) << found;
    }
  }
  // Both hosts are locals and each target was given a pointer to its host's record, so the targets
  // must end before this body returns.
  for (void*& target : targets) {
    Driver().done(target, 0);
    target = 0;
  }
}

// No password is stored for the tag here, so the target cannot answer the first question: the
// prompt goes to the host, the port is released and the host window gets one command.
TEST_F(Gateway, NoPasswordKnownGivesUp) {
  std::string user = WindowsUser();
  TMmlEmulator emulator(GatewayOptions(user, "gw-Pass1"));
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TCommandWindow window;
  TRealHost host(0, port, TARGET_INIT_SIZE_MAIN, PORT_RELEASED, Properties());
  host.record.hostWindow = window;
  ASSERT_TRUE(host.Open());
  void* target = Init(host);
  ASSERT_TRUE(target);
  std::string text = ReadUntil(target, "Userid:");
  EXPECT_NE(std::string::npos, text.find("Userid:")) << "the prompt is left to the host";
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host.record.result);
  EXPECT_EQ((DWORD)PORT_RELEASED, host.record.portState);
  // Messages are pumped first so that a command still in the queue is counted.
  PumpFor(300);
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
  EXPECT_TRUE(emulator.Client(1).dialogueAnswers.empty());
  Driver().done(target, 0);
  targets.clear();
}

}  // namespace
