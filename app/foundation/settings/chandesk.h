// The desktop record of a channel number: what the channel last shown under
// that number was (its name, capabilities, target type, channel file and
// identifier), kept across runs so that a channel gets its number back and
// the recent channels can be listed. The channel window writes it when it
// closes; the frame reads it.
#pragma once

#include <windows.h>

#include <vector>

#include "appguids.h"

QV_GUID(GUID_QV_DESKTOP_CHANNEL, 0x24A8AFC2, 0xA138, 0x11D1, 0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);

#pragma pack(push, 1)
// The head of a channel's desktop record; the channel's identifier record
// follows it.
struct ChannelDesktopRecord {
  char name[100];
  LONG capabilities;
  LONG targetType;
  LONG reserved108;
  LONG reserved112;
  char file[260];
};
#pragma pack(pop)
static_assert(sizeof(ChannelDesktopRecord) == 376, "desktop record head is 376 bytes");

// The whole record of a channel; empty when it has no identifier.
std::vector<BYTE> BuildChannelDesktopRecord(const char* name, LONG capabilities, LONG targetType, const char* file,
                                            const void* identifier, unsigned identifierSize);
// Stores the record under the number, or deletes it when there is no
// identifier.
int StoreChannelDesktopRecord(unsigned number, const char* name, LONG capabilities, LONG targetType,
                              const char* file, const void* identifier, unsigned identifierSize);
int DeleteChannelDesktopRecord(unsigned number);
// A new[] copy of the whole record (NUL-ended), the outputs pointing into
// it; null when absent.
BYTE* GetChannelDesktopRecord(unsigned number, const char** identifier, const char** name, LONG* capabilities);
