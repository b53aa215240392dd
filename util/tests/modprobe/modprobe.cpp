// A DLL for the module-path test: it answers what util finds for the
// module that holds the calling code, that is for this DLL.
#include <windows.h>
#include <string.h>

#include "modpath.h"

// which: 0 the folder, 1 the file. Returns the length, or -1 when the
// buffer is too small.
extern "C" int WINAPI ProbeThisModule(int which, char* buffer, int size) {
  std::string text = which ? ThisModulePath() : ThisModuleFolder();
  if (!buffer || size <= (int)text.size()) return -1;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return (int)text.size();
}
