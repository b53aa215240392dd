// The gateway login run inside Read, against fake hosts: what each received
// chunk gives the host, what the target answers, and the port state and
// result after each step; the connect, release and break requests; the
// timeouts from the registry and the settings file; the trace.
#include <windows.h>

#include <string>
#include <vector>

#include "marlixtest.h"

namespace {

using Login = MarlixTest;

TEST_F(Login, NewLoginWithSharedCredentials) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  ASSERT_TRUE(target);
  // A step holds the chunk received, the text the host gets for it, what the target writes in
  // answer and the port state afterwards.
  Run(target, *host, NewLogin(WindowsUser(), "pw1"), "new login");
  EXPECT_EQ(0u, host->record.result);
  ASSERT_TRUE(host->record.userName);
  EXPECT_EQ(WindowsUser(), host->record.userName);
  // Logged in: everything passes, in the caller's sizes.
  Run(target, *host, {{"\r\nANY<", "\r\nANY<", "", PORT_CONNECTED}}, "connected");
  host->incoming.push_back("ABCDEFG");
  // The rest of the chunk stays for later reads; once logged in, nothing is held back or cut out.
  EXPECT_EQ("ABC", ReadOnce(target, 3));
}

// A switch counts only if the element supports the option. In the second row both PRTCOMP and
// EXPERT are switched on, but without a node type the plain name is sent.
TEST_F(Login, NetworkElementOptions) {
  struct Row {
    const char* plugins;
    bool prtcomp, expert, exhdr;  // the operator's switches
    // The answer to the element question: the internal name, then PRTCOMP, EXPERT and EH in this
    // order, each only when in force.
    const char* element;
    bool gatewayPrompt;  // a gateway prompt comes before the exchange's
  } rows[] = {
      {"pontusInternalName=EXCH01", false, false, true, "EXCH01,EH=16", true},
      {"pontusInternalName=EXCH01", true, true, false, "EXCH01", true},
      {"pontusInternalName=\"EX2,CPGROUP=1\",pontusNodeType=Sarnex43,pontusNodeVersion=S7.3", true, true, true,
       "EX2,CPGROUP=1,PRTCOMP=TRUE,EXPERT=1,EH=16", true},
      {"pontusInternalName=EX3,pontusNodeType=Sarnex43,pontusNodeVersion=S7.3", true, true, false, "EX3,EXPERT=1",
       true},
      // Without header support the switch is put off and no gateway prompt is waited for.
      {"pontusInternalName=EX4,x25User=v24", false, false, true, "EX4", false},
  };
  for (const Row& row : rows) {
    auto host = MakeHost(row.plugins);
    // The switches must be set before the target is created, because it is then that an
    // unsupported header switch is put back to 0.
    if (row.prtcomp) host->SetPropValue(kPrtcompOn, 0, Dword(1));
    if (row.expert) host->SetPropValue(kExpertOn, 0, Dword(1));
    if (row.exhdr) host->SetPropValue(kExhdrOn, 0, Dword(1));
    void* target = FirstWithPassword(*host);
    ASSERT_TRUE(target) << row.plugins;
    std::string user = WindowsUser(), element = row.element;
    // The first read brings nothing and still leaves the port connecting, so the attempt starts
    // before the gateway has said anything.
    std::vector<Step> steps = {
        {"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", element + "\r", PORT_CONNECTING},
    };
    // Whether this prompt is expected depends on header support and not on the switch: the second
    // row has headers off and still gets it. It is answered with a bare carriage return and hidden
    // from the host.
    if (row.gatewayPrompt) steps.push_back({"\r\nCONNECTED\r\n<", "", "\r", PORT_CONNECTING});
    // The same chunk now ends the login. Only the prompt with the line feed before it is handed
    // on, and the CONNECTED line is dropped.
    steps.push_back({"\r\nCONNECTED\r\n<", "\n<", "", PORT_CONNECTED});
    Run(target, *host, steps, row.plugins);
    Destroy(target);
  }
}

// What the host sees depends on the step. Before the user prompt, text passes and only the prompt
// itself is cut out. While waiting for the password, complete lines go and an unfinished last one
// passes, so "ECHO\r\nNOTICE\r\npart" leaves "part". While waiting for the element question, the
// text is dropped.
TEST_F(Login, ChunksOfTheDialogue) {
  std::string user = WindowsUser();
  std::vector<Step> start = {{"", "", "", PORT_CONNECTING}};
  struct Row {
    const char* name;
    // While waiting for the exchange, plain text such as "NOISE" is dropped until a known notice
    // or header comes. After "EXCHANGE HEADERS ON" everything passes, so the last chunk arrives
    // whole. After a printout header the text is kept from that line on: "OLD" goes, and the
    // header, body and prompt stay.
    std::vector<Step> steps;
  } rows[] = {
      {"user prompt after other text",
       {{"", "", "", PORT_CONNECTING}, {"WELCOME\r\nGATEWAY 2\r\nUserid:", "WELCOME\r\nGATEWAY 2\r\n", user + "\r",
                                        PORT_CONNECTING}}},
      {"login prompt without Userid",
       {{"", "", "", PORT_CONNECTING}, {"gateway login:", "", user + "\r", PORT_CONNECTING}}},
      {"text before the user prompt passes",
       {{"", "", "", PORT_CONNECTING}, {"HELLO\r\n", "HELLO\r\n", "", PORT_CONNECTING}}},
      {"user prompt in Userid without a colon",
       {{"", "", "", PORT_CONNECTING}, {"\r\nUserid", "\r\nUserid", "", PORT_CONNECTING}}},
      {"echoed name before the password prompt is swallowed",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {user + "\r\nPassword: ", "", "pw1\r", PORT_CONNECTING}}},
      {"complete lines while waiting for the password are dropped",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"ECHO\r\nNOTICE\r\npart", "part", "", PORT_CONNECTING}}},
      {"text while waiting for the element question is dropped",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nMOTD\r\n", "", "", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING}}},
      {"gateway prompt while waiting for the element question",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\npontus> ", "", "\r", PORT_CONNECTING},
        {"\r\nEXCH01 <", "\nEXCH01 <", "", PORT_CONNECTED}}},
      {"exchange prompt after a printout header",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
        {"\r\n>", "", "\r", PORT_CONNECTING},
        {"OLD\r\nEXCH01  TIME 261214 0215  PAGE 1\r\nBODY\r\nEND\r\n<",
         "\nEXCH01  TIME 261214 0215  PAGE 1\r\nBODY\r\nEND\r\n<", "", PORT_CONNECTED}}},
      {"header notice and reconnection while waiting for the exchange",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
        {"\r\n>", "", "\r", PORT_CONNECTING},
        {"NOISE", "", "", PORT_CONNECTING},
        {"EXCHANGE HEADERS ON\r\nNEXT", "NEXT", "", PORT_CONNECTING},
        {"\r\nLATER\r\n", "\r\nLATER\r\n", "", PORT_CONNECTING},
        {"\r\nLAST\r\n<", "\r\nLAST\r\n<", "", PORT_CONNECTED}}},
      {"reconnection notice stays",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
        {"\r\n>", "", "\r", PORT_CONNECTING},
        {"\r\nRECONN EXECUTED\r\n", "\r\nRECONN EXECUTED\r\n", "", PORT_CONNECTING}}},
      {"exchange prompt alone",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
        {"\r\n>", "", "\r", PORT_CONNECTING},
        {"<", "<", "", PORT_CONNECTED}}},
      {"element refused",
       {{"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
        {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
        {"\r\nERROR: NO SUCH NE\r\n", "\r\nERROR: NO SUCH NE\r\n", "", PORT_CONNECTING},
        // The gateway's next user prompt starts again; the password was forgotten.
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {"\r\nPassword:", "", "\r", PORT_CONNECTING}}},
  };
  for (const Row& row : rows) {
    // This host has header support but the switch is not set, so the element answer in the rows is
    // the plain "EXCH01". The login state lives in the target, which is why each row gets a new
    // pair.
    auto host = MakeHost();
    void* target = FirstWithPassword(*host);
    ASSERT_TRUE(target) << row.name;
    Run(target, *host, row.steps, row.name);
    Destroy(target);
  }
}

// The refusal sets the result at once, but the port stays connecting because the gateway may ask
// for the user again.
TEST_F(Login, ElementRefusedEndsTheAttempt) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
  // Keeps the steps up to and including the answer to the element question.
  steps.resize(4);
  steps.push_back({"\r\nERROR: NO SUCH NE\r\n", "\r\nERROR: NO SUCH NE\r\n", "", PORT_CONNECTING});
  Run(target, *host, steps, "refused");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
}

// The refusal and the next user prompt come in one chunk. A refused password is not tried again,
// so the whole chunk goes to the host unanswered and the port is released.
TEST_F(Login, RefusedPasswordAsksTheOperator) {
  TCommandWindow window;
  auto host = MakeHost();
  host->record.hostWindow = window;
  void* target = FirstWithPassword(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
  // Keeps the steps up to the password being sent, the point where the gateway can refuse it.
  steps.resize(3);
  // The dialog is not allowed here: the login is given up.
  steps.push_back({"\r\nLogin incorrect\r\n\r\nUserid:", "\r\nLogin incorrect\r\n\r\nUserid:", "", PORT_RELEASED});
  Run(target, *host, steps, "refused");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
  // The window command is checked only after pumping, and must have come exactly once.
  PumpFor(200);
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
}

// Here the refusal comes without a prompt. The port therefore stays connecting after the first
// chunk, and the login is given up only when the user prompt follows.
TEST_F(Login, RefusalInItsOwnChunk) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
  steps.resize(3);
  steps.push_back({"\r\nAuthentication failed\r\n", "\r\nAuthentication failed\r\n", "", PORT_CONNECTING});
  steps.push_back({"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED});
  Run(target, *host, steps, "refused");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
}

// The result depends on how far the login got: a loss before the password is sent counts as a
// failed write, and one after the element was answered as a refused login. The port is released in
// every row.
TEST_F(Login, LostConnection) {
  struct Row {
    const char* name;
    // The count includes the empty first step: 1 stops before the user prompt, 2 after the user
    // name was sent, 4 after the element and 5 after the gateway prompt.
    size_t stepsBefore;  // of the new login
    DWORD result;
  } rows[] = {
      {"waiting for the user prompt", 1, TRG_WRITE_FAILED},
      {"waiting for the password prompt", 2, TRG_WRITE_FAILED},
      {"waiting for the gateway prompt", 4, TRG_LOGIN_REFUSED},
      {"waiting for the exchange prompt", 5, TRG_LOGIN_REFUSED},
  };
  for (const Row& row : rows) {
    auto host = MakeHost();
    void* target = FirstWithPassword(*host);
    std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
    steps.resize(row.stepsBefore);
    Run(target, *host, steps, row.name);
    // Set only after the steps have run, so the failure hits the next read; the target hands the
    // same -1 on to its caller.
    host->readFailure = -1;
    char buffer[64];
    EXPECT_EQ(-1, Driver().read(target, buffer, sizeof buffer)) << row.name;
    EXPECT_EQ(row.result, host->record.result) << row.name;
    EXPECT_EQ((DWORD)PORT_RELEASED, host->record.portState) << row.name;
    Destroy(target);
  }
}

// A read on a closed port takes nothing from the line and abandons the login in progress. Although
// the password is still stored, the next user prompt is not answered from it but left for the
// operator.
TEST_F(Login, ClosedPortStartsAfreshWithTheDialog) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  host->record.portState = PORT_CLOSED;
  host->incoming.push_back("\r\nUserid:");
  char buffer[64];
  EXPECT_EQ(0, Driver().read(target, buffer, sizeof buffer));
  EXPECT_EQ(1u, host->incoming.size()) << "nothing read while closed";
  // The login was under way: the operator is asked next time (not allowed here).
  host->record.portState = PORT_RELEASED;
  EXPECT_EQ("\r\nUserid:", ReadOnce(target));
  EXPECT_EQ("", host->written);
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
  EXPECT_EQ((DWORD)PORT_RELEASED, host->record.portState);
}

// The 300 characters come out as 10, 255 and 35: the smaller of the caller's size and 255 is read
// each time, and the remainder is kept. The text holds no prompt, so it passes unchanged during
// the login.
TEST_F(Login, ChunkLimitedByTheCallersSize) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  host->incoming.push_back(std::string(300, 'x'));
  EXPECT_EQ(std::string(10, 'x'), ReadOnce(target, 10));
  EXPECT_EQ(255u, ReadOnce(target, 1000).size()) << "at most 255 bytes at a time";
  EXPECT_EQ(35u, ReadOnce(target, 1000).size());
  char buffer[8];
  EXPECT_EQ(0, Driver().read(target, buffer, 0));
}

TEST_F(Login, ConnectRequest) {
  struct Row {
    DWORD portState;
    // -1 lets the host take everything, and 0 makes it take nothing, which is how a failed write
    // is played.
    int writeLimit;
    int returned;
    DWORD result;
    // A refused request or a failed write must leave the port state as it was.
    DWORD portAfter;
    const char* written;
  } rows[] = {
      {PORT_RELEASED, -1, 1, TRG_DONE, PORT_CONNECTING, "\r"},
      {PORT_CONNECTED, -1, 1, TRG_DONE, PORT_CONNECTING, "\r"},
      {PORT_SETUP, -1, 1, TRG_DONE, PORT_CONNECTING, "\r"},
      {PORT_CLOSED, -1, 0, TRG_NOT_POSSIBLE, PORT_CLOSED, ""},
      {PORT_XMODEM, -1, 0, TRG_NOT_POSSIBLE, PORT_XMODEM, ""},
      {PORT_CONNECTING, -1, 0, TRG_NOT_POSSIBLE, PORT_CONNECTING, ""},
      {PORT_BREAKING, -1, 0, TRG_NOT_POSSIBLE, PORT_BREAKING, ""},
      {PORT_RELEASED, 0, 0, TRG_WRITE_FAILED, PORT_RELEASED, ""},
  };
  for (const Row& row : rows) {
    auto host = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MAIN, row.portState);
    void* target = Create(*host);
    host->writeLimit = row.writeLimit;
    // A value outside the expected results, so that a result the target did not set would show.
    host->record.result = 99;
    // The answer follows the port state alone: the first and last rows share a state and an
    // answer, although the write of the last one fails.
    EXPECT_EQ(row.portState >= 2 && row.portState <= 4 ? 1 : 0, Driver().canConnect(target));
    // The name and password given here are not sent with the request; only the character of the
    // connect key goes out.
    EXPECT_EQ(row.returned, Driver().connect(target, "u", "p", 0)) << "port state " << row.portState;
    EXPECT_EQ(row.result, host->record.result) << "port state " << row.portState;
    EXPECT_EQ(row.portAfter, host->record.portState) << "port state " << row.portState;
    EXPECT_EQ(row.written, host->written) << "port state " << row.portState;
    Destroy(target);
  }
}

// After a finished login a connect does not go through the user, password and element questions
// again. It waits for the exchange prompt only, and all text passes, so the prompt keeps its full
// "\r\n<" where a new login would cut it to "\n<".
TEST_F(Login, ConnectWhenLoggedInWaitsForTheExchangePrompt) {
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  Run(target, *host, NewLogin(WindowsUser(), "pw1"), "login");
  ASSERT_EQ(1, Driver().connect(target, 0, 0, 0));
  Run(target, *host,
      {{"\r\nSOME TEXT\r\n", "\r\nSOME TEXT\r\n", "", PORT_CONNECTING}, {"\r\n<", "\r\n<", "", PORT_CONNECTED}},
      "connect");
  EXPECT_EQ(0u, host->record.result);
}

// Sends the release key's character, 4, in the same port states that allow a connect.
TEST_F(Login, ReleaseRequest) {
  struct Row {
    DWORD portState;
    int writeLimit;
    int returned;
    DWORD result;
    const char* written;
  } rows[] = {
      {PORT_RELEASED, -1, 1, TRG_DONE, "\x04"},  {PORT_CONNECTED, -1, 1, TRG_DONE, "\x04"},
      {PORT_SETUP, -1, 1, TRG_DONE, "\x04"},     {PORT_CONNECTING, -1, 0, TRG_NOT_POSSIBLE, ""},
      {PORT_CLOSED, -1, 0, TRG_NOT_POSSIBLE, ""}, {PORT_CONNECTED, 0, 0, TRG_WRITE_FAILED, ""},
  };
  for (const Row& row : rows) {
    auto host = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MAIN, row.portState);
    void* target = Create(*host);
    host->writeLimit = row.writeLimit;
    host->record.result = 99;
    EXPECT_EQ(row.returned, Driver().release(target, 0)) << "port state " << row.portState;
    EXPECT_EQ(row.result, host->record.result) << "port state " << row.portState;
    EXPECT_EQ(row.written, host->written) << "port state " << row.portState;
    // The request itself does not move the port state, not even when it succeeds.
    EXPECT_EQ(row.portState, host->record.portState);
    Destroy(target);
  }
}

TEST_F(Login, BreakRequest) {
  // Written before the targets are created, so that both work with the short break time.
  WriteSettingsFile("[OSSPontus]\r\nBreakTimeout=50\r\n");
  // The break key sends its character.
  auto host = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  void* target = Create(*host);
  EXPECT_EQ(1, Driver().breakLine(target));
  EXPECT_EQ("\r", host->written);
  EXPECT_TRUE(host->modes.empty());
  EXPECT_EQ((DWORD)PORT_CONNECTED, host->record.portState);
  // A break is refused in the setup state, though connect and release are allowed there.
  host->record.portState = PORT_SETUP;
  EXPECT_EQ(0, Driver().breakLine(target));
  EXPECT_EQ((DWORD)TRG_NOT_POSSIBLE, host->record.result);
  Destroy(target);

  // A break key without its character: a line break of BreakTimeout.
  auto line = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  // The break code 0x10000 has a zero low byte and so no character to send, which makes the target
  // hold a line break instead.
  TargetKeyCodes keys = {0x3000D, 0x30004, 0x3000D, 0x10000};
  line->SetPropValue(kTargetKey, 0, std::string((const char*)&keys, sizeof keys));
  target = Create(*line);
  EXPECT_EQ(1, Driver().breakLine(target));
  EXPECT_EQ((DWORD)PORT_BREAKING, line->record.portState);
  ASSERT_EQ(1u, line->modes.size());
  // The pair (2, 1) starts the break and (2, 0) ends it; the port counts as breaking in between.
  EXPECT_EQ(std::make_pair(2, 1), line->modes[0]);
  // The end of the break comes from a timer that needs messages to be pumped. The 30 seconds only
  // keep a failing test from hanging.
  DWORD start = GetTickCount();
  while (line->modes.size() < 2 && GetTickCount() - start < 30000) PumpFor(20);
  ASSERT_EQ(2u, line->modes.size());
  EXPECT_EQ(std::make_pair(2, 0), line->modes[1]);
  EXPECT_EQ((DWORD)PORT_CONNECTED, line->record.portState);
  EXPECT_EQ(0u, line->record.result);

  // When the break cannot be started the port must stay connected and no timer may run. The count
  // of three is the start and end from before plus the failed start; a fourth entry would be a
  // timer ending a break that never began.
  line->modeFails = true;
  EXPECT_EQ(0, Driver().breakLine(target));
  EXPECT_EQ((DWORD)TRG_WRITE_FAILED, line->record.result);
  EXPECT_EQ((DWORD)PORT_CONNECTED, line->record.portState);
  PumpFor(300);
  EXPECT_EQ(3u, line->modes.size()) << "no timer left to end a break";
}

// Whether a connect of a fresh target times out soon, with the settings given.
TEST_F(Login, ConnectTimeoutSettings) {
  // The two sources read numbers differently: "20s" is ignored in the registry and the default
  // stays, but is understood in the file. A value in the file wins over the registry, so 600000
  // hides the 30. An empty value in the file does not turn the timeout off.
  struct Row {
    const char* name;
    const char* registryText;  // null: none
    bool registryNumber;       // a DWORD of 30
    const char* settingsFile;  // the file's value; null: no file
    bool expires;
  } rows[] = {
      {"defaults", 0, false, 0, false},
      {"registry digits", "30", false, 0, true},
      {"registry number", 0, true, 0, true},
      {"registry with a unit is ignored", "20s", false, 0, false},
      {"settings file with a unit", "20s", false, "20s", true},
      {"settings file overrides the registry", "30", false, "600000", false},
      {"settings file with an empty value", "30", false, "", true},
  };
  for (const Row& row : rows) {
    // Values of the row before must not carry over, so the registry is cleared here and a row
    // without a settings file deletes the old one.
    ClearSettings();
    if (row.registryText) SetText(kPontusKey, "ConnectTimeout", row.registryText);
    if (row.registryNumber) SetNumber(kPontusKey, "ConnectTimeout", 30);
    if (row.settingsFile)
      WriteSettingsFile(std::string("[OSSPontus]\r\nConnectTimeout=") + row.settingsFile + "\r\n");
    else
      DeleteFileA(SettingsFile().c_str());
    auto host = MakeHost();
    void* target = Create(*host);
    // Nothing is ever received in this test, so only the timeout can end the connecting state.
    ASSERT_EQ(1, Driver().connect(target, 0, 0, 0)) << row.name;
    ASSERT_EQ((DWORD)PORT_CONNECTING, host->record.portState) << row.name;
    DWORD start = GetTickCount();
    // Rows that should expire may take up to 30 seconds, enough for the "20s" one, and leave the
    // loop as soon as they do. The others are watched for 1.5 seconds, which only shows that no
    // short timeout is in force.
    DWORD wait = row.expires ? 30000 : 1500;
    while (host->record.portState == PORT_CONNECTING && GetTickCount() - start < wait) PumpFor(20);
    EXPECT_EQ(row.expires ? (DWORD)PORT_RELEASED : (DWORD)PORT_CONNECTING, host->record.portState) << row.name;
    Destroy(target);
  }
}

// A step that times out releases the port but leaves the result at 0. The next read begins a new
// attempt, and since the password was forgotten its user prompt is handed to the host instead of
// being answered.
TEST_F(Login, ExpiredStepForgetsThePassword) {
  WriteSettingsFile("[OSSPontus]\r\nLoginTimeout=30\r\n");
  auto host = MakeHost();
  void* target = FirstWithPassword(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
  // Stops after the user name, so it is the wait for the password prompt that runs out.
  steps.resize(2);
  Run(target, *host, steps, "user sent");
  DWORD start = GetTickCount();
  while (host->record.portState == PORT_CONNECTING && GetTickCount() - start < 30000) PumpFor(20);
  EXPECT_EQ((DWORD)PORT_RELEASED, host->record.portState);
  EXPECT_EQ(0u, host->record.result);
  // The next user prompt needs the operator, who is not allowed here.
  Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}},
      "asked again");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
}

TEST_F(Login, TraceMasksPasswords) {
  WriteSettingsFile("[OSSPontus]\r\nTraceActive=1\r\n");
  auto host = MakeHost();
  void* target = FirstWithPassword(*host, "Sesame42");
  Run(target, *host, NewLogin(WindowsUser(), "Sesame42"), "login");
  // The target must be gone before the file is read, because the destructor's line is among those
  // looked for.
  Destroy(target);
  std::string trace = ReadFileBytes(TraceFile());
  EXPECT_NE(std::string::npos, trace.find("OSSPontus [1]: Constructor(); fConnState=WAITUSER")) << trace;
  EXPECT_NE(std::string::npos, trace.find("##### Changing state: WAITPSW ==> WAITNEPROMPT"));
  EXPECT_NE(std::string::npos, trace.find("*** Login sequence completed. Connected OK ***"));
  // The user name is traced as it is sent; only the password is replaced by stars.
  EXPECT_NE(std::string::npos, trace.find("Sending '" + WindowsUser() + "'"));
  EXPECT_NE(std::string::npos, trace.find("Sending '********'"));
  // Searches the whole trace, so a password slipping in through any other line would fail here
  // too.
  EXPECT_EQ(std::string::npos, trace.find("Sesame42")) << "a password in the trace";
  EXPECT_NE(std::string::npos, trace.find("Destructor() called"));
}

TEST_F(Login, NoTraceWithoutTheSwitch) {
  WriteSettingsFile("[OSSPontus]\r\nTraceActive=0\r\n");
  auto host = MakeHost();
  void* target = Create(*host);
  Destroy(target);
  // The attributes are invalid when there is no such file. With the switch off not even an empty
  // file may be made, and a trace left over from an earlier run would fail this check as well.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TraceFile().c_str()));
}

}  // namespace
