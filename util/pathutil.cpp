// Path, file, directory and process helpers.
#include "pathutil.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "company.h"
#include "keptfolders.h"
#include "regutil.h"
#include "textutil.h"

namespace {

// Works on path text, finds and names files, handles whole directory trees, asks the user for a
// folder and starts processes. Functions that rewrite a path in place mostly build the result
// aside and put it back only if it fits in MAX_PATH, so the caller's buffer is expected to be that
// large. Two pieces of process-wide state are changed for a while and then restored: the current
// directory during a tree search, and the standard handles while a process starts.
bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Folder and name with one backslash between them.
std::string Join(const std::string& dir, const char* name) {
  // Without a folder the name stays relative; a separator in front would point it at the drive's
  // root.
  if (dir.empty()) return name;
  std::string s = dir;
  if (s.back() != '\\' && s.back() != '/') s += '\\';
  return s + name;
}

// Copies into a path buffer only what fits; a longer text is refused.
bool PutPath(char* out, const std::string& text) {
  // At most 259 characters fit beside the terminator. On refusal the buffer is left as it was.
  if (text.size() >= MAX_PATH) return false;
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The path up to its last backslash, and the component after it.
void SplitLast(const char* path, std::string& dir, std::string& name) {
  // Only backslashes divide here: "C:\a\b.txt" gives "C:\a" and "b.txt", and the backslash between
  // them is dropped.
  const char* last = strrchr(path, '\\');
  if (last) {
    dir.assign(path, last);
    name = last + 1;
  } else {
    dir.clear();
    name = path;
  }
}

// Digits of a name's number; more than nine are beyond any usable number.
int NumberOf(const char* digits) { return strlen(digits) > 9 ? 1001 : atoi(digits); }

bool IsDotEntry(const char* name) {
  return !strcmp(name, ".") || !strcmp(name, "..");
}

}  // namespace

char* FindFileExtension(const char* path) {
  if (!path) return 0;
  // Looking only at the last component keeps a dot in a folder's name, as in "C:\v1.2\readme",
  // from counting. The result points at the dot inside the caller's own text.
  return strrchr(PathFindFileNameA(path), '.');
}

const char* GetFileExtension(const char* path) {
  const char* dot = FindFileExtension(path);
  return dot ? dot : "";
}

int GetPathDirectory(char* destination, const char* path) {
  const char* file = PathFindFileNameA(path);
  // For "C:\a\b.txt" the name starts at 5, and dropping the backslash leaves the 4 characters of
  // "C:\a". A bare file name gives an empty destination and 0.
  size_t n = file - path;
  while (n && path[n - 1] == '\\') --n;
  memcpy(destination, path, n);
  destination[n] = 0;
  return n != 0;
}

void SetFileExtension(char* path, const char* extension, int onlyIfMissing) {
  char* dot = FindFileExtension(path);
  // A name that ends in a bare dot counts as having no extension: "report." with ".txt" becomes
  // "report.txt". The extension brings its own dot.
  if (dot && onlyIfMissing && dot[1]) return;
  size_t stem = dot ? (size_t)(dot - path) : strlen(path);
  // A result that would not fit leaves the path unchanged.
  if (stem + strlen(extension) >= MAX_PATH) return;
  strcpy(path + stem, extension);
}

int ExpandEnvInPlace(char* path, int size) {
  char expanded[MAX_PATH];
  DWORD need = ExpandEnvironmentStringsA(path, expanded, MAX_PATH);
  // The count includes the terminator, so it may equal the size of the caller's buffer. On 0 the
  // path has not been touched.
  if (!need || need >= MAX_PATH || (int)need > size) return 0;
  strcpy(path, expanded);
  return 1;
}

int CompareExpandedPaths(const char* a, const char* b) {
  char ea[MAX_PATH], eb[MAX_PATH];
  DWORD na = ExpandEnvironmentStringsA(a, ea, MAX_PATH);
  DWORD nb = ExpandEnvironmentStringsA(b, eb, MAX_PATH);
  // A side that cannot be expanded into its buffer is compared as given. The answer is that of
  // _stricmp, so 0 means equal.
  return _stricmp(na && na < MAX_PATH ? ea : a, nb && nb < MAX_PATH ? eb : b);
}

int ExpandDollarPath(const char* path, char* out, int size) {
  if (!out || size <= 0) return 0;
  std::string text = path ? path : "";
  std::string source = text;
  // "$HOME/bin" becomes "%HOME%/bin", the form the system expands. A backslash ends the name only
  // when the text holds no slash at all.
  if (!text.empty() && text[0] == '$') {
    size_t end = text.find('/');
    if (end == std::string::npos) end = text.find('\\');
    std::string name = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (name.size() > 2047) name.resize(2047);
    source = "%" + name + "%" + (end == std::string::npos ? "" : text.substr(end));
  }
  // The first call only measures; the second fills a buffer of that size.
  DWORD need = ExpandEnvironmentStringsA(source.c_str(), nullptr, 0);
  std::vector<char> expanded(need + 1, 0);
  DWORD got = need ? ExpandEnvironmentStringsA(source.c_str(), expanded.data(), need + 1) : 0;
  // An unset variable comes back as itself: nothing was expanded.
  if (got && got <= need + 1 && source != expanded.data() && strlen(expanded.data()) < (size_t)size) {
    strcpy(out, expanded.data());
    return 1;
  }
  // The caller still gets the original text, cut to the buffer. Text that held no variable ends
  // here too, so 0 does not mean that the output is empty.
  lstrcpynA(out, text.c_str(), size);
  return 0;
}

void UnexpandPathVariables(char* path) {
  static const char* const variables[] = {
      "%USERPROFILE%", "%APPDATA%", "%ALLUSERSPROFILE%", "%HOME%", "%HOMESHARE%", "%ProgramFiles%",
      "%CommonProgramFiles%", "%SystemDrive%", "%TEMP%", "%TMP%", "%TMPDIR%"};
  // The order matters, as the first variable whose value begins the path is used and the search
  // ends. An application data folder inside the profile therefore comes out under %USERPROFILE%,
  // not %APPDATA%.
  for (const char* variable : variables) {
    char expansion[MAX_PATH];
    DWORD need = ExpandEnvironmentStringsA(variable, expansion, MAX_PATH);
    if (!need || need >= MAX_PATH) continue;
    // An unset variable comes back as itself; an empty one would match anywhere.
    if (!expansion[0] || !strcmp(expansion, variable)) continue;
    if (_strnicmp(path, expansion, strlen(expansion))) continue;
    // Every occurrence may grow by the reference's length.
    size_t len = strlen(path);
    // With a path of 30 characters, a value of 10 and a reference of 13 this reserves 31 + 4 * 13
    // = 83.
    std::vector<char> work(len + 1 + (len / strlen(expansion) + 1) * strlen(variable), 0);
    strcpy(work.data(), path);
    ReplaceAll(work.data(), expansion, variable, 0);
    // If the new text is too long the path keeps its old form.
    PutPath(path, work.data());
    return;
  }
}

void MakeValidFileName(char* text) {
  char work[2048];
  CopyStringN(work, text, sizeof work);

  for (char* p = work; *p; ++p)
    if (strchr("<>\"|/\\", *p)) *p = ' ';

  char* lastDot = strrchr(work, '.');
  if (lastDot) {
    // The last dot stays only if no blank follows it: "a.b.txt" becomes "a b.txt", while "Vol. 2"
    // loses its dot. The characters replaced above count as blanks by now, so "a.b|c" loses its
    // dot as well.
    bool keepLast = !strchr(lastDot, ' ');
    for (char* p = work; *p; ++p)
      if (*p == '.' && !(keepLast && p == lastDot)) *p = ' ';
  }

  char* colon = strchr(work, ':');
  if (colon) {
    for (char* p = colon + 1; *p; ++p)
      if (*p == ':') *p = ' ';
    bool keep = false;
    // A colon survives only as the second character, after the letter of a drive that exists at
    // this moment; the result thus depends on the machine.
    if (colon == work + 1) {
      char root[4] = {work[0], ':', '\\', 0};
      UINT type = GetDriveTypeA(root);
      keep = type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
    }
    if (!keep) *colon = ' ';
  }

  TrimBoth(work);
  CollapseRepeats(work, ' ');
  CollapseRepeats(work, '_');
  strcpy(text, work);
}

int MakeNewFolderName(char* path) {
  std::string dir, name;
  SplitLast(path, dir, name);
  if (name.empty()) name = "New folder";
  for (int i = 0; i < 1000; ++i) {
    std::string candidate = Join(dir, name.c_str());
    // The plain name is tried first, then " (1)" up to " (999)". If "C:\a\Docs" exists, the next
    // candidate is "C:\a\Docs (1)".
    if (i) {
      char number[16];
      sprintf(number, " (%d)", i);
      candidate += number;
    }
    if (candidate.size() >= MAX_PATH) return 0;
    if (!Exists(candidate.c_str())) return PutPath(path, candidate);
  }
  return 0;
}

int MakeUniqueFileName(char* path, const char* vacating) {
  auto taken = [vacating](const char* candidate) {
    // The file named by `vacating` does not block its own name, even in another case.
    return Exists(candidate) && !(vacating && !lstrcmpiA(candidate, vacating));
  };
  if (!taken(path)) return 1;
  std::string dir, file;
  SplitLast(path, dir, file);
  const char* dot = strrchr(file.c_str(), '.');
  std::string extension = dot ? dot : "";
  std::string base = file.substr(0, file.size() - extension.size());

  // Counting goes on from a number the name already carries. A taken "Report (3).txt" gives the
  // stem "Report" and 3, so the first candidate is the taken name itself and the next is "Report
  // (4).txt".
  int number = 1;
  std::string stem = base;
  size_t open = base.rfind('('), close = base.rfind(')');
  bool parenthesised = false;
  if (WildcardMatch(base.c_str(), "* (*)") && open != std::string::npos && close != std::string::npos &&
      close > open) {
    char digits[MAX_PATH];
    CopyStringN(digits, base.substr(open + 1, close - open - 1).c_str(), sizeof digits);
    TrimBoth(digits);
    if (IsDecimalNumber(digits, 0)) {
      parenthesised = true;
      number = NumberOf(digits);
      char head[MAX_PATH];
      CopyStringN(head, base.substr(0, open).c_str(), sizeof head);
      TrimBoth(head);
      stem = head;
    }
  }
  // A number after an underscore is taken over too, but written in the other style: "scan_7" goes
  // on as "scan (7)".
  if (!parenthesised) {
    size_t underscore = base.rfind('_');
    if (WildcardMatch(base.c_str(), "*_*") && underscore != std::string::npos &&
        IsDecimalNumber(base.c_str() + underscore + 1, 0)) {
      number = NumberOf(base.c_str() + underscore + 1);
      stem = base.substr(0, underscore);
    }
  }

  // NumberOf answers 1001 for overlong digits, which skips this loop and fails.
  for (; number <= 1000; ++number) {
    // The extra room lets an overlong candidate show its length to the check below, where a buffer
    // of MAX_PATH would cut it to a name that seems to fit.
    char candidate[MAX_PATH + 64];
    snprintf(candidate, sizeof candidate, "%s%s%s (%d)%s", dir.c_str(), dir.empty() ? "" : "\\",
             stem.c_str(), number, extension.c_str());
    if (strlen(candidate) >= MAX_PATH) return 0;
    if (!taken(candidate)) return PutPath(path, candidate);
  }
  return 0;
}

namespace {

// fullDir is made current; shownDir is the text put in front of the name.
bool FindIn(const std::string& fullDir, const std::string& shownDir, char* name, int recursive) {
  // The bare name is looked up relative to the current directory, so each level must first become
  // current. `name` is overwritten only on success, and the search stops there.
  if (!SetCurrentDirectoryA(fullDir.c_str())) return false;
  if (Exists(name)) {
    std::string found = Join(shownDir, name);
    return PutPath(name, found);
  }
  if (!recursive) return false;
  WIN32_FIND_DATAA entry;
  // The pattern uses the full path because the recursion below moves the current directory while
  // this search is still open.
  HANDLE find = FindFirstFileA(Join(fullDir, "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDotEntry(entry.cFileName)) continue;
    found = FindIn(Join(fullDir, entry.cFileName), Join(shownDir, entry.cFileName), name, recursive);
  } while (!found && FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}

}  // namespace

int FindFileInTree(const char* directory, char* name, int recursive) {
  char previous[MAX_PATH], full[MAX_PATH];
  if (!GetCurrentDirectoryA(MAX_PATH, previous)) return 0;
  // The starting folder is made absolute for the descent, while the text returned keeps the folder
  // as the caller wrote it.
  DWORD n = GetFullPathNameA(directory, MAX_PATH, full, 0);
  if (!n || n >= MAX_PATH) return 0;
  bool found = FindIn(full, directory, name, recursive);
  // The current directory belongs to the whole process, so it is put back whether or not the file
  // was found.
  SetCurrentDirectoryA(previous);
  return found;
}

// The flags choose the places, but their order is fixed by the code and the first hit wins. The
// result is empty when nothing is found.
int FindSuiteFile(const char* name, char* result, int flags) {
  result[0] = 0;
  auto tryIn = [&](const std::string& dir) {
    if (dir.empty()) return false;
    std::string candidate = Join(dir, name);
    return candidate.size() < MAX_PATH && IsFile(candidate.c_str()) && PutPath(result, candidate);
  };
  char value[MAX_PATH];

  if ((flags & SF_CURDIR) && IsFile(name)) {
    // An absolute name stays as it is; a relative one is joined to the
    // current directory.
    DWORD n = GetFullPathNameA(name, MAX_PATH, value, 0);
    if (n && n < MAX_PATH) return PutPath(result, value);
  }
  if (flags & SF_DOCUMENTS) {
    // Each channel's driver looks here as it loads: the folder's answer is
    // kept while it exists.
    bool kept = FindKeptFolder(CSIDL_PERSONAL, SHGFP_TYPE_CURRENT, value);
    // Only a successful answer is kept, so after a failure the shell is asked again next time.
    if (!kept && SUCCEEDED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, value))) {
      KeepFolder(CSIDL_PERSONAL, SHGFP_TYPE_CURRENT, value);
      kept = true;
    }
    if (kept && tryIn(Join(value, "Tellarc"))) return 1;
  }
  if (flags & SF_CHNFILES) {
    const char key[] = ORVEL_KIT_KEY "\\ChnFiles";
    // The user's own setting goes before the machine's, which is also tried when the user's folder
    // lacks the file.
    if (RegReadValue(HKEY_CURRENT_USER, key, 0, value, sizeof value) && tryIn(value)) return 1;
    if (RegReadValue(HKEY_LOCAL_MACHINE, key, 0, value, sizeof value) && tryIn(value)) return 1;
  }
  if (flags & SF_APPDIR) {
    if (RegReadValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion\\AppPaths", 0, value,
                     sizeof value)) {
      // The value is handled as the path of a file, so its last component is removed to get the
      // folder.
      PathRemoveFileSpecA(value);
      if (tryIn(value)) return 1;
    }
  }
  if (flags & SF_KITDIR) {
    if (RegReadValue(HKEY_LOCAL_MACHINE, ORVEL_KIT_KEY, 0, value, sizeof value) &&
        tryIn(value))
      return 1;
  }
  return 0;
}

int CreateDirectoryPath(const char* path) {
  std::vector<char> component(strlen(path) + 1);
  // A path from the drive's root or a network share keeps its leading
  // separators; a share's server and name are not made.
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  bool rooted = separator(path[0]);
  bool share = rooted && separator(path[1]);
  // The one backslash here and the one added before the first component make the two that open a
  // share: "\\srv\pub\x" grows from "\\srv" to "\\srv\pub", and only "\\srv\pub\x" is created.
  std::string accumulated = share ? "\\" : "";
  for (int i = 0; GetToken(component.data(), path, "/\\", i, 0); ++i) {
    if (i == 0 && !rooted)
      accumulated = component.data();
    else
      accumulated += std::string("\\") + component.data();
    if (share && i < 2) continue;
    // Failure is ignored, since parents that already exist fail here too; the check at the end
    // decides.
    CreateDirectoryA(accumulated.c_str(), 0);
  }
  return Exists(path);
}

int DeleteDirectoryTree(const std::string& directory) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
  // A folder that cannot be listed, such as one already gone, counts as deleted.
  if (find == INVALID_HANDLE_VALUE) return 1;
  do {
    std::string child = directory + "\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A failure further down needs no check here: what is left inside makes the removal of this
      // folder fail at the end.
      if (!IsDotEntry(entry.cFileName)) DeleteDirectoryTree(child);
    } else if (!DeleteFileA(child.c_str())) {
      FindClose(find);
      return 0;
    }
  } while (FindNextFileA(find, &entry));
  // The search is closed first because its open handle keeps the folder in use.
  FindClose(find);
  return RemoveDirectoryA(directory.c_str()) ? 1 : 0;
}

int CopyDirectoryTree(const std::string& source, const std::string& destination, int move, int replaceExisting) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((source + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 1;
  // An existing destination is accepted, so the source is merged into it. Without
  // `replaceExisting`, files already there are kept and their sources are not deleted.
  if (!CreateDirectoryA(destination.c_str(), 0) && GetLastError() != ERROR_ALREADY_EXISTS) {
    FindClose(find);
    return 0;
  }
  bool lastOk = false;
  do {
    std::string from = source + "\\" + entry.cFileName;
    std::string to = destination + "\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (IsDotEntry(entry.cFileName)) continue;
      lastOk = CopyDirectoryTree(from, to, move, replaceExisting) != 0;
      // RemoveDirectoryA takes only an empty folder, so one that still holds files not moved stays
      // in place.
      if (lastOk && move) RemoveDirectoryA(from.c_str());
    } else {
      lastOk = CopyFileA(from.c_str(), to.c_str(), !replaceExisting) != 0;
      if (lastOk && move) DeleteFileA(from.c_str());
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  if (move && lastOk) RemoveDirectoryA(source.c_str());
  return 1;
}

namespace {

// The picker opens at the folder the caller names.
int CALLBACK StartAtFolder(HWND picker, UINT message, LPARAM, LPARAM start) {
  // `start` is the lParam given in BROWSEINFOA. TRUE in the message says that it is a text path,
  // not an item list; an empty path leaves the picker at its default.
  if (message == BFFM_INITIALIZED && start && *(const char*)start)
    SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, start);
  return 0;
}

}  // namespace

int BrowseForFolder(HWND owner, const char* title, char* path) {
  HRESULT init = CoInitialize(0);
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title;
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = StartAtFolder;
  // The same buffer gives the starting folder and receives the choice; on cancel it is unchanged
  // and the answer is 0.
  info.lParam = (LPARAM)path;
  int ok = 0;
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (list) {
    char chosen[MAX_PATH];
    if (SHGetPathFromIDListA(list, chosen)) ok = PutPath(path, chosen);
    IMalloc* shellMalloc = 0;
    // The shell allocated the item list, so it goes back to the shell's allocator.
    if (SUCCEEDED(SHGetMalloc(&shellMalloc))) {
      shellMalloc->Free(list);
      shellMalloc->Release();
    }
  }
  // Only a successful CoInitialize, S_FALSE included, must be balanced.
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

HANDLE StartProcessRedirected(const char* commandLine, HANDLE input, HANDLE output) {
  HANDLE oldIn = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE oldOut = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE oldErr = GetStdHandle(STD_ERROR_HANDLE);
  // The startup data names no handles, so the child takes the standard handles of this process;
  // they are swapped just for the start. INVALID_HANDLE_VALUE leaves a stream as it is.
  if (input != INVALID_HANDLE_VALUE) SetStdHandle(STD_INPUT_HANDLE, input);
  if (output != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, output);

  // CreateProcess may write into the command line.
  std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // TRUE lets the child inherit handles, but only those that were made inheritable.
  BOOL started = CreateProcessA(0, line.data(), 0, 0, TRUE, 0, 0, 0, &startup, &process);

  TLastErrorGuard keep;
  SetStdHandle(STD_INPUT_HANDLE, oldIn);
  SetStdHandle(STD_OUTPUT_HANDLE, oldOut);
  SetStdHandle(STD_ERROR_HANDLE, oldErr);
  if (!started) return INVALID_HANDLE_VALUE;
  CloseHandle(process.hThread);
  // The caller owns this handle and must close it.
  return process.hProcess;
}
