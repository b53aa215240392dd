/*
 * Collects log entries from many threads in a fixed buffer and lets one thread format and deliver
 * them. LogMessage stores the raw entry under a lock; logWindow::Tick takes the whole batch, turns
 * entries into lines and sends them to the file, the view or both. That keeps file and window work
 * out of the threads that log. LogLevels is checked when an entry is stored and again when it is
 * delivered.
 */
#include "logadm.h"

#include <cstring>

std::atomic<uint16_t> LogLevels{1u << AlwaysMsg};

namespace {

CRITICAL_SECTION* LogSection() {
  static CRITICAL_SECTION section;
  // A static local is initialised once, on first use, so code that logs early still finds a
  // working section.
  static bool made = (InitializeCriticalSection(&section), true);
  (void)made;
  return &section;
}

LogEntry g_entries[kLogEntries];
int g_count = 0;

bool LevelEnabled(uint8_t level) { return level < 16 && (LogLevels.load() & (1u << level)); }

void Cut(AnsiString& text, size_t most) {
  if (text.size() > most) text.resize(most);
}

// The modification time of a file, or zero when it is missing.
ULONGLONG WriteTime(const AnsiString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

void LogMessage(uint8_t level, const AnsiString& text, int32_t value) {
  if (!LevelEnabled(level)) return;
  TDateTime now = Now();
  EnterCriticalSection(LogSection());
  LogEntry& entry = g_entries[g_count];
  entry.time = now;
  entry.level = level;
  entry.value = value;
  // At most 250 characters are copied, which leaves the last byte of text for the terminator.
  size_t length = text.size() < (size_t)kLogTextMax ? text.size() : (size_t)kLogTextMax;
  memcpy(entry.text, text.data(), length);
  entry.text[length] = 0;
  // The count runs from 0 to 9999 and then starts again at 0, so a take after the wrap gets only
  // the entries written since.
  g_count = (g_count + 1) % kLogEntries;
  LeaveCriticalSection(LogSection());
}

void LogSystemError(int32_t tag) {
  // Read first, before another call can replace the thread's error code; it is put back at the end
  // so the caller can still read it.
  DWORD code = GetLastError();
  if (code == 0 || code == ERROR_GEN_FAILURE || code == ERROR_IO_PENDING || code == 1447) return;
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  AnsiString message = text;
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n')) message.pop_back();
  Cut(message, 80);
  LogMessage(AlwaysMsg, "System error - " + IntToStr(tag) + " " + message, (int32_t)code);
  SetLastError(code);
}

int TakeLogEntries(std::vector<LogEntry>& entries) {
  EnterCriticalSection(LogSection());
  int count = g_count;
  entries.assign(g_entries, g_entries + count);
  g_count = 0;
  LeaveCriticalSection(LogSection());
  return count;
}

AnsiString LogLine(const LogEntry& entry) {
  int hour, minute, second, ms;
  DecodeTime(entry.time, hour, minute, second, ms);
  char part[32];
  snprintf(part, sizeof part, "%d:%02d:%02d", hour, minute, second);
  AnsiString line = part;
  if (entry.level == AlwaysMsg) {
    line += "   ";
  } else {
    snprintf(part, sizeof part, ",%03d-", ms);
    line += part;
  }
  // A line looks like "9:05:07,042-text Par: 1F", or "9:05:07   text31" at level 13. The text is
  // cut before the value is added, so when it fills all 120 characters the value falls away.
  Cut(line, kLogLineMax);
  line += entry.text;
  Cut(line, kLogLineMax);
  if (entry.level == AlwaysMsg)
    snprintf(part, sizeof part, "%d", (int)entry.value);
  else
    snprintf(part, sizeof part, " Par: %02X", (unsigned)entry.value);
  line += part;
  Cut(line, kLogLineMax);
  return line;
}

AnsiString OlderLogFile(const AnsiString& dir) {
  ULONGLONG one = WriteTime(dir + "log1.txt");
  ULONGLONG two = WriteTime(dir + "log2.txt");
  return dir + (two < one ? "log2.txt" : "log1.txt");
}

logWindow::logWindow(const AnsiString& dir, LogView* view) : dir_(dir), view_(view) {
  OpenFile(OlderLogFile(dir));
  LogLevels.store(1u << AlwaysMsg);
}

logWindow::~logWindow() {
  // The thread must stop before the file it writes to is closed.
  Terminate();
  if (file_) fclose(file_);
}

void logWindow::OpenFile(const AnsiString& path) {
  if (file_) fclose(file_);
  path_ = path;
  // A log file that cannot be made leaves the lines in the window alone.
  file_ = fopen(path.c_str(), "wb");
  file_lines_ = 0;
  if (view_) view_->SetLogFileName(path);
}

void logWindow::WriteFileLine(const AnsiString& line) {
  if (!file_) return;
  fwrite(line.data(), 1, line.size(), file_);
  fwrite("\r\n", 1, 2, file_);
  fflush(file_);
}

void logWindow::Tick() {
  bool visible = view_ && view_->Visible();
  bool to_file = FileLogging.load();
  // With no taker the entries stay in the buffer, ready for when the window opens or file logging
  // starts.
  if (!to_file && !visible) return;
  int count = TakeLogEntries(taken_);
  // 9999 is the highest count the buffer can report, hence the last warning just below the wrap.
  if (count > 9998)
    WriteFileLine("WARNING Log entries out of space");
  else if (count > 9949)
    WriteFileLine("WARNING Log entries nearly out of space");
  for (const LogEntry& entry : taken_) {
    if (!LevelEnabled(entry.level)) continue;
    AnsiString line = LogLine(entry);
    if (to_file) {
      WriteFileLine(line);
      // After 100000 lines the other file is truncated and used, so the log stays within two
      // files.
      if (++file_lines_ >= kLogFileLines)
        OpenFile(dir_ + (path_ == dir_ + "log1.txt" ? "log2.txt" : "log1.txt"));
    }
    if (visible) {
      // At 201 lines one is removed for each one added; the first line stays and the second goes.
      if (window_lines_ >= 201)
        view_->DeleteSecondLine();
      else
        ++window_lines_;
      view_->AppendLine(line);
    }
  }
}

bool logWindow::Start() {
  return thread_.Start(THREAD_PRIORITY_LOWEST, 1500, 100, [] { LogMessage(SystemMsg, "Starting logwindow thread", 0); },
                       [this] { Tick(); });
}

void logWindow::Terminate() { thread_.Terminate(); }
