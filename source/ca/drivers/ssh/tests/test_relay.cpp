// sshrelay.exe and the client toolkit: the relay started as the driver
// starts it (hidden, pipes, inherited events), against a plain listener and
// against the run's OpenSSH server, whose only command reaches the exchange
// emulator (TELLARC_TEST_SSH_PORT and friends; those tests skip without it).
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <gcrypt.h>

#include "kitint.h"
#include "pxtest_peer.h"
#include "pxtest_ssh.h"
#include "sshkit.h"

namespace {

using sshtest::Control;
using sshtest::UserDir;
using sshtest::WinPath;

const DWORD kLong = 180000;  // the VM runs a handshake in about 15 s

bool ReadFileText(const std::string& path, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char block[4096];
  size_t got;
  text.clear();
  while ((got = fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  fclose(f);
  return true;
}

bool WriteFileText(const std::string& path, const std::string& text, const char* mode = "wb") {
  FILE* f = fopen(path.c_str(), mode);
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The relay as the driver starts it; its output is collected by a thread.
// Starts a hidden child on the two pipe ends, which it takes from the caller.
bool StartHidden(char* line, HANDLE childIn, HANDLE childOut, HANDLE* process) {
  STARTUPINFOA start = {sizeof start};
  start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_HIDE;
  start.hStdInput = childIn;
  start.hStdOutput = childOut;
  start.hStdError = childOut;
  PROCESS_INFORMATION info;
  BOOL ok = CreateProcessA(0, line, 0, 0, TRUE, CREATE_NO_WINDOW, 0, 0, &start, &info);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!ok) return false;
  CloseHandle(info.hThread);
  *process = info.hProcess;
  return true;
}

class TRelay {
 public:
  TRelay() { InitializeCriticalSection(&lock); }
  ~TRelay() {
    if (process) {
      SetEvent(endEvent);
      if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 9);
      CloseHandle(process);
    }
    CloseInput();
    if (reader) {
      WaitForSingleObject(reader, 30000);
      CloseHandle(reader);
    }
    if (output) CloseHandle(output);
    for (HANDLE h : {endEvent, openSucceeded, openFailed})
      if (h) CloseHandle(h);
    DeleteCriticalSection(&lock);
  }

  // Starts "sshrelay ARGS" with the three events and the -w switch unless
  // `bare`.
  bool Start(const std::string& args, bool bare = false) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, 0, TRUE};
    endEvent = CreateEventA(&inherit, TRUE, FALSE, 0);
    openSucceeded = CreateEventA(&inherit, TRUE, FALSE, 0);
    openFailed = CreateEventA(&inherit, FALSE, FALSE, 0);
    HANDLE childIn, childOut;
    if (!CreatePipe(&childIn, &input, &inherit, 1024) || !CreatePipe(&output, &childOut, &inherit, 1024)) return false;
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    char line[2048];
    if (bare)
      snprintf(line, sizeof line, "sshrelay %s", args.c_str());
    else
      snprintf(line, sizeof line, "sshrelay %s -e%lu -o%lu -f%lu -w%lu", args.c_str(), (unsigned long)(ULONG_PTR)endEvent,
               (unsigned long)(ULONG_PTR)openSucceeded, (unsigned long)(ULONG_PTR)openFailed,
               GetCurrentProcessId());
    if (!StartHidden(line, childIn, childOut, &process)) return false;
    reader = CreateThread(0, 0, Reader, this, 0, 0);
    return true;
  }

  bool WaitFor(const std::string& text, DWORD timeout = kLong) {
    DWORD start = GetTickCount();
    for (;;) {
      if (Text().find(text) != std::string::npos) return true;
      if (GetTickCount() - start >= timeout) return false;
      Sleep(20);
    }
  }

  std::string Text() {
    EnterCriticalSection(&lock);
    std::string copy = received;
    LeaveCriticalSection(&lock);
    return copy;
  }

  void Send(const std::string& bytes) {
    DWORD put;
    WriteFile(input, bytes.data(), (DWORD)bytes.size(), &put, 0);
  }

  void CloseInput() {
    if (input) CloseHandle(input);
    input = 0;
  }

  // The exit code, or STILL_ACTIVE when the relay did not end in time. What
  // it wrote is all in Text() then: its pipe is read to the end.
  DWORD WaitExit(DWORD timeout = kLong) {
    if (WaitForSingleObject(process, timeout) != WAIT_OBJECT_0) return STILL_ACTIVE;
    if (reader) WaitForSingleObject(reader, timeout);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
  }

  bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

  HANDLE endEvent = 0, openSucceeded = 0, openFailed = 0;

 private:
  static DWORD WINAPI Reader(void* self) {
    TRelay* relay = (TRelay*)self;
    char block[4096];
    DWORD got;
    while (ReadFile(relay->output, block, sizeof block, &got, 0) && got) {
      EnterCriticalSection(&relay->lock);
      relay->received.append(block, got);
      LeaveCriticalSection(&relay->lock);
    }
    return 0;
  }

  CRITICAL_SECTION lock;
  std::string received;
  HANDLE input = 0, output = 0, process = 0, reader = 0;
};

// A port on which nothing listens.
int FreePort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&a, sizeof a);
  int size = sizeof a;
  getsockname(s, (sockaddr*)&a, &size);
  closesocket(s);
  return ntohs(a.sin_port);
}

class SshEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new SshEnv);

// ------------------------------------------------------------- the lists
TEST(SshKit, NameLists) {
  char* ciphers = ssh_cipher_get_supported_native();
  char* macs = ssh_mac_get_supported();
  ASSERT_NE(strstr(ciphers, "aes128-ctr"), nullptr) << ciphers;
  ASSERT_NE(strstr(macs, "hmac-sha1"), nullptr) << macs;
  ssh_xfree(ciphers);
  ssh_xfree(macs);

  struct {
    const char* in;
    const char* cipher;  // null: nothing valid
  } canonical[] = {
      {"AES128-CTR, bogus,aes128-ctr", "aes128-ctr"},
      {"aes256-ctr,aes128-ctr", "aes256-ctr,aes128-ctr"},
      {"bogus", nullptr},
      {"", nullptr},
      {" , ", nullptr},
  };
  for (auto& row : canonical) {
    char* got = ssh_cipher_list_canonicalize(row.in);
    if (row.cipher)
      EXPECT_STREQ(got, row.cipher) << "input " << row.in;
    else
      EXPECT_EQ(got, nullptr) << "input " << row.in;
    ssh_xfree(got);
  }
  char* mac = ssh_hash_list_canonicalize("HMAC-SHA1,nope");
  EXPECT_STREQ(mac, "hmac-sha1");
  ssh_xfree(mac);

  char* both = ssh_name_list_intersection("c,a,b,x", "a,b,c");
  EXPECT_STREQ(both, "c,a,b");
  ssh_xfree(both);
  char* rest = ssh_cipher_list_exclude("a,none,b", "none");
  EXPECT_STREQ(rest, "a,b");
  ssh_xfree(rest);
  char* replaced = ssh_replace_in_string("%U@%H and %U", "%U", "op");
  EXPECT_STREQ(replaced, "op@%H and op");
  ssh_xfree(replaced);
  size_t length = 0;
  char* formatted = ssh_dsprintf(&length, "%s:%d", "h", 22);
  EXPECT_STREQ(formatted, "h:22");
  EXPECT_EQ(length, 4u);
  ssh_xfree(formatted);
}

// The crypto library's entropy poll must not ask for the system handle
// list, which crashes Wine's server when a process is just starting.
TEST(SshKit, CryptoLibraryAsksNoHandleList) {
  ASSERT_TRUE(KitLibraryReady());
  unsigned char bytes[32];
  gcry_randomize(bytes, sizeof bytes, GCRY_STRONG_RANDOM);
  EXPECT_GT(KitRefusedHandleLists(), 0);
}

TEST(SshKit, PrivateKeyListHoldsOnlyKeysWithFullPaths) {
  std::string dir = UserDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(sshtest::InstallKey("", ""));
  std::string keys = dir + "\\UserKeys";
  ASSERT_EQ(ssh_keygen_generate((keys + "\\plain").c_str(), 1024, "plain key", ""), 0u);
  ASSERT_EQ(ssh_keygen_generate((keys + "\\locked").c_str(), 1024, "locked key", "pass"), 0u);
  ASSERT_TRUE(WriteFileText(keys + "\\notes.txt", "not a key\n"));
  SshPrivKeyEntry** list = ssh_privkey_list(0);
  int count = 0, encrypted = 0;
  for (SshPrivKeyEntry** e = list; *e; ++e, ++count) {
    EXPECT_EQ(std::string((*e)->path).rfind(keys, 0), 0u) << (*e)->path;
    EXPECT_NE((*e)->publicPath, nullptr) << (*e)->path;
    encrypted += (*e)->encrypted;
  }
  ssh_privkey_list_free(list);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(encrypted, 1);
  std::string pub;
  ASSERT_TRUE(ReadFileText(keys + "\\plain.pub", pub));
  EXPECT_EQ(pub.rfind("ssh-rsa AAAAB3NzaC1yc2E", 0), 0u) << pub;
  EXPECT_NE(pub.find(" plain key\n"), std::string::npos) << pub;
  std::string secret;
  ASSERT_TRUE(ReadFileText(keys + "\\locked", secret));
  EXPECT_NE(secret.find("DEK-Info: AES-128-CBC,"), std::string::npos);
  EXPECT_EQ(secret.find("pass"), std::string::npos);
  ASSERT_TRUE(sshtest::InstallKey("", ""));
}

// ------------------------------------------------------ relay on its own
TEST(SshRelay, WithoutArgumentsTellsWhoStartsIt) {
  TRelay relay;
  ASSERT_TRUE(relay.Start("", true));
  EXPECT_EQ(relay.WaitExit(), (DWORD)-1);
  EXPECT_TRUE(relay.WaitFor("Executable should be called from Orvel ssh driver.", 30000)) << relay.Text();
}

TEST(SshRelay, HelpSwitchEndsAtOnce) {
  TRelay relay;
  ASSERT_TRUE(relay.Start("127.0.0.1#1 -h"));
  EXPECT_EQ(relay.WaitExit(), 0u);
}

TEST(SshRelay, MissingEventsAreWarnedAbout) {
  TRelay relay;
  char args[64];
  snprintf(args, sizeof args, "127.0.0.1#%d -h", FreePort());
  ASSERT_TRUE(relay.Start(args, true));
  relay.WaitExit();
  // -h ends before the warning; without it the warning comes first.
  TRelay second;
  snprintf(args, sizeof args, "127.0.0.1#%d", FreePort());
  ASSERT_TRUE(second.Start(args, true));
  EXPECT_TRUE(second.WaitFor("Warning! sshrelay might not automatically stop after session.\r\n")) << second.Text();
  EXPECT_EQ(second.WaitExit(), 255u);
}

TEST(SshRelay, RefusedConnectionSignalsOpenFailed) {
  TRelay relay;
  char args[64];
  int port = FreePort();
  snprintf(args, sizeof args, "127.0.0.1#%d", port);
  ASSERT_TRUE(relay.Start(args));
  EXPECT_EQ(relay.WaitExit(), 255u);
  EXPECT_TRUE(relay.Signalled(relay.openFailed));
  EXPECT_FALSE(relay.Signalled(relay.openSucceeded));
  EXPECT_NE(relay.Text().find("FATAL: Connecting to 127.0.0.1 failed: Connection refused\r\n"), std::string::npos)
      << relay.Text();
}

// A listener that accepts and says nothing: enough for the login name.
class TListener {
 public:
  TListener() {
    s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&a, sizeof a);
    listen(s, 2);
    int size = sizeof a;
    getsockname(s, (sockaddr*)&a, &size);
    port = ntohs(a.sin_port);
  }
  ~TListener() { closesocket(s); }
  SOCKET s;
  int port;
};

TEST(SshRelay, LoginNameIsEditedAndEchoed) {
  TListener listener;
  TRelay relay;
  char args[64];
  snprintf(args, sizeof args, "127.0.0.1#%d", listener.port);
  ASSERT_TRUE(relay.Start(args));
  ASSERT_TRUE(relay.WaitFor("*** SSH2 Protocol login ***\r\n***************************\r\n\r\nlogin name: "))
      << relay.Text();
  EXPECT_TRUE(relay.Signalled(relay.openSucceeded));
  // An empty name asks again; x, backspace, y gives y; 255 is ignored.
  relay.Send("\r");
  ASSERT_TRUE(relay.WaitFor("login name: \r\nlogin name: ")) << relay.Text();
  relay.Send("x\by\xff\r");
  EXPECT_TRUE(relay.WaitFor("\r\nlogin name: x\by\r\n")) << relay.Text();
  SOCKET peer = accept(listener.s, 0, 0);
  closesocket(peer);  // the key exchange meets a closed connection
  EXPECT_EQ(relay.WaitExit(), 1u);
  EXPECT_NE(relay.Text().find("Disconnected; connection lost.\r\n"), std::string::npos) << relay.Text();
}

TEST(SshRelay, EndEventEndsTheRelay) {
  TListener listener;
  TRelay relay;
  char args[64];
  snprintf(args, sizeof args, "127.0.0.1#%d", listener.port);
  ASSERT_TRUE(relay.Start(args));
  ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
  SetEvent(relay.endEvent);
  EXPECT_EQ(relay.WaitExit(), 0u);
}

TEST(SshRelay, InputEndingAtTheLoginNameEndsWithOne) {
  TListener listener;
  TRelay relay;
  char args[64];
  snprintf(args, sizeof args, "127.0.0.1#%d", listener.port);
  ASSERT_TRUE(relay.Start(args));
  ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
  relay.CloseInput();
  EXPECT_EQ(relay.WaitExit(), 1u);
}

// ------------------------------------------------- console and printed text
// sshrelayfix runs the relay's console copy and prints as the relay does,
// on commands from its input; its output pipe holds a single byte, so a
// write that the test does not read yet stays waiting in the pipe.
class TRelayFix {
 public:
  ~TRelayFix() {
    if (process) {
      Send('q');
      if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 9);
      CloseHandle(process);
    }
    for (HANDLE h : {input, output})
      if (h) CloseHandle(h);
  }

  bool Start() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, 0, TRUE};
    HANDLE childIn, childOut;
    if (!CreatePipe(&childIn, &input, &inherit, 0) || !CreatePipe(&output, &childOut, &inherit, 1)) return false;
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    char line[] = "sshrelayfix";
    if (!StartHidden(line, childIn, childOut, &process)) return false;
    return true;
  }

  void Send(char command) {
    DWORD put;
    WriteFile(input, &command, 1, &put, 0);
  }

  // What waits in the pipe, not taken from it.
  DWORD Waiting() {
    DWORD available = 0;
    PeekNamedPipe(output, 0, 0, 0, &available, 0);
    return available;
  }

  bool WaitUntilWaiting(DWORD bytes, DWORD timeout) {
    for (DWORD start = GetTickCount();; Sleep(20)) {
      if (Waiting() >= bytes) return true;
      if (GetTickCount() - start >= timeout) return false;
    }
  }

  // Reads until `text` has come, to the end of what it wrote.
  bool ReadUntil(const std::string& text, DWORD timeout = kLong) {
    for (DWORD start = GetTickCount();;) {
      if (received.find(text) != std::string::npos) return true;
      if (GetTickCount() - start >= timeout) return false;
      DWORD available = Waiting();
      if (!available) {
        Sleep(20);
        continue;
      }
      char block[512];
      DWORD got = 0;
      if (!ReadFile(output, block, available < sizeof block ? available : sizeof block, &got, 0) || !got) return false;
      received.append(block, got);
    }
  }

  std::string received;

 private:
  HANDLE input = 0, output = 0, process = 0;
};

// The console's line ends while the relay prints a line that the driver has
// not read yet: the console's copy comes after the line, not inside it.
TEST(SshRelay, AConsoleCopyDoesNotSplitAPrintedLine) {
  TRelayFix fix;
  ASSERT_TRUE(fix.Start());
  fix.Send('p');
  ASSERT_TRUE(fix.ReadUntil("password: ")) << fix.received;
  const std::string line = "Authentication failed.\r\n";
  // Not read: the line waits in the pipe, its printer held.
  fix.Send('l');
  ASSERT_TRUE(fix.WaitUntilWaiting(1, kLong)) << "nothing printed";
  fix.Send('n');
  // The console's copy (the rest of the prompt's row) comes within a few
  // periods of 200 ms unless it waits for the line; either way it is read
  // after this.
  fix.WaitUntilWaiting((DWORD)line.size() + 1, 3000);
  ASSERT_TRUE(fix.ReadUntil(" \r\n")) << fix.received;
  ASSERT_TRUE(fix.ReadUntil("failed.\r\n")) << fix.received;
  const std::string before = "password: " + line;
  ASSERT_EQ(before, fix.received.substr(0, before.size())) << fix.received;
  std::string row = fix.received.substr(before.size());
  EXPECT_EQ(std::string(row.size() - 2, ' ') + "\r\n", row) << fix.received;
}

// --------------------------------------------------- against OpenSSH
class SshPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.Read()) PX_SKIP_WITHOUT_PEER("no SSH server in this run");
    knownHosts = UserDir() + "\\KnownHosts";
  }

  std::string Args(const char* more) {
    char args[256];
    snprintf(args, sizeof args, "127.0.0.1#%d %s", sshPort, more);
    return args;
  }

  // Waits for `text`; a host-key question that comes first is answered
  // yes (whether the host is known depends on the tests run before).
  static bool Reach(TRelay& relay, const std::string& text) {
    DWORD start = GetTickCount();
    bool answered = false;
    for (;;) {
      std::string got = relay.Text();
      if (!answered && got.find("(yes/no)? ") != std::string::npos) {
        relay.Send("yes\r");
        answered = true;
      }
      size_t at = got.rfind(text);
      if (at != std::string::npos && (answered || got.find("(yes/no)? ") == std::string::npos)) return true;
      if (GetTickCount() - start >= kLong) return false;
      Sleep(20);
    }
  }

  // Logs in with the server's test key and waits for the emulator's prompt.
  void LogIn(TRelay& relay, bool expectQuestion) {
    ASSERT_TRUE(relay.Start(Args("-p2 -tvt100")));
    ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
    relay.Send(sshUser + "\r");
    if (expectQuestion) {
      ASSERT_TRUE(relay.WaitFor("Are you sure you want to continue connecting (yes/no)? ")) << relay.Text();
      relay.Send("yes\r");
      ASSERT_TRUE(relay.WaitFor("<")) << relay.Text();
    } else {
      ASSERT_TRUE(Reach(relay, "<")) << relay.Text();
    }
  }

  sshtest::TServer server;
  int& sshPort = server.port;
  std::string &sshDir = server.dir, &sshUser = server.user;
  std::string knownHosts;
};

TEST_F(SshPeer, FirstUseAsksThenTheEmulatorAnswers) {
  DeleteFileA(knownHosts.c_str());
  ASSERT_TRUE(sshtest::InstallKey(WinPath(sshDir + "/client_key"), "client_key"));
  {
    TRelay relay;
    LogIn(relay, true);
    EXPECT_NE(relay.Text().find("The authenticity of host '[127.0.0.1]:"), std::string::npos) << relay.Text();
    relay.Send("EXIDP;\r");
    EXPECT_TRUE(relay.WaitFor("END\r\n")) << relay.Text();
    // The driver's end: the pipe closes and the relay goes.
    relay.CloseInput();
    EXPECT_NE(relay.WaitExit(), STILL_ACTIVE);
  }
  std::string known;
  ASSERT_TRUE(ReadFileText(knownHosts, known));
  EXPECT_NE(known.find("[127.0.0.1]:"), std::string::npos) << known;
  // Known now: no question the second time.
  TRelay again;
  ASSERT_TRUE(again.Start(Args("-p2")));
  ASSERT_TRUE(again.WaitFor("login name: ")) << again.Text();
  again.Send(sshUser + "\r");
  ASSERT_TRUE(again.WaitFor("<")) << again.Text();
  EXPECT_EQ(again.Text().find("authenticity"), std::string::npos) << again.Text();
  SetEvent(again.endEvent);
  EXPECT_EQ(again.WaitExit(), 0u);
}

TEST_F(SshPeer, ChangedHostKeyEndsTheSession) {
  ASSERT_TRUE(sshtest::InstallKey(WinPath(sshDir + "/client_key"), "client_key"));
  std::string other = UserDir() + "\\otherhost";
  ASSERT_EQ(ssh_keygen_generate(other.c_str(), 1024, "", ""), 0u);
  std::string pub;
  ASSERT_TRUE(ReadFileText(other + ".pub", pub));
  char name[64];
  snprintf(name, sizeof name, "[127.0.0.1]:%d ", sshPort);
  ASSERT_TRUE(WriteFileText(knownHosts, name + pub));
  TRelay relay;
  ASSERT_TRUE(relay.Start(Args("-p2")));
  ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
  relay.Send(sshUser + "\r");
  EXPECT_EQ(relay.WaitExit(), 1u);
  EXPECT_NE(relay.Text().find("Disconnected; host key not verifiable (host key changed).\r\n"), std::string::npos)
      << relay.Text();
  EXPECT_EQ(relay.Text().find("<"), std::string::npos) << relay.Text();
  DeleteFileA(knownHosts.c_str());
}

TEST_F(SshPeer, WrongPasswordFails) {
  ASSERT_TRUE(sshtest::InstallKey("", ""));
  TRelay relay;
  ASSERT_TRUE(relay.Start(Args("-p1")));
  ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
  relay.Send(sshUser + "\r");
  ASSERT_TRUE(Reach(relay, "'s password: ")) << relay.Text();
  for (int i = 1; i <= 3; ++i) {
    size_t seen = 0, at = 0;
    std::string text;
    ASSERT_TRUE(relay.WaitFor("'s password: ")) << relay.Text();
    // Wait for the i-th prompt before answering.
    DWORD start = GetTickCount();
    for (;;) {
      text = relay.Text();
      seen = 0;
      at = 0;
      while ((at = text.find("'s password: ", at)) != std::string::npos) {
        ++seen;
        at += 5;
      }
      if ((int)seen >= i || GetTickCount() - start > kLong) break;
      Sleep(20);
    }
    ASSERT_GE((int)seen, i) << text;
    relay.Send("Wr0ngSecret\r");
  }
  EXPECT_EQ(relay.WaitExit(), 1u);
  std::string text = relay.Text();
  EXPECT_NE(text.find("Authentication failed.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Disconnected; no more authentication methods available.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wr0ngSecret"), std::string::npos) << "the password was echoed";
}

TEST_F(SshPeer, GeneratedKeyWithPassPhraseLogsIn) {
  std::string keys = UserDir() + "\\UserKeys";
  ASSERT_TRUE(sshtest::InstallKey("", ""));
  ASSERT_EQ(ssh_keygen_generate((keys + "\\mine").c_str(), 2048, "generated", "s3cretPhrase"), 0u);
  std::string pub;
  ASSERT_TRUE(ReadFileText(keys + "\\mine.pub", pub));
  ASSERT_TRUE(WriteFileText(WinPath(sshDir + "/authorized_keys"), pub, "ab"));
  TRelay relay;
  ASSERT_TRUE(relay.Start(Args("-p2")));
  ASSERT_TRUE(relay.WaitFor("login name: ")) << relay.Text();
  relay.Send(sshUser + "\r");
  ASSERT_TRUE(Reach(relay, "Passphrase for key 'mine': ")) << relay.Text();
  relay.Send("s3cretPhrase\r");
  ASSERT_TRUE(relay.WaitFor("<")) << relay.Text();
  EXPECT_EQ(relay.Text().find("s3cretPhrase"), std::string::npos) << "the pass phrase was echoed";
  SetEvent(relay.endEvent);
  EXPECT_EQ(relay.WaitExit(), 0u);
}

TEST_F(SshPeer, ServerStoppedMidSessionEndsTheRelay) {
  ASSERT_TRUE(sshtest::InstallKey(WinPath(sshDir + "/client_key"), "client_key"));
  TRelay relay;
  LogIn(relay, false);
  ASSERT_TRUE(Control("stop"));
  EXPECT_EQ(relay.WaitExit(), 1u);
  EXPECT_NE(relay.Text().find("Disconnected; "), std::string::npos) << relay.Text();
  EXPECT_TRUE(Control("start"));
}

}  // namespace
