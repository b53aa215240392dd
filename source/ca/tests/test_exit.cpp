// px-test: own-main
// A program that ends while the naming module's connect thread still waits
// for a directory server: the end takes the thread away, and unloading the
// communication interface must not wait for it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfgvault.h"

namespace {

const DWORD kChildLoaded = 3;     // the child's code once the interface loaded
const DWORD kChildNoLibrary = 4;  // linkhub.dll did not load

// The child: loads the interface by name, which starts the naming module and
// its connect thread, says so, waits for the word to end, and returns.
int Child(const char* ready, const char* go) {
  HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  HANDLE goEvent = OpenEventA(SYNCHRONIZE, FALSE, go);
  if (!readyEvent || !goEvent) return 1;
  if (!LoadLibraryA("linkhub.dll")) return kChildNoLibrary;
  SetEvent(readyEvent);
  if (WaitForSingleObject(goEvent, 300000) != WAIT_OBJECT_0) return 2;
  return kChildLoaded;
}

// A directory server that takes connections and never answers.
class TSilentServer {
 public:
  TSilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 8) != 0)
      return;
    int length = sizeof address;
    getsockname(listener, (sockaddr*)&address, &length);
    port = ntohs(address.sin_port);
  }
  ~TSilentServer() {
    for (SOCKET s : taken) closesocket(s);
    if (listener != INVALID_SOCKET) closesocket(listener);
    WSACleanup();
  }
  unsigned short Port() const { return port; }
  // True once a client connected within the time; the connection is kept
  // open and silent.
  bool Connected(DWORD timeout) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait = {(long)(timeout / 1000), (long)(timeout % 1000) * 1000};
    if (select(0, &readable, 0, 0, &wait) != 1) return false;
    SOCKET s = accept(listener, 0, 0);
    if (s == INVALID_SOCKET) return false;
    taken.push_back(s);
    return true;
  }

 private:
  SOCKET listener = INVALID_SOCKET;
  unsigned short port = 0;
  std::vector<SOCKET> taken;
};

// The user's directory servers, put back as they were.
class TServerList {
 public:
  TServerList() {
    for (int i = 0;; ++i) {
      char s[2048] = "", p[2048] = "", b[2048] = "";
      unsigned size = sizeof s - 1;
      if (!NCGetLdapConfigEx(HKEY_CURRENT_USER, s, p, b, &size, i)) break;
      saved.push_back({s, p, b});
    }
  }
  ~TServerList() {
    NCClearLdapConfig(1);
    for (const TEntry& e : saved) NCAddLdapConfig(1, e.server.c_str(), e.port.c_str(), e.base.c_str());
  }

 private:
  struct TEntry {
    std::string server, port, base;
  };
  std::vector<TEntry> saved;
};

std::string UniqueName(const char* what) {
  char name[96];
  snprintf(name, sizeof name, "tellarc-test-exit-%lu-%lu-%s", GetCurrentProcessId(), GetTickCount(), what);
  return name;
}

}  // namespace

TEST(ProgramEnd, EndsWhileTheConnectThreadWaitsForASilentServer) {
  TSilentServer server;
  ASSERT_NE(0, server.Port());
  TServerList keep;
  NCClearLdapConfig(1);
  ASSERT_EQ(1, NCAddLdapConfig(1, "127.0.0.1", std::to_string(server.Port()).c_str(), "o=tellarc"));

  std::string readyName = UniqueName("ready"), goName = UniqueName("go");
  HANDLE ready = CreateEventA(0, TRUE, FALSE, readyName.c_str());
  HANDLE go = CreateEventA(0, TRUE, FALSE, goName.c_str());
  ASSERT_TRUE(ready && go);
  char exe[MAX_PATH];
  GetModuleFileNameA(0, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" --child " + readyName + " " + goName;
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  ASSERT_TRUE(CreateProcessA(0, line.data(), 0, 0, FALSE, 0, 0, 0, &startup, &child));
  CloseHandle(child.hThread);

  HANDLE waits[2] = {ready, child.hProcess};
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 300000)) << "the child did not load the interface";
  // The connect thread has reached the server, which never answers: it
  // waits on while the child ends.
  EXPECT_TRUE(server.Connected(300000)) << "the naming module never called the directory server";
  SetEvent(go);
  bool ended = WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "the child hangs at its end";
  DWORD code = 0;
  if (ended) {
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(kChildLoaded, code);
  } else {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, 60000);
  }
  CloseHandle(child.hProcess);
  CloseHandle(ready);
  CloseHandle(go);
}

int main(int argc, char** argv) {
  if (argc == 4 && !strcmp(argv[1], "--child")) return Child(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
