// A scheduled job: its words, texts, record line and log.
#include "scdjob.h"

#include <share.h>
#include <stdio.h>
#include <string.h>

#include "pxfile.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "scheduler.h"

namespace {

// The index is the kind's code. Codes begin at 1, so entry 0 is a filler that keeps word and code
// in step; a new code needs its word at the same place.
const char* const kKindWords[] = {"", "Transmit", "Log", "Sleep", "Macro"};
const char* const kStateWords[] = {"", "Waiting", "Pending", "Active", "Paused", "Finished", "Stopped", "Cancelled", "Missed"};
// Singular forms: GetIntervalText adds the plural s, and the records store the word as it stands
// here.
const char* const kUnitWords[] = {"immediately", "minute", "hour", "day", "week", "month", "year"};

// One clock for the whole program. While it is null, ScdNow asks the system.
TScdClock Clock = nullptr;

// Null is taken as empty text. At most size - 1 characters are copied and the result is
// terminated.
void Copy(char* out, const char* text, int size) {
  lstrcpynA(out, text ? text : "", size);
}

// The state word of the files: a running job is kept as waiting when it
// goes on for ever, else as stopped.
const char* FileStateWord(const TScdItem& job) {
  switch (job.state) {
    case ScdWaiting:
    case ScdPending: return "WAITING";
    case ScdActive:
    case ScdPaused: return job.forEver ? "WAITING" : "STOPPED";
    case ScdFinished: return "FINISHED";
    case ScdStopped: return "STOPPED";
    case ScdCancelled: return "CANCELLED";
    case ScdMissed: return "MISSED";
  }
  // A state outside the enumeration is written as stopped, so the record still has a word in this
  // field.
  return "STOPPED";
}

// "yyyymmdd,hhmm" (two fields of the record). The year keeps its four
// digits below 1000 too: the reader takes the groups by their width, and
// a blank-padded year made the record one it refuses.
void DateFields(char* out, const SYSTEMTIME& t) {
  // Minutes are the finest unit kept: 5 March 2024, 09:07:45 gives "20240305,0907", 13 characters
  // and the terminating zero.
  sprintf(out, "%04i%02i%02i,%02i%02i", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

}  // namespace

const char ScdDashLine[] = "---------------------------------------------------------------------\n";

// The range check keeps an unknown code from reading outside the table; the same holds for the two
// functions below.
const char* ScdKindWord(int kind) { return kind >= 1 && kind <= 4 ? kKindWords[kind] : ""; }
const char* ScdStateWord(int state) { return state >= 1 && state <= 8 ? kStateWords[state] : ""; }
const char* ScdUnitWord(int unit) { return unit >= 0 && unit < UnitCount ? kUnitWords[unit] : ""; }

void ScdNow(SYSTEMTIME* now) {
  if (Clock) Clock(now);
  else GetLocalTime(now);
}

void ScdNowMinute(SYSTEMTIME* now) {
  ScdNow(now);
  // 09:07:45.120 becomes 09:07:00.000, so a time entered for the running minute compares as equal
  // to now and not as earlier.
  now->wSecond = 0;
  now->wMilliseconds = 0;
}

void SetScdClock(TScdClock clock) { Clock = clock; }

// Nothing limits the length here: out must have room for both texts and the two blanks. The
// callers pass 2 * PX_PATHSIZE characters.
void ScdTimeText(char* out, const SYSTEMTIME& t) {
  char time[PX_PATHSIZE], date[PX_PATHSIZE];
  FormatTime(time, t.wHour, t.wMinute);
  FormatDate(date, t.wYear, t.wMonth, t.wDay);
  sprintf(out, "%s  %s", time, date);
}

// ------------------------------------------------------------------ job

void TScdItem::Init(int k, int s, const char* file, int chan, int logs, const char* jobName) {
  // Gives each field a value for both constructors. The log pointer must be null before anything
  // else happens to the job, because CloseLog and the destructor decide by it whether there is a
  // file to close.
  editing = confirmMark = 0;
  channelDisplay[0] = 0;
  log = nullptr;
  logPath[0] = 0;
  kind = k;
  state = s;
  channel = chan;
  channelIdentity[0] = 0;
  // All four times begin as the same minute; the second constructor then overwrites them with the
  // times it was given.
  ScdNowMinute(&start);
  stop = nextStart = nextStop = start;
  runCount = 1;
  runsDone = interval = unit = forEver = 0;
  Copy(commandFile, file, sizeof commandFile);
  logging = logs;
  logOption = 0;
  Copy(name, jobName, sizeof name);
  next = nullptr;
  owner = nullptr;
}

TScdItem::TScdItem(int k, int s, const char* file, int chan, int logs, const char* jobName) {
  Init(k, s, file, chan, logs, jobName);
}

TScdItem::TScdItem(int k, int s, int chan, const char* identity, const SYSTEMTIME& first, const SYSTEMTIME& end,
                   int runs, int every, int per, const char* file, int logs, const char* jobName) {
  Init(k, s, file, chan, logs, jobName);
  Copy(channelIdentity, identity, sizeof channelIdentity);
  start = nextStart = first;
  stop = nextStop = end;
  // Seconds are dropped from all four times, so that jobs compare by the minute just as entries
  // from the dialogs do.
  start.wSecond = start.wMilliseconds = nextStart.wSecond = nextStart.wMilliseconds = 0;
  stop.wSecond = stop.wMilliseconds = nextStop.wSecond = nextStop.wMilliseconds = 0;
  runCount = runs;
  interval = every;
  unit = per;
}

TScdItem::~TScdItem() {
  // A job may be deleted during a run, while its log is still open.
  if (log) {
    log->Close();
    delete log;
  }
}

// A job without the logging flag reports success without touching any file.
int TScdItem::Attach() { return logging ? OpenLog() : 1; }

// When the log could not be opened the lines are dropped and the job itself goes on.
void TScdItem::Write(const char* text) {
  if (logging && log) log->Write(text);
}

void TScdItem::Detach() {
  if (logging) CloseLog();
}

int TScdItem::CloseLog() {
  // No open log counts as success, so this may be called at any time, as OpenLog does. Otherwise
  // the result of closing the file is returned, and the pointer is cleared in either case.
  if (!log) return 1;
  int result = log->Close();
  delete log;
  log = nullptr;
  return result;
}

int TScdItem::OpenLog() {
  // A log left from the run before is closed first, since the pointer is overwritten below.
  CloseLog();
  if (owner) owner->CheckDiskSpace();
  // The path is normally made once, so later runs append to the first run's file. With option 1 it
  // is made anew for each run; as the name holds the date, a daily job then gets a file per day,
  // while two runs on one day still share theirs.
  if (!logPath[0] || logOption == 1) {
    if (owner) owner->MakeLogPath(logPath, name);
  }
  TTextFile* file = new TTextFile(0, 0);
  // An existing file is continued, not emptied. Others may read the log while the job holds it,
  // but not write to it.
  int error = FileExists(logPath) ? file->Append(logPath, _SH_DENYWR) : file->Create(logPath, _SH_DENYWR);
  if (!error && file->Opened()) {
    log = file;
    WriteLogHeader();
    return 1;
  }
  delete file;
  // The file can fail to open without an error code; that case is reported as PXF_CANTCREATE. The
  // owner is null for a job that is in no list yet.
  if (owner) owner->Host().ReportError(error ? error : PXF_CANTCREATE, logPath);
  TPxTrace::instance().Log(32769, "Could not create/append scheduled log file %s", logPath);
  return 0;
}

void TScdItem::WriteLogHeader() {
  if (!log) return;
  log->Write(ScdDashLine);
  // Name, file and channel stand only above the first run. Later runs write the shorter block with
  // date and repeat.
  if (runsDone == 0) {
    log->WriteFrm("## NAME:     %s\n", name);
    log->WriteFrm("## FILE:     %s\n", commandFile);
    log->WriteFrm("## CHANNEL:  #%d %s\n", channel, channel == 0 ? channelDisplay : "");
  }
  SYSTEMTIME now;
  ScdNow(&now);
  char date[PX_PATHSIZE], time[PX_PATHSIZE];
  FormatDate(date, now.wYear, now.wMonth, now.wDay);
  FormatTime(time, now.wHour, now.wMinute, now.wSecond);
  log->WriteFrm("## DATE:     %s  %s\n", date, time);
  char runs[16];
  sprintf(runs, "%d", runCount);
  // runsDone counts the runs before this one: with 2 done out of 5 the line reads "3(5)", or
  // "3(for ever)".
  log->WriteFrm("## REPEAT:   %d(%s)\n", runsDone + 1, forEver ? "for ever" : runs);
  if (forEver || runCount != 0) {
    char every[64];
    GetIntervalText(every, sizeof every);
    log->WriteFrm("## INTERVAL: %s\n", every);
  }
  log->Write(ScdDashLine);
}

// --------------------------------------------------------------- texts

void TScdItem::GetChannelText(char* out, int size) const {
  // AllChannels is negative and has to be tested before the window numbers. Channel 0 means a
  // channel without a window number, known only by its display text.
  if (channel == AllChannels) {
    Copy(out, "All Channels", size);
  } else if (channel > 0) {
    char channelName[ScdNameSize] = "";
    if (owner) owner->Host().ChannelName(channel, channelName, sizeof channelName);
    snprintf(out, size, "#%d %s", channel, channelName);
  } else {
    Copy(out, channelDisplay, size);
  }
}

void TScdItem::GetIntervalText(char* out, int size) const {
  // A single run has no interval and gives "". Otherwise unit hour with interval 3 gives "3
  // hours", with interval 1 just "hour"; "immediately" never carries a number.
  if (!forEver && runCount <= 1) Copy(out, "", size);
  else if (unit != UnitImmediately && interval > 1) snprintf(out, size, "%d %ss", interval, ScdUnitWord(unit));
  else Copy(out, ScdUnitWord(unit), size);
}

void TScdItem::GetStatusText(char* out, int size) const {
  if (state == ScdPending) {
    snprintf(out, size, " Cannot transmit to channel #%d yet", channel);
  } else if (state == ScdMissed) {
    Copy(out, " Right-click to cancel or start transmission", size);
  } else if (state == ScdWaiting && Repeats() && runsDone > 0) {
    char when[2 * PX_PATHSIZE];
    ScdTimeText(when, nextStart);
    // With 2 runs done this reads " Repeated: 2 times.  Next transmission: ..." and the next
    // start. Before the first run the text stays a single blank.
    snprintf(out, size, " Repeated: %d time%s.  Next transmission: %s", runsDone, runsDone == 1 ? "" : "s", when);
  } else {
    Copy(out, " ", size);
  }
}

void TScdItem::GetRowText(char* out, int size) const {
  char channelText[ScdNameSize], first[2 * PX_PATHSIZE], last[2 * PX_PATHSIZE] = "", repeat[16] = "", every[64];
  GetChannelText(channelText, sizeof channelText);
  ScdTimeText(first, start);
  // A transmission's end is known only once it is done, so its column stays empty until then. A
  // sleep has a planned stop from the beginning.
  if (kind == ScdSleep || IsDoneState(state)) ScdTimeText(last, stop);
  if (forEver) strcpy(repeat, "for ever");
  else if (runCount) sprintf(repeat, "%d", runCount);
  GetIntervalText(every, sizeof every);
  // The commas separate the columns of the row, so an empty text must still keep its place between
  // them.
  snprintf(out, size, "%s%c%s%c%s,%s,%s,%s,%s,%s", ScdStateWord(state), ',', ScdKindWord(kind), ',', channelText,
           first, last, repeat, every, commandFile);
}

int TScdItem::WriteRecord(char* buffer, int size) const {
  // A record longer than the reader's line would come back as several
  // lines: the two long texts are cut so that the line still fits.
  enum { Cut = 800 };
  const char* identity = channelIdentity;
  const char* jobName = name;
  char shortIdentity[Cut + 1], shortName[Cut + 1];
  char first[32], nextFirst[32], end[32], nextEnd[32];
  DateFields(first, start);
  DateFields(nextFirst, nextStart);
  DateFields(end, stop);
  DateFields(nextEnd, nextStop);
  // The first pass writes the texts in full. Only if that line is too long does the second pass
  // run, with identity and name cut to 800 characters each.
  for (int pass = 0; pass < 2; ++pass) {
    int n;
    if (kind == ScdSleep) {
      n = snprintf(buffer, size, "%s,%s,%i,\"%s\",%s,%s,%s,%s,%i,%i,%s,%i,%i,%i,\"%s\"", "SLEEP", FileStateWord(*this),
                   channel, identity, first, nextFirst, end, nextEnd, runCount, runsDone, ScdUnitWord(unit), interval,
                   logging ? 1 : 0, logOption, jobName);
    } else {
      // The order of the fields is the file's format. Unlike a sleep, a transmission has its
      // command file and forEver in the line but no next stop time.
      n = snprintf(buffer, size, "%s,%s,%i,\"%s\",%s,%s,%s,%i,%i,%s,%i,\"%s\",%i, %i,\"%s\",%i", "TRANSMIT",
                   FileStateWord(*this), channel, identity, first, nextFirst, end, runCount, runsDone,
                   ScdUnitWord(unit), interval, commandFile, logging ? 1 : 0, logOption, jobName, forEver ? 1 : 0);
    }
    // snprintf returns the length the whole text would need, so n < size proves that nothing was
    // cut off. The line must also stay below the reader's own limit, whatever the size of the
    // buffer.
    if (n >= 0 && n < ScdLineSize - 1 && n < size) return n;
    lstrcpynA(shortIdentity, channelIdentity, sizeof shortIdentity);
    lstrcpynA(shortName, name, sizeof shortName);
    identity = shortIdentity;
    jobName = shortName;
  }
  // Even the shortened line did not fit: the caller gets an empty text and length 0, not half a
  // record.
  if (size > 0) buffer[0] = 0;
  return 0;
}
