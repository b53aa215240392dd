// The logs of one channel.
#include "channellogs.h"

#include <windows.h>

#include <share.h>

#include "atcmds.h"
#include "chanlogs.h"
#include "pxtrace.h"

// Keeps the four log files of one channel. WriteLine sends a line to the output, daily and script
// logs; sent commands reach the input log through WriteInput. A log counts as open while its FILE
// pointer is set, and a name may outlive its file, which is how Reopen finds what Close closed. A
// failed output write goes through the host to the operator and may be retried, while a failed
// daily or script write closes that log and is reported. This flag is shared by all channels.
int TChannelLogs::asking = 0;

namespace {

enum { TraceErrors = PXTRACE_QV | PXTRACE_ERRORS, TraceInfo = PXTRACE_QV | PXTRACE_DETAILED };

// Others may read a log while it is written, but not write it.
FILE* OpenShared(const std::string& path, const char* mode) {
  // An empty path yields null, so the log simply stays closed.
  return path.empty() ? nullptr : _fsopen(path.c_str(), mode, _SH_DENYWR);
}

FILE* OpenAppend(const std::string& path) { return OpenShared(path, "ab"); }

// Takes the pointer by reference and nulls it, because the null pointer is what marks the log as
// closed and keeps it from being closed twice.
void CloseFile(FILE*& file) {
  if (file) fclose(file);
  file = nullptr;
}


}  // namespace

TChannelLogs::TChannelLogs(TChannelLogHost& host, int number) : host(host), number(number) {}

TChannelLogs::~TChannelLogs() { Close(All); }

std::string TChannelLogs::Folder() { return folder.empty() ? host.FrameLogFolder() : folder; }

// ------------------------------------------------------------ output log

int TChannelLogs::OpenOutput(const char* path) {
  CloseFile(output);
  outputName = path ? path : "";
  output = OpenAppend(outputName);
  return output != nullptr;
}

int TChannelLogs::CreateOutput(const char* path, bool append) {
  CloseFile(output);
  if (!path) path = "";
  output = OpenShared(path, append ? "ab" : "wb");
  if (!output && append) output = OpenShared(path, "wb");
  if (!output) {
    // Unlike OpenOutput, a failure forgets the name, so Reopen has nothing to open; the last name
    // is changed only on success.
    outputName.clear();
    return 0;
  }
  outputName = path;
  lastOutputName = path;
  return 1;
}

void TChannelLogs::CloseOutput() {
  CloseFile(output);
  outputName.clear();
}

int TChannelLogs::IsOutput(const char* path) const {
  return output && path && lstrcmpiA(outputName.c_str(), path) == 0;
}

void TChannelLogs::FlushOutput() {
  if (output && fflush(output)) AskWriteError();
}

int TChannelLogs::AskWriteError() {
  // If one channel's question is still open when another channel's write fails, the second gets 2
  // at once and gives up its log.
  if (asking) return 2;
  asking = 1;
  int answer = host.AskOutputLogRetry(outputName);
  asking = 0;
  return answer;
}

void TChannelLogs::OutputWriteFailed(const std::string& text) {
  host.OutputLogFailed();
  int answer = AskWriteError();
  bool written = false;
  while (answer == 4) {
    // The file is opened again: a disk put back or given room takes the line.
    CloseFile(output);
    output = OpenAppend(outputName);
    if (output && WriteLogText(output, text)) {
      written = true;
      host.OutputLogRetried();
      break;
    }
    // When the file cannot even be opened again, the loop gives up without another question; only
    // a failed write asks again.
    if (!output) break;
    answer = AskWriteError();
  }
  if (!written) {
    // outputName is kept, so the trace can show it and Reopen can try the log later.
    CloseFile(output);
    TPxTrace::instance().Log(TraceErrors, "#%d: output log '%s' closed", number, outputName.c_str());
  }
}

// ------------------------------------------------------------- daily log

int TChannelLogs::OpenToday() {
  SYSTEMTIME now;
  if (clock)
    clock(&now);
  else
    GetLocalTime(&now);
  // Month 3, day 5 adds 305 to the year times 10000, so each calendar day has its own number.
  const int today = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  if (dailyDate == today && daily) return 1;
  dailyDate = today;
  std::string path = host.DailyLogFolder();
  if (!path.empty() && path[path.size() - 1] != '\\') path += '\\';
  path += DailyLogFileName(now.wYear, now.wMonth, now.wDay, number, host.DailyLogTitle().c_str());
  // A new date that gives the same file name keeps the open file.
  if (daily && lstrcmpiA(dailyName.c_str(), path.c_str()) == 0) return 1;
  if (daily) {
    TPxTrace::instance().Log(TraceInfo, "OpenDailyLog, szDailyLogFileName = %s", dailyName.c_str());
    TPxTrace::instance().Log(TraceInfo, "OpenDailyLog, szFile = %s", path.c_str());
    TPxTrace::instance().Log(TraceInfo, "CloseDailyLog");
  }
  CloseDaily();
  daily = fopen(path.c_str(), "ab");
  if (!daily) {
    DWORD error = GetLastError();
    // 5 is reported when the system has left no error code.
    host.ReportLogError(error ? (int)error : 5, path);
    TPxTrace::instance().Log(TraceInfo, "Could not create/append daily log file %s", path.c_str());
    return 0;
  }
  dailyName = path;
  // Lets WriteLine switch files at a date change; CloseDaily clears it, so a log opened by
  // OpenDaily stays on its given name.
  dailyDated = true;
  return 1;
}

int TChannelLogs::OpenDaily(const char* path) {
  CloseDaily();
  dailyName = path ? path : "";
  daily = OpenAppend(dailyName);
  if (!daily) dailyName.clear();
  return daily != nullptr;
}

int TChannelLogs::CloseDaily() {
  if (!daily) return 1;
  fflush(daily);
  int result = fclose(daily) == 0 ? 1 : 0;
  // The stream is unusable after fclose even when that failed, so the pointer goes in either case.
  daily = nullptr;
  dailyName.clear();
  dailyDated = false;
  return result;
}

// ------------------------------------------------------------ script log

int TChannelLogs::OpenScript(const char* path, bool append) {
  CloseFile(script);
  scriptName = path ? path : "";
  script = append ? OpenAppend(scriptName) : OpenShared(scriptName, "wb");
  return script != nullptr;
}

void TChannelLogs::CloseScript() { CloseFile(script); }

void TChannelLogs::HandScriptTo(TChannelLogs& other) {
  // Handing over to itself would close the very file that is to be kept.
  if (&other == this) return;
  CloseFile(other.script);
  if (script) fflush(script);
  other.script = script;
  other.scriptName = scriptName;
  // The other channel now owns the file; dropping it here keeps it from being closed twice. With
  // no script log here, the other ends up with none.
  script = nullptr;
  scriptName.clear();
}

// ------------------------------------------------------------- input log

int TChannelLogs::OpenInput(const char* path, bool append) {
  CloseFile(input);
  inputName = path ? path : "";
  input = OpenShared(inputName, append ? "ab" : "wb");
  if (!input) inputName.clear();
  return input != nullptr;
}

void TChannelLogs::CloseInput() {
  CloseFile(input);
  inputName.clear();
}

void TChannelLogs::WriteInput(const char* text) {
  if (input) WriteLogText(input, MakeLogLine(text, -1, false));
}

// ----------------------------------------------------------------- lines

void TChannelLogs::WriteLine(const char* line, const std::string& prefix, int node, bool stamp) {
  if (!line) line = "";
  std::string text;
  // The prefix line carries the node prefix but no time stamp, and goes out in one write with the
  // line itself.
  if (!prefix.empty()) text = MakeLogLine(prefix.c_str(), node, false);
  text += MakeLogLine(line, node, stamp);

  // The script's own @L and @C lines stay out of the log they open and close.
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  bool scriptControl = p[0] == '@' && (p[1] == 'L' || p[1] == 'l' || p[1] == 'C' || p[1] == 'c');
  // The control test applies to the output log only. On failure the same text is handed on, so a
  // retry can still write this line.
  if (output && !scriptControl && !WriteLogText(output, text)) OutputWriteFailed(text);
  // Checked before the write, so the first line of a new day lands in the new file. A failed
  // switch leaves daily null, hence the second test below.
  if (daily && dailyDated) OpenToday();
  if (daily && !WriteLogText(daily, text)) {
    // Copied first, since CloseDaily clears the name that the report needs.
    std::string name = dailyName;
    CloseDaily();
    host.ReportLogError(51, name);
    TPxTrace::instance().Log(TraceErrors, "Could not write to daily log file %s. Log file closed.", name.c_str());
  }
  if (script && !WriteLogText(script, text)) {
    std::string name = scriptName;
    CloseFile(script);
    scriptName.clear();
    host.ReportLogError(51, name);
    TPxTrace::instance().Log(TraceErrors, "Could not write to log file %s. Log file closed.", name.c_str());
  }
}

void TChannelLogs::Reopen(unsigned logs) {
  // CloseOutput and CloseInput clear the names, so logs closed that way stay closed. Appending
  // keeps what was written before the close.
  if ((logs & Output) && !output && !outputName.empty()) output = OpenAppend(outputName);
  if ((logs & Input) && !input && !inputName.empty()) input = OpenAppend(inputName);
}

void TChannelLogs::Close(unsigned logs) {
  // Closes only the file, not through CloseOutput, which would lose the name Reopen needs.
  if (logs & Output) CloseFile(output);
  if (logs & Input) CloseFile(input);
  if (logs & Script) CloseFile(script);
  if (logs & Daily) CloseDaily();
}
