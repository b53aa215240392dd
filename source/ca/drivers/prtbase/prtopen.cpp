// TAsyncOpenChannel: both opens around a driver's connect step, the abort
// event the worker looks at between its steps, and the end of an open.
#include "prtopen.h"

TAsyncOpenChannel::TAsyncOpenChannel() : SystemError(0), abortEvent(0), workerThread(0) {}

TAsyncOpenChannel::~TAsyncOpenChannel() {
  // The driver's destructor has stopped the open; this only ends a worker
  // that outlived the wait.
  EndWorker();
  if (abortEvent) CloseHandle(abortEvent);
}

DWORD WINAPI TAsyncOpenChannel::Worker(void* parameter) {
  TAsyncOpenChannel* channel = static_cast<TAsyncOpenChannel*>(parameter);
  channel->FinishOpen(channel->Connect());
  return 0;
}

int TAsyncOpenChannel::BeginOpen(const char* text) {
  if (State == PRT_OPENING) {
    LastError = PRT_ERR_PENDING;
    return 0;
  }
  if (State == PRT_OPEN) {
    LastError = PRT_ERR_NOT_CLOSED;
    return 0;
  }
  // The worker of an earlier, aborted open must be gone before its abort
  // event and the driver's fields serve a new one.
  if (workerThread) {
    if (WaitForSingleObject(workerThread, kPrtWorkerWait) == WAIT_TIMEOUT) {
      LastError = PRT_ERR_PENDING;
      return 0;
    }
    CloseHandle(workerThread);
    workerThread = 0;
  }
  if (!PrepareOpen(text)) return 0;
  LastError = 0;
  State = PRT_OPENING;
  return 1;
}

int TAsyncOpenChannel::Open(const char* text) {
  if (!BeginOpen(text)) return 0;
  HCURSOR before = SetCursor(LoadCursor(0, IDC_WAIT));
  FinishOpen(Connect());
  SetCursor(before);
  return State == PRT_OPEN ? 1 : 0;
}

int TAsyncOpenChannel::OpenAsynchronous(const char* text) {
  if (!BeginOpen(text)) return 0;
  TLockGuard lock(openLock);
  if (abortEvent)
    ResetEvent(abortEvent);
  else
    abortEvent = CreateEventA(0, FALSE, FALSE, 0);
  if (!abortEvent) {
    SystemError = GetLastError();
    LastError = PRT_ERR_SYSTEM;
    // Left in the opening state the channel could be neither opened nor closed.
    State = PRT_CLOSED;
    return 0;
  }
  DWORD id;
  workerThread = CreateThread(0, 0, Worker, this, 0, &id);
  if (!workerThread) {
    SystemError = GetLastError();
    LastError = PRT_ERR_THREAD;
    CloseHandle(abortEvent);
    abortEvent = 0;
    State = PRT_CLOSED;
    return 0;
  }
  return 1;
}

int TAsyncOpenChannel::AbortOpen(int value) {
  TLockGuard lock(openLock);
  if (State != PRT_OPENING) {
    LastError = PRT_ERR_NOT_OPENING;
    return 0;
  }
  if (value) {
    if (abortEvent) SetEvent(abortEvent);
    lock.Unlock();
    return Close(value);
  }
  if (!abortEvent) {
    LastError = PRT_ERR_NOT_OPENING;
    return 0;
  }
  if (!SetEvent(abortEvent)) {
    SystemError = GetLastError();
    LastError = PRT_ERR_SYSTEM;
    return 0;
  }
  LastError = 0;
  return 1;
}

// The event is closed here, so that an abort is reported once.
bool TAsyncOpenChannel::CheckAbort() {
  TLockGuard lock(openLock);
  if (!abortEvent || WaitForSingleObject(abortEvent, 0) != WAIT_OBJECT_0) return false;
  CloseHandle(abortEvent);
  abortEvent = 0;
  State = PRT_CLOSED;
  lock.Unlock();
  PostEvent(PE_OPEN_ABORTED);
  return true;
}

void TAsyncOpenChannel::FinishOpen(int result) {
  if (result < 0) return;  // the abort has been reported
  TLockGuard lock(openLock);
  // An abort that came after the worker's last look still wins, so that an
  // AbortOpen that returned 1 is always followed by OPEN_ABORTED.
  if (abortEvent && WaitForSingleObject(abortEvent, 0) == WAIT_OBJECT_0) {
    CloseHandle(abortEvent);
    abortEvent = 0;
    State = PRT_CLOSED;
    DropOpen();
    lock.Unlock();
    PostEvent(PE_OPEN_ABORTED);
    return;
  }
  if (result > 0 && !ConfirmOpen()) result = 0;
  State = result > 0 ? PRT_OPEN : PRT_CLOSED;
  bool asynchronous = abortEvent != 0;
  if (abortEvent) CloseHandle(abortEvent);
  abortEvent = 0;
  lock.Unlock();
  if (asynchronous) PostEvent(State == PRT_OPEN ? PE_OPEN_SUCCEEDED : PE_OPEN_FAILED);
}

bool TAsyncOpenChannel::AbortForClose(int* force, bool connected) {
  TLockGuard lock(openLock);
  if (State != PRT_OPENING || (*force && connected)) return true;
  if (!abortEvent) {
    LastError = PRT_ERR_BEING_OPENED;
    return false;
  }
  if (!SetEvent(abortEvent)) *force = 1;
  return true;
}

void TAsyncOpenChannel::StopOpen() {
  {
    TLockGuard lock(openLock);
    if (abortEvent) SetEvent(abortEvent);
    if (State == PRT_OPENING) InterruptOpen();
  }
  EndWorker();
  TLockGuard lock(openLock);
  if (abortEvent) CloseHandle(abortEvent);
  abortEvent = 0;
}

bool TAsyncOpenChannel::WaitForWorker(DWORD timeout) {
  return !workerThread || WaitForSingleObject(workerThread, timeout) == WAIT_OBJECT_0;
}

void TAsyncOpenChannel::EndWorker() {
  if (!workerThread) return;
  if (WaitForSingleObject(workerThread, kPrtWorkerStop) == WAIT_TIMEOUT) TerminateThread(workerThread, 0);
  CloseHandle(workerThread);
  workerThread = 0;
}
