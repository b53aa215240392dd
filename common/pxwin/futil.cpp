// Free functions for strings, paths, files, file types, command-line
// switches, dates and times (pxutil.h).
#include "pxutil.h"

#include <ctype.h>
#include <io.h>
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "pxdc.h"
#include "pxwnd.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of s, but at most max (does not read beyond s[max - 1]).
size_t BoundedLen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Reads a text value of an open key into buf (size bytes, terminated).
// False when it is missing, no text or longer than size - 1 characters.
bool QueryText(HKEY key, const char* name, char* buf, DWORD size) {
  if (size == 0) return false;
  DWORD type = 0, len = size;
  if (RegQueryValueExA(key, name, 0, &type, (BYTE*)buf, &len) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Registry text may be stored without its terminator, so one is added when there is room. With
  // size 4, the three bytes "abc" are completed, "abc" with its terminator fills the buffer and
  // passes, and "abcd" is refused.
  if (len < size)
    buf[len] = 0;
  else if (buf[size - 1] != 0)
    return false;  // size characters without a terminator
  return true;
}

const char kIntlKey[] = "Control Panel\\International";

// The output of FormatTime and FormatDate: never more than PX_PATHSIZE bytes.
class TBoundedOut {
 public:
  explicit TBoundedOut(char* out) : out(out), used(0) { out[0] = 0; }
  void Add(const char* text) {
    while (*text && used < PX_PATHSIZE - 1) out[used++] = *text++;
    out[used] = 0;
  }
  void Add(char c) {
    char text[2] = {c, 0};
    Add(text);
  }
  void Number(const char* format, unsigned value) {
    char text[16];
    snprintf(text, sizeof text, format, value);
    Add(text);
  }

 private:
  char* out;
  size_t used;
};

// Deletes a key with all its subkeys, depth first; a missing key is no
// failure.
LONG DeleteKeyTree(HKEY parent, const char* name) {
  HKEY key;
  LONG rc = RegOpenKeyExA(parent, name, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  char sub[256];
  for (;;) {
    DWORD len = sizeof sub;
    // Asks for index 0 each time: the subkey found is deleted, so the next one moves to the front.
    // A rising index would skip every second key. RegDeleteKeyA refuses a key that still has
    // subkeys, hence the recursion.
    rc = RegEnumKeyExA(key, 0, sub, &len, 0, 0, 0, 0);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) rc = DeleteKeyTree(key, sub);
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(key);
      return rc;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name);
}

// Creates parent\name with the text as its default value.
bool CreateKeyWithText(HKEY parent, const char* name, const char* text, HKEY* created = 0) {
  HKEY key;
  if (RegCreateKeyExA(parent, name, 0, 0, 0, KEY_WRITE, 0, &key, 0) != ERROR_SUCCESS) return false;
  bool ok = RegSetValueExA(key, 0, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1) ==
            ERROR_SUCCESS;
  if (ok && created)
    *created = key;
  else
    RegCloseKey(key);
  return ok;
}

// ext of 1 to 35 characters.
bool ValidExt(const char* ext) { return ext && ext[0] && BoundedLen(ext, 36) <= 35; }

// Copies a command-line argument into value (at most PX_PATHSIZE - 1
// characters): a quoted one up to its closing quote, otherwise up to a
// blank, a "/" or the end.
void CopyArg(const char* p, char* value) {
  size_t n = 0;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') {
      if (n < PX_PATHSIZE - 1) value[n++] = *p;
      ++p;
    }
  } else {
    while (*p && !IsBlank(*p) && *p != '/') {
      if (n < PX_PATHSIZE - 1) value[n++] = *p;
      ++p;
    }
  }
  value[n] = 0;
}

const unsigned kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

// ------------------------------------------------------ strings and paths

int StrEqual(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return lstrcmpA(a, b) == 0;
}

// n counts characters without the terminator, so destination needs n + 1 bytes. source need not be
// terminated within n characters, and the two may overlap.
char* SaveStrnCpy(char* destination, const char* source, int n) {
  if (!destination || !source || n <= 0) return 0;
  size_t len = BoundedLen(source, (size_t)n);
  memmove(destination, source, len);
  destination[len] = 0;
  return destination;
}

char* ShortenPath(char* out, const char* path, HDC dc, int width) {
  if (!out) return 0;
  out[0] = 0;
  if (!path) return out;
  size_t len = strlen(path);
  if (len < PX_PATHSIZE) {
    memmove(out, path, len + 1);
  } else {
    // "...\" and the longest tail of whole components that fits.
    const size_t room = PX_PATHSIZE - 1 - 4;
    // The search starts where the text after a backslash is at most room characters long, so
    // "...\", that text and the terminator never exceed PX_PATHSIZE bytes. The first hit is the
    // longest such tail.
    const char* tail = strchr(path + len - room - 1, '\\');
    if (!tail) return 0;  // the file name alone does not fit
    memcpy(out, "...\\", 4);
    memcpy(out + 4, tail + 1, len - (tail + 1 - path) + 1);
  }
  if (width < 0) width = 0;
  HDC screen = 0;
  if (!dc) dc = screen = GetDC(0);
  SIZE size;
  if (dc && GetTextExtentPoint32A(dc, out, (int)strlen(out), &size) && size.cx > width)
    PathCompactPathA(dc, out, (UINT)width);
  if (screen) ReleaseDC(0, screen);
  return out;
}

char* ShortenPath(char* out, const char* path, TDC& dc, int width) {
  return ShortenPath(out, path, dc.GetHandle(), width);
}

char* ShortenPath(char* out, const char* path, TWin* win, int width) {
  HWND wnd = win ? win->Handle() : (HWND)0;
  HDC dc = GetDC(wnd);
  if (!dc) return ShortenPath(out, path, (HDC)0, width);
  HFONT font = wnd ? (HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0) : (HFONT)0;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : (HGDIOBJ)0;
  char* result = ShortenPath(out, path, dc, width);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(wnd, dc);
  return result;
}

// Returns a pointer into path, not a copy: "C:\a\b.txt" gives "b.txt" and a trailing backslash
// gives an empty name. A path without a backslash gives 0, not the path itself.
char* GetFilePart(char* path) {
  if (!path) return 0;
  char* last = strrchr(path, '\\');
  return last ? last + 1 : 0;
}

char* DirPlusFile(char* out, int size, const char* dir, const char* file) {
  if (!out || size <= 0) return 0;
  if (!dir) dir = "";
  size_t dirLen = strlen(dir);
  size_t fileLen = file ? strlen(file) : 0;
  // A drive such as "C:" gets no backslash, since "C:a.txt" means a file in the current directory
  // of that drive. "C:\" already ends in one; "C:\docs" gets one.
  bool sep = (dirLen > 2 && dir[dirLen - 1] != '\\') || strcmp(dir, ".") == 0 ||
             strcmp(dir, "..") == 0;
  size_t total = dirLen + (sep ? 1 : 0) + fileLen;
  // out needs room for the terminator too: "C:\docs" and "a.txt" make 7 + 1 + 5 = 13 characters,
  // so size must be at least 14. On failure out is not changed.
  if (total >= (size_t)size) return 0;
  // The file first: out may be the buffer of dir or of file.
  if (file) memmove(out + dirLen + (sep ? 1 : 0), file, fileLen);
  memmove(out, dir, dirLen);
  if (sep) out[dirLen] = '\\';
  out[total] = 0;
  return out;
}

char* FileExpand(char* out, int size, const char* name, const char* dir) {
  if (!out || size <= 0 || !name) return 0;
  size_t nameLen = strlen(name);
  // dir is used only for a bare name. With dir "C:\docs", "a.txt" becomes "C:\docs\a.txt", but
  // "sub\a.txt" and "D:a.txt" ignore dir and go to GetFullPathNameA as they are.
  bool join = dir && dir[0] && !(name[0] && name[1] == ':') && !strchr(name, '\\');
  size_t dirLen = join ? strlen(dir) : 0;
  bool sep = join && dirLen > 2 && dir[dirLen - 1] != '\\';
  size_t total = dirLen + (sep ? 1 : 0) + nameLen;
  if (join && total >= (size_t)size) return 0;
  // A copy, so that out may be the buffer of name.
  char* joined = new (std::nothrow) char[total + 1];
  if (!joined) return 0;
  memcpy(joined, dir ? dir : "", dirLen);
  if (sep) joined[dirLen] = '\\';
  memcpy(joined + dirLen + (sep ? 1 : 0), name, nameLen + 1);
  DWORD got = joined[0] ? GetFullPathNameA(joined, (DWORD)size, out, 0) : 0;
  delete[] joined;
  // GetFullPathNameA returns the length without terminator on success, but the size it would need
  // when the buffer is too small, so a result of size or more is a failure.
  if (got == 0 || got >= (DWORD)size) return 0;
  return out;
}

// Compares the spelling only, without regard to case and after expanding variables such as %TEMP%;
// two different paths to the same file are not equal. Unlike in StrEqual, two null pointers are
// not equal either.
int FileEqual(const char* a, const char* b) {
  if (!a || !b) return 0;
  char ea[256], eb[256];
  DWORD na = ExpandEnvironmentStringsA(a, ea, sizeof ea);
  DWORD nb = ExpandEnvironmentStringsA(b, eb, sizeof eb);
  // The returned count includes the terminator.
  const char* ua = na && na < sizeof ea ? ea : a;
  const char* ub = nb && nb < sizeof eb ? eb : b;
  return lstrcmpiA(ua, ub) == 0;
}

// ----------------------------------------------------------------- files

int FileExists(const char* path) {
  if (!path || !path[0]) return 0;
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int DirExists(const char* path) {
  if (!path || !path[0]) return 0;
  DWORD attributes = GetFileAttributesA(path);
  // The failure value has all bits set, the directory bit among them, so a missing path would pass
  // as a directory without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int HasWriteAccess(const char* path) { return path && _access(path, 2) == 0; }

// Gives the time of the last write, in UTC. Because the file is opened without write sharing, the
// call returns 0 while another program holds it open for writing.
int GetFileTime(const char* path, FILETIME* time) {
  if (!path || !time) return 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BOOL ok = ::GetFileTime(file, 0, 0, time);
  CloseHandle(file);
  return ok ? 1 : 0;
}

// ------------------------------------------------------------- file types

int RegisterFileType(const char* ext, const char* description, const char* iconFile,
                     int iconIndex, const char* openCommand) {
  if (!ValidExt(ext)) return 0;
  // Sized for the longest extension ValidExt lets through: 35 characters plus "file" and the
  // terminator make 40; a dot, 35 characters and the terminator make 37.
  char className[40];
  char dotExt[37];
  snprintf(className, sizeof className, "%sfile", ext);
  snprintf(dotExt, sizeof dotExt, ".%s", ext);

  // The old class goes first, so that no subkeys of an earlier registration survive. The
  // extension's own key is not cleared; just its default value is replaced.
  if (DeleteKeyTree(HKEY_CLASSES_ROOT, className) != ERROR_SUCCESS) return 0;
  if (!CreateKeyWithText(HKEY_CLASSES_ROOT, dotExt, className)) return 0;
  HKEY classKey;
  if (!CreateKeyWithText(HKEY_CLASSES_ROOT, className, description ? description : "", &classKey))
    return 0;
  std::string icon = std::string(iconFile ? iconFile : "") + ",-" + std::to_string(iconIndex);
  bool ok = CreateKeyWithText(classKey, "DefaultIcon", icon.c_str());
  HKEY openKey = 0;
  if (ok) ok = CreateKeyWithText(classKey, "Shell\\Open", "&Open", &openKey);
  if (ok && openCommand) {
    std::string command = std::string(openCommand) + " \"%1\"";
    ok = CreateKeyWithText(openKey, "command", command.c_str());
  }
  if (openKey) RegCloseKey(openKey);
  RegCloseKey(classKey);
  return ok ? 1 : 0;
}

int FileTypeRegistered(const char* ext, char* description, int size) {
  if (!ValidExt(ext)) return 0;
  char dotExt[37];
  snprintf(dotExt, sizeof dotExt, ".%s", ext);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, dotExt, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  char className[41];
  bool found = QueryText(key, 0, className, sizeof className) && className[0];
  RegCloseKey(key);
  if (!found) return 0;

  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, className, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return 0;
  // The first query only learns the length. The extra byte in the buffer leaves QueryText room to
  // add a terminator the stored text may lack.
  DWORD type = 0, len = 0;
  found = RegQueryValueExA(key, 0, 0, &type, 0, &len) == ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ);
  char* text = found ? new (std::nothrow) char[len + 1] : 0;
  if (text) found = QueryText(key, 0, text, len + 1);
  RegCloseKey(key);
  if (!found || !text) {
    delete[] text;
    return 0;
  }
  // SaveStrnCpy refuses a count of 0, so a one-byte buffer is terminated by hand. A longer text is
  // cut to size - 1 characters, and the result is still 1.
  if (description && size == 1)
    description[0] = 0;
  else if (description && size > 1)
    SaveStrnCpy(description, text, size - 1);
  delete[] text;
  return 1;
}

// ---------------------------------------------------------- command line

int GetCmdLinePrm(const char* cmdLine, const char* name, char* value) {
  if (!cmdLine) return 0;
  const char* p = cmdLine;
  // Without a name the first argument that does not begin with a slash is wanted: "/x doc.txt"
  // gives "doc.txt". Each switch before it is passed over up to the next blank.
  if (!name || !name[0]) {
    for (;;) {
      while (IsBlank(*p)) ++p;
      if (*p != '/') {
        if (value) {
          CopyArg(p, value);
          size_t n = strlen(value);
          while (n && IsBlank(value[n - 1])) value[--n] = 0;
        }
        return 1;
      }
      while (*p && !IsBlank(*p)) ++p;
      if (!*p) return 0;
    }
  }
  // The slash in name is optional. The rest must be in upper case, because only the command line
  // is converted before comparing.
  if (*name == '/') ++name;
  size_t nameLen = strlen(name);
  for (;; ++p) {
    p = strchr(p, '/');
    if (!p) return 0;
    size_t k = 0;
    while (k < nameLen && p[1 + k] && toupper((unsigned char)p[1 + k]) == (unsigned char)name[k])
      ++k;
    // The name needs to match just the beginning of a switch, as the value may follow directly:
    // for name "F", both "/fdoc.txt" and "/F=doc.txt" give "doc.txt".
    if (k == nameLen) break;
  }
  if (!value) return 1;
  p += 1 + nameLen;
  if (*p == '=') ++p;
  CopyArg(p, value);
  return 1;
}

// ------------------------------------------------------- dates and times

int IsLeapYear(unsigned year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned DaysInMonth(unsigned month, unsigned year) {
  static const unsigned char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month > 11) return 0;
  return days[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
}

unsigned GetDayOfWeek(unsigned year, unsigned month, unsigned day) {
  if (year < 1900 || month > 11) return 0;
  // Days since Monday 1900-01-01 by the Gregorian rules; a formula with a
  // single century step goes wrong for 1900 and from 2102 on.
  unsigned long long before = year - 1;
  // 460 is the number of leap days before 1900: 1899 / 4 - 1899 / 100 + 1899 / 400 = 474 - 18 + 4.
  // Subtracting it makes the count start at 0 for 1900.
  unsigned long long leapDays = before / 4 - before / 100 + before / 400 - 460;
  unsigned long long days = 365ull * (year - 1900) + leapDays + kDaysBefore[month] +
                            (month >= 2 && IsLeapYear(year) ? 1 : 0) + day;
  // Months count from 0. For year 2000, month 2 and day 0 the sum is 36500 + 24 + 59 + 1 + 0 =
  // 36584, and 36585 % 7 = 3. The 0 returned above for a year or month out of range is a regular
  // result too, so callers cannot tell the two apart.
  return (unsigned)((days + 1) % 7);
}

int FormatTime(char* out, unsigned hour, unsigned minute, unsigned second) {
  if (!out) return 0;
  int clock24 = 1, leadingZero = 0;
  char separator = ':';
  char am[16] = "am", pm[16] = "pm";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kIntlKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char text[PX_PATHSIZE];
    if (QueryText(key, "iTime", text, sizeof text)) clock24 = atoi(text) == 1;
    if (QueryText(key, "iTLZero", text, sizeof text)) leadingZero = atoi(text) == 1;
    if (QueryText(key, "sTime", text, sizeof text) && text[0]) separator = text[0];
    if (QueryText(key, "s1159", text, sizeof text)) SaveStrnCpy(am, text, 14);
    if (QueryText(key, "s2359", text, sizeof text)) SaveStrnCpy(pm, text, 14);
    RegCloseKey(key);
  }
  const char* designator = 0;
  if (!clock24) {
    designator = am;
    if (hour > 12) {
      hour -= 12;
      designator = pm;
    }
  }
  TBoundedOut result(out);
  result.Number(leadingZero ? "%02u" : "%u", hour);
  result.Add(separator);
  result.Number("%02u", minute);
  // All bits set is the caller's way to leave the seconds out: 9, 5 and that value give "9:05"
  // with the default settings.
  if (second != 0xFFFFFFFF) {
    result.Add(separator);
    result.Number("%02u", second);
  }
  if (designator && designator[0]) {
    result.Add(' ');
    result.Add(designator);
  }
  return 1;
}

int FormatDate(char* out, unsigned year, unsigned month, unsigned day, unsigned dayOfWeek) {
  (void)dayOfWeek;
  if (!out) return 0;
  char pattern[81] = "";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kIntlKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    if (!QueryText(key, "sShortDate", pattern, sizeof pattern)) pattern[0] = 0;
    RegCloseKey(key);
  }
  if (!pattern[0]) strcpy(pattern, "yyyymmdd");
  for (char* c = pattern; *c; ++c) *c = (char)toupper((unsigned char)*c);
  // Two-digit years are completed: 51 becomes 1951 and 50 becomes 2050.
  if (year < 100) year += year > 50 ? 1900 : 2000;

  TBoundedOut result(out);
  for (const char* p = pattern; *p;) {
    char letter = *p;
    // A run of the same letter is one field. "dd.MM.yy" with 2024, 3 and 5 gives "05.03.24";
    // without a pattern in the registry the result is "20240305". The month is printed as passed,
    // so it counts from 1 here, not from 0 as in DaysInMonth.
    size_t run = 1;
    while (p[run] == letter) ++run;
    switch (letter) {
      case 'D':
        result.Number(run >= 2 ? "%02u" : "%u", day);
        break;
      case 'M':
        result.Number(run >= 2 ? "%02u" : "%u", month);
        break;
      case 'Y':
        if (run <= 2)
          result.Number("%02u", year % 100);
        else
          result.Number("%04u", year);
        break;
      default:
        for (size_t i = 0; i < run; ++i) result.Add(letter);
        break;
    }
    p += run;
  }
  return 1;
}
