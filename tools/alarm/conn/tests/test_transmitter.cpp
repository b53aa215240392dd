// The event transmitter's posts and the debug log files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_dir.h"

#include "recorder.h"
#include "settings.h"
#include "transmitter.h"
#include "version.h"

namespace {

// A file in a folder of this run.
std::string TempFile(const char* name) {
  // The folder is made once, on the first call, and later calls reuse it. Tests therefore share it
  // and keep apart by their file names.
  static std::string folder = NewTestFolder("alarmtrans");
  return folder + "\\" + name;
}

// An unreadable file comes back as an empty text, so a missing log shows up as a failed comparison
// and not as an exception that ends the test.
std::string FileText(const std::string& path) {
  try {
    return ReadFileText(path);
  } catch (const Exception&) {
    return "";
  }
}

TEST(Transmitter, PostsInOrderWithTheirObjects) {
  TRecorder recorder;
  TSettings settings(TempFile("alarm_transmitter.opt"));
  TAlarmEventTransmitter transmitter(recorder.window, "CH-P", &settings);
  TAlarmClasses classes;
  // Only index 2 is set, yet the receiver is expected to see a count of 3.
  classes.Set(2, "A2");
  transmitter.AlarmClassesReceived(classes);
  transmitter.StateChanged(1, "Logging on");
  TStringList lines;
  lines.Add("line 1");
  lines.Add("line 2");
  // With logging off, the true argument limits this report to the posted message; the empty file
  // names checked at the end depend on it.
  transmitter.ErrorReport("BAD", &lines, true);
  transmitter.ProcessorLoadReceived(nullptr);
  transmitter.TimeoutProgress(35, 12);
  transmitter.PostEvent(EVENT_LOST_CP_SOURCE, "CP-1");
  // Posting only queues the messages, so the recorder must drain them before its vector is read.
  recorder.Drain();
  // ASSERT stops the test here on a wrong count; the indexes 0 to 5 used below would otherwise run
  // past the vector.
  ASSERT_EQ(6u, recorder.posted.size()) << recorder.Dump();
  EXPECT_EQ((UINT)WM_ALARM_CLASSES, recorder.posted[0].message);
  EXPECT_EQ(3, recorder.posted[0].count);
  EXPECT_EQ((UINT)WM_STATE_CHANGED, recorder.posted[1].message);
  EXPECT_EQ(1u, recorder.posted[1].wParam);
  EXPECT_EQ("Logging on", recorder.posted[1].texts[0]);
  EXPECT_EQ((UINT)WM_ERROR_REPORT, recorder.posted[2].message);
  // wParam counts the extra lines without the leading text: 2 here, while the list holds three
  // strings.
  EXPECT_EQ(2u, recorder.posted[2].wParam);
  EXPECT_EQ((std::vector<std::string>{"BAD", "line 1", "line 2"}), recorder.posted[2].texts);
  EXPECT_EQ(0, recorder.posted[3].lParam);
  EXPECT_EQ(35u, recorder.posted[4].wParam);
  EXPECT_EQ(12, recorder.posted[4].lParam);
  // EVENT_LOST_CP_SOURCE is 14, and PostEvent adds it to WM_USER.
  EXPECT_EQ((UINT)WM_USER + 14, recorder.posted[5].message);
  EXPECT_EQ("CP-1", recorder.posted[5].texts[0]);
  // Logging off: nothing was written.
  EXPECT_EQ("", transmitter.MessageLog().FileName());
  EXPECT_EQ("", transmitter.ConsoleLog().FileName());
}

TEST(Transmitter, FailedPostRaisesAndFreesThePayload) {
  TSettings settings(TempFile("alarm_transmitter_failed.opt"));
  // A destroyed window gives an invalid handle, which makes PostMessageA fail. A null handle would
  // not do, because Windows then posts to the calling thread's own queue.
  HWND gone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  TAlarmEventTransmitter transmitter(gone, "CH-F", &settings);
  try {
    transmitter.ConsoleText("lost");
    FAIL() << "no error";
  } catch (const Exception& error) {
    // 1030 is WM_USER (1024) + 6, which is WM_CONSOLE_TEXT; 1400 is ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ("Failed to post message 1030, GetLastError = 1400", error.Message);
  }
  // The list does not own its alarm, so the failed post has to free both. Neither may be touched
  // or deleted here afterwards.
  TAlarmList* list = new TAlarmList(false);
  list->Add(new TAlarm);
  EXPECT_THROW(transmitter.AlarmListReceived(list), Exception);
}

TEST(LogFiles, AlwaysWrittenErrorReportWithLoggingOff) {
  TRecorder recorder;
  TSettings settings(TempFile("alarm_logs_off.opt"));
  TAlarmEventTransmitter transmitter(recorder.window, "CH-1", &settings);
  transmitter.DebugMessage("quiet");
  transmitter.ConsoleText("quiet");
  transmitter.ErrorReport("FILE ONLY WHEN LOGGING", nullptr, true);
  EXPECT_EQ("", transmitter.MessageLog().FileName());
  TStringList lines;
  lines.Add("printout line");
  // The false argument bypasses the setting, so this report is the first to open the message log.
  transmitter.ErrorReport("UNHANDLED SPONTANUOS ALARM", &lines, false);
  std::string name = transmitter.MessageLog().FileName();
  ASSERT_NE("", name);
  EXPECT_EQ("", transmitter.ConsoleLog().FileName());
  EXPECT_EQ(0u, name.find(LogFolder() + "\\"));
  // The transmitter still holds the log open. Reading it now relies on the writer sharing the file
  // for reading and passing each line straight to WriteFile, with no buffer of its own to flush.
  std::string text = FileText(name);
  const TProductTexts& product = ProductTexts();
  std::string rule(78, '-');
  // ServicePack is left out, so this header matches only while that text is empty; the writer
  // would put it between version and build.
  std::string header = rule + "\r\nName    : " + product.ProductName + " \r\nVersion : " + product.VersionText + " " +
                       product.BuildText + " \r\nProduct : " + product.ProductVersion + " \r\n" + rule + "\r\n";
  EXPECT_EQ(0u, text.find(header)) << text;
  std::string rest = text.substr(header.size());
  // The stamp takes nine characters, as in "14:05:09 ", with colons at 2 and 5 and the space at 8.
  // The assertion protects those indexes and the substr below.
  ASSERT_GT(rest.size(), 9u);
  EXPECT_EQ(':', rest[2]);
  EXPECT_EQ(':', rest[5]);
  EXPECT_EQ(' ', rest[8]);
  // Only the report's text carries a time stamp; the lines after it are written bare.
  EXPECT_EQ("UNHANDLED SPONTANUOS ALARM\r\nprintout line\r\n", rest.substr(9));
  recorder.Drain();
}

TEST(LogFiles, SameNameInOneMinuteGetsOtherDigits) {
  TRecorder recorder;
  TSettings settings(TempFile("alarm_logs_on.opt"));
  settings.SetDebugLogToFile(true);
  std::vector<std::string> names;
  // Each pass destroys its transmitter, which closes both logs but leaves the files on disk. The
  // second pass therefore meets names that are already taken.
  for (int i = 0; i < 2; ++i) {
    TAlarmEventTransmitter transmitter(recorder.window, "CH-SAME", &settings);
    transmitter.DebugMessage("debug line");
    transmitter.ConsoleText("console line");
    names.push_back(transmitter.MessageLog().FileName());
    names.push_back(transmitter.ConsoleLog().FileName());
    // Other writers are shut out while the file is open.
    HANDLE other = CreateFileA(names.back().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    // The log was opened with FILE_SHARE_READ alone, so a second open for writing is refused even
    // though it offers to share everything.
    EXPECT_EQ(INVALID_HANDLE_VALUE, other);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  for (const std::string& name : names) {
    std::string file = name.substr(name.find_last_of('\\') + 1);
    // yymm_hh_mm_CH-SAME_Message_XXX.log
    EXPECT_EQ(file.size(), file.find(".log") + 4) << file;
    // In "2403_14_07_CH-SAME_" the date and time fill indexes 0 to 9, so the channel name with its
    // two underscores starts at 10 and is nine characters long.
    EXPECT_EQ(std::string("_CH-SAME_"), file.substr(10, 9)) << file;
    EXPECT_NE(std::string::npos, FileText(name).find(" debug line\r\n") + FileText(name).find(" console line\r\n"));
  }
  // The names were pushed as message, console, message, console, so 0 and 2 are the two message
  // logs, and 1 and 3 the two console logs.
  EXPECT_NE(names[0], names[2]);
  EXPECT_NE(names[1], names[3]);
  EXPECT_NE(std::string::npos, names[0].find("_CH-SAME_Message_"));
  EXPECT_NE(std::string::npos, names[1].find("_CH-SAME_Console_"));
  recorder.Drain();
}

}  // namespace
