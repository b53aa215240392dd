// px-test: own-main
// Channel reservation across real processes: the test program starts copies
// of itself that select, hold or race for channel files.
#include <gtest/gtest.h>
#include <windows.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "cfgvault.h"
#include "pxprop.h"

namespace {

// Path below HKEY_CURRENT_USER, as TRegistryValue expects it.
const char* kKitKey = "Software\\Norvalis\\Orvel Kit";

// The module's operations, bound by name as clients bind them.
namespace api {

// Loads the library on the first call and keeps it for the life of the process, so the shared
// table it maps stays mapped. Gives null when the library or the name cannot be found.
FARPROC Proc(const char* name) {
  static HMODULE module = LoadLibraryA("cfgvault.dll");
  return module ? GetProcAddress(module, name) : 0;
}

// The identifier is a writable buffer because the call cuts credentials out of it in place.
// Callers that want to keep their text go through Select.
NCHANNEL NCSelectChannelDirectly(char* identifier, unsigned flags) {
  // GetProcAddress checks no types: parameters and WINAPI convention written here have to match
  // the export, or the call damages the stack or its arguments.
  typedef NCHANNEL(WINAPI * F)(char*, unsigned);
  static F f = (F)Proc("NCSelectChannelDirectly");
  return f(identifier, flags);
}
int NCIsChannelReserved(char* identifier) {
  typedef int(WINAPI * F)(char*);
  static F f = (F)Proc("NCIsChannelReserved");
  return f(identifier);
}
// Channel 0 asks for the error of calls that have no channel to hold it, such as a refused
// selection. Read it before the next call to the module.
DWORD NCGetLastError(NCHANNEL channel) {
  typedef DWORD(WINAPI * F)(NCHANNEL);
  static F f = (F)Proc("NCGetLastError");
  return f(channel);
}
int NCDeselectChannel(NCHANNEL channel) {
  typedef int(WINAPI * F)(NCHANNEL);
  static F f = (F)Proc("NCDeselectChannel");
  return f(channel);
}
int NCIsChannelSelected(NCHANNEL channel) {
  typedef int(WINAPI * F)(NCHANNEL);
  static F f = (F)Proc("NCIsChannelSelected");
  return f(channel);
}
unsigned NCGetProp(NCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size) {
  typedef unsigned(WINAPI * F)(NCHANNEL, const GUID*, unsigned, void*, unsigned);
  static F f = (F)Proc("NCGetProp");
  return f(channel, guid, index, buffer, size);
}

}  // namespace api

// ------------------------------------------------------------ helpers

std::string TempFolder() {
  // Made once per process, from process id and tick count, so runs side by side do not meet. The
  // returned path ends with a backslash, and file names are appended directly.
  static std::string folder;
  if (folder.empty()) {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%sncres-%lu-%lu\\", base, GetCurrentProcessId(), GetTickCount());
    folder = name;
    CreateDirectoryA(folder.c_str(), 0);
  }
  return folder;
}

// Numbers the files of this run: chan1, chan2 and so on.
int fileCounter;

// A channel file path of this run, without and with ".chn".
struct TChannelFile {
  // The stem exists to test that the module finds the file when ".chn" is left off.
  std::string stem, path;
};

// Writes a channel file directly, without selecting it. Identifier and path are stored apart, so a
// test can give a file an identifier that does not name it. A negative usageWord leaves the usage
// record out altogether.
bool WriteChannel(const std::string& path, const std::string& identifier, int usageWord = -1) {
  TPropList list("CHN", 256);
  // The length includes the terminating null.
  list.Set(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier.c_str(), (unsigned)identifier.size() + 1);
  list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
  list.Set(&GUID_NC_NAME, 0, "test", 5);
  if (usageWord >= 0) {
    // The word under test is the second of the seven; the rest stay zero.
    LONG usage[7] = {0, usageWord, 0, 0, 0, 0, 0};
    list.Set(&GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
  }
  return list.Write(path.c_str(), 0) == 1;
}

// A new channel file whose identifier is its path followed by suffix.
TChannelFile NewChannel(const char* suffix = "", int usageWord = -1) {
  TChannelFile file;
  char name[64];
  snprintf(name, sizeof name, "chan%d", ++fileCounter);
  file.stem = TempFolder() + name;
  file.path = file.stem + ".chn";
  // EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function that returns void.
  EXPECT_TRUE(WriteChannel(file.path, file.path + suffix, usageWord)) << file.path;
  return file;
}

NCHANNEL Select(const std::string& identifier, unsigned flags) {
  // The call may shorten its argument in place, so it gets a private, null-terminated copy and the
  // caller's string stays whole.
  std::vector<char> buffer(identifier.begin(), identifier.end());
  buffer.push_back(0);
  return api::NCSelectChannelDirectly(buffer.data(), flags);
}

// Asks without selecting, on a private copy for the same reason as Select.
int Reserved(const std::string& identifier) {
  std::vector<char> buffer(identifier.begin(), identifier.end());
  buffer.push_back(0);
  return api::NCIsChannelReserved(buffer.data());
}

std::string TextProp(NCHANNEL channel, const GUID* guid, unsigned index) {
  char buffer[4096] = "";
  // One byte is kept back for the null set on the next line. Should the returned length be larger
  // than the buffer, the clamp still puts the null on its last byte.
  unsigned got = api::NCGetProp(channel, guid, index, buffer, sizeof buffer - 1);
  buffer[got < sizeof buffer ? got : sizeof buffer - 1] = 0;
  return buffer;
}

// The shared table as any process of the machine sees it.
#pragma pack(push, 1)
struct TableEntry {
  // Unused entries lie at and above Count, so this field has a meaning only below it.
  DWORD ProcessId;
  char Identifier[2048];
  BYTE Image[2092];
};
// The entries in use are the first Count ones, without gaps; Remove closes the hole it makes.
struct Table {
  LONG Count;
  TableEntry Entries[100];
};
// When each owner started, kept by the suite beside the table.
struct StartRecord {
  DWORD ProcessId;
  FILETIME Started;
  char Identifier[2048];
};
// Its positions do not match the table's: AddWithFullImage adds an entry with no record here. A
// record belongs to an entry by process id and identifier, not by index.
struct StartTable {
  LONG Count;
  StartRecord Records[100];
};
#pragma pack(pop)
// Programs that share the mapping must agree on every offset. One entry is 4 + 2048 + 2092 = 4144
// bytes; 100 of them and the 4-byte count make 414404.
static_assert(sizeof(Table) == 414404, "table size");

// The tests' own view of the shared tables, used to look behind the module's answers and to plant
// entries of other owners. Its public methods take the table's mutex themselves, except Valid and
// Find.
class TTableView {
 public:
  TTableView() {
    api::Proc("NCGetLastError");  // the library maps the table when loaded
    // Opened and not created, so success shows that the library made the mapping. Write access is
    // for Add and Remove.
    section = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, "sharedchanneldataV_1");
    if (section) table = (Table*)MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Table));
    // MUTEX_MODIFY_STATE is the right that ReleaseMutex needs.
    mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "NCMainMutex");
    startSection = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, "sharedchannelstartsV_1");
    if (startSection)
      starts = (StartTable*)MapViewOfFile(startSection, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(StartTable));
  }
  ~TTableView() {
    if (starts) UnmapViewOfFile(starts);
    if (startSection) CloseHandle(startSection);
    if (table) UnmapViewOfFile(table);
    if (section) CloseHandle(section);
    if (mutex) CloseHandle(mutex);
  }
  // Speaks only of the main table. The start table may be absent without this failing; Add then
  // returns false.
  bool Valid() const { return table != 0; }
  LONG Count() {
    Lock();
    // -1 cannot be confused with an empty table.
    LONG count = table ? table->Count : -1;
    Unlock();
    return count;
  }
  // Owners of the entries whose identifier is exactly this one.
  std::vector<DWORD> OwnersOf(const std::string& identifier) {
    // All owners and not just the first: the tests rely on the size to see an entry that was
    // doubled instead of taken over. The bound of 100 keeps a wrong Count in shared memory from
    // leading past the array.
    std::vector<DWORD> owners;
    Lock();
    for (LONG i = 0; table && i < table->Count && i < 100; ++i)
      if (!_stricmp(table->Entries[i].Identifier, identifier.c_str())) owners.push_back(table->Entries[i].ProcessId);
    Unlock();
    return owners;
  }
  // Adds an entry as a process of the suite would, with the owner's start.
  bool Add(DWORD processId, const std::string& identifier, FILETIME started) {
    Lock();
    // Room in both tables is checked before either is written, so an entry is never left without
    // its start record.
    bool added = table && table->Count >= 0 && table->Count < 100 && starts && starts->Count >= 0 &&
                 starts->Count < 100;
    if (added) {
      TableEntry& entry = table->Entries[table->Count];
      memset(&entry, 0, sizeof entry);
      entry.ProcessId = processId;
      // lstrcpynA copies at most 2047 characters here and always sets the null.
      lstrcpynA(entry.Identifier, identifier.c_str(), sizeof entry.Identifier);
      // Raised after the entry is filled, under the same lock as the start record below.
      ++table->Count;
      StartRecord& record = starts->Records[starts->Count];
      memset(&record, 0, sizeof record);
      record.ProcessId = processId;
      record.Started = started;
      lstrcpynA(record.Identifier, identifier.c_str(), sizeof record.Identifier);
      ++starts->Count;
    }
    Unlock();
    return added;
  }
  // Adds an entry as a program that knows only the table writes it: every
  // byte of the image is the owner's channel copy.
  bool AddWithFullImage(DWORD processId, const std::string& identifier, BYTE fill) {
    Lock();
    bool added = table && table->Count >= 0 && table->Count < 100;
    if (added) {
      TableEntry& entry = table->Entries[table->Count];
      entry.ProcessId = processId;
      memset(entry.Identifier, 0, sizeof entry.Identifier);
      lstrcpynA(entry.Identifier, identifier.c_str(), sizeof entry.Identifier);
      // No start record is written here, which is the point: the owner's start is simply unknown
      // to the suite.
      memset(entry.Image, fill, sizeof entry.Image);
      ++table->Count;
    }
    Unlock();
    return added;
  }
  // Takes out the entries with this identifier, as their owner's release does.
  void Remove(const std::string& identifier) {
    // Works on the main table only; start records are left as they are.
    Lock();
    for (LONG i = 0; table && i < table->Count && i < 100;) {
      if (_stricmp(table->Entries[i].Identifier, identifier.c_str())) {
        ++i;
        continue;
      }
      // The later entries move down by one and the freed last one is zeroed. The index stays where
      // it is, because the next entry now stands in the same place.
      for (LONG j = i + 1; j < table->Count && j < 100; ++j) table->Entries[j - 1] = table->Entries[j];
      memset(&table->Entries[table->Count - 1], 0, sizeof table->Entries[0]);
      --table->Count;
    }
    Unlock();
  }
  // Returns a pointer into the mapped table and takes no lock. It points at another entry once an
  // earlier one is removed, and at nothing once the view is gone, so use it while the channel is
  // held.
  const TableEntry* Find(const std::string& identifier) {
    for (LONG i = 0; table && i < table->Count && i < 100; ++i)
      if (!_stricmp(table->Entries[i].Identifier, identifier.c_str())) return &table->Entries[i];
    return 0;
  }

 private:
  void Lock() {
    if (mutex) WaitForSingleObject(mutex, 30000);
  }
  void Unlock() {
    if (mutex) ReleaseMutex(mutex);
  }
  // The members start at 0, so after an open that failed the destructor passes over whatever is
  // missing.
  HANDLE section = 0;
  HANDLE mutex = 0;
  Table* table = 0;
  HANDLE startSection = 0;
  StartTable* starts = 0;
};

// Holds the test mutex for shared registry values and puts a value back.
class TRegistryValue {
 public:
  // name null: the key's default value.
  TRegistryValue(const char* keyPath, const char* name)
      : lock("pxtest-nc-registry"), keyPath(keyPath), name(name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      DWORD size = sizeof saved;
      // `had` stays false when key or value is absent; the destructor then deletes the value
      // instead of writing one.
      had = RegQueryValueExA(key, name, 0, &type, saved, &size) == ERROR_SUCCESS;
      savedSize = size;
      RegCloseKey(key);
    }
  }
  ~TRegistryValue() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, 0, 0, KEY_SET_VALUE, 0, &key, 0) == ERROR_SUCCESS) {
      // The saved bytes go back with their original type, whatever SetDword or SetText stored in
      // between.
      if (had)
        RegSetValueExA(key, name, 0, type, saved, savedSize);
      else
        RegDeleteValueA(key, name);
      RegCloseKey(key);
    }
  }
  void SetDword(DWORD value) {
    HKEY key;
    // Creates the key when it is missing and opens it otherwise, so a test need not care which.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, 0, 0, KEY_SET_VALUE, 0, &key, 0));
    RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }
  void Delete() {
    HKEY key;
    // No key means no value, so there is nothing to delete.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
  void SetText(const std::string& value) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, 0, 0, KEY_SET_VALUE, 0, &key, 0));
    // A REG_SZ length counts the terminating null.
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(key);
  }

 private:
  // Declared first, so it is taken before the constructor body reads the value and let go only
  // after the destructor body has put it back. Moving it changes neither if it stays a member, but
  // making it a local would.
  TTestLock lock;
  const char* keyPath;
  const char* name;
  bool had = false;
  DWORD type = 0;
  // Raw bytes, so a value of another type than the tests write can be put back too.
  BYTE saved[4096];
  DWORD savedSize = 0;
};

// ------------------------------------------------------------ children

std::string EventName(const std::string& tag, const char* what) { return "ncres-" + tag + "-" + what; }

// Owns the handles of a child process. A child still running when the object goes out of scope is
// killed, so a test left early by an ASSERT does not leave a process holding a channel.
struct TChild {
  PROCESS_INFORMATION info = {};
  bool Started() const { return info.hProcess != 0; }
  DWORD Wait(DWORD ms = 300000) {
    // The answer for a child that did not end in time. The tests check for it before they read
    // bits out of the code.
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(info.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
  void Close() {
    if (info.hProcess) CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    // Cleared so that a second Close, such as the destructor's, does nothing.
    info = PROCESS_INFORMATION();
  }
  ~TChild() {
    // A wait of 0 ms only asks: WAIT_TIMEOUT means that the process still runs.
    if (info.hProcess && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
    Close();
  }
};

bool StartChild(TChild& child, const std::string& arguments) {
  char exe[MAX_PATH];
  GetModuleFileNameA(0, exe, sizeof exe);
  // The quotes keep a program path with blanks in one argument.
  std::string command = std::string("\"") + exe + "\" " + arguments;
  // CreateProcessA takes a non-const command line, hence the copy.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // No handle is inherited (FALSE), so parent and child meet only through named events.
  return CreateProcessA(0, line.data(), 0, 0, FALSE, 0, 0, 0, &startup, &child.info) != 0;
}

// Opens and never creates: the parent has to create its events before it starts the child.
HANDLE OpenNamedEvent(const std::string& name) { return OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()); }

// Both codes are single high bits, far above the bits that report won paths. This one lies inside
// the mask 0x60000000 that the tests check.
const DWORD kChildNoEvents = 0x20000000;
// Lies outside that mask. A child ending with it has not set its ready event, so AllSignalled
// reports it first, with the code.
const DWORD kChildMissedGo = 0x10000000;

// Says it waits, waits for go, selects each path, reports, waits for quit
// and releases. Exit code: bit i set when path i was won; bit 30 when a
// loss was not 10; kChildMissedGo when go never came, so it did not race.
int ChildRace(int argc, char** argv) {
  // argv[2] is the tag that makes the event names; the paths start at argv[3].
  std::string tag = argv[2];
  HANDLE waiting = OpenNamedEvent(EventName(tag, "waiting"));
  HANDLE go = OpenNamedEvent(EventName(tag, "go"));
  HANDLE ready = OpenNamedEvent(EventName(tag, "ready"));
  HANDLE quit = OpenNamedEvent(EventName(tag, "quit"));
  if (!waiting || !go || !ready || !quit) return kChildNoEvents;
  // Said only after all four events are open, so the parent's go cannot be missed by a child still
  // getting ready.
  SetEvent(waiting);
  if (WaitForSingleObject(go, 300000) != WAIT_OBJECT_0) return kChildMissedGo;
  int result = 0;
  std::vector<NCHANNEL> won;
  for (int i = 3; i < argc; ++i) {
    NCHANNEL channel = Select(argv[i], 0);
    if (channel) {
      // The first path is argv[3] and sets bit 0; winning the path in argv[5] sets bit 2, value 4.
      result |= 1 << (i - 3);
      won.push_back(channel);
    } else if (api::NCGetLastError(0) != NCERR_IN_USE) {
      // One bit for all paths: it tells that some loss had the wrong error, not which one.
      result |= 0x40000000;
    }
  }
  // Set while the won channels are still held, so the parent can read the owners from the table
  // before it signals quit.
  SetEvent(ready);
  WaitForSingleObject(quit, 300000);
  for (NCHANNEL channel : won) api::NCDeselectChannel(channel);
  return result;
}

// Selects one identifier and holds it until killed.
int ChildHold(char** argv) {
  std::string tag = argv[2];
  HANDLE ready = OpenNamedEvent(EventName(tag, "ready"));
  if (!ready) return 0x20000000;
  NCHANNEL channel = Select(argv[3], 0);
  // Shows the module's error in the exit code: in use, which is 10, ends the child with 210.
  if (!channel) return 200 + (int)api::NCGetLastError(0);
  SetEvent(ready);
  // Ends by itself after two minutes should the parent die first. 2 then tells that nobody killed
  // it.
  Sleep(120000);
  return 2;
}

// Takes the table's mutex and keeps it until killed.
int ChildHoldLock(char** argv) {
  std::string tag = argv[2];
  HANDLE ready = OpenNamedEvent(EventName(tag, "ready"));
  // This child does not load the library, so it opens the mutex by name or makes it if nobody has.
  // Ownership is not asked for here but waited for on the next line.
  HANDLE mutex = CreateMutexA(0, FALSE, "NCMainMutex");
  if (!ready || !mutex || WaitForSingleObject(mutex, 60000) != WAIT_OBJECT_0) return 0x20000000;
  // Set only once the mutex is owned; the parent may then count on the table being locked.
  SetEvent(ready);
  Sleep(300000);
  return 2;
}

// Waits until each child has set its event, within one deadline for all;
// fails naming the child that ended first (with its exit code) or is late.
::testing::AssertionResult AllSignalled(TChild* children, const std::vector<HANDLE>& events, const char* what,
                                        DWORD deadlineMs = 300000) {
  DWORD start = GetTickCount();
  for (size_t i = 0; i < events.size(); ++i) {
    // Unsigned subtraction stays right when the tick count wraps around to 0.
    DWORD spent = GetTickCount() - start;
    // The event stands first: when both are signalled the wait reports the lower index, so a child
    // that set its event and then ended still counts as done. events[i] must belong to
    // children[i].
    HANDLE waits[2] = {events[i], children[i].info.hProcess};
    // With 10000 of 300000 ms spent, 290000 remain for this child. Once the time is used up the
    // wait is 0, which still accepts an event already set.
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, spent < deadlineMs ? deadlineMs - spent : 0);
    if (woken == WAIT_OBJECT_0) continue;
    if (woken == WAIT_OBJECT_0 + 1) {
      DWORD code = 0;
      GetExitCodeProcess(children[i].info.hProcess, &code);
      char text[16];
      // Hexadecimal, because the exit codes are made of bits.
      snprintf(text, sizeof text, "0x%08lX", code);
      return ::testing::AssertionFailure() << "child " << i << " ended with " << text << " before it was " << what;
    }
    return ::testing::AssertionFailure() << "child " << i << " not " << what << " within " << deadlineMs << " ms";
  }
  return ::testing::AssertionSuccess();
}

// Process id and tick count part this program from others, and the counter parts calls within the
// same tick. Each child gets a tag of its own unless several events are meant to be shared.
std::string NewTag() {
  static int n;
  char tag[64];
  snprintf(tag, sizeof tag, "%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), ++n);
  return tag;
}

// Starts a child that selects identifier and holds it; null when it did not.
bool StartHolder(TChild& child, const std::string& identifier) {
  std::string tag = NewTag();
  // Created before the child starts, since the child can only open it. Manual reset, so it stays
  // set once the child has signalled.
  HANDLE ready = CreateEventA(0, TRUE, FALSE, EventName(tag, "ready").c_str());
  bool ok = StartChild(child, "--child-hold " + tag + " \"" + identifier + "\"");
  if (ok) {
    HANDLE waits[2] = {ready, child.info.hProcess};
    // Waits for the child's end as well, so a child that could not select the channel is noticed
    // at once and not after five minutes.
    ok = WaitForMultipleObjects(2, waits, FALSE, 300000) == WAIT_OBJECT_0;
  }
  CloseHandle(ready);
  return ok;
}

// Starts a child that runs `mode` with a tag and waits for its "ready"
// event; false when it ended first.
bool StartReadyChild(TChild& child, const char* mode, const std::string& rest = std::string()) {
  std::string tag = NewTag();
  HANDLE ready = CreateEventA(0, TRUE, FALSE, EventName(tag, "ready").c_str());
  // `rest` is appended as it stands, so it has to bring its own leading blank.
  bool ok = StartChild(child, std::string(mode) + " " + tag + rest);
  if (ok) {
    HANDLE waits[2] = {ready, child.info.hProcess};
    ok = WaitForMultipleObjects(2, waits, FALSE, 300000) == WAIT_OBJECT_0;
  }
  CloseHandle(ready);
  return ok;
}

// ------------------------------------------------------------ tests

TEST(Reservation, TableIsMappedWithItsMutex) {
  TTableView view;
  ASSERT_TRUE(view.Valid()) << "the library maps the shared table when it is loaded";
  LONG count = view.Count();
  EXPECT_GE(count, 0);
  EXPECT_LE(count, 100);
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "NCMainMutex");
  EXPECT_TRUE(mutex != 0);
  if (mutex) CloseHandle(mutex);
}

TEST(Reservation, TwoProcessesContendAndExactlyOneWins) {
  TTableView view;
  std::vector<TChannelFile> files;
  for (int i = 0; i < 4; ++i) files.push_back(NewChannel());
  std::string tag = NewTag();
  // All four are manual-reset events: once set they stay set, so it does not matter who starts
  // waiting later.
  HANDLE waiting = CreateEventA(0, TRUE, FALSE, EventName(tag, "waiting").c_str());
  HANDLE go = CreateEventA(0, TRUE, FALSE, EventName(tag, "go").c_str());
  HANDLE ready = CreateEventA(0, TRUE, FALSE, EventName(tag, "ready").c_str());
  HANDLE quit = CreateEventA(0, TRUE, FALSE, EventName(tag, "quit").c_str());
  std::string arguments = "--child-race " + tag;
  for (const TChannelFile& f : files) arguments += " \"" + f.path + "\"";
  TChild child;
  ASSERT_TRUE(StartChild(child, arguments));
  // Both start selecting only once the child waits for go.
  ASSERT_TRUE(AllSignalled(&child, {waiting}, "waiting for go"));
  SetEvent(go);
  std::vector<NCHANNEL> mine;
  std::vector<DWORD> errors;
  // The parent goes from the last file to the first while the child goes from first to last, so
  // the two meet on the way. Inserting at the front keeps mine[i] and errors[i] in step with
  // files[i].
  for (size_t i = files.size(); i-- > 0;) {
    NCHANNEL channel = Select(files[i].path, 0);
    errors.insert(errors.begin(), channel ? 0 : api::NCGetLastError(0));
    mine.insert(mine.begin(), channel);
  }
  ASSERT_TRUE(AllSignalled(&child, {ready}, "done selecting"));
  // While the child holds its channels, their entries name the child.
  std::vector<std::vector<DWORD>> owners;
  for (const TChannelFile& f : files) owners.push_back(view.OwnersOf(f.path));
  SetEvent(quit);
  DWORD code = child.Wait();
  ASSERT_NE(0xFFFFFFFFu, code);
  // The mask joins bit 30, a loss with another error, and bit 29, events that could not be opened.
  EXPECT_EQ(0u, code & 0x60000000u) << "the child's losses answer 10";
  for (size_t i = 0; i < files.size(); ++i) {
    bool childWon = (code >> i) & 1;
    bool parentWon = mine[i] != 0;
    // Fails both when the two hold the file and when neither does.
    EXPECT_NE(childWon, parentWon) << "file " << i << ": exactly one process holds it";
    if (!parentWon) {
      EXPECT_EQ((DWORD)NCERR_IN_USE, errors[i]) << "file " << i;
    }
    ASSERT_EQ(1u, owners[i].size()) << "file " << i;
    EXPECT_EQ(parentWon ? GetCurrentProcessId() : child.info.dwProcessId, owners[i][0]) << "file " << i;
  }
  for (NCHANNEL channel : mine)
    if (channel) {
      EXPECT_EQ(1, api::NCDeselectChannel(channel));
    }
  // The child's entries are gone as well, for it released its channels before the exit that was
  // waited for above.
  for (const TChannelFile& f : files) EXPECT_TRUE(view.OwnersOf(f.path).empty()) << f.path;
  CloseHandle(waiting);
  CloseHandle(go);
  CloseHandle(ready);
  CloseHandle(quit);
}

TEST(Reservation, KilledOwnerPassesTheChannelOnByPathAndByStem) {
  TTableView view;
  const char* directoryFields = ";cn=ne1,o=x;host1;389";
  TChannelFile file = NewChannel(directoryFields);
  // The table keeps the identifier stored in the file, not the path the child selected by, so
  // owners are looked up under this longer text.
  const std::string identifier = file.path + directoryFields;
  // Names another directory element, so only the in-use test of opening by
  // file name can refuse it.
  std::string byFile = file.path + ";cn=ne2,o=x;host1;389";
  TChild child;
  ASSERT_TRUE(StartHolder(child, file.path));

  // Alive: every route refuses, and each says the channel is in use.
  for (const std::string& way : {file.path, byFile, file.stem}) {
    // No handle is expected, so nothing has to be released here.
    EXPECT_TRUE(Select(way, 0) == 0) << way;
    EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0)) << way;
  }
  EXPECT_EQ(1, Reserved(file.path));

  // Killing skips the release: the entry stays in the table under the id of a process that no
  // longer runs.
  ASSERT_TRUE(TerminateProcess(child.info.hProcess, 9));
  child.Wait();
  child.Close();  // no handle may keep the dead process open

  EXPECT_EQ(0, Reserved(file.path)) << "a dead owner holds nothing";
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0) << "error " << api::NCGetLastError(0);
  EXPECT_EQ(1, api::NCIsChannelSelected(channel));
  std::vector<DWORD> owners = view.OwnersOf(identifier);
  // One entry, not two: the new owner has to replace the old entry.
  ASSERT_EQ(1u, owners.size()) << "the dead owner's entry is taken over, not doubled";
  EXPECT_EQ(GetCurrentProcessId(), owners[0]);
  EXPECT_TRUE(Select(file.stem, 0) == 0) << "now this process holds it";
  EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0));
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
  EXPECT_TRUE(view.OwnersOf(identifier).empty());
}

// A holder killed at once, or some time after it took the channel, leaves
// it to exactly one of several processes that want it, by path or by stem.
TEST(Reservation, KilledHolderLeavesTheChannelToExactlyOneContender) {
  // The two rows differ in how long the holder lived after its selection and in which name most of
  // the contenders use.
  struct Case {
    DWORD killAfter;  // ms between the holder's selection and its death
    bool byStem;
  } cases[] = {{0, false}, {1500, true}};
  TTableView view;
  int row = 0;
  for (const Case& c : cases) {
    TChannelFile file = NewChannel();
    TChild holder;
    ASSERT_TRUE(StartHolder(holder, file.path)) << "row " << row;
    if (c.killAfter) Sleep(c.killAfter);
    ASSERT_TRUE(TerminateProcess(holder.info.hProcess, 9));
    holder.Close();  // not waited for: the dead process may still be openable

    const int kContenders = 3;
    TChild children[kContenders];
    // Each contender has a tag and four events of its own, so AllSignalled can name the one that
    // is late.
    std::vector<HANDLE> waiting, go, ready, quit;
    for (int i = 0; i < kContenders; ++i) {
      std::string tag = NewTag();
      waiting.push_back(CreateEventA(0, TRUE, FALSE, EventName(tag, "waiting").c_str()));
      go.push_back(CreateEventA(0, TRUE, FALSE, EventName(tag, "go").c_str()));
      ready.push_back(CreateEventA(0, TRUE, FALSE, EventName(tag, "ready").c_str()));
      quit.push_back(CreateEventA(0, TRUE, FALSE, EventName(tag, "quit").c_str()));
      // Half of them name the channel the other way.
      const std::string& way = (c.byStem == (i % 2 == 0)) ? file.stem : file.path;
      // With byStem false, children 0 and 2 use the path and child 1 the stem; with true it is the
      // other way round. Both names therefore compete in each row.
      ASSERT_TRUE(StartChild(children[i], "--child-race " + tag + " \"" + way + "\"")) << "row " << row;
    }
    // All of them wait for go before any selects.
    ASSERT_TRUE(AllSignalled(children, waiting, "waiting for go")) << "row " << row;
    for (HANDLE event : go) SetEvent(event);
    ASSERT_TRUE(AllSignalled(children, ready, "done selecting")) << "row " << row;
    // Read before quit is signalled, because the winner releases its entry right after that.
    std::vector<DWORD> owners = view.OwnersOf(file.path);
    for (HANDLE event : quit) SetEvent(event);
    int winners = 0;
    DWORD winner = 0;
    for (int i = 0; i < kContenders; ++i) {
      DWORD code = children[i].Wait();
      ASSERT_NE(0xFFFFFFFFu, code) << "row " << row << " child " << i;
      EXPECT_EQ(0u, code & 0x60000000u) << "row " << row << " child " << i << ": a loss answers 10";
      // Each child was given one path, so only bit 0 can report a win.
      if (code & 1) {
        ++winners;
        winner = children[i].info.dwProcessId;
      }
    }
    EXPECT_EQ(1, winners) << "row " << row << ": exactly one running process holds the channel";
    ASSERT_EQ(1u, owners.size()) << "row " << row;
    EXPECT_EQ(winner, owners[0]) << "row " << row;
    for (HANDLE event : waiting) CloseHandle(event);
    for (HANDLE event : go) CloseHandle(event);
    for (HANDLE event : ready) CloseHandle(event);
    for (HANDLE event : quit) CloseHandle(event);
    ++row;
  }
}

// A process id that a newer process has taken does not make the old entry
// live: the start time tells them apart.
TEST(Reservation, EntryOfAReusedProcessIdIsTakenOver) {
  TTableView view;
  TChannelFile file = NewChannel();
  // One step of 100 ns after the start of the year 1601, earlier than the start of any running
  // process.
  FILETIME longAgo = {1, 0};
  // Uses the id of this running process with a start that is not its own, which is just what a
  // reused id looks like in the table.
  ASSERT_TRUE(view.Add(GetCurrentProcessId(), file.path, longAgo));
  EXPECT_EQ(0, Reserved(file.path));
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0) << "error " << api::NCGetLastError(0);
  std::vector<DWORD> owners = view.OwnersOf(file.path);
  ASSERT_EQ(1u, owners.size());
  EXPECT_EQ(GetCurrentProcessId(), owners[0]);
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
  EXPECT_TRUE(view.OwnersOf(file.path).empty());
}

// Programs of the suite that know only the table fill an entry's image with
// their channel object to the last byte: none of it may be taken for a start
// time that tells a live owner dead and hands its channel out twice.
TEST(Reservation, LiveOwnerWhoseImageFillsTheEntryKeepsTheChannel) {
  TTableView view;
  TChannelFile file = NewChannel();
  // Different byte patterns, so that a start time read out of the image by mistake would come out
  // different in each round.
  const BYTE fills[] = {0xA5, 0x01, 0xFF};
  for (BYTE fill : fills) {
    SCOPED_TRACE(fill);
    // The owner is this process, alive, but no start record was written. Without one the entry
    // must count as held.
    ASSERT_TRUE(view.AddWithFullImage(GetCurrentProcessId(), file.path, fill));
    NCHANNEL channel = Select(file.path, 0);
    EXPECT_TRUE(channel == 0) << "the channel's owner runs";
    if (channel) api::NCDeselectChannel(channel);
    else EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0));
    // The planted entry has no channel behind it to release, so it is taken out by hand before the
    // next round.
    view.Remove(file.path);
  }
  // The counterproof: with the entry gone the same channel is handed out, so the refusals came
  // from the entry.
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0) << "error " << api::NCGetLastError(0);
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
}

// Our own entry holds the channel copy and nothing else: the owner's start
// time is kept elsewhere, never over bytes of the copy.
TEST(Reservation, OwnReservationKeepsItsStartOutOfTheEntry) {
  TTableView view;
  TChannelFile file = NewChannel();
  FILETIME started, exited, kernel, user;
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &started, &exited, &kernel, &user));
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0) << "error " << api::NCGetLastError(0);
  const TableEntry* entry = view.Find(file.path);
  ASSERT_TRUE(entry != 0);
  EXPECT_EQ(GetCurrentProcessId(), entry->ProcessId);
  // Tries each byte offset and not just aligned ones, up to 2092 - 8 = 2084, the last at which a
  // FILETIME still fits.
  for (size_t i = 0; i + sizeof started <= sizeof entry->Image; ++i)
    EXPECT_NE(0, memcmp(entry->Image + i, &started, sizeof started)) << "start time at image byte " << i;
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
}

// A process that hangs while it holds the table's lock makes a selection
// fail after one bounded wait, never go ahead unprotected; one that dies
// holding it does not stop anybody.
TEST(Reservation, HungLockHolderFailsTheSelectionAndADeadOneDoesNot) {
  TTableView view;
  TChannelFile file = NewChannel();
  TChild holder;
  // Until this child is killed no method of `view` may be used here, since it would wait for the
  // same mutex.
  ASSERT_TRUE(StartReadyChild(holder, "--child-hold-lock"));
  // The child sleeps for five minutes with the lock, so that this call returns at all while it
  // runs shows that the wait is bounded.
  NCHANNEL channel = Select(file.path, 0);
  EXPECT_TRUE(channel == 0) << "no channel without the table";
  EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0));
  if (channel) api::NCDeselectChannel(channel);

  // A mutex whose owner dies is abandoned, and Windows gives it to the next one that waits.
  ASSERT_TRUE(TerminateProcess(holder.info.hProcess, 9));
  holder.Wait();
  holder.Close();
  channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0) << "an abandoned lock passes on; error " << api::NCGetLastError(0);
  EXPECT_EQ(1u, view.OwnersOf(file.path).size());
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
}

TEST(Reservation, SameChannelTwiceInOneProcessWithFlag1) {
  TTableView view;
  // Counts are compared with this start value, because other programs may have entries in the same
  // table.
  LONG before = view.Count();
  TChannelFile file = NewChannel();
  NCHANNEL first = Select(file.path, 0);
  ASSERT_TRUE(first != 0);
  EXPECT_EQ(before + 1, view.Count());
  EXPECT_TRUE(Select(file.stem, 0) == 0) << "this process holds it";

  // NCSEL_NORESERVE neither looks for a holder nor adds an entry, so the count of owners stays at
  // one through the whole life of this handle.
  NCHANNEL second = Select(file.stem, NCSEL_NORESERVE);
  ASSERT_TRUE(second != 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(1u, view.OwnersOf(file.path).size());

  EXPECT_EQ(1, api::NCDeselectChannel(second));
  EXPECT_EQ(1u, view.OwnersOf(file.path).size()) << "an unreserved handle frees nothing";
  EXPECT_EQ(1, api::NCDeselectChannel(first));
  EXPECT_TRUE(view.OwnersOf(file.path).empty());
}

TEST(Reservation, HundredFirstReservationIsRefusedAndNothingIsAdded) {
  TTableView view;
  ASSERT_TRUE(view.Valid());
  std::vector<NCHANNEL> held;
  std::vector<TChannelFile> files;
  // Other test programs may hold entries too: fill up whatever is left.
  for (int tries = 0; tries < 130 && view.Count() < 100; ++tries) {
    files.push_back(NewChannel());
    NCHANNEL channel = Select(files.back().path, 0);
    if (channel) held.push_back(channel);
  }
  ASSERT_EQ(100, view.Count());
  TChannelFile extra = NewChannel();
  // Outcome, error and count are only collected here and judged after the release.
  NCHANNEL refused = Select(extra.path, 0);
  DWORD error = api::NCGetLastError(0);
  LONG after = view.Count();
  bool extraEntry = !view.OwnersOf(extra.path).empty();
  // The table belongs to the whole machine, so the room is given back before any check, and other
  // programs are refused no longer than needed.
  for (NCHANNEL channel : held) api::NCDeselectChannel(channel);

  EXPECT_TRUE(refused == 0) << "a channel the table cannot protect is not handed out";
  EXPECT_EQ((DWORD)NCERR_IN_USE, error);
  EXPECT_EQ(100, after);
  EXPECT_FALSE(extraEntry);
  if (refused) api::NCDeselectChannel(refused);
  for (const TChannelFile& f : files) EXPECT_TRUE(view.OwnersOf(f.path).empty()) << f.path;

  // With room again the same channel is reserved normally.
  NCHANNEL later = Select(extra.path, 0);
  ASSERT_TRUE(later != 0);
  EXPECT_EQ(1u, view.OwnersOf(extra.path).size());
  api::NCDeselectChannel(later);
}

TEST(Reservation, MultipleInstancesExemptOnlyTelnetChannels) {
  // Only the registry value 1 together with the usage word 3 exempts a channel; each other row
  // changes one of the two.
  struct Case {
    int registryValue;  // -1: absent
    int usageWord;      // -1: no usage record
    bool exempt;
  } cases[] = {
      {1, 3, true}, {0, 3, false}, {-1, 3, false}, {1, 2, false}, {1, -1, false},
  };
  TTableView view;
  // Holds the registry lock and the old value for the whole test; the destructor puts the value
  // back even when an ASSERT leaves early.
  TRegistryValue value(kKitKey, "MultipleChannelInstances");
  for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
    const Case& c = cases[row];
    if (c.registryValue >= 0)
      value.SetDword(c.registryValue);
    else
      value.Delete();
    TChannelFile file = NewChannel("", c.usageWord);
    NCHANNEL first = Select(file.path, 0);
    ASSERT_TRUE(first != 0) << "row " << row;
    // An exempt channel is not entered in the table at all, which is why a second selection finds
    // nobody in its way.
    EXPECT_EQ(c.exempt ? 0u : 1u, view.OwnersOf(file.path).size()) << "row " << row;
    NCHANNEL second = Select(file.path, 0);
    EXPECT_EQ(c.exempt, second != 0) << "row " << row;
    if (!c.exempt) {
      EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0)) << "row " << row;
    }
    if (c.exempt) {
      // A second process may hold it at the same time.
      TChild child;
      // The child is killed when this block ends, before the next row changes the registry value.
      EXPECT_TRUE(StartHolder(child, file.path)) << "row " << row;
      EXPECT_TRUE(view.OwnersOf(file.path).empty()) << "row " << row;
    }
    if (second) api::NCDeselectChannel(second);
    api::NCDeselectChannel(first);
  }
}

TEST(Reservation, SameChannelRuleComparesFileAndDirectoryFields) {
  // A second file that does exist, so its row fails because the file is another one and not
  // because it is missing.
  TChannelFile other = NewChannel();
  const char* directoryFields = ";cn=ne1,o=x;host1;389";
  TChannelFile file = NewChannel(directoryFields);
  const std::string identifier = file.path + directoryFields;
  std::string upper = file.path;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0);
  // Only the question is asked in these rows; none of them selects, so the one reservation above
  // serves them all.
  struct Case {
    std::string identifier;
    int expected;
  } cases[] = {
      {file.path, 1},                                   // no directory fields in one of them
      {upper, 1},                                       // file names ignore case
      {file.path + ";cn=ne1,o=x;host1;389", 1},         // all fields equal
      {upper + ";CN=NE1,O=X;HOST1;389", 1},             // ignoring case
      {file.path + ";cn=ne2,o=x;host1;389", 0},         // distinguished name differs
      {file.path + ";cn=ne1,o=x;host2;389", 0},         // host differs
      {file.path + ";cn=ne1,o=x;host1;390", 0},         // port differs
      {file.path + ";cn=ne2,o=x;host1", 1},             // no port: only the file counts
      {"host1;389;" + file.path, 1},                    // file field anywhere
      {";;" + file.path + ";;", 1},                     // empty fields skipped
      {other.path + ";cn=ne1,o=x;host1;389", 0},        // another file
      {"cn=ne1,o=x;host1;389", 0},                      // no file field at all
      {file.stem, 0},                                   // names no existing file
      {"", 0},
  };
  for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row)
    EXPECT_EQ(cases[row].expected, Reserved(cases[row].identifier)) << "row " << row << ": " << cases[row].identifier;
  api::NCDeselectChannel(channel);
  // The same question after the release turns to 0, so the answers of 1 above came from this
  // reservation.
  EXPECT_EQ(0, Reserved(file.path));
}

TEST(Reservation, InUseTestIgnoresBlanksOnlyInDistinguishedNames) {
  TTableView view;
  char unique[32];
  // Here identifiers are compared that name no file, across the whole machine. Process id and tick
  // count keep them apart from those of another run.
  snprintf(unique, sizeof unique, "%lu%lu", GetCurrentProcessId(), GetTickCount());
  std::string element = std::string("ne") + unique;
  // One distinguished name with a blank after its comma and one plain text with a blank inside, to
  // show that the blank matters in the second only.
  std::string held[] = {"cn=" + element + ", o=x", "plain " + element};
  std::vector<NCHANNEL> holders;
  for (const std::string& identifier : held) {
    std::string path = TempFolder() + "held" + std::to_string(holders.size()) + ".chn";
    ASSERT_TRUE(WriteChannel(path, identifier));
    holders.push_back(Select(path, 0));
    ASSERT_TRUE(holders.back() != 0) << identifier;
    EXPECT_EQ(1u, view.OwnersOf(identifier).size()) << identifier;
  }
  std::string upper = element;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  struct Case {
    std::string identifier;
    bool handedOut;
  } cases[] = {
      {"cn=" + element + ",o=x", false},
      {"CN=" + upper + " , O=X", false},
      {"cn=" + element + ",o=y", true},
      {"PLAIN " + upper, false},
      {"plain" + element, true},  // blanks count outside distinguished names
  };
  for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
    // Each probe has a file of its own, so a refusal can only come from comparing identifiers and
    // not from the path.
    std::string path = TempFolder() + "probe" + std::to_string(row) + ".chn";
    ASSERT_TRUE(WriteChannel(path, cases[row].identifier));
    NCHANNEL channel = Select(path, 0);
    EXPECT_EQ(cases[row].handedOut, channel != 0) << "row " << row << ": " << cases[row].identifier;
    if (!channel) {
      EXPECT_EQ((DWORD)NCERR_IN_USE, api::NCGetLastError(0)) << "row " << row;
    } else {
      api::NCDeselectChannel(channel);
      // Looked up by identifier, since that is what the entry was stored under.
      EXPECT_TRUE(view.OwnersOf(cases[row].identifier).empty()) << "row " << row << ": released";
    }
  }
  // Identifiers without a file: their release still frees the entry.
  for (size_t i = 0; i < holders.size(); ++i) {
    api::NCDeselectChannel(holders[i]);
    EXPECT_TRUE(view.OwnersOf(held[i]).empty()) << held[i];
  }
}

TEST(Reservation, CredentialsAreCutFromTheCallersIdentifier) {
  // When a field begins with "user=", in any case, the text keeps its first three fields:
  // "user=ops;a;b;c;d" becomes "user=ops;a;b". With fewer fields it stays as it is, and "username"
  // is not such a field.
  struct Case {
    const char* identifier;
    const char* after;
  } cases[] = {
      {"cn=ne1,o=x;host1;389;user=ops;psw=\"secret\"", "cn=ne1,o=x;host1;389"},
      {"cn=ne1,o=x;host1;389;USER=ops", "cn=ne1,o=x;host1;389"},
      {"user=ops;a;b;c;d", "user=ops;a;b"},
      {"user=ops;a", "user=ops;a"},
      {"a;b;psw=\"secret\"", "a;b;psw=\"secret\""},  // no user: nothing is cut
      {"a;username;b", "a;username;b"},
  };
  for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
    char buffer[256];
    // Filled anew for each route, because the call before has already changed the buffer.
    strcpy(buffer, cases[row].identifier);
    api::NCIsChannelReserved(buffer);
    EXPECT_STREQ(cases[row].after, buffer) << "row " << row << " by the reserved test";
    strcpy(buffer, cases[row].identifier);
    // Calls the wrapper directly: Select would hand over a private copy and the cut would not be
    // seen.
    NCHANNEL channel = api::NCSelectChannelDirectly(buffer, NCSEL_NORESERVE);
    EXPECT_STREQ(cases[row].after, buffer) << "row " << row << " by direct selection";
    // A channel is not expected either way; the cut is checked whether or not one came back.
    if (channel) api::NCDeselectChannel(channel);
  }
}

TEST(Reservation, LongIdentifierIsCutIn2048Bytes) {
  TTableView view;
  TChannelFile file;
  file.stem = TempFolder() + "long";
  file.path = file.stem + ".chn";
  // Longer than the table's 2048-byte field whatever the length of the path.
  std::string identifier = file.path + ";" + std::string(3000, 'x');
  ASSERT_TRUE(WriteChannel(file.path, identifier));
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0);
  // 2047 characters and the null fill the field. Entries are found by this shortened text, not by
  // the whole identifier.
  std::string cut = identifier.substr(0, 2047);
  ASSERT_EQ(1u, view.OwnersOf(cut).size());
  const TableEntry* entry = view.Find(cut);
  ASSERT_TRUE(entry != 0);
  EXPECT_EQ(0, entry->Identifier[2047]);
  EXPECT_EQ(GetCurrentProcessId(), entry->ProcessId);
  // The holder's text is cut in the table while the file still has it whole, so the comparison has
  // to allow for the cut.
  EXPECT_TRUE(Select(file.stem, 0) == 0) << "the cut identifier still matches";
  api::NCDeselectChannel(channel);
  EXPECT_TRUE(view.OwnersOf(cut).empty());
}

// Each null argument has to answer 0 and, where it is checked, leave its own error. The error is
// read straight after the call, as the next one may replace it.
TEST(Reservation, BadArgumentsSetTheLastError) {
  EXPECT_EQ(0, api::NCDeselectChannel(0));
  EXPECT_EQ((DWORD)NCERR_INVALID_HANDLE, api::NCGetLastError(0));
  EXPECT_EQ(0, api::NCIsChannelSelected(0));
  EXPECT_EQ((DWORD)NCERR_INVALID_CHANNEL, api::NCGetLastError(0));
  EXPECT_TRUE(api::NCSelectChannelDirectly(0, 0) == 0);
  EXPECT_EQ((DWORD)NCERR_INVALID_ID, api::NCGetLastError(0));
  EXPECT_EQ(0, api::NCIsChannelReserved(0));
  std::string missing = TempFolder() + "missing.chn";
  EXPECT_TRUE(Select(missing, 0) == 0);
}

TEST(Reservation, DeselectStampsModifiedTimeAndReadOnlyLeavesFile) {
  TChannelFile file = NewChannel();
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(1, api::NCIsChannelSelected(channel));
  EXPECT_EQ(file.path, TextProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  SYSTEMTIME start, end;
  // Local time is taken just before and just after the release, and the stamp must lie between the
  // two, ends included.
  GetLocalTime(&start);
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
  GetLocalTime(&end);
  TPropList list("CHN", 256);
  // Read into a new list from the file, so the check sees what was written and not what the
  // channel held in memory.
  ASSERT_EQ(1, list.Read(file.path.c_str(), 256));
  SYSTEMTIME stamp = {};
  // A SYSTEMTIME is eight 16-bit words, 16 bytes.
  ASSERT_EQ(16u, list.Get(&GUID_NC_MODIFIED_TIME, 0, &stamp, sizeof stamp));
  // The whole local time to the millisecond, the day of the week included.
  FILETIME from, to, stamped;
  // File times compare as plain numbers, and the conversion also rejects fields that make no valid
  // date.
  ASSERT_TRUE(SystemTimeToFileTime(&start, &from));
  ASSERT_TRUE(SystemTimeToFileTime(&end, &to));
  ASSERT_TRUE(SystemTimeToFileTime(&stamp, &stamped)) << "a valid time";
  EXPECT_LE(CompareFileTime(&from, &stamped), 0) << "stamped during the deselection";
  EXPECT_LE(CompareFileTime(&stamped, &to), 0) << "stamped during the deselection";
  SYSTEMTIME whole;
  // SystemTimeToFileTime ignores the day of the week, so it is worked out again from the converted
  // time and compared by itself.
  ASSERT_TRUE(FileTimeToSystemTime(&stamped, &whole));
  EXPECT_EQ(whole.wDayOfWeek, stamp.wDayOfWeek);

  TChannelFile readOnly = NewChannel();
  WIN32_FILE_ATTRIBUTE_DATA before, after;
  GetFileAttributesExA(readOnly.path.c_str(), GetFileExInfoStandard, &before);
  // Leaves a gap, so that a file written again would carry a later time than the one read before.
  Sleep(50);
  channel = Select(readOnly.path, NCSEL_READONLY);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(1, api::NCDeselectChannel(channel));
  GetFileAttributesExA(readOnly.path.c_str(), GetFileExInfoStandard, &after);
  EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
}

TEST(Reservation, FileRouteFindsTheChannelFileFromTheIdentifier) {
  TChannelFile file = NewChannel();
  // The identifiers lead to the same file by different spellings; the last adds one letter to the
  // stem and must find nothing.
  struct Case {
    std::string identifier;
    bool found;
  } cases[] = {
      {file.path, true},
      {file.stem, true},                        // ".chn" appended
      {"file=" + file.stem + ",x", true},       // value of the first field
      {file.stem + ";other;fields", true},      // first field only
      {file.stem + "x", false},
  };
  for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
    // Without a reservation the rows test only how the file is found, untouched by entries in the
    // table.
    NCHANNEL channel = Select(cases[row].identifier, NCSEL_NORESERVE);
    EXPECT_EQ(cases[row].found, channel != 0) << "row " << row << ": " << cases[row].identifier;
    if (channel) {
      // Whatever spelling was used, the channel reports the full path.
      EXPECT_EQ(file.path, TextProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << "row " << row;
      api::NCDeselectChannel(channel);
    }
  }
}

TEST(Reservation, BareNameOpensFileInChannelDirectory) {
  // A null name stands for the key's default value; the old folder comes back when the test ends.
  TRegistryValue value("Software\\Norvalis\\Orvel Kit\\ChnFiles", 0);
  std::string folder = TempFolder() + "chndir";
  CreateDirectoryA(folder.c_str(), 0);
  value.SetText(folder);
  typedef int(WINAPI * GetDirectory)(char*, unsigned*);
  char directory[MAX_PATH] = "";
  unsigned size = sizeof directory;
  ((GetDirectory)api::Proc("NCGetChannelDirectory"))(directory, &size);
  // Makes sure that the module took up the new folder, so a failure further down concerns the
  // search for the name.
  EXPECT_STREQ(folder.c_str(), directory);
  char name[64];
  snprintf(name, sizeof name, "bare%lu", GetTickCount());
  std::string path = folder + "\\" + name + ".chn";
  ASSERT_TRUE(WriteChannel(path, path));
  // The name has neither folder nor extension; both have to be supplied by the module.
  NCHANNEL channel = Select(name, NCSEL_NORESERVE);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(path, TextProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  api::NCDeselectChannel(channel);
}

TEST(Reservation, DeletedFileIsNoLongerReserved) {
  TChannelFile file = NewChannel();
  NCHANNEL channel = Select(file.path, 0);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(1, Reserved(file.path));
  ASSERT_TRUE(DeleteFileA(file.path.c_str()));
  // The channel is still selected and its entry not released; the answer changes only because the
  // file the identifier names is gone.
  EXPECT_EQ(0, Reserved(file.path)) << "the file field no longer qualifies";
  api::NCDeselectChannel(channel);
}

}  // namespace

// The child modes come first: a child that fell through to the tests would run them all again and
// start children of its own. The counts make sure that the tag, and the path where one is needed,
// are there.
int main(int argc, char** argv) {
  if (argc > 3 && !strcmp(argv[1], "--child-race")) return ChildRace(argc, argv);
  if (argc > 3 && !strcmp(argv[1], "--child-hold")) return ChildHold(argv);
  if (argc > 2 && !strcmp(argv[1], "--child-hold-lock")) return ChildHoldLock(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
