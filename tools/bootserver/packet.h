// The boot server's only road to the network adapter: the first adapter of
// packet32.dll in promiscuous mode, a ring of ten overlapped reads and one
// send buffer (unit packet).
#pragma once

#include <windows.h>

#include <atomic>

#include "packet32.h"
#include "sysabort.h"

const int kPacketSlots = 10;
const int kPacketSlotSize = 1564;
const int kPacketAreaSize = kPacketSlots * kPacketSlotSize;

// A receive slot that could not be set up.
class EPacketReadError : public Exception {
 public:
  explicit EPacketReadError(const AnsiString& message) : Exception(message) {}
};

// Where a failed start ends. The program's shows an error box titled with
// its name and ends the process with exit code 1; it does not return.
class PacketFatal {
 public:
  virtual ~PacketFatal() {}
  virtual void Fatal(const AnsiString& text) = 0;
};

class ProgramPacketFatal : public PacketFatal {
 public:
  void Fatal(const AnsiString& text) override;
};

// The start-up failures' box texts.
extern const char* const kNamesFailedText;
extern const char* const kFilterFailedText;
extern const char* const kOpenFailedText;

class packet_c {
 public:
  explicit packet_c(PacketFatal& fatal) : fatal_(fatal) {}
  ~packet_c();

  // On the LLC manager's thread before the others start. A failure ends in
  // the fatal box; EAbort when the areas cannot be had.
  void Open();
  // The LLC receive thread's: nine reads posted, slot 9 idle.
  void InitReceive();
  // The LLC send thread's.
  void InitSend();
  // The next frame: a pointer into the slot, valid until the next call.
  bool Receive(unsigned char*& data, int& length);
  bool Send(const void* data, int length);
  // From the shutdown procedure: within 500 ms the receive wait sends the
  // wake-up frames and closes.
  void RequestStop() { stop_requested_ = true; }
  bool Closing() const { return closing_; }
  // Reads now outstanding.
  int Posted() const;

 private:
  struct Descriptor {
    unsigned char* buffer = nullptr;
    int length = 0;
    DWORD transferred = 0;
    OVERLAPPED* overlapped = nullptr;
  };
  Descriptor* NewDescriptor(unsigned char* buffer, int length);
  void FreeDescriptor(Descriptor*& descriptor);
  bool Post(int slot);
  // Waits for the slot's read; false when it failed.
  bool Wait(int slot);
  void SendWakeUps();

  PacketFatal& fatal_;
  LPADAPTER adapter_ = nullptr;
  bool opened_ = false;  // the filter too was set
  HGLOBAL receive_area_ = nullptr, send_area_ = nullptr;
  unsigned char* receive_ = nullptr;
  unsigned char* send_ = nullptr;
  Descriptor* slots_[kPacketSlots] = {};
  Descriptor* sender_ = nullptr;
  bool busy_[kPacketSlots] = {};
  int next_complete_ = 0;
  int next_rearm_ = 0;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> closing_{false};
};
