// The program's temporary directory and the grammar-file directory (the
// PcmPath setting), each ending in "\", fixed when first asked for.
#pragma once

#include <string>

// The temporary directory from the system's temporary path, else the TEMP
// and TMP variables (null or empty: none), else "c:\temp\"; it ends in "\".
std::string ChooseTempDirectory(const char* system, const char* temp, const char* tmp);

// The temporary directory.
const char* GetTempDir();
// The grammar directory, or null when none is set.
const char* GetPcmDir();
// Reads both again: at start-up, and after a test changed the setting.
void ReadGrammarDirectories();
