// LDAP repositories while their server goes away: a server that falls
// silent during a search, one that is stopped and started again, and the
// repositories and connect thread of the first client and the last.
#include "nc_ldaptest.h"

namespace {

const char kWexl[] = "ou=wexl,o=tellarc";
const char kVolatile[] = "TELLARC_TEST_LDAP_VOLATILE_PORT";

// Asks the test servers' control service to stop, start, pause or resume
// the volatile server; true once it answered "ok".
bool Control(const char* command) {
  std::string port = EnvText("TELLARC_TEST_LDAP_CONTROL_PORT");
  if (port.empty()) return false;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  DWORD wait = 120000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&wait, sizeof wait);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((u_short)atoi(port.c_str()));
  std::string answer;
  if (connect(s, (sockaddr*)&a, sizeof a) == 0) {
    std::string line = std::string(command) + "\n";
    send(s, line.c_str(), (int)line.size(), 0);
    char buffer[16];
    int got;
    while (answer.find('\n') == std::string::npos && (got = recv(s, buffer, sizeof buffer, 0)) > 0)
      answer.append(buffer, got);
  }
  closesocket(s);
  return answer == "ok\n";
}

// Leaves the volatile server running whatever the test did to it.
struct TServerBack {
  ~TServerBack() {
    Control("resume");
    Control("start");
  }
};

// Runs a search on its own thread so that a search that never returns
// fails the test instead of hanging it.
// A configured server (the gateway variant) takes a whole filter; a plain
// one a name.
struct TSearchRun {
  TNWLdap* ldap;
  const char* what = "NE";
  int result = -99;
  static DWORD WINAPI Run(void* self) {
    TSearchRun* run = static_cast<TSearchRun*>(self);
    TDirEntry* entry = 0;
    int index = 0;
    run->result = run->ldap->Search(run->what, REPO_SCOPE_SUBTREE, index, entry, 0, 0);
    NCFreeEntry(entry);
    return 0;
  }
  // True when the search ended within the time.
  bool Within(DWORD timeout) {
    HANDLE thread = CreateThread(0, 0, Run, this, 0, 0);
    bool ended = WaitForSingleObject(thread, timeout) == WAIT_OBJECT_0;
    if (ended) CloseHandle(thread);
    return ended;
  }
};

TEST(LdapServerGone, ASilentServerEndsTheSearchAfterTheTimeLimit) {
  REQUIRE_SERVER(kVolatile);
  TBoundLdap<TNWLdap> server(kWexl, ServerPort(kVolatile).c_str(), 1);
  NCSetLdapTimeLimit(0);
  // Before the connection goes: a search still waiting must end first.
  TServerBack back;
  ASSERT_EQ(REPO_CONNECTED, server.state);
  EXPECT_EQ(1u, server.ldap->timeLimit);
  TSearchRun first{server.ldap};
  ASSERT_TRUE(first.Within(60000));
  EXPECT_EQ(1, first.result) << "the server answers while it runs";
  ASSERT_TRUE(Control("pause"));
  TSearchRun silent{server.ldap};
  ASSERT_TRUE(silent.Within(60000)) << "the search waits for ever";
  EXPECT_EQ(0, silent.result) << "code " << server.ldap->lastError;
  EXPECT_TRUE(server.ldap->lastError == LDAP_TIMEOUT || server.ldap->lastError == LDAP_TIMELIMIT_EXCEEDED)
      << "code " << server.ldap->lastError;
  // The repository keeps its connected state: a search failure is the
  // caller's to report.
  EXPECT_EQ(REPO_CONNECTED, server.set->states[0]);
  ASSERT_TRUE(Control("resume"));
}

TEST(LdapServerGone, RepositoriesConnectAgainAfterTheServerIsBack) {
  REQUIRE_SERVER(kVolatile);
  TServerBack back;
  std::string port = ServerPort(kVolatile);
  testConfig.outcome = 1;
  testConfig.records = {LDAPADDR("127.0.0.1", port.c_str(), kWexl)};
  testConfig.timeLimit = 5;
  ASSERT_TRUE(NCStartRepositories());
  ASSERT_NE(nullptr, NCRepositories());
  EXPECT_TRUE(NCDirectoryClientPresent());
  TRepositories& set = *NCRepositories();
  ASSERT_EQ(1, set.count);
  // The connect thread settles the bind and ends.
  EXPECT_TRUE(PumpUntil([&] { return set.GetLdap(0)->IsConnected() == 1 && !NCConnectThreadRunning(); }, 60000));
  EXPECT_EQ(REPO_CONNECTED, set.states[0]);

  ASSERT_TRUE(Control("stop"));
  TSearchRun down{set.GetLdap(0), "(cn=NE1)"};
  ASSERT_TRUE(down.Within(60000));
  EXPECT_EQ(0, down.result);
  EXPECT_NE((DWORD)LDAP_SUCCESS, set.GetLdap(0)->lastError);

  // A new first client while the server is down: the bind fails.
  NCStopRepositories();
  EXPECT_EQ(nullptr, NCRepositories());
  EXPECT_FALSE(NCDirectoryClientPresent());
  ASSERT_TRUE(NCStartRepositories());
  EXPECT_TRUE(PumpUntil([&] { return !NCConnectThreadRunning() && NCRepositories()->states[0] == REPO_FAILED; },
                        60000));
  NCStopRepositories();

  ASSERT_TRUE(Control("start"));
  ASSERT_TRUE(NCStartRepositories());
  TRepositories& again = *NCRepositories();
  EXPECT_TRUE(PumpUntil([&] { return again.GetLdap(0)->IsConnected() == 1 && !NCConnectThreadRunning(); }, 60000))
      << "state " << again.states[0] << " code " << again.GetLdap(0)->lastError;
  TSearchRun up{again.GetLdap(0), "(cn=NE1)"};
  ASSERT_TRUE(up.Within(60000));
  EXPECT_EQ(1, up.result) << "code " << again.GetLdap(0)->lastError;
  NCStopRepositories();
  EXPECT_EQ(nullptr, NCRepositories());
}

TEST(LdapServerGone, TheLastClientStopsAConnectThreadThatStillPolls) {
  REQUIRE_SERVER(kVolatile);
  TServerBack back;
  std::string port = ServerPort(kVolatile);
  // A paused server takes the bind but never answers: the thread polls on.
  ASSERT_TRUE(Control("pause"));
  testConfig.outcome = 1;
  testConfig.records = {LDAPADDR("127.0.0.1", port.c_str(), kWexl)};
  testConfig.timeLimit = 0;
  ASSERT_TRUE(NCStartRepositories());
  EXPECT_TRUE(PumpUntil([] { return NCConnectThreadRunning() && NCRepositories()->states[0] >= 1; }, 60000));
  DWORD start = GetTickCount();
  NCStopRepositories();
  EXPECT_LT(GetTickCount() - start, 30000u);
  EXPECT_FALSE(NCConnectThreadRunning());
  EXPECT_EQ(nullptr, NCRepositories());
}

}  // namespace
