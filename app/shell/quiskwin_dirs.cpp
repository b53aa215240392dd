// The frame's file types: the directory and extension each dialog starts
// with, the ones used last, and file names made full in them.
#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "filetypes.h"
#include "pathutil.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"

namespace {

// 0, 1 or 2 for the types with a last used directory and extension.
int SlotOfType(int type) {
  switch (type) {
    case QV_FT_COMMAND: return 0;
    case QV_FT_TRANSMIT: return 1;
    case QV_FT_LOG: return 2;
  }
  return -1;
}

// Both arrays are indexed by the slot from SlotOfType, so their order must match its cases. The
// same bits are tested in dirRemember and in typeRemember.
const int kSlotBits[3] = {1, 0x10, 0x20};
const int kSlotDirKinds[3] = {1, 2, 3};

// An unset directory comes back as an empty string, because the buffer is cleared before the call.
std::string DirSetting(int kind) {
  char text[MAX_PATH];
  text[0] = 0;
  GetDirSetting(text, kind);
  return text;
}

}  // namespace

// Types without a slot give an empty string and not null, so callers may read the first character
// without a test.
const char* TQuiskWin::LastUsedDir(int type) const {
  switch (SlotOfType(type)) {
    case 0: return lastCmdDir;
    case 1: return lastTransmitDir;
    case 2: return lastLogDir;
  }
  return "";
}

// Fills out, which must hold 256 bytes. The sources are tried in order: the last used directory if
// its remember bit is set, the setting for the type, then GetDefaultDir when the result is still
// empty. The return value is 1 in every case.
int TQuiskWin::GetDefaultDirectory(int type, char* out) {
  std::string directory;
  int slot = SlotOfType(type);
  if (slot >= 0) {
    // A set bit is not enough: before the first use the last directory is empty and the setting
    // applies.
    if ((dirRemember & kSlotBits[slot]) && LastUsedDir(type)[0]) directory = LastUsedDir(type);
    else directory = DirSetting(kSlotDirKinds[slot]);
  } else if (type == QV_FT_CHANNEL) {
    directory = channelDir;
  } else if (type >= QV_FT_MACRO && type <= QV_FT_SCHEDULER) {
    // Indexed by distance from QV_FT_MACRO, so the types up to QV_FT_SCHEDULER must stay four
    // consecutive values in this order.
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

// Returns the first character of the result, so the caller can use it as a test for an empty
// directory.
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

// Works in place and leaves name untouched on failure. A backslash or colon marks a name that
// brings its own location; other names are joined to the type's default directory.
int TQuiskWin::ExpandFilePath(int type, char* name, int size) {
  char result[260];
  if (strchr(name, '\\') || strchr(name, ':')) {
    if (!FileExpand(result, sizeof result, name, nullptr)) return 0;
  } else {
    char directory[256];
    GetDefaultDirectory(type, directory);
    if (!DirPlusFile(result, sizeof result, directory, name)) return 0;
  }
  // The terminator counts: a result of 259 characters needs a size of 260.
  if ((int)strlen(result) + 1 > size) return 0;
  strcpy(name, result);
  return 1;
}

char* TQuiskWin::MakeFilePath(char* out, const char* name, int type) {
  if (!name || strlen(name) >= 260) return nullptr;
  strcpy(out, name);
  return ExpandFilePath(type, out, 260) ? out : nullptr;
}

// The returned pointer belongs to currentExt and holds until that slot's extension changes. Types
// without a slot give null.
const char* TQuiskWin::GetDefaultExtension(int type) {
  int slot = SlotOfType(type);
  if (slot < 0) return nullptr;
  if (typeRemember & kSlotBits[slot]) return currentExt[slot].c_str();
  int length = 0;
  char* list = GetFileDialogFilter(type);
  std::string extension;
  if (list && list[0]) {
    // The patterns follow the first string's terminator. From "*.cmd;*.txt" the first pattern is
    // "*.cmd", and dropping its star leaves ".cmd". A pattern of "*.*" leaves ".*", which still
    // has a star and so gives way to the built-in extension.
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
    // If the joined text does not fit, out keeps the plain directory.
    if (DirPlusFile(joined, sizeof joined, out, file.c_str())) strcpy(out, joined);
  }
  return out;
}

// For "C:\work\a.cmd" the directory becomes "C:\work" and, with the type's remember bit set, the
// extension becomes ".cmd". A name without a dot stores an empty extension.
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
