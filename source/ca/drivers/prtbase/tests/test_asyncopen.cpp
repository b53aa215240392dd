// The framework's open through the exported entry points, with a driver of
// the test's own whose connect step the test holds and releases: which
// event ends an asynchronous open, and what an abort at each point does.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "prtopen.h"

namespace {

// How the test's connect step behaves; the channel object is made by the
// framework, so the test steers it through these.
struct TStep {
  int result = 1;            // what the connect step returns once released
  bool looksForAbort = true; // checks the abort event while it waits
  bool prepareFails = false;
  bool confirmFails = false;
};
TStep gStep;

// What the connect step and the hooks saw.
HANDLE gReached;   // set when the connect step has started
HANDLE gRelease;   // the test lets the connect step go on
volatile LONG gStepEnded;
volatile LONG gDropped;
volatile LONG gInterrupted;
DWORD gStepThread;

const int kStepError = 77;
const int kPrepareError = 78;
const int kConfirmError = 79;
// Far beyond any run; only a hang reaches it.
const DWORD kDeadline = 30000;

class TTestOpenChannel : public TAsyncOpenChannel {
 public:
  ~TTestOpenChannel() override { StopOpen(); }

  int Error(int* severity, char*, int) override {
    if (severity) *severity = 4;
    return LastError;
  }
  int Shutdown(CommChannelRecord*) override {
    StopOpen();
    return 1;
  }
  int Close(int force) override {
    TLockGuard lock(openLock);
    if (State == PRT_CLOSED) return 1;
    if (!AbortForClose(&force, false)) return 0;
    State = PRT_CLOSED;
    return 1;
  }
  int ConfigInfo(char*, int) override { return 0; }
  int Read(void*, int) override { return 0; }
  int Write(const void*, int) override { return 0; }

 protected:
  int PrepareOpen(const char*) override {
    if (!gStep.prepareFails) return 1;
    LastError = kPrepareError;
    return 0;
  }
  int Connect() override {
    gStepThread = GetCurrentThreadId();
    SetEvent(gReached);
    DWORD until = GetTickCount() + kDeadline;
    for (;;) {
      if (gStep.looksForAbort && CheckAbort()) return -1;
      if (WaitForSingleObject(gRelease, gStep.looksForAbort ? 5 : kDeadline) == WAIT_OBJECT_0) break;
      if ((LONG)(GetTickCount() - until) > 0) break;
    }
    // A step that watches for aborts looks once more after its last wait:
    // the test aborts before it releases the step, and that abort must be
    // the step's to see, whichever event the wait noticed first.
    if (gStep.looksForAbort && CheckAbort()) return -1;
    InterlockedExchange(&gStepEnded, 1);
    if (gStep.result == 0) LastError = kStepError;
    return gStep.result;
  }
  int ConfirmOpen() override {
    if (!gStep.confirmFails) return 1;
    LastError = kConfirmError;
    return 0;
  }
  void DropOpen() override { InterlockedExchange(&gDropped, 1); }
  void InterruptOpen() override {
    InterlockedExchange(&gInterrupted, 1);
    SetEvent(gRelease);
  }
};

TBaseChannel* CreateTestChannel() { return new TTestOpenChannel; }

class AsyncOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gStep = TStep();
    gReached = CreateEventA(0, TRUE, FALSE, 0);
    gRelease = CreateEventA(0, TRUE, FALSE, 0);
    gStepEnded = gDropped = gInterrupted = 0;
    gStepThread = 0;
    window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0);
    ASSERT_TRUE(window != 0);
    memset(&record, 0, sizeof record);
    record.size = 84;
    record.channel = &record;
    record.eventWindow = window;
    ASSERT_EQ(1, PROTOCOLStartUp(&record));
  }
  void TearDown() override {
    if (record.driverObject) PROTOCOLShutdown(&record);
    record.driverObject = 0;
    DestroyWindow(window);
    CloseHandle(gReached);
    CloseHandle(gRelease);
  }

  // The next open event posted to the window; 0 when none came in time.
  WPARAM WaitForOpenEvent(DWORD milliseconds = kDeadline) {
    DWORD until = GetTickCount() + milliseconds;
    for (;;) {
      WPARAM code = TakeEvent();
      if (code) return code;
      LONG left = (LONG)(until - GetTickCount());
      if (left <= 0) return 0;
      MsgWaitForMultipleObjects(0, 0, FALSE, (DWORD)left, QS_POSTMESSAGE);
    }
  }
  WPARAM TakeEvent() {
    MSG message;
    if (!PeekMessageA(&message, window, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_REMOVE)) return 0;
    EXPECT_EQ((LPARAM)record.channel, message.lParam);
    return message.wParam;
  }
  // Ends the channel, which waits for its worker, and returns the events
  // still queued: none may follow the one that ended the open.
  std::vector<WPARAM> ShutdownAndCollect() {
    PROTOCOLShutdown(&record);
    record.driverObject = 0;
    std::vector<WPARAM> rest;
    for (WPARAM code; (code = TakeEvent()) != 0;) rest.push_back(code);
    return rest;
  }
  bool WaitReached() { return WaitForSingleObject(gReached, kDeadline) == WAIT_OBJECT_0; }

  HWND window = 0;
  CommChannelRecord record;
};

}  // namespace

const TDriverDescription DriverDescription = {3, 0x100, "Open test driver", 0x1040F, 0, CreateTestChannel, 0};

TEST_F(AsyncOpenTest, OutcomeOfAnAsynchronousOpen) {
  struct Case {
    const char* name;
    int result;
    bool looksForAbort;
    bool confirmFails;
    bool abortWhileWaiting;
    WPARAM event;
    int state;
    int error;
    bool dropped;
  };
  const Case cases[] = {
      {"connected", 1, true, false, false, PE_OPEN_SUCCEEDED, PRT_OPEN, 0, false},
      {"connect failed", 0, true, false, false, PE_OPEN_FAILED, PRT_CLOSED, kStepError, false},
      {"connection gone before the end", 1, true, true, false, PE_OPEN_FAILED, PRT_CLOSED, kConfirmError, false},
      {"abort seen by the step", 1, true, false, true, PE_OPEN_ABORTED, PRT_CLOSED, 0, false},
      // The abort came after the step's last look: it still wins, and what
      // the step built is dropped.
      {"abort after the last look", 1, false, false, true, PE_OPEN_ABORTED, PRT_CLOSED, 0, true},
      {"abort after a failed step", 0, false, false, true, PE_OPEN_ABORTED, PRT_CLOSED, kStepError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gStep.result = c.result;
    gStep.looksForAbort = c.looksForAbort;
    gStep.confirmFails = c.confirmFails;

    ASSERT_EQ(1, PROTOCOLOpenAsynchronous(&record, "x"));
    ASSERT_TRUE(WaitReached());
    EXPECT_NE(GetCurrentThreadId(), gStepThread) << "the step runs on a worker";
    EXPECT_EQ(PRT_OPENING, PROTOCOLState(&record));
    EXPECT_EQ(0, TakeEvent()) << "nothing is reported before the step ends";
    if (c.abortWhileWaiting) {
      EXPECT_EQ(1, PROTOCOLAbortOpen(&record, 0));
    }
    SetEvent(gRelease);

    EXPECT_EQ(c.event, WaitForOpenEvent());
    EXPECT_EQ(c.state, PROTOCOLState(&record));
    EXPECT_EQ(c.error, PROTOCOLError(&record, 0, 0, 0));
    EXPECT_EQ(c.dropped, gDropped != 0);
    EXPECT_TRUE(ShutdownAndCollect().empty()) << "one event ends an open";
  }
}

TEST_F(AsyncOpenTest, SynchronousOpenRunsTheStepHereAndPostsNothing) {
  EXPECT_EQ(1, PROTOCOLOpen(&record, 0));
  EXPECT_EQ(GetCurrentThreadId(), gStepThread);
  EXPECT_EQ(PRT_OPEN, PROTOCOLState(&record));

  TearDown();
  SetUp();
  gStep.result = 0;
  EXPECT_EQ(0, PROTOCOLOpen(&record, 0));
  EXPECT_EQ(PRT_CLOSED, PROTOCOLState(&record));
  EXPECT_EQ(kStepError, PROTOCOLError(&record, 0, 0, 0));
  EXPECT_TRUE(ShutdownAndCollect().empty());
}

TEST_F(AsyncOpenTest, RefusalsByState) {
  // Not opening: nothing to abort.
  EXPECT_EQ(0, PROTOCOLAbortOpen(&record, 0));
  EXPECT_EQ(PRT_ERR_NOT_OPENING, PROTOCOLError(&record, 0, 0, 0));

  // The driver's preparation refuses: no worker, the state stays closed.
  gStep.prepareFails = true;
  EXPECT_EQ(0, PROTOCOLOpenAsynchronous(&record, 0));
  EXPECT_EQ(kPrepareError, PROTOCOLError(&record, 0, 0, 0));
  EXPECT_EQ(PRT_CLOSED, PROTOCOLState(&record));
  EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(gReached, 0));
  gStep.prepareFails = false;

  // While one open runs, neither open starts another.
  ASSERT_EQ(1, PROTOCOLOpenAsynchronous(&record, 0));
  ASSERT_TRUE(WaitReached());
  EXPECT_EQ(0, PROTOCOLOpenAsynchronous(&record, 0));
  EXPECT_EQ(PRT_ERR_PENDING, PROTOCOLError(&record, 0, 0, 0));
  EXPECT_EQ(0, PROTOCOLOpen(&record, 0));
  EXPECT_EQ(PRT_ERR_PENDING, PROTOCOLError(&record, 0, 0, 0));
  SetEvent(gRelease);
  ASSERT_EQ((WPARAM)PE_OPEN_SUCCEEDED, WaitForOpenEvent());

  // Open: no second open, and no abort.
  EXPECT_EQ(0, PROTOCOLOpen(&record, 0));
  EXPECT_EQ(PRT_ERR_NOT_CLOSED, PROTOCOLError(&record, 0, 0, 0));
  EXPECT_EQ(0, PROTOCOLAbortOpen(&record, 0));
  EXPECT_EQ(PRT_ERR_NOT_OPENING, PROTOCOLError(&record, 0, 0, 0));
}

TEST_F(AsyncOpenTest, AbortWithValueClosesAtOnce) {
  ASSERT_EQ(1, PROTOCOLOpenAsynchronous(&record, 0));
  ASSERT_TRUE(WaitReached());
  EXPECT_EQ(1, PROTOCOLAbortOpen(&record, 1));
  EXPECT_EQ(PRT_CLOSED, PROTOCOLState(&record));
  SetEvent(gRelease);
  // The worker still ends with the abort, and a new open can follow it.
  EXPECT_EQ((WPARAM)PE_OPEN_ABORTED, WaitForOpenEvent());
  ResetEvent(gReached);
  ResetEvent(gRelease);
  ASSERT_EQ(1, PROTOCOLOpenAsynchronous(&record, 0));
  ASSERT_TRUE(WaitReached());
  SetEvent(gRelease);
  EXPECT_EQ((WPARAM)PE_OPEN_SUCCEEDED, WaitForOpenEvent());
  EXPECT_EQ(PRT_OPEN, PROTOCOLState(&record));
}

// A connect step that does not look at the abort event (a blocking call)
// is interrupted by the shutdown, and ends by itself instead of being
// killed.
TEST_F(AsyncOpenTest, ShutdownInterruptsABlockedStep) {
  gStep.looksForAbort = false;
  ASSERT_EQ(1, PROTOCOLOpenAsynchronous(&record, 0));
  ASSERT_TRUE(WaitReached());
  std::vector<WPARAM> events = ShutdownAndCollect();
  EXPECT_EQ(1, gInterrupted);
  EXPECT_EQ(1, gStepEnded) << "the worker ran to its end";
  EXPECT_EQ(std::vector<WPARAM>{PE_OPEN_ABORTED}, events);
}
