// What tgtravix takes from outside the channel: the connect and break
// timeouts of the registry and the password and login-failure lists of the
// prompts file.
#include <gtest/gtest.h>

#include <functional>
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

struct TRunner {
  std::unique_ptr<TFakeHost> host;
  std::unique_ptr<TTargetOf> target;
  DWORD started = 0, ended = 0;
  int place = 0;  // order of ending, from 1
};

// Starts the requests one after the other, each with its own value of the
// setting, and returns them after each has ended. Timers never fire early
// and fire in the order of their deadlines, so the order of ending and a
// lower bound per request show which timeout each one took.
std::vector<TRunner> Race(TDriver& driver, const char* setting, int typeIndex,
                          const std::vector<TTimedRequest>& requests, bool lineBreak) {
  TTargetSetting value(setting);
  std::vector<TRunner> runners(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    TRunner& runner = runners[i];
    runner.host.reset(new TFakeHost(typeIndex, TARGET_INIT_SIZE_MAIN, lineBreak ? PORT_CONNECTED : PORT_RELEASED));
    runner.target.reset(new TTargetOf(driver, runner.host->Channel(), &runner.host->record));
    EXPECT_TRUE(requests[i].write(value)) << requests[i].name;
    runner.started = GetTickCount();
    int started = lineBreak ? driver.breakLine(*runner.target) : driver.connect(*runner.target, 0, 0, 0);
    EXPECT_EQ(1, started) << requests[i].name;
  }
  int ended = 0;
  PumpUntil(
      [&] {
        for (TRunner& runner : runners) {
          bool done = lineBreak ? runner.host->modes.size() == 2 : runner.host->record.portState == PORT_RELEASED;
          if (done && !runner.place) {
            runner.place = ++ended;
            runner.ended = GetTickCount();
          }
        }
        return ended == (int)runners.size();
      },
      60000);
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

// The requests are started from the longest expected timeout down, so the
// expected order of ending is the reverse; equal timeouts share a place range.
void ExpectOrder(const std::vector<TTimedRequest>& requests, const std::vector<TRunner>& runners) {
  for (size_t i = 0; i < requests.size(); ++i) {
    const TRunner& runner = runners[i];
    ASSERT_NE(0, runner.place) << requests[i].name << " never ended";
    int shorter = 0, same = 0;
    for (const TTimedRequest& other : requests) {
      if (other.expected < requests[i].expected) ++shorter;
      if (other.expected == requests[i].expected) ++same;
    }
    EXPECT_GT(runner.place, shorter) << requests[i].name << " ended too early";
    EXPECT_LE(runner.place, shorter + same) << requests[i].name << " ended too late";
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
  ExpectOrder(requests, runners);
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
  ExpectOrder(requests, runners);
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
  ExpectOrder(requests, Race(driver, "ConnectTimeout", SARNEX_40, requests, false));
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
