// A pane hands the channel's commands to the frame, which acts on the active
// channel.
#pragma once

#include <windows.h>

// Sends the command to the frame unless it is already on its way there:
// should the frame hand it back, the pane's view takes it, so that none
// circles between the two. 1 when it went to the frame.
inline int ForwardToFrame(HWND frame, int& forwarding, int id, unsigned notifyCode) {
  if (!frame || forwarding) return 0;
  forwarding = 1;
  SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, notifyCode), 0);
  forwarding = 0;
  return 1;
}
