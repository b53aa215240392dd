// What the frame asks of the channel windows and the bars that those
// windows do not have yet (the later subsystems come with the later parts,
// laterparts.h). Each is one interface; the frame starts with a null object
// for each (it does nothing and answers as if the part had done its work),
// tests swap in a recording fake.
#pragma once

#include <windows.h>

// The channel windows' parts that they do not have yet.
class TChannelWinLink {
 public:
  virtual ~TChannelWinLink() = default;
  // The output log: 3 through its dialog, 2 with its automatic name.
  virtual int SetOutputLog(int channel, int how) = 0;
  virtual int ToggleInputLog(int channel) = 0;
  // A function key for the channel's VT100 screen: 1 when it took it.
  virtual int Vt100Key(int channel, int virtualKey) = 0;
  // The system metrics changed.
  virtual void FrameMetricsChanged(int channel) = 0;
};

// The bars' and the file view splitter's parts that they do not have yet.
class TFrameBars {
 public:
  virtual ~TFrameBars() = default;
  // The button bar at the top (0), left, bottom or right (3).
  virtual int SetLocation(int side) = 0;
  virtual void EnableButton(int id, int on) = 0;
  virtual void UpdateButtons() = 0;
  // The splitter beside the file view takes the arrow keys.
  virtual void MoveSplitter() = 0;
};

// The frame's links to them; each starts as the null object.
struct TFrameLinks {
  TFrameLinks();
  TChannelWinLink* channelWins;
  TFrameBars* bars;
};
