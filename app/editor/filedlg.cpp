// File dialog by file type, file signatures, drive types, the send cursor
// and the error report of file operations.
#include "filedlg.h"

#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include "filetypes.h"
#include "mdiwin.h"
#include "msgdlg.h"
#include "pxtrace.h"

int LastReportedError = 0;
std::string LastReportedText;

namespace {

HWND FrameHandle() { return ProgramFrame ? ProgramFrame->Handle() : GetActiveWindow(); }

const char* DefaultExtension(int fileType) {
  switch (fileType) {
    case FT_CMDFILE: return "cmd";
    case FT_SETTINGSXML: return "xml";
    case FT_LOG: return "log";
    case FT_CHANNEL: return "chn";
    case FT_MACRO: return "qvm";
    case FT_MESSAGE: return "msg";
    case FT_SCHEDULER: return "txt";
    default: return nullptr;
  }
}

}  // namespace

int ShowFileDialog(int open, const char* title, char* path, int fileType, int flags,
                   std::vector<std::string>* chosen) {
  if (!path) return 0;
  int length = 0;
  const char* ext = DefaultExtension(fileType);
  std::string def = ext ? std::string("*.") + ext : std::string("*.*");
  char* filter = GetFilterList(fileType, &length, def.c_str());
  // A multiple choice comes back as a folder and names.
  std::vector<char> buffer(chosen ? 8192 : MAX_PATH);
  snprintf(buffer.data(), buffer.size(), "%s", path);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = FrameHandle();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = (DWORD)buffer.size();
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = ext;
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | (open ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST
                                                        : (flags & FileDialogNoOverwritePrompt) ? OFN_PATHMUSTEXIST
                                                                                                : OFN_OVERWRITEPROMPT);
  if (open && chosen && (flags & 1)) ofn.Flags |= OFN_ALLOWMULTISELECT;
  BOOL ok = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  delete[] filter;
  if (!ok) return 0;
  const char* first = buffer.data();
  if (chosen) {
    chosen->clear();
    const char* next = first + strlen(first) + 1;
    if ((ofn.Flags & OFN_ALLOWMULTISELECT) && *next) {
      for (; *next; next += strlen(next) + 1) chosen->push_back(std::string(first) + "\\" + next);
    } else {
      chosen->push_back(first);
    }
  }
  snprintf(path, MAX_PATH, "%s", chosen && !chosen->empty() ? (*chosen)[0].c_str() : first);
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
  return ok && read == 3 && memcmp(head, signature, 3) == 0;
}

UINT GetDriveTypeByIndex(int driveIndex) {
  if (driveIndex < 0 || driveIndex > 25) return DRIVE_NO_ROOT_DIR;
  char root[4] = {(char)('A' + driveIndex), ':', '\\', 0};
  return GetDriveTypeA(root);
}

HCURSOR LoadSendCursor() {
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
    case 50: return "Error reading file '%s'";
    case 51: return "Error writing file '%s'";
    case 52: return "Cannot create file '%s'";
    case 53: return "Error: File '%s' is not a valid text file";
    case 55: return "Cannot rename file '%s'";
    case 12: return "Memory full";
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
  LastReportedError = code;
  LastReportedText = text;
  TPxTrace::instance().Log(0x8001, "%s", text);
  HWND frame = FrameHandle();
  if (frame && IsWindowVisible(frame)) ShowMsgDlg("COMMERRDLG", frame, 3909, "Tellarc - Error", IDOK, "%s", text);
  return code == 45 || code == 47;
}
