// The sockets bound on first use: this program links them ahead of ws2_32,
// like a module that connects only on some uses.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <string.h>

#include "lazysockets.h"

namespace {

// GetModuleHandle only looks among the modules already loaded, so the question itself never brings
// the library in.
bool Loaded() { return GetModuleHandleA("ws2_32.dll") != nullptr; }

// What the lazy entries leave out, from the library once it is loaded.
struct TServerCalls {
  // decltype does not evaluate its operand, so naming the functions here takes their types without
  // importing them.
  decltype(&::bind) bind;
  decltype(&::listen) listen;
  decltype(&::accept) accept;
  decltype(&::getsockname) getsockname;
};

// The first call loads the library, and a connection made through the
// entries carries bytes both ways and ends as it should.
TEST(LazySockets, TheLibraryLoadsWithTheFirstCallAndServes) {
  ASSERT_FALSE(Loaded()) << "imported at start";
  // The expected values hold on a little-endian processor: the bytes 12 34 change places and read
  // as 0x3412.
  EXPECT_EQ(0x3412, htons(0x1234));
  EXPECT_EQ(0x78563412ul, htonl(0x12345678));
  EXPECT_FALSE(Loaded()) << "the byte order loads no library";

  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  ASSERT_TRUE(Loaded());
  HMODULE library = GetModuleHandleA("ws2_32.dll");
  TServerCalls server = {(decltype(&::bind))GetProcAddress(library, "bind"),
                         (decltype(&::listen))GetProcAddress(library, "listen"),
                         (decltype(&::accept))GetProcAddress(library, "accept"),
                         (decltype(&::getsockname))GetProcAddress(library, "getsockname")};
  ASSERT_TRUE(server.bind && server.listen && server.accept && server.getsockname);

  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(INVALID_SOCKET, listener);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  // sin_port is still 0, so bind picks a free port. getsockname below writes that port into
  // address, and connect needs it there.
  ASSERT_EQ(0, server.bind(listener, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, server.listen(listener, 1));
  ASSERT_EQ(0, server.getsockname(listener, (sockaddr*)&address, &size));

  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(INVALID_SOCKET, client);
  // The listen queue completes the connection before accept is called, so one thread can play both
  // sides without blocking itself.
  ASSERT_EQ(0, connect(client, (sockaddr*)&address, sizeof address));
  SOCKET peer = server.accept(listener, nullptr, nullptr);
  ASSERT_NE(INVALID_SOCKET, peer);
  ASSERT_EQ(5, send(client, "hello", 5, 0));
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(peer, &readable);
  // The wait of 60 seconds keeps lost bytes from hanging recv. Windows ignores the first argument
  // of select.
  timeval wait = {60, 0};
  ASSERT_EQ(1, select(0, &readable, nullptr, nullptr, &wait));
  char got[8] = "";
  ASSERT_EQ(5, recv(peer, got, sizeof got, 0));
  EXPECT_EQ(0, memcmp(got, "hello", 5));

  // Closing only the sending side lets the peer read the end of the stream as 0 bytes while both
  // sockets are still open.
  EXPECT_EQ(0, shutdown(client, SD_SEND));
  EXPECT_EQ(0, recv(peer, got, sizeof got, 0)) << "the end of the client's bytes";
  EXPECT_EQ(0, closesocket(peer));
  EXPECT_EQ(0, closesocket(client));
  EXPECT_EQ(0, closesocket(listener));
  EXPECT_EQ(0, WSACleanup());
}

TEST(LazySockets, WithoutTheLibraryNothingConnectsAndTheErrorSaysWhy) {
  // An object of its own with a file name that does not exist leaves the program's shared entries
  // as they are.
  TSocketLibrary missing("util_no_such_sockets.dll");
  WSADATA data;
  EXPECT_EQ(WSASYSNOTREADY, missing.WSAStartup(MAKEWORD(2, 2), &data));
  // Clearing the error first proves that the code read afterwards was set by the failed call and
  // not left by an earlier one.
  SetLastError(0);
  EXPECT_EQ(INVALID_SOCKET, missing.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_EQ((DWORD)WSANOTINITIALISED, GetLastError());
  SetLastError(0);
  EXPECT_EQ(SOCKET_ERROR, missing.closesocket(INVALID_SOCKET));
  EXPECT_EQ((DWORD)WSANOTINITIALISED, GetLastError());
  EXPECT_NE(nullptr, strstr(missing.Error(), "The socket library util_no_such_sockets.dll cannot be loaded"))
      << missing.Error();
}

}  // namespace
