// What the channel's logs ask, answered by the engine without a window:
// the frame's folder and reports through the host, the daily log's folder
// from the program's setting, its title from the view, the write error
// through the transmission and the retry question by whoever can ask.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "apprec.h"
#include "chanlogs.h"
#include "enginebench.h"
#include "enginelogs.h"
#include "propaccess.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"

namespace {

// The clock is handed to the logs as a plain function, which can carry no state, so the time it
// reports is kept in this variable.
SYSTEMTIME TestNow;
void TestClock(SYSTEMTIME* now) { *now = TestNow; }

// Sets up an engine for channel 3 with a recording window side and frame, so each answer of the
// log host can be traced to the part it came from. The property lists are globals owned by the
// fixture for the length of a test.
class EngineLogHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("englogs");
    ASSERT_FALSE(folder.empty());
    DesktopList = new TPropList("DSK", 0x720);
    SystemList = new TPropList("SYS", 0x720);
    bench.view.channelName = "MSC1";
  }
  // The logs are closed before the folder is removed, since Windows can refuse to delete a file
  // that is still open. The global lists are set to null after deletion so that no later test
  // finds a dangling pointer.
  void TearDown() override {
    bench.logs.Close(TChannelLogs::All);
    delete DesktopList;
    delete SystemList;
    DesktopList = SystemList = nullptr;
    TFullDisk::RemoveTree(folder);
  }

  std::string folder;
  TEngineBench bench{3, "C:\\frame logs", TEngineBench::StandInTransmit};
  TEngineLogHost& host = bench.logHost;
};

TEST_F(EngineLogHostTest, FoldersComeFromTheFrameAndTheDailyLogSetting) {
  EXPECT_EQ("C:\\frame logs", host.FrameLogFolder());
  EXPECT_EQ("C:\\frame logs", bench.logs.Folder()) << "while the channel names none";
  EXPECT_EQ("", host.DailyLogFolder()) << "no setting: the current folder";
  ASSERT_TRUE(SetDirSetting(folder.c_str(), 3));
  EXPECT_EQ(folder, host.DailyLogFolder());
  EXPECT_EQ("MSC1", host.DailyLogTitle());
  // Today's log is made there under the channel's title.
  bench.logs.SetClock(TestClock);
  TestNow = {};
  // The date and the channel make up the expected name: 2026, 12 and 16 give 20261216, then #3 for
  // the channel number and MSC1 for the title. The hour does not appear in it.
  TestNow.wYear = 2026, TestNow.wMonth = 12, TestNow.wDay = 16, TestNow.wHour = 8;
  ASSERT_EQ(1, bench.logs.OpenToday());
  EXPECT_EQ(folder + "\\20261216#3_MSC1.log", bench.logs.DailyName());
  bench.view.channelName.clear();
  EXPECT_EQ("", host.DailyLogTitle());
}

// A write error is raised in the transmission, while a numbered report goes to the frame with its
// file name.
TEST_F(EngineLogHostTest, ErrorsGoToTheTransmissionAndTheFrame) {
  host.OutputLogFailed();
  EXPECT_EQ(std::vector<std::string>({"Log file write error"}), bench.transmit.errors);
  host.ReportLogError(51, "C:\\full\\out.log");
  ASSERT_EQ(1u, bench.host.reported.size());
  EXPECT_EQ(std::make_pair(51, std::string("C:\\full\\out.log")), bench.host.reported[0]);
  host.OutputLogRetried();
  EXPECT_EQ(1u, bench.transmit.errors.size()) << "a retry that went through raises nothing";
}

TEST_F(EngineLogHostTest, TheRetryQuestionGoesToWhoeverCanAsk) {
  // The answers are used up in order: the direct call gets 4, and the question asked through the
  // logs gets 8.
  bench.view.answers = {4, 8};
  EXPECT_EQ(4, host.AskOutputLogRetry("A:\\out.log"));
  EXPECT_EQ(8, bench.logs.AskWriteError()) << "the logs' own question, one at a time";
  EXPECT_EQ(std::vector<std::string>({"A:\\out.log", bench.logs.OutputName()}), bench.view.retryNames);
  TEngineLogHost nobody(bench.engine, nullptr);
  EXPECT_EQ(2, nobody.AskOutputLogRetry("A:\\out.log")) << "nobody to ask gives up";
}

// Only the channel state is given, with no view, host or transmission. Texts come back empty, the
// retry question gives 2, and the report must not end up in the fixture's own host.
TEST_F(EngineLogHostTest, WithoutPartsEveryAnswerIsNeutral) {
  TChannelState state;
  TEngineParts parts;
  parts.state = &state;
  TChannelEngine bare{parts};
  TEngineLogHost alone(bare, nullptr);
  EXPECT_EQ("", alone.FrameLogFolder());
  EXPECT_EQ("", alone.DailyLogTitle());
  alone.ReportLogError(51, "x");
  EXPECT_TRUE(bench.host.reported.empty());
  EXPECT_EQ(2, alone.AskOutputLogRetry("x"));
}

}  // namespace
