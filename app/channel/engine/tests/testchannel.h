// Channels opened from files of their own through the naming module, with
// fresh program lists and the channel-property calls bound to the naming
// module, for the engine tests that read and write channel properties.
#pragma once

#include <windows.h>

#include <string>

#include "cfgvault.h"
#include "ncbind.h"
#include "propaccess.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"

class TChannelFiles {
 public:
  explicit TChannelFiles(const char* stem) : folder(NewTestFolder(stem)), saved(Nc) {
    DesktopList = new TPropList("DSK", 0x720);
    SystemList = new TPropList("SYS", 0x720);
    Nc.LoadNaming();
  }
  ~TChannelFiles() {
    Close();
    Nc = saved;
    delete DesktopList;
    delete SystemList;
    DesktopList = SystemList = nullptr;
    if (!folder.empty()) TFullDisk::RemoveTree(folder);
  }
  TChannelFiles(const TChannelFiles&) = delete;
  TChannelFiles& operator=(const TChannelFiles&) = delete;

  // A new channel of that target type in place of the one before; null
  // when it cannot be opened.
  HCHANNEL Open(int targetType) {
    Close();
    std::string path = folder + "\\channel" + std::to_string(++files) + ".chn";
    TPropList list("CHN", 256);
    auto text = [&](const GUID& guid, unsigned index, const std::string& value) {
      list.Set(&guid, index, value.c_str(), (unsigned)value.size() + 1);
    };
    text(GUID_NC_NAME, 0, "engine channel");
    text(GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    text(GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path + ";host;23");
    ChannelUsageRecord usage = {};
    usage.size = sizeof usage;
    usage.targetType = targetType;
    list.Set(&GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
    if (!list.Write(path.c_str(), 0)) return nullptr;
    std::string identifier = path;
    channel = NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
    return channel;
  }
  void Close() {
    if (channel) NCDeselectChannel(channel);
    channel = nullptr;
  }

  std::string folder;

 private:
  TNcBinding saved;
  HCHANNEL channel = nullptr;
  int files = 0;
};
