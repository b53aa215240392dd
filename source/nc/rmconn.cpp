// The resource-manager repository: connection test thread, per-thread COM
// objects and the node calls by slot.
#include "rmconn.h"

#include <oleauto.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "direntry.h"
#include "lockguard.h"
#include "ncint.h"

namespace {

const char kNoError[] = "No error specified";
// With its terminator, a text of this length fills 2048 bytes.
const size_t kTextLength = 2047;
const DWORD kTestThreadGrace = 2000;  // ms a test thread gets to end before it is cut off

// What a thread holds of all resource-manager repositories: its objects and
// whether it initialised COM for them.
struct TThreadRecord {
  // Counts the thread's objects across all connections, because COM must stay initialised until
  // the last of them is released.
  LONG objectCount;
  // Set only when our own CoInitialize succeeded, so that exactly that call is balanced by
  // CoUninitialize.
  int comInitialised;
};

// One TLS index for the whole module, under which each thread keeps its TThreadRecord. The lock
// covers allocating and freeing the index and the connection count.
struct TModuleSlot {
  CRITICAL_SECTION lock;
  DWORD index = TLS_OUT_OF_INDEXES;
  LONG connections = 0;
  TModuleSlot() { InitializeCriticalSection(&lock); }
} g_threads;

// Returns null when the index is not allocated, when the thread has no record and create is false,
// or when memory runs out, so callers have to check.
TThreadRecord* ThreadRecord(bool create) {
  if (g_threads.index == TLS_OUT_OF_INDEXES) return 0;
  TThreadRecord* record = (TThreadRecord*)TlsGetValue(g_threads.index);
  if (!record && create) {
    record = new (std::nothrow) TThreadRecord{0, 0};
    if (record) TlsSetValue(g_threads.index, record);
  }
  return record;
}

// A record without objects and without COM of ours is dropped.
void DropIdleRecord(TThreadRecord* record) {
  if (!record || record->objectCount > 0) return;
  if (record->comInitialised) {
    CoUninitialize();
    record->comInitialised = 0;
  }
  delete record;
  // The slot must not keep the deleted pointer: ThreadRecord would hand it out again instead of
  // making a new record.
  TlsSetValue(g_threads.index, 0);
}

bool EnsureCom(TThreadRecord* record) {
  if (record->comInitialised) return true;
  // S_FALSE, meaning COM was already initialised on this thread in the same mode, passes as
  // success and is balanced later too.
  HRESULT result = CoInitialize(0);
  if (result == RPC_E_CHANGED_MODE) return true;  // the thread's own COM serves
  if (FAILED(result)) return false;
  record->comInitialised = 1;
  return true;
}

// Returns the first line of the system's message, as these messages end in a line break, or an
// empty string when the system has none for the code.
std::string SystemText(DWORD code) {
  char text[1024] = "";
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, code, 0, text, sizeof text, 0))
    return std::string();
  std::string line(text);
  size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

// Falls back to a number when the system has no text: 0x80040203 becomes "IDispatch error #3",
// while a code outside that range is shown in hexadecimal.
std::string ComText(HRESULT result) {
  std::string text = SystemText((DWORD)result);
  if (!text.empty()) return text;
  char buffer[64];
  if ((DWORD)result >= 0x80040201 && (DWORD)result <= 0x8004FFFF)
    snprintf(buffer, sizeof buffer, "IDispatch error #%d", (int)((DWORD)result - 0x80040200));
  else
    snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", (unsigned long)result);
  return buffer;
}

// Compares just the low word, which holds the Win32 code: 0x800706BA carries 0x06BA, that is 1722,
// RPC_S_SERVER_UNAVAILABLE.
bool IsUnreachable(HRESULT result) {
  WORD code = (WORD)(result & 0xFFFF);
  return code == RPC_S_SERVER_UNAVAILABLE || code == RPC_S_CALL_FAILED_DNE;
}

}  // namespace

// A null result has two meanings: with invalid set the text could not be converted, without it
// memory ran out. The caller owns the returned string.
BSTR ToBstr(const char* text, bool& invalid) {
  invalid = false;
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, 0, 0);
  if (length <= 0) {
    invalid = true;
    return 0;
  }
  // The length includes the terminator, while SysAllocStringLen adds one itself: "abc" gives 4, 3
  // are requested, and the second conversion again has room for 4.
  BSTR wide = SysAllocStringLen(0, length - 1);
  if (!wide) return 0;
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide, length);
  return wide;
}

namespace {

// false when a character has no multibyte form.
bool ToMultibyte(const wchar_t* text, std::string& out) {
  out.clear();
  if (!text || !*text) return true;
  BOOL defaulted = FALSE;
  // Without this flag a character missing from the code page would silently turn into the default
  // character and the call would still succeed.
  int length = WideCharToMultiByte(CP_ACP, 0, text, -1, 0, 0, 0, &defaulted);
  if (length <= 0 || defaulted) return false;
  std::string buffer(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &buffer[0], length, 0, 0);
  // Assigning through c_str() drops the terminator that length counted.
  out = buffer.c_str();
  if (out.size() > kTextLength) out.resize(kTextLength);
  return true;
}

}  // namespace

// ------------------------------------------------------------ construction

RMConnection::RMConnection(const LDAPADDR& address)
    : connected(0), busy(0), error(0), objectSlot(TLS_OUT_OF_INDEXES), verified(0), progId(address.host),
      errorText(kNoError), testThread(0), classId(CLSID_NULL) {
  // Must come first, since the failure paths below store an error text and that takes this lock.
  InitializeCriticalSection(&textLock);
  // This slot belongs to the one connection and holds each thread's own object; the module's slot
  // holds the thread's record for all connections.
  objectSlot = TlsAlloc();
  if (objectSlot == TLS_OUT_OF_INDEXES) {
    DWORD code = GetLastError();
    SetSystemErrorText("Allocating Thread Local Storage failed", code);
    NCErrorReport(NCERR_NOMEMORY, code, "N&C: Allocating Thread Local Storage failed");
    return;
  }
  TlsSetValue(objectSlot, 0);
  TLockGuard hold(g_threads.lock);
  // Tested under the lock, so that two connections constructed at once do not both allocate the
  // index.
  if (g_threads.index == TLS_OUT_OF_INDEXES) {
    g_threads.index = TlsAlloc();
    if (g_threads.index == TLS_OUT_OF_INDEXES) {
      DWORD code = GetLastError();
      SetSystemErrorText("Allocating Thread Local Storage failed", code);
      NCErrorReport(NCERR_NOMEMORY, code, "N&C: Allocating Thread Local Storage failed");
      return;
    }
  }
  ++g_threads.connections;
}

RMConnection::~RMConnection() {
  // Has to run first: the test thread works on this connection, and releasing the object needs
  // objectSlot.
  Disconnect();
  if (objectSlot != TLS_OUT_OF_INDEXES && !TlsFree(objectSlot)) SetErrorText("Thread Local Storage could not be freed");
  {
    TLockGuard hold(g_threads.lock);
    if (g_threads.connections > 0 && --g_threads.connections == 0 && g_threads.index != TLS_OUT_OF_INDEXES) {
      // The record is found through the index, so it has to go before the index is freed.
      DropIdleRecord(ThreadRecord(false));
      if (!TlsFree(g_threads.index)) SetErrorText("Thread Local Storage could not be freed");
      g_threads.index = TLS_OUT_OF_INDEXES;
    }
  }
  DeleteCriticalSection(&textLock);
}

// ------------------------------------------------------------- error texts

void RMConnection::SetErrorText(const char* text, int flag) {
  {
    // Guards the text alone; the flag and the trace are handled after the lock is released.
    TLockGuard hold(textLock);
    try {
      errorText = text;
    } catch (const std::bad_alloc&) {
      errorText.clear();
      NCSetModuleError(NCERR_NOMEMORY);
    }
  }
  SetError(flag);
  NCTrace("RMConnection %s: %s", progId.c_str(), text);
}

void RMConnection::SetSystemErrorText(const char* text, DWORD code) {
  SetErrorText((std::string(text) + ": " + SystemText(code)).c_str());
}

// Stores the text and, when the server is unreachable, also discards this thread's object, marks
// the repository failed and starts a new connection test. Other failures leave the object in use.
void RMConnection::SetComErrorText(const char* text, HRESULT result) {
  SetErrorText((std::string(text) + ": " + ComText(result)).c_str(), FAILED(result) ? 1 : error);
  if (!IsUnreachable(result)) return;
  // The server went away: this thread's object is of no use any more.
  INCResourceManager* object = objectSlot != TLS_OUT_OF_INDEXES ? (INCResourceManager*)TlsGetValue(objectSlot) : 0;
  SetConnected(0);
  if (object) {
    TlsSetValue(objectSlot, 0);
    object->Release();
    TThreadRecord* record = ThreadRecord(false);
    // The record itself stays, and with it COM, ready for the thread's next object.
    if (record) --record->objectCount;
  }
  if (TRepositories* set = NCRepositories()) set->SetState(this, REPO_FAILED);
  // Busy is set throughout a test, so a failure inside the test thread does not call Connect,
  // which would wait for that very thread.
  if (!IsBusy()) Connect();
}

// A null text is converted as an empty one. On false the matching error text is already set.
bool RMConnection::MakeBstr(TBstr& out, const char* text, const char* invalidText, const char* memoryText) {
  bool invalid = false;
  out.text = ToBstr(text ? text : "", invalid);
  if (!out.text) SetErrorText(invalid ? invalidText : memoryText);
  return out.text != 0;
}

// Success codes other than S_OK pass as success. After true the caller must not use its object
// pointer again, because SetComErrorText may have released it.
bool RMConnection::CallFailed(const char* text, HRESULT result) {
  if (!FAILED(result)) return false;
  SetComErrorText(text, result);
  return true;
}

// Returns a copy made under the lock, as another thread may replace the text at any time.
std::string RMConnection::GetErrorText() {
  TLockGuard hold(textLock);
  return errorText;
}

// ------------------------------------------------------- connection test

int RMConnection::Connect() {
  // Set before the thread exists, so that a GetObject call in the meantime does not start a second
  // test.
  SetBusy(1);
  displayed = 0;
  if (testThread) {
    // The previous test clears busy just before it reports and ends: let it
    // end, so that its report cannot follow the new test's. One that does not
    // end is still testing, and its result will serve.
    if (WaitForSingleObject(testThread, kTestThreadGrace) != WAIT_OBJECT_0) return 0;
    CloseHandle(testThread);
    testThread = 0;
  }
  testThread = CreateThread(0, 0, TestThread, this, 0, 0);
  if (!testThread) {
    // Left set, busy would keep GetObject from ever trying again.
    SetBusy(0);
    return -1;
  }
  return 0;
}

// The connection must outlive this thread; Disconnect sees to that by waiting for it or cutting it
// off.
DWORD WINAPI RMConnection::TestThread(void* self) {
  RMConnection* connection = (RMConnection*)self;
  int result = connection->TestConnection();
  if (TRepositories* set = NCRepositories()) set->SetState(connection, result);
  return 0;
}

// Resolves the ProgID to a class id through the registry, then creates and releases a trial
// object. Returns 1 or -1, and each way out clears busy, since GetObject starts no new test while
// it is set.
int RMConnection::TestConnection() {
  SetBusy(1);
  if (TRepositories* set = NCRepositories()) set->SetState(this, REPO_CONNECTING);
  HKEY key = 0;
  LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, progId.c_str(), 0, KEY_READ, &key);
  if (code != ERROR_SUCCESS) {
    NCSetModuleError(NCERR_REGOPENKEY);
    SetSystemErrorText("ProgID could not be opened in Registry", code);
    SetBusy(0);
    return -1;
  }
  HKEY clsidKey = 0;
  code = RegOpenKeyExA(key, "CLSID", 0, KEY_READ, &clsidKey);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS) {
    NCSetModuleError(NCERR_REGOPENKEY);
    SetSystemErrorText("Subkey CLSID could not be opened in Registry", code);
    SetBusy(0);
    return -1;
  }
  char text[2049] = "";
  // One byte less than the buffer: registry strings may come without a terminator, and a value of
  // all 2048 bytes still leaves text[2048] for the one added below.
  DWORD size = 2048, type = 0;
  code = RegQueryValueExA(clsidKey, 0, 0, &type, (BYTE*)text, &size);
  RegCloseKey(clsidKey);
  if (code != ERROR_SUCCESS || type != REG_SZ) {
    NCSetModuleError(NCERR_REGQUERYVALUE);
    // A value of the wrong type comes with ERROR_SUCCESS, which would make a misleading message,
    // so another code stands in.
    SetSystemErrorText("CLSID could not be queried in Registry", code != ERROR_SUCCESS ? code : ERROR_INVALID_DATA);
    SetBusy(0);
    return -1;
  }
  text[size < 2048 ? size : 2048] = 0;
  wchar_t wide[2049];
  if (!MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide, 2049)) {
    SetErrorText("Conversion of CLSID failed: an invalid multibyte character was encountered");
    SetBusy(0);
    return -1;
  }
  CLSID found;
  HRESULT parsed = CLSIDFromString(wide, &found);
  if (FAILED(parsed)) {
    SetComErrorText("CLSID could not be gotten from string", parsed);
    SetBusy(0);
    return -1;
  }
  classId = found;

  TThreadRecord* record = ThreadRecord(true);
  if (!record || !EnsureCom(record)) {
    SetErrorText("Initialization failed");
    DropIdleRecord(record);
    SetBusy(0);
    return -1;
  }
  bool created = CreateInstance(classId) != 0;
  // The object belongs to this thread, which is about to end. Releasing it also drops the thread's
  // record and balances COM, but clears the connected flag, hence the SetConnected(1) below.
  ReleaseObject();
  if (!created) {
    SetBusy(0);
    return -1;
  }
  // From here on GetObject creates objects from classId, so classId has to be set before this.
  verified = 1;
  // The test's own object is gone, but the server answered: the repository
  // counts as connected and its objects are made per thread on demand.
  SetConnected(1);
  SetBusy(0);
  return 1;
}

// Creates the calling thread's object, stores it in the slot and counts it. COM must already be
// initialised on the thread, so callers run EnsureCom first.
INCResourceManager* RMConnection::CreateInstance(const CLSID& cls) {
  INCResourceManager* object = 0;
  HRESULT result = CoCreateInstance(cls, 0, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                    IID_NCResourceManager, (void**)&object);
  if (FAILED(result) || !object) {
    // Cleared before SetComErrorText, which would otherwise release whatever the slot holds.
    TlsSetValue(objectSlot, 0);
    SetConnected(0);
    SetComErrorText("Creation of instance failed", FAILED(result) ? result : E_NOINTERFACE);
    return 0;
  }
  SetError(0);
  SetConnected(1);
  if (TThreadRecord* record = ThreadRecord(true)) ++record->objectCount;
  TlsSetValue(objectSlot, object);
  return object;
}

// Affects the calling thread's object only. The connected flag is shared by all threads, though,
// and is set again when GetObject next finds or creates an object.
void RMConnection::ReleaseObject() {
  if (objectSlot == TLS_OUT_OF_INDEXES) return;
  INCResourceManager* object = (INCResourceManager*)TlsGetValue(objectSlot);
  TThreadRecord* record = ThreadRecord(false);
  if (object) {
    TlsSetValue(objectSlot, 0);
    LONG left = (LONG)object->Release();
    if (left < 0) SetErrorText("Release of Resource Manager object failed");
    if (record) --record->objectCount;
  }
  SetConnected(0);
  DropIdleRecord(record);
}

void RMConnection::Disconnect() {
  if (testThread) {
    // A test normally ends at once; one stuck in a server is cut off.
    if (WaitForSingleObject(testThread, kTestThreadGrace) != WAIT_OBJECT_0) TerminateThread(testThread, 0xFFFFFFFE);
    CloseHandle(testThread);
    testThread = 0;
    // A test that was cut off could not clear this itself.
    SetBusy(0);
  }
  ReleaseObject();
}

// Returns the thread's existing object, creates one once a test has succeeded, or else starts a
// test and returns null. The slot keeps ownership, so callers do not release the pointer.
INCResourceManager* RMConnection::GetObject() {
  if (objectSlot == TLS_OUT_OF_INDEXES) return 0;
  INCResourceManager* object = (INCResourceManager*)TlsGetValue(objectSlot);
  if (object) {
    SetConnected(1);
    return object;
  }
  if (verified) {
    TThreadRecord* record = ThreadRecord(true);
    if (!record || !EnsureCom(record)) {
      SetErrorText("Initialization failed");
      DropIdleRecord(record);
      return 0;
    }
    object = CreateInstance(classId);
    // Without an object there is no reason to keep COM initialised on this thread.
    if (!object) DropIdleRecord(record);
    return object;
  }
  {
    TLockGuard hold(textLock);
    // A more telling text, such as a registry failure from the last test, is kept.
    if (errorText.empty() || errorText == kNoError) errorText = "Not bound to Resource Manager";
  }
  if (!IsBusy()) Connect();
  return 0;
}

// -------------------------------------------------------------- node calls

bool RMConnection::GetChildNodes(LONG node, std::vector<LONG>& children) {
  children.clear();
  INCResourceManager* object = GetObject();
  if (!object) return false;
  SAFEARRAY* array = 0;
  if (CallFailed("Getting child nodes failed", object->ChildNodes(node, &array))) return false;
  // No array means no children, which is not an error.
  if (!array) return true;
  // These values make the loop run zero times if the bounds cannot be read. Both bounds are
  // inclusive: 0 and 2 give three children.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  for (LONG i = low; i <= high; ++i) {
    LONG child = 0;
    if (SUCCEEDED(SafeArrayGetElement(array, &i, &child))) children.push_back(child);
  }
  SafeArrayDestroy(array);
  return true;
}

// Shared by the calls that answer a node with one string; call selects the method. A null answer
// counts as success with empty text.
bool RMConnection::CallForText(TTextCall call, LONG node, const char* failure, std::wstring& text) {
  text.clear();
  INCResourceManager* object = GetObject();
  if (!object) return false;
  TBstr answer;
  if (CallFailed(failure, (object->*call)(node, &answer.text))) return false;
  if (answer.text) text = answer.text;
  return true;
}

bool RMConnection::GetNodeInfo(LONG node, std::wstring& info) {
  return CallForText(&INCResourceManager::NodeInfo, node, "Getting node info failed", info);
}

bool RMConnection::GetNodeName(LONG node, std::string& name) {
  std::wstring info;
  if (!GetNodeInfo(node, info)) return false;
  if (!ToMultibyte(info.c_str(), name)) {
    SetErrorText("Info could not be gotten: an inconvertible wide character was encountered");
    return false;
  }
  return true;
}

bool RMConnection::GetProperties(LONG node, std::wstring& pairs) {
  return CallForText(&INCResourceManager::Properties, node, "Getting properties failed", pairs);
}

LONG RMConnection::GetStatus(LONG node) {
  // A failure is reported as status bits, not as an error. Node 0 keeps the network bit even then,
  // so that GetEntry does not label the root a terminal.
  const LONG failed = node == 0 ? RM_STATUS_UNAVAILABLE | RM_STATUS_NETWORK : RM_STATUS_UNAVAILABLE;
  INCResourceManager* object = GetObject();
  if (!object) return failed;
  LONG bits = 0;
  if (CallFailed("Getting status failed", object->Status(node, &bits))) return failed;
  return bits;
}

int RMConnection::GetParentId(LONG node, LONG* parent) {
  if (!parent) {
    SetErrorText("Getting parent id failed because the pointer parameter was NULL.");
    return 0;
  }
  *parent = -1;
  // The root has no parent. Returning 0 here, without asking the server, is what ends the upward
  // walks in Depth and GetEntry.
  if (node == 0) return 0;
  INCResourceManager* object = GetObject();
  if (!object) return 0;
  LONG found = -1;
  if (CallFailed("Getting parent ID failed", object->Parent(node, &found))) return 0;
  *parent = found;
  return 1;
}

// Counts the node itself: with 7 below 3 and 3 below 0, node 7 gives 3 and the root gives 1. A
// failed parent call ends the count early.
int RMConnection::Depth(LONG node) {
  int depth = 1;
  LONG parent = -1;
  // A tree deeper than this is a loop in the server's answers.
  for (int guard = 0; guard < 4096 && GetParentId(node, &parent); ++guard, node = parent) ++depth;
  return depth;
}

int RMConnection::GetEntry(TDirEntry* entry, LONG node) {
  if (!entry) {
    SetErrorText("Getting attributes failed because the attributes parameter was NULL.");
    return 0;
  }
  std::wstring pairs;
  std::string text;
  // Failing to get the properties is tolerated, and the entry then consists of status items; text
  // that cannot be converted is not.
  if (GetProperties(node, pairs) && !ToMultibyte(pairs.c_str(), text)) {
    SetErrorText("Attributes could not be gotten: an inconvertible wide character was encountered");
    return 0;
  }
  LONG status = GetStatus(node);
  // Without properties the status items stand alone, not behind a comma.
  const char* separator = text.empty() ? "" : ",";
  if (status & RM_STATUS_BUSY) text += std::string(separator) + "status=busy";
  // Tests text afresh because busy may just have been added: with both bits and no properties the
  // result is "status=busy,status=unavailable".
  if (status & RM_STATUS_UNAVAILABLE) text += std::string(text.empty() ? "" : ",") + "status=unavailable";
  if (!(status & (RM_STATUS_BUSY | RM_STATUS_UNAVAILABLE))) text += std::string(separator) + "status=free";
  // The comma needs no test, as one of the three lines above has added a status item.
  if (!(status & RM_STATUS_NETWORK)) text += ",objectclass=terminal";

  TDirEntry read = TDirEntry::FromText(text.c_str());
  entry->Free();
  // The entry takes over the parsed list, so read is not freed here.
  entry->attributes = read.attributes;
  entry->source = this;
  LONG at = node;
  for (int guard = 0; guard < 4096; ++guard) {
    std::string name;
    // A failure leaves the name empty, and the step is still added to the path.
    GetNodeName(at, name);
    const char* kind = at == 0 ? "ROOT" : (GetStatus(at) & RM_STATUS_NETWORK) ? "NW" : "NE";
    if (!TAttribute::Append(entry->path, kind, name.c_str())) {
      NCSetModuleError(NCERR_NOMEMORY);
      SetErrorText("Attributes could not be gotten: memory allocation failed");
      return 0;
    }
    LONG parent = -1;
    // Ends the path at the root, or early when the parent cannot be read; the entry counts as
    // complete either way.
    if (!GetParentId(at, &parent)) break;
    at = parent;
  }
  return 1;
}

// The cursor is the node id of the last hit and moves on even if reading its entry then fails. The
// entry is set only on success, and the caller then owns it.
int RMConnection::SearchNext(const char* name, int& cursor, TDirEntry*& entry) {
  INCResourceManager* object = GetObject();
  if (!object) return 0;
  TBstr wanted;
  if (!MakeBstr(wanted, name, "Search next failed: an invalid multibyte character was encountered",
                "Search next failed: insufficient memory"))
    return 0;
  LONG found = 0;
  if (CallFailed("Search next failed", object->SearchNext(wanted.text, cursor, &found))) return 0;
  cursor = found;
  TDirEntry* made = new (std::nothrow) TDirEntry;
  if (!made) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  if (!GetEntry(made, found)) {
    made->Free();
    delete made;
    return 0;
  }
  entry = made;
  return 1;
}

// Yields one hit per call; the caller passes index back unchanged to get the next. The unnamed
// parameters have no effect here.
int RMConnection::Search(const char* name, int, int& index, TDirEntry*& entry, DWORD, const char*) {
  return SearchNext(name, index, entry);
}
