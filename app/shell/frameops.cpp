// Operations of the frame over its windows: fonts and colours, closing the
// channels of a target type, the low disk-space warning, removing a channel,
// the frame placement and the window styles.
#include <stdio.h>
#include <string.h>

#include "apprec.h"
#include "chanrec.h"
#include "filetypes.h"
#include "msgdlg.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "shellui.h"

namespace {

// Stands for the frame's font holder in the notices to unbound windows.
const LPARAM kFrameFontHolder = 1;

}  // namespace

void TQuiskWin::SendFontChangeToAllWins() {
  std::vector<TShellChild> children = ui->Children();
  for (const TShellChild& child : children)
    if (child.kind == TShellUi::ChildChannel) ui->SendToChild(child, WM_FONTCHANGE, 1, 0);
  if (!activeChannel)
    for (const TShellChild& child : children)
      if (child.kind == TShellUi::ChildCmdFile && !child.channel)
        ui->SendToChild(child, WM_FONTCHANGE, 1, kFrameFontHolder);
}

void TQuiskWin::ApplyColors(const COLORREF*) {
  std::vector<TShellChild> children = ui->Children();
  for (const TShellChild& child : children)
    if (child.kind == TShellUi::ChildChannel) ui->SendToChild(child, 1541, 1, 0);
  if (!activeChannel)
    for (const TShellChild& child : children)
      if (child.kind == TShellUi::ChildCmdFile && !child.channel) ui->SendToChild(child, 1541, 1, (LPARAM)colours);
}

int TQuiskWin::CloseWindowsOfTargetType(int targetType) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "Closing all windows for target type %i", targetType);
  for (const TShellChild& child : ui->Children()) {
    if (child.kind != TShellUi::ChildChannel || child.windowClass != "QvChannel" || child.targetType != targetType)
      continue;
    ui->ClosePort(child);
    ui->LogOff(child);
  }
  return 1;
}

int TQuiskWin::CheckLogDiskSpace(int skipLogTest) {
  if (!ui->FrameVisible()) return 0;
  if (!skipLogTest) {
    bool dailyLog = false;
    for (const TShellChild& child : ui->Children())
      dailyLog = dailyLog || (child.kind == TShellUi::ChildChannel && child.dailyLog);
    if (!dailyLog) return 0;
  }
  char directory[256];
  directory[0] = 0;
  GetDefaultDirectory(QV_FT_LOG, directory);
  char root[4];
  strncpy(root, directory, 3);
  root[3] = 0;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!root[0] || !GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
  // In 64 bits: on a large drive the product does not fit 32.
  unsigned long long freeBytes =
      (unsigned long long)sectorsPerCluster * bytesPerSector * (unsigned long long)freeClusters;
  if (freeBytes >= 1000000ull) return 0;
  ui->WarnLowDiskSpace();
  return 1;
}

// The channel windows but the one of `closing`, which is on its way out.
static std::vector<TShellChild> ChildrenBut(TShellUi& ui, unsigned closing) {
  std::vector<TShellChild> children = ui.Children();
  for (size_t i = 0; i < children.size();) {
    if (children[i].kind == TShellUi::ChildChannel && children[i].channel == closing)
      children.erase(children.begin() + i);
    else
      ++i;
  }
  return children;
}

static unsigned FirstChannelOf(const std::vector<TShellChild>& children, unsigned limit) {
  unsigned first = 0;
  for (const TShellChild& child : children)
    if (child.kind == TShellUi::ChildChannel && child.channel >= 1 && (!limit || child.channel <= limit) &&
        (!first || child.channel < first))
      first = child.channel;
  return first;
}

unsigned TQuiskWin::GetFirstChannelNo() { return FirstChannelOf(ui->Children(), channelLimit); }

void TQuiskWin::RemoveChannel(unsigned number) {
  std::vector<TShellChild> children = ChildrenBut(*ui, number);
  ChannelNumberChanged((int)number, 0);
  unsigned first = FirstChannelOf(children, channelLimit);
  for (const TShellChild& child : children)
    if (child.kind == TShellUi::ChildCmdFile && child.channel == number) ui->Rebind(child, first);
  activeChannel = first;
  if (first) {
    int state = 0;
    for (const TShellChild& child : children)
      if (child.kind == TShellUi::ChildChannel && child.channel == first) state = child.portState;
    ShowChannelState((int)first, state);
  }
  RefreshCommandStates();
}

void TQuiskWin::SaveFramePlacement() {
  FramePlacement placement;
  placement.Load();
  if (hWnd) {
    placement.WinMax = ::IsZoomed(hWnd) ? 1 : 0;
    WINDOWPLACEMENT where;
    where.length = sizeof where;
    if (GetWindowPlacement(hWnd, &where)) {
      const RECT& r = where.rcNormalPosition;
      placement.frame.left = r.left;
      placement.frame.top = r.top;
      placement.frame.right = r.right - r.left;
      placement.frame.bottom = r.bottom - r.top;
    }
  }
  placement.AutoBackup = checkPeriod / 60;
  placement.Dir = dirRemember;
  placement.Ext = typeRemember;
  placement.ButBarPos = barPos;
  placement.Save();
}

void TQuiskWin::LoadWindowStyles() {
  WindowColourRecord input, output;
  memset(&input, 0, sizeof input);
  memset(&output, 0, sizeof output);
  unsigned hasInput = LoadInputStyle(nullptr, &input);
  unsigned hasOutput = LoadOutputStyle(nullptr, &output);
  if (hasOutput) SaveWindowStyles(nullptr, &output, hasInput ? &input : nullptr);
  colours[15] = 0x00EAFFFF;
  colours[17] = 0x00FFF4F4;
}
