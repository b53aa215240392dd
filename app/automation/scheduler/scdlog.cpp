// The logs of running jobs: the observer list that takes every logged
// line, the log file's name, the low-disk warning and the state blocks.
#include <stdio.h>
#include <string.h>

#include "pathutil.h"
#include "pxutil.h"
#include "scheduler.h"

// Builds directory, "ScheduledLog_", name, "_", date and ".log" into path, which must hold
// MAX_PATH characters. The same name on the same day gives the same path, which the job sheet
// relies on when it looks for an existing log.
void MakeScheduledLogPath(char* path, const char* logDirectory, const char* name, const SYSTEMTIME& day) {
  char file[ScdNameSize + 64];
  char date[16];
  sprintf(date, "%04d%02d%02d", day.wYear, day.wMonth, day.wDay);
  // The whole path must fit: a long name gives way, the date and the
  // extension stay.
  int room = MAX_PATH - 1 - (int)strlen(logDirectory) - (int)strlen("ScheduledLog__.log") - (int)strlen(date);
  // With a directory of 20 characters, 259 - 20 - 18 - 8 leaves 213 for the name. A very long
  // directory would make this negative; the name is then left out.
  if (room < 0) room = 0;
  char shortName[ScdNameSize];
  // The count given to lstrcpynA includes the terminating zero, hence room + 1.
  lstrcpynA(shortName, name ? name : "", room + 1 < ScdNameSize ? room + 1 : ScdNameSize);
  snprintf(file, sizeof file, "ScheduledLog_%s_%s.log", shortName, date);
  // Done on the bare file name, before the directory with its backslashes and colon is put in
  // front.
  MakeValidFileName(file);
  snprintf(path, MAX_PATH, "%s%s", logDirectory, file);
}

void TScheduler::MakeLogPath(char* path, const char* name) {
  char dir[MAX_PATH] = "";
  host.DefaultDirectory(ScdLogDirType, dir);
  SYSTEMTIME now;
  ScdNow(&now);
  MakeScheduledLogPath(path, dir, name, now);
}

void TScheduler::AttachLog(TObserver* observer) {
  // An observer listed twice would get each line twice. The result of Attach is not looked at: a
  // job whose log failed to open stays listed and drops its lines.
  if (IsAttached(observer)) return;
  observer->Attach();
  observers.push_back(observer);
}

void TScheduler::DetachLog(TObserver* observer) {
  for (size_t i = 0; i < observers.size(); ++i)
    if (observers[i] == observer) {
      // Detached while still listed, then removed. The loop must end here because erase has
      // shifted the entries.
      observer->Detach();
      observers.erase(observers.begin() + i);
      return;
    }
}

void TScheduler::Broadcast(const char* text) {
  // A copy: a write never changes the list, but a log may be the last
  // reference to a job that goes meanwhile.
  std::vector<TObserver*> now = observers;
  for (TObserver* observer : now) observer->Write(text);
}

int TScheduler::IsAttached(const TObserver* observer) const {
  for (TObserver* o : observers)
    if (o == observer) return 1;
  return 0;
}

void TScheduler::CheckDiskSpace() {
  char dir[MAX_PATH] = "";
  host.DefaultDirectory(ScdLogDirType, dir);
  char root[4];
  // Four characters take the first three of the directory, such as "C:\", and the zero.
  lstrcpynA(root, dir, sizeof root);
  long long free = host.FreeBytes(root);
  // A negative value means that the space could not be read, and that gives no warning.
  if (free >= 0 && free < 1000000) host.LowDiskWarning();
}

void TScheduler::SetJobState(TScdItem* job, int state) {
  // Only a real change is logged. Blocks go through Broadcast and therefore into each attached
  // log, not just this job's. The old state is needed for the choices below, so job->state is set
  // only after them.
  if (job->logging && state != job->state) {
    SYSTEMTIME now;
    ScdNow(&now);
    char date[MAX_PATH], time[MAX_PATH], when[2 * MAX_PATH + 4];
    FormatDate(date, now.wYear, now.wMonth, now.wDay);
    FormatTime(time, now.wHour, now.wMinute, now.wSecond);
    sprintf(when, "%s  %s", date, time);
    char block[3 * MAX_PATH];
    const char* word = nullptr;
    // A state without a block here, such as waiting, leaves word null; the log is then detached
    // without a closing line.
    switch (state) {
      case ScdPending: word = "%s## TRANSMISSION PENDING  %s\n%s\n"; break;
      case ScdFinished: word = "%s## TRANSMISSION FINISHED  %s\n%s\n"; break;
      case ScdStopped: word = "%s## TRANSMISSION STOPPED  %s\n%s\n"; break;
      case ScdCancelled: word = "%s## TRANSMISSION CANCELLED  %s\n%s\n"; break;
      case ScdMissed: word = "%s## TRANSMISSION MISSED  %s\n%s\n"; break;
    }
    if (state == ScdActive) {
      if (job->state == ScdPaused) {
        sprintf(block, "%s## TRANSMISSION RESUMED  %s\n%s\n", ScdDashLine, when, ScdDashLine);
        Broadcast(block);
      } else {
        // Attaching opens the log, whose header takes the place of a start block. Only a paused
        // job is resumed, as its log is still attached.
        AttachLog(job);
      }
    } else if (state == ScdPaused) {
      if (job->state == ScdActive) {
        sprintf(block, "%s## TRANSMISSION PAUSED %s\n%s\n", ScdDashLine, when, ScdDashLine);
        Broadcast(block);
      } else {
        AttachLog(job);
      }
    } else {
      if (word) {
        sprintf(block, word, ScdDashLine, when, ScdDashLine);
        Broadcast(block);
      }
      // Comes after the broadcast, so that the job's own log still receives its final block.
      DetachLog(job);
    }
  }
  job->state = state;
  // The row is refreshed even when the state is the same, since callers also come here after
  // moving the job's times.
  if (window) {
    window->RefreshRow(job);
    if (window->SelectedJob() == job) host.ShowSelectedJob(job);
  }
}
