// The tests' FTP server (started by the test command): its port, the
// folder it serves and its login, and the file-copy settings that reach a
// Ravix directory in that folder.
#pragma once

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "pxtest_dir.h"
#include "pxtest_peer.h"

struct TFtpPeer {
  std::string port, served, user, password;
  // False when the test command started no server.
  bool Found() {
    const char* p = getenv("TELLARC_TEST_FTP_PORT");
    const char* d = getenv("TELLARC_TEST_FTP_DIR");
    const char* l = getenv("TELLARC_TEST_FTP_LOGIN");
    if (!p || !d || !l || !strchr(l, ':')) return false;
    port = p;
    served = d;
    std::string login = l;
    user = login.substr(0, login.find(':'));
    password = login.substr(login.find(':') + 1);
    return true;
  }
  // The second login, on the same folder, whose server refuses ".." at its
  // root as a file transfer mediator does; false when there is none.
  bool FoundMediator(std::string& name, std::string& pass) const {
    const char* l = getenv("TELLARC_TEST_FTP_MEDIATOR");
    if (!l || !strchr(l, ':')) return false;
    std::string login = l;
    name = login.substr(0, login.find(':'));
    pass = login.substr(login.find(':') + 1);
    return true;
  }
  // A fresh Ravix directory in the served folder; its name.
  std::string NewRavix() {
    std::string dir = NewTestFolderIn(served + "\\", "io");
    return dir.substr(dir.find_last_of('\\') + 1);
  }
  // The 400 bytes after the enable byte.
  void Settings(unsigned char* out, const std::string& ravix, const std::string& pass) const {
    SettingsOf(out, user, ravix, pass);
  }
  void SettingsOf(unsigned char* out, const std::string& login, const std::string& ravix,
                  const std::string& pass) const {
    memset(out, 0, 400);
    strcpy((char*)out, ("127.0.0.1:" + port).c_str());
    strcpy((char*)out + 100, login.c_str());
    strcpy((char*)out + 200, pass.c_str());
    strcpy((char*)out + 300, ravix.c_str());
  }
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// Bytes of every value, so a text-mode copy would show.
inline std::string Payload(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = (char)((i * 7 + i / 251) & 0xFF);
  return bytes;
}
