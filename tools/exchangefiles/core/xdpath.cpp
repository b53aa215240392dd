// Path helpers.
#include "xdpath.h"

#include <windows.h>

namespace {

// The last index of the character at index 1 or later, -1 without one.
int LastFromOne(const KqString& text, char ch) {
  // An empty text starts the loop at -1, so it does not run. Index 0 is left out on purpose:
  // SplitPath then refuses "\file" and keeps ".profile" whole as a base name.
  for (int i = (int)text.Length() - 1; i >= 1; --i)
    if (text.Text()[i] == ch) return i;
  return -1;
}

}  // namespace

bool SplitPath(const KqString& path, KqString& directory, KqString& baseName, KqString& extension) {
  int slash = LastFromOne(path, '\\');
  if (slash < 0) return false;
  // For "C:\dir\a.b.txt" the slash is at index 6: the directory is "C:\dir", the base name "a.b"
  // and the extension "txt".
  KqString file = path.After(slash);
  directory = path.Left(slash);
  int dot = LastFromOne(file, '.');
  if (dot < 0) {
    baseName = file;
    return true;
  }
  baseName = file.Left(dot);
  extension = file.After(dot);
  return true;
}

bool FileExists(const KqString& name) {
  if (!name.Length()) return false;
  HANDLE file = CreateFileA(name.CStr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool DirectoryExists(const KqString& path) {
  if (!path.Length()) return false;
  DWORD attributes = GetFileAttributesA(path.CStr());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
