// Registry settings under the product key, for the user and the machine,
// and the default directories derived when nothing is set.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "apptest.h"
#include "regset.h"
#include "regutil.h"

namespace {

// Takes turns with the other registry tests of the prefix and starts and
// ends with no product settings of either root.
class TCleanProductKey {
 public:
  // The lock is taken before the first cleaning. As a member it is released only after the
  // destructor's body has run, so the last cleaning is still covered by it.
  TCleanProductKey() : lock("tellarc-app-registry") { Clean(); }
  ~TCleanProductKey() { Clean(); }
  // Each key is deleted with everything below it. The results are ignored because a key that does
  // not exist is just as good. The machine's part needs a process that may write to that root.
  static void Clean() {
    SHDeleteKeyA(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY);
  }

 private:
  TTestLock lock;
};

std::string Sub(const char* sub) { return std::string(QV_PRODUCT_KEY) + "\\" + sub; }

// Reads the registry directly, without the functions under test. "(absent)" keeps a missing value
// apart from an empty one, and a null value name means the key's default value.
std::string Raw(HKEY root, const char* sub, const char* value) {
  char text[1024];
  if (!RegReadValue(root, Sub(sub).c_str(), value, text, sizeof text)) return "(absent)";
  return text;
}

// Returns the text even when the lookup reports 0, so a test can check the directory and the
// result separately.
std::string Path(int kind, int* result = nullptr) {
  char out[MAX_PATH];
  int r = GetAppPath(kind, out, sizeof out);
  if (result) *result = r;
  return out;
}

}  // namespace

TEST(Registry, MaxChannelsIsKeptWithinItsLimits) {
  TCleanProductKey clean;
  // Values below 9 give the default of 50 and values above 100 give 100. Text without a number
  // counts as too small, and "12abc" is read as far as its digits. "-5" ends at the upper limit,
  // as a huge unsigned number would.
  struct Case {
    const char* user;  // null: no value
    const char* machine;
    unsigned expected;
  } cases[] = {
      {nullptr, nullptr, 50}, {"8", nullptr, 50},  {"9", nullptr, 9},     {"99", nullptr, 99},
      {"100", nullptr, 100},  {"250", nullptr, 100}, {"abc", nullptr, 50}, {"", nullptr, 50},
      {"-5", nullptr, 100},   {"12abc", nullptr, 12}, {nullptr, "20", 20},  {"30", "20", 30},
  };
  for (const Case& c : cases) {
    TCleanProductKey::Clean();
    // The number is the default value of a key named MaxChannels, not a named value, hence the
    // null name.
    if (c.user) RegWriteValue(HKEY_CURRENT_USER, Sub("MaxChannels").c_str(), nullptr, c.user, REG_SZ);
    if (c.machine) RegWriteValue(HKEY_LOCAL_MACHINE, Sub("MaxChannels").c_str(), nullptr, c.machine, REG_SZ);
    EXPECT_EQ(c.expected, ReadMaxChannels()) << (c.user ? c.user : "-") << "/" << (c.machine ? c.machine : "-");
  }
  TCleanProductKey::Clean();
  // The last argument chooses the root: 0 is the user, 1 the machine.
  ASSERT_TRUE(WriteMaxChannels(42, 0));
  EXPECT_EQ("42", Raw(HKEY_CURRENT_USER, "MaxChannels", nullptr));
  EXPECT_EQ(42u, ReadMaxChannels());
  EXPECT_EQ(1, DeleteMaxChannels(0));
  EXPECT_EQ(50u, ReadMaxChannels());
  EXPECT_EQ(1, DeleteMaxChannels(0)) << "deleting what is not there succeeds";
}

TEST(Registry, DirectoriesDefaultBelowTheDefaultDirectory) {
  TCleanProductKey clean;
  char base[MAX_PATH];
  // The result is kept because the rows below must report the same one, whether or not a default
  // directory could be found.
  int baseResult = GetDefaultDir(base, sizeof base);
  ASSERT_TRUE(base[0]);
  struct Case {
    int kind;
    const char* below;  // null: the default directory itself
  } cases[] = {{QV_DIR_DEFAULT, nullptr}, {QV_DIR_DESKTOP, nullptr},  {QV_DIR_SYSTEM, nullptr},
               {QV_DIR_CMDFILES, "CmdFiles"}, {QV_DIR_TRANSMIT, "CmdFiles"}, {QV_DIR_LOGFILES, "LogFiles"},
               {QV_DIR_SCHEDULER, "ScdFiles"}, {QV_DIR_MACRO, "MacFiles"}, {QV_DIR_MESSAGE, "MsgFiles"},
               {QV_DIR_XMODEM, "CmdFiles"}};
  for (const Case& c : cases) {
    int result = -1;
    std::string expected = base;
    // Without a default directory that was found there is nothing to append to, so the expected
    // text then stays as it is.
    if (c.below && baseResult) expected += std::string("\\") + c.below;
    EXPECT_EQ(expected, Path(c.kind, &result)) << c.kind;
    EXPECT_EQ(baseResult, result) << c.kind;
  }
  int result = -1;
  // A kind that does not exist gives an empty text and 0.
  EXPECT_EQ("", Path(11, &result));
  EXPECT_EQ(0, result);

  // A user's default directory moves them all and counts as found.
  ASSERT_TRUE(WriteDefaultDir("C:\\qvbase", 0));
  EXPECT_EQ("C:\\qvbase\\CmdFiles", Path(QV_DIR_CMDFILES, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ("C:\\qvbase\\CmdFiles", Path(QV_DIR_XMODEM));
  // A value of its own wins over the default.
  ASSERT_TRUE(WriteAppPath(QV_DIR_LOGFILES, "D:\\logs", 1));
  EXPECT_EQ("D:\\logs", Path(QV_DIR_LOGFILES, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(0, WriteAppPath(QV_DIR_CHANNELS, "C:\\x", 0)) << "the channel directory is not ours to write";
}

// Which of the user's and the machine's values a directory comes from: a
// value of the user's, even an empty one, hides the machine's; an empty
// one leaves the directory to its default.
TEST(Registry, DirectoryValuesOfTheUserHideTheMachines) {
  TCleanProductKey clean;
  char documents[MAX_PATH];
  ASSERT_TRUE(GetDocumentsProductDir(documents, sizeof documents));
  struct Case {
    const char *user, *machine;          // CmdFiles; null: no value
    const char *userBase, *machineBase;  // DefaultDir; null: no value
    const char *files, *base;            // what comes out; null: below the documents
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"C:\\u", "C:\\m", nullptr, nullptr, "C:\\u", nullptr},
      {nullptr, "C:\\m", "C:\\ub", nullptr, "C:\\m", "C:\\ub"},
      {"", "C:\\m", nullptr, nullptr, nullptr, nullptr},
      {"", "C:\\m", "C:\\ub", "C:\\mb", "C:\\ub\\CmdFiles", "C:\\ub"},
      {nullptr, "", nullptr, "C:\\mb", "C:\\mb\\CmdFiles", "C:\\mb"},
      {nullptr, nullptr, "", "C:\\mb", nullptr, nullptr},
      {nullptr, nullptr, "C:\\ub", "C:\\mb", "C:\\ub\\CmdFiles", "C:\\ub"},
  };
  const std::string key = Sub("AppPaths");
  for (const Case& c : cases) {
    TCleanProductKey::Clean();
    if (c.user) RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "CmdFiles", c.user, REG_SZ);
    if (c.machine) RegWriteValue(HKEY_LOCAL_MACHINE, key.c_str(), "CmdFiles", c.machine, REG_SZ);
    if (c.userBase) RegWriteValue(HKEY_CURRENT_USER, key.c_str(), "DefaultDir", c.userBase, REG_SZ);
    if (c.machineBase) RegWriteValue(HKEY_LOCAL_MACHINE, key.c_str(), "DefaultDir", c.machineBase, REG_SZ);
    const std::string base = c.base ? c.base : documents;
    const std::string files = c.files ? c.files : base + "\\CmdFiles";
    const std::string label = std::string(c.user ? c.user : "-") + "/" + (c.machine ? c.machine : "-") + " " +
                              (c.userBase ? c.userBase : "-") + "/" + (c.machineBase ? c.machineBase : "-");
    EXPECT_EQ(files, Path(QV_DIR_CMDFILES)) << label;
    EXPECT_EQ(base, Path(QV_DIR_DEFAULT)) << label;
    char direct[MAX_PATH];
    GetCmdFilesDir(direct, sizeof direct);
    EXPECT_EQ(base + "\\CmdFiles", std::string(direct)) << label;
  }
}

// With nothing set, the default directory lies below the user's documents
// as the naming module finds them, and the channel directory is the one the
// module is set to.
TEST(Registry, TheDocumentsAndChannelDirectoriesComeFromTheNamingModule) {
  TCleanProductKey clean;
  char documents[MAX_PATH] = "";
  // The flag has the folder created if it is missing, so the expected path can be built on any
  // account.
  ASSERT_TRUE(NCGetFolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents));
  int result = -1;
  EXPECT_EQ(std::string(documents) + "\\Tellarc", Path(QV_DIR_DEFAULT, &result));
  EXPECT_EQ(1, result);

  // The user's channel directory setting is shared with the naming
  // module's tests, which take turns at it under this lock; it is put back.
  TTestLock channelLock("pxtest-nc-registry");
  ASSERT_TRUE(channelLock.Held());
  const char kChnFiles[] = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
  char former[MAX_PATH] = "";
  // Remembers whether there was a setting at all, since an empty text in former could mean either
  // case.
  bool had = RegReadValue(HKEY_CURRENT_USER, kChnFiles, nullptr, former, sizeof former) != 0;
  std::string folder = NewTestFolder("regset");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(NCSetChannelDirectory(&folder[0], 0));
  EXPECT_EQ(folder, Path(QV_DIR_CHANNELS, &result));
  EXPECT_EQ(1, result);
  // A setting that was there is written back, and one that was not is deleted, so its absence is
  // restored too.
  if (had)
    RegWriteValue(HKEY_CURRENT_USER, kChnFiles, nullptr, former, REG_SZ);
  else
    RegDeleteValueAt(HKEY_CURRENT_USER, kChnFiles, nullptr);
  RemoveDirectoryA(folder.c_str());
}

TEST(Registry, UserValuesAreStoredExpandedMachineValuesAsGiven) {
  TCleanProductKey clean;
  // The variable is set for this process only, which is enough because the expansion happens here
  // as well.
  SetEnvironmentVariableA("QVREGBASE", "C:\\expanded");
  // The machine's text keeps the variable, so each reader expands it with its own environment. The
  // user's is expanded once, as it is written.
  ASSERT_TRUE(WriteDefaultDir("%QVREGBASE%\\base", 1));
  EXPECT_EQ("%QVREGBASE%\\base", Raw(HKEY_LOCAL_MACHINE, "AppPaths", "DefaultDir"));
  EXPECT_EQ("C:\\expanded\\base", Path(QV_DIR_DEFAULT)) << "expanded when read";
  ASSERT_TRUE(SetDefaultDir("%QVREGBASE%\\mine", 0));
  EXPECT_EQ("C:\\expanded\\mine", Raw(HKEY_CURRENT_USER, "AppPaths", "DefaultDir"));
  EXPECT_EQ("C:\\expanded\\mine", Path(QV_DIR_DEFAULT)) << "the user's value first";
  ASSERT_TRUE(WriteDskPath("C:\\dsk", 0));
  ASSERT_TRUE(WriteSysPath("C:\\sys", 0));
  EXPECT_EQ("C:\\dsk", Path(QV_DIR_DESKTOP));
  EXPECT_EQ("C:\\sys", Path(QV_DIR_SYSTEM));
}

TEST(Registry, SmallBuffersGetNothingRatherThanAPart) {
  TCleanProductKey clean;
  WriteDefaultDir("C:\\a rather long default directory", 0);
  // The buffer starts with other text, so an empty string afterwards shows that it was cleared and
  // not just left alone.
  char small[10] = "junk";
  EXPECT_EQ(0, GetDefaultDir(small, sizeof small));
  EXPECT_STREQ("", small);
  // The same holds for a directory derived from the default one, whose path is longer still.
  EXPECT_EQ(0, GetCmdFilesDir(small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST(Registry, PluginListOfTheUserHidesTheMachines) {
  TCleanProductKey clean;
  ASSERT_TRUE(WritePluginEntry("Script", "C:\\plugins\\qvscript.dll", 1));
  ASSERT_TRUE(WritePluginEntry("Monitor", "C:\\plugins\\sentinel.dll", 1));
  char name[64], file[MAX_PATH];
  int found = 0;
  // The entries are numbered from 0, and the first index past the end returns 0, which ends the
  // loop.
  for (int i = 0; EnumPluginEntries(name, sizeof name, file, sizeof file, i); ++i) ++found;
  EXPECT_EQ(2, found) << "the machine's list when the user has none";

  // The key's mere existence counts as a list, so creating it empty is enough to hide both machine
  // entries.
  RegEnsureKey(HKEY_CURRENT_USER, Sub("Plugins").c_str());
  EXPECT_EQ(0, EnumPluginEntries(name, sizeof name, file, sizeof file, 0)) << "an empty user list still wins";
  ASSERT_TRUE(WritePluginEntry("Mine", "C:\\mine.dll", 0));
  ASSERT_EQ(1, EnumPluginEntries(name, sizeof name, file, sizeof file, 0));
  EXPECT_STREQ("Mine", name);
  EXPECT_STREQ("C:\\mine.dll", file);
  // Only the user's entry is counted: index 1 finds nothing, although the machine's list still has
  // two.
  EXPECT_EQ(0, EnumPluginEntries(name, sizeof name, file, sizeof file, 1));
  EXPECT_EQ(0, EnumPluginEntries(nullptr, 0, file, sizeof file, 0));

  // An entry needs both a name and a file. The name must also be a plain one: a path that points
  // to the Launch list is turned down.
  struct Bad {
    const char* name;
    const char* file;
  } bad[] = {{"", "x.dll"}, {nullptr, "x.dll"}, {"NoFile", nullptr}, {"..\\Launch\\evil", "x.dll"}};
  for (const Bad& b : bad) EXPECT_EQ(0, WritePluginEntry(b.name, b.file, 0)) << (b.name ? b.name : "(null)");

  EXPECT_EQ(1, DeletePluginEntries(1));
  EXPECT_EQ(0, EnumPluginEntries(name, sizeof name, file, sizeof file, 0));
}

TEST(Registry, LaunchToolsOfTheUser) {
  TCleanProductKey clean;
  // The command is stored as given, and its %1 has to come back unchanged for the argument to be
  // filled in later.
  ASSERT_EQ(1, WriteLaunchEntry("Editor", "notepad.exe %1", 0));
  EXPECT_EQ(0, WriteLaunchEntry("", "x", 0));
  char name[64], command[MAX_PATH];
  ASSERT_EQ(1, EnumLaunchEntries(name, sizeof name, command, sizeof command, 0));
  EXPECT_STREQ("Editor", name);
  EXPECT_STREQ("notepad.exe %1", command);
  EXPECT_EQ(0, EnumLaunchEntries(name, sizeof name, command, sizeof command, 1));
  ASSERT_TRUE(DeleteLaunchEntries(0));
  EXPECT_EQ(0, EnumLaunchEntries(name, sizeof name, command, sizeof command, 0));
  HKEY key;
  // Deleting the entries removes what the key holds but not the key itself, so opening it must
  // still succeed.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Sub("Launch").c_str(), 0, KEY_READ, &key))
      << "an empty list is left in place";
  RegCloseKey(key);
}

TEST(Registry, InstallationDirectoryAndProductText) {
  TCleanProductKey clean;
  char out[MAX_PATH];
  // With nothing registered, each of the four calls reports 0 and does not fall back to a guessed
  // directory.
  EXPECT_EQ(0, GetInstallDir(out, sizeof out));
  EXPECT_EQ(0, IsInstallDirKnown());
  EXPECT_EQ(0, GetResourcesDir(out, sizeof out));
  EXPECT_EQ(0, GetInstalledProductText(out, sizeof out));
  // The default value of AppPaths names the program file. The installation directory is that path
  // without its last part, and Resources is appended to it.
  RegWriteValue(HKEY_LOCAL_MACHINE, Sub("AppPaths").c_str(), nullptr, "C:\\Program Files\\Tellarc\\tellarc.exe", REG_SZ);
  // The product text is the default value of the product key itself, one level above AppPaths.
  RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, nullptr, "Tellarc 7.2", REG_SZ);
  EXPECT_EQ(1, GetInstallDir(out, sizeof out));
  EXPECT_STREQ("C:\\Program Files\\Tellarc", out);
  EXPECT_EQ(1, IsInstallDirKnown());
  EXPECT_EQ(1, GetResourcesDir(out, sizeof out));
  EXPECT_STREQ("C:\\Program Files\\Tellarc\\Resources", out);
  EXPECT_EQ(1, GetInstalledProductText(out, sizeof out));
  EXPECT_STREQ("Tellarc 7.2", out);
}

TEST(Registry, RectangleChangeFlag) {
  // a and b agree in all four edges, while c differs from a only in the bottom edge, 5 against 4.
  // The flag for a difference is exactly 2, so it must not be compared with 1.
  RECT a = {1, 2, 3, 4}, b = {1, 2, 3, 4}, c = {1, 2, 3, 5};
  EXPECT_EQ(0, RectChangeFlag(&a, &b));
  EXPECT_EQ(2, RectChangeFlag(&a, &c));
}
