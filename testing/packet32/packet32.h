// The packet-capture driver interface as the boot server calls it. The
// adapter's handle takes overlapped ReadFile and WriteFile of one frame each.
#pragma once

#include <windows.h>

struct ADAPTER {
  HANDLE hFile;
};
typedef ADAPTER* LPADAPTER;

const ULONG NDIS_PACKET_TYPE_PROMISCUOUS = 0x20;

extern "C" {
// The adapter names as wide strings, each ended by a zero, the list by a
// second zero. size in bytes; a buffer too small gives FALSE and the size.
BOOLEAN PacketGetAdapterNames(PTSTR buffer, PULONG size);
LPADAPTER PacketOpenAdapter(PCHAR name);
BOOLEAN PacketSetFilter(LPADAPTER adapter, ULONG filter);
BOOLEAN PacketResetAdapter(LPADAPTER adapter);
VOID PacketCloseAdapter(LPADAPTER adapter);
}
