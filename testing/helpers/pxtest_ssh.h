// Test helpers of the SSH tests: the run's OpenSSH server (its folder seen
// from Wine, its control service) and the user's key folder of the client
// toolkit.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "sshkit.h"

namespace sshtest {

// A host path as Wine's drive Z: shows it.
inline std::string WinPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The run's server as the test command exported it; false when the run
// started none.
struct TServer {
  int port = 0;
  std::string dir, user;
  bool Read() {
    const char* p = getenv("TELLARC_TEST_SSH_PORT");
    const char* d = getenv("TELLARC_TEST_SSH_DIR");
    const char* u = getenv("TELLARC_TEST_SSH_USER");
    if (!p || !d || !u) return false;
    port = atoi(p);
    dir = d;
    user = u;
    return true;
  }
};

// One command to the server's control service ("stop", "start"); true when
// it answered ok.
inline bool Control(const char* command) {
  const char* port = getenv("TELLARC_TEST_SSH_CONTROL_PORT");
  if (!port) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((u_short)atoi(port));
  bool ok = connect(s, (sockaddr*)&a, sizeof a) == 0;
  std::string line = std::string(command) + "\n";
  ok = ok && send(s, line.data(), (int)line.size(), 0) == (int)line.size();
  char answer[8] = {};
  ok = ok && recv(s, answer, sizeof answer - 1, 0) > 0 && strncmp(answer, "ok", 2) == 0;
  closesocket(s);
  return ok;
}

inline std::string UserDir() {
  SshUser user = ssh_user_initialize();
  char* dir = ssh_userdir(user);
  ssh_user_free(user);
  std::string path = dir ? dir : "";
  ssh_xfree(dir);
  return path;
}

// Empties the UserKeys folder and puts the pair at privatePath (and its
// ".pub") in it as `name`; false when a copy failed.
inline bool InstallKey(const std::string& privatePath, const std::string& name) {
  std::string keys = UserDir() + "\\UserKeys";
  CreateDirectoryA(keys.c_str(), 0);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((keys + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((keys + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (privatePath.empty()) return true;
  return CopyFileA(privatePath.c_str(), (keys + "\\" + name).c_str(), FALSE) &&
         CopyFileA((privatePath + ".pub").c_str(), (keys + "\\" + name + ".pub").c_str(), FALSE);
}

}  // namespace sshtest
