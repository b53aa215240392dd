// The channel's file as its communication keeps it: saving it, the switch
// text it holds, whether the channel is new, and letting the channel go.
#pragma once

#include "ncbind.h"

class TChannelFile {
 public:
  explicit TChannelFile(HCHANNEL channel) : channel(channel) {}
  ~TChannelFile() { delete[] switchText; }
  TChannelFile(const TChannelFile&) = delete;
  TChannelFile& operator=(const TChannelFile&) = delete;

  int SaveChannelFile(unsigned flags);
  // Read again from the channel; null when it holds none.
  const char* ReloadSwitchText();
  const char* SwitchText() const { return switchText; }
  int IsChannelNew();
  void ReleaseChannel();

 private:
  HCHANNEL channel;
  char* switchText = nullptr;
};
