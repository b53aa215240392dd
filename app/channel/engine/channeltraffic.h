// The traffic setup of one channel: its own setup or the program's common
// one, handed to the road and the transmission, and the fault code of a
// reply line through the channel's link.
#pragma once

#include "engineparts.h"
#include "ncbind.h"

class TTrafficSetup;

class TChannelTraffic {
 public:
  // channel: the owner of the channel's own setup records.
  TChannelTraffic(HCHANNEL channel, TEngineParts& parts) : channel(channel), parts(parts) {}
  // The channel's own setup goes with it.
  ~TChannelTraffic() { FreeTrafficSetup(); }
  TChannelTraffic(const TChannelTraffic&) = delete;
  TChannelTraffic& operator=(const TChannelTraffic&) = delete;

  // The common setup when the logging record asks for it (never for a
  // target of type 12), else the channel's own, loaded and saved back when
  // resolving its defaults changed it.
  void ApplyTrafficSettings();
  // To the private setup (a copy of the given one, else loaded), or to the
  // common one, which then takes the given setup's values and lists.
  void SetTrafficSetup(int common, TTrafficSetup* setup);
  TTrafficSetup* GetTrafficSetup() const;
  int UsesCommonTraffic() const { return GetTrafficSetup() && !ownTraffic; }
  HCHANNEL GetSetupOwner(int useCommon) const { return useCommon ? nullptr : channel; }
  int GetBreakpointCount() const;
  // The setup's switches and breakpoints into what the road and the
  // transmission read.
  void ApplyTrafficToRoad();
  // 0 without a setup or when the file does not exist.
  int LoadTemplate(const char* path);
  // The fault code of a reply line, through the link.
  int LinkFaultCode(const char* line, int* code);
  void FreeTrafficSetup();

 private:
  HCHANNEL channel;
  TEngineParts& parts;
  int ownTraffic = 0;
};
