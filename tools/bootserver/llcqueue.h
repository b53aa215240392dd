// The LLC's queues: the FIFO list, the handler calls the manager thread runs
// one at a time, and the station indications the station user waits for,
// each list behind its own lock and signalled by a named semaphore.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

// A singly linked FIFO of (kind, message). It does no locking; destroying it
// frees every message still in it.
class MsgList {
 public:
  MsgList() {}
  ~MsgList();
  MsgList(const MsgList&) = delete;
  MsgList& operator=(const MsgList&) = delete;
  void Append(int32_t kind, void* message);
  bool Take(int32_t& kind, void*& message);
  int Count() const { return count_; }

 private:
  struct Node {
    int32_t kind;
    void* message;
    Node* next;
  };
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

// A SAP user's indication handler.
typedef void (*LlcHandler)(uint8_t code, void* address, void* data, int32_t offset, int32_t count);

enum { kHandlerCall = 3, kIpbCfm = 4, kEnableCfm = 5, kRegCfm = 6, kDisablCfm = 7 };

// A queued message: a handler call or a station indication's payload.
#pragma pack(push, 4)
struct LlcMessage {
  int32_t kind;
  LlcHandler function;
  uint8_t code;
  void* address;
  void* data;
  int32_t value1;
  int32_t value2;
};
#pragma pack(pop)

// What a station indication carries out, by kind.
struct StationIndication {
  uint8_t ipb_index = 0;     // kind 4
  uint8_t reserved[2] = {};  // kind 4
  uint8_t result = 0;        // kinds 5 and 6
  int32_t max_size = 0;      // kind 6
  uint8_t sap = 0;           // kind 6
};

class llcQueues {
 public:
  // Creates the three semaphores; false (the start is aborted) when one
  // cannot be had.
  bool Create();
  ~llcQueues();

  void PostHandlerCall(LlcHandler function, uint8_t code, void* address, void* data, int32_t count,
                       int32_t offset);
  // payload: kind 4 ipb index and two reserved bytes, kind 5 result,
  // kind 6 maximum size and result, kind 7 nothing.
  void PostIndication(int32_t kind, const StationIndication& payload);
  // Waits (without limit by default); the kind, or 0 when the list was
  // empty or none came in ms.
  int32_t WaitIndication(StationIndication& payload, DWORD ms = INFINITE);
  // One turn of the manager thread: waits for a handler call and runs it.
  // false once the stop flag is set.
  bool RunOne();
  // The manager thread's loop; returns after the stop flag.
  void RunManager();
  // Sets the stop flag and wakes the manager.
  void Stop();
  bool Stopping() const { return stop_; }

  HANDLE tx_semaphore() const { return tx_; }

 private:
  CRITICAL_SECTION calls_lock_;
  CRITICAL_SECTION indications_lock_;
  bool created_ = false;
  MsgList calls_;
  MsgList indications_;
  HANDLE wait_event_ = nullptr;  // "LLCMessageWaitEvent"
  HANDLE tx_ = nullptr;          // "LLCTxSemafore"
  HANDLE message_ = nullptr;     // "LLCMessageSemafore"
  std::atomic<bool> stop_{false};
};
