// The channel's link over the test target drivers (app/tests/testtarget.cpp),
// without a window, a naming module or a channel: what the link answers,
// what reaches the driver (its call counters) and what the channel is told.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "chanlink.h"
#include "linekinds.h"
#include "targetlib.h"

namespace {

std::string BinFile(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// The test driver's call counters and switches.
enum { CallRead = 0, CallWrite, CallConnect, CallRelease, CallBreak, CallInit, CallDone, CallZeroRead };
LONG Calls(int which) {
  typedef LONG(WINAPI * TCalls)(int);
  HMODULE module = GetModuleHandleA("apptrg_good.trg");
  TCalls calls = module ? (TCalls)GetProcAddress(module, "TestTrgCalls") : nullptr;
  return calls ? calls(which) : -1;
}
void Control(const char* entry, int value) {
  typedef void(WINAPI * TSet)(int);
  HMODULE module = GetModuleHandleA("apptrg_good.trg");
  TSet set = module ? (TSet)GetProcAddress(module, entry) : nullptr;
  ASSERT_TRUE(set) << entry;
  set(value);
}

class TRecordingHost : public TChannelLinkHost {
 public:
  void LinkPortStateChanged() override { ++changes; }
  void LinkLoginStarts(int flag) override { logins.push_back(flag); }
  bool LinkReleaseWaits() override {
    ++asked;
    return wait;
  }
  int changes = 0;
  std::vector<int> logins;
  int asked = 0;
  bool wait = false;
};

class ChannelLinkTest : public ::testing::Test {
 protected:
  // Held for the whole run: the counters and switches live while the link
  // loads and frees the driver.
  static void SetUpTestSuite() { ASSERT_TRUE(LoadLibraryA(BinFile("apptrg_good.trg").c_str())); }
  void LoadGood(int index = 0) { ASSERT_EQ(1, link.Load(BinFile("apptrg_good.trg").c_str(), index, 0, nullptr)); }
  TRecordingHost host;
  TChannelLink link{nullptr, 7, host};
  TTargetLink& road = link;
};

TEST_F(ChannelLinkTest, ServesTheLoadedDriver) {
  LoadGood();
  ASSERT_TRUE(link.IsLoaded());
  EXPECT_EQ(10, road.TargetType());
  EXPECT_EQ(0x40000u, road.Capabilities());
  EXPECT_EQ(10, road.SendCharacter()) << "the driver's send key";
  EXPECT_EQ(4, road.ReleaseCharacter()) << "the driver's release key";

  // The lists as texts; one the driver has not, and list 14, empty; earlier
  // texts do not stay.
  std::vector<std::string> texts = {"old"};
  road.Strings(TRG_LIST_PROMPTS, texts);
  EXPECT_EQ(std::vector<std::string>{"<"}, texts);
  road.Strings(TRG_LIST_PASSWORD, texts);
  EXPECT_EQ(std::vector<std::string>{"PASSWORD:"}, texts);
  road.Strings(14, texts);
  EXPECT_TRUE(texts.empty());
  road.Strings(TRG_LIST_SESSION_END, texts);
  EXPECT_TRUE(texts.empty());

  // The driver's own classes: the channel maps them to its line types.
  const struct {
    const char* line;
    int cls;
    int type;
  } rows[] = {{"1 header", PRINTOUT_HEADER, LineHeader},
              {"2 alarm", PRINTOUT_ALARM, LineAlarm},
              {"4 CPT", PRINTOUT_CPT, LineCpt},
              {"5 +++", PRINTOUT_PLUS, LineFaultCode},
              {"plain", PRINTOUT_NONE, LineOther}};
  for (const auto& row : rows) {
    EXPECT_EQ(row.cls, road.Classify(row.line)) << row.line;
    EXPECT_EQ(row.type, link.ClassifyLine(row.line)) << row.line;
  }

  // Writes and reads reach the driver; a read gives no more than asked.
  LONG writes = Calls(CallWrite), reads = Calls(CallRead);
  EXPECT_EQ(3, road.Write("ABC", 3));
  EXPECT_EQ(writes + 1, Calls(CallWrite));
  char buffer[16];
  Control("TestTrgReadAnswer", 40);
  EXPECT_EQ(16, road.Read(buffer, sizeof buffer));
  Control("TestTrgReadAnswer", -1);
  EXPECT_EQ(0, road.Read(buffer, sizeof buffer));
  Control("TestTrgReadAnswer", 0);
  EXPECT_EQ(reads + 2, Calls(CallRead));

  // The second entry of the same file is the two-node element.
  LoadGood(1);
  EXPECT_EQ(7, road.TargetType());
}

TEST_F(ChannelLinkTest, PortStateAndLogin) {
  // Without a driver the channel's own state is what the traffic sees.
  link.SetPortState(PORT_CONNECTED);
  EXPECT_EQ(PORT_CONNECTED, link.PortNow());
  EXPECT_EQ(PORT_CLOSED, link.PortState());

  LoadGood();
  EXPECT_EQ(PORT_CLOSED, link.PortNow()) << "a new driver starts closed";
  link.SetPortReleased();
  EXPECT_EQ(PORT_RELEASED, link.PortState());

  // A connect tells the channel a login starts, then the new state.
  EXPECT_EQ(1, road.Connect());
  EXPECT_EQ(std::vector<int>{1}, host.logins);
  EXPECT_EQ(PORT_CONNECTED, link.PortNow());
  EXPECT_EQ(1, host.changes);

  // Connected, the channel may keep the release until its prompt.
  LONG releases = Calls(CallRelease);
  host.wait = true;
  EXPECT_EQ(1, road.Release());
  EXPECT_EQ(releases, Calls(CallRelease));
  EXPECT_EQ(PORT_CONNECTED, link.PortState());
  EXPECT_EQ(1, link.ReleaseNow(0)) << "the menu's release does not wait";
  EXPECT_EQ(releases + 1, Calls(CallRelease));
  EXPECT_EQ(PORT_RELEASED, link.PortState());
  EXPECT_EQ(2, host.changes);
  // Released, the channel is not asked.
  int asked = host.asked;
  EXPECT_EQ(1, road.Release());
  EXPECT_EQ(asked, host.asked);
  EXPECT_EQ(releases + 2, Calls(CallRelease));

  // The target object made again keeps the port state and the lists.
  LONG inits = Calls(CallInit);
  ASSERT_EQ(1, link.Reinit(nullptr));
  EXPECT_EQ(inits + 1, Calls(CallInit));
  EXPECT_EQ(PORT_RELEASED, link.PortState());
  EXPECT_STREQ("<", link.WordList(TRG_LIST_PROMPTS));

  // A closed port is told to the target by a read of nothing.
  LONG zeroReads = Calls(CallZeroRead);
  link.SetPortState(PORT_CLOSED);
  EXPECT_EQ(zeroReads + 1, Calls(CallZeroRead));
  EXPECT_EQ(PORT_CLOSED, link.PortNow());
}

// A driver that does not load leaves no driver: no traffic and the answers
// of a channel without a target.
TEST_F(ChannelLinkTest, DriverThatFailsToLoad) {
  const struct {
    const char* file;
    int index;
    int refuseInit;
  } rows[] = {
      {"apptrg_none.trg", 0, 0},   // no such file
      {"apptrg_v111.trg", 0, 0},   // interface version 0x111
      {"apptrg_caps4.trg", 0, 0},  // capability bit 4
      {"apptrg_short.trg", 0, 0},  // without TRG_CanBreak
      {"apptrg_good.trg", 2, 0},   // no such entry
      {"apptrg_good.trg", 0, 1},   // the target object refused
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.index));
    link.Unload();
    link.SetPortState(PORT_RELEASED);
    Control("TestTrgRefuseInit", row.refuseInit);
    LONG writes = Calls(CallWrite), connects = Calls(CallConnect);
    EXPECT_EQ(0, link.Load(BinFile(row.file).c_str(), row.index, 0, nullptr));
    Control("TestTrgRefuseInit", 0);
    EXPECT_FALSE(link.IsLoaded());
    EXPECT_EQ(nullptr, link.Lib());
    EXPECT_EQ(nullptr, link.WordList(TRG_LIST_PROMPTS));

    char buffer[8];
    EXPECT_EQ(0, road.Read(buffer, sizeof buffer));
    EXPECT_EQ(0, road.Write("X", 1));
    EXPECT_EQ(0, road.Connect());
    EXPECT_EQ(0, road.Release());
    EXPECT_EQ(0, road.Break());
    EXPECT_EQ(writes, Calls(CallWrite));
    EXPECT_EQ(connects, Calls(CallConnect));
    EXPECT_EQ(0, road.Classify("1 header"));
    EXPECT_EQ('\r', road.SendCharacter());
    EXPECT_EQ(-1, road.ReleaseCharacter());
    EXPECT_EQ(0u, road.Capabilities());
    int code = -1;
    EXPECT_EQ(0, road.FaultCode("FAULT CODE 17", &code));
    EXPECT_EQ(0, code);
    std::vector<std::string> texts = {"old"};
    road.Strings(TRG_LIST_PROMPTS, texts);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(PORT_RELEASED, link.PortNow()) << "the channel's own state stays";
    EXPECT_EQ(PORT_CLOSED, road.XModem(1)) << "no driver: no port state of its own";
    EXPECT_EQ(0, host.changes);
    EXPECT_TRUE(host.logins.empty());
  }
}

}  // namespace
