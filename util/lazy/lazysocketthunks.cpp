// The import entries of the sockets (lazythunk.h). Nothing else lives in
// this file, so the linker takes it only for these entries.
#include "lazysockets.h"
#include "lazythunk.h"

namespace {

// Gives a linking module its own definitions of the socket import pointers. A call goes through
// such a pointer to a Lazy function with the platform's signature and calling convention, and from
// there to the shared SystemSockets instance, which binds on first use. The two byte order
// functions are computed in place and load nothing.
int WSAAPI LazyWSAStartup(WORD version, LPWSADATA data) { return SystemSockets().WSAStartup(version, data); }
int WSAAPI LazyWSACleanup() { return SystemSockets().WSACleanup(); }
SOCKET WSAAPI Lazysocket(int family, int type, int protocol) { return SystemSockets().socket(family, type, protocol); }
int WSAAPI Lazyconnect(SOCKET s, const sockaddr* address, int size) {
  return SystemSockets().connect(s, address, size);
}
int WSAAPI Lazysend(SOCKET s, const char* bytes, int size, int flags) {
  return SystemSockets().send(s, bytes, size, flags);
}
int WSAAPI Lazyrecv(SOCKET s, char* bytes, int size, int flags) { return SystemSockets().recv(s, bytes, size, flags); }
int WSAAPI Lazyselect(int count, fd_set* readable, fd_set* writable, fd_set* failed, const PTIMEVAL wait) {
  return SystemSockets().select(count, readable, writable, failed, wait);
}
int WSAAPI Lazyshutdown(SOCKET s, int how) { return SystemSockets().shutdown(s, how); }
int WSAAPI Lazyclosesocket(SOCKET s) { return SystemSockets().closesocket(s); }
// The byte order needs no library.
u_long WSAAPI Lazyhtonl(u_long value) { return __builtin_bswap32(value); }
// Port 80, 0x0050, becomes 0x5000.
u_short WSAAPI Lazyhtons(u_short value) { return __builtin_bswap16(value); }

}  // namespace

// The number is the stack size of the arguments, each rounded up to 4: the 2-byte WORD and the
// pointer make 8. A wrong number stops the build.
LAZY_IMPORT(WSAStartup, 8)
LAZY_IMPORT(WSACleanup, 0)
LAZY_IMPORT(socket, 12)
LAZY_IMPORT(connect, 12)
LAZY_IMPORT(send, 16)
LAZY_IMPORT(recv, 16)
LAZY_IMPORT(select, 20)
LAZY_IMPORT(shutdown, 8)
LAZY_IMPORT(closesocket, 4)
LAZY_IMPORT(htonl, 4)
LAZY_IMPORT(htons, 4)
