// The SSH stack: linkhub loads ssh.prt by the channel's protocol property,
// the driver starts sshrelay.exe, and the relay logs in to the run's
// OpenSSH server, whose only command reaches the exchange emulator
// (TELLARC_TEST_SSH_PORT and friends; without them the tests that need the
// server skip, and fail under CI).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <tlhelp32.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "lhtest.h"
#include "rawlog.h"
#include "pxtest_peer.h"
#include "pxtest_ssh.h"

namespace {

using sshtest::Control;
using sshtest::WinPath;

const DWORD kLong = 180000;  // a handshake in the VM takes about 15 s

// sshrelay processes alive now.
int RelayCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, "sshrelay.exe") != 0) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
    DWORD code = 0;
    if (process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) ++count;
    if (process) CloseHandle(process);
  }
  CloseHandle(snapshot);
  return count;
}

bool Eventually(const std::function<bool()>& condition, DWORD timeout = kLong) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeout) return condition();
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE) && msg.message != WM_PROTOCOL_EVENT) {
      PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
  return true;
}

// The stack alone: what fails before any server answers.
class SshStack : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_EQ(1, COMMInitialisation(0, "SSH test", 0));
    initialised = true;
  }
  void TearDown() override {
    if (initialised) COMMFinale(0);
  }

  bool initialised = false;
  TEventWindow events;
};

// The stack and the run's SSH server.
class Ssh : public SshStack {
 protected:
  void SetUp() override {
    if (!server.Read()) PX_SKIP_WITHOUT_PEER("no SSH server in this run");
    SshStack::SetUp();
    if (initialised) InstallTestKey();
  }

  void InstallTestKey() { ASSERT_TRUE(sshtest::InstallKey(WinPath(sshDir + "/client_key"), "client_key")); }

  std::string OpenText() { return "127.0.0.1," + std::to_string(sshPort); }

  // Reads until `until` is in the text, `size` bytes a read at most; a
  // host-key question on the way is answered yes.
  std::string ReadUntil(HCHANNEL channel, const std::string& until, DWORD timeout = kLong, int size = 79) {
    std::string text;
    bool answered = false;
    DWORD start = GetTickCount();
    while (text.find(until) == std::string::npos && GetTickCount() - start < timeout) {
      char chunk[79];
      int got = COMMRead(channel, chunk, size < (int)sizeof chunk ? size : (int)sizeof chunk);
      if (got > 0) {
        text.append(chunk, got);
        if (!answered && text.find("(yes/no)? ") != std::string::npos) {
          answered = true;
          COMMWrite(channel, "yes\r", 4);
        }
      } else {
        Eventually([] { return false; }, 20);
      }
    }
    return text;
  }

  // What a closed channel still has to read.
  std::string ReadRest(HCHANNEL channel) {
    std::string text;
    char chunk[79];
    for (int got; (got = COMMRead(channel, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    return text;
  }

  // The raw log of `caller`, closed first and removed once read.
  std::string TakeRawLog(HCHANNEL channel, DWORD caller) {
    COMMMode(channel, 4, 0);
    std::string log;
    FILE* f = fopen(TRawLog::PathFor(caller).c_str(), "rb");
    if (!f) return log;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, f)) > 0) log.append(block, got);
    fclose(f);
    DeleteFileA(TRawLog::PathFor(caller).c_str());
    return log;
  }

  sshtest::TServer server;
  int& sshPort = server.port;
  std::string &sshDir = server.dir, &sshUser = server.user;
};

TEST_F(Ssh, SynchronousOpenReachesTheEmulatorAndClosesTheRelay) {
  TTestChannel channel(Protocol("ssh.prt"), "ssh.termtype=\"vt220\"");
  ASSERT_TRUE(channel.Handle());
  ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
  ASSERT_EQ(1, COMMOpen(channel, OpenText().c_str())) << Describe(ErrorOf(channel));
  EXPECT_EQ(1, COMMState(channel));
  EXPECT_TRUE(events.Quiet()) << "a synchronous open posts nothing";
  EXPECT_EQ("127.0.0.1," + std::to_string(sshPort), channel.ConfigText());

  std::string text = ReadUntil(channel, "login name: ");
  ASSERT_TRUE(Contains(text, "*** SSH2 Protocol login ***")) << text;
  ASSERT_TRUE(COMMWrite(channel, (sshUser + "\r").c_str(), (int)sshUser.size() + 1));
  text = ReadUntil(channel, "<");
  ASSERT_TRUE(Contains(text, "<")) << text;
  ASSERT_TRUE(COMMWrite(channel, "EXIDP;\r", 7));
  text = ReadUntil(channel, "END\r\n");
  EXPECT_TRUE(Contains(text, "END\r\n")) << text;

  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ(0, COMMState(channel));
  EXPECT_TRUE(Eventually([] { return RelayCount() == 0; })) << "an sshrelay outlived the channel";
}

TEST_F(Ssh, AsynchronousOpenAndAServerThatStopsMidSession) {
  TTestChannel channel(Protocol("ssh.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, OpenText().c_str())) << Describe(ErrorOf(channel));
  WPARAM code = 0;
  LPARAM from = 0;
  ASSERT_TRUE(events.Next(code, from, kLong));
  EXPECT_EQ((WPARAM)PE_OPEN_SUCCEEDED, code);
  EXPECT_EQ(1, COMMState(channel));
  ReadUntil(channel, "login name: ");
  ASSERT_TRUE(COMMWrite(channel, (sshUser + "\r").c_str(), (int)sshUser.size() + 1));
  std::string text = ReadUntil(channel, "<");
  ASSERT_TRUE(Contains(text, "<")) << text;

  ASSERT_TRUE(Control("stop"));
  ASSERT_TRUE(events.Next(code, from, kLong));
  EXPECT_EQ((WPARAM)PE_PORT_CLOSED, code);
  EXPECT_EQ(0, COMMState(channel));
  EXPECT_TRUE(Eventually([] { return RelayCount() == 0; }));
  EXPECT_TRUE(Control("start"));
  EXPECT_EQ(1, COMMClose(channel, 1));
}

TEST_F(Ssh, WrongPasswordIsRefusedAndNeverShown) {
  TTestChannel channel(Protocol("ssh.prt"), "ssh.authentication=\"password\"");
  const DWORD caller = 70000 + GetCurrentProcessId() % 10000;
  ASSERT_EQ(1, COMMStartUp(channel, caller, events)) << Describe(ErrorOf(channel));
  ASSERT_EQ(1, COMMMode(channel, 4, 1)) << "the raw log opens";
  ASSERT_EQ(1, COMMOpen(channel, OpenText().c_str())) << Describe(ErrorOf(channel));
  ReadUntil(channel, "login name: ");
  ASSERT_TRUE(COMMWrite(channel, (sshUser + "\r").c_str(), (int)sshUser.size() + 1));
  std::string all;
  for (int i = 0; i < 3; ++i) {
    std::string text = ReadUntil(channel, "'s password: ");
    all += text;
    ASSERT_TRUE(Contains(text, "'s password: ")) << all;
    ASSERT_TRUE(COMMWrite(channel, "Wr0ngSecret\r", 12));
  }
  all += ReadUntil(channel, "Disconnected; no more authentication methods available.");
  EXPECT_TRUE(Contains(all, "Authentication failed.")) << all;
  EXPECT_FALSE(Contains(all, "Wr0ngSecret")) << all;
  // The raw log has the login name as typed and the passwords masked.
  std::string log = TakeRawLog(channel, caller);
  ASSERT_FALSE(log.empty()) << "the raw log";
  EXPECT_TRUE(Contains(log, sshUser + "\r")) << log;
  EXPECT_FALSE(Contains(log, "Wr0ngSecret")) << log;
  EXPECT_TRUE(Contains(log, "***********\r")) << log;
  // The relay ends: the channel reports its port closed.
  WPARAM code = 0;
  LPARAM from = 0;
  ASSERT_TRUE(events.Next(code, from, kLong));
  EXPECT_EQ((WPARAM)PE_PORT_CLOSED, code);
  EXPECT_EQ(0, COMMState(channel));
}

// Password login against the server (TELLARC_TEST_SSH_PASSWORD, the one
// password it takes): the right password reaches the exchange, which answers
// a command; a wrong one is refused and asked again; three wrong ones end
// the session with the relay's warning and the toolkit's disconnect text,
// the port closed, and nothing left waiting.
TEST_F(Ssh, PasswordLogin) {
  const char* known = getenv("TELLARC_TEST_SSH_PASSWORD");
  if (!known || !*known) PX_SKIP_WITHOUT_PEER("no password known to the SSH server in this run");
  const std::string password = known, wrong = "Wr0ngSecret";
  struct Row {
    const char* name;
    std::vector<std::string> answers;
    bool loggedIn;
  } rows[] = {
      {"right password", {password}, true},
      {"wrong, then right", {wrong, password}, true},
      {"wrong three times", {wrong, wrong, wrong}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WPARAM code = 0;
    LPARAM from = 0;
    while (events.Next(code, from, 0)) {
    }
    TTestChannel channel(Protocol("ssh.prt"), "ssh.authentication=\"password\"");
    ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
    ASSERT_EQ(1, COMMOpen(channel, OpenText().c_str())) << Describe(ErrorOf(channel));
    std::string all = ReadUntil(channel, "login name: ");
    ASSERT_TRUE(Contains(all, "login name: ")) << all;
    ASSERT_TRUE(COMMWrite(channel, (sshUser + "\r").c_str(), (int)sshUser.size() + 1));
    for (size_t i = 0; i < row.answers.size(); ++i) {
      std::string text = ReadUntil(channel, "'s password: ");
      all += text;
      ASSERT_TRUE(Contains(text, "'s password: ")) << all;
      // A refused password is told before the prompt comes again.
      EXPECT_EQ(i > 0, Contains(text, "Permission denied, please try again.")) << all;
      std::string line = row.answers[i] + "\r";
      ASSERT_TRUE(COMMWrite(channel, line.c_str(), (int)line.size()));
    }
    if (row.loggedIn) {
      std::string text = ReadUntil(channel, "<");
      all += text;
      ASSERT_TRUE(Contains(text, "<")) << all;
      ASSERT_TRUE(COMMWrite(channel, "EXIDP;\r", 7));
      text = ReadUntil(channel, "END\r\n");
      all += text;
      EXPECT_TRUE(Contains(text, "END\r\n")) << all;
      EXPECT_FALSE(Contains(all, "Authentication failed.")) << all;
      EXPECT_EQ(1, COMMState(channel));
      EXPECT_FALSE(events.Next(code, from, 0)) << "an event while logged in: " << code;
    } else {
      all += ReadUntil(channel, "Disconnected; no more authentication methods available.");
      EXPECT_TRUE(Contains(all, "Authentication failed.")) << all;
      EXPECT_TRUE(Contains(all, "Disconnected; no more authentication methods available.")) << all;
      EXPECT_FALSE(Contains(all, "<")) << all;
      ASSERT_TRUE(events.Next(code, from, kLong)) << "the port closes by itself";
      EXPECT_EQ((WPARAM)PE_PORT_CLOSED, code);
      EXPECT_EQ(0, COMMState(channel));
    }
    EXPECT_FALSE(Contains(all, password)) << "the password is never shown";
    EXPECT_FALSE(Contains(all, wrong)) << all;
    EXPECT_EQ(1, COMMClose(channel, 1));
    EXPECT_TRUE(Eventually([] { return RelayCount() == 0; })) << "an sshrelay outlived the channel";
  }
}

// The prompts reach the driver a byte a read, and the relay's last words are
// read only after it has ended: each password is still masked in the raw
// log, and nothing the relay wrote before it ended is lost.
TEST_F(Ssh, PromptsInPiecesAndTheLastWordsReadAfterTheRelayEnded) {
  TTestChannel channel(Protocol("ssh.prt"), "ssh.authentication=\"password\"");
  const DWORD caller = 80000 + GetCurrentProcessId() % 10000;
  ASSERT_EQ(1, COMMStartUp(channel, caller, events)) << Describe(ErrorOf(channel));
  ASSERT_EQ(1, COMMMode(channel, 4, 1)) << "the raw log opens";
  ASSERT_EQ(1, COMMOpen(channel, OpenText().c_str())) << Describe(ErrorOf(channel));
  std::string all = ReadUntil(channel, "login name: ", kLong, 1);
  ASSERT_TRUE(COMMWrite(channel, (sshUser + "\r").c_str(), (int)sshUser.size() + 1));
  for (int i = 0; i < 3; ++i) {
    std::string text = ReadUntil(channel, "'s password: ", kLong, 1);
    all += text;
    ASSERT_TRUE(Contains(text, "'s password: ")) << all;
    ASSERT_TRUE(COMMWrite(channel, "Wr0ngSecret\r", 12));
  }
  WPARAM code = 0;
  LPARAM from = 0;
  ASSERT_TRUE(events.Next(code, from, kLong));
  EXPECT_EQ((WPARAM)PE_PORT_CLOSED, code);
  EXPECT_EQ(0, COMMState(channel));
  // The port closes once the relay has ended: the rest is read only now.
  all += ReadRest(channel);
  EXPECT_TRUE(Contains(all, "Authentication failed.")) << all;
  EXPECT_TRUE(Contains(all, "Disconnected; no more authentication methods available.")) << all;
  EXPECT_FALSE(Contains(all, "Wr0ngSecret")) << all;
  std::string log = TakeRawLog(channel, caller);
  EXPECT_TRUE(Contains(log, sshUser + "\r")) << log;
  EXPECT_FALSE(Contains(log, "Wr0ngSecret")) << log;
  int masked = 0;
  for (size_t at = 0; (at = log.find("\x18***********\r", at)) != std::string::npos; ++at) ++masked;
  EXPECT_EQ(3, masked) << log;
  EXPECT_TRUE(Contains(log, "Disconnected; no more authentication methods available.")) << log;
}

TEST_F(SshStack, RefusedConnectionFailsTheOpen) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&a, sizeof a);
  int size = sizeof a;
  getsockname(s, (sockaddr*)&a, &size);
  closesocket(s);
  TTestChannel channel(Protocol("ssh.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 1, events));
  EXPECT_EQ(0, COMMOpen(channel, ("127.0.0.1," + std::to_string(ntohs(a.sin_port))).c_str()));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(5, error.code) << Describe(error);
  EXPECT_EQ("Connection timed out", error.text);
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ(0, COMMState(channel));
}

// The outcome of an asynchronous open, as for every driver on the base's
// open: exactly one of OPEN_SUCCEEDED, OPEN_FAILED or OPEN_ABORTED, and an
// abort is honoured while the relay still waits for its connection. (The
// run's server gives the success: AsynchronousOpenAndAServerThatStopsMidSession.)
TEST_F(SshStack, OutcomeOfAnAsynchronousOpen) {
  struct Row {
    const char* name;
    bool busyServer;        // a listener whose queue is full: connects wait
    bool abortAtOnce;       // AbortOpen right after the open started
    bool abortWhenRunning;  // AbortOpen once the relay runs
    WPARAM event;
    int error;  // after COMMOpenFinished: the driver's for a failure
  } rows[] = {
      {"nobody listens", false, false, false, PE_OPEN_FAILED, 5},
      {"abort at once", true, true, false, PE_OPEN_ABORTED, 23},
      {"abort while the relay waits for its connection", true, false, true, PE_OPEN_ABORTED, 23},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, (sockaddr*)&a, sizeof a));
    int size = sizeof a;
    getsockname(listener, (sockaddr*)&a, &size);
    std::vector<SOCKET> fillers;
    if (row.busyServer) {
      // Never accepted: once the queue is full, a further connect waits.
      listen(listener, 0);
      for (int i = 0; i < 4; ++i) {
        SOCKET f = socket(AF_INET, SOCK_STREAM, 0);
        u_long on = 1;
        ioctlsocket(f, FIONBIO, &on);
        connect(f, (sockaddr*)&a, sizeof a);
        fillers.push_back(f);
      }
      // The queue is full once one of them has connected.
      fd_set writable;
      FD_ZERO(&writable);
      for (SOCKET f : fillers) FD_SET(f, &writable);
      timeval wait = {60, 0};
      ASSERT_GT(select(0, 0, &writable, 0, &wait), 0) << "no connection reached the server's queue";
    } else {
      closesocket(listener);
    }
    TTestChannel channel(Protocol("ssh.prt"));
    ASSERT_EQ(1, COMMStartUp(channel, 1, events));
    ASSERT_EQ(1, COMMOpenAsynchronous(channel, ("127.0.0.1," + std::to_string(ntohs(a.sin_port))).c_str()))
        << Describe(ErrorOf(channel));
    if (row.abortAtOnce) {
      EXPECT_EQ(1, COMMAbortOpen(channel, 0)) << Describe(ErrorOf(channel));
    }
    if (row.abortWhenRunning) {
      ASSERT_TRUE(Eventually([] { return RelayCount() == 1; })) << "the relay started";
      Eventually([] { return false; }, 2000);
      EXPECT_EQ(2, COMMState(channel)) << "still opening";
      EXPECT_EQ(1, COMMAbortOpen(channel, 0)) << Describe(ErrorOf(channel));
    }
    WPARAM code = 0;
    LPARAM from = 0;
    ASSERT_TRUE(events.Next(code, from, kLong));
    EXPECT_EQ(row.event, code);
    EXPECT_EQ(0, COMMState(channel));
    EXPECT_EQ(1, COMMOpenFinished(channel, (int)code));
    EXPECT_EQ(row.error, ErrorOf(channel).code) << Describe(ErrorOf(channel));
    EXPECT_FALSE(events.Next(code, from, 3000)) << "a second outcome: " << code;
    EXPECT_EQ(1, COMMClose(channel, 0));
    EXPECT_TRUE(Eventually([] { return RelayCount() == 0; })) << "no relay outlives the open";
    EXPECT_EQ(1, COMMShutdown(channel));
    for (SOCKET f : fillers) closesocket(f);
    if (row.busyServer) closesocket(listener);
  }
}

}  // namespace
