// Registry settings and the built-in default directories.
#include "regset.h"

#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ncbind.h"
#include "pathutil.h"
#include "regutil.h"

namespace {

const char* const kAppPathNames[] = {"DefaultDir", "DskPath", "SysPath", "CmdFiles", "Transmit",
                                     "LogFiles",   "Scheduler", "Macro", "Message",  "XModem"};
const int kAppPathKinds = sizeof kAppPathNames / sizeof kAppPathNames[0];
// The documents folder, made when missing.
const int kPersonalFolderCreate = 0x8005;

std::string Key(const char* sub) {
  std::string key = QV_PRODUCT_KEY;
  if (sub && *sub) key += std::string("\\") + sub;
  return key;
}

HKEY Root(int allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Copies text into out when it fits with its NUL; else out stays empty.
int CopyFitting(char* out, int size, const std::string& text) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if ((int)text.size() + 1 > size) return 0;
  memcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

// The user's value, else the machine's.
int ReadUserOrMachine(const std::string& key, const char* value, char* out, int size) {
  if (RegReadValue(HKEY_CURRENT_USER, key.c_str(), value, out, size)) return 1;
  return RegReadValue(HKEY_LOCAL_MACHINE, key.c_str(), value, out, size);
}

// A directory's value under AppPaths (into out, when a name is given) and
// the default directory's (into base), each the user's else the machine's,
// read with one opening of each root's key: the start asks for every
// directory, and each asked for both values in both roots apart.
void ReadAppPathValues(const char* name, char* out, int size, int* hasOwn, char (&base)[MAX_PATH], int* hasBase) {
  const std::string key = Key("AppPaths");
  *hasOwn = *hasBase = 0;
  base[0] = 0;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if ((*hasOwn || !name) && *hasBase) return;
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) continue;
    if (name && !*hasOwn) *hasOwn = RegReadKeyValue(opened, name, out, size);
    if (!*hasBase) *hasBase = RegReadKeyValue(opened, "DefaultDir", base, MAX_PATH);
    RegCloseKey(opened);
  }
}

// Expands environment variables when the expansion fits both 2048
// characters and the buffer; otherwise the text stays.
void ExpandWithin(char* out, int size) {
  char expanded[2048];
  DWORD need = ExpandEnvironmentStringsA(out, expanded, sizeof expanded);
  if (need && need <= sizeof expanded && (int)need <= size) strcpy(out, expanded);
}

// Expands in place with the limit of 260, through a buffer of that size so
// that a smaller out is never overrun.
void ExpandPath(char* out, int size) {
  char path[MAX_PATH];
  if ((int)strlen(out) >= MAX_PATH) return;
  strcpy(path, out);
  if (ExpandEnvInPlace(path) && (int)strlen(path) < size) strcpy(out, path);
}

std::string Joined(const char* directory, const char* name) {
  std::string path = directory;
  if (!path.empty() && path[path.size() - 1] != '\\') path += '\\';
  return path + name;
}

// The default directory from its stored value (empty: none), else below
// the user's documents.
int DefaultDirFrom(const char* stored, char* out, int size);

// Where a directory lies when it has no value of its own: below the default
// directory, or the default directory itself.
struct TDirDefault {
  const char* folder;  // null: the default directory itself
  int expand;
};
const TDirDefault kDirDefaults[] = {{nullptr, 0},     {nullptr, 0},    {nullptr, 0},    {"CmdFiles", 0},
                                    {"CmdFiles", 0},  {"LogFiles", 1}, {"ScdFiles", 1}, {"MacFiles", 1},
                                    {"MsgFiles", 1},  {"CmdFiles", 1}};
static_assert(sizeof kDirDefaults / sizeof kDirDefaults[0] == kAppPathKinds, "a default for every directory");

// The default of a directory kind for the default directory's stored value;
// the folder is appended only when the default directory's result was
// nonzero.
int KindDefault(int kind, const char* stored, char* out, int size) {
  const TDirDefault& row = kDirDefaults[kind];
  if (!row.folder) return DefaultDirFrom(stored, out, size);
  char base[MAX_PATH];
  int result = DefaultDirFrom(stored, base, sizeof base);
  std::string path = result ? Joined(base, row.folder) : std::string(base);
  if (!CopyFitting(out, size, path)) return 0;
  if (row.expand) ExpandWithin(out, size);
  return result;
}

int KindDefault(int kind, char* out, int size) {
  char base[MAX_PATH];
  int hasOwn, hasBase;
  ReadAppPathValues(nullptr, nullptr, 0, &hasOwn, base, &hasBase);
  return KindDefault(kind, base, out, size);
}

int WriteText(HKEY root, const std::string& key, const char* value, const char* text) {
  return RegWriteValue(root, key.c_str(), value, text, REG_SZ);
}

// 1 when the key is gone, also when it was never there.
int DeleteTree(HKEY root, const std::string& key) {
  LONG rc = SHDeleteKeyA(root, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND;
}

// A subkey name must stay one level below its list.
bool IsPlainKeyName(const char* name) { return name && *name && !strchr(name, '\\'); }

// Enumerates subkeys of an open list key and reads the default value of the
// one at index.
int EnumEntry(HKEY root, const std::string& list, char* name, int nameSize, char* value, int valueSize, int index) {
  if (index < 0 || index >= QV_MAX_REG_ENTRIES) return 0;
  HKEY key;
  if (RegOpenKeyExA(root, list.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD length = nameSize;
  LONG rc = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    name[0] = 0;
    return 0;
  }
  if (RegReadValue(root, (list + "\\" + name).c_str(), nullptr, value, valueSize)) return 1;
  name[0] = value[0] = 0;
  return 0;
}

bool KeyOpens(HKEY root, const std::string& key) {
  HKEY opened;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

}  // namespace

int ReadDefaultDirValue(char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  ReadUserOrMachine(Key("AppPaths"), "DefaultDir", out, size);
  return out[0] ? 1 : 0;
}

namespace {

// The user's documents folder does not move while the program runs, but the
// start asks for it some twenty times over the directory defaults, and each
// lookup loads the shell's folder library anew: it is looked up until found
// once, then kept.
int DocumentsFolder(char* folder) {
  static char known[MAX_PATH];
  static volatile LONG found = 0;
  if (found == 1) {
    lstrcpynA(folder, known, MAX_PATH);
    return 1;
  }
  if (!Nc.LoadNaming() || !Nc.GetFolderPath(kPersonalFolderCreate, nullptr, 0, folder) || !folder[0]) return 0;
  if (InterlockedCompareExchange(&found, 2, 0) == 0) {
    lstrcpynA(known, folder, MAX_PATH);
    InterlockedExchange(&found, 1);
  }
  return 1;
}

}  // namespace

int GetDocumentsProductDir(char* out, int size) {
  char folder[MAX_PATH] = "";
  int result = DocumentsFolder(folder);
  if (!result || !folder[0]) {
    result = 0;
    GetCurrentDirectoryA(sizeof folder, folder);
  }
  if (!CopyFitting(out, size, Joined(folder, "Tellarc"))) return 0;
  return result;
}

namespace {

int DefaultDirFrom(const char* stored, char* out, int size) {
  if (stored && stored[0]) return CopyFitting(out, size, stored);
  char documents[MAX_PATH];
  int result = GetDocumentsProductDir(documents, sizeof documents);
  if (!CopyFitting(out, size, documents)) return 0;
  return result;
}

}  // namespace

int GetDefaultDir(char* out, int size) { return KindDefault(QV_DIR_DEFAULT, out, size); }
int GetCmdFilesDir(char* out, int size) { return KindDefault(QV_DIR_CMDFILES, out, size); }
int GetTransmitDir(char* out, int size) { return KindDefault(QV_DIR_TRANSMIT, out, size); }
int GetLogFilesDir(char* out, int size) { return KindDefault(QV_DIR_LOGFILES, out, size); }
int GetMacroDir(char* out, int size) { return KindDefault(QV_DIR_MACRO, out, size); }
int GetSchedulerDir(char* out, int size) { return KindDefault(QV_DIR_SCHEDULER, out, size); }
int GetMessageDir(char* out, int size) { return KindDefault(QV_DIR_MESSAGE, out, size); }
int GetXModemDir(char* out, int size) { return KindDefault(QV_DIR_XMODEM, out, size); }
int GetDefaultDskDir(char* out, int size) { return KindDefault(QV_DIR_DESKTOP, out, size); }
int GetDefaultSysDir(char* out, int size) { return KindDefault(QV_DIR_SYSTEM, out, size); }

const char* AppPathValueName(int kind) { return kind >= 0 && kind < kAppPathKinds ? kAppPathNames[kind] : nullptr; }

int GetAppPath(int kind, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (kind < 0 || kind > QV_DIR_CHANNELS) return 0;
  int result = 0;
  if (kind < kAppPathKinds) {
    char base[MAX_PATH];
    int hasOwn, hasBase;
    ReadAppPathValues(kAppPathNames[kind], out, size, &hasOwn, base, &hasBase);
    result = hasOwn && out[0] ? 1 : KindDefault(kind, base, out, size);
  } else {
    unsigned length = size;
    result = Nc.LoadNaming() ? Nc.GetChannelDirectory(out, &length) : 0;
    if (!result) out[0] = 0;
  }
  ExpandPath(out, size);
  return result;
}

int WriteAppPath(int kind, const char* text, int allUsers) {
  if (kind < 0 || kind >= kAppPathKinds || !text) return 0;
  if (allUsers) return WriteText(HKEY_LOCAL_MACHINE, Key("AppPaths"), kAppPathNames[kind], text);
  char path[MAX_PATH];
  if (strlen(text) >= sizeof path) return 0;
  strcpy(path, text);
  ExpandEnvInPlace(path);
  return WriteText(HKEY_CURRENT_USER, Key("AppPaths"), kAppPathNames[kind], path);
}

int WriteDefaultDir(const char* text, int allUsers) { return WriteAppPath(QV_DIR_DEFAULT, text, allUsers); }
int SetDefaultDir(const char* text, int allUsers) { return WriteAppPath(QV_DIR_DEFAULT, text, allUsers); }
int WriteDskPath(const char* text, int allUsers) { return WriteAppPath(QV_DIR_DESKTOP, text, allUsers); }
int WriteSysPath(const char* text, int allUsers) { return WriteAppPath(QV_DIR_SYSTEM, text, allUsers); }

int GetInstallDir(char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  char program[MAX_PATH];
  if (!RegReadValue(HKEY_LOCAL_MACHINE, Key("AppPaths").c_str(), nullptr, program, sizeof program) || !program[0])
    return 0;
  char* slash = strrchr(program, '\\');
  if (slash) *slash = 0;
  if (!program[0]) return 0;
  return CopyFitting(out, size, program);
}

int IsInstallDirKnown() {
  char directory[MAX_PATH];
  return GetInstallDir(directory, sizeof directory);
}

int GetResourcesDir(char* out, int size) {
  char directory[MAX_PATH];
  if (!GetInstallDir(directory, sizeof directory)) {
    if (out && size > 0) out[0] = 0;
    return 0;
  }
  return CopyFitting(out, size, Joined(directory, "Resources"));
}

int GetInstalledProductText(char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  return RegReadValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, nullptr, out, size) && out[0] ? 1 : 0;
}

int GetSpecialFolder(int folder, unsigned flags, char* out) {
  out[0] = 0;
  return Nc.LoadNaming() ? Nc.GetFolderPath(folder, nullptr, flags, out) : 0;
}

unsigned ReadMaxChannels() {
  char text[2048];
  if (!ReadUserOrMachine(Key("MaxChannels"), nullptr, text, sizeof text)) text[0] = 0;
  const char* digits = text;
  if (*digits == '+' || *digits == '-') ++digits;
  if (*digits < '0' || *digits > '9') return 50;
  // A negative number read as unsigned is large, and so is an overflow.
  unsigned long n = strtoul(text, nullptr, 10);
  if (n >= 100) return 100;
  if (n <= 8) return 50;
  return (unsigned)n;
}

int WriteMaxChannels(unsigned count, int allUsers) {
  char text[16];
  snprintf(text, sizeof text, "%u", count);
  return WriteText(Root(allUsers), Key("MaxChannels"), nullptr, text);
}

int DeleteMaxChannels(int allUsers) { return DeleteTree(Root(allUsers), Key("MaxChannels")); }

int EnumPluginEntries(char* name, int nameSize, char* file, int fileSize, int index) {
  if (!name || !file || nameSize <= 0 || fileSize <= 0) return 0;
  name[0] = file[0] = 0;
  // The user's list, once it exists, hides the machine's even when empty.
  HKEY root = KeyOpens(HKEY_CURRENT_USER, Key("Plugins")) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  return EnumEntry(root, Key("Plugins"), name, nameSize, file, fileSize, index);
}

int WritePluginEntry(const char* name, const char* file, int allUsers) {
  if (!IsPlainKeyName(name) || !file) return 0;
  return WriteText(Root(allUsers), Key("Plugins") + "\\" + name, nullptr, file);
}

int DeletePluginEntries(int machineToo) {
  if (machineToo) DeleteTree(HKEY_LOCAL_MACHINE, Key("Plugins"));
  DeleteTree(HKEY_CURRENT_USER, Key("Plugins"));
  return 1;
}

int EnumLaunchEntries(char* name, int nameSize, char* command, int commandSize, int index) {
  if (!name || !command || nameSize <= 0 || commandSize <= 0) return 0;
  name[0] = command[0] = 0;
  return EnumEntry(HKEY_CURRENT_USER, Key("Launch"), name, nameSize, command, commandSize, index);
}

int WriteLaunchEntry(const char* name, const char* command, int allUsers) {
  if (!IsPlainKeyName(name)) return 0;
  WriteText(Root(allUsers), Key("Launch") + "\\" + name, nullptr, command ? command : "");
  return 1;
}

int DeleteLaunchEntries(int allUsers) {
  DeleteTree(HKEY_CURRENT_USER, Key("Launch"));
  if (allUsers) DeleteTree(HKEY_LOCAL_MACHINE, Key("Launch"));
  return RegEnsureKey(Root(allUsers), Key("Launch").c_str()) == ERROR_SUCCESS;
}

int RectChangeFlag(const RECT* first, const RECT* second) { return memcmp(first, second, sizeof *first) ? 2 : 0; }
