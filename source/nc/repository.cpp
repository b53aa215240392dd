// Server records of the user's default, the per-process repository set with
// its connection states, and the connect thread that settles the binds.
#include "repository.h"

#include <string.h>

#include <vector>

#include "direntry.h"
#include "ncdirs.h"
#include "ncint.h"
#include "nwldap.h"
#include "regutil.h"

namespace {

// Plain pointers with no initializer are zeroed before constructors of static objects run, so a
// maker registered by another file's static object is not overwritten later.
TReadDirectoryFile readDirectoryFile;
TNewDirRepository newDirRepository;
TNewResourceManager newResourceManager;

TRepositories* repositories;
DWORD timeLimit;
// Set to 1 by a Poll pass that found nothing left to wait for, cleared by AddServer.
volatile LONG allSettled;
volatile LONG stopRequested;
// 1 while ConnectThread or AddServerPollThread is at work. Both claim it by compare-exchange from
// 0 to 1, so one of them polls at a time and the other returns at once.
volatile LONG threadRunning;

// Every thread started that may hold threadRunning. Threads that the
// process's end takes away never clear the flag, but their handles are
// signalled. Status lock held.
std::vector<HANDLE> workers;

// A timeout of 0 makes this a test, not a wait. A failed wait counts as still running.
bool Ended(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

void ForgetEndedWorkers() {
  TLockGuard hold(NCStatusLock());
  // Runs backwards because erase moves the later handles down: after erasing index 1 of 3, old
  // index 2 sits at 1 and has already been checked.
  for (size_t i = workers.size(); i-- > 0;) {
    if (!Ended(workers[i])) continue;
    CloseHandle(workers[i]);
    workers.erase(workers.begin() + i);
  }
}

void KeepWorker(HANDLE thread) {
  ForgetEndedWorkers();
  TLockGuard hold(NCStatusLock());
  workers.push_back(thread);
}

bool AnyWorkerRuns() {
  TLockGuard hold(NCStatusLock());
  for (HANDLE thread : workers)
    if (!Ended(thread)) return true;
  return false;
}

// The directory client library marker: made with the library's file name;
// its flag says the library could be named.
struct TDirClientMarker {
  explicit TDirClientMarker(const char* library) : valid(1) { RepoCopyText(name, library); }
  char name[REPO_TEXT];
  DWORD valid;
};
TDirClientMarker* marker;

// Auto-reset and initially clear, so one successful wait consumes the signal. Code that must leave
// the request visible to a later wait has to set the event again.
HANDLE StopEvent() {
  static HANDLE event = CreateEventA(0, FALSE, FALSE, 0);
  return event;
}

// Pacing between polls; a stop request ends the wait at once but leaves
// the event signalled for the loop to see.
void PollPause(DWORD ms) {
  if (WaitForSingleObject(StopEvent(), ms) == WAIT_OBJECT_0) SetEvent(StopEvent());
}

DWORD WINAPI ConnectThread(void*) {
  // Held until the thread returns, which lets NCStopRepositories wait for the thread by taking the
  // same lock. The repositories pointer is tested after this for the same reason.
  TLockGuard hold(NCConnectLock());
  if (!repositories || InterlockedCompareExchange(&threadRunning, 1, 0) != 0) return 0;
  repositories->StartConnect();
  if (repositories->NeedsPolling() == 1) {
    for (;;) {
      if (WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0) break;  // auto-reset: now clear
      if (repositories->Poll() == 1) break;
      if (WaitForSingleObject(StopEvent(), 500) == WAIT_OBJECT_0) break;
    }
  }
  InterlockedExchange(&threadRunning, 0);
  return 0;
}

// Receives the set as its argument and polls without the connect lock, so NCStopRepositories waits
// for it through threadRunning and the kept handles.
DWORD WINAPI AddServerPollThread(void* set) {
  if (InterlockedCompareExchange(&threadRunning, 1, 0) != 0) return 0;
  for (;;) {
    if (WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0) break;
    if (static_cast<TRepositories*>(set)->Poll() == 1) break;
    if (WaitForSingleObject(StopEvent(), 500) == WAIT_OBJECT_0) break;
  }
  InterlockedExchange(&threadRunning, 0);
  return 0;
}

bool IsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return path[0] && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Replaces the file part of the module's path: "C:\Kit\nc.dll" with "nc.cnf" gives
// "C:\Kit\nc.cnf". If the module path cannot be read, the result is the bare name.
void ModuleFolderFile(const char* name, char* out, unsigned size) {
  char path[MAX_PATH] = "";
  if (!GetModuleFileNameA(g_ncModule, path, sizeof path)) path[0] = 0;
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = 0;
  else path[0] = 0;
  lstrcpynA(out, path, size);
  // The strict comparison leaves room for the terminating null. A name that does not fit is left
  // off, and out then holds the folder alone.
  if (strlen(out) + strlen(name) < size) strcat(out, name);
}

}  // namespace

// ---------------------------------------------------------------- LDAPADDR

LDAPADDR::LDAPADDR(TUserDefault) {
  host[0] = port[0] = searchBase[0] = directory[0] = 0;
  RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\Network\\Server", 0, host, REPO_TEXT);
  RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\Network\\Port", 0, port, REPO_TEXT);
  RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY "\\Network\\SearchBase", 0, searchBase, REPO_TEXT);
}

// ----------------------------------------------------------- TRepositories

TRepositories::TRepositories() : count(0), current(0), hasResourceManager(0) {
  memset(items, 0, sizeof items);
  // Zero is also REPO_CONNECTING, but the Find methods stop at count, and Append sets a slot to
  // REPO_IDLE before counting it.
  memset(states, 0, sizeof states);
  Build();
}

TRepositories::~TRepositories() { DeleteAll(); }

void TRepositories::Build() {
  std::vector<LDAPADDR*> records;
  LDAPADDR* read[REPO_MAX] = {};
  int readCount = 0;
  // Stays -1 without a registered reader or when the reader cannot open nc.cnf; only then is the
  // registry list used. An opened file that yields no records does not fall back.
  int fromFile = -1;
  if (readDirectoryFile) {
    char path[MAX_PATH];
    ModuleFolderFile("nc.cnf", path, sizeof path);
    DWORD limit = 0;
    fromFile = readDirectoryFile(path, read, REPO_MAX, &readCount, &limit);
    if (fromFile >= 0) NCSetLdapTimeLimit(limit);
    for (int i = 0; i < readCount && i < REPO_MAX; ++i) records.push_back(read[i]);
  }
  if (fromFile < 0) {
    std::vector<char> server(REPO_TEXT), port(REPO_TEXT), base(REPO_TEXT);
    for (int i = 0; i < REPO_MAX; ++i) {
      int kind = 0;
      // Passed by address, so it is set again for each entry, together with the emptied texts.
      unsigned size = REPO_TEXT - 1;
      server[0] = port[0] = base[0] = 0;
      if (!NCGetLdapConfig(&kind, server.data(), port.data(), base.data(), &size, i)) break;
      // A server entry that is an existing folder becomes a record with an empty host and the path
      // in directory, which CreateFor turns into a local folder repository.
      LDAPADDR* record = IsFolder(server.data())
                             ? new (std::nothrow) LDAPADDR("", port.data(), base.data(), server.data())
                             : new (std::nothrow) LDAPADDR(server.data(), port.data(), base.data());
      if (!record) {
        MessageBoxA(0, "Dynamic memory allocation error", "TRepositories::TRepositories: LDAPADDR allocation error",
                    MB_OK);
        NCSetModuleError(NCERR_NOMEMORY);
        break;
      }
      records.push_back(record);
    }
  }
  bool stop = false;
  for (LDAPADDR* record : records) {
    // After a stop the remaining records are still deleted, but no repository is made from them.
    if (!stop) CreateFor(*record, stop);
    delete record;
  }
}

// Makes the repository one record names. The LDAP kind takes a copy of the
// record, as every other kind copies what it needs.
void TRepositories::CreateFor(LDAPADDR& record, bool& stop) {
  // A host without a port is taken as a folder path: host "C:\Channels" with port "" moves to
  // directory and reaches the folder branch below.
  if (record.host[0] && !record.port[0]) {
    RepoCopyText(record.directory, record.host);
    record.host[0] = 0;
  }
  TRepository* made = 0;
  if (record.host[0] && !lstrcmpiA(record.port, "COM")) {
    // A kind without a maker skips just this record; stop stays false and the next record is
    // tried.
    if (!newResourceManager) return;
    made = newResourceManager(record);
    if (!made) {
      NCSetModuleError(NCERR_NOMEMORY);
      stop = true;
      return;
    }
    hasResourceManager = 1;
  } else if (record.host[0]) {
    LDAPADDR* own = new (std::nothrow) LDAPADDR(record);
    made = own ? new (std::nothrow) TNWLdapMarlix(own) : 0;
    if (!made) {
      // Reached with a non-null own when the record was copied but the repository was not
      // allocated. After success this method no longer deletes own.
      delete own;
      NCSetModuleError(NCERR_NOMEMORY);
      stop = true;
      return;
    }
  } else if (record.directory[0]) {
    if (!newDirRepository) return;
    made = newDirRepository(record.directory);
    if (!made) {
      MessageBoxA(GetActiveWindow(), "Dynamic memory allocation error",
                  "N&C: TRepositories::TRepositories: TDir allocation error", MB_ICONERROR);
      stop = true;
      return;
    }
  } else {
    return;
  }
  // made is not null here, so Append refuses only a full set of REPO_MAX items. Further records
  // could not be added either.
  if (!Append(made)) {
    delete made;
    stop = true;
  }
}

// On success the set owns the repository and deletes it later. On false it stays with the caller.
bool TRepositories::Append(TRepository* repository) {
  if (!repository || count >= REPO_MAX) return false;
  items[count] = repository;
  states[count] = REPO_IDLE;
  ++count;
  return true;
}

int TRepositories::InitAll() {
  TLockGuard hold(NCStatusLock());
  for (int i = 0; i < count; ++i)
    if (items[i]) items[i]->Init();
  return 1;
}

int TRepositories::StartConnect() {
  InterlockedExchange(&stopRequested, 0);
  if (count == 0) return 0;
  // Marks the whole set busy before the first Connect, so repositories further down the list
  // already show as busy while earlier ones connect.
  for (int i = 0; i < count; ++i) {
    if (stopRequested) return 0;
    if (items[i]) items[i]->SetBusy(1);
  }
  for (int i = 0; i < count; ++i) {
    if (stopRequested) return 0;
    if (items[i]) {
      // Called before the status lock is taken, so the lock covers only the store and a slow
      // Connect does not hold up readers of the states.
      int state = items[i]->Connect();
      TLockGuard hold(NCStatusLock());
      states[i] = state;
    }
  }
  return 1;
}

int TRepositories::NeedsPolling() {
  // Local folders alone need no polling. A resource manager without LDAP does get a pass: Poll has
  // nothing to wait for there, returns 1 and so sets allSettled.
  return HasLdap() ? 1 : hasResourceManager;
}

// Makes one pass over the set and returns 1 when nothing is left to wait for, which ends the
// calling thread's loop. Note the sense of pending: it starts at 1 and drops to 0 as soon as one
// LDAP repository needs another pass.
int TRepositories::Poll() {
  int pending = 1;
  for (int i = 0; i < count; ++i) {
    TRepository* r = items[i];
    // DisconnectFromCurrent leaves null slots without lowering count.
    if (!r) continue;
    TNWLdap* ldap = r->AsLdap();
    if (!ldap) {
      PollPause(500);
      continue;
    }
    // Without the marker LDAP repositories are passed over and do not keep the polling going.
    if (!marker) continue;
    if (r->IsDisplayed()) {
      TLockGuard hold(NCStatusLock());
      states[i] = REPO_IDLE;
    }
    if (r->IsConnected()) continue;
    if (r->IsBusy()) {
      pending = 0;
      PollPause(500);
      continue;
    }
    int state;
    {
      TLockGuard hold(NCStatusLock());
      state = states[i];
    }
    // A failed bind has no message to wait for; asking the library about
    // message id -1 would take any message of the connection instead.
    if (state == REPO_FAILED) continue;
    int error = 0;
    // Only a state of 1 or more is handed to PollBind as a message id. Any other state left here,
    // such as REPO_IDLE, gives 0 and counts as still waiting.
    int outcome = state >= 1 ? ldap->PollBind(state, error) : 0;
    {
      // Covers the state and the repository's flags together, so that holders of the status lock
      // see both change at once.
      TLockGuard hold(NCStatusLock());
      if (outcome < 0) {
        states[i] = REPO_FAILED;
        r->SetError(1);
      } else if (outcome == 0) {
        pending = 0;
        r->SetError(0);
      } else if (error) {
        states[i] = REPO_FAILED;
        // Asks for one more pass, in which this repository is skipped as REPO_FAILED. A negative
        // outcome sets the same state but does not ask for that pass.
        pending = 0;
      } else {
        states[i] = REPO_CONNECTED;
        r->SetConnected(1);
        NCTrace("multi Connected to %s", ldap->address ? ldap->address->host : "");
      }
    }
    PollPause(500);
  }
  if (pending == 1) InterlockedExchange(&allSettled, 1);
  return pending;
}

int TRepositories::MarkStopping() {
  // Signalled only while a thread runs: the event keeps its signal until a wait takes it, and a
  // leftover one would end the next polling loop at its first check. stopRequested, in contrast,
  // ends StartConnect between two repositories.
  if (threadRunning) SetEvent(StopEvent());
  InterlockedExchange(&stopRequested, 1);
  return 1;
}

int TRepositories::DisconnectFromCurrent() {
  // With current 2 and count 5 this handles items 2, 3 and 4; items 0 and 1 stay until DeleteAll.
  // count is unchanged, so other loops must expect the null slots.
  for (int i = current; i < count; ++i) {
    if (!items[i]) continue;
    if (items[i]->IsConnected()) items[i]->Disconnect();
    delete items[i];
    items[i] = 0;
  }
  return 1;
}

int TRepositories::DeleteAll() {
  for (int i = 0; i < count; ++i) {
    delete items[i];
    items[i] = 0;
  }
  // With count at 0 a second call does nothing, as when the destructor follows an explicit
  // DeleteAll.
  count = 0;
  current = 0;
  return 1;
}

// Compares without regard to case and treats a null host or port as empty. The set keeps ownership
// of the result.
TNWLdap* TRepositories::FindServer(const char* host, const char* port) {
  for (int i = 0; i < count; ++i) {
    TNWLdap* ldap = items[i] ? items[i]->AsLdap() : 0;
    if (!ldap || !ldap->address) continue;
    if (!lstrcmpiA(ldap->address->host, host ? host : "") && !lstrcmpiA(ldap->address->port, port ? port : ""))
      return ldap;
  }
  return 0;
}

int TRepositories::AddServer(const char* host, const char* port, const char* base) {
  if (count >= REPO_MAX) return 0;
  const char* comma = base ? strrchr(base, ',') : 0;
  // Keeps only what follows the last comma: "ou=Sales,o=Kit" becomes "o=Kit". A base without a
  // comma is used whole, and null stays null.
  const char* searchBase = comma ? comma + 1 : base;
  LDAPADDR* address = new (std::nothrow) LDAPADDR(host, port, searchBase);
  TNWLdap* ldap = address ? new (std::nothrow) TNWLdap(address) : 0;
  if (!ldap) {
    delete address;
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  int index = count;
  // Cannot fail, since count was checked above. From here the set owns ldap, so the returns below
  // do not delete it.
  Append(ldap);
  if (!ldap->Init()) return 0;
  if (!ldap->IsBusy()) {
    int id = ldap->Connect();
    if (id == -1) return 0;
    TLockGuard hold(NCStatusLock());
    states[index] = id;
  }
  InterlockedExchange(&allSettled, 0);
  // A polling thread that already runs covers the new slot too, because Poll goes up to the
  // present count.
  if (!threadRunning) {
    HANDLE thread = CreateThread(0, 0, AddServerPollThread, this, 0, 0);
    if (thread) KeepWorker(thread);
  }
  return 1;
}

int TRepositories::SearchAll(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) {
  for (int step = 0; step < count; ++step) {
    // Starts at the repository that answered last and wraps round: with count 4 and current 2 the
    // order is 2, 3, 0, 1. An empty set never gets to the division.
    int i = (current + step) % count;
    if (!items[i] || !items[i]->IsConnected()) continue;
    // index is passed by reference from one repository to the next, so each starts from what the
    // one before left in it.
    if (items[i]->Search(name, scope, index, entry, 0, base)) {
      current = i;
      return 1;
    }
  }
  return 0;
}

TNWLdap* TRepositories::GetLdap(int i) {
  // Null stands for an index out of range, an empty slot and a repository of another kind alike.
  return i >= 0 && i < count && items[i] ? items[i]->AsLdap() : 0;
}

TDir* TRepositories::GetDir(int i) {
  return i >= 0 && i < count && items[i] ? items[i]->AsDir() : 0;
}

RMConnection* TRepositories::GetResourceManager(int i) {
  return i >= 0 && i < count && items[i] ? items[i]->AsResourceManager() : 0;
}

int TRepositories::HasLdap() {
  for (int i = 0; i < count; ++i)
    if (items[i] && items[i]->AsLdap()) return 1;
  return 0;
}

// Writes state only when a failed repository is found; on -1 the caller's value is untouched.
int TRepositories::FindFailed(int& state) {
  for (int i = 0; i < count; ++i)
    if (states[i] == REPO_FAILED) {
      state = states[i];
      return i;
    }
  return -1;
}

int TRepositories::FindConnected() {
  for (int i = 0; i < count; ++i)
    if (states[i] == REPO_CONNECTED) return i;
  return -1;
}

int TRepositories::FindConnecting() {
  for (int i = 0; i < count; ++i)
    if (states[i] == REPO_CONNECTING) return i;
  return -1;
}

void TRepositories::ResetState(int i) {
  if (i >= 0 && i < REPO_MAX) states[i] = REPO_IDLE;
}

int TRepositories::SetState(TRepository* repository, int state) {
  TLockGuard hold(NCStatusLock());
  for (int i = 0; i < count; ++i)
    if (items[i] == repository) {
      states[i] = state;
      return 1;
    }
  return 0;
}

// ------------------------------------------------------ module-wide state

TRepositories* NCRepositories() { return repositories; }
DWORD NCLdapTimeLimit() { return timeLimit; }
void NCSetLdapTimeLimit(DWORD limit) { timeLimit = limit; }
int NCAllSettled() { return allSettled; }
bool NCDirectoryClientPresent() { return marker != 0; }
bool NCConnectThreadRunning() { return threadRunning != 0; }

void NCRegisterDirectoryFileReader(TReadDirectoryFile reader) { readDirectoryFile = reader; }
void NCRegisterDirRepository(TNewDirRepository maker) { newDirRepository = maker; }
void NCRegisterResourceManager(TNewResourceManager maker) { newResourceManager = maker; }

bool NCMakeDirectoryClientMarker() {
  if (!marker) marker = new (std::nothrow) TDirClientMarker("wldap32.dll");
  if (marker && !marker->valid) NCDropDirectoryClientMarker();
  return marker != 0;
}

void NCDropDirectoryClientMarker() {
  delete marker;
  marker = 0;
}

bool NCStartRepositories() {
  // Comes before the connect thread starts, because Poll passes over LDAP repositories while there
  // is no marker.
  NCMakeDirectoryClientMarker();
  if (!repositories) repositories = new (std::nothrow) TRepositories();
  if (!repositories) {
    NCTrace("Allocation of TRepositories failed");
    NCSetModuleError(NCERR_NOMEMORY);
    NCDropDirectoryClientMarker();
    return false;
  }
  // Must precede the thread, whose StartConnect calls Connect on the same repositories.
  repositories->InitAll();
  HANDLE thread = CreateThread(0, 0, ConnectThread, 0, 0, 0);
  if (thread) KeepWorker(thread);
  return true;
}

void NCStopRepositories() {
  if (repositories) repositories->MarkStopping();
  // Holding the connect lock waits for the connect thread; a thread that
  // has not begun yet finds no repositories once it gets the lock.
  TLockGuard hold(NCConnectLock());
  if (repositories) repositories->DisconnectFromCurrent();
  // The add-server poll thread does not take the connect lock: it is told
  // to stop until it has. At the process's end the threads are gone already
  // and the flag stays as they left it.
  while (threadRunning && AnyWorkerRuns()) {
    // Set again on every turn, since a wait may already have consumed the previous signal.
    SetEvent(StopEvent());
    Sleep(10);
  }
  // Clears a flag left by threads that ended without doing so; otherwise no later thread could
  // claim it.
  InterlockedExchange(&threadRunning, 0);
  ForgetEndedWorkers();
  // Takes back a signal nobody consumed, which would stop the polling of the next start at once.
  ResetEvent(StopEvent());
  if (repositories) {
    repositories->DeleteAll();
    delete repositories;
    repositories = 0;
  }
  NCDropDirectoryClientMarker();
}
