// A target driver for the channel communication tests. Entry 0 reports type
// 10, entry 1 type 7 (the two-node element); there is no entry 2. Built as
// several .trg files from this source: a good one, one with interface
// version 0x111, one with capability bit 4, and one without TRG_CanBreak.
// Lines are classed by their first character ('0' to '5'); the calls the
// host made are counted and read back through TestTrgCalls.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "target.h"

#ifndef TESTTRG_VERSION
#define TESTTRG_VERSION 0x110
#endif
#ifndef TESTTRG_CAPS
#define TESTTRG_CAPS 0x40000
#endif

#define EXPORT extern "C" __declspec(dllexport)

namespace {

struct TTestTarget {
  TargetInitRecord* record;
  int typeIndex;
};

// Call counters: 0 read, 1 write, 2 connect, 3 release, 4 break, 5 init,
// 6 done, 7 zero-length read, 8 can-connect.
LONG calls[9];
int refuseInit;
int readAnswer = 0;  // what TRG_Read returns while nonzero
const char kPrompts[] = "<\0";
const char kPasswords[] = "PASSWORD:\0";

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

EXPORT LONG WINAPI TestTrgCalls(int which) { return which >= 0 && which < 9 ? calls[which] : -1; }
EXPORT void WINAPI TestTrgReset() {
  memset(calls, 0, sizeof calls);
  refuseInit = 0;
  readAnswer = 0;
}
EXPORT void WINAPI TestTrgRefuseInit(int on) { refuseInit = on; }
EXPORT void WINAPI TestTrgReadAnswer(int value) { readAnswer = value; }

EXPORT int WINAPI TRG_GetInfo(TargetInfoRecord* info, int index) {
  if (!info || info->size < TARGET_INFO_SIZE || index < 0 || index > 1) return 0;
  info->version = TESTTRG_VERSION;
  info->version2 = 0x110;
  info->driverValue = 0x0215;
  info->type = index == 1 ? 7 : 10;
  info->name = index == 1 ? "Test two-node" : "Test target";
  info->flags = TESTTRG_CAPS;
  info->vendor = "Test";
  return 1;
}

EXPORT HTARGET WINAPI TRG_Init(HCHANNEL, TargetInitRecord* record) {
  InterlockedIncrement(&calls[5]);
  if (refuseInit || !record || record->typeIndex > 1) return nullptr;
  TTestTarget* target = new TTestTarget;
  target->record = record;
  target->typeIndex = (int)record->typeIndex;
  record->keys.connect = 0x30000 | 1;
  record->keys.release = 0x30000 | 4;
  record->keys.send = 0x30000 | 10;
  record->keys.breakKey = 0x10000 | 3;
  return target;
}

EXPORT int WINAPI TRG_Done(HTARGET target, int) {
  InterlockedIncrement(&calls[6]);
  delete static_cast<TTestTarget*>(target);
  return 1;
}

EXPORT const char* WINAPI TRG_GetStrings(HTARGET, int list, int) {
  if (list == 1) return kPrompts;
  if (list == 15) return kPasswords;
  return nullptr;
}

EXPORT int WINAPI TRG_SetStrings(HTARGET, int, const char*) { return 1; }

EXPORT int WINAPI TRG_IsPrintout(HTARGET, int kind, const char* line) {
  while (*line == ' ') ++line;
  int value = *line >= '0' && *line <= '5' ? *line - '0' : 0;
  if (kind == 0) return value;
  return value == kind ? kind : 0;
}

EXPORT int WINAPI TRG_FaultCode(HTARGET, const char* line, int* code) {
  const char* at = strstr(line, "FAULT CODE ");
  if (!at) return 0;
  *code = atoi(at + 11);
  return 1;
}

EXPORT int WINAPI TRG_Default(HTARGET, TargetInitRecord*) { return 1; }

EXPORT int WINAPI TRG_Read(HTARGET, void*, int size) {
  InterlockedIncrement(&calls[size == 0 ? 7 : 0]);
  return readAnswer;
}

EXPORT int WINAPI TRG_Write(HTARGET, const void*, int length) {
  InterlockedIncrement(&calls[1]);
  return length;
}

EXPORT int WINAPI TRG_XModem(HTARGET, int) { return 0; }

EXPORT int WINAPI TRG_Connect(HTARGET target, const char*, const char*, int) {
  InterlockedIncrement(&calls[2]);
  static_cast<TTestTarget*>(target)->record->portState = PORT_CONNECTED;
  return 1;
}

EXPORT int WINAPI TRG_Release(HTARGET target, int) {
  InterlockedIncrement(&calls[3]);
  static_cast<TTestTarget*>(target)->record->portState = PORT_RELEASED;
  return 1;
}

EXPORT int WINAPI TRG_Break(HTARGET) {
  InterlockedIncrement(&calls[4]);
  return 1;
}

EXPORT int WINAPI TRG_CanConnect(HTARGET) {
  InterlockedIncrement(&calls[8]);
  return 1;
}

EXPORT int WINAPI TRG_CanRelease(HTARGET) { return 1; }

#ifndef TESTTRG_NO_CANBREAK
EXPORT int WINAPI TRG_CanBreak(HTARGET) { return 1; }
#endif
