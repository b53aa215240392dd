// The frame's channel table at work: the active channel, sending to it,
// switching channels with F10, new command-file windows, the timers that
// reach every channel first and the frame's system messages.
#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "prefs.h"
#include "cfwin.h"
#include "dispatch.h"
#include "docwin.h"
#include "filetypes.h"
#include "iowin.h"
#include "msgwin.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtool.h"
#include "pxtrace.h"
#include "quiskwin.h"

// Maps channel numbers to their windows and lets the frame act through that table. Slots are used
// from 1 to channelLimit, and the loops here test the table pointer and each slot, since either
// may be null. User actions look up the active channel first, then send to it, move on from it or
// tie a new command window to it. Timer ticks visit the channel windows before the frame's own
// timer work. The message handler returns 1 where it has dealt with a message and 0 where further
// handling may follow.
void TQuiskWin::SetChannelWin(unsigned n, TIOWin* win) {
  if (channels && n <= channelLimit) channels[n] = win;
}

// Number 0 asks GetChannel for the active channel. With none, the user gets a message box and the
// result is 0; a null text is sent as an empty string.
int TQuiskWin::SendToActiveChannel(const char* text, int mode, int flags) {
  TIOWin* win = GetChannel(0);
  if (!win) {
    dialogs->NoChannelBox();
    return 0;
  }
  win->SendOrInsert(text ? text : "", mode, flags);
  return 1;
}

// Searches upward from the active number, then wraps to 1 and stops below it. With channels 2, 5
// and 7 open, 5 leads to 7 and 7 leads to 2. Returns 0 when no other channel is open.
int TQuiskWin::ActivateNextChannel() {
  const int active = GetActiveChannelNo();
  if (activeWindowType != 1 || !active) return 0;
  PreferenceRecord preferences;
  LoadPreferences(preferences);
  if (!preferences.bSwitchChannel) return 0;
  unsigned next = 0;
  for (unsigned n = (unsigned)active + 1; n <= channelLimit && !next; ++n)
    if (GetChannel(n)) next = n;
  for (unsigned n = 1; n < (unsigned)active && !next; ++n)
    if (GetChannel(n)) next = n;
  if (!next) return 0;
  // Goto commands are numbered from channel 1, so channel 3 is CmChannelGotoFirst + 2.
  if (hWnd)
    SendMessageA(hWnd, WM_COMMAND, CmChannelGotoFirst - 1 + next, 0);
  else
    DispatchCommand(CmChannelGotoFirst - 1 + (int)next, 0);
  return 1;
}

TCFWin* TQuiskWin::NewWindow(const char* file, const CmdWinRecord* record, int channel) {
  (void)record;
  const int active = GetActiveChannelNo();
  // A channel that isn't open falls back to the active one; without an active channel the window
  // belongs to none.
  if (!active)
    channel = 0;
  else if (channel <= 0 || !GetChannel((unsigned)channel))
    channel = active;
  std::string name;
  if (file && *file) {
    name = file;
  } else {
    char noname[32];
    // The remainder keeps the number at two digits, so the names repeat after 100 new files.
    snprintf(noname, sizeof noname, "noname%02d.cmd", newFileCounter % 100);
    ++newFileCounter;
    name = noname;
    const char* extension = GetDefaultExtension(QV_FT_COMMAND);
    // Cuts the four characters of ".cmd" and accepts an extension with or without its dot:
    // "noname07.cmd" becomes "noname07.txt" for both "txt" and ".txt".
    if (extension && *extension) name = name.substr(0, name.size() - 4) + (*extension == '.' ? "" : ".") + extension;
  }
  std::string title = channel ? "#" + std::to_string(channel) + " " + name : name;
  TPxTrace::instance().Log(QV_TRACE_INFO, "TQuiskWin::NewWindow() iChannel=%d, szFile=%s", channel, name.c_str());
  TCFWin* win = nullptr;
  if (!dialogs->NewCmdWindow(title.c_str(), name.c_str(), file && *file, record, channel, &win)) return nullptr;
  SetActiveWindowType(3, channel);
  return win;
}

void TQuiskWin::TimerChannels(int id) {
  for (unsigned n = 1; channels && n <= channelLimit; ++n)
    if (TIOWin* win = channels[n]) win->Timer(id);
  switch (id) {
    case 33:
      // LoadOptions sets checkPeriod to AutoBackup * 60, so a setting of 5 writes backups on every
      // 300th tick. Zero turns them off.
      if (checkPeriod > 0 && ++backupCount >= checkPeriod) {
        backupCount = 0;
        WriteAutoBackups(ClientHandle());
      }
      break;
    case 35:
      if (hWnd) {
        KillMacroTimer();
        PostMessageA(hWnd, WM_COMMAND, CmContinueMacro, 0);
      }
      break;
    case 49:
      parts.scheduler->Check();
      break;
  }
}

int TQuiskWin::OtherFrame(TMsg& msg) {
  switch (msg.message) {
    case WM_SYSCOLORCHANGE:
      ApplyColors(nullptr);
      return 1;
    case WM_SETTINGCHANGE:
      for (unsigned n = 1; channels && n <= channelLimit; ++n)
        if (channels[n]) channels[n]->UpdateFrameMetrics();
      if (MessageWindow) MessageWindow->RepaintTree();
      parts.scheduler->Refresh();
      return 1;
    case WM_ACTIVATEAPP:
      Activated(msg.wParam != 0);
      if (msg.wParam) {
        // Posted, so the file check runs after the activation message has been handled.
        PostMessageA(hWnd, WM_COMMAND, CmCheckFiles, 0);
      } else {
        TToolTip::HideAny();
        SetWhatsThisMode(0);
      }
      if (!IsIconic()) NotifyPlugins(msg.wParam ? 14 : 15);
      return 0;
    case WM_TIMECHANGE:
      PostMessageA(hWnd, WM_COMMAND, 242, 0);
      return 1;
    case WM_CANCELMODE:
      SetWhatsThisMode(0);
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = (MINMAXINFO*)msg.lParam;
      if (info) {
        info->ptMinTrackSize.x = 420;
        info->ptMinTrackSize.y = 299;
      }
      return 0;
    }
    case WM_NCHITTEST: {
      RECT r;
      GetWindowRect(hWnd, &r);
      // The casts keep the sign: screen coordinates are negative on a monitor left of or above the
      // primary one.
      const int x = (short)LOWORD(msg.lParam), y = (short)HIWORD(msg.lParam);
      // Makes a square of statusHeight at the lower right corner act as a sizing grip. With right
      // edge 800 and height 20, x from 780 to 799 counts.
      if (statusHeight > 0 && x >= r.right - statusHeight && x < r.right && y >= r.bottom - statusHeight &&
          y < r.bottom) {
        msg.result = HTBOTTOMRIGHT;
        return 1;
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (whatsThis) {
        SetWhatsThisMode(0);
        return 1;
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (whatsThis) {
        POINT p = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
        ClientToScreen(hWnd, &p);
        // Help mode ends with this click, whatever lies under it.
        SetWhatsThisMode(0);
        HWND under = WindowFromPoint(p);
        if (!under || under == hWnd || under == ClientHandle()) {
          // Controls in a modal-frame dialog use their control ID as help topic; other windows are
          // asked for an ID at the clicked point.
          dialogs->Help(3, 1);
        } else if (::GetParent(under) && (GetWindowLongA(::GetParent(under), GWL_STYLE) & DS_MODALFRAME)) {
          dialogs->Help(GetDlgCtrlID(under), 8);
        } else if (TWin* win = TWin::GetWin(under)) {
          POINT local = p;
          ScreenToClient(under, &local);
          int helpId = win->OwnHelpID(TPoint(local.x, local.y));
          if (helpId >= QV_FIRST_PLUGIN_COMMAND)
            PluginsHandleCommand(helpId, nullptr, 1);
          else if (helpId)
            dialogs->Help(helpId, 1);
        }
        return 1;
      }
      return 0;
  }
  return 0;
}

void TQuiskWin::AttachAppMenu() {
  if (!hWnd || GetMenu(hWnd)) return;
  HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), "APPMENU");
  if (bar) ::SetMenu(hWnd, bar);
}

// A maximised MDI child puts its system menu first in the menu bar, shifting each menu position by
// one.
int TQuiskWin::MenuOffset() const {
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  return active && ::IsZoomed(active) ? 1 : 0;
}
