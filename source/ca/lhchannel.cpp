// The channel exports: attach and detach, opening (also asynchronous),
// closing and the calls forwarded to the channel's protocol driver.
#include <new>

#include <string.h>

#include "cfgvault.h"
#include "lhint.h"

namespace {

// The driver's configuration text, as large as any driver writes; error
// texts get the same room.
const int kConfigTextSize = 2048;
const int kErrorTextSize = 2048;

// A driver that reports failure makes the error class 3: its own text says why.
int DriverResult(CommChannelRecord* record, int result) {
  // Any nonzero driver value counts as success, a negative one too, and is flattened to 1: a
  // driver call that returns 5 or -1 comes back as 1. COMMRead therefore does not use this helper,
  // since it has to pass a count through and treat a negative value as failure.
  if (!result) {
    LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
    return 0;
  }
  LhClearError(record);
  return 1;
}

// The slot is cleared before the record is deleted, so the channel is not left holding a pointer
// to freed memory. The driver's own shutdown is not called here; a caller with a started driver
// must do that first, because the unload drops the entry point. The record is invalid afterwards.
void Detach(HCHANNEL channel, CommChannelRecord* record) {
  NCSetHandleToLocalData(channel, LhSlot(), 0);
  LhUnloadDriver(record);
  delete record;
}

}  // namespace

// ---------------------------------------------------------------- internal

void LhFillStartUpBlock(CommChannelRecord* record, HCHANNEL channel) {
  record->size = 84;
  record->appWindow = LhAppWindow();
  record->appText = LhAppText();
  record->channel = channel;
  record->getProp = NCGetProp;
  record->setProp = NCSetProp;
  // Points into the record itself, so a record must stay at its address and not be copied. A
  // driver reload resets the contents but leaves this pointer valid.
  record->infoRecord = &record->protocolInfo;
  record->inServer = NCIsRunningInServer() ? 1 : 0;
  record->protocolInfo.size = sizeof record->protocolInfo;
}

void LhStoreConfigText(CommChannelRecord* record) {
  char text[kConfigTextSize];
  memset(text, 0, sizeof text);
  if (!record->pConfigInfo(record, text, sizeof text)) {
    LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
    return;
  }
  // The terminator is forced, so strlen stays inside the buffer even if the driver filled it all.
  // The stored size counts the terminator: "abc" is stored as 4 bytes.
  text[sizeof text - 1] = 0;
  NCSetProp(record->channel, &GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION, text, (unsigned)strlen(text) + 1);
}

// Success means only that the driver accepted the abort. asyncOpen stays set here; it is
// COMMOpenFinished that clears it when the final event is reported.
int LhAbortOpen(CommChannelRecord* record, int value) {
  if (!record->pAbortOpen) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_NOT_IMPLEMENTED);
    return 0;
  }
  if (record->pAbortOpen(record, value)) {
    LhClearError(record);
    return 1;
  }
  // The driver's codes 4 and 5 are the two reasons callers act upon.
  int severity = 0;
  char text[kErrorTextSize] = "";
  // The call needs room for a text, but only the code is used.
  int code = record->pError(record, &severity, text, sizeof text);
  if (code == 4)
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_ASYNC_PENDING);
  else if (code == 5)
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_NOT_OPENING);
  else
    LhSetError(record, COMM_ERRCLASS_DRIVER, (DWORD)code);
  return 0;
}

// An accepted abort ends the call at once, with pClose not called and both flags untouched. If the
// abort fails because nothing was opening, the stale asyncOpen is dropped and pClose runs only for
// an open channel. After any other abort failure pClose is still tried. With neither flag set,
// closing succeeds without calling the driver.
int LhClose(CommChannelRecord* record, int value) {
  if (record->asyncOpen) {
    if (LhAbortOpen(record, value)) return 1;
    // The class is tested along with the code because a driver's own code, recorded under the
    // driver class, could have the same number.
    if (record->errorClass == COMM_ERRCLASS_OWN && record->errorCode == COMMERR_NOT_OPENING) record->asyncOpen = 0;
  }
  if (record->openFlag || record->asyncOpen) {
    if (!record->pClose(record, value)) {
      // openFlag is kept on failure, so a later close calls the driver again.
      LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
      return 0;
    }
    record->openFlag = 0;
  }
  // Also wipes the error that a failed abort above may have left.
  LhClearError(record);
  return 1;
}

// ------------------------------------------------------------------ exports

COMMAPI int WINAPI COMMStartUp(HCHANNEL channel, DWORD callerValue, HWND eventWindow) {
  if (!channel) return 0;
  CommChannelRecord* record = new (std::nothrow) CommChannelRecord();
  if (!record) {
    LhSetError(0, COMM_ERRCLASS_OWN, COMMERR_INTERNAL);
    return 0;
  }
  LhFillStartUpBlock(record, channel);
  record->callerValue = callerValue;
  record->eventWindow = eventWindow;
  LhClearError(record);
  NCSetHandleToLocalData(channel, LhSlot(), (DWORD)(UINT_PTR)record);
  LhTrace("COMMStartUp: channel %p, caller value %lu, event window %p", channel, callerValue, (void*)eventWindow);

  // The record is filled and attached before this call, since loading reads the protocol property
  // through record->channel and hands the record to the driver's start-up. After a failure the
  // record is deleted, and the reason remains readable as the module's last error.
  if (!LhLoadDriver(record)) {
    Detach(channel, record);
    return 0;
  }
  return 1;
}

COMMAPI int WINAPI COMMShutdown(HCHANNEL channel) {
  // A record left without a driver by a failed reload still detaches.
  CommChannelRecord* record = LhFindRecord(channel);
  if (!record) return 0;
  LhTrace("COMMShutdown: channel %p", channel);
  // Must come before Detach, which frees the library holding this code.
  if (record->driverModule) record->pShutdown(record);
  Detach(channel, record);
  LhClearError(0);
  return 1;
}

COMMAPI int WINAPI COMMOpen(HCHANNEL channel, const char* parameter) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  record->openFlag = (DWORD)record->pOpen(record, parameter);
  LhTrace("COMMOpen: channel %p, result %lu", channel, record->openFlag);
  if (!record->openFlag) {
    LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
    return 0;
  }
  // Cleared before the text is stored, not after: if the driver gives no text, the open still
  // returns 1 and that error stays readable.
  LhClearError(record);
  LhStoreConfigText(record);
  return 1;
}

COMMAPI int WINAPI COMMOpenAsynchronous(HCHANNEL channel, const char* parameter) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  if (!record->pOpenAsynchronous) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_NOT_IMPLEMENTED);
    return 0;
  }
  record->asyncOpen = (DWORD)record->pOpenAsynchronous(record, parameter);
  LhTrace("COMMOpenAsynchronous: channel %p, result %lu", channel, record->asyncOpen);
  // A result of 1 says the open has started, not that it is complete; the outcome arrives through
  // COMMOpenFinished.
  return DriverResult(record, record->asyncOpen != 0);
}

COMMAPI int WINAPI COMMOpenFinished(HCHANNEL channel, int event) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  LhTrace("COMMOpenFinished: channel %p, event %d", channel, event);
  // The return value tells whether the event was recognised, not whether the open worked: a failed
  // or aborted open returns 1 with its error recorded. An unknown event leaves both flags as they
  // were.
  switch (event) {
    case PE_OPEN_SUCCEEDED:
      record->openFlag = 1;
      record->asyncOpen = 0;
      LhClearError(record);
      LhStoreConfigText(record);
      return 1;
    case PE_OPEN_FAILED:
      record->asyncOpen = 0;
      record->openFlag = 0;
      LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
      return 1;
    case PE_OPEN_ABORTED:
      record->asyncOpen = 0;
      record->openFlag = 0;
      LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_OPEN_ABORTED);
      return 1;
    default:
      LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_UNKNOWN_EVENT);
      return 0;
  }
}

COMMAPI int WINAPI COMMAbortOpen(HCHANNEL channel, int value) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  LhTrace("COMMAbortOpen: channel %p", channel);
  return LhAbortOpen(record, value);
}

COMMAPI int WINAPI COMMClose(HCHANNEL channel, int value) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  LhTrace("COMMClose: channel %p, open %lu, opening %lu", channel, record->openFlag, record->asyncOpen);
  return LhClose(record, value);
}

COMMAPI int WINAPI COMMRead(HCHANNEL channel, void* buffer, int size) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  int count = record->pRead(record, buffer, size);
  // Failure and "no data" both return 0; the recorded error tells them apart, as it is cleared
  // when the driver returns 0 itself.
  if (count < 0) {
    LhSetError(record, COMM_ERRCLASS_DRIVER, 0);
    return 0;
  }
  LhClearError(record);
  return count;
}

COMMAPI int WINAPI COMMWrite(HCHANNEL channel, const void* data, int length) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  return DriverResult(record, record->pWrite(record, data, length));
}

COMMAPI int WINAPI COMMMode(HCHANNEL channel, int mode, int value) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  return DriverResult(record, record->pMode(record, mode, value));
}

COMMAPI int WINAPI COMMSetupConnection(HCHANNEL channel, int value) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  return DriverResult(record, record->pSetupConnection(record, value));
}

COMMAPI int WINAPI COMMHangupConnection(HCHANNEL channel) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  return DriverResult(record, record->pHangupConnection(record));
}

COMMAPI int WINAPI COMMConfigInfo(HCHANNEL channel, char* buffer, int size) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  return DriverResult(record, record->pConfigInfo(record, buffer, size));
}

COMMAPI int WINAPI COMMRequest(HCHANNEL channel, int request, void* data) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  // An optional entry point, null when the driver does not export it, so it is tested before the
  // call.
  if (!record->pRequest) {
    LhSetError(record, COMM_ERRCLASS_OWN, COMMERR_NOT_IMPLEMENTED);
    return 0;
  }
  return DriverResult(record, record->pRequest(record, request, data));
}

COMMAPI int WINAPI COMMState(HCHANNEL channel) {
  CommChannelRecord* record = LhDriverRecord(channel);
  if (!record) return 0;
  // The driver's state is returned unchanged and may itself be 0. Clearing the error distinguishes
  // that from the 0 above, where the lookup has recorded one.
  LhClearError(record);
  return record->pState(record);
}
