// brevo.dll, the project's stand-in for the gateway session library: the
// five entry points the gateway target binds (stdcall, undecorated names),
// over a password store that tests fill in the registry. It remembers what
// it was told and asked, for the tests to read back.
#pragma once

#include <windows.h>

// Passwords: a subkey per password tag under this key (current user), a
// text value per user name.
#define BREVO_PASSWORD_KEY "Software\\Norvalis\\Brevo Stand-in\\Passwords"

extern "C" {
int WINAPI BrevoStartup(void);
int WINAPI BrevoShutDown(void);
int WINAPI BrevoGetLastError(void);
// The stored password of the user under the tag, or null when none is
// known. The text stays valid until the next call.
const char* WINAPI BrevoGetPassword(const char* tag, int secured, const char* userName);
int WINAPI BrevoSetNameService(const char* host, const char* port);
}

// What the stand-in has been told and asked since it was loaded.
struct BrevoStandInLog {
  int nameServiceCalls;
  char host[80];
  char port[40];
  int passwordCalls;  // the last request follows
  char tag[80];
  int secured;
  char userName[80];
  int answered;  // 1 when the last request found a password
};

extern "C" int WINAPI BrevoStandInGetLog(BrevoStandInLog* log);
typedef int(WINAPI* BREVOSTANDINGETLOG)(BrevoStandInLog* log);
