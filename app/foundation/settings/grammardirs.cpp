// The temporary and grammar directories: the system's temporary path, else
// TEMP, TMP or c:\temp\; the grammar directory from the PcmPath setting.
#include "grammardirs.h"

#include <windows.h>

#include <string.h>

#include <string>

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

std::string ChooseTempDirectory(const char* system, const char* temp, const char* tmp) {
  std::string dir;
  for (const char* candidate : {system, temp, tmp})
    if (candidate && candidate[0] && strlen(candidate) <= 258) {
      dir = candidate;
      break;
    }
  if (dir.empty()) dir = "c:\\temp\\";
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

void ReadGrammarDirectories() {
  read = true;
  // A length past the buffer means the value did not fit: taken as none.
  char system[MAX_PATH], temp[MAX_PATH], tmp[MAX_PATH];
  DWORD length = GetTempPathA(259, system);
  if (length == 0 || length > 258) system[0] = 0;
  length = GetEnvironmentVariableA("TEMP", temp, 259);
  if (length == 0 || length > 258) temp[0] = 0;
  length = GetEnvironmentVariableA("TMP", tmp, 259);
  if (length == 0 || length > 258) tmp[0] = 0;
  lstrcpynA(tempDir, ChooseTempDirectory(system, temp, tmp).c_str(), sizeof tempDir);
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
