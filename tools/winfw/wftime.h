// CTime and CTimeSpan: seconds since 1970 in local time, 64 bits wide, and
// their texts in the user's locale.
#pragma once

#include <windows.h>

#include <ctime>

#include "wfstring.h"

class CTimeSpan {
 public:
  CTimeSpan(__int64 seconds = 0) : span_(seconds) {}
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : span_(((__int64)days * 24 + hours) * 3600 + (__int64)minutes * 60 + seconds) {}

  __int64 GetTimeSpan() const { return span_; }
  LONG GetDays() const { return (LONG)(span_ / 86400); }
  LONG GetTotalHours() const { return (LONG)(span_ / 3600); }
  int GetHours() const { return (int)(GetTotalHours() - GetDays() * 24); }
  LONG GetTotalMinutes() const { return (LONG)(span_ / 60); }
  int GetMinutes() const { return (int)(GetTotalMinutes() - GetTotalHours() * 60); }
  __int64 GetTotalSeconds() const { return span_; }
  int GetSeconds() const { return (int)(span_ - (__int64)GetTotalMinutes() * 60); }

  // %D days, %H %M %S the hours, minutes and seconds of the day (two
  // digits), %% a percent sign; other characters are copied.
  CString Format(const char* format) const;

  CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(span_ + other.span_); }
  CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(span_ - other.span_); }
  bool operator==(CTimeSpan other) const { return span_ == other.span_; }
  bool operator!=(CTimeSpan other) const { return span_ != other.span_; }
  bool operator<(CTimeSpan other) const { return span_ < other.span_; }
  bool operator>(CTimeSpan other) const { return span_ > other.span_; }

 private:
  __int64 span_;
};

class CTime {
 public:
  CTime() : time_(0) {}
  CTime(__time64_t time) : time_(time) {}
  // A local time; dst -1 leaves daylight saving to the system. Fields out
  // of range are carried over as mktime does; a time before 1970 or past
  // what the runtime converts gives 0.
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
  CTime(const SYSTEMTIME& local, int dst = -1);

  static CTime GetCurrentTime();
  // What GetCurrentTime reads: the runtime's clock unless another is put in
  // (a test's fixed moment).
  static __time64_t (*Clock)();

  __time64_t GetTime() const { return time_; }
  // The broken-down local time; false for a time the runtime cannot convert.
  bool GetLocalTm(struct tm* out) const;
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday to 7 Saturday

  // strftime's conversions, with the names, %c, %x, %X and %p taken from
  // the user's locale settings rather than the C runtime's "C" locale.
  CString Format(const char* format) const;

  CTimeSpan operator-(CTime other) const { return CTimeSpan(time_ - other.time_); }
  CTime operator+(CTimeSpan span) const { return CTime(time_ + span.GetTimeSpan()); }
  CTime operator-(CTimeSpan span) const { return CTime(time_ - span.GetTimeSpan()); }
  CTime& operator+=(CTimeSpan span) { time_ += span.GetTimeSpan(); return *this; }
  CTime& operator-=(CTimeSpan span) { time_ -= span.GetTimeSpan(); return *this; }
  bool operator==(CTime other) const { return time_ == other.time_; }
  bool operator!=(CTime other) const { return time_ != other.time_; }
  bool operator<(CTime other) const { return time_ < other.time_; }
  bool operator>(CTime other) const { return time_ > other.time_; }
  bool operator<=(CTime other) const { return time_ <= other.time_; }
  bool operator>=(CTime other) const { return time_ >= other.time_; }

 private:
  __time64_t time_;
};
