// A channel's worker thread: start, the message loop with the clients'
// requests, stop, and the channel lock it shares with client threads.
#include "worker.h"

#include "mmlint.h"

bool TWorker::Start(bool asynchronous) {
  lockFree = CreateEventA(0, FALSE, FALSE, 0);
  doneEvent = CreateEventA(0, FALSE, FALSE, 0);
  this->asynchronous = asynchronous;
  if (lockFree && doneEvent && channel->waitDoneEvent) {
    DWORD started = 0;
    thread = CreateThread(0, 0, Main, this, 0, &started);
    if (thread) {
      id = started;
      channel->serveThread = started;
    }
  }
  if (!thread) {
    channel->lastError = MMLERR_THREAD_CREATE;
    return false;
  }
  if (channel->Wait(doneEvent, 60000, 1) != WAIT_OBJECT_0) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return false;
  }
  return true;
}

DWORD WINAPI TWorker::Main(void* parameter) {
  static_cast<TWorker*>(parameter)->Body();
  return 0;
}

void TWorker::Body() {
  id = GetCurrentThreadId();
  channel->serveThread = id;
  MSG message;
  // The thread's queue exists before anyone posts to it.
  PeekMessageA(&message, 0, WM_USER, WM_USER, PM_NOREMOVE);
  bool opened = channel->Open(asynchronous);
  if (!opened && asynchronous) {
    int severity = 0;
    char text[256] = "";
    if (CAError(channel->Handle(), &severity, text, 255) == COMMERR_NOT_IMPLEMENTED) channel->Open(false);
  }
  if (!SetEvent(doneEvent)) {
    channel->lastError = MMLERR_SETEVENT;
    return;
  }
  while (GetMessageA(&message, 0, 0, 0) > 0) {
    if (!message.hwnd && message.message == WM_USER) {
      if (message.wParam == 0) break;
      TThreadParm* request = (TThreadParm*)message.lParam;
      // Requests run under the lock too, apart from the client's short
      // operations of other threads.
      Acquire(INFINITE, false);
      ++holds;
      channel->ExecuteRequest(request);
      --holds;
      Release();
      if (request->event) SetEvent(request->event);
      request->Release();
      continue;
    }
    if (!Acquire(2000, false)) continue;
    ++holds;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    // A message for a window of the layers below (the driver's socket
    // notifications) may announce data: it is read now, not at the next
    // tick of the poll timer.
    if (message.hwnd && message.hwnd != channel->ownWindow && channel->WindowBound()) channel->Poll();
    --holds;
    Release();
  }
  // Requests nobody will run: their posters have given up or will time out.
  while (PeekMessageA(&message, 0, WM_USER, WM_USER, PM_REMOVE))
    if (!message.hwnd && message.wParam) ((TThreadParm*)message.lParam)->Release();
  channel->Close();

  TLockGuard guard(MmlListLock());
  ended = true;
  bool selfDelete = abandoned;
  guard.Unlock();
  if (!selfDelete) {
    if (!SetEvent(doneEvent)) channel->lastError = MMLERR_SETEVENT;
    return;
  }
  // Nobody waits for this channel any more: it goes with its worker.
  TChannel::Destroy(channel);
}

bool TWorker::Post(TThreadParm* request) {
  return PostThreadMessageA(id, WM_USER, (WPARAM)request->kind, (LPARAM)request) != 0;
}

bool TWorker::Stop(bool fromOwnThread) {
  if (fromOwnThread) {
    // Stopped from one of its own notifications: the loop ends once that
    // returns, and the thread deletes the channel.
    {
      TLockGuard guard(MmlListLock());
      abandoned = true;
    }
    PostThreadMessageA(id, WM_USER, 0, 0);
    return false;
  }
  bool confirmed = false;
  if (!PostThreadMessageA(id, WM_USER, 0, 0)) {
    channel->lastError = MMLERR_THREAD_SYNC;
    confirmed = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  } else {
    DWORD result = channel->Wait(doneEvent, 60000, 1);
    if (result == WAIT_FAILED) channel->lastError = MMLERR_THREAD_SYNC;
    confirmed = result == WAIT_OBJECT_0;
  }
  if (confirmed) return true;
  // The thread may still use the channel: it deletes it when it ends.
  TLockGuard guard(MmlListLock());
  if (!ended) abandoned = true;
  return ended;
}

bool TWorker::Lock(bool fromOwnThread) {
  if (fromOwnThread) {
    // The worker's own thread holds it already, or takes it at once.
    if (!Acquire(2000, false)) return false;
    ++holds;
    return true;
  }
  return Acquire(2000, true);
}

void TWorker::Unlock(bool fromOwnThread) {
  if (fromOwnThread) --holds;
  Release();
}

bool TWorker::Acquire(DWORD milliseconds, bool channelWait) {
  if (TryEnterCriticalSection(&lock)) return true;
  if (milliseconds == INFINITE && !channelWait) {
    EnterCriticalSection(&lock);
    return true;
  }
  // Counted before the next try: a release after a failed try sees the
  // waiter and sets the event.
  InterlockedIncrement(&lockWaiters);
  DWORD start = GetTickCount();
  bool held = false;
  for (;;) {
    if (TryEnterCriticalSection(&lock)) {
      held = true;
      break;
    }
    DWORD spent = GetTickCount() - start;
    if (milliseconds != INFINITE && spent >= milliseconds) break;
    DWORD left = milliseconds == INFINITE ? INFINITE : milliseconds - spent;
    DWORD result = channelWait ? channel->Wait(lockFree, left, 1) : WaitForSingleObject(lockFree, left);
    if (result == WAIT_FAILED) break;
  }
  InterlockedDecrement(&lockWaiters);
  return held;
}

void TWorker::Release() {
  LeaveCriticalSection(&lock);
  // A plain read: the leave that frees the lock is an interlocked operation,
  // a full barrier, as is a waiter's count before its next try, so one of
  // the two sees the other. A leave of an inner hold keeps the lock; the
  // last one wakes the waiter. Released around every notification, so one
  // interlocked operation fewer a line.
  if (lockWaiters > 0) SetEvent(lockFree);
}

int TWorker::LetGo() {
  int held = holds;
  for (int i = 0; i < held; ++i) Release();
  return held;
}

void TWorker::TakeBack(int held) {
  for (int i = 0; i < held; ++i) Acquire(INFINITE, false);
}
