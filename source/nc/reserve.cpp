// Reservation of channels across processes, and opening a channel from its
// channel file.
#include "reserve.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "drvinfo.h"
#include "ncdirs.h"
#include "ncint.h"
#include "textutil.h"

namespace {

HANDLE tableMutex;
HANDLE tableSection;
ChannelReservationTable* table;
HANDLE startSection;
ChannelOwnerStartTable* starts;

const DWORD kMutexWait = 30000;

// The thread that holds the table's mutex, and how deep: an operation
// inside another (a selection checks and reserves under its own lock) takes
// no second turn at the server. Only the holder writes them, under the
// mutex, and clears the thread before it lets go: another thread never
// reads its own number there.
DWORD lockOwner;
int lockDepth;

// Every table operation waits once, at most 30 s, for the table. A holder
// that hangs makes the operation fail; one that died hands the lock on
// (abandoned), and the operation goes ahead.
class TTableLock {
 public:
  TTableLock() : held(!tableMutex) {
    if (!tableMutex) return;
    if (lockOwner == GetCurrentThreadId()) {
      ++lockDepth;
      held = true;
      return;
    }
    DWORD wait = WaitForSingleObject(tableMutex, kMutexWait);
    held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    if (!held) {
      NCTrace("Channel table: lock not obtained in %lu ms", kMutexWait);
      return;
    }
    lockOwner = GetCurrentThreadId();
    lockDepth = 1;
  }
  ~TTableLock() {
    if (!held || !tableMutex) return;
    if (--lockDepth > 0) return;
    lockOwner = 0;
    ReleaseMutex(tableMutex);
  }
  bool Held() const { return held; }

 private:
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;
  bool held;
};

// The count lives in memory every process can write: never trust it.
int EntriesInUse() {
  if (!table) return 0;
  LONG count = table->Count;
  if (count < 0) return 0;
  return count > NC_RESERVATION_ENTRIES ? NC_RESERVATION_ENTRIES : (int)count;
}

int StartsInUse() {
  if (!starts) return 0;
  LONG count = starts->Count;
  if (count < 0) return 0;
  return count > NC_RESERVATION_ENTRIES ? NC_RESERVATION_ENTRIES : (int)count;
}

bool SameOwner(const ChannelOwnerStart& record, DWORD processId, const char* identifier) {
  return record.ProcessId == processId && !strncmp(record.Identifier, identifier, NC_IDENTIFIER_SIZE - 1);
}

// Index of the start record of an owner's reservation, or -1. Table lock held.
int FindStart(DWORD processId, const char* identifier) {
  int count = StartsInUse();
  for (int i = 0; i < count; ++i)
    if (SameOwner(starts->Records[i], processId, identifier)) return i;
  return -1;
}

void DropStart(int index) {
  int count = StartsInUse();
  if (index < 0 || index >= count) return;
  for (int i = index + 1; i < count; ++i) starts->Records[i - 1] = starts->Records[i];
  memset(&starts->Records[count - 1], 0, sizeof starts->Records[count - 1]);
  starts->Count = count - 1;
}

bool HasEntry(const ChannelOwnerStart& record) {
  int count = EntriesInUse();
  for (int i = 0; i < count; ++i)
    if (record.ProcessId == table->Entries[i].ProcessId &&
        !strncmp(record.Identifier, table->Entries[i].Identifier, NC_IDENTIFIER_SIZE - 1))
      return true;
  return false;
}

// Table lock held. Without room the start stays unknown, and the owner is
// judged by its process id alone.
void RememberStart(DWORD processId, const char* identifier) {
  if (!starts) return;
  DropStart(FindStart(processId, identifier));
  if (StartsInUse() >= NC_RESERVATION_ENTRIES) {
    // Entries freed or taken over elsewhere leave their records behind.
    for (int i = StartsInUse() - 1; i >= 0; --i)
      if (!HasEntry(starts->Records[i])) DropStart(i);
  }
  int slot = StartsInUse();
  if (slot >= NC_RESERVATION_ENTRIES) return;
  FILETIME started, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &started, &exited, &kernel, &user)) return;
  ChannelOwnerStart& record = starts->Records[slot];
  memset(&record, 0, sizeof record);
  record.ProcessId = processId;
  record.Started = started;
  memcpy(record.Identifier, identifier, sizeof record.Identifier);
  record.Identifier[NC_IDENTIFIER_SIZE - 1] = 0;
  starts->Count = slot + 1;
}

// The identifier of a channel, cut to 2047 characters; false when absent.
bool ReadIdentifier(const TChannel* channel, char (&identifier)[NC_IDENTIFIER_SIZE]) {
  unsigned got = channel->GetProp(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier, NC_IDENTIFIER_SIZE - 1);
  if (got > NC_IDENTIFIER_SIZE - 1) got = NC_IDENTIFIER_SIZE - 1;
  identifier[got] = 0;
  return identifier[0] != 0;
}

bool IsExistingFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsPort(const std::string& field) {
  if (field.empty()) return false;
  for (char c : field)
    if (!isdigit((unsigned char)c)) return false;
  return true;
}

bool IsHost(const std::string& field) {
  if (field.empty() || IsPort(field)) return false;
  bool seenAlnum = false;
  for (char c : field) {
    if (isalnum((unsigned char)c)) {
      seenAlnum = true;
    } else if (c == '_' || c == '-') {
      if (!seenAlnum) return false;
    } else if (c != '.') {
      return false;
    }
  }
  return true;
}

// The first field of each kind of an identifier.
struct TIdentifierFields {
  std::string file, distinguishedName, host, port;
  bool hasFile = false, hasDistinguishedName = false, hasHost = false, hasPort = false;

  explicit TIdentifierFields(const char* identifier) {
    const char* p = identifier;
    while (p && *p) {
      const char* end = strchr(p, ';');
      std::string field = end ? std::string(p, end - p) : std::string(p);
      p = end ? end + 1 : 0;
      if (field.empty()) continue;
      if (!hasFile && IsExistingFile(field.c_str())) {
        file = field;
        hasFile = true;
      }
      if (!hasDistinguishedName && NCIsDistinguishedName(field.c_str())) {
        distinguishedName = field;
        hasDistinguishedName = true;
      }
      if (!hasHost && IsHost(field)) {
        host = field;
        hasHost = true;
      }
      if (!hasPort && IsPort(field)) {
        port = field;
        hasPort = true;
      }
    }
  }

  bool HasDirectoryFields() const { return hasDistinguishedName && hasHost && hasPort; }
};

bool SameFields(const TIdentifierFields& a, const TIdentifierFields& b) {
  if (a.HasDirectoryFields() && b.HasDirectoryFields()) {
    if (_stricmp(a.distinguishedName.c_str(), b.distinguishedName.c_str()) ||
        _stricmp(a.host.c_str(), b.host.c_str()) || _stricmp(a.port.c_str(), b.port.c_str()))
      return false;
  }
  return a.hasFile && b.hasFile && !_stricmp(a.file.c_str(), b.file.c_str());
}

bool HasField(const char* identifier, const std::string& wanted) {
  for (const char* p = identifier; p && *p;) {
    const char* end = strchr(p, ';');
    size_t length = end ? (size_t)(end - p) : strlen(p);
    if (length == wanted.size() && !_strnicmp(p, wanted.c_str(), length)) return true;
    p = end ? end + 1 : 0;
  }
  return false;
}

bool StartOf(HANDLE process, FILETIME& started) {
  FILETIME exited, kernel, user;
  return GetProcessTimes(process, &started, &exited, &kernel, &user) != 0;
}

// Whether the owner of an entry still runs. A killed process stays openable
// for a while after its end, so its exit code decides; a process id that a
// newer process has taken is told apart by its start time.
bool OwnerRuns(const ChannelReservationEntry& entry) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.ProcessId);
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // runs, as another user
  DWORD code = 0;
  bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  FILETIME started;
  int known = runs ? FindStart(entry.ProcessId, entry.Identifier) : -1;
  if (known >= 0 && StartOf(process, started)) runs = CompareFileTime(&started, &starts->Records[known].Started) == 0;
  CloseHandle(process);
  return runs;
}

enum TOwners { kAnyOwner, kOwnOnly, kLiveOwners, kDeadOwners };

// Index of the first entry naming the same channel whose owner is of the
// kind asked for, or -1. Table lock held.
int FindSameChannel(const char* identifier, TOwners owners) {
  TIdentifierFields fields(identifier);
  if (!fields.hasFile) return -1;  // nothing without a file can match
  DWORD self = GetCurrentProcessId();
  int count = EntriesInUse();
  for (int i = 0; i < count; ++i) {
    const ChannelReservationEntry& entry = table->Entries[i];
    if (owners == kOwnOnly && entry.ProcessId != self) continue;
    char other[NC_IDENTIFIER_SIZE];
    memcpy(other, entry.Identifier, sizeof other);
    other[NC_IDENTIFIER_SIZE - 1] = 0;
    // Only an entry with our file among its fields can match; skipping the
    // others spares a file system look-up per field and entry.
    if (!HasField(other, fields.file)) continue;
    if (!SameFields(fields, TIdentifierFields(other))) continue;
    if (owners == kLiveOwners && !OwnerRuns(entry)) continue;
    if (owners == kDeadOwners && OwnerRuns(entry)) continue;
    return i;
  }
  return -1;
}

int FindOwnExact(const char* identifier) {
  if (!identifier[0]) return -1;
  DWORD self = GetCurrentProcessId();
  int count = EntriesInUse();
  for (int i = 0; i < count; ++i) {
    const ChannelReservationEntry& entry = table->Entries[i];
    if (entry.ProcessId == self && !_strnicmp(entry.Identifier, identifier, NC_IDENTIFIER_SIZE - 1)) return i;
  }
  return -1;
}

// A full table gives up the entries of owners that ended: they protect
// nothing, and would keep every other channel out. Table lock held.
void DropDeadEntries() {
  int count = EntriesInUse(), kept = 0;
  for (int i = 0; i < count; ++i) {
    if (!OwnerRuns(table->Entries[i])) continue;
    if (kept != i) table->Entries[kept] = table->Entries[i];
    ++kept;
  }
  for (int i = kept; i < count; ++i) memset(&table->Entries[i], 0, sizeof table->Entries[i]);
  table->Count = kept;
}

std::string WithoutBlanks(const char* text) {
  std::string result;
  for (; *text; ++text)
    if (*text != ' ') result += *text;
  return result;
}

bool IsVorpaIdentifier(const char* identifier) {
  static const char prefix[] = "VORPA:";
  const size_t length = sizeof prefix - 1;
  return !strncmp(identifier, prefix, length) && identifier[length] && strchr(identifier + length, ';');
}

// The channel file that an identifier's first field names.
std::string FileNameFromIdentifier(const char* identifier) {
  std::string name = identifier;
  size_t cut = name.find(';');
  if (cut != std::string::npos) name.erase(cut);
  size_t equals = name.find('=');
  if (equals != std::string::npos) name.erase(0, equals + 1);
  cut = name.find(',');
  if (cut != std::string::npos) name.erase(cut);
  if (name.find(".chn") == std::string::npos) name += ".chn";
  if (name.find('\\') == std::string::npos) {
    char directory[MAX_PATH];
    if (NCChannelDirectory(directory, sizeof directory)) {
      std::string prefix = directory;
      if (!prefix.empty() && prefix[prefix.size() - 1] != '\\') prefix += '\\';
      name = prefix + name;
    }
  }
  return name;
}

}  // namespace

// ------------------------------------------------------------ the table

bool NCReservationAttach() {
  if (!tableMutex) tableMutex = CreateMutexA(0, FALSE, NC_RESERVATION_MUTEX);
  if (table) return true;
  tableSection = CreateFileMappingA(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, sizeof(ChannelReservationTable),
                                    NC_RESERVATION_SECTION);
  if (!tableSection) return false;
  bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  table = (ChannelReservationTable*)MapViewOfFile(tableSection, FILE_MAP_ALL_ACCESS, 0, 0,
                                                  sizeof(ChannelReservationTable));
  if (!table) {
    CloseHandle(tableSection);
    tableSection = 0;
    return false;
  }
  if (created) {
    TTableLock lock;
    memset(table, 0, sizeof *table);
  }
  if (!starts) {
    // Without it owners are told apart by their process ids alone.
    startSection = CreateFileMappingA(INVALID_HANDLE_VALUE, 0, PAGE_READWRITE, 0, sizeof(ChannelOwnerStartTable),
                                      NC_OWNER_START_SECTION);
    if (startSection) {
      bool fresh = GetLastError() != ERROR_ALREADY_EXISTS;
      starts = (ChannelOwnerStartTable*)MapViewOfFile(startSection, FILE_MAP_ALL_ACCESS, 0, 0,
                                                      sizeof(ChannelOwnerStartTable));
      if (!starts) {
        CloseHandle(startSection);
        startSection = 0;
      } else if (fresh) {
        TTableLock lock;
        memset(starts, 0, sizeof *starts);
      }
    }
  }
  return true;
}

void NCReservationDetach() {
  if (starts) UnmapViewOfFile(starts);
  starts = 0;
  if (startSection) CloseHandle(startSection);
  startSection = 0;
  if (table) UnmapViewOfFile(table);
  table = 0;
  if (tableSection) CloseHandle(tableSection);
  tableSection = 0;
  if (tableMutex) CloseHandle(tableMutex);
  tableMutex = 0;
}

bool NCSameChannel(const char* a, const char* b) {
  return SameFields(TIdentifierFields(a), TIdentifierFields(b));
}

bool NCChannelInUse(const char* identifier, DWORD* owner) {
  TTableLock lock;
  if (!lock.Held()) return true;  // unknown: the channel is not handed out
  if (!identifier || !table) return false;
  char wanted[NC_IDENTIFIER_SIZE];
  lstrcpynA(wanted, identifier, sizeof wanted);
  const bool blankFree = NCIsDistinguishedName(wanted) != 0;
  std::string key = blankFree ? WithoutBlanks(wanted) : std::string(wanted);
  int count = EntriesInUse();
  for (int i = 0; i < count; ++i) {
    const ChannelReservationEntry& entry = table->Entries[i];
    char other[NC_IDENTIFIER_SIZE];
    memcpy(other, entry.Identifier, sizeof other);
    other[NC_IDENTIFIER_SIZE - 1] = 0;
    std::string otherKey = blankFree ? WithoutBlanks(other) : std::string(other);
    if (_stricmp(key.c_str(), otherKey.c_str())) continue;
    // Entries of processes that ended stay, but no longer hold the channel.
    if (!OwnerRuns(entry)) continue;
    if (owner) *owner = entry.ProcessId;
    return true;
  }
  return false;
}

bool NCChannelRegistered(const char* identifier) {
  TTableLock lock;
  if (!lock.Held()) return true;
  if (!identifier || !table) return false;
  char wanted[NC_IDENTIFIER_SIZE];
  lstrcpynA(wanted, identifier, sizeof wanted);
  // A dead owner's entry holds nothing: it is taken over by the next owner.
  return FindSameChannel(wanted, kLiveOwners) >= 0;
}

bool TChannel::RegisterID() {
  TTableLock lock;
  if (!lock.Held()) return false;
  if (NCMultipleInstancesAllowed()) {
    ChannelUsageRecord usage;
    if (GetProp(&GUID_NC_CHANNEL_USAGE, 0, 0, 0) == sizeof usage &&
        GetProp(&GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) == sizeof usage &&
        usage.protocolKind == PROTOCOLDRT_TELNET) {
      NCTrace("RegisterID: Skipping reservation due to PROTOCOLDRT_TELNET");
      return true;
    }
  }
  char identifier[NC_IDENTIFIER_SIZE];
  if (!ReadIdentifier(this, identifier)) return true;
  if (!table) return true;
  // Exactly one running process holds a channel: a live entry for it
  // refuses, a dead owner's entry passes to us.
  if (FindSameChannel(identifier, kLiveOwners) >= 0) {
    NCTrace("RegisterID: Channel is held by a running process");
    return false;
  }
  int slot = FindSameChannel(identifier, kDeadOwners);
  if (slot < 0 && EntriesInUse() >= NC_RESERVATION_ENTRIES) DropDeadEntries();
  if (slot < 0) {
    slot = EntriesInUse();
    if (slot >= NC_RESERVATION_ENTRIES) {
      // Handing the channel out unprotected would let a second process open
      // the same connection.
      NCTrace("RegisterID: Reservation table full, channel not reserved");
      return false;
    }
  }
  ChannelReservationEntry& entry = table->Entries[slot];
  memset(&entry, 0, sizeof entry);
  entry.ProcessId = GetCurrentProcessId();
  memcpy(entry.Identifier, identifier, sizeof entry.Identifier);
  // The object may be larger than the image: never write past it.
  const size_t image = sizeof(TChannel) < sizeof entry.ChannelImage ? sizeof(TChannel) : sizeof entry.ChannelImage;
  memcpy(entry.ChannelImage, this, image);
  RememberStart(entry.ProcessId, entry.Identifier);
  if (slot == EntriesInUse()) table->Count = slot + 1;
  reserved = 1;
  return true;
}

void TChannel::UnregisterID() {
  TTableLock lock;
  char identifier[NC_IDENTIFIER_SIZE];
  ReadIdentifier(this, identifier);
  // Without the lock the entry stays; it passes on once this process ends.
  if (table && lock.Held()) {
    int found = FindSameChannel(identifier, kOwnOnly);
    // The rule never matches without an existing file (a directory channel,
    // a deleted file): then free our entry with exactly this identifier, or
    // it would block the channel for as long as this process runs.
    if (found < 0) found = FindOwnExact(identifier);
    if (found >= 0) {
      int count = EntriesInUse();
      DropStart(FindStart(table->Entries[found].ProcessId, table->Entries[found].Identifier));
      memset(&table->Entries[found], 0, sizeof table->Entries[found]);
      for (int i = found + 1; i < count; ++i) table->Entries[i - 1] = table->Entries[i];
      memset(&table->Entries[count - 1], 0, sizeof table->Entries[count - 1]);
      table->Count = count - 1;
    }
  }
  reserved = 0;
}

// ------------------------------------------------------------ selection

void NCStripCredentials(char* identifier, char* user, char* password) {
  if (user) user[0] = 0;
  if (password) password[0] = 0;
  bool userFound = false, passwordFound = false;
  for (const char* p = identifier; p && *p;) {
    const char* end = strchr(p, ';');
    std::string field = end ? std::string(p, end - p) : std::string(p);
    p = end ? end + 1 : 0;
    if (!userFound && !_strnicmp(field.c_str(), "user=", 5)) {
      userFound = true;
      if (user) lstrcpynA(user, field.c_str() + 5, NC_IDENTIFIER_SIZE);
    } else if (!passwordFound && !_strnicmp(field.c_str(), "psw=\"", 5)) {
      passwordFound = true;
      std::string value = field.substr(5);
      if (!value.empty() && value[value.size() - 1] == '"') value.erase(value.size() - 1);
      if (password) lstrcpynA(password, value.c_str(), NC_IDENTIFIER_SIZE);
    }
  }
  if (!userFound) return;
  char* cut = FindTextNoCase(identifier, ";user=");
  if (!cut && identifier[0]) {
    // The user field leads: cut at the third ";" after the first character.
    char* p = identifier + 1;
    for (int n = 0; n < 3 && p; ++n) {
      p = strchr(p, ';');
      if (p && n < 2) ++p;
    }
    cut = p;
  }
  if (cut) *cut = 0;
}

TChannel* NCSelectChannelByFileName(const char* path, unsigned flags) {
  TChannel* channel = new (std::nothrow) TChannel((flags & NCSEL_READONLY) ? 1 : 0);
  if (!channel) {
    NCTrace("Allocation of TChannel failed.");
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  if (!channel->ReadFile(path)) {
    NCTrace("NCSelectChannelByFileName: Err. Channel file %s not found.", path);
    delete channel;
    return 0;
  }
  if (!(flags & NCSEL_NORESERVE)) {
    char identifier[NC_IDENTIFIER_SIZE];
    if (ReadIdentifier(channel, identifier)) {
      // One lock over test and entry, or two processes could both pass the
      // test before either has written its entry.
      TTableLock lock;
      DWORD owner = 0;
      if (!lock.Held() || NCChannelInUse(identifier, &owner)) {
        NCTrace("NCSelectChannelByFileName: Err. Channel is already selected.");
        NCSetModuleError(NCERR_IN_USE);
        delete channel;
        return 0;
      }
      if (!channel->RegisterID()) {
        NCSetModuleError(NCERR_IN_USE);
        delete channel;
        return 0;
      }
    }
  }
  channel->SetFileName(path);
  channel->selected = 1;
  channel->SetError(0);
  return channel;
}

NCAPI NCHANNEL WINAPI NCSelectChannelDirectly(char* identifier, unsigned flags) {
  if (!identifier) {
    NCSetModuleError(NCERR_INVALID_ID);
    return 0;
  }
  char user[NC_IDENTIFIER_SIZE], password[NC_IDENTIFIER_SIZE];
  NCStripCredentials(identifier, user, password);
  if (NCChannelRegistered(identifier)) {
    NCSetModuleError(NCERR_IN_USE);
    return 0;
  }
  NCSetModuleError(NCERR_SUCCESS);
  // A Vorpa channel is made from its identifier and is never reserved.
  if (IsVorpaIdentifier(identifier)) {
    TChannel* channel = new (std::nothrow) TChannel((flags & NCSEL_READONLY) ? 1 : 0);
    if (!channel) {
      NCTrace("Allocation of TChannel failed.");
      NCSetModuleError(NCERR_NOMEMORY);
      return 0;
    }
    if (!channel->Usable() || !NCFillVorpaChannel(channel, identifier)) {
      delete channel;
      return 0;
    }
    channel->selected = 1;
    channel->SetError(0);
    NCNotify(NCEVENT_SELECTED, channel);
    return channel;
  }

  TIdentifierFields fields(identifier);
  const bool directoryFirst = NCIsDistinguishedName(identifier) || NCLdapIsPrimarySource();
  if (!directoryFirst || IsExistingFile(identifier) || !fields.hasDistinguishedName) {
    std::string fileName = FileNameFromIdentifier(identifier);
    NCTrace("NCSelectChannelDirectly: pszFileName=%s", fileName.c_str());
    TChannel* channel = NCSelectChannelByFileName(fileName.c_str(), flags);
    if (channel) {
      NCNotify(NCEVENT_SELECTED, channel);
      return channel;
    }
    // Held elsewhere: no other route may hand it out or hide why.
    if (NCModuleError() == NCERR_IN_USE) return 0;
  }
  if (fields.hasDistinguishedName) {
    TChannel* channel =
        NCSelectChannelBySearchBase(fields.hasHost ? fields.host.c_str() : 0, fields.hasPort ? fields.port.c_str() : 0,
                                    fields.distinguishedName.c_str(), flags, user, password);
    SecureZeroMemory(password, sizeof password);
    if (channel) {
      NCNotify(NCEVENT_SELECTED, channel);
      return channel;
    }
    if (NCModuleError() == NCERR_IN_USE) return 0;
  }
  SecureZeroMemory(password, sizeof password);
  if (fields.hasFile) return NCSelectChannelByFileName(fields.file.c_str(), flags);
  std::string firstField;
  for (const char* p = identifier; p && *p && firstField.empty();) {
    const char* end = strchr(p, ';');
    firstField = end ? std::string(p, end - p) : std::string(p);
    p = end ? end + 1 : 0;
  }
  if (firstField.empty()) return 0;
  TChannel* channel = NCSelectFromResourceManager(firstField.c_str(), flags);
  if (channel) NCNotify(NCEVENT_SELECTED, channel);
  return channel;
}

NCAPI int WINAPI NCDeselectChannel(NCHANNEL handle) {
  if (!handle) {
    NCSetModuleError(NCERR_INVALID_HANDLE);
    return 0;
  }
  TChannel* channel = (TChannel*)handle;
  NCNotify(NCEVENT_RELEASED, channel);
  SYSTEMTIME now;
  GetLocalTime(&now);
  channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  // The channel is released also when its file cannot be saved; the file
  // then stays as it was, and the caller learns of it.
  bool saved = !channel->FileName() || !channel->FileName()[0] || channel->WriteFile();
  if (!saved) NCTrace("NCDeselectChannel: Err. Channel file %s not written.", channel->FileName());
  delete channel;
  NCSetModuleError(saved ? NCERR_SUCCESS : NCERR_WRITE_FILE);
  return saved ? 1 : 0;
}

NCAPI int WINAPI NCIsChannelSelected(NCHANNEL handle) {
  if (!handle) {
    NCSetModuleError(NCERR_INVALID_CHANNEL);
    return 0;
  }
  NCSetModuleError(NCERR_SUCCESS);
  return ((TChannel*)handle)->selected;
}

NCAPI int WINAPI NCIsChannelReserved(char* identifier) {
  if (!identifier) {
    NCSetModuleError(NCERR_INVALID_ID);
    return 0;
  }
  NCStripCredentials(identifier, 0, 0);
  return NCChannelRegistered(identifier) ? 1 : 0;
}
