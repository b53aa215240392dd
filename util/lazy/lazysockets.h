// The sockets of a module that connects only on some uses, bound on the
// first call: a module that links `lazysockets` ahead of ws2_32 has its
// import entries of these functions answered here (lazysocketthunks.cpp),
// and loads ws2_32 when it first asks for the network, not whenever the
// module itself loads.
#pragma once

#include <winsock2.h>

#include "lazylib.h"

struct TSocketApi {
  decltype(&::WSAStartup) WSAStartup;
  decltype(&::WSACleanup) WSACleanup;
  decltype(&::socket) socket;
  decltype(&::connect) connect;
  decltype(&::send) send;
  decltype(&::recv) recv;
  decltype(&::select) select;
  decltype(&::shutdown) shutdown;
  decltype(&::closesocket) closesocket;
};

// The socket library. Without it WSAStartup answers WSASYSNOTREADY, every
// other call fails with WSANOTINITIALISED, and Error() says why.
class TSocketLibrary {
 public:
  explicit TSocketLibrary(const char* fileName);
  int WSAStartup(WORD version, LPWSADATA data);
  int WSACleanup();
  SOCKET socket(int family, int type, int protocol);
  int connect(SOCKET s, const sockaddr* address, int size);
  int send(SOCKET s, const char* bytes, int size, int flags);
  int recv(SOCKET s, char* bytes, int size, int flags);
  int select(int count, fd_set* readable, fd_set* writable, fd_set* failed, const PTIMEVAL wait);
  int shutdown(SOCKET s, int how);
  int closesocket(SOCKET s);
  const char* Error() { return library.Error(); }

 private:
  // The entry's answer, or `failed` with WSANOTINITIALISED when there is no
  // library.
  template <class R, class... Params, class... Args>
  R Call(R(WSAAPI* TSocketApi::*entry)(Params...), R failed, Args... args);
  TSocketApi api;
  TLazyLibrary library;
};

// The platform's ws2_32.
TSocketLibrary& SystemSockets();
