// Registry values as text, last-error keeping, system error texts and
// times and dates after the user's regional settings.
#pragma once

#include <windows.h>

// value name null or empty: the key's default value. A value that does not
// fit leaves last error 234 and returns 0.
int RegReadValue(HKEY root, const char* keyPath, const char* valueName, char* result, int size);
// The same from a key the caller holds open.
int RegReadKeyValue(HKEY key, const char* valueName, char* result, int size);
// type: REG_SZ, REG_EXPAND_SZ, REG_DWORD (text read as a number) or
// REG_MULTI_SZ (NUL-separated texts ended by an empty one).
int RegWriteValue(HKEY root, const char* keyPath, const char* valueName, const char* value, DWORD type);
// A REG_SZ value whose stored bytes are the text's alone, without a
// terminating zero (Win32's own writes add one under Wine). The
// platform's error code, 0 on success.
LONG RegSetTextNoZero(HKEY key, const char* valueName, const char* text);
// The platform's error code, 0 on success.
LONG RegEnsureKey(HKEY root, const char* keyPath);
int RegDeleteKeyPath(HKEY root, const char* keyPath);
int RegDeleteValueAt(HKEY root, const char* keyPath, const char* valueName);

// Keeps the thread's last-error code across clean-up calls.
struct TLastErrorGuard {
  DWORD code;
  TLastErrorGuard();
  ~TLastErrorGuard();
};
void SaveLastError(TLastErrorGuard& guard);
void RestoreLastError(const TLastErrorGuard& guard);

// Static text, overwritten by every call. code 0: the thread's last error.
const char* GetSystemErrorText(DWORD code);
int IsUserAdministrator();

// seconds -1: no seconds.
int FormatLocalTime(char* result, int hours, int minutes, int seconds);
int FormatLocalDate(char* result, int year, int month, int day);
// Static text: today's date, a blank, the time with seconds.
const char* GetNowString();
