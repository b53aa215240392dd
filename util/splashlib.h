// The optional splash library ("qvsplash.dll") of the terminal and the
// tools: the product record it is handed and its two entry points, called
// in plain Win32 when the library is present.
#pragma once

#include <windows.h>
#include <stddef.h>

// The fields the splash library sees, at fixed offsets.
struct TProductRecord {
  BYTE size;  // 48
  BYTE reserved1[3];
  const char* productName;
  const char* productIdentity;  // the product version text
  const char* empty;            // the service-pack text, or null/empty without one
  const char* versionText;      // "7.2"
  const char* buildText;        // "(Build 57)"
  BYTE reserved2[8];
  const char* fixedLine;
  BYTE reserved3[4];
  const void* none;
  BYTE reserved4[4];
};
static_assert(sizeof(TProductRecord) == 48, "product record size");
static_assert(offsetof(TProductRecord, productName) == 4, "product name");
static_assert(offsetof(TProductRecord, productIdentity) == 8, "identity");
static_assert(offsetof(TProductRecord, empty) == 12, "empty text");
static_assert(offsetof(TProductRecord, versionText) == 16, "version");
static_assert(offsetof(TProductRecord, buildText) == 20, "build");
static_assert(offsetof(TProductRecord, fixedLine) == 32, "fixed line");
static_assert(offsetof(TProductRecord, none) == 40, "null pointer");

// Entry points of the splash library.
typedef int(WINAPI* TShowSplash)(DWORD zero, TProductRecord* record, DWORD two);
typedef int(WINAPI* TShowAbout)(HWND frame, HWND frameAgain, TProductRecord* record);

extern const char kSplashLibraryName[];

// The library, loaded at the first call and kept; null when it cannot be
// loaded.
HMODULE KeptSplashLibrary();
// "ShowSplash" of the kept library with a copy of the record. False when the
// library cannot be loaded; *answer is the export's answer, 0 without it.
bool SplashLibraryShowSplash(HWND parent, const TProductRecord* record, DWORD mode, int* answer = nullptr);
// "ShowAbout" with the owner in both window arguments and a copy of the
// record, the library loaded for the call and freed. False when it cannot
// be loaded; *called tells whether the export was there.
bool SplashLibraryShowAbout(HWND owner, const TProductRecord* record, bool* called = nullptr);
