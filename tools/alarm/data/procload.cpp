// The processor load rows and their list.
#include "procload.h"

#include "alarmtext.h"

// Reads a processor load table into rows stamped with the time of their interval.
// ParseProcessorLoad takes the current time once, so the rows of one printout share the same base.
// ParseProcessorLoadAt finds the title, checks the column header and reads the rows from the
// bottom up, and Add keeps the list sorted by time, which Latest relies on.
TProcessorLoadData::TProcessorLoadData() : Time(EncodeDate(1900, 1, 1)) {
  for (int& column : Columns) column = 0;
  CALIM() = 25000;
}

bool TProcessorLoadData::ParseLoadRow(const AnsiString& line, TDateTime now) {
  // The scope operator picks the free function; the plain name would find this member.
  return ::ParseLoadRow(line, now, *this);
}

bool ParseLoadRow(const AnsiString& line, TDateTime now, TProcessorLoadData& row) {
  AnsiString token;
  int interval = 0;
  if (!GetToken(line, TabAndBlank(), 0, token) || !TryStrToInt(token, interval)) return false;
  if (interval >= -13 && interval <= -2) return false;
  // Collected here first, so that a bad column leaves the caller's row untouched.
  int values[10];
  for (int i = 0; i < 10; ++i)
    if (!GetToken(line, TabAndBlank(), i + 1, token) || !TryStrToInt(token, values[i])) return false;
  // Intervals lie five seconds apart and 12 is the reading time itself: interval 1 gives now minus
  // 55 seconds.
  row.Time = now - (12 - interval) * 5 * kOneSecond;
  for (int i = 0; i < 10; ++i) row.Columns[i] = values[i];
  return true;
}

void TProcessorLoadDataList::Add(TProcessorLoadData* row) {
  TObjectList::Add(row);
  Sort([](void* a, void* b) {
    TDateTime ta = static_cast<TProcessorLoadData*>(a)->Time, tb = static_cast<TProcessorLoadData*>(b)->Time;
    return ta < tb ? -1 : ta > tb ? 1 : 0;
  });
}

void TProcessorLoadDataList::Merge(const TProcessorLoadDataList& other) {
  // Copies each row because both lists own theirs. The other list must not be this one, as Count
  // would grow with every Add.
  for (int i = 0; i < other.Count(); ++i) Add(new TProcessorLoadData(*other.Row(i)));
}

bool ParseProcessorLoad(TProcessorLoadDataList& list, const TStrings& printout, int rows) {
  return ParseProcessorLoadAt(list, printout, rows, Now());
}

bool ParseProcessorLoadAt(TProcessorLoadDataList& list, const TStrings& printout, int rows, TDateTime now) {
  list.Clear();
  if (printout.Count() <= 14) return false;
  int title = -1;
  for (int i = 0; i < printout.Count() && title < 0; ++i)
    if (AnsiSameText(Trim(printout[i]), "PROCESSOR LOAD DATA")) title = i;
  if (title < 0) return false;
  int header = title + 1;
  if (header >= printout.Count()) return false;
  const AnsiString& columns = printout[header];
  for (const char* name : {"INT", "PLOAD", "CALIM", "OFFDO"})
    if (columns.find(name) == AnsiString::npos) return false;
  // The reading starts at the last row's line: a printout cut before it is
  // refused rather than read past its end.
  if (rows < 1 || header + rows >= printout.Count()) return false;
  // The first unreadable row ends the reading; the rows below it stay in the list, and the count
  // then makes the result false.
  for (int i = header + rows; i > header; --i) {
    TProcessorLoadData* row = new TProcessorLoadData;
    if (!ParseLoadRow(printout[i], now, *row)) {
      delete row;
      break;
    }
    list.Add(row);
  }
  return list.Count() == rows;
}
