// The script plug-in as the program meets it: qvscript.dll loaded by name,
// started with an init block of recording callbacks, given a channel and
// then the lines of a transmission. The variable store and the keyword
// table are tested directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "keywords.h"
#include "plrecords.h"
#include "pxhelp.h"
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
  H.commands.push_back(std::string(head) + (text ? std::string(" ") + text : ""));
  switch (code) {
    case 3: return H.labels.insert(text).second ? 1 : 0;
    case 4: return H.labels.count(text) ? 1 : 0;
    case 28:
      if (H.askResult) strcpy(const_cast<char*>(text), H.answer.c_str());
      return H.askResult;
  }
  return 1;
}
int WINAPI ScriptCommand2(void*, QvScriptContext*, int, int, void*) { return 0; }
int WINAPI NewMenu(void* menu) {
  H.menus.push_back(*(QvPluginMenu*)menu);
  H.menuTexts.push_back(((QvPluginMenu*)menu)->text);
  return 1;
}
int WINAPI ShowDoc2(int, const char*, DWORD, DWORD) { return 0; }
int WINAPI FetchDoc(int, const char*, char*, int) { return 0; }
int WINAPI GetLine(void*, int, char*) { return 0; }
int WINAPI AddUserMsg(void*, const QvUserMsg*) { return 0; }
int WINAPI GetFileInfo(int, char*, int) { return 0; }
int WINAPI Execute(int, int, const char*) { return 0; }
int WINAPI GetProp(int, const GUID*, int, void*, int) { return 0; }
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

  HMODULE module = nullptr;
  QvScriptContext record;
  int lineNumber = 0;
  std::string sent;
};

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

TEST_F(Script, LinesThatAreNotSent) {
  struct Case {
    const char* line;
    int answer;
  } cases[] = {{"  !@SET {A} = 1", 2}, {"@@ anything", 2}, {"@! note", 2}, {"@FOO", 0},
               {"@CALC {A} = 1", 0},   {"ZZZZ;", 0},      {"@QUIET", 2},   {"@CONNECT", 1}};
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
  // A command that cannot run is reported with its line.
  Lines({"@ONERROR CALC {X}"});
  H.commands.clear();
  Event(9);
  EXPECT_EQ("error: Incorrect script command at line " + std::to_string(lineNumber), LastMessage());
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
  SYSTEMTIME now;
  GetLocalTime(&now);
  char isoDate[16];
  snprintf(isoDate, sizeof isoDate, "%4d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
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
      {"@GETDATE {D} YYYY-MM-DD", std::string("Variable D set to '") + isoDate + "'"},
      {"@GETDATE {D} DD.MM.YY.DD", "error: Format error"},
      {"@GETDATE {D} DQ", "error: Format error"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, Run(c.line)) << c.line;
  EXPECT_EQ("error: Cannot find variable A", Run("@SET {X} = {A}"));
}

TEST_F(Script, GetDay) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  int day = now.wDayOfWeek;
  EXPECT_EQ("Variable D set to " + std::to_string(day), Run("@GETDAY {D}"));
  EXPECT_EQ(std::string("Variable D set to '") + names[day] + "'", Run("@GETDAY {D} Sun Mon Tue Wed Thu Fri Sat"));
  // A list that ends before today's word.
  std::string shortList = "@GETDAY {D} x";
  for (int i = 0; i < day - 1; ++i) shortList += " x";
  if (day > 0) {
    EXPECT_EQ("error: Format error", Run(shortList + " ! the rest"));
  } else {
    EXPECT_EQ("Variable D set to 'x'", Run(shortList));
  }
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
