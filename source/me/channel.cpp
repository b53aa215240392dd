// The MML channel object: open and close, the worker thread with its
// message loop, requests and waits, master notifications, and the hidden
// window with its timers.
#include <string.h>

#include <new>
#include <vector>

#include "mmlint.h"
#include "protocol.h"

namespace {

// Incremented before use, so the first channel of the process is number 1. The number opens the
// channel's trace lines.
LONG sequenceCounter;
TChannel* firstChannel;  // newest first, under the list lock
// Id of the poll timer started last by any thread. It stands in when a thread that calls
// JavaTimerTick has no poll timer of its own on record.
UINT_PTR lastPollTimer;  // for JavaTimerTick
const char kWindowClass[] = "MML_OwnWindow";

// The window finds its channel through GWLP_USERDATA. That is 0 while the window is being created
// and again once Close or the destructor has cleared it, so each case has to cope without a
// channel. The scope is held for the whole message, so a client that closes the channel from a
// callback does not pull the object away from under the handler.
LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* channel = (TChannel*)GetWindowLongPtrA(window, GWLP_USERDATA);
  TChannelScope scope(channel);
  switch (message) {
    case WM_TIMER:
      if (channel) channel->OnTimer(wParam);
      return 0;
    case WM_PROTOCOL_EVENT:
    case WM_LOGIN_EVENT:
      if (channel) {
        if (message == WM_PROTOCOL_EVENT) channel->HandleProtocolEvent((int)wParam);
        else channel->HandleLoginEvent((int)wParam, lParam);
      }
      // The handler may have closed the channel. WindowBound is then false, and the message ends
      // here and is not passed on for a window that is already gone.
      if (channel && channel->WindowBound()) return DefWindowProcA(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Called for each new window. The class is looked up first, and losing a race against another
// thread that registers it in between counts as success too.
bool RegisterWindowClass() {
  WNDCLASSA cls;
  if (GetClassInfoA(MmlInstance(), kWindowClass, &cls)) return true;
  memset(&cls, 0, sizeof cls);
  cls.lpfnWndProc = OwnWindowProc;
  cls.hInstance = MmlInstance();
  cls.lpszClassName = kWindowClass;
  return RegisterClassA(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The channels the calling thread serves, each held in scope; the walk
// then runs without the list lock, so a client called back from it can use
// the module freely.
std::vector<TChannel*> ThreadChannels() {
  std::vector<TChannel*> channels;
  DWORD self = GetCurrentThreadId();
  TLockGuard guard(MmlListLock());
  for (TChannel* channel = firstChannel; channel; channel = channel->next)
    if (channel->serveThread == self && !channel->deletePending) {
      // Entered while the list lock still guards the links. After the unlock a DeleteChannel from
      // a callback sees a nonzero scope and only marks the object, so the collected pointers stay
      // usable until ReleaseChannels.
      channel->EnterScope();
      channels.push_back(channel);
    }
  guard.Unlock();
  return channels;
}

// LeaveScope may destroy a channel whose deletion was put off during the walk, so the pointers are
// dropped straight afterwards.
void ReleaseChannels(std::vector<TChannel*>& channels) {
  for (TChannel* channel : channels) channel->LeaveScope();
  channels.clear();
}

// The timer id and the window are checked just before each Poll and not when the list is made,
// because the Poll of one channel can call a client that closes the next one.
void PollThreadChannels(UINT_PTR id) {
  std::vector<TChannel*> channels = ThreadChannels();
  for (TChannel* channel : channels)
    if (channel->pollTimer == id && channel->WindowBound()) channel->Poll();
  ReleaseChannels(channels);
}

}  // namespace

// Takes no lock itself. MML_IMaster3_OpenChannel holds the list lock around the call.
TChannel* MmlFirstChannel() { return firstChannel; }

// Static, because the work goes on after the object is gone. The destructor unlinks the channel,
// and if the list is empty then, CAFinale balances the CAInitialisation made for the first
// channel. It runs after the list lock has been released.
void TChannel::Destroy(TChannel* channel) {
  delete channel;
  TLockGuard guard(MmlListLock());
  bool empty = firstChannel == 0;
  guard.Unlock();
  if (empty) CAFinale(0);
}

// ------------------------------------------------------------ life

TChannel::TChannel(HCHANNEL handle, const MmlOpenRecord& record)
    : sequence((int)InterlockedIncrement(&sequenceCounter)),
      next(0),
      openerValue(record.openerValue),
      scope(0),
      deletePending(false),
      appName(record.appName ? record.appName : ""),
      hostWindow(record.hostWindow),
      ownWindow(0),
      boundWindow(false),
      handle(handle),
      lastError(0),
      pollTimer(0),
      ownsPollTimer(false),
      serveThread(GetCurrentThreadId()),
      waitDoneEvent(0),
      requestResult(0),
      waitDepth(0),
      deferred(false),
      deferredCode(0),
      deferredValue(0),
      waitProc(record.waitProc),
      userValue(record.userValue),
      notifyWindow(record.notifyWindow),
      notifyMessage(record.notifyMessage),
      masterCallback(record.callback),
      lowerState(LL_NOT_STARTED),
      mode14((record.flags & MML_OPEN_ALARMCHANNEL) != 0),
      closed(false),
      trg(0),
      waitFlag(0),
      waitKind(0),
      sinks(this),
      xmodem(0),
      secondTimer(0),
      worker(this) {
  InitializeCriticalSection(&deferLock);
  headerLine[0] = 0;
  MmlTrace("[%d] TChannel::TChannel(); Initialising new channel, dwID=0x%x", sequence, (unsigned)(UINT_PTR)handle);

  // From here FromHandle finds this object, and a second open of the same handle is refused as
  // busy until the destructor sets the slot back to 0.
  NCSetHandleToLocalData(handle, MmlChannelSlot(), (DWORD)(UINT_PTR)this);
  {
    TLockGuard guard(MmlListLock());
    next = firstChannel;
    firstChannel = this;
  }

  if (record.appName) MmlTrace("[%d] TChannel::TChannel(), szAppName = %s", sequence, record.appName);
}

TChannel::~TChannel() {
  MmlTrace("[%d] TChannel::~TChannel(); ==> chnl=0x%x, hOwnWnd=%d", sequence, (unsigned)(UINT_PTR)handle,
           (int)(UINT_PTR)ownWindow);
  boundWindow = false;
  // Close destroys the window but leaves ownWindow set, hence the IsWindow tests. Where the window
  // still exists, clearing the pointer stops later messages from reaching a deleted channel.
  if (ownWindow && IsWindow(ownWindow)) SetWindowLongPtrA(ownWindow, GWLP_USERDATA, 0);
  DeleteSource();
  DeleteXModem();
  if (secondTimer && ownWindow && IsWindow(ownWindow)) KillTimer(ownWindow, secondTimer);
  sinks.DeleteAll();

  {
    TLockGuard guard(MmlListLock());
    // The thread's record of its poll timer is dropped only when no other channel of the thread
    // uses that id. If the id stayed behind after the last one, the next channel would adopt a
    // timer that no longer runs and would never be polled.
    if (serveThread == GetCurrentThreadId() && !HasWorker()) {
      bool shared = false;
      for (TChannel* other = firstChannel; other; other = other->next)
        if (other != this && other->serveThread == serveThread && other->pollTimer == pollTimer) shared = true;
      if (!shared) MmlSetThreadPollTimer(0);
    }
    // Unlinks this channel alone.
    for (TChannel** link = &firstChannel; *link; link = &(*link)->next)
      if (*link == this) {
        *link = next;
        break;
      }
  }

  NCSetHandleToLocalData(handle, MmlChannelSlot(), 0);
  if (waitDoneEvent) CloseHandle(waitDoneEvent);
  DeleteCriticalSection(&deferLock);
  MmlTrace("[%d] Channel closed, dwID = %08X", sequence, (unsigned)(UINT_PTR)handle);
  MmlTrace("[%d] TChannel::~TChannel(); <== chnl=0x%x, hOwnWnd=%d", sequence, (unsigned)(UINT_PTR)handle,
           (int)(UINT_PTR)ownWindow);
}

// Gives 0 for a null handle and while the module has no slot number, so callers test the result
// and nothing else.
TChannel* TChannel::FromHandle(HCHANNEL handle) {
  if (!handle || MmlChannelSlot() < 0) return 0;
  return (TChannel*)(UINT_PTR)NCGetHandleToLocalData(handle, MmlChannelSlot());
}

// serveThread begins as the thread that constructed the channel and becomes the one that creates
// the window.
bool TChannel::OnOwnThread() const { return serveThread == GetCurrentThreadId(); }

// Does nothing when the window exists, so Open can run twice. Failure is not reported: the channel
// then has no window and no timers, and WaitForAnswer measures its time by the clock.
void TChannel::CreateWindowAndTimer() {
  if (ownWindow) return;
  if (!RegisterWindowClass()) return;
  ownWindow = CreateWindowExA(0, kWindowClass, kWindowClass, WS_POPUPWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, MmlInstance(), 0);
  if (!ownWindow) return;
  SetWindowLongPtrA(ownWindow, GWLP_USERDATA, (LONG_PTR)this);
  boundWindow = true;
  // Windows delivers timer messages to the thread that created the window, so that thread has to
  // be the one recorded as serving the channel.
  serveThread = GetCurrentThreadId();
  // One 20 ms poll timer serves every channel of a thread.
  UINT_PTR threadTimer = MmlThreadPollTimer();
  // The first channel of a thread starts the timer and owns it; later ones only copy the id. With
  // three channels there is one WM_TIMER every 20 ms, it arrives at the owner's window, and
  // OnTimer polls all three from there.
  if (!threadTimer) {
    threadTimer = SetTimer(ownWindow, TIMER_POLL, 20, 0);
    MmlSetThreadPollTimer(threadTimer);
    ownsPollTimer = threadTimer != 0;
    if (threadTimer) lastPollTimer = threadTimer;
  }
  pollTimer = threadTimer;
  secondTimer = SetTimer(ownWindow, TIMER_SECOND, 1000, 0);
  MmlTrace("[%d] TChannel::CreateWindowAndTimer(); chnl=0x%x, hOwnWnd=%d, idTimer=%d", sequence,
           (unsigned)(UINT_PTR)handle, (int)(UINT_PTR)ownWindow, (int)pollTimer);
}

// Climbs from the state already reached: start the driver, load the target, open the port. Each
// step is skipped if done before, so a second call after a failed asynchronous open goes on from
// LL_STARTED. A break leaves with lowerState at the last step that worked, which is what Close
// unwinds from.
bool TChannel::Open(bool asynchronous) {
  bool ok = false;
  do {
    CreateWindowAndTimer();
    if (lowerState == LL_NOT_STARTED) {
      if (CAStartUp(handle, 0, ownWindow)) {
        MmlTrace("[%d] CommApi started up", sequence);
        lowerState = LL_STARTED;
      } else {
        MmlTrace("[%d] Error: could not startup CommAPI", sequence);
        lastError = MMLERR_COMMAPI;
        break;
      }
    }
    if (!TargetReady()) {
      NCDRIVERSEL target;
      memset(&target, 0, sizeof target);
      if (NCGetProp(handle, &GUID_NC_TARGET_TYPE, 0, &target, sizeof target) == 0) {
        MmlTrace("[%d] Error: target driver property not defined", sequence);
        lastError = MMLERR_TARGET_LOAD;
        break;
      }
      // A name that fills the whole field has no terminator, so one is forced before the field is
      // read as a string.
      target.DriverFile[sizeof target.DriverFile - 1] = 0;
      std::string directory = MmlModuleDirectory();
      if (directory.empty()) {
        MmlTrace("[%d] Error: target driver filename undetermined", sequence);
        lastError = MMLERR_TARGET_LOAD;
        break;
      }
      std::string path = directory + target.DriverFile;
      if (path.size() > 256) path.resize(256);
      if (!LoadTarget(path.c_str(), (int)target.Number)) break;
    }
    if (lowerState == LL_NOT_STARTED) {
      lastError = MMLERR_COMMAPI;
      break;
    } else if (lowerState == LL_OPENING) {
      // An open is still under way. An asynchronous caller may go on with it, but a synchronous
      // one was promised an open port and gets MMLERR_PENDING.
      if (!asynchronous) {
        lastError = MMLERR_PENDING;
        break;
      }
    } else if (lowerState == LL_STARTED) {
      int opened = asynchronous ? CAOpenAsynchronous(handle, 0) : CAOpen(handle, 0);
      if (!opened) {
        MmlTrace("[%d] Error: could not open port in CommAPI", sequence);
        lastError = MMLERR_COMMAPI;
        break;
      }
      MmlTrace(asynchronous ? "[%d] CommAPI channel and port being opened" : "[%d] CommAPI channel and port opened",
               sequence);
      lowerState = asynchronous ? LL_OPENING : LL_OPEN;
    }
    if (mode14) CAMode(handle, PROTOCOL_MODE_ALARM_CHANNEL, 1);
    MmlTrace(asynchronous ? "[%d] Channel initialisation being completed" : "[%d] Channel initialisation complete",
             sequence);
    ok = true;
  } while (false);
  if (!ok) MmlTrace("[%d] TChannel::Open(); Channel initialisation failed", sequence);
  return ok;
}

// Undoes Open in reverse order: target, port, driver, then window and timers. The closed flag lets
// the work happen once only. The window part runs even when the lower layer reports an error.
void TChannel::Close() {
  if (closed) return;
  closed = true;
  MmlTrace("[%d] TChannel::Close(); chnl=0x%x", sequence, (unsigned)(UINT_PTR)handle);
  if (trg) UnloadTarget();
  bool shutDown = true;
  // A pending open is aborted first; the port is then closed in the same way as an open one.
  if (lowerState == LL_OPENING) CAAbortOpen(handle, 1);
  if (lowerState == LL_OPEN || lowerState == LL_OPENING) {
    if (CAClose(handle, 1)) {
      lowerState = LL_STARTED;
    } else {
      MmlTrace("[%d] Error: could not close port in CommAPI", sequence);
      lastError = MMLERR_COMMAPI;
      // With the port still open the driver is not shut down, and lowerState keeps saying so.
      shutDown = false;
    }
  }
  if (shutDown && lowerState == LL_STARTED) {
    if (CAShutdown(handle)) {
      MmlTrace("[%d] CommAPI shut down", sequence);
      lowerState = LL_NOT_STARTED;
    } else {
      MmlTrace("[%d] Error: could not shut down CommAPI", sequence);
      lastError = MMLERR_COMMAPI;
    }
  }
  if (ownWindow) {
    // The thread's poll timer moves on to another of its channels.
    if (ownsPollTimer) {
      KillTimer(ownWindow, pollTimer);
      ownsPollTimer = false;
      TLockGuard guard(MmlListLock());
      for (TChannel* other = firstChannel; other; other = other->next)
        if (other != this && other->serveThread == serveThread && other->ownWindow && !other->closed &&
            other->pollTimer == pollTimer) {
          // Set again under the same id on the other window. The remaining channels and the
          // thread's record all hold that id, so none of them has to be changed, and one new owner
          // is enough.
          other->ownsPollTimer = SetTimer(other->ownWindow, pollTimer, 20, 0) != 0;
          break;
        }
    }
    // Both are cleared before DestroyWindow, because that call sends messages to OwnWindowProc
    // while it runs.
    boundWindow = false;
    SetWindowLongPtrA(ownWindow, GWLP_USERDATA, 0);
    DestroyWindow(ownWindow);
  }
}

// ------------------------------------------------------------ worker

bool TChannel::StartWorker(bool asynchronous) {
  // Auto-reset and unset at first. It is created before the worker starts because WakeWaiter
  // signals it and WaitForAnswer blocks on it.
  waitDoneEvent = CreateEventA(0, FALSE, FALSE, 0);
  if (!worker.Start(asynchronous)) return false;
  // An asynchronous start has succeeded once the target is loaded, since the port may still be
  // opening. A synchronous one needs the port open as well.
  if (asynchronous) return TargetReady();
  return TargetReady() && lowerState == LL_OPEN;
}

// Callers must not touch the object afterwards, as it may be gone. While the scope count is above
// 0 it is only marked, and the last LeaveScope finishes the job. If the worker's Stop returns
// false, nothing is deleted here.
void TChannel::DeleteChannel() {
  MmlTrace("[%d] TChannel::DeleteChannel(); chnl=0x%x, iScope=%d", sequence, (unsigned)(UINT_PTR)handle, (int)scope);
  if (HasWorker()) {
    if (!worker.Stop(OnOwnThread())) return;
  } else if (scope == 0) {
    Close();
  }
  if (scope != 0) {
    deletePending = true;
    return;
  }
  Destroy(this);
}

// Example: a timer message holds scope 1 and the client closes the channel from the callback.
// DeleteChannel sees 1 and sets deletePending; when the message ends the count drops to 0, and the
// channel is closed and destroyed here. Nothing may use the object after that.
void TChannel::LeaveScope() {
  if (InterlockedDecrement(&scope) != 0 || !deletePending) return;
  MmlTrace("[%d] --*-- ~TDelayedChannelDelete(); Deleting channel; chnl=0x%x, iScope=%d", sequence,
           (unsigned)(UINT_PTR)handle, (int)scope);
  // Cleared before Close, so that a scope entered and left during the closing does not destroy the
  // object a second time.
  deletePending = false;
  if (!HasWorker()) Close();
  Destroy(this);
}

// ------------------------------------------------------------ requests

void TChannel::ExecuteRequest(TThreadParm* request) {
  // The kind decides which type the request is cast to, so whoever fills in a request must keep
  // the two in step. An unlisted kind gives 0.
  int result = 0;
  switch (request->kind) {
    case REQ_VERIFY: {
      TThreadParm_Verify* verify = static_cast<TThreadParm_Verify*>(request);
      // A user or password that was not given is passed as 0, which is different from one given as
      // an empty string.
      result = VerifyStep(verify->hasUser ? verify->user.c_str() : 0,
                          verify->hasPassword ? verify->password.c_str() : 0);
      break;
    }
    case REQ_SENDCMD:
      result = SendSingleCommand(static_cast<TThreadParm_SendCmd*>(request));
      break;
    case REQ_TRANSMIT:
      result = TransmitFile(static_cast<TThreadParm_Transmit*>(request));
      break;
    case REQ_CONNECT:
      result = Connect(0, 0, static_cast<TThreadParm_Bool*>(request)->flag, true);
      break;
    case REQ_RELEASE:
      result = Release(static_cast<TThreadParm_Bool*>(request)->flag);
      break;
    case REQ_BREAK:
      result = Break();
      break;
    case REQ_START:
      result = StartTransmission();
      break;
    case REQ_STOP:
      result = StopTransmission();
      break;
    case REQ_PAUSE:
      result = PauseTransmission(static_cast<TThreadParm_Pause*>(request)->text.c_str());
      break;
    case REQ_RESUME:
      result = ResumeTransmission(static_cast<TThreadParm_Resume*>(request)->count);
      break;
    case REQ_XMODEM_START:
      result = XModemStart();
      break;
    case REQ_XMODEM_ABORT:
      result = XModemAbort();
      break;
  }
  request->result = result;
  requestResult = result;
}

// Runs the request at once if there is no worker or the caller is the serving thread, which could
// not wait for itself. Otherwise the worker gets it and the caller waits up to 5 seconds. A
// time-out does not withdraw the request: the worker's own reference keeps it alive for as long as
// it is needed.
int TChannel::PostRequest(TThreadParm* request) {
  requestResult = 0;
  if (!HasWorker() || OnOwnThread()) {
    ExecuteRequest(request);
    return request->result;
  }
  request->event = CreateEventA(0, TRUE, FALSE, 0);
  if (!request->event) {
    lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  request->AddRef();  // the worker's
  if (!worker.Post(request)) {
    request->Release();
    lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  if (Wait(request->event, 5000, 1) != WAIT_OBJECT_0) {
    lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  return request->result;
}

// ------------------------------------------------------------ waits

DWORD TChannel::Wait(HANDLE handle, DWORD milliseconds, int own) {
  // Counts the waits in progress. While it is above 0, NotifyMaster stores window notifications
  // and does not send them.
  InterlockedIncrement(&waitDepth);
  DWORD result = waitProc ? waitProc(handle, milliseconds, own) : WaitForSingleObject(handle, milliseconds);
  InterlockedDecrement(&waitDepth);
  // A notification held back during the wait is delivered now.
  bool send;
  DWORD code, value;
  {
    TLockGuard guard(deferLock);
    // With nested waits only the outermost one delivers: at depth 2 the inner return leaves 1 and
    // sends nothing, the outer leaves 0 and sends. Clearing the flag under the lock keeps two
    // returning waits from both sending it.
    send = deferred && waitDepth == 0;
    code = deferredCode;
    value = deferredValue;
    if (send) deferred = false;
  }
  if (send) {
    // The record is built afresh because the one in NotifyMaster lived on that call's stack.
    MasterCallbackRecord record = {sizeof record, this->handle, userValue, code, value, 0};
    if (!SendToWindow(notifyWindow, notifyMessage, code, (LPARAM)&record, 0)) lastError = MMLERR_DEADLOCK;
  }
  return result;
}

// Waits until WakeWaiter reports the same kind or the time is up; the caller has to find out which
// it was. A foreign thread blocks on the event while the worker serves the channel. The serving
// thread must keep dispatching messages, since the polling that brings the answer runs from them.
// A timeout of 0 does not wait at all.
void TChannel::WaitForAnswer(DWORD timeout, int kind, bool (*answered)(TChannel*, void*), void* context) {
  if (timeout == 0) return;
  waitKind = kind;
  if (HasWorker() && !OnOwnThread()) {
    // Drops a signal left over from an earlier wait that timed out just before its answer came.
    ResetEvent(waitDoneEvent);
    bool already = false;
    {
      // Setting the flag and looking for the answer form one step under the channel lock. An
      // answer already there is seen by the check, and a later one finds the flag set and signals
      // the event.
      TChannelLock lock(this);
      waitKind = kind;
      waitFlag = 1;
      if (answered && lock.Held()) already = answered(this, context);
    }
    if (!already) Wait(waitDoneEvent, timeout, 0);
  } else {
    if (answered && answered(this, context)) {
      waitKind = 0;
      return;
    }
    UINT_PTR timer = 0;
    if (timeout == INFINITE) {
      waitFlag = 1;
    } else {
      timer = ownWindow ? SetTimer(ownWindow, TIMER_WAIT, timeout, 0) : 0;
      // Holds the timer's id so that OnTimer can recognise the time-out, or 1 when no timer runs.
      // Any nonzero value keeps the loop below going.
      waitFlag = timer ? (LONG)timer : 1;
    }
    DWORD start = GetTickCount();
    MSG message;
    while (waitFlag) {
      // Without a window for the timer the wait ends by the clock.
      if (!timer && timeout != INFINITE) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, which is 512 ms.
        DWORD spent = GetTickCount() - start;
        if (spent >= timeout) break;
        MsgWaitForMultipleObjects(0, 0, FALSE, timeout - spent, QS_ALLINPUT);
        // The queue is emptied before the next wait, because MsgWaitForMultipleObjects wakes for
        // new input only and would sleep past messages left in it.
        while (waitFlag && PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
          if (message.message == WM_QUIT) {
            // The quit message belongs to the application's own loop, so it is posted again after
            // ending this one.
            PostQuitMessage((int)message.wParam);
            waitFlag = 0;
            break;
          }
          TranslateMessage(&message);
          DispatchMessageA(&message);
        }
        continue;
      }
      // Blocks without a limit of its own; the WM_TIMER of the wait timer is what brings it back
      // at the time-out.
      BOOL got = GetMessageA(&message, 0, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage((int)message.wParam);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (timer && ownWindow) KillTimer(ownWindow, timer);
  }
  waitFlag = 0;
  waitKind = 0;
}

// Ignored unless someone waits for this very kind, so an answer of another sort does not end the
// wait. Without a worker, clearing the flag is enough to end the message loop.
void TChannel::WakeWaiter(int kind) {
  if (!waitFlag || waitKind != kind) return;
  if (HasWorker()) {
    waitFlag = 0;
    if (!SetEvent(waitDoneEvent)) {
      MmlTrace("%s: %s", "SetEvent failed", "the wait could not be ended");
      lastError = MMLERR_SETEVENT;
    }
  } else {
    waitFlag = 0;
  }
  waitKind = 0;
}

bool TChannel::Lock() { return !HasWorker() || worker.Lock(OnOwnThread()); }

void TChannel::Unlock() {
  if (HasWorker()) worker.Unlock(OnOwnThread());
}

bool TChannel::SendToWindow(HWND window, UINT message, WPARAM code, LPARAM record, DWORD_PTR* reply) {
  // The serving thread gives up its hold on the channel during the send, so that the receiver can
  // call into the module. TakeBack restores the same number of holds, and 0 means there were none.
  int held = HasWorker() && OnOwnThread() ? worker.LetGo() : 0;
  DWORD_PTR answer = 0;
  bool sent = SendMessageTimeoutA(window, message, code, record, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &answer) != 0;
  worker.TakeBack(held);
  if (reply) *reply = sent ? answer : 0;
  return sent;
}

DWORD TChannel::CallSink(MMLSINKPROC callback, DWORD code, SinkCallbackRecord* record) {
  // The lock is given up here for the same reason as in SendToWindow, but a direct call has no
  // time limit.
  int held = HasWorker() && OnOwnThread() ? worker.LetGo() : 0;
  DWORD answer = callback(code, record);
  worker.TakeBack(held);
  return answer;
}

// ------------------------------------------------------------ notifications

DWORD TChannel::NotifyMaster(DWORD code, DWORD value) {
  // The client may close the channel while it handles the notification. The hold keeps the object
  // in place until lastError has been written. A callback takes precedence over the window and is
  // called even during a wait.
  TChannelScope hold(this);
  MasterCallbackRecord record = {sizeof record, handle, userValue, code, value, 0};
  if (masterCallback) return masterCallback(code, &record);
  if (!notifyWindow || !notifyMessage) return 0;
  {
    TLockGuard guard(deferLock);
    if (waitDepth != 0) {
      // The client's thread waits inside the module: sending now could
      // block both. Only the last such notification survives.
      deferred = true;
      deferredCode = code;
      deferredValue = value;
      // The caller gets 0 here, and the client's reply to the later delivery is not passed back.
      return 0;
    }
  }
  DWORD_PTR reply = 0;
  if (!SendToWindow(notifyWindow, notifyMessage, code, (LPARAM)&record, &reply)) {
    lastError = MMLERR_DEADLOCK;
    return 0;
  }
  return (DWORD)reply;
}

// ------------------------------------------------------------ timers

void TChannel::OnTimer(UINT_PTR id) {
  // Only the owner's window receives the poll timer, so it polls on behalf of every channel of its
  // thread.
  if (id == pollTimer && ownsPollTimer) {
    PollThreadChannels(id);
    return;
  }
  if (id == secondTimer && id == TIMER_SECOND) {
    XModemTick();
    return;
  }
  if ((LONG)id == waitFlag && id == TIMER_WAIT) waitFlag = 0;
}

// Lets a caller drive the polling itself. Only channels served by the calling thread are polled,
// so a call from any other thread does nothing.
MMLAPI void WINAPI JavaTimerTick() {
  UINT_PTR id = MmlThreadPollTimer();
  PollThreadChannels(id ? id : lastPollTimer);
}

// ------------------------------------------------------------ exports

MMLAPI int WINAPI MML_IMaster3_OpenChannel(HCHANNEL channel, MmlOpenRecord* record) {
  if (NCIsRunningInServer()) MmlSetInServer(true);
  if (!channel) return 0;
  MmlTrace("===> MML_IMaster3_OpenChannel(); dwID=0x%x", (unsigned)(UINT_PTR)channel);
  MmlOpenRecord empty;
  memset(&empty, 0, sizeof empty);
  empty.size = sizeof empty;
  if (!record) record = &empty;
  // The size must match exactly. The error goes to the handle, as there is no channel object yet
  // to keep it.
  if (record->size != sizeof(MmlOpenRecord)) return MmlRecordHandleError(channel, MMLERR_INVALID_SIZE);
  MmlRecordHandleError(channel, 0);
  if (TChannel* existing = TChannel::FromHandle(channel)) {
    // Opened already: a second object would take the first one's place.
    existing->lastError = MMLERR_BUSY;
    return 0;
  }
  TLockGuard guard(MmlListLock());
  bool first = MmlFirstChannel() == 0;
  guard.Unlock();
  if (first) CAInitialisation(record->hostWindow, record->appName, 0);

  TChannel* object = new (std::nothrow) TChannel(channel, *record);
  if (!object) return MmlRecordHandleError(channel, MMLERR_NOMEMORY);
  bool asynchronous = (record->flags & MML_OPEN_ASYNC) != 0;
  bool ok;
  if (record->flags & MML_OPEN_THREAD) {
    ok = object->StartWorker(asynchronous);
  } else if (asynchronous) {
    ok = object->Open(true);
    if (!ok) {
      int severity = 0;
      char text[256] = "";
      // The driver cannot open asynchronously, so the open is done again synchronously. The first
      // try left the driver started and the target loaded, so only the port remains to be opened.
      if (CAError(channel, &severity, text, 255) == COMMERR_NOT_IMPLEMENTED) ok = object->Open(false);
    }
  } else {
    ok = object->Open(false);
  }
  if (ok) {
    // An asynchronous open that the driver could only do synchronously is
    // open already: no completion will follow.
    if (asynchronous && object->lowerState == LL_OPENING) {
      // Returns 0 although nothing failed: MMLERR_PENDING tells the caller that the object lives
      // on and the open is still running.
      object->lastError = MMLERR_PENDING;
      return 0;
    }
    object->lastError = 0;
    return 1;
  }
  int severity = 0;
  char text[256] = "";
  // The error is collected before DeleteChannel, which shuts the lower layer down and may free the
  // object. It is kept with the handle, so it can still be read afterwards.
  if (CAError(channel, &severity, text, 255) != 0) {
    MmlStoreLowerLayerText(channel);
    MmlRecordHandleError(channel, MMLERR_COMMAPI);
  } else {
    MmlRecordHandleError(channel, object->lastError ? object->lastError : MMLERR_COMMAPI);
  }
  object->DeleteChannel();
  return 0;
}

// Everything else in the record stays 0, which means a synchronous open without a worker thread,
// callback or notification window.
MMLAPI int WINAPI MML_IMaster_OpenChannel(HCHANNEL channel, DWORD value, HWND hostWindow) {
  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.openerValue = value;
  record.hostWindow = hostWindow;
  return MML_IMaster3_OpenChannel(channel, &record);
}

MMLAPI int WINAPI MML_IMaster2_OpenChannel(HCHANNEL channel, MmlOpenRecord* record) {
  // The flag is cleared in the caller's own record, so the change is visible there after the call.
  if (record) record->flags &= ~(DWORD)MML_OPEN_ASYNC;
  return MML_IMaster3_OpenChannel(channel, record);
}

// The 1 means that the handle had a channel. Its deletion may still be waiting for a scope to end.
MMLAPI int WINAPI MML_IMaster3_CloseChannel(HCHANNEL channel) {
  TChannel* object = TChannel::FromHandle(channel);
  if (!object) return 0;
  object->DeleteChannel();
  return 1;
}

MMLAPI int WINAPI MML_IMaster3_AbortOpen(HCHANNEL channel, int value) {
  // The abort is passed down before the object is looked up, so it reaches the driver even for a
  // handle without a channel here.
  int result = CAAbortOpen(channel, value);
  TChannel* object = TChannel::FromHandle(channel);
  if (!object) {
    MmlRecordHandleError(channel, MMLERR_INVALID_CHANNEL);
    return result;
  }
  MmlRecordHandleError(channel, 0);
  if (result) {
    object->lastError = 0;
    return result;
  }
  int severity = 0;
  char text[256] = "";
  int code = CAError(channel, &severity, text, 255);
  // Three driver codes have an equivalent of their own. For the rest the lower layer's text is
  // stored and the general MMLERR_COMMAPI is set.
  if (code == COMMERR_ASYNC_PENDING) object->lastError = MMLERR_PENDING;
  else if (code == COMMERR_NOT_OPENING) object->lastError = MMLERR_NOT_OPENING;
  else if (code == COMMERR_NOT_IMPLEMENTED) object->lastError = MMLERR_NOT_IMPLEMENTED;
  else {
    MmlStoreLowerLayerText(channel);
    object->lastError = MMLERR_COMMAPI;
  }
  return 0;
}
