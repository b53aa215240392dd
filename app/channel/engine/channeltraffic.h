// The traffic setup of one channel: its own setup or the program's common
// one, handed to the road and the transmission, and the fault code of a
// reply line through the channel's link.
#pragma once

#include "engineparts.h"
#include "ncbind.h"

class TTrafficSetup;
class TChannelTraffic;

// A switch of TChannelTraffic::Switch for the channel of these parts: in
// its traffic setup where it has one, else in its road alone.
int SetRoadSwitch(TEngineParts& parts, int which, int value);
int SetTrafficSwitch(TEngineParts& parts, int which, int value);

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
  // The switches an @-command or a script request sets, each as its setup
  // field holds it (Comments 1: comment lines are sent).
  enum Switch { SwPauseError, SwBeepError, SwBeepReady, SwAutoConfirm, SwAutoRetry, SwComments, SwAutoRelease,
                SwAutoReconnect, SwPauseStep, SwPauseSemicolon, SwNoScriptVars };
  // Sets the switch in the setup the channel uses, in memory only: that may
  // be the common setup, and every channel on it then reads the new value.
  // Without a setup only this channel's road takes it. The new value.
  int SetSwitch(int which, int value);
  // 0 without a setup or when the file does not exist.
  int LoadTemplate(const char* path);
  // The fault code of a reply line, through the link.
  int LinkFaultCode(const char* line, int* code);
  void FreeTrafficSetup();

 private:
  // The switches of the setup into the road and the transmission, leaving
  // the breakpoints as they are.
  void ApplySwitchesToRoad();

  HCHANNEL channel;
  TEngineParts& parts;
  int ownTraffic = 0;
};
