// A raw Winsock client for the emulator's tests: blocking socket on
// 127.0.0.1, reads in large blocks into a buffer, every wait bounded.
#pragma once

#include "mmlemu.h"

#include <algorithm>
#include <string>
#include <vector>

// Generous: the VM that runs the tests is many times slower than a desktop.
const DWORD kWaitMs = 60000;

class TRawClient {
 public:
  TRawClient() : s(INVALID_SOCKET) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~TRawClient() {
    Close();
    WSACleanup();
  }

  bool Connect(int port) {
    Close();
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((u_short)port);
    return s != INVALID_SOCKET && connect(s, (sockaddr*)&address, sizeof address) == 0;
  }
  void Close() {
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
    buffered.clear();
    closed = false;
  }

  bool Send(const std::string& bytes) {
    return s != INVALID_SOCKET && send(s, bytes.data(), (int)bytes.size(), 0) == (int)bytes.size();
  }

  // Everything up to and including the first occurrence of ending, or ""
  // when the time runs out or the connection ends first.
  std::string ReadUntil(const std::string& ending, DWORD timeoutMs = kWaitMs) {
    DWORD start = GetTickCount();
    for (;;) {
      size_t at = buffered.find(ending);
      if (at != std::string::npos) {
        std::string text = buffered.substr(0, at + ending.size());
        buffered.erase(0, at + ending.size());
        return text;
      }
      if (!Fill(start, timeoutMs)) return std::string();
    }
  }

  // Exactly count bytes, or what arrived when the time ran out or the
  // connection ended.
  std::string ReadBytes(size_t count, DWORD timeoutMs = kWaitMs) {
    DWORD start = GetTickCount();
    while (buffered.size() < count && Fill(start, timeoutMs)) {
    }
    size_t n = buffered.size() < count ? buffered.size() : count;
    std::string text = buffered.substr(0, n);
    buffered.erase(0, n);
    return text;
  }

  // Reads until the peer closes; what arrived before. False on time-out.
  bool ReadToClose(std::string& rest, DWORD timeoutMs = kWaitMs) {
    DWORD start = GetTickCount();
    while (!closed && Fill(start, timeoutMs)) {
    }
    rest.swap(buffered);
    buffered.clear();
    return closed;
  }

  // Reads without keeping the data; the total count of bytes until exactly
  // `total` arrived (or the time ran out), and the last few bytes.
  unsigned long long Drain(unsigned long long total, std::string& tail, DWORD timeoutMs = kWaitMs) {
    unsigned long long count = 0;
    std::vector<char> block(65536);
    DWORD last = GetTickCount();
    while (count < total) {
      if (!buffered.empty()) {
        size_t n = (size_t)std::min<unsigned long long>(buffered.size(), total - count);
        Keep(tail, buffered.data(), n);
        buffered.erase(0, n);
        count += n;
        continue;
      }
      if (!Readable(last, timeoutMs)) break;
      int want = (int)std::min<unsigned long long>(block.size(), total - count);
      int got = recv(s, &block[0], want, 0);
      if (got <= 0) break;
      Keep(tail, &block[0], (size_t)got);
      count += (unsigned)got;
      last = GetTickCount();
    }
    return count;
  }

  const std::string& Buffered() const { return buffered; }
  SOCKET Socket() const { return s; }

 private:
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;

  static void Keep(std::string& tail, const char* data, size_t n) {
    tail.append(data, n);
    if (tail.size() > 256) tail.erase(0, tail.size() - 256);
  }

  bool Readable(DWORD start, DWORD timeoutMs) {
    DWORD spent = GetTickCount() - start;
    if (s == INVALID_SOCKET || spent >= timeoutMs) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    DWORD left = timeoutMs - spent;
    timeval wait = {(long)(left / 1000), (long)(left % 1000) * 1000};
    return select(0, &set, 0, 0, &wait) == 1;
  }

  bool Fill(DWORD start, DWORD timeoutMs) {
    if (closed || !Readable(start, timeoutMs)) return false;
    char block[65536];
    int got = recv(s, block, sizeof block, 0);
    if (got <= 0) {
      closed = true;
      return false;
    }
    buffered.append(block, (size_t)got);
    return true;
  }

  SOCKET s;
  std::string buffered;
  bool closed = false;
};

// Logs in with the default user and password; returns what followed the
// password (the first prompt), or what went wrong.
inline std::string LogIn(TRawClient& client, int port) {
  if (!client.Connect(port) || client.ReadUntil("USERCODE:").empty()) return "no user prompt";
  client.Send("SYSTEM\r");
  if (client.ReadUntil("PASSWORD:").empty()) return "no password prompt";
  client.Send("SECRET\r");
  return client.ReadUntil("<");
}
