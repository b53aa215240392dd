// The file and the folder of a module (DLL, driver or program): of the one
// that holds the calling code (util is linked into every module, so each
// answers for itself), or of a module loaded by handle.
#pragma once

#include <windows.h>

#include <string>

// Full path of the module's file; empty when it cannot be had.
std::string ThisModulePath();
// The module's folder, ending in a backslash; empty when it cannot be had.
std::string ThisModuleFolder();

// The same for a loaded module; empty for a null handle (not the program's).
std::string ModulePath(HMODULE module);
std::string ModuleFolder(HMODULE module);
