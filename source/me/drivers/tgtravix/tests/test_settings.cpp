// What tgtravix takes from outside the channel: the connect and break
// timeouts of the registry and the password and login-failure lists of the
// prompts file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ravixtest.h"

namespace {

typedef std::vector<std::string> TList;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver.Loaded()); }
  TDriver driver{kDriverFile};
};

// One request of a timing race: how the setting is written before the
// request, and the timeout the target should take from it.
struct TTimedRequest {
  std::string name;
  std::function<bool(TTargetSetting&)> write;
  DWORD expected;
};

// Timers never fire early and fire in the order of their deadlines. Each
// request gets two timers of the test's own: one started just before it
// and due this much sooner, one started just after it and due this much
// later. A request that took its timeout ends between them however long
// the other starts took; one that took a timeout this far off ends outside.
const DWORD kBound = 200;

struct TRunner {
  std::unique_ptr<TFakeHost> host;
  std::unique_ptr<TTargetOf> target;
  DWORD started = 0, ended = 0;
  // Order in which the request and its bounds ended, from 1.
  int place = 0, earlierBound = 0, laterBound = 0;
};

int gPlaces = 0;
std::map<UINT_PTR, int*> gBounds;  // a bound's timer and where its place goes

void CALLBACK BoundDue(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(0, id);
  auto found = gBounds.find(id);
  if (found != gBounds.end() && !*found->second) *found->second = ++gPlaces;
}

bool StartBound(DWORD milliseconds, int* place) {
  UINT_PTR id = SetTimer(0, 0, milliseconds, BoundDue);
  if (id) gBounds[id] = place;
  return id != 0;
}

// Starts the requests one after the other, each with its own value of the
// setting and its bounds, and returns them once each has ended.
std::vector<TRunner> Race(TDriver& driver, const char* setting, int typeIndex,
                          const std::vector<TTimedRequest>& requests, bool lineBreak) {
  TTargetSetting value(setting);
  gPlaces = 0;
  gBounds.clear();
  std::vector<TRunner> runners(requests.size());
  for (TRunner& runner : runners) {
    runner.host.reset(new TFakeHost(typeIndex, TARGET_INIT_SIZE_MAIN, lineBreak ? PORT_CONNECTED : PORT_RELEASED));
    runner.target.reset(new TTargetOf(driver, runner.host->Channel(), &runner.host->record));
  }
  for (size_t i = 0; i < requests.size(); ++i) {
    TRunner& runner = runners[i];
    EXPECT_TRUE(requests[i].write(value)) << requests[i].name;
    EXPECT_TRUE(StartBound(requests[i].expected - kBound, &runner.earlierBound)) << requests[i].name;
    runner.started = GetTickCount();
    int started = lineBreak ? driver.breakLine(*runner.target) : driver.connect(*runner.target, 0, 0, 0);
    EXPECT_EQ(1, started) << requests[i].name;
    EXPECT_TRUE(StartBound(requests[i].expected + kBound, &runner.laterBound)) << requests[i].name;
  }
  // Asked after every message, so that each end gets its own place.
  auto allEnded = [&] {
    bool all = true;
    for (TRunner& runner : runners) {
      bool done = lineBreak ? runner.host->modes.size() == 2 : runner.host->record.portState == PORT_RELEASED;
      if (done && !runner.place) {
        runner.place = ++gPlaces;
        runner.ended = GetTickCount();
      }
      all = all && runner.place && runner.laterBound;
    }
    return all;
  };
  DWORD start = GetTickCount();
  while (!allEnded() && GetTickCount() - start < 60000) {
    MSG message;
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    else
      MsgWaitForMultipleObjects(0, 0, FALSE, 10, QS_ALLINPUT);
  }
  for (auto& bound : gBounds) KillTimer(0, bound.first);
  gBounds.clear();
  return runners;
}

std::function<bool(TTargetSetting&)> Text(const std::string& text) {
  return [text](TTargetSetting& value) { return value.SetText(text); };
}

std::function<bool(TTargetSetting&)> Number(DWORD number) {
  return [number](TTargetSetting& value) { return value.SetNumber(number); };
}

std::function<bool(TTargetSetting&)> Absent() {
  return [](TTargetSetting& value) {
    value.Remove();
    return true;
  };
}

void ExpectTimeouts(const std::vector<TTimedRequest>& requests, const std::vector<TRunner>& runners) {
  for (size_t i = 0; i < requests.size(); ++i) {
    const TRunner& runner = runners[i];
    ASSERT_NE(0, runner.place) << requests[i].name << " never ended";
    ASSERT_NE(0, runner.earlierBound) << requests[i].name;
    ASSERT_NE(0, runner.laterBound) << requests[i].name;
    EXPECT_GT(runner.place, runner.earlierBound) << requests[i].name << " ended too early";
    EXPECT_LT(runner.place, runner.laterBound) << requests[i].name << " ended too late";
    // Tick granularity allows a few milliseconds either way.
    EXPECT_GE(runner.ended - runner.started + 20, requests[i].expected) << requests[i].name;
  }
}

TEST_F(Settings, ConnectTimeoutFromTheRegistry) {
  TDefaultTimeouts timeouts;
  ASSERT_TRUE(timeouts.Held());
  std::vector<TTimedRequest> requests = {
      {"\"3000\"", Text("3000"), 3000},
      {"absent", Absent(), 2000},
      {"\"abc\"", Text("abc"), 2000},
      {"empty", Text(""), 2000},
      {"\"12a\"", Text("12a"), 2000},
      {"\"-5\"", Text("-5"), 2000},
      {"18 digits", Text("000000000000000010"), 2000},
      {"\"1500\"", Text("1500"), 1500},
      {"DWORD 700", Number(700), 700},
  };
  std::vector<TRunner> runners = Race(driver, "ConnectTimeout", RAVIX_20, requests, false);
  ExpectTimeouts(requests, runners);
  for (size_t i = 0; i < runners.size(); ++i) {
    EXPECT_EQ("\r", runners[i].host->written) << requests[i].name;
    EXPECT_EQ((DWORD)TRG_DONE, runners[i].host->record.result) << requests[i].name;
  }
}

TEST_F(Settings, BreakTimeoutFromTheRegistry) {
  TDefaultTimeouts timeouts;
  ASSERT_TRUE(timeouts.Held());
  std::vector<TTimedRequest> requests = {
      {"\"1300\"", Text("1300"), 1300},
      {"DWORD 800", Number(800), 800},
      {"absent", Absent(), 300},
      {"\"x1\"", Text("x1"), 300},
  };
  std::vector<TRunner> runners = Race(driver, "BreakTimeout", RAVIX_11, requests, true);
  ExpectTimeouts(requests, runners);
  for (size_t i = 0; i < runners.size(); ++i) {
    EXPECT_EQ(std::make_pair(2, 0), runners[i].host->modes.back()) << requests[i].name;
    EXPECT_EQ((DWORD)PORT_CONNECTED, runners[i].host->record.portState) << requests[i].name;
  }
}

TEST_F(Settings, SeventeenDigitsStillCount) {
  TDefaultTimeouts timeouts;
  ASSERT_TRUE(timeouts.Held());
  std::vector<TTimedRequest> requests = {
      {"18 digits", Text("000000000000000900"), 2000},
      {"17 digits", Text("00000000000000900"), 900},
  };
  ExpectTimeouts(requests, Race(driver, "ConnectTimeout", SARNEX_40, requests, false));
}

const char kPromptsXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<Orvel>\n"
    "  <Prompts>\n"
    "    <Target name=\"RAVIX11\">\n"
    "      <Password><item>  Code word:  </item><item>PIN:(32)</item></Password>\n"
    "    </Target>\n"
    "    <Target name=\"osscorvid\">\n"
    "      <LoginFailure><item>Access denied</item></LoginFailure>\n"
    "    </Target>\n"
    "    <Target name=\"ravix3\"><Password><item>R3</item></Password></Target>\n"
    "    <Target name=\"ravix20\"><Password><item>R20</item></Password></Target>\n"
    "    <Target name=\"sarnex30\"><Password><item>S30</item></Password></Target>\n"
    "    <Target name=\"sarnex40\"><Password><item>S40</item></Password></Target>\n"
    "    <Target name=\"generic\"><Password><item>GEN</item></Password></Target>\n"
    "    <Target name=\"hexoncli\"><Password><item>HEXO</item></Password></Target>\n"
    "  </Prompts>\n"
    "</Orvel>\n";

TEST_F(Settings, PromptsFileListsPerTypeName) {
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  TPromptsFile file(kPromptsXml);
  ASSERT_TRUE(file.Written());
  struct Row {
    int index;
    TList password;
    TList failure;
  } rows[] = {
      {RAVIX_11, {"Code word:", "PIN: "}, {"AUTHORIZATION FAILURE"}},
      {RAVIX_3, {"R3"}, {"AUTHORIZATION FAILURE"}},
      {RAVIX_20, {"R20"}, {"AUTHORIZATION FAILURE"}},
      {SARNEX_30, {"S30"}, {"Login failed", "Login incorrect"}},
      {OSS_CORVID, {"assword:", "assword: ", "PASSWORD:", "PASSWORD: "}, {"Access denied"}},
      {SARNEX_40, {"S40"}, {"Logon failure", "AUTHORIZATION FAILURE"}},
      {GENERIC_NE, {"GEN"}, {"Login failed", "Login incorrect", "authentication failure", "AUTHORIZATION FAILURE"}},
      {HEXO_NCLI, {"HEXO"}, {"Login failed", "Login incorrect", "authentication failure", "AUTHORIZATION FAILURE"}},
  };
  for (const Row& row : rows) {
    TFakeHost host(row.index);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(row.password, Texts(driver.getStrings(target, 15, 0))) << "index " << row.index;
    EXPECT_EQ(row.failure, Texts(driver.getStrings(target, 16, 0))) << "index " << row.index;
    EXPECT_EQ(row.password, Texts(driver.getStrings(target, 15, 1))) << "index " << row.index << " default";
  }
}

TEST_F(Settings, PromptsFileListIsReadOnFirstUseAndKept) {
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  TFakeHost host(RAVIX_11);
  TTargetOf target(driver, host.Channel(), &host.record);
  const char* list = 0;
  {
    // The target was made before the file: what counts is the first use.
    TPromptsFile file(kPromptsXml);
    ASSERT_TRUE(file.Written());
    list = driver.getStrings(target, 15, 0);
    EXPECT_EQ(TList({"Code word:", "PIN: "}), Texts(list));
  }
  EXPECT_EQ(list, driver.getStrings(target, 15, 0)) << "kept after the file is gone";
  EXPECT_EQ(TList({"Code word:", "PIN: "}), Texts(driver.getStrings(target, 15, 0)));

  // A stored list still wins; asking for the default gives the file's list.
  std::string stored = Multi({"Secret:"});
  driver.setStrings(target, 15, stored.c_str());
  EXPECT_EQ(TList{"Secret:"}, Texts(driver.getStrings(target, 15, 0)));
  EXPECT_EQ(TList({"Code word:", "PIN: "}), Texts(driver.getStrings(target, 15, 1)));

  // A new target without the file has the built-in list again.
  TFakeHost other(RAVIX_11);
  TTargetOf second(driver, other.Channel(), &other.record);
  EXPECT_EQ(TList({"assword:", "assword: ", "PASSWORD:", "PASSWORD: "}), Texts(driver.getStrings(second, 15, 0)));
}

TEST_F(Settings, DamagedPromptsFileGivesTheBuiltInLists) {
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  const char* files[] = {
      "<Orvel><Prompts><Target name=\"sarnex30\"><Password><item>X</item></Passw",
      "<Other><Prompts><Target name=\"sarnex30\"><Password><item>X</item></Password></Target></Prompts></Other>",
      "<Orvel><Prompts><Target name=\"sarnex30\"><Password></Password></Target></Prompts></Orvel>",
      "",
  };
  for (const char* content : files) {
    TPromptsFile file(content);
    ASSERT_TRUE(file.Written());
    TFakeHost host(SARNEX_30);
    TTargetOf target(driver, host.Channel(), &host.record);
    EXPECT_EQ(TList({"assword:", "assword: "}), Texts(driver.getStrings(target, 15, 0))) << content;
    EXPECT_EQ(TList({"Login failed", "Login incorrect"}), Texts(driver.getStrings(target, 16, 0))) << content;
  }
}

}  // namespace
