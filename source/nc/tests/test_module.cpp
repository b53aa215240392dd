// The module frame: start-up, error texts, local-data slots, notification
// callbacks and channel enumeration, through the real DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "nctest_files.h"

namespace {

std::string FormatText(int code, int size = 256) {
  std::vector<char> buffer(size + 1, 'X');
  nc::NCFormatError(code, buffer.data(), size, 0);
  return buffer.data();
}

}  // namespace

// The directory client library comes when a directory is first used, not
// with the module.
TEST(Startup, TheDirectoryClientLibraryIsNotLoadedWithTheModule) {
  // GetModuleHandleA looks at the whole process, so the next check holds only while no earlier
  // test in it has brought in the directory client library.
  ASSERT_TRUE(LoadLibraryA("cfgvault.dll") != 0);
  EXPECT_TRUE(GetModuleHandleA("wldap32.dll") == 0);
}

// Version 511 is refused where 512 is accepted in the next test. The error is kept for the module
// as a whole and is read with a null channel.
TEST(Startup, OtherVersionIsRefusedWithCode5) {
  EXPECT_EQ(0, nc::NCStartup(511, 0));
  EXPECT_EQ(5u, nc::NCGetLastError(0));
  char text[256];
  EXPECT_EQ(1, nc::NCFormatError(5, text, sizeof text, 0));
  EXPECT_STREQ("Invalid API version or invalid value for parameter lpReserved", text);
  // Formatting leaves the module error alone.
  EXPECT_EQ(5u, nc::NCGetLastError(0));
}

TEST(Startup, CountsClientsAndKeepsTheServerFlag) {
  // Needs a process in which the server flag was not set before. The test itself leaves the flag
  // set, so it cannot pass this line a second time in one process.
  ASSERT_EQ(0, nc::NCIsRunningInServer());
  EXPECT_EQ(1, nc::NCStartup(512, 0));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  EXPECT_EQ(1, nc::NCStartup(512, 0));
  // Two starts are matched by two shutdowns, and each shutdown reports success.
  EXPECT_EQ(1, nc::NCShutDown());
  EXPECT_EQ(1, nc::NCShutDown());
  EXPECT_EQ(0, nc::NCIsRunningInServer());

  EXPECT_EQ(1, nc::NCStartup(512, 1));
  EXPECT_EQ(1, nc::NCIsRunningInServer());
  EXPECT_EQ(1, nc::NCShutDown());
  // The flag set by the second argument outlasts the shutdown of the last client.
  EXPECT_EQ(1, nc::NCIsRunningInServer());
  EXPECT_EQ(0u, nc::NCGetLastError(0));
}

TEST(ErrorTexts, EveryCodeHasItsText) {
  // The position in the array is the error code, so the order matters: entry 5 is the text checked
  // for a refused version. Codes run from 0 to 19, and 20 counts as unknown in the next test; a
  // new code needs a change in both.
  const char* texts[] = {"Success",
                         "Channel ID is invalid",
                         "Could not allocate memory",
                         "Memory buffer is invalid",
                         "Invalid index specified",
                         "Invalid API version or invalid value for parameter lpReserved",
                         "Invalid channel identifier",
                         "There is no connection to LDAP server",
                         "The NC module has created a specific error string",
                         "Error parsing the LDAP object hierarchy",
                         "The channel is already in use",
                         "The channel ID string input parameter was invalid",
                         "The Channel directory was not found",
                         "Invalid parameter",
                         "Copying string with lstrcpy failed",
                         "There is no connection Resource Manager server",
                         "SetTimer failed",
                         "RegOpenKey failed",
                         "RegQueryValue failed",
                         "The channel file could not be written"};
  for (int code = 0; code < (int)(sizeof texts / sizeof texts[0]); ++code) {
    char text[256] = "";
    EXPECT_EQ(1, nc::NCFormatError(code, text, sizeof text, 0)) << "code " << code;
    EXPECT_STREQ(texts[code], text) << "code " << code;
  }
}

TEST(ErrorTexts, UnknownCodesAndSmallBuffers) {
  // The size includes the terminator: "Success" fits exactly in 8, while 5 leaves four letters,
  // "Succ", and 2 leaves "T". A shortened text still returns 1. An unknown code returns 0 and
  // empties the buffer.
  struct Case {
    int code;
    int size;
    int result;
    const char* text;
  } cases[] = {
      {20, 100, 0, ""},  {-1, 100, 0, ""},      {-512, 100, 0, ""}, {100000, 100, 0, ""},
      {0, 8, 1, "Success"}, {0, 5, 1, "Succ"}, {10, 2, 1, "T"},
  };
  for (const Case& c : cases) {
    char text[128];
    // The fill makes the byte at text[c.size] a sentinel. The largest size is 100, so that index
    // stays inside the 128 bytes; a bigger case needs a bigger buffer.
    memset(text, 'X', sizeof text);
    EXPECT_EQ(c.result, nc::NCFormatError(c.code, text, c.size, 0)) << "code " << c.code << " size " << c.size;
    EXPECT_STREQ(c.text, text) << "code " << c.code << " size " << c.size;
    // Nothing written past the given size.
    EXPECT_EQ('X', text[c.size]) << "code " << c.code << " size " << c.size;
  }
}

TEST(ErrorTexts, BadBuffersAreRefused) {
  EXPECT_EQ(0, nc::NCFormatError(0, 0, 100, 0));
  char text[4] = "abc";
  EXPECT_EQ(0, nc::NCFormatError(0, text, 0, 0));
  // A refused size of 0 leaves the buffer alone, unlike an unknown code, which writes an empty
  // string.
  EXPECT_STREQ("abc", text);
  EXPECT_EQ(0, nc::NCFormatError(0, text, -5, 0));
}

TEST(Slots, IndicesAreNeverReused) {
  int first = nc::NCAllocIndex();
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  int second = nc::NCAllocIndex();
  EXPECT_EQ(first + 1, second);
  // One past the highest index handed out, hence the first value NCFreeIndex must refuse with code
  // 4.
  unsigned count = (unsigned)second + 1;

  EXPECT_EQ(0, nc::NCFreeIndex(count));
  EXPECT_EQ(4u, nc::NCGetLastError(0));
  EXPECT_EQ(1, nc::NCFreeIndex(first));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  // Although first was freed just above, the next index continues after second, so a stale index
  // cannot come to mean another client's slot.
  EXPECT_EQ(second + 1, nc::NCAllocIndex());
}

TEST(Slots, NullHandle) {
  // The refused start leaves error 5 behind, so the 0 read after the next call shows that the call
  // itself cleared it.
  nc::NCStartup(511, 0);
  // With a null channel, setting returns 0 and reports no error, while getting reports code 1.
  EXPECT_EQ(0u, nc::NCSetHandleToLocalData(0, 0, 1234));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  EXPECT_EQ(0u, nc::NCGetHandleToLocalData(0, 0));
  EXPECT_EQ(1u, nc::NCGetLastError(0));
}

TEST(Slots, ChannelsGetZeroSlotsBeforeAndAfterAllocation) {
  std::string folder = NewFolder("ncmod_slots");
  std::string path = folder + "\\slots.chn";
  ASSERT_TRUE(WriteChannelFile(path, "slots"));
  // Opened before the index is allocated, to show that an existing channel gains the new slot too.
  NCHANNEL early = OpenChannel(path);
  ASSERT_TRUE(early != 0);

  int index = nc::NCAllocIndex();
  EXPECT_EQ(0u, nc::NCGetHandleToLocalData(early, index));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  // Setting returns the previous value: 0 the first time, then 0xABCD when 0x1234 replaces it.
  EXPECT_EQ(0u, nc::NCSetHandleToLocalData(early, index, 0xABCD));
  EXPECT_EQ(0xABCDu, nc::NCSetHandleToLocalData(early, index, 0x1234));
  EXPECT_EQ(0x1234u, nc::NCGetHandleToLocalData(early, index));

  // Two more indices make index + 2 the highest one, which is why the loop over the late channel
  // ends there.
  nc::NCAllocIndex();
  nc::NCAllocIndex();
  NCHANNEL late = OpenChannel(path);
  ASSERT_TRUE(late != 0);
  for (int i = 0; i <= index + 2; ++i) EXPECT_EQ(0u, nc::NCGetHandleToLocalData(late, i)) << "slot " << i;
  // Neither the further allocations nor the second channel on the same file disturb the value
  // stored in the first.
  EXPECT_EQ(0x1234u, nc::NCGetHandleToLocalData(early, index));

  // A slot the channel does not have is refused, not written past its array.
  EXPECT_EQ(0u, nc::NCSetHandleToLocalData(late, index + 1000, 7));
  EXPECT_EQ(4u, nc::NCGetLastError(0));
  EXPECT_EQ(0u, nc::NCGetHandleToLocalData(late, -1));
  EXPECT_EQ(4u, nc::NCGetLastError(0));

  nc::NCDeselectChannel(late);
  nc::NCDeselectChannel(early);
}

// ------------------------------------------------------------ notification

namespace {

struct TCall {
  int event;
  DWORD user;
  std::string oldPath, newPath;
  // Filled by an enumeration made inside the callback, so it tells how many channels were live at
  // that moment.
  int liveChannels;
};
std::vector<TCall> calls;

// The user value is the address of an int carried in a DWORD, which works only where pointers have
// 32 bits. Returning 1 keeps the enumeration going.
int WINAPI CountChannel(NCHANNEL, DWORD user) {
  ++*(int*)user;
  return 1;
}

void WINAPI Record(int event, DWORD user, NCHANNEL argument) {
  TCall call{event, user, "", "", 0};
  if (event == NCEVENT_RENAMED && argument) {
    // For a rename the argument is not a channel but points to two strings, the old path and then
    // the new one. They are copied, so the record does not depend on that memory once the callback
    // returns.
    const char* const* pair = (const char* const*)argument;
    call.oldPath = pair[0];
    call.newPath = pair[1];
  }
  nc::NCEnumChannels(CountChannel, (DWORD)&call.liveChannels);
  calls.push_back(call);
}

}  // namespace

TEST(Notification, PairsAreCalledOnceInRegistrationOrder) {
  std::string folder = NewFolder("ncmod_notify");
  std::string path = folder + "\\before.chn";
  ASSERT_TRUE(WriteChannelFile(path, "before"));

  calls.clear();
  // A registration is identified by procedure and user value together. The repeated pair with 1
  // adds nothing, so three calls give two notifications, for 1 and then 2. Removing a pair that
  // was not registered still returns 1.
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 1, 1));
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 1, 1));
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 2, 1));
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 99, 0));  // never registered

  char name[100] = "after";
  char newPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(path.c_str(), name, newPath));
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(1u, calls[0].user);
  EXPECT_EQ(2u, calls[1].user);
  for (const TCall& call : calls) {
    EXPECT_EQ(NCEVENT_RENAMED, call.event);
    EXPECT_EQ(path, call.oldPath);
    EXPECT_EQ(folder + "\\after.chn", call.newPath);
    // The renaming channel is live while the callbacks run.
    EXPECT_GE(call.liveChannels, 1);
  }

  calls.clear();
  // One removal is enough for the pair registered twice, leaving only the one with 2.
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 1, 0));
  char again[100] = "again";
  char againPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(newPath, again, againPath));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(2u, calls[0].user);

  // Also needed for the tests that follow: a pair left registered would go on receiving their
  // notifications.
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(Record, 2, 0));
  calls.clear();
  char last[100] = "last";
  char lastPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(againPath, last, lastPath));
  EXPECT_EQ(folder + "\\last.chn", std::string(lastPath));
  EXPECT_TRUE(calls.empty());
}

TEST(Notification, NullCallbackIsRefused) {
  EXPECT_EQ(0, nc::NCRegisterNotificationProc(0, 5, 1));
  EXPECT_EQ(13u, nc::NCGetLastError(0));
  // Null is refused only when registering; removing it succeeds like any other unknown pair.
  EXPECT_EQ(1, nc::NCRegisterNotificationProc(0, 5, 0));
}

// ------------------------------------------------------------ enumeration

namespace {

std::vector<NCHANNEL> seen;

// The channel is stored before the limit is tested, so a limit of 1 still collects one channel and
// then stops; with 100 and two channels the callback keeps returning 1.
int WINAPI Collect(NCHANNEL channel, DWORD limit) {
  seen.push_back(channel);
  return seen.size() < limit ? 1 : 0;
}

}  // namespace

TEST(Enumeration, NewestFirstUntilTheCallbackSaysStop) {
  std::string folder = NewFolder("ncmod_enum");
  std::string path = folder + "\\enum.chn";
  ASSERT_TRUE(WriteChannelFile(path, "enum"));
  // Opening one file twice gives two separate handles. The exact counts below also require that
  // earlier tests have released their channels.
  NCHANNEL older = OpenChannel(path);
  ASSERT_TRUE(older != 0);
  NCHANNEL newer = OpenChannel(path);
  ASSERT_TRUE(newer != 0);

  seen.clear();
  EXPECT_EQ(1, nc::NCEnumChannels(Collect, 100));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(newer, seen[0]);
  EXPECT_EQ(older, seen[1]);

  seen.clear();
  // Stopping early is not a failure: the enumeration returns 1 just as when it runs to the end.
  EXPECT_EQ(1, nc::NCEnumChannels(Collect, 1));
  EXPECT_EQ(1u, seen.size());

  EXPECT_EQ(0, nc::NCEnumChannels(0, 0));
  EXPECT_EQ(13u, nc::NCGetLastError(0));

  nc::NCDeselectChannel(newer);
  nc::NCDeselectChannel(older);
  seen.clear();
  EXPECT_EQ(1, nc::NCEnumChannels(Collect, 100));
  EXPECT_TRUE(seen.empty());
}

TEST(Handles, ReleasedHandleAnswersOne) {
  std::string folder = NewFolder("ncmod_handle");
  std::string path = folder + "\\gone.chn";
  ASSERT_TRUE(WriteChannelFile(path, "gone"));
  NCHANNEL channel = OpenChannel(path);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(0u, nc::NCGetLastError(channel));
  nc::NCDeselectChannel(channel);
  // A released handle is recognised and answered with code 1, as is the address of a local
  // variable that was never a channel.
  EXPECT_EQ(1u, nc::NCGetLastError(channel));
  int local = 0;
  EXPECT_EQ(1u, nc::NCGetLastError(&local));
}

TEST(Misc, AssertProcIsStored) {
  // Leaves error 5 so that the final 0 shows the registration cleared it. FormatText only lends
  // its address here; its signature plays no part.
  nc::NCStartup(511, 0);
  EXPECT_EQ(1, nc::NCRegisterAssertProc((void*)&FormatText));
  EXPECT_EQ(0u, nc::NCGetLastError(0));
}
