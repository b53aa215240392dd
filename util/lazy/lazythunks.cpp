// The import entries of the common dialogs and sounds (lazythunk.h). A
// module that links this in place of the system's import libraries has its
// pointers point here. Nothing else lives in this file, so the linker takes
// it only for these entries.
#include "lazyimports.h"
#include "lazythunk.h"

namespace {

BOOL WINAPI LazyGetOpenFileNameA(LPOPENFILENAMEA dialog) { return SystemDialogs().GetOpenFileNameA(dialog); }
BOOL WINAPI LazyGetSaveFileNameA(LPOPENFILENAMEA dialog) { return SystemDialogs().GetSaveFileNameA(dialog); }
BOOL WINAPI LazyChooseColorA(LPCHOOSECOLORA dialog) { return SystemDialogs().ChooseColorA(dialog); }
BOOL WINAPI LazyPrintDlgA(LPPRINTDLGA dialog) { return SystemDialogs().PrintDlgA(dialog); }
DWORD WINAPI LazyCommDlgExtendedError() { return SystemDialogs().CommDlgExtendedError(); }
BOOL WINAPI LazyPlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  return SystemSounds().PlaySoundA(sound, module, flags);
}

}  // namespace

LAZY_IMPORT(GetOpenFileNameA, 4)
LAZY_IMPORT(GetSaveFileNameA, 4)
LAZY_IMPORT(ChooseColorA, 4)
LAZY_IMPORT(PrintDlgA, 4)
LAZY_IMPORT(CommDlgExtendedError, 0)
LAZY_IMPORT(PlaySoundA, 12)
