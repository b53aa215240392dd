// A stand-in of the optional splash library for the tests: it keeps what
// it was given, shows nothing, and says it showed the splash.
#include <windows.h>
#include <string.h>

static BYTE LastRecord[48];
static DWORD SplashArgs[2];
static HWND AboutWindows[2];
static LONG SplashCalls, AboutCalls;

extern "C" {

__declspec(dllexport) int WINAPI ShowSplash(DWORD zero, const BYTE* record, DWORD two) {
  SplashArgs[0] = zero;
  SplashArgs[1] = two;
  // The record's first byte is its size.
  if (record) memcpy(LastRecord, record, record[0] <= sizeof LastRecord ? record[0] : sizeof LastRecord);
  InterlockedIncrement(&SplashCalls);
  return 1;
}

__declspec(dllexport) int WINAPI ShowAbout(HWND frame, HWND frameAgain, const BYTE* record) {
  AboutWindows[0] = frame;
  AboutWindows[1] = frameAgain;
  if (record) memcpy(LastRecord, record, sizeof LastRecord);
  InterlockedIncrement(&AboutCalls);
  return 1;
}

// For the tests: what the last calls got.
__declspec(dllexport) void WINAPI StandInCalls(LONG* splash, LONG* about, BYTE* record, DWORD* args, HWND* windows) {
  *splash = SplashCalls;
  *about = AboutCalls;
  memcpy(record, LastRecord, sizeof LastRecord);
  memcpy(args, SplashArgs, sizeof SplashArgs);
  memcpy(windows, AboutWindows, sizeof AboutWindows);
}
}
