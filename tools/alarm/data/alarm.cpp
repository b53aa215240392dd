// Alarm records and alarm lists.
#include "alarm.h"

#include "alarmparse.h"

// Fills alarm lists from printouts and looks up, updates, removes, sorts and trims their entries.
// Two alarms match by Number, or by their Details when the number is negative; Find, Remove and
// UpdateAlarm share that rule through IndexOf. The constructor decides whether deleting an entry
// also frees the alarm. A new alarm is dated 1 January 1900, so it sorts behind later ones.
TAlarm::TAlarm() : Time(EncodeDate(1900, 1, 1)) {}

// A leading "*** " line is a marker and the slogan follows it: "*** NOT IN LIST", "X", "Y" gives
// "X". Fewer than two lines give an empty text.
AnsiString TAlarm::GetSloganLine() const {
  if (Details.Count() <= 1) return AnsiString();
  if (Details[0].find("*** ") != AnsiString::npos) return Details[1];
  return IsListedAlarm() ? Details[0] : Details[1];
}

// With fewer than three lines an alarm counts as listed, whatever its first line says.
bool TAlarm::IsListedAlarm() const {
  if (Details.Count() < 3) return true;
  AnsiString first = Trim(Details[0]);
  return !AnsiSameText(first, "*** ALARM LIST FULL") && !AnsiSameText(first, "*** NOT IN LIST");
}

bool TAlarm::SameAlarm(const TAlarm& other) const {
  if (Number < 0) return Details.Equals(other.Details);
  return Number == other.Number;
}

TAlarmList::TAlarmList(TAlarmClasses* classes, TAlarmCategories* categories)
    : TObjectList(false), classes_(classes), categories_(categories) {}

TAlarmList::TAlarmList(bool ownsAlarms) : TObjectList(ownsAlarms) {}

// Appends every alarm the parser yields; false when it cannot be made.
template <class Parser>
static bool AppendAlarms(TAlarmList& list, TAlarmClasses* classes, TStrings& lines, TAlarmCategories* categories) {
  try {
    Parser parser(classes, &lines, categories);
    while (TAlarm* alarm = parser.NextAlarm()) list.Add(alarm);
  } catch (const Exception&) {
    // Alarms added before the exception stay in the list.
    return false;
  }
  return true;
}

// A printout without alarms still succeeds, unless it reports the function as busy.
bool TAlarmList::ParseAlarmListPrintout(TStrings& lines) {
  int before = Count();
  if (!AppendAlarms<TAllipPrintoutParser>(*this, classes_, lines, categories_)) return false;
  if (Count() > before) return true;
  return !TGeneralPrintoutAnalyzer::IsFunctionBusy(lines);
}

// Unlike a list printout, this one must yield at least one alarm.
bool TAlarmList::ParseSpontaneousPrintout(TStrings& lines) {
  int before = Count();
  return AppendAlarms<TSpontaneousAlarmPrintoutParser>(*this, classes_, lines, categories_) && Count() > before;
}

bool TAlarmList::Add(TAlarm* alarm) {
  TObjectList::Add(alarm);
  return true;
}

int TAlarmList::IndexOf(const TAlarm* alarm) const {
  if (!alarm) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TAlarm* entry = Alarm(i);
    if (alarm->Number < 0) {
      // SameAlarm checks only its own object's number, so the entry's is tested here; a numbered
      // entry must not match by details alone.
      if (entry->Number < 0 && entry->SameAlarm(*alarm)) return i;
    } else if (entry->Number == alarm->Number) {
      return i;
    }
  }
  return -1;
}

TAlarm* TAlarmList::Find(const TAlarm* alarm) const {
  int index = IndexOf(alarm);
  return index < 0 ? nullptr : Alarm(index);
}

bool TAlarmList::Remove(const TAlarm* alarm) {
  int index = IndexOf(alarm);
  if (index < 0) return false;
  Delete(index);
  return true;
}

// Number and Details are not copied, so the stored alarm keeps its identity.
bool TAlarmList::UpdateAlarm(const TAlarm* alarm) {
  TAlarm* stored = Find(alarm);
  if (!stored) return false;
  stored->Header = alarm->Header;
  stored->ClassIndex = alarm->ClassIndex;
  stored->CategoryIndex = alarm->CategoryIndex;
  stored->Kind = alarm->Kind;
  stored->Time = alarm->Time;
  stored->Flag = alarm->Flag;
  return true;
}

void TAlarmList::RemoveByCpName(const AnsiString& name) {
  // An empty name means every alarm, not those with an empty CpName.
  if (name.empty()) {
    Clear();
    return;
  }
  // Runs backwards because Delete shifts the later entries down.
  for (int i = Count() - 1; i >= 0; --i)
    if (Alarm(i)->CpName == name) Delete(i);
}

void TAlarmList::SortNewestFirst() {
  Sort([](void* a, void* b) {
    TDateTime ta = static_cast<TAlarm*>(a)->Time, tb = static_cast<TAlarm*>(b)->Time;
    // Compared, not subtracted: times less than a day apart would truncate to 0.
    return ta > tb ? -1 : ta < tb ? 1 : 0;
  });
}

// A list of n or fewer keeps its order. With 5 alarms and n = 3, sorting comes first, then indexes
// 4 and 3 go.
void TAlarmList::TrimToNewest(int n) {
  if (Count() <= n) return;
  SortNewestFirst();
  while (Count() > n && Count() > 0) Delete(Count() - 1);
}
