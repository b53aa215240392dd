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
#include "regset.h"


// Supplies the NUL-separated filter lists that file dialogs offer, and checks, expands and stores
// directory settings. A file type either maps to a user-editable kind, whose stored list goes
// before its default, or has one of the constant lists below. GetFileDialogFilter covers both
// cases and hands out a new[] copy, so its caller frees the result with delete[]. For editing,
// FilterItemsOfList splits a list into tabbed items, and StoreFilterItems joins the valid ones
// again and saves them. The directory functions share no state with the lists.
const char QvFilterListA[] =
    "Command files (*.cmd)\0*.cmd\0Macro source files (*.mac)\0*.mac\0Message files (*.msg)\0*.msg\0"
    "Text files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";
const char QvFilterListB[] = "Setting files (*.xml)\0*.xml\0Any file (*.*)\0*.*\0";
const char QvFilterListC[] = "Log files (*.log)\0*.log\0Text files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0";

namespace {

// The literals end in one written NUL, and the compiler's own terminator adds the second one that
// closes the list. Dropping the last \0 would leave a list without its end mark.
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
  // The two numberings differ: type 3 gives kind 4, type 5 gives kind 3 and type 6 gives kind 2.
  // Kinds start at 1, so 0 can mean that the type has no user list.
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
  // The list holds NULs between its texts, so it is copied by length; a string copy would stop
  // after the first description.
  memcpy(copy, list, length);
  return copy;
}

// The user answers in a question box and the error dialog.
class TUserDirQuestions : public TDirQuestions {
 public:
  int AskCreate(HWND window, const char* text) override {
    return MessageBoxA(window, text, "Tellarc - Error", MB_ICONQUESTION | MB_YESNO);
  }
  void Tell(HWND window, int helpContext, const char* text) override {
    // The text is passed as an argument to "%s" because it can quote a directory name with a '%'
    // in it, which must not be read as a format.
    ShowMsgDlg("COMMERRDLG", window, helpContext, "Tellarc - Error", 0, "%s", text);
  }
};

}  // namespace

TDirQuestions& UserDirQuestions() {
  // Built on the first call and kept until the program ends, so the reference stays valid as
  // ValidateDirectory's default argument.
  static TUserDirQuestions user;
  return user;
}

const char* DefaultFilterListOfKind(int kind) {
  switch (kind) {
    case QV_FILTER_COMMAND:
    case QV_FILTER_TRANSMIT: return QvFilterListA;
    case QV_FILTER_LOG: return QvFilterListC;
    case QV_FILTER_XML: return QvFilterListB;
  }
  return nullptr;
}

// Walks from text to text until it meets an empty one. "Any file (*.*)\0*.*\0" gives 15 + 4 = 19
// bytes, and the final NUL makes 20. An empty list has length 1, a null one 0.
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
  // A user-editable type never reaches the fixed lists: GetFilterList falls back to the default of
  // its kind.
  if (int kind = UserKindOfType(type)) {
    int length = 0;
    return GetFilterList(kind, &length, DefaultFilterListOfKind(kind));
  }
  const char* fixed = GetFileTypeFilter(type);
  return fixed ? CopyList(fixed, FilterListLength(fixed)) : nullptr;
}

// Asks for the stored size first, then reads into a buffer of that size. No stored list, or one of
// a single byte, leads to a copy of the default. The length is set on all paths, to 0 together
// with a null result.
char* GetFilterList(int kind, int* length, const char* defaultList) {
  unsigned size = GetFileFilter(nullptr, kind);
  if (size > 1) {
    // A stored list without its final NULs still ends as a list.
    char* list = new char[size + 2];
    // A second answer that differs from the first means the buffer does not hold the list as
    // measured, so it is dropped and the default is used.
    if (GetFileFilter(list, kind) == size) {
      // Two NULs close the last text and the list. Stored bytes "a\0b" become "a\0b\0\0", and
      // FilterListLength then gives 5.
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
  // For "%TEMP%\logs" the closing sign is at index 5, the name is the 4 characters before it, and
  // the rest "\logs" starts at index 6. A text without a second '%' comes back unchanged.
  size_t close = result.find('%', 1);
  if (close == std::string::npos) return result;
  std::string name = result.substr(1, close - 1);
  char value[MAX_PATH];
  DWORD got = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
  // GetEnvironmentVariableA returns 0 for a variable that is not set and the needed size when the
  // buffer is too small. Both leave the text as it was.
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
  // The setting comes first: when it is refused, the registry is not touched. Kinds without an
  // application path, such as 4, change the setting only.
  if (!SetDirSetting(directory, kind)) return 0;
  int appKind = AppPathKindOfDirKind(kind);
  if (writeRegistry && appKind) WriteAppPath(appKind, directory, 0);
  return 1;
}

int EnsureDefaultDirectory(const char* directory, int kind) {
  if (!directory || !directory[0]) return 0;
  if (!DirExists(directory)) {
    // With no window the shell shows no messages. It also makes missing parent directories, and a
    // directory that appeared since the check counts as success.
    int made = SHCreateDirectoryExA(nullptr, directory, nullptr);
    return made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS;
  }
  if (kind) SetDirectoryOfKind(directory, kind, 0);
  return 1;
}

// An empty text passes, since it means no directory was given. Otherwise the text is expanded,
// checked and, if the user agrees, created. Questions and errors go through the questions object,
// so a caller can replace the dialogs. The text itself is not changed: the caller still holds the
// unexpanded form.
int ValidateDirectory(const char* label, HWND window, const char* text, TDirQuestions& questions) {
  if (!text || !text[0]) return 1;
  char expanded[256];
  DWORD got = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
  char message[800];
  // The returned count includes the NUL, so 256 still fits the buffer and 257 does not.
  if (!got || got > sizeof expanded) {
    snprintf(message, sizeof message, "'%s'\nis not a valid directory name", text);
    questions.Tell(window, 0, message);
    return 0;
  }
  // Windows leaves an unknown %NAME% in place, so a '%' that remains shows a failed expansion. A
  // directory with a real '%' in its name is refused too.
  if (strchr(expanded, '%')) {
    snprintf(message, sizeof message, "Failed to expand environment variable in %s directory name", label);
    questions.Tell(window, 0, message);
    return 0;
  }
  if (DirExists(expanded)) return 1;
  snprintf(message, sizeof message, "The %s directory\n'%s'\ndoes not exist.\nDo you want to create it?", label,
           expanded);
  if (questions.AskCreate(window, message) != IDYES) return 0;
  int made = SHCreateDirectoryExA(window, expanded, nullptr);
  // The disk has the last word: if the directory is there after all, the error code does not
  // matter.
  if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS || DirExists(expanded)) return 1;
  char reason[300] = "";
  // No insert values are passed, so the system text must be taken with its placeholders unfilled.
  // If there is no text for the code, reason stays empty.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)made, 0, reason,
                 sizeof reason, nullptr);
  snprintf(message, sizeof message, "The directory could not be created.\n%s", reason);
  questions.Tell(window, 3926, message);
  return 0;
}

// ------------------------------------------------------ filter dialog items

std::vector<std::string> FilterItemsOfList(const char* list) {
  std::vector<std::string> items;
  // A list puts the description first and an item puts the pattern first, so the halves change
  // places: "Log files\0*.log\0" gives "*.log<TAB>Log files". A null list gives no items.
  for (const char* p = list; p && *p;) {
    std::string description = p;
    p += description.size() + 1;
    std::string pattern = p;
    items.push_back(pattern + "\t" + description);
    // An empty pattern means p stands on the list's end mark; stepping over it would read past the
    // list.
    if (pattern.empty()) break;
    p += pattern.size() + 1;
  }
  return items;
}

std::string FilterItemText(const std::string& pattern, const std::string& description) {
  // Longer fields are cut without notice.
  return pattern.substr(0, 12) + "\t" + description.substr(0, 31);
}

int IsValidFilterItem(const std::string& item) {
  size_t tab = item.find('\t');
  // Both halves must hold text, because an empty one would write two NULs in a row and end the
  // joined list early.
  return !item.empty() && item[0] != '\t' && tab != std::string::npos && tab + 1 < item.size();
}

std::string FilterListOfItems(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) {
    if (!IsValidFilterItem(item)) continue;
    size_t tab = item.find('\t');
    list += item.substr(tab + 1) + '\0' + item.substr(0, tab) + '\0';
  }
  // The length is given because the constructor would otherwise stop at the first NUL: 14 + 1 + 3
  // + 1 = 19.
  if (list.empty()) list = std::string("Any file (*.*)\0*.*\0", 19);
  list += '\0';
  return list;
}

int StoreFilterItems(int kind, const std::vector<std::string>& items) {
  std::string list = FilterListOfItems(items);
  // The size counts the final NUL that FilterListOfItems appended.
  return SetFilterList(kind, list.data(), (int)list.size());
}
