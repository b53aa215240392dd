// The channel window's logs as the operator opens and closes them, the
// panes' last logs reloaded when the window opens, and the channel's
// desktop record written when it closes.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "apprec.h"
#include "chandesk.h"
#include "diverge.h"
#include "docwin.h"
#include "filedlg.h"
#include "filetypes.h"
#include "iowin.h"
#include "logfiledlg.h"
#include "msgdlg.h"
#include "prefs.h"
#include "pxtrace.h"

namespace {

// The answers of "LOGEXISTSDLG".
enum { LogAppend = 549, LogOverwrite = 548 };
// How an output log file is opened.
enum { OpenAppending, OpenOverwriting, OpenAsking };

// True for a folder as well as a file; any failure to read the attributes counts as not there.
bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// ------------------------------------------------------------ log names

std::string TIOWin::GetLogName(const char* file, const char* kind) {
  // "C:\chan\node1.dat" with kind "output" gives "node1_output.log". The folder is cut before the
  // extension, so that a dot in a folder name is not taken for the start of one.
  std::string name = file ? file : "";
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + "_" + (kind ? kind : "") + ".log";
}

// Keeps the folder of path but takes the name from the channel file: "C:\chan\node1.dat",
// "D:\logs\old.log" and "input" give "D:\logs\node1_input.log". A path without a folder gives the
// bare name.
std::string TIOWin::MakeLastLogPath(const char* channelFile, const char* path, const char* kind) {
  std::string folder = path ? path : "";
  size_t slash = folder.find_last_of("\\/:");
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder + GetLogName(channelFile, kind);
}

// ------------------------------------------------------------ output log

int TIOWin::IsOutputLogFile(const char* path) const { return logs.IsOutput(path); }

long TIOWin::GetOutputLogPosition() const { return logs.OutputPosition(); }

int TIOWin::AskLogQuestion(const char* text, const char* caption) {
  HWND owner = host.FrameWindow();
  // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
  return ShowMsgDlg("DELBUTDLG", owner ? owner : hWnd, 0, caption, IDYES, "%s", text);
}

// The same format serves the trace and the box, so it must take exactly one string, the path. The
// trace is written even when the frame is hidden and no box can be shown.
void TIOWin::LogRefused(const char* format, const char* path, int helpId) {
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_ERRORS, format, path);
  if (!host.IsFrameVisible()) return;
  // A running transmission pauses its dialog while the box is up.
  engine.transmit.Dialog().UpdateTransmitDlg(8, 0, nullptr);
  // Must be paired with EnterDialog(0) below; a return added between them would leave the window
  // in its dialog state.
  EnterDialog(1);
  ShowMsgDlg("COMMERRDLG", host.FrameWindow(), helpId, "Tellarc - Error", 1, format, path);
  EnterDialog(0);
  engine.transmit.Dialog().UpdateTransmitDlg(6, 0, nullptr);
}

// The name held by the logs wins over the one stored under the channel number; the result is empty
// when neither exists.
std::string TIOWin::RememberedOutputLog() {
  std::string last = logs.LastOutputName();
  char stored[MAX_PATH] = "";
  if (last.empty() && GetLastOutputLog((unsigned)number, stored)) last = stored;
  return last;
}

// The first source that yields a name wins: the open log as it stands, the transmitted file, the
// active file, then the window title. A transmitted "C:\cmd\load.cmd" with folder "D:\logs" and
// extension ".log" gives "D:\logs\load.log".
std::string TIOWin::ProposeOutputLogName(const std::string& openLog, const std::string& transmitted,
                                         const std::string& activeFile, const std::string& title,
                                         const std::string& logDir, const std::string& extension) {
  if (!openLog.empty()) return openLog;
  std::string stem;
  for (const std::string* file : {&transmitted, &activeFile}) {
    if (file->empty()) continue;
    size_t slash = file->find_last_of("\\/:");
    stem = slash == std::string::npos ? *file : file->substr(slash + 1);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    break;
  }
  // Also reached when the chosen file has nothing before its dot. "#12 east (Node A)" loses "#12"
  // and the blank, then the label, then the blank the label leaves behind, which gives "east".
  if (stem.empty() && !title.empty()) {
    // "#12 name (Node A)": the channel prefix and the node label go.
    size_t at = 0;
    if (title[0] == '#') {
      at = 1;
      while (at < title.size() && isdigit((unsigned char)title[at])) ++at;
    }
    while (at < title.size() && (title[at] == ' ' || title[at] == '\t')) ++at;
    std::string rest = title.substr(at);
    for (const char* label : {"(Active node)", "(Node A)", "(Node B)"}) {
      size_t cut = rest.find(label);
      if (cut != std::string::npos) rest.resize(cut);
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    if (!rest.empty()) stem = SafePathPart(rest);
  }
  std::string folder = logDir;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  // Without any stem the proposal is a pattern such as "D:\logs\*.log". An empty extension or
  // ".cmd" becomes ".log" here, while a real stem keeps the extension it was given.
  if (stem.empty()) return folder + "*" + (extension.empty() || extension == ".cmd" ? std::string(".log") : extension);
  return folder + stem + extension;
}

// The dialog gets name as its starting text, and the callers read the chosen path from the same
// buffer. Returns nonzero only when the dialog ended with OK.
int TIOWin::RunLogDialog(int which, char* name) {
  std::string activeFile, activeTitle;
  host.ActiveWindowNames(activeFile, activeTitle);
  if (activeTitle.empty()) activeTitle = title;
  const std::string& open = which == TFileLogDlg::InputLog ? logs.InputName() : logs.OutputName();
  int matchType = which == TFileLogDlg::InputLog || host.KeepsLogType();
  TFileLogDlg dlg(host.DialogOwner(), name, open.c_str(), which, number, activeTitle.c_str(), matchType);
  return dlg.Run(0, 2) == IDOK;
}

// Returns 1 to go ahead and 0 to give up. When the file does not exist, append keeps the caller's
// value. With the frame hidden nobody can answer, so an existing file is refused.
int TIOWin::AskExistingLog(const char* full, int* append) {
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) return 1;
  if (!host.IsFrameVisible()) return 0;
  int answer = ShowMsgDlg("LOGEXISTSDLG", host.FrameWindow(), 3985, "Tellarc", 1, "Log file '%s' already exists", full);
  if (answer == LogOverwrite)
    *append = 0;
  else if (answer == LogAppend)
    *append = 1;
  else
    return 0;
  return 1;
}

// The refusals and the question come before CreateOutput, so a file that is being transmitted, is
// used by another channel or is declined by the operator stays untouched, and a log already open
// keeps running.
int TIOWin::OpenOutputLogFile(const char* path, int how) {
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  if (!full[0]) return 0;
  if (engine.transmit.IsTransmittingFile(full)) {
    LogRefused("Log file '%s' is being transmitted", full, 3988);
    return 0;
  }
  if (host.IsFileUsedByOtherChannel(full)) {
    LogRefused("Log file '%s' is already in use by another channel", full, 3986);
    return 0;
  }
  // When asking, append starts at 0 and changes only if the file exists and the operator chooses
  // to append.
  int append = how == OpenAppending;
  if (how == OpenAsking && !AskExistingLog(full, &append)) return 0;
  if (!logs.CreateOutput(full, append != 0)) {
    host.ReportError(52, full);
    CloseOutputLog();
    return 0;
  }
  lstrcpynA(OutputLogInUse, full, sizeof OutputLogInUse);
  host.ShowOutputLog(full);
  // Stored under the channel number, where RememberedOutputLog and ReloadLastLogs look for it
  // later.
  SetLastOutputLog((unsigned)number, full);
  host.Messages().OutputLogOpened(full, logs.OutputPosition());
  host.RememberLogName(full);
  host.RefreshCommandStates();
  return 1;
}

void TIOWin::CloseOutputLog() {
  // The name is cleared only while it still is this window's log, compared without regard to case;
  // a different name there is left alone. The check must precede CloseOutput, since it needs the
  // log still open.
  if (logs.HasOutput() && lstrcmpiA(OutputLogInUse, logs.OutputName().c_str()) == 0) OutputLogInUse[0] = 0;
  logs.CloseOutput();
  host.ShowOutputLog("");
  host.RefreshCommandStates();
}

// Mode 1 opens and overwrites, 2 toggles, 3 goes through the dialog, 4 asks only about an existing
// file, and any other value closes the log. Returns 1 only when a log was opened, so a successful
// close gives 0 just as a refusal does.
int TIOWin::SetOutputLog(int mode, const char* path) {
  // Mode 2 closes an open log by becoming mode 0. With no log open and none remembered it becomes
  // mode 3, so the operator picks a name. Otherwise it stays 2 and reopens the remembered log.
  if (mode == 2) {
    if (logs.HasOutput())
      mode = 0;
    else if (RememberedOutputLog().empty())
      mode = 3;
  }
  // A mode 2 that turned into 3 has no open log, so this question comes only for a direct request
  // for mode 3.
  if (mode == 3 && logs.HasOutput()) {
    if (AskLogQuestion("Do you want to close the output log?", "Tellarc - Close Output Log") != IDYES) return 0;
    mode = 0;
  }
  if (mode < 1 || mode > 4) {
    CloseOutputLog();
    return 0;
  }
  int how = OpenOverwriting;
  if (mode == 2) {
    // The quick key's preference: 0 append, 1 overwrite, 2 ask.
    int preference = GetPreferenceLogMode();
    how = preference == 0 ? OpenAppending : preference == 1 ? OpenOverwriting : OpenAsking;
  } else if (mode == 3 || mode == 4) {
    how = OpenAsking;
  }
  char name[MAX_PATH] = "";
  if (path && *path) {
    lstrcpynA(name, path, sizeof name);
    host.ExpandFilePath(FT_CMDFILE, name, sizeof name);
    // Remembered after expansion, so a later call without a path finds the full name.
    logs.SetLastOutputName(name);
  } else {
    lstrcpynA(name, RememberedOutputLog().c_str(), sizeof name);
  }
  // Mode 3 shows the dialog even when a path was given, which then serves as its starting text.
  // The other modes show it only when no name is known.
  if (mode == 3 || !name[0]) {
    char folder[MAX_PATH] = "";
    host.DefaultDirectory(FT_LOG, folder);
    std::string activeFile, activeTitle;
    host.ActiveWindowNames(activeFile, activeTitle);
    TTransmitState* level = engine.transmit.Transmission();
    std::string proposed = ProposeOutputLogName(logs.OutputName(), level ? level->FileName() : "", activeFile,
                                                activeTitle.empty() ? title : activeTitle, folder,
                                                FilterExtension(FT_LOG));
    char chosen[PX_PATHSIZE];
    lstrcpynA(chosen, path && *path ? name : proposed.c_str(), sizeof chosen);
    if (!RunLogDialog(TFileLogDlg::OutputLog, chosen)) return 0;
    lstrcpynA(name, chosen, sizeof name);
    logs.SetLastOutputName(name);
  }
  return OpenOutputLogFile(name, how);
}

// ------------------------------------------------------------- input log

void TIOWin::CloseInputLog() { logs.CloseInput(); }

// Closes the input log only; the output log stays open.
void TIOWin::CloseLogFile() { CloseInputLog(); }

// The running input log is closed only after the new name has been expanded and accepted, so
// declining keeps it. If opening then fails, the old log is already closed.
int TIOWin::OpenInputLog(const char* path) {
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  int result = 0;
  int append = 1;
  if (full[0] && host.ExpandFilePath(FT_CMDFILE, full, sizeof full) && AskExistingLog(full, &append)) {
    CloseInputLog();
    result = logs.OpenInput(full, append != 0);
    if (result)
      SetLastInputLog((unsigned)number, full);
    else
      host.ReportError(52, full);
  }
  // Runs on failure too: the frame is given the output log's name again, or an empty text when no
  // output log is open.
  host.ShowOutputLog(logs.HasOutput() ? logs.OutputName().c_str() : "");
  host.RefreshCommandStates();
  return result;
}

// Returns 1 both when the log was closed and when one was opened; 0 means the operator declined or
// the opening failed.
int TIOWin::ToggleInputLog(const char* path) {
  if (logs.HasInput()) {
    if (AskLogQuestion("Do you want to close the input log?", "Tellarc - Close Input Log") != IDYES) return 0;
    CloseInputLog();
    host.RefreshCommandStates();
    return 1;
  }
  char name[PX_PATHSIZE] = "";
  if (path && *path) {
    lstrcpynA(name, path, sizeof name);
  } else {
    char folder[MAX_PATH] = "";
    host.DefaultDirectory(FT_CMDFILE, folder);
    lstrcpynA(name, ProposeInputLogName(folder, number).c_str(), sizeof name);
    if (!RunLogDialog(TFileLogDlg::InputLog, name)) return 0;
    host.RememberDirectory(FT_CMDFILE, name);
  }
  return OpenInputLog(name);
}

// Only the last two digits of the channel number are used: 7 gives "input7.cmd" and 112 gives
// "input12.cmd", the same proposal as channel 12. An empty folder gives the bare name.
std::string TIOWin::ProposeInputLogName(const std::string& folder, int channel) {
  char name[40];
  snprintf(name, sizeof name, "input%d.cmd", channel % 100);
  return folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + name;
}

// ------------------------------------------------------ the panes' last logs

std::string TIOWin::ChannelFilePath() const {
  char file[MAX_PATH] = "";
  if (!channel || !Nc.GetChannelProp) return std::string();
  unsigned got = Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_ID, QV_IDENTITY_FILE, file, sizeof file - 1);
  // Ends the text whatever count comes back: a count of 260 or more is held to index 259, the last
  // byte of the buffer.
  file[got < sizeof file ? got : sizeof file - 1] = 0;
  return file;
}

std::string TIOWin::IdentityText() const {
  unsigned size = 0;
  char* identity = channel ? GetChannelIdentity(&size) : nullptr;
  std::string text(identity ? identity : "", identity ? size : 0);
  free(identity);
  // The channel store may count the identifier's NUL.
  size_t end = text.find('\0');
  // "AB" stored with a counted NUL arrives with size 3 and is cut back to 2. Otherwise
  // ReloadLastLogs would compare it with the recorded text and find a difference where there is
  // none.
  if (end != std::string::npos) text.resize(end);
  return text;
}

void TIOWin::ReloadLastLogs() {
  ChannelPlacement placement;
  placement.Load(number);
  // The logs under this number are another channel's when its desktop
  // record names another identifier: this channel starts with empty panes.
  bool others = false;
  const char* recorded = nullptr;
  // No record leaves others false, so the logs are still loaded. The recorded identifier is
  // compared before the record is deleted and is not used afterwards.
  if (BYTE* record = GetChannelDesktopRecord((unsigned)number, &recorded, nullptr, nullptr)) {
    others = IdentityText() != recorded;
    delete[] record;
  }
  std::string file = ChannelFilePath();
  // One row for each pane: asks says whether its log should be reloaded, last fetches the stored
  // path, and kind is the ending MakeLastLogPath puts in the file name.
  struct Pane {
    TViewWin* pane;
    LONG asks;
    unsigned (*last)(unsigned, char*);
    const char* kind;
  } panes[] = {{output, placement.values0[0], GetLastOutputLog, "output"},
               {input, placement.values0[2], GetLastInputLog, "input"}};
  for (const Pane& p : panes) {
    if (!p.pane) continue;
    char last[MAX_PATH] = "";
    if (others || !p.asks || !p.last((unsigned)number, last) || !last[0]) {
      p.pane->ResetScroll();
      continue;
    }
    // The log named after the channel file, in the last log's folder, is tried first, and the
    // stored path is the fallback. The fallback is not checked for existence; LoadFile's error
    // reports a failure.
    std::string path = file.empty() ? std::string(last) : MakeLastLogPath(file.c_str(), last, p.kind);
    if (!FileThere(path)) path = last;
    int error = p.pane->LoadFile(path.c_str());
    if (error) {
      // The operator sees the window whole behind the report.
      ShowInputPane();
      host.ReportError(error, path.c_str());
    }
    p.pane->Command(4099, 0);
  }
}

// ------------------------------------------------------ the desktop record

int TIOWin::SaveDesktopRecord() {
  // The identifier is stored with the size as delivered, without the cut IdentityText makes. The
  // buffer belongs to this method and is freed only after the record has been stored; without a
  // channel the identifier is null and its size 0.
  unsigned size = 0;
  char* identity = channel ? GetChannelIdentity(&size) : nullptr;
  char name[300] = "";
  if (!GetChannelName(name)) name[0] = 0;
  std::string file = ChannelFilePath();
  int result = StoreChannelDesktopRecord((unsigned)number, name, comm.GetCommFlags(), TargetType(), file.c_str(),
                                         identity, size);
  free(identity);
  return result;
}
