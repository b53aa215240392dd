// File types of the file dialogs, their directories and extensions.
#include "filetypes.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "msgdlg.h"
#include "pathutil.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"


const char QvFilterListA[] =
    "Command files (*.cmd)\0*.cmd\0Macro source files (*.mac)\0*.mac\0Message files (*.msg)\0*.msg\0"
    "Text files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";
const char QvFilterListB[] = "Setting files (*.xml)\0*.xml\0Any file (*.*)\0*.*\0";
const char QvFilterListC[] = "Log files (*.log)\0*.log\0Text files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";

namespace {

const char kCommand[] = "Command files (*.cmd)\0*.cmd\0Any file (*.*)\0*.*\0";
const char kChannel[] = "Channel files (*.chn)\0*.chn\0Any file (*.*)\0*.*\0";
const char kMacro[] = "Macro files (*.qvm)\0*.qvm\0Any file (*.*)\0*.*\0";
const char kMessage[] = "Message files (*.msg)\0*.msg\0Text files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";
const char kAny[] = "Any file (*.*)\0*.*\0";
const char kScheduler[] = "Scheduler files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";
const char kSettingFiles[] =
    "Setting files (*.dsk, *.xml)\0*.xml;*.dsk\0Desktop file (Changed in runtime) (*.dsk)\0*.dsk\0"
    "XML files (Extended settings) (*.xml)\0*.xml\0Any file (*.*)\0*.*\0";
const char kSystem[] = "System files (*.sys)\0*.sys\0Any file (*.*)\0*.*\0";
const char kDesktop[] =
    "Desktop file (Changed in runtime) (*.dsk)\0*.dsk\0XML files (Extended settings) (*.xml)\0*.xml\0";

// The user kind and default list of types 1, 3, 5 and 6.
int UserKindOfType(int type) {
  switch (type) {
    case QV_FT_COMMAND: return QV_FILTER_COMMAND;
    case QV_FT_SETTINGS_XML: return QV_FILTER_XML;
    case QV_FT_TRANSMIT: return QV_FILTER_TRANSMIT;
    case QV_FT_LOG: return QV_FILTER_LOG;
  }
  return 0;
}

char* CopyList(const char* list, int length) {
  char* copy = new char[length];
  memcpy(copy, list, length);
  return copy;
}

// 0, 1 or 2 for the types with a last used directory and extension.
int SlotOfType(int type) {
  switch (type) {
    case QV_FT_COMMAND: return 0;
    case QV_FT_TRANSMIT: return 1;
    case QV_FT_LOG: return 2;
  }
  return -1;
}

const int kSlotBits[3] = {1, 0x10, 0x20};
const int kSlotDirKinds[3] = {1, 2, 3};

std::string DirSetting(int kind) {
  char text[MAX_PATH];
  text[0] = 0;
  GetDirSetting(text, kind);
  return text;
}

int AskCreate(HWND window, const char* text) {
  return MessageBoxA(window, text, "Tellarc - Error", MB_ICONQUESTION | MB_YESNO);
}
void Tell(HWND window, int helpContext, const char* text) {
  ShowMsgDlg("COMMERRDLG", window, helpContext, "Tellarc - Error", 0, "%s", text);
}

}  // namespace

int (*ValidateDirAsk)(HWND window, const char* text) = AskCreate;
void (*ValidateDirTell)(HWND window, int helpContext, const char* text) = Tell;

const char* DefaultFilterListOfKind(int kind) {
  switch (kind) {
    case QV_FILTER_COMMAND:
    case QV_FILTER_TRANSMIT: return QvFilterListA;
    case QV_FILTER_LOG: return QvFilterListC;
    case QV_FILTER_XML: return QvFilterListB;
  }
  return nullptr;
}

int FilterListLength(const char* list) {
  if (!list) return 0;
  const char* p = list;
  // Pairs until an empty text.
  while (*p) p += strlen(p) + 1;
  return (int)(p - list) + 1;
}

const char* GetFileTypeFilter(int type) {
  switch (type) {
    case QV_FT_COMMAND: return kCommand;
    case QV_FT_CHANNEL: return kChannel;
    case QV_FT_MACRO: return kMacro;
    case QV_FT_MESSAGE: return kMessage;
    case QV_FT_ANY: return kAny;
    case QV_FT_SCHEDULER: return kScheduler;
    case QV_FT_SETTING_FILES: return kSettingFiles;
    case QV_FT_SYSTEM: return kSystem;
    case QV_FT_DESKTOP: return kDesktop;
  }
  return nullptr;
}

char* GetFileDialogFilter(int type) {
  if (int kind = UserKindOfType(type)) {
    int length = 0;
    return GetFilterList(kind, &length, DefaultFilterListOfKind(kind));
  }
  const char* fixed = GetFileTypeFilter(type);
  return fixed ? CopyList(fixed, FilterListLength(fixed)) : nullptr;
}

char* GetFilterList(int kind, int* length, const char* defaultList) {
  unsigned size = GetFileFilter(nullptr, kind);
  if (size > 1) {
    // A stored list without its final NULs still ends as a list.
    char* list = new char[size + 2];
    if (GetFileFilter(list, kind) == size) {
      list[size] = list[size + 1] = 0;
      *length = FilterListLength(list);
      return list;
    }
    delete[] list;
  }
  if (!defaultList) {
    *length = 0;
    return nullptr;
  }
  *length = FilterListLength(defaultList);
  return CopyList(defaultList, *length);
}

int SetFilterList(int kind, const char* list, int size) { return SetFileFilter(list, kind, (unsigned)size); }

std::string ExpandLeadingEnvVar(const char* text) {
  std::string result = text ? text : "";
  if (result.size() < 2 || result[0] != '%') return result;
  size_t close = result.find('%', 1);
  if (close == std::string::npos) return result;
  std::string name = result.substr(1, close - 1);
  char value[MAX_PATH];
  DWORD got = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
  if (!got || got >= sizeof value) return result;
  std::string expanded = value;
  std::string rest = result.substr(close + 1);
  if (expanded.size() + rest.size() < 256) expanded += rest;
  return expanded;
}

int AppPathKindOfDirKind(int kind) {
  switch (kind) {
    case 1: return QV_DIR_CMDFILES;
    case 2: return QV_DIR_TRANSMIT;
    case 3: return QV_DIR_LOGFILES;
    case 5: return QV_DIR_MACRO;
    case 6: return QV_DIR_MESSAGE;
    case 7: return QV_DIR_XMODEM;
    case 9: return QV_DIR_SCHEDULER;
  }
  return 0;
}

int SetDirectoryOfKind(const char* directory, int kind, int writeRegistry) {
  if (!SetDirSetting(directory, kind)) return 0;
  int appKind = AppPathKindOfDirKind(kind);
  if (writeRegistry && appKind) WriteAppPath(appKind, directory, 0);
  return 1;
}

int EnsureDefaultDirectory(const char* directory, int kind) {
  if (!directory || !directory[0]) return 0;
  if (!DirExists(directory)) {
    int made = SHCreateDirectoryExA(nullptr, directory, nullptr);
    return made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS;
  }
  if (kind) SetDirectoryOfKind(directory, kind, 0);
  return 1;
}

int ValidateDirectory(const char* label, HWND window, const char* text) {
  if (!text || !text[0]) return 1;
  char expanded[256];
  DWORD got = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
  char message[800];
  if (!got || got > sizeof expanded) {
    snprintf(message, sizeof message, "'%s'\nis not a valid directory name", text);
    ValidateDirTell(window, 0, message);
    return 0;
  }
  if (strchr(expanded, '%')) {
    snprintf(message, sizeof message, "Failed to expand environment variable in %s directory name", label);
    ValidateDirTell(window, 0, message);
    return 0;
  }
  if (DirExists(expanded)) return 1;
  snprintf(message, sizeof message, "The %s directory\n'%s'\ndoes not exist.\nDo you want to create it?", label,
           expanded);
  if (ValidateDirAsk(window, message) != IDYES) return 0;
  int made = SHCreateDirectoryExA(window, expanded, nullptr);
  if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS || DirExists(expanded)) return 1;
  char reason[300] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)made, 0, reason,
                 sizeof reason, nullptr);
  snprintf(message, sizeof message, "The directory could not be created.\n%s", reason);
  ValidateDirTell(window, 3926, message);
  return 0;
}

// ------------------------------------------------------------ the frame

const char* TQuiskWin::LastUsedDir(int type) const {
  switch (SlotOfType(type)) {
    case 0: return lastCmdDir;
    case 1: return lastTransmitDir;
    case 2: return lastLogDir;
  }
  return "";
}

int TQuiskWin::GetDefaultDirectory(int type, char* out) {
  std::string directory;
  int slot = SlotOfType(type);
  if (slot >= 0) {
    if ((dirRemember & kSlotBits[slot]) && LastUsedDir(type)[0]) directory = LastUsedDir(type);
    else directory = DirSetting(kSlotDirKinds[slot]);
  } else if (type == QV_FT_CHANNEL) {
    directory = channelDir;
  } else if (type >= QV_FT_MACRO && type <= QV_FT_SCHEDULER) {
    static const int kinds[] = {5, 6, 7, 9};
    directory = DirSetting(kinds[type - QV_FT_MACRO]);
  }
  if (directory.empty()) {
    char fallback[MAX_PATH] = "";
    GetDefaultDir(fallback, sizeof fallback);
    directory = fallback;
  }
  directory = ExpandLeadingEnvVar(directory.c_str());
  if (!DirPlusFile(out, 256, directory.c_str(), nullptr)) {
    strncpy(out, directory.c_str(), 255);
    out[255] = 0;
  }
  return 1;
}

char TQuiskWin::GetCmdFileDir(const char* given, char* out) {
  if (KeepsCmdFileDir() && given && given[0]) {
    strncpy(out, given, 255);
    out[255] = 0;
  } else {
    GetDefaultDirectory(QV_FT_COMMAND, out);
  }
  size_t n = strlen(out);
  if (n && out[n - 1] == '\\') out[n - 1] = 0;
  return out[0];
}

int TQuiskWin::ExpandFilePath(int type, char* name, int size) {
  char result[260];
  if (strchr(name, '\\') || strchr(name, ':')) {
    if (!FileExpand(result, sizeof result, name, nullptr)) return 0;
  } else {
    char directory[256];
    GetDefaultDirectory(type, directory);
    if (!DirPlusFile(result, sizeof result, directory, name)) return 0;
  }
  if ((int)strlen(result) + 1 > size) return 0;
  strcpy(name, result);
  return 1;
}

char* TQuiskWin::MakeFilePath(char* out, const char* name, int type) {
  if (!name || strlen(name) >= 260) return nullptr;
  strcpy(out, name);
  return ExpandFilePath(type, out, 260) ? out : nullptr;
}

const char* TQuiskWin::GetDefaultExtension(int type) {
  int slot = SlotOfType(type);
  if (slot < 0) return nullptr;
  if (typeRemember & kSlotBits[slot]) return currentExt[slot].c_str();
  int length = 0;
  char* list = GetFileDialogFilter(type);
  std::string extension;
  if (list && list[0]) {
    const char* patterns = list + strlen(list) + 1;
    std::string first(patterns, strcspn(patterns, ";"));
    extension = first.empty() ? std::string() : first.substr(1);
  }
  delete[] list;
  (void)length;
  if (extension.empty() || extension.find('*') != std::string::npos) extension = type == QV_FT_LOG ? ".log" : ".cmd";
  currentExt[slot] = extension;
  return currentExt[slot].c_str();
}

char* TQuiskWin::GetDefaultFileSpec(int type, char* out) {
  if (!GetDefaultDirectory(type, out)) out[0] = 0;
  const char* extension = GetDefaultExtension(type);
  if (extension) {
    std::string file = std::string(extension[0] == '.' ? "*" : "") + extension;
    char joined[256];
    if (DirPlusFile(joined, sizeof joined, out, file.c_str())) strcpy(out, joined);
  }
  return out;
}

void TQuiskWin::SetDirectoryFromPath(int type, const char* path) {
  int slot = SlotOfType(type);
  if (slot < 0 || !path) return;
  char* last = slot == 0 ? lastCmdDir : slot == 1 ? lastTransmitDir : lastLogDir;
  std::string text = path;
  size_t cut = text.find_last_of("\\");
  std::string directory = cut == std::string::npos ? text : text.substr(0, cut);
  strncpy(last, directory.c_str(), 255);
  last[255] = 0;
  if ((typeRemember & kSlotBits[slot]) && path[0]) {
    const char* name = cut == std::string::npos ? path : path + cut + 1;
    const char* dot = strrchr(name, '.');
    currentExt[slot] = dot ? dot : "";
  }
}

void TQuiskWin::GetLogDirPath(char* out) {
  std::string directory = DirSetting(3);
  if (directory.empty()) directory = ExpandLeadingEnvVar(DirSetting(1).c_str());
  if (directory.empty()) {
    char fallback[MAX_PATH] = "";
    GetLogFilesDir(fallback, sizeof fallback);
    directory = fallback;
  }
  if (!DirPlusFile(out, 256, directory.c_str(), nullptr)) {
    strncpy(out, directory.c_str(), 255);
    out[255] = 0;
  }
}

// ------------------------------------------------------ filter dialog items

std::vector<std::string> FilterItemsOfList(const char* list) {
  std::vector<std::string> items;
  for (const char* p = list; p && *p;) {
    std::string description = p;
    p += description.size() + 1;
    std::string pattern = p;
    items.push_back(pattern + "\t" + description);
    if (pattern.empty()) break;
    p += pattern.size() + 1;
  }
  return items;
}

std::string FilterItemText(const std::string& pattern, const std::string& description) {
  return pattern.substr(0, 12) + "\t" + description.substr(0, 31);
}

int IsValidFilterItem(const std::string& item) {
  size_t tab = item.find('\t');
  return !item.empty() && item[0] != '\t' && tab != std::string::npos && tab + 1 < item.size();
}

std::string FilterListOfItems(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) {
    if (!IsValidFilterItem(item)) continue;
    size_t tab = item.find('\t');
    list += item.substr(tab + 1) + '\0' + item.substr(0, tab) + '\0';
  }
  if (list.empty()) list = std::string("Any file (*.*)\0*.*\0", 19);
  list += '\0';
  return list;
}

int StoreFilterItems(int kind, const std::vector<std::string>& items) {
  std::string list = FilterListOfItems(items);
  return SetFilterList(kind, list.data(), (int)list.size());
}
