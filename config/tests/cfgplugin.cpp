// Modules for the plug-in page's tests: a plug-in that answers PLGetInfo
// with its name and help entry, and a library that notes in the registry
// that it was loaded at all.
#include <windows.h>
#include <string.h>

#ifndef CFGPLUGIN_NAME
#define CFGPLUGIN_NAME "Config test plug-in"
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
#ifdef CFGPLUGIN_TRAP
  if (reason == DLL_PROCESS_ATTACH) {
    HKEY key;
    if (!RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\TellarcTest\\CfgTrap", 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, &key, nullptr)) {
      RegSetValueExA(key, "Loaded", 0, REG_SZ, (const BYTE*)"1", 2);
      RegCloseKey(key);
    }
  }
#else
  (void)reason;
#endif
  return TRUE;
}

extern "C" __declspec(dllexport) int WINAPI PLGetInfo(DWORD* info, const char* host) {
  if (!info || info[0] != 32 || !host || strcmp(host, "Tellarc") != 0) return 0;
  info[1] = (DWORD)(DWORD_PTR)CFGPLUGIN_NAME;
  info[2] = 0x500;
  info[3] = 0x0100;
#ifdef CFGPLUGIN_HELP
  info[7] = (DWORD)(DWORD_PTR)CFGPLUGIN_HELP;
#endif
  return 1;
}
