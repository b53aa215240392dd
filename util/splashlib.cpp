// The one caller of the optional splash library.
#include "splashlib.h"

#include <string.h>

const char kSplashLibraryName[] = "qvsplash.dll";

namespace {

// Each call gets its own copy: the library may keep or change what it got.
TProductRecord CopyOf(const TProductRecord* record) {
  TProductRecord copy;
  memset(&copy, 0, sizeof copy);
  if (record) copy = *record;
  return copy;
}

}  // namespace

HMODULE KeptSplashLibrary() {
  static HMODULE library;
  if (!library) library = LoadLibraryA(kSplashLibraryName);
  return library;
}

bool SplashLibraryShowSplash(HWND parent, const TProductRecord* record, DWORD mode, int* answer) {
  if (answer) *answer = 0;
  HMODULE library = KeptSplashLibrary();
  if (!library) return false;
  TShowSplash show = (TShowSplash)(void*)GetProcAddress(library, "ShowSplash");
  if (show) {
    TProductRecord copy = CopyOf(record);
    int result = show((DWORD)(UINT_PTR)parent, record ? &copy : nullptr, mode);
    if (answer) *answer = result;
  }
  return true;
}

bool SplashLibraryShowAbout(HWND owner, const TProductRecord* record, bool* called) {
  if (called) *called = false;
  HMODULE library = LoadLibraryA(kSplashLibraryName);
  if (!library) return false;
  TShowAbout about = (TShowAbout)(void*)GetProcAddress(library, "ShowAbout");
  if (about) {
    TProductRecord copy = CopyOf(record);
    // Three arguments, as the library takes them: a two-argument stdcall
    // call would leave the stack a word short on return.
    about(owner, owner, record ? &copy : nullptr);
    if (called) *called = true;
  }
  FreeLibrary(library);
  return true;
}
