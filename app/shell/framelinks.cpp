// The null objects of the windows' missing parts: nothing is done, and each
// answers as the frame's commands expect of a part that did its work (a
// VT100 screen takes no key).
#include "framelinks.h"

namespace {

class TNoChannelWins final : public TChannelWinLink {
 public:
  int SetOutputLog(int, int) override { return 1; }
  int ToggleInputLog(int) override { return 1; }
  int Vt100Key(int, int) override { return 0; }
  void FrameMetricsChanged(int) override {}
};

class TNoBars final : public TFrameBars {
 public:
  int SetLocation(int) override { return 1; }
  void EnableButton(int, int) override {}
  void UpdateButtons() override {}
  void MoveSplitter() override {}
};

TNoChannelWins NoChannelWins;
TNoBars NoBars;

}  // namespace

TFrameLinks::TFrameLinks() : channelWins(&NoChannelWins), bars(&NoBars) {}
