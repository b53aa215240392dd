// The option file: defaults, typed reading, the write that keeps what it
// did not understand and never leaves half a file, the one settings object
// in the documents folder, and the shared state routines.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "pxtest_dir.h"

#include "settings.h"

namespace {

// A file in a folder of this run.
std::string TempFile(const char* name) {
  // The folder is made at the first call and shared by the later ones, so tests that must not see
  // each other's files need different names.
  static std::string folder = NewTestFolder("alarmbase");
  return folder + "\\" + name;
}

// Replaces the file with exactly these bytes: CREATE_ALWAYS drops earlier content, and the length
// comes from size(), so zero bytes inside the text are written too. A failed ASSERT leaves only
// this helper, not the test that called it.
void WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
  CloseHandle(file);
}

TEST(Settings, ReadValuesAndDefaults) {
  struct Case {
    const char* stored;  // lines of the Windows and Display Properties sections
    int itemHeight;
    bool class2, class3;
  } cases[] = {
      {"ChannelListItemHeight=60", 90, true, false},
      {"ChannelListItemHeight=500", 200, true, false},
      {"ChannelListItemHeight=tall", 140, true, false},
      {"channellistitemheight=120", 120, true, false},  // keys without case
      {"", 140, true, false},
      {"SoundAlarmCLassEnabled_2=0\r\nSoundAlarmCLassEnabled_3=7", 140, false, true},
  };
  for (const Case& c : cases) {
    std::string path = TempFile("alarm_settings_read.opt");
    // The same lines go under both headers, so one string can hold a key of either section; each
    // getter reads its own. The lower-case header shows that section names match without case:
    // unmatched, 60 would give the default 140 and not the clamped 90.
    WriteText(path, std::string("[windows]\r\n") + c.stored + "\r\n[Display Properties]\r\n" + c.stored + "\r\n");
    TSettings settings(path);
    EXPECT_EQ(c.itemHeight, settings.GetChannelListItemHeight()) << c.stored;
    EXPECT_EQ(c.class2, settings.GetSoundAlarmClassEnabled(2)) << c.stored;
    // Class 3 is off by default, so the last case shows that a stored 7 counts as on. Class 2 is
    // on by default and needs the stored 0.
    EXPECT_EQ(c.class3, settings.GetSoundAlarmClassEnabled(3)) << c.stored;
    EXPECT_TRUE(settings.GetSoundAlarmClassEnabled(1));
    EXPECT_FALSE(settings.GetSoundAlarmClassEnabled(9));
    // No case stores any of these keys, so the checks down to the splash screen pin the defaults.
    EXPECT_EQ(100, settings.GetNormalRect().left);
    EXPECT_EQ(580, settings.GetNormalRect().bottom);
    EXPECT_EQ(-1, settings.GetSelectedChannel());
    EXPECT_EQ(224, settings.GetChannelListColWidth(3));
    EXPECT_TRUE(settings.GetShowSplashScreen());
    EXPECT_EQ(ExeFolder() + "sound_alarm_class_4.wav", settings.GetSoundAlarmClassFileName(4));
    // A class without a sound of its own, such as 7, falls back to the file of class 1.
    EXPECT_EQ(ExeFolder() + "sound_alarm_class_1.wav", settings.GetSoundAlarmClassFileName(7));
  }
}

TEST(Settings, TimeoutsByNumber) {
  std::string path = TempFile("alarm_settings_timeouts.opt");
  // One key overrides its default, 3 in place of 35; the other holds no integer and must leave the
  // default 60.
  WriteText(path, "[System]\r\nNextRetryOpen=3\r\nWaitForPrompt=soon\r\n");
  TSettings settings(path);
  // In the order of TTimeout: a value put into the middle of the enum shifts this table and the
  // number 13 below.
  const int defaults[TO_COUNT] = {60, 30, 55, 10, 30, 60, 30, 60, 180, 35, 120, 10, 360, 2};
  for (int i = 0; i < TO_COUNT; ++i) EXPECT_EQ(i == TO_NEXT_RETRY_OPEN ? 3 : defaults[i], settings.GetTimeout(i)) << i;
  EXPECT_STREQ("DelayBeforeConnectingAlarmChannel", TSettings::TimeoutKey(13));
  // One past the last number raises; it does not fall back to some default.
  EXPECT_THROW(settings.GetTimeout(TO_COUNT), Exception);
}

TEST(Settings, NegativeColumnRaises) {
  TSettings settings(TempFile("alarm_settings_columns.opt"));
  try {
    settings.SetAlarmListColWidth(-1, 10);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ("Column need to be at least 0", error.Message);
  }
  EXPECT_THROW(settings.SetChannelListColWidth(-2, 10), Exception);
  // Column 0 is the lowest allowed one, so the check must refuse only what is below it.
  settings.SetAlarmListColWidth(0, 77);
  EXPECT_EQ(77, settings.GetAlarmListColWidth(0));
  settings.SetOpenChannelName(0, "CH-1");
  EXPECT_EQ("CH-1", settings.GetOpenChannelName(0));
  settings.SetOpenChannelName(0, "");  // an empty text removes the key
  // Looks into the section's own lines, because the getter alone could not tell a removed key from
  // one stored with an empty text.
  EXPECT_EQ(-1, settings.Section(SETTINGS_CHANNELS).IndexOfName("OpenChannelName_0"));
}

TEST(Settings, FirstStartWritesTheCeasedLimit) {
  std::string path = TempFile("alarm_settings_first.opt");
  { TSettings settings(path); }
  // The object in the block above is already gone and its destructor has written the file, so this
  // one reads what a first start leaves behind.
  TSettings again(path);
  // Read from the section itself: GetMaxNumberOfCeasedAlarms would answer 200 for a missing key as
  // well.
  EXPECT_EQ("200", again.Section(SETTINGS_CHANNELS).Values("MaxNumberOfCeasedAlarms"));
  std::string text = ReadFileText(path);
  // Pins the whole layout: all four headers are written even when their sections are empty, with a
  // blank line between sections and none after the last.
  EXPECT_EQ("[Windows]\r\n\r\n[Channels]\r\nMaxNumberOfCeasedAlarms=200\r\n\r\n[Display Properties]\r\n\r\n[System]\r\n", text);
}

TEST(Settings, WriteKeepsWhatItDidNotUnderstand) {
  std::string path = TempFile("alarm_settings_keep.opt");
  // Two kinds of unknown content: a strange key inside a known section, and a whole strange
  // section standing between two known ones.
  WriteText(path, "[Windows]\r\nLeft=7\r\nFutureKey=x y\r\n[Plugins]\r\nOne=1\r\n[System]\r\nWaitForLogon=12\r\n");
  {
    TSettings settings(path);
    settings.SetChannelListWidth(333);
    // Written by hand so that a failure can show its reason. The destructor writes the same
    // content once more at the end of the block.
    ASSERT_TRUE(settings.WriteSettings()) << settings.LastError();
  }
  TSettings again(path);
  EXPECT_EQ(7, again.GetNormalRect().left);
  EXPECT_EQ(333, again.GetChannelListWidth());
  EXPECT_EQ("x y", again.GetText(SETTINGS_WINDOWS, "FutureKey"));
  EXPECT_EQ(12, again.GetTimeout(TO_WAIT_FOR_LOGON));
  std::string text = ReadFileText(path);
  // The line break in front makes sure that the header begins a line of its own and was not joined
  // to the text before it.
  EXPECT_NE(std::string::npos, text.find("\r\n[Plugins]\r\nOne=1\r\n")) << text;
}

TEST(Settings, DamagedFileGivesDefaults) {
  std::string path = TempFile("alarm_settings_damaged.opt");
  WriteText(path, std::string("\x00\xff[Wind\x00ows\r\nLeft==\x01\r\n[]\r\n=5\r\nShowCmd\r\n", 30));
  TSettings settings(path);
  // The value after the first "=" is "=\x01", which is no integer, so the default stands.
  EXPECT_EQ(100, settings.GetNormalRect().left);
  EXPECT_EQ(1, settings.GetShowCmd());
}

TEST(Settings, FailedWriteLeavesTheOldFile) {
  std::string path = TempFile("alarm_settings_failed.opt");
  WriteText(path, "[Windows]\r\nLeft=5\r\n");
  // The name WriteSettings uses for its new file. A folder of that name makes creating the file
  // fail before the old file is touched.
  std::string fresh = path + ".new";
  // Clears what an interrupted earlier run may have left, or the CreateDirectoryA below would
  // fail.
  RemoveDirectoryA(fresh.c_str());
  ASSERT_TRUE(CreateDirectoryA(fresh.c_str(), nullptr));  // the new file cannot be made
  std::string reported;
  {
    TSettings settings(path);
    // Differs from the 5 on disk, so a write that reached the old file would show in the last
    // comparison.
    settings.SetInt(SETTINGS_WINDOWS, "Left", 9);
    EXPECT_FALSE(settings.WriteSettings());
    EXPECT_NE(std::string::npos, settings.LastError().find("Failed to write the option file")) << settings.LastError();
    // Set before the block ends, because the destructor is what calls it; the default would open
    // the exception box. The captured text is declared outside the block and so outlives the
    // object.
    settings.OnWriteFailed = [&](const AnsiString& error) { reported = error; };
  }
  // The write at the end failed too, and said so.
  EXPECT_NE(std::string::npos, reported.find("Failed to write the option file " + path)) << reported;
  EXPECT_EQ("[Windows]\r\nLeft=5\r\n", ReadFileText(path));
  RemoveDirectoryA(fresh.c_str());
}

TEST(Settings, OneObjectInTheDocumentsFolder) {
  std::string file = OptionFileName();
  // Starts without an option file, so the limit found at the end must come from this run's write.
  DeleteFileA(file.c_str());
  TSettings* first = TSettings::Instance();
  TSettings* second = TSettings::Instance();
  EXPECT_EQ(first, second);
  first->Free();
  EXPECT_EQ(first, TSettings::Instance());
  EXPECT_EQ(file, first->FileName());
  char documents[MAX_PATH];
  ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents));
  EXPECT_EQ(std::string(documents) + "\\Alertdesk\\Alertdesk.opt", file);
  EXPECT_EQ(std::string(documents) + "\\Alertdesk\\Log Files", LogFolder());
  // Deletes the object, whose destructor writes the file; "first" and "second" dangle from here
  // on.
  FreeSingletons();  // the program's end writes the file
  EXPECT_NE(std::string::npos, ReadFileText(file).find("MaxNumberOfCeasedAlarms=200"));
  // A second call finds nothing left to free and must do no harm.
  FreeSingletons();
}

TEST(StateRoutines, TextsColoursAndTimes) {
  struct Case {
    int state;
    const char* text;
    COLORREF colour;
  } cases[] = {{0, "Stopped", RGB(192, 192, 192)},
               {1, "Connecting...", RGB(255, 153, 0)},
               {2, "Connected", RGB(176, 208, 176)},
               {3, "ERROR - Stopped", RGB(255, 0, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, StateText(c.state));
    EXPECT_EQ(c.colour, StateColour(c.state));
  }
  EXPECT_EQ("09:07", FormatHourMinute(EncodeTime(9, 7, 5, 0)));
  // Seconds are cut off, not rounded: 23:59:59 stays "23:59", and the date part has no effect.
  EXPECT_EQ("23:59", FormatHourMinute(EncodeDate(2009, 3, 3) + EncodeTime(23, 59, 59, 0)));
  EXPECT_THROW(ReadFileText("C:\\no\\such\\file.txt"), Exception);
  HDC dc = CreateCompatibleDC(nullptr);
  // Nothing is compared here: both calls only have to return, the first through the early exit for
  // an empty text.
  DrawAngledText(dc, 0, 0, "", 90);
  DrawAngledText(dc, 0, 0, "text", 90);
  DeleteDC(dc);
}

}  // namespace
