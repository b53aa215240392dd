// The channel window's side of its logs: the line path to the output pane
// and the logs, the saved pane logs, and the echo printing's end.
#include <stdarg.h>
#include <string.h>

#include "apprec.h"
#include "channelhost.h"
#include "echoprinter.h"
#include "iowin.h"
#include "printjob.h"
#include "pxtrace.h"

namespace {

void Trace(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_QV | level, format, args);
  va_end(args);
}

}  // namespace

// ------------------------------------------------------------ echo printing

void FreePrintGlobals() {
  StartEchoPrint(0, 0, nullptr, PrintOptions());
  std::vector<std::string>().swap(EchoPendingLines);
}

int TIOWin::SetEchoPrint(int mode, const char* printer, const PrintOptions& settings) {
  const int on = StartEchoPrint(mode, number, printer, settings);
  // The opening CR found the printer off-line: the transmission pauses and
  // the operator is told. A port that did not open fails at the first line.
  if (on && mode == 2 && EchoJob->PortOpen() && EchoJob->GetErrorId() == TPrintJob::ErrOffline) {
    engine.transmit.Dialog().UpdateTransmitDlg(7, 0, nullptr);
    Host().EchoPrinter().ReportPrintError();
  }
  return on;
}

// ----------------------------------------------------------- the line path

void TIOWin::ShowInPane(const char* line, unsigned flags, int complete) {
  if (!output) return;
  DWORD attributes = 0;
  if (flags & 0x80) attributes |= 8;
  if (flags & 0x100) attributes |= 16;
  if (flags & 0x200) attributes |= 0x20;
  // The pane keeps its line limit and the reply document; a partial line
  // shown earlier is replaced as it grows.
  output->PutLine(line, flags & 0x0f, complete, 0, attributes);
}

void TIOWin::BeginShownLines() {
  if (output) output->BeginLines();
}

void TIOWin::EndShownLines() {
  if (output) output->EndLines();
}


// ------------------------------------------------- logs loaded elsewhere

int TIOWin::ReleaseLogFile(const char* path) {
  unsigned closing = 0;
  if (path && logs.IsOutput(path)) closing |= TChannelLogs::Output;
  if (path && logs.HasInput() && lstrcmpiA(logs.InputName().c_str(), path) == 0) closing |= TChannelLogs::Input;
  if (!closing) return 0;
  logs.Close(closing);
  releasedLogs |= closing;
  return 1;
}

void TIOWin::ReopenLogs() {
  logs.Reopen(releasedLogs);
  releasedLogs = 0;
}

// ------------------------------------------------------------ saved state

int TIOWin::SaveState(int closing) {
  // The frame's log folder, else the folder of the last pane log.
  std::string directory = Logs().Folder();
  if (directory.empty()) {
    char last[MAX_PATH] = "";
    if (GetLastOutputLog((unsigned)number, last) || GetLastInputLog((unsigned)number, last)) {
      directory = last;
      size_t slash = directory.find_last_of("\\/");
      directory.resize(slash == std::string::npos ? 0 : slash);
    }
  }
  char name[300] = "";
  if (!GetChannelName(name) || !*name) wsprintfA(name, "#%d", number);
  std::string safe = SafePathPart(name);
  if (!directory.empty() && directory[directory.size() - 1] != '\\') directory += '\\';
  if (!directory.empty()) {
    if (records.logging.saveOutput && output) {
      std::string path = directory + safe + "_output.log";
      if (output->SaveFile(path.c_str(), 0, 0))
        Trace(PXTRACE_ERRORS, "Cannot write output log file '%s'", path.c_str());
      else
        SetLastOutputLog((unsigned)number, path.c_str());
    }
    if (records.logging.saveInput && input) {
      std::string path = directory + safe + "_input.log";
      if (input->SaveFile(path.c_str(), 0, 0))
        Trace(PXTRACE_ERRORS, "Cannot write input log file '%s'", path.c_str());
      else
        SetLastInputLog((unsigned)number, path.c_str());
    }
  }
  if (closing) {
    logs.Close(TChannelLogs::Output | TChannelLogs::Input | TChannelLogs::Daily);
    SavePlacement();
  }
  records.extra.rawData = 0;
  int result = 1;
  if (channel) records.Save(channel);
  if (closing) {
    if (channel && Nc.DeselectChannel) result = Nc.DeselectChannel(channel);
    channel = nullptr;
  }
  return result;
}

// ------------------------------------------------- the diverted printouts

