// sshrelay: the input and output threads that carry the console (the
// toolkit's prompts) over the pipes until the session takes the standard
// handles, the relay's own text, and the watchdog that ends the relay.
#include "relay.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

RelayContext relay;
HANDLE openSucceededEvent, openFailedEvent;
volatile LONG consoleWrapped;
COORD lastCursor;

namespace {

HANDLE ConsoleOutput() {
  return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
}

// The console's copies and the relay's own text share the driver's pipe:
// each goes in whole, one writer at a time, so that a copy never lands
// inside a line (the C library would write a line a byte at a time).
struct TOutputLock {
  CRITICAL_SECTION section;
  TOutputLock() { InitializeCriticalSection(&section); }
} outputLock;

class THoldOutput {
 public:
  THoldOutput() { EnterCriticalSection(&outputLock.section); }
  ~THoldOutput() { LeaveCriticalSection(&outputLock.section); }
  THoldOutput(const THoldOutput&) = delete;
  THoldOutput& operator=(const THoldOutput&) = delete;
};

// The last error tells why it failed.
bool WriteAll(HANDLE out, const char* data, size_t size) {
  while (size) {
    DWORD put = 0;
    if (!WriteFile(out, data, (DWORD)size, &put, 0)) return false;
    if (!put) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

void PrintTo(DWORD which, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(0, 0, format, args);
  if (length > 0) {
    std::string text(length + 1, '\0');
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(length);
    THoldOutput hold;
    WriteAll(GetStdHandle(which), text.data(), text.size());
  }
  va_end(again);
}

}  // namespace

void RelayTrace(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text - 3, format, args);
  va_end(args);
  strcat(text, "\r\n");
  OutputDebugStringA(text);
}

void RelayPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(STD_OUTPUT_HANDLE, format, args);
  va_end(args);
}

void RelayPrintError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(STD_ERROR_HANDLE, format, args);
  va_end(args);
}

void RelayConsoleWrapped() {
  // A copy under way goes in before the session writes the pipe.
  THoldOutput hold;
  InterlockedExchange(&consoleWrapped, 1);
}

DWORD WINAPI RelayInputThread(void*) {
  Sleep(400);
  RelayTrace("READ INPUT THREAD STARTED");
  HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                               OPEN_EXISTING, 0, 0);
  bool first = true;
  // Without a console the toolkit reads its prompts' answers from the pipe
  // itself: nothing to inject then.
  while (console == INVALID_HANDLE_VALUE && !consoleWrapped) Sleep(50);
  while (!consoleWrapped) {
    DWORD available = 0;
    if (!PeekNamedPipe(relay.stdinHandle, 0, 0, 0, &available, 0)) {
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) {
        RelayTrace("PeekNamedPipe: Pipe to ssh.prt lost!, err=%d", (int)error);
        break;
      }
      RelayTrace("FAILED TO PEEK NAMED PIPE THREAD, err=%d", (int)error);
      Sleep(300);
      continue;
    }
    if (!available) {
      // Nothing to inject: wait without spinning, and a little longer
      // before the first keys came.
      Sleep(first ? 300 : 50);
      continue;
    }
    first = false;
    char block[256];
    DWORD got = 0;
    if (!ReadFile(relay.stdinHandle, block, available < sizeof block ? available : sizeof block, &got, 0)) {
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) {
        RelayTrace("ReadFile: Pipe to ssh.prt lost!, err=%d", (int)error);
        break;
      }
      RelayTrace("FAILED TO READ NAMED PIPE THREAD");
      continue;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (block[i] == 0) continue;
      INPUT_RECORD keys[2] = {};
      for (int k = 0; k < 2; ++k) {
        keys[k].EventType = KEY_EVENT;
        keys[k].Event.KeyEvent.bKeyDown = k == 0;
        keys[k].Event.KeyEvent.wRepeatCount = 1;
        keys[k].Event.KeyEvent.wVirtualKeyCode = block[i] == '\r' ? 13 : 0;
        keys[k].Event.KeyEvent.uChar.AsciiChar = block[i];
      }
      DWORD written;
      if (!WriteConsoleInputA(console, keys, 2, &written))
        RelayTrace("FAILED TO WRITE TO CONSOLE, ERROR IS %d", (int)GetLastError());
    }
  }
  RelayTrace("LEAVING READ THREAD");
  if (!consoleWrapped) SetEvent(relay.endEvent);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  return 0;
}

DWORD WINAPI RelayOutputThread(void*) {
  Sleep(300);
  RelayTrace("READ OUTPUT THREAD STARTED");
  HANDLE screen = ConsoleOutput();
  while (!consoleWrapped) {
    Sleep(200);
    if (consoleWrapped) break;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) continue;
    int width = info.dwSize.X;
    COORD cursor = info.dwCursorPosition;
    int cells = (cursor.X - lastCursor.X) + width * (cursor.Y - lastCursor.Y);
    if (cells == 0) continue;
    std::string bytes;
    if (cells < 0) {
      bytes.assign(-cells, '\b');
    } else {
      // Each finished row to its full width, then the current row up to
      // the cursor.
      for (int row = lastCursor.Y; row <= cursor.Y; ++row) {
        int from = row == lastCursor.Y ? lastCursor.X : 0;
        int to = row == cursor.Y ? cursor.X : width;
        if (to > from) {
          std::string cellsText(to - from, ' ');
          DWORD read = 0;
          COORD at = {(SHORT)from, (SHORT)row};
          ReadConsoleOutputCharacterA(screen, &cellsText[0], to - from, at, &read);
          bytes += cellsText;
        }
        if (row != cursor.Y) bytes += "\r\n";
      }
    }
    lastCursor = cursor;
    if (bytes.empty()) continue;
    DWORD error = 0;
    {
      THoldOutput hold;
      // The session has the pipe now.
      if (consoleWrapped) break;
      if (!WriteAll(relay.stdoutHandle, bytes.data(), bytes.size())) error = GetLastError();
    }
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
      RelayTrace("Pipe to ssh.prt is being closed! err=%d, len=%i", (int)error, (int)bytes.size());
      break;
    }
    if (error) RelayTrace("WRITEFILE FAILED WITH %d", (int)error);
  }
  RelayTrace("LEAVING WRITE THREAD");
  if (!consoleWrapped) SetEvent(relay.endEvent);
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  return 0;
}

DWORD WINAPI RelayWatchdogThread(void*) {
  HANDLE waits[2] = {relay.endEvent, relay.parentProcess};
  WaitForMultipleObjects(relay.parentProcess ? 2 : 1, waits, FALSE, INFINITE);
  RelayTrace("endEvent or parentProcess is signaling");
  HANDLE threads[3];
  DWORD count = 0;
  for (HANDLE t : {relay.outputThread, relay.inputThread, relay.mainThread})
    if (t) threads[count++] = t;
  if (count) WaitForMultipleObjects(count, threads, TRUE, 3000);
  RelayTrace("All threads died");
  ExitProcess(0);
}
