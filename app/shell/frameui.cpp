// The frame's own windows and dialogs for its command-line, settings-file,
// session and window operations.
#include "frameui.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include <commdlg.h>

#include "cfwin.h"
#include "docwin.h"
#include "filetypes.h"
#include "iowin.h"
#include "msgdlg.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "statwin.h"

namespace {

// The id is the window handle cut to an int by Children. Windows handles have 32 significant bits,
// so widening it through INT_PTR gives the same handle back.
HWND ChildWindow(const TShellChild& child) { return (HWND)(INT_PTR)child.id; }

// Null when the window has closed since the record was made, or when it is not an MDI child
// object. Callers test the result instead of relying on the record.
TMdiWin* ChildObject(const TShellChild& child) {
  HWND window = ChildWindow(child);
  return IsWindow(window) ? dynamic_cast<TMdiWin*>(TWin::GetWin(window)) : nullptr;
}

// The help context while a dialog is open; the previous one after.
class THelpContext {
 public:
  // An id of 0 keeps the current help context. The old value is saved in either case, so the
  // destructor can restore it without knowing which one happened.
  explicit THelpContext(int id) : app(TApp::GetApp()), saved(app ? app->GetHelpId() : 0) {
    if (app && id) app->SetHelpId(id);
  }
  ~THelpContext() {
    if (app) app->SetHelpId(saved);
  }

 private:
  TApp* app;
  int saved;
};

}  // namespace

TFrameUi::TFrameUi(TQuiskWin* owner) : frame(owner) {}

// Takes a snapshot of the channel and command-file windows in the order NextMdiWin gives them. The
// records hold no pointers to the windows, so they may outlive them.
std::vector<TShellChild> TFrameUi::Children() {
  std::vector<TShellChild> children;
  HWND client = frame->ClientHandle();
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win)) {
    TShellChild child = {(int)(INT_PTR)win->Handle(), 0, 0, 0, 0, 0, 0, ""};
    // A channel window is told by its class, a command-file window by its Kind; other children are
    // left out of the list.
    if (TIOWin* channel = dynamic_cast<TIOWin*>(win)) {
      child.kind = ChildChannel;
      child.channel = (unsigned)channel->Number();
      child.targetType = channel->TargetType();
      child.dailyLog = channel->Logs().HasDaily();
      child.portState = channel->GetPortState();
    } else if (win->Kind() == TMdiWin::KindCmdFile) {
      child.kind = ChildCmdFile;
      child.channel = (unsigned)win->ChannelNumber();
    } else {
      continue;
    }
    child.minimised = win->Handle() && ::IsIconic(win->Handle());
    char name[64] = "";
    if (win->Handle()) ::GetClassNameA(win->Handle(), name, sizeof name);
    child.windowClass = name;
    children.push_back(child);
  }
  return children;
}

void TFrameUi::SendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam) {
  // A record whose window is gone is passed over silently.
  if (IsWindow(ChildWindow(child))) SendMessageA(ChildWindow(child), message, wParam, lParam);
}

void TFrameUi::ClosePort(const TShellChild& child) {
  // A record of a command-file window fails the cast and nothing happens.
  if (TIOWin* win = dynamic_cast<TIOWin*>(ChildObject(child))) win->Ports().ClosePort(0);
}

void TFrameUi::LogOff(const TShellChild& child) {
  if (TIOWin* win = dynamic_cast<TIOWin*>(ChildObject(child))) win->Ports().OnUserLoggedOff();
}

void TFrameUi::Rebind(const TShellChild& child, unsigned channel) {
  if (TMdiWin* win = ChildObject(child)) win->Channel((int)channel);
}

int TFrameUi::FrameVisible() { return frame->Handle() && IsWindowVisible(frame->Handle()); }

int TFrameUi::FileDialog(int save, const char* title, int type, const char* start, int helpContext,
                         std::string& chosen) {
  // Lives to the end of the function, so the help context comes back after a cancelled dialog as
  // well.
  THelpContext help(helpContext);
  char path[MAX_PATH];
  // The dialog reads this buffer as its initial file name, so it must hold a terminated string
  // even when start is null.
  lstrcpynA(path, start ? start : "", sizeof path);
  // The dialog structure only borrows the filter text, which therefore has to live until the
  // dialog has closed.
  std::unique_ptr<char[]> filter(GetFileDialogFilter(type));
  OPENFILENAMEA dialog;
  memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = filter.get();
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = title;
  // Saving asks for no overwrite prompt here; AskOverwrite puts that question separately.
  dialog.Flags = OFN_HIDEREADONLY | (save ? 0 : OFN_FILEMUSTEXIST);
  // Cancelling and a failed dialog both answer 0 and leave chosen as it was.
  if (!(save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog))) return 0;
  chosen = path;
  return 1;
}

int TFrameUi::AskOverwrite(const char* name) {
  return ShowMsgDlg("EXISTSDLG", GetActiveWindow(), 3907, "Tellarc - Warning", 0, "File '%s' exists. Overwrite?",
                    name);
}

int TFrameUi::TellError(int helpContext, const char* text) {
  // The text is passed as an argument to "%s", so a percent sign in it is shown and not read as a
  // format.
  return ShowMsgDlg("COMMERRDLG", GetActiveWindow(), helpContext, "Tellarc - Error", 0, "%s", text);
}

void TFrameUi::WarnLowDiskSpace() {
  ShowMsgDlg("COMMERRDLG", frame->Handle(), 3993, "Tellarc - Warning", 0, "%s",
             "Daily log file is active and disk space is low!");
}

void TFrameUi::RefuseDrop() { MessageBeep(MB_OK); }

void TFrameUi::StatusPrompt(const char* text) {
  if (frame->statusBar && frame->statusBar->Handle()) frame->statusBar->Prompt(text, 1);
}

int TFrameUi::ReportError(int code, const char* argument) { return frame->ReportError(code, argument); }

int TFrameUi::OpenTelnetAddress(const char* address) { return frame->OpenTelnetAddress(address); }

int TFrameUi::OpenCmdFile(const char* path, const void* windowRecord) {
  // The record is cast without a check: the caller must pass a CmdWinRecord or null.
  return frame->OpenCmdFile(path, 1, (const CmdWinRecord*)windowRecord, 0, 0);
}

int TFrameUi::OpenMessageWindow(int maximised, const char* file) { return frame->OpenMessageWindow(maximised, file); }

void TFrameUi::ActivateChannel(unsigned channel, int state) {
  TIOWin* win = frame->GetChannel(channel);
  if (!win || !win->Handle()) return;
  TMdiWin* child = win;
  // Only state 2 activates the window; the focus change is passed on for every state, after the
  // activation.
  if (state == 2) child->ActivateChild();
  child->FocusChanged(state);
}

void TFrameUi::MaximiseFirstChild() {
  if (TMdiWin* first = NextMdiWin(frame->ClientHandle(), nullptr)) first->Maximize();
}
