// The MML console: texts before the window, long lines, the oldest line
// dropped, tabs, the saved log with and without an exchange-named channel,
// a printed page break into the test print queue; and the command shell
// over the real link to the emulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "linktest.h"
#include "lmconsole.h"
#include "lmshell.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"
#include "pxtest_printout.h"

namespace {

// Checks how a console window handles its text and what a command dialog sends. ConsoleTest works
// on the window object directly: text goes in through AddLine or AppendText, is read back with
// GetLine, and goes out through SaveLog or a printer. CommandShellTest clicks the dialog's buttons
// by window message and then waits until an emulator at the other end of the link has received the
// result. Both fixtures delete the "Appearance" section of the application profile in TearDown,
// because windows save their positions there and the next test expects the default ones.
bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class ConsoleTest : public ::testing::Test {
 protected:
  // A null entry name deletes the whole section, so no saved rectangle reaches the next test.
  void TearDown() override { app.WriteProfileString("Appearance", nullptr, nullptr); }
  // An ASSERT in a helper returns from the helper only; a test that calls this goes on even if the
  // window was not created.
  void Create() { ASSERT_EQ(1, console.CreateConsole(nullptr)); }
  std::string Line(int i) { return (const char*)console.GetLine(i); }

  // Declared before the console, so the application object is constructed first and destroyed
  // last.
  CWinApp app{"RavixTool console test"};
  CMMLWnd console;
};

TEST_F(ConsoleTest, TextBeforeTheWindowShowsWhenItIsCreated) {
  console.AddLine("EXCH01 TIME 261220 0900\n");
  // The second argument limits the text to its first 2 characters, hence "ha" below. Without a
  // newline the text stays an open last line.
  console.AppendText("half", 2);
  EXPECT_EQ(0, console.IsCreated());
  EXPECT_EQ(2u, console.PendingTexts().size());
  // Pending texts do not count as lines yet: the count stays at the 1 empty line a console starts
  // with.
  EXPECT_EQ(1, console.GetLineCount());
  Create();
  EXPECT_EQ(2, console.GetLineCount());
  EXPECT_EQ("EXCH01 TIME 261220 0900", Line(0));
  EXPECT_EQ("ha", Line(1));
  // The pending texts are kept; clearing after creation empties the lines.
  EXPECT_EQ(2u, console.PendingTexts().size());
  console.ClearContents();
  EXPECT_EQ(1, console.GetLineCount());
  EXPECT_EQ("", Line(0));
}

TEST_F(ConsoleTest, ClearBeforeCreationDropsThePendingTexts) {
  console.AddLine("lost\n");
  console.ClearContents();
  Create();
  EXPECT_EQ(1, console.GetLineCount());
  EXPECT_EQ("", Line(0));
}

TEST_F(ConsoleTest, LinesBreakAt80ColumnsAndTabsStopAtEights) {
  Create();
  // Expected lines include the open one after a final newline, hence the trailing "". A tab fills
  // with spaces up to the next multiple of 8: after "abcde" that is 3 spaces, after 78 characters
  // it is 2, which fills column 80 and pushes "Z" to a new line. "\r\n" makes one break, \x07
  // leaves nothing and \x01 becomes a space. The literal is split before "c" because c is a hex
  // digit and would otherwise join the \x07 escape.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {std::string(81, 'x') + "\n", {std::string(80, 'x'), "x", ""}},
      {"abcde\tX\n", {"abcde   X", ""}},
      {std::string(78, 'y') + "\tZ", {std::string(78, 'y') + "  ", "Z"}},
      {"a\r\nb\x07" "c\x01", {"a", "bc "}},
      {"*****End of printout****\n", {"*****End of printout****", ""}},
  };
  for (const Case& c : cases) {
    console.ClearContents();
    console.AddLine(c.text.c_str());
    std::vector<std::string> lines;
    for (int i = 0; i < console.GetLineCount(); ++i) lines.push_back(Line(i));
    EXPECT_EQ(c.lines, lines) << c.text;
  }
}

// The 2048th line in the list pushes the oldest out, for every new line.
TEST_F(ConsoleTest, TheOldestLineIsDroppedAtTheLimit) {
  Create();
  char text[16];
  // Every text ends in a newline, so after n texts there would be n + 1 lines. Text 2047 makes the
  // 2048th line and drops L0001, 2048 drops L0002 and 2049 drops L0003, which leaves L0004 to
  // L2049 and the empty open line: 2047 in all.
  for (int n = 1; n <= 2049; ++n) {
    sprintf(text, "L%04d\n", n);
    console.AddLine(text);
  }
  EXPECT_EQ(CMMLWnd::kMaxLines - 1, console.GetLineCount());
  EXPECT_EQ("L0004", Line(0));
  EXPECT_EQ("L2049", Line(console.GetLineCount() - 2));
  // Adding lines keeps the view scrolled to the end, even while old lines are being dropped.
  EXPECT_EQ(console.VerticalMaximum(), console.VerticalPosition());
  EXPECT_GT(console.VerticalMaximum(), 0);
}

// The heading, the exchange's name unless the channel is still called
// "Default", and every line.
TEST_F(ConsoleTest, TheSavedLogNamesTheExchange) {
  Create();
  console.AddLine("first\nsecond");
  std::string folder = NewTestFolder("mmlconsole");
  TFakeHost host;
  CExchangeLink link(host);
  // The link has no channel yet, so the first log must come out without the "NE Name:" line.
  console.SetLink(&link);
  std::string plain = folder + "\\plain.txt";
  ASSERT_EQ(1, console.SaveLog(plain.c_str()));
  std::string text = ReadFileText(plain);
  EXPECT_EQ(0u, text.find("RavixTool generated MML-Console Log \r\n---------------------------------\r\nDated:  ")) << text;
  EXPECT_FALSE(Holds(text, "NE Name:")) << text;
  // "second" was added without a newline, yet the saved log ends it with one.
  EXPECT_TRUE(Holds(text, "\r\n---------------------------------\r\n\r\nfirst\r\nsecond\r\n")) << text;

  TMmlEmulator emulator(IoGroupOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  ASSERT_TRUE(link.Create(&host.frame));
  ASSERT_TRUE(OpenIoGroupLink(link, port, "console"));
  CPrintoutTextReader reply;
  // The channel was opened as "console", but the second log must name EXCH01. The command's reply
  // is read to its end before the log is saved.
  ASSERT_EQ(0, link.SendCommandAndRead("IMHWP", &reply, 0, 0));
  std::string named = folder + "\\named.txt";
  ASSERT_EQ(1, console.SaveLog(named.c_str()));
  text = ReadFileText(named);
  EXPECT_TRUE(Holds(text, "\r\nNE Name:  EXCH01\r\n---------------------------------\r\n\r\nfirst")) << text;
  link.CloseChannel();
  emulator.Stop();
  // A folder that is not there: nothing saved, 0.
  EXPECT_EQ(0, console.SaveLog((folder + "\\missing\\log.txt").c_str()));
}

// A page holds 31 lines in portrait: the 32nd starts a second page.
TEST_F(ConsoleTest, PrintingBreaksThePageAfter31Lines) {
  std::string capture = PrintoutCapturePath();
  if (capture.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
  Create();
  // 63 lines make 31 + 31 + 1, so 3 pages. In landscape a page holds fewer lines: 22 already need
  // a second one.
  struct Case {
    int lines;
    int landscape;
    int pages;
  } cases[] = {{31, 0, 1}, {32, 0, 2}, {63, 0, 3}, {22, 1, 2}};
  for (const Case& c : cases) {
    console.ClearContents();
    // The newline goes in front of every line but the first. A trailing one would leave an empty
    // open line, and 31 lines would count as 32 and spill onto a second page.
    for (int n = 1; n <= c.lines; ++n) console.AddLine((std::string(n > 1 ? "\n" : "") + "Line " + std::to_string(n)).c_str());
    ASSERT_EQ(c.lines, console.GetLineCount());
    // The capture of the previous job must be gone, or the wait below could read the old pages.
    DeleteFileA(capture.c_str());
    CDC printer;
    ASSERT_TRUE(printer.CreateDC(nullptr, "TellarcFile", nullptr, nullptr));
    EXPECT_EQ(c.pages, console.PrintLines(printer, c.landscape)) << c.lines;
    std::string out = WaitForPrintJob(capture, "MMLCommands");
    int pages = 0;
    // Counts the page markers in the captured PostScript, as a check on the number PrintLines
    // returns. The colon and space keep the "%%Pages:" comment from being counted.
    for (size_t at = out.find("%%Page: "); at != std::string::npos; at = out.find("%%Page: ", at + 1)) ++pages;
    EXPECT_EQ(c.pages, pages) << c.lines << " lines\n" << out.substr(0, 2000);
  }
}

// The menu's commands through the system's dialogs: Save As writes the log
// where the dialog says, Change Font takes the font chosen, Print sends a
// job to the printer chosen.
TEST_F(ConsoleTest, MenuCommandsRunThroughTheirDialogs) {
  Create();
  console.AddLine("IMHWP;\nRAVIX 11\n");
  std::string path = NewTestFolder("mmlmenu") + "\\saved.txt";
  {
    // The answerer has to exist before the command is sent: SendMessage does not return until the
    // modal dialog is closed. Its block ends before the next dialog is opened.
    DialogAnswerer answers({{IDOK, path}}, IDCANCEL, "Save As", {nullptr, 60000});
    console.SendMessage(WM_COMMAND, ID_CONSOLE_SAVE_AS);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_TRUE(Holds(ReadFileText(path), "\r\n\r\nIMHWP;\r\nRAVIX 11\r\n")) << ReadFileText(path);
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "Font", {nullptr, 60000});
    console.SendMessage(WM_COMMAND, ID_CONSOLE_FONT);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_NE('\0', console.ConsoleFont().lfFaceName[0]);
  // A new font changes how many lines fit the window, so the scroll range changes too; the view
  // must still stand at the end.
  EXPECT_EQ(console.VerticalMaximum(), console.VerticalPosition());

  std::string capture = PrintoutCapturePath();
  // Placed after the Save As and Font steps, so those are checked even where no print queue is set
  // up.
  if (capture.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
  DeleteFileA(capture.c_str());
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "Print", {nullptr, 60000});
    console.SendMessage(WM_COMMAND, ID_CONSOLE_PRINT);
    EXPECT_EQ(1u, answers.Used());
  }
  std::string out = WaitForPrintJob(capture, "MMLCommands");
  EXPECT_TRUE(Holds(out, "%%Title: MMLCommands")) << out.substr(0, 2000);
}

// The console opens where it was when it was last destroyed.
TEST_F(ConsoleTest, RemembersItsRectangle) {
  Create();
  RECT rect;
  console.GetWindowRect(&rect);
  EXPECT_EQ(200, rect.left);
  EXPECT_EQ(300, rect.top);
  // MoveWindow takes a width and a height, while the profile keeps edges: 50 + 450 gives the right
  // edge 500 and 60 + 300 the bottom edge 360.
  console.MoveWindow(50, 60, 450, 300);
  // The rectangle is written when the window is destroyed, so this must come before the profile is
  // read.
  console.DestroyWindow();
  struct Case {
    const char* entry;
    int value;
  } cases[] = {{"Cl", 50}, {"Ct", 60}, {"Cr", 500}, {"Cb", 360}};
  for (const Case& c : cases) EXPECT_EQ(c.value, (int)app.GetProfileInt("Appearance", c.entry, 0)) << c.entry;
  CMMLWnd again;
  ASSERT_EQ(1, again.CreateConsole(nullptr));
  again.GetWindowRect(&rect);
  EXPECT_EQ(50, rect.left);
  EXPECT_EQ(360, rect.bottom);
}

// ------------------------------------------------------------ command shell

class CommandShellTest : public ::testing::Test {
 protected:
  // The order matters: the port is known only once the emulator has started, and the channel needs
  // both the port and a created link.
  void SetUp() override {
    emulator.SetOptions(IoGroupOptions());
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, "shell"));
    ASSERT_TRUE(shell.Create());
  }
  // GoogleTest runs this even when an assertion in SetUp failed, so the channel may not be open
  // here.
  void TearDown() override {
    shell.DestroyWindow();
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
    app.WriteProfileString("Appearance", nullptr, nullptr);
  }
  // Types into the combo box and clicks Send as the user would. The click is handled before
  // SendMessage returns, but the emulator gets the line later, so callers wait with Received.
  void Send(const char* text) {
    shell.m_commands.SetWindowText(text);
    shell.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHELL_SEND, BN_CLICKED), (LPARAM)GetDlgItem(shell, IDC_SHELL_SEND));
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> items;
    for (int i = 0; i < shell.m_commands.GetCount(); ++i) {
      CString text;
      shell.m_commands.GetLBText(i, text);
      items.push_back((const char*)text);
    }
    return items;
  }
  // Looks through every command the first client has sent so far. It cannot tell a second sending
  // of the same line from the first.
  bool Received(const char* line) {
    return emulator.WaitFor([&] {
      for (const std::string& each : emulator.Client(1).commands)
        if (each == line) return true;
      return false;
    }, 20000);
  }

  CWinApp app{"RavixTool shell test"};
  TMmlEmulator emulator;
  int port = 0;
  TFakeHost host;
  TFakeConsole echo;
  // The link refers to host and echo, and the shell holds the link's address, so these members
  // must stay in this order.
  CExchangeLink link{host, &echo};
  CCommandShellDlg shell{&link};
};

// A command that begins one already listed is sent but not listed again;
// an empty one sends nothing.
TEST_F(CommandShellTest, SendListsNewCommandsOnly) {
  Send("IMHWP;");
  EXPECT_TRUE(Received("IMHWP;"));
  EXPECT_TRUE(emulator.WaitFor([&] { return Holds(echo.all, "SP HARDWARE DATA"); }, 20000)) << echo.all;
  // "IMH" is the beginning of the listed "IMHWP;". It goes out exactly as typed, without a
  // semicolon being added, and the list below still holds two entries.
  Send("IMH");
  EXPECT_TRUE(Received("IMH"));
  Send("EXSLP;");
  EXPECT_TRUE(Received("EXSLP;"));
  EXPECT_EQ((std::vector<std::string>{"EXSLP;", "IMHWP;"}), Listed());
  size_t sent = emulator.Client(1).commands.size();
  Send("");
  EXPECT_EQ(sent, emulator.Client(1).commands.size());
  EXPECT_EQ(2u, Listed().size());
}

TEST_F(CommandShellTest, ReleaseAndConnectReachTheExchange) {
  shell.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHELL_RELEASE, BN_CLICKED), (LPARAM)GetDlgItem(shell, IDC_SHELL_RELEASE));
  // Release reaches the exchange as the control character 0x04, which the emulator records apart
  // from the command lines.
  EXPECT_TRUE(emulator.WaitFor([&] { return Holds(emulator.Client(1).controlKeys, "\x04"); }, 20000));
  shell.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHELL_CONNECT, BN_CLICKED), (LPARAM)GetDlgItem(shell, IDC_SHELL_CONNECT));
  Send("IMHWP;");
  EXPECT_TRUE(Received("IMHWP;"));
}

// The shell opens where it was last closed.
TEST_F(CommandShellTest, RemembersItsCorner) {
  RECT rect;
  shell.GetWindowRect(&rect);
  EXPECT_EQ(300, rect.left);
  EXPECT_EQ(300, rect.top);
  // Only the corner changes; the size is worked out from the current rectangle and passed back
  // unchanged.
  shell.MoveWindow(120, 80, rect.right - rect.left, rect.bottom - rect.top);
  shell.DestroyWindow();
  EXPECT_EQ(120, (int)app.GetProfileInt("Appearance", "MCl", 0));
  EXPECT_EQ(80, (int)app.GetProfileInt("Appearance", "MCt", 0));
  // The same dialog object is created a second time, so the position has to come from the profile.
  ASSERT_TRUE(shell.Create());
  shell.GetWindowRect(&rect);
  EXPECT_EQ(120, rect.left);
}

}  // namespace
