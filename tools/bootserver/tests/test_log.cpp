/*
 * Follows log entries from LogMessage through a shared buffer to the file and the window: a level
 * that is switched on lets an entry in, TakeLogEntries empties the buffer, LogLine formats, and
 * logWindow::Tick writes to one of two files and to the view. The buffer and LogLevels are global,
 * so the fixture empties the one and resets the other before each test. Constructing a logWindow
 * resets LogLevels as well, so a test that wants more levels must set them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logadm.h"
#include "pxtest_dir.h"

namespace {

// The log window as the log thread sees it.
class RecordingView : public LogView {
 public:
  bool Visible() override { return visible; }
  void AppendLine(const AnsiString& line) override { lines.push_back(line); }
  void DeleteSecondLine() override {
    ++deleted;
    if (lines.size() > 1) lines.erase(lines.begin() + 1);
  }
  void SetLogFileName(const AnsiString& path) override { names.push_back(path); }
  bool visible = false;
  int deleted = 0;
  std::vector<AnsiString> lines;
  std::vector<AnsiString> names;
};

class LogTest : public ::testing::Test {
 protected:
  // Only AlwaysMsg is on at the start. The folder ends in a backslash because logWindow puts the
  // file name straight behind it.
  void SetUp() override {
    dir = NewTestFolder("bootlog") + "\\";
    std::vector<LogEntry> drop;
    TakeLogEntries(drop);
    LogLevels = 1u << AlwaysMsg;
  }
  std::string dir;
};

LogEntry Entry(uint8_t level, const char* text, int32_t value, int h, int m, int s, int ms) {
  LogEntry entry = {};
  entry.time = EncodeDate(2026, 12, 25) + EncodeTime(h, m, s, ms);
  entry.level = level;
  entry.value = value;
  strncpy(entry.text, text, kLogTextMax);
  return entry;
}

// Bytes after the last CR LF are left out, so a line still being written does not count.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes = ReadFileBytes(path), line;
  size_t at = 0, end;
  while ((end = bytes.find("\r\n", at)) != std::string::npos) {
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// OPEN_ALWAYS makes an empty file when there is none. File times count steps of 100 ns, so five
// minutes are 5 * 60 * 10000000 = 3000000000 steps, subtracted from the joined 64-bit value so
// that a borrow passes between the halves.
void SetWriteTime(const std::string& path, int minutes_ago) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= (ULONGLONG)minutes_ago * 60 * 10000000ULL;
  FILETIME when = {t.LowPart, t.HighPart};
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
}

// Level 13 shows blanks in place of the milliseconds and the value in decimal directly behind the
// text. The other levels tried print the value in hex with at least two digits, so 5 gives 05 and
// -1 gives FFFFFFFF.
TEST(LogLine, LevelThirteenHasBlanksAndDecimalOthersMillisecondsAndHex) {
  struct Case {
    LogEntry entry;
    const char* line;
  } cases[] = {
      {Entry(13, "OD Activated for node: ", 17, 9, 5, 7, 42), "9:05:07   OD Activated for node: 17"},
      {Entry(11, "sign", 255, 14, 0, 3, 7), "14:00:03,007-sign Par: FF"},
      {Entry(2, "small", 5, 0, 0, 0, 0), "0:00:00,000-small Par: 05"},
      {Entry(2, "neg", -1, 0, 0, 0, 0), "0:00:00,000-neg Par: FFFFFFFF"},
      {Entry(13, "neg", -4, 23, 59, 59, 999), "23:59:59   neg-4"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogLine(c.entry), c.line);
}

TEST_F(LogTest, DisabledLevelIsDroppedAtOnceAndTextIsCutTo250ThenLineTo120) {
  LogMessage(BootMsg, "boot", 1);
  LogMessage(AlwaysMsg, std::string(300, 'x'), 3);
  LogMessage(16, "above fifteen", 0);
  std::vector<LogEntry> taken;
  ASSERT_EQ(TakeLogEntries(taken), 1);
  EXPECT_EQ(strlen(taken[0].text), 250u);
  AnsiString line = LogLine(taken[0]);
  EXPECT_EQ(line.size(), 120u);
  EXPECT_EQ(line.substr(line.size() - 3), "xxx");  // the value is cut with the rest
  LogLevels = 0xFFFF;
  LogMessage(BootMsg, "boot", 1);
  LogMessage(16, "above fifteen", 0);
  EXPECT_EQ(TakeLogEntries(taken), 1);
}

// A full lap brings the count back to 0: after kLogEntries + 5 messages five are taken, those that
// overwrote the oldest, and the rest are lost to the reader.
TEST_F(LogTest, FullBufferWrapsAndTheThreadTakesOnlyUpToTheCount) {
  for (int i = 0; i < kLogEntries + 5; ++i) LogMessage(AlwaysMsg, "e", i);
  std::vector<LogEntry> taken;
  ASSERT_EQ(TakeLogEntries(taken), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(taken[i].value, kLogEntries + i);
}

TEST_F(LogTest, SystemErrorsLoggedWithTextExceptTheQuietCodes) {
  for (DWORD quiet : {0ul, 31ul, 997ul, 1447ul}) {
    SetLastError(quiet);
    LogSystemError(4);
  }
  // LogSystemError reads the thread's last error, so nothing that could change it may come between
  // the two calls. Its argument appears in the text, while the entry's value is the error code, 2
  // for ERROR_FILE_NOT_FOUND.
  SetLastError(ERROR_FILE_NOT_FOUND);
  LogSystemError(7);
  std::vector<LogEntry> taken;
  ASSERT_EQ(TakeLogEntries(taken), 1);
  EXPECT_EQ(taken[0].level, AlwaysMsg);
  EXPECT_EQ(taken[0].value, 2);
  std::string text = taken[0].text;
  EXPECT_EQ(text.rfind("System error - 7 ", 0), 0u) << text;
  EXPECT_GT(text.size(), strlen("System error - 7 "));
  EXPECT_LE(text.size(), strlen("System error - 7 ") + 80);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// A missing file counts as older than an existing one, and log1.txt is taken when both are
// missing.
TEST_F(LogTest, OlderFileIsChosenAndTruncated) {
  struct Case {
    int one_age, two_age;  // minutes; -1 missing
    const char* chosen;
  } cases[] = {
      {5, 60, "log2.txt"}, {60, 5, "log1.txt"}, {5, -1, "log2.txt"}, {-1, 5, "log1.txt"}, {-1, -1, "log1.txt"},
  };
  for (const Case& c : cases) {
    std::string sub = NewTestFolderIn(dir, "case") + "\\";
    const int ages[2] = {c.one_age, c.two_age};
    for (int n = 0; n < 2; ++n) {
      if (ages[n] < 0) continue;
      std::string path = sub + (n ? "log2.txt" : "log1.txt");
      FILE* old = fopen(path.c_str(), "wb");
      fputs("old run\r\n", old);
      fclose(old);
      // Set after fclose, since writing the text renews the time.
      SetWriteTime(path, ages[n]);
    }
    RecordingView view;
    LogLevels = 0xFFFF;
    logWindow log(sub, &view);
    EXPECT_EQ(LogLevels.load(), 1u << AlwaysMsg);
    EXPECT_EQ(log.FileName(), sub + c.chosen);
    ASSERT_EQ(view.names.size(), 1u);
    EXPECT_EQ(view.names[0], sub + c.chosen);
    EXPECT_EQ(ReadFileBytes(sub + c.chosen), "");
  }
}

TEST_F(LogTest, FileGetsOnlyWarningsWhileFileLoggingIsOff) {
  RecordingView view;
  view.visible = true;
  logWindow log(dir, &view);
  // With file logging off, the visible window still makes Tick empty the buffer, so each batch is
  // counted from zero: 9950 entries bring the first warning, 9999 the second and 9949 none.
  for (int i = 0; i < 9950; ++i) LogMessage(AlwaysMsg, "x", i);
  log.Tick();
  for (int i = 0; i < 9999; ++i) LogMessage(AlwaysMsg, "x", i);
  log.Tick();
  for (int i = 0; i < 9949; ++i) LogMessage(AlwaysMsg, "x", i);
  log.Tick();
  EXPECT_EQ(FileLines(log.FileName()), (std::vector<std::string>{"WARNING Log entries nearly out of space",
                                                                  "WARNING Log entries out of space"}));
}

TEST_F(LogTest, NothingIsTakenWhileNeitherFileNorWindowWants) {
  RecordingView view;
  logWindow log(dir, &view);
  LogMessage(AlwaysMsg, "kept", 1);
  // This step must leave the entry in the buffer, or it would be missing once the window is
  // visible.
  log.Tick();
  view.visible = true;
  log.Tick();
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_NE(view.lines[0].find("kept1"), std::string::npos);
}

TEST_F(LogTest, WindowKeepsItsFirstLineAndDropsTheSecondPast201) {
  RecordingView view;
  view.visible = true;
  logWindow log(dir, &view);
  // Each line past 201 pushes out the second one: w1 to w4 go, which leaves w0 and then w5 to
  // w204.
  for (int i = 0; i < 205; ++i) LogMessage(AlwaysMsg, "w", i);
  log.Tick();
  EXPECT_EQ(view.deleted, 4);
  ASSERT_EQ(view.lines.size(), 201u);
  EXPECT_NE(view.lines[0].find("w0"), std::string::npos);
  EXPECT_NE(view.lines[1].find("w5"), std::string::npos);
}

TEST_F(LogTest, LevelSwitchedOffBeforeTheTickIsNotWritten) {
  RecordingView view;
  logWindow log(dir, &view);
  log.FileLogging = true;
  LogLevels = (1u << AlwaysMsg) | (1u << BootMsg);
  LogMessage(BootMsg, "boot", 1);
  LogMessage(AlwaysMsg, "always", 2);
  // The level is tested again when entries are written, so the boot entry, already in the buffer,
  // is left out.
  LogLevels = 1u << AlwaysMsg;
  log.Tick();
  std::vector<std::string> lines = FileLines(log.FileName());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("always2"), std::string::npos);
}

TEST_F(LogTest, SwitchesToTheOtherTruncatedFileAfter100000Lines) {
  RecordingView view;
  SetWriteTime(dir + "log1.txt", 10);
  SetWriteTime(dir + "log2.txt", 60);
  // Rewriting log1.txt makes it newer still, so log2.txt stays the older one and is used first.
  // The old line must be gone once the log switches over.
  FILE* other = fopen((dir + "log1.txt").c_str(), "wb");
  fputs("previous run\r\n", other);
  fclose(other);
  logWindow log(dir, &view);
  ASSERT_EQ(log.FileName(), dir + "log2.txt");
  log.FileLogging = true;
  int written = 0;
  while (written < kLogFileLines + 3) {
    // Batches of 5000 stay below the 9950 entries that would put a warning into the file and spoil
    // the line count. The last batch has 3 lines, which land in log1.txt as n100000 to n100002.
    int batch = kLogFileLines + 3 - written < 5000 ? kLogFileLines + 3 - written : 5000;
    for (int i = 0; i < batch; ++i) LogMessage(AlwaysMsg, "n", written + i);
    log.Tick();
    written += batch;
  }
  EXPECT_EQ(log.FileName(), dir + "log1.txt");
  ASSERT_EQ(view.names.size(), 2u);
  EXPECT_EQ(view.names[1], dir + "log1.txt");
  EXPECT_EQ(FileLines(dir + "log2.txt").size(), (size_t)kLogFileLines);
  std::vector<std::string> rest = FileLines(dir + "log1.txt");
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_NE(rest[0].find("n100000"), std::string::npos);
}

TEST_F(LogTest, ThreadMovesLinesToTheFile) {
  RecordingView view;
  logWindow log(dir, &view);
  log.FileLogging = true;
  ASSERT_TRUE(log.Start());
  LogMessage(AlwaysMsg, "threaded", 9);
  std::string path = log.FileName();
  DWORD until = GetTickCount() + 60000;
  while (FileLines(path).empty() && GetTickCount() < until) Sleep(50);
  log.Terminate();
  std::vector<std::string> lines = FileLines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("threaded9"), std::string::npos);
}

}  // namespace
