// Macros run in a hidden frame of the program with a channel window to the
// exchange emulator: sources compiled by a command-file window's Compile
// command, lines sent and replies awaited, the channel's wait timer, the
// parameters, the frame's own wait, greyed commands, refused and damaged
// files. Every end of a macro reaches the plug-ins as QVN_MACSTOP.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cfwin.h"
#include "dispatch.h"
#include "framemacros.h"
#include "macrodlgs.h"
#include "plrecords.h"
#include "roadlink.h"
#include "viewwin.h"

namespace {

// A link whose connect asks the exchange for a prompt.
class TPromptingLink : public TSocketLink {
 public:
  // The count lets a test tell a connect made by a macro from the ones before it. The bare line
  // end reaches the exchange as an empty command, which Sent() drops.
  int Connect() override {
    ++connects;
    return Deliver("\r\n", 2);
  }
};

// The emulator is shared by the whole suite, while the frame, the link and the macros are made
// anew for each test. parts holds a pointer to macros, so macros must outlive the bench, which
// TearDown stops.
class MacroRuns : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // parts.macros is set before StartBench gets the parts, and the callback binds the macros to the
  // window it makes. Waiting for promptState 2 keeps the first prompt out of the test, and
  // clearing notified keeps the codes of the start-up out of Count().
  void SetUp() override {
    parts = TestParts().Parts();
    parts.macros = &macros;
    StartBench("macchn", "macrun", "mac", &parts, [this](TQuiskWin* made) { macros.Bind(made); });
    ASSERT_TRUE(link.Open(Emulator->Port()));
    Attach(&link);
    ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; })) << "first prompt";
    TestParts().notified.clear();
  }
  // A test that fails halfway can leave a macro running, so it is stopped while the frame still
  // exists, then unbound, and the bench goes last.
  void TearDown() override {
    macros.Stop(nullptr);
    macros.Bind(nullptr);
    StopBench();
  }

  // Compiles the source in memory into the work folder; the file's path.
  std::string Macro(const char* name, const std::string& body, const char* title = "Test") {
    // The path goes into the MACRO header too, because the header names the file that the compiler
    // writes.
    std::string path = folder + "\\" + name;
    std::vector<std::string> lines = {std::string("MACRO(\"") + title + "\",\"" + path + "\")"};
    size_t start = 0;
    // The test is <= so that the piece after the last line break is taken as well. For
    // "Wait(0);\nSend(...)" the break is at 8, the first line is characters 0 to 7 and the next
    // starts at 9; the last piece sets start to size + 1, which ends the loop.
    while (start <= body.size()) {
      size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      lines.push_back(body.substr(start, end - start));
      start = end + 1;
    }
    lines.push_back("END;");
    TMacroCompileResult result = CompileMacros(lines, folder, WriteMacroFile);
    // A function that returns a value cannot use ASSERT, so a compile error is reported here and
    // the path is returned all the same; the test then goes on to run a file that may not be
    // there.
    EXPECT_EQ(0, result.error) << result.line;
    return path;
  }
  // Counts since the last clear of notified, which is why the loops over cases clear it before
  // every run.
  int Count(int code) { return (int)std::count(TestParts().notified.begin(), TestParts().notified.end(), code); }
  // The commands the exchange got, without the empty lines of the
  // link's connects.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    for (const std::string& c : Commands(LastClient()))
      if (!c.empty()) sent.push_back(c);
    return sent;
  }
  // The text is a whole command line: a bare path, or a quoted path followed by parameters. True
  // means that the macro started, not that it ended well: one that stops on an error at its first
  // command gives true as well.
  bool Runs(const std::string& text) { return macros.RunMacro(text.c_str()) != 0; }
  bool Pump(const std::function<bool()>& condition) { return ReadUntil(condition, 30000); }

  TFrameMacros macros;
  TFrameParts parts;
  TPromptingLink link;
};

TEST_F(MacroRuns, ConnectsSendsAndStopsWhenTheAwaitedTextTimesOut) {
  std::string file = Macro("flow.qvm", "Connect(600);\nSendLine(\"EXA;\");\nExpect(\"NEVER COMES\", 600);\nSend(\"EXB;\");");
  // Taken before the run, so that the connect of SetUp does not count as the macro's own.
  const int connects = link.connects;
  ASSERT_TRUE(Runs(file));
  EXPECT_EQ(1, Count(QVN_MACSTART));
  // MacroWaitText() is null until the macro reaches its Expect, so the pointer is tested before
  // the comparison. Once the text shows, Connect and SendLine are behind the macro.
  ASSERT_TRUE(Pump([&] { return win->MacroWaitText() && !strcmp(win->MacroWaitText(), "NEVER COMES"); }))
      << "sent " << testing::PrintToString(Sent()) << " running " << macros.IsRunning() << " "
      << macros.LastMessage();
  EXPECT_EQ(connects + 1, link.connects);
  EXPECT_EQ((std::vector<std::string>{"EXA;"}), Sent());
  EXPECT_TRUE(macros.IsRunning());
  // The channel's wait timer runs out first.
  SendMessageA(win->Handle(), WM_TIMER, 34, 0);
  EXPECT_FALSE(macros.IsRunning());
  EXPECT_EQ("Macro stopped because of timeout", macros.LastMessage());
  EXPECT_EQ(nullptr, win->MacroWaitText());
  EXPECT_EQ(1, Count(QVN_MACSTOP));
  // Anything still queued is handled first; otherwise an EXB; sent in error could arrive after the
  // check.
  PumpPending();
  EXPECT_EQ((std::vector<std::string>{"EXA;"}), Sent()) << "nothing after the timeout";
}

TEST_F(MacroRuns, AnAwaitedReplyGoesOnToTheEnd) {
  std::string file = Macro("reply.qvm", "Send(\"EXA;\");\nExpect(\"EXECUTED\");\nSendLine(\"EXB;\");\nSend(\"EXC;\");");
  ASSERT_TRUE(Runs(file));
  ASSERT_TRUE(Pump([&] { return !macros.IsRunning(); })) << testing::PrintToString(Sent());
  // The macro can end before the exchange has read its last lines, so the arrival of the three
  // commands is awaited separately.
  ASSERT_TRUE(Pump([&] { return Sent().size() == 3; }));
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXB;", "EXC;"}), Sent());
  // An empty message also follows a Stop or a greyed command, so it takes the list of sent
  // commands to show that the macro ran to its end.
  EXPECT_EQ("", macros.LastMessage());
  EXPECT_EQ(1, Count(QVN_MACSTOP));
}

TEST_F(MacroRuns, ParametersAreSentAndCheckedByNumber) {
  std::string file = Macro("params.qvm", "SendParam(1);\nSendParam(2);");
  // The quotes close the path, and the rest is split at the blank: parameter 1 is "EXA;" and
  // parameter 2 is "EXB;".
  ASSERT_TRUE(Runs("\"" + file + "\" EXA; EXB;"));
  ASSERT_TRUE(Pump([&] { return Sent().size() == 2 && win->promptState == 2; }));
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXB;"}), Sent());
  EXPECT_FALSE(macros.IsRunning());

  // These run with the single parameter "EXC;". Numbers 11 and 0 fail the range 1 to 10, while 2
  // and 3 are in range but were not given. A null message marks the case whose text is compared in
  // part, without the upper limit that it names.
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"SendParam(11);", "Macro stopped: parameter must be between 1 and 10"},
      {"SendParam(0);", "Macro stopped: parameter must be between 1 and 10"},
      {"SendParam(2);", "Macro stopped: parameter not found"},
      {"OpenPortParam(3);", "Macro stopped: parameter not found"},
      {"Channel(9);", "Macro stopped: channel 9 does not exist"},
      {"CloseChannel(0);", nullptr},
  };
  for (const Case& c : cases) {
    TestParts().notified.clear();
    ASSERT_TRUE(Runs("\"" + Macro("one.qvm", c.body) + "\" EXC;")) << c.body;
    // Nothing is pumped between the start and this check: the error ends the macro inside
    // RunMacro, which still reports a start.
    EXPECT_FALSE(macros.IsRunning()) << c.body;
    if (c.message)
      EXPECT_EQ(c.message, macros.LastMessage()) << c.body;
    else
      EXPECT_NE(std::string::npos, macros.LastMessage().find("channel number must be between 0 and")) << c.body;
    EXPECT_EQ(1, Count(QVN_MACSTOP)) << c.body;
  }
  // The two commands counted below are those of the first macro; clearing notified does not touch
  // what the exchange has logged.
  PumpPending();
  EXPECT_EQ(2u, Sent().size()) << "a stopped macro sends nothing";
}

TEST_F(MacroRuns, WaitWithZeroWaitsUntilStopped) {
  std::string file = Macro("forever.qvm", "Wait(0);\nSend(\"EXA;\");");
  ASSERT_TRUE(Runs(file));
  EXPECT_FALSE(macros.RunMacro(file.c_str())) << "one macro at a time";
  // The frame's own wait timer is not set: nothing moves the macro on.
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds of 20 ms give a timer set by mistake at least 400 ms to fire, and the pump
    // delivers its message.
    Sleep(20);
    PumpPending();
  }
  EXPECT_TRUE(macros.IsRunning());
  ASSERT_EQ(1, frame->DispatchCommand(CmStopMacro, 0));
  EXPECT_FALSE(macros.IsRunning());
  EXPECT_EQ("", macros.LastMessage()) << "Stop is silent";
  // One stop for one start: the second RunMacro, refused while the first was running, left no stop
  // of its own.
  EXPECT_EQ(1, Count(QVN_MACSTOP));
  PumpPending();
  EXPECT_TRUE(Sent().empty());

  // A timed wait goes on through the frame's timer 35 and command 229.
  ASSERT_TRUE(Runs(Macro("short.qvm", "Wait(1);\nSend(\"EXB;\");")));
  EXPECT_TRUE(macros.IsRunning());
  // Both conditions are needed, as the macro may be over before the exchange has read EXB;.
  ASSERT_TRUE(Pump([&] { return !macros.IsRunning() && Sent().size() == 1; }));
  EXPECT_EQ((std::vector<std::string>{"EXB;"}), Sent());
}

TEST_F(MacroRuns, AGreyedCommandEndsTheMacroSilently) {
  // With a channel window active, the command-file window's commands are
  // greyed.
  struct Case {
    // The command is the macro's source line and the item is the menu entry that must be grey for
    // it. The Send put after it would show at the exchange if the macro went on.
    const char* command;
    int item;
  } cases[] = {{"CompileMacro();", CmCompile}, {"Undress();", CmUndress}, {"Capitals();", CmCapitals},
               {"ImportBlock();", CmImportBlk}};
  for (const Case& c : cases) {
    TestParts().notified.clear();
    ASSERT_TRUE(Runs(Macro("greyed.qvm", std::string(c.command) + "\nSend(\"EXA;\");")));
    EXPECT_TRUE(GetMenuState(frame->FrameMenu(), (UINT)c.item, MF_BYCOMMAND) & MF_GRAYED) << c.command;
    EXPECT_FALSE(macros.IsRunning()) << c.command;
    EXPECT_EQ("", macros.LastMessage()) << c.command;
    EXPECT_EQ(1, Count(QVN_MACSTOP)) << c.command;
  }
  PumpPending();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MacroRuns, RefusedFilesStartNothing) {
  // The length is given because the code holds zero bytes, at which a plain literal would end.
  const std::string code("\x00\x11X\x00\x00\x00", 6);
  // Builds a file from its header fields. The six bytes of head run on into "llarc", so "Te"
  // completes the name and "Qx" spoils it. Version and code size are stored low byte first: 1296
  // is 0x0510 and becomes 10 05.
  auto file = [&](const char* name, const char* head, int version, int codeSize, const std::string& body) {
    std::string bytes(head, 6);
    bytes += std::string("llarc\0", 6);
    bytes += (char)(version & 0xFF);
    bytes += (char)(version >> 8);
    bytes += (char)(codeSize & 0xFF);
    bytes += (char)(codeSize >> 8);
    bytes += std::string("\1\0T", 3);
    return WriteBenchFile(folder, name, bytes + body);
  };
  const char head[] = {'M', 'A', 'C', 3, 'T', 'e'};
  // Version 900 is too old and 2000 gets a message of its own, while 1296 is accepted, as the
  // damaged files below show. "past.qvm" claims 200 bytes of code but has 6.
  struct Case {
    std::string path;
    const char* start;
  } cases[] = {
      {file("v900.qvm", head, 900, 6, code), "Macro has incorrect version. Recompile '"},
      {file("v2000.qvm", head, 2000, 6, code), "The version of macro '"},
      {file("other.qvm", "MAC\3Qx", 1296, 6, code), "Could not load or run macro '"},
      {file("past.qvm", head, 1296, 200, code), "Could not load or run macro '"},
      {folder + "\\absent.qvm", "Could not load or run macro '"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Runs(c.path)) << c.path;
    EXPECT_EQ(0u, macros.LastMessage().find(c.start)) << macros.LastMessage();
    EXPECT_NE(std::string::npos, macros.LastMessage().find(c.path)) << macros.LastMessage();
  }
  // A refused file gives the plug-ins neither a start nor a stop, so the two codes stay paired.
  EXPECT_EQ(0, Count(QVN_MACSTART));
  EXPECT_EQ(0, Count(QVN_MACSTOP));

  // Damaged code runs up to the damage and stops there.
  struct Damage {
    const char* name;
    // The literals are split after \x11 because the E of "EXA;" is a hex digit and would be read
    // into the escape. The lengths count the inner zeros: 2 + 5 + 4 = 11 and 2 + 5 + 2 + 4 = 13.
    std::string code;
  } damages[] = {
      {"unknown.qvm", std::string("\x00\x11" "EXA;\0" "\x34\x12\0\0", 11)},
      {"nozero.qvm", std::string("\x00\x11" "EXA;\0" "\x00\x11" "EXB;", 13)},
  };
  for (const Damage& d : damages) {
    TestParts().notified.clear();
    // The true code size is passed, so the file loads and the damage is met while it runs, after
    // the first EXA; has been sent.
    EXPECT_TRUE(Runs(file(d.name, head, 1296, (int)d.code.size(), d.code))) << d.name;
    EXPECT_FALSE(macros.IsRunning()) << d.name;
    EXPECT_EQ("Error: invalid macro command", macros.LastMessage()) << d.name;
    EXPECT_EQ(1, Count(QVN_MACSTART)) << d.name;
    EXPECT_EQ(1, Count(QVN_MACSTOP)) << d.name;
  }
  ASSERT_TRUE(Pump([&] { return Sent().size() == 2 && win->promptState == 2; }));
  EXPECT_EQ((std::vector<std::string>{"EXA;", "EXA;"}), Sent());
}

TEST_F(MacroRuns, TheCommandFileWindowCompilesAndTheTitleIsRead) {
  std::string target = folder + "\\compiled.qvm";
  std::string source = WriteBenchFile(folder, "source.cmd",
                                      "! macros\r\nMACRO(\"Compiled one\",\"" + target + "\")\r\nSend(\"EXA;\");\r\nEND;\r\n");
  ASSERT_TRUE(frame->OpenCmdFile(source.c_str(), 0, nullptr, 1, 0));
  TCFWin* cmd = frame->FindFirstCmdFileWin();
  ASSERT_TRUE(cmd);
  cmd->Command(CmCompile, 0);
  EXPECT_EQ("Macro(s) compiled successfully", macros.LastMessage());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
  char title[64] = "";
  ASSERT_EQ(1, macros.MacroTitle(target.c_str(), title, sizeof title));
  EXPECT_STREQ("Compiled one", title);
  EXPECT_EQ("-", TRunMacroDlg::TitleField((folder + "\\none.qvm").c_str()));
  EXPECT_EQ("Compiled one", TRunMacroDlg::TitleField(target.c_str()));

  // An error: the caret goes to its line.
  std::string broken = WriteBenchFile(folder, "broken.cmd", "MACRO(\"b\",\"b\")\r\nBeginLine();\r\nSend(\"x\")\r\nEND;\r\n");
  ASSERT_TRUE(frame->OpenCmdFile(broken.c_str(), 0, nullptr, 1, 0));
  // Two command-file windows are open by now, so this one is looked up by its path.
  TCFWin* second = frame->FindCmdFileWin(broken.c_str());
  ASSERT_TRUE(second);
  second->Command(4432, 0);
  EXPECT_EQ("Error: semicolon expected", macros.LastMessage());
  EXPECT_EQ(3, second->GetActiveView()->GetCaretLineNumber()) << "the line of the error";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\b.qvm").c_str()));
}


TEST_F(MacroRuns, EditorKeysOfAMacroAreLeftToTheNextPaint) {
  std::string source = WriteBenchFile(folder, "keys.cmd", "ABCDEF\r\nGHI\r\n");
  ASSERT_TRUE(frame->OpenCmdFile(source.c_str(), 0, nullptr, 1, 0));
  TCFWin* cmd = frame->FindCmdFileWin(source.c_str());
  ASSERT_TRUE(cmd && cmd->GetActiveView());
  TViewWin* view = cmd->GetActiveView();
  // Only a shown window keeps an update region.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  ASSERT_TRUE(IsWindowVisible(view->Handle()));
  // The first change marks the window modified, which repaints it whole.
  SendMessageA(frame->Handle(), WM_COMMAND, 4144, 0);
  ASSERT_STREQ("BCDEF", view->GetDocument()->GetLinePtr(0));
  // The rectangle comes back empty when nothing waits to be painted, so a bottom of 0 stands for a
  // painted view. FALSE leaves the background alone.
  auto pending = [&] {
    RECT dirty = {};
    return GetUpdateRect(view->Handle(), &dirty, FALSE) ? dirty : RECT{};
  };
  // The cases build on each other, one character at a time: BCDEF, CDEF, DEF, DE. Changing their
  // order changes the expected lines. The field left tells whether the line still waits for its
  // paint after the run.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* line;
    bool left;
  } cases[] = {
      {"a key of the user's", [&] { SendMessageA(frame->Handle(), WM_COMMAND, 4144, 0); }, "CDEF", false},
      {"DelChar of a macro", [&] { ASSERT_TRUE(Runs(Macro("del.qvm", "DelChar();"))); }, "DEF", true},
      {"BackSpace of a macro", [&] { ASSERT_TRUE(Runs(Macro("back.qvm", "EndLine();\nBackSpace();"))); }, "DE", true},
  };
  for (const Case& c : cases) {
    // Painting what is pending first makes sure that the region read after the run comes from this
    // case.
    UpdateWindow(view->Handle());
    ASSERT_EQ(0, pending().bottom) << c.what << ": painted before";
    // An ASSERT inside run leaves just the lambda, so the checks below are still made.
    c.run();
    EXPECT_FALSE(macros.IsRunning()) << c.what;
    EXPECT_STREQ(c.line, view->GetDocument()->GetLinePtr(0)) << c.what;
    const RECT dirty = pending();
    if (c.left) {
      EXPECT_EQ(view->LineToY(0), dirty.top) << c.what << ": the line waits for the paint";
      EXPECT_LT(dirty.top, dirty.bottom) << c.what;
    } else {
      EXPECT_EQ(0, dirty.bottom) << c.what << ": the line is drawn at once";
    }
  }
  // The member is static, so a value left here would carry over to other views and later tests.
  EXPECT_EQ(0, TViewWin::macroSending) << "the frame's knowledge ends with the command";
  ShowWindow(frame->Handle(), SW_HIDE);
}

}  // namespace
