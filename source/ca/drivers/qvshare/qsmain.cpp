// qvshare.prt: library entry, the driver's description and channel
// factory, and the transfer stub no part of the system binds.
#include <initguid.h>

#include <ctype.h>
#include <string.h>

#include <new>

#include "qschannel.h"

namespace {

TBaseChannel* CreateSharedChannel() { return new (std::nothrow) qvshare::TChannel; }

// Inside the terminal itself a shared channel would share with itself.
bool InsideTerminal() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
  if (!n || n >= MAX_PATH) return false;
  path[n] = 0;
  for (char* p = path; *p; ++p) *p = (char)tolower((unsigned char)*p);
  return strstr(path, "\\tellarc.exe") != 0;
}

}  // namespace

const TDriverDescription DriverDescription = {
    0, 0x100, qvshare::kDriverName, 0x400, 0, CreateSharedChannel, qvshare::AddSharedChannelPages, nullptr, InsideTerminal,
};

extern "C" {

// Exported as both transfer names.
int WINAPI PROTOCOLFileTransfer(int, int, int, int, int) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    PrtLibraryAttach(instance);
  else if (reason == DLL_PROCESS_DETACH)
    PrtLibraryDetach();
  return TRUE;
}

}  // extern "C"
