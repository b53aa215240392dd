// The recording stand-ins of the tests (a mail program, a browser, a launch
// tool): what they were given goes to the file that an environment
// variable names, written beside and then renamed, so that the reader never
// sees half a record. 0 on success.
#pragma once

#include <windows.h>
#include <stdio.h>

inline int WriteRecordFile(const char* variable, const char* text) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA(variable, path, sizeof path)) return 2;
  char temp[MAX_PATH + 8];
  snprintf(temp, sizeof temp, "%s.new", path);
  FILE* file = fopen(temp, "wb");
  if (!file) return 3;
  fputs(text ? text : "", file);
  fclose(file);
  return MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
