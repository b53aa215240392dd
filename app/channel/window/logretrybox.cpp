// The write-error box of a channel's output log, over the frame.
#include "logretrybox.h"

#include "channelengine.h"
#include "channelhost.h"
#include "iowin.h"
#include "msgdlg.h"

// The logs let one such question be open at a time.
int TLogRetryBox::AskOutputLogRetry(const std::string& name) {
  if (!host.IsFrameVisible()) return 2;
  win.HoldFocus(1);
  TTransmitHooks& transmit = TransmitOf(engine.Parts());
  transmit.UpdateTransmitDlg(8, 0, nullptr);
  bool removable = false;
  if (name.size() >= 2 && name[1] == ':') {
    char root[4] = {name[0], ':', '\\', 0};
    UINT kind = driveTypeOf ? driveTypeOf(root) : GetDriveTypeA(root);
    removable = kind == DRIVE_REMOVABLE;
  }
  int answer = ShowMsgDlg(removable ? "RETRYLOGDLG" : "COMMERRDLG", host.FrameWindow(), removable ? 3989 : 3990,
                          "Tellarc - Error", 1, "Cannot write log file to '%s'", name.c_str());
  transmit.UpdateTransmitDlg(6, 0, "Log file write error");
  win.HoldFocus(0);
  return answer;
}
