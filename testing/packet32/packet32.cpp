// packet32.dll: a stand-in for the packet-capture driver, which Wine lacks.
// Each adapter is a relay on a loopback UDP port (testing/ethrelay) that
// holds a promiscuous raw socket on a network device of the test's network
// namespace: a datagram is one Ethernet frame either way. The adapter's
// handle is the UDP socket, so overlapped ReadFile and WriteFile move one
// frame each.
//
// TELLARC_PACKET32_ADAPTERS: the relays' ports, comma-separated; the first
// is the first adapter. TELLARC_PACKET32_FAIL: names, open or filter makes
// that call fail, for the server's fatal start-up paths.
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "packet32.h"

namespace {

std::vector<int> RelayPorts() {
  std::vector<int> ports;
  const char* list = getenv("TELLARC_PACKET32_ADAPTERS");
  if (!list) return ports;
  for (const char* p = list; *p;) {
    int port = atoi(p);
    if (port > 0 && port < 65536) ports.push_back(port);
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return ports;
}

bool Fails(const char* step) {
  const char* fail = getenv("TELLARC_PACKET32_FAIL");
  return fail && !strcmp(fail, step);
}

std::string AdapterName(int port) { return "\\Device\\NPF_relay" + std::to_string(port); }

}  // namespace

extern "C" BOOLEAN PacketGetAdapterNames(PTSTR buffer, PULONG size) {
  if (!size || Fails("names")) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  std::wstring list;
  for (int port : RelayPorts()) {
    std::string name = AdapterName(port);
    list.append(name.begin(), name.end());
    list.push_back(L'\0');
  }
  if (list.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  list.push_back(L'\0');
  ULONG need = (ULONG)(list.size() * sizeof(wchar_t));
  if (!buffer || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, list.data(), need);
  *size = need;
  return TRUE;
}

extern "C" LPADAPTER PacketOpenAdapter(PCHAR name) {
  if (!name || Fails("open")) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  int port = 0;
  for (int p : RelayPorts())
    if (AdapterName(p) == name) port = p;
  if (!port) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data)) return nullptr;
  SOCKET s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (s == INVALID_SOCKET) return nullptr;
  // Frames arrive faster than a slow machine takes them.
  int room = 1 << 20;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&room, sizeof room);
  sockaddr_in relay = {};
  relay.sin_family = AF_INET;
  relay.sin_port = htons((u_short)port);
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, (sockaddr*)&relay, sizeof relay)) {
    closesocket(s);
    return nullptr;
  }
  // A datagram shorter than a frame header tells the relay where we are.
  if (send(s, "open", 4, 0) != 4) {
    closesocket(s);
    return nullptr;
  }
  ADAPTER* adapter = new ADAPTER;
  adapter->hFile = (HANDLE)s;
  return adapter;
}

extern "C" BOOLEAN PacketSetFilter(LPADAPTER adapter, ULONG filter) {
  if (!adapter || Fails("filter")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // The relay's socket is promiscuous from its start; other types are
  // not needed by the server.
  return filter == NDIS_PACKET_TYPE_PROMISCUOUS;
}

extern "C" BOOLEAN PacketResetAdapter(LPADAPTER adapter) { return adapter != nullptr; }

extern "C" VOID PacketCloseAdapter(LPADAPTER adapter) {
  if (!adapter) return;
  send((SOCKET)adapter->hFile, "close", 5, 0);
  closesocket((SOCKET)adapter->hFile);
  delete adapter;
  WSACleanup();
}
