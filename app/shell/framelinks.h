// What the frame asks of the bars that they do not have yet (the later
// subsystems come with the later parts, laterparts.h). The frame starts with
// a null object (it does nothing and answers as if the part had done its
// work), tests swap in a recording fake.
#pragma once

#include <windows.h>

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
  TFrameBars* bars;
};
