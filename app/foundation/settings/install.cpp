// Installation check and application paths of the terminal program.
#include "install.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "pathutil.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "regset.h"
#include "regutil.h"
#include "sounds.h"

// Prepares the program's place on the machine at start-up and answers later questions about it.
// CheckIfInstalled chooses the user data directory, opens or creates the product key, and either
// registers the file types on a first run or reads the settings. The results stay in Settings and
// UserDataDir, which the small getters hand out, so it has to run before their values mean more
// than defaults. InitProductKeys writes version and path keys and copies machine-wide formdeck
// values to the user, where GetPcmPath looks for them. FindExistingFile resolves a file name
// against the channel directory.
const char QV_PRODUCT_ID[] = "TLA 907 21/7.2";

namespace {

TInstallSettings Settings;
char UserDataDir[256];

const char kFormdeckKey[] = "SOFTWARE\\Norvalis\\formdeck";
const char kMachineAppPaths[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tellarc.exe";

struct TFileTypeRow {
  const char* ext;
  const char* description;
  int icon;
};
const TFileTypeRow kFileTypes[] = {{"chn", "Channel file", 48}, {"msg", "Message file", 49}, {"qvm", "qvm", 50}};

// Owns an open registry key.
struct TKey {
  // Stays null when opening fails, so the destructor then has nothing to close. This lets
  // functions return early without closing keys themselves.
  HKEY key = nullptr;
  ~TKey() {
    if (key) RegCloseKey(key);
  }
};

std::string SubKey(const char* name) { return std::string(QV_PRODUCT_KEY) + "\\" + name; }

// Only a stored four-byte 0 turns a feature off. A missing value, another size or another number
// leaves the flag as it was, which is 0 after ResetInstallSettings.
void ReadEnableSwitch(HKEY key, const char* name, int& off) {
  DWORD value = 1, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&value, &size) == ERROR_SUCCESS && size == 4 && value == 0)
    off = 1;
}

void ReadSettings() {
  char text[2048];
  // The number is the default value of the ReadTimer subkey. Text that cannot be used keeps the
  // period already set.
  if (RegReadValue(HKEY_CURRENT_USER, SubKey("ReadTimer").c_str(), nullptr, text, sizeof text))
    Settings.readTimer = ParseReadTimer(text, Settings.readTimer);
  Settings.maxChannels = BoundChannelLimit(ReadMaxChannels());
  TKey enable;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SubKey("Enable").c_str(), 0, KEY_READ, &enable.key) == ERROR_SUCCESS) {
    ReadEnableSwitch(enable.key, "PhoneBook", Settings.phoneBookOff);
    ReadEnableSwitch(enable.key, "SplashScreen", Settings.splashOff);
    ReadEnableSwitch(enable.key, "FormDeck", Settings.formDeckOff);
    ReadEnableSwitch(enable.key, "OLE Automation", Settings.automationOff);
  }
}

// A running program file cannot be opened for writing, so its read-only
// attribute tells whether the location may be written.
bool ProgramWritable(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

// Asks for attributes only, so a directory counts as existing too.
bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void ResetInstallSettings() {
  // The values follow the order of the struct's fields: a new field in the middle would shift
  // them.
  Settings = TInstallSettings{10, 50, 0, 0, 0, 0};
}

static struct TInstallDefaults {
  // Runs before main, so the getters already give 10 ms and 50 channels when CheckIfInstalled has
  // not run.
  TInstallDefaults() { ResetInstallSettings(); }
} InstallDefaults;

const TInstallSettings& GetInstallSettings() { return Settings; }
int GetReadTimerPeriod() { return Settings.readTimer; }
unsigned GetMaxChannelCount() { return Settings.maxChannels; }
int IsPhoneBookOff() { return Settings.phoneBookOff; }
int IsSplashOff() { return Settings.splashOff; }
int IsFormDeckOff() { return Settings.formDeckOff; }
int IsAutomationOff() { return Settings.automationOff; }
const char* GetUserDataDir() { return UserDataDir; }

int ParseReadTimer(const char* text, int current) {
  int value = 0;
  char rest = 0;
  // The %c catches anything but white space after the number, so exactly one conversion means a
  // lone number. "25 " gives 25, while "25ms" converts two and "abc" none, and both keep the
  // current value.
  if (!text || sscanf(text, "%d %c", &value, &rest) != 1) return current;
  // A period below 1 ms would set a timer that never lets the loop idle.
  return value >= 1 ? value : current;
}

unsigned BoundChannelLimit(unsigned count) {
  // A channel table of one slot holds no channel at all.
  if (count < 1) return 50;
  // The upper bound cuts a larger count: 250 becomes 100.
  return count > 100 ? 100 : count;
}

// Writes the program's path as the key's default value and keeps what followed the old one. With
// "c:\old\tellarc.exe" /x stored in quotes and the program now in d:\new, the value becomes
// "d:\new\tellarc.exe" /x, again in quotes. Without a readable old value that names tellarc.exe,
// the bare path is written.
void SetAppPathValue(const char* programPath, HKEY key) {
  std::string value = programPath;
  char old[520];
  // One byte is held back because registry text may come without a NUL; the terminator is added
  // after the read.
  DWORD size = sizeof old - 1, type = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)old, &size) == ERROR_SUCCESS) {
    old[size < sizeof old ? size : sizeof old - 1] = 0;
    // Lower case lets the search find the program name however it was written.
    for (char* c = old; *c; ++c) *c = (char)tolower((unsigned char)*c);
    const char* name = strstr(old, "tellarc.exe");
    if (name) {
      const char* after = name + strlen("tellarc.exe");
      std::string quote;
      // A quote right after the name shows that the old path was quoted, so the new one gets
      // quotes on both sides.
      if (*after == '"') {
        quote = "\"";
        ++after;
      }
      value = quote + programPath + quote + after;
    }
  }
  RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
}

// Gives 1 on all paths, even when the product key can be neither opened nor created. In that case
// the defaults stay, and the later steps from the version stamp to the sound events are left out.
int CheckIfInstalled() {
  ResetInstallSettings();
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  char directory[256] = "";
  // The temporary path stands in when the program file is read-only or its attributes cannot be
  // read, and when no default directory is known.
  if (!ProgramWritable(program) || !GetDefaultDir(directory, sizeof directory) || !directory[0])
    GetTempPathA(sizeof directory, directory);
  size_t length = strlen(directory);
  // A root such as "c:\" has length 3 and keeps its backslash, because "c:" alone means the
  // current directory of that drive.
  if (length > 3 && (directory[length - 1] == '\\' || directory[length - 1] == '/')) directory[length - 1] = 0;
  CreateDirectoryPath(directory);
  // The directory must exist before it can become the current one, so it is created first. From
  // here on, relative file names refer to it.
  SetCurrentDirectoryA(directory);
  lstrcpynA(UserDataDir, directory, sizeof UserDataDir);
  TPxTrace::instance().Log(QV_TRACE_INFO, "CheckIfInstalled() User data directory = %s", directory);

  TKey version;
  // A key that cannot be opened is taken as a first run. There are no settings to read then, so
  // only the file types are registered.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, KEY_READ | KEY_WRITE, &version.key) != ERROR_SUCCESS) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &version.key, nullptr) != ERROR_SUCCESS)
      return 1;
    // Types that are already registered are left as they are.
    for (const auto& type : kFileTypes)
      if (!FileTypeRegistered(type.ext, nullptr, 0))
        RegisterFileType(type.ext, type.description, program, type.icon, program);
  } else {
    ReadSettings();
  }
  // Written on first and later starts alike, so the key shows the product number of the program
  // that last ran. The size includes the NUL.
  RegSetValueExA(version.key, nullptr, 0, REG_SZ, (const BYTE*)QV_PRODUCT_ID, sizeof QV_PRODUCT_ID);

  TKey appPaths;
  // Opened below version.key, which therefore has to stay open until here.
  if (RegCreateKeyExA(version.key, "AppPaths", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &appPaths.key,
                      nullptr) == ERROR_SUCCESS)
    SetAppPathValue(program, appPaths.key);
  TPxTrace::instance().Log(QV_TRACE_INFO, "CheckIfInstalled() Executable = %s", program);

  TKey machine;
  // Writing below HKEY_LOCAL_MACHINE usually needs administrator rights. Without them this entry
  // is skipped and the start goes on.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineAppPaths, 0, nullptr, 0, KEY_WRITE, nullptr, &machine.key,
                      nullptr) == ERROR_SUCCESS)
    RegSetValueExA(machine.key, nullptr, 0, REG_SZ, (const BYTE*)program, (DWORD)strlen(program) + 1);
  RegisterSoundEvents();
  return 1;
}

int InitProductKeys() {
  char version[16];
  snprintf(version, sizeof version, "%i.%i", 7, 2);
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  RegWriteValue(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc", nullptr, version, REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion", nullptr, version, REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion\\AppPaths", nullptr, program,
                REG_SZ);
  // A value the user already has wins. Otherwise the machine's value is copied, and if neither
  // exists nothing is written. GetPcmPath reads the user's key only, so a machine-wide PcmPath
  // reaches it through this copy.
  for (const char* name : {"PcmPath", "JreHome"}) {
    char value[2048];
    if (RegReadValue(HKEY_CURRENT_USER, kFormdeckKey, name, value, sizeof value)) continue;
    if (RegReadValue(HKEY_LOCAL_MACHINE, kFormdeckKey, name, value, sizeof value))
      RegWriteValue(HKEY_CURRENT_USER, kFormdeckKey, name, value, REG_SZ);
  }
  return 1;
}

// The path is both input and output. A file found as given returns 1 with the path unchanged; one
// found through the channel directory replaces it. On 0 the path is left as it was.
int FindExistingFile(char* path, int size) {
  if (!path || !path[0] || size <= 0) return 0;
  if (Exists(path)) return 1;
  // A path with a drive letter is complete, so the channel directory cannot help to find it.
  if (path[1] == ':') return 0;
  char directory[256];
  if (!QueryChannelDirectory(directory, sizeof directory) || !directory[0]) return 0;
  std::string base = directory;
  if (base.back() != '\\' && base.back() != '/') base += '\\';

  std::string found;
  const char* lastSeparator = nullptr;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') lastSeparator = c;
  if (path[0] == '\\' || path[0] == '/') {
    // The leading separator is dropped because base already ends in one: "\sub\a.chn" is looked
    // for as base plus "sub\a.chn".
    std::string full = base + (path + 1);
    if (Exists(full.c_str())) found = full;
  } else if (lastSeparator) {
    std::string dirPart(path, lastSeparator - path);
    bool onlySeparators = dirPart.find_first_not_of("\\/") == std::string::npos;
    if (onlySeparators) {
      char name[MAX_PATH];
      lstrcpynA(name, lastSeparator + 1, sizeof name);
      if (name[0] && FindFileInTree(directory, name, 0)) found = name;
    } else {
      // A path with a directory part, such as "sub\a.chn", is tried at that one place below the
      // channel directory, without a search through the tree.
      std::string full = base + path;
      if (Exists(full.c_str())) found = full;
    }
  } else {
    char name[MAX_PATH];
    // A bare name is searched for in the whole tree. The search works on a copy, so the caller's
    // buffer, which may be smaller than MAX_PATH, is not touched before the size check.
    lstrcpynA(name, path, sizeof name);
    if (FindFileInTree(directory, name, 0)) found = name;
  }
  if (found.empty()) return 0;
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(found.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA gives 0 on failure and the needed size when the buffer is too small; the path
  // found before is then kept.
  if (length && length < sizeof full) found = full;
  // The NUL needs room too: a path of 20 characters takes a size of at least 21.
  if ((int)found.size() + 1 > size) return 0;
  memcpy(path, found.c_str(), found.size() + 1);
  return 1;
}

// The buffer must hold at least 260 bytes, the size passed to the registry read. The result is the
// first character of the path, so 0 means that no path is set.
char GetPcmPath(char* buffer) {
  buffer[0] = 0;
  if (!RegReadValue(HKEY_CURRENT_USER, kFormdeckKey, "PcmPath", buffer, 260)) buffer[0] = 0;
  // Asking for the path also creates its directory.
  if (buffer[0]) CreateDirectoryPath(buffer);
  return buffer[0];
}
