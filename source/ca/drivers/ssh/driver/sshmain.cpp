// ssh.prt: library entry, the driver's description and channel factory,
// and the two transfer stubs.
#include <stdio.h>

#include <new>

#include "sshchannel.h"

namespace {

TBaseChannel* CreateSshChannel() {
  ssh::TChannel* channel = new (std::nothrow) ssh::TChannel;
  if (!channel) printf("SSH protocol driver: Allocation of channel failed\n");
  return channel;
}

}  // namespace

const TDriverDescription DriverDescription = {7, 0x100, "TCP/IP (SSH)", 0x1040F, 1, CreateSshChannel, ssh::AddSshPages};

extern "C" {

int WINAPI PROTOCOLFileUpload(int, int, int, int, int) { return 0; }
int WINAPI PROTOCOLFileDownload(int, int, int, int, int) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) PrtLibraryAttach(instance);
  else if (reason == DLL_PROCESS_DETACH) PrtLibraryDetach();
  return TRUE;
}

}  // extern "C"
