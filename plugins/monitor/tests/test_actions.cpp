// The built-in action kinds: their stored settings, the calls they make to
// the host, the sounds, printed lines, launched programs and posted
// messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddepeer/ddepeerproc.h"
#include "monitorhost.h"
#include "pxtest_dir.h"
#include "qvactions.h"
#include "qvevents.h"
#include "qvmail.h"
#include "qvstorage.h"
#include "soundout.h"

namespace {

// ------------------------------------------------------ a recording host

std::vector<std::string> Calls;
// Indexed by the command code passed to execute. SetUp sets each entry to 1; a test zeroes one
// entry to have the host refuse just that command.
int ExecuteAnswers[16];
int AddUserMsgAnswer = 1;

// Writes a call as one line, such as "execute 7 4 'alarm'" for code 7 on channel 4. A null text
// appears as a bare null, so it can't be confused with an empty one, which appears as ''. A code
// outside 0 to 15 is recorded too, but answers 0.
int WINAPI RecordExecute(int code, int channel, const char* text) {
  Calls.push_back("execute " + std::to_string(code) + " " + std::to_string(channel) + " " +
                  (text ? "'" + std::string(text) + "'" : std::string("null")));
  return code >= 0 && code < 16 ? ExecuteAnswers[code] : 0;
}

// The window is reduced to 0 or 1, because its handle differs from run to run. Only the cause may
// be null; title and text are joined to the string as they are and must point to something.
int WINAPI RecordUserMsg(void* window, const QvUserMsg* m) {
  Calls.push_back("message " + std::to_string(window != nullptr) + " " + std::to_string(m->size) + " " +
                  std::to_string(m->flags) + " " + std::to_string(m->number) + " " + m->title + "/" + m->text + "/" +
                  (m->cause ? m->cause : "(null)"));
  return AddUserMsgAnswer;
}

// No folders, filters or printer.
int WINAPI NoFileInfo(int, char*, int) { return 0; }

// Gives the kit a second init block whose execute, addUserMsg and getFileInfo callbacks are the
// recorders above. Start does its work once in a process, so a later call of it does not bring the
// first block back.
class HostActions : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorhost::Start();
    PLInitData block = {};
    block.size = sizeof block;
    block.hostVersion = 0x720;
    block.module = GetModuleHandleA(nullptr);
    block.instance = GetModuleHandleA(nullptr);
    // Treats the members from enumPlugin to execute as one run of pointers. The named callbacks
    // have to be set after this loop, since execute is its last slot and would be overwritten with
    // Answer0.
    for (void** p = (void**)&block.enumPlugin; p <= (void**)&block.execute; ++p) *p = (void*)monitorhost::Answer0;
    block.getFreeValue = monitorhost::GetFreeValue;
    block.execute = RecordExecute;
    block.addUserMsg = RecordUserMsg;
    block.getFileInfo = NoFileInfo;
    PLInit(&block);
    // Cleared after PLInit, so that a test counts only the calls of its own actions.
    Calls.clear();
    for (int& answer : ExecuteAnswers) answer = 1;
    AddUserMsgAnswer = 1;
  }
};

// The channel set here reaches the host as the second argument of execute and replaces
// <%channelnr%> in expanded texts.
QvEvent3 EventOn(int channel) {
  QvEvent3 event;
  event.SetChannel(channel);
  return event;
}

// Only a stop of exactly 1 sends code 7; 0 and the out-of-range 2 both send code 5. The text of
// the reason goes along unchanged.
TEST_F(HostActions, PauseOrStopWithTheReason) {
  struct {
    int stop;
    const char* expected;
  } cases[] = {{1, "execute 7 4 'alarm'"}, {0, "execute 5 4 'alarm'"}, {2, "execute 5 4 'alarm'"}};
  for (const auto& c : cases) {
    Calls.clear();
    QvAction1 action;
    action.stop = c.stop;
    action.reason.Assign("alarm");
    QvEvent3 event = EventOn(4);
    EXPECT_EQ(1, action.Execute(event));
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ(c.expected, Calls[0]) << c.stop;
  }
  // The host's refusal of code 7 has to come back as the result of Execute.
  ExecuteAnswers[7] = 0;
  QvAction1 refused;
  refused.stop = 1;
  QvEvent3 event = EventOn(2);
  EXPECT_EQ(0, refused.Execute(event));
}

// File and parameters are joined with one blank, and no blank is left behind when there are no
// parameters. On channel 3 "-c <%channelnr%>" turns into "-c 3" and the host gets 'night.qvm -c
// 3'.
TEST_F(HostActions, MacroFileAndItsExpandedParameters) {
  struct {
    const char* parameters;
    const char* expected;
  } cases[] = {{"", "execute 8 3 'night.qvm'"}, {"-c <%channelnr%>", "execute 8 3 'night.qvm -c 3'"}};
  for (const auto& c : cases) {
    Calls.clear();
    QvAction6 action;
    action.macro.Assign("night.qvm");
    action.parameters.Assign(c.parameters);
    QvEvent3 event = EventOn(3);
    action.Execute(event);
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ(c.expected, Calls[0]);
  }
}

TEST_F(HostActions, TransmitsTheCommandFile) {
  QvAction7 action;
  action.file.Assign("C:\\cmd\\reset.cmd");
  QvEvent3 event = EventOn(6);
  EXPECT_EQ(1, action.Execute(event));
  EXPECT_EQ(std::vector<std::string>{"execute 4 6 'C:\\cmd\\reset.cmd'"}, Calls);
}

// The icon travels in the flags, 1024 and then 0, and the number stays 0. An empty cause is passed
// as a null pointer rather than as an empty text, and the host's answer of 0 becomes the action's
// result.
TEST_F(HostActions, MessageRecordWithItsIcon) {
  QvAction8 action;
  action.type.Assign("ALARM");
  action.error.Assign("<%channelnr%> stays unexpanded");
  action.icon = 1024;
  QvEvent3 event = EventOn(1);
  EXPECT_EQ(1, action.Execute(event));
  action.icon = 0;
  action.cause.Assign("cable");
  AddUserMsgAnswer = 0;
  EXPECT_EQ(0, action.Execute(event));
  EXPECT_EQ((std::vector<std::string>{"message 0 24 1024 0 ALARM/<%channelnr%> stays unexpanded/(null)",
                                      "message 0 24 0 0 ALARM/<%channelnr%> stays unexpanded/cable"}),
            Calls);
}

// The connect is code 1 without a text, the command code 3. The connect's answer of 0 neither
// stops the command nor shows in the result, which is still 1. With autoConnect at 0 the first
// call is left out.
TEST_F(HostActions, MmlCommandAfterARefusedConnect) {
  ExecuteAnswers[1] = 0;
  QvAction9 action;
  action.command.Assign("ALLIP;");
  QvEvent3 event = EventOn(5);
  EXPECT_EQ(1, action.Execute(event));
  EXPECT_EQ((std::vector<std::string>{"execute 1 5 null", "execute 3 5 'ALLIP;'"}), Calls);
  Calls.clear();
  action.autoConnect = 0;
  action.Execute(event);
  EXPECT_EQ(std::vector<std::string>{"execute 3 5 'ALLIP;'"}, Calls);
}

// ------------------------------------------------------------- storage

std::string Saved(QvEveMonComponentInterface& component) {
  // The image has to fit into 4096 bytes. The string is built with the count CopyOut returns, not
  // up to the first zero byte.
  QvStorage store(4096);
  component.Save(store);
  char bytes[4096] = {};
  int n = store.CopyOut(bytes, sizeof bytes, 1);
  return std::string(bytes, n);
}

// Every kind saves its kind and type, then its settings; a load of them
// gives the same bytes back.
TEST(ActionKinds, EachKindReadsBackWhatItSaved) {
  // Indexes count from 0 and types from 1, so index 12 creates type 13, the last one.
  for (int index = 0; index < 13; ++index) {
    QvAction* action = QvCreateAction(index);
    ASSERT_TRUE(action);
    EXPECT_EQ(index + 1, action->TypeNumber());
    EXPECT_EQ(QvEveMonComponentInterface::KindAction, action->Kind());
    std::string bytes = Saved(*action);
    QvStorage store(bytes.data(), (int)bytes.size());
    int kind = 0, type = 0;
    // Save writes kind and type in front of the settings, but Load starts at the settings. Both
    // numbers have to be read off the store first, or Load would take them for settings.
    store.ReadInt(kind);
    store.ReadInt(type);
    EXPECT_EQ(3, kind);
    EXPECT_EQ(index + 1, type);
    QvAction* copy = QvCreateAction(index);
    copy->Load(store);
    EXPECT_EQ(bytes, Saved(*copy)) << index;
    delete copy;
    delete action;
  }
  // One past the last index gives a null pointer instead of an action.
  EXPECT_EQ(nullptr, QvCreateAction(13));
}

// Other tests rely on these values: BeepOrWaveFile expects a beep from an untouched QvAction2, and
// the DDE test leaves the function at "Execute".
TEST(ActionKinds, DefaultsOfNewActions) {
  EXPECT_EQ(0, QvAction1().stop);
  EXPECT_EQ(1, QvAction2().systemBeep);
  EXPECT_STREQ("Normal", QvAction5().state.Text());
  EXPECT_EQ(1, QvAction7().spare1);
  EXPECT_EQ(0, QvAction7().spare2);
  EXPECT_EQ(0, QvAction8().icon);
  EXPECT_EQ(1, QvAction9().autoConnect);
  EXPECT_STREQ("Execute", QvAction12().function.Text());
  EXPECT_STREQ("", QvAction10().receiver.Text());
}

// Flags read back as 0 or 1; kind 7's first spare number and kind 8's icon
// as stored.
TEST(ActionKinds, FlagsAndNumbersAsTheyAreReadBack) {
  // The values lie outside 0 and 1 on purpose: 9 in spare2 and 5 in autoConnect come back as 1,
  // while 42 and 777 have to survive as they are.
  QvAction7 seven;
  seven.spare1 = 42;
  seven.spare2 = 9;
  QvAction8 eight;
  eight.icon = 777;
  QvAction9 nine;
  nine.autoConnect = 5;
  QvAction7 sevenCopy;
  QvAction8 eightCopy;
  QvAction9 nineCopy;
  struct {
    QvAction* from;
    QvAction* to;
  } pairs[] = {{&seven, &sevenCopy}, {&eight, &eightCopy}, {&nine, &nineCopy}};
  for (const auto& p : pairs) {
    std::string bytes = Saved(*p.from);
    QvStorage store(bytes.data(), (int)bytes.size());
    int skip;
    // Moves past kind and type, as Load expects. Source and target of a pair must be of the same
    // kind, because the type read here is not looked at.
    store.ReadInt(skip);
    store.ReadInt(skip);
    p.to->Load(store);
  }
  EXPECT_EQ(42, sevenCopy.spare1);
  EXPECT_EQ(1, sevenCopy.spare2);
  EXPECT_EQ(777, eightCopy.icon);
  EXPECT_EQ(1, nineCopy.autoConnect);
}

// ------------------------------------------------------------------ sound

class RecordingSound : public ISoundOutput {
 public:
  void Beep(UINT type) override { events.push_back("beep " + std::to_string(type)); }
  int PlayFile(const char* path, bool) override {
    events.push_back(std::string("play ") + path);
    // Only "broken.wav" fails, which lets one recorder serve both results.
    return std::string(path) != "broken.wav";
  }
  void StopSound() override { events.push_back("stop"); }
  std::vector<std::string> events;
};

// The same action is run three times with changed settings. The list is compared as a whole, so an
// unexpected StopSound would show up as an extra "stop".
TEST(ActionKinds, BeepOrWaveFile) {
  RecordingSound sound;
  UseSoundOutput(&sound);
  QvAction2 action;
  QvEvent3 event;
  EXPECT_EQ(1, action.Execute(event));
  action.systemBeep = 0;
  action.waveFile.Assign("C:\\media\\ding.wav");
  EXPECT_EQ(1, action.Execute(event));
  action.waveFile.Assign("broken.wav");
  EXPECT_EQ(0, action.Execute(event)) << "a file that cannot be played is a failure";
  UseSoundOutput(nullptr);
  EXPECT_EQ((std::vector<std::string>{"beep 0", "play C:\\media\\ding.wav", "play broken.wav"}), sound.events);
}

// ---------------------------------------------------------------- printing

TEST(ActionKinds, PrintedLines) {
  // Only CR LF ends a line; a lone LF is dropped and its neighbours run together. A line of 100
  // characters is cut to 79 and ends the output, so "never" does not appear. An empty line in the
  // middle is kept, but a final CR LF adds none.
  std::string hundred(100, 'x');
  struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"first\r\nsecond", {"first", "second"}},
      {"first\nsecond", {"firstsecond"}},
      {hundred + "\r\nnever", {std::string(79, 'x')}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lines, QvPrintLines(c.text.c_str())) << c.text;
}

TEST_F(HostActions, PrintingWithoutAChosenPrinterFails) {
  // With an empty format the result is 1 although no printer is known. Once there is a text a
  // printer is needed, and NoFileInfo answers 0 to the question for one.
  QvAction4 action;
  QvEvent3 event;
  EXPECT_EQ(1, action.Execute(event)) << "an empty text prints nothing";
  action.format.Assign("text");
  EXPECT_EQ(0, action.Execute(event)) << "the host names no printer";
}

// ------------------------------------------------------------- launching

std::string LaunchRec() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path);
  // Cuts the program's own name off its path, leaving the folder without a final backslash.
  dir = dir.substr(0, dir.find_last_of('\\'));
  // The tests sit in bin/ or a folder below it; launchrec in bin/.
  for (const std::string& candidate : {dir + "\\launchrec.exe", dir + "\\..\\launchrec.exe"})
    if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
  return std::string();
}

// Looks every 20 ms and answers 1 as soon as the name exists, or 0 after the given time. The
// unsigned difference of tick counts stays right when the counter wraps around.
int WaitForFile(const std::string& path, int ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)ms; Sleep(20))
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return 1;
  return 0;
}

TEST(ActionKinds, LaunchedProgramGetsItsCommandLineEvenFromAPathWithBlanks) {
  std::string tool = LaunchRec();
  // A product of the build beside the tests: missing, the build is faulty.
  ASSERT_FALSE(tool.empty()) << "launchrec.exe is not beside the tests";
  std::string dir = NewTestFolder("launch");
  ASSERT_FALSE(dir.empty());
  // "C:\...\with blank\tool.exe": unquoted, "C:\...\with.exe" would be
  // tried first; place one there that must not run.
  std::string blank = dir + "\\with blank";
  CreateDirectoryA(blank.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(tool.c_str(), (blank + "\\tool.exe").c_str(), FALSE));
  std::string record = dir + "\\record.txt";
  // A launched program inherits this process's environment, so the variable has to be set before
  // Execute.
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", record.c_str());
  QvAction5 action;
  action.application.Assign((blank + "\\tool.exe").c_str());
  action.state.Assign("Sideways");  // not one of the three: normal
  action.format.Assign("-c <%channelnr%>");
  action.directory.Assign(dir.c_str());
  QvEvent3 event = EventOn(7);
  // The program's path is put in quotes because of its blank; the expanded format follows outside
  // them, with 7 for the channel.
  EXPECT_EQ("\"" + blank + "\\tool.exe\" -c 7", action.CommandLine(event));
  ASSERT_EQ(1, action.Execute(event));
  // The program runs as a process of its own, so its record is waited for, up to ten seconds.
  ASSERT_TRUE(WaitForFile(record, 10000));
  EXPECT_NE(std::string::npos, ReadFileBytes(record).find("-c 7"));
  // A null value removes the variable, so programs started by later tests do not inherit it.
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", nullptr);

  // A path with no file behind it makes Execute answer 0.
  QvAction5 missing;
  missing.application.Assign((dir + "\\none.exe").c_str());
  EXPECT_EQ(0, missing.Execute(event));
}

// -------------------------------------------------------- window messages

TEST(ActionKinds, MessageNumbersOnlyWhenTheWholeTextIsOne) {
  // Digits are read as hexadecimal with or without 0x: "400" is 4 * 256 = 1024 and "1a" is 26.
  // Blanks around the number are accepted, blanks inside are not. "Alert" starts with a
  // hexadecimal digit but is a name as a whole, and "0x" has no digits at all.
  struct {
    const char* text;
    int isNumber;
    UINT number;
  } cases[] = {
      {"0x400", 1, 1024}, {"400", 1, 1024}, {"100", 1, 256}, {" 1a ", 1, 26}, {"0X1F", 1, 31},
      {"Alert", 0, 0},    {"WM_ALARM", 0, 0}, {"12 34", 0, 0}, {"", 0, 0},    {"0x", 0, 0},
  };
  for (const auto& c : cases) {
    UINT number = 0;
    EXPECT_EQ(c.isNumber, QvMessageNumber(c.text, number)) << c.text;
    if (c.isNumber) EXPECT_EQ(c.number, number) << c.text;
  }
}

TEST(ActionKinds, PostsToTheWindowFoundByClassAndTitle) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QvPostTarget";
  RegisterClassA(&wc);
  // Created on the test's own thread, so posted messages wait in this thread's queue until
  // PeekMessageA fetches them.
  HWND target = CreateWindowA("QvPostTarget", "post target", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(target);
  // Windows gives the same number for the same name throughout a session, so this is the number
  // the action must post for "Alert".
  UINT registered = RegisterWindowMessageA("Alert");
  struct {
    const char *message, *windowClass, *title;
    UINT expected;
  } cases[] = {
      {"0x400", "QvPostTarget", "", 1024},
      {"400", "", "post target", 1024},
      {"Alert", "QvPostTarget", "post target", registered},
  };
  // An empty class or title is left out of the search: the first row finds the window by class
  // alone, the second by title alone.
  for (const auto& c : cases) {
    QvAction13 action;
    action.message.Assign(c.message);
    action.windowClass.Assign(c.windowClass);
    action.title.Assign(c.title);
    QvEvent3 event;
    ASSERT_EQ(1, action.Execute(event)) << c.message;
    MSG msg;
    // PM_REMOVE takes the message out of the queue, or the next pass would see this one again.
    ASSERT_TRUE(PeekMessageA(&msg, target, 0, 0, PM_REMOVE)) << c.message;
    EXPECT_EQ(c.expected, msg.message) << c.message;
    EXPECT_EQ(0u, msg.wParam);
    EXPECT_EQ(0, msg.lParam);
  }
  // With no window of that class there is nothing to post to, and Execute answers 0.
  QvAction13 nowhere;
  nowhere.message.Assign("0x400");
  nowhere.windowClass.Assign("QvNoSuchClass");
  QvEvent3 event;
  EXPECT_EQ(0, nowhere.Execute(event));
  DestroyWindow(target);
}

// ------------------------------------------------------------------- DDE

TEST(ActionKinds, DdeExecuteAndPokeReachTheServer) {
  std::string dir = NewTestFolder("ddepeer");
  ASSERT_FALSE(dir.empty());
  std::string record = dir + "\\record.txt";
  DdePeer peer("QvAlarmPeer", record);
  ASSERT_TRUE(peer.process.hProcess);
  // The server runs in another process and can't be reached until it is set up; its .ready file
  // marks that moment.
  ASSERT_TRUE(WaitForFile(record + ".ready", 20000));
  QvEvent3 event = EventOn(3);
  // The function is not set, as a new action already holds "Execute".
  QvAction12 execute;
  execute.server.Assign("QvAlarmPeer");
  execute.topic.Assign("alarms");
  execute.data.Assign("[alarm(<%channelnr%>)]");
  EXPECT_EQ(1, execute.Execute(event));
  QvAction12 poke;
  poke.server.Assign("QvAlarmPeer");
  poke.topic.Assign("alarms");
  poke.function.Assign("Poke");
  poke.item.Assign("state");
  // The block sent is 64 bytes whatever the text's length, so the record says 64 even for the 9
  // characters of "channel 3".
  poke.data.Assign("channel <%channelnr%>");
  EXPECT_EQ(1, poke.Execute(event));
  // Past the 64-byte block: cut to 63 characters and the zero.
  poke.data.Assign(std::string(80, 'p').c_str());
  EXPECT_EQ(1, poke.Execute(event));
  // The server turns down a topic other than its own, which makes the action fail and leaves no
  // line in the record.
  QvAction12 wrongTopic;
  wrongTopic.server.Assign("QvAlarmPeer");
  wrongTopic.topic.Assign("nothing");
  wrongTopic.data.Assign("x");
  EXPECT_EQ(0, wrongTopic.Execute(event));
  QvAction12 unknown;
  unknown.server.Assign("QvAlarmPeer");
  unknown.topic.Assign("alarms");
  // Neither Execute nor Poke: the action answers 0 and nothing reaches the server's record.
  unknown.function.Assign("Request");
  unknown.data.Assign("x");
  EXPECT_EQ(0, unknown.Execute(event));
  execute.data.Assign("quit");
  // The result is not checked here; the line "execute quit" in the record shows that the command
  // arrived.
  execute.Execute(event);
  EXPECT_EQ("execute [alarm(3)]\npoke state 64 channel 3\npoke state 64 " + std::string(63, 'p') + "\nexecute quit\n",
            ReadFileBytes(record));
}

}  // namespace
