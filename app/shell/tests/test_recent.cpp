// The frame's recent lists over its whole life: the closed command files of
// the File menu written with the desktop file at the frame's end and read
// back by the next frame, and the recent output log names of a run as real
// channel windows open their logs.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "cfwin.h"
#include "desktoprec.h"
#include "dispatch.h"
#include "recent.h"
#include "roadlink.h"
#include "setfiles.h"
#include "sheetdriver.h"

namespace {

typedef std::vector<std::string> Texts;

enum { kFirstRecentFile = 485 };

// The frame's recent files by their commands, newest first.
Texts RecentFiles(TQuiskWin* frame) {
  Texts names;
  for (int id = kFirstRecentFile; const char* name = frame->GetRecentFileName(id); ++id) names.push_back(name);
  return names;
}

Texts ClosedFileRecords() {
  Texts paths;
  for (int index = 0; index < QV_CLOSED_FILES; ++index) {
    std::string path;
    BYTE window[QV_FILE_WINDOW_RECORD];
    paths.push_back(ReadFileWindowRecord(GUID_QV_CLOSED_FILE, index, path, window) ? path : "-");
  }
  return paths;
}

class ClosedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    guard = new THangGuard;
    bench = new TFrameBench("closedchn", "closed");
    ASSERT_EQ(1, bench->started);
    frame = bench->frame;
    folder = bench->folder;
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
  }
  void TearDown() override {
    delete bench;
    DesktopFileName[0] = SystemFileName[0] = 0;
    delete guard;
  }
  // A command file shown in its window, then closed as the operator does.
  void OpenAndClose(const std::string& path) {
    ASSERT_TRUE(WriteBytes(path, "ZZZZ;\r\n"));
    TCFWin* win = frame->NewWindow(path.c_str(), nullptr, 0);
    ASSERT_TRUE(win);
    ASSERT_EQ(0, win->LoadFile(path.c_str(), nullptr, 0));
    SendMessageA(win->Handle(), WM_CLOSE, 0, 0);
    PumpPending();
  }
  // Ends the frame as the program's end does and starts the next one from
  // the files it wrote.
  void Restart() {
    HWND first = frame->Handle();
    SendMessageA(first, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(first));
    bench->frame = frame = nullptr;
    PumpPending();
    TFreshLists::Drop();
    ASSERT_EQ(2, ReadSystemFile(SystemFileName, QV_LIST_VERSION, QV_OLDEST_VERSION));
    ASSERT_EQ(2, ReadDesktopFile(DesktopFileName, QV_LIST_VERSION, QV_OLDEST_VERSION, nullptr, QV_LEGACY_VERSION,
                                 QV_OLDEST_LEGACY_VERSION));
    TestParts().Clear();
    frame = bench->frame = CreateMainFrame(TestParts().Parts());
    bench->app.SetMainWin(frame);
    ASSERT_EQ(1, frame->DeferredConstructor(SW_HIDE, 0));
    PumpPending();
  }
  static void ListClosedFiles(int on) {
    DesktopOptions options;
    options.Load();
    options.SaveHist = on;
    options.Save();
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

// Closed files go first into the File menu; at the frame's end they are
// kept in the desktop in the menu's order, older records beyond them go,
// and the next frame shows the same list in the same order.
TEST_F(ClosedFiles, TheFileMenusClosedFilesComeBackInTheirOrder) {
  ListClosedFiles(1);
  const std::string a = folder + "\\a.cmd", b = folder + "\\b.cmd", c = folder + "\\c.cmd";
  // A record of an earlier end that the list no longer holds.
  BYTE window[QV_FILE_WINDOW_RECORD] = {};
  StoreFileWindowRecord(GUID_QV_CLOSED_FILE, 4, (folder + "\\stale.cmd").c_str(), window);
  for (const std::string& path : {a, b, c}) OpenAndClose(path);
  ASSERT_EQ((Texts{c, b, a}), RecentFiles(frame));
  char text[MAX_PATH + 8] = "";
  ASSERT_TRUE(GetMenuStringA(GetMenu(frame->Handle()), kFirstRecentFile, text, sizeof text, MF_BYCOMMAND));
  EXPECT_EQ(0, strncmp(text, "&1 ", 3)) << text;

  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ((Texts{c, b, a, "-", "-"}), ClosedFileRecords()) << "the stale record went";
  EXPECT_EQ((Texts{c, b, a}), RecentFiles(frame));
  EXPECT_TRUE(GetMenuStringA(GetMenu(frame->Handle()), kFirstRecentFile + 2, text, sizeof text, MF_BYCOMMAND))
      << "the third entry is in the menu";
}

// With "List closed files in File menu" off nothing is kept, and what an
// earlier end kept goes.
TEST_F(ClosedFiles, WithoutTheListNothingIsKept) {
  ListClosedFiles(0);
  BYTE window[QV_FILE_WINDOW_RECORD] = {};
  StoreFileWindowRecord(GUID_QV_CLOSED_FILE, 0, (folder + "\\earlier.cmd").c_str(), window);
  OpenAndClose(folder + "\\one.cmd");
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ((Texts{"-", "-", "-", "-", "-"}), ClosedFileRecords());
  EXPECT_EQ(Texts{}, RecentFiles(frame));
}

// ----------------------------------------------------- recent log names

class RecentLogNames : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("logchn", "lognames", "logs"); }
  void TearDown() override { StopBench(); }
  Texts Names() {
    Texts names;
    for (int n = 1; const char* name = frame->recentLogNames.Get(n); ++n) names.push_back(name);
    return names;
  }
};

// Each output log a channel opens, from the window or from a script's
// command, goes first; one opened again moves up, the ninth drops the
// oldest, and a log that does not open is not listed.
TEST_F(RecentLogNames, OpenedOutputLogsGoFirst) {
  auto log = [&](int n) { return folder + "\\out" + std::to_string(n) + ".log"; };
  ASSERT_EQ(1, win->SetOutputLog(4, log(1).c_str()));
  ASSERT_EQ(1, win->Engine().send.At().OpenLogFile(2, log(2).c_str(), 0));
  EXPECT_EQ((Texts{log(2), log(1)}), Names());

  ASSERT_EQ(1, win->Engine().send.At().OpenLogFile(2, log(1).c_str(), 0));
  EXPECT_EQ((Texts{log(1), log(2)}), Names()) << "moved up, not twice";
  for (int n = 3; n <= 9; ++n) ASSERT_EQ(1, win->Engine().send.At().OpenLogFile(2, log(n).c_str(), 0)) << n;
  Texts expected;
  for (int n : {9, 8, 7, 6, 5, 4, 3, 1}) expected.push_back(log(n));
  EXPECT_EQ(expected, Names()) << "eight, the oldest dropped";

  const std::string nowhere = folder + "\\no such folder\\x.log";
  EXPECT_EQ(0, win->Engine().send.At().OpenLogFile(2, nowhere.c_str(), 0));
  EXPECT_EQ(expected, Names());
}

// ------------------------------------------------------ recent channels

class RecentChannels : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("rchchn", "recentchn", "first");
    DesktopOptions options;
    options.Load();
    options.ReopenChnl = 1;
    options.Save();
  }
  void TearDown() override { StopBench(); }

  TIOWin* OpenNumbered(const std::string& file, const char* name, unsigned number) {
    TTestChannelFile setup;
    setup.name = name;
    setup.target = "tgtravix.trg";
    std::string path = WriteTestChannelFile(folder, file, Emulator->Port(), setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, number, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(number);
  }
  bool Close(unsigned number) {
    frame->CloseChannel(number, 0, 1);
    return PumpUntil([&] { return frame->GetChannel(number) == nullptr; }, 60000);
  }
  // The recent channels of the Channel menu, by their commands.
  Texts MenuEntries() {
    Texts texts;
    HMENU menu = GetSubMenu(GetMenu(frame->Handle()), 0);
    for (int id = CmReopenFirst; id <= CmReopenLast; ++id) {
      char text[80] = "";
      if (!GetMenuStringA(menu, (UINT)id, text, sizeof text, MF_BYCOMMAND)) break;
      texts.push_back(text);
    }
    return texts;
  }
  // The items of a channel list pop-up: the Channel menu's "&Associate
  // with" or the Window menu's "Cha&nnel".
  Texts PopupItems(int topMenu, const char* popupText) {
    Texts texts;
    HMENU menu = GetSubMenu(GetMenu(frame->Handle()), topMenu);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      char t[80] = "";
      GetMenuStringA(menu, (UINT)i, t, sizeof t, MF_BYPOSITION);
      if (strcmp(t, popupText) != 0) continue;
      HMENU popup = GetSubMenu(menu, i);
      for (int j = 0; popup && j < GetMenuItemCount(popup); ++j) {
        char u[80] = "";
        GetMenuStringA(popup, (UINT)j, u, sizeof u, MF_BYPOSITION);
        texts.push_back(u);
      }
    }
    return texts;
  }
  static std::string FileOf(TIOWin* w) {
    char file[MAX_PATH] = "";
    Nc.GetChannelProp(w->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
    return file;
  }
};

// A closed channel is offered in the Channel menu by its number and name
// (an open one by its name now); its entry's position reopens it under its
// number. When its file is gone, the full rebuild forgets it.
TEST_F(RecentChannels, TheMenuReopensAClosedChannelUnderItsNumber) {
  const int first = win->Number();
  ASSERT_NE(7, first);
  TIOWin* second = OpenNumbered("second.chn", "second one", 7);
  ASSERT_TRUE(second);
  const std::string secondFile = FileOf(second);
  const Texts bothOpen = {"#&" + std::to_string(first) + " first", "#&7 second one"};
  EXPECT_EQ(bothOpen, PopupItems(0, "&Associate with"));
  ASSERT_TRUE(Close(7));
  // The closed channel leaves the lists of open channels at once; it stays
  // a recent entry only.
  const Texts oneOpen = {"#&" + std::to_string(first) + " first"};
  EXPECT_EQ(oneOpen, PopupItems(0, "&Associate with"));
  EXPECT_EQ(oneOpen, PopupItems(8, "Cha&nnel"));
  frame->UpdateChannelMenus(1);
  EXPECT_EQ(oneOpen, PopupItems(0, "&Associate with"));
  const Texts listed = MenuEntries();
  ASSERT_EQ((Texts{"&1 #7 second one", "&2 #" + std::to_string(first) + " first"}), listed);
  char exitText[40] = "";
  HMENU channelMenu = GetSubMenu(GetMenu(frame->Handle()), 0);
  GetMenuStringA(channelMenu, (UINT)GetMenuItemCount(channelMenu) - 1, exitText, sizeof exitText, MF_BYPOSITION);
  Texts all;
  for (int i = 0; i < GetMenuItemCount(channelMenu); ++i) {
    char t[80] = "";
    GetMenuStringA(channelMenu, (UINT)i, t, sizeof t, MF_BYPOSITION);
    all.push_back(t);
  }
  EXPECT_EQ(0, strncmp(exitText, "E&xit", 5)) << "the entries stand before Exit: " << ::testing::PrintToString(all);

  // The first entry is channel 7, whatever its position's number.
  frame->DispatchCommand(CmReopenFirst, 0);
  TIOWin* back = frame->GetChannel(7);
  ASSERT_TRUE(back) << "reopened under its number";
  EXPECT_STRCASEEQ(secondFile.c_str(), FileOf(back).c_str());
  EXPECT_EQ(2, frame->OpenChannelCount());

  ASSERT_TRUE(Close(7));
  ASSERT_TRUE(frame->HasChannelDesktopRecord(7));
  ASSERT_TRUE(DeleteFileA(secondFile.c_str()));
  frame->UpdateChannelMenus(1);
  EXPECT_FALSE(frame->HasChannelDesktopRecord(7)) << "its file is gone";
  EXPECT_EQ((Texts{"&1 #" + std::to_string(first) + " first"}), MenuEntries());
  for (int n = 1; const char* entry = frame->mruChannels->Get(n); ++n) EXPECT_NE('7', entry[0]) << entry;
}

}  // namespace
