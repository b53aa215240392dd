// The frame's MDI children as the frame itself sees them: the command-file
// windows of a channel and their fonts and colours, the maximised child,
// the macro timer, square blocks, the nudge after a resize, a new
// command-file window, the bar's undo captions and the frame's end.
#include <string.h>

#include <string>
#include <vector>

#include "barwin.h"
#include "cfwin.h"
#include "chanrec.h"
#include "docwin.h"
#include "edithooks.h"
#include "fonts.h"
#include "iowin.h"
#include "pxapp.h"
#include "pxhelp.h"
#include "dispatch.h"
#include "quiskwin.h"
#include "statwin.h"
#include "styledlg.h"
#include "viewwin.h"

namespace {

// The children first, then what is done to them: a message may make a
// child change its place in the window order.
std::vector<TMdiWin*> ChildrenOf(HWND client) {
  std::vector<TMdiWin*> children;
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win)) children.push_back(win);
  return children;
}

bool IsCmdFileWin(const TMdiWin* win) { return win->Kind() == TMdiWin::KindCmdFile; }

HWND ActiveChildWnd(HWND client) {
  return client ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

int WindowTypeHook(TViewWin* view, int type, int) {
  if (!QuiskFrame) return 0;
  TMdiWin* owner = view ? view->GetOwner() : nullptr;
  return QuiskFrame->SetActiveWindowType(type, owner ? owner->ChannelNumber() : 0);
}

int HasCmdFileWindowHook(TViewWin*, int, int) { return QuiskFrame ? QuiskFrame->HasCmdFileWindow() : 0; }

// A command-file window's "Associate with" pop-up: the open channels.
int FillChannelMenuHook(TViewWin*, int menu, int) {
  if (!QuiskFrame || !menu) return 0;
  QuiskFrame->FillChannelMenu((HMENU)(INT_PTR)menu, CmChannelAssocFirst, CmAssocMore);
  return 1;
}

// The status bar's items that the views keep.
TStatWin* FrameStatusBar() { return QuiskFrame ? QuiskFrame->statusBar : nullptr; }

int ModifiedItemHook(TViewWin*, int modified, int) {
  if (TStatWin* bar = FrameStatusBar()) bar->SetModified(modified);
  return 1;
}

// The editor's and the command forms' notices: timed ones clear by
// themselves, the others stay until the next.
void PromptHook(const char* text, int timed) {
  TStatWin* bar = FrameStatusBar();
  if (!bar) return;
  if (timed && text)
    bar->TimePrompt(text, 0);
  else
    bar->Prompt(text, 1);
}

void MessageInfoHook(const char* logFile, int located, int inOutput) {
  if (TStatWin* bar = FrameStatusBar()) bar->SetMessageInfo(logFile, located, inOutput);
}

int CaretItemHook(TViewWin*, int column, int line) {
  if (TStatWin* bar = FrameStatusBar()) bar->SetCaretPos(column, line);
  return 1;
}

int EditModeItemHook(TViewWin*, int mode, int) {
  if (TStatWin* bar = FrameStatusBar()) bar->SetEditMode(mode);
  return 1;
}

int LineItemHook(TViewWin*, int value, int) {
  if (TStatWin* bar = FrameStatusBar()) bar->SetLineInfo(value);
  return 1;
}

// A child's edit command: the frame greys or enables its menu item and its
// bar buttons.
int EnableCommandHook(TViewWin*, int id, int on) { return QuiskFrame ? QuiskFrame->EnableCommand(id, on) : 0; }

// Undo restores the square-block mode of its record through the frame, so
// that the menu and tool bar follow.
int SquareBlocksHook(TViewWin*, int on, int) {
  if (!QuiskFrame) return 0;
  QuiskFrame->SetSquareBlocks(on);
  return 1;
}

int UndoNamesHook(TViewWin*, int, int) {
  if (QuiskFrame) QuiskFrame->UpdateUndoRedoText();
  return 1;
}

}  // namespace

TFrameLook::TFrameLook() {
  memcpy(words, DefaultStyleWords, sizeof words);
  table.Init(Entries, StyleSystemColors, STYLE_BACKGROUND);
  table.CreateBrushes(words, nullptr);
}

TAppFont* TFrameLook::MakeFont(HWND wnd) {
  TAppFont* made = new TAppFont;
  HDC dc = GetDC(wnd);
  WindowFontRecord record;
  if (LoadWindowFont(nullptr, &record) == sizeof record)
    made->Create(dc, *(const TFontRecord*)&record);
  else
    made->CreateByName(dc, "Courier New", FW_NORMAL);
  ReleaseDC(wnd, dc);
  return made;
}

TFrameLook::~TFrameLook() {
  if (font) font->Free();
  delete font;
  table.Free();
}

// ------------------------------------------------- a channel's windows

void TQuiskWin::SendFontChangeToChannelWins(int channel, const TAppFont* holder) {
  for (TMdiWin* win : ChildrenOf(ClientHandle()))
    if (IsCmdFileWin(win) && win->ChannelNumber() == channel)
      SendMessageA(win->Handle(), WM_FONTCHANGE, 1, (LPARAM)holder);
}

void TQuiskWin::NotifyChannelCmdWins(int channel, LPARAM value) {
  for (TMdiWin* win : ChildrenOf(ClientHandle()))
    if (IsCmdFileWin(win) && win->ChannelNumber() == channel) SendMessageA(win->Handle(), 1541, 1, value);
}

const TAppFont* TQuiskWin::GetChannelEditOptions(int channel) {
  TIOWin* win = channel > 0 ? GetChannel((unsigned)channel) : nullptr;
  const TAppFont* own = win ? win->EditOptions() : nullptr;
  if (own) return own;
  // Made on first use: the windows that ask come before the first font
  // change.
  if (!look.font) look.font = TFrameLook::MakeFont(hWnd);
  return look.font;
}

const TColorTable* TQuiskWin::GetChannelViewOptions(int channel) {
  TIOWin* win = channel > 0 ? GetChannel((unsigned)channel) : nullptr;
  const TColorTable* own = win ? win->ViewOptionsTable() : nullptr;
  return own ? own : &look.table;
}

// ------------------------------------------------------ children

TCFWin* TQuiskWin::FindFirstCmdFileWin() {
  for (TMdiWin* win : ChildrenOf(ClientHandle()))
    if (IsCmdFileWin(win))
      if (TCFWin* cmd = dynamic_cast<TCFWin*>(win)) return cmd;
  return nullptr;
}

int TQuiskWin::HasCmdFileWindow() {
  for (TMdiWin* win : ChildrenOf(ClientHandle()))
    if (IsCmdFileWin(win)) return 1;
  return 0;
}

int TQuiskWin::IsChildMaximized() {
  HWND active = ActiveChildWnd(ClientHandle());
  return active && ::IsZoomed(active) ? 1 : 0;
}

void TQuiskWin::SetMacroTimer(unsigned ms) {
  if (ms && hWnd) SetTimer(TimerMacro, ms);
}

void TQuiskWin::KillMacroTimer() {
  if (hWnd) KillTimer(TimerMacro);
}

void TQuiskWin::SetSquareBlocks(int on) {
  SquareBlockMode = on ? 1 : 0;
  if (HMENU bar = FrameMenu()) CheckMenuItem(bar, 298, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  CheckToolButton(298, on ? 1 : 0);
  for (TMdiWin* win : ChildrenOf(ClientHandle())) win->RedrawBlock();
}

void TQuiskWin::FitActiveChild() {
  HWND client = ClientHandle();
  HWND active = ActiveChildWnd(client);
  if (!active || !::IsZoomed(active)) return;
  // A maximised child covers the client with its frame outside it.
  RECT area;
  GetClientRect(client, &area);
  AdjustWindowRectEx(&area, (DWORD)GetWindowLongA(active, GWL_STYLE), FALSE,
                     (DWORD)GetWindowLongA(active, GWL_EXSTYLE));
  RECT now;
  GetWindowRect(active, &now);
  MapWindowPoints(nullptr, client, (POINT*)&now, 2);
  if (!EqualRect(&now, &area))
    SetWindowPos(active, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TQuiskWin::RefreshChildren() {
  HWND client = ClientHandle();
  for (TMdiWin* win : ChildrenOf(client)) {
    HWND wnd = win->Handle();
    RECT r;
    GetWindowRect(wnd, &r);
    MapWindowPoints(nullptr, client, (POINT*)&r, 2);
    RECT grown = r;
    if (::IsIconic(wnd) || ::IsZoomed(wnd))
      --grown.left;
    else
      ++grown.right;
    MoveWindow(wnd, grown.left, grown.top, grown.right - grown.left, grown.bottom - grown.top, TRUE);
    MoveWindow(wnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

int TQuiskWin::FileNew() { return NewWindow(nullptr, nullptr, 0) ? 1 : 0; }

void TQuiskWin::UpdateUndoRedoText() {
  if (!ButtonBars) return;
  TMdiWin* child = ActiveMdiChild();
  const char* undo = child ? child->UndoName() : nullptr;
  const char* redo = child ? child->RedoName() : nullptr;
  ButtonBars->RenameButtons(TMdiWin::CmdUndo, undo && *undo ? (std::string("Undo ") + undo).c_str() : "Undo");
  ButtonBars->RenameButtons(TMdiWin::CmdRedo, redo && *redo ? (std::string("Redo ") + redo).c_str() : "Redo");
}

int TQuiskWin::Destroy() {
  TApp* app = TApp::GetApp();
  if (app && app->HelpUsed()) {
    PxHelp(hWnd, app->GetHelpFile(), HELP_QUIT, 0);
    app->HelpUsed(0);
  }
  if (fileViewWnd && IsWindow(fileViewWnd)) SendMessageA(fileViewWnd, WM_CLOSE, 0, 0);
  return TMdiFrame::Destroy();
}

int TQuiskWin::SquareBlocks() { return SquareBlockMode; }

void TQuiskWin::InstallChildHooks() {
  TEditHooks::hooks[TEditHooks::WindowType] = WindowTypeHook;
  TEditHooks::hooks[TEditHooks::HasCmdFileWindow] = HasCmdFileWindowHook;
  TEditHooks::hooks[TEditHooks::FillChannelMenu] = FillChannelMenuHook;
  TEditHooks::hooks[TEditHooks::ModifiedItem] = ModifiedItemHook;
  TEditHooks::hooks[TEditHooks::CaretItem] = CaretItemHook;
  TEditHooks::hooks[TEditHooks::EditModeItem] = EditModeItemHook;
  TEditHooks::hooks[TEditHooks::LineItem] = LineItemHook;
  TEditHooks::hooks[TEditHooks::EnableCommand] = EnableCommandHook;
  TEditHooks::hooks[TEditHooks::SquareBlocks] = SquareBlocksHook;
  TEditHooks::hooks[TEditHooks::UndoNames] = UndoNamesHook;
  TEditHooks::prompt = PromptHook;
  TEditHooks::messageInfo = MessageInfoHook;
}
