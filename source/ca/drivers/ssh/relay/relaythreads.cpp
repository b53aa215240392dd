// sshrelay: the input and output threads that carry the console (the
// toolkit's prompts) over the pipes until the session takes the standard
// handles, and the watchdog that ends the relay.
#include "relay.h"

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

}  // namespace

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
    fflush(stdout);
    fflush(stderr);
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
    DWORD put = 0;
    if (!bytes.empty() && !WriteFile(relay.stdoutHandle, bytes.data(), (DWORD)bytes.size(), &put, 0)) {
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
        RelayTrace("Pipe to ssh.prt is being closed! err=%d, len=%i", (int)error, (int)bytes.size());
        break;
      }
      RelayTrace("WRITEFILE FAILED WITH %d", (int)error);
    }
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
