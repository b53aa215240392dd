// telnet.prt's entry points as linkhub binds them: the driver description,
// the rules for null records, and the calls that need no connection.
#include <gtest/gtest.h>

#include "pxtest_dir.h"
#include "tntest.h"

using namespace tntest;

namespace {

// CountPage gets no context argument, so its count lives here. A test sets it to 0 before calling
// CanAddPropertyPages; otherwise calls counted in an earlier test would be added to its own.
int gPageCalls = 0;
int WINAPI CountPage(CommChannelRecord*, ProtocolPageRecord*) { return ++gPageCalls; }

}  // namespace

TEST(Entries, AllBoundByName) {
  TDriver& driver = Driver();
  ASSERT_TRUE(driver.module != 0) << "telnet.prt loads";
  EXPECT_TRUE(driver.Complete());
  // Five 4-byte arguments make the 20 in the decorated names. With WINAPI on 32-bit Windows the
  // callee pops them, so a different count here would unbalance the stack.
  typedef int(WINAPI * TStub)(int, int, int, int, int);
  TStub upload = (TStub)GetProcAddress(driver.module, "_PROTOCOLFileUpload@20");
  TStub download = (TStub)GetProcAddress(driver.module, "_PROTOCOLFileDownload@20");
  ASSERT_TRUE(upload && download);
  EXPECT_EQ(0, upload(1, 2, 3, 4, 5));
  EXPECT_EQ(0, download(1, 2, 3, 4, 5));
  EXPECT_TRUE(GetProcAddress(driver.module, "PROTOCOLFileUpload") == 0) << "exported only decorated";
}

TEST(Entries, InfoDescribesTheTelnetDriver) {
  ASSERT_TRUE(Driver().Complete());
  ProtocolInfoRecord info;
  // Zeroed first, so the non-null checks on icon and helpFile below can only pass if the driver
  // filled those fields.
  memset(&info, 0, sizeof info);
  info.size = 40;
  ASSERT_EQ(40, Driver().Info(&info, 0));
  EXPECT_EQ(0x503u, info.version);
  EXPECT_EQ(0x503u, info.version2);
  EXPECT_EQ(3u, info.type);
  EXPECT_EQ(0x220u, info.driverVersion);
  EXPECT_STREQ("TCP/IP (telnet)", info.name);
  EXPECT_EQ(0x1040Fu, info.flags);
  EXPECT_TRUE(info.icon != 0) << "DRVICON";
  EXPECT_STREQ("Norvalis AB", info.vendor);
  ASSERT_TRUE(info.helpFile != 0);
  std::string help = info.helpFile;
  // Guards the substr below: on a shorter text size() - 10 would wrap around and substr would
  // throw.
  ASSERT_GE(help.size(), 10u);
  EXPECT_EQ("telnet.hlp", help.substr(help.size() - 10));
  char module[MAX_PATH];
  GetModuleFileNameA(Driver().module, module, sizeof module);
  // Both paths lose their last four characters, the extension, and must then be equal: the help
  // file has the module's directory and base name. The comparison is case-sensitive.
  EXPECT_EQ(std::string(module).substr(0, strlen(module) - 4), help.substr(0, help.size() - 4));
}

TEST(Entries, InfoRefusals) {
  ASSERT_TRUE(Driver().Complete());
  EXPECT_EQ(0, Driver().Info(0, 0));
  ProtocolInfoRecord info, before;
  // A non-zero fill makes a stray write visible. The size goes in after the fill and the copy is
  // taken after both, so memcmp compares exactly what the driver was given.
  memset(&info, 0x5A, sizeof info);
  info.size = 39;
  before = info;
  EXPECT_EQ(0, Driver().Info(&info, 0));
  EXPECT_EQ(0, memcmp(&info, &before, sizeof info)) << "nothing written";
  // The size is valid again, so only the second argument can be the cause of this refusal.
  info.size = 40;
  EXPECT_EQ(0, Driver().Info(&info, 1));
}

TEST(Entries, StartUpRules) {
  ASSERT_TRUE(Driver().Complete());
  EXPECT_EQ(0, Driver().StartUp(0));
  TChannelUnderTest channel;
  channel.record.protocolNumber = 1;
  // A marker rather than a real object: the refused start must leave it as it is.
  channel.record.driverObject = (void*)0x4321;
  EXPECT_FALSE(channel.Start());
  EXPECT_EQ((void*)0x4321, channel.record.driverObject) << "offset 48 untouched";
  // Cleared before the accepted start, so a non-null value afterwards must have been set by it.
  channel.record.driverObject = 0;
  channel.record.protocolNumber = 0;
  ASSERT_TRUE(channel.Start());
  EXPECT_TRUE(channel.record.driverObject != 0);
  EXPECT_EQ(0, channel.State());
  // Both start with values the call must replace, which shows that Error fills them in even when
  // it returns 0.
  int severity = -1;
  std::string text = "x";
  EXPECT_EQ(0, channel.Error(&severity, &text));
  EXPECT_EQ(4, severity);
  EXPECT_EQ("", text);
  EXPECT_TRUE(FindWindowA("TelnetHiddenWindow", "TelnetHiddenWindow") != 0) << "hidden window made at start-up";
}

// Each entry point is called with a null pointer and with a zeroed record, whose driverObject is
// null. All answer 0 except Error, which answers 1, whereas on a started channel without an error
// it answers 0.
TEST(Entries, NullRecordsDoNothing) {
  ASSERT_TRUE(Driver().Complete());
  TDriver& d = Driver();
  CommChannelRecord empty;
  memset(&empty, 0, sizeof empty);
  char buffer[64];
  int severity = 0;
  CommChannelRecord* records[] = {0, &empty};
  for (CommChannelRecord* r : records) {
    SCOPED_TRACE(r ? "record without channel object" : "null record");
    EXPECT_EQ(0, d.Shutdown(r));
    EXPECT_EQ(0, d.Open(r, "127.0.0.1,1"));
    EXPECT_EQ(0, d.OpenAsynchronous(r, "127.0.0.1,1"));
    EXPECT_EQ(0, d.AbortOpen(r, 0));
    EXPECT_EQ(0, d.Close(r, 1));
    EXPECT_EQ(0, d.ConfigInfo(r, buffer, sizeof buffer));
    EXPECT_EQ(0, d.State(r));
    EXPECT_EQ(0, d.Write(r, "x", 1));
    EXPECT_EQ(0, d.Read(r, buffer, sizeof buffer));
    EXPECT_EQ(0, d.SetupConnection(r, 1));
    EXPECT_EQ(0, d.HangupConnection(r));
    EXPECT_EQ(0, d.Mode(r, 1, 2));
    EXPECT_EQ(0, d.Request(r, 0, buffer));
    EXPECT_EQ(1, d.Error(r, &severity, buffer, sizeof buffer));
  }
  gPageCalls = 0;
  d.CanAddPropertyPages(0, CountPage);
  EXPECT_EQ(0, gPageCalls);
}

TEST(Entries, ConnectionSetupAndHangupAreNotSupported) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, Driver().SetupConnection(&channel.record, 1));
  int severity = -1;
  std::string text = "x";
  EXPECT_EQ(120, channel.Error(&severity, &text));
  EXPECT_EQ(4, severity);
  EXPECT_EQ("", text);
  EXPECT_EQ(0, Driver().HangupConnection(&channel.record));
  EXPECT_EQ(120, channel.Error());
  // Setup, Login and Advanced, and Dial-up where remote access is present.
  gPageCalls = 0;
  Driver().CanAddPropertyPages(&channel.record, CountPage);
  EXPECT_GE(gPageCalls, 3);
  EXPECT_LE(gPageCalls, 4);
}

TEST(Entries, RequestCopiesTheTerminalTypeForA44ByteRecord) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "telnet.termtype=\"vt100\"");
  ASSERT_TRUE(channel.Start());
  // Only request 0 with a size of exactly 44 succeeds. Sizes 40 and 48 show that neither a smaller
  // nor a larger record is taken, and the last row fails on the request number alone.
  struct Row {
    int request;
    DWORD size;
    int result;
  } rows[] = {{0, 44, 1}, {0, 40, 0}, {0, 48, 0}, {1, 44, 0}};
  for (const Row& row : rows) {
    // As large as the biggest size in the table. The size takes bytes 0 to 3 and the text starts
    // at byte 4, so with a limit of 16 bytes the last one it may use is 19 and byte 20 must keep
    // its fill.
    BYTE record[48];
    memset(record, 0x77, sizeof record);
    memcpy(record, &row.size, 4);
    EXPECT_EQ(row.result, Driver().Request(&channel.record, row.request, record))
        << "request " << row.request << " size " << row.size;
    if (row.result) {
      EXPECT_STREQ("vt100", (char*)record + 4);
      EXPECT_EQ(0x77, record[20]) << "at most 16 bytes written";
    } else {
      EXPECT_EQ(0x77, record[4]);
    }
  }
  EXPECT_EQ(0, Driver().Request(&channel.record, 0, 0));
}

TEST(Entries, ConfigInfoNeedsRoomForNamePortAndTerminator) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "telnet.host=\"abcd\"");
  ASSERT_TRUE(channel.Start());
  // The text "abcd,23" and its terminator take 8 bytes, yet 10 are refused and 11 accepted, so the
  // limit does not follow the actual port's length. Eleven is the room for four letters, a comma,
  // a five-digit port and the terminator. Zero and negative sizes are refused too.
  struct Row {
    int size;
    int result;
    const char* text;
  } rows[] = {{10, 0, 0}, {11, 1, "abcd,23"}, {64, 1, "abcd,23"}, {0, 0, 0}, {-5, 0, 0}};
  for (const Row& row : rows) {
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    // Keeps the string comparison inside the buffer even if the driver wrote no terminator.
    buffer[63] = 0;
    EXPECT_EQ(row.result, Driver().ConfigInfo(&channel.record, buffer, row.size)) << "size " << row.size;
    if (row.result)
      EXPECT_STREQ(row.text, buffer) << "size " << row.size;
    else
      EXPECT_EQ('#', buffer[0]) << "size " << row.size;
  }
  EXPECT_EQ(0, Driver().ConfigInfo(&channel.record, 0, 64));
}

TEST(Entries, ConfigInfoNothingWithoutHostOrWithAFixedDestination) {
  ASSERT_TRUE(Driver().Complete());
  char buffer[64];
  {
    TChannelUnderTest channel;
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(0, Driver().ConfigInfo(&channel.record, buffer, sizeof buffer));
  }
  {
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, "telnet.host=\"abcd\",telnet.access=\"NONE\"");
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(0, Driver().ConfigInfo(&channel.record, buffer, sizeof buffer));
  }
  {
    // Same host as the block before, so the access value alone turns the answer from 0 to 1.
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, "telnet.host=\"abcd\",telnet.access=\"full\"");
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(1, Driver().ConfigInfo(&channel.record, buffer, sizeof buffer));
  }
}

TEST(Entries, ModeTable) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  CommChannelRecord* r = &channel.record;
  // The rows share one channel and build on each other, so their order matters. Value 2 reads a
  // flag, 1 sets it and 0 clears it. Modes 1, 3 and 5 answer 0 to a change, so only the following
  // read shows it: {1, 1, 0} then {1, 2, 1}. Modes 6, 7 and 18 answer 1 to a change. Value 5 for
  // mode 18 answers 0 although the flag is on.
  struct Row {
    int mode, value, result;
  } rows[] = {
      {1, 2, 0}, {1, 1, 0}, {1, 2, 1}, {1, 0, 0}, {1, 2, 0}, {1, 9, 0},  // binary
      {3, 1, 0}, {3, 2, 1}, {3, 0, 0}, {3, 2, 0},                        // hold
      {5, 1, 0}, {5, 2, 1}, {5, 0, 0}, {5, 2, 0},                        // spare flag
      {7, 2, 0}, {7, 1, 1}, {7, 2, 1}, {7, 5, 1}, {7, 0, 1}, {7, 2, 0},  // show negotiation
      {2, 1, 0}, {2, 0, 0},                                              // break needs an open channel
      {6, 2, 0}, {6, 1, 1}, {6, 2, 1}, {6, 0, 1}, {6, 2, 0}, {6, 5, 0},  // hidden writes
      {18, 2, 0}, {18, 1, 1}, {18, 2, 1}, {18, 5, 0}, {18, 0, 1}, {18, 2, 0},  // receive events
      {8, 2, 0}, {14, 2, 0}, {99, 1, 0},                                 // others
  };
  // Names the row in a failure message, since mode and value can repeat: mode 1 with value 2
  // occurs three times.
  int row = 0;
  for (const Row& c : rows) {
    EXPECT_EQ(c.result, Driver().Mode(r, c.mode, c.value)) << "row " << row << ": mode " << c.mode << " value "
                                                           << c.value;
    ++row;
  }
}

TEST(Entries, ModeOpensAndClosesTheRawLog) {
  ASSERT_TRUE(Driver().Complete());
  // The settings tests switch the log on at start-up meanwhile.
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  // The same value goes to the channel and to RawLogPath, which is how the test finds the file its
  // own channel wrote.
  DWORD callerValue = UniqueCallerValue(1);
  TChannelUnderTest channel(callerValue);
  ASSERT_TRUE(channel.Start());
  CommChannelRecord* r = &channel.record;
  EXPECT_EQ(1, Driver().Mode(r, 4, 0)) << "closing without a log";
  EXPECT_EQ(0, Driver().Mode(r, 4, 2));
  EXPECT_EQ(1, Driver().Mode(r, 4, 1));
  EXPECT_NE(0, Driver().Mode(r, 4, 2));
  EXPECT_EQ(1, Driver().Mode(r, 4, 1)) << "already open";
  EXPECT_EQ(1, Driver().Mode(r, 4, 0));
  EXPECT_EQ(0, Driver().Mode(r, 4, 2));
  // Closing leaves the log on disk, so the test deletes it itself, and only after mode 4 with
  // value 0 has closed it.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(RawLogPath(callerValue).c_str()));
  DeleteFileA(RawLogPath(callerValue).c_str());
}
