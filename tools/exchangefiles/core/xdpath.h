// Path helpers of the file tool on its counted string: a PC path split
// into its parts, and whether a file or a directory is there.
#pragma once

#include "kqstring.h"

// Splits a PC path: the last backslash at index 1 or later ends the
// directory (left out of it); in the rest, the last '.' at index 1 or later
// ends the base name and starts the extension (the dot left out of both);
// without such a dot the whole rest is the base name and the extension is
// left as it was. False, every output unchanged, when the path holds no
// backslash at index 1 or later.
bool SplitPath(const KqString& path, KqString& directory, KqString& baseName, KqString& extension);
// True when the file opens for reading; nothing is created.
bool FileExists(const KqString& name);
// True when the path names a directory, read from its attributes: the
// process's current directory, which the FTP worker's relative paths use,
// is never changed.
bool DirectoryExists(const KqString& path);
