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
#include "shellseams46.h"

namespace {

// Stands for the frame's font holder in the notices to unbound windows.
const LPARAM kFrameFontHolder = 1;

}  // namespace

void TQuiskWin::SendFontChangeToAllWins() {
  ShellCall("recreate font holder");
  for (const TShellChild& child : ShellSeams.children)
    if (child.kind == 1) ShellSendToChild(child, WM_FONTCHANGE, 1, 0);
  if (!activeChannel)
    for (const TShellChild& child : ShellSeams.children)
      if (child.kind == 2 && !child.channel) ShellSendToChild(child, WM_FONTCHANGE, 1, kFrameFontHolder);
  ShellCall("free old font holder");
}

void TQuiskWin::ApplyColors(const COLORREF* input) {
  ShellCall(input ? "default colour table with input colours" : "default colour table");
  for (const TShellChild& child : ShellSeams.children)
    if (child.kind == 1) ShellSendToChild(child, 1541, 1, 0);
  if (!activeChannel)
    for (const TShellChild& child : ShellSeams.children)
      if (child.kind == 2 && !child.channel) ShellSendToChild(child, 1541, 1, (LPARAM)colours);
}

int TQuiskWin::CloseWindowsOfTargetType(int targetType) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "Closing all windows for target type %i", targetType);
  for (const TShellChild& child : ShellSeams.children) {
    if (child.kind != 1 || child.windowClass != "QvChannel" || child.targetType != targetType) continue;
    ShellCall("ClosePort " + std::to_string(child.channel));
    ShellCall("OnUserLoggedOff " + std::to_string(child.channel));
  }
  return 1;
}

int TQuiskWin::CheckLogDiskSpace(int skipLogTest) {
  int visible = ShellSeams.frameVisible >= 0 ? ShellSeams.frameVisible : (hWnd && IsWindowVisible(hWnd));
  if (!visible) return 0;
  if (!skipLogTest) {
    bool dailyLog = false;
    for (const TShellChild& child : ShellSeams.children) dailyLog = dailyLog || (child.kind == 1 && child.dailyLog);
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
  ShellCall("low disk space warning");
  if (!ShellSeams.scripted)
    ShowMsgDlg("COMMERRDLG", hWnd, 3993, "Tellarc - Warning", 0, "%s", "Daily log file is active and disk space is low!");
  return 1;
}

unsigned TQuiskWin::GetFirstChannelNo() {
  unsigned first = 0;
  for (const TShellChild& child : ShellSeams.children)
    if (child.kind == 1 && child.channel >= 1 && (!channelLimit || child.channel <= channelLimit) &&
        (!first || child.channel < first))
      first = child.channel;
  return first;
}

void TQuiskWin::RemoveChannel(unsigned number) {
  std::vector<TShellChild>& children = ShellSeams.children;
  for (size_t i = 0; i < children.size();) {
    if (children[i].kind == 1 && children[i].channel == number)
      children.erase(children.begin() + i);
    else
      ++i;
  }
  ShellCall("ChannelNumberChanged " + std::to_string(number));
  unsigned first = GetFirstChannelNo();
  for (TShellChild& child : children) {
    if (child.kind != 2 || child.channel != number) continue;
    child.channel = first;
    ShellCall("rebind file " + std::to_string(child.id) + " to " + std::to_string(first));
  }
  activeChannel = first;
  if (first) {
    int state = 0;
    for (const TShellChild& child : children)
      if (child.kind == 1 && child.channel == first) state = child.portState;
    ShellCall("ShowChannelState " + std::to_string(first) + " " + std::to_string(state));
  }
  ShellCall("RefreshCommandStates");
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
  ShellCall("bar values of the placement");
  placement.Save();
}

void TQuiskWin::LoadWindowStyles() {
  WindowColourRecord input, output;
  memset(&input, 0, sizeof input);
  memset(&output, 0, sizeof output);
  unsigned hasInput = LoadInputStyle(nullptr, &input);
  unsigned hasOutput = LoadOutputStyle(nullptr, &output);
  if (hasOutput) SaveWindowStyles(nullptr, &output, hasInput ? &input : nullptr);
  ShellCall("default colour table");
  colours[15] = 0x00EAFFFF;
  colours[17] = 0x00FFF4F4;
}
