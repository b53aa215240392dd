// A registration script of "key = default value" lines under a root key,
// applied to register and undone to unregister.
#pragma once

#include <windows.h>

#include <string>

// module replaces %MODULE%. True when every key was written.
bool ApplyRegScript(HKEY root, const std::string& script, const std::string& module);
// Deletes the keys marked "delete"; true when they are gone.
bool RemoveRegScript(HKEY root, const std::string& script);
