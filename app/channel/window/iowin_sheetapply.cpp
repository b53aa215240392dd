// What the channel window does after its property sheet was applied, and
// the view option that follows the target's type.
#include "iowin.h"

void TIOWin::ApplySheetAlways() {
  // The protocol driver keeps both switches only while the port is open;
  // a closed port gets them again when it opens.
  comm.Session().SetRawDataLog(records.extra.rawData);
  comm.Session().SetHighSecurity(records.logging.highSecurity != 0);
  SetLineLimits(records.appearance.maxOutputLines, records.appearance.maxInputLines);
  if (!channelLink.IsLoaded()) comm.AddDiagnostics(TChannelComm::DiagTarget);
  UpdateTitle();
  host.UpdateRecentChannel();
  host.UpdateChannelMenus();
  host.StatusMessage("");
  host.NotifyPlugins(5);
}

void TIOWin::TargetTypeLoaded(int type) {
  int bang = type != 3;
  TViewWin* panes[] = {output, input};
  for (TViewWin* pane : panes) {
    if (!pane) continue;
    pane->ModifyFlags(TViewWin::VfBangComments, bang);
    if (pane->Handle()) pane->Invalidate();
  }
  host.ChannelCommentsChanged(bang);
}
