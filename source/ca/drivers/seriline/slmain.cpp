// seriline.prt: library entry, the driver's description and channel
// factory, and the transfer stub no part of the system binds.
#include <new>

#include "slchannel.h"

namespace seriline {
extern bool gWin9x;
}

namespace {

TBaseChannel* CreateSerialChannel() { return new (std::nothrow) seriline::TChannel; }

}  // namespace

const TDriverDescription DriverDescription = {
    1, 0x210, "RS 232 (serial port)", 0x70408, 1, CreateSerialChannel, seriline::AddSerialPages,
};

extern "C" {

// Exported as both transfer names.
int WINAPI PROTOCOLFileTransfer(int, int, int, int, int) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    seriline::gWin9x = (GetVersion() & 0x80000000) != 0;
    PrtLibraryAttach(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    PrtLibraryDetach();
  }
  return TRUE;
}

}  // extern "C"
