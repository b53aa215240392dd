// The shell services that the settings code calls and whose windows come
// later: until then they do nothing, so the program runs without them.
#include "laterwin.h"

#include <string.h>

#include <string>

#include "msgwin.h"
#include "propaccess.h"

TTrafficSetup* TQuiskWin::GetCurrentTrafficSetup() { return nullptr; }
void TQuiskWin::ReapplyTrafficToAll() { QvSeam("reapply traffic"); }

void LoadMsgWinOptions(MsgWinOptions& options) {
  memset(&options, 0, sizeof options);
  options.shownKinds = 63;
  options.attributes = 14;
  options.windowState = -1;
  TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
}

void TBarWin::SetBandButton(int, int) {}
void TBarWin::SetBandFlags(int, unsigned) {}
void BuildUserButtonIndex() {}
void TTrafficSetup::WriteXml(TXmlWriter*) {}
int TTrafficSetup::ReadXml(XmlElement*) { return 0; }


// What the channel window and the document code take from the syntax-check
// worker and the message window, which are not in the program yet: no
// worker to pause, no message items to find.
void LockSyntaxChecker(int) {}
void UnlockSyntaxChecker(int) {}
int ShowMemoryFull() {
  MessageBoxA(nullptr, "Not enough memory", "Tellarc - Error", MB_OK | MB_ICONERROR);
  return 1;
}
long TMsgWin::FindFirstFileItem(const char*) { return -1; }
long TMsgWin::FindNextFileItem(const char*) { return -1; }
void TMsgWin::SetCurrentItemLine(int) {}
