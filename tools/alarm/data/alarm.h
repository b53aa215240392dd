// One alarm as the alarm tool keeps it, whichever form it came in, and the
// ordered alarm list with the identity, update and trimming rules the
// channel merges new alarm information by.
#pragma once

#include "alarmtext.h"
#include "vclfw.h"

// The alarm kinds.
enum { ALARM_NEW = 0, ALARM_INCREASED = 1, ALARM_DECREASED = 2, ALARM_REPEATED = 3, ALARM_CEASING = 4 };

class TAlarm : public TObject {
 public:
  TAlarm();
  int CategoryIndex = 0;
  int ClassIndex = 0;
  AnsiString Header;
  TStringList Details;
  unsigned char Kind = ALARM_NEW;
  int Number = -1;
  TDateTime Time;
  unsigned char Flag = 0;
  AnsiString RawFirstLine;
  AnsiString CpName;
  AnsiString CpAlias;
  AnsiString NetworkId;
  TStringList Attributes;  // name=value of an XML alarm
  unsigned char Standby = 0;

  AnsiString GetSloganLine() const;
  bool IsListedAlarm() const;
  bool SameAlarm(const TAlarm& other) const;
};

class TAlarmList : public TObjectList {
 public:
  // The parsers' and the states' form: it does not own its alarms.
  TAlarmList(TAlarmClasses* classes, TAlarmCategories* categories);
  // The channel's own lists own theirs.
  explicit TAlarmList(bool ownsAlarms);
  TAlarm* Alarm(int index) const { return static_cast<TAlarm*>(Items(index)); }
  bool ParseAlarmListPrintout(TStrings& lines);
  bool ParseSpontaneousPrintout(TStrings& lines);
  bool Add(TAlarm* alarm);
  int IndexOf(const TAlarm* alarm) const;
  TAlarm* Find(const TAlarm* alarm) const;
  bool Remove(const TAlarm* alarm);
  bool UpdateAlarm(const TAlarm* alarm);
  void RemoveByCpName(const AnsiString& name);
  void TrimToNewest(int n);
  void SortNewestFirst();

 private:
  TAlarmClasses* classes_ = nullptr;
  TAlarmCategories* categories_ = nullptr;
};
