// The exchange link against the emulator's I/O-group mode over the real
// cmdcore.dll, telnet.prt and tgtravix.trg: opening, the send operations
// and their results, stops, printouts that nobody asked for, results that
// arrive as printouts and the idle release.
#include "linktest.h"

#include <functional>

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const char* part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Posts the stop request to the frame once the exchange has the command.
struct TStopper {
  HWND frame;
  TMmlEmulator* peer;
};
DWORD WINAPI StopOnceSent(void* parameter) {
  TStopper* stopper = (TStopper*)parameter;
  stopper->peer->WaitFor(
      [&] {
        for (const std::string& line : stopper->peer->Client(1).commands)
          if (line == "SILNP;") return true;
        return false;
      },
      10000);
  PostMessageA(stopper->frame, WM_LINK_STOP, 0, 0);
  return 0;
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(host.frame.m_hWnd != nullptr);
    ASSERT_TRUE(link.Create(&host.frame));
  }
  void TearDown() override {
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
  }
  bool Open() {
    CExchangeLink::ClearTerminalKindChecked();
    channel = IoGroupChannel(port);
    return channel && link.OpenChannel(channel) && link.VerifyConnection();
  }
  TMmlClientLog Client() const { return emulator.Client(1); }
  // The command lines the exchange got; the empty lines of the connect
  // key are not commands.
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    for (const std::string& line : Client().commands)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // Pumps the link's messages until the condition holds or the time is up.
  bool PumpFor(const std::function<bool()>& condition, DWORD ms) {
    DWORD start = GetTickCount();
    while (!condition()) {
      if (GetTickCount() - start > ms) return false;
      link.Wait(100);
    }
    return true;
  }

  TMmlEmulator emulator{IoGroupOptions()};
  int port = 0;
  TFakeHost host;
  TFakeConsole console;
  TFakeResults results;
  CExchangeLink link{host, &console, &results};
  HCHANNEL channel = nullptr;
};

TEST_F(LinkTest, OpensVerifiesAndCloses) {
  ASSERT_TRUE(Open()) << (const char*)link.GetModuleErrorText();
  EXPECT_EQ(channel, link.GetSource());
  EXPECT_STREQ("iogroup", link.GetChannelProperty());
  EXPECT_STREQ("Default", link.GetChannelName());
  EXPECT_EQ(1, link.CloseChannel());
  EXPECT_EQ(nullptr, link.GetSource());
  EXPECT_STREQ("", link.GetChannelProperty());
  EXPECT_EQ("2:No channel", host.status.back());
}

// The exchange answers, but never with a prompt: each of the five
// verifications times out and the channel is let go.
TEST_F(LinkTest, GivesUpAfterFiveVerifications) {
  TMmlEmulatorOptions silent = IoGroupOptions();
  silent.login = true;
  silent.userPrompt = "WELCOME";
  emulator.SetOptions(silent);
  HCHANNEL quiet = IoGroupChannel(port, "quiet");
  ASSERT_TRUE(quiet != nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(0, link.OpenChannel(quiet));
  DWORD took = GetTickCount() - start;
  EXPECT_EQ(nullptr, link.GetSource());
  EXPECT_STRNE("", link.GetModuleErrorText());
  // Five waits of 3000 ms each, not one.
  EXPECT_GE(took, 4u * 3000u) << took;
}

TEST_F(LinkTest, AppendsTheSemicolonOnlyWhenTheCommandHasNone) {
  ASSERT_TRUE(Open());
  struct Case {
    const char* given;
    const char* sent;
  } cases[] = {
      {"CACLP", "CACLP;"},
      {"CACLP;", "CACLP;"},
      {"ILRGP:TRG=ALL", "ILRGP:TRG=ALL;"},
      {"IMHWP;EXSLP", "IMHWP;EXSLP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    size_t before = Commands().size();
    link.SendAndWait(c.given, 0, 0);
    std::vector<std::string> sent = Commands();
    ASSERT_EQ(before + 1, sent.size());
    EXPECT_EQ(c.sent, sent.back());
  }
}

// A send from inside the pump of another send, as a menu command would
// make it, is refused without reaching the exchange.
TEST_F(LinkTest, SecondSendWhileBusyGivesSeven) {
  ASSERT_TRUE(Open());
  int nested = -1;
  console.onText = [&](const char* text) {
    if (nested == -1 && Holds(text, "PROCESSOR LOAD MEASUREMENT PROGRAM")) nested = link.SendAndWait("CACLP", 0, 0);
  };
  EXPECT_EQ(0, link.SendAndWait("PLSMP", 0, 0));
  EXPECT_EQ(7, nested);
  EXPECT_EQ(std::vector<std::string>{"PLSMP;"}, Commands());
  EXPECT_EQ(0, host.busy);
}

// The time-out limits the wait for the first line only.
TEST_F(LinkTest, TimesOutOnlyBeforeTheFirstLine) {
  TMmlEmulatorOptions slow = IoGroupOptions();
  slow.ioGroup.slowVerb = "PLSMP";
  slow.ioGroup.slowMs = 2500;
  emulator.SetOptions(slow);
  emulator.AddRawCommand("SILNP", "", "");
  host.timeout = 1;
  ASSERT_TRUE(Open());
  struct Case {
    const char* command;
    int result;
    const char* reply;  // held by the reply text
  } cases[] = {
      {"PLSMP", 0, "2   AF-1    PASSIVE"},
      {"SILNP", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, link.SendCommandExpectExecuted(c.command, 0, 1));
    EXPECT_TRUE(Holds((const char*)link.GetReplyText(), c.reply)) << (const char*)link.GetReplyText();
  }
  EXPECT_NE(std::string::npos, std::string(link.GetErrorText()).find("did not response"));
}

// Stops the wait of a send that has not come back by the deadline, so
// that a send which never ends fails the test instead of hanging it.
struct TWatchdog {
  HWND frame;
  HANDLE done;
  DWORD ms;
};
DWORD WINAPI StopUnlessDone(void* parameter) {
  TWatchdog* dog = (TWatchdog*)parameter;
  if (WaitForSingleObject(dog->done, dog->ms) == WAIT_TIMEOUT) PostMessageA(dog->frame, WM_LINK_STOP, 0, 0);
  return 0;
}

// A command sent as one that enters the sub-mode ends with its reply as
// well: a printout that ends at the main prompt leaves the wait, whatever
// the exchange lists (a device name with a blank among them).
TEST_F(LinkTest, ASendThatEntersNoSubModeEndsWithItsReply) {
  TMmlEmulatorOptions odd = IoGroupOptions();
  odd.ioGroup.programs[1].device = "AF 2";
  emulator.SetOptions(odd);
  ASSERT_TRUE(Open());
  struct Case {
    const char* command;
    int subMode;
    const char* reply;  // held by the reply text
  } cases[] = {
      {"TRTSP:MP=1", 0, "TRAFFIC RECORDING TIME SCHEDULE"},
      {"PLSMP:MP=ALL", 0, "AF 2"},
      {"IMLIT:SPG=0", 1, ""},
      {"TRTSP:MP=2", 0, "TRAFFIC RECORDING TIME SCHEDULE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TWatchdog dog{host.frame.m_hWnd, CreateEventA(nullptr, TRUE, FALSE, nullptr), (DWORD)host.timeout * 1000 + 30000};
    HANDLE thread = CreateThread(nullptr, 0, StopUnlessDone, &dog, 0, nullptr);
    int result = link.SendCommand(c.command);
    SetEvent(dog.done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(dog.done);
    EXPECT_EQ(0, result) << (const char*)link.GetErrorText();
    EXPECT_TRUE(Holds((const char*)link.GetReplyText(), c.reply)) << (const char*)link.GetReplyText();
    EXPECT_EQ(c.subMode, link.InSubMode());
    EXPECT_EQ(0, host.busy);
  }
  // The sub-mode was left before the last command ("END;" first).
  std::vector<std::string> sent = Commands();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ("END;", sent[sent.size() - 2]);
}

// Stop in the sub-mode: the break, "The operation was canceled.", then
// "END;" and the release.
TEST_F(LinkTest, StopInTheSubModeLeavesItAndReleases) {
  emulator.AddRawCommand("SILNP", "", "");
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommand("IMLIT:SPG=0"));
  ASSERT_EQ(1, link.InSubMode());
  TStopper stopper{host.frame.m_hWnd, &emulator};
  HANDLE thread = CreateThread(nullptr, 0, StopOnceSent, &stopper, 0, nullptr);
  int result = link.SendCommandExpectExecuted("SILNP", 1, 0);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  EXPECT_EQ(5, result);
  EXPECT_STREQ("The operation was canceled.", link.GetErrorText());
  std::vector<std::string> sent = Commands();
  ASSERT_EQ(3u, sent.size());
  EXPECT_EQ("SILNP;", sent[1]);
  EXPECT_EQ("END;", sent[2]);
  EXPECT_TRUE(emulator.WaitFor([&] { return Holds(Client().controlKeys, "\x04"); }, 5000));
  EXPECT_EQ(0, host.busy);
}

TEST_F(LinkTest, NotAcceptedGivesOneWithTheFaultCode) {
  ASSERT_TRUE(Open());
  struct Case {
    const char* command;
    int fault;
  } cases[] = {
      {"TRTSI:MP=9", 12},
      {"TRTSI:MP=2", 13},
      {"INFIP", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(1, link.SendCommandExpectExecuted(c.command, 0, 0));
    EXPECT_EQ(1, link.GetLastResult());
    EXPECT_EQ(c.fault, link.GetFaultCode());
    std::string text = (const char*)link.GetErrorText();
    EXPECT_EQ(0u, text.find("Corvid message:\nNOT ACCEPTED")) << text;
  }
  // A sub-mode of an SPG the group lacks is refused too.
  EXPECT_EQ(1, link.SendCommand("IMLIT:SPG=7"));
  EXPECT_EQ(0u, std::string(link.GetErrorText()).find("Corvid message:\nNOT ACCEPTED"));
}

TEST_F(LinkTest, ExecutedOrAColonCountsAsDone) {
  emulator.AddRawCommand("COLNP", "\r\nTIME: 10.30\r\n");
  emulator.AddRawCommand("PLAIP", "\r\nTIME 1030\r\n");
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommand("INMCT:SPG=1"));
  struct Case {
    const char* command;
    int stay;
    int result;
  } cases[] = {
      {"END;", 1, 0},   // "EXECUTED"
      {"COLNP", 0, 0},  // ":" without "EXECUTED"
      {"PLAIP", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, link.SendCommandExpectExecuted(c.command, c.stay, 0));
    EXPECT_EQ(0, link.GetLastResult());
  }
}

TEST_F(LinkTest, FirstHeaderNamesTheChannelOnce) {
  ASSERT_TRUE(Open());
  EXPECT_STREQ("Default", link.GetChannelName());
  ASSERT_EQ(0, link.SendAndWait("CACLP", 0, 0));
  EXPECT_STREQ("EXCH01", link.GetChannelName());
  EXPECT_EQ(TERMINAL_AT, CExchangeLink::TerminalKind());
  // A later header naming another exchange on an NVT changes neither.
  TMmlEmulatorOptions other = IoGroupOptions(20);
  other.exchange = "OTHER";
  emulator.SetOptions(other);
  ASSERT_EQ(1, emulator.SendSpontaneous("SOME REPORT"));
  ASSERT_TRUE(PumpFor([&] { return Count(console.all, "End of printout") >= 2; }, 10000));
  EXPECT_TRUE(Holds(console.all, "NVT-2 OTHER"));
  EXPECT_STREQ("EXCH01", link.GetChannelName());
  EXPECT_EQ(TERMINAL_AT, CExchangeLink::TerminalKind());
}

TEST_F(LinkTest, DropsAPrintoutNobodyAskedFor) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendAndWait("CACLP", 0, 0));
  CString before = link.GetReplyText();
  ASSERT_EQ(1, emulator.SendSpontaneous("FILE TABLE\nNOBODY ASKED"));
  ASSERT_TRUE(PumpFor([&] { return Count(console.all, "End of printout") >= 2; }, 10000));
  link.Wait(300);
  EXPECT_STREQ(before, link.GetReplyText());
  EXPECT_TRUE(results.cp.empty() && results.sp.empty());
  EXPECT_TRUE(host.errors.empty());
}

// Both results of one printout reach the measurement handler, each from
// its header to its "END".
TEST_F(LinkTest, TwoResultsInOnePrintoutAreTakenTwice) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendAndWait("CACLP", 0, 0));
  ASSERT_EQ(1, emulator.SendSpontaneous("PROCESSOR LOAD MEASUREMENT RESULT\nMP  1\nLOAD 21\nEND\n"
                                        "PROCESSOR LOAD MEASUREMENT RESULT\nMP  2\nLOAD 34"));
  ASSERT_TRUE(PumpFor([&] { return results.cp.size() >= 2; }, 10000)) << console.all;
  link.Wait(300);
  ASSERT_EQ(2u, results.cp.size());
  EXPECT_EQ("PROCESSOR LOAD MEASUREMENT RESULT\nMP  1\nLOAD 21\nEND", results.cp[0]);
  EXPECT_EQ("PROCESSOR LOAD MEASUREMENT RESULT\nMP  2\nLOAD 34\nEND", results.cp[1]);
  EXPECT_EQ(std::string(link.GetWorkingDirectory()) + "\\trtsi.ppm", results.models[0]);
  EXPECT_TRUE(host.errors.empty());
}

// A result the handler cannot read is shown with the reader's text.
TEST_F(LinkTest, AResultThatCannotBeReadIsShown) {
  results.answer = 15;
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendAndWait("CACLP", 0, 0));
  ASSERT_EQ(1, emulator.SendSpontaneous("PROCESSOR LOAD MEASUREMENT RESULT\nMP  1\nGARBLED"));
  ASSERT_TRUE(PumpFor([&] { return !host.errors.empty(); }, 10000));
  EXPECT_STREQ("Could not parse CP load measurement result.", host.errors[0].m_headline);
  EXPECT_STREQ("Syntax error. Printout and description not conform.", host.errors[0].m_description);
}

// The result of an ordered measurement comes after the release.
TEST_F(LinkTest, OrderedResultFollowsTheRelease) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommandExpectExecuted("TRTSI:MP=1", 0, 1));
  EXPECT_TRUE(Holds((const char*)link.GetReplyText(), "ORDERED"));
  EXPECT_TRUE(results.cp.empty());
  EXPECT_EQ(1, link.Release());
  ASSERT_TRUE(PumpFor([&] { return !results.cp.empty(); }, 10000)) << console.all;
  // The piece reads with the model it was handed with.
  EXPECT_EQ(std::string(link.GetWorkingDirectory()) + "\\trtsi.ppm", results.models[0]);
  TNamedReader reader;
  ASSERT_EQ(0, reader.Read(results.cp[0].c_str(), results.models[0].c_str())) << results.cp[0];
  EXPECT_EQ("1", reader.First("mp"));
  EXPECT_EQ("18", reader.First("pload"));
}

// An ordered file print in the sub-mode: "ORDERED", "END;", the release,
// and the file's text read from the printout that follows.
TEST_F(LinkTest, OrderedCommandReadsThePrintoutAfterTheRelease) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommand("INMCT:SPG=0"));
  TKeepingReader reader;
  EXPECT_EQ(0, link.SendOrderedCommandAndRead("IOFAT:FILE=RESCP1", &reader, 1, 0));
  ASSERT_EQ(1u, reader.texts.size());
  EXPECT_TRUE(Holds(reader.texts[0], "TRAFFIC RECORDING IDENTITY\nMP  CONTENTS\n1   CP LOAD")) << reader.texts[0];
  // The module may confirm afterwards; the link's own lines come first.
  std::vector<std::string> sent = Commands();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ("IOFAT:FILE=RESCP1;", sent[1]);
  EXPECT_EQ("END;", sent[2]);
  EXPECT_TRUE(Holds(Client().controlKeys, "\x04"));
}

// The models are looked for in the folder the link was made in: a link
// made in a folder without them finds none (24); a reply whose title names
// no model gives 20 wherever the link was made.
// A result file printed with IOFAT is collected into the reply up to its
// end: "*END" on an AT, "END" twice with only blank lines between on an
// NVT; a file that holds no result ends at its first "END".
TEST(ResultCollection, EndsWhereTheTerminalsResultEnds) {
  const char* result = "PROCESSOR LOAD MEASUREMENT RESULT";
  struct Case {
    const char* name;
    const char* header;  // the channel's first header: the terminal kind
    int iogType;
    std::vector<const char*> lines;
    const char* holds;   // the reply has it
    bool stillCollecting;
  } cases[] = {
      {"AT, no result", "AT-4 EXCH01  TIME 261219 1030  PAGE 1", IOG_RAVIX11,
       {"IOFAT:FILE=RES1;", "FILE LINE", "END"}, "FILE LINE\nEND", false},
      {"AT, two results and *END", "AT-4 EXCH01  TIME 261219 1030  PAGE 1", IOG_RAVIX11,
       {"IOFAT:FILE=RES1;", result, "MP  1", "END", result, "MP  2", "END", "*END"}, "MP  2\nEND\n*END", false},
      {"AT, a result not ended yet", "AT-4 EXCH01  TIME 261219 1030  PAGE 1", IOG_RAVIX11,
       {"IOFAT:FILE=RES1;", result, "MP  1", "END"}, "MP  1\nEND", true},
      {"NVT, two results", "NVT-2 EXCH01  TIME 261219 1030  PAGE 1", IOG_RAVIX20,
       {"IOFAT:FILE=RES1;", result, "MP  1", "END", "", result, "MP  2", "END", " ", "END"}, "MP  2\nEND\n \nEND", false},
      {"NVT, one END", "NVT-2 EXCH01  TIME 261219 1030  PAGE 1", IOG_RAVIX20,
       {"IOFAT:FILE=RES1;", result, "MP  1", "END", ""}, "MP  1\nEND\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeHost host;
    host.iogType = c.iogType;
    CExchangeLink link(host);
    ASSERT_TRUE(link.Create(&host.frame));
    CExchangeLink::ClearTerminalKindChecked();
    SinkCallbackRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.userValue = (DWORD)(UINT_PTR)&link;
    record.line = c.header;
    record.type = MML_LINE_HEADER;
    CExchangeLink::SinkCallback(SWP_RECEIVED, &record);
    record.type = MML_LINE_ORDINARY;
    for (const char* line : c.lines) {
      record.line = line;
      CExchangeLink::SinkCallback(SWP_RECEIVED, &record);
    }
    record.line = "AFTER";
    CExchangeLink::SinkCallback(SWP_RECEIVED, &record);
    std::string reply = (const char*)link.GetReplyText();
    EXPECT_EQ(0u, reply.find("IOFAT:FILE=RES1;\n")) << reply;
    EXPECT_TRUE(Holds(reply, c.holds)) << reply;
    EXPECT_EQ(c.stillCollecting, Holds(reply, "AFTER")) << reply;
  }
}

// Over the emulator: the result file comes into the reader whole, and
// none of its results is taken for one that came on its own.
TEST_F(LinkTest, AResultFileIsReadWhole) {
  emulator.Stop();
  TMmlEmulatorOptions options = IoGroupOptions();
  options.ioGroup.files[0].contents = {"PROCESSOR LOAD MEASUREMENT RESULT", "MP  1", "END",
                                       "PROCESSOR LOAD MEASUREMENT RESULT", "MP  2", "END", "*END"};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommand("INMCT:SPG=0"));
  TKeepingReader reader;
  EXPECT_EQ(0, link.SendOrderedCommandAndRead("IOFAT:FILE=RESCP1", &reader, 1, 0)) << (const char*)link.GetErrorText();
  ASSERT_EQ(1u, reader.texts.size());
  EXPECT_TRUE(Holds(reader.texts[0], "MP  1\nEND\nPROCESSOR LOAD MEASUREMENT RESULT\nMP  2\nEND\n*END")) << reader.texts[0];
  link.Wait(500);
  EXPECT_TRUE(results.cp.empty());
}

TEST_F(LinkTest, ReadingNeedsAModelThatExists) {
  emulator.AddRawCommand("HELOP", "\r\nHELLO\r\n");
  char programs[MAX_PATH];
  GetCurrentDirectoryA(sizeof programs, programs);
  std::string empty = NewTestFolder("lmnomodels");
  ASSERT_TRUE(SetCurrentDirectoryA(empty.c_str()));
  CExchangeLink bare(host);
  SetCurrentDirectoryA(programs);
  ASSERT_TRUE(bare.Create(&host.frame));
  ASSERT_TRUE(OpenIoGroupLink(bare, port, "nomodels"));
  TKeepingReader reader;
  struct Case {
    const char* command;
    int result;
  } cases[] = {
      {"IOAFP", 24},
      {"HELOP", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, bare.SendCommandAndRead(c.command, &reader, 0, 1));
    EXPECT_EQ(c.result, bare.GetLastResult());
  }
  EXPECT_TRUE(reader.texts.empty());
  bare.CloseChannel();
  // With the models where the program is, the same reply is read.
  ASSERT_TRUE(Open());
  EXPECT_EQ(0, link.SendCommandAndRead("IOAFP", &reader, 0, 1));
  EXPECT_EQ(std::string(link.GetWorkingDirectory()) + "\\ioafp.ppm", reader.models.at(0));
}

// The removal of a file is carried out on its second sending: the command,
// "END;", the command again, whose reply is read.
TEST_F(LinkTest, TwiceSentCommandReadsTheSecondReply) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendCommand("INMCT:SPG=0"));
  TKeepingReader reader;
  EXPECT_EQ(0, link.SendCommandTwiceAndRead("INFIR:FILE=RESCP1", &reader, 1, 0));
  ASSERT_EQ(1u, reader.texts.size());
  EXPECT_TRUE(Holds(reader.texts[0], "FILE REMOVING RESULT")) << reader.texts[0];
  std::vector<std::string> sent = Commands();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{"INFIR:FILE=RESCP1;", "END;", "INFIR:FILE=RESCP1;"}),
            std::vector<std::string>(sent.begin() + 1, sent.begin() + 4));
  // A refusal of the first sending is its result; nothing more is sent.
  size_t before = Commands().size();
  EXPECT_EQ(1, link.SendCommandTwiceAndRead("INFIR:FILE=NONE", &reader, 0, 0));
  EXPECT_EQ(before + 1, Commands().size());
  EXPECT_EQ(1u, reader.texts.size());
}

TEST_F(LinkTest, WithoutAChannelEverySendGivesSix) {
  TKeepingReader reader;
  EXPECT_EQ(6, link.SendCommandExpectExecuted("CACLP", 0, 0));
  EXPECT_EQ(6, link.SendCommandAndRead("CACLP", &reader, 0, 0));
  EXPECT_EQ(6, link.SendOrderedCommandAndRead("CACLP", &reader, 0, 0));
  EXPECT_EQ(0, link.Connect());
  EXPECT_EQ(0, link.Release());
  EXPECT_EQ(0, link.ShowChannelProperties());
}

// With the source connected, nothing awaited and no sub-mode, the link
// releases the exchange within the minute.
TEST_F(LinkTest, ReleasesAnIdleConnectionWithinAMinute) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(0, link.SendAndWait("CACLP", 0, 0));
  link.StartIdleRelease();
  EXPECT_TRUE(PumpFor([&] { return Holds(Client().controlKeys, "\x04"); }, 75000));
  link.StopIdleRelease();
}

}  // namespace
