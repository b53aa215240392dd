// sshkit: the console the toolkit prompts on. A process started hidden
// keeps a console without a window; its owner carries the screen and the
// keys over pipes. Without a usable console the prompts use the standard
// handles straight.
#include "kitint.h"
#include "sshkit.h"

#include <string.h>

namespace {

HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
DWORD savedMode;
bool modeSaved;

HANDLE Open(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
}

// Reads up to CR from a pipe or file, byte by byte: nothing behind the
// answer may be taken from the stream the session reads next.
int ReadPlain(HANDLE in, HANDLE out, int echo, char* answer, size_t size) {
  size_t length = 0;
  for (;;) {
    char c;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, 0) || got == 0) return 0;
    DWORD put;
    if (c == '\r' || c == '\n') {
      if (length == 0 && c == '\n') continue;  // the LF of a CR LF before
      break;
    }
    if (c == 8) {
      if (length > 0) {
        --length;
        if (echo) WriteFile(out, "\b \b", 3, &put, 0);
      }
      continue;
    }
    if ((unsigned char)c < 32 || length + 1 >= size) continue;
    answer[length++] = c;
    if (echo) WriteFile(out, &c, 1, &put, 0);
  }
  answer[length] = 0;
  DWORD put;
  WriteFile(out, "\r\n", 2, &put, 0);
  return 1;
}

}  // namespace

HANDLE ssh_console_get_input_handle(void) {
  if (input == INVALID_HANDLE_VALUE) input = Open("CONIN$");
  return input;
}

HANDLE ssh_console_get_output_handle(void) {
  if (output == INVALID_HANDLE_VALUE) output = Open("CONOUT$");
  return output;
}

int KitConsoleUsable() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  DWORD mode;
  return GetConsoleMode(ssh_console_get_input_handle(), &mode) &&
         GetConsoleScreenBufferInfo(ssh_console_get_output_handle(), &info);
}

int ssh_console_get_screen_size(int* columns, int* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(ssh_console_get_output_handle(), &info)) return 0;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return *columns > 0 && *rows > 0;
}

void ssh_console_set_mode(int raw) {
  HANDLE in = ssh_console_get_input_handle();
  DWORD mode;
  if (!GetConsoleMode(in, &mode)) return;
  if (!modeSaved) {
    savedMode = mode;
    modeSaved = true;
  }
  SetConsoleMode(in, raw ? 0 : (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
}

void ssh_console_restore_mode(void) {
  if (modeSaved) SetConsoleMode(ssh_console_get_input_handle(), savedMode);
}

int ssh_console_prompt(const char* prompt, int echo, char* answer, size_t size) {
  if (!size) return 0;
  answer[0] = 0;
  if (!KitConsoleUsable()) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD put;
    WriteFile(out, prompt, (DWORD)strlen(prompt), &put, 0);
    return ReadPlain(GetStdHandle(STD_INPUT_HANDLE), out, echo, answer, size);
  }
  HANDLE in = ssh_console_get_input_handle(), out = ssh_console_get_output_handle();
  DWORD put, mode = 0;
  GetConsoleMode(in, &mode);
  WriteConsoleA(out, prompt, (DWORD)strlen(prompt), &put, 0);
  SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT | (echo ? ENABLE_ECHO_INPUT : 0));
  std::string line;
  bool ended = false;
  for (;;) {
    char block[256];
    DWORD got = 0;
    if (!ReadConsoleA(in, block, sizeof block, &got, 0) || got == 0) {
      ended = true;
      break;
    }
    line.append(block, got);
    size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) {
      line.resize(end);
      break;
    }
  }
  SetConsoleMode(in, mode);
  if (!echo) WriteConsoleA(out, "\r\n", 2, &put, 0);
  if (ended) return 0;
  strncpy(answer, line.c_str(), size - 1);
  answer[size - 1] = 0;
  SecureZeroMemory(&line[0], line.size());
  return 1;
}
