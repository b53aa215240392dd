// The channel's traffic setup without a window: own or common by the
// logging record and the target type, switched, handed to the road and the
// transmission, templates and the reply's fault code. Channels come from
// files of their own through the naming module; the program lists are
// fresh for each test.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "channeltraffic.h"
#include "enginebench.h"
#include "testchannel.h"
#include "traffic.h"

namespace {

// Runs one TChannelTraffic over the bench's engine parts, so what a setup hands on can be read
// from bench.state and from the driver's breakpoints. The common setup is shared beyond a single
// fixture, so it is freed both before and after each test; otherwise one test's values would show
// up in the next.
class ChannelTrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(channels.folder.empty());
    FreeCommonTrafficSetup();
  }
  // The traffic object lets go of its setup first, while the bench it reports to still exists; the
  // common setup is freed after it.
  void TearDown() override {
    traffic.FreeTrafficSetup();
    FreeCommonTrafficSetup();
  }

  HCHANNEL OpenChannel(int targetType) { return channels.Open(targetType); }
  // Binary mode keeps the line ends just as given. The path comes back even when the file could
  // not be opened, so a failed write shows up only later, as a load that fails.
  std::string Write(const char* name, const std::string& text) {
    std::string path = channels.folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
      fwrite(text.data(), 1, text.size(), file);
      fclose(file);
    }
    return path;
  }

  TChannelFiles channels{"chantrf"};
  TEngineBench bench;
  // Has no channel handle of its own. It is declared after bench because members are built in
  // order and destroyed in reverse: the engine parts must exist before it and outlast it.
  TChannelTraffic traffic{nullptr, bench.engine.Parts()};
};

// Each row opens a channel of its target type, applies the settings and checks which setup was
// chosen and what the road received. With common 1, type 0 takes the common setup, while type 12
// keeps its own despite the same flag.
TEST_F(ChannelTrafficTest, TheLoggingRecordAndTheTargetChooseTheSetup) {
  struct Case {
    int common, targetType;
    bool usesCommon;
    int pauseSemicolon, autoConfirm;
  } cases[] = {
      {1, 0, true, 1, 1},
      {0, 0, false, 1, 1},
      {0, 3, false, 0, 0},
      // A target of type 12 never takes the common setup.
      {1, 12, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.common) + " type " + std::to_string(c.targetType));
    HCHANNEL opened = OpenChannel(c.targetType);
    ASSERT_TRUE(opened);
    // A separate object for each row, since this test needs a real channel handle to save the own
    // setup under.
    TChannelTraffic own(opened, bench.engine.Parts());
    bench.preferences.commonTraffic = c.common;
    // Clears what the previous row left on the road, so the values compared below must come from
    // this row's ApplyTrafficSettings.
    bench.state.traffic = TRoadTraffic();
    own.ApplyTrafficSettings();
    TTrafficSetup* setup = own.GetTrafficSetup();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup, bench.state.trafficSetup) << "the road reads the same setup";
    EXPECT_EQ(c.usesCommon, own.UsesCommonTraffic() != 0);
    EXPECT_EQ(c.usesCommon, setup == CommonTrafficSetup());
    // The own setup's resolved defaults are saved under the channel.
    EXPECT_EQ(!c.usesCommon, HasTrafficHeader(opened) != 0);
    EXPECT_EQ(c.pauseSemicolon, bench.state.traffic.pauseSemicolon);
    EXPECT_EQ(c.autoConfirm, bench.state.traffic.autoConfirm);
    // The common setup has no owning channel, hence null; an own setup belongs to the opened
    // handle.
    EXPECT_EQ(c.usesCommon ? nullptr : opened, own.GetSetupOwner(own.UsesCommonTraffic()));
    own.FreeTrafficSetup();
    // The bench's state outlives this row's object, so freeing must also clear the road's pointer
    // or it would dangle.
    EXPECT_EQ(nullptr, bench.state.trafficSetup);
  }
}

// The first argument chooses the setup: 0 for an own one, 1 for the common one. The same given
// setup is passed both ways, to show that the own path leaves its breakpoint list intact and the
// common path empties it.
TEST_F(ChannelTrafficTest, SwitchingCopiesToTheOwnSetupAndMovesToTheCommonOne) {
  TTrafficSetup given;
  given.PauseError = 0;
  given.breakpoints.push_back(TTrafficBreakpoint());
  traffic.SetTrafficSetup(0, &given);
  ASSERT_TRUE(traffic.GetTrafficSetup());
  EXPECT_NE(&given, traffic.GetTrafficSetup());
  EXPECT_FALSE(traffic.UsesCommonTraffic());
  EXPECT_EQ(1, traffic.GetBreakpointCount());
  EXPECT_EQ(1u, given.breakpoints.size()) << "a copy";
  EXPECT_EQ(0, bench.state.traffic.pauseError);
  EXPECT_EQ(1u, bench.Driver().BreakWatch().Breakpoints().list.size());

  // After this call the caller's setup can no longer be relied on for its breakpoints: the one
  // entry now sits in the common setup and given's list is empty.
  traffic.SetTrafficSetup(1, &given);
  EXPECT_TRUE(traffic.UsesCommonTraffic());
  EXPECT_EQ(CommonTrafficSetup(), traffic.GetTrafficSetup());
  EXPECT_EQ(0, CommonTrafficSetup()->PauseError);
  EXPECT_EQ(1u, CommonTrafficSetup()->breakpoints.size());
  EXPECT_TRUE(given.breakpoints.empty()) << "taken over";
  // Back to an own setup loaded for the channel: the defaults.
  traffic.SetTrafficSetup(0, nullptr);
  EXPECT_FALSE(traffic.UsesCommonTraffic());
  // PauseError was 0 in both earlier setups, so a 1 here shows that nothing was carried over from
  // them.
  EXPECT_EQ(1, traffic.GetTrafficSetup()->PauseError);
  EXPECT_EQ(0, traffic.GetBreakpointCount());
  EXPECT_TRUE(bench.Driver().BreakWatch().Breakpoints().list.empty());
}

// One setup with mixed values is set once, then followed to its two readers: the road's record in
// the channel state and the transmission's break settings. AutoConfirm has three states in the
// setup but is a plain flag on the road, so 2 arrives as 0.
TEST_F(ChannelTrafficTest, TheRoadAndTheTransmissionReadTheSetup) {
  TTrafficSetup given;
  given.PauseError = 0, given.PauseSemiCol = 1, given.AutoConfirm = 2, given.AutoRetry = 0;
  given.AutoRelease = 1, given.AutoReconnect = 1, given.WaitReconnect = 3600, given.BeepError = 0;
  given.AutoEndSubMode = 1, given.AutoEnterSubMode = 0;
  given.PauseStep = 1, given.DisableAll = 1, given.BeepBrkPt = 0, given.Comments = 0, given.PauseScript = 0;
  given.BeepReady = 0;
  // The transmission numbers the kinds its own way; an unknown one is a line.
  struct Kind {
    int type, kind;
  } kinds[] = {{TTrafficBreakpoint::Line, TTransmitBreaks::Line},
               {TTrafficBreakpoint::Bookmark, TTransmitBreaks::Bookmark},
               {TTrafficBreakpoint::Text, TTransmitBreaks::ReceiveText},
               {TTrafficBreakpoint::Command, TTransmitBreaks::Command},
               {TTrafficBreakpoint::EndOfFile, TTransmitBreaks::EndOfFile},
               {9, TTransmitBreaks::Line}};
  for (const Kind& k : kinds) {
    // Every field is derived from the type, so a swapped or misplaced field is noticed. Type 9,
    // for example, gives file "f9", value 90, text "t9" and autoReset 1, since 9 is odd.
    TTrafficBreakpoint b;
    b.type = k.type;
    b.file = "f" + std::to_string(k.type);
    b.value = k.type * 10;
    b.text = "t" + std::to_string(k.type);
    b.autoReset = k.type & 1;
    given.breakpoints.push_back(b);
  }
  traffic.SetTrafficSetup(0, &given);

  const TRoadTraffic& road = bench.state.traffic;
  EXPECT_EQ(0, road.pauseError);
  EXPECT_EQ(1, road.pauseSemicolon);
  EXPECT_EQ(0, road.autoConfirm) << "undecided is off";
  EXPECT_EQ(0, road.autoRetry);
  EXPECT_EQ(1, road.autoRelease);
  EXPECT_EQ(1, road.autoConnect);
  EXPECT_EQ(3600, road.waitConnect);
  EXPECT_EQ(0, road.beepError);
  EXPECT_EQ(1, road.autoEndSubMode);
  EXPECT_EQ(0, road.autoEnterSubMode);
  const TTransmitBreaks& breaks = bench.Driver().BreakWatch().Breakpoints();
  EXPECT_EQ(1, breaks.singleStep);
  EXPECT_EQ(1, breaks.disabled);
  EXPECT_EQ(0, breaks.beepBreakpoint);
  EXPECT_EQ(0, breaks.doComments);
  EXPECT_EQ(0, breaks.pauseScript);
  EXPECT_EQ(0, breaks.beepReady);
  // An assert and not an expect, because the loop below indexes six entries and would read past a
  // shorter list.
  ASSERT_EQ(6u, breaks.list.size());
  for (size_t i = 0; i < 6; ++i) {
    // Relies on the list keeping the order in which the breakpoints were added. The fields change
    // names on the way: value becomes line and text becomes command.
    const Kind& k = kinds[i];
    SCOPED_TRACE(k.type);
    EXPECT_EQ(k.kind, breaks.list[i].kind);
    EXPECT_EQ("f" + std::to_string(k.type), breaks.list[i].file);
    EXPECT_EQ(k.type * 10, breaks.list[i].line);
    EXPECT_EQ("t" + std::to_string(k.type), breaks.list[i].command);
    EXPECT_EQ(k.type & 1, breaks.list[i].autoReset);
  }
}

// Two loads must fail before one succeeds: the first has a good file but no setup to load into,
// the second has a setup but no file. The failed load must leave single step off, so the final 1
// comes from the template.
TEST_F(ChannelTrafficTest, ATemplateReachesTheTransmission) {
  std::string step = Write("step.tpl", "[Pause]\r\nPauseStep=1\r\n");
  EXPECT_EQ(0, traffic.LoadTemplate(step.c_str())) << "no setup yet";
  traffic.SetTrafficSetup(0, nullptr);
  EXPECT_EQ(0, traffic.LoadTemplate((channels.folder + "\\none.tpl").c_str()));
  EXPECT_EQ(0, bench.Driver().BreakWatch().Breakpoints().singleStep);
  EXPECT_EQ(1, traffic.LoadTemplate(step.c_str()));
  EXPECT_EQ(1, traffic.GetTrafficSetup()->PauseStep);
  EXPECT_EQ(1, bench.Driver().BreakWatch().Breakpoints().singleStep);
}

// The code starts at -1 before each call, so a 0 afterwards proves that the call wrote it.
TEST_F(ChannelTrafficTest, TheFaultCodeComesThroughTheLink) {
  int code = -1;
  EXPECT_EQ(1, traffic.LinkFaultCode("NOT ACCEPTED FAULT CODE 17", &code));
  EXPECT_EQ(17, code);
  code = -1;
  EXPECT_EQ(0, traffic.LinkFaultCode("EXECUTED", &code));
  EXPECT_EQ(0, code) << "cleared";
  // Without a link even a text that carries a fault code gives 0, as the link is what reads the
  // code.
  bench.engine.SetLink(nullptr);
  code = -1;
  EXPECT_EQ(0, traffic.LinkFaultCode("FAULT CODE 17", &code));
  EXPECT_EQ(0, code);
}

}  // namespace
