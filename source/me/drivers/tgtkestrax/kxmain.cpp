// tgtkestrax.trg: the library entry, the type table and the factory.
#include <windows.h>

#include <new>

#include "kestrax.h"

namespace {

// A target's typeIndex is its row here, so the factory's test for 0 must change when a row is
// added.
const TTargetTypeInfo kTypes[] = {
    {3, "Kestrax", "TRGICON", 0x210, 0x30001},
};

}  // namespace

const TTargetTypeInfo* TrgTypeInfo(int index) {
  return index >= 0 && index < (int)(sizeof kTypes / sizeof kTypes[0]) ? &kTypes[index] : 0;
}

TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record) {
  if (record->typeIndex != 0) return 0;
  // A failed allocation gives null, like a refused type, instead of an exception crossing the
  // library boundary.
  return new (std::nothrow) TTargetKx(channel, record);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    TrgLibraryAttach(instance);
  }
  return TRUE;
}
