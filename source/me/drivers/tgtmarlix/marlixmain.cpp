// tgtmarlix.trg: the gateway target type, its factory and the module entry,
// which binds the gateway session library.
#include <new>

#include "brevolib.h"
#include "pontus.h"

namespace {

const TTargetTypeInfo kTypes[] = {{9, "OSS (Pontus)", "TRGICONOSSPONTUS", 0x100, 0x60001}};

}  // namespace

const TTargetTypeInfo* TrgTypeInfo(int index) { return index == 0 ? &kTypes[0] : 0; }

TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record) {
  if (!record || record->typeIndex != 0) return 0;
  return new (std::nothrow) TTargetOSSPontus(channel, record);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    TrgLibraryAttach(instance);
    BrevoAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    BrevoDetach(reserved != 0);
  }
  return TRUE;
}
