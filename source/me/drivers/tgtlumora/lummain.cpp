// tgtlumora.trg: the library entry, the type table and the factory.
#include <windows.h>

#include <new>

#include "lumora.h"

namespace {

// Describes the one target type this library serves, builds its targets, and hands the module
// instance to the driver base when the library is loaded.
const TTargetTypeInfo kTypes[] = {
    {4, "LUMORA", "TRGICON", 0x200, 0x60001},
};

}  // namespace

const TTargetTypeInfo* TrgTypeInfo(int index) {
  return index >= 0 && index < (int)(sizeof kTypes / sizeof kTypes[0]) ? &kTypes[index] : 0;
}

TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record) {
  // The table has one row, so an index other than 0 gets null.
  if (record->typeIndex != 0) return 0;
  return new (std::nothrow) TTargetLumora(channel, record);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    TrgLibraryAttach(instance);
  }
  return TRUE;
}
