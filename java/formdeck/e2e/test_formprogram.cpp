// The real program: tellarc.exe loads formdeck.dll from its own folder at
// start-up, and the bridge starts the form program of the tests
// (bin\..\jre\jre1.4\bin\javaw.exe), which plays a script. A channel to the
// exchange emulator carries the finished command.
#include <gtest/gtest.h>
#include <stdio.h>
#include <winsock2.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "frametest.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_frameprogram.h"
#include "regset.h"
#include "regutil.h"
#include "scriptedform.h"

namespace {

const DWORD kDeadline = 600000;
// The input pane's command that opens the form of the line.
const int kCommandForm = 378;

bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

class FormProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("DSP", {"EXECUTED"}, false);
    emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(form.Begin("formprog"));
    const std::string& folder = form.folder;
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    const std::string grammars = folder + "\\pcm";
    ASSERT_TRUE(CreateDirectoryA(grammars.c_str(), nullptr));
    FILE* model = fopen((grammars + "\\DSP.pcm").c_str(), "wb");
    ASSERT_NE(nullptr, model);
    fputs("#@PCM\nliteral ON\nparameter_exp MODE pop:1\ncommand_expression DSP 1\nDisplay the status\n", model);
    fclose(model);
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\formdeck", "PcmPath", grammars.c_str(), REG_SZ));
  }
  // Starts the program on a channel to the emulator and waits until the
  // channel is connected (a start that names its channel opens no channel
  // browser); the emulator's client number.
  int Start(std::unique_ptr<TFrameProgram>& program) {
    TTestChannelFile setup;
    setup.name = "Forms";
    setup.target = "tgtravix.trg";
    std::string channel = WriteTestChannelFile(channels.folder, "forms.chn", emulator->Port(), setup);
    const int before = emulator->ClientCount();
    program.reset(new TFrameProgram("/B \"" + channel + "\"", QV_FRAME_CLASS, kDeadline));
    EXPECT_TRUE(program->started);
    EXPECT_TRUE(WaitUntil([&] { return program->TopWindow(QV_FRAME_CLASS) || !program->Running(); }));
    EXPECT_TRUE(program->Running()) << "the program ended";
    EXPECT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline)) << "connects";
    return emulator->ClientCount();
  }
  bool Heard(int client, const std::string& line) {
    return emulator->WaitFor(
        [&] {
          const std::vector<std::string>& heard = emulator->Client(client).commands;
          return !heard.empty() && heard.back() == line;
        },
        kDeadline);
  }

  TCleanInstall keys;
  TChannelFolder channels{"formprogchn"};
  // The program and the form program it starts inherit its environment.
  TScriptedForm form;
  static TMmlEmulator* emulator;
};
TMmlEmulator* FormProgram::emulator = nullptr;

const char* const kReady = TScriptedForm::kReady;

TEST_F(FormProgram, TheFormsCommandIsSentFromTheInputPane) {
  ASSERT_TRUE(form.Script(std::string(kReady) + "expect 3 s:DSP:MODE=OFF s:DSP s:*\nsend 1|i:0\n"
                                                // The defaults of the program and of the channel.
                                                "send 7|i:3|s:MODE\nexpect 11 i:1\nexpect 15 s:\n"
                                                "send 8|i:1|s:MODE|s:APP\nexpect 12 i:0\n"
                                                "send 8|i:2|s:MODE|s:null\nexpect 12 i:0\n"
                                                "send 7|i:3|s:MODE\nexpect 11 i:0\nexpect 15 s:null\n"
                                                "send 8|i:2|s:MODE|s:NULL\nexpect 12 i:0\n"
                                                "send 7|i:3|s:MODE\nexpect 11 i:0\nexpect 15 s:APP\n"
                                                "send 10|i:1\nsend 11\nsend 12\nsend 13\n"
                                                "send 9|s:DSP|s:x|i:7\nsend 14\nsend 6|s:DSP:MODE=ON;\n"));
  std::unique_ptr<TFrameProgram> program;
  const int client = Start(program);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return form.Log(1).find("got 2") != std::string::npos; })) << form.Log(1);
  ASSERT_NO_FATAL_FAILURE(program->Type("DSP:MODE=OFF", kCommandForm));
  EXPECT_TRUE(Heard(client, "DSP:MODE=ON;")) << form.Log(1);
  const std::string log = form.Log(1);
  EXPECT_EQ(std::string::npos, log.find("unexpected")) << log;
  EXPECT_NE(std::string::npos, log.find("\\pcm\\DSP.PCM s:Send i:")) << "the grammar file and the pane's action\n"
                                                                     << log;
  EXPECT_TRUE(program->Running());
  // Closing the program ends the form program's link.
  PostMessageA(program->TopWindow(QV_FRAME_CLASS), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return form.Log(1).find("done") != std::string::npos; }, 120000)) << form.Log(1);
  EXPECT_NE(std::string::npos, form.Log(1).find("got 5")) << form.Log(1);
  EXPECT_EQ(0u, program->Wait());
}

// A bridge that cannot start its form program is unloaded; the program
// goes on without forms.
TEST_F(FormProgram, ProgramsStartWithoutForms) {
  std::vector<TScriptedForm::Start> cases = form.StartsWithoutProgram("tellarc.exe");
  ASSERT_FALSE(cases.empty()) << "the registered program's folder is made";
  cases.insert(cases.end(), {
      {"Prepare answered with type 0", [] {}, "port\naccept\nexpect 2\nsend 0|i:1\n", true},
      {"no port after ten tries", [] {}, "port-dead\nsleep 60000\n", true},
  });
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup();
    ASSERT_TRUE(form.Script(c.script));
    {
      std::unique_ptr<TFrameProgram> program;
      const int client = Start(program);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_NO_FATAL_FAILURE(program->Type("EXEX;"));
      EXPECT_TRUE(Heard(client, "EXEX;"));
      EXPECT_TRUE(program->Running());
      EXPECT_EQ(c.started, form.Started(1));
    }
  }
}

}  // namespace
