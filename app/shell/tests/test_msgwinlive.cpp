// The message window fed by a live channel: a command file with an include
// and a faulty command transmitted to the exchange emulator over a socket,
// its items with their output lines and output log positions, and the log
// shown at the error's line.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfwin.h"
#include "filedlg.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "msgwin.h"
#include "paintcanvas.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "statwin.h"
#include "transmit.h"

namespace {

// The pixels that a status-bar field paints on white: 0 when it drew
// nothing.
int InkOf(TStatItem* item) {
  TPaintCanvas canvas(400, 20, (HBRUSH)GetStockObject(WHITE_BRUSH));
  TRect all(0, 0, 400, 20);
  SetBkMode(canvas.dc.GetHandle(), TRANSPARENT);
  item->Paint(canvas.dc, all);
  int ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 400; ++x) ink += canvas.Pixel(x, y) != RGB(255, 255, 255);
  return ink;
}

class MessagesOfAChannel : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("msgchn", "msglive", "msg"); }
  void TearDown() override { StopBench(); }
  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    EXPECT_TRUE(WriteBytes(path, text));
    return path;
  }
  TSocketLink link;
};

TEST_F(MessagesOfAChannel, ATransmissionWithAnErrorBecomesItsItems) {
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  TMsgWin* messages = MessageWindow;
  ASSERT_NE(nullptr, messages);
  Connect(link);
  std::string log = folder + "\\out.log";
  ASSERT_EQ(1, win->Logs().OpenOutput(log.c_str()));
  std::string inner = Write("inner.cmd", "EXB;\r\nBADX;\r\n");
  std::string outer = Write("outer.cmd", "EXA;\r\n@I \"" + inner + "\"\r\nEXC;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(outer.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 0 && messages->Count() >= 7; }));
  std::vector<std::string> items;
  TMsgItem* error = nullptr;
  for (TMsgItem* i = messages->Head(); i; i = i->next) {
    items.push_back(std::to_string(i->kind) + " L" + std::to_string(i->level) + " line " +
                    std::to_string(i->sourceLine) + " " + (i->sourceFile ? i->sourceFile : ""));
    if (i->kind == MsgError) error = i;
    EXPECT_EQ(win->Number(), i->channel);
  }
  EXPECT_EQ((std::vector<std::string>{"16 L0 line 0 " + outer, "1 L1 line 1 " + outer, "16 L1 line 0 " + inner,
                                      "1 L2 line 1 " + inner, "4 L2 line 2 " + inner, "2 L2 line 2 " + inner,
                                      "2 L1 line 3 " + outer}),
            items);
  ASSERT_NE(nullptr, error);
  EXPECT_NE(std::string::npos, error->cause.find("BADX")) << "the command that failed: " << error->cause;
  EXPECT_GT(error->outputLine, 0) << "the output window's line then";
  EXPECT_STREQ(log.c_str(), error->logFile);
  EXPECT_GT(error->logPosition, 0);
  // The log, shown in a command-file window while the channel still writes
  // it, has the error's reply at the item's line.
  ASSERT_EQ(1, messages->ViewLog(error)) << LastReportedText;
  TCFWin* shown = frame->FindCmdFileWin(log.c_str());
  ASSERT_NE(nullptr, shown);
  EXPECT_GT(error->logLine, 0);
  // The position was taken once the reply was logged: the reply lies just
  // before the item's line.
  bool reply = false;
  for (int n = error->logLine; n >= 0 && n >= error->logLine - 4; --n) {
    char line[512] = "";
    if (shown->View()->GetDocument()->GetLineText(n, line) && strstr(line, "NOT ACCEPTED")) reply = true;
  }
  EXPECT_TRUE(reply) << "log line " << error->logLine;
  EXPECT_EQ(error->logLine, shown->View()->CaretLine()) << "the caret on the item's line";
  // The output window shows the item's line.
  EXPECT_EQ(1, messages->ViewOutput(error));
  EXPECT_NEAR(error->outputLine, win->OutputPane()->CaretLine(), 1);
}

// The status bar's "Logged: " field follows the current item: its output
// log, whether its line is still found there and still in the output
// window; an item that was not logged leaves the field empty.
TEST_F(MessagesOfAChannel, TheStatusBarNamesTheCurrentItemsLog) {
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  TMsgWin* messages = MessageWindow;
  ASSERT_NE(nullptr, messages);
  Connect(link);
  std::string file = Write("one.cmd", "EXA;\r\n");
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 0 && messages->Count() >= 3; }));
  std::string log = folder + "\\logged.log";
  ASSERT_EQ(1, win->Logs().OpenOutput(log.c_str()));
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(file.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->transmissionState == 0 && messages->Count() >= 6; }));
  TMsgItem* unlogged = messages->Head()->next;
  TMsgItem* logged = messages->Tail();
  ASSERT_EQ(nullptr, unlogged->logFile);
  ASSERT_STREQ(log.c_str(), logged->logFile);
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  ASSERT_TRUE(messages->IsActivated());
  TStatWin* bar = frame->statusBar;
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(TStatWin::SetMessages, bar->CurrentSet());
  messages->SetCurrentItem(logged);
  EXPECT_STREQ(log.c_str(), bar->messageFile);
  TStatItem* field = bar->SetItems(TStatWin::SetMessages)[4];
  EXPECT_GT(InkOf(field), 0) << "\"Logged: \" and the log";
  EXPECT_EQ(1, bar->messageActive) << "its line is found in the log";
  EXPECT_EQ(1, bar->messageIndex) << "and still in the output window";
  messages->SetCurrentItem(unlogged);
  EXPECT_STREQ("", bar->messageFile) << "no output log was open";
  EXPECT_EQ(0, InkOf(field)) << "no \"Logged: \" without a log";
  EXPECT_EQ(0, bar->messageActive);
  EXPECT_EQ(1, bar->messageIndex);
  logged->logPosition = -1;
  logged->outputLine = -1;
  messages->SetCurrentItem(logged);
  EXPECT_STREQ(log.c_str(), bar->messageFile);
  EXPECT_EQ(0, bar->messageActive) << "no longer found: shown grey";
  EXPECT_EQ(0, bar->messageIndex);
  messages->SetCurrentItem(nullptr);
  EXPECT_STREQ("", bar->messageFile);
}

}  // namespace
