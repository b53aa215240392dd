/*
 * Names LLC frames for the log and carries them from the builders to the adapter through a ring of
 * fixed slots. The builders differ in how they split a frame, how much room they wait for and what
 * they count; they all end in Put, which fills the write slot under the LLC lock and signals the
 * semaphore. The send thread takes the slots in the same order without that lock and frees each
 * one after sending. The filled flag is what passes a slot from one side to the other.
 */
#include "llcframe.h"

#include <string.h>

#include "logadm.h"

int FrameCode(const uint8_t* frame, int length, bool sent) {
  if (length < kFrameHeaderSize + 1) return 0;
  bool response = frame[15] & 1;
  uint8_t control = frame[16];
  int code;
  bool pf;
  if (control == 0x37) {  // the vendor IfxReq: its bit 4 is no P bit
    code = control;
    pf = false;
  } else if ((control & 3) == 3) {  // U frame
    code = control & ~0x10;
    pf = control & 0x10;
  } else {
    code = (control & 1) || sent ? control : 0;  // a received I frame counts as 0
    pf = length > kFrameHeaderSize + 1 && (frame[17] & 1);
  }
  return code | (pf ? 0x100 : 0) | (response ? 0x1000 : 0);
}

AnsiString FrameName(int code) {
  struct Name {
    int control;
    const char* names[4];  // command P=0, P=1, response F=0, F=1
  } static const names[] = {
      {0x00, {"ICmd    ", "ICmdP   ", "IRsp    ", "IRspF   "}},
      {0x01, {"RRCmd   ", "RRCmdP  ", "RRRsp   ", "RRRspF  "}},
      {0x05, {"RNRCmd  ", "RNRCmdP ", "RNRRsp  ", "RNRRspF "}},
      {0x09, {"REJCmd  ", "REJCmdP ", "REJRsp  ", "REJRspF "}},
      {0x03, {"UI      ", nullptr, nullptr, nullptr}},
      {0x43, {"DISCCmd ", "DISCCmdP", nullptr, nullptr}},
      {0x6F, {"SABMECmd", "SABMECdP", nullptr, nullptr}},
      {0xAF, {"XIDCmd  ", "XIDCmdP ", "XIDRsp  ", "XIDRspF "}},
      {0xE3, {"TESTCmd ", "TESTCmdP", "TESTRsp ", "TESTRspF"}},
      {0x0F, {nullptr, nullptr, "DMRsp   ", "DMRspF  "}},
      {0x63, {nullptr, nullptr, "UARsp   ", "UARspF  "}},
      {0x87, {nullptr, nullptr, "FRMRRsp ", "FRMRRspF"}},
      {0x37, {"IfxReqCd", nullptr, nullptr, nullptr}},
      {0x39, {"IfxRdyCd", nullptr, nullptr, nullptr}},
  };
  int control = code & 0xFF;
  int column = ((code & 0x1000) ? 2 : 0) + ((code & 0x100) ? 1 : 0);
  for (const Name& n : names)
    if (n.control == control && n.names[column]) return n.names[column];
  return (control & 1) ? "STRANGE " : "I       ";
}

TxRing::TxRing(CRITICAL_SECTION* lock, HANDLE tx, LLCStatistics* stats) : lock_(lock), tx_(tx), stats_(stats) {
  area_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTxSlots * kTxSlotSize);
  block_ = area_ ? (uint8_t*)GlobalLock(area_) : nullptr;
  if (!block_) throw EAbort();
  for (int i = 0; i < kTxSlots; ++i) {
    slots_[i].buffer = block_ + i * kTxSlotSize;
    slots_[i].filled = false;
    slots_[i].length = 0;
  }
}

TxRing::~TxRing() {
  GlobalUnlock(area_);
  GlobalFree(area_);
}

int TxRing::FreeSlots() const {
  int free = 0;
  for (const Slot& s : slots_) free += !s.filled;
  return free;
}

bool TxRing::Build(const FrameHeader& header, bool response, uint8_t control, const uint8_t* rest,
                   int rest_length) {
  if (Put(header, response, control, Part{rest, rest_length}, Part{nullptr, 0}, Part{nullptr, 0}, 1,
          kCountLength))
    return true;
  // This copy serves the log alone: FrameCode needs the control byte and, for an S frame, the P/F
  // bit in the byte after it.
  uint8_t frame[18] = {};
  memcpy(frame, &header, sizeof header);
  frame[15] |= response ? 1 : 0;
  frame[16] = control;
  frame[17] = rest_length > 0 ? rest[0] : 0;
  LogMessage(SystemMsg, "SendFail 1", FrameCode(frame, sizeof frame));
  return false;
}

bool TxRing::BuildUI(const FrameHeader& header, const uint8_t* head, int head_length, const uint8_t* data,
                     int data_length) {
  return Put(header, false, 0x03, Part{head, head_length}, Part{data, data_length}, Part{nullptr, 0}, 1,
             kCountQueued);
}

bool TxRing::BuildData(const FrameHeader& header, bool response, const uint8_t control[2], const uint8_t* info,
                       int info_length) {
  return Put(header, response, control[0], Part{control + 1, 1}, Part{info, info_length}, Part{nullptr, 0},
             kTxSlots - 10, kCountQueued);
}

bool TxRing::BuildI(const FrameHeader& header, bool response, const uint8_t control[2], const uint8_t* head,
                    int head_length, const uint8_t* data, int data_length, bool resend) {
  return Put(header, response, control[0], Part{control + 1, 1}, Part{head, head_length}, Part{data, data_length},
             1, resend ? kCountNone : kCountQueued);
}

bool TxRing::WaitForRoom(int min_free) {
  // Leaving gives up one hold of the lock, so a caller that holds it twice keeps it through the
  // sleep. Otherwise links and slots may have changed by the return, and the caller has to check
  // them again.
  for (int step = 0; slots_[write_].filled || FreeSlots() < min_free; ++step) {
    if (step >= wait_steps) return false;
    LeaveCriticalSection(lock_);
    Sleep(8);
    EnterCriticalSection(lock_);
  }
  return true;
}

bool TxRing::Put(const FrameHeader& header, bool response, uint8_t control, Part first, Part second, Part third,
                 int min_free, Counting counting) {
  if (first.length < 0 || second.length < 0 || third.length < 0 ||
      17 + first.length + second.length + third.length > kTxSlotSize)
    return false;
  EnterCriticalSection(lock_);
  if (!WaitForRoom(min_free)) {
    LeaveCriticalSection(lock_);
    return false;
  }
  Slot& slot = slots_[write_];
  memcpy(slot.buffer, &header, sizeof header);
  if (response) slot.buffer[15] |= 1;
  int rest = first.length + second.length + third.length;
  // The length field covers DSAP, SSAP, control byte and rest, but not the padding. An RR has a
  // rest of 1, so the field is 4 and 18 bytes are padded to 64.
  int length = rest + 3;
  slot.buffer[12] = (uint8_t)(length >> 8);
  slot.buffer[13] = (uint8_t)length;
  slot.buffer[16] = control;
  if (first.length) memcpy(slot.buffer + 17, first.data, first.length);
  if (second.length) memcpy(slot.buffer + 17 + first.length, second.data, second.length);
  if (third.length) memcpy(slot.buffer + 17 + first.length + second.length, third.data, third.length);
  int send = 17 + rest;
  if (send < kMinFrame) {
    // The slot still has bytes of an earlier frame, which would otherwise go out as padding.
    memset(slot.buffer + send, 0, kMinFrame - send);
    send = kMinFrame;
  }
  slot.length = (uint16_t)send;
  if (stats_) {
    if (counting == kCountLength) {
      stats_->counter[2] += length;
    } else if (counting == kCountQueued) {
      int info = control == 0x03 ? rest : rest - 1;  // an I frame's second control byte is no information
      stats_->counter[1] += info;
      ++stats_->counter[3];
    }
  }
  // Set after the contents and before the semaphore, because the send thread uses up a signal even
  // when it finds the slot not filled.
  slot.filled = true;
  write_ = (write_ + 1) % kTxSlots;
  LeaveCriticalSection(lock_);
  ReleaseSemaphore(tx_, 1, nullptr);
  return true;
}

llcSndEng::llcSndEng(packet_c& packet, TxRing& ring, HANDLE tx, LLCStatistics* stats)
    : packet_(packet), ring_(ring), tx_(tx), stats_(stats) {
  packet_.InitSend();
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) throw EAbort();
  SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
  ResumeThread(thread_);
}

llcSndEng::~llcSndEng() {
  Terminate();
  CloseHandle(stop_);
}

// A second call finds no thread and returns. The wait has no limit, so the send thread must not
// call this itself.
void llcSndEng::Terminate() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

DWORD WINAPI llcSndEng::Run(LPVOID self) {
  try {
    ((llcSndEng*)self)->Loop();
  } catch (const ELLCError&) {
    ((llcSndEng*)self)->failed_ = true;
  }
  return 0;
}

void llcSndEng::Loop() {
  LogMessage(SystemMsg, "Starting send thread", 0);
  HANDLE waits[2] = {stop_, tx_};
  // The stop event stands first in the array, so it wins when both are signalled, and frames still
  // in the ring stay unsent.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    TxRing::Slot& slot = ring_.At(read_);
    if (!slot.filled) continue;
    int code = FrameCode(slot.buffer, slot.length, true);
    LogMessage(LLCMsgTypes, FrameName(code) + "!", code);
    if (!packet_.Send(slot.buffer, slot.length)) {
      LogMessage(MsgDump, "ERROR Sending Packet=NIL", 0);
      throw ELLCError("LLCError: Sending Packet=NIL");
    }
    if (stats_) ++stats_->counter[9];
    // A builder may overwrite the slot from here on, so it is freed only after Send has returned.
    slot.filled = false;
    read_ = (read_ + 1) % kTxSlots;
  }
}
