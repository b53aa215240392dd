// The channel tests' links to a target: a scripted one, one over a socket
// to the exchange emulator, and the word lists and line classes of the
// exchange they play.
#pragma once

#include <winsock2.h>

#include <stdlib.h>
#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cmdroad.h"

// The word lists of an exchange as the tests' links give them.
inline std::map<int, std::vector<std::string>> ExchangeLists() {
  return {{1, {"<"}},
          {2, {"ADDR:"}},
          {3, {"SESSION RELEASED"}},
          {4, {"NOT ACCEPTED"}},
          {5, {"EXECUTED"}},
          {6, {"ORDERED"}},
          {7, {"FUNCTION BUSY"}},
          {8, {"Y;"}},
          {9, {"END;"}},
          {10, {"CONFIRM COMMAND"}},
          {11, {"CONNECTION LOST"}}};
}

// Lines that start with "HDR " are printout headers, "*** ALARM" alarms.
inline int ClassOf(const char* line) {
  if (!strncmp(line, "HDR ", 4)) return 1;
  if (!strncmp(line, "*** ALARM", 9)) return 2;
  return 0;
}

class TTestLink : public TTargetLink {
 public:
  int Write(const char* data, int length) override {
    written.append(data, length);
    return Deliver(data, length);
  }
  void Strings(int list, std::vector<std::string>& texts) override { texts = lists[list]; }
  int Classify(const char* line) override { return ClassOf(line); }
  int Connect() override { return ++connects; }
  int Release() override { return ++releases; }
  int Break() override { return 1; }
  int TargetType() override { return type; }
  // As the test target driver: "FAULT CODE n".
  int FaultCode(const char* line, int* code) override {
    const char* at = strstr(line, "FAULT CODE ");
    if (!at) return 0;
    *code = atoi(at + 11);
    return 1;
  }
  virtual int Deliver(const char*, int) { return 1; }

  std::map<int, std::vector<std::string>> lists = ExchangeLists();
  std::string written;
  int connects = 0;
  int releases = 0;
  int type = 0;
};

// A link over a socket to the emulator.
class TSocketLink : public TTestLink {
 public:
  ~TSocketLink() override {
    if (socket != INVALID_SOCKET) closesocket(socket);
  }
  bool Open(int port) {
    socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, (sockaddr*)&to, sizeof to)) return false;
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
    return true;
  }
  int Read(char* buffer, int size) override {
    ++reads;
    int got = recv(socket, buffer, size, 0);
    return got > 0 ? got : 0;
  }
  int Deliver(const char* data, int length) override {
    while (length > 0) {
      int sent = send(socket, data, length, 0);
      if (sent > 0) {
        data += sent;
        length -= sent;
      } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval wait = {5, 0};
        select(0, nullptr, &set, nullptr, &wait);
      } else {
        return 0;
      }
    }
    return 1;
  }
  SOCKET socket = INVALID_SOCKET;
  int reads = 0;
};

// A link whose reads return the scripted chunks in turn; an empty chunk
// is a read that finds nothing.
class TScriptLink : public TTestLink {
 public:
  int Read(char* buffer, int size) override {
    ++reads;
    if (chunks.empty()) return 0;
    std::string chunk = chunks.front();
    chunks.pop_front();
    int n = (int)chunk.size() < size ? (int)chunk.size() : size;
    memcpy(buffer, chunk.data(), n);
    if (n < (int)chunk.size()) chunks.push_front(chunk.substr(n));
    return n;
  }
  std::deque<std::string> chunks;
  int reads = 0;
};

// A peer in the test itself: what the channel writes is kept, and an answer
// to it is queued for the channel's next read.
class TScriptedLink : public TTestLink {
 public:
  unsigned Capabilities() override { return caps; }
  int Read(char* buffer, int size) override {
    int n = (int)incoming.size() < size ? (int)incoming.size() : size;
    memcpy(buffer, incoming.data(), n);
    incoming.erase(0, n);
    return n;
  }
  int Write(const char* data, int length) override {
    ++writes;
    std::string bytes(data, length);
    written += bytes;
    if (answer) incoming += answer(bytes);
    return writable;
  }
  std::function<std::string(const std::string&)> answer;
  std::string incoming;
  unsigned caps = 0x10000;
  int writable = 1;
  int writes = 0;
};

// The emulator doubles the byte 255 as telnet does; the target driver's
// telnet layer takes the second one away, and so does this link.
class TXModemSocketLink : public TSocketLink {
 public:
  unsigned Capabilities() override { return caps; }
  int Read(char* buffer, int size) override {
    char raw[512];
    int got = TSocketLink::Read(raw, size < (int)sizeof raw ? size : (int)sizeof raw);
    int out = 0;
    for (int i = 0; i < got; ++i) {
      bool iac = (unsigned char)raw[i] == 255;
      if (iac && half) {
        half = false;
        continue;
      }
      half = iac;
      buffer[out++] = raw[i];
    }
    return out;
  }
  unsigned caps = 0x10000;
  bool half = false;
};
