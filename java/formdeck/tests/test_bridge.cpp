// formdeck.dll loaded by name beside the test, with the form program of the
// tests (bin\..\jre\jre1.4\bin\javaw.exe) playing a script, and recording
// callbacks in place of the host's.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>
#include <vector>

#include "formdeck.h"
#include "pxhelp.h"
#include "scriptedform.h"

namespace {

// Runs the library against a scripted form program and checks both ends: the callbacks fill the
// global recorder, while the program logs each message it reads. A case writes its script, loads
// the library, calls the entries and then compares the recorder and the log. The script has to be
// in place before the first entry is called, since that call starts the program. Requests from the
// program arrive through a hidden window, so a case that expects callbacks after an entry has
// returned must pump messages.
const char* const kAppPaths = TScriptedForm::kAppPaths;
// Never dereferenced. The two values differ so that a callback given the other one's context is
// noticed.
void* const kReadyContext = (void*)0x1234;
void* const kValueContext = (void*)0x5678;

// What the bridge handed to the host's callbacks.
struct Recorded {
  struct Value {
    void* context;
    int scope;
    std::string name, value;
    // Kept apart from the text, because SetDefault records a null value as an empty string too.
    bool isNull;
    int size;
  };
  struct Documentation {
    void* context;
    std::string command, text;
    int number;
  };
  std::vector<std::string> commands;
  std::vector<void*> readyContexts;
  std::vector<Value> gets, sets;
  std::vector<Documentation> documentation;
};
// Global because the callbacks are plain functions whose context arguments are themselves under
// test. SetUp empties it.
Recorded recorded;

void WINAPI CommandReady(const char* command, void* context) {
  recorded.commands.push_back(command);
  recorded.readyContexts.push_back(context);
}
// MODE has a value; any other name has none, and the buffer is left dirty
// so that an empty answer shows the bridge emptied it.
int WINAPI GetDefault(void* context, int scope, const char* name, char* value, int size) {
  recorded.gets.push_back({context, scope, name, "", false, size});
  if (!strcmp(name, "MODE")) {
    strcpy(value, "ON");
    return 0;
  }
  strcpy(value, "junk");
  return 1;
}
int WINAPI SetDefault(void* context, int scope, const char* name, const char* value) {
  recorded.sets.push_back({context, scope, name, value ? value : "", value == nullptr, 0});
  // The result depends on the scope so that the script can see it travel back: scope 1 gives
  // "expect 12 i:0", scope 2 gives "expect 12 i:-1".
  return scope == 1 ? 0 : -1;
}
int WINAPI Documentation(void* context, const char* command, const char* text, int number) {
  recorded.documentation.push_back({context, command, text, number});
  return 1;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = Recorded();
    ASSERT_TRUE(form.Begin("formdeck"));
  }
  // Runs before the fixture's form member is destroyed, so the library is gone before the
  // environment and the registered program are put back.
  void TearDown() override { Unload(); }

  // A failed ASSERT here leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void Load() {
    module = LoadLibraryA(BesideTest("formdeck.dll").c_str());
    ASSERT_NE(nullptr, module);
    init = (Plain)GetProcAddress(module, "initCmForm2");
    close = (Plain)GetProcAddress(module, "closeCmForm2");
    exit = (Plain)GetProcAddress(module, "exitCmForm2");
    // Exported undecorated like the others, but called as WINAPI. With the Plain type the 32-bit
    // stack would be left unbalanced.
    open = (Open)GetProcAddress(module, "newCmForm2");
    ASSERT_TRUE(init && close && exit && open);
  }
  // The link lives as long as the library: each case starts afresh.
  void Unload() {
    if (!module) return;
    FreeLibrary(module);
    module = nullptr;
    EXPECT_EQ(nullptr, GetModuleHandleA(BesideTest("formdeck.dll").c_str())) << "nothing holds the library";
  }
  // Dispatches this thread's messages (the hidden window's among them)
  // until the condition holds.
  static bool Pump(const std::function<bool()>& condition, DWORD limit = 60000) {
    // The unsigned difference stays right when the tick count wraps around to zero.
    for (DWORD start = GetTickCount(); !condition();) {
      if (GetTickCount() - start > limit) return false;
      // Wakes after 50 ms even without a message, so conditions that change by other means are
      // checked again.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return true;
  }
  FormDeckRequest Request(const std::string& commandLine) {
    // The request only points at its text, so the fixture holds it. A second call replaces that
    // text, and an earlier request must not be opened after it.
    line = commandLine;
    FormDeckRequest request = {};
    request.size = sizeof request;
    request.commandLine = line.c_str();
    request.commandCode = "DSP";
    request.grammarFile = "C:\\grammar\\DSP.pcm";
    request.windowText = "Insert";
    request.readyContext = kReadyContext;
    request.valueContext = kValueContext;
    // 2 | 1 gives 3, yet the script expects i:1 as the last field: the extra bit must not reach
    // the form program.
    request.options = FormDeckOptionBit | 1;
    request.commandReady = CommandReady;
    request.getDefault = GetDefault;
    request.setDefault = SetDefault;
    request.documentation = Documentation;
    return request;
  }

  typedef int (*Plain)();
  typedef int(WINAPI* Open)(FormDeckRequest*);
  HMODULE module = nullptr;
  Plain init = nullptr, close = nullptr, exit = nullptr;
  Open open = nullptr;
  TScriptedForm form;
  std::string line;
};

const char* const kReady = TScriptedForm::kReady;

TEST_F(Bridge, AFormAndTheProgramsRequests) {
  const std::string longName(600, 'n'), longCommand(999, 'c');
  // The program answers the open request only after it has read messages 11 and 15, so open can
  // return 0 only if the request for MODE is served while open is still waiting.
  ASSERT_TRUE(form.Script(std::string(kReady) +
                          "expect 3 s:DSP:MODE=OFF s:DSP s:C:\\grammar\\DSP.pcm s:Insert i:1\n"
                          // Asked while the open request waits for its answer.
                          "send 7|i:2|s:MODE\nexpect 11 i:0\nexpect 15 s:ON\n"
                          "sleep 1500\nsend 1|i:0\n"
                          // Read and dropped.
                          "send 10|i:5\nsend 11\nsend 12|s:x\nsend 13\nsend 99|i:1\nbig 1500\n"
                          "send 7|i:3|s:OTHER\nexpect 11 i:1\nexpect 15 s:\n"
                          "send 8|i:1|s:LAST|s:NULL\nexpect 12 i:0\n"
                          "send 8|i:2|s:LAST|s:null\nexpect 12 i:-1\n"
                          // Past the buffers: never passed on cut.
                          "send 8|i:1|s:" +
                          longName +
                          "|s:v\nexpect 12 i:-1\n"
                          "send 6|s:" +
                          longCommand +
                          "\n"
                          "send 9|s:DSP|s:second|i:7\nsend 14\nsend 6|s:DSP:MODE=ON;\n"
                          "expect 4\nsend 1|i:0\nexpect 5\nsend 1|i:0\n"));
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_EQ(0, init());
  HWND hidden = FindWindowA("Formdeck", "Hidden window");
  ASSERT_NE(nullptr, hidden);
  // A window's messages are dispatched by the thread that made it, so the thread calling init is
  // the one that has to pump.
  EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(hidden, nullptr));
  EXPECT_FALSE(IsWindowVisible(hidden));
  RECT box;
  GetWindowRect(hidden, &box);
  EXPECT_EQ(35, box.right - box.left);
  // The registered messages from anyone else find nothing to hand on.
  for (const char* name : {"FORMDECK_CMDREADY", "FORMDECK_GETDFLTVALUE", "FORMDECK_SETDFLTVALUE", "FORMDECK_REQUESTDOC"})
    SendMessageA(hidden, RegisterWindowMessageA(name), 0, 0);
  EXPECT_TRUE(recorded.commands.empty() && recorded.gets.empty() && recorded.sets.empty() &&
              recorded.documentation.empty());

  FormDeckRequest request = Request("DSP:MODE=OFF");
  EXPECT_EQ(0, open(&request)) << form.Log(1);
  // This command is the last thing the script sends before it waits for the close request, so the
  // checks below count on the earlier requests having been recorded by now.
  ASSERT_TRUE(Pump([] { return !recorded.commands.empty(); })) << form.Log(1);
  EXPECT_EQ(std::vector<std::string>{"DSP:MODE=ON;"}, recorded.commands);
  EXPECT_EQ(std::vector<void*>{kReadyContext}, recorded.readyContexts);
  ASSERT_EQ(2u, recorded.gets.size());
  struct {
    void* context;
    int scope;
    const char* name;
  } gets[] = {{kValueContext, 2, "MODE"}, {kValueContext, 3, "OTHER"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(gets[i].context, recorded.gets[i].context) << i;
    EXPECT_EQ(gets[i].scope, recorded.gets[i].scope) << i;
    EXPECT_EQ(gets[i].name, recorded.gets[i].name) << i;
    EXPECT_EQ(999, recorded.gets[i].size) << i;
  }
  // The script sends three of these requests. The one with the 600-character name is answered -1
  // without reaching the callback.
  ASSERT_EQ(2u, recorded.sets.size());
  EXPECT_TRUE(recorded.sets[0].isNull) << "\"NULL\" stands for no value";
  EXPECT_EQ(1, recorded.sets[0].scope);
  EXPECT_FALSE(recorded.sets[1].isNull);
  EXPECT_EQ("null", recorded.sets[1].value);
  EXPECT_EQ(2, recorded.sets[1].scope);
  EXPECT_EQ(kValueContext, recorded.sets[1].context);
  ASSERT_EQ(1u, recorded.documentation.size());
  EXPECT_EQ(kValueContext, recorded.documentation[0].context);
  EXPECT_EQ("DSP", recorded.documentation[0].command);
  EXPECT_EQ("", recorded.documentation[0].text) << "the second text is not passed on";
  EXPECT_EQ(7, recorded.documentation[0].number);
  TPxHelpRequest help = {};
  ASSERT_TRUE(Pump([&] { return PxLastHelp(&help); }));
  EXPECT_STREQ("Formdeck", help.file);
  EXPECT_EQ((UINT)HELP_CONTENTS, help.command);
  EXPECT_EQ(nullptr, help.owner);

  // A request past 1024 bytes is not sent.
  FormDeckRequest tooLong = Request(std::string(1100, 'A'));
  // Had it been sent, the script, which next expects type 4, would have logged "unexpected".
  EXPECT_EQ(-1, open(&tooLong));
  EXPECT_EQ(1, close());
  EXPECT_EQ(0, exit());
  EXPECT_FALSE(IsWindow(hidden));
  // The log belongs to another process, which writes "done" once the connection has ended. Only
  // then is the log complete enough to search for "unexpected".
  ASSERT_TRUE(PollUntil([&] { return form.Log(1).find("done") != std::string::npos; }, 60000)) << form.Log(1);
  const std::string log = form.Log(1);
  EXPECT_EQ(std::string::npos, log.find("unexpected")) << log;
  // The last character, the separator, is cut off because the current directory is logged without
  // one.
  EXPECT_NE(std::string::npos, log.find("started in " + BesideTest("").substr(0, BesideTest("").size() - 1)))
      << "the program's folder is the current one\n"
      << log;
  // The port file must stay the fourth argument after the program's name, since the scripted
  // program takes it from __argv[4].
  EXPECT_NE(std::string::npos,
            log.find(" -classpath formdeck.jar deckform.DeckForm \"" + form.temp + "\\port.txt\" -nodebug"))
      << log;
  EXPECT_EQ(1u, recorded.commands.size()) << "the command past the buffer was dropped";
}

// Each start that cannot give a link leaves initCmForm2 at -1, and the
// other entries send nothing.
TEST_F(Bridge, StartsThatGiveNoLink) {
  std::vector<TScriptedForm::Start> cases = form.StartsWithoutProgram("TELLARC.EXE");
  ASSERT_FALSE(cases.empty()) << "the registered program's folder is made";
  // Where the last field is false, the script would give a working link if it were played, so the
  // -1 can only come from the program not being started.
  cases.insert(cases.end(), {
      {"no program registered", [] { RegDeleteValueAt(HKEY_LOCAL_MACHINE, kAppPaths, nullptr); }, kReady, false},
      {"the program ends without a port", [] {}, "exit\n", true},
      {"nothing listens on the port", [] {}, "port-dead\nsleep 30000\n", true},
      {"Prepare answered with type 0", [] {}, "port\naccept\nexpect 2\nsend 0|i:1\n", true},
      {"Prepare answered not ready", [] {}, "port\naccept\nexpect 2\nsend 1|i:0\n", true},
      {"the answer to Prepare cut off", [] {}, "port\naccept\nexpect 2\nhalf\n", true},
      {"Prepare never answered", [] {}, "port\naccept\nexpect 2\nsleep 40000\n", true},
  });
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Begins again for each case: this undoes the previous setup and gives a new folder, so runs
    // count from 1. The case's own setup must follow, as it spoils what Begin has just put in
    // place.
    SetUp();
    c.setup();
    ASSERT_TRUE(form.Script(c.script));
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(-1, init());
    EXPECT_EQ(nullptr, FindWindowA("Formdeck", "Hidden window"));
    FormDeckRequest request = Request("DSP;");
    EXPECT_EQ(-1, open(&request));
    EXPECT_EQ(0, close());
    EXPECT_EQ(c.started, form.Started(1));
    EXPECT_FALSE(form.Started(2)) << "the failed link is kept, not started again";
    // Unloading drops the failed link, which the next case would otherwise meet instead of making
    // its own start.
    Unload();
  }
}

// A port file left in the shared folder is never taken: the one the form
// program writes after the start is.
TEST_F(Bridge, APortFileFromBeforeTheStartIsNotTaken) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  // A real listener, so that a bridge trusting the old file would connect and be seen by select
  // below, rather than fail and perhaps try again unnoticed.
  SOCKET planted = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(planted, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, listen(planted, 1));
  int size = sizeof address;
  // Bound to port 0, the socket got a free port from the system, and this reads which one.
  getsockname(planted, (sockaddr*)&address, &size);
  FILE* file = fopen((form.temp + "\\port.txt").c_str(), "w");
  ASSERT_NE(nullptr, file);
  fprintf(file, "%d\n", ntohs(address.sin_port));
  fclose(file);
  // The pause leaves the old file as the only one for 1.5 seconds after the program has started.
  ASSERT_TRUE(form.Script("sleep 1500\n" + std::string(kReady) + "expect 5\nsend 1|i:0\n"));
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(0, init()) << form.Log(1);
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(planted, &ready);
  // No wait is needed: init has returned, so a call to the planted port would already be pending.
  timeval none = {0, 0};
  EXPECT_EQ(0, select(0, &ready, nullptr, nullptr, &none)) << "nobody called the planted port";
  EXPECT_EQ(0, exit());
  closesocket(planted);
  WSACleanup();
}

// A port file that its writer still holds open is read once it is whole.
TEST_F(Bridge, APortFileIsReadWhole) {
  // The first digit is written 2.5 seconds before the rest. With port 50123, a reader that came
  // too early would take port 5.
  ASSERT_TRUE(form.Script("port-slow\naccept\nexpect 2\nsend 1|i:1\nexpect 5\nsend 1|i:0\n"));
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(0, init()) << form.Log(1);
  EXPECT_EQ(0, exit());
  // No wait for "done" here: exit returned 0, so the program has already passed its last expect.
  EXPECT_EQ(std::string::npos, form.Log(1).find("unexpected")) << form.Log(1);
}

// The connection closed in the middle of a message ends the reader: the
// next form is refused at once, and the end sends nothing. After the end
// any entry starts the form program again.
TEST_F(Bridge, AfterTheConnectionEndsANewLinkIsMadeOnTheNextUse) {
  // In the first run, "half" announces 20 bytes but sends only the 4 of type 6 before closing. The
  // part after "---" is played by the second run.
  ASSERT_TRUE(
      form.Script(std::string(kReady) + "half\n---\n" + kReady + "expect 4\nsend 1|i:0\nexpect 5\nsend 1|i:0\n"));
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_EQ(0, init());
  // "done" is logged after the program has closed its socket, so the open below comes after the
  // connection's end.
  ASSERT_TRUE(PollUntil([&] { return form.Log(1).find("done") != std::string::npos; }, 60000)) << form.Log(1);
  FormDeckRequest request = Request("DSP;");
  EXPECT_EQ(-1, open(&request));
  EXPECT_TRUE(recorded.commands.empty()) << "the cut message was not taken";
  // The failed exit still releases the dead link. That is why the close below starts run 2 and
  // gets its answer there, without another init.
  EXPECT_EQ(-1, exit()) << "no end answered";
  EXPECT_FALSE(form.Started(2));
  EXPECT_EQ(1, close()) << form.Log(2);
  EXPECT_TRUE(form.Started(2));
  EXPECT_EQ(0, exit());
  ASSERT_TRUE(PollUntil([&] { return form.Log(2).find("done") != std::string::npos; }, 60000)) << form.Log(2);
  EXPECT_EQ(std::string::npos, form.Log(2).find("unexpected")) << form.Log(2);
}

}  // namespace
