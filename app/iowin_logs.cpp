// The channel window's logs: the line path to the output pane and the
// output, daily, script and job logs, write errors, saved pane logs, and
// the daily log's closing.
#include <stdarg.h>
#include <string.h>

#include "iowin.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "quiskwin.h"

// Takes each line of a channel to the output pane and to whichever of the output, daily and script
// logs are open, and opens, closes and saves those files. WriteLine is the centre: it filters,
// shows, builds one log text and writes it to each log in turn. A failed output log write can be
// retried through AskLogWriteError, while a failed daily or script log is closed and reported to
// the frame. A null file pointer means that log is off. An adapter at the end gives the diverted
// printouts access to the window.
UINT (*TIOWin::DriveTypeOf)(const char* root) = nullptr;
// Static, so one write-error question at a time is shared by all channel windows.
int TIOWin::logDialogOpen = 0;

namespace {

void Trace(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_QV | level, format, args);
  va_end(args);
}


// Appends in binary mode, so existing content is kept and line ends are written just as given. An
// empty path gives null, like a failed open.
FILE* OpenAppend(const std::string& path) { return path.empty() ? nullptr : fopen(path.c_str(), "ab"); }

}  // namespace

// The window's own directory wins over the frame's. Without either the result is empty, and
// SaveState then writes no pane logs.
std::string TIOWin::LogDirectory() {
  if (!logDirectory.empty()) return logDirectory;
  char path[MAX_PATH] = "";
  if (frame) frame->GetLogDirPath(path);
  return path;
}

// ----------------------------------------------------------- the line path

void TIOWin::ShowInPane(const char* line, unsigned flags, int complete) {
  if (!output) return;
  DWORD attributes = 0;
  // The flag bits are moved to the pane's own attribute bits, while the low four bits carry the
  // line type. Flags 0x181 give type 1 and attributes 8 + 16 = 24.
  if (flags & 0x80) attributes |= 8;
  if (flags & 0x100) attributes |= 16;
  if (flags & 0x200) attributes |= 0x20;
  // The pane keeps its line limit and the reply document; a partial line
  // shown earlier is replaced as it grows.
  output->PutLine(line, flags & 0x0f, complete, 0, attributes);
  partialShown = complete ? 0 : 1;
}

// Returns 0 only when the header filter drops the line. An incomplete line goes to the pane but
// not to the logs, which get the line once it is complete.
int TIOWin::WriteLine(const char* line, unsigned flags, int complete, int local) {
  if (!line) line = "";
  prefixLine.clear();
  // A pending partial line is saved for the logs ahead of this one. Its leading blanks are
  // removed, and a blank one is discarded.
  if ((flags & 0x20) && partialLength) {
    const char* p = partial;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) prefixLine = std::string(p) + "\n";
    partialLength = 0;
    partial[0] = 0;
  }
  unsigned type = flags & 0x0f;
  bool drop = false;
  if (complete && type == 1) {
    // The name is taken from the header before the filter can drop it, so the title follows hidden
    // headers too.
    if (appearance.titleSource == 3) UpdateNameFromHeader(line);
    drop = appearance.filterHeaders != 0;
  }
  if (!complete && appearance.filterHeaders) {
    // A growing line is judged by its first characters, so a header can be held back before it is
    // complete.
    const char* p = line;
    while (*p == ' ') ++p;
    drop = !strncmp(p, "WO ", 3) || !strncmp(p, "EX-", 3) || !strncmp(p, "SB-", 3);
  }
  if (drop) {
    // Its start may be on show already.
    if (partialShown && output) output->DropPartialLine();
    partialShown = 0;
    return 0;
  }
  // A positive hideCount keeps the line off the pane; logging below goes on.
  if (hideCount <= 0) ShowInPane(line, flags, complete);
  (void)local;
  if (!complete) return 1;
  RoadSeam("echo printing");
  if (!outputLog && !dailyLog && !scriptLog) return 1;
  int node = extra.nodePrefix ? GetNode() - 1 : -1;
  bool stamp = (flags & 0x40) != 0;
  std::string text;
  // The line end stored with the prefix is cut off before MakeLogLine, and the prefix gets no time
  // stamp of its own.
  if (!prefixLine.empty()) text = MakeLogLine(prefixLine.substr(0, prefixLine.size() - 1).c_str(), node, false);
  text += MakeLogLine(line, node, stamp);
  RoadSeam("scheduler job log");

  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  // Lines starting with @L or @C, in either case and after blanks, stay out of the output log; the
  // daily and script logs still get them.
  bool scriptControl = p[0] == '@' && (p[1] == 'L' || p[1] == 'l' || p[1] == 'C' || p[1] == 'c');
  if (outputLog && !scriptControl && !WriteLogText(outputLog, text)) {
    RaiseError("Log file write error", 0);
    int answer = AskLogWriteError();
    bool written = false;
    bool reopened = true;
    // 4 is the Retry answer. Each round reopens the file and writes the same text again, until it
    // succeeds, the file cannot be opened or another answer comes.
    while (answer == 4) {
      fclose(outputLog);
      outputLog = OpenAppend(outputLogName);
      reopened = outputLog != nullptr;
      if (outputLog && WriteLogText(outputLog, text)) {
        written = true;
        RoadSeam("transmit dialog event 18");
        break;
      }
      if (!outputLog) break;
      answer = AskLogWriteError();
    }
    // Giving up closes the log, so the next line does not raise the same question again.
    if (!written && outputLog) {
      fclose(outputLog);
      outputLog = nullptr;
    }
    (void)reopened;
    if (!written) Trace(PXTRACE_ERRORS, "#%d: output log '%s' closed", number, outputLogName.c_str());
  }
  if (dailyLog && !WriteLogText(dailyLog, text)) {
    // Copied first, because CloseDailyLog clears the name that the report still needs.
    std::string name = dailyLogName;
    CloseDailyLog();
    if (frame) frame->ReportError(51, name.c_str());
    Trace(PXTRACE_ERRORS, "Could not write to daily log file %s. Log file closed.", name.c_str());
  }
  if (scriptLog && !WriteLogText(scriptLog, text)) {
    std::string name = scriptLogName;
    fclose(scriptLog);
    scriptLog = nullptr;
    scriptLogName.clear();
    if (frame) frame->ReportError(51, name.c_str());
    Trace(PXTRACE_ERRORS, "Could not write to log file %s. Log file closed.", name.c_str());
  }
  RoadSeam("automation clients: line");
  return 1;
}

void TIOWin::ShowMessage(const char* text, unsigned flags) { WriteLine(text, flags, 1, 1); }

// ------------------------------------------------------------ write errors

int TIOWin::AskLogWriteError() {
  // Without a visible frame, or with the question already open, the answer is 2, which WriteLine
  // treats as giving up.
  if (logDialogOpen || !frame || !frame->Handle() || !::IsWindowVisible(frame->Handle())) return 2;
  logDialogOpen = 1;
  RoadSeam("focus hold");
  RoadSeam("transmit dialog event 8");
  bool removable = false;
  // Only a path with a drive letter is examined: "A:\x.log" gives the root "A:\". Others count as
  // not removable.
  if (outputLogName.size() >= 2 && outputLogName[1] == ':') {
    char root[4] = {outputLogName[0], ':', '\\', 0};
    // A set DriveTypeOf replaces the system call.
    UINT kind = DriveTypeOf ? DriveTypeOf(root) : GetDriveTypeA(root);
    removable = kind == DRIVE_REMOVABLE;
  }
  int answer = ShowMsgDlg(removable ? "RETRYLOGDLG" : "COMMERRDLG", frame->Handle(), removable ? 3989 : 3990,
                          "Tellarc - Error", 1, "Cannot write log file to '%s'", outputLogName.c_str());
  RoadSeam("transmit dialog event 6");
  logDialogOpen = 0;
  return answer;
}

// ------------------------------------------------------------------ files

int TIOWin::OpenOutputLog(const char* path) {
  if (outputLog) fclose(outputLog);
  outputLogName = path ? path : "";
  outputLog = OpenAppend(outputLogName);
  return outputLog != nullptr;
}

int TIOWin::OpenDailyLog(const char* path) {
  CloseDailyLog();
  dailyLogName = path ? path : "";
  dailyLog = OpenAppend(dailyLogName);
  // Unlike the other logs, a failed open also clears the name.
  if (!dailyLog) dailyLogName.clear();
  return dailyLog != nullptr;
}

int TIOWin::OpenScriptLog(const char* path) {
  if (scriptLog) fclose(scriptLog);
  scriptLogName = path ? path : "";
  scriptLog = OpenAppend(scriptLogName);
  return scriptLog != nullptr;
}

int TIOWin::OpenInputLog(const char* path) {
  if (inputLog) fclose(inputLog);
  inputLog = path ? OpenAppend(path) : nullptr;
  return inputLog != nullptr;
}

int TIOWin::CloseDailyLog() {
  if (!dailyLog) return 1;
  fflush(dailyLog);
  int result = fclose(dailyLog) == 0 ? 1 : 0;
  // fclose ends the stream even when it reports an error, so the pointer is dropped in both cases.
  dailyLog = nullptr;
  dailyLogName.clear();
  return result;
}

void TIOWin::CloseLogs() {
  if (outputLog) fclose(outputLog);
  outputLog = nullptr;
  if (inputLog) fclose(inputLog);
  inputLog = nullptr;
  if (scriptLog) fclose(scriptLog);
  scriptLog = nullptr;
  CloseDailyLog();
}

int TIOWin::IsOutputLogFile(const char* path) const {
  // Compares the path text without regard to case; another spelling of the same file does not
  // match.
  return outputLog && path && lstrcmpiA(outputLogName.c_str(), path) == 0;
}

long TIOWin::GetOutputLogPosition() const { return outputLog ? ftell(outputLog) : 0; }

// ------------------------------------------------------------ saved state

int TIOWin::SaveState(int closing) {
  std::string directory = LogDirectory();
  char name[300] = "";
  // A channel without a name is saved under its number, for example "#12" for channel 12.
  if (!GetChannelName(name) || !*name) wsprintfA(name, "#%d", number);
  std::string safe = SafePathPart(name);
  if (!directory.empty() && directory[directory.size() - 1] != '\\') directory += '\\';
  if (!directory.empty()) {
    if (logging.saveOutput && output) {
      std::string path = directory + safe + "_output.log";
      // A nonzero result from SaveFile means failure.
      if (output->SaveFile(path.c_str(), 0, 0))
        Trace(PXTRACE_ERRORS, "Cannot write output log file '%s'", path.c_str());
      else
        RoadSeam("last output log");
    }
    if (logging.saveInput && input) {
      std::string path = directory + safe + "_input.log";
      if (input->SaveFile(path.c_str(), 0, 0))
        Trace(PXTRACE_ERRORS, "Cannot write input log file '%s'", path.c_str());
      else
        RoadSeam("last input log");
    }
  }
  if (closing) {
    // The script log is left open here; CloseLogs closes it as well.
    if (outputLog) fclose(outputLog);
    outputLog = nullptr;
    if (inputLog) fclose(inputLog);
    inputLog = nullptr;
    CloseDailyLog();
    RoadSeam("save placement");
  }
  extra.rawData = 0;
  RoadSeam("write channel records");
  if (closing) RoadSeam("deselect channel");
  return 1;
}

// ------------------------------------------------- the diverted printouts

class TRoadDivergingHost : public TDivergingChannel {
 public:
  // Keeps a plain pointer to the window, which must outlive this object.
  explicit TRoadDivergingHost(TIOWin* win) : win(win) {}
  std::string LogDirectory() override { return win->LogDirectory(); }
  int ChannelNumber() override { return win->Number(); }
  bool DisplayName(std::string& name) override {
    char text[300] = "";
    if (!win->GetChannelName(text)) return false;
    name = text;
    return true;
  }
  bool IsPrintoutHeader(const char* line) override;

 private:
  TIOWin* win;
};

bool TRoadDivergingHost::IsPrintoutHeader(const char* line) { return win->IsPrintoutHeaderLine(line); }

// The caller owns the result and hands it back to DeleteDivergingHost.
TDivergingChannel* TIOWin::NewDivergingHost(TIOWin* win) { return new TRoadDivergingHost(win); }
void TIOWin::DeleteDivergingHost(TDivergingChannel* host) { delete host; }

// Type 1 is the same header type that WriteLine filters.
int TIOWin::IsPrintoutHeaderLine(const char* line) { return LineTypeOf(line) == 1; }
