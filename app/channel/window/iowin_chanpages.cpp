// The channel window runs its property sheet and applies what changed.
#include <stdio.h>

#include "chanpages.h"
#include "iowin.h"
#include "protocol.h"
#include "pxtrace.h"

// Runs the modal part first, then brings the window in line with what the sheet stored. The
// records are reloaded from the channel, and the bits gathered in changeFlags decide which parts
// are rebuilt, from target driver to daily log. Values needed for comparison are taken before the
// sheet opens, because the reload overwrites them. The result is 1 whether or not anything was
// applied.
int TIOWin::ShowChannelProperties(int page) {
  int oldCommon = records.logging.commonTraffic;
  int oldTarget = TargetType();
  stateFlags |= CHS_SHEET_OPEN;
  changeFlags = CHG_SHEET;
  ports.ClearDiagnosticsPending();
  char caption[64];
  sprintf(caption, "Tellarc - Channel Properties #%d", number);
  HWND owner = ::GetParent(::GetParent(hWnd));
  // The browser library adds its page to the sheet.
  Nc.LoadBrowser();
  int applied = Nc.ShowProperties ? Nc.ShowProperties(channel, owner ? owner : hWnd, (unsigned)page, caption) : 0;
  stateFlags &= ~CHS_SHEET_OPEN;
  UpdateTitle();
  if (applied <= 0) return 1;

  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Run-time words of the DDE / COM record survive the reload.
  LONG kept0 = records.dde.reserved0, kept3 = records.dde.reserved12, kept4 = records.dde.fastMachine;
  records.Load(channel);
  records.dde.reserved0 = kept0, records.dde.reserved12 = kept3, records.dde.fastMachine = kept4;

  // A local copy fixes the set of steps, so bits raised in changeFlags further down have no effect
  // on this pass.
  unsigned flags = changeFlags;
  if (flags & CHG_TARGET) ports.ReloadTargetDriver();
  int target = TargetType();
  // Only a switch to TTY-only counts, not a target that already was; it takes precedence over
  // CHG_TARGET_STRINGS, so ReinitTarget is then skipped.
  if (target != oldTarget && target == QV_TARGET_TTY_ONLY) {
    channelTraffic.SetTrafficSetup(0, trafficSetup);
    records.logging.commonTraffic = 0;
    records.logging.Save(channel);
    if (trafficSetup) trafficSetup->Save(channel);
  } else if (flags & CHG_TARGET_STRINGS) {
    comm.ReinitTarget();
  }
  if (flags & CHG_SHEET) {
    host.DocLink().ReloadBrowserInfo();
    host.SyntaxCheck().ReloadGrammarModel();
  }
  if (records.dde.reserved12) host.DocLink().Activate();
  if (flags & CHG_TRANSLATION) BuildTranslationTables();
  if (flags & CHG_SHORT_CMD_FILE) LoadShortCommands();
  if (flags & CHG_SWITCH_TEXT) comm.File().ReloadSwitchText();
  if (flags & CHG_COMMON_TRAFFIC) {
    int now = records.logging.commonTraffic;
    // SetTrafficSetup must run while the record still shows the setting from before the sheet.
    // With old 0 and new 1, the field goes 1, 0, then 1 again after the call.
    records.logging.commonTraffic = oldCommon;
    channelTraffic.SetTrafficSetup(now, nullptr);
    records.logging.commonTraffic = now;
  }
  if (flags & CHG_FONT) SendMessageA(hWnd, WM_FONTCHANGE, 1, 0);
  if (flags & (CHG_TARGET | CHG_APPEARANCE)) SendMessageA(hWnd, 1541, 1, 0);
  if (flags & CHG_DDE) host.Dde().ConnectStateChanged();
  if (flags & CHG_COM) host.Automation().ConnectStateChanged();
  if (flags & CHG_DAILY_LOG) {
    if (records.extra.dailyLog) {
      logs.OpenToday();
      host.CheckLogDiskSpace(1);
    } else
      logs.CloseDaily();
  }
  ApplySheetAlways();
  SetCursor(cursor);
  // The open request is posted, so it is handled only after this method has returned.
  if (records.link.openPort && !(stateFlags & CHS_PORT_OPEN))
    PostMessageA(hWnd, WM_PROTOCOL_EVENT, PE_OPENPORT, (LPARAM)channel);
  else
    ports.ShowDiagnostics(0);
  return 1;
}
