// The command-file window.
#include "cfwin.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "apprec.h"
#include "colours.h"
#include "edithooks.h"
#include "editwin.h"
#include "filedlg.h"
#include "find.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "regset.h"
#include "tabline.h"

namespace {
// Puts an edit view into an MDI child window and ties it to a file and, if wanted, to a channel.
// CreateCmdFileWindow chooses name, title and channel, constructs the TCFWin, creates its window
// and then sets the file name. Text work is passed to the view, while questions about sending,
// connecting and documentation go to the window of the associated channel. CurrentCmdWin follows
// creation, focus and destruction, and a running transmission blocks replacing and some dialogs
// and makes closing ask first.
const char kCmdWinClass[] = "QvCmdWin";
}  // namespace

// The command-file window last created or focused. The destructor moves it to another such window
// or to null, so it doesn't point to a deleted object.
TCFWin* CurrentCmdWin = nullptr;
int CmdWinQuitting = 0;
// Counts the windows opened without a path and supplies the number in their made-up names.
int UnnamedCmdWins = 0;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first command-file window of the client other than the one given.
TCFWin* FirstOtherCmdWin(HWND client, TCFWin* except) {
  for (TCFWin* cmd = NextCmdWin(client, nullptr); cmd; cmd = NextCmdWin(client, cmd))
    if (cmd != except) return cmd;
  return nullptr;
}

HWND ClientOf(TMdiWin* win) { return win->ClientWnd(); }

}  // namespace

// A null after starts with the client's first child window. An after without a handle ends the
// search, since a null handle would start it from the beginning again.
TCFWin* NextCmdWin(HWND client, TCFWin* after) {
  if (!client) return nullptr;
  HWND wnd = after ? after->Handle() : nullptr;
  if (after && !wnd) return nullptr;
  // The search goes on from the last handle found, so a window of this class that has no TCFWin
  // object is skipped rather than ending the loop.
  while ((wnd = FindWindowExA(client, wnd, kCmdWinClass, nullptr)))
    if (TCFWin* cmd = dynamic_cast<TCFWin*>(TWin::GetWin(wnd))) return cmd;
  return nullptr;
}

// Takes the directory setting, or the default directory when that is empty. Trailing separators
// are cut, so "C:\Work\" gives "C:\Work" and the root "C:\" gives "C:"; a caller has to add its
// own separator before a file name.
std::string CmdFileDirectory() {
  char dir[QV_DIR_SETTING_SIZE + 1] = "";
  GetDirSetting(dir, 1);
  if (!dir[0]) GetDefaultDir(dir, sizeof dir);
  size_t n = strlen(dir);
  while (n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/')) dir[--n] = 0;
  return dir;
}

TCFWin::TCFWin(TMdiFrame* frame, const char* title, const CmdWinRecord* record, int channel)
    : TMdiWin(frame, kCmdWinClass, title), clientWnd(nullptr) {
  kind = KindCmdFile;
  channelNumber = channel;
  if (channel) {
    // The window takes over the font and colours of its channel's window, when there is one.
    if (TMdiWin* channelWin = TEditHooks::ChannelMdiWindow(channel)) {
      channelHandle = channelWin->ChannelHandle();
      SetFontAndColours(channelWin->EditOptions(), channelWin->ViewOptionsTable());
    }
  }
  fileTime.dwLowDateTime = fileTime.dwHighDateTime = 0;
  wca.wc.hIcon = LoadIconA(wca.wc.hInstance, MAKEINTRESOURCEA(IconId));
  memset(&InitialViewState, 0, sizeof InitialViewState);
  if (record) {
    // A saved rectangle counts only when it has a positive width and height; otherwise the default
    // placement stays. Left 10, top 20, right 410 and bottom 320 give a window of 400 by 300 at
    // 10, 20.
    if (record->rect.right > record->rect.left && record->rect.bottom > record->rect.top) {
      wca.x = record->rect.left;
      wca.y = record->rect.top;
      wca.cx = record->rect.right - record->rect.left;
      wca.cy = record->rect.bottom - record->rect.top;
    }
    if (record->state & 1) wca.style |= WS_MINIMIZE;
    InitialViewState = record->view;
  }
}

TCFWin::~TCFWin() {
  if (CurrentCmdWin == this) {
    // The window is unlinked by now: its client is the one it was made in.
    HWND client = IsWindow(clientWnd) ? clientWnd : nullptr;
    CurrentCmdWin = FirstOtherCmdWin(client, this);
    // The hook gets a null view only when no command-file window is left and the client has no
    // active child of another kind. Otherwise that other window determines the type.
    if (!CurrentCmdWin && (!client || !SendMessageA(client, WM_MDIGETACTIVE, 0, 0)))
      TEditHooks::Call(TEditHooks::WindowType, nullptr, 0, 0);
  }
}

TEditWin* TCFWin::EditView() const { return dynamic_cast<TEditWin*>(view); }

// The edit view becomes a child of hWnd, so this window must exist already. The view member is set
// only after the edit window was created; a failed one is deleted here, as nothing else holds it.
int TCFWin::CreateView() {
  TEditWin* edit = new TEditWin(this);
  edit->ModifyFlags(TViewWin::VfHalfPagePast, 1);
  if (channelNumber) edit->ModifyFlags(TViewWin::VfBangComments, 1);
  TWin::wca.parent = hWnd;
  if (!edit->Create()) {
    delete edit;
    return 0;
  }
  view = edit;
  edit->ResetScroll();
  return 1;
}

int TCFWin::Create() {
  if (!TMdiWin::Create()) return 0;
  // Remembered for the destructor, which needs the client to look for a successor.
  clientWnd = ClientWnd();
  CanPaste();
  CurrentCmdWin = this;
  HMENU system = GetSystemMenu(hWnd, FALSE);
  if (system) InsertMenuA(system, 5, MF_BYPOSITION | MF_STRING, SysMoveToCorner, "&Into corner");
  return 1;
}

int TCFWin::Destroy() {
  // The client is fetched before the base class destroys the window, while it can still be asked.
  HWND client = ClientOf(this);
  if (hasFileName && frame) frame->AddRecentFile(this);
  // The other windows are searched with this one left out, so these commands go off only when the
  // last command-file window closes.
  if (!FirstOtherCmdWin(client, this))
    for (int id : {306, 312, 342, 344}) EnableFrameCommand(id, 0);
  int done = TMdiWin::Destroy();
  for (int id : {CmdCut, CmdCopy, CmdPaste}) EnableFrameCommand(id, 0);
  return done;
}

// Returning 0 keeps the window open. During a transmission a hidden window refuses without a
// question, and in a visible one any answer but Yes refuses. After that the base class decides.
int TCFWin::QueryEnd(int ending) {
  if (GetTransmitState()) {
    if (!IsWindowVisible(hWnd)) return 0;
    if (ShowMsgDlg("DELBUTDLG", hWnd, 3964, "Tellarc - Close window", IDNO,
                   "Do you want to stop the transmission from this window?") != IDYES)
      return 0;
  }
  if (view) TEditHooks::Call(TEditHooks::SyntaxReset, view, 0, 0);
  return TMdiWin::QueryEnd(ending);
}

int TCFWin::AskSaveFile(const char* name, int reason) {
  if (reason == 3) CmdWinQuitting = 1;
  HWND frameWnd = ClientOf(this) ? ::GetParent(ClientOf(this)) : nullptr;
  // With no visible frame to ask in, the answer is Cancel, so changes are not dropped unasked.
  if (!frameWnd || !IsWindowVisible(frameWnd)) return IDCANCEL;
  const char* title = reason == 3 ? "Tellarc - Closing Tellarc" : "Tellarc - Closing command file";
  if (hasFileName) return ShowMsgDlg("ASKSAVEDLG", hWnd, 3872, title, IDYES, "Save changes to '%s'?", name);
  return ShowMsgDlg("ASKSAVEDLG", hWnd, 3872, title, IDYES, "Save changes of unnamed command file?");
}

char* TCFWin::FileName() { return fileName; }

void TCFWin::FileName(const char* name) {
  char copy[MAX_PATH];
  // The name may point into fileName itself, and printing a buffer onto itself is undefined, so it
  // goes through a copy.
  snprintf(copy, sizeof copy, "%s", name ? name : "");
  snprintf(fileName, sizeof fileName, "%s", copy);
  // Any name set here counts as a real one. SetFileName and Channel therefore put their own value
  // back after the call.
  hasFileName = 1;
  if (hWnd) {
    char title[MAX_PATH + 32];
    // Channel 2 with an edited file gives "#2 test.cmd *"; without a channel the number is left
    // out.
    if (channelNumber)
      snprintf(title, sizeof title, "#%d %s%s", channelNumber, copy, modified ? " *" : "");
    else
      snprintf(title, sizeof title, "%s%s", copy, modified ? " *" : "");
    SetWindowTextA(hWnd, title);
  }
  if (view && view->Handle()) SetWindowTextA(view->Handle(), copy);
  RepaintLine(-1);
}

// The order matters, because FileName sets hasFileName to 1. With named 0 a made-up name shows in
// the title, but the window still counts as unnamed when it is saved or closed.
void TCFWin::SetFileName(const char* name, int named) {
  FileName(name);
  hasFileName = named;
}

int TCFWin::Sized(TRect& rect, unsigned type) {
  TMdiWin::Sized(rect, type);
  return 0;
}

int TCFWin::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  // The one-pixel border is drawn only at normal size. BeginPaint and EndPaint run in each case,
  // since without them the area would stay invalid and paint messages would keep coming.
  if (!IsZoomed() && !IsIconic()) {
    RECT r;
    GetClientRect(hWnd, &r);
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    FrameRect(dc, &r, shadow);
  }
  EndPaint(hWnd, &ps);
  return 1;
}

int TCFWin::Other(TMsg& msg) {
  if (msg.message == 29 && msg.wParam && msg.lParam) {
    // Only the pointer is kept, here and for the colour table below, so the sender's tables must
    // outlive their use by this window.
    editOptions = (const TAppFont*)msg.lParam;
    if (view) view->SetMetrics(editOptions, 1);
    return 1;
  }
  if (msg.message == 1541 && msg.wParam && msg.lParam) {
    viewOptions = (const TColorTable*)msg.lParam;
    // The background brush belongs to the window class, so this changes it for every window of the
    // view's class, not just this one.
    if (view && view->Handle() && viewOptions && viewOptions->BrushHandle())
      SetClassLongPtrA(view->Handle(), GCLP_HBRBACKGROUND, (LONG_PTR)viewOptions->BrushHandle());
    if (view && view->Handle()) view->Invalidate();
    return 1;
  }
  return TMdiWin::Other(msg);
}

// While a transmission runs, the two dialogs don't open, but the command still counts as handled
// and doesn't reach the base class.
int TCFWin::Command(int id, unsigned notifyCode) {
  switch (id) {
    case 342:
    case 4398:
      if (GetTransmitState() == 0) RunUndressDialog(this, view);
      return 1;
    case 344:
    case 4399:
      if (GetTransmitState() == 0) RunCapitalsDialog(this, view);
      return 1;
    case 352:
    case 4432:
      CmdCompileMacro();
      return 1;
    case CmIntoFocus:
      ActivateChild();
      if (view && view->Handle()) view->SetFocus();
      return 1;
    default: break;
  }
  if (id >= CmAssociateFirst && id <= CmAssociateLast) {
    // The channel number is the command id less 8191, so an id of 8193 would mean channel 2.
    Channel(id - 8191);
    return 1;
  }
  return TMdiWin::Command(id, notifyCode);
}

// A record that is passed in must have room for a whole CmdWinRecord, because all of it is cleared
// and filled. With null one is allocated with malloc, which the caller has to release with free;
// null comes back if that fails.
MdiPlacement* TCFWin::GetPlacement(MdiPlacement* record) {
  CmdWinRecord* full = (CmdWinRecord*)record;
  if (!full) full = (CmdWinRecord*)malloc(sizeof *full);
  if (!full) return nullptr;
  memset(full, 0, sizeof *full);
  GetWinRect();
  full->rect = normalRect;
  full->state = winState;
  if (view) view->GetViewState(&full->view);
  full->channel = channelNumber;
  return (MdiPlacement*)full;
}

// Type 2 makes this the current window and refreshes the edit commands. Type 4 only reports the
// window type again, which Channel uses after a change of association. Other types go to the base
// class.
void TCFWin::FocusChanged(int type) {
  if (type == 2 || type == 4) {
    if (type == 2) {
      CurrentCmdWin = this;
      if (view) UpdateEditCommands(view->EditCommandBits());
    }
    // A view counts as read-only when it lacks the editable flag or when one of the two low lock
    // bits is set.
    int readOnly = view && (!(view->Flags() & TViewWin::VfEditable) || (view->EditLock() & 3));
    TEditHooks::Call(TEditHooks::WindowType, view, readOnly ? 4 : 3, 0);
    return;
  }
  TMdiWin::FocusChanged(type);
}

// A next line of 0 or more means that a transmission is under way; without a view there is none.
int TCFWin::GetTransmitState() { return view && view->NextTransmitLine() >= 0 ? 1 : 0; }
int TCFWin::CanReplace() { return !GetTransmitState(); }

// This query and those after it, up to HasDocumentation, ask the channel's window and answer 0
// when there is none.
int TCFWin::CanSend() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->CanSend() : 0;
}
int TCFWin::CanConnect() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->CanConnect() : 0;
}
int TCFWin::CanRelease() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->CanRelease() : 0;
}
int TCFWin::CanBreak() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->CanBreak() : 0;
}
int TCFWin::CanChangeMode() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->CanChangeMode() : 0;
}
int TCFWin::HasDocumentLink() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->HasDocumentLink() : 0;
}
int TCFWin::HasDocumentation() {
  TMdiWin* win = TEditHooks::ChannelMdiWindow(channelNumber);
  return win ? win->HasDocumentation() : 0;
}
int TCFWin::CanOpenForm() {
  TEditWin* edit = EditView();
  // Lock bit 4 is masked out first, so lock values 0, 1, 4 and 5 allow a form, while 2 or 6 don't.
  return edit && !GetTransmitState() && (edit->EditLock() & ~4) <= 1 ? 1 : 0;
}

int TCFWin::InsertText(const char* text) {
  TEditWin* edit = EditView();
  return edit ? edit->InsertText(text) : 0;
}

void TCFWin::RecheckSyntax() {
  if (view) view->RecheckDocument();
}

// The buffer must hold MAX_PATH characters. It is emptied first, so an unnamed window leaves an
// empty string and returns 0.
int TCFWin::GetAutoBackupName(char* path) {
  if (!path) return 0;
  path[0] = 0;
  if (!hasFileName || !fileName[0]) return 0;
  snprintf(path, MAX_PATH, "%s", AutoBackupName(fileName).c_str());
  return 1;
}

int TCFWin::SetFileTime(const FILETIME* time) {
  if (time) fileTime = *time;
  return 1;
}

// The time is handed out even when it is still zero; the result tells whether one was ever stored.
int TCFWin::GetFileTime(FILETIME* time) {
  if (time) *time = fileTime;
  return fileTime.dwLowDateTime != 0 || fileTime.dwHighDateTime != 0;
}

// Looks only at the line of the caret. The path is written in either case and is empty when that
// line is no include line.
int TCFWin::GetIncludeFile(char* path) {
  if (!path || !view) return 0;
  TTabLine tab;
  tab.Load(view->GetDocument(), view->CaretLine());
  std::string name = ParseIncludeLine(tab.Text());
  snprintf(path, MAX_PATH, "%s", name.c_str());
  return !name.empty();
}

void TCFWin::Channel(int number) {
  TPxTrace::instance().Log(0x8007, "TCFWin::Channel() Change channel association.  i = %d", number);
  int old = channelNumber;
  int keepNamed = hasFileName;
  channelNumber = number;
  // Setting the same name again rebuilds the title with the new channel number, which is why
  // channelNumber is changed first. The flag saved above is then restored, so an unnamed file
  // stays unnamed.
  FileName(std::string(fileName).c_str());
  hasFileName = keepNamed;
  TMdiWin* channelWin = number ? TEditHooks::ChannelMdiWindow(number) : nullptr;
  if (channelWin) {
    SetFontAndColours(channelWin->EditOptions(), channelWin->ViewOptionsTable());
    channelHandle = channelWin->ChannelHandle();
    if (view) view->SetMetrics(editOptions, 1);
  } else if (!number) {
    channelHandle = nullptr;
  }
  // The syntax check depends on the channel, so it runs again only when the number has changed.
  if (number != old) RecheckSyntax();
  if (view) {
    view->ModifyFlags(TViewWin::VfBangComments, number != 0);
    if (view->Handle()) view->Invalidate();
    if (view->ViewHasFocus()) FocusChanged(4);
  }
}

int TCFWin::FillContextMenu(HMENU menu) {
  if (!menu || !view) return 0;
  int block = view->BlockActive();
  int paste = CanPaste();
  // The clipboard group appears only when at least one of its entries can be used; the others in
  // it are greyed.
  if (block || paste) {
    AppendMenuA(menu, MF_STRING | (block ? 0 : MF_GRAYED), 66, "Cut \t Ctrl+X");
    AppendMenuA(menu, MF_STRING | (block ? 0 : MF_GRAYED), 67, "Copy \t Ctrl+C");
    AppendMenuA(menu, MF_STRING | (paste ? 0 : MF_GRAYED), 68, "Paste \t Ctrl+V");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  HMENU channels = CreatePopupMenu();
  TEditHooks::Call(TEditHooks::FillChannelMenu, view, (int)(INT_PTR)channels, 0);
  // Once attached as a popup, the channel menu is destroyed together with the menu that holds it.
  AppendMenuA(menu, MF_POPUP | (GetTransmitState() || !channelNumber ? MF_GRAYED : 0), (UINT_PTR)channels,
              "&Associate with");
  AppendMenuA(menu, MF_STRING | (CanSend() ? 0 : MF_GRAYED), 330, block ? "&Send block \t F4" : "&Send line \t F4");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 304, "Select from cursor \t Ctrl+B");
  AppendMenuA(menu, MF_STRING | (channelNumber ? 0 : MF_GRAYED), 429, "Line-breakpoint \t Ctrl+J");
  AppendMenuA(menu, MF_STRING | (view->IsCompletable() ? 0 : MF_GRAYED), 296, "C&omplete word... \t Ctrl+U");
  AppendMenuA(menu, MF_STRING, 320, "&Go to line... \t Ctrl+G");
  AppendMenuA(menu, MF_STRING, 346, "&Hex convert... \t Ctrl+H");
  AppendMenuA(menu, MF_STRING, 310, "&Find text... \t Ctrl+F");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (channelNumber ? 0 : MF_GRAYED), 280, "&Log output ... \t F8");
  AppendMenuA(menu, MF_STRING, 278, "&Print... \t F6");
  if (block) AppendMenuA(menu, MF_STRING, 308, "&Write block... \t Ctrl+W");
  AppendMenuA(menu, MF_STRING, 274, "S&ave \t Ctrl+S");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (HasDocumentLink() ? 0 : MF_GRAYED), 380, "&Documentation \t Ctrl+F1");
  return 1;
}

int TCFWin::LoadFile(const char* path, void*, int fromBackup) {
  if (!view || !path) return TDocument::DocCannotOpen;
  std::string source = fromBackup ? AutoBackupName(path) : std::string(path);
  // The size before reading: a log that grows meanwhile is held at least this far.
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A size that doesn't fit a positive 32-bit long, or a file that can't be queried, counts as 0.
  long size = GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data) && !data.nFileSizeHigh &&
                      data.nFileSizeLow <= 0x7FFFFFFF
                  ? (long)data.nFileSizeLow
                  : 0;
  int code = view->LoadFile(source.c_str());
  // Codes 0, 45 and 47 are the ones after which text counts as loaded; with other codes the length
  // is 0.
  loadedLength = (code == 0 || code == 45 || code == 47) ? size : 0;
  if (view->Handle()) SetWindowTextA(view->Handle(), path);
  if (TEditWin* edit = EditView()) edit->ResetScroll();
  // Text from the backup differs from what the named file holds, so it is marked as modified and
  // will be offered for saving. The window text above likewise shows the real path, not the
  // backup's.
  if (fromBackup && (code == 0 || code == 45 || code == 47)) Modified(1);
  return code;
}

// Returns 1 when the caller may go on and 0 when the user cancelled or there is no visible frame
// to ask in. A file that can't be queried, or whose time was never stored, is passed over with 1.
int TCFWin::CheckReload(int* removableSeen) {
  if (!hasFileName || !fileName[0]) return 1;
  if (isalpha((unsigned char)fileName[0]) && fileName[1] == ':' &&
      GetDriveTypeByIndex(toupper((unsigned char)fileName[0]) - 'A') == DRIVE_REMOVABLE) {
    // The caller's flag is shared over several windows: the first file on a removable drive sets
    // it, and later ones return before their drive is accessed.
    if (removableSeen && *removableSeen) return 1;
    if (removableSeen) *removableSeen = 1;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(fileName, GetFileExInfoStandard, &data)) return 1;
  FILETIME stored;
  if (!GetFileTime(&stored)) return 1;
  // Only a disk time later than the stored one asks; an equal or older one is accepted silently.
  if (CompareFileTime(&data.ftLastWriteTime, &stored) <= 0) return 1;
  HWND frameWnd = ClientOf(this) ? ::GetParent(ClientOf(this)) : nullptr;
  if (!frameWnd || !IsWindowVisible(frameWnd)) return 0;
  int answer = ShowMsgDlg("YESNOCANCELDLG", frameWnd, 3849, "Tellarc", IDYES,
                          "File '%s' on disk has been changed. Reload?", fileName);
  if (answer == IDCANCEL) return 0;
  if (answer == IDYES) {
    // The old text is cleared before loading, so the file's lines replace it.
    view->ClearDocument(0);
    int code = LoadFile(fileName, nullptr, 0);
    if (code) ReportFileError(code, fileName);
    Modified(code == 45 || code == 47);
  }
  // Reached after No as well as Yes, so the same change on disk is not asked about twice. Cancel
  // returns earlier and keeps the old time, so the question comes again.
  SetFileTime(&data.ftLastWriteTime);
  return 1;
}

// A negative line repaints the whole view, as FileName does.
void TCFWin::RepaintLine(int line) {
  if (!view || !view->Handle()) return;
  if (line < 0)
    view->Invalidate(0);
  else
    view->InvalidateLines(line, 1);
}

void TCFWin::GoToLine(int line) {
  if (!view) return;
  view->GoToLine(line - 1);
  view->SelectLine(0, line - 1);
}

// The first character of the extension becomes "~": "test.cmd" gives "test.~md". Without an
// extension one is added, so "run" gives "run.~" and "run." gives "run.~" too.
std::string TCFWin::AutoBackupName(const char* path) {
  std::string name = path ? path : "";
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.find_last_of('.');
  // A dot before the last separator belongs to a directory: "C:\a.b\run" gives "C:\a.b\run.~" and
  // leaves the directory name alone.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".~";
  if (dot + 1 >= name.size()) return name + "~";
  name[dot + 1] = '~';
  return name;
}

std::string TCFWin::ParseIncludeLine(const char* line) {
  if (!line) return "";
  const char* p = line;
  while (IsBlank(*p)) ++p;
  if (*p != '@') return "";
  ++p;
  if (*p != 'I' && *p != 'i') return "";
  ++p;
  if (!IsBlank(*p)) {
    // The comparison runs first: only when six characters have matched is p[6] sure to lie within
    // the string or on its terminator.
    if (_strnicmp(p, "NCLUDE", 6) != 0 || !IsBlank(p[6])) return "";
    p += 6;
  }
  while (IsBlank(*p)) ++p;
  if (!*p || *p == '!' || *p == '/') return "";
  if (*p == '"') {
    const char* end = strchr(p + 1, '"');
    if (!end) return "";
    return std::string(p + 1, end);
  }
  const char* end = p;
  while (*end && !IsBlank(*end)) ++end;
  return std::string(p, end);
}

TCFWin* CreateCmdFileWindow(TMdiFrame* frame, const char* path, const CmdWinRecord* record, int channel) {
  char name[MAX_PATH];
  if (path && *path)
    snprintf(name, sizeof name, "%s", path);
  else
    snprintf(name, sizeof name, "noname%02d.cmd", UnnamedCmdWins++ % 100);
  // A channel given by the caller goes before the one saved in the record.
  if (!channel && record) channel = record->channel;
  char title[MAX_PATH + 16];
  if (channel)
    snprintf(title, sizeof title, "#%d %s", channel, name);
  else
    snprintf(title, sizeof title, "%s", name);
  TCFWin* win = new TCFWin(frame, title, record, channel);
  // TWin::wca is static and shared by all windows, so the title is set right before Create. It
  // points to the local buffer, which lives until this function returns.
  TWin::wca.title = title;
  if (!win->Create()) {
    // A window that got a handle is taken down through Destroy; without one there is only the
    // object to delete.
    if (win->Handle())
      win->Destroy();
    else
      delete win;
    return nullptr;
  }
  // Set after creation, so that the title bar and the view get the name. The second argument is 0
  // for a made-up name, which keeps it out of the recent files.
  win->SetFileName(name, path && *path);
  return win;
}

int TCFWin::CmdCompileMacro() {
  if (!view) return 0;
  // The frame's macros compile, move the caret to an error and show it.
  return TEditHooks::Call(TEditHooks::CompileMacro, view, 0, 0);
}
