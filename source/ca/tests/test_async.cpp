// Asynchronous opening: the driver's events to the event window, their end
// through COMMOpenFinished, aborting, and closing while an open is under way.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lhtest.h"

namespace {

class AsyncOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(events.Handle() != 0);
    ASSERT_TRUE(channel.Handle() != 0);
    ASSERT_EQ(1, COMMStartUp(channel, 5, events));
    channel.ClearJournal();
  }
  void TearDown() override { EXPECT_EQ(1, COMMShutdown(channel)); }

  // The next event, which must be for this channel.
  int NextEvent() {
    WPARAM code = 0;
    LPARAM handle = 0;
    if (!events.Next(code, handle)) return -1;
    EXPECT_EQ((LPARAM)channel.Handle(), handle);
    return (int)code;
  }

  TEventWindow events;
  TTestChannel channel{Protocol("lhfake.prt")};
};

}  // namespace

TEST_F(AsyncOpen, EventsEndTheOpen) {
  struct Row {
    const char* text;
    int event;
    int code;             // COMMError after COMMOpenFinished
    const char* message;
    int state;            // COMMState afterwards
    const char* closeJournal;  // what a following close reaches
  } rows[] = {
      {"5", PE_OPEN_SUCCEEDED, 0, "", 1, "close(1);"},
      {"6", PE_OPEN_FAILED, LHFAKE_ERR_CONNECT, "lhfake: connection failed", 0, ""},
      {"7", PE_OPEN_ABORTED, 23, "Asynchronous opening of channel was aborted", 0, ""},
  };
  for (const Row& row : rows) {
    NCSetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION, 0, 0);
    channel.ClearJournal();
    ASSERT_EQ(1, COMMOpenAsynchronous(channel, row.text)) << row.text;
    EXPECT_EQ(0, ErrorOf(channel).code) << row.text;
    EXPECT_EQ(row.event, NextEvent()) << row.text;
    EXPECT_EQ(1, COMMOpenFinished(channel, row.event)) << row.text;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(row.code, error.code) << row.text;
    if (row.code) {
      EXPECT_EQ(row.message, error.text) << row.text;
    }
    EXPECT_EQ(row.state, COMMState(channel)) << row.text;
    // Only a successful open describes the connection.
    std::string expected = row.event == PE_OPEN_SUCCEEDED ? "fake,5" : "";
    EXPECT_EQ(expected, channel.ConfigText()) << row.text;
    std::string journal = std::string("openasync(") + row.text + ");";
    if (row.event == PE_OPEN_SUCCEEDED) journal += "config(2048);";
    EXPECT_EQ(journal, channel.Journal()) << row.text;

    channel.ClearJournal();
    EXPECT_EQ(1, COMMClose(channel, 1)) << row.text;
    EXPECT_EQ(row.closeJournal, channel.Journal()) << row.text;
    EXPECT_TRUE(events.Quiet()) << row.text;
  }
}

TEST_F(AsyncOpen, UnknownEventCodes) {
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, "hold"));
  for (int code : {0, 1, 4, 8, 9, -5}) {
    EXPECT_EQ(0, COMMOpenFinished(channel, code)) << code;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(24, error.code) << code;
    EXPECT_EQ("An unknown event was received", error.text) << code;
    EXPECT_EQ(4, error.severity) << code;
  }
  // Still opening: the close aborts it.
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("abort(1);", channel.Journal());
}

TEST_F(AsyncOpen, RefusedByTheDriver) {
  EXPECT_EQ(0, COMMOpenAsynchronous(channel, "refuse"));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(LHFAKE_ERR_ASYNC, error.code);
  EXPECT_EQ("lhfake: asynchronous open refused", error.text);
  // Nothing pending: closing reaches neither abort nor close.
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("", channel.Journal());
}

TEST_F(AsyncOpen, CloseWhileOpeningAbortsWithoutClosing) {
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, "hold"));
  EXPECT_EQ(2, COMMState(channel));
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("abort(1);", channel.Journal());
  EXPECT_EQ(0, ErrorOf(channel).code);
  // The driver reports the abort; its end is taken as usual.
  EXPECT_EQ(PE_OPEN_ABORTED, NextEvent());
  EXPECT_EQ(1, COMMOpenFinished(channel, PE_OPEN_ABORTED));
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("", channel.Journal());
}

TEST_F(AsyncOpen, CloseWhenTheAbortCannotBeDoneNowStillCloses) {
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, "busy"));
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 3));
  EXPECT_EQ("abort(3);close(3);", channel.Journal());
}

TEST_F(AsyncOpen, CloseAfterTheOpenEndedUnseen) {
  // The driver finished (event 5 waits in the queue) before the close came:
  // the abort answers "not opening" and no open is recorded, so the driver
  // is not closed; the owner finishes the open when the event arrives.
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, "5"));
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("abort(1);", channel.Journal());
  EXPECT_EQ(PE_OPEN_SUCCEEDED, NextEvent());
  EXPECT_EQ(1, COMMOpenFinished(channel, PE_OPEN_SUCCEEDED));
  channel.ClearJournal();
  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ("close(1);", channel.Journal());
}

TEST_F(AsyncOpen, AbortResults) {
  struct Row {
    const char* what;
    const char* asyncText;  // null: a plain open instead
    int result;
    int code;
    const char* text;
    int severity;
  } rows[] = {
      {"pending open", "hold", 1, 0, "<untouched>", -1},
      {"driver busy", "busy", 0, 20, "Asynchronous operation pending", 4},
      {"driver failure", "stuck", 0, LHFAKE_ERR_ABORT_STUCK, "lhfake: abort failed", LHFAKE_SEVERITY},
      {"no open under way", 0, 0, 21, "Channel is not being opened", 4},
  };
  for (const Row& row : rows) {
    if (row.asyncText)
      ASSERT_EQ(1, COMMOpenAsynchronous(channel, row.asyncText)) << row.what;
    else
      ASSERT_EQ(1, COMMOpen(channel, "sync")) << row.what;
    channel.ClearJournal();
    EXPECT_EQ(row.result, COMMAbortOpen(channel, 6)) << row.what;
    EXPECT_EQ("abort(6);", channel.Journal()) << row.what;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(row.code, error.code) << row.what;
    if (row.code) {
      EXPECT_EQ(row.text, error.text) << row.what;
      EXPECT_EQ(row.severity, error.severity) << row.what;
    }
    // Whatever is left is closed, and the aborted open's event taken.
    COMMClose(channel, 1);
    WPARAM code;
    LPARAM handle;
    while (!events.Quiet()) events.Next(code, handle, 0);
    if (row.asyncText) COMMOpenFinished(channel, PE_OPEN_ABORTED);
  }
}
