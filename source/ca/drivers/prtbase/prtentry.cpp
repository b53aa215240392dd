// The exported PROTOCOL entry points, each a thin forwarder to the channel
// object of the start-up record, and the library entry helpers. Both live in
// one file so that the driver's call of PrtLibraryAttach links the exports in.
#include <string.h>

#include "company.h"
#include "modpath.h"
#include "prtbase.h"

#include "helpcall.h"

namespace {

// Set by PrtLibraryAttach and read through the Prt accessors below. There is one set for the whole
// library, shared by all channel objects.
HINSTANCE gInstance = 0;
HICON gIcon = 0;
// An empty string means that no help path could be built; PROTOCOLInfo then reports a null help
// file.
char gHelpFile[MAX_PATH] = "";

// Answers null both for a null record and for a record without an object, so the forwarders below
// need only one test.
TBaseChannel* ObjectOf(CommChannelRecord* record) {
  return record ? static_cast<TBaseChannel*>(record->driverObject) : 0;
}

}  // namespace

// Must run before the accessors and PROTOCOLInfo are of use. The help file sits beside the module
// under the same base name: C:\Drv\abc.dll gives C:\Drv\abc.hlp.
void PrtLibraryAttach(HINSTANCE instance) {
  gInstance = instance;
  char path[MAX_PATH];
  gHelpFile[0] = 0;
  // lstrcpynA cuts a longer path to fit and still ends it with a null, so the string calls below
  // stay within the buffer.
  if (lstrcpynA(path, ThisModulePath().c_str(), sizeof path) && *path) {
    char* dot = strrchr(path, '.');
    char* slash = strrchr(path, '\\');
    // Only a dot after the last backslash starts an extension. In C:\v1.2\abc the last dot belongs
    // to the folder, so the path is kept whole and becomes C:\v1.2\abc.hlp.
    if (dot && (!slash || dot > slash)) *dot = 0;
    // Room for four more characters and the null: with MAX_PATH at 260, a base of 255 characters
    // still fits (259 and the null), while one of 256 leaves the help path empty.
    if (strlen(path) + 4 < sizeof gHelpFile) {
      strcpy(gHelpFile, path);
      strcat(gHelpFile, ".hlp");
    }
  }
  gIcon = LoadIconA(instance, DriverDescription.iconName ? DriverDescription.iconName : "DRVICON");
}

void PrtLibraryDetach() {
  // Icons loaded from a module's resources are shared and need no release.
  gIcon = 0;
  gInstance = 0;
}

HINSTANCE PrtInstance() { return gInstance; }
const char* PrtHelpFile() { return gHelpFile; }

void PrtHelpContext(HWND owner, DWORD context) { CallPxHelp(owner, gHelpFile, HELP_CONTEXT, context); }

void PrtHelpRequest(HWND owner, const HELPINFO* info, DWORD f1Context) {
  if (!info) return;
  // GetKeyState is negative while a key is down. F1 without Shift asks for the page's topic, or
  // does nothing when f1Context is 0; Shift+F1 and help by mouse go on to the pop-up for the
  // control.
  if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    if (f1Context) PrtHelpContext(owner, f1Context);
    return;
  }
  // Help on a menu item has no control, and -1 is the usual id of static controls, which cannot
  // name a topic of their own.
  if (info->iContextType != HELPINFO_WINDOW || info->iCtrlId == -1) return;
  // The step through DWORD keeps a negative id from being sign-extended in a 64-bit build.
  CallPxHelp(owner, gHelpFile, HELP_CONTEXTPOPUP, (ULONG_PTR)(DWORD)info->iCtrlId);
}
HICON PrtIcon() { return gIcon; }

extern "C" {

// The size is checked before any field is written, so a caller with a smaller record is never
// written past its end. Only index 0 exists; success is answered with the record size.
int WINAPI PROTOCOLInfo(ProtocolInfoRecord* info, int index) {
  if (!info || info->size < sizeof(ProtocolInfoRecord) || index != 0) return 0;
  // An optional hook: a driver without it serves any process.
  if (DriverDescription.refusesProcess && DriverDescription.refusesProcess()) return 0;
  info->version = PROTOCOL_INTERFACE_VERSION;
  info->version2 = PROTOCOL_INTERFACE_VERSION;
  info->type = DriverDescription.type;
  info->driverVersion = DriverDescription.version;
  info->name = DriverDescription.name;
  info->flags = DriverDescription.capabilities;
  info->icon = gIcon;
  info->vendor = kCompanyName;
  info->helpFile = DriverDescription.hasHelpFile && gHelpFile[0] ? gHelpFile : 0;
  return (int)sizeof(ProtocolInfoRecord);
}

// Answers what Init answers. On success the object belongs to the record until PROTOCOLShutdown
// deletes it.
int WINAPI PROTOCOLStartUp(CommChannelRecord* record) {
  if (!record || record->protocolNumber != 0) return 0;
  TBaseChannel* object = DriverDescription.create ? DriverDescription.create() : 0;
  if (!object) return 0;
  void* before = record->driverObject;
  // Set before Init runs, so that code which looks the object up through the record during Init
  // finds it.
  record->driverObject = object;
  int result = object->Init(record);
  if (!result) {
    // linkhub unloads the driver after a failed start-up without a shutdown
    // call: release the object now rather than leave it behind the record.
    record->driverObject = before;
    delete object;
  }
  return result;
}

// The object is deleted whatever its Shutdown answers, so a result of 0 does not keep the channel
// alive.
int WINAPI PROTOCOLShutdown(CommChannelRecord* record) {
  TBaseChannel* object = ObjectOf(record);
  if (!object) return 0;
  int result = object->Shutdown(record);
  delete object;
  return result;
}

int WINAPI PROTOCOLOpen(CommChannelRecord* record, const char* text) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Open(text) : 0;
}

int WINAPI PROTOCOLOpenAsynchronous(CommChannelRecord* record, const char* text) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->OpenAsynchronous(text) : 0;
}

int WINAPI PROTOCOLAbortOpen(CommChannelRecord* record, int value) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->AbortOpen(value) : 0;
}

int WINAPI PROTOCOLClose(CommChannelRecord* record, int force) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Close(force) : 0;
}

int WINAPI PROTOCOLConfigInfo(CommChannelRecord* record, char* buffer, int size) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->ConfigInfo(buffer, size) : 0;
}

// Reads the field directly without calling the driver. The 0 for a missing object is the
// forwarders' common answer, not a state read from a channel.
int WINAPI PROTOCOLState(CommChannelRecord* record) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->State : 0;
}

int WINAPI PROTOCOLWrite(CommChannelRecord* record, const void* data, int length) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Write(data, length) : 0;
}

int WINAPI PROTOCOLRead(CommChannelRecord* record, void* buffer, int size) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Read(buffer, size) : 0;
}

int WINAPI PROTOCOLSetupConnection(CommChannelRecord* record, int value) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->SetupConnection(value) : 0;
}

int WINAPI PROTOCOLHangupConnection(CommChannelRecord* record) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->HangupConnection() : 0;
}

int WINAPI PROTOCOLMode(CommChannelRecord* record, int mode, int value) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Mode(mode, value) : 0;
}

int WINAPI PROTOCOLRequest(CommChannelRecord* record, int request, void* data) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Request(request, data) : 0;
}

// Unlike the other forwarders this answers 1 without an object, and leaves severity and buffer
// unwritten.
int WINAPI PROTOCOLError(CommChannelRecord* record, int* severity, char* buffer, int size) {
  TBaseChannel* object = ObjectOf(record);
  return object ? object->Error(severity, buffer, size) : 1;
}

// Works from the driver description and not from the channel object, so the hook gets the record
// even when no object is attached to it.
void WINAPI PROTOCOLCanAddPropertyPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  if (record && addPage && DriverDescription.addPages) DriverDescription.addPages(record, addPage);
}

}  // extern "C"
