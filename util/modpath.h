// The file and the folder of the module (DLL, driver or program) that holds
// the calling code: util is linked into every module, so each answers for
// itself.
#pragma once

#include <string>

// Full path of the module's file; empty when it cannot be had.
std::string ThisModulePath();
// The module's folder, ending in a backslash; empty when it cannot be had.
std::string ThisModuleFolder();
