// Inside linkhub: module state, errors, trace and the driver loader shared
// by the exports.
#pragma once

#include "linkhub.h"

// Loading a driver can take a while (its own libraries, its settings).
// The system's shared cursor is loaded once: each load asked the server
// three times, at every channel a start reopens.
class TWaitCursor {
 public:
  TWaitCursor() : previous(SetCursor(WaitCursor())) {}
  ~TWaitCursor() { SetCursor(previous); }

 private:
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
  static HCURSOR WaitCursor() {
    static HCURSOR wait = LoadCursorA(0, IDC_WAIT);
    return wait;
  }
  HCURSOR previous;
};

// Module state (lhmain.cpp).
HMODULE LhInstance();
int LhSlot();
// linkhub's own folder, ending in a backslash.
const char* LhDirectory();
// "commapi.hlp" beside linkhub.
const char* LhHelpPath();
HWND LhAppWindow();
const char* LhAppText();

// Records the error on the record (when there is one) and as the module's
// last error, so that it stays readable after the record is gone.
void LhSetError(CommChannelRecord* record, DWORD errorClass, DWORD code);
inline void LhClearError(CommChannelRecord* record) { LhSetError(record, COMM_ERRCLASS_NONE, 0); }

// One line with the communication interface's tag, at the detailed level.
void LhTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The record attached to the channel; null with module error 11 when the
// channel is null or not attached.
CommChannelRecord* LhFindRecord(HCHANNEL channel);
// As LhFindRecord, and null with error 18 when no driver is loaded.
CommChannelRecord* LhDriverRecord(HCHANNEL channel);

// Driver loader (lhdriver.cpp). Loads the driver that the channel's
// protocol property names, with the wait cursor shown; false with the
// error recorded and nothing left loaded.
bool LhLoadDriver(CommChannelRecord* record);
// Releases the driver file and forgets its entry points.
void LhUnloadDriver(CommChannelRecord* record);
// Replaces the channel's driver after its protocol property changed; a
// channel that was open is closed and its owner asked to open it again.
int LhReloadDriver(CommChannelRecord* record);

// Channel steps shared by several exports (lhchannel.cpp).
// The start-up block of a record for the channel, as COMMStartUp makes it,
// without caller's value and event window.
void LhFillStartUpBlock(CommChannelRecord* record, HCHANNEL channel);
int LhAbortOpen(CommChannelRecord* record, int value);
int LhClose(CommChannelRecord* record, int value);
// Stores the driver's configuration text as the channel's connection
// description; a driver that gives none leaves class 3 recorded.
void LhStoreConfigText(CommChannelRecord* record);
