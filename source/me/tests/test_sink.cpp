// The printout sinks and the simple interface's result sink on a channel
// object of the module's own code: the buffer's lines, counts and flags,
// the 1 MB bound, the notifications of a client's sink, taking and freeing
// buffers, and fetching and freeing replies (also unfinished ones). The
// channel is a real TChannel with a test target driver loaded and no port
// open: the test feeds its fan-out to the sinks as the receive path does,
// and what arrives while a client waits comes through the channel's own
// wait. The lock a worker holds is shown on a channel open on the emulator.
#include "mmltest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mmlint.h"

// ------------------------------------------------------------- module

namespace {

// The module's objects are linked in place of the DLL: they start up as
// the DLL would.
class TModule : public ::testing::Environment {
 public:
  // GetModuleHandleA(0) is the handle of the test program itself, the module the objects are
  // linked into. A fatal failure here keeps googletest from running the tests, so no test meets a
  // module that did not start.
  void SetUp() override { ASSERT_TRUE(MmlModuleStart(GetModuleHandleA(0))); }
  void TearDown() override { MmlModuleStop(); }
};
::testing::Environment* const module = ::testing::AddGlobalTestEnvironment(new TModule);

// Runs an action when the calling thread's messages are next pumped, which
// a channel without a worker does while a client waits for an answer.
class TDuringWait {
 public:
  // Proc can already be called while the window is being created, before action is constructed. It
  // touches the object only for kMessage, which is not posted before Arm, so the early messages
  // end in DefWindowProcA.
  TDuringWait() : window(MmlTestWindow("SinkTestDuringWait", Proc, this)) {}
  ~TDuringWait() {
    // Takes the posted message out of the queue while the window still exists, and drops the
    // action with whatever it captured from the test.
    Disarm();
    DestroyWindow(window);
  }
  // Posting rather than sending matters: the action must not run here but later, inside the client
  // call that pumps messages. So a test arms first and then makes the blocking call. Arming again
  // before a pump replaces the earlier action, since Disarm removes its message; one message is
  // queued for one action.
  void Arm(std::function<void()> what) {
    Disarm();
    action = what;
    PostMessageA(window, kMessage, 0, 0);
  }
  // Drops an action no wait ran; true when there was one.
  bool Disarm() {
    MSG message;
    // The filter takes only this window's own message, so other messages of the thread stay queued
    // for whoever pumps next. A message found here means the action had not run yet.
    bool left = PeekMessageA(&message, window, kMessage, kMessage, PM_REMOVE) != 0;
    action = nullptr;
    return left;
  }
  // Counts the messages dispatched, not the actions armed. Tests compare it with 1 to show that a
  // call really waited, or with an earlier value to show that it did not.
  int runs = 0;

 private:
  enum { kMessage = WM_USER + 21 };
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TDuringWait* self = (TDuringWait*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message != kMessage || !self) return DefWindowProcA(window, message, wParam, lParam);
    ++self->runs;
    // The action is copied and the member cleared before the call. An action that arms the next
    // one therefore keeps it, and the running closure is not destroyed under its own feet.
    std::function<void()> what = self->action;
    self->action = nullptr;
    if (what) what();
    return 0;
  }
  HWND window;
  std::function<void()> action;
};

}  // namespace

// ------------------------------------------------------------- helpers

namespace {

const std::string kEnd = MML_END_OF_PRINTOUT;

// The lines of a finished buffer, end line included.
std::vector<std::string> LinesOf(const char* buffer) {
  // The walk leans on MML_ISimple_GetNextLine returning null behind the end line, so that line
  // becomes the last element and a buffer with one line "A" yields the header line, "A" and the
  // end line. A null buffer yields an empty list.
  std::vector<std::string> lines;
  for (const char* line = buffer; line; line = MML_ISimple_GetNextLine(line)) {
    lines.push_back(line);
    // The bound turns a walk that finds no end into a wrong list, which the comparison in the test
    // then reports.
    if (lines.size() > 200000) break;  // a buffer without its end line
  }
  return lines;
}

// The first n lines of a buffer still being filled.
std::vector<std::string> FirstLines(const char* buffer, DWORD n) {
  // Steps over the terminating zeros itself, because a buffer still being filled need not hold the
  // end line that MML_ISimple_GetNextLine looks for. n must not exceed the number of lines stored,
  // or the walk reads beyond them.
  std::vector<std::string> lines;
  for (const char* line = buffer; line && lines.size() < n; line += strlen(line) + 1) lines.push_back(line);
  return lines;
}

// Each line costs its characters and a terminating zero: "HDR" and "WHOLE" make 4 + 6 = 10 bytes.
// This is how the sink counts its used bytes, so the end line must be in the list when the
// printout is finished and left out while it runs.
DWORD BytesOf(const std::vector<std::string>& lines) {
  DWORD bytes = 0;
  for (const std::string& line : lines) bytes += (DWORD)line.size() + 1;
  return bytes;
}

// One step fed to a sink: 'H' the channel's header line becomes the text,
// 'S' reply start, 's' spontaneous start, 'L' a line, 'E' end, 'F' flags
// (the type field), 'C' fault code (the type field).
struct TStep {
  char op;
  // A step written as {'S'} leaves this null and the two fields below it 0; both feeders then use
  // "CMD;" for a reply start. A line step must give a text, since FeedChannel measures it with
  // strlen.
  const char* text;
  int type;
  int complete;
};

// Drives one sink directly, past the channel's fan-out. The header step still goes to the channel,
// because a sink fetches its header line from there and not from a call.
void Feed(TChannel* channel, TSink& sink, const std::vector<TStep>& steps) {
  for (const TStep& step : steps) {
    switch (step.op) {
      case 'H': lstrcpynA(channel->headerLine, step.text, MML_LINE_SIZE); break;
      case 'S': sink.StartPrintout(step.text ? step.text : "CMD;", 0); break;
      case 's': sink.StartPrintout(step.text ? step.text : "CMD;", 1); break;
      // The length is given as -1 here, while FeedChannel passes the real one; the buffer tests
      // depend on the text alone.
      case 'L': sink.Line(step.text, step.type, step.complete, -1); break;
      case 'E': sink.EndPrintout(); break;
      case 'F': sink.AddFlags((DWORD)step.type); break;
      case 'C': sink.SetFaultCode(step.type); break;
    }
  }
}

// Feeds the channel's fan-out, as the receive path does.
void FeedChannel(TChannel* channel, const std::vector<TStep>& steps) {
  // The calls reach every sink attached to the channel and the result sink as well, and
  // notifications go out from inside them. Whatever a client's callback does therefore happens
  // before the step returns.
  for (const TStep& step : steps) {
    switch (step.op) {
      case 'H': lstrcpynA(channel->headerLine, step.text, MML_LINE_SIZE); break;
      case 'S': channel->sinks.Start(step.text ? step.text : "CMD;", 0); break;
      case 's': channel->sinks.Start("", 1); break;
      case 'L': channel->sinks.Line(step.text, step.type, step.complete, (int)strlen(step.text)); break;
      case 'E': channel->sinks.End(); break;
      case 'F': channel->sinks.AddFlags((DWORD)step.type); break;
      case 'C': channel->sinks.FaultCode(step.type); break;
    }
  }
}

// What a client's sink was told.
struct TSeen {
  struct TNote {
    DWORD code;
    // False for events, which come without a record. The record member is then not filled in and
    // must not be read.
    bool hasRecord;
    SinkCallbackRecord record;
    // The line and the printout are copied during the callback, because the pointers in the record
    // lead into memory that the sink or the caller uses again. The record itself keeps the raw
    // pointers, so that tests can compare addresses.
    std::string line;
    std::vector<std::string> printout;
  };
  std::vector<TNote> notes;
  // The answer to SWP_CANRECEIVE; 0 makes the client one that cannot receive. Every other
  // notification is answered with 1.
  DWORD canReceive = 1;
  // Runs inside the callback, so a test can call the sink exports at the moment a client would,
  // for instance to take a printout or to remove the sink.
  std::function<void(DWORD, SinkCallbackRecord*)> hook;

  // Returns copies in order of arrival. A reference into the result stays good only as long as the
  // returned vector is kept.
  std::vector<TNote> Of(DWORD code) const {
    std::vector<TNote> found;
    for (const TNote& note : notes)
      if (note.code == code) found.push_back(note);
    return found;
  }
};

// Event notifications carry no record, hence no user value: they go here.
TSeen* eventSeen = 0;

DWORD CALLBACK SeenProc(DWORD code, SinkCallbackRecord* record) {
  // Attach stores the address of the TSeen as a DWORD, and it is turned back into a pointer here.
  // This round trip needs addresses that fit into 32 bits.
  TSeen* seen = record ? (TSeen*)(UINT_PTR)record->userValue : eventSeen;
  if (!seen) return 0;
  TSeen::TNote note;
  note.code = code;
  note.hasRecord = record != 0;
  if (record) note.record = *record;
  if (record && record->line) note.line = record->line;
  // Only SWP_PRINTOUT comes with a finished buffer. At a line notification the end line may still
  // be lacking, and LinesOf would walk beyond the stored lines.
  if (record && code == SWP_PRINTOUT) note.printout = LinesOf(record->printout);
  seen->notes.push_back(note);
  // The hook comes last because it may remove the sink or take its buffer; the record is not read
  // after it. The note is already stored by then, so the hook can look at it too.
  if (seen->hook) seen->hook(code, record);
  return code == SWP_CANRECEIVE ? seen->canReceive : 1;
}

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file.Handle());
    MmlOpenRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    // The constructor enters the channel under its handle, which the check below proves. The
    // exports under test are given only the handle and depend on that lookup.
    channel = new TChannel(handle, record);
    ASSERT_EQ(channel, TChannel::FromHandle(handle));
    SetTarget(true);
    // A known header line, so that a printout's first stored line can be predicted. Tests that
    // need another one overwrite it.
    lstrcpynA(channel->headerLine, "HDR", MML_LINE_SIZE);
  }
  void TearDown() override {
    // googletest calls TearDown even when SetUp failed, and then there may be no channel yet.
    if (!channel) return;
    channel->Close();
    delete channel;
    EXPECT_EQ(nullptr, TChannel::FromHandle(handle));
  }

  // The test driver beside the program, or none; with it the port is
  // connected unless the test says otherwise.
  void SetTarget(bool loaded) {
    // Without a driver the exports fail with MMLERR_TARGET_LOAD, which is what the tests that pass
    // false are after. They load it again before their next row or let TearDown close the channel
    // as it is.
    if (!loaded) {
      channel->UnloadTarget();
      return;
    }
    std::string path = MmlModuleDirectory() + "metrgfake.trg";
    ASSERT_TRUE(channel->LoadTarget(path.c_str(), 0)) << path << ": " << channel->lastError;
    // Sending a command needs an open port. No port exists here, so the state is set by hand.
    channel->SetPortState(PORT_CONNECTED);
  }

  // The sink keeps the address of seen as its user value and writes through it at each
  // notification, so seen has to live as long as printouts are fed. The result is null when no
  // slot is free, and the reason is then in channel->lastError.
  HMMLSINK Attach(TSeen& seen) {
    MmlSinkRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.userValue = (DWORD)(UINT_PTR)&seen;
    record.callback = SeenProc;
    return MML_ISink_Init(handle, &record);
  }
  // The handle is the address of the sink object in its TSinkExt type, hence the cast through that
  // class. The result must not be used once MML_ISink_Done has removed the sink.
  TSink* SinkOf(HMMLSINK handle) { return static_cast<TSinkExt*>(handle); }

  // Must stay above handle, whose initialiser calls file.Handle(): members are initialised in the
  // order of their declaration.
  TLeChannel file{"telnet.prt", {}, "sinktest"};
  HCHANNEL handle = file.Handle();
  TChannel* channel = 0;
  TDuringWait duringWait;
};

// A cleared record with only its size set is what the simple interface expects for a first
// command. MML_ISimple_FreeResult brings a record back to this state, so one test compares the two
// byte by byte.
MMLSENDRESULT NewResult() {
  MMLSENDRESULT result;
  memset(&result, 0, sizeof result);
  result.size = sizeof result;
  return result;
}

}  // namespace

// ------------------------------------------------------------ the buffer

TEST_F(SinkTest, BufferLinesAndCounts) {
  // The rows fix when the sink reads and drops lines. The header line is fetched with the first
  // stored line, not at the start: OLD at the start and NEW before line A give NEW, and LATER
  // comes too late. With no line stored it is fetched at the end. Blank lines are cut from the end
  // backwards, but the cut stops at the header line, even a blank one.
  struct {
    const char* name;
    std::vector<TStep> steps;
    std::vector<std::string> lines;  // end line added
    // Counts the header line but not the end line: HDR and REPLY make 2, though the walk finds
    // three lines.
    DWORD count;
  } cases[] = {
      {"one reply line", {{'S'}, {'L', "REPLY", 0, 1}, {'E'}}, {"HDR", "REPLY"}, 2},
      {"nothing stored", {{'S'}, {'E'}}, {"HDR"}, 1},
      {"empty header line", {{'H', ""}, {'S'}, {'L', "A", 0, 1}, {'E'}}, {"", "A"}, 2},
      {"header line of the first stored line",
       {{'H', "OLD"}, {'S'}, {'H', "NEW"}, {'L', "A", 0, 1}, {'H', "LATER"}, {'L', "B", 0, 1}, {'E'}},
       {"NEW", "A", "B"},
       3},
      {"headers and incomplete lines are not stored",
       {{'S'}, {'L', "NEWHDR", 1, 1}, {'L', "PART", 0, 0}, {'L', "B", 0, 1}, {'E'}},
       {"HDR", "B"},
       2},
      {"other types are stored",
       {{'S'}, {'L', "*** ALARM", 2, 1}, {'L', "CEASING", 3, 1}, {'L', "CPT", 5, 1}, {'L', "+++", 6, 1}, {'E'}},
       {"HDR", "*** ALARM", "CEASING", "CPT", "+++"},
       5},
      {"trailing blank lines go", {{'S'}, {'L', "A", 0, 1}, {'L', "", 0, 1}, {'L', "   ", 0, 1}, {'E'}}, {"HDR", "A"}, 2},
      {"inner blank lines stay",
       {{'S'}, {'L', "A", 0, 1}, {'L', "", 0, 1}, {'L', " ", 0, 1}, {'L', "B", 0, 1}, {'E'}},
       {"HDR", "A", "", " ", "B"},
       5},
      {"only blank lines", {{'S'}, {'L', "", 0, 1}, {'L', "  ", 0, 1}, {'E'}}, {"HDR"}, 1},
      {"a blank header line stays", {{'H', "  "}, {'S'}, {'L', "", 0, 1}, {'E'}}, {"  "}, 1},
      {"lines outside a printout",
       {{'L', "BEFORE", 0, 1}, {'S'}, {'L', "IN", 0, 1}, {'E'}, {'L', "AFTER", 0, 1}, {'E'}},
       {"HDR", "IN"},
       2},
      {"a start while open is ignored", {{'S'}, {'L', "A", 0, 1}, {'S'}, {'L', "B", 0, 1}, {'E'}}, {"HDR", "A", "B"}, 3},
      {"a second printout starts afresh",
       {{'S'}, {'L', "FIRST", 0, 1}, {'E'}, {'S'}, {'L', "SECOND", 0, 1}, {'E'}},
       {"HDR", "SECOND"},
       2},
  };
  for (const auto& row : cases) {
    TSinkLog sink(channel, 1);
    // The channel is shared by the rows, and the 'H' steps of an earlier row would otherwise leave
    // their text behind.
    lstrcpynA(channel->headerLine, "HDR", MML_LINE_SIZE);
    Feed(channel, sink, row.steps);
    std::vector<std::string> expected = row.lines;
    expected.push_back(kEnd);
    ASSERT_TRUE(sink.Complete()) << row.name;
    EXPECT_EQ(expected, LinesOf(sink.buffer)) << row.name;
    EXPECT_EQ(row.count, sink.lines) << row.name;
    // At the end of a printout the used bytes include the end line, unlike the line count.
    EXPECT_EQ(BytesOf(expected), sink.used) << row.name;
    EXPECT_EQ(0u, sink.error) << row.name;
  }
}

TEST_F(SinkTest, HeaderTextOfTheSink) {
  TSinkLog sink(channel, 1);
  sink.StartPrintout("ALLIP;", 0);
  EXPECT_STREQ("ALLIP;", sink.header);
  sink.EndPrintout();
  sink.StartPrintout("ALLIP;", 1);
  EXPECT_STREQ("", sink.header) << "a spontaneous printout has no header text";
  sink.EndPrintout();
  // 300 characters are cut to 255, so with the terminating zero the header text takes 256 bytes.
  std::string longer(300, 'C');
  sink.StartPrintout(longer.c_str(), 0);
  EXPECT_EQ(std::string(255, 'C'), sink.header);
}

TEST_F(SinkTest, PrintoutFlags) {
  const DWORD complete = MML_PF_COMPLETE;
  // Bits 4 and 8 set before a reply start survive it, while 1, 2 and 16 are dropped. A spontaneous
  // start instead puts the waiting bits aside, 16 among them, and begins with none; the next reply
  // start brings them back. So 4 | 16, a spontaneous printout and a reply end as complete | 4 |
  // 16, and an alarm seen in between does not leak into the reply.
  struct {
    const char* name;
    std::vector<TStep> steps;
    DWORD flags;
    int faultCode;
  } cases[] = {
      {"plain", {{'S'}, {'L', "A", 0, 1}, {'E'}}, complete, 0},
      {"alarm", {{'S'}, {'L', "A", 2, 1}, {'E'}}, complete | MML_PF_ALARM, 0},
      {"ceasing", {{'S'}, {'L', "A", 3, 1}, {'E'}}, complete | MML_PF_CEASING, 0},
      {"cpt", {{'S'}, {'L', "A", 5, 1}, {'E'}}, complete | MML_PF_CPT, 0},
      {"incomplete alarm sets nothing", {{'S'}, {'L', "A", 2, 0}, {'E'}}, complete, 0},
      {"alarm outside a printout", {{'L', "A", 2, 1}, {'S'}, {'E'}}, complete, 0},
      {"executed and error", {{'S'}, {'F', 0, 3}, {'E'}}, complete | 3, 0},
      {"fault code", {{'S'}, {'C', 0, 17}, {'E'}}, complete | MML_PF_FAULTCODE, 17},
      {"fault code before the start is cleared", {{'C', 0, 17}, {'S'}, {'E'}}, complete, 0},
      {"ordered and confirmed carry into the reply", {{'F', 0, 4 | 8 | 1 | 2 | 16}, {'S'}, {'E'}}, complete | 4 | 8, 0},
      {"a spontaneous printout saves them for the reply",
       {{'F', 0, 4 | 16}, {'s'}, {'L', "A", 2, 1}, {'E'}, {'S'}, {'E'}},
       complete | 4 | 16,
       0},
      {"a spontaneous printout starts with none", {{'F', 0, 4 | 8}, {'s'}, {'E'}}, complete, 0},
      {"saved flags are used once",
       {{'F', 0, 8}, {'s'}, {'E'}, {'S'}, {'E'}, {'S'}, {'E'}},
       complete | 8,  // the second reply carries the bits of the first
       0},
  };
  // The flags are read after the end of the last printout, hence the complete bit in each expected
  // value. A new sink for each row keeps saved bits from passing into the next one.
  for (const auto& row : cases) {
    TSinkLog sink(channel, 1);
    Feed(channel, sink, row.steps);
    EXPECT_EQ(row.flags, sink.flags) << row.name;
    EXPECT_EQ(row.faultCode, sink.faultCode) << row.name;
  }
  // Once used, the saved bits are gone: a reply after a reply without them.
  TSinkLog sink(channel, 1);
  // Bit 16 is used because a plain reply start does not keep it. Bit 8 would stay in the flags
  // from reply to reply and could not show whether the saved copy was used up.
  Feed(channel, sink, {{'F', 0, 16}, {'s'}, {'E'}, {'S'}, {'E'}});
  EXPECT_EQ(complete | 16, sink.flags);
  // Cleared by hand, as happens to a client's sink once its printout has been handled. Anything
  // beyond the complete bit in the next reply could then only come from the saved copy.
  sink.flags = 0;
  Feed(channel, sink, {{'S'}, {'E'}});
  EXPECT_EQ(complete, sink.flags);
}

TEST_F(SinkTest, BufferIsCommittedPageByPage) {
  TSinkLog sink(channel, 1);
  ASSERT_NE(nullptr, sink.buffer);
  // Creating a sink only reserves address space; memory is committed as lines arrive. A sink that
  // receives nothing costs no pages.
  EXPECT_EQ(0u, sink.committed);
  sink.StartPrintout("CMD;", 0);
  sink.Line("A", 0, 1, -1);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, sink.committed);
  // Each line takes 201 bytes. With pages of 4096 bytes the buffer holds 6 bytes at first, 4026
  // after 20 such lines and 4227 after 21, so the loop stops with the first line that reaches into
  // the second page.
  std::string line(200, 'X');
  while (sink.used < info.dwPageSize) sink.Line(line.c_str(), 0, 1, -1);
  EXPECT_EQ(2 * info.dwPageSize, sink.committed);
  MEMORY_BASIC_INFORMATION memory;
  // Asks about the first byte behind the two committed pages. A sink that committed its whole
  // range at once would show MEM_COMMIT here.
  ASSERT_NE(0u, VirtualQuery(sink.buffer + 2 * info.dwPageSize, &memory, sizeof memory));
  EXPECT_EQ((DWORD)MEM_RESERVE, memory.State) << "the rest stays reserved";
}

TEST_F(SinkTest, AFullBufferStillEndsWithTheEndLine) {
  // Lines of several lengths, so the last one that fits lands anywhere.
  for (size_t length : {254u, 100u, 17u}) {
    TSinkLog sink(channel, 1);
    sink.StartPrintout("BIG;", 0);
    std::string line(length, 'L');
    DWORD stored = 0;
    // The count only bounds the loop in case the error never comes. The shortest lines take 18
    // bytes, so 1 MB is full after about 58,000 of them, well below the bound.
    while (sink.error == 0 && stored < 200000) {
      sink.Line(line.c_str(), 0, 1, -1);
      if (sink.error == 0) ++stored;
    }
    ASSERT_EQ((DWORD)MMLERR_PRINTOUT_TOO_BIG, sink.error) << length;
    // The error sticks: this line takes 13 bytes and might still fit where a longer one did not,
    // yet it must not be stored. Otherwise the printout would have a gap in its middle instead of
    // being cut off at one place.
    sink.Line("ALSO DROPPED", 0, 1, -1);
    ASSERT_EQ(1, sink.EndPrintout()) << length;
    EXPECT_TRUE(sink.Complete()) << length;
    // The sink has to keep room for the end line while it stores lines, since the end must succeed
    // in a full buffer too. The used bytes here already include it, so this check and the next one
    // enclose the fill level from both sides.
    EXPECT_LE(sink.used, (DWORD)MML_PRINTOUT_RESERVE) << length;
    EXPECT_GT(sink.used + length + 1, (size_t)MML_PRINTOUT_RESERVE) << "one more line would not fit: " << length;
    // The lines accepted by the loop and the header line; neither the refused line nor the one
    // after it counts.
    EXPECT_EQ(stored + 1, sink.lines) << length;
    // Trailing blank lines went at the end; the walk reaches the end line.
    std::vector<std::string> lines = LinesOf(sink.buffer);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(kEnd, lines.back()) << length;
    EXPECT_EQ(sink.lines + 1, (DWORD)lines.size()) << length;
    EXPECT_EQ(BytesOf(lines), sink.used) << length;
  }
}

// -------------------------------------------------- a client's sink

TEST_F(SinkTest, PrintoutNotification) {
  TSeen seen;
  HMMLSINK sink = Attach(seen);
  ASSERT_NE(nullptr, sink);
  FeedChannel(channel, {{'S', "ONE;"}, {'L', "REPLY", 0, 1}, {'E'}});
  std::vector<TSeen::TNote> printouts = seen.Of(SWP_PRINTOUT);
  ASSERT_EQ(1u, printouts.size());
  // Refers to the copy made in the callback. The sink's own counters are already cleared at this
  // point, so they could not be compared any more.
  const SinkCallbackRecord& record = printouts[0].record;
  EXPECT_EQ(48u, record.size);
  EXPECT_EQ(handle, record.channel);
  EXPECT_EQ(sink, record.sink);
  EXPECT_EQ((DWORD)(UINT_PTR)&seen, record.userValue);
  EXPECT_EQ(nullptr, record.line);
  EXPECT_EQ(0u, record.type);
  EXPECT_EQ(2u, record.lines);
  // The length covers the end line, while the line count of 2 above does not.
  EXPECT_EQ(BytesOf({"HDR", "REPLY", kEnd}), record.length);
  EXPECT_EQ((DWORD)MML_PF_COMPLETE, record.flags);
  EXPECT_EQ(std::vector<std::string>({"HDR", "REPLY", kEnd}), printouts[0].printout);
  // Compares addresses: the record points at the sink's own header text and not at a copy, so a
  // client that wants to keep the text has to copy it.
  EXPECT_EQ(SinkOf(sink)->header, record.header);
  EXPECT_STREQ("ONE;", record.header);
  // Handled: the counts are cleared, the text stays until the next printout.
  EXPECT_EQ(0u, SinkOf(sink)->lines);
  EXPECT_EQ(0u, SinkOf(sink)->used);
  EXPECT_EQ(0u, SinkOf(sink)->flags);
  EXPECT_EQ(std::vector<std::string>({"HDR", "REPLY", kEnd}), LinesOf(SinkOf(sink)->buffer));
}

TEST_F(SinkTest, PrintoutsThatAreNotReported) {
  // The line behind the header line decides. If it is missing, empty or the end line's text, the
  // printout counts as empty, even with lines after it: "" followed by "A" is not reported. If it
  // starts with "<" and is the only one, it is a bare prompt. "<" followed by "A" is reported, and
  // so is "A<", where the mark does not come first.
  struct {
    const char* name;
    std::vector<TStep> steps;
    bool reported;
  } cases[] = {
      {"a lone prompt line", {{'S'}, {'L', "<", 0, 1}, {'E'}}, false},
      {"a lone sub-prompt line", {{'S'}, {'L', "<XYZ", 0, 1}, {'E'}}, false},
      {"a prompt line and more", {{'S'}, {'L', "<", 0, 1}, {'L', "A", 0, 1}, {'E'}}, true},
      {"a lone other line", {{'S'}, {'L', "A<", 0, 1}, {'E'}}, true},
      {"the header line only", {{'S'}, {'E'}}, false},
      {"blank lines only", {{'S'}, {'L', "  ", 0, 1}, {'E'}}, false},
      {"an empty second line", {{'S'}, {'L', "", 0, 1}, {'L', "A", 0, 1}, {'E'}}, false},
      {"the end line as a reply", {{'S'}, {'L', MML_END_OF_PRINTOUT, 0, 1}, {'E'}}, false},
      {"no printout open", {{'L', "A", 0, 1}, {'E'}}, false},
  };
  for (const auto& row : cases) {
    TSeen seen;
    HMMLSINK sink = Attach(seen);
    ASSERT_NE(nullptr, sink) << row.name;
    FeedChannel(channel, row.steps);
    EXPECT_EQ(row.reported ? 1u : 0u, seen.Of(SWP_PRINTOUT).size()) << row.name;
    EXPECT_EQ(0u, SinkOf(sink)->lines) << row.name << ": cleared either way";
    // A channel has four sink slots and there are more rows than that, so each row gives its slot
    // back.
    ASSERT_EQ(1, MML_ISink_Done(handle, sink)) << row.name;
  }
}

TEST_F(SinkTest, LineNotifications) {
  TSeen seen;
  HMMLSINK sink = Attach(seen);
  // The printout is left open, so the notifications show the buffer as it grows, without an end
  // line.
  FeedChannel(channel, {{'S'}, {'L', "PART", 0, 0}, {'L', "WHOLE", 0, 1}});
  // Goes to the fan-out directly because the chunk has a zero inside: the strlen in FeedChannel
  // would give 1 for these 4 bytes.
  channel->sinks.Line("A\0B\x01", MML_LINE_OTHER, 0, 4);
  std::vector<TSeen::TNote> notes = seen.Of(SWP_INCOMPLETE);
  ASSERT_EQ(2u, notes.size());
  EXPECT_EQ("PART", notes[0].line);
  EXPECT_EQ(0u, notes[0].record.type);
  EXPECT_EQ(0u, notes[0].record.length) << "bytes used: nothing stored yet";
  EXPECT_EQ((DWORD)MML_LINE_OTHER, notes[1].record.type);
  EXPECT_EQ(4u, notes[1].record.length) << "a raw chunk's own length";
  notes = seen.Of(SWP_RECEIVED);
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ("WHOLE", notes[0].line);
  EXPECT_EQ(2u, notes[0].record.lines) << "the header line and the line";
  // The record points into the buffer being filled. A client may read the 2 lines and 10 bytes it
  // is told of, but nothing behind them yet.
  EXPECT_EQ(SinkOf(sink)->buffer, notes[0].record.printout);
  EXPECT_EQ(BytesOf({"HDR", "WHOLE"}), notes[0].record.length);
}

TEST_F(SinkTest, HeaderMarkIsSkipped) {
  // The mark is skipped only if the line has type 1, starts with "<" or ":" and contains both TIME
  // and PAGE. Each of the last four rows breaks one of these conditions and must come through
  // whole.
  struct {
    const char* name;
    const char* text;
    int type;
    size_t skipped;
  } cases[] = {
      {"prompt mark", "<EXCH01  TIME 240101 1200  PAGE 1", 1, 1},
      {"colon mark", ":EXCH01  TIME 240101 1200  PAGE 1", 1, 1},
      {"no mark", "EXCH01  TIME 240101 1200  PAGE 1", 1, 0},
      {"no page", "<EXCH01  TIME 240101 1200", 1, 0},
      {"no time", "<EXCH01  PAGE 1", 1, 0},
      {"not a header", "<EXCH01  TIME 240101 1200  PAGE 1", 0, 0},
  };
  for (const auto& row : cases) {
    TSeen seen;
    HMMLSINK sink = Attach(seen);
    channel->sinks.Line(row.text, row.type, 1, (int)strlen(row.text));
    std::vector<TSeen::TNote> notes = seen.Of(SWP_RECEIVED);
    ASSERT_EQ(1u, notes.size()) << row.name;
    // Compares pointers, not texts. The sink passes on the caller's own line, moved by one
    // character, so the line is valid only during the callback.
    EXPECT_EQ(row.text + row.skipped, notes[0].record.line) << row.name;
    // A printout whose header line has the mark.
    if (row.type == 1) {
      // The same rule holds for the header line that is stored in the buffer. There the text is
      // copied, so it is compared as a string.
      lstrcpynA(channel->headerLine, row.text, MML_LINE_SIZE);
      FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}});
      notes = seen.Of(SWP_PRINTOUT);
      ASSERT_EQ(1u, notes.size()) << row.name;
      EXPECT_EQ(std::string(row.text + row.skipped), notes[0].printout[0]) << row.name;
    }
    MML_ISink_Done(handle, sink);
  }
}

TEST_F(SinkTest, CanReceiveAndEvents) {
  TSeen willing, unwilling;
  unwilling.canReceive = 0;
  HMMLSINK first = Attach(willing);
  // Each attached sink is asked with SWP_CANRECEIVE, and one answer of 0 makes the whole result
  // false. Removing that sink is enough to make it true again.
  EXPECT_TRUE(channel->sinks.AllCanReceive());
  std::vector<TSeen::TNote> asked = willing.Of(SWP_CANRECEIVE);
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ(48u, asked[0].record.size);
  EXPECT_EQ(handle, asked[0].record.channel);
  EXPECT_EQ((DWORD)(UINT_PTR)&willing, asked[0].record.userValue);
  EXPECT_EQ(nullptr, asked[0].record.sink) << "only size, channel and user value";
  EXPECT_EQ(nullptr, asked[0].record.printout);
  EXPECT_EQ(nullptr, asked[0].record.header);
  HMMLSINK second = Attach(unwilling);
  EXPECT_FALSE(channel->sinks.AllCanReceive());
  ASSERT_EQ(1, MML_ISink_Done(handle, second));
  EXPECT_TRUE(channel->sinks.AllCanReceive());

  // Events carry no record.
  eventSeen = &willing;
  // SeenProc has no user value to go by here and uses eventSeen, which is set just for this call.
  // It is cleared right after so that it does not outlive the local variable it points to.
  channel->sinks.Event(SWP_REMOTECLOSED);
  eventSeen = 0;
  std::vector<TSeen::TNote> events = willing.Of(SWP_REMOTECLOSED);
  ASSERT_EQ(1u, events.size());
  EXPECT_FALSE(events[0].hasRecord);
  MML_ISink_Done(handle, first);
}

namespace {

// A sink window on a thread of its own, answering or stalled.
struct TSinkWindow {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answers 5 to the question whether it can receive, a value that can only come from here. The
    // test can thus tell the window's answer from a default.
    if (message == WM_USER + 7) return wParam == SWP_CANRECEIVE ? 5 : 1;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static HWND Create() { return MmlTestWindow("SinkTestWindow", Proc); }
};

}  // namespace

TEST_F(SinkTest, WindowNotifications) {
  // A window of this thread answers.
  HWND window = TSinkWindow::Create();
  ASSERT_NE(nullptr, window);
  MmlSinkRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.notifyWindow = window;
  record.notifyMessage = WM_USER + 7;
  HMMLSINK sink = MML_ISink_Init(handle, &record);
  ASSERT_NE(nullptr, sink);
  // The record has no callback, so the notification goes to the window, and its answer comes back
  // unchanged.
  EXPECT_EQ(5u, SinkOf(sink)->CanReceive());
  EXPECT_EQ(0u, SinkOf(sink)->error);

  // A window whose thread does not answer: the notification is lost.
  HANDLE release = CreateEventA(0, TRUE, FALSE, 0);
  HWND stalled = 0;
  HANDLE created = CreateEventA(0, TRUE, FALSE, 0);
  // A window belongs to the thread that creates it, and only that thread can answer messages from
  // others. This one creates the window and then sleeps on an event without pumping, so a message
  // to it stays unanswered.
  std::thread owner([&] {
    stalled = TSinkWindow::Create();
    // Set only after stalled has been assigned. The test's thread waits for this event before it
    // reads the variable, which also makes the access orderly between the threads.
    SetEvent(created);
    WaitForSingleObject(release, 60000);
    // DestroyWindow works only on the thread that owns the window, so it cannot move to the end of
    // the test.
    DestroyWindow(stalled);
  });
  WaitForSingleObject(created, 60000);
  record.notifyWindow = stalled;
  HMMLSINK late = MML_ISink_Init(handle, &record);
  ASSERT_NE(nullptr, late);
  // An unanswered question counts as 0, so a hung client is one that cannot receive. The call has
  // to return by itself, since the thread is released only further down.
  EXPECT_EQ(0u, SinkOf(late)->CanReceive());
  EXPECT_EQ((DWORD)MMLERR_DEADLOCK, SinkOf(late)->error);
  // Must come before join, which would otherwise last until the thread's own wait of 60 seconds
  // runs out.
  SetEvent(release);
  owner.join();
  CloseHandle(release);
  CloseHandle(created);
  DestroyWindow(window);
}

// --------------------------------------------------------- sink exports

TEST_F(SinkTest, InitErrors) {
  HWND window = TSinkWindow::Create();
  // 32 is the only size accepted, with 28 and 36 refused on either side of it. The window and
  // message are checked only when there is no callback: the last row has neither and succeeds.
  // WM_USER is 1024, the lowest message allowed.
  struct {
    const char* name;
    bool target;
    bool record;
    DWORD size;
    bool callback;
    HWND window;
    UINT message;
    DWORD error;
  } cases[] = {
      {"no target driver", false, true, 32, true, 0, 0, MMLERR_TARGET_LOAD},
      {"null record", true, false, 32, true, 0, 0, MMLERR_INVALID_SIZE},
      {"size 28", true, true, 28, true, 0, 0, MMLERR_INVALID_SIZE},
      {"size 36", true, true, 36, true, 0, 0, MMLERR_INVALID_SIZE},
      {"no window", true, true, 32, false, 0, WM_USER, MMLERR_INVALID_WINDOW},
      {"not a window", true, true, 32, false, (HWND)0x7777, WM_USER, MMLERR_INVALID_WINDOW},
      {"message 1023", true, true, 32, false, window, WM_USER - 1, MMLERR_INVALID_MESSAGE},
      {"message 1024", true, true, 32, false, window, WM_USER, 0},
      {"callback alone", true, true, 32, true, 0, 0, 0},
  };
  for (const auto& row : cases) {
    if (!row.target) SetTarget(false);
    MmlSinkRecord record;
    memset(&record, 0, sizeof record);
    record.size = row.size;
    record.callback = row.callback ? SeenProc : 0;
    record.notifyWindow = row.window;
    record.notifyMessage = row.message;
    // A value none of the rows expects, so that a success must be seen to set the error to 0 and
    // not merely leave it alone.
    channel->lastError = 99;
    HMMLSINK sink = MML_ISink_Init(handle, row.record ? &record : 0);
    EXPECT_EQ(row.error, channel->lastError) << row.name;
    EXPECT_EQ(row.error == 0, sink != 0) << row.name;
    if (sink) MML_ISink_Done(handle, sink);
    if (!row.target) SetTarget(true);
  }
  // A handle on which no TChannel was made. The lookup fails before the record is looked at, and
  // there is no channel to hold an error code, so only the null result can be checked.
  TLeChannel unopened("telnet.prt", {}, "unopened");
  EXPECT_EQ(nullptr, MML_ISink_Init(unopened, 0)) << "a handle without a channel";
  DestroyWindow(window);
}

TEST_F(SinkTest, AtMostFourSinks) {
  TSeen seen[5];
  HMMLSINK sinks[4];
  for (int i = 0; i < 4; ++i) {
    sinks[i] = Attach(seen[i]);
    ASSERT_NE(nullptr, sinks[i]) << i;
    EXPECT_EQ((DWORD)(UINT_PTR)&seen[i], MML_ISink_GetUserData(handle, sinks[i]));
  }
  EXPECT_EQ(nullptr, Attach(seen[4]));
  EXPECT_EQ((DWORD)MMLERR_TOO_MANY_SINKS, channel->lastError);
  // A freed slot is used again.
  ASSERT_EQ(1, MML_ISink_Done(handle, sinks[1]));
  HMMLSINK again = Attach(seen[4]);
  ASSERT_NE(nullptr, again);
  // The new sink goes into the freed slot 1 and not behind the others, so the order in which sinks
  // are notified need not be the order in which they were attached.
  EXPECT_EQ(channel->sinks.At(1), SinkOf(again));
}

TEST_F(SinkTest, UnknownSinkHandles) {
  TSeen seen;
  HMMLSINK sink = Attach(seen);
  char buffer[16];
  // Readable memory that is no sink. The exports have to compare the handle with the attached
  // sinks before they use it.
  HMMLSINK foreign = (HMMLSINK)&seen;
  struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"done", [&] { return MML_ISink_Done(handle, foreign); }},
      {"done null", [&] { return MML_ISink_Done(handle, 0); }},
      {"take", [&] { return MML_ISink_TakePrintout(handle, foreign, buffer); }},
      {"free", [&] { return MML_ISink_FreePrintout(handle, foreign, buffer); }},
      {"user data", [&] { return (int)MML_ISink_GetUserData(handle, foreign); }},
  };
  for (const auto& row : cases) {
    // Reset for each row, since the rows expect the same code and an old one would pass for a new
    // one.
    channel->lastError = 0;
    EXPECT_EQ(0, row.call()) << row.name;
    EXPECT_EQ((DWORD)MMLERR_INVALID_SINK, channel->lastError) << row.name;
  }
  ASSERT_EQ(1, MML_ISink_Done(handle, sink));
  EXPECT_EQ(0, MML_ISink_Done(handle, sink)) << "done twice";
  EXPECT_EQ((DWORD)MMLERR_INVALID_SINK, channel->lastError);
}

// A client's call while the channel's worker holds the channel lock (here
// inside a master notification that waits for the test) fails with error 31
// after its time-out rather than blocking. Sink callbacks run without the
// lock, so the lost connection's notification to the master holds it.
TEST(SinkOnWorker, ACallWhileTheWorkerHoldsTheLock) {
  TMmlEmulator emulator(MmlEmulatorOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TMmlRecorder recorder;
  TMmlChannel channel(port);
  ASSERT_TRUE(channel.Open(MML_OPEN_THREAD, &recorder)) << channel.LastError();
  // The master notifications of opening must be over before onMaster is set below, so that the
  // hook meets only what follows.
  ASSERT_TRUE(PumpUntil([&] { return recorder.HasMaster(SWP_VERIFIED); }));

  HANDLE inside = CreateEventA(0, TRUE, FALSE, 0);
  HANDLE release = CreateEventA(0, TRUE, FALSE, 0);
  volatile LONG entered = 0;
  recorder.onMaster = [&](DWORD code, HCHANNEL) {
    // The exchange lets only the first lost-connection notification stop. A later one, perhaps
    // during the closing of the channel, passes straight through.
    if (code != SWP_REMOTECLOSED || InterlockedExchange(&entered, 1) != 0) return;
    SetEvent(inside);
    WaitForSingleObject(release, 60000);
  };
  HMMLSINK sink = AttachSink(channel, recorder);
  ASSERT_NE(nullptr, sink) << channel.LastError();
  emulator.DropNextPrintout(0);
  // The alarm is only the trigger: with the drop set just before, sending it costs the connection,
  // and the worker notifies the master while it holds the lock.
  ASSERT_EQ(1, emulator.SendAlarm("HELD"));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside, 30000)) << "no notification came";
  char buffer[16];
  // Made on the test's thread while the worker sits in onMaster. The buffer is a dummy: the call
  // is expected to fail for want of the lock, before the pointer matters.
  int taken = MML_ISink_TakePrintout(channel, sink, buffer);
  // Read before the worker is let go, since what it does afterwards could change the channel's
  // last error.
  DWORD error = channel.LastError();
  SetEvent(release);
  EXPECT_EQ(0, taken);
  EXPECT_EQ((DWORD)MMLERR_THREAD_SYNC, error) << "the channel lock was not had";
  // Shows that the lock can be had again once the notification has returned.
  EXPECT_EQ(1, MML_ISink_Done(channel, sink));
  CloseHandle(inside);
  CloseHandle(release);
}

TEST_F(SinkTest, TakingAndFreeingPrintouts) {
  TSeen seen;
  HMMLSINK sink = Attach(seen);
  char* taken = 0;
  std::vector<int> results;
  std::vector<DWORD> errors;
  // A printout can be taken only during its SWP_PRINTOUT notification, so the calls have to be
  // made in the hook. The test on taken confines this to the first printout; the later ones stay
  // with the sink.
  seen.hook = [&](DWORD code, SinkCallbackRecord* record) {
    if (code != SWP_PRINTOUT || taken) return;
    char* buffer = SinkOf(sink)->buffer;
    EXPECT_EQ(buffer, record->printout);
    results.push_back(MML_ISink_TakePrintout(handle, sink, buffer));
    errors.push_back(channel->lastError);
    results.push_back(MML_ISink_TakePrintout(handle, sink, buffer));
    errors.push_back(channel->lastError);
    // Set only after both attempts. The second attempt fails with MMLERR_DATA_TAKEN, because the
    // buffer has already passed to the client.
    taken = buffer;
  };
  FeedChannel(channel, {{'S'}, {'L', "FIRST", 0, 1}, {'E'}});
  ASSERT_NE(nullptr, taken);
  EXPECT_EQ(std::vector<int>({1, 0}), results);
  EXPECT_EQ(std::vector<DWORD>({0, MMLERR_DATA_TAKEN}), errors);

  // The next printout goes into a new buffer; the taken one is left alone.
  FeedChannel(channel, {{'S'}, {'L', "SECOND", 0, 1}, {'E'}});
  // The taken buffer no longer belongs to the sink, so the sink had to get a new one for the
  // second printout. Both are now alive at the same time, and their texts must not mix.
  char* current = SinkOf(sink)->buffer;
  ASSERT_NE(nullptr, current);
  EXPECT_NE(taken, current);
  EXPECT_EQ(std::vector<std::string>({"HDR", "FIRST", kEnd}), LinesOf(taken));
  EXPECT_EQ(std::vector<std::string>({"HDR", "SECOND", kEnd}), LinesOf(current));

  // After notification 53 the printout can no longer be taken.
  EXPECT_EQ(0, MML_ISink_TakePrintout(handle, sink, current));
  EXPECT_EQ((DWORD)MMLERR_PRINTOUT_UNFINISHED, channel->lastError);
  EXPECT_EQ(0, MML_ISink_TakePrintout(handle, sink, taken));
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel->lastError) << "not the sink's buffer";
  EXPECT_EQ(0, MML_ISink_TakePrintout(handle, sink, 0));
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel->lastError);

  // Freeing: only what was taken, and once.
  char* heap = (char*)malloc(64);
  strcpy(heap, "client memory");
  char stack[32] = "on the stack";
  // The order of the rows matters: every refused pointer is tried while the taken buffer is still
  // on record, then it is freed, and then it is tried once more. Even an address inside the taken
  // buffer is refused; only its start counts.
  struct {
    const char* name;
    char* buffer;
    int result;
    DWORD error;
  } frees[] = {
      {"a foreign heap block", heap, 0, MMLERR_INVALID_BUFFER},
      {"a stack buffer", stack, 0, MMLERR_INVALID_BUFFER},
      {"null", 0, 0, MMLERR_INVALID_BUFFER},
      {"the sink's own buffer", current, 0, MMLERR_INVALID_BUFFER},
      {"inside the taken buffer", taken + 4, 0, MMLERR_INVALID_BUFFER},
      {"the taken buffer", taken, 1, 0},
      {"the taken buffer again", taken, 0, MMLERR_INVALID_BUFFER},
  };
  for (const auto& row : frees) {
    EXPECT_EQ(row.result, MML_ISink_FreePrintout(handle, sink, row.buffer)) << row.name;
    EXPECT_EQ(row.error, channel->lastError) << row.name;
  }
  EXPECT_STREQ("client memory", heap);
  free(heap);
  EXPECT_STREQ("on the stack", stack);
  MEMORY_BASIC_INFORMATION memory;
  // VirtualQuery may be asked about an address that has been released, where reading it would
  // fault. MEM_FREE means that the whole reservation is gone, not only the committed pages.
  ASSERT_NE(0u, VirtualQuery(taken, &memory, sizeof memory));
  EXPECT_EQ((DWORD)MEM_FREE, memory.State) << "the taken buffer was released";

  // The sink's own buffer is still its own.
  FeedChannel(channel, {{'S'}, {'L', "THIRD", 0, 1}, {'E'}});
  ASSERT_EQ(3u, seen.Of(SWP_PRINTOUT).size());
  EXPECT_EQ(std::vector<std::string>({"HDR", "THIRD", kEnd}), seen.Of(SWP_PRINTOUT)[2].printout);
}

TEST_F(SinkTest, ABufferTakenOnOneChannelIsFreedOnlyThere) {
  TSeen seen;
  HMMLSINK sink = Attach(seen);
  char* taken = 0;
  seen.hook = [&](DWORD code, SinkCallbackRecord* record) {
    if (code == SWP_PRINTOUT && MML_ISink_TakePrintout(handle, sink, (char*)record->printout)) taken = (char*)record->printout;
  };
  FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}});
  ASSERT_NE(nullptr, taken);
  // A handed-out buffer is recorded together with its channel. The right address under another
  // channel handle is refused, and the entry has to survive that so the owner can still free it.
  EXPECT_FALSE(MmlFreeHandedBuffer((HCHANNEL)0x6666, taken));
  EXPECT_TRUE(MmlIsHandedBuffer(handle, taken));
  EXPECT_EQ(1, MML_ISink_FreePrintout(handle, sink, taken));
}

TEST_F(SinkTest, ASinkRemovedInsideItsOwnNotification) {
  TSeen seen, other;
  HMMLSINK sink = Attach(seen);
  HMMLSINK second = Attach(other);
  seen.hook = [&](DWORD code, SinkCallbackRecord*) {
    if (code == SWP_PRINTOUT) {
      // The sink goes away while its own notification is still on the stack. The fan-out must not
      // touch it again after the callback returns and still has to go on to the next slot.
      EXPECT_EQ(1, MML_ISink_Done(handle, sink));
    }
  };
  FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}});
  EXPECT_EQ(nullptr, channel->sinks.At(0));
  EXPECT_EQ(1u, other.Of(SWP_PRINTOUT).size()) << "the other sink is still served";
  FeedChannel(channel, {{'S'}, {'L', "B", 0, 1}, {'E'}});
  // The count stays at 1: the removed sink is not told of the second printout, while the other one
  // is.
  EXPECT_EQ(1u, seen.Of(SWP_PRINTOUT).size());
  EXPECT_EQ(2u, other.Of(SWP_PRINTOUT).size());
  MML_ISink_Done(handle, second);
}

TEST_F(SinkTest, GetNextLine) {
  // The offsets used below: "HDR" starts at 0, "A" at 4, an empty line at 6 and the end line at 7.
  // An empty line is thus a line like the others and does not end the walk.
  const char buffer[] = "HDR\0A\0\0" MML_END_OF_PRINTOUT "\0";
  EXPECT_EQ(nullptr, MML_ISimple_GetNextLine(0));
  EXPECT_EQ(buffer + 4, MML_ISimple_GetNextLine(buffer));
  EXPECT_EQ(buffer + 6, MML_ISimple_GetNextLine(buffer + 4));
  EXPECT_EQ(buffer + 7, MML_ISimple_GetNextLine(buffer + 6));
  EXPECT_EQ(nullptr, MML_ISimple_GetNextLine(buffer + 7));
  EXPECT_NE(nullptr, MML_ISimple_GetNextLine("## end of printout!")) << "only the whole end line ends";
}

// Every ordinary line asks for a start: it reaches a sink attached while
// the others' printout runs, and a result sink still pending, though every
// other sink is open already.
TEST_F(SinkTest, AStartReachesEachSinkWithoutAnOpenPrintout) {
  TSeen first, second;
  HMMLSINK a = Attach(first);
  ASSERT_NE((HMMLSINK)0, a);
  // Opens the sinks that have no open printout and leaves the running ones as they are, which is
  // why it can be called for every ordinary line.
  channel->StartSinkLog();
  ASSERT_TRUE(SinkOf(a)->open);
  HMMLSINK b = Attach(second);
  ASSERT_NE((HMMLSINK)0, b);
  ASSERT_FALSE(SinkOf(b)->open);
  channel->StartSinkLog();
  EXPECT_TRUE(SinkOf(a)->open);
  EXPECT_TRUE(SinkOf(b)->open) << "the sink attached in the printout";
  // NewResult returns an error code and leaves the new sink pending, so it must not collect
  // anything until the next start.
  channel->lastError = channel->sinks.NewResult(3);
  ASSERT_TRUE(channel->sinks.ResultPending());
  channel->StartSinkLog();
  EXPECT_FALSE(channel->sinks.ResultPending());
  EXPECT_TRUE(channel->sinks.Result()->open) << "the pending result sink";
}

// The receive path cuts a read into its lines: the complete lines a sink is
// told are the same wherever the reads end (in a line, between the CR and
// the LF, behind a prompt, in a piece longer than a line holds, past the
// read unit).
TEST_F(SinkTest, ReceivedLinesAreTheSameWhereverReadsEnd) {
  // A window stands in for the channel's own: the receive path runs while
  // one is bound.
  HWND window = MmlTestWindow("SinkTestReads", DefWindowProcA);
  ASSERT_TRUE(window);
  channel->ownWindow = window;
  channel->boundWindow = true;
  std::string longLine, huge;
  for (int i = 0; i < 300; ++i) longLine += (char)('A' + i % 26);
  // The letters repeat after 23, while a full piece has 255 characters, so each piece starts two
  // letters further on than the one before. A piece lost, doubled or shifted would show in the
  // comparison.
  for (int i = 0; i < TReceiver::RECEIVE_UNIT + 700; ++i) huge += (char)('a' + i % 23);
  // A line holds 255 characters as they came: the LF that starts a line
  // is one of them.
  const size_t first = MML_LINE_SIZE - 2, more = MML_LINE_SIZE - 1;
  std::vector<std::string> hugePieces = {"", huge.substr(0, first)};
  for (size_t at = first; at < huge.size(); at += more) hugePieces.push_back(huge.substr(at, more));
  hugePieces.push_back("NEXT");
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    bool everyOffset;
  } rows[] = {
      {"short lines", "\r\nAB\r\nC;D\r\n  \r\nE\r\n", {"", "AB", "C;D", "  ", "E"}, true},
      {"a header line", "\r\nEXCH1     TIME 201221 0330  PAGE    1\r\nX\r\n",
       {"", "EXCH1     TIME 201221 0330  PAGE    1", "X"}, true},
      {"a prompt, then more", "\r\nEND\r\n<\r\nMORE\r\n", {"", "END", "<", "MORE"}, true},
      {"controls in a line", "\r\nAB\bC\x07" "D\r\n\x01\r\n", {"", "ACD", ""}, true},
      {"a line longer than a piece", "\r\n" + longLine + "\r\nNEXT\r\n",
       {"", longLine.substr(0, first), longLine.substr(first), "NEXT"}, true},
      {"a line longer than the read unit", "\r\n" + huge + "\r\nNEXT\r\n", hugePieces, false},
  };
  for (const auto& row : rows) {
    std::vector<size_t> offsets;
    if (row.everyOffset) {
      // Includes 0 and the full length, where one of the two parts is empty and leads to no read
      // at all.
      for (size_t at = 0; at <= row.text.size(); ++at) offsets.push_back(at);
    } else {
      // The long text is cut only at chosen places: around the first piece's length, around the
      // read unit and near the end. Offsets 1, size - 7 and size - 1 each fall between a CR and
      // its LF.
      for (size_t at : {(size_t)1, (size_t)2, (size_t)255, (size_t)256, (size_t)257, (size_t)TReceiver::RECEIVE_UNIT,
                        (size_t)TReceiver::RECEIVE_UNIT + 1, (size_t)TReceiver::RECEIVE_UNIT + 2, row.text.size() - 7,
                        row.text.size() - 1})
        offsets.push_back(at);
    }
    for (size_t split : offsets) {
      // What the last cut left in the receiver, and the state of the prompt recognition, would
      // otherwise run into this one.
      channel->receiver.Reset();
      channel->prompt.Reset();
      TSeen seen;
      HMMLSINK sink = Attach(seen);
      ASSERT_NE((HMMLSINK)0, sink);
      // Two reads cut at the offset, each no longer than the read unit.
      for (const std::string& part : {row.text.substr(0, split), row.text.substr(split)})
        for (size_t at = 0; at < part.size(); at += TReceiver::RECEIVE_UNIT) {
          int count = (int)std::min(part.size() - at, (size_t)TReceiver::RECEIVE_UNIT);
          // Each read is processed before the next is taken, as on a live port. A line left
          // unfinished by one read has to be continued by the following one.
          channel->receiver.Take(part.data() + at, count);
          channel->ProcessChunk();
        }
      std::vector<std::string> lines;
      // Only complete lines are compared. Notifications of incomplete lines depend on where the
      // reads end and differ from cut to cut.
      for (const TSeen::TNote& note : seen.Of(SWP_RECEIVED)) lines.push_back(note.line);
      ASSERT_EQ(row.lines, lines) << row.name << ", reads cut at " << split;
      ASSERT_EQ(1, MML_ISink_Done(handle, sink));
    }
  }
  // The channel must not hold on to a window that is about to be destroyed, and TearDown still
  // closes the channel after this.
  channel->ownWindow = 0;
  channel->boundWindow = false;
  DestroyWindow(window);
}

// ---------------------------------------------------------- result sink

TEST_F(SinkTest, ResultSinkFollowsTheChannelsPrintouts) {
  channel->lastError = channel->sinks.NewResult(7);
  ASSERT_NE(nullptr, channel->sinks.Result());
  EXPECT_TRUE(channel->sinks.ResultPending());
  // BEFORE arrives with no printout open and is not stored. The start behind it turns the pending
  // sink into one that collects.
  FeedChannel(channel, {{'L', "BEFORE", 0, 1}, {'S'}, {'L', "REPLY", 0, 1}});
  EXPECT_FALSE(channel->sinks.ResultPending());
  // Every end of a printout wakes a client waiting for a result.
  for (const char* text : {"", "ANOTHER"}) {
    // Puts the channel by hand into the state of a client waiting for a result, without a blocking
    // call.
    channel->waitKind = WAIT_RESULT;
    channel->waitFlag = 1;
    if (*text) FeedChannel(channel, {{'S'}, {'L', text, 0, 1}});
    ASSERT_TRUE(channel->Waiting(WAIT_RESULT)) << text;
    FeedChannel(channel, {{'E'}});
    EXPECT_FALSE(channel->Waiting(WAIT_RESULT)) << text;
  }
  EXPECT_EQ(std::vector<std::string>({"HDR", "REPLY", kEnd}), LinesOf(channel->sinks.Result()->buffer))
      << "only the printout after the command";

  // A new command replaces it.
  TSinkLog* old = channel->sinks.Result();
  channel->lastError = channel->sinks.NewResult(8);
  EXPECT_NE(nullptr, channel->sinks.Result());
  EXPECT_EQ(8u, channel->sinks.Result()->commandNumber);
  EXPECT_TRUE(channel->sinks.ResultPending());
  (void)old;
}

TEST_F(SinkTest, SendCommandFetchesTheReply) {
  // Armed before the command because SendCommand does not return until the reply has ended or the
  // time is up; the reply arrives through the messages it pumps meanwhile.
  duringWait.Arm([&] { FeedChannel(channel, {{'S', "ONE;"}, {'L', "REPLY", 0, 1}, {'F', 0, 1}, {'C', 0, 3}, {'E'}}); });
  MMLSENDRESULT result = NewResult();
  DWORD start = GetTickCount();
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "ONE;", 30000, &result)) << channel->lastError;
  EXPECT_LT(GetTickCount() - start, 15000u) << "the end of the reply ends the wait";
  EXPECT_EQ(1, duringWait.runs);
  EXPECT_EQ(1u, result.commandNumber);
  ASSERT_NE(nullptr, result.buffer);
  EXPECT_EQ(std::vector<std::string>({"HDR", "REPLY", kEnd}), LinesOf(result.buffer));
  EXPECT_EQ(2u, result.lines);
  EXPECT_EQ(BytesOf({"HDR", "REPLY", kEnd}), result.used);
  EXPECT_EQ((DWORD)(MML_PF_COMPLETE | MML_PF_EXECUTED | MML_PF_FAULTCODE), result.flags);
  EXPECT_EQ(3u, result.faultCode);
  // Handing out the reply passes its buffer to the client. The sink still knows the buffer but
  // must not free it; that is left to MML_ISimple_FreeResult.
  EXPECT_FALSE(channel->sinks.Result()->ownsBuffer);

  // Fetched again while the sink still belongs to the command: the same.
  MMLSENDRESULT again = NewResult();
  again.commandNumber = 1;
  // A time of 0 is enough for a reply that is complete. The command number in the record says
  // which reply is meant, so it has to be set.
  ASSERT_EQ(1, MML_ISimple_GetResult(handle, 0, &again));
  EXPECT_EQ(result.buffer, again.buffer);

  ASSERT_EQ(1, MML_ISimple_FreeResult(handle, &result));
  MMLSENDRESULT cleared = NewResult();
  EXPECT_EQ(0, memcmp(&cleared, &result, sizeof result)) << "offsets 4 to 27 cleared";

  // The record serves the next command.
  duringWait.Arm([&] { FeedChannel(channel, {{'S', "TWO;"}, {'L', "SECOND", 0, 1}, {'E'}}); });
  // The record is used again without setting it up: freeing cleared everything behind the size
  // field and left the size valid.
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "TWO;", 30000, &result));
  EXPECT_EQ(2u, result.commandNumber);
  EXPECT_EQ(std::vector<std::string>({"HDR", "SECOND", kEnd}), LinesOf(result.buffer));
  // Freed before the stale record is tried. Should the second reply have been given the first
  // one's address, that address would still name a valid buffer until now.
  ASSERT_EQ(1, MML_ISimple_FreeResult(handle, &result));
  EXPECT_EQ(0, MML_ISimple_FreeResult(handle, &again)) << "the same buffer, freed already";
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel->lastError);
}

TEST_F(SinkTest, SendCommandRecordErrors) {
  struct {
    const char* name;
    bool target;
    bool record;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"no target driver", false, true, 28, MMLERR_TARGET_LOAD},
      {"null record", true, false, 28, MMLERR_INVALID_SENDRESULT},
      {"size 24", true, true, 24, MMLERR_INVALID_SENDRESULT},
      {"size 32", true, true, 32, MMLERR_INVALID_SENDRESULT},
  };
  for (const auto& row : cases) {
    if (!row.target) SetTarget(false);
    MMLSENDRESULT result = NewResult();
    result.size = row.size;
    EXPECT_EQ(0, MML_ISimple_SendCommand(handle, "X;", 1000, row.record ? &result : 0)) << row.name;
    EXPECT_EQ(row.error, channel->lastError) << row.name;
    EXPECT_EQ(0u, result.commandNumber) << row.name;
    // No result sink means that the record was refused before anything of the command was set up.
    EXPECT_EQ(nullptr, channel->sinks.Result()) << row.name << ": nothing sent";
    if (!row.target) SetTarget(true);
  }
  MMLSENDRESULT result = NewResult();
  EXPECT_EQ(0, MML_ISimple_SendCommand(handle, "", 1000, &result)) << "a failed request";
  EXPECT_EQ((DWORD)MMLERR_INVALID_COMMAND, channel->lastError);
  EXPECT_EQ(0u, result.commandNumber);

  // None of them took a command number.
  duringWait.Arm([&] { FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}}); });
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "X;", 30000, &result));
  // The failed calls above used up no number, so this is still the channel's first command.
  EXPECT_EQ(1u, result.commandNumber);
  EXPECT_EQ(1, MML_ISimple_FreeResult(handle, &result));
}

TEST_F(SinkTest, SendCommandNeedsAnOpenPort) {
  struct {
    const char* name;
    DWORD state;
    DWORD error;
  } cases[] = {
      {"closed", PORT_CLOSED, MMLERR_PORT_CLOSED},
      {"in X-modem", PORT_XMODEM, MMLERR_PORT_CLOSED},
  };
  for (const auto& row : cases) {
    // SetUp left the port connected; here only the state changes, while the driver stays loaded.
    channel->SetPortState(row.state);
    MMLSENDRESULT result = NewResult();
    EXPECT_EQ(0, MML_ISimple_SendCommand(handle, "X;", 1000, &result)) << row.name;
    EXPECT_EQ(row.error, channel->lastError) << row.name;
    EXPECT_EQ(nullptr, channel->sinks.Result()) << row.name;
  }
}

TEST_F(SinkTest, AReplyThatHasNotBegunIsAnEmptyBufferThatFillsLater) {
  MMLSENDRESULT result = NewResult();
  // Nothing is armed, so the 100 ms pass without a reply. That is still a success: the client gets
  // the buffer and the command number and can ask again.
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "SLOW;", 100, &result));
  ASSERT_NE(nullptr, result.buffer);
  EXPECT_EQ(0u, result.used);
  EXPECT_EQ(0u, result.lines);
  EXPECT_EQ(0u, result.flags & MML_PF_COMPLETE);
  EXPECT_EQ(std::vector<std::string>({kEnd}), LinesOf(result.buffer)) << "walks as empty: the end line alone";

  FeedChannel(channel, {{'S', "SLOW;"}, {'L', "AT LAST", 0, 1}, {'E'}});
  char* first = result.buffer;
  // The record still carries the command number from the first call. The sink went on filling the
  // buffer the client already holds, so the address must not change.
  ASSERT_EQ(1, MML_ISimple_GetResult(handle, 1000, &result));
  EXPECT_EQ(first, result.buffer) << "the buffer the client holds";
  EXPECT_EQ(std::vector<std::string>({"HDR", "AT LAST", kEnd}), LinesOf(result.buffer));
  EXPECT_EQ(2u, result.lines);
  ASSERT_EQ(1, MML_ISimple_FreeResult(handle, &result));
}

TEST_F(SinkTest, AnUnfinishedReplyGrowsInTheClientsBuffer) {
  duringWait.Arm([&] { FeedChannel(channel, {{'S', "LONG;"}, {'L', "L1", 0, 1}}); });
  MMLSENDRESULT result = NewResult();
  // The end step is missing from the armed reply, so the wait runs its full 200 ms and the call
  // returns what has arrived by then.
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "LONG;", 200, &result));
  EXPECT_EQ(1, duringWait.runs);
  EXPECT_EQ(2u, result.lines);
  EXPECT_EQ(0u, result.flags & MML_PF_COMPLETE);
  // FirstLines is bounded by the count, as the end line need not be there before the reply is
  // complete.
  EXPECT_EQ(std::vector<std::string>({"HDR", "L1"}), FirstLines(result.buffer, result.lines));
  char* first = result.buffer;

  duringWait.Arm([&] { FeedChannel(channel, {{'L', "L2", 0, 1}, {'E'}}); });
  ASSERT_EQ(1, MML_ISimple_GetResult(handle, 30000, &result));
  EXPECT_EQ(first, result.buffer);
  EXPECT_EQ(std::vector<std::string>({"HDR", "L1", "L2", kEnd}), LinesOf(result.buffer));
  EXPECT_EQ((DWORD)MML_PF_COMPLETE, result.flags & MML_PF_COMPLETE);
  ASSERT_EQ(1, MML_ISimple_FreeResult(handle, &result));
}

TEST_F(SinkTest, AReplyFreedBeforeItsEndIsNotWrittenAfterwards) {
  duringWait.Arm([&] { FeedChannel(channel, {{'S', "LONG;"}, {'L', "L1", 0, 1}}); });
  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "LONG;", 200, &result));
  char* freed = result.buffer;
  // Saved because freeing clears the record, and the number is needed to ask for the reply again.
  DWORD number = result.commandNumber;
  ASSERT_EQ(1, MML_ISimple_FreeResult(handle, &result));
  MEMORY_BASIC_INFORMATION memory;
  ASSERT_NE(0u, VirtualQuery(freed, &memory, sizeof memory));
  EXPECT_EQ((DWORD)MEM_FREE, memory.State);

  // The rest of the reply arrives: nothing is written, nothing is handed out.
  std::string lots(200, 'R');
  // 100 lines of 201 bytes come to 20,100 bytes, several pages of 4096. A sink that still wrote to
  // the released address range would fault here.
  for (int i = 0; i < 100; ++i) channel->sinks.Line(lots.c_str(), 0, 1, (int)lots.size());
  channel->sinks.End();
  result.commandNumber = number;
  // The result is 0 without an error code: the reply belongs to the current command, but there is
  // no buffer left to give.
  EXPECT_EQ(0, MML_ISimple_GetResult(handle, 1000, &result));
  EXPECT_EQ(0u, channel->lastError);
  EXPECT_EQ(nullptr, result.buffer);
  EXPECT_EQ(0u, result.lines);
}

TEST_F(SinkTest, GetResultErrors) {
  MMLSENDRESULT first = NewResult(), second = NewResult();
  duringWait.Arm([&] { FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}}); });
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "A;", 30000, &first));
  duringWait.Arm([&] { FeedChannel(channel, {{'S'}, {'L', "B", 0, 1}, {'E'}}); });
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "B;", 30000, &second));

  MMLSENDRESULT older = NewResult();
  older.commandNumber = first.commandNumber;
  // The sink belongs to the second command now, so the first reply cannot be fetched any more. The
  // client's own buffer of it is not affected and is freed at the end of the test.
  EXPECT_EQ(0, MML_ISimple_GetResult(handle, 100, &older));
  EXPECT_EQ((DWORD)MMLERR_PRINTOUT_GONE, channel->lastError);
  EXPECT_EQ(nullptr, older.buffer);

  struct {
    const char* name;
    bool target;
    bool record;
    DWORD size;
    DWORD number;
    DWORD error;
  } cases[] = {
      {"no target driver", false, true, 28, 2, MMLERR_TARGET_LOAD},
      {"null record", true, false, 28, 2, MMLERR_INVALID_SENDRESULT},
      {"size 24", true, true, 24, 2, MMLERR_INVALID_SENDRESULT},
      {"no command number", true, true, 28, 0, MMLERR_INVALID_SENDRESULT},
  };
  for (const auto& row : cases) {
    if (!row.target) SetTarget(false);
    MMLSENDRESULT result = NewResult();
    result.size = row.size;
    result.commandNumber = row.number;
    EXPECT_EQ(0, MML_ISimple_GetResult(handle, 100, row.record ? &result : 0)) << row.name;
    EXPECT_EQ(row.error, channel->lastError) << row.name;
    if (!row.target) SetTarget(true);
  }

  // A complete reply is fetched without waiting.
  int runs = duringWait.runs;
  // An action that does nothing, used as a probe: had the call pumped messages, runs would have
  // gone up. That Disarm still finds the message proves it was queued the whole time.
  duringWait.Arm([] {});
  MMLSENDRESULT again = NewResult();
  again.commandNumber = second.commandNumber;
  EXPECT_EQ(1, MML_ISimple_GetResult(handle, 30000, &again));
  EXPECT_EQ(runs, duringWait.runs) << "no messages were pumped";
  EXPECT_TRUE(duringWait.Disarm());
  EXPECT_EQ(1, MML_ISimple_FreeResult(handle, &first));
  EXPECT_EQ(1, MML_ISimple_FreeResult(handle, &second));
}

TEST_F(SinkTest, FreeResultErrors) {
  duringWait.Arm([&] { FeedChannel(channel, {{'S'}, {'L', "A", 0, 1}, {'E'}}); });
  MMLSENDRESULT result = NewResult();
  ASSERT_EQ(1, MML_ISimple_SendCommand(handle, "A;", 30000, &result));
  // Keeps the buffer's address and the command number, both of which the successful free below
  // clears in result.
  MMLSENDRESULT copy = result;

  char* heap = (char*)malloc(32);
  strcpy(heap, "client memory");
  struct {
    const char* name;
    bool record;
    DWORD size;
    char* buffer;
    DWORD error;
  } cases[] = {
      {"null record", false, 28, result.buffer, MMLERR_INVALID_SENDRESULT},
      {"size 24", true, 24, result.buffer, MMLERR_INVALID_SENDRESULT},
      {"null buffer", true, 28, 0, MMLERR_INVALID_RESULT_BUFFER},
      {"a foreign pointer", true, 28, heap, MMLERR_INVALID_BUFFER},
      {"inside the reply", true, 28, result.buffer + 1, MMLERR_INVALID_BUFFER},
  };
  for (const auto& row : cases) {
    // Each row spoils a copy, so the good record remains for the real free after the loop.
    MMLSENDRESULT bad = result;
    bad.size = row.size;
    bad.buffer = row.buffer;
    EXPECT_EQ(0, MML_ISimple_FreeResult(handle, row.record ? &bad : 0)) << row.name;
    EXPECT_EQ(row.error, channel->lastError) << row.name;
    EXPECT_EQ(row.buffer, bad.buffer) << row.name << ": the record is left alone";
  }
  EXPECT_STREQ("client memory", heap);
  free(heap);
  EXPECT_EQ(1, MML_ISimple_FreeResult(handle, &result));
  EXPECT_EQ(0, MML_ISimple_FreeResult(handle, &copy)) << "freed twice";
  EXPECT_EQ((DWORD)MMLERR_INVALID_BUFFER, channel->lastError);

  // A freed reply is not handed out again.
  MMLSENDRESULT later = NewResult();
  // The number is that of the latest command, so the refusal comes from the freed buffer and not
  // from a newer command having taken its place.
  later.commandNumber = copy.commandNumber;
  EXPECT_EQ(0, MML_ISimple_GetResult(handle, 100, &later));
  EXPECT_EQ(nullptr, later.buffer);
}

TEST_F(SinkTest, AReplyOverOneMegabyteFailsWithError18) {
  // With the terminating zero a line takes 251 bytes; 5000 of them make 1,255,000, more than the
  // 1,048,576 bytes of 1 MB. The bound is hit after roughly 4,170 lines, and the rest must be
  // dropped without harm.
  std::string line(250, 'Z');
  duringWait.Arm([&] {
    channel->sinks.Start("BIG;", 0);
    for (int i = 0; i < 5000; ++i) channel->sinks.Line(line.c_str(), 0, 1, (int)line.size());
    channel->sinks.End();
  });
  MMLSENDRESULT result = NewResult();
  EXPECT_EQ(0, MML_ISimple_SendCommand(handle, "BIG;", 30000, &result));
  EXPECT_EQ(1, duringWait.runs);
  EXPECT_EQ((DWORD)MMLERR_PRINTOUT_TOO_BIG, channel->lastError);
  // The cut-off reply is not handed out, so there is nothing for the client to free. The command
  // was sent all the same, hence the number below.
  EXPECT_EQ(nullptr, result.buffer);
  EXPECT_EQ(1u, result.commandNumber);
}

TEST_F(SinkTest, TransmitFile) {
  // This local name hides the fixture's file member, which is the channel's handle and not a
  // command file.
  std::string file = MmlCommandFile("ALLIP;\r\nCACLP;\r\n");

  // Not at the prompt: the channel connects first, and the first command
  // waits for the prompt.
  channel->SetPortState(PORT_RELEASED);
  EXPECT_EQ(1, MML_ISimple_TransmitFile(handle, file.c_str(), 1)) << channel->lastError;
  EXPECT_EQ(0u, channel->lastError);
  EXPECT_TRUE(channel->sender.Has(TF_CONNECT_PENDING)) << "a channel not at its prompt connects first";
  EXPECT_TRUE(channel->sender.Has(TF_RESUME_AT_PROMPT)) << "the first line waits for the prompt";
  EXPECT_EQ(&channel->sender.SimpleSettings(), channel->sender.Settings());
  ASSERT_NE(nullptr, channel->sender.Transmission());
  // The first line is already loaded while the channel is still connecting; it is held back until
  // the prompt comes.
  EXPECT_STREQ("ALLIP;", channel->sender.TransmitLine());

  // The file's source is the channel's source while it runs.
  EXPECT_EQ(0, MML_ISimple_TransmitFile(handle, file.c_str(), 1));
  EXPECT_EQ((DWORD)MMLERR_SOURCE_EXISTS, channel->lastError);
  TSource* running = channel->sender.Source();
  ASSERT_NE(nullptr, running);

  // The first file's source still exists, yet the error below is the one for the driver, so the
  // driver is checked before the source.
  SetTarget(false);
  EXPECT_EQ(0, MML_ISimple_TransmitFile(handle, file.c_str(), 1));
  EXPECT_EQ((DWORD)MMLERR_TARGET_LOAD, channel->lastError);
  EXPECT_EQ(running, channel->sender.Source()) << "nothing new was started";
}
