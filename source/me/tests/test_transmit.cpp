// Commands and transmissions through the real stack: cmdcore ->
// tgtravix.trg -> gatekeep -> linkhub -> telnet.prt -> the loopback
// emulator. One command per prompt, the queued command, pause and resume,
// comment lines, the semicolon check, single step, busy answers, stop, file
// transmissions and the errors of the source exports.
#include "mmltest.h"

#include <stdio.h>

#include <algorithm>

#include "pxtest_dir.h"

namespace {

// Limit for the waits on a condition. It is generous because it matters only when a test fails;
// the short PumpFor calls serve the opposite purpose, giving something unwanted time to happen.
const DWORD kLong = 300000;

// Two digits keep the names of 1 to 99 equally long, so a search for "RESULT C01" cannot match the
// answer of another command.
std::string Verb(int i) {
  char text[8];
  snprintf(text, sizeof text, "C%02d", i);
  return text;
}

// The transmitted form carries the semicolon, while the emulator is given the verb without it.
std::string Command(int i) { return Verb(i) + ";"; }

// Runs each test against a fresh emulator that knows C01 to C50. A test drives the channel through
// the exports and then compares two records: what the emulator received (Sent) and what the
// recorder was notified of. Channels are locals of the test body, so they are destroyed before
// TearDown stops the emulator.
class Transmit : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.SetOptions(MmlEmulatorOptions());
    for (int i = 1; i <= 50; i++) emulator.AddCommand(Verb(i), {"RESULT " + Verb(i)});
    port = emulator.Start();
    // A fatal failure here makes the test framework skip the test body, so no test runs against
    // port 0.
    ASSERT_NE(0, port);
  }
  void TearDown() override { emulator.Stop(); }

  // Opens the channel, waits for its first prompt and attaches a sink and a
  // source that record into the recorder.
  void OpenAttached(TMmlChannel& channel, TMmlRecorder& recorder, DWORD flags = MML_OPEN_THREAD) {
    // ASSERT only leaves this helper, not the calling test. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(channel.Open(flags, &recorder)) << channel.LastError();
    // Attaching waits for the verified connection, so the connect phase is over before a test
    // starts to send.
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }, kLong));
    ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder)) << channel.LastError();
    ASSERT_EQ(1, AttachSource(channel, recorder)) << channel.LastError();
  }

  // The commands the exchange got on the newest connection (empty lines,
  // such as a connect key, left out).
  std::vector<std::string> Sent() {
    std::vector<std::string> commands;
    // The newest connection has the number ClientCount(). Tests that open a channel per table row
    // thus see the commands of the current row alone.
    for (const std::string& line : emulator.Client(emulator.ClientCount()).commands)
      if (!line.empty()) commands.push_back(line);
    return commands;
  }
  bool WaitSent(size_t count) {
    // Returns once at least count commands have arrived. It does not notice surplus ones, so
    // callers compare the whole list afterwards.
    return PumpUntil([&] { return Sent().size() >= count; }, kLong);
  }

  // Reads the current settings first, so the change touches the fields it names and the others
  // keep their values. The size must be filled in before the read, as a wrong size is refused.
  static void SetSettings(HCHANNEL channel, const std::function<void(TrafficSettings&)>& change) {
    TrafficSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.size = sizeof settings;
    ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &settings));
    change(settings);
    ASSERT_EQ(1, MML_ISource_SetTrafficSettings(channel, &settings));
  }

  // The source notifications of these codes, in order.
  static std::vector<DWORD> Only(const std::vector<DWORD>& codes, std::initializer_list<DWORD> wanted) {
    // Filtering lets a test check the order of the codes it cares about without fixing where other
    // notifications, such as SWP_EOF, fall between them.
    std::vector<DWORD> kept;
    for (DWORD code : codes)
      if (std::find(wanted.begin(), wanted.end(), code) != wanted.end()) kept.push_back(code);
    return kept;
  }
  static int Count(const std::vector<std::string>& texts, const std::string& text) {
    // Compares whole texts: "Paused (error detected)" is not counted when "Paused" is asked for.
    return (int)std::count(texts.begin(), texts.end(), text);
  }

  TMmlEmulator emulator;
  int port = 0;
};

DWORD Status(HCHANNEL channel) {
  // A non-zero start value keeps a call that left the variable alone from looking like an idle,
  // disconnected channel.
  DWORD status = 0xFFFF;
  EXPECT_EQ(1, MML_ISource_Status(channel, &status));
  return status;
}

// ------------------------------------------------------------ transmission

TEST_F(Transmit, FiftyCommandsGoOutOnePerPromptInOrder) {
  // Declared before the channel and so destroyed after it: the recorder is still there for
  // notifications that come while the channel closes. The other tests keep this order too.
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  std::vector<std::string> commands;
  for (int i = 1; i <= 50; i++) commands.push_back(Command(i));
  recorder.SetCommands(commands);

  ASSERT_EQ(1, MML_ISource_Start(channel)) << channel.LastError();
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong)) << Sent().size();
  // The stop and the last printout are waited for separately, since the one does not prove that
  // the other has arrived.
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 50; }, kLong));
  // Gives a surplus command or printout time to appear, so that the exact comparisons below can
  // catch it.
  PumpFor(300);

  EXPECT_EQ(commands, Sent());
  std::vector<TMmlPrintout> printouts = recorder.Printouts();
  ASSERT_EQ(50u, printouts.size());
  for (int i = 0; i < 50; i++) {
    // Each printout holds its own command's answer and no other.
    std::string text = printouts[i].Text();
    EXPECT_EQ(Command(i + 1), printouts[i].header) << "printout " << i;
    EXPECT_NE(std::string::npos, text.find("RESULT " + Verb(i + 1))) << "printout " << i << ":\n" << text;
    // First and last match are the same position when the text occurs once, which shows that no
    // second answer slipped into this printout.
    EXPECT_EQ(text.find("RESULT "), text.rfind("RESULT ")) << "printout " << i << ":\n" << text;
  }
  std::vector<DWORD> codes = Only(recorder.SourceCodes(), {SWP_STARTED, SWP_SYNCSOFT, SWP_STOPPED, SWP_PAUSED});
  // One start, fifty soft synchronisations and one stop. SWP_PAUSED is in the filter so that an
  // unexpected pause would raise the count.
  ASSERT_EQ(52u, codes.size());
  EXPECT_EQ((DWORD)SWP_STARTED, codes.front());
  EXPECT_EQ((DWORD)SWP_STOPPED, codes.back());
  std::vector<std::string> texts = recorder.SourceTexts();
  EXPECT_EQ(1, Count(texts, "Transmission started"));
  EXPECT_EQ(1, Count(texts, "reason"));
  // The end of a transmission clears both of its bits but leaves the channel connected.
  EXPECT_EQ(0u, Status(channel) & (MML_STATUS_TRANSMITTING | MML_STATUS_PAUSED));
  EXPECT_EQ((DWORD)MML_STATUS_CONNECTED, Status(channel) & MML_STATUS_CONNECTED);
}

TEST_F(Transmit, StopGivesHardSynchronisationThenStopped) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  // The second line lacks its semicolon: the transmission pauses there and
  // is stopped while paused.
  recorder.SetCommands({"C01;", "C02", "C03;"});
  ASSERT_EQ(1, MML_ISource_Start(channel));
  // A second start is refused and leaves the running transmission as it is.
  EXPECT_EQ(0, MML_ISource_Start(channel));
  EXPECT_EQ((DWORD)MMLERR_TRANSMISSION_ACTIVE, channel.LastError());
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PAUSED); }, kLong));
  EXPECT_EQ((DWORD)(MML_STATUS_TRANSMITTING | MML_STATUS_PAUSED),
            Status(channel) & (MML_STATUS_TRANSMITTING | MML_STATUS_PAUSED));

  ASSERT_EQ(1, MML_ISource_Stop(channel)) << channel.LastError();
  // Read without pumping first: both notifications have to be recorded by the time the stop call
  // returns.
  std::vector<DWORD> codes = Only(recorder.SourceCodes(), {SWP_SYNCHARD, SWP_STOPPED});
  EXPECT_EQ(std::vector<DWORD>({SWP_SYNCHARD, SWP_STOPPED}), codes);
  EXPECT_EQ("reason", recorder.SourceTexts().back());
  EXPECT_EQ(0u, Status(channel) & (MML_STATUS_TRANSMITTING | MML_STATUS_PAUSED));
  // Time for "C03;" to go out wrongly. The line without semicolon was sent before the pause, so it
  // belongs in the list.
  PumpFor(1000);
  EXPECT_EQ(std::vector<std::string>({"C01;", "C02"}), Sent());

  // Nothing runs any more.
  EXPECT_EQ(0, MML_ISource_Stop(channel));
  EXPECT_EQ((DWORD)MMLERR_TRANSMISSION_INACTIVE, channel.LastError());
  EXPECT_EQ(0, MML_ISource_Resume(channel, 1));
  EXPECT_EQ((DWORD)MMLERR_TRANSMISSION_INACTIVE, channel.LastError());
  // A new transmission starts from where the source is.
  recorder.Clear();
  recorder.SetCommands({"C04;"});
  ASSERT_EQ(1, MML_ISource_Start(channel));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
  // Three, not one: the connection is still the same, so the two commands of the first
  // transmission are counted as well.
  EXPECT_TRUE(WaitSent(3));
  EXPECT_EQ(std::vector<std::string>({"C01;", "C02", "C04;"}), Sent());
}

// A count of n above zero passes over n - 1 lines before going on: 1 sends "C03;" next, 2 leaves
// it out and sends "C04;". Zero repeats the failed line, and a negative count ends the
// transmission without reporting a resume.
TEST_F(Transmit, ResumeAfterAnErrorPause) {
  // The second line is rejected; the transmission pauses at the prompt and
  // the count of the resume decides what goes next.
  struct {
    const char* name;
    int count;
    bool knownOnResume;  // the exchange takes the failed command the second time
    std::vector<std::string> sent;
    int resumed;
  } rows[] = {
      {"count 0 sends the failed line again", 0, true, {"C01;", "BAD0;", "BAD0;", "C03;", "C04;"}, 1},
      {"count 1 goes on", 1, false, {"C01;", "BAD1;", "C03;", "C04;"}, 1},
      {"count 2 skips a line", 2, false, {"C01;", "BAD2;", "C04;"}, 1},
      {"count -1 ends", -1, false, {"C01;", "BAD3;"}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
    // The second entry of the expected list doubles as the rejected command. Each row has its own
    // name for it, because a command added to the emulator stays known in later rows.
    std::string bad = row.sent[1];
    recorder.SetCommands({"C01;", bad, "C03;", "C04;"});
    ASSERT_EQ(1, MML_ISource_Start(channel));
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PAUSED); }, kLong));
    std::vector<std::string> texts = recorder.SourceTexts();
    EXPECT_EQ(1, Count(texts, "NOT ACCEPTED"));
    EXPECT_EQ(1, Count(texts, "Paused (error detected)"));
    EXPECT_EQ((DWORD)MML_STATUS_PAUSED, Status(channel) & MML_STATUS_PAUSED);
    // Shows that the pause holds: neither of the remaining lines may leave before the resume.
    PumpFor(500);
    EXPECT_EQ(std::vector<std::string>({"C01;", bad}), Sent());

    // The last character is the semicolon, which the emulator's command names do not have.
    if (row.knownOnResume) emulator.AddCommand(bad.substr(0, bad.size() - 1), {"DONE NOW"});
    ASSERT_EQ(1, MML_ISource_Resume(channel, row.count)) << channel.LastError();
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
    EXPECT_TRUE(WaitSent(row.sent.size()));
    EXPECT_EQ(row.sent, Sent());
    texts = recorder.SourceTexts();
    EXPECT_EQ(row.resumed, Count(texts, "Resumed"));
    // Still one after the resume: the repeated line is accepted this time, and the other rows do
    // not send it again.
    EXPECT_EQ(1, Count(texts, "Paused (error detected)"));
    EXPECT_EQ(1, Count(texts, "NOT ACCEPTED"));
  }
}

TEST_F(Transmit, CommentLinesAreSkippedOrSentAsSettingThirtyTwoSays) {
  struct {
    DWORD sendComments;
    std::vector<std::string> sent;
  } rows[] = {
      {0, {"C01;", "C02;"}},
      {1, {"C01;", "! a note", "  !another;", "C02;"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sendComments);
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
    // Rejections and the missing semicolon must not stop this one.
    ASSERT_NO_FATAL_FAILURE(SetSettings(channel, [&](TrafficSettings& s) {
      s.sendComments = row.sendComments;
      s.pauseOnError = 0;
      s.semicolonCheck = 0;
    }));
    // Covers both kinds of skipped line. The empty line and the one of blanks are left out under
    // either setting, while a comment that is sent keeps its leading blanks.
    recorder.SetCommands({"C01;", "! a note", "", "  !another;", " \t", "C02;"});
    ASSERT_EQ(1, MML_ISource_Start(channel));
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
    EXPECT_TRUE(WaitSent(row.sent.size()));
    EXPECT_EQ(row.sent, Sent());
    // "! a note" has no semicolon and is no command the emulator knows, so this holds only because
    // both checks were turned off above.
    EXPECT_FALSE(recorder.HasSource(SWP_PAUSED));
  }
}

TEST_F(Transmit, ALineWithoutSemicolonPausesAfterItWasSent) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  // "!@" lines are exempt; they go out only when comment lines are sent.
  ASSERT_NO_FATAL_FAILURE(SetSettings(channel, [](TrafficSettings& s) {
    s.sendComments = 1;
    // With the error pause off, the pause awaited below can only come from the semicolon check,
    // even if the emulator rejects a line.
    s.pauseOnError = 0;
  }));
  // The exempt line comes first: if it were not exempt, the transmission would pause there and
  // "C01" would not be sent.
  recorder.SetCommands({"  !@LOCAL", "C01", "C02;"});
  ASSERT_EQ(1, MML_ISource_Start(channel));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PAUSED); }, kLong));
  // The pause is reported for a line that still goes out, so its arrival is awaited separately
  // from the notification.
  ASSERT_TRUE(WaitSent(2));
  PumpFor(1000);
  EXPECT_EQ(std::vector<std::string>({"  !@LOCAL", "C01"}), Sent());
  std::vector<std::string> texts = recorder.SourceTexts();
  EXPECT_EQ(1, Count(texts, "Missing semicolon"));

  ASSERT_EQ(1, MML_ISource_Resume(channel, 1));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
  EXPECT_TRUE(WaitSent(3));
  EXPECT_EQ(std::vector<std::string>({"  !@LOCAL", "C01", "C02;"}), Sent());
  // The count stays at one: the resume does not report the same line again, and "C02;" has its
  // semicolon.
  EXPECT_EQ(1, Count(recorder.SourceTexts(), "Missing semicolon"));
}

TEST_F(Transmit, SingleStepWaitsForAResumeBeforeEachLine) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  ASSERT_NO_FATAL_FAILURE(SetSettings(channel, [](TrafficSettings& s) { s.singleStep = 1; }));
  recorder.SetCommands({"C01;", "C02;", "C03;"});
  ASSERT_EQ(1, MML_ISource_Start(channel));
  for (size_t step = 0; step < 2; step++) {
    SCOPED_TRACE(step);
    // The recorder keeps earlier texts, so the number of pauses is compared with the step; a mere
    // check for a pause would already hold in the second round.
    ASSERT_TRUE(PumpUntil([&] { return Count(recorder.SourceTexts(), "Paused (single step)") == (int)step + 1; },
                          kLong));
    PumpFor(500);
    // Before the first resume nothing has been sent, before the second one line: each pause comes
    // ahead of its line.
    EXPECT_EQ(step, Sent().size()) << "nothing goes out while paused";
    ASSERT_EQ(1, MML_ISource_Resume(channel, 1));
    EXPECT_TRUE(WaitSent(step + 1));
  }
  // The last line needs no resume: the source is at its end.
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
  EXPECT_EQ(std::vector<std::string>({"C01;", "C02;", "C03;"}), Sent());
  // Three lines give two pauses, as the last line is sent without one.
  EXPECT_EQ(2, Count(recorder.SourceTexts(), "Paused (single step)"));
}

TEST_F(Transmit, TheNinthBusyAnswerReportsFunctionBusy) {
  std::vector<std::string> answer;
  // All nine rejections are put into the answer to a single command, so the count is reached
  // without the command being sent again.
  for (int i = 0; i < 9; i++) {
    answer.push_back("NOT ACCEPTED");
    answer.push_back("FUNCTION BUSY");
  }
  emulator.AddCommand("BUSY", answer, false);
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  recorder.SetCommands({"BUSY;", "C02;"});
  ASSERT_EQ(1, MML_ISource_Start(channel));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PAUSED); }, kLong));
  PumpFor(500);
  std::vector<std::string> texts = recorder.SourceTexts();
  // Each rejection is reported, but the busy text and the pause come once, at the ninth.
  EXPECT_EQ(9, Count(texts, "NOT ACCEPTED"));
  EXPECT_EQ(1, Count(texts, "FUNCTION BUSY"));
  EXPECT_EQ(1, Count(texts, "Paused (error detected)"));
  EXPECT_EQ(std::vector<std::string>({"BUSY;"}), Sent());
  // The resume lifts the busy hold too.
  ASSERT_EQ(1, MML_ISource_Resume(channel, 1));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_STOPPED); }, kLong));
  EXPECT_TRUE(WaitSent(2));
  EXPECT_EQ(std::vector<std::string>({"BUSY;", "C02;"}), Sent());
}

// A source that is a window on a thread of its own: every notification is a
// message whose lParam is the callback record.
class TWindowSource {
 public:
  // Lies above WM_USER because a source with a lower message number is refused.
  enum { kMessage = WM_USER + 100 };
  explicit TWindowSource(const std::vector<std::string>& commands) : commands(commands) {
    ready = CreateEventA(0, TRUE, FALSE, 0);
    // The members with initial values are set before the constructor body runs, so the new thread
    // finds them ready and its window handle is not overwritten afterwards.
    thread = CreateThread(0, 0, Main, this, 0, 0);
    // The constructor returns after the window exists, so Window() can be passed on straight away.
    WaitForSingleObject(ready, 60000);
  }
  ~TWindowSource() {
    // Posted, because a window can be destroyed only by the thread that created it.
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    // The window procedure uses the members of this object, so its thread has to end before they
    // are destroyed.
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    CloseHandle(ready);
  }
  HWND Window() const { return window; }
  std::vector<DWORD> Codes() {
    // Returns a copy made under the lock, so callers can search it while the window thread goes on
    // adding codes.
    std::lock_guard<std::mutex> hold(lock);
    return codes;
  }
  bool Has(DWORD code) {
    std::vector<DWORD> all = Codes();
    return std::find(all.begin(), all.end(), code) != all.end();
  }

 private:
  static DWORD WINAPI Main(void* parameter) {
    TWindowSource* self = (TWindowSource*)parameter;
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(0);
    windowClass.lpszClassName = "MeTestWindowSource";
    RegisterClassA(&windowClass);
    self->window = CreateWindowA("MeTestWindowSource", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, 0);
    // Messages sent during the creation of the window come before this and find a null pointer;
    // the procedure passes them to the default handling.
    SetWindowLongPtrA(self->window, GWLP_USERDATA, (LONG_PTR)self);
    // Signalled after the pointer is stored, so no notification can reach the window before it
    // knows its object.
    SetEvent(self->ready);
    MSG message;
    while (GetMessageA(&message, 0, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
  }
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowSource* self = (TWindowSource*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message == WM_CLOSE) {
      DestroyWindow(window);
      // Makes GetMessage return 0, which ends the loop and with it the thread.
      PostQuitMessage(0);
      return 0;
    }
    if (message != kMessage || !self) return DefWindowProcA(window, message, wParam, lParam);
    SourceCallbackRecord* record = (SourceCallbackRecord*)lParam;
    std::lock_guard<std::mutex> hold(self->lock);
    // Recorded before the record is checked, so a notification with a bad record still shows in
    // the list although it is answered with 0.
    self->codes.push_back((DWORD)wParam);
    if (record->size != sizeof *record || record->userValue != 0xAB) return 0;
    if (wParam == SWP_NEXTLINE) {
      // An answer of 0 means there is no further line.
      if (self->next >= self->commands.size() || record->bufferSize != 256) return 0;
      // Copies at most bufferSize - 1 characters and adds the terminator. The index moves on with
      // the copy, so each line is handed out once.
      lstrcpynA(record->buffer, self->commands[self->next++].c_str(), (int)record->bufferSize);
      return 1;
    }
    // True as soon as the last line has been handed out, without waiting for a request that fails.
    if (wParam == SWP_EOF) return self->next >= self->commands.size();
    return 1;
  }

  std::vector<std::string> commands;
  size_t next = 0;
  // Guards codes, which both threads use. After construction the lines and the index are touched
  // by the window thread alone.
  std::mutex lock;
  std::vector<DWORD> codes;
  HANDLE ready = 0, thread = 0;
  HWND window = 0;
};

TEST_F(Transmit, AWindowSourceIsAskedByMessage) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  // OpenAttached is not used here, because it would attach the recorder as the source and a
  // channel takes one source at a time.
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }, kLong));
  TWindowSource source({"C01:A=1,", "B=2;", "C02;"});
  ASSERT_TRUE(source.Window());
  MMLSOURCE record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.userValue = 0xAB;
  record.notifyWindow = source.Window();
  record.notifyMessage = TWindowSource::kMessage;
  ASSERT_EQ(1, MML_ISource_Init(channel, &record)) << channel.LastError();
  ASSERT_EQ(1, MML_ISource_Start(channel)) << channel.LastError();
  ASSERT_TRUE(PumpUntil([&] { return source.Has(SWP_STOPPED); }, kLong));
  EXPECT_EQ(std::vector<std::string>({"C01:A=1,B=2;", "C02;"}), Sent());
  std::vector<DWORD> codes = Only(source.Codes(), {SWP_STARTED, SWP_NEXTLINE, SWP_SYNCSOFT, SWP_STOPPED});
  // The joined command asks for two lines before its synchronisation, "C02;" for one. The last
  // request is answered with 0 and leads to the stop.
  EXPECT_EQ(std::vector<DWORD>({SWP_STARTED, SWP_NEXTLINE, SWP_NEXTLINE, SWP_SYNCSOFT, SWP_NEXTLINE, SWP_SYNCSOFT,
                                SWP_NEXTLINE, SWP_STOPPED}),
            codes);
  // Detached explicitly: source is declared after the channel and is destroyed first, which would
  // leave the channel with a window that no longer exists.
  ASSERT_EQ(1, MML_ISource_Done(channel));
}

// ------------------------------------------------------------ single commands

TEST_F(Transmit, ACommandWhileReleasedIsQueuedAndReplacedUntilThePrompt) {
  // On the client's thread: nothing is read until this thread pumps, so the
  // second command surely comes before the prompt.
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder, 0));
  ASSERT_EQ(1, MML_ISource_Release(channel, 1));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_RELEASED); }, kLong));
  EXPECT_EQ(0u, Status(channel) & MML_STATUS_CONNECTED);
  // Drops what was recorded so far, so the SWP_CONNECTED checked below must come from the queued
  // command.
  recorder.Clear();

  DWORD first = 0, second = 0;
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "C01;", &first, 0)) << channel.LastError();
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "C02;", &second, 0)) << channel.LastError();
  EXPECT_NE(0u, first);
  // The replaced command used up a number of its own; numbers are not reused.
  EXPECT_EQ(first + 1, second);
  ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= 1; }, kLong));
  PumpFor(500);
  // There is room for one waiting command, and the later one takes its place: "C01;" never reaches
  // the exchange.
  EXPECT_EQ(std::vector<std::string>({"C02;"}), Sent());
  std::vector<TMmlPrintout> printouts = recorder.Printouts();
  ASSERT_EQ(1u, printouts.size());
  EXPECT_EQ("C02;", printouts[0].header);
  EXPECT_NE(std::string::npos, printouts[0].Text().find("RESULT C02"));
  EXPECT_TRUE(recorder.HasSource(SWP_CONNECTED));

  // Without automatic connect a released channel refuses.
  ASSERT_EQ(1, MML_ISource_Release(channel, 1));
  // Waits for all status bits to clear, so that the refusal below is not tested against a channel
  // still connected.
  ASSERT_TRUE(PumpUntil([&] { return Status(channel) == 0; }, kLong));
  ASSERT_NO_FATAL_FAILURE(SetSettings(channel, [](TrafficSettings& s) { s.autoConnect = 0; }));
  EXPECT_EQ(0, MML_ISource_SendCommand(channel, "C03;", 0, 0));
  EXPECT_EQ((DWORD)MMLERR_NOT_CONNECTED, channel.LastError());
  // The settings of a command replace the source interface's first.
  TrafficSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &settings));
  settings.autoConnect = 1;
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "C04;", 0, &settings));
  ASSERT_TRUE(PumpUntil([&] { return Sent().size() >= 2; }, kLong));
  EXPECT_EQ(std::vector<std::string>({"C02;", "C04;"}), Sent());
  // Overwritten so that the 1 read back must come from the channel and not from this local copy.
  settings.autoConnect = 0;
  ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &settings));
  EXPECT_EQ(1u, settings.autoConnect);
}

TEST_F(Transmit, TrafficSettings) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  TrafficSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  // The settings belong to the source interface, so they cannot be read before a source is
  // attached, although the channel is open.
  EXPECT_EQ(0, MML_ISource_GetTrafficSettings(channel, &settings));
  EXPECT_EQ((DWORD)MMLERR_NO_SOURCE, channel.LastError());
  ASSERT_EQ(1, AttachSource(channel, recorder));
  EXPECT_EQ(0, MML_ISource_GetTrafficSettings(channel, 0));
  EXPECT_EQ((DWORD)MMLERR_INVALID_PARAMETER, channel.LastError());

  ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &settings));
  EXPECT_EQ(0u, channel.LastError());
  const DWORD defaults[17] = {1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0};
  // Treats the fields from autoConnect on as a row of 32-bit words: 17 of them after the 4-byte
  // size word make the 72 bytes checked below.
  const DWORD* words = &settings.autoConnect;
  for (int i = 0; i < 17; i++) EXPECT_EQ(defaults[i], words[i]) << "offset " << 4 + 4 * i;
  EXPECT_EQ(72u, settings.size);

  // A record of 68 bytes changes nothing.
  TrafficSettings changed = settings;
  // Values 100 to 116 differ from the defaults and from one another, so a lost or exchanged field
  // would show.
  for (int i = 0; i < 17; i++) (&changed.autoConnect)[i] = 100 + i;
  changed.size = 68;
  EXPECT_EQ(0, MML_ISource_SetTrafficSettings(channel, &changed));
  EXPECT_EQ((DWORD)MMLERR_INVALID_SIZE, channel.LastError());
  TrafficSettings read;
  memset(&read, 0, sizeof read);
  read.size = 68;
  EXPECT_EQ(0, MML_ISource_GetTrafficSettings(channel, &read));
  EXPECT_EQ((DWORD)MMLERR_INVALID_SIZE, channel.LastError());
  read.size = sizeof read;
  ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &read));
  // Compares the whole record, which shows that the refused call did not take over even part of
  // the new values.
  EXPECT_EQ(0, memcmp(&settings, &read, sizeof read));

  // A good record is taken whole, the size word aside.
  changed.size = sizeof changed;
  ASSERT_EQ(1, MML_ISource_SetTrafficSettings(channel, &changed));
  memset(&read, 0, sizeof read);
  read.size = sizeof read;
  ASSERT_EQ(1, MML_ISource_GetTrafficSettings(channel, &read));
  // The values come back exactly as given: they are not limited to 0 and 1.
  EXPECT_EQ(0, memcmp(&changed, &read, sizeof read));
}

TEST_F(Transmit, ErrorsOfTheSourceExports) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }, kLong));

  HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, 0);
  ASSERT_TRUE(window);
  MMLSOURCE good;
  memset(&good, 0, sizeof good);
  good.size = sizeof good;
  good.userValue = 0x5EED;
  good.notifyWindow = window;
  good.notifyMessage = WM_USER;
  MMLSOURCE small = good, noWindow = good, lowMessage = good;
  // Each bad record is a copy of the good one with one field changed, so the expected error can
  // come from that field alone.
  small.size = 28;
  noWindow.notifyWindow = (HWND)(UINT_PTR)0x7777;
  // WM_USER is 1024 and is accepted in the good record; this is 1023, the highest number that is
  // refused.
  lowMessage.notifyMessage = WM_USER - 1;

  // The rows share one channel and depend on their order: the first ones need it without a source,
  // "window source" attaches one, and "done" removes it again. A row put elsewhere would meet
  // another state.
  struct {
    const char* name;
    std::function<int()> call;
    int result;
    DWORD error;
  } rows[] = {
      {"user data without a source", [&] { return (int)MML_ISource_GetUserData(channel); }, 0, MMLERR_NO_SOURCE},
      {"send without a source", [&] { return MML_ISource_SendCommand(channel, "C01;", 0, 0); }, 0,
       MMLERR_NO_SOURCE},
      {"start without a source", [&] { return MML_ISource_Start(channel); }, 0, MMLERR_NO_SOURCE},
      {"stop without a source", [&] { return MML_ISource_Stop(channel); }, 0, MMLERR_NO_SOURCE},
      {"pause without a source", [&] { return MML_ISource_Pause(channel, "x"); }, 0, MMLERR_NO_SOURCE},
      {"resume without a source", [&] { return MML_ISource_Resume(channel, 1); }, 0, MMLERR_NO_SOURCE},
      {"null record", [&] { return MML_ISource_Init(channel, 0); }, 0, MMLERR_INVALID_SIZE},
      {"record of 28", [&] { return MML_ISource_Init(channel, &small); }, 0, MMLERR_INVALID_SIZE},
      {"no window", [&] { return MML_ISource_Init(channel, &noWindow); }, 0, MMLERR_INVALID_WINDOW},
      {"message below 1024", [&] { return MML_ISource_Init(channel, &lowMessage); }, 0, MMLERR_INVALID_MESSAGE},
      {"window source", [&] { return MML_ISource_Init(channel, &good); }, 1, 0},
      {"second source", [&] { return MML_ISource_Init(channel, &good); }, 0, MMLERR_SOURCE_EXISTS},
      {"user data", [&] { return (int)MML_ISource_GetUserData(channel); }, 0x5EED, 0},
      {"empty command", [&] { return MML_ISource_SendCommand(channel, "", 0, 0); }, 0, MMLERR_INVALID_COMMAND},
      {"null command", [&] { return MML_ISource_SendCommand(channel, 0, 0, 0); }, 0, MMLERR_INVALID_COMMAND},
      {"stop with nothing running", [&] { return MML_ISource_Stop(channel); }, 0, MMLERR_TRANSMISSION_INACTIVE},
      {"pause with nothing running", [&] { return MML_ISource_Pause(channel, "x"); }, 0,
       MMLERR_TRANSMISSION_INACTIVE},
      {"resume with nothing running", [&] { return MML_ISource_Resume(channel, 0); }, 0,
       MMLERR_TRANSMISSION_INACTIVE},
      {"simple command beside a source",
       [&] {
         MMLSENDRESULT result;
         memset(&result, 0, sizeof result);
         result.size = sizeof result;
         return MML_ISimple_SendCommand(channel, "C01;", 1000, &result);
       },
       0, MMLERR_SOURCE_EXISTS},
      {"done", [&] { return MML_ISource_Done(channel); }, 1, 0},
      {"done again", [&] { return MML_ISource_Done(channel); }, 1, 0},
      {"user data after done", [&] { return (int)MML_ISource_GetUserData(channel); }, 0, MMLERR_NO_SOURCE},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.result, row.call()) << row.name;
    // Read directly after the call, as the next export may change it. Successful rows expect 0,
    // which also tells a user value of 0 from a failure.
    EXPECT_EQ(row.error, channel.LastError()) << row.name;
  }
  DestroyWindow(window);
  PumpFor(300);
  // The refused commands were not kept for later either: nothing goes out even after some time.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Transmit, DoneStopsARunningTransmission) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_NO_FATAL_FAILURE(OpenAttached(channel, recorder));
  recorder.SetCommands({"C01", "C02;"});  // pauses after the first line
  ASSERT_EQ(1, MML_ISource_Start(channel));
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasSource(SWP_PAUSED); }, kLong));
  ASSERT_EQ(1, MML_ISource_Done(channel));
  // No pumping between the two calls: the running transmission is stopped, and both notifications
  // are recorded, before Done returns.
  EXPECT_EQ(std::vector<DWORD>({SWP_SYNCHARD, SWP_STOPPED}),
            Only(recorder.SourceCodes(), {SWP_SYNCHARD, SWP_STOPPED}));
  DWORD status = 0;
  EXPECT_EQ(0, MML_ISource_Status(channel, &status));
  EXPECT_EQ((DWORD)MMLERR_NO_SOURCE, channel.LastError());
  // The channel takes a new source, with nothing running.
  TMmlRecorder second;
  ASSERT_EQ(1, AttachSource(channel, second));
  // The paused state went with the old source and is not passed on to the new one.
  EXPECT_EQ(0u, Status(channel) & (MML_STATUS_TRANSMITTING | MML_STATUS_PAUSED));
  ASSERT_EQ(1, MML_ISource_SendCommand(channel, "C03;", 0, 0));
  EXPECT_TRUE(WaitSent(2));
  // "C02;" is missing: the rest of the stopped transmission is not taken up when the new source
  // sends a command.
  EXPECT_EQ(std::vector<std::string>({"C01", "C03;"}), Sent());
}

// ------------------------------------------------------------ file transmission

class FileTransmit : public Transmit {
 protected:
  std::string WriteFile(const std::string& content) { return MmlCommandFile(content); }
};

TEST_F(FileTransmit, JoinsContinuedLinesAndLeavesNoSourceBehind) {
  struct {
    const char* name;
    std::string content;
    int firstLine;
    std::vector<std::string> sent;
  } rows[] = {
      {"joined command", "C01:A=1,\r\nB=2;\r\n! comment\r\n\r\nC02;\r\n", 1, {"C01:A=1,B=2;", "C02;"}},
      {"from the third line", "C01;\nC02;\nC03;\nC04;\n", 3, {"C03;", "C04;"}},
      {"beyond the end", "C01;\n", 5, {}},
      {"tabs expanded", "C01:A=1,\tB=2;\n", 1, {"C01:A=1,    B=2;"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMmlRecorder recorder;
    TMmlChannel channel(port);
    ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }, kLong));
    // Only a sink is attached. The file transmission brings its own source and needs that place
    // free.
    ASSERT_NE((HMMLSINK)0, AttachSink(channel, recorder));
    std::string path = WriteFile(row.content);
    // Succeeds even when the first line lies beyond the end of the file; such a transmission just
    // ends without sending.
    ASSERT_EQ(1, MML_ISimple_TransmitFile(channel, path.c_str(), row.firstLine)) << channel.LastError();
    ASSERT_TRUE(PumpUntil([&] { return recorder.PrintoutCount() >= row.sent.size(); }, kLong));
    // The end of the file ends the transmission and deletes its source.
    ASSERT_TRUE(PumpUntil(
        [&] { return MML_ISource_GetUserData(channel) == 0 && channel.LastError() == MMLERR_NO_SOURCE; }, kLong));
    PumpFor(500);
    // In the row with the tab, "C01:A=1," fills 8 columns, a tab stop itself, so the tab becomes
    // four blanks.
    EXPECT_EQ(row.sent, Sent());
    // Works only if the place for a source is free again, since a second source would be refused.
    ASSERT_EQ(1, AttachSource(channel, recorder)) << channel.LastError();
  }
}

TEST_F(FileTransmit, AMissingFileStartsAndEndsAtOnce) {
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }, kLong));
  // The call reports success although the file cannot be opened, so a caller cannot tell a missing
  // file from this result.
  EXPECT_EQ(1, MML_ISimple_TransmitFile(channel, "C:\\no\\such\\folder\\commands.mml", 1));
  // Checked without waiting: the source is already gone when the call returns.
  EXPECT_EQ(0u, MML_ISource_GetUserData(channel));
  EXPECT_EQ((DWORD)MMLERR_NO_SOURCE, channel.LastError());
  // A simple command goes through: no source is left behind.
  MMLSENDRESULT result;
  memset(&result, 0, sizeof result);
  result.size = sizeof result;
  ASSERT_EQ(1, MML_ISimple_SendCommand(channel, "C05;", 60000, &result)) << channel.LastError();
  // The result buffer is given back through the channel it came from, while that channel is still
  // open.
  if (result.buffer) MML_ISimple_FreeResult(channel, &result);
  EXPECT_EQ(std::vector<std::string>({"C05;"}), Sent());
}

}  // namespace
