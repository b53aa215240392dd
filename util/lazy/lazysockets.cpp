// The socket library bound on first use.
#include "lazysockets.h"

namespace {

// Forwards socket calls to the socket library, loading it on the first of them. Most wrappers hand
// Call a pointer to their table entry and the value that means failure; Call binds, then either
// calls the entry or sets the error and returns that value. WSAStartup stands apart because it
// reports its error differently.
const TLazyLibrary::TEntry kSocketEntries[] = {
    LAZY_ENTRY(TSocketApi, WSAStartup), LAZY_ENTRY(TSocketApi, WSACleanup), LAZY_ENTRY(TSocketApi, socket),
    LAZY_ENTRY(TSocketApi, connect),    LAZY_ENTRY(TSocketApi, send),       LAZY_ENTRY(TSocketApi, recv),
    LAZY_ENTRY(TSocketApi, select),     LAZY_ENTRY(TSocketApi, shutdown),   LAZY_ENTRY(TSocketApi, closesocket),
};

}  // namespace

TSocketLibrary::TSocketLibrary(const char* fileName) : library(fileName, "socket library", api, kSocketEntries) {}

// R is deduced from both the entry and `failed`, so the two must agree exactly: INVALID_SOCKET for
// socket, the int SOCKET_ERROR for the others.
template <class R, class... Params, class... Args>
R TSocketLibrary::Call(R(WSAAPI* TSocketApi::*entry)(Params...), R failed, Args... args) {
  if (library.Bind()) return (api.*entry)(args...);
  // WSAGetLastError reads the thread's last error, so callers find this code where they look for
  // it.
  SetLastError(WSANOTINITIALISED);
  return failed;
}

int TSocketLibrary::WSAStartup(WORD version, LPWSADATA data) {
  // WSAStartup returns its error code directly, not through the last error, so it does not use
  // Call.
  if (library.Bind()) return api.WSAStartup(version, data);
  return WSASYSNOTREADY;
}
int TSocketLibrary::WSACleanup() { return Call(&TSocketApi::WSACleanup, SOCKET_ERROR); }
SOCKET TSocketLibrary::socket(int family, int type, int protocol) {
  return Call(&TSocketApi::socket, INVALID_SOCKET, family, type, protocol);
}
int TSocketLibrary::connect(SOCKET s, const sockaddr* address, int size) {
  return Call(&TSocketApi::connect, SOCKET_ERROR, s, address, size);
}
int TSocketLibrary::send(SOCKET s, const char* bytes, int size, int flags) {
  return Call(&TSocketApi::send, SOCKET_ERROR, s, bytes, size, flags);
}
int TSocketLibrary::recv(SOCKET s, char* bytes, int size, int flags) {
  return Call(&TSocketApi::recv, SOCKET_ERROR, s, bytes, size, flags);
}
int TSocketLibrary::select(int count, fd_set* readable, fd_set* writable, fd_set* failed, const PTIMEVAL wait) {
  return Call(&TSocketApi::select, SOCKET_ERROR, count, readable, writable, failed, wait);
}
int TSocketLibrary::shutdown(SOCKET s, int how) { return Call(&TSocketApi::shutdown, SOCKET_ERROR, s, how); }
int TSocketLibrary::closesocket(SOCKET s) { return Call(&TSocketApi::closesocket, SOCKET_ERROR, s); }

TSocketLibrary& SystemSockets() {
  static TSocketLibrary library("ws2_32.dll");
  return library;
}
