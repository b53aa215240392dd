// Target driver loading through the module's exports: channels selected
// from channel files whose target property names a driver beside the
// module, opened with MML_IMaster3_OpenChannel over telnet.prt to a
// listening socket on 127.0.0.1. The failure cases use the test drivers
// metrgfake.trg and metrgnobreak.trg (tests/CMakeLists.fragment.cmake).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cmdcore.h"
#include "letest.h"
#include "pxtest_handles.h"

namespace {

// Property keys that the tests read back from an open channel. Each of the four key properties
// holds a single byte, the summary holds a 44-byte record.
const GUID kConnectKey = {0xD6347C50, 0x977B, 0x11D3, {0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};
const GUID kReleaseKey = {0xD6347C51, 0x977B, 0x11D3, {0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};
const GUID kSendKey = {0xCE8C73A0, 0x9831, 0x11D3, {0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};
const GUID kBreakKey = {0xCE8C73A1, 0x9831, 0x11D3, {0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78}};
const GUID kSummary = {0x5A365320, 0xA937, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// Where metrgfake.trg keeps a copy of the init record that TRG_Init got.
const GUID kInitCopy = {0x7E1A0F00, 0x3C5B, 0x4C2E, {0x9F, 0x10, 0x6D, 0x0B, 0x5E, 0x3A, 0x9C, 0x01}};

// A TCP listener on 127.0.0.1 that accepts into its backlog and says
// nothing: the telnet open succeeds and no text arrives.
class TSilentPeer {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, so the number is known only
  // after bind and has to be fetched with getsockname. A failing step leaves port at 0, which the
  // tests assert against before they use the peer.
  TSilentPeer() {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, (sockaddr*)&address, &size) != 0)
      return;
    port = ntohs(address.sin_port);
  }
  // Runs after a half-finished constructor too, since that one returns normally. The socket is
  // closed before WSACleanup, while Winsock is still up for it.
  ~TSilentPeer() {
    if (listener != INVALID_SOCKET) closesocket(listener);
    if (started) WSACleanup();
  }
  int port = 0;

 private:
  bool started = false;
  SOCKET listener = INVALID_SOCKET;
};

// The property is the raw record, so it is zeroed first: the bytes behind the file name would
// otherwise be stack contents. lstrcpynA cuts a long name and still terminates it.
TProp TargetProperty(const char* file, LONG index) {
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  lstrcpynA(record.DriverFile, file, sizeof record.DriverFile);
  record.Number = index;
  return TProp{GUID_NC_TARGET_TYPE, 0, std::string((const char*)&record, sizeof record)};
}

TProp PeerProperty(int port) {
  return TextProperty(GUID_NC_PROTOCOL_DATA, 0,
                      "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"");
}

// Asks twice: without a buffer for the size, then for the bytes. An absent property has size 0 and
// gives an empty string, without the second call.
std::string PropBytes(HCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = NCGetProp(channel, &guid, index, 0, 0);
  std::string bytes(size, '\0');
  if (size) NCGetProp(channel, &guid, index, &bytes[0], size);
  return bytes;
}

// Reads four bytes at any alignment. Past the end it gives 0: in the 60-byte init record, offset
// 56 is the last that can be read. Tests that expect a 0 therefore assert the record's size first.
DWORD Word(const std::string& bytes, size_t offset) {
  DWORD value = 0;
  if (bytes.size() >= offset + 4) memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// A bare name is resolved against the current directory, not along the search path for DLLs, so
// this holds only when the program runs in the folder with the drivers.
bool InBinFolder(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

// Fields not set here are zero. The application name is a literal, so the record can be returned
// by value and outlive this call.
MmlOpenRecord OpenRecord(DWORD flags, HWND host = 0) {
  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.hostWindow = host;
  record.appName = "trglib test";
  record.flags = flags;
  return record;
}

// The source's notifications, from whichever thread serves the channel.
std::mutex sourceLock;
// Guarded by sourceLock, because the callback may run on another thread than the test.
std::vector<DWORD> sourceCodes;

// Only notes the code, under the lock, and leaves every check to the test's own thread.
DWORD CALLBACK SourceProc(DWORD code, SourceCallbackRecord*) {
  std::lock_guard<std::mutex> hold(sourceLock);
  sourceCodes.push_back(code);
  return 0;
}

// Takes sourceLock itself. The mutex is not recursive, so a caller must not hold it.
bool SourceGot(DWORD code) {
  std::lock_guard<std::mutex> hold(sourceLock);
  for (DWORD each : sourceCodes)
    if (each == code) return true;
  return false;
}

// Dispatches this thread's messages (the channel's timers without a worker).
void PumpUntil(bool (*done)(), DWORD timeout) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  for (DWORD start = GetTickCount(); !done() && GetTickCount() - start < timeout;) {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Wakes on a new message or after 20 ms. The short limit lets done() be asked again when the
    // notification came from another thread and left no message here.
    MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
  }
}

// The three codes separate how far a load gets: the file cannot be loaded, it loads but fails the
// checks on its exports or type, or its TRG_Init refuses. The two rows with a worker expect the
// same code as without one, so a failure on the worker has to come back through the opening call.
TEST(TargetLoading, FailuresFailTheOpenWithTheirCode) {
  const struct {
    const char* what;
    const char* file;
    LONG index;
    DWORD flags;
    DWORD code;
  } rows[] = {
      {"missing file", "nosuchdriver.trg", 0, 0, MMLERR_TARGET_LOAD},
      {"missing file, worker", "nosuchdriver.trg", 0, MML_OPEN_THREAD, MMLERR_TARGET_LOAD},
      {"a folder", "", 0, 0, MMLERR_TARGET_LOAD},
      {"no TRG_CanBreak", "metrgnobreak.trg", 0, 0, MMLERR_TARGET_INVALID},
      {"type failing the check", "metrgfake.trg", 2, 0, MMLERR_TARGET_INVALID},
      {"type past the last", "metrgfake.trg", 4, 0, MMLERR_TARGET_INVALID},
      {"not a target driver", "cmdcore.dll", 0, 0, MMLERR_TARGET_INVALID},
      {"TRG_Init refuses", "metrgfake.trg", 1, 0, MMLERR_TARGET_INIT},
      {"TRG_Init refuses, worker", "metrgfake.trg", 1, MML_OPEN_THREAD, MMLERR_TARGET_INIT},
  };
  ASSERT_TRUE(InBinFolder("metrgfake.trg") && InBinFolder("metrgnobreak.trg"))
      << "the test drivers are not built: tests/CMakeLists.fragment.cmake is not included";
  TSilentPeer peer;
  // With a listener in place, a failed open is not down to a missing peer.
  ASSERT_NE(0, peer.port);
  for (const auto& row : rows) {
    // A new channel for each row, so that no error code or summary carries over from the row
    // before.
    TLeChannel channel("telnet.prt", {TargetProperty(row.file, row.index), PeerProperty(peer.port)}, "trgfail");
    ASSERT_TRUE(channel.Handle()) << row.what;
    MmlOpenRecord record = OpenRecord(row.flags);
    EXPECT_EQ(0, MML_IMaster3_OpenChannel(channel, &record)) << row.what;
    EXPECT_EQ(row.code, MML_IMaster3_GetLastError(channel)) << row.what;
    EXPECT_EQ(0u, NCGetProp(channel, &kSummary, 0, 0, 0)) << row.what << ": no summary for a failed load";
    // Closing returns 1 after a successful open, as the next test shows. The 0 here means that the
    // failed open left nothing to close.
    EXPECT_EQ(0, MML_IMaster3_CloseChannel(channel)) << row.what << ": no channel is left";
  }
}

// metrgfake's type 0 copies its init record into a property and has a
// display name of 41 characters.
TEST(TargetLoading, LoadFillsTheInitRecordAndWritesTheSummary) {
  ASSERT_TRUE(InBinFolder("metrgfake.trg")) << "tests/CMakeLists.fragment.cmake is not included";
  // GetModuleHandle loads nothing: it finds the copies already in the process, and the addresses
  // in the init record are compared with the exports of those.
  HMODULE gatekeep = GetModuleHandleA("gatekeep.dll");
  HMODULE cfgvault = GetModuleHandleA("cfgvault.dll");
  ASSERT_TRUE(gatekeep && cfgvault);
  TSilentPeer peer;
  ASSERT_NE(0, peer.port);
  // A message-only window is never shown, yet gives a real handle to look for at offset 32.
  HWND host = CreateWindowExA(0, "STATIC", "host", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0);
  // Once on this thread and once with a worker; the host flags at offset 28 are then 0 and 2.
  for (DWORD flags : {(DWORD)0, (DWORD)MML_OPEN_THREAD}) {
    TLeChannel channel("telnet.prt", {TargetProperty("metrgfake.trg", 0), PeerProperty(peer.port)}, "trgfake");
    ASSERT_TRUE(channel.Handle());
    MmlOpenRecord record = OpenRecord(flags, host);
    ASSERT_EQ(1, MML_IMaster3_OpenChannel(channel, &record))
        << "flags " << flags << ": error " << MML_IMaster3_GetLastError(channel);
    std::string init = PropBytes(channel, kInitCopy, 0);
    ASSERT_EQ(60u, init.size());
    // The record is fifteen words of four bytes, pointers included, hence the casts to DWORD.
    // Eleven are compared; those at offsets 36 to 48 are not.
    const struct {
      size_t offset;
      DWORD value;
      const char* what;
    } words[] = {
        {0, 60, "size"},
        {4, 0, "type index"},
        {8, (DWORD)(UINT_PTR)GetProcAddress(gatekeep, "CARead"), "read function"},
        {12, (DWORD)(UINT_PTR)GetProcAddress(gatekeep, "CAWrite"), "write function"},
        {16, (DWORD)(UINT_PTR)GetProcAddress(gatekeep, "CAMode"), "mode function"},
        {20, (DWORD)(UINT_PTR)GetProcAddress(cfgvault, "NCGetProp"), "get-property function"},
        {24, (DWORD)(UINT_PTR)GetProcAddress(cfgvault, "NCSetProp"), "set-property function"},
        {28, flags ? (DWORD)2 : (DWORD)0, "host flags"},
        {32, (DWORD)(UINT_PTR)host, "host window"},
        {52, 3, "port state"},
        {56, 0, "result"},
    };
    for (const auto& word : words)
      EXPECT_EQ(word.value, Word(init, word.offset)) << "flags " << flags << ": " << word.what;

    std::string summary = PropBytes(channel, kSummary, 0);
    // Three words, then 32 bytes for the name: 12 + 32 = 44.
    ASSERT_EQ(44u, summary.size());
    EXPECT_EQ(44u, Word(summary, 0));
    EXPECT_EQ(900u, Word(summary, 4)) << "type id";
    EXPECT_EQ(0x60001u, Word(summary, 8)) << "capabilities";
    // The 41 characters are cut to 31, ending in "long di", which leaves the last byte for the
    // terminator.
    EXPECT_EQ(std::string("metrgfake type 0 with a long display name").substr(0, 31),
              std::string(summary.c_str() + 12));
    // Checked on its own, because std::string puts a zero behind its bytes and c_str() would hide
    // a name that fills the field.
    EXPECT_EQ('\0', summary[43]);
    const struct {
      const GUID* guid;
      char value;
    } keys[] = {{&kConnectKey, 13}, {&kReleaseKey, 4}, {&kSendKey, 13}, {&kBreakKey, 0}};
    // Compares the length as well: a break key of 0 has to be there as one zero byte, which
    // differs from the empty string of an absent property.
    for (const auto& key : keys) EXPECT_EQ(std::string(1, key.value), PropBytes(channel, *key.guid, 0));
    EXPECT_EQ(1, MML_IMaster3_CloseChannel(channel));
  }
  DestroyWindow(host);
}

TEST(TargetLoading, RavixLoadLeavesThePortReleased) {
  TSilentPeer peer;
  ASSERT_NE(0, peer.port);
  TLeChannel channel("telnet.prt", {TargetProperty("tgtravix.trg", 0), PeerProperty(peer.port)}, "trgravix");
  ASSERT_TRUE(channel.Handle());
  MmlOpenRecord record = OpenRecord(0);
  ASSERT_EQ(1, MML_IMaster3_OpenChannel(channel, &record)) << "error " << MML_IMaster3_GetLastError(channel);
  EXPECT_EQ(0u, MML_IMaster3_GetLastError(channel));
  {
    // Codes from an earlier run must not satisfy the wait below. The block gives the lock back
    // before MML_ISource_Init, since the callback needs it.
    std::lock_guard<std::mutex> hold(sourceLock);
    sourceCodes.clear();
  }
  MMLSOURCE source;
  memset(&source, 0, sizeof source);
  source.size = sizeof source;
  source.name = "trglib test";
  source.callback = SourceProc;
  ASSERT_EQ(1, MML_ISource_Init(channel, &source));
  // The channel was opened without a worker, so its timers run only while this thread dispatches
  // messages; a plain sleep would never see the notification.
  PumpUntil([] { return SourceGot(SWP_RELEASED); }, 30000);
  EXPECT_TRUE(SourceGot(SWP_RELEASED)) << "the port state is reported as 3";
  EXPECT_FALSE(SourceGot(SWP_CONNECTED));
  DWORD status = 99;
  EXPECT_EQ(1, MML_ISource_Status(channel, &status));
  EXPECT_EQ(0u, status & MML_STATUS_CONNECTED);

  std::string summary = PropBytes(channel, kSummary, 0);
  ASSERT_EQ(44u, summary.size());
  // The type id is not the index: the channel file selects index 0, and the driver reports id 1
  // for it.
  EXPECT_EQ(1u, Word(summary, 4));
  EXPECT_EQ(0x60001u, Word(summary, 8));
  EXPECT_STREQ("Ravix 11 (Corvid)", summary.c_str() + 12);
  EXPECT_EQ(std::string(1, '\x04'), PropBytes(channel, kReleaseKey, 0));
  // The source ends before its channel is closed, the reverse of the order in which they were set
  // up.
  MML_ISource_Done(channel);
  EXPECT_EQ(1, MML_IMaster3_CloseChannel(channel));
}

// A driver is loaded for each channel and freed with it, on the opening
// thread or on the channel's worker. A driver that flushed the standard
// streams as it was freed kept four handles of that thread each time. Each
// driver twenty times on this thread and twenty on a thread of its own: no
// more than the runtime's share per load; the margin is for the system's
// own handles.
TEST(TargetLoading, LoadingAndFreeingADriverKeepsNoHandles) {
  struct TRounds {
    const char* file;
    bool loaded = true;
    // Has the signature of a thread procedure, so the same loop can be called directly or given to
    // CreateThread. It stops at the first load that fails and leaves loaded false for the caller.
    static DWORD WINAPI Run(void* parameter) {
      TRounds* rounds = (TRounds*)parameter;
      for (int i = 0; i < 20 && rounds->loaded; ++i) {
        HMODULE module = LoadLibraryA(rounds->file);
        rounds->loaded = module != 0;
        if (module) FreeLibrary(module);
      }
      return 0;
    }
  };
  // The gateway driver loads the gateway's session library too.
  const struct {
    const char* file;
    int modules;
  } drivers[] = {{"tgtravix.trg", 1}, {"tgtkestrax.trg", 1}, {"tgtlumora.trg", 1}, {"tgtmarlix.trg", 2}, {"metrgfake.trg", 1}};
  for (const auto& driver : drivers) {
    SCOPED_TRACE(driver.file);
    // Grows with the modules that one load brings in: 20 times the runtime's share plus 3 for one
    // module, 40 times plus 3 for the gateway driver.
    const int allowed = 20 * driver.modules * kRuntimeHandlesPerLoad + 3;
    TRounds rounds{driver.file};
    TRounds::Run(&rounds);  // whatever the first load sets up for good
    ASSERT_TRUE(rounds.loaded);
    int before = OpenHandleCount();
    ASSERT_GT(before, 0) << "the handle table can be read";
    TRounds::Run(&rounds);
    EXPECT_TRUE(rounds.loaded);
    // Also the baseline for the second half, so that the thread's rounds are measured apart from
    // those on this thread.
    int after = OpenHandleCount();
    EXPECT_LE(after, before + allowed) << "on this thread; handles before: " << before;
    HANDLE thread = CreateThread(0, 0, TRounds::Run, &rounds, 0, 0);
    ASSERT_TRUE(thread);
    DWORD waited = WaitForSingleObject(thread, 300000);
    // Closed before the handles are counted again, or the thread's own handle would count against
    // the driver.
    CloseHandle(thread);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the thread's rounds end";
    EXPECT_TRUE(rounds.loaded);
    EXPECT_LE(OpenHandleCount(), after + allowed) << "on a thread of its own; handles before: " << after;
  }
}

}  // namespace
