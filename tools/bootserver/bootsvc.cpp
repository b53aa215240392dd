// The boot service's thread, its one-request slot and the requests.
#include "bootsvc.h"

#include <string.h>

#include "logadm.h"
#include "sysabort.h"

namespace {

// The service's own level-7 lines: "NCS BootM: " text, then the tail.
void BootLog(const AnsiString& text, int32_t value, const char* tail = "") {
  LogMessage(BootMsg, "NCS BootM: " + text + tail, value);
}

}  // namespace

void RaiseImageError(const SCSIFileObj& image, const char* what) {
  throw Exception("Cannot open file " + AnsiString(1, image.DriveLetter()) + what + image.GetErrorText());
}

void OpenImageUnit(SCSIFileObj& image, const AnsiString& path, int32_t& lastSector, int32_t& sectorSize) {
  if (!image.OpenUnit(path)) RaiseImageError(image, ":\\ Unit Status: ");
  int32_t status = 0;
  // The second read is made only when the first fails. The status is not looked at, as the error
  // text comes from the image object.
  if (!image.ReadCapacity(lastSector, sectorSize, status) && !image.ReadCapacity(lastSector, sectorSize, status))
    RaiseImageError(image, ":\\ Ask, Unit Status: ");
}

bool TODDisk::Open(const AnsiString& path) {
  image_.SetReadShared();
  OpenImageUnit(image_, path, lastSector_, sectorSize_);
  return true;
}

// Blocks count from 1 and sectors from 0, so block 1 is sector 0. The boot block, -5, is the
// exception: it is sector 2 with 256 bytes, whatever count was asked for. As count is a reference,
// the caller learns the length to send.
void TODDisk::ReadBlock(uint8_t, int32_t block, uint8_t*& data, int32_t& count) {
  int32_t sector = block - 1;
  if (block == kBootBlock) {
    sector = 2;
    count = 256;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t n = count, status = 0;
    void* buffer = nullptr;
    image_.ReadSectors(sector, n, status, buffer);
    if (status == 0 && buffer) {
      // The data moves into an NCS buffer because the caller hands it to NCS, where it is released
      // with NcsFree; the image's buffer is released with free.
      data = NcsAlloc((uint32_t)count);
      memcpy(data, buffer, (size_t)count);
      free(buffer);
      return;
    }
    free(buffer);
    MessageBeep(0xFFFFFFFF);
  }
  RaiseImageError(image_, ":\\ Read, Unit Status: ");
}

// The two named objects guard and announce the slot, and the unnamed event tells waiting
// deliveries that it is empty. The destructor does not run when a constructor throws, so a failure
// undoes here whatever had been created.
xcboot_load::xcboot_load() {
  InitializeCriticalSection(&lock_);
  mutex_ = CreateMutexA(nullptr, FALSE, "NcsBootMsgMutex");
  event_ = CreateEventA(nullptr, FALSE, FALSE, "NcsBootMsgEvent");
  free_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!mutex_ || !event_ || !free_ || !Start(THREAD_PRIORITY_ABOVE_NORMAL)) {
    if (mutex_) CloseHandle(mutex_);
    if (event_) CloseHandle(event_);
    if (free_) CloseHandle(free_);
    DeleteCriticalSection(&lock_);
    throw EAbort();
  }
}

// The thread must have ended before the handles and the lock go, since it uses them until its last
// step. A request that was delivered but never taken is still owned by the slot and is freed here.
xcboot_load::~xcboot_load() {
  Stop();
  WaitFor();
  if (slot_data_) NcsFree(slot_data_);
  CloseHandle(mutex_);
  CloseHandle(event_);
  CloseHandle(free_);
  DeleteCriticalSection(&lock_);
}

// The serving thread is not woken: it sees the flag when its wait of 1000 ms runs out or the
// request in hand is done.
void xcboot_load::Stop() {
  stop_ = true;
  SetEvent(free_);  // a delivery waiting for the slot gives up
}

// Puts one request into the slot and wakes the service thread. A delivery that finds the slot full
// waits until Execute has finished the request before it. From here on the data belongs to the
// service, so it is freed when the service stops first.
void xcboot_load::Receive(uint8_t, uint8_t, uint32_t length, uint8_t* data, uint8_t, uint8_t sending_node) {
  for (;;) {
    WaitForSingleObject(mutex_, INFINITE);
    // The loop is left with the mutex still held; it is released only after the slot is filled, so
    // no second delivery can get in between.
    if (!full_) break;
    ReleaseMutex(mutex_);
    if (stop_) {
      NcsFree(data);
      return;
    }
    // The event lets just one waiter through for each signal. The limit of 100 ms makes the others
    // look again, and also notice a stop.
    WaitForSingleObject(free_, 100);
  }
  slot_node_ = sending_node;
  slot_data_ = data;
  slot_length_ = length;
  full_ = true;
  ReleaseMutex(mutex_);
  SetEvent(event_);
}

// Completes the life of a sent buffer: the senders in this service free theirs only when
// NCS_SendOwn did not take it.
void xcboot_load::BufferReturned(uint8_t, uint8_t, uint32_t, uint8_t* data, int32_t) { NcsFree(data); }

// A node outside 1 to 253 changes no permit, but the path is still replaced. The changed mark is
// set last, and SendBlock then refuses blocks to every node until an inquiry is accepted again.
void xcboot_load::SetActivation(bool permit, int node, const AnsiString& path) {
  if (node > 0 && node <= 253) permit_[node] = permit;
  EnterCriticalSection(&lock_);
  path_ = path;
  LeaveCriticalSection(&lock_);
  changed_ = true;
}

// Copies under the lock because the service thread writes the name while other threads may ask for
// it.
AnsiString xcboot_load::ModuleName() {
  EnterCriticalSection(&lock_);
  AnsiString name = module_;
  LeaveCriticalSection(&lock_);
  return name;
}

// Takes port 0, then serves one request at a time until stopped; without the port the thread ends
// at once. The wait is limited to a second so that the stop flag is seen when no requests come.
void xcboot_load::Execute() {
  if (NCS_ReservePort(this, 0, false) != 0) {
    LogMessage(BootMsg, "NCS BootM: Ctrl", 0);
    return;
  }
  while (!stop_) {
    if (WaitForSingleObject(event_, 1000) != WAIT_OBJECT_0) continue;
    WaitForSingleObject(mutex_, INFINITE);
    uint8_t node = slot_node_;
    uint8_t* data = slot_data_;
    uint32_t length = slot_length_;
    // DoNcsReceive frees the data from now on, so the slot must forget it or the destructor would
    // free it again. The slot stays marked full until the request is done, which holds back the
    // next delivery.
    slot_data_ = nullptr;
    ReleaseMutex(mutex_);
    // An error that leaves a request is logged and serving goes on; the
    // node is told by what it does not get.
    try {
      DoNcsReceive(node, data, length);
    } catch (const Exception& error) {
      LogMessage(AlwaysMsg, "Boot request failed: " + error.Message, node);
    } catch (...) {
      LogMessage(AlwaysMsg, "Boot request failed", node);
    }
    WaitForSingleObject(mutex_, INFINITE);
    full_ = false;
    ReleaseMutex(mutex_);
    SetEvent(free_);
  }
  NCS_ReleasePort(this);
}

void xcboot_load::Event(int code, int32_t value) {
  if (OnBootEvent) OnBootEvent(code, value);
}

void xcboot_load::DoNcsReceive(uint8_t node, uint8_t* message, uint32_t length) {
  // Keeps the node within the tables of 254 entries, where index 0 is unused.
  if (node < 1 || node > 253) {
    LogMessage(AlwaysMsg, "Boot request for invalid node number: ", node);
    NcsFree(message);
    BootLog("DoNcsReceive", node, "NCS BOOT");
    throw Exception("Invalid Node number");
  }
  if (length < kBootRequestHeader) {
    LogMessage(BootMsg, "NCS BootM: Invalid sizeof(RxHeader_t)", (int32_t)length);
    NcsFree(message);
    return;
  }
  // Read before the dispatch because the handlers free the message or pass it on. The field ends
  // at byte 17, just inside the header of 18 bytes.
  int32_t count = (int32_t)GetBig32(message + 14);
  switch (message[0]) {
    case kBootInquiry:
      Event(beInquiry, count);
      BootLog("Inquiry from:", node, "NCS BOOT");
      Inquiry(node, message, length);
      break;
    case kBootReadFirst:
      SendBlock(node, kBootReadFirst, message);
      Event(beFirstBlock, count);
      break;
    case kBootReadNext:
      LogMessage(BootMsg, "NCS BootM: readNext", count);
      SendBlock(node, kBootReadNext, message);
      Event(beNextBlock, count);
      break;
    case kBootClose:
      CloseImage(node, message);
      Event(beClosed, 0);
      break;
    default:
      LogMessage(BootMsg, "NCS BootM: Invalid hp^.Fidentity", message[0]);
      NcsFree(message);
      break;
  }
}

void xcboot_load::Reject(uint8_t node, uint8_t* message) {
  NcsFree(message);
  BootLog("Request rejected", node);
  Event(beRejected, 0);
}

void xcboot_load::Inquiry(uint8_t node, uint8_t* message, uint32_t length) {
  if (!permit_[node]) {
    LogMessage(AlwaysMsg, "Boot request rejected for node: ", node);
    Reject(node, message);
    return;
  }
  // The request's own buffer becomes the reply. Once NCS has taken it, it must not be touched or
  // freed here; after a failed send it is still ours and Reject frees it.
  message[0] = kBootInquiryReply;
  message[8] = 0;
  message[9] = kOwnNode;
  if (NCS_SendOwn(0, 0, 0, length, message, node) != kNcsSent) {
    Reject(node, message);
    return;
  }
  LogMessage(AlwaysMsg, "Boot request accepted for node: ", node);
  if (permit_[node]) {
    // A node that asks again starts over with a newly opened image. The request buffer has already
    // been sent, so CloseImage gets a null pointer to free.
    if (disks_[node]) {
      uint8_t* none = nullptr;
      CloseImage(node, none);
      BootLog("Stopping current session", node, "NCS BOOT");
    }
    // Cleared before the path is copied: an activation that comes in between sets the mark again
    // and the next block is refused. In the other order that change would be lost.
    changed_ = false;
    EnterCriticalSection(&lock_);
    AnsiString path = path_;
    LeaveCriticalSection(&lock_);
    std::unique_ptr<TODDisk> disk(new TODDisk);
    try {
      disk->Open(path);
    } catch (const Exception&) {
      // The reply has gone: the node's first block request then fails.
      LogMessage(AlwaysMsg, "Cannot open boot file: " + path, node);
      BootLog("ProgErr", node, "NCS BOOT");
      Event(beFailed, 0);
      throw;
    }
    disks_[node] = std::move(disk);
  }
  Event(beAccepted, 0);
}

void xcboot_load::SendBlock(uint8_t node, uint8_t kind, uint8_t* message) {
  if (changed_) {
    CloseImage(node, message);
    LogMessage(AlwaysMsg, "OD was deactivated after boot request: ", node);
    Event(beFailed, 0);
    return;
  }
  // Both numbers are taken out before the message is freed.
  int32_t block = (int32_t)GetBig32(message + 10);
  int32_t count = (int32_t)GetBig32(message + 14);
  NcsFree(message);
  if (!disks_[node]) {
    // No accepted inquiry: nothing to read from.
    LogMessage(AlwaysMsg, "Block request without boot for node: ", node);
    Event(beFailed, 0);
    return;
  }
  uint8_t* data = nullptr;
  try {
    disks_[node]->ReadBlock(node, block, data, count);
  } catch (const Exception& error) {
    LogMessage(AlwaysMsg, error.Message, node);
    Event(beFailed, 0);
    return;
  }
  if (kind == kBootReadNext && count > 16) {
    EnterCriticalSection(&lock_);
    memcpy(module_, data + 4, 14);
    module_[14] = 0;
    LeaveCriticalSection(&lock_);
  }
  // A buffer that was sent comes back through BufferReturned; only a failed send leaves it to be
  // freed here.
  if (NCS_SendOwn(0, 0, 0, (uint32_t)count, data, node) != kNcsSent) {
    BootLog("Failed to return BBlock", node);
    Event(beFailed, 0);
    NcsFree(data);
  }
}

// The message is a reference so that the caller's pointer becomes null with the free. A null
// message and a node without an open image are both accepted.
void xcboot_load::CloseImage(uint8_t node, uint8_t*& message) {
  if (message) NcsFree(message);
  message = nullptr;
  if (!disks_[node]) return;
  disks_[node].reset();
  LogMessage(AlwaysMsg, "Close boot device for node: ", node);
}
