// Opening, traffic and closing through the fake driver: what reaches the
// driver, what comes back, and the errors when the driver fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "lhtest.h"

namespace {

// Runs each test on a started but unopened channel whose driver notes the calls it receives, in
// order, in a journal. Tests compare both sides: the return value and ErrorOf for the caller, and
// the journal for what got through to the driver. State persists from call to call within a test,
// so a call added in the middle also changes the journal text expected later.
class Traffic : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(channel.Handle() != 0);
    ASSERT_EQ(1, COMMStartUp(channel, 3, events));
    // Drops the entry that COMMStartUp leaves, so the journals expected below begin with the
    // test's own first call.
    channel.ClearJournal();
  }
  // Shutdown has to succeed on an open channel too: some tests, such as
  // EachOpenStoresItsConfigurationText, end without closing.
  void TearDown() override { EXPECT_EQ(1, COMMShutdown(channel)); }

  // Declared before the channel, so it is destroyed after it: the window given to COMMStartUp
  // outlives the channel.
  TEventWindow events;
  TTestChannel channel{Protocol("lhfake.prt")};
};

}  // namespace

TEST_F(Traffic, OpenWriteReadClose) {
  EXPECT_EQ(0, COMMState(channel));
  ASSERT_EQ(1, COMMOpen(channel, "host,23"));
  EXPECT_EQ(0, ErrorOf(channel).code);
  EXPECT_EQ(1, COMMState(channel));
  // The driver's configuration text becomes the connection description.
  EXPECT_EQ("fake,host,23", channel.ConfigText());

  const char hello[] = "hello, element";
  EXPECT_EQ(1, COMMWrite(channel, hello, (int)strlen(hello)));
  char buffer[64];
  memset(buffer, 0, sizeof buffer);
  // The write put 14 bytes in; this read takes 5 and leaves 9, so the next one returns 9 although
  // it offers 64. Data left over from a short read is kept.
  EXPECT_EQ(5, COMMRead(channel, buffer, 5));
  EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
  EXPECT_EQ(9, COMMRead(channel, buffer, sizeof buffer));
  EXPECT_EQ(std::string(", element"), std::string(buffer, 9));
  EXPECT_EQ(0, COMMRead(channel, buffer, sizeof buffer));
  EXPECT_EQ(0, ErrorOf(channel).code) << "nothing to read is no failure";

  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ(0, COMMState(channel));
  // The config(2048) entry comes from COMMOpen itself, which fetches the description right after
  // the driver's open succeeds. The reads are logged with the size asked for, not the size
  // returned.
  EXPECT_EQ("open(host,23);config(2048);write(14);read(5);read(64);read(64);close(1);", channel.Journal());
}

TEST_F(Traffic, EachOpenStoresItsConfigurationText) {
  ASSERT_EQ(1, COMMOpen(channel, "first"));
  EXPECT_EQ("fake,first", channel.ConfigText());
  ASSERT_EQ(1, COMMClose(channel, 1));
  // A null text is passed on as null, and the new description replaces "fake,first" from the
  // earlier open.
  ASSERT_EQ(1, COMMOpen(channel, 0));
  EXPECT_EQ("fake,null", channel.ConfigText());
  EXPECT_EQ("open(first);config(2048);close(1);open(null);config(2048);", channel.Journal());
}

TEST_F(Traffic, OpenRefusedByTheDriver) {
  EXPECT_EQ(0, COMMOpen(channel, "fail"));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(LHFAKE_ERR_OPEN, error.code);
  EXPECT_EQ("lhfake: open refused", error.text);
  EXPECT_EQ(LHFAKE_SEVERITY, error.severity);
  EXPECT_FALSE(HasProp(channel, GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION));
  // Not open, so closing does not reach the driver.
  EXPECT_EQ(1, COMMClose(channel, 1));
  // No config entry follows the refused open, which is why the configuration property is absent as
  // well.
  EXPECT_EQ("open(fail);", channel.Journal());
}

TEST_F(Traffic, OpenWithoutConfigurationTextStillSucceeds) {
  EXPECT_EQ(1, COMMOpen(channel, "noconfig"));
  TCommError error = ErrorOf(channel);
  // The open returns 1 and still leaves an error behind, so a nonzero error code alone does not
  // mean that the open failed.
  EXPECT_EQ(LHFAKE_ERR_FAILED + LHFAKE_FAIL_CONFIG, error.code) << Describe(error);
  EXPECT_FALSE(HasProp(channel, GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION));
  EXPECT_EQ(1, COMMState(channel));
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("open(noconfig);config(2048);close(1);", channel.Journal());
}

TEST_F(Traffic, CloseOfAChannelNeverOpened) {
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ(0, ErrorOf(channel).code);
  EXPECT_EQ("", channel.Journal());
}

TEST_F(Traffic, CallsReachTheDriverUnchanged) {
  ASSERT_EQ(1, COMMOpen(channel, "peer"));
  channel.ClearJournal();
  // The rows capture word and text by reference and the checks after the loop read them, so both
  // must be declared outside the table.
  DWORD word = 0;
  char text[100];
  memset(text, 0, sizeof text);
  struct Row {
    const char* what;
    std::function<int()> call;
    const char* journal;
  } rows[] = {
      {"mode", [&] { return COMMMode(channel, 5, 6); }, "mode(5,6);"},
      {"negative mode value", [&] { return COMMMode(channel, 2, -1); }, "mode(2,-1);"},
      {"setup", [&] { return COMMSetupConnection(channel, 3); }, "setup(3);"},
      {"hangup", [&] { return COMMHangupConnection(channel); }, "hangup;"},
      {"request", [&] { return COMMRequest(channel, 9, &word); }, "request(9);"},
      {"request without data", [&] { return COMMRequest(channel, 10, 0); }, "request(10);"},
      {"config info", [&] { return COMMConfigInfo(channel, text, 100); }, "config(100);"},
      {"write", [&] { return COMMWrite(channel, "abc", 3); }, "write(3);"},
  };
  for (Row& row : rows) {
    // Success is 1 for every row, including the write of 3 bytes: COMMWrite does not return a byte
    // count.
    EXPECT_EQ(1, row.call()) << row.what;
    EXPECT_EQ(row.journal, channel.Journal()) << row.what;
    EXPECT_EQ(0, ErrorOf(channel).code) << row.what;
    channel.ClearJournal();
  }
  // Only request 9 was given the address of word; request 10 passes null and must succeed without
  // touching it.
  EXPECT_EQ(LHFAKE_REQUEST_MARK | 9u, word);
  EXPECT_STREQ("fake,peer", text);
}

TEST_F(Traffic, DriverFailuresAreClassThree) {
  ASSERT_EQ(1, COMMOpen(channel, "peer"));
  char buffer[16];
  struct Row {
    const char* what;
    int mask;
    std::function<int()> call;
  } rows[] = {
      {"read returning -1", LHFAKE_FAIL_READ, [&] { return COMMRead(channel, buffer, sizeof buffer); }},
      {"write", LHFAKE_FAIL_WRITE, [&] { return COMMWrite(channel, "abc", 3); }},
      {"setup", LHFAKE_FAIL_SETUP, [&] { return COMMSetupConnection(channel, 1); }},
      {"hangup", LHFAKE_FAIL_HANGUP, [&] { return COMMHangupConnection(channel); }},
      {"config info", LHFAKE_FAIL_CONFIG, [&] { return COMMConfigInfo(channel, buffer, sizeof buffer); }},
      {"request", LHFAKE_FAIL_REQUEST, [&] { return COMMRequest(channel, 1, 0); }},
      {"mode", LHFAKE_FAIL_MODE, [&] { return COMMMode(channel, 1, 1); }},
      {"close", LHFAKE_FAIL_CLOSE, [&] { return COMMClose(channel, 1); }},
  };
  // Each row arms one failure, makes the call, then disarms it. Close comes last because a close
  // that went through would end the open channel the other rows rely on.
  for (Row& row : rows) {
    ASSERT_EQ(1, COMMMode(channel, LHFAKE_MODE_FAIL, row.mask)) << row.what;
    // A driver's read of -1 reaches the caller as 0, the same value as for no data, so only the
    // error tells the two apart.
    EXPECT_EQ(0, row.call()) << row.what;
    // Copied before the mask is cleared, so the further COMMMode call cannot affect what is
    // checked.
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(LHFAKE_ERR_FAILED + row.mask, error.code) << row.what;
    EXPECT_EQ("lhfake: failed " + std::to_string(row.mask), error.text) << row.what;
    EXPECT_EQ(LHFAKE_SEVERITY, error.severity) << row.what;
    // Must work even in the mode row, where ordinary COMMMode calls are failing: setting the mask
    // is exempt from the mask.
    EXPECT_EQ(1, COMMMode(channel, LHFAKE_MODE_FAIL, 0)) << row.what;
  }
  // The refused close left the channel open: the next close reaches the driver.
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 0));
  EXPECT_EQ("close(0);", channel.Journal());
  EXPECT_EQ(0, COMMState(channel));
}

// Uses no fixture, so the journal is not cleared and its expected text starts with the startup
// entry.
TEST(BasicDriver, OptionalEntriesMissing) {
  TEventWindow events;
  TTestChannel channel(Protocol("lhbasic.prt"));
  ASSERT_TRUE(channel.Handle() != 0);
  ASSERT_EQ(1, COMMStartUp(channel, 1, events));
  CommChannelRecord* record = channel.Record();
  ASSERT_TRUE(record != 0);
  // With these entries null there is no driver function to call, so error 19 and severity 4 below
  // are raised above the driver.
  EXPECT_TRUE(record->pOpenAsynchronous == 0);
  EXPECT_TRUE(record->pAbortOpen == 0);
  EXPECT_TRUE(record->pRequest == 0);
  DWORD word = 0;
  struct Row {
    const char* what;
    std::function<int()> call;
  } rows[] = {
      {"asynchronous open", [&] { return COMMOpenAsynchronous(channel, "5"); }},
      {"abort", [&] { return COMMAbortOpen(channel, 1); }},
      {"request", [&] { return COMMRequest(channel, 1, &word); }},
  };
  for (Row& row : rows) {
    EXPECT_EQ(0, row.call()) << row.what;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(19, error.code) << row.what;
    EXPECT_EQ("Operation not implemented", error.text) << row.what;
    EXPECT_EQ(4, error.severity) << row.what;
  }
  EXPECT_EQ(0u, word);
  // A refused asynchronous open reports through its return value alone and posts no event.
  EXPECT_TRUE(events.Quiet());
  // The rest works as with any driver.
  EXPECT_EQ(1, COMMMode(channel, 2, 3));
  EXPECT_EQ(1, COMMOpen(channel, "plain"));
  EXPECT_EQ(1, COMMClose(channel, 1));
  // The three refused calls leave no entry between startup and mode.
  EXPECT_EQ("startup(0);mode(2,3);open(plain);config(2048);close(1);", channel.Journal());
  EXPECT_EQ(1, COMMShutdown(channel));
}
