// A program that crashes: its exception filter leaves the crash key and the
// stack frames below the key that the test names, as the terminal's
// handler does. Arguments: the key below HKEY_CURRENT_USER, and "one" to
// stop the walk after the first frame.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "crashrec.h"

namespace {

HKEY parent;
bool oneFrame;

int Frame(void* argument, int number, DWORD pc, HMODULE module, const char* path) {
  char name[32], text[QV_CRASH_PATH_SIZE + 32];
  snprintf(name, sizeof name, "Stack frame %d", number);
  snprintf(text, sizeof text, "%08X %08X %s", (unsigned)pc, (unsigned)(UINT_PTR)module, path);
  RegSetValueExA((HKEY)argument, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
  return oneFrame ? 0 : 1;
}

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  if (WriteExceptionKey(parent, pointers->ExceptionRecord)) {
    HKEY key;
    if (RegOpenKeyExA(parent, "Exception", 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      WalkCrashStack(pointers->ContextRecord, Frame, key);
      RegCloseKey(key);
    }
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

__attribute__((noinline)) void Crash(volatile int* where) { *where = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || RegCreateKeyExA(HKEY_CURRENT_USER, argv[1], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent, nullptr))
    return 2;
  oneFrame = argc > 2 && strcmp(argv[2], "one") == 0;
  SetUnhandledExceptionFilter(Filter);
  Crash(nullptr);
  return 0;
}
