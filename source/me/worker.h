// Inside cmdcore: a channel's worker thread and the channel lock. The
// worker opens the channel, then runs the clients' requests and the
// messages of the channel's windows, each under the lock, until it is told
// to stop; then it closes the channel.
#pragma once

#include <windows.h>

class TChannel;
struct TThreadParm;

class TWorker {
 public:
  explicit TWorker(TChannel* channel)
      : channel(channel),
        thread(0),
        id(0),
        asynchronous(false),
        lockFree(0),
        lockWaiters(0),
        doneEvent(0),
        holds(0),
        abandoned(false),
        ended(false) {
    InitializeCriticalSection(&lock);
  }
  ~TWorker() {
    if (thread) CloseHandle(thread);
    if (lockFree) CloseHandle(lockFree);
    if (doneEvent) CloseHandle(doneEvent);
    DeleteCriticalSection(&lock);
  }

  // Starts the thread and waits (through the channel's wait) until it has
  // opened the channel; false, with the channel's error set, when the
  // thread could not start or did not report in time.
  bool Start(bool asynchronous);
  bool Running() const { return thread != 0; }
  // Set by the thread itself before it opens the channel; the handle may
  // reach `thread` only later.
  DWORD Id() const { return id; }
  // Hands the request to the thread, which takes a reference of its own.
  bool Post(TThreadParm* request);
  // Tells the thread to end. True when the channel may be deleted now;
  // false when the thread deletes it itself as it ends (the stop came from
  // its own thread, or it did not confirm in time).
  bool Stop(bool fromOwnThread);

  // The channel lock for a client's short operation (2 s); from the
  // worker's own thread the lock counts as one more hold of the worker.
  bool Lock(bool fromOwnThread);
  void Unlock(bool fromOwnThread);
  // A critical section, so that the thread takes it for every message
  // without a call into the system. Whoever finds it taken waits for
  // `lockFree`, which a release sets while anyone waits; a client thread
  // waits through the channel's wait.
  bool Acquire(DWORD milliseconds, bool channelWait);
  void Release();
  // Lets go of every hold the worker has (for a send to a window whose
  // thread may call the module) and takes them back.
  int LetGo();
  void TakeBack(int holds);

 private:
  TWorker(const TWorker&) = delete;
  TWorker& operator=(const TWorker&) = delete;
  static DWORD WINAPI Main(void* parameter);
  void Body();

  TChannel* channel;
  HANDLE thread;
  DWORD id;
  bool asynchronous;
  CRITICAL_SECTION lock;
  HANDLE lockFree;
  volatile LONG lockWaiters;
  HANDLE doneEvent;  // the open is done, or the thread has ended
  int holds;         // how often the worker holds the lock
  // Under the list lock: the channel was left to the thread to delete, and
  // the thread has ended.
  bool abandoned;
  bool ended;
};
