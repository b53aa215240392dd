// Threads, wait objects and the message loop.
#include "pxapp.h"
#include "pxdlgbase.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>

// Wraps Win32 threads, lets a thread wait on kernel objects and window messages together, and runs
// the message loop. TThread keeps two parallel arrays, objects and their handles; Wait hands the
// handles to the system, and Run turns the index that comes back into a Signaled call on the
// object in that slot. Messages are offered to the MDI and application accelerators and then to
// the modeless dialogs before they are dispatched. A TWinThread stores itself in a TLS slot, where
// the message filter hook finds it again. Accelerator tables come from a cache guarded by a mutex.
void THandle::Signaled(unsigned long) {}

// --- TThread ---

TThread::TThread()
    : waitObjects(0), waitHandles(0), numObjects(0), waitAll(0),
      hThread(GetCurrentThread()), threadId(GetCurrentThreadId()) {}

TThread::TThread(void* threadHandle, unsigned long id)
    : waitObjects(0), waitHandles(0), numObjects(0), waitAll(0), hThread(threadHandle),
      threadId(id) {}

TThread::~TThread() {
  free(waitObjects);
  free(waitHandles);
}

DWORD TThread::Resume() { return ResumeThread(hThread); }

DWORD TThread::Suspend() { return SuspendThread(hThread); }

BOOL TThread::GetExitCode(unsigned long* code) { return GetExitCodeThread(hThread, code); }

int TThread::GetPriority() { return GetThreadPriority(hThread); }

BOOL TThread::SetPriority(int priority) { return SetThreadPriority(hThread, priority); }

// The handle is copied here, so Wait does not notice if the object's handle changes later. An
// object without a handle is refused, since one bad handle would make the whole wait fail.
int TThread::AddWaitObject(THandle* object) {
  if (!object || !object->Handle() || numObjects >= MaxWaitObjects)
    return 0;
  if (!waitObjects) {
    THandle** objects = (THandle**)calloc(MaxWaitObjects, sizeof(THandle*));
    HANDLE* handles = (HANDLE*)calloc(MaxWaitObjects, sizeof(HANDLE));
    // Both arrays exist or neither does, so the test of waitObjects above can stand for the pair.
    if (!objects || !handles) {
      free(objects);
      free(handles);
      return 0;
    }
    waitObjects = objects;
    waitHandles = handles;
  }
  waitObjects[numObjects] = object;
  waitHandles[numObjects] = object->Handle();
  ++numObjects;
  return 1;
}

int TThread::DelWaitObject(THandle* object) {
  for (int i = 0; i < numObjects; ++i) {
    if (waitObjects[i] != object)
      continue;
    // Close the gap so the wait indexes of the others keep their order.
    for (int j = i + 1; j < numObjects; ++j) {
      waitObjects[j - 1] = waitObjects[j];
      waitHandles[j - 1] = waitHandles[j];
    }
    --numObjects;
    waitObjects[numObjects] = 0;
    waitHandles[numObjects] = 0;
    return 1;
  }
  return 0;
}

THandle* TThread::GetWaitObject(int index) const {
  if (index < 0 || index >= numObjects)
    return 0;
  return waitObjects[index];
}

// With no objects the answer is 0, which equals Run's count of 0 and so means "look at the
// messages". Otherwise a result below numObjects is a signaled slot, and numObjects itself means
// input.
DWORD TThread::Wait(unsigned long milliseconds, unsigned long wakeMask) {
  if (!numObjects)
    return 0;
  return MsgWaitForMultipleObjects(numObjects, waitHandles, waitAll, milliseconds, wakeMask);
}

// --- TWinThread ---

DWORD TWinThread::dwTLS = TLS_OUT_OF_INDEXES;
int TWinThread::liveCount = 0;

TWinThread::TWinThread() : dialogs(0), hMsgHook(0), hMainWnd(0), hAccel(0) {
  // The first live object allocates the slot and the last one frees it. TlsSetValue writes for the
  // calling thread, so the hook finds this object only on the thread that constructed it.
  if (liveCount++ == 0)
    dwTLS = TlsAlloc();
  if (dwTLS != TLS_OUT_OF_INDEXES)
    TlsSetValue(dwTLS, this);
}

TWinThread::~TWinThread() {
  // The hook procedure reaches this object; it must not outlive it.
  if (hMsgHook)
    UnhookWindowsHookEx(hMsgHook);
  hMsgHook = 0;
  // Cleared only while it still points here; another object made on this thread may have replaced
  // the value.
  if (dwTLS != TLS_OUT_OF_INDEXES && TlsGetValue(dwTLS) == this)
    TlsSetValue(dwTLS, 0);
  if (--liveCount == 0 && dwTLS != TLS_OUT_OF_INDEXES) {
    TlsFree(dwTLS);
    dwTLS = TLS_OUT_OF_INDEXES;
  }
}

namespace {

// Each load of a table makes a new one, never destroyed, and a channel's
// panes ask for theirs at each change of focus: a table is loaded once per
// module and name.
struct TLoadedAccel {
  HINSTANCE instance;
  const char* id;  // a numbered table's number; else null and the name
  char name[40];
  HACCEL table;
};
TLoadedAccel loadedAccels[16];
int loadedAccelCount = 0;
std::mutex loadedAccelLock;

HACCEL LoadSharedAccel(HINSTANCE instance, const char* tableName) {
  const bool numbered = IS_INTRESOURCE(tableName);
  if (!numbered && (!tableName || strlen(tableName) >= sizeof loadedAccels[0].name))
    return LoadAcceleratorsA(instance, tableName);
  // Held across the load too, so two threads cannot both miss and load the same table twice.
  std::lock_guard<std::mutex> hold(loadedAccelLock);
  for (int i = 0; i < loadedAccelCount; ++i) {
    const TLoadedAccel& loaded = loadedAccels[i];
    if (loaded.instance != instance) continue;
    if (numbered ? loaded.id == tableName : !loaded.id && !_stricmp(loaded.name, tableName)) return loaded.table;
  }
  HACCEL table = LoadAcceleratorsA(instance, tableName);
  // A failed load is not recorded, so the next request tries again. With all 16 entries taken the
  // table is still returned, just not shared.
  if (table && loadedAccelCount < (int)(sizeof loadedAccels / sizeof loadedAccels[0])) {
    TLoadedAccel& entry = loadedAccels[loadedAccelCount++];
    entry.instance = instance;
    entry.id = numbered ? tableName : nullptr;
    entry.name[0] = 0;
    if (!numbered) strcpy(entry.name, tableName);
    entry.table = table;
  }
  return table;
}

}  // namespace

HACCEL TWinThread::LoadAccel(HINSTANCE instance, const char* tableName) {
  hAccel = LoadSharedAccel(instance, tableName);
  return hAccel;
}

void TWinThread::AddDialog(TModelessDlg* dlg) {
  if (!dlg)
    return;
  dlg->next = dialogs;
  dialogs = dlg;
}

void TWinThread::RemoveDialog(TModelessDlg* dlg) {
  // Walking the address of each link lets the head be removed like any other entry.
  for (TModelessDlg** link = &dialogs; *link; link = &(*link)->next) {
    if (*link == dlg) {
      *link = dlg->next;
      dlg->next = 0;
      return;
    }
  }
}

// Modal dialogs run their own message loop, which bypasses Run; the hook is how the accelerators
// still work there.
void TWinThread::EnableAccelInDlgs(int enable) {
  if (enable) {
    if (!hMsgHook) {
      TApp* app = TApp::GetApp();
      hMsgHook = SetWindowsHookExA(WH_MSGFILTER, MsgFilterProc, app ? app->Handle() : 0,
                                   threadId);
    }
  } else if (hMsgHook) {
    UnhookWindowsHookEx(hMsgHook);
    hMsgHook = 0;
  }
}

LRESULT CALLBACK TWinThread::MsgFilterProc(int code, WPARAM wParam, LPARAM lParam) {
  TWinThread* self =
      dwTLS != TLS_OUT_OF_INDEXES ? (TWinThread*)TlsGetValue(dwTLS) : (TWinThread*)0;
  if (code < 0)
    return CallNextHookEx(self ? self->hMsgHook : 0, code, wParam, lParam);
  if (code != MSGF_DIALOGBOX || !self || !self->hAccel)
    return 0;
  return TranslateAcceleratorA(self->hMainWnd, self->hAccel, (MSG*)lParam) ? 1 : 0;
}

int TWinThread::DialogMsg(MSG& msg) {
  TModelessDlg* dlg = dialogs;
  while (dlg) {
    // A dialog may end while it handles the message.
    TModelessDlg* next = dlg->next;
    if (dlg->Handle() && dlg->DialogMessage(msg))
      return 1;
    dlg = next;
  }
  return 0;
}

int TWinThread::Run(HWND mainWindow, HWND mdiClient) {
  hMainWnd = mainWindow;
  for (;;) {
    DWORD result = Wait(INFINITE, 0xFF);
    DWORD count = (DWORD)numObjects;

    if (result == count) {
      MSG msg;
      // PeekMessageA may find nothing, and the quit test after the loop still reads this field.
      msg.message = 0;
      for (;;) {
        // With objects registered the queue is drained without blocking, then Wait watches both
        // again. Without them GetMessageA may block. Tested for each message, because a handler
        // can add or remove objects.
        if (numObjects) {
          if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            break;
          if (msg.message == WM_QUIT)
            return (int)msg.wParam;
        } else if (GetMessageA(&msg, 0, 0, 0) <= 0) {
          break;
        }
        if (mdiClient && TranslateMDISysAccel(mdiClient, &msg))
          continue;
        if (hAccel && TranslateAcceleratorA(hMainWnd, hAccel, &msg))
          continue;
        if (DialogMsg(msg))
          continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (msg.message == WM_QUIT)
        return (int)msg.wParam;
    } else if (result < count) {
      waitObjects[result]->Signaled(0);
    } else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count) {
      // An abandoned mutex is reported from 0x80 upward: with three objects, 0x81 means slot 1,
      // and its object gets 0x80 instead of 0.
      waitObjects[result - WAIT_ABANDONED_0]->Signaled(0x80);
    } else if (result == WAIT_FAILED) {
      return -1;
    }
  }
}
