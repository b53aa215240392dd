// The MML and naming bindings, live: real channels through telnet.prt and
// tgtravix.trg to the emulator, notifications on a window of the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "alarmparse.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "orvel.h"
#include "pxtest_dir.h"

namespace {

// Checks the alarm tool's MML and naming bindings against an emulated exchange. Notifications
// reach one window that is never shown; its procedure files them in the global seen, and the tests
// run the thread's messages until seen holds what they wait for. The fixture empties seen, starts
// the emulator and selects a channel before each live test, and a test that attaches a source
// opens a master on the channel first. The last two tests use neither emulator nor channel: one
// counts calls through its own naming function, the other reads sink records built by hand.
const UINT kMasterMessage = 0x8000, kSinkMessage = 0x8001, kSourceMessage = 0x8002;

// What the window was told.
struct TSeen {
  // Message and code pairs in order of arrival. The message is kept because the same SWP code may
  // come on more than one of the three.
  std::vector<std::pair<UINT, WPARAM>> codes;
  std::vector<AnsiString> lines;
  std::vector<std::vector<AnsiString>> printouts;
  bool Has(UINT message, WPARAM code) const {
    for (const auto& seen : codes)
      if (seen.first == message && seen.second == code) return true;
    return false;
  }
};
TSeen seen;

// Turns the texts into strings and lists while the message is being handled, so that seen keeps no
// pointer into the record lParam stands for.
LRESULT CALLBACK Notified(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMasterMessage || message == kSourceMessage || message == kSinkMessage) {
    seen.codes.push_back({message, wParam});
    if (message == kSinkMessage && (wParam == SWP_RECEIVED || wParam == SWP_INCOMPLETE))
      seen.lines.push_back(SinkLineText(lParam));
    if (message == kSinkMessage && wParam == SWP_PRINTOUT) {
      TOrvelPrintout printout;
      printout.FromSinkRecord(lParam);
      seen.printouts.push_back(printout.Lines.Lines());
    }
    // The sink takes what comes.
    return message == kSinkMessage && wParam == SWP_CANRECEIVE ? 1 : 0;
  }
  // Everything else needs the default handling, creation included: answering 0 to WM_NCCREATE
  // would make CreateWindowA fail.
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND NotificationWindow() {
  // The initializer runs once, at the first call, so the class is registered once and the tests
  // share the window. Windows delivers a window's messages to the thread that made it, so the
  // first call has to come from the thread that later runs PumpUntil.
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Notified;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AlarmBindingTest";
    RegisterClassA(&wc);
    HWND made = CreateWindowA("AlarmBindingTest", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    return made;
  }();
  return window;
}

// Runs the thread's messages until the condition holds or the time is up.
template <class Condition>
bool PumpUntil(Condition condition, DWORD ms = 60000) {
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  DWORD start = GetTickCount();
  // The condition is tested before the clock, so one that already holds answers true without any
  // message being run.
  while (!condition()) {
    if (GetTickCount() - start > ms) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // Sleeps until input arrives, but for 20 ms at most, so that the time limit and a condition no
    // message announces are still looked at.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

bool PrintoutWith(const char* text) {
  for (const auto& printout : seen.printouts)
    for (const AnsiString& line : printout)
      if (line.find(text) != AnsiString::npos) return true;
  return false;
}

// Gives the first match in order of arrival, or null. The pointer leads into seen.printouts and is
// good only until another printout is filed or seen is emptied, so callers copy the lines before
// they pump again.
const std::vector<AnsiString>* FindPrintout(const char* text) {
  for (const auto& printout : seen.printouts)
    for (const AnsiString& line : printout)
      if (line.find(text) != AnsiString::npos) return &printout;
  return nullptr;
}

// Text for a failed assertion: the streamed part of an ASSERT is evaluated only when it fails.
std::string Dump() {
  std::string text;
  for (const AnsiString& line : seen.lines) text += "line: " + line + "\n";
  for (const auto& printout : seen.printouts) {
    text += "printout:\n";
    for (const AnsiString& line : printout) text += "  " + line + "\n";
  }
  for (const auto& code : seen.codes) text += std::to_string(code.first) + ":" + std::to_string(code.second) + " ";
  return text;
}

class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // seen is global, so a printout left by the test before would end this test's waits at once.
    seen = TSeen();
    TMmlEmulatorOptions options;
    // The hex escape ends at '<', which is no hex digit, so the prompt is two characters: 0x03 and
    // '<'.
    options.prompt = "\x03<";
    // The release key is answered as an exchange answers it.
    options.controlKeys = "\x04";
    options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    static std::string folder = NewTestFolder("alarmlink");
    channel = SelectMmlChannel(folder, "EXCHANGE", port, &channelPath);
    ASSERT_TRUE(channel) << channelPath;
  }
  void TearDown() override {
    // A fatal failure in SetUp skips the test's body but not TearDown, so there may be no channel
    // yet. The channel is let go before the emulator at its other end stops.
    if (channel) NCDeselectChannel(channel);
    emulator.Stop();
  }
  TMmlEmulator emulator;
  int port = 0;
  HCHANNEL channel = nullptr;
  std::string channelPath;
};

TEST_F(Bindings, MasterSourceAndSinkCarryCommandsLinesAndAlarms) {
  HWND window = NotificationWindow();
  ASSERT_TRUE(IsWindow(window)) << GetLastError();
  // With the master declared first, an ASSERT that leaves the test early destroys sink, source and
  // master in that order, the same order as the Done and Close calls at the end.
  TOrvelMaster master(window, kMasterMessage);
  master.OpenFlags = 2;
  TOrvelSource source(window, kSourceMessage);
  TOrvelSink sink(window, kSinkMessage);
  ASSERT_TRUE(master.Open(channel)) << master.LastErrorText(ORVEL_ERROR_MML);
  EXPECT_EQ(44u, master.Record().size);
  EXPECT_EQ(2u, master.Record().flags);
  EXPECT_EQ(window, master.Record().notifyWindow);
  EXPECT_EQ(kMasterMessage, master.Record().notifyMessage);
  EXPECT_STREQ("", master.Record().appName);
  ASSERT_TRUE(source.Init(channel)) << source.LastErrorText(ORVEL_ERROR_MML);
  EXPECT_STREQ("TOrvelSource", source.Record().name);
  ASSERT_TRUE(sink.Init(channel));
  // The unused1 word carries the address of the sink's name as a number, hence the cast back to a
  // pointer.
  EXPECT_STREQ("TMMLSink", (const char*)(UINT_PTR)sink.Record().unused1);
  ASSERT_TRUE(source.Connect());
  ASSERT_TRUE(PumpUntil([] { return seen.Has(kSourceMessage, SWP_CONNECTED) || seen.Has(kSourceMessage, SWP_PROMPT); }));
  ASSERT_TRUE(source.SendCommand("alclp;"));
  // Waits for a word of the answer itself, so the printout is complete in seen before the next
  // command goes out.
  ASSERT_TRUE(PumpUntil([] { return PrintoutWith("ACLNO"); }));
  ASSERT_TRUE(source.SendCommand("alacp;"));
  ASSERT_TRUE(PumpUntil([] { return PrintoutWith("ALCATNO"); }));
  ASSERT_TRUE(source.SendCommand("ALLIP;"));
  ASSERT_TRUE(PumpUntil([] { return PrintoutWith("DOOR OPEN"); }));
  EXPECT_FALSE(seen.lines.empty());  // lines reached the window at offset 16 too

  // The printouts read into the exchange's lists and alarms.
  TStringList classLines, categoryLines, listLines;
  // Dereferenced without a check because the waits above ended only once each text was in a
  // printout, and nothing is taken out of seen in between.
  for (const AnsiString& line : *FindPrintout("ACLNO")) classLines.Add(line);
  for (const AnsiString& line : *FindPrintout("ALCATNO")) categoryLines.Add(line);
  for (const AnsiString& line : *FindPrintout("DOOR OPEN")) listLines.Add(line);
  TAlarmClasses classes;
  TAlarmCategories categories;
  ASSERT_TRUE(classes.Parse(classLines));
  ASSERT_TRUE(categories.Parse(categoryLines));
  EXPECT_EQ(3, classes.Count());
  EXPECT_EQ(2, categories.Count());
  TAlarmList listed(&classes, &categories);
  ASSERT_TRUE(listed.ParseAlarmListPrintout(listLines));
  ASSERT_EQ(2, listed.Count());
  EXPECT_EQ(17, listed.Alarm(0)->Number);
  EXPECT_EQ(18, listed.Alarm(1)->Number);
  // The test deletes the alarms the parse made. listed still holds the old pointers afterwards, so
  // its alarms must not be read again.
  for (int i = 0; i < listed.Count(); ++i) delete listed.Alarm(i);

  // Released, the exchange prints its alarms by itself: one in its own
  // format.
  ASSERT_TRUE(source.Release());
  // The exchange's own printout is sent only after the release has been notified.
  ASSERT_TRUE(PumpUntil([] { return seen.Has(kSourceMessage, SWP_RELEASED); }));
  ASSERT_EQ(1, emulator.SendPrintoutText("*** ALARM 19 A3/APT \"FAN STOPPED\" A 261224 1530\n    RACK 2\nEND"));
  ASSERT_TRUE(PumpUntil([] { return PrintoutWith("FAN STOPPED"); }, 20000)) << Dump();
  TStringList alarmLines;
  for (const AnsiString& line : *FindPrintout("FAN STOPPED")) alarmLines.Add(line);
  TAlarmList spontaneous(&classes, &categories);
  ASSERT_TRUE(spontaneous.ParseSpontaneousPrintout(alarmLines));
  EXPECT_EQ(19, spontaneous.Alarm(0)->Number);
  // The A3 of the alarm's heading comes out as index 2 among the three classes read earlier.
  EXPECT_EQ(2, spontaneous.Alarm(0)->ClassIndex);
  EXPECT_EQ(1, spontaneous.Alarm(0)->Flag);
  delete spontaneous.Alarm(0);

  // The processor load printout as rows.
  ASSERT_TRUE(source.SendCommand("PLLDP;"));
  ASSERT_TRUE(PumpUntil([] { return PrintoutWith("PROCESSOR LOAD DATA"); }));
  // The emulator's client typed what the source sent.
  EXPECT_TRUE(emulator.WaitFor([&] {
    for (const std::string& line : emulator.Client(1).commands)
      if (line == "PLLDP;") return true;
    return false;
  }, 10000));
  sink.Done();
  EXPECT_FALSE(sink.Attached());
  source.Done();
  EXPECT_FALSE(source.Attached());
  master.Close();
  EXPECT_EQ(nullptr, master.Channel());
  master.Close();  // harmless when nothing is open
  source.Done();
}

TEST_F(Bindings, SecondInitDetachesFirst) {
  HWND window = NotificationWindow();
  TOrvelMaster master(window, kMasterMessage);
  master.OpenFlags = 2;
  ASSERT_TRUE(master.Open(channel));
  TOrvelSource source(window, kSourceMessage);
  ASSERT_TRUE(source.Init(channel));
  // A second source on the channel is refused (error 9) unless the first
  // is done: the second init of the same binding detaches first.
  MMLSOURCE other = source.Record();
  // Calls the module directly with a copy of a record it has already accepted, so the refusal
  // comes from the source already there and not from the record's contents.
  EXPECT_EQ(0, MML_ISource_Init(channel, &other));
  EXPECT_EQ((DWORD)MMLERR_SOURCE_EXISTS, MML_IMaster3_GetLastError(channel));
  EXPECT_TRUE(source.Init(channel));
  EXPECT_TRUE(source.Attached());
  source.Done();
  master.Close();
}

// A binding that was refused leaves the channel's own master and source
// alone.
TEST_F(Bindings, RefusedBindingsLeaveTheOthersOpen) {
  HWND window = NotificationWindow();
  TOrvelMaster master(window, kMasterMessage);
  ASSERT_TRUE(master.Open(channel));
  TOrvelSource source(window, kSourceMessage);
  ASSERT_TRUE(source.Init(channel));
  {
    // The inner block makes the refused bindings' destructors run before the checks below, which
    // therefore cover those as well as Done and Close.
    TOrvelMaster second(window, kMasterMessage);
    EXPECT_FALSE(second.Open(channel));  // opened already
    EXPECT_FALSE(second.LastErrorText(ORVEL_ERROR_MML).empty());
    TOrvelSource other(window, kSourceMessage);
    EXPECT_FALSE(other.Init(channel));  // the channel has a source
    other.Done();
    second.Close();
  }
  // Both still there: a third source is refused for the first one's sake.
  MMLSOURCE third = source.Record();
  EXPECT_EQ(0, MML_ISource_Init(channel, &third));
  EXPECT_EQ((DWORD)MMLERR_SOURCE_EXISTS, MML_IMaster3_GetLastError(channel));
  EXPECT_TRUE(source.Connect());
  source.Done();
  master.Close();
}

TEST_F(Bindings, FailuresAnswerFalseWithTheModulesText) {
  HWND window = NotificationWindow();
  TOrvelSource source(window, 100);  // below 1024: refused by the module
  TOrvelMaster master(window, kMasterMessage);
  ASSERT_TRUE(master.Open(channel));
  EXPECT_FALSE(source.Init(channel));
  EXPECT_EQ((DWORD)MMLERR_INVALID_MESSAGE, MML_IMaster3_GetLastError(channel));
  EXPECT_FALSE(source.LastErrorText(ORVEL_ERROR_MML).empty());
  EXPECT_FALSE(source.Connect());
  master.Close();
  TOrvelSink sink(window, kSinkMessage);
  EXPECT_FALSE(sink.Init(nullptr));
  sink.Done();
}

TEST_F(Bindings, ChannelTexts) {
  EXPECT_EQ("EXCHANGE", ChannelDisplayName(channel));
  EXPECT_EQ(channelPath, ChannelIdentifier(channel));
  EXPECT_EQ("", ChannelAlarmSource(channel));
  const char source[] = "EMU-SRC";
  // The size counts the terminating zero: 7 characters and 1 make 8 bytes.
  ASSERT_TRUE(NCSetProp(channel, &GUID_NC_ALARM_REPORT, 0, source, sizeof source));
  EXPECT_EQ("EMU-SRC", ChannelAlarmSource(channel));
}

// Channel 0 gives empty texts without asking the naming module.
int namingCalls = 0;
// Answers 0, a failed read, and leaves the buffer untouched.
unsigned WINAPI CountingGetProp(NCHANNEL, const GUID*, unsigned, void*, unsigned) {
  ++namingCalls;
  return 0;
}

TEST(ChannelTexts, ChannelZeroAsksNothing) {
  TNamingCalls counting = {CountingGetProp};
  EXPECT_EQ("", ChannelIdentifier(nullptr, counting));
  EXPECT_EQ("", ChannelDisplayName(nullptr, counting));
  EXPECT_EQ(0, namingCalls);
  // The value 1 is no real channel; it only has to differ from 0 and reaches nothing but the
  // counting function. The count going from 0 to 1 also shows that the function given is the one
  // called, which gives the zero above its meaning.
  EXPECT_EQ("", ChannelDisplayName((HCHANNEL)1, counting));  // a failed read
  EXPECT_EQ(1, namingCalls);
}

// Sink records as the module hands them, and damaged ones.
TEST(SinkRecords, ReadAtTheirOffsetsAndChecked) {
  // With the terminating zeros the lines take 6, 7 and 6 bytes, so the block is 19 bytes long.
  char block[] = "FIRST\0SECOND\0THIRD";
  SinkCallbackRecord record = {};
  record.size = sizeof record;
  record.line = "LINE";
  record.printout = block;
  record.length = sizeof block;
  record.lines = 3;
  EXPECT_EQ(16u, offsetof(SinkCallbackRecord, line));
  EXPECT_EQ(24u, offsetof(SinkCallbackRecord, printout));
  EXPECT_EQ(32u, offsetof(SinkCallbackRecord, lines));
  EXPECT_EQ("LINE", SinkLineText((LPARAM)&record));
  TOrvelPrintout printout;
  printout.FromSinkRecord((LPARAM)&record);
  ASSERT_EQ(3, printout.Lines.Count());
  EXPECT_EQ("THIRD", printout.Lines[2]);
  // Each row spoils one field. A count of 1000 stops at the 19th byte with 3 lines. A length of 8
  // holds FIRST with its zero in 6 bytes and 2 bytes of the next line, and that cut line still
  // counts, giving 2.
  struct Row {
    const char* name;
    DWORD lines;
    DWORD length;
    bool nullBlock;
    int expected;
  } rows[] = {{"a line count past the block", 1000, sizeof block, false, 3},
              {"a block shorter than it says", 3, 8, false, 2},
              {"no block", 3, sizeof block, true, 0},
              {"no lines", 0, sizeof block, false, 0}};
  for (const Row& row : rows) {
    SinkCallbackRecord damaged = record;
    damaged.lines = row.lines;
    damaged.length = row.length;
    if (row.nullBlock) damaged.printout = nullptr;
    // The same printout is filled again for every row, so the counts are right only if the old
    // lines are cleared first; otherwise the first row would give 6.
    printout.FromSinkRecord((LPARAM)&damaged);
    EXPECT_EQ(row.expected, printout.Lines.Count()) << row.name;
  }
  printout.FromSinkRecord(0);
  EXPECT_EQ(0, printout.Lines.Count());
  EXPECT_EQ("", SinkLineText(0));
  record.line = nullptr;
  EXPECT_EQ("", SinkLineText((LPARAM)&record));
}

}  // namespace
