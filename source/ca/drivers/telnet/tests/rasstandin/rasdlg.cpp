// A stand-in for the remote access dialog library in the dial-up tests:
// the dialog "connects" the entry in the stand-in remote access library,
// or fails with the error the test set.
#include <windows.h>

#include <ras.h>
#include <rasdlg.h>
#include <stdio.h>

namespace {

DWORD dialogError = 0;

typedef HRASCONN (*ConnectProc)(const char*);
typedef void (*NoteProc)(const char*);

}  // namespace

extern "C" {

__declspec(dllexport) void StandInSetDialogError(DWORD error) { dialogError = error; }

BOOL WINAPI RasDialDlgA(LPSTR, LPSTR entry, LPSTR, LPRASDIALDLG info) {
  HMODULE api = GetModuleHandleA("rasapi32.dll");
  ConnectProc connect = api ? (ConnectProc)GetProcAddress(api, "StandInConnect") : 0;
  if (dialogError || !connect) {
    info->dwError = dialogError ? dialogError : ERROR_INVALID_FUNCTION;
    return FALSE;
  }
  char line[300];
  snprintf(line, sizeof line, "RasDialDlgA(%s,%lu,%s)", entry, info->dwSubEntry, info->hwndOwner ? "owner" : "");
  if (NoteProc note = (NoteProc)GetProcAddress(api, "StandInNote")) note(line);
  connect(entry);
  return TRUE;
}

}  // extern "C"
