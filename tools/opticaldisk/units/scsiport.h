// How a drive unit's requests reach the device: opened by its device path
// and sent one control request at a time. The program's port is the
// system's (CreateFile, DeviceIoControl); a test target serves the same
// requests.
#pragma once

#include <windows.h>

#include <string>

class TScsiPort {
 public:
  virtual ~TScsiPort() {}
  // INVALID_HANDLE_VALUE with the thread's last error set on failure.
  virtual HANDLE Open(const std::string& devicePath) = 0;
  // The request function: DeviceIoControl's contract.
  virtual BOOL Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) = 0;
  virtual void Close(HANDLE device) = 0;
};

// The system's pass-through: the device opened for reading and writing,
// shared both ways, existing only.
TScsiPort& SystemScsiPort();
