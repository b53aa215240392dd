// Opening a channel, synchronously or on a worker thread that an abort can
// stop: the part every driver that connects somewhere shares. A driver
// supplies its preparation and its synchronous connect step.
#pragma once

#include "lockguard.h"
#include "prtbase.h"

// LastError codes of an open, the same in every driver built on it.
enum {
  PRT_ERR_PENDING = 4,       // an open is under way
  PRT_ERR_NOT_OPENING = 5,   // an abort found no open to abort
  PRT_ERR_SYSTEM = 9,        // SystemError has the system's code
  PRT_ERR_NOT_CLOSED = 11,   // open called on an open channel
  PRT_ERR_BEING_OPENED = 12, // a close found an open it cannot stop
  PRT_ERR_THREAD = 21,       // the worker thread could not start
};

// A new open waits this long for the worker of an aborted one: a blocking
// name lookup can outlast the abort.
const DWORD kPrtWorkerWait = 15000;
// Shutdown waits this long for a running worker, then ends it.
const DWORD kPrtWorkerStop = 5000;

class TAsyncOpenChannel : public TBaseChannel {
 public:
  TAsyncOpenChannel();
  ~TAsyncOpenChannel() override;

  // Open runs the connect step on the calling thread with the wait cursor;
  // OpenAsynchronous on a worker, whose outcome arrives as OPEN_SUCCEEDED,
  // OPEN_FAILED or OPEN_ABORTED.
  int Open(const char* text) override;
  int OpenAsynchronous(const char* text) override;
  // With 0 the worker is told to stop (it reports OPEN_ABORTED); with
  // nonzero the channel is closed at once with that force.
  int AbortOpen(int value) override;

  DWORD SystemError;  // the system's code behind PRT_ERR_SYSTEM and PRT_ERR_THREAD

 protected:
  // The driver's preparation, after the state checks: 1 to go on, 0 with
  // LastError set to fail the open. State is PRT_OPENING from here on.
  virtual int PrepareOpen(const char* text) = 0;
  // The synchronous connect step, on either thread: 1 connected, 0 failed
  // with LastError set, -1 when CheckAbort stopped it (already reported).
  virtual int Connect() = 0;
  // Under the open lock once the connect step succeeded and no abort came:
  // 0 with LastError set when the connection was taken meanwhile (a close
  // with force).
  virtual int ConfirmOpen() { return 1; }
  // Drops what the connect step built, for an abort that came after its
  // last look; called under the open lock, before OPEN_ABORTED is posted.
  virtual void DropOpen() {}
  // Makes a blocking connect step return (a stop from Shutdown); called
  // under the open lock, so it must not block.
  virtual void InterruptOpen() {}

  // The connect step's look at the abort event between its steps: true
  // when the open was aborted, which is then reported once.
  bool CheckAbort();
  // For a Close under the open lock while the state is PRT_OPENING: tells
  // the worker to stop; false with LastError set when there is none to
  // tell and the caller has no connection to take (connected false) or
  // asked for no force. A failed signal turns *force on.
  bool AbortForClose(int* force, bool connected);
  // Stops a running open and waits for its worker: for Shutdown and for a
  // driver's destructor, before the fields the connect step uses go away.
  void StopOpen();
  // Waits, without the open lock, for the worker of an asynchronous open
  // to end; false when it still runs after the time.
  bool WaitForWorker(DWORD timeout);

  // Guards the abort event, State during an open and whatever the driver
  // shares between its connect step and the owner's thread.
  TCritSec openLock;

 private:
  static DWORD WINAPI Worker(void* parameter);
  int BeginOpen(const char* text);
  void FinishOpen(int result);
  void EndWorker();

  HANDLE abortEvent;    // null when no asynchronous open is under way
  HANDLE workerThread;  // kept until the next open or the stop
};
