// The file tool's MML channel session on real channels to the exchange
// emulator's I/O group: the open and its refusals, the answers' classes,
// the sub-mode, the printout models, the stop of a wait and the root name.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "xdmmlsession.h"

namespace {

TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options;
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

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    frame.CreateEx(0, nullptr, "session test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
    ASSERT_TRUE(session.Create(&frame));
  }
  void TearDown() override {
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
    if (c.code) EXPECT_STREQ(c.answer, result.CStr());
  }
}

TEST(SessionModels, FirstHeaderOfTheTablePicksTheModel) {
  CString path;
  EXPECT_EQ(0, FindPrintoutModel("EXCH01\nFMS FILE DATA\nFILE TABLE\n", "C:\\xd\\", path).Code());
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
  EXPECT_EQ(4, session.ExecuteAndCheckExecuted("INFIP;", false).Code());
  EXPECT_EQ(4, session.Connect().Code());
}

}  // namespace
