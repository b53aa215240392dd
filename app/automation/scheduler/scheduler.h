// The scheduler: the job list, its files, the logs of running jobs, the
// periodic check that starts due jobs, the transmission reports that move
// them on, and the handling of missed jobs and clock changes.
#pragma once

#include <windows.h>

#include <vector>

#include "scdhost.h"
#include "scdjob.h"

struct SchedulerOptions;

// The header of every scheduler file (compared without the version).
extern const char ScdFileHeader[];
enum { ScdLineSize = 2048 };
// The 69 dashes (and line end) around the blocks of a job log.
extern const char ScdDashLine[];
// The file type of the log directory and of the scheduler directory.
enum { ScdLogDirType = 6, ScdFileDirType = 11 };

// "ScheduledLog_<name>_<yyyymmdd>.log" in the log directory (ending with a
// backslash), the file-name part made valid; path holds 260 characters.
void MakeScheduledLogPath(char* path, const char* logDirectory, const char* name, const SYSTEMTIME& day);

class TScheduler {
 public:
  // Reads the last schedule (LastScheduled.txt in the scheduler
  // directory) unless told not to, and applies the history option.
  TScheduler(TSchedulerHost& host, int readLast = 1);
  // Writes the last schedule.
  ~TScheduler();

  TSchedulerHost& Host() { return host; }
  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  // ---- the list
  TScdItem* First() const { return jobs; }
  int Count() const;
  void AddJob(TScdItem* job);
  void RemoveJob(TScdItem*& job);
  void Clear();
  int IsNameFree(const char* name) const;
  // Names compared or looked up so far: the work of naming jobs.
  long long NameChecks() const { return nameChecks; }
  void MakeJobName(char* out) const;
  void MakeTransmitName(char* out) const;
  void MakeSleepName(char* out) const;
  int HasOpenJobs() const;
  int HasBusyJobs() const;
  static int IsNotLater(const SYSTEMTIME& a, const SYSTEMTIME& b);
  static int AddInterval(SYSTEMTIME& time, int interval, int unit);
  // The job's next start and/or next stop one interval on; a month or
  // year keeps the job's own day of the month where the month has it.
  enum { MoveStart = 1, MoveStop = 2 };
  void MoveOn(TScdItem& job, int which);
  int Contains(const TScdItem* job) const;

  // ---- files
  static int IsScheduleFile(const char* path);
  // 1 when the file was written whole (a new file that replaces the old).
  int WriteFile(const char* path);
  // 1 when the file could be opened.
  int ReadFile(const char* path);
  // A record line as a job, or null when it does not parse.
  TScdItem* ParseRecord(const char* line);
  // LastScheduled.txt in the scheduler directory.
  void LastScheduledPath(char* out);

  // ---- logs
  void AttachLog(TObserver* observer);
  void DetachLog(TObserver* observer);
  void Broadcast(const char* text);
  int IsAttached(const TObserver* observer) const;
  void CheckDiskSpace();
  void MakeLogPath(char* path, const char* name);

  // ---- the run
  void Check();
  int StartTransmission(TScdItem* job);
  void ResumePending(int channel);
  void RestartTransmission(TScdItem* job);
  void StartSleep(TScdItem* job);
  void EndSleep(TScdItem* job);
  void SetJobState(TScdItem* job, int state);
  TScdItem* TrackTransmission(int channel, const char* file, int report);
  // A channel's report on its transmission (3 started or resumed, 4
  // paused, 5 finished, 6 stopped, 7 cancelled): 0 when no job is
  // concerned.
  int UpdateJobState(int channel, const char* file, int report);
  int HasActiveJobForChannel(const char* identity);
  void DetachChannel(int channel, int flag);
  // A transmission job of an automation or DDE client; the callers check
  // the values. Returns 1.
  int AddScheduledTransmission(const char* commandFile, int channel, const SYSTEMTIME& start, int runCount,
                               int interval, int unit, int logging);
  void ApplyHistoryOptions();
  void TrimByCount(int count);
  void TrimByDays(int days);
  void RemoveDone();
  // The periodic timer's step: the check and the trimming by days.
  void TimerStep();
  void Warn(const char* text, int channel);

  // ---- missed jobs and clock changes
  void HandleMissedJobs();
  void AskMissedAction(const SYSTEMTIME& now);
  void ApplyMissedChoice(const SYSTEMTIME& now, int choice);
  void CancelMissed(const SYSTEMTIME& now);
  void TransmitMissed(const SYSTEMTIME& now);
  void MarkMissed(const SYSTEMTIME& now);
  void ClockAdjusted();
  void AskClockAction();
  void ApplyClockChoice(int choice);
  void CancelWaiting();

  // ---- the window's rows (null without the window)
  void SetRows(TScdRows* rows) { window = rows; }
  TScdRows* Rows() const { return window; }
  void RefreshAll();

  TScdItem* RunningJob(int channel) const;
  int FirstCheck() const { return firstCheck; }
  int Suspended() const { return suspended; }

 private:
  int IsOverdue(const TScdItem& job, const SYSTEMTIME& now) const;
  void BeginRun(TScdItem* job);
  void RemoveWithRow(TScdItem* job);
  // Clears what refers to a job that is about to go.
  void Forget(TScdItem* job);
  void FreeName(const char* format, char* out) const;
  void SleepChannels(const TScdItem& job, int on);

  // While a file is read: the list's names, and per name format the
  // smallest number that may still be free. A read only adds names, so
  // the unnamed jobs of a file are named without walking the list for
  // every number tried.
  struct TNameIndex;
  friend struct TNameIndexScope;

  TSchedulerHost& host;
  TScdItem* jobs;
  TNameIndex* names = nullptr;
  mutable long long nameChecks = 0;
  std::vector<TScdItem*> running;
  TScdRows* window;
  int firstCheck;
  int suspended;
  std::vector<TObserver*> observers;
};
