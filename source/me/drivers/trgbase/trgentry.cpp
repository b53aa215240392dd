// The exported TRG_ entry points, each a thin forwarder to the target, and
// the library entry. Both live in one file so that the driver's call of
// TrgLibraryAttach links the exports in.
#include <string.h>

#include "company.h"
#include "trgbase.h"

namespace {

// Keeps the module's instance handle and turns the host's plain calls into virtual calls on a
// target. TrgLibraryAttach has to run first, because the handle is used for icons and for the
// targets' window. TRG_Init makes a target and loads its strings, the other calls act on it, and
// TRG_Done ends it. A null target gives 0 or null, except in TRG_Done, which reports success.
HINSTANCE instance;

}  // namespace

void TrgLibraryAttach(HINSTANCE self) { instance = self; }

HINSTANCE TrgInstance() { return instance; }

extern "C" {

int WINAPI TRG_GetInfo(TargetInfoRecord* record, int index) {
  if (!record || record->size < TARGET_INFO_SIZE) return 0;
  // Tells the caller how much is filled in. The size and module are set even when the index has no
  // type and the result is 0.
  record->size = TARGET_INFO_SIZE;
  record->module = instance;
  // A negative index never reaches the driver's table.
  const TTargetTypeInfo* type = index >= 0 ? TrgTypeInfo(index) : 0;
  if (!type) return 0;
  record->version = TARGET_INTERFACE_VERSION;
  record->version2 = TARGET_INTERFACE_VERSION;
  record->driverValue = type->version;
  record->type = type->typeId;
  record->name = type->name;
  record->flags = type->capabilities;
  record->vendor = kCompanyName;
  // LoadIconA returns a shared icon, which the caller must not destroy.
  record->icon = LoadIconA(instance, type->icon);
  return 1;
}

TTarget* WINAPI TRG_Init(HCHANNEL channel, TargetInitRecord* record) {
  // A record too short for the fields a target uses, or without one of the
  // host's functions, would only fail later inside a call.
  if (!record || record->size < TARGET_INIT_SIZE_MML || !record->read || !record->write || !record->mode ||
      !record->getProp || !record->setProp)
    return 0;
  TTarget* target = TrgCreateTarget(channel, record);
  // Loaded here and not in the constructor, since LoadStrings may call the derived class's
  // Default.
  if (target) target->LoadStrings();
  return target;
}

// Saving comes before the delete because it needs the target's lists and the host's record. The
// pointer is dead afterwards, whatever save was.
int WINAPI TRG_Done(TTarget* target, int save) {
  if (!target) return 1;
  if (save) target->SaveStrings();
  delete target;
  return 1;
}

const char* WINAPI TRG_GetStrings(TTarget* target, int list, int useDefault) {
  return target ? target->GetStrings(list, useDefault) : 0;
}

int WINAPI TRG_SetStrings(TTarget* target, int list, const char* text) {
  return target ? target->SetStrings(list, text) : 0;
}

// The exchange rules compare from the first character, so leading blanks go first: "  +++" is
// asked about as "+++". Tabs are kept.
int WINAPI TRG_IsPrintout(TTarget* target, int kind, const char* line) {
  if (!target || !line) return 0;
  while (*line == ' ') ++line;
  return target->IsPrintout(kind, line);
}

int WINAPI TRG_FaultCode(TTarget* target, const char* line, int* code) {
  if (!target || !line) return 0;
  while (*line == ' ') ++line;
  return target->FaultCode(line, code);
}

// The record passed need not be the one the target was made with.
int WINAPI TRG_Default(TTarget* target, TargetInitRecord* record) {
  return target && record ? target->Default(record) : 0;
}

int WINAPI TRG_Read(TTarget* target, void* buffer, int size) { return target ? target->Read(buffer, size) : 0; }

int WINAPI TRG_Write(TTarget* target, const void* data, int length) {
  return target ? target->Write(data, length) : 0;
}

int WINAPI TRG_XModem(TTarget* target, int on) { return target ? target->XModem(on) : 0; }

int WINAPI TRG_Connect(TTarget* target, const char* userName, const char* password, int keepPassword) {
  return target ? target->Connect(userName, password, keepPassword) : 0;
}

int WINAPI TRG_Release(TTarget* target, int value) { return target ? target->Release(value) : 0; }

int WINAPI TRG_Break(TTarget* target) { return target ? target->Break() : 0; }

// 0 stands both for no target and for a port state that forbids the request.
int WINAPI TRG_CanConnect(TTarget* target) { return target ? target->CanConnect() : 0; }

int WINAPI TRG_CanRelease(TTarget* target) { return target ? target->CanRelease() : 0; }

int WINAPI TRG_CanBreak(TTarget* target) { return target ? target->CanBreak() : 0; }

}  // extern "C"
