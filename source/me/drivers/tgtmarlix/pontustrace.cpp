// The gateway target's trace file.
#include "pontustrace.h"

#include <windows.h>
#include <stdarg.h>
#include <stdio.h>

#include "pathutil.h"

namespace {

// Null before the first user, after the last one, and when fopen failed; PontusTrace then writes
// to the console alone.
FILE* traceFile;
// Rises even when the file can't be opened, so each add needs its own remove.
int traceUsers;

}  // namespace

void PontusTraceAddUser() {
  // A later user gets past this line only while the file is still not open, and so tries the open
  // again.
  if (traceUsers++ > 0 && traceFile) return;
  char path[MAX_PATH];
  if (GetModuleFileNameA(0, path, sizeof path) && *path)
    SetFileExtension(path, ".log", 0);
  else
    lstrcpyA(path, "tgtmarlix.log");
  if (!traceFile) traceFile = fopen(path, "a");
}

void PontusTraceRemoveUser() {
  if (traceUsers <= 0) return;
  // With two users the first removal leaves 1 and returns; the second reaches fclose.
  if (--traceUsers > 0) return;
  if (traceFile) fclose(traceFile);
  traceFile = 0;
}

bool PontusTraceOn() { return traceUsers > 0; }

void PontusTrace(const char* format, ...) {
  if (traceUsers <= 0) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16], time[16];
  snprintf(date, sizeof date, "%04i-%02i-%02i", now.wYear, now.wMonth, now.wDay);
  snprintf(time, sizeof time, "%02i:%02i:%02i.%03i", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  unsigned thread = (unsigned)GetCurrentThreadId();
  if (traceFile) {
    fprintf(traceFile, "%s %s [%u] %s\n", date, time, thread, text);
    fflush(traceFile);
  }
  printf("%s [%u] %s\n", time, thread, text);
  fflush(stdout);
}
