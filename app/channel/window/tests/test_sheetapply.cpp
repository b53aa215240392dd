// What a channel window does after its property sheet was applied, through
// the real window, frame and sheet of the naming module: the raw data log
// and high security reach the telnet driver of a channel connected to the
// exchange emulator, the switch text and the short command file are read
// again, the recent entry and title follow the name; and the comment form
// the panes and command-file windows take from the target's type.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include "apptest.h"
#include "cfwin.h"
#include "chanpages.h"
#include "cmdwin.h"
#include "document.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "mmlemu.h"
#include "plugins.h"
#include "protocol.h"
#include "pxapp.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "recent.h"
#include "regutil.h"
#include "roadlink.h"
#include "sheetdriver.h"
#include "shotsave.h"
#include "showwin.h"
#include "startup.h"
#include "targetpages.h"
#include "viewwin.h"

namespace {

const int kSheetOk = 294;
// The warning's OK button of the raw data box.
const int kWarningOk = 8;

TMmlEmulator* Emulator = nullptr;

// Where the telnet driver writes the raw data of a channel.
std::string RawLogPath(int number) {
  char documents[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, SHGFP_TYPE_CURRENT, documents))) return std::string();
  std::string folder = std::string(documents) + "\\Tellarc\\LogFiles";
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder = documents;
  return folder + "\\RawLog" + std::to_string(number) + ".log";
}

// A file another handle still writes.
std::string ReadShared(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

void Click(HWND page, int id) {
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

bool ChooseCombo(HWND page, int id, const char* text) {
  HWND combo = GetDlgItem(page, id);
  int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  if (at < 0) return false;
  SendMessageA(combo, CB_SETCURSEL, at, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
  return true;
}

struct TFindEdit {
  const char* old;
  HWND found;
};

BOOL CALLBACK FindEditProc(HWND child, LPARAM arg) {
  TFindEdit* f = (TFindEdit*)arg;
  char cls[16] = "", text[300] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Edit")) return TRUE;
  GetWindowTextA(child, text, sizeof text);
  if (strcmp(text, f->old)) return TRUE;
  f->found = child;
  return FALSE;
}

// Gives the sheet's edit that shows the old text the new one.
bool Rename(HWND sheet, const char* old, const char* now) {
  TFindEdit find = {old, nullptr};
  EnumChildWindows(sheet, FindEditProc, (LPARAM)&find);
  if (!find.found) return false;
  SetWindowTextA(find.found, now);
  return true;
}

class SheetApplyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    Emulator = new TMmlEmulator();
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    Emulator->AddCommand("ORDX", {"ORDERED"}, false);
    ASSERT_NE(0, Emulator->Start());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    guard = new THangGuard;
    bench = new TFrameBench("sheetchn", "sheetapply");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
    delete guard;
  }

  TIOWin* Open(const char* file, const char* target) {
    TTestChannelFile setup;
    setup.name = file;
    if (target) setup.target = target;
    std::string path = WriteTestChannelFile(folder, file, Emulator->Port(), setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }

  // Runs the frame's read road until the condition holds.
  bool Pump(TIOWin* win, const std::function<bool()>& condition, DWORD timeout = 90000) {
    DWORD start = GetTickCount();
    for (;;) {
      if (win->Comm().CommState() == 2) win->Receive();
      if (condition()) return true;
      if (GetTickCount() - start > timeout) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      PumpPending();
    }
  }

  // A channel through the telnet driver to the emulator, at its prompt.
  TIOWin* Connected(const char* file) {
    TIOWin* win = Open(file, "tgtravix.trg");
    if (!win || !win->Link().IsLoaded()) return nullptr;
    clients = Emulator->ClientCount();
    if (win->Ports().OpenPort(nullptr, TIOWin::OpenAsync) != 1) return nullptr;
    // The port opens released; the emulator asks for no login, so the
    // channel is taken as logged in once the exchange has greeted it.
    if (!Pump(win, [&] { return win->Comm().CommState() == 2 && win->GetPortState() == PORT_RELEASED; })) {
      ADD_FAILURE() << "comm state " << win->Comm().CommState() << ", port state " << win->GetPortState();
      return nullptr;
    }
    win->SetPortState(PORT_CONNECTED);
    if (!Pump(win, [&] { return Shown(win, "<"); })) {
      ADD_FAILURE() << "no greeting";
      return nullptr;
    }
    if (Emulator->ClientCount() <= clients) return nullptr;
    clients = Emulator->ClientCount();
    return win;
  }

  // A line of the output pane that reads so.
  static bool Shown(TIOWin* win, const char* text) {
    TQvDocument* doc = win->ShowPane()->GetDocument();
    for (int i = 0; i < doc->GetLineCount(); ++i)
      if (!strcmp(doc->GetLinePtr(i), text)) return true;
    return false;
  }

  // Sends a command through the channel's target driver and waits for the
  // exchange's reply in the output pane.
  bool Command(TIOWin* win, const char* text, const char* reply) {
    size_t before = Emulator->Client(clients).commands.size();
    std::string line = std::string(text) + "\r";
    if (!win->Link().Write(line.c_str(), (int)line.size())) return false;
    return Pump(win, [&] { return Emulator->Client(clients).commands.size() > before && Shown(win, reply); });
  }

  // Runs the sheet with the script on it and OK.
  void RunSheet(TIOWin* win, const std::function<void(HWND)>& script) {
    TSheetDriver driver([&](HWND sheet) {
      script(sheet);
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
    EXPECT_TRUE(driver.ran);
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  int clients = 0;
};

// The raw data box of the Logging page opens the driver's raw log at once
// on the open port: the typed command and the reply go into it; cleared, it
// closes the log, and the next command stays out of it.
TEST_F(SheetApplyTest, RawDataLogTakesTheTrafficUntilSwitchedOff) {
  TIOWin* win = Connected("rawlog.chn");
  ASSERT_TRUE(win);
  std::string raw = RawLogPath(win->Number());
  ASSERT_FALSE(raw.empty());
  DeleteFileA(raw.c_str());
  ASSERT_EQ(0, Nc.CAMode(win->NcChannel(), PROTOCOL_MODE_RAW_LOG, PROTOCOL_MODE_QUERY));

  std::string warning;
  RunSheet(win, [&](HWND sheet) {
    HWND log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
    if (!log) return;
    CheckDlgButton(log, IDC_LOG_RAW, BST_CHECKED);
    Click(log, IDC_LOG_RAW);
    HWND box = TSheetDriver::WaitForBox("Tellarc - Warning", sheet);
    if (!box) return;
    warning = "shown";
    PostMessageA(box, WM_COMMAND, kWarningOk, 0);
    DWORD start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < 60000) Sleep(20);
  });
  ASSERT_EQ("shown", warning);
  EXPECT_EQ(1, win->Records().extra.rawData);
  EXPECT_EQ(1, Nc.CAMode(win->NcChannel(), PROTOCOL_MODE_RAW_LOG, PROTOCOL_MODE_QUERY));
  ASSERT_TRUE(Command(win, "EXEX;", "EXECUTED"));
  EXPECT_TRUE(Pump(win, [&] { return ReadShared(raw).find("EXECUTED") != std::string::npos; }))
      << "the reply reaches the raw log";
  std::string logged = ReadShared(raw);
  EXPECT_NE(std::string::npos, logged.find("EXEX;")) << "the command reaches the raw log";

  RunSheet(win, [&](HWND sheet) {
    HWND log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
    if (log) CheckDlgButton(log, IDC_LOG_RAW, BST_UNCHECKED);
  });
  EXPECT_EQ(0, win->Records().extra.rawData);
  EXPECT_EQ(0, Nc.CAMode(win->NcChannel(), PROTOCOL_MODE_RAW_LOG, PROTOCOL_MODE_QUERY));
  ASSERT_TRUE(Command(win, "ORDX;", "ORDERED"));
  logged = ReadShared(raw);
  EXPECT_NE(std::string::npos, logged.find("EXEX;")) << "the log is kept";
  EXPECT_EQ(std::string::npos, logged.find("ORDX")) << logged;
  EXPECT_TRUE(DeleteFileA(raw.c_str())) << "the driver let the file go";
}

// "High security level" of the Links page reaches the driver of the open
// port, and the raw data box is no longer offered; cleared, both go back.
TEST_F(SheetApplyTest, HighSecurityReachesTheDriverAndLocksTheRawBox) {
  TIOWin* win = Connected("secure.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  ASSERT_EQ(0, Nc.CAMode(channel, PROTOCOL_MODE_HIGH_SECURITY, PROTOCOL_MODE_QUERY));
  RunSheet(win, [&](HWND sheet) {
    HWND links = TSheetDriver::Page(sheet, {IDC_LINK_HIGH_SECURITY, IDC_LINK_SHORT_FILE});
    if (links) {
      CheckDlgButton(links, IDC_LINK_HIGH_SECURITY, BST_CHECKED);
      Click(links, IDC_LINK_HIGH_SECURITY);
    }
  });
  EXPECT_EQ(1, win->LogRecord().highSecurity);
  EXPECT_EQ(1, Nc.CAMode(channel, PROTOCOL_MODE_HIGH_SECURITY, PROTOCOL_MODE_QUERY));

  int rawEnabled = -1;
  RunSheet(win, [&](HWND sheet) {
    HWND log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
    HWND links = TSheetDriver::Page(sheet, {IDC_LINK_HIGH_SECURITY, IDC_LINK_SHORT_FILE});
    if (log) {
      NMHDR note = {log, NCSHEET_PLACEHOLDER, (UINT)NCPN_SETACTIVE};
      SendMessageA(log, WM_NOTIFY, NCSHEET_PLACEHOLDER, (LPARAM)&note);
      rawEnabled = IsWindowEnabled(GetDlgItem(log, IDC_LOG_RAW));
    }
    if (links) {
      CheckDlgButton(links, IDC_LINK_HIGH_SECURITY, BST_UNCHECKED);
      Click(links, IDC_LINK_HIGH_SECURITY);
    }
  });
  EXPECT_EQ(0, rawEnabled);
  EXPECT_EQ(0, win->LogRecord().highSecurity);
  EXPECT_EQ(0, Nc.CAMode(channel, PROTOCOL_MODE_HIGH_SECURITY, PROTOCOL_MODE_QUERY));
  // The channel still works.
  EXPECT_TRUE(Command(win, "EXEX;", "EXECUTED"));
}

// The switch text of the Mode page, the short command file of the Links
// page and a new name given while the sheet is open all take effect at
// once: a short command typed in the input pane expands and goes out, and
// the title and the recent entry show the new name.
TEST_F(SheetApplyTest, SwitchTextShortCommandsAndNameFollowTheSheet) {
  TIOWin* win = Connected("shortcmd.chn");
  ASSERT_TRUE(win);
  std::string shortFile = folder + "\\short.cmd";
  {
    FILE* file = fopen(shortFile.c_str(), "w");
    ASSERT_TRUE(file);
    fputs("%EX%EXEX:N=7;\n", file);
    fclose(file);
  }
  EXPECT_EQ(nullptr, win->Comm().File().SwitchText());
  ASSERT_TRUE(frame->mruChannels);
  bool renamed = false;
  RunSheet(win, [&](HWND sheet) {
    HWND mode = TSheetDriver::Page(sheet, {IDC_MODE_TTY, IDC_MODE_SWITCH, IDC_MODE_SWITCH_TEXT});
    HWND links = TSheetDriver::Page(sheet, {IDC_LINK_HIGH_SECURITY, IDC_LINK_SHORT_FILE});
    if (mode) {
      CheckDlgButton(mode, IDC_MODE_SWITCH, BST_CHECKED);
      SetDlgItemTextA(mode, IDC_MODE_SWITCH_TEXT, "SWX(62)");
    }
    if (links) SetDlgItemTextA(links, IDC_LINK_SHORT_FILE, shortFile.c_str());
    // The naming module's own page renames the channel.
    renamed = Rename(sheet, "shortcmd.chn", "renamed");
  });
  ASSERT_TRUE(renamed) << "the name's edit on the sheet";
  EXPECT_TRUE(win->changeFlags & CHG_SWITCH_TEXT);
  EXPECT_TRUE(win->changeFlags & CHG_SHORT_CMD_FILE);
  ASSERT_NE(nullptr, win->Comm().File().SwitchText());
  EXPECT_STREQ("SWX>", win->Comm().File().SwitchText());

  // The short command expands in the input pane.
  TCmdWin* input = win->CmdPane();
  HWND pane = input->Handle();
  for (const char* p = "%ex"; *p; ++p) SendMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
  TQvDocument* doc = input->GetDocument();
  EXPECT_STREQ("EXEX:N=7;", doc->GetLinePtr(doc->GetLineCount() - 1));

  char title[300] = "";
  GetWindowTextA(win->Handle(), title, sizeof title);
  EXPECT_EQ("#" + std::to_string(win->Number()) + " renamed", std::string(title));
  const char* recent = frame->mruChannels->Get(1);
  ASSERT_NE(nullptr, recent);
  EXPECT_EQ(0, strncmp(recent, (std::to_string(win->Number()) + "|renamed|").c_str(),
                       std::to_string(win->Number()).size() + 9))
      << recent;
  DeleteFileA(shortFile.c_str());
}

// Every applied sheet ends the same way, whatever it changed: the panes
// take the line limits of the appearance record as it is stored now, and a
// channel without a working target is marked for the diagnostics.
TEST_F(SheetApplyTest, EveryAppliedSheetTakesLineLimitsAndMarksAMissingTarget) {
  TIOWin* win = Open("always.chn", nullptr);
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  ChannelAppearanceSettings appearance;
  appearance.Load(channel);
  appearance.maxOutputLines = 300;
  ASSERT_TRUE(appearance.Save(channel));
  win->Comm().ClearDiagnostics(TChannelComm::DiagTarget);
  // A sheet that changes nothing of its own.
  RunSheet(win, [](HWND) {});
  EXPECT_EQ(300, win->ShowPane()->MaxLines());
  EXPECT_TRUE(win->Comm().DiagnosticFlags() & TChannelComm::DiagTarget);
  // Cancelled, nothing is applied.
  appearance.maxOutputLines = 400;
  ASSERT_TRUE(appearance.Save(channel));
  {
    TSheetDriver driver([](HWND sheet) { PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_EQ(300, win->ShowPane()->MaxLines());
}

// The test plug-in's log of what it was told.
std::string PluginLog() {
  char text[8192] = "";
  RegReadValue(HKEY_CURRENT_USER, "Software\\Norvalis\\TellarcTest\\PluginLog", "Log", text, sizeof text);
  return text;
}

// An applied sheet tells the plug-ins that the channel changed (notice 5);
// a cancelled one tells them nothing.
TEST_F(SheetApplyTest, PluginsHearTheChannelChangedOnlyWhenApplied) {
  TIOWin* win = Open("plugin.chn", nullptr);
  ASSERT_TRUE(win);
  ASSERT_NE(nullptr, LoadPlugin(Bin("app_testplugin_a.dll").c_str()));
  RegDeleteValueAt(HKEY_CURRENT_USER, "Software\\Norvalis\\TellarcTest\\PluginLog", "Log");
  {
    TSheetDriver driver([](HWND sheet) { PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_EQ(std::string::npos, PluginLog().find("A:5/")) << PluginLog();
  RunSheet(win, [](HWND) {});
  std::string log = PluginLog();
  UnloadPlugins();
  EXPECT_NE(std::string::npos, log.find("A:5/")) << log;
}

BOOL CALLBACK CollectTextProc(HWND child, LPARAM arg) {
  char text[1024] = "";
  GetWindowTextA(child, text, sizeof text);
  *(std::string*)arg += std::string(text) + "\n";
  return TRUE;
}

// A channel whose port stays closed after the sheet runs its diagnostics
// at once; without a target that is the diagnostics dialog, which leads to
// the target page.
TEST_F(SheetApplyTest, DiagnosticsFollowTheSheetOfAChannelWithoutTarget) {
  TIOWin* win = Open("diag.chn", nullptr);
  ASSERT_TRUE(win);
  ChannelOpenModeSettings link;
  link.Load(win->NcChannel());
  link.openPort = 0;
  link.showDiagnostics = 1;
  ASSERT_TRUE(link.Save(win->NcChannel()));
  // What the window's opening found out is not what the sheet finds.
  win->Comm().ClearDiagnostics(TChannelComm::DiagTarget);
  ShowWindow(frame->Handle(), SW_SHOWNA);
  std::string shown;
  {
    TSheetDriver driver([&](HWND sheet) {
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
      HWND box = TSheetDriver::WaitForBox("Tellarc - Channel diagnostics #", sheet);
      if (!box) return;
      EnumChildWindows(box, CollectTextProc, (LPARAM)&shown);
      PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  ShowWindow(frame->Handle(), SW_HIDE);
  EXPECT_NE(std::string::npos, shown.find("No target type has been selected.")) << shown;
  EXPECT_FALSE(win->StateFlags() & CHS_PORT_OPEN);
}

// ------------------------------------------------- target type 3 comments

bool Bang(TViewWin* view) { return view && (view->Flags() & TViewWin::VfBangComments) != 0; }

// Target type 3 writes its comments as "/*" ... "*/": the channel's output
// and input panes and its command-file windows paint them so while such a
// target is loaded, and "!" comments again after the sheet chose another.
TEST_F(SheetApplyTest, TargetTypeThreeSwitchesTheCommentFormOfPanesAndCommandFiles) {
  TIOWin* win = Open("kestrax.chn", "tgtkestrax.trg");
  ASSERT_TRUE(win);
  std::string cmd = folder + "\\kestrax.cmd";
  {
    FILE* file = fopen(cmd.c_str(), "w");
    ASSERT_TRUE(file);
    fputs("/* a comment */\n", file);
    fclose(file);
  }
  ASSERT_NE(0, frame->OpenCmdFile(cmd.c_str(), 0, nullptr, 1, win->Number()));
  TCFWin* cmdWin = frame->FindCmdFileWin(cmd.c_str());
  ASSERT_TRUE(cmdWin);
  ASSERT_EQ(win->Number(), cmdWin->ChannelNumber());
  if (!win->Comm().CommState()) {
    ASSERT_TRUE(win->Comm().StartCommInterface());
  }
  ASSERT_TRUE(win->Comm().LoadChannelTarget());
  ASSERT_EQ(3, win->Link().DriverType());
  EXPECT_FALSE(Bang(win->OutputPane()));
  EXPECT_FALSE(Bang(win->InputPane()));
  EXPECT_FALSE(Bang(cmdWin->View()));

  RunSheet(win, [&](HWND sheet) {
    HWND page = TSheetDriver::Page(sheet, {IDC_TRG_TYPE, IDC_TRG_PROMPTS, IDC_TRG_TRANSLATION});
    if (page) ChooseCombo(page, IDC_TRG_TYPE, "Ravix 3 (Corvid)");
  });
  EXPECT_TRUE(win->changeFlags & CHG_TARGET);
  ASSERT_EQ(2, win->Link().DriverType());
  EXPECT_TRUE(Bang(win->OutputPane()));
  EXPECT_TRUE(Bang(win->InputPane()));
  EXPECT_TRUE(Bang(cmdWin->View()));
}

// A login of flag 0 starts a new reply: the output pane's reply document
// is emptied; a login of flag 1 keeps it.
TEST_F(SheetApplyTest, LoginOfFlagZeroEmptiesTheReplyLines) {
  TIOWin* win = Connected("reply.chn");
  ASSERT_TRUE(win);
  ASSERT_TRUE(Command(win, "EXEX;", "EXECUTED"));
  TShowWin* output = win->ShowPane();
  ASSERT_TRUE(Pump(win, [&] { return output->GetReplyDocument()->GetLineCount() > 1; }));
  int lines = output->GetReplyDocument()->GetLineCount();
  ASSERT_EQ(1, win->Link().Connect(nullptr, nullptr, 1));
  EXPECT_EQ(lines, output->GetReplyDocument()->GetLineCount());
  // The target connects again only from a settled port state.
  win->SetPortState(PORT_CONNECTED);
  ASSERT_EQ(1, win->Link().Connect(nullptr, nullptr, 0));
  TDocument* reply = output->GetReplyDocument();
  for (int i = 0; i < reply->GetLineCount(); ++i) {
    char text[4096] = "";
    reply->GetLineText(i, text);
    EXPECT_EQ(nullptr, strstr(text, "EXECUTED")) << i;
  }
  EXPECT_LT(reply->GetLineCount(), lines);
}

}  // namespace

// ------------------------------------------------------------- pictures

namespace {

class LockPictures : public SheetApplyTest {
 protected:
  void SetUp() override {
    if (!TSystem::GetSystem()) system = new TSystem;
    SheetApplyTest::SetUp();
  }
  void TearDown() override {
    SheetApplyTest::TearDown();
    delete system;
  }
  TSystem* system = nullptr;
};

// Not a test: the picture that scripts/lock-shots.sh takes under Xvfb of a
// channel window locked by the operator, its input pane showing the lock
// panel, as QV_SHOT_FOLDER\lock-channel.bmp.
TEST_F(LockPictures, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TIOWin* win = Open("locked.chn", "tgtravix.trg");
  ASSERT_TRUE(win);
  win->ShowPane()->AppendLine("<");
  ASSERT_TRUE(frame->LockChannels(0, "", "operator", "Channel locked for the night shift"));
  ASSERT_TRUE(win->IsLocked());
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  MoveWindow(frame->Handle(), 0, 0, 760, 520, TRUE);
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  SetForegroundWindow(frame->Handle());
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 1500) {
    RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    Sleep(50);
  }
  EXPECT_TRUE(SaveWindow(frame->Handle(), std::string(shots) + "\\lock-channel.bmp"));
  printf("picture: lock-channel.bmp\n");
}

}  // namespace
