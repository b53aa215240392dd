// A transmission that reads a command-file window: the window's view gives
// the lines of its range as they stand in the window, edited or not, and
// shows the transmitted line and the transmission's mark.
#include <string.h>

#include "cfwin.h"
#include "editwin.h"
#include "filedlg.h"
#include "frametextops.h"
#include "iowin.h"
#include "quiskwin.h"
#include "transmit.h"
#include "viewwin.h"

namespace {

// A line handed to a transmission's buffer, cut to its size.
int CopyLine(const std::string& line, char* buffer) {
  // lstrcpynA writes at most BufferSize - 1 characters and a terminator, so the caller's buffer
  // must hold BufferSize bytes. A longer line is cut and still answers 1.
  lstrcpynA(buffer, line.c_str(), TTransmitState::BufferSize);
  return 1;
}

// The command-file windows of the channel.
template <class F>
void ForChannelWindows(int channel, F each) {
  // Channel 0 stands for no channel; without this test it would match the windows that have no
  // channel.
  if (!QuiskFrame || !channel) return;
  HWND client = QuiskFrame->ClientHandle();
  // The next window is looked up from cmd after the callback returns, so the callback must not
  // destroy the window it is given.
  for (TCFWin* cmd = NextCmdWin(client, nullptr); cmd; cmd = NextCmdWin(client, cmd))
    if (cmd->ChannelNumber() == channel) each(cmd);
}

}  // namespace

TViewWin* TEditorCmdFiles::PrepareTransmitView(const char* path, int channel, int firstLine, int paused,
                                               int* lines) {
  TCFWin* window = QuiskFrame && path ? QuiskFrame->FindCmdFileWin(path) : nullptr;
  return window ? PrepareTransmitView(window, channel, firstLine, paused, lines) : nullptr;
}

TViewWin* TEditorCmdFiles::PrepareTransmitView(TCFWin* window, int channel, int firstLine, int paused, int* lines) {
  TViewWin* view = window ? window->View() : nullptr;
  if (!view) return nullptr;
  const int count = view->GetLineCount();
  if (lines) *lines = count;
  if (firstLine < 0 || firstLine >= count) return nullptr;
  // Channel 0 leaves the window on the channel it has; a window already on the right one is not
  // bound again.
  if (channel && window->ChannelNumber() != channel) window->Channel(channel);
  view->BeginTransmitRange(firstLine, paused);
  return view;
}

void TEditorCmdFiles::BeginTransmitRange(TViewWin* view, int first, int last) {
  // A block sent with F4 set its range itself; a window level has it set
  // as the window was prepared.
  if (view && view->NextTransmitLine() != first) view->BeginTransmitRange(first, 0);
}

int TEditorCmdFiles::NextTransmitLine(TViewWin* view, std::string& out) {
  // The 0 takes the line, where PeekTransmitLine passes 1 to look at it first.
  return view ? view->GetTransmitLine(out, 0) : 0;
}

int TEditorCmdFiles::PeekTransmitLine(TViewWin* view, char* buffer) {
  std::string line;
  // The line goes through a string because it may be longer than the buffer. When there is no line
  // the buffer is left untouched, so callers must test the result.
  return view && view->GetTransmitLine(line, 1) ? CopyLine(line, buffer) : 0;
}

int TEditorCmdFiles::LastTransmitLine(TViewWin* view, char* buffer) {
  std::string line;
  return view && view->GetLastTransmitLine(line) ? CopyLine(line, buffer) : 0;
}

void TEditorCmdFiles::SetNextTransmitLine(TViewWin* view, int line) {
  if (view) view->SetNextTransmitLine(line);
}

int TEditorCmdFiles::TransmitLineAt(TViewWin* view, int line, std::string& out) {
  return view ? view->GetTransmitLineAt(line, out) : 0;
}

int TEditorCmdFiles::BookmarksAtLine(TViewWin* view, int line) { return view ? view->GetBookmarksAtLine(line) : 0; }

void TEditorCmdFiles::SetTransmitMark(TViewWin* view, int kind) {
  if (!view) return;
  view->SetTransmitMark(kind);
  // The frame's commands follow the window's transmission state.
  if (QuiskFrame) QuiskFrame->RefreshCommandStates();
}

void TEditorCmdFiles::MoveViewToChannel(TViewWin* view, int channel) {
  if (view) view->Channel(channel);
}

int TEditorCmdFiles::ShowTransmitLine(TViewWin* view, int line) {
  if (!view) return 0;
  TMdiWin* owner = view->GetOwner();
  view->GoToLine(line);
  // The result tells the caller whether the line carries a breakpoint. The view has moved to the
  // line either way, but a breakpoint line is not selected.
  const int onBreakpoint = owner && owner->HasBreakpointAt(line) ? 1 : 0;
  if (!onBreakpoint) view->SelectLine(0, line);
  return onBreakpoint;
}

void TEditorCmdFiles::ResumeRange(TViewWin* view, int& last, int& next) {
  // A negative next line means the view has no range; last and next then keep the values the
  // caller put in.
  if (!view || view->NextTransmitLine() < 0) return;
  last = view->GetTransmitEnd();
  next = view->NextTransmitLine() + 1;
}

int TEditorCmdFiles::IsTransmittingInWindow(const char* path) {
  TCFWin* window = QuiskFrame && path ? QuiskFrame->FindCmdFileWin(path) : nullptr;
  return window && window->GetTransmitState();
}

// The font handle is not used: the windows get the channel's edit options instead. The message is
// sent, not posted, so each window has handled it before this returns.
void TEditorCmdFiles::ChannelFontChanged(int channel, HFONT) {
  TIOWin* win = QuiskFrame && channel > 0 ? QuiskFrame->GetChannel((unsigned)channel) : nullptr;
  if (!win || !win->EditOptions()) return;
  ForChannelWindows(channel, [&](TCFWin* cmd) {
    if (cmd->Handle()) SendMessageA(cmd->Handle(), WM_FONTCHANGE, 1, (LPARAM)win->EditOptions());
  });
}

void TEditorCmdFiles::ChannelColoursChanged(int channel) {
  TIOWin* win = QuiskFrame && channel > 0 ? QuiskFrame->GetChannel((unsigned)channel) : nullptr;
  if (!win || !win->ViewOptionsTable()) return;
  ForChannelWindows(channel, [&](TCFWin* cmd) {
    // Same route as the font change, but lParam carries the channel's view options table.
    if (cmd->Handle()) SendMessageA(cmd->Handle(), 1541, 1, (LPARAM)win->ViewOptionsTable());
  });
}

void TEditorCmdFiles::TakeDisplayOption(TViewWin* view, WPARAM option) {
  if (view) view->SetDisplayOption((int)option);
}

void TEditorCmdFiles::OpenFile(const char* path) {
  if (QuiskFrame && path && *path) QuiskFrame->OpenCmdFile(path, 1, nullptr, 0, 0);
}

int TEditorCmdFiles::ImportBlock() {
  if (!QuiskFrame) return 0;
  // Greyed in the menu, it is not run from a key either.
  HMENU bar = QuiskFrame->FrameMenu();
  // GetMenuState answers -1 for an item the menu lacks, which has the MF_GRAYED bit set too, so a
  // missing command also stops here.
  if (bar && (GetMenuState(bar, 306, MF_BYCOMMAND) & MF_GRAYED)) return 1;
  TMdiWin* child = QuiskFrame->ActiveMdiChild();
  TEditWin* edit = child ? dynamic_cast<TEditWin*>(child->GetActiveView()) : nullptr;
  if (!edit) return 1;
  char path[MAX_PATH] = "";
  child->EnterDialog(1);
  const int chosen = ShowFileDialog(1, "Tellarc - Import file", path, FT_CMDFILE, 0, nullptr);
  // Must come before the test of chosen, so that a cancelled dialog also ends the state begun by
  // EnterDialog(1).
  child->EnterDialog(0);
  if (!chosen) return 1;
  // Done before the import, so the directory is set even when the import then reports an error.
  QuiskFrame->SetDirectoryFromPath(FT_CMDFILE, path);
  const int code = edit->ImportFile(path);
  if (code) QuiskFrame->ReportError(code, path);
  return 1;
}

int TEditorCmdFiles::ActivateListed(int n) {
  if (!QuiskFrame || n < 1) return 0;
  HWND client = QuiskFrame->ClientHandle();
  for (TMdiWin* w = NextMdiWin(client, nullptr); w; w = NextMdiWin(client, w)) {
    // The count goes down only for command-file windows, as --n is not reached for other kinds.
    // With n = 2 and the children channel, A, B, the channel is skipped, A leaves 1 and B reaches
    // 0 and is activated.
    if (w->Kind() != TMdiWin::KindCmdFile || --n) continue;
    w->ActivateChild();
    return 1;
  }
  return 0;
}
