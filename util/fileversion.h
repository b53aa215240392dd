// The version resource of a file, read as data (the file is never loaded
// as a module): the four parts of its file version, their text, and the
// texts of its string blocks.
#pragma once

#include <windows.h>

// The fixed part ("\") of the version resource; false without one.
BOOL GetFileVersionFixed(const char* path, VS_FIXEDFILEINFO* info);
// The four parts of the file version; false without a version resource.
BOOL GetFileVersionParts(const char* path, WORD parts[4]);
// "%d.%d.%d.%d" of the same, in a buffer of at least 24 bytes; false (out
// empty) without.
BOOL GetFileVersionText(const char* path, char* out);
// A text of the file's version resource, "\StringFileInfo\<block>\<name>";
// false (out empty) when the file has none.
BOOL GetFileVersionString(const char* path, const char* block, const char* name, char* out, int size);
