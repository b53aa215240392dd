// Module frame of linkhub: load and unload, the module's state and last
// error, the error texts, and the per-process exports.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cfgvault.h"
#include "lhint.h"
#include "company.h"
#include "modpath.h"
#include "pathutil.h"
#include "pxtrace.h"
#include "textutil.h"

namespace {

// Attach fills instance, slot, directory and helpPath once at load; the module's other code reads
// them through the Lh functions further down.
HMODULE instance;
// Index under which a channel handle keeps the pointer to its CommChannelRecord. LhFindRecord and
// COMMError fetch the record with it.
int slot;
bool started;    // NCStartup succeeded, so unload owes an NCShutDown
bool slotTaken;  // likewise NCFreeIndex
char directory[MAX_PATH];
char helpPath[MAX_PATH];

HWND appWindow;
char* appText;

// The module's last error. LhSetError overwrites it on every call, for an attached channel too,
// and COMMError falls back on it for a channel without a record.
DWORD moduleClass;
DWORD moduleCode;

const char kHelpFile[] = "commapi.hlp";

struct TErrorText {
  DWORD code;
  const char* text;
  int severity;
};

const TErrorText kErrors[] = {
    {COMMERR_INTERNAL, "CommApi - Internal Error", COMM_SEVERITY_SEVERE},
    {COMMERR_INVALID_CHANNEL, "Internal error: invalid channel identifier", COMM_SEVERITY_SEVERE},
    {COMMERR_DRIVER_NOT_FOUND, "The communication protocol driver could not be loaded", COMM_SEVERITY_ERROR},
    {COMMERR_CHANNEL_SETTINGS, "The channel settings could not be retrieved", COMM_SEVERITY_ERROR},
    {COMMERR_INVALID_DRIVER, "The communication protocol driver is invalid", COMM_SEVERITY_ERROR},
    {COMMERR_ADD_PAGE, "Internal error: cannot add property page", COMM_SEVERITY_SEVERE},
    {COMMERR_NO_PROTOCOL, "No communication protocol selected", COMM_SEVERITY_ERROR},
    {COMMERR_NO_DRIVER, "No communication protocol driver loaded", COMM_SEVERITY_ERROR},
    {COMMERR_NOT_IMPLEMENTED, "Operation not implemented", COMM_SEVERITY_SEVERE},
    {COMMERR_ASYNC_PENDING, "Asynchronous operation pending", COMM_SEVERITY_SEVERE},
    {COMMERR_NOT_OPENING, "Channel is not being opened", COMM_SEVERITY_SEVERE},
    {COMMERR_NOT_CLOSED, "Channel is not closed", COMM_SEVERITY_SEVERE},
    {COMMERR_OPEN_ABORTED, "Asynchronous opening of channel was aborted", COMM_SEVERITY_SEVERE},
    {COMMERR_UNKNOWN_EVENT, "An unknown event was received", COMM_SEVERITY_SEVERE},
    {COMMERR_NO_MEMORY, "Dynamic memory could not be allocated", COMM_SEVERITY_SEVERE},
    {COMMERR_STRING_COPY, "String could not be copied", COMM_SEVERITY_SEVERE},
};
// Its own code is never returned: COMMError hands back the code it looked up. Code 16, for one,
// has no table entry, so it yields this text at severe level and still returns 16.
const TErrorText kUnknownError = {0, "Unknown Error", COMM_SEVERITY_SEVERE};

const TErrorText& ErrorText(DWORD code) {
  for (const TErrorText& entry : kErrors)
    if (entry.code == code) return entry;
  return kUnknownError;
}

// The first three steps decide whether the module can serve at all.
bool Attach(HINSTANCE self) {
  instance = self;
  // The flags set on the way record how far the load came, and Detach undoes just that much.
  if (!NCStartup(NC_VERSION, 0)) return false;
  started = true;
  // Slot 0 is a valid index: failure shows only in the module's error.
  slot = NCAllocIndex();
  if (NCGetLastError(0) != NCERR_SUCCESS) return false;
  slotTaken = true;
  // A refused registration fails the load as well. slotTaken is already set by then, so Detach
  // gives the index back.
  if (!NCRegisterCallBack(NC_ORDER_PROTOCOL_PAGES, COMMAPICanAddPropertyPage)) return false;
  lstrcpynA(directory, ThisModuleFolder().c_str(), sizeof directory);
  // No separator is put between the two parts, so the folder must already end in one. sizeof
  // kHelpFile is 12 with its terminator, which allows a folder of up to 248 characters in the
  // 260-byte buffer; a longer one leaves helpPath empty.
  if (strlen(directory) + sizeof kHelpFile <= sizeof helpPath)
    snprintf(helpPath, sizeof helpPath, "%s%s", directory, kHelpFile);
  return true;
}

// Undoes Attach in reverse: the index goes back while the naming and configuration module is still
// started. Clearing each flag and the text pointer makes a second call do nothing.
void Detach() {
  if (slotTaken) NCFreeIndex(slot);
  slotTaken = false;
  if (started) NCShutDown();
  started = false;
  free(appText);
  appText = 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (Attach(self)) return TRUE;
    // Undone at once; a detach call that may follow finds nothing left.
    Detach();
    return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) Detach();
  // Thread notifications end here too; they need no work, as no state is kept per thread.
  return TRUE;
}

// ---------------------------------------------------------------- internal

HMODULE LhInstance() { return instance; }
int LhSlot() { return slot; }
const char* LhDirectory() { return directory; }
const char* LhHelpPath() { return helpPath; }
HWND LhAppWindow() { return appWindow; }
const char* LhAppText() { return appText; }

// A null record sets the module's error alone. With a record both are set, so the module's error
// is the latest one of any channel.
void LhSetError(CommChannelRecord* record, DWORD errorClass, DWORD code) {
  if (record) {
    record->errorClass = errorClass;
    record->errorCode = code;
  }
  moduleClass = errorClass;
  moduleCode = code;
}

void LhTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_CA | PXTRACE_DETAILED, format, args);
  va_end(args);
}

// Returns null for a null channel and for one without a record here, and in both cases has already
// set the module's error to invalid channel. Callers only need to return.
CommChannelRecord* LhFindRecord(HCHANNEL channel) {
  CommChannelRecord* record = channel ? (CommChannelRecord*)(UINT_PTR)NCGetHandleToLocalData(channel, slot) : 0;
  if (!record) LhSetError(0, COMM_ERRCLASS_OWN, COMMERR_INVALID_CHANNEL);
  return record;
}

// For calls that go on to use the driver's entry points: a record that comes back has a driver
// module. One without it gets COMMERR_NO_DRIVER, stored in the record as well, so COMMError on
// that channel reports it.
CommChannelRecord* LhDriverRecord(HCHANNEL channel) {
  CommChannelRecord* record = LhFindRecord(channel);
  if (record && !record->driverModule) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_NO_DRIVER);
    return 0;
  }
  return record;
}

// ------------------------------------------------------------------ exports

COMMAPI int WINAPI COMMInitialisation(HWND window, const char* text, DWORD) {
  appWindow = window;
  // Records already attached point at the old copy; it stays until the
  // process ends rather than dangle under a driver.
  appText = 0;
  // A null or an empty text both leave appText null, and the trace below prints it as empty.
  if (text && *text) {
    size_t size = strlen(text) + 1;
    appText = (char*)malloc(size);
    if (!appText) {
      LhSetError(0, COMM_ERRCLASS_OWN, COMMERR_NO_MEMORY);
      return 0;
    }
    memcpy(appText, text, size);
  }
  LhTrace("COMMInitialisation: window %p, text \"%s\"", (void*)window, appText ? appText : "");
  return 1;
}

COMMAPI int WINAPI COMMFinale(DWORD) {
  free(appText);
  appText = 0;
  LhTrace("COMMFinale");
  return 1;
}

COMMAPI int WINAPI COMMInfo(HCHANNEL channel, CommInfoRecord* info) {
  // The fixed words are there even when the driver cannot be asked.
  if (info) {
    memset(info, 0, sizeof *info);
    info->size = sizeof *info;
    info->version = COMM_INTERFACE_VERSION;
    info->version2 = COMM_INTERFACE_VERSION2;
    info->vendor = kCompanyName;
    info->helpFile = kHelpFile;
  }
  // The error is already set when this returns null: invalid channel or no driver.
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  // Checked only after the record is found, so that the error can be stored with the channel.
  if (!info) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_INTERNAL);
    return 0;
  }
  // The size word goes in before the call. protocolNumber picks one of the protocols the driver
  // offers, as a driver may hold several.
  record->protocolInfo.size = sizeof record->protocolInfo;
  if (!record->pInfo(&record->protocolInfo, (int)record->protocolNumber)) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_INVALID_DRIVER);
    return 0;
  }
  // A plain structure copy: the strings in it stay pointers to the driver's text.
  info->protocolInfo = record->protocolInfo;
  LhClearError(record);
  return 1;
}

COMMAPI int WINAPI COMMError(HCHANNEL channel, int* severity, char* buffer, int size) {
  int ignored;
  // From here on severity can be written without a test, also by the driver's pError.
  if (!severity) severity = &ignored;
  *severity = COMM_SEVERITY_SEVERE;
  // LhFindRecord would not do here: on failure it overwrites the module's error, the very value
  // that is to be reported below.
  CommChannelRecord* record = channel ? (CommChannelRecord*)(UINT_PTR)NCGetHandleToLocalData(channel, slot) : 0;
  DWORD errorClass = COMM_ERRCLASS_OWN, code = COMMERR_INVALID_CHANNEL;
  if (record) {
    errorClass = record->errorClass;
    code = record->errorCode;
  } else if (channel) {
    errorClass = moduleClass;
    code = moduleCode;
  }
  switch (errorClass) {
    case COMM_ERRCLASS_OWN: {
      const TErrorText& entry = ErrorText(code);
      if (buffer) CopyStringN(buffer, entry.text, size);
      *severity = entry.severity;
      return (int)code;
    }
    case COMM_ERRCLASS_NAMING: {
      // For this class the stored code is not used; code and text are fetched anew from the naming
      // and configuration module.
      DWORD ncCode = NCGetLastError(channel);
      if (buffer && size > 0) NCFormatError((int)ncCode, buffer, size, 0);
      return (int)ncCode;
    }
    case COMM_ERRCLASS_DRIVER:
      // The driver fills severity, text and return value itself. Without a loaded driver the
      // result is 0, with the buffer untouched and the severity left at severe.
      if (record && record->driverModule) return record->pError(record, severity, buffer, size);
      return 0;
    default:
      return 0;
  }
}
