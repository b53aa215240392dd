// Module frame of gatekeep and the CA exports: most forward to linkhub;
// open, read, write and close add the login and logout scripts.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "cfgvault.h"
#include "connect.h"
#include "modpath.h"
#include "pxtrace.h"

namespace {

// State for the whole process, shared by the exports below: attach fills instance and helpPath,
// CAInitialisation sets the window and the slot. The login objects themselves are not listed here;
// each hangs on its channel under the index in slot.
HINSTANCE instance;
HWND appWindow;
int slot;
// Tells whether slot holds an allocated index; the number in slot cannot show that by itself.
bool slotTaken;
char helpPath[MAX_PATH];

const char kHelpFile[] = "commapi.hlp";

// Gives null for a null channel, and for every channel before CAInitialisation has a slot or after
// CAFinale gave it back. The exports then act as plain forwards to linkhub, so each caller must
// test the result.
CConnect* Object(HCHANNEL channel) {
  if (!channel || !slotTaken) return 0;
  return (CConnect*)(UINT_PTR)NCGetHandleToLocalData(channel, slot);
}

void Attach(HINSTANCE self) {
  instance = self;
  // The naming module was started by linkhub, which this module links.
  NCRegisterCallBack(NC_ORDER_LOGIN_PAGES, CACanAddPropertyPage);
  std::string path = ThisModuleFolder();
  // sizeof kHelpFile counts the closing NUL: 12 bytes for the 11 characters, so a folder of up to
  // 248 characters fits the 260 bytes. With a longer one helpPath stays empty.
  if (path.size() + sizeof kHelpFile <= sizeof helpPath)
    snprintf(helpPath, sizeof helpPath, "%s%s", path.c_str(), kHelpFile);
  LeDialogsAttach();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) Attach(self);
  else if (reason == DLL_THREAD_DETACH) LeDialogsThreadDetach();
  else if (reason == DLL_PROCESS_DETACH) LeDialogsDetach();
  return TRUE;
}

// ---------------------------------------------------------------- internal

HINSTANCE LeInstance() { return instance; }
CConnect* LeLoginObject(HCHANNEL channel) { return Object(channel); }
HWND LeAppWindow() { return appWindow; }
// No application window counts as hidden: nobody is there to answer.
bool LeAppHidden() { return !appWindow || !IsWindowVisible(appWindow); }
const char* LeHelpPath() { return helpPath; }

void LeTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_LE | PXTRACE_DETAILED, format, args);
  va_end(args);
}

// Texts are cut at 511 characters; an id without a string gives an empty result.
std::string LeString(UINT id) {
  char text[512];
  int length = LoadStringA(instance, id, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

// A node record that is absent or of another size counts as host settings, as does any choice
// other than the two nodes.
int LeSettingsIndex(HCHANNEL channel) {
  NodeSelectionRecord node;
  if (NCGetProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node) != sizeof node) return LE_INDEX_HOST;
  return node.choice == NODE_A || node.choice == NODE_B ? LE_INDEX_NODE : LE_INDEX_HOST;
}

// ------------------------------------------------------------------ exports

CAAPI int WINAPI CAInitialisation(HWND window, const char* text, DWORD reserved) {
  appWindow = window;
  // A repeated call changes the window but keeps the index, under which channels may already have
  // stored their objects.
  if (!slotTaken) {
    slot = NCAllocIndex();
    slotTaken = NCGetLastError(0) == NCERR_SUCCESS;
  }
  LeTrace("CAInitialisation: window %p", (void*)window);
  return COMMInitialisation(window, text, reserved);
}

CAAPI int WINAPI CAFinale(DWORD reserved) {
  if (slotTaken) NCFreeIndex(slot);
  slotTaken = false;
  LeTrace("CAFinale");
  return COMMFinale(reserved);
}

CAAPI int WINAPI CAStartUp(HCHANNEL channel, DWORD callerValue, HWND eventWindow) {
  // With no buffer the call returns the stored size, so 0 means no sequence. Entries are numbered
  // 2 * index + logout: 0 and 1 are host login and logout, 2 and 3 those of the node.
  auto exists = [channel](unsigned index) { return NCGetProp(channel, &GUID_NC_LOGIN_SEQ, index, 0, 0) != 0; };
  if (channel) {
    if (exists(0) || exists(1)) ConvertGeneratedSequences(channel, LE_INDEX_HOST);
    if (exists(2) || exists(3)) ConvertGeneratedSequences(channel, LE_INDEX_NODE);
  }
  if (channel && slotTaken) {
    delete Object(channel);
    // Cleared between the delete and the new object, so a failed allocation leaves null in the
    // slot and not a pointer to the deleted one.
    NCSetHandleToLocalData(channel, slot, 0);
    CConnect* connect = new (std::nothrow) CConnect(channel, eventWindow);
    if (connect) {
      connect->Init(channel);
      NCSetHandleToLocalData(channel, slot, (DWORD)(UINT_PTR)connect);
    }
  }
  return COMMStartUp(channel, callerValue, eventWindow);
}

CAAPI int WINAPI CAShutdown(HCHANNEL channel) {
  CConnect* connect = Object(channel);
  if (connect) {
    // The slot is emptied first, so nothing that runs during the destructor can fetch the
    // half-destroyed object.
    NCSetHandleToLocalData(channel, slot, 0);
    delete connect;
  }
  return COMMShutdown(channel);
}

CAAPI int WINAPI CAOpen(HCHANNEL channel, const char* parameter) {
  CConnect* connect = Object(channel);
  if (COMMOpen(channel, parameter)) {
    // The open has succeeded whatever StartLogin answers, so its result does not change the return
    // value.
    if (connect) connect->StartLogin();
    return 1;
  }
  if (connect) {
    connect->MarkNoLogin();
    connect->Send(LOGIN_STOP);
  }
  return 0;
}

CAAPI int WINAPI CAOpenAsynchronous(HCHANNEL channel, const char* parameter) {
  CConnect* connect = Object(channel);
  // Success here only means that the open is under way; the login starts later, in CAOpenFinished.
  if (COMMOpenAsynchronous(channel, parameter)) return 1;
  if (connect) {
    connect->MarkNoLogin();
    connect->Send(LOGIN_STOP);
  }
  return 0;
}

CAAPI int WINAPI CAOpenFinished(HCHANNEL channel, int event) {
  // linkhub handles the event first, so the login script starts only after its part of the open is
  // done.
  int result = COMMOpenFinished(channel, event);
  CConnect* connect = Object(channel);
  if (!connect) return result;
  if (event == PE_OPEN_SUCCEEDED) {
    connect->StartLogin();
  } else {
    connect->MarkNoLogin();
    connect->Send(event == PE_OPEN_FAILED ? LOGIN_FAILED : LOGOUT_ABORTED);
  }
  return result;
}

CAAPI int WINAPI CAClose(HCHANNEL channel, int value) {
  CConnect* connect = Object(channel);
  // Must come before COMMClose, because the logout script still needs the open connection.
  if (connect) connect->Close(channel, value);
  return COMMClose(channel, value);
}

CAAPI int WINAPI CAWrite(HCHANNEL channel, const void* data, int length) {
  // The script owns the line; the error state stays as it was.
  CConnect* connect = Object(channel);
  // Responses of the script itself cannot go through this export, as it would refuse them too.
  if (connect && connect->ScriptRunning()) return 0;
  return COMMWrite(channel, data, length);
}

CAAPI int WINAPI CARead(HCHANNEL channel, void* buffer, int size) {
  CConnect* connect = Object(channel);
  if (!connect || !connect->ScriptRunning()) return COMMRead(channel, buffer, size);
  // Waiting text goes out before anything new is read, otherwise later bytes would overtake it.
  // The count of 0 tells the filter that the buffer holds no new input.
  if (connect->HasPending()) return connect->ReadFilter(channel, (char*)buffer, size, 0);
  int count = COMMRead(channel, buffer, size);
  // Nothing read or an error goes back unchanged, and the script does not see it.
  if (count <= 0) return count;
  return connect->ReadFilter(channel, (char*)buffer, size, count);
}

CAAPI int WINAPI CAInfo(HCHANNEL channel, CommInfoRecord* info) {
  int result = COMMInfo(channel, info);
  CConnect* connect = Object(channel);
  if (!connect || !info) return result;
  // Login enabled and logout disabled gives 1, both enabled gives 3. The flags show the settings,
  // not whether a script is running.
  info->loginFlags = (connect->Settings().loginEnabled ? LE_INFO_LOGIN : 0) |
                     (connect->Settings().logoutEnabled ? LE_INFO_LOGOUT : 0);
  return 1;
}

CAAPI int WINAPI LoginAbort(HCHANNEL channel) {
  CConnect* connect = Object(channel);
  if (connect) connect->Abort();
  return 1;
}

CAAPI int WINAPI CAMode(HCHANNEL channel, int mode, int value) { return COMMMode(channel, mode, value); }
CAAPI int WINAPI CAError(HCHANNEL channel, int* severity, char* buffer, int size) {
  return COMMError(channel, severity, buffer, size);
}
CAAPI int WINAPI CAState(HCHANNEL channel) { return COMMState(channel); }
CAAPI int WINAPI CARequest(HCHANNEL channel, int request, void* data) { return COMMRequest(channel, request, data); }
CAAPI int WINAPI CASetupConnection(HCHANNEL channel, int value) { return COMMSetupConnection(channel, value); }
CAAPI int WINAPI CAHangupConnection(HCHANNEL channel) { return COMMHangupConnection(channel); }
CAAPI int WINAPI CAConfigInfo(HCHANNEL channel, char* buffer, int size) {
  return COMMConfigInfo(channel, buffer, size);
}
CAAPI int WINAPI CAAbortOpen(HCHANNEL channel, int value) { return COMMAbortOpen(channel, value); }

// The login pages are not part of this build: the provider adds nothing.
