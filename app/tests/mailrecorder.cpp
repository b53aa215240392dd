// Stands in for a mail program: writes the link it was given to the file
// that QV_MAIL_RECORD names, so a test can read what the shell handed over.
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("QV_MAIL_RECORD", path, sizeof path)) return 2;
  // Written beside, then renamed, so the reader never sees half a record.
  char temp[MAX_PATH + 8];
  snprintf(temp, sizeof temp, "%s.new", path);
  FILE* file = fopen(temp, "wb");
  if (!file) return 3;
  fputs(argc > 1 ? argv[1] : "", file);
  fclose(file);
  return MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
