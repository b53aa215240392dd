// bench_startup: the time from starting tellarc.exe to its idle, visible
// main frame, beside a bare program that shows one window, in one run.
// The splash keeps a start for at least a second, so it is switched off for
// the run and put back after.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kEnableKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Enable";

struct TFind {
  DWORD process;
  const char* cls;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND wnd, LPARAM arg) {
  TFind* find = (TFind*)arg;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[64] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == find->process && !strcmp(cls, find->cls) && IsWindowVisible(wnd)) {
    find->found = wnd;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds until the program's window of that class is visible and the
// program waits for input; -1 when it did not come within two minutes.
double TimeToWindow(const std::string& command, const char* cls) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string line = command;
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  TFind find = {process.dwProcessId, cls, nullptr};
  double elapsed = -1;
  for (DWORD begun = GetTickCount(); GetTickCount() - begun < 120000;) {
    EnumWindows(FindVisible, (LPARAM)&find);
    if (find.found && WaitForInputIdle(process.hProcess, 0) == 0) {
      QueryPerformanceCounter(&now);
      elapsed = (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (find.found) PostMessageA(find.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  char folder[MAX_PATH];
  GetModuleFileNameA(nullptr, folder, sizeof folder);
  *strrchr(folder, '\\') = 0;
  std::string bare = std::string("\"") + folder + "\\bench_barewin.exe\"";
  std::string tellarc = std::string("\"") + folder + "\\tellarc.exe\" /B";

  HKEY key;
  DWORD old = 1, size = sizeof old, type = 0;
  bool had = false;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kEnableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    had = RegQueryValueExA(key, "SplashScreen", nullptr, &type, (BYTE*)&old, &size) == ERROR_SUCCESS;
    DWORD off = 0;
    RegSetValueExA(key, "SplashScreen", 0, REG_DWORD, (const BYTE*)&off, sizeof off);
  }
  std::vector<double> bareTimes, emptyTimes;
  // The first start of each warms the caches and is not counted.
  TimeToWindow(bare, "BareBenchWin");
  TimeToWindow(tellarc, "QvMainWindow");
  for (int i = 0; i < rounds; ++i) {
    bareTimes.push_back(TimeToWindow(bare, "BareBenchWin"));
    emptyTimes.push_back(TimeToWindow(tellarc, "QvMainWindow"));
  }
  if (had)
    RegSetValueExA(key, "SplashScreen", 0, REG_DWORD, (const BYTE*)&old, sizeof old);
  else
    RegDeleteValueA(key, "SplashScreen");
  RegCloseKey(key);

  double b = Median(bareTimes), e = Median(emptyTimes);
  printf("bare window program : %8.1f ms (median of %d)\n", b, rounds);
  printf("tellarc, no channels: %8.1f ms\n", e);
  if (b > 0 && e > 0) printf("ratio empty/bare    : %8.2f (goal at most 1.50)\n", e / b);
  printf("restored channels   : not measured: the channel windows are not part of this build\n");
  return b > 0 && e > 0 ? 0 : 1;
}
