// The boot server log: every thread writes short lines through LogMessage
// into one buffer; the log thread moves them to "log1.txt" or "log2.txt"
// beside the program and to the log window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sysutils.h"
#include "tickthread.h"

// Levels: 0 to 12 are switched in the log properties dialog, 13 is always on.
enum {
  NcsLlcMsg = 0, SystemMsg = 1, LLCMsgTypes = 2, LLCLowMsg = 3, MsgDump = 4, LLCTimerMsg = 5,
  NcsMsg = 6, BootMsg = 7, NcsMsg2 = 8, LLCLowMsgR = 9, NcsSign = 10, NcsSignDtl = 11,
  Statisics = 12, AlwaysMsg = 13
};

const int kLogEntries = 10000;
const int kLogTextMax = 250;
const int kLogLineMax = 120;
const int kLogFileLines = 100000;

struct LogEntry {
  TDateTime time;
  uint8_t level;
  int32_t value;
  char text[kLogTextMax + 1];
};

// Bit n enables level n. Changed by the user-interface thread, read by all.
extern std::atomic<uint16_t> LogLevels;

// Adds an entry when the level is enabled; any thread.
void LogMessage(uint8_t level, const AnsiString& text, int32_t value);
// The calling thread's last system error with its text, at level 13; the
// codes that mean success or a pending operation are not logged.
void LogSystemError(int32_t tag);

// Takes every entry up to the count and sets the count to 0; answers the
// count as it was.
int TakeLogEntries(std::vector<LogEntry>& entries);
// The file line of one entry, at most 120 characters.
AnsiString LogLine(const LogEntry& entry);
// Of "log1.txt" and "log2.txt" in dir (ending in a backslash): the older,
// a missing file counting as oldest; "log1.txt" when log2 is not older.
AnsiString OlderLogFile(const AnsiString& dir);

// What the log thread needs of the log window. The window's control
// belongs to the user-interface thread: an implementation posts there.
class LogView {
 public:
  virtual ~LogView() {}
  virtual bool Visible() = 0;
  virtual void AppendLine(const AnsiString& line) = 0;
  virtual void DeleteSecondLine() = 0;
  virtual void SetLogFileName(const AnsiString& path) = 0;
};

// The log thread (unit logadm). Tick is one 100 ms step of the thread and
// what tests drive; Start runs the thread.
class logWindow {
 public:
  // Chooses and truncates the older log file in dir, tells the view its
  // path and enables level 13 alone. view may be null (no window).
  logWindow(const AnsiString& dir, LogView* view);
  ~logWindow();

  void Tick();
  // Lowest priority; "Starting logwindow thread", 1500 ms, then a tick
  // every 100 ms until Terminate.
  bool Start();
  void Terminate();

  std::atomic<bool> FileLogging{false};
  AnsiString FileName() const { return path_; }
  int FileLines() const { return file_lines_; }

 private:
  void OpenFile(const AnsiString& path);
  void WriteFileLine(const AnsiString& line);

  AnsiString dir_;
  AnsiString path_;
  LogView* view_;
  FILE* file_ = nullptr;
  int file_lines_ = 0;
  int window_lines_ = 0;
  std::vector<LogEntry> taken_;
  TickThread thread_;
};
