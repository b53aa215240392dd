// The file view's channel nodes in the program's frame: the channel store's
// own trees (the naming module loaded by name) in the pane of a hidden frame,
// channel files in its channel folder naming the exchange emulator, opened,
// locked and shown as the operator does it from the tree.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chanlock.h"
#include "chanpages.h"
#include "dispatch.h"
#include "filetypes.h"
#include "fileview.h"
#include "pxtest_answer.h"
#include "roadlink.h"
#include "sheetdriver.h"

namespace {

typedef std::vector<std::string> Texts;

const int kSheetOk = 294;
const int kStoreProperties = 308;  // the store's "&Properties"
const int kStoreClone = 336;       // the store's "C&lone"

// The entries of the pop-up menu shown at the moment: "-" a separator,
// "~" before a greyed entry, "*" before a checked one. The menu is closed.
Texts shownMenu;
bool menuSeen = false;

void CALLBACK ReadShownMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND popup = FindWindowA("#32768", nullptr);
  if (!popup || !IsWindowVisible(popup)) return;
  KillTimer(nullptr, id);
  HMENU menu = (HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0);
  shownMenu.clear();
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if ((state & MF_SEPARATOR) && !(state & MF_POPUP)) {
      shownMenu.push_back("-");
      continue;
    }
    std::string entry = text;
    if (state & MF_CHECKED) entry = "*" + entry;
    if (state & MF_GRAYED) entry = "~" + entry;
    shownMenu.push_back(entry);
  }
  menuSeen = true;
  EndMenu();
}

class FileViewChannels : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // The Ravix target knows the exchange's prompt by its ETX.
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
    ASSERT_NE(0, Emulator->Start());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("fvchn", "fvwork", "bench");
    channels = bench->channelFolder.folder;
    guard = new THangGuard;
    LockChoices.passwordRequired = 0;
  }
  void TearDown() override {
    if (TFileTreeWin* pane = TFileTreeWin::Current)
      if (pane->Handle()) DestroyWindow(pane->Handle());
    PumpPending();
    StopBench();
    delete guard;
  }

  // A channel file of the channel folder (or a folder below it) whose name
  // is not its file's stem.
  std::string ChannelFile(const std::string& file, const char* name) {
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    std::string path = channels + "\\" + file;
    size_t slash = path.find_last_of('\\');
    CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    return WriteTestChannelFile(path.substr(0, slash), path.substr(slash + 1), Emulator->Port(), setup);
  }

  // The pane as the frame's File View command opens it; its tree window.
  HWND OpenPane() {
    frame->DispatchCommand(CmTreeBut, 0);
    PumpPending();
    TFileTreeWin* pane = TFileTreeWin::Current;
    return pane && pane->Tree() ? pane->Tree()->Handle() : nullptr;
  }

  std::string Text(HWND tree, HTREEITEM item) {
    char text[512] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &tv);
    return text;
  }
  // The child of the item with the text, the item expanded first.
  HTREEITEM Child(HWND tree, HTREEITEM item, const std::string& text) {
    if (item != TVI_ROOT) TreeView_Expand(tree, item, TVE_EXPAND);
    PumpPending();
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c))
      if (Text(tree, c) == text) return c;
    return nullptr;
  }
  Texts Children(HWND tree, HTREEITEM item) {
    Texts texts;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c))
      texts.push_back(Text(tree, c));
    return texts;
  }
  POINT Center(HWND tree, HTREEITEM item) {
    TreeView_EnsureVisible(tree, item);
    RECT r = {};
    TreeView_GetItemRect(tree, item, &r, TRUE);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The button's first press selects the item; the double click follows.
  void DoubleClick(HWND tree, HTREEITEM item) {
    TreeView_SelectItem(tree, item);
    POINT p = Center(tree, item);
    SendMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpPending();
  }
  // The node's context menu as the operator opens it, read while shown.
  Texts ContextMenu(HWND tree, HTREEITEM item) {
    TreeView_SelectItem(tree, item);
    POINT p = Center(tree, item);
    ClientToScreen(tree, &p);
    menuSeen = false;
    shownMenu.clear();
    SetTimer(nullptr, 0, 50, ReadShownMenu);
    SendMessageA(GetParent(tree), WM_CONTEXTMENU, (WPARAM)tree, MAKELPARAM(p.x, p.y));
    PumpPending();
    return menuSeen ? shownMenu : Texts{"(no menu)"};
  }
  // A command of the node's menu, as choosing it sends it to the tree.
  void Choose(HWND tree, HTREEITEM item, int id) {
    TreeView_SelectItem(tree, item);
    SendMessageA(tree, WM_COMMAND, (WPARAM)id, 0);
    PumpPending();
  }

  TIOWin* ChannelNamed(const char* name) {
    int number = frame->FindChannelByName(name, 0);
    return number > 0 ? frame->GetChannel((unsigned)number) : nullptr;
  }
  bool ReadUntil(TIOWin* w, const std::function<bool()>& condition, DWORD ms = 90000) {
    return PumpUntil(
        [&] {
          if (w->Comm().CommState() == 2) w->Receive();
          return condition();
        },
        ms);
  }

  std::string channels;
  THangGuard* guard = nullptr;
};

// A double click on a channel of "My Channels", in a folder below the
// channel folder and named otherwise than its file: that channel opens,
// connects and carries the operator's command to the exchange and its reply
// back.
TEST_F(FileViewChannels, ADoubleClickOpensTheChannelAndItsTrafficFlows) {
  const std::string path = ChannelFile("region\\msc1.chn", "Exchange One");
  HWND tree = OpenPane();
  ASSERT_TRUE(tree);
  HTREEITEM mine = Child(tree, TVI_ROOT, "My Channels");
  ASSERT_TRUE(mine);
  HTREEITEM region = Child(tree, mine, "region");
  ASSERT_TRUE(region);
  HTREEITEM node = Child(tree, region, "msc1");
  ASSERT_TRUE(node);
  const int clients = Emulator->ClientCount();

  DoubleClick(tree, node);
  TIOWin* opened = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (opened = ChannelNamed("Exchange One")) != nullptr; }, 60000));
  EXPECT_EQ(opened, frame->GetChannel(0)) << "the active channel";
  char file[MAX_PATH] = "";
  Nc.GetChannelProp(opened->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
  EXPECT_STRCASEEQ(path.c_str(), file);
  ASSERT_TRUE(ReadUntil(opened, [&] { return opened->IsConnected() && opened->promptState == 2; }))
      << "connected, the exchange's prompt; comm state " << opened->Comm().CommState() << ", port "
      << opened->GetPortState() << ", clients " << Emulator->ClientCount() << "; the pane: "
      << ::testing::PrintToString(PaneLines(opened));
  EXPECT_GT(Emulator->ClientCount(), clients);

  ASSERT_EQ(1, opened->Engine().send.SendCommand("EXA;", 4, 1, 0));
  EXPECT_TRUE(ReadUntil(opened, [&] { return FindPaneLine(opened, "EXECUTED") >= 0; }))
      << "port " << opened->GetPortState() << "; the pane: " << ::testing::PrintToString(PaneLines(opened));
  const std::vector<std::string> got = Emulator->Client(Emulator->ClientCount()).commands;
  EXPECT_NE(got.end(), std::find(got.begin(), got.end(), "EXA;")) << ::testing::PrintToString(got);
  // A second double click brings no second window.
  const int open = frame->OpenChannelCount();
  DoubleClick(tree, node);
  EXPECT_EQ(open, frame->OpenChannelCount());
}

// The menu of a channel node says whether its channel is open and locked;
// "Lock..." locks the open channel through the frame's own dialog and
// "Properties" shows the open channel's own sheet, whose change it takes.
TEST_F(FileViewChannels, TheChannelMenuLocksTheOpenChannelAndShowsItsSheet) {
  const std::string path = ChannelFile("msc2.chn", "Exchange Two");
  HWND tree = OpenPane();
  ASSERT_TRUE(tree);
  TFileTree* pane = TFileTreeWin::Current->Tree();
  HTREEITEM mine = Child(tree, TVI_ROOT, "My Channels");
  ASSERT_TRUE(mine);
  HTREEITEM node = Child(tree, mine, "msc2");
  ASSERT_TRUE(node);

  const Texts closedMenu = ContextMenu(tree, node);
  EXPECT_NE(closedMenu.end(), std::find(closedMenu.begin(), closedMenu.end(), "&Open"))
      << ::testing::PrintToString(closedMenu);
  EXPECT_NE(closedMenu.end(), std::find(closedMenu.begin(), closedMenu.end(), "~&Lock..."))
      << "greyed while the channel is not open: " << ::testing::PrintToString(closedMenu);

  ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* chan = frame->GetChannel(0);
  ASSERT_TRUE(chan);
  // Another channel is the active one when the operator goes to the tree.
  ASSERT_TRUE(Open("other.chn"));
  ASSERT_NE(chan, frame->GetChannel(0));
  node = Child(tree, mine, "msc2");
  ASSERT_TRUE(node);
  EXPECT_EQ(chan->Number(), frame->FindChannelByName(path.c_str(), 1)) << "by its file";
  EXPECT_EQ(chan->Number(), frame->FindChannelByName("Exchange Two", 0)) << "by its name";
  const Texts openMenu = ContextMenu(tree, node);
  EXPECT_NE(openMenu.end(), std::find(openMenu.begin(), openMenu.end(), "~&Open")) << ::testing::PrintToString(openMenu);
  EXPECT_NE(openMenu.end(), std::find(openMenu.begin(), openMenu.end(), "&Lock..."))
      << ::testing::PrintToString(openMenu);

  {
    const std::string own = "Tellarc - Channel Properties #" + std::to_string(chan->Number());
    TSheetDriver driver([&](HWND sheet) {
      if (HWND mode = TSheetDriver::Page(sheet, {IDC_MODE_TTY, IDC_MODE_BUFFERED}))
        CheckRadioButton(mode, IDC_MODE_TTY, IDC_MODE_BUFFERED, IDC_MODE_TTY);
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    }, own.c_str());
    Choose(tree, node, kStoreProperties);
    ASSERT_TRUE(PumpUntil([&] { return driver.ran; }, 90000)) << "the channel's own sheet";
  }
  PumpPending();
  EXPECT_EQ(chan, frame->GetChannel(0)) << "brought forward";
  EXPECT_EQ(0, chan->LinkRecord().initialMode) << "the sheet's TTY mode";

  ASSERT_TRUE(Open("third.chn"));
  {
    DialogAnswerer lock({{IDOK, "", {{IDC_LOCK_USER, "op"}}, {{IDC_LOCK_CURRENT, true}, {IDC_LOCK_ALL, false}}}});
    Choose(tree, node, pane->CommandIds(4));
  }
  EXPECT_TRUE(chan->IsLocked());
  EXPECT_EQ(chan, frame->GetChannel(0));
  const Texts lockedMenu = ContextMenu(tree, node);
  EXPECT_NE(lockedMenu.end(), std::find(lockedMenu.begin(), lockedMenu.end(), "*&Lock..."))
      << ::testing::PrintToString(lockedMenu);
}

// Clone on a channel node copies its file and opens the copy's channel.
TEST_F(FileViewChannels, ACloneOpensTheCopysChannel) {
  const std::string path = ChannelFile("msc3.chn", "Exchange Three");
  HWND tree = OpenPane();
  ASSERT_TRUE(tree);
  HTREEITEM mine = Child(tree, TVI_ROOT, "My Channels");
  HTREEITEM node = mine ? Child(tree, mine, "msc3") : nullptr;
  ASSERT_TRUE(node);
  const int open = frame->OpenChannelCount();
  Choose(tree, node, kStoreClone);
  ASSERT_TRUE(PumpUntil([&] { return frame->OpenChannelCount() == open + 1; }, 60000));
  TIOWin* copy = frame->GetChannel(0);
  ASSERT_TRUE(copy);
  char file[MAX_PATH] = "";
  Nc.GetChannelProp(copy->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
  EXPECT_STRCASENE(path.c_str(), file) << "the copy, not the original";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file)) << file;
}

// The pane's own script folder, where the filter list shows channel files
// too: a double click on a channel file opens its channel, which connects;
// one on a command file opens its window.
std::string scriptFolder;
std::string ScriptRoot(int kind) { return kind == RootScripts ? scriptFolder : scriptFolder + "\\logs"; }

class FileViewScripts : public FileViewChannels {
 protected:
  // The pane over a script folder of the test's own, in place of the one
  // the start-up showed over the program's folders.
  HWND OpenScriptPane() {
    if (TFileTreeWin::Current) DestroyWindow(TFileTreeWin::Current->Handle());
    PumpPending();
    if (TFileTreeWin::Current) return nullptr;
    const TFileViewEnvironment environment = {ScriptRoot, SystemFileViewEnvironment.messageBox,
                                              SystemFileViewEnvironment.shiftDown};
    TFileTreeWin* pane = ShowFileView(frame, 0, 0, environment);
    return pane && pane->Tree() ? pane->Tree()->Handle() : nullptr;
  }
};

TEST_F(FileViewScripts, ADoubleClickOnAFileOpensItsChannelOrItsWindow) {
  scriptFolder = NewTestFolder("fvscripts");
  CreateDirectoryA((scriptFolder + "\\logs").c_str(), nullptr);
  std::string filters = std::string("Mine") + '\0' + "*.cmd;*.chn" + '\0' + '\0';
  SetFilterList(QV_FILTER_COMMAND, filters.data(), (int)filters.size());
  TTestChannelFile setup;
  setup.name = "Site";
  setup.target = "tgtravix.trg";
  WriteTestChannelFile(scriptFolder, "site.chn", Emulator->Port(), setup);
  const std::string script = scriptFolder + "\\a.cmd";
  ASSERT_TRUE(WriteBytes(script, "EXA;\r\n"));
  HWND tree = OpenScriptPane();
  ASSERT_TRUE(tree);
  HTREEITEM root = Child(tree, TVI_ROOT, "My Script Files");
  ASSERT_TRUE(root);
  HTREEITEM site = Child(tree, root, "site.chn");
  HTREEITEM commands = Child(tree, root, "a.cmd");
  ASSERT_TRUE(site && commands) << ::testing::PrintToString(Children(tree, root));

  DoubleClick(tree, site);
  TIOWin* opened = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (opened = ChannelNamed("Site")) != nullptr; }, 60000));
  EXPECT_TRUE(ReadUntil(opened, [&] { return opened->IsConnected() && opened->promptState == 2; }))
      << "connected, the exchange's prompt";

  ASSERT_EQ(nullptr, frame->FindCmdFileWin(script.c_str()));
  DoubleClick(tree, commands);
  EXPECT_NE(nullptr, frame->FindCmdFileWin(script.c_str()));
}

// A script file's menu names the active channel, and Transmit sends the
// file's commands to that channel's exchange.
TEST_F(FileViewScripts, AScriptFileIsTransmittedToTheActiveChannel) {
  scriptFolder = NewTestFolder("fvtransmit");
  CreateDirectoryA((scriptFolder + "\\logs").c_str(), nullptr);
  const std::string script = scriptFolder + "\\send.cmd";
  ASSERT_TRUE(WriteBytes(script, "EXA;\r\n"));
  HWND tree = OpenScriptPane();
  ASSERT_TRUE(tree);
  HTREEITEM root = Child(tree, TVI_ROOT, "My Script Files");
  ASSERT_TRUE(root);
  HTREEITEM node = Child(tree, root, "send.cmd");
  ASSERT_TRUE(node) << ::testing::PrintToString(Children(tree, root));

  ASSERT_TRUE(frame->OpenChannelFile(ChannelFile("target.chn", "Target").c_str(), 0, 0, TIOWin::OpenAsync));
  TIOWin* target = frame->GetChannel(0);
  ASSERT_TRUE(target);
  ASSERT_TRUE(ReadUntil(target, [&] { return target->IsConnected() && target->promptState == 2; }));
  const Texts menu = ContextMenu(tree, node);
  const std::string entry = "&Transmit to #" + std::to_string(target->Number());
  EXPECT_NE(menu.end(), std::find(menu.begin(), menu.end(), entry)) << ::testing::PrintToString(menu);

  const int client = Emulator->ClientCount();
  Choose(tree, node, FtTransmit);
  EXPECT_TRUE(ReadUntil(target, [&] { return FindPaneLine(target, "EXECUTED") >= 0; }))
      << ::testing::PrintToString(PaneLines(target));
  const std::vector<std::string> got = Emulator->Client(client).commands;
  EXPECT_NE(got.end(), std::find(got.begin(), got.end(), "EXA;")) << ::testing::PrintToString(got);
}

// A printout folder below "Diverging Printouts" offers the comparison,
// which makes it the active channel's diverging folder.
TEST_F(FileViewScripts, CompareSetsTheActiveChannelsDivergingFolder) {
  scriptFolder = NewTestFolder("fvdiverge");
  const std::string printouts = scriptFolder + "\\logs\\Diverging Printouts";
  const std::string folderPath = printouts + "\\#1\\20201010 101010 MSC";
  for (const std::string& dir : {scriptFolder + "\\logs", printouts, printouts + "\\#1", folderPath})
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
  HWND tree = OpenScriptPane();
  ASSERT_TRUE(tree);
  HTREEITEM logs = Child(tree, TVI_ROOT, "My Log Files");
  HTREEITEM diverging = logs ? Child(tree, logs, "Diverging Printouts") : nullptr;
  HTREEITEM channel = diverging ? Child(tree, diverging, "#1") : nullptr;
  HTREEITEM printout = channel ? Child(tree, channel, "20201010 101010 MSC") : nullptr;
  ASSERT_TRUE(printout);
  const Texts menu = ContextMenu(tree, printout);
  EXPECT_NE(menu.end(), std::find(menu.begin(), menu.end(), "&Compare printouts...")) << ::testing::PrintToString(menu);
  EXPECT_NE(menu.end(), std::find(menu.begin(), menu.end(), "~&Open")) << ::testing::PrintToString(menu);

  Choose(tree, printout, FtComparePrintouts);
  // The channel's diverging folder (its property of the channel store).
  static const GUID kDivergingFolder = {0xED4774BC, 0x710C, 0x4FF5, {0x9E, 0xD9, 0x88, 0x8D, 0x54, 0xE7, 0x63, 0xBA}};
  char stored[MAX_PATH] = "";
  Nc.GetChannelProp(frame->GetChannel(0)->NcChannel(), &kDivergingFolder, 0, stored, sizeof stored - 1);
  EXPECT_STRCASEEQ(folderPath.c_str(), stored);
}

}  // namespace
