// The temporary and grammar directories: the system's temporary path, else
// TEMP, TMP or c:\temp\; the grammar directory from the PcmPath setting.
#include "grammardirs.h"

#include <windows.h>

#include <string.h>

#include "install.h"

namespace {

char tempDir[MAX_PATH];
char pcmDir[MAX_PATH];
bool read = false;

void WithBackslash(char* path, size_t size) {
  size_t length = strlen(path);
  if (length && path[length - 1] != '\\' && length + 1 < size) {
    path[length] = '\\';
    path[length + 1] = 0;
  }
}

void Ensure() {
  if (!read) ReadGrammarDirectories();
}

}  // namespace

void ReadGrammarDirectories() {
  read = true;
  DWORD length = GetTempPathA(259, tempDir);
  if (length == 0 || length > 258) tempDir[0] = 0;
  if (!tempDir[0]) {
    length = GetEnvironmentVariableA("TEMP", tempDir, 259);
    if (length == 0 || length > 258) tempDir[0] = 0;
  }
  if (!tempDir[0]) {
    length = GetEnvironmentVariableA("TMP", tempDir, 259);
    if (length == 0 || length > 258) tempDir[0] = 0;
  }
  if (!tempDir[0]) strcpy(tempDir, "c:\\temp\\");
  WithBackslash(tempDir, sizeof tempDir);
  char setting[MAX_PATH];
  if (!GetPcmPath(setting)) setting[0] = 0;
  lstrcpynA(pcmDir, setting, MAX_PATH - 1);
  WithBackslash(pcmDir, sizeof pcmDir);
}

const char* GetTempDir() {
  Ensure();
  return tempDir;
}

const char* GetPcmDir() {
  Ensure();
  return pcmDir[0] ? pcmDir : nullptr;
}
