// The channel tests' way to the exchange emulator: the links of
// testlinks.h, a channel file that names the emulator and a channel window
// of a hidden frame.
#pragma once

#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apptest.h"
#include "channel/engine/tests/testlinks.h"
#include "cmdroad.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "mmlemu.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "startup.h"

// A file beside the test program.
inline std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// Writes the bytes into the file of the folder; its path.
inline std::string WriteBenchFile(const std::string& folder, const char* name, const std::string& bytes) {
  MakeFolderPath(folder);
  std::string path = folder + "\\" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  return path;
}

// A line of the output pane (from the end when negative).
inline std::string PaneLine(TIOWin* win, int line) {
  TQvDocument* doc = win->OutputPane()->GetDocument();
  char buffer[4096] = "";
  if (line < 0) line += doc->GetLineCount();
  if (line < 0 || !doc->GetLineText(line, buffer)) return "";
  return buffer;
}

inline std::vector<std::string> PaneLines(TIOWin* win) {
  std::vector<std::string> lines;
  int count = win->OutputPane()->GetDocument()->GetLineCount();
  for (int i = 0; i < count; ++i) lines.push_back(PaneLine(win, i));
  return lines;
}

// The index of the pane line equal to the text, -1 when none.
inline int FindPaneLine(TIOWin* win, const std::string& text) {
  auto lines = PaneLines(win);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return (int)i;
  return -1;
}

// A channel window of a hidden frame that reaches the exchange emulator.
class TEmulatorChannelTest : public ::testing::Test {
 protected:
  static void StartEmulator() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    Emulator = new TMmlEmulator();
    ASSERT_NE(0, Emulator->Start());
  }
  static void StopEmulator() {
    delete Emulator;
    Emulator = nullptr;
  }
  // channels, work: the bench's folder stems; name: the channel's name and
  // its file's stem.
  // parts, made: as the bench takes them.
  void StartBench(const char* channels, const char* work, const char* name, const TFrameParts* parts = nullptr,
                  const std::function<void(TQuiskWin*)>& made = nullptr) {
    channelName = name;
    bench = new TFrameBench(channels, work, parts, made);
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    win = Open(channelName + ".chn");
    ASSERT_TRUE(win);
    win->Logs().SetFolder(folder.c_str());
    // The traffic switches start off here; each test turns on what it needs.
    win->Traffic() = TIOWin::RoadTraffic();
    win->Engine().transmit.BreakWatch().Breakpoints() = TTransmitBreaks();
  }
  void StopBench() {
    if (win) win->SetTargetLink(nullptr);
    UnloadPlugins();
    delete bench;
    bench = nullptr;
  }

  TIOWin* Open(const std::string& file, int node = 0) {
    TTestChannelFile setup;
    setup.name = channelName;
    setup.target = "tgtravix.trg";
    if (node)
      setup.extra = [node](TPropList& list) {
        // An exchange of type 7 with node B selected.
        ChannelUsageRecord usage = {};
        usage.size = sizeof usage;
        usage.targetType = 7;
        list.Set(&GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
        NodeSelectionRecord selection = {};
        selection.size = sizeof selection;
        selection.choice = (DWORD)node;
        list.Set(&GUID_NC_TERMINAL_SETTINGS, 0, &selection, sizeof selection);
      };
    std::string path = WriteTestChannelFile(folder, file, Emulator->Port(), setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }

  // Puts the link in place with the port connected and open.
  void Attach(TTestLink* link) { AttachTo(win, link); }
  void AttachTo(TIOWin* channel, TTestLink* link) {
    channel->SetTargetLink(link);
    channel->SetPortState(4);
    channel->stateFlags |= CHS_PORT_OPEN;
  }

  // As Attach, on the channel given, with its communication interface
  // counted open as well: a channel the host hands a script to must be
  // connected as an opened port is.
  void AttachConnected(TIOWin* channel, TTestLink* link) {
    AttachTo(channel, link);
    channel->Comm().SetCommState(TChannelComm::CommOpen);
  }

  // Connects to the emulator and waits for its first prompt.
  void Connect(TSocketLink& link) {
    ASSERT_TRUE(link.Open(Emulator->Port()));
    Attach(&link);
    ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; })) << "first prompt";
  }

  // Runs the read command until the condition holds.
  bool ReadUntil(const std::function<bool()>& condition, DWORD timeoutMs = 60000) {
    DWORD start = GetTickCount();
    for (;;) {
      win->Receive();
      if (condition()) return true;
      if (GetTickCount() - start > timeoutMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      PumpPending();
    }
  }

  std::vector<std::string> Commands(int client) { return Emulator->Client(client).commands; }
  int LastClient() { return Emulator->ClientCount(); }

  static inline TMmlEmulator* Emulator = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  TIOWin* win = nullptr;
  std::string folder;
  std::string channelName;
};
