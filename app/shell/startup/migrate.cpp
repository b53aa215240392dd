// Directory migration and channel file lookup.
#include "migrate.h"

#include <ctype.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "company.h"
#include "cfgvault.h"
#include "ncbind.h"
#include "pathutil.h"
#include "pxprop.h"
#include "regset.h"

// Moves channel or command files from a former default folder to the current one after asking the
// user, and finds channel files by the name stored in them. MigrateChannelDirectory and
// MigrateCmdFileDirectory stop if the question was answered, find both folders and pass them to
// MigrateDirectory, with a TMigration for the texts, the registry keys and the way to keep the old
// folder. A yes or no is marked in the registry, so the question isn't put again. For lookups,
// ResolveRelativePath splits a reference into folder and name and leaves the search to
// FindChannelFileByName.
const char QV_FORMER_AREA[] = "QuiskView";

namespace {

const char kTitle[] = "Use new channel file directory?";
const char kChnFilesKey[] = ORVEL_KIT_KEY "\\ChnFiles";
const char kCmdFilesKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\AppPaths\\CmdFiles";

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int KeepFormerChannels(const char* folder) {
  char copy[MAX_PATH];
  lstrcpynA(copy, folder, sizeof copy);
  return Nc.LoadNaming() ? Nc.SetChannelDirectory(copy, 0) : 0;
}

int KeepFormerCmdFiles(const char* folder) { return WriteAppPath(QV_DIR_CMDFILES, folder, 0); }

void MarkAnswered(const char* askKey) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, askKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // The 2 bytes are the digit and its null; MigrationAnswered tests the digit. If the key can't be
  // created, no mark is left and the question comes again.
  RegSetValueExA(key, "AskIfMove", 0, REG_SZ, (const BYTE*)"0", 2);
  RegCloseKey(key);
}

// Moves every file whose copy was made; a file is deleted only after its
// copy exists, so a move that stops half-way loses nothing.
bool MoveFolder(const char* former, const char* current) {
  if (!IsFolder(former)) return true;  // nothing found to move
  if (!CopyDirectoryTree(former, current, 1, 0)) return false;
  RemoveDirectoryA(former);  // an empty folder left by the move
  // RemoveDirectoryA takes an empty folder only, so anything left behind keeps the folder and
  // makes the move count as failed.
  return !IsFolder(former);
}

// The same path with each drive letter from first on, until one is a folder.
bool FindOnDrives(std::string path, char first, std::string& found) {
  // Needs a path with a drive letter; a network path is refused. With first 'D', C:\X is tried as
  // D:\X, E:\X and so on to Z:\X.
  if (path.size() < 2 || path[1] != ':') return false;
  for (char drive = first; drive <= 'Z'; ++drive) {
    path[0] = drive;
    if (IsFolder(path)) {
      found = path;
      return true;
    }
  }
  return false;
}

bool FormerChannelFolder(std::string& found) {
  char folder[MAX_PATH] = "";
  if (!Nc.LoadNaming()) return false;
  // The folder in the user's application data wins; Program Files is tried next, and other drives
  // last.
  if (Nc.GetFolderPath(CSIDL_APPDATA, nullptr, 0, folder)) {
    std::string path = std::string(folder) + "\\Norvalis\\" + QV_FORMER_AREA + "\\ChnFiles";
    if (IsFolder(path)) {
      found = path;
      return true;
    }
  }
  if (!Nc.GetFolderPath(CSIDL_PROGRAM_FILES, nullptr, 0, folder)) return false;
  std::string path = std::string(folder) + "\\" + QV_FORMER_AREA + "\\ChnFiles";
  if (IsFolder(path)) {
    found = path;
    return true;
  }
  // The own drive was just tried, so the search starts one letter on: from C: it tries D: to Z:.
  // From Z: nothing is left to try.
  char own = (char)toupper((unsigned char)path[0]);
  return own >= 'A' && own < 'Z' && FindOnDrives(path, (char)(own + 1), found);
}

bool FormerCmdFileFolder(std::string& found) {
  char folder[MAX_PATH] = "";
  if (!Nc.LoadNaming() || !Nc.GetFolderPath(CSIDL_PROGRAM_FILES, nullptr, 0, folder)) return false;
  // Starts at C:, whatever drive Program Files is on.
  return FindOnDrives(std::string(folder) + "\\" + QV_FORMER_AREA + "\\Tellarc\\CmdFiles", 'C', found);
}

// The stored channel name of a channel file, at most 100 characters.
bool StoredChannelName(const std::string& path, char* name, unsigned size) {
  TPropList list("CHN", 256);
  if (!list.Read(path.c_str(), 256)) return false;
  unsigned got = list.Get(&GUID_NC_NAME, 0, name, size - 1);
  // The index is held inside the buffer even if Get reports more than was asked for.
  name[got < size ? got : size - 1] = 0;
  return true;
}

bool EndsWithChn(const char* name) {
  size_t length = strlen(name);
  // Case counts here: "a.chn" passes, "a.CHN" doesn't. The length test keeps the pointer from
  // starting before the name.
  return length >= 4 && !strcmp(name + length - 4, ".chn");
}

bool IsDotEntry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

}  // namespace

int ShowMigrationBox(const char* text, const char* caption, UINT type) {
  // MessageBoxA returns 0 when it can't show the box, which MigrateDirectory takes as no answer.
  return MessageBoxA(nullptr, text, caption, type);
}

// The key of the mark and the key of the setting are the same one here, so the order of delete and
// mark in MigrateDirectory matters.
const TMigration QV_CHANNEL_MIGRATION = {
    kChnFilesKey,
    "The default channel file directory has changed. Do you wish to use the new directory setting?\n\n"
    "This will also move your existing channel files.",
    "Failed to move channel files! Please copy the files manually to:\r\n%s", kChnFilesKey, KeepFormerChannels};

const TMigration QV_CMDFILE_MIGRATION = {
    QV_PRODUCT_KEY,
    "The default command file directory has changed. Do you wish to use the new directory setting?\n\n"
    "This will also move your existing command files.",
    "Failed to move command files! Please copy the files manually to:\r\n%s", kCmdFilesKey, KeepFormerCmdFiles};

int MigrationAnswered(const char* askKey) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, askKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  char value[16] = "";
  // The last byte is kept back as a null. A value too long for the buffer fails the read and
  // counts as not answered.
  DWORD type = 0, bytes = sizeof value - 1;
  LONG rc = RegQueryValueExA(key, "AskIfMove", nullptr, &type, (BYTE*)value, &bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && value[0] == '0';
}

// Returns 0 only for a failed move; nothing to do, no answer, a kept folder and a finished move
// all give 1.
int MigrateDirectory(const TMigration& migration, const char* former, const char* current,
                     const TMigrationBox& box) {
  if (!former || !former[0] || !current || !current[0] || !IsFolder(former)) return 1;
  // Equal folders (0) need no move.
  if (CompareExpandedPaths(former, current) == 0) return 1;
  // Cancel leaves no mark either, so it merely puts the question off.
  int answer = box(migration.question, kTitle, MB_ICONQUESTION | MB_YESNOCANCEL);
  // A box that could not be shown is no answer: asked again next time.
  if (answer != IDYES && answer != IDNO) return 1;
  if (answer == IDYES) {
    CreateDirectoryPath(current);
    if (!MoveFolder(former, current)) {
      // The message itself is under 70 characters, and the two callers below take current from
      // 256-byte buffers; a longer folder would need more room here.
      char text[600];
      wsprintfA(text, migration.failure, current);
      box(text, "Error", MB_ICONWARNING | MB_OK);
      // A failed move is marked as well: the user was told to copy by hand and isn't asked again.
      // The setting key stays.
      MarkAnswered(migration.askKey);
      return 0;
    }
    // Must come before MarkAnswered: for channel files this deletes the very key that holds the
    // mark, and MarkAnswered then creates it again.
    SHDeleteKeyA(HKEY_CURRENT_USER, migration.settingKey);
  } else {
    migration.keepFormer(former);
  }
  MarkAnswered(migration.askKey);
  return 1;
}

int MigrateChannelDirectory(const TMigrationBox& box) {
  if (MigrationAnswered(QV_CHANNEL_MIGRATION.askKey)) return 1;
  std::string former;
  // No former folder leaves no mark, so the next call looks for one again.
  if (!FormerChannelFolder(former)) return 1;
  char current[256] = "";
  unsigned size = sizeof current;
  if (!Nc.LoadNaming() || !Nc.GetDefaultChannelDirectory(current, &size)) return 1;
  return MigrateDirectory(QV_CHANNEL_MIGRATION, former.c_str(), current, box);
}

int MigrateCmdFileDirectory(const TMigrationBox& box) {
  if (MigrationAnswered(QV_CMDFILE_MIGRATION.askKey)) return 1;
  std::string former;
  if (!FormerCmdFileFolder(former)) return 1;
  char current[256] = "";
  if (!GetAppPath(QV_DIR_CMDFILES, current, sizeof current) || !current[0]) return 1;
  return MigrateDirectory(QV_CMDFILE_MIGRATION, former.c_str(), current, box);
}

int ResolveRelativePath(const char* reference, char* out, int size) {
  if (!reference || !reference[0] || !out || size <= 0) return 0;
  char directory[256] = "";
  if (!QueryChannelDirectory(directory, sizeof directory) || !directory[0]) return 0;
  // A backslash counts as the separator only when the reference has no "/".
  const char* slash = strrchr(reference, '/');
  if (!slash) slash = strrchr(reference, '\\');
  std::string folder = directory;
  const char* name = reference;
  if (slash) {
    size_t length = (size_t)(slash - reference) + 1;
    if (length > 256) return 0;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder.append(reference, length);
    // The reference's slashes become the path's backslashes.
    for (size_t i = strlen(directory); i < folder.size(); ++i)
      if (folder[i] == '/') folder[i] = '\\';
    name = slash + 1;
  }
  // The name is compared with the stored channel name, not the file name, and subfolders are not
  // searched.
  return FindChannelFileByName(name, folder.c_str(), out, size, 0);
}

// Full paths throughout: the current directory belongs to every thread.
int FindChannelFileByName(const char* name, const char* directory, char* out, int size, int recursive) {
  if (!out || size <= 0) return 0;
  // Emptied before the other checks, so a failed search leaves an empty string.
  out[0] = 0;
  if (!name || !directory || !directory[0]) return 0;
  std::string base = directory;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((base + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!EndsWithChn(entry.cFileName)) continue;
    std::string path = base + entry.cFileName;
    char stored[101];
    // A file that can't be read is passed over, and the names are compared without regard to case.
    if (!StoredChannelName(path, stored, sizeof stored) || lstrcmpiA(stored, name)) continue;
    // The null needs a byte too: a path of 20 characters takes a size of 21. If the path doesn't
    // fit, out stays empty while the result is still 1.
    if ((int)path.size() < size) strcpy(out, path.c_str());
    found = 1;
  } while (!found && FindNextFileA(find, &entry));
  FindClose(find);
  // The files of this folder are all tried before any subfolder, so a match here wins over a
  // deeper one.
  if (found || !recursive) return found;
  find = FindFirstFileA((base + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    // "." and ".." would lead the recursion back to this folder or its parent without end.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDotEntry(entry.cFileName)) continue;
    found = FindChannelFileByName(name, (base + entry.cFileName).c_str(), out, size, 1);
  } while (!found && FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}
