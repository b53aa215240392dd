// A channel window's focus: which pane is active, and the frame's window
// type, status-bar set and help context that follow it.
#include "chancmds.h"
#include "iowin.h"
#include "viewwin.h"

int TIOWin::tellingFrame = 0;

void TIOWin::FocusChanged(int kind) {
  switch (kind) {
    case 0:
      TMdiWin::FocusChanged(0);
      break;
    case 1:
      // Posted: the other pane may be taking the focus right now.
      if (hWnd) PostCmd(CmChanQueueDisplay);
      break;
    case 2: {
      activePane = output && output->ViewHasFocus() ? PaneOutput : PaneInput;
      TellFrameWindowType(activePane);
      if (TViewWin* pane = GetActivePane()) UpdateEditCommands(pane->EditCommandBits());
      break;
    }
    default:
      break;
  }
  RefreshQueueIndicator();
}

void TIOWin::TellFrameWindowType(int type) {
  // The focus also moves while the window is made or ended, and while the
  // frame itself is being told (its plug-ins and bars may move it): the
  // frame hears only of a whole window that holds its number, once.
  HWND main = host.FrameWindow();
  if (tellingFrame || !main || !IsWindow(main)) return;
  if (!hWnd || !input || !output || (stateFlags & CHS_CLOSING)) return;
  if (!host.IsRegistered()) return;
  tellingFrame = 1;
  host.SetActiveWindowType(type);
  tellingFrame = 0;
}

int TIOWin::Sized(TRect& rect, unsigned type) {
  int result = TMdiWin::Sized(rect, type);
  host.Automation().WindowSized(type);
  return result;
}

void TIOWin::SetActivated(int active) {
  TMdiWin::SetActivated(active);
  host.Automation().WindowActivated(active);
}
