// Dial-up networking: the remote access libraries are loaded by name, so
// the driver runs where they are missing (then with no dial-up at all).
#include "dialup.h"

#include <ras.h>
#include <rasdlg.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "company.h"
#include "pxtrace.h"
#include "regutil.h"
#include "textutil.h"

namespace telnet {

namespace {

// Every installation has scrambled with this key; a setting may replace it
// where the records were written with another.
const BYTE kDefaultDialUpKey = 0xA5;
const char kTelnetKey[] = ORVEL_KIT_KEY "\\Telnet";
// Lets the processes update the use table one at a time.
const char kDialUpTableLock[] = "{78A1F741-72EB-11D2-834B-0008C7826433}.lock";
// How long a hang-up may take to show before the channel stops waiting.
const DWORD kHangUpWaitMs = 30000;

// These types must match the ANSI exports in parameters and WINAPI convention. GetProcAddress
// returns an untyped pointer, so the compiler cannot catch a mismatch.
typedef BOOL(WINAPI* RasDialDlgProc)(LPSTR, LPSTR, LPSTR, LPRASDIALDLG);
typedef DWORD(WINAPI* RasDialProc)(LPRASDIALEXTENSIONS, LPCSTR, LPRASDIALPARAMSA, DWORD, LPVOID, LPHRASCONN);
typedef DWORD(WINAPI* RasHangUpProc)(HRASCONN);
typedef DWORD(WINAPI* RasEnumEntriesProc)(LPCSTR, LPCSTR, LPRASENTRYNAMEA, LPDWORD, LPDWORD);
typedef DWORD(WINAPI* RasEnumConnectionsProc)(LPRASCONNA, LPDWORD, LPDWORD);
typedef DWORD(WINAPI* RasGetConnectStatusProc)(HRASCONN, LPRASCONNSTATUSA);
typedef DWORD(WINAPI* RasGetEntryPropertiesProc)(LPCSTR, LPCSTR, LPRASENTRYA, LPDWORD, LPBYTE, LPDWORD);
typedef DWORD(WINAPI* RasGetErrorStringProc)(UINT, LPSTR, DWORD);

// One set per process, filled by Load. A nonzero api stands for "both libraries are loaded". A
// null table means uses are not counted, while dialling still works.
struct TRemoteAccess {
  std::mutex lock;
  int tried = 0;
  HMODULE dialogs = 0;
  HMODULE api = 0;
  RasDialDlgProc DialDlg = 0;
  RasDialProc Dial = 0;
  RasHangUpProc HangUp = 0;
  RasEnumEntriesProc EnumEntries = 0;
  RasEnumConnectionsProc EnumConnections = 0;
  RasGetConnectStatusProc GetConnectStatus = 0;
  RasGetEntryPropertiesProc GetEntryProperties = 0;
  RasGetErrorStringProc GetErrorString = 0;
  HANDLE mapping = 0;
  DialUpTable* table = 0;
  HANDLE tableLock = 0;
};

// The static inside the function is built on the first call, so nothing depends on the order in
// which global objects are constructed.
TRemoteAccess& Ras() {
  static TRemoteAccess ras;
  return ras;
}

// A missing export leaves the field null. Load ignores the result, because Complete later checks
// all the pointers together.
template <typename T>
bool Bind(HMODULE module, const char* name, T* field) {
  *field = reinterpret_cast<T>(GetProcAddress(module, name));
  return *field != 0;
}

// Loading inside the library entry would run under the loader's lock, so
// the libraries come on the first call that needs them.
bool Load(TRemoteAccess& ras) {
  // A failed attempt is remembered too: tried is 1 and api is 0, so later calls return false
  // without searching again until ReleaseDialUpSupport clears tried. Callers hold ras.lock.
  if (ras.tried) return ras.api != 0;
  ras.tried = 1;
  ras.dialogs = LoadLibraryA("RASDLG.DLL");
  if (!ras.dialogs) return false;
  ras.api = LoadLibraryA("RASAPI32.DLL");
  // Both libraries or neither: the dialogs are given back here so that api alone can tell the
  // outcome.
  if (!ras.api) {
    FreeLibrary(ras.dialogs);
    ras.dialogs = 0;
    return false;
  }
  Bind(ras.dialogs, "RasDialDlgA", &ras.DialDlg);
  Bind(ras.api, "RasDialA", &ras.Dial);
  Bind(ras.api, "RasHangUpA", &ras.HangUp);
  Bind(ras.api, "RasEnumEntriesA", &ras.EnumEntries);
  Bind(ras.api, "RasEnumConnectionsA", &ras.EnumConnections);
  Bind(ras.api, "RasGetConnectStatusA", &ras.GetConnectStatus);
  Bind(ras.api, "RasGetEntryPropertiesA", &ras.GetEntryProperties);
  Bind(ras.api, "RasGetErrorStringA", &ras.GetErrorString);

  ras.tableLock = CreateMutexA(0, FALSE, kDialUpTableLock);
  ras.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, sizeof(DialUpTable), kDialUpTableName);
  // This must come straight after CreateFileMappingA. Opening another process's table also
  // succeeds and differs just in the last error, which a later call could overwrite.
  bool created = ras.mapping && GetLastError() != ERROR_ALREADY_EXISTS;
  if (ras.mapping) {
    DialUpTable* table = static_cast<DialUpTable*>(MapViewOfFile(ras.mapping, FILE_MAP_WRITE, 0, 0, sizeof(DialUpTable)));
    if (table && created) {
      // The two sizes serve as the layout mark that the check below compares. The creator alone
      // writes them; a process that joins keeps the counts already there.
      table->headerSize = 12;
      table->entrySize = sizeof(DialUpTableEntry);
      table->count = 0;
    }
    // A table of another layout is left alone.
    if (table && (table->headerSize != 12 || table->entrySize != sizeof(DialUpTableEntry))) {
      UnmapViewOfFile(table);
      table = 0;
    }
    ras.table = table;
  }
  // Trouble with the mutex, mapping or view does not make loading fail. AddUse then does nothing,
  // and DropUse reports a last use.
  return true;
}

// Load succeeds even when an export is absent, so this check is what makes it possible to call the
// pointers without testing each one.
bool Complete(const TRemoteAccess& ras) {
  return ras.api && ras.DialDlg && ras.Dial && ras.HangUp && ras.EnumEntries && ras.EnumConnections &&
         ras.GetConnectStatus && ras.GetEntryProperties && ras.GetErrorString;
}

// Holds the use table for one update.
class TTableLock {
 public:
  // Without a mutex the guard does nothing. A mutex belongs to the thread that waited for it, so
  // the guard must be destroyed on the thread that made it.
  explicit TTableLock(TRemoteAccess& ras) : handle(ras.tableLock) {
    if (handle) WaitForSingleObject(handle, 10000);
  }
  ~TTableLock() {
    if (handle) ReleaseMutex(handle);
  }

 private:
  HANDLE handle;
};

// Call it with the table held: the result points into shared memory, and DropUse in any process
// may move the rows. The phone book path is compared without regard to case, the entry name
// exactly. The count is capped at 15, the table's capacity, because other processes write it.
DialUpTableEntry* FindUse(DialUpTable* table, const DialUpRecord& record) {
  if (!table) return 0;
  DWORD count = table->count <= 15 ? table->count : 15;
  for (DWORD i = 0; i < count; ++i) {
    DialUpTableEntry& entry = table->entries[i];
    if (lstrcmpiA(entry.PhoneBook, record.PhoneBook) == 0 && strcmp(entry.Entry, record.Entry) == 0) return &entry;
  }
  return 0;
}

// The RAS functions take a null phone book as the default one; an empty string would be taken as a
// path.
const char* PhoneBookOrNull(const char* path) { return path && path[0] ? path : 0; }

// N is deduced from the array, so passing a plain pointer does not compile.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

// Brings the dial-up monitor up minimised, leaving the activation where it
// was.
void StartMonitor() {
  HWND before = GetForegroundWindow();
  STARTUPINFOA start;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION process;
  char command[] = "rasmon.exe";
  // Dialling does not depend on the monitor, so a failed start is passed over.
  if (!CreateProcessA(0, command, 0, 0, FALSE, 0, 0, 0, &start, &process)) return;
  // Waits up to 5 seconds for the monitor to become idle, so that the foreground window is
  // compared after it has had time to start.
  WaitForInputIdle(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (before && GetForegroundWindow() != before) SetForegroundWindow(before);
}

}  // namespace

// Each byte is XORed with the key plus its index, wrapping at 256. With key 0xA5, "ab" becomes
// 0x61^0xA5 = 0xC4 and 0x62^0xA6 = 0xC4, and the length 2 becomes 0xA7. The length changes last
// because the loop count needs the plain value.
void ScrambleDialUpPassword(DialUpRecord& record, BYTE key) {
  DWORD n = record.PasswordLength <= 256 ? record.PasswordLength : 256;
  for (DWORD i = 0; i < n; ++i) record.Password[i] = (char)((BYTE)record.Password[i] ^ (BYTE)(key + i));
  record.PasswordLength ^= key;
}

// The reverse order of scrambling: the length must be plain before it can bound the loop. A length
// above 256 cannot be a valid record, so the password is emptied. At length 256 the terminator
// goes to index 256, so Password needs 257 bytes.
void UnscrambleDialUpPassword(DialUpRecord& record, BYTE key) {
  record.PasswordLength ^= key;
  if (record.PasswordLength > 256) {
    record.PasswordLength = 0;
    memset(record.Password, 0, sizeof record.Password);
    return;
  }
  for (DWORD i = 0; i < record.PasswordLength; ++i)
    record.Password[i] = (char)((BYTE)record.Password[i] ^ (BYTE)(key + i));
  record.Password[record.PasswordLength] = 0;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "165" and "0xA5" give the same key.
// The cast keeps the low 8 bits. The setting is read on each call, so a change between Load and
// Stored alters how the record is written.
BYTE DialUpKey() {
  char value[20];
  if (RegReadValue(HKEY_CURRENT_USER, kTelnetKey, "DialUpKey", value, sizeof value) && value[0])
    return (BYTE)strtoul(value, 0, 0);
  return kDefaultDialUpKey;
}

// Every use of the function pointers must follow a true result from here. The pointers are then
// read without the lock, since Load does not write them again until a release.
bool DialUpSupport() {
  TRemoteAccess& ras = Ras();
  std::lock_guard<std::mutex> guard(ras.lock);
  return Load(ras) && Complete(ras);
}

void ReleaseDialUpSupport(bool processEnding) {
  TRemoteAccess& ras = Ras();
  // Windows keeps the shared table while any process still holds it, so the counts of other
  // processes survive this.
  if (ras.table) UnmapViewOfFile(ras.table);
  if (ras.mapping) CloseHandle(ras.mapping);
  if (ras.tableLock) CloseHandle(ras.tableLock);
  // At process end the libraries may already be gone.
  if (!processEnding) {
    if (ras.api) FreeLibrary(ras.api);
    if (ras.dialogs) FreeLibrary(ras.dialogs);
  }
  ras.table = 0;
  ras.mapping = ras.tableLock = 0;
  ras.api = ras.dialogs = 0;
  // Lets a later call load the libraries and join the table afresh.
  ras.tried = 0;
}

// Writes names each ended by a null, with one more null closing the list: "A" and "BC" take 6
// bytes. An empty list needs two nulls, hence the minimum size.
bool DialUpEntries(const char* phoneBook, char* names, int size) {
  if (!names || size < 2) return false;
  names[0] = names[1] = 0;
  if (!DialUpSupport()) return false;
  RASENTRYNAMEA entries[64];
  memset(entries, 0, sizeof entries);
  // RAS reads the structure version from the first element's dwSize, so it must be set before the
  // call.
  entries[0].dwSize = sizeof entries[0];
  DWORD bytes = sizeof entries, count = 0;
  // More than 64 entries do not fit the buffer; RAS then reports an error and the list stays
  // empty.
  if (Ras().EnumEntries(0, PhoneBookOrNull(phoneBook), entries, &bytes, &count) != 0) return false;
  int at = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    int n = lstrlenA(entries[i].szEntryName);
    // Room is needed for the name, its null and the closing null. With size 5, "A" leaves at = 2,
    // and "BC" would need 2+2+2 = 6, so the list ends after "A" and the call still returns true.
    if (at + n + 2 > size) break;
    memcpy(names + at, entries[i].szEntryName, n + 1);
    at += n + 1;
  }
  names[at] = 0;
  return true;
}

// The number is emptied first, so every failure leaves an empty string.
void DialUpPhoneNumber(const char* phoneBook, const char* entry, char* number, int size) {
  if (!number || size <= 0) return;
  number[0] = 0;
  if (!entry || !entry[0] || !DialUpSupport()) return;
  RASENTRYA properties;
  memset(&properties, 0, sizeof properties);
  properties.dwSize = sizeof properties;
  DWORD bytes = sizeof properties;
  if (Ras().GetEntryProperties(PhoneBookOrNull(phoneBook), entry, &properties, &bytes, 0, 0) == 0)
    CopyStringN(number, properties.szLocalPhoneNumber, size);
}

// False also when RAS succeeds with an empty text. Without dial-up support the buffer is left
// untouched.
bool DialUpErrorText(DWORD code, char* text, int size) {
  if (!text || size <= 0 || !DialUpSupport()) return false;
  text[0] = 0;
  return Ras().GetErrorString(code, text, size) == 0 && text[0];
}

// This is the member Load, which hides the library loader of the same name; null gives a blank
// record.
TDialUp::TDialUp() : connection(0), failed(0) { Load(0, 0); }

void TDialUp::Load(const DialUpRecord* stored, unsigned storedSize) {
  memset(&record, 0, sizeof record);
  // A record of another size is not interpreted: the channel starts blank. Stored strings may lack
  // a terminator, so each is ended before strcmp or a copy can run past it.
  if (stored && storedSize == sizeof record) {
    record = *stored;
    UnscrambleDialUpPassword(record, DialUpKey());
    Terminate(record.PhoneBook);
    Terminate(record.Entry);
    Terminate(record.UserName);
    Terminate(record.Domain);
  }
  record.size = sizeof record;
}

// Scrambles a copy, so the member record stays plain for dialling.
DialUpRecord TDialUp::Stored() const {
  DialUpRecord copy = record;
  copy.size = sizeof copy;
  // Without the cap, a length of 300 would come back as 300 and make UnscrambleDialUpPassword drop
  // the whole password.
  if (copy.PasswordLength > 256) copy.PasswordLength = 256;
  ScrambleDialUpPassword(copy, DialUpKey());
  return copy;
}

// The caller must have had a true DialUpSupport. The match is by entry name alone; the phone book
// plays no part.
void* TDialUp::FindActive(bool* found) const {
  *found = false;
  RASCONNA connections[16];
  memset(connections, 0, sizeof connections);
  connections[0].dwSize = sizeof connections[0];
  DWORD bytes = sizeof connections, count = 0;
  if (Ras().EnumConnections(connections, &bytes, &count) != 0) return 0;
  for (DWORD i = 0; i < count && i < 16; ++i) {
    if (strcmp(connections[i].szEntryName, record.Entry) == 0) {
      *found = true;
      return connections[i].hrasconn;
    }
  }
  return 0;
}

bool TDialUp::EntryConnected() const {
  if (!record.UseDialUp || !record.Entry[0] || !DialUpSupport()) return false;
  bool found;
  FindActive(&found);
  return found;
}

void TDialUp::AddUse() {
  TRemoteAccess& ras = Ras();
  TTableLock hold(ras);
  DialUpTable* table = ras.table;
  if (!table) return;
  if (DialUpTableEntry* entry = FindUse(table, record)) {
    // Another channel or process already counts this connection, so it shares that row. When all
    // 15 rows are taken, the use goes uncounted and DropUse later treats it as the last.
    ++entry->Uses;
  } else if (table->count < 15) {
    DialUpTableEntry& added = table->entries[table->count];
    memset(&added, 0, sizeof added);
    CopyStringN(added.PhoneBook, record.PhoneBook, sizeof added.PhoneBook);
    CopyStringN(added.Entry, record.Entry, sizeof added.Entry);
    added.Uses = 1;
    ++table->count;
  }
}

// One use less; true when that was the entry's last one (or the table
// does not know the connection).
bool TDialUp::DropUse() {
  TRemoteAccess& ras = Ras();
  TTableLock hold(ras);
  DialUpTable* table = ras.table;
  DialUpTableEntry* entry = FindUse(table, record);
  if (!entry) return true;
  if (entry->Uses > 1) {
    --entry->Uses;
    return false;
  }
  DWORD index = (DWORD)(entry - table->entries);
  DWORD count = table->count <= 15 ? table->count : 15;
  // Closes the gap so the used rows stay contiguous. With 3 rows and index 1, 3-1-1 = 1 row moves
  // down; for the last row nothing moves.
  memmove(&table->entries[index], &table->entries[index + 1], (count - index - 1) * sizeof(DialUpTableEntry));
  table->count = count - 1;
  return true;
}

// Returns 1 when connected and 0 otherwise. With dial-up switched off or unsupported, the result
// is 0 with *error 0 and failed clear, which tells it apart from a failed dial.
int TDialUp::Dial(HWND owner, bool noDialog, DWORD* error) {
  failed = 0;
  *error = 0;
  if (!record.UseDialUp || !DialUpSupport()) return 0;
  TRemoteAccess& ras = Ras();

  bool found;
  void* active = FindActive(&found);
  if (found) {
    // A connection the table does not know belongs to someone else: used,
    // never hung up by this channel.
    TTableLock hold(ras);
    if (DialUpTableEntry* entry = FindUse(ras.table, record)) {
      ++entry->Uses;
      connection = active;
    }
    return 1;
  }

  StartMonitor();
  HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
  int result = 0;
  if (!record.UseSystemDialog || noDialog) {
    // No active connection has the entry's name, but this channel may still hold a handle from an
    // earlier dial. An invalid handle is forgotten; one still connected is reused instead of
    // dialling again.
    bool standing = false;
    if (connection) {
      RASCONNSTATUSA status;
      memset(&status, 0, sizeof status);
      status.dwSize = sizeof status;
      DWORD rc = ras.GetConnectStatus((HRASCONN)connection, &status);
      if (rc == ERROR_INVALID_HANDLE) connection = 0;
      else if (rc == 0 && status.rasconnstate == RASCS_Connected) standing = true;
    }
    if (standing) {
      result = 1;
    } else {
      RASDIALEXTENSIONS extensions;
      memset(&extensions, 0, sizeof extensions);
      extensions.dwSize = sizeof extensions;
      extensions.dwfOptions = RDEOPT_UsePrefixSuffix;
      extensions.hwndParent = owner;
      RASDIALPARAMSA params;
      memset(&params, 0, sizeof params);
      params.dwSize = sizeof params;
      CopyStringN(params.szEntryName, record.Entry, sizeof params.szEntryName);
      CopyStringN(params.szUserName, record.UserName, sizeof params.szUserName);
      CopyStringN(params.szPassword, record.Password, sizeof params.szPassword);
      CopyStringN(params.szDomain, record.Domain, sizeof params.szDomain);
      params.dwSubEntry = record.SubEntry;
      HRASCONN dialled = 0;
      // With no notifier, RasDial returns when the connection is up or has failed, so a zero
      // result means connected.
      DWORD rc = ras.Dial(&extensions, PhoneBookOrNull(record.PhoneBook), &params, 0, 0, &dialled);
      // The plain password copy is wiped before either outcome is handled.
      SecureZeroMemory(params.szPassword, sizeof params.szPassword);
      if (rc == 0) {
        connection = dialled;
        result = 1;
      } else {
        *error = rc;
        failed = 1;
        // A failed dial still holds the port until its handle is hung up;
        // it never counted as a use.
        if (dialled) ras.HangUp(dialled);
        // Gives up a connection held from an earlier dial. The separate variable keeps the dial's
        // own code in *error.
        DWORD ignored;
        HangUp(&ignored);
      }
    }
  } else {
    RASDIALDLG info;
    memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    info.hwndOwner = owner;
    info.dwSubEntry = record.SubEntry;
    if (!ras.DialDlg(const_cast<char*>(PhoneBookOrNull(record.PhoneBook)), record.Entry, 0, &info)) {
      *error = info.dwError;
      failed = 1;
    } else {
      // RasDialDlg returns no connection handle, so it is looked up by entry name. If none is
      // found, the dial still counts as done, but no use is added and HangUp has nothing to close.
      connection = FindActive(&found);
      result = 1;
    }
  }
  if (result && connection) AddUse();
  SetCursor(cursor);
  return result;
}

int TDialUp::HangUp(DWORD* error) {
  *error = 0;
  if (!connection) return 1;
  HRASCONN held = (HRASCONN)connection;
  // Cleared before anything can fail, so a second HangUp returns 1 at once and cannot drop the
  // same use twice.
  connection = 0;
  // Leaves before DropUse, so a kept connection stays counted in the table and other channels do
  // not see themselves as its last user.
  if (record.KeepConnection) return 1;
  if (!DialUpSupport() || !DropUse()) return 1;
  TRemoteAccess& ras = Ras();
  DWORD rc = ras.HangUp(held);
  if (rc != 0) {
    *error = rc;
    return 0;
  }
  // RasHangUp can return before the line is down, and the port is free once the handle has become
  // invalid. The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is
  // 32 ms.
  DWORD start = GetTickCount();
  for (;;) {
    RASCONNSTATUSA status;
    memset(&status, 0, sizeof status);
    status.dwSize = sizeof status;
    if (ras.GetConnectStatus(held, &status) == ERROR_INVALID_HANDLE) break;
    if (GetTickCount() - start > kHangUpWaitMs) {
      // Running out of time is logged but still returns 1, since RAS accepted the hang-up.
      TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_WARNINGS, "telnet: dial-up connection still up after hang-up");
      break;
    }
    Sleep(0);
  }
  return 1;
}

}  // namespace telnet
