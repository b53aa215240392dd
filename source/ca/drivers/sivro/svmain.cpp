// sivro.prt: library entry, the driver's description and channel factory,
// and the two transfer stubs.
#include <new>

#include "svchannel.h"

namespace {

TBaseChannel* CreateSivroChannel() { return new (std::nothrow) sivro::Sivro_Channel; }

}  // namespace

const TDriverDescription DriverDescription = {
    0, 0x12, "Sivro NEW MPH", 0x401, 1, CreateSivroChannel, sivro::AddSivroPages,
};

extern "C" {

int WINAPI PROTOCOLFileUpload(int, int, int, int, int) { return 0; }
int WINAPI PROTOCOLFileDownload(int, int, int, int, int) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    PrtLibraryAttach(instance);
  else if (reason == DLL_PROCESS_DETACH)
    PrtLibraryDetach();
  return TRUE;
}

}  // extern "C"
