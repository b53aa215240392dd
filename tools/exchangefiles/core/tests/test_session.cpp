// The file tool's MML channel session: the answers' classes, the printout
// models, the refusal of channels of other targets before anything reaches
// the exchange, the operations without a channel and the stop of a wait.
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
