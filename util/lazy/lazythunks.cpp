// The import entries of the lazily loaded functions: the platform's headers
// declare them imported, so each call goes through the pointer named
// __imp_<function>. A module that links this in place of the system's import
// library has its pointers point here. Nothing else lives in this file, so
// the linker takes it only for these entries.
#include "lazyimports.h"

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

// The bytes of arguments a stdcall function takes.
template <class F>
struct TArgBytes;
template <class R, class... A>
struct TArgBytes<R(WINAPI*)(A...)> {
  static constexpr unsigned value = (0u + ... + (unsigned)((sizeof(A) + 3) & ~3u));
};

// The entries' names are those of the 32-bit import libraries: the stdcall
// decoration with the bytes of arguments.
#define LAZY_IMPORT(function, bytes)                                                                 \
  static_assert(TArgBytes<decltype(&::function)>::value == (bytes), #function ": decoration");       \
  extern "C" __attribute__((used)) decltype(&::function) const lazy_imp_##function __asm__(         \
      "__imp__" #function "@" #bytes) = &Lazy##function;

LAZY_IMPORT(GetOpenFileNameA, 4)
LAZY_IMPORT(GetSaveFileNameA, 4)
LAZY_IMPORT(ChooseColorA, 4)
LAZY_IMPORT(PrintDlgA, 4)
LAZY_IMPORT(CommDlgExtendedError, 0)
LAZY_IMPORT(PlaySoundA, 12)
