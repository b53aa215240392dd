// The monitor's heap text.
#include "qvstring.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps one heap text or null, with memory from malloc, calloc or _strdup that free gives back.
// Assign and Append build the new text before freeing the old, so the argument may lie inside the
// string's own text. Mid copies into a buffer of its own and ends in Assign, so Left and Right too
// can write into the string they read from.
KvString::~KvString() { free(text); }

int KvString::Length() const { return text ? (int)strlen(text) : 0; }

int KvString::IsEmpty() const { return !text || !*text; }

void KvString::Clear() {
  free(text);
  text = nullptr;
}

void KvString::Assign(const char* other) {
  if (other == text) return;
  char* copy = other ? _strdup(other) : nullptr;
  free(text);
  text = copy;
}

// The test uses the text's length, not the allocated size, and a longer request drops the old text
// instead of copying it: "ABC" survives Reserve(3), but Reserve(4) gives five zero bytes.
char* KvString::Reserve(int n) {
  if (n < 0) n = 0;
  if (text && (int)strlen(text) >= n) return text;
  free(text);
  text = (char*)calloc((size_t)n + 1, 1);
  return text;
}

void KvString::Append(const char* other) {
  if (!other) return;
  size_t had = text ? strlen(text) : 0, more = strlen(other);
  char* joined = (char*)malloc(had + more + 1);
  if (!joined) return;
  if (had) memcpy(joined, text, had);
  memcpy(joined + had, other, more + 1);
  free(text);
  text = joined;
}

int KvString::Equals(const char* other) const {
  if (!text || !other) return !text && !other;
  return strcmp(text, other) == 0;
}

int KvString::OccursIn(const char* other) const {
  return text && other && *other && strstr(other, text) != nullptr;
}

int KvString::Find(const char* other) const {
  if (!text || !other) return -1;
  const char* at = strstr(text, other);
  return at ? (int)(at - text) : -1;
}

void KvString::Mid(KvString& out, int start, int count) const {
  int length = Length();
  if (!text || start < 0 || start > length) {
    out.Assign("");
    return;
  }
  int rest = length - start;
  // For "ABCDEF" with start 4 and count 5, rest is 2 and the result "EF".
  if (count < 0 || count > rest) count = rest;
  char* buffer = (char*)malloc((size_t)count + 1);
  if (!buffer) return;
  memcpy(buffer, text + start, (size_t)count);
  buffer[count] = 0;
  out.Assign(buffer);
  free(buffer);
}

// A negative n becomes 0, because Mid would take it as the whole rest.
void KvString::Left(KvString& out, int n) const { Mid(out, 0, n < 0 ? 0 : n); }

void KvString::Right(KvString& out, int n) const {
  int length = Length();
  if (n < 0) n = 0;
  if (n > length) n = length;
  Mid(out, length - n, n);
}

void QvString::ReadWindowText(HWND window) {
  int length = window ? GetWindowTextLengthA(window) : 0;
  char* buffer = Reserve(length + 1);
  if (!buffer) return;
  buffer[0] = 0;
  if (window) GetWindowTextA(window, buffer, length + 1);
}

void QvString::FormatError(DWORD code) {
  char* message = nullptr;
  DWORD got = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, (char*)&message, 0, nullptr);
  if (got && message) {
    Assign(message);
  } else {
    char fallback[48];
    snprintf(fallback, sizeof fallback, "Unknown error: 0x%lX", (unsigned long)code);
    Assign(fallback);
  }
  // The system allocated the message, so LocalFree and not free must release it; Assign has made
  // its own copy.
  if (message) LocalFree(message);
}

int QvString::ReadRegistry(HKEY root, const char* path, const char* value) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  char buffer[128] = {};
  // One byte is held back, so data stored without a terminator still ends in a zero. A value
  // longer than 127 bytes fails the query and answers 0.
  DWORD size = sizeof buffer - 1, type = 0;
  LONG status = RegQueryValueExA(key, value, nullptr, &type, (BYTE*)buffer, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  buffer[sizeof buffer - 1] = 0;
  Assign(buffer);
  return 1;
}
