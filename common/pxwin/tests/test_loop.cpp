// Threads, wait objects and the message loop.
#include "pxtest_app.h"

#include "pxdlgbase.h"

namespace {

// Records how the loop signalled it.
class TRecHandle final : public THandle {
public:
  explicit TRecHandle(HANDLE h) : THandle(h) {}
  void Signaled(unsigned long abandoned) override {
    ++calls;
    // Recorded before the callback runs, so onSignal may remove the object from the wait table or
    // post the quit. The start value 0xDEAD is neither 0 nor 0x80, so a test can tell a real
    // signal from none.
    lastAbandoned = abandoned;
    if (onSignal)
      onSignal(this);
  }
  int calls = 0;
  unsigned long lastAbandoned = 0xDEAD;
  void (*onSignal)(TRecHandle*) = nullptr;
};

// Gives the exit code a source: when Run returns 42, the quit came from a Signaled call.
void QuitWith42(TRecHandle*) { PostQuitMessage(42); }

// A main window for the loop.
TWin* NewMainWin() {
  TWin* win = new TWin("PxLoopMain", nullptr, 0);
  // wca is shared by the whole class, so the style goes in just before Create.
  TWin::wca.style = WS_OVERLAPPEDWINDOW;
  win->Create("loop");
  return win;
}

class LoopTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    mainWin = NewMainWin();
    ASSERT_NE(nullptr, mainWin->Handle());
    // Keeps the raw handle as ownedWindows[0], which a test can still check once the window object
    // itself is gone.
    Own(mainWin->Handle());
    app->SetMainWin(mainWin);
  }
  void TearDown() override {
    // Destroying the main window quits; TearDown drains that.
    AppTest::TearDown();
  }
  int RunGuarded() {
    LoopGuard guard(30000);
    return app->Run(SW_SHOWNORMAL);
  }
  TWin* mainWin = nullptr;
};

// Passed to the worker by address, so it must outlive that thread.
struct SetLater {
  HANDLE event;
  DWORD delay;
};

DWORD WINAPI SetEventLater(void* arg) {
  SetLater* job = (SetLater*)arg;
  Sleep(job->delay);
  SetEvent(job->event);
  return 0;
}

DWORD WINAPI TakeMutexAndExit(void* arg) {
  WaitForSingleObject((HANDLE)arg, INFINITE);
  return 0;  // ends without releasing: the mutex is abandoned
}

DWORD WINAPI ExitWith7(void*) { return 7; }

}  // namespace

// --- wait-object tables ---

TEST(Thread, CurrentThreadObject) {
  TThread thread;
  EXPECT_EQ(GetCurrentThreadId(), thread.ThreadId());
  // GetCurrentThread returns a constant pseudo handle, which is why two separate calls compare
  // equal.
  EXPECT_EQ(GetCurrentThread(), thread.ThreadHandle());
  EXPECT_EQ(0, thread.NumObjects());
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), thread.GetPriority());
}

TEST(Thread, OtherThreadObject) {
  DWORD id;
  HANDLE h = CreateThread(0, 0, ExitWith7, 0, CREATE_SUSPENDED, &id);
  ASSERT_NE(nullptr, h);
  TThread thread(h, id);
  EXPECT_EQ(id, thread.ThreadId());
  EXPECT_TRUE(thread.SetPriority(THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, thread.GetPriority());
  // Suspend and Resume return the count from before the call. It goes from 1 to 2 here, then the
  // two Resume calls return 2 and 1, and the thread starts to run at zero.
  EXPECT_EQ(1u, thread.Suspend());  // created suspended: count 1 before
  EXPECT_EQ(2u, thread.Resume());
  EXPECT_EQ(1u, thread.Resume());
  // The exit code is final only once the thread has ended; before that GetExitCode would see the
  // still-active value instead of 7.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 5000));
  unsigned long code = 0;
  EXPECT_TRUE(thread.GetExitCode(&code));
  EXPECT_EQ(7u, code);
  CloseHandle(h);
}

TEST(Thread, WaitWithEmptyTableReturnsAtOnce) {
  TThread thread;
  DWORD start = GetTickCount();
  // With no objects and a wake mask of 0, only the 2000 ms timeout could end a real wait. The
  // expected 0 is also what index 0 would give, so the result alone doesn't prove that an object
  // was signalled.
  EXPECT_EQ(0u, thread.Wait(2000, 0));
  EXPECT_LT(GetTickCount() - start, 1000u);
}

// Windows waits on at most 64 handles, and a wait that also watches for input keeps one slot for
// itself, so the table holds 63.
TEST(Thread, SixtyFourthWaitObjectFails) {
  TThread thread;
  std::vector<TRecHandle*> objects;
  // These are made-up handle values, distinct and not null, from 0x100 up to 0x1FC. That is enough
  // because nothing here waits on them.
  for (int i = 0; i < 64; ++i)
    objects.push_back(new TRecHandle((HANDLE)(ULONG_PTR)(0x100 + 4 * i)));
  for (int i = 0; i < 63; ++i)
    EXPECT_EQ(1, thread.AddWaitObject(objects[i])) << "object " << i;
  EXPECT_EQ(63, thread.NumObjects());
  EXPECT_EQ(0, thread.AddWaitObject(objects[63]));
  EXPECT_EQ(63, thread.NumObjects());
  EXPECT_EQ(objects[62], thread.GetWaitObject(62));
  EXPECT_EQ(nullptr, thread.GetWaitObject(63));
  // Room again after one is removed.
  EXPECT_EQ(1, thread.DelWaitObject(objects[0]));
  EXPECT_EQ(1, thread.AddWaitObject(objects[63]));
  for (TRecHandle* o : objects)
    delete o;
}

TEST(Thread, AddRejectsNullObjectAndNullHandle) {
  TThread thread;
  TRecHandle noHandle(0);
  EXPECT_EQ(0, thread.AddWaitObject(nullptr));
  EXPECT_EQ(0, thread.AddWaitObject(&noHandle));
  EXPECT_EQ(0, thread.NumObjects());
  EXPECT_EQ(nullptr, thread.GetWaitObject(0));
  EXPECT_EQ(nullptr, thread.GetWaitObject(-1));
  EXPECT_EQ(0, thread.DelWaitObject(&noHandle));
}

TEST(Thread, DelWaitObjectKeepsOrderOfObjectsAndHandles) {
  HANDLE events[4];
  TRecHandle* objects[4];
  TThread thread;
  for (int i = 0; i < 4; ++i) {
    // Auto-reset events: a successful wait clears the signal, so each check below sees just the
    // event it has set, and the last poll times out.
    events[i] = CreateEventA(0, FALSE, FALSE, 0);
    objects[i] = new TRecHandle(events[i]);
    ASSERT_EQ(1, thread.AddWaitObject(objects[i]));
  }
  EXPECT_EQ(1, thread.DelWaitObject(objects[1]));
  EXPECT_EQ(0, thread.DelWaitObject(objects[1])) << "removed twice";
  ASSERT_EQ(3, thread.NumObjects());
  EXPECT_EQ(objects[0], thread.GetWaitObject(0));
  EXPECT_EQ(objects[2], thread.GetWaitObject(1));
  EXPECT_EQ(objects[3], thread.GetWaitObject(2));
  EXPECT_EQ(nullptr, thread.GetWaitObject(3));

  // The wait table moved along: each event answers with its new index.
  struct Row {
    int event;
    DWORD index;
  } rows[] = {{3, 2}, {2, 1}, {0, 0}};
  // Removing entry 1 leaves events 0, 2 and 3 at indexes 0, 1 and 2. If only the objects had moved
  // and not the handles, event 3 would lie beyond the three waited handles and the first row would
  // time out.
  for (const Row& row : rows) {
    SetEvent(events[row.event]);
    EXPECT_EQ(row.index, thread.Wait(1000, 0)) << "event " << row.event;
  }
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, thread.Wait(0, 0));
  // Input matching the wake mask answers with the count.
  DrainMessages();
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(3u, thread.Wait(1000, QS_POSTMESSAGE));
  DrainMessages();

  for (int i = 0; i < 4; ++i) {
    delete objects[i];
    CloseHandle(events[i]);
  }
}

// --- the message loop ---

TEST_F(LoopTest, NoWaitObjectsEndsWithQuitCode) {
  // The quit is pending before the loop starts, so Run ends without any object to wait for.
  PostQuitMessage(23);
  EXPECT_EQ(23, RunGuarded());
  EXPECT_EQ(23, app->ExitCode());
  EXPECT_TRUE(mainWin->IsVisible()) << "Run shows the main window";
}

TEST_F(LoopTest, EventFromAnotherThreadSignalsTheRightObject) {
  HANDLE events[3];
  TRecHandle* objects[3];
  for (int i = 0; i < 3; ++i) {
    events[i] = CreateEventA(0, FALSE, FALSE, 0);
    objects[i] = new TRecHandle(events[i]);
    // All three share one callback, so the exit code can't tell which object was signalled; the
    // call counts below do that.
    objects[i]->onSignal = QuitWith42;
    ASSERT_EQ(1, app->GetThread()->AddWaitObject(objects[i]));
  }
  SetLater job = {events[1], 100};
  DWORD id;
  HANDLE worker = CreateThread(0, 0, SetEventLater, &job, 0, &id);

  EXPECT_EQ(42, RunGuarded());
  EXPECT_EQ(0, objects[0]->calls);
  EXPECT_EQ(1, objects[1]->calls);
  EXPECT_EQ(0u, objects[1]->lastAbandoned);
  EXPECT_EQ(0, objects[2]->calls);

  // The worker reads job from this stack frame and sets an event, so it must end before either
  // goes away.
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  for (int i = 0; i < 3; ++i) {
    // The table holds plain pointers and the app's thread outlives this loop, so each object
    // leaves the table before it is deleted.
    app->GetThread()->DelWaitObject(objects[i]);
    delete objects[i];
    CloseHandle(events[i]);
  }
}

namespace {

// The loop now owns the abandoned mutex; it lets it go and stops waiting.
void ReleaseAndQuit(TRecHandle* self) {
  // Removal has to come along with the release: a mutex is signalled both when free and for the
  // thread that owns it, so an entry left in the table would be signalled again. ReleaseMutex
  // works only on the owning thread, which is the one running this callback.
  TApp::GetApp()->GetThread()->DelWaitObject(self);
  ReleaseMutex(self->Handle());
  PostQuitMessage(42);
}

}  // namespace

// An abandoned mutex answers with 0x80 plus its index, here 0x82. The loop must split that into
// index 2 and the flag 0x80; taken as a plain index it would be 130, far outside the table.
TEST_F(LoopTest, AbandonedMutexAtIndexTwoSignalsTheThirdObject) {
  HANDLE events[2] = {CreateEventA(0, FALSE, FALSE, 0), CreateEventA(0, FALSE, FALSE, 0)};
  HANDLE mutex = CreateMutexA(0, FALSE, 0);
  DWORD id;
  HANDLE taker = CreateThread(0, 0, TakeMutexAndExit, mutex, 0, &id);
  // The mutex counts as abandoned only after its owner has ended, so this wait comes before the
  // loop starts.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(taker, 5000));
  CloseHandle(taker);

  TRecHandle first(events[0]), second(events[1]), third(mutex);
  third.onSignal = ReleaseAndQuit;
  TThread* thread = app->GetThread();
  ASSERT_EQ(1, thread->AddWaitObject(&first));
  ASSERT_EQ(1, thread->AddWaitObject(&second));
  ASSERT_EQ(1, thread->AddWaitObject(&third));

  EXPECT_EQ(42, RunGuarded());
  EXPECT_EQ(0, first.calls);
  EXPECT_EQ(0, second.calls);
  EXPECT_EQ(1, third.calls);
  EXPECT_EQ(0x80u, third.lastAbandoned);

  // The third object has already taken itself out in its callback.
  thread->DelWaitObject(&first);
  thread->DelWaitObject(&second);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
  CloseHandle(mutex);
}

namespace {

// Adds a signalled wait object from inside a message handler.
class TAddingWin : public TWin {
public:
  TAddingWin() : TWin("PxLoopAdder", nullptr, 0) {}
  int Other(TMsg& msg) override {
    if (msg.message != WM_USER + 1)
      return 0;
    TApp::GetApp()->GetThread()->AddWaitObject(object);
    return 1;
  }
  TRecHandle* object = nullptr;
};

}  // namespace

TEST_F(LoopTest, ObjectAddedWhileRunningIsWaitedOn) {
  // The loop starts with an empty table and gets this object while handling a message. It must
  // look at the table again before its next wait, or the signal would go unnoticed.
  HANDLE event = CreateEventA(0, FALSE, TRUE, 0);  // already signalled
  TRecHandle object(event);
  object.onSignal = QuitWith42;
  TAddingWin adder;
  ASSERT_TRUE(adder.Create());
  adder.object = &object;
  adder.PostMsg(WM_USER + 1);

  EXPECT_EQ(42, RunGuarded());
  EXPECT_EQ(1, object.calls);
  EXPECT_EQ(0u, object.lastAbandoned);

  app->GetThread()->DelWaitObject(&object);
  adder.Destroy();
  CloseHandle(event);
}

TEST_F(LoopTest, FailedWaitEndsWithMinusOne) {
  // A handle value that no object has.
  TRecHandle dead((HANDLE)(ULONG_PTR)0x0BADBAD0);
  // Adding checks only for a null handle, so this one is accepted and the error first shows when
  // the loop waits.
  ASSERT_EQ(1, app->GetThread()->AddWaitObject(&dead));
  EXPECT_EQ(-1, RunGuarded());
  EXPECT_EQ(-1, app->ExitCode());
  EXPECT_EQ(0, dead.calls);
  app->GetThread()->DelWaitObject(&dead);
}

TEST_F(LoopTest, MessagesAreDispatchedWhileObjectsAreWaitedOn) {
  HANDLE event = CreateEventA(0, FALSE, FALSE, 0);
  TRecHandle object(event);
  // The event is never set, so only input can wake the loop.
  ASSERT_EQ(1, app->GetThread()->AddWaitObject(&object));
  // A window message reaches its object through the peek phase.
  struct TQuitWin : public TWin {
    TQuitWin() : TWin("PxLoopQuitter", nullptr, 0) {}
    int Other(TMsg& msg) override {
      if (msg.message != WM_USER + 2)
        return 0;
      got = (int)msg.wParam;
      PostQuitMessage(31);
      return 1;
    }
    int got = 0;
  } quitter;
  ASSERT_TRUE(quitter.Create());
  quitter.PostMsg(WM_USER + 2, 77);
  EXPECT_EQ(31, RunGuarded());
  EXPECT_EQ(77, quitter.got);
  EXPECT_EQ(0, object.calls);
  app->GetThread()->DelWaitObject(&object);
  quitter.Destroy();
  CloseHandle(event);
}

TEST_F(LoopTest, DestroyingTheMainWindowEndsRunWithZero) {
  TWin* main = mainWin;
  main->PostMsg(WM_CLOSE);  // the default procedure destroys the window
  EXPECT_EQ(0, RunGuarded());
  EXPECT_EQ(nullptr, app->GetMainWin()) << "the deleted main window is forgotten";
  // The window object was deleted with its window, so mainWin now dangles; the check goes through
  // the saved handle.
  EXPECT_FALSE(IsWindow(ownedWindows[0]));
}

TEST_F(LoopTest, MemberMainWindowQuitsWhenTheObjectGoes) {
  // A main window that is not on the heap stays alive after its window.
  app->SetMainWin(nullptr);
  {
    TWin member("PxLoopMain", nullptr, 0);
    ASSERT_TRUE(member.Create());
    app->SetMainWin(&member);
    // Destroying the window clears the handle but posts no quit, since the object is still alive
    // and still the main window. The quit comes when the object ends with the block.
    member.Destroy();
    EXPECT_EQ(nullptr, member.Handle());
    EXPECT_EQ(&member, app->GetMainWin());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  }
  MSG msg;
  // Taken out of the queue so that it can't end a later loop on this thread.
  ASSERT_TRUE(PeekMessageA(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(0u, msg.wParam);
}

// --- modeless dialogs in the loop ---

namespace {

// Consumes the messages that it is told to take and records what it saw.
class TRecDlg : public TModelessDlg {
public:
  TRecDlg(UINT takes) : TModelessDlg((const char*)0, nullptr), take(takes) {}
  int DialogMessage(MSG& msg) override {
    // System messages pass by unrecorded; otherwise their varying number would upset the exact
    // lists that the tests compare.
    if (msg.message < WM_USER)
      return 0;
    seen.push_back(msg.message);
    // A nonzero result ends the message's way: neither older dialogs nor the target window get it.
    return msg.message == take;
  }
  int MakeWindow() {
    wca.wc.lpszClassName = "PxLoopDlg";
    return Create();
  }
  UINT take;
  std::vector<UINT> seen;
};

class TCountWin : public TWin {
public:
  TCountWin() : TWin("PxLoopCounter", nullptr, 0) {}
  int Other(TMsg& msg) override {
    if (msg.message < WM_USER)
      return 0;
    got.push_back(msg.message);
    if (msg.message == WM_USER + 9)
      PostQuitMessage(3);
    return 1;
  }
  std::vector<UINT> got;
};

}  // namespace

// Dialogs enter the list when constructed and leave it when destroyed, with no window needed.
// Creating a, b, c gives c, b, a; removing b links c straight to a.
TEST_F(AppTest, DialogListIsNewestFirst) {
  TWinThread* thread = app->GetThread();
  EXPECT_EQ(nullptr, thread->FirstDialog());
  {
    TRecDlg a(0), b(0), c(0);
    ASSERT_EQ(&c, thread->FirstDialog());
    EXPECT_EQ(&b, c.next);
    EXPECT_EQ(&a, b.next);
    EXPECT_EQ(nullptr, a.next);
    app->RemoveDialog(&b);
    EXPECT_EQ(&a, c.next);
    app->RemoveDialog(&b);  // not in the list any more
    EXPECT_EQ(&c, thread->FirstDialog());
  }
  EXPECT_EQ(nullptr, thread->FirstDialog());
}

TEST_F(LoopTest, ModelessDialogsSeeMessagesNewestFirst) {
  TRecDlg older(WM_USER + 5);
  ASSERT_TRUE(older.MakeWindow());
  // Sits between newer and older in the list and would take WM_USER + 5. If it were asked, older
  // would never see that message.
  TRecDlg noWindow(WM_USER + 5);
  TRecDlg newer(WM_USER + 6);
  ASSERT_TRUE(newer.MakeWindow());
  TCountWin target;
  ASSERT_TRUE(target.Create());

  target.PostMsg(WM_USER + 5);  // newer passes it on, older takes it
  target.PostMsg(WM_USER + 6);  // newer takes it
  target.PostMsg(WM_USER + 7);  // nobody takes it: dispatched
  // Posted last, and posted messages keep their order, so the target quits with 3 only after the
  // other three have been handled.
  target.PostMsg(WM_USER + 9);
  EXPECT_EQ(3, RunGuarded());

  EXPECT_EQ((std::vector<UINT>{WM_USER + 5, WM_USER + 6, WM_USER + 7, WM_USER + 9}), newer.seen);
  // WM_USER + 6 is absent because newer took it first.
  EXPECT_EQ((std::vector<UINT>{WM_USER + 5, WM_USER + 7, WM_USER + 9}), older.seen);
  EXPECT_TRUE(noWindow.seen.empty()) << "a dialog without window was asked";
  EXPECT_EQ((std::vector<UINT>{WM_USER + 7, WM_USER + 9}), target.got);

  target.Destroy();
  older.Destroy();
  newer.Destroy();
}
