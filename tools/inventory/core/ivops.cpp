// Operations, status texts, pending messages, pumping and the application
// context.
#include "ivops.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// What each pump level keeps of its operation.
struct TLevel {
  bool quiet = false;
  char pending[kPendingMessageSize] = "";
  // -1 means that no status text is set; 0 is the first one.
  int depth = -1;
  std::string status[kStatusTexts];
};

struct TOpState {
  int pumpLevel = 0;
  int operations = 0;
  bool breakRequested = false;
  int breakDeferred = 0;
  TLevel levels[2];
  HWND mainWindow = nullptr;
  char title[300] = "";
  std::string programDirectory = ".\\";
  HWND owner = nullptr;
} g_ops;

const char kOwnerClass[] = "bnkjbedveffkjfgkcxgfdzzz";

// Code called from a message dispatched during pumping gets the second level, so its pending
// message and status texts do not overwrite those of the operation that is pumping.
TLevel& Level() { return g_ops.levels[g_ops.pumpLevel ? 1 : 0]; }

void FormatInto(char* buffer, size_t size, const char* format, va_list args) {
  // Longer texts are cut to the buffer.
  if (vsnprintf(buffer, size, format, args) < 0) buffer[0] = 0;
  buffer[size - 1] = 0;
}

std::string Formatted(const char* format, va_list args) {
  if (!format) return std::string();
  char text[kPendingMessageSize * 2];
  FormatInto(text, sizeof text, format, args);
  return text;
}

void SetPending(const char* text) {
  lstrcpynA(Level().pending, text ? text : "", (int)kPendingMessageSize);
}

void EndOne() {
  if (g_ops.operations > 0) --g_ops.operations;
  // A break request ends with the outermost operation; otherwise it would cancel the next one at
  // once.
  if (g_ops.operations == 0) g_ops.breakRequested = false;
}

// A deferred request is remembered but not yet answered, so pumping returns 0 until the last
// AllowBreak.
bool BreakEffective() { return g_ops.breakRequested && g_ops.breakDeferred <= 0; }
long PumpAnswer() { return BreakEffective() ? kIvCancelled : 0; }

// Takes and dispatches one queued message; a quit is put back for the
// program's own loop, and ends the pumping.
bool DispatchOne(bool* quit) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    PostQuitMessage((int)msg.wParam);
    *quit = true;
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

}  // namespace

bool BeginOperation(int flags) {
  // Only one operation runs at a time unless the caller passes kOpNested. After false the caller
  // must not call EndOperation, which would count down the running operation.
  if (g_ops.operations > 0 && !(flags & kOpNested)) {
    if (!(flags & kOpQuiet)) MessageBeep((UINT)-1);
    return false;
  }
  TLevel& level = Level();
  // A nested operation on the same level also starts with its own quiet flag, no status texts and
  // no pending message, replacing what the outer one had there.
  level.quiet = (flags & kOpQuiet) != 0;
  if (g_ops.operations < 255) ++g_ops.operations;
  level.depth = -1;
  level.pending[0] = 0;
  return true;
}

std::string InternalErrorText(long code) {
  char text[64];
  // Large negative codes are shown in hexadecimal: 0x8000E002 appears as "8000E002", while -6110
  // appears as "6110".
  if (code < -9999999)
    snprintf(text, sizeof text, "Internal error (%08lX)", (unsigned long)code);
  else
    snprintf(text, sizeof text, "Internal error (%ld)", -code);
  return text;
}

long EndOperation(long code) {
  // Counted down before any box opens, because a message box dispatches messages and a handler may
  // want to begin an operation.
  EndOne();
  if (code >= 0) return code;
  if (!Level().pending[0]) {
    // A break without a text of its own ends silently. In the other failure cases the return value
    // is the answer of the message box, not the code.
    if (code == kIvCancelled) return code;
    SetPending(InternalErrorText(code).c_str());
  }
  return ShowPendingMessage(kMsgExclamation);
}

long FinishOperation(long code, const char* format, ...) {
  // EndOperation does its own count-down, so each path through here ends exactly one operation.
  if (code < 0) return EndOperation(code);
  EndOne();
  va_list args;
  va_start(args, format);
  SetPending(Formatted(format, args).c_str());
  va_end(args);
  return ShowPendingMessage(0);
}

long ReportError(long code) {
  if (code >= 0) return code;
  if (Level().pending[0])
    ShowPendingMessage(kMsgExclamation);
  else if (code != kIvCancelled) {
    SetPending(InternalErrorText(code).c_str());
    ShowPendingMessage(kMsgExclamation);
  }
  SetPending(nullptr);
  // Once shown, a failure turns into a cancellation with no pending text, so passing it on to
  // EndOperation does not report it again. The operation itself stays open.
  return kIvCancelled;
}

long AskContinue(long code) {
  if (code >= 0 || code == kIvCancelled) return code;
  // A specific text set by SetErrorText takes precedence over the bare number.
  if (!Level().pending[0]) SetPending(InternalErrorText(code).c_str());
  int answer = ShowPendingMessage(kMsgExclamation | kMsgAskContinue);
  SetPending(nullptr);
  // Yes turns the failure into 0. On a quiet level ShowPendingMessage answers IDYES without a box,
  // so the work goes on unasked.
  return answer == IDYES ? 0 : kIvCancelled;
}

void SetErrorText(const char* format, ...) {
  if (!format) {
    SetPending(nullptr);
    return;
  }
  std::string text;
  // The status texts of the current level come first, so the message tells what was being done, as
  // in "Updating node 7 . . ." above the error. They must therefore still be pushed when the error
  // is set.
  ComposeStatusText(g_ops.pumpLevel, &text);
  if (!text.empty()) text += " . . .\n\n";
  va_list args;
  va_start(args, format);
  text += Formatted(format, args);
  va_end(args);
  SetPending(text.c_str());
}

const char* PendingMessage() { return Level().pending; }

int ShowPendingMessage(int flags) {
  TLevel& level = Level();
  if (level.quiet) {
    level.pending[0] = 0;
    return IDYES;
  }
  const char* caption = g_ops.title[0] ? g_ops.title : "Message";
  // Works on a copy, since the pending text is cleared before the box opens and handlers running
  // meanwhile may set a new one.
  std::string text = level.pending;
  size_t firstLine = text.find('\n');
  if (firstLine == std::string::npos) firstLine = text.size();
  // A short first line widens the box.
  text.insert(firstLine, firstLine < 40 ? 8 : 5, ' ');
  UINT type = (flags & kMsgExclamation) ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
  if (flags & kMsgAskContinue) {
    text += "\n\n\nContinue?";
    type |= MB_YESNO;
  } else {
    type |= MB_OK;
  }
  level.pending[0] = 0;
  return MessageBoxA(g_ops.mainWindow, text.c_str(), caption, type);
}

void PushStatus(const char* format, ...) {
  TLevel& level = Level();
  // The depth grows even when there is no place for the text, so that each PopStatus still matches
  // its PushStatus.
  if (level.depth < 127) ++level.depth;
  if (level.depth < 0 || level.depth >= kStatusTexts) return;
  va_list args;
  va_start(args, format);
  level.status[level.depth] = Formatted(format, args);
  va_end(args);
}

void SetStatus(const char* format, ...) {
  TLevel& level = Level();
  // Replaces the innermost text; without a preceding PushStatus nothing happens.
  if (level.depth < 0 || level.depth >= kStatusTexts) return;
  va_list args;
  va_start(args, format);
  level.status[level.depth] = Formatted(format, args);
  va_end(args);
}

void PopStatus() {
  TLevel& level = Level();
  if (level.depth > -1) --level.depth;
}

int StatusDepth() { return Level().depth; }

size_t ComposeStatusText(int level, std::string* text) {
  text->clear();
  if (g_ops.breakRequested) {
    *text = "Trying to break";
    return text->size();
  }
  const TLevel& texts = g_ops.levels[level ? 1 : 0];
  // Only the three outermost texts are joined: at depth 4 the result is "A / B / C", and the inner
  // two are left out.
  int last = texts.depth < 2 ? texts.depth : 2;
  for (int i = 0; i <= last; ++i) {
    if (texts.status[i].empty()) continue;
    if (!text->empty()) *text += " / ";
    *text += texts.status[i];
  }
  return text->size();
}

int PumpLevel() { return g_ops.pumpLevel; }

long PumpMessages() {
  // A call from a handler that is itself being pumped does not pump again; it only answers whether
  // a break is in effect.
  if (g_ops.pumpLevel == 0) {
    g_ops.pumpLevel = 1;
    Sleep(2);
    DWORD start = GetTickCount();
    bool quit = false;
    // Stops when the queue is empty, a quit arrives or 100 ms have passed. The unsigned
    // subtraction stays right when the tick count wraps around.
    while (!quit && GetTickCount() - start < 100 && DispatchOne(&quit)) {
    }
    g_ops.pumpLevel = 0;
  }
  return PumpAnswer();
}

long PumpMessagesFor(DWORD milliseconds) {
  if (g_ops.pumpLevel == 0) {
    g_ops.pumpLevel = 1;
    Sleep(2);
    DWORD start = GetTickCount();
    bool quit = false;
    for (;;) {
      DWORD passed = GetTickCount() - start;
      // Unlike PumpMessages, this waits out the full time even with an empty queue. A break
      // shortens it only after 250 ms, a quit at once.
      if (passed >= milliseconds || quit || (BreakEffective() && passed > 250)) break;
      if (!DispatchOne(&quit)) Sleep(2);
    }
    g_ops.pumpLevel = 0;
  }
  return PumpAnswer();
}

void RequestBreak() { g_ops.breakRequested = true; }
void ClearBreak() { g_ops.breakRequested = false; }
bool IsBreakRequested() { return g_ops.breakRequested; }
void DeferBreak() {
  // Counted, so nested pairs work: breaks take effect again after the outermost AllowBreak.
  if (g_ops.breakDeferred < 255) ++g_ops.breakDeferred;
}
void AllowBreak() {
  if (g_ops.breakDeferred > 0) --g_ops.breakDeferred;
}

std::string ProgramDirectoryOf(const char* modulePath) {
  std::string path = modulePath ? modulePath : "";
  // "C:\inv\iv.exe" gives "C:\inv\", "C:iv.exe" gives "C:", and a bare file name gives ".\". The
  // separator is kept so that a file name can be appended directly.
  size_t last = path.find_last_of(":\\");
  if (last == std::string::npos) return ".\\";
  return path.substr(0, last + 1);
}

void StartAppContext(HINSTANCE instance) {
  char path[300] = "";
  DWORD length = GetModuleFileNameA(instance, path, sizeof path - 1);
  // Closes the string even when the path was cut. If the call fails, length is 0 and the directory
  // becomes ".\".
  path[length < sizeof path ? length : sizeof path - 1] = 0;
  g_ops.programDirectory = ProgramDirectoryOf(path);
  // A repeated call refreshes the program directory but keeps the existing window.
  if (g_ops.owner) return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = kOwnerClass;
  RegisterClassA(&wc);
  // Created without WS_VISIBLE, so it stays hidden; GetOwnerWindow hands it out as long as no main
  // window is set.
  g_ops.owner = CreateWindowExA(0, kOwnerClass, "", WS_POPUP, 60, 60, 500, 400, nullptr, nullptr, instance, nullptr);
}

void EndAppContext() {
  if (g_ops.owner) DestroyWindow(g_ops.owner);
  g_ops.owner = nullptr;
  // The main window is only forgotten here; destroying it is left to others.
  g_ops.mainWindow = nullptr;
}

void SetMainWindow(HWND window) { g_ops.mainWindow = window; }
HWND GetMainWindow() { return g_ops.mainWindow; }
HWND GetOwnerWindow() { return g_ops.mainWindow ? g_ops.mainWindow : g_ops.owner; }
void SetAppTitle(const char* title) { lstrcpynA(g_ops.title, title ? title : "", sizeof g_ops.title); }
const char* GetAppTitle() { return g_ops.title; }
const char* GetProgramDirectory() { return g_ops.programDirectory.c_str(); }

void GetLocalTimeMs(TDateTimeValue* now) {
  SYSTEMTIME time;
  GetLocalTime(&time);
  // Milliseconds since midnight: 01:02:03.004 gives 3723004. The largest value, just under 86.4
  // million, fits easily in 32 bits.
  now->milliseconds =
      (uint32_t)(((time.wHour * 3600 + time.wMinute * 60 + time.wSecond) * 1000) + time.wMilliseconds);
  now->day = (uint8_t)time.wDay;
  now->month = (uint8_t)time.wMonth;
  now->year = time.wYear;
}
