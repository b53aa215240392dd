// What an operator meets in a shift with the real program: tellarc.exe
// started by the test in a prefix of its own with a channel file that names
// the exchange emulator, driven through its menus' commands and read from
// outside. A channel renamed in its properties shows its new name at once,
// the status information lists the loaded plug-ins, help and a tool that
// are not installed say so without a box to answer, and Find goes on into
// the output pane when the input pane has no match.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptest.h"
#include "dispatch.h"
#include "frametest.h"
#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "regutil.h"
#include "shotsave.h"
#include "startup.h"

namespace {

// Wine may run emulated, many times slower.
const DWORD kDeadline = 600000;
const int kSheetOk = 294, kSheetCancel = 295, kNameField = 297, kCreatedField = 299, kModifiedField = 300;
const int kChannelList = 597, kPluginList = 1433, kPluginText = 1434;
const int kFindCombo = 560, kFindForward = 564, kFindBackward = 565, kFindFromCursor = 570, kFindEntireScope = 571,
          kFindSearch = 572;
const int kBrowserList = 317, kBrowserAsList = 323;
const int kCalculatorTool = 466;  // the third entry of the first start's Tools menu

typedef std::function<bool(HWND)> TVisit;
BOOL CALLBACK Visit(HWND wnd, LPARAM arg) { return (*(TVisit*)arg)(wnd) ? TRUE : FALSE; }

std::string ClassOf(HWND wnd) {
  char name[64] = "";
  GetClassNameA(wnd, name, sizeof name);
  return name;
}

// The running program, seen from outside.
class TShiftProgram : public TProgramProcess {
 public:
  explicit TShiftProgram(const std::string& arguments) : TProgramProcess("tellarc.exe", arguments, kDeadline) {}
  HWND Frame() { return TopWindow(QV_FRAME_CLASS); }
  // A shown top-level window of the program: of the class when one is
  // given, with a caption that begins so, holding a control of the id.
  HWND Shown(const char* windowClass, const std::string& caption, int control = 0) {
    HWND found = nullptr;
    TVisit visit = [&](HWND wnd) {
      if (!Owns(wnd) || !IsWindowVisible(wnd)) return true;
      if (windowClass && ClassOf(wnd) != windowClass) return true;
      if (StoredWindowText(wnd).rfind(caption, 0) != 0) return true;
      if (control && !FindDescendant(wnd, control)) return true;
      found = wnd;
      return false;
    };
    EnumWindows(Visit, (LPARAM)&visit);
    return found;
  }
  HWND WaitFor(const char* windowClass, const std::string& caption, int control = 0) {
    HWND wnd = nullptr;
    PollUntil([&] { return (wnd = Shown(windowClass, caption, control)) != nullptr || !Running(); }, kDeadline);
    return wnd;
  }
  HWND ChannelWindow(const std::string& caption) {
    HWND found = nullptr;
    TVisit visit = [&](HWND wnd) {
      if (ClassOf(wnd) != "QvChannel" || StoredWindowText(wnd).rfind(caption, 0) != 0) return true;
      found = wnd;
      return false;
    };
    if (HWND frame = Frame()) EnumChildWindows(frame, Visit, (LPARAM)&visit);
    return found;
  }
  HWND WaitForChannel(const std::string& caption) {
    HWND win = nullptr;
    PollUntil([&] { return (win = ChannelWindow(caption)) != nullptr || !Running(); }, kDeadline);
    return win;
  }
  // Runs a frame command as its menu item does; the frame answers again
  // once it has run it.
  bool Command(int id) {
    HWND frame = Frame();
    if (!frame) return false;
    PostMessageA(frame, WM_COMMAND, (WPARAM)id, 0);
    return Responds();
  }
  // The frame's thread answers a message: it is not held by a box.
  bool Responds(DWORD limit = 60000) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(Frame(), WM_NULL, 0, 0, SMTO_NORMAL, limit, &ignored) != 0;
  }
  // A shown dialog of the program, other than the given one.
  HWND AnyDialog(HWND except = nullptr) {
    HWND found = nullptr;
    TVisit visit = [&](HWND wnd) {
      if (wnd == except || !Owns(wnd) || !IsWindowVisible(wnd) || ClassOf(wnd) != "#32770") return true;
      found = wnd;
      return false;
    };
    EnumWindows(Visit, (LPARAM)&visit);
    return found;
  }
  // What the program shows now, for a failure's message.
  std::string Showing() {
    std::string text;
    TVisit visit = [&](HWND wnd) {
      if (!Owns(wnd) || !IsWindowVisible(wnd)) return true;
      text += "[" + ClassOf(wnd) + " '" + StoredWindowText(wnd) + "']";
      return true;
    };
    EnumWindows(Visit, (LPARAM)&visit);
    return text;
  }
  // The panes of a channel window: 2 the output pane (the upper), 1 the
  // input pane, 0 neither.
  int PaneOf(HWND win, HWND pane) {
    if (!pane || !IsChild(win, pane) || ClassOf(pane).rfind("QvView", 0) != 0) return 0;
    int above = 0, below = 0;
    RECT own;
    GetWindowRect(pane, &own);
    TVisit visit = [&](HWND wnd) {
      if (wnd == pane || GetParent(wnd) != GetParent(pane) || ClassOf(wnd).rfind("QvView", 0) != 0) return true;
      RECT other;
      GetWindowRect(wnd, &other);
      (other.top < own.top ? above : below)++;
      return true;
    };
    EnumChildWindows(win, Visit, (LPARAM)&visit);
    return above ? 1 : below ? 2 : 0;
  }
  HWND FocusWindow(HWND win) {
    GUITHREADINFO info = {sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(win, nullptr), &info) ? info.hwndFocus : nullptr;
  }
  // The pane (1 input, 2 output) given the focus as the Window menu's
  // Input and Output give it; null when it never gets it.
  HWND FocusedPane(HWND win, int pane) {
    HWND focus = nullptr;
    PollUntil([&] {
      focus = FocusWindow(win);
      if (PaneOf(win, focus) == pane) return true;
      PostMessageA(Frame(), WM_COMMAND, pane == 1 ? CmInput : CmOutput, 0);
      Responds();
      return false;
    }, kDeadline);
    return PaneOf(win, focus) == pane ? focus : nullptr;
  }
  // The frame's file view pane, null when it has none.
  HWND FileView() {
    HWND found = nullptr;
    TVisit visit = [&](HWND wnd) {
      if (ClassOf(wnd) != "FileTreeWin") return true;
      found = wnd;
      return false;
    };
    if (HWND frame = Frame()) EnumChildWindows(frame, Visit, (LPARAM)&visit);
    return found;
  }
  // Ends the program through its frame's close.
  DWORD Close() {
    if (HWND frame = Frame()) PostMessageA(frame, WM_CLOSE, 0, 0);
    return Wait();
  }
};

// A list box row of another process: the wide message is the one carried
// across.
std::string ListText(HWND list, int row) {
  WCHAR wide[512] = L"";
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, row, 0);
  if (length < 0 || length >= 512) return "";
  SendMessageW(list, LB_GETTEXT, row, (LPARAM)wide);
  char text[1024] = "";
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

std::string ControlText(HWND dialog, int id) {
  HWND control = FindDescendant(dialog, id);
  char text[2048] = "";
  if (control) SendMessageA(control, WM_GETTEXT, sizeof text, (LPARAM)text);
  return text;
}

// A list view of the program, read and selected through memory in its
// process: the control's messages carry pointers of its own.
struct TRemoteBlock {
  TRemoteBlock(TProgramProcess& program) : process(program.process.hProcess) {
    block = (char*)VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteBlock() {
    if (block) VirtualFreeEx(process, block, 0, MEM_RELEASE);
  }
  HANDLE process;
  char* block;
};

int FindListViewRow(TProgramProcess& program, HWND list, const std::string& text) {
  TRemoteBlock remote(program);
  if (!remote.block) return -1;
  const int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int row = 0; row < rows; ++row) {
    LVITEMA item = {};
    item.cchTextMax = 512;
    item.pszText = remote.block + 1024;
    WriteProcessMemory(remote.process, remote.block, &item, sizeof item, nullptr);
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)remote.block);
    char got[513] = "";
    ReadProcessMemory(remote.process, remote.block + 1024, got, 512, nullptr);
    if (text == got) return row;
  }
  return -1;
}

void SelectListViewRow(TProgramProcess& program, HWND list, int row) {
  TRemoteBlock remote(program);
  LVITEMA state = {};
  state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  WriteProcessMemory(remote.process, remote.block, &state, sizeof state, nullptr);
  SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)remote.block);
}

class OperatorShift : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("ALLIP", {"ALARM LIST", "", "RLCMP ROUTE ALARM", "END"});
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("shift");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
  }
  // A Ravix channel file to the emulator, made long ago.
  std::string Channel(const std::string& file, const std::string& name,
                      const std::function<void(TPropList&)>& more = nullptr) {
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    setup.extra = [&](TPropList& list) {
      SYSTEMTIME made = {2019, 3, 5, 14, 10, 20, 30, 0};
      list.Set(&GUID_NC_CREATED_TIME, 0, &made, sizeof made);
      list.Set(&GUID_NC_MODIFIED_TIME, 0, &made, sizeof made);
      if (more) more(list);
    };
    return WriteTestChannelFile(channels.folder, file, emulator->Port(), setup);
  }
  // The program started as on a new desktop, which offers the channel
  // browser; the operator opens the channel there, its window comes up and
  // connects.
  void Start(std::unique_ptr<TShiftProgram>& program, const std::string& name) {
    const int before = emulator->ClientCount();
    program.reset(new TShiftProgram(""));
    ASSERT_TRUE(program->started);
    ASSERT_NO_FATAL_FAILURE(OpenFromBrowser(*program, name, 1));
    ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline));
  }
  // Opens the channel of the name from the channel browser, as channel
  // number n.
  void OpenFromBrowser(TShiftProgram& program, const std::string& name, int n) {
    HWND browser = program.WaitFor("#32770", "Tellarc - Roredi Dizoder", kBrowserList);
    ASSERT_TRUE(browser) << "the channel browser; shown: " << program.Showing();
    HWND list = FindDescendant(browser, kBrowserList);
    SendMessageA(GetParent(list), WM_COMMAND, kBrowserAsList, 0);
    int row = -1;
    ASSERT_TRUE(PollUntil([&] { return (row = FindListViewRow(program, list, name)) >= 0; }, kDeadline)) << name;
    SelectListViewRow(program, list, row);
    PostMessageA(browser, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PollUntil([&] { return !IsWindow(browser); }, kDeadline));
    ASSERT_TRUE(program.WaitForChannel("#" + std::to_string(n) + " " + name)) << program.Showing();
  }

  TCleanInstall keys;
  TChannelFolder channels{"shiftchn"};
  std::string folder;
  static TMmlEmulator* emulator;
};
TMmlEmulator* OperatorShift::emulator = nullptr;

// The General page's new name: the caption, the channel list of the
// Window menu and the page's "Last modified" follow at once.
TEST_F(OperatorShift, ARenamedChannelShowsItsNewNameAtOnce) {
  // As a channel made from the command line's parts: an element name that
  // is empty, which the caption passes over for the name.
  Channel("alpha.chn", "Alpha", [](TPropList& list) {
    PutText(list, GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, "");
  });
  std::unique_ptr<TShiftProgram> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, "Alpha"));
  PostMessageA(program->Frame(), WM_COMMAND, CmChannelProps, 0);
  HWND sheet = program->WaitFor("#32770", "Tellarc - Channel Properties #1", kNameField);
  ASSERT_TRUE(sheet) << program->Showing();
  const std::string created = ControlText(sheet, kCreatedField);
  const std::string modified = ControlText(sheet, kModifiedField);
  EXPECT_NE("", modified);
  // The page shows seconds: the rename comes in a later one.
  SYSTEMTIME shown;
  GetLocalTime(&shown);
  ASSERT_TRUE(PollUntil([&] {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wSecond != shown.wSecond;
  }, kDeadline));
  SendMessageA(FindDescendant(sheet, kNameField), WM_SETTEXT, 0, (LPARAM) "Bravo");
  PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(sheet); }, kDeadline));
  EXPECT_TRUE(PollUntil([&] { return program->ChannelWindow("#1 Bravo") != nullptr; }, 60000))
      << "the caption: " << program->Showing();

  // The Window menu's channel list, as its "More..." dialog shows it.
  PostMessageA(program->Frame(), WM_COMMAND, CmGotoMore, 0);
  HWND list = program->WaitFor("#32770", "Tellarc - Activate channel", kChannelList);
  ASSERT_TRUE(list) << program->Showing();
  HWND rows = FindDescendant(list, kChannelList);
  ASSERT_EQ(1, (int)SendMessageA(rows, LB_GETCOUNT, 0, 0));
  EXPECT_EQ("#1 Bravo", ListText(rows, 0));
  PostMessageA(list, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(list); }, kDeadline));

  PostMessageA(program->Frame(), WM_COMMAND, CmChannelProps, 0);
  sheet = program->WaitFor("#32770", "Tellarc - Channel Properties #1", kNameField);
  ASSERT_TRUE(sheet) << program->Showing();
  EXPECT_EQ("Bravo", ControlText(sheet, kNameField));
  EXPECT_EQ(created, ControlText(sheet, kCreatedField));
  EXPECT_NE(modified, ControlText(sheet, kModifiedField)) << "modified by the rename";
  PostMessageA(sheet, WM_COMMAND, kSheetCancel, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(sheet); }, kDeadline));
  EXPECT_EQ(0u, program->Close()) << program->Showing();
}

// Help > Status information, its Plug-ins tab: the loaded plug-ins by
// name, the chosen one's text beside.
TEST_F(OperatorShift, TheStatusInformationListsTheLoadedPlugins) {
  std::string plugins = std::string(QV_PRODUCT_KEY) + "\\Plugins";
  RegWriteValue(HKEY_CURRENT_USER, (plugins + "\\1 first").c_str(), nullptr, BesideTest("app_testplugin_a.dll").c_str(),
                REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (plugins + "\\2 second").c_str(), nullptr,
                BesideTest("app_testplugin_b.dll").c_str(), REG_SZ);
  std::unique_ptr<TShiftProgram> program;
  Channel("alpha.chn", "Alpha");
  ASSERT_NO_FATAL_FAILURE(Start(program, "Alpha"));
  PostMessageA(program->Frame(), WM_COMMAND, CmInfoDlg, 0);
  HWND sheet = program->WaitFor("#32770", "", kPluginList);
  ASSERT_TRUE(sheet) << program->Showing();
  HWND list = FindDescendant(sheet, kPluginList);
  ASSERT_EQ(2, (int)SendMessageA(list, LB_GETCOUNT, 0, 0));
  std::vector<std::string> names = {ListText(list, 0), ListText(list, 1)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"Test plug-in A", "Test plug-in B"}), names);
  const std::string text = ControlText(sheet, kPluginText);
  EXPECT_EQ(0u, text.find("Name=" + ListText(list, 0) + "\r\n")) << text;
  EXPECT_NE(std::string::npos, text.find("app_testplugin_")) << text;
  PostMessageA(sheet, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(sheet); }, kDeadline));
  EXPECT_EQ(0u, program->Close()) << program->Showing();
}

// Help Topics from the menu and F1 in the input pane, with no help file
// installed: a notice says so and waits for nobody; the frame goes on.
TEST_F(OperatorShift, HelpWithoutItsFileSaysSoWithoutABox) {
  Channel("alpha.chn", "Alpha");
  std::unique_ptr<TShiftProgram> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, "Alpha"));
  ASSERT_TRUE(program->Responds());
  for (int command : {(int)CmHelpTopics, (int)CmF1}) {
    SCOPED_TRACE(command);
    if (command == CmF1) ASSERT_TRUE(program->FocusedPane(program->ChannelWindow("#1 Alpha"), 1)) << "the input pane";
    ASSERT_TRUE(program->Command(command)) << "the frame is held: " << program->Showing();
    HWND notice = program->WaitFor(PX_HELPNOTICE_CLASS, "");
    ASSERT_TRUE(notice) << program->Showing();
    EXPECT_EQ(0u, StoredWindowText(notice).find("The help file 'tellarc.hlp' cannot be found"))
        << StoredWindowText(notice);
    EXPECT_FALSE(program->AnyDialog()) << "no box to answer: " << program->Showing();
    EXPECT_TRUE(program->Responds());
    // A click takes it away.
    PostMessageA(notice, WM_LBUTTONDOWN, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return !IsWindow(notice); }, kDeadline));
  }
  EXPECT_EQ(0u, program->Close()) << program->Showing();
}

// Find in a channel window whose input pane holds no match goes on into
// the output pane, which then has the focus with the match selected.
TEST_F(OperatorShift, FindGoesOnIntoTheOutputPane) {
  Channel("alpha.chn", "Alpha");
  std::unique_ptr<TShiftProgram> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, "Alpha"));
  HWND win = program->ChannelWindow("#1 Alpha");
  HWND input = program->FocusedPane(win, 1);
  ASSERT_TRUE(input) << "the input pane";
  const int before = (int)emulator->Client(emulator->ClientCount()).commands.size();
  for (char c : std::string("ALLIP;")) PostMessageA(input, WM_CHAR, (WPARAM)(unsigned char)c, 1);
  PostMessageA(input, WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(emulator->WaitFor([&] {
    return (int)emulator->Client(emulator->ClientCount()).commands.size() > before;
  }, kDeadline)) << "the command reached the exchange";
  ASSERT_TRUE(program->Responds());
  struct Case {
    const char* text;
    int focusAfter;  // 1 the input pane, 2 the output pane
  } cases[] = {{"XYZZY", 1}, {"route alarm", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(program->FocusedPane(win, 1)) << "the input pane";
    PostMessageA(program->Frame(), WM_COMMAND, CmFindBut, 0);
    HWND find = program->WaitFor("#32770", "Tellarc - Find", kFindCombo);
    ASSERT_TRUE(find) << program->Showing();
    SetWindowTextA(FindDescendant(find, kFindCombo), c.text);
    for (int id : {kFindForward, kFindEntireScope}) SendMessageA(FindDescendant(find, id), BM_SETCHECK, BST_CHECKED, 0);
    for (int id : {kFindBackward, kFindFromCursor}) SendMessageA(FindDescendant(find, id), BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageA(find, WM_COMMAND, MAKEWPARAM(kFindSearch, BN_CLICKED), (LPARAM)FindDescendant(find, kFindSearch));
    ASSERT_TRUE(PollUntil([&] { return !IsWindow(find); }, kDeadline));
    ASSERT_TRUE(program->Responds());
    EXPECT_EQ(c.focusAfter, program->PaneOf(win, program->FocusWindow(win)));
  }
  EXPECT_EQ(0u, program->Close()) << program->Showing();
}

// Pictures for scripts/shift-shots.sh, run only on demand under Xvfb: the
// frame after Help Topics, F1 and Tools > Calculator with nothing of them
// installed.
TEST_F(OperatorShift, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  std::unique_ptr<TShiftProgram> program;
  Channel("alpha.chn", "Alpha");
  Channel("bravo.chn", "Bravo");
  ASSERT_NO_FATAL_FAILURE(Start(program, "Alpha"));
  HWND frame = program->Frame();
  // The screen once the frame has done painting: two looks a quarter second
  // apart that differ in no more than the blinking caret.
  auto settled = [&] {
    std::vector<BYTE> last = ScreenPixels(frame);
    for (DWORD began = GetTickCount(); GetTickCount() - began < 60000;) {
      program->Responds();
      Sleep(250);
      std::vector<BYTE> now = ScreenPixels(frame);
      int differ = 0;
      for (size_t i = 0; i + 2 < now.size() && i + 2 < last.size(); i += 3)
        if (now[i] != last[i] || now[i + 1] != last[i + 1] || now[i + 2] != last[i + 2]) ++differ;
      if (now.size() == last.size() && differ < 100) return now;
      last = now;
    }
    return last;
  };
  settled();
  auto shot = [&](const char* name) {
    settled();
    SaveWindow(frame, std::string(shots) + "\\shift-" + name + ".bmp");
    printf("picture: shift-%s.bmp\n", name);
  };
  // The frame as the screen shows it must be what it paints when all of
  // it is painted again: a part left unpainted shows what was there before.
  // The caret blinks meanwhile, a few pixels.
  auto fullyPainted = [&](const char* name) {
    std::vector<BYTE> shown = ScreenPixels(frame);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    std::vector<BYTE> painted = settled();
    ASSERT_EQ(shown.size(), painted.size());
    int differ = 0;
    for (size_t i = 0; i + 2 < shown.size(); i += 3)
      if (shown[i] != painted[i] || shown[i + 1] != painted[i + 1] || shown[i + 2] != painted[i + 2]) ++differ;
    printf("%s: %d pixels differ from a full repaint\n", name, differ);
    EXPECT_LT(differ, 100) << name << " left unpainted";
  };
  shot("start");
  program->Command(CmHelpTopics);
  shot("helptopics");
  program->Command(CmF1);
  shot("f1");
  program->Command(kCalculatorTool);
  shot("calculator");
  // A second channel, the file view hidden and shown again, the windows
  // tiled side by side.
  PostMessageA(frame, WM_COMMAND, CmOpenChannel, 0);
  ASSERT_NO_FATAL_FAILURE(OpenFromBrowser(*program, "Bravo", 2));
  program->Command(CmCascade);
  shot("cascaded");
  HWND pane = program->FileView();
  ASSERT_TRUE(pane);
  PostMessageA(pane, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(pane); }, kDeadline));
  shot("fileview-closed");
  fullyPainted("fileview-closed");
  program->Command(CmTreeBut);
  ASSERT_TRUE(PollUntil([&] { return program->FileView() != nullptr; }, kDeadline));
  shot("fileview-shown");
  fullyPainted("fileview-shown");
  program->Command(CmBaseTileVertical);
  shot("tiled");
  fullyPainted("tiled");
  program->Close();
}

}  // namespace
