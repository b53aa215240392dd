// The frame's transmit command and window list.
#include <string>

#include "docwin.h"
#include "dropfiles.h"
#include "filetypes.h"
#include "iowin.h"
#include "msgdlg.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "trsmdlgs.h"

// Both uses count: the file as another channel's log output and as a file it is transmitting. The
// given channel is skipped, so its own use does not count, and a null name gives 0.
int TQuiskWin::IsFileUsedByOtherChannel(const char* file, int channel) {
  for (unsigned n = 1; file && n <= ChannelLimit(); ++n) {
    TIOWin* win = GetChannel(n);
    if (win && (int)n != channel && (win->Logs().IsOutput(file) || win->Engine().transmit.IsTransmittingFile(file))) return 1;
  }
  return 0;
}

int TQuiskWin::RefuseActiveLogFile(const char* file, int channel) {
  if (!IsFileUsedByOtherChannel(file, channel)) return 0;
  // The box appears only while the frame is visible; the file is refused with 1 either way.
  if (hWnd && ::IsWindowVisible(hWnd))
    ShowMsgDlg("COMMERRDLG", hWnd, 3988, "Tellarc - Error", 1, "Cannot transmit active log file");
  return 1;
}

// A 1 means the file was handed to the scheduler or the channel, not that its transmission
// succeeded. No channel, a cancelled dialog, a refused file or a bad path gives 0.
int TQuiskWin::CmdTransmitFile(const char* file) {
  TIOWin* win = GetChannel(0);
  if (!win) return 0;
  char path[PX_PATHSIZE] = "";
  int startLine = 1, schedule = 0;
  if (!file || !*file) {
    GetDefaultFileSpec(QV_FT_TRANSMIT, path);
    TTrsmDlg dialog(this, HasTransmitFileExt() ? GetDefaultExtension(QV_FT_TRANSMIT) : nullptr, path, win->Number(),
                    &startLine, &DropAutoLog, &schedule);
    if (dialog.Run(3962) != IDOK) return 0;
    SetDirectoryFromPath(QV_FT_TRANSMIT, path);
  } else {
    lstrcpynA(path, file, sizeof path);
  }
  if (RefuseActiveLogFile(path, win->Number())) return 0;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  DWORD attributes = GetFileAttributesA(path);
  // A folder is reported with the same error as a missing file. The cursor is restored before the
  // report, as this path leaves early.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetCursor(before);
    ReportError(46, path);
    return 0;
  }
  if (schedule)
    parts.scheduler->ScheduleFile(path, win->Number());
  else
    win->ScriptUi().TransmitFileWithLog(path, startLine, DropAutoLog);
  SetCursor(before);
  return 1;
}

int TQuiskWin::RunMoreWindowsDlg() {
  TMoreDlg dialog(this, ClientHandle());
  // The handle is tested again because the window may be gone once the dialog has closed.
  if (dialog.Run(3953) != IDC_MORE_ACTIVATE || !dialog.Chosen() || !IsWindow(dialog.Chosen())) return 0;
  if (TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(dialog.Chosen()))) win->Activate();
  return 1;
}
