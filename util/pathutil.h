// Path, file, directory and process helpers. Path buffers hold MAX_PATH
// (260) bytes unless said.
#pragma once

#include <windows.h>

#include <string>

// Search places of FindSuiteFile.
enum {
  SF_CURDIR = 1,
  SF_DOCUMENTS = 2,
  SF_CHNFILES = 4,
  SF_APPDIR = 8,
  SF_KITDIR = 16,
  SF_ALL = 31
};

char* FindFileExtension(const char* path);
const char* GetFileExtension(const char* path);
int GetPathDirectory(char* destination, const char* path);
// extension with its dot.
void SetFileExtension(char* path, const char* extension, int onlyIfMissing);
// size: the path buffer's; a result that needs 260 characters or more, or
// more than size, leaves the path as it was.
int ExpandEnvInPlace(char* path, int size = MAX_PATH);
int CompareExpandedPaths(const char* a, const char* b);
// A settings path with its variables expanded: "$NAME/rest" (else
// "$NAME\rest") as "%NAME%/rest", any other path by its %NAME% parts. True
// with the expansion in out when it changed the text and fits size; else
// the path is copied unchanged (cut to size) and the answer is false.
int ExpandDollarPath(const char* path, char* out, int size);
void UnexpandPathVariables(char* path);
// text of at most 2047 characters.
void MakeValidFileName(char* text);
int MakeNewFolderName(char* path);
// vacating, when given, names a file about to be removed: it counts as free.
int MakeUniqueFileName(char* path, const char* vacating = nullptr);
// name is completed to a full path in place when found.
int FindFileInTree(const char* directory, char* name, int recursive);
int FindSuiteFile(const char* name, char* result, int flags);
int CreateDirectoryPath(const char* path);
int DeleteDirectoryTree(const std::string& directory);
int CopyDirectoryTree(const std::string& source, const std::string& destination, int move, int replaceExisting);
// path: the folder the picker starts at (empty: its own choice), and the
// folder chosen when it answers true.
int BrowseForFolder(HWND owner, const char* title, char* path);
// Handles of INVALID_HANDLE_VALUE keep the process's own. Returns the
// process handle (the caller closes it) or INVALID_HANDLE_VALUE.
HANDLE StartProcessRedirected(const char* commandLine, HANDLE input, HANDLE output);
