// The frame's side of the command-file windows: opening, finding, paths,
// newer backups and reloads.
#include <stdio.h>
#include <string.h>

#include "cfwin.h"
#include "iowin.h"
#include "editwin.h"
#include "filedlg.h"
#include "quiskwin.h"
#include "docwin.h"
#include "viewwin.h"
#include "msgdlg.h"
#include "msgwin.h"
#include "msgwinlink.h"
#include "printjob.h"
#include "pxtrace.h"
#include "quiskwin.h"

namespace {

HWND ClientOfFrame(TQuiskWin* frame) { return frame->GetClient() ? frame->GetClient()->Handle() : nullptr; }

// Compares full paths without regard to case, so C:\Work\..\a.txt matches c:\A.TXT. Relative names
// resolve against the current directory. It compares names only: two different paths to one file
// through a link do not match. A null or empty name matches nothing.
bool SameFile(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return false;
  char fullA[MAX_PATH], fullB[MAX_PATH];
  if (!GetFullPathNameA(a, MAX_PATH, fullA, nullptr) || !GetFullPathNameA(b, MAX_PATH, fullB, nullptr)) return false;
  return lstrcmpiA(fullA, fullB) == 0;
}

}  // namespace

TCFWin* TQuiskWin::FindCmdFileWin(const char* path) {
  HWND client = ClientOfFrame(this);
  for (TCFWin* cmd = NextCmdWin(client, nullptr); cmd; cmd = NextCmdWin(client, cmd))
    if (cmd->ValidFileName() && SameFile(cmd->FileName(), path)) return cmd;
  return nullptr;
}

// Returns the length of the full path written to out, or 0 on failure.
int TQuiskWin::GetCmdFilePath(char* out, int size, const char* name) {
  if (!out || size <= 0 || !name || !*name) return 0;
  std::string path = name;
  // A bare name belongs to the command-file directory. One with a backslash or colon goes to
  // GetFullPathNameA as it is, and is resolved against the current directory if relative.
  if (!strpbrk(name, "\\:")) path = CmdFileDirectory() + "\\" + name;
  DWORD n = GetFullPathNameA(path.c_str(), (DWORD)size, out, nullptr);
  // For a buffer that is too small GetFullPathNameA returns the size it needs, so a result of size
  // or more counts as failure.
  return n > 0 && n < (DWORD)size ? (int)n : 0;
}

// Returns 1 only when the user picks the backup. Whatever the answer, time receives the stamp that
// goes with the choice: the file's, the backup's, or all ones when the file does not exist.
int TQuiskWin::AskLoadNewerBackup(const char* path, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA file, backup;
  bool haveFile = GetFileAttributesExA(path, GetFileExInfoStandard, &file) != 0;
  std::string backupName = TCFWin::AutoBackupName(path);
  bool haveBackup = GetFileAttributesExA(backupName.c_str(), GetFileExInfoStandard, &backup) != 0;
  if (time) {
    if (haveFile) {
      *time = file.ftLastWriteTime;
    } else {
      time->dwLowDateTime = time->dwHighDateTime = 0xFFFFFFFF;
    }
  }
  // The backup must be strictly newer; equal times load the file without a question.
  if (!haveFile || !haveBackup || CompareFileTime(&backup.ftLastWriteTime, &file.ftLastWriteTime) <= 0) return 0;
  if (!hWnd || !IsWindowVisible(hWnd)) return 0;
  if (ShowMsgDlg("DELBUTDLG", hWnd, 3848, "Tellarc - Loading file", IDYES, "Load more recent backup file '%s'",
                 backupName.c_str()) != IDYES)
    return 0;
  if (time) *time = backup.ftLastWriteTime;
  return 1;
}

int TQuiskWin::OpenCmdFile(const char* path, int ask, const CmdWinRecord* record, int quiet, int channel) {
  if (!path || !*path) return 0;
  if (TCFWin* existing = FindCmdFileWin(path)) {
    // With ask off or the frame hidden the answer stays IDNO, which brings the existing window
    // forward. Cancel leaves everything as it is, and only Yes goes on to a second window.
    int answer = IDNO;
    if (ask && hWnd && IsWindowVisible(hWnd))
      answer = ShowMsgDlg("DELBUTDLG", hWnd, 3992, "Tellarc - Loading file", IDNO,
                          "The file '%s' is already loaded. Do you want to load it in another window?", path);
    if (answer == IDCANCEL) return 1;
    if (answer != IDYES) {
      existing->ActivateChild();
      return 1;
    }
  }
  FILETIME time;
  int fromBackup = AskLoadNewerBackup(path, &time);
  TCFWin* win = CreateCmdFileWindow(this, path, record, channel);
  if (!win) return 0;
  // A channel logging to the file lets it go while it loads.
  TIOWin* released = ReleaseLogFile(path);
  int code = win->LoadFile(path, nullptr, fromBackup);
  // The logs are reopened before the load's code is looked at, so a failed load does not leave the
  // channel without its log.
  if (released) released->ReopenLogs();
  win->SetFileName(path, 1);
  win->SetFileTime(&time);
  // The text came from the backup and differs from the file whose name the window now bears, so it
  // counts as unsaved.
  if (fromBackup && (code == 0 || code == 45 || code == 47)) win->Modified(1);
  if (code == 0) return 1;
  if (code == 46 && quiet) return 0;
  return ReportFileError(code, path);
}

void TQuiskWin::UpdateChannelCmdWins(int channel, int on) {
  HWND client = ClientOfFrame(this);
  for (TCFWin* cmd = NextCmdWin(client, nullptr); cmd; cmd = NextCmdWin(client, cmd))
    if (cmd->ChannelNumber() == channel && cmd->View()) {
      cmd->View()->ModifyFlags(TViewWin::VfBangComments, on);
      cmd->RepaintLine(-1);
    }
}

void TQuiskWin::CheckChangedFiles() {
  // A call that arrives while a walk is still under way, for example from a message handled during
  // CheckReload, returns at once.
  static int running = 0;
  if (running) return;
  running = 1;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int removableSeen = 0;
  HWND client = ClientOfFrame(this);
  // removableSeen is shared by the CheckReload calls of one walk. The first that returns 0 ends
  // the walk, and later windows are not checked.
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win))
    if (TCFWin* cmd = dynamic_cast<TCFWin*>(win))
      if (!cmd->CheckReload(&removableSeen)) break;
  SetCursor(old);
  running = 0;
}

// Channel 0 repaints the line in every command-file window; another number restricts it to that
// channel's windows.
void TQuiskWin::RepaintTransmitLine(int channel, void*, int line) {
  HWND client = ClientOfFrame(this);
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win))
    if (TCFWin* cmd = dynamic_cast<TCFWin*>(win))
      if (!channel || cmd->ChannelNumber() == channel) cmd->RepaintLine(line);
}

int TQuiskWin::OpenMessageWindow(int maximized, const char* messageFile) {
  if (MessageWindow && MessageWindow->Handle()) {
    MessageWindow->ActivateChild();
  } else {
    // The host is static because TMsgWin is given its address and the window outlives this call.
    // The assignment below ties it to the present frame.
    static TFrameMsgWinHost host(nullptr);
    host = TFrameMsgWinHost(this);
    TMsgWin::SetHost(&host);
    TMsgWin* win = new TMsgWin(this);
    if (maximized) TWin::wca.style |= WS_MAXIMIZE;
    if (!win->Create()) {
      // A creation that failed after the window existed is undone through Destroy; without a
      // handle only the object is left to delete.
      if (win->Handle())
        win->Destroy();
      else
        delete win;
      return 0;
    }
  }
  if (messageFile && *messageFile && MessageWindow) {
    // The window is asked before new messages are loaded over its contents; a refusal ends the
    // call with 0.
    if (!MessageWindow->QueryEnd(2)) return 0;
    int code = MessageWindow->LoadMessages(messageFile);
    if (code) {
      ReportError(code, messageFile);
      return 0;
    }
  }
  return 1;
}

// Id 0 means no error and gives 1. Other ids are logged even when the frame is hidden and no
// dialog can be shown, and give 0.
int TQuiskWin::ReportPrintError(int id) {
  if (id == 0) return 1;
  TPxTrace::instance().Log(0x8001, "%s", PrintErrorText(id));
  if (hWnd && IsWindowVisible(hWnd)) ShowMsgDlg("COMMERRDLG", hWnd, 3845, "Error", IDOK, "%s", PrintErrorText(id));
  return 0;
}
