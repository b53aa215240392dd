// The boot service: a node without a disk of its own asks on NCS port 0 for
// leave to boot, then reads its boot block and modules from the active
// optical disk image, block by block. Only the node the image was activated
// for is let in; each booting node has its own open image.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ncs.h"
#include "scsifile.h"
#include "sysutils.h"

enum BootRequestKind { kBootInquiry = 1, kBootInquiryReply = 2, kBootReadFirst = 3, kBootReadNext = 4, kBootClose = 5 };
const uint32_t kBootRequestHeader = 18;
const int32_t kBootBlock = -5;  // 256 bytes of sector 2

// What the status window is told (OnBootEvent codes).
enum BootEvent {
  beInquiry = 1, beFirstBlock = 2, beNextBlock = 3, beClosed = 4, beFailed = 5, beAccepted = 6, beRejected = 7
};

// Opens the image and reads its capacity (a second time when the first
// read fails); the file-open error "Cannot open file ..." otherwise.
void OpenImageUnit(SCSIFileObj& image, const AnsiString& path, int32_t& lastSector, int32_t& sectorSize);
[[noreturn]] void RaiseImageError(const SCSIFileObj& image, const char* what);

// A node's open boot image.
class TODDisk {
 public:
  // True, or the file-open error.
  bool Open(const AnsiString& path);
  // data is a fresh buffer of count bytes (NcsAlloc); the read error when
  // both attempts fail.
  void ReadBlock(uint8_t node, int32_t block, uint8_t*& data, int32_t& count);
  int32_t LastSector() const { return lastSector_; }
  int32_t SectorSize() const { return sectorSize_; }

 private:
  SCSIFileObj image_;
  int32_t lastSector_ = 0;
  int32_t sectorSize_ = 0;
};

class xcboot_load : public TNCSReceiver {
 public:
  xcboot_load();
  ~xcboot_load() override;
  void Receive(uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t* data, uint8_t own_node,
               uint8_t sending_node) override;
  void BufferReturned(uint8_t tag, uint8_t port, uint32_t length, uint8_t* data, int32_t zero) override;
  void SetActivation(bool permit, int node, const AnsiString& path);
  // Ends the thread within a second.
  void Stop();
  // The request of one node; the message is the service's from the call on.
  void DoNcsReceive(uint8_t node, uint8_t* message, uint32_t length);
  AnsiString ModuleName();
  bool HasImage(uint8_t node) const { return node >= 1 && node <= 253 && disks_[node]; }

  std::function<void(int code, int32_t value)> OnBootEvent;

 protected:
  void Execute() override;

 private:
  void Event(int code, int32_t value);
  void Inquiry(uint8_t node, uint8_t* message, uint32_t length);
  void Reject(uint8_t node, uint8_t* message);
  // false when no block went out (event 5 told already).
  void SendBlock(uint8_t node, uint8_t kind, uint8_t* message);
  void CloseImage(uint8_t node, uint8_t*& message);

  std::unique_ptr<TODDisk> disks_[254];
  volatile bool permit_[254] = {};
  AnsiString path_;
  volatile bool changed_ = false;
  char module_[15] = "";
  volatile bool stop_ = false;
  CRITICAL_SECTION lock_;  // the path and the module name

  // The one-request slot.
  HANDLE mutex_ = nullptr;
  HANDLE event_ = nullptr;
  HANDLE free_ = nullptr;
  bool full_ = false;
  uint8_t slot_node_ = 0;
  uint8_t* slot_data_ = nullptr;
  uint32_t slot_length_ = 0;
};
