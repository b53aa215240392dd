// Command-file windows joined to the channels in the frame: a transmission
// reads the window that shows its file (edited, not saved), shows its mark
// and pauses at a bookmark; a block sent with F4 goes through the channel
// as a transmission; a file dropped on a channel opens in a window. The
// frame's command-file part is the program's own; the channel reaches the
// exchange emulator over the naming module, telnet and the Ravix target.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <shlobj.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apptest.h"
#include "cfwin.h"
#include "dropfiles.h"
#include "edithooks.h"
#include "editwin.h"
#include "frametest.h"
#include "frametextops.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "sabdlg.h"
#include "tabline.h"
#include "transmit.h"

namespace {

// The channel tests' bench with the program's own command-file windows in
// the frame, and one channel window on a socket to the emulator.
class CmdFileLive : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC", "EXD"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    // The recording parts, but the program's own command-file windows.
    parts = TestParts().Parts();
    parts.cmdFiles = &views;
    StartBench("cflivechn", "cflive", "cflive", &parts);
  }
  void TearDown() override { StopBench(); }

  // The channel window on its socket at the emulator's first prompt.
  TIOWin* Connected() {
    TEmulatorChannelTest::Connect(link);
    client = LastClient();
    return HasFatalFailure() ? nullptr : win;
  }
  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  // Waits until the emulator has n commands and the transmission ended.
  bool SentAndEnded(size_t n) {
    return ReadUntil([&] { return Commands().size() >= n && win->TransmissionState() == 0; });
  }
  TCFWin* OpenWindow(const char* name, const std::string& text, int channel) {
    std::string path = WriteBenchFile(folder, name, text);
    if (frame->OpenCmdFile(path.c_str(), 0, nullptr, 1, channel) != 1) return nullptr;
    return frame->FindCmdFileWin(path.c_str());
  }
  HWND ActiveChild() { return (HWND)SendMessageA(frame->ClientHandle(), WM_MDIGETACTIVE, 0, 0); }
  // Two command-file windows, the second the active child.
  void OpenTwo(TCFWin*& first, TCFWin*& second) {
    first = OpenWindow("first.cmd", "EXA;\r\n", 0);
    second = OpenWindow("second.cmd", "EXB;\r\n", 0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(second->Handle(), ActiveChild());
  }
  static std::string StatusText(TIOWin* win) {
    TSABDlg* dlg = win->TransmitControl().TransmitDlg();
    char text[256] = "";
    if (dlg && dlg->Handle()) GetDlgItemTextA(dlg->Handle(), IDC_SAB_STATUS, text, sizeof text);
    return text;
  }

  TEditorCmdFiles views;
  TFrameParts parts = {};
  TSocketLink link;
  int client = 0;
};

// The window's lines as they stand, edited and not saved, are what the
// exchange gets; while they go the window says it transmits and its view
// takes no edits; at the end it is free again.
TEST_F(CmdFileLive, AnOpenFileIsTransmittedAsItsWindowShowsIt) {
  ASSERT_TRUE(Connected());
  TCFWin* cmd = OpenWindow("edited.cmd", "EXA:N=1;\r\nEXA:N=2;\r\n", 0);
  ASSERT_TRUE(cmd);
  TEditWin* edit = cmd->EditView();
  edit->SetCaretPos(0, 1);
  ASSERT_TRUE(cmd->InsertText("EXB:N=9;\r\nEXC:N=3;\r\n"));
  ASSERT_TRUE(cmd->Modified());
  EXPECT_EQ("EXA:N=1;\r\nEXA:N=2;\r\n", ReadFileBytes(cmd->FileName())) << "not saved";

  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(cmd->FileName(), 1));
  TTransmitState* level = win->Engine().transmit.Transmission();
  ASSERT_TRUE(level);
  EXPECT_EQ(TTransmitState::Window, level->SourceKind());
  EXPECT_EQ(edit, level->View());
  EXPECT_EQ(1, cmd->GetTransmitState()) << "the window transmits";
  EXPECT_EQ(2, edit->GetEditLock()) << "running: no edits";

  ASSERT_TRUE(SentAndEnded(4)) << testing::PrintToString(Commands());
  EXPECT_EQ(std::vector<std::string>({"EXA:N=1;", "EXB:N=9;", "EXC:N=3;", "EXA:N=2;"}), Commands());
  EXPECT_EQ(0, cmd->GetTransmitState());
  EXPECT_EQ(0, edit->GetEditLock());
  EXPECT_EQ(-1, edit->NextTransmitLine());
  cmd->Modified(0);
}

// A bookmark breakpoint: the transmission pauses before the bookmarked line
// with the dialog's status text and the paused mark; Resume sends the rest.
TEST_F(CmdFileLive, ABookmarkPausesTheTransmissionAndResumeSendsTheRest) {
  ASSERT_TRUE(Connected());
  TCFWin* cmd = OpenWindow("marked.cmd", "EXA:N=1;\r\nEXA:N=2;\r\nEXB:N=3;\r\nEXC:N=4;\r\n", 0);
  ASSERT_TRUE(cmd);
  TEditWin* edit = cmd->EditView();
  edit->SetCaretPos(0, 2);
  edit->DropBookmark(3);
  TTransmitBreaks::Break mark;
  mark.kind = TTransmitBreaks::Bookmark;
  mark.line = 3;
  win->Engine().transmit.BreakWatch().Breakpoints().list.push_back(mark);

  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(cmd->FileName(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 2 && Commands().size() >= 2; }))
      << win->TransmissionState() << " " << testing::PrintToString(Commands());
  EXPECT_EQ("Paused (breakp. at bookmark 3)", StatusText(win));
  EXPECT_EQ(std::vector<std::string>({"EXA:N=1;", "EXA:N=2;"}), Commands()) << "paused before the marked line";
  EXPECT_EQ(1, edit->GetEditLock()) << "the paused mark";
  EXPECT_EQ(1, cmd->GetTransmitState());

  win->Engine().transmit.Dialog().UpdateTransmitDlg(18, 0, nullptr);
  ASSERT_TRUE(SentAndEnded(4)) << testing::PrintToString(Commands());
  EXPECT_EQ(std::vector<std::string>({"EXA:N=1;", "EXA:N=2;", "EXB:N=3;", "EXC:N=4;"}), Commands());
  EXPECT_EQ(0, edit->GetEditLock());
}

// F4 on a block of three lines sends three commands through the channel's
// transmission; the view is unlocked at its end.
TEST_F(CmdFileLive, SendOfABlockTransmitsItsLinesAndUnlocksTheView) {
  ASSERT_TRUE(Connected());
  TCFWin* cmd = OpenWindow("block.cmd", "EXD:N=0;\r\nEXA:N=1;\r\nEXB:N=2;\r\nEXC:N=3;\r\nEXD:N=4;\r\n", win->Number());
  ASSERT_TRUE(cmd);
  ASSERT_EQ(win->Number(), cmd->ChannelNumber());
  TEditWin* edit = cmd->EditView();
  // Lines 2 to 4, the block ending at the start of line 5.
  edit->SetCaretPos(0, 4);
  edit->SetBlock(0, 4, 0, 0, 1);
  ASSERT_TRUE(edit->BlockActive());
  cmd->ActivateChild();
  frame->SendCmd(330, 0);
  EXPECT_EQ(TTransmitState::Window,
            win->Engine().transmit.Transmission() ? win->Engine().transmit.Transmission()->SourceKind() : 0);
  ASSERT_TRUE(SentAndEnded(3)) << testing::PrintToString(Commands());
  EXPECT_EQ(std::vector<std::string>({"EXA:N=1;", "EXB:N=2;", "EXC:N=3;"}), Commands());
  EXPECT_EQ(0, edit->GetEditLock()) << "unlocked";
  EXPECT_EQ(-1, edit->NextTransmitLine());
  EXPECT_EQ(0, cmd->GetTransmitState());
}

// A drop list of one file, as the shell hands it to a window.
HDROP DropOf(const std::string& path) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + path.size() + 2);
  DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
  drop->pFiles = sizeof(DROPFILES);
  memcpy((char*)drop + sizeof(DROPFILES), path.c_str(), path.size());
  GlobalUnlock(memory);
  return (HDROP)memory;
}

// A command file dropped on a channel window and opened there shows in a
// command-file window.
TEST_F(CmdFileLive, AFileDroppedOnAChannelOpensInAWindow) {
  std::string path = WriteBenchFile(folder, "dropped.cmd", "EXA:N=1;\r\n");
  RememberedDropAction = DropOpen;
  HDROP drop = DropOf(path);
  const std::string caption = "Tellarc - Dropped file #" + std::to_string(win->Number());
  {
    DialogAnswerer answers({{IDOK, "", {}, {}}}, IDCANCEL, caption.c_str(), {nullptr, 120000});
    win->DropFiles(drop);
  }
  GlobalFree(drop);
  TCFWin* cmd = frame->FindCmdFileWin(path.c_str());
  ASSERT_TRUE(cmd) << "opened in a window";
  char line[64] = "";
  ASSERT_TRUE(cmd->EditView()->GetLineText(0, line));
  EXPECT_STREQ("EXA:N=1;", line);
}

}  // namespace

namespace {

// Save as of a channel's input pane: the dialog of the input, with the
// channel's number; an existing file is overwritten only when confirmed,
// No asks for the name again.
TEST_F(CmdFileLive, SaveAsOfTheInputAsksByItsKindAndBeforeOverwriting) {
  const std::string path = WriteBenchFile(folder, "input.cmd", "old\r\n");
  win->ActivateInput();
  win->InputPane()->InsertText("EXA:N=1;");
  const std::string title = "Tellarc - Save input #" + std::to_string(win->Number());
  {
    DialogAnswerer answers({{IDOK, path, {}, {}}, {IDNO, "", {}, {}}, {IDOK, path, {}, {}}, {IDYES, "", {}, {}}},
                           IDCANCEL, "", {nullptr, 120000});
    win->Command(TFileWin::CmSaveAs, 0);
    std::vector<std::string> captions;
    for (const auto& box : answers.SeenBoxes()) captions.push_back(box.caption);
    EXPECT_EQ(std::vector<std::string>({title, "Tellarc - Warning", title, "Tellarc - Warning"}), captions);
  }
  EXPECT_NE(std::string::npos, ReadFileBytes(path).find("EXA:N=1;")) << ReadFileBytes(path);
}

// Import block of a file of 100 KB inserts all of it at the caret.
TEST_F(CmdFileLive, ImportBlockInsertsAWholeLargeFile) {
  std::string text;
  for (int i = 0; text.size() < 100 * 1024; ++i) text += "EXA:N=" + std::to_string(i) + ",TEXT=\"ABCDEFGHIJ\";\r\n";
  const std::string path = WriteBenchFile(folder, "large.cmd", text);
  TCFWin* cmd = OpenWindow("target.cmd", "FIRST;\r\nLAST;\r\n", 0);
  ASSERT_TRUE(cmd);
  TEditWin* edit = cmd->EditView();
  edit->SetCaretPos(0, 1);
  edit->ClearBlock(0, 1);
  cmd->ActivateChild();
  {
    DialogAnswerer answers({{IDOK, path, {}, {}}}, IDCANCEL, "Tellarc - Import file", {nullptr, 120000});
    frame->SendCmd(306, 0);
    EXPECT_EQ(1u, answers.Used());
  }
  std::string shown;
  for (int i = 0; i < edit->GetLineCount(); ++i) {
    char line[TTabLine::Size + 1] = "";
    edit->GetLineText(i, line);
    shown += std::string(line) + "\r\n";
  }
  const std::string expected = "FIRST;\r\n" + text + "LAST;\r\n\r\n";
  EXPECT_EQ(expected.size(), shown.size());
  const auto differ = std::mismatch(expected.begin(), expected.end(), shown.begin(), shown.end());
  EXPECT_TRUE(differ.first == expected.end()) << "first difference at " << (differ.first - expected.begin());
  cmd->Modified(0);
}

}  // namespace

namespace {

// The Window menu's entries of the command-file windows activate the
// window they list, counted as the menu lists them, from the top.
TEST_F(CmdFileLive, TheWindowMenusListedWindowsActivateTheirWindow) {
  TCFWin *first = nullptr, *second = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTwo(first, second));
  frame->SendCmd(476, 0);  // the second listed: the one below the top
  EXPECT_EQ(first->Handle(), ActiveChild());
  frame->SendCmd(476, 0);
  EXPECT_EQ(second->Handle(), ActiveChild());
  frame->SendCmd(482, 0);  // none listed there
  EXPECT_EQ(second->Handle(), ActiveChild());
}

// The window tool of the command files (372) in a command-file window
// brings up the one the longest out of focus: with two, it goes back and
// forth between them.
TEST_F(CmdFileLive, TheCommandFileToolActivatesTheWindowLongestOutOfFocus) {
  TCFWin *first = nullptr, *second = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTwo(first, second));
  ASSERT_EQ(3, frame->ActiveWindowType());
  EXPECT_EQ(1, frame->ActivateNextCmdFileWin(0));
  EXPECT_EQ(first->Handle(), ActiveChild());
  EXPECT_EQ(1, frame->ActivateNextCmdFileWin(0));
  EXPECT_EQ(second->Handle(), ActiveChild());
}

}  // namespace

namespace {

// The channels as the editor meets them, with a command list of two codes
// for every channel (the emulator's target has no catalogue), handed to
// the editor while it lives.
class TListedCommands : public TEditChannels {
 public:
  explicit TListedCommands(TEditChannels& real) : real(real) { TEditHooks::SetChannels(this); }
  ~TListedCommands() { TEditHooks::SetChannels(&real); }
  int SendCommand(int channel, const char* text, int code) override { return real.SendCommand(channel, text, code); }
  int TransmitView(int channel, TViewWin* view, int code) override { return real.TransmitView(channel, view, code); }
  TIOWin* ChannelWindow(int channel) override { return real.ChannelWindow(channel); }
  TMdiWin* ChannelMdiWindow(int channel) override { return real.ChannelMdiWindow(channel); }
  int ClassifyLine(int channel, const char* text) override { return real.ClassifyLine(channel, text); }
  int HasCommandList(int) override { return 1; }
  int FillCommandList(int, HWND listBox) override {
    for (const char* code : {"EXA", "EXB"}) SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)code);
    return 1;
  }

 private:
  TEditChannels& real;
};

// A move of the frame closes the completion list of the active channel's
// input, which would otherwise stay where the frame was.
TEST_F(CmdFileLive, AFrameMoveClosesTheActiveChannelsCompletionList) {
  TEditChannels* real = TEditHooks::Channels();
  ASSERT_TRUE(real);
  TListedCommands listed(*real);
  ASSERT_EQ(win->Handle(), ActiveChild());
  TEditWin* input = win->InputPane();
  ASSERT_TRUE(input);
  input->ShowSenseList(win->Number(), "EX");
  EXPECT_NE(nullptr, input->SenseList()) << "the list is open";
  RECT at;
  GetWindowRect(frame->Handle(), &at);
  MoveWindow(frame->Handle(), at.left + 7, at.top + 5, at.right - at.left, at.bottom - at.top, TRUE);
  EXPECT_EQ(nullptr, input->SenseList()) << "the move closed it";
}

}  // namespace
