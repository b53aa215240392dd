// The main window's activation logic over a recording link and view: the
// reports' lamps and texts, the questions before a deactivation and a
// reset, the commands and table entries written, and the link's loss.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "activation.h"
#include "pxtest_dir.h"
#include "recview.h"

namespace {

class ActivationTest : public ::testing::Test {
 protected:
  // The link and the view are declared before act_ because its constructor takes them; the new
  // folder holds no boot server to start.
  ActivationTest() : folder_(NewTestFolder("activation")), act_(link_, view_, folder_, 0) {}
  std::string folder_;
  TRecordingLink link_;
  TRecordingView view_;
  TActivation act_;
};

TEST_F(ActivationTest, NodeReportsSetTheLamps) {
  struct {
    int32_t value;
    // 17 is 1 * 16 + 1 and turns lamp A green, 34 is 2 * 16 + 2 and turns lamp B green. The third
    // value carries two nodes, 17 in the low byte and 18 in the next, so both lamps are green.
    TLamp a, b;
  } cases[] = {{17, kLampGreen, kLampYellow}, {34, kLampYellow, kLampGreen}, {17 + 18 * 256, kLampGreen, kLampGreen}};
  for (auto& c : cases) {
    act_.OnReport(10, c.value);
    EXPECT_EQ(c.a, view_.a) << c.value;
    EXPECT_EQ(c.b, view_.b) << c.value;
  }
  // Both lamps are still green from the last case, so yellow proves that this report changed them.
  act_.OnReport(11, 0);
  EXPECT_EQ(kLampYellow, view_.a);
  EXPECT_EQ(kLampYellow, view_.b);
  act_.OnReport(7, 0);
  EXPECT_EQ(kLampRed, view_.a);
  act_.OnReport(8, 0);
  EXPECT_EQ(kLampYellow, view_.b);
  // The shift binds first: the report number 6 is in the low word and its detail 1 in the high
  // word.
  act_.OnReport(6 | 1 << 16, 0);
  EXPECT_EQ("Mounted from SP", view_.volume);
  EXPECT_TRUE(act_.volumeOpened);
}

TEST_F(ActivationTest, AnActivationWritesTheEntryAndADeactivationOfAnOpenedVolumeAsksFirst) {
  link_.attached = true;
  ASSERT_TRUE(act_.Activate("C:\\odi\\boot.odi", 'B', 1));
  EXPECT_EQ((std::vector<std::string>{"activation C:\\odi\\boot.odi B 1", "signal 2"}), link_.calls);
  EXPECT_EQ("boot.odi", act_.activeName);
  EXPECT_EQ('B', act_.activeNode);
  EXPECT_EQ(-1, act_.serverStarted);  // attached: not started again

  // Report 5 with detail 2 marks the volume as opened from the SP, which is why the deactivation
  // below has to ask.
  act_.OnReport(5 | 2 << 16, 0);
  EXPECT_EQ("Loading boot start", view_.volume);
  act_.DeactivateSelected("other.odi");
  EXPECT_EQ("error You have to select the active OD image before you can deactivate it.", view_.shown.back());
  // The view takes one answer per question from this queue; No must leave the activation in place.
  view_.answers = {false};
  act_.DeactivateSelected("boot.odi");
  EXPECT_EQ("ask The volume is opened from the SP. Do you want to deactivate ?", view_.shown.back());
  EXPECT_TRUE(act_.activated);
  view_.answers = {true};
  link_.calls.clear();
  act_.DeactivateSelected("boot.odi");
  EXPECT_FALSE(act_.activated);
  EXPECT_EQ('-', act_.activeNode);
  // The cleared entry has an empty path, hence the two spaces, then node '-' and SPG 0. It is
  // written before the signal.
  EXPECT_EQ((std::vector<std::string>{"activation  - 0", "signal 3"}), link_.calls);
}

TEST_F(ActivationTest, DisabledCommunicationAndAMissingBootServerActivateNothing) {
  act_.commDisabled = true;
  EXPECT_FALSE(act_.Activate("C:\\odi\\a.odi", 'A', 0));
  EXPECT_EQ("info Communication is disabled!", view_.shown.back());
  // No call at all: the disabled flag stops the activation before the table or the client is
  // touched.
  EXPECT_TRUE(link_.calls.empty());
  act_.commDisabled = false;
  // No LANSERVE.EXE in the program's folder: the start fails, no client attaches.
  EXPECT_FALSE(act_.Activate("C:\\odi\\a.odi", 'A', 0));
  EXPECT_LE(act_.serverStarted, 32);
  // -1 means that no start was tried and would pass the check above, so both checks together prove
  // a start that was tried and failed.
  EXPECT_NE(-1, act_.serverStarted);
  EXPECT_EQ("info Lanservice is not running", view_.shown.back());
  EXPECT_FALSE(act_.activated);
  act_.ShowStatus(10, 20);
  EXPECT_EQ("info Lanservice is not running", view_.shown.back());
}

TEST_F(ActivationTest, TheBootServerExitingTurnsTheLampsRedAndClearsTheActivation) {
  link_.attached = true;
  act_.OnLinkState(true);
  EXPECT_EQ("Lanservice Running", view_.connection);
  ASSERT_TRUE(act_.Activate("C:\\odi\\a.odi", 'A', 2));
  act_.OnReport(10, 33);
  act_.ShowStatus(10, 20);
  // The position is the given one plus 200 and 80: 10 and 20 become 210 and 100. It is written
  // before the signal, so it is the last call but one.
  EXPECT_EQ("position 210 100", link_.calls[link_.calls.size() - 2]);
  EXPECT_EQ("signal 12", link_.calls.back());
  // The link is already detached when its loss is reported, so no clearing can depend on the
  // client.
  link_.attached = false;
  act_.OnLinkState(false);
  EXPECT_EQ(kLampRed, view_.a);
  EXPECT_EQ(kLampRed, view_.b);
  EXPECT_EQ("Lanservice Stopped", view_.connection);
  EXPECT_FALSE(act_.activated);
  EXPECT_FALSE(act_.connected);
}

TEST_F(ActivationTest, AResetAsksThenEndsTheBootServer) {
  link_.attached = true;
  act_.OnLinkState(true);
  ASSERT_TRUE(act_.Activate("C:\\odi\\a.odi", 'A', 0));
  view_.answers = {false};
  act_.Reset();
  EXPECT_TRUE(act_.activated);
  // One Yes is enough: no volume was opened, so the deactivation inside the reset asks nothing. A
  // second question would get No from the empty queue.
  view_.answers = {true};
  link_.calls.clear();
  act_.Reset();
  EXPECT_FALSE(act_.activated);
  EXPECT_FALSE(act_.connected);
  // The activation is withdrawn first, then the boot server is told to end.
  EXPECT_EQ((std::vector<std::string>{"activation  - 0", "signal 3", "signal 4"}), link_.calls);
}

}  // namespace
