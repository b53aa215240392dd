// The connection maintainer's machine without a channel: the ticks the test
// sends stand for the one-second timer, never real waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_dir.h"
#include <vector>

#include "maintainer.h"
#include "recorder.h"
#include "settings.h"

namespace {

// A file in a folder of this run.
std::string TempFile(const char* name) {
  // Made once, on the first call, and then shared by the tests of this run.
  static std::string folder = NewTestFolder("alarmmaint");
  return folder + "\\" + name;
}

// Thread body for the lock test. SendMessageA to a window of another thread blocks until that
// thread handles the message, and the result is handed back as the exit code.
DWORD WINAPI SendFromThread(void* window) {
  return (DWORD)SendMessageA((HWND)window, MAINTAINER_MASTER, SWP_CANRECEIVE, 0);
}

// Drives the machine by sending messages straight to the maintainer's window, so the effects of a
// tick or command are in place when the call returns. What the maintainer posts to the channel
// window waits in the queue until the recorder is drained.
class Maintainer : public ::testing::Test {
 protected:
  Maintainer() : settings(TempFile("alarm_maintainer.opt")), transmitter(recorder.window, "CH-T", &settings) {}
  // Without a channel an attempt to log on fails at once, which brings the machine to its retry
  // state with no exchange involved.
  void Make(HCHANNEL channel = nullptr) { maintainer.reset(new TConnectionMaintainer(channel, &transmitter, &settings, &errors)); }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) SendMessageA(maintainer->Window(), WM_TIMER, 0, 0);
  }
  void Command(WPARAM command) { SendMessageA(maintainer->Window(), WM_CONNECTION_MAINTAINER, command, 0); }
  // The seconds of each SetStateTimeout posted since the last call.
  std::vector<int> Timeouts() {
    recorder.Drain();
    std::vector<int> found;
    // Starts at the first message not yet looked at, so a second call without new timeouts returns
    // an empty list. A test that clears recorder.posted would leave seenUpTo pointing past the
    // end.
    for (size_t i = seenUpTo; i < recorder.posted.size(); ++i)
      for (const std::string& text : recorder.posted[i].texts) {
        size_t at = text.find("message:SetStateTimeout:");
        if (at != std::string::npos) found.push_back(atoi(text.c_str() + at + 24));
      }
    seenUpTo = recorder.posted.size();
    return found;
  }
  // Unlike Timeouts(), this returns the progress since the recorder was created, so counts from
  // repeated calls include the earlier ones.
  std::vector<std::pair<int, int>> Progress() {
    recorder.Drain();
    std::vector<std::pair<int, int>> found;
    for (const TPosted& p : recorder.Of(WM_TIMEOUT_PROGRESS)) found.push_back({(int)p.wParam, (int)p.lParam});
    return found;
  }
  TRecorder recorder;
  TSettings settings;
  TAlarmEventTransmitter transmitter;
  TRecordedErrors errors;
  std::unique_ptr<TConnectionMaintainer> maintainer;
  size_t seenUpTo = 0;
};

TEST_F(Maintainer, CreatedStoppedWithItsTimer) {
  Make();
  recorder.Drain();
  EXPECT_EQ(&States().Stopped, maintainer->Current());
  ASSERT_FALSE(recorder.posted.empty());
  // Being the first message posted, the creation text also proves that it comes before the first
  // state change.
  EXPECT_NE(std::string::npos, recorder.posted[0].texts[0].find("Created, initial state:("));
  EXPECT_NE(std::string::npos, recorder.posted[0].texts[0].find("=TStateStopped)"));
  ASSERT_EQ(1u, recorder.Of(WM_STATE_CHANGED).size());
  EXPECT_EQ("Stopped", recorder.Of(WM_STATE_CHANGED)[0].texts[0]);
  EXPECT_EQ("*unset*", maintainer->fatalReason);
  EXPECT_EQ("*unset*", maintainer->retryReason);
  // The real tick arrives at the hidden window.
  MSG msg;
  DWORD start = GetTickCount();
  bool ticked = false;
  while (!ticked && GetTickCount() - start < 30000) {
    // Draining the recorder serves only its own window, so the tick stays queued for this one. It
    // is removed without being dispatched and thus never reaches the maintainer.
    ticked = PeekMessageA(&msg, maintainer->Window(), WM_TIMER, WM_TIMER, PM_REMOVE) && msg.wParam == 0;
    if (!ticked) Sleep(20);
  }
  EXPECT_TRUE(ticked);
  // Destroyed before the drain, so that the message posted by the destructor is among those
  // recorded.
  maintainer.reset();
  recorder.Drain();
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "Destructed"));
}

TEST_F(Maintainer, TimeoutFiresOnTheTickAfterItsSeconds) {
  Make();
  maintainer->SetStateTimeout(5);
  // Five ticks bring the remaining seconds from 5 to 0 without firing; the timeout comes on the
  // sixth, at -1. The progress pairs below hold the armed seconds and what remains after each
  // tick.
  Tick(5);
  EXPECT_FALSE(recorder.HasText(WM_DEBUG_MESSAGE, "WM_TIMER"));
  Tick();
  recorder.Drain();
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "message:WM_TIMER"));
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "message:OnTimeoutEvent *ignored*"));
  std::vector<std::pair<int, int>> expected = {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}, {5, -1}};
  EXPECT_EQ(expected, Progress());
  Tick();  // disarmed: no more progress
  EXPECT_EQ(6u, Progress().size());
}

TEST_F(Maintainer, ExtendRaisesOnlyWhatRemains) {
  Make();
  struct Case {
    // With 5 armed and 2 ticks gone, 3 remain and are raised to 10. With 20 or exactly 10
    // remaining, extending by 10 changes nothing. The elapsed seconds are kept in each case.
    int armed, ticks, extend, remaining, elapsed;
  } cases[] = {{5, 2, 10, 10, 2}, {20, 0, 10, 20, 0}, {13, 3, 10, 10, 3}};
  for (const Case& c : cases) {
    maintainer->SetStateTimeout(c.armed);
    Tick(c.ticks);
    maintainer->ExtendStateTimeout(c.extend);
    EXPECT_EQ(c.remaining, maintainer->remainingSeconds) << c.armed;
    EXPECT_EQ(c.elapsed, maintainer->elapsedSeconds) << c.armed;
    EXPECT_TRUE(maintainer->timeoutArmed());
  }
  maintainer->ClearStateTimeout();
  maintainer->ExtendStateTimeout(1);  // arms again
  EXPECT_TRUE(maintainer->timeoutArmed());
}

TEST_F(Maintainer, PromptClasses) {
  Make();
  // The pairs also fix the precedence: "< login:" holds the MML prompt character and still counts
  // as a login prompt. Text with no known prompt, and an empty line, give PROMPT_UNKNOWN.
  struct Case {
    const char* line;
    int kind;
  } cases[] = {{"<", PROMPT_MML},         {"EXCH01 <", PROMPT_MML},  {"login:", PROMPT_LOGIN},
               {"< login:", PROMPT_LOGIN}, {"USERCODE:", PROMPT_LOGIN}, {"DEVICE NUMBER:", PROMPT_LOGIN},
               {"C:\\>", PROMPT_SHELL},   {"user@host $", PROMPT_SHELL}, {"READY", PROMPT_UNKNOWN},
               {"", PROMPT_UNKNOWN}};
  for (const Case& c : cases) {
    maintainer->incompleteLine = c.line;
    EXPECT_EQ(c.kind, maintainer->ClassifyPrompt()) << c.line;
    // Classifying uses up the incomplete line, so the same text cannot be taken for a new prompt
    // later.
    EXPECT_EQ("", maintainer->incompleteLine);
  }
}

TEST_F(Maintainer, RetriesPauseLongerFromTheFourth) {
  Make();  // no channel: every logon fails at once
  Command(CMCMT_START);
  recorder.Drain();
  EXPECT_EQ(&States().RetryOpen, maintainer->Current());
  EXPECT_TRUE(recorder.HasText(WM_STATE_CHANGED, "Failed to establish connection - pausing"));
  EXPECT_TRUE(recorder.HasText(WM_ERROR_REPORT, "Failed to establish connection - pausing"));
  // Holds a single value, 35: the failed logon itself leaves no timeout behind, only the pause of
  // RetryOpen does.
  std::vector<int> pauses = Timeouts();
  for (int retry = 0; retry < 4; ++retry) {
    // Uses up the whole pause without firing. The one tick after it starts the next attempt, which
    // fails at once and arms exactly one new pause.
    Tick(pauses.back());
    EXPECT_EQ(&States().RetryOpen, maintainer->Current());
    EXPECT_TRUE(Timeouts().empty()) << "fired early at retry " << retry;
    Tick();
    std::vector<int> next = Timeouts();
    ASSERT_EQ(1u, next.size());
    pauses.push_back(next[0]);
  }
  std::vector<int> expected = {35, 35, 35, 120, 120};
  EXPECT_EQ(expected, pauses);
  // One failure from the start command and four from the loop. No logon has succeeded, so nothing
  // has reset the counter, and neither a stop nor a start does.
  EXPECT_EQ(5, maintainer->retryCounter);
  Command(CMCMT_STOP);
  EXPECT_EQ(&States().Stopped, maintainer->Current());
  Command(CMCMT_START);  // a start counts on
  EXPECT_EQ(6, maintainer->retryCounter);
}

TEST_F(Maintainer, UnknownCodeOrCommandIsAnInternalError) {
  Make();
  // Moves the machine out of its initial state first, so that the check that nothing changed is
  // not met merely by a return to Stopped.
  Command(CMCMT_START);
  TConnectionState* before = maintainer->Current();
  EXPECT_EQ(1, SendMessageA(maintainer->Window(), MAINTAINER_SOURCE, 777, 0));
  Command(7);
  // Both errors arrive through the error interface given to the constructor, and the sender of the
  // message still gets its normal result.
  ASSERT_EQ(2u, errors.texts.size());
  EXPECT_EQ("Unknown SWP_XXX - message detected 777", errors.texts[0]);
  EXPECT_EQ("Unknown WM_CONNECTION_MAINTAINER- message detected 7", errors.texts[1]);
  EXPECT_EQ(before, maintainer->Current());
  // The lock was let go: another thread takes the next message.
  HWND window = maintainer->Window();
  HANDLE thread = CreateThread(nullptr, 0, SendFromThread, window, 0, nullptr);
  DWORD start = GetTickCount();
  // Waiting on the thread alone would block both sides, as its message can only be delivered while
  // this thread looks at its queue. The time limit turns a lock that was kept into a failed check
  // instead of a hang.
  while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT && GetTickCount() - start < 30000)
  {
    MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_SENDMESSAGE);
    MSG msg;
    // Looking at any window's queue also delivers messages sent to the other windows of this
    // thread, so the maintainer's is served as well. With PM_NOREMOVE the recorder's posted
    // messages stay queued.
    PeekMessageA(&msg, recorder.window, 0, 0, PM_NOREMOVE);  // takes the sent message
  }
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  CloseHandle(thread);
  EXPECT_EQ(1u, result);
  Command(CMCMT_STOP);
  EXPECT_EQ(&States().Stopped, maintainer->Current());
}

TEST_F(Maintainer, LoginPromptEndsInTheFatalState) {
  Make();
  // Go() only notes the next state. It becomes current after a message has been handled, so
  // checking Current() straight away would still show Stopped.
  maintainer->Go(&States().AssurePrompt);
  Tick();  // the pending transition runs after a message
  ASSERT_EQ(&States().AssurePrompt, maintainer->Current());
  // Contains both a login text and the MML prompt character, so this also checks that the login
  // text wins when the idle notification makes the state classify it.
  maintainer->incompleteLine = "login: <";
  EXPECT_EQ(1, SendMessageA(maintainer->Window(), MAINTAINER_SOURCE, SWP_IDLE, 0));
  EXPECT_EQ(&States().FatalError, maintainer->Current());
  recorder.Drain();
  std::vector<TPosted> states = recorder.Of(WM_STATE_CHANGED);
  EXPECT_EQ(3u, states.back().wParam);
  EXPECT_EQ("Login prompt received - unable to continue", states.back().texts[0]);
  // The reason has been used up by the state text, so a later fatal error cannot show an old one.
  EXPECT_EQ("", maintainer->fatalReason);
  Command(CMCMT_STOP);  // ignored: only a start leaves the state
  EXPECT_EQ(&States().FatalError, maintainer->Current());
  recorder.Drain();
  EXPECT_TRUE(recorder.HasText(WM_DEBUG_MESSAGE, "OnStopEvent *ignored*"));
  Command(CMCMT_START);
  EXPECT_NE(&States().FatalError, maintainer->Current());
}

TEST_F(Maintainer, LinesPostponeTheConnectionTestOnlyForItsFirstThreeMinutes) {
  Make();
  maintainer->Go(&States().SpontanousAlarms);
  Tick();
  ASSERT_EQ(&States().SpontanousAlarms, maintainer->Current());
  EXPECT_EQ(60, maintainer->remainingSeconds);
  auto line = [&] { SendMessageA(maintainer->Window(), MAINTAINER_SINK, SWP_RECEIVED, 0); };
  Tick(55);
  line();
  // 60 seconds less 55 ticks leaves 5, and the line raises that to 10. A second line finds 10
  // remaining and changes nothing.
  EXPECT_EQ(10, maintainer->remainingSeconds);  // 5 were left
  line();
  EXPECT_EQ(10, maintainer->remainingSeconds);
  // Each tick takes the remaining seconds to 9 and the line puts them back to 10, so the state
  // holds for as long as lines may postpone the test.
  while (maintainer->elapsedSeconds < 179) {
    Tick();
    line();
    ASSERT_EQ(&States().SpontanousAlarms, maintainer->Current());
  }
  Tick();  // 180 s: lines no longer postpone
  // This is 9: the tick that reached 180 seconds took one from 10, and the line that follows no
  // longer restores it. Ten more ticks then fire the timeout.
  int left = maintainer->remainingSeconds;
  line();
  EXPECT_EQ(left, maintainer->remainingSeconds);
  Tick(left + 1);
  EXPECT_EQ(&States().Connect, maintainer->Current());
}

TEST_F(Maintainer, UpdateDuringTheLoadGoesThroughConnect) {
  Make();
  maintainer->Go(&States().GetProcessLoad);
  Tick();
  ASSERT_EQ(&States().GetProcessLoad, maintainer->Current());
  Command(CMCMT_UPDATE);
  // The request is only remembered while the command is unanswered, so the state stays the same
  // until the idle notification.
  EXPECT_TRUE(maintainer->updateRequested);
  EXPECT_EQ(&States().GetProcessLoad, maintainer->Current());
  // An answer that is no load: no report written, the keep-alive from now.
  EXPECT_EQ(1, SendMessageA(maintainer->Window(), MAINTAINER_SOURCE, SWP_IDLE, 0));
  // The pending update decides the way out of the load state.
  EXPECT_EQ(&States().Connect, maintainer->Current());
  EXPECT_FALSE(maintainer->processorLoadSupported);
  recorder.Drain();
  EXPECT_EQ(1u, recorder.Of(WM_PROCESSOR_LOAD).size());
  EXPECT_EQ("", transmitter.MessageLog().FileName());
  // Connect needs to see a prompt before it sends the next command. With this one it goes to the
  // alarm list, and the update flag is cleared because the request is now being served.
  maintainer->incompleteLine = "<";
  SendMessageA(maintainer->Window(), MAINTAINER_SOURCE, SWP_IDLE, 0);
  EXPECT_EQ(&States().GetAlarmList, maintainer->Current());
  EXPECT_FALSE(maintainer->updateRequested);
}

TEST_F(Maintainer, PrintoutDebugLines) {
  Make();
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> debug;
  } cases[] = {
      {{}, {"SWP_PRINTOUT \"\""}},
      {{"ONE LINE"}, {"SWP_PRINTOUT \"ONE LINE...\""}},
      {{"FIRST", std::string(60, 'x'), "THIRD"},
       {"SWP_PRINTOUT \"FIRST...\"", std::string(13, ' ') + "\"" + std::string(50, 'x') + "...\"",
        "             in total 3 lines."}},
  };
  for (const Case& c : cases) {
    std::string block;
    // A printout is handed over as one block in which each line ends with a zero byte; length
    // counts those bytes too, and lines gives the number of lines.
    for (const std::string& line : c.lines) block += line + '\0';
    SinkCallbackRecord record = {};
    record.size = sizeof record;
    record.printout = block.data();
    record.length = (DWORD)block.size();
    record.lines = (DWORD)c.lines.size();
    recorder.Drain();
    // Removes the previous case's messages, so that only the debug lines of this printout are
    // compared.
    recorder.posted.clear();
    EXPECT_EQ(1, SendMessageA(maintainer->Window(), MAINTAINER_SINK, SWP_PRINTOUT, (LPARAM)&record));
    recorder.Drain();
    std::vector<std::string> debug;
    for (const TPosted& p : recorder.Of(WM_DEBUG_MESSAGE)) {
      size_t at = p.texts[0].find("message:");
      std::string text = p.texts[0].substr(at + 8);
      // The maintainer is in Stopped, which ignores printouts and says so; that note is not part
      // of the format under test. The last three characters of each entry are cut off before the
      // comparison.
      if (text.find("*ignored*") == std::string::npos) debug.push_back(text.substr(0, text.size() - 3));
    }
    EXPECT_EQ(c.debug, debug);
    EXPECT_EQ((int)c.lines.size(), maintainer->Printout().Count());
  }
}

TEST_F(Maintainer, OfferedAlarmChannelIsSwitchedToUntilItFailsToOpen) {
  Make();
  maintainer->Go(&States().AssurePrompt);
  Tick();
  SendMessageA(maintainer->Window(), MAINTAINER_MASTER, SWP_ALARMCHANNEL_SUPPORTED, 0);
  EXPECT_TRUE(maintainer->alarmChannelSupported);
  ASSERT_EQ(&States().SwitchToAlarmChannel, maintainer->Current());
  EXPECT_EQ(2, maintainer->remainingSeconds);
  // Two ticks use up the pause and the third fires it.
  Tick(3);  // reopened for the alarm channel: without a channel, the open fails
  EXPECT_EQ(&States().RetryOpen, maintainer->Current());
  EXPECT_FALSE(maintainer->useAlarmChannel);  // cleared by the retry
  // Refused once, the MML road is kept until the next start.
  maintainer->Go(&States().AssurePrompt);
  Tick();
  // Unlike the failed open above, this answer sets alarmChannelRefused, so the next offer leaves
  // the machine in AssurePrompt.
  SendMessageA(maintainer->Window(), MAINTAINER_MASTER, SWP_ALARMCHANNEL_OPENFAILED, 0);
  EXPECT_EQ(&States().RetryOpen, maintainer->Current());
  EXPECT_TRUE(maintainer->alarmChannelRefused);
  maintainer->Go(&States().AssurePrompt);
  Tick();
  SendMessageA(maintainer->Window(), MAINTAINER_MASTER, SWP_ALARMCHANNEL_SUPPORTED, 0);
  EXPECT_EQ(&States().AssurePrompt, maintainer->Current());
  Command(CMCMT_STOP);
  Command(CMCMT_START);
  EXPECT_FALSE(maintainer->alarmChannelRefused);
}

TEST_F(Maintainer, StreamChunksOnTheAlarmChannel) {
  Make();
  const std::string alarm1 =
      "<Alarm AlarmNumber=\"31\" Class=\"1\" Category=\"0\"><Raw>A1/APT \"ONE\" 31 261224 1530\nX</Raw></Alarm>";
  const std::string alarm2 =
      "<Alarm AlarmNumber=\"32\" Class=\"1\" Category=\"0\"><Raw>A1/APT \"TWO\" 32 261224 1530\nY</Raw></Alarm>";
  const std::string alarm3 =
      "<Alarm AlarmNumber=\"33\" Class=\"1\" Category=\"0\"><Raw>A1/APT \"TRE\" 33 261224 1530\nZ</Raw></Alarm>";
  // If this chunk were taken, alarm 31 would be posted twice and the count of two further down
  // would fail.
  maintainer->AssembleStream(alarm1 + "\x04");  // not on the alarm channel: nothing
  maintainer->useAlarmChannel = true;
  maintainer->Go(&States().ReceiveAlarmStream);
  Tick();  // the pending transition runs after a message
  ASSERT_EQ(&States().ReceiveAlarmStream, maintainer->Current());
  // The DTD is written under a relative name, so the current directory is moved to the test folder
  // first, and the file is read back from there.
  SetCurrentDirectoryA(std::string(TempFile("")).c_str());
  // A \x04 byte ends each element, wherever the chunks are split. This chunk completes the DTD and
  // alarm 31 and holds the first 40 characters of alarm 32, with a blank in front that must do no
  // harm.
  maintainer->AssembleStream("<!ELEMENT Alarm ANY>\x04" + alarm1 + "\x04 " + alarm2.substr(0, 40));
  // Completes alarm 32 and leaves ten characters of alarm 33 waiting, which is why only two alarms
  // have been posted at this point.
  maintainer->AssembleStream(alarm2.substr(40) + "\x04" + alarm3.substr(0, 10));
  EXPECT_EQ("<!ELEMENT Alarm ANY>", maintainer->dtdText);
  recorder.Drain();
  std::vector<TPosted> alarms = recorder.Of(WM_ADDITIONAL_ALARMS);
  ASSERT_EQ(2u, alarms.size()) << recorder.Dump();
  EXPECT_EQ("31", alarms[0].texts[0]);
  EXPECT_EQ("32", alarms[1].texts[0]);
  maintainer->AssembleStream(alarm3.substr(10) + "\x04");
  recorder.Drain();
  ASSERT_EQ(3u, recorder.Of(WM_ADDITIONAL_ALARMS).size());
  EXPECT_EQ("33", recorder.Of(WM_ADDITIONAL_ALARMS)[2].texts[0]);
  EXPECT_EQ("<!ELEMENT Alarm ANY>", ReadFileText("AlarmChannel.dtd"));
  // The stream's start told the channel, and its heartbeat keeps it.
  EXPECT_EQ(1u, recorder.Of(WM_USER + EVENT_ALARM_STREAM_STARTED).size());
  SendMessageA(maintainer->Window(), MAINTAINER_MASTER, SWP_ALARMCHANNEL_HEARTBEAT, 0);
  recorder.Drain();
  EXPECT_EQ(1u, recorder.Of(WM_USER + EVENT_HEARTBEAT).size());
  EXPECT_FALSE(maintainer->processorLoadSupported);
}

}  // namespace
