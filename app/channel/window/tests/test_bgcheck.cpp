// The background syntax check in the program: a hidden frame with the
// program's check, a channel window to the exchange emulator and a grammar
// folder of fixture files; lines typed into the channel's command pane get
// their flag words from the worker.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "apprec.h"
#include "cmdwin.h"
#include "desktoprec.h"
#include "dociter.h"
#include "grammardirs.h"
#include "roadlink.h"
#include "statwin.h"
#include "syntaxpass.h"

namespace {

const char kFormdeckKey[] = "SOFTWARE\\Norvalis\\formdeck";

void SetPcmPath(const std::string& dir) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kFormdeckKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (dir.empty()) RegDeleteValueA(key, "PcmPath");
  else RegSetValueExA(key, "PcmPath", 0, REG_SZ, (const BYTE*)dir.c_str(), (DWORD)dir.size() + 1);
  RegCloseKey(key);
  ReadGrammarDirectories();
}

bool Write(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  fwrite(text.data(), 1, text.size(), file);
  return fclose(file) == 0;
}

class BackgroundCheck : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    grammars = NewTestFolder("bggrammar");
    ASSERT_FALSE(grammars.empty());
    ASSERT_TRUE(Write(grammars + "\\filelist.xml",
                      "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>DSP.pcm</file>\n</filelist>\n"));
    ASSERT_TRUE(Write(grammars + "\\DSP.pcm",
                      "#@PCM\nliteral ON\nparameter_exp MODE pop:1\ncommand_expression DSP 1\nDisplay the status\n"));
    SetPcmPath(grammars);
    TFrameParts parts = TestParts().Parts();
    parts.syntax = &check;
    channelName = "bgcheck";
    bench = new TFrameBench("bgchn", "bgwork", &parts);
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    ASSERT_TRUE(check.Started()) << "the frame started the worker";
    win = Open(channelName + ".chn");
    ASSERT_TRUE(win);
  }
  void TearDown() override {
    StopBench();
    EXPECT_FALSE(check.Started()) << "the frame stopped the worker";
    EXPECT_FALSE(check.EndedByForce());
    SetPcmPath("");
  }

  // The flag words of the command pane's lines, read under the lock.
  std::vector<DWORD> Flags() {
    std::vector<DWORD> flags;
    TDocument* document = win->CmdPane()->GetDocument();
    check.Lock(0);
    TDocIterator lines(document);
    for (int i = 0; i < document->GetLineCount(); ++i) {
      lines.Seek(i);
      flags.push_back(lines.GetFlags());
    }
    check.Unlock(0);
    return flags;
  }
  std::string Lines() {
    std::string text;
    TDocument* document = win->CmdPane()->GetDocument();
    check.Lock(0);
    TDocIterator lines(document);
    for (int i = 0; i < document->GetLineCount(); ++i) text += std::string("[") + lines.Seek(i) + "]";
    check.Unlock(0);
    return text;
  }
  // From line from on.
  bool FlagsBecome(const std::vector<DWORD>& expected, size_t from = 0) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      std::vector<DWORD> flags = Flags();
      if (flags.size() >= from && std::vector<DWORD>(flags.begin() + from, flags.end()) == expected) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      PumpPending();
    }
    return false;
  }

  TBackgroundSyntaxCheck check;
  std::string grammars;
};

TEST_F(BackgroundCheck, TypedLinesGetTheirFlagWords) {
  TCmdWin* pane = win->CmdPane();
  ASSERT_NE(pane, nullptr);
  // The pane sends the line the text begins in; the lines after it stay.
  ASSERT_TRUE(pane->InsertText("! sent\r\nDSP:MODE=ON;\r\n@SET {A} = 1\r\nZZZZ;\r\n"));
  // (The sent line is emptied without a change to check.)
  EXPECT_TRUE(FlagsBecome({7, 1, 3, 1}, 1)) << "flags: " << ::testing::PrintToString(Flags()) << Lines();
  EXPECT_EQ(win->CommandModels().State(), TChannelModels::Loaded);
  char title[64];
  int start, end;
  EXPECT_EQ(win->FindCommandModel("DSP:MODE=ON;", title, sizeof title, &start, &end), 1);
  EXPECT_STREQ(title, "Display the status");
  // The catalogue read again: the lines are checked again, the new
  // command's file now there.
  ASSERT_TRUE(Write(grammars + "\\filelist.xml", "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n"
                                                 "<file>DSP.pcm</file>\n<file>ZZZZ.pcm</file>\n</filelist>\n"));
  ASSERT_TRUE(Write(grammars + "\\ZZZZ.pcm", "#@PCM\ncommand_expression ZZZZ 1\nSleep\n"));
  check.LockCatalogues();
  win->ReloadCommandModel();
  check.UnlockCatalogues();
  // Under the lock the worker cannot flag again before the page is read.
  check.Lock(0);
  pane->RecheckDocument();
  std::vector<DWORD> flags = Flags();
  ASSERT_GT(pane->LinesPerPage(), 0);
  for (int i = pane->TopLine(); i < pane->TopLine() + pane->LinesPerPage() && i < (int)flags.size(); ++i)
    EXPECT_EQ(0u, flags[i]) << "the page's flag words go at once: line " << i;
  check.Unlock(0);
  EXPECT_TRUE(FlagsBecome({1, 7, 1, 7, 1})) << "flags: " << ::testing::PrintToString(Flags()) << Lines();
}

// A start that reopens the last session's channels holds the worker's wakes
// until the last window is back; after the start the check works in each
// restored channel as in any other.
class RestoredCheck : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void TearDown() override {
    StopBench();
    EXPECT_FALSE(check.EndedByForce());
    SetPcmPath("");
  }
  // Starts the bench's frame with the desktop naming a channel file for
  // each number, named "<name> <number>", to the emulator.
  // desktop: runs before the start, with the desktop's settings in place.
  void StartRestoring(const std::string& stem, const std::string& name, const std::vector<unsigned>& numbers,
                      const std::function<void()>& desktop = nullptr) {
    std::string files = NewTestFolder((stem + "channels").c_str());
    std::vector<std::string> paths;
    for (unsigned n : numbers) {
      TTestChannelFile setup;
      setup.name = name + " " + std::to_string(n);
      setup.target = "tgtravix.trg";
      paths.push_back(WriteTestChannelFile(files, stem + std::to_string(n) + ".chn", Emulator->Port(), setup));
    }
    TFrameParts parts = TestParts().Parts();
    parts.syntax = &check;
    bench = new TFrameBench((stem + "chn").c_str(), (stem + "work").c_str(), &parts, [&](TQuiskWin*) {
      for (size_t i = 0; i < numbers.size(); ++i)
        TPropPlace::Desktop().SetText(GUID_QV_OPEN_CHANNEL_ID, numbers[i], paths[i].c_str());
      if (desktop) desktop();
    });
    frame = bench->frame;
  }
  TBackgroundSyntaxCheck check;
};

TEST_F(RestoredCheck, AfterTheStartTheCheckWorksInEachRestoredChannel) {
  std::string grammars = NewTestFolder("rsgrammar");
  ASSERT_TRUE(Write(grammars + "\\filelist.xml",
                    "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>DSP.pcm</file>\n</filelist>\n"));
  ASSERT_TRUE(Write(grammars + "\\DSP.pcm",
                    "#@PCM\nliteral ON\nparameter_exp MODE pop:1\ncommand_expression DSP 1\nDisplay the status\n"));
  SetPcmPath(grammars);
  const std::vector<unsigned> numbers = {2, 5, 6};
  StartRestoring("rs", "restored", numbers);
  ASSERT_EQ(1, bench->started);
  ASSERT_TRUE(check.Started());
  for (unsigned n : numbers) {
    TIOWin* restored = frame->GetChannel(n);
    ASSERT_TRUE(restored) << "channel " << n << " came back";
    TCmdWin* pane = restored->CmdPane();
    ASSERT_NE(pane, nullptr);
    // The pane sends the line the text begins in; the lines after it stay.
    ASSERT_TRUE(pane->InsertText("! sent\r\nDSP:MODE=ON;\r\n"));
    // The command's line flagged as checked, read under the lock.
    auto checked = [&] {
      check.Lock(0);
      TDocument* document = pane->GetDocument();
      TDocIterator lines(document);
      bool done = false;
      for (int i = 0; i < document->GetLineCount() && !done; ++i)
        if (lines.Seek(i) && std::string(lines.Seek(i)) == "DSP:MODE=ON;") done = (lines.GetFlags() & 1) != 0;
      check.Unlock(0);
      return done;
    };
    EXPECT_TRUE(PumpUntil(checked, 50000)) << "channel " << n;
    EXPECT_EQ(restored->CommandModels().State(), TChannelModels::Loaded) << "channel " << n;
    char title[64];
    int start, end;
    EXPECT_EQ(restored->FindCommandModel("DSP:MODE=ON;", title, sizeof title, &start, &end), 1) << n;
    EXPECT_STREQ(title, "Display the status");
  }
}

// The start draws its restored windows once, after the last: they then
// stand as a start that drew each at once left them: the client and every
// window with its panes shown (the bench's frame itself stays hidden), the
// lowest number on top and active, each with its title, the focus and the
// caret in its input pane; on a desktop kept maximised the active window is
// maximised and the others are not.
TEST_F(RestoredCheck, RestoredWindowsStandShownInOrderWithTheLowestActive) {
  const std::vector<unsigned> numbers = {3, 4, 7, 9};
  for (int maximised = 0; maximised < 2; ++maximised) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    StartRestoring(maximised ? "rx" : "rw", "shown", numbers, [&] {
      DesktopOptions options;
      options.Load();
      options.Maximized = maximised;
      options.NumCFWin = 0;
      options.MsgWin = 0;
      // The file tree would take the focus after the windows.
      options.FileTree = 0;
      options.Save();
    });
    ASSERT_EQ(1, bench->started);
    ASSERT_TRUE(frame->statusBar);
    EXPECT_FALSE(frame->statusBar->UpdatesHeld()) << "the status bar paints at once again";
    auto shown = [](HWND wnd) { return wnd && (GetWindowLongA(wnd, GWL_STYLE) & WS_VISIBLE) != 0; };
    HWND client = frame->ClientHandle();
    ASSERT_TRUE(client);
    EXPECT_TRUE(shown(client)) << "the client draws again";
    // The MDI children from the top down: the channels, lowest first.
    std::vector<unsigned> order;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      for (unsigned n : numbers)
        if (TIOWin* win = frame->GetChannel(n))
          if (win->Handle() == child) order.push_back(n);
    EXPECT_EQ(order, numbers) << ::testing::PrintToString(order);
    TIOWin* lowest = frame->GetChannel(numbers[0]);
    ASSERT_TRUE(lowest);
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), lowest->Handle());
    EXPECT_EQ(frame->ActiveChannel(), numbers[0]);
    for (unsigned n : numbers) {
      TIOWin* win = frame->GetChannel(n);
      ASSERT_TRUE(win) << n;
      EXPECT_TRUE(shown(win->Handle())) << n;
      EXPECT_FALSE(IsIconic(win->Handle())) << n;
      EXPECT_EQ(maximised && win == lowest, IsZoomed(win->Handle()) != 0) << n;
      for (TViewWin* pane : {(TViewWin*)win->OutputPane(), (TViewWin*)win->InputPane()}) {
        ASSERT_TRUE(pane) << n;
        EXPECT_TRUE(shown(pane->Handle())) << n;
      }
      char title[128] = "";
      GetWindowTextA(win->Handle(), title, sizeof title);
      EXPECT_EQ(std::string(title), "#" + std::to_string(n) + " shown " + std::to_string(n));
      EXPECT_EQ(win == lowest, win->IsActivated() != 0) << n;
    }
    // The focus and the caret in the active window's input pane; its
    // channel the frame's current one.
    ASSERT_TRUE(lowest->InputPane());
    HWND input = lowest->InputPane()->Handle();
    EXPECT_EQ(GetFocus(), input);
    GUITHREADINFO thread = {sizeof thread};
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &thread));
    EXPECT_EQ(thread.hwndCaret, input);
    EXPECT_EQ(frame->GetChannel(0), lowest);
    StopBench();
  }
}

}  // namespace
