// Command files with script lines, transmitted on a real channel window to
// the exchange emulator over a socket, with the real qvscript.dll as the
// channel's script plug-in: what arrives at the emulator is what the
// script made of the file.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "iowin.h"
#include "mmlemu.h"
#include "msgitems.h"
#include "plugincallbacks.h"
#include "pluginbar.h"
#include "plugins.h"
#include "pxtest_answer.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "scriptswitches.h"
#include "sendkinds.h"
#include "traffic.h"
#include "transmit.h"

namespace {

std::string ScriptPluginPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  strcpy(strrchr(path, '\\'), "\\script\\qvscript.dll");
  return path;
}

class ScriptRun : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC", "EXA0", "EXA1", "EXA2"})
      Emulator->AddCommand(verb, {"EXECUTED"}, false);
    Emulator->AddRawCommand("BUSYX", "\r\nNOT ACCEPTED\r\nFUNCTION BUSY\r\n");
    Emulator->AddCommand("PRTX", {"ONE", "MARKB", "TWO"});
    Emulator->AddRawCommand("SUBX", "\r\nEXECUTED\r\n", "SUB<");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("scrchn", "scriptrun", "scr");
    ASSERT_NE(nullptr, LoadPlugin(ScriptPluginPath().c_str()));
    // The plug-in came after the channel: it hears of it as at its opening.
    frame->NotifyPlugins(QVN_CHNLNEW, static_cast<TMdiWin*>(win), win->Number());
    ASSERT_NE(nullptr, ChannelScriptPlugin(win));
    ASSERT_TRUE(link.Open(Emulator->Port()));
    Attach(&link);
    ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; })) << "first prompt";
    client = LastClient();
    ScriptSwitchesOff(win);
  }
  void TearDown() override { StopBench(); }

  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }
  // Transmits the file and waits until the transmission has ended.
  void Run(const std::string& path) {
    ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  }
  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  // The output pane, for a failure's message.
  std::string Pane() {
    std::string text;
    for (const std::string& line : PaneLines(win)) text += line + "\n";
    return text;
  }

  TSocketLink link;
  int client = 0;
};

TEST_F(ScriptRun, GosubReturnAndGotoOfAVariableJump) {
  Run(Write("jumps.txt",
            "@GOSUB SUB\r\nEXB;\r\n@SET {L} = DONE\r\n@GOTO {L}\r\nEXC;\r\n@LABEL SUB\r\nEXA;\r\n@RETURN\r\n"
            "@LABEL DONE\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
}

// OPTION -VAR holds for the lines after it, though the terminal fills the
// script record before each line; OPTION +VAR turns it back.
TEST_F(ScriptRun, ReferencesInSentLinesArriveSubstitutedUntilOptionMinusVar) {
  Run(Write("subst.txt",
            "@SET {V} = \"EXA\"\r\n{V};\r\n@SET {N} = 1\r\nEXA{N};\r\n@OPTION -VAR\r\nEXA{N};\r\nEXB{N};\r\n"
            "@OPTION +VAR\r\nEXC{N};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXA1;", "EXA{N};", "EXB{N};", "EXC1;"}), Commands());
}

// A reference that cannot be substituted fails its line with the
// script's message; the file goes on.
TEST_F(ScriptRun, ALineWithAnUnknownReferenceFailsAndTheFileGoesOn) {
  Run(Write("missing.txt", "EXA{NONE};\r\nEXB;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXB;"}), Commands());
  EXPECT_NE(-1, FindPaneLine(win, "## Cannot find variable NONE"));
}

// An error reply runs the ONERROR command once, also when the failed
// line was a script's, and with no script log open.
TEST_F(ScriptRun, AnErrorReplyRunsOnErrorOnce) {
  ASSERT_EQ(0, win->Logs().HasScript());
  Run(Write("onerror.txt",
            "@SET {E} = 0\r\n@ONERROR INC {E}\r\nBUSYX;\r\nEXA{E};\r\nNOSUCH;\r\nEXA{E};\r\nEXB{NONE};\r\n"
            "EXA{E};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"BUSYX;", "EXA1;", "NOSUCH;", "EXA2;", "EXA3;"}), Commands());
}

// A receive action restarts the pools with the line that matched: after
// the printout "_LINES" begins with it.
TEST_F(ScriptRun, OnReceiveOnAPrintoutRestartsTheLines) {
  Run(Write("onreceive.txt",
            "@ONRECEIVE \"MARK\" SET {SEEN} = {_LINE0}\r\nPRTX;\r\nEX{SEEN}{_LINE0}{_LINE1};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"PRTX;", "EXMARKBMARKBTWO;"}), Commands()) << Pane();
}

// "_PROMPT" is the prompt the last reply ended with.
TEST_F(ScriptRun, ThePromptVariableFollowsThePrompt) {
  Run(Write("prompt.txt", "SUBX;\r\nP{_PROMPT};\r\nP{_PROMPT};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"SUBX;", "PSUB<;", "P<;"}), Commands());
}

// "!@", "@@" and "@!" lines: with comment lines sent or skipped, the
// terminal's comment rule leaves none of them a bare "@".
TEST_F(ScriptRun, DisabledAndCommentScriptLinesAreNeitherSentNorRun) {
  for (int comments : {0, 1}) {
    SCOPED_TRACE(comments);
    win->Engine().transmit.BreakWatch().Breakpoints().doComments = comments;
    Run(Write("comments.txt",
              "@SET {N} = 0\r\n!@SET {N} = 1\r\n@@ SET {N} = 2\r\n@! SET {N} = 3\r\n  @!\r\nEXA{N};\r\n"));
  }
  EXPECT_EQ(std::vector<std::string>({"EXA0;", "EXA0;"}), Commands());
  for (const std::string& line : PaneLines(win)) EXPECT_EQ(std::string::npos, line.find("No action")) << line;
}

// A word that is no script command, in a file or typed, is the terminal's
// to report; the one-letter commands are not asked. The file goes on.
TEST_F(ScriptRun, AnUnknownScriptWordIsReportedByTheTerminal) {
  const char* const notProcessed = "## Script command could not be processed";
  Run(Write("unknown.txt", "@FOO 2\r\nEXA;\r\n@GOTOX L\r\nEXB;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  win->Engine().send.SendCommand("@BAR", SendKindEnter, 1, 0);
  int reports = 0;
  for (const std::string& line : PaneLines(win)) {
    reports += line == notProcessed;
    EXPECT_EQ(std::string::npos, line.find("Incorrect script command")) << line;
  }
  EXPECT_EQ(3, reports);
}

TEST_F(ScriptRun, WaitForHoldsUntilTheText) {
  Run(Write("waitfor.txt", "EXA;\r\n@WAITFOR EXECUTED\r\nEXB;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
}

TEST_F(ScriptRun, ANestedFileHasItsOwnVariablesAndParamCopies) {
  std::string inner = Write("inner.txt", "@PARAM {A}\r\n{A};\r\n@SET {B} = 2\r\nEXA{B};\r\n");
  Run(Write("outer.txt",
            "@SET {A} = EXB\r\n@I \"" + inner + "\"\r\n@IFNDEF {B} THEN SET {B} = 0\r\nEXA{B};\r\nEXC;\r\n"));
  // The outer file does not see B.
  EXPECT_EQ(std::vector<std::string>({"EXB;", "EXA2;", "EXA0;", "EXC;"}), Commands());
}

// A form on the terminal's own dialog: the operator types into the fields
// and the spin edit and leaves with OK; the values land in the element, the
// scalar and the number.
TEST_F(ScriptRun, AFormsValuesLandInTheVariablesAfterOk) {
  const int first = 8960;  // the form's first input control
  std::string caption = "Daily #" + std::to_string(win->Number());
  DialogAnswerer answerer({{IDOK, "", {{first, "typed"}, {first + 1, "name"}, {first + 2, "9"}}, {}}}, IDCANCEL,
                          caption.c_str(), {nullptr, 20000});
  Run(Write("form.txt",
            "@SET {L[2]} = old\r\n@SET {NAME} = before\r\n@SET {N} = 7\r\n@form create Daily\r\n"
            "@FORM TEXT \"Values:\" 1 1 20 2\r\n@FORM EDITTEXT {L[2]} 1 4 30\r\n@FORM EDITTEXT {NAME} 1 8 30\r\n"
            "@FORM EDITNUMBER {N} 1 12 20 1 10\r\n@FORM RUN\r\nEXA:T={L[2]},N={NAME},C={N};\r\n"));
  ASSERT_EQ(1u, answerer.SeenBoxes().size()) << Pane();
  EXPECT_EQ(std::vector<std::string>({"EXA:T=typed,N=name,C=9;"}), Commands()) << Pane();
}

// RUN with no form made reports it, and the file goes on.
TEST_F(ScriptRun, AFormRunWithoutCreateFails) {
  Run(Write("noform.txt", "@FORM RUN\r\nEXA;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands());
  EXPECT_NE(-1, FindPaneLine(win, "## Cannot run form dialog"));
}

// The menu's script check on a command-file window of the program: the
// findings land in the message window with the file's line numbers.
TEST_F(ScriptRun, TheScriptCheckListsItsFindingsInTheMessageWindow) {
  std::string path = Write("checked.cmd", "@SET {A} = 1\r\nEXA:{A};\r\n@WAITFOR OK\r\n@GOTO END\r\n");
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 0, nullptr, 1, 0));
  TCFWin* cmd = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, cmd);
  DWORD id = 0;
  for (PluginMenuEntry* entry = FirstPluginMenu(); entry; entry = entry->next)
    if (entry->text && !strcmp(entry->text, "&Script check")) id = entry->id;
  ASSERT_NE(0u, id) << "the plug-in's menu item";
  SendMessageA(frame->Handle(), WM_COMMAND, id, 0);
  EXPECT_EQ(std::vector<std::string>({"Message 1 Syntax check: Missing slash (/) / @WAITFOR OK (#0 " + path + " 3)",
                                      "Message 5 Syntax check: Label 'END' referenced but not defined /  (#0 " + path +
                                          " 4)"}),
            MessageItems());
}

}  // namespace
