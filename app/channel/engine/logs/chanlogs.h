// Time-of-day stamps that count midnights, and the log lines of a channel.
#pragma once

#include <windows.h>

#include <string>

struct TimeOfDay {
  LONG day;
  LONG hour;
  LONG minute;
  LONG second;

  // clock: the local time to stamp; null: GetLocalTime.
  void SetNow(void (*clock)(SYSTEMTIME* now) = nullptr);
  // Seconds from the earlier stamp to this one; negative when it is later.
  LONG SecondsSince(const TimeOfDay& earlier) const;

  // The day counter and the last hour seen, shared by all stamps.
  static LONG DayCounter;
  static LONG LastHour;
};

// Node prefixes of log lines: 0 active node, 1 node A, 2 node B.
const char* NodePrefix(int node);

// The log line: node prefix (node < 0: none), the text in the OEM set and a
// line feed. With a time stamp the text loses its trailing ".", CR and LF
// and ends with " at " and the local date and time.
std::string MakeLogLine(const char* text, int node, bool timeStamp);

// Writes the text; false when not all of it reached the file.
bool WriteLogText(FILE* file, const std::string& text);
