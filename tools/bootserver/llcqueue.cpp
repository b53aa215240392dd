/*
 * Hands work between threads through two lists, one of handler calls and one of station
 * indications. A post fills a heap message, appends it under the list's lock and only then
 * releases the list's semaphore; the waiting side takes a count first, then one message, and
 * deletes it after use. Create must have succeeded before anything is posted or waited for. The
 * lists are destroyed after the handles and locks, so no thread may still be using the object by
 * then.
 */
#include "llcqueue.h"

#include "logadm.h"

static_assert(sizeof(void*) != 4 || sizeof(LlcMessage) == 28, "the queued message is 28 bytes");

MsgList::~MsgList() {
  int32_t kind;
  void* message;
  while (Take(kind, message)) delete (LlcMessage*)message;
}

void MsgList::Append(int32_t kind, void* message) {
  Node* node = new Node{kind, message, nullptr};
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  ++count_;
}

bool MsgList::Take(int32_t& kind, void*& message) {
  Node* node = head_;
  if (!node) return false;
  head_ = node->next;
  if (!head_) tail_ = nullptr;
  --count_;
  kind = node->kind;
  message = node->message;
  delete node;
  return true;
}

bool llcQueues::Create() {
  InitializeCriticalSection(&calls_lock_);
  InitializeCriticalSection(&indications_lock_);
  // Set as soon as both locks exist, whatever becomes of the semaphores, so that the destructor
  // deletes them after a failed start but leaves them alone when Create never ran.
  created_ = true;
  wait_event_ = CreateSemaphoreA(nullptr, 0, 10000, "LLCMessageWaitEvent");
  tx_ = CreateSemaphoreA(nullptr, 0, 10000, "LLCTxSemafore");
  message_ = CreateSemaphoreA(nullptr, 0, 10000, "LLCMessageSemafore");
  return wait_event_ && tx_ && message_;
}

llcQueues::~llcQueues() {
  for (HANDLE h : {wait_event_, tx_, message_})
    if (h) CloseHandle(h);
  if (created_) {
    DeleteCriticalSection(&calls_lock_);
    DeleteCriticalSection(&indications_lock_);
  }
}

void llcQueues::PostHandlerCall(LlcHandler function, uint8_t code, void* address, void* data, int32_t count,
                                int32_t offset) {
  LlcMessage* message = new LlcMessage{kHandlerCall, function, code, address, data, offset, count};
  EnterCriticalSection(&calls_lock_);
  calls_.Append(kHandlerCall, message);
  LeaveCriticalSection(&calls_lock_);
  if (!ReleaseSemaphore(wait_event_, 1, nullptr)) LogMessage(SystemMsg, "ReleaseSemaphore error", 0);
}

void llcQueues::PostIndication(int32_t kind, const StationIndication& payload) {
  LlcMessage* message = new LlcMessage{kind, nullptr, 0, nullptr, nullptr, 0, 0};
  switch (kind) {
    case kIpbCfm:
      message->code = payload.ipb_index;
      // Both bytes share one integer, the first one lowest: 0x34 and 0x12 travel as 0x1234, and
      // WaitIndication splits them again.
      message->value1 = payload.reserved[0] | (payload.reserved[1] << 8);
      break;
    case kEnableCfm:
      message->code = payload.result;
      break;
    case kRegCfm:
      message->code = payload.result;
      message->value1 = payload.max_size;
      message->value2 = payload.sap;
      break;
  }
  EnterCriticalSection(&indications_lock_);
  indications_.Append(kind, message);
  LeaveCriticalSection(&indications_lock_);
  LogMessage(NcsLlcMsg, "            NCS Message added", kind);
  if (!ReleaseSemaphore(message_, 1, nullptr)) LogMessage(SystemMsg, "ReleaseSemaphore error", 0);
}

namespace {

// Waits for the semaphore, then takes one message under the list's lock.
bool WaitAndTake(HANDLE semaphore, CRITICAL_SECTION* lock, MsgList& list, int32_t& kind, void*& message,
                 DWORD ms = INFINITE) {
  if (WaitForSingleObject(semaphore, ms) != WAIT_OBJECT_0) return false;
  EnterCriticalSection(lock);
  // The list can be empty after a wake, because Stop releases a count without a message; the
  // answer is then false.
  bool got = list.Take(kind, message);
  LeaveCriticalSection(lock);
  return got;
}

}  // namespace

int32_t llcQueues::WaitIndication(StationIndication& payload, DWORD ms) {
  int32_t kind = 0;
  void* taken = nullptr;
  if (!WaitAndTake(message_, &indications_lock_, indications_, kind, taken, ms)) return 0;
  LlcMessage* message = (LlcMessage*)taken;
  // Cleared first, so that fields the kind does not use keep nothing from the caller's previous
  // indication.
  payload = StationIndication();
  switch (kind) {
    case kIpbCfm:
      payload.ipb_index = message->code;
      payload.reserved[0] = (uint8_t)message->value1;
      payload.reserved[1] = (uint8_t)(message->value1 >> 8);
      break;
    case kEnableCfm:
      payload.result = message->code;
      break;
    case kRegCfm:
      payload.result = message->code;
      payload.max_size = message->value1;
      payload.sap = (uint8_t)message->value2;
      break;
  }
  delete message;
  return kind;
}

bool llcQueues::RunOne() {
  if (stop_) return false;
  int32_t kind = 0;
  void* taken = nullptr;
  if (WaitAndTake(wait_event_, &calls_lock_, calls_, kind, taken)) {
    LlcMessage* message = (LlcMessage*)taken;
    // The list's lock is no longer held here, so a slow handler does not hold up the threads that
    // post.
    if (kind == kHandlerCall && message->function)
      message->function(message->code, message->address, message->data, message->value1, message->value2);
    delete message;
  }
  return !stop_;
}

void llcQueues::RunManager() {
  LogMessage(SystemMsg, "Starting llcManager thread", 0);
  while (RunOne()) {
  }
}

void llcQueues::Stop() {
  // Set before the wake, so that the manager sees it once roused. One call already queued may
  // still run in that turn; the others are freed with the list.
  stop_ = true;
  ReleaseSemaphore(wait_event_, 1, nullptr);
}
