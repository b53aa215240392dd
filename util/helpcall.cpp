// Forwards help requests to the class library, found at call time, so that
// no module shows the help engine's modal box for a missing file.
#include "helpcall.h"

BOOL CallPxHelp(HWND owner, const char* helpFile, UINT command, ULONG_PTR data) {
  typedef BOOL(WINAPI * HelpProc)(HWND, const char*, UINT, ULONG_PTR);
  HMODULE library = GetModuleHandleA("panelux32.dll");
  // Kept loaded once loaded: its notice window may outlive this call.
  if (!library)
    library = LoadLibraryA("panelux32.dll");
  HelpProc help = library ? (HelpProc)(void*)GetProcAddress(library, "PxHelp") : (HelpProc)0;
  return help ? help(owner, helpFile, command, data) : FALSE;
}
