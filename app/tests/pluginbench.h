// The plug-ins' end-to-end bench: the hidden frame with plug-ins written to
// the Plugins key of the test prefix and loaded as the program loads them,
// and one channel window connected to the exchange emulator.
#pragma once

#include <commctrl.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "partfakes.h"
#include "plugincallbacks.h"
#include "regutil.h"
#include "roadlink.h"

// Makes the page of the title the sheet's current one, as a click on its
// entry in the sheet's tree does.
inline BOOL CALLBACK FindSheetTree(HWND wnd, LPARAM found) {
  char name[32] = "";
  GetClassNameA(wnd, name, sizeof name);
  if (strcmp(name, WC_TREEVIEWA) != 0) return TRUE;
  *(HWND*)found = wnd;
  return FALSE;
}

inline bool ShowSheetPage(HWND sheet, const char* title) {
  HWND tree = nullptr;
  EnumChildWindows(sheet, FindSheetTree, (LPARAM)&tree);
  std::vector<HTREEITEM> open = {(HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)};
  while (!open.empty()) {
    HTREEITEM at = open.back();
    open.pop_back();
    for (; at; at = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)at)) {
      char text[128] = "";
      TVITEMA item = {};
      item.mask = TVIF_TEXT;
      item.hItem = at;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
      if (strcmp(text, title) == 0) return SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)at) != 0;
      if (HTREEITEM child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)at))
        open.push_back(child);
    }
  }
  return false;
}

class TPluginChannelTest : public TEmulatorChannelTest {
 protected:
  // plugins: the Plugins key's value names and their modules beside the
  // test. extra: further records of the channel file. before: runs with
  // the bench made, before the plug-ins load.
  void StartWithPlugins(const char* work, const std::vector<std::pair<std::string, std::string>>& plugins,
                        const std::function<void(TPropList&)>& extra = nullptr,
                        const std::function<void()>& before = nullptr) {
    TFrameParts parts = TestParts().Parts();
    channelName = "plugged";
    bench = new TFrameBench("plugchn", work, &parts);
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    for (const auto& plugin : plugins) {
      std::string key = std::string(QV_PRODUCT_KEY) + "\\Plugins\\" + plugin.first;
      ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, Bin(plugin.second.c_str()).c_str(), REG_SZ));
    }
    if (before) before();
    frame->LoadPlugins();
    TTestChannelFile setup;
    setup.name = channelName;
    setup.target = target;
    setup.extra = extra;
    std::string path = WriteTestChannelFile(folder, "plugged.chn", Emulator->Port(), setup);
    ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    win->Traffic() = TIOWin::RoadTraffic();
    link.reset(new TSocketLink);
    Connect(*link);
    client = LastClient();
  }
  void TearDown() override { StopBench(); }

  // Sends the line as the operator does and reads until its prompt.
  void SendAndWait(const std::string& line, int kind = 4) {
    size_t before = Commands(client).size();
    win->Engine().send.SendCommand(line.c_str(), kind, 1, 0);
    ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() > before && win->promptState == 2; }, 600000))
        << line;
  }
  // A channel property as text of its bytes.
  static std::string Property(int channel, const GUID& guid, int index = 0) {
    int size = PLGetProp(channel, &guid, index, nullptr, 0);
    if (size <= 0) return std::string();
    std::string value((size_t)size, '\0');
    PLGetProp(channel, &guid, index, &value[0], size);
    return value;
  }

  std::unique_ptr<TSocketLink> link;
  int client = 0;
  // The channel file's target driver.
  std::string target = "tgtravix.trg";
};
