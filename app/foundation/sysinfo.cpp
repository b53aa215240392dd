// Feedback and system information texts, and the version resource of files.
#include "sysinfo.h"

#include <ctype.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// The position gives the month number, and the names are in lower case because the month is
// lowered before it is compared.
const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// The next blank-separated token of text, or an empty one.
std::string NextToken(const char*& text) {
  while (*text == ' ') ++text;
  const char* start = text;
  while (*text && *text != ' ') ++text;
  return std::string(start, text);
}

}  // namespace

// NextToken skips runs of blanks, so "Apr  5 2010" splits into "Apr", "5" and "2010" despite its
// two blanks. The result is "2010-04-05" when joined is set and "20100405" when it is not.
void FormatBuildDate(const char* compilerDate, int joined, char* out, int size) {
  const char* text = compilerDate ? compilerDate : "";
  std::string month = NextToken(text), day = NextToken(text), year = NextToken(text);
  for (char& c : month) c = (char)tolower((unsigned char)c);
  // Stays 13 when no name matches, which keeps the month at two digits even for an unknown name.
  int number = 13;
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) {
      number = i + 1;
      break;
    }
  // A one-digit day gets its zero here: "%02s" would pad it with a blank.
  if (day.size() < 2) day.insert(0, 2 - day.size(), '0');
  snprintf(out, size, joined ? "%s-%02i-%s" : "%s%02i%s", year.c_str(), number, day.c_str());
}

const char* GetBuildDateText() {
  static char text[32];
  FormatBuildDate(__DATE__, 1, text, sizeof text);
  return text;
}

const char* GetBuildDate() {
  // A buffer separate from the one in GetBuildDateText, so both results can be used at the same
  // time.
  static char text[32];
  FormatBuildDate(__DATE__, 0, text, sizeof text);
  return text;
}

// Any change to the widths written here must also be made in EscapedMailTextSize, because the
// output is not checked against a size.
void EscapeMailText(const char* text, char* out) {
  if (!out) return;
  char* at = out;
  for (const char* c = text ? text : ""; *c; ++c) {
    switch (*c) {
      case '\n':
        // A line feed is written as an escaped CR LF pair. Carriage returns are dropped below, so
        // a CR LF in the text gives one line break and not two.
        memcpy(at, "%0D%0A", 6);
        at += 6;
        break;
      case '\r':
        break;
      case ' ':
        memcpy(at, "%20", 3);
        at += 3;
        break;
      // A percent sign must be escaped itself, or the reader of the link would take it and the
      // next two characters for an escape.
      case '%':
        memcpy(at, "%25", 3);
        at += 3;
        break;
      default:
        *at++ = *c;
    }
  }
  *at = 0;
}

size_t EscapedMailTextSize(const char* text) {
  // Starts at 1 for the terminator. "a b\r\n" needs 1 + 1 + 3 + 1 + 0 + 6 = 12 bytes.
  size_t size = 1;
  for (const char* c = text ? text : ""; *c; ++c) size += *c == '\n' ? 6 : *c == '\r' ? 0 : (*c == ' ' || *c == '%') ? 3 : 1;
  return size;
}

int HasPluginTag(const char* path) {
  char tag[64];
  return GetFileVersionString(path, "040904E4", "InternalName", tag, sizeof tag) && strcmp(tag, "QV500PLUGIN") == 0;
}

// FindExecutable needs a file that exists, so an empty temporary ".htm" file is made, looked up
// and deleted again. out is left empty when no program is found.
BOOL GetDefaultBrowser(char* out) {
  if (!out) return FALSE;
  out[0] = 0;
  char folder[2100] = "";
  DWORD length = GetTempPathA(sizeof folder, folder);
  // GetTempPath returns 0 on failure and the needed length when the buffer is too small, so both
  // cases fall back to a fixed folder.
  if (!length || length > 2048) strcpy(folder, "\\TEMP");
  char name[2400] = "";
  if (!GetTempFileNameA(folder, "qvw", 0, name)) return FALSE;
  // GetTempFileName made the ".tmp" file: that one goes too.
  DeleteFileA(name);
  // The first dot of the file name: a folder may have dots of its own.
  char* base = strrchr(name, '\\');
  char* dot = strchr(base ? base : name, '.');
  if (dot) *dot = 0;
  strcat(name, ".htm");
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  char program[MAX_PATH] = "";
  // FindExecutable reports success with a value above 32; smaller ones are error codes.
  BOOL found = (INT_PTR)FindExecutableA(name, nullptr, program) > 32;
  if (found) {
    std::string text = program;
    char version[64];
    if (GetFileVersionText(program, version)) text += std::string(", Version ") + version;
    // The search for the backslash starts at the version part and runs backwards, so a backslash
    // in the version can't cut the name. "C:\Apps\web.exe, Version 5.0" becomes "web.exe, Version
    // 5.0". With no version part the whole text is searched.
    size_t slash = text.find_last_of('\\', text.find(", Version "));
    strcpy(out, text.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  }
  DeleteFileA(name);
  return found;
}

// For version 5.1, build 2600, "Service Pack 2" and the type "WINNT" the text is "Microsoft
// Windows XP Professional Service Pack 2 (Build 2600)". No size is passed, so out must have room
// for the whole text.
void FormatWindowsVersion(const OSVERSIONINFOA& info, const char* productType, char* out) {
  std::string text;
  // The letter that tells the Windows 95 and 98 releases apart is the second character of the
  // service pack text. An empty text gives 0 and matches none of them.
  char second = info.szCSDVersion[0] ? info.szCSDVersion[1] : 0;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      text = "Microsoft Win32s ";
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (info.dwMajorVersion == 4) {
        if (info.dwMinorVersion == 0) {
          text = "Microsoft Windows 95 ";
          if (second == 'C' || second == 'B') text += "OSR2 ";
        } else if (info.dwMinorVersion == 10) {
          text = "Microsoft Windows 98 ";
          if (second == 'A') text += "SE ";
        } else if (info.dwMinorVersion == 90) {
          text = "Microsoft Windows Me ";
        }
      }
      break;
    case VER_PLATFORM_WIN32_NT: {
      if (info.dwMajorVersion <= 4)
        text = "Microsoft Windows NT ";
      else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
        text = "Microsoft Windows 2000 ";
      else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1)
        text = "Microsoft Windows XP ";
      const char* type = productType ? productType : "";
      // The product type is compared without regard to case, and an unknown or empty one adds no
      // edition.
      if (!lstrcmpiA(type, "WINNT"))
        text += "Professional ";
      else if (!lstrcmpiA(type, "LANMANNT"))
        text += "Server ";
      else if (!lstrcmpiA(type, "SERVERNT"))
        text += "Advanced Server ";
      char tail[400];
      if (info.dwMajorVersion > 4)
        snprintf(tail, sizeof tail, "%s (Build %d)", info.szCSDVersion, (int)(info.dwBuildNumber & 0xFFFF));
      else
        snprintf(tail, sizeof tail, "version %d.%d %s (Build %d)", (int)info.dwMajorVersion, (int)info.dwMinorVersion,
                 info.szCSDVersion, (int)(info.dwBuildNumber & 0xFFFF));
      text += tail;
      break;
    }
  }
  strcpy(out, text.c_str());
}

BOOL GetWindowsVersionText(char* out) {
  if (!out) return FALSE;
  out[0] = 0;
  OSVERSIONINFOA info;
  memset(&info, 0, sizeof info);
  // GetVersionEx fails unless the structure carries its own size.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return FALSE;
  char type[81] = "";
  HKEY key;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                    &key) == ERROR_SUCCESS) {
    // One byte is held back because registry texts need not be terminated; the zeroed array then
    // still ends the text.
    DWORD bytes = sizeof type - 1;
    // A failed read may leave part of a value behind, so the type is made empty again.
    if (RegQueryValueExA(key, "ProductType", nullptr, nullptr, (BYTE*)type, &bytes) != ERROR_SUCCESS) type[0] = 0;
    RegCloseKey(key);
  }
  FormatWindowsVersion(info, type, out);
  return TRUE;
}
