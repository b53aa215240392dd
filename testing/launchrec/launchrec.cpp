// A launch tool of the tests: writes the command line it was started with
// to the file that QV_LAUNCH_RECORD names, so a test can read what the
// program handed over.
#include <windows.h>
#include <stdio.h>

int main() {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("QV_LAUNCH_RECORD", path, sizeof path)) return 2;
  // Written beside, then renamed, so the reader never sees half a record.
  char temp[MAX_PATH + 8];
  snprintf(temp, sizeof temp, "%s.new", path);
  FILE* file = fopen(temp, "wb");
  if (!file) return 3;
  fputs(GetCommandLineA(), file);
  fclose(file);
  return MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
