// COMMError's classes and texts, COMMInfo, and two channels that keep
// their own records and errors side by side.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lhtest.h"

// Pins down what COMMError and COMMInfo hand back, and that each attached channel keeps its own
// error. The class in the channel's record decides where code and text come from: linkhub's own
// table, the naming module or the driver. A channel that is not attached has no such record and
// reads the module's last error, which is 11 here. Some tests write class and code straight into
// the record, others provoke them through the fake driver, which COMMMode tells to fail.
TEST(Error, NullChannel) {
  TCommError error = ErrorOf(0);
  EXPECT_EQ(11, error.code);
  EXPECT_EQ("Internal error: invalid channel identifier", error.text);
  EXPECT_EQ(4, error.severity);
}

TEST(Error, CallerBuffersAreNeverOverrun) {
  // A positive size counts the terminating null: 9 leaves room for the eight letters of
  // "Internal", 2 for one letter, 1 for none. With 0 or a negative size nothing is written, not
  // even the null.
  struct Row {
    int size;
    const char* text;  // what the buffer holds afterwards
  } rows[] = {{9, "Internal"}, {2, "I"}, {1, ""}, {0, "##########"}, {-3, "##########"}};
  for (const Row& row : rows) {
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    // Ends the filler after ten signs, so a buffer left alone still reads as a string, the
    // "##########" of the last two rows.
    buffer[10] = 0;
    int severity = 0;
    EXPECT_EQ(11, COMMError(0, &severity, buffer, row.size)) << row.size;
    EXPECT_STREQ(row.text, buffer) << row.size;
    EXPECT_EQ(4, severity) << row.size;
  }
  // Null buffer or severity word: the code still comes back.
  int severity = 0;
  EXPECT_EQ(11, COMMError(0, &severity, 0, 100));
  char buffer[64];
  EXPECT_EQ(11, COMMError(0, 0, buffer, sizeof buffer));
}

TEST(Error, ChannelNeverAttachedReadsTheModuleError) {
  TTestChannel channel(Protocol("lhfake.prt"));
  ASSERT_TRUE(channel.Handle() != 0);
  EXPECT_EQ(0, COMMOpen(channel, "x"));
  EXPECT_EQ(11, ErrorOf(channel).code);
  // The null buffer and zero size do not matter: the missing attachment is what gets reported.
  EXPECT_EQ(0, COMMRead(channel, 0, 0));
  EXPECT_EQ(11, ErrorOf(channel).code);
}

namespace {

// An attached channel whose record's error a test sets directly, as the
// operations of later parts (the protocol page) will.
class RecordError : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(channel.Handle() != 0);
    ASSERT_EQ(1, COMMStartUp(channel, 1, 0));
    // This is the live record, not a copy: what a test writes here is what the next COMMError on
    // the channel reads. It must be fetched after the start-up.
    record = channel.Record();
    ASSERT_TRUE(record != 0);
  }
  // Expects success, so a test body must leave the channel attached.
  void TearDown() override { EXPECT_EQ(1, COMMShutdown(channel)); }

  TTestChannel channel{Protocol("lhfake.prt")};
  CommChannelRecord* record = 0;
};

}  // namespace

// Severity 2 goes with 12, 13, 14, 17 and 18, and 4 with the rest. A code without a text, such as
// 16 in the middle of the range, comes back unchanged with "Unknown Error" and severity 4.
TEST_F(RecordError, OwnCodesTextsAndSeverities) {
  struct Row {
    int code;
    const char* text;
    int severity;
  } rows[] = {
      {10, "CommApi - Internal Error", 4},
      {11, "Internal error: invalid channel identifier", 4},
      {12, "The communication protocol driver could not be loaded", 2},
      {13, "The channel settings could not be retrieved", 2},
      {14, "The communication protocol driver is invalid", 2},
      {15, "Internal error: cannot add property page", 4},
      {17, "No communication protocol selected", 2},
      {18, "No communication protocol driver loaded", 2},
      {19, "Operation not implemented", 4},
      {20, "Asynchronous operation pending", 4},
      {21, "Channel is not being opened", 4},
      {22, "Channel is not closed", 4},
      {23, "Asynchronous opening of channel was aborted", 4},
      {24, "An unknown event was received", 4},
      {25, "Dynamic memory could not be allocated", 4},
      {26, "String could not be copied", 4},
      {16, "Unknown Error", 4},
      {0, "Unknown Error", 4},
      {9999, "Unknown Error", 4},
  };
  for (const Row& row : rows) {
    // Set anew for every row, so the table does not depend on whether reading an error clears it.
    record->errorClass = COMM_ERRCLASS_OWN;
    record->errorCode = row.code;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(row.code, error.code) << row.code;
    EXPECT_EQ(row.text, error.text) << row.code;
    EXPECT_EQ(row.severity, error.severity) << row.code;
  }
}

TEST_F(RecordError, NamingModuleErrorComesFromTheChannel) {
  // A reserved word that is not 0 sets the channel's own error 13.
  EXPECT_EQ(0, NCWritePropertiesToFile(channel, 1, 0));
  ASSERT_EQ(13u, NCGetLastError(channel));
  char expected[256] = "";
  ASSERT_TRUE(NCFormatError(13, expected, sizeof expected, 0));
  record->errorClass = COMM_ERRCLASS_NAMING;
  // The record's code stays 0, so the 13 read below can only come from the naming module's error
  // on the channel. The text shows the source too: 13 in linkhub's own table reads "The channel
  // settings could not be retrieved".
  record->errorCode = 0;
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(13, error.code);
  EXPECT_EQ(expected, error.text);
  EXPECT_EQ("Invalid parameter", error.text);
  EXPECT_EQ(4, error.severity);
}

TEST_F(RecordError, DriverErrorComesFromTheDriver) {
  // The target "fail" makes the fake driver refuse the open.
  EXPECT_EQ(0, COMMOpen(channel, "fail"));
  EXPECT_EQ(COMM_ERRCLASS_DRIVER, record->errorClass);
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(LHFAKE_ERR_OPEN, error.code);
  EXPECT_EQ("lhfake: open refused", error.text);
  EXPECT_EQ(LHFAKE_SEVERITY, error.severity);
  // A success clears class and code.
  EXPECT_EQ(1, COMMOpen(channel, "ok"));
  EXPECT_EQ(0u, record->errorClass);
  EXPECT_EQ(0u, record->errorCode);
  error = ErrorOf(channel);
  EXPECT_EQ(0, error.code);
  // With no error the text buffer is not written and the severity is still 4, so only the code
  // tells success from failure.
  EXPECT_EQ("<untouched>", error.text);
  EXPECT_EQ(4, error.severity);
  // Closed here because the fixture's shutdown does not close the channel.
  EXPECT_EQ(1, COMMClose(channel, 1));
}

TEST(Info, FixedWordsAndTheDriversRecord) {
  TTestChannel channel(Protocol("lhfake.prt", 1));
  ASSERT_TRUE(channel.Handle() != 0);
  ASSERT_EQ(1, COMMStartUp(channel, 1, 0));
  CommInfoRecord info;
  // The filler makes any word COMMInfo leaves unwritten stand out. It also shows that the caller
  // need not set the size beforehand.
  memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(1, COMMInfo(channel, &info));
  EXPECT_EQ(68u, info.size);
  EXPECT_EQ(0x502u, info.version);
  EXPECT_EQ(0x501u, info.version2);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_STREQ("commapi.hlp", info.helpFile);
  EXPECT_EQ(0u, info.loginFlags);
  EXPECT_EQ(0u, info.reserved24);
  EXPECT_EQ(40u, info.protocolInfo.size);
  EXPECT_EQ(0x503u, info.protocolInfo.version);
  EXPECT_EQ(77u, info.protocolInfo.type);
  EXPECT_STREQ("Fake protocol B", info.protocolInfo.name);
  EXPECT_EQ(0, ErrorOf(channel).code);

  // A driver that refuses its description: 14, the fixed words still there.
  ASSERT_EQ(1, COMMMode(channel, LHFAKE_MODE_FAIL, LHFAKE_FAIL_INFO));
  memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(0, COMMInfo(channel, &info));
  EXPECT_EQ(68u, info.size);
  EXPECT_EQ(0x502u, info.version);
  EXPECT_EQ(0x501u, info.version2);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_STREQ("commapi.hlp", info.helpFile);
  // The driver's part is cleared rather than left with the 0xCC filler, so a size of 0 marks it as
  // missing.
  EXPECT_EQ(0u, info.protocolInfo.size);
  TCommError error = ErrorOf(channel);
  // This is linkhub's own code 14, not the error number of the driver.
  EXPECT_EQ(14, error.code);
  EXPECT_EQ("The communication protocol driver is invalid", error.text);
  ASSERT_EQ(1, COMMMode(channel, LHFAKE_MODE_FAIL, 0));

  EXPECT_EQ(0, COMMInfo(channel, 0));
  // A null record on an attached channel gives 10, while a missing attachment gives 11 below.
  EXPECT_EQ(10, ErrorOf(channel).code);
  EXPECT_EQ(1, COMMShutdown(channel));

  // Not attached: 11, and the fixed words are filled all the same.
  memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(0, COMMInfo(channel, &info));
  EXPECT_EQ(68u, info.size);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_EQ(11, ErrorOf(channel).code);
}

TEST(TwoChannels, KeepTheirOwnRecordsAndErrors) {
  TEventWindow eventsA, eventsB;
  TTestChannel a(Protocol("lhfake.prt"), 0, "alpha");
  // Both channels use the same driver file but different protocol numbers, so any state kept per
  // driver instead of per channel would mix them up.
  TTestChannel b(Protocol("lhfake.prt", 1), 0, "beta");
  ASSERT_TRUE(a.Handle() && b.Handle());
  ASSERT_EQ(1, COMMStartUp(a, 1, eventsA));
  ASSERT_EQ(1, COMMStartUp(b, 2, eventsB));
  ASSERT_NE(a.Record(), b.Record());

  ASSERT_EQ(1, COMMOpen(a, "to-a"));
  ASSERT_EQ(1, COMMOpen(b, "to-b"));
  EXPECT_EQ("fake,to-a", a.ConfigText());
  EXPECT_EQ("fake,to-b", b.ConfigText());
  ASSERT_EQ(1, COMMWrite(a, "one", 3));
  ASSERT_EQ(1, COMMWrite(b, "two", 3));
  char buffer[16] = "";
  // Both writes come before the first read, and the later writer is read first: one queue shared
  // by the channels would hand back "one" here.
  ASSERT_EQ(3, COMMRead(b, buffer, sizeof buffer));
  // COMMRead returns a count and the test relies on no terminating null, so the length is given
  // explicitly.
  EXPECT_EQ(std::string("two"), std::string(buffer, 3));
  ASSERT_EQ(3, COMMRead(a, buffer, sizeof buffer));
  EXPECT_EQ(std::string("one"), std::string(buffer, 3));

  // A failure on one channel stays on it while the other succeeds.
  ASSERT_EQ(1, COMMMode(a, LHFAKE_MODE_FAIL, LHFAKE_FAIL_WRITE));
  EXPECT_EQ(0, COMMWrite(a, "x", 1));
  // This byte is left unread until a has been shut down, where it shows that b still works.
  EXPECT_EQ(1, COMMWrite(b, "y", 1));
  EXPECT_EQ(0, ErrorOf(b).code);
  TCommError error = ErrorOf(a);
  EXPECT_EQ(LHFAKE_ERR_FAILED + LHFAKE_FAIL_WRITE, error.code);
  EXPECT_EQ(0, COMMOpenAsynchronous(b, "refuse"));
  // Now b fails with a different code, and the next line checks that a still holds its earlier
  // one.
  EXPECT_EQ(LHFAKE_ERR_ASYNC, ErrorOf(b).code);
  EXPECT_EQ(LHFAKE_ERR_FAILED + LHFAKE_FAIL_WRITE, ErrorOf(a).code);

  EXPECT_EQ(1, COMMClose(a, 1));
  EXPECT_EQ(0, COMMState(a));
  EXPECT_EQ(1, COMMState(b));
  EXPECT_EQ(1, COMMShutdown(a));
  // b goes on without a; a now reads the module's last error.
  EXPECT_EQ(1, COMMRead(b, buffer, sizeof buffer));
  EXPECT_EQ('y', buffer[0]);
  EXPECT_EQ(0, COMMOpen(a, "again"));
  EXPECT_EQ(11, ErrorOf(a).code);
  EXPECT_EQ(1, COMMClose(b, 1));
  EXPECT_EQ(1, COMMShutdown(b));

  // The journals keep the calls the driver refused, such as the second write on a, but not the
  // open tried after the shutdown, which never reached it.
  EXPECT_EQ("startup(0);open(to-a);config(2048);write(3);read(16);write(1);close(1);shutdown;", a.Journal());
  EXPECT_EQ(
      "startup(1);open(to-b);config(2048);write(3);read(16);write(1);openasync(refuse);read(16);close(1);shutdown;",
      b.Journal());
}
