// px-test: own-main
// Passwords of a login never reach the trace or the raw traffic log: a
// child process runs a login
// with a wrong hidden password, a restart and the operator's answer, with
// the trace at its most detailed; the parent then reads the trace file.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "letest.h"
#include "mmlemu.h"
#include "modpath.h"

namespace {

const char kTraceKey[] = "Software\\Norvalis\\Tellarc\\CurrentVersion\\Trace";
const char kWrong[] = "WRONGPW1";
const char kRight[] = "SECRET92";

// The raw traffic log of the channel with caller value 1.
std::string RawLogFile() {
  char path[MAX_PATH];
  if (FAILED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, 0, path))) return std::string();
  std::string documents = path;
  if (PathAppendA(path, "Tellarc") && PathAppendA(path, "LogFiles") && PathIsDirectoryA(path))
    return std::string(path) + "\\RawLog1.log";
  return documents + "\\RawLog1.log";
}

// Where the trace object of a program in `folder` puts its file.
std::string TraceFile(const std::string& folder) {
  char path[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, 0, path)) && PathAppendA(path, "Tellarc") &&
      PathAppendA(path, "LogFiles") && PathIsDirectoryA(path))
    return std::string(path) + "\\qvtrace.log";
  return folder + "qvtrace.log";
}

// The trace switch of the current user, put back afterwards.
class TTraceSwitch {
 public:
  explicit TTraceSwitch(const char* level) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0) != ERROR_SUCCESS) return;
    char value[256];
    DWORD size = sizeof value, type = 0;
    had = RegQueryValueExA(key, 0, 0, &type, (BYTE*)value, &size) == ERROR_SUCCESS && type == REG_SZ;
    if (had) old.assign(value, strnlen(value, size));
    RegSetValueExA(key, 0, 0, REG_SZ, (const BYTE*)level, (DWORD)strlen(level) + 1);
    RegCloseKey(key);
  }
  ~TTraceSwitch() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (had) RegSetValueExA(key, 0, 0, REG_SZ, (const BYTE*)old.c_str(), (DWORD)old.size() + 1);
    else RegDeleteValueA(key, 0);
    RegCloseKey(key);
  }

 private:
  bool had = false;
  std::string old;
};

int RunSelf(const std::string& arguments) {
  char exe[MAX_PATH];
  GetModuleFileNameA(0, exe, sizeof exe);
  std::string line = std::string("\"") + exe + "\" " + arguments;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(exe, &line[0], 0, 0, FALSE, 0, 0, 0, &startup, &process)) return -1;
  WaitForSingleObject(process.hProcess, 300000);
  DWORD code = (DWORD)-1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return (int)code;
}

// The child: a login whose stored password is wrong, so the engine starts
// again and the operator gives user code and password in the dialog.
int RunLoginChild(int port) {
  HWND app = CreateWindowExA(0, "STATIC", "Tellarc - secrets", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0,
                             0, 0, 0);
  if (!CAInitialisation(app, "Secrets test", 0)) return 2;
  int result = 3;
  {
    TEventLog events;
    std::string script = ScriptText({{"USERCODE:", "SYSTEM"}, {"PASSWORD:", kWrong}, {"<", "\\r"}}, {1});
    TLeChannel channel("telnet.prt",
                       {SettingsProperty(Settings(true, false, true, true)), TextProperty(GUID_LE_LOGIN_SCRIPT, 0, script)});
    std::string open = "127.0.0.1," + std::to_string(port);
    // The raw traffic log records the login too (RawLog1.log).
    if (CAStartUp(channel, 1, events) == 1 && CAMode(channel, 4, 1) == 1 && CAOpen(channel, open.c_str()) == 1) {
      std::string seen = RunLogin(channel, events, 90000, [] { AnswerDialog("SYSTEM", kRight); });
      bool clean = seen.find(kRight) == std::string::npos && seen.find(kWrong) == std::string::npos;
      result = events.Has(LOGIN_STOP) && !events.Has(LOGIN_FAILED) && clean ? 0 : 4;
      CAClose(channel, 0);
    }
  }
  CAFinale(0);
  DestroyWindow(app);
  return result;
}

TEST(Secrets, PasswordsNeverReachTheTrace) {
  TTestLock lock("pxtest-trace");
  TMmlEmulatorOptions options;
  options.login = true;
  options.password = kRight;
  options.loginFailure = "Login incorrect";
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  // Every program of the run that starts while the switch is on traces
  // too, into the same file, and the first to open it keeps it: the child
  // may find it taken, and then it runs again.
  std::string log = TraceFile(ThisModuleFolder());
  std::string text;
  int runs = 0;
  {
    TTraceSwitch trace("Detailed");
    for (; runs < 4 && text.find("Found Logon Failure") == std::string::npos; ++runs) {
      for (int tries = 0; tries < 30 && !DeleteFileA(log.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND; ++tries)
        Sleep(2000);
      EXPECT_EQ(0, RunSelf("--login-child " + std::to_string(port)));
      text = ReadFileBytes(log);
    }
  }
  emulator.Stop();
  TMmlClientLog client = emulator.Client(runs);
  EXPECT_TRUE(client.loggedIn);
  EXPECT_EQ(std::vector<std::string>({kWrong, kRight}), client.passwords);
  DeleteFileA(log.c_str());
  ASSERT_NE(std::string::npos, text.find("Found Logon Failure")) << "the trace ran: " << log;
  ASSERT_NE(std::string::npos, text.find("Clearing Response")) << text;
  for (const std::string& secret : {std::string(kWrong), std::string(kRight), ComplementOf(kWrong)})
    EXPECT_EQ(std::string::npos, text.find(secret)) << "a password in the trace";

  // The raw log holds the traffic as sent, but the hidden responses masked.
  std::string raw = ReadFileBytes(RawLogFile());
  DeleteFileA(RawLogFile().c_str());
  ASSERT_NE(std::string::npos, raw.find("SYSTEM")) << "the raw log ran: " << RawLogFile();
  EXPECT_NE(std::string::npos, raw.find("\x18********")) << "the passwords appear as masks";
  for (const std::string& secret : {std::string(kWrong), std::string(kRight), ComplementOf(kWrong)})
    EXPECT_EQ(std::string::npos, raw.find(secret)) << "a password in the raw log";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "--login-child") == 0) return RunLoginChild(atoi(argv[2]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
