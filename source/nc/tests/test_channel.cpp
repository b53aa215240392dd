// Channel objects and their properties through NCGetProp and NCSetProp.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cfgvault.h"
#include "nctest_files.h"

namespace {

// Each test gets its own channel file, opened as a channel. TearDown also runs when an ASSERT in
// SetUp fails, so channel starts at 0 and is released only if the open succeeded.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewFolder("ncchan");
    path = folder + "\\props.chn";
    ASSERT_TRUE(WriteChannelFile(path, "props"));
    channel = OpenChannel(path);
    ASSERT_TRUE(channel != 0);
  }
  void TearDown() override {
    if (channel) nc::NCDeselectChannel(channel);
  }

  std::string folder, path;
  NCHANNEL channel = 0;
};

const GUID kForeign = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

}  // namespace

TEST_F(ChannelTest, SizeQueryThenRead) {
  const char value[] = "Nineteen characters";  // 20 bytes with the terminator
  ASSERT_EQ(20u, sizeof value);
  EXPECT_EQ(1, nc::NCSetProp(channel, &GUID_NC_NAME, 0, value, sizeof value));
  EXPECT_EQ(0u, nc::NCGetLastError(0));

  // With a null buffer the call only reports the stored size and ignores the size passed in: 20
  // for 0 and also for 5.
  EXPECT_EQ(20u, nc::NCGetProp(channel, &GUID_NC_NAME, 0, 0, 0));
  EXPECT_EQ(20u, nc::NCGetProp(channel, &GUID_NC_NAME, 0, 0, 5));

  char small[16];
  memset(small, '#', sizeof small);
  // A short buffer gets the first 10 bytes without a terminator, and the result is the number
  // copied, not the 20 stored. The '#' at index 10 shows that nothing lands past the given size.
  EXPECT_EQ(10u, nc::NCGetProp(channel, &GUID_NC_NAME, 0, small, 10));
  EXPECT_EQ(0, memcmp(small, value, 10));
  EXPECT_EQ('#', small[10]);

  char whole[64];
  EXPECT_EQ(20u, nc::NCGetProp(channel, &GUID_NC_NAME, 0, whole, sizeof whole));
  EXPECT_STREQ(value, whole);
  // A real buffer with size 0 is no size query: all 20 bytes are copied, so the caller must have
  // room for them. The buffer is cleared so that the earlier read cannot satisfy the comparison.
  memset(whole, 0, sizeof whole);
  EXPECT_EQ(20u, nc::NCGetProp(channel, &GUID_NC_NAME, 0, whole, 0));
  EXPECT_STREQ(value, whole);
}

TEST_F(ChannelTest, ReplaceAddAndAbsent) {
  struct Case {
    const GUID* guid;
    unsigned index;
    // Row 1 replaces the value of row 0, which has the same GUID and index. The last row gives its
    // length of 8, since a plain literal would end at the leading zero byte.
    std::string value;
  } cases[] = {
      {&GUID_NC_NAME, 0, "short"},
      {&GUID_NC_NAME, 0, "a rather longer name than before"},
      {&GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION, "cfg"},
      {&GUID_NC_PROTOCOL_DATA, 7, "telnet.host=\"x\""},
      {&kForeign, 0xFFFFFFFF, std::string("\0binary\0", 8)},
  };
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(1, nc::NCSetProp(channel, c.guid, c.index, c.value.data(), (unsigned)c.value.size())) << "row " << row;
    // Four spare bytes tell the stored size from the buffer size: "cfg" must return 3 from a
    // buffer of 7.
    std::string back(c.value.size() + 4, '\0');
    EXPECT_EQ(c.value.size(), nc::NCGetProp(channel, c.guid, c.index, &back[0], (unsigned)back.size())) << "row " << row;
    EXPECT_EQ(c.value, back.substr(0, c.value.size())) << "row " << row;
    ++row;
  }
  // GUID and index together select a property, so kForeign stored under 0xFFFFFFFF is absent at
  // index 0. Absence returns 0 without setting an error.
  EXPECT_EQ(0u, nc::NCGetProp(channel, &GUID_NC_NAME, 1, 0, 0));
  EXPECT_EQ(0u, nc::NCGetProp(channel, &kForeign, 0, 0, 0));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
}

TEST_F(ChannelTest, NullArgumentsAreRefused) {
  char buffer[32];
  EXPECT_EQ(0, nc::NCSetProp(0, &GUID_NC_NAME, 0, "x", 2));
  EXPECT_EQ(6u, nc::NCGetLastError(0));
  EXPECT_EQ(0u, nc::NCGetProp(0, &GUID_NC_NAME, 0, buffer, sizeof buffer));
  EXPECT_EQ(6u, nc::NCGetLastError(0));

  EXPECT_EQ(0, nc::NCSetProp(channel, 0, 0, "x", 2));
  EXPECT_EQ(13u, nc::NCGetLastError(0));
  EXPECT_EQ(0u, nc::NCGetProp(channel, 0, 0, buffer, sizeof buffer));
  EXPECT_EQ(13u, nc::NCGetLastError(0));
}

TEST_F(ChannelTest, PropertiesReachTheFileOnWrite) {
  const char value[] = "written";
  ASSERT_EQ(1, nc::NCSetProp(channel, &kForeign, 3, value, sizeof value));
  // Flag 1 is needed because the channel's own file already exists. Finding NAME as well shows
  // that the whole list is written, not just the changed property.
  ASSERT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 1));
  TPropList* list = ReadChannelFile(path);
  ASSERT_TRUE(list != 0);
  EXPECT_EQ("written", TextOf(*list, kForeign, 3));
  EXPECT_EQ("props", TextOf(*list, GUID_NC_NAME, 0));
  delete list;
}

TEST(ChannelReadOnly, ChangedAndReleasedLeavesTheFile) {
  std::string folder = NewFolder("ncchan_ro");
  std::string path = folder + "\\ro.chn";
  ASSERT_TRUE(WriteChannelFile(path, "ro"));
  std::string before = ReadBytes(path);
  NCHANNEL channel = OpenChannel(path, NCSEL_READONLY);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(1, nc::NCSetProp(channel, &GUID_NC_NAME, 0, "changed", 8));
  // A read-only channel reports success without writing.
  EXPECT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 1));
  EXPECT_EQ(1, nc::NCDeselectChannel(channel));
  // Compared only after the release, because releasing a channel can write its file too.
  EXPECT_EQ(before, ReadBytes(path));
}

TEST(ChannelReadOnly, MovedFileIsNotRepairedOnDisk) {
  std::string folder = NewFolder("ncchan_romove");
  std::string path = folder + "\\moved.chn";
  ASSERT_TRUE(WriteChannelFile(path, "moved", "C:\\elsewhere\\moved.chn"));
  std::string before = ReadBytes(path);
  NCHANNEL channel = OpenChannel(path, NCSEL_READONLY);
  ASSERT_TRUE(channel != 0);
  // In memory the identity follows the path.
  char text[MAX_PATH] = "";
  nc::NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, text, sizeof text);
  EXPECT_STREQ(path.c_str(), text);
  nc::NCDeselectChannel(channel);
  EXPECT_EQ(before, ReadBytes(path));
}
