// What the benchmarks share: the performance counter, and a connection to
// a port of 127.0.0.1.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "benchphase.h"

inline double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

inline LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// A connected socket, or INVALID_SOCKET.
inline SOCKET Dial(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons((u_short)port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, (sockaddr*)&to, sizeof to)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// The middle value of a benchmark's rounds (the upper one of an even
// count); -1 when there are none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
