// The plug-in host with real plug-in libraries loaded from the registry
// list: refusals, list order, notifications, command offers, the send
// question, line attributes, DDE requests, error replies, property pages
// and plug-ins whose guard words are broken.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "msgitems.h"
#include "propaccess.h"
#include "apptest.h"
#include "cmdroad.h"
#include "install.h"
#include "partfakes.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"

namespace {

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";
const GUID kNextIdGuid = {0x315BCFD1, 0x3390, 0x11D3, {0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};

std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

std::string PluginsKey() { return std::string(QV_PRODUCT_KEY) + "\\Plugins"; }

std::string Log() {
  char text[8192];
  if (!RegReadValue(HKEY_CURRENT_USER, kLogKey, "Log", text, sizeof text)) return "";
  return text;
}

void ClearLog() { SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey); }

void List(HKEY root, const char* name, const std::string& path) {
  RegWriteValue(root, (PluginsKey() + "\\" + name).c_str(), nullptr, path.c_str(), REG_SZ);
}

class TStartApp final : public TApp {
 public:
  TStartApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

class PluginHost : public ::testing::Test {
 protected:
  PluginHost() : lock("tellarc-app-registry") {}
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    Clean();
    app = new TStartApp;
    TestParts().Clear();
    frame = new TQuiskWin(TestParts().Parts());
  }
  void TearDown() override {
    // The message window goes with the frame's window.
    if (MessageWindow && MessageWindow->Handle()) MessageWindow->Destroy();
    delete frame;
    delete app;
    Clean();
  }
  static void Clean() {
    ClearLog();
    SHDeleteKeyA(HKEY_CURRENT_USER, PluginsKey().c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, PluginsKey().c_str());
  }
  // The frame's window, where the message window opens for the reports;
  // the messages an earlier test left for the next run are not restored.
  void CreateFrameWindow() {
    MsgWinOptions messages;
    LoadMsgWinOptions(messages);
    messages.lastFile[0] = 0;
    TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &messages, sizeof messages);
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 640;
    TWin::wca.cy = 480;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
  }
  // Loads A then B from the current user's list.
  void LoadTwo() {
    List(HKEY_CURRENT_USER, "1 first", Bin("app_testplugin_a.dll"));
    List(HKEY_CURRENT_USER, "2 second", Bin("app_testplugin_b.dll"));
    frame->LoadPlugins();
    ClearLog();
  }
  TTestLock lock;
  TStartApp* app = nullptr;
  TQuiskWin* frame = nullptr;
};

TEST_F(PluginHost, RefusesWrongTagVersionAndMissingEntry) {
  ClearLog();
  EXPECT_EQ(nullptr, LoadPlugin(Bin("app_testplugin_tag.dll").c_str()));  // tag in lower case
  EXPECT_EQ(nullptr, LoadPlugin(Bin("app_testplugin_api.dll").c_str()));  // interface 0x501
  EXPECT_EQ(nullptr, LoadPlugin(Bin("app_testplugin_short.dll").c_str()));  // no PLScriptSend
  EXPECT_EQ(nullptr, LoadPlugin(Bin("no_such_plugin.dll").c_str()));
  EXPECT_EQ(nullptr, LoadPlugin(Bin("app_test_plugins.exe").c_str()));  // no version tag at all
  EXPECT_EQ(nullptr, PluginList);
  // None of them got as far as PLInit.
  EXPECT_EQ("", Log());
}

TEST_F(PluginHost, ListRunsFromLastLoadedAndNotificationsFollowIt) {
  List(HKEY_CURRENT_USER, "1 first", Bin("app_testplugin_a.dll"));
  List(HKEY_CURRENT_USER, "2 bad", Bin("app_testplugin_api.dll"));
  List(HKEY_CURRENT_USER, "3 second", "\"" + Bin("app_testplugin_b.dll") + "\"");
  CreateFrameWindow();
  frame->LoadPlugins();
  // Each got the init block with the host version.
  EXPECT_EQ("A:init 720;B:init 720;", Log());
  // The refused one is told each time it is tried: from the program's
  // directory and from its listed path.
  const std::string refused = "Message 1 Error: Could not load plug-in '" + Bin("app_testplugin_api.dll") +
                              "' / PLGetInfo() returned invalid plug-in API version";
  EXPECT_EQ((std::vector<std::string>{refused, refused}), MessageItems());
  EXPECT_STREQ("Test plug-in B", GetPluginName(0));
  EXPECT_STREQ("Test plug-in A", GetPluginName(1));
  EXPECT_EQ(nullptr, GetPluginName(2));
  ClearLog();
  frame->NotifyPlugins(1);
  frame->NotifyPlugins(3, nullptr, 7, 0);
  frame->NotifyPlugins(21, nullptr, 7, 1);
  EXPECT_EQ("B:1/0/0;A:1/0/0;B:3/7/0;A:3/7/0;B:21/7/1;A:21/7/1;", Log());
  ClearLog();
  frame->UnloadPluginsAtEnd();
  EXPECT_EQ("B:done;A:done;", Log());
  EXPECT_EQ(nullptr, PluginList);
}

TEST_F(PluginHost, AFaultingPluginIsDroppedAndTheWalkGoesOn) {
  List(HKEY_CURRENT_USER, "1 first", Bin("app_testplugin_a.dll"));
  List(HKEY_CURRENT_USER, "2 faulting", Bin("app_testplugin_fault.dll"));
  List(HKEY_CURRENT_USER, "3 second", Bin("app_testplugin_b.dll"));
  CreateFrameWindow();
  frame->LoadPlugins();
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  ClearLog();
  TestParts().Clear();
  frame->NotifyPlugins(1);
  EXPECT_EQ("B:1/0/0;F:1/0/0;A:1/0/0;", Log());
  // Its windows go, the operator is told, and the clients still hear the
  // notification.
  EXPECT_EQ((std::vector<std::string>{"ForgetPlugin Test plug-in F", "Notify 1 0 0"}), TestParts().calls);
  EXPECT_EQ((std::vector<std::string>{"Message 1 Error: Test plug-in F unloaded / Exception occurred"}),
            MessageItems());
  EXPECT_STREQ("Test plug-in B", GetPluginName(0));
  EXPECT_STREQ("Test plug-in A", GetPluginName(1));
  EXPECT_EQ(nullptr, GetPluginName(2));
  ClearLog();
  // The dropped one gets no PLDone.
  frame->UnloadPluginsAtEnd();
  EXPECT_EQ("B:done;A:done;", Log());
}

TEST_F(PluginHost, MachineListOnlyWhenTheUserListLoadsNothing) {
  List(HKEY_CURRENT_USER, "bad", Bin("app_testplugin_api.dll"));
  List(HKEY_LOCAL_MACHINE, "good", Bin("app_testplugin_a.dll"));
  frame->LoadPlugins();
  EXPECT_STREQ("Test plug-in A", GetPluginName(0));
  frame->UnloadPluginsAtEnd();

  List(HKEY_CURRENT_USER, "good", Bin("app_testplugin_b.dll"));
  frame->LoadPlugins();
  EXPECT_STREQ("Test plug-in B", GetPluginName(0));
  EXPECT_EQ(nullptr, GetPluginName(1));
}

TEST_F(PluginHost, StoredPathsOnlyWithDefaultValueZero) {
  // The listed path names a directory without the file; with "0" only the
  // stored path is tried, so nothing loads from the program's directory.
  std::string folder = NewTestFolder("plugins");
  List(HKEY_CURRENT_USER, "a", folder + "\\app_testplugin_a.dll");
  RegWriteValue(HKEY_CURRENT_USER, PluginsKey().c_str(), nullptr, "0", REG_SZ);
  frame->LoadPlugins();
  EXPECT_EQ(nullptr, GetPluginName(0));
  // Without it the program's directory holds the file.
  RegWriteValue(HKEY_CURRENT_USER, PluginsKey().c_str(), nullptr, folder.c_str(), REG_SZ);
  frame->LoadPlugins();
  EXPECT_STREQ("Test plug-in A", GetPluginName(0));
}

TEST_F(PluginHost, CommandGoesToTheFirstThatTakesIt) {
  LoadTwo();
  EXPECT_EQ(1, PluginsHandleCommand(0x3001, nullptr, 0));
  EXPECT_EQ(1, PluginsHandleCommand(0x3002, nullptr, 1));
  EXPECT_EQ("B:26/0/12289;B:27/0/12290;", Log());
  frame->UnloadPluginsAtEnd();
  EXPECT_EQ(0, PluginsHandleCommand(0x3001, nullptr, 0));
}

TEST_F(PluginHost, FirstRefusalStopsTheSend) {
  LoadTwo();
  EXPECT_EQ(1, AskPluginsCanSend(3, "DSP", 6));
  EXPECT_EQ(0, AskPluginsCanSend(3, "DENYB", 6));  // B refuses: A is not asked
  EXPECT_EQ(0, AskPluginsCanSend(3, "DENYA", 6));  // B allows, A refuses
  EXPECT_EQ("B:send 3 DSP 6;A:send 3 DSP 6;B:send 3 DENYB 6;B:send 3 DENYA 6;A:send 3 DENYA 6;", Log());
}

// The first non-zero answer wins: later plug-ins are not asked.
TEST_F(PluginHost, LineAttributesAndDdeGoToTheFirstThatTakesThem) {
  LoadTwo();
  DWORD attributes[2000] = {};
  EXPECT_EQ(1, PluginLineAttr("MARKB", attributes, nullptr, 3));
  EXPECT_EQ(0x20000u, attributes[0]);
  EXPECT_EQ(1, PluginLineAttr("MARKA", attributes, nullptr, 1));
  EXPECT_EQ(0, PluginLineAttr("plain", attributes, nullptr, 0));
  EXPECT_EQ("B:attr MARKB 3;B:attr MARKA 1;A:attr MARKA 1;B:attr plain 0;A:attr plain 0;", Log());
  ClearLog();
  EXPECT_EQ(0x8000, PluginDdeExecute(0, "TAKEA", ""));
  EXPECT_EQ(0, PluginDdeExecute(2, "OTHER", ""));
  EXPECT_EQ(0x1234u, PluginDdeRequest(1, 0, "ITEMB"));
  EXPECT_EQ("B:execute 0 TAKEA;A:execute 0 TAKEA;B:execute 2 OTHER;A:execute 2 OTHER;B:request 1 ITEMB;", Log());
  ClearLog();
  TellPluginsErrorDetected(4, "NOT ACCEPTED", "EXDIP;", "FAULT CODE 7", 6);
  EXPECT_EQ("B:error 4 NOT ACCEPTED|EXDIP;|FAULT CODE 7|6;A:error 4 NOT ACCEPTED|EXDIP;|FAULT CODE 7|6;", Log());
}

TEST_F(PluginHost, ReceivedLinesAndPropertyPages) {
  LoadTwo();
  // No channel 2, so no target driver: every line is of kind 0.
  PluginReceived(2, "   ##x");
  AddPluginPropertyPages(nullptr, (void*)1, nullptr, -1);
  EXPECT_EQ("B:recv 0    ##x;A:recv 0    ##x;B:pages -1;A:pages -1;", Log());
  EXPECT_EQ(nullptr, CurrentPluginSheet());
}

// A target that classifies by the first word and has one executed word.
class TKindTarget : public TTargetLink {
 public:
  int Read(char*, int) override { return 0; }
  int Write(const char*, int) override { return 0; }
  void Strings(int list, std::vector<std::string>& texts) override {
    texts.clear();
    if (list == 5) texts = {"EXECUTED", "DONE"};
  }
  int Classify(const char* line) override {
    if (!strncmp(line, "HDR", 3)) return 1;
    if (!strncmp(line, "ALARM", 5)) return 2;
    if (!strncmp(line, "CEASE", 5)) return 3;
    if (!strncmp(line, "CPT", 3)) return 4;
    return 0;
  }
  int Connect() override { return 0; }
  int Release() override { return 0; }
  int Break() override { return 0; }
};

TEST(PluginLineKinds, ByTheTargetAfterBlanks) {
  TKindTarget target;
  struct Case {
    const char* line;
    int kind;
  } cases[] = {
      {"   ##x", 1},     {"##", 1},        {"#x", 0},          {"  @x", 2},     {"\t@x", 0},      {"HDR A", 3},
      {"ALARM 1", 4},   {"CEASE 1", 5},   {"CPT 1", 0},       {"EXECUTED", 6}, {"  DONE.", 6},  {"\tDONE", 0},
      {"NOT EXECUTED", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, ReceivedLineKind(c.line, &target)) << c.line;
  EXPECT_EQ(0, ReceivedLineKind("  @x", nullptr)) << "without a target driver";
  EXPECT_EQ(0, ReceivedLineKind(nullptr, &target));
}

// Broken guard words: its entry points are not trusted, so it is neither
// called nor told PLDone; the walk goes on with the next.
TEST_F(PluginHost, APluginWithBrokenGuardsIsTakenOutUncalled) {
  LoadTwo();
  TPlugin* broken = PluginList;
  ASSERT_STREQ("Test plug-in B", broken->Name());
  broken->guard2 = 0;
  frame->NotifyPlugins(1);
  EXPECT_EQ("A:1/0/0;", Log());
  EXPECT_STREQ("Test plug-in A", GetPluginName(0));
  EXPECT_EQ(nullptr, GetPluginName(1));
  ClearLog();
  frame->UnloadPluginsAtEnd();
  EXPECT_EQ("A:done;", Log());
  // The host leaves it alone; the test frees it so that B loads afresh.
  broken->loaded = 0;
  broken->Unload();
  delete broken;
}

TEST_F(PluginHost, CommandIdsComeBackInTheNextRun) {
  TFreshLists lists;
  List(HKEY_CURRENT_USER, "a", Bin("app_testplugin_a.dll"));
  frame->LoadPlugins();
  ASSERT_NE(nullptr, PluginList);
  EXPECT_EQ(0x3000u, NewPluginCommandId(PluginList));
  EXPECT_EQ(0x3001u, NewPluginCommandId(PluginList));
  DWORD command = 0;
  EXPECT_EQ(1, FindPluginByName("Test plug-in A", &command));
  EXPECT_EQ(0x3001u, command);
  frame->UnloadPluginsAtEnd();
  // The next run: the same ids first, in order, then new ones after them.
  frame->LoadPlugins();
  ASSERT_NE(nullptr, PluginList);
  EXPECT_EQ(0x3000u, NewPluginCommandId(PluginList));
  EXPECT_EQ(0x3001u, NewPluginCommandId(PluginList));
  EXPECT_EQ(0x3002u, NewPluginCommandId(PluginList));
  frame->UnloadPluginsAtEnd();
  // A stored next id below the plug-in range counts as absent.
  DWORD low = 5;
  TPropPlace::Desktop().Set(kNextIdGuid, 0, &low, sizeof low);
  frame->LoadPlugins();
  EXPECT_EQ((DWORD)QV_FIRST_PLUGIN_COMMAND, NextFreeCommandId);
  frame->UnloadPluginsAtEnd();
}

TEST_F(PluginHost, InformationTextAndVersions) {
  LoadTwo();
  char text[1024];
  ASSERT_TRUE(frame->GetPluginInfoText(1, text, sizeof text));
  std::string expected = "Name=Test plug-in A\r\nVersion=2.15\r\nCopyright=(c) test\r\nFile=" + Bin("app_testplugin_a.dll");
  CharLowerA(&expected[expected.find("File=") + 5]);
  EXPECT_EQ(expected, text);
  ASSERT_TRUE(frame->GetPluginInfoText(0, text, 20));
  EXPECT_STREQ("internal error", text);
  EXPECT_FALSE(frame->GetPluginInfoText(2, text, sizeof text));
  DWORD command = 99;
  EXPECT_EQ(1, FindPluginByName("Test plug-in A", &command));
  EXPECT_EQ(0u, command);
  EXPECT_EQ(0, FindPluginByName("test plug-in a", &command));
  struct Case {
    DWORD word;
    const char* shown;
  } cases[] = {{0x0105, "1.5"}, {0x0150, "1.5"}, {0x0100, "1.0"}, {0x0115, "1.15"}, {0x0210, "2.1"}};
  for (const Case& c : cases) {
    char shown[16];
    FormatPluginVersion(c.word, shown, sizeof shown);
    EXPECT_STREQ(c.shown, shown) << std::hex << c.word;
  }
}

}  // namespace
