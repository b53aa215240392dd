// Operations of the frame over its windows: fonts and colours, closing the
// channels of a target type, the low disk-space warning, removing a channel,
// the frame placement and the window styles.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "apprec.h"
#include "commandforms.h"
#include "chanrec.h"
#include "docwin.h"
#include "fonts.h"
#include "iowin.h"
#include "filetypes.h"
#include "msgdlg.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "shellui.h"
#include "statwin.h"

namespace {

// Carries out the frame's work across its MDI children and its channel table. The font, colour,
// closing and removal routines first copy the child chain into a vector and then walk the copy,
// sending messages or calling into the channel windows. Channel slots run from 1 to channelLimit,
// while slot 0 repeats the pointer of the active channel. The look record is shared state: its
// font, colour words and brush table are replaced before the windows hear of it.
std::vector<TMdiWin*> ChildrenOf(HWND client) {
  std::vector<TMdiWin*> children;
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win)) children.push_back(win);
  return children;
}

}  // namespace

// Channel windows are sent a zero lParam, while command-file windows without a channel receive the
// new font holder itself.
void TQuiskWin::SendFontChangeToAllWins() {
  TAppFont* old = look.font;
  look.font = TFrameLook::MakeFont(hWnd);
  std::vector<TMdiWin*> children = ChildrenOf(ClientHandle());
  for (TMdiWin* win : children)
    if (dynamic_cast<TIOWin*>(win)) SendMessageA(win->Handle(), WM_FONTCHANGE, 1, 0);
  // Unattached command-file windows are told here only while no channel is active.
  if (!GetActiveChannelNo())
    for (TMdiWin* win : children)
      if (win->Kind() == TMdiWin::KindCmdFile && !win->ChannelNumber())
        SendMessageA(win->Handle(), WM_FONTCHANGE, 1, (LPARAM)look.font);
  // Only now: the windows held the old holder until they were told.
  if (old) old->Free();
  // Deleting a null pointer does nothing, so a first call without an earlier font needs no test.
  delete old;
}

void TQuiskWin::ApplyColors(const COLORREF* input) {
  WindowColourRecord output;
  // When no output style loads, the previous words stay and the brushes are rebuilt from them.
  if (LoadOutputStyle(nullptr, &output))
    for (int i = 0; i < TFrameLook::Entries; ++i) look.words[i] = (DWORD)output.values[i];
  look.table.CreateBrushes(look.words, input);
  std::vector<TMdiWin*> children = ChildrenOf(ClientHandle());
  for (TMdiWin* win : children)
    if (dynamic_cast<TIOWin*>(win)) SendMessageA(win->Handle(), 1541, 1, 0);
  if (!GetActiveChannelNo())
    for (TMdiWin* win : children)
      if (win->Kind() == TMdiWin::KindCmdFile && !win->ChannelNumber())
        SendMessageA(win->Handle(), 1541, 1, (LPARAM)&look.table);
}

// Closes the ports of the matching channels and then reports the logoff to them. The result is 1
// even when no channel matched.
int TQuiskWin::CloseWindowsOfTargetType(int targetType) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "Closing all windows for target type %i", targetType);
  for (TMdiWin* win : ChildrenOf(ClientHandle())) {
    char name[32] = "";
    ::GetClassNameA(win->Handle(), name, sizeof name);
    TIOWin* channel = dynamic_cast<TIOWin*>(win);
    if (!channel || strcmp(name, "QvChannel") || channel->TargetType() != targetType) continue;
    channel->Ports().ClosePort(0);
    channel->Ports().OnUserLoggedOff();
  }
  return 1;
}

// Returns 1 only when the warning was shown. A hidden frame, no daily log, an unreadable drive and
// enough space all give 0.
int TQuiskWin::CheckLogDiskSpace(int skipLogTest) {
  if (!ui->FrameVisible()) return 0;
  if (!skipLogTest) {
    bool dailyLog = false;
    for (unsigned n = 1; n <= channelLimit && !dailyLog; ++n)
      if (TIOWin* win = GetChannel(n)) dailyLog = win->Logs().HasDaily();
    if (!dailyLog) return 0;
  }
  char directory[256];
  directory[0] = 0;
  GetDefaultDirectory(QV_FT_LOG, directory);
  char root[4];
  // Only the drive part counts: "C:\Logs" gives "C:\". strncpy adds no terminator when the source
  // is longer, so the next line does.
  strncpy(root, directory, 3);
  root[3] = 0;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!root[0] || !GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
  // In 64 bits: on a large drive the product does not fit 32.
  unsigned long long freeBytes =
      (unsigned long long)sectorsPerCluster * bytesPerSector * (unsigned long long)freeClusters;
  // With clusters of 4096 bytes, 244 free ones make 999,424 bytes and warn; 245 make 1,003,520 and
  // do not.
  if (freeBytes >= 1000000ull) return 0;
  ui->WarnLowDiskSpace();
  return 1;
}

unsigned TQuiskWin::GetFirstChannelNo() {
  for (unsigned n = 1; n <= channelLimit; ++n)
    if (GetChannel(n)) return n;
  return 0;
}

void TQuiskWin::RemoveChannel(unsigned number) {
  if (!channels || !number || number > channelLimit) return;
  // Slot 0 must not keep pointing at the channel that goes while the calls below run.
  if (channels[0] && channels[0] == channels[number]) channels[0] = nullptr;
  channels[number] = nullptr;
  parts.forms->CloseForms();
  ChannelNumberChanged((int)number, 0);
  // The slot is already empty, so the search can't return the removed number. With channels 2 and
  // 3, removing 2 gives 3, and the command-file windows of 2 move there.
  const unsigned first = GetFirstChannelNo();
  for (TMdiWin* win : ChildrenOf(ClientHandle()))
    if (win->Kind() == TMdiWin::KindCmdFile && win->ChannelNumber() == (int)number) win->Channel((int)first);
  // The lowest remaining channel becomes active, whichever was active before.
  channels[0] = first ? channels[first] : nullptr;
  if (first) ShowChannelState((int)first, channels[first]->GetPortState());
  RefreshCommandStates();
}

void TQuiskWin::SaveFramePlacement() {
  FramePlacement placement;
  // Loading first keeps the stored values of fields not set below.
  placement.Load();
  if (hWnd) {
    placement.WinMax = ::IsZoomed(hWnd) ? 1 : 0;
    WINDOWPLACEMENT where;
    where.length = sizeof where;
    if (GetWindowPlacement(hWnd, &where)) {
      // The normal position is the restored one, even while the frame is maximised. The record's
      // right and bottom hold width and height: edges 100 and 900 are stored as 100 and 800.
      const RECT& r = where.rcNormalPosition;
      placement.frame.left = r.left;
      placement.frame.top = r.top;
      placement.frame.right = r.right - r.left;
      placement.frame.bottom = r.bottom - r.top;
    }
  }
  // Integer division drops the remainder, so 150 is stored as 2.
  placement.AutoBackup = checkPeriod / 60;
  placement.Dir = dirRemember;
  placement.Ext = typeRemember;
  placement.ButBarPos = barPos;
  if (statusBar) placement.Insert = statusBar->insert;
  placement.Save();
}

void TQuiskWin::LoadWindowStyles() {
  WindowColourRecord input, output;
  memset(&input, 0, sizeof input);
  memset(&output, 0, sizeof output);
  unsigned hasInput = LoadInputStyle(nullptr, &input);
  unsigned hasOutput = LoadOutputStyle(nullptr, &output);
  if (hasOutput) SaveWindowStyles(nullptr, &output, hasInput ? &input : nullptr);
  if (hasOutput)
    for (int i = 0; i < TFrameLook::Entries; ++i) look.words[i] = (DWORD)output.values[i];
  // Without an input style the table is told so by null, not by a zeroed record.
  look.table.CreateBrushes(look.words, hasInput ? (const COLORREF*)input.values : nullptr);
  look.table.SetEntry(15, 0x00EAFFFF);
  look.table.SetEntry(17, 0x00FFF4F4);
}
