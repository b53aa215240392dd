// Directory repository tests: the repository code compiled in, with small
// stand-ins for the module's trace, error and locks, for the other kinds of
// repository and for the nc.cnf reader, and the way to the test servers.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "direntry.cpp"
#include "ldapapi.cpp"
#include "nwldap.cpp"
#include "nwmapping.cpp"
#include "pxtest_wait.h"
#include "pxtest_watch.h"
#include "repository.cpp"

// ---------------------------------------------------- module stand-ins

HMODULE g_ncModule;
DWORD testModuleError;
CRITICAL_SECTION testStatusLock, testConnectLock, testTraceLock;
std::vector<std::string> testTrace;

struct TTestLocks {
  TTestLocks() {
    InitializeCriticalSection(&testStatusLock);
    InitializeCriticalSection(&testConnectLock);
    InitializeCriticalSection(&testTraceLock);
  }
} testLocks;

void NCSetModuleError(DWORD code) { testModuleError = code; }
CRITICAL_SECTION& NCStatusLock() { return testStatusLock; }
CRITICAL_SECTION& NCConnectLock() { return testConnectLock; }

void NCTrace(const char* format, ...) {
  char line[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  TLockGuard hold(testTraceLock);
  testTrace.push_back(line);
}

std::vector<std::string> TraceLines() {
  TLockGuard hold(testTraceLock);
  return testTrace;
}

bool Traced(const std::string& text) {
  for (const std::string& line : TraceLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TTestHangWatch watchdog;

// ------------------------------------------------ other repository kinds

// Stands for a local folder or a resource manager: always connected, finds
// `matches` entries; a search for a later one counts them off the index.
class TFakeRepository : public TRepository {
 public:
  TFakeRepository(const std::string& what, int matches = 0, bool manager = false)
      : what(what), matches(matches), manager(manager) {}
  TDir* AsDir() override { return manager ? 0 : reinterpret_cast<TDir*>(this); }
  RMConnection* AsResourceManager() override { return manager ? reinterpret_cast<RMConnection*>(this) : 0; }
  int IsConnected() override { return 1; }
  int Search(const char*, int, int& index, TDirEntry*& entry, DWORD, const char*) override {
    if (index < matches) {
      NCFreeEntry(entry);
      entry = new TDirEntry(0, 0, this, 0);
      return 1;
    }
    index -= matches;
    return 0;
  }
  std::string what;
  int matches;
  bool manager;
};

// What the nc.cnf stand-in reads: -1 for a missing file.
struct TTestConfig {
  int outcome = -1;
  std::vector<LDAPADDR> records;
  DWORD timeLimit = 0;
} testConfig;

int ReadTestConfig(const char*, LDAPADDR** records, int maxRecords, int* count, DWORD* limit) {
  *count = 0;
  if (testConfig.outcome < 0) return -1;
  for (const LDAPADDR& r : testConfig.records)
    if (*count < maxRecords) records[(*count)++] = new LDAPADDR(r);
  *limit = testConfig.timeLimit;
  return testConfig.outcome;
}

TRepository* NewFakeDir(const char* directory) { return new TFakeRepository(directory); }
TRepository* NewFakeManager(const LDAPADDR& address) { return new TFakeRepository(address.host, 0, true); }

struct TRegisterFakes {
  TRegisterFakes() {
    NCRegisterDirectoryFileReader(ReadTestConfig);
    NCRegisterDirRepository(NewFakeDir);
    NCRegisterResourceManager(NewFakeManager);
    // As after the first client's start-up: LDAP repositories are polled.
    NCMakeDirectoryClientMarker();
  }
} registerFakes;

// Repositories of the given records, as nc.cnf would give them.
inline TRepositories* MakeRepositories(const std::vector<LDAPADDR>& records, DWORD timeLimit = 0) {
  // A program that compiles the module's own reader in registers it after
  // ours; that one falls back on the prefix's registry, which other test
  // programs write while this one runs.
  NCRegisterDirectoryFileReader(ReadTestConfig);
  testConfig.outcome = 1;
  testConfig.records = records;
  testConfig.timeLimit = timeLimit;
  return new TRepositories();
}

// ------------------------------------------------------- test servers

inline std::string EnvText(const char* name) {
  char value[256] = "";
  GetEnvironmentVariableA(name, value, sizeof value);
  return value;
}

// The port of a test server ("" when the run started none).
inline std::string ServerPort(const char* which = "TELLARC_TEST_LDAP_PORT") { return EnvText(which); }

#define REQUIRE_SERVER(variable)                                                              \
  if (ServerPort(variable).empty()) FAIL() << variable << " is not set: no test directory server"

// A loopback port on which nothing listens.
inline std::string DeadPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&a, sizeof a);
  int size = sizeof a;
  getsockname(s, (sockaddr*)&a, &size);
  closesocket(s);
  return std::to_string(ntohs(a.sin_port));
}

// Waits for the repository to settle: connected, or its state failed. A
// first bind's message id is 1 as well, so the state alone does not tell.
inline int WaitSettled(TRepositories& set, int i, DWORD timeout = 60000) {
  auto settled = [&] {
    TLockGuard hold(NCStatusLock());
    return set.items[i]->IsConnected() == 1 || set.states[i] == REPO_FAILED;
  };
  PumpUntil(
      [&] {
        if (settled()) return true;
        set.Poll();
        return settled();
      },
      timeout);
  TLockGuard hold(NCStatusLock());
  return set.items[i]->IsConnected() == 1 ? REPO_CONNECTED : set.states[i];
}

// One LDAP repository of the open test server, bound, on the given base.
template <class Kind = TNWLdapMarlix>
struct TBoundLdap {
  explicit TBoundLdap(const char* base, const char* port = 0, DWORD timeLimit = 0) {
    std::string p = port ? port : ServerPort();
    set.reset(MakeRepositories({}, timeLimit));
    ldap = new Kind(new LDAPADDR("127.0.0.1", p.c_str(), base));
    set->Append(ldap);
    set->InitAll();
    set->StartConnect();
    state = WaitSettled(*set, 0);
  }
  std::unique_ptr<TRepositories> set;
  Kind* ldap;
  int state;
};

inline std::vector<std::string> Values(const TDirEntry* entry, const char* name) {
  std::vector<std::string> out;
  for (const TAttribute* a = entry ? entry->attributes : 0; a; a = a->Next())
    if (!lstrcmpiA(a->name, name)) out.push_back(a->value);
  return out;
}

inline std::string Value(const TDirEntry* entry, const char* name) {
  const char* v = entry ? TAttribute::Lookup(entry->attributes, name, 1) : 0;
  return v ? v : "<none>";
}

// The entry's DN written from its path, own component first.
inline std::string DnText(const TDirEntry* entry) {
  char text[4096] = "";
  if (entry) TAttribute::ListToText(entry->path, text, sizeof text);
  return text;
}
