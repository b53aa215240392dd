// The start-up periphery: directory migration and channel lookup, the
// system and feedback texts, the crash report. A crash report takes up to a
// minute in a slow VM; nothing here depends on how long it takes.
// px-test: own-main
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "crashdump/bugslayer.h"
#include "cfgvault.h"
#include "crashreport.h"
#include "migrate.h"
#include "pathutil.h"
#include "pxprop.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "regutil.h"
#include "sysinfo.h"

namespace {

// Path below HKEY_CURRENT_USER. Its default value is the user's channel directory, and its
// "AskIfMove" value records whether the question of moving the channel files has been settled.
const char kChnFilesKey[] = "Software\\Norvalis\\Orvel Kit\\ChnFiles";

// True for folders as well as files, since it only asks whether the path has attributes at all.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The stored name and the file name are independent, which the lookup tests rely on. The size
// passed to Set includes the terminating zero. A failed write is reported here, but ASSERT_TRUE
// leaves only this helper and the calling test goes on.
void WriteChannel(const std::string& path, const char* name) {
  TPropList list("CHN", 256);
  list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
  ASSERT_TRUE(list.Write(path.c_str(), 0)) << path;
}

// One string value of a key, kept and put back; absent stays absent.
class TKeptValue {
 public:
  // A null value name stands for the key's default value and is kept as an empty string. If the
  // key cannot be opened, had stays false, so the destructor will delete whatever value a test has
  // created since.
  TKeptValue(const char* key, const char* value) : key(key), value(value ? value : "") {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return;
    char text[600] = "";
    // One byte less than the buffer: the array starts out all zero, so the text stays terminated
    // even when the registry data comes without its own zero.
    DWORD bytes = sizeof text - 1;
    had = RegQueryValueExA(handle, value, nullptr, nullptr, (BYTE*)text, &bytes) == ERROR_SUCCESS;
    old = text;
    RegCloseKey(handle);
  }
  ~TKeptValue() {
    if (!restore) return;
    HKEY handle;
    // Creates the key rather than opening it, so that the old value can go back even if the key
    // has vanished in the meantime.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
      return;
    const char* name = value.empty() ? nullptr : value.c_str();
    if (had)
      RegSetValueExA(handle, name, 0, REG_SZ, (const BYTE*)old.c_str(), (DWORD)old.size() + 1);
    else
      RegDeleteValueA(handle, name);
    RegCloseKey(handle);
  }
  static std::string Read(const char* key, const char* value) {
    TKeptValue now(key, value);
    now.restore = false;
    return now.had ? now.old : "<none>";
  }

 private:
  std::string key, value, old;
  bool had = false;
  bool restore = true;
};

// Writes "AskIfMove" as given, or deletes it for a null value, which puts the question back to
// never answered. The key is created if needed, so deletion also works on a fresh profile.
void SetAsk(const char* key, const char* value) {
  HKEY handle;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr));
  if (value)
    RegSetValueExA(handle, "AskIfMove", 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
  else
    RegDeleteValueA(handle, "AskIfMove");
  RegCloseKey(handle);
}

// Answers the migration boxes in turn from a script (IDCANCEL once it is
// used up) and keeps what each box said, without a watchdog thread.
class TMigrationAnswers {
 public:
  struct Seen {
    std::string caption, text;
    UINT type;
  };
  explicit TMigrationAnswers(std::vector<int> script) : answers(std::move(script)) {}
  size_t Used() const { return seen.size(); }
  const std::vector<Seen>& SeenBoxes() const { return seen; }
  // The boxes for the migration to ask.
  TMigrationBox Boxes() {
    // The returned function holds a pointer to this object, so the object must outlive the
    // migration call that uses it.
    return [this](const char* text, const char* caption, UINT type) {
      // The index is taken before the box is recorded, so the first box gets answers[0]. With the
      // script {IDYES}, a second box has index 1, finds no answer and is cancelled, yet still
      // counts in Used().
      size_t index = seen.size();
      seen.push_back({caption ? caption : "", text ? text : "", type});
      return index < answers.size() ? answers[index] : IDCANCEL;
    };
  }

 private:
  std::vector<int> answers;
  std::vector<Seen> seen;
};

// Gives each test a former folder with two channel files and an open channel question. Member
// order matters: the locks are constructed before the registry values are saved and destroyed
// after they are put back, so the whole save, change and restore happens while the locks are held.
class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    ASSERT_TRUE(channelLock.Held());
    root = NewTestFolder("migrate");
    ASSERT_FALSE(root.empty());
    // Only "old" is created below. "new" is left absent, so that tests can see whether a migration
    // makes it; the one that needs a conflict creates it itself.
    former = root + "\\old";
    current = root + "\\new";
    CreateDirectoryA(former.c_str(), nullptr);
    CreateDirectoryA((former + "\\sub").c_str(), nullptr);
    WriteChannel(former + "\\one.chn", "One");
    WriteChannel(former + "\\sub\\two.chn", "Two");
    // The value found on the machine was already saved by channelAsk, a member constructed before
    // SetUp runs. Only the channel question is reopened here, not the one for command files.
    SetAsk(kChnFilesKey, nullptr);
  }
  TTestLock lock{"tellarc-app-registry"};
  // The channel directory setting is shared with the naming module's tests,
  // which take turns at it under this lock.
  TTestLock channelLock{"pxtest-nc-registry"};
  // The user's channel setting and both questions as they were.
  TKeptValue channelDir{kChnFilesKey, nullptr};
  TKeptValue channelAsk{kChnFilesKey, "AskIfMove"};
  TKeptValue commandAsk{QV_PRODUCT_KEY, "AskIfMove"};
  std::string root, former, current;
};

// "0" means settled and "1" means still to ask. With both questions settled, the two migrations
// must return 1 without a box; the empty script would still record one if it came up.
TEST_F(MigrationTest, AnAnsweredQuestionIsNotAskedAgain) {
  SetAsk(kChnFilesKey, "0");
  SetAsk(QV_PRODUCT_KEY, "0");
  TMigrationAnswers boxes({});
  EXPECT_EQ(1, MigrateChannelDirectory(boxes.Boxes()));
  EXPECT_EQ(1, MigrateCmdFileDirectory(boxes.Boxes()));
  EXPECT_EQ(0u, boxes.Used());
  EXPECT_TRUE(MigrationAnswered(kChnFilesKey));
  SetAsk(kChnFilesKey, "1");
  EXPECT_FALSE(MigrationAnswered(kChnFilesKey));
}

// The former folder of the application data, found by the start-up's own
// search; Cancel leaves it and asks again next time.
TEST_F(MigrationTest, TheFormerApplicationDataFolderIsFoundAndCancelKeepsIt) {
  char appData[MAX_PATH];
  ASSERT_TRUE(NCGetFolderPath(CSIDL_APPDATA, nullptr, 0, appData));
  // This is the place the migration searches by itself, so the test has to build it in the real
  // application data folder instead of under root.
  std::string area = std::string(appData) + "\\Norvalis\\" + QV_FORMER_AREA;
  std::string chnFiles = area + "\\ChnFiles";
  ASSERT_TRUE(CreateDirectoryPath(chnFiles.c_str()));
  WriteChannel(chnFiles + "\\kept.chn", "Kept");
  // The second round is the real check: had the first Cancel stored an answer, no box would appear
  // and Used() would be 0.
  for (int round = 0; round < 2; ++round) {
    TMigrationAnswers boxes({IDCANCEL});
    EXPECT_EQ(1, MigrateChannelDirectory(boxes.Boxes()));
    EXPECT_EQ(1u, boxes.Used()) << round;
    EXPECT_TRUE(Exists(chnFiles + "\\kept.chn"));
    EXPECT_EQ("<none>", TKeptValue::Read(kChnFilesKey, "AskIfMove"));
  }
  // With the former folder gone there is nothing to move, so the same call must now succeed
  // without asking, although the question is still open.
  DeleteDirectoryTree(area);
  TMigrationAnswers none({});
  EXPECT_EQ(1, MigrateChannelDirectory(none.Boxes()));
  EXPECT_EQ(0u, none.Used());
}

TEST_F(MigrationTest, EqualFoldersAskNothingAndLeaveTheQuestionOpen) {
  TMigrationAnswers boxes({});
  // The same folder through a variable and in other case.
  SetEnvironmentVariableA("QVMIGRATETEST", root.c_str());
  // The variable holds root, so this expands to root\OLD, while former is root\old. The migration
  // must expand the variable and ignore case to see that they are one folder.
  std::string same = "%QVMIGRATETEST%\\OLD";
  EXPECT_EQ(1, MigrateDirectory(QV_CHANNEL_MIGRATION, former.c_str(), same.c_str(), boxes.Boxes()));
  SetEnvironmentVariableA("QVMIGRATETEST", nullptr);
  EXPECT_EQ(0u, boxes.Used());
  // Nothing was asked, so nothing may be recorded either; a later migration between different
  // folders can still ask.
  EXPECT_EQ("<none>", TKeptValue::Read(kChnFilesKey, "AskIfMove"));
  EXPECT_TRUE(Exists(former + "\\one.chn"));
}

// The real message box, answered by a watchdog.
TEST_F(MigrationTest, CancelChangesNothing) {
  DialogAnswerer boxes({{IDCANCEL, "", {}, {}}}, IDCANCEL, "Use new channel file directory?");
  // No box function is passed here, so the migration falls back to its own message box, which
  // appears on screen and needs the answerer above.
  EXPECT_EQ(1, MigrateDirectory(QV_CHANNEL_MIGRATION, former.c_str(), current.c_str()));
  ASSERT_EQ(1u, boxes.Used());
  EXPECT_EQ("Use new channel file directory?", boxes.SeenBoxes()[0].caption);
  EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("move your existing channel files"));
  EXPECT_EQ("<none>", TKeptValue::Read(kChnFilesKey, "AskIfMove"));
  EXPECT_TRUE(Exists(former + "\\one.chn"));
  EXPECT_FALSE(Exists(current + "\\one.chn"));
}

TEST_F(MigrationTest, YesMovesTheFilesAndDropsTheOldSetting) {
  // The setting is written first so that its absence at the end shows the migration removed it,
  // not that it was never there.
  ASSERT_TRUE(NCSetChannelDirectory((char*)former.c_str(), 0));
  TMigrationAnswers boxes({IDYES});
  EXPECT_EQ(1, MigrateDirectory(QV_CHANNEL_MIGRATION, former.c_str(), current.c_str(), boxes.Boxes()));
  EXPECT_EQ(1u, boxes.Used());
  EXPECT_TRUE(Exists(current + "\\one.chn"));
  EXPECT_TRUE(Exists(current + "\\sub\\two.chn"));
  // The emptied former folder must go too, together with its "sub" folder.
  EXPECT_FALSE(Exists(former));
  EXPECT_EQ("<none>", TKeptValue::Read(kChnFilesKey, nullptr));
  // Yes and No both settle the question with "0"; only Cancel leaves it open.
  EXPECT_EQ("0", TKeptValue::Read(kChnFilesKey, "AskIfMove"));
}

// After No, the former folder is written as the user's channel directory, so the program keeps
// finding the files where they are.
TEST_F(MigrationTest, NoKeepsTheOldFolderAsTheUsersSetting) {
  TMigrationAnswers boxes({IDNO});
  EXPECT_EQ(1, MigrateDirectory(QV_CHANNEL_MIGRATION, former.c_str(), current.c_str(), boxes.Boxes()));
  EXPECT_EQ(former, TKeptValue::Read(kChnFilesKey, nullptr));
  EXPECT_EQ("0", TKeptValue::Read(kChnFilesKey, "AskIfMove"));
  EXPECT_TRUE(Exists(former + "\\one.chn"));
}

TEST_F(MigrationTest, AMoveThatStopsHalfWayKeepsEveryFileAndSaysWhereToCopy) {
  // A file of the same name already in the new folder stops that one copy.
  CreateDirectoryA(current.c_str(), nullptr);
  WriteChannel(current + "\\one.chn", "Newer");
  // The second answer is for the error box that follows the failed move.
  TMigrationAnswers boxes({IDYES, IDOK});
  // The only migration result of 0 among these tests: a Yes whose move did not complete. Cancel,
  // No and equal folders all give 1.
  EXPECT_EQ(0, MigrateDirectory(QV_CMDFILE_MIGRATION, former.c_str(), current.c_str(), boxes.Boxes()));
  ASSERT_EQ(2u, boxes.Used());
  EXPECT_EQ("Error", boxes.SeenBoxes()[1].caption);
  EXPECT_NE(std::string::npos, boxes.SeenBoxes()[1].text.find("Failed to move command files!"));
  EXPECT_NE(std::string::npos, boxes.SeenBoxes()[1].text.find(current));
  // The conflicting file stays in the former folder while the other one has moved, so the move
  // carries on past a single failure and neither file is lost.
  EXPECT_TRUE(Exists(former + "\\one.chn"));
  EXPECT_TRUE(Exists(current + "\\sub\\two.chn"));
  EXPECT_FALSE(Exists(former + "\\sub\\two.chn"));
  // Reading the stored name back shows that the file in the new folder was not overwritten: it
  // would say "One" instead of "Newer".
  char name[101] = "";
  TPropList list("CHN", 256);
  ASSERT_TRUE(list.Read((current + "\\one.chn").c_str(), 256));
  list.Get(&GUID_NC_NAME, 0, name, 100);
  EXPECT_STREQ("Newer", name);
  // The question counts as settled even though the move failed. For command files the answer sits
  // under the product key, not under the channel key.
  EXPECT_EQ("0", TKeptValue::Read(QV_PRODUCT_KEY, "AskIfMove"));
}

TEST_F(MigrationTest, AChannelIsFoundByItsStoredNameWithoutChangingTheCurrentDirectory) {
  // Both files match "three" when case is ignored. Getting three.chn back therefore shows that
  // caps.CHN was passed over because of its extension.
  WriteChannel(former + "\\sub\\caps.CHN", "Three");
  WriteChannel(former + "\\sub\\three.chn", "THREE");
  char before[MAX_PATH], after[MAX_PATH], out[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  // The file stores "Two" and the search asks for "two", so names are compared without regard to
  // case.
  ASSERT_TRUE(FindChannelFileByName("two", (former + "\\sub").c_str(), out, sizeof out, 0));
  EXPECT_EQ(former + "\\sub\\two.chn", out);
  // Capital extensions are not channel files.
  ASSERT_TRUE(FindChannelFileByName("three", (former + "\\sub").c_str(), out, sizeof out, 0));
  EXPECT_EQ(former + "\\sub\\three.chn", out);
  // The last argument decides about subfolders: with 0 only the given folder is searched and
  // two.chn in "sub" is missed, with 1 it is found. A failed search leaves the output empty.
  EXPECT_FALSE(FindChannelFileByName("two", former.c_str(), out, sizeof out, 0));
  EXPECT_STREQ("", out);
  ASSERT_TRUE(FindChannelFileByName("Two", former.c_str(), out, sizeof out, 1));
  EXPECT_EQ(former + "\\sub\\two.chn", out);
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(before, after);

  // "sub/name" below the channel directory.
  ASSERT_TRUE(NCSetChannelDirectory((char*)former.c_str(), 0));
  // The part before the slash picks the subfolder and the rest is looked up as a stored name.
  // "one" is found directly in the channel directory, but "sub/one" fails because the search does
  // not go back up to the parent.
  ASSERT_TRUE(ResolveRelativePath("sub/TWO", out, sizeof out));
  EXPECT_EQ(former + "\\sub\\two.chn", out);
  ASSERT_TRUE(ResolveRelativePath("one", out, sizeof out));
  EXPECT_EQ(former + "\\one.chn", out);
  EXPECT_FALSE(ResolveRelativePath("sub/one", out, sizeof out));
  EXPECT_FALSE(ResolveRelativePath("", out, sizeof out));
}

// The input has the layout of __DATE__, where a one-digit day is padded with a space that must
// become a zero. Month names match in any case, and an unknown one such as "Foo" gives month 13
// instead of an error.
TEST(BuildDate, FromTheCompilersDateText) {
  struct Case {
    const char* date;
    const char* joined;
    const char* plain;
  } cases[] = {{"Apr 12 2010", "2010-04-12", "20100412"}, {"Jan  5 2011", "2011-01-05", "20110105"},
               {"Dec 31 1999", "1999-12-31", "19991231"}, {"Foo  1 2020", "2020-13-01", "20201301"},
               {"DEC 24 2026", "2026-12-24", "20261224"}};
  for (const Case& c : cases) {
    char text[32];
    FormatBuildDate(c.date, 1, text, sizeof text);
    EXPECT_STREQ(c.joined, text) << c.date;
    FormatBuildDate(c.date, 0, text, sizeof text);
    EXPECT_STREQ(c.plain, text) << c.date;
  }
  // Ten characters for yyyy-mm-dd and eight for yyyymmdd. The date of the build itself is not
  // fixed, so only the lengths and the matching year can be checked.
  EXPECT_EQ(10u, strlen(GetBuildDateText()));
  EXPECT_EQ(8u, strlen(GetBuildDate()));
  EXPECT_EQ(std::string(GetBuildDateText()).substr(0, 4), std::string(GetBuildDate()).substr(0, 4));
}

// A line break becomes %0D%0A whether it was written as "\r\n" or as "\n" alone, so a carriage
// return adds nothing of its own. "=" and "&" pass through unchanged.
TEST(MailText, IsEscapedIntoABufferOfTheNeededSize) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {{"a b%\r\n", "a%20b%25%0D%0A"}, {"", ""}, {"\n\n", "%0D%0A%0D%0A"}, {"x=1&y", "x=1&y"}};
  for (const Case& c : cases) {
    // A line feed grows six times: more than three times the text plus one.
    size_t need = EscapedMailTextSize(c.text);
    EXPECT_EQ(strlen(c.escaped) + 1, need) << c.text;
    // One character more than needed, filled with '#', so that a write past the announced size
    // shows. For "\n\n" the need is 13, the buffer has 14 characters and out[13] must still be
    // '#'.
    std::string out(need + 1, '#');
    EscapeMailText(c.text, &out[0]);
    EXPECT_STREQ(c.escaped, out.c_str()) << c.text;
    EXPECT_EQ('#', out[need]) << c.text;
  }
}

// The same pack text means different things by version: " A" adds nothing to Windows 95 but makes
// Windows 98 "SE", and " C" makes Windows 95 "OSR2". NT versions without a name of their own, such
// as 6.1 and 10.0, start directly with the edition, the service pack or the build.
TEST(VersionText, TableOfSystems) {
  struct Case {
    DWORD platform, major, minor, build;
    const char* pack;
    const char* type;
    const char* text;
  } cases[] = {
      {VER_PLATFORM_WIN32s, 3, 1, 0, "", "", "Microsoft Win32s "},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, " C", "", "Microsoft Windows 95 OSR2 "},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, " A", "", "Microsoft Windows 95 "},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, " A", "", "Microsoft Windows 98 SE "},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, "", "", "Microsoft Windows Me "},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", "LanManNT",
       "Microsoft Windows NT Server version 4.0 Service Pack 6 (Build 1381)"},
      {VER_PLATFORM_WIN32_NT, 5, 0, 2195, "Service Pack 4", "ServerNT",
       "Microsoft Windows 2000 Advanced Server Service Pack 4 (Build 2195)"},
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3", "WinNT",
       "Microsoft Windows XP Professional Service Pack 3 (Build 2600)"},
      {VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1", "WinNT", "Professional Service Pack 1 (Build 7601)"},
      {VER_PLATFORM_WIN32_NT, 10, 0, 19045, "", "", " (Build 19045)"},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOA info = {};
    info.dwPlatformId = c.platform;
    info.dwMajorVersion = c.major;
    info.dwMinorVersion = c.minor;
    info.dwBuildNumber = c.build;
    strcpy(info.szCSDVersion, c.pack);
    char text[400];
    FormatWindowsVersion(info, c.type, text);
    EXPECT_STREQ(c.text, text) << c.text;
  }
  char text[400];
  ASSERT_TRUE(GetWindowsVersionText(text));
  // The running system can be any NT version, so only the build part is checked. The rows for
  // Win32s and Windows 9x have no such part.
  EXPECT_NE(nullptr, strstr(text, "(Build ")) << text;
}


// The version text of this program run again under a Windows version set
// for it in the prefix.
std::string VersionTextUnder(const char* version) {
  // Wine reads the per-program version when a process starts, so this process cannot switch its
  // own and a child has to be started. The settings key carries the name of the executable, and
  // parent and child share that name. Failures come back as texts in angle brackets, which fail
  // the caller's checks and show up in its message.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const char* name = strrchr(self, '\\') + 1;
  std::string key = std::string("Software\\Wine\\AppDefaults\\") + name;
  RegEnsureKey(HKEY_CURRENT_USER, key.c_str());
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return "<no key>";
  RegSetValueExA(handle, "Version", 0, REG_SZ, (const BYTE*)version, (DWORD)strlen(version) + 1);
  RegCloseKey(handle);
  std::string folder = NewTestFolder("winver");
  std::string out = folder + "\\version.txt";
  // Main answers this switch before any test runs. Both paths are quoted because they may contain
  // spaces, and main expects exactly two arguments after the program name.
  std::string command = std::string("\"") + self + "\" --version-text \"" + out + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string text = "<not started>";
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Two minutes at most. The output file is read only after the child has ended, when its
    // contents are complete.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
      text = ReadFileBytes(out);
    } else {
      // A child left running would hold the test's output open.
      TerminateProcess(process.hProcess, 1);
      text = "<hung>";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Removed on every path that started or tried to start the child; otherwise later runs of this
  // program would begin under the forced version.
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  return text;
}

// Finding the text at position 0 means that it starts with it. The detail after "98" is left open,
// while XP must also report build 2600.
TEST(VersionText, UnderTwoWindowsVersionsOfThePrefix) {
  std::string nine = VersionTextUnder("win98");
  EXPECT_EQ(0u, nine.find("Microsoft Windows 98 ")) << nine;
  std::string xp = VersionTextUnder("winxp");
  EXPECT_EQ(0u, xp.find("Microsoft Windows XP ")) << xp;
  EXPECT_NE(std::string::npos, xp.find("(Build 2600)")) << xp;
}

// A value of the classes root (where the shell looks), kept and put back.
class TKeptClass {
 public:
  // Saves the default value of the key. When it is absent, had is false, old stays unset and the
  // destructor deletes the value instead of writing it.
  TKeptClass(const char* key) : key(key) {
    had = RegReadValue(HKEY_CLASSES_ROOT, key, nullptr, old, sizeof old) != 0;
  }
  ~TKeptClass() {
    if (had)
      RegWriteValue(HKEY_CLASSES_ROOT, key.c_str(), nullptr, old, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CLASSES_ROOT, key.c_str(), nullptr);
  }

 private:
  std::string key;
  bool had;
  char old[1024];
};

// A browser of the test's own: an executable without a version resource
// registered for ".htm" in the prefix's classes.
TEST(DefaultBrowser, WithoutVersionResourceIsOnlyItsFileName) {
  TTestLock lock("tellarc-app-registry");
  std::string folder = NewTestFolder("browser");
  ASSERT_FALSE(folder.empty());
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string browser = folder + "\\plainbrowser.exe";
  // A copy of this test program serves as the browser, because it has no version resource, as the
  // checks further down confirm.
  ASSERT_TRUE(CopyFileA(self, browser.c_str(), FALSE));
  const char kOpen[] = "qvtestbrowser\\shell\\open\\command";
  {
    // The inner block ends the life of this object, so ".htm" points back to its former class
    // before the test's class is deleted.
    TKeptClass htm(".htm");
    ASSERT_EQ(ERROR_SUCCESS, RegEnsureKey(HKEY_CLASSES_ROOT, kOpen));
    ASSERT_TRUE(RegWriteValue(HKEY_CLASSES_ROOT, ".htm", nullptr, "qvtestbrowser", REG_SZ));
    // The usual form of an open command, with quotes, folder and "%1" argument. All of that must
    // be stripped to leave "plainbrowser.exe".
    ASSERT_TRUE(RegWriteValue(HKEY_CLASSES_ROOT, kOpen, nullptr, ("\"" + browser + "\" \"%1\"").c_str(), REG_SZ));
    char out[MAX_PATH + 64];
    EXPECT_TRUE(GetDefaultBrowser(out));
    EXPECT_STREQ("plainbrowser.exe", out);
  }
  // Deletes the class with everything below it; a plain RegDeleteKey would refuse a key that still
  // has subkeys.
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "qvtestbrowser");
  char version[64];
  EXPECT_FALSE(GetFileVersionText(browser.c_str(), version));
  EXPECT_STREQ("", version);
  // A system file with a version resource.
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  EXPECT_TRUE(GetFileVersionText((std::string(system) + "\\kernel32.dll").c_str(), version));
  int a, b, c, d;
  EXPECT_EQ(4, sscanf(version, "%d.%d.%d.%d", &a, &b, &c, &d)) << version;
}

// Faults raised in the test: a vectored handler hands the live exception
// pointers to the code under test and lets the program go on.
const DWORD kTestFault = 0xE0000051;
// Set by a test before it raises the fault and empty otherwise, in which case the handler passes
// the fault on.
std::function<void(EXCEPTION_POINTERS*)> OnFault;

// A vectored handler sees every exception in the process, so anything but the test's own code goes
// on to the normal search. Continuing execution makes RaiseException return to its caller as if
// nothing had happened.
LONG CALLBACK CatchTestFault(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != kTestFault || !OnFault) return EXCEPTION_CONTINUE_SEARCH;
  OnFault(pointers);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Flags of 0 make the exception continuable, which the handler depends on to resume. Without
// inlining, the raise keeps a stack frame of its own.
__attribute__((noinline)) void RaiseTestFault() { RaiseException(kTestFault, 0, 0, nullptr); }

// Returns bare file names without the folder, so callers put the path in front again. No match
// gives an empty list.
std::vector<std::string> FilesLike(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(entry.cFileName);
  while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

// Moves on by one character after each hit, so overlapping matches count: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Crash files go to the current directory: each test has a folder of its own.
class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("crash");
    ASSERT_FALSE(folder.empty());
    GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    // The 1 puts this handler at the front of the vectored list.
    handler = AddVectoredExceptionHandler(1, CatchTestFault);
  }
  // OnFault must be cleared because the tests' lambdas capture local variables by reference, and
  // those are gone by now.
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler);
    OnFault = nullptr;
    SetCurrentDirectoryA(before);
  }
  std::string Log() { return ReadFileBytes(folder + "\\tellarc.log"); }
  std::string folder;
  char before[MAX_PATH];
  PVOID handler = nullptr;
};

TEST_F(CrashReportTest, AProgramCrashLeavesDumpLogExceptionKeyAndQuestion) {
  TTestLock lock("tellarc-app-registry");
  // The crash handler leaves its "Exception" key below this one, so the parent is made sure of
  // first.
  RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  int exitCode = 0, result = 0;
  // The exception pointers are valid only while the handler runs, so the whole report is produced
  // inside this call and only the results are kept.
  OnFault = [&](EXCEPTION_POINTERS* pointers) { result = HandleProgramCrash(pointers, &exitCode); };
  RaiseTestFault();
  EXPECT_EQ(1, result);
  EXPECT_EQ(1, exitCode);
  std::vector<std::string> dumps = FilesLike(folder + "\\tellarc_*.dmp");
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ(27u, dumps[0].size()) << dumps[0];  // tellarc_yyyymmdd_hhmmss.dmp
  // "MDMP" is the signature at the start of a minidump file.
  EXPECT_EQ("MDMP", ReadFileBytes(folder + "\\" + dumps[0]).substr(0, 4));
  std::string log = Log();
  for (const char* section :
       {"#====> Application exception occurred at ", "*----> Processor register dump for Thread id 0x",
        "*----> Stack Back Trace <----*", "FrameAddr      Param#1", "*----> System Information <----*",
        "*----> Task List <----*", "Process: ", "Command line: ", "Base        Version         Path", "EIP=",
        "exception 0xE0000051"})
    EXPECT_NE(std::string::npos, log.find(section)) << section << "\n" << log;
  EXPECT_NE(std::string::npos, log.find("kernel32.dll")) << log;

  std::string exception = std::string(QV_PRODUCT_KEY) + "\\Exception";
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, exception.c_str(), 0, KEY_QUERY_VALUE, &key));
  DWORD code = 0, bytes = sizeof code;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Code", nullptr, nullptr, (BYTE*)&code, &bytes));
  EXPECT_EQ(kTestFault, code);
  char frame[400] = "";
  // Set again before each query, because the call replaces it with the size of the data it
  // returned.
  bytes = sizeof frame;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Stack frame 0", nullptr, nullptr, (BYTE*)frame, &bytes));
  // The innermost frame lies in a system DLL, since the fault is raised inside RaiseException and
  // not in the test program's own code.
  EXPECT_NE(nullptr, strstr(frame, ".dll")) << frame;
  bytes = sizeof frame;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Stack frame 1", nullptr, nullptr, (BYTE*)frame, &bytes));
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, exception.c_str());

  ASSERT_NE(nullptr, CrashMessage);
  // 39 is the length of this fixed beginning; the address after it differs from run to run.
  EXPECT_EQ(0, strncmp(CrashMessage, "Exception E0000051 occurred at address ", 39)) << CrashMessage;
  EXPECT_NE(nullptr, strstr(CrashMessage, "Tellarc will be terminated.\nDo you want to save any unsaved data and settings?"));
}

// The clock stopped inside one second, date and all: a report takes up to
// a minute in a slow VM, and may cross midnight.
void WINAPI StoppedClock(SYSTEMTIME* now) {
  *now = SYSTEMTIME{};
  now->wYear = 2026;
  now->wMonth = 12;
  now->wDay = 16;
  // Days count from Sunday as 0, so 3 is Wednesday, which fits this date.
  now->wDayOfWeek = 3;
  now->wHour = 12;
  now->wMinute = 34;
  now->wSecond = 56;
}

TEST_F(CrashReportTest, TwoPluginFaultsInOneSecondShareTheDumpNameAndTheLogGrows) {
  std::vector<LONG> results;
  OnFault = [&](EXCEPTION_POINTERS* pointers) { results.push_back(PluginExceptionFilter(pointers)); };
  // Stands in for GetLocalTime, which has the same signature. It is put back before the first
  // assertion, so a failure cannot leave the clock stopped for later tests.
  CrashClock = StoppedClock;
  RaiseTestFault();
  RaiseTestFault();
  CrashClock = GetLocalTime;
  ASSERT_EQ(2u, results.size());
  for (LONG result : results) EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, result);
  std::vector<std::string> dumps = FilesLike(folder + "\\tellarc_*.dmp");
  // Both reports build the same dump name, so one file remains, while the log is appended to and
  // holds two full reports.
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ("tellarc_20261216_123456.dmp", dumps[0]);
  EXPECT_EQ("MDMP", ReadFileBytes(folder + "\\" + dumps[0]).substr(0, 4));
  std::string log = Log();
  EXPECT_EQ(2u, Count(log, "#====> Application exception occurred at ")) << log;
  EXPECT_EQ(2u, Count(log, "*----> Task List <----*")) << log;
}

TEST_F(CrashReportTest, ACrashLogThatCannotBeOpenedIsSkipped) {
  std::string path = folder + "\\tellarc.log";
  // A share mode of 0 keeps everyone else from opening the file while this handle is open, and
  // CREATE_ALWAYS leaves it empty. An empty log afterwards shows that the report wrote nothing to
  // it.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  LONG result = 0;
  OnFault = [&](EXCEPTION_POINTERS* pointers) { result = PluginExceptionFilter(pointers); };
  RaiseTestFault();
  // Closed before Log(), which could not open the file otherwise.
  CloseHandle(held);
  EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, result);
  EXPECT_EQ("", Log());
  // The dump does not depend on the log.
  EXPECT_EQ(1u, FilesLike(folder + "\\tellarc_*.dmp").size());
}

TEST_F(CrashReportTest, WithTheOverwriteFlagTheDumpHasAFixedName) {
  CrashOverwrite = 1;
  // Only the last extension is cut off: "other.name.log" becomes "other.name", which is 10
  // characters long.
  SetCrashBaseName("other.name.log");
  EXPECT_STREQ("other.name", CrashBaseName);
  EXPECT_EQ(10, CrashBaseLength);
  OnFault = [&](EXCEPTION_POINTERS* pointers) { WriteCrashFiles(pointers, 1, 0); };
  RaiseTestFault();
  // A global flag, so it is reset before the checks; with it set, later dumps would lose the date
  // and time in their names.
  CrashOverwrite = 0;
  EXPECT_EQ("MDMP", ReadFileBytes(folder + "\\other.name.dmp").substr(0, 4));
  // The log follows a dump that worked even without the log flag.
  EXPECT_NE(std::string::npos, ReadFileBytes(folder + "\\other.name.log").find("Stack Back Trace"));
}

TEST(CrashLibrary, ModuleListAndVersions) {
  HMODULE library = LoadLibraryA("BugslayerUtil.dll");
  ASSERT_NE(nullptr, library);
  TGetLoadedModules modules = (TGetLoadedModules)(void*)GetProcAddress(library, "GetLoadedModules");
  ASSERT_NE(nullptr, modules);
  HMODULE list[250], one[1];
  DWORD count = 0;
  // The count receives the number of modules, and the first entry is the program itself.
  ASSERT_TRUE(modules(GetCurrentProcessId(), 250, list, &count));
  EXPECT_GT(count, 3u);
  EXPECT_EQ(GetModuleHandleA(nullptr), list[0]);
  // With room for one module the call fails but still reports the full count, so a caller can tell
  // how large a list it needs.
  EXPECT_FALSE(modules(GetCurrentProcessId(), 1, one, &count));
  EXPECT_GT(count, 1u);
  WORD parts[4] = {};
  char system[MAX_PATH], self[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  EXPECT_TRUE(GetFileVersionParts((std::string(system) + "\\kernel32.dll").c_str(), parts));
  EXPECT_GT(parts[0] + parts[1], 0);
  GetModuleFileNameA(nullptr, self, sizeof self);
  EXPECT_FALSE(GetFileVersionParts(self, parts));
}

}  // namespace

// The program is also its own child process: VersionTextUnder starts it with "--version-text" and
// a file path, and it writes the version text there and ends without running a test. Exit code 2
// means that the file could not be opened.
int main(int argc, char** argv) {
  if (argc == 3 && !strcmp(argv[1], "--version-text")) {
    char text[400] = "";
    BOOL ok = GetWindowsVersionText(text);
    FILE* file = fopen(argv[2], "wb");
    if (!file) return 2;
    fputs(ok ? text : "<refused>", file);
    fclose(file);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
