// The gateway session library stand-in: passwords from the registry, and a
// log of the calls.
#include "brevo.h"

#include <string.h>

#include <string>

#include "regutil.h"
#include "textutil.h"

namespace {

// These variables carry all state between calls: a lookup or name service call writes them, and
// BrevoGetLastError and BrevoStandInGetLog read them back. They start zeroed when the DLL loads.
BrevoStandInLog callLog;
char password[256];
int lastError;

}  // namespace

extern "C" {

int WINAPI BrevoStartup(void) { return 1; }

int WINAPI BrevoShutDown(void) { return 1; }

int WINAPI BrevoGetLastError(void) { return lastError; }

const char* WINAPI BrevoGetPassword(const char* tag, int secured, const char* userName) {
  // Logged before the arguments are checked, so a refused request is counted too, with null names
  // stored as empty text.
  ++callLog.passwordCalls;
  CopyStringN(callLog.tag, tag ? tag : "", sizeof callLog.tag);
  callLog.secured = secured;
  CopyStringN(callLog.userName, userName ? userName : "", sizeof callLog.userName);
  // Cleared first, so both failing returns below leave it 0.
  callLog.answered = 0;
  if (!tag || !*tag || !userName || !*userName) {
    lastError = 1;
    return 0;
  }
  std::string key = std::string(BREVO_PASSWORD_KEY) + "\\" + tag;
  if (!RegReadValue(HKEY_CURRENT_USER, key.c_str(), userName, password, sizeof password)) {
    // The tag and user were given but the read failed; 1 means either was null or empty.
    lastError = 2;
    return 0;
  }
  lastError = 0;
  callLog.answered = 1;
  return password;
}

int WINAPI BrevoSetNameService(const char* host, const char* port) {
  ++callLog.nameServiceCalls;
  CopyStringN(callLog.host, host ? host : "", sizeof callLog.host);
  CopyStringN(callLog.port, port ? port : "", sizeof callLog.port);
  return 1;
}

int WINAPI BrevoStandInGetLog(BrevoStandInLog* log) {
  if (!log) return 0;
  *log = callLog;
  return 1;
}

}  // extern "C"
