// The message window's and the documents' services that the settings and
// document code call and whose windows come later: until then they do
// nothing, so the program runs without them.
#include "laterwin.h"

#include <string.h>

#include <string>

#include "msgwin.h"
#include "propaccess.h"


void LoadMsgWinOptions(MsgWinOptions& options) {
  memset(&options, 0, sizeof options);
  options.shownKinds = 63;
  options.attributes = 14;
  options.windowState = -1;
  TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
}

// The message window's file items and the syntax checker come later: a
// file has no items, and no worker needs keeping out.
long TMsgWin::FindFirstFileItem(const char*) { return -1; }
long TMsgWin::FindNextFileItem(const char*) { return -1; }
void TMsgWin::SetCurrentItemLine(int) {}
void LockSyntaxChecker(int) {}
void UnlockSyntaxChecker(int) {}
int ShowMemoryFull() { return MessageBoxA(nullptr, "Memory full", "Tellarc", MB_OK | MB_ICONWARNING); }
