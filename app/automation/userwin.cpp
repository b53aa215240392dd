// Plug-in windows: the messages through the plug-in, the state word and the
// edit, print and send commands it drives.
#include "userwin.h"

#include "edithooks.h"
#include "plugins.h"

// The class name and title go to the base window, while the plug-in's value and print command are
// kept here for later messages. The style, position and size are only filled into the creation
// record, so no window exists until Create.
TUserWin::TUserWin(TMdiFrame* frame, TPlugin* owner, const QvWindowCreate& create)
    : TMdiWin(frame, create.className, create.title),
      plugin(owner),
      pluginValue(create.pluginValue),
      printCommand(create.printCommand),
      state(0),
      destroySeen(0) {
  kind = KindPlugin;
  channelNumber = create.channel;
  focusOnCreate = 0;
  wca.wc.hIcon = create.icon;
  wca.wc.hCursor = create.cursor ? create.cursor : LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wca.wc.hbrBackground = create.background;
  wca.style |= create.style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  wca.x = create.x;
  wca.y = create.y;
  wca.cx = create.width;
  wca.cy = create.height;
}

TUserWin::~TUserWin() {
  // A window object that goes without its window's WM_DESTROY still tells
  // its plug-in.
  if (!destroySeen) {
    LRESULT ignored = 0;
    AskPlugin(WM_DESTROY, 0, 0, &ignored);
  }
}

// The state word is asked for only after the base class has made the window, because the query
// travels as a message to it. A second call with a live window returns 1 and changes nothing.
int TUserWin::Create() {
  if (hWnd) return 1;
  if (!TMdiChild::Create()) return 0;
  state = (DWORD)SendMsg(QV_USERWIN_QUERY, 1, 0);
  FocusChanged(2);
  return 1;
}

// The result is written only when the plug-in answers, so callers must set their own default
// first. After PluginUnloading has cleared the pointer this returns 0 and calls no plug-in code.
int TUserWin::AskPlugin(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!plugin) return 0;
  QvUserWinMsg record = {hWnd, static_cast<TMdiWin*>(this), message, wParam, lParam, 0, pluginValue};
  if (!CallPluginWindowProc(plugin, &record)) return 0;
  *result = record.result;
  return 1;
}

LRESULT TUserWin::MsgProc(TMsg& msg) {
  // Marked before the plug-in is asked, so the destructor does not send a second WM_DESTROY.
  if (msg.message == WM_DESTROY) destroySeen = 1;
  LRESULT answer = 0;
  // An answered message stops here and the base class does not see it.
  if (AskPlugin(msg.message, msg.wParam, msg.lParam, &answer)) return answer;
  return TMdiWin::MsgProc(msg);
}

int TUserWin::IsActive() {
  HWND client = ClientWnd();
  return hWnd && client && (HWND)::SendMessageA(client, WM_MDIGETACTIVE, 0, 0) == hWnd;
}

int TUserWin::Other(TMsg& msg) {
  if (msg.message == QV_USERWIN_QUERY && (msg.wParam == 1 || msg.wParam == 2)) {
    // The state word of a plug-in that did not answer is 0.
    msg.result = msg.wParam == 1 ? 0 : channelNumber;
    return 1;
  }
  if (msg.message == QV_USERWIN_SET && msg.wParam == 1) {
    state = (DWORD)msg.lParam;
    // For the active window FocusChanged queries the plug-in again, and that answer replaces the
    // word just stored.
    if (IsActive()) FocusChanged(4);
    msg.result = 1;
    return 1;
  }
  if (msg.message == QV_USERWIN_SET && msg.wParam == 2) {
    Channel((int)msg.lParam);
    msg.result = 1;
    return 1;
  }
  return TMdiWin::Other(msg);
}

int TUserWin::IntoFocus(TWin* previous) {
  TMdiWin::IntoFocus(previous);
  FocusChanged(2);
  return 1;
}

int TUserWin::Sized(TRect& rect, unsigned type) {
  TMdiWin::Sized(rect, type);
  return 0;
}

void TUserWin::FocusChanged(int type) {
  if (type != 2 && type != 4) {
    TMdiWin::FocusChanged(0);
    return;
  }
  // Read before the frame is told, since the Can methods answer from this word. An answer of 0x20
  // is bit 5, StatePaste, so Paste is enabled and CanCut or CanSave give 0.
  state = (DWORD)SendMsg(QV_USERWIN_QUERY, 1, 0);
  // The frame takes the kind and the channel from the active window.
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 8, 0);
  EnableFrameCommand(CmdPaste, (state & StatePaste) != 0);
}

// The edit commands go through the window's own messages, so the plug-in gets them in MsgProc and
// its result becomes the return value.
int TUserWin::EditCut() { return (int)SendMsg(WM_CUT); }
int TUserWin::EditCopy() { return (int)SendMsg(WM_COPY); }
int TUserWin::EditPaste() { return (int)SendMsg(WM_PASTE); }
int TUserWin::EditDelete() { return (int)SendMsg(WM_CLEAR); }
int TUserWin::EditUndo() { return 1; }

int TUserWin::CanPaste() { return (state & StatePaste) != 0; }
int TUserWin::CanUndo() { return (state & StateUndo) != 0; }
int TUserWin::CanRedo() { return (state & StateUndo) != 0; }
int TUserWin::CanSave() { return (state & StateSave) != 0; }
int TUserWin::CanPrint() { return (state & StatePrint) != 0; }
int TUserWin::CanCut() { return (state & StateCut) != 0; }
int TUserWin::CanCopy() { return (state & StateCopy) != 0; }
int TUserWin::CanDelete() { return (state & StateDelete) != 0; }
int TUserWin::CanFind() { return (state & StateFind) != 0; }
int TUserWin::CanReplace() { return (state & StateReplace) != 0; }

// Needs both the plug-in's send bit and an existing channel window that can send itself.
int TUserWin::CanSend() {
  if (!(state & StateSend)) return 0;
  TMdiWin* channel = TEditHooks::ChannelMdiWindow(channelNumber);
  return channel && channel->CanSend();
}

void TUserWin::Channel(int number) { TMdiWin::Channel(number); }

int TUserWin::Print(TPrintJob*, int) {
  if (printCommand && hWnd) SendMsg(WM_COMMAND, printCommand, 0);
  return 0;
}

void TUserWin::PluginUnloading(void* dropped) {
  if (!dropped || dropped != plugin) return;
  // Cleared before the close is posted: the window is destroyed later, and by then neither its
  // messages nor the destructor may call into the plug-in.
  plugin = nullptr;
  if (hWnd) PostMsg(WM_CLOSE);
}
