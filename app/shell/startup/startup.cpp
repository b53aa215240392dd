// Single-instance rule, automation switches, mouse-leave notice and the
// window procedure of the terminal program.
#include "startup.h"

#include <objbase.h>
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "comserver.h"
#include "install.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "pxwnd.h"
#include "regset.h"
#include "regutil.h"

// Decides at start whether another instance takes over the command line, handles the COM switches,
// and provides the mouse hook, window procedure, assertion log and system log. ParseComSwitches
// sets this flag, which StartSplash reads, so the switches have to be parsed before the splash.
// The hook passes mouse positions to NotifyMouseLeft, which remembers the last window and tells it
// when the mouse has moved to another.
int StartedByAutomation = 0;

namespace {

HWND LastMouseWindow = nullptr;

bool SwitchLeader(char c) { return c == '-' || c == '/'; }

}  // namespace

int MultipleInstancesAllowed() {
  char text[2048];
  std::string key = std::string(QV_PRODUCT_KEY) + "\\MultipleInstances";
  // Without a readable value only one instance is allowed; just the text "1" permits more.
  if (!RegReadValue(HKEY_CURRENT_USER, key.c_str(), nullptr, text, sizeof text)) return 0;
  return StrEqual(text, "1") ? 1 : 0;
}

int HandOverCommandLine(const char* commandLine) {
  HWND running = FindWindowA(QV_FRAME_CLASS, nullptr);
  if (!running) return 0;
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_WARNINGS, "Found running instance of Tellarc, passing command line");
  ActivateWindow(running);
  std::string text = commandLine ? commandLine : "";
  COPYDATASTRUCT data;
  data.dwData = QvCopyDataCommandLine;
  data.cbData = (DWORD)text.size() + 1;
  data.lpData = (void*)text.c_str();
  // WM_COPYDATA must be sent, not posted: text has to stay alive until the receiver has copied it.
  // The count includes the terminator, so an empty command line is passed as one byte.
  SendMessageA(running, WM_COPYDATA, 0, (LPARAM)&data);
  return 1;
}

// Needs a writable buffer, since the Embedding switch is cut out of it. Returns 0 after
// registering or unregistering the server, else 1.
int ParseComSwitches(char* commandLine) {
  char* c = commandLine;
  while (c && *c) {
    if (!SwitchLeader(*c)) {
      ++c;
      continue;
    }
    char* name = c + 1;
    char* end = name;
    while (*end && *end != ' ' && !SwitchLeader(*end)) ++end;
    std::string word(name, end);
    if (lstrcmpiA(word.c_str(), "UnregServer") == 0) {
      RegisterComServer(0);
      UninitComServer();
      return 0;
    }
    if (lstrcmpiA(word.c_str(), "RegServer") == 0) {
      RegisterComServer(1);
      UninitComServer();
      return 0;
    }
    if (lstrcmpiA(word.c_str(), "Embedding") == 0) {
      StartedByAutomation = 1;
      ComCloseWhenUnlocked = 1;
      // The rest moves down to c, so c stays put and the scan goes on there: "/Embedding a"
      // becomes " a".
      memmove(c, end, strlen(end) + 1);
      continue;
    }
    // Continues at end itself, because that character may already lead the next switch, as in
    // "/a/b".
    c = end;
  }
  if (!IsAutomationOff()) EnsureComServerRegistered();
  return 1;
}

void ResetMouseLeftState() { LastMouseWindow = nullptr; }

void NotifyMouseLeft(HWND newWindow, LPARAM point) {
  if (newWindow == LastMouseWindow) return;
  // The old window is gone and cannot be told. The new one is not recorded yet; the next mouse
  // message does that.
  if (LastMouseWindow && !IsWindow(LastMouseWindow)) {
    LastMouseWindow = nullptr;
    return;
  }
  if (LastMouseWindow && TWin::GetWin(LastMouseWindow))
    SendMessageA(LastMouseWindow, QV_WM_MOUSELEFT, (WPARAM)newWindow, point);
  LastMouseWindow = newWindow;
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    const MOUSEHOOKSTRUCT* mouse = (const MOUSEHOOKSTRUCT*)lParam;
    // Packs y into the high and x into the low 16 bits: 300, 20 gives 20 * 65536 + 300 = 1311020.
    // The masks keep a negative x from overwriting y.
    LPARAM packed = ((LPARAM)(mouse->pt.y & 0xFFFF) << 16) | (mouse->pt.x & 0xFFFF);
    NotifyMouseLeft(mouse->hwnd, packed);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK TheWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PxClientWndProc(wnd, message, wParam, lParam);
}

void MyAssertProc(const char* expression, const char* file, unsigned line) {
  // Only logs and returns, so the program runs on after a failed assertion.
  TPxTrace::instance().Log(QV_TRACE_ERROR, "Assertion at line %u in file %s: \"%s\"", line, file, expression);
}

void LogSystemInfo() {
  TPxTrace& trace = TPxTrace::instance();
  OSVERSIONINFOA info;
  memset(&info, 0, sizeof info);
  // GetVersionExA fails unless the structure's size is filled in beforehand.
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  char name[128] = "Microsoft (Unknown platform)";
  char version[160] = "";
  unsigned major = info.dwMajorVersion, minor = info.dwMinorVersion;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (major < 3) {
      strcpy(name, "Microsoft Windows (Unknown type) ");
    } else if (major <= 4) {
      strcpy(name, "Microsoft Windows NT");
      snprintf(version, sizeof version, "%d.%d %s (Build %d)", (int)major, (int)minor, info.szCSDVersion,
               (int)(info.dwBuildNumber & 0xFFFF));
    } else {
      strcpy(name, major == 5 && minor == 0   ? "Microsoft Windows 2000 "
                   : major == 5 && minor == 1 ? "Microsoft Windows XP "
                                              : "Microsoft Windows (Unknown type) ");
      if (major == 5)
        snprintf(version, sizeof version, "%s (Build %d)", info.szCSDVersion, (int)(info.dwBuildNumber & 0xFFFF));
    }
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32s) {
    strcpy(name, "Microsoft Win32s ");
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    strcpy(name, minor == 0 ? "Microsoft Windows 95 " : minor == 10 ? "Microsoft Windows 98 " : "Microsoft Windows Me ");
  }
  trace.Log(QV_TRACE_INFO, "OS Name        = %s", name);
  // Branches that set only a name, such as the one for Windows 95, leave version empty, and the
  // line is omitted.
  if (version[0]) trace.Log(QV_TRACE_INFO, "OS Version     = %s", version);
  char computer[200];
  DWORD size = sizeof computer - 1;
  if (GetComputerNameA(computer, &size)) trace.Log(QV_TRACE_INFO, "Computer Name  = %s", computer);
  trace.Log(QV_TRACE_INFO, "%s", std::string(60, '*').c_str());
  trace.Log(QV_TRACE_INFO, "Product vers.  = %d.%d (build %d)", 7, 2, 57);
  trace.Log(QV_TRACE_INFO, "Product id     = %s", QV_PRODUCT_ID);
}
