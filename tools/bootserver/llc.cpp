/*
 * Builds, runs and stops the LLC's threads. The manager creates the queues, opens the packet layer
 * and sets up station, links and timers before it starts the receive and send engines, which use
 * them. The receive thread passes frames to the station until the queues' stop flag is set.
 * Shutdown stops the threads but leaves the objects in place; the destructor frees them.
 */
#include "llc.h"

#include <mmsystem.h>

#include "logadm.h"
#include "sysabort.h"

llcRcvEng::llcRcvEng(packet_c& packet, llcStation& station, llcQueues& queues)
    : packet_(packet), station_(station), queues_(queues) {
  packet_.InitReceive();
  // Created suspended so that the priority is set before the thread runs its first instruction.
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) throw EAbort();
  SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
  ResumeThread(thread_);
}

llcRcvEng::~llcRcvEng() {
  if (!thread_) return;
  // Waits without limit, so the queues and the packet layer must have been told to stop before;
  // otherwise this hangs.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool llcRcvEng::Join(DWORD ms) { return !thread_ || WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0; }

DWORD WINAPI llcRcvEng::Run(LPVOID self) {
  llcRcvEng* engine = (llcRcvEng*)self;
  LogMessage(SystemMsg, "Starting receive thread", 0);
  while (!engine->queues_.Stopping()) {
    unsigned char* data = nullptr;
    int length = 0;
    if (engine->packet_.Receive(data, length))
      engine->station_.Receive(data, length);
    else if (engine->packet_.Closing())
      Sleep(10);  // every read is back; the stop flag comes next
  }
  return 0;
}

llcManager* llcManager::current_ = nullptr;

llcManager::llcManager(PacketFatal& fatal, CloseNetworkView& close) : close_(close), packet_(fatal) {
  InitializeCriticalSection(&lock_);
  // Stays suspended until the constructor's last line, so the manager loop cannot meet a
  // half-built object.
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) throw EAbort();
  SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
  // The 8 ms and 30 ms sleeps of the LLC need the finest timer period.
  TIMECAPS caps = {};
  // Takes the device's minimum only when it is above 1: a minimum of 5 gives 5, while a minimum of
  // 1 or a failed query gives 1. The same value must go to timeEndPeriod.
  period_ = timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR && caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
  timeBeginPeriod(period_);
  LogMessage(SystemMsg, "System time resolution set to (ms):", period_);
  try {
    if (!queues_.Create()) throw EAbort();
    packet_.Open();
    station_ = new llcStation(&lock_, queues_, timers_);
    link_host_ = new StationLinkHost(*station_);
    links_ = new llcConnection(&lock_, station_->Tx(), timers_, &station_->Stats(), *link_host_);
    station_->SetLinks(links_);
    if (!timers_.StartThread()) throw EAbort();
    receiver_ = new llcRcvEng(packet_, *station_, queues_);
    sender_ = new llcSndEng(packet_, station_->Tx(), queues_.tx_semaphore(), &station_->Stats());
  } catch (...) {
    // The manager thread never ran; what was started ends here.
    queues_.Stop();
    packet_.RequestStop();
    timers_.Terminate();
    delete sender_;
    if (receiver_) receiver_->Join(INFINITE);
    delete receiver_;
    DeleteLinks();
    delete station_;
    TerminateThread(thread_, 0);
    CloseHandle(thread_);
    timeEndPeriod(period_);
    DeleteCriticalSection(&lock_);
    throw;
  }
  current_ = this;
  static bool registered = false;
  // Registered once per process, even if managers come and go; the procedure looks up the current
  // one through current_.
  if (!registered) AddTerminateProc(Terminate);
  registered = true;
  ResumeThread(thread_);
}

llcManager::~llcManager() {
  Shutdown();
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  // The engines go before the links and the station, which they work on.
  delete sender_;
  delete receiver_;
  timers_.Terminate();
  DeleteLinks();
  delete station_;
  timeEndPeriod(period_);
  if (current_ == this) current_ = nullptr;
  DeleteCriticalSection(&lock_);
}

void llcManager::DeleteLinks() {
  // The station lets go of the links before they are deleted, so it holds no dangling pointer.
  if (station_) station_->SetLinks(nullptr);
  delete links_;
  delete link_host_;
  links_ = nullptr;
  link_host_ = nullptr;
}

DWORD WINAPI llcManager::Run(LPVOID self) {
  llcManager* manager = (llcManager*)self;
  manager->queues_.RunManager();
  Sleep(2000);
  return 0;
}

bool llcManager::Terminate() {
  if (current_) current_->Shutdown();
  // True lets the remaining terminate procedures run and the program end.
  return true;
}

bool llcManager::Shutdown() {
  // A later call, such as the destructor's after the terminate procedure, returns at once.
  if (queues_.Stopping()) return true;
  close_.Show();
  close_.SetProgress(0);
  packet_.RequestStop();
  queues_.Stop();
  // Shows 25, 50, 75 and 100 with a pause after the first three, so three times step_ms in all.
  for (int percent = 25; percent <= 100; percent += 25) {
    close_.SetProgress(percent);
    if (percent < 100) Sleep(step_ms);
  }
  // The threads end: the receive thread once the wake-up frames brought
  // every read back. The rings stay until the manager goes, for a request
  // still on its way from another thread.
  timers_.Terminate();
  sender_->Terminate();
  receiver_->Join(INFINITE);
  Sleep(100);
  close_.Hide();
  return true;
}
