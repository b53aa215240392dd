// The channel directory and the module's other places, the registry
// settings below the kit key, the directory server lists and the test for
// distinguished names.
#include "ncdirs.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keptfolders.h"
#include "lockguard.h"
#include "modpath.h"
#include "ncint.h"
#include "pathutil.h"
#include "regutil.h"
#include "textutil.h"

namespace {

const char* const kChnFilesKey = ORVEL_KIT_KEY "\\ChnFiles";
const char* const kUserTagKey = ORVEL_KIT_KEY "\\UserTag";
const char* const kNetworkKey = ORVEL_KIT_KEY "\\Network";
const char* const kServerKey = ORVEL_KIT_KEY "\\Network\\Server";
const char* const kPortKey = ORVEL_KIT_KEY "\\Network\\Port";
const char* const kSearchBaseKey = ORVEL_KIT_KEY "\\Network\\SearchBase";

// Registry texts of the server lists are read through buffers of this size.
const int kLdapText = 2048;

bool DirectoryExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Copies text into a caller's buffer of size bytes; nothing when it does not fit.
bool CopyFitting(char* buffer, unsigned size, const char* text) {
  size_t length = strlen(text);
  if (!buffer || length >= size) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

HKEY RootFor(int root) { return root == 2 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

void NumberedName(char* name, int number) { sprintf(name, "%s%d", "Value", number); }

// The merged server list of the last rebuild: "LOCAL" or "GLOBAL", server,
// port and search base separated by tabs.
CRITICAL_SECTION* LdapListLock() {
  static CRITICAL_SECTION lock;
  static LONG state = 0;
  if (InterlockedCompareExchange(&state, 1, 0) == 0) {
    InitializeCriticalSection(&lock);
    InterlockedExchange(&state, 2);
  }
  while (state != 2) Sleep(0);
  return &lock;
}
std::vector<std::string> ldapList;

void AppendEntries(HKEY root, const char* kind) {
  std::vector<char> server(kLdapText), port(kLdapText), searchBase(kLdapText);
  for (int n = 0;; ++n) {
    unsigned size = kLdapText;
    if (!NCGetLdapConfigEx(root, server.data(), port.data(), searchBase.data(), &size, n)) break;
    ldapList.push_back(std::string(kind) + "\t" + server.data() + "\t" + port.data() + "\t" + searchBase.data());
  }
}

// A token of a distinguished name: a double-quoted text or a run of
// characters other than "=", ",", blanks and line ends.
bool SkipDnToken(const char*& p) {
  if (*p == '"') {
    const char* close = strchr(p + 1, '"');
    if (!close) return false;
    p = close + 1;
    return true;
  }
  const char* start = p;
  while (*p && !strchr("=, \t\r\n", *p)) ++p;
  return p > start;
}

void SkipDnBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

bool IsVorpaIdentifier(const char* text) {
  static const char prefix[] = "VORPA:";
  if (strncmp(text, prefix, sizeof prefix - 1)) return false;
  const char* rest = text + sizeof prefix - 1;
  return *rest && strchr(rest, ';');
}

}  // namespace

bool NCIsDistinguished(const char* text) {
  if (!text || !*text) return false;
  if (IsVorpaIdentifier(text)) return true;
  // A drive path such as C:\x is never a name.
  if (strlen(text) >= 3 && text[2] == '\\') return false;
  const char* p = text;
  for (;;) {
    SkipDnBlanks(p);
    if (!SkipDnToken(p)) return false;
    SkipDnBlanks(p);
    if (*p++ != '=') return false;
    SkipDnBlanks(p);
    if (!SkipDnToken(p)) return false;
    SkipDnBlanks(p);
    if (!*p) return true;
    if (*p++ != ',') return false;
  }
}

bool NCChannelDirectory(char* buffer, unsigned size) {
  if (!buffer || !size) return false;
  buffer[0] = 0;
  std::vector<char> value(kLdapText, 0);
  if (!RegReadValue(HKEY_CURRENT_USER, kChnFilesKey, 0, value.data(), (int)value.size()) || !value[0])
    RegReadValue(HKEY_LOCAL_MACHINE, kChnFilesKey, 0, value.data(), (int)value.size());

  char directory[MAX_PATH];
  if (!value[0]) {
    // Without a default there is no channel directory: an empty path would
    // send the callers' files to the drive's root.
    if (!NCGetDefaultChannelDirectory(directory, 0)) return false;
    CreateDirectoryPath(directory);
  } else {
    char expanded[MAX_PATH];
    DWORD need = ExpandEnvironmentStringsA(value.data(), expanded, sizeof expanded);
    const char* chosen = need && need <= MAX_PATH ? expanded : value.data();
    if (strlen(chosen) >= sizeof directory) return false;
    strcpy(directory, chosen);
    if (!DirectoryExists(directory)) CreateDirectoryPath(directory);
  }
  if (!CopyFitting(buffer, size, directory)) return false;
  return DirectoryExists(directory);
}

bool NCMultipleInstancesAllowed() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ORVEL_KIT_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, type = 0, bytes = sizeof value;
  LONG rc = RegQueryValueExA(key, "MultipleChannelInstances", 0, &type, (BYTE*)&value, &bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

bool NCLdapIsPrimarySource() {
  char source[40] = "";
  DWORD got = GetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", source, sizeof source);
  if (!got || got >= sizeof source) {
    source[0] = 0;
    RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY, "LdapPrimarySource", source, sizeof source);
  }
  return !_stricmp(source, "ldap");
}

bool NCUserTagFileName(const char* stem, char* path, unsigned size, int* created) {
  if (created) *created = 0;
  if (!stem || !path || !size) return false;
  path[0] = 0;
  char directory[MAX_PATH];
  if (!NCChannelDirectory(directory, sizeof directory)) return false;

  char tag[11] = "";
  std::string file;
  if (RegReadValue(HKEY_CURRENT_USER, kUserTagKey, 0, tag, sizeof tag) && tag[0]) {
    file = std::string(directory) + "\\" + stem + tag + ".cnf";
  } else {
    // The first tag without a state file in this directory is free.
    for (unsigned n = 0;; ++n) {
      sprintf(tag, "%u", n);
      file = std::string(directory) + "\\" + stem + tag + ".cnf";
      if (!FileExists(file.c_str())) break;
    }
    RegWriteValue(HKEY_CURRENT_USER, kUserTagKey, 0, tag, REG_SZ);
    if (created) *created = 1;
  }
  return CopyFitting(path, size, file.c_str());
}

NCAPI int WINAPI NCIsDistinguishedName(const char* text) { return NCIsDistinguished(text) ? 1 : 0; }

namespace {

typedef HRESULT(WINAPI* TGetFolderPath)(HWND, int, HANDLE, DWORD, LPSTR);

// Once found, the library stays loaded: a start asks for folders many times,
// and each load and release of it cost a mapping and its registry look-ups.
// A library or function still missing is looked for again at the next call.
TGetFolderPath FolderLookup() {
  static void* found = nullptr;
  if (void* known = InterlockedCompareExchangePointer(&found, nullptr, nullptr)) return (TGetFolderPath)known;
  HMODULE library = LoadLibraryA("SHFolder.dll");
  if (!library) return nullptr;
  void* lookup = (void*)GetProcAddress(library, "SHGetFolderPathA");
  // The thread that lost the race drops its own reference only.
  if (!lookup || InterlockedCompareExchangePointer(&found, lookup, nullptr)) FreeLibrary(library);
  return (TGetFolderPath)lookup;
}

}  // namespace

NCAPI int WINAPI NCGetFolderPath(int folder, HANDLE token, unsigned flags, char* path) {
  if (!path) return 0;
  // Another user's folders (a token) are asked for each time.
  if (!token && FindKeptFolder(folder, flags, path)) return 1;
  TGetFolderPath lookup = FolderLookup();
  if (!lookup || !SUCCEEDED(lookup(0, folder, token, flags, path))) return 0;
  if (!token) KeepFolder(folder, flags, path);
  return 1;
}

NCAPI int WINAPI NCGetDefaultChannelDirectory(char* buffer, unsigned* size) {
  if (!buffer) return 0;
  // The buffer is taken to hold a path; a size given is respected as well.
  unsigned capacity = size && *size && *size < MAX_PATH ? *size : MAX_PATH;
  char documents[MAX_PATH];
  if (!NCGetFolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, 0, 0, documents)) return 0;
  std::string directory = std::string(documents) + "\\Tellarc\\ChnFiles";
  return CopyFitting(buffer, capacity, directory.c_str()) ? 1 : 0;
}

NCAPI int WINAPI NCGetChannelDirectory(char* buffer, unsigned* size) {
  if (!buffer || !size) return 0;
  return NCChannelDirectory(buffer, *size) ? 1 : 0;
}

NCAPI int WINAPI NCSetChannelDirectory(char* path, int machine) {
  if (!path) return 0;
  if (!machine) return RegWriteValue(HKEY_CURRENT_USER, kChnFilesKey, 0, path, REG_SZ);

  char stored[MAX_PATH];
  if (strlen(path) >= sizeof stored) return 0;
  strcpy(stored, path);
  UnexpandPathVariables(stored);
  // The caller's buffer may be no longer than its text: a rewrite that grew
  // is stored but not copied back.
  if (strlen(stored) <= strlen(path)) strcpy(path, stored);
  int result = RegWriteValue(HKEY_LOCAL_MACHINE, kChnFilesKey, 0, stored, REG_SZ);
  RegDeleteKeyPath(HKEY_CURRENT_USER, kChnFilesKey);
  return result;
}

NCAPI int WINAPI NCGetOrvelDirectory(char* buffer, unsigned* size) {
  if (!buffer || !size || !*size) return 0;
  std::string folder = ThisModuleFolder();
  if (folder.empty()) return 0;
  folder.pop_back();  // without the closing backslash
  return CopyFitting(buffer, *size, folder.c_str()) ? 1 : 0;
}

NCAPI int WINAPI NCGetLdapConfigEx(HKEY root, char* server, char* port, char* searchBase, unsigned* size,
                                   int number) {
  if (!size) return 0;
  char name[32];
  NumberedName(name, number);
  std::vector<char> texts[3];
  const char* const keys[3] = {kServerKey, kPortKey, kSearchBaseKey};
  unsigned longest = 0;
  for (int i = 0; i < 3; ++i) {
    texts[i].assign(kLdapText, 0);
    RegReadValue(root, keys[i], name, texts[i].data(), kLdapText);
    unsigned length = (unsigned)strlen(texts[i].data());
    if (length > longest) longest = length;
  }
  if (*size == 0) {
    *size = longest;
    return 1;
  }
  bool fits = *size > longest;
  *size = longest;
  if (!fits || !server || !port || !searchBase) return 0;
  strcpy(server, texts[0].data());
  strcpy(port, texts[1].data());
  strcpy(searchBase, texts[2].data());
  return server[0] ? 1 : 0;
}

NCAPI int WINAPI NCGetLdapConfig(int* kind, char* server, char* port, char* searchBase, unsigned* size,
                                 int index) {
  if (kind) *kind = 0;
  if (!size) return 0;
  TLockGuard hold(LdapListLock());
  if (index == 0) {
    ldapList.clear();
    AppendEntries(HKEY_CURRENT_USER, "LOCAL");
    AppendEntries(HKEY_LOCAL_MACHINE, "GLOBAL");
  }
  int result = 0;
  if (index < 0 || (size_t)index >= ldapList.size()) {
    *size = 0;
  } else if (index == 0 && *size == 0) {
    unsigned longest = 0;
    for (const std::string& entry : ldapList)
      if (entry.size() > longest) longest = (unsigned)entry.size();
    *size = longest;
  } else {
    const std::string& entry = ldapList[index];
    // Split at every tab: an empty port or search base is a field too.
    std::string parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      size_t tab = i < 3 ? entry.find('\t', start) : std::string::npos;
      parts[i] = entry.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      start = tab == std::string::npos ? entry.size() : tab + 1;
    }
    bool fits = parts[1].size() < *size && parts[2].size() < *size && parts[3].size() < *size;
    if (!fits || !server || !port || !searchBase) {
      *size = (unsigned)entry.size();
    } else {
      strcpy(server, parts[1].c_str());
      strcpy(port, parts[2].c_str());
      strcpy(searchBase, parts[3].c_str());
      if (kind) *kind = parts[0] == "GLOBAL" ? 2 : 1;
      result = server[0] ? 1 : 0;
    }
  }
  return result;
}

NCAPI int WINAPI NCAddLdapConfig(int root, const char* server, const char* port, const char* searchBase) {
  if (!server || !*server) return 0;
  HKEY key = RootFor(root);
  char name[32];
  std::vector<char> probe(kLdapText);
  int n = 0;
  for (;; ++n) {
    NumberedName(name, n);
    if (!RegReadValue(key, kServerKey, name, probe.data(), kLdapText)) break;
  }
  // A server that could not be stored is not reported as added.
  if (!RegWriteValue(key, kServerKey, name, server, REG_SZ)) return 0;
  RegWriteValue(key, kPortKey, name, port ? port : "", REG_SZ);
  RegWriteValue(key, kSearchBaseKey, name, searchBase ? searchBase : "", REG_SZ);
  return 1;
}

NCAPI int WINAPI NCClearLdapConfig(int root) {
  HKEY key = RootFor(root);
  RegDeleteKeyPath(key, kServerKey);
  RegDeleteKeyPath(key, kSearchBaseKey);
  RegDeleteKeyPath(key, kPortKey);
  RegDeleteKeyPath(key, kNetworkKey);
  return 1;
}
