// px-test: own-main
// TPxTrace reads the registry once per process and holds its file for the
// life of the process, so every case runs this program again as a child
// ("--trace-child <mode> [arg]") and then reads the trace file it left.
#include <gtest/gtest.h>

#include <ctype.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pxtrace.h"

namespace {

const char kTraceKey[] = "Software\\Norvalis\\Tellarc\\CurrentVersion\\Trace";

// Flags logged by the "rows" child, with the tag each must carry.
struct FlagRow {
  unsigned flags;
  const char* tag;
};
const FlagRow kFlagRows[] = {
    {0x103, "NC: "},   {0x107, "NC: "},  {0x101, "NC: "},  {0x8101, "NC: "}, {0x003, ""},
    {0x201, "ME: "},   {0x801, "CA: "},  {0x401, "LE: "},  {0x1001, "BL: "}, {0x8003, "QV: "},
    {0xC01, "CA: "},   {0x1401, "LE: "}, {0x9007, "BL: "}, {0x8207, "ME: "}, {0x2001, ""},
    {0x10001, ""},     {0x100, "NC: "},  {0x006, ""},      {0x8008, "QV: "}, {0x1FF, "NC: "},
};

const int kThreads = 8;
const int kLinesPerThread = 200;
const int kLongLengths[] = {1023, 1024, 1025, 2000};

const unsigned char kDump20[20] = {0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x2c, 0x20, 0x57, 0x6f, 0x72,
                                   0x6c, 0x64, 0x21, 0x00, 0x01, 0x7f, 0x80, 0xff, 0x20, 0x7e};

// ---------------------------------------------------------------- child side

std::string LongMessage(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += (char)('0' + i % 10);
  return text;
}

HANDLE g_go;  // lets the logging threads start together

DWORD WINAPI ThreadLogger(void* param) {
  int index = (int)(INT_PTR)param;
  WaitForSingleObject(g_go, 10000);
  std::string payload(60, (char)('a' + index));
  for (int i = 0; i < kLinesPerThread; ++i)
    TPxTrace::instance().Log(0x101, "thread %d line %03d %s", index, i, payload.c_str());
  return 0;
}

int RunChild(const std::string& mode, const char* arg) {
  TPxTrace& trace = TPxTrace::instance();
  if (mode == "rows") {
    trace.Log(0x8101, "tid=%lu", GetCurrentThreadId());
    for (size_t i = 0; i < sizeof kFlagRows / sizeof kFlagRows[0]; ++i)
      trace.Log(kFlagRows[i].flags, "row %u flags 0x%x", (unsigned)i, kFlagRows[i].flags);
    trace.LogHex(0x107, (void*)kDump20, 20);
    trace.Log(0x101, "end");
    return 0;
  }
  if (mode == "format") {
    trace.Log(0x103, "hidden at errors");
    for (int length : kLongLengths) trace.Log(0x101, "%s", LongMessage(length).c_str());
    unsigned char big[300];
    for (int i = 0; i < 300; ++i) big[i] = (unsigned char)i;
    trace.Log(0x101, "begin");
    trace.LogHex(0x101, (void*)kDump20, 20);
    trace.LogHex2(0x8001, "reply", (void*)kDump20, 20);
    trace.LogHex(0x101, (void*)kDump20, 16);
    trace.LogHex(0x101, (void*)kDump20, 8);
    trace.LogHex(0x101, (void*)kDump20, 0);
    trace.LogHex(0x103, (void*)kDump20, 20);  // above the level
    trace.LogHex(0x101, big, 300);
    trace.Log(0x101, "end");
    return 0;
  }
  if (mode == "console" || mode == "console-hidden" || mode == "console-closed") {
    // Started without a console: the trace makes its debugging window.
    // "console-hidden" hides it, as a window nobody sees; "console-closed"
    // closes it at its end, as a program that ends by itself does.
    if (mode == "console-hidden" && GetConsoleWindow()) ShowWindow(GetConsoleWindow(), SW_HIDE);
    char title[256] = "none";
    if (!GetConsoleWindow() || !GetConsoleTitleA(title, sizeof title)) strcpy(title, "none");
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    DWORD pending = 0;
    bool input = in != INVALID_HANDLE_VALUE && GetNumberOfConsoleInputEvents(in, &pending);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    trace.Log(0x101, "console title=%s input=%s", title, input ? "yes" : "no");
    trace.Log(0x101, "visible=%s", GetConsoleWindow() && IsWindowVisible(GetConsoleWindow()) ? "yes" : "no");
    if (mode == "console-closed") trace.CloseConsole();
    trace.Log(0x101, "end");
    return 0;
  }
  if (mode == "threads") {
    g_go = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
      threads[i] = CreateThread(NULL, 0, ThreadLogger, (void*)(INT_PTR)i, 0, NULL);
      if (!threads[i]) return 2;
    }
    SetEvent(g_go);
    if (WaitForMultipleObjects(kThreads, threads, TRUE, 60000) != WAIT_OBJECT_0) return 3;
    for (HANDLE h : threads) CloseHandle(h);
    CloseHandle(g_go);
    trace.Log(0x101, "end");
    return 0;
  }
  if (mode == "hold" && arg) {
    // Keeps the trace file while the parent starts a second process.
    trace.Log(0x101, "first before");
    trace.Flush();
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(arg) + ".held").c_str());
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (std::string(arg) + ".release").c_str());
    if (!held || !release) return 4;
    SetEvent(held);
    if (WaitForSingleObject(release, 60000) != WAIT_OBJECT_0) return 5;
    trace.Log(0x101, "first after");
    return 0;
  }
  if (mode == "second") {
    trace.Log(0x101, "second process");
    trace.LogHex(0x101, (void*)kDump20, 20);
    trace.Flush();
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- parent side

std::string ExeFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(NULL, path, sizeof path);
  PathRemoveFileSpecA(path);
  return path;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HANDLE StartSelf(const std::string& args, DWORD creationFlags = 0) {
  char exe[MAX_PATH];
  GetModuleFileNameA(NULL, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" --trace-child " + args;
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(exe, line.data(), NULL, NULL, FALSE, creationFlags, NULL, NULL, &si, &pi))
    return NULL;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Runs this program as a child; -1 when it does not end in time.
int RunSelf(const std::string& args, DWORD timeout = 90000) {
  HANDLE process = StartSelf(args);
  if (!process) return -2;
  DWORD code = (DWORD)-1;
  if (WaitForSingleObject(process, timeout) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process, &code);
  } else {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
  return (int)code;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// The file's text with CR LF turned into LF.
std::string ReadText(const std::string& path) {
  std::string bytes;
  HANDLE h = INVALID_HANDLE_VALUE;
  // A child that has just ended may still be letting go of the file.
  for (int i = 0; i < 40 && h == INVALID_HANDLE_VALUE; ++i) {
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                    OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION) break;
    if (h == INVALID_HANDLE_VALUE) Sleep(250);
  }
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char chunk[4096];
  DWORD done = 0;
  while (ReadFile(h, chunk, sizeof chunk, &done, NULL) && done) bytes.append(chunk, done);
  CloseHandle(h);
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Length of a well-formed "hh:mm:ss mmm (thread) " prefix at the start of
// the text, 0 when there is none.
size_t PrefixLength(const std::string& s, size_t at = 0, unsigned long* thread = NULL) {
  auto number = [&](size_t pos, int digits, int max) -> bool {
    if (pos + digits > s.size()) return false;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      if (!isdigit((unsigned char)s[pos + i])) return false;
      value = value * 10 + (s[pos + i] - '0');
    }
    return value <= max;
  };
  if (!number(at, 2, 23) || s.compare(at + 2, 1, ":") != 0 || !number(at + 3, 2, 59) ||
      s.compare(at + 5, 1, ":") != 0 || !number(at + 6, 2, 59) ||
      s.compare(at + 8, 1, " ") != 0 || !number(at + 9, 3, 999) ||
      s.compare(at + 12, 2, " (") != 0)
    return 0;
  size_t pos = at + 14;
  unsigned long id = 0;
  size_t digitsStart = pos;
  while (pos < s.size() && isdigit((unsigned char)s[pos])) id = id * 10 + (s[pos++] - '0');
  if (pos == digitsStart || s.compare(pos, 2, ") ") != 0) return 0;
  if (thread) *thread = id;
  return pos + 2 - at;
}

// Messages of the log's lines (the prefix removed); empty when a line is
// not well formed, which the caller reports.
std::vector<std::string> Messages(const std::vector<std::string>& lines,
                                  std::vector<unsigned long>* threads = NULL) {
  std::vector<std::string> messages;
  for (const std::string& line : lines) {
    unsigned long thread = 0;
    size_t length = PrefixLength(line, 0, &thread);
    messages.push_back(length ? line.substr(length) : "<malformed> " + line);
    if (threads) threads->push_back(thread);
  }
  return messages;
}

// A registry value as it was before the tests, put back afterwards.
struct SavedValue {
  const char* key;
  const char* name;  // NULL: the default value
  bool existed;
  DWORD type;
  std::string data;

  void Save() {
    existed = false;
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return;
    char value[4096];
    DWORD size = sizeof value;
    if (RegQueryValueExA(h, name, NULL, &type, (BYTE*)value, &size) == ERROR_SUCCESS) {
      existed = true;
      data.assign(value, size);
    }
    RegCloseKey(h);
  }

  void Restore() {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS &&
        (!existed || RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_SET_VALUE, NULL, &h,
                                     NULL) != ERROR_SUCCESS))
      return;
    if (existed)
      RegSetValueExA(h, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size());
    else
      RegDeleteValueA(h, name);
    RegCloseKey(h);
  }
};

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

class TraceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    traceValue_.Save();
    // Note the parts of the key path this test adds, to remove them again.
    std::string path;
    HKEY key;
    for (const char* part : {"Software", "Norvalis", "Tellarc", "CurrentVersion", "Trace"}) {
      path += path.empty() ? part : std::string("\\") + part;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
      else
        createdKeys_.insert(createdKeys_.begin(), path);
    }

    // The children get documents of their own in a temporary folder, so
    // that neither the user's log nor another test run is touched (under
    // Wine the documents folder is the host user's home, shared by every
    // prefix).
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char name[64];
    snprintf(name, sizeof name, "pxtrace_%lu", GetCurrentProcessId());
    tempRoot_ = std::string(temp) + name;
    std::string documents = tempRoot_ + "\\Documents";
    CreateDirectoryA(tempRoot_.c_str(), NULL);
    CreateDirectoryA(documents.c_str(), NULL);
    personal_.Save();
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                        NULL) == ERROR_SUCCESS) {
      RegSetValueExA(key, "Personal", 0, REG_EXPAND_SZ, (const BYTE*)documents.c_str(),
                     (DWORD)documents.size() + 1);
      RegCloseKey(key);
    }
    char found[MAX_PATH] = "";
    SHGetFolderPathA(NULL, CSIDL_PERSONAL, NULL, 0, found);
    ownDocuments_ = lstrcmpiA(found, documents.c_str()) == 0;
    if (!ownDocuments_) {
      printf("note: documents stay at %s\n", found);
      personal_.Restore();
    }

    // The log goes to <documents>\Tellarc\LogFiles when that folder exists.
    std::string folder = found;
    for (const char* part : {"", "Tellarc", "LogFiles"}) {
      if (*part) folder += std::string("\\") + part;
      if (!IsFolder(folder)) {
        if (!CreateDirectoryA(folder.c_str(), NULL)) break;
        createdFolders_.insert(createdFolders_.begin(), folder);
      }
    }
    logFolder_ = IsFolder(folder) ? folder : ExeFolder();
  }

  static void TearDownTestSuite() {
    traceValue_.Restore();
    for (const std::string& path : createdKeys_) RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    if (ownDocuments_) personal_.Restore();

    DeleteFileA(LogPath().c_str());
    DeleteFileA((ExeFolder() + "\\qvtrace.log").c_str());
    for (const std::string& folder : createdFolders_) {
      DeleteFileA((folder + "\\qvtrace.log").c_str());
      RemoveDirectoryA(folder.c_str());
    }
    RemoveDirectoryA((tempRoot_ + "\\Documents").c_str());
    RemoveDirectoryA(tempRoot_.c_str());
  }

  void SetUp() override {
    DeleteFileA(LogPath().c_str());
    DeleteFileA((ExeFolder() + "\\qvtrace.log").c_str());
  }

  // NULL removes the value.
  static void SetTraceValue(const char* value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                        NULL) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot create the trace key";
      return;
    }
    if (value)
      RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    else
      RegDeleteValueA(key, NULL);
    RegCloseKey(key);
  }

  static std::string LogPath() { return logFolder_ + "\\qvtrace.log"; }

  // The "format" child's log, at level "errors", made once for the tests
  // that read it (each child costs seconds under emulation).
  static const std::string& FormatLog() {
    if (!formatRan_) {
      formatRan_ = true;
      SetTraceValue("errors");
      EXPECT_EQ(RunSelf("format"), 0);
      formatLog_ = ReadText(LogPath());
    }
    return formatLog_;
  }

  static SavedValue traceValue_;
  static SavedValue personal_;
  static bool ownDocuments_;
  static std::string tempRoot_;
  static std::vector<std::string> createdKeys_;
  static std::vector<std::string> createdFolders_;
  static std::string logFolder_;
  static bool formatRan_;
  static std::string formatLog_;
};

SavedValue TraceTest::traceValue_ = {kTraceKey, NULL, false, 0, std::string()};
SavedValue TraceTest::personal_ = {kShellFolders, "Personal", false, 0, std::string()};
bool TraceTest::ownDocuments_ = false;
std::string TraceTest::tempRoot_;
std::vector<std::string> TraceTest::createdKeys_;
std::vector<std::string> TraceTest::createdFolders_;
std::string TraceTest::logFolder_;
bool TraceTest::formatRan_ = false;
std::string TraceTest::formatLog_;

// The registry text picks the level; each line carries its module's tag.
TEST_F(TraceTest, LevelSelectsLinesAndFlagsSelectTag) {
  struct Row {
    const char* value;
    unsigned level;
  } rows[] = {{"Warnings", 3}, {"dEtAiLeD", 7}};  // "errors": the format tests
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    DeleteFileA(LogPath().c_str());
    SetTraceValue(row.value);
    ASSERT_EQ(RunSelf("rows"), 0);
    std::string text = ReadText(LogPath());
    ASSERT_FALSE(text.empty()) << "no trace file at " << LogPath();

    std::vector<std::string> expected;
    expected.push_back("NC: tid=");  // completed below with the line's thread
    for (size_t i = 0; i < sizeof kFlagRows / sizeof kFlagRows[0]; ++i) {
      if ((kFlagRows[i].flags & 0xFF) > row.level) continue;
      char message[64];
      snprintf(message, sizeof message, "row %u flags 0x%x", (unsigned)i, kFlagRows[i].flags);
      expected.push_back(std::string(kFlagRows[i].tag) + message);
    }
    if (row.level >= 7) {
      expected.push_back("NC: HEXDUMP: data size=20");
      expected.push_back("<dump>");
      expected.push_back("<dump>");
      expected.push_back("<dump>");
    }
    expected.push_back("NC: end");

    std::vector<std::string> lines = SplitLines(text);
    std::vector<unsigned long> threads;
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
      // The dump's own lines (and the blank after it) carry no prefix.
      unsigned long thread = 0;
      size_t length = PrefixLength(line, 0, &thread);
      messages.push_back(length ? line.substr(length) : "<dump>");
      threads.push_back(thread);
    }
    ASSERT_EQ(messages.size(), expected.size()) << text;
    char tid[32];
    snprintf(tid, sizeof tid, "%lu", threads[0]);
    expected[0] += tid;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(messages[i], expected[i]) << "line " << i << ": " << lines[i];
      if (expected[i] != "<dump>") {
        EXPECT_EQ(threads[i], threads[0]) << "line " << i;
      }
    }
  }
}

// Tracing stays off (no file at all) unless the value names a level.
TEST_F(TraceTest, NoLevelNoFile) {
  struct Row {
    const char* name;
    const char* value;
    bool dropKey;
  } rows[] = {
      {"no key", NULL, true},
      {"no value", NULL, false},
      {"unknown text", "Detailed ", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetTraceValue(row.value);
    if (row.dropKey) RegDeleteKeyA(HKEY_CURRENT_USER, kTraceKey);
    ASSERT_EQ(RunSelf("rows"), 0);
    EXPECT_FALSE(Exists(LogPath()));
    EXPECT_FALSE(Exists(ExeFolder() + "\\qvtrace.log"));
  }
}

TEST_F(TraceTest, MessageIsCutAt1024Characters) {
  const std::string& text = FormatLog();
  std::vector<std::string> messages = Messages(SplitLines(text));
  size_t count = sizeof kLongLengths / sizeof kLongLengths[0];
  ASSERT_GT(messages.size(), count) << text;
  // The warning-level line is not there at "errors".
  for (size_t i = 0; i < count; ++i) {
    int kept = kLongLengths[i] < 1024 ? kLongLengths[i] : 1024;
    EXPECT_EQ(messages[i], "NC: " + LongMessage(kept)) << "message of " << kLongLengths[i];
  }
  EXPECT_EQ(messages[count], "NC: begin");
}

TEST_F(TraceTest, HexDumpLayout) {
  const std::string& text = FormatLog();

  const std::string full =
      "48 65 6c 6c 6f 2c 20 57  6f 72 6c 64 21 00 01 7f   Hello, World!...\n";
  // 4 bytes: 12 missing byte columns, no middle blank, chars padded to 16.
  const std::string last4 = "80 ff 20 7e " + std::string(12 * 3, ' ') + "  " + ".. ~" +
                            std::string(12, ' ') + "\n";
  // 8 bytes: still no middle blank, the line is one shorter than a full one.
  const std::string last8 = "48 65 6c 6c 6f 2c 20 57 " + std::string(8 * 3, ' ') + "  " +
                            "Hello, W" + std::string(8, ' ') + "\n";
  ASSERT_EQ(full.size(), 68u);
  ASSERT_EQ(last4.size(), 67u);
  ASSERT_EQ(last8.size(), 67u);

  struct Row {
    const char* name;
    std::string entry;  // message and the line end that follows it
  } rows[] = {
      {"begin", "NC: begin\n"},
      {"20 bytes", "NC: HEXDUMP: data size=20\n" + full + last4 + "\n"},
      {"20 bytes with text", "QV: HEXDUMP: data size=20, reply\n" + full + last4 + "\n"},
      {"16 bytes", "NC: HEXDUMP: data size=16\n" + full + "\n"},
      {"8 bytes", "NC: HEXDUMP: data size=8\n" + last8 + "\n"},
      {"no bytes", "NC: HEXDUMP: data size=0\n\n"},
  };
  size_t begin = text.find(") NC: begin\n");
  ASSERT_NE(begin, std::string::npos) << text;
  size_t pos = text.rfind('\n', begin);
  pos = pos == std::string::npos ? 0 : pos + 1;
  for (const Row& row : rows) {
    size_t prefix = PrefixLength(text, pos);
    ASSERT_NE(prefix, 0u) << row.name << ": no line prefix at " << text.substr(pos, 40);
    pos += prefix;
    EXPECT_EQ(text.substr(pos, row.entry.size()), row.entry) << row.name;
    pos += row.entry.size();
  }

  // 300 bytes: the entry is cut at 1024 characters.
  size_t prefix = PrefixLength(text, pos);
  ASSERT_NE(prefix, 0u) << text.substr(pos, 80);
  pos += prefix;
  ASSERT_EQ(text.compare(pos, 4, "NC: "), 0);
  pos += 4;
  size_t end = text.find("\n", pos + 1024);
  ASSERT_NE(end, std::string::npos);
  std::string entry = text.substr(pos, end - pos);
  EXPECT_EQ(entry.size(), 1024u) << entry;
  EXPECT_EQ(entry.substr(0, 23), "HEXDUMP: data size=300\n");
  EXPECT_EQ(entry.substr(23, 68),
            "00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f   ................\n");
  EXPECT_EQ(entry.substr(23 + 4 * 68, 68),
            "40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f   @ABCDEFGHIJKLMNO\n");
  EXPECT_NE(PrefixLength(text, end + 1), 0u) << "the next entry must start a line";
  EXPECT_EQ(text.substr(end + 1 + PrefixLength(text, end + 1)), "NC: end\n");
}

// Lines of concurrent threads never mix within a line.
TEST_F(TraceTest, ConcurrentThreadsWriteWholeLines) {
  SetTraceValue("Detailed");
  ASSERT_EQ(RunSelf("threads"), 0);
  std::vector<std::string> lines = SplitLines(ReadText(LogPath()));
  ASSERT_EQ(lines.size(), (size_t)(kThreads * kLinesPerThread + 1));
  std::map<int, int> nextLine;
  std::map<int, unsigned long> threadOf;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    unsigned long thread = 0;
    size_t prefix = PrefixLength(line, 0, &thread);
    ASSERT_NE(prefix, 0u) << "line " << i << ": " << line;
    int index = -1, number = -1, used = 0;
    ASSERT_EQ(sscanf(line.c_str() + prefix, "NC: thread %d line %d %n", &index, &number, &used), 2)
        << "line " << i << ": " << line;
    ASSERT_TRUE(index >= 0 && index < kThreads) << "line " << i << ": " << line;
    EXPECT_EQ(line.substr(prefix + used), std::string(60, (char)('a' + index)))
        << "line " << i << ": " << line;
    EXPECT_EQ(number, nextLine[index]) << "line " << i << ": " << line;
    nextLine[index] = number + 1;
    if (threadOf.count(index)) {
      EXPECT_EQ(thread, threadOf[index]) << "line " << i << ": " << line;
    } else {
      threadOf[index] = thread;
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextLine[t], kLinesPerThread) << "thread " << t;
  std::map<unsigned long, int> distinct;
  for (auto& entry : threadOf) distinct[entry.second]++;
  EXPECT_EQ(distinct.size(), (size_t)kThreads);
  EXPECT_EQ(Messages({lines.back()})[0], "NC: end");
}

// While one process holds the file, a second one runs without it and
// neither replaces nor writes into it.
TEST_F(TraceTest, SecondProcessRunsWithoutFile) {
  SetTraceValue("Detailed");
  char name[64];
  snprintf(name, sizeof name, "PxTraceTest.%lu", GetCurrentProcessId());
  HANDLE held = CreateEventA(NULL, TRUE, FALSE, (std::string(name) + ".held").c_str());
  HANDLE release = CreateEventA(NULL, TRUE, FALSE, (std::string(name) + ".release").c_str());
  ASSERT_TRUE(held && release);

  HANDLE first = StartSelf(std::string("hold ") + name);
  ASSERT_NE(first, (HANDLE)NULL);
  bool firstHolds = WaitForSingleObject(held, 90000) == WAIT_OBJECT_0;
  EXPECT_TRUE(firstHolds) << "the first process did not start tracing";
  long long sizeBefore = FileSize(LogPath());
  EXPECT_GT(sizeBefore, 0) << "the first line was flushed";
  if (firstHolds) {
    EXPECT_EQ(RunSelf("second"), 0) << "the second process failed or hung";
  }
  EXPECT_EQ(FileSize(LogPath()), sizeBefore) << "the second process touched the file";
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(first, 90000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(first, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(first);
  CloseHandle(held);
  CloseHandle(release);

  std::vector<std::string> messages = Messages(SplitLines(ReadText(LogPath())));
  EXPECT_EQ(messages, (std::vector<std::string>{"NC: first before", "NC: first after"}));
}

// Without the documents folder's "Tellarc\LogFiles" the log lies beside
// the program.
TEST_F(TraceTest, FallsBackToProgramFolder) {
  if (createdFolders_.empty() || createdFolders_.front() != logFolder_)
    GTEST_SKIP() << "the log folder existed before; it is left alone";
  ASSERT_TRUE(RemoveDirectoryA(logFolder_.c_str()));
  SetTraceValue("Errors");
  int code = RunSelf("rows");
  std::string text = ReadText(ExeFolder() + "\\qvtrace.log");
  DeleteFileA((ExeFolder() + "\\qvtrace.log").c_str());
  CreateDirectoryA(logFolder_.c_str(), NULL);
  EXPECT_EQ(code, 0);
  std::vector<std::string> messages = Messages(SplitLines(text));
  ASSERT_FALSE(messages.empty()) << "no trace file beside the program";
  EXPECT_EQ(messages.back(), "NC: end");
}

// A program without a console gets the debugging window, and at its end
// waits for a key there (after the file is closed) while the window can be
// seen; with the window hidden, or closed by the program, it ends at once.
// Console programs, like this test, never wait.
TEST_F(TraceTest, ProgramWithoutConsoleGetsDebuggingWindow) {
  for (const char* mode : {"console", "console-hidden", "console-closed"}) {
    SCOPED_TRACE(mode);
    DeleteFileA(LogPath().c_str());
    SetTraceValue("Errors");
    HANDLE child = StartSelf(mode, DETACHED_PROCESS);
    ASSERT_NE(child, (HANDLE)NULL);
    // The file is complete once the trace object is gone, which is before
    // the wait for a key.
    std::string text;
    bool ended = false;
    for (int i = 0; i < 240 && !ended; ++i) {
      HANDLE h = CreateFileA(LogPath().c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
      if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        text = ReadText(LogPath());
        ended = text.find("NC: end\n") != std::string::npos;
      }
      // A child that ended has written all it will; one that waits gets a
      // short look again.
      if (!ended) WaitForSingleObject(child, 500);
    }
    std::vector<std::string> messages = Messages(SplitLines(text));
    bool waited = WaitForSingleObject(child, 5000) == WAIT_TIMEOUT;
    TerminateProcess(child, 99);
    WaitForSingleObject(child, 10000);
    CloseHandle(child);
    ASSERT_TRUE(ended) << text;
    ASSERT_EQ(messages.size(), 3u) << text;
    printf("note: %s, %s\n", messages[0].c_str(), messages[1].c_str());
    if (messages[0] == "NC: console title=Tellarc debugging window input=yes") {
      bool visible = messages[1] == "NC: visible=yes";
      if (std::string(mode) == "console-hidden") {
        EXPECT_FALSE(visible) << "the child could not hide its window";
      }
      if (std::string(mode) == "console-closed") {
        EXPECT_FALSE(waited) << "the program waited for a key in the debugging window it closed";
      } else {
        EXPECT_EQ(visible, waited) << (visible ? "the program did not wait for a key in its debugging window"
                                               : "the program waited for a key in a window nobody sees");
      }
    } else {
      // Only a system that cannot make a console may go without one.
      EXPECT_EQ(messages[0], "NC: console title=none input=no");
      EXPECT_FALSE(waited) << "a program without a debugging window must not wait";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "--trace-child") == 0)
    return RunChild(argv[2], argc > 3 ? argv[3] : NULL);
  // Other programs that turn the trace on wait until this one is done.
  TTestLock lock("pxtest-trace");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
