// The tools menu and the launch tools: tool records and the menu built from
// them, running web addresses, macros, @-lines and programs, the "Menu"
// page, the Launch key and the Share with popup, and a launch tool started
// as a real process with a real shared channel file.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apptest.h"
#include "frametest.h"
#include "iowin.h"
#include "launch.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "statwin.h"
#include "tools.h"
#include "urlhandler.h"

namespace {

// The trailing backslash stays on, so callers append a bare file name such as launchrec.exe.
std::string BinDir() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1);
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The buffer starts empty, so an item without text comes back as "". Longer texts are cut at 299
// characters.
std::string MenuText(HMENU menu, int position) {
  char text[300] = "";
  GetMenuStringA(menu, (UINT)position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// The timed prompt of a tool that did not start: its name, the program and
// the system's reason.
void ExpectCannotRun(const std::string& name, const std::string& program, const std::string& prompt) {
  // Only this head is fixed. The reason after it is the system's own wording, so the check asks
  // for a prompt that begins with the head and goes on for more than three characters.
  const std::string head = "Could not run tool '" + name + "' (" + program + "): ";
  EXPECT_EQ(0u, prompt.find(head)) << prompt;
  EXPECT_GT(prompt.size(), head.size() + 3) << "the reason: " << prompt;
}

// Every field not named here keeps the default of TToolEntry. Tests that need the switch fields or
// a separator set them on the returned copy.
TToolEntry Tool(const char* text, const char* command, const char* hint = "") {
  TToolEntry entry;
  entry.menuText = text;
  entry.command = command;
  entry.hint = hint;
  return entry;
}

// Each subkey is one launch tool: its name is the tool's name and its default value the command.
const std::string kLaunchKey = std::string(QV_PRODUCT_KEY) + "\\Launch";

// Gives each test a frame of its own and a Launch key that starts out absent. The tool records are
// not cleared here, so a test that depends on them saves its own set first.
class ToolsTest : public ::testing::Test {
 protected:
  // GoogleTest calls TearDown even when an assertion in here fails. The bench pointer therefore
  // starts as null, which makes the delete harmless if Nc does not load.
  void SetUp() override {
    ASSERT_TRUE(Nc.Load());
    bench = new TFrameBench("toolchn", "tools");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    SHDeleteKeyA(HKEY_CURRENT_USER, kLaunchKey.c_str());
    // An arbitrary result for started macros. RunToolByKind expects the same 7 back from RunTool,
    // which shows that the macro's result is handed through.
    TestParts().macroStarted = 7;
  }
  void TearDown() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, kLaunchKey.c_str());
    // The frame goes with the bench, so the frame pointer must not be used after this.
    delete bench;
    bench = nullptr;
  }
  // The popup is looked up anew at each call, and MenuOffset is added because the popups do not
  // always begin at position 0 of the bar.
  HMENU ToolsPopup() const { return GetSubMenu(frame->FrameMenu(), frame->MenuOffset() + 6); }
  HMENU ChannelMenu() const { return GetSubMenu(frame->FrameMenu(), frame->MenuOffset() + 0); }
  // A channel window over a channel file of the test's own; active.
  TIOWin* OpenChannel(const char* file) {
    // Null when the frame refuses the file. Otherwise the channel at index 0 is returned, so the
    // result is the new window only if no other channel was open before.
    TTestChannelFile setup;
    setup.name = "tool channel";
    std::string path = WriteTestChannelFile(folder, file, 1, setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }
  // The subkey is made first, then the command goes into its default value. The Share with popup
  // shows the tool only after the next BuildLaunchMenu.
  void AddLaunch(const std::string& name, const std::string& command) {
    RegEnsureKey(HKEY_CURRENT_USER, (kLaunchKey + "\\" + name).c_str());
    RegWriteValue(HKEY_CURRENT_USER, (kLaunchKey + "\\" + name).c_str(), nullptr, command.c_str(), REG_SZ);
  }

  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

}  // namespace

// ------------------------------------------------------------------ texts

TEST(ToolTexts, MenuTextsNamesAndKinds) {
  // In the menu text a backslash and the character after it become one tab, even when nothing
  // follows, as in the "Trail" case. The display name keeps the backslash and only loses a single
  // ampersand; a doubled one stays doubled.
  struct Case {
    const char* text;
    const char* menu;
    const char* name;
  } cases[] = {
      {"C&alc\\tCtrl+K", "C&alc\tCtrl+K", "Calc\\tCtrl+K"},
      {"A&&B &Run", "A&&B &Run", "A&&B Run"},
      {"Trail\\", "Trail\t", "Trail\\"},
      {"plain", "plain", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.menu, ToolMenuText(c.text)) << c.text;
    EXPECT_EQ(c.name, ToolDisplayName(c.text)) << c.text;
  }
  struct Kind {
    const char* command;
    int url;
    bool macro;
  } kinds[] = {{"https://x.test/", 1, false}, {"http://x", 1, false}, {"HTTP://x", 0, false},
               {"ftp://x", 0, false},         {"%run.qvm", 0, true}, {"%run", 0, true},
               {"dir\\run.qvm", 0, true},     {"run.qvm.bak", 0, false}, {"a.b.qvm", 0, false}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(k.url, IsHttpUrl(k.command)) << k.command;
    EXPECT_EQ(k.macro, IsToolMacro(k.command)) << k.command;
  }
}

// An unquoted program path with blanks is found whole and quoted; other
// commands split at the first blank outside quotes.
TEST(ToolTexts, ProgramsWithBlanksAreQuoted) {
  // The file has to exist before the cases run, because a path with blanks is recognised by what
  // is on the disk. The last case names a missing file and so splits at its first blank, into
  // "C:\no" and "such\x.exe y".
  std::string dir = NewTestFolder("tool blanks") + "\\my dir";
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string program = dir + "\\my tool.exe";
  std::ofstream(program) << "x";
  struct Case {
    std::string command, program, parameters, quoted;
  } cases[] = {
      {program + " -a b", program, "-a b", "\"" + program + "\" -a b"},
      {dir + "\\my tool -a", program.substr(0, program.size() - 4), "-a", "\"" + dir + "\\my tool\" -a"},
      {"\"" + program + "\" x", program, "x", "\"" + program + "\" x"},
      {"notepad.exe a b", "notepad.exe", "a b", "notepad.exe a b"},
      {"C:\\no such\\x.exe y", "C:\\no", "such\\x.exe y", "C:\\no such\\x.exe y"},
  };
  for (const Case& c : cases) {
    std::string got, parameters;
    SplitToolCommand(c.command, got, parameters);
    EXPECT_EQ(c.program, got) << c.command;
    EXPECT_EQ(c.parameters, parameters) << c.command;
    EXPECT_EQ(c.quoted, QuoteToolProgram(c.command)) << c.command;
  }
}

TEST(LaunchTexts, PreparedCommands) {
  // A %1 becomes %s, and a value without one gets a quoted %s appended. After that, a value that
  // begins with a quote is reduced to the text up to the next quote, so "-x %1" behind a quoted
  // program is lost. A second placeholder or another kind such as %d is refused.
  struct Case {
    const char* value;
    bool taken;
    const char* command;
  } cases[] = {
      {"tool.exe %1", true, "tool.exe %s"},
      {"tool.exe", true, "tool.exe \"%s\""},
      {"", true, " \"%s\""},
      {"tool.exe %d", false, ""},
      {"tool.exe %1 %1", false, ""},
      {"tool.exe 50%", true, "tool.exe 50% \"%s\""},
      {"\"C:\\a b\\t.exe\" -x %1", true, "C:\\a b\\t.exe"},
      // No closing quote: the appended placeholder's quote closes it.
      {"\"C:\\a b\\t.exe", true, "C:\\a b\\t.exe "},
  };
  for (const Case& c : cases) {
    std::string command;
    EXPECT_EQ(c.taken, PrepareLaunchCommand(c.value, command)) << c.value;
    if (c.taken) {
      EXPECT_EQ(c.command, command) << c.value;
    }
  }
  // The file goes in twice: bare in place of %s, as the command has no quotes there, and quoted
  // after -channel.
  EXPECT_EQ("t.exe C:\\s#1.chn -channel \"C:\\s#1.chn\"", LaunchCommandLine("t.exe %s", "C:\\s#1.chn"));
}

// ---------------------------------------------------------------- records

TEST_F(ToolsTest, MenuFollowsTheRecordsAndRemovedToolsLoseThem) {
  TToolEntry separator;
  separator.separator = 1;
  ASSERT_TRUE(SaveToolEntries({Tool("&Web", "https://x.test/"), separator, Tool("C&alc\\tCtrl+K", "calc.exe"),
                               Tool("&Last", "@DSP;")}));
  // A text that fills its field has no NUL in the file.
  ToolsMenu raw;
  // Written as a raw record because the text must fill its field to the last byte. The reader has
  // to stop at the field's size, 40 characters, and not run on into the next field.
  raw.SetDefaults();
  memset(raw.menuText, 'M', sizeof raw.menuText);
  strcpy(raw.command, "x.exe");
  ASSERT_TRUE(raw.Save(4));
  // Ends the list after record 4; a record left at 5 could be read as a sixth tool.
  ToolsMenu::Delete(5);
  std::vector<TToolEntry> read = ReadToolEntries();
  ASSERT_EQ(5u, read.size());
  EXPECT_EQ(std::string(40, 'M'), read[4].menuText);
  EXPECT_EQ("x.exe", read[4].command);

  frame->BuildToolsMenu();
  HMENU tools = ToolsPopup();
  // Seven fixed items come first, then the five tools. A tool's command is 464 plus its record
  // index, and separators use up a number too: position 11 holds record 4, so its command is 468.
  ASSERT_EQ(12, GetMenuItemCount(tools));
  EXPECT_EQ("&Web", MenuText(tools, 7));
  EXPECT_EQ(464u, GetMenuItemID(tools, 7));
  EXPECT_TRUE(GetMenuState(tools, 8, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ("C&alc\tCtrl+K", MenuText(tools, 9));
  EXPECT_EQ(468u, GetMenuItemID(tools, 11));

  // The page: the second and fourth tools deleted, then applied.
  int changed = 0;
  // The second argument is the index of the line selected at first, here the separator.
  TToolDlg* page = CreateToolsPage(frame, 1, &changed);
  page->Run();
  ASSERT_TRUE(page->Handle());
  TTListBox* list = page->List();
  ASSERT_TRUE(list);
  EXPECT_EQ(6, list->Count()) << "five tools and the empty line";
  EXPECT_EQ(1, list->GetSel());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->Handle(), IDC_TOOL_NAME))) << "a separator has no fields";
  // The message goes straight to the page and is handled before the call returns, so the results
  // can be checked at once.
  auto press = [&](int id) {
    SendMessageA(page->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page->Handle(), id));
  };
  // LB_SETCURSEL does not send LBN_SELCHANGE by itself, so the page has to be told separately or
  // its fields would still show the former tool.
  auto select = [&](int index) {
    SendMessageA(list->Handle(), LB_SETCURSEL, index, 0);
    SendMessageA(page->Handle(), WM_COMMAND, MAKEWPARAM(IDC_TOOL_LIST, LBN_SELCHANGE), (LPARAM)list->Handle());
  };
  press(IDC_TOOL_DELETE);
  EXPECT_EQ(1, changed);
  // The first deletion moved the later tools up by one, so "&Last", once at index 3, is now at 2.
  select(2);
  char text[80] = "";
  GetDlgItemTextA(page->Handle(), IDC_TOOL_NAME, text, sizeof text);
  EXPECT_STREQ("&Last", text);
  press(IDC_TOOL_DELETE);
  select(0);
  SetDlgItemTextA(page->Handle(), IDC_TOOL_HINT, "Open the web");
  // Apply reads the page and writes the records, so it comes before the window is destroyed.
  ASSERT_EQ(1, page->Apply());
  DestroyWindow(page->Handle());

  read = ReadToolEntries();
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ("Open the web", read[0].hint);
  EXPECT_EQ("C&alc\\tCtrl+K", read[1].menuText);
  EXPECT_EQ(std::string(40, 'M'), read[2].menuText);
  // Three tools are left in records 0 to 2. The old records behind them must go as well, or they
  // would come back as tools at the next read.
  EXPECT_FALSE(ToolsMenu::Has(3));
  EXPECT_FALSE(ToolsMenu::Has(4));
  frame->BuildToolsMenu();
  EXPECT_EQ(10, GetMenuItemCount(ToolsPopup()));
}

TEST_F(ToolsTest, PageAddsAtMostTenTools) {
  ASSERT_TRUE(SaveToolEntries({}));
  int changed = 0;
  TToolDlg* page = CreateToolsPage(frame, 0, &changed);
  page->Run();
  ASSERT_TRUE(page->Handle());
  // Even turns add a separator and odd ones a program, so record 0 is a separator and record 1 a
  // program with its default texts. The eleventh press, i = 10, is a separator.
  for (int i = 0; i < 11; ++i)
    SendMessageA(page->Handle(), WM_COMMAND, MAKEWPARAM(i % 2 ? IDC_TOOL_ADD : IDC_TOOL_SEPARATOR, BN_CLICKED), 0);
  EXPECT_EQ(10, page->List()->ToolCount()) << "the eleventh is refused";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->Handle(), IDC_TOOL_SEPARATOR)));
  page->Apply();
  DestroyWindow(page->Handle());
  std::vector<TToolEntry> read = ReadToolEntries();
  ASSERT_EQ(10u, read.size());
  EXPECT_EQ(1, read[0].separator);
  EXPECT_EQ("&Program", read[1].menuText);
  EXPECT_EQ(" ", read[1].hint);
  // A macro gets the percent sign in front and quotes around a path with blanks. Empty parameters
  // add no blank at the end.
  EXPECT_EQ("%\"C:\\a b\\m.qvm\" -x", TToolDlg::BrowsedCommand("C:\\a b\\m.qvm", "-x"));
  EXPECT_EQ("C:\\t.exe", TToolDlg::BrowsedCommand("C:\\t.exe", ""));
}

// ------------------------------------------------------------ running tools

TEST_F(ToolsTest, RunToolByKind) {
  // A macro, with or without the percent sign.
  EXPECT_EQ(7, frame->RunTool("%start.qvm", "", "Start"));
  // Without the percent sign the extension alone makes it a macro. The recorded calls show that
  // the sign is taken off and the path is kept.
  EXPECT_EQ(7, frame->RunTool("C:\\m\\x.qvm", "", "X"));
  EXPECT_EQ((std::vector<std::string>{"RunMacro start.qvm", "RunMacro C:\\m\\x.qvm"}), TestParts().Starting("RunMacro"));
  EXPECT_EQ(0, frame->RunTool("", "", "Empty"));

  {
    // An @-line without a channel: the frame's message box.
    DialogAnswerer boxes({}, IDOK, "", {nullptr, 90000});
    // The message box holds up RunTool until it is answered, so the answerer must exist before
    // this call.
    EXPECT_EQ(1, frame->RunTool("@DSP;", "", "Send"));
    ASSERT_EQ(1u, boxes.SeenBoxes().size());
    EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("No channel window exists"));
  }
  {
    // A program that cannot start: only the timed prompt, which says why.
    DialogAnswerer boxes({}, IDOK, "", {nullptr, 90000});
    // The name expected below relies on the bench folder having no blank in its path: the split
    // then falls inside "no such" and leaves the folder plus "\no".
    EXPECT_EQ(0, frame->RunTool((folder + "\\no such\\tool.exe -x").c_str(), "", "My Tool"));
    // The program is the text up to the first blank.
    ExpectCannotRun("My Tool", folder + "\\no", frame->statusBar->szTimeText);
    EXPECT_TRUE(boxes.SeenBoxes().empty());
  }
  char found[MAX_PATH];
  // Run only where calc.exe is not found, since otherwise the command would start a real program.
  if (!SearchPathA(nullptr, "calc.exe", nullptr, MAX_PATH, found, nullptr)) {
    // The first start's Calculator where the system has none.
    ASSERT_TRUE(SaveToolEntries({Tool("C&alculator", "calc.exe")}));
    frame->BuildToolsMenu();
    DialogAnswerer boxes({}, IDOK, "", {nullptr, 90000});
    EXPECT_EQ(0, frame->Command(464, 0));
    ExpectCannotRun("Calculator", "calc.exe", frame->statusBar->szTimeText);
    EXPECT_TRUE(boxes.SeenBoxes().empty());
  }

  // A web address through the menu entry reaches the shell's handler.
  ASSERT_TRUE(SaveToolEntries({Tool("&Web", "https://tools.test/page?a=1")}));
  // The menu is not rebuilt after the save above, so command 464 has to take its tool from the
  // record as it stands now.
  std::string record = folder + "\\url.txt";
  TUrlHandler handler("https", record);
  EXPECT_EQ(1, frame->Command(464, 0));
  // The handler makes the file before it writes it: wait for the text.
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, 90000));
  EXPECT_EQ("https://tools.test/page?a=1", ReadRecordText(record));
}

// ------------------------------------------------------------ launch tools

TEST_F(ToolsTest, LaunchKeyFillsTheShareMenu) {
  AddLaunch("A one", "one.exe %1");
  AddLaunch("B skip", "two.exe %d");
  AddLaunch("C quoted", "\"C:\\a b\\three.exe\" %1");
  // Thirteen keys in all. "B skip" is refused for its %d and takes no slot, so A, C and D to K
  // fill the ten, and L and M are dropped. The numbers in the menu count slots, not keys.
  for (char c = 'D'; c <= 'M'; ++c) AddLaunch(std::string(1, c) + " more", "more.exe");
  frame->BuildLaunchMenu();
  HMENU share = GetSubMenu(ChannelMenu(), 10);
  ASSERT_TRUE(share);
  ASSERT_EQ(10, GetMenuItemCount(share)) << "ten slots; the rest is dropped";
  EXPECT_EQ("&1 A one", MenuText(share, 0));
  EXPECT_EQ("&2 C quoted", MenuText(share, 1));
  EXPECT_EQ("&10 K more", MenuText(share, 9));
  // Slot 0 has command 1352, so the tenth slot has 1352 + 9.
  EXPECT_EQ(1361u, GetMenuItemID(share, 9));
  EXPECT_STREQ("one.exe %s", GetLaunchToolCommand(0));
  EXPECT_STREQ("C:\\a b\\three.exe", GetLaunchToolCommand(1));
  EXPECT_STREQ("more.exe \"%s\"", GetLaunchToolCommand(2));
  EXPECT_STREQ("K more", GetLaunchToolName(9));
  EXPECT_EQ(nullptr, GetLaunchToolCommand(10));

  EXPECT_EQ(0, frame->TakeLaunchDirtyFlag());
  RegWriteValue(HKEY_CURRENT_USER, kLaunchKey.c_str(), "Dirty", "1", REG_DWORD);
  EXPECT_EQ(1, frame->TakeLaunchDirtyFlag());
  EXPECT_EQ(0, frame->TakeLaunchDirtyFlag()) << "taken once";
  SHDeleteKeyA(HKEY_CURRENT_USER, kLaunchKey.c_str());
  EXPECT_EQ(0, frame->TakeLaunchDirtyFlag());
  // The popup is emptied and filled in place, which is why the handle taken before still serves
  // here.
  frame->BuildLaunchMenu();
  EXPECT_EQ(0, GetMenuItemCount(share)) << "no key: the placeholder is gone and nothing comes";
  EXPECT_EQ(0, frame->CanShareChannel());
}

// The tool starts with the shared channel file in its placeholder and after
// " -channel "; a locked channel greys Share with.
TEST_F(ToolsTest, LaunchToolGetsTheSharedChannelFile) {
  // Both the folder and the program have blanks in their names and the command is registered
  // without quotes, so the start works only if the program's path is found whole and quoted.
  std::string dir = NewTestFolder("launch dir");
  std::string program = dir + "\\launch rec.exe";
  ASSERT_TRUE(CopyFileA((BinDir() + "launchrec.exe").c_str(), program.c_str(), FALSE));
  AddLaunch("Recorder", program);
  frame->BuildLaunchMenu();
  EXPECT_EQ(0, frame->RunLaunchTool(0)) << "no active channel";

  TIOWin* win = OpenChannel("launch.chn");
  ASSERT_TRUE(win);
  HMENU bar = frame->FrameMenu();
  // The grey state is brought up to date by MenuInit, as when the user opens the menu, so it must
  // run before each look at the item.
  auto shareEnabled = [&] {
    frame->MenuInit(bar);
    return !(GetMenuState(ChannelMenu(), 10, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  };
  EXPECT_EQ(1, frame->CanShareChannel());
  EXPECT_TRUE(shareEnabled());
  win->SetLocked(1);
  EXPECT_EQ(0, frame->CanShareChannel());
  EXPECT_FALSE(shareEnabled());
  win->SetLocked(0);
  EXPECT_TRUE(shareEnabled());

  std::string record = folder + "\\launch.txt";
  // A started process gets a copy of the environment, so the variables must be set before the
  // command. They are removed afterwards so that later processes do not inherit them.
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", record.c_str());
  SetEnvironmentVariableA("QV_LAUNCH_NC", (BinDir() + "cfgvault.dll").c_str());
  EXPECT_NE(0, frame->Command(1352, 0));
  // The handler makes the file before it writes it: wait for the text.
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, 90000));
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", nullptr);
  SetEnvironmentVariableA("QV_LAUNCH_NC", nullptr);
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  // GetTempPathA ends its result with a backslash. The window's number in the name keeps the
  // shared files of different channels apart.
  std::string shared = std::string(temp) + "shared#" + std::to_string(win->Number()) + ".chn";
  std::string line = ReadRecordText(record);
  // The registered command had no %1, so the quoted placeholder was appended: the file appears
  // once for it and once after -channel. The record's first line is the command line, the rest
  // what the tool found in the file.
  EXPECT_EQ("\"" + program + "\" \"" + shared + "\" -channel \"" + shared + "\"", line.substr(0, line.find('\n')));
  EXPECT_EQ("selected tool channel", line.substr(line.find('\n') + 1)) << "the tool reads the shared file";
  EXPECT_TRUE(FileThere(shared));
  DeleteFileA(shared.c_str());
}

// With the switch flag a running window of the tool is brought up and
// nothing is started, by title or by class.
TEST_F(ToolsTest, SwitchFlagActivatesTheRunningWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ToolsTestRunning";
  RegisterClassA(&wc);
  HWND running = CreateWindowA("ToolsTestRunning", "Running tool 42", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(running);
  // Minimized first, so that the restore can be seen in the window's state.
  ShowWindow(running, SW_MINIMIZE);
  // A program that cannot start: if the switch were skipped, RunToolEntry would return 0 and leave
  // a prompt instead of passing unnoticed.
  TToolEntry byTitle = Tool("&Title", (folder + "\\no such\\x.exe").c_str());
  byTitle.switchTo = 1;
  byTitle.window = "Running tool 42";
  TToolEntry byClass = byTitle;
  // The same field now holds a window class name instead of a title.
  byClass.byClass = 1;
  byClass.window = "ToolsTestRunning";
  TToolEntry missing = byTitle;
  missing.window = "No such window 42";
  ASSERT_TRUE(SaveToolEntries({byTitle, byClass, missing}));
  // Cleared so that an empty text after the first two runs proves that no start was tried.
  frame->statusBar->szTimeText[0] = 0;
  EXPECT_EQ(1, frame->RunToolEntry(0));
  EXPECT_FALSE(IsIconic(running)) << "restored";
  EXPECT_EQ(1, frame->RunToolEntry(1));
  EXPECT_STREQ("", frame->statusBar->szTimeText) << "nothing was started";
  EXPECT_EQ(0, frame->RunToolEntry(2)) << "no window: the program is started, and fails";
  EXPECT_EQ(0u, std::string(frame->statusBar->szTimeText).find("Could not run tool 'Title' ("))
      << frame->statusBar->szTimeText;
  DestroyWindow(running);
}
