// px-test: own-main
// Path, file, directory and process helpers on real files of the test
// prefix. The program also serves as the child of the redirection test.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "pathutil.h"
#include "pxtest_dir.h"

namespace {

// main fills this in before the tests run; the redirection test builds the child's command line
// from it.
std::string gSelf;

std::string Cwd() {
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  return dir;
}

bool IsFile(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDir(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too. Without the first comparison
  // a missing path would pass as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// CREATE_ALWAYS cuts an existing file to the new text, so the file's size is the length of text;
// the copy test relies on that. A failed ASSERT leaves only this helper, and the calling test goes
// on.
void Touch(const std::string& p, const char* text = "x") {
  HANDLE f = CreateFileA(p.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, f) << p;
  DWORD n;
  WriteFile(f, text, strlen(text), &n, 0);
  CloseHandle(f);
}

// Gives each test an empty folder of its own, named after the process and the test, so that
// programs running side by side do not meet. The current directory is put back afterwards.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    dir = std::string(tmp) + "pxutil-" + std::to_string(GetCurrentProcessId()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Process ids repeat between runs: clear what an aborted run left.
    SetFileAttributesA((dir + "\\ro\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    // The result is not checked here: if something is left over, the CreateDirectory below fails
    // and stops the test.
    DeleteDirectoryTree(dir);
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), 0));
    cwd = Cwd();
  }
  void TearDown() override {
    // This comes before the deletion, because Windows does not remove a folder that is a process's
    // current directory.
    SetCurrentDirectoryA(cwd.c_str());
    // A read-only file stops DeleteDirectoryTree. In tests without this file the call just fails,
    // which does no harm.
    SetFileAttributesA((dir + "\\ro\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteDirectoryTree(dir);
  }
  // Returns a temporary: In(x).c_str() is valid only until the end of the full expression, so
  // tests that keep the path copy it.
  std::string In(const char* name) const { return dir + "\\" + name; }
  std::string dir, cwd;
};

// Only a dot after the last backslash starts an extension, so "C:\a.b\c" has none, while a dot at
// the very end is an extension of its own. The directory is cut before the last backslash: "C:\x."
// gives "C:", without the root's backslash.
TEST(PathParts, ExtensionsAndDirectories) {
  struct Case {
    const char* path;
    const char* ext;
    const char* dir;
  } cases[] = {
      {"C:\\a\\b.txt", ".txt", "C:\\a"}, {"C:\\a.b\\c", "", "C:\\a.b"},
      {"file.tar.gz", ".gz", ""},         {"C:\\x.", ".", "C:"},
      {"noext", "", ""},                   {"C:\\dir\\", "", "C:"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.ext, GetFileExtension(c.path)) << c.path;
    // The two functions differ only when there is no extension: one answers an empty string, the
    // other null. The lone "." counts as found in both.
    EXPECT_EQ(*c.ext == 0, FindFileExtension(c.path) == 0) << c.path;
    char d[MAX_PATH];
    // The buffer is compared even after a 0 result, so GetPathDirectory has to leave an empty
    // string in it when there is no directory.
    EXPECT_EQ(*c.dir != 0, GetPathDirectory(d, c.path) != 0) << c.path;
    EXPECT_STREQ(c.dir, d) << c.path;
  }
}

// With onlyIfMissing set, "a.b" keeps its extension, but the bare dot of "a." counts as missing
// and gives "a.txt". Without it the last extension alone is replaced: "f.old.chn" becomes
// "f.old.bak".
TEST(PathParts, SetFileExtension) {
  struct Case {
    const char* path;
    const char* ext;
    int onlyIfMissing;
    const char* expected;
  } cases[] = {
      {"log", ".txt", 1, "log.txt"},         {"a.b", ".txt", 1, "a.b"},
      {"a.", ".txt", 1, "a.txt"},            {"a.b", ".txt", 0, "a.txt"},
      {"C:\\d.x\\f", ".chn", 0, "C:\\d.x\\f.chn"}, {"f.old.chn", ".bak", 0, "f.old.bak"},
  };
  for (const Case& c : cases) {
    char p[MAX_PATH];
    strcpy(p, c.path);
    SetFileExtension(p, c.ext, c.onlyIfMissing);
    EXPECT_STREQ(c.expected, p) << c.path;
  }
  // A result that would not fit a path buffer is refused, not cut.
  char p[MAX_PATH];
  // MAX_PATH is 260. 256 characters and ".txt" make 260, which leaves no room for the terminator,
  // so the path must stay as it is. The 255 characters tried next make 259 and fit exactly.
  std::string full(MAX_PATH - 4, 'a');
  strcpy(p, full.c_str());
  SetFileExtension(p, ".txt", 0);
  EXPECT_EQ(full, p);
  full.resize(MAX_PATH - 5);
  strcpy(p, full.c_str());
  SetFileExtension(p, ".txt", 0);
  EXPECT_EQ(full + ".txt", p);
}

TEST(PathEnv, ExpandCompareAndUnexpand) {
  SetEnvironmentVariableA("PXT_SHORT", "C:\\Short");
  // 300 characters are more than a whole path buffer holds, so expanding this variable has to fail
  // and leave the text untouched.
  SetEnvironmentVariableA("PXT_LONG", std::string(300, 'L').c_str());
  char p[MAX_PATH];
  strcpy(p, "%PXT_SHORT%\\x");
  EXPECT_TRUE(ExpandEnvInPlace(p));
  EXPECT_STREQ("C:\\Short\\x", p);
  strcpy(p, "%PXT_LONG%\\x");
  EXPECT_FALSE(ExpandEnvInPlace(p));
  EXPECT_STREQ("%PXT_LONG%\\x", p);
  // A smaller buffer: the result must fit it too.
  struct {
    const char* path;
    int size;
    const char* expected;
  } sized[] = {{"%PXT_SHORT%\\x", 12, "C:\\Short\\x"},
               {"%PXT_SHORT%\\x", 11, "C:\\Short\\x"},
               {"%PXT_SHORT%\\x", 10, "%PXT_SHORT%\\x"},
               {"%PXT_SHORT%\\xyz", 12, "%PXT_SHORT%\\xyz"}};
  for (auto& row : sized) {
    // The longest row, "%PXT_SHORT%\xyz", fills these 16 bytes with its terminator. The size
    // passed is smaller and limits the result only: "C:\Short\x" has 10 characters and needs 11
    // bytes, so 12 and 11 succeed and 10 is refused.
    char small[16];
    strcpy(small, row.path);
    // The expected result follows from the row: success exactly where the text is to change.
    EXPECT_EQ(strcmp(row.path, row.expected) != 0, ExpandEnvInPlace(small, row.size) != 0) << row.size;
    EXPECT_STREQ(row.expected, small) << row.size;
  }

  EXPECT_EQ(0, CompareExpandedPaths("%PXT_SHORT%\\A", "c:\\short\\a"));
  EXPECT_LT(CompareExpandedPaths("%PXT_SHORT%\\A", "c:\\short\\b"), 0);
  // The value is too long to expand into a path buffer, yet two spellings of the name that differ
  // only in case must still compare equal.
  EXPECT_EQ(0, CompareExpandedPaths("%PXT_LONG%", "%pxt_long%"));

  // These variables are cleared first so that the machine's own values cannot match a test path.
  // The counts of 11 below must follow this list.
  const char* vars[] = {"USERPROFILE", "APPDATA", "ALLUSERSPROFILE", "HOME", "HOMESHARE", "ProgramFiles",
                        "CommonProgramFiles", "SystemDrive", "TEMP", "TMP", "TMPDIR"};
  char saved[11][MAX_PATH];
  bool had[11];
  for (int i = 0; i < 11; ++i) {
    had[i] = GetEnvironmentVariableA(vars[i], saved[i], MAX_PATH) > 0;
    SetEnvironmentVariableA(vars[i], 0);
  }
  SetEnvironmentVariableA("USERPROFILE", "C:\\users\\op");
  SetEnvironmentVariableA("APPDATA", "C:\\users\\op\\AppData\\Roaming");
  SetEnvironmentVariableA("ProgramFiles", "C:\\Program Files");
  SetEnvironmentVariableA("TEMP", "D:\\scratch");
  SetEnvironmentVariableA("SystemDrive", "C:");
  // Several variables can fit one path. USERPROFILE must win over the longer APPDATA below it, and
  // ProgramFiles over SystemDrive. Matching ignores case, and in a list with semicolons each path
  // is shortened.
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\users\\op\\AppData\\Roaming\\x.chn", "%USERPROFILE%\\AppData\\Roaming\\x.chn"},
      {"c:\\USERS\\op\\a;c:\\users\\op\\b", "%USERPROFILE%\\a;%USERPROFILE%\\b"},
      {"C:\\Program Files\\Tellarc", "%ProgramFiles%\\Tellarc"},
      {"C:\\other", "%SystemDrive%\\other"},
      {"D:\\scratch\\t", "%TEMP%\\t"},
      {"E:\\none", "E:\\none"},
  };
  for (const Case& c : cases) {
    char q[MAX_PATH];
    strcpy(q, c.path);
    UnexpandPathVariables(q);
    EXPECT_STREQ(c.expected, q) << c.path;
  }
  // Growth beyond a path buffer leaves the path as it was.
  std::string many = "C:";
  while (many.size() + 3 < MAX_PATH) many += "\\C:";
  // The loop stops at 257 characters with 86 times "C:". Replacing even one by the 13 characters
  // of "%SystemDrive%" would give 268, beyond the 259 that fit.
  strcpy(p, many.c_str());
  UnexpandPathVariables(p);
  EXPECT_EQ(many, p);

  // A null value deletes the variable. The environment belongs to the whole process, and the
  // folder tests' GetTempPath reads TMP and TEMP from it, so the old values must come back.
  for (int i = 0; i < 11; ++i) SetEnvironmentVariableA(vars[i], had[i] ? saved[i] : 0);
}

// The dangerous-command list paths of a channel: "$NAME/" names a
// variable's directory; "%NAME%" parts expand as usual.
TEST(PathEnv, ExpandDollarPath) {
  SetEnvironmentVariableA("PXT_LISTS", "C:\\lists");
  SetEnvironmentVariableA("PXT_UNSET", 0);
  struct Case {
    const char* path;
    int size;
    int expanded;
    const char* out;
  } cases[] = {
      {"$PXT_LISTS/sys.txt", MAX_PATH, 1, "C:\\lists/sys.txt"},
      {"$PXT_LISTS\\sys.txt", MAX_PATH, 1, "C:\\lists\\sys.txt"},
      {"$PXT_LISTS", MAX_PATH, 1, "C:\\lists"},
      // The slash ends the name even after a backslash.
      {"$PXT_LISTS\\a/b", MAX_PATH, 0, "$PXT_LISTS\\a/b"},
      {"$PXT_UNSET/sys.txt", MAX_PATH, 0, "$PXT_UNSET/sys.txt"},
      {"%PXT_LISTS%\\pub.txt", MAX_PATH, 1, "C:\\lists\\pub.txt"},
      {"%PXT_UNSET%\\pub.txt", MAX_PATH, 0, "%PXT_UNSET%\\pub.txt"},
      {"plain.txt", MAX_PATH, 0, "plain.txt"},
      {"", MAX_PATH, 0, ""},
      // Too long for the buffer: the path as it stands, cut.
      {"$PXT_LISTS/sys.txt", 12, 0, "$PXT_LISTS/"},
      {"$PXT_LISTS/s", 16, 1, "C:\\lists/s"},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH];
    // The filling leaves no zero byte in the buffer, so a missing terminator shows up in the
    // comparison. In the row of size 12, 11 characters and the terminator fit, which cuts the path
    // right after its slash.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(c.expanded, ExpandDollarPath(c.path, out, c.size)) << c.path << " " << c.size;
    EXPECT_STREQ(c.out, out) << c.path << " " << c.size;
  }
  char none[4] = "abc";
  // With a size of 0 there is no room even for a terminator, so nothing may be written.
  EXPECT_EQ(0, ExpandDollarPath("$PXT_LISTS", none, 0));
  EXPECT_STREQ("abc", none);
}

// Forbidden characters turn into spaces, runs of spaces or underscores shrink to one, and spaces
// at the ends go. Of several dots only the one before the extension stays, as in "a b c d.txt"; in
// "a.b c", where a space follows later, it goes too. A second colon is replaced even where the
// first is kept.
TEST(FileNames, MakeValidFileName) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a/b:c.d.txt", "a b c d.txt"}, {"notes. old", "notes old"}, {"C:report", "C:report"},
      {"Q:report", "Q report"},       {"  a__b   c  ", "a_b c"},    {"x<y>z|w\"v\\u", "x y z w v u"},
      {"a.b c", "a b c"},             {"C:x:y", "C:x y"},           {"", ""},
  };
  for (const Case& c : cases) {
    char t[2048];
    strcpy(t, c.text);
    MakeValidFileName(t);
    EXPECT_STREQ(c.expected, t) << c.text;
  }
}

TEST_F(PathTest, NewFolderNames) {
  char p[MAX_PATH];
  strcpy(p, In("New folder").c_str());
  EXPECT_TRUE(MakeNewFolderName(p));
  EXPECT_EQ(In("New folder"), p);

  // One taken name is a folder and the other a file. Both count, so the first free number is 2.
  CreateDirectoryA(In("New folder").c_str(), 0);
  Touch(In("New folder (1)"));
  EXPECT_TRUE(MakeNewFolderName(p));
  EXPECT_EQ(In("New folder (2)"), p);

  // A path that ends in a backslash names no folder yet, so the default "New folder" is added
  // before the search for a free number.
  strcpy(p, (dir + "\\").c_str());
  EXPECT_TRUE(MakeNewFolderName(p));
  EXPECT_EQ(In("New folder (2)"), p);
}

TEST_F(PathTest, UniqueFileNames) {
  Touch(In("report (2).txt"));
  Touch(In("data_7.csv"));
  Touch(In("a.txt"));
  Touch(In("x (1500).txt"));
  Touch(In("b.txt"));
  Touch(In("b (1).txt"));
  Touch(In("c (x).txt"));
  Touch(In("d ().txt"));
  Touch(In("big (99999999999999).txt"));
  // A number at the end is counted on from, so "report (2)" gives 3. "_7" is read as a number too
  // and rewritten as "(7)", which is free. "(x)" is no number and stays part of the name, and a
  // name not in use is returned unchanged.
  struct Case {
    const char* name;
    const char* expected;  // null: refused
  } cases[] = {
      {"report (2).txt", "report (3).txt"}, {"data_7.csv", "data (7).csv"}, {"a.txt", "a (1).txt"},
      {"free.txt", "free.txt"},             {"x (1500).txt", 0},            {"b.txt", "b (2).txt"},
      {"c (x).txt", "c (x) (1).txt"},       {"d ().txt", "d (0).txt"},      {"big (99999999999999).txt", 0},
  };
  for (const Case& c : cases) {
    char p[MAX_PATH];
    strcpy(p, In(c.name).c_str());
    EXPECT_EQ(c.expected != 0, MakeUniqueFileName(p) != 0) << c.name;
    // A refused name must be left in the buffer as it was given.
    EXPECT_EQ(In(c.expected ? c.expected : c.name), p) << c.name;
  }
}

TEST_F(PathTest, UniqueNameThatWouldNotFitIsRefused) {
  std::string name = dir + "\\";
  // Builds a full path of exactly 259 characters, the longest that fits with its terminator, so
  // adding any number must overflow.
  name += std::string(MAX_PATH - 1 - name.size() - 4, 'n') + ".txt";
  ASSERT_EQ(MAX_PATH - 1, (int)name.size());
  // Creating it may fail on the host's file system; refusal is what counts.
  Touch(name);
  if (!IsFile(name)) GTEST_SKIP() << "file system refuses long names";
  char p[MAX_PATH];
  strcpy(p, name.c_str());
  EXPECT_FALSE(MakeUniqueFileName(p));
  EXPECT_EQ(name, p);
}

TEST_F(PathTest, FindFileInTreeRestoresTheCurrentDirectory) {
  CreateDirectoryA(In("a").c_str(), 0);
  CreateDirectoryA(In("a\\b").c_str(), 0);
  Touch(In("a\\b\\target.xml"));
  Touch(In("top.xml"));

  // The buffer is both input and output: the bare name goes in, and the full path replaces it on
  // success. A failed search leaves it alone, which is why the second call can use it again.
  char name[MAX_PATH] = "target.xml";
  EXPECT_FALSE(FindFileInTree(dir.c_str(), name, 0));
  EXPECT_STREQ("target.xml", name);
  EXPECT_EQ(cwd, Cwd());
  EXPECT_TRUE(FindFileInTree(dir.c_str(), name, 1));
  EXPECT_EQ(In("a\\b\\target.xml"), name);
  EXPECT_EQ(cwd, Cwd());

  strcpy(name, "top.xml");
  // The start folder's own backslash must not be doubled in the result.
  EXPECT_TRUE(FindFileInTree((dir + "\\").c_str(), name, 0));
  EXPECT_EQ(In("top.xml"), name);
  strcpy(name, "nothing.xml");
  EXPECT_FALSE(FindFileInTree(dir.c_str(), name, 1));
  EXPECT_FALSE(FindFileInTree(In("missing").c_str(), name, 1));
  EXPECT_EQ(cwd, Cwd());
}

TEST_F(PathTest, FindSuiteFileSearchOrder) {
  const char* file = "pxtest-find.xml";
  char docs[MAX_PATH];
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, docs)));
  // This is the user's real documents folder. CreateDirectory fails harmlessly if the subfolder is
  // there already, and the test deletes only its own file at the end.
  std::string docDir = std::string(docs) + "\\Tellarc";
  CreateDirectoryA(docDir.c_str(), 0);
  std::string docFile = docDir + "\\" + file;
  Touch(docFile);
  CreateDirectoryA(In("cur").c_str(), 0);
  CreateDirectoryA(In("chn").c_str(), 0);
  Touch(In("cur\\pxtest-find.xml"));
  Touch(In("chn\\pxtest-chn.xml"));
  SetCurrentDirectoryA(In("cur").c_str());

  char result[MAX_PATH];
  EXPECT_TRUE(FindSuiteFile(file, result, SF_ALL));
  EXPECT_EQ(In("cur\\pxtest-find.xml"), result) << "the current directory comes first";
  // The same name exists in two places; taking one flag away shows that the search moves on to the
  // documents folder.
  EXPECT_TRUE(FindSuiteFile(file, result, SF_ALL & ~SF_CURDIR));
  EXPECT_EQ(docFile, result);
  EXPECT_TRUE(FindSuiteFile(In("chn\\pxtest-chn.xml").c_str(), result, SF_CURDIR));
  EXPECT_EQ(In("chn\\pxtest-chn.xml"), result) << "an absolute name stays as it is";

  // The channel directory of the current user, which the programs of the
  // prefix share: they take turns at it under this lock.
  TTestLock channels("pxtest-nc-registry");
  channels.Require();
  const char* key = "SOFTWARE\\Norvalis\\Orvel Kit\\ChnFiles";
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0));
  char old[MAX_PATH];
  DWORD oldSize = sizeof old, oldType = 0;
  // The value's type is kept with its data, so that it can be written back exactly as it was.
  bool hadOld = RegQueryValueExA(h, 0, 0, &oldType, (BYTE*)old, &oldSize) == ERROR_SUCCESS;
  std::string chn = In("chn");
  // The size of a REG_SZ value counts the terminator, hence the added 1.
  RegSetValueExA(h, 0, 0, REG_SZ, (const BYTE*)chn.c_str(), chn.size() + 1);
  EXPECT_TRUE(FindSuiteFile("pxtest-chn.xml", result, SF_ALL));
  EXPECT_EQ(In("chn\\pxtest-chn.xml"), result);
  // The file lies only in the channel directory, so without that flag it is not found, and a
  // failed search empties the result.
  EXPECT_FALSE(FindSuiteFile("pxtest-chn.xml", result, SF_ALL & ~SF_CHNFILES));
  EXPECT_STREQ("", result);
  if (hadOld)
    RegSetValueExA(h, 0, 0, oldType, (const BYTE*)old, oldSize);
  else
    RegDeleteValueA(h, 0);
  RegCloseKey(h);

  EXPECT_FALSE(FindSuiteFile("pxtest-none.xml", result, SF_ALL));
  EXPECT_STREQ("", result);
  // The documents folder's answer is kept, the file is looked for each
  // time: gone, it is not found; back, it is.
  DeleteFileA(docFile.c_str());
  EXPECT_FALSE(FindSuiteFile(file, result, SF_DOCUMENTS));
  Touch(docFile);
  EXPECT_TRUE(FindSuiteFile(file, result, SF_DOCUMENTS));
  EXPECT_EQ(docFile, result);
  DeleteFileA(docFile.c_str());
}

TEST_F(PathTest, CreateDirectoryPathMakesEveryLevel) {
  // Mixes both kinds of slash and doubles one; the empty part between the doubled slashes must not
  // count as a level.
  std::string mixed = dir + "/x//y\\z";
  EXPECT_TRUE(CreateDirectoryPath(mixed.c_str()));
  EXPECT_TRUE(IsDir(In("x")));
  EXPECT_TRUE(IsDir(In("x\\y")));
  EXPECT_TRUE(IsDir(In("x\\y\\z")));
  EXPECT_TRUE(CreateDirectoryPath(mixed.c_str())) << "an existing path is fine";
  Touch(In("file"));
  // A file stands where a folder is needed, so no level can be made below it.
  EXPECT_FALSE(CreateDirectoryPath((dir + "\\file\\sub").c_str()));
}

// A path from the drive's root is made there, not below the current folder.
TEST_F(PathTest, CreateDirectoryPathKeepsTheRoot) {
  // The next line cuts off two characters, which is right only for a path that starts with a drive
  // letter and a colon.
  ASSERT_EQ(':', dir[1]);
  std::string fromRoot = dir.substr(2);  // "\\users\\...\\pxutil-..."
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  struct Case {
    std::string path, made;
  } cases[] = {{fromRoot + "\\r\\s", In("r\\s")}, {"/" + fromRoot.substr(1) + "/q/t", In("q\\t")}};
  for (const Case& c : cases) {
    EXPECT_TRUE(CreateDirectoryPath(c.path.c_str())) << c.path;
    EXPECT_TRUE(IsDir(c.made)) << c.path;
  }
  // Nothing was made below the current folder on the way.
  EXPECT_FALSE(IsDir(In(fromRoot.substr(1, fromRoot.find('\\', 1) - 1).c_str())));
}

// The folder picker of this thread, answered with a button once it is up.
int gPickerButton = 0;
// "#32770" is the window class of Windows dialogs. Returning FALSE ends the enumeration at the
// first one found.
BOOL CALLBACK FindPicker(HWND window, LPARAM found) {
  char name[16];
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, "#32770")) return TRUE;
  *(HWND*)found = window;
  return FALSE;
}
DWORD gPickerDeadline = 0;
// Asks the picker's tree for its selected item and that item's text. An empty string means that
// there is no tree or no selection.
std::string SelectedFolderName(HWND picker) {
  HWND tree = FindWindowExA(picker, nullptr, "SysTreeView32", nullptr);
  HTREEITEM item = tree ? (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) : nullptr;
  if (!item) return std::string();
  char text[MAX_PATH] = "";
  TVITEMA data = {};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&data);
  return text;
}
// The tree walks down to the start folder in steps: OK waits for it (or the
// deadline), Cancel is pressed at once.
void CALLBACK PressPicker(HWND, UINT, UINT_PTR timer, DWORD) {
  // The timer has no window, so this callback runs on the test's own thread, from the message loop
  // of the open picker. Until the picker is up nothing is found, and the next tick tries again.
  HWND picker = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPicker, (LPARAM)&picker);
  if (!picker) return;
  // The signed difference stays right when the tick count wraps: a deadline of 0x10 seen at
  // 0xFFFFFFF0 is still 32 ms ahead.
  if (gPickerButton == IDOK && SelectedFolderName(picker) != "pick" && (LONG)(gPickerDeadline - GetTickCount()) > 0) return;
  // The timer is stopped before the press so that the button is pressed once. Posting the message
  // lets this callback return before the dialog closes.
  KillTimer(nullptr, timer);
  PostMessageA(picker, WM_COMMAND, gPickerButton, 0);
}

TEST_F(PathTest, BrowseForFolderStartsAtTheGivenFolder) {
  // Not in the temporary folder: the picker lists each folder of its walk
  // down, and the other test programs' folders there made it take minutes.
  char windows[MAX_PATH];
  ASSERT_TRUE(GetWindowsDirectoryA(windows, sizeof windows));
  // The first three characters of the Windows folder are its drive and root, such as "C:\".
  std::string start = std::string(windows, 3) + "pxutil-pick-" + std::to_string(GetCurrentProcessId());
  RemoveDirectoryA(start.c_str());
  ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
  // The destructor removes the folder however the test is left.
  struct TRemove {
    std::string path;
    ~TRemove() { RemoveDirectoryA(path.c_str()); }
  } remove = {start};
  struct {
    int button;
    int chosen;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  for (auto& c : cases) {
    char path[MAX_PATH];
    strcpy(path, start.c_str());
    gPickerButton = c.button;
    gPickerDeadline = GetTickCount() + 5000;
    // Without a window SetTimer ignores the id passed in and returns a new one, which KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, PressPicker);
    EXPECT_EQ(c.chosen, BrowseForFolder(nullptr, "Folder", path)) << c.button;
    // Stops the timer in case the picker came back without PressPicker having pressed a button;
    // otherwise it would go on into the next case.
    KillTimer(nullptr, timer);
    // OK gives back the folder the picker opened at; Cancel keeps the path.
    // Wine's picker at times stops its walk down at a folder above the start
    // one: that still tells a picker sent there from one left at its own
    // choice (the desktop).
    std::string got = path;
    // A shorter path counts only if it ends where a folder name of the start path ends.
    // "C:\pxutil" is a prefix too, but a hyphen follows it and not a backslash, so it is refused.
    EXPECT_TRUE(!lstrcmpiA(start.c_str(), path) ||
                (got.size() < start.size() && !_strnicmp(start.c_str(), path, got.size()) && start[got.size()] == '\\'))
        << c.button << ": " << path;
  }
}

TEST_F(PathTest, DeleteDirectoryTree) {
  // A tree that is not there counts as deleted.
  EXPECT_TRUE(DeleteDirectoryTree(In("missing")));

  CreateDirectoryPath(In("t\\a\\b").c_str());
  Touch(In("t\\1.txt"));
  Touch(In("t\\a\\b\\2.txt"));
  EXPECT_TRUE(DeleteDirectoryTree(In("t")));
  EXPECT_FALSE(IsDir(In("t")));

  CreateDirectoryA(In("ro").c_str(), 0);
  Touch(In("ro\\locked.txt"));
  SetFileAttributesA(In("ro\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The read-only file makes the deletion fail, and it has to survive with its folder. TearDown
  // clears the attribute to be able to clean up.
  EXPECT_FALSE(DeleteDirectoryTree(In("ro")));
  EXPECT_TRUE(IsFile(In("ro\\locked.txt")));
  EXPECT_TRUE(IsDir(In("ro")));
}

TEST_F(PathTest, CopyAndMoveDirectoryTrees) {
  CreateDirectoryPath(In("src\\sub").c_str());
  Touch(In("src\\1.txt"), "one");
  Touch(In("src\\sub\\2.txt"), "two");

  // The third argument asks for a move, the fourth lets existing files be replaced.
  EXPECT_TRUE(CopyDirectoryTree(In("src"), In("dst"), 0, 0));
  EXPECT_TRUE(IsFile(In("dst\\1.txt")));
  EXPECT_TRUE(IsFile(In("dst\\sub\\2.txt")));
  EXPECT_TRUE(IsFile(In("src\\1.txt")));

  // Without replace the old file stays; with it the new one wins.
  Touch(In("src\\1.txt"), "newer");
  CopyDirectoryTree(In("src"), In("dst"), 0, 0);
  WIN32_FILE_ATTRIBUTE_DATA info;
  GetFileAttributesExA(In("dst\\1.txt").c_str(), GetFileExInfoStandard, &info);
  // The size tells which file is there: "one" has 3 bytes, "newer" has 5.
  EXPECT_EQ(3u, info.nFileSizeLow);
  CopyDirectoryTree(In("src"), In("dst"), 0, 1);
  GetFileAttributesExA(In("dst\\1.txt").c_str(), GetFileExInfoStandard, &info);
  EXPECT_EQ(5u, info.nFileSizeLow);

  EXPECT_TRUE(CopyDirectoryTree(In("src"), In("moved"), 1, 0));
  EXPECT_TRUE(IsFile(In("moved\\sub\\2.txt")));
  EXPECT_FALSE(IsFile(In("src\\1.txt")));
  // A move also removes the subfolders it has emptied in the source.
  EXPECT_FALSE(IsDir(In("src\\sub")));

  // A missing source counts as success, but no target folder may be made for it.
  EXPECT_TRUE(CopyDirectoryTree(In("none"), In("never"), 0, 0));
  EXPECT_FALSE(IsDir(In("never")));
}

// Runs this program as a child that upper-cases its standard input.
TEST(Process, StartWithRedirectedHandles) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, 0, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
  // Our ends must not reach the child, or its input never ends.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

  // The parent's standard handles are noted here, since starting the child must leave them
  // unchanged whether it succeeds or fails.
  HANDLE stdIn = GetStdHandle(STD_INPUT_HANDLE), stdOut = GetStdHandle(STD_OUTPUT_HANDLE);
  std::string cmd = "\"" + gSelf + "\" --child-upper";
  HANDLE process = StartProcessRedirected(cmd.c_str(), inRead, outWrite);
  ASSERT_NE(INVALID_HANDLE_VALUE, process);
  EXPECT_EQ(stdIn, GetStdHandle(STD_INPUT_HANDLE));
  EXPECT_EQ(stdOut, GetStdHandle(STD_OUTPUT_HANDLE));
  // The child has its own copies now. If outWrite stayed open here, the read loop below would
  // never see the end of the output.
  CloseHandle(inRead);
  CloseHandle(outWrite);

  DWORD n;
  WriteFile(inWrite, "hello child", 11, &n, 0);
  // Closing the last write end is what ends the child's input and lets it finish.
  CloseHandle(inWrite);
  std::string output;
  char buffer[256];
  while (ReadFile(outRead, buffer, sizeof buffer, &n, 0) && n) output.append(buffer, n);
  CloseHandle(outRead);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 120000));
  // Starts at a value the child does not return, so a failed query cannot pass for success.
  DWORD code = 99;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(0u, code);
  EXPECT_EQ("HELLO CHILD", output);

  // A failed start is reported as INVALID_HANDLE_VALUE and not as null.
  EXPECT_EQ(INVALID_HANDLE_VALUE, StartProcessRedirected("no-such-program-pxt.exe", INVALID_HANDLE_VALUE,
                                                         INVALID_HANDLE_VALUE));
  EXPECT_EQ(stdIn, GetStdHandle(STD_INPUT_HANDLE));
}

// The child's side of the redirection test: reads until the parent closes its end of the pipe, and
// writes each block back in upper case.
int ChildUpper() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[256];
  DWORD n, written;
  while (ReadFile(in, buffer, sizeof buffer, &n, 0) && n) {
    // toupper is undefined for negative values other than EOF, so the character is made unsigned
    // first.
    std::transform(buffer, buffer + n, buffer, [](char c) { return (char)toupper((unsigned char)c); });
    WriteFile(out, buffer, n, &written, 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The child branches off before the test framework starts, because its standard output must
  // carry nothing but the converted bytes.
  if (argc > 1 && !strcmp(argv[1], "--child-upper")) return ChildUpper();
  char self[MAX_PATH];
  GetModuleFileNameA(0, self, MAX_PATH);
  gSelf = self;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
