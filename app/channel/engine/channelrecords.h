// The settings records of one channel as its properties hold them: the
// appearance, the open mode, the preferences, the DDE record and the
// logging options, and the engine's view of four of them.
#pragma once

#include "chanrec.h"
#include "engineparts.h"

struct TChannelRecords {
  ChannelAppearanceSettings appearance = {};
  ChannelOpenModeSettings link = {};
  ChannelPreferenceSettings logging = {};
  ChannelDdeSettings dde = {};
  ChannelLoggingOptions extra = {};
  // Points at the records above.
  TChannelSettings settings{&appearance, &link, &logging, &extra};

  TChannelRecords() = default;
  TChannelRecords(const TChannelRecords&) = delete;
  TChannelRecords& operator=(const TChannelRecords&) = delete;

  // All five read again; the logging options keep their node prefix.
  void Load(HCHANNEL channel) {
    appearance.Load(channel);
    link.Load(channel);
    logging.Load(channel);
    dde.Load(channel);
    extra.Load(channel);
  }
  // The appearance, link, logging and DDE records written back.
  void Save(HCHANNEL channel) {
    appearance.Save(channel);
    link.Save(channel);
    logging.Save(channel);
    dde.Save(channel);
  }
};
