// The node peer on the far end of the test network's veth pair, driven over
// its control socket (testing/ethrelay/nodepeer.py).
#pragma once

#include <winsock2.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "pxtest_peer.h"

// Sends one-line text commands to the peer over a loopback TCP connection and reads one answer
// line for each. The constructor connects only when both environment variables are set, so Up()
// has to be checked first, which PX_NEED_NODE_PEER does for a test. Send and TakeAtLeast both go
// through Ask, and bytes left after an answer's newline wait in pending_ for the next call.
class NodePeer {
 public:
  NodePeer() {
    const char* port = getenv("TELLARC_TEST_NODEPEER_PORT");
    if (!port || !getenv("TELLARC_PACKET32_ADAPTERS")) return;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sock_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)atoi(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD limit = 30000;
    // With this limit a silent peer makes recv fail after 30 seconds, so Ask returns instead of
    // hanging.
    setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, (const char*)&limit, sizeof limit);
    if (connect(sock_, (sockaddr*)&to, sizeof to)) {
      closesocket(sock_);
      sock_ = INVALID_SOCKET;
    }
  }
  ~NodePeer() {
    if (sock_ != INVALID_SOCKET) closesocket(sock_);
  }
  bool Up() const { return sock_ != INVALID_SOCKET; }

  // One command, its one answer line.
  std::string Ask(const std::string& line) {
    std::string out = line + "\n";
    send(sock_, out.data(), (int)out.size(), 0);
    // Read in blocks: a take of many frames is a long line.
    size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
      char block[65536];
      int got = recv(sock_, block, sizeof block, 0);
      // Close, error and timeout all end here: the caller gets the unfinished line, or an empty
      // string, and pending_ is left empty.
      if (got <= 0) {
        std::string rest;
        rest.swap(pending_);
        return rest;
      }
      pending_.append(block, (size_t)got);
    }
    std::string answer = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return answer;
  }
  static std::string Hex(const std::vector<unsigned char>& frame) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : frame) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    return hex;
  }
  bool Send(const std::vector<unsigned char>& frame) { return Ask("send " + Hex(frame)) == "ok"; }
  // Frames recorded until at least count have come or the deadline passed.
  std::vector<std::string> TakeAtLeast(size_t count, DWORD ms = 60000) {
    std::vector<std::string> frames;
    DWORD until = GetTickCount() + ms;
    for (;;) {
      std::string line = Ask("take");
      size_t at = 0;
      while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) frames.push_back(line.substr(at, end - at));
        at = end + 1;
      }
      // The signed difference stays right when the tick count wraps past zero. The check follows a
      // take, so even ms 0 asks once, and more than count frames may be returned.
      if (frames.size() >= count || (int)(GetTickCount() - until) > 0) return frames;
      Sleep(50);
    }
  }

 private:
  SOCKET sock_ = INVALID_SOCKET;
  std::string pending_;
};

#define PX_NEED_NODE_PEER(peer) \
  if (!(peer).Up()) PX_SKIP_WITHOUT_PEER("the test network namespace with its node peer (scripts/ethnet)")
