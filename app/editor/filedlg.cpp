// File dialog by file type, file signatures, drive types, the send cursor
// and the error report of file operations.
#include "filedlg.h"

#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include "apprec.h"
#include "filetypes.h"
#include "pxfiledlg.h"
#include "mdiwin.h"
#include "msgdlg.h"
#include "pxtrace.h"

// Lets the user pick a file to open or save, starting in the saved directory of its file type, and
// turns numeric file errors into messages. ShowFileDialog splits the initial path, gets the filter
// list of the type, runs the common dialog and completes a saved name from the chosen filter.
// ReportFileError takes its wording from FileErrorText and keeps the last code and text in the two
// globals, which a later call with code 0 leaves as they are.
int LastReportedError = 0;
std::string LastReportedText;

namespace {

HWND FrameHandle() { return ProgramFrame ? ProgramFrame->Handle() : GetActiveWindow(); }

// The directory setting a file type starts in; 0 for a type without one.
unsigned DirSettingOfType(int fileType) {
  switch (fileType) {
    case FT_CMDFILE: return 1;
    case FT_TRANSMIT: return 2;
    case FT_LOG: return 3;
    case FT_MACRO: return 5;
    case FT_MESSAGE: return 6;
    case FT_ANY: return 7;
    case FT_SCHEDULER: return 9;
    default: return 0;
  }
}

std::string TypeDirectory(int fileType) {
  char directory[QV_DIR_SETTING_SIZE + 1] = "";
  if (unsigned kind = DirSettingOfType(fileType)) GetDirSetting(directory, kind);
  return directory;
}

}  // namespace

void SplitDialogPath(const char* path, std::string& directory, std::string& name, std::string& pattern) {
  directory.clear();
  name.clear();
  pattern.clear();
  std::string text = path ? path : "";
  size_t cut = text.find_last_of("\\:");
  std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
  if (cut != std::string::npos) directory = text.substr(0, text[cut] == ':' ? cut + 1 : cut);
  // Cutting "C:\x.txt" at its last backslash leaves "C:", which Windows reads as the drive's
  // current directory, so the root's backslash is put back.
  if (!directory.empty() && directory.back() == ':') directory += '\\';
  if (!last.empty() && last[0] == '*')
    pattern = last;
  else
    name = last;
  // Doubled separators leave a trailing backslash: the directory of "C:\logs\\a.log" is first
  // "C:\logs\" and ends as "C:\logs". A backslash right after a colon stays, since it marks the
  // root.
  while (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
    directory.pop_back();
}

std::string AddFilterExtension(const std::string& path, const char* filter, int index) {
  size_t slash = path.find_last_of("\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos || !filter) return path;
  // The filter is a run of string pairs, description then pattern, closed by an empty string. With
  // "Logs", "*.log;*.txt" and index 1, the path "C:\run" becomes "C:\run.log", as only the pattern
  // before the first ';' counts. An index beyond the list returns the path unchanged.
  const char* item = filter;
  for (int i = 1; *item; ++i) {
    const char* pattern = item + strlen(item) + 1;
    if (i == index) {
      std::string first(pattern, strcspn(pattern, ";"));
      size_t dot = first.rfind('.');
      if (dot == std::string::npos || first.find('*', dot) != std::string::npos) return path;
      return path + first.substr(dot);
    }
    item = pattern + strlen(pattern) + 1;
  }
  return path;
}

std::string FilterExtension(int fileType) {
  char* filter = GetFileDialogFilter(fileType);
  // The name "x" is only a carrier: it becomes "x.log" and loses its first character again. When
  // nothing is appended, as for "*.*" or a null filter, the result is empty.
  std::string named = AddFilterExtension("x", filter, 1);
  delete[] filter;
  return named.substr(1);
}

int ShowFileDialog(int open, const char* title, char* path, int fileType, int flags,
                   std::vector<std::string>* chosen) {
  if (!path) return 0;
  char* filter = GetFileDialogFilter(fileType);
  std::string directory, name, pattern;
  SplitDialogPath(path, directory, name, pattern);
  if (directory.empty()) directory = TypeDirectory(fileType);
  // A multiple choice comes back as a folder and names.
  std::vector<char> buffer(chosen ? 8192 : 2048);
  snprintf(buffer.data(), buffer.size(), "%s", name.c_str());
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = FrameHandle();
  ofn.lpstrFilter = filter;
  // A pattern in the path selects the filter first, the proposed name only with
  // FileDialogMatchName; without either the first filter is used.
  const std::string& match = !pattern.empty() ? pattern : (flags & FileDialogMatchName) ? name : pattern;
  ofn.nFilterIndex = filter && !match.empty() ? (DWORD)GetFilterExtensionIndex(filter, match.c_str()) : 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = (DWORD)buffer.size();
  ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
              (open ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST
                    : (flags & FileDialogNoOverwritePrompt) ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  if (open && chosen && (flags & 1)) ofn.Flags |= OFN_ALLOWMULTISELECT;
  BOOL ok = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (!ok) {
    delete[] filter;
    return 0;
  }
  const char* first = buffer.data();
  std::vector<std::string> names;
  const char* next = first + strlen(first) + 1;
  // An Explorer-style multiple choice returns the folder, then the names, each ended by a NUL,
  // with an extra NUL at the end. A single file comes back as one full path followed by an empty
  // string, so *next tells the two apart.
  if ((ofn.Flags & OFN_ALLOWMULTISELECT) && *next) {
    for (; *next; next += strlen(next) + 1) names.push_back(std::string(first) + "\\" + next);
  } else {
    names.push_back(open ? std::string(first) : AddFilterExtension(first, filter, (int)ofn.nFilterIndex));
  }
  delete[] filter;
  if (chosen) *chosen = names;
  snprintf(path, MAX_PATH, "%s", names[0].c_str());
  return 1;
}

bool FileHasSignature(const char* path, const char* extension, const unsigned char signature[3]) {
  if (!path || !extension || !signature) return false;
  const char* dot = strrchr(path, '.');
  if (!dot) return false;
  const char* wanted = extension[0] == '.' ? extension : nullptr;
  std::string ext = wanted ? std::string(extension) : std::string(".") + extension;
  if (lstrcmpiA(dot, ext.c_str()) != 0) return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[3] = {0, 0, 0};
  DWORD read = 0;
  BOOL ok = ReadFile(file, head, 3, &read, nullptr);
  CloseHandle(file);
  // A file shorter than three bytes gives read below 3 and does not match, whatever the zeros in
  // head.
  return ok && read == 3 && memcmp(head, signature, 3) == 0;
}

UINT GetDriveTypeByIndex(int driveIndex) {
  if (driveIndex < 0 || driveIndex > 25) return DRIVE_NO_ROOT_DIR;
  char root[4] = {(char)('A' + driveIndex), ':', '\\', 0};
  return GetDriveTypeA(root);
}

HCURSOR LoadSendCursor() {
  // Kept after the first call, as is the arrow when the program has no such resource. Cursors from
  // LoadCursor are shared, so callers must not destroy them.
  static HCURSOR cursor = nullptr;
  if (!cursor) cursor = LoadCursorA(GetModuleHandleA(nullptr), "SENDCUR");
  if (!cursor) cursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  return cursor;
}

const char* FileErrorText(int code) {
  switch (code) {
    case 45: return "Lines of file '%s' were too long and have been cut";
    case 46: return "File '%s' not found";
    case 47: return "File '%s' has too many lines, the rest was not loaded";
    case 48: return "Error: File '%s' has newer format";
    case 49: return "Error: File '%s' has incorrect format";
    case 50: return "Error reading file '%s'";
    case 51: return "Error writing file '%s'";
    case 52: return "Cannot create file '%s'";
    case 53: return "Error: File '%s' is not a valid text file";
    case 55: return "Cannot rename file '%s'";
    case 12: return "Memory full";
    // This text takes a number before the path; ReportFileError recognises it by its %d and orders
    // the arguments to match. Another text with a %d must keep that order.
    default: return "Error %d on file '%s'";
  }
}

int ReportFileError(int code, const char* path) {
  if (code == 0) return 1;
  const char* format = FileErrorText(code);
  char text[MAX_PATH + 128];
  if (strstr(format, "%d"))
    snprintf(text, sizeof text, format, code, path ? path : "");
  else
    snprintf(text, sizeof text, format, path ? path : "");
  // Stored and logged before the box, so code and text are available even when the frame is hidden
  // and no box appears.
  LastReportedError = code;
  LastReportedText = text;
  TPxTrace::instance().Log(0x8001, "%s", text);
  HWND frame = FrameHandle();
  if (frame && IsWindowVisible(frame)) ShowMsgDlg("COMMERRDLG", frame, 3909, "Tellarc - Error", IDOK, "%s", text);
  return code == 45 || code == 47;
}
