// The file and the folder of a module.
#include "modpath.h"

// The linker's symbol for the base of the image being linked: in a DLL it is
// the DLL's, in a program the program's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

std::string ModulePath(HMODULE module) {
  if (!module) return std::string();
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // A path cut to the buffer is no path at all.
  if (length == 0 || length >= sizeof path) return std::string();
  return std::string(path, length);
}

std::string ModuleFolder(HMODULE module) {
  std::string path = ModulePath(module);
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

std::string ThisModulePath() { return ModulePath(reinterpret_cast<HMODULE>(&__ImageBase)); }

std::string ThisModuleFolder() { return ModuleFolder(reinterpret_cast<HMODULE>(&__ImageBase)); }
