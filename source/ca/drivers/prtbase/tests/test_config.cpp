// The configuration text parser and the raw traffic log.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "prtbase.h"
#include "prtconfig.h"
#include "pxtest_dir.h"
#include "rawlog.h"

namespace {

// Table rows drive the text parser through its splitting, text and number functions, and each
// refused item must leave the caller's output as it was. The log tests write real files under the
// user's documents folder and read them back byte for byte. No test here starts a channel, so the
// driver description has a factory that returns null.
TBaseChannel* NoChannel() { return 0; }

}  // namespace

const TDriverDescription DriverDescription = {0, 0x100, "none", 0, 0, NoChannel, 0};

TEST(ConfigText, SplitsAtEveryComma) {
  struct Row {
    const char* text;
    std::vector<std::string> items;
  } rows[] = {
      {"", {}},
      {"a=\"1\"", {"a=\"1\""}},
      {"a=\"1\",b=\"2\"", {"a=\"1\"", "b=\"2\""}},
      {"a=\"1\",,b=\"2\"", {"a=\"1\"", "b=\"2\""}},
      {",a=\"1\",", {"a=\"1\""}},
      {"a=\"x,y\"", {"a=\"x", "y\""}},
  };
  // Quotes do not protect a comma, so a="x,y" comes back as the two items a="x and y". Empty
  // pieces are dropped: a leading, trailing or doubled comma adds no item.
  for (const Row& row : rows) EXPECT_EQ(row.items, SplitChannelConfigText(row.text)) << "text: " << row.text;
}

TEST(ConfigText, TextItems) {
  struct Row {
    const char* item;
    const char* key;
    int fieldSize;
    bool taken;
    const char* value;
  } rows[] = {
      {"telnet.host=\"abc\"", "telnet.host=", 80, true, "abc"},
      {"telnet.host=\"\"", "telnet.host=", 80, true, ""},
      {"telnet.host=abc", "telnet.host=", 80, false, 0},
      {"telnet.host=\"abc", "telnet.host=", 80, false, 0},
      {"TELNET.HOST=\"abc\"", "telnet.host=", 80, false, 0},
      {" telnet.host=\"abc\"", "telnet.host=", 80, false, 0},
      {"telnet.hostx=\"abc\"", "telnet.host=", 80, false, 0},
      {"telnet.host=\"abc\"  ", "telnet.host=", 80, true, "abc"},
      {"telnet.host=\"abc\"x", "telnet.host=", 80, false, 0},
      {"telnet.termtype=\"123456789012345\"", "telnet.termtype=", 16, true, "123456789012345"},
      {"telnet.termtype=\"1234567890123456\"", "telnet.termtype=", 16, false, 0},
  };
  for (const Row& row : rows) {
    char field[96];
    // A known text is put in first, so a refused item that still wrote to the field would be
    // noticed.
    strcpy(field, "unchanged");
    EXPECT_EQ(row.taken, ConfigTextItem(row.item, row.key, field, row.fieldSize)) << row.item;
    EXPECT_STREQ(row.taken ? row.value : "unchanged", field) << row.item;
  }
}

TEST(ConfigText, NumberItems) {
  struct Row {
    const char* item;
    bool taken;
    long value;
  } rows[] = {
      {"p=\"0\"", true, 0},        {"p=\"23\"", true, 23},     {"p=\"65535\"", true, 65535},
      {"p=\"65536\"", false, 0},   {"p=\"000023\"", false, 0}, {"p=\"\"", false, 0},
      {"p=\"-1\"", false, 0},      {"p=\"2 3\"", false, 0},    {"p=23", false, 0},
      {"p=\"99999\"", false, 0},   {"q=\"23\"", false, 0},
  };
  for (const Row& row : rows) {
    // -7 lies outside the accepted range of 0 to 65535, so it can only remain if the parser wrote
    // nothing.
    long value = -7;
    EXPECT_EQ(row.taken, ConfigNumberItem(row.item, "p=", 0, 65535, &value)) << row.item;
    EXPECT_EQ(row.taken ? row.value : -7, value) << row.item;
  }
}

TEST(RawLog, FileIsNamedByTheCallerValueInTheLogFolder) {
  char documents[MAX_PATH];
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, documents)));
  std::string logFolder = std::string(documents) + "\\Tellarc\\LogFiles";
  DWORD attributes = GetFileAttributesA(logFolder.c_str());
  // The test makes the same folder choice as PathFor, so it holds on machines with and without the
  // log folder.
  bool hasLogFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  std::string expected = (hasLogFolder ? logFolder : std::string(documents)) + "\\RawLog77123.log";
  EXPECT_EQ(expected, TRawLog::PathFor(77123));
}

TEST(RawLog, TwoChannelsWriteTwoFiles) {
  // Caller values 1 and 2 are what the main program gives its first two
  // channels; other test programs of the prefix keep off them meanwhile.
  TTestLock lock("pxtest-rawlog-1-2");
  ASSERT_TRUE(lock.Held());
  TRawLog first, second;
  ASSERT_EQ(1, first.Open(1));
  ASSERT_EQ(1, second.Open(2));
  EXPECT_EQ(1, first.Open(1)) << "opening an open log succeeds";
  first.Write(0x18, "one", 3);
  second.Write(0x19, "two", 3);
  // Without data only the marker is written, which is why the second file ends in a lone 0x18 and
  // is 5 bytes long: marker, three letters, marker.
  second.Write(0x18, 0, 0);
  // Shared for reading while open.
  EXPECT_EQ(std::string("\x18one", 4), ReadFileBytes(TRawLog::PathFor(1)));
  EXPECT_EQ(1, first.Close());
  EXPECT_EQ(1, first.Close()) << "closing a closed log succeeds";
  EXPECT_EQ(1, second.Close());
  EXPECT_EQ(std::string("\x19two\x18", 5), ReadFileBytes(TRawLog::PathFor(2)));

  // A new start truncates the old file.
  ASSERT_EQ(1, first.Open(1));
  // Nothing is written between this open and close, so an empty file proves the old bytes are
  // gone. The handle must also be closed before the file can be deleted, because the log does not
  // share it for deletion.
  first.Close();
  EXPECT_EQ("", ReadFileBytes(TRawLog::PathFor(1)));
  DeleteFileA(TRawLog::PathFor(1).c_str());
  DeleteFileA(TRawLog::PathFor(2).c_str());
}
