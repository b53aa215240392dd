// The write-error box of a channel's output log, over the frame.
#include "logretrybox.h"

#include "channelhost.h"
#include "cmdroad.h"
#include "msgdlg.h"

UINT (*TLogRetryBox::DriveTypeOf)(const char* root) = nullptr;

// The logs let one such question be open at a time.
int TLogRetryBox::AskOutputLogRetry(const std::string& name) {
  if (!host.IsFrameVisible()) return 2;
  RoadSeam("focus hold");
  RoadSeam("transmit dialog event 8");
  bool removable = false;
  if (name.size() >= 2 && name[1] == ':') {
    char root[4] = {name[0], ':', '\\', 0};
    UINT kind = DriveTypeOf ? DriveTypeOf(root) : GetDriveTypeA(root);
    removable = kind == DRIVE_REMOVABLE;
  }
  int answer = ShowMsgDlg(removable ? "RETRYLOGDLG" : "COMMERRDLG", host.FrameWindow(), removable ? 3989 : 3990,
                          "Tellarc - Error", 1, "Cannot write log file to '%s'", name.c_str());
  RoadSeam("transmit dialog event 6");
  return answer;
}
