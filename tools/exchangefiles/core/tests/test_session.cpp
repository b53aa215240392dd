// The file tool's MML channel session on real channels to the exchange
// emulator's I/O group: the open and its refusals, the answers' classes,
// the sub-mode, the printout models, the stop of a wait and the root name.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <commctrl.h>
#include <ctype.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "ncsheet_run.h"
#include "printrec.h"
#include "xdpages.h"
#include "xdftppeer.h"
#include "xdmmlsession.h"

namespace {

TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options;
  // The volume table stops after its first line for a minute: the time to
  // lose the connection in the middle of an answer.
  options.ioGroup.slowVerb = "INVOP";
  options.ioGroup.slowMs = 60000;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  options.ioGroup.ravix = 11;
  TMmlIoFile file;
  file.name = "RESCP1";
  file.contents = {"LINE ONE"};
  options.ioGroup.files = {file};
  return options;
}

// A channel to the emulator whose usage record names the target type.
NCHANNEL Channel(int port, int32_t target) {
  static std::string folder = NewTestFolder("xdsession");
  NCHANNEL channel = SelectMmlChannel(folder, "EXCH1", port);
  if (!channel) return nullptr;
  unsigned char usage[28];
  memset(usage, 0, sizeof usage);
  memcpy(usage + 12, &target, sizeof target);
  NCSetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
  return channel;
}

// Posts the stop request once, from the test's own message loop: a wait
// that would hang ends cancelled.
struct TStopper {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (target) target->PostMessage(WM_XD_STOP);
  }
  static CMMLChannelSession* target;
};
CMMLChannelSession* TStopper::target;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    frame.CreateEx(0, nullptr, "session test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
    ASSERT_TRUE(session.Create(&frame));
    TStopper::target = &session;
    watchdog = SetTimer(nullptr, 0, 30000, TStopper::Tick);
  }
  void TearDown() override {
    KillTimer(nullptr, watchdog);
    TStopper::target = nullptr;
    session.CloseChannel();
    emulator.Stop();
    frame.DestroyWindow();
  }
  bool Open() {
    NCHANNEL channel = Channel(port, 1);
    if (!channel) return false;
    COpResult opened = session.OpenChannel(channel);
    if (!opened.Succeeded()) ADD_FAILURE() << opened.Code() << " " << opened.CStr();
    return opened.Succeeded();
  }

  TMmlEmulator emulator{IoGroup()};
  int port = 0;
  CWnd frame;
  CMMLChannelSession session;
  UINT_PTR watchdog = 0;
};

TEST(SessionAnswers, ClassesFollowTheirOrder) {
  struct {
    const char* answer;
    int code;
  } cases[] = {
      {"ORDERED\n", 0},
      {"ORDERED\nNOT EXECUTED\n", 0},
      {"NOT ACCEPTED\nFAULT CODE 4\n", 9},
      {"NOT EXECUTED\n", 11},
      {"FAULT CODE 7\n", 11},
      {"EXECUTED\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    COpResult result = CheckResponse(c.answer);
    EXPECT_EQ(c.code, result.Code()) << c.answer;
    if (c.code) { EXPECT_STREQ(c.answer, result.CStr()); }
  }
}

TEST(SessionModels, FirstHeaderOfTheTablePicksTheModel) {
  CString path;
  EXPECT_EQ(0, FindPrintoutModel("EXCH01\nFMS FILE DATA\nFILE TABLE\n", "C:\\xd\\", path).Code());
  EXPECT_STREQ("C:\\xd\\file_table.ppm", path);
  path = "";
  EXPECT_EQ(0, FindPrintoutModel("EXCH01\nFILE TABLE\nFMS FILE DATA\n", "C:\\xd\\", path).Code());
  EXPECT_STREQ("C:\\xd\\file_table.ppm", path);
  COpResult none = FindPrintoutModel("SOMETHING ELSE\n", "C:\\xd\\", path);
  EXPECT_EQ(7, none.Code());
  EXPECT_STREQ("The PPM file needed to parse this operation could no be found.", none.CStr());
}

TEST_F(SessionTest, OnlyRavixTargetsAreTaken) {
  for (int32_t target : {0, 2, 7}) {
    NCHANNEL channel = Channel(port, target);
    ASSERT_TRUE(channel != nullptr);
    COpResult refused = session.OpenChannel(channel);
    EXPECT_EQ(16, refused.Code()) << target;
    EXPECT_STREQ("The selected target type is not supported by this tool.", refused.CStr());
    EXPECT_TRUE(session.GetChannel() == nullptr);
  }
  EXPECT_EQ(0, emulator.ClientCount());
  EXPECT_EQ(0, session.OpenChannel(Channel(port, 5)).Code()) << "Ravix 20";
}

TEST_F(SessionTest, OpensVerifiesAndCloses) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(session.GetChannel() != nullptr);
  EXPECT_STREQ("EXCH1", session.GetChannelName());
  EXPECT_FALSE(session.IsBusy());
  EXPECT_FALSE(session.IsFileCopyActive());
  EXPECT_STREQ("RAVIX", session.GetRootName());
  EXPECT_EQ(0, session.CloseChannel().Code());
  EXPECT_TRUE(session.GetChannel() == nullptr);
  EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).connected; }, 10000));
}

TEST_F(SessionTest, ExchangeThatIsNotThereFailsTheOpenAndUndoesIt) {
  NCHANNEL channel = Channel(port, 1);
  ASSERT_TRUE(channel != nullptr);
  emulator.Stop();
  COpResult failed = session.OpenChannel(channel);
  EXPECT_EQ(2, failed.Code()) << failed.CStr();
  EXPECT_TRUE(session.GetChannel() == nullptr);
  EXPECT_FALSE(session.IsBusy());
  // Nothing of the failed open is left: the next open works.
  ASSERT_NE(0, port = emulator.Start());
  EXPECT_TRUE(Open());
}

// The end of the login reported before the open reaches its wait: the wait
// does not wait for it again (with no time at all to wait, the open could
// only succeed on the report already taken).
TEST_F(SessionTest, LoginEndReportedBeforeTheWaitDoesNotBlock) {
  NCHANNEL channel = Channel(port, 1);
  ASSERT_TRUE(channel != nullptr);
  DWORD kept = CMMLChannelSession::s_loginWaitMs;
  CMMLChannelSession::s_loginWaitMs = 0;
  session.PostMessage(WM_XD_CHANNEL, SWP_LOGINSTOPPED, 0);
  COpResult opened = session.OpenChannel(channel);
  CMMLChannelSession::s_loginWaitMs = kept;
  EXPECT_EQ(0, opened.Code()) << opened.CStr();
}

// Ends the emulator's connections from the test's message loop.
struct TDropper {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (target) target->Stop();
  }
  static TMmlEmulator* target;
};
TMmlEmulator* TDropper::target;

// The exchange goes while an answer is awaited: the operation ends with the
// lost connection, not after the watchdog's stop (-1).
TEST_F(SessionTest, ConnectionLostDuringAnOperationEndsIt) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  ASSERT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code());
  KqString answer;
  TDropper::target = &emulator;
  SetTimer(nullptr, 0, 2000, TDropper::Tick);
  // The volume table's first line comes at once, the rest never.
  COpResult lost = session.Execute("INVOP;", true, answer);
  TDropper::target = nullptr;
  session.EndOperation();
  EXPECT_EQ(2, lost.Code()) << lost.CStr();
  EXPECT_STREQ("MML error:\nConnection to exchange lost.", lost.CStr());
}

TEST_F(SessionTest, SecondOpenIsRefusedAndTheFirstStays) {
  ASSERT_TRUE(Open());
  NCHANNEL first = session.GetChannel();
  NCHANNEL second = Channel(port, 1);
  ASSERT_TRUE(second != nullptr);
  COpResult refused = session.OpenChannel(second);
  EXPECT_EQ(2, refused.Code());
  EXPECT_STREQ("A channel is already open. Please close and then try again.", refused.CStr());
  EXPECT_EQ(first, session.GetChannel());
  ASSERT_TRUE(session.BeginOperation());
  EXPECT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code()) << "the first channel still works";
  session.EndOperation();
}

TEST_F(SessionTest, FileCopyRecordOfAnotherSizeLeavesFileCopyOff) {
  NCHANNEL channel = Channel(port, 1);
  ASSERT_TRUE(channel != nullptr);
  unsigned char record[400];
  memset(record, 0, sizeof record);
  record[0] = 1;
  strcpy((char*)record + 301, "io1");
  const GUID fileCopy = {0x4B3B470B, 0x5D4A, 0x11D2, {0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};
  NCSetProp(channel, &fileCopy, 0, record, sizeof record);
  ASSERT_EQ(0, session.OpenChannel(channel).Code());
  EXPECT_FALSE(session.IsFileCopyActive());
  EXPECT_EQ(0, session.m_fileCopy[0]);
  EXPECT_STREQ("RAVIX", session.GetRootName());
}

TEST_F(SessionTest, NotAcceptedWithAFaultCodeGivesNine) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  KqString answer;
  // A file verb outside the sub-mode is refused with fault code 4.
  COpResult result = session.Execute("INFIP;", false, answer);
  session.EndOperation();
  EXPECT_EQ(9, result.Code());
  EXPECT_NE(nullptr, strstr(result.CStr(), "NOT ACCEPTED"));
  EXPECT_NE(nullptr, strstr(result.CStr(), "FAULT CODE"));
}

TEST_F(SessionTest, SubmodeCommandReadsThePrintout) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  KqString answer;
  EXPECT_EQ(8, session.Execute("INFIP;", true, answer).Code());
  ASSERT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code());
  EXPECT_TRUE(session.InSubmode());
  COpResult result = session.Execute("INFIP;", true, answer);
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_NE(nullptr, strstr(answer.Text() ? answer.Text() : "", "RESCP1"));
  EXPECT_EQ(0, session.LeaveSubmode().Code());
  EXPECT_FALSE(session.InSubmode());
  session.EndOperation();
}

TEST_F(SessionTest, StopEndsAWaitCancelled) {
  ASSERT_TRUE(session.BeginOperation());
  EXPECT_FALSE(session.BeginOperation());
  session.PostMessage(WM_XD_STOP);
  // Nothing else ends this wait.
  EXPECT_EQ(-1, session.WaitFor(WM_USER + 20, 0));
  session.EndOperation();
  ASSERT_TRUE(session.BeginOperation());
  // The break request is still queued: the next wait takes it.
  EXPECT_EQ(-1, session.Delay(10));
  EXPECT_EQ(0, session.Delay(10));
  session.EndOperation();
}

TEST_F(SessionTest, OperationsNeedAnOpenChannel) {
  KqString answer;
  EXPECT_EQ(4, session.Execute("INFIP;", false, answer).Code());
  EXPECT_EQ(4, session.SendExpectExecuted("INFIP;", false).Code());
  EXPECT_EQ(4, session.Connect().Code());
}

// An INFIT copy is "ORDERED"; its result follows the release, and the
// session comes back to the main mode through the SPG's sub-mode.
TEST_F(SessionTest, SpontaneousResultFollowsTheRelease) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  ASSERT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code());
  KqString result;
  COpResult copied = session.SendAwaitResult("INFIT:FILE1=RESCP1,FILE2=RESCP2;", 1, true, result);
  EXPECT_EQ(0, copied.Code()) << copied.CStr();
  const char* text = result.Text() ? result.Text() : "";
  EXPECT_EQ(0, strncmp(text, "FILE COPY INTERNAL", 18)) << text;
  EXPECT_NE(nullptr, strstr(text, "RESCP2")) << text;
  EXPECT_FALSE(session.InSubmode());
  // The same copy again: the exchange says the file is there.
  ASSERT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code());
  COpResult again = session.SendAwaitResult("INFIT:FILE1=RESCP1,FILE2=RESCP2;", 1, true);
  EXPECT_EQ(11, again.Code()) << again.CStr();
  session.EndOperation();
}

// An exchange that asks again for a command sent twice does not take it:
// no result follows, and the operation ends not executed.
TEST_F(SessionTest, CommandAskedForAgainAfterItsSecondSendingFails) {
  emulator.AddRawCommand("INFXR", "\r\nREPEAT COMMAND TO REMOVE RESCP1\r\n");
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  KqString result;
  COpResult refused = session.SendAwaitResult("INFXR:FILE=RESCP1;", 0, false, result);
  EXPECT_EQ(11, refused.Code()) << refused.CStr();
  EXPECT_NE(nullptr, strstr(refused.CStr(), "REPEAT COMMAND")) << refused.CStr();
  size_t sent = 0;
  for (const std::string& line : emulator.Client(1).commands) sent += line == "INFXR:FILE=RESCP1;";
  EXPECT_EQ(2u, sent);
  session.EndOperation();
}

// A decoder that keeps what it was given.
struct TRecordingDecoder : CPrintoutDecoder {
  COpResult Decode(const KqString& printout, const KqString& model) override {
    this->model = model.Text() ? model.Text() : "";
    this->printout = printout.Text() ? printout.Text() : "";
    ++calls;
    return COpResult(kOpOk);
  }
  int calls = 0;
  std::string model, printout;
};

TEST_F(SessionTest, ParseHandsTheAnswerAndItsModelToTheDecoder) {
  session.SetModelFolder("C:\\models\\");
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  ASSERT_EQ(0, session.EnterSubmode("IMLIT:SPG=0;").Code());
  TRecordingDecoder decoder;
  EXPECT_EQ(0, session.SendAndDecode("INFIP;", decoder, true).Code());
  EXPECT_EQ("C:\\models\\file_table.ppm", decoder.model);
  EXPECT_NE(std::string::npos, decoder.printout.find("RESCP1"));
  // A spontaneous result with no model of its own gives 7.
  TRecordingDecoder unused;
  COpResult none = session.SendAwaitAndDecode("INFIT:FILE1=RESCP1,FILE2=RESCP3;", 1, unused, true);
  EXPECT_EQ(7, none.Code()) << none.CStr();
  EXPECT_TRUE(unused.model.empty());
  // The manual transfer's result has its model.
  TRecordingDecoder transfer;
  COpResult sent = session.SendAwaitAndDecode("INFTI:FILE=RESCP1,DEST=PCX;", 8, transfer, false);
  EXPECT_EQ(0, sent.Code()) << sent.CStr();
  EXPECT_EQ("C:\\models\\fpumft.ppm", transfer.model);
  EXPECT_EQ(0u, transfer.printout.find("MANUAL FILE TRANSFER")) << transfer.printout;
  session.EndOperation();
}

// Only an answer that says it was executed is a success; "NOT EXECUTED"
// is a refusal although it holds the word.
TEST_F(SessionTest, ExpectExecutedTakesOnlyAnExecution) {
  struct {
    const char* verb;
    const char* answer;
    int code;
    const char* shown;  // in the failure's text
  } cases[] = {
      {"XXEXI", "\r\nEXECUTED\r\n", 0, ""},
      {"XXNEI", "\r\nNOT EXECUTED\r\nFILE PROTECTED\r\n", 11, "NOT EXECUTED\nFILE PROTECTED"},
      {"XXNAI", "\r\nNOT ACCEPTED\r\nFAULT CODE 10\r\n", 11, "FAULT CODE 10"},
      {"XXDOI", "\r\nDONE\r\n", 11, "DONE"},
  };
  for (const auto& c : cases) emulator.AddRawCommand(c.verb, c.answer);
  ASSERT_TRUE(Open());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    ASSERT_TRUE(session.BeginOperation());
    COpResult result = session.SendExpectExecuted((std::string(c.verb) + ";").c_str(), false);
    session.EndOperation();
    EXPECT_EQ(c.code, result.Code()) << result.CStr();
    EXPECT_NE(nullptr, strstr(result.CStr(), c.shown)) << result.CStr();
  }
}

// Posts message 1036 to the session window once, half a second on.
struct TLateStop {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    ::PostMessageA(window, 1036, 0, 0);
  }
  static HWND window;
};
HWND TLateStop::window;

// The ways an answer fails before any decoder: a printout of no known
// header (7, the decoder not called), an exchange that stays silent (5)
// and the stop message 1036 while waiting ("Canceled").
TEST_F(SessionTest, AnswersThatReachNoDecoder) {
  emulator.AddRawCommand("XXOTP", "\r\nEXCH01  261226  0500\r\nOTHER PRINTOUT\r\nA  B\r\n\r\nEND\r\n");
  emulator.AddRawCommand("XXSIP", "", "");
  ASSERT_TRUE(Open());
  DWORD kept = CMMLChannelSession::s_replyWaitMs;
  struct {
    const char* command;
    DWORD waitMs;
    bool stop;
    int code;
    const char* text;
  } cases[] = {
      {"XXOTP;", 30000, false, 7, "The PPM file needed to parse this operation could no be found."},
      {"XXSIP;", 300, false, 5, "Timed out."},
      {"XXSIP;", 60000, true, -1, "Canceled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CMMLChannelSession::s_replyWaitMs = c.waitMs;
    ASSERT_TRUE(session.BeginOperation());
    // The stop comes while the answer is awaited.
    TLateStop::window = session.m_hWnd;
    if (c.stop) SetTimer(nullptr, 0, 500, TLateStop::Tick);
    TRecordingDecoder decoder;
    COpResult result = session.SendAndDecode(c.command, decoder, false);
    session.EndOperation();
    EXPECT_EQ(c.code, result.Code());
    EXPECT_STREQ(c.text, result.CStr());
    EXPECT_EQ(0, decoder.calls);
  }
  CMMLChannelSession::s_replyWaitMs = kept;
}

TEST_F(SessionTest, StopWhileAwaitingASpontaneousResultSendsTheBreak) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(session.BeginOperation());
  // Nothing the exchange orders: no result ever comes.
  KillTimer(nullptr, watchdog);
  SetTimer(nullptr, 0, 3000, TStopper::Tick);
  KqString result;
  const std::string kBreak = "\xff\xf3";
  EXPECT_EQ(std::string::npos, emulator.Client(1).telnet.find(kBreak));
  COpResult stopped = session.SendAwaitResult("CACLP;", 1, false, result);
  EXPECT_LT(stopped.Code(), 0) << stopped.CStr();
  EXPECT_STREQ("Canceled", stopped.CStr());
  // The break is sent by the delay at the operation's end.
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).telnet.find(kBreak) != std::string::npos; }, 10000));
  session.EndOperation();
}

TEST_F(SessionTest, SendLineAndTheChannelsIdentity) {
  char identity[256];
  EXPECT_EQ(4, session.GetChannelIdentity(identity).Code());
  EXPECT_EQ(4, session.SendLine("EXIDP;").Code());
  EXPECT_EQ(4, session.ShowChannelProperties().Code());
  ASSERT_TRUE(Open());
  EXPECT_EQ(0, session.GetChannelIdentity(identity).Code());
  EXPECT_EQ(0, session.SendLine("CACLP;").Code());
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).commands.size() > 0 &&
                                            emulator.Client(1).commands.back() == "CACLP;"; }, 10000));
}

// The channel's sheet from the session: OK takes the new delay at once,
// Cancel gives -1.
TEST_F(SessionTest, PropertiesAppliedAreTakenAtOnce) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(500, session.GetDelay());
  auto show = [&](NCHANNEL, HWND, unsigned, const char*) { return (int)session.ShowChannelProperties().Code(); };
  int applied = ncsheet::Run(show, nullptr, 0, nullptr, [](HWND sheet) {
    ASSERT_TRUE(ncsheet::Choose(sheet, "Xferdesk"));
    SetDlgItemTextA(ncsheet::CurrentPage(sheet), IDC_XD_DELAY, "20");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ(0, applied);
  EXPECT_EQ(20, session.GetDelay());
  int cancelled = ncsheet::Run(show, nullptr, 0, nullptr, [](HWND sheet) { ncsheet::Press(sheet, ncsheet::CANCEL); });
  EXPECT_EQ(-1, cancelled);
  EXPECT_EQ(20, session.GetDelay());
}

// Every session registers the pages; the sheet still has them once.
TEST_F(SessionTest, TheSheetHasTheToolsPagesOnceWhateverTheSessions) {
  CMMLChannelSession second;
  ASSERT_TRUE(second.Create(&frame));
  NCHANNEL channel = Channel(port, 1);
  std::vector<std::string> entries;
  ncsheet::Run(NCShowProperties, channel, 0, nullptr, [&](HWND sheet) { entries = ncsheet::Entries(sheet); });
  int pages = 0;
  for (const std::string& entry : entries) pages += entry == "Xferdesk";
  EXPECT_EQ(1, pages);
  NCDeselectChannel(channel);
  second.Destroy();
}

// ------------------------------------------------------------ file copy

class SessionFtpTest : public SessionTest {
 protected:
  void SetUp() override {
    if (!peer.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    SessionTest::SetUp();
    ravix = peer.NewRavix();
    local = NewTestFolder("xdcopy");
  }
  NCHANNEL CopyChannel(const std::string& pass) {
    NCHANNEL channel = Channel(port, 1);
    unsigned char record[401];
    record[0] = 1;
    peer.Settings(record + 1, ravix, pass);
    const GUID fileCopy = {0x4B3B470B, 0x5D4A, 0x11D2, {0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};
    NCSetProp(channel, &fileCopy, 0, record, sizeof record);
    return channel;
  }
  std::string Sub() { return session.GetWorkingDlg().GetLine(CWorkingDlg::kSub).GetString(); }
  int Upper() {
    return (int)SendDlgItemMessageA(session.GetWorkingDlg().m_hWnd, CWorkingDlg::kProgress, PBM_GETRANGE, FALSE, 0);
  }
  TFtpPeer peer;
  std::string ravix, local;
};

TEST_F(SessionFtpTest, UploadAndDownloadThroughTheSession) {
  COpResult opened = session.OpenChannel(CopyChannel(peer.password));
  ASSERT_EQ(0, opened.Code()) << opened.CStr();
  EXPECT_TRUE(session.IsFileCopyActive());
  std::string upper = ravix;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  EXPECT_STREQ(("RAVIX-" + upper).c_str(), session.GetRootName());
  std::string bytes = Payload(300000);
  WriteBytes(local + "\\up.bin", bytes);
  ASSERT_TRUE(session.BeginOperation());
  COpResult up = session.Upload((local + "\\up.bin").c_str(), "FILE9", nullptr);
  EXPECT_EQ(0, up.Code()) << up.CStr();
  EXPECT_EQ(bytes, ReadFileBytes(peer.served + "\\" + ravix + "\\FILE9"));
  // Progress 1 and 2 were shown, 3 ended the wait.
  EXPECT_EQ("Transferring...", Sub());
  EXPECT_EQ(500, Upper());
  EXPECT_FALSE(session.IsTransferRunning());
  COpResult down = session.Download((local + "\\down.bin").c_str(), "FILE9", nullptr);
  EXPECT_EQ(0, down.Code()) << down.CStr();
  EXPECT_EQ(bytes, ReadFileBytes(local + "\\down.bin"));
  // A failure of the server comes back as the copy's result.
  COpResult missing = session.Download((local + "\\none.bin").c_str(), "NOFILE", nullptr);
  EXPECT_EQ(1, missing.Code());
  EXPECT_EQ(0, strncmp(missing.CStr(), "X25 Mediator message: \n", 23)) << missing.CStr();
  session.EndOperation();
  session.CloseChannel();
  EXPECT_FALSE(session.IsFileCopyActive());
  EXPECT_EQ(4, session.Upload((local + "\\up.bin").c_str(), "FILE9", nullptr).Code());
}

TEST_F(SessionFtpTest, WrongPasswordFailsTheOpenWithTheLibrarysText) {
  COpResult failed = session.OpenChannel(CopyChannel("wrong"));
  EXPECT_EQ(1, failed.Code());
  EXPECT_EQ(0, strncmp(failed.CStr(), "Internet session error:\n", 24)) << failed.CStr();
  EXPECT_EQ(nullptr, strstr(failed.CStr(), "wrong"));
  EXPECT_TRUE(session.GetChannel() == nullptr);
  EXPECT_FALSE(session.IsFileCopyActive());
  EXPECT_FALSE(session.IsBusy());
  EXPECT_EQ(0, emulator.ClientCount()) << "no channel was opened";
}

TEST_F(SessionFtpTest, WithoutFileCopyThereIsNoCopy) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(14, session.Upload("C:\\x", "X", nullptr).Code());
}

// The Stop button during a transfer: it cannot interrupt it, says so, and
// the copy, whole, ends cancelled.
struct TTransferStopper {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!target) return;
    CWorkingDlg& working = target->GetWorkingDlg();
    if (!clicked && target->IsTransferRunning()) {
      clicked = true;
      SendMessageA(working.m_hWnd, WM_COMMAND, MAKEWPARAM(CWorkingDlg::kStop, BN_CLICKED), 0);
    }
    std::string status = working.GetLine(CWorkingDlg::kStatus).GetString();
    if (!status.empty()) shown = status;
  }
  static CMMLChannelSession* target;
  static bool clicked;
  static std::string shown;
};
CMMLChannelSession* TTransferStopper::target;
bool TTransferStopper::clicked;
std::string TTransferStopper::shown;

TEST_F(SessionFtpTest, StopDuringATransferEndsItCancelled) {
  ASSERT_EQ(0, session.OpenChannel(CopyChannel(peer.password)).Code());
  std::string bytes = Payload(40 * 1000 * 1000);
  WriteBytes(local + "\\big.bin", bytes);
  TTransferStopper::target = &session;
  UINT_PTR timer = SetTimer(nullptr, 0, 5, TTransferStopper::Tick);
  ASSERT_TRUE(session.BeginOperation());
  COpResult up = session.Upload((local + "\\big.bin").c_str(), "BIG", nullptr);
  session.EndOperation();
  KillTimer(nullptr, timer);
  TTransferStopper::target = nullptr;
  EXPECT_TRUE(TTransferStopper::clicked);
  EXPECT_LT(up.Code(), 0) << up.CStr();
  EXPECT_EQ("Unable to interrupt ongoing file copy.", TTransferStopper::shown);
  EXPECT_EQ(bytes.size(), ReadFileBytes(peer.served + "\\" + ravix + "\\BIG").size()) << "the copy ran to its end";
}

}  // namespace
