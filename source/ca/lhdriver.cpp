// Loading a channel's protocol driver: the protocol property, the file
// beside linkhub, the entry points bound by name, the driver's start-up;
// and the reload after the user chose another protocol.
#include <string.h>

#include "cfgvault.h"
#include "lhint.h"

namespace {

template <typename TProc>
void Bind(HMODULE module, const char* name, TProc& entry) {
  entry = reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Nothing of the driver may outlive its file: entry points and the texts
// its information record points at.
void ForgetDriver(CommChannelRecord* record) {
  record->pInfo = 0;
  record->pStartUp = 0;
  record->pShutdown = 0;
  record->pOpen = 0;
  record->pOpenAsynchronous = 0;
  record->pAbortOpen = 0;
  record->pClose = 0;
  record->pConfigInfo = 0;
  record->pMode = 0;
  record->pError = 0;
  record->pState = 0;
  record->pWrite = 0;
  record->pRead = 0;
  record->pSetupConnection = 0;
  record->pHangupConnection = 0;
  record->pRequest = 0;
  record->driverModule = 0;
  record->driverObject = 0;
  record->protocolNumber = 0;
  record->openFlag = 0;
  record->asyncOpen = 0;
  memset(&record->protocolInfo, 0, sizeof record->protocolInfo);
  record->protocolInfo.size = sizeof record->protocolInfo;
}

// The property names a file beside linkhub; a name with a folder in it
// names none, and must not reach a library elsewhere.
bool IsBareFileName(const char* name) { return !strpbrk(name, "\\/:"); }

bool Fail(CommChannelRecord* record, DWORD errorClass, DWORD code, HMODULE module = 0) {
  if (module) FreeLibrary(module);
  ForgetDriver(record);
  LhSetError(record, errorClass, code);
  return false;
}

bool Load(CommChannelRecord* record) {
  NCDRIVERSEL protocol;
  memset(&protocol, 0, sizeof protocol);
  unsigned got = NCGetProp(record->channel, &GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  protocol.DriverFile[sizeof protocol.DriverFile - 1] = 0;
  if (got != sizeof protocol || !protocol.DriverFile[0]) {
    LhTrace("Channel %p: no protocol selected (property of %u bytes)", record->channel, got);
    return Fail(record, COMM_ERRCLASS_OWN, COMMERR_NO_PROTOCOL);
  }

  char path[MAX_PATH];
  const char* folder = LhDirectory();
  bool fits = strlen(folder) + strlen(protocol.DriverFile) < sizeof path;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (fits && IsBareFileName(protocol.DriverFile)) {
    strcpy(path, folder);
    strcat(path, protocol.DriverFile);
    attributes = GetFileAttributesA(path);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    LhTrace("Channel %p: driver \"%s\" not found beside linkhub", record->channel, protocol.DriverFile);
    return Fail(record, COMM_ERRCLASS_OWN, COMMERR_DRIVER_NOT_FOUND);
  }

  // The driver's own libraries lie beside it, as linkhub's do.
  HMODULE module = LoadLibraryExA(path, 0, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    LhTrace("Channel %p: LoadLibrary(%s) failed, error %lu", record->channel, path, GetLastError());
    return Fail(record, COMM_ERRCLASS_OWN, COMMERR_INVALID_DRIVER);
  }
  Bind(module, "PROTOCOLInfo", record->pInfo);
  Bind(module, "PROTOCOLStartUp", record->pStartUp);
  Bind(module, "PROTOCOLShutdown", record->pShutdown);
  Bind(module, "PROTOCOLOpen", record->pOpen);
  Bind(module, "PROTOCOLOpenAsynchronous", record->pOpenAsynchronous);
  Bind(module, "PROTOCOLAbortOpen", record->pAbortOpen);
  Bind(module, "PROTOCOLClose", record->pClose);
  Bind(module, "PROTOCOLConfigInfo", record->pConfigInfo);
  Bind(module, "PROTOCOLMode", record->pMode);
  Bind(module, "PROTOCOLError", record->pError);
  Bind(module, "PROTOCOLState", record->pState);
  Bind(module, "PROTOCOLWrite", record->pWrite);
  Bind(module, "PROTOCOLRead", record->pRead);
  Bind(module, "PROTOCOLSetupConnection", record->pSetupConnection);
  Bind(module, "PROTOCOLHangupConnection", record->pHangupConnection);
  Bind(module, "PROTOCOLRequest", record->pRequest);
  // Asynchronous opening, its abort and requests are optional.
  bool complete = record->pInfo && record->pStartUp && record->pShutdown && record->pOpen && record->pClose &&
                  record->pConfigInfo && record->pMode && record->pError && record->pState && record->pWrite &&
                  record->pRead && record->pSetupConnection && record->pHangupConnection;
  if (!complete) {
    LhTrace("Channel %p: %s lacks a PROTOCOL entry point", record->channel, path);
    return Fail(record, COMM_ERRCLASS_OWN, COMMERR_INVALID_DRIVER, module);
  }
  record->protocolInfo.size = sizeof record->protocolInfo;
  if (!record->pInfo(&record->protocolInfo, (int)protocol.Number)) {
    LhTrace("Channel %p: %s refuses protocol %ld", record->channel, path, protocol.Number);
    return Fail(record, COMM_ERRCLASS_OWN, COMMERR_INVALID_DRIVER, module);
  }

  record->protocolNumber = (DWORD)protocol.Number;
  if (!record->pStartUp(record)) {
    LhTrace("Channel %p: PROTOCOLStartUp of %s failed", record->channel, path);
    return Fail(record, COMM_ERRCLASS_DRIVER, 0, module);
  }
  record->driverModule = module;
  LhTrace("Channel %p: driver %s, protocol %ld loaded", record->channel, path, protocol.Number);
  return true;
}

}  // namespace

bool LhLoadDriver(CommChannelRecord* record) {
  TWaitCursor wait;
  return Load(record);
}

void LhUnloadDriver(CommChannelRecord* record) {
  if (record->driverModule) FreeLibrary(record->driverModule);
  ForgetDriver(record);
}

int LhReloadDriver(CommChannelRecord* record) {
  if (!record) return 0;
  LhTrace("Channel %p: reloading the protocol driver", record->channel);
  // An open still under way counts as open: its owner waits for an end
  // that the old driver can no longer post.
  bool wasOpen = record->driverModule && (record->openFlag || record->asyncOpen);
  if (wasOpen) LhClose(record, 1);
  if (record->driverModule) {
    record->pShutdown(record);
    LhUnloadDriver(record);
  }
  if (!LhLoadDriver(record)) return 0;
  if (!wasOpen) return 1;
  return PostMessageA(record->eventWindow, WM_PROTOCOL_EVENT, PE_OPENPORT, (LPARAM)record->channel) ? 1 : 0;
}
