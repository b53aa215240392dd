// The syntax check's worker thread and lock.
#include "syntaxchecker.h"

#include <initializer_list>

int TSyntaxChecker::Start(TSyntaxWork* pass) {
  if (started) return 1;
  work = pass;
  stopFlag = 0;
  depth = 0;
  modelHeld = 0;
  endedByForce = false;
  queueMutex = CreateMutexA(nullptr, FALSE, nullptr);
  modelMutex = CreateMutexA(nullptr, FALSE, nullptr);
  workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD id = 0;
  if (queueMutex && modelMutex && workEvent) thread = CreateThread(nullptr, 0, Main, this, 0, &id);
  if (!thread) {
    for (HANDLE* h : {&queueMutex, &modelMutex, &workEvent})
      if (*h) CloseHandle(*h), *h = nullptr;
    return 0;
  }
  workerId = id;
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  started = true;
  return 1;
}

void TSyntaxChecker::Stop() {
  if (!started) return;
  InterlockedIncrement(&stopFlag);
  SetPause();
  SetEvent(workEvent);
  if (WaitForSingleObject(thread, FirstStopWait) == WAIT_TIMEOUT &&
      WaitForSingleObject(thread, SecondStopWait) == WAIT_TIMEOUT) {
    TerminateThread(thread, 1);
    WaitForSingleObject(thread, INFINITE);
    endedByForce = true;
  }
  CloseHandle(thread);
  thread = nullptr;
  for (HANDLE* h : {&queueMutex, &modelMutex, &workEvent}) {
    CloseHandle(*h);
    *h = nullptr;
  }
  started = false;
  depth = 0;
  modelHeld = 0;
  workerId = 0;
}

// Only the flag: the worker reads it between lines and waits on no event
// for it, so a lock costs the system no call for it.
void TSyntaxChecker::SetPause() { InterlockedExchange(&pauseMirror, 1); }

void TSyntaxChecker::ResetPause() { InterlockedExchange(&pauseMirror, 0); }

void TSyntaxChecker::Lock(int both) {
  if (started && GetCurrentThreadId() == workerId) return;
  if (depth == 0 && started) {
    SetPause();
    if (both) {
      HANDLE mutexes[2] = {queueMutex, modelMutex};
      WaitForMultipleObjects(2, mutexes, TRUE, INFINITE);
    } else {
      WaitForSingleObject(queueMutex, INFINITE);
    }
    modelHeld = both ? 1 : 0;
  }
  ++depth;
}

void TSyntaxChecker::Unlock(int) {
  if (started && GetCurrentThreadId() == workerId) return;
  if (--depth > 0 || !started) {
    if (depth < 0) depth = 0;
    return;
  }
  depth = 0;
  // Nobody waits for the worker to yield now: a pause left set would make
  // its next pass give up at once, for nothing.
  ResetPause();
  ReleaseMutex(queueMutex);
  if (modelHeld) ReleaseMutex(modelMutex);
  modelHeld = 0;
  Wake();
}

void TSyntaxChecker::Wake() {
  if (!started) return;
  if (wakesHeld)
    InterlockedExchange(&wakeMissed, 1);
  else
    SetEvent(workEvent);
}

void TSyntaxChecker::HoldWakes() { ++wakesHeld; }

void TSyntaxChecker::ReleaseWakes() {
  if (wakesHeld == 0 || --wakesHeld > 0) return;
  if (InterlockedExchange(&wakeMissed, 0)) Wake();
}

void TSyntaxChecker::ReleaseQueue() { ReleaseMutex(queueMutex); }

// Never works on the queue without the mutex: waits as long as it takes.
void TSyntaxChecker::RetakeQueue() { WaitForSingleObject(queueMutex, INFINITE); }

DWORD WINAPI TSyntaxChecker::Main(void* self) {
  static_cast<TSyntaxChecker*>(self)->Run();
  return 0;
}

void TSyntaxChecker::Run() {
  workerId = GetCurrentThreadId();
  HANDLE all[3] = {workEvent, queueMutex, modelMutex};
  while (!stopFlag) {
    DWORD got = WaitForMultipleObjects(3, all, TRUE, WorkWait);
    // Past the limit the queue is looked at once more all the same.
    if (got == WAIT_TIMEOUT) {
      HANDLE mutexes[2] = {queueMutex, modelMutex};
      if (stopFlag) break;
      WaitForMultipleObjects(2, mutexes, TRUE, INFINITE);
    } else if (got == WAIT_FAILED) {
      break;
    }
    if (stopFlag) {
      ReleaseMutex(modelMutex);
      ReleaseMutex(queueMutex);
      break;
    }
    if (work) work->Pass(*this);
    // A lock came during the pass, which gave up for it: it comes back once
    // the lock is free.
    bool yielded = PauseWanted();
    ResetPause();
    ReleaseMutex(modelMutex);
    ReleaseMutex(queueMutex);
    if (yielded) SetEvent(workEvent);
    Sleep(0);
  }
}
