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
#include "plugincallbacks.h"
#include "plugins.h"
#include "quiskwin.h"
#include "roadlink.h"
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

  TSocketLink link;
  int client = 0;
};

TEST_F(ScriptRun, GosubReturnAndGotoOfAVariableJump) {
  Run(Write("jumps.txt",
            "@GOSUB SUB\r\nEXB;\r\n@SET {L} = DONE\r\n@GOTO {L}\r\nEXC;\r\n@LABEL SUB\r\nEXA;\r\n@RETURN\r\n"
            "@LABEL DONE\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
}

TEST_F(ScriptRun, ReferencesInSentLinesArriveSubstituted) {
  Run(Write("subst.txt", "@SET {V} = \"EXA\"\r\n{V};\r\n@SET {N} = 1\r\nEXA{N};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXA1;"}), Commands());
}

TEST_F(ScriptRun, DisabledAndCommentScriptLinesAreNeitherSentNorRun) {
  Run(Write("comments.txt", "@SET {N} = 0\r\n!@SET {N} = 1\r\n@@ SET {N} = 2\r\nEXA{N};\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA0;"}), Commands());
}

TEST_F(ScriptRun, AnUnknownScriptWordIsReportedByTheTerminal) {
  Run(Write("unknown.txt", "@FOO 2\r\nEXA;\r\n"));
  bool reported = false;
  for (const std::string& line : PaneLines(win)) reported |= line.find("Incorrect script command") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands());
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

}  // namespace
