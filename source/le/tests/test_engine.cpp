// The CA exports against the linkhub test driver: forwarding, the login
// flags, asynchronous open results, the node settings and LoginAbort.
#include <gtest/gtest.h>

#include <string>

#include "letest.h"
#include "lhfake.h"

namespace {

// Drives the exported channel calls with a fake driver in place of a real line and compares the
// login events as comma-separated text. A typical test builds a TLeChannel from properties, hands
// it the fixture's log in CAStartUp, opens it and reads events.Text(); a script that waits for
// received text moves on inside CARead. In these texts 1 is the login start, 2 a sent response, 3
// the stop and 4 a failure. Channels are locals of the test body, so they are gone before TearDown
// calls CAFinale. The log outlives them, so a row loop that compares its text clears it first.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, CAInitialisation(0, "Engine test", 0)); }
  void TearDown() override { CAFinale(0); }
  TEventLog events;
};

// Login adds 1 and logout adds 2 to loginFlags, so both together give 3 and neither gives 0.
TEST_F(Engine, InfoCarriesTheLoginFlags) {
  struct Row {
    bool login, logout;
    DWORD flags;
  } rows[] = {{true, false, 1}, {false, true, 2}, {true, true, 3}, {false, false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(row.login, row.logout))});
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    CommInfoRecord info;
    // The fill makes a field that CAInfo leaves unwritten hold nonzero garbage; otherwise the row
    // that expects 0 could pass on leftover zeros.
    memset(&info, 0xCC, sizeof info);
    EXPECT_EQ(1, CAInfo(channel, &info));
    EXPECT_EQ(row.flags, info.loginFlags);
    EXPECT_EQ(68u, info.size);
  }
}

TEST_F(Engine, MissingSettingsOpenNormally) {
  TLeChannel channel("lhfake.prt", {});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  EXPECT_EQ(1, CAOpen(channel, "plain"));
  EXPECT_EQ("3", events.Text()) << "stop without start";
  // Free traffic: the fake driver gives back what it was given.
  EXPECT_EQ(1, CAWrite(channel, "abc", 3));
  char buffer[16];
  EXPECT_EQ(3, CARead(channel, buffer, sizeof buffer));
  EXPECT_EQ(1, CAClose(channel, 0));
  // 7 is the logout's stop. The close reports it although no logout script ran, just as the open
  // reported a lone 3.
  EXPECT_EQ("3,7", events.Text());
}

// The script's first prompt is empty, so a successful open would report 1 and 2 at once. The lone
// 3 shows that the script did not start, while a caller waiting for the stop still gets it.
TEST_F(Engine, FailedOpenStopsTheLogin) {
  TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"", "x"}}))});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  EXPECT_EQ(0, CAOpen(channel, "fail"));
  EXPECT_EQ("3", events.Text());
  int severity = 0;
  char text[256] = "";
  EXPECT_EQ(42, CAError(channel, &severity, text, sizeof text)) << "the driver's error comes through";
  EXPECT_STREQ("lhfake: open refused", text);
}

TEST_F(Engine, AsynchronousOpenResults) {
  // The open text picks the event number the driver reports later; the last column is the login
  // log after CAOpenFinished. Event 5 is the successful open and, with login off, gives the lone
  // stop.
  struct Row {
    const char* open;
    int event;
    const char* events;
  } rows[] = {{"5", 5, "3"}, {"6", 6, "4"}, {"7", 7, "9"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.open);
    events.Clear();
    TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(false, false))});
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    ASSERT_EQ(1, CAOpenAsynchronous(channel, row.open));
    Pump(events, 200);
    std::vector<int> protocol = events.Protocol();
    // back() on an empty vector is undefined, so a driver event that did not arrive must end the
    // test here.
    ASSERT_FALSE(protocol.empty());
    EXPECT_EQ(row.event, protocol.back());
    int result = CAOpenFinished(channel, row.event);
    if (row.event == 5) {
      EXPECT_EQ(1, result);
    }
    EXPECT_EQ(row.events, events.Text());
    CAClose(channel, 0);
  }
}

TEST_F(Engine, LoginAbortWithoutALoginObject) {
  TLeChannel channel("lhfake.prt", {});
  EXPECT_EQ(1, LoginAbort(channel)) << "never started";
  EXPECT_EQ(1, LoginAbort(0));
  EXPECT_TRUE(events.Text().empty());
}

TEST_F(Engine, NodeConnectionsUseTheNodeSettings) {
  // Session record: 168 bytes, connection kind at offset 4 (2 node A, 3 node B).
  auto session = [](DWORD kind) {
    // Built by count, the string holds its zero bytes as data, and the kind then overwrites bytes
    // 4 to 7.
    std::string record(168, '\0');
    memcpy(&record[4], &kind, sizeof kind);
    return TProp{GUID_NC_TERMINAL_SETTINGS, 0, record};
  };
  std::string script = ScriptText({{"", "hello"}});
  // Settings and script are stored under LE_INDEX_NODE alone. Kinds 0 and 1 do not use them and
  // act like a channel without a login; kinds 2 and 3 run the one-line script to its end inside
  // the open.
  struct Row {
    DWORD kind;
    const char* events;
  } rows[] = {{0, "3"}, {1, "3"}, {2, "1,2,3"}, {3, "1,2,3"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    events.Clear();
    TLeChannel channel("lhfake.prt", {session(row.kind), SettingsProperty(Settings(true, false), LE_INDEX_NODE),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT, LE_INDEX_NODE, script)});
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    ASSERT_EQ(1, CAOpen(channel, "plain"));
    EXPECT_EQ(row.events, events.Text());
    CAClose(channel, 0);
  }
}

TEST_F(Engine, StartAnsweredNonZeroIsPostedToo) {
  events.startAnswer = 1;
  TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"", "hello"}}))});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  ASSERT_EQ(1, CAOpen(channel, "plain"));
  // The posted copy of the start needs the message loop, so it is logged as 101 behind the stop,
  // although the start itself came first.
  Pump(events, 200);
  EXPECT_EQ("1,2,3,101", events.Text());
}

TEST_F(Engine, ScriptResponseReachesTheDriverAndWritesWaitForTheEnd) {
  // The fake driver loops written bytes back: the script's first response
  // arrives as the text that the second line waits for.
  TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0,
                                                 ScriptText({{"", "ping"}, {"ping", "\\3"}}))});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  ASSERT_EQ(1, CAOpen(channel, "plain"));
  EXPECT_EQ("1,2", events.Text());
  // The second line still waits for "ping", so the script holds the line and the caller's write is
  // refused with 0.
  EXPECT_EQ(0, CAWrite(channel, "x", 1));
  char buffer[79];
  // The reads drive the script: one of them takes in the looped "ping" and sends the next
  // response. The limit of five keeps a stuck login from hanging the test.
  for (int i = 0; i < 5 && !events.Has(LOGIN_STOP); ++i)
    EXPECT_EQ(0, CARead(channel, buffer, sizeof buffer)) << "echo off";
  EXPECT_EQ("1,2,2,3", events.Text());
  // The second response is the single byte 3, without CR.
  int got = CARead(channel, buffer, sizeof buffer);
  ASSERT_EQ(1, got);
  EXPECT_EQ(3, buffer[0]);
  CAClose(channel, 0);
}

// The fake driver loops every write back, so a response becomes the next
// received text. Reads until the login ends or five reads were made.
std::string ReadThrough(HCHANNEL channel, TEventLog& events) {
  std::string text;
  char buffer[79];
  for (int i = 0; i < 5 && !events.Has(LOGIN_STOP); ++i) {
    int got = CARead(channel, buffer, sizeof buffer);
    // The guard matters because a negative result would turn into a huge length in append.
    if (got > 0) text.append(buffer, got);
  }
  return text;
}

TEST_F(Engine, InternalCommands) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;
    const char* events;
    std::string after;  // what the driver gives back once the login is over
  } rows[] = {
      {"pause without text", {{"", "a"}, {"LE_Pause", "1"}}, "1,2,2,3", ""},
      {"old pause name", {{"", "a"}, {"Orvel_Pause_LE", "0"}}, "1,2,2,3", ""},
      {"send at once", {{"", "a"}, {"LE_Send", "b"}}, "1,2,2,3", "b\r"},
      {"send after a tested prompt waits", {{"", "a"}, {"zzz", "1"}, {"LE_Send", "b"}}, "1,2", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    events.Clear();
    TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(true, false)),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText(row.lines))});
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    ASSERT_EQ(1, CAOpen(channel, "plain"));
    // The clock starts after the open, and ReadThrough does no waiting of its own, so the 900 ms
    // must pass inside CARead. The bound is below the full second to allow for the coarse tick
    // count.
    DWORD start = GetTickCount();
    ReadThrough(channel, events);
    if (std::string(row.name) == "pause without text") {
      EXPECT_GE(GetTickCount() - start, 900u) << "paused";
    }
    EXPECT_EQ(row.events, events.Text());
    // Only the row whose prompt "zzz" does not arrive gets here. LE_Send waits behind that prompt,
    // so the login has to be aborted, which adds the stop: "1,2" becomes "1,2,3".
    if (!events.Has(LOGIN_STOP)) {
      EXPECT_EQ(1, LoginAbort(channel));
      EXPECT_EQ(std::string(row.events) + ",3", events.Text());
    }
    char buffer[79];
    int got = CARead(channel, buffer, sizeof buffer);
    std::string after = got > 0 ? std::string(buffer, got) : std::string();
    EXPECT_EQ(row.after, after);
    CAClose(channel, 0);
  }
}

TEST_F(Engine, EchoedPasswordIsMasked) {
  // The hidden response comes back as received text; the caller, with
  // login echo on, gets it as asterisks.
  TLeChannel channel("lhfake.prt",
                     {SettingsProperty(Settings(true, false, true)),
                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0,
                                   ScriptText({{"", "user"}, {"user", "Pw9"}, {"Pw9", "x"}, {"x", "y"}}, {1}))});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  ASSERT_EQ(1, CAOpen(channel, "plain"));
  std::string seen = ReadThrough(channel, events);
  // Four responses go out, each released by the echo of the one before. The third line's prompt is
  // the password itself, so prompts are matched against the received text and not against the
  // asterisks.
  EXPECT_EQ("1,2,2,2,2,3", events.Text());
  EXPECT_NE(std::string::npos, seen.find("user")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("Pw9")) << seen;
  EXPECT_NE(std::string::npos, seen.find("***\r")) << seen;
  CAClose(channel, 0);
}

TEST_F(Engine, HiddenResponseLeavesNoErrorOnADriverWithoutHiddenWrites) {
  // Serial, modem and shared-channel drivers answer mode 6 with 0 as they
  // do every mode they lack; the written response must not leave that
  // failure behind as the channel's error.
  struct Row {
    // "user" and "Pw9" go out with a CR, hence 5 and 4 bytes. Mode 6 is switched on just around
    // the hidden write; if switching on is refused, the password is still sent and no switching
    // off follows.
    const char* name;
    unsigned failMask;
    const char* calls;  // the writes and mode calls the driver saw
  } rows[] = {
      {"driver takes hidden writes", 0, "write(5);mode(6,1);write(4);mode(6,0);"},
      {"driver refuses hidden writes", LHFAKE_FAIL_MODE, "write(5);mode(6,1);write(4);"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    events.Clear();
    TLeChannel channel("lhfake.prt", {SettingsProperty(Settings(true, false)),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0,
                                                   ScriptText({{"", "user"}, {"user", "Pw9"}}, {1}))});
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    ASSERT_EQ(1, CAMode(channel, LHFAKE_MODE_FAIL, (int)row.failMask));
    ASSERT_EQ(1, CAOpen(channel, "plain"));
    ReadThrough(channel, events);
    EXPECT_EQ("1,2,2,3", events.Text());
    std::string journal = TextProp(channel, GUID_LHFAKE_JOURNAL, 0);
    std::string calls;
    for (size_t at = 0, end; (end = journal.find(';', at)) != std::string::npos; at = end + 1) {
      // The semicolon stays with the entry so that the kept ones join into the form of the table:
      // in "write(5);" it is found at 8, nine characters are taken and the search goes on at 9.
      std::string entry = journal.substr(at, end + 1 - at);
      if (entry.compare(0, 5, "mode(") == 0 || entry.compare(0, 6, "write(") == 0) calls += entry;
    }
    EXPECT_EQ(row.calls, calls) << journal;
    int severity = -1;
    char text[256] = "";
    EXPECT_EQ(0, CAError(channel, &severity, text, sizeof text)) << text;
    CAClose(channel, 0);
  }
}

}  // namespace
