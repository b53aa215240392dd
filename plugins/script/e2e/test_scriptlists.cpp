// Command files that work on what the exchange printed: a real channel
// window to the exchange emulator, with qvscript.dll as its script plug-in.
// The script collects a printout, loops over it, cuts it, parses it with a
// printout model and writes what it found; the files it wrote and what
// arrived at the emulator are checked.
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
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "transmit.h"

namespace {

std::string BesideProgram(const char* relative) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  strcpy(strrchr(path, '\\') + 1, relative);
  return path;
}

class ScriptLists : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("UNITS", {"UNIT LIST", "", "UNIT   STATE   LOAD", "PCU0   WO      12", "PCU1   BL      7",
                                   "PCU2   WO      30"});
    for (const char* verb : {"EXA", "EXB"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    // A command that leaves the session at a prompt of its own.
    Emulator->AddRawCommand("SUBX", "\r\nSUB MODE\r\n", "READY>");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("scrlst", "scriptlists", "scl");
    ASSERT_NE(nullptr, LoadPlugin(BesideProgram("script\\qvscript.dll").c_str()));
    frame->NotifyPlugins(QVN_CHNLNEW, static_cast<TMdiWin*>(win), win->Number());
    ASSERT_NE(nullptr, ChannelScriptPlugin(win));
    Connect(link);
    client = LastClient();
  }
  void TearDown() override { StopBench(); }

  std::string Path(const char* name) { return folder + "\\" + name; }
  std::string Write(const char* name, const std::string& text) {
    std::string path = Path(name);
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }
  std::string Read(const char* name) { return ReadFileBytes(Path(name)); }
  // Transmits the file and waits until the transmission has ended.
  void Run(const std::string& path) {
    ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  }
  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  // The script's errors as the channel shows them.
  std::string Errors() {
    std::string errors;
    for (const std::string& line : PaneLines(win))
      if (line.find("rror") != std::string::npos) errors += line + "\n";
    return errors;
  }

  TSocketLink link;
  int client = 0;
};

TEST_F(ScriptLists, APrintoutIsLoopedCutParsedAndWritten) {
  std::string out = folder + "\\";
  std::string model = BesideProgram("scriptppm\\units.ppm");
  Run(Write("units.txt",
            "UNITS;\r\n"
            "@WRITE {_LINES} \"" + out + "lines.txt\"\r\n"
            "@GREP {U} {_LINES} \"PCU.*\"\r\n"
            "@CUT {NAMES} {U} COL 1,3\r\n"
            "@WRITE {NAMES} \"" + out + "names.txt\"\r\n"
            "@SIZE {U} {N}\r\n"
            "@SET {I} = 0\r\n"
            "@LOOP {N}\r\n"
            "@CUT {F} {U} COL 2\r\n"
            "@CONCAT {LINE} \"L\" {I} \"=\" {F[{I}]}\r\n"
            "@APPEND \"" + out + "loop.txt\" {LINE}\r\n"
            "@INC {I}\r\n"
            "@ENDLOOP\r\n"
            "@SET {J} = {N}\r\n"
            "@WHILE {J} > 0\r\n"
            "@DEC {J}\r\n"
            "@APPEND \"" + out + "while.txt\" \"W\" + {J}\r\n"
            "@ENDWHILE\r\n"
            "@WHILE {J} > 0\r\n"
            "@APPEND \"" + out + "while.txt\" \"never\"\r\n"
            "@ENDWHILE\r\n"
            "@LOOP 0\r\n"
            "@APPEND \"" + out + "while.txt\" \"never\"\r\n"
            "@ENDLOOP\r\n"
            "@APPEND \"" + out + "while.txt\" \"after\"\r\n"
            "@PARSE \"" + model + "\" {_LINES} {T}\r\n"
            "@EXTRACT {T} \"UNIT\" {UN}\r\n"
            "@EXTRACT {T} \"LOAD\" {LD}\r\n"
            "@CALC {SUM} = {LD[0]} + {LD[1]} + {LD[2]}\r\n"
            "@MERGE {UN} = {UN} + {SUM}\r\n"
            "@WRITE {UN} \"" + out + "parsed.txt\"\r\n"
            "EXA;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"UNITS;", "EXA;"}), Commands());
  EXPECT_EQ("", Errors());
  EXPECT_EQ("PCU0 12\nPCU1 7\nPCU2 30\n", Read("names.txt")) << Read("lines.txt");
  EXPECT_EQ("L0=WO\nL1=BL\nL2=WO\n", Read("loop.txt"));
  EXPECT_EQ("W2\nW1\nW0\nafter\n", Read("while.txt"));
  EXPECT_EQ("PCU0\nPCU1\nPCU2\n49\n", Read("parsed.txt")) << Read("lines.txt");
}

TEST_F(ScriptLists, SendHexBytesArriveAtTheExchange) {
  // A text element, a numeric element, a quoted text and a number.
  Run(Write("hex.txt", "@SET {V} = \"EX\"\r\n@SET {V[1]} = 65\r\n@SENDHEX {V} \";\" 13\r\nEXB;\r\n"));
  ASSERT_TRUE(Emulator->WaitFor([&] { return Commands().size() >= 2; }, 30000));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands());
  EXPECT_EQ("", Errors());
}

TEST_F(ScriptLists, SetPromptAndRestorePromptChangeWhatTheTerminalWaitsFor) {
  // SUBX ends at "READY>", which is no prompt of the default set: the
  // transmission goes on only because the script named it.
  Run(Write("prompts.txt", "@SETPROMPT \"READY>\"\r\nSUBX;\r\n@RESTOREPROMPT\r\nEXA;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"SUBX;", "EXA;"}), Commands());
  EXPECT_EQ("", Errors());
}

}  // namespace
