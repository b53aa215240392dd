// What the test driver records of its calls and how a test steers it
// (TdState, exported by the driver).
#pragma once

#include <windows.h>

#include <string>

#include "brws.h"

enum {
  TD_DONE_AT_ONCE = 0,  // BRWSCanClose answers 1 at once
  TD_DONE_LATER = 1,    // timer 512 on the hidden window ends the request
  TD_NEVER_DONE = 2,    // stays pending
  TD_FAULT = 3          // BRWSRequest faults
};

struct TdRecord {
  // Steering.
  int mode = TD_DONE_AT_ONCE;
  int requestAnswer = 0;
  int finishCode = 0;
  int activateAnswer = 0;
  UINT laterMs = 100;
  int fetchAnswer = 0;
  char driverBook[64] = "";  // answer of configuration operation 6
  // Calls.
  int inits = 0, dones = 0, requests = 0, activates = 0, fetches = 0, setBooks = 0;
  int infos = 0;  // BRWSGetInfo, while a holder keeps the module loaded
  int lastActivate = -1;
  BrowserInitRecord init = {};
  std::string book, word, faultCode, parameter, setBook, fetchBook, fetchDocument, fetchDestination;
  bool bookNull = false;
  DWORD category = 0, fetchTimeout = 0;
  bool pending = false;
};

typedef TdRecord*(WINAPI* TDSTATE)();
typedef DWORD(WINAPI* TDNOTIFY)(DWORD type, DWORD first, DWORD second);
