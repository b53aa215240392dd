/*
 * Checks the system's version, then uses a named file mapping as the mark of a running instance:
 * the process that creates the name first goes on.
 */
#include "singlestart.h"

HANDLE StartSingleInstance(const char* mapping, const char* title, const char* running) {
  OSVERSIONINFOA os = {sizeof os};
  GetVersionExA(&os);
  // 3.5 means 3.50 and later: NT 3.1 reports minor version 10.
  bool nt35 = os.dwPlatformId == VER_PLATFORM_WIN32_NT &&
              ((os.dwMajorVersion == 3 && os.dwMinorVersion >= 50) || os.dwMajorVersion > 3);
  if (!nt35) {
    MessageBoxA(nullptr, "You need Windows NT 3.5 or higher to run this application", title, MB_OK);
    return nullptr;
  }
  HANDLE single = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, mapping);
  if (!single) {
    MessageBoxA(nullptr, "Error creating mapping", title, MB_OK);
    return nullptr;
  }
  // Creation also succeeds for an existing name; only the last error tells the two apart, so no
  // other call may come in between.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxA(nullptr, running, title, MB_OK);
    CloseHandle(single);
    return nullptr;
  }
  return single;
}
