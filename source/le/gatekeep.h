// gatekeep.dll: the login engine. The same channel calls as linkhub, with
// the prefix CA, plus the automated login and logout scripts that run after
// a channel opens and before it closes. What a client of the module includes.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "linkhub.h"

#ifdef GATEKEEP_BUILD
#define CAAPI extern "C"  // exported by the .def file, with ordinals
#else
#define CAAPI extern "C" __declspec(dllimport)
#endif

// Login and logout progress, sent to the channel's event window with the
// code in wParam.
enum { WM_LOGIN_EVENT = WM_USER + 6 };
enum {
  LOGIN_START = 1,
  LOGIN_PROGRESS = 2,  // lParam: the percentage done
  LOGIN_STOP = 3,
  LOGIN_FAILED = 4,
  LOGOUT_START = 5,
  LOGOUT_PROGRESS = 6,
  LOGOUT_STOP = 7,
  LOGOUT_FAILED = 8,
  LOGOUT_ABORTED = 9
};

// Login properties of a channel. Index 0 holds the host settings, index 1
// the node settings.
#define LE_GUID(name, l) \
  static const GUID name = {l, 0x3BF9, 0x11D2, {0xB8, 0xE5, 0x00, 0xC0, 0x4F, 0xA9, 0xD8, 0x61}}
LE_GUID(GUID_LE_LOGIN_SETTINGS, 0x2AE71591);      // LoginSettings
LE_GUID(GUID_LE_LOGIN_SCRIPT_FILE, 0x2AE71592);   // present: the script is read from that file
LE_GUID(GUID_LE_LOGIN_SCRIPT, 0x2AE71593);        // script text
LE_GUID(GUID_LE_LOGOUT_SCRIPT_FILE, 0x2AE71595);
LE_GUID(GUID_LE_LOGOUT_SCRIPT, 0x2AE71596);
#undef LE_GUID
enum { LE_INDEX_HOST = 0, LE_INDEX_NODE = 1 };

// User access levels.
enum { LE_ACCESS_NONE = 0, LE_ACCESS_READ = 1, LE_ACCESS_WRITE = 2, LE_ACCESS_ALL = 3 };

#pragma pack(push, 2)
struct LoginSettings {
  DWORD size;  // 32; any other value counts as no record
  WORD access;
  WORD reserved;  // kept as read
  DWORD loginEnabled;
  DWORD loginShowProgress;
  DWORD loginEcho;  // received text reaches the caller during the login
  DWORD logoutEnabled;
  DWORD logoutShowProgress;
  DWORD logoutEcho;  // stored only
};
#pragma pack(pop)
static_assert(sizeof(LoginSettings) == 32, "login settings record is 32 bytes");
static_assert(offsetof(LoginSettings, access) == 4, "access level at 4");
static_assert(offsetof(LoginSettings, loginEnabled) == 8, "login enabled at 8");
static_assert(offsetof(LoginSettings, loginShowProgress) == 12, "login dialog at 12");
static_assert(offsetof(LoginSettings, loginEcho) == 16, "login echo at 16");
static_assert(offsetof(LoginSettings, logoutEnabled) == 20, "logout enabled at 20");
static_assert(offsetof(LoginSettings, logoutShowProgress) == 24, "logout dialog at 24");
static_assert(offsetof(LoginSettings, logoutEcho) == 28, "logout echo at 28");

// Bits that CAInfo puts in CommInfoRecord::loginFlags.
enum { LE_INFO_LOGIN = 1, LE_INFO_LOGOUT = 2 };

// Per process.
CAAPI int WINAPI CAInitialisation(HWND appWindow, const char* appText, DWORD reserved);
CAAPI int WINAPI CAFinale(DWORD reserved);

// Per channel; arguments and results as the COMM calls of the same name.
CAAPI int WINAPI CAStartUp(HCHANNEL channel, DWORD callerValue, HWND eventWindow);
CAAPI int WINAPI CAShutdown(HCHANNEL channel);
CAAPI int WINAPI CAOpen(HCHANNEL channel, const char* parameter);
CAAPI int WINAPI CAOpenAsynchronous(HCHANNEL channel, const char* parameter);
CAAPI int WINAPI CAOpenFinished(HCHANNEL channel, int event);
CAAPI int WINAPI CAAbortOpen(HCHANNEL channel, int value);
// Runs the logout script to its end before the connection closes.
CAAPI int WINAPI CAClose(HCHANNEL channel, int value);
// While a script runs: CAWrite refuses, CARead hands the text to the script.
CAAPI int WINAPI CARead(HCHANNEL channel, void* buffer, int size);
CAAPI int WINAPI CAWrite(HCHANNEL channel, const void* data, int length);
CAAPI int WINAPI CAMode(HCHANNEL channel, int mode, int value);
CAAPI int WINAPI CAState(HCHANNEL channel);
CAAPI int WINAPI CARequest(HCHANNEL channel, int request, void* data);
CAAPI int WINAPI CASetupConnection(HCHANNEL channel, int value);
CAAPI int WINAPI CAHangupConnection(HCHANNEL channel);
CAAPI int WINAPI CAConfigInfo(HCHANNEL channel, char* buffer, int size);
CAAPI int WINAPI CAInfo(HCHANNEL channel, CommInfoRecord* info);
CAAPI int WINAPI CAError(HCHANNEL channel, int* severity, char* buffer, int size);
// Stops a running login or logout; with none running, the next CAClose
// runs no logout script (the connection is gone).
CAAPI int WINAPI LoginAbort(HCHANNEL channel);

CAAPI int WINAPI CACanAddPropertyPage(HCHANNEL channel, HWND sheet);
