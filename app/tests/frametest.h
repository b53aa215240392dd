// The channel window tests' bench: a hidden main frame over a clean
// installation, with fresh program lists and a channel folder of its own.
// Its channels and the frame go with it.
#pragma once

#include <windows.h>

#include <string>

#include "apptest.h"
#include "iowin.h"
#include "pxapp.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "startup.h"

class TTestApp final : public TApp {
 public:
  TTestApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

class TFrameBench {
 public:
  // channels: the channel folder's stem; work: the stem of a work folder.
  TFrameBench(const char* channels, const char* work) : channelFolder(channels), folder(NewTestFolder(work)) {
    DesktopList = new TPropList("DSK", 0x720);
    SystemList = new TPropList("SYS", 0x720);
    StartedByAutomation = 1;  // the frame stays hidden
    frame = CreateMainFrame();
    app.SetMainWin(frame);
    started = frame->DeferredConstructor(SW_HIDE, 0);
    PumpPending();
  }
  ~TFrameBench() {
    if (frame && frame->Handle()) {
      for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
        if (TIOWin* win = frame->GetChannel(n)) win->Destroy();
      DestroyWindow(frame->Handle());
    }
    PumpPending();
    StartedByAutomation = 0;
    TFreshLists::Drop();
  }

  TCleanInstall keys;
  TChannelFolder channelFolder;
  std::string folder;
  TTestApp app;
  TQuiskWin* frame = nullptr;
  // What the frame's deferred construction returned.
  int started = 0;

 private:
  TFrameBench(const TFrameBench&) = delete;
  TFrameBench& operator=(const TFrameBench&) = delete;
};
