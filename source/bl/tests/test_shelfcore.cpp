// The browser library loaded by name from its folder, with the test drivers
// beside it, over channels of the naming module: start-up and its refusals,
// requests and their waits, fetches, the current book and the error texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "brws.h"
#include "cfgvault.h"
#include "shelfcore.h"
#include "bllibrary.h"
#include "testdrv.h"

namespace {

// The test holds the driver module too, so that its record outlives the
// library's unloading of it.
TdRecord* Driver() {
  // The static handle is filled on the first call and never freed, so a pointer returned here
  // stays valid from one test to the next. A failed load is not tried again; callers then get
  // null.
  static HMODULE module = LoadLibraryA((BinFolder() + "bltest.brs").c_str());
  TDSTATE state = module ? (TDSTATE)GetProcAddress(module, "TdState") : nullptr;
  return state ? state() : nullptr;
}

// A failed ASSERT in SetUp skips the test body but still runs TearDown. The channels are locals of
// the test bodies, so they are destroyed before NCShutDown.
class Shelfcore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NCStartup(NC_VERSION, 0));
    ASSERT_TRUE(Library().module) << "shelfcore.dll not loaded: " << GetLastError();
    ASSERT_TRUE(Library().StartUp && Library().Request && Library().CurrentBook);
  }
  void TearDown() override { NCShutDown(); }
  // The steerable driver's record reset; the start-up record of the
  // channel started last is kept.
  TdRecord* Reset() {
    TdRecord* state = Driver();
    if (!state) return nullptr;
    // The start-up record is carried over because tests call through its notify and context after
    // a reset. The new value is assigned in place, so the driver goes on writing to the record the
    // test reads, with its counters back at zero.
    BrowserInitRecord init = state->init;
    *state = TdRecord();
    state->init = init;
    return state;
  }
};

// Loading the library checks no driver: the list of drivers beside it is
// built when the property page first lists them (the page's tests).
TEST(ShelfcoreLoad, LoadingTheLibraryChecksNoDriver) {
  // The comparison means something when the load happens inside this test. With the library
  // already in the process, both counts would match whatever loading does.
  if (GetModuleHandleA("shelfcore.dll")) GTEST_SKIP() << "shelfcore.dll was loaded before this test";
  TdRecord* driver = Driver();
  ASSERT_TRUE(driver);
  // Read after Driver() has loaded the module, and compared rather than expected to be zero, so
  // earlier checks of the driver do not matter.
  int before = driver->infos;
  ASSERT_TRUE(Library().module);
  EXPECT_EQ(before, driver->infos) << "the driver was checked at the library's load";
}

TEST_F(Shelfcore, StartUpWithoutRecordLoadsNoDriver) {
  TChannel c("bltest.brs");
  ASSERT_TRUE(c.channel);
  DWORD version = 0;
  // The call answers 1 and fills in the version even without a record. The missing record shows as
  // the channel's error 7, and the request below is refused with the same code.
  EXPECT_EQ(1, Library().StartUp(c.channel, nullptr, &version));
  EXPECT_EQ(256u, version);
  EXPECT_EQ(7u, c.Error());
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ZZZZ"};
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(7u, c.Error());
}

TEST_F(Shelfcore, DriversThatAreRefusedGiveElevenAndStartUpStillSucceeds) {
  // A text file named like a driver.
  std::string fake = BinFolder() + "notdrv.brs";
  // CREATE_ALWAYS replaces a copy left by an interrupted run. The handle shares nothing, so it
  // must be closed before the library can open the file.
  HANDLE file = CreateFileA(fake.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written;
  WriteFile(file, "not a module", 12, &written, nullptr);
  CloseHandle(file);
  struct Row {
    const char* what;
    const char* driver;
  } rows[] = {
      {"not a module", "notdrv.brs"},
      {"no such file", "nosuch.brs"},
      {"another interface version", "blbadver.brs"},
      {"the refusal flag", "blrefused.brs"},
      {"an entry point missing", "blpartial.brs"},
      {"a path instead of a file name", "..\\bin\\bltest.brs"},
  };
  for (const Row& row : rows) {
    TChannel c(row.driver);
    ASSERT_TRUE(c.channel) << row.what;
    // Start-up answers 1 for a refused driver too, so a caller learns of the refusal from the
    // error code or from the next call, which answers 0.
    EXPECT_EQ(1, c.Start()) << row.what;
    EXPECT_EQ(11u, c.Error()) << row.what;
    // The size is filled in so that a refusal here comes from the driver's absence and not from
    // the 8 that a record without its size gives.
    BrowserInfoSummary summary = {sizeof summary};
    EXPECT_EQ(0, Library().GetInfo(c.channel, &summary)) << row.what;
    EXPECT_EQ(11u, c.Error()) << row.what;
  }
  DeleteFileA(fake.c_str());
}

TEST_F(Shelfcore, StartUpHandsTheDriverItsRecordAndChecksIt) {
  // Two entries, of which the one prefixed with the driver's file name without its extension must
  // be picked; x.book is there to be passed over.
  TChannel c("bltest.brs", "x.book=\"no\",bltest.book=\"FromSettings\"");
  // The first element is the array's size in bytes, 11 * 4 = 44; the second, 7, must arrive as the
  // driver's options below. It is set before Start because the driver's record is made up during
  // start-up.
  DWORD target[11] = {44, 7};
  NCSetProp(c.channel, &GUID_NC_TARGET_SETTINGS, 0, target, sizeof target);
  HWND owner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(1, c.Start(owner));
  TdRecord* state = Driver();
  ASSERT_TRUE(state);
  EXPECT_EQ(0u, c.Error());
  EXPECT_EQ(52u, state->init.size);
  EXPECT_EQ(owner, state->init.owner);
  EXPECT_EQ(0x55u, state->init.ownerWord);
  EXPECT_EQ(7u, state->init.options);
  EXPECT_EQ(5u, state->init.driverOptions);
  EXPECT_EQ(c.channel, state->init.channel);
  char name[64] = "";
  ASSERT_TRUE(state->init.hidden);
  GetClassNameA(state->init.hidden, name, sizeof name);
  EXPECT_STREQ("BLHiddenBrsWindow", name);
  EXPECT_EQ(3, state->lastActivate);
  // The settings' book became the driver's book and the current one.
  EXPECT_EQ("FromSettings", state->setBook);
  char book[100] = "";
  EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book));
  EXPECT_STREQ("FromSettings", book);

  // A zero size is refused with 8; the same record is accepted once its size is set.
  BrowserInfoSummary summary = {0};
  EXPECT_EQ(0, Library().GetInfo(c.channel, &summary));
  EXPECT_EQ(8u, c.Error());
  summary.size = sizeof summary;
  EXPECT_EQ(1, Library().GetInfo(c.channel, &summary));
  EXPECT_STREQ("Test driver bltest", summary.name);
  EXPECT_EQ(0x20900u, summary.flags);
  EXPECT_EQ(0x110u, summary.version);
  EXPECT_STREQ("Norvalis AB", summary.vendor);

  // This test does not reset the driver's record, so the count may include earlier tests'
  // shutdowns and is compared with its value before the call.
  int dones = state->dones;
  EXPECT_EQ(1, Library().ShutDown(c.channel));
  EXPECT_EQ(dones + 1, state->dones);
  // The handle is still readable after the driver's shutdown because the record lives in the
  // module that Driver() keeps loaded.
  EXPECT_FALSE(IsWindow(state->init.hidden));
  // A second shutdown finds nothing to close and gives 6, the same code as a channel that was
  // never started.
  EXPECT_EQ(0, Library().ShutDown(c.channel));
  EXPECT_EQ(6u, c.Error());
  DestroyWindow(owner);
}

TEST_F(Shelfcore, RequestPassesItsFieldsAndTheCurrentBook) {
  struct Row {
    const char* what;
    const char* property;  // the channel's current book
    const char* given;
    const char* sent;  // null: none sent
  } rows[] = {
      {"book given", "Current", "Given", "Given"},
      {"null book: the current book", "Current", nullptr, "Current"},
      {"no book at all", nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    TChannel c("bltest.brs", nullptr, row.property);
    ASSERT_EQ(1, c.Start()) << row.what;
    // Reset after Start, so that the single request expected below is this row's own.
    TdRecord* state = Reset();
    ASSERT_TRUE(state);
    BrowserRequestRecord request = {sizeof request, 0, row.given, "ALLIP", "F12", "P", 7};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.what;
    EXPECT_EQ(1, state->requests) << row.what;
    // The null is recorded apart from the text, since state->book is empty both for a null book
    // and for an empty one.
    EXPECT_EQ(row.sent == nullptr, state->bookNull) << row.what;
    EXPECT_EQ(row.sent ? row.sent : "", state->book) << row.what;
    EXPECT_EQ("ALLIP", state->word);
    EXPECT_EQ("F12", state->faultCode);
    EXPECT_EQ("P", state->parameter);
    EXPECT_EQ(7u, state->category);
  }
  // No record, no search word: refused before the driver.
  TChannel c("bltest.brs");
  ASSERT_EQ(1, c.Start());
  TdRecord* state = Reset();
  EXPECT_EQ(0, Library().Request(c.channel, nullptr, 0));
  EXPECT_EQ(8u, c.Error());
  // Only the size is given, so the search word is null.
  BrowserRequestRecord noWord = {sizeof noWord};
  EXPECT_EQ(0, Library().Request(c.channel, &noWord, 0));
  EXPECT_EQ(8u, c.Error());
  EXPECT_EQ(0, state->requests);
  // A code of the driver's is the library's.
  state->requestAnswer = 10;
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  // A driver's answer of 10 turns into a result of 0, with the 10 left as the channel's error,
  // even though the caller allowed a wait.
  EXPECT_EQ(0, Library().Request(c.channel, &request, 5000));
  EXPECT_EQ(10u, c.Error());
}

// The time-out decides what the result means. With 0 it says that the driver accepted the request;
// otherwise it is the outcome: finish code 0 gives 1, finish code 2 gives 0 with error 2, and a
// driver that stays silent for 300 ms gives 0 with error 12 and no event.
TEST_F(Shelfcore, RequestWaits) {
  struct Row {
    const char* what;
    int mode;
    int finishCode;
    DWORD timeout;
    int result;
    DWORD error;
    bool eventBeforeReturn;
  } rows[] = {
      {"no time-out: accepted at once", TD_DONE_LATER, 0, 0, 1, 0, false},
      {"finished later, found", TD_DONE_LATER, 0, 5000, 1, 0, true},
      {"finished later, not found", TD_DONE_LATER, 2, 5000, 0, 2, true},
      {"endless wait until finished", TD_DONE_LATER, 0, INFINITE, 1, 0, true},
      {"never finished: the time-out", TD_NEVER_DONE, 0, 300, 0, 12, false},
  };
  for (const Row& row : rows) {
    TChannel c("bltest.brs");
    ASSERT_EQ(1, c.Start()) << row.what;
    TdRecord* state = Reset();
    state->mode = row.mode;
    state->finishCode = row.finishCode;
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
    EXPECT_EQ(row.result, Library().Request(c.channel, &request, row.timeout)) << row.what;
    EXPECT_EQ(row.error, c.Error()) << row.what;
    // Taken straight after the return, before the test pumps any messages, so it tells whether the
    // event came during the call. The empty check must come first, as back() needs an element.
    bool finished = !c.events.empty() && c.events.back().first == BLEVENT_FINISHED;
    EXPECT_EQ(row.eventBeforeReturn, finished) << row.what;
    // The remaining time is a signed difference of ticks, so the limit holds when the counter
    // wraps: an end of 0x10 seen at 0xFFFFFFF0 gives 0x20, 32 ms left.
    if (row.mode == TD_DONE_LATER && !row.eventBeforeReturn) {
      // The result arrives later, as an owner event.
      DWORD end = GetTickCount() + 5000;
      while (c.events.empty() && (LONG)(end - GetTickCount()) > 0) Pump(20);
      ASSERT_EQ(1u, c.events.size()) << row.what;
      EXPECT_EQ((DWORD)BLEVENT_FINISHED, c.events[0].first) << row.what;
      EXPECT_EQ(0u, c.events[0].second) << row.what;
    }
  }
}

// A window of the owner's that asks again while the first request waits.
struct TNested {
  void* channel;
  // -1 is neither answer the library gives here, so a message that was not handled during the wait
  // fails the test instead of passing for a refusal.
  int answer = -1;
  int driverRequests = -1;
};
// Runs inside the outer request's wait, which dispatches this thread's messages; both calls below
// therefore re-enter the library while Request is still on the stack. lParam points to a TNested
// in the test's frame.
LRESULT CALLBACK NestedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    TNested* nested = (TNested*)lParam;
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "NESTED"};
    nested->answer = Library().Request(nested->channel, &request, 1000);
    nested->driverRequests = Driver()->requests;
    return 0;
  }
  if (message == WM_APP + 1) {
    TNested* nested = (TNested*)lParam;
    nested->answer = Library().ShutDown(nested->channel);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Shelfcore, NestedRequestIsRefusedAndQuitIsKept) {
  WNDCLASSA type = {};
  type.lpfnWndProc = NestedProc;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = "BLTestNested";
  RegisterClassA(&type);
  HWND window = CreateWindowA("BLTestNested", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  TChannel c("bltest.brs");
  ASSERT_EQ(1, c.Start());
  TdRecord* state = Reset();
  state->mode = TD_DONE_LATER;
  // Delays the finish by 300 ms, leaving the wait time to dispatch the nested message first.
  state->laterMs = 300;
  TNested nested{c.channel};
  // Posted and not sent: a sent message would run NestedProc at once, before the outer request
  // exists.
  PostMessageA(window, WM_APP, 0, (LPARAM)&nested);
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  EXPECT_EQ(1, Library().Request(c.channel, &request, 5000));
  EXPECT_EQ(0, nested.answer);
  // One request is the outer one alone, counted from the reset; the nested one would have made it
  // two and replaced the word ALLIP.
  EXPECT_EQ(1, nested.driverRequests) << "the nested request reached the driver";
  EXPECT_EQ("ALLIP", state->word);

  // A quit taken by the wait ends it and is posted again.
  state->mode = TD_NEVER_DONE;
  // The driver will not finish and the time-out is endless, so the quit is what ends this wait.
  // The request still answers 1, because the driver had accepted it.
  PostQuitMessage(3);
  EXPECT_EQ(1, Library().Request(c.channel, &request, INFINITE));
  MSG message;
  // The filter takes the quit alone, and removing it keeps it from ending the next wait too. Its
  // exit code, 3, must have survived the reposting.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(3u, message.wParam);

  // The channel closed from inside the wait: the wait ends, then the
  // context and the driver go.
  int dones = state->dones;
  TNested closing{c.channel};
  PostMessageA(window, WM_APP + 1, 0, (LPARAM)&closing);
  // The outer call answers 0 with error 6 as its channel is gone, while the shutdown made from
  // inside it succeeds and ends the driver once.
  EXPECT_EQ(0, Library().Request(c.channel, &request, INFINITE));
  EXPECT_EQ(1, closing.answer);
  EXPECT_EQ(dones + 1, state->dones);
  EXPECT_EQ(6u, c.Error());
  DestroyWindow(window);
}

TEST_F(Shelfcore, AFaultingDriverIsNotCalledAgain) {
  TChannel c("bltest.brs");
  ASSERT_EQ(1, c.Start());
  TdRecord* state = Reset();
  // Set after a normal start, so the fault happens in the request and not while the driver is
  // being loaded.
  state->mode = TD_FAULT;
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(1u, c.Error());
  // The driver would now succeed, so the zeros that follow come from the library. The counts
  // confirm it: one request, the one that faulted, and no activation or fetch.
  state->mode = TD_DONE_AT_ONCE;
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(0, Library().Activate(c.channel, 0));
  BrowserFetchRecord fetch = {sizeof fetch, 0, nullptr, "ALLIP", "c:\\out.txt"};
  EXPECT_EQ(0, Library().Fetch(c.channel, &fetch, 100));
  EXPECT_EQ(1u, c.Error());
  EXPECT_EQ(1, state->requests);
  EXPECT_EQ(0, state->activates);
  EXPECT_EQ(0, state->fetches);
}

TEST_F(Shelfcore, FetchActivateAndBook) {
  TChannel c("bltest.brs", nullptr, "Current");
  ASSERT_EQ(1, c.Start());
  TdRecord* state = Reset();
  BrowserFetchRecord fetch = {sizeof fetch, 0, nullptr, "ALLIP", "c:\\out.txt"};
  // 70000 does not fit in 16 bits; a time-out cut to a word would reach the driver as 4464.
  EXPECT_EQ(1, Library().Fetch(c.channel, &fetch, 70000));
  EXPECT_EQ("Current", state->fetchBook);
  EXPECT_EQ("ALLIP", state->fetchDocument);
  EXPECT_EQ("c:\\out.txt", state->fetchDestination);
  EXPECT_EQ(70000u, state->fetchTimeout);
  BrowserFetchRecord noFile = {sizeof noFile, 0, nullptr, "ALLIP", nullptr};
  EXPECT_EQ(0, Library().Fetch(c.channel, &noFile, 0));
  EXPECT_EQ(8u, c.Error());
  state->fetchAnswer = 2;
  EXPECT_EQ(0, Library().Fetch(c.channel, &fetch, 0));
  EXPECT_EQ(2u, c.Error());

  state->activateAnswer = 4;
  EXPECT_EQ(0, Library().Activate(c.channel, 2));
  EXPECT_EQ(4u, c.Error());
  EXPECT_EQ(2, state->lastActivate);
  state->activateAnswer = 0;
  EXPECT_EQ(1, Library().Activate(c.channel, 0));

  // The library's own book, without asking the driver; cut to the buffer.
  lstrcpyA(state->driverBook, "DriverBook");
  // Five bytes hold four characters and the terminator, so "Current" comes back as "Curr"; had the
  // driver been asked, it would read "Driv".
  char book[5] = "";
  EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book));
  EXPECT_STREQ("Curr", book);

  // Without one the driver's answer.
  TChannel bare("bltest.brs");
  ASSERT_EQ(1, bare.Start());
  lstrcpyA(Driver()->driverBook, "DriverBook");
  char asked[100] = "";
  EXPECT_EQ(1, Library().CurrentBook(bare.channel, asked, sizeof asked));
  EXPECT_STREQ("DriverBook", asked);
  // With neither a current book nor one from the driver, the call answers 0 with error 1.
  Driver()->driverBook[0] = '\0';
  EXPECT_EQ(0, Library().CurrentBook(bare.channel, asked, sizeof asked));
  EXPECT_EQ(1u, bare.Error());
}

// Types 1 to 4 become events 2 to 5, and type 7 reaches no owner. The second value is passed on
// for type 2 alone, where it is the data's address; the 9 given with types 1 and 3 must arrive as
// 0.
TEST_F(Shelfcore, DriverNotificationsBecomeOwnerEvents) {
  TChannel c("bltest.brs");
  ASSERT_EQ(1, c.Start());
  TdRecord* state = Reset();
  static const char data[] = "viewer data";
  struct Row {
    DWORD type, first, second;
    DWORD event, eventFirst, eventSecond;  // event 0: none
  } rows[] = {
      {1, 2, 9, 2, 2, 0},
      {2, sizeof data, (DWORD)data, 3, sizeof data, (DWORD)data},
      {3, 5, 9, 4, 5, 0},
      {4, 0, 0, 5, 0, 0},
      {7, 1, 1, 0, 0, 0},
  };
  for (const Row& row : rows) {
    c.events.clear();
    c.seconds.clear();
    // Called as the driver would call it, with the context handed over at start-up, which Reset
    // has kept.
    DWORD answer = state->init.notify(row.type, row.first, row.second, state->init.context);
    if (!row.event) {
      EXPECT_EQ(0u, answer) << row.type;
      EXPECT_TRUE(c.events.empty()) << row.type;
      continue;
    }
    EXPECT_EQ(77u, answer) << "the owner's answer goes back, type " << row.type;
    ASSERT_EQ(1u, c.events.size()) << row.type;
    EXPECT_EQ(row.event, c.events[0].first) << row.type;
    EXPECT_EQ(row.eventFirst, c.events[0].second) << row.type;
    EXPECT_EQ(row.eventSecond, c.seconds[0]) << row.type;
  }
  // A finished request's code is the last error.
  EXPECT_EQ(2u, c.Error());
}

TEST_F(Shelfcore, ErrorTexts) {
  struct Row {
    DWORD code;
    int result;
    const char* text;
  } rows[] = {
      {0, 1, "Success"},
      {3, 1, "Browser is busy"},
      {11, 1, "Invalid or missing browser driver"},
      {12, 1, "Documentation request timeout"},
      {13, 0, ""},
      {0xFFFFFFFF, 0, ""},
  };
  for (const Row& row : rows) {
    // Filled beforehand, so that an unknown code is seen to empty the buffer and not merely to
    // leave it alone.
    char text[80] = "junk";
    EXPECT_EQ(row.result, Library().FormatError(row.code, text, sizeof text, nullptr)) << row.code;
    EXPECT_STREQ(row.text, text) << row.code;
  }
  TChannel never("bltest.brs");
  EXPECT_EQ(6u, never.Error());
}

}  // namespace
