// The document window base: view, channel, edit commands, clipboard and file
// commands.
#include "docwin.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "calcdlg.h"
#include "dociter.h"
#include "editwin.h"
#include "edithooks.h"
#include "filedlg.h"
#include "find.h"
#include "viewwin.h"
#include "msgdlg.h"
#include "printjob.h"
#include "pxfiledlg.h"
#include "pxtrace.h"
#include "sendkinds.h"
#include "bookmarks.h"
#include "squaretext.h"
#include "tabline.h"

// FileSave compares every target with this name and refuses to write to it. The empty string
// switches the check off.
char OutputLogInUse[MAX_PATH] = "";

namespace {

// Shared by all windows and set while Modified(int) runs. A call that comes back in, for instance
// out of a FileName override, returns its flag at once and changes nothing.
int modifiedGuard = 0;
UINT squareFormat = 0;

UINT SquareTextFormat() {
  // The system gives the same id for the same name in every program of the session, so the stored
  // value only saves the call. After a failure it stays 0 and the next call tries again.
  if (!squareFormat) squareFormat = RegisterClipboardFormatA("SquareText");
  return squareFormat;
}

// Same file, judged by the full names.
bool SameFile(const char* a, const char* b) {
  // An unset name matches nothing, not even another unset one.
  if (!a || !b || !*a || !*b) return false;
  char fullA[MAX_PATH], fullB[MAX_PATH];
  if (!GetFullPathNameA(a, MAX_PATH, fullA, nullptr)) return false;
  if (!GetFullPathNameA(b, MAX_PATH, fullB, nullptr)) return false;
  // Case is ignored and relative names are resolved against the current directory: with C:\work
  // current, "Out.log" equals "c:\work\OUT.LOG". Links to the same file are not followed.
  return lstrcmpiA(fullA, fullB) == 0;
}

}  // namespace

// One slot for each hook kind, indexed by the constants passed to TEditHooks::Call. The windows
// below use them for breakpoints, look-up state, the modified item and save notices.
TEditHooks::Hook TEditHooks::hooks[TEditHooks::Count] = {};
TEditHooks::LineMarksHook TEditHooks::lineMarks = nullptr;
TEditHooks::DocLinkHook TEditHooks::docLinkAt = nullptr;
TEditHooks::DocOpenHook TEditHooks::docOpen = nullptr;
TEditHooks::PromptHook TEditHooks::prompt = nullptr;
TEditHooks::MessageInfoHook TEditHooks::messageInfo = nullptr;
TEditChannels* TEditHooks::channels = nullptr;
// Handed to the view by FileSave. WriteBackup passes 0 instead, so an automatic backup does not
// ask for backups of its own.
int TEditHooks::keepBackups = 0;

void TEditHooks::Reset() {
  for (auto& hook : hooks) hook = nullptr;
  lineMarks = nullptr;
  prompt = nullptr;
  messageInfo = nullptr;
  channels = nullptr;
}

// Only the creation attributes are prepared here; the window comes with Create. The view stays
// null until a derived CreateView sets it, so the methods below test it before use.
TMdiWin::TMdiWin(TMdiFrame* frame, const char* className, const char* title)
    : TMdiChild(frame, className, title),
      channelHandle(nullptr),
      channelNumber(0),
      spare(0),
      kind(KindNone),
      selectionFlags(0),
      activated(1),
      focusOnCreate(1),
      hasFileName(0),
      backupCurrent(1),
      editOptions(nullptr),
      viewOptions(nullptr),
      frame(frame),
      view(nullptr) {
  fileTime.dwLowDateTime = fileTime.dwHighDateTime = 0;
  wca.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // Without these class styles and without a background brush, a resize neither redraws the whole
  // window nor erases it first, which would flicker behind the view. LayoutView asks for the
  // repaint itself.
  wca.wc.style &= ~(CS_HREDRAW | CS_VREDRAW);
  wca.wc.hbrBackground = nullptr;
  HWND client = GetClient() ? GetClient()->Handle() : nullptr;
  if (client) {
    // An MDI client shows its active child maximised or not as a mode of the whole client. A new
    // window therefore starts maximised when the current one is, with winState set to agree before
    // any size message arrives.
    BOOL maximized = FALSE;
    HWND active = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, (LPARAM)&maximized);
    if (active && maximized) {
      wca.style |= WS_MAXIMIZE;
      winState = 2;
    }
  }
}

// The view is not deleted here. It is only told that its owner is going, so that it does not call
// back into a destroyed window.
TMdiWin::~TMdiWin() {
  if (view) view->DetachOwner();
}

// The order matters: the frame window must exist before CreateView can put a view in it, and the
// view must exist before it can be laid out to the client area. Calling this again for an existing
// window does nothing and returns 1.
int TMdiWin::Create() {
  if (hWnd) return 1;
  DWORD style = wca.style | WS_CLIPCHILDREN;
  wca.style = style;
  if (!TMdiChild::Create()) return 0;
  // The base CreateView returns 0, so a derived class must override it and also set view, or
  // creation fails.
  if (!CreateView() || !view) return 0;
  // Posted rather than done at once, so that the focus moves after the creation messages have been
  // handled. A minimised window has no visible view to take it.
  if (!(style & WS_MINIMIZE) && !viewFocusHeld) PostCmd(CmFocusView);
  RECT r;
  GetClientRect(hWnd, &r);
  LayoutView(r);
  if (view->Handle() && !showsViewItself) view->Show(SW_SHOW);
  Update();
  return 1;
}

// ------------------------------------------------------------ base answers

int TMdiWin::CreateView() { return 0; }
TViewWin* TMdiWin::GetActiveView() { return view; }

void TMdiWin::LayoutView(const RECT& rect) {
  if (!view || !view->Handle()) return;
  RECT r = rect;
  // Inside the edges in normal state, so that the frame shows; outside
  // them otherwise.
  int inset = (GetSystemMetrics(SM_CXEDGE) > 1 && !IsZoomed() && !IsIconic()) ? 1 : -1;
  // Negative amounts shrink the rectangle. For a client area of 300 by 200, inset 1 gives 1,1 to
  // 299,199, while inset -1 gives -1,-1 to 301,201 and pushes the view's edges out of sight.
  InflateRect(&r, -inset, -inset);
  MoveWindow(view->Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  InvalidateRect(hWnd, nullptr, FALSE);
}

void TMdiWin::ViewRestored() {}

// The result is 0 when there is no block, when the dialog is cancelled and when writing fails;
// only the last of these is reported to the user.
int TMdiWin::WriteBlock() {
  TViewWin* active = GetActiveView();
  if (!active || !active->BlockActive()) return 0;
  char path[MAX_PATH] = "";
  if (!RunSaveDialog(path, SaveBlock)) return 0;
  int code = active->WriteBlockToFile(path);
  if (code) ReportFileError(code, path);
  return code == 0;
}

void TMdiWin::ClosingAll(int) {}
void TMdiWin::PluginUnloading(void*) {}

void TMdiWin::FocusChanged(int type) {
  // The base reacts only to a reset. Passing 0 to UpdateEditCommands also clears the stored
  // selection flags, so CanCut, CanCopy and CanDelete answer no afterwards.
  if (type != 0) return;
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 0, 0);
  UpdateEditCommands(0);
  EnableFrameCommand(CmdPaste, 0);
}

void TMdiWin::RedrawBlock() {
  if (view) view->DrawBlock();
}

void TMdiWin::EnterDialog(int on) {
  if (TViewWin* active = GetActiveView()) active->SetBusy(on);
}

int TMdiWin::GetTransmitState() { return 0; }

void TMdiWin::SendText(int mode, int lineOnly) {
  TViewWin* active = GetActiveView();
  if (!active) return;
  // Sending a single line drops the marked block first, so SendLines finds none. An ordinary send
  // leaves the block for SendLines to deal with.
  if (lineOnly && active->BlockActive()) {
    active->ClearBlock(active->CaretColumn(), active->CaretLine());
  }
  active->SendLines(mode, 0);
}

int TMdiWin::FillContextMenu(HMENU) { return 0; }

int TMdiWin::WriteBackup(const char* path) {
  if (!view) return 0;
  int code = view->SaveFile(path, 0, 0);
  if (code) ReportFileError(code, path);
  // A failed write leaves the backup marked as out of date, so the next WriteAutoBackups tries
  // this window again.
  backupCurrent = code == 0;
  return backupCurrent;
}

int TMdiWin::SetFileTime(const FILETIME*) { return 0; }
int TMdiWin::GetFileTime(FILETIME*) { return 0; }
int TMdiWin::EditRedo() {
  TViewWin* active = GetActiveView();
  return active ? active->Redo() : 0;
}
int TMdiWin::CanRedo() {
  TViewWin* active = GetActiveView();
  return active ? active->CanRedo() : 0;
}
const char* TMdiWin::RedoName() {
  TViewWin* active = GetActiveView();
  return active ? active->RedoName() : nullptr;
}
int TMdiWin::CanSave() { return 1; }
int TMdiWin::CanPrint() { return 1; }
// Bit value 2 of the flags permits cut and delete, bit value 1 permits copy. Flags of 1 thus allow
// a selection to be copied but not removed.
int TMdiWin::CanCut() { return (selectionFlags & 2) != 0; }
int TMdiWin::CanCopy() { return (selectionFlags & 1) != 0; }
int TMdiWin::CanDelete() { return (selectionFlags & 2) != 0; }
int TMdiWin::CanFind() { return 1; }
int TMdiWin::CanReplace() { return 0; }
int TMdiWin::CanSend() { return 0; }
int TMdiWin::CanConnect() { return 0; }
int TMdiWin::CanRelease() { return 0; }
int TMdiWin::CanBreak() { return 0; }
int TMdiWin::CanChangeMode() { return 0; }
int TMdiWin::CanLog() { return 0; }
int TMdiWin::CanOpenForm() { return 0; }
int TMdiWin::HasDocumentLink() { return 0; }
void TMdiWin::RecheckSyntax() {}
int TMdiWin::GetIncludeFile(char*) { return 0; }
int TMdiWin::GetAutoBackupName(char*) { return 0; }
void TMdiWin::Channel(int number) { channelNumber = number; }
int TMdiWin::InsertText(const char*) { return 1; }

// The caller's buffer must have room for the whole line as TTabLine gives it and the terminator,
// because no size is passed. Null comes back when there is no view or no buffer.
char* TMdiWin::GetCaretLineText(char* buffer) {
  if (!view || !buffer) return nullptr;
  TTabLine tab;
  tab.Load(view->GetDocument(), view->CaretLine());
  strcpy(buffer, tab.Text());
  return buffer;
}

int TMdiWin::Print(TPrintJob* job, int selectionOnly) {
  if (!job) return 0;
  char title[MAX_PATH + 32] = "";
  if (hWnd) GetWindowTextA(hWnd, title, sizeof title);
  return job->PrintView(GetActiveView(), title, selectionOnly);
}

int TMdiWin::IsDocumentLookUpReady() {
  if (!channelNumber) return 0;
  return TEditHooks::Call(TEditHooks::LookUpReady, nullptr, channelNumber, 0);
}

int TMdiWin::HasDocumentation() { return 0; }

void TMdiWin::ActivateChild() {
  HWND client = ClientWnd();
  if (!client) return;
  // Activating an MDI child does not open it from its icon, so the restore has to be sent as well.
  if (IsIconic()) SendMessageA(client, WM_MDIRESTORE, (WPARAM)hWnd, 0);
  SendMessageA(client, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
}

void TMdiWin::ClosingNotice() {}

void TMdiWin::HoldView(int hold) {
  if (TViewWin* active = GetActiveView()) active->Hold(hold);
}

int TMdiWin::RunCalcDlg(DWORD& value, int format, int applyAllowed) {
  HoldView(1);
  // The dialog works on a copy, so the caller's value changes only when the user confirms.
  DWORD shown = value;
  // Owned by the window, so that the frame waits for it and the window
  // cannot close under it.
  TCalcDlg dialog(this, &shown, format, applyAllowed);
  int applied = dialog.Run(QV_CALC_HELP) == IDOK;
  if (!applied) {
    // Only the cancelled path releases the view. After a confirmed value the hold is still on when
    // this returns, and it lasts until a later HoldView(0).
    HoldView(0);
    return 0;
  }
  value = shown;
  return 1;
}

// ------------------------------------------------------------ services

TIOWin* TMdiWin::GetChannel() {
  if (!channelNumber) return nullptr;
  return TEditHooks::ChannelWindow(channelNumber);
}

void TMdiWin::GoToLine(int line) {
  if (view) view->GoToLine(line);
}

int TMdiWin::ClassifyLine(const char* text) {
  if (!channelNumber || !text) return 1;
  int kind = TEditHooks::ClassifyLine(channelNumber, text);
  // Any other kind the hook reports is folded into 1, so callers need to handle four results only.
  return kind == 5 || kind == 6 || kind == 7 ? kind : 1;
}

int TMdiWin::IsPrintoutHeader(const char* text) {
  if (!text) return 0;
  // With a live channel its own classification decides alone. The text patterns below serve
  // windows without a channel, or whose channel window is gone.
  if (channelNumber && GetChannel()) return TEditHooks::ClassifyLine(channelNumber, text) == 5;
  // "TIME " with a blank does not match "TIME: ", which is why the form with "DATE: " has a test
  // of its own. A line holding "TIME " counts only together with " AD-" or "PAGE ".
  bool time = strstr(text, "TIME ") != nullptr;
  return (time && strstr(text, " AD-")) || (time && strstr(text, "PAGE ")) ||
         (strstr(text, "DATE: ") && strstr(text, "TIME: ")) || strstr(text, "CLUSTER SESSION - ") ||
         strstr(text, "RESTRICTED CP SESSION");
}

void TMdiWin::EnableFrameCommand(int id, int on) {
  HWND frameWnd = FrameWnd();
  HMENU menu = frameWnd ? GetMenu(frameWnd) : nullptr;
  // When the frame window or its menu is already gone, the menu is passed over but the hook is
  // still called.
  if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  TEditHooks::Call(TEditHooks::EnableCommand, nullptr, id, on);
}

void TMdiWin::UpdateEditCommands(int flags) {
  EnableFrameCommand(CmdDelete, (flags & 2) != 0);
  EnableFrameCommand(CmdCut, (flags & 2) != 0);
  EnableFrameCommand(CmdCopy, (flags & 1) != 0);
  EnableFrameCommand(CmWriteBlock, (flags & 1) != 0 && kind != KindMessage);
  // The flags are kept because CanCut, CanCopy, CanDelete and AnySelected answer from them without
  // asking the view.
  selectionFlags = flags;
}

void TMdiWin::SetUndoEnabled(int on) {
  // Undo has two command ids in the frame, and both must be enabled together. Redo below works in
  // the same way, with 65 being the id that Command answers with EditRedo.
  EnableFrameCommand(64, on);
  EnableFrameCommand(CmdUndo, on);
}

void TMdiWin::SetRedoEnabled(int on) {
  EnableFrameCommand(65, on);
  EnableFrameCommand(CmdRedo, on);
}

void TMdiWin::ToggleLineBreakpoint() {
  // Setting a breakpoint needs a command file window with a live channel. HasBreakpointAt is less
  // strict and also asks for windows without a channel.
  if (kind != KindCmdFile || !view || !channelNumber || !GetChannel()) return;
  TEditHooks::Call(TEditHooks::Breakpoint, view, channelNumber, view->CaretLine());
}

int TMdiWin::HasBreakpointAt(int line) {
  if (!view) return 0;
  return TEditHooks::Call(TEditHooks::HasBreakpoint, view, channelNumber, line);
}

// ------------------------------------------------------------ messages

int TMdiWin::IntoFocus(TWin* previous) {
  TFileWin::IntoFocus(previous);
  // The frame window itself does not keep the focus. It is passed on to the view by a posted
  // command, once the current focus change has finished.
  if (focusOnCreate && !viewFocusHeld) PostCmd(CmFocusView);
  return 1;
}

int TMdiWin::Moved(int x, int y) {
  if (view) view->HideSenseList();
  return TMdiChild::Moved(x, y);
}

int TMdiWin::Sized(TRect& rect, unsigned type) {
  // Read before the base class updates winState; the comparisons below need the old state to tell
  // a real change from a repeated message.
  int before = winState;
  TMdiChild::Sized(rect, type);
  if (view) view->HideSenseList();
  if (type == SIZE_MINIMIZED) {
    // Sent only on the step into the minimised state, not for each size message an icon gets.
    if (!(before & 1)) FocusChanged(TEditHooks::Call(TEditHooks::HasCmdFileWindow, nullptr, 0, 0) ? 3 : 0);
    return 0;
  }
  if (view) {
    // The passed rectangle serves only as a fallback while there is no window handle.
    RECT r = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (hWnd) GetClientRect(hWnd, &r);
    LayoutView(r);
    // The window was an icon until now, so its view gets the focus back after it has been laid out
    // at the new size.
    if (before & 1) {
      if (TViewWin* active = GetActiveView())
        if (active->Handle()) active->SetFocus();
      ViewRestored();
    }
  }
  HMENU system = hWnd ? GetSystemMenu(hWnd, FALSE) : nullptr;
  if (system) {
    // A maximised window fills the client, so these system menu entries, among them the move to
    // the corner, are greyed until it is restored.
    UINT state = type == SIZE_MAXIMIZED ? MF_GRAYED : MF_ENABLED;
    for (int id : {412, 413, 414}) EnableMenuItem(system, id, MF_BYCOMMAND | state);
  }
  return 0;
}

int TMdiWin::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = (MINMAXINFO*)msg.lParam;
      info->ptMinTrackSize.x = 200;
      info->ptMinTrackSize.y = 150;
      return TMdiChild::Other(msg);
    }
    case MsgLineSize:
      if (view) view->SetDisplayOption((int)msg.wParam);
      return 1;
    case MsgFind:
      // The search result travels back to the sender in the message result; without a view it is
      // 0.
      msg.result = GetActiveView() ? GetActiveView()->Search((int)msg.wParam) : 0;
      return 1;
    case MsgUndoLevels:
      if (view) {
        view->UpdateUndoState((int)msg.wParam, 1);
        view->UpdateRedoState((int)msg.wParam, 1);
      }
      return 1;
    default: return TMdiChild::Other(msg);
  }
}

int TMdiWin::SysCommand(int command, TPoint p) {
  if ((command & 0xFFF0) != (SysMoveToCorner & 0xFFF0) && command != SysMoveToCorner)
    return TMdiChild::SysCommand(command, p);
  if (command != SysMoveToCorner) return TMdiChild::SysCommand(command, p);
  ActivateChild();
  HWND client = ClientWnd();
  if (!client) return 1;
  RECT area, own;
  GetClientRect(client, &area);
  GetWindowRect(hWnd, &own);
  // Only the size is taken from the window's screen rectangle, as a child is placed in its
  // parent's client coordinates. A client area of 1000 by 700 and a window of 400 by 300 give the
  // position 600,400.
  SetWindowPos(hWnd, nullptr, area.right - (own.right - own.left), area.bottom - (own.bottom - own.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  return 1;
}

int TMdiWin::Command(int id, unsigned notifyCode) {
  TPxTrace::instance().Log(0x8007, "TMdiWin::Command(id =%d)", id);
  if (id >= CmBookmarkFirst && id <= CmBookmarkLast) {
    // The command range maps to bookmark numbers from 0: id 450 goes to bookmark 3. This comes
    // before the view test, so it also works for a window without one.
    GoToBookmark(id - CmBookmarkFirst);
    return 1;
  }
  // From here on a view is needed. Without one, the base class gets the command.
  if (!view) return TFileWin::Command(id, notifyCode);
  if (id >= CmDropFirst && id <= CmDropLast) {
    // Same mapping for setting a bookmark: id 440 drops bookmark 3.
    if (TViewWin* active = GetActiveView()) active->DropBookmark(id - CmDropFirst);
    return 1;
  }
  TViewWin* active = GetActiveView();
  switch (id) {
    case 65: EditRedo(); return 1;
    case CmFocusView:
      if (active && active->Handle()) active->SetFocus();
      return 1;
    case 296:
    case 4115:
      if (TEditWin* edit = dynamic_cast<TEditWin*>(active)) edit->RequestCompletion();
      return 1;
    case 300:
    case 4156:
      // Both ids reach the view as 4156, so the view has to know only one of them.
      if (active && active->Handle()) active->SendCmd(4156);
      return 1;
    case 302: case 304: case 316: case 318: case 378: case 380: case 432: case 460: case 710:
    case 4164: case 4165: case 4378: case 4379:
      if (active && active->Handle()) active->SendCmd(id, notifyCode);
      return 1;
    case CmWriteBlock:
    case 4167: WriteBlock(); return 1;
    case 320: RunGoToLineDialog(this, active); return 1;
    case CmSend:
    case CmSendLine:
    case 4367: SendText(SendKindCmdFile, id == CmSendLine); return 1;
    case 346:
    case 4387:
      if (active) active->ShowValueAtCaret(active->CaretColumn(), active->CaretLine());
      return 1;
    case 408: return 1;
    case CmToggleBreakpoint: ToggleLineBreakpoint(); return 1;
    case 4131: {
      HWND frameWnd = FrameWnd();
      if (frameWnd) SendMessageA(frameWnd, WM_COMMAND, 4131, 0);
      return 1;
    }
    case 4154:
    case 4155:
      if (TEditWin* edit = dynamic_cast<TEditWin*>(active)) edit->CopyBlockToCaret(id == 4155);
      return 1;
    default: break;
  }
  // The rest of this range belongs to the view and counts as handled even when there is no view
  // window. The cases above take their ids out of it first; ids above 4351, such as 4367 or 4387,
  // are caught only by their own case.
  if (id >= 4096 && id <= 4351) {
    if (active && active->Handle()) active->SendMsg(WM_COMMAND, MAKEWPARAM(id, notifyCode), 0);
    return 1;
  }
  return TFileWin::Command(id, notifyCode);
}

int TMdiWin::RunSaveDlg(TFileSaveDlg& dlg, int) {
  // RunSaveDialog needs a buffer of MAX_PATH bytes, so the name is worked on here and copied back
  // only when one was chosen. A cancelled dialog leaves the caller's name as it was.
  char path[MAX_PATH] = "";
  if (dlg.FileName()) lstrcpynA(path, dlg.FileName(), sizeof path);
  if (!RunSaveDialog(path, SaveDialogKind())) return IDCANCEL;
  if (dlg.FileName()) lstrcpynA(dlg.FileName(), path, PX_PATHSIZE);
  return IDOK;
}

int TMdiWin::RunSaveDialog(char* path, int kind) {
  char title[64];
  int type = FT_CMDFILE;
  switch (kind) {
    case SaveBlock: lstrcpyA(title, "Tellarc - Write block"); break;
    case SaveMessages:
      lstrcpyA(title, "Tellarc - Save messages");
      type = FT_MESSAGE;
      break;
    case SaveInput: wsprintfA(title, "Tellarc - Save input #%d", channelNumber); break;
    default:
      // An ordinary save in a channel window writes its output as a log; any other window saves a
      // command file.
      if (Kind() == KindChannel) {
        wsprintfA(title, "Tellarc - Save output #%d", channelNumber);
        type = FT_LOG;
      } else {
        lstrcpyA(title, "Tellarc - Save command file");
      }
      break;
  }
  // The view is marked busy for the whole exchange. Every way out of the loop is a break, so the
  // matching call below always runs.
  EnterDialog(1);
  int chosen = 0;
  for (;;) {
    // The system dialog's own overwrite question is switched off because the loop asks it. The
    // path keeps the last choice, so a further round starts from that name.
    if (!ShowFileDialog(0, title, path, type, FileDialogNoOverwritePrompt, nullptr)) break;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
      chosen = 1;
      break;
    }
    int answer = ShowMsgDlg("EXISTSDLG", hWnd, 3907, "Tellarc - Warning", IDNO, "File '%s' exists. Overwrite?", path);
    if (answer == IDYES) chosen = 1;
    // Only No goes round again. Yes leaves with the name chosen, and any other answer leaves with
    // nothing chosen.
    if (answer != IDNO) break;
  }
  EnterDialog(0);
  return chosen;
}

int TMdiWin::ValidFileName() { return hasFileName; }

int TMdiWin::Modified() { return modified; }

int TMdiWin::Modified(int flag) {
  if (modifiedGuard) return flag;
  modifiedGuard = 1;
  // Compared as yes or no, so going from one non-zero value to another does not rebuild the title.
  if ((flag != 0) != (modified != 0)) {
    modified = flag;
    // The title shows or drops the modified mark; the name stays as it is.
    if (hWnd) {
      // FileName is called only to refresh the title, but it may change whether the window counts
      // as named, so that state is put back afterwards.
      int named = hasFileName;
      // A copy is passed because FileName may write to the very buffer that the argument would
      // otherwise point to.
      FileName(std::string(fileName).c_str());
      hasFileName = named;
    }
  }
  modified = flag;
  // The bar shows the active window's state; a channel window's item
  // shows its send mode instead.
  if (activated && kind != KindChannel) TEditHooks::Call(TEditHooks::ModifiedItem, nullptr, flag, 0);
  modifiedGuard = 0;
  return flag;
}

int TMdiWin::FileSave(const char* name) {
  if (!view || !name) return 0;
  // Checked before anything is written, as saving over the open log would damage it.
  if (OutputLogInUse[0] && SameFile(name, OutputLogInUse)) {
    if (IsWindowVisible(hWnd))
      ShowMsgDlg("COMMERRDLG", hWnd, 3987, "Tellarc - Save file", IDOK,
                 "Error: cannot save '%s', it is in use as a log file", name);
    // Recorded even when the window is hidden and no message box appears, so the caller can still
    // find out why the save failed.
    LastReportedError = -1;
    LastReportedText = std::string("Error: cannot save '") + name + "', it is in use as a log file";
    return 0;
  }
  int code = view->SaveFile(name, TEditHooks::keepBackups, 0);
  if (code) {
    ReportFileError(code, name);
    return 0;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The time is read back from the disk after writing, so a window that keeps it has the time of
  // its own save. The base version ignores it.
  if (GetFileAttributesExA(name, GetFileExInfoStandard, &data)) SetFileTime(&data.ftLastWriteTime);
  view->MarkUndoAfterSave();
  // The new name and the named state are set before Modified(0), because that call rebuilds the
  // title from them and keeps hasFileName as it finds it.
  if (lstrcmpiA(fileName, name) != 0) FileName(name);
  hasFileName = 1;
  Modified(0);
  TEditHooks::Call(TEditHooks::FileSavedNotice, view, 0, 0);
  return 1;
}

namespace {

// Data for the clipboard in movable global memory; null when out of memory.
HGLOBAL GlobalCopy(const void* data, size_t size) {
  // At least one byte is asked for, since a movable block of size 0 has no memory to lock.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!memory) return nullptr;
  void* at = GlobalLock(memory);
  if (!at) {
    GlobalFree(memory);
    return nullptr;
  }
  memcpy(at, data, size);
  GlobalUnlock(memory);
  return memory;
}

// Sets the data, or frees it when the clipboard refuses it.
bool PutClipboard(UINT format, HGLOBAL memory) {
  if (!memory) return false;
  // Once the clipboard accepts the block, the system owns it and it must not be freed here. Only a
  // refused block is still ours.
  if (SetClipboardData(format, memory)) return true;
  GlobalFree(memory);
  return false;
}

}  // namespace

// The clipboard must already be open, and emptied by the caller. The size includes the terminating
// zero that CF_TEXT requires.
int PutSquareTextAsText(const TSquareBlock& block) {
  std::string text;
  if (!SquareBlockAsText(block, &text)) return 0;
  return PutClipboard(CF_TEXT, GlobalCopy(text.c_str(), text.size() + 1));
}

int TMdiWin::EditCopy() {
  TViewWin* active = GetActiveView();
  if (!active || !active->BlockActive()) return 0;
  TEditWin* edit = dynamic_cast<TEditWin*>(active);
  if (edit && edit->BlockTextSize() == SquareTooBig) {
    TEditHooks::Prompt("Block too big to cut, paste or delete!", 0);
    return 0;
  }
  std::string record;
  TSquareBlock block;
  int length = 0;
  char* text = nullptr;
  if (SquareBlockMode) {
    POINT first, last;
    active->GetBlockRange(&first, &last);
    block = TakeSquareBlock(active->GetDocument(), first.x, first.y, last.x, last.y);
    // The corners tell where the marking began: 1 for the last column, 2 for the last line. A
    // block dragged from its bottom right corner gives 3, one dragged from its top left gives 0.
    block.corners = (active->AnchorColumn() == last.x ? 1 : 0) | (active->AnchorLine() == last.y ? 2 : 0);
    if (SquareRecordSize(block) == SquareTooBig) {
      TEditHooks::Prompt("Block too big to cut, paste or delete!", 0);
      return 0;
    }
    record = MakeSquareRecord(block);
  } else if (!(text = active->GetBlockText(&length))) {
    // The text or record is complete before the clipboard is opened, so a failure up to here
    // leaves the old clipboard contents alone.
    return 0;
  }
  // The data must be on the clipboard before a cut deletes the block.
  bool done = false;
  if (OpenClipboard(hWnd)) {
    if (EmptyClipboard()) {
      // A square block goes out in two formats, its own and plain text for other programs. Only
      // the first decides success; the comma expression ignores a failed text copy.
      if (SquareBlockMode)
        done = PutClipboard(SquareTextFormat(), GlobalCopy(record.data(), record.size())) &&
               (PutSquareTextAsText(block), true);
      else
        done = PutClipboard(CF_TEXT, GlobalCopy(text, (size_t)length + 1));
    }
    CloseClipboard();
  }
  // The text from GetBlockText is ours to free. In square mode the pointer is still null, which
  // delete[] accepts.
  delete[] text;
  // Called for its side effect: the clipboard has changed, so the Paste command is brought up to
  // date.
  CanPaste();
  return done ? 1 : 0;
}

int TMdiWin::EditCut() {
  TEditWin* edit = dynamic_cast<TEditWin*>(GetActiveView());
  if (!edit || !edit->CanModifyBlock()) return 0;
  // Nothing is deleted unless the copy succeeded, otherwise the text would be lost.
  if (!EditCopy()) return 0;
  return edit->MoveBlock(0, "Cut");
}

int TMdiWin::EditDelete() {
  TEditWin* edit = dynamic_cast<TEditWin*>(GetActiveView());
  if (!edit || !edit->CanModifyBlock()) return 0;
  return edit->MoveBlock(0);
}

int TMdiWin::EditPaste() {
  TEditWin* edit = dynamic_cast<TEditWin*>(GetActiveView());
  if (!edit || !CanPaste() || edit->GetEditLock() == 2) return 0;
  if (!OpenClipboard(hWnd)) return 0;
  // The square format is used only while square mode is on. With the mode off, a copied square
  // block is pasted from its plain text form.
  const int square = SquareBlockMode && IsClipboardFormatAvailable(SquareTextFormat());
  HANDLE data = GetClipboardData(square ? SquareTextFormat() : CF_TEXT);
  std::string bytes;
  if (data) {
    const char* p = (const char*)GlobalLock(data);
    // A square record may contain zero bytes, so its length comes from the memory block, which can
    // be larger than what was stored. Plain text ends at its first zero.
    if (p) bytes = square ? std::string(p, GlobalSize(data)) : std::string(p);
    GlobalUnlock(data);
  }
  // The bytes have been copied, so the clipboard is released before the editing starts and other
  // programs are not kept waiting.
  CloseClipboard();
  if (!data) return 0;
  TSquareBlock block;
  // Parsed before the marked block is removed, so a record that cannot be read leaves the document
  // untouched.
  if (square && !ParseSquareRecord(bytes.data(), bytes.size(), &block)) return 0;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // The paste replaces a marked block. A result of 0 stops the paste, and a result of 2 is passed
  // on to the insertion as its last argument.
  int deleted = edit->DeleteBlockForTyping();
  int done = 0;
  if (deleted) {
    // Plain text pastes as a normal block.
    if (square != SquareBlockMode) edit->SetSquareBlocks(square);
    done = square ? edit->PasteSquare(block, 1, deleted == 2) : edit->InsertStream(bytes.c_str(), "Paste", 1, deleted == 2);
  }
  SetCursor(old);
  return done;
}

int TMdiWin::EditUndo() {
  TViewWin* active = GetActiveView();
  return active ? active->Undo() : 0;
}

int TMdiWin::AnySelected() { return selectionFlags; }

int TMdiWin::CanPaste() {
  TViewWin* active = GetActiveView();
  int can = active && (active->Flags() & TViewWin::VfEditable) && !IsIconic() &&
            (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(SquareTextFormat()));
  // Asking also sets the Paste command in the frame, so the call doubles as a refresh.
  EnableFrameCommand(CmdPaste, can);
  return can;
}

int TMdiWin::CanUndo() {
  TViewWin* active = GetActiveView();
  return active ? active->CanUndo() : 0;
}

const char* TMdiWin::UndoName() {
  TViewWin* active = GetActiveView();
  return active ? active->UndoName() : nullptr;
}

int TMdiWin::MdiActivated(int isActivated, HWND, HWND) {
  SetActivated(isActivated);
  return 0;
}

void TMdiWin::SetActivated(int active) {
  activated = active;
  // Losing activation reports type 1. A window activated as an icon reports 0, as there is no text
  // to edit; an open one reports nothing from here.
  if (!active)
    FocusChanged(1);
  else if (IsIconic())
    FocusChanged(0);
}

// ------------------------------------------------------------ walks

TMdiWin* NextMdiWin(HWND client, TMdiWin* after) {
  if (!client) return nullptr;
  // The walk follows the stacking order from the top, so bringing a window forward during it can
  // repeat or skip windows. The window given as after must still exist.
  HWND wnd = after ? GetWindow(after->Handle(), GW_HWNDNEXT) : GetWindow(client, GW_CHILD);
  for (; wnd; wnd = GetWindow(wnd, GW_HWNDNEXT)) {
    // Children of the client that have no document window object behind them are passed over.
    if (TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(wnd))) return win;
  }
  return nullptr;
}

void WriteAutoBackups(HWND client) {
  static int running = 0;
  // If messages are handled while a backup is being written, a second call returns here and does
  // not start another walk.
  if (running) return;
  running = 1;
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win)) {
    char path[MAX_PATH] = "";
    // A name is asked for only when the backup is out of date. The base GetAutoBackupName returns
    // 0, so windows that do not override it are left out.
    if (!win->BackupCurrent() && win->GetAutoBackupName(path) && *path) win->WriteBackup(path);
  }
  running = 0;
}
