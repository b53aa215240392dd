// The system's SCSI pass-through port.
#include "scsiport.h"

namespace {

// Passes each request straight to the Windows file and device calls, and hands out one shared port
// object that holds no state of its own.
class TSystemScsiPort : public TScsiPort {
 public:
  HANDLE Open(const std::string& devicePath) override {
    return CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  }
  BOOL Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override {
    return DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
  }
  void Close(HANDLE device) override { CloseHandle(device); }
};

}  // namespace

TScsiPort& SystemScsiPort() {
  // Built on the first call and kept until exit, so units can hold a reference.
  static TSystemScsiPort port;
  return port;
}
