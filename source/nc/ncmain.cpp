// The module frame: library attach and detach, client registration,
// local-data slots, module errors, notification callbacks and enumeration.
#include "modpath.h"
#include "ncint.h"
#include "ncframe.h"
#include "repository.h"

#include <commctrl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <vector>

#include "pxapp.h"
#include "pxtrace.h"

// Holds the state the whole module shares: the last module error, the client count, the channel
// list with its DWORD slots, and the registered callbacks. DllMain makes the locks before the
// directory watch starts, and on unload stops the watch before deleting them. NCStartup starts the
// repositories for the first client and NCShutDown stops them with the last. Notification
// callbacks and page providers run outside the notify lock, on a copy of the list or on entries
// fetched one at a time.
HMODULE g_ncModule;

namespace {

// One value for the module, not one per thread. Many exports overwrite it, also with success, so
// it has to be read right after the call that failed.
DWORD moduleError;
LONG clientCount;
// Set by bit 0 of NCStartup's flags and not cleared by NCShutDown. While it is set, NCErrorReport
// shows no message box.
int serverFlag;
void* assertProc;
unsigned slotCount;
TChannel* firstChannel;
char helpPath[MAX_PATH];
HANDLE stopEvent;

CRITICAL_SECTION listLock;
CRITICAL_SECTION statusLock;
CRITICAL_SECTION connectLock;
// Attach can fail before the locks exist, and the system then still sends a process detach. This
// flag keeps Detach from deleting critical sections that were never initialised.
bool locksMade;

struct TNotifyEntry {
  NCNOTIFYPROC callback;
  DWORD user;
};
// Guarded by its own lock: callbacks come and go from any client thread.
std::vector<TNotifyEntry>* notifyList;
CRITICAL_SECTION notifyLock;

void BuildHelpPath() {
  std::string folder = ThisModuleFolder();
  const char* path = folder.c_str();
  if (folder.empty()) {
    if (!lstrcpynA(helpPath, "nameconf.hlp", sizeof helpPath)) NCErrorReport(NCERR_STRCPY, 0, 0);
    return;
  }
  // sizeof counts the terminator, so the file name takes 13 bytes. With MAX_PATH at 260, a folder
  // of 247 characters just fits; at 248 the path stays empty. The folder is joined as it is, so it
  // has to end in a separator.
  if (strlen(path) + sizeof "nameconf.hlp" > sizeof helpPath) {
    NCErrorReport(NCERR_STRCPY, ERROR_INSUFFICIENT_BUFFER, 0);
    return;
  }
  strcpy(helpPath, path);
  strcat(helpPath, "nameconf.hlp");
}

bool Attach(HINSTANCE instance) {
  if (!g_ncModule) {
    g_ncModule = instance;
    if (!CheckPxWinDebugVersion(instance, 0, 1)) return false;
  }
  // The locks come before the directory watch below, whose scan may use them.
  InitializeCriticalSection(&listLock);
  InitializeCriticalSection(&statusLock);
  InitializeCriticalSection(&connectLock);
  InitializeCriticalSection(&notifyLock);
  locksMade = true;
  InitCommonControls();

  stopEvent = CreateEventA(0, FALSE, FALSE, 0);
  NCReservationAttach();
  BuildHelpPath();

  char directory[MAX_PATH];
  if (NCChannelDirectory(directory, sizeof directory)) NCStartDirectoryWatch(directory);
  return true;
}

void Detach() {
  // First, because a running scan may still use the locks deleted next and the tree destroyed
  // after them.
  NCStopDirectoryWatch();
  if (locksMade) {
    DeleteCriticalSection(&listLock);
    DeleteCriticalSection(&statusLock);
    DeleteCriticalSection(&connectLock);
    DeleteCriticalSection(&notifyLock);
    locksMade = false;
  }
  NCReservationDetach();
  NCDestroyInfoTree();
  delete notifyList;
  notifyList = 0;
  if (stopEvent) CloseHandle(stopEvent);
  stopEvent = 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  // FALSE makes the load of the module fail.
  if (reason == DLL_PROCESS_ATTACH) return Attach(instance) ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) {
    // At the process's end the other threads are being killed, not gone yet:
    // a scan of the watch may still use the locks, the table and the tree.
    // The system frees them; only an unload frees them here.
    if (reserved)
      NCStopDirectoryWatch(false);
    else
      Detach();
  }
  return TRUE;
}

// ---------------------------------------------------------------- internal

void NCSetModuleError(DWORD code) { moduleError = code; }
DWORD NCModuleError() { return moduleError; }
int NCServerFlag() { return serverFlag; }
const char* NCHelpFilePath() { return helpPath; }

// A systemError of 0 means the calling thread's last error, so such a caller must not make another
// system call between the failure and this one.
void NCErrorReport(DWORD code, DWORD systemError, const char* caption) {
  moduleError = code;
  if (!systemError) systemError = GetLastError();
  char text[1024] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, systemError, LANG_USER_DEFAULT,
                 text, sizeof text, 0);
  if (!serverFlag) MessageBoxA(0, text, caption ? caption : "N&C GetLastError", MB_OK | MB_ICONINFORMATION);
}

void NCTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_NC | PXTRACE_DETAILED, format, args);
  va_end(args);
}

// An entry removed after the copy is taken is still called this once, so its user data has to
// outlive the removal.
void NCNotify(int event, void* argument) {
  // A callback may register or remove callbacks: call a copy of the list.
  std::vector<TNotifyEntry> calls;
  {
    TLockGuard hold(notifyLock);
    if (notifyList) calls = *notifyList;
  }
  for (const TNotifyEntry& entry : calls) entry.callback(event, entry.user, argument);
}

CRITICAL_SECTION& NCChannelLock() { return listLock; }
CRITICAL_SECTION& NCStatusLock() { return statusLock; }
CRITICAL_SECTION& NCConnectLock() { return connectLock; }
TChannel* NCFirstChannel() { return firstChannel; }
unsigned NCSlotCount() { return slotCount; }

// Compares addresses only and does not read through the handle, so a stale handle can be passed.
// The lock is released on return; a caller that needs the answer to stay true has to hold
// NCChannelLock around its own use.
bool NCIsLiveChannel(const void* handle) {
  if (!handle) return false;
  TLockGuard hold(listLock);
  for (TChannel* channel = firstChannel; channel; channel = channel->next)
    if (channel == handle) return true;
  return false;
}

// Takes no lock itself. The new channel goes to the front, so a walk meets the newest first.
void NCLinkChannel(TChannel* channel) {
  channel->next = firstChannel;
  firstChannel = channel;
}

void NCUnlinkChannel(TChannel* channel) {
  // Walks the address of each link, not the channel, so removing the first one changes
  // firstChannel without a special case. A channel that is not in the list changes nothing.
  for (TChannel** link = &firstChannel; *link; link = &(*link)->next) {
    if (*link == channel) {
      *link = channel->next;
      channel->next = 0;
      return;
    }
  }
}

bool NCGrowSlots(unsigned newCount) {
  for (TChannel* channel = firstChannel; channel; channel = channel->next) {
    // After a failure halfway through, some channels are already larger than the module's count. A
    // later attempt skips them here.
    if (channel->slotCount >= newCount) continue;
    DWORD* slots = new (std::nothrow) DWORD[newCount];
    if (!slots) return false;
    // Old values keep their index and new slots start at 0: growing {7, 9} to 3 gives {7, 9, 0}.
    for (unsigned i = 0; i < newCount; ++i) slots[i] = i < channel->slotCount ? channel->slots[i] : 0;
    delete[] channel->slots;
    channel->slots = slots;
    channel->slotCount = newCount;
  }
  return true;
}

// ------------------------------------------------------------------ exports

NCAPI int WINAPI NCStartup(int version, unsigned flags) {
  if (version != NC_VERSION) {
    moduleError = NCERR_INVALID_VERSION;
    return 0;
  }
  if (flags & 1) serverFlag = 1;
  // A failed start returns before the count is raised, so the next NCStartup tries again.
  if (clientCount == 0) {
    // SetErrorMode(0) is called for its return value, the old mode, so the new flag is added to
    // the ones already set.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS);
    if (!NCStartRepositories()) return 0;
  }
  InterlockedIncrement(&clientCount);
  moduleError = NCERR_SUCCESS;
  return 1;
}

NCAPI int WINAPI NCShutDown() {
  // Each call has to match one successful NCStartup, since the repositories stop when the count
  // reaches exactly 0.
  if (InterlockedDecrement(&clientCount) == 0) NCStopRepositories();
  moduleError = NCERR_SUCCESS;
  return 1;
}

// A handle that is not in the list gives 1 and is not dereferenced.
NCAPI DWORD WINAPI NCGetLastError(NCHANNEL channel) {
  if (!channel) return moduleError;
  TLockGuard hold(listLock);
  for (TChannel* live = firstChannel; live; live = live->next)
    if (live == channel) return live->Error();
  return 1;
}

NCAPI int WINAPI NCFormatError(int code, char* buffer, int size, void*) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  // String ids start at 512 and have to fit in 16 bits: the highest code, 65023, gives id 65535.
  if (code < 0 || code > 0xFFFF - 512) return 0;
  if (size == 1) {
    // Nothing but the terminator fits; still tell whether the entry exists.
    char probe[2];
    return LoadStringA(g_ncModule, 512 + code, probe, sizeof probe) > 0 ? 1 : 0;
  }
  int length = LoadStringA(g_ncModule, 512 + code, buffer, size);
  if (length <= 0) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

NCAPI int WINAPI NCRegisterAssertProc(void* proc) {
  assertProc = proc;
  moduleError = NCERR_SUCCESS;
  return 1;
}

NCAPI int WINAPI NCAllocIndex() {
  moduleError = NCERR_SUCCESS;
  TLockGuard hold(listLock);
  unsigned index = slotCount;
  // The arrays grow before the count rises, so a successful index has a slot in every linked
  // channel. The first call gives 0, the second 1.
  if (NCGrowSlots(index + 1)) {
    ++slotCount;
  } else {
    NCTrace("Allocation of DWORD array failed");
    moduleError = NCERR_NOMEMORY;
  }
  return (int)index;
}

NCAPI int WINAPI NCFreeIndex(unsigned index) {
  if (index >= slotCount) {
    moduleError = NCERR_INVALID_INDEX;
    return 0;
  }
  moduleError = NCERR_SUCCESS;
  return 1;
}

NCAPI DWORD WINAPI NCSetHandleToLocalData(NCHANNEL handle, int index, DWORD value) {
  moduleError = NCERR_SUCCESS;
  if (!handle) return 0;
  TChannel* channel = static_cast<TChannel*>(handle);
  // An index the channel has no slot for would write past its array.
  if (index < 0 || (unsigned)index >= channel->slotCount) {
    moduleError = NCERR_INVALID_INDEX;
    return 0;
  }
  DWORD previous = channel->slots[index];
  channel->slots[index] = value;
  return previous;
}

// A stored 0 and a failure both return 0; the module error tells them apart.
NCAPI DWORD WINAPI NCGetHandleToLocalData(NCHANNEL handle, int index) {
  if (!handle) {
    moduleError = NCERR_INVALID_CHANNEL;
    return 0;
  }
  TChannel* channel = static_cast<TChannel*>(handle);
  if (index < 0 || (unsigned)index >= channel->slotCount) {
    moduleError = NCERR_INVALID_INDEX;
    return 0;
  }
  moduleError = NCERR_SUCCESS;
  return channel->slots[index];
}

NCAPI int WINAPI NCIsRunningInServer() { return serverFlag; }

// An entry is known by callback and user value together. Adding a pair twice keeps one entry, and
// removing an absent pair also succeeds.
NCAPI int WINAPI NCRegisterNotificationProc(NCNOTIFYPROC callback, DWORD user, int add) {
  if (add && !callback) {
    moduleError = NCERR_INVALID_PARAMETER;
    return 0;
  }
  moduleError = NCERR_SUCCESS;
  TLockGuard hold(notifyLock);
  if (!notifyList) notifyList = new (std::nothrow) std::vector<TNotifyEntry>;
  bool done = false;
  if (notifyList) {
    for (auto entry = notifyList->begin(); entry != notifyList->end(); ++entry) {
      if (entry->callback != callback || entry->user != user) continue;
      // Erasing invalidates the iterator, so the loop has to end right after it.
      if (!add) notifyList->erase(entry);
      done = true;
      break;
    }
    if (add && !done) {
      try {
        notifyList->push_back(TNotifyEntry{callback, user});
      } catch (...) {
        moduleError = NCERR_NOMEMORY;
      }
    }
  } else {
    moduleError = NCERR_NOMEMORY;
  }
  return moduleError == NCERR_SUCCESS ? 1 : 0;
}

// Property-page providers of the client layers, in registration order;
// the sheet calls them by increasing order number (0 counts as 32).
struct TPageProvider {
  unsigned order;
  NCPAGEPROVIDER provider;
};
// Entries are only appended, so an index stays valid while NCCallPageProviders lets go of the lock
// between calls.
static TPageProvider pageProviders[32];
static int pageProviderCount;

NCAPI int WINAPI NCRegisterCallBack(unsigned order, NCPAGEPROVIDER provider) {
  moduleError = NCERR_SUCCESS;
  TLockGuard hold(notifyLock);
  bool added = provider && pageProviderCount < 32;
  if (added) pageProviders[pageProviderCount++] = TPageProvider{order ? order : 32, provider};
  return added ? 1 : 0;
}

// Goes through the order numbers from lowest to highest, and through the table once for each.
// Orders 5, 32, 5 call entries 0, 2, then 1. A provider registered meanwhile is called in this run
// only if its order is not yet passed and not above the highest found at the start.
void NCCallPageProviders(NCHANNEL channel, HWND sheet) {
  unsigned lowest = 0, highest = 0;
  {
    TLockGuard hold(notifyLock);
    for (int i = 0; i < pageProviderCount; ++i) {
      unsigned order = pageProviders[i].order;
      if (!i || order < lowest) lowest = order;
      if (!i || order > highest) highest = order;
    }
    if (!pageProviderCount) return;
  }
  // Not under the lock: a provider may register further providers.
  for (unsigned order = lowest; order <= highest; ++order) {
    for (int i = 0;; ++i) {
      NCPAGEPROVIDER provider = 0;
      {
        TLockGuard hold(notifyLock);
        if (i >= pageProviderCount) break;
        if (pageProviders[i].order == order) provider = pageProviders[i].provider;
      }
      if (provider) provider(channel, sheet);
    }
  }
}

NCAPI int WINAPI NCEnumChannels(NCENUMPROC callback, DWORD user) {
  if (!callback) {
    moduleError = NCERR_INVALID_PARAMETER;
    return 0;
  }
  moduleError = NCERR_SUCCESS;
  // Taken before the call, so a callback may release the channel it gets.
  for (TChannel* channel = firstChannel; channel;) {
    TChannel* next = channel->next;
    // A callback that returns 0 ends the walk; the result is still 1.
    if (!callback(channel, user)) break;
    channel = next;
  }
  return 1;
}
