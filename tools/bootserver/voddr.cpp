// The remote disk service's thread, its request queue and the handlers.
#include "voddr.h"

#include <string.h>

#include "bootsvc.h"
#include "logadm.h"
#include "sysabort.h"

namespace {

uint16_t Big16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
void PutBig16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

// Buffer i (1-based) of a job block, null and 0 when absent.
std::pair<uint8_t*, uint32_t> BufferOf(const uint8_t* block, uint32_t inline_length, uint32_t i) {
  // The buffer list follows the inline bytes: a 4-byte count, then 8 bytes per buffer, address and
  // length. With 20 inline bytes the count is at 20, buffer 1 at 24 and buffer 2 at 32. memcpy is
  // used since an inline length such as 13 leaves these values unaligned.
  uint32_t n;
  memcpy(&n, block + inline_length, 4);
  if (i < 1 || i > n) return {nullptr, 0};
  uint32_t pair[2];
  memcpy(pair, block + inline_length + 4 + 8 * (i - 1), 8);
  // Addresses travel as 32-bit values, so the job layout relies on a 32-bit address space.
  return {(uint8_t*)(uintptr_t)pair[0], pair[1]};
}

// The job block and every buffer it carries except those kept.
void FreeRequest(uint8_t* block, uint32_t inline_length, uint32_t keep = 0) {
  // Buffers count from 1, so the default keep of 0 frees them all. A kept buffer passes to the
  // caller, who has to NcsFree it.
  uint32_t n;
  memcpy(&n, block + inline_length, 4);
  for (uint32_t i = 1; i <= n; ++i)
    if (i != keep) NcsFree(BufferOf(block, inline_length, i).first);
  // The block goes last, because the buffer addresses are read out of it.
  NcsFree(block);
}

AnsiString NodeText(int node) { return "OD in node: " + IntToStr(node) + " "; }

}  // namespace

bool BuildUnitDescription(int32_t lastSector, int32_t sectorSize, uint8_t out[kOdUnitDescription]) {
  // The code is how often 128 must be doubled to reach the sector size: 512 gives 2 and 2048, the
  // largest, gives 4. Any other size returns false before out is touched.
  int code = -1;
  for (int c = 0, size = 128; c <= 4; ++c, size *= 2)
    if (size == sectorSize) code = c;
  if (code < 0) return false;
  memset(out, 0, kOdUnitDescription);
  out[1] = 10;
  memcpy(out + 2, "MO        ", 10);
  PutBig32(out + 18, 1);
  out[22] = (uint8_t)code;
  // A count is stored, one more than the last sector number: last sector 999 is written as 1000,
  // bytes 00 00 03 E8.
  PutBig32(out + 24, (uint32_t)lastSector + 1);
  out[29] = 9;
  return true;
}

// The handles have to exist before Start, because the thread waits on them. The semaphores count,
// so several requests posted before the thread wakes are each served.
VODDRReceiver::VODDRReceiver() {
  mutex_ = CreateMutexA(nullptr, FALSE, "NcsVODDRMsgMutex");
  disk_event_ = CreateSemaphoreA(nullptr, 0, 10000, "NcsVODDRDiskEvent");
  signal_event_ = CreateSemaphoreA(nullptr, 0, 10000, "NcsVODDRSPSignalEvent");
  if (!mutex_ || !disk_event_ || !signal_event_ || !Start(THREAD_PRIORITY_ABOVE_NORMAL)) {
    // The destructor does not run for an object whose constructor throws, so whatever was created
    // is closed here.
    for (HANDLE h : {mutex_, disk_event_, signal_event_})
      if (h) CloseHandle(h);
    throw EAbort();
  }
}

// The thread has to end before the queue and the handles go, since it uses both. Requests still
// queued are freed unanswered.
VODDRReceiver::~VODDRReceiver() {
  stop_ = true;
  WaitFor();
  for (const Request& r : requests_) FreeRequest(r.block, r.inline_length);
  CloseHandle(mutex_);
  CloseHandle(disk_event_);
  CloseHandle(signal_event_);
}

// Takes over the block: the handler frees it, or the destructor if it is never served. One
// semaphore count is released per queued request, after the push, so a wake-up finds its entry.
void VODDRReceiver::Signal(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description) {
  WaitForSingleObject(mutex_, INFINITE);
  requests_.push_back({block, inline_length, description});
  ReleaseSemaphore(signal_event_, 1, nullptr);
  ReleaseMutex(mutex_);
}

// Only records the new state and wakes the thread, which opens or closes the image itself. The
// call can block while a request is being served, because Execute holds the mutex throughout. A
// deactivation leaves the stored path alone.
void VODDRReceiver::Activate(bool active, int node, const AnsiString& path) {
  WaitForSingleObject(mutex_, INFINITE);
  if (active) path_ = path;
  active_ = active;
  node_ = (int16_t)node;
  ReleaseSemaphore(disk_event_, 1, nullptr);
  ReleaseMutex(mutex_);
}

// Registers, then serves one event per round until stop_ is set; a failed registration ends the
// thread at once. The one-second timeout is what lets an idle thread notice stop_. When both
// semaphores are signalled the lower index wins, so queued requests go before an activation
// change, though they already see the new active_ and node_.
void VODDRReceiver::Execute() {
  if (!NCS_RegisterSignalReceiver(this, kVoddrKey)) return;
  HANDLE events[2] = {signal_event_, disk_event_};
  while (!stop_) {
    DWORD got = WaitForMultipleObjects(2, events, FALSE, 1000);
    if (got != WAIT_OBJECT_0 && got != WAIT_OBJECT_0 + 1) continue;
    // Held through the whole handler, including OnNotify. A callback that waits for another thread
    // which is itself in Signal or Activate would therefore never return.
    WaitForSingleObject(mutex_, INFINITE);
    // An error a handler raises has been answered and logged: serving goes on.
    try {
      if (got == WAIT_OBJECT_0 && !requests_.empty()) {
        Request r = requests_.front();
        requests_.pop_front();
        Serve(r);
      } else if (got == WAIT_OBJECT_0 + 1) {
        ActivationChanged();
      }
    } catch (const Exception& error) {
      LogMessage(AlwaysMsg, "Remote disk request failed: " + error.Message, 0);
    } catch (...) {
      LogMessage(AlwaysMsg, "Remote disk request failed", 0);
    }
    // Reached after a caught exception too; otherwise Signal and Activate would block for good.
    ReleaseMutex(mutex_);
  }
  NCS_UnregisterSignalReceiver(this);
}

void VODDRReceiver::Serve(const Request& r) {
  served_ = true;
  // Kept as the address for the status messages ActivationChanged sends later.
  last_ = r.description;
  int node = r.description.source_local;
  // Cleared so that the check at the end sees no error left from before this request.
  SetLastError(0);
  switch (r.description.identity) {
    case kOdWriteReq:
      if (OnNotify) OnNotify(odWrite, 0);
      Write(r, node);
      break;
    case kOdReadReq:
      if (OnNotify) OnNotify(odRead, 0);
      Read(r, node);
      break;
    case kOdControlReq:
      Control(r, node);
      break;
    case kOdAskReq:
      if (OnNotify) OnNotify(odAsk, 0);
      Ask(r, node);
      break;
    default:
      // An unknown request gets no answer, but its memory is owned here all the same.
      FreeRequest(r.block, r.inline_length);
      break;
  }
  if (DWORD error = GetLastError()) {
    SetLastError(error);
    LogSystemError(30);
  }
}

// Tells the latest requester of the change, using the reference of the last handled request;
// before the first request there is nobody to tell. Activation does not open the image: that waits
// for the first access.
void VODDRReceiver::ActivationChanged() {
  if (active_) {
    LogMessage(AlwaysMsg, "OD Activated for node: ", node_);
    if (served_) {
      std::vector<uint8_t> fixed(reference_, reference_ + 8);
      fixed.insert(fixed.end(), {1, 0, 0, 0, 1});
      Reply(last_, kOdStatusInd, fixed, {});
    }
  } else {
    LogMessage(AlwaysMsg, "OD Deactivated  ", node_);
    if (served_) {
      std::vector<uint8_t> fixed(reference_, reference_ + 8);
      fixed.insert(fixed.end(), {1, 0, 1, 0, 0});
      Reply(last_, kOdStatusInd, fixed, {});
    }
    int32_t status;
    // Called for its side effect: with the node matching and active_ false, it closes an open
    // image.
    CheckAccess(node_, status);
  }
}

// Sets status to 0 when the node may use the image, else -1. True also means image_ is open, so
// callers may use it without a test. A failed open does not return but throws out of OpenImage.
bool VODDRReceiver::CheckAccess(int node, int32_t& status) {
  status = -1;
  if (node != node_) {
    LogMessage(AlwaysMsg, "OD not active for requested node: ", node);
    return false;
  }
  if (active_) {
    status = 0;
    if (!image_) OpenImage(path_);
  } else if (image_) {
    LogMessage(AlwaysMsg, "Close ODI ", node);
    CloseImage();
  }
  return status == 0;
}

// Returns true or throws. The new file reaches image_ only once it has opened, so a failure leaves
// image_ as it was and the local pointer deletes the file object.
bool VODDRReceiver::OpenImage(const AnsiString& path) {
  std::unique_ptr<SCSIFileObj> image(new SCSIFileObj);
  int32_t last, size;
  try {
    OpenImageUnit(*image, path, last, size);
  } catch (const Exception&) {
    LogMessage(AlwaysMsg, "Open Error: " + path + " " + image->GetErrorText(), 0);
    throw;
  }
  image_ = std::move(image);
  LogMessage(AlwaysMsg, "Open OD: " + path, 0);
  return true;
}

void VODDRReceiver::CloseImage() { image_.reset(); }

// Builds the layout BufferOf reads: fixed bytes, count, pairs. 20 fixed bytes and one buffer make
// 20 + 4 + 8 = 32. The answer leaves from the instance the request addressed and goes to the
// instance and node it came from.
void VODDRReceiver::Reply(const NcsSignalDescription& to, uint32_t number, const std::vector<uint8_t>& fixed,
                          const std::vector<std::pair<uint8_t*, uint32_t>>& buffers) {
  std::vector<uint8_t> block(fixed);
  uint32_t n = (uint32_t)buffers.size();
  block.insert(block.end(), (uint8_t*)&n, (uint8_t*)&n + 4);
  for (const auto& b : buffers) {
    uint32_t pair[2] = {(uint32_t)(uintptr_t)b.first, b.second};
    block.insert(block.end(), (uint8_t*)pair, (uint8_t*)pair + 8);
  }
  NcsSignalDescription d = {number, to.destination_instance, (int8_t)kOwnNode, to.source_instance, to.source_local, 0};
  NCS_SendNvxOsJob(block.data(), (uint32_t)fixed.size(), d);
}

namespace {

// The 20-byte answer of a read or a write.
std::vector<uint8_t> TransferAnswer(const uint8_t reference[8], uint16_t count, uint8_t result, uint32_t sector) {
  std::vector<uint8_t> f(20, 0);
  memcpy(f.data(), reference, 8);
  PutBig16(&f[8], count);
  f[10] = result;
  PutBig32(&f[12], sector);
  PutBig32(&f[16], sector);
  return f;
}

}  // namespace

void VODDRReceiver::Write(const Request& r, int node) {
  memcpy(reference_, r.block, 8);
  int32_t count = Big16(r.block + 8);
  uint32_t sector = GetBig32(r.block + 16);
  std::pair<uint8_t*, uint32_t> data = BufferOf(r.block, r.inline_length, 1);
  // The count is in bytes and may not pass the buffer's end: 4096 asked with 2048 supplied writes
  // 2048. Without a buffer it becomes 0.
  if ((uint32_t)count > data.second) count = (int32_t)data.second;
  FreeRequest(r.block, r.inline_length, 1);
  uint8_t result = odFailed;
  int32_t status = -1;
  // An error is held back until the answer has gone out, then thrown for Execute to log.
  AnsiString raised;
  try {
    if (CheckAccess(node, status)) {
      int32_t asc, ascq;
      image_->WriteSectors((int32_t)sector, count, data.first, status, asc, ascq);
      if (status == 0) {
        result = odDone;
      } else if (status == 7) {
        result = odProtected;
        LogMessage(AlwaysMsg, "Write Error - " + NodeText(node) + "Data protected ", status);
        // A protected disk is an ordinary result, so the error code left by the write is cleared
        // before Serve looks at it.
        SetLastError(0);
      } else {
        LogMessage(AlwaysMsg, "Write Error - " + NodeText(node) + image_->GetErrorText(), status);
        raised = "Write error  : " + image_->GetErrorText();
      }
    }
  } catch (const Exception& error) {
    raised = error.Message;
  }
  NcsFree(data.first);
  Reply(r.description, kOdWriteRsp, TransferAnswer(reference_, (uint16_t)count, result, sector), {{nullptr, 0}});
  if (!raised.empty()) throw Exception(raised);
}

void VODDRReceiver::Read(const Request& r, int node) {
  memcpy(reference_, r.block, 8);
  int32_t count = Big16(r.block + 8);
  uint32_t sector = GetBig32(r.block + 16);
  FreeRequest(r.block, r.inline_length);
  uint8_t result = odFailed;
  int32_t status = -1;
  uint8_t* data = nullptr;
  AnsiString raised;
  try {
    if (CheckAccess(node, status)) {
      void* buffer = nullptr;
      image_->ReadSectors((int32_t)sector, count, status, buffer);
      if (status == 0 && buffer) {
        result = odDone;
        // The bytes are copied because buffer is released with free, while a job's buffers come
        // from NcsAlloc. The copy goes out with the answer and is not freed here.
        data = NcsAlloc((uint32_t)count);
        memcpy(data, buffer, (size_t)count);
      } else {
        LogMessage(AlwaysMsg, "Read Error - " + NodeText(node) + image_->GetErrorText(), status);
        raised = "Stream read error";
      }
      free(buffer);
    }
  } catch (const Exception& error) {
    raised = error.Message;
  }
  // A failed read answers with count 0 and no buffer, but still names the sector.
  if (!data) count = 0;
  Reply(r.description, kOdReadRsp, TransferAnswer(reference_, (uint16_t)count, result, sector),
        {{data, (uint32_t)count}});
  if (!raised.empty()) throw Exception(raised);
}

void VODDRReceiver::Control(const Request& r, int node) {
  memcpy(reference_, r.block, 8);
  uint8_t sub = r.block[8];
  std::pair<uint8_t*, uint32_t> buffer = BufferOf(r.block, r.inline_length, 1);
  FreeRequest(r.block, r.inline_length, 1);
  // Stays -1 for an unknown sub-code, which is then answered with odFailed.
  int32_t status = -1;
  if (sub == 1) {
    if (OnNotify) OnNotify(odFormat, 0);
    if (CheckAccess(node, status)) image_->FormatUnit(status);
    LogMessage(AlwaysMsg, "Format - " + NodeText(node), status);
  } else if (sub == 7 && buffer.first) {
    // Byte 34 exists only in a buffer of at least 35 bytes; a shorter one counts as an unmount.
    bool mount = buffer.second > 34 && buffer.first[34] != 0;
    CheckAccess(node, status);
    if (!active_ && mount) status = -1;
    if (OnNotify) {
      LogMessage(AlwaysMsg, (mount ? "Look - " : "Unlook - ") + NodeText(node), status);
      OnNotify(mount ? odMounted : odUnmounted, 0);
    }
  }
  NcsFree(buffer.first);
  std::vector<uint8_t> fixed(reference_, reference_ + 8);
  fixed.push_back(status == 0 ? odDone : status == 7 ? odProtected : odFailed);
  fixed.push_back(0);
  Reply(r.description, kOdControlRsp, fixed, {{nullptr, 0}});
}

void VODDRReceiver::Ask(const Request& r, int node) {
  // An ask carries its reference at byte 12, not at 0 as the other requests do.
  memcpy(reference_, r.block + 12, 8);
  uint8_t sub = r.block[20];
  FreeRequest(r.block, r.inline_length);
  uint8_t result = odFailed;
  uint8_t* description = nullptr;
  int32_t status = -1;
  if (sub == 1) {
    int32_t last = 0, size = 0;
    uint8_t unit[kOdUnitDescription];
    // The order matters: image_ is usable only after CheckAccess, and unit is filled only when the
    // last call succeeds.
    if (CheckAccess(node, status) && image_->ReadCapacity(last, size, status) &&
        BuildUnitDescription(last, size, unit)) {
      description = NcsAlloc(kOdUnitDescription);
      memcpy(description, unit, kOdUnitDescription);
      result = odDone;
    }
    // Remembered between asks: one with another sub-code reports the state found by the last ask
    // with sub-code 1.
    offline_ = result != odDone;
    if (offline_) LogMessage(AlwaysMsg, "Ask - " + NodeText(node) + " IO Offline", status);
  }
  std::vector<uint8_t> fixed(reference_, reference_ + 8);
  fixed.insert(fixed.end(), {result, 0, (uint8_t)offline_, 0});
  Reply(r.description, kOdAskRsp, fixed,
        {{nullptr, 0}, {description, description ? (uint32_t)kOdUnitDescription : 0}});
}
