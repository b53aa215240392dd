// The shell services that the settings code calls and whose windows come
// later: until then they do nothing, so the program runs without them.
#include "laterwin.h"

#include <string.h>

#include <string>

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

void TBarWin::SetBandButton(int band, int tool) { AppendTool(band, tool); }
void TBarWin::SetBandFlags(int tool, unsigned flags) { ShowBandsHolding(tool, flags); }
void BuildUserButtonIndex() {}
void TTrafficSetup::WriteXml(TXmlWriter*) {}
int TTrafficSetup::ReadXml(XmlElement*) { return 0; }

