// A stand-in for the remote access library in the dial-up tests: phone-book
// entries, connections and dial results that the test sets, and a log of
// the calls the driver made. Loaded by the test before the driver asks for
// the library by name.
#include <windows.h>

#include <ras.h>
#include <raserror.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct TEntry {
  std::string name, phone;
};
struct TConnection {
  // Empty for the handle of a failed dial: such a connection is left out of the enumeration and
  // reports itself disconnected, but stays in the list until it is hung up.
  std::string name;
  HRASCONN handle;
};

std::vector<TEntry> entries;
std::vector<TConnection> connections;
// Zero means success. A result that the test sets holds for all later calls until it is set again
// or reset.
DWORD dialResult = 0;
DWORD hangUpResult = 0;
// Not put back by StandInReset, so a handle kept from before a reset matches no later connection.
// The first handle is 0x100, the next 0x101.
UINT_PTR nextHandle = 0x100;
std::string calls;

// Ends each call with a semicolon, so two calls read as "first;second;" in the order they were
// made.
void Log(const std::string& call) { calls += call + ";"; }

HRASCONN Connect(const char* name) {
  HRASCONN handle = (HRASCONN)(nextHandle++);
  connections.push_back({name, handle});
  return handle;
}

}  // namespace

extern "C" {

// ---- what the test sets -----------------------------------------------------

__declspec(dllexport) void StandInReset() {
  entries.clear();
  connections.clear();
  dialResult = hangUpResult = 0;
  calls.clear();
}
__declspec(dllexport) void StandInAddEntry(const char* name, const char* phone) { entries.push_back({name, phone}); }
__declspec(dllexport) HRASCONN StandInConnect(const char* name) { return Connect(name); }
__declspec(dllexport) void StandInSetDialResult(DWORD rc) { dialResult = rc; }
__declspec(dllexport) void StandInSetHangUpResult(DWORD rc) { hangUpResult = rc; }
// Counts the handles of failed dials too, which lets a test see whether the driver hung them up.
__declspec(dllexport) int StandInConnectionCount() { return (int)connections.size(); }
// The pointer leads into the log itself and holds until the next logged call or reset; a caller
// that needs the text longer has to copy it.
__declspec(dllexport) const char* StandInCalls() { return calls.c_str(); }
__declspec(dllexport) void StandInNote(const char* call) { Log(call); }

// ---- the library's functions --------------------------------------------------

DWORD WINAPI RasDialA(LPRASDIALEXTENSIONS extensions, LPCSTR phoneBook, LPRASDIALPARAMSA params, DWORD, LPVOID,
                      LPHRASCONN handle) {
  char line[1200];
  // An entry "Office" dialled by "oper" with password "pw", no phone book, domain, sub-entry or
  // prefix option gives "RasDialA(,Office,oper,pw,,0,)". Empty places keep their commas, so a test
  // can compare the whole text.
  snprintf(line, sizeof line, "RasDialA(%s,%s,%s,%s,%s,%lu,%s)", phoneBook ? phoneBook : "", params->szEntryName,
           params->szUserName, params->szPassword, params->szDomain, params->dwSubEntry,
           extensions && (extensions->dwfOptions & RDEOPT_UsePrefixSuffix) ? "prefix" : "");
  Log(line);
  // Like the real service: a failed dial still hands out a handle.
  *handle = Connect(params->szEntryName);
  // Connect has just appended this connection, so it is the last one. Clearing its name marks the
  // dial as failed while the handle stays valid for the status query and the hang-up.
  if (dialResult) connections.back().name = "";
  return dialResult;
}

DWORD WINAPI RasHangUpA(HRASCONN handle) {
  char line[64];
  snprintf(line, sizeof line, "RasHangUpA(%p)", (void*)handle);
  Log(line);
  // The call is already logged, but the connection stays in the list, as if the line could not be
  // dropped.
  if (hangUpResult) return hangUpResult;
  for (size_t i = 0; i < connections.size(); ++i)
    if (connections[i].handle == handle) {
      connections.erase(connections.begin() + i);
      return 0;
    }
  return ERROR_INVALID_HANDLE;
}

DWORD WINAPI RasEnumEntriesA(LPCSTR, LPCSTR, LPRASENTRYNAMEA names, LPDWORD bytes, LPDWORD count) {
  // The number of whole records that fit. With three entries and room for two, two are copied, the
  // count is 2 and ERROR_BUFFER_TOO_SMALL is returned; the byte count is not changed.
  DWORD room = *bytes / sizeof(RASENTRYNAMEA);
  *count = 0;
  for (const TEntry& entry : entries) {
    if (*count >= room) return ERROR_BUFFER_TOO_SMALL;
    lstrcpynA(names[*count].szEntryName, entry.name.c_str(), sizeof names[*count].szEntryName);
    ++*count;
  }
  return 0;
}

DWORD WINAPI RasEnumConnectionsA(LPRASCONNA list, LPDWORD bytes, LPDWORD count) {
  DWORD room = *bytes / sizeof(RASCONNA);
  *count = 0;
  for (const TConnection& connection : connections) {
    if (connection.name.empty()) continue;  // a failed dial's handle
    if (*count >= room) return ERROR_BUFFER_TOO_SMALL;
    list[*count].hrasconn = connection.handle;
    lstrcpynA(list[*count].szEntryName, connection.name.c_str(), sizeof list[*count].szEntryName);
    ++*count;
  }
  return 0;
}

DWORD WINAPI RasGetConnectStatusA(HRASCONN handle, LPRASCONNSTATUSA status) {
  for (const TConnection& connection : connections)
    if (connection.handle == handle) {
      // Only the state is filled in; the other members keep what the caller put there.
      status->rasconnstate = connection.name.empty() ? RASCS_Disconnected : RASCS_Connected;
      return 0;
    }
  return ERROR_INVALID_HANDLE;
}

DWORD WINAPI RasGetEntryPropertiesA(LPCSTR, LPCSTR name, LPRASENTRYA entry, LPDWORD, LPBYTE, LPDWORD) {
  for (const TEntry& known : entries)
    if (known.name == name) {
      // The phone number is the one property written, so the caller sees its own values in all the
      // others.
      lstrcpynA(entry->szLocalPhoneNumber, known.phone.c_str(), sizeof entry->szLocalPhoneNumber);
      return 0;
    }
  return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}

DWORD WINAPI RasGetErrorStringA(UINT code, LPSTR text, DWORD size) {
  // One error has a text here. For other codes the buffer is left untouched and the caller gets an
  // error instead of a text.
  if (code != ERROR_AUTHENTICATION_FAILURE) return ERROR_INVALID_PARAMETER;
  lstrcpynA(text, "Access denied: user name or password not valid.", size);
  return 0;
}

}  // extern "C"
