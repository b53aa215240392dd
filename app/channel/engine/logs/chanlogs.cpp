// Time-of-day stamps and log lines.
#include "chanlogs.h"

#include <stdio.h>
#include <string.h>

// Stamps times of day so that the seconds between two stamps can be counted across midnight, and
// builds and writes the text of log lines. SetNow compares the hour with the one left by the
// previous stamp in these shared counters, so stamps have to be taken in time order.
LONG TimeOfDay::DayCounter = 0;
LONG TimeOfDay::LastHour = 0;

void TimeOfDay::SetNow(void (*clock)(SYSTEMTIME* now)) {
  SYSTEMTIME now;
  if (clock)
    clock(&now);
  else
    GetLocalTime(&now);
  hour = now.wHour;
  minute = now.wMinute;
  second = now.wSecond;
  // An hour smaller than the last one seen means midnight has passed: 23 followed by 0 adds a day.
  if (hour < LastHour) ++DayCounter;
  LastHour = hour;
  day = DayCounter;
}

LONG TimeOfDay::SecondsSince(const TimeOfDay& earlier) const {
  // From 23:59:50 on day 0 to 00:00:10 on day 1: 24 - 23 is 1 hour, 60 - 59 is 1 minute, 60 - 40
  // is 20 seconds.
  return (((day - earlier.day) * 24 + (hour - earlier.hour)) * 60 + (minute - earlier.minute)) * 60 +
         (second - earlier.second);
}

const char* NodePrefix(int node) {
  static const char* const prefixes[] = {"ACTIVE: ", "NODE A: ", "NODE B: "};
  return node >= 0 && node <= 2 ? prefixes[node] : "";
}

std::string MakeLogLine(const char* text, int node, bool timeStamp) {
  std::string line = text ? text : "";
  if (!line.empty()) {
    std::string oem(line.size() + 1, 0);
    CharToOemBuffA(line.c_str(), &oem[0], (DWORD)line.size());
    oem.resize(line.size());
    line = oem;
  }
  std::string out = NodePrefix(node);
  // A negative node turns the time stamp off as well as the prefix.
  if (timeStamp && node >= 0) {
    while (!line.empty() && strchr(".\r\n", line[line.size() - 1])) line.resize(line.size() - 1);
    char date[64] = "", time[64] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
    out += line + " at " + date + " " + time + "\n";
  } else {
    out += line + "\n";
  }
  return out;
}

bool WriteLogText(FILE* file, const std::string& text) {
  if (!file) return false;
  if (fwrite(text.data(), 1, text.size(), file) != text.size()) return false;
  // A full disk shows only when the buffer goes out.
  return fflush(file) == 0;
}
