// px-test: own-main
// blobstash.exe as COM runs it: registered by its switch, started by COM for
// the first client, one server for two client processes, calls through the
// dual interface early and late bound, and the cached files gone with the
// server after the last release.
#include <windows.h>
#include <initguid.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

#include "filecache.h"
#include "cachetest.h"
#include "filestore.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "regutil.h"

namespace {

const char kClassKey[] = "CLSID\\{74CD76F2-1D67-11D3-839B-0008C7826433}";
// Test and second client both call CreateEventA with this name, and whichever comes later gets the
// event that already exists.
const char kReleaseEvent[] = "filecache-test-release";
// GetIDsOfNames and Invoke have a reserved interface id that must be IID_NULL.
const IID kNoIid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
std::string gSelf;

// A missing key gives a text too, so presence and absence are both checked with a plain
// comparison.
std::string Value(const std::string& key) {
  char text[1024];
  if (!RegReadValue(HKEY_CLASSES_ROOT, key.c_str(), nullptr, text, sizeof text)) return "(absent)";
  return text;
}

BSTR Bstr(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  BSTR result = SysAllocStringLen(nullptr, (UINT)(n - 1));
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result, n);
  return result;
}

std::string Ansi(BSTR text) {
  if (!text) return "(null)";
  char buffer[1024];
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

// Owns the BSTRs of one call.
struct TText {
  explicit TText(const std::string& text) : value(Bstr(text)) {}
  ~TText() { SysFreeString(value); }
  BSTR value;
};

int ServerProcesses() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry;
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (!lstrcmpiA(entry.szExeFile, "blobstash.exe")) ++n;
  CloseHandle(snapshot);
  return n;
}

// Gives the exit code of the server program run with one switch, which is the HRESULT of the
// registration. A program that cannot start gives 0xFFFFFFFF, and one still running after a minute
// gives STILL_ACTIVE, so neither passes for 0.
DWORD RunSwitch(const char* option) {
  std::string command = "\"" + BesideTest("bl\\blobstash.exe") + "\" " + option;
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION info;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 0xFFFFFFFF;
  WaitForSingleObject(info.hProcess, 60000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

// The second client: caches its file, tells the path in the result file,
// and holds its object until the test lets it go.
int SecondClient(const char* source, const char* resultFile) {
  if (FAILED(CoInitialize(nullptr))) return 3;
  // The test makes this event before it starts the process, so this call opens the same one. It is
  // manual-reset and starts unsignalled.
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent);
  IFileCache* cache = nullptr;
  HRESULT result = CoCreateInstance(CLSID_FileCache, nullptr, CLSCTX_LOCAL_SERVER, IID_IFileCache, (void**)&cache);
  std::string answer = "create failed";
  if (SUCCEEDED(result)) {
    TText key("second"), name("doc"), file(source);
    BSTR path = nullptr;
    // The size passed differs from the file's 200 bytes on purpose of no check here: the store
    // goes by the size it reads from the file.
    if (cache->CopyToCache(key.value, name.value, file.value, 1234) == S_OK &&
        cache->GetFromCache(key.value, name.value, &path) == S_OK)
      answer = Ansi(path);
    else
      answer = "not cached";
    SysFreeString(path);
  }
  // The test waits for the result file to exist and then reads it at once. Writing under another
  // name and renaming keeps it from seeing a half-written answer.
  std::string temp = std::string(resultFile) + ".new";
  FILE* out = fopen(temp.c_str(), "wb");
  fputs(answer.c_str(), out);
  fclose(out);
  MoveFileA(temp.c_str(), resultFile);
  // The object is held during the wait, which keeps the server alive; the limit lets this process
  // end even when the test fails before setting the event.
  WaitForSingleObject(release, 120000);
  if (cache) cache->Release();
  CloseHandle(release);
  CoUninitialize();
  return 0;
}

class Server : public ::testing::Test {
 protected:
  // The settings are written before any client creates an object, because the server reads them
  // once, when it starts. The folder is given with a trailing backslash and the maximum as 512 KB.
  void SetUp() override {
    folder = NewTestFolder("blobstash");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY "\\CacheLocation", nullptr,
                              (folder + "\\").c_str(), REG_SZ));
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY "\\CacheSize", nullptr, "512", REG_SZ));
    ASSERT_EQ(0u, RunSwitch("/RegServer"));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    // The object goes before CoUninitialize, while its proxy can still tell the server; without
    // that release the wait below could run to its end.
    if (cache) cache->Release();
    cache = nullptr;
    CoUninitialize();
    // Whatever the test left, the server ends before the next one.
    PollUntil([] { return ServerProcesses() == 0; }, 30000);
    RunSwitch("-UnregServer");
    RegDeleteKeyPath(HKEY_CURRENT_USER, FILECACHE_SETTINGS_KEY);
    TFullDisk::RemoveTree(folder);
  }
  void Create() {
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_FileCache, nullptr, CLSCTX_LOCAL_SERVER, IID_IFileCache, (void**)&cache));
  }
  std::string Source(const char* name, DWORD size, char fill) {
    return WriteSourceFile(folder, name, size, fill);
  }
  std::string folder;
  IFileCache* cache = nullptr;
};

TEST_F(Server, RegistrationWritesTheClassAndItsLibrary) {
  std::string module = BesideTest("bl\\blobstash.exe");
  EXPECT_EQ("FileCache Class", Value(kClassKey));
  // The quotes are part of the registered value, as Register puts them around the path.
  EXPECT_EQ("\"" + module + "\"", Value(std::string(kClassKey) + "\\LocalServer32"));
  EXPECT_EQ("Norvalis.FileCache.1", Value(std::string(kClassKey) + "\\ProgID"));
  EXPECT_EQ("Norvalis.FileCache", Value(std::string(kClassKey) + "\\VersionIndependentProgID"));
  EXPECT_EQ("FileCache Class", Value("Blobstash.FileCache.1"));
  EXPECT_EQ("{74CD76F2-1D67-11d3-839B-0008C7826433}", Value("Blobstash.FileCache\\CLSID"));
  EXPECT_EQ("FileCache 1.0 Type Library", Value("TypeLib\\{74CD76F1-1D67-11D3-839B-0008C7826433}\\1.0"));
  // Ignoring case, after "-" as after "/".
  EXPECT_EQ(0u, RunSwitch("-unregserver"));
  EXPECT_EQ("(absent)", Value(kClassKey));
  EXPECT_EQ("(absent)", Value(std::string(kClassKey) + "\\LocalServer32"));
  EXPECT_EQ("(absent)", Value("Blobstash.FileCache.1"));
  EXPECT_EQ("(absent)", Value("Blobstash.FileCache"));
  EXPECT_EQ("(absent)", Value("TypeLib\\{74CD76F1-1D67-11D3-839B-0008C7826433}\\1.0"));
  EXPECT_EQ(0u, RunSwitch("/REGSERVER"));
  EXPECT_EQ("FileCache Class", Value(kClassKey));
}

TEST_F(Server, CallsCrossToTheStartedServer) {
  Create();
  BSTR dir = nullptr;
  LONG max = 0, current = -1, documents = -1;
  ASSERT_EQ(S_OK, cache->GetInfo(&dir, &max, &current, &documents));
  // The setting ended in a backslash, but GetInfo reports the folder without it.
  EXPECT_EQ(folder, Ansi(dir));
  SysFreeString(dir);
  // 512 KB times 1024.
  EXPECT_EQ(524288, max);
  EXPECT_EQ(0, current);
  EXPECT_EQ(0, documents);

  TText key("http://library:8080/books"), name("doc.html"), big(Source("big.bin", 300000, 'b')),
      small(Source("small.bin", 1000, 's')), target(folder + "\\out.bin");
  // The cache is empty, yet 300000 is more than half the maximum, 262144, so the file is refused.
  EXPECT_EQ(S_FALSE, cache->CopyToCache(key.value, name.value, big.value, 300000));
  ASSERT_EQ(S_OK, cache->CopyToCache(key.value, name.value, small.value, 1000));
  BSTR path = nullptr;
  ASSERT_EQ(S_OK, cache->GetFromCache(key.value, name.value, &path));
  // The refused copy used up no number, so the first accepted file gets 0.
  EXPECT_EQ(folder + "\\00000000.cache", Ansi(path));
  SysFreeString(path);
  ASSERT_EQ(S_OK, cache->CopyFromCache(key.value, name.value, target.value));
  EXPECT_EQ(std::string(1000, 's'), ReadFileBytes(folder + "\\out.bin"));
  // (Null out pointers are the proxy's to refuse between processes.)
  ASSERT_EQ(S_OK, cache->GetInfo(&dir, &max, &current, &documents));
  SysFreeString(dir);
  EXPECT_EQ(1000, current);

  // Null texts cross as null pointers.
  EXPECT_EQ(E_POINTER, cache->Clear(nullptr));
  EXPECT_EQ(E_POINTER, cache->CopyToCache(key.value, nullptr, small.value, 1));
  EXPECT_EQ(E_POINTER, cache->CopyFromCache(nullptr, name.value, target.value));
  TText other("other");
  path = nullptr;
  EXPECT_EQ(S_FALSE, cache->GetFromCache(other.value, name.value, &path));
  EXPECT_EQ(nullptr, path);
  EXPECT_EQ(S_FALSE, cache->Clear(other.value));
  EXPECT_EQ(S_OK, cache->Clear(key.value));
  // Clearing a key deletes its files as well as its entries.
  EXPECT_FALSE(FileExists(folder + "\\00000000.cache"));
  EXPECT_EQ(S_OK, cache->ClearAll());
}

TEST_F(Server, LateBoundCallsReachTheSameMethods) {
  Create();
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, cache->QueryInterface(IID_IDispatch, (void**)&dispatch));
  struct {
    const wchar_t* name;
    DISPID id;
  } rows[] = {{L"ClearAll", 1}, {L"Clear", 2}, {L"CopyToCache", 3}, {L"CopyFromCache", 4}, {L"GetFromCache", 5},
              {L"GetInfo", 6}};
  for (auto& row : rows) {
    // -1 is no id in the table, so a lookup that writes nothing cannot pass.
    DISPID id = -1;
    LPOLESTR name = const_cast<LPOLESTR>(row.name);
    EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(kNoIid, &name, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(row.id, id);
  }
  TText key("k"), name("n"), file(Source("doc.txt", 10, 'd'));
  ASSERT_EQ(S_OK, cache->CopyToCache(key.value, name.value, file.value, 10));
  // Clear("k") late bound: the entry goes.
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  // The variant only borrows the text, which key frees at the end of the test; VariantClear here
  // would free it twice.
  argument.bstrVal = key.value;
  // One positional argument and no named ones. Several would have to be listed last to first.
  DISPPARAMS params = {&argument, nullptr, 1, 0};
  EXPECT_EQ(S_OK, dispatch->Invoke(2, kNoIid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                   nullptr));
  BSTR path = nullptr;
  // The early-bound call no longer finds the entry, which shows that the late-bound one reached
  // the same store.
  EXPECT_EQ(S_FALSE, cache->GetFromCache(key.value, name.value, &path));
  dispatch->Release();
}

TEST_F(Server, TwoClientProcessesShareOneServerAndItsFilesGoWithTheLast) {
  Create();
  TText key("first"), name("doc"), file(Source("first.txt", 100, 'f'));
  ASSERT_EQ(S_OK, cache->CopyToCache(key.value, name.value, file.value, 100));
  BSTR path = nullptr;
  ASSERT_EQ(S_OK, cache->GetFromCache(key.value, name.value, &path));
  std::string mine = Ansi(path);
  SysFreeString(path);

  std::string source = Source("second.txt", 200, 's'), answer = folder + "\\answer.txt";
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent);
  // The test program starts itself as the second client. The quotes keep paths with blanks whole,
  // since main expects exactly three arguments after the program name.
  std::string command = "\"" + gSelf + "\" --second-client \"" + source + "\" \"" + answer + "\"";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION child;
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  ASSERT_TRUE(PollUntil([&] { return FileExists(answer); }, 60000));
  std::string theirs = ReadFileBytes(answer);
  // Number 1, following this client's 0, shows that both processes copied into one store.
  EXPECT_EQ(folder + "\\00000001.cache", theirs);
  EXPECT_EQ(1, ServerProcesses());
  // The other process's entry is in the same store.
  TText second("second");
  path = nullptr;
  ASSERT_EQ(S_OK, cache->GetFromCache(second.value, name.value, &path));
  EXPECT_EQ(theirs, Ansi(path));
  SysFreeString(path);

  // This client leaves first: the other still holds the server.
  cache->Release();
  cache = nullptr;
  // A server that ended too early would need a moment to delete its files, so checking straight
  // after the release could miss it.
  Sleep(500);
  EXPECT_TRUE(FileExists(mine));
  EXPECT_TRUE(FileExists(theirs));
  EXPECT_EQ(1, ServerProcesses());

  // The second client now releases the last object, the server's count reaches zero, and its store
  // deletes both cached files on the way out.
  SetEvent(release);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.hProcess, 60000));
  EXPECT_TRUE(PollUntil([] { return ServerProcesses() == 0; }, 30000));
  EXPECT_FALSE(FileExists(mine));
  EXPECT_FALSE(FileExists(theirs));
  // The cache works on copies, so the client's own file must survive.
  EXPECT_TRUE(FileExists(source));
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(release);
}

}  // namespace

int main(int argc, char** argv) {
  // The second client's run is taken out before the test framework starts, so the child process
  // runs no tests.
  if (argc == 4 && !strcmp(argv[1], "--second-client")) return SecondClient(argv[2], argv[3]);
  char self[MAX_PATH];
  // The full path is kept for starting this program again as the second client.
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  gSelf = self;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
