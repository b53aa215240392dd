// What a channel's connection maintainer learns, packed into objects and
// posted to the channel's hidden window, which takes them over; and the
// channel's two debug logs.
#pragma once

#include <windows.h>

#include "alarm.h"
#include "alarmtext.h"
#include "procload.h"
#include "vclfw.h"

class TSettings;

// Messages to the channel's window (lParam or wParam carries the object).
enum {
  WM_ALARM_CLASSES = WM_USER + 1,     // lParam TAlarmClasses*
  WM_ALARM_CATEGORIES = WM_USER + 2,  // lParam TAlarmCategories*
  WM_ALARM_LIST = WM_USER + 3,        // lParam TAlarmList* (not owning its alarms)
  WM_ADDITIONAL_ALARMS = WM_USER + 4, // lParam TAlarmList* (not owning its alarms)
  WM_STATE_CHANGED = WM_USER + 5,     // wParam state 0..3, lParam TStringList*
  WM_CONSOLE_TEXT = WM_USER + 6,      // lParam TStringList*
  WM_DEBUG_MESSAGE = WM_USER + 7,     // lParam TStringList*
  WM_ERROR_REPORT = WM_USER + 8,      // wParam line count, lParam TStringList* (text, lines)
  WM_PROCESSOR_LOAD = WM_USER + 9,    // lParam TProcessorLoadDataList* or 0
  WM_TIMEOUT_PROGRESS = WM_USER + 10, // wParam total, lParam remaining seconds
};
// PostEvent numbers: WM_USER + n with wParam a TStringList*.
enum {
  EVENT_ALARM_STREAM_STARTED = 13,
  EVENT_LOST_CP_SOURCE = 14,
  EVENT_REGAINED_CP_SOURCE = 15,
  EVENT_CP_SOURCE_OUT_OF_SYNC = 16,
  EVENT_HEARTBEAT = 17,
};

// A log file opened at its first line, named by the date, the base name and
// three random hexadecimal digits, with the program's version as header.
// Errors while opening or writing are swallowed.
class TAlterningLogWriter {
 public:
  explicit TAlterningLogWriter(const AnsiString& baseName);
  ~TAlterningLogWriter();
  void WriteLine(const AnsiString& text);
  void WriteTimedLine(const AnsiString& text);  // "hh:mm:ss " + text
  // The open file's name; empty before the first line.
  const AnsiString& FileName() const { return fileName_; }

 private:
  TAlterningLogWriter(const TAlterningLogWriter&) = delete;
  TAlterningLogWriter& operator=(const TAlterningLogWriter&) = delete;
  bool Open();
  AnsiString folder_;
  AnsiString baseName_;
  AnsiString fileName_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

class TAlarmEventTransmitter {
 public:
  // settings: whose "DebugLogToFile" decides the logs; the program's one
  // object when null.
  TAlarmEventTransmitter(HWND window, const AnsiString& channelName, TSettings* settings = nullptr);
  virtual ~TAlarmEventTransmitter();
  HWND Window() const { return window_; }

  // Each posts a new object the receiver owns; the copies are made here.
  void AlarmClassesReceived(const TAlarmClasses& classes);
  void AlarmCategoriesReceived(const TAlarmCategories& categories);
  // The list's alarms go with it: the posted list does not own them. When
  // the post fails, list and alarms are freed.
  void AlarmListReceived(TAlarmList* list);
  void AdditionalAlarmsReceived(TAlarmList* list);
  void StateChanged(int state, const AnsiString& text);
  void ConsoleText(const AnsiString& text);
  void DebugMessage(const AnsiString& text);
  // fileOnlyWhenLogging false: the message log is written whatever the
  // setting says.
  void ErrorReport(const AnsiString& text, const TStrings* lines, bool fileOnlyWhenLogging);
  // The list is taken over (freed when the post fails); null posts 0.
  void ProcessorLoadReceived(TProcessorLoadDataList* list);
  void TimeoutProgress(int total, int remaining);
  void PostEvent(int n, const AnsiString& text);
  // Raises "Failed to post message %d, GetLastError = %d" when the post
  // fails; the payload is then the caller's.
  bool PostPayload(UINT message, WPARAM wParam, LPARAM lParam);

  TAlterningLogWriter& ConsoleLog() { return console_; }
  TAlterningLogWriter& MessageLog() { return message_; }

 private:
  bool Logging() const;
  HWND window_;
  TSettings* settings_;
  TAlterningLogWriter console_;
  TAlterningLogWriter message_;
};
