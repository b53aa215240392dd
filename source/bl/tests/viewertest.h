// What the viewer drivers' tests share: a stand-in viewer started as a
// separate process (or by the driver), the log of what it received, and the
// places where a driver looks for the viewer program.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "bllibrary.h"
#include "pxtest_wait.h"

namespace {

std::string ViewerFolder() { return BinFolder() + "docviewers"; }

// The stand-in's log, one entry per line.
struct TViewerLog {
  std::string path;
  TViewerLog() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    path = std::string(folder) + "docviewer_" + std::to_string(GetCurrentProcessId()) + ".log";
    Clear();
    SetEnvironmentVariableA("DOCVIEWER_LOG", path.c_str());
  }
  ~TViewerLog() { DeleteFileA(path.c_str()); }
  void Clear() { DeleteFileA(path.c_str()); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD got;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // The whole log, for a failure's message.
  std::string Text() const {
    std::string text;
    for (const std::string& l : Lines()) text += l.substr(0, 80) + "\n";
    return text;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }
  // The last count lines (all, when there are fewer).
  std::vector<std::string> Tail(size_t count) const {
    std::vector<std::string> lines = Lines();
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - count);
    return lines;
  }
  // The lines that start with prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& l : Lines())
      if (l.compare(0, prefix.size(), prefix) == 0) found.push_back(l);
    return found;
  }
  // Waits, dispatching this thread's messages (the driver's DDE runs on
  // it), until the line is there.
  bool WaitFor(const std::string& line, DWORD timeout = 20000) const {
    return PumpUntil([&] { return Has(line); }, timeout);
  }
  bool WaitForCount(const std::string& prefix, size_t count, DWORD timeout = 20000) const {
    return PumpUntil([&] { return With(prefix).size() >= count; }, timeout);
  }
};

void SetViewerEnvironment(const char* version, const char* database = nullptr, const char* delay = nullptr,
                          bool noDde = false) {
  SetEnvironmentVariableA("DOCVIEWER_VERSION", version);
  SetEnvironmentVariableA("DOCVIEWER_DATABASE", database);
  SetEnvironmentVariableA("DOCVIEWER_DELAY", delay);
  SetEnvironmentVariableA("DOCVIEWER_NODDE", noDde ? "1" : nullptr);
}

// Every running stand-in of the class is closed and waited for.
void CloseViewers(const char* windowClass) {
  HWND window;
  while ((window = FindWindowA(windowClass, nullptr)) != nullptr) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (process) {
      // Pumped: the driver's conversation sees the viewer go.
      bool ended = PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 15000);
      if (!ended) TerminateProcess(process, 9);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    } else {
      PumpFor(200);
    }
  }
}

// The running stand-in of the class closed while this thread handles no
// messages, so that the driver reads its notices only once it is gone.
bool EndViewerUnseen(const char* windowClass) {
  HWND viewer = FindWindowA(windowClass, nullptr);
  if (!viewer) return false;
  DWORD id = 0;
  GetWindowThreadProcessId(viewer, &id);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

HDDEDATA CALLBACK ProbeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// A stand-in started by the test; it is running (and registered, unless
// it serves no DDE) when Start returns true. The service (else the one of
// the window's viewer) is reached on the topic.
bool StartViewer(const char* program, const char* windowClass, const TViewerLog& log, bool registers = true,
                 const char* service = nullptr, const char* topic = "Browser") {
  size_t registered = log.With("registered").size();
  std::string command = "\"" + ViewerFolder() + "\\" + program + "\"";
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, ViewerFolder().c_str(), &start,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (registers) {
    if (!log.WaitForCount("registered", registered + 1)) return false;
    // Registered is not yet reachable under Wine: a conversation of the
    // test's own shows that it is.
    DWORD instance = 0;
    if (DdeInitializeA(&instance, ProbeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
    if (!service) service = windowClass[0] == 'W' ? "Leafview" : "Quillon";
    HSZ serviceName = DdeCreateStringHandleA(instance, service, CP_WINANSI);
    HSZ topicName = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
    bool reached = PumpUntil([&] {
      HCONV conversation = DdeConnect(instance, serviceName, topicName, nullptr);
      if (conversation) DdeDisconnect(conversation);
      return conversation != nullptr;
    }, 20000);
    DdeFreeStringHandle(instance, serviceName);
    DdeFreeStringHandle(instance, topicName);
    DdeUninitialize(instance);
    return reached;
  }
  return PumpUntil([&] { return FindWindowA(windowClass, nullptr) != nullptr; }, 20000);
}

// The driver's places for the viewer program: the machine's application
// path key, else WIN.INI's folder; both are emptied at the end.
struct TProgramPlaces {
  const char* key;
  const char* section;
  TProgramPlaces(const char* key, const char* section) : key(key), section(section) { Clear(); }
  ~TProgramPlaces() { Clear(); }
  void Clear() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    WriteProfileStringA(section, nullptr, nullptr);
  }
  bool SetKey(const std::string& program) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr))
      return false;
    LONG set = RegSetValueExA(handle, nullptr, 0, REG_SZ, (const BYTE*)program.c_str(), (DWORD)program.size() + 1);
    RegCloseKey(handle);
    return set == ERROR_SUCCESS;
  }
  bool SetIni(const std::string& folder) { return WriteProfileStringA(section, "AppPaths", folder.c_str()); }
};

// The first event of the type after index from, or -1.
int EventAfter(const TChannel& c, size_t from, DWORD event) {
  for (size_t i = from; i < c.events.size(); ++i)
    if (c.events[i].first == event) return (int)i;
  return -1;
}

bool WaitEvent(const TChannel& c, size_t from, DWORD event, DWORD timeout = 20000) {
  return PumpUntil([&] { return EventAfter(c, from, event) >= 0; }, timeout);
}

inline std::string TempFile(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A request and the one viewer command it must send, then its result.
struct TCommandRow {
  const char* what;
  const char* book;
  const char* word;
  const char* fault;
  DWORD category;
  const char* command;
  DWORD result;  // of the finishing event: 0 found, 2 not found
};

// Each row's request in turn, on a channel whose viewer runs.
template <size_t N>
void CheckCommands(TChannel& c, const TViewerLog& log, const TCommandRow (&rows)[N]) {
  size_t sent = log.With("exec ").size();
  for (const TCommandRow& row : rows) {
    size_t from = c.events.size();
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault, nullptr, row.category};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.what;
    ASSERT_TRUE(log.WaitForCount("exec ", ++sent)) << row.what;
    EXPECT_EQ(std::string("exec ") + row.command, log.With("exec ").back()) << row.what;
    ASSERT_TRUE(WaitEvent(c, from, BLEVENT_FINISHED)) << row.what;
    EXPECT_EQ(row.result, c.events[EventAfter(c, from, BLEVENT_FINISHED)].second) << row.what << "\n" << log.Text();
  }
}

class ViewerDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NCStartup(NC_VERSION, 0));
    ASSERT_TRUE(Library().module) << "shelfcore.dll not loaded: " << GetLastError();
  }
  void TearDown() override { NCShutDown(); }
};

}  // namespace
