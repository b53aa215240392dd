// The command road of a channel: sending and the command queue, receiving
// with line assembly and prompts, the logs and the diverted printouts. The
// engine is tested alone, without a window or a frame; a few cases go end
// to end through the real window (typing, the panes, closing, log questions).
// Traffic runs over a real socket to the exchange emulator; a scripted link
// gives exact reads where the cut of the data matters.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apptest.h"
#include "channel/engine/tests/enginebench.h"
#include "frametest.h"
#include "chanlogs.h"
#include "cmdroad.h"
#include "cmdwin.h"
#include "diverge.h"
#include "install.h"
#include "iowin.h"
#include "pxtest_peer.h"
#include "roadlink.h"
#include "mmlemu.h"
#include "plugins.h"
#include "prefs.h"
#include "protocol.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "showwin.h"
#include "startup.h"

namespace {

// One emulator serves the whole suite, with its replies registered once, while StartBench and
// StopBench give every window test its own bench. CmdRoadEngine derives from this class for the
// emulator alone and replaces both SetUp and TearDown, so its tests run without that bench.
class CmdRoadTest : public TEmulatorChannelTest {
 protected:
  // The later tests search for these reply texts word for word, so a changed reply here has to be
  // changed in the Find and FindPaneLine calls as well.
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    Emulator->AddCommand("ORDX", {"ORDERED"}, false);
    // ALX puts the alarm and the lost connection into one reply, while LOSTX sends the lost
    // connection alone. The reconnect test needs both, because the same line is to be ignored
    // after an alarm and taken up without one.
    Emulator->AddRawCommand("ALX", "\r\n*** ALARM 1 A2/EMU\r\nEND\r\nCONNECTION LOST\r\n");
    Emulator->AddRawCommand("LOSTX", "\r\nCONNECTION LOST\r\n");
    // DELX asks CONFIRM COMMAND and takes Y as the confirmation, which lets the queue test check
    // when a confirmation entered early is sent.
    Emulator->AddConfirmCommand("DELX", "CONFIRM COMMAND", "Y", {"EXECUTED"});
    // Two printouts in one reply: byte 5 opens the first and byte 6 ends each. The second page has
    // no byte 5 of its own, so only its header line can start it, which is the case the second
    // file of a series depends on.
    Emulator->AddRawCommand("DUMP",
                            "\r\n\x05HDR EXCH01 261216 0805 PAGE1\r\nLINE A\r\n\x06\r\n"
                            "HDR EXCH01 261216 0805 PAGE2\r\nLINE B\r\n\x06\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("roadchn", "cmdroad", "road"); }
  void TearDown() override {
    StopBench();
  }
};

// The channel's engine alone, without a window or a frame, over a scripted
// link or a socket to the same emulator; its logs and diverted printouts go
// into a fresh folder.
class CmdRoadEngine : public CmdRoadTest {
 protected:
  // The base SetUp is left out on purpose, since it would start the window bench. The engine gets
  // the fresh folder for its logs and diverted printouts.
  void SetUp() override {
    folder = NewTestFolder("roadeng");
    ASSERT_FALSE(folder.empty());
    road.reset(new TEngineBench(1, folder));
    road->view.channelName = "road";
    // The plug-ins are asked as in the program.
    road->host.allowSend = AskPluginsCanSend;
  }
  // The logs close while the engine that owns them still exists. The plug-ins go last because the
  // engine's allowSend asks them, and they must go, or the veto plug-in of one test would still be
  // asked in the next.
  void TearDown() override {
    road->logs.Close(TChannelLogs::All);
    road.reset();
    UnloadPlugins();
  }

  void Attach(TTestLink* link) { road->Attach(link); }
  // Needs the running emulator for its port. The assertion is inside a helper, so a failure
  // returns from Connect and marks the test as failed, but does not leave the test body.
  void Connect(TSocketLink& link) { ASSERT_TRUE(road->Connect(link, Emulator->Port())) << "first prompt"; }
  bool ReadUntil(const std::function<bool()>& condition) { return road->ReadUntil(condition); }
  // The result is SendCommand's own: the tests take 0 as a refused line and anything else as sent
  // or queued. Kind 4 is the default; the release and reconnect test passes 13.
  int Send(const char* text, int kind = 4) { return road->Send().SendCommand(text, kind, 1, 0); }
  TChannelState& State() { return road->state; }
  // Gives an index into view.shown, or -1 when the text was not shown. Tests therefore compare
  // with 0 or -1 and do not treat the result as a truth value.
  int Find(const std::string& text) { return road->view.Find(text); }

  std::unique_ptr<TEngineBench> road;
};

// ---------------------------------------------------------------- tables

TEST(CmdRoadText, CommentsAreStrippedOutsideQuotes) {
  // A comment runs from one exclamation mark to the next, or to the end of the line if it is not
  // closed, as in "EXDIP:DIP=1 !rest of it". Blanks around it stay, so the first row keeps its
  // leading blank, and inside quotes the mark is plain text.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"!note! EXDIP:DIP=1;", " EXDIP:DIP=1;"},
      {"EXDIP:NAME=\"A!B\";", "EXDIP:NAME=\"A!B\";"},
      {"EXDIP:DIP=1 !rest of it", "EXDIP:DIP=1 "},
      {"EXDIP !a comment; ", "EXDIP ; "},
      {"A!x!B!y!C", "ABC"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // StripComments works in place, so each literal is first copied into a writable buffer.
    char text[200];
    strcpy(text, c.in);
    TSendEngine::StripComments(text);
    EXPECT_STREQ(c.out, text) << c.in;
  }
}

TEST(CmdRoadText, ContinuedCommands) {
  struct Case {
    const char* line;
    int type;
    bool continues;
  } cases[] = {
      {"EXDIP:DIP=1,", 0, true},
      {"EXDIP:DIP=1,  \t", 0, true},
      {"EXDIP:DIP=1,X", 0, false},
      {"EXDIP:DIP=1;", 0, false},
      {"EXDIP:DIP=1, !more!", 0, true},
      {"EXDIP:DIP=1 !end; ,", 0, false},
      {"CALL(A,B)", 0, false},
      {"CALL(A)  ", 0, true},
      {"@WAIT 5,", 0, false},
      {"EXDIP:DIP=1", 0, false},
      {"EXDIP:DIP=1, /* x; */", 3, true},
      {"EXDIP:DIP=\"a;b\",", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.continues, CommandContinues(c.line, c.type)) << c.line;
}

// Blank lines, comments and lines starting with @ need no semicolon. A closing brace excuses only
// some lines: "A}" passes, but "  } " with a blank behind the brace and "IF X {A}" count as
// missing one.
TEST(CmdRoadText, MissingSemicolon) {
  struct Case {
    const char* line;
    bool missing;
  } cases[] = {
      {"EXDIP:DIP=1", true},
      {"EXDIP:DIP=1;", false},
      {"  !comment only!", false},
      {"@@WAIT", false},
      {"@!x", false},
      {"!@x", false},
      {"@", false},
      {"  \t ", false},
      {"IF X {A}", true},
      {"A}", false},
      {"  } ", true},
      {"X [A}] ", true},
      {"NAME=\"a b\"", true},
      {"A !c! B", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.missing, SemicolonMissing(c.line)) << c.line;
}

// The second column is the number of bytes to skip, 0 meaning that the sequence is unfinished and
// must wait for more data. The effect is the final letter for the cursor moves C and D and 0
// otherwise. Some literals are split after \x1b because a following 7, 5 or D would be read as
// part of the hex escape.
TEST(CmdRoadText, EscapeSequences) {
  struct Case {
    const char* text;
    int taken;
    int effect;
  } cases[] = {
      {"\x1b[31m", 5, 0}, {"\x1b[C", 3, 'C'}, {"\x1b[D", 3, 'D'}, {"\x1b[3", 0, 0},   {"\x1b", 0, 0},
      {"\x1b" "7", 2, 0}, {"\x1b(B", 3, 0},   {"\x1b#8", 3, 0},   {"\x1b!", 1, 0},    {"\x1bP1p", 4, 0},
      {"\x1b~f", 3, 0},   {"\x1b" "5n", 3, 0}, {"\x1b$@", 3, 0},  {"\x1b" "D", 2, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows whether the effect was really set. It is compared only when bytes
    // were taken, since an unfinished sequence has no effect yet. The messages print from the
    // second byte to leave out the escape character.
    int effect = -1;
    EXPECT_EQ(c.taken, SkipEscapeSequence(c.text, (int)strlen(c.text), &effect)) << c.text + 1;
    if (c.taken) {
      EXPECT_EQ(c.effect, effect) << c.text + 1;
    }
  }
}

// 1500 tabs of 8 columns would need 12000 characters. With a size of 2000 the result has to stop
// at 1999 characters plus the closing NUL.
TEST(CmdRoadText, TabExpansionStopsAtTheLineSize) {
  std::string tabs(1500, '\t');
  char out[2001];
  // A marker just behind the size passed in, so that a single byte written too far shows.
  out[2000] = 'G';
  int n = ExpandTabsInto(out, 2000, tabs.c_str(), 8);
  EXPECT_EQ(1999, n);
  EXPECT_EQ(0, out[1999]);
  EXPECT_EQ('G', out[2000]) << "nothing past the working copy";
  // A tab at column 0 gives 8 blanks and the X makes 9 characters; one is taken off to compare
  // with the tab width.
  EXPECT_EQ(8, ExpandTabsInto(out, 2000, "\tX", 8) - 1);
  // After two letters the tab fills only the 6 columns up to the next stop. The comma operator
  // runs the expansion first and then hands the buffer to the comparison.
  EXPECT_STREQ("AB      C", (ExpandTabsInto(out, 2000, "AB\tC", 8), out));
}

// Separators and colons become underscores, so ".._.._x" keeps its dots but is a single name.
// Device names get a leading underscore in either case and also with an extension, trailing dots
// and blanks are replaced, and an empty part becomes "_" so that a folder level cannot vanish.
TEST(CmdRoadText, PathPartsStayInTheirFolder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PAGE1.txt", "PAGE1.txt"}, {"..", "__"},        {"..\\..\\x", ".._.._x"}, {"C:\\WIN", "C__WIN"},
      {"CON", "_CON"},            {"com1.txt", "_com1.txt"}, {"a/b", "a_b"},       {"x. ", "x__"},
      {"", "_"},                  {"#3 road", "#3 road"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, SafePathPart(c.in)) << c.in;
}

// The number selects the prefix: 0 is the active node, 1 is A, 2 is B and -1 gives none. Each
// result ends in one newline.
TEST(CmdRoadText, LogLinesWithNodePrefixes) {
  EXPECT_EQ("NODE B: ALARM\n", MakeLogLine("ALARM", 2, false));
  EXPECT_EQ("NODE A: X\n", MakeLogLine("X", 1, false));
  EXPECT_EQ("ACTIVE: X\n", MakeLogLine("X", 0, false));
  EXPECT_EQ("PLAIN\n", MakeLogLine("PLAIN", -1, false));
  // With the time stamp the line end and the full stop of "DONE.\r\n" go before " at " is added.
  // The time itself varies, so only the beginning and the final newline are checked.
  std::string stamped = MakeLogLine("DONE.\r\n", 2, true);
  EXPECT_EQ(0u, stamped.find("NODE B: DONE at ")) << stamped;
  EXPECT_EQ('\n', stamped[stamped.size() - 1]);
}

// A global, because the clock is passed as a plain function that can carry no state of its own.
// Tests set it before each SetNow.
SYSTEMTIME TestNow;
void TestClock(SYSTEMTIME* now) { *now = TestNow; }

// The plain difference of the two times is 10 - 86390 = -86380 seconds. It has to come out as 20,
// and as -20 the other way round, so a wait across midnight is neither negative nor a day long.
TEST(CmdRoadTime, MidnightIsCounted) {
  TestNow = {};
  TestNow.wHour = 23, TestNow.wMinute = 59, TestNow.wSecond = 50;
  TimeOfDay before, after;
  before.SetNow(TestClock);
  TestNow.wHour = 0, TestNow.wMinute = 0, TestNow.wSecond = 10;
  after.SetNow(TestClock);
  EXPECT_EQ(20, after.SecondsSince(before));
  EXPECT_EQ(-20, before.SecondsSince(after));
}

// ---------------------------------------------------- diverted printouts

class TFolderChannel : public TDivergingChannel {
 public:
  // The three fixed answers here make every path predictable: number 3 and name X give the channel
  // folder "#3 X" below the directory the test sets.
  std::string LogDirectory() override { return directory; }
  int ChannelNumber() override { return 3; }
  bool DisplayName(std::string& name) override {
    name = "X";
    return true;
  }
  // Lines of class 1 count as headers, the same classing the test passes to the state machine, so
  // both agree on where a printout starts.
  bool IsPrintoutHeader(const char* line) override { return ClassOf(line) == 1; }
  std::string directory;
};

// The state machine is driven by hand with markers, lines and prompts, and each step is followed
// by RunStateEngine as a state change takes effect there. The second half checks the folder names
// alone.
TEST(CmdRoadDiverging, MachineStatesAndFolders) {
  TFolderChannel channel;
  channel.directory = NewTestFolder("diverge");
  TDivergingPrintoutContext context(&channel);
  // The type is handed to the current state and comes back with the shading bit added, 128 or 256,
  // which is why the lambda returns it. SetLastLine goes first, so that the state finds the line
  // in the context.
  auto line = [&](const char* text, int complete = 1) {
    unsigned type = ClassOf(text);
    context.SetLastLine(text);
    context.Current()->OnReceivedLine(context, text, type, complete);
    context.RunStateEngine();
    return type;
  };
  // 5 and 6 are the begin and end markers, the same values as the control bytes in the emulator's
  // DUMP reply; 0 stands for the prompt.
  auto event = [&](int which) {
    if (which == 5) context.Current()->OnBeginPrintout(context);
    if (which == 6) context.Current()->OnEndPrintout(context);
    if (which == 0) context.Current()->OnPrompt(context);
    context.RunStateEngine();
  };
  event(6);
  EXPECT_EQ(&DivergingWaitBeginMarker, context.Current()) << "an end marker alone changes nothing";
  // Only the command word is kept, without leading blanks or parameters and in capitals. It
  // becomes the last part of the series folder's name.
  context.SetLastCommand("  dump:x;");
  EXPECT_EQ("DUMP", context.LastCommand());
  event(5);
  // The first printout of a series gets bit 128 and the next one 256. The header also keeps its
  // class 1, while body lines of class 0 carry the bit alone.
  EXPECT_EQ(1u | 128u, line("HDR EXCH 491231 2359 P1"));
  EXPECT_EQ(&DivergingReceivePrintout, context.Current());
  EXPECT_EQ(128u, line("ONE"));
  // An end marker closes the printout but not the series. The blank line that follows is unshaded
  // and goes to no file, and the next header starts the second file without a new begin marker.
  event(6);
  EXPECT_EQ(0u, line("  "));
  EXPECT_EQ(1u | 256u, line("HDR EXCH 491231 2359 P2"));
  EXPECT_EQ(256u, line("TWO"));
  event(6);
  // Only the prompt ends the series and brings the machine back to waiting for a begin marker.
  event(0);
  EXPECT_EQ(&DivergingWaitBeginMarker, context.Current());
  // Built from the header: 491231 becomes 20491231, 2359 becomes 235900 with zero seconds, and the
  // last word of each header names its file.
  std::string series = channel.directory + "\\Diverging Printouts\\#3 X\\20491231 235900 DUMP";
  EXPECT_EQ("HDR EXCH 491231 2359 P1\nONE\n", ReadFileBytes(series + "\\P1.txt"));
  EXPECT_EQ("HDR EXCH 491231 2359 P2\nTWO\n", ReadFileBytes(series + "\\P2.txt"));
  // The two-digit year picks the century: 99 is taken as 1999, while 49 above was taken as 2049.
  EXPECT_EQ(channel.directory + "\\Diverging Printouts\\#3 X\\19991231 235900 DUMP",
            BuildDivergingFolder(&channel, "HDR EXCH 991231 2359 P1", "DUMP", false))
      << "century";
  // With the last argument set a new series is wanted. The folder for 235900 exists from the steps
  // above, so the seconds are counted up to 235901.
  EXPECT_EQ(channel.directory + "\\Diverging Printouts\\#3 X\\20491231 235901 DUMP",
            BuildDivergingFolder(&channel, "HDR EXCH 491231 2359 P1", "DUMP", true))
      << "the next series of the minute";
  // Without a remembered command the name still needs its last part, so UNKNOWN is used.
  EXPECT_EQ(channel.directory + "\\Diverging Printouts\\#3 X\\20491231 235900 UNKNOWN",
            BuildDivergingFolder(&channel, "HDR EXCH 491231 2359 P1", "", false));
  // A header too short to hold date and time gives an empty path, which means that there is
  // nothing to divert to.
  EXPECT_EQ("", BuildDivergingFolder(&channel, "2359 P1", "DUMP", true));

  // A prompt while a printout is received closes its file.
  event(5);
  // Another minute, 2358, keeps this printout apart from the files compared above.
  line("HDR EXCH 491231 2358 P9");
  EXPECT_TRUE(context.PrintoutFile());
  event(0);
  EXPECT_FALSE(context.PrintoutFile());
  EXPECT_EQ(&DivergingWaitBeginMarker, context.Current());
  // An invalid header diverts nothing.
  event(5);
  line("NOT A HEADER");
  EXPECT_EQ(&DivergingWaitBeginMarker, context.Current());
}

// Both the header words and the command come from outside, here with "..\\" in them. Whatever they
// hold, the result must be one folder directly below the channel's own, so no backslash may follow
// that prefix.
TEST(CmdRoadDiverging, HeaderWordsStayInsideTheLogDirectory) {
  TFolderChannel channel;
  channel.directory = "C:\\logs";
  std::string folder = BuildDivergingFolder(&channel, "HDR ..\\..\\x 010101\\.. P1", "..\\EVIL", false);
  EXPECT_EQ(0u, folder.find("C:\\logs\\Diverging Printouts\\#3 X\\")) << folder;
  std::string last = folder.substr(strlen("C:\\logs\\Diverging Printouts\\#3 X\\"));
  EXPECT_EQ(std::string::npos, last.find('\\')) << folder;
}

// ------------------------------------------------------------ the queue

TEST_F(CmdRoadEngine, EleventhQueuedLineIsRefused) {
  // The first line finds the prompt and goes out at once, so the ten that follow fill the queue
  // and the twelfth send is the one refused.
  TSocketLink link;
  Connect(link);
  // Taken right after Connect, while the newest client of the emulator is this link. The commands
  // are looked up by this number later.
  int client = LastClient();
  ASSERT_NE(0, Send("EXEX:N=0;"));
  for (int i = 1; i <= 10; ++i) {
    std::string line = "EXEX:N=" + std::to_string(i) + ";";
    ASSERT_NE(0, Send(line.c_str())) << line;
  }
  EXPECT_EQ(10, road->Send().QueuedCount());
  // A refused line returns 0 and tells the user in the status text; it must not push out a waiting
  // one, which the loop below checks entry by entry.
  EXPECT_EQ(0, Send("EXEX:N=11;"));
  ASSERT_FALSE(road->view.statusTexts.empty());
  EXPECT_EQ("Queue is full, command ignored", road->view.statusTexts.back());
  ASSERT_EQ(10, road->Send().QueuedCount());
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(("EXEX:N=" + std::to_string(i + 1) + ";").c_str(), road->Send().Queue().Text(i));
  // Each prompt takes the next one.
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 11 && State().promptState == 2; }));
  EXPECT_EQ(0, road->Send().QueuedCount());
  // Eleven commands in the order they were entered, N=0 to N=10. The refused N=11 is not among
  // them.
  auto commands = Commands(client);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ("EXEX:N=" + std::to_string(i) + ";", commands[i]);
}

// EXEX is under way, DELX waits, and the answer to DELX is typed ahead. The "y;" must stay with
// the command it confirms instead of becoming a queue entry of its own, which would be sent at the
// wrong prompt.
TEST_F(CmdRoadEngine, ConfirmationBehindAWaitingCommandIsSentAtTheRequest) {
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  ASSERT_NE(0, Send("EXEX;"));
  ASSERT_NE(0, Send("DELX;"));
  ASSERT_NE(0, Send("y;"));
  EXPECT_EQ(1, road->Send().QueuedCount()) << "the confirmation is merged";
  // The mark on the waiting DELX entry is what later makes the confirmation go out when the
  // exchange asks for it.
  EXPECT_EQ((unsigned)TChannelState::SendConfirm, road->Send().Queue().Flags(0) & TChannelState::SendConfirm);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 3 && State().promptState == 2; }));
  // The confirmation reaches the exchange in capitals and directly behind its command.
  EXPECT_EQ(std::vector<std::string>({"EXEX;", "DELX;", "Y;"}), Commands(client));
  EXPECT_LE(0, Find("EXECUTED"));
  EXPECT_EQ(-1, Find("COMMAND CANCELLED"));
}

// In setup mode the second line may not wait for the answer to the first, so the queue stays
// empty.
TEST_F(CmdRoadEngine, SetupModeSendsBeforeThePrompt) {
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  road->Send().SetSendMode(TChannelState::ModeSetup);
  ASSERT_NE(0, Send("EXEX:A;"));
  ASSERT_NE(0, Send("EXEX:B;"));
  EXPECT_EQ(0, road->Send().QueuedCount());
  // Waits on the emulator's side and reads nothing here. No prompt can have been seen in between,
  // so both lines must have been sent without one.
  ASSERT_TRUE(Emulator->WaitFor([&] { return Commands(client).size() == 2; }, 60000));
  EXPECT_EQ(std::vector<std::string>({"EXEX:A;", "EXEX:B;"}), Commands(client));
  // Buffered again: the next line waits in the queue for the prompt.
  road->Send().SetSendMode(TChannelState::ModeBuffered);
  ASSERT_NE(0, Send("EXEX:C;"));
  EXPECT_EQ(1, road->Send().QueuedCount());
}

TEST_F(CmdRoadEngine, PluginVetoSendsNothing) {
  ASSERT_NE(nullptr, LoadPlugin(Bin("app_testplugin_a.dll").c_str()));
  TScriptLink link;
  Attach(&link);
  // The empty chunk is a read without data. The prompt is accepted only after such a quiet read,
  // so a script that should end in a prompt needs it.
  link.chunks = {"\r\n<", ""};
  ASSERT_TRUE(ReadUntil([&] { return State().promptState == 2; }));
  TSendEngine& send = road->Send();
  // Any result other than 1 counts as refused, hence the comparison inside the check.
  EXPECT_EQ(0, send.SendLine("DENYA;", 4, TChannelState::SendInteractive, 1) == 1);
  EXPECT_EQ("", link.written);
  EXPECT_EQ(1, send.SendLine("ALLOW;", 4, TChannelState::SendInteractive, 1));
  EXPECT_EQ("ALLOW;\r", link.written);

  // In TTY mode the typed characters are gone before the veto: DEL wipes them.
  link.written.clear();
  // In TTY mode each character goes out as it is typed and the plug-ins are asked only at Enter.
  // For the five letters of DENYA five DEL characters follow and no carriage return, so the
  // exchange is left with an empty line.
  send.SetSendMode(TChannelState::ModeTty);
  send.TypeText("DENYA");
  EXPECT_EQ(0, send.TypeChar('\r'));
  EXPECT_EQ(std::string("DENYA") + std::string(5, '\x7f'), link.written);
  // An allowed line shows the normal case: the characters are written once, while typing, and
  // Enter adds only the carriage return.
  link.written.clear();
  send.TypeText("OK\r");
  EXPECT_EQ("OK\r", link.written);
}

// ------------------------------------------------------------- receiving

TEST_F(CmdRoadEngine, PromptNeedsAQuietRead) {
  TScriptLink link;
  // The prompt character at the end of a chunk is not enough, because the rest of the line may
  // just be late. Here "DEF" follows, so "ABC<DEF" is an ordinary line.
  Attach(&link);
  // The prompt text followed by more data within the same read command.
  link.chunks = {"\r\nABC<", "DEF\r\n", ""};
  road->Receiving().Receive();
  EXPECT_EQ(0, State().promptState);
  EXPECT_EQ("ABC<DEF", road->view.Line(-1));
  // The same character, now followed by a quiet read, is the prompt.
  link.chunks = {"\r\n<", ""};
  road->Receiving().Receive();
  EXPECT_EQ(2, State().promptState);
}

TEST_F(CmdRoadEngine, AtMostTwentyReadsPerCommand) {
  TScriptLink link;
  Attach(&link);
  // Thirty full chunks and no empty one, so the script itself gives no reason to stop early. The
  // limit alone ends the read command after 20, leaving 10 for the next.
  for (int i = 0; i < 30; ++i) link.chunks.push_back(std::string(79, 'a' + i % 26));
  road->Receiving().Receive();
  EXPECT_EQ(20, link.reads);
  EXPECT_EQ(10u, link.chunks.size());
}

TEST_F(CmdRoadEngine, SplitEscapeSequenceGoesWhole) {
  TScriptLink link;
  Attach(&link);
  // The first Receive stops in the middle of "\x1b[31m" and has to keep the unfinished part. In
  // the second the colour sequence drops out whole, and "\x1b[C", cut between two chunks, moves
  // the cursor one column, which gives the blank in "ABCD e".
  link.chunks = {"\r\nAB\x1b[3", "", "1mCD\x1b[", "Ce\r\n", ""};
  road->Receiving().Receive();
  road->Receiving().Receive();
  EXPECT_EQ("ABCD e", road->view.Line(-1));
}

TEST_F(CmdRoadEngine, OverlongLineSplitsAndNothingOverruns) {
  TScriptLink link;
  Attach(&link);
  // The same choice as the engine's: a preference outside the allowed range falls back to the
  // built-in line size.
  int limit = ProgramPreferences.iLineSize;
  if (limit < QV_LINESIZE_MIN || limit > QV_LINESIZE_MAX) limit = TChannelState::LineSize;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += (char)('A' + i % 26);
  // Markers, a control byte and an unfinished escape sequence follow the 5000 letters directly, so
  // they arrive while a split line is still being assembled.
  link.chunks = {"\r\n" + text + "\x05\x06\x01\x1b[12;4", "\r\n", ""};
  while (!link.chunks.empty()) road->Receiving().Receive();
  std::string joined;
  size_t longest = 0;
  // The pieces are joined without a separator to get the text back. The longest must have exactly
  // the limit's length, which shows both that lines are filled and that none is longer.
  for (const auto& l : road->view.shown) {
    joined += l.line;
    longest = std::max(longest, l.line.size());
  }
  EXPECT_EQ((size_t)limit, longest);
  EXPECT_EQ(0u, joined.find(text.substr(0, 4000))) << "nothing lost";
  // The assembled remainder must fit its buffer even right after the longest input.
  EXPECT_LE((int)strlen(road->Receiving().PartialLine()), TChannelState::LineSize);
}

TEST_F(CmdRoadEngine, OrderedReleasesAtThePromptAndLostConnectionsReconnect) {
  TSocketLink link;
  Connect(link);
  // Both automatic reactions are on: release the line after an ordered command, and connect again
  // when the connection is lost.
  State().traffic.autoRelease = 1;
  State().traffic.autoConnect = 1;
  ASSERT_NE(0, Send("ORDX;", 13));
  // Sending arms the release, but the link is released only when the prompt has come. The flags
  // then move on: the release is used up and the reconnection is armed instead.
  EXPECT_NE(0u, State().fTrm & TrmReleaseArmed);
  ASSERT_TRUE(ReadUntil([&] { return link.releases == 1; }));
  EXPECT_NE(0u, State().fTrm & TrmReconnectArmed) << "reconnection armed";
  EXPECT_EQ(0u, State().fTrm & TrmReleaseAtPrompt);

  // Right after an alarm a lost connection is not taken up; the next is.
  ASSERT_NE(0, Send("ALX;", 13));
  // Waiting for the prompt as well makes sure the whole reply was handled, so that a count of 0
  // connects means the line was ignored and not merely still unread.
  ASSERT_TRUE(ReadUntil([&] { return Find("CONNECTION LOST") >= 0 && State().promptState == 2; }));
  EXPECT_EQ(0, link.connects);
  ASSERT_NE(0, Send("LOSTX;", 13));
  ASSERT_TRUE(ReadUntil([&] { return link.connects == 1; }));
}

TEST_F(CmdRoadEngine, ErrorReplyIsRaisedAndMarked) {
  TSocketLink link;
  Connect(link);
  // NOSUCH is not registered with the emulator, so it answers COMMAND UNKNOWN.
  ASSERT_NE(0, Send("NOSUCH;"));
  // Right after sending, the reply is awaited but has not begun. Both marks must be gone at the
  // prompt, or the next reply would be taken for this one.
  EXPECT_EQ((unsigned)ReplyAwaited, State().replyMark & (ReplyAwaited | ReplyBegun));
  ASSERT_TRUE(ReadUntil([&] { return Find("COMMAND UNKNOWN") >= 0 && State().promptState == 2; }));
  EXPECT_NE(0u, State().stateFlags & CHS_PLUGINS_TOLD) << "the failed reply was reported";
  EXPECT_EQ(0u, State().replyMark & (ReplyAwaited | ReplyBegun)) << "the reply ended at the prompt";
}

TEST_F(CmdRoadEngine, TwoDivertedPrintoutsInOneFolderThenASecondSeries) {
  TMmlEmulatorOptions options = Emulator->Options();
  // The emulator is shared by the suite, so slicing is switched on only around this connect and
  // put back at once for the tests that follow. Slices of 7 bytes cut headers and markers across
  // several reads.
  options.sliceBytes = 7;  // answers arrive cut into slices
  Emulator->SetOptions(options);
  TSocketLink link;
  link.type = 9;
  Connect(link);
  options.sliceBytes = 0;
  Emulator->SetOptions(options);
  ASSERT_NE(0, Send("DUMP;"));
  ASSERT_TRUE(ReadUntil([&] { return Find("LINE B") >= 0 && State().promptState == 2; }));
  // The printouts' alternate shading (the pane's attributes 8 and 16).
  EXPECT_EQ(0x80u, road->view.shown[Find("LINE A")].flags & 0x180);
  EXPECT_EQ(0x100u, road->view.shown[Find("LINE B")].flags & 0x180);
  std::string root = folder + "\\Diverging Printouts";
  // The channel's folder starts with "#", but the rest of its name is not fixed here, so it is
  // looked up. The found name stays valid after FindClose because it was copied into the
  // structure.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((root + "\\#*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find) << root;
  FindClose(find);
  // The header's 261216 0805 gives 20261216 080500, and both pages lie in this one folder because
  // no prompt came between them.
  std::string series = root + "\\" + found.cFileName + "\\20261216 080500 DUMP";
  EXPECT_EQ("HDR EXCH01 261216 0805 PAGE1\nLINE A\n", ReadFileBytes(series + "\\PAGE1.txt"));
  EXPECT_EQ("HDR EXCH01 261216 0805 PAGE2\nLINE B\n", ReadFileBytes(series + "\\PAGE2.txt"));

  // The same reply carries the same date and time, so the folder name is already taken. The new
  // series goes one second on, to 080501, instead of overwriting the first.
  ASSERT_NE(0, Send("DUMP;"));
  std::string second = root + "\\" + found.cFileName + "\\20261216 080501 DUMP\\PAGE2.txt";
  ASSERT_TRUE(ReadUntil([&] { return State().promptState == 2 && !ReadFileBytes(second).empty(); }));
}

// ------------------------------------------------------------------ logs

TEST_F(CmdRoadEngine, FilteredHeaderShowsNowhere) {
  TScriptLink link;
  Attach(&link);
  road->appearance.filterHeaders = 1;
  std::string log = folder + "\\out.log";
  ASSERT_TRUE(road->logs.OpenOutput(log.c_str()));
  // Four kinds of line in one read: a header to be filtered, an ordinary line, an @L line that is
  // shown but not logged, and another @ line that is both.
  link.chunks = {"\r\nHDR EXCH01 261216 0805 P1\r\nBODY\r\n@L x\r\n@Z y\r\n", ""};
  road->Receiving().Receive();
  road->logs.Close(TChannelLogs::All);
  EXPECT_EQ(-1, Find("HDR EXCH01 261216 0805 P1"));
  EXPECT_LE(0, Find("BODY"));
  EXPECT_LE(0, Find("@L x")) << "shown";
  // The newline at the start is the empty line ended by the reply's first CR LF.
  EXPECT_EQ("\nBODY\n@Z y\n", ReadFileBytes(log)) << "no header, no @L line";
}

TEST_F(CmdRoadTest, NodePrefixInTheLog) {
  TIOWin* nodeWin = Open("node.chn", 3);
  ASSERT_TRUE(nodeWin);
  // The window's node selection is 3 for node B, while MakeLogLine uses 2 for the same node.
  nodeWin->SetNode(3);
  ASSERT_EQ(3, nodeWin->GetNode()) << "node B selected";
  TScriptLink link;
  // The fixture's helpers work on win, so it has to point to the new window before the link is
  // attached.
  win = nodeWin;
  Attach(&link);
  win->Records().extra.nodePrefix = 1;
  std::string log = folder + "\\node.log";
  ASSERT_TRUE(win->Logs().OpenOutput(log.c_str()));
  link.chunks = {"\r\nALARM X\r\n", ""};
  win->Receive();
  win->Logs().Close(TChannelLogs::All);
  // The empty line in front is logged too and gets the prefix like any other.
  EXPECT_EQ("NODE B: \nNODE B: ALARM X\n", ReadFileBytes(log));
}

// Typing into the input pane's window as a user does: the line goes to
// the exchange with Enter, into the history and the input log; a hidden
// (password) line goes too, but shows as stars and stays out of the log.
TEST_F(CmdRoadTest, EnterInTheInputPaneSends) {
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  TCmdWin* typed = win->CmdPane();
  ASSERT_NE(nullptr, typed);
  ASSERT_NE(nullptr, win->ShowPane());
  HWND pane = typed->Handle();
  ASSERT_TRUE(pane);
  std::string log = folder + "\\typed.log";
  ASSERT_TRUE(win->Logs().OpenInput(log.c_str()));
  // Characters go as WM_CHAR and Enter as a key press. SendMessage returns after the window has
  // handled each one, so no message loop is needed. The cast to unsigned char keeps codes above
  // 127 from being sign-extended.
  auto type = [&](const char* text) {
    for (const char* p = text; *p; ++p) SendMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
    SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
  };

  type("EXEX:N=1;");
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ("EXEX:N=1;", Commands(client)[0]);
  EXPECT_LE(0, FindPaneLine(win, "EXECUTED"));
  TQvDocument* doc = typed->GetDocument();
  // The pane's last line is the one being typed. Sending leaves the command above it as history
  // and starts a new empty line.
  ASSERT_EQ(2, doc->GetLineCount()) << "the sent line is filed above a new empty line";
  EXPECT_STREQ("EXEX:N=1;", doc->GetLinePtr(0));
  EXPECT_STREQ("", doc->GetLinePtr(1));

  typed->SetHiddenInput(1);
  // Typed without Enter first, because the stars have to be checked while the line is still there:
  // nine characters, nine stars.
  for (const char* p = "EXEX:N=2;"; *p; ++p) SendMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  EXPECT_STREQ("*********", doc->GetLinePtr(doc->GetLineCount() - 1));
  SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->promptState == 2; }));
  // The exchange gets the real text; the stars are for the display alone.
  EXPECT_EQ("EXEX:N=2;", Commands(client)[1]);
  // Hiding lasts for one line and ends by itself once it is sent.
  EXPECT_EQ(0, typed->HiddenInput());
  for (int i = 0; i < doc->GetLineCount(); ++i) EXPECT_EQ(nullptr, strstr(doc->GetLinePtr(i), "N=2")) << i;
  // The log is closed before it is read, so that everything written is in the file.
  win->Logs().Close(TChannelLogs::All);
  std::string logged = ReadFileBytes(log);
  EXPECT_NE(std::string::npos, logged.find("EXEX:N=1;"));
  EXPECT_EQ(std::string::npos, logged.find("N=2")) << logged;
}

// At each prompt the input pane learns whether the exchange asks for a
// password (the target's password prompts): typing is then hidden.
TEST_F(CmdRoadEngine, APasswordPromptHidesTheTyping) {
  TScriptLink link;
  // List 1 holds the texts taken as prompts and list 15 those asking for a password. PASSWORD:
  // stands in both, since a line has to be a prompt before it can be a password prompt. The lists
  // are set before the link is attached.
  link.lists[1] = {"<", "PASSWORD:"};
  link.lists[15] = {"PASSWORD:"};
  Attach(&link);
  link.chunks = {"\r\nPASSWORD:", ""};
  road->Receiving().Receive();
  ASSERT_EQ(2, State().promptState);
  EXPECT_EQ(1, road->view.hiddenInput);
  link.chunks = {"\r\n<", ""};
  road->Receiving().Receive();
  ASSERT_EQ(2, State().promptState);
  EXPECT_EQ(0, road->view.hiddenInput) << "an ordinary prompt ends it";
}

// Received lines reach the output pane under its line limit.
TEST_F(CmdRoadTest, OutputPaneKeepsItsLineLimit) {
  TScriptLink link;
  Attach(&link);
  TShowWin* shown = win->ShowPane();
  ASSERT_NE(nullptr, shown);
  // With five lines received and a limit of three, the oldest go first: L2 is gone and L5 is still
  // there.
  shown->SetMaxLines(3);
  link.chunks = {"\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", ""};
  win->Receive();
  EXPECT_EQ(3u, PaneLines(win).size());
  EXPECT_EQ(-1, FindPaneLine(win, "L2"));
  EXPECT_LE(0, FindPaneLine(win, "L5"));
}

// The driver's receive event reads the channel at once, as the read timer
// would, and so does nothing while the window's read command would not.
TEST_F(CmdRoadTest, TheReceiveEventReadsAsTheReadCommandDoes) {
  TScriptLink link;
  Attach(&link);
  link.chunks = {"\r\nARRIVED\r\n<", ""};
  // The event is handled inside SendMessage, so the line and the prompt can be checked directly
  // afterwards.
  SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, PE_RECEIVE, 0);
  EXPECT_LE(0, FindPaneLine(win, "ARRIVED"));
  EXPECT_EQ(2, win->promptState) << "the prompt found by the same read";

  // While a question of the channel is open, the event must not even touch the link. The read
  // count proves that, and the chunk stays in the script until the flag is cleared and the event
  // comes again.
  win->fTrm |= TrmModalQuestion;
  link.chunks = {"\r\nHELD\r\n", ""};
  int reads = link.reads;
  SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, PE_RECEIVE, 0);
  EXPECT_EQ(reads, link.reads) << "a modal question of the channel holds the reading";
  win->fTrm &= ~TrmModalQuestion;
  SendMessageA(win->Handle(), WM_PROTOCOL_EVENT, PE_RECEIVE, 0);
  EXPECT_LE(0, FindPaneLine(win, "HELD"));
}

TEST_F(CmdRoadTest, PaneTextIsSavedAtClosing) {
  TScriptLink link;
  Attach(&link);
  EXPECT_EQ(1, win->Logs().CloseDaily()) << "no daily log: nothing to close";
  link.chunks = {"\r\nSAVED LINE\r\n", ""};
  win->Receive();
  // Only the output is to be saved, so the missing input file at the end shows that the two
  // switches work separately.
  win->LogRecord().saveOutput = 1;
  win->LogRecord().saveInput = 0;
  win->SaveState(0);
  WIN32_FIND_DATAA found;
  // The beginning of the file's name is not fixed here, so it is found by its ending.
  HANDLE find = FindFirstFileA((folder + "\\*_output.log").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  FindClose(find);
  EXPECT_NE(std::string::npos, ReadFileBytes(folder + "\\" + found.cFileName).find("SAVED LINE"));
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA((folder + "\\*_input.log").c_str(), &found));
}

TEST_F(CmdRoadEngine, FullDiskClosesOnlyTheDailyLog) {
  TFullDisk disk("roaddaily");
  if (disk.Folder().empty()) PX_SKIP_WITHOUT_PEER("the small disk is not mounted");
  TScriptLink link;
  Attach(&link);
  TChannelLogs& logs = road->logs;
  std::string out = folder + "\\out.log";
  // The output log lies in the ordinary test folder and the daily log on the small disk, so only
  // the daily log meets the full disk.
  ASSERT_TRUE(logs.OpenOutput(out.c_str()));
  ASSERT_TRUE(logs.OpenDaily(disk.Path("daily.log").c_str()));
  ASSERT_TRUE(disk.Fill());
  // One line of about 7900 characters, sent in chunks of 79, is enough data to make the write to
  // the filled disk fail. AFTER is a separate line behind it, used to see whether traffic still
  // reaches the other log.
  std::string line(8000, 'D');
  link.chunks = {"\r\n", line.substr(0, 79), ""};
  for (int i = 1; i < 100; ++i) link.chunks.push_back(line.substr(0, 79));
  link.chunks.push_back("\r\nAFTER\r\n");
  link.chunks.push_back("");
  while (!link.chunks.empty()) road->Receiving().Receive();
  EXPECT_FALSE(logs.HasDaily());
  EXPECT_TRUE(logs.HasOutput());
  // The failed write has already closed the daily log, so closing it again finds nothing and
  // reports success.
  EXPECT_EQ(1, logs.CloseDaily()) << "no daily log: nothing to close";
  logs.Close(TChannelLogs::All);
  EXPECT_NE(std::string::npos, ReadFileBytes(out).find("AFTER\n")) << "traffic goes on";
}

TEST_F(CmdRoadTest, LogWriteErrorAsksByDriveType) {
  TFullDisk disk("roadlog");
  if (disk.Folder().empty()) PX_SKIP_WITHOUT_PEER("the small disk is not mounted");
  // The frame is shown for the error boxes and hidden again at the end of the test.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  TScriptLink link;
  Attach(&link);
  struct Case {
    UINT drive;
    std::vector<int> answers;
    size_t asked;
  } cases[] = {
      {DRIVE_REMOVABLE, {4, 2}, 2},  // retry fails again, then cancel
      {DRIVE_FIXED, {8}, 1},
  };
  // Static, so that the lambda below can read it without a capture and each row can change the
  // drive type the engine is told.
  static UINT driveType;
  win->LogRetry().driveTypeOf = [](const char*) { return driveType; };
  for (const auto& c : cases) {
    driveType = c.drive;
    // The disk is still full from the row before. It is freed so that the new log can be opened,
    // and filled again afterwards so that writing to it fails.
    disk.Free();
    std::string log = disk.Path("out" + std::to_string(c.drive) + ".log");
    ASSERT_TRUE(win->Logs().OpenOutput(log.c_str()));
    ASSERT_TRUE(disk.Fill());
    std::vector<DialogAnswerer::Answer> script;
    for (int a : c.answers) script.push_back({a});
    DialogAnswerer answerer(script, IDCANCEL, "Tellarc - Error");
    std::string line(6000, 'L');
    // Writes at most 80 lines of 6000 characters and stops as soon as the error has closed the
    // log.
    for (int i = 0; i < 80 && win->Logs().HasOutput(); ++i) win->Engine().receive.WriteLine(line.c_str(), 0, 1, 0);
    EXPECT_FALSE(win->Logs().HasOutput()) << c.drive;
    // On the removable drive the retry fails and brings up a second box; on the fixed drive there
    // is one box. In both cases the log is closed in the end.
    ASSERT_EQ(c.asked, answerer.Used()) << c.drive;
    for (const auto& seen : answerer.SeenBoxes())
      EXPECT_NE(std::string::npos, seen.text.find("Cannot write log file to '" + log + "'")) << seen.text;
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

}  // namespace
