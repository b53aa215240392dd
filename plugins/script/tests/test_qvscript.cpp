// The script plug-in as the program meets it: qvscript.dll loaded by name,
// started with an init block of recording callbacks, given a channel and
// then the lines of a transmission. The variable store and the keyword
// table are tested directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "keywords.h"
#include "plrecords.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "store.h"

namespace {

#define W(x) ((DWORD)(DWORD_PTR)(x))

// ------------------------------------------------------------ the host

struct Host {
  std::vector<std::string> commands;  // "code number text" of every script command
  std::set<std::string> labels;       // registered with command 3
  std::string answer;                 // what ASK gets, when askResult is 1
  int askResult = 0;
  int registerResult = 1;
  int registrations = 0;
  void* object = nullptr;  // the channel object the plug-in registered
  int nextCommandId = 0x3000;
  std::vector<QvPluginMenu> menus;
  std::vector<std::string> menuTexts;
  // The form's control records (codes 72 to 75) as handed over, and what
  // the "operator" does while code 71 runs the form.
  std::vector<std::vector<DWORD>> controls;
  int formAnswer = 1;
  std::function<void()> onRun;
  // The command file the check reads, and the messages it adds.
  std::vector<std::string> fileLines;
  void* readWindow = nullptr;
  std::vector<std::string> userMessages;  // "flags line title|text|cause"
  std::map<int, int> results;              // a script command's result, 1 when not given
  std::map<int, std::string> bufferAnswers;  // written into the text buffer of the code
} H;

int WINAPI EnumPlugin(int, PLInfo*) { return 0; }
int WINAPI GetWindowInfo(void*, QvWindowInfo*) { return 0; }
int WINAPI GetChannelInfo(void*, QvChannelInfo*) { return 0; }
int WINAPI NewWindow(void*, QvWindowCreate*) { return 0; }
int WINAPI GetFreeValue(void*, int code) { return code == 2 ? H.nextCommandId++ : code == 5 ? 4 : 0; }
int WINAPI GetAttr(int index, void*) { return 0x100 + index; }
int WINAPI RegisterScript(void*, void*, void* object, int reg) {
  ++H.registrations;
  if (reg) H.object = object;
  return reg ? H.registerResult : 1;
}
int WINAPI ScriptCommand(void*, QvScriptContext*, int code, int number, const char* text) {
  char head[32];
  snprintf(head, sizeof head, "%d %d", code, number);
  bool record = code >= 72 && code <= 75;
  if (record) {
    const DWORD* words = (const DWORD*)text;
    H.controls.push_back(std::vector<DWORD>(words, words + 8));
    if (code == 74) H.commands.push_back(std::string(head) + " " + (const char*)(DWORD_PTR)words[4]);
    else H.commands.push_back(head);
    return H.formAnswer;
  }
  H.commands.push_back(std::string(head) + (text ? std::string(" ") + text : ""));
  if (code == 71) {
    if (H.onRun) H.onRun();
    return H.formAnswer;
  }
  switch (code) {
    case 3: return H.labels.insert(text).second ? 1 : 0;
    case 4: return H.labels.count(text) ? 1 : 0;
    case 28:
      if (H.askResult) strcpy(const_cast<char*>(text), H.answer.c_str());
      return H.askResult;
  }
  if (H.bufferAnswers.count(code)) strcpy(const_cast<char*>(text), H.bufferAnswers[code].c_str());
  return H.results.count(code) ? H.results[code] : 1;
}
// The include record: kind, local file at byte 4, URL at byte 264.
int WINAPI ScriptCommand2(void*, QvScriptContext*, int code, int number, void* data) {
  const char* record = (const char*)data;
  char head[48];
  snprintf(head, sizeof head, "second %d %d %lu", code, number, *(const unsigned long*)record);
  H.commands.push_back(std::string(head) + " " + (record + 4) + " " + (record + 264));
  return 1;
}
int WINAPI NewMenu(void* menu) {
  H.menus.push_back(*(QvPluginMenu*)menu);
  H.menuTexts.push_back(((QvPluginMenu*)menu)->text);
  return 1;
}
int WINAPI ShowDoc2(int, const char*, DWORD, DWORD) { return 0; }
int WINAPI FetchDoc(int, const char*, char*, int) { return 0; }
int WINAPI GetLine(void* window, int line, char* buffer) {
  H.readWindow = window;
  if (line < 0 || line >= (int)H.fileLines.size()) return 0;
  strcpy(buffer, H.fileLines[line].c_str());
  return 1;
}
int WINAPI AddUserMsg(void* window, const QvUserMsg* m) {
  if (window != H.readWindow || m->size != 24) return 0;
  char head[32];
  snprintf(head, sizeof head, "%lu %lu ", (unsigned long)m->flags, (unsigned long)m->number);
  H.userMessages.push_back(head + std::string(m->title) + "|" + m->text + "|" + (m->cause ? m->cause : "(none)"));
  return 1;
}
int WINAPI GetFileInfo(int, char*, int) { return 0; }
int WINAPI Execute(int, int, const char*) { return 0; }
// Channel 1 has no name; channel n above it is "CHn".
int WINAPI GetProp(int channel, const GUID* guid, int, void* buffer, int size) {
  if (guid->Data1 != 0x01CC85C4 || channel < 2) return 0;
  std::string name = "CH" + std::to_string(channel);
  if (!buffer) return (int)name.size() + 1;
  if (size < (int)name.size() + 1) return 0;
  memcpy(buffer, name.c_str(), name.size() + 1);
  return (int)name.size() + 1;
}
int WINAPI PutProp(int, const GUID*, int, const void*, int) { return 0; }
int WINAPI AddPropertyPage(void*, const QvPropertyPage*) { return 0; }

PLInitData Block() {
  PLInitData block;
  memset(&block, 0, sizeof block);
  block.size = 120;
  block.plugin = (void*)0x7001;
  block.instance = GetModuleHandleA(nullptr);
  block.mainWindow = nullptr;
  block.hostVersion = 0x720;
  block.enumPlugin = EnumPlugin;
  block.getWindowInfo = GetWindowInfo;
  block.getChannelInfo = GetChannelInfo;
  block.newWindow = NewWindow;
  block.getFreeValue = GetFreeValue;
  block.getAttr = GetAttr;
  block.registerScript = RegisterScript;
  block.scriptCommand = ScriptCommand;
  block.scriptCommand2 = ScriptCommand2;
  block.newMenu = NewMenu;
  block.showDoc2 = ShowDoc2;
  block.fetchDoc = FetchDoc;
  block.getLine = GetLine;
  block.addUserMsg = AddUserMsg;
  block.getFileInfo = GetFileInfo;
  block.execute = Execute;
  block.getProp = GetProp;
  block.putProp = PutProp;
  block.addPropertyPage = AddPropertyPage;
  return block;
}

typedef int(WINAPI* Entry1)(DWORD);
typedef int(WINAPI* Entry2)(DWORD, DWORD);
typedef int(WINAPI* Entry3)(DWORD, DWORD, DWORD);
typedef int(WINAPI* Entry4)(DWORD, DWORD, DWORD, DWORD);

void* const kWindow = (void*)0x5001;

// The build keeps the plug-in in "script" beside the tests; it is loaded
// by name from there, as the host loads it from its folder.
HMODULE LoadScriptPlugin() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  strcpy(strrchr(path, '\\'), "\\script");
  SetDllDirectoryA(path);
  HMODULE module = LoadLibraryA("qvscript.dll");
  SetDllDirectoryA(nullptr);
  return module;
}

// The plug-in loaded afresh, started, with channel 1 open.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    H = Host();
    module = LoadScriptPlugin();
    ASSERT_NE(nullptr, module);
    PLInfo info;
    memset(&info, 0, sizeof info);
    info.size = 32;
    ASSERT_EQ(1, Call2("PLGetInfo", W(&info), W("Tellarc")));
    PLInitData block = Block();
    block.module = module;
    ASSERT_EQ(1, Call1("PLInit", W(&block)));
    Notify(QVN_CHNLNEW, kWindow, 1, 0);
    ASSERT_NE(nullptr, H.object);
    memset(&record, 0, sizeof record);
    record.size = 36;
    record.window = kWindow;
    record.value = H.object;
    record.variables = 1;
    record.kind = 1;
  }
  void TearDown() override {
    if (!module) return;
    Notify(QVN_CHNLCLOSE, kWindow, 1, 0);
    Call1("PLDone", 0);
    FreeLibrary(module);
  }
  FARPROC Export(const char* name) { return GetProcAddress(module, name); }
  int Call1(const char* name, DWORD a) { return ((Entry1)Export(name))(a); }
  int Call2(const char* name, DWORD a, DWORD b) { return ((Entry2)Export(name))(a, b); }
  int Call3(const char* name, DWORD a, DWORD b, DWORD c) { return ((Entry3)Export(name))(a, b, c); }
  int Call4(const char* name, DWORD a, DWORD b, DWORD c, DWORD d) { return ((Entry4)Export(name))(a, b, c, d); }
  int Notify(DWORD code, void* window, int channel, DWORD extra) {
    return Call4("PLNotify", code, W(window), (DWORD)channel, extra);
  }
  // One line of the transmission; the line as the host then holds it
  // (substituted in place) is in sent.
  int Send(const char* line) {
    char buffer[2000];
    snprintf(buffer, sizeof buffer, "%s", line);
    int answer = Call3("PLScriptSend", W(&record), W(buffer), (DWORD)++lineNumber);
    sent = buffer;
    return answer;
  }
  void Lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) ASSERT_EQ(2, Send(line)) << line;
  }
  int Receive(const char* line) { return Call3("PLScriptReceived", W(&record), W(line), 0); }
  int Event(int event) { return Call2("PLScriptEvent", W(&record), (DWORD)event); }
  // The messages (script command 15) so far, as "text" or "error: text".
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string& c : H.commands) {
      if (!c.compare(0, 5, "15 0 ")) out.push_back(c.substr(5));
      if (!c.compare(0, 5, "15 1 ")) out.push_back("error: " + c.substr(5));
    }
    return out;
  }
  // The script commands so far other than messages and echoes.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const std::string& c : H.commands)
      if (c.compare(0, 3, "15 ") && c.compare(0, 3, "14 ")) out.push_back(c);
    return out;
  }
  std::string LastMessage() {
    std::vector<std::string> all = Messages();
    return all.empty() ? "" : all.back();
  }
  // Runs one line in verbose mode and answers its last message.
  std::string Run(const std::string& line) {
    Send("@VERBOSE");
    H.commands.clear();
    Send(line.c_str());
    return LastMessage();
  }
  // The plug-in reads the local clock itself: the lines run again when the
  // date changed while they ran, and the date they saw comes back.
  std::vector<std::string> RunOnOneDay(const std::vector<std::string>& lines, SYSTEMTIME* day) {
    std::vector<std::string> messages;
    for (int attempt = 0; attempt < 3; ++attempt) {
      SYSTEMTIME before, after;
      GetLocalTime(&before);
      messages.clear();
      for (const std::string& line : lines) messages.push_back(Run(line));
      GetLocalTime(&after);
      *day = after;
      if (before.wYear == after.wYear && before.wMonth == after.wMonth && before.wDay == after.wDay) break;
    }
    return messages;
  }

  HMODULE module = nullptr;
  QvScriptContext record;
  int lineNumber = 0;
  std::string sent;
};


// ------------------------------------------------- channel and host commands

void* const kWindow2 = (void*)0x5002;

// Channel 2 opens beside channel 1 (the host's limit is 4); record2 is
// its script record.
class ScriptChannels : public Script {
 protected:
  void SetUp() override {
    Script::SetUp();
    void* first = H.object;
    Notify(QVN_CHNLNEW, kWindow2, 2, 0);
    ASSERT_NE(first, H.object);
    record2 = record;
    record2.window = kWindow2;
    record2.value = H.object;
    H.object = first;
  }
  void TearDown() override {
    if (module) Notify(QVN_CHNLCLOSE, kWindow2, 2, 0);
    Script::TearDown();
  }
  // One line on channel 2.
  int Send2(const char* line) {
    char buffer[2000];
    snprintf(buffer, sizeof buffer, "%s", line);
    return Call3("PLScriptSend", W(&record2), W(buffer), (DWORD)++lineNumber);
  }
  QvScriptContext record2;
};

TEST_F(ScriptChannels, ChannelNumbersAreCheckedBeforeTheHostIsAsked) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"@CHANNEL 0", "error: Incorrect channel number 0"},
      {"@CHANNEL 5", "error: Incorrect channel number 5"},
      {"@CHANNEL abc", "error: Incorrect channel number 'abc'"},
      {"@CHANNEL", "error: Missing channel number"},
      {"@PORTNO 3", "error: Channel 3 does not exist"},
      {"@CHANNEL {NONE}", "error: Cannot find variable NONE"},
      {"@CLOSECHAN 1", "error: Unable to close currently active channel: 1"},
      {"@CLOSECHAN 9", "error: Incorrect channel number 9"},
      {"@CLOSECHAN x", "error: Incorrect channel number 'x'"},
  };
  for (const Case& c : cases) {
    H.commands.clear();
    EXPECT_EQ(2, Send(c.line)) << c.line;
    EXPECT_EQ(std::vector<std::string>({c.message}), Messages()) << c.line;
    for (const std::string& command : H.commands) EXPECT_EQ("15 1", command.substr(0, 4)) << c.line;
  }
}

// The variables, the receive actions and the options go with the script;
// the channel it left starts afresh with its own system variables.
TEST_F(ScriptChannels, ChannelMovesTheScriptsStateToTheOtherChannel) {
  Lines({"@SET {V} = moved", "@SET {N} = 2", "@ONRECEIVE \"MARK\" SET {SEEN} = yes", "@VERBOSE"});
  H.commands.clear();
  ASSERT_EQ(2, Send("@CHANNEL {N}"));
  EXPECT_EQ("9 2", H.commands.at(1));
  EXPECT_EQ("Switched from channel 1", LastMessage());
  H.commands.clear();
  ASSERT_EQ(2, Send2("@SET {X} = {V} + {_CHANNEL} + {_NAME}"));
  EXPECT_EQ("Variable X set to 'moved2CH2'", LastMessage()) << "verbose went along";
  EXPECT_EQ(1, Call3("PLScriptReceived", W(&record2), W("A MARK"), 0));
  EXPECT_EQ(0, Receive("A MARK")) << "the action left channel 1";
  Send("@VERBOSE");
  EXPECT_EQ("Variable C set to 1", Run("@SET {C} = {_CHANNEL}"));
  EXPECT_EQ("error: Cannot find variable V", Run("@SET {C} = {V}"));
  H.commands.clear();
  Send2("@SET {C} = {SEEN}");
  EXPECT_EQ("Variable C set to 'yes'", LastMessage());
  // A switch the host refuses leaves everything where it was.
  H.results[9] = 0;
  H.commands.clear();
  Send2("@CHANNEL 1");
  EXPECT_EQ("error: Cannot switch to channel 1", LastMessage());
  H.commands.clear();
  Send2("@SET {C} = {V}");
  EXPECT_EQ("Variable C set to 'moved'", LastMessage());
}

// The host answers OPENCHAN and CLOSECHAN in the text buffer.
TEST_F(ScriptChannels, OpenAndCloseFollowTheHostsAnswer) {
  struct Case {
    const char* line;
    int result;
    const char* answer;
    const char* message;
    bool moved;
  } cases[] = {
      {"@OPENCHAN MSC 2 A", 1, "2", "Switching to channel 2", true},
      {"@OPENCHAN other", 1, "1", "error: Active channel 1 unchanged", false},
      {"@OPENCHAN other", 1, "3", "error: New active channel 3 does not exist", false},
      {"@OPENCHAN other", 1, "12", "error: New active channel 12 does not exist", false},
      {"@OPENCHAN other", 1, "other", "error: Channel other opened, but the active channel is not known", false},
      {"@OPENCHAN other", 0, "2", "error: Unable to open channel other", false},
      {"@CLOSECHAN 2", 1, "0", "Closed down channel 2", false},
      {"@CLOSECHAN 2", 1, "1", "Closed down channel 2, switching to channel 1", false},
      {"@CLOSECHAN 2", 1, "3", "error: New active channel 3 does not exist", false},
      {"@CLOSECHAN 2", 1, "?", "error: Closed down channel 2, but the active channel is not known", false},
      {"@CLOSECHAN 2", 0, "1", "error: Cannot close channel 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Event(1);
    Lines({"@VERBOSE", "@SET {V} = 1"});
    H.results = {{63, c.result}, {64, c.result}};
    H.bufferAnswers = {{63, c.answer}, {64, c.answer}};
    H.commands.clear();
    Send(c.line);
    EXPECT_EQ(c.message, LastMessage());
    std::string request = H.commands.at(1);
    EXPECT_EQ(c.line[1] == 'O' ? "63 0 " + std::string(c.line + 10) : "64 0 2", request);
    H.commands.clear();
    Send2("@VERBOSE");
    Send2("@SET {W} = {V}");
    EXPECT_EQ(c.moved ? "Variable W set to 1" : "error: Cannot find variable V", LastMessage());
    Event(2);
    Call2("PLScriptEvent", W(&record2), 2);
  }
}

TEST_F(Script, HostCommandsPassTheirArguments) {
  struct Case {
    const char* line;
    std::vector<std::string> commands;  // what the host is asked, messages aside
    const char* message;                // the last message, "" for none
  } cases[] = {
      {"@PRINTER on", {"6 1"}, ""},
      {"@PRINTER OFF", {"6 0"}, ""},
      {"@PRINTER yes", {}, "error: No ON or OFF specified"},
      {"@EXECUTE", {}, "error: Format error"},
      {"@EXECUTE notepad a.txt", {"60 1 notepad a.txt"}, "'notepad a.txt' executed"},
      {"@EXECWAIT \"tool x\"", {"62 1 tool x"}, "'tool x' executed"},
      {"@MACRO night.qvm", {"61 1 night.qvm"}, "'night.qvm' has been run"},
      {"@BEEP ding.wav", {"29 0 ding.wav"}, ""},
      {"@CONFIRM Go on?", {"23 0 Go on?"}, ""},
      {"@NODE B", {"65 0 B"}, "Switched to node B"},
      {"@CONNECT", {"10 0"}, ""},
      {"@RELEASE", {"11 0"}, ""},
      {"@BREAK", {"12 0"}, ""},
  };
  for (const Case& c : cases) {
    Send("@VERBOSE");
    H.commands.clear();
    Send(c.line);
    EXPECT_EQ(c.commands, Requests()) << c.line;
    EXPECT_EQ(c.message, LastMessage()) << c.line;
  }
  H.results = {{60, 0}, {61, 0}, {65, 0}, {66, 0}};
  EXPECT_EQ("error: Cannot execute 'x y'", Run("@EXECUTE x y"));
  EXPECT_EQ("error: Cannot run macro 'm'", Run("@MACRO m"));
  EXPECT_EQ("error: Unable to switch to node A", Run("@NODE A"));
  EXPECT_EQ("error: Failed to clone active channel", Run("@CLONE {C}"));
}

TEST_F(Script, CloneStoresTheHostsChannelText) {
  H.bufferAnswers[66] = "MSC 2 (clone)";
  Send("@VERBOSE");
  EXPECT_EQ("Active channel sucessfully cloned", Run("@CLONE {C[2]}"));
  EXPECT_EQ("66 2048", H.commands.at(1).substr(0, 7));
  EXPECT_EQ("Variable X set to 'MSC 2 (clone)'", Run("@SET {X} = {C[2]}"));
  EXPECT_EQ("error: Format error", Run("@CLONE C"));
}

// COMMENT reports also in quiet mode, substituted when it can be.
TEST_F(Script, CommentIsReportedEvenQuiet) {
  Lines({"@SET {USER} = ann", "@QUIET"});
  H.commands.clear();
  Lines({"@COMMENT Hello {USER}! done", "@COMMENT   ", "@COMMENT {NONE} here"});
  EXPECT_EQ(std::vector<std::string>({"Hello ann! done", "error: Cannot find variable NONE", "{NONE} here"}),
            Messages());
}

// ------------------------------------------------------ file commands

TEST_F(Script, LogAndTransferCommandsAskTheHost) {
  char temp[MAX_PATH];
  ExpandEnvironmentStringsA("%TEMP%\\x.log", temp, sizeof temp);
  struct Case {
    const char* line;
    std::vector<std::string> commands;
    const char* message;
  } cases[] = {
      {"@LOG APPEND %TEMP%\\x.log", {std::string("1 3 ") + temp}, ""},
      {"@LOG on day.log", {"1 2 day.log"}, "Log file day.log opened"},
      {"@LOG maybe", {}, "error: No ON, OFF or APPEND specified"},
      {"@LOG ON", {}, "error: No log file name specified"},
      {"@LOG OFF", {"1 1"}, "Log file closed"},
      {"@CLOSE", {"1 1"}, "Log file closed"},
      {"@SCRIPTLOG APPEND s.log", {"90 3 s.log"}, "Script log file s.log opened"},
      {"@SCRIPTLOG OFF", {"90 1"}, "Script log file closed"},
      {"@SENDFILE binary \"a.bin\" text \"b.txt\"", {"57 1 a.bin", "57 0 b.txt"}, "Sent file: b.txt"},
      {"@SENDFILE \"a.bin\" other", {"57 0 a.bin"}, "error: Format error"},
      {"@SENDFILE {L}", {"57 0 one.txt", "57 0 two.txt"}, "Sent file: two.txt"},
      {"@SENDFILE {S}", {"57 0 single.txt"}, "Sent file: single.txt"},
      {"@SENDFILE {NONE}", {}, "error: Cannot find variable NONE"},
      {"@TEMPLATE", {}, "error: Missing template file"},
      {"@TEMPLATE mml.tpl", {"40 0 mml.tpl"}, "Template file 'mml.tpl' loaded"},
      {"@INCLUDE", {}, "error: Missing file to include"},
      {"@INCLUDE sub.cmd   ", {"5 0 sub.cmd"}, ""},
  };
  Lines({"@SET {L[0]} = one.txt", "@SET {L[1]} = two.txt", "@SET {S} = single.txt"});
  for (const Case& c : cases) {
    Send("@VERBOSE");
    H.commands.clear();
    Send(c.line);
    EXPECT_EQ(c.commands, Requests()) << c.line;
    if (*c.message) EXPECT_EQ(c.message, LastMessage()) << c.line;
  }
  H.results = {{1, 0}, {90, 0}, {40, 0}};
  EXPECT_EQ("error: Cannot open log file a.log", Run("@LOG ON a.log"));
  EXPECT_EQ("Cannot close log file", Run("@CLOSE"));
  EXPECT_EQ("error: Cannot open script log file s.log", Run("@SCRIPTLOG ON s.log"));
  EXPECT_EQ("error: Cannot load template file 't'", Run("@TEMPLATE t"));
}

// A transfer waits for the text of "_XMODEMWAIT"; without the variable it
// starts at once.
TEST_F(Script, XModemWaitsForItsText) {
  Event(1);
  H.commands.clear();
  ASSERT_EQ(2, Send("@XMODEMSEND File.BIN"));
  EXPECT_TRUE(H.commands.empty());
  EXPECT_EQ(0, Call1("PLScriptCheck", W(&record)));
  EXPECT_EQ(0, Receive("SOMETHING ELSE"));
  EXPECT_EQ(0, Call1("PLScriptCheck", W(&record)));
  EXPECT_TRUE(H.commands.empty());
  EXPECT_EQ(1, Receive("  READY FOR TRANSMISSION")) << "the host is to ask the check";
  EXPECT_EQ(1, Call1("PLScriptCheck", W(&record)));
  EXPECT_EQ(std::vector<std::string>({"8 0 file.bin"}), H.commands);
  Receive("READY FOR TRANSMISSION");
  EXPECT_EQ(0, Call1("PLScriptCheck", W(&record))) << "started once";
  EXPECT_EQ(1u, H.commands.size());
  H.commands.clear();
  Lines({"@UNSET {_XMODEMWAIT}", "@XMODEMRCV in.bin"});
  EXPECT_EQ("7 0 in.bin", H.commands.at(0));
  H.results[7] = 0;
  H.commands.clear();
  Send("@XMODEMRCV in.bin");
  EXPECT_EQ(std::vector<std::string>({"error: Cannot transfer file 'in.bin'"}), Messages());
  H.commands.clear();
  Send("@XMODEMSEND");
  EXPECT_EQ(std::vector<std::string>({"error: Format error"}), Messages());
}

TEST_F(Script, EraseDeletesInTheCommandDirectory) {
  char temp[MAX_PATH];
  ExpandEnvironmentStringsA("%TEMP%", temp, sizeof temp);
  std::string path = std::string(temp) + "\\qvscript-erase.txt";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  fclose(file);
  Send("@VERBOSE");
  EXPECT_EQ("File '" + path + "' successfully deleted", Run("@ERASE \"qvscript-erase.txt\""));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  Send("@SET {F} = qvscript-erase.txt");
  EXPECT_EQ("File '" + path + "' not found", Run("@ERASE {F}"));
  EXPECT_EQ("error: Filename expected", Run("@ERASE \"\""));
  EXPECT_EQ("error: Format error", Run("@ERASE name"));
  EXPECT_EQ("error: Cannot find variable NONE", Run("@ERASE {NONE}"));
}

// Messages and the echo of URL commands never show a password.
TEST_F(Script, UrlCommandsMaskThePassword) {
  Send("@VERBOSE");
  H.commands.clear();
  Send("@PUTFILE \"\" ftp://ann:se@cret@127.0.0.1:1/x");
  Send("@GETFILE ftp://ann:se@cret@127.0.0.1:1/x");
  Send("@GETFILE {NONE} ftp://bob:pw@127.0.0.1:1/x");
  for (const std::string& command : H.commands) {
    EXPECT_EQ(std::string::npos, command.find("cret")) << command;
    EXPECT_EQ(std::string::npos, command.find(":pw@")) << command;
  }
  std::vector<std::string> expected = {
      "error: Filename expected : @PUTFILE \"\" ftp://ann:***@127.0.0.1:1/x",
      "error: Filename expected : @GETFILE ftp://ann:***@127.0.0.1:1/x",
      "error: Cannot find variable NONE",
      "error: Format error : @GETFILE {NONE} ftp://bob:***@127.0.0.1:1/x",
  };
  EXPECT_EQ(expected, Messages());
  EXPECT_EQ("error: URL expected : @PUTFILE a.txt", Run("@PUTFILE a.txt"));
  EXPECT_EQ("error: Invalid URL : ftp//nowhere", Run("@PUTFILE a.txt ftp//nowhere"));
}

// The channel browser cancelled: the old value is gone.
TEST_F(Script, SelectChannelCancelledRemovesTheVariable) {
  Lines({"@SET {C} = old", "@SET {T} = \"Pick a channel\"", "@VERBOSE"});
  {
    DialogAnswerer cancel({}, IDCANCEL);
    EXPECT_EQ("No channel selected", Run("@SELECTCHAN {C} {T}"));
  }
  EXPECT_EQ("error: Cannot find variable C", Run("@SET {X} = {C}"));
  EXPECT_EQ("error: Cannot find variable NONE", Run("@SELECTCHAN {C} {NONE}"));
  EXPECT_EQ("error: Format error", Run("@SELECTCHAN C"));
}

TEST_F(Script, SelectFileStoresTheChosenPath) {
  std::string folder = NewTestFolder("selectfile");
  ASSERT_FALSE(folder.empty());
  std::string path = folder + "\\chosen.cmd";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  fclose(file);
  Send("@VERBOSE");
  EXPECT_EQ("error: Custom filters must be given as pair values: ';;'",
            Run("@SELECTFILE {F} \"Pick\" \"" + folder + "\" \";;\""));
  {
    DialogAnswerer answer({{IDOK, path}}, IDCANCEL, "Pick one");
    EXPECT_EQ("Selected file: " + path, Run("@SELECTFILE {F} \"Pick one\" \"" + folder + "\" \"Scripts;*.cmd\""));
  }
  EXPECT_EQ("Variable X set to '" + path + "'", Run("@SET {X} = {F}"));
  {
    DialogAnswerer cancel({}, IDCANCEL, "Pick one");
    EXPECT_EQ("No file selected", Run("@SELECTFILE {F} \"Pick one\""));
  }
  EXPECT_EQ("error: Cannot find variable F", Run("@SET {X} = {F}")) << "the old choice is gone";
}

// ------------------------------------------------------------- keywords

TEST(Keywords, Lookup) {
  struct Case {
    const char* text;
    bool withFlag;
    int id;
    int glued;
  } cases[] = {
      {"set {A} = 1", false, 1900, -1},
      {"SET{A}=1", true, 1900, 1},
      {"SET{A}=1", false, 0, -1},
      {"SET {A}", true, 1900, 0},
      {"SETX", true, 0, -1},
      {"ENDLOOP!note", false, 504, -1},
      {"", false, 0, -1},
      {"1SET", false, 0, -1},
      {"IFNDEF {X} THEN @EXIT", false, 906, -1},
      {"IFDEF", false, 905, -1},
      {"CLOSECHAN 2", false, 307, -1},
      {"CLOSE", false, 303, -1},
      {"SETERROR x", false, 1904, -1},
      {"SET\"x", true, 0, -1},
      {"SET_X", true, 0, -1},
      {"XMODEMSEND f", false, 2401, -1},
      {"ask", false, 100, -1},
      {"trimchar\tx", false, 2003, -1},
  };
  for (const Case& c : cases) {
    int glued = -1;
    EXPECT_EQ(c.id, QvScriptKeywordLookup(c.text, c.withFlag ? &glued : nullptr)) << c.text;
    EXPECT_EQ(c.glued, glued) << c.text;
  }
  EXPECT_EQ(108, QvScriptKeywordCount());
}

TEST(Keywords, LongTextIsLookedUpOnItsFirst1999Characters) {
  std::string text = "SET " + std::string(2000, 'x');
  EXPECT_EQ(1900, QvScriptKeywordLookup(text.c_str(), nullptr));
}

// ---------------------------------------------------------------- store

TEST(Store, ElementsAndScalar) {
  TVar a("A");
  a.SetText("x", 5);
  EXPECT_EQ(6, a.Count());
  for (int i = 1; i <= 4; ++i) {
    EXPECT_STREQ("", a.GetText(i)) << i;
    EXPECT_EQ(0, a.GetInt(i)) << i;
  }
  EXPECT_STREQ("x", a.GetText(5));
  EXPECT_EQ(nullptr, a.GetText(6));
  TVar b("B");
  b.SetText("12", -1);
  b.SetInt(12, -1);
  b.SetNumeric(1, -1);
  EXPECT_EQ(1, b.Count());
  EXPECT_STREQ("12", b.elements[0].text.c_str());
  EXPECT_EQ(12, b.elements[0].value);
  EXPECT_EQ(1, b.elements[0].numeric);
}

TEST(Store, EraseMatching) {
  TVar a("A");
  a.SetText("A", 0);
  a.SetText("B", 1);
  a.SetText("A", 2);
  a.EraseMatching("A");
  ASSERT_EQ(1, a.Count());
  EXPECT_STREQ("B", a.GetText(-1));
  EXPECT_STREQ("B", a.elements[0].text.c_str());
  TVar plain("P");
  plain.text = "A";
  plain.value = 4;
  plain.numeric = 1;
  plain.EraseMatching("A");
  EXPECT_STREQ("", plain.GetText(-1));
  EXPECT_EQ(0, plain.value);
  EXPECT_EQ(0, plain.numeric);
}

TEST(Store, SetNumberAndSetCount) {
  struct Case {
    double x;
    const char* text;
    long value;
    int numeric;
  } cases[] = {{3.0, "3", 3, 1}, {-3.0, "-3.00", -3, 0}, {2.5, "2.50", 2, 0}, {0.0, "0", 0, 1}, {12.0, "12", 12, 1}};
  for (const Case& c : cases) {
    TVar v("N");
    v.SetNumber(c.x, -1);
    EXPECT_STREQ(c.text, v.GetText(-1)) << c.x;
    EXPECT_EQ(c.value, v.GetInt(-1)) << c.x;
    EXPECT_EQ(c.numeric, v.IsNumeric(-1)) << c.x;
  }
  TVar z("Z");
  z.SetCount(0, -1);
  EXPECT_STREQ("0", z.GetText(-1));
  EXPECT_EQ(0, z.IsNumeric(-1));
}

TEST(Store, ContextTypingAndLookup) {
  TString system("_VERSION", nullptr);
  TScriptContext context(nullptr, nullptr, &system);
  TVar* v = context.SetVariableFromText(false, "ABC", "abc", false, -1);
  EXPECT_EQ(0, v->GetInt(-1));
  EXPECT_EQ(0, v->IsNumeric(-1));
  v = context.SetVariableFromText(false, "H", "0x10", false, -1);
  EXPECT_EQ(16, v->GetInt(-1));
  EXPECT_EQ(1, v->IsNumeric(-1));
  EXPECT_STREQ("0x10", v->GetText(-1));
  std::string longName(2500, 'N');
  v = context.SetVariableFromText(false, longName.c_str(), "1", false, -1);
  EXPECT_EQ(1999u, v->name.size());
  context.SetVariableFromText(false, "LIST", "1", true, 2);
  EXPECT_EQ(context.FindVariable("LIST", false), context.FindVariable("LIST[2]", false));
  EXPECT_EQ(nullptr, context.FindVariable("[LIST", false));
  // Writes to a system variable are ignored; a clear stops at it.
  context.SetVariableFromText(false, "_VERSION", "1", false, -1);
  EXPECT_STREQ("", system.GetText(-1));
  context.ClearContext(false, true, false, false);
  EXPECT_EQ(&system, context.vars);
  context.vars = nullptr;
}

TEST(Store, TenthLoopOrWhileIsRefused) {
  TScriptContext context(nullptr, nullptr, nullptr);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(i, context.PushLoopCounter(2));
    EXPECT_EQ(i, context.PushWhile("{A} = 1"));
  }
  EXPECT_EQ(0, context.PushLoopCounter(2));
  EXPECT_EQ(0, context.PushWhile("{A} = 1"));
  // Counting down: the depth while iterations remain, 0 when it ends.
  EXPECT_EQ(9, context.NextLoopIteration());
  EXPECT_EQ(0, context.NextLoopIteration());
  EXPECT_EQ(8, context.loopDepth);
}

TEST(Store, IntegerTexts) {
  struct Case {
    const char* text;
    bool parses;
    long value;
  } cases[] = {{"42", true, 42},  {"-7", true, -7},   {"h'1F", true, 31},       {"0x1f", true, 31},
               {"12 apples", true, 12}, {"1.5", false, 0}, {"abc", false, 0}, {"", false, 0},
               {"-h'1F", false, 0}, {" 0x1F", false, 0}, {"007", true, 7}};
  for (const Case& c : cases) {
    long value = 0;
    EXPECT_EQ(c.parses, ParseInteger(c.text, &value)) << c.text;
    if (c.parses) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
  long v = 0;
  EXPECT_TRUE(ParseSignedNumber("-h'10", &v));
  EXPECT_EQ(-16, v);
  EXPECT_EQ(std::string("\a") + "12", Unescape("\\a12", false));
  EXPECT_EQ("A{", Unescape("\"\\041\\{\"x", true));
  std::string out;
  EXPECT_STREQ(" rest", ParseQuoted("  \"a\\\"b\" rest", out, true));
  EXPECT_EQ("a\\\"b", out);
}

// ------------------------------------------------------------ the entry

TEST_F(Script, InformationAndMenus) {
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  EXPECT_EQ(0, Call2("PLGetInfo", W(&info), W("Other")));
  ASSERT_EQ(2u, H.menuTexts.size());
  EXPECT_EQ("&Script check", H.menuTexts[0]);
  EXPECT_EQ(7u, H.menus[0].target);
  EXPECT_EQ("Script check", H.menuTexts[1]);
  EXPECT_EQ(13u, H.menus[1].target);
  EXPECT_EQ(8, H.menus[1].position);
  // Without a command-file window the check beeps and is handled.
  EXPECT_EQ(1, Notify(QVN_COMMAND, nullptr, 0, H.menus[0].id));
  EXPECT_EQ(0, Notify(QVN_COMMAND, nullptr, 0, 0x9999));
}

TEST_F(Script, ChannelNumbersOutsideTheTableAreRefused) {
  int before = H.registrations;
  for (int channel : {0, -1, 5, 1000, 0x7FFFFFFF}) {
    EXPECT_EQ(0, Notify(QVN_CHNLNEW, (void*)0x6001, channel, 0)) << channel;
    Notify(QVN_PROMPT, nullptr, channel, W("<"));
    Notify(QVN_CHNLCLOSE, (void*)0x6001, channel, 0);
  }
  EXPECT_EQ(before, H.registrations);
}

TEST_F(Script, RefusedRegistrationLeavesNoInterpreter) {
  H.registerResult = 0;
  void* first = H.object;
  Notify(QVN_CHNLNEW, (void*)0x6002, 2, 0);
  QvScriptContext other = record;
  other.value = H.object;
  char line[] = "@SET {A} = 1";
  EXPECT_NE(first, H.object);
  EXPECT_EQ(0, Call3("PLScriptSend", W(&other), W(line), 1));
}

TEST_F(Script, PromptNotificationWritesTheReadOnlyPrompt) {
  Notify(QVN_PROMPT, nullptr, 1, W("<"));
  EXPECT_EQ("Variable P set to '<'", Run("@SET {P} = {_PROMPT}"));
  // Scripts cannot write it.
  Run("@SET {_PROMPT} = x");
  EXPECT_EQ("Variable P set to '<'", Run("@SET {P} = {_PROMPT}"));
  EXPECT_EQ("Variable V set to 720", Run("@SET {V} = {_VERSION}"));
  EXPECT_EQ("Variable N set to '_UNKNOWN_'", Run("@SET {N} = {_NAME}"));
  EXPECT_EQ("Variable C set to 1", Run("@SET {C} = {_CHANNEL}"));
}

TEST_F(Script, HelpTopics) {
  struct Case {
    const char* line;
    int answer;
    DWORD topic;
  } cases[] = {{"@SET {A} = 1", 1, 1900}, {"@! note", 1, 99}, {"@@ x", 1, 99}, {"@ENDLOOP", 1, 504}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, Call1("PLScriptHelp", W(c.line))) << c.line;
    TPxHelpRequest last;
    ASSERT_TRUE(PxLastHelp(&last)) << c.line;
    EXPECT_EQ(c.topic, (DWORD)last.data) << c.line;
    EXPECT_STREQ("qvscript.hlp", last.file) << c.line;
  }
  TPxHelpRequest before;
  PxLastHelp(&before);
  EXPECT_EQ(0, Call1("PLScriptHelp", W("@FOO")));
  TPxHelpRequest after;
  PxLastHelp(&after);
  EXPECT_EQ(before.count, after.count);
  EXPECT_EQ(1, Notify(QVN_CMDHELP, nullptr, 0, H.menus[1].id));
  PxLastHelp(&after);
  EXPECT_EQ(97u, (DWORD)after.data);
}

TEST_F(Script, LineColours) {
  struct Case {
    const char* line;
    int answer;
    const char* colours;  // per character: . untouched, r reference (8), c comment (4)
  } cases[] = {
      {"@@ note", 1, "ccccccc"},
      {"  @@x", 1, "..ccc"},
      {"@SET {A} = \"x!y\" ! c", 1, ".................ccc"},
      {"@SET {A} = 1", 0, "............"},
  };
  for (const Case& c : cases) {
    size_t n = strlen(c.line);
    std::vector<DWORD> attributes(n + 1, 0);
    EXPECT_EQ(c.answer, Call4("PLLineAttr2", W(c.line), W(attributes.data()), 0, 0)) << c.line;
    for (size_t i = 0; i < n; ++i) {
      DWORD want = c.colours[i] == 'c' ? 0x104 : c.colours[i] == 'r' ? 0x108 : 0;
      EXPECT_EQ(want, attributes[i]) << c.line << " at " << i;
    }
  }
  const char* plain = "SEND {A} {1} x";
  std::vector<DWORD> attributes(strlen(plain) + 1, 0);
  EXPECT_EQ(1, Call4("PLLineAttr2", W(plain), W(attributes.data()), 0, 0));
  const char* want = ".....rrr......";
  for (size_t i = 0; i < strlen(plain); ++i) EXPECT_EQ(want[i] == 'r' ? 0x108u : 0u, attributes[i]) << i;
  const char* none = "SEND x";
  EXPECT_EQ(0, Call4("PLLineAttr2", W(none), W(attributes.data()), 0, 0));
}

// ---------------------------------------------------------- the engine

// With flag 1 the colouring marks a script line that the check finds wrong.
TEST_F(Script, LineColoursMarkWrongScriptLines) {
  struct Case {
    const char* line;
    int answer;
    bool marked;
  } cases[] = {{"@SET {A} = 1", 0, false}, {"@SET {A} 1", 1, true}, {"@K 24:00:00", 1, true}, {"@GOTO LATER", 0, false}};
  for (const Case& c : cases) {
    size_t n = strlen(c.line);
    std::vector<DWORD> attributes(n + 1, 0);
    EXPECT_EQ(c.answer, Call4("PLLineAttr2", W(c.line), W(attributes.data()), 0, 1)) << c.line;
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(c.marked ? 0x20000u : 0u, attributes[i]) << c.line << " at " << i;
  }
}

// The menu command checks the active command-file window: its lines are
// read through the host and the findings go to the message window with
// their line numbers, the first of the run starting a new list.
TEST_F(Script, ScriptCheckOfTheActiveCommandFile) {
  void* const commandWindow = (void*)0x6001;
  H.fileLines = {"@SET {A} = 1", "EXA:{A};", "\t@WAITFOR OK", "@GOTO END", "@LOOP 0"};
  Notify(QVN_ACTVCMD, commandWindow, 0, 0);
  EXPECT_EQ(1, Notify(QVN_COMMAND, commandWindow, 0, H.menus[1].id));
  EXPECT_EQ(commandWindow, H.readWindow);
  EXPECT_EQ(std::vector<std::string>({"261 3 Syntax check|Missing slash (/)|@WAITFOR OK",
                                      "1286 5 Syntax check|Commands inside loop will not be sent|@LOOP 0",
                                      "1286 4 Syntax check|Label 'END' referenced but not defined|(none)",
                                      "262 0 Syntax check|1 @ENDLOOP definition(s) missing|(none)"}),
            H.userMessages);
  H.userMessages.clear();
  H.fileLines.clear();
  EXPECT_EQ(1, Notify(QVN_COMMAND, commandWindow, 0, H.menus[0].id));
  EXPECT_EQ(std::vector<std::string>({"517 0 Syntax check|No errors found|(none)"}), H.userMessages);
  // Another kind of window active: nothing to read.
  H.userMessages.clear();
  H.readWindow = nullptr;
  Notify(QVN_ACTVCHNL, kWindow, 1, 0);
  EXPECT_EQ(1, Notify(QVN_COMMAND, kWindow, 1, H.menus[0].id));
  EXPECT_EQ(nullptr, H.readWindow);
  EXPECT_TRUE(H.userMessages.empty());
}

TEST_F(Script, LinesThatAreNotSent) {
  struct Case {
    const char* line;
    int answer;
  } cases[] = {{"  !@SET {A} = 1", 2}, {"@@ anything", 2}, {"@! note", 2}, {"@FOO", 0},
               {"@BEEP", 2},           {"ZZZZ;", 0},      {"@QUIET", 2},   {"@CONNECT", 1}};
  for (const Case& c : cases) EXPECT_EQ(c.answer, Send(c.line)) << c.line;
  // The disabled line ran nothing.
  EXPECT_EQ("error: Cannot find variable A", Run("@SET {B} = {A}"));
}

TEST_F(Script, VerboseEchoesEveryExecutedLineBeforeItRuns) {
  Send("@VERBOSE");
  H.commands.clear();
  Send("@SET {A} = 1");
  ASSERT_EQ(2u, H.commands.size());
  EXPECT_EQ("14 0 @SET {A} = 1", H.commands[0]);
  EXPECT_EQ("15 0 Variable A set to 1", H.commands[1]);
  Send("@QUIET");
  H.commands.clear();
  Send("@SET {A} = 2");
  EXPECT_TRUE(H.commands.empty());
}

TEST_F(Script, RestrictedLinesRefuseThePositionCommands) {
  Lines({"@LABEL HERE"});
  record.kind = 3;
  H.commands.clear();
  EXPECT_EQ(0, Send("@GOTO HERE"));
  EXPECT_TRUE(H.commands.empty());
  EXPECT_EQ(2, Send("@SET {A} = 4"));
  record.kind = 14;
  EXPECT_EQ(0, Send("@SET {A} = 5"));
  record.kind = 1;
  EXPECT_EQ("Variable B set to 4", Run("@SET {B} = {A}"));
}

TEST_F(Script, ReceivedLinesFillThePools) {
  Receive("  first");
  Receive("second");
  EXPECT_EQ("Variable A set to 'first'", Run("@SET {A} = {_LINE0}"));
  EXPECT_EQ("Variable A set to '  first'", Run("@SET {A} = {_RCVLINE0}"));
  // A command sent clears the pools.
  EXPECT_EQ(0, Send("ZZZZ;"));
  Receive("third");
  EXPECT_EQ("Variable 'N' set to size of variable '_LINES' (1)", Run("@SIZE {_LINES} {N}"));
}

TEST_F(Script, OnReceiveRestartsThePoolsAndRunsItsCommand) {
  Lines({"@ONRECEIVE \"ALARM\" SET {HIT} = {_LINE0}", "@ONRECEIVE \"ALARM\" @SET {HIT} = {_LINE0}"});
  Receive("one");
  Receive("two");
  EXPECT_EQ(1, Receive("  *** ALARM 12"));
  EXPECT_EQ("Variable H set to '*** ALARM 12'", Run("@SET {H} = {HIT}"));
  EXPECT_EQ("Variable 'N' set to size of variable '_LINES' (1)", Run("@SIZE {_LINES} {N}"));
  EXPECT_EQ("Cleared ONRECEIVE", Run("@ONRECEIVE \"ALARM\""));
  EXPECT_EQ(0, Receive("ALARM again"));
  EXPECT_EQ("error: Unknown script command following ONRECEIVE", Run("@ONRECEIVE \"X\" FOO"));
  EXPECT_EQ("error: Incorrect script command following ONRECEIVE", Run("@ONRECEIVE \"X\" IFERROR THEN END"));
}

TEST_F(Script, OnErrorRunsOncePerErrorAndNotInsideItself) {
  Lines({"@ONERROR INC {E}", "@SET {E} = 0"});
  Event(9);
  Event(9);
  EXPECT_EQ("Variable F set to 2", Run("@SET {F} = {E}"));
  // An error event without ONERROR only sets the error flag.
  Lines({"@ONERROR", "@IFERROR THEN SET {G} = 1"});
  EXPECT_EQ("Variable H set to 1", Run("@SET {H} = {G}"));
  // The handler's own failure is reported: a form run before any was made.
  Lines({"@ONERROR FORM RUN"});
  H.commands.clear();
  Event(9);
  EXPECT_EQ("error: Cannot run form dialog", LastMessage());
}

TEST_F(Script, NestedFilesHaveTheirOwnVariables) {
  Event(1);
  Lines({"@SET {A} = 5", "@SET {L[2]} = z"});
  Event(5);
  EXPECT_EQ("error: Cannot find variable A", Run("@SET {B} = {A}"));
  EXPECT_EQ("Variable A set to 5", Run("@PARAM {A}"));
  EXPECT_EQ("error: Variable A already exists", Run("@PARAM {A}"));
  EXPECT_EQ("error: Variable Q does not exist in parent file", Run("@PARAM {Q}"));
  EXPECT_EQ("Variable L[2] set to 'z'", Run("@PARAM {L[2]}"));
  EXPECT_EQ("Variable A set to 6", Run("@INC {A}"));
  Event(6);
  EXPECT_EQ("Variable B set to 5", Run("@SET {B} = {A}"));
  EXPECT_EQ("error: File is not an include file", Run("@PARAM {A}"));
  Event(2);
  EXPECT_EQ("error: Cannot find variable A", Run("@SET {B} = {A}"));
}

TEST_F(Script, ClearInANestedFileKeepsTheParentsVariables) {
  Event(1);
  Lines({"@SET {A} = 1"});
  Event(5);
  Lines({"@SET {A} = 2"});
  EXPECT_EQ("All variables cleared", Run("@CLEAR"));
  EXPECT_EQ("Variable W set to 'READY FOR TRANSMISSION'", Run("@SET {W} = {_XMODEMWAIT}"));
  Event(6);
  EXPECT_EQ("Variable B set to 1", Run("@SET {B} = {A}"));
}

// ------------------------------------------------------------ references

TEST_F(Script, SubstitutionInSentLines) {
  Lines({"@SET {A[1]} = one", "@SET {A[2]} = two", "@SET {I} = 1", "@SET {b} = \"x y\""});
  struct Case {
    const char* line;
    int answer;
    const char* sent;
  } cases[] = {
      {"X {A[{I}+1]} Y", 0, "X two Y"},
      {"{A[ 1 ]}{B}", 0, "onex y"},
      {"{A } {1A} { A} {1}", 0, "{A } {1A} { A} {1}"},
      {"{A[x]}", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, Send(c.line)) << c.line;
    EXPECT_EQ(c.sent, sent) << c.line;
  }
  struct Failure {
    const char* line;
    const char* message;
  } failures[] = {
      {"X {NOPE}", "error: Cannot find variable NOPE"},
      {"X {A[3]}", "error: Index out of bound A[3]"},
      {"X {A[-1]}", "error: Illegal array index A[-1]"},
      {"X {A", "error: Missing } sign"},
  };
  for (const Failure& f : failures) {
    H.commands.clear();
    EXPECT_EQ(1, Send(f.line)) << f.line;
    // The line as it was is echoed, then the error.
    ASSERT_EQ(2u, H.commands.size()) << f.line;
    EXPECT_EQ(std::string("14 0 ") + f.line, H.commands[0]);
    EXPECT_EQ(f.message, LastMessage()) << f.line;
  }
  Lines({"@OPTION -VAR"});
  EXPECT_EQ(0, record.variables);
  EXPECT_EQ(0, Send("X {NOPE}"));
  EXPECT_EQ("X {NOPE}", sent);
}

TEST_F(Script, LineVariables) {
  for (const char* line : {"l0", "l1", "l2", "l3"}) Receive(line);
  EXPECT_EQ(0, Send("{_LINE2} {_NEXTLINE}"));
  EXPECT_EQ("l2 l3", sent);
  H.commands.clear();
  EXPECT_EQ(1, Send("{_LINE99}"));
  EXPECT_EQ("error: Cannot find variable _LINE99", LastMessage());
}

TEST_F(Script, ValueExpressions) {
  Lines({"@SET {N} = 4", "@SET {T} = \"txt\"", "@SET {L[1]} = 9"});
  struct Case {
    const char* value;
    const char* message;
  } cases[] = {
      {"2 + 3 * 4", "Variable V set to 20"},
      {"\"A\" + 1", "Variable V set to 'A1'"},
      {"1 + \"A\"", "Variable V set to '1A'"},
      {"007", "Variable V set to 007"},
      {"007 + 0", "Variable V set to 7"},
      {"1 + 2", "Variable V set to 3"},
      {"1 + 2 ! note", "error: Incorrect operator '!'"},
      {"5 ! note", "Variable V set to 5"},
      {"{N} * {N} - 1", "Variable V set to 15"},
      {"{n} & 6 | 1", "Variable V set to 5"},
      {"-8 / 3", "Variable V set to -2"},
      {"{T} + {N}", "Variable V set to 'txt4'"},
      {"{L[1]} + 1", "Variable V set to 10"},
      {"\"\\065\\066\"", "Variable V set to 'AB'"},
      {"hello world", "Variable V set to 'hello world'"},
      {"\"x", "error: Missing quotes ()"},
      {"{}", "error: No variable name specified between curly brackets"},
      {"{A B}", "error: Invalid variable name specified"},
      {"{NOPE} + 1", "error: Cannot find variable NOPE"},
      {"{L[4]}", "error: Index out of bound L[4]"},
      {"1 + 2 + \"A\"", "error: Numeric value expected (A)"},
      {"\"A\" - 1", "error: Incorrect operator '-', '+' expected"},
      {"0x1F", "error: Incorrect operator 'x'"},
      {"1 / 0", "error: Division by zero"},
            // No parentheses: the rest is one text term.
      {"{N} / ({N} - 4)", "error: Numeric value expected ((4 - 4))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, Run(std::string("@SET {V} = ") + c.value)) << c.value;
  EXPECT_EQ("error: Division by zero", Run("@SET {V} = {N} / 0"));
}

TEST_F(Script, OverlongValuesAndLinesFailWithAMessage) {
  std::string half(1200, 'h');
  EXPECT_EQ("Variable H set to '" + half + "'", Run("@SET {H} = \"" + half + "\""));
  EXPECT_EQ("error: Value longer than 1999 characters", Run("@SET {V} = {H} + {H}"));
  EXPECT_EQ("error: Value longer than 1999 characters", Run("@SET {V} = \"" + half + "\" + {H}"));
  H.commands.clear();
  EXPECT_EQ(1, Send("{H}{H}"));
  EXPECT_EQ("error: Line longer than 1999 characters after substitution", LastMessage());
  // A 1999-character line passes the substitution whole.
  std::string room(1999 - 1200, 'r');
  EXPECT_EQ(0, Send(("{H}" + room).c_str()));
  EXPECT_EQ(half + room, sent);
}

// ------------------------------------------------------------ control flow

TEST_F(Script, GosubAndReturnJumpThroughTheReturnLabel) {
  Lines({"@LABEL SUB"});
  H.commands.clear();
  Lines({"@GOSUB SUB"});
  std::vector<std::string> want = {"3 1 %RET%1", "4 0 SUB"};
  EXPECT_EQ(want, H.commands);
  H.commands.clear();
  Lines({"@RETURN"});
  want = {"4 0 %RET%1"};
  EXPECT_EQ(want, H.commands);
  EXPECT_EQ("error: No subroutine to return from", Run("@RETURN"));
}

TEST_F(Script, LabelsAndJumps) {
  Lines({"@SET {L} = NEXT", "@LABEL NEXT"});
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"@GOTO {L}", "Jumped to label 'NEXT'"},
      {"@GOTO {M}", "error: Cannot find variable {M}"},
      {"@GOTO {L", "error: Closing curly bracket expected ({L)"},
      {"@GOTO NOWHERE", "error: Cannot find label 'NOWHERE'"},
      {"@GOTO", "error: Missing destination to jump to"},
      {"@LABEL A-B", "error: Invalid label"},
      {"@LABEL NEXT", "error: Label 'NEXT' already exists"},
      {"@LABEL", "error: Missing label"},
      {"@LABEL FRESH ! note", "Label 'FRESH' registered"},
      {"@ENDLOOP", "error: Unexpected command, no loop is active"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("error: Invalid label", Run("@LABEL " + std::string(256, 'L')));
  EXPECT_EQ("Label '" + std::string(255, 'L') + "' registered", Run("@LABEL " + std::string(255, 'L')));
}

TEST_F(Script, LabelQuestionsOfTheHost) {
  char found[300] = "";
  EXPECT_EQ(2, Call4("PLScriptLabel", W(&record), W("  @label Next ! x"), W("NEXT"), W(found)));
  EXPECT_STREQ("Next", found);
  EXPECT_EQ(1, Call4("PLScriptLabel", W(&record), W("@LABEL OTHER"), W("NEXT"), W(found)));
  EXPECT_EQ(0, Call4("PLScriptLabel", W(&record), W("@SET {A} = 1"), W("NEXT"), W(found)));
  EXPECT_EQ(0, Call4("PLScriptLabel", W(&record), W("@ENDLOOP"), W("%ENDLOOP%1"), W(found)));
  std::string tooLong = "@LABEL " + std::string(256, 'x');
  EXPECT_EQ(0, Call4("PLScriptLabel", W(&record), W(tooLong.c_str()), W("x"), W(found)));
}

TEST_F(Script, Conditions) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"@IFERROR THEN IF {A} = 1 THEN EXIT", "error: Incorrect script command following 'THEN'"},
      {"@IFERROR THE X", "error: 'THEN' expected"},
      {"@IFERROR THEN", "error: Expression expected after 'THEN'"},
      {"@IFERROR THEN FOO", "error: Unknown script command following 'THEN'"},
      {"@IFDEF {X} THEN SET {R} = yes", "Variable R set to 'yes'"},
      {"@IFNDEF {X} THEN SET {R} = no", ""},
      {"@IFNDEF {Y} then @SET {R} = none", "Variable R set to 'none'"},
      {"@IFDEF X THEN SET {R} = 1", "error: Format error"},
  };
  Lines({"@SET {X} = 1"});
  for (const Case& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  // IFERROR holds only after an error event, until a command is sent.
  EXPECT_EQ("", Run("@IFERROR THEN SET {E} = 1"));
  Event(9);
  EXPECT_EQ("Variable E set to 1", Run("@IFERROR then SET {E} = 1"));
  Send("ZZZZ;");
  EXPECT_EQ("", Run("@IFERROR THEN SET {E} = 2"));
}

TEST_F(Script, ForEachVisitsEveryElementInOrder) {
  Lines({"@SET {V[0]} = a", "@SET {V[1]} = b", "@SET {V[2]} = c", "@VERBOSE"});
  H.commands.clear();
  Lines({"@FOREACH {V} SET {LAST} = {_CURRIDX} + {_CURRLINE}"});
  std::vector<std::string> want = {"Variable LAST set to '0a'", "Variable LAST set to '1b'",
                                   "Variable LAST set to '2c'"};
  EXPECT_EQ(want, Messages());
  // Afterwards the loop's variables are gone.
  EXPECT_EQ("Variable X set to ''", Run("@SET {X} = {_CURRLINE}"));
  EXPECT_EQ("error: User variable expected after 'FOREACH'", Run("@FOREACH {_LINE1} SET {A} = 1"));
}

TEST_F(Script, WaitsOptionsAndStops) {
  struct Case {
    const char* line;
    const char* command;  // the script command sent to the host, "" none
    const char* message;
  } cases[] = {
      {"@WAITFOR READY ! x", "24 0 READY", "Waiting for specified text"},
      {"@WAITPROMPT onx", "54 1", "Waitprompt mode is ON"},
      {"@WAITPROMPT off", "54 0", "Waitprompt mode is OFF"},
      {"@WAITPROMPT maybe", "", "error: Invalid option: MAYBE"},
      {"@WAITPROMPT", "", "error: Missing option"},
      {"@RESTOREPROMPT ! note", "", "error: Format error"},
      {"@RESTOREPROMPT", "56 0", "Default prompts restored"},
      {"@OPTION +var ! on", "39 1", ""},
      {"@OPTION VAR", "", "error: Format error"},
      {"@TRACE", "38 1", ""},
      {"@UNTRACE", "38 0", ""},
      {"@END", "20 0", "Transmission halted"},
      {"@EXIT", "16 0", ""},
      {"@PAUSE", "21 0 Paused (by script command)", ""},
      {"@PRESERVE", "", "All variables will be preserved"},
      {"@SETERROR bad {X}", "15 15 bad 1", ""},
  };
  Lines({"@SET {X} = 1"});
  for (const Case& c : cases) {
    std::string message = Run(c.line);
    EXPECT_EQ(c.message, message) << c.line;
    std::vector<std::string> others;
    for (const std::string& s : H.commands)
      if (s.compare(0, 3, "14 ") && s.compare(0, 5, "15 0 ") && s.compare(0, 5, "15 1 ")) others.push_back(s);
    if (*c.command) {
      ASSERT_EQ(1u, others.size()) << c.line;
      EXPECT_EQ(c.command, others[0]) << c.line;
    } else {
      EXPECT_TRUE(others.empty()) << c.line;
    }
  }
}

TEST_F(Script, QuietOnErrorReportsOnlyErrors) {
  Send("@QUIET");
  H.commands.clear();
  Send("@ONERROR SET {X} = 1");
  EXPECT_TRUE(H.commands.empty());
  Send("@ONERROR FOO");
  EXPECT_EQ("error: Unknown script command following ONERROR", LastMessage());
}

// ----------------------------------------------------- variable commands

TEST_F(Script, VariableCommands) {
  struct Case {
    const char* line;
    std::string message;
  } cases[] = {
      {"@SET {A} = 5", "Variable A set to 5"},
      {"@SET {S} = \"x\"", "Variable S set to 'x'"},
            // The quotes follow the scalar's type.
      {"@SET {R[3]} = 1", "Variable R[3] set to '1'"},
      {"@SET {A} 5", "error: Missing equal sign"},
      {"@SET A = 5", "error: Format error"},
      {"@SET {A} = 7", "Variable A set to 7"},
      {"@INC {A}", "Variable A set to 8"},
      {"@INC {A} 4", "Variable A set to 12"},
      {"@SET {B} = 2", "Variable B set to 2"},
      {"@DEC {A} {B}", "Variable A set to 10"},
      {"@INC {S}", "error: Variable must be numeric value (S)"},
      {"@INC {R[3]}", "Variable R[3] set to 2"},
      {"@INC {R[2]}", "error: Variable must be numeric value (R[2])"},
      {"@SET {F} = \"2.5\"", "Variable F set to '2.5'"},
      {"@ROUND {F}", "Variable F set to '3'"},
      {"@SET {F} = \"-2.5\"", "Variable F set to '-2.5'"},
      {"@ROUND {F}", "Variable F set to '-3'"},
      {"@ROUND {A}", "Variable A set to '10'"},
      {"@ABS {F}", "Variable F set to '3'"},
      {"@SET {F} = \"-2.5\"", "Variable F set to '-2.5'"},
      {"@ABS {F}", "Variable F set to '2.50'"},
      {"@ROUND {NOPE}", "error: Cannot find variable NOPE"},
      {"@HEX {H} 255", "Variable H set to 'FF'"},
      {"@HEX {H} -1", "error: Parameter 2 is not numeric: -1"},
      {"@HEX {H[2]} {A}", "Variable H[2] set to 'A'"},
      {"@DECIMAL {D} \"0x1F\"", "Variable D set to '31'"},
      {"@DECIMAL {D} \"h'ff\"", "Variable D set to '255'"},
      {"@DECIMAL {D} \"1G\"", "error: Invalid hex character encountered in 1G"},
      {"@DECIMAL {D} 0x1F", "error: Incorrect operator 'x'"},
      {"@DECIMAL {D} \"FFFFFFFFF\"", "Variable D set to '-2147483648'"},
      {"@SIZE {R} {N}", "Variable 'N' set to size of variable 'R' (4)"},
      {"@SIZE R {N}", "error: Variable expected"},
      {"@SIZE {NOPE} {N}", "error: Cannot find variable NOPE"},
      {"@UNSET {A}", "Variable A was removed"},
      {"@UNSET {A}", "Variable A was removed"},
      {"@GETDATE {D} DD.MM.YY.DD", "error: Format error"},
      {"@GETDATE {D} DQ", "error: Format error"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("error: Cannot find variable A", Run("@SET {X} = {A}"));
  SYSTEMTIME now;
  std::vector<std::string> dated = RunOnOneDay({"@GETDATE {D} YYYY-MM-DD", "@GETDATE {D} D.M.YY"}, &now);
  char iso[16], shortDate[16];
  snprintf(iso, sizeof iso, "%4d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  snprintf(shortDate, sizeof shortDate, "%d.%d.%02d", now.wDay, now.wMonth, now.wYear % 100);
  EXPECT_EQ(std::string("Variable D set to '") + iso + "'", dated[0]);
  EXPECT_EQ(std::string("Variable D set to '") + shortDate + "'", dated[1]);
}

TEST_F(Script, GetDay) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Lists of one to seven words: the one of today's weekday, if it has one.
  std::vector<std::string> lines = {"@GETDAY {D}", "@GETDAY {D} Sun Mon Tue Wed Thu Fri Sat"};
  for (int words = 1; words <= 7; ++words) {
    std::string line = "@GETDAY {D}";
    for (int i = 0; i < words; ++i) line += std::string(" w") + std::to_string(i);
    lines.push_back(line + " ! the rest");
  }
  SYSTEMTIME now;
  std::vector<std::string> got = RunOnOneDay(lines, &now);
  int day = now.wDayOfWeek;
  EXPECT_EQ("Variable D set to " + std::to_string(day), got[0]);
  EXPECT_EQ(std::string("Variable D set to '") + names[day] + "'", got[1]);
  for (int words = 1; words <= 7; ++words)
    EXPECT_EQ(day < words ? "Variable D set to 'w" + std::to_string(day) + "'" : std::string("error: Format error"),
              got[1 + words])
        << words << " words";
}

// The form as the terminal sees it: the records, then the values the
// operator leaves in the items landing in the variables.
TEST_F(Script, FormRecordsAndValues) {
  Lines({"@VERBOSE", "@SET {N} = 7", "@SET {NAME} = before", "@SET {L[2]} = old", "@SET {S} = \"Hi there\"", "@QUIET"});
  H.commands.clear();
  Lines({"@form create Daily {N}", "@FORM TEXT \"Count:\" 1 2 10 3", "@FORM TEXT {S} 1 6 10 3",
         "@FORM EDITNUMBER {N} 10 10 50", "@FORM EDITNUMBER {M} 10 14 50 -5 5 2", "@FORM EDITTEXT {L[2]} 1 18 30",
         "@FORM EDITTEXT {NAME} 1 22 30", "@FORM GETCHANNEL {CH} 1 26 30"});
  ASSERT_EQ(std::vector<std::string>({"70 0 Daily 7", "74 0 Count:", "74 0 Hi there", "73 0", "73 0", "72 0",
                                      "72 0", "75 0"}),
            H.commands);
  ASSERT_EQ(7u, H.controls.size());
  auto words = [](std::vector<DWORD> w) {
    w[4] = 0;
    return w;
  };
  EXPECT_EQ(std::vector<DWORD>({1, 2, 10, 3, 0, 0, 0, 0}), words(H.controls[0]));
  EXPECT_EQ(std::vector<DWORD>({10, 10, 50, 0, 0, 0x80000000u, 0x7FFFFFFF, 1}), words(H.controls[2]));
  EXPECT_EQ(std::vector<DWORD>({10, 14, 50, 0, 0, (DWORD)-5, 5, 2}), words(H.controls[3]));
  EXPECT_EQ(std::vector<DWORD>({1, 18, 30, 0, 0, 0, 0, 1999}), words(H.controls[4]));
  EXPECT_EQ(std::vector<DWORD>({1, 26, 30, 0, 0, 0, 0, 1999}), words(H.controls[6]));
  long* n = (long*)(DWORD_PTR)H.controls[2][4];
  char* element = (char*)(DWORD_PTR)H.controls[4][4];
  char* name = (char*)(DWORD_PTR)H.controls[5][4];
  long* channel = (long*)(DWORD_PTR)H.controls[6][4];
  EXPECT_EQ(7, *n) << "the number field offers the variable's value";
  EXPECT_STREQ("old", element);
  EXPECT_STREQ("before", name);
  H.onRun = [&] {
    *n = 12;
    strcpy(element, "first");
    // The terminal stores up to 1999 characters.
    memset(name, 'x', 1999);
    name[1999] = 0;
    *channel = 3;
  };
  Lines({"@FORM RUN"});
  EXPECT_EQ("Variable N set to 12", Run("@SET {N} = {N}"));
  EXPECT_EQ("Variable L[2] set to 'first'", Run("@SET {L[2]} = {L[2]}"));
  EXPECT_EQ("Variable CH set to 3", Run("@SET {CH} = {CH}"));
  EXPECT_EQ("Variable X set to 1999", Run("@LENGTH {NAME} {X}"));
  EXPECT_EQ("Variable M set to 0", Run("@SET {M} = {M}"));
  // The items went with RUN: a second RUN copies nothing back.
  H.onRun = nullptr;
  Lines({"@SET {N} = 1", "@FORM RUN"});
  EXPECT_EQ("Variable N set to 1", Run("@SET {N} = {N}"));
}

TEST_F(Script, FormErrors) {
  struct Case {
    const char* line;
    int formAnswer;
    const char* message;
    const char* command;  // the last script command before the message
  } cases[] = {
      {"@FORM CREATEX Title", 1, "error: Incorrect @FORM sub command", nullptr},
      {"@FORM", 1, "error: Incorrect @FORM sub command", nullptr},
      {"@FORM CREATE \"\"", 1, "", "70 0 Transmitting"},
      {"@FORM CREATE", 1, "", "70 0 Transmitting"},
      {"@FORM RUN", 0, "error: Cannot run form dialog", "71 0"},
      {"@FORM TEXT \"open 1 2 3 4", 1, "error: Missing text", nullptr},
      {"@FORM TEXT 1 2 3 4", 1, "error: Missing text", nullptr},
      {"@FORM TEXT {NOSUCH} 1 2 3 4", 1, "error: Cannot find variable NOSUCH", nullptr},
      {"@FORM TEXT \"a\" 1 2 3", 1, "error: Missing number", nullptr},
      {"@FORM TEXT \"a\" 1 2 3 4", 0,
       "error: FORM dialogue out of memory, to much data/controls (TEXT, EDITTEXT, EDITNUMBER)", "74 0 a"},
      {"@FORM EDITTEXT 1 2 3", 1, "error: Missing variable", nullptr},
      {"@FORM EDITTEXT {A} 1 x 3", 1, "error: Incorrect number 'x'", nullptr},
      {"@FORM EDITNUMBER {A} 1 2 3 4 5 z", 1, "error: Incorrect number 'z'", nullptr},
      {"@FORM GETCHANNEL {A} 1 2 3", 0,
       "error: FORM dialogue out of memory, to much data/controls (TEXT, EDITTEXT, EDITNUMBER)", "75 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    H.formAnswer = c.formAnswer;
    H.commands.clear();
    ASSERT_EQ(2, Send(c.line));
    std::vector<std::string> messages = Messages();
    EXPECT_EQ(c.message, messages.empty() ? "" : messages.back());
    std::string last;
    for (const std::string& command : H.commands)
      if (command.compare(0, 3, "15 ")) last = command;
    EXPECT_EQ(c.command ? c.command : "", last);
  }
  // The end of the file that made the form takes its items: a later RUN
  // does not let the terminal run that form into their freed buffers.
  H.formAnswer = 1;
  for (int end : {2, 6}) {
    SCOPED_TRACE(end);
    Event(end == 2 ? 1 : 5);
    Lines({"@FORM CREATE x", "@FORM EDITTEXT {A} 1 2 3"});
    Event(end);
    H.commands.clear();
    Lines({"@FORM RUN"});
    EXPECT_EQ(std::vector<std::string>({"15 1 Cannot run form dialog"}), H.commands);
  }
  // FORM does not run in restricted lines.
  record.kind = 3;
  EXPECT_EQ(0, Send("@FORM CREATE x"));
}

TEST_F(Script, AskTakesTheHostsAnswer) {
  H.askResult = 1;
  H.answer = "42";
  EXPECT_EQ("Variable A set to 42", Run("@ASK {A}"));
  EXPECT_EQ("28 2000 Give value for variable {A}", H.commands[1]);
  H.askResult = 0;
  EXPECT_EQ("", Run("@ASK {A} \"Give it\""));
  EXPECT_EQ("Variable B set to 42", Run("@SET {B} = {A}"));
}

}  // namespace

// ------------------------------------- calculator, strings, lists, files

namespace {

// The script fixture with a folder of its own for files and a reader of
// whole lists.
class ScriptLists : public Script {
 protected:
  void SetUp() override {
    Script::SetUp();
    folder = NewTestFolder("qvslists");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string path = folder + "\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveDirectoryA(path.c_str());
        else
          DeleteFileA(path.c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
    Script::TearDown();
  }
  // The elements of a variable joined with "|", read back through SIZE
  // and SET; "?" when it cannot be read.
  std::string ListOf(const std::string& name) {
    std::string size = Run("@SIZE {" + name + "} {LISTN}");
    size_t open = size.rfind('(');
    if (open == std::string::npos || size.compare(0, 6, "error:") == 0) return "?";
    int count = atoi(size.c_str() + open + 1);
    std::string out;
    for (int i = 0; i < count; ++i) {
      std::string set = Run("@SET {LISTV} = {" + name + "[" + std::to_string(i) + "]}");
      size_t at = set.find(" set to ");
      if (at == std::string::npos) return "?";
      std::string text = set.substr(at + 8);
      if (text.size() >= 2 && text[0] == '\'') text = text.substr(1, text.size() - 2);
      out += (i ? "|" : "") + text;
    }
    return out;
  }
  std::string Path(const char* name) { return folder + "\\" + name; }
  void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  std::string ReadFile(const std::string& path) { return ReadFileBytes(path); }
  void Elements(const std::string& name, std::initializer_list<const char*> texts) {
    int i = 0;
    for (const char* t : texts) {
      std::string line = "@SET {" + name + "[" + std::to_string(i++) + "]} = \"" + t + "\"";
      Lines({line.c_str()});
    }
  }

  // The lists of the MERGE cases, afresh.
  void SetUpLists() {
    Lines({"@UNSET {B}", "@UNSET {C}", "@UNSET {D}"});
    Elements("B", {"a", "b", "a", "", "c"});
    Elements("C", {"b", "x", "b"});
  }

  std::string folder;
};

struct LineCase {
  std::string line;
  std::string message;
};

TEST_F(ScriptLists, Calculator) {
  Lines({"@SET {A} = \"1.5\""});
  LineCase cases[] = {
      {"@CALC {X} = 1 + 2 * 3", "Calculated result: 7"},
      {"@CALC {X} = (1 + 2) * 3", "Calculated result: 9"},
      {"@CALC {X} = 7 / 2", "Calculated result: 3.50"},
      {"@CALC {X} = 0 - 4", "Calculated result: -4.00"},
      {"@CALC {X} = -2 * 3", "Calculated result: -6.00"},
      {"@CALC {X} = 2 * -3", "Calculated result: -6.00"},
      {"@CALC {X} = - 2", "error: Expecting number or ("},
      // After ")" the text -2 is a negative number that ends the expression.
      {"@CALC {X} = (5)-2", "Calculated result: 5"},
      {"@CALC {X} = (5) - (2)", "error: Expecting number or ("},
      {"@CALC {X} = mod(-7, 2)", "Calculated result: -1.00"},
      {"@CALC {X} = div(7.9, 2)", "Calculated result: 3"},
      {"@CALC {X} = div(1, 0.5)", "error: Cannot divide by zero"},
      {"@CALC {X} = MAX(1, 2", "Calculated result: 2"},
      {"@CALC {X} = Min(4, 3)", "Calculated result: 3"},
      {"@CALC {X} = pow(2, 10) + 1", "Calculated result: 1025"},
      // After ")" a "-" is a sign: a blank after it is refused.
      {"@CALC {X} = pow(2, 10) - 1", "error: Expecting number or ("},
      {"@CALC {X} = exp(0)", "Calculated result: 1"},
      {"@CALC {X} = 2**3", "Calculated result: 2"},
      {"@CALC {X} = x + 1", "error: Expecting number or ("},
      {"@CALC {X} = 2 3 #", "Calculated result: 2"},
      {"@CALC {X} = 2 # 3", "error: Illegal character #"},
      {"@CALC {X} = {A} * 2", "Calculated result: 3"},
      {"@CALC {X} = {nope} + 1", "error: Cannot find variable NOPE"},
      {"@CALC {X} = pow 2", "error: Missing '('"},
      {"@CALC {X} = (1 + 2", "error: Missing ')'"},
      {"@CALC {X} = 1.5.7 * 2", "Calculated result: 3"},
      {"@CALC {X} 1", "error: Missing equal sign"},
      {"@CALC X = 1", "error: Format error: "},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  // A failure leaves the variable as it was.
  EXPECT_EQ("Calculated result: 7", Run("@CALC {Y} = 7"));
  EXPECT_EQ("error: Cannot divide by zero", Run("@CALC {Y} = 1 / 0"));
  EXPECT_EQ("Variable V set to 7", Run("@SET {V} = {Y}"));
}

TEST_F(ScriptLists, StringCommands) {
  Lines({"@SET {S} = xxabc", "@SET {T} = xyz", "@SET {U} = ABCDEF", "@SET {W} = \"  a b  \"", "@SET {R} = aba",
         "@SET {I} = abc", "@SET {J} = abc", "@SET {P2} = 2"});
  LineCase cases[] = {
      {"@ITEM {D} \"a,,b\" \",\" 1", "Variable D set to 'b'"},
      {"@ITEM {D} \"a,,b\" \",\" 2", "Variable D set to ''"},
      {"@RITEM {D} \"a,b,c\" \",\" 0", "Variable D set to 'c'"},
      {"@ITEM {D[2]} {W} \" \" {P2}", "Variable D[2] set to ''"},
      {"@ITEM {D[2]} {W} \" \" 1", "Variable D[2] set to 'b'"},
      {"@ITEM {D} \"a\tb\" \"\\t\" 1", "Variable D set to 'b'"},
      {"@ITEM {D} x \",\" 1", "error: Invalid source string"},
      {"@ITEM {D} \"\" \",\" 1", "error: Invalid source string"},
      {"@ITEM {D} \"a\" \"\" 1", "error: Invalid delimiters string"},
      {"@ITEM {D} \"a\" \",\" x", "error: Index count expected"},
      {"@ITEM {D} {NOPE} \",\" 1", "error: Cannot find variable NOPE"},
      {"@AFTER {D} \"key=value\" \"=\"", "Variable D set to 'value'"},
      {"@BEFORE {D} \"key=value\" \"=\"", "Variable D set to 'key'"},
      {"@AFTER {D} \"key=value\" \":\"", "Variable D set to ''"},
      {"@BEFORE {D} \"key=value\" \":\"", "Variable D set to 'key=value'"},
      {"@SCAN {S} abc {P}", "Variable P set to 3"},
      {"@SCAN {T} \"abc\" {P}", "Variable P set to 0"},
      {"@SCAN {S} abc P", "error: Variable expected"},
      {"@COPY {U} {D} 2 3", "Variable D set to BCD"},
      {"@COPY {U} {D} 9 3", "Variable D set to "},
      {"@COPY {U} {D} 0 3", "error: Begin position not between 1 and 2000"},
      {"@COPY {U} {D} 1 2001", "error: Length not between 1 and 2000"},
      {"@COPY {U} {D} 1 2 3", "error: Extra characters on line"},
      {"@COPY {U} {D} x 2", "error: Begin position expected"},
      {"@LENGTH {U} {N}", "Variable N set to 6"},
      {"@LENGTH \"a b\" {N}", "Variable N set to 3"},
      {"@LENGTH some text  {N}", "Variable N set to 9"},
      {"@LENGTH {U} N", "error: Variable expected"},
      {"@TRIM {W}", "Variable W set to 'a b'"},
      {"@UPCASE {W}", "Variable W set to 'A B'"},
      {"@LOWCASE {W}", "Variable W set to 'a b'"},
      {"@TRIMCHAR {W} \" \"", "Variable W set to 'ab'"},
      {"@TRIMCHAR {W} \"\"", "error: Invalid character string"},
      {"@TRIM {NOPE}", "error: Cannot find variable NOPE"},
      // The search goes on after the inserted text: no endless growth.
      {"@REPLACE {R} \"a\" \"aa\"", "Variable set to 'aabaa'"},
      {"@REPLACE {NOPE} \"a\" \"b\"", "error: Cannot find 'source' variable NOPE"},
      {"@REPLACE {R} \"\" \"b\"", "error: Invalid 'from' string"},
      {"@REPLACE {R} \"a\" {NOPE}", "error: Cannot find 'to' variable NOPE"},
      {"@REPLACE {R} \"a\" x", "error: Invalid 'to' string"},
      {"@INSERT {I} 1 \"x\"", "Variable set to 'xabc'"},
      {"@INSERT {J} 99 \"x\"", "Variable set to 'abcx'"},
      {"@INSERT {J} {P2} \"-\"", "Variable set to 'a-bcx'"},
      {"@INSERT {J} 0 \"x\"", "error: Invalid position value"},
      {"@INSERT {J} \"1\" \"x\"", "error: Invalid position value"},
      {"@INSERT {J} {W} \"x\"", "error: Invalid position value"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
}

TEST_F(ScriptLists, FormatAndPaste) {
  Elements("A", {"1", "2"});
  Elements("B", {"x", "y"});
  LineCase cases[] = {
      {"@FORMAT {D} \"%05d|%-3s|%X\" 42 \"ab\" 255", "Variable D set to '00042|ab |FF'"},
      {"@FORMAT {D} \"%q\" 1", "error: Invalid format string"},
      {"@FORMAT {D} \"%5\" 1", "error: Invalid format string"},
      {"@FORMAT {D} \"%5-3d\" 1", "error: Invalid format string"},
      {"@FORMAT {D} \"%d%%|%x\" {A[1]} 26", "Variable D set to '2%|1a'"},
      {"@FORMAT {D} \"%.1s\\t%s\" {B} {B[1]}", "Variable D set to 'x\ty'"},
      {"@FORMAT {D} \"%d %d\" 5", "error: Value or variable expected"},
      {"@FORMAT {D} \"%d\" x", "error: Numeric value expected"},
      {"@FORMAT {D} \"%s\" 5", "error: Invalid variable"},
      {"@FORMAT {D} {NOPE} 5", "error: Cannot find variable NOPE"},
      {"@FORMAT {D} x 5", "error: Invalid format string"},
      {"@PASTE {D} {A} {B} SEP \"-\"", "Variable D was updated with 2 lines"},
      {"@PASTE {D[1]} {A}", "error: Index not allowed for destination variable"},
      {"@PASTE {D} {NOPE}", "error: Unable to find variable 'NOPE'"},
      {"@PASTE {D} {A} SEP \"\"", "error: Invalid separator string"},
      {"@PASTE {D} {A} SEP {NOPE}", "error: Cannot find variable NOPE"},
      {"@PASTE {D}", "error: Format error : Source variable missing"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("error: Format error : Source variable missing", Run("@PASTE {D} A"));
  Run("@PASTE {D} {A} {B} SEP \"-\"");
  EXPECT_EQ("1-x|2-y", ListOf("D"));
  // A source with the destination's name reads what it held before.
  EXPECT_EQ("Variable A was updated with 2 lines", Run("@PASTE {A} {A} {B} {A}"));
  EXPECT_EQ("1 x 1|2 y 2", ListOf("A"));
  // Widths and precisions are bounded: a piece holds at most 2047 characters.
  EXPECT_EQ(0u, Run("@FORMAT {D} \"<%999999999d>\" 7").find("Variable D set to '<"));
  EXPECT_EQ("Variable N set to 2049", Run("@LENGTH {D} {N}"));
}

TEST_F(ScriptLists, PatternCommands) {
  Elements("L", {"ERR 1", "ok", "ERR 2"});
  Elements("G", {"old0", "old1", "old2", "old3"});
  Elements("IDX", {"9", "9", "9", "9"});
  Lines({"@SET {C} = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\""});
  LineCase cases[] = {
      {"@FIND {IDX} {L} \"ERR.*\"", "2 items have been stored in variable IDX"},
      {"@FIND {K} {L} \"ERR.*\" 1", "1 items have been stored in variable K"},
      {"@FIND {K[3]} {L[1]} \"o.\"", "Variable K[3] set to 1"},
      {"@FIND {K} {L} \"(\"", "error: Invalid regular expression: ("},
      {"@FIND {K} {L} \"E\" x", "error: Start position expected"},
      {"@FIND {K} {NOPE} \"E\"", "error: Cannot find variable NOPE"},
      {"@FIND {K} {L} \"\"", "error: Invalid delimiters string"},
      {"@COUNT {N} {L} \".*\"", "Variable N set to 3"},
      {"@COUNT {N} {L} \"E\"", "Variable N set to 0"},
      {"@COUNT {N[2]} {L[1]} \"ok\"", "Variable N[2] set to 1"},
      {"@GREP {G} {L} \"ERR.*\"", "2 items have been stored in variable G"},
      {"@GREP {H2[1]} {L[1]} \"\\\\w+\"", "Variable H2[1] set to 'ok'"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("0|2|9|9", ListOf("IDX"));
  EXPECT_EQ("ERR 1|ERR 2", ListOf("G"));
  // GREP of a list into itself keeps the matching lines.
  Elements("SELF", {"a1", "b", "a2"});
  EXPECT_EQ("2 items have been stored in variable SELF", Run("@GREP {SELF} {SELF} \"a.\""));
  EXPECT_EQ("a1|a2", ListOf("SELF"));
  // A refused pattern has emptied the GREP destination already.
  EXPECT_EQ("error: Invalid regular expression: [", Run("@GREP {G} {L} \"[\""));
  EXPECT_EQ("", ListOf("G"));
  // A pattern the library gives up on is an error, not an exception.
  std::string complex = Run("@COUNT {N} {C} \"(a|aa)*(a|aa)*(a|aa)*(a|aa)*(a|aa)*b\"");
  EXPECT_EQ(0u, complex.find("error: Invalid regular expression: ")) << complex;
}

TEST_F(ScriptLists, MergeOperators) {
  struct Case {
    const char* line;
    const char* result;
  } cases[] = {
      {"@MERGE {D} = {B} + {C}", "a|b|a||c|b|x|b"},
      {"@MERGE {D} = {B} - {C}", "a|a||c"},
      {"@MERGE {D} = {B} | {C}", "a|c"},
      {"@MERGE {D} = {B} * {C}", "a|b|c|x"},
      {"@MERGE {D} = {B} / {C}", "b|b"},
      {"@MERGE {D} = {B} + {C[1]}", "a|b|a||c|x"},
      {"@MERGE {D} = {B} - {B[0]}", "b||c"},
      {"@MERGE {D} = {B} * {C[2]}", "a|b|c|x"},
      {"@MERGE {D} = \"q\" + {C} - \"b\"", "q|x"},
      {"@MERGE {D} = {C} ! a comment", "b|x|b"},
  };
  for (const Case& c : cases) {
    SetUpLists();
    EXPECT_EQ("Merged data into variable 'D'", Run(c.line)) << c.line;
    EXPECT_EQ(c.result, ListOf("D")) << c.line;
  }
  SetUpLists();
  EXPECT_EQ("Merged data into variable 'B'", Run("@MERGE {B} = {B} + \"x\""));
  EXPECT_EQ("a|b|a||c|x", ListOf("B"));
  EXPECT_EQ("Merged data into variable 'B'", Run("@MERGE {B} = \"x\""));
  EXPECT_EQ("x", ListOf("B"));
  LineCase errors[] = {
      {"@MERGE {D} = {B} ? {C}", "error: Unexpected operator '?'"},
      {"@MERGE {D} = {NOPE}", "error: Unable to find variable 'NOPE'"},
      {"@MERGE {D} = \"\"", "error: Invalid source string"},
      {"@MERGE {D} = x", "error: Invalid source string"},
      {"@MERGE {D} {B}", "error: Missing equal sign"},
      {"@MERGE D = {B}", "error: Format error: "},
  };
  for (const LineCase& c : errors) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  // What was merged before the error stays.
  Run("@MERGE {D} = {C} + {NOPE}");
  EXPECT_EQ("b|x|b", ListOf("D"));
}

TEST_F(ScriptLists, RebuildConcatAndCut) {
  Elements("S", {"b", "B", "a"});
  Elements("U", {"a", "b", "a", "", "b", ""});
  Elements("E", {"a", "  ", "", "b"});
  Elements("K", {"a  b c d", "x"});
  Elements("K2", {"x;y;;z"});
  Lines({"@SET {RANGE} = \"1,4\""});
  LineCase cases[] = {
      {"@SORT {S}", "Variable S has been sorted"},
      {"@UNIQUE {U}", "Duplicated items in variable U has been removed"},
      {"@COMPACT {E}", "Empty lines in variable E have been removed"},
      {"@SORT {NOPE}", "error: Cannot find variable NOPE"},
      {"@SORT S", "error: Format error"},
      {"@CONCAT {D} {S} \"-\" {S[1]} {S[9]}", "Variable D set to 'a-B'"},
      {"@CONCAT {D[1]} \"12\"", "Variable D[1] set to '12'"},
      {"@CONCAT {D} x", "error: Invalid string format"},
      {"@CONCAT {D} {NOPE}", "error: Cannot find variable NOPE"},
      {"@CUT {C} {K} COL 2,4", "Variable C updated"},
      {"@CUT {P} {K} POS {RANGE}", "Variable P updated"},
      {"@CUT {Q} {K2} COL 3 SEP \";\"", "Variable Q updated"},
      {"@CUT {C[1]} {K} COL 1", "error: Index not allowed for destination variable"},
      {"@CUT {C} K COL 1", "error: Source must be a variable"},
      {"@CUT {C} {K[1]} COL 1", "error: Index not allowed for source variable"},
      {"@CUT {C} {K} ROW 1", "error: Invalid POS or COL syntax"},
      {"@CUT {C} {K} COL 0", "error: Invalid column position"},
      {"@CUT {C} {K} POS 0", "error: Invalid position"},
      {"@CUT {C} {K} POS 3-2", "error: Invalid end position"},
      {"@CUT {C} {K} COL 3-2", "error: Invalid end column position"},
      {"@CUT {C} {K} COL x", "error: Invalid POS or COL range"},
      {"@CUT {C} {K} COL 1 SEP \"\"", "error: Invalid separator string"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("a|B|b", ListOf("S"));
  EXPECT_EQ("a|b|", ListOf("U"));
  EXPECT_EQ("a|b", ListOf("E"));
  EXPECT_EQ("b d|", ListOf("C"));
  EXPECT_EQ("a b|x", ListOf("P"));
  EXPECT_EQ("z", ListOf("Q"));
}

TEST_F(ScriptLists, IfForms) {
  Lines({"@SET {X} = 5", "@SET {T} = BA", "@SET {B} = B"});
  Elements("LIST", {"A", "B"});
  struct Case {
    const char* line;
    const char* ran;  // R afterwards
    const char* error;
  } cases[] = {
      {"@IF {X} = 5 THEN SET {R} = yes", "yes", nullptr},
      {"@IF {X} = 05 THEN SET {R} = yes", "no", nullptr},
      {"@IF {X} < 05 THEN SET {R} = yes", "no", nullptr},
      {"@IF {X} <= 05 THEN SET {R} = yes", "yes", nullptr},
      {"@IF {X} => 5 THEN @SET {R} = yes", "yes", nullptr},
      {"@IF {X} <> 6 then SET {R} = yes", "yes", nullptr},
      {"@IF {X} >= 5 THEN SET {R} = yes", "no", "Incorrect operator"},
      {"@IF {T} MATCHES \"A.*\" THEN SET {R} = yes", "no", nullptr},
      {"@IF {T} MATCHES \".A\" THEN SET {R} = yes", "yes", nullptr},
      {"@IF {T} matches \"(\" THEN SET {R} = yes", "no", "Invalid regular expression: ("},
      {"@IF {B} IN [\"A\", \"B\"] THEN SET {R} = yes", "no", nullptr},
      {"@IF {B} IN [\"A\",\"B\"] THEN SET {R} = yes", "yes", nullptr},
      {"@IF {B} IN {LIST[0]} THEN SET {R} = yes", "yes", nullptr},
      {"@IF {T} IN {LIST[0]} THEN SET {R} = yes", "no", nullptr},
      {"@IF {B} IN {LIST} THEN SET {R} = yes", "no", "Variable LIST must be an indexed variable"},
      {"@IF {B} IN {LIST[0]} x THEN SET {R} = yes", "no", "Matching target must be variable or listed strings"},
      {"@IF {B} IN B THEN SET {R} = yes", "no", "Matching target must be variable or listed strings"},
      {"@IF {X} = 5 SET {R} = yes", "no", "'THEN' expected"},
      {"@IF {X} = 5 THEN", "no", "Expression expected after 'THEN'"},
      {"@IF {X} = 5 THEN !SET {R} = yes", "no", "Expression expected after 'THEN'"},
      {"@IF {X} = 5 THEN FOO", "no", "Unknown script command following 'THEN'"},
      {"@IF {X} = 5 THEN IF {X} = 5 THEN SET {R} = yes", "no", "Incorrect script command following 'THEN'"},
      {"@IF {NOPE} = 5 THEN SET {R} = yes", "no", "Cannot find variable NOPE"},
      {"@IF {T} < 5 THEN SET {R} = yes", "no", "Variable must be numeric (T)"},
      {"@IF {X} < A THEN SET {R} = yes", "no", "Numeric value expected (A)"},
      {"@IF X = 5 THEN SET {R} = yes", "no", "Format error"},
  };
  for (const Case& c : cases) {
    Lines({"@SET {R} = no"});
    std::string last = Run(c.line);
    std::string expected = c.error ? std::string("error: ") + c.error : "";
    if (!c.error && !strcmp(c.ran, "yes")) expected = "Variable R set to 'yes'";
    EXPECT_EQ(expected, last) << c.line;
    EXPECT_EQ(std::string("Variable V set to '") + c.ran + "'", Run("@SET {V} = {R}")) << c.line;
  }
}

TEST_F(ScriptLists, CountedLoops) {
  EXPECT_EQ("Loop started (total = 3)", Run("@LOOP 3"));
  EXPECT_EQ("3 0 %LOOP%1", H.commands[1]);
  EXPECT_EQ("Next loop iteration", Run("@ENDLOOP"));
  EXPECT_EQ("Next loop iteration", Run("@ENDLOOP"));
  EXPECT_EQ("End of loop", Run("@ENDLOOP"));
  EXPECT_EQ("17 0", H.commands[1]);
  EXPECT_EQ("error: Unexpected command, no loop is active", Run("@ENDLOOP"));
  // Counts of 0 or less look for the end of a loop numbered afresh.
  Run("@LOOP 0");
  EXPECT_EQ("4 0 %ENDLOOP%1", H.commands[1]);
  H.labels.insert("%ENDLOOP%2");
  EXPECT_EQ("Skipped over loop", Run("@LOOP -1"));
  EXPECT_EQ("4 0 %ENDLOOP%2", H.commands[1]);
  // The test host keeps labels that the terminal would have deleted.
  H.labels.clear();
  Lines({"@SET {N} = 2", "@SET {T} = two"});
  EXPECT_EQ("Loop started (total = 2)", Run("@LOOP {N}"));
  EXPECT_EQ("error: Variable must be numeric value (T)", Run("@LOOP {T}"));
  EXPECT_EQ("error: Variable must be numeric value  (x)", Run("@LOOP x"));
  EXPECT_EQ("error: Cannot find variable NOPE", Run("@LOOP {NOPE}"));
  // Nine loops nest; a tenth cannot be stacked.
  for (int depth = 2; depth <= 9; ++depth) EXPECT_EQ("Loop started (total = 1)", Run("@LOOP 1")) << depth;
  EXPECT_EQ("error: Failed to set loop label: %LOOP%10", Run("@LOOP 1"));
}

TEST_F(ScriptLists, WhileLoops) {
  Lines({"@SET {X} = 0"});
  EXPECT_EQ("While loop started: %WHILE%1", Run("@WHILE {X} < 2"));
  Lines({"@INC {X}"});
  EXPECT_EQ("Next while iteration", Run("@ENDWHILE"));
  EXPECT_EQ("4 0 %WHILE%1", H.commands[1]);
  Lines({"@INC {X}"});
  EXPECT_EQ("End of while loop", Run("@ENDWHILE"));
  std::vector<std::string> ending = {"14 0 @ENDWHILE", "18 0", "19 0", "15 0 End of while loop"};
  EXPECT_EQ(ending, H.commands);
  EXPECT_EQ("error: Unexpected command, no while loop is active", Run("@ENDWHILE"));
  // False at the start: on to the end label, the body never runs.
  H.labels.insert("%ENDWHILE%1");
  EXPECT_EQ("Skipped over loop", Run("@WHILE {X} < 2"));
  EXPECT_EQ("4 0 %ENDWHILE%1", H.commands[1]);
  EXPECT_EQ("error: Unexpected command, no while loop is active", Run("@ENDWHILE"));
  // A condition that cannot be evaluated is reported and skips the loop.
  Run("@WHILE {NOPE} < 2");
  std::vector<std::string> failed = {"14 0 @WHILE {NOPE} < 2", "15 1 Cannot find variable NOPE", "4 0 %ENDWHILE%1"};
  EXPECT_EQ(failed, H.commands);
  EXPECT_EQ("error: Unexpected command, no while loop is active", Run("@ENDWHILE"));
}

TEST_F(ScriptLists, SendHexAndPrompts) {
  Lines({"@SET {V} = 65", "@SET {V[1]} = BC", "@SET {N} = 13"});
  EXPECT_EQ("SENT: 41 42 43 ", Run("@SENDHEX {V}"));
  EXPECT_EQ("13 3 ABC", H.commands[1]);
  Run("@SENDHEX \"A\\n\" 0x0D {N[0]}");
  std::vector<std::string> items = {"14 0 @SENDHEX \"A\\n\" 0x0D {N[0]}", "13 2 A\n", "15 0 SENT: 41 0A ",
                                    "13 1 \r", "15 0 SENT: 0D ", "13 1 \r", "15 0 SENT: 0D "};
  EXPECT_EQ(items, H.commands);
  EXPECT_EQ("error: Incorrect hex code", Run("@SENDHEX 1x"));
  EXPECT_EQ("error: Cannot find variable NOPE", Run("@SENDHEX {NOPE}"));
  std::string big(300, 'A');
  Lines({("@SET {BIG} = \"" + big + "\"").c_str()});
  std::string shown = "SENT: ";
  for (int i = 0; i < 300; ++i) shown += "41 ";
  EXPECT_EQ(shown.substr(0, 79) + "... [300 bytes]", Run("@SENDHEX {BIG}"));
  EXPECT_EQ("Using new set of prompts", Run("@SETPROMPT \"<\" {V}"));
  EXPECT_EQ(0u, H.commands[1].find("55 ")) << H.commands[1];
  EXPECT_EQ("error: Invalid string format", Run("@SETPROMPT x"));
  EXPECT_EQ("error: Format error", Run("@SETPROMPT"));
}

TEST_F(ScriptLists, ReadWriteAndAppend) {
  Elements("A", {"a1", "a2", "a3"});
  Elements("B", {"b"});
  std::string out = Path("out.txt");
  EXPECT_EQ("Variable 'A' has been written to file '" + out + "'", Run("@WRITE {A} \"" + out + "\""));
  EXPECT_EQ("a1\na2\na3\n", ReadFile(out));
  EXPECT_EQ("File '" + out + "' has been read to variable 'R'", Run("@READ \"" + out + "\" {R}"));
  EXPECT_EQ("a1|a2|a3", ListOf("R"));
  std::string appended = Path("app.txt");
  EXPECT_EQ("Text has been appended to file '" + appended + "'", Run("@APPEND \"" + appended + "\" {A} + \";\" + {B}"));
  EXPECT_EQ("a1;b\na2;b\na3;b\n", ReadFile(appended));
  Run("@APPEND \"" + appended + "\" \"x\"");
  EXPECT_EQ("a1;b\na2;b\na3;b\nx\n", ReadFile(appended));
  LineCase errors[] = {
      {"@APPEND \"" + appended + "\" {A} {B}", "error: Missing plus sign"},
      {"@APPEND \"" + appended + "\" {A} +", "error: Text expected"},
      {"@APPEND \"" + appended + "\"", "error: Text expected"},
      {"@APPEND \"" + appended + "\" x", "error: Invalid string format"},
      {"@APPEND \"\" {A}", "error: Filename expected"},
      {"@WRITE {NOPE} \"" + out + "\"", "error: Cannot find variable NOPE"},
      {"@WRITE {A}", "error: Filename expected"},
      {"@WRITE {A} \"" + folder + "\\no\\such.txt\"", "error: Unable to open file '" + folder + "\\no\\such.txt'"},
      {"@READ \"" + folder + "\\none.txt\" {R}", "error: Unable to open file '" + folder + "\\none.txt'"},
      {"@READ", "error: Filename expected"},
      {"@READ \"" + out + "\"", "error: Format error, missing parameter"},
  };
  for (const LineCase& c : errors) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("a1;b\na2;b\na3;b\nx\n", ReadFile(appended));
  // A write that fails leaves the old file as it was, and says so.
  std::string blocked = Path("blocked");
  CreateDirectoryA(blocked.c_str(), nullptr);
  EXPECT_EQ("error: Unable to write file '" + blocked + "'", Run("@WRITE {A} \"" + blocked + "\""));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((blocked + ".new").c_str()));
}

TEST_F(ScriptLists, ReadOfBadFiles) {
  Elements("R", {"old", "old"});
  std::string empty = Path("empty.txt");
  WriteFile(empty, "");
  EXPECT_EQ("error: No data read from file '" + empty + "'", Run("@READ \"" + empty + "\" {R}"));
  EXPECT_EQ("", ListOf("R"));
  // Reading stops at a line of more than 2046 characters, and says so.
  std::string longer = Path("long.txt");
  WriteFile(longer, "one\r\ntwo\n" + std::string(2047, 'x') + "\nfour\n");
  EXPECT_EQ("error: Line 3 of file '" + longer + "' is longer than 2046 characters",
            Run("@READ \"" + longer + "\" {R}"));
  EXPECT_EQ("one|two", ListOf("R"));
  WriteFile(longer, std::string(2046, 'y') + "\n");
  EXPECT_EQ("File '" + longer + "' has been read to variable 'R'", Run("@READ \"" + longer + "\" {R}"));
  // A name without a folder is found in the command-file folder (the
  // temporary folder when the terminal names none).
  char temp[MAX_PATH];
  ExpandEnvironmentStringsA("%TEMP%", temp, sizeof temp);
  std::string name = "qvsread" + std::to_string(GetCurrentProcessId()) + ".txt";
  std::string beside = std::string(temp) + "\\" + name;
  WriteFile(beside, "found\n");
  EXPECT_EQ("File '" + beside + "' has been read to variable 'R'", Run("@READ \"" + name + "\" {R}"));
  DeleteFileA(beside.c_str());
  EXPECT_EQ("found", ListOf("R"));
}

// ---------------------------------------------------------- printout parsing

class ScriptParse : public ScriptLists {
 protected:
  std::string Model() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    strcpy(strrchr(path, '\\'), "\\scriptppm\\units.ppm");
    return path;
  }
  void Printout(std::initializer_list<const char*> lines) {
    Send("UNITS;");  // an ordinary line empties the pools
    for (const char* line : lines) Receive(line);
  }
};

const std::initializer_list<const char*> kUnits = {
    "",         "< UNITS;",        "EXCH01                  TIME 261219 1200  PAGE    1", "UNIT LIST",
    "",         "UNIT   STATE   LOAD", "PCU0   WO      12", "EXCH01   TIME 261219 1200  PAGE    2",
    "PCU1   BL      7", "END"};

TEST_F(ScriptParse, ParseAndExtract) {
  Printout(kUnits);
  std::string model = Model();
  Lines({("@SET {M} = \"" + model + "\"").c_str()});
  EXPECT_EQ("Parse-tree 'T' has been created from variable '_LINES' using file '" + model + "'",
            Run("@PARSE {M} {_LINES} {T}"));
  EXPECT_EQ("Parse-tree 'T2' has been created from variable '_RCVLINES' using file '" + model + "'",
            Run("@PARSE \"" + model + "\" {_RCVLINES} {T2}"));
  EXPECT_EQ("Variable V set to 1", Run("@SET {V} = {T2}"));
  Elements("OUT", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ("Parse-tree 'T' has been extracted to variable 'OUT' using keyword 'UNIT'",
            Run("@EXTRACT {T} \"UNIT\" {OUT}"));
  EXPECT_EQ("PCU0|PCU1|2|3|4|5|6|7|8|9", ListOf("OUT"));
  Run("@EXTRACT {T2} \"LOAD\" {NUM}");
  EXPECT_EQ("12|7", ListOf("NUM"));
  EXPECT_EQ("Variable V set to 19", Run("@SET {V} = {NUM[0]} + {NUM[1]}"));
  // Keyword lists: the numeric last element selects the member.
  Elements("KEYS", {"UNIT", "STATE", "LOAD", "1"});
  EXPECT_EQ("Parse-tree 'T' has been created from variable 'ST' using variable 'KEYS'",
            Run("@EXTRACT {T} {KEYS} {ST} FILL"));
  EXPECT_EQ("WO|BL", ListOf("ST"));
  Elements("KEYS2", {"UNIT", "LOAD"});
  Run("@EXTRACT {T} {KEYS2} {L2} NOFILL");
  EXPECT_EQ("12|7", ListOf("L2"));
  Lines({"@SET {ONE} = STATE", "@SET {BAD} = 2"});
  EXPECT_EQ("Parse-tree 'T' has been extracted to variable 'S1' using keyword 'STATE'", Run("@EXTRACT {T} {ONE} {S1}"));
  EXPECT_EQ("WO|BL", ListOf("S1"));
  Elements("KEYS3", {"UNIT", "LOAD", "5"});
  Elements("KEYS4", {"UNIT", "0"});
  LineCase errors[] = {
      {"@EXTRACT {BAD} \"UNIT\" {X}", "error: Invalid parser reference"},
      {"@EXTRACT {T} \"NOSUCH\" {X}", "error: Error during EXTRACT : "},
      {"@EXTRACT {T} \"UNIT\" {X} fill", "error: Unknown mode parameter fill"},
      {"@EXTRACT {T} \"UNIT\" {X[1]}", "error: Format error : index not allowed on destination variable"},
      {"@EXTRACT {T} \"UNIT\"", "error: Format error : destination variable missing"},
      {"@EXTRACT {T} UNIT {X}", "error: Format error : keyword variable missing"},
      {"@EXTRACT {T} {NOPE} {X}", "error: Cannot find variable NOPE"},
      {"@EXTRACT {T} {KEYS3} {X}", "error: Error during EXTRACT : Extraction index out of range"},
      {"@EXTRACT {T} {KEYS4} {X}", "error: Error during EXTRACT : Not enough keywords"},
      {"@EXTRACT {M} \"UNIT\" {X}", "error: Variable must be numeric value (M)"},
      {"@PARSE \"\" {_LINES} {T3}", "error: Filename expected"},
      {"@PARSE {NOPE} {_LINES} {T3}", "error: Cannot find ppm-file name variable NOPE"},
      {"@PARSE {M} {NOPE} {T3}", "error: Cannot find source variable NOPE"},
      {"@PARSE {M} {_LINES} T3", "error: Format error : Missing parse-tree variable"},
  };
  for (const LineCase& c : errors) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  // Empty keyword: name and value pairs of every node.
  Run("@EXTRACT {T} \"\" {ALL}");
  std::string all = ListOf("ALL");
  EXPECT_NE(std::string::npos, all.find("UNIT|PCU0|STATE|WO|LOAD|12")) << all;
}

TEST_F(ScriptParse, FailedParses) {
  std::string missing = Path("missing.ppm");
  Printout(kUnits);
  EXPECT_EQ("error: Parser error : The PPM file " + missing + " was not found.",
            Run("@PARSE \"" + missing + "\" {_LINES} {T}"));
  EXPECT_EQ("Variable V set to 0", Run("@SET {V} = {T}"));
  EXPECT_EQ("error: Error during EXTRACT : Parser was not properly initalised", Run("@EXTRACT {T} \"UNIT\" {X}"));
  // A damaged model is refused, without a hang.
  std::string damaged = Path("damaged.ppm");
  std::string whole = ReadFile(Model());
  WriteFile(damaged, whole.substr(0, whole.size() / 2));
  std::string answer = Run("@PARSE \"" + damaged + "\" {_LINES} {T}");
  EXPECT_EQ(0u, answer.find("error: Parser error : ")) << answer;
  EXPECT_EQ("Variable V set to 1", Run("@SET {V} = {T}"));
  WriteFile(damaged, "not a model\n");
  answer = Run("@PARSE \"" + damaged + "\" {_LINES} {T}");
  EXPECT_EQ(0u, answer.find("error: Parser error : ")) << answer;
  // A printout that breaks the grammar: where it broke.
  Printout({"UNIT LIST", "UNIT   STATE   LOAD", "PCU0   WO      12", "PCU1   BL      seven", "END"});
  answer = Run("@PARSE \"" + Model() + "\" {_LINES} {T}");
  EXPECT_EQ(0u, answer.find("error: Parser error : ")) << answer;
  EXPECT_NE(std::string::npos, answer.find("Error on line 4, column ")) << answer;
  EXPECT_EQ("error: Error during EXTRACT : Parser was not properly initalised", Run("@EXTRACT {T} \"UNIT\" {X}"));
}

}  // namespace
