// The logs of one channel: the output log the operator or a script opens,
// the daily log, the script log of a running script and the input log of
// the commands sent; their files, names and the writing of lines.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>

// What the logs ask of their channel.
class TChannelLogHost {
 public:
  virtual ~TChannelLogHost() = default;
  // The frame's log folder, used while the channel names none of its own.
  virtual std::string FrameLogFolder() = 0;
  // The folder of the daily logs; empty: the current folder.
  virtual std::string DailyLogFolder() = 0;
  // The channel's title in the daily log's name; empty when it has none.
  virtual std::string DailyLogTitle() = 0;
  // A line did not reach the output log: the channel's error, raised
  // before the operator is asked.
  virtual void OutputLogFailed() = 0;
  // Asks the operator about the output log of that name that cannot be
  // written: 4 retry, anything else gives up; 2 when no one can be asked.
  virtual int AskOutputLogRetry(const std::string& name) = 0;
  // The line reached the output log on a retry.
  virtual void OutputLogRetried() = 0;
  // The frame's error report of a code with a file's name.
  virtual void ReportLogError(int code, const std::string& name) = 0;
};

class TChannelLogs {
 public:
  // Logs that Close closes.
  enum { Output = 1, Input = 2, Script = 4, Daily = 8, All = 15 };

  TChannelLogs(TChannelLogHost& host, int number);
  ~TChannelLogs();
  TChannelLogs(const TChannelLogs&) = delete;
  TChannelLogs& operator=(const TChannelLogs&) = delete;

  // The folder of the pane logs and diverted printouts: the one set here,
  // else the frame's.
  void SetFolder(const char* path) { folder = path ? path : ""; }
  std::string Folder();

  // The output log. Open appends (the name stays even when it fails);
  // Create, as the @L command does, writes a new file or appends, creating
  // it when it cannot be appended to, and remembers it as the last one.
  int OpenOutput(const char* path);
  int CreateOutput(const char* path, bool append);
  // Closes it and forgets its name.
  void CloseOutput();
  int HasOutput() const { return output != nullptr; }
  // Open under that name (either case).
  int IsOutput(const char* path) const;
  long OutputPosition() const { return output ? ftell(output) : 0; }
  const std::string& OutputName() const { return outputName; }
  const std::string& LastOutputName() const { return lastOutputName; }
  void SetLastOutputName(const std::string& path) { lastOutputName = path; }
  // Flushes it; a failure asks the operator.
  void FlushOutput();
  // The operator's answer to a write error of the output log; one question
  // at a time for all channels (2 while another is asked).
  int AskWriteError();

  // The daily log: today's, switched to a new file when the date changes
  // (the date of the logs' clock; a line written after midnight goes to the
  // new day's file); or one of a given name, which stays. 0 when it cannot
  // be opened (OpenToday reports it through the host).
  int OpenToday();
  int OpenDaily(const char* path);
  // 1 when none is open, else the close's result.
  int CloseDaily();
  int HasDaily() const { return daily != nullptr; }
  // The clock of the daily log's date; null: the local time.
  void SetClock(void (*local)(SYSTEMTIME* now)) { clock = local; }
  const std::string& DailyName() const { return dailyName; }

  // The script log, and its hand-over to the channel that takes over the
  // script.
  int OpenScript(const char* path, bool append = true);
  void CloseScript();
  int HasScript() const { return script != nullptr; }
  void HandScriptTo(TChannelLogs& other);

  // The input log of the commands sent.
  // Appends, or writes a new file; the name stays when it is closed.
  int OpenInput(const char* path, bool append = true);
  int HasInput() const { return input != nullptr; }
  const std::string& InputName() const { return inputName; }
  // Closes it and forgets its name.
  void CloseInput();
  void WriteInput(const char* text);

  // Whether a line would reach any of the output, daily and script logs.
  int Writing() const { return output || daily || script; }
  // Writes the log line (and the prefix line before it, when not empty) to
  // the output, daily and script logs; node < 0: no node prefix. A log
  // that cannot be written is closed (the output log after asking).
  void WriteLine(const char* line, const std::string& prefix, int node, bool stamp);

  // Closes the logs of those bits; the output and input logs keep their
  // names.
  void Close(unsigned logs);
  // The output and input logs of those bits that Close closed open again,
  // appending.
  void Reopen(unsigned logs);
  int HasInputName() const { return !inputName.empty(); }

 private:
  void OutputWriteFailed(const std::string& text);

  TChannelLogHost& host;
  int number;
  std::string folder;
  FILE* output = nullptr;
  std::string outputName;
  std::string lastOutputName;
  FILE* daily = nullptr;
  void (*clock)(SYSTEMTIME* now) = nullptr;
  std::string dailyName;
  int dailyDate = 0;
  // The open daily log is today's (not one of a given name).
  bool dailyDated = false;
  FILE* script = nullptr;
  std::string scriptName;
  FILE* input = nullptr;
  std::string inputName;
  static int asking;
};
