// Registry scripts: nested keys with default texts, some marked NoRemove
// (kept when the script is removed) or ForceRemove (replaced whole when it
// is run). %NAME% in a text is replaced from the given pairs.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> TRegistryReplacements;

// Runs the script (add) or removes what it adds (add 0). The script's root
// HKCR is the current user's classes. 0 when the script cannot be read or
// a key cannot be written; what was done before stays.
int RunRegistryScript(const std::string& script, int add, const TRegistryReplacements& replacements);
// 1 when the registry holds what running the script adds: each key with its
// text, and a ForceRemove key nothing more.
int RegistryScriptInPlace(const std::string& script, const TRegistryReplacements& replacements);
// The script of a REGISTRY resource of the module; empty when none.
std::string RegistryScriptResource(HMODULE module, int id);
