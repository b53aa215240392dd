// The operation services: one operation at a time, the pending message and
// the boxes it shows (answered by a watchdog), the internal error texts,
// the status stack and its description, quiet operations, pumping with the
// pump level and the break request, and the application context.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ivops.h"
#include "pxtest_answer.h"

namespace {

// Serves both as the application title and as the caption the answerer looks for, so the message
// boxes must carry it.
const char kTitle[] = "IVK ops test";

class OpsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppTitle(kTitle); }
  // Pump level and break request are shared by the whole process; a test that leaves either set
  // would disturb the next one.
  void TearDown() override {
    EXPECT_EQ(0, PumpLevel());
    EXPECT_FALSE(IsBreakRequested());
  }
};

// Each case begins and ends its own operations and folds what it saw into one number. The
// watchdog's record of the box texts is compared as a whole, so an unexpected box fails a case
// just as a missing one does.
TEST_F(OpsTest, OperationsAndTheirMessages) {
  struct Case {
    const char* what;
    std::function<long()> run;
    long answer;
    std::vector<std::string> boxes;  // the texts shown, in order
    std::vector<int> replies;        // how the watchdog answers them
  } cases[] = {
      {"a second operation is refused",
       [] {
         // Each answer fills one decimal digit: accepted, refused, refused, accepted gives 1001.
         // Only a nested operation may begin inside another, and just the two accepted ones are
         // ended.
         bool first = BeginOperation(0);
         bool second = BeginOperation(0);
         bool quiet = BeginOperation(kOpQuiet);
         bool nested = BeginOperation(kOpNested);
         EndOperation(0);
         EndOperation(0);
         return (long)(first * 1000 + second * 100 + quiet * 10 + nested);
       },
       1001, {}, {}},
      {"a cancelled end shows nothing",
       [] {
         BeginOperation(0);
         return EndOperation(kIvCancelled);
       },
       kIvCancelled, {}, {}},
      {"-5 is an internal error with its number",
       [] {
         BeginOperation(0);
         // With no text pending the code itself is shown, without its sign, and the answer is the
         // button pressed.
         return EndOperation(-5);
       },
       IDOK, {"Internal error (5)        "}, {IDOK}},
      {"-20000000 is an internal error in hexadecimal",
       [] {
         BeginOperation(0);
         // The hexadecimal form is the 32-bit two's complement: -20000000 is FECED300.
         return EndOperation(-20000000);
       },
       IDOK, {"Internal error (FECED300)        "}, {IDOK}},
      {"the failing step's text follows the progress description",
       [] {
         BeginOperation(0);
         PushStatus("Reading node %s", "N1");
         PushStatus("board %d", 4);
         SetErrorText("The exchange answered %s.", "NOT ACCEPTED");
         // The status texts are joined by a slash and stand above the pending text. Because a text
         // is pending, the code -7 does not appear.
         return EndOperation(-7);
       },
       IDOK, {"Reading node N1 / board 4 . . .        \n\nThe exchange answered NOT ACCEPTED."}, {IDOK}},
      {"a long first line gets five blanks",
       [] {
         BeginOperation(0);
         // 45 characters get 5 blanks, where the shorter first lines in this table get 8.
         SetErrorText("%s\nsecond", std::string(45, 'x').c_str());
         return EndOperation(-1);
       },
       IDOK, {std::string(45, 'x') + "     \nsecond"}, {IDOK}},
      {"a finished operation reports its success",
       [] {
         BeginOperation(0);
         return FinishOperation(0, "Node %s has been updated!", "ABC");
       },
       IDOK, {"Node ABC has been updated!        "}, {IDOK}},
      {"a failed finish is an end",
       [] {
         BeginOperation(0);
         // A negative code drops the success text and is handled as EndOperation would handle it.
         return FinishOperation(-3, "never %s", "shown");
       },
       IDOK, {"Internal error (3)        "}, {IDOK}},
      {"an error reported mid-way",
       [] {
         BeginOperation(0);
         SetErrorText("No table");
         // Reporting shows the error and turns it into kIvCancelled, so a caller can pass the
         // result on without a second box. An answer that is no error, such as 4, goes through
         // unchanged.
         long answer = ReportError(-2);
         long silent = ReportError(kIvCancelled);
         long fine = ReportError(4);
         EndOperation(0);
         return answer == kIvCancelled && silent == kIvCancelled && fine == 4 ? 1L : 0L;
       },
       1, {"No table        "}, {IDOK}},
      {"asked to continue: Yes goes on, No cancels",
       [] {
         BeginOperation(0);
         SetErrorText("Board missing");
         long yes = AskContinue(-9);
         // The first question used up the pending text, so the second falls back on the error
         // number.
         long no = AskContinue(-9);
         long none = AskContinue(kIvCancelled);
         EndOperation(0);
         return yes == 0 && no == kIvCancelled && none == kIvCancelled ? 1L : 0L;
       },
       1, {"Board missing        \n\n\nContinue?", "Internal error (9)        \n\n\nContinue?"}, {IDYES, IDNO}},
      {"a quiet operation continues without a box",
       [] {
         BeginOperation(kOpQuiet);
         SetErrorText("Board missing");
         // Without a box the question counts as answered with Yes: 0 here, and IDYES from the
         // failing end below.
         long answer = AskContinue(-9);
         long end = EndOperation(-4);
         return answer == 0 && end == IDYES ? 1L : 0L;
       },
       1, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<DialogAnswerer::Answer> script;
    for (int reply : c.replies) script.push_back({reply, "", {}, {}});
    // Must be in place before the case runs, because a message box blocks this thread until
    // something answers it.
    DialogAnswerer answerer(script, IDCANCEL, kTitle, {nullptr, 60000});
    EXPECT_EQ(c.answer, c.run()) << c.what;
    EXPECT_EQ(c.boxes, answerer.Texts()) << c.what;
    EXPECT_FALSE(answerer.TimedOut()) << c.what;
  }
}

TEST_F(OpsTest, MessagesAreCutToTheirBuffer) {
  BeginOperation(0);
  SetErrorText("%s", std::string(2000, 'm').c_str());
  // One character less than the buffer, which leaves room for the closing zero.
  EXPECT_EQ(kPendingMessageSize - 1, strlen(PendingMessage()));
  SetErrorText(nullptr);
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ(kIvCancelled, EndOperation(kIvCancelled));
}

TEST_F(OpsTest, StatusStackKeepsFourAndShowsThree) {
  BeginOperation(0);
  for (int i = 0; i < 5; ++i) PushStatus("step %d", i);
  // The depth is the index of the top entry, with -1 for an empty stack, so five pushes give 4.
  EXPECT_EQ(4, StatusDepth());
  PopStatus();
  EXPECT_EQ(3, StatusDepth());
  // Replaces the text at index 3, which lies beyond the three that are shown, so the description
  // does not change.
  SetStatus("third");
  std::string text;
  EXPECT_EQ(text.size(), ComposeStatusText(0, &text));
  EXPECT_EQ("step 0 / step 1 / step 2", text) << "only the first three show";
  PopStatus();
  PopStatus();
  // Two pops lead back to index 1; emptying that entry leaves only "step 0" and no stray slash.
  SetStatus(nullptr);
  ComposeStatusText(0, &text);
  EXPECT_EQ("step 0", text) << "an empty text is skipped";
  RequestBreak();
  ComposeStatusText(0, &text);
  EXPECT_EQ("Trying to break", text);
  EndOperation(0);
  EXPECT_FALSE(IsBreakRequested()) << "the last operation's end clears the break";
  BeginOperation(0);
  EXPECT_EQ(-1, StatusDepth()) << "a new operation starts with an empty stack";
  EndOperation(0);
}

// A timer without a window has its callback run when the pump dispatches the timer message, so the
// break arrives from inside the wait on the same thread. Killing the timer first makes it fire
// once.
void CALLBACK BreakSoon(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  RequestBreak();
}

// The start values differ from the expected 0 and 1, so the checks fail if Inner never ran.
int g_innerAnswer = -1, g_innerLevel = -1;
std::string g_innerStatus;
// Runs while the outer pump dispatches WM_APP. It begins its operation as nested because an
// ordinary one would be refused while the outer one is open.
LRESULT CALLBACK Inner(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(wnd, message, wParam, lParam);
  g_innerLevel = PumpLevel();
  // An operation begun inside a pump has texts of its own.
  BeginOperation(kOpNested);
  PushStatus("inner");
  ComposeStatusText(1, &g_innerStatus);
  g_innerAnswer = (int)PumpMessagesFor(5000);
  EndOperation(0);
  return 0;
}

TEST_F(OpsTest, PumpsAnswerABreakAndDoNotNest) {
  BeginOperation(0);
  EXPECT_EQ(0, PumpMessages());
  EXPECT_EQ(0, PumpMessagesFor(20));

  UINT_PTR timer = SetTimer(nullptr, 0, 10, BreakSoon);
  ASSERT_NE(0u, timer);
  EXPECT_EQ(kIvCancelled, PumpMessagesFor(60000)) << "a break ends the wait";
  // A break is not used up by the pump that reports it; it stays until ClearBreak or the end of
  // the last operation.
  EXPECT_EQ(kIvCancelled, PumpMessages());
  DeferBreak();
  EXPECT_EQ(0, PumpMessages()) << "a deferred break does not cancel";
  EXPECT_EQ(0, PumpMessagesFor(10));
  AllowBreak();
  // Deferring only holds the request back: once allowed again, it cancels as before.
  EXPECT_EQ(kIvCancelled, PumpMessages());
  ClearBreak();

  WNDCLASSA wc = {};
  wc.lpfnWndProc = Inner;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "IvOpsInner";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowA("IvOpsInner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, wnd);
  PushStatus("outer");
  // Posted and not sent: a sent message would call Inner directly, outside the pump, and the level
  // would not be 1.
  PostMessageA(wnd, WM_APP, 0, 0);
  EXPECT_EQ(0, PumpMessagesFor(200));
  EXPECT_EQ(1, g_innerLevel);
  EXPECT_EQ(0, g_innerAnswer) << "a pump inside a pump only reports";
  EXPECT_EQ("inner", g_innerStatus);
  std::string outer;
  ComposeStatusText(0, &outer);
  EXPECT_EQ("outer", outer);
  DestroyWindow(wnd);

  // A quit met by a pump is left for the program's loop.
  PostQuitMessage(3);
  EXPECT_EQ(0, PumpMessages());
  MSG msg;
  // Finds the quit message still waiting, and removes it so that later pumps in this process do
  // not meet it.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EndOperation(0);
}

TEST_F(OpsTest, ApplicationContext) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Programs\\Inventory\\invtrak.exe", "C:\\Programs\\Inventory\\"},
      {"C:invtrak.exe", "C:"},
      {"invtrak.exe", ".\\"},
      {"", ".\\"},
  };
  // The directory keeps everything up to the last backslash or colon; a path with neither gives
  // the current directory.
  for (const Case& c : cases) EXPECT_EQ(c.directory, ProgramDirectoryOf(c.path)) << c.path;

  StartAppContext(GetModuleHandleA(nullptr));
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  EXPECT_EQ(ProgramDirectoryOf(self), GetProgramDirectory());
  HWND owner = GetOwnerWindow();
  ASSERT_NE(nullptr, owner);
  EXPECT_FALSE(IsWindowVisible(owner));
  char cls[64];
  GetClassNameA(owner, cls, sizeof cls);
  EXPECT_STREQ("bnkjbedveffkjfgkcxgfdzzz", cls);
  RECT place;
  GetWindowRect(owner, &place);
  EXPECT_EQ(60, place.left);
  EXPECT_EQ(500, place.right - place.left);
  HWND main = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetMainWindow(main);
  EXPECT_EQ(main, GetOwnerWindow());
  // The main window is taken back before it is destroyed, so the context does not keep a dead
  // handle.
  SetMainWindow(nullptr);
  DestroyWindow(main);
  EndAppContext();
  // The hidden owner window belongs to the context and goes with it.
  EXPECT_FALSE(IsWindow(owner));
  SetAppTitle(std::string(400, 't').c_str());
  EXPECT_EQ(299u, strlen(GetAppTitle()));

  TDateTimeValue now = {};
  SYSTEMTIME before;
  GetLocalTime(&before);
  GetLocalTimeMs(&now);
  EXPECT_EQ(before.wYear, now.year);
  // The earlier time is taken down to whole seconds, so the later one cannot be below it: 12:34:56
  // gives 45296000. The upper bound is the number of milliseconds in a day.
  EXPECT_GE(now.milliseconds, (uint32_t)((before.wHour * 3600 + before.wMinute * 60 + before.wSecond) * 1000));
  EXPECT_LT(now.milliseconds, 86400000u);
}

}  // namespace
