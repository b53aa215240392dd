// The plug-in page: the candidates of a folder, registered modules, what an
// apply writes, the index lines of the help contents file, and the terminal
// program loading exactly the checked plug-ins.
#include "cfgtest.h"

#include <fstream>

#include "cfgplugins.h"
#include "cfgres.h"
#include "partfakes.h"
#include "pathutil.h"
#include "plugins.h"
#include "pxutil.h"
#include "quiskwin.h"

using namespace cfgtest;

namespace {

// The modules under test report through these two keys: a loaded trap module would show in the
// value Loaded here, the plug-ins' calls show in Log under the other. Both are cleared before and
// after each test.
const char kTrapKey[] = "Software\\Norvalis\\TellarcTest\\CfgTrap";
const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";

// Used below the user's or the machine's root, with one subkey per plug-in: the subkey's name is
// the plug-in's, its default value the module's path.
std::string PluginsKey() { return std::string(QV_PRODUCT_KEY) + "\\Plugins"; }

// Cuts the running program's path at its last backslash, so the test modules are found whatever
// the current directory is.
std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary, so that \r\n reaches the file as given and the comparison of line ends counts.
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::string& path) { return ReadFileBytes(path); }

// Each test works in a folder of its own, registered as the installation directory so that the
// page scans it on opening. Put modules and registrations in place before Open; then Lines gives
// what the page lists and Registered what an apply stored.
class PluginPage : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    SHDeleteKeyA(HKEY_CURRENT_USER, kTrapKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey);
    folder = NewTestFolder("cfgplg");
    // Leaves SetUp at once on failure: with an empty folder the path below would become
    // "\tellarc.exe".
    ASSERT_FALSE(folder.empty());
    // The installation directory is the first folder scanned.
    RegWriteValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), nullptr, (folder + "\\tellarc.exe").c_str(), REG_SZ);
  }
  void TearDown() override {
    ConfigTest::TearDown();
    DeleteDirectoryTree(folder);
    SHDeleteKeyA(HKEY_CURRENT_USER, kTrapKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey);
  }
  // A module of the bin folder, copied into the scanned folder.
  std::string Put(const char* module, const char* as = nullptr) {
    std::string path = folder + "\\" + (as ? as : module);
    // Replaces a file of the same name. EXPECT and not ASSERT, because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(CopyFileA(Bin(module).c_str(), path.c_str(), FALSE)) << module;
    return path;
  }
  TPluginDlg* Plugins() { return dynamic_cast<TPluginDlg*>(TWin::GetWin(Page("Plug-ins"))); }
  // "name|checked|path" of each line of the list.
  std::vector<std::string> Lines() {
    TPluginDlg* page = Plugins();
    std::vector<std::string> lines;
    HWND list = GetDlgItem(page->Handle(), IDC_PLG_LIST);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    std::vector<const PluginCandidate*> listed = page->ListedCandidates();
    EXPECT_EQ((size_t)count, listed.size());
    // Bounded by both counts, so that a mismatch fails the check above without a read past the
    // vector.
    for (int i = 0; i < count && i < (int)listed.size(); ++i) {
      char text[512] = "";
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
      int checked = page->List()->GetCheck(i) ? 1 : 0;
      std::string path = listed[i]->path;
      // Replaces the changing folder name by a fixed word; a path outside the folder is kept
      // whole.
      std::string shortPath = path.rfind(folder, 0) == 0 ? "<folder>" + path.substr(folder.size()) : path;
      lines.push_back(std::string(text) + "|" + std::to_string(checked) + "|" + shortPath);
    }
    return lines;
  }
  // A click into the check column of a line.
  void ClickCheck(int line) {
    HWND list = GetDlgItem(Plugins()->Handle(), IDC_PLG_LIST);
    LPARAM at = MAKELPARAM(5, line * TPlgListBox::CheckColumn + 5);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
  }
  std::vector<std::string> Registered(HKEY root) {
    std::vector<std::string> names;
    HKEY key;
    // RegOpenKeyExA returns nonzero on failure, so a missing key counts as no registrations.
    if (RegOpenKeyExA(root, PluginsKey().c_str(), 0, KEY_READ, &key)) return names;
    char name[256];
    for (DWORD i = 0; !RegEnumKeyA(key, i, name, sizeof name); ++i)
      names.push_back(std::string(name) + "=" + Read(root, PluginsKey() + "\\" + name, nullptr));
    RegCloseKey(key);
    return names;
  }
  std::string folder;
};

TEST_F(PluginPage, AFolderListsOnlyTheOtherPluginModules) {
  // The same module is listed under its own file name in the tests below, so here the file name
  // alone keeps it out.
  Put("app_testplugin_b.dll", "qvscript.dll");  // the script plug-in
  Put("app_testplugin_a.dll");
  Put("cfgplugin_german.dll");                   // tagged in a German block only
  Put("app_testplugin_tag.dll");                 // tag in lower case
  Put("app_testplugin_api.dll");                 // another interface version
  Put("cfgplugin_trap.dll");                     // no tag: never to be loaded
  Open();
  EXPECT_EQ(std::vector<std::string>{"Test plug-in A|0|<folder>\\app_testplugin_a.dll"}, Lines());
  EXPECT_EQ(folder, Plugins()->ScanFolder());
  EXPECT_EQ("<none>", Read(HKEY_CURRENT_USER, kTrapKey, "Loaded"))
      << "a library that its version information does not name as a plug-in was loaded";
  EXPECT_EQ("-", ItemText(Plugins()->Handle(), IDC_PLG_FILE));
  // LB_SETCURSEL sends the parent no notification, so the test sends LBN_SELCHANGE itself before
  // it looks at the file shown.
  SendMessageA(GetDlgItem(Plugins()->Handle(), IDC_PLG_LIST), LB_SETCURSEL, 0, 0);
  SendMessageA(Plugins()->Handle(), WM_COMMAND, MAKEWPARAM(IDC_PLG_LIST, LBN_SELCHANGE), 0);
  EXPECT_EQ(folder + "\\app_testplugin_a.dll", ItemText(Plugins()->Handle(), IDC_PLG_FILE));
}

TEST_F(PluginPage, ModulesOfOneNameAreListedOnce) {
  Put("app_testplugin_a.dll");
  Put("cfgplugin_twin.dll");
  Open();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(1u, lines.size());
  // Only the start is compared, since either of the two files may be the one listed.
  EXPECT_EQ(0u, lines[0].find("Test plug-in A|0|"));
  // A scan again keeps the one listed, checked or not.
  ClickCheck(0);
  Plugins()->Scan(folder);
  EXPECT_EQ(1u, Lines().size());
  EXPECT_EQ(0u, Lines()[0].find("Test plug-in A|1|"));
}

TEST_F(PluginPage, CheckingRegistersAndTheProgramLoadsExactlyThose) {
  Put("app_testplugin_a.dll");
  Put("app_testplugin_b.dll");
  Open();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  int a = lines[0].find("Test plug-in A") == 0 ? 0 : 1;
  ClickCheck(a);
  // "|<folder>" is 9 characters long; what follows it, such as "\app_testplugin_a.dll", is put
  // behind the real folder again.
  EXPECT_EQ(folder + (a == 0 ? lines[0] : lines[1]).substr((a == 0 ? lines[0] : lines[1]).find("|<folder>") + 9),
            ItemText(Plugins()->Handle(), IDC_PLG_FILE))
      << "the click selects the line too";
  PressOk();
  EXPECT_FALSE(MainAlive());
  EXPECT_EQ(std::vector<std::string>{"Test plug-in A=" + folder + "\\app_testplugin_a.dll"},
            Registered(HKEY_CURRENT_USER));
  // The terminal program's host at its next start.
  TQuiskWin* frame = new TQuiskWin(TestParts().Parts());
  frame->LoadPlugins();
  EXPECT_EQ("A:init 720;", Read(HKEY_CURRENT_USER, kLogKey, "Log"));
  EXPECT_STREQ("Test plug-in A", GetPluginName(0));
  // No second plug-in: module B lay in the folder unchecked and was not loaded.
  EXPECT_EQ(nullptr, GetPluginName(1));
  frame->UnloadPluginsAtEnd();
  delete frame;
}

TEST_F(PluginPage, UncheckingRemovesTheRegistrationNotTheModule) {
  std::string a = Put("app_testplugin_a.dll");
  std::string b = Put("app_testplugin_b.dll");
  // Written before Open, so the page starts with both lines checked.
  WritePluginEntry("Test plug-in A", a.c_str(), 0);
  WritePluginEntry("Test plug-in B", b.c_str(), 0);
  Open();
  EXPECT_EQ((std::vector<std::string>{"Test plug-in A|1|<folder>\\app_testplugin_a.dll",
                                      "Test plug-in B|1|<folder>\\app_testplugin_b.dll"}),
            Lines());
  ClickCheck(1);
  PressOk();
  EXPECT_EQ(std::vector<std::string>{"Test plug-in A=" + a}, Registered(HKEY_CURRENT_USER));
  EXPECT_TRUE(FileExists(b.c_str()));
}

TEST_F(PluginPage, AMissingModuleKeepsItsRegistrationUntilUnchecked) {
  std::string gone = folder + "\\gone\\absent.dll";
  WritePluginEntry("Absent plug-in", gone.c_str(), 0);
  Open();
  // The word (missing) is added to the shown text only; the apply below writes the name without
  // it.
  EXPECT_EQ(std::vector<std::string>{"Absent plug-in (missing)|1|<folder>\\gone\\absent.dll"}, Lines());
  PressOk();
  EXPECT_EQ(std::vector<std::string>{"Absent plug-in=" + gone}, Registered(HKEY_CURRENT_USER))
      << "a drive that is away for the moment loses nothing";
  // A new window starts from what the first apply left in the registry.
  Open();
  ClickCheck(0);
  PressOk();
  EXPECT_EQ(std::vector<std::string>{}, Registered(HKEY_CURRENT_USER));
}

TEST_F(PluginPage, ForAllUsersTheMachineKeepsTheList) {
  std::string a = Put("app_testplugin_a.dll");
  // Registered under a name that is not the module's own. The apply stores the module under its
  // own name, Test plug-in A, for the machine, and Old entry goes with the user's list.
  WritePluginEntry("Old entry", a.c_str(), 0);
  Open();
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  PressOk();
  EXPECT_EQ(std::vector<std::string>{}, Registered(HKEY_CURRENT_USER));
  EXPECT_EQ(std::vector<std::string>{"Test plug-in A=" + a}, Registered(HKEY_LOCAL_MACHINE));
}

TEST_F(PluginPage, ARegisteredModuleWithHelpGetsItsIndexLine) {
  std::string contents = TPluginDlg::ContentsFile();
  WriteText(contents, ":Base tellarc.hlp\r\n:Title Tellarc\r\n1 Tellarc\r\n");
  std::string help = Put("cfgplugin_help.dll");
  Open();
  ASSERT_EQ(std::vector<std::string>{"Config help plug-in|0|<folder>\\cfgplugin_help.dll"}, Lines());
  ClickCheck(0);
  PressOk();
  std::string text = ReadText(contents);
  DeleteFileA(contents.c_str());
  // The new index line goes before the first topic line, "1 Tellarc", and the lines around it stay
  // as they were.
  EXPECT_EQ(":Base tellarc.hlp\r\n:Title Tellarc\r\n:Index Config Topics=cfghelp.hlp\r\n1 Tellarc\r\n", text);
}

// Calls UpdateHelpContents directly. The help file after the = decides which :Index line is
// replaced; the title before it does not matter. In the third row every line comes out with \r\n,
// although it went in with \n alone.
TEST(HelpContents, IndexLinesAreReplacedOrInserted) {
  const struct {
    const char* before;
    const char* entry;
    bool done;
    const char* after;
  } rows[] = {
      // An index line for the same help file is replaced.
      {":Base a.hlp\r\n:Index Old Topics=cfghelp.hlp\r\n1 Topic\r\n", "New Topics=cfghelp.hlp", true,
       ":Base a.hlp\r\n:Index New Topics=cfghelp.hlp\r\n1 Topic\r\n"},
      // Without one, the new line goes before the first topic line.
      {":Base a.hlp\r\n:Index Other=other.hlp\r\n1 Topic\r\n2 Sub=sub\r\n", "New Topics=cfghelp.hlp", true,
       ":Base a.hlp\r\n:Index Other=other.hlp\r\n:Index New Topics=cfghelp.hlp\r\n1 Topic\r\n2 Sub=sub\r\n"},
      // Only the first line naming the file goes, and lines end as the file's.
      {":Index A=cfghelp.hlp\n:Index B=cfghelp.hlp\n1 T\n", "C=cfghelp.hlp", true,
       ":Index C=cfghelp.hlp\r\n:Index B=cfghelp.hlp\r\n1 T\r\n"},
      // An entry without a help file changes nothing.
      {":Base a.hlp\r\n1 Topic\r\n", "no help file", false, ":Base a.hlp\r\n1 Topic\r\n"},
  };
  std::string folder = NewTestFolder("cfgcnt");
  std::string file = folder + "\\tellarc.cnt";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.before);
    // All rows share one file, so each starts by writing its own contents.
    WriteText(file, row.before);
    EXPECT_EQ(row.done, UpdateHelpContents(file.c_str(), row.entry));
    EXPECT_EQ(row.after, ReadText(file));
    EXPECT_FALSE(FileExists((file + "new").c_str())) << "no new file is left behind";
  }
  // No contents file: nothing is made.
  DeleteFileA(file.c_str());
  EXPECT_FALSE(UpdateHelpContents(file.c_str(), "A=cfghelp.hlp"));
  EXPECT_FALSE(FileExists(file.c_str()));
  EXPECT_FALSE(FileExists((file + "new").c_str()));
  DeleteDirectoryTree(folder);
}

}  // namespace
