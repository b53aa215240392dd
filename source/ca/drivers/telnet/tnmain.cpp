// telnet.prt: library entry, the driver's description and channel factory,
// and the two transfer stubs no part of the system binds.
#include <stdio.h>

#include <new>

#include "tnchannel.h"

namespace {

TBaseChannel* CreateTelnetChannel() {
  telnet::TChannel* channel = new (std::nothrow) telnet::TChannel;
  if (!channel) printf("Telnet protocol driver: Allocation of channel failed\n");
  return channel;
}

}  // namespace

const TDriverDescription DriverDescription = {
    PROTOCOLDRT_TELNET, 0x220, "TCP/IP (telnet)", 0x1040F, 1, CreateTelnetChannel,
    telnet::AddTelnetPages,
};

extern "C" {

int WINAPI PROTOCOLFileUpload(int, int, int, int, int) { return 0; }
int WINAPI PROTOCOLFileDownload(int, int, int, int, int) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    PrtLibraryAttach(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    telnet::ReleaseDialUpSupport(reserved != 0);
    PrtLibraryDetach();
  }
  return TRUE;
}

}  // extern "C"
