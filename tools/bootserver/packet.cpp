/*
 * Moves frames between memory and one network adapter with overlapped reads and writes. Open comes
 * first; InitReceive then cuts the receive area into slots, and InitSend ties one descriptor to
 * the send area. Receive walks the slots in ring order, posting idle ones through Post and waiting
 * for the oldest through Wait, while Send blocks until its own write has ended. A stop request is
 * noticed only inside Wait, which sends wake-up frames and sets closing_; from then on Post starts
 * no more reads.
 */
#include "packet.h"

#include <string.h>

#include <string>

#include "logadm.h"

const char* const kNamesFailedText =
    "ERROR when trying to fetch network adaptor name\rCheck if network driver is installed properly\rProgram is exiting";
const char* const kFilterFailedText =
    "ERROR when trying to set packet filter\rCheck if corect network driver is installed\rProgram is exiting";
const char* const kOpenFailedText =
    "ERROR when trying to open network adaptor\rCheck if network driver is installed properly\rProgram is exiting";

void ProgramPacketFatal::Fatal(const AnsiString& text) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  AnsiString name = path;
  size_t slash = name.find_last_of("\\/");
  if (slash != AnsiString::npos) name.erase(0, slash + 1);
  // The directory is cut off before the dot is looked for, so a dot in a folder name does not
  // count: C:\a.b\serve.exe gives the title "serve".
  size_t dot = name.rfind('.');
  if (dot != AnsiString::npos) name.erase(dot);
  MessageBoxA(nullptr, text.c_str(), name.c_str(), MB_OK | MB_ICONERROR);
  ExitProcess(1);
}

namespace {

void LogOds(const char* text) { LogMessage(SystemMsg, AnsiString("ODS: ") + text, 0); }

}  // namespace

packet_c::~packet_c() {
  // Reads still outstanding end with the adapter; their buffers stay until
  // then.
  FreeDescriptor(sender_);
  if (adapter_) {
    PacketResetAdapter(adapter_);
    Sleep(100);
    PacketCloseAdapter(adapter_);
  }
  for (Descriptor*& slot : slots_) FreeDescriptor(slot);
  for (HGLOBAL area : {receive_area_, send_area_}) {
    if (!area) continue;
    GlobalUnlock(area);
    GlobalFree(area);
  }
}

void packet_c::Open() {
  ULONG size = 0;
  PacketGetAdapterNames(nullptr, &size);
  // size counts bytes, so 100 gives 50 characters plus two zero ones, which keep the list
  // terminated.
  std::wstring names(size / sizeof(wchar_t) + 2, L'\0');
  if (!size || !PacketGetAdapterNames((PTSTR)&names[0], &size)) {
    fatal_.Fatal(kNamesFailedText);
    return;
  }
  // The names narrowed, the low byte of each character; the first is opened.
  std::string narrow;
  for (wchar_t c : names) narrow.push_back((char)(c & 0xFF));
  // c_str() ends the copy at the first zero character, leaving just the first name of the list.
  std::string first = narrow.c_str();

  receive_area_ = GlobalAlloc(GMEM_MOVEABLE, kPacketAreaSize);
  send_area_ = GlobalAlloc(GMEM_MOVEABLE, kPacketAreaSize);
  receive_ = receive_area_ ? (unsigned char*)GlobalLock(receive_area_) : nullptr;
  send_ = send_area_ ? (unsigned char*)GlobalLock(send_area_) : nullptr;
  LogSystemError(4);
  if (!receive_ || !send_) throw EAbort();

  adapter_ = PacketOpenAdapter((PCHAR)first.c_str());
  LogSystemError(2);
  // The filter is not asked of an adapter that did not open.
  if (!adapter_) {
    LogMessage(SystemMsg, "ERROR when opening network adaptor", 0);
    fatal_.Fatal(kOpenFailedText);
    return;
  }
  if (!PacketSetFilter(adapter_, NDIS_PACKET_TYPE_PROMISCUOUS)) {
    LogSystemError(3);
    LogMessage(SystemMsg, "ERROR when trying to set filter", 0);
    fatal_.Fatal(kFilterFailedText);
    return;
  }
  // Set last: after a failed filter adapter_ is still there for the destructor to close, but
  // InitReceive refuses to run.
  opened_ = true;
  LogMessage(SystemMsg, "Opening network adaptor successfully", 0);
}

packet_c::Descriptor* packet_c::NewDescriptor(unsigned char* buffer, int length) {
  // GPTR memory is zero-filled, which matters because no constructor runs here. Each failure below
  // frees what was already allocated. The buffer is borrowed from an area and not freed with the
  // descriptor.
  Descriptor* descriptor = (Descriptor*)GlobalAlloc(GPTR, sizeof(Descriptor));
  if (!descriptor) {
    LogOds("Packet32: PacketAllocateSendPacket: GlobalAlloc Failed");
    return nullptr;
  }
  descriptor->overlapped = (OVERLAPPED*)GlobalAlloc(GPTR, sizeof(OVERLAPPED));
  if (!descriptor->overlapped) {
    LogOds("Packet32: PacketAllocateSendPacket: GlobalAlloc 2 Failed");
    GlobalFree(descriptor);
    return nullptr;
  }
  // Auto-reset and unsignalled at first: a satisfied wait also clears the event.
  descriptor->overlapped->hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!descriptor->overlapped->hEvent) {
    LogOds("PacketAllocateSendPacket: CreateEvent Failed");
    GlobalFree(descriptor->overlapped);
    GlobalFree(descriptor);
    return nullptr;
  }
  descriptor->buffer = buffer;
  descriptor->length = length;
  return descriptor;
}

// Takes the pointer by reference to null it, and accepts null, so slots that were never set up can
// be passed too.
void packet_c::FreeDescriptor(Descriptor*& descriptor) {
  if (!descriptor) return;
  CloseHandle(descriptor->overlapped->hEvent);
  GlobalFree(descriptor->overlapped);
  GlobalFree(descriptor);
  descriptor = nullptr;
}

void packet_c::InitReceive() {
  // No reads are posted without an opened adapter.
  if (!opened_) throw EPacketReadError("No network adaptor for receiving");
  for (int slot = 0; slot < kPacketSlots; ++slot) {
    // Slot 3, for example, starts at byte 3 * 1564 = 4692. If a later slot fails, the earlier
    // descriptors stay in slots_ for the destructor.
    slots_[slot] = NewDescriptor(receive_ + slot * kPacketSlotSize, kPacketSlotSize);
    if (!slots_[slot]) throw EPacketReadError("Not enough memory for receiving packet " + IntToStr(slot));
  }
  for (int slot = 0; slot < kPacketSlots - 1; ++slot) Post(slot);
  next_complete_ = 0;
  next_rearm_ = kPacketSlots - 1;
}

void packet_c::InitSend() {
  if (!send_) throw EAbort();
  sender_ = NewDescriptor(send_, kPacketSlotSize);
  if (!sender_) throw EAbort();
}

// Tells whether the slot has a read outstanding afterwards. A busy slot is left alone, since its
// OVERLAPPED and buffer are still in use.
bool packet_c::Post(int slot) {
  if (closing_ || busy_[slot]) return busy_[slot];
  Descriptor* d = slots_[slot];
  d->transferred = 0;
  // The event handle lives inside the structure being cleared, so it is saved and put back.
  HANDLE event = d->overlapped->hEvent;
  memset(d->overlapped, 0, sizeof(OVERLAPPED));
  d->overlapped->hEvent = event;
  if (!ReadFile(adapter_->hFile, d->buffer, d->length, nullptr, d->overlapped) &&
      GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) {
    LogSystemError(5);
    return false;
  }
  busy_[slot] = true;
  return true;
}

int packet_c::Posted() const {
  int posted = 0;
  for (bool busy : busy_) posted += busy;
  return posted;
}

bool packet_c::Wait(int slot) {
  Descriptor* d = slots_[slot];
  for (;;) {
    // The timeout bounds how long a stop request goes unnoticed when no frames arrive.
    DWORD wait = WaitForSingleObject(d->overlapped->hEvent, 500);
    if (wait == WAIT_OBJECT_0) break;
    if (wait != WAIT_TIMEOUT) return false;
    if (stop_requested_) SendWakeUps();
  }
  // Cleared before the result is known, so a slot whose read failed can be posted again.
  busy_[slot] = false;
  if (GetOverlappedResult(adapter_->hFile, d->overlapped, &d->transferred, FALSE)) return true;
  // A frame longer than the slot is cut to it.
  if (GetLastError() == ERROR_MORE_DATA) {
    d->transferred = d->length;
    return true;
  }
  d->transferred = 0;
  return false;
}

void packet_c::SendWakeUps() {
  // Laid out as destination 40-00-7F-00-00-00, source 40-00-7E-00-00-00, a zero length field and
  // destination SAP 8.
  unsigned char frame[64] = {};
  frame[0] = 0x40;
  frame[2] = 0x7F;
  frame[6] = 0x40;
  frame[8] = 0x7E;
  frame[14] = 8;
  // Ten frames match the ten slots, as every slot may have a read waiting.
  for (int i = 0; i < 10; ++i) Send(frame, sizeof frame);
  closing_ = true;
  // Cleared so that later timeouts, while the remaining slots are drained, do not send the frames
  // again.
  stop_requested_ = false;
}

bool packet_c::Receive(unsigned char*& data, int& length) {
  // Posts the idle slots from next_rearm_ up to next_complete_. The first call posts slot 9 and
  // delivers slot 0; the second posts slot 0 again and delivers slot 1. The delayed repost keeps
  // the caller's data untouched between calls. A slot that could not be posted stays in this range
  // and is retried.
  for (int slot = next_rearm_; slot != next_complete_; slot = (slot + 1) % kPacketSlots)
    if (!busy_[slot]) Post(slot);
  int slot = next_complete_;
  bool delivered = false;
  if (busy_[slot]) {
    Wait(slot);
    next_rearm_ = (next_rearm_ + 1) % kPacketSlots;
    data = slots_[slot]->buffer;
    length = (int)slots_[slot]->transferred;
    delivered = true;
  }
  next_complete_ = (next_complete_ + 1) % kPacketSlots;
  // Once closing, the other outstanding reads are waited for here, so their buffers are no longer
  // being filled when the caller stops.
  if (closing_)
    for (int other = 0; other < kPacketSlots; ++other)
      if (busy_[other]) Wait(other);
  return delivered;
}

bool packet_c::Send(const void* data, int length) {
  if (!sender_ || length < 0) return false;
  // Longer frames are cut to 1564 bytes, the length the send descriptor was made for.
  if (length > kPacketSlotSize) length = kPacketSlotSize;
  memcpy(sender_->buffer, data, length);
  HANDLE event = sender_->overlapped->hEvent;
  memset(sender_->overlapped, 0, sizeof(OVERLAPPED));
  sender_->overlapped->hEvent = event;
  // A write that completes at once skips the wait below and can leave the event signalled, so it
  // is cleared before the next one.
  ResetEvent(event);
  bool sent = WriteFile(adapter_->hFile, sender_->buffer, length, nullptr, sender_->overlapped) != 0;
  if (!sent && GetLastError() == ERROR_IO_PENDING) {
    WaitForSingleObject(event, INFINITE);
    sent = true;
  }
  if (sent) sent = GetOverlappedResult(adapter_->hFile, sender_->overlapped, &sender_->transferred, FALSE) != 0;
  if (!sent) LogMessage(SystemMsg, "ERROR when sending", 0);
  return sent;
}
