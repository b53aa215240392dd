// A scheduled job: the transmission of a command file on a channel, or a
// sleeping period of one channel or of all, each repeated by a rule; and
// the interface through which a running job's log takes the channels'
// lines.
#pragma once

#include <windows.h>

class TTextFile;
class TScheduler;

// The word tables of kinds, states and units.
enum { ScdTransmit = 1, ScdLog = 2, ScdSleep = 3, ScdMacro = 4 };
enum {
  ScdWaiting = 1,
  ScdPending = 2,
  ScdActive = 3,
  ScdPaused = 4,
  ScdFinished = 5,
  ScdStopped = 6,
  ScdCancelled = 7,
  ScdMissed = 8
};
enum { UnitImmediately = 0, UnitMinute, UnitHour, UnitDay, UnitWeek, UnitMonth, UnitYear, UnitCount };
enum { AllChannels = -1 };
enum { ScdNameSize = 2048, ScdPathSize = 260 };

// The list's word of a kind, a state and a unit; "" for an unknown code.
const char* ScdKindWord(int kind);
const char* ScdStateWord(int state);
const char* ScdUnitWord(int unit);
// Finished, stopped and cancelled jobs form the history.
inline int IsDoneState(int state) { return state >= ScdFinished && state <= ScdCancelled; }

// The scheduler's clock: the local time with second and millisecond as
// they are. Everything in the scheduler reads the time here; a test sets
// its own clock (null: the system's again).
typedef void (*TScdClock)(SYSTEMTIME* now);
void ScdNow(SYSTEMTIME* now);
// The same to the minute (second and millisecond 0).
void ScdNowMinute(SYSTEMTIME* now);
void SetScdClock(TScdClock clock);

// "%s  %s": the time (hours and minutes) and the short date.
void ScdTimeText(char* out, const SYSTEMTIME& time);

class TObserver {
 public:
  virtual ~TObserver() {}
  virtual int Attach() { return 1; }
  virtual void Write(const char* text) = 0;
  virtual void Detach() {}
};

class TScdItem : public TObserver {
 public:
  // Start, stop and both next times are now (to the minute); one run.
  TScdItem(int kind, int state, const char* commandFile, int channel, int logging, const char* name);
  TScdItem(int kind, int state, int channel, const char* identity, const SYSTEMTIME& start, const SYSTEMTIME& stop,
           int runCount, int interval, int unit, const char* commandFile, int logging, const char* name);
  ~TScdItem() override;

  int Attach() override;
  void Write(const char* text) override;
  void Detach() override;

  // The log of the current run (only with the logging flag): 1 when open.
  int OpenLog();
  int CloseLog();
  void WriteLogHeader();
  int LogOpen() const { return log != nullptr; }

  // Texts of the window, the status bar and the logs.
  void GetChannelText(char* out, int size) const;
  void GetIntervalText(char* out, int size) const;
  void GetStatusText(char* out, int size) const;
  void GetRowText(char* out, int size) const;
  // The record line of the scheduler file (without line end); its length.
  int WriteRecord(char* buffer, int size) const;

  int HasRunsLeft() const { return forEver || runsDone < runCount; }
  int Repeats() const { return forEver || runCount > 1; }

  int editing;
  int confirmMark;
  char channelDisplay[ScdNameSize];
  TTextFile* log;
  char logPath[ScdPathSize];
  int kind;
  int state;
  int channel;
  char channelIdentity[ScdNameSize];
  SYSTEMTIME start;
  SYSTEMTIME stop;
  SYSTEMTIME nextStart;
  SYSTEMTIME nextStop;
  int runCount;
  int runsDone;
  int interval;
  int unit;
  int forEver;
  char commandFile[ScdPathSize];
  int logging;
  int logOption;
  char name[ScdNameSize];
  TScdItem* next;
  // The scheduler whose services (channel names, log directory, warnings)
  // the job uses; set when the job is added to a list.
  TScheduler* owner;

 private:
  TScdItem(const TScdItem&) = delete;
  TScdItem& operator=(const TScdItem&) = delete;
  void Init(int kind, int state, const char* commandFile, int channel, int logging, const char* name);
};
