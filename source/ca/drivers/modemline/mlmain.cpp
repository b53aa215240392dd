// modemline.prt: library entry, the driver's description and channel
// factory.
#include <new>

#include "mlchannel.h"

namespace {

// Gives the host a description record for the modem driver, whose factory creates a channel on the
// heap; when its memory cannot be allocated the factory returns null instead of throwing.
TBaseChannel* CreateModemChannel() { return new (std::nothrow) modemline::TChannel; }

}  // namespace

const TDriverDescription DriverDescription = {
    2, 0x210, "Modem (telephony)", 0x390419, 1, CreateModemChannel, modemline::AddModemPages, "MODEM_ICON",
};

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    modemline::gWin9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    // Platform and version must both match: 4.0 sets both flags, while 4.10 sets gWin9x alone.
    modemline::gWin95 = modemline::gWin9x && version.dwMajorVersion == 4 && version.dwMinorVersion == 0;
    PrtLibraryAttach(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    PrtLibraryDetach();
  }
  return TRUE;
}
