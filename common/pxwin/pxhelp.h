// The one way every module asks for help: opens an installed help file
// without blocking, tells the user when none is installed, and keeps the
// last request for tests.
#pragma once

#include "pxdefs.h"

// One help request as PxHelp received it.
struct TPxHelpRequest {
  HWND owner;
  char file[260];
  UINT command;
  ULONG_PTR data;
  DWORD count;  // requests so far in this process
};

static_assert(sizeof(TPxHelpRequest) == 276, "TPxHelpRequest field layout");

extern "C" {
// Opens the help file (a relative name is looked up beside the calling
// module, then beside the program) with the WinHelp command and data. A
// file that is not installed is never handed to the help engine: the user
// gets a notice that does not wait for an answer, and closing commands
// (HELP_QUIT and the like) do nothing. FALSE when no help was shown.
PXAPI BOOL WINAPI PxHelp(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
// The last request and the number of requests so far; FALSE before the
// first one.
PXAPI BOOL WINAPI PxLastHelp(TPxHelpRequest* out);
}

// Window class of the notice shown when no help file is installed.
#define PX_HELPNOTICE_CLASS "PxHelpNotice"

// Help asked for on a control of a page (WM_HELP): the pop-up topic whose
// number is the control's identifier. F1 pressed without Shift opens
// f1Topic instead, or nothing when it is 0.
inline void PxControlHelp(HWND owner, const char* helpFile, const HELPINFO* info, DWORD f1Topic) {
  if (!info) return;
  if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    if (f1Topic) PxHelp(owner, helpFile, HELP_CONTEXT, f1Topic);
    return;
  }
  if (info->iContextType != HELPINFO_WINDOW || info->iCtrlId == -1) return;
  PxHelp(owner, helpFile, HELP_CONTEXTPOPUP, (ULONG_PTR)(DWORD)info->iCtrlId);
}
