// Scheduler files as "Load schedule" and the start (LastScheduled.txt)
// read them: every line that parses becomes a job that keeps the file's
// promises (a kind, state and unit of the tables, no more runs done than
// runs unless for ever, a transmission with a name), and the schedule
// written back reads again into as many jobs.
#include <windows.h>

#include <string>

#include "apptargets.h"
#include "apptest.h"
#include "scheduler.h"

namespace {

// Set once by SetUp before the first input; RunSchedule builds both its file paths from it, and
// the host below hands it out as the default directory.
std::string folder;

// A program without channel windows; the scheduler's own file goes to the
// target's folder.
class TQuietHost : public TSchedulerHost {
 public:
  int ChannelLimit() override { return 8; }
  int HasChannel(int) override { return 0; }
  void ChannelName(int, char* out, int size) override { lstrcpynA(out, "", size); }
  void ChannelIdentity(int, char* out, int size) override { lstrcpynA(out, "", size); }
  int FindChannel(const char*) override { return -1; }
  int OpenChannel(const char*) override { return 0; }
  // The identity is returned unchanged, cut to size - 1 characters, so a name from the file is not
  // replaced by the host.
  void ResolveIdentity(const char* identity, char* out, int size) override { lstrcpynA(out, identity, size); }
  int IsReadyToTransmit(int) override { return 0; }
  int IsPortOpening(int) override { return 0; }
  void Connect(int) override {}
  void TransmitFile(int, const char*) override {}
  void SetScheduledSleep(int, int) override {}
  void PostChannelCommand(int) override {}
  // The caller's buffer has to hold MAX_PATH characters; the path ends in a backslash, ready for a
  // file name.
  void DefaultDirectory(int, char* out) override { lstrcpynA(out, (folder + "\\").c_str(), MAX_PATH); }
  void Warn(const char*, int) override {}
  void ReportError(int, const char*) override {}
  long long FreeBytes(const char*) override { return 1LL << 40; }
  void LowDiskWarning() override {}
  void PostCheck() override {}
  void ShowSchedulerWindow() override {}
  void BringToFront() override {}
  void ShowSelectedJob(const TScdItem*) override {}
  int AskMissed(int, int*) override { return -1; }
  int AskClock(int, int*) override { return -1; }
};

void SetUp() { folder = FuzzAppFolder("fuzz_schedule"); }

// The test is a plain range, so it holds only while the states are numbered without gaps from
// ScdWaiting to ScdMissed.
bool Known(int state) { return state >= ScdWaiting && state <= ScdMissed; }

int RunSchedule(const uint8_t* data, size_t size) {
  const std::string path = folder + "\\schedule.txt", again = folder + "\\written.txt";
  if (!FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size))) {
    FuzzFail("the input file could not be written");
    return -1;
  }
  // Locals are destroyed in reverse order: the scheduler goes first, then the host it was given,
  // then the lists.
  TFreshLists lists;
  TQuietHost host;
  TScheduler scheduler(host, 0);
  if (!scheduler.ReadFile(path.c_str())) FuzzFail("the file could not be read");
  int jobs = 0, named = 0;
  for (TScdItem* job = scheduler.First(); job; job = job->next) {
    ++jobs;
    if (job->kind != ScdTransmit && job->kind != ScdSleep) FuzzFail("a job of kind %d", job->kind);
    if (!Known(job->state)) FuzzFail("a job in state %d", job->state);
    if (job->unit < 0 || job->unit >= UnitCount) FuzzFail("a job with unit %d", job->unit);
    // A negative runCount is left out of the comparison. With runCount 2, 3 runs done fail the
    // check unless the job runs for ever.
    if (!job->forEver && job->runsDone > job->runCount && job->runCount >= 0)
      FuzzFail("%d runs done of %d", job->runsDone, job->runCount);
    if (job->kind == ScdTransmit && !job->name[0]) FuzzFail("a transmission without a name");
    if (job->name[0]) ++named;
  }
  // A file without a valid job is a normal result: nothing is written or read back, and the
  // outcome is 0.
  if (jobs && !scheduler.WriteFile(again.c_str())) FuzzFail("the schedule could not be written");
  if (jobs) {
    // The jobs of the first read are dropped, so the count below can come only from the written
    // file. Only the number is compared, not the fields.
    scheduler.Clear();
    scheduler.ReadFile(again.c_str());
    if (scheduler.Count() != jobs) FuzzFail("%d jobs written, %d read back", jobs, scheduler.Count());
  }
  // The job count sits above two flag bits: one named job gives 4 + 1 = 5, two jobs with a name 8
  // + 1 + 2 = 11. The driver keeps a mutated input whose outcome is new, so each further job count
  // counts as progress.
  return jobs * 4 + (named ? 1 : 0) + (jobs > 1 ? 2 : 0);
}

const char* const kScheduleTokens[] = {";This is a scheduled file created by Tellarc 7.2.0\r\n", "TRANSMIT,", "SLEEP,",
                                       "WAITING,", "FINISHED,", "STOPPED,", "CANCELLED,", "MISSED,", "PENDING,",
                                       "ACTIVE,", "immediately,", "minute,", "hour,", "day,", "week,", "month,",
                                       "year,", "\"All Channels\",", "\"C:\\f.cmd\",", "20261224,", "1030,", "-1,",
                                       "0,", "1,", "\"Job #1\"", ",,", "\r\n", nullptr};

}  // namespace

const TFuzzTarget kFuzzSchedule = {"schedule", RunSchedule, 8192, SetUp, kScheduleTokens};
