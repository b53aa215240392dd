// Description records that protocol (".prt") and target (".trg") driver
// libraries fill for the module that loads them. Both are 40 bytes of
// 32-bit fields; the caller sets the size and zeroes the rest.
#pragma once

#include <windows.h>

#include <stddef.h>

#pragma pack(push, 4)
struct ProtocolInfoRecord {
  DWORD size;
  DWORD version;
  DWORD version2;
  DWORD type;
  DWORD driverVersion;
  const char* name;
  DWORD flags;
  HICON icon;
  const char* vendor;
  const char* helpFile;
};

struct TargetInfoRecord {
  DWORD size;
  DWORD version;
  DWORD version2;
  DWORD driverValue;
  DWORD type;
  const char* name;
  DWORD flags;
  const char* vendor;
  HMODULE module;
  HICON icon;
};
#pragma pack(pop)

static_assert(sizeof(ProtocolInfoRecord) == 40, "protocol info record is 40 bytes");
static_assert(offsetof(ProtocolInfoRecord, version) == 4, "protocol version at 4");
static_assert(offsetof(ProtocolInfoRecord, type) == 12, "protocol type at 12");
static_assert(offsetof(ProtocolInfoRecord, name) == 20, "protocol name at 20");
static_assert(offsetof(ProtocolInfoRecord, flags) == 24, "protocol flags at 24");
static_assert(offsetof(ProtocolInfoRecord, vendor) == 32, "protocol vendor at 32");
static_assert(offsetof(ProtocolInfoRecord, helpFile) == 36, "protocol help file at 36");

static_assert(sizeof(TargetInfoRecord) == 40, "target info record is 40 bytes");
static_assert(offsetof(TargetInfoRecord, version) == 4, "target version at 4");
static_assert(offsetof(TargetInfoRecord, type) == 16, "target type at 16");
static_assert(offsetof(TargetInfoRecord, name) == 20, "target name at 20");
static_assert(offsetof(TargetInfoRecord, flags) == 24, "target flags at 24");
static_assert(offsetof(TargetInfoRecord, vendor) == 28, "target vendor at 28");
static_assert(offsetof(TargetInfoRecord, module) == 32, "target module at 32");
static_assert(offsetof(TargetInfoRecord, icon) == 36, "target icon at 36");

// Protocol driver types (ProtocolInfoRecord::type); the channel usage
// record keeps the selected one.
enum { PROTOCOLDRT_SHARED = 0, PROTOCOLDRT_SERIAL = 1, PROTOCOLDRT_TELNET = 3 };

// The interface version a target driver must report to be listed.
enum { TARGET_INTERFACE_VERSION = 272 };
// Flags byte of a target: an entry that is not to be listed.
enum { TARGET_FLAG_HIDDEN = 4 };

typedef int(WINAPI* PROTOCOLINFOPROC)(ProtocolInfoRecord* record, int index);
typedef int(WINAPI* TRGGETINFOPROC)(TargetInfoRecord* record, int index);
