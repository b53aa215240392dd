/*
 * Checks the LLC's message list, its queues and its timers. Work posted to the queues takes one of
 * two routes: handler calls run on the manager thread, while indications come back to whoever
 * waits for them. The timer tests call Tick() themselves where the exact tick matters, and use a
 * second thread where the callback lock or changes to the list are at stake. Callbacks report
 * through globals or through the user pointer given to Create.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "llcqueue.h"
#include "llctimer.h"

namespace {

std::vector<int>* g_order;
CRITICAL_SECTION g_order_lock;

void Record(uint8_t code, void* address, void* data, int32_t offset, int32_t count) {
  EnterCriticalSection(&g_order_lock);
  // One number holds the code and both arguments, so a single comparison checks order and values:
  // code 1, offset 2, count 3 gives 1003002. Offset and count must stay below 1000 to keep apart.
  g_order->push_back(code * 1000000 + offset * 1000 + count);
  LeaveCriticalSection(&g_order_lock);
  (void)address;
  (void)data;
}

DWORD WINAPI RunManager(LPVOID queues) {
  ((llcQueues*)queues)->RunManager();
  return 0;
}

DWORD WINAPI PostSecond(LPVOID queues) {
  ((llcQueues*)queues)->PostHandlerCall(Record, 2, nullptr, nullptr, 5, 4);
  return 0;
}

TEST(MsgList, FifoAndCount) {
  MsgList list;
  int32_t kind;
  void* message;
  EXPECT_FALSE(list.Take(kind, message));
  list.Append(4, new LlcMessage{4});
  list.Append(5, new LlcMessage{5});
  EXPECT_EQ(list.Count(), 2);
  ASSERT_TRUE(list.Take(kind, message));
  EXPECT_EQ(kind, 4);
  delete (LlcMessage*)message;
  // Appending to a list already taken from checks that the tail still holds: 5 must come out
  // before 6.
  list.Append(6, new LlcMessage{6});
  ASSERT_TRUE(list.Take(kind, message));
  EXPECT_EQ(kind, 5);
  delete (LlcMessage*)message;
  EXPECT_EQ(list.Count(), 1);  // the last one is freed with the list
}

TEST(LlcQueues, HandlerCallsRunInAppendOrderOnTheManagerThread) {
  InitializeCriticalSection(&g_order_lock);
  std::vector<int> order;
  g_order = &order;
  llcQueues queues;
  ASSERT_TRUE(queues.Create());
  HANDLE manager = CreateThread(nullptr, 0, RunManager, &queues, 0, nullptr);
  queues.PostHandlerCall(Record, 1, nullptr, nullptr, 2, 3);
  HANDLE poster = CreateThread(nullptr, 0, PostSecond, &queues, 0, nullptr);
  // Waiting for the poster to end fixes the order of the second and third calls, which come from
  // different threads.
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);
  queues.PostHandlerCall(Record, 3, nullptr, nullptr, 7, 6);
  DWORD until = GetTickCount() + 60000;
  for (;;) {
    EnterCriticalSection(&g_order_lock);
    size_t done = order.size();
    LeaveCriticalSection(&g_order_lock);
    // The signed difference keeps the deadline right when GetTickCount wraps to zero. A timeout
    // only leaves the loop; the comparison at the end then fails.
    if (done == 3 || (int)(GetTickCount() - until) > 0) break;
    Sleep(10);
  }
  queues.Stop();
  // Once the manager thread has ended, order can be read without the lock, and g_order is no
  // longer used when the vector goes out of scope.
  WaitForSingleObject(manager, INFINITE);
  CloseHandle(manager);
  EXPECT_EQ(order, (std::vector<int>{1003002, 2004005, 3006007}));
}

TEST(LlcQueues, IndicationQueuedBeforeTheWaitIsReturnedAtOnceWithItsFields) {
  llcQueues queues;
  ASSERT_TRUE(queues.Create());
  StationIndication in;
  in.ipb_index = 9;
  in.reserved[0] = 1;
  in.reserved[1] = 2;
  queues.PostIndication(kIpbCfm, in);
  StationIndication reg;
  reg.result = 3;
  reg.max_size = 1496;
  queues.PostIndication(kRegCfm, reg);
  StationIndication en;
  en.result = 5;
  queues.PostIndication(kEnableCfm, en);
  queues.PostIndication(kDisablCfm, StationIndication());
  StationIndication out;
  // All four indications are already queued, so one thread can post and wait without blocking.
  // Since out is reused, only the fields that belong to the kind just returned are checked.
  ASSERT_EQ(queues.WaitIndication(out), kIpbCfm);
  EXPECT_EQ(out.ipb_index, 9);
  EXPECT_EQ(out.reserved[0], 1);
  EXPECT_EQ(out.reserved[1], 2);
  ASSERT_EQ(queues.WaitIndication(out), kRegCfm);
  EXPECT_EQ(out.result, 3);
  EXPECT_EQ(out.max_size, 1496);
  ASSERT_EQ(queues.WaitIndication(out), kEnableCfm);
  EXPECT_EQ(out.result, 5);
  ASSERT_EQ(queues.WaitIndication(out), kDisablCfm);
}

int g_fired[4];
// The user pointer carries an index into g_fired, not an address.
void Fire(void* user) { ++g_fired[(intptr_t)user]; }

// The tick at which a timer started with ms fires.
int FiringTick(llcTimer_c& timer, int32_t ms) {
  llcTimer_c::Record* record = timer.Create(Fire, (void*)0);
  g_fired[0] = 0;
  timer.Start(ms, record);
  int tick = 0;
  // The cap ends the loop if the timer never fires; the longest time tried, 3000 ms, needs 100
  // ticks.
  while (!g_fired[0] && tick < 1000) {
    timer.Tick();
    ++tick;
  }
  timer.Delete(record);
  return tick;
}

TEST(LlcTimer, FiresAtTickTMinus15Div30Plus1) {
  llcTimer_c timer;
  // The values sit on both sides of a step: 44 gives 29 / 30 + 1 = 1, 45 gives 30 / 30 + 1 = 2.
  // For 1 the division -14 / 30 truncates to 0, so it also fires at tick 1.
  for (int32_t ms : {1, 15, 16, 44, 45, 46, 50, 300, 1000, 3000})
    EXPECT_EQ(FiringTick(timer, ms), (ms - 15) / 30 + 1) << ms;
}

TEST(LlcTimer, StopStartIfIdleRestartAndDelete) {
  llcTimer_c timer;
  g_fired[1] = g_fired[2] = 0;
  llcTimer_c::Record* a = timer.Create(Fire, (void*)1);
  llcTimer_c::Record* b = timer.Create(Fire, (void*)2);
  EXPECT_FALSE(timer.Running(a));
  timer.Start(1000, a);
  timer.Start(100, b);
  timer.Tick();
  timer.StartIfIdle(45, a);  // running: left as it is
  timer.Stop(b);
  // Six ticks in all tell the cases apart: b, if not stopped, would fire at tick 3, and a, if
  // restarted with 45, two ticks after that. Its own 1000 ms need 33.
  for (int i = 0; i < 5; ++i) timer.Tick();
  EXPECT_EQ(g_fired[1], 0);
  EXPECT_EQ(g_fired[2], 0);
  timer.StartIfIdle(45, b);
  timer.Tick();
  timer.Tick();
  EXPECT_EQ(g_fired[2], 1);
  EXPECT_FALSE(timer.Running(b));
  timer.Start(45, a);  // a running timer is restarted
  timer.Tick();
  timer.Tick();
  EXPECT_EQ(g_fired[1], 1);
  timer.Delete(a);
  timer.Start(15, b);
  timer.Tick();
  EXPECT_EQ(g_fired[2], 2);
}

struct Chain {
  llcTimer_c* timer;
  llcTimer_c::Record* self;
  int fired;
};

void Again(void* user) {
  Chain* chain = (Chain*)user;
  // A callback may start timers and make new ones: the walk does not hold
  // the lock around it.
  if (++chain->fired < 3) chain->timer->Start(15, chain->self);
  chain->timer->Create(nullptr, nullptr);
}

TEST(LlcTimer, CallbacksChangeTimersAndOtherThreadsChangeTheListWhileTheThreadRuns) {
  llcTimer_c timer;
  Chain chain{&timer, nullptr, 0};
  chain.self = timer.Create(Again, &chain);
  timer.Start(15, chain.self);
  for (int i = 0; i < 5; ++i) timer.Tick();
  // The third call does not start the timer again, so the count stays at 3 although five ticks
  // ran.
  EXPECT_EQ(chain.fired, 3);
  ASSERT_TRUE(timer.StartThread());
  // Whether a timer fires before its Delete depends on the thread, so no count is checked; the
  // loop only has to get through.
  for (int i = 0; i < 2000; ++i) {
    llcTimer_c::Record* r = timer.Create(Fire, (void*)3);
    timer.Start(15, r);
    timer.Delete(r);
  }
  timer.Terminate();
}

// The fields are atomic because the callback may run on another thread while the test reads them.
struct LockedFire {
  CRITICAL_SECTION* lock;
  std::atomic<int> fired{0};
  std::atomic<bool> held{false};
};

void FireLocked(void* user) {
  LockedFire* f = (LockedFire*)user;
  // The callback runs holding the LLC lock.
  f->held = f->lock->OwningThread == (HANDLE)(ULONG_PTR)GetCurrentThreadId();
  ++f->fired;
}

DWORD WINAPI TickOnce(LPVOID timer) {
  ((llcTimer_c*)timer)->Tick();
  return 0;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms = 60000) {
  DWORD until = GetTickCount() + ms;
  while (!done()) {
    if ((int)(GetTickCount() - until) > 0) return false;
    Sleep(5);
  }
  return true;
}

TEST(LlcTimer, CallbacksWaitForTheLLCLockAndATimerStoppedMeanwhileDoesNotFire) {
  CRITICAL_SECTION llc;
  InitializeCriticalSection(&llc);
  llcTimer_c timer;
  timer.SetCallbackLock(&llc);
  LockedFire a{&llc}, b{&llc};
  llcTimer_c::Record* ra = timer.Create(FireLocked, &a);
  llcTimer_c::Record* rb = timer.Create(FireLocked, &b);
  timer.Start(15, ra);
  timer.Start(15, rb);
  // A request holds the LLC lock: both expire, neither callback runs yet.
  EnterCriticalSection(&llc);
  // The thread starts only after the LLC lock is taken; otherwise a callback could run before the
  // test stops its timer.
  HANDLE thread = CreateThread(nullptr, 0, TickOnce, &timer, 0, nullptr);
  // Both timers no longer running means the tick has already expired them and only their callbacks
  // are outstanding. Stopping rb before this point would test an ordinary Stop instead.
  ASSERT_TRUE(WaitFor([&] { return !timer.Running(ra) && !timer.Running(rb); }));
  EXPECT_EQ(WaitForSingleObject(thread, 200), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(a.fired + b.fired, 0);
  // The request stops one of them before it lets go.
  timer.Stop(rb);
  LeaveCriticalSection(&llc);
  EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(a.fired, 1);
  EXPECT_TRUE(a.held);
  EXPECT_EQ(b.fired, 0);
  // Stopped, the record is a plain stopped timer again.
  timer.Start(15, rb);
  timer.Tick();
  EXPECT_EQ(b.fired, 1);
  timer.Delete(ra);
  timer.Delete(rb);
  DeleteCriticalSection(&llc);
}

TEST(LlcTimer, LinkTimersStopTogether) {
  llcTimer_c timer;
  llcTimer_c::LinkTimers link;
  llcTimer_c::Record** all[] = {&link.ack, &link.ack_delay, &link.poll, &link.busy, &link.reject};
  for (auto r : all) *r = timer.Create(Fire, (void*)0);
  for (auto r : all) timer.Start(1000, *r);
  // Without the second argument the ack timer is left running; true stops it as well.
  timer.StopLinkTimers(link);
  EXPECT_TRUE(timer.Running(link.ack));
  for (auto r : all)
    if (*r != link.ack) EXPECT_FALSE(timer.Running(*r));
  for (auto r : all) timer.Start(1000, *r);
  timer.StopLinkTimers(link, true);
  for (auto r : all) EXPECT_FALSE(timer.Running(*r));
  link.busy = nullptr;  // a link without one
  timer.StopLinkTimers(link, true);
}

}  // namespace
