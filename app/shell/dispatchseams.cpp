// The dispatcher's calls into later windows: recorded, answered from the
// kept results, and the channel and child queries answered by the windows
// that exist.
#include "dispatchseams.h"

#include <string.h>

#include "iowin.h"
#include "docwin.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtrace.h"
#include "quiskwin.h"

namespace {

// Zero stands both for a plain "no" and for a query without a case here, such as ChQVt100 or
// ChQQueueCount, so a caller cannot tell the two apart.
int RealChannelQuery(TIOWin* win, int what) {
  if (!win) return 0;
  switch (what) {
    case ChQLocked: return win->IsLocked();
    case ChQMaySend: return win->CanSend();
    case ChQConnected: return win->IsConnected();
    case ChQMayConnect: return !win->IsPortConnected();
    case ChQMayRelease: return win->IsPortConnected();
    case ChQMayBreak: return win->IsPortConnected();
    case ChQMayChangeMode: return !win->IsLocked();
    case ChQMayLog: return win->CanLogOutput();
    // Connected is tested first, so released is reported only for a port that is not connected,
    // and closed is what remains.
    case ChQPortState: return win->IsPortConnected() ? PORT_CONNECTED : win->IsPortReleased() ? PORT_RELEASED : PORT_CLOSED;
    case ChQTargetType: return win->TargetType();
    case ChQSendMode: return win->SendMode();
    case ChQTransmission: return win->TransmissionState();
    case ChQXModemState: return win->Engine().xmodem.GetXModemState();
  }
  return 0;
}

// A window with a handle gets the command through its window procedure, with notification code 0
// and param as the LPARAM. SendMessageA waits, so the result is that of the finished command.
// Without a handle, Command is called directly.
int RealChannelCommand(TIOWin* win, int id, unsigned param) {
  if (!win) return 0;
  if (win->Handle()) return (int)SendMessageA(win->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)param);
  return win->Command(id, param);
}

int NoVt100(TIOWin*, int) { return 0; }

// The buffer is emptied first, so it must hold at least one byte, and each failure leaves an empty
// string. An empty text also gives 0.
int RealChannelText(TIOWin* win, int which, int flag, char* out, int size) {
  out[0] = 0;
  if (!win) return 0;
  if (which == 0) {
    char name[300] = "";
    if (!win->GetChannelName(name)) return 0;
    lstrcpynA(out, name, size);
  } else if (which == 1) {
    char path[MAX_PATH] = "";
    if (!Nc.GetChannelProp || !win->NcChannel()) return 0;
    unsigned got = Nc.GetChannelProp(win->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path, sizeof path - 1);
    // The returned length places the terminator. It is capped at the last byte, so a length beyond
    // the buffer cannot write outside it.
    path[got < sizeof path ? got : sizeof path - 1] = 0;
    const char* shown = path;
    if (!flag)
      if (const char* cut = strrchr(path, '\\')) shown = cut + 1;
    lstrcpynA(out, shown, size);
  } else {
    lstrcpynA(out, win->WindowTitle(), size);
  }
  return out[0] != 0;
}

int RealChildQuery(int what) {
  TQuiskWin* frame = QuiskFrame;
  if (!frame || !frame->ClientHandle()) return 0;
  HWND active = (HWND)SendMessageA(frame->ClientHandle(), WM_MDIGETACTIVE, 0, 0);
  if (!active) return 0;
  TMdiWin* child = dynamic_cast<TMdiWin*>(TWin::GetWin(active));
  // This comes before the null test on child: an active window that is not a TMdiWin still exists,
  // but answers 0 to the other queries.
  if (what == CdQExists) return 1;
  if (!child) return 0;
  switch (what) {
    case CdQCanUndo: return child->CanUndo();
    case CdQCanSave: return child->ValidFileName() || child->Modified();
    case CdQSelection: return child->AnySelected();
    case CdQChannel: return child->ChannelNumber();
    case CdQTransmitting: return child->GetTransmitState();
    case CdQCanPrint:
    case CdQCanFind:
      return 1;
  }
  return 0;
}

int RealHelp(int context, int mode) {
  TQuiskWin* frame = QuiskFrame;
  return frame ? frame->Help(context, mode) : 0;
}

int RealPlugins(int id, int code) { return PluginsHandleCommand(id, nullptr, code == 27); }

}  // namespace

TDispatchSeams DispatchSeams = {{}, {}, RealChannelQuery, RealChannelCommand, NoVt100, RealChannelText,
                                RealChildQuery,
                                RealHelp, RealPlugins, nullptr, true};

// Repeats the initial values of DispatchSeams, so a new member needs its default in both places.
void TDispatchSeams::Reset() {
  calls.clear();
  results.clear();
  channelQuery = RealChannelQuery;
  channelCommand = RealChannelCommand;
  vt100Key = NoVt100;
  channelText = RealChannelText;
  childQuery = RealChildQuery;
  help = RealHelp;
  plugins = RealPlugins;
  frameBase = nullptr;
  live = true;
}

// With the call "Open 12" the key is "Open"; without a blank the whole text is the key. A kept 0
// is returned as 0, and only a missing entry gives 1.
int DispatchAnswer(const std::string& call) {
  std::string name = call.substr(0, call.find(' '));
  auto found = DispatchSeams.results.find(name);
  return found == DispatchSeams.results.end() ? 1 : found->second;
}

int DispatchCall(const std::string& call) {
  DispatchSeams.calls.push_back(call);
  TPxTrace::instance().Log(QV_TRACE_INFO, "Frame: %s", call.c_str());
  return DispatchAnswer(call);
}
