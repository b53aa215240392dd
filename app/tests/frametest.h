// The channel window tests' bench: a hidden main frame over a clean
// installation, with fresh program lists and a channel folder of its own.
// Its channels and the frame go with it.
#pragma once

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <string>

#include "apptest.h"
#include "iowin.h"
#include "partfakes.h"
#include "pxapp.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "startup.h"

// A text record with its terminating zero.
inline void PutText(TPropList& list, const GUID& guid, unsigned index, const std::string& text) {
  list.Set(&guid, index, text.c_str(), (unsigned)text.size() + 1);
}

// A channel file of the channel tests: a link to 127.0.0.1 at the port,
// with the name, drivers and further records the test asks for.
struct TTestChannelFile {
  std::string name;                    // none when empty
  std::string protocol = "telnet.prt";  // telnet also gets its host and port
  std::string target;                  // none when empty
  int targetIndex = 0;
  std::function<void(TPropList&)> extra;
};

// Writes folder\file; its path.
inline std::string WriteTestChannelFile(const std::string& folder, const std::string& file, int port,
                                        const TTestChannelFile& setup) {
  std::string path = folder + "\\" + file;
  TPropList list("CHN", 256);
  if (!setup.name.empty()) PutText(list, GUID_NC_NAME, 0, setup.name);
  PutText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  const std::string portText = std::to_string(port);
  PutText(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path + ";127.0.0.1;" + portText);
  NCDRIVERSEL protocol = {};
  lstrcpynA(protocol.DriverFile, setup.protocol.c_str(), sizeof protocol.DriverFile);
  list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  if (setup.protocol == "telnet.prt")
    PutText(list, GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"127.0.0.1\",telnet.port=\"" + portText + "\"");
  if (!setup.target.empty()) {
    NCDRIVERSEL target = {};
    lstrcpynA(target.DriverFile, setup.target.c_str(), sizeof target.DriverFile);
    target.Number = setup.targetIndex;
    list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
  }
  if (setup.extra) setup.extra(list);
  EXPECT_TRUE(list.Write(path.c_str(), 0)) << path;
  return path;
}

class TTestApp final : public TApp {
 public:
  TTestApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

class TFrameBench {
 public:
  // channels: the channel folder's stem; work: the stem of a work folder.
  // parts: the parts the frame gets, the recording fakes when null.
  // made: runs with the frame made, before its second construction step.
  TFrameBench(const char* channels, const char* work, const TFrameParts* parts = nullptr,
              const std::function<void(TQuiskWin*)>& made = nullptr)
      : channelFolder(channels), folder(NewTestFolder(work)) {
    DesktopList = new TPropList("DSK", 0x720);
    SystemList = new TPropList("SYS", 0x720);
    StartedByAutomation = 1;  // the frame stays hidden
    TestParts().Clear();
    frame = CreateMainFrame(parts ? *parts : TestParts().Parts());
    if (made) made(frame);
    app.SetMainWin(frame);
    started = frame->DeferredConstructor(SW_HIDE, 0);
    PumpPending();
    // The bench's frame is a started one: what its start left for the idle
    // turns is done too.
    if (started) PumpUntil([&] { return !frame->StartupFlag() && !frame->IdleSteps().Pending(); }, 60000);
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
