// The main frame's open sequence over the real link and the emulator: the
// status panes of an open channel, the release that ends the sequence, and
// the error shown when the channel cannot be opened.
#include "frametest.h"
#include "linktest.h"
#include "lmframe.h"
#include "pxtest_answer.h"

#include <atomic>
#include <thread>

namespace {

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
      emulator.WaitFor(
          [&] {
            for (const std::string& line : emulator.Client(1).commands)
              if (line == "SILNP;") return true;
            return false;
          },
          20000);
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

TEST_F(FrameTest, AChannelThatCannotBeOpenedIsShown) {
  DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - Information", {nullptr, 20000});
  EXPECT_EQ(0, app.m_frame.OpenNamedChannel("C:\\no such folder\\none.chn"));
  std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
  ASSERT_EQ(1u, seen.size());
  EXPECT_NE(std::string::npos, seen[0].text.find("Could not open channel")) << seen[0].text;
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

// The "&Measurement list..." command shows the list window, from the menu
// and from Ctrl+1 of the main frame's accelerators.
TEST_F(FrameTest, MeasurementListCommandShowsTheList) {
  struct TRecordingList : IMeasurementListShow {
    void ShowList(BOOL show) override { shows.push_back(show); }
    void IdleUpdate() override { ++idles; }
    std::vector<BOOL> shows;
    int idles = 0;
  } list;
  app.m_frame.SetMeasurementList(&list);
  app.m_frame.SendMessage(WM_COMMAND, ID_WINDOW_MEASUREMENT_LIST, 0);
  EXPECT_EQ(std::vector<BOOL>{TRUE}, list.shows);
  EXPECT_EQ(1, app.m_frame.m_listShown);
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(1, list.idles);
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
  ACCEL entries[8];
  int count = table ? CopyAcceleratorTableA(table, entries, 8) : 0;
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (entries[i].cmd == ID_WINDOW_MEASUREMENT_LIST && entries[i].key == '1' &&
                      (entries[i].fVirt & (FCONTROL | FVIRTKEY)) == (FCONTROL | FVIRTKEY));
  EXPECT_TRUE(found);
  if (table) DestroyAcceleratorTable(table);
  app.m_frame.SetMeasurementList(nullptr);
}

}  // namespace

namespace {

// With a channel open, "&Close" and closing the main window settle the
// measurements first; a refusal keeps the channel and the window, and
// "&Close" agreed to ends the program, its channel closed and not settled
// twice.
TEST_F(FrameTest, ClosingAsksTheSessionEnd) {
  struct TAnsweringEnd : ISessionEnd {
    int SaveBeforeExit() override {
      ++asked;
      return answer;
    }
    int answer = 0, asked = 0;
  } end;
  app.m_frame.SetSessionEnd(&end);
  ASSERT_EQ(1, app.m_frame.OpenChannel(IoGroupChannel(port, "closing")));
  app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
  app.m_frame.SendMessage(WM_CLOSE);
  EXPECT_EQ(2, end.asked);
  EXPECT_TRUE(link->GetSource() != nullptr);
  EXPECT_TRUE(IsWindow(app.m_frame.m_hWnd));
  end.answer = 1;
  // The frame stands for the program's main window without ending the
  // test's message loop.
  app.m_pMainWnd = nullptr;
  app.m_frame.SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
  EXPECT_EQ(3, end.asked) << "the closed channel is not settled twice";
  EXPECT_EQ(nullptr, link->GetSource());
  EXPECT_FALSE(IsWindow(app.m_frame.m_hWnd)) << "\"&Close\" ends the program";
  app.m_frame.SetSessionEnd(nullptr);
}

}  // namespace

namespace {

// Opening a channel reads the I/O group type, then the SPGs, then brings
// the session's measurements back, with the type already kept; the
// exchange is released afterwards.
TEST_F(FrameTest, OpeningStartsTheSession) {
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
  EXPECT_EQ((std::vector<std::string>{"hardware", "links", "init, type 1"}), session.calls);
  EXPECT_EQ(IOG_RAVIX20, app.m_frame.m_iogType);
  EXPECT_STREQ("Released", app.m_frame.PaneText(2));
  app.m_frame.SetSession(nullptr);
}

}  // namespace
