// The scheduler's job list, its time arithmetic and its files.
#include "scheduler.h"

#include <ctype.h>
#include <share.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "apprec.h"
#include "pxfile.h"
#include "pxutil.h"

// Keeps the scheduler's linked list of jobs, moves their times by calendar arithmetic and stores
// them as text, one record per line. The constructor loads the last schedule when asked to, and
// the destructor writes the list back before the jobs are freed. A read passes each line to
// ParseRecord, which takes it apart with TRecordReader, and AddJob links the result; meanwhile a
// name index reached through names spares walking the list. The list owns its jobs, but the
// running table and the observers can point to them too, so a job is cleared from both before it
// is deleted.
const char ScdFileHeader[] = ";This is a scheduled file created by Tellarc";

TScheduler::TScheduler(TSchedulerHost& h, int readLast)
    : host(h), jobs(nullptr), window(nullptr), firstCheck(1), suspended(0) {
  // As many empty slots as the host's channel limit; a negative limit counts as 0, since the size
  // is unsigned and would turn huge.
  running.assign(host.ChannelLimit() > 0 ? host.ChannelLimit() : 0, nullptr);
  if (readLast) {
    char path[MAX_PATH];
    LastScheduledPath(path);
    ReadFile(path);
  }
  ApplyHistoryOptions();
}

TScheduler::~TScheduler() {
  char path[MAX_PATH];
  LastScheduledPath(path);
  WriteFile(path);
  // The logs go with their jobs; the list forgets them without a call.
  observers.clear();
  Clear();
}

void TScheduler::LastScheduledPath(char* out) {
  char dir[MAX_PATH] = "";
  host.DefaultDirectory(ScdFileDirType, dir);
  DirPlusFile(out, MAX_PATH, dir, "LastScheduled.txt");
}

// ------------------------------------------------------------- the list

int TScheduler::Count() const {
  int n = 0;
  for (TScdItem* job = jobs; job; job = job->next) ++n;
  return n;
}

struct TScheduler::TNameIndex {
  std::unordered_set<std::string> taken;  // lower case
  std::map<std::string, int> next;        // per format
  static std::string Key(const char* name) {
    std::string key = name;
    if (!key.empty()) CharLowerBuffA(&key[0], (DWORD)key.size());
    return key;
  }
};

// The index lives for one read of a file.
struct TNameIndexScope {
  explicit TNameIndexScope(TScheduler& scheduler) : scheduler(scheduler), index(new TScheduler::TNameIndex) {
    for (TScdItem* job = scheduler.jobs; job; job = job->next) index->taken.insert(index->Key(job->name));
    scheduler.names = index.get();
  }
  // This body runs before the members are destroyed, so names is null by the time the index is
  // freed.
  ~TNameIndexScope() { scheduler.names = nullptr; }
  TScheduler& scheduler;
  std::unique_ptr<TScheduler::TNameIndex> index;
};

// The list takes ownership and puts the job at its head, so First gives the newest. The name must
// be final by now: the index records it here.
void TScheduler::AddJob(TScdItem* job) {
  job->owner = this;
  job->next = jobs;
  jobs = job;
  if (names) names->taken.insert(names->Key(job->name));
  if (window) window->InsertRow(job);
}

void TScheduler::Forget(TScdItem* job) {
  for (TScdItem*& slot : running)
    if (slot == job) slot = nullptr;
  for (size_t i = 0; i < observers.size(); ++i)
    if (observers[i] == job) {
      observers.erase(observers.begin() + i);
      break;
    }
}

void TScheduler::RemoveJob(TScdItem*& job) {
  if (!job) return;
  if (job->kind == ScdSleep && job->state == ScdActive) EndSleep(job);
  for (TScdItem** link = &jobs; *link; link = &(*link)->next)
    if (*link == job) {
      *link = job->next;
      break;
    }
  // A paused or logging job may still be in the running table or among
  // the logs: neither may outlive it.
  Forget(job);
  delete job;
  job = nullptr;
}

// The row goes first, since DeleteRow is given the job that RemoveJob frees. Only the local
// pointer becomes null; the caller must not use its own copy afterwards.
void TScheduler::RemoveWithRow(TScdItem* job) {
  if (window) window->DeleteRow(job);
  RemoveJob(job);
}

void TScheduler::Clear() {
  while (jobs) {
    TScdItem* job = jobs;
    jobs = job->next;
    Forget(job);
    delete job;
  }
}

// Case is ignored both ways: the index holds lower-case keys, and without an index the list is
// walked with lstrcmpiA.
int TScheduler::IsNameFree(const char* name) const {
  if (names) {
    ++nameChecks;
    return names->taken.count(names->Key(name)) ? 0 : 1;
  }
  for (TScdItem* job = jobs; job; job = job->next) {
    ++nameChecks;
    if (!lstrcmpiA(job->name, name)) return 0;
  }
  return 1;
}

void TScheduler::FreeName(const char* format, char* out) const {
  int first = 1;
  // emplace leaves an existing entry alone, so during a read the search resumes at the last number
  // given out for this format; otherwise it starts at 1. If Job #4 was given out and added, the
  // next call tries 4, finds it taken and gives Job #5.
  int* next = names ? &names->next.emplace(format, 1).first->second : &first;
  for (int& n = *next;; ++n) {
    sprintf(out, format, n);
    if (IsNameFree(out)) return;
  }
}

void TScheduler::MakeJobName(char* out) const { FreeName("Job #%d", out); }
void TScheduler::MakeTransmitName(char* out) const { FreeName("Transmit #%d", out); }
void TScheduler::MakeSleepName(char* out) const { FreeName("Sleep #%d", out); }

int TScheduler::HasOpenJobs() const {
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->state == ScdWaiting || job->state == ScdPending || job->state == ScdActive) return 1;
  return 0;
}

int TScheduler::HasBusyJobs() const {
  for (TScdItem* job = jobs; job; job = job->next)
    if (job->state == ScdPending || job->state == ScdActive) return 1;
  return 0;
}

// ----------------------------------------------------------------- time

int TScheduler::IsNotLater(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  // Seconds take no part: 10:00:50 counts as not later than 10:00:05, because both lie in the same
  // minute.
  const WORD left[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute};
  const WORD right[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute};
  for (int i = 0; i < 5; ++i)
    if (left[i] != right[i]) return left[i] < right[i];
  return 1;
}

namespace {

int MonthDays(const SYSTEMTIME& t) { return (int)DaysInMonth(t.wMonth - 1, t.wYear); }

void AddMonths(SYSTEMTIME& t, int n) {
  int month = t.wMonth;
  int year = t.wYear;
  // n may turn negative here: November plus 3 is 14, so the year goes up, n becomes -9 and the
  // month 2.
  while (month + n >= 13) {
    ++year;
    n -= 12;
  }
  t.wYear = (WORD)year;
  t.wMonth = (WORD)(month + n);
  // The 31st of a shorter month is its last day, so that every date is
  // one the calendar knows (and the date formats show).
  int last = MonthDays(t);
  if (t.wDay > last) t.wDay = (WORD)last;
}

void AddDays(SYSTEMTIME& t, int n) {
  // The day stays put while whole months are taken off n. 30 January 2007 plus 5 gives 35, over
  // 31; n becomes -26 and the day in February 30 - 26 = 4.
  while (t.wDay + n > MonthDays(t)) {
    n -= MonthDays(t);
    if (++t.wMonth > 12) {
      t.wMonth = 1;
      ++t.wYear;
    }
  }
  t.wDay = (WORD)(t.wDay + n);
}

void AddHours(SYSTEMTIME& t, int n) {
  // 22:00 plus 27 hours: 49 and then 25 exceed 23, so two days are added, n ends at -21 and the
  // hour at 1.
  while (t.wHour + n > 23) {
    AddDays(t, 1);
    n -= 24;
  }
  t.wHour = (WORD)(t.wHour + n);
}

void AddMinutes(SYSTEMTIME& t, int n) {
  while (t.wMinute + n >= 60) {
    AddHours(t, 1);
    n -= 60;
  }
  t.wMinute = (WORD)(t.wMinute + n);
}

}  // namespace

// Gives 1 when the unit is one of the cases below, and 0 with the time unchanged for any other.
int TScheduler::AddInterval(SYSTEMTIME& t, int n, int unit) {
  if (n < 0) n = 0;
  switch (unit) {
    case UnitMinute: AddMinutes(t, n); return 1;
    case UnitHour: AddHours(t, n); return 1;
    case UnitDay: AddDays(t, n); return 1;
    case UnitWeek: AddDays(t, 7 * n); return 1;
    case UnitMonth: AddMonths(t, n); return 1;
    case UnitYear: {
      t.wYear = (WORD)(t.wYear + n);
      int last = MonthDays(t);
      if (t.wDay > last) t.wDay = (WORD)last;
      return 1;
    }
  }
  return 0;
}

void TScheduler::MoveOn(TScdItem& job, int which) {
  SYSTEMTIME* times[] = {(which & MoveStart) ? &job.nextStart : nullptr, (which & MoveStop) ? &job.nextStop : nullptr};
  const SYSTEMTIME* firsts[] = {&job.start, &job.stop};
  for (int i = 0; i < 2; ++i) {
    if (!times[i]) continue;
    AddInterval(*times[i], job.interval, job.unit);
    // A job of the 31st comes back to the 31st after a shorter month.
    if (job.unit == UnitMonth || job.unit == UnitYear) {
      // Started on 31 January, a monthly job goes to 28 February, and AddInterval alone would then
      // give 28 March; the start's day 31 is above 28 and March has it, so 31 is restored.
      int day = firsts[i]->wDay, last = MonthDays(*times[i]);
      if (day > times[i]->wDay) times[i]->wDay = (WORD)(day < last ? day : last);
    }
  }
}

int TScheduler::Contains(const TScdItem* job) const {
  for (TScdItem* j = jobs; j; j = j->next)
    if (j == job) return 1;
  return 0;
}

// ---------------------------------------------------------------- files

int TScheduler::IsScheduleFile(const char* path) {
  TTextFile file(1, 0);
  if (file.Open(path, _SH_DENYNO) != PXF_OK) return 0;
  char line[ScdLineSize];
  if (file.ReadLn(line, sizeof line) < 0 || !line[0]) return 0;
  int n = (int)strlen(ScdFileHeader);
  if ((int)strlen(line) < n) return 0;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREWIDTH, line, n, ScdFileHeader, n) ==
         CSTR_EQUAL;
}

int TScheduler::WriteFile(const char* path) {
  std::string text;
  char line[ScdLineSize + 64];
  // The header begins with a semicolon, which makes ReadFile pass over it like a comment line.
  snprintf(line, sizeof line, "%s %i.%i.%i\r\n", ScdFileHeader, 7, 2, 0);
  text += line;
  for (TScdItem* job = jobs; job; job = job->next) {
    if (!job->WriteRecord(line, sizeof line)) continue;
    text += line;
    text += "\r\n";
  }
  // The old file stays until the new one is whole.
  TSaveFile save;
  if (!save.Begin(path)) return 0;
  if (!save.Write(text.data(), (unsigned)text.size())) return 0;
  return save.Commit();
}

// Adds to the jobs already in the list, and skips a line that does not parse instead of giving up
// the file.
int TScheduler::ReadFile(const char* path) {
  firstCheck = 1;
  TTextFile file(1, 0);
  if (file.Open(path, _SH_DENYRW) != PXF_OK) return 0;
  TNameIndexScope index(*this);
  char line[ScdLineSize];
  while (file.ReadLn(line, sizeof line) >= 0) {
    int n = (int)strlen(line);
    while (n && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
    const char* text = line;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text || *text == ';') continue;
    TScdItem* job = ParseRecord(text);
    if (!job) continue;
    // A stop at or before the start is moved one interval on: a daily sleep from 22:00 to 06:00 of
    // the same date gets its next stop at 06:00 a day later.
    if (job->kind == ScdSleep && IsNotLater(job->nextStop, job->nextStart)) AddInterval(job->nextStop, job->interval, job->unit);
    AddJob(job);
  }
  return 1;
}

namespace {

// Walks a record line field by field.
class TRecordReader {
 public:
  // Keeps the pointer, not a copy, so the line must outlive the reader. Reads move p forwards, so
  // the calls must follow the order of the record.
  explicit TRecordReader(const char* line) : p(line) {}

  void SkipBlanks() {
    while (*p == ' ' || *p == '\t') ++p;
  }
  int AtEnd() {
    SkipBlanks();
    return !*p;
  }
  // The text up to the next comma (or the end), blanks removed; 0 at the
  // end of the line.
  int Field(std::string& out) {
    out.clear();
    SkipBlanks();
    if (!*p) return 0;
    while (*p && *p != ',') {
      if (*p != ' ' && *p != '\t') out += *p;
      ++p;
    }
    if (*p == ',') ++p;
    return 1;
  }
  int Number(int& value) {
    std::string text;
    if (!Field(text)) return 0;
    // atoi gives 0 for an empty or wordy field, which still counts as read; only the end of the
    // line leaves value as it was.
    value = atoi(text.c_str());
    return 1;
  }
  // The text between the next pair of double quotes, then past the
  // comma that follows.
  int Quoted(char* out, int size) {
    const char* open = strchr(p, '"');
    if (!open) return 0;
    const char* from = open + 1;
    while (*from == ' ' || *from == ',') ++from;
    const char* close = strchr(from, '"');
    if (!close) return 0;
    int n = (int)(close - from);
    // Longer text is cut to fit, yet p still moves past the closing quote, so the next field is
    // read from its right place.
    if (n > size - 1) n = size - 1;
    memcpy(out, from, n);
    out[n] = 0;
    p = close + 1;
    SkipBlanks();
    if (*p == ',') ++p;
    return 1;
  }
  // yyyy mm dd hh mm, each group by its width; blanks, tabs and commas
  // between them are skipped.
  int Date(SYSTEMTIME& t) {
    // Digits are counted, not split: 200703051000 and 2007,03,05,10,00 read the same, while a
    // month written as a lone 3 fails.
    static const int widths[] = {4, 2, 2, 2, 2};
    int values[5];
    for (int g = 0; g < 5; ++g) {
      while (*p == ' ' || *p == '\t' || *p == ',') ++p;
      int v = 0;
      for (int i = 0; i < widths[g]; ++i, ++p) {
        if (!isdigit((unsigned char)*p)) return 0;
        v = v * 10 + (*p - '0');
      }
      values[g] = v;
    }
    memset(&t, 0, sizeof t);
    t.wYear = (WORD)values[0];
    t.wMonth = (WORD)values[1];
    t.wDay = (WORD)values[2];
    t.wHour = (WORD)values[3];
    t.wMinute = (WORD)values[4];
    SkipBlanks();
    if (*p == ',') ++p;
    return 1;
  }
  // An empty field (a comma straight away): taken, 1.
  int EmptyField() {
    SkipBlanks();
    if (*p != ',') return 0;
    ++p;
    return 1;
  }

 private:
  const char* p;
};

int UnitOfWord(const std::string& word) {
  for (int unit = 0; unit < UnitCount; ++unit)
    if (StrEqual(word.c_str(), ScdUnitWord(unit))) return unit;
  return -1;
}

}  // namespace

// Fields come in a fixed order: kind, state, channel, identity, start, next start, stop, next stop
// for a sleep only, run count, runs done, unit, interval, and the command file for a transmission
// only. Logging, log option, name and forEver may be missing at the end. The caller owns the job
// returned.
TScdItem* TScheduler::ParseRecord(const char* line) {
  TRecordReader in(line);
  std::string word;
  if (!in.Field(word)) return nullptr;
  int kind = StrEqual(word.c_str(), "SLEEP") ? ScdSleep : StrEqual(word.c_str(), "TRANSMIT") ? ScdTransmit : 0;
  if (!kind) return nullptr;
  if (!in.Field(word)) return nullptr;
  // PENDING and ACTIVE load as stopped, so a job read from a file never claims a run that the
  // running table knows nothing of.
  static const struct {
    const char* word;
    int state;
  } states[] = {{"WAITING", ScdWaiting},   {"PENDING", ScdStopped},     {"ACTIVE", ScdStopped},
                {"INACTIVE", ScdStopped},  {"STOPPED", ScdStopped},     {"FINISHED", ScdFinished},
                {"CANCELLED", ScdCancelled}, {"MISSED", ScdMissed}};
  int state = 0;
  for (const auto& s : states)
    if (StrEqual(word.c_str(), s.word)) state = s.state;
  if (!state) return nullptr;

  TScdItem* job = new TScdItem(ScdTransmit, ScdFinished, "", 0, 0, "");
  job->kind = kind;
  job->state = state;
  int ok = in.Number(job->channel) && in.Quoted(job->channelIdentity, sizeof job->channelIdentity) && in.Date(job->start);
  if (ok) {
    if (in.EmptyField()) job->nextStart = job->start;
    else ok = in.Date(job->nextStart);
  }
  if (ok && !IsNotLater(job->start, job->nextStart)) job->nextStart = job->start;
  ok = ok && in.Date(job->stop);
  if (ok && kind == ScdSleep) {
    if (in.EmptyField()) job->nextStop = job->stop;
    else ok = in.Date(job->nextStop);
    if (ok && !IsNotLater(job->stop, job->nextStop)) job->nextStop = job->stop;
  }
  ok = ok && in.Number(job->runCount);
  if (ok && !in.Number(job->runsDone)) job->runsDone = 0;
  int unit = -1;
  if (ok && in.Field(word)) unit = UnitOfWord(word);
  ok = ok && unit >= 0;
  if (ok) {
    job->unit = unit;
    ok = in.Number(job->interval);
    if (unit == UnitImmediately) job->interval = 0;
  }
  if (ok && kind == ScdTransmit) ok = in.Quoted(job->commandFile, sizeof job->commandFile);
  if (!ok) {
    delete job;
    return nullptr;
  }
  if (!in.Number(job->logging)) job->logging = 0;
  if (!in.Number(job->logOption)) job->logOption = 0;
  if (!in.Quoted(job->name, sizeof job->name)) job->name[0] = 0;
  if (kind == ScdTransmit && !job->name[0]) MakeJobName(job->name);
  if (!in.AtEnd() && !in.Number(job->forEver)) job->forEver = 0;
  if (kind == ScdSleep) job->forEver = 0;
  // A job for ever keeps its count: its run count is not used.
  if (!job->forEver && job->runsDone >= job->runCount)
    job->runsDone = (state == ScdWaiting || state == ScdMissed) ? job->runCount - 1 : job->runCount;
  // A waiting job with 3 of 3 runs done was set to 2 above, leaving one to go; with a run count of
  // 0 that step gives -1, raised to 0 here.
  if (job->runsDone < 0) job->runsDone = 0;
  if (job->channel == 0 && job->channelIdentity[0])
    host.ResolveIdentity(job->channelIdentity, job->channelDisplay, sizeof job->channelDisplay);
  return job;
}
