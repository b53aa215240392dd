// NCS job signals: a signal (a head and up to 127 buffers) carried as one
// NCS message per piece between the nodes' port 127; sending, per-node
// reassembly, and delivery to the registered signal receivers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ncs.h"

const int kSignalHead = 26;
const int kSignalReceivers = 20;
const int kSignalBuffers = 127;
const uint8_t kSignalTag = 85;

enum { kSigStart = 1, kSigCont = 2, kSigEnd = 3, kSigCompl = 4 };

// The 26-byte head in host order.
struct NcsSignalHead {
  uint32_t reserved;
  uint32_t destination_instance;
  uint16_t destination_region;
  uint16_t destination_local;
  uint32_t source_instance;
  uint16_t source_region;
  uint16_t source_local;
  uint32_t identity;
  uint8_t buffers;
  uint8_t extra;
};
void PutSignalHead(uint8_t* wire, const NcsSignalHead& head);
NcsSignalHead GetSignalHead(const uint8_t* wire);

// How the signals reach the send path.
class NcsSignalSender {
 public:
  virtual ~NcsSignalSender() {}
  // One piece to port 127 of the node; NCS_Send's result and buffer rule.
  virtual uint8_t SendPiece(uint8_t node, uint8_t kind, uint8_t number, uint32_t length, uint8_t*& data) = 0;
};

class NcsSignals {
 public:
  explicit NcsSignals(NcsSignalSender& sender);
  ~NcsSignals();
  NcsSignals(const NcsSignals&) = delete;
  NcsSignals& operator=(const NcsSignals&) = delete;

  // The buffers named in the block are NCS's from the call on.
  uint8_t Send(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description);
  bool Register(SPSignReceiver* receiver, uint32_t key);
  void Unregister(SPSignReceiver* receiver);
  // A piece from the node; the data is the signals' from the call on.
  void Receive(uint8_t node, uint8_t kind, uint8_t number, uint8_t* data, uint32_t length);
  // Every unfinished signal freed.
  void Clear();

 private:
  struct Slot {
    uint8_t* head;  // the head piece, null when none is pending
    uint32_t head_length;
    int expected;
    uint8_t* buffer[kSignalBuffers + 1];
    uint32_t length[kSignalBuffers + 1];
  };
  void Dispose(Slot& slot);
  void Deliver(Slot& slot);

  NcsSignalSender& sender_;
  CRITICAL_SECTION lock_;  // the receiver table
  struct {
    uint32_t key;
    SPSignReceiver* receiver;
  } receivers_[kSignalReceivers + 1] = {};
  Slot* slots_;
};
