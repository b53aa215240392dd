// The file and the folder of the module that holds the calling code.
#include "modpath.h"

#include <windows.h>

// The linker's symbol for the base of the image being linked: in a DLL it is
// the DLL's, in a program the program's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

std::string ThisModulePath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), path, sizeof path);
  // A path cut to the buffer is no path at all.
  if (length == 0 || length >= sizeof path) return std::string();
  return std::string(path, length);
}

std::string ThisModuleFolder() {
  std::string path = ThisModulePath();
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}
