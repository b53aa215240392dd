// Registry values as text, last-error keeping, error texts, the
// administrator test and regional time and date texts.
#include "regutil.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// Moves registry values in and out as text, and builds texts from error codes, the clock and the
// user's regional settings. Fail stores a registry call's code as the thread's last error, and
// TKey closes the key behind it without disturbing that code. RegReadValue opens a key and leaves
// the conversion to RegReadKeyValue. GetNowString joins the texts of the two formatters, which
// read the regional settings again on each call. It and GetSystemErrorText answer with static
// buffers, so a caller must copy a text it wants to keep.
TLastErrorGuard::TLastErrorGuard() { SaveLastError(*this); }
TLastErrorGuard::~TLastErrorGuard() { RestoreLastError(*this); }

void SaveLastError(TLastErrorGuard& guard) { guard.code = GetLastError(); }
void RestoreLastError(const TLastErrorGuard& guard) { SetLastError(guard.code); }

namespace {

// Closes the key and keeps the last error of the failed operation before it.
struct TKey {
  HKEY h = 0;
  ~TKey() {
    if (h) {
      // The guard is made before RegCloseKey and ends after it, at the closing brace. In return
      // Fail(rc) the last error is set before the destructors run, so without the guard the close
      // could replace it.
      TLastErrorGuard keep;
      RegCloseKey(h);
    }
  }
};

int Fail(LONG rc) {
  SetLastError(rc);
  return 0;
}

}  // namespace

int RegReadValue(HKEY root, const char* keyPath, const char* valueName, char* result, int size) {
  if (!result || size <= 0) return 0;
  result[0] = 0;
  TKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key.h);
  if (rc != ERROR_SUCCESS) {
    key.h = 0;
    return Fail(rc);
  }
  return RegReadKeyValue(key.h, valueName, result, size);
}

int RegReadKeyValue(HKEY key, const char* valueName, char* result, int size) {
  if (!result || size <= 0) return 0;
  result[0] = 0;
  const char* name = (valueName && *valueName) ? valueName : 0;
  DWORD type = 0, bytes = 0;
  LONG rc = RegQueryValueExA(key, name, 0, &type, 0, &bytes);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  // The stored size must stay below the buffer's. Nine characters stored with their zero are 10
  // bytes and need a size of 11 or more.
  if (bytes >= (DWORD)size) return Fail(ERROR_MORE_DATA);
  // Two spare zero bytes end a text or a list whose stored form lacks them.
  std::vector<char> data(bytes + 2, 0);
  DWORD got = bytes;
  rc = RegQueryValueExA(key, name, 0, &type, (BYTE*)data.data(), &got);
  if (rc != ERROR_SUCCESS) return Fail(rc);

  switch (type) {
    case REG_SZ:
      // At most size - 2 characters are taken: with size 10, nine characters stored without a zero
      // pass the check on bytes but are refused here.
      if ((int)strlen(data.data()) > size - 2) return Fail(ERROR_MORE_DATA);
      strcpy(result, data.data());
      return 1;
    case REG_EXPAND_SZ: {
      DWORD need = ExpandEnvironmentStringsA(data.data(), 0, 0);
      if (!need) return 0;
      std::vector<char> expanded(need + 1, 0);
      ExpandEnvironmentStringsA(data.data(), expanded.data(), need + 1);
      // Checked again, since expansion can make the text much longer than the stored bytes
      // measured above.
      if ((int)strlen(expanded.data()) > size - 2) return Fail(ERROR_MORE_DATA);
      strcpy(result, expanded.data());
      return 1;
    }
    case REG_BINARY:
      // Raw bytes, as stored; they fit since got < size.
      memcpy(result, data.data(), got);
      return 1;
    case REG_DWORD:
      if (got != sizeof(DWORD)) return Fail(ERROR_INVALID_DATA);
      sprintf(result, "%ld", (long)*(LONG*)data.data());
      return 1;
    case REG_MULTI_SZ: {
      std::string joined;
      // The texts "a" and "b" become "a;b". An empty text ends the walk, and the spare zero bytes
      // do so for a list stored without its end.
      for (const char* p = data.data(); *p && p < data.data() + got; p += strlen(p) + 1) {
        if (!joined.empty()) joined += ';';
        joined += p;
      }
      if ((int)joined.size() > size - 1) return Fail(ERROR_MORE_DATA);
      strcpy(result, joined.c_str());
      return 1;
    }
    default:
      return Fail(ERROR_INVALID_DATA);
  }
}

int RegWriteValue(HKEY root, const char* keyPath, const char* valueName, const char* value, DWORD type) {
  // Both checks come before the key is opened, so a refused call creates nothing.
  if (!value) return Fail(ERROR_INVALID_PARAMETER);
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_DWORD && type != REG_MULTI_SZ)
    return Fail(ERROR_INVALID_PARAMETER);
  TKey key;
  LONG rc = RegCreateKeyExA(root, keyPath, 0, 0, REG_OPTION_NON_VOLATILE, KEY_WRITE, 0, &key.h, 0);
  if (rc != ERROR_SUCCESS) {
    key.h = 0;
    return Fail(rc);
  }
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // The length leaves out the terminating zero; RegReadKeyValue's spare bytes end a text
      // stored that way.
      rc = RegSetValueExA(key.h, valueName, 0, type, (const BYTE*)value, (DWORD)strlen(value));
      break;
    case REG_DWORD: {
      DWORD number = (DWORD)strtol(value, 0, 10);
      rc = RegSetValueExA(key.h, valueName, 0, type, (const BYTE*)&number, sizeof number);
      break;
    }
    default: {
      DWORD bytes = 0;
      // Adds up the texts with their zeros, then the list's closing zero: "a" and "b" take 2 + 2 +
      // 1 = 5 bytes. An empty list is written with 0 bytes.
      for (const char* p = value; *p; p += strlen(p) + 1) bytes += (DWORD)strlen(p) + 1;
      if (bytes) ++bytes;
      rc = RegSetValueExA(key.h, valueName, 0, type, (const BYTE*)value, bytes);
      break;
    }
  }
  if (rc != ERROR_SUCCESS) return Fail(rc);
  return 1;
}

LONG RegEnsureKey(HKEY root, const char* keyPath) {
  HKEY h;
  LONG rc = RegCreateKeyExA(root, keyPath, 0, 0, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, 0, &h, 0);
  if (rc == ERROR_SUCCESS) RegCloseKey(h);
  return rc;
}

// Splits the path at its last backslash, opens the parent and deletes the last part: A\B\C opens
// A\B and deletes C. A path without a backslash is deleted straight under root. RegDeleteKeyA
// refuses a key that still has subkeys.
int RegDeleteKeyPath(HKEY root, const char* keyPath) {
  if (!keyPath) return 0;
  const char* last = strrchr(keyPath, '\\');
  std::string parent = last ? std::string(keyPath, last) : std::string();
  const char* name = last ? last + 1 : keyPath;
  if (!*name) return 0;
  TKey key;
  LONG rc = RegOpenKeyExA(root, parent.empty() ? 0 : parent.c_str(), 0, KEY_ALL_ACCESS, &key.h);
  if (rc != ERROR_SUCCESS) {
    key.h = 0;
    return Fail(rc);
  }
  rc = RegDeleteKeyA(key.h, name);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  return 1;
}

int RegDeleteValueAt(HKEY root, const char* keyPath, const char* valueName) {
  TKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS, &key.h);
  if (rc != ERROR_SUCCESS) {
    key.h = 0;
    return Fail(rc);
  }
  rc = RegDeleteValueA(key.h, valueName);
  if (rc != ERROR_SUCCESS) return Fail(rc);
  return 1;
}

const char* GetSystemErrorText(DWORD code) {
  static char text[2048];
  if (!code) code = GetLastError();
  char message[1024];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, sizeof message, 0);
  if (n) {
    message[sizeof message - 1] = 0;
    // System messages end in a line break; its characters become blanks, so the number follows on
    // the same line.
    for (char* p = message; *p; ++p)
      if (*p == '\r' || *p == '\n') *p = ' ';
    snprintf(text, sizeof text, "%s (%i)", message, (int)code);
  } else {
    snprintf(text, sizeof text, "%i", (int)code);
  }
  return text;
}

int IsUserAdministrator() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
  // A member of many groups needs more than a fixed buffer holds: ask the size.
  DWORD got = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &got);
  // The size in bytes is turned into whole DWORDs, rounded up: 10 bytes would give 3 elements, or
  // 12 bytes.
  std::vector<DWORD> buffer(got / sizeof(DWORD) + 1);
  BOOL ok = got && GetTokenInformation(token, TokenGroups, buffer.data(), (DWORD)(buffer.size() * sizeof(DWORD)), &got);
  CloseHandle(token);
  if (!ok) return 0;
  SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
  PSID admins;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                0, 0, 0, &admins))
    return 0;
  // The group SIDs are pointers into buffer, so it has to live until the loop is done.
  TOKEN_GROUPS* groups = (TOKEN_GROUPS*)buffer.data();
  int found = 0;
  for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
    if (EqualSid(groups->Groups[i].Sid, admins)) found = 1;
  FreeSid(admins);
  return found;
}

namespace {

const char kInternational[] = "Control Panel\\International";

// One regional setting; missing, wrongly typed or oversized values count
// as missing.
bool ReadIntl(HKEY key, const char* name, char* out, DWORD size) {
  DWORD type = 0, bytes = size;
  memset(out, 0, size);
  if (RegQueryValueExA(key, name, 0, &type, (BYTE*)out, &bytes) != ERROR_SUCCESS) {
    out[0] = 0;
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    out[0] = 0;
    return false;
  }
  // Registry text may lack its zero. The zero fill ends shorter texts; one that fills out
  // completely gives up its last byte here.
  out[size - 1] = 0;
  return true;
}

}  // namespace

int FormatLocalTime(char* result, int hours, int minutes, int seconds) {
  bool clock24 = true, leadingZero = false;
  char separator = ':';
  char am[15] = "am", pm[15] = "pm";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternational, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char value[32];
    if (ReadIntl(key, "iTime", value, sizeof value)) clock24 = atoi(value) != 0;
    if (ReadIntl(key, "iTLZero", value, sizeof value)) leadingZero = atoi(value) != 0;
    if (ReadIntl(key, "sTime", value, sizeof value) && value[0]) separator = value[0];
    // ReadIntl empties the buffer when it fails, so the default has to be put back.
    if (!ReadIntl(key, "s1159", am, sizeof am)) strcpy(am, "am");
    if (!ReadIntl(key, "s2359", pm, sizeof pm)) strcpy(pm, "pm");
    RegCloseKey(key);
  }
  char suffix[17] = "";
  if (!clock24) {
    const char* designator = am;
    if (hours > 12) {
      hours -= 12;
      designator = pm;
    }
    snprintf(suffix, sizeof suffix, " %s", designator);
  }
  // The leading zero concerns the hours alone: 9, 5 and 7 give "9:05:07" or "09:05:07", and "9:05"
  // with negative seconds.
  if (seconds < 0)
    sprintf(result, leadingZero ? "%02d%c%02d%s" : "%d%c%02d%s", hours, separator, minutes, suffix);
  else
    sprintf(result, leadingZero ? "%02d%c%02d%c%02d%s" : "%d%c%02d%c%02d%s", hours, separator, minutes,
            separator, seconds, suffix);
  return 1;
}

int FormatLocalDate(char* result, int year, int month, int day) {
  char pattern[32] = "yyyymmdd";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternational, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    if (!ReadIntl(key, "sShortDate", pattern, sizeof pattern)) strcpy(pattern, "yyyymmdd");
    RegCloseKey(key);
  }
  for (char* p = pattern; *p; ++p) *p = (char)toupper((unsigned char)*p);
  // 50 becomes 2050 and 51 becomes 1951; years from 100 on stay as given.
  if (year < 100) year += year <= 50 ? 2000 : 1900;

  char* out = result;
  // Takes the pattern in runs of one letter. For 7 March 2024 "DD.MM.YYYY" gives "07.03.2024" and
  // "D/M/YY" gives "7/3/24".
  for (const char* p = pattern; *p;) {
    char c = *p;
    int run = 0;
    while (p[run] == c) ++run;
    switch (c) {
      case 'D':
        out += sprintf(out, run >= 2 ? "%02d" : "%d", day);
        break;
      case 'M':
        out += sprintf(out, run >= 2 ? "%02d" : "%d", month);
        break;
      case 'Y':
        out += run >= 3 ? sprintf(out, "%04d", year) : sprintf(out, "%02d", year % 100);
        break;
      default:
        // Other characters are copied one by one.
        *out++ = c;
        run = 1;
        break;
    }
    p += run;
  }
  *out = 0;
  return 1;
}

const char* GetNowString() {
  static char text[96];
  SYSTEMTIME now;
  GetLocalTime(&now);
  // ReadIntl leaves a pattern of at most 31 characters, and a pattern character yields at most two
  // here, so date needs no more than 63 bytes.
  char date[64], time[32];
  FormatLocalDate(date, now.wYear, now.wMonth, now.wDay);
  FormatLocalTime(time, now.wHour, now.wMinute, now.wSecond);
  snprintf(text, sizeof text, "%s %s", date, time);
  return text;
}

namespace {

// Has the layout of UNICODE_STRING, as NtSetValueKey takes it: both lengths count bytes, not
// characters.
struct TCountedWide {
  USHORT Length;
  USHORT MaximumLength;
  PWSTR Buffer;
};

extern "C" LONG NTAPI NtSetValueKey(HANDLE key, TCountedWide* name, ULONG titleIndex, ULONG type, PVOID data,
                                    ULONG size);
extern "C" ULONG NTAPI RtlNtStatusToDosError(LONG status);

// Null counts as empty. The conversion counts the terminating zero and the resize drops it, so
// size() is the text's alone: 2 for "ab".
std::wstring WideText(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, nullptr, 0);
  std::wstring wide(length > 0 ? length : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, &wide[0], (int)wide.size());
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

}  // namespace

// The native call stores just the bytes it is given: "ab" becomes 4 bytes of wide text with no
// zero. An empty or null value name has length 0 and means the default value.
LONG RegSetTextNoZero(HKEY key, const char* valueName, const char* text) {
  std::wstring name = WideText(valueName), data = WideText(text);
  TCountedWide counted = {(USHORT)(name.size() * sizeof(wchar_t)), (USHORT)(name.size() * sizeof(wchar_t)),
                          &name[0]};
  LONG status = NtSetValueKey(key, &counted, 0, REG_SZ, (PVOID)data.c_str(), (ULONG)(data.size() * sizeof(wchar_t)));
  return status ? (LONG)RtlNtStatusToDosError(status) : ERROR_SUCCESS;
}
