// A target driver for the module's tests, one source for two files:
// "metrgfake.trg" has all 17 entry points, "metrgnobreak.trg" lacks
// TRG_CanBreak. Types: 0 with a display name longer than the summary
// keeps, 1 that TRG_Init refuses, 2 that fails the type check (capability
// bit 2) and 3 that would pass again.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "target.h"

// TRG_Init keeps the first 60 bytes of the init record it was given under
// this channel property, for the tests to read.
const GUID kInitCopy = {0x7E1A0F00, 0x3C5B, 0x4C2E, {0x9F, 0x10, 0x6D, 0x0B, 0x5E, 0x3A, 0x9C, 0x01}};

namespace {

HMODULE self;
char names[4][MAX_PATH + 64];

struct TFakeTarget {
  TargetInitRecord* record;
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  self = instance;
  char path[MAX_PATH] = "";
  GetModuleFileNameA(instance, path, sizeof path);
  char* base = strrchr(path, '\\');
  base = base ? base + 1 : path;
  if (char* dot = strchr(base, '.')) *dot = 0;
  snprintf(names[0], sizeof names[0], "%s type 0 with a long display name", base);
  for (int i = 1; i < 4; ++i) snprintf(names[i], sizeof names[i], "%s type %d", base, i);
  return TRUE;
}

extern "C" {

int WINAPI TRG_GetInfo(TargetInfoRecord* record, int index) {
  if (!record || record->size < TARGET_INFO_SIZE || index < 0 || index > 3) return 0;
  record->size = TARGET_INFO_SIZE;
  record->version = TARGET_INTERFACE_VERSION;
  record->version2 = TARGET_INTERFACE_VERSION;
  record->driverValue = 0x215;
  record->type = 900 + (DWORD)index;
  record->name = names[index];
  record->flags = index == 2 ? 0x60005 : 0x60001;
  record->vendor = "Norvalis AB";
  record->module = self;
  record->icon = 0;
  return 1;
}

void* WINAPI TRG_Init(HCHANNEL channel, TargetInitRecord* record) {
  if (!record || (record->typeIndex != 0 && record->typeIndex != 3)) return 0;
  if (record->setProp) record->setProp(channel, &kInitCopy, 0, record, TARGET_INIT_SIZE_MML);
  record->keys.connect = 0x3000D;
  record->keys.release = 0x30004;
  record->keys.send = 0x3000D;
  record->keys.breakKey = 0x10000;
  return new TFakeTarget{record};
}

int WINAPI TRG_Done(void* target, int) {
  delete (TFakeTarget*)target;
  return 1;
}

const char* WINAPI TRG_GetStrings(void*, int list, int) { return list == TRG_LIST_PROMPTS ? "<\0" : 0; }
int WINAPI TRG_SetStrings(void*, int list, const char*) { return list >= 1 && list <= TRG_LIST_COUNT; }
int WINAPI TRG_IsPrintout(void*, int, const char*) { return 0; }
int WINAPI TRG_FaultCode(void*, const char*, int*) { return 0; }
int WINAPI TRG_Default(void*, TargetInitRecord*) { return 1; }
int WINAPI TRG_Read(void*, void*, int) { return 0; }
int WINAPI TRG_Write(void*, const void*, int length) { return length; }
int WINAPI TRG_XModem(void*, int) { return 0; }
int WINAPI TRG_Connect(void*, const char*, const char*, int) { return 0; }
int WINAPI TRG_Release(void*, int) { return 0; }
int WINAPI TRG_Break(void*) { return 0; }
int WINAPI TRG_CanConnect(void*) { return 0; }
int WINAPI TRG_CanRelease(void*) { return 0; }
int WINAPI TRG_CanBreak(void*) { return 0; }

}  // extern "C"
