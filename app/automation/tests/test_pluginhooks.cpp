// The plug-ins' hooks in a live frame: the test plug-ins loaded by the
// frame from the registry list, a channel window to the exchange emulator
// over a socket, and the frame's own menus for the plug-ins' items.
#include <gtest/gtest.h>
#include <ctype.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "msgitems.h"
#include "pluginbar.h"
#include "regutil.h"
#include "roadlink.h"

namespace {

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";

std::string Log() {
  char text[8192];
  if (!RegReadValue(HKEY_CURRENT_USER, kLogKey, "Log", text, sizeof text)) return "";
  return text;
}

void ClearLog() { SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey); }

// The entries of one plug-in's log that start with the prefix, in order.
std::vector<std::string> Entries(const std::string& letter, const std::string& prefix) {
  std::vector<std::string> out;
  std::string log = Log();
  // An entry ends at the ';' before the next "<letter>:" or at the end.
  auto endOf = [&](size_t from) {
    for (size_t p = log.find(';', from); p != std::string::npos; p = log.find(';', p + 1))
      if (p + 1 == log.size() || (p + 2 < log.size() && isupper((unsigned char)log[p + 1]) && log[p + 2] == ':'))
        return p;
    return std::string::npos;
  };
  for (size_t at = 0; at < log.size();) {
    size_t end = endOf(at);
    if (end == std::string::npos) break;
    std::string entry = log.substr(at, end - at);
    at = end + 1;
    if (entry.compare(0, letter.size() + 1, letter + ":") != 0) continue;
    entry.erase(0, letter.size() + 1);
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

// The test links' classes, with alarm ceasings besides.
class TKindLink : public TSocketLink {
 public:
  int Classify(const char* line) override {
    if (!strncmp(line, "*** CEASING", 11)) return 3;
    return TSocketLink::Classify(line);
  }
};

class PluginHooks : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    Emulator->AddRawCommand("BADX", "\r\nNOT ACCEPTED\r\n");
    Emulator->AddRawCommand("KINDX",
                            "\r\n   ##note\r\n@script\r\nHDR EXCH01 261216 0805\r\n*** ALARM 1 A2/EMU\r\n"
                            "*** CEASING 1 A2/EMU\r\nEXECUTED\r\nplain\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // The frame starts, the plug-ins of the list load, then the channel opens.
  void Start(const std::vector<std::string>& plugins) {
    channelName = "hooks";
    bench = new TFrameBench("hookschn", "hooks");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    ClearLog();
    int n = 0;
    for (const std::string& file : plugins) {
      std::string key = std::string(QV_PRODUCT_KEY) + "\\Plugins\\" + std::to_string(++n);
      RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, Bin(file.c_str()).c_str(), REG_SZ);
    }
    frame->LoadPlugins();
    win = Open("hooks.chn");
    ASSERT_TRUE(win);
    win->Traffic() = TIOWin::RoadTraffic();
  }
  void TearDown() override {
    StopBench();
    ClearLog();
  }
  int Send(const char* text, int kind = 4) { return win->Engine().send.SendCommand(text, kind, 1, 0); }
};

TEST_F(PluginHooks, AVetoKeepsTheCommandFromTheExchange) {
  Start({"app_testplugin_a.dll"});
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  EXPECT_EQ(2, Send("DENYA:N=1;"));
  ASSERT_EQ(1, Send("EXEX:N=2;"));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ(std::vector<std::string>{"EXEX:N=2;"}, Commands(client));
  EXPECT_EQ((std::vector<std::string>{"send 1 DENYA:N=1; 4", "send 1 EXEX:N=2; 4"}), Entries("A", "send"));
}

// A faulty reply is told once, when the prompt comes, with the command in
// upper case and its send kind.
TEST_F(PluginHooks, AFaultyReplyIsToldAtThePrompt) {
  Start({"app_testplugin_a.dll"});
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  ClearLog();
  ASSERT_EQ(1, Send("badx:n=1;", 4));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ(std::vector<std::string>{"error 1 NOT ACCEPTED|BADX:N=1;|-|4"}, Entries("A", "error")) << Log();
  ASSERT_EQ(1, Send("EXEX:N=1;", 4));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->promptState == 2; }));
  EXPECT_EQ(1u, Entries("A", "error").size()) << "a good reply tells nothing";
}

TEST_F(PluginHooks, ReceivedLinesReachThePluginsWithTheirKinds) {
  Start({"app_testplugin_a.dll"});
  TKindLink link;
  Connect(link);
  ClearLog();
  ASSERT_EQ(1, Send("KINDX;"));
  ASSERT_TRUE(ReadUntil([&] { return !Entries("A", "recv 0 plain").empty(); }));
  for (const char* line : {"recv 1    ##note", "recv 2 @script", "recv 3 HDR EXCH01 261216 0805",
                           "recv 4 *** ALARM 1 A2/EMU", "recv 5 *** CEASING 1 A2/EMU", "recv 6 EXECUTED"})
    EXPECT_EQ(1u, Entries("A", line).size()) << line << "\n" << Log();
}

// The channel's notifications in the order they come, the prompt with its
// text; the clients hear the same codes.
TEST_F(PluginHooks, ChannelNotificationsInOrderWithThePrompt) {
  Start({"app_testplugin_a.dll"});
  std::vector<std::string> opened = Entries("A", "3/");
  ASSERT_EQ(1u, opened.size()) << Log();
  EXPECT_EQ("3/1/0", opened[0]);
  TSocketLink link;
  Connect(link);
  std::vector<std::string> prompts = Entries("A", "28/");
  ASSERT_FALSE(prompts.empty()) << Log();
  EXPECT_EQ("28/1/<", prompts.back());
  win->Destroy();
  win = nullptr;
  PumpPending();
  // Opened, then the prompt, then closed.
  std::string log = Log();
  size_t open = log.find("A:3/1/0;"), prompt = log.find("A:28/1/<;"), close = log.find("A:4/1/0;");
  ASSERT_NE(std::string::npos, close) << log;
  EXPECT_LT(open, prompt);
  EXPECT_LT(prompt, close);
  std::vector<int>& told = TestParts().notified;
  auto at = [&](int code) { return std::find(told.begin(), told.end(), code) - told.begin(); };
  EXPECT_LT(at(3), at(28));
  EXPECT_LT(at(28), at(4));
  EXPECT_NE((long)told.size(), (long)at(4));
}

// The first script plug-in of the list takes the channel, the second is
// refused; lines to be sent reach the first with its record refreshed.
TEST_F(PluginHooks, TheScriptPluginGetsTheRefreshedRecord) {
  Start({"app_testplugin_script.dll", "app_testplugin_script2.dll"});
  // D was loaded last and so is asked first.
  EXPECT_EQ(std::vector<std::string>{"reg 1"}, Entries("D", "reg"));
  EXPECT_EQ(std::vector<std::string>{"reg 0"}, Entries("C", "reg"));
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  ClearLog();
  ASSERT_EQ(1, Send("EXEX:N=3;", 4));
  win->SetLocked(1);
  EXPECT_EQ(1, Send("SCRIPTTAKE X", 6));
  win->SetLocked(0);
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ(std::vector<std::string>{"EXEX:N=3;"}, Commands(client)) << "the script took the other line";
  EXPECT_EQ((std::vector<std::string>{"ssend EXEX:N=3; size=36 value=5C kind=4 locked=0 vars=1",
                                      "ssend SCRIPTTAKE X size=36 value=5C kind=6 locked=1 vars=1"}),
            Entries("D", "ssend"));
  EXPECT_TRUE(Entries("C", "ssend").empty());
  EXPECT_EQ((std::vector<std::string>{"7/1/1", "7/1/0"}), Entries("D", "7/")) << "locked, then unlocked";
}

// The transmission's events reach the script plug-in with the level each
// is about: one that starts is not the channel's current one yet.
TEST_F(PluginHooks, TheScriptPluginHearsTheTransmissionsLevels) {
  Start({"app_testplugin_script.dll"});
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  std::string inner = WriteBenchFile(folder, "inner.cmd", "EXEX:N=6;\r\n");
  std::string outer = WriteBenchFile(folder, "outer.cmd", "EXEX:N=5;\r\n@I \"" + inner + "\"\r\n");
  ClearLog();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(outer.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->TransmissionState() == 0; }));
  std::vector<std::string> events = Entries("C", "sevent");
  ASSERT_EQ(4u, events.size()) << Log();
  EXPECT_EQ("sevent 1 kind=2 file=outer.cmd level=1 running=1", events[0]);
  EXPECT_EQ("sevent 5 kind=3 file=inner.cmd level=2 running=1", events[1]);
  EXPECT_EQ("sevent 6 ", events[2].substr(0, 9));
  EXPECT_EQ("sevent 2 ", events[3].substr(0, 9));
  EXPECT_EQ(1u, Entries("C", "ssend EXEX:N=6; size=36 value=5C").size()) << Log();
}

// The script plug-in hears the prompts, with the prompt flag, and while a
// transmission runs every line of its replies too (its receive actions
// watch them); a batch that asked is checked at its end while a
// transmission runs.
TEST_F(PluginHooks, TheScriptPluginHearsThePromptsAndIsAskedAtTheBatchEnd) {
  Start({"app_testplugin_script.dll"});
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  ASSERT_FALSE(Entries("C", "srecv 1 <").empty()) << Log();
  ASSERT_EQ(1, Send("EXEX:N=6;"));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_TRUE(Entries("C", "srecv 0").empty()) << "a typed command's reply is not the script's";
  EXPECT_TRUE(Entries("C", "scheck").empty()) << "no check without a transmission";
  std::string file = WriteBenchFile(folder, "two.cmd", "EXEX:N=7;\r\nEXEX:N=8;\r\n");
  ClearLog();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 3 && win->TransmissionState() == 0; }));
  ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; }));
  EXPECT_FALSE(Entries("C", "srecv 1 < kind=0").empty()) << Log();
  for (const std::string& entry : Entries("C", "srecv 1")) EXPECT_EQ("srecv 1 < kind=0", entry.substr(0, 16)) << Log();
  EXPECT_EQ(2u, Entries("C", "srecv 0 EXECUTED kind=0 running=1").size()) << Log();
  EXPECT_FALSE(Entries("C", "scheck running").empty()) << Log();
  EXPECT_EQ(Entries("C", "scheck").size(), Entries("C", "scheck running").size());
}

// A plug-in dropped in a walk that its own call started is freed only when
// the outer walk ends: its call goes on, and the outer walk with the next.
TEST_F(PluginHooks, APluginFaultingInAWalkItStartedIsDroppedAfterIt) {
  Start({"app_testplugin_a.dll", "app_testplugin_b.dll", "app_testplugin_nested.dll"});
  // The window the report of the dropped plug-in goes to is there already.
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  ClearLog();
  TestParts().Clear();
  frame->NotifyPlugins(1);
  EXPECT_EQ("N:1/0/0;N:26/0/16383;B:26/0/16383;N:back;B:1/0/0;A:1/0/0;", Log());
  EXPECT_STREQ("Test plug-in B", GetPluginName(0));
  EXPECT_STREQ("Test plug-in A", GetPluginName(1));
  EXPECT_EQ(nullptr, GetPluginName(2));
  EXPECT_EQ(1u, MessageItemsStarting("Message 1 Error: Test plug-in N unloaded").size());
  ClearLog();
  frame->NotifyPlugins(2);
  EXPECT_EQ("B:2/0/0;A:2/0/0;", Log());
  ClearLog();
  UnloadPlugins();
  EXPECT_EQ("B:done;A:done;", Log()) << "the dropped one gets no PLDone";
}

// ---------------------------------------------------------- menu items

QvPluginMenu Item(DWORD id, DWORD target, LONG position, const char* text, DWORD mask = 0) {
  QvPluginMenu record = {};
  record.size = sizeof record;
  record.id = id;
  record.target = target;
  record.position = position;
  record.stateMask = mask;
  record.text = text;
  record.prompt = "Its prompt";
  return record;
}

std::vector<int> Counters(TQuiskWin* frame) {
  std::vector<int> out;
  for (int target : {1, 7, 9})
    for (int i = 0; frame->PluginMenuCounter(target, i); ++i) out.push_back(*frame->PluginMenuCounter(target, i));
  return out;
}

TEST_F(PluginHooks, AnItemAtTheTopOfChannelMovesTheCountersAndBack) {
  Start({"app_testplugin_a.dll"});
  HMENU channelMenu = GetSubMenu(frame->FrameMenu(), frame->MenuOffset());
  ASSERT_TRUE(channelMenu);
  const std::vector<int> before = Counters(frame);
  QvPluginMenu add = Item(0x3000, 1, 0, "Plug &item");
  EXPECT_EQ(1, PluginNewMenu(&add));
  EXPECT_EQ(0x3000u, GetMenuItemID(channelMenu, 0));
  std::vector<int> moved = before;
  for (int i = 0; i < 3; ++i) ++moved[i];
  EXPECT_EQ(moved, Counters(frame));
  EXPECT_EQ(0xFu, FindPluginMenu(0x3000)->flags) << "present, and the three counters it moved";
  // Passing over the item shows its prompt; only choosing it is a command.
  ClearLog();
  frame->MenuSelected(0x3000, 0, frame->FrameMenu());
  EXPECT_TRUE(Entries("A", "26/").empty()) << Log();
  frame->Command(0x3000, 0);
  EXPECT_EQ(std::vector<std::string>{"26/0/12288"}, Entries("A", "26/"));
  // The share pop-up is found at its moved place.
  frame->BuildLaunchMenu();
  EXPECT_EQ(GetSubMenu(channelMenu, 11), GetSubMenu(channelMenu, *frame->PluginMenuCounter(1, 2)));
  QvPluginMenu remove = Item(0x3000, 1, 0, nullptr);
  EXPECT_EQ(1, PluginNewMenu(&remove));
  EXPECT_EQ(before, Counters(frame));
  EXPECT_EQ(0u, FindPluginMenu(0x3000)->flags);
  EXPECT_NE(0x3000u, GetMenuItemID(channelMenu, 0));
  // Appended: no counter moves and none is recorded.
  QvPluginMenu append = Item(0x3001, 1, -1, "At the end");
  EXPECT_EQ(1, PluginNewMenu(&append));
  EXPECT_EQ(before, Counters(frame));
  EXPECT_EQ(1u, FindPluginMenu(0x3001)->flags);
  EXPECT_EQ(0x3001u, GetMenuItemID(channelMenu, GetMenuItemCount(channelMenu) - 1));
}

TEST_F(PluginHooks, RecordsThatPLNewMenuRefuses) {
  Start({});
  HMENU popup = CreatePopupMenu();
  struct Case {
    QvPluginMenu record;
    int result;
    const char* what;
  } cases[] = {
      {Item(0x2FFF, 2, 0, "Low"), 0, "identifier below 0x3000 without a pop-up"},
      {Item(0x3002, 18, 0, "Far"), 0, "target 18"},
      {Item(0x3003, 2, 0, nullptr), 0, "removing what is not there"},
      {Item(0x3004, 17, 0, "Registered"), 1, "register only"},
      {Item(0x3005, 0, 0, "System"), 0, "the system menu answers 0 although the item is added"},
      {Item(0x3006, 11, 0, "Input context"), 0, "kept for the context menu"},
  };
  for (Case& c : cases) EXPECT_EQ(c.result, PluginNewMenu(&c.record)) << c.what;
  EXPECT_EQ(nullptr, FindPluginMenu(0x2FFF));
  EXPECT_EQ(nullptr, FindPluginMenu(0x3002));
  EXPECT_NE(nullptr, FindPluginMenu(0x3004));
  EXPECT_NE(nullptr, FindPluginMenu(0x3006));
  HMENU system = GetSystemMenu(frame->Handle(), FALSE);
  EXPECT_NE(0xFFFFFFFFu, GetMenuState(system, 0x3005, MF_BYCOMMAND));
  QvPluginMenu wrongSize = Item(0x3007, 2, 0, "Size");
  wrongSize.size = 40;
  EXPECT_EQ(0, PluginNewMenu(&wrongSize));
  EXPECT_EQ(0, PluginNewMenu(nullptr));
  // A pop-up may have a low identifier, but not on the system menu or a bar.
  QvPluginMenu sub = Item(0x2FFF, 2, 0, "&Sub");
  sub.popup = popup;
  EXPECT_EQ(1, PluginNewMenu(&sub));
  HMENU fileMenu = GetSubMenu(frame->FrameMenu(), frame->MenuOffset() + 1);
  EXPECT_EQ(popup, GetSubMenu(fileMenu, 0));
  for (DWORD target : {0u, 14u, 15u, 17u}) {
    QvPluginMenu bad = Item(0x3010 + target, target, 0, "&Sub");
    bad.popup = CreatePopupMenu();
    EXPECT_EQ(0, PluginNewMenu(&bad)) << target;
    DestroyMenu(bad.popup);
  }
  FreePluginMenus();
}

// What a plug-in adds through the callback of its init block reaches the
// frame's menus as PluginNewMenu puts it there.
TEST_F(PluginHooks, APluginsMenuCallbackAddsToTheFrame) {
  Start({"app_testplugin_a.dll"});
  typedef int (*NewMenu)(void*);
  NewMenu newMenu = (NewMenu)GetProcAddress(GetModuleHandleA("app_testplugin_a.dll"), "TestNewMenu");
  ASSERT_TRUE(newMenu);
  HMENU channelMenu = GetSubMenu(frame->FrameMenu(), frame->MenuOffset());
  ASSERT_TRUE(channelMenu);
  QvPluginMenu add = Item(0x3040, 1, -1, "By the callback");
  EXPECT_EQ(1, newMenu(&add));
  EXPECT_EQ(0x3040u, GetMenuItemID(channelMenu, GetMenuItemCount(channelMenu) - 1));
  QvPluginMenu low = Item(0x2FFF, 1, -1, "Low");
  EXPECT_EQ(0, newMenu(&low));
  EXPECT_EQ(0, newMenu(nullptr));
  QvPluginMenu remove = Item(0x3040, 1, 0, nullptr);
  EXPECT_EQ(1, newMenu(&remove));
  EXPECT_NE(0x3040u, GetMenuItemID(channelMenu, GetMenuItemCount(channelMenu) - 1));
  // The record as the plug-in fills it from the kit's declaration.
  typedef int (*AddItem)(DWORD, DWORD, const char*);
  AddItem addItem = (AddItem)GetProcAddress(GetModuleHandleA("app_testplugin_a.dll"), "TestAddItem");
  ASSERT_TRUE(addItem);
  EXPECT_EQ(1, addItem(0x41, 1, "Kit's record"));
  EXPECT_EQ(0x3041u, GetMenuItemID(channelMenu, GetMenuItemCount(channelMenu) - 1));
  char text[64] = "";
  GetMenuStringA(channelMenu, 0x3041, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("Kit's record", text);
  EXPECT_EQ(1, addItem(0x41, 1, nullptr));
  EXPECT_EQ((UINT)-1, GetMenuState(channelMenu, 0x3041, MF_BYCOMMAND)) << "removed";
}

TEST_F(PluginHooks, AMaskOfConnectedGreysWhileTheChannelIsConnected) {
  Start({});
  QvPluginMenu add = Item(0x3020, 7, -1, "While idle", 0x200);
  ASSERT_EQ(1, PluginNewMenu(&add));
  QvPluginMenu exempt = Item(0x3021, 7, -1, "Always", 0x20000 | 0x200);
  ASSERT_EQ(1, PluginNewMenu(&exempt));
  HMENU bar = frame->FrameMenu();
  frame->UpdatePluginMenus();
  EXPECT_EQ(0x100u, frame->GetPluginMenuState() & 0x300);
  EXPECT_EQ(0u, GetMenuState(bar, 0x3020, MF_BYCOMMAND) & MF_GRAYED);
  TSocketLink link;
  Connect(link);
  EXPECT_EQ(0x200u, frame->GetPluginMenuState() & 0x300);
  frame->UpdatePluginMenus();
  EXPECT_NE(0u, GetMenuState(bar, 0x3020, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(0u, GetMenuState(bar, 0x3021, MF_BYCOMMAND) & MF_GRAYED);
  win->stateFlags &= ~CHS_PORT_OPEN;
  frame->UpdatePluginMenus();
  EXPECT_EQ(0u, GetMenuState(bar, 0x3020, MF_BYCOMMAND) & MF_GRAYED);
  FreePluginMenus();
}

}  // namespace

namespace {

// The frame's side as a recording: the buttons it is given.
class TButtonHost : public TPluginMenuHost {
 public:
  HMENU MainMenu() override { return nullptr; }
  int MenuOffset() override { return 0; }
  HMENU SystemMenu() override { return nullptr; }
  int* MenuCounter(int, int) override { return nullptr; }
  int AddButton(DWORD id, LONG position, const char* text, const char*, HBITMAP strip) override {
    BITMAP size = {};
    if (strip) GetObjectA(strip, sizeof size, &size);
    if (strip && colours.empty())
      colours = {Pixel(strip, 1), Pixel(strip, size.bmWidth / 3 + 1), Pixel(strip, 2 * size.bmWidth / 3 + 1)};
    if (strip) DeleteObject(strip);
    added.push_back(std::to_string(id) + " " + std::to_string(position) + " " + (text ? text : "-") + " " +
                    std::to_string(size.bmWidth) + "x" + std::to_string(size.bmHeight));
    return 1;
  }
  static COLORREF Pixel(HBITMAP bitmap, int x) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF colour = GetPixel(dc, x, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
  }
  std::vector<std::string> added;
  std::vector<COLORREF> colours;
};

HBITMAP Filled(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 15);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 15};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

// A button's bitmaps go to the frame as one strip, side by side; a
// separator has no identifier; both answer 0.
TEST(PluginButtons, BitmapsBecomeOneStrip) {
  TButtonHost host;
  SetPluginMenuHost(&host);
  HBITMAP red = Filled(RGB(255, 0, 0)), green = Filled(RGB(0, 255, 0)), blue = Filled(RGB(0, 0, 255));
  QvPluginMenu button = Item(0x3100, 14, 2, "Button");
  button.bitmaps[0] = red;
  button.bitmaps[1] = green;
  button.bitmaps[2] = blue;
  EXPECT_EQ(0, PluginNewMenu(&button));
  QvPluginMenu single = Item(0x3101, 14, -1, "Single");
  single.bitmaps[0] = red;
  EXPECT_EQ(0, PluginNewMenu(&single));
  QvPluginMenu separator = Item(0x3102, 15, 3, "Gap");
  EXPECT_EQ(0, PluginNewMenu(&separator));
  EXPECT_EQ((std::vector<std::string>{"12544 2 Button 48x15", "12545 -1 Single 16x15", "0 3 - 0x0"}), host.added);
  EXPECT_EQ((std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}), host.colours);
  SetPluginMenuHost(nullptr);
  for (HBITMAP b : {red, green, blue}) DeleteObject(b);
  FreePluginMenus();
}
