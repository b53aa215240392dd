// The channel window's logs as the operator opens and closes them, the
// panes' last logs reloaded when the window opens, and the channel's
// desktop record written when it closes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "apprec.h"
#include "chandesk.h"
#include "filedlg.h"
#include "iowin.h"
#include "msgdlg.h"
#include "prefs.h"
#include "pxtrace.h"

namespace {

// The answers of "LOGEXISTSDLG".
enum { LogAppend = 549, LogOverwrite = 548 };
// How an output log file is opened.
enum { OpenAppending, OpenOverwriting, OpenAsking };

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// ------------------------------------------------------------ log names

std::string TIOWin::GetLogName(const char* file, const char* kind) {
  std::string name = file ? file : "";
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + "_" + (kind ? kind : "") + ".log";
}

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
  return ShowMsgDlg("DELBUTDLG", owner ? owner : hWnd, 0, caption, IDYES, "%s", text);
}

void TIOWin::LogRefused(const char* format, const char* path) {
  if (host.IsFrameVisible()) ShowMsgDlg("COMMERRDLG", host.FrameWindow(), 0, "Tellarc - Error", 1, format, path);
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_ERRORS, format, path);
}

int TIOWin::OpenOutputLogFile(const char* path, int how) {
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  host.ExpandFilePath(FT_LOG, full, sizeof full);
  if (!full[0]) return 0;
  if (engine.transmit.IsTransmittingFile(full)) {
    LogRefused("Log file '%s' is being transmitted", full);
    return 0;
  }
  if (host.IsFileUsedByOtherChannel(full)) {
    LogRefused("Log file '%s' is already in use by another channel", full);
    return 0;
  }
  bool append = how != OpenOverwriting;
  if (how == OpenAsking && FileThere(full)) {
    int answer = ShowMsgDlg("LOGEXISTSDLG", host.FrameWindow(), 0, "Tellarc", 1, "Log file '%s' already exists", full);
    if (answer == LogOverwrite)
      append = false;
    else if (answer != LogAppend)
      return 0;
  }
  if (!logs.CreateOutput(full, append)) {
    host.ReportError(52, full);
    host.ShowOutputLog("");
    return 0;
  }
  host.ShowOutputLog(full);
  SetLastOutputLog((unsigned)number, full);
  host.Messages().OutputLogOpened(full, logs.OutputPosition());
  host.RememberLogName(full);
  host.RefreshCommandStates();
  return 1;
}

void TIOWin::CloseOutputLog() {
  logs.CloseOutput();
  host.ShowOutputLog("");
  host.RefreshCommandStates();
}

int TIOWin::SetOutputLog(int mode, const char* path) {
  if (mode == 0) {
    CloseOutputLog();
    return 1;
  }
  if (mode == 2) {
    if (logs.HasOutput()) {
      CloseOutputLog();
      return 1;
    }
    std::string last = logs.LastOutputName();
    char stored[MAX_PATH] = "";
    if (last.empty() && GetLastOutputLog((unsigned)number, stored)) last = stored;
    // AutoLogMethod: 0 append, 1 overwrite.
    if (!last.empty())
      return OpenOutputLogFile(last.c_str(), GetPreferenceLogMode() == 1 ? OpenOverwriting : OpenAppending);
    mode = 3;
  }
  if (mode == 3 && logs.HasOutput()) {
    if (AskLogQuestion("Do you want to close the output log?", "Tellarc - Close Output Log") != IDYES) return 0;
    CloseOutputLog();
    return 1;
  }
  if (mode != 3 && mode != 4) return 0;
  char name[MAX_PATH] = "";
  if (path) {
    lstrcpynA(name, path, sizeof name);
  } else {
    std::string last = logs.LastOutputName();
    if (last.empty() && GetLastOutputLog((unsigned)number, name)) last = name;
    if (last.empty() || mode == 4) {
      char folder[MAX_PATH] = "";
      host.DefaultDirectory(FT_LOG, folder);
      size_t length = strlen(folder);
      snprintf(name, sizeof name, "%s%soutput%d.log", folder, length && folder[length - 1] != '\\' ? "\\" : "",
               number % 100);
    } else {
      lstrcpynA(name, last.c_str(), sizeof name);
    }
    char caption[400];
    snprintf(caption, sizeof caption, "Tellarc - Log %s %s", "output", title);
    // The window asks itself about an existing file (append or overwrite).
    if (!ShowFileDialog(0, caption, name, FT_LOG, FileDialogNoOverwritePrompt, nullptr)) return 0;
  }
  return OpenOutputLogFile(name, OpenAsking);
}

// ------------------------------------------------------------- input log

void TIOWin::CloseLogFile() { logs.CloseInput(); }

int TIOWin::ToggleInputLog(const char* path) {
  if (logs.HasInput()) {
    if (AskLogQuestion("Do you want to close the input log?", "Tellarc - Close Input Log") != IDYES) return 0;
    CloseLogFile();
  } else {
    char name[MAX_PATH] = "";
    int chosen = 1;
    if (path) {
      lstrcpynA(name, path, sizeof name);
    } else {
      char folder[MAX_PATH] = "";
      host.DefaultDirectory(FT_LOG, folder);
      size_t length = strlen(folder);
      snprintf(name, sizeof name, "%s%sinput%d.cmd", folder, length && folder[length - 1] != '\\' ? "\\" : "",
               number % 100);
      char caption[400];
      if (title[0])
        snprintf(caption, sizeof caption, "Tellarc - Log %s %s", "input", title);
      else
        snprintf(caption, sizeof caption, "Tellarc - Log %s #%d", "input", number);
      chosen = ShowFileDialog(0, caption, name, FT_LOG, FileDialogNoOverwritePrompt, nullptr);
    }
    if (chosen) {
      host.ExpandFilePath(FT_LOG, name, sizeof name);
      if (logs.OpenInput(name))
        SetLastInputLog((unsigned)number, name);
      else
        host.ReportError(52, name);
    }
  }
  host.ShowOutputLog(logs.HasOutput() ? logs.OutputName().c_str() : "");
  host.RefreshCommandStates();
  return 1;
}

// ------------------------------------------------------ the panes' last logs

std::string TIOWin::ChannelFilePath() const {
  char file[MAX_PATH] = "";
  if (!channel || !Nc.GetChannelProp) return std::string();
  unsigned got = Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_ID, QV_IDENTITY_FILE, file, sizeof file - 1);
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
  if (BYTE* record = GetChannelDesktopRecord((unsigned)number, &recorded, nullptr, nullptr)) {
    others = IdentityText() != recorded;
    delete[] record;
  }
  std::string file = ChannelFilePath();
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
    std::string path = file.empty() ? std::string(last) : MakeLastLogPath(file.c_str(), last, p.kind);
    if (!FileThere(path)) path = last;
    int error = p.pane->LoadFile(path.c_str());
    if (error) host.ReportError(error, path.c_str());
    p.pane->Command(4099, 0);
  }
}

// ------------------------------------------------------ the desktop record

int TIOWin::SaveDesktopRecord() {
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
