// Ctrl+F1 in a channel window of a hidden frame reaches the Leafview
// viewer's stand-in, a program of its own, through the browser library and
// the leafview driver.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "docbrowser.h"
#include "docdriver.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "roadlink.h"
#include "viewertest.h"
#include "viewwin.h"

namespace {

class DocLinkViewer : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void TearDown() override {
    CloseViewers("WLeafview");
    // The frame was handed the address of docs, so it has to go before the fixture's members are
    // destroyed. After an early ASSERT the pointer may still be null, which delete accepts.
    delete bench;
    bench = nullptr;
  }
  TDocumentation docs;
  TFrameBench* bench = nullptr;
  TViewerLog log;
};

TEST_F(DocLinkViewer, CtrlF1OnATypedCommandReachesTheViewer) {
  SetViewerEnvironment("Leafview 5.2, stand-in");
  ASSERT_TRUE(StartViewer("wlv.exe", "WLeafview", log));
  bench = new TFrameBench("dlvchn", "doclinkviewer", nullptr, [this](TQuiskWin* made) { made->Parts().docs = &docs; });
  ASSERT_EQ(1, bench->started);
  TTestChannelFile setup;
  setup.name = "viewer";
  setup.target = "tgtravix.trg";
  setup.extra = [](TPropList& list) { SelectDocBrowser(list, "leafview.brs"); };
  std::string path = WriteTestChannelFile(bench->folder, "viewer.chn", Emulator->Port(), setup);
  ASSERT_TRUE(bench->frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* win = bench->frame->GetChannel(0);
  ASSERT_TRUE(win);
  TChannelDocLink* link = TDocumentation::LinkOf(win->Number());
  ASSERT_TRUE(link);
  ASSERT_EQ(TChannelDocLink::LinkReady, link->State());
  EXPECT_EQ("Leafview", link->Name());
  TViewWin* input = win->InputPane();
  input->SetLineText(0, "ALLIP;");
  input->SetCaretPos(1, 0);
  input->Command(380, 0);
  EXPECT_TRUE(log.WaitFor("exec [LoadDoc(ALLIP,COD)]")) << log.Text();
}

}  // namespace
