// mmlemu.exe as the run command starts it: switches, the port it prints,
// a session with it, and "stop" on its input.
#include <gtest/gtest.h>

#include <stdio.h>

#include "emuclient.h"
#include "modpath.h"

namespace {

// The folder is joined without a separator, so it must end in one, and mmlemu.exe must lie beside
// the test module.
std::string ProgramPath() { return ThisModuleFolder() + "mmlemu.exe"; }

// The program with its input and output on pipes.
class TProgram {
 public:
  // Makes one pipe for each direction and starts the program with the far ends as its standard
  // handles; errors go to the same pipe as output. False means that a pipe or the process could
  // not be made.
  bool Start(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, 0, TRUE};
    HANDLE childOut = 0, childIn = 0;
    if (!CreatePipe(&output, &childOut, &inherit, 0) || !CreatePipe(&childIn, &input, &inherit, 0)) return false;
    // Both pipes were created with inheritable handles. This side's ends are taken out again, as a
    // child holding the write end of its own input would not see that input end.
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childOut;
    // The quotes keep a folder with blanks in one piece, as the program's name is taken from the
    // start of this command line.
    std::string command = "\"" + ProgramPath() + "\" " + arguments;
    PROCESS_INFORMATION info = {};
    BOOL ok = CreateProcessA(0, &command[0], 0, 0, TRUE, CREATE_NO_WINDOW, 0, 0, &startup, &info);
    // The child has its own copies now. If this process kept the write end of the output open, the
    // pipe would not break when the child ends, and ReadUntil would wait for its time-out instead.
    CloseHandle(childOut);
    CloseHandle(childIn);
    if (!ok) return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    return true;
  }
  ~TProgram() {
    if (process) {
      // A test that fails early leaves the program running; it is ended here so that it does not
      // outlive the test.
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 99);
      CloseHandle(process);
    }
    if (input) CloseHandle(input);
    if (output) CloseHandle(output);
  }

  // The output up to and including `ending`; "" on time-out or end.
  std::string ReadUntil(const std::string& ending) {
    // The unsigned difference taken below stays right when the tick count wraps round to zero.
    DWORD start = GetTickCount();
    for (;;) {
      size_t at = text.find(ending);
      if (at != std::string::npos) {
        std::string part = text.substr(0, at + ending.size());
        // What follows the ending stays in text for the next call, so successive calls walk
        // through the output without losing any.
        text.erase(0, at + ending.size());
        return part;
      }
      DWORD available = 0;
      // Peeking first keeps ReadFile from blocking on an empty pipe, which would defeat the
      // time-out. It fails once the program has ended and its output is read.
      if (!PeekNamedPipe(output, 0, 0, 0, &available, 0)) return std::string();
      if (!available) {
        if (GetTickCount() - start > kWaitMs) return std::string();
        Sleep(20);
        continue;
      }
      char block[512];
      DWORD got = 0;
      // Returns with whatever is there, up to 512 bytes, without waiting for a full block.
      if (!ReadFile(output, block, sizeof block, &got, 0) || !got) return std::string();
      text.append(block, got);
    }
  }
  bool Write(const std::string& line) {
    DWORD written = 0;
    return WriteFile(input, line.data(), (DWORD)line.size(), &written, 0) && written == line.size();
  }
  // The exit code, or -1 when it does not end in time.
  int Wait() {
    if (WaitForSingleObject(process, kWaitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return (int)code;
  }

 private:
  HANDLE process = 0, input = 0, output = 0;
  std::string text;
};

}  // namespace

TEST(Program, SessionUntilStop) {
  TProgram program;
  // Uses both ways of giving a value, with a blank and with "=". There is no --login here: naming
  // a user and password is enough to get the login dialogue.
  ASSERT_TRUE(program.Start("--port 0 --user OPER --password=Pw7 --prompt \"> \" --no-echo --exchange EXCH77"));
  std::string banner = program.ReadUntil("\n");
  int port = 0;
  // The result is 1 only if the text before the port matches as well. With --port 0 the banner is
  // the only place to learn the port.
  ASSERT_EQ(1, sscanf(banner.c_str(), "mmlemu: listening on 127.0.0.1:%d", &port)) << banner;
  ASSERT_NE(0, port);

  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("USERCODE:", client.ReadUntil("USERCODE:"));
  ASSERT_TRUE(client.Send("OPER\r"));
  ASSERT_EQ("\r\nPASSWORD:", client.ReadUntil("PASSWORD:"));
  ASSERT_TRUE(client.Send("Pw7\r"));
  ASSERT_EQ("\r\n> ", client.ReadUntil("> "));
  ASSERT_TRUE(client.Send("ALRLP;\r"));
  std::string printout = client.ReadUntil("END\r\n> ");
  EXPECT_EQ(0u, printout.find("\r\nEXCH77 ")) << printout;
  // The emulator tells what the client did: the command, then the printout.
  std::string told = program.ReadUntil("client 1: printout 1 sent");
  EXPECT_NE(std::string::npos, told.find("mmlemu: client 1: command ALRLP;")) << told;
  EXPECT_EQ(std::string::npos, told.find("Pw7")) << "no password in what it tells";

  // The word is accepted in capitals, with blanks around it and a CR LF end.
  ASSERT_TRUE(program.Write("  STOP \r\n"));
  EXPECT_EQ(0, program.Wait());
  std::string rest;
  EXPECT_TRUE(client.ReadToClose(rest));
  // Works after the program has ended, because output left in the pipe can still be read.
  EXPECT_FALSE(program.ReadUntil("stopped after 1 clients").empty());
}

// --login asks for the default user and password, and --help names the
// same ones.
TEST(Program, LoginWithDefaults) {
  // Expected values come from the options type itself, so a changed default needs no change here,
  // but the help text must follow it.
  TMmlEmulatorOptions defaults;
  {
    TProgram help;
    ASSERT_TRUE(help.Start("--help"));
    std::string text = help.ReadUntil("on its input.");
    EXPECT_NE(std::string::npos, text.find("user is " + defaults.user + " and the password " + defaults.password))
        << text;
    EXPECT_EQ(0, help.Wait());
  }
  TProgram program;
  ASSERT_TRUE(program.Start("--login --no-echo"));
  int port = 0;
  std::string banner = program.ReadUntil("\n");
  ASSERT_EQ(1, sscanf(banner.c_str(), "mmlemu: listening on 127.0.0.1:%d", &port)) << banner;
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ(defaults.userPrompt, client.ReadUntil(defaults.userPrompt));
  ASSERT_TRUE(client.Send(defaults.user + "\r"));
  ASSERT_EQ("\r\n" + defaults.passwordPrompt, client.ReadUntil(defaults.passwordPrompt));
  ASSERT_TRUE(client.Send(defaults.password + "\r"));
  ASSERT_EQ("\r\n" + defaults.prompt, client.ReadUntil(defaults.prompt));
  ASSERT_TRUE(program.Write("stop\n"));
  EXPECT_EQ(0, program.Wait());
}

// With the channel file it writes for the Ravix 11 type, the emulator
// prompts as that exchange does: ETX first, else the terminal would never
// find a prompt.
TEST(Program, TheChannelFilesRavixPromptsWithEtx) {
  char folder[MAX_PATH] = "";
  GetTempPathA(sizeof folder, folder);
  // The process id keeps test runs at the same time from sharing a file.
  std::string file = std::string(folder) + "mmlemu_prompt" + std::to_string(GetCurrentProcessId()) + ".chn";
  TMmlEmulatorOptions defaults;
  TProgram program;
  ASSERT_TRUE(program.Start("--login --no-echo --channel-file \"" + file + "\""));
  int port = 0;
  std::string banner = program.ReadUntil("\n");
  ASSERT_EQ(1, sscanf(banner.c_str(), "mmlemu: listening on 127.0.0.1:%d", &port)) << banner;
  // Once the banner is out, the file must already exist.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str())) << file;
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ(defaults.userPrompt, client.ReadUntil(defaults.userPrompt));
  ASSERT_TRUE(client.Send(defaults.user + "\r"));
  ASSERT_EQ("\r\n" + defaults.passwordPrompt, client.ReadUntil(defaults.passwordPrompt));
  ASSERT_TRUE(client.Send(defaults.password + "\r"));
  // The hex escape ends before "<", which is no hex digit, so this is ETX followed by the prompt
  // sign.
  EXPECT_EQ("\r\n\x03<", client.ReadUntil("<"));
  ASSERT_TRUE(program.Write("stop\n"));
  EXPECT_EQ(0, program.Wait());
  DeleteFileA(file.c_str());
}

TEST(Program, Switches) {
  struct {
    const char* arguments;
    int code;
  } cases[] = {
      {"--port abc", 2}, {"--port 70000", 2}, {"--port", 2}, {"--bogus", 2}, {"--help", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    TProgram program;
    ASSERT_TRUE(program.Start(c.arguments));
    EXPECT_EQ(c.code, program.Wait());
  }
}
