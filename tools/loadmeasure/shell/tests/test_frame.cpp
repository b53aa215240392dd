// The main frame over the real link and the emulator: the open sequence
// with the channel's usage record, the status panes and caption of an open
// channel, the release that ends the sequence, the session's start, the
// commands and their states, the channel's close and the program's.
#include "frametest.h"
#include "linktest.h"
#include "lmframe.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A channel file of its own to the emulator at the port.
std::string IoGroupChannelFile(int port, const char* name) {
  static std::string folder = NewTestFolder("lmframefiles");
  std::string path = folder + "\\" + name + ".chn";
  return WriteMmlChannelFile(path, name, port, 0) ? path : std::string();
}

// The end of a session that answers as told, counting the questions.
struct TAnsweringEnd : ISessionEnd {
  int SaveBeforeExit() override {
    ++asked;
    return answer;
  }
  int ExitState() override { return exitState; }
  int answer = 0, asked = 0, exitState = 0;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    link = new CExchangeLink(app.m_frame);
    app.m_link = link;
    app.m_frame.SetLink(link);
    app.m_pMainWnd = &app.m_frame;
    ASSERT_TRUE(link->Create(&app.m_frame));
  }
  void TearDown() override {
    if (link->GetSource()) link->CloseChannel();
    app.m_pMainWnd = nullptr;
    delete link;
    app.m_link = nullptr;
    emulator.Stop();
  }
  // The emulator's first client typed the line, within the time.
  bool WaitForSent(const char* sent, DWORD ms) {
    return emulator.WaitFor(
        [&] {
          for (const std::string& line : emulator.Client(1).commands)
            if (line == sent) return true;
          return false;
        },
        ms);
  }
  CRavixtApp app;
  CExchangeLink* link = nullptr;
  TMmlEmulator emulator{IoGroupOptions()};
  int port = 0;
};

TEST_F(FrameTest, OpensReleasesAndShowsTheChannel) {
  EXPECT_STREQ("No channel", app.m_frame.PaneText(1));
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "framed")));
  EXPECT_STREQ("Channel: framed", app.m_frame.PaneText(1));
  EXPECT_STREQ("Released", app.m_frame.PaneText(2));
  EXPECT_NE(std::string::npos, emulator.Client(1).controlKeys.find('\x04'));
  EXPECT_EQ(0, app.m_busy);
  link->CloseChannel();
  app.m_frame.SetChannelStatus("", 1);
  EXPECT_STREQ("No channel", app.m_frame.PaneText(1));
  EXPECT_STREQ("No channel", app.m_frame.PaneText(2));
}

// A send under the progress window: the main window takes no input while
// the send waits, the operation's text is in the status bar, and the
// window's "&Stop" ends the wait as the menu's command does.
TEST_F(FrameTest, TheProgressWindowsStopEndsASend) {
  emulator.AddRawCommand("SILNP", "", "");
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "progress")));
  int result = -1;
  {
    CProgressDlg progress("RavixTool", "Waiting", "&Stop", TRUE, 0, &app.m_frame);
    ASSERT_TRUE(progress.Show(nullptr));
    progress.SetText("Listing the silent lines");
    EXPECT_STREQ("Listing the silent lines( 0 % )", app.m_frame.PaneText(1));
    std::atomic<int> enabledWhileWaiting{-1};
    HWND dialog = progress.m_hWnd, frame = app.m_frame.m_hWnd;
    std::thread stopper([&] {
      WaitForSent("SILNP;", 20000);
      enabledWhileWaiting = IsWindowEnabled(frame) ? 1 : 0;
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                   (LPARAM)GetDlgItem(dialog, IDC_PROGRESS_STOP));
    });
    result = link->SendCommandExpectExecuted("SILNP", 0, 0);
    stopper.join();
    EXPECT_EQ(0, enabledWhileWaiting);
    EXPECT_TRUE(progress.DestroyWindow());
    EXPECT_TRUE(app.m_frame.IsWindowEnabled());
  }
  EXPECT_EQ(5, result);
  EXPECT_STREQ("The operation was canceled.", link->GetErrorText());
  EXPECT_EQ(0, app.m_busy);
  EXPECT_STREQ("Channel: progress", app.m_frame.PaneText(1));
}

// A name that selects no channel answers 0 and the program goes on
// without one, asking nothing.
TEST_F(FrameTest, ANameThatSelectsNoChannelAnswersZero) {
  DialogAnswerer answers({{IDOK}}, IDOK, "", {nullptr, 20000});
  EXPECT_EQ(0, app.m_frame.OpenChannelByName("C:\\no such folder\\none.chn"));
  EXPECT_EQ(0u, answers.Used());
  EXPECT_STREQ("No channel", app.m_frame.PaneText(1));
}

}  // namespace

namespace {

// The entries of the open channel lie under the machine's files key of the
// program and the channel's name.
TEST(OfflineRegistry, EntriesOfTheChannelUnderTheMachine) {
  CRavixtApp app;
  CStringPair got;
  CErrorInfo error;
  ASSERT_EQ(1, WriteMeasurementNames(7, "CP Load 7", "RESCP7", 1, &error)) << (const char*)error.m_description;
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norvalis\\RavixTool\\Files\\Default\\CP\\7", 0, KEY_READ, &key));
  RegCloseKey(key);
  ASSERT_EQ(1, ReadMeasurementNames(7, got, 1));
  EXPECT_STREQ("RESCP7", got.second);
  EXPECT_EQ(1, RemoveMeasurementRegKey(7, 1, &error));
  EXPECT_EQ(0, ReadMeasurementNames(7, got, 1));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norvalis\\RavixTool\\Files\\Default\\CP");
}

}  // namespace

namespace {

// The "&Measurement list..." command shows the list window and hides it
// again, from the menu and from Ctrl+1 of the main frame's accelerators
// (the tool bar's command).
TEST_F(FrameTest, MeasurementListCommandShowsTheList) {
  struct TRecordingList : IMeasurementListShow {
    void ShowList(BOOL show) override { shows.push_back(show); }
    void IdleUpdate() override { ++idles; }
    std::vector<BOOL> shows;
    int idles = 0;
  } list;
  app.m_frame.SetMeasurementList(&list);
  // Hidden at the start, whatever another program's run left in the profile.
  app.m_frame.m_listShown = 0;
  app.m_frame.SendMessage(WM_COMMAND, ID_WINDOW_MEASUREMENT_LIST, 0);
  EXPECT_EQ(std::vector<BOOL>{TRUE}, list.shows);
  EXPECT_EQ(1, app.m_frame.m_listShown);
  app.m_frame.SendMessage(WM_COMMAND, ID_TOOL_MEASUREMENT_LIST, 0);
  EXPECT_EQ((std::vector<BOOL>{TRUE, FALSE}), list.shows);
  EXPECT_EQ(0, app.m_frame.m_listShown);
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(1, list.idles);
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
  ACCEL entries[32];
  int count = table ? CopyAcceleratorTableA(table, entries, 32) : 0;
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (entries[i].cmd == ID_TOOL_MEASUREMENT_LIST && entries[i].key == '1' &&
                      (entries[i].fVirt & (FCONTROL | FVIRTKEY)) == (FCONTROL | FVIRTKEY));
  EXPECT_TRUE(found);
  if (table) DestroyAcceleratorTable(table);
  app.m_frame.SetMeasurementList(nullptr);
}

}  // namespace

namespace {

// With a channel open, "&Close" and closing the main window settle the
// measurements first; a refusal keeps the channel and the window. The
// close agreed to closes the channel and ends the program, and the
// channel's "&Close" agreed to closes the channel alone.
TEST_F(FrameTest, ClosingAsksTheSessionEnd) {
  TAnsweringEnd end;
  app.m_frame.SetSessionEnd(&end);
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "closing")));
  app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE_CHANNEL, 0);
  app.m_frame.SendMessage(WM_CLOSE);
  EXPECT_EQ(2, end.asked);
  EXPECT_TRUE(link->GetSource() != nullptr);
  EXPECT_TRUE(IsWindow(app.m_frame.m_hWnd));
  end.answer = 1;
  app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE_CHANNEL, 0);
  EXPECT_EQ(3, end.asked);
  EXPECT_EQ(nullptr, link->GetSource());
  EXPECT_STREQ("RavixTool", WindowText(app.m_frame.m_hWnd).c_str());
  EXPECT_STREQ("No channel", app.m_frame.PaneText(1));
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "closing")));
  // The frame stands for the program's main window without ending the
  // test's message loop.
  app.m_pMainWnd = nullptr;
  app.m_frame.SendMessage(WM_CLOSE);
  EXPECT_EQ(4, end.asked);
  EXPECT_EQ(nullptr, link->GetSource());
  EXPECT_FALSE(IsWindow(app.m_frame.m_hWnd)) << "the close ends the program";
  app.m_frame.SetSessionEnd(nullptr);
}

}  // namespace

namespace {

// Opening a channel reads the I/O group type, then the SPGs, and releases
// the exchange; "&Init session..." brings the session's measurements back,
// with the type already kept, and is off from then on.
TEST_F(FrameTest, OpeningReadsTheIoGroupAndInitSessionTheMeasurements) {
  struct TRecordingSession : IMeasurementSession {
    explicit TRecordingSession(CMainFrame& frame) : frame(frame) {}
    int ReadSpHardware(CExchangeLink& link) override {
      calls.push_back(link.GetSource() ? "hardware" : "hardware without a channel");
      return IOG_RAVIX20;
    }
    void ReadSpLinks(CExchangeLink&) override { calls.push_back("links"); }
    int InitSession(CExchangeLink&) override {
      calls.push_back("init, type " + std::to_string(frame.m_iogType));
      return 1;
    }
    CMainFrame& frame;
    std::vector<std::string> calls;
  } session(app.m_frame);
  app.m_frame.SetSession(&session);
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "sessionstart")));
  EXPECT_EQ((std::vector<std::string>{"hardware", "links"}), session.calls);
  EXPECT_EQ(IOG_RAVIX20, app.m_frame.m_iogType);
  EXPECT_STREQ("Released", app.m_frame.PaneText(2));
  EXPECT_EQ(0, app.m_frame.m_sessionInitialised);
  app.m_frame.SendMessage(WM_COMMAND, ID_INIT_SESSION, 0);
  EXPECT_EQ((std::vector<std::string>{"hardware", "links", "init, type 1"}), session.calls);
  EXPECT_EQ(1, app.m_frame.m_sessionInitialised);
  app.m_frame.SetSession(nullptr);
}

}  // namespace

namespace {

// A command's state as the menu and the tool bar get it.
struct TStateUI : CCmdUI {
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    enabled = on;
  }
  void SetCheck(int check) override { checked = check; }
  BOOL enabled = TRUE;
  int checked = -1;
};
TStateUI StateOf(CMainFrame& frame, UINT id) {
  TStateUI ui;
  ui.m_nID = id;
  ui.DoUpdate(&frame, TRUE);
  return ui;
}

// The channel's usage record decides: a Ravix 11 (1) or Ravix 20 (5)
// target, or no readable record, opens with the caption and pane 1 of an
// opened channel and "&Init session..." on; another kind (12) is refused
// with its message and the channel stays closed and free. "&Init
// session..." is off once it ran, until the channel is reopened.
TEST_F(FrameTest, TheUsageRecordDecidesAndInitSessionRunsOncePerOpening) {
  struct TCase {
    const char* name;
    int usageKind;  // 0: no record
    bool opens;
  } cases[] = {{"plain", 0, true}, {"ravix11", 1, true}, {"ravix20", 5, true}, {"other", 12, false}};
  TAnsweringEnd end;
  end.answer = 1;
  app.m_frame.SetSessionEnd(&end);
  std::string folder = NewTestFolder("lmkinds");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "\\" + c.name + ".chn";
    ASSERT_TRUE(WriteMmlChannelFile(path, c.name, port, 0, c.usageKind));
    DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - Information", {nullptr, 60000});
    EXPECT_EQ(1, app.m_frame.OpenChannelByName(path.c_str()));
    std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
    if (!c.opens) {
      ASSERT_EQ(1u, seen.size());
      EXPECT_NE(std::string::npos, seen[0].text.find("Please connect to Ravix11 or Ravix20")) << seen[0].text;
      EXPECT_NE(std::string::npos, seen[0].text.find("is not Ravix11 or Ravix20")) << seen[0].text;
      EXPECT_EQ(nullptr, link->GetSource());
      EXPECT_STREQ("RavixTool", WindowText(app.m_frame.m_hWnd).c_str());
      EXPECT_STREQ("No channel", app.m_frame.PaneText(1));
      EXPECT_TRUE(StateOf(app.m_frame, ID_FILE_OPEN_CHANNEL).enabled);
      EXPECT_FALSE(StateOf(app.m_frame, ID_INIT_SESSION).enabled);
      // Not kept selected: the file selects again.
      std::string identifier = path;
      HCHANNEL again = NCSelectChannelDirectly(&identifier[0], 0);
      EXPECT_NE(nullptr, again);
      if (again) NCDeselectChannel(again);
      continue;
    }
    EXPECT_TRUE(seen.empty()) << seen[0].text;
    ASSERT_NE(nullptr, link->GetSource());
    // The caption stays when the frame brings its title up to date.
    app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(std::string("RavixTool - ") + c.name, WindowText(app.m_frame.m_hWnd));
    EXPECT_EQ(std::string("Opened channel: ") + c.name, (const char*)app.m_frame.PaneText(1));
    EXPECT_FALSE(StateOf(app.m_frame, ID_FILE_OPEN_CHANNEL).enabled);
    EXPECT_TRUE(StateOf(app.m_frame, ID_FILE_CLOSE_CHANNEL).enabled);
    EXPECT_TRUE(StateOf(app.m_frame, ID_INIT_SESSION).enabled);
    EXPECT_FALSE(StateOf(app.m_frame, ID_CP_LOAD).enabled) << "no session yet";
    app.m_frame.SendMessage(WM_COMMAND, ID_INIT_SESSION, 0);
    EXPECT_FALSE(StateOf(app.m_frame, ID_INIT_SESSION).enabled);
    EXPECT_TRUE(StateOf(app.m_frame, ID_CP_LOAD).enabled);
    EXPECT_TRUE(StateOf(app.m_frame, ID_SP_LOAD).enabled);
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE_CHANNEL, 0);
    EXPECT_EQ(nullptr, link->GetSource());
    EXPECT_FALSE(StateOf(app.m_frame, ID_INIT_SESSION).enabled);
    app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_STREQ("RavixTool", WindowText(app.m_frame.m_hWnd).c_str());
  }
  // Reopened, the session may be started again.
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "reopened")));
  EXPECT_TRUE(StateOf(app.m_frame, ID_INIT_SESSION).enabled);
  app.m_frame.SetSessionEnd(nullptr);
}

// The states of the commands without a channel, and while a command runs.
TEST_F(FrameTest, TheCommandsFollowTheChannelAndTheBusyFlag) {
  struct TCase {
    UINT id;
    bool none, open, busy;  // enabled without a channel, with one, with one and busy
  } cases[] = {
      {ID_FILE_OPEN_CHANNEL, true, false, false}, {ID_FILE_CLOSE_CHANNEL, false, true, true},
      {ID_FILE_STOP, false, false, true},         {ID_FILE_ANALYSIS, false, true, false},
      {ID_EXIT_SUB_MODE, false, true, false},     {ID_CHANNEL_PREFERENCES, false, true, true},
      {ID_PREFERENCES, true, true, true},         {ID_WINDOW_ALARM_LOG, true, true, true},
      {ID_WINDOW_COMMAND_SHELL, true, true, true}, {ID_WINDOW_REGISTRY_ENTRIES, true, true, true},
      {ID_HELP_CONTENTS, true, true, true},       {ID_CLOCK_SYNCH, false, true, false},
      {ID_FILE_OPEN_LOG, true, true, true},       {ID_FILE_OPEN_LOG_RAVIX, false, true, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.none, !!StateOf(app.m_frame, c.id).enabled) << c.id;
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "states")));
  for (const TCase& c : cases) EXPECT_EQ(c.open, !!StateOf(app.m_frame, c.id).enabled) << c.id;
  app.m_busy = 1;
  for (const TCase& c : cases) EXPECT_EQ(c.busy, !!StateOf(app.m_frame, c.id).enabled) << c.id;
  app.m_busy = 0;
}

// "Stop current operation" while a reply is awaited ends the wait as
// cancelled, clears the busy flag and pane 0.
TEST_F(FrameTest, StopCurrentOperationEndsTheWait) {
  emulator.AddRawCommand("SILNP", "", "");
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "stopping")));
  HWND frame = app.m_frame.m_hWnd;
  std::thread stopper([&] {
    WaitForSent("SILNP;", 60000);
    PostMessageA(frame, WM_COMMAND, ID_FILE_STOP, 0);
  });
  int result = link->SendCommandExpectExecuted("SILNP", 0, 0);
  stopper.join();
  EXPECT_EQ(5, result);
  EXPECT_EQ(0, app.m_busy);
  EXPECT_STREQ("", app.m_frame.PaneText(0));
  EXPECT_FALSE(StateOf(app.m_frame, ID_FILE_STOP).enabled);
}

// "&Exit sub mode" sends "END;".
TEST_F(FrameTest, ExitSubModeSendsEnd) {
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "submode")));
  TSentLog sent(emulator);
  sent.Mark();
  DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - Information", {nullptr, 60000});
  app.m_frame.SendMessage(WM_COMMAND, ID_EXIT_SUB_MODE, 0);
  EXPECT_EQ(std::vector<std::string>{"END;"}, sent.Sent());
  EXPECT_EQ(0u, answers.Used());
}

// A visible window of this process with the caption.
BOOL CALLBACK FindCaptioned(HWND window, LPARAM data) {
  auto* search = (std::pair<const char*, HWND>*)data;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
      StoredWindowText(window) != search->first)
    return TRUE;
  search->second = window;
  return FALSE;
}
BOOL CALLBACK FindChannelSheet(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !GetPropA(window, "NCPropPtr") || !IsWindowVisible(window)) return TRUE;
  *(HWND*)found = window;
  return FALSE;
}

// "&Channel..." shows the channel's properties; only when they are
// confirmed does the progress of the new settings follow.
TEST_F(FrameTest, ChannelPreferencesWaitOnlyAfterOk) {
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "preferences")));
  const int kSheetOk = 294, kSheetCancel = 295;
  for (int answer : {kSheetCancel, kSheetOk}) {
    SCOPED_TRACE(answer);
    std::atomic<bool> done{false}, answered{false}, progress{false};
    std::thread watcher([&] {
      for (DWORD began = GetTickCount(); !done && GetTickCount() - began < 120000; Sleep(20)) {
        HWND sheet = nullptr;
        EnumWindows(FindChannelSheet, (LPARAM)&sheet);
        if (sheet && !answered) {
          PostMessageA(sheet, WM_COMMAND, answer, 0);
          answered = true;
        }
        std::pair<const char*, HWND> working("RavixTool - Working", nullptr);
        EnumWindows(FindCaptioned, (LPARAM)&working);
        if (working.second) progress = true;
      }
    });
    app.m_frame.SendMessage(WM_COMMAND, ID_CHANNEL_PREFERENCES, 0);
    done = true;
    watcher.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer == kSheetOk, progress);
    EXPECT_TRUE(app.m_frame.IsWindowEnabled());
  }
}

// The program's close: without a channel at once, asking nothing; while a
// command runs, or while the exit's clean-up runs, the question first,
// whose Cancel keeps the program. "Exit" while a command runs stops it and
// closes once the program is idle; during the clean-up it quits.
TEST_F(FrameTest, TheProgramsCloseAsksWhileWorkIsRunning) {
  TAnsweringEnd end;
  end.answer = 1;
  app.m_frame.SetSessionEnd(&end);
  app.m_pMainWnd = nullptr;
  struct TCase {
    const char* name;
    int busy, exitState;
    const char* text;
  } cases[] = {
      {"busy", 1, 0, "RavixTool is currently sending commands or waiting for response. By pressing Exit you will force "
                     "RavixTool to exit."},
      {"exiting", 0, 1, "RavixTool is currently trying to exit. \nBy pressing Exit you will force RavixTool \nto exit "
                        "without trying to clean up."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.m_busy = c.busy;
    end.exitState = c.exitState;
    DialogAnswerer answers({{IDCANCEL}}, IDCANCEL, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_CLOSE);
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ(c.text, answers.Texts()[0]);
    EXPECT_TRUE(IsWindow(app.m_frame.m_hWnd));
    EXPECT_EQ(c.busy, app.m_busy);
  }
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_CLOSE);
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "\"Exit\" during the clean-up quits";
  }
  end.exitState = 0;
  app.m_busy = 1;
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_EQ(0, app.m_busy) << "the running command is stopped";
  MSG stop;
  EXPECT_TRUE(PeekMessageA(&stop, app.m_frame.m_hWnd, WM_LINK_STOP, WM_LINK_STOP, PM_REMOVE));
  EXPECT_TRUE(IsWindow(app.m_frame.m_hWnd));
  EXPECT_EQ(0, end.asked);
  // Idle again: the close comes, without a channel at once.
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  Pump();
  EXPECT_FALSE(IsWindow(app.m_frame.m_hWnd));
  EXPECT_EQ(0, end.asked) << "no channel: nothing to settle";
  app.m_frame.SetSessionEnd(nullptr);
}

// The view toggles and the console: each command shows what is hidden and
// hides what is shown, its item checked while shown.
TEST_F(FrameTest, TheTogglesShowAndHide) {
  app.m_frame.ShowWindow(SW_SHOWNORMAL);
  struct TCase {
    UINT id;
    int* flag;
    std::function<BOOL()> shown;
  } cases[] = {
      {ID_VIEW_TOOLBAR_SHOWN, &app.m_frame.m_toolBarShown, [&] { return app.m_frame.m_toolBar.IsWindowVisible(); }},
      {ID_VIEW_STATUSBAR_SHOWN, &app.m_frame.m_statusBarShown,
       [&] { return app.m_frame.GetStatusBar()->IsWindowVisible(); }},
      {ID_WINDOW_CONSOLE, &app.m_frame.m_consoleShown, [&] { return app.m_frame.m_console.IsWindowVisible(); }},
      {ID_TOOL_CONSOLE, &app.m_frame.m_consoleShown, [&] { return app.m_frame.m_console.IsWindowVisible(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    int before = *c.flag;
    EXPECT_EQ(before, StateOf(app.m_frame, c.id).checked);
    for (int round = 1; round <= 2; ++round) {
      app.m_frame.SendMessage(WM_COMMAND, c.id, 0);
      int now = round == 1 ? !before : before;
      EXPECT_EQ(now, *c.flag);
      EXPECT_EQ(!!now, !!c.shown());
      EXPECT_EQ(now, StateOf(app.m_frame, c.id).checked);
    }
  }
  // A minimised console is brought back and stays shown.
  if (!app.m_frame.m_consoleShown) app.m_frame.SendMessage(WM_COMMAND, ID_WINDOW_CONSOLE, 0);
  ASSERT_EQ(1, app.m_frame.m_consoleShown);
  app.m_frame.m_console.ShowWindow(SW_MINIMIZE);
  app.m_frame.SendMessage(WM_COMMAND, ID_WINDOW_CONSOLE, 0);
  EXPECT_EQ(1, app.m_frame.m_consoleShown);
  EXPECT_FALSE(IsIconic(app.m_frame.m_console.m_hWnd));
  EXPECT_TRUE(app.m_frame.m_console.IsWindowVisible());
}

BOOL CALLBACK CountWindow(HWND, LPARAM data) {
  ++*(int*)data;
  return TRUE;
}

// Opening and closing the channel again and again keeps no window, and
// no handle past what the drivers' runtime keeps for each load.
TEST_F(FrameTest, OpeningAndClosingLeaksNothing) {
  auto windows = [] {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&count);
    return count;
  };
  auto round = [&](int n) {
    ASSERT_EQ(1, app.m_frame.OpenChannelByName(IoGroupChannelFile(port, "round").c_str())) << n;
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE_CHANNEL, 0);
    ASSERT_EQ(nullptr, link->GetSource()) << n;
    Pump();
  };
  round(0);
  int handles = OpenHandleCount(), shown = windows();
  ASSERT_LT(0, handles);
  const int rounds = 3, loadsPerRound = 2;  // the telnet and Ravix drivers
  for (int n = 1; n <= rounds; ++n) round(n);
  EXPECT_LE(OpenHandleCount(), handles + rounds * loadsPerRound * kRuntimeHandlesPerLoad);
  EXPECT_EQ(shown, windows());
}

}  // namespace
