// The frame's side of the traffic setup: the current setup and the
// channels that follow the common one.
#include "iowin.h"
#include "quiskwin.h"
#include "msgdlg.h"
#include "traffic.h"
#include "trafficdlgs.h"

// The current channel's setup is preferred; the common one serves when there is no channel or the
// channel has none.
TTrafficSetup* TQuiskWin::GetCurrentTrafficSetup() {
  TIOWin* current = GetChannelWin(0);
  if (TTrafficSetup* setup = current ? current->ChannelTraffic().GetTrafficSetup() : nullptr) return setup;
  return CommonTrafficSetup();
}

void TQuiskWin::ReapplyTrafficToAll() {
  for (unsigned n = 1; n <= ChannelLimit(); ++n)
    if (TIOWin* win = GetChannelWin(n)) {
      TChannelTraffic& traffic = win->ChannelTraffic();
      // A channel with a setup of its own is left alone. One that follows the common setup, or has
      // none yet, takes its settings again.
      if (traffic.UsesCommonTraffic() || !traffic.GetTrafficSetup()) traffic.ApplyTrafficSettings();
    }
}

void TQuiskWin::ReloadCommonTrafficSetup() {
  TIOWin* current = GetChannelWin(0);
  // The load must come before the reapplying, or the channels would take the old values. With no
  // current channel the flag passed is false.
  LoadCommonTrafficSetup(current && current->TargetType() == 3);
  ReapplyTrafficToAll();
}

namespace {

// The beep switched off in Windows while the setup asks for one: offered to
// switch it on.
void OfferSystemBeep(HWND owner, const TTrafficSetup& setup) {
  BOOL beep = TRUE;
  if (!(setup.BeepError || setup.BeepReady || setup.BeepBrkPt)) return;
  // No question is asked when Windows cannot report the beep state or the beep is already on. A
  // yes is written to the user's profile and announced to other windows through the two SPIF
  // flags.
  if (!SystemParametersInfoA(SPI_GETBEEP, 0, &beep, 0) || beep) return;
  if (ShowMsgDlg("DELBUTDLG", owner, 3981, "System beep", IDYES,
                 "The beep is disabled in Windows,\ndo you want to enable it?") == IDYES)
    SystemParametersInfoA(SPI_SETBEEP, TRUE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

}  // namespace

int TQuiskWin::RunTrafficSetup() {
  TIOWin* current = GetChannelWin(0);
  // The sign carries the choice between common and own setup: channel 3 gives -3 while it follows
  // the common one and 3 with its own; 0 means no channel. The sheet's result is read by the same
  // rule.
  int value = current ? (current->ChannelTraffic().UsesCommonTraffic() ? -current->Number() : current->Number()) : 0;
  // Bit 1 stands for a lock on the current channel and bit 2 for a lock on another one, so 3 means
  // both.
  int locks = current && current->IsLocked() ? 1 : 0;
  for (unsigned n = 1; n <= ChannelLimit(); ++n)
    if (TIOWin* win = GetChannelWin(n))
      if (win != current && win->IsLocked()) locks |= 2;
  // The sheet edits a copy, so leaving it without OK changes no live setup.
  TTrafficSetup copy;
  copy.CopyFrom(*GetCurrentTrafficSetup());
  // Kept from before the edit, to tell at the end whether the transmit line needs repainting.
  int disabled = copy.DisableAll;
  TTrfc2Dlg sheet(this, &copy, value, locks);
  char transmitted[MAX_PATH] = "";
  if (current && current->Engine().transmit.GetTransmitFileName(transmitted)) {
    sheet.SetTransmitFile(transmitted);
  } else if (TMdiWin* child = ActiveMdiChild(); child && child->Kind() == TMdiWin::KindCmdFile) {
    // A new breakpoint is for the file of the active command-file window.
    sheet.SetTransmitFile(child->FileName());
  }
  if (sheet.Run(3968) != IDOK) return 1;
  value = sheet.Value();
  OfferSystemBeep(hWnd, copy);
  if (sheet.BreakpointsEdited()) copy.breakpointsChanged = 1;
  copy.Save(value > 0 && current ? current->ChannelTraffic().GetSetupOwner(0) : nullptr);
  if (current) {
    // The channel keeps the choice for its next opening.
    ChannelPreferenceSettings& record = current->LogRecord();
    // The channel record is written only if the choice between common and own setup really
    // changed.
    if (record.commonTraffic != (value <= 0 ? 1 : 0)) {
      record.commonTraffic = value <= 0 ? 1 : 0;
      record.Save(current->NcChannel());
    }
    current->ChannelTraffic().SetTrafficSetup(value <= 0, &copy);
  } else {
    CommonTrafficSetup()->MoveFrom(copy);
  }
  // Channels that follow the common setup pick up its new content here, after it has been replaced
  // above.
  if (value <= 0) ReapplyTrafficToAll();
  if (disabled != GetCurrentTrafficSetup()->DisableAll || sheet.BreakpointsEdited()) RepaintTransmitLine(0, nullptr, -1);
  return 1;
}
