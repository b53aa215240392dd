// sshrelayfix.exe: the relay's console copy and its printed text over the
// same pipe, without a connection, for the relay tests. Started as the
// driver starts the relay (hidden, pipes); one letter a command on standard
// input:
//   p  writes a prompt on the console
//   n  ends the console's line
//   l  prints a line as the relay prints its messages, on a thread of its own
//   q  ends
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "relay.h"

namespace {

DWORD WINAPI PrintLine(void*) {
  RelayPrint("Authentication failed.\r\n");
  return 0;
}

}  // namespace

int main() {
  // The standard handles as the relay sets them up.
  setvbuf(stdout, 0, _IONBF, 0);
  setvbuf(stderr, 0, _IONBF, 0);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  relay.stdoutHandle = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                               OPEN_EXISTING, 0, 0);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) {
    RelayPrint("no console\r\n");
    return 2;
  }
  lastCursor = info.dwCursorPosition;
  relay.outputThread = CreateThread(0, 0, RelayOutputThread, 0, 0, 0);
  HANDLE printer = 0;
  for (;;) {
    char command;
    DWORD got = 0, put;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &command, 1, &got, 0) || !got || command == 'q') break;
    if (command == 'p') WriteConsoleA(console, "password: ", 10, &put, 0);
    if (command == 'n') WriteConsoleA(console, "\r\n", 2, &put, 0);
    if (command == 'l' && !printer) printer = CreateThread(0, 0, PrintLine, 0, 0, 0);
  }
  if (printer) WaitForSingleObject(printer, 30000);
  return 0;
}
